/*
 * Checks the colour packed into 32 bits: its integer and float forms, channel arithmetic,
 * conversion to a display's pixel format and its four-byte file form. The expected values are
 * written as packed numbers with alpha in the top byte. The display test puts its own engine in
 * the global pointer for a while, and the file test works in a scratch folder.
 */
#include "engine/UColor.h"
#include "engine/PFile.h"
#include "render/BEngine.h"
#include "support/ScratchFolder.h"

#include <gtest/gtest.h>

TEST(UColorTest, PacksBytesAsAlphaRedGreenBlue)
{
    struct Case
    {
        int r, g, b, a;
        uint32_t packed;
    };
    // In the last row 257 becomes 0x01, -1 and 0x1FF become 0xFF, and the alpha of 0x180 becomes
    // 0x80.
    const Case cases[] = {
        { 200, 100, 50, 255, 0xFFC86432u }, { 0, 0, 0, 0, 0u },
        { 256 + 1, -1, 0x1FF, 0x180, 0x8001FFFFu }, // each value keeps its low byte
    };
    for (const Case& c : cases) {
        UColor col(c.r, c.g, c.b, c.a);
        EXPECT_EQ(col.m_nColor, c.packed);
        UColor viaSet;
        EXPECT_EQ(viaSet.Set(c.r, c.g, c.b, c.a), c.packed);
    }
    int r, g, b;
    UColor(200, 100, 50, 255).GetRGB(&r, &g, &b);
    EXPECT_EQ(r, 200);
    EXPECT_EQ(g, 100);
    EXPECT_EQ(b, 50);
}

TEST(UColorTest, FloatFormsTruncate)
{
    // 0.5 * 255 is 127.5 and gives 0x7F, and 0.25 * 255 is 63.75 and gives 0x3F. Rounding would
    // give 0x80 and 0x40.
    UColor c(0.5f, 1.0f, 0.25f, 1.0f);
    EXPECT_EQ(c.m_nColor, 0xFF7FFF3Fu);
    const float rgb[3] = { 0.5f, 1.0f, 0.25f };
    UColor d;
    EXPECT_EQ(d.SetFloat(rgb, 1.0f), 0xFF7FFF3Fu);
    const float rgba[4] = { 1.0f, 0.0f, 0.0f, 0.5f };
    EXPECT_EQ(UColor(rgba).m_nColor, 0x7FFF0000u);

    UColor e(10, 20, 30, 0);
    e.SetAlpha(0.5f);
    EXPECT_EQ(e.m_nColor, 0x7F0A141Eu);

    float fr, fg, fb, fa;
    UColor(255, 0, 51, 102).GetFloat(&fr, &fg, &fb, &fa);
    EXPECT_FLOAT_EQ(fr, 1.0f);
    EXPECT_FLOAT_EQ(fg, 0.0f);
    EXPECT_FLOAT_EQ(fb, 0.2f);
    EXPECT_FLOAT_EQ(fa, 0.4f);
}

TEST(UColorTest, EveryByteSurvivesTheFractionRoundTrip)
{
    for (int v = 0; v < 256; ++v) {
        UColor c(v, 255 - v, v, 200);
        // Adding black must change no colour byte. A fraction that came out slightly low would be
        // truncated to v - 1, so the loop tries all 256 values.
        c.Add(UColor(0, 0, 0, 255));
        EXPECT_EQ(c.m_nColor, (uint32_t)((v << 16) | ((255 - v) << 8) | v)) << v;
    }
}

TEST(UColorTest, AddAndSubtractWorkPerChannelAndClearAlpha)
{
    UColor c(100, 20, 3, 255);
    c.Add(UColor(50, 200, 4, 255));
    EXPECT_EQ(c.m_nColor, 0x0096DC07u);
    // Works on the sum from above: 150 - 100 = 50 (0x32), 220 - 20 = 200 (0xC8) and 7 - 7 = 0.
    c.Subtract(UColor(100, 20, 7, 9));
    EXPECT_EQ(c.m_nColor, 0x0032C800u);
}

TEST(UColorTest, DisplayFormatFollowsDepthAndPixelFormat)
{
    struct Case
    {
        int depth, format;
        uint32_t pixel;
    };
    const UColor col(255, 128, 64, 0x80);
    // At depth 16, format 7 has six bits for green, so 128 >> 2 = 32, and format 6 has five, so
    // 128 >> 3 = 16. Red and blue lose three bits in both: 255 becomes 31 and 64 becomes 8.
    const Case cases[] = {
        { 8, 0, 255 },
        { 16, 7, (31u << 11) | (32u << 5) | 8u },
        { 16, 6, (31u << 10) | (16u << 5) | 8u },
        { 24, 0, col.m_nColor },
        { 32, 0, col.m_nColor },
    };
    BEngine engine;
    BEngine* saved = g_pEngine;
    g_pEngine = &engine;
    for (const Case& c : cases) {
        engine.m_nDepth = c.depth;
        engine.m_nScreenFormat = c.format;
        EXPECT_EQ(col.ToDisplayFormat(), c.pixel) << c.depth << "/" << c.format;
    }
    // Without an engine the packed value comes back unchanged.
    g_pEngine = nullptr;
    EXPECT_EQ(col.ToDisplayFormat(), col.m_nColor);
    // The saved pointer must return before the local engine goes out of scope.
    g_pEngine = saved;
}

TEST(UColorTest, WritesAlphaFirstAndReadsBackEvenFromAShortFile)
{
    kvtest::ScratchFolder folder;
    {
        PFile f(folder.Path(), "colour.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        EXPECT_EQ(UColor(200, 100, 50, 255).Write(f), 4);
        f.Close();
    }
    EXPECT_EQ(folder.ReadBytes("colour.bin"), (std::vector<uint8_t> { 0xFF, 0xC8, 0x64, 0x32 }));
    {
        PFile f(folder.Path(), "colour.bin");
        f.Open(FILE_PERM_READ);
        UColor back;
        EXPECT_EQ(back.Read(f), 4);
        EXPECT_EQ(back.m_nColor, 0xFFC86432u);
    }
    // Two bytes only: the count still says 4 and nothing past the end is read.
    folder.Write("short.bin", std::vector<uint8_t> { 0x80, 0x01 });
    {
        PFile f(folder.Path(), "short.bin");
        f.Open(FILE_PERM_READ);
        // Starts from a colour without zero bytes, so green and blue show that the bytes the file
        // lacks are set to 0 and do not keep 0x56 and 0x78.
        UColor back(0x12345678u);
        EXPECT_EQ(back.Read(f), 4);
        EXPECT_EQ(back.m_nColor, 0x80010000u);
    }
}
