#pragma once

#include <cstdint>
#include <vector>

// The reader of RIFF WAVE files: free functions over a small buffered file
// reader, used by the sounds and by the front end's streamed music.
// Results are 0 for success or one of the error codes below.

// A WAVE file's format block: the 18-byte header and the format's extra bytes.
struct PWaveFormat
{
    uint16_t m_nFormatTag; // 1 = PCM
    uint16_t m_nChannels;
    uint32_t m_nSamplesPerSec;
    uint32_t m_nAvgBytesPerSec;
    uint16_t m_nBlockAlign;
    uint16_t m_nBitsPerSample;
    uint16_t m_nExtraSize; // bytes in m_aExtra; 0 for PCM
    std::vector<uint8_t> m_aExtra;
};

// A chunk the reader stands in: its id, its size (for the data chunk, the
// bytes not yet read), the form type of a RIFF chunk and where its body starts.
struct PWaveChunk
{
    uint32_t m_nId = 0;
    uint32_t m_nSize = 0;
    uint32_t m_nType = 0;
    uint32_t m_nDataOffset = 0;
};

// An open WAVE file.
struct PWaveIO;

namespace PWaveFile {

constexpr int ERR_NO_MEMORY = 0xE000;
constexpr int ERR_CANNOT_OPEN = 0xE100;
constexpr int ERR_NOT_WAVE = 0xE101; // no RIFF WAVE form, no fmt chunk of 16 bytes or more, short extra bytes
constexpr int ERR_SHORT_FORMAT = 0xE102; // the format block ends early
constexpr int ERR_SHORT_DATA = 0xE103; // the samples end before the data chunk's size
constexpr int ERR_CHUNK_NOT_FOUND = 265; // a chunk searched for is not there
constexpr int ERR_CANNOT_READ = 259; // the file cannot be read
constexpr int ERR_CANNOT_SEEK = -1; // thrown by SeekData

// A path relative to the process's current folder, found without regard to
// letter case. Opens the file, checks the RIFF WAVE form and reads the fmt chunk into a
// new format (the caller's to delete); the file stays open just after the
// fmt chunk. On failure nothing stays open or allocated.
int Open(const char* path, PWaveIO** file, PWaveFormat** format, PWaveChunk* riff);
// Goes back to the start of the RIFF body and finds the data chunk. A failed
// seek throws its result (-1) as an int.
int SeekData(PWaveIO** file, PWaveChunk* data, PWaveChunk* riff);
// Copies up to count bytes of the data chunk (at most what it still holds);
// *read is the number copied and data->m_nSize goes down by it.
int Read(PWaveIO* file, uint32_t count, uint8_t* buffer, PWaveChunk* data, uint32_t* read);
// Closes a file from Open (null is ignored).
void Close(PWaveIO* file);
// Reads a whole file: size, format (the caller's to delete) and samples (the
// caller's to delete[]).
// On any error both are null and size 0. The file is always closed.
int Load(const char* path, uint32_t* size, PWaveFormat** format, uint8_t** data);

} // namespace PWaveFile
