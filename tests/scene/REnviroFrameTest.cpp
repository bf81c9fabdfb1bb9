// The environment's frame on the null device: light, sky colours and fog by
// the sun's height, the moon's light by its phase, the view under water, the
// water clip plane, rain under a front and the reflection texture's pace.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/UFileProfile.h"
#include "render/BVertexList.h"
#include "scene/RCloudLayer.h"
#include "scene/RCylinderLayer.h"
#include "scene/REnviroHooks.h"
#include "scene/REnviroMgr.h"
#include "scene/RLandTerrain.h"
#include "scene/RLightObject.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/RSeaTerrain.h"
#include "scene/RSkyDome.h"
#include "scene/RSphere.h"
#include "support/EnvironmentScene.h"
#include "support/SceneFixture.h"
#include "support/TempFolder.h"
#include "support/TestWorld.h"

namespace {

uint32_t VertexColour(RSphere* s, int i)
{
    RVector3 p;
    uint32_t c = 0;
    s->m_pVertexList->Lock();
    s->m_pVertexList->GetVertex(i, &p, &c);
    s->m_pVertexList->Unlock();
    return c;
}

class EnvironmentFrame : public kvtest::SceneFixture
{
protected:
    EnvironmentFrame() { m_engine.m_bLODFog = true; }

    std::unique_ptr<kvtest::EnvironmentScene> View(const kvtest::SkyState& sky, bool reflection = true)
    {
        std::unique_ptr<kvtest::EnvironmentScene> view(new kvtest::EnvironmentScene(640, 480, reflection));
        view->SetSky(sky);
        view->Build();
        return view;
    }
};

TEST_F(EnvironmentFrame, LightSkyAndDayFactorFollowTheSunsHeight)
{
    struct Case
    {
        float sun, moon, phase;
        float level, dayFactor;
        uint32_t zenith, horizon;
        bool sunLit, moonLit, defaultLit, stars;
    };
    // Levels: 0.25 L(ambient) + 0.75 L(diffuse), L = 0.3 (r + b) + 0.4 g.
    const Case cases[] = {
        // Full day; exactly 30 degrees is still day.
        { 60, -30, 0.5f, 0.7125f, 1.0f, 0xFF80C0F0u, 0xFFD0E0F0u, true, false, false, false },
        { 30, -30, 0.5f, 0.7125f, 1.0f, 0xFF80C0F0u, 0xFFD0E0F0u, true, false, false, false },
        // Half-way up the morning: sunrise and day colours mixed evenly.
        { 15, -30, 0.5f, 0.572875f, 2.0f / 3.0f, 0xFF90B8E8u, 0xFFD0B898u, true, false, false, true },
        // At -15 degrees the twilight sits at its night end with the sun lit.
        { -15, -30, 0.5f, 0.036875f, 0.0f, 0xFF000818u, 0xFF051018u, true, false, false, true },
        // Night without the moon: the faint default light.
        { -30, -30, 0.5f, 0.036875f, 0.0f, 0xFF000818u, 0xFF051018u, false, false, true, true },
        // A full moon high up lights the night; a new one gives no light.
        { -30, 40, 0.5f, 0.14f, 0.0f, 0xFF000818u, 0xFF051018u, false, true, false, true },
        { -30, 40, 0.0f, 0.0f, 0.0f, 0xFF000818u, 0xFF051018u, false, true, false, true },
    };
    for (const Case& c : cases) {
        kvtest::SkyState sky;
        sky.sunElevation = c.sun;
        sky.moonElevation = c.moon;
        sky.moonPhase = c.phase;
        auto view = View(sky);
        REnviroMgr& env = view->Env();
        const std::string at = "sun " + std::to_string(c.sun) + " moon " + std::to_string(c.moon);
        EXPECT_NEAR(env.m_fLightLevel, c.level, 1e-4f) << at;
        EXPECT_NEAR(env.m_fLightLevelShaped, std::pow(c.level, 0.66f), 1e-4f) << at;
        EXPECT_NEAR(env.m_fDayFactor, c.dayFactor, 1e-5f) << at;
        EXPECT_EQ(VertexColour(env.m_pSkyDome->m_pUpper, 0), c.zenith) << at;
        EXPECT_EQ(VertexColour(env.m_pSkyDome->m_pUpper, env.m_pSkyDome->m_nRingStart), c.horizon) << at;
        EXPECT_EQ(env.m_LightSet1.fogColor.GetValue(), c.horizon) << at;
        EXPECT_EQ(view->Scene().HasLight(env.m_pSunLight), c.sunLit) << at;
        EXPECT_EQ(view->Scene().HasLight(env.m_pMoonLight), c.moonLit) << at;
        EXPECT_EQ(view->Scene().HasLight(env.m_pDefaultLight), c.defaultLit) << at;
        EXPECT_EQ((env.m_pStarObject->m_uFlags & ROBJ_FLAG_VISIBLE) != 0, c.stars) << at;
        // The camera above the waves draws with the above-water set.
        EXPECT_EQ(env.m_nLightSet, 1) << at;
        EXPECT_FALSE(env.m_bCameraUnderWater);
        // The sun billboard stands 5100 m out towards the sun.
        const RVector3 d = env.m_pSunObject->GetPosition() - view->Camera().GetWorldPosition();
        EXPECT_NEAR(d.y, 5100.0f * std::sin(c.sun / 57.29577f), 0.5f) << at;
    }
}

// With normal maps in the detail settings the scene's bump light is the
// sun while it is up, else the moon, else the faint blue bump light; without
// them the scene has none.
TEST_F(EnvironmentFrame, NormalMapsAreLitByTheSunOrTheMoonWhenTheDetailSettingHasThem)
{
    enum Light { NONE, SUN, MOON, BUMP };
    struct Case
    {
        bool normalMaps;
        float sun, moon;
        Light light;
    };
    const Case cases[] = {
        { false, 40, -30, NONE },
        { true, 40, -30, SUN },
        { true, -5, 20, MOON },
        { true, -30, -30, BUMP },
    };
    for (const Case& c : cases) {
        m_engine.m_bLODNormalMap = c.normalMaps;
        kvtest::SkyState sky;
        sky.sunElevation = c.sun;
        sky.moonElevation = c.moon;
        auto view = View(sky);
        REnviroMgr& env = view->Env();
        env.Update(&view->Camera());
        const RLightObject* expected[] = { nullptr, env.m_pSunLight, env.m_pMoonLight, env.m_pBumpLight };
        EXPECT_EQ(view->Scene().m_pBumpLight, expected[c.light]) << "sun " << c.sun << " moon " << c.moon;
    }
    m_engine.m_bLODNormalMap = false;
}

TEST_F(EnvironmentFrame, TheCamerasFarDistanceIsTheFogEndOfTheVisibility)
{
    struct Case
    {
        const char* weather;
        float start, end;
    };
    const Case cases[] = { { "Visibility=3\r\n", 1500, 9000 }, { "Visibility=9\r\n", 10, 500 } };
    for (const Case& c : cases) {
        TempFolder temp;
        temp.Write("scenario.ini", std::string("[WEATHER]\r\n") + c.weather);
        PPath folder;
        folder.Set(temp.Path().c_str(), nullptr);
        UFileProfile scenario(folder, "scenario.ini");
        ASSERT_TRUE(scenario.Open());
        kvtest::EnvironmentScene view(640, 480);
        view.SetSky(kvtest::SkyState());
        REnviroMgr& env = view.Build(&scenario);
        env.Update(&view.Camera());
        EXPECT_FLOAT_EQ(env.m_LightSet1.fogStart, c.start) << c.weather;
        EXPECT_FLOAT_EQ(env.m_LightSet1.fogEnd, c.end) << c.weather;
        EXPECT_FLOAT_EQ(view.Camera().m_fFar, c.end) << c.weather;
        // Without fronts there is no rain.
        EXPECT_EQ(env.m_pRain->m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY, 0u);
    }
}

TEST_F(EnvironmentFrame, UnderAWaveCrestTheViewTakesTheUnderWaterSet)
{
    auto view = View(kvtest::SkyState());
    REnviroMgr& env = *&view->Env();
    // A swell: the camera stands above sea level but under a crest.
    view->Sim().m_nSeaState = 6;
    view->Sim().UpdateWaves();
    float x = 30.0f, crest = -1e9f;
    for (float probe = 30.0f; probe < 330.0f; probe += 0.5f) {
        const float h = view->Sim().GetWaveHeightAt(probe, -40.0f, nullptr, false);
        if (h > crest) {
            crest = h;
            x = probe;
        }
    }
    ASSERT_GT(crest, 1.0f);
    view->Camera().SetPosition(RVector3(x, crest - 0.5f, -40.0f));
    env.Update(&view->Camera());
    EXPECT_TRUE(env.m_bCameraUnderWater);
    EXPECT_EQ(env.m_nLightSet, 2);
    EXPECT_EQ(env.m_pSunObject->m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY, 0u);
    EXPECT_EQ(env.m_pMoonObject->m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY, 0u);
    // The lower half is the water's colour; the upper half stays the sky's
    // (the camera is not 15 m down); the clouds still show.
    const float k = env.m_fLightLevelShaped;
    const UColor water(0x00, static_cast<int>(std::lround(0x14 + (0x60 - 0x14) * k)),
        static_cast<int>(std::lround(0x1E + (0x84 - 0x1E) * k)), 0xFF);
    EXPECT_EQ(VertexColour(env.m_pSkyDome->m_pLower, 0), water.GetValue());
    EXPECT_EQ(VertexColour(env.m_pSkyDome->m_pUpper, 0), 0xFF80C0F0u);
    EXPECT_NE(env.m_pCloudLayer->m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY, 0u);
    EXPECT_EQ(env.m_LightSet2.fogColor, water);
    EXPECT_FLOAT_EQ(env.m_LightSet2.fogEnd, 100.0f + 50.0f * env.m_fLightLevelShaped);

    // Deeper than 15 m the whole dome is water and the clouds are gone.
    view->Camera().SetPosition(RVector3(x, -20.0f, -40.0f));
    env.Update(&view->Camera());
    EXPECT_EQ(VertexColour(env.m_pSkyDome->m_pUpper, 0), water.GetValue());
    EXPECT_EQ(env.m_pCloudLayer->m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY, 0u);
}

TEST_F(EnvironmentFrame, OnlyObjectsReachingUnderTheFarSeaAreClippedAtTheWater)
{
    auto view = View(kvtest::SkyState());
    REnviroMgr& env = view->Env();
    // The camera looks north and a little up: the water plane in its frame
    // is tilted, unlike the world's level plane.
    env.UpdateWaterPlane(&view->Camera());
    EXPECT_GT(std::fabs(env.m_afWaterPlane[2]), 0.05f);
    RQuad glare(50.0f, 50.0f, 0);
    struct Case
    {
        RVector3 at;
        float radius;
        bool quad;
        bool underWaterCamera;
        bool clipped;
    };
    const Case cases[] = {
        { RVector3(0, 0, 0), 50, false, false, false }, // inside the near square
        { RVector3(2000, 100, 0), 50, false, false, false }, // wholly above the water
        { RVector3(2000, 0, 0), 50, false, false, true }, // a hull far out
        { RVector3(2000, 0, 0), 50, true, false, true }, // a glare quad far out
        { RVector3(2000, 0, 0), 50, false, true, false }, // the camera under water: never
    };
    for (const Case& c : cases) {
        RObject object(ROBJ_TRANSFORM);
        if (c.quad)
            object.m_pGeometry = &glare;
        object.SetPosition(c.at);
        object.UpdateTransform(true);
        object.m_fRadius = c.radius;
        env.m_bCameraUnderWater = c.underWaterCamera;
        Device().ClearCalls();
        env.SetWaterClip(&object);
        object.m_pGeometry = nullptr;
        ASSERT_NE(Device().FindLast("ClipPlaneEnable"), nullptr);
        EXPECT_EQ((m_engine.m_uClipPlaneMask & 1u) != 0, c.clipped) << c.at.x << " " << c.at.y;
        if (!c.clipped)
            continue;
        // A hull is cut at the world's sea level, a quad at the water plane
        // in the camera's frame.
        const port::NullRenderCall* plane = Device().FindLast("ClipPlane");
        ASSERT_NE(plane, nullptr);
        const float level[4] = { 0.0f, 1.0f, 0.0f, 0.0f };
        const float* expected = c.quad ? env.m_afWaterPlane : level;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(plane->f[i], expected[i]) << "quad " << c.quad << " coefficient " << i;
    }
}

TEST_F(EnvironmentFrame, TheReflectionIsRenderedOnceASimulatedMinute)
{
    auto view = View(kvtest::SkyState());
    REnviroMgr& env = view->Env();
    ASSERT_NE(env.m_spReflectionImage.Get(), nullptr);
    ASSERT_EQ(env.m_spReflectionImage->m_eUse, ENVIRO_MAP);
    EXPECT_EQ(env.m_pSea->m_pReflectionImage, env.m_spReflectionImage.Get());
    auto renders = [&]() {
        int n = 0;
        for (const auto& c : Device().GetCalls())
            n += c.op == "SetRenderTarget" && c.i[0] == 256 && c.i[1] == 256;
        return n;
    };
    struct Step
    {
        float timeOfDay;
        bool renders;
    };
    // The first call renders; within the minute nothing; a minute on, again;
    // after the day wraps at once.
    const Step steps[] = { { 43200, true }, { 43230, false }, { 43259, false }, { 43261, true },
        { 43300, false }, { 100, true } };
    for (const Step& s : steps) {
        view->Sim().m_fTimeOfDay = s.timeOfDay;
        Device().ClearCalls();
        env.RenderReflection(&view->Camera());
        EXPECT_EQ(renders(), s.renders ? 1 : 0) << s.timeOfDay;
    }
    EXPECT_FLOAT_EQ(env.m_fNextReflection, 160.0f);

    // Over the far objects: the sun's glint in white, its texture a little
    // larger than the image, then the sky's tint at half the day's strength.
    struct Rect
    {
        uint32_t colour;
        float u0, u1;
    };
    std::vector<Rect> rects;
    const auto& calls = Device().GetCalls();
    for (size_t i = 0; i + 1 < calls.size(); ++i)
        if (calls[i].op == "DrawTexturedRect" && calls[i + 1].op == "TexturedRectUV")
            rects.push_back({ static_cast<uint32_t>(calls[i].i[0]), calls[i + 1].f[0], calls[i + 1].f[2] });
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].colour, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(rects[0].u0, -0.15f);
    EXPECT_FLOAT_EQ(rects[0].u1, 1.15f);
    EXPECT_EQ(rects[1].colour, (g_cSkyTintClear.GetValue() & 0xFFFFFFu) | (127u << 24));
    // The reflection camera stands 5 m above the sea under the view's camera.
    EXPECT_FLOAT_EQ(env.m_pReflectionCamera->GetPosition().y, 5.0f);
    EXPECT_FLOAT_EQ(env.m_pReflectionCamera->GetPosition().x, view->Camera().GetPosition().x);
}

TEST_F(EnvironmentFrame, RainUnderTheLocalFrontIsHeavierTheThickerItsCloud)
{
    struct Case
    {
        int32_t precipitation;
        int32_t top; // the strongest rain material for it, 1..4
        float steps; // its strengths below the top
        float fogStart;
    };
    const Case cases[] = {
        { PRECIP_NONE, 0, 0, 0 },
        { PRECIP_LIGHT, 2, 2, 50 },
        { PRECIP_SNOW, 2, 2, 50 },
        { PRECIP_MEDIUM, 3, 3, 30 },
        { PRECIP_HEAVY, 4, 4, 10 },
    };
    for (const Case& c : cases) {
        kvtest::EnvironmentScene view(640, 480);
        view.SetSky(kvtest::SkyState());
        // A front of visibility 2 centred on the camera.
        view.AddFront(30.0f, -40.0f, 4, CLOUD_OVERCAST, c.precipitation, 2);
        REnviroMgr& env = view.Build();
        const RCloudField* bank = dynamic_cast<RCloudField*>(view.Sim().m_aFronts[0].pCloudLayer);
        ASSERT_NE(bank, nullptr);
        const float cover = bank->TransparencyAt(view.Camera().GetWorldPosition(), nullptr);
        ASSERT_LT(cover, 1.0f);
        SCOPED_TRACE(c.precipitation);
        if (!c.top) {
            EXPECT_EQ(env.m_pRain->m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY, 0u);
            EXPECT_NEAR(env.m_LightSet1.fogStart, 3000.0f + (6000.0f - 3000.0f) * cover, 0.01f);
        } else {
            EXPECT_NE(env.m_pRain->m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY, 0u);
            const int32_t rain1 = env.m_spMatLib->FindIndex("Rain1");
            const int32_t expected
                = std::max(rain1, rain1 + c.top - 1 - static_cast<int32_t>(c.steps * cover));
            EXPECT_EQ(env.m_pRain->m_nMaterial, expected);
            EXPECT_NEAR(env.m_LightSet1.fogStart, c.fogStart + (6000.0f - c.fogStart) * cover, 0.01f);
        }
        // Fog ends between the front's row (visibility 2) and the view's (1).
        EXPECT_NEAR(env.m_LightSet1.fogEnd, 20000.0f + (50000.0f - 20000.0f) * cover, 0.5f);
        // An overcast front hides the sun and moon and tints the reflection grey.
        EXPECT_EQ(env.m_pSunObject->m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY, 0u);
        EXPECT_EQ(env.m_cSkyTint, g_cSkyTintOvercast);
    }
}

TEST_F(EnvironmentFrame, AFrameRendersTheReflectionThenTheSkySeaAndClouds)
{
    auto frameCalls = [&](bool clouds) {
        kvtest::EnvironmentScene view(640, 480);
        view.SetSky(kvtest::SkyState());
        if (clouds)
            view.AddFront(30.0f, 2000.0f, 4, CLOUD_PARTIAL);
        REnviroMgr& env = view.Build();
        Device().ClearCalls();
        view.Frame();
        // Split the frame at the end of the reflection pass.
        const auto& calls = Device().GetCalls();
        std::vector<std::vector<std::string>> passes(1);
        int32_t seaFar = 0, seaFarInReflection = 0;
        for (const auto& c : calls) {
            if (c.op == "EndFrame" && c.i[0] == 1)
                passes.emplace_back();
            else if (c.op.compare(0, 4, "Draw") == 0 || c.op == "SetRenderTarget" || c.op == "BeginFrame")
                passes.back().push_back(c.op + (c.op == "SetRenderTarget" ? std::to_string(c.i[0]) : ""));
            if (c.op == "DrawIndexedTriangles" && c.i[1] == env.m_pSea->m_nDrawFarCnt)
                (passes.size() == 1 ? seaFarInReflection : seaFar)++;
        }
        EXPECT_EQ(passes.size(), 2u) << "one reflection pass, then the view";
        EXPECT_EQ(passes[0].front(), "SetRenderTarget256") << "the reflection draws into its 256 x 256 image";
        EXPECT_EQ(seaFarInReflection, 0) << "the sea does not reflect itself";
        EXPECT_EQ(seaFar, 2) << "the view draws the far sea once for the water, once for its ripples";
        EXPECT_NE(env.m_pSea->m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY, 0u) << "the sea shows again";
        return passes;
    };
    const auto clear = frameCalls(false);
    const auto cloudy = frameCalls(true);
    ASSERT_EQ(clear.size(), 2u);
    ASSERT_EQ(cloudy.size(), 2u);
    // The reflection's 2D overlay: the sun's glint and the sky's tint; none in the view.
    EXPECT_EQ(std::count(clear[0].begin(), clear[0].end(), "DrawTexturedRect"), 2);
    EXPECT_EQ(std::count(clear[1].begin(), clear[1].end(), "DrawTexturedRect"), 0);
    // A cloud bank in view adds its passes to both the reflection and the view.
    EXPECT_GT(cloudy[1].size(), clear[1].size());
    EXPECT_GT(cloudy[0].size(), clear[0].size());
}

// A world whose time compression a test sets.
struct CompressedWorld : TestWorld
{
    void SetCompression(int c) { m_nCurCompression = c; }
};

TEST_F(EnvironmentFrame, SeaVerticesNearTheCameraRideTheWavesOnlyAtRealTime)
{
    auto view = View(kvtest::SkyState());
    REnviroMgr& env = view->Env();
    CompressedWorld world;
    world.SetNow(100.0);
    SEnviroMgr& sim = view->Sim();
    sim.m_nSeaState = 5;
    sim.m_fWindDirection = 0.7f;
    const float h = std::max(sim.UpdateWaveHeight(), 0.25f);
    ASSERT_GT(h, 0.5f);
    // The sea measures from the scene's camera, set by the view's frames.
    // Its centre is off the origin: a height asked at exactly (0, 0) re-bases
    // the wave trains.
    view->Scene().m_pCamera = &view->Camera();
    env.m_vFocusPosition = RVector3(5.0f, 0.0f, 5.0f); // off every grid line
    const RVector3 eye = view->Camera().GetWorldPosition();
    BVertexList* list = env.m_pSea->m_pMesh->m_pVertexList;
    float water[4];
    env.m_pSea->m_cWater.GetFloat(&water[0], &water[1], &water[2], &water[3]);

    struct Case
    {
        int compression;
        bool waves;
    };
    for (const Case& c : { Case { 1, true }, Case { 2, false } }) {
        world.SetCompression(c.compression);
        env.Update(&view->Camera());
        int riding = 0, flat = 0;
        list->Lock();
        for (int32_t i = 0; i < list->m_nCount; ++i) {
            RVector3 p, n;
            uint32_t colour = 0;
            float u, v;
            list->GetVertex(i, &p, &n, &colour, &u, &v);
            const float ex = p.x - eye.x, ez = p.z - eye.z;
            const bool near = ex * ex + ez * ez < 160000.0f;
            RVector3 normal;
            const float wave = sim.GetWaveHeightAt(p.x, p.z, &normal, false);
            const float y = c.waves && near ? wave : 0.0f;
            ASSERT_FLOAT_EQ(p.y, y) << "compression " << c.compression << " vertex " << i;
            if (c.waves && near) {
                EXPECT_NEAR(n.y, normal.y, 1e-6f);
                ++riding;
            } else {
                ++flat;
            }
            // A crest keeps the water's colour, a trough 0.35 of it, flat water 0.675.
            const float f = 1.0f - 0.65f * (h - y) / (2.0f * h);
            EXPECT_NEAR(static_cast<float>((colour >> 8) & 0xFF), water[1] * f * 255.0f, 1.01f) << i;
        }
        list->Unlock();
        EXPECT_EQ(riding > 0, c.waves);
        EXPECT_GT(flat, 0);
    }
}

TEST_F(EnvironmentFrame, ACubeMapReflectionRendersItsSixFacesTintedByTheWater)
{
    kvtest::EnvironmentScene view(640, 480, true, true);
    view.SetSky(kvtest::SkyState());
    REnviroMgr& env = view.Build();
    BImage* cube = env.m_spReflectionImage.Get();
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->m_eUse, CUBIC_MAP);
    EXPECT_FLOAT_EQ(env.m_pReflectionCamera->m_fFieldOfView, 1.5707963f);
    Device().ClearCalls();
    env.RenderReflection(&view.Camera());
    int targets = 0, rects = 0;
    for (const auto& c : Device().GetCalls()) {
        targets += c.op == "SetRenderTarget" && c.i[0] == 128;
        // Each face is tinted over its whole viewport by the water's diffuse colour.
        if (c.op == "DrawTexturedRect") {
            ++rects;
            EXPECT_FLOAT_EQ(c.f[2] - c.f[0], 128.0f);
            EXPECT_EQ(static_cast<uint32_t>(c.i[0]), env.m_pReflectionMaterial->m_cDiffuse.GetValue());
        }
    }
    EXPECT_EQ(targets, 6);
    EXPECT_EQ(rects, 6);
    EXPECT_EQ(cube->m_nLevel, 0) << "back on the first face";
    // The last face looks along -z with +y up.
    const RVector3& look = env.m_pReflectionCamera->m_vViewDirection;
    EXPECT_NEAR(look.z, -1.0f, 1e-5f);
    EXPECT_NEAR(look.x, 0.0f, 1e-5f);
}

TEST_F(EnvironmentFrame, TheViewInstallsItselfAndItsLandForTheWorldWhileItLasts)
{
    for (bool land : { false, true }) {
        kvtest::EnvironmentScene view(640, 480);
        view.SetSky(kvtest::SkyState());
        REnviroMgr& env = view.Build(nullptr, land);
        EXPECT_EQ(REnviroHooks::Get(), &env);
        EXPECT_EQ(env.GetViewCamera(), &view.Camera());
        EXPECT_EQ(env.m_pLand != nullptr, land);
        EXPECT_EQ(SEnviroMgr::s_pLandHeight, land ? static_cast<SLandHeightSource*>(env.m_pLand) : nullptr);
        bool seaInFarList = false, landInFarList = false;
        for (RRenderable* r = view.Scene().m_pFarList; r; r = r->m_pNext) {
            seaInFarList |= r == env.m_pSea;
            landInFarList |= land && r == env.m_pLand;
        }
        EXPECT_TRUE(seaInFarList);
        EXPECT_EQ(landInFarList, land);
        view.Close();
        EXPECT_EQ(REnviroHooks::Get(), nullptr);
        EXPECT_EQ(SEnviroMgr::s_pLandHeight, nullptr);
        EXPECT_EQ(view.Scene().m_pFarList, nullptr) << "everything it put in the scene is gone";
    }
}

TEST_F(EnvironmentFrame, TheUnderWaterFlickerStepsOneFrameASixteenthOfASecond)
{
    CompressedWorld world;
    world.SetNow(0.0);
    kvtest::EnvironmentScene view(640, 480);
    view.SetSky(kvtest::SkyState());
    // "Underwater" with a flip book of three frames in its second stage.
    for (int i = 0; i < 3; ++i) {
        const std::vector<uint8_t> t
            = kvtest::Targa(4, 4, 24, true, [i](int, int, int byte) { return byte == 0 ? 80 * i : 0; });
        char name[32];
        std::snprintf(name, sizeof name, "/Caustic%02d.tga", i);
        std::ofstream(view.Folder() + name, std::ios::binary) << std::string(t.begin(), t.end());
    }
    std::ofstream(view.Folder() + "/Underwater.mdf", std::ios::binary)
        << "[LEVEL1]\r\nDiffuse=0,60,90,255\r\n[STAGE10]\r\nTexture=Sea\r\n"
           "[STAGE11]\r\nTexture=Caustic\r\nFlipBook=TRUE\r\n";
    REnviroMgr& env = view.Build();
    BImage* flicker = env.m_pUnderWaterImage;
    ASSERT_NE(flicker, nullptr);
    EXPECT_FLOAT_EQ(env.m_fNextAnimation, 0.0625f);
    std::vector<BImage*> frames;
    for (BImage* f = flicker->m_pFrames; f; f = f->m_pFrames)
        frames.push_back(f);
    ASSERT_EQ(frames.size(), 3u);
    struct Step
    {
        double now;
        int frame;
        float next;
    };
    // Behind by more than a step, the flicker steps once and starts afresh.
    const Step steps[] = { { 0.05, 0, 0.0625f }, { 0.07, 1, 0.125f }, { 0.2, 2, 0.2625f },
        { 0.21, 2, 0.2625f }, { 0.27, 0, 0.325f } };
    for (const Step& s : steps) {
        world.SetNow(s.now);
        env.Update(&view.Camera());
        EXPECT_EQ(flicker->m_pCurFrame, frames[static_cast<size_t>(s.frame)]) << s.now;
        EXPECT_NEAR(env.m_fNextAnimation, s.next, 1e-5f) << s.now;
    }
}

int CountPatches(const RSeaTerrain* sea)
{
    int n = 0;
    for (const RSeaPatch* p = sea->m_pPatches; p; p = p->next)
        ++n;
    return n;
}

TEST_F(EnvironmentFrame, SeaBlendParticlesLieOnTheSeaAsPatchesWhileTheyLive)
{
    TempFolder files;
    files.Write("Sea.psf",
        "[PARTICLE]\nName = Foam\nDuration = 2\nSeaBlend = TRUE\nBlend = 1\nWidth = 4\nHeight = 6\n"
        "Color = 255, 255, 255, 128\n"
        "[EFFECT]\nName = Slick\nBlend1 = Foam\nDuration = 0.5\nCount = 3\nStartCount = 2\nType1 = Foam\n");
    PPath folder;
    folder.Set(files.Path().c_str(), nullptr);
    RParticle::LoadDefinitions(folder, "Sea.psf");
    RParticleEffect* effect = RParticle::FindEffect("Slick", nullptr);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(effect->m_pBlendLibrary, nullptr);
    // Its blend image is missing: the patch material is left untextured.
    EXPECT_EQ(effect->m_pBlendLibrary->GetMaterial(1)->GetStage(0), nullptr);
    auto view = View(kvtest::SkyState());
    RSeaTerrain* sea = view->Env().m_pSea;
    const int wakes = CountPatches(sea);

    std::unique_ptr<RParticleEmitter> emitter(new RParticleEmitter(effect));
    emitter->SetPosition(RVector3(100.0f, 0.0f, 200.0f));
    emitter->UpdateTransform(true);
    emitter->Start(nullptr, nullptr, nullptr);
    emitter->Update(0.1f);
    ASSERT_EQ(CountPatches(sea), wakes + 2);
    for (const RSeaPatch* p = sea->m_pPatches; p; p = p->next) {
        EXPECT_TRUE(p->active);
        EXPECT_EQ(p->material, effect->m_pBlendLibrary->GetMaterial(1));
        EXPECT_NEAR(p->alpha, 128.0f / 255.0f, 0.01f);
        // Laid round the particle, 4 m wide and 6 m long.
        EXPECT_LT(p->bounds[0], 100.0f + 3.0f);
        EXPECT_GT(p->bounds[2], 100.0f - 3.0f);
        EXPECT_LT(p->bounds[1], 200.0f + 4.0f);
        EXPECT_GT(p->bounds[3], 200.0f - 4.0f);
    }
    // The emitter draws no billboards for them and never clips them.
    EXPECT_GE(emitter->m_fLowestPoint, 0.0f);

    // At the end of their life the patches leave the sea.
    for (int i = 0; i < 25; ++i)
        emitter->Update(0.1f);
    EXPECT_EQ(CountPatches(sea), wakes);

    // A live one outlasting its view is forgotten with the view's sea.
    emitter->Start(nullptr, nullptr, nullptr);
    emitter->Update(0.1f);
    EXPECT_EQ(CountPatches(sea), wakes + 2);
    view.reset();
    emitter->Update(0.1f);
    emitter.reset();
    RParticle::Unload();
}

} // namespace
