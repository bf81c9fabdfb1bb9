/*
 * Writes and reads saved state as big-endian words and raw bytes, and decides what follows when
 * the data turns out damaged. Reads end up in ReadBytes, which looks for the innermost scope
 * opened on the same file. With a scope, the first failure is logged and kept, further reads yield
 * zeros, and the caller finds out through StateReadFailed. Without one, a short read just yields
 * zeros, while a wrong size or a reported fault is fatal. The scopes form one static list with no
 * lock, so they must not be used from several threads at once.
 */
#include "engine/UStateStream.h"

#include <cstdio>
#include <cstring>

#include "engine/PFile.h"
#include "engine/PLog.h"

// The innermost open scope; each one links to the scope that was open before it.
static UStateReadScope* s_pTopScope = nullptr;

UStateReadScope::UStateReadScope(PFile* file)
    : m_pFile(file)
    , m_pOuter(s_pTopScope)
{
    // From here on this scope hides an outer one on the same file, until it is destroyed.
    s_pTopScope = this;
}

UStateReadScope::~UStateReadScope()
{
    // Scopes end in the reverse order of their opening (they live on the stack);
    // unlink defensively all the same.
    if (s_pTopScope == this) {
        s_pTopScope = m_pOuter;
        return;
    }
    // For a scope that is not the innermost, this finds the one linking to it and bypasses it;
    // otherwise the list would keep a pointer to a dead object.
    for (UStateReadScope* p = s_pTopScope; p; p = p->m_pOuter) {
        if (p->m_pOuter == this) {
            p->m_pOuter = m_pOuter;
            break;
        }
    }
}

UStateReadScope* UStateReadScope::Find(PFile* file)
{
    // The search runs from the inside out. With two scopes on one file only the inner one is
    // marked by a failure, and the outer one does not learn of it.
    for (UStateReadScope* p = s_pTopScope; p; p = p->m_pOuter)
        if (p->m_pFile == file)
            return p;
    return nullptr;
}

void UStateReadScope::Fail(const char* reason, int line, const char* source)
{
    // Later failures are usually consequences of the first, so only the first keeps its message
    // and log line.
    if (m_bFailed)
        return;
    m_bFailed = true;
    // This is the position after the read that failed, not where the damaged item began.
    int32_t offset = m_pFile ? m_pFile->Tell() : -1;
    const char* name = m_pFile ? m_pFile->GetFileName() : "?";
    if (!reason)
        reason = "damaged state";
    if (source && line > 0)
        std::snprintf(m_szError, sizeof m_szError, "%s: %s at offset %d (%s line %d)", name, reason, offset,
            source, line);
    else
        std::snprintf(m_szError, sizeof m_szError, "%s: %s at offset %d", name, reason, offset);
    LogPrintf("State stream: %s\n", m_szError);
}

// Reads count bytes, bounded by what the file delivers. Bytes the file did not
// deliver are zero. Inside a scope a short read marks the stream as damaged,
// and a damaged stream is not read any further.
static void ReadBytes(PFile* file, void* out, uint32_t count)
{
    UStateReadScope* scope = UStateReadScope::Find(file);
    uint32_t got = 0;
    if (!scope || !scope->Failed())
        got = file->Read(out, count);
    if (got < count) {
        // If one byte 0x12 arrives out of four, the rest become zero and the word reads as
        // 0x12000000. On a stream that has already failed, got is 0 and the whole output is
        // cleared without touching the file.
        std::memset(static_cast<uint8_t*>(out) + got, 0, count - got);
        if (scope)
            scope->Fail("unexpected end of data", 0, nullptr);
    }
}

static void WriteBytes(PFile* file, const void* data, uint32_t count)
{
    file->Write(data, count);
}

// One word of the stream, most significant byte first, through the store or
// load of its width; the bytes moved are the word's full width.
template <class U> static int WriteWord(PFile* file, U value, void (*store)(uint8_t*, U))
{
    uint8_t b[sizeof(U)];
    store(b, value);
    WriteBytes(file, b, sizeof(U));
    return sizeof(U);
}

// U is deduced from both out and load, so the variable's width has to agree with the load
// function.
template <class U> static int ReadWord(PFile* file, U* out, U (*load)(const uint8_t*))
{
    uint8_t b[sizeof(U)];
    ReadBytes(file, b, sizeof(U));
    *out = load(b);
    // The full width is returned even after a short read. Readers add up these counts and compare
    // the sum with the stored size, so they must match what the writer counted.
    return sizeof(U);
}

int WriteBigEndian32(PFile* file, uint32_t value)
{
    return WriteWord(file, value, StoreBE32);
}

int WriteBigEndian32(PFile* file, int32_t value)
{
    // The cast keeps the bits, so -1 is written as FF FF FF FF. It also selects the unsigned
    // overload; without it the function would call itself.
    return WriteBigEndian32(file, static_cast<uint32_t>(value));
}

int WriteBigEndian32(PFile* file, const uint32_t* value)
{
    return WriteBigEndian32(file, *value);
}

int WriteBigEndian32(PFile* file, const int32_t* value)
{
    return WriteBigEndian32(file, static_cast<uint32_t>(*value));
}

int WriteBigEndian32(PFile* file, const float* value)
{
    return WriteBigEndian32(file, FloatBits(*value));
}

int ReadBigEndian(PFile* file, uint32_t* out)
{
    return ReadWord(file, out, LoadBE32);
}

int ReadBigEndian(PFile* file, int32_t* out)
{
    // Needs no initial value, because ReadBytes fills every byte, with zeros if need be.
    uint32_t u;
    ReadBigEndian(file, &u);
    *out = static_cast<int32_t>(u);
    return 4;
}

int ReadBigEndian(PFile* file, float* out)
{
    uint32_t u;
    ReadBigEndian(file, &u);
    *out = BitsToFloat(u);
    return 4;
}

int WriteBigEndian16(PFile* file, const uint16_t* value)
{
    return WriteWord(file, *value, StoreBE16);
}

int WriteBigEndian16(PFile* file, const int16_t* value)
{
    uint16_t u = static_cast<uint16_t>(*value);
    return WriteBigEndian16(file, &u);
}

int ReadBigEndian16(PFile* file, uint16_t* out)
{
    return ReadWord(file, out, LoadBE16);
}

int ReadBigEndian16(PFile* file, int16_t* out)
{
    uint16_t u;
    ReadBigEndian16(file, &u);
    *out = static_cast<int16_t>(u);
    return 2;
}

int WriteStateByte(PFile* file, uint8_t value)
{
    WriteBytes(file, &value, 1);
    return 1;
}

int ReadStateByte(PFile* file, uint8_t* out)
{
    ReadBytes(file, out, 1);
    return 1;
}

int WriteStateBool(PFile* file, bool value)
{
    return WriteStateByte(file, value ? 1 : 0);
}

int ReadStateBool(PFile* file, bool* out)
{
    uint8_t b;
    ReadStateByte(file, &b);
    *out = b != 0;
    return 1;
}

int WriteStateDouble(PFile* file, double value)
{
    return WriteWord(file, DoubleBits(value), StoreBE64);
}

int ReadStateDouble(PFile* file, double* out)
{
    uint64_t bits;
    int n = ReadWord(file, &bits, LoadBE64);
    *out = BitsToDouble(bits);
    return n;
}

int WriteStateChars(PFile* file, const char* text, int length)
{
    if (length <= 0)
        return 0;
    // What stands behind the terminator in memory is of no interest to a
    // reader; zeros there keep a save and its reload byte for byte the same.
    char stack[256];
    // Fields of up to 256 bytes use the stack buffer; only longer ones are allocated and later
    // freed.
    char* buf = length <= static_cast<int>(sizeof stack) ? stack : new char[length];
    std::memset(buf, 0, length);
    if (text) {
        // The search stops at length, so text may fill the field without a terminator. "ABCD" in a
        // field of 4 is written whole, but ReadStateChars returns it as "ABC".
        size_t n = strnlen(text, static_cast<size_t>(length));
        std::memcpy(buf, text, n);
    }
    WriteBytes(file, buf, static_cast<uint32_t>(length));
    if (buf != stack)
        delete[] buf;
    return length;
}

int ReadStateChars(PFile* file, char* out, int length)
{
    if (length <= 0)
        return 0;
    ReadBytes(file, out, static_cast<uint32_t>(length));
    // Terminates the text whatever the file held, at the price of the field's last byte.
    out[length - 1] = 0;
    return length;
}

int WriteStateBytes(PFile* file, const void* data, int length)
{
    if (length <= 0)
        return 0;
    WriteBytes(file, data, static_cast<uint32_t>(length));
    return length;
}

int ReadStateBytes(PFile* file, void* out, int length)
{
    if (length <= 0)
        return 0;
    ReadBytes(file, out, static_cast<uint32_t>(length));
    return length;
}

int WriteStateSize(PFile* file, int count)
{
    // The stored size includes its own four bytes: after 20 bytes of data, 24 is both written and
    // returned.
    int total = count + 4;
    WriteBigEndian32(file, static_cast<uint32_t>(total));
    return total;
}

int ReadStateSize(PFile* file, int count, int line, const char* source, const char* timeStamp)
{
    uint32_t sizeChk;
    // count is what the reader itself has consumed so far, and ReadBigEndian adds its 4, so 20 is
    // compared as 24. The total is returned even on a mismatch, so the caller has to ask
    // StateReadFailed.
    int total = count + ReadBigEndian(file, &sizeChk);
    StateSizeCheck(file, sizeChk, static_cast<uint32_t>(total), line, source, timeStamp);
    return total;
}

bool StateSizeCheck(
    PFile* file, uint32_t sizeChk, uint32_t size, int line, const char* source, const char* timeStamp)
{
    if (sizeChk == size)
        return true;
    UStateReadScope* scope = UStateReadScope::Find(file);
    if (!scope)
        FatalError(-1, "sizeChk != size", line, source, timeStamp);
    // A local buffer is enough, since Fail formats the reason into its own message before
    // returning.
    char reason[96];
    std::snprintf(reason, sizeof reason, "sizeChk != size (stored %u, read %u)", sizeChk, size);
    scope->Fail(reason, line, source);
    return false;
}

uint32_t StateBytesLeft(PFile* file)
{
    UStateReadScope* scope = UStateReadScope::Find(file);
    if (scope && scope->Failed())
        return 0;
    int32_t pos = file->Tell();
    uint32_t size = file->GetSize();
    // Without this test a position past the end would wrap round in the unsigned subtraction: 120
    // in a file of 100 bytes would leave over four billion.
    if (pos < 0 || static_cast<uint32_t>(pos) >= size)
        return 0;
    return size - static_cast<uint32_t>(pos);
}

bool StateReadFailed(PFile* file)
{
    UStateReadScope* scope = UStateReadScope::Find(file);
    // False without a scope as well, so the answer says something about the data only while a
    // scope is open on the file.
    return scope && scope->Failed();
}

void StateReadFault(PFile* file, const char* reason, int line, const char* source, const char* timeStamp)
{
    UStateReadScope* scope = UStateReadScope::Find(file);
    if (!scope)
        FatalError(-1, reason, line, source, timeStamp);
    // Unlike the fatal branch this returns, so the caller must leave its own reading loop; until
    // it does, its reads yield zeros.
    scope->Fail(reason, line, source);
}
