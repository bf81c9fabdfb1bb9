// ctest-labels: display
// ctest-resource-lock: game-data
// The external view as the player uses it in the bundled convoy mission, at
// 1024 x 768: the scope raised, F12, then "." to fly to the first ship the watch has seen,
// some 20 km from the boat. The ship rides the sea under the mission's sky,
// lit by its sun.
#include <gtest/gtest.h>

#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "sim/app/CSimModule.h"
#include "stations/CExternal.h"
#include "support/PlayedMission.h"
#include "world/SObject.h"
#include "world/SUnit.h"

namespace {

class ExternalInMission : public testing::Test
{
protected:
    void SetUp() override { m_mission.Start(1024, 768); }
    void TearDown() override { m_mission.Stop(); }
    kvtest::PlayedMission m_mission;
};

int Brightness(uint32_t p)
{
    return int((p >> 16) & 0xFF) + int((p >> 8) & 0xFF) + int(p & 0xFF);
}

TEST_F(ExternalInMission, AFollowedShipRidesTheSeaUnderTheSkyInDaylight)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_mission.PressOn();
    // At periscope depth the watch sees only through the raised scope.
    m_mission.Key("PageUp");
    m_mission.Frames(80, 0.1);
    ASSERT_NE(nullptr, m_mission.FirstSighted(0x400000)) << "no merchant sighted in the first hour";
    m_mission.Key("F12");
    ASSERT_EQ(MODULE_EXTERNAL, m_mission.Sim().GetModID());
    m_mission.Key(".");
    m_mission.Frames(10);
    auto* view = dynamic_cast<CExternal*>(m_mission.Sim().GetModule());
    ASSERT_NE(nullptr, view);
    SUnit* followed = view->m_pFollowUnit;
    ASSERT_NE(m_mission.Boat().GetUnit(), followed) << "\".\" follows a ship the watch sees";
    const std::vector<uint8_t> frame = m_mission.Picture("ExternalShip1024.png");

    // The sea and the sky are round the ship: the camera looks down on it
    // from above the water, and the environment follows it.
    ASSERT_NE(nullptr, g_pREnviroMgr);
    EXPECT_EQ(followed, g_pREnviroMgr->m_pFocusUnit);
    EXPECT_FALSE(g_pREnviroMgr->m_bCameraUnderWater);
    EXPECT_GT(m_mission.Sim().GetCamera()->GetWorldPosition().y, 5.0f);

    // At the top of the view the morning sky, bluish and light; at the
    // bottom the sea, darker than the sky; between them the ship, lit: its
    // hull and upper works are grey, not black.
    const uint32_t sky = m_mission.Pixel(frame, 760, 30);
    const uint32_t sea = m_mission.Pixel(frame, 512, 600);
    EXPECT_GT(Brightness(sky), 450) << std::hex << sky;
    EXPECT_GE(int(sky & 0xFF), int((sky >> 16) & 0xFF)) << "the sky is not blue: " << std::hex << sky;
    EXPECT_NE(0x00FFFFu, sky) << "a flat cyan sky";
    EXPECT_LT(Brightness(sea), Brightness(sky)) << std::hex << sea;
    int black = 0, lit = 0;
    for (int32_t y = 300; y < 460; y += 4)
        for (int32_t x = 300; x < 724; x += 4) {
            const int b = Brightness(m_mission.Pixel(frame, x, y));
            black += b < 30;
            lit += b >= 90 && b < 600;
        }
    EXPECT_LT(black, 40) << "the ship stands black";
    EXPECT_GT(lit, 200);
}

} // namespace
