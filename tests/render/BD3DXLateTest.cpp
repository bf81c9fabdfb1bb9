/*
 * Checks pixel-run translation in two steps: first which converter is picked for a pair of
 * formats, then what values a converted run holds. Choose24 and Choose32 are asked directly, so a
 * wrong pick shows even where two converters would give equal pixels. The second test sends a run
 * of two pixels through Translate24 or Translate32 and reads it back at the destination's pixel
 * size.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/UByteOrder.h"
#include "render/BD3DXLate.h"
#include "render/BImage.h"

TEST(PixelRunTranslation, DestinationFormatPicksTheConverter)
{
    using X = BD3DXLate;
    struct Case
    {
        int32_t dest;
        X::Converter from24;
        X::Converter from32;
    };
    // The width of the source matters for R8G8B8, L6V5U5 and X8L8V8U8 only; 0, 13 and -1 pick no
    // converter at either width.
    const Case cases[] = {
        { 0, X::XLATE_NONE, X::XLATE_NONE },
        { PIXFMT_L8, X::XLATE_L8, X::XLATE_L8 },
        { PIXFMT_A8L8, X::XLATE_GENERAL, X::XLATE_GENERAL },
        { PIXFMT_R8G8B8, X::XLATE_RGB_BUMP, X::XLATE_RGB },
        { PIXFMT_X8R8G8B8, X::XLATE_XRGB, X::XLATE_XRGB },
        { PIXFMT_A8R8G8B8, X::XLATE_XRGB, X::XLATE_XRGB },
        { PIXFMT_X1R5G5B5, X::XLATE_GENERAL, X::XLATE_GENERAL },
        { PIXFMT_R5G6B5, X::XLATE_GENERAL, X::XLATE_GENERAL },
        { PIXFMT_A1R5G5B5, X::XLATE_GENERAL, X::XLATE_GENERAL },
        { PIXFMT_A4R4G4B4, X::XLATE_GENERAL, X::XLATE_GENERAL },
        { PIXFMT_V8U8, X::XLATE_V8U8, X::XLATE_V8U8 },
        { PIXFMT_L6V5U5, X::XLATE_GENERAL, X::XLATE_L6V5U5 },
        { PIXFMT_X8L8V8U8, X::XLATE_RGB_BUMP, X::XLATE_X8L8V8U8 },
        { 13, X::XLATE_NONE, X::XLATE_NONE },
        { -1, X::XLATE_NONE, X::XLATE_NONE },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.from24, X::Choose24(c.dest, PIXFMT_R8G8B8)) << c.dest;
        EXPECT_EQ(c.from32, X::Choose32(c.dest, PIXFMT_A8R8G8B8)) << c.dest;
    }
    // Only the 32-bit colour destinations care that the source is a bump map.
    for (int32_t dest : { PIXFMT_X8R8G8B8, PIXFMT_A8R8G8B8 }) {
        EXPECT_EQ(X::XLATE_XRGB_FROM_BUMP, X::Choose24(dest, PIXFMT_X8L8V8U8));
        EXPECT_EQ(X::XLATE_XRGB_FROM_BUMP, X::Choose32(dest, PIXFMT_X8L8V8U8));
    }
    // A 16-bit colour destination keeps the general converter it has in the table, bump source or
    // not.
    EXPECT_EQ(X::XLATE_GENERAL, X::Choose24(PIXFMT_R5G6B5, PIXFMT_X8L8V8U8));
}

TEST(PixelRunTranslation, RunsConvertEveryPixel)
{
    // b, g, r: an orange and black; the 32-bit run has alpha 0x80 and 0.
    const uint8_t run24[] = { 0x10, 0x20, 0xF0, 0, 0, 0 };
    const uint8_t run32[] = { 0x10, 0x20, 0xF0, 0x80, 0, 0, 0, 0 };
    struct Case
    {
        bool wide;
        int32_t sourceFormat;
        int32_t dest;
        uint32_t first;
        uint32_t second;
    };
    // The 16-bit results drop the low bits of each channel. For R5G6B5, 0xF0 >> 3 is 30, 0x20 >> 2
    // is 8 and 0x10 >> 3 is 2, so 30 << 11 | 8 << 5 | 2 is 0xF102. A1R5G5B5 keeps the top bit of
    // alpha 0x80 and gives 0xF882.
    const Case cases[] = {
        { false, PIXFMT_R8G8B8, PIXFMT_A8R8G8B8, 0xFFF02010u, 0 }, // black is a hole
        { false, PIXFMT_X8L8V8U8, PIXFMT_A8R8G8B8, 0xFFF02010u, 0xFF000000u }, // a flat slope is not
        { false, PIXFMT_R8G8B8, PIXFMT_X8R8G8B8, 0x00F02010u, 0 },
        { true, PIXFMT_A8R8G8B8, PIXFMT_A8R8G8B8, 0x80F02010u, 0 },
        { false, PIXFMT_R8G8B8, PIXFMT_R5G6B5, 0xF102u, 0 },
        { true, PIXFMT_A8R8G8B8, PIXFMT_A1R5G5B5, 0xF882u, 0 },
        { false, PIXFMT_R8G8B8, PIXFMT_L8, 0xF0u, 0 },
        { true, PIXFMT_A8R8G8B8, PIXFMT_V8U8, 0x2010u, 0 },
    };
    for (const Case& c : cases) {
        uint8_t out[8];
        // The filler is no expected result, so a pixel the converter skips cannot pass for a black
        // one.
        std::memset(out, 0xAB, sizeof out);
        const int32_t rc = c.wide ? BD3DXLate::Translate32(run32, c.sourceFormat, out, c.dest, 2)
                                  : BD3DXLate::Translate24(run24, c.sourceFormat, out, c.dest, 2);
        EXPECT_EQ(0, rc) << c.dest;
        uint32_t first = 0, second = 0;
        switch (c.dest) {
        case PIXFMT_L8:
            first = out[0];
            second = out[1];
            break;
        case PIXFMT_X8R8G8B8:
        case PIXFMT_A8R8G8B8:
            first = LoadLE32(out);
            second = LoadLE32(out + 4);
            break;
        default:
            first = LoadLE16(out);
            second = LoadLE16(out + 2);
            break;
        }
        EXPECT_EQ(c.first, first) << c.dest << " from " << c.sourceFormat;
        EXPECT_EQ(c.second, second) << c.dest << " from " << c.sourceFormat;
    }
    // An unknown destination converts nothing and says which it was.
    uint8_t out[8];
    std::memset(out, 0xAB, sizeof out);
    EXPECT_EQ(13, BD3DXLate::Translate24(run24, PIXFMT_R8G8B8, out, 13, 2));
    // Destination 0 also converts nothing, but its return value is 0, the same as for success. The
    // filler still in out[0] shows that neither call wrote there.
    EXPECT_EQ(0, BD3DXLate::Translate32(run32, PIXFMT_A8R8G8B8, out, 0, 2));
    EXPECT_EQ(0xABu, out[0]);
}
