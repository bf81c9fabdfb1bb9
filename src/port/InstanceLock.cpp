#include "port/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace port {

InstanceLock::~InstanceLock()
{
    Release();
}

std::string InstanceLock::LockFilePath(const char* name)
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::string path = (dir != nullptr && dir[0] == '/') ? dir : "/tmp";
    if (path.back() != '/')
        path += '/';
    path += name;
    path += ".lock";
    return path;
}

InstanceLock::Result InstanceLock::Acquire(const char* name)
{
    Release();
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr || std::strcmp(name, ".") == 0
        || std::strcmp(name, "..") == 0)
        return Result::Failed;

    const std::string path = LockFilePath(name);
    // Close-on-exec: a program started from this one must not inherit the
    // lock, or a program relaunching itself would lock itself out.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Result::Failed;
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? Result::AlreadyRunning : Result::Failed;
    }
    m_nFd = fd;
    return Result::Acquired;
}

void InstanceLock::Release()
{
    if (m_nFd < 0)
        return;
    flock(m_nFd, LOCK_UN);
    close(m_nFd);
    m_nFd = -1;
}

} // namespace port
