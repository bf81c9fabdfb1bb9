// ctest-labels: display
// ctest-resource-lock: game-data
// The torpedo director as the player reads it in the bundled convoy
// mission, at 1024 x 768: a merchant marked at the periscope, its solution
// on the torpedo panel (W), then on the director station itself (F5).
#include <gtest/gtest.h>

#include <cstdlib>

#include "sim/app/CSimModule.h"
#include "sim/station/CStation.h"
#include "stations/CSlidingTDC.h"
#include "stations/CTorpedo.h"
#include "support/PlayedMission.h"
#include "ui/IControl.h"
#include "world/SContact.h"
#include "world/SUnit.h"

namespace {

class TorpedoDirectorInMission : public testing::Test
{
protected:
    void SetUp() override { m_mission.Start(1024, 768); }
    void TearDown() override { m_mission.Stop(); }
    kvtest::PlayedMission m_mission;
};

// The four dials of the solution (degrees of their faces): the target's
// course and bearing from the bow, its speed and its range.
struct Dials
{
    int32_t course, bearing, speed, range;
};

template <typename Director> Dials Read(const Director& d)
{
    return { d.m_pTargetHeading->GetState(), d.m_pTargetBearing->GetState(), d.m_pSpeed->GetState(),
        d.m_pRange->GetState() };
}

TEST_F(TorpedoDirectorInMission, TheDirectorStationShowsTheSolutionThePanelShowed)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_mission.PressOn();
    m_mission.Key("PageUp");
    m_mission.Frames(80, 0.1);
    SUnit* ship = m_mission.FirstSighted(0x400000);
    ASSERT_NE(nullptr, ship) << "no merchant sighted in the first hour";
    // The merchant marked by training the periscope on it.
    m_mission.TrainPeriscopeOn(ship);
    m_mission.Frames(10);
    SContact* target = m_mission.Boat().GetTdcTarget();
    ASSERT_NE(nullptr, target) << "the periscope marked nothing";
    // The torpedo panel over the periscope holds the solution.
    m_mission.Key("W");
    m_mission.Frames(20);
    auto* panel = dynamic_cast<CSlidingTDC*>(CStation::GetSlidingPanel());
    ASSERT_NE(nullptr, panel);
    const Dials onPanel = Read(*panel);
    EXPECT_NE(0, onPanel.range) << "the panel shows no range";
    // The director station shows the same director.
    m_mission.Key("F5");
    m_mission.Frames(5);
    ASSERT_EQ(MODULE_TORPEDO, m_mission.Sim().GetModID());
    auto* director = dynamic_cast<CTorpedo*>(m_mission.Sim().GetModule());
    ASSERT_NE(nullptr, director);
    m_mission.Picture("TorpedoDirectorSolution1024.png");
    EXPECT_EQ(target, m_mission.Boat().GetTdcTarget()) << "opening the director dropped its target";
    const Dials atStation = Read(*director);
    EXPECT_NEAR(onPanel.course, atStation.course, 2);
    EXPECT_NEAR(onPanel.bearing, atStation.bearing, 2);
    EXPECT_NEAR(onPanel.speed, atStation.speed, 2);
    EXPECT_NEAR(onPanel.range, atStation.range, 2);
    EXPECT_NE(0, atStation.range) << "the director shows zeros";
}

} // namespace
