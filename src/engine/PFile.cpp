#include "engine/PFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/PortPath.h"
#include "port/PortText.h"

namespace {

// Names the system reserves for devices, in the order they are tried.
const char* const s_aReservedNames[]
    = { "CON", "PRN", "AUX", "CLOCK$", "NUL", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8",
          "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9" };

bool IsForbidden(unsigned char c)
{
    return c < 32 || c == ':' || c == '?' || c == '*' || c == '<' || c == '>' || c == '"' || c == '/'
        || c == '\\' || c == '|';
}

} // namespace

PFile::PFile()
{
    port::CopyText(m_sPath, FULL_PATH_LENGTH, g_pathCurrent.GetText());
    port::NormaliseSlashes(m_sPath);
}

PFile::PFile(const PPath& folder, const char* name)
{
    BuildPath(folder.GetText(), name);
}

PFile::PFile(const char* name)
{
    BuildPath(g_pathCurrent.GetText(), name);
}

PFile::~PFile()
{
    Close();
}

void PFile::Reset()
{
    // Forgets the handle without closing it; Close then only drops the buffer.
    m_hFile = port::NO_FILE;
    m_uLastError = 0;
    Close();
}

void PFile::BuildPath(const char* folder, const char* name)
{
    if (!folder)
        folder = "";
    size_t idx = std::strlen(folder);
    if (idx >= FULL_PATH_LENGTH)
        FatalError(
            -1, "idx + strlen(fileName) + 1 >= FULL_PATH_LENGTH", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    std::memcpy(m_sPath, folder, idx + 1);
    port::NormaliseSlashes(m_sPath);
    // An empty folder stands for the current directory, not the file system root.
    if (idx > 0 && m_sPath[idx - 1] != '/') {
        if (idx + 1 >= FULL_PATH_LENGTH)
            FatalError(-1, "idx + strlen(fileName) + 1 >= FULL_PATH_LENGTH", __LINE__, KV_SOURCE_FILE,
                __TIMESTAMP__);
        m_sPath[idx++] = '/';
        m_sPath[idx] = '\0';
    }
    if (name == 0)
        FatalError(-1, "p2 == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (idx + std::strlen(name) + 1 >= FULL_PATH_LENGTH)
        FatalError(
            -1, "idx + strlen(fileName) + 1 >= FULL_PATH_LENGTH", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    AppendFileName(m_sPath, name);
}

void PFile::SetPath(const PPath& folder, const char* name)
{
    Close();
    BuildPath(folder.GetText(), name);
    Reset();
}

char* PFile::AppendFileName(char* destination, const char* name)
{
    if (destination == 0)
        FatalError(-1, "p1 == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (name == 0)
        FatalError(-1, "p2 == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);

    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    bool useUpper = false;
    for (const char* reserved : s_aReservedNames) {
        size_t len = std::strlen(reserved);
        if (upper.compare(0, len, reserved) != 0)
            continue;
        if (upper.size() == len) {
            upper += '_';
            useUpper = true;
            break;
        }
        if (upper[len] == '.') {
            upper.insert(len, 1, '_');
            useUpper = true;
        }
    }
    const char* source = useUpper ? upper.c_str() : name;
    char* out = destination + std::strlen(destination);
    for (const char* p = source; *p; ++p)
        if (!IsForbidden(static_cast<unsigned char>(*p)))
            *out++ = *p;
    *out = '\0';
    return destination;
}

bool PFile::Exists() const
{
    return port::PathExists(m_sPath);
}

bool PFile::Open(uint32_t access, uint32_t bufferSize)
{
    if (m_hFile != port::NO_FILE) {
        m_uLastError = FILE_ERR_ALREADY_OPEN;
        return false;
    }
    uint32_t portAccess = 0;
    if (access & FILE_PERM_READ)
        portAccess |= port::FILE_ACCESS_READ;
    if (access & FILE_PERM_WRITE)
        portAccess |= port::FILE_ACCESS_WRITE;
    m_hFile = port::FileOpen(m_sPath, portAccess);
    if (m_hFile == port::NO_FILE) {
        m_uLastError = FILE_ERR_CANNOT_OPEN;
        return false;
    }
    m_uLastError = FILE_ERR_NONE;
    m_bWriteFailed = false;
    if (access == FILE_PERM_READ && bufferSize != 0) {
        m_pBuffer = new (std::nothrow) uint8_t[bufferSize];
        if (m_pBuffer == nullptr)
            FatalError(0, "(pBuffer==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        m_uBufferSize = bufferSize;
        m_uBufferPos = 0;
        m_uBufferStart = 0;
        m_uBufferEnd = 0;
        m_uFillLimit = 0;
    }
    return true;
}

void PFile::Close()
{
    if (m_hFile != port::NO_FILE) {
        port::FileClose(m_hFile);
        m_hFile = port::NO_FILE;
    }
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_uBufferPos = 0;
    m_uBufferSize = 0;
    m_uBufferStart = 0;
    m_uBufferEnd = 0;
    m_uFillLimit = 0;
}

bool PFile::Create()
{
    m_uLastError = FILE_ERR_NONE;
    switch (port::FileCreateNew(m_sPath)) {
    case port::CreateResult::Created:
        return true;
    case port::CreateResult::Exists:
        m_uLastError = FILE_ERR_EXISTS;
        return false;
    case port::CreateResult::Failed:
        break;
    }
    m_uLastError = FILE_ERR_CANNOT_CREATE;
    return false;
}

bool PFile::Delete()
{
    Close();
    if (!port::PathExists(m_sPath)) {
        m_uLastError = FILE_ERR_CANNOT_OPEN;
        return false;
    }
    int error = port::FileDelete(m_sPath);
    if (error != 0) {
        m_uLastError = static_cast<uint32_t>(error);
        return false;
    }
    m_uLastError = FILE_ERR_NONE;
    return true;
}

namespace {

// Where a copy's destination lies a few bytes past its source in the 4 KB
// pages both sit in, the processor stalls every load behind the store just
// before it (a load is taken for a read of the bytes just written): the
// kernel's copy of a block from the page cache and the library's memcpy run
// from three to ten times slower. Within a cache line of that is slow.
constexpr uintptr_t PAGE_BYTES = 4096;
constexpr uintptr_t SLOW_COPY_REACH = 64;

// How far past its source in the page a copy's destination lies.
uintptr_t CopyDistance(uintptr_t destination, uintptr_t source)
{
    return (destination - source) & (PAGE_BYTES - 1);
}

} // namespace

bool PFile::IsSlowCopy(const uint8_t* destination, uint32_t filePosition)
{
    const uintptr_t d = CopyDistance(reinterpret_cast<uintptr_t>(destination), filePosition);
    return d != 0 && d < SLOW_COPY_REACH;
}

uint32_t PFile::ReadThroughBuffer(uint8_t* out, uint32_t count)
{
    // The block's own memory lies just past its place in the file's pages:
    // it goes through the buffer, at a place in the buffer that keeps both
    // the kernel's copy into the buffer and the copy out of it clear of the
    // slow distances (the two distances add up to the block's own, so a step
    // of two cache lines clears both). The last piece brings the bytes behind
    // the block with it, as a straight read does.
    const uint32_t ahead = std::min(m_uBufferSize / 2, FILE_READ_AHEAD_AFTER_BLOCK);
    const uint32_t start = m_uBufferEnd;
    uint32_t done = 0;
    uint32_t kept = 0;
    while (done < count) {
        const uint32_t position = start + done;
        uint32_t at = 0;
        const uintptr_t intoBuffer = CopyDistance(reinterpret_cast<uintptr_t>(m_pBuffer), position);
        if (intoBuffer < SLOW_COPY_REACH || intoBuffer > PAGE_BYTES - SLOW_COPY_REACH)
            at = 2 * SLOW_COPY_REACH;
        const uint32_t room = m_uBufferSize - at;
        const uint32_t left = count - done;
        const uint32_t want = left + ahead <= room ? left + ahead : std::min(left, room);
        const int64_t n = port::FileRead(m_hFile, m_pBuffer + at, want);
        const uint32_t got = n < 0 ? 0 : static_cast<uint32_t>(n);
        const uint32_t taken = std::min(got, left);
        std::memcpy(out + done, m_pBuffer + at, taken);
        done += taken;
        if (got > taken) {
            kept = got - taken;
            std::memmove(m_pBuffer, m_pBuffer + at + taken, kept);
        }
        if (got < want)
            break;
    }
    m_uBufferStart = start + done;
    m_uBufferEnd = m_uBufferStart + kept;
    m_uBufferPos = 0;
    m_uFillLimit = 0;
    // As after a straight read: the end of the file was met when nothing lies
    // behind the block (a block that fell short has nothing behind it).
    m_uLastError = kept == 0 ? FILE_ERR_END_OF_FILE : FILE_ERR_NONE;
    return done;
}

uint32_t PFile::Read(void* buffer, uint32_t count)
{
    if (m_hFile == port::NO_FILE)
        return 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    if (!m_pBuffer) {
        int64_t n = port::FileRead(m_hFile, out, count);
        return n < 0 ? 0 : static_cast<uint32_t>(n);
    }

    // The file's own position is always the buffer end; the reader's is
    // buffer start plus buffer position.
    uint32_t held = m_uBufferEnd - m_uBufferStart - m_uBufferPos;
    if (count <= held) {
        std::memcpy(out, m_pBuffer + m_uBufferPos, count);
        m_uBufferPos += count;
        return count;
    }
    uint32_t total = 0;
    if (held > 0) {
        std::memcpy(out, m_pBuffer + m_uBufferPos, held);
        m_uBufferPos += held;
        total = held;
        count -= held;
    }

    if (count > m_uBufferSize && IsSlowCopy(out + total, m_uBufferEnd)
        && m_uBufferSize >= FILE_STAGED_READ_MIN_BUFFER)
        return total + ReadThroughBuffer(out + total, count);
    if (count > m_uBufferSize) {
        // Too large for the buffer: straight into the caller's memory, and
        // the buffer refilled behind it by the same system read.
        uint32_t ahead = std::min(m_uBufferSize, FILE_READ_AHEAD_AFTER_BLOCK);
        int64_t n = port::FileReadPair(m_hFile, out + total, count, m_pBuffer, ahead);
        uint32_t got = n < 0 ? 0 : static_cast<uint32_t>(std::min<int64_t>(n, count));
        uint32_t filled = n < 0 ? 0 : static_cast<uint32_t>(n - got);
        total += got;
        m_uBufferStart = m_uBufferEnd + got;
        m_uBufferEnd = m_uBufferStart + filled;
        m_uBufferPos = 0;
        m_uFillLimit = 0;
        if (got < count) {
            m_uLastError = FILE_ERR_END_OF_FILE;
            return total;
        }
        m_uLastError = filled == 0 ? FILE_ERR_END_OF_FILE : FILE_ERR_NONE;
        return total;
    }

    uint32_t fill = m_uBufferSize;
    if (m_uFillLimit != 0) {
        fill = std::max(std::min(fill, m_uFillLimit), count);
        m_uFillLimit = 0;
    }
    int64_t refill = port::FileRead(m_hFile, m_pBuffer, fill);
    if (refill < 0)
        return total;
    uint32_t filled = static_cast<uint32_t>(refill);
    m_uBufferStart = m_uBufferEnd;
    m_uBufferEnd = m_uBufferStart + filled;
    if (filled < count) {
        std::memcpy(out + total, m_pBuffer, filled);
        m_uBufferPos = filled;
        m_uLastError = FILE_ERR_END_OF_FILE;
        return total + filled;
    }
    std::memcpy(out + total, m_pBuffer, count);
    m_uBufferPos = count;
    m_uLastError = FILE_ERR_NONE;
    return total + count;
}

const uint8_t* PFile::ReadInPlace(uint32_t count)
{
    if (m_hFile == port::NO_FILE || !m_pBuffer || count > m_uBufferSize)
        return nullptr;
    uint32_t held = m_uBufferEnd - m_uBufferStart - m_uBufferPos;
    if (count > held) {
        // What the buffer still holds goes to its front, and the file fills
        // the rest of it behind.
        std::memmove(m_pBuffer, m_pBuffer + m_uBufferPos, held);
        m_uBufferStart += m_uBufferPos;
        m_uBufferPos = 0;
        m_uBufferEnd = m_uBufferStart + held;
        uint32_t fill = m_uBufferSize - held;
        if (m_uFillLimit != 0) {
            fill = std::max(std::min(fill, m_uFillLimit), count - held);
            m_uFillLimit = 0;
        }
        const int64_t n = port::FileRead(m_hFile, m_pBuffer + held, fill);
        const uint32_t got = n < 0 ? 0 : static_cast<uint32_t>(n);
        m_uBufferEnd += got;
        held += got;
        m_uLastError = got < fill ? FILE_ERR_END_OF_FILE : FILE_ERR_NONE;
        if (held < count)
            return nullptr;
    }
    const uint8_t* bytes = m_pBuffer + m_uBufferPos;
    m_uBufferPos += count;
    return bytes;
}

uint32_t PFile::Write(const void* buffer, uint32_t count)
{
    if (m_hFile == port::NO_FILE)
        return 0;
    int64_t n = port::FileWrite(m_hFile, buffer, count);
    if (n != static_cast<int64_t>(count))
        m_bWriteFailed = true;
    return n < 0 ? 0 : static_cast<uint32_t>(n);
}

uint32_t PFile::WriteNewLine()
{
    return Write("\r\n", 2);
}

int PFile::ReadLine(char* buffer, uint32_t max)
{
    if (max == 0) {
        buffer[0] = '\0';
        return 0;
    }
    char c;
    if (Read(&c, 1) != 1)
        return -1;
    if (c == '\r') {
        buffer[0] = '\0';
        return 0;
    }
    uint32_t stored = 0;
    bool ended = false;
    // A line feed first is the tail of the previous line's CR LF pair.
    if (c != '\n')
        buffer[stored++] = c;
    while (stored < max) {
        if (Read(&c, 1) != 1) {
            ended = true;
            break;
        }
        if (c == '\r' || c == '\n')
            break;
        buffer[stored++] = c;
    }
    buffer[stored] = '\0';
    if (ended && stored == 0)
        return -1;
    return static_cast<int>(stored);
}

int32_t PFile::Seek(int32_t offset, uint32_t origin)
{
    if (m_hFile == port::NO_FILE)
        return -1;
    if (!m_pBuffer) {
        int64_t pos = port::FileSeek(m_hFile, offset, static_cast<int>(origin));
        if (pos < 0) {
            m_uLastError = FILE_ERR_SEEK;
            return -1;
        }
        return static_cast<int32_t>(pos);
    }
    m_uFillLimit = 0;
    int64_t current = static_cast<int64_t>(m_uBufferStart) + m_uBufferPos;
    int64_t target;
    if (origin == 0)
        target = offset;
    else if (origin == 1)
        target = current + offset;
    else if (origin == 2)
        target = port::FileSize(m_hFile) - offset;
    else
        target = -1;
    if (target >= m_uBufferStart && target <= m_uBufferEnd) {
        m_uBufferPos = static_cast<uint32_t>(target - m_uBufferStart);
        return static_cast<int32_t>(target);
    }
    if (target < 0 || target > INT32_MAX || port::FileSeek(m_hFile, target, 0) < 0) {
        m_uLastError = FILE_ERR_SEEK;
        return static_cast<int32_t>(current);
    }
    m_uBufferStart = static_cast<uint32_t>(target);
    m_uBufferEnd = m_uBufferStart;
    m_uBufferPos = 0;
    return static_cast<int32_t>(target);
}

int32_t PFile::Tell() const
{
    if (m_hFile == port::NO_FILE)
        return -1;
    if (m_pBuffer)
        return static_cast<int32_t>(m_uBufferStart + m_uBufferPos);
    return static_cast<int32_t>(port::FileTell(m_hFile));
}

uint32_t PFile::GetSize() const
{
    if (m_hFile == port::NO_FILE)
        return 0;
    int64_t size = port::FileSize(m_hFile);
    return size < 0 ? 0 : static_cast<uint32_t>(size);
}

bool PFile::Flush()
{
    if (m_hFile == port::NO_FILE)
        return false;
    if (!port::FileFlush(m_hFile)) {
        m_bWriteFailed = true;
        return false;
    }
    return true;
}

int PFile::CompareTime(const PFile& fileTest) const
{
    if (m_hFile == port::NO_FILE)
        FatalError(-1, "hFile == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (fileTest.m_hFile == port::NO_FILE)
        FatalError(-1, "fileTest.hFile == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    int64_t time1 = 0;
    int64_t time2 = 0;
    if (!port::FileLastWriteTime(m_hFile, &time1))
        FatalError(
            -1, "(!(GetFileInformationByHandle( hFile,&info1 )))", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (!port::FileLastWriteTime(fileTest.m_hFile, &time2))
        FatalError(-1, "(!(GetFileInformationByHandle( fileTest.hFile,&info2 )))", __LINE__, KV_SOURCE_FILE,
            __TIMESTAMP__);
    if (time1 < time2)
        return -1;
    return time1 > time2 ? 1 : 0;
}

const char* PFile::GetFileName() const
{
    const char* slash = std::strrchr(m_sPath, '/');
    return slash ? slash + 1 : m_sPath;
}
