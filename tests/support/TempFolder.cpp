/*
 * Gives a test its own directory and temporary environment settings, both undone by destructors.
 * The constructor makes the directory, Write and Read handle whole files as raw bytes, and the
 * destructor deletes the tree.
 */
#include "support/TempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

TempFolder::TempFolder()
{
    std::string base = std::filesystem::temp_directory_path().string() + "/kvtest.XXXXXX";
    std::vector<char> name(base.begin(), base.end());
    // mkdtemp replaces the X's in place, so it needs a writable, terminated buffer rather than the
    // string itself.
    name.push_back('\0');
    if (!::mkdtemp(name.data()))
        throw std::runtime_error("cannot make a temporary folder");
    m_sPath = name.data();
}

TempFolder::~TempFolder()
{
    // With an error_code a failed removal is ignored instead of throwing out of the destructor.
    std::error_code error;
    std::filesystem::remove_all(m_sPath, error);
}

std::string TempFolder::Write(const std::string& relative, const std::string& bytes) const
{
    std::string path = *this / relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string TempFolder::Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::string();
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ScopedEnv::ScopedEnv(const char* name, const char* value)
    : m_sName(name)
{
    const char* old = std::getenv(name);
    // An empty m_sOld could mean unset or set to nothing; this flag tells them apart.
    m_bHadOld = old != nullptr;
    if (old)
        m_sOld = old;
    if (value)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

ScopedEnv::~ScopedEnv()
{
    if (m_bHadOld)
        ::setenv(m_sName.c_str(), m_sOld.c_str(), 1);
    else
        ::unsetenv(m_sName.c_str());
}
