#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/UObjectStore.h"

class PFile;

// Four-character record codes as they read in the file (big-endian words).
constexpr uint32_t MakeSignature(char a, char b, char c, char d)
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(a)) << 24)
        | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 16)
        | (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 8)
        | static_cast<uint32_t>(static_cast<uint8_t>(d));
}

// Room of the 32-byte names of the model records, terminator included.
constexpr int RECORD_NAME_SIZE = 32;

// A cursor over the body of one model record (materials, libraries, nodes,
// meshes). Model files come from outside, so every read is checked against
// the bytes left; the first fault sticks, with its offset in the record, and
// later reads give zeros. Floats must be finite.
class RRecordReader
{
public:
    RRecordReader(const uint8_t* data, size_t size)
        : m_pData(data)
        , m_nSize(size)
    {
    }

    bool U32(uint32_t* out);
    bool I32(int32_t* out);
    bool U16(uint16_t* out);
    bool F32(float* out);
    // A 32-byte name; the copy is always terminated.
    bool Name(char* out);
    bool Skip(size_t n);
    // The next n bytes at once, for a reader that decodes a run of fields
    // itself; null (and a fault) when the record ends first.
    const uint8_t* Block(size_t n);

    // Records the first fault at the current offset; returns false.
    bool Fail(const char* what);
    // The same at an earlier offset, inside a block the reader took whole:
    // the fault is placed at the field that is wrong, and reading stops there.
    bool FailAt(size_t offset, const char* what);
    bool Failed() const { return m_bFailed; }
    const char* GetError() const { return m_sError.c_str(); }
    size_t GetErrorOffset() const { return m_nErrorOffset; }
    size_t GetOffset() const { return m_nPos; }
    size_t GetLeft() const { return m_nSize - m_nPos; }

    // Nesting depth of a reader that recurses (node children, data chains).
    int32_t m_nDepth = 0;

private:
    bool Take(size_t n, const uint8_t** p);

    const uint8_t* m_pData;
    size_t m_nSize;
    size_t m_nPos = 0;
    bool m_bFailed = false;
    size_t m_nErrorOffset = 0;
    std::string m_sError;
};

// The writer of the same records: big-endian values appended to a buffer.
class RRecordWriter
{
public:
    int U32(uint32_t v);
    int I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
    int U16(uint16_t v);
    int F32(float v);
    // The name NUL-padded to 32 bytes (31 characters kept).
    int Name(const char* name);

    const std::vector<uint8_t>& GetBytes() const { return m_aBytes; }
    size_t GetSize() const { return m_aBytes.size(); }

private:
    std::vector<uint8_t> m_aBytes;
};

// The body of the record an instantiate procedure is positioned at, read
// whole (checked against the file's end). False, with a logged located error,
// when the file cannot supply it.
bool ReadRecordBody(PFile* file, const UObjStoreRecordDesc* desc, std::vector<uint8_t>* out);

// The same body where the file's read buffer holds it whole, without a copy;
// else read into *copy as ReadRecordBody does. Null, logged, when the file
// cannot supply it. The bytes are valid until the file is read again: for a
// reader that loads no other record while it decodes this one.
const uint8_t* ReadRecordBodyInPlace(
    PFile* file, const UObjStoreRecordDesc* desc, std::vector<uint8_t>* copy);

// Logs a damaged record with its place: the object-store file, the record and
// the byte offset inside the record; and marks the file's recoverable reading
// as damaged when one is open.
void ReportDamagedRecord(PFile* file, const UObjStoreRecordDesc* desc, const char* what, size_t offset);

// Writes a buffer at the store's destination and fills in the descriptor.
void StoreRecordBody(PFile* file, UObjStoreRecordDesc* desc, uint32_t type, const RRecordWriter& writer);

// Records refused by the readers since the program started; a node compares
// it around loading a mesh to tell a damaged mesh from a missing one.
int32_t GetDamagedRecordCount();

// Case-insensitive name comparison of the scene's named things.
bool SameName(const char* a, const char* b);
// Copies at most 31 characters and terminates.
void CopyName(char* out, const char* name);
