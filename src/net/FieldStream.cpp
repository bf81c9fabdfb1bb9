/*
 * Packs fields into a byte buffer and takes them out again in the order they went in. The writers
 * end in Append and the readers, text aside, in Take; numbers are split and joined by shifts, so
 * the layout does not depend on the machine's byte order. Reads fail on a write buffer and Append
 * fails on a read buffer, until Reset turns either into an empty write buffer.
 */
#include "net/FieldStream.h"

#include <cstring>
#include <new>
#include <stdexcept>

FieldStream::FieldStream() = default;

FieldStream::FieldStream(const void* payload, size_t size)
    : m_bWriting(false)
{
    if (payload == nullptr || size == 0 || size > UINT32_MAX)
        throw std::invalid_argument("empty payload");
    const auto* p = static_cast<const uint8_t*>(payload);
    m_Data.assign(p, p + size);
    m_nSize = static_cast<uint32_t>(size);
}

bool FieldStream::Append(const void* bytes, size_t n)
{
    if (!m_bWriting || (bytes == nullptr && n > 0))
        return false;
    // The vector's size is room, m_nSize is what was written. Growing by at least n always
    // suffices, since the position never passes the room: 4 bytes at position 62 of 64 grow it to
    // 128.
    if (m_nPosition + n > m_Data.size()) {
        try {
            m_Data.resize(m_Data.size() + (n > 64 ? n : 64));
        } catch (const std::bad_alloc&) {
            // The partial message is dropped before the exception goes on, leaving an empty
            // buffer.
            m_Data.clear();
            m_Data.shrink_to_fit();
            m_nPosition = m_nSize = 0;
            throw;
        }
    }
    if (n > 0)
        std::memcpy(m_Data.data() + m_nPosition, bytes, n);
    m_nPosition += static_cast<uint32_t>(n);
    m_nSize += static_cast<uint32_t>(n);
    return true;
}

void FieldStream::Reset()
{
    m_bWriting = true;
    m_bExhausted = false;
    m_nPosition = m_nSize = 0;
}

void FieldStream::WriteU16(uint16_t v)
{
    const uint8_t b[2] = { static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8) };
    Append(b, 2);
}

void FieldStream::WriteU32(uint32_t v)
{
    const uint8_t b[4] = { static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
        static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24) };
    Append(b, 4);
}

void FieldStream::WriteF32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    WriteU32(bits);
}

void FieldStream::WriteF64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    // Low half first, which gives the eight little-endian bytes that ReadF64 joins from the last
    // down to the first.
    WriteU32(static_cast<uint32_t>(bits));
    WriteU32(static_cast<uint32_t>(bits >> 32));
}

void FieldStream::WriteText(const char* text)
{
    if (text == nullptr)
        text = "";
    Append(text, std::strlen(text) + 1);
}

bool FieldStream::Take(void* out, size_t n)
{
    if (m_bWriting)
        return false;
    if (n > Remaining()) {
        m_bExhausted = true;
        return false;
    }
    std::memcpy(out, m_Data.data() + m_nPosition, n);
    m_nPosition += static_cast<uint32_t>(n);
    return true;
}

bool FieldStream::ReadU8(uint8_t* v)
{
    return Take(v, 1);
}

bool FieldStream::ReadU16(uint16_t* v)
{
    uint8_t b[2];
    if (!Take(b, 2))
        return false;
    *v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool FieldStream::ReadU32(uint32_t* v)
{
    uint8_t b[4];
    if (!Take(b, 4))
        return false;
    *v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8)
        | (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool FieldStream::ReadF32(float* v)
{
    uint32_t bits;
    if (!ReadU32(&bits))
        return false;
    std::memcpy(v, &bits, 4);
    return true;
}

bool FieldStream::ReadF64(double* v)
{
    uint8_t b[8];
    if (!Take(b, 8))
        return false;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[i];
    std::memcpy(v, &bits, 8);
    return true;
}

bool FieldStream::ReadText(std::string* out, size_t maxChars)
{
    if (m_bWriting)
        return false;
    if (Remaining() == 0) {
        m_bExhausted = true;
        return false;
    }
    const uint8_t* start = m_Data.data() + m_nPosition;
    const void* zero = std::memchr(start, 0, Remaining());
    // The limit shortens what is kept, not what is consumed: "abc" and its zero read with maxChars
    // 2 give "ab" and move the position by 4, to the next field. A text cut off by the payload's
    // end is accepted.
    const size_t length
        = zero != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(zero) - start) : Remaining();
    out->assign(reinterpret_cast<const char*>(start), length < maxChars ? length : maxChars);
    m_nPosition += static_cast<uint32_t>(zero != nullptr ? length + 1 : length);
    return true;
}
