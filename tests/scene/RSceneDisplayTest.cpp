// ctest-labels: display
// ctest-resource-lock: game-data
// The generated hulls drawn lit by the OpenGL device: each fills the part of
// the frame its measures give, in more than one shade and in its class's
// paint. The frames are kept as pictures in the build folder.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PPath.h"
#include "scene/RCamera.h"
#include "scene/RLightObject.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "scene/RScene.h"
#include "scene/RViewport.h"
#include "support/RenderTestSupport.h"
#include "support/SceneDisplay.h"

namespace {

constexpr int32_t W = 640;
constexpr int32_t H = 480;
constexpr uint32_t SKY = 0x203848u;

class HullPictures : public kvtest::SceneDisplayTest<W, H>
{
protected:
    void SetUp() override
    {
        kvtest::SceneDisplayTest<W, H>::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_engine->SetBatchFlag(false);
    }
};

TEST_F(HullPictures, EachHullFillsItsPartOfTheFrameLit)
{
    // The paint a class is known by: the merchants' buff upperworks over
    // dark hulls, the escorts' blue-greys and the corvette's white with its
    // pale blue panels; the boat is plain grey.
    enum Paint { MERCHANT, BLUE_GREY, WHITE_AND_BLUE, GREY };
    struct Case
    {
        const char* model;
        float length;
        Paint paint;
    };
    const Case cases[] = { { "TrampSteamer", 125.0f, MERCHANT }, { "T2Tanker", 159.6f, MERCHANT },
        { "DestroyerEscort", 93.3f, BLUE_GREY }, { "FlowerCorvette", 62.5f, WHITE_AND_BLUE },
        { "TypeVIIC", 67.1f, GREY }, { "TypeIXC", 76.76f, GREY } };
    PPath folder;
    ASSERT_TRUE(folder.Set((std::string(KV_BINARY_DIR) + "/game/Sim/Models").c_str(), nullptr));
    for (const Case& c : cases) {
        TPtr<RMaterialLibrary> lib;
        TPtr<RNode> model = RNode::LoadModel(folder, c.model, lib, nullptr);
        ASSERT_TRUE(model) << c.model;
        RObject* ship = model->CreateObject(lib, -1);
        // Hull number 51 on the escort's bows, as a ship object sets it.
        const int digits[3] = { 0, 5, 1 };
        for (int n = 1; n <= 3; ++n)
            if (RObject* d = ship->FindObject(("desig_" + std::to_string(n)).c_str()))
                d->SetSwitchMask(1u << digits[n - 1]);
        // Broadside on, heading east, seen from the south.
        ship->m_pTransform->SetAngles(RVector3(0, 3.14159265f / 2, 0));
        RScene scene;
        scene.AddObject(ship);
        RLightObject sun(RLIGHT_DIRECTIONAL, RVector3(), RVector3(1, 1, 1), RVector3(), 1e8f);
        RVector3 toward(-0.5f, -0.6f, 0.62f);
        toward.Normalize();
        sun.SetDirection(toward);
        scene.AddLight(&sun);
        scene.SetAmbient(RVector3(0.25f, 0.25f, 0.25f));
        RViewport viewport(URect { 0, 0, W, H });
        RCamera camera;
        camera.SetFieldOfView(0.9424778f, &viewport);
        camera.SetRange(1.0f, 2000.0f);
        // At this distance the hull spans 70% of the frame's width.
        const float halfWidth = std::tan(0.9424778f / 2) / camera.m_fAspect;
        const float distance = c.length / 2 / (0.7f * halfWidth);
        camera.SetPosition(RVector3(0, 0, -distance));
        camera.LookAt(RVector3(0, 0, 0));

        m_engine->BeginFrame(nullptr);
        m_engine->Begin2D();
        URect whole;
        whole.Set(0, 0, W, H);
        const UColor sky(0xFF000000u | SKY);
        m_engine->DrawTexturedRect(&whole, &sky, nullptr, 0, 0, 1, 1, false);
        scene.Render(&viewport, &camera, 0xF);

        std::vector<uint8_t> screen;
        ASSERT_TRUE(ReadFrame(screen));
        m_engine->EndFrame();
        KeepPicture(std::string("Hull_") + c.model + ".png", screen);

        int left = W, right = -1, top = H, bottom = -1, covered = 0;
        int buff = 0, blue = 0, white = 0;
        std::set<uint32_t> shades;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint8_t* p = screen.data() + (static_cast<size_t>(y) * W + x) * 4;
                const uint32_t rgb
                    = static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
                if (rgb == SKY)
                    continue;
                ++covered;
                shades.insert(rgb & 0xF0F0F0u);
                const int r = p[2], g = p[1], b = p[0];
                buff += r > b + 40 && g > b + 20 && r > 110;
                blue += b > r + 12 && b > 60;
                white += std::min({ r, g, b }) > 180;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        // Across 70% of the width, centred; the bow's rake and the stern
        // round off a little of it.
        EXPECT_NEAR(right - left, 0.7 * W, 0.06 * W) << c.model;
        EXPECT_NEAR((left + right) / 2.0, W / 2.0, 0.05 * W) << c.model;
        EXPECT_LT(top, H / 2) << c.model;
        EXPECT_GT(bottom, H / 2) << c.model;
        EXPECT_GT(covered, W * H / 50) << c.model;
        // Lit: the sun shades the hull's curves differently.
        EXPECT_GE(shades.size(), 4u) << c.model;
        std::printf("%s: %d of %d pixels buff, %d blue, %d white\n", c.model, buff, covered, blue, white);
        const int few = covered / 100;
        switch (c.paint) {
        case MERCHANT:
            EXPECT_GT(buff, covered / 40) << c.model;
            EXPECT_LT(blue, few) << c.model;
            EXPECT_LT(white, few) << c.model;
            break;
        case BLUE_GREY:
            EXPECT_GT(blue, covered / 5) << c.model;
            EXPECT_LT(buff, few) << c.model;
            break;
        case WHITE_AND_BLUE:
            EXPECT_GT(white, covered / 4) << c.model;
            EXPECT_GT(blue, covered / 20) << c.model;
            break;
        case GREY:
            EXPECT_LT(buff, few) << c.model;
            EXPECT_LT(blue, few) << c.model;
            EXPECT_LT(white, few) << c.model;
            break;
        }
        scene.RemoveObject(ship);
        delete ship;
    }
}

} // namespace
