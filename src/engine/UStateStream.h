#pragma once

#include <cstdint>

#include "engine/PLog.h"
#include "engine/UByteOrder.h"

class PFile;

// Object state streams: every simulated class writes its state to an open
// PFile as a block of big-endian fields closed by a 32-bit size word, base
// class first, and reads it back in the same order. The size word holds the
// bytes of the whole block, the base's block and the word itself included.
//
//     int SFoo::Store(PFile* file)
//     {
//         int n = SBar::Store(file);
//         n += WriteBigEndian32(file, &m_nCount);
//         n += WriteBigEndian32(file, &m_fSpeed);
//         return WriteStateSize(file, n);
//     }
//     int SFoo::Load(PFile* file)
//     {
//         int n = SBar::Load(file);
//         n += ReadBigEndian(file, &m_nCount);
//         n += ReadBigEndian(file, &m_fSpeed);
//         return STATE_READ_SIZE(file, n);
//     }
//
// Every operation returns the bytes it moved (the full width even when the
// file ended early, so the running counts of writer and reader agree). Reads
// never go past the end of the file: what the file did not deliver reads as
// zero bytes. A block whose size word does not match the bytes read is fatal
// ("sizeChk != size"), unless a UStateReadScope is open on the file: then the
// first fault is recorded in the scope, further reads of that file give zeros,
// and the caller decides what to do with a damaged saved game or transfer.

// 32-bit words: integers, flags, enumerations, ids and the bit patterns of floats.
int WriteBigEndian32(PFile* file, uint32_t value);
int WriteBigEndian32(PFile* file, int32_t value);
int WriteBigEndian32(PFile* file, const uint32_t* value);
int WriteBigEndian32(PFile* file, const int32_t* value);
int WriteBigEndian32(PFile* file, const float* value);
int ReadBigEndian(PFile* file, uint32_t* out);
int ReadBigEndian(PFile* file, int32_t* out);
int ReadBigEndian(PFile* file, float* out);

// 16-bit words.
int WriteBigEndian16(PFile* file, const uint16_t* value);
int WriteBigEndian16(PFile* file, const int16_t* value);
int ReadBigEndian16(PFile* file, uint16_t* out);
int ReadBigEndian16(PFile* file, int16_t* out);

// Single bytes and bools (one byte, 0 or 1; any non-zero byte reads as true).
int WriteStateByte(PFile* file, uint8_t value);
int ReadStateByte(PFile* file, uint8_t* out);
int WriteStateBool(PFile* file, bool value);
int ReadStateBool(PFile* file, bool* out);

// Doubles: the IEEE pattern most significant byte first (SwapDouble of the
// value written as eight raw bytes on our little-endian hosts).
int WriteStateDouble(PFile* file, double value);
int ReadStateDouble(PFile* file, double* out);

// Fixed character arrays (names of 32 or 64 characters). The writer puts the
// text and zero bytes behind its terminator, so a save and a reload give the
// same bytes; the reader always leaves the array terminated.
int WriteStateChars(PFile* file, const char* text, int length);
int ReadStateChars(PFile* file, char* out, int length);

// Raw bytes of a known length (bounded like every other read).
int WriteStateBytes(PFile* file, const void* data, int length);
int ReadStateBytes(PFile* file, void* out, int length);

// Closing a block: writes count + 4 and returns it.
int WriteStateSize(PFile* file, int count);

// Reads the closing size word and checks it against count + 4; returns count + 4.
// A mismatch is fatal ("sizeChk != size" with the caller's line and source)
// unless a UStateReadScope is open on the file.
int ReadStateSize(PFile* file, int count, int line, const char* source, const char* timeStamp);
#define STATE_READ_SIZE(file, count) ReadStateSize((file), (count), __LINE__, KV_SOURCE_FILE, __TIMESTAMP__)

// The check itself, for blocks that read their size word among other fields
// or write check words in the middle of a block: true when sizeChk equals size.
bool StateSizeCheck(
    PFile* file, uint32_t sizeChk, uint32_t size, int line, const char* source, const char* timeStamp);
#define STATE_SIZE_CHECK(file, sizeChk, size)                                                                \
    StateSizeCheck((file), (sizeChk), (size), __LINE__, KV_SOURCE_FILE, __TIMESTAMP__)

// Bytes between the read position and the end of the file (0 once a scope on
// the file has failed). Readers of counts from saved data check them against
// this before they allocate or loop.
uint32_t StateBytesLeft(PFile* file);

// True when a UStateReadScope open on the file has recorded a fault.
bool StateReadFailed(PFile* file);

// Marks the stream of an open scope as damaged with a reason of the caller's
// (a count that cannot be, an id that names nothing). Without a scope on the
// file the reason is fatal, as it is for internal data.
void StateReadFault(PFile* file, const char* reason, int line, const char* source, const char* timeStamp);
#define STATE_READ_FAULT(file, reason)                                                                       \
    StateReadFault((file), (reason), __LINE__, KV_SOURCE_FILE, __TIMESTAMP__)

// Opens a recoverable reading of outside data (saved games, state sent by a
// peer) on one file, for the life of the object. Scopes nest; each covers its
// own file. Main thread only.
class UStateReadScope
{
public:
    explicit UStateReadScope(PFile* file);
    ~UStateReadScope();

    UStateReadScope(const UStateReadScope&) = delete;
    UStateReadScope& operator=(const UStateReadScope&) = delete;

    bool Failed() const { return m_bFailed; }
    // The first fault: what went wrong, the file, the offset and the reader's source line.
    const char* GetError() const { return m_szError; }

    // For the stream helpers.
    static UStateReadScope* Find(PFile* file);
    void Fail(const char* reason, int line, const char* source);

private:
    PFile* m_pFile;
    UStateReadScope* m_pOuter;
    bool m_bFailed = false;
    char m_szError[384] = { 0 };
};
