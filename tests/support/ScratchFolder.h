/*
 * Makes a directory with mkdtemp under KV_BINARY_DIR and moves whole files in and out of it by
 * name. The constructor fixes its path once, as a string and as a PPath, and the file helpers
 * build on the string. The byte-vector forms go through the string forms.
 */
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/PPath.h"

namespace kvtest {

// A fresh, empty folder for one test's files, removed when the test ends.
class ScratchFolder
{
public:
    ScratchFolder()
    {
        std::filesystem::path root = std::filesystem::path(KV_BINARY_DIR) / "testhome" / "scratch";
        std::filesystem::create_directories(root);
        std::string pattern = (root / "XXXXXX").string();
        // mkdtemp writes over the six X's in place, so it needs a writable copy that ends in a
        // zero byte.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back(0);
        m_dir = ::mkdtemp(buffer.data()) ? buffer.data() : root.string();
        m_path.Set(m_dir.c_str(), nullptr);
    }
    ~ScratchFolder()
    {
        std::error_code ec;
        // With ec a failed removal is not thrown, which would end the program from a destructor.
        std::filesystem::remove_all(m_dir, ec);
    }
    // A copy's destructor would remove the directory while the other object still used it.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const PPath& Path() const { return m_path; }
    const std::string& Dir() const { return m_dir; }
    std::string File(const std::string& name) const { return m_dir + "/" + name; }

    void Write(const std::string& name, const std::string& bytes) const
    {
        // Replaces an existing file whole; a subfolder in the name must already exist.
        std::ofstream out(File(name), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        Write(name, std::string(bytes.begin(), bytes.end()));
    }
    // A file that cannot be opened reads as empty, just like an empty one.
    std::string Read(const std::string& name) const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::vector<uint8_t> ReadBytes(const std::string& name) const
    {
        std::string s = Read(name);
        return std::vector<uint8_t>(s.begin(), s.end());
    }

private:
    std::string m_dir;
    PPath m_path { PPath::EmptyTag {} };
};

} // namespace kvtest
