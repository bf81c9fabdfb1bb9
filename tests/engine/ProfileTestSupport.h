#pragma once

// Helpers shared by the profile tests: a fresh data folder and cache folder
// per test, and the log captured into a file of the test's own.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"

namespace kvprofile {

inline PPath FolderOf(const std::string& text)
{
    PPath folder(PPath::EmptyTag {});
    EXPECT_TRUE(folder.Set(text.c_str(), nullptr)) << text;
    return folder;
}

// The log goes to a state folder of the test's own for the life of the
// object, so that its lines can be read back.
class LogCapture
{
public:
    LogCapture()
        : m_env("XDG_STATE_HOME", m_state.Path().c_str())
    {
        ResetLog();
    }
    ~LogCapture() { ResetLog(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const
    {
        char path[FULL_PATH_LENGTH];
        GetLogFilePath(path, sizeof(path));
        return TempFolder::Read(path);
    }

private:
    TempFolder m_state;
    ScopedEnv m_env;
};

// A data folder, a cache folder and the log for one test.
class ProfileTest : public ::testing::Test
{
protected:
    ProfileTest()
        : m_cacheEnv("XDG_CACHE_HOME", m_cache.Path().c_str())
    {
    }

    PPath Data() const { return FolderOf(m_data.Path()); }
    std::string Write(const std::string& name, const std::string& text) const
    {
        return m_data.Write(name, text);
    }

    // The preprocessed copy of name written by WritePreprocessed into the
    // cache's mirror of the data folder.
    std::string ReadCopy(const std::string& name) const
    {
        PPath cache(PPath::EmptyTag {});
        if (!UFileProfile::GetCacheFolder(Data(), &cache, false))
            return "<no cache folder>";
        return TempFolder::Read(std::string(cache.GetText()) + "/" + name);
    }

    // Writes source as src.txt, preprocesses it into out.txt and returns the copy.
    std::string Preprocess(const std::string& source)
    {
        Write("src.txt", source);
        UFileProfile profile(Data(), "src.txt");
        EXPECT_TRUE(profile.Open());
        profile.WritePreprocessed(Data(), "out.txt");
        return ReadCopy("out.txt");
    }

    TempFolder m_data;
    TempFolder m_cache;
    ScopedEnv m_cacheEnv;
    LogCapture m_log;
};

} // namespace kvprofile

// The statement ends the program through the fatal-error path (exit status
// 255), and the error file it wrote names the failed condition text.
#define EXPECT_PROFILE_FATAL(statement, text)                                                                \
    do {                                                                                                     \
        TempFolder kvState;                                                                                  \
        EXPECT_EXIT(                                                                                         \
            {                                                                                                \
                ::setenv("XDG_STATE_HOME", kvState.Path().c_str(), 1);                                       \
                statement;                                                                                   \
            },                                                                                               \
            ::testing::ExitedWithCode(255), "");                                                             \
        char kvErrorPath[FULL_PATH_LENGTH];                                                                  \
        {                                                                                                    \
            ScopedEnv kvEnv("XDG_STATE_HOME", kvState.Path().c_str());                                       \
            GetErrorFilePath(kvErrorPath, sizeof(kvErrorPath));                                              \
        }                                                                                                    \
        EXPECT_THAT(TempFolder::Read(kvErrorPath), ::testing::HasSubstr(std::string("[") + (text) + "]"));   \
    } while (0)
