/*
 * Checks the fixed 52-byte form in which a map note travels. A note is built, written to bytes and
 * read back, first to pin the place of each field and then to see which damaged or out-of-range
 * records the reader turns away. The reader is given the byte count, so length is judged along
 * with content.
 */
#include "charts/CMapNoteRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

TEST(MapNoteRecord, TravelsAsFiftyTwoLittleEndianBytes)
{
    const SMapNoteRecord sent = MakeMapNoteRecord("Convoy turned north at dawn, 8 ships", -4.5, 48.25, 3);
    // The text is cut to 29 characters and zero-filled.
    EXPECT_EQ(std::string(sent.text), std::string("Convoy turned north at dawn, 8 ships").substr(0, 29));
    uint8_t bytes[MAP_NOTE_RECORD_SIZE];
    WriteMapNoteRecord(sent, bytes);
    EXPECT_EQ(bytes[29], 0);
    EXPECT_EQ(bytes[31], 0);
    // -4.5 as a little-endian double ends in 0xC0 0x12; the sender is last.
    EXPECT_EQ(bytes[39], 0xC0);
    EXPECT_EQ(bytes[38], 0x12);
    // Byte 39 is the top byte of the longitude, so that double fills bytes 32 to 39, the latitude
    // 40 to 47 and the sender 48 to 51.
    EXPECT_EQ(bytes[48], 3);
    EXPECT_EQ(bytes[51], 0);
    SMapNoteRecord got;
    ASSERT_TRUE(ReadMapNoteRecord(bytes, sizeof(bytes), &got));
    EXPECT_STREQ(got.text, sent.text);
    EXPECT_EQ(got.longitude, -4.5);
    EXPECT_EQ(got.latitude, 48.25);
    EXPECT_EQ(got.sender, 3);
}

TEST(MapNoteRecord, ReceivedNotesAreKeptOnlyWhenSound)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* what;
        double lon, lat;
        bool terminated;
        size_t size;
        bool kept;
    } cases[] = {
        { "a sound note", 10.0, -20.0, true, 52, true },
        { "the edges of the globe", -180.0, 90.0, true, 52, true },
        { "a text that runs on", 10.0, 20.0, false, 52, false },
        { "a short record", 10.0, 20.0, true, 51, false },
        { "no number for a longitude", nan, 20.0, true, 52, false },
        { "an endless latitude", 10.0, inf, true, 52, false },
        { "past the date line", 180.5, 0.0, true, 52, false },
        { "beyond the pole", 0.0, -90.01, true, 52, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SMapNoteRecord r = MakeMapNoteRecord("note", c.lon, c.lat, 1);
        uint8_t bytes[MAP_NOTE_RECORD_SIZE];
        WriteMapNoteRecord(r, bytes);
        // Overwriting the text field with 'x' leaves no terminating zero in it.
        if (!c.terminated)
            std::memset(bytes, 'x', MAP_NOTE_TEXT_SIZE);
        SMapNoteRecord got;
        // The odd sender is a marker: it must survive a refused record, which shows that the
        // reader leaves its output alone on failure.
        got.sender = -99;
        EXPECT_EQ(ReadMapNoteRecord(bytes, c.size, &got), c.kept);
        if (!c.kept) {
            EXPECT_EQ(got.sender, -99);
        }
    }
}

} // namespace
