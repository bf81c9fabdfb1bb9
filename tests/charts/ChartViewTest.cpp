// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ai/AICommander.h"
#include "charts/CChartOvly.h"
#include "charts/CChartView.h"
#include "charts/CMapOverlay.h"
#include "charts/CWayPtOvly.h"
#include "engine/RVector3.h"
#include "engine/UObjectStore.h"
#include "support/MapProfile.h"
#include "support/TestWorld.h"
#include "support/UiScene.h"
#include "ui/ICmpsitr.h"
#include "world/SEnviroMgr.h"
#include "world/SUnitGroup.h"

namespace {

// Brest and the sea west of it at level 9 (3840 pixels a degree): the chart
// is centred on the sea at 5.2 W, 48.3 N.
constexpr double CENTRE_LON = -5.2;
// The boat is placed on this same point, so it stands in the middle of the 600 by 400 chart, at
// 300,200.
constexpr double CENTRE_LAT = 48.3;

// A chart view over terrain data, with a boat whose group and commander belong to the fixture.
// Tests send mouse events to the view as the interface would, then look at the markers on the
// chart and at the orders that reached the commander.
class ChartViewTest : public ::testing::Test
{
protected:
    ChartViewTest()
        : m_savedStore(g_pObjectStore)
    {
        g_pObjectStore = &m_store;
        // The terrain tables are static, so they are reset before the environment is built and
        // again after it is deleted.
        SEnviroMgr::ResetTerrainTables();
        PPath maps;
        maps.Set(KV_SOURCE_DIR "/data/Common/Maps", nullptr);
        m_env = new SEnviroMgr(maps);
        g_pEnviroMgr = m_env;
        CMapOverlay::ResetProjection();
        CWayPtOvly::ResetStyle();
        // A blank image made here is put in place before LoadIcons is called.
        CWayPtOvly::c_spIcons = kvtest::MakeImage(22, 11, PIXFMT_A8R8G8B8);
        CWayPtOvly::LoadIcons();

        m_pBoat = MakeTestUnit(0x800000, 7, "U-boat");
        m_pBoat->GetPhysicsObject()->m_geoPos.Set(CENTRE_LON, CENTRE_LAT, 0.0);
        m_group.AddUnit(m_pBoat, true);
        // The group, commander and command unit are joined before the view is given the boat,
        // because a course can be plotted only for a boat with a commander.
        m_group.SetCommander(&m_commander);
        m_group.SetCommandUnit(m_pBoat);

        m_pView = new CChartView(m_layout, "MAP", UPoint { 0, 0 }, 101);
        m_pView->SetView(CENTRE_LON, CENTRE_LAT, 9, 0);
        m_pView->Refresh();
        m_pView->SetUnit(m_pBoat);
    }
    ~ChartViewTest() override
    {
        // The view goes first, while the boat, commander and environment it works with still
        // exist.
        delete m_pView;
        // A group owns the commander it is given. This one is a member of the fixture, so it is
        // taken out again before the group is destroyed.
        m_group.SetCommander(nullptr);
        CWayPtOvly::ResetStyle();
        CMapOverlay::ResetProjection();
        g_pEnviroMgr = nullptr;
        delete m_env;
        SEnviroMgr::ResetTerrainTables();
        g_pObjectStore = m_savedStore;
    }

    IOverlay* Surface() { return m_pView->GetSurface(); }
    // The screen point of a position on this chart.
    UPoint At(double lon, double lat)
    {
        UPoint p { 0, 0 };
        // The projection is shared and follows the view, so a point found here is out of date
        // after a zoom or a new centre.
        CMapOverlay::GeoToScreen(lon, lat, p);
        return p;
    }
    // A press and release at a point of the open sea, as the player plots.
    void Plot(const UPoint& p)
    {
        m_pView->DoLButtonDown(Surface(), p, false, false);
        // The marker is fetched between press and release: the press creates and selects it, and
        // the release is then sent to the marker, not to the surface.
        IOverlay* marker = m_pView->GetSelectedWaypoint();
        m_pView->DoLButtonUp(marker, p, false, false);
    }
    std::vector<int32_t> Numbers()
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < m_pView->CountWaypoints(); ++i) {
            CWayPtOvly* m = m_pView->GetWaypoint(i);
            out.push_back(m->GetNumber());
            // Besides collecting the numbers this checks on each call that a marker's id is its
            // number with the waypoint bit set, so the two must change together when markers are
            // renumbered.
            EXPECT_EQ(m->GetNumber() | WAYPOINT_ID_BIT, m->GetId());
        }
        return out;
    }
    std::vector<float> Route(int* loopStart)
    {
        int count = 0;
        // The array holds three floats per waypoint and belongs to the caller, so it is copied and
        // then freed with delete[]. The loop start comes back as -1 for an open course and 0 for
        // one that returns to its first waypoint.
        float* points = m_commander.GetWaypointArray(&count, loopStart);
        std::vector<float> out(points, points + 3 * count);
        delete[] points;
        return out;
    }
    std::vector<UPoint> Vertices()
    {
        std::vector<UPoint> out;
        for (const std::string& line : m_scene.Lines("vertex ")) {
            UPoint p { 0, 0 };
            std::sscanf(line.c_str(), "vertex %d,%d", &p.x, &p.y);
            out.push_back(p);
        }
        return out;
    }

    kvtest::UiScene m_scene;
    TestWorld m_world;
    UObjectStore m_store;
    UObjectStore* m_savedStore;
    SEnviroMgr* m_env = nullptr;
    kvtest::MapProfile m_layout { { { "MAP/Map", "Chart" }, { "MAP/Width", "600" },
        { "MAP/Height", "400" } } };
    SUnitGroup m_group;
    AICommander m_commander;
    SUnit* m_pBoat = nullptr;
    CChartView* m_pView = nullptr;
};

TEST_F(ChartViewTest, PlottingDeletingAndRenumbering)
{
    m_pView->SetMode(CHART_MODE_COURSE);
    for (int i = 0; i < 4; ++i)
        Plot(UPoint { 100 + 40 * i, 300 });
    EXPECT_EQ((std::vector<int32_t> { 1, 2, 3, 4 }), Numbers());
    EXPECT_TRUE(m_pView->IsCourseChanged());
    EXPECT_FALSE(m_pView->IsDraggingWaypoint());

    // Deleting waypoint 2 moves 3 and 4 down; the next one still takes 5.
    m_pView->SelectWaypoint(m_pView->GetWaypoint(1));
    m_pView->DeleteSelectedWaypoint();
    EXPECT_EQ((std::vector<int32_t> { 1, 2, 3 }), Numbers());
    EXPECT_EQ(nullptr, m_pView->GetSelectedWaypoint());
    EXPECT_FALSE(m_pView->IsCourseChanged()); // handed over at once
    int loop = 0;
    // Three waypoints of three floats each.
    EXPECT_EQ(9u, Route(&loop).size());
    EXPECT_EQ(-1, loop);
    Plot(UPoint { 300, 330 });
    // Deleting renumbers the markers but does not turn back the counter for new ones, hence the
    // gap between 3 and 5.
    EXPECT_EQ((std::vector<int32_t> { 1, 2, 3, 5 }), Numbers());

    // The course handed over and read back is numbered from 1 again, at the
    // places it was plotted.
    m_pView->FinishCourse();
    EXPECT_EQ(CHART_MODE_SELECT, m_pView->GetMode());
    const std::vector<float> route = Route(&loop);
    ASSERT_EQ(12u, route.size());
    m_pView->SetMode(CHART_MODE_SELECT);
    EXPECT_EQ((std::vector<int32_t> { 1, 2, 3, 4 }), Numbers());
    EXPECT_EQ(5, m_pView->GetNextNumber());
    const UPoint last = m_pView->GetWaypoint(3)->GetScreenPosition();
    // The position went out to the orders as float degrees and came back to whole pixels, so it
    // may differ by one.
    EXPECT_NEAR(300, last.x, 1);
    EXPECT_NEAR(330, last.y, 1);
}

TEST_F(ChartViewTest, WaypointsGoOnWaterOnly)
{
    const UPoint brest = At(-4.49, 48.39);
    const UPoint sea = At(-5.3, 48.2);
    // The test rests on these two places being land and water in the terrain data: an elevation of
    // zero or more is land, below zero is water. If the data disagrees the test stops here.
    ASSERT_GE(m_env->GetElevation(-4.49, 48.39, nullptr), 0.0f);
    ASSERT_LT(m_env->GetElevation(-5.3, 48.2, nullptr), 0.0f);

    m_pView->SetMode(CHART_MODE_COURSE);
    // Only the press is sent, so the new marker is still being dragged and holds the mouse
    // capture.
    m_pView->DoLButtonDown(Surface(), sea, false, false);
    CWayPtOvly* marker = m_pView->GetSelectedWaypoint();
    ASSERT_NE(nullptr, marker);
    EXPECT_TRUE(m_pView->IsDraggingWaypoint());
    EXPECT_EQ(marker, g_pCmpsitr->GetCapturedOverlay());
    // Over Brest the release is refused: the marker stays on the pointer.
    m_pView->DoMouseOver(marker, brest, true, false, false);
    m_pView->DoLButtonUp(marker, brest, false, false);
    EXPECT_TRUE(m_pView->IsDraggingWaypoint());
    EXPECT_EQ(marker, g_pCmpsitr->GetCapturedOverlay());
    EXPECT_NEAR(brest.x, marker->GetScreenPosition().x, 1);
    // Back over the sea it is put down.
    m_pView->DoMouseOver(marker, sea, true, false, false);
    m_pView->DoLButtonUp(marker, sea, false, false);
    EXPECT_FALSE(m_pView->IsDraggingWaypoint());
    EXPECT_EQ(nullptr, g_pCmpsitr->GetCapturedOverlay());
    // A thousandth of a degree is just under 4 pixels at this level, enough for the rounding from
    // pixels back to degrees.
    EXPECT_NEAR(-5.3, marker->GetLongitude(), 1e-3);
    EXPECT_NEAR(48.2, marker->GetLatitude(), 1e-3);
    EXPECT_TRUE(m_pView->IsCourseChanged());
}

TEST_F(ChartViewTest, FirstPressSelectsSecondPressDrags)
{
    m_pView->SetMode(CHART_MODE_COURSE);
    Plot(UPoint { 100, 300 });
    Plot(UPoint { 200, 300 });
    m_pView->FinishCourse();
    m_pView->SetMode(CHART_MODE_SELECT);
    // The marker is fetched after the change of mode, because that is when the course is read back
    // from the commander.
    CWayPtOvly* first = m_pView->GetWaypoint(0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, m_pView->GetSelectedWaypoint());
    m_pView->DoLButtonDown(first, first->GetScreenPosition(), false, false);
    EXPECT_EQ(first, m_pView->GetSelectedWaypoint());
    EXPECT_TRUE(first->IsHighlighted());
    EXPECT_FALSE(m_pView->IsDraggingWaypoint());
    m_pView->DoLButtonUp(first, first->GetScreenPosition(), false, false);
    // The marker is already selected at this second press, and that is what makes it start a drag.
    m_pView->DoLButtonDown(first, first->GetScreenPosition(), false, false);
    EXPECT_TRUE(m_pView->IsDraggingWaypoint());
    m_pView->DoMouseOver(first, UPoint { 120, 320 }, true, false, false);
    m_pView->DoLButtonUp(first, UPoint { 120, 320 }, false, false);
    EXPECT_FALSE(m_pView->IsDraggingWaypoint());
    EXPECT_NEAR(120, first->GetScreenPosition().x, 1);
    // Selecting the other one takes the highlight over.
    m_pView->DoLButtonDown(m_pView->GetWaypoint(1), UPoint { 200, 300 }, false, false);
    EXPECT_FALSE(first->IsHighlighted());
    EXPECT_TRUE(m_pView->GetWaypoint(1)->IsHighlighted());
}

TEST_F(ChartViewTest, LoopingCourseRoundTrip)
{
    m_pView->SetMode(CHART_MODE_LOOP);
    // Three plotted points give nine floats; the closing leg is not stored as a fourth waypoint
    // but told by a loop start of 0.
    for (const UPoint& p : { UPoint { 100, 300 }, UPoint { 200, 340 }, UPoint { 150, 380 } })
        Plot(p);
    m_pView->FinishCourse();
    int loop = -1;
    EXPECT_EQ(9u, Route(&loop).size());
    EXPECT_EQ(0, loop);

    m_pView->SetMode(CHART_MODE_SELECT);
    EXPECT_TRUE(m_pView->IsLooping());
    EXPECT_EQ(3, m_pView->CountWaypoints());
    m_scene.Log().clear();
    m_pView->DrawPass(CHART_PASS_COURSE);
    const std::vector<UPoint> v = Vertices();
    // The strip starts on waypoint 1 twice and closes on it.
    ASSERT_GE(v.size(), 5u);
    // The vertices are waypoint 1, 1, 2, 3 and 1 again, so indexes 0, 1 and 4 share a place.
    // Others may follow them, which is why the count is only a minimum.
    EXPECT_EQ(v[0].x, v[1].x);
    EXPECT_EQ(v[0].x, v[4].x);
    EXPECT_EQ(v[0].y, v[4].y);
    EXPECT_NEAR(200, v[2].x, 1);
}

TEST_F(ChartViewTest, EmptyCourseClearsTheOrders)
{
    // Longitude, a zero and latitude for each of the two waypoints.
    const float points[6] = { -5.3f, 0.0f, 48.2f, -5.4f, 0.0f, 48.1f };
    m_commander.SetWaypointOrders(2, false, points);
    m_pView->SetMode(CHART_MODE_SELECT);
    EXPECT_EQ(2, m_pView->CountWaypoints());

    // Plotting starts from an empty course; the two waypoints read back from the commander are not
    // carried over.
    m_pView->SetMode(CHART_MODE_COURSE);
    EXPECT_EQ(0, m_pView->CountWaypoints());
    Plot(UPoint { 100, 300 });
    CWayPtOvly* marker = m_pView->GetWaypoint(0);
    m_pView->DeleteWaypoint(marker);
    // DeleteWaypoint takes the marker off the course but leaves the object to the caller.
    delete marker;
    // Finishing with no waypoints must remove the two earlier orders, not leave them standing.
    m_pView->FinishCourse();
    int loop = 0;
    EXPECT_TRUE(Route(&loop).empty());
    EXPECT_EQ(nullptr, m_commander.m_orders.m_main.m_pHead);
}

TEST_F(ChartViewTest, LineFromTheBoat)
{
    const UPoint boat = At(CENTRE_LON, CENTRE_LAT);
    // Mode 1: to the first marker of the course being plotted.
    m_pView->SetMode(CHART_MODE_COURSE);
    Plot(UPoint { 100, 300 });
    Plot(UPoint { 200, 300 });
    m_scene.Log().clear();
    m_pView->DrawPass(CHART_PASS_COURSE);
    std::vector<UPoint> v = Vertices();
    ASSERT_GE(v.size(), 2u);
    // The line from the boat is drawn last, so its two ends are the final two vertices, whatever
    // the course before them adds.
    EXPECT_EQ(boat.x, v[v.size() - 2].x);
    EXPECT_EQ(boat.y, v[v.size() - 2].y);
    EXPECT_EQ(100, v.back().x);

    // Mode 0: to the waypoint the commander is steering for, here the second.
    m_pView->FinishCourse();
    // The first step brings the commander to waypoint 1 and the second to waypoint 2, which was
    // plotted at x 200.
    m_commander.m_orders.m_main.NextStep();
    m_commander.m_orders.m_main.NextStep();
    RVector3 steering;
    ASSERT_TRUE(m_commander.GetCurrentWaypoint(&steering));
    m_scene.Log().clear();
    m_pView->DrawPass(CHART_PASS_COURSE);
    v = Vertices();
    EXPECT_EQ(boat.x, v[v.size() - 2].x);
    EXPECT_NEAR(200, v.back().x, 1);

    // Without a commander nothing can be plotted.
    m_pView->ForgetUnit(m_pBoat);
    EXPECT_EQ(0, m_pView->CountWaypoints());
    m_pView->SetMode(CHART_MODE_COURSE);
    Plot(UPoint { 100, 300 });
    EXPECT_EQ(0, m_pView->CountWaypoints());
    EXPECT_EQ(nullptr, m_pView->AddWaypoint(-5.0, 48.0, 1));
}

TEST_F(ChartViewTest, WheelZoomAndRecentring)
{
    struct Case
    {
        int32_t from, amount, to;
    };
    // Levels stay within 2 to 11, so a wheel step past either end changes nothing.
    for (const Case& c : { Case { 9, 1, 10 }, Case { 11, 1, 11 }, Case { 2, -1, 2 }, Case { 3, -1, 2 } }) {
        m_pView->SetZoom(c.from);
        m_pView->DoMouseWheel(Surface(), UPoint { 300, 200 }, c.amount, false, false);
        EXPECT_EQ(c.to, m_pView->GetZoom()) << c.from << " " << c.amount;
    }
    // The markers follow a zoom.
    m_pView->SetZoom(9);
    m_pView->SetMode(CHART_MODE_COURSE);
    Plot(UPoint { 400, 200 });
    m_pView->DoMouseWheel(Surface(), UPoint { 300, 200 }, 1, false, false);
    // Level 10 has twice the pixels per degree of level 9. The marker was 100 pixels right of the
    // centre at 300 and is now 200 pixels right of it.
    EXPECT_NEAR(500, m_pView->GetWaypoint(0)->GetScreenPosition().x, 1);

    // The middle button recentres in every mode; the right one only when
    // asked to, and zooms out in the zoom mode.
    const double lon = m_pView->GetCentreLon();
    m_pView->DoRButtonDown(Surface(), UPoint { 400, 200 }, false, false);
    EXPECT_EQ(lon, m_pView->GetCentreLon());
    m_pView->DoMButtonDown(Surface(), UPoint { 400, 200 }, false, false);
    // The press was 100 pixels right of the middle, so the centre moves east by 100 / K degrees,
    // and the marker slides from 500 to 400.
    EXPECT_NEAR(lon + 100.0 / m_pView->GetK(), m_pView->GetCentreLon(), 1e-6);
    EXPECT_NEAR(400, m_pView->GetWaypoint(0)->GetScreenPosition().x, 1);
    m_pView->SetMode(CHART_MODE_ZOOM);
    m_pView->DoRButtonDown(Surface(), UPoint { 300, 200 }, false, false);
    // The level was 10 after the wheel step above; in this mode the right button takes it down by
    // one and the left button below brings it back.
    EXPECT_EQ(9, m_pView->GetZoom());
    m_pView->DoLButtonDown(Surface(), UPoint { 300, 200 }, false, false);
    EXPECT_EQ(10, m_pView->GetZoom());
}

} // namespace
