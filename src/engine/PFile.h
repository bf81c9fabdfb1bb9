#pragma once

#include <cstdint>

#include "port/PortFile.h"

class PPath;

// Length of every full path text of the engine, terminator included: the
// system's own limit (PATH_MAX), so that an install tree anywhere works.
constexpr uint32_t FULL_PATH_LENGTH = 4096;

// Access values for PFile::Open.
constexpr uint32_t FILE_PERM_READ = 0x80000000u;
constexpr uint32_t FILE_PERM_WRITE = 0x40000000u;
constexpr uint32_t FILE_PERM_READWRITE = 0xC0000000u;

// Last-error codes of PFile.
constexpr uint32_t FILE_ERR_NONE = 0;
constexpr uint32_t FILE_ERR_EXISTS = 1; // Create: already there
constexpr uint32_t FILE_ERR_CANNOT_OPEN = 2; // Open, Delete: missing, locked, no access
constexpr uint32_t FILE_ERR_CANNOT_CREATE = 3; // Create: any other failure
constexpr uint32_t FILE_ERR_ALREADY_OPEN = 4; // Open
constexpr uint32_t FILE_ERR_SEEK = 6; // Seek
constexpr uint32_t FILE_ERR_END_OF_FILE = 7; // buffered Read

// What the read buffer takes behind a read that went straight to the
// caller's memory: a reader of large blocks mostly goes on with a few small
// fields and then another large block, which should not pass through the
// buffer either.
constexpr uint32_t FILE_READ_AHEAD_AFTER_BLOCK = 4 * 1024;
// The smallest read buffer that takes a block through itself where the
// block's memory would be copied into slowly; a smaller one reads straight.
constexpr uint32_t FILE_STAGED_READ_MIN_BUFFER = 8 * 1024;

// The one file class of both programs: a folder plus a cleaned file name, an
// exclusive handle, an optional read buffer for fast sequential reading and a
// last-error code. Paths use '/' separators on this platform.
class PFile
{
public:
    PFile();
    PFile(const PPath& folder, const char* name);
    explicit PFile(const char* name);
    ~PFile();

    // Copying would share the handle; a file object is used in one place.
    PFile(const PFile&) = delete;
    PFile& operator=(const PFile&) = delete;

    void SetPath(const PPath& folder, const char* name);
    // Appends the name with device names made harmless and forbidden
    // characters dropped; returns destination. The caller's buffer must have
    // room for the name (FULL_PATH_LENGTH for a path).
    static char* AppendFileName(char* destination, const char* name);

    bool Exists() const;
    bool Open(uint32_t access, uint32_t bufferSize = 0);
    void Close();
    bool Create();
    bool Delete();

    uint32_t Read(void* buffer, uint32_t count);
    // The next refill of the read buffer reads at most this many bytes. A
    // reader about to take a small header and then a block larger than the
    // buffer asks for a short refill, so the block comes straight from the
    // file instead of through the buffer. Any seek forgets it.
    void ReadAheadAtMost(uint32_t bytes) { m_uFillLimit = bytes; }
    // The next count bytes where they lie in the read buffer, the position
    // moved past them: a reader that decodes a record field by field needs
    // no copy of its own. Null, with the position left as it was, when the
    // file has no read buffer, the bytes would not fit in it or the file
    // ends first. The bytes stay valid until the file is read or moved in.
    const uint8_t* ReadInPlace(uint32_t count);
    uint32_t Write(const void* buffer, uint32_t count);
    uint32_t WriteNewLine();
    uint32_t WriteLineEnd() { return WriteNewLine(); }
    int ReadLine(char* buffer, uint32_t max);
    int32_t Seek(int32_t offset, uint32_t origin);
    int32_t Tell() const;
    uint32_t GetSize() const;
    // Puts what was written on the disk; false when it cannot (a full disk).
    bool Flush();
    // Whether a write (or a flush) since the file was opened fell short: a
    // full disk or a failing device. Writers that do not check every write
    // (the object state streams) ask once at the end whether the file is whole.
    bool HasWriteFailed() const { return m_bWriteFailed; }
    int CompareTime(const PFile& other) const;

    const char* GetFileName() const;
    uint32_t GetLastError() const { return m_uLastError; }
    const char* GetPath() const { return m_sPath; }
    bool IsOpen() const { return m_hFile != port::NO_FILE; }

private:
    void BuildPath(const char* folder, const char* name);
    void Reset();
    bool RefillBuffer();
    // Whether a block copied from that file position to that memory would
    // copy slowly.
    static bool IsSlowCopy(const uint8_t* destination, uint32_t filePosition);
    // A read larger than the buffer whose memory the kernel would copy into
    // slowly, taken through the buffer piece by piece; returns the bytes read.
    uint32_t ReadThroughBuffer(uint8_t* out, uint32_t count);

    char m_sPath[FULL_PATH_LENGTH];
    port::FileHandle m_hFile = port::NO_FILE;
    uint32_t m_uLastError = 0;
    uint8_t* m_pBuffer = nullptr;
    uint32_t m_uBufferPos = 0;
    uint32_t m_uBufferSize = 0;
    uint32_t m_uBufferStart = 0;
    uint32_t m_uBufferEnd = 0;
    uint32_t m_uFillLimit = 0; // 0: a refill reads the whole buffer
    bool m_bWriteFailed = false;
};
