#include "port/InstanceLock.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace port {

InstanceLock::~InstanceLock()
{
    Release();
}

std::string InstanceLock::LockFilePath(const char* name)
{
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    std::string path;
    if (dir != nullptr && dir[0] == '/') {
        path = dir;
    } else {
        // Without a runtime folder the lock goes into a private folder of this
        // user under /tmp: a lock file shared by all users would let one
        // player's game, or anyone's stray file, keep another player out.
        path = "/tmp/kelvane-" + std::to_string(getuid());
    }
    if (path.back() != '/')
        path += '/';
    path += name;
    path += ".lock";
    return path;
}

namespace {

// The folder of the lock file must exist and belong to this user (a folder of
// that name made by someone else under /tmp is not trusted). error receives
// the reason when it does not.
bool PrepareLockFolder(const std::string& lockPath, std::string& error)
{
    const std::string folder = lockPath.substr(0, lockPath.rfind('/'));
    if (folder.empty()) {
        error = "no folder for the lock file " + lockPath;
        return false;
    }
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make the lock folder " + folder + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        error = "the lock folder " + folder + " is not a folder";
        return false;
    }
    if (st.st_uid != getuid()) {
        error = "the lock folder " + folder + " belongs to another user";
        return false;
    }
    return true;
}

} // namespace

InstanceLock::Result InstanceLock::Acquire(const char* name)
{
    Release();
    m_sError.clear();
    if (name == nullptr || name[0] == '\0' || std::strchr(name, '/') != nullptr || std::strcmp(name, ".") == 0
        || std::strcmp(name, "..") == 0) {
        m_sError = "not a lock name";
        return Result::Failed;
    }

    const std::string path = LockFilePath(name);
    if (!PrepareLockFolder(path, m_sError))
        return Result::Failed;
    // Close-on-exec: a program started from this one must not inherit the
    // lock, or a program relaunching itself would lock itself out.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_sError = "cannot open the lock file " + path + ": " + std::strerror(errno);
        return Result::Failed;
    }
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const bool busy = errno == EWOULDBLOCK;
        if (!busy)
            m_sError = "cannot lock " + path + ": " + std::strerror(errno);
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
