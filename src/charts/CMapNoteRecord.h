#pragma once

#include <cstddef>
#include <cstdint>

// Bytes of a map note as it travels to the other players.
constexpr size_t MAP_NOTE_RECORD_SIZE = 52;
// Room of its text, and the characters of a note it carries.
constexpr size_t MAP_NOTE_TEXT_SIZE = 32;
constexpr size_t MAP_NOTE_TEXT_SENT = 29;

// A map note of one player for the others: its text, where it lies and the
// side of the sender.
struct SMapNoteRecord
{
    char text[MAP_NOTE_TEXT_SIZE] = {};
    double longitude = 0.0;
    double latitude = 0.0;
    int32_t sender = 0;
};

// The record of a note text and position (the text cut to 29 characters).
SMapNoteRecord MakeMapNoteRecord(const char* text, double longitude, double latitude, int32_t sender);
// The 52 bytes of a record, little-endian: text, longitude, latitude, sender.
void WriteMapNoteRecord(const SMapNoteRecord& record, uint8_t out[MAP_NOTE_RECORD_SIZE]);
// A received record; false (nothing to keep) when it is short, its text is
// not ended inside its 32 bytes, or its position is no finite longitude
// within 180 degrees and latitude within 90.
bool ReadMapNoteRecord(const uint8_t* data, size_t size, SMapNoteRecord* out);
