/*
 * Runs the render engine on a null device that records calls instead of drawing, and checks what
 * reaches that device. A test makes a BNullEngine, puts it in g_pEngine, brackets its drawing with
 * BeginFrame and EndFrame, then reads back the recorded calls, the present count, the surface
 * count or the engine's own frame statistics. The startup tests go through InitD3DEngine instead,
 * which takes its settings from g_pConfig and leaves the new engine in g_pEngine. These globals
 * are shared by all tests in the program, so each test that sets one must put it back or clear it
 * at its end.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PConfig.h"
#include "engine/UObjectStore.h"
#include "render/BEngineStartup.h"
#include "render/BImage.h"
#include "render/BNullEngine.h"
#include "render/BNullVertexList.h"
#include "scene/RLightObject.h"
#include "scene/RViewport.h"
#include "support/ExpectFatal.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/TempFolder.h"
#include "ui/ICmpsitr.h"

namespace {

// Gives each test a fresh 640 x 480, 32-bit engine with the default capabilities. m_render is
// declared before m_engine, so it is built before the engine and is still alive while the
// destructor body deletes the engine.
class NullEngine : public ::testing::Test
{
protected:
    // On the heap: the fatal-error path deletes the engine in g_pEngine.
    NullEngine()
        : m_engine(*new BNullEngine(640, 480, 32, false, port::NullRenderDefaultCaps()))
    {
        g_pEngine = &m_engine;
    }
    ~NullEngine() override
    {
        // Deleted through the reference, then cleared in g_pEngine, so that no later test finds a
        // dangling pointer; the first startup test expects it to be null.
        delete &m_engine;
        g_pEngine = nullptr;
    }

    port::NullRender& Device() { return *m_engine.m_pDevice; }

    kvtest::RenderScope m_render;
    BNullEngine& m_engine;
};

// A 2 x 2 uncompressed 24-bit Targa, bottom-up.
std::vector<uint8_t> Targa()
{
    // The 18-byte header says type 2 (uncompressed colour), width 2, height 2 and 24 bits, with a
    // descriptor of 0 for bottom-up rows. Twelve bytes of b, g, r follow, with reds 30 and 31 in
    // the file's first row, which is the bottom of the picture, and 32 and 33 in the top row.
    std::vector<uint8_t> t = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 24, 0 };
    for (int i = 0; i < 4; ++i)
        t.insert(t.end(), { 10, 20, static_cast<uint8_t>(30 + i) });
    return t;
}

} // namespace

TEST_F(NullEngine, ReportsAPlainFixedFunctionDevice)
{
    EXPECT_TRUE(m_engine.m_bReady);
    EXPECT_EQ(m_engine.m_nStageCnt, 2);
    EXPECT_TRUE(m_engine.m_bMultiTexture);
    EXPECT_EQ(m_engine.m_nScreenFormat, PIXFMT_X8R8G8B8);
    EXPECT_FALSE(m_engine.m_bBumpEnvMapCap);
    EXPECT_FALSE(m_engine.m_bDotProduct3Cap);
    // A bump map has no format on this device: no image, no crash.
    EXPECT_EQ(m_engine.CreateImage(64, 64, BUMP_MAP, 0, 0, 0, 1), nullptr);
}

TEST_F(NullEngine, ViewportCentresUseTheDevicePixelOffsets)
{
    URect r;
    r.Set(10, 20, 110, 220);
    m_engine.SetViewport3D(r);
    // The midpoint plus 0.05: (10 + 110) / 2 = 60 and (20 + 220) / 2 = 120.
    EXPECT_FLOAT_EQ(m_engine.m_fCenterX, 60.05f);
    EXPECT_FLOAT_EQ(m_engine.m_fCenterY, 120.05f);
}

namespace {

// The top handler: notes each 0xF800 with what it saw while it was delivered.
class FrameWatcher : public IHandler
{
public:
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override
    {
        // Other messages are ignored, so the number of entries equals the number of end-of-frame
        // messages.
        if (id != 0xF800)
            return;
        // The lock and the present count are read here, during delivery, because both may differ
        // once EndFrame has returned. This is how the test can tell whether the message came
        // before or after the present.
        m_aSeen.push_back(
            { source, param, extra, g_pCmpsitr && g_pCmpsitr->m_bLocked, m_pDevice->GetPresentCount() });
    }
    struct Seen
    {
        intptr_t source, param, extra;
        bool locked;
        int32_t presented;
    };
    std::vector<Seen> m_aSeen;
    // Read without a null check, so it must point at the current engine's device before the first
    // 0xF800 arrives.
    port::NullRender* m_pDevice = nullptr;
};

} // namespace

// Overlays must not invalidate the screen while the end-of-frame message is
// handled, and the message follows the present except on a device without a
// z-buffer, where it comes first.
TEST(NullEngineFrame, EndFrameTellsTheTopHandlerWithTheCompositorLocked)
{
    kvtest::RenderScope render;
    ICmpsitr compositor;
    g_pCmpsitr = &compositor;
    compositor.Push(false);
    // Pushed after the compositor, so the watcher is the top handler and gets the message.
    FrameWatcher watcher;
    watcher.Push(false);
    struct Case
    {
        const char* what;
        bool zBufferless;
        int32_t presentedWhenTold;
    };
    const Case cases[] = {
        { "z-buffer device: after presenting", false, 1 },
        { "z-bufferless device: before presenting", true, 0 },
    };
    for (const Case& c : cases) {
        port::NullRenderCaps caps = port::NullRenderDefaultCaps();
        caps.zBufferlessHSR = c.zBufferless;
        BNullEngine* engine = new BNullEngine(640, 480, 32, false, caps);
        g_pEngine = engine;
        // Each case has its own engine and therefore its own device, whose present count starts at
        // 0.
        watcher.m_pDevice = engine->m_pDevice;
        watcher.m_aSeen.clear();
        engine->BeginFrame(nullptr);
        engine->EndFrame();
        // Stops the test unless there is exactly one entry, as the next line indexes it.
        ASSERT_EQ(watcher.m_aSeen.size(), 1u) << c.what;
        const FrameWatcher::Seen& seen = watcher.m_aSeen[0];
        EXPECT_EQ(seen.source, reinterpret_cast<intptr_t>(engine)) << c.what;
        EXPECT_EQ(seen.param, 0) << c.what;
        EXPECT_EQ(seen.extra, 0) << c.what;
        EXPECT_TRUE(seen.locked) << c.what;
        EXPECT_EQ(seen.presented, c.presentedWhenTold) << c.what;
        // The lock lasts only for the delivery: it is off again when EndFrame returns.
        EXPECT_FALSE(compositor.m_bLocked) << c.what;
        EXPECT_EQ(engine->m_pDevice->GetPresentCount(), 1) << c.what;

        // A frame drawn into an image presents nothing and sends nothing.
        BImage* target = engine->CreateImage(64, 64, IMAGE_USE_TEXTURE_MAP, 0, IMAGE_FLAG_TARGET, 0, 1);
        ASSERT_NE(target, nullptr);
        engine->BeginFrame(target);
        engine->EndFrame();
        // Still the one message and the one present of the screen frame before.
        EXPECT_EQ(watcher.m_aSeen.size(), 1u) << c.what;
        EXPECT_EQ(engine->m_pDevice->GetPresentCount(), 1) << c.what;
        delete target;
        delete engine;
        g_pEngine = nullptr;
    }
    // Both handlers are local objects, so they are taken out of the handler chain before they go
    // out of scope.
    watcher.Unlink();
    compositor.Unlink();
    g_pCmpsitr = nullptr;
}

TEST_F(NullEngine, ImagesAndVertexListsLiveInMemoryAndDrawsAreCounted)
{
    BImage* target = m_engine.CreateImage(256, 128, IMAGE_USE_TEXTURE_MAP, 0, IMAGE_FLAG_TARGET, 0, 1);
    ASSERT_NE(target, nullptr);
    BImage* mipped = m_engine.CreateImage(256, 64, IMAGE_USE_TEXTURE_MAP, 0, IMAGE_FLAG_MIPMAP, 0, 1);
    ASSERT_NE(mipped, nullptr);
    // Halving 256 x 64 five times gives 8 x 2 as the sixth and last level. The chain stops there;
    // going on to 1 x 1 would take 9 levels.
    EXPECT_EQ(static_cast<BNullImage*>(mipped)->GetLevelCount(), 6);
    const std::vector<uint8_t> grey(16, 128);
    BImage* fromPixels = m_engine.CreateImageFromPixels(grey.data(), 1, 4, 4, 4, LIGHT_MAP, 0, 0, 0);
    ASSERT_NE(fromPixels, nullptr);
    EXPECT_EQ(fromPixels->m_eFmt, PIXFMT_L8);
    // One surface per image: the levels of the mipped image do not count separately.
    EXPECT_EQ(Device().GetSurfaceCount(), 3);

    BVertexList* list = m_engine.CreateVertexList(VERTEX_COLOR, 1, 300);
    // Vertices are added between Lock and Unlock, and drawing starts after the Unlock.
    list->Lock();
    for (int i = 0; i < 200; ++i)
        list->AddVertex(RVector3(static_cast<float>(i), 0, 0), 0xFFFFFFFFu, 0.0f, 0.0f);
    list->Unlock();

    m_engine.BeginFrame(nullptr);
    m_engine.Begin3D(nullptr);
    m_engine.DrawTriangleList(list, 0, 9);
    m_engine.DrawTriangleFan(nullptr, 0, 6); // no list: counted, not drawn
    m_engine.SubmitVertices(list, 100, 50);
    m_engine.DrawTriangleList(list, 120, 30);
    // The device gets the start relative to the submitted range: 120 - 100 = 20. The draw ends at
    // 120 + 30 = 150, exactly the end of the range 100 to 150, which is still allowed.
    EXPECT_EQ(Device().FindLast("DrawTriangleList")->i[0], 20);
    m_engine.Begin2D();
    m_engine.BeginLineList();
    // Five points in a line list make two lines; the fifth has no partner and adds nothing to the
    // count.
    for (int i = 0; i < 5; ++i)
        m_engine.AddVertex(i, i, 0.0f, 0.0f);
    m_engine.EndPrimitive();
    URect rect;
    rect.Set(0, 0, 10, 10);
    const UColor white(0xFFFFFFFFu);
    m_engine.DrawTexturedRect(&rect, &white, nullptr, 0, 0, 1, 1, false);
    const port::NullRenderCall* quad = Device().FindLast("DrawTexturedRect");
    // The corners are moved by half a pixel on their way to the device: 0 becomes -0.5 and 10
    // becomes 9.5.
    EXPECT_EQ(quad->f[0], -0.5f);
    EXPECT_EQ(quad->f[2], 9.5f);
    m_engine.DrawTexturedRect(&rect, &white, nullptr, 0.0f, 0.0f, 1.0f, 1.0f, true);
    const port::NullRenderCall* uv = Device().FindLast("TexturedRectUV");
    EXPECT_EQ(uv->f[0], 0.0f); // turned: the top-left corner shows (left u, bottom v)
    EXPECT_EQ(uv->f[1], 1.0f);
    m_engine.EndFrame();
    EXPECT_EQ(Device().GetPresentCount(), 1);
    EXPECT_EQ(Device().CountCalls("DrawFan"), 0);

    // In order: 9 list vertices make 3 triangles, a fan of 6 makes 4, 30 list vertices make 10,
    // and the two rectangles make 2 each, 21 in all. The fan without a list is included although
    // the device never saw it.
    EXPECT_EQ(m_engine.m_aFrameStats[FRAME_STAT_TRIANGLES], 3 + 4 + 10 + 2 + 2);
    EXPECT_EQ(m_engine.m_aFrameStats[FRAME_STAT_LINES], 2);
    m_engine.BeginFrame(target);
    // BeginFrame moves the finished count to the previous-frame slot and starts again from 0, so
    // the totals above have to be read before it.
    EXPECT_EQ(m_engine.m_aFrameStats[FRAME_STAT_PREV_TRIANGLES], 21);
    EXPECT_EQ(m_engine.m_aFrameStats[FRAME_STAT_TRIANGLES], 0);
    m_engine.Begin2D();
    // With an image as target, the 2D viewport is the image's 256 pixels wide, not the screen's
    // 640.
    EXPECT_EQ(m_engine.m_rViewport.right, 256);
    m_engine.EndFrame();
    EXPECT_EQ(Device().GetPresentCount(), 1);

    // One vertex more than the draw that passed: 120 + 31 = 151 lies beyond the submitted end of
    // 150. The range is submitted again inside the block so that the check works against these
    // numbers.
    EXPECT_FATAL(
        {
            m_engine.SubmitVertices(list, 100, 50);
            m_engine.DrawTriangleList(list, 120, 31);
        },
        "nStart + nCount > nSubmitEnd");

    delete list;
    delete target;
    delete mipped;
    delete fromPixels;
    EXPECT_EQ(Device().GetSurfaceCount(), 0);
}

// A light that is switched off gets no slot and leaves the table as it was,
// even with slots free; switched on again it takes the first free one.
TEST_F(NullEngine, ASwitchedOffLightGetsNoSlot)
{
    RLightObject on(RLIGHT_POINT, RVector3(0, 0, 0), RVector3(1, 1, 1), RVector3(0, 0, 1), 100);
    RLightObject off(RLIGHT_POINT, RVector3(0, 0, 0), RVector3(1, 1, 1), RVector3(0, 0, 1), 100);
    off.m_uFlags |= RLIGHT_FLAG_OFF;
    EXPECT_EQ(m_engine.AddLight(&on), 0);
    // Taken after the first light is in, so any further LightEnable call caused by the
    // switched-off one would show.
    const int32_t enabled = Device().CountCalls("LightEnable");
    EXPECT_EQ(m_engine.AddLight(&off), -1);
    EXPECT_FALSE(m_engine.m_bLightsChanged);
    EXPECT_EQ(m_engine.m_aLights[1], nullptr);
    EXPECT_EQ(Device().CountCalls("LightEnable"), enabled);
    off.m_uFlags &= ~RLIGHT_FLAG_OFF;
    EXPECT_EQ(m_engine.AddLight(&off), 1);
    // The engine's table holds pointers to these local lights and the engine outlives the test
    // body, so the table is emptied before they go out of scope.
    m_engine.ClearLights();
}

TEST_F(NullEngine, FogAmbientAndBillboardsFollowTheDeviceRules)
{
    m_engine.m_bLODFog = true;
    m_engine.m_bLODTableFog = true;
    m_engine.SetFogRange(100.0f, 600.0f);
    const port::NullRenderCall* fog = Device().FindLast("FogRange");
    // In this fog mode the distances arrive divided by 1000 with 0.5 added: 100 gives 0.6 and 600
    // gives 1.1.
    EXPECT_NEAR(fog->f[0], 0.6f, 1e-6);
    EXPECT_NEAR(fog->f[1], 1.1f, 1e-6);
    m_engine.SetFogDensity(0.02f);
    EXPECT_EQ(Device().FindLast("FogDensity")->f[0], 0.5f);
    m_engine.SetAmbient(RVector3(1.0f, 0.5f, 0.0f));
    // Channels are cut, not rounded: 0.5 * 255 = 127.5 becomes 0x7F. The alpha is full.
    EXPECT_EQ(Device().FindLast("Ambient")->i[0], 0xFFFF7F00);
    m_engine.m_bLODFog = false;
    // Asking for fog has no effect while m_bLODFog is off.
    m_engine.SetFogEnable(true);
    EXPECT_FALSE(m_engine.m_bFog);

    BBillboard b[2] = {};
    b[0].position = RVector3(0, 0, 10);
    b[0].width = 2;
    b[0].height = 4;
    // A rising billboard stands on its position: with width 2 and height 4 at (0, 0, 10) it spans
    // x from -1 to 1 and y from 0 to 4. Vertices 0 and 2, checked below, are its opposite corners.
    b[0].flags = BILLBOARD_RISE;
    b[0].topV = 0.0f;
    b[1].flags = BILLBOARD_HIDDEN;
    m_engine.BeginFrame(nullptr);
    m_engine.DrawBillboards(b, 2);
    BNullVertexList* list = m_engine.GetDefaultVertices();
    // Four vertices for one billboard; the hidden second one adds none.
    ASSERT_EQ(list->m_nCount, 4);
    list->Lock();
    RVector3 p;
    uint32_t c;
    float u, v;
    list->GetVertex(0, &p, &c, &u, &v);
    EXPECT_EQ(p, RVector3(-1, 4, 10));
    list->GetVertex(2, &p, &c, &u, &v);
    EXPECT_EQ(p, RVector3(1, 0, 10));
    list->Unlock();
    // Drawing billboards must leave the transform stack as deep as it found it.
    EXPECT_EQ(m_engine.GetTransformDepth(), 0);
    m_engine.EndFrame();
}

TEST_F(NullEngine, LoadsImageFilesOnceAndSharesThemByName)
{
    kvtest::ScratchFolder folder;
    folder.Write("Gauge.tga", Targa());
    BImage* image = m_engine.LoadImage(&folder.Path(), "Gauge", INTERFACE, 0, 0, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_nWidth, 2);
    UColor colour;
    image->GetPixel(0, 0, &colour); // the file's last row comes first
    EXPECT_EQ(colour.GetRed(), 32);
    // The second request finds the image by name and returns the same pointer, so the device is
    // asked to load only once.
    EXPECT_EQ(m_engine.LoadImage(&folder.Path(), "Gauge", INTERFACE, 0, 0, 0), image);
    EXPECT_EQ(Device().CountCalls("LoadImage"), 1);
    EXPECT_EQ(m_engine.LoadImage(&folder.Path(), "Missing", INTERFACE, 0, 0, 0), nullptr);

    // A Targa cut short is logged and reads as missing.
    std::vector<uint8_t> cut = Targa();
    // Three bytes are one 24-bit pixel: the header still promises four, but only three follow.
    cut.resize(cut.size() - 3);
    folder.Write("Cut.tga", cut);
    EXPECT_EQ(m_engine.LoadImage(&folder.Path(), "Cut", INTERFACE, 0, 0, 0), nullptr);
    // Loaded images are shared through the registry, so this one is taken out before the delete;
    // otherwise a later lookup could return a freed image.
    g_pObjectRegistry->RemoveObject(nullptr, image, BImageSignature);
    delete image;
}

// Image blits land at the viewport's offset, clipped; equal sizes take the
// fast copy, others the scaling one; nothing left after clipping is a logged
// failure.
TEST_F(NullEngine, RenderImageOffsetsClipsAndPicksTheBlit)
{
    kvtest::LogCapture log;
    BImage* gauge = m_engine.CreateImage(10, 10, IMAGE_USE_OFFSCREEN, 0, 0, 0, 1);
    ASSERT_NE(gauge, nullptr);
    // The name is needed for the last check, where the failure message quotes it.
    gauge->SetName("Gauge");
    URect view;
    view.Set(100, 50, 300, 250);
    RViewport viewport(view);
    m_engine.BeginFrame(nullptr);
    m_engine.Begin3D(&viewport);
    struct Case
    {
        const char* what;
        URect source, dest;
        const char* blit;
        URect landed;
    };
    // The viewport starts at (100, 50), so a destination at x 535 lands at 635 and is cut at the
    // screen's 640, not at the viewport's right edge of 300. Clipping an equal-sized blit still
    // leaves the fast copy; only a real difference in size, 11 against 10, gives the stretch.
    const Case cases[] = {
        { "same size", { 0, 0, 10, 10 }, { 0, 0, 10, 10 }, "BlitFast", { 100, 50, 110, 60 } },
        { "one pixel wider", { 0, 0, 10, 10 }, { 0, 0, 11, 10 }, "BlitStretch", { 100, 50, 111, 60 } },
        { "clipped at the screen's right", { 0, 0, 10, 10 }, { 535, 0, 545, 10 }, "BlitFast",
            { 635, 50, 640, 60 } },
    };
    for (const Case& c : cases) {
        Device().ClearCalls();
        m_engine.RenderImage(gauge, &c.source, &c.dest, 0, 0.0f);
        const port::NullRenderCall* call = Device().FindLast(c.blit);
        ASSERT_NE(call, nullptr) << c.what;
        EXPECT_EQ(call->i[0], c.landed.left) << c.what;
        EXPECT_EQ(call->i[1], c.landed.top) << c.what;
        EXPECT_EQ(call->i[2], c.landed.right) << c.what;
        EXPECT_EQ(call->i[3], c.landed.bottom) << c.what;
    }
    Device().ClearCalls();
    // After the offset this spans x from -100 to -50, wholly left of the screen.
    const URect source = { 0, 0, 10, 10 }, outside = { -200, 0, -150, 10 };
    m_engine.RenderImage(gauge, &source, &outside, 0, 0.0f);
    EXPECT_EQ(Device().CountCalls("BlitFast") + Device().CountCalls("BlitStretch"), 0);
    EXPECT_NE(log.Text().find("BD3DEngine::RenderImage() failed: Gauge\r\n"), std::string::npos);
    m_engine.EndFrame();
    delete gauge;
}

TEST(NullEngineFrameBuffer, CopiesClampToScreenAndImageAndBadRectanglesAreFatal)
{
    kvtest::RenderScope render;
    BNullEngine* engine = new BNullEngine(800, 600, 32, false, port::NullRenderDefaultCaps());
    g_pEngine = engine;
    // The format is given explicitly to match the 32-bit screen, which is what selects the direct
    // copy. The image is larger than the 800 x 600 screen, so the screen sets the limits.
    BImage* big = engine->CreateImage(1024, 1024, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8, 0, 0, 1);
    ASSERT_NE(big, nullptr);
    engine->GetFrameBuffer(big, nullptr, nullptr);
    const port::NullRenderCall* copy = engine->m_pDevice->FindLast("CopyFrameBuffer");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->i[2], 800);
    EXPECT_EQ(copy->i[3], 600);
    // Another format: the whole image through the device-context copy.
    BImage* grey = engine->CreateImage(64, 64, LIGHT_MAP, 0, 0, 0, 1);
    engine->GetFrameBuffer(grey, nullptr, nullptr);
    EXPECT_EQ(engine->m_pDevice->CountCalls("CopyFrameBufferDC"), 1);
    delete grey;

    struct Case
    {
        URect source;
        UPoint corner;
        const char* message;
    };
    // The first three rows break the screen's bounds by one pixel; the rest have a valid source
    // but a corner that puts it outside the image, for example 1000 + 100 = 1100 against a width
    // of 1024.
    const Case cases[] = {
        { { 0, 0, 801, 10 }, { 0, 0 }, "nRectRight > nWidth" },
        { { -1, 0, 10, 10 }, { 0, 0 }, "nRectLeft < 0" },
        { { 0, 0, 10, 601 }, { 0, 0 }, "nRectBottom > nHeight" },
        { { 0, 0, 100, 10 }, { 1000, 0 }, "nRectRight > nImageWidth" },
        { { 0, 0, 10, 100 }, { 0, 1000 }, "nRectBottom > nImageHeight" },
        { { 0, 0, 10, 10 }, { 0, -1 }, "nRectTop < 0" },
    };
    for (const Case& c : cases) {
        URect source = c.source;
        UPoint corner = c.corner;
        EXPECT_FATAL(engine->GetFrameBuffer(big, &source, &corner), c.message);
    }
    delete big;
    delete engine;
    g_pEngine = nullptr;
}

TEST(RenderStartup, ChoosesTheNullDeviceBySettingOrEnvironment)
{
    {
        // The environment variable wins over the device name in the settings.
        ScopedEnv env("KV_RENDER", "null");
        EXPECT_EQ(SelectRenderDevice("Primary Display Driver"), ERenderDevice::Null);
    }
    {
        ScopedEnv env("KV_RENDER", "");
        EXPECT_EQ(SelectRenderDevice("null"), ERenderDevice::Null);
        EXPECT_EQ(SelectRenderDevice("Primary Display Driver"), ERenderDevice::OpenGL);
    }
    EXPECT_EQ(g_pEngine, nullptr);
    PConfig* saved = g_pConfig;
    g_pConfig = nullptr;
    // Without a configuration startup fails and returns 1; success is 0.
    EXPECT_EQ(InitD3DEngine(true, 0, 0, 0, true), 1);
    PConfig config;
    std::snprintf(config.m_sDDrawDevice, sizeof config.m_sDDrawDevice, "null");
    config.m_nDDrawWidth = 800;
    config.m_nDDrawHeight = 600;
    config.m_nDDrawDepth = 16;
    config.m_nLODBias = 5;
    g_pConfig = &config;
    kvtest::RenderScope render;
    EXPECT_EQ(InitD3DEngine(true, 0, 0, 0, true), 0);
    ASSERT_NE(g_pEngine, nullptr);
    EXPECT_EQ(g_pEngine->m_nWidth, 800);
    EXPECT_EQ(g_pEngine->m_nScreenFormat, PIXFMT_R5G6B5);
    EXPECT_EQ(g_pEngine->m_fMipBias, 2.0f);
    // A second call while the engine exists also succeeds.
    EXPECT_EQ(InitD3DEngine(true, 0, 0, 0, true), 0);
    delete g_pEngine;
    g_pEngine = nullptr;
    // The configuration is a local object, so the global must not keep pointing at it.
    g_pConfig = saved;
}

// Every object store the engine starts on gets the image record procedures,
// also a new store that happens to sit where an earlier one was freed.
TEST(RenderStartup, EachNewObjectStoreGetsTheImageRecords)
{
    PConfig config;
    std::snprintf(config.m_sDDrawDevice, sizeof config.m_sDDrawDevice, "null");
    config.m_nDDrawWidth = 640;
    config.m_nDDrawHeight = 480;
    config.m_nDDrawDepth = 16;
    PConfig* savedConfig = g_pConfig;
    UObjectStore* savedStore = g_pObjectStore;
    g_pConfig = &config;
    kvtest::RenderScope render;
    for (int start = 0; start < 3; ++start) {
        g_pObjectStore = new UObjectStore;
        ASSERT_FALSE(g_pObjectStore->IsTypeRegistered(BImageSignature));
        ASSERT_EQ(InitD3DEngine(true, 0, 0, 0, false), 0);
        EXPECT_TRUE(g_pObjectStore->IsTypeRegistered(BImageSignature)) << "start " << start;
        // The engine goes before the store it was started on.
        delete g_pEngine;
        g_pEngine = nullptr;
        // A second start on the same store must not register them twice.
        ASSERT_EQ(InitD3DEngine(true, 0, 0, 0, false), 0);
        delete g_pEngine;
        g_pEngine = nullptr;
        delete g_pObjectStore;
    }
    // The last store was deleted in the loop, so g_pObjectStore dangles until this line.
    g_pObjectStore = savedStore;
    g_pConfig = savedConfig;
}
