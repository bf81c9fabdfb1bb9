#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The message buffer of every multiplayer message: fields without padding,
// little-endian, texts with their zero byte and no length. A write buffer
// grows as fields go in; a read buffer holds a copy of a payload and marks
// itself exhausted when a read would pass its end (the destination keeps its
// value and nothing is consumed), so a reader checks once after its fields
// whether the message was whole.
class FieldStream
{
public:
    // An empty write buffer.
    FieldStream();
    // A read buffer over a copy of the payload; a zero length throws.
    FieldStream(const void* payload, size_t size);

    bool Append(const void* bytes, size_t n);
    // Back to an empty write buffer for the next message (the allocation stays).
    void Reset();

    void WriteU8(uint8_t v) { Append(&v, 1); }
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteF32(float v);
    void WriteF64(double v);
    void WriteText(const char* text);

    bool ReadU8(uint8_t* v);
    bool ReadU16(uint16_t* v);
    bool ReadU32(uint32_t* v);
    bool ReadF32(float* v);
    bool ReadF64(double* v);
    // Reads a text up to and including its zero (or the payload's end) and
    // keeps at most maxChars characters of it.
    bool ReadText(std::string* out, size_t maxChars);

    const uint8_t* Data() const { return m_Data.data(); }
    uint32_t Size() const { return m_nSize; }
    uint32_t Position() const { return m_nPosition; }
    uint32_t Remaining() const { return m_nSize - m_nPosition; }
    bool IsWriting() const { return m_bWriting; }
    bool IsExhausted() const { return m_bExhausted; }

private:
    bool Take(void* out, size_t n);

    std::vector<uint8_t> m_Data;
    uint32_t m_nPosition = 0;
    uint32_t m_nSize = 0;
    bool m_bWriting = true;
    bool m_bExhausted = false;
};
