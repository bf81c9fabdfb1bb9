// ctest-labels: display
// ctest-resource-lock: game-data
// Noon over the sea drawn by the OpenGL device from the game's own texture
// folder, under a clear sky and under a front of cloud; the cloudy picture is
// kept as build/display/Environment_bundled.png.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PPath.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RScene.h"
#include "scene/RViewport.h"
#include "support/EnvironmentScene.h"
#include "support/RenderTestSupport.h"
#include "support/SceneDisplay.h"
#include "support/TestWorld.h"
#include "world/SEnviroMgr.h"

namespace {

constexpr int32_t W = 1024;
constexpr int32_t H = 768;

class BundledEnvironmentPicture : public kvtest::SceneDisplayTest<W, H>
{
protected:
    void SetUp() override
    {
        kvtest::SceneDisplayTest<W, H>::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_engine->m_bLODFog = true;
    }

    // Three frames at noon looking north a little up from 12 m over the sea,
    // with a front of the cloud bank ahead unless cloudId is null, and with
    // the land of the bundled terrain when asked (off Brest, the low shore of Le
    // Conquet ahead); the last frame's pixels.
    std::vector<uint8_t> Noon(const char* cloudId, bool land = false)
    {
        SEnviroMgr::ResetTerrainTables();
        TestWorld world;
        world.SetOrigin(-4.62, 48.31);
        world.UpdateOrigin();
        PPath maps;
        if (land)
            maps.Set(KV_SOURCE_DIR "/data/Common/Maps", nullptr);
        SEnviroMgr sim(maps);
        SEnviroMgr* saved = g_pEnviroMgr;
        g_pEnviroMgr = &sim;
        sim.m_fSunAltitude = 1.0f;
        sim.m_vSunDirection = kvtest::SkyDirection(57.3f, 200.0f);
        sim.m_fMoonAltitude = -0.5f;
        sim.m_vMoonDirection = kvtest::SkyDirection(-28.6f, 0.0f);
        sim.m_fMoonPhase = 0.5f;
        sim.m_fTimeOfDay = 43200.0f;
        if (cloudId) {
            SWeatherFront& f = sim.m_aFronts[sim.m_nFrontCount++];
            f = SWeatherFront();
            f.nCloudType = CLOUD_PARTIAL;
            f.nSizeX = f.nSizeY = 15;
            f.bTransparent = true;
            f.location.SetLocal(0.0f, 0.0f, 12000.0f);
            std::snprintf(f.szCloudId, sizeof f.szCloudId, "%s", cloudId);
        }
        PPath textures;
        textures.Set(KV_GAME_DIR "/Sim/Art/Textures", nullptr);
        RScene scene;
        RViewport viewport(URect { 0, 0, W, H });
        RCamera camera;
        camera.SetFieldOfView(1.0f, &viewport);
        camera.SetRange(1.0f, 50000.0f);
        camera.SetPosition(RVector3(30.0f, 12.0f, -40.0f));
        camera.LookAt(RVector3(30.0f, 132.0f, 960.0f));
        std::vector<uint8_t> bgra(static_cast<size_t>(W) * H * 4, 0);
        {
            REnviroMgr env(&scene, &camera, textures, nullptr, !land);
            for (int i = 0; i < 3; ++i) {
                scene.Update(1.0f / 30.0f);
                env.Update(&camera);
                env.RenderReflection(&camera);
                m_engine->BeginFrame(nullptr);
                scene.Render(&viewport, &camera,
                    SCENE_PASS_FAR | SCENE_PASS_OBJECTS | SCENE_PASS_LATE | SCENE_PASS_SORTED);
                if (i == 2)
                    ReadFrame(bgra);
                m_engine->EndFrame();
            }
        }
        g_pEnviroMgr = saved;
        SEnviroMgr::ResetTerrainTables();
        return bgra;
    }
};

TEST_F(BundledEnvironmentPicture, NoonOverTheSeaUnderAClearSkyAndUnderCloud)
{
    const std::vector<uint8_t> clear = Noon(nullptr);
    const std::vector<uint8_t> cloudy = Noon("Cloud006");
    KeepPicture("Environment_bundled.png", cloudy);
    KeepPicture("Environment_bundled_clear.png", clear);
    const std::vector<uint8_t> coast = Noon(nullptr, true);
    KeepPicture("Environment_bundled_land.png", coast);

    // Sky above, sea below: a blue sky brighter than the textured sea.
    const Pixel sky = Mean(clear, 0, H / 4), sea = Mean(clear, H - H / 5, H);
    EXPECT_GT(sky.b, sky.r) << "a blue noon sky";
    EXPECT_GT(sky.Sum(), sea.Sum() + 60) << "the sky is brighter than the sea";
    EXPECT_GT(sea.b, sea.r) << "a blue sea";
    // The cloud bank whitens the sky: less blue over red than the clear sky.
    const Pixel overcast = Mean(cloudy, 0, H / 4);
    EXPECT_LT(overcast.b - overcast.r, sky.b - sky.r - 20)
        << "cloud over the view: " << overcast.r << "," << overcast.g << "," << overcast.b << " against "
        << sky.r << "," << sky.g << "," << sky.b;
}

} // namespace
