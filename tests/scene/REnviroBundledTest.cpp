// ctest-resource-lock: game-data
// The environment built from the game's own texture folder (as the build
// stages it) on the null device: noon over the sea under a front of every
// cloud bank the weather can name.
#include <cstdio>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/PPath.h"
#include "render/BImage.h"
#include "scene/RCamera.h"
#include "scene/RCloudLayer.h"
#include "scene/REnviroMgr.h"
#include "scene/RLandTerrain.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RScene.h"
#include "scene/RViewport.h"
#include "support/EnvironmentScene.h"
#include "support/SceneFixture.h"
#include "support/TestWorld.h"
#include "world/SEnviroMgr.h"

namespace {

class BundledEnvironment : public kvtest::SceneFixture
{
protected:
    BundledEnvironment()
        : m_viewport(URect { 0, 0, 640, 480 })
    {
        m_textures.Set(KV_GAME_DIR "/Sim/Art/Textures", nullptr);
        m_saved = g_pEnviroMgr;
        g_pEnviroMgr = &m_sim;
        m_sim.m_fSunAltitude = 1.0f;
        m_sim.m_vSunDirection = kvtest::SkyDirection(57.3f, 180.0f);
        m_sim.m_fMoonAltitude = -0.5f;
        m_sim.m_vMoonDirection = kvtest::SkyDirection(-28.6f, 0.0f);
        m_sim.m_fMoonPhase = 0.5f;
        m_sim.m_fTimeOfDay = 43200.0f;
        m_camera.SetFieldOfView(1.0f, &m_viewport);
        m_camera.SetRange(1.0f, 50000.0f);
        m_camera.SetPosition(RVector3(0.0f, 12.0f, 0.0f));
        m_camera.LookAt(RVector3(0.0f, 120.0f, 1000.0f));
    }
    ~BundledEnvironment() override
    {
        m_env.reset();
        g_pEnviroMgr = m_saved;
    }

    // A 30 km front of the cloud bank, its centre at (x, z).
    void AddFront(const char* cloudId, float x, float z, int32_t cloudType)
    {
        SWeatherFront& f = m_sim.m_aFronts[m_sim.m_nFrontCount++];
        f = SWeatherFront();
        f.nCloudType = cloudType;
        f.nSizeX = f.nSizeY = 15;
        f.bTransparent = true;
        f.location.SetLocal(x, 0.0f, z);
        std::snprintf(f.szCloudId, sizeof f.szCloudId, "%s", cloudId);
    }

    PPath m_textures;
    SEnviroMgr m_sim;
    SEnviroMgr* m_saved;
    RScene m_scene;
    RViewport m_viewport;
    RCamera m_camera;
    std::unique_ptr<REnviroMgr> m_env;
};

// The share of a grid of points over the front's rectangle that lies under
// its cloud.
float CoveredShare(RCloudField& bank)
{
    int covered = 0, all = 0;
    for (float u = -0.45f; u <= 0.45f; u += 0.05f)
        for (float v = -0.45f; v <= 0.45f; v += 0.05f, ++all)
            covered
                += bank.IsCoveredAt(bank.m_vCentre + RVector3(u * bank.m_fWidth, 0.0f, v * bank.m_fDepth));
    return static_cast<float>(covered) / static_cast<float>(all);
}

TEST_F(BundledEnvironment, EveryImageMaterialAndCloudBankLoadsAndTheBanksThickenWithTheirNumber)
{
    const char* ids[] = { "Cloud001", "Cloud002", "Cloud003", "Cloud004", "Cloud005", "Cloud006" };
    for (int i = 0; i < 6; ++i)
        AddFront(ids[i], 40000.0f * static_cast<float>(i), 20000.0f, i < 3 ? CLOUD_PARTIAL : CLOUD_OVERCAST);
    m_env.reset(new REnviroMgr(&m_scene, &m_camera, m_textures, nullptr, true));

    // Sky bodies, land, sea floor, rain and glare all have their images.
    for (const char* name : { "Sun", "Moon", "Land", "Land2", "Land3", "Land4", "SeaFloor", "Rain1", "Rain2",
             "Rain3", "Rain4", "Flare" }) {
        RMaterial* m = m_env->m_spMatLib->GetMaterial(name);
        ASSERT_NE(m, nullptr) << name;
        EXPECT_NE(m->GetTexture(0), nullptr) << name;
    }
    EXPECT_NE(m_env->m_spSpotImg.Get(), nullptr);
    // The sea: the ocean grid, its texture and the reflection it is drawn with.
    ASSERT_NE(m_env->m_pSea, nullptr);
    RMaterial* water = m_env->m_spMatLib->GetMaterial("Water");
    ASSERT_NE(water, nullptr);
    EXPECT_NE(water->GetTexture(0), nullptr);
    ASSERT_NE(m_env->m_spReflectionImage.Get(), nullptr);
    EXPECT_EQ(m_env->m_spReflectionImage->m_nWidth, 256);
    // Under water the surface flickers through a flip book of frames.
    ASSERT_NE(m_env->m_pUnderWaterImage, nullptr);
    int frames = 0;
    for (BImage* f = m_env->m_pUnderWaterImage->m_pFrames; f && frames < 100; f = f->m_pFrames)
        ++frames;
    EXPECT_GT(frames, 1);
    // Wakes glow a little by day.
    EXPECT_GT(m_env->m_vDayWake.x + m_env->m_vDayWake.y + m_env->m_vDayWake.z, 0.0f);

    // Every front has its bank; each covers its middle and nothing outside,
    // and the solid overcast covers more of its front than broken cloud.
    float previous = 0.0f, first = 0.0f;
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(ids[i]);
        auto* bank = dynamic_cast<RCloudField*>(m_sim.m_aFronts[i].pCloudLayer);
        ASSERT_NE(bank, nullptr);
        EXPECT_TRUE(bank->IsCoveredAt(bank->m_vCentre));
        EXPECT_FALSE(bank->IsCoveredAt(bank->m_vCentre + RVector3(bank->m_fWidth, 0.0f, 0.0f)));
        const float share = CoveredShare(*bank);
        EXPECT_GE(share, previous) << "share of the front under cloud";
        if (i == 0)
            first = share;
        previous = share;
    }
    EXPECT_GT(first, 0.2f);
    EXPECT_GT(previous, first + 0.2f);
    EXPECT_GT(previous, 0.8f);

    // A frame at noon draws.
    m_scene.Update(1.0f / 30.0f);
    m_env->Update(&m_camera);
    m_env->RenderReflection(&m_camera);
    m_engine.BeginFrame(nullptr);
    m_scene.Render(
        &m_viewport, &m_camera, SCENE_PASS_FAR | SCENE_PASS_OBJECTS | SCENE_PASS_LATE | SCENE_PASS_SORTED);
    m_engine.EndFrame();
    EXPECT_FALSE(Calls({ "Draw" }).empty());
}

TEST_F(BundledEnvironment, OnTheBretonCoastTheLandIsDrawnWithTheBundledLandImages)
{
    // The world's terrain from the bundled maps; the view on the low shore
    // north of Le Conquet, near Brest.
    SEnviroMgr::ResetTerrainTables();
    PPath maps;
    maps.Set(KV_SOURCE_DIR "/data/Common/Maps", nullptr);
    {
        TestWorld world;
        world.SetOrigin(-4.70, 48.40);
        world.UpdateOrigin();
        SEnviroMgr coast(maps);
        coast.m_fSunAltitude = 1.0f;
        coast.m_vSunDirection = kvtest::SkyDirection(57.3f, 180.0f);
        coast.m_fTimeOfDay = 43200.0f;
        g_pEnviroMgr = &coast;
        ASSERT_GT(coast.GetElevation(-4.70, 48.40, nullptr), 0.0f) << "land under the view";
        m_env.reset(new REnviroMgr(&m_scene, &m_camera, m_textures, nullptr, false));
        ASSERT_NE(m_env->m_pLand, nullptr);
        m_scene.Update(1.0f / 30.0f);
        m_env->Update(&m_camera);
        m_engine.BeginFrame(nullptr);
        m_scene.Render(&m_viewport, &m_camera, SCENE_PASS_FAR | SCENE_PASS_OBJECTS | SCENE_PASS_LATE);
        m_engine.EndFrame();
        int above = 0;
        for (int32_t count : m_env->m_pLand->m_aAboveCnt)
            above += count;
        EXPECT_GT(above + static_cast<int>(m_env->m_pLand->m_aStraddling.size()), 0)
            << "tiles of land above the water or on the shore";
        EXPECT_GT(m_env->m_pLand->m_nBelowCnt, 0) << "and of sea floor below it";
        for (const char* name : { "Land", "SeaFloor" })
            EXPECT_NE(m_env->m_spMatLib->GetMaterial(name)->GetTexture(0), nullptr) << name;
        m_env.reset();
        g_pEnviroMgr = &m_sim;
    }
    SEnviroMgr::ResetTerrainTables();
}

} // namespace
