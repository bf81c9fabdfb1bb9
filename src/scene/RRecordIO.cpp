// Byte cursors of the model records. Everything here is big-endian, as the
// records are on every machine that writes them.
#include "scene/RRecordIO.h"

#include <cmath>
#include <cstring>
#include <strings.h>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UByteOrder.h"
#include "engine/UStateStream.h"

namespace {
// Raised by ReportDamagedRecord and not reset here, so it counts over the whole run.
int32_t s_nDamagedRecords = 0;
} // namespace

// The bounds check behind the reader's fields: it hands out n bytes and moves on, or fails without
// moving. After one failure every later call fails too.
bool RRecordReader::Take(size_t n, const uint8_t** p)
{
    if (m_bFailed)
        return false;
    // Subtracting avoids the wrap that m_nPos + n could suffer with a huge n; it relies on m_nPos
    // not exceeding m_nSize. With 10 bytes and the position at 8, a 4-byte field fails since 4 >
    // 2.
    if (n > m_nSize - m_nPos)
        return Fail("record ends inside a field");
    *p = m_pData + m_nPos;
    m_nPos += n;
    return true;
}

bool RRecordReader::U32(uint32_t* out)
{
    const uint8_t* p;
    *out = 0;
    if (!Take(4, &p))
        return false;
    *out = LoadBE32(p);
    return true;
}

bool RRecordReader::I32(int32_t* out)
{
    uint32_t v;
    // U32 stores 0 on failure, so v is set either way.
    const bool ok = U32(&v);
    *out = static_cast<int32_t>(v);
    return ok;
}

bool RRecordReader::U16(uint16_t* out)
{
    const uint8_t* p;
    *out = 0;
    if (!Take(2, &p))
        return false;
    *out = LoadBE16(p);
    return true;
}

bool RRecordReader::F32(float* out)
{
    uint32_t v;
    *out = 0.0f;
    if (!U32(&v))
        return false;
    const float f = BitsToFloat(v);
    if (!std::isfinite(f)) {
        // Steps back so that the error offset names the start of the number, not its end.
        m_nPos -= 4;
        return Fail("number not finite");
    }
    *out = f;
    return true;
}

// The field has a fixed width, and out must hold RECORD_NAME_SIZE chars. The last byte is replaced
// by the terminator, whatever the record has there.
bool RRecordReader::Name(char* out)
{
    const uint8_t* p;
    out[0] = '\0';
    if (!Take(RECORD_NAME_SIZE, &p))
        return false;
    std::memcpy(out, p, RECORD_NAME_SIZE - 1);
    out[RECORD_NAME_SIZE - 1] = '\0';
    return true;
}

bool RRecordReader::Skip(size_t n)
{
    const uint8_t* p;
    return Take(n, &p);
}

// Returns a pointer into the reader's own data, not a copy, so it lasts only as long as those
// bytes.
const uint8_t* RRecordReader::Block(size_t n)
{
    const uint8_t* p;
    return Take(n, &p) ? p : nullptr;
}

// Blames an earlier place, such as a field already read and found wrong. An offset beyond the
// current position is ignored, and a failure already noted keeps its place.
bool RRecordReader::FailAt(size_t offset, const char* what)
{
    if (!m_bFailed && offset <= m_nPos)
        m_nPos = offset;
    return Fail(what);
}

bool RRecordReader::Fail(const char* what)
{
    // Only the first failure is kept, as later ones merely follow from it.
    if (!m_bFailed) {
        m_bFailed = true;
        m_nErrorOffset = m_nPos;
        m_sError = what;
    }
    return false;
}

// Like the other writers, returns the number of bytes added, so a caller can sum up sizes.
int RRecordWriter::U32(uint32_t v)
{
    uint8_t b[4];
    StoreBE32(b, v);
    m_aBytes.insert(m_aBytes.end(), b, b + 4);
    return 4;
}

int RRecordWriter::U16(uint16_t v)
{
    uint8_t b[2];
    StoreBE16(b, v);
    m_aBytes.insert(m_aBytes.end(), b, b + 2);
    return 2;
}

int RRecordWriter::F32(float v)
{
    return U32(FloatBits(v));
}

int RRecordWriter::Name(const char* name)
{
    // Zeroed first, so short names are padded, a null name is all zeros and the last byte is
    // always a terminator.
    uint8_t b[RECORD_NAME_SIZE] = {};
    if (name) {
        for (int i = 0; i < RECORD_NAME_SIZE - 1 && name[i]; ++i)
            b[i] = static_cast<uint8_t>(name[i]);
    }
    m_aBytes.insert(m_aBytes.end(), b, b + RECORD_NAME_SIZE);
    return RECORD_NAME_SIZE;
}

bool ReadRecordBody(PFile* file, const UObjStoreRecordDesc* desc, std::vector<uint8_t>* out)
{
    out->clear();
    // Checked before the resize, so a damaged size cannot ask for a huge buffer.
    if (desc->size > StateBytesLeft(file)) {
        ReportDamagedRecord(file, desc, "record beyond the end of the file", 0);
        return false;
    }
    out->resize(desc->size);
    if (desc->size && file->Read(out->data(), desc->size) != desc->size) {
        ReportDamagedRecord(file, desc, "short read", 0);
        return false;
    }
    return true;
}

// The result points into the file's bytes or into copy, so the caller must keep both while using
// it. copy stays empty when the bytes are used in place.
const uint8_t* ReadRecordBodyInPlace(PFile* file, const UObjStoreRecordDesc* desc, std::vector<uint8_t>* copy)
{
    copy->clear();
    if (desc->size > StateBytesLeft(file)) {
        ReportDamagedRecord(file, desc, "record beyond the end of the file", 0);
        return nullptr;
    }
    // Gives an empty record a valid address, so that null means failure alone.
    static const uint8_t c_none = 0;
    if (desc->size == 0)
        return &c_none;
    if (const uint8_t* bytes = file->ReadInPlace(desc->size))
        return bytes;
    if (!ReadRecordBody(file, desc, copy))
        return nullptr;
    return copy->data();
}

void ReportDamagedRecord(PFile* file, const UObjStoreRecordDesc* desc, const char* what, size_t offset)
{
    ++s_nDamagedRecords;
    char type[5];
    for (int i = 0; i < 4; ++i) {
        // Takes the highest byte first: 0x41424344 prints as ABCD, and unprintable bytes as
        // question marks.
        const char c = static_cast<char>(desc->type >> (24 - 8 * i));
        type[i] = (c >= 32 && c < 127) ? c : '?';
    }
    type[4] = '\0';
    const char* source = g_pObjectStore ? g_pObjectStore->GetSourceKey() : nullptr;
    LogPrintf("Damaged %s record \"%s\" in %s: %s at offset %u\n", type, desc->name,
        (source && *source) ? source : (file ? file->GetPath() : "?"), what, static_cast<unsigned>(offset));
    // While a state is being read from this file, the damage is also raised as a fault of that
    // read.
    if (file && UStateReadScope::Find(file))
        STATE_READ_FAULT(file, "damaged model record");
}

// Fills in type and size in desc but writes only the body.
void StoreRecordBody(PFile* file, UObjStoreRecordDesc* desc, uint32_t type, const RRecordWriter& writer)
{
    desc->type = type;
    desc->size = static_cast<uint32_t>(writer.GetSize());
    if (writer.GetSize())
        file->Write(writer.GetBytes().data(), static_cast<uint32_t>(writer.GetSize()));
}

int32_t GetDamagedRecordCount()
{
    return s_nDamagedRecords;
}

// A null name matches nothing, not even another null.
bool SameName(const char* a, const char* b)
{
    return a && b && strcasecmp(a, b) == 0;
}

// Cuts names to RECORD_NAME_SIZE - 1 chars and turns null into an empty name. Unlike the writer's
// Name, it leaves the bytes after the terminator as they were.
void CopyName(char* out, const char* name)
{
    int i = 0;
    if (name)
        for (; i < RECORD_NAME_SIZE - 1 && name[i]; ++i)
            out[i] = name[i];
    out[i] = '\0';
}
