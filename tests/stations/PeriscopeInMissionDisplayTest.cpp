// ctest-labels: display
// ctest-resource-lock: game-data
// The attack periscope as the player finds it on opening the bundled convoy
// mission, at 1024 x 768: the head down in its well, raised with Page Up
// to look over the sea, and magnified with Z.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RObject.h"
#include "sim/app/CSimModule.h"
#include "stations/CPeriscope.h"
#include "support/PlayedMission.h"
#include "ui/IDialStrip.h"
#include "world/SObject.h"
#include "world/SUnit.h"

namespace {

// The periscope's view at 1024 x 768 (Periscope.DSF).
constexpr int32_t VIEW_LEFT = 212, VIEW_TOP = 44, VIEW_RIGHT = 812, VIEW_BOTTOM = 644;
// The relative bearing strip under the view.
constexpr int32_t TAPE_LEFT = 362, TAPE_RIGHT = 662, TAPE_TICKS = 691;

class PeriscopeInMission : public testing::Test
{
protected:
    void SetUp() override { m_mission.Start(1024, 768); }
    void TearDown() override { m_mission.Stop(); }

    CPeriscope* Periscope() { return dynamic_cast<CPeriscope*>(m_mission.Sim().GetModule()); }
    // Page Up, then the mission's seconds the hoist needs to run the head
    // up its 5.9 m.
    void RaiseHead()
    {
        m_mission.Key("PageUp");
        m_mission.Frames(80, 0.1);
    }
    kvtest::PlayedMission m_mission;
};

float Distance(SUnit* a, SUnit* b)
{
    const RVector3 d = a->GetPhysicsObject()->GetLocalPosition() - b->GetPhysicsObject()->GetLocalPosition();
    return std::sqrt(d.x * d.x + d.z * d.z);
}

TEST_F(PeriscopeInMission, WithTheHeadDownTheEyepieceShowsDarkGlassAndTheWayUp)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_EQ(MODULE_PERISCOPE, m_mission.Sim().GetModID()) << "the mission opens at the periscope";
    EXPECT_EQ(0.0f, m_mission.Boat().GetPeriscopeHeight());
    // The mission opens paused: the pause box stands over the view, and goes
    // when the player presses on.
    m_mission.PressOn();
    m_mission.Frames(3);
    const std::vector<uint8_t> frame = m_mission.Picture("PeriscopeHeadDown1024.png");
    // Where the pause box stood (around 512, 380) and elsewhere in the view
    // the glass is dark: nothing of the box nor of an earlier frame is left.
    int dark = 0, probes = 0;
    for (int32_t y = VIEW_TOP + 160; y < VIEW_BOTTOM - 160; y += 12)
        for (int32_t x = VIEW_LEFT + 120; x < VIEW_RIGHT - 120; x += 24) {
            if (y > 300 && y < 360)
                continue; // the two lines of text
            const uint32_t p = m_mission.Pixel(frame, x, y);
            ++probes;
            dark += ((p >> 16) & 0xFF) < 24 && ((p >> 8) & 0xFF) < 28 && (p & 0xFF) < 30;
        }
    EXPECT_EQ(probes, dark) << "the view area keeps what was drawn there before";
    // The words in the middle of the glass say how to raise the head.
    int lit = 0;
    for (int32_t y = 312; y < 360; ++y)
        for (int32_t x = 380; x < 644; ++x)
            lit += ((m_mission.Pixel(frame, x, y) >> 8) & 0xFF) > 120;
    EXPECT_GT(lit, 200) << "no words on the dark glass";
}

TEST_F(PeriscopeInMission, RaisedAtTheStartTheHeadLooksOverTheSea)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_mission.PressOn();
    RaiseHead();
    EXPECT_FLOAT_EQ(m_mission.Boat().m_fPeriMax, m_mission.Boat().GetPeriscopeHeight());
    // Still at her periscope depth, not risen to the surface.
    EXPECT_FALSE(m_mission.Boat().IsSurfaced());
    EXPECT_TRUE(m_mission.Boat().IsAtPeriscopeDepth());
    EXPECT_TRUE(m_mission.Boat().IsPeriscopeAbove())
        << "keel at " << m_mission.Boat().GetDepth() << " m, head at "
        << m_mission.Boat().m_fPeriBase + m_mission.Boat().GetPeriscopeHeight() << " m above it";
    for (int32_t f = 0; f < 200 && g_pREnviroMgr->m_bCameraUnderWater; ++f)
        m_mission.Frames(1);
    ASSERT_FALSE(g_pREnviroMgr->m_bCameraUnderWater) << "the head stays under the swell";
    const std::vector<uint8_t> frame = m_mission.Picture("PeriscopeRaised1024.png");
    // Level, the upper half of the round view is sky: light, bluish grey.
    int sky = 0, probes = 0;
    for (int32_t y = VIEW_TOP + 110; y < 300; y += 10)
        for (int32_t x = 400; x < 624; x += 16) {
            const uint32_t p = m_mission.Pixel(frame, x, y);
            ++probes;
            sky += ((p >> 16) & 0xFF) > 130 && (p & 0xFF) > 150;
        }
    EXPECT_GT(sky, probes * 3 / 4) << "the view is under water";
}

TEST_F(PeriscopeInMission, AtFourTimesTheBearingStripsTakeTheFinerScale)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_mission.PressOn();
    RaiseHead();
    CPeriscope* scope = Periscope();
    ASSERT_NE(nullptr, scope);
    const std::vector<uint8_t> at1x = m_mission.Picture("PeriscopeTape1x1024.png");
    m_mission.Key("Z");
    ASSERT_TRUE(CPeriscope::c_bMagnified);
    const std::vector<uint8_t> at4x = m_mission.Picture("PeriscopeTape4x1024.png");
    ASSERT_NE(nullptr, scope->m_pAngleDial4x);
    ASSERT_NE(nullptr, scope->m_pTrueDial4x);
    EXPECT_TRUE(scope->m_pAngleDial4x->IsVisible());
    EXPECT_FALSE(scope->m_pAngleDial->IsVisible());
    EXPECT_TRUE(scope->m_pTrueDial4x->IsVisible());
    EXPECT_FALSE(scope->m_pTrueDial->IsVisible());
    // The same bearing on a scale four times as fine: along the ticks of
    // the strip the two pictures differ.
    int changed = 0;
    for (int32_t x = TAPE_LEFT + 4; x < TAPE_RIGHT - 4; ++x) {
        const uint32_t a = m_mission.Pixel(at1x, x, TAPE_TICKS), b = m_mission.Pixel(at4x, x, TAPE_TICKS);
        changed += std::abs(int((a >> 8) & 0xFF) - int((b >> 8) & 0xFF)) > 60;
    }
    EXPECT_GT(changed, 20) << "the bearing strip reads the same at 4x";
    // Back at 1x the coarse strips return.
    m_mission.Key("Z");
    EXPECT_TRUE(scope->m_pAngleDial->IsVisible());
    EXPECT_FALSE(scope->m_pAngleDial4x->IsVisible());
}

TEST_F(PeriscopeInMission, AShipTheWatchReportsStandsOnTheHorizonInTheView)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_mission.PressOn();
    RaiseHead();
    SUnit* ship = m_mission.FirstSighted(0x400000);
    ASSERT_NE(nullptr, ship) << "no merchant sighted in the first hour";
    const float range = Distance(ship, m_mission.Boat().GetUnit());
    EXPECT_GT(range, 15000.0f) << "the watch sights the convoy from far off";
    m_mission.TrainPeriscopeOn(ship);
    m_mission.Key("Z");
    // At 4x a degree is a fifth of the view: the ship is brought near its
    // middle, clear of the dark rim either side.
    m_mission.TrainPeriscopeOn(ship, 0.3f);
    m_mission.Frames(10);
    // The view reaches as far as the watch sees: the ship is drawn, not
    // beyond the far end of the view.
    RObject* model = ship->GetPhysicsObject()->GetRenderObject();
    ASSERT_NE(nullptr, model);
    EXPECT_GE(m_mission.Sim().GetCamera()->m_fFar, range) << "the view ends short of the ship";
    EXPECT_FALSE(model->m_uFlags & 0x80) << "culled at " << range << " m";
    // The ship's model sails where the ship does, not where it last came
    // within a few kilometres of the boat.
    const RVector3 sails = ship->GetPhysicsObject()->GetLocalPosition();
    const RVector3 drawn = model->GetPosition();
    EXPECT_LT(std::hypot(drawn.x - sails.x, drawn.z - sails.z), 50.0f)
        << "the model stands at " << drawn.x << ", " << drawn.z << ", the ship at " << sails.x << ", "
        << sails.z;
    // And it shows, hull down on the horizon at that range: darker than the
    // haze of the sky just above the sea line, where the bearings put it in
    // the view's 5 degrees across its 600 pixels. The swell washes over the
    // head and tilts the sea line now and then: the player looks for some
    // seconds and reads a moment when the sea lies level either side of her.
    int best = 0;
    int32_t x = 0;
    const int32_t horizon = (VIEW_TOP + VIEW_BOTTOM) / 2;
    for (int32_t look = 0; look < 24 && best <= 25; ++look) {
        m_mission.Frames(12);
        if (g_pREnviroMgr->m_bCameraUnderWater)
            continue;
        float off = m_mission.BearingFromBow(ship) - Periscope()->m_fYaw * 57.29578f;
        off = std::fmod(off + 540.0f, 360.0f) - 180.0f;
        x = 512 + int32_t(std::tan(off / 57.29578f) / std::tan(2.5f / 57.29578f) * 300.0f);
        const std::vector<uint8_t> frame = m_mission.Picture("PeriscopeFirstSighting1024.png");
        // The haze and the ship are read beside the cross-hair's dark line.
        const auto green
            = [&](int32_t px, int32_t py) { return int((m_mission.Pixel(frame, px, py) >> 8) & 0xFF); };
        const int32_t haze = std::max(green(x - 20, horizon - 60), green(x + 20, horizon - 60));
        const auto darker = [&](int32_t px, int32_t py) {
            return int((m_mission.Pixel(frame, px, py) >> 8) & 0xFF) + 30 < haze;
        };
        // The sea line: the first row under the sky that is darker.
        const auto seaLine = [&](int32_t px) {
            int32_t y = horizon - 60;
            while (y < horizon + 60 && !darker(px, y))
                ++y;
            return y;
        };
        const int32_t left = seaLine(x - 150), right = seaLine(x + 150);
        if (std::abs(left - right) > 3 || std::abs(left - horizon) > 20)
            continue;
        const int32_t line = std::min(left, right) - 1;
        int dark = 0;
        for (int32_t y = line - 30; y < line; ++y)
            for (int32_t dx = -40; dx <= 40; ++dx)
                dark += std::abs(x + dx - 512) > 2 && darker(x + dx, y);
        best = std::max(best, dark);
    }
    EXPECT_GT(best, 25) << "nothing of the ship at " << range << " m stands out near x " << x;
}

} // namespace
