// ctest-labels: display
// ctest-resource-lock: game-data
// The sky dome drawn by the OpenGL device at noon and at night: the zenith
// colour overhead, the horizon band pale by day, and the night frame dark.
// The frames are kept as pictures in the build folder.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene/RCamera.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RScene.h"
#include "scene/RSkyDome.h"
#include "scene/RViewport.h"
#include "support/RenderTestSupport.h"
#include "support/SceneDisplay.h"

namespace {

constexpr int32_t W = 640;
constexpr int32_t H = 480;

class SkyPictures : public kvtest::SceneDisplayTest<W, H>
{
};

TEST_F(SkyPictures, NoonIsBlueOverheadAndPaleAtTheHorizonAndNightIsDark)
{
    struct Case
    {
        const char* name;
        uint32_t zenith, horizon, sea;
    };
    const Case cases[] = {
        { "noon", 0x80C0F0u, 0xD0E0F0u, 0x1E3C50u },
        { "night", 0x000818u, 0x051018u, 0x000810u },
    };
    // The half arc to the horizon of a layer 2000 m up, as the environment sizes it.
    const float radius = std::acos(6440000.0f / 6442000.0f) * 3220000.0f;
    std::vector<Pixel> overhead, horizon;
    for (const Case& c : cases) {
        TPtr<RMaterialLibrary> lib;
        lib = new RMaterialLibrary(4);
        const UColor red(255, 0, 0, 255);
        const int32_t sky = lib->AddMaterial("Sky", nullptr, 0, &red, MATERIAL_GOURAUD);
        lib->GetMaterial(sky)->m_uFlags |= MATERIAL_VERTEX_DIFFUSE | MATERIAL_CHANGED;
        RSkyDome* dome = new RSkyDome(lib.Get(), sky, radius, 16, 4, false);
        const UColor zenith(0xFF000000u | c.zenith), ring(0xFF000000u | c.horizon), sea(0xFF000000u | c.sea);
        dome->SetColor(&zenith, false);
        dome->SetRingColor(&ring, false);
        dome->SetColor(&sea, true);
        dome->SetRingColor(&sea, true);

        RScene scene;
        scene.AddFarObject(dome);
        scene.m_fFarOverride = radius + 4000.0f;
        RViewport viewport(URect { 0, 0, W, H });
        RCamera camera;
        camera.SetFieldOfView(1.2f, &viewport);
        camera.SetRange(10.0f, radius + 4000.0f);
        // From the bridge, 10 m up, looking a little above the horizon.
        camera.SetPosition(RVector3(0, 10, 0));
        camera.LookAt(RVector3(0, 10 + 1000 * std::tan(0.35f), 1000));

        m_engine->BeginFrame(nullptr);
        scene.Render(&viewport, &camera, 0xF);
        std::vector<uint8_t> screen;
        ASSERT_TRUE(ReadFrame(screen));
        m_engine->EndFrame();
        KeepPicture(std::string("Sky_") + c.name + ".png", screen);

        auto at = [&](int x, int y) {
            const uint8_t* p = screen.data() + (static_cast<size_t>(y) * W + x) * 4;
            return Pixel { p[2], p[1], p[0] };
        };
        // The top of the frame looks 55 degrees up, inside the zenith colour.
        const Pixel top = at(W / 2, 2);
        EXPECT_NEAR(top.r, static_cast<int>(c.zenith >> 16 & 0xFF), 12) << c.name;
        EXPECT_NEAR(top.g, static_cast<int>(c.zenith >> 8 & 0xFF), 12) << c.name;
        EXPECT_NEAR(top.b, static_cast<int>(c.zenith & 0xFF), 12) << c.name;
        overhead.push_back(top);
        // The bottom of the frame is the lower half (the sea's dome).
        const Pixel low = at(W / 2, H - 3);
        EXPECT_NEAR(low.b, static_cast<int>(c.sea & 0xFF), 12) << c.name;
        // Just above the horizon the band shades towards the horizon colour:
        // the first rows up from the bottom that differ from the sea.
        auto differs = [&](const Pixel& p) {
            return std::abs(p.r - low.r) > 3 || std::abs(p.g - low.g) > 3 || std::abs(p.b - low.b) > 3;
        };
        int y = H - 3;
        while (y > 4 && !differs(at(W / 2, y)))
            --y;
        ASSERT_GT(y, H / 4) << c.name;
        horizon.push_back(at(W / 2, y - 2));
        scene.RemoveFarObject(dome);
        delete dome;
    }
    // By day the band above the horizon is paler than the zenith; the night sky is dark everywhere.
    EXPECT_GT(horizon[0].r, overhead[0].r);
    EXPECT_GT(overhead[0].Sum(), 4 * overhead[1].Sum() + 100);
    EXPECT_LT(overhead[1].Sum(), 60);
    EXPECT_LT(horizon[1].Sum(), 60);
}

} // namespace
