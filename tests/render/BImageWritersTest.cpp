#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PPath.h"
#include "engine/UColor.h"
#include "render/BD3DImage.h"
#include "render/BImageWriters.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"

namespace {

// A 5 x 3 image (odd width: bitmap rows need padding) whose every pixel
// differs, with alpha running across.
std::vector<uint8_t> Pattern()
{
    std::vector<uint8_t> bgra;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
            bgra.push_back(static_cast<uint8_t>(10 + x * 40));
            bgra.push_back(static_cast<uint8_t>(20 + y * 70));
            bgra.push_back(static_cast<uint8_t>(200 - x * 30 - y * 5));
            bgra.push_back(static_cast<uint8_t>(255 - x * 50));
        }
    return bgra;
}

std::vector<uint8_t> Read(BImage* image)
{
    std::vector<uint8_t> out(static_cast<size_t>(image->m_nWidth) * image->m_nHeight * 4);
    ReadImageBGRA(image, out.data(), image->m_nWidth * 4);
    return out;
}

} // namespace

// What the writers write, the readers read back: the Targa with its alpha,
// the bitmap as 24-bit colour (alpha comes back opaque), both in the sizes
// written, through the images' own writers.
TEST(ImageWriters, TargaAndBitmapRoundTripThroughTheReaders)
{
    kvtest::RenderScope render;
    kvtest::ScratchFolder folder;
    const PPath saved = g_pathCurrent;
    g_pathCurrent = folder.Path();
    const std::vector<uint8_t> pattern = Pattern();
    BD3DImage source(pattern.data(), 5, 5, 3, 20, TEXTURE_ALPHA, PIXFMT_A8R8G8B8, 0, 0);
    ASSERT_TRUE(source.HasSurface());
    ASSERT_EQ(Read(&source), pattern);

    struct Case
    {
        const char* name;
        bool tga;
        bool alpha;
        size_t fileSize;
    };
    const Case cases[] = {
        { "RoundTrip", true, true, 18 + 5 * 3 * 4 },
        { "RoundTrip", false, false, 54 + 16 * 3 },
    };
    for (const Case& c : cases) {
        if (c.tga)
            source.SaveTGA(c.name);
        else
            source.SaveBMP(c.name);
        const std::string file = std::string(c.name) + (c.tga ? ".TGA" : ".BMP");
        EXPECT_EQ(folder.ReadBytes(file).size(), c.fileSize) << file;
        BD3DImage back(&folder.Path(), c.name, TEXTURE_ALPHA, PIXFMT_A8R8G8B8, 0, 0, c.tga);
        ASSERT_TRUE(back.HasSurface()) << file;
        EXPECT_STREQ(back.GetName(), file.c_str());
        ASSERT_EQ(back.m_nWidth, 5);
        ASSERT_EQ(back.m_nHeight, 3);
        std::vector<uint8_t> expected = pattern;
        if (!c.alpha)
            for (size_t i = 3; i < expected.size(); i += 4)
                expected[i] = 255;
        EXPECT_EQ(Read(&back), expected) << file;
    }
    g_pathCurrent = saved;
}

// Sizes the formats cannot hold are refused before anything is written.
TEST(ImageWriters, RefuseSizesTheFormatsCannotHold)
{
    kvtest::ScratchFolder folder;
    const std::vector<uint8_t> pixel(4, 0);
    EXPECT_FALSE(WriteTGAPixels(folder.Path(), "Empty.TGA", 0, 1, pixel.data(), 4, true));
    EXPECT_FALSE(WriteTGAPixels(folder.Path(), "Wide.TGA", 70000, 1, pixel.data(), 280000, true));
    EXPECT_FALSE(WriteBMPPixels(folder.Path(), "Short.BMP", 2, 1, pixel.data(), 4));
    EXPECT_TRUE(folder.ReadBytes("Empty.TGA").empty());
}
