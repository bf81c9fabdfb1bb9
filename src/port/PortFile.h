#pragma once

#include <cstdint>
#include <string>

// Files on POSIX. Every path given here has '/' separators (the engine's file
// and folder objects normalise backslashes) and is resolved against the disk
// without regard to letter case, because the data files name paths in any case.
namespace port {

using FileHandle = int;
constexpr FileHandle NO_FILE = -1;

// Access bits for FileOpen.
constexpr uint32_t FILE_ACCESS_READ = 0x1;
constexpr uint32_t FILE_ACCESS_WRITE = 0x2;

// Opens an existing file. Within this process the open is exclusive: it fails
// while the same file is open through another handle. Against other programs
// (by flock) an open that writes is exclusive too, while opens that only read
// share the file with other readers: no writer while it is read, no reader
// while it is written.
FileHandle FileOpen(const char* path, uint32_t access);
void FileClose(FileHandle handle);

// Read and write return the bytes done, or -1 on failure.
int64_t FileRead(FileHandle handle, void* buffer, uint32_t count);
int64_t FileWrite(FileHandle handle, const void* buffer, uint32_t count);
// Reads into first and then on into second with one system read where it
// can; returns the bytes read into both (first is filled before any go to
// second), or -1 on failure.
int64_t FileReadPair(FileHandle handle, void* first, uint32_t firstCount, void* second, uint32_t secondCount);
// origin 0 start, 1 current, 2 end; returns the new position or -1.
int64_t FileSeek(FileHandle handle, int64_t offset, int origin);
int64_t FileTell(FileHandle handle);
// Size in bytes, -1 on failure.
int64_t FileSize(FileHandle handle);
bool FileFlush(FileHandle handle);
// Last-write time in nanoseconds since 1970; false on failure.
bool FileLastWriteTime(FileHandle handle, int64_t* nanoseconds);

enum class CreateResult { Created, Exists, Failed };
// Creates a new, empty file; it must not exist (in any letter case).
CreateResult FileCreateNew(const char* path);

// Deletes a file. Returns 0 on success, else the system's error number
// (ENOENT when nothing is there).
int FileDelete(const char* path);

// Whether something (file or folder) exists at the path; isFolder receives
// which, when given.
bool PathExists(const char* path, bool* isFolder = nullptr);
// Whether the path names an ordinary file: not a folder, a pipe, a socket or
// a device, which a reader could wait on for ever.
bool IsRegularFile(const char* path);

// Writes a whole file through a temporary file in the same folder and a
// rename, so that readers see either the old or the new file, never half.
// A durable write also reaches the disk before the rename; caches, which are
// made again when lost, skip that wait.
bool WriteFileAtomically(const char* path, const void* data, size_t size, bool durable = true);
// Puts a finished temporary file in the place of the file at path (whatever
// letter case that one has on disk) in one rename; false when it cannot.
bool ReplaceFile(const char* temporary, const char* path);
// Reads a whole file; false when it cannot be read.
bool ReadWholeFile(const char* path, std::string& out);
// The same for a file that must stay below a size: a larger one is refused
// before it is read (false, with tooLarge set), so a huge or endless file
// never fills memory.
bool ReadWholeFile(const char* path, std::string& out, size_t maxSize, bool* tooLarge);

// A full disk on demand, for tests of what a failed write keeps: while a hook
// is set, every write to a file for which it answers true (FileWrite,
// FileFlush and WriteFileAtomically) writes nothing and fails as a full disk
// does (ENOSPC). The hook sees the path the file was opened under, or the
// target path of an atomic write. Null removes it.
using WriteFaultHook = bool (*)(const char* path);
void SetWriteFaultHook(WriteFaultHook hook);

} // namespace port
