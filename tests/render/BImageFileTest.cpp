// The Targa and bitmap readers against files that lie about themselves: the
// sizes in a header are checked against the bytes the file holds before any
// pixel buffer is made. This program counts its own allocations for that.
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/UByteOrder.h"
#include "engine/UColor.h"
#include "render/BNullImage.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"

// The replacements below free what they allocated themselves; gcc cannot see
// that they are a pair once they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace {

std::atomic<size_t> g_uLargestAllocation { 0 };

// The 18-byte header of a Targa claiming w x h pixels.
std::vector<uint8_t> TargaHeader(int w, int h, int bits)
{
    std::vector<uint8_t> t = kvtest::Targa(1, 1, bits, false, [](int, int, int) { return 0; });
    t.resize(18);
    StoreLE16(t.data() + 12, static_cast<uint16_t>(w));
    StoreLE16(t.data() + 14, static_cast<uint16_t>(h));
    return t;
}

} // namespace

// Every allocation of this test program notes its size; the readers' tests
// look at the largest one made while a file was read.
void* operator new(std::size_t size)
{
    size_t largest = g_uLargestAllocation.load(std::memory_order_relaxed);
    while (size > largest && !g_uLargestAllocation.compare_exchange_weak(largest, size)) { }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

namespace {

using Bytes = std::vector<uint8_t>;

class ImageFiles : public testing::Test
{
protected:
    // Reads a file written into the scratch folder as name.ext; the image is
    // kept for a look at its pixels.
    bool Read(const std::string& name, const Bytes& file, bool bitmap)
    {
        m_folder.Write(name + (bitmap ? ".bmp" : ".tga"), file);
        m_image.reset(new BNullImage());
        g_uLargestAllocation = 0;
        return bitmap
            ? m_image->ReadBMP(&m_folder.Path(), name.c_str(), IMAGE_USE_TEXTURE_MAP, 0, 0, 0, false)
            : m_image->ReadTGA(&m_folder.Path(), name.c_str(), IMAGE_USE_TEXTURE_MAP, 0, 0, 0, false);
    }
    uint32_t Colour(int x, int y)
    {
        UColor c;
        m_image->GetPixel(x, y, &c);
        return c.GetValue() & 0xFFFFFFu;
    }

    kvtest::RenderScope m_render;
    kvtest::ScratchFolder m_folder;
    kvtest::LogCapture m_log;
    std::unique_ptr<BNullImage> m_image;
};

// A bitmap of w x h at 24 bits whose every pixel has the blue byte of its row.
Bytes Rows24(int w, int h)
{
    const int rowBytes = (w * 3 + 3) & ~3;
    Bytes rows(static_cast<size_t>(rowBytes * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rows[static_cast<size_t>(y * rowBytes + x * 3)] = static_cast<uint8_t>(10 * (y + 1));
    return rows;
}

} // namespace

// Headers that promise a picture the file does not hold: refused with a log
// line, and nothing near the promised size is ever allocated.
TEST_F(ImageFiles, HeaderOnlyFilesClaimingHugeImagesAreRefusedWithoutAllocating)
{
    struct Case
    {
        const char* what;
        Bytes file;
        bool bitmap;
        const char* logged;
    };
    const Case cases[] = {
        { "bitmap 4096 x 4096 at 32 bits in 55 bytes", kvtest::Bitmap(4096, 4096, 32, {}, Bytes(1, 0)), true,
            "fileDIB.Read( pBits,nImageSize ) != nImageSize" },
        { "top-down bitmap 4096 x 4096", kvtest::Bitmap(4096, -4096, 24, {}, Bytes(1, 0)), true,
            "fileDIB.Read( pBits,nImageSize ) != nImageSize" },
        { "Targa 4096 x 4096 at 32 bits in 18 bytes", TargaHeader(4096, 4096, 32), false,
            "fileTGA.Read( pBits,nImageSize ) != nImageSize" },
    };
    int n = 0;
    for (const Case& c : cases) {
        EXPECT_FALSE(Read("Huge" + std::to_string(n++), c.file, c.bitmap)) << c.what;
        EXPECT_LT(g_uLargestAllocation.load(), 64u * 1024u) << c.what;
        EXPECT_NE(m_log.Text().find(c.logged), std::string::npos) << c.what;
    }
}

// Header sizes, signs and offsets that cannot be right are refused.
TEST_F(ImageFiles, BitmapHeadersThatCannotBeRightAreRefused)
{
    const Bytes rows = Rows24(2, 2);
    auto with = [&](int w, int h, uint32_t headerSize, uint32_t offset) {
        Bytes b = kvtest::Bitmap(w, h, 24, {}, rows, headerSize);
        StoreLE32(b.data() + 10, offset);
        return b;
    };
    struct Case
    {
        const char* what;
        Bytes file;
        const char* logged;
    };
    const Case cases[] = {
        { "header of 20 bytes", with(2, 2, 20, 54), "header size 20 in a file of 70 bytes" },
        { "header longer than the file", with(2, 2, 4000, 54), "header size 4000 in a file of 70 bytes" },
        { "rows past the end", with(2, 2, 40, 60), "fileDIB.Read( pBits,nImageSize ) != nImageSize" },
        { "offset past the end", with(2, 2, 40, 5000), "pixel offset 5000 outside the file" },
        { "offset inside the header", with(2, 2, 40, 30), "pixel offset 30 outside the file" },
        { "negative width", with(-2, 2, 40, 54), "size -2 x 2" },
        { "height of -2^31", with(2, INT32_MIN, 40, 54), "size 2 x -2147483648" },
    };
    int n = 0;
    for (const Case& c : cases) {
        EXPECT_FALSE(Read("Bad" + std::to_string(n++), c.file, true)) << c.what;
        EXPECT_NE(m_log.Text().find(c.logged), std::string::npos) << c.what << "\n" << m_log.Text();
    }
}

// The forms real tools write: top-down rows, the longer later info headers
// with the rows where the file header says, and an offset of 0.
TEST_F(ImageFiles, BitmapsInTheFormsToolsWriteReadTheRightWayUp)
{
    const Bytes rows = Rows24(3, 2); // file row 0 blue 10, file row 1 blue 20

    ASSERT_TRUE(Read("Up", kvtest::Bitmap(3, 2, 24, {}, rows), true));
    EXPECT_EQ(Colour(0, 0), 20u) << "bottom-up: the last file row is the top";
    EXPECT_EQ(Colour(2, 1), 10u);

    ASSERT_TRUE(Read("Down", kvtest::Bitmap(3, -2, 24, {}, rows), true));
    EXPECT_EQ(m_image->m_nHeight, 2);
    EXPECT_EQ(Colour(0, 0), 10u) << "top-down: the first file row is the top";
    EXPECT_EQ(Colour(2, 1), 20u);

    // A 124-byte header, then 6 bytes of something else before the rows.
    Bytes v5 = kvtest::Bitmap(3, 2, 24, Bytes(84 + 6, 0xEE), rows, 124);
    StoreLE32(v5.data() + 10, 14 + 124 + 6);
    ASSERT_TRUE(Read("Long", v5, true));
    EXPECT_EQ(Colour(0, 0), 20u);
    EXPECT_EQ(Colour(0, 1), 10u);

    Bytes zero = kvtest::Bitmap(3, 2, 24, {}, rows);
    StoreLE32(zero.data() + 10, 0);
    ASSERT_TRUE(Read("Zero", zero, true));
    EXPECT_EQ(Colour(1, 0), 20u);
}

// Odd sides make mip levels of half the size rounded down; making them from
// a file must stay inside each level.
TEST_F(ImageFiles, OddSizedFilesMakeTheirMipLevels)
{
    m_folder.Write("Odd.tga", kvtest::Targa(7, 5, 24, false, [](int x, int, int) { return 40 * (x & 1); }));
    BNullImage image;
    ASSERT_TRUE(
        image.ReadTGA(&m_folder.Path(), "Odd", IMAGE_USE_TEXTURE_MAP, 0, IMAGE_FLAG_MIPMAP, 0, false));
    EXPECT_EQ(image.m_nWidth, 7);
    ASSERT_GE(image.GetLevelCount(), 2);
    image.m_nLevel = 1;
    ASSERT_NE(image.Lock(), nullptr);
    // Level 1 is 3 x 2; each pixel averages a 2 x 2 block of 0 and 40.
    EXPECT_EQ(image.m_pPixels[0], 20);
    image.Unlock();
    image.m_nLevel = 0;
}
