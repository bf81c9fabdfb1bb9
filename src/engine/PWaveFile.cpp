#include "engine/PWaveFile.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "port/PortFile.h"
#include "port/PortPath.h"

// A RIFF reader in the manner of the multimedia file functions: chunks are
// entered ("descend") by finding their header and left ("ascend") by seeking
// past their padded body. Everything read goes through a buffer of its own,
// and every size in the file is checked against the bytes the file really has.

namespace {

constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16
        | uint32_t(uint8_t(d)) << 24;
}

constexpr uint32_t ID_RIFF = FourCC('R', 'I', 'F', 'F');
constexpr uint32_t ID_LIST = FourCC('L', 'I', 'S', 'T');
constexpr uint32_t ID_WAVE = FourCC('W', 'A', 'V', 'E');
constexpr uint32_t ID_FMT = FourCC('f', 'm', 't', ' ');
constexpr uint32_t ID_DATA = FourCC('d', 'a', 't', 'a');

constexpr uint32_t IO_BUFFER_SIZE = 8192;
constexpr uint16_t FORMAT_PCM = 1;
constexpr uint32_t PCM_FORMAT_SIZE = 16;

uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

struct PWaveIO
{
    port::FileHandle handle = port::NO_FILE;
    uint64_t fileSize = 0;
    uint64_t bufferStart = 0; // file offset of buffer[0]
    uint32_t bufferFill = 0;
    uint32_t bufferPos = 0;
    uint8_t buffer[IO_BUFFER_SIZE];

    uint64_t Tell() const { return bufferStart + bufferPos; }

    bool Seek(uint64_t offset)
    {
        if (offset > fileSize)
            return false;
        if (offset >= bufferStart && offset <= bufferStart + bufferFill) {
            bufferPos = uint32_t(offset - bufferStart);
            return true;
        }
        if (port::FileSeek(handle, int64_t(offset), 0) < 0)
            return false;
        bufferStart = offset;
        bufferFill = 0;
        bufferPos = 0;
        return true;
    }

    // Copies up to count bytes; returns the number copied (short at the end
    // of the file or on a read error).
    uint32_t Read(uint8_t* out, uint32_t count)
    {
        uint32_t done = 0;
        while (done < count) {
            if (bufferPos == bufferFill && !Refill())
                break;
            uint32_t n = std::min(count - done, bufferFill - bufferPos);
            if (out)
                std::memcpy(out + done, buffer + bufferPos, n);
            bufferPos += n;
            done += n;
        }
        return done;
    }

    bool Refill()
    {
        uint64_t next = bufferStart + bufferFill;
        if (port::FileSeek(handle, int64_t(next), 0) < 0)
            return false;
        int64_t got = port::FileRead(handle, buffer, IO_BUFFER_SIZE);
        if (got <= 0)
            return false;
        bufferStart = next;
        bufferFill = uint32_t(got);
        bufferPos = 0;
        return true;
    }
};

namespace {

// Reads the header of the chunk at the current position; a RIFF or LIST
// chunk's form type too.
int ReadChunkHeader(PWaveIO* io, PWaveChunk* chunk)
{
    uint8_t header[8];
    if (io->Read(header, 8) != 8)
        return PWaveFile::ERR_CHUNK_NOT_FOUND;
    chunk->m_nId = Get32(header);
    chunk->m_nSize = Get32(header + 4);
    chunk->m_nType = 0;
    chunk->m_nDataOffset = uint32_t(io->Tell());
    if (chunk->m_nId == ID_RIFF || chunk->m_nId == ID_LIST) {
        uint8_t type[4];
        if (io->Read(type, 4) != 4)
            return PWaveFile::ERR_CHUNK_NOT_FOUND;
        chunk->m_nType = Get32(type);
    }
    return 0;
}

// Finds the chunk id from the current position, inside parent's body.
int FindChunk(PWaveIO* io, uint32_t id, PWaveChunk* chunk, const PWaveChunk* parent)
{
    uint64_t end = io->fileSize;
    if (parent)
        end = std::min<uint64_t>(end, uint64_t(parent->m_nDataOffset) + parent->m_nSize);
    for (;;) {
        if (io->Tell() + 8 > end)
            return PWaveFile::ERR_CHUNK_NOT_FOUND;
        int result = ReadChunkHeader(io, chunk);
        if (result != 0)
            return result;
        if (chunk->m_nId == id)
            return 0;
        uint64_t next = uint64_t(chunk->m_nDataOffset) + chunk->m_nSize + (chunk->m_nSize & 1);
        if (next > end || !io->Seek(next))
            return PWaveFile::ERR_CHUNK_NOT_FOUND;
    }
}

// Leaves a chunk: the position goes past its padded body.
int Ascend(PWaveIO* io, const PWaveChunk* chunk)
{
    uint64_t next = uint64_t(chunk->m_nDataOffset) + chunk->m_nSize + (chunk->m_nSize & 1);
    // A last chunk without its pad byte ends the file; that is no error.
    next = std::min(next, io->fileSize);
    if (!io->Seek(next))
        return PWaveFile::ERR_CANNOT_READ;
    return 0;
}

} // namespace

namespace PWaveFile {

int Open(const char* path, PWaveIO** file, PWaveFormat** format, PWaveChunk* riff)
{
    *file = nullptr;
    *format = nullptr;
    if (!path)
        return ERR_CANNOT_OPEN;
    std::string normal = port::NormaliseSlashes(std::string(path));
    PWaveIO* io = new (std::nothrow) PWaveIO;
    if (!io)
        return ERR_NO_MEMORY;
    io->handle = port::FileOpen(normal.c_str(), port::FILE_ACCESS_READ);
    if (io->handle == port::NO_FILE) {
        delete io;
        return ERR_CANNOT_OPEN;
    }
    int64_t size = port::FileSize(io->handle);
    io->fileSize = size > 0 ? uint64_t(size) : 0;

    auto fail = [&](int error) {
        Close(io);
        return error;
    };

    int result = ReadChunkHeader(io, riff);
    if (result != 0)
        return fail(result);
    if (riff->m_nId != ID_RIFF || riff->m_nType != ID_WAVE)
        return fail(ERR_NOT_WAVE);

    PWaveChunk fmt;
    result = FindChunk(io, ID_FMT, &fmt, riff);
    if (result != 0)
        return fail(result);
    if (fmt.m_nSize < PCM_FORMAT_SIZE)
        return fail(ERR_NOT_WAVE);

    uint8_t pcm[PCM_FORMAT_SIZE];
    if (io->Read(pcm, PCM_FORMAT_SIZE) != PCM_FORMAT_SIZE)
        return fail(ERR_SHORT_FORMAT);
    uint16_t tag = Get16(pcm);
    uint16_t extraSize = 0;
    // Only a format block longer than the PCM one has an extra-size field;
    // reading it from a 16-byte block would take the next chunk's header.
    if (tag != FORMAT_PCM && fmt.m_nSize >= PCM_FORMAT_SIZE + 2) {
        uint8_t extra[2];
        if (io->Read(extra, 2) != 2)
            return fail(ERR_SHORT_FORMAT);
        extraSize = Get16(extra);
    }

    PWaveFormat* f = new (std::nothrow) PWaveFormat;
    if (!f)
        return fail(ERR_NO_MEMORY);
    f->m_nFormatTag = tag;
    f->m_nChannels = Get16(pcm + 2);
    f->m_nSamplesPerSec = Get32(pcm + 4);
    f->m_nAvgBytesPerSec = Get32(pcm + 8);
    f->m_nBlockAlign = Get16(pcm + 12);
    f->m_nBitsPerSample = Get16(pcm + 14);
    f->m_nExtraSize = extraSize;
    if (extraSize > 0) {
        try {
            f->m_aExtra.resize(extraSize);
        } catch (const std::bad_alloc&) {
            delete f;
            return fail(ERR_NO_MEMORY);
        }
        if (io->Read(f->m_aExtra.data(), extraSize) != extraSize) {
            delete f;
            return fail(ERR_NOT_WAVE);
        }
    }

    result = Ascend(io, &fmt);
    if (result != 0) {
        delete f;
        return fail(result);
    }
    *file = io;
    *format = f;
    return 0;
}

int SeekData(PWaveIO** file, PWaveChunk* data, PWaveChunk* riff)
{
    PWaveIO* io = *file;
    if (!io || !io->Seek(uint64_t(riff->m_nDataOffset) + 4))
        throw int(ERR_CANNOT_SEEK);
    return FindChunk(io, ID_DATA, data, riff);
}

int Read(PWaveIO* file, uint32_t count, uint8_t* buffer, PWaveChunk* data, uint32_t* read)
{
    *read = 0;
    if (!file)
        return ERR_CANNOT_READ;
    uint32_t wanted = std::min(count, data->m_nSize);
    uint32_t got = file->Read(buffer, wanted);
    data->m_nSize -= got;
    *read = got;
    return got == wanted ? 0 : ERR_SHORT_DATA;
}

void Close(PWaveIO* file)
{
    if (!file)
        return;
    if (file->handle != port::NO_FILE)
        port::FileClose(file->handle);
    delete file;
}

int Load(const char* path, uint32_t* size, PWaveFormat** format, uint8_t** data)
{
    *size = 0;
    *format = nullptr;
    *data = nullptr;

    PWaveIO* io = nullptr;
    PWaveFormat* f = nullptr;
    PWaveChunk riff;
    int result = Open(path, &io, &f, &riff);
    if (result != 0)
        return result;

    PWaveChunk chunk;
    try {
        result = SeekData(&io, &chunk, &riff);
    } catch (int) {
        Close(io);
        delete f;
        throw;
    }
    // A data chunk that claims more than the file holds is a truncated file:
    // refuse it before allocating what it claims.
    if (result == 0 && uint64_t(chunk.m_nDataOffset) + chunk.m_nSize > io->fileSize)
        result = ERR_SHORT_DATA;
    uint8_t* samples = nullptr;
    if (result == 0) {
        samples = new (std::nothrow) uint8_t[chunk.m_nSize ? chunk.m_nSize : 1];
        if (!samples)
            result = ERR_NO_MEMORY;
    }
    uint32_t total = chunk.m_nSize;
    if (result == 0) {
        uint32_t got = 0;
        result = Read(io, total, samples, &chunk, &got);
    }
    Close(io);
    if (result != 0) {
        delete[] samples;
        delete f;
        return result;
    }
    *size = total;
    *format = f;
    *data = samples;
    return 0;
}

} // namespace PWaveFile
