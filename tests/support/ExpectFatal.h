#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/PLog.h"

namespace kvtest {

// A state folder of its own for one fatal-error check, so that error files of
// tests running side by side never mix.
inline std::string FreshStateFolder()
{
    std::filesystem::path root = std::filesystem::path(KV_BINARY_DIR) / "testhome" / "fatal";
    std::filesystem::create_directories(root);
    std::string pattern = (root / "XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    return ::mkdtemp(buffer.data()) ? std::string(buffer.data()) : root.string();
}

// The error file the fatal-error path wrote with the state folder set to dir.
inline std::string ReadErrorFile(const std::string& dir)
{
    const char* old = std::getenv("XDG_STATE_HOME");
    std::string saved = old ? old : "";
    ::setenv("XDG_STATE_HOME", dir.c_str(), 1);
    char path[FULL_PATH_LENGTH];
    GetErrorFilePath(path, sizeof path);
    if (old)
        ::setenv("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_STATE_HOME");
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return text;
}

} // namespace kvtest

// The statement ends the program through the fatal-error path (exit status
// 255) and the error file names the failed condition text.
#define EXPECT_FATAL(statement, text)                                                                        \
    do {                                                                                                     \
        std::string kvFatalDir = ::kvtest::FreshStateFolder();                                               \
        EXPECT_EXIT(                                                                                         \
            {                                                                                                \
                ::setenv("XDG_STATE_HOME", kvFatalDir.c_str(), 1);                                           \
                statement;                                                                                   \
            },                                                                                               \
            ::testing::ExitedWithCode(255), "");                                                             \
        EXPECT_THAT(                                                                                         \
            ::kvtest::ReadErrorFile(kvFatalDir), ::testing::HasSubstr(std::string("[") + (text) + "]"));     \
    } while (0)
