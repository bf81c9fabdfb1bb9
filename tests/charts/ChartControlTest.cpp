/*
 * Checks a chart control by driving it directly and reading back what it drew, reported or
 * computed. Drawing goes into the scene's log as text lines, which the tests clear before a pass
 * and parse afterwards. The zoom level reaches an owner that stores it, and measuring reports
 * reach an overridden callback that stores them too. The map projection is shared static state, so
 * the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "charts/CChartControl.h"
#include "charts/CChartOvly.h"
#include "charts/CMapOverlay.h"
#include "engine/RVector3.h"
#include "support/MapProfile.h"
#include "support/TestWorld.h"
#include "support/UiScene.h"
#include "ui/IHandler.h"
#include "world/SEnviroMap.h"

namespace {

// A chart that writes down its measuring reports.
class MeasuringChart : public CChartControl
{
public:
    using CChartControl::CChartControl;
    void OnMeasure(bool active, const UPoint& point, float range, float bearing) override
    {
        m_aReports.push_back({ active, point, range, bearing });
    }
    struct Report
    {
        bool active;
        UPoint point;
        float range;
        float bearing;
    };
    // Reports stay in order of arrival, so back() is the latest and the size tells whether a move
    // was reported at all.
    std::vector<Report> m_aReports;
};

// The dialog a chart stands on: it hears the level the chart reports.
class ChartOwner : public IHandler
{
public:
    void DoControlState(int32_t id, int32_t state) override { m_aStates.push_back({ id, state }); }
    std::vector<std::pair<int32_t, int32_t>> m_aStates;
};

class ChartControlTest : public ::testing::Test
{
protected:
    ChartControlTest()
    {
        // The projection outlives a single chart, so it is reset before the chart is made;
        // otherwise the view of an earlier test could leak into this one.
        CMapOverlay::ResetProjection();
        m_pChart = new MeasuringChart(m_layout, "MAP", UPoint { 0, 0 }, 101, true);
        m_owner.AddControl(m_pChart);
    }
    ~ChartControlTest() override
    {
        // The chart is deleted in the destructor body, while the scene, world, layout and owner
        // still exist; members are destroyed only after the body ends.
        delete m_pChart;
        CMapOverlay::ResetProjection();
    }
    void View(double lon, double lat, int32_t level)
    {
        m_pChart->SetView(lon, lat, level, 0);
        m_pChart->CentreOn(lon, lat);
    }
    std::vector<UPoint> Vertices() const
    {
        std::vector<UPoint> out;
        // Each vertex is one log line such as "vertex 15,388"; the points come back in drawing
        // order, which the callers rely on when they pair them.
        for (const std::string& line : m_scene.Lines("vertex ")) {
            UPoint p { 0, 0 };
            std::sscanf(line.c_str(), "vertex %d,%d", &p.x, &p.y);
            out.push_back(p);
        }
        return out;
    }
    std::vector<std::string> Texts() const { return m_scene.Lines("text "); }
    bool HasText(const std::string& text) const
    {
        // The quotes belong to the search, so '0 N' does not match a label such as '10 N'.
        for (const std::string& line : Texts())
            if (line.find("'" + text + "'") != std::string::npos)
                return true;
        return false;
    }

    kvtest::UiScene m_scene;
    TestWorld m_world;
    kvtest::MapProfile m_layout { { { "MAP/Map", "Chart" }, { "MAP/Width", "600" },
        { "MAP/Height", "400" } } };
    ChartOwner m_owner;
    MeasuringChart* m_pChart = nullptr;
};

TEST_F(ChartControlTest, ScaleBarReadsTheRowOfItsLevel)
{
    m_pChart->m_bScaleShown = true;
    // With the anchor at 10,390 and margins of 5, the bar starts at x 15 and lies on y 385. Its
    // end ticks reach 3 pixels down to 388.
    m_pChart->m_ptScaleAnchor = UPoint { 10, 390 };
    m_pChart->m_nMarginX = 5;
    m_pChart->m_nMarginY = 5;
    struct Case
    {
        int32_t asked, level, length;
        const char* value;
    };
    // Levels outside 2..11 are kept inside them, so the table's last row is
    // the deepest ever read.
    const Case cases[] = { { 9, 9, 128, "2.0" }, { 6, 6, 120, "15.0" }, { 2, 2, 100, "250.0" },
        { 11, 11, 128, "0.5" }, { 14, 11, 128, "0.5" }, { 0, 2, 100, "250.0" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.asked);
        m_pChart->SetCentre(-10.0, 47.0);
        m_pChart->SetZoom(c.asked);
        EXPECT_EQ(c.level, m_pChart->GetZoom());
        // The owner must hear the level after it was limited, not the one asked for: asking for 14
        // reports 11, and asking for 0 reports 2.
        ASSERT_FALSE(m_owner.m_aStates.empty());
        EXPECT_EQ(101, m_owner.m_aStates.back().first);
        EXPECT_EQ(c.level, m_owner.m_aStates.back().second);
        m_scene.Log().clear();
        m_pChart->DrawPass(CHART_PASS_SCALE);
        const std::vector<std::string> vertices = m_scene.Lines("vertex ");
        const std::string right = std::to_string(15 + c.length);
        EXPECT_EQ((std::vector<std::string> { "vertex 15,388", "vertex 15,385", "vertex " + right + ",385",
                      "vertex " + right + ",388" }),
            vertices);
        // "0" under the left end, the value centred under the right end, both
        // 5 pixels under the bar (glyphs are 8 pixels wide).
        const std::vector<std::string> texts = Texts();
        ASSERT_EQ(2u, texts.size());
        EXPECT_EQ(0u, texts[0].find("text 11,390 '0'"));
        // Half the text width is taken off the bar's right end. For "15.0" at level 6 that is 15 +
        // 120 - 4 * 8 / 2 = 119.
        const int32_t valueLeft = 15 + c.length - (int32_t)std::string(c.value).size() * 8 / 2;
        EXPECT_EQ(0u, texts[1].find("text " + std::to_string(valueLeft) + ",390 '" + c.value + "'"));
    }
    // Right-aligned, the bar ends the margin short of the anchor.
    m_pChart->SetZoom(9);
    // The right end is now 590 - 5 = 585, and the level 9 bar is 128 pixels long, so its first
    // vertex has x 457.
    m_pChart->m_bScaleRight = true;
    m_pChart->m_ptScaleAnchor = UPoint { 590, 390 };
    m_scene.Log().clear();
    m_pChart->DrawPass(CHART_PASS_SCALE);
    EXPECT_EQ("vertex 457,388", m_scene.Lines("vertex ").front());
}

TEST_F(ChartControlTest, GraticuleStepAndLabels)
{
    m_pChart->m_bGridShown = true;
    m_pChart->m_cGridLine = UColor(0, 0, 0, 128);
    struct Case
    {
        int32_t level;
        size_t meridians;
    };
    // 600 pixels are 12.5 degrees at level 3 (lines every 5 degrees: 35, 30
    // and 25 W) and 5 degrees at level 4 (every degree, 32 to 28 W).
    for (const Case& c : { Case { 3, 3 }, Case { 4, 5 } }) {
        SCOPED_TRACE(c.level);
        // Half a degree north keeps the equator in view at both levels, so its "0 N" label can be
        // looked for.
        View(-30.0, 0.5, c.level);
        m_scene.Log().clear();
        m_pChart->DrawPass(CHART_PASS_GRATICULE);
        size_t vertical = 0;
        const std::vector<UPoint> points = Vertices();
        // Vertices are taken in pairs, one pair a line. A pair counts as a meridian when both ends
        // share an x and it runs the full height from 0 to 400; parallels fail the first
        // condition.
        for (size_t i = 0; i + 1 < points.size(); i += 2)
            vertical += points[i].x == points[i + 1].x && points[i].y == 0 && points[i + 1].y == 400;
        EXPECT_EQ(c.meridians, vertical);
        EXPECT_TRUE(HasText("30 W"));
        EXPECT_TRUE(HasText("0 N"));
        EXPECT_FALSE(HasText("30 E"));
        // A line colour that is not opaque is blended.
        EXPECT_FALSE(m_scene.Lines("blend on").empty());
    }
    // South of the equator and east of Greenwich the letters turn.
    View(3.0, -2.5, 4);
    m_scene.Log().clear();
    m_pChart->DrawPass(CHART_PASS_GRATICULE);
    EXPECT_TRUE(HasText("3 E"));
    EXPECT_TRUE(HasText("2 S"));
    // Switched off, the pass draws nothing.
    m_pChart->m_bGridShown = false;
    m_scene.Log().clear();
    m_pChart->DrawPass(CHART_PASS_GRATICULE);
    EXPECT_TRUE(m_scene.Log().empty());
}

TEST_F(ChartControlTest, ScreenPointsAndTheChartPictureAgree)
{
    for (int32_t level : { 3, 7, 11 }) {
        SCOPED_TRACE(level);
        View(-6.0, 47.5, level);
        EXPECT_NEAR(-6.0, m_pChart->GetCentreLon(), 1e-9);
        double lon = 0.0, lat = 0.0;
        // 300,200 is the middle of the 600 by 400 chart, so it must give back the longitude and
        // latitude the view was centred on.
        m_pChart->ScreenToGeo(UPoint { 300, 200 }, lon, lat);
        EXPECT_NEAR(-6.0, lon, 1e-4);
        EXPECT_NEAR(47.5, lat, 1e-4);
        // The visible bounds are the corners of the chart rectangle.
        float north = 0.0f, west = 0.0f, south = 0.0f, east = 0.0f;
        m_pChart->GetVisibleBounds(north, west, south, east);
        // GetK() is in pixels per degree, so this allows one and a half pixels at every level,
        // however many degrees that is.
        const double tolerance = 1.5 / m_pChart->GetK();
        m_pChart->ScreenToGeo(UPoint { 0, 0 }, lon, lat);
        EXPECT_NEAR(lon, west, tolerance);
        EXPECT_NEAR(lat, north, tolerance);
        m_pChart->ScreenToGeo(UPoint { 600, 400 }, lon, lat);
        EXPECT_NEAR(lon, east, tolerance);
        EXPECT_NEAR(lat, south, tolerance);
        // Each segment's north-west corner lands where the projection puts
        // its longitude and latitude.
        const SEnviroMap* map = m_pChart->GetSurface()->GetMapView();
        // The column count is asserted first because the next line reads a segment out of column
        // 0.
        ASSERT_GT(map->m_nColumnsUsed, 0);
        const SEnviroMapSegment& s = map->m_aSegments[0][map->m_nRowsUsed - 1];
        // The corner is given in the segment's own space, at its left edge and full height; the
        // placement carries it to the screen.
        RVector3 corner(0.0f, map->m_fSegmentSize * 31250.0f, 0.0f);
        corner.Transform(s.placement);
        const double k = m_pChart->GetK();
        // The expected x is the chart's middle plus the degrees from the centre times the pixels
        // per degree. For y the term is subtracted, because latitude grows upward and screen y
        // downward.
        EXPECT_NEAR(300.0 + (s.dWest - -6.0) * k - 0.5, corner.x, 0.01 * k + 0.5);
        EXPECT_NEAR(200.0 - (s.dNorth - 47.5) * k - 0.5, corner.y, 0.01 * k + 0.5);
    }
}

TEST_F(ChartControlTest, CentringPastTheDateLineWrapsRound)
{
    // At level 11 the chart is a few hundredths of a degree wide, so the
    // world's edge does not push the centre back.
    View(179.99, 10.0, 11);
    // The centre is read back rather than assumed to be 179.99, so the distance to 181 E is
    // measured from where the chart really stands.
    const double startLon = m_pChart->GetCentreLon();
    // This point is about a degree east of the centre and so far outside the chart rectangle. 181
    // E is the same meridian as 179 W, which is what the centre must become.
    const int32_t x = 300 + (int32_t)std::lround((181.0 - startLon) * m_pChart->GetK());
    m_pChart->CentreAtPoint(UPoint { x, 200 });
    EXPECT_NEAR(-179.0, m_pChart->GetCentreLon(), 1e-3);
    EXPECT_NEAR(10.0, m_pChart->GetCentreLat(), 1e-3);
}

TEST_F(ChartControlTest, MeasuringStartsBeyondFivePixels)
{
    View(-10.0, 47.0, 9);
    m_pChart->StartMeasure(UPoint { 100, 100 });
    EXPECT_TRUE(m_pChart->IsMeasuring());
    // 3 across and 4 down is a distance of exactly 5, and the limit has to be exceeded, not just
    // reached.
    m_pChart->UpdateMeasure(UPoint { 103, 104 }); // 5 pixels: not yet
    m_pChart->UpdateMeasure(UPoint { 100, 95 });
    EXPECT_TRUE(m_pChart->m_aReports.empty());
    m_pChart->UpdateMeasure(UPoint { 100, 94 }); // 6 pixels north
    ASSERT_EQ(1u, m_pChart->m_aReports.size());
    const MeasuringChart::Report north = m_pChart->m_aReports.back();
    EXPECT_TRUE(north.active);
    EXPECT_NEAR(0.0f, north.bearing, 1e-3f);
    // 6 pixels at level 9 (3840 pixels a degree) are about 174 m.
    EXPECT_NEAR(6.0 / 3840.0 * 111120.0, north.range, 5.0);
    // Once started, every move reports, also back inside the first 5 pixels.
    m_pChart->UpdateMeasure(UPoint { 97, 100 });
    ASSERT_EQ(2u, m_pChart->m_aReports.size());
    // The pointer is now 3 pixels left of the start and level with it, so the bearing is due west,
    // counted clockwise from north.
    EXPECT_NEAR(270.0f, m_pChart->m_aReports.back().bearing, 1e-3f);
    m_pChart->UpdateMeasure(UPoint { 97, 100 }); // no move, no report
    EXPECT_EQ(2u, m_pChart->m_aReports.size());
    m_pChart->m_cMeasureLine = UColor(255, 0, 0, 255);
    m_scene.Log().clear();
    m_pChart->DrawPass(CHART_PASS_MEASURE);
    EXPECT_EQ((std::vector<std::string> { "vertex 100,100", "vertex 97,100" }), m_scene.Lines("vertex "));
    m_pChart->EndMeasure(UPoint { 97, 100 });
    // Ending leaves an inactive report as the last one, which lets a listener tell the end of
    // measuring from another move.
    EXPECT_FALSE(m_pChart->m_aReports.back().active);
    EXPECT_FALSE(m_pChart->IsMeasuring());
    m_scene.Log().clear();
    m_pChart->DrawPass(CHART_PASS_MEASURE);
    EXPECT_TRUE(m_scene.Lines("vertex ").empty());
}

TEST(ChartCompass, BearingsRoundToTheirPoint)
{
    // Each of the eight points covers 45 degrees centred on itself, so north runs from 337.5 to
    // 22.5. Bearings outside 0 to 360 are brought into that range: -725 + 3 * 360 = 355. The whole
    // degrees wrap after rounding as well, so 359.6 gives 0 and not 360.
    struct Case
    {
        float bearing;
        const char* text;
        int32_t degrees;
    };
    const Case cases[] = { { 337.4f, "NW", 337 }, { 337.6f, "N", 338 }, { 22.4f, "N", 22 },
        { 22.6f, "NE", 23 }, { 359.6f, "N", 0 }, { -0.4f, "N", 0 }, { -45.0f, "NW", 315 },
        { -725.0f, "N", 355 }, { 180.0f, "S", 180 }, { 720.2f, "N", 0 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bearing);
        char text[8] = "xx";
        // Neither -1 nor the "xx" above is a possible result, so a value that was not written
        // shows up.
        int32_t degrees = -1;
        CChartControl::FormatCompass(c.bearing, text, &degrees);
        EXPECT_STREQ(c.text, text);
        EXPECT_EQ(c.degrees, degrees);
    }
}

TEST(ChartWithoutMap, IsInert)
{
    kvtest::UiScene scene;
    // The layout has a width but no "MAP/Map" entry, and that alone leaves the chart without a
    // surface or overlays.
    kvtest::MapProfile layout(std::map<std::string, std::string> { { "MAP/Width", "600" } });
    CChartControl chart(layout, "MAP", UPoint { 0, 0 }, 7, true);
    EXPECT_EQ(nullptr, chart.GetSurface());
    EXPECT_EQ(nullptr, chart.m_pOverlays);
    // Scale and grid are switched on so that the empty log comes from the absent map and not from
    // passes that are turned off.
    chart.m_bScaleShown = chart.m_bGridShown = true;
    chart.SetZoom(5);
    chart.CentreAtPoint(UPoint { 10, 10 });
    for (int32_t pass : { CHART_PASS_GRATICULE, CHART_PASS_SCALE, CHART_PASS_MEASURE })
        chart.DrawPass(pass);
    EXPECT_TRUE(scene.Log().empty());
}

} // namespace
