// A map note another player sends (52 bytes: text, longitude, latitude,
// sender): a record is kept only with its text ended inside its 32 bytes and
// a finite position on the globe, and a kept record written again reads back
// the same.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "charts/CMapNoteRecord.h"
#include "support/FuzzFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SMapNoteRecord record;
    if (!ReadMapNoteRecord(data, size, &record))
        return 0;
    FuzzCheck(size >= MAP_NOTE_RECORD_SIZE);
    FuzzCheck(std::memchr(record.text, '\0', sizeof(record.text)) != nullptr);
    FuzzCheck(std::isfinite(record.longitude) && std::fabs(record.longitude) <= 180.0);
    FuzzCheck(std::isfinite(record.latitude) && std::fabs(record.latitude) <= 90.0);
    uint8_t again[MAP_NOTE_RECORD_SIZE];
    WriteMapNoteRecord(record, again);
    SMapNoteRecord back;
    FuzzCheck(ReadMapNoteRecord(again, sizeof(again), &back));
    FuzzCheck(std::strcmp(back.text, record.text) == 0);
    FuzzCheck(back.longitude == record.longitude && back.latitude == record.latitude);
    FuzzCheck(back.sender == record.sender);
    return 0;
}
