// ctest-labels: display
// ctest-resource-lock: game-data
// The charts station as the player opens it with F3 in the bundled convoy
// mission, at 1024 x 768: the chart fills the screen, and the chart window
// reads the square and position of where the pointer rests before it moves.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "charts/CChartWindow.h"
#include "charts/CCharts.h"
#include "charts/CMapDisplay.h"
#include "charts/CNavalGrid.h"
#include "sim/app/CSimModule.h"
#include "support/PlayedMission.h"
#include "ui/ITxtOvly.h"
#include "world/SObject.h"
#include "world/SUnit.h"

namespace {

class ChartsInMission : public testing::Test
{
protected:
    void SetUp() override { m_mission.Start(1024, 768); }
    void TearDown() override { m_mission.Stop(); }
    kvtest::PlayedMission m_mission;
};

// Near-equal colours: the same paper on both sides of a line.
bool Alike(uint32_t a, uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 24)
            return false;
    return true;
}

TEST_F(ChartsInMission, TheChartIsNotCoveredByTheSeaAndItsWindowReadsWhereThePointerRests)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    m_mission.PressOn();
    // The mission opens at the periscope, whose 3D view lies at 212..812 x
    // 44..644; the pointer rests off the chart, on the message strip.
    m_mission.Click(600, 740);
    m_mission.Key("F3");
    ASSERT_EQ(MODULE_CHARTS, m_mission.Sim().GetModID());
    m_mission.Frames(4);
    const std::vector<uint8_t> frame = m_mission.Picture("ChartsInMission1024.png");

    // Across the left edge of the periscope's view the chart runs on: the
    // same paper a few pixels either side, where the sea and the sky of the
    // 3D view stood before.
    int alike = 0;
    for (int y = 260; y < 640; y += 20)
        alike += Alike(m_mission.Pixel(frame, 204, y), m_mission.Pixel(frame, 222, y));
    EXPECT_GE(alike, 16) << "the 3D view covers the chart";
    EXPECT_FALSE(m_mission.Sim().m_bModule3D);

    // The pointer has not moved over the chart yet: the window reads the
    // chart's centre, the boat's own square, not the square at 0 E 0 N.
    auto* charts = dynamic_cast<CCharts*>(m_mission.Sim().GetModule());
    ASSERT_NE(nullptr, charts);
    CMapDisplay* map = charts->GetMap();
    ASSERT_NE(nullptr, map);
    ASSERT_NE(nullptr, g_pNavalGrid);
    const SGeoPosition& boat = m_mission.Boat().GetUnit()->GetPhysicsObject()->GetGeoPosition(false);
    const std::string square = g_pNavalGrid->GetGridSquare(boat.GetLongitude(), boat.GetLatitude());
    auto* readout = dynamic_cast<ITxtOvly*>(charts->GetChartWindow()->FindOverlay(4));
    ASSERT_NE(nullptr, readout);
    const std::string text = readout->GetText();
    EXPECT_EQ(0u, text.find(square + " (")) << text;
    EXPECT_EQ(std::string::npos,
        text.find("0\xB0"
                  "0'E,0\xB0"
                  "0'N"))
        << text;
    EXPECT_NE(std::string::npos, text.find("45\xB0")) << "the boat lies at 45 43 N: " << text;
}

} // namespace
