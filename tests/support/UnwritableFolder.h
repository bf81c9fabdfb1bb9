#pragma once

// Folders a player's files cannot be written to, for tests of what a failed
// write keeps: a disk that takes nothing more (through the port layer's write
// fault) and a folder that cannot be written to at all.

#include <cstring>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "port/PortFile.h"

namespace kvtest {

// While the object lives, every write to a file whose path holds the text
// fails as on a full disk.
class FullDisk
{
public:
    explicit FullDisk(const char* pathPart = "")
    {
        s_part = pathPart;
        port::SetWriteFaultHook(&Refuse);
    }
    ~FullDisk() { port::SetWriteFaultHook(nullptr); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    static bool Refuse(const char* path) { return path != nullptr && std::strstr(path, s_part) != nullptr; }
    static inline const char* s_part = "";
};

// Makes an existing folder read-only with what it holds kept. As root, who
// writes through a folder's permissions, the folder gets a read-only copy of
// itself mounted over it; Ok() is false where neither works (the test then
// skips). The folder is writable again when the object goes.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const std::string& folder)
        : m_sFolder(folder)
    {
        if (geteuid() != 0) {
            m_bChmod = ::chmod(folder.c_str(), 0555) == 0;
            m_bOk = m_bChmod && ::access(folder.c_str(), W_OK) != 0;
            return;
        }
        // A bind mount of the folder onto itself, made read-only.
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return;
        m_bMounted = true;
        m_bOk = ::mount(nullptr, folder.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0
            && ::access(folder.c_str(), W_OK) != 0;
    }
    ~ReadOnlyFolder()
    {
        if (m_bMounted)
            ::umount2(m_sFolder.c_str(), MNT_DETACH);
        if (m_bChmod)
            ::chmod(m_sFolder.c_str(), 0755);
    }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Ok() const { return m_bOk; }

private:
    std::string m_sFolder;
    bool m_bMounted = false;
    bool m_bChmod = false;
    bool m_bOk = false;
};

} // namespace kvtest
