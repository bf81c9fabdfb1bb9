// The environment's lights, fog by visibility, light sets, flares, light
// level and moon phase cells, on the null device.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "render/BDeviceLinks.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RGeometry.h"
#include "scene/RLightObject.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RScene.h"
#include "scene/RSeaTerrain.h"
#include "scene/RSkyDome.h"
#include "scene/RSphere.h"
#include "scene/RStarMesh.h"
#include "support/EnvironmentScene.h"
#include "support/ExpectFatal.h"
#include "support/SceneFixture.h"
#include "support/TempFolder.h"
#include "support/TestWorld.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

// Builds the environment manager on a recording device and checks what it leaves behind: its own
// members, the scene's light and object lists, the engine's fog and lights, and the globals.
// Texture files must be on disk before a manager is constructed, so the fixture writes them first.
// A test then makes a manager as a local, drives it call by call and reads the state back, while
// the scene, engine and shells belong to the fixture and outlive it. A derived fixture adds a
// world with units, for model binding, the focus unit and a moving origin.
class Environment : public kvtest::SceneFixture
{
protected:
    Environment()
    {
        m_engine.m_bLODFog = true;
        // Without Sun or Spot the manager's constructor ends in a fatal error, so the images are
        // written before a test body runs.
        for (const char* name : { "Sun", "Moon", "Flare", "Spot" })
            AddImage(name);
        kvtest::WriteOceanGrid(Textures());
    }

    // A small image of that name in the texture folder.
    void AddImage(const std::string& name)
    {
        // One constant value for the pixels is enough, because the tests ask whether a texture was
        // found and not what it shows.
        const std::vector<uint8_t> tga = kvtest::Targa(4, 4, 24, false, [](int, int, int) { return 200; });
        m_textures.Write(name + ".tga", std::string(tga.begin(), tga.end()));
    }
    const PPath& Textures()
    {
        // Fills the same member on each call and returns a reference to it, so the result stays
        // valid for the fixture's life.
        m_folder.Set(m_textures.Path().c_str(), nullptr);
        return m_folder;
    }

    // A scenario whose weather section holds these lines.
    std::unique_ptr<UFileProfile> Scenario(const std::string& weather)
    {
        // Rewrites the one scenario.ini, so a second call replaces the lines of the first. The
        // caller supplies the line ends.
        m_temp.Write("scenario.ini", "[WEATHER]\r\n" + weather);
        PPath folder;
        folder.Set(m_temp.Path().c_str(), nullptr);
        std::unique_ptr<UFileProfile> p(new UFileProfile(folder, "scenario.ini"));
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns one.
        EXPECT_TRUE(p->Open());
        return p;
    }

    // A star shell hanging at a point.
    SObjectBase* Shell(const RVector3& at)
    {
        // The vector holds pointers, so its growth does not move the shells and addresses handed
        // out earlier stay good. That matters because a flare is matched to its shell by this
        // address.
        m_shells.emplace_back(new SObjectBase());
        m_shells.back()->SetLocalPosition(at);
        return m_shells.back().get();
    }

    TempFolder m_temp;
    TempFolder m_textures;
    PPath m_folder;
    RScene m_scene;
    std::vector<std::unique_ptr<SObjectBase>> m_shells;
};

TEST_F(Environment, TheFogFollowsTheScenariosVisibilityClampedToTheTable)
{
    struct Case
    {
        const char* lines; // null: no scenario
        int visibility;
        float start, end, density;
    };
    // Numbers outside the table are pulled to its nearest end: -4 gives row 0 and 9 gives row 8.
    // With no scenario, or with one that lacks the key, row 1 applies.
    const Case cases[] = {
        { nullptr, 1, 6000, 50000, 0.08f },
        { "Other=2\r\n", 1, 6000, 50000, 0.08f },
        { "Visibility=0\r\n", 0, 12000, 140000, 0.04f },
        { "Visibility=3\r\n", 3, 1500, 9000, 0.3f },
        { "Visibility=4\r\n", 4, 10, 6500, 0.6f },
        { "Visibility=9\r\n", 8, 10, 500, 9.6f },
        { "Visibility=-4\r\n", 0, 12000, 140000, 0.04f },
    };
    for (const Case& c : cases) {
        // Declared ahead of the manager, so that in each round the profile is destroyed after it.
        std::unique_ptr<UFileProfile> scenario;
        if (c.lines)
            scenario = Scenario(c.lines);
        REnviroMgr env(&m_scene, nullptr, Textures(), scenario.get());
        EXPECT_EQ(env.m_nVisibility, c.visibility) << (c.lines ? c.lines : "none");
        EXPECT_FLOAT_EQ(env.m_fFogStart, c.start);
        EXPECT_FLOAT_EQ(env.m_fFogEnd, c.end);
        EXPECT_FLOAT_EQ(env.m_fFogDensity, c.density);
        // The engine's fog starts in the day's horizon colour.
        EXPECT_TRUE(m_engine.m_bFog);
        EXPECT_FLOAT_EQ(m_engine.m_fFogStart, c.start);
        EXPECT_FLOAT_EQ(m_engine.m_fFogEnd, c.end);
        // The mask drops the alpha byte, which this check leaves open.
        EXPECT_EQ(m_engine.m_cFogColor.GetValue() & 0xFFFFFFu, 0xD0E0F0u);
    }
}

TEST_F(Environment, OnlyTheSunJoinsTheSceneAndTheGlobalsFollowTheManagersLife)
{
    {
        // The inner block ends the manager's life, so that the globals can be read again after its
        // destructor has run.
        REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
        EXPECT_EQ(g_pREnviroMgr, &env);
        EXPECT_EQ(g_pSunLight, env.m_pSunLight);
        EXPECT_EQ(g_pMoonLight, env.m_pMoonLight);
        EXPECT_STREQ(env.m_pSunLight->GetName(), "SunLight");
        EXPECT_STREQ(env.m_pMoonLight->GetName(), "MoonLight");
        EXPECT_STREQ(env.m_pDefaultLight->GetName(), "DefaultLight");
        EXPECT_TRUE(m_scene.HasLight(env.m_pSunLight));
        EXPECT_FALSE(m_scene.HasLight(env.m_pMoonLight));
        EXPECT_FALSE(m_scene.HasLight(env.m_pDefaultLight));

        // The sun and moon come in along (1, -1, 0); the default light falls straight down.
        BLightDesc d;
        // If the light cannot be described, d holds nothing worth comparing, so the test stops
        // here.
        ASSERT_TRUE(DescribeLight(env.m_pSunLight, &d));
        EXPECT_EQ(d.kind, RLIGHT_DIRECTIONAL);
        // The vector (1, -1, 0) has length 1.41421, so as a unit vector its first two components
        // are 0.70711 and -0.70711.
        EXPECT_NEAR(d.direction.x, 0.7071068f, 1e-5f);
        EXPECT_NEAR(d.direction.y, -0.7071068f, 1e-5f);
        EXPECT_FLOAT_EQ(d.diffuse[0], 0.9f);
        EXPECT_FLOAT_EQ(d.range, 100000000.0f);
        ASSERT_TRUE(DescribeLight(env.m_pDefaultLight, &d));
        EXPECT_FLOAT_EQ(d.direction.y, -1.0f);
        ASSERT_TRUE(DescribeLight(env.m_pBumpLight, &d));
        EXPECT_FLOAT_EQ(d.diffuse[2], 0.1f);
        EXPECT_FLOAT_EQ(d.specular[0], 0.8f);
    }
    EXPECT_EQ(g_pREnviroMgr, nullptr);
    EXPECT_EQ(g_pSunLight, nullptr);
    EXPECT_EQ(g_pMoonLight, nullptr);
}

// Sets a level and reads it both ways: GetLightLevel gives the plain sum when its flag is true and
// the sum raised to 0.66 when it is false. The power lifts dim scenes most: a full moon comes to
// 0.0125 + 0.1275 = 0.14 plain and about 0.27 shaped, while the day sun goes from 0.7125 to about
// 0.80.
TEST_F(Environment, LightLevelsWeighAmbientAQuarterAndDiffuseThreeQuarters)
{
    struct Case
    {
        const char* name;
        RVector3 ambient, diffuse;
        float level;
    };
    const Case cases[] = {
        { "day sun", g_vSunAmbient[0], g_vSunDiffuse[0], 0.7125f },
        { "sunrise", g_vSunAmbient[1], g_vSunDiffuse[1], 0.25f * 0.053f + 0.75f * 0.56f },
        { "full moon", g_vMoonAmbient, g_vMoonDiffuse, 0.25f * 0.05f + 0.75f * 0.17f },
        { "no moon", g_vDefaultAmbient, g_vDefaultDiffuse, 0.25f * 0.05f + 0.75f * 0.0325f },
        { "dark", RVector3(), RVector3(), 0.0f },
    };
    REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
    // One manager serves the whole table, so a new level has to replace the one before and not add
    // to it. No flares are present, so the position asked about plays no part.
    for (const Case& c : cases) {
        env.SetLightLevel(c.ambient, c.diffuse);
        EXPECT_NEAR(env.m_fLightLevel, c.level, 1e-5f) << c.name;
        EXPECT_NEAR(env.m_fLightLevelShaped, std::pow(c.level, 0.66f), 1e-5f) << c.name;
        EXPECT_NEAR(env.GetLightLevel(RVector3(), true), c.level, 1e-5f) << c.name;
        EXPECT_NEAR(env.GetLightLevel(RVector3(), false), std::pow(c.level, 0.66f), 1e-5f) << c.name;
    }
}

TEST_F(Environment, AFlareInsideFifteenHundredMetresAddsItsWholeWeight)
{
    // 0.75 of the flare diffuse's luminance and 0.25 of its ambient's: the
    // distance term of its attenuation only grows past 1 and is clamped.
    const float weight = 0.75f * (0.3f * 1.3f + 0.4f * 0.6f) + 0.25f * (0.3f * 0.6f + 0.4f * 0.3f);
    // The weight works out as 0.75 x 0.63 + 0.25 x 0.30 = 0.5475.
    struct Case
    {
        float distance, added;
    };
    // The reach excludes its end: at 1499 the flare still adds its whole weight and at 1500
    // nothing, without a fade before it.
    const Case cases[] = { { 0, weight }, { 100, weight }, { 1499, weight }, { 1500, 0 }, { 4000, 0 } };
    for (const Case& c : cases) {
        // A fresh manager for each row keeps the flares of earlier rows out of the sum.
        REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
        env.SetLightLevel(RVector3(), RVector3());
        // Shell and measured point are both at height 300, so the x offset is the whole distance.
        // The base level was set to zero, which leaves the flare's share alone in the result.
        env.AddFlare(Shell(RVector3(c.distance, 300, 0)));
        EXPECT_NEAR(env.GetLightLevel(RVector3(0, 300, 0), true), c.added, 1e-5f) << c.distance;
    }
    // The sum never passes full light.
    REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
    // Daylight and flare would add up to 0.7125 + 0.5475 = 1.26, which has to come back as 1.
    env.SetLightLevel(g_vSunAmbient[0], g_vSunDiffuse[0]);
    env.AddFlare(Shell(RVector3(10, 0, 0)));
    EXPECT_FLOAT_EQ(env.GetLightLevel(RVector3(), true), 1.0f);
}

TEST_F(Environment, OneFlarePerShellLateDrawnAndGoneWithItsShell)
{
    REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
    SObjectBase* a = Shell(RVector3(100, 400, 0));
    SObjectBase* b = Shell(RVector3(-300, 350, 50));
    SObjectBase* c = Shell(RVector3(0, 380, 900));
    env.AddFlare(a);
    env.AddFlare(b);
    // The shell is already known, so this call must not make a second flare: four calls give three
    // entries.
    env.AddFlare(a);
    env.AddFlare(c);
    ASSERT_EQ(env.m_aFlares.size(), 3u);
    // This reference is read only before the removals below, since erasing an entry may move the
    // others.
    const RFlare& first = env.m_aFlares[0];
    EXPECT_STREQ(first.light->GetName(), "Flare");
    EXPECT_EQ(first.light->m_nType, RLIGHT_POINT);
    EXPECT_FLOAT_EQ(first.light->m_fRange, 1500.0f);
    EXPECT_FLOAT_EQ(first.light->m_aAttenuation[1], 0.001f);
    EXPECT_FLOAT_EQ(first.light->GetPosition().y, 400.0f);
    EXPECT_FLOAT_EQ(first.object->GetPosition().x, 100.0f);
    EXPECT_EQ(first.object->m_pGeometry, env.m_pFlareQuad);
    // In the late list, not among the lights.
    EXPECT_EQ(m_scene.m_pLateList, first.object);
    EXPECT_FALSE(m_scene.HasLight(first.light));

    // The second call finds no flare for this shell and must leave the list as it is.
    env.RemoveFlare(b);
    env.RemoveFlare(b);
    ASSERT_EQ(env.m_aFlares.size(), 2u);
    // The remaining flares keep the order in which they were added.
    EXPECT_EQ(env.m_aFlares[0].owner, a);
    EXPECT_EQ(env.m_aFlares[1].owner, c);
    // Counting the scene's list too shows that a removal takes out the drawn object and not just
    // the manager's entry.
    int late = 0;
    for (RRenderable* r = m_scene.m_pLateList; r; r = r->m_pNext)
        ++late;
    EXPECT_EQ(late, 2);
}

TEST_F(Environment, AnObjectIsLitByItsTwoNearestFlaresAndTheSun)
{
    REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
    SObjectBase* far1 = Shell(RVector3(400, 0, 0));
    SObjectBase* far2 = Shell(RVector3(0, 0, -400));
    SObjectBase* close = Shell(RVector3(0, 100, 0));
    SObjectBase* outside = Shell(RVector3(0, 0, 1600));
    // Distances from the origin are 400, 400, 100 and 1600. The shell at 100 takes one of the two
    // places, the tie at 400 goes to the one added first, and 1600 lies beyond a flare's range of
    // 1500.
    for (SObjectBase* s : { far1, far2, close, outside })
        env.AddFlare(s);
    RObject ship(ROBJ_TRANSFORM);
    ship.UpdateTransform(false);
    env.AddNearbyLights(&ship);
    // Lit means two things at once: the scene holds the light, and one of the engine's light slots
    // points to it. A shell without a flare counts as unlit.
    auto lit = [&](SObjectBase* owner) {
        for (const RFlare& f : env.m_aFlares)
            if (f.owner == owner)
                return m_scene.HasLight(f.light)
                    && std::find(std::begin(m_engine.m_aLights), std::end(m_engine.m_aLights), f.light)
                    != std::end(m_engine.m_aLights);
        return false;
    };
    EXPECT_TRUE(lit(close));
    EXPECT_TRUE(lit(far1));
    EXPECT_FALSE(lit(far2));
    EXPECT_FALSE(lit(outside));
    EXPECT_TRUE(m_scene.HasLight(env.m_pSunLight));
    EXPECT_FALSE(m_scene.HasLight(env.m_pMoonLight));

    // The next object far from every shell keeps only the sun.
    RObject buoy(ROBJ_TRANSFORM);
    buoy.SetPosition(RVector3(20000, 0, 0));
    // Follows SetPosition and comes before the lights are chosen, so that the choice is made with
    // the object's transform up to date.
    buoy.UpdateTransform(false);
    // Each call has to undo the choice made for the object before. If the ship's two flares stayed
    // in place, they would light the buoy 20000 away.
    env.AddNearbyLights(&buoy);
    EXPECT_FALSE(lit(close));
    EXPECT_FALSE(lit(far1));
    EXPECT_TRUE(m_scene.HasLight(env.m_pSunLight));
}

TEST_F(Environment, ALightSetIsAppliedOnlyWhenTheChoiceChanges)
{
    REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
    // Puts the sun among the engine's lights by hand, so that there is a light to send when the
    // set changes.
    m_engine.AddLight(env.m_pSunLight);
    // Looks at the recorded device calls, so it reports what was sent since the last ClearCalls.
    auto fogAndLights = [&] { return Calls({ "SetLight", "Fog" }); };
    struct Step
    {
        // A request of 0 leaves the choice to the camera, giving set 1 above water and set 2
        // below. Requests of 1 and 2 name the set outright.
        int32_t request;
        bool underWater;
        int32_t applied; // the set in force afterwards
        bool sends;
    };
    // The second, third and fifth rows come out at the set already in force and must send nothing.
    // The last row asks for set 1 with the camera under water and gets it, so a named set wins
    // over the camera.
    const Step steps[] = {
        { 0, false, 1, true },
        { 0, false, 1, false },
        { 1, false, 1, false },
        { 0, true, 2, true },
        { 2, true, 2, false },
        { 1, true, 1, true },
    };
    for (const Step& s : steps) {
        env.m_bCameraUnderWater = s.underWater;
        // Cleared after the flag is set and right before the call under test, so that the calls
        // found belong to this step alone.
        Device().ClearCalls();
        env.SelectLightSet(s.request);
        EXPECT_EQ(env.m_nLightSet, s.applied);
        EXPECT_EQ(!fogAndLights().empty(), s.sends) << s.request << " " << s.underWater;
    }
    // Under water: the short murky fog and light from straight above.
    env.SelectLightSet(2);
    // The table ended with set 1 in force, so the call above is a real switch and not one that is
    // skipped as unchanged.
    EXPECT_FLOAT_EQ(m_engine.m_fFogStart, 1.0f);
    EXPECT_FLOAT_EQ(m_engine.m_fFogEnd, 100.0f);
    EXPECT_EQ(m_engine.m_cFogColor.GetValue() & 0xFFFFFFu, 0x006084u);
    BLightDesc d;
    ASSERT_TRUE(DescribeLight(env.m_pSunLight, &d));
    EXPECT_FLOAT_EQ(d.direction.y, -1.0f);
    EXPECT_FLOAT_EQ(d.ambient[0], 0.1f);
    // Undoes the AddLight at the start while the manager, and with it the light, still exists.
    m_engine.RemoveLight(env.m_pSunLight);
}

// HiddenBelow gives the height under which nothing can be seen, with -FLT_MAX meaning that nothing
// may be left out. A real limit needs the scene's own camera, above water by both flags, and a sea
// that is drawn and not blended. The first row meets these conditions and each later row breaks
// one of them.
TEST_F(Environment, FromAboveTheSeaNothingBelowItsLowestTroughShows)
{
    // Declared before the manager, which is given the address of the first, so that both cameras
    // outlive it.
    RCamera camera, other;
    REnviroMgr env(&m_scene, &camera, Textures(), nullptr);
    ASSERT_NE(env.m_pSea, nullptr);
    // Fixes the waves, on which the limit depends: for a wave height of 2 the first row expects
    // -3, deeper than the height itself.
    env.m_pSea->m_fWaveHeight = 2.0f;
    m_scene.m_pCamera = &camera;
    RMaterial* water = env.m_pSea->GetMaterial(env.m_pSea->m_nWater);
    struct Case
    {
        const char* what;
        // The two functions come as a pair. Whatever set changes, reset must put back, or the next
        // row would fail for the wrong reason.
        std::function<void()> set, reset;
        float hidden;
    };
    const Case cases[] = {
        { "above the waves", [] {}, [] {}, -3.0f },
        { "under water", [&] { env.m_bCameraUnderWater = true; }, [&] { env.m_bCameraUnderWater = false; },
            -FLT_MAX },
        { "forced under", [&] { env.m_bForcedUnderWater = true; }, [&] { env.m_bForcedUnderWater = false; },
            -FLT_MAX },
        { "another camera", [&] { m_scene.m_pCamera = &other; }, [&] { m_scene.m_pCamera = &camera; },
            -FLT_MAX },
        { "the sea hidden", [&] { env.m_pSea->m_uFlags &= ~ROBJ_FLAG_DRAW_GEOMETRY; },
            [&] { env.m_pSea->m_uFlags |= ROBJ_FLAG_DRAW_GEOMETRY; }, -FLT_MAX },
        { "clear water", [&] { water->m_uFlags |= MAT_ALPHA_BLEND; },
            [&] { water->m_uFlags &= ~MAT_ALPHA_BLEND; }, -FLT_MAX },
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(env.HiddenBelow(&camera), c.hidden) << c.what;
        c.reset();
    }
    // The camera is a local while the scene belongs to the fixture, so the pointer is taken back
    // before the camera goes.
    m_scene.m_pCamera = nullptr;
}

// The table fits a phase rounded to the nearest eighth and wrapped round: 0.3125 x 8 + 0.5 = 3
// gives cell 3, while 0.9375 x 8 + 0.5 = 8 wraps to cell 0. Cells lie three to a row, so cell 7 is
// column 1 of row 2.
TEST_F(Environment, TheMoonShowsThePhaseCellOfItsTexture)
{
    struct Case
    {
        float phase;
        int cell;
        int column, row;
    };
    const Case cases[] = {
        { 0.0f, 0, 0, 0 },
        { 0.06f, 0, 0, 0 },
        { 0.0625f, 1, 1, 0 },
        { 0.25f, 2, 2, 0 },
        { 0.3125f, 3, 0, 1 },
        { 0.5f, 4, 1, 1 },
        { 0.8f, 6, 0, 2 },
        { 0.9f, 7, 1, 2 },
        { 0.9375f, 0, 0, 0 },
        { 0.99f, 0, 0, 0 },
    };
    REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
    // Before the first phase is set the value is -1, which matches no cell and so can be told from
    // cell 0.
    EXPECT_EQ(env.m_nMoonCell, -1);
    for (const Case& c : cases) {
        env.SetMoonPhase(c.phase);
        EXPECT_EQ(env.m_nMoonCell, c.cell) << c.phase;
        const BBillboard& b = env.m_pMoonQuad->m_Billboard;
        // A cell is 66 texels wide in a texture of 256, so column 1 runs from 66 / 256 = 0.2578 to
        // 132 / 256 = 0.5156.
        EXPECT_FLOAT_EQ(b.leftU, 66.0f * c.column / 256.0f) << c.phase;
        EXPECT_FLOAT_EQ(b.topV, 66.0f * c.row / 256.0f) << c.phase;
        EXPECT_FLOAT_EQ(b.rightU, (66.0f * c.column + 66.0f) / 256.0f) << c.phase;
        EXPECT_FLOAT_EQ(b.bottomV, (66.0f * c.row + 66.0f) / 256.0f) << c.phase;
    }
}

} // namespace

namespace {

TEST_F(Environment, TheSkyDomeStandsInTheFarListInDaylightColours)
{
    // Held by pointer, because the manager has to be destroyed inside the test and the scene
    // looked at afterwards.
    std::unique_ptr<REnviroMgr> owned(new REnviroMgr(&m_scene, nullptr, Textures(), nullptr));
    REnviroMgr& env = *owned;
    ASSERT_NE(env.m_pSkyDome, nullptr);
    EXPECT_NEAR(SkyDomeRadius(), 80242.0f, 5.0f);
    // The scene's far limit lies 4000 beyond the dome, at about 84242, which keeps the dome inside
    // the view.
    EXPECT_NEAR(m_scene.m_fFarOverride, SkyDomeRadius() + 4000.0f, 0.01f);
    bool inFarList = false, starsInFarList = false;
    for (RRenderable* r = m_scene.m_pFarList; r; r = r->m_pNext) {
        inFarList |= r == env.m_pSkyDome;
        starsInFarList |= r == env.m_pStarObject;
    }
    EXPECT_TRUE(inFarList);
    EXPECT_TRUE(starsInFarList);
    EXPECT_EQ(env.m_pSkyDome->m_nColumns, 16);
    EXPECT_EQ(env.m_pSkyDome->m_nRingStart, 102);
    RMaterial* sky = env.m_spMatLib->GetMaterial("Sky");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->m_uFlags & (MATERIAL_GOURAUD | MATERIAL_VERTEX_DIFFUSE),
        MATERIAL_GOURAUD | MATERIAL_VERTEX_DIFFUSE);

    // Reads the colour of one vertex and holds the lock just for that read. The position is
    // fetched only because GetVertex delivers it along with the colour.
    auto colour = [](RSphere* s, int i) {
        RVector3 p;
        uint32_t c = 0;
        s->m_pVertexList->Lock();
        s->m_pVertexList->GetVertex(i, &p, &c);
        s->m_pVertexList->Unlock();
        return c;
    };
    EXPECT_EQ(colour(env.m_pSkyDome->m_pUpper, 0), 0xFF80C0F0u);
    // Vertex 102 is the ring start checked above. Its colour is that of the day's fog, and the
    // lower half has the colour of the fog in the under-water light set, so sky and fog meet
    // without an edge.
    EXPECT_EQ(colour(env.m_pSkyDome->m_pUpper, 102), 0xFFD0E0F0u);
    EXPECT_EQ(colour(env.m_pSkyDome->m_pLower, 0), 0xFF006084u);
    EXPECT_EQ(colour(env.m_pSkyDome->m_pLower, 103), 0xFF006084u);

    // The reflection looks straight up over a 175 degree view.
    ASSERT_NE(env.m_pReflectionCamera, nullptr);
    EXPECT_FLOAT_EQ(env.m_pReflectionCamera->m_fNear, 10.0f);
    EXPECT_FLOAT_EQ(env.m_pReflectionCamera->m_fFar, 16384.0f);
    // The view angle is in radians: 175 x 3.14159 / 180 = 3.05433.
    EXPECT_FLOAT_EQ(env.m_pReflectionCamera->m_fFieldOfView, 3.054326f);
    EXPECT_FLOAT_EQ(env.m_fNextReflection, -1.0f);
    EXPECT_EQ(env.m_cSkyTint.GetValue() & 0xFFFFFFu, 0x121E46u);
    // Gone with the manager.
    owned.reset();
    EXPECT_EQ(m_scene.m_pFarList, nullptr);
}

TEST_F(Environment, TheStarListKeepsAtMostItsCapacity)
{
    // There is room for four points and the loop offers six. The last two must be dropped quietly,
    // which leaves points 0 to 3 in order, so vertex 3 has x = 3 and a colour ending in 83.
    RStarMesh stars(4);
    // Clear starts a set, AddPoint fills it and End completes it. The vertex count is read only
    // after End.
    stars.Clear();
    for (int i = 0; i < 6; ++i)
        stars.AddPoint(static_cast<float>(i), 5500.0f, 0.0f, 0xFF808080u + static_cast<uint32_t>(i));
    stars.End();
    ASSERT_EQ(stars.GetVertexCount(), 4);
    stars.m_pVertexList->Lock();
    RVector3 p;
    uint32_t c = 0;
    stars.m_pVertexList->GetVertex(3, &p, &c);
    stars.m_pVertexList->Unlock();
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_EQ(c, 0xFF808083u);
    // A new set replaces the old one.
    stars.Clear();
    stars.AddPoint(1, 2, 3, 0xFFFFFFFFu);
    stars.End();
    EXPECT_EQ(stars.GetVertexCount(), 1);
}

} // namespace

namespace {

TEST_F(Environment, TheSunAndMoonStandOutInTheFarListWithTheirTextures)
{
    REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
    struct Body
    {
        RObject* object;
        RQuad* quad;
        const char* material;
        float x, size;
    };
    // The x values are where the constructor puts the two bodies, as no update has run yet.
    const Body bodies[] = { { env.m_pSunObject, env.m_pSunQuad, "Sun", -5100, 4000 },
        { env.m_pMoonObject, env.m_pMoonQuad, "Moon", -5000, 200 } };
    for (const Body& b : bodies) {
        ASSERT_NE(b.object, nullptr) << b.material;
        EXPECT_EQ(b.object->m_nKind, ROBJ_FREE);
        EXPECT_EQ(b.object->m_uFlags & ROBJ_FLAG_NODE, 0u);
        EXPECT_FLOAT_EQ(b.object->GetPosition().x, b.x);
        EXPECT_EQ(b.object->m_pGeometry, b.quad);
        EXPECT_FLOAT_EQ(b.quad->m_Billboard.width, b.size);
        EXPECT_EQ(b.quad->m_nMaterial, env.m_spMatLib->FindIndex(b.material));
        // A material can exist without its picture, so this asks for the texture itself.
        EXPECT_NE(env.m_spMatLib->GetMaterial(b.material)->GetTexture(0), nullptr) << b.material;
        bool far = false;
        for (RRenderable* r = m_scene.m_pFarList; r; r = r->m_pNext)
            far |= r == b.object;
        EXPECT_TRUE(far) << b.material;
    }
    // The library keeps the order the rain and land rely on.
    const char* order[] = { "Sky", "Sun", "Moon", "Star" };
    // Places are counted from Sky and not from 0, since a library may hold other materials ahead
    // of it, such as its default one.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(env.m_spMatLib->FindIndex(order[i]), env.m_spMatLib->FindIndex("Sky") + i) << order[i];
    EXPECT_EQ(env.m_pFlareQuad->m_nMaterial, env.m_spMatLib->FindIndex("Flare"));
}

TEST_F(Environment, WithoutASunTextureOrTheGlintTheViewCannotBeBuilt)
{
    TempFolder sunless;
    const std::vector<uint8_t> tga = kvtest::Targa(4, 4, 24, false, [](int, int, int) { return 90; });
    // With the glint's image present and the sun's missing, construction gets as far as the sun
    // and fails there.
    sunless.Write("Spot.tga", std::string(tga.begin(), tga.end()));
    PPath folder;
    folder.Set(sunless.Path().c_str(), nullptr);
    EXPECT_FATAL(REnviroMgr(&m_scene, nullptr, folder, nullptr), "Sun texture not found.");
    TempFolder empty;
    // Here both images are missing and the message names the glint, so that check comes before the
    // one for the sun.
    folder.Set(empty.Path().c_str(), nullptr);
    EXPECT_FATAL(REnviroMgr(&m_scene, nullptr, folder, nullptr), "m_spSpotImg == 0");
    // A 16-bit display asks for its own sun.
    m_engine.m_nDepth = 16;
    EXPECT_FATAL(REnviroMgr(&m_scene, nullptr, Textures(), nullptr), "Sun texture not found.");
    // Sun.tga was in the folder when the 16-bit attempt above failed. The picture with 16 before
    // its name is what lets the construction succeed.
    AddImage("16Sun");
    REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
    EXPECT_NE(env.m_spMatLib->GetMaterial("Sun")->GetTexture(0), nullptr);
}

} // namespace

namespace {

TEST_F(Environment, MaterialsComeInTheOrderTheRainAndLandCountOn)
{
    REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
    struct Case
    {
        const char* name;
        uint32_t flags; // the bits that must be set
    };
    // The seventeen names must take consecutive places from Sky on, so WakeTrail comes 16 after
    // it, and a material put in between would shift those behind it. A flag value of 0 means that
    // the row checks the place only.
    const Case cases[]
        = { { "Sky", 0x2001 }, { "Sun", 0x10 }, { "Moon", 0x10 }, { "Star", 0 }, { "Water", 0x2000 },
              { "Underwater", 0 }, { "Land", 0x424F }, { "Land2", 0x424F }, { "Land3", 0x424F },
              { "Land4", 0x424F }, { "SeaFloor", 0x24F }, { "Rain1", 0x614 }, { "Rain2", 0x614 },
              { "Rain3", 0x614 }, { "Rain4", 0x614 }, { "Flare", 0x10 }, { "WakeTrail", 0x400 } };
    const int32_t first = env.m_spMatLib->FindIndex("Sky");
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        EXPECT_EQ(env.m_spMatLib->FindIndex(cases[i].name), first + i) << cases[i].name;
        // Masked with the wanted bits, so further flags on a material do no harm to the check.
        EXPECT_EQ(env.m_spMatLib->GetMaterial(cases[i].name)->m_uFlags & cases[i].flags, cases[i].flags)
            << cases[i].name;
    }
    EXPECT_EQ(env.m_spMatLib->GetMaterial("Land3")->m_cDiffuse.GetValue(), 0xFFC0C0C0u);
    EXPECT_EQ(env.m_pWakeMaterial, env.m_spMatLib->GetMaterial("WakeTrail"));
}

TEST_F(Environment, WithoutTheSeasMaterialFilesThereIsNoReflectionNorAnimation)
{
    REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
    EXPECT_EQ(env.m_spReflectionImage.Get(), nullptr);
    // These pointers stay null when the sea's files are absent, so code that uses the reflection
    // has to allow for that.
    EXPECT_EQ(env.m_pReflectionMaterial, nullptr);
    EXPECT_EQ(env.m_pReflectionViewport, nullptr);
    EXPECT_EQ(env.m_pUnderWaterImage, nullptr);
    // The material is there even though its image is null.
    EXPECT_EQ(env.m_pUnderWaterMaterial, env.m_spMatLib->GetMaterial("Underwater"));
    EXPECT_FLOAT_EQ(env.m_fAnimationPeriod, 0.0625f);
    // The wake has no glow of its own then, by day or night.
    EXPECT_FLOAT_EQ(env.m_vDayWake.x + env.m_vDayWake.y + env.m_vDayWake.z, 0.0f);
}

} // namespace

namespace {

// Kept outside the models because the count runs across several of them. The fixture's constructor
// sets it back to 0 for the next test.
int g_bound = 0;

// A model root that counts how often its parts are bound.
class CountingModel : public RObject
{
public:
    CountingModel()
        : RObject(ROBJ_TRANSFORM)
    {
    }
    // Counts and does not call the base method, so this bare root is not searched for parts.
    void BindParts() override { ++g_bound; }
};

class EnvironmentInWorld : public Environment
{
protected:
    EnvironmentInWorld()
    {
        ResetSideInfo();
        m_world = new TestWorld();
        g_bound = 0;
    }
    // A destructor's body runs before the base fixture's members are destroyed, so the world goes
    // while the scene and folders still exist.
    ~EnvironmentInWorld() override { delete m_world; }

    // Without a model the unit's physics object is left with no render object, which is the state
    // the binding test needs for its vehicle and its last boat.
    SUnit* AddUnit(uint32_t category, int32_t id, bool withModel)
    {
        SUnit* u = MakeTestUnit(category, id);
        m_world->AddUnit(u);
        if (withModel)
            u->GetPhysicsObject()->SetRenderObject(new CountingModel);
        return u;
    }

    TestWorld* m_world;
};

TEST_F(EnvironmentInWorld, ShipsBoatsAndAircraftBindTheirModelsOnceTheViewIsBuilt)
{
    AddUnit(UNIT_CAT_SHIP, 1, true);
    AddUnit(UNIT_CAT_SUBMARINE, 2, true);
    AddUnit(UNIT_CAT_AIRCRAFT, 3, true);
    AddUnit(UNIT_CAT_VEHICLE, 4, true);
    // A vehicle is passed over with or without a model, so five units give three bindings and no
    // error.
    AddUnit(UNIT_CAT_VEHICLE, 5, false);
    {
        // Scoped so that this manager is gone before another is constructed below.
        REnviroMgr env(&m_scene, nullptr, Textures(), nullptr);
        EXPECT_EQ(g_bound, 3);
    }
    // A boat without its model cannot be shown.
    AddUnit(UNIT_CAT_SUBMARINE, 6, false);
    EXPECT_FATAL(REnviroMgr(&m_scene, nullptr, Textures(), nullptr), "pObj == 0");
}

TEST_F(EnvironmentInWorld, TheSeaFollowsTheFocusUnitAndStaysWhereItWasWithoutOne)
{
    SUnit* boat = AddUnit(UNIT_CAT_SUBMARINE, 1, true);
    boat->GetPhysicsObject()->SetLocalPosition(RVector3(500.0f, -3.0f, 300.0f));
    RCamera camera;
    // The camera stands at (480, 250) and the boat at (500, 300) in the plane, so a sea centred on
    // the camera would fail the checks.
    camera.SetPosition(RVector3(480.0f, 20.0f, 250.0f));
    REnviroMgr env(&m_scene, &camera, Textures(), nullptr);
    ASSERT_NE(env.m_pSea, nullptr);
    env.m_pFocusUnit = boat;
    env.Update(&camera);
    EXPECT_EQ(env.m_vFocusPosition, RVector3(500.0f, -3.0f, 300.0f));
    EXPECT_FLOAT_EQ(env.m_pSea->m_vCentre.x, 500.0f);
    EXPECT_FLOAT_EQ(env.m_pSea->m_vCentre.z, 300.0f);
    env.m_pFocusUnit = nullptr;
    // The boat moves after it has lost the focus. The sea must stay at the old place, so the
    // position is kept as a value and not read from the unit again.
    boat->GetPhysicsObject()->SetLocalPosition(RVector3(900.0f, 0.0f, 900.0f));
    env.Update(&camera);
    EXPECT_FLOAT_EQ(env.m_pSea->m_vCentre.x, 500.0f);
    EXPECT_FLOAT_EQ(env.m_pSea->m_vCentre.z, 300.0f);
}

TEST_F(EnvironmentInWorld, WhenTheWorldOriginMovesTheSeaAndTheReflectionCameraKeepTheirPlaceOnEarth)
{
    RCamera camera;
    camera.SetPosition(RVector3(30.0f, 20.0f, 40.0f));
    SEnviroMgr sim;
    // The global points to a local, so it is set before the manager is built and cleared once the
    // manager has been destroyed, while the object still exists.
    g_pEnviroMgr = &sim;
    {
        REnviroMgr env(&m_scene, &camera, Textures(), nullptr);
        // No focus unit is set, so Update centres the sea on this stored position.
        env.m_vFocusPosition = RVector3(8.0f, 0.0f, 8.0f);
        env.Update(&camera);
        // Placed after Update, so that nothing but the change of origin can move the camera before
        // it is checked.
        env.m_pReflectionCamera->SetPosition(RVector3(30.0f, 5.0f, 40.0f));
        // A tenth of a degree east: everything local moves that far west.
        const float shift = static_cast<float>(0.1 * m_world->m_dMetresPerDegLon);
        // The shift above was worked out with the scale of the old origin. The latitude stays the
        // same, so z must not change.
        m_world->SetOrigin(m_world->m_dOriginLon + 0.1, m_world->m_dOriginLat);
        m_world->UpdateOrigin();
        EXPECT_NEAR(env.m_pSea->m_vCentre.x, 8.0f - shift, 0.5f);
        EXPECT_NEAR(env.m_pSea->m_vCentre.z, 8.0f, 0.5f);
        EXPECT_NEAR(env.m_pReflectionCamera->GetPosition().x, 30.0f - shift, 0.5f);
    }
    g_pEnviroMgr = nullptr;
}

} // namespace
