#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/UColor.h"
#include "render/BNullEngine.h"
#include "render/BNullImage.h"
#include "support/ExpectFatal.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"

using Bytes = std::vector<uint8_t>;
using kvtest::Bitmap;

namespace {

// Every pixel format 1 to 12 on a 32-bit display.
port::NullRenderCaps AllFormats()
{
    port::NullRenderCaps caps = port::NullRenderDefaultCaps();
    caps.textureFormats = 0x1FFEu;
    return caps;
}

class NullImages : public ::testing::Test
{
protected:
    // On the heap: the fatal-error path deletes the engine in g_pEngine.
    explicit NullImages(const port::NullRenderCaps& caps = AllFormats())
        : m_engine(*new BNullEngine(640, 480, 32, false, caps))
    {
        g_pEngine = &m_engine;
    }
    ~NullImages() override
    {
        delete &m_engine;
        g_pEngine = nullptr;
    }

    port::NullRender& Device() { return *m_engine.m_pDevice; }
    uint32_t Colour(BImage* image, int x = 0, int y = 0)
    {
        UColor c;
        image->GetPixel(x, y, &c);
        return c.GetValue();
    }
    // A loaded image leaves the registry before it is deleted.
    void Forget(BImage* image)
    {
        g_pObjectRegistry->RemoveObject(nullptr, image, BImageSignature);
        delete image;
    }

    kvtest::RenderScope m_render;
    kvtest::ScratchFolder m_folder;
    BNullEngine& m_engine;
};

// The pixels of one mip level (each level halves both sides, down to 1).
Bytes LevelPixels(BImage* image, int level)
{
    image->m_nLevel = static_cast<uint16_t>(level);
    Bytes out;
    if (image->Lock()) {
        const int bpp = image->GetBitDepth() / 8;
        const int w = image->m_nWidth >> level > 0 ? image->m_nWidth >> level : 1;
        const int h = image->m_nHeight >> level > 0 ? image->m_nHeight >> level : 1;
        for (int y = 0; y < h; ++y)
            out.insert(out.end(), image->m_pPixels + y * image->m_nPitch,
                image->m_pPixels + y * image->m_nPitch + w * bpp);
        image->Unlock();
    }
    image->m_nLevel = 0;
    return out;
}

// A 2 x 2 24-bit Targa of one colour.
Bytes Plain(uint8_t red)
{
    return kvtest::Targa(2, 2, 24, false, [red](int, int, int b) { return b == 2 ? red : 0; });
}

} // namespace

// Frames named Smoke00 to Smoke03 make a chain of four; the book shows one at
// a time and walks round in both directions.
TEST_F(NullImages, AFlipBookLoadsItsNumberedFramesAndWalksRoundThem)
{
    for (int i = 0; i < 4; ++i)
        m_folder.Write("Smoke0" + std::to_string(i) + ".tga", Plain(static_cast<uint8_t>(10 * (i + 1))));
    m_folder.Write("Smoke05.tga", Plain(99)); // behind the gap: never reached
    BImage* book
        = m_engine.LoadImage(&m_folder.Path(), "Smoke", IMAGE_USE_TEXTURE_MAP, 0, IMAGE_FLAG_FLIPBOOK, 0);
    ASSERT_NE(book, nullptr);
    int frames = 0;
    for (BImage* f = book->m_pFrames; f; f = f->m_pFrames) {
        EXPECT_EQ(f->m_uFlags & (IMAGE_FLAG_FLIPBOOK | IMAGE_FLAG_FRAME), IMAGE_FLAG_FRAME);
        ++frames;
    }
    EXPECT_EQ(frames, 4);

    // The first frame shows after loading.
    EXPECT_EQ(book->m_pCurFrame, book->m_pFrames);
    EXPECT_EQ(Colour(book) & 0xFF0000u, 10u << 16);
    const int forward[] = { 20, 30, 40, 10 };
    for (int red : forward) {
        ASSERT_NE(book->NextFrame(), nullptr);
        EXPECT_EQ((Colour(book) >> 16) & 0xFF, static_cast<uint32_t>(red));
    }
    EXPECT_EQ(book->m_pCurFrame, book->m_pFrames); // round to the first frame
    const int backward[] = { 40, 30, 20, 10, 40 };
    for (int red : backward) {
        ASSERT_NE(book->PrevFrame(), nullptr);
        EXPECT_EQ((Colour(book) >> 16) & 0xFF, static_cast<uint32_t>(red));
    }
    Forget(book);

    // Without any frame the book reads as missing.
    EXPECT_EQ(m_engine.LoadImage(&m_folder.Path(), "Steam", IMAGE_USE_TEXTURE_MAP, 0, IMAGE_FLAG_FLIPBOOK, 0),
        nullptr);
    // An image without frames has nothing to walk.
    BImage* plain = m_engine.CreateImage(2, 2, IMAGE_USE_TEXTURE_MAP, 0, 0, 0, 1);
    EXPECT_EQ(plain->NextFrame(), nullptr);
    EXPECT_EQ(plain->PrevFrame(), nullptr);
    delete plain;
}

TEST_F(NullImages, ABlankFlipBookGetsItsFramesAndAFrameOutsideTheChainIsNotFound)
{
    BImage* book = m_engine.CreateImage(4, 4, IMAGE_USE_TEXTURE_MAP, 0, IMAGE_FLAG_FLIPBOOK, 0, 3);
    ASSERT_NE(book, nullptr);
    int frames = 0;
    for (BImage* f = book->m_pFrames; f; f = f->m_pFrames) {
        EXPECT_EQ(f->m_uFlags & (IMAGE_FLAG_FLIPBOOK | IMAGE_FLAG_FRAME), IMAGE_FLAG_FRAME);
        EXPECT_EQ(f->m_eFmt, book->m_eFmt);
        ++frames;
    }
    EXPECT_EQ(frames, 3);
    // With no current frame, stepping back starts at the last frame.
    EXPECT_EQ(book->PrevFrame(), book->m_pFrames->m_pFrames->m_pFrames);
    BImage* stranger = m_engine.CreateImage(4, 4, IMAGE_USE_TEXTURE_MAP, 0, 0, 0, 1);
    book->m_pCurFrame = stranger;
    EXPECT_EQ(book->PrevFrame(), nullptr);
    EXPECT_EQ(book->m_pCurFrame, stranger);
    book->m_pCurFrame = nullptr;
    delete stranger;
    delete book;
    EXPECT_EQ(Device().GetSurfaceCount(), 0);
}

// Targa rows run bottom-up unless the descriptor says top-left; a bitmap is
// always bottom-up and an 8-bit one without a colour count has 256 colours.
TEST_F(NullImages, ImageFilesComeTheRightWayUp)
{
    auto rows = [](int, int y, int b) { return b == 2 ? (y == 0 ? 100 : 200) : 0; };
    m_folder.Write("Up.tga", kvtest::Targa(2, 2, 24, false, rows));
    m_folder.Write("Down.tga", kvtest::Targa(2, 2, 24, true, rows));
    BImage* up = m_engine.LoadImage(&m_folder.Path(), "Up", IMAGE_USE_TEXTURE_MAP, 0, 0, 0);
    BImage* down = m_engine.LoadImage(&m_folder.Path(), "Down", IMAGE_USE_TEXTURE_MAP, 0, 0, 0);
    ASSERT_NE(up, nullptr);
    ASSERT_NE(down, nullptr);
    EXPECT_STREQ(up->GetName(), "Up.TGA");
    EXPECT_EQ((Colour(up, 0, 0) >> 16) & 0xFF, 200u);
    EXPECT_EQ((Colour(down, 0, 0) >> 16) & 0xFF, 100u);
    Forget(up);
    Forget(down);

    // 3 x 2 at 8 bits: rows of 4 bytes, the last row of the file first on screen.
    Bytes palette(256 * 4, 0);
    palette[7 * 4 + 2] = 70; // index 7: red 70
    palette[9 * 4 + 1] = 90; // index 9: green 90
    const Bytes pixels = { 7, 7, 7, 0, 9, 9, 9, 0 };
    m_folder.Write("Flag.bmp", Bitmap(3, 2, 8, palette, pixels));
    BImage* flag = m_engine.LoadImage(&m_folder.Path(), "Flag", IMAGE_USE_TEXTURE_MAP, 0, 0, 0);
    ASSERT_NE(flag, nullptr);
    EXPECT_STREQ(flag->GetName(), "Flag.BMP");
    EXPECT_EQ(Colour(flag, 2, 0) & 0xFFFFFFu, 0x005A00u);
    EXPECT_EQ(Colour(flag, 0, 1) & 0xFFFFFFu, 0x460000u);
    Forget(flag);
}

// Bitmaps in forms the reader does not know are logged and read as missing.
TEST_F(NullImages, BitmapsOfUnknownFormsAreRefused)
{
    kvtest::LogCapture log;
    const Bytes rows(8, 0);
    struct Case
    {
        const char* what;
        Bytes file;
        const char* logged;
    };
    const Case cases[] = {
        { "core header", Bitmap(2, 2, 24, {}, rows, 12),
            "bmHeader.bmpInfo.bmiHeader.biSize == sizeof(BITMAPCOREHEADER)" },
        { "run-length coded", Bitmap(2, 2, 8, Bytes(1024, 0), rows, 40, 1),
            "bmHeader.bmpInfo.bmiHeader.biCompression != 0L" },
        { "too many colours", Bitmap(2, 2, 8, Bytes(1024, 0), rows, 40, 0, 257), "nColorCnt > 256" },
        { "not a bitmap", Bytes(60, 'x'), "fileHeader.bfType != 0x4d42" },
        { "short rows", Bitmap(2, 2, 24, {}, Bytes(7, 0)), "fileDIB.Read( pBits,nImageSize ) != nImageSize" },
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Bad" + std::to_string(n++);
        m_folder.Write(name + ".bmp", c.file);
        EXPECT_EQ(m_engine.LoadImage(&m_folder.Path(), name.c_str(), IMAGE_USE_TEXTURE_MAP, 0, 0, 0), nullptr)
            << c.what;
        EXPECT_NE(log.Text().find(c.logged), std::string::npos) << c.what;
    }
}

TEST_F(NullImages, ReloadReadsTheFileAgainIntoTheSameSurface)
{
    m_folder.Write("Chart.tga", Plain(50));
    BImage* chart = m_engine.LoadImage(&m_folder.Path(), "Chart", IMAGE_USE_TEXTURE_MAP, 0, 0, 0);
    ASSERT_NE(chart, nullptr);
    const int32_t made = Device().CountCalls("CreateSurface");
    m_folder.Write("Chart.tga", Plain(60));
    chart->Reload(m_folder.Path());
    EXPECT_EQ((Colour(chart) >> 16) & 0xFF, 60u);
    EXPECT_EQ(Device().CountCalls("CreateSurface"), made);
    Forget(chart);
}

// A 5-pixel-wide 32-bit image: rows of 15 bytes padded to 16, bottom row first.
TEST_F(NullImages, SaveBmpWritesPaddedBottomUpRows)
{
    BImage* shot = m_engine.CreateImage(5, 2, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8, 0, 0, 1);
    ASSERT_NE(shot, nullptr);
    ASSERT_NE(shot->Lock(), nullptr);
    for (int x = 0; x < 5; ++x) {
        StoreLE32(shot->m_pPixels + x * 4, 0x00112233u); // top row
        StoreLE32(shot->m_pPixels + shot->m_nPitch + x * 4, 0x00445566u);
    }
    shot->Unlock();
    // The name is a file of the current folder.
    const PPath savedCurrent = g_pathCurrent;
    g_pathCurrent = m_folder.Path();
    shot->SaveBMP("Shot");
    const Bytes file = m_folder.ReadBytes("Shot.BMP");
    ASSERT_EQ(file.size(), 54u + 16u * 2u);
    EXPECT_EQ(LoadLE32(file.data() + 2), 54u + 16u * 2u);
    EXPECT_EQ(LoadLE16(file.data() + 28), 24);
    EXPECT_EQ(file[54], 0x66); // blue of the bottom row
    EXPECT_EQ(file[54 + 15], 0); // padding
    EXPECT_EQ(file[54 + 16 + 2], 0x11); // red of the top row
    // Only 16- and 32-bit images are written.
    BImage* grey = m_engine.CreateImage(5, 2, LIGHT_MAP, PIXFMT_L8, 0, 0, 1);
    grey->SaveBMP("Grey");
    EXPECT_TRUE(m_folder.Read("Grey.BMP").empty());
    g_pathCurrent = savedCurrent;
    delete grey;
    delete shot;
}

// Each mip level comes from the one above: colour by averaging, normal maps
// by the alpha-weighted normal sum, V8U8 by the signed average.
TEST_F(NullImages, MipLevelsAreMadeFromTheLevelAbove)
{
    const Bytes grey = { 0, 4, 100, 100, 8, 12, 100, 100, 50, 50, 7, 7, 50, 50, 7, 7 };
    BImage* lit = m_engine.CreateImageFromPixels(grey.data(), 1, 4, 4, 4, LIGHT_MAP, 0, IMAGE_FLAG_MIPMAP, 0);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(static_cast<BNullImage*>(lit)->GetLevelCount(), 2);
    EXPECT_EQ(LevelPixels(lit, 1), Bytes({ 6, 100, 50, 7 }));
    delete lit;

    // A flat height map: up normals, and the level below stays up and opaque.
    const Bytes flat(16, 40);
    BImage::c_nNormalAxis = 1;
    BImage* normals
        = m_engine.CreateImageFromPixels(flat.data(), 1, 4, 4, 4, NORMAL_MAP, 0, IMAGE_FLAG_MIPMAP, 0);
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->m_eFmt, PIXFMT_A8R8G8B8);
    const Bytes below = LevelPixels(normals, 1);
    EXPECT_EQ(Bytes(below.begin(), below.begin() + 4), Bytes({ 128, 254, 128, 255 }));
    delete normals;

    // Heights 10 and 2 side by side: slopes 8 and -8 average to 0 below.
    const Bytes stripes = { 10, 2, 10, 2, 10, 2, 10, 2, 10, 2, 10, 2, 10, 2, 10, 2 };
    BImage* bumps
        = m_engine.CreateImageFromPixels(stripes.data(), 1, 4, 4, 4, BUMP_MAP, 0, IMAGE_FLAG_MIPMAP, 0);
    ASSERT_NE(bumps, nullptr);
    EXPECT_EQ(bumps->m_eFmt, PIXFMT_V8U8);
    EXPECT_EQ(kvtest::Pixels(bumps)[0], 8);
    EXPECT_EQ(LevelPixels(bumps, 1), Bytes(8, 0));
    delete bumps;
}

namespace {

class SmallTextures : public NullImages
{
protected:
    static port::NullRenderCaps Caps()
    {
        port::NullRenderCaps caps = AllFormats();
        caps.maxTextureWidth = 512;
        caps.maxTextureHeight = 512;
        return caps;
    }
    SmallTextures()
        : NullImages(Caps())
    {
    }
};

} // namespace

// A texture beyond the device's size takes the device maxima on both sides.
TEST_F(SmallTextures, ATextureTooLargeForTheDeviceIsDownsizedToItsMaxima)
{
    kvtest::LogCapture log;
    m_folder.Write("Coast.tga", kvtest::Targa(1024, 256, 24, true, [](int x, int, int b) {
        return b == 2 ? (x < 512 ? 10 : 20) : 0;
    }));
    BImage* coast = m_engine.LoadImage(&m_folder.Path(), "Coast", IMAGE_USE_TEXTURE_MAP, 0, 0, 0);
    ASSERT_NE(coast, nullptr);
    EXPECT_EQ(coast->m_nWidth, 512);
    EXPECT_EQ(coast->m_nHeight, 512);
    EXPECT_EQ((Colour(coast, 0, 0) >> 16) & 0xFF, 10u);
    EXPECT_EQ((Colour(coast, 511, 511) >> 16) & 0xFF, 20u);
    EXPECT_NE(
        log.Text().find("*** Texture map downsized: Coast.TGA (1024 256) to (512 512)"), std::string::npos);
    Forget(coast);
}
