// ctest-labels: display
// ctest-resource-lock: game-data
// The charts station as the player opens it with F3 in the bundled convoy
// mission, at 1024 x 768: the chart fills the screen, the chart window reads
// the square and position of where the pointer rests before it moves, a
// course is drawn on it with the mouse, and the station keys leave it with
// the information panel up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "charts/CChartInfo.h"
#include "charts/CChartWindow.h"
#include "charts/CCharts.h"
#include "charts/CKV2MapIcon.h"
#include "charts/CMapDisplay.h"
#include "charts/CNavalGrid.h"
#include "port/Input.h"
#include "sim/app/CSimModule.h"
#include "sim/boat/CSubControl.h"
#include "support/PlayedMission.h"
#include "ui/ICmpsitr.h"
#include "ui/ITxtOvly.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

namespace {

class ChartsInMission : public testing::Test
{
protected:
    void SetUp() override { m_mission.Start(1024, 768); }
    void TearDown() override { m_mission.Stop(); }

    // The charts opened with F3, the mission running.
    CMapDisplay* OpenCharts()
    {
        m_mission.PressOn();
        m_mission.Click(600, 740);
        m_mission.Key("F3");
        EXPECT_EQ(MODULE_CHARTS, m_mission.Sim().GetModID());
        m_mission.Frames(4);
        auto* charts = dynamic_cast<CCharts*>(m_mission.Sim().GetModule());
        return charts != nullptr ? charts->GetMap() : nullptr;
    }
    // Where the boat's mark stands on the screen.
    static UPoint OwnMark(CMapDisplay* map)
    {
        CKV2MapIcon* own = map->GetOwnIcon();
        UPoint mark = own != nullptr ? own->GetScreenPosition() : UPoint { -1, -1 };
        const ICmpsitr::Layer* layer = own != nullptr && own->m_nLayer != 0 && g_pCmpsitr != nullptr
            ? g_pCmpsitr->FindLayer(own->m_nLayer)
            : nullptr;
        if (layer != nullptr) {
            mark.x += layer->offsetX;
            mark.y += layer->offsetY;
        }
        return mark;
    }
    void MoveTo(int32_t x, int32_t y)
    {
        port::InputPushSdlMouseMotion(x, y, 1, 1);
        m_mission.Frames(1);
    }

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

// Where an overlay comes in the order the compositor draws the screen:
// layer by layer, and in a layer from the lowest priority up.
int DrawnAt(const IOverlay* overlay)
{
    int at = 0;
    for (const ICmpsitr::Layer* layer = g_pCmpsitr->GetFirstLayer(); layer != nullptr; layer = layer->next)
        for (const IOverlay* o = layer->last; o != nullptr; o = o->m_pPrevInLayer, ++at)
            if (o == overlay)
                return at;
    return -1;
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

// The player presses on the boat's mark, drags out over open water and lets
// go: the course's first mark stands there and the chart plots the course;
// a further press adds a second, and the right button hands the course to
// the navigator, the boat following it.
TEST_F(ChartsInMission, ACourseIsDrawnFromTheBoatsMarkWithTheMouse)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    CMapDisplay* map = OpenCharts();
    ASSERT_NE(nullptr, map);
    const UPoint mark = OwnMark(map);
    ASSERT_GT(mark.x, 100);
    ASSERT_GT(mark.y, 100);

    // Out to the west, over the open Atlantic the convoy sails. The panel
    // that tells of the boat while the pointer rests on her leaves the chart
    // as the course is drawn, and stays away while the course is plotted.
    auto* charts = dynamic_cast<CCharts*>(m_mission.Sim().GetModule());
    ASSERT_NE(nullptr, charts->GetInfoPanel());
    MoveTo(mark.x + 200, mark.y + 100);
    MoveTo(mark.x, mark.y);
    m_mission.Frames(2);
    EXPECT_TRUE(charts->GetInfoPanel()->m_bVisible) << "no panel over the boat's mark";
    port::InputPushSdlMouseButton(0, true, mark.x, mark.y);
    m_mission.Frames(2);
    for (int32_t step = 1; step <= 6; ++step)
        MoveTo(mark.x - step * 20, mark.y);
    EXPECT_FALSE(charts->GetInfoPanel()->m_bVisible) << "the panel stays up while the course is drawn";
    port::InputPushSdlMouseButton(0, false, mark.x - 120, mark.y);
    m_mission.Frames(3);
    EXPECT_EQ(1, map->CountWaypoints());
    EXPECT_EQ(1, map->GetMode());

    // Plotting on, the pointer passing over the boat's mark again.
    MoveTo(mark.x, mark.y);
    MoveTo(mark.x - 120, mark.y + 60);
    EXPECT_FALSE(charts->GetInfoPanel()->m_bVisible) << "the panel stays up while the course is plotted";
    m_mission.Click(mark.x - 120, mark.y + 60);
    EXPECT_EQ(2, map->CountWaypoints());
    m_mission.Picture("ChartsCourseByMouse1024.png");

    m_mission.Click(mark.x - 120, mark.y + 60, 1);
    EXPECT_EQ(0, map->GetMode());
    EXPECT_TRUE(g_pSubControl->IsNavigatorOn());
    EXPECT_EQ(2, map->CountWaypoints()) << "the chart reads the course back from the navigator";
}

// With the pointer on the boat's mark the information panel tells of her;
// after a press on the mark, and with the chart's menu opened by the right
// button, the station keys still change station, panel and menu going with
// the charts.
TEST_F(ChartsInMission, TheStationKeysLeaveTheChartsWithItsPanelOrItsMenuUp)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    struct Case
    {
        const char* key;
        int32_t module;
    };
    const Case cases[] = { { "F2", MODULE_PERISCOPE }, { "F4", MODULE_NAVIGATION }, { "F1", MODULE_HELP } };
    CMapDisplay* map = OpenCharts();
    ASSERT_NE(nullptr, map);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        if (m_mission.Sim().GetModID() != MODULE_CHARTS) {
            m_mission.Key("F3", 8);
            map = dynamic_cast<CCharts*>(m_mission.Sim().GetModule())->GetMap();
        }
        ASSERT_EQ(MODULE_CHARTS, m_mission.Sim().GetModID());
        auto* charts = dynamic_cast<CCharts*>(m_mission.Sim().GetModule());
        const UPoint mark = OwnMark(map);
        MoveTo(mark.x + 200, mark.y + 100);
        MoveTo(mark.x, mark.y);
        m_mission.Frames(2);
        ASSERT_NE(nullptr, charts->GetInfoPanel());
        EXPECT_TRUE(charts->GetInfoPanel()->m_bVisible) << "no panel over the boat's mark";
        m_mission.Click(mark.x, mark.y);
        // The right button on the chart opens its menu, which the key
        // closes on its way to the station.
        m_mission.Click(mark.x - 150, mark.y + 50, 1);
        EXPECT_NE(static_cast<IHandler*>(charts), g_pTopHandler) << "no menu over the chart";
        m_mission.Key(c.key);
        EXPECT_EQ(c.module, m_mission.Sim().GetModID());
    }
}

// A group's mark lying on the boat's: the boat's is drawn over it, as it
// takes the press, so the player sees the mark a press on it starts a course
// from.
TEST_F(ChartsInMission, TheBoatsMarkLiesOverAGroupsMarkCloseBy)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    CMapDisplay* map = OpenCharts();
    ASSERT_NE(nullptr, map);
    CKV2MapIcon* own = map->GetOwnIcon();
    ASSERT_NE(nullptr, own);
    CKV2MapIcon* group = map->GetChain(CMapDisplay::CHAIN_GROUPS);
    ASSERT_NE(nullptr, group) << "the mission's escorts are heard from the start";
    SUnitGroup* escorts = group->GetGroup();
    ASSERT_NE(nullptr, escorts);
    escorts->SetPosition(m_mission.Boat().GetUnit()->GetPhysicsObject()->GetGeoPosition(false), true);
    m_mission.Frames(2);
    ASSERT_TRUE(group->IsVisible());
    const UPoint a = own->GetScreenPosition(), b = group->GetScreenPosition();
    ASSERT_LT(std::abs(a.x - b.x) + std::abs(a.y - b.y), 16) << "the marks lie apart";
    m_mission.Picture("ChartsGroupOnBoat1024.png");
    EXPECT_GT(DrawnAt(own), DrawnAt(group)) << "the group's mark is drawn over the boat's";
}

} // namespace
