/*
 * Checks how pixels move between BImage formats: 8-, 24- and 32-bit sources translated into an
 * image, height maps turned into normals and slopes, mip reduction, single pixels decoded and
 * colours packed. The plain colour cases go through One, which makes a 1 x 1 BNullImage,
 * translates one source pixel and hands back the raw bytes; the height-map cases build larger
 * images, because a slope needs neighbours. Expected values are written as bytes in memory order,
 * so a 16-bit value such as 0xFC08 appears as 0x08, 0xFC. The normal axis and the ramp colour are
 * static members of BImage, shared by all images, so tests that depend on the axis set it before
 * translating.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/UColor.h"
#include "render/BImage.h"
#include "render/BNullImage.h"
#include "support/ExpectFatal.h"
#include "support/RenderTestSupport.h"

using Bytes = std::vector<uint8_t>;

namespace {

// One source pixel translated into a 1 x 1 image of the format.
Bytes One(int bits, const Bytes& source, int32_t format, int32_t use = IMAGE_USE_TEXTURE_MAP,
    const uint8_t* palette = nullptr)
{
    // Pitches of 1, 3 and 4 bytes below are the size of the single source pixel. The palette only
    // reaches the 8-bit path; left null, that path uses the grey ramp instead.
    BNullImage* image = kvtest::MakeImage(1, 1, format);
    image->m_eUse = use;
    if (bits == 8)
        image->XlateFrom8(source.data(), 1, palette, use, format, 0, 0, false);
    else if (bits == 24)
        image->XlateFrom24(source.data(), 3, use, format, 0, 0, false);
    else
        image->XlateFrom32(source.data(), 4, use, format, 0, 0, false);
    // The bytes are copied out before the image is deleted, since the caller gets nothing but this
    // vector.
    Bytes out = kvtest::Pixels(image);
    delete image;
    return out;
}

// Joins the first two bytes, low byte first, so { 0x08, 0xFC } reads as 0xFC08. The vector must
// hold at least two bytes, as it does for the 16-bit formats.
uint32_t Word16(const Bytes& b)
{
    return static_cast<uint32_t>(b[0] | (b[1] << 8));
}

} // namespace

class Xlate : public ::testing::Test
{
protected:
    // Lives as long as one test, because googletest builds a new fixture object for each TEST_F.
    kvtest::RenderScope m_render;
};

// Source pixels in file order: 24-bit b, g, r; 32-bit b, g, r, a.
TEST_F(Xlate, PacksColourPixelsIntoEveryFormat)
{
    struct Case
    {
        const char* what;
        int bits;
        Bytes source;
        int32_t format;
        Bytes expected;
    };
    // Worked example for 565: red 255 >> 3 = 31, green 128 >> 2 = 32, blue 64 >> 3 = 8, giving
    // 0xF800 + 0x0400 + 0x0008 = 0xFC08. A 24-bit source has no alpha, so formats with alpha key
    // on the packed colour: (7,7,7) loses its low three bits, becomes 0 and turns transparent,
    // while (8,8,8) keeps one bit per channel and gets the alpha bit. For A8L8 the key is red
    // alone. A 32-bit source uses its own alpha, where 0x80 sets the single bit of 1555 and 0x7F
    // does not.
    const Case cases[] = {
        { "(255,128,64) as 565", 24, { 64, 128, 255 }, PIXFMT_R5G6B5, { 0x08, 0xFC } },
        { "(255,128,64) as 555", 24, { 64, 128, 255 }, PIXFMT_X1R5G5B5, { 0x08, 0x7E } },
        { "black as 1555 is transparent", 24, { 0, 0, 0 }, PIXFMT_A1R5G5B5, { 0, 0 } },
        { "(8,8,8) as 1555", 24, { 8, 8, 8 }, PIXFMT_A1R5G5B5, { 0x21, 0x84 } },
        { "(7,7,7) quantises to transparent", 24, { 7, 7, 7 }, PIXFMT_A1R5G5B5, { 0, 0 } },
        { "24 into 4444 keyed", 24, { 0x10, 0x20, 0x30 }, PIXFMT_A4R4G4B4, { 0x21, 0xF3 } },
        { "24 into L8 takes red", 24, { 1, 2, 3 }, PIXFMT_L8, { 3 } },
        { "24 into A8L8", 24, { 1, 2, 3 }, PIXFMT_A8L8, { 3, 0xFF } },
        { "24 black into A8L8", 24, { 9, 9, 0 }, PIXFMT_A8L8, { 0, 0 } },
        { "24 into R8G8B8 reverses", 24, { 1, 2, 3 }, PIXFMT_R8G8B8, { 3, 2, 1 } },
        { "24 into X8R8G8B8", 24, { 1, 2, 3 }, PIXFMT_X8R8G8B8, { 1, 2, 3, 0 } },
        { "24 into A8R8G8B8", 24, { 1, 2, 3 }, PIXFMT_A8R8G8B8, { 1, 2, 3, 0xFF } },
        { "24 black into A8R8G8B8", 24, { 0, 0, 0 }, PIXFMT_A8R8G8B8, { 0, 0, 0, 0 } },
        { "24 into L6V5U5", 24, { 0xFF, 0xFF, 0xFF }, PIXFMT_L6V5U5, { 0xFF, 0xFF } },
        { "opaque black 32 into 4444", 32, { 0, 0, 0, 255 }, PIXFMT_A4R4G4B4, { 0x00, 0xF0 } },
        { "32 half alpha into 1555", 32, { 0, 0, 0x80, 0x80 }, PIXFMT_A1R5G5B5, { 0x00, 0xC0 } },
        { "32 low alpha into 1555", 32, { 0, 0, 0x80, 0x7F }, PIXFMT_A1R5G5B5, { 0x00, 0x40 } },
        { "32 into A8L8", 32, { 1, 2, 3, 4 }, PIXFMT_A8L8, { 3, 4 } },
        { "32 copies into A8R8G8B8", 32, { 1, 2, 3, 4 }, PIXFMT_A8R8G8B8, { 1, 2, 3, 4 } },
        { "32 into R8G8B8", 32, { 1, 2, 3, 4 }, PIXFMT_R8G8B8, { 3, 2, 1 } },
        { "24 into L8V8U8 reverses", 24, { 1, 2, 3 }, PIXFMT_X8L8V8U8, { 3, 2, 1 } },
        { "32 into L8 takes red", 32, { 64, 128, 255, 9 }, PIXFMT_L8, { 255 } },
        { "32 into 555 ignores alpha", 32, { 64, 128, 255, 9 }, PIXFMT_X1R5G5B5, { 0x08, 0x7E } },
        { "32 into 565 ignores alpha", 32, { 64, 128, 255, 9 }, PIXFMT_R5G6B5, { 0x08, 0xFC } },
        { "32 into 4444 carries alpha", 32, { 64, 128, 255, 0x90 }, PIXFMT_A4R4G4B4, { 0x84, 0x9F } },
        { "32 into X8R8G8B8 copies", 32, { 64, 128, 255, 9 }, PIXFMT_X8R8G8B8, { 64, 128, 255, 9 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(One(c.bits, c.source, c.format), c.expected) << c.what;
}

TEST_F(Xlate, EightBitSourcesGoThroughThePaletteOrTheGreyRamp)
{
    // Entries are four bytes in b, g, r order. Only entry 5 is filled, with the same (255,128,64)
    // as the colour test, so the packed results can be compared; entry 0 stays black for the
    // transparent cases.
    uint8_t palette[256 * 4] = { 0 };
    palette[5 * 4 + 0] = 64; // blue
    palette[5 * 4 + 1] = 128; // green
    palette[5 * 4 + 2] = 255; // red
    EXPECT_EQ(One(8, { 5 }, PIXFMT_R5G6B5, IMAGE_USE_TEXTURE_MAP, palette), (Bytes { 0x08, 0xFC }));
    // A8L8: the luminance is the index; index 0 stays fully transparent.
    EXPECT_EQ(One(8, { 5 }, PIXFMT_A8L8, IMAGE_USE_TEXTURE_MAP, palette), (Bytes { 5, 0xFF }));
    // Without the palette each channel comes to index times ramp colour, shifted down by 8: 255 *
    // 255 >> 8 = 254. In 565 the low bits fall away, leaving 31, 63, 31.
    EXPECT_EQ(One(8, { 0 }, PIXFMT_A8L8, IMAGE_USE_TEXTURE_MAP, palette), (Bytes { 0, 0 }));
    // The white ramp: 255 becomes 254 in each channel, packed to 0xFFFF.
    EXPECT_EQ(Word16(One(8, { 255 }, PIXFMT_R5G6B5)), 0xFFFFu);
    EXPECT_EQ(One(8, { 255 }, PIXFMT_X8R8G8B8), (Bytes { 254, 254, 254, 0 }));
    EXPECT_EQ(One(8, { 0 }, PIXFMT_A8R8G8B8), (Bytes { 0, 0, 0, 0 }));
    // L8 stores the index itself and not the ramp value, which is why 200 comes back unchanged.
    EXPECT_EQ(One(8, { 200 }, PIXFMT_L8), (Bytes { 200 }));
    // The other destinations of an 8-bit source: black (entry 0) stays 0 where
    // the format has alpha, any other entry is opaque.
    struct Case
    {
        const char* what;
        uint8_t index;
        int32_t format;
        Bytes expected;
    };
    const Case cases[] = {
        { "555", 5, PIXFMT_X1R5G5B5, { 0x08, 0x7E } },
        { "1555 opaque", 5, PIXFMT_A1R5G5B5, { 0x08, 0xFE } },
        { "1555 black", 0, PIXFMT_A1R5G5B5, { 0, 0 } },
        { "4444 opaque", 5, PIXFMT_A4R4G4B4, { 0x84, 0xFF } },
        { "4444 black", 0, PIXFMT_A4R4G4B4, { 0, 0 } },
        { "R8G8B8 in r, g, b order", 5, PIXFMT_R8G8B8, { 255, 128, 64 } },
        { "X8R8G8B8", 5, PIXFMT_X8R8G8B8, { 64, 128, 255, 0 } },
        { "A8R8G8B8 opaque", 5, PIXFMT_A8R8G8B8, { 64, 128, 255, 255 } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(One(8, { c.index }, c.format, IMAGE_USE_TEXTURE_MAP, palette), c.expected) << c.what;
    // No rule makes the bump formats with luminance from an 8-bit source: the
    // pixels stay as they were.
    for (int32_t format : { PIXFMT_L6V5U5, PIXFMT_X8L8V8U8 }) {
        // The image starts with recognisable bytes, so a write of zeros would show up as well as a
        // wrong colour. One cannot be used here because it gives no starting contents.
        const Bytes before = format == PIXFMT_L6V5U5 ? Bytes { 0xAA, 0xBB } : Bytes { 0xAA, 0xBB, 0xCC };
        BNullImage* image = kvtest::MakeImage(1, 1, format, before);
        const uint8_t index = 5;
        image->XlateFrom8(&index, 1, palette, BUMP_LUM_MAP, format, 0, 0, false);
        EXPECT_EQ(kvtest::Pixels(image), before) << format;
        delete image;
    }
    // A coloured ramp scales each channel.
    BImage::c_uRampColor = 0xFF800000u;
    // Red of the ramp colour is 0x80, so 255 * 128 >> 8 = 127; green and blue are scaled by 0. The
    // ramp colour is static, which is why this check comes after the ones that need the white
    // ramp.
    EXPECT_EQ(One(8, { 255 }, PIXFMT_R8G8B8), (Bytes { 127, 0, 0 }));
}

TEST_F(Xlate, HeightMapsGiveNormalsAndBumpsWithWrappedNeighbours)
{
    // A flat height map: normal (128, 128, 255) on axis Z, zero slopes.
    BImage::c_nNormalAxis = 2;
    // All heights are equal, so each difference is 0, wrapped neighbours included, and the normal
    // points straight along the axis: 128 + 127 = 255 in that byte and 128 for zero in the others.
    const Bytes flat = { 50, 50, 50, 50 };
    BNullImage* normals = kvtest::MakeImage(2, 2, PIXFMT_A8R8G8B8);
    normals->XlateFrom8(flat.data(), 2, nullptr, NORMAL_MAP, PIXFMT_A8R8G8B8, 0, 0, false);
    EXPECT_EQ(kvtest::Pixels(normals),
        (Bytes { 128, 128, 255, 255, 128, 128, 255, 255, 128, 128, 255, 255, 128, 128, 255, 255 }));
    delete normals;

    BNullImage* bumps = kvtest::MakeImage(2, 2, PIXFMT_V8U8);
    bumps->XlateFrom8(flat.data(), 2, nullptr, BUMP_MAP, PIXFMT_V8U8, 0, 0, false);
    EXPECT_EQ(kvtest::Pixels(bumps), Bytes(8, 0));
    delete bumps;

    // A one-pixel-wide map is its own right neighbour; the row below the last
    // is the first. Heights 10 over 4: dh_x 0, dh_y 6 and -6.
    const Bytes column = { 10, 4 };
    BNullImage* thin = kvtest::MakeImage(1, 2, PIXFMT_V8U8);
    thin->XlateFrom8(column.data(), 1, nullptr, BUMP_MAP, PIXFMT_V8U8, 0, 0, false);
    // A slope is the pixel's own height minus that of its right or lower neighbour, stored U
    // first, then V. The upper pixel gives 10 - 4 = 6; the lower one wraps to the first row and
    // gives 4 - 10 = -6.
    EXPECT_EQ(kvtest::Pixels(thin), (Bytes { 0, 6, 0, static_cast<uint8_t>(-6) }));
    // Flipped, the walk starts at the last source row.
    thin->XlateFrom8(column.data(), 1, nullptr, BUMP_MAP, PIXFMT_V8U8, 0, 0, true);
    EXPECT_EQ(kvtest::Pixels(thin), (Bytes { 0, static_cast<uint8_t>(-6), 0, 6 }));
    delete thin;

    // 32-bit heights into L8V8U8 carry the alpha as luminance.
    const Bytes pair = { 9, 0, 0, 77, 5, 0, 0, 77 };
    BNullImage* lum = kvtest::MakeImage(2, 1, PIXFMT_X8L8V8U8);
    lum->XlateFrom32(pair.data(), 8, BUMP_LUM_MAP, PIXFMT_X8L8V8U8, 0, 0, false);
    // Heights 9 and 5 give U = 9 - 5 = 4, then 5 - 9 = -4 through the wrap. V is 0 because the
    // only row is its own lower neighbour, and the third byte is the source alpha, 77.
    EXPECT_EQ(kvtest::Pixels(lum), (Bytes { 4, 0, 77, static_cast<uint8_t>(-4), 0, 77 }));
    delete lum;
}

// 24- and 32-bit height maps read the height from each pixel's first byte.
TEST_F(Xlate, WideHeightMapsGiveSlopesFromTheirFirstByte)
{
    // Two pixels of heights 100 and 20 in one row: dh_x 80 and -80, dh_y 0.
    const Bytes rgb = { 100, 1, 2, 20, 3, 4 };
    // The other colour bytes differ from the heights on purpose: reading the height from the wrong
    // byte would change the slopes. The alpha of 200 matters only to the luminance format further
    // down.
    const Bytes rgba = { 100, 1, 2, 200, 20, 3, 4, 200 };
    BNullImage* bumps = kvtest::MakeImage(2, 1, PIXFMT_V8U8);
    bumps->XlateFrom24(rgb.data(), 6, BUMP_MAP, PIXFMT_V8U8, 0, 0, false);
    EXPECT_EQ(kvtest::Pixels(bumps), (Bytes { 80, 0, static_cast<uint8_t>(-80), 0 }));
    bumps->XlateFrom32(rgba.data(), 8, BUMP_MAP, PIXFMT_V8U8, 0, 0, false);
    EXPECT_EQ(kvtest::Pixels(bumps), (Bytes { 80, 0, static_cast<uint8_t>(-80), 0 }));
    delete bumps;

    // L6V5U5: U = 80 >> 3 = 10 and (256 - 80) >> 3 = 22, L = 200 >> 2 = 50.
    BNullImage* lum = kvtest::MakeImage(2, 1, PIXFMT_L6V5U5);
    lum->XlateFrom32(rgba.data(), 8, BUMP_LUM_MAP, PIXFMT_L6V5U5, 0, 0, false);
    // U sits in the low 5 bits, V in the next 5 and L in the top 6: 10 + (50 << 10) = 0xC80A and
    // 22 + (50 << 10) = 0xC816, each stored low byte first.
    EXPECT_EQ(kvtest::Pixels(lum), (Bytes { 0x0A, 0xC8, 0x16, 0xC8 }));
    delete lum;

    // Heights 255 then 0 as normals on axis Y, from both source depths.
    const Bytes ramp24 = { 255, 9, 9, 0, 9, 9 };
    const Bytes ramp32 = { 255, 9, 9, 9, 0, 9, 9, 9 };
    BImage::c_nNormalAxis = 1;
    BNullImage* normals = kvtest::MakeImage(2, 1, PIXFMT_A8R8G8B8);
    normals->XlateFrom24(ramp24.data(), 6, NORMAL_MAP, PIXFMT_A8R8G8B8, 0, 0, false);
    Bytes px = kvtest::Pixels(normals);
    // Only the first pixel is compared. The second has the opposite slope, since its right
    // neighbour wraps round to height 255.
    EXPECT_EQ(Bytes(px.begin(), px.begin() + 4), (Bytes { 128, 217, 39, 255 }));
    normals->XlateFrom32(ramp32.data(), 8, NORMAL_MAP, PIXFMT_A8R8G8B8, 0, 0, false);
    px = kvtest::Pixels(normals);
    EXPECT_EQ(Bytes(px.begin(), px.begin() + 4), (Bytes { 128, 217, 39, 255 }));
    delete normals;
}

TEST_F(Xlate, NormalMapSlopesFollowTheAxis)
{
    // Heights 255 then 0: dx = 1, dy = 0, inv = 1/sqrt(2).
    const Bytes ramp = { 255, 0 };
    // The part along each direction is 127 / sqrt(2) = 89.8, cut to 89, so the bytes become 128 +
    // 89 = 217 and 128 - 89 = 39. The axis chooses the byte holding the upright part 217: byte 0,
    // 1 or 2. The slope along the row goes to byte 1, except on axis 1, where byte 1 is taken and
    // it goes to byte 2.
    const struct
    {
        int axis;
        Bytes first;
    } cases[] = {
        { 0, { 217, 39, 128, 255 } },
        { 1, { 128, 217, 39, 255 } },
        { 2, { 128, 39, 217, 255 } },
    };
    for (const auto& c : cases) {
        BImage::c_nNormalAxis = c.axis;
        BNullImage* image = kvtest::MakeImage(2, 1, PIXFMT_X8R8G8B8);
        image->XlateFrom8(ramp.data(), 2, nullptr, NORMAL_MAP, PIXFMT_X8R8G8B8, 0, 0, false);
        const Bytes px = kvtest::Pixels(image);
        EXPECT_EQ(Bytes(px.begin(), px.begin() + 4), c.first) << c.axis;
        delete image;
    }
}

TEST(MipReduction, NormalMapsAverageWeightedByAlphaAndBumpsAverageSigned)
{
    // Four up normals at full alpha reduce to up with full alpha; four with
    // zero alpha give the axis default and alpha 0.
    const Bytes up = { 127, 254, 127, 255 };
    Bytes block;
    for (int i = 0; i < 4; ++i)
        block.insert(block.end(), up.begin(), up.end());
    uint8_t out[4];
    // Must be set before the reductions: the zero-alpha block has no direction of its own, and its
    // result comes from the axis.
    BImage::c_nNormalAxis = 1;
    BImage::ReduceNormalMap(block.data(), 8, 2, 2, out, 4);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes { 128, 255, 128, 255 }));
    for (int i = 0; i < 4; ++i)
        block[i * 4 + 3] = 0;
    BImage::ReduceNormalMap(block.data(), 8, 2, 2, out, 4);
    EXPECT_EQ(Bytes(out, out + 4), (Bytes { 128, 255, 128, 0 }));

    // Alpha 127 everywhere: the summed length is 4 x 127/255, a quarter of it just below 0.5.
    for (int i = 0; i < 4; ++i)
        block[i * 4 + 3] = 127;
    BImage::ReduceNormalMap(block.data(), 8, 2, 2, out, 4);
    // 4 x 127/255 is about 1.992; a quarter of that is 0.498, which scales back to 127. The length
    // of the summed normals thus ends up in the alpha.
    EXPECT_EQ(out[3], 127);

    // Pairs of U and V for a 2 x 2 block. The sums are shifted, not divided, so negative results
    // round down: -33 >> 2 is -9, where a division would give -8.
    const Bytes bumps = { 10, static_cast<uint8_t>(-8), 2, static_cast<uint8_t>(-8), 0,
        static_cast<uint8_t>(-8), static_cast<uint8_t>(-1), static_cast<uint8_t>(-9) };
    uint8_t reduced[2];
    BImage::ReduceBumpMap(bumps.data(), 4, 2, 2, reduced, 2);
    EXPECT_EQ(reduced[0], 2); // (10 + 2 + 0 - 1) >> 2
    EXPECT_EQ(static_cast<int8_t>(reduced[1]), -9); // (-33) >> 2
}

TEST_F(Xlate, GetPixelDecodesEachFormatAndWrapsCoordinates)
{
    struct Case
    {
        int32_t format;
        Bytes pixel;
        uint32_t colour;
    };
    // The 5- and 6-bit channels are shifted up without filling the low bits, so a full red of 31
    // decodes to 0xF8 and not 0xFF. Formats without alpha read as opaque; 1555 with its top bit
    // clear reads as alpha 0. V8U8 holds slopes and decodes to opaque black.
    const Case cases[] = {
        { PIXFMT_L8, { 90 }, 0xFF5A5A5Au },
        { PIXFMT_A8L8, { 90, 16 }, 0x105A5A5Au },
        { PIXFMT_X1R5G5B5, { 0x08, 0x7E }, 0xFFF88040u },
        { PIXFMT_R5G6B5, { 0x08, 0xFC }, 0xFFF88040u },
        { PIXFMT_A1R5G5B5, { 0x08, 0x7E }, 0x00F88040u },
        { PIXFMT_A4R4G4B4, { 0x21, 0xF3 }, 0xF0302010u },
        { PIXFMT_R8G8B8, { 1, 2, 3 }, 0xFF010203u },
        { PIXFMT_X8R8G8B8, { 1, 2, 3, 4 }, 0xFF030201u },
        { PIXFMT_A8R8G8B8, { 1, 2, 3, 4 }, 0x04030201u },
        { PIXFMT_V8U8, { 1, 2 }, 0xFF000000u },
    };
    for (const Case& c : cases) {
        BNullImage* image = kvtest::MakeImage(1, 1, c.format, c.pixel);
        UColor colour;
        image->GetPixel(0, 0, &colour);
        EXPECT_EQ(colour.GetValue(), c.colour) << c.format;
        delete image;
    }
    BNullImage* row = kvtest::MakeImage(4, 1, PIXFMT_L8, { 10, 20, 30, 40 });
    UColor colour;
    row->GetPixel(-1, 0, &colour); // 0xFFFFFFFF % 4 = 3
    EXPECT_EQ(colour.GetRed(), 40);
    // Both coordinates wrap: 5 % 4 = 1 picks the 20, and 7 % 1 = 0 stays on the only row.
    row->GetPixel(5, 7, &colour);
    EXPECT_EQ(colour.GetRed(), 20);
    delete row;
}

TEST(ImageFormats, TextureUsesPickTheirFormatAndMissingBumpFormatsGiveNone)
{
    const uint32_t fixedFunction = port::NullRenderDefaultCaps().textureFormats;
    // Bit n of the mask stands for the format with the value n. This mask has 16-bit colour
    // formats alone, so a light map cannot get L8 and falls back to 555, while a texture map
    // prefers 565.
    const uint32_t s555and565 = (1u << PIXFMT_X1R5G5B5) | (1u << PIXFMT_R5G6B5) | (1u << PIXFMT_A1R5G5B5);
    struct Case
    {
        int32_t use;
        uint32_t mask;
        int32_t depth;
        int32_t expected;
    };
    // An expected -1 means that no format fits. Taking R8G8B8 out of the mask shows the next
    // choice for a texture map, X8R8G8B8; for TEXTURE_ALPHA the depth decides between 32-bit
    // A8R8G8B8 and 16-bit A4R4G4B4.
    const Case cases[] = {
        { IMAGE_USE_TEXTURE_MAP, s555and565, 16, PIXFMT_R5G6B5 },
        { LIGHT_MAP, s555and565, 16, PIXFMT_X1R5G5B5 },
        { IMAGE_USE_TEXTURE_MAP, fixedFunction, 32, PIXFMT_R8G8B8 },
        { IMAGE_USE_TEXTURE_MAP, fixedFunction & ~(1u << PIXFMT_R8G8B8), 32, PIXFMT_X8R8G8B8 },
        { TEXTURE_ALPHA, fixedFunction, 32, PIXFMT_A8R8G8B8 },
        { TEXTURE_ALPHA, fixedFunction, 16, PIXFMT_A4R4G4B4 },
        { LUMINANCE_ALPHA, fixedFunction, 32, PIXFMT_A8L8 },
        { LIGHT_MAP, fixedFunction, 32, PIXFMT_L8 },
        { SPRITE, fixedFunction, 16, PIXFMT_A1R5G5B5 },
        { BUMP_MAP, fixedFunction, 32, -1 },
        { BUMP_LUM_MAP, fixedFunction, 32, -1 },
        { NORMAL_MAP, fixedFunction, 32, PIXFMT_A8R8G8B8 },
        { IMAGE_USE_SOURCE, fixedFunction, 32, -1 },
        { IMAGE_USE_OFFSCREEN, fixedFunction, 32, PIXFMT_X8R8G8B8 },
        { IMAGE_USE_MAX, fixedFunction, 32, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(BImage::ChooseFormat(c.use, c.mask, PIXFMT_X8R8G8B8, c.depth), c.expected) << c.use;
    // Lower-case and upper-case names both find their use; an unknown name gives -1.
    EXPECT_EQ(FindImageUse("normal_map"), NORMAL_MAP);
    EXPECT_EQ(FindImageUse("INTERFACE_MASKED"), INTERFACE_MASKED);
    EXPECT_EQ(FindImageUse("GLOSS"), -1);
}

TEST_F(Xlate, PackColorGivesEachFormatsPixelValue)
{
    // Alpha 200 is 0xC8: it gives the top nibble 0xC in 4444, sets the bit in 1555 because it is
    // at least 128, and is dropped by 565 and 555. A8L8 takes red as its luminance.
    const UColor c(255, 128, 64, 200);
    EXPECT_EQ(BImage::PackFormatColor(PIXFMT_R5G6B5, c), 0xFC08u);
    EXPECT_EQ(BImage::PackFormatColor(PIXFMT_X1R5G5B5, c), 0x7E08u);
    EXPECT_EQ(BImage::PackFormatColor(PIXFMT_A1R5G5B5, c), 0xFE08u);
    EXPECT_EQ(BImage::PackFormatColor(PIXFMT_A4R4G4B4, c), 0xCF84u);
    EXPECT_EQ(BImage::PackFormatColor(PIXFMT_A8R8G8B8, c), 0xC8FF8040u);
    EXPECT_EQ(BImage::PackFormatColor(PIXFMT_A8L8, c), 0xC8FFu);
    // V8U8 holds slopes, so a colour has no pixel value in it and asking for one is fatal.
    EXPECT_FATAL(BImage::PackFormatColor(PIXFMT_V8U8, c), "true");
}
