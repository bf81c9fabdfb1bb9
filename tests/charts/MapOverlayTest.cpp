/*
 * Checks how chart overlays turn longitude and latitude into pixels and back, and how waypoint
 * markers size and draw themselves. Centre, scale, marker icons and label style are statics, so
 * the fixture sets them before each of its tests and resets them after. Drawing goes to a
 * recording scene: a test clears its log, draws one marker and compares the rect and text lines
 * left there. The last test stands outside the fixture, because it needs the icon image to be
 * absent.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "charts/CChartControl.h"
#include "charts/CMapOverlay.h"
#include "charts/CWayPtOvly.h"
#include "support/ExpectFatal.h"
#include "support/MapProfile.h"
#include "support/UiScene.h"

namespace {

// A chart that labels legs plainly, so a selected marker's texts show.
class LabellingChart : public CChartControl
{
public:
    using CChartControl::CChartControl;
    // A range of 1850.0 gives '1850m'. At most CHART_FORMAT_LENGTH characters are written, the
    // ending null included, so the caller's buffer must be that long.
    void FormatRange(float range, char* text) override
    {
        std::snprintf(text, CHART_FORMAT_LENGTH, "%.0fm", range);
    }
    void FormatBearing(float bearing, char* text) override
    {
        std::snprintf(text, CHART_FORMAT_LENGTH, "%.0f deg", bearing);
    }
};

// The scene is a member, so it exists before the constructor's body makes the image and is
// destroyed after the destructor's resets.
class MapOverlayTest : public ::testing::Test
{
protected:
    MapOverlayTest()
    {
        CMapOverlay::ResetProjection();
        CWayPtOvly::ResetStyle();
        // A 600 x 400 chart centred on 10 W, 47 N at 3840 pixels a degree.
        CMapOverlay::SetScreenCentre(300, 200, 300 * 300 + 200 * 200);
        CMapOverlay::SetProjection(-10.0f, 47.0f, 3840.0f);
        // Two 11 x 11 icons side by side. The image must be set before LoadIcons, which ends
        // fatally without one.
        CWayPtOvly::c_spIcons = kvtest::MakeImage(22, 11, PIXFMT_A8R8G8B8);
        CWayPtOvly::LoadIcons();
        CWayPtOvly::SetLabelStyle("NoSuchFont", UColor(255, 255, 0, 255));
    }
    ~MapOverlayTest() override
    {
        CWayPtOvly::ResetStyle();
        CMapOverlay::ResetProjection();
    }
    std::vector<std::string> Rects() const { return m_scene.Lines("rect "); }

    kvtest::UiScene m_scene;
};

TEST_F(MapOverlayTest, ProjectionPlacesAndReadsBack)
{
    struct Case
    {
        double lon, lat;
        int32_t x, y;
    };
    // Whole pixels are truncated towards the centre.
    const Case cases[] = { { -10.0, 47.0, 300, 200 }, { -9.875, 47.0625, 780, -40 },
        { -10.0 - 10.5 / 3840.0, 47.0 - 20.5 / 3840.0, 290, 220 } };
    // In the second case 0.125 degrees east is 480 pixels, 300 + 480 = 780, and 0.0625 north is
    // 240, 200 - 240 = -40: a place off the chart is not clipped. In the third, 10.5 pixels west
    // gives 290, not 289.
    for (const Case& c : cases) {
        UPoint p { 0, 0 };
        CMapOverlay::GeoToScreen(c.lon, c.lat, p);
        EXPECT_EQ(c.x, p.x);
        EXPECT_EQ(c.y, p.y);
        CMapOverlay overlay(4, 4, 0, c.lon, c.lat);
        overlay.SetOffset(-2, -2);
        overlay.Place();
        EXPECT_EQ(c.x - 2, overlay.m_rBounds.left);
        EXPECT_EQ(c.y - 2, overlay.m_rBounds.top);
        EXPECT_EQ(4, overlay.m_rBounds.Width());
    }
    // A screen point read back is within a pixel of where it came from.
    CMapOverlay dropped(4, 4, 0, 0.0, 0.0);
    // The point lies 120 pixels right of the centre and 70 above it. Truncation on the way back
    // can cost a pixel, hence the tolerance of 1 below.
    dropped.SetGeoPositionFromScreen(UPoint { 420, 130 });
    EXPECT_NEAR(-10.0 + 120.0 / 3840.0, dropped.GetLongitude(), 1e-5);
    EXPECT_NEAR(47.0 + 70.0 / 3840.0, dropped.GetLatitude(), 1e-5);
    EXPECT_NEAR(420, dropped.GetScreenPosition().x, 1);
    EXPECT_NEAR(130, dropped.GetScreenPosition().y, 1);
    // Longitude shrinks with latitude: at 60 degrees a degree is half.
    dropped.SetGeoPosition(5.0, -60.0);
    // The factor is 1 / cos(60) = 2, and the sign of the latitude makes no difference.
    EXPECT_NEAR(2.0f, dropped.m_fLatFactor, 1e-4f);
    EXPECT_NE(0u, dropped.m_nFlags & MAP_OVERLAY_PLACED);
}

TEST_F(MapOverlayTest, WaypointMarkerSizeAndIcon)
{
    // The number 12 in 8-pixel glyphs: 12 + 16 pixels wide, 11 high, the
    // icon 5 pixels left of and above the position.
    CWayPtOvly twelve(12, -10.0, 47.0, -4);
    twelve.Place();
    EXPECT_EQ(28, twelve.m_rBounds.Width());
    EXPECT_EQ(11, twelve.m_rBounds.Height());
    EXPECT_EQ(295, twelve.m_rBounds.left);
    EXPECT_EQ(195, twelve.m_rBounds.top);
    EXPECT_TRUE(twelve.IsMarked());
    EXPECT_STREQ("12", twelve.GetLabel());

    struct Case
    {
        bool highlighted, marked;
        const char* rect;
        const char* label;
    };
    // Selected: the left half of the image; marked: the yellow icon and the
    // label colour, else both white.
    const Case cases[] = {
        { false, true, "rect 295,195,306,206 #ffffe24c uv 0.5,0,1,1", "text 307,196 '12' #ffffff00" },
        { true, true, "rect 295,195,306,206 #ffffe24c uv 0,0,0.5,1", "text 307,196 '12' #ffffff00" },
        { false, false, "rect 295,195,306,206 #ffffffff uv 0.5,0,1,1", "text 307,196 '12' #ffffffff" },
    };
    for (const Case& c : cases) {
        twelve.SetHighlight(c.highlighted);
        twelve.SetMarked(c.marked);
        m_scene.Log().clear();
        twelve.Draw(twelve.m_rBounds);
        ASSERT_EQ(1u, Rects().size());
        EXPECT_EQ(c.rect, Rects()[0]);
        ASSERT_EQ(1u, m_scene.Lines("text ").size());
        EXPECT_EQ(c.label, m_scene.Lines("text ")[0]);
    }
    // One digit gives 12 + 8 = 20, and the bounds follow at once without another Place.
    twelve.SetNumber(7);
    EXPECT_EQ(20, twelve.m_rBounds.Width());
}

TEST_F(MapOverlayTest, SelectedMarkerOfAChartShowsItsLeg)
{
    kvtest::MapProfile layout(std::map<std::string, std::string> { { "MAP/Map", "Chart" } });
    LabellingChart chart(layout, "MAP", UPoint { 0, 0 }, 101, true);
    CWayPtOvly* marker = new CWayPtOvly(2, -10.0, 47.0, -4);
    chart.AddOverlay(marker);
    marker->Place();
    marker->m_fLegRange = 1850.0f;
    marker->m_fLegBearing = 271.0f;
    m_scene.Log().clear();
    marker->Draw(marker->m_rBounds);
    // The leg is already set, but an unselected marker writes only its number.
    EXPECT_EQ(1u, m_scene.Lines("text ").size());
    marker->SetHighlight(true);
    m_scene.Log().clear();
    marker->Draw(marker->m_rBounds);
    const std::vector<std::string> texts = m_scene.Lines("text ");
    ASSERT_EQ(3u, texts.size());
    // The leg's texts start at the marker's left edge, 295, ten pixels apart, in the wording of
    // LabellingChart.
    EXPECT_EQ("text 295,209 '1850m' #ffffff00", texts[1]);
    EXPECT_EQ("text 295,219 '271 deg' #ffffff00", texts[2]);
}

TEST(WaypointIcons, MissingImageIsFatal)
{
    kvtest::UiScene scene;
    // Drops the image an earlier test may have set, so LoadIcons finds none.
    CWayPtOvly::ResetStyle();
    EXPECT_FATAL(CWayPtOvly::LoadIcons(), "c_spIcons == 0");
}

} // namespace
