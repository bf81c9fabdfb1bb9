// ctest-labels: display
// ctest-resource-lock: game-data
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PConfig.h"
#include "engine/PPath.h"
#include "engine/UColor.h"
#include "port/MovieDecoder.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "render/BD3DImage.h"
#include "render/BDeviceLinks.h"
#include "render/BEngineStartup.h"
#include "render/BImageWriters.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/RLightObject.h"
#include "scene/RMaterial.h"
#include "support/PngFile.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"

namespace {

constexpr int32_t W = 640;
constexpr int32_t H = 480;

// The engine on a real window of the display (Xvfb with Mesa in CI).
class GLScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no display";
        ASSERT_TRUE(port::CreateMainWindow("Sim", W, H, false));
        m_engine = new BD3DEngine(W, H, 32, true, false);
        g_pEngine = m_engine;
        ASSERT_TRUE(m_engine->m_bReady) << "no OpenGL 2.1 context on this display";
        m_engine->m_bLODFog = true;
        m_engine->SetBatchFlag(false);
    }
    void TearDown() override
    {
        delete m_engine;
        g_pEngine = nullptr;
        port::DestroyMainWindow();
    }

    // Reads the whole back buffer and keeps it as a picture in the build
    // folder under the test's name.
    // tag: which case of a table the picture shows.
    void Capture(const std::string& tag = "")
    {
        m_screen.assign(static_cast<size_t>(W) * H * 4, 0);
        BImage* shot = m_engine->CreateImage(W, H, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8, 0, 0, 1);
        ASSERT_NE(shot, nullptr);
        m_engine->GetFrameBuffer(shot, nullptr, nullptr);
        ReadImageBGRA(shot, m_screen.data(), W * 4);
        delete shot;
        const std::filesystem::path dir = std::filesystem::path(KV_BINARY_DIR) / "display";
        std::filesystem::create_directories(dir);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        kvtest::WritePng(
            (dir / (std::string(info->test_suite_name()) + "_" + info->name() + tag + ".png")).string(), W, H,
            m_screen.data(), W * 4);
    }
    uint32_t Pixel(int32_t x, int32_t y) const
    {
        const uint8_t* p = m_screen.data() + (static_cast<size_t>(y) * W + static_cast<size_t>(x)) * 4;
        return static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
    }
    void ClearScreen(uint32_t argb)
    {
        URect whole;
        whole.Set(0, 0, W, H);
        const UColor colour(argb);
        m_engine->DrawTexturedRect(&whole, &colour, nullptr, 0, 0, 1, 1, false);
    }

    kvtest::RenderScope m_render;
    BD3DEngine* m_engine = nullptr;
    std::vector<uint8_t> m_screen;
};

::testing::AssertionResult Near(uint32_t got, int r, int g, int b, int tolerance)
{
    const int gr = static_cast<int>(got >> 16 & 0xFF), gg = static_cast<int>(got >> 8 & 0xFF),
              gb = static_cast<int>(got & 0xFF);
    if (std::abs(gr - r) <= tolerance && std::abs(gg - g) <= tolerance && std::abs(gb - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << gr << ", " << gg << ", " << gb << ") is not near ("
                                         << r << ", " << g << ", " << b << ")";
}

// An image of w x h in X8R8G8B8 whose pixel (x, y) is colour(x, y).
template <typename F> BImage* Picture(BEngine* engine, int32_t w, int32_t h, int32_t use, F colour)
{
    std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t c = colour(x, y);
            uint8_t* p = bgra.data() + (static_cast<size_t>(y) * w + x) * 4;
            p[0] = static_cast<uint8_t>(c);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c >> 16);
            p[3] = 0xFF;
        }
    return engine->CreateImageFromPixels(bgra.data(), 4, w, h, w * 4, use, PIXFMT_X8R8G8B8, 0, 0);
}

} // namespace

// A red texture on a triangle facing the camera at 10 units, half-way into
// blue linear fog (5 to 15), under one light after another: what the light
// leaves of the red shows through half the fog.
TEST_F(GLScreen, ALitFoggedTexturedTriangleHasTheExpectedColours)
{
    // The stages hold images through the pointer table, as this handle does.
    TPtr<BImage> red;
    red = Picture(m_engine, 4, 4, IMAGE_USE_TEXTURE_MAP, [](int, int) { return 0xFF0000u; });
    ASSERT_TRUE(red);
    BVertexList* tri = m_engine->CreateVertexList(VERTEX_NORMAL, 1, 3);
    tri->Lock();
    const RVector3 towardCamera(0, 0, -1);
    tri->AddVertex(RVector3(-3, -3, 0), towardCamera, 0.0f, 1.0f);
    tri->AddVertex(RVector3(0, 3, 0), towardCamera, 0.5f, 0.0f);
    tri->AddVertex(RVector3(3, -3, 0), towardCamera, 1.0f, 1.0f);
    tri->Unlock();

    struct Case
    {
        const char* what;
        int32_t kind; // -1: no light
        float linear;
        int red; // before the fog
    };
    // The point light sits at the camera, 10.4 to 10.9 units from the
    // corners, at about 0.92 to the normal. With no attenuation terms at all
    // it shines undimmed.
    const Case cases[] = {
        { "head-on sun", BEngine::LIGHT_DIRECTIONAL, 0.0f, 255 },
        { "point light without attenuation terms", BEngine::LIGHT_POINT, 0.0f, 234 },
        { "point light falling off linearly", BEngine::LIGHT_POINT, 0.2f, 110 },
        { "no light", -1, 0.0f, 0 },
    };
    const float fov = 3.14159265f / 3.0f;
    // (0, -1, 0) lies 1 / (10 tan 30 deg) of the half height below the centre.
    const int32_t y = H / 2 + static_cast<int32_t>(std::lround(240.0 / (10.0 * std::tan(fov / 2))));
    for (const Case& c : cases) {
        m_engine->BeginFrame(nullptr);
        m_engine->Begin2D();
        ClearScreen(0xFF000000u);
        m_engine->Begin3D(nullptr);
        m_engine->SetCameraMatrices(
            RVector3(0, 0, -10), RMatrix3(), fov, static_cast<float>(H) / W, 1.0f, 100.0f);
        m_engine->SetWorldMatrix(RMatrix4());
        BLightDesc light;
        light.kind = c.kind;
        light.direction = RVector3(0, 0, 1);
        light.position = RVector3(0, 0, -10);
        light.attenuation[1] = c.linear;
        m_engine->SendLight(0, c.kind >= 0 ? &light : nullptr);
        const UColor white(0xFFFFFFFFu), black(0xFF000000u), blue(0xFF0000FFu);
        m_engine->SetMaterialColors(&white, &black, &black, &black);
        m_engine->SetLighting(true);
        m_engine->SetCullMode(BEngine::CULL_NONE);
        m_engine->SetFogColor(&blue);
        m_engine->SetFogMode(BEngine::FOG_LINEAR);
        m_engine->SetFogRange(5.0f, 15.0f);
        m_engine->SetFogEnable(true);
        m_engine->SetTexture(red.Get(), 0);
        const int32_t before = m_engine->m_aFrameStats[FRAME_STAT_TRIANGLES];
        m_engine->DrawTriangleList(tri, 0, 3);
        EXPECT_EQ(m_engine->m_aFrameStats[FRAME_STAT_TRIANGLES], before + 1);
        Capture("_" + std::to_string(&c - cases));
        m_engine->EndFrame();
        EXPECT_TRUE(Near(Pixel(W / 2, y), c.red / 2, 0, 128, 24)) << c.what;
        // The apex points up; beside the base it is black.
        EXPECT_TRUE(Near(Pixel(W / 2, H / 2 - 100), c.red / 2, 0, 128, 24)) << c.what;
        EXPECT_TRUE(Near(Pixel(20, H / 2), 0, 0, 0, 0)) << c.what;
    }
    delete tri;
}

// Camera-facing quads: one rising from its position spans its height above
// it; 1,500 of them at one place go out in batches that fit the immediate
// list, and the last one drawn is the one that shows.
TEST_F(GLScreen, BillboardsRiseFromTheirPositionAndDrawInBatches)
{
    std::vector<BBillboard> boards(1500);
    for (size_t i = 0; i < boards.size(); ++i) {
        BBillboard& b = boards[i];
        b.position = RVector3(0, 0, 10);
        b.leftU = b.topV = 0.0f;
        b.rightU = b.bottomV = 1.0f;
        b.width = 2.0f;
        b.height = 4.0f;
        b.color = i + 1 == boards.size() ? 0xFF00FF00u : 0xFFFF0000u;
        b.flags = BILLBOARD_RISE;
        b.value = 0;
    }
    boards[3].flags |= BILLBOARD_HIDDEN;
    const float fov = 3.14159265f / 3.0f;
    m_engine->BeginFrame(nullptr);
    m_engine->Begin2D();
    ClearScreen(0xFF000000u);
    m_engine->Begin3D(nullptr);
    m_engine->SetCameraMatrices(RVector3(0, 0, 0), RMatrix3(), fov, static_cast<float>(H) / W, 1.0f, 100.0f);
    m_engine->SetLighting(false);
    m_engine->SetZEnable(false);
    m_engine->SetTexture(nullptr, 0);
    const int32_t before = m_engine->m_aFrameStats[FRAME_STAT_VERTICES];
    m_engine->DrawBillboards(boards.data(), static_cast<int32_t>(boards.size()));
    EXPECT_EQ(m_engine->m_aFrameStats[FRAME_STAT_VERTICES] - before, 1499 * 4);
    EXPECT_EQ(m_engine->GetTransformDepth(), 0);
    Capture();
    m_engine->EndFrame();
    // 4 units up at 10 units away: 0.69 of the half height above the centre.
    EXPECT_EQ(Pixel(W / 2, H / 2 - 80), 0x00FF00u);
    EXPECT_EQ(Pixel(W / 2, H / 2 - 150), 0x00FF00u);
    EXPECT_EQ(Pixel(W / 2, H / 2 + 20), 0u);
    EXPECT_EQ(Pixel(W / 2, H / 2 - 180), 0u);
}

// Blits and rectangles land on whole pixels: 1:1 copies pixel for pixel,
// doubled copies in 2 x 2 blocks, clipped copies lose what lies outside.
TEST_F(GLScreen, BlitsAndRectanglesLandOnExactPixels)
{
    auto pattern
        = [](int x, int y) { return static_cast<uint32_t>(0x102030 + x * 0x200000 + y * 0x1F00 + x * y); };
    TPtr<BImage> picture;
    picture = Picture(m_engine, 8, 8, IMAGE_USE_OFFSCREEN, pattern);
    ASSERT_TRUE(picture);
    m_engine->BeginFrame(nullptr);
    m_engine->Begin2D();
    ClearScreen(0xFF000000u);
    URect all;
    all.Set(0, 0, 8, 8);
    struct Case
    {
        URect dest;
        int scale;
    };
    URect d1, d2, d3;
    d1.Set(10, 20, 18, 28);
    d2.Set(100, 100, 116, 116);
    d3.Set(-4, 40, 4, 48);
    m_engine->RenderImage(picture.Get(), &all, &d1, 0, 0.0f);
    m_engine->RenderImage(picture.Get(), &all, &d2, 0, 0.0f);
    m_engine->RenderImage(picture.Get(), &all, &d3, 0, 0.0f);
    URect box;
    box.Set(200, 300, 210, 310);
    const UColor green(0xFF00FF00u);
    m_engine->DrawTexturedRect(&box, &green, nullptr, 0, 0, 1, 1, false);
    Capture();
    m_engine->EndFrame();

    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            EXPECT_EQ(Pixel(10 + x, 20 + y), pattern(x, y)) << "1:1 at " << x << ", " << y;
            EXPECT_EQ(Pixel(100 + 2 * x + 1, 100 + 2 * y), pattern(x, y)) << "2:1 at " << x << ", " << y;
        }
    // Left of the screen the first four columns are cut off.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Pixel(x, 40 + y), pattern(x + 4, y)) << "clipped at " << x << ", " << y;
    EXPECT_EQ(Pixel(9, 20), 0u);
    EXPECT_EQ(Pixel(18, 27), 0u);
    // The rectangle (200, 300)-(210, 310) covers columns 200..209, rows 300..309.
    EXPECT_EQ(Pixel(200, 300), 0x00FF00u);
    EXPECT_EQ(Pixel(209, 309), 0x00FF00u);
    EXPECT_EQ(Pixel(199, 305), 0u);
    EXPECT_EQ(Pixel(210, 305), 0u);
    EXPECT_EQ(Pixel(205, 299), 0u);
    EXPECT_EQ(Pixel(205, 310), 0u);
}

// The staged game's standard font: it loads from the fonts folder, measures
// a text as the sum of its glyphs and draws white pixels inside that width
// only; a text longer than the immediate list draws in batches.
TEST_F(GLScreen, TextRendersInsideTheWidthItMeasures)
{
    m_engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
    const int32_t font = m_engine->LoadFont("StdFont");
    ASSERT_EQ(font, 0) << "the font tool did not stage StdFont";
    EXPECT_EQ(m_engine->LoadFont("StdFont"), font);
    const BD3DFont& f = m_engine->m_FontTable.m_aFonts[font];
    const char* text = "Kelvane II";
    int32_t sum = 0;
    for (const char* c = text; *c; ++c)
        sum += *c == ' ' ? f.space : f.glyphWidth[static_cast<uint8_t>(*c)] + f.separation;
    const int32_t width = m_engine->GetTextWidth(text, font);
    EXPECT_EQ(width, sum);
    EXPECT_GT(width, 40);
    const int32_t height = m_engine->GetFontHeight(font);
    EXPECT_GT(height, 10);
    // Two words on lines one word wide.
    EXPECT_EQ(
        m_engine->CountTextLines("Kelvane Kelvane", font, m_engine->GetTextWidth("Kelvane", font) + 2), 2);

    m_engine->BeginFrame(nullptr);
    m_engine->Begin2D();
    ClearScreen(0xFF000000u);
    const UPoint at = { 50, 60 };
    m_engine->DrawText(text, at, UColor(0xFFFFFFFFu), font);
    std::string longText(1500, 'x');
    const int32_t before = m_engine->m_aFrameStats[FRAME_STAT_TRIANGLES];
    m_engine->DrawText(longText.c_str(), UPoint { 0, 400 }, UColor(0xFFFFFF00u), font);
    EXPECT_EQ(m_engine->m_aFrameStats[FRAME_STAT_TRIANGLES] - before, 1500 * 2);
    Capture();
    m_engine->EndFrame();

    int inside = 0, outside = 0;
    for (int32_t y = at.y - 4; y < at.y + height + 4; ++y)
        for (int32_t x = at.x - 8; x < at.x + width + 8; ++x) {
            const bool lit = (Pixel(x, y) & 0xFF) > 96;
            if (x >= at.x - 1 && x <= at.x + width && y >= at.y && y < at.y + height)
                inside += lit;
            else
                outside += lit;
        }
    EXPECT_GT(inside, 60);
    EXPECT_EQ(outside, 0);
    // The long line reaches the right edge in yellow.
    int yellow = 0;
    for (int32_t y = 400; y < 400 + height; ++y)
        yellow += Pixel(W - 3, y) == 0xFFFF00u || (Pixel(W - 3, y) & 0xFFFF00u) > 0x808000u;
    EXPECT_GT(yellow, 0);
    m_engine->FreeFont(font);
}

namespace {

// Frames 0 to 4 red, the last one green.
void MovieFrame(int32_t index, uint8_t* bgra, int32_t width, int32_t height)
{
    for (int32_t i = 0; i < width * height; ++i) {
        bgra[i * 4 + 0] = 0;
        bgra[i * 4 + 1] = index == 5 ? 255 : 0;
        bgra[i * 4 + 2] = index == 5 ? 0 : 255;
        bgra[i * 4 + 3] = 255;
    }
}

} // namespace

// A movie the test makes itself plays centred, in its own time, to its end,
// shows its last frame, and starts again when asked to rewind.
TEST_F(GLScreen, AMoviePlaysCentredToItsEnd)
{
    kvtest::ScratchFolder folder;
    ASSERT_TRUE(port::WriteMovie(folder.File("clip.mov").c_str(), 64, 48, 6, 20, MovieFrame));
    const PPath saved = g_pathCurrent;
    g_pathCurrent = folder.Path();
    EXPECT_FALSE(m_engine->OpenMovie("missing"));
    ASSERT_TRUE(m_engine->OpenMovie("clip"));
    EXPECT_TRUE(m_engine->IsMoviePlaying());
    EXPECT_EQ(m_engine->GetMovieWidth(), 64);
    EXPECT_EQ(m_engine->GetMovieHeight(), 48);
    // Six frames at 20 a second: the movie keeps its own time, so its last
    // frame is due a quarter second after the first and the end comes no
    // sooner than most of that, however many times it was asked (a busy
    // machine asks fewer times).
    const auto start = std::chrono::steady_clock::now();
    int calls = 0;
    while (!m_engine->MovieNextFrame(false) && calls < 2000) {
        ++calls;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double played = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LT(calls, 2000) << "the movie never ended";
    EXPECT_GE(played, 0.2);
    Capture();
    EXPECT_TRUE(Near(Pixel(W / 2, H / 2), 0, 255, 0, 48));
    EXPECT_TRUE(Near(Pixel(W / 2 - 32 + 1, H / 2 - 24 + 1), 0, 255, 0, 64));
    EXPECT_TRUE(Near(Pixel(W / 2 - 40, H / 2), 0, 0, 0, 0));
    // Rewound at its end it goes on playing.
    EXPECT_FALSE(m_engine->MovieNextFrame(true));
    EXPECT_FALSE(m_engine->MovieNextFrame(true));
    m_engine->CloseMovie();
    EXPECT_FALSE(m_engine->IsMoviePlaying());
    EXPECT_TRUE(m_engine->MovieNextFrame(false));
    g_pathCurrent = saved;
}

// After the line calibration, immediate-mode lines through whole pixel
// coordinates light exactly the pixels they pass: a square outline of the
// calibration's own shape, and its inside stays dark.
TEST_F(GLScreen, CalibratedLinesLightTheirOwnPixels)
{
    m_engine->CalibrateLines();
    EXPECT_TRUE(m_engine->GetLineOffsetX() == 0.0f || std::fabs(m_engine->GetLineOffsetX()) == 0.5f);
    m_engine->BeginFrame(nullptr);
    m_engine->Begin2D();
    ClearScreen(0xFF000000u);
    const UColor white(0xFFFFFFFFu);
    m_engine->SetColor(&white);
    m_engine->BeginLineStrip();
    m_engine->AddVertex(100, 100, 0, 0);
    m_engine->AddVertex(200, 100, 0, 0);
    m_engine->AddVertex(200, 200, 0, 0);
    m_engine->AddVertex(100, 200, 0, 0);
    m_engine->AddVertex(100, 100, 0, 0);
    m_engine->EndPrimitive();
    EXPECT_EQ(m_engine->m_aFrameStats[FRAME_STAT_LINES], 4);
    Capture();
    m_engine->EndFrame();
    for (int32_t i = 101; i < 200; i += 7) {
        EXPECT_EQ(Pixel(i, 100), 0xFFFFFFu) << "top at " << i;
        EXPECT_EQ(Pixel(200, i), 0xFFFFFFu) << "right at " << i;
        EXPECT_EQ(Pixel(i, 99), 0u) << "above at " << i;
        EXPECT_EQ(Pixel(i, 101), 0u) << "inside at " << i;
        EXPECT_EQ(Pixel(201, i), 0u) << "right of at " << i;
        EXPECT_EQ(Pixel(199, i), 0u) << "inside right at " << i;
    }
}

// A scene material through the scene's camera: a light map multiplies the
// screen by its grey, a texture with alpha blends over it by that alpha, a
// material applied again costs nothing, and a material on its way out is no
// longer the current one.
TEST_F(GLScreen, AMaterialSetsItsStatesAndStagesOnTheDevice)
{
    struct Case
    {
        const char* what;
        int32_t use;
        uint32_t argb; // the texture's one colour
        int r, g, b; // on a screen of grey 200
    };
    const Case cases[] = {
        { "light map", LIGHT_MAP, 0xFF808080u, 100, 100, 100 },
        { "texture with alpha", TEXTURE_ALPHA, 0x80FF0000u, 228, 100, 100 },
    };
    RCamera camera;
    camera.SetPosition(RVector3(0, 0, -10));
    camera.m_fFieldOfView = 3.14159265f / 3.0f;
    camera.m_fAspect = static_cast<float>(H) / W;
    camera.SetRange(1.0f, 100.0f);
    BVertexList* tri = m_engine->CreateVertexList(0, 1, 3);
    tri->Lock();
    tri->AddVertex(RVector3(-3, -3, 0), 0.0f, 1.0f);
    tri->AddVertex(RVector3(0, 3, 0), 0.5f, 0.0f);
    tri->AddVertex(RVector3(3, -3, 0), 1.0f, 1.0f);
    tri->Unlock();
    for (const Case& c : cases) {
        std::vector<uint8_t> bgra(16 * 4);
        for (size_t i = 0; i < 16; ++i)
            for (int k = 0; k < 4; ++k)
                bgra[i * 4 + k] = static_cast<uint8_t>(c.argb >> (8 * k));
        RMaterial material;
        material.m_uFlags = MAT_GOURAUD;
        material.SetTexture(m_engine->CreateImageFromPixels(bgra.data(), 4, 4, 4, 16, c.use, 0, 0, 0), 0);
        ASSERT_NE(material.GetTexture(0), nullptr) << c.what;

        m_engine->BeginFrame(nullptr);
        m_engine->Begin2D();
        ClearScreen(0xFFC8C8C8u);
        m_engine->Begin3D(nullptr);
        m_engine->SetCamera(&camera);
        m_engine->SetWorldMatrix(RMatrix4());
        EXPECT_EQ(m_engine->ApplyMaterial(&material), 1) << c.what;
        EXPECT_EQ(m_engine->ApplyMaterial(&material), 1) << c.what;
        EXPECT_EQ(m_engine->m_pMaterial, &material);
        m_engine->DrawTriangleList(tri, 0, 3);
        Capture("_" + std::to_string(&c - cases));
        m_engine->EndFrame();
        EXPECT_TRUE(Near(Pixel(W / 2, H / 2 + 20), c.r, c.g, c.b, 8)) << c.what;
        EXPECT_TRUE(Near(Pixel(20, H / 2), 200, 200, 200, 0)) << c.what;
        m_engine->ReleaseMaterial(&material);
        EXPECT_EQ(m_engine->m_pMaterial, nullptr);
    }
    delete tri;
}

// A camera ten units from a triangle that fills the middle of the screen,
// with one texture set and the vertices' colour (none when 0).
struct FacingTriangle
{
    explicit FacingTriangle(BEngine* engine, uint32_t colour = 0)
    {
        camera.SetPosition(RVector3(0, 0, -10));
        camera.m_fFieldOfView = 3.14159265f / 3.0f;
        camera.m_fAspect = static_cast<float>(H) / W;
        camera.SetRange(1.0f, 100.0f);
        list = engine->CreateVertexList(colour ? VERTEX_COLOR : 0, 1, 3);
        list->Lock();
        const RVector3 corners[3] = { RVector3(-3, -3, 0), RVector3(0, 3, 0), RVector3(3, -3, 0) };
        const float uv[3][2] = { { 0.0f, 1.0f }, { 0.5f, 0.0f }, { 1.0f, 1.0f } };
        for (int i = 0; i < 3; ++i) {
            if (colour)
                list->AddVertex(corners[i], colour, uv[i][0], uv[i][1]);
            else
                list->AddVertex(corners[i], uv[i][0], uv[i][1]);
        }
        list->Unlock();
    }
    ~FacingTriangle() { delete list; }
    RCamera camera;
    BVertexList* list;
};

// A 4 x 4 image of one colour (0xAARRGGBB) for a stage.
BImage* Solid(BEngine* engine, uint32_t argb, int32_t use, int32_t format)
{
    std::vector<uint8_t> bgra(16 * 4);
    for (size_t i = 0; i < 16; ++i)
        for (int k = 0; k < 4; ++k)
            bgra[i * 4 + k] = static_cast<uint8_t>(argb >> (8 * k));
    return engine->CreateImageFromPixels(bgra.data(), 4, 4, 4, 16, use, format, 0, 0);
}

// How the device combines what the stage records say: a stage without an
// image still multiplies by the diffuse colour and, with its vertex-alpha
// flag, takes the diffuse alpha; a use set on the engine's stage decides at
// the stage's next application and not before.
TEST_F(GLScreen, StageRecordsDecideHowTheDeviceCombines)
{
    enum Empty { NO_SECOND_STAGE, EMPTY_STAGE, EMPTY_STAGE_WITH_VERTEX_ALPHA };
    enum Use { USE_UNCHANGED, USE_SET, USE_SET_AND_APPLIED };
    struct Case
    {
        const char* what;
        uint32_t diffuse;
        uint32_t texture; // stage 0, opaque
        bool textureAlpha; // stage 0 takes its texture's alpha explicitly
        Empty second;
        Use use;
        int r, g, b; // on a screen of grey 200
    };
    const Case cases[] = {
        { "one texture", 0xFFFF8000u, 0xFFFFFFFFu, false, NO_SECOND_STAGE, USE_UNCHANGED, 255, 128, 0 },
        { "an empty stage multiplies by the diffuse colour", 0xFFFF8000u, 0xFFFFFFFFu, false, EMPTY_STAGE,
            USE_UNCHANGED, 255, 64, 0 },
        { "an empty stage keeps the alpha before it", 0x80FF8000u, 0xFFFFFFFFu, true, EMPTY_STAGE,
            USE_UNCHANGED, 255, 64, 0 },
        { "an empty stage with the vertex-alpha flag takes the diffuse alpha", 0x80FF8000u, 0xFFFFFFFFu, true,
            EMPTY_STAGE_WITH_VERTEX_ALPHA, USE_UNCHANGED, 228, 132, 100 },
        { "a stage use alone changes nothing", 0xFFFFFFFFu, 0xFF808080u, false, NO_SECOND_STAGE, USE_SET, 128,
            128, 128 },
        { "a light-map use applied multiplies the screen", 0xFFFFFFFFu, 0xFF808080u, false, NO_SECOND_STAGE,
            USE_SET_AND_APPLIED, 100, 100, 100 },
    };
    for (const Case& c : cases) {
        FacingTriangle tri(m_engine, c.diffuse);
        RMaterial material;
        material.m_uFlags = MAT_GOURAUD | MAT_VERTEX_DIFFUSE;
        material.m_cDiffuse = UColor(c.diffuse);
        if ((c.diffuse >> 24) < 255)
            material.m_uFlags |= MAT_ALPHA_BLEND;
        material.SetTexture(Solid(m_engine, c.texture, c.textureAlpha ? TEXTURE_ALPHA : IMAGE_USE_TEXTURE_MAP,
                                c.textureAlpha ? PIXFMT_A8R8G8B8 : PIXFMT_X8R8G8B8),
            0);
        ASSERT_NE(material.GetTexture(0), nullptr) << c.what;
        if (c.textureAlpha) {
            material.GetStage(0)->m_eColorOp = BEngine::MODULATE;
            material.GetStage(0)->m_eAlphaOp = BEngine::SELECT_TEXTURE;
        }
        if (c.second != NO_SECOND_STAGE) {
            material.SetTexture(nullptr, 1);
            material.SetStageAlpha(1, c.second == EMPTY_STAGE_WITH_VERTEX_ALPHA);
        }

        m_engine->BeginFrame(nullptr);
        m_engine->Begin2D();
        ClearScreen(0xFFC8C8C8u);
        m_engine->Begin3D(nullptr);
        m_engine->SetCamera(&tri.camera);
        m_engine->SetWorldMatrix(RMatrix4());
        m_engine->ApplyMaterial(&material);
        if (c.use != USE_UNCHANGED)
            m_engine->SetStageUse(LIGHT_MAP, 0);
        if (c.use == USE_SET_AND_APPLIED)
            m_engine->ApplyStage(0);
        m_engine->DrawTriangleList(tri.list, 0, 3);
        Capture("_" + std::to_string(&c - cases));
        m_engine->EndFrame();
        EXPECT_TRUE(Near(Pixel(W / 2, H / 2 + 20), c.r, c.g, c.b, 6)) << c.what;
        m_engine->ReleaseMaterial(&material);
    }
}

// A normal map lit by the light vector it is given: its own (mode 2), or
// the scene's bump light (a directional light shines its way, so the map
// faces against it); without either record, straight from above. The map
// is made from a flat height field: its normals stand straight up.
TEST_F(GLScreen, ANormalMapFacesTheLightItIsGiven)
{
    struct Case
    {
        const char* what;
        bool record; // the stage has a light-vector record
        int32_t mode;
        RVector3 vector; // mode 2: the stage's own
        RVector3 lightTravels; // the bump light's way
        bool lit;
    };
    const Case cases[] = {
        { "no light-vector record: from above", false, 0, RVector3(), RVector3(-1, 0, 0), true },
        { "its own vector along +x", true, 2, RVector3(1, 0, 0), RVector3(0, -1, 0), false },
        { "its own vector from above", true, 2, RVector3(0, 1, 0), RVector3(-1, 0, 0), true },
        { "the bump light low in the east", true, 1, RVector3(), RVector3(-1, 0, 0), false },
        { "the bump light overhead", true, 1, RVector3(), RVector3(0, -1, 0), true },
    };
    FacingTriangle tri(m_engine);
    for (const Case& c : cases) {
        RLightObject light(0, RVector3(0, 0, 0), RVector3(1, 1, 1), RVector3(0, 0, 0), 1000.0f);
        light.SetDirection(c.lightTravels);
        m_engine->m_pBumpLight = &light;
        RMaterial material;
        material.m_uFlags = MAT_GOURAUD;
        material.SetTexture(Solid(m_engine, 0xFF808080u, NORMAL_MAP, PIXFMT_A8R8G8B8), 0);
        ASSERT_NE(material.GetTexture(0), nullptr) << c.what;
        if (c.record)
            material.SetNormalMapLight(0, c.mode, c.mode == 2 ? &c.vector : nullptr);

        m_engine->BeginFrame(nullptr);
        m_engine->Begin2D();
        ClearScreen(0xFFC8C8C8u);
        m_engine->Begin3D(nullptr);
        m_engine->SetCamera(&tri.camera);
        m_engine->SetWorldMatrix(RMatrix4());
        m_engine->ApplyMaterial(&material);
        m_engine->DrawTriangleList(tri.list, 0, 3);
        Capture("_" + std::to_string(&c - cases));
        m_engine->EndFrame();
        const int v = c.lit ? 255 : 0;
        EXPECT_TRUE(Near(Pixel(W / 2, H / 2 + 20), v, v, v, 12)) << c.what;
        m_engine->ReleaseMaterial(&material);
        m_engine->m_pBumpLight = nullptr;
    }
}

// The device sends a setting only when it differs from the last it sent;
// whatever changes the driver's state behind that record must not leave a
// material drawn without its texture: a red texture on the triangle, drawn
// again over itself with the same material after each of these.
TEST_F(GLScreen, AMaterialAppliedAgainDrawsItsTextureWhateverRanBetween)
{
    TPtr<BImage> spare;
    struct Case
    {
        const char* what;
        void (*between)(BD3DEngine* engine, TPtr<BImage>& spare);
    };
    const Case cases[] = {
        { "nothing", [](BD3DEngine*, TPtr<BImage>&) {} },
        { "another image made and prepared (its upload takes the first unit)",
            [](BD3DEngine* engine, TPtr<BImage>& spare) {
                spare = Solid(engine, 0xFF00FF00u, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8);
                spare->Restore();
            } },
        { "a screen rectangle without a texture",
            [](BD3DEngine* engine, TPtr<BImage>&) {
                engine->Begin2D();
                URect box;
                box.Set(0, 0, 8, 8);
                const UColor blue(0xFF0000FFu);
                engine->DrawTexturedRect(&box, &blue, nullptr, 0, 0, 1, 1, false);
            } },
    };
    FacingTriangle tri(m_engine);
    for (const Case& c : cases) {
        RMaterial material;
        material.m_uFlags = MAT_GOURAUD;
        material.SetTexture(Solid(m_engine, 0xFFFF0000u, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8), 0);
        ASSERT_NE(material.GetTexture(0), nullptr) << c.what;
        m_engine->BeginFrame(nullptr);
        m_engine->Begin2D();
        ClearScreen(0xFFC8C8C8u);
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1)
                c.between(m_engine, spare);
            m_engine->Begin3D(nullptr);
            m_engine->SetCamera(&tri.camera);
            m_engine->SetWorldMatrix(RMatrix4());
            m_engine->ApplyMaterial(&material);
            m_engine->DrawTriangleList(tri.list, 0, 3);
            m_engine->ReleaseMaterial(&material);
        }
        Capture("_" + std::to_string(&c - cases));
        m_engine->EndFrame();
        EXPECT_TRUE(Near(Pixel(W / 2, H / 2 + 20), 255, 0, 0, 4)) << c.what;
    }
    spare.Release();
}

// Wrapping set while the first unit is switched off (the sea's reflection
// clamps it after the far scene, whose last image the stage still holds)
// reaches the image the unit still holds; that image, drawn later to wrap,
// wraps again. Red left half, green right half, drawn from u 0.5 to 1.5: the
// right of the square shows red when the image wraps, green when clamped.
TEST_F(GLScreen, AnImageWrapsAgainAfterAClampSetWhileItsUnitWasOff)
{
    TPtr<BImage> halves, other;
    halves = Picture(m_engine, 4, 4, IMAGE_USE_TEXTURE_MAP,
        [](int32_t x, int32_t) { return x < 2 ? 0xFF0000u : 0x00FF00u; });
    other = Solid(m_engine, 0xFF0000FFu, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8);
    ASSERT_TRUE(halves && other);
    const UColor white(0xFFFFFFFFu);
    URect box, corner;
    box.Set(300, 100, 364, 164);
    corner.Set(0, 0, 8, 8);
    m_engine->BeginFrame(nullptr);
    m_engine->Begin2D();
    ClearScreen(0xFF000000u);
    m_engine->SetMinFilter(false, 0);
    m_engine->SetMagFilter(false, 0);
    m_engine->SetClampU(false, 0);
    m_engine->DrawTexturedRect(&box, &white, halves.Get(), 0.5f, 0.0f, 1.5f, 1.0f, false);
    m_engine->Begin2D();
    m_engine->SetClampU(true, 0);
    m_engine->DrawTexturedRect(&corner, &white, other.Get(), 0, 0, 1, 1, false);
    m_engine->SetClampU(false, 0);
    m_engine->DrawTexturedRect(&box, &white, halves.Get(), 0.5f, 0.0f, 1.5f, 1.0f, false);
    Capture();
    m_engine->EndFrame();
    EXPECT_EQ(Pixel(310, 130), 0x00FF00u);
    EXPECT_EQ(Pixel(355, 130), 0xFF0000u) << "the image drawn clamped";
    halves.Release();
    other.Release();
}

// The detail setting's bias picks coarser mip levels: a checkerboard of
// 4-texel squares drawn 1:1 shows its squares without bias and the grey of
// its third level with the bias of the lowest detail.
TEST_F(GLScreen, TheDetailBiasDrawsMipMappedTexturesFromCoarserLevels)
{
    std::vector<uint8_t> board(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int k = 0; k < 4; ++k)
                board[(y * 64 + x) * 4 + k]
                    = static_cast<uint8_t>(k == 3 || ((x / 4) ^ (y / 4)) & 1 ? 255 : 0);
    TPtr<BImage> mipped;
    mipped = m_engine->CreateImageFromPixels(
        board.data(), 4, 64, 64, 256, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8, IMAGE_FLAG_MIPMAP, 0);
    ASSERT_TRUE(mipped);
    const UColor white(0xFFFFFFFFu);
    for (const float bias : { 0.0f, 3.0f }) {
        m_engine->m_fMipBias = bias;
        m_engine->BeginFrame(nullptr);
        m_engine->Begin2D();
        ClearScreen(0xFF000000u);
        m_engine->SetMinFilter(false, 0);
        m_engine->SetMagFilter(false, 0);
        URect box;
        box.Set(300, 100, 364, 164);
        m_engine->DrawTexturedRect(&box, &white, mipped.Get(), 0, 0, 1, 1, false);
        Capture(bias > 0.0f ? "_biased" : "_plain");
        m_engine->EndFrame();
        if (bias > 0.0f) {
            EXPECT_TRUE(Near(Pixel(301, 101), 128, 128, 128, 40));
            EXPECT_TRUE(Near(Pixel(305, 101), 128, 128, 128, 40));
        } else {
            EXPECT_EQ(Pixel(301, 101), 0u);
            EXPECT_EQ(Pixel(305, 101), 0xFFFFFFu);
        }
    }
    mipped.Release();
}

// Where a GL context opens, start-up makes the OpenGL engine and calibrates
// it; the null device stays for KV_RENDER=null and its setting.
TEST(GLStartup, TheRealDeviceIsTheDefaultWhereverAContextOpens)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    kvtest::RenderScope render;
    PConfig config;
    config.m_nDDrawWidth = W;
    config.m_nDDrawHeight = H;
    config.m_nDDrawDepth = 32;
    PConfig* saved = g_pConfig;
    g_pConfig = &config;
    struct Case
    {
        const char* what;
        const char* render;
        const char* device;
        bool gl;
        const char* logLine;
    };
    const Case cases[] = {
        { "default", "", "Primary Display Driver", true, "Render device: OpenGL" },
        { "asked for null", "null", "Primary Display Driver", false, "Render device: null" },
        { "set to null", "", "null", false, "Render device: null" },
    };
    for (const Case& c : cases) {
        kvtest::LogCapture log;
        ScopedEnv env("KV_RENDER", c.render);
        std::snprintf(config.m_sDDrawDevice, sizeof config.m_sDDrawDevice, "%s", c.device);
        ASSERT_TRUE(port::CreateMainWindow("Sim", W, H, false)) << c.what;
        ASSERT_EQ(InitD3DEngine(true, 0, 0, 0, false), 0) << c.what;
        ASSERT_NE(g_pEngine, nullptr);
        EXPECT_EQ(dynamic_cast<BD3DEngine*>(g_pEngine) != nullptr, c.gl) << c.what;
        EXPECT_NE(log.Text().find(c.logLine), std::string::npos) << c.what << "\n" << log.Text();
        if (c.gl) {
            EXPECT_EQ(g_pEngine->m_nScreenFormat, PIXFMT_X8R8G8B8);
        }
        delete g_pEngine;
        g_pEngine = nullptr;
        port::DestroyMainWindow();
    }
    g_pConfig = saved;
}

// When the OpenGL device cannot start and nobody asked for the null device,
// the player is told why through the message box (stderr without a viewer)
// and start-up fails: no engine stands in that draws nothing.
TEST(GLStartup, ADisplayThatCannotStartIsReportedWithItsReasonAndStopsTheStart)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    kvtest::RenderScope render;
    PConfig config;
    std::snprintf(config.m_sDDrawDevice, sizeof config.m_sDDrawDevice, "Primary Display Driver");
    config.m_nDDrawWidth = 643;
    config.m_nDDrawHeight = 481;
    config.m_nDDrawDepth = 24;
    PConfig* saved = g_pConfig;
    g_pConfig = &config;
    struct Case
    {
        const char* what;
        const char* variable; // set for the case (null: none)
        const char* value;
        bool window; // the program opened its window first
        bool fullScreen;
        const char* reason;
    };
    const Case cases[] = {
        { "no display", "DISPLAY", nullptr, false, false, "no display to open a window on" },
        { "a display driver without OpenGL", "SDL_VIDEODRIVER", "dummy", true, false,
            "the display offers no OpenGL context" },
        { "OpenGL below 2.1", "MESA_GL_VERSION_OVERRIDE", "2.0", true, false,
            "below the 2.1 the game needs" },
        { "a full-screen mode the display refuses", nullptr, nullptr, true, true,
            "the display refused the mode 643 x 481 x 24" },
    };
    for (const Case& c : cases) {
        kvtest::LogCapture log;
        ScopedEnv render("KV_RENDER", "");
        ScopedEnv viewer("KV_NO_VIEWER", "1");
        std::unique_ptr<ScopedEnv> env, wayland;
        if (c.variable)
            env = std::make_unique<ScopedEnv>(c.variable, c.value);
        if (!c.window)
            wayland = std::make_unique<ScopedEnv>("WAYLAND_DISPLAY", nullptr);
        if (c.window) {
            ASSERT_TRUE(port::CreateMainWindow("Sim", 643, 481, false)) << c.what;
        }
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(InitD3DEngine(true, 0, 0, 0, c.fullScreen), 2) << c.what;
        const std::string told = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_pEngine, nullptr) << c.what;
        EXPECT_NE(told.find("The display could not be started: "), std::string::npos)
            << c.what << ": " << told;
        EXPECT_NE(told.find(c.reason), std::string::npos) << c.what << ": " << told;
        EXPECT_NE(log.Text().find("Error creating D3D Engine"), std::string::npos) << c.what;
        EXPECT_EQ(log.Text().find("Render device: null"), std::string::npos) << c.what;
        delete g_pEngine;
        g_pEngine = nullptr;
        port::DestroyMainWindow();
    }
    g_pConfig = saved;
}

// Every texture format the device offers reaches the screen with its colour
// (to the precision of the format), and a mip-mapped checkerboard drawn small
// shows the grey of its smaller levels where a plain one shows its squares.
TEST_F(GLScreen, EveryTextureFormatAndMipLevelsShowTheirColours)
{
    struct Case
    {
        int32_t format;
        int32_t use;
        int r, g, b;
    };
    // The source colour is (200, 100, 50); luminance formats take its red.
    const Case cases[] = {
        { PIXFMT_L8, IMAGE_USE_TEXTURE_MAP, 200, 200, 200 },
        { PIXFMT_A8L8, LUMINANCE_ALPHA, 200, 200, 200 },
        { PIXFMT_R8G8B8, IMAGE_USE_TEXTURE_MAP, 200, 100, 50 },
        { PIXFMT_X8R8G8B8, IMAGE_USE_TEXTURE_MAP, 200, 100, 50 },
        { PIXFMT_A8R8G8B8, TEXTURE_ALPHA, 200, 100, 50 },
        { PIXFMT_X1R5G5B5, IMAGE_USE_TEXTURE_MAP, 200, 100, 50 },
        { PIXFMT_R5G6B5, IMAGE_USE_TEXTURE_MAP, 200, 100, 50 },
        { PIXFMT_A1R5G5B5, TEXTURE_ALPHA, 200, 100, 50 },
        { PIXFMT_A4R4G4B4, TEXTURE_ALPHA, 200, 100, 50 },
    };
    std::vector<uint8_t> bgra;
    for (int i = 0; i < 16; ++i)
        bgra.insert(bgra.end(), { 50, 100, 200, 255 });
    std::vector<TPtr<BImage>> images(std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        images[i]
            = m_engine->CreateImageFromPixels(bgra.data(), 4, 4, 4, 16, cases[i].use, cases[i].format, 0, 0);
        ASSERT_TRUE(images[i]) << "format " << cases[i].format;
        EXPECT_EQ(images[i]->m_eFmt, cases[i].format);
    }
    auto checker = [](int x, int y) { return ((x / 4) ^ (y / 4)) & 1 ? 0xFFFFFFu : 0u; };
    TPtr<BImage> plain, mipped;
    plain = Picture(m_engine, 64, 64, IMAGE_USE_TEXTURE_MAP, checker);
    std::vector<uint8_t> board(64 * 64 * 4);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int k = 0; k < 4; ++k)
                board[(y * 64 + x) * 4 + k] = static_cast<uint8_t>(k == 3 ? 255 : checker(x, y) & 0xFF);
    mipped = m_engine->CreateImageFromPixels(
        board.data(), 4, 64, 64, 256, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8, IMAGE_FLAG_MIPMAP, 0);
    ASSERT_TRUE(mipped);
    EXPECT_TRUE(mipped->IsMipmapped());

    m_engine->BeginFrame(nullptr);
    m_engine->Begin2D();
    ClearScreen(0xFF000000u);
    const UColor white(0xFFFFFFFFu);
    for (size_t i = 0; i < std::size(cases); ++i) {
        URect box;
        box.Set(20 + static_cast<int32_t>(i) * 30, 20, 40 + static_cast<int32_t>(i) * 30, 40);
        m_engine->DrawTexturedRect(&box, &white, images[i].Get(), 0, 0, 1, 1, false);
    }
    URect small;
    small.Set(100, 100, 104, 104);
    // Point sampling within a level: only the levels can make grey.
    m_engine->SetMinFilter(false, 0);
    m_engine->DrawTexturedRect(&small, &white, mipped.Get(), 0, 0, 1, 1, false);
    small.Offset(20, 0);
    m_engine->DrawTexturedRect(&small, &white, plain.Get(), 0, 0, 1, 1, false);
    Capture();
    m_engine->EndFrame();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(
            Near(Pixel(30 + static_cast<int32_t>(i) * 30, 30), cases[i].r, cases[i].g, cases[i].b, 16))
            << "format " << cases[i].format;
    // 64 texels on 4 pixels: the mip levels average the squares to grey.
    EXPECT_TRUE(Near(Pixel(101, 101), 128, 128, 128, 40));
    // Without levels, point sampling keeps one texel: black or white.
    const uint32_t plainPixel = Pixel(121, 101);
    EXPECT_TRUE(plainPixel == 0u || plainPixel == 0xFFFFFFu) << std::hex << plainPixel;
    for (TPtr<BImage>& image : images)
        image.Release();
}

// A frame drawn into an image: the 2D viewport is the image's, and the end
// of the frame copies the top-left corner of that size into the image, in
// the image's own format.
TEST_F(GLScreen, AFrameIntoAnImageLandsInTheImage)
{
    struct Case
    {
        int32_t format;
        uint32_t expected;
    };
    const Case cases[] = { { PIXFMT_X8R8G8B8, 0x00C86432u }, { PIXFMT_R5G6B5, 0x00C86430u } };
    for (const Case& c : cases) {
        TPtr<BImage> target;
        target = m_engine->CreateImage(64, 32, IMAGE_USE_TEXTURE_MAP, c.format, IMAGE_FLAG_TARGET, 0, 1);
        ASSERT_TRUE(target);
        m_engine->BeginFrame(target.Get());
        m_engine->Begin2D();
        EXPECT_EQ(m_engine->m_rViewport.Width(), 64);
        EXPECT_EQ(m_engine->m_rViewport.Height(), 32);
        ClearScreen(0xFF000000u);
        URect box;
        box.Set(8, 4, 64, 32);
        const UColor colour(0xFFC86432u);
        m_engine->DrawTexturedRect(&box, &colour, nullptr, 0, 0, 1, 1, false);
        m_engine->EndFrame();
        EXPECT_EQ(m_engine->m_pTarget, nullptr);
        UColor got;
        target->GetPixel(8, 4, &got);
        EXPECT_EQ(got.GetValue() & 0xFFFFFFu, c.expected) << "format " << c.format;
        target->GetPixel(7, 4, &got);
        EXPECT_EQ(got.GetValue() & 0xFFFFFFu, 0u) << "format " << c.format;
        target->GetPixel(63, 31, &got);
        EXPECT_EQ(got.GetValue() & 0xFFFFFFu, c.expected) << "format " << c.format;
    }
}
