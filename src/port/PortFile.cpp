/*
 * Opens, reads, writes and replaces files through POSIX calls, after ResolvePath has turned the
 * given path into the name on disk. FileOpen enters each handle in a table that FileClose clears
 * again, and one mutex guards that table. The handle functions work on the descriptor itself and
 * consult the table only to find a path for the write fault hook. The whole-file functions open
 * and close their own descriptors, so they take no part in the table or its locks.
 */
#include "port/PortFile.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "port/PortPath.h"

namespace port {

namespace {

// Files this process holds open, so that a second open of the same file is
// refused even where flock would not see it (flock locks belong to open file
// descriptions, and some file systems emulate them per process). Within one
// program every open stays exclusive; only other programs may share a file
// that is read.
// Both live until the process ends (never destroyed): files held by other
// statics, such as the log, are closed after ordinary statics are gone.
std::mutex& s_openMutex = *new std::mutex;
// Device and inode together identify a file, so two paths that lead to the same file, such as hard
// links, count as one. The path is kept for the write fault hook.
struct OpenFile
{
    dev_t dev;
    ino_t ino;
    std::string path;
};
std::map<FileHandle, OpenFile>& s_openFiles = *new std::map<FileHandle, OpenFile>;
std::atomic<WriteFaultHook> s_writeFault { nullptr };

// The caller must hold s_openMutex, since this walks the shared table.
bool IsOpenHere(dev_t dev, ino_t ino)
{
    for (const auto& entry : s_openFiles)
        if (entry.second.dev == dev && entry.second.ino == ino)
            return true;
    return false;
}

// Whether a test's full disk refuses this write.
bool WriteRefused(const char* path)
{
    // The hook is loaded once, so clearing it from another thread between the null test and the
    // call cannot lead to a call through null.
    const WriteFaultHook hook = s_writeFault.load();
    if (hook == nullptr || !hook(path))
        return false;
    errno = ENOSPC;
    return true;
}

// Looks up the path the handle was opened under and asks the hook about it. A handle that is not
// in the table is never refused.
bool WriteRefused(FileHandle handle)
{
    // Without a hook, writes skip the mutex and the lookup.
    if (s_writeFault.load() == nullptr)
        return false;
    std::string path;
    {
        // The path is copied and the lock released before the hook runs, because the mutex is not
        // recursive and a hook that opened or closed a file here would otherwise deadlock.
        std::lock_guard<std::mutex> lock(s_openMutex);
        const auto it = s_openFiles.find(handle);
        if (it == s_openFiles.end())
            return false;
        path = it->second.path;
    }
    return WriteRefused(path.c_str());
}

} // namespace

FileHandle FileOpen(const char* path, uint32_t access)
{
    // At least one of the two access bits is needed; other bits are ignored.
    if (!path || !(access & (FILE_ACCESS_READ | FILE_ACCESS_WRITE)))
        return NO_FILE;
    std::string resolved;
    if (!ResolvePath(path, resolved))
        return NO_FILE;
    int flags = O_CLOEXEC;
    if ((access & FILE_ACCESS_READ) && (access & FILE_ACCESS_WRITE))
        flags |= O_RDWR;
    else if (access & FILE_ACCESS_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;

    // Between programs, an open that only reads takes a shared lock, so two
    // sims can start from one install at once; an open that writes keeps the
    // file to itself (no reader while it writes, no writer while others read).
    const bool writes = (access & FILE_ACCESS_WRITE) != 0;
    // The lock covers everything from the open to the table entry. Otherwise two threads could
    // both find the file absent from the table and both open it.
    std::lock_guard<std::mutex> lock(s_openMutex);
    FileHandle fd = ::open(resolved.c_str(), flags);
    if (fd < 0)
        return NO_FILE;
    struct stat st;
    // A folder can be opened for reading on POSIX, so it is turned away here. LOCK_NB makes a file
    // locked by another program fail at once instead of waiting for it.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) || IsOpenHere(st.st_dev, st.st_ino)
        || ::flock(fd, (writes ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return NO_FILE;
    }
    s_openFiles[fd] = OpenFile { st.st_dev, st.st_ino, resolved };
    return fd;
}

void FileClose(FileHandle handle)
{
    if (handle == NO_FILE)
        return;
    std::lock_guard<std::mutex> lock(s_openMutex);
    // The entry goes before the descriptor is closed, and under the same lock as FileOpen, because
    // the system may hand out the same number again at once and the new file's entry must not be
    // the one erased.
    s_openFiles.erase(handle);
    ::close(handle); // releases the flock too
}

int64_t FileRead(FileHandle handle, void* buffer, uint32_t count)
{
    if (handle == NO_FILE)
        return -1;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    int64_t total = 0;
    // One read may return fewer bytes than asked, so the loop goes on until count is reached or
    // the file ends. An error after some bytes returns those bytes; -1 means that nothing was
    // read.
    while (total < count) {
        ssize_t n = ::read(handle, out + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return total > 0 ? total : -1;
        }
        if (n == 0)
            break;
        total += n;
    }
    return total;
}

int64_t FileReadPair(FileHandle handle, void* first, uint32_t firstCount, void* second, uint32_t secondCount)
{
    if (handle == NO_FILE)
        return -1;
    uint8_t* a = static_cast<uint8_t*>(first);
    uint8_t* b = static_cast<uint8_t*>(second);
    const int64_t want = static_cast<int64_t>(firstCount) + secondCount;
    int64_t total = 0;
    while (total < want) {
        iovec parts[2];
        int n = 0;
        // After a short read the next one starts where the last stopped. With 100 and 50 bytes
        // wanted and 120 read, total is past the first buffer, so one part remains: 30 bytes at
        // second + 20.
        if (total < firstCount) {
            parts[n++] = { a + total, static_cast<size_t>(firstCount - total) };
            parts[n++] = { b, secondCount };
        } else {
            parts[n++] = { b + (total - firstCount), static_cast<size_t>(want - total) };
        }
        ssize_t got = ::readv(handle, parts, n);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return total > 0 ? total : -1;
        }
        if (got == 0)
            break;
        total += got;
    }
    return total;
}

int64_t FileWrite(FileHandle handle, const void* buffer, uint32_t count)
{
    // The hook is asked once per call, before the first byte, so a refused write leaves the file
    // and its position untouched.
    if (handle == NO_FILE || WriteRefused(handle))
        return -1;
    const uint8_t* in = static_cast<const uint8_t*>(buffer);
    int64_t total = 0;
    while (total < count) {
        ssize_t n = ::write(handle, in + total, count - total);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return total > 0 ? total : -1;
        }
        total += n;
    }
    return total;
}

int64_t FileSeek(FileHandle handle, int64_t offset, int origin)
{
    if (handle == NO_FILE)
        return -1;
    // An origin outside 0 to 2 becomes -1 and is refused before lseek sees it.
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0)
        return -1;
    off_t pos = ::lseek(handle, static_cast<off_t>(offset), whence);
    return pos < 0 ? -1 : static_cast<int64_t>(pos);
}

int64_t FileTell(FileHandle handle)
{
    return FileSeek(handle, 0, 1);
}

int64_t FileSize(FileHandle handle)
{
    struct stat st;
    if (handle == NO_FILE || ::fstat(handle, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

bool FileFlush(FileHandle handle)
{
    return handle != NO_FILE && !WriteRefused(handle) && ::fsync(handle) == 0;
}

bool FileLastWriteTime(FileHandle handle, int64_t* nanoseconds)
{
    struct stat st;
    if (handle == NO_FILE || ::fstat(handle, &st) != 0)
        return false;
    if (nanoseconds)
        *nanoseconds = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

CreateResult FileCreateNew(const char* path)
{
    if (!path || !*path)
        return CreateResult::Failed;
    std::string resolved;
    // A match in another letter case counts as existing. When nothing matches, resolved still
    // holds the path to create, with the folders that were found spelled as on disk.
    if (ResolvePath(path, resolved))
        return CreateResult::Exists;
    // O_EXCL lets the system decide if another program creates the file after the check above;
    // that shows up as EEXIST.
    int fd = ::open(resolved.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno == EEXIST ? CreateResult::Exists : CreateResult::Failed;
    ::close(fd);
    return CreateResult::Created;
}

int FileDelete(const char* path)
{
    if (!path)
        return ENOENT;
    std::string resolved;
    if (!ResolvePath(path, resolved))
        return ENOENT;
    if (::unlink(resolved.c_str()) != 0)
        return errno ? errno : EIO;
    return 0;
}

bool PathExists(const char* path, bool* isFolder)
{
    if (!path || !*path)
        return false;
    std::string resolved;
    if (!ResolvePath(path, resolved))
        return false;
    if (isFolder)
        *isFolder = IsFolder(resolved);
    return true;
}

bool IsRegularFile(const char* path)
{
    std::string resolved;
    if (!path || !*path || !ResolvePath(path, resolved))
        return false;
    struct stat st;
    return ::stat(resolved.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool WriteFileAtomically(const char* path, const void* data, size_t size, bool durable)
{
    if (!path || !*path)
        return false;
    std::string target;
    // The result is ignored because the target need not exist yet; an existing one is replaced
    // under its spelling on disk.
    ResolvePath(path, target);
    if (WriteRefused(target.c_str()))
        return false;
    // The temporary name extends the target's own, which keeps both in one folder and so on one
    // file system, as rename requires.
    std::string temp = target + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    // mkstemp overwrites the X characters in place, so it needs a writable, terminated buffer.
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0)
        return false;
    const uint8_t* in = static_cast<const uint8_t*>(data);
    size_t done = 0;
    bool ok = true;
    while (done < size) {
        ssize_t n = ::write(fd, in + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp creates the file with access for its owner only, so the mode is widened before the
    // rename. A durable write must sync here, while the file still has its temporary name.
    ok = ok && ::fchmod(fd, 0644) == 0 && (!durable || ::fsync(fd) == 0);
    // close stands first so that it runs even when an earlier step failed; its own failure also
    // prevents the rename.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(name.data(), target.c_str()) == 0)
        return true;
    ::unlink(name.data());
    return false;
}

bool ReplaceFile(const char* temporary, const char* path)
{
    if (!temporary || !*temporary || !path || !*path)
        return false;
    std::string from;
    std::string target;
    if (!ResolvePath(temporary, from))
        return false;
    // Only the temporary file has to exist; the target may be new.
    ResolvePath(path, target);
    return ::rename(from.c_str(), target.c_str()) == 0;
}

void SetWriteFaultHook(WriteFaultHook hook)
{
    s_writeFault.store(hook);
}

bool ReadWholeFile(const char* path, std::string& out)
{
    return ReadWholeFile(path, out, SIZE_MAX, nullptr);
}

bool ReadWholeFile(const char* path, std::string& out, size_t maxSize, bool* tooLarge)
{
    out.clear();
    if (tooLarge)
        *tooLarge = false;
    if (!path)
        return false;
    std::string resolved;
    if (!ResolvePath(path, resolved))
        return false;
    int fd = ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // Only an ordinary file has a size worth testing beforehand; anything else goes on to the
        // limit in the read loop.
        if (static_cast<uint64_t>(st.st_size) > maxSize) {
            ::close(fd);
            if (tooLarge)
                *tooLarge = true;
            return false;
        }
        out.reserve(static_cast<size_t>(st.st_size));
    }
    char buffer[8192];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof(buffer));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // A file that grows while it is read (or a pipe) stops at the limit too.
        if (static_cast<size_t>(n) > maxSize - out.size()) {
            if (tooLarge)
                *tooLarge = true;
            out.clear();
            ok = false;
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
}

} // namespace port
