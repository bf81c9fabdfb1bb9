/*
 * Turns a map note into a fixed block of bytes for the other players and back again. The numbers
 * are shifted out byte by byte, so neither the machine's byte order nor the padding of the struct
 * reaches the block. Writer and reader share the offsets 0, 32, 40 and 48, which must change
 * together.
 */
#include "charts/CMapNoteRecord.h"

#include <cmath>
#include <cstring>

namespace {

// Sends the bit pattern, lowest byte first: 1.0 ends in the bytes F0 3F.
void PutDouble(uint8_t* p, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; ++i)
        p[i] = (uint8_t)(bits >> (8 * i));
}

double GetDouble(const uint8_t* p)
{
    uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits |= (uint64_t)p[i] << (8 * i);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

} // namespace

SMapNoteRecord MakeMapNoteRecord(const char* text, double longitude, double latitude, int32_t sender)
{
    SMapNoteRecord record;
    if (text != nullptr)
        std::strncpy(record.text, text, MAP_NOTE_TEXT_SENT);
    // strncpy leaves a text of 29 or more characters unended, so the end is set here. A null text
    // gives an empty note.
    record.text[MAP_NOTE_TEXT_SENT] = '\0';
    record.longitude = longitude;
    record.latitude = latitude;
    record.sender = sender;
    return record;
}

void WriteMapNoteRecord(const SMapNoteRecord& record, uint8_t out[MAP_NOTE_RECORD_SIZE])
{
    std::memcpy(out, record.text, MAP_NOTE_TEXT_SIZE);
    PutDouble(out + 32, record.longitude);
    PutDouble(out + 40, record.latitude);
    const uint32_t sender = (uint32_t)record.sender;
    for (int i = 0; i < 4; ++i)
        out[48 + i] = (uint8_t)(sender >> (8 * i));
}

bool ReadMapNoteRecord(const uint8_t* data, size_t size, SMapNoteRecord* out)
{
    if (data == nullptr || out == nullptr || size < MAP_NOTE_RECORD_SIZE)
        return false;
    if (std::memchr(data, '\0', MAP_NOTE_TEXT_SIZE) == nullptr)
        return false;
    const double longitude = GetDouble(data + 32);
    const double latitude = GetDouble(data + 40);
    if (!std::isfinite(longitude) || !std::isfinite(latitude) || std::fabs(longitude) > 180.0
        || std::fabs(latitude) > 90.0)
        return false;
    // Filled apart from the output, so a refused record leaves the caller's copy untouched.
    SMapNoteRecord record;
    std::memcpy(record.text, data, MAP_NOTE_TEXT_SIZE);
    record.longitude = longitude;
    record.latitude = latitude;
    uint32_t sender = 0;
    for (int i = 0; i < 4; ++i)
        sender |= (uint32_t)data[48 + i] << (8 * i);
    record.sender = (int32_t)sender;
    *out = record;
    return true;
}
