/*
 * Checks the small overview map that belongs to a chart, and the chart's own region pictures, in a
 * scene that logs its drawing as text. The fixture writes two pictures and a layout file to a
 * scratch folder, points the global environment manager at it and builds a chart. Tests then make
 * a thumbnail from one section of the layout, move the chart or send mouse events, and read back
 * the chosen area, the indicator and the chart's centre. The region test needs no thumbnail.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "charts/CChartControl.h"
#include "charts/CChartOvly.h"
#include "charts/MAPTHUMBNAIL.h"
#include "engine/UFileProfile.h"
#include "render/BImage.h"
#include "support/MapProfile.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/UiScene.h"
#include "ui/ICmpsitr.h"
#include "ui/IImgOvly.h"
#include "world/SEnviroMgr.h"

namespace {

// Two overview pictures side by side, 20 degrees each, shown in a 100 x 80
// rectangle inset by 2 pixels: 96 x 76 pixels of thumbnail.
const char kLayout[] = "[THUMB]\r\n"
                       "InsetX = 2\r\nInsetY = 2\r\n"
                       "Color = 255,255,255,255\r\nIndicatorColor = 255,0,0,255\r\n"
                       "Thumbnail1 = WestApproaches\r\nArea1 = -30, 60, -10, 40\r\n"
                       "Bounds1 = 10,10,110,90\r\nUV1 = 0,0,100,80\r\n"
                       "Thumbnail2 = Biscay\r\nArea2 = -10, 60, 10, 40\r\n"
                       "Bounds2 = 10,10,110,90\r\nUV2 = 0,0,100,80\r\n"
                       "[EMPTY]\r\nArea1 = -30, 60, -10, 40\r\n"
                       "[PACIFIC]\r\nThumbnail1 = Biscay\r\nArea1 = 170, 10, -170, -10\r\n"
                       "Bounds1 = 10,10,110,90\r\nUV1 = 0,0,100,80\r\n";

class MapThumbnailTest : public ::testing::Test
{
protected:
    MapThumbnailTest()
    {
        for (const char* name : { "WestApproaches.tga", "Biscay.tga" })
            m_maps.Write(name, kvtest::Targa(100, 80, 32, true, [](int, int, int) { return 200; }));
        m_maps.Write("Thumb.DSF", std::string(kLayout));
        m_env = new SEnviroMgr(m_maps.Path());
        g_pEnviroMgr = m_env;
        m_profile = new UFileProfile(m_maps.Path(), "Thumb.DSF");
        EXPECT_TRUE(m_profile->Open());
        m_pChart = new CChartControl(m_chartLayout, "MAP", UPoint { 200, 0 }, 101, true);
    }
    // The thumbnail goes before the chart it was built with, and the global pointer is cleared
    // before its manager is deleted. m_pThumb may still be null here.
    ~MapThumbnailTest() override
    {
        delete m_pThumb;
        delete m_pChart;
        delete m_profile;
        g_pEnviroMgr = nullptr;
        delete m_env;
    }
    // Overwrites m_pThumb without deleting the former one, so a test that needs a second thumbnail
    // must detach and delete its first.
    MAPTHUMBNAIL* Make(const char* section)
    {
        m_pThumb = new MAPTHUMBNAIL(m_pChart, *m_profile, section, 7);
        m_pChart->SetThumbnail(m_pThumb);
        return m_pThumb;
    }
    // Empties the log first, so that only this one draw is read back, in drawing order. A line
    // that fails to parse stays at 0,0, which is outside the thumbnail.
    std::vector<UPoint> IndicatorVertices()
    {
        m_scene.Log().clear();
        m_pThumb->DoDrawPrim(3);
        std::vector<UPoint> out;
        for (const std::string& line : m_scene.Lines("vertex ")) {
            UPoint p { 0, 0 };
            std::sscanf(line.c_str(), "vertex %d,%d", &p.x, &p.y);
            out.push_back(p);
        }
        return out;
    }

    // Declared first, so it is built before the other members and still exists while the
    // destructor deletes the chart and the thumbnail.
    kvtest::UiScene m_scene;
    kvtest::ScratchFolder m_maps;
    SEnviroMgr* m_env = nullptr;
    UFileProfile* m_profile = nullptr;
    kvtest::MapProfile m_chartLayout { { { "MAP/Map", "Chart" }, { "MAP/Width", "600" },
        { "MAP/Height", "400" } } };
    CChartControl* m_pChart = nullptr;
    MAPTHUMBNAIL* m_pThumb = nullptr;
};

TEST_F(MapThumbnailTest, AreaOfTheCentreAndItsIndicator)
{
    MAPTHUMBNAIL* thumb = Make("THUMB");
    ASSERT_NE(nullptr, thumb->GetAreas());
    EXPECT_EQ(nullptr, thumb->m_pImage);
    // On the first area's east edge the chart is in the second area.
    m_pChart->SetView(-10.0, 50.0, 5, 0);
    m_pChart->CentreOn(-10.0, 50.0);
    ASSERT_NE(nullptr, thumb->GetCurrentArea());
    EXPECT_STREQ("Biscay", thumb->GetCurrentArea()->szImage);
    ASSERT_NE(nullptr, thumb->m_pImage);
    // The bounds 10,10,110,90 lose 2 pixels on each side. Longitude -10 is Biscay's west edge, so
    // x is 12 + 0; latitude 50 is 10 degrees below the top, so y is 12 + 10 * 76 / 20 = 50.
    EXPECT_EQ("12,12,108,88", kvtest::RectText(thumb->GetThumbRect()));
    EXPECT_EQ(12, thumb->GetIndicatorCentre().x);
    EXPECT_EQ(50, thumb->GetIndicatorCentre().y);
    EXPECT_TRUE(thumb->IsIndicatorVisible());
    // West of it, the first picture takes its place.
    m_pChart->SetCentre(-20.0, 50.0);
    m_pChart->SetView(-20.0, 50.0, 5, 0);
    EXPECT_STREQ("WestApproaches", thumb->GetCurrentArea()->szImage);
    // Outside every area the picture stays.
    m_pChart->SetView(60.0, 10.0, 5, 0);
    EXPECT_STREQ("WestApproaches", thumb->GetCurrentArea()->szImage);
}

TEST_F(MapThumbnailTest, WideIndicatorIsClampedAndANarrowOneIsACross)
{
    MAPTHUMBNAIL* thumb = Make("THUMB");
    // Level 2: 600 pixels are 25 degrees, wider than the 20-degree area.
    m_pChart->SetView(0.0, 50.0, 2, 0);
    m_pChart->SetZoom(2);
    // 20 degrees take 96 pixels, so 25 degrees need 120. The reported width is not clamped; the
    // drawn outline is.
    EXPECT_GT(thumb->GetIndicatorWidth(), thumb->GetThumbRect().Width());
    std::vector<UPoint> v = IndicatorVertices();
    ASSERT_EQ(5u, v.size());
    for (const UPoint& p : v) {
        EXPECT_GE(p.x, 12);
        // The rectangle's right and bottom edges, 108 and 88, are exclusive, so 107 and 87 are the
        // last pixels.
        EXPECT_LE(p.x, 107);
        EXPECT_GE(p.y, 12);
        EXPECT_LE(p.y, 87);
    }
    // The centre is at x = 12 + 48 = 60, so 120 pixels would reach from 0 to 120 and both sides
    // are cut.
    EXPECT_EQ(12, v[0].x);
    EXPECT_EQ(107, v[1].x);

    // Level 11: a few hundredths of a degree, a cross 7 pixels each way.
    m_pChart->SetZoom(11);
    EXPECT_LE(thumb->GetIndicatorWidth(), 2);
    const UPoint c = thumb->GetIndicatorCentre();
    v = IndicatorVertices();
    // Four vertices are two separate lines, the upright one first and the level one second, where
    // the rectangle took five.
    ASSERT_EQ(4u, v.size());
    EXPECT_EQ(c.y - 3, v[0].y);
    EXPECT_EQ(c.y + 3, v[1].y);
    EXPECT_EQ(c.x - 3, v[2].x);
    EXPECT_EQ(c.x + 3, v[3].x);
    EXPECT_EQ(c.x, v[0].x);
}

TEST_F(MapThumbnailTest, DraggingTheIndicatorMovesTheChartOnRelease)
{
    MAPTHUMBNAIL* thumb = Make("THUMB");
    m_pChart->SetView(-5.0, 50.0, 5, 0);
    m_pChart->CentreOn(-5.0, 50.0);
    IOverlay* picture = thumb->m_pImage;
    ASSERT_NE(nullptr, picture);
    thumb->DoLButtonDown(picture, UPoint { 40, 30 }, false, false);
    EXPECT_TRUE(thumb->IsDragging());
    EXPECT_EQ(thumb, g_pCmpsitr->GetCapturedControl());
    thumb->DoMouseOver(picture, UPoint { 60, 50 }, true, false, false);
    // While dragged the chart does not move the indicator.
    m_pChart->CentreOn(-6.0, 49.0);
    EXPECT_EQ(60, thumb->GetIndicatorCentre().x);
    EXPECT_NEAR(-6.0, m_pChart->GetCentreLon(), 1e-6);
    // A point outside the thumbnail leaves it where it was.
    thumb->DoLButtonUp(picture, UPoint { 300, 300 }, false, false);
    EXPECT_FALSE(thumb->IsDragging());
    EXPECT_EQ(nullptr, g_pCmpsitr->GetCapturedControl());
    // The indicator was last at 60,50, which is 48 and 38 pixels into the picture: longitude -10 +
    // 10 = 0 and latitude 60 - 10 = 50. The release overrides the -6, 49 set during the drag.
    EXPECT_NEAR(-10.0 + 48.0 * 20.0 / 96.0, m_pChart->GetCentreLon(), 1e-3);
    EXPECT_NEAR(60.0 - 38.0 * 20.0 / 76.0, m_pChart->GetCentreLat(), 1e-3);
}

TEST_F(MapThumbnailTest, WithoutAreasOrAcrossTheDateLine)
{
    MAPTHUMBNAIL* empty = Make("EMPTY");
    // This section has an Area1 but no Thumbnail1 to name its picture, and no area comes of it.
    EXPECT_EQ(nullptr, empty->GetAreas());
    m_pChart->SetView(-20.0, 50.0, 5, 0);
    EXPECT_EQ(nullptr, empty->m_pImage);
    EXPECT_TRUE(IndicatorVertices().empty());
    // The chart lets go of the thumbnail before it is deleted. Make then replaces the stale
    // m_pThumb, which the destructor would otherwise delete again.
    m_pChart->SetThumbnail(nullptr);
    delete m_pThumb;

    MAPTHUMBNAIL* pacific = Make("PACIFIC");
    ASSERT_NE(nullptr, pacific->GetAreas());
    // East minus west is -170 - 170 = -340, and adding 360 gives the 20 degrees. Likewise -175
    // lies 15 degrees east of the west edge and is inside, while -165 lies 25 degrees east and is
    // not.
    EXPECT_FLOAT_EQ(20.0f, pacific->GetAreas()->fLonSpan);
    EXPECT_TRUE(pacific->GetAreas()->Contains(175.0, 0.0));
    EXPECT_TRUE(pacific->GetAreas()->Contains(-175.0, 0.0));
    EXPECT_FALSE(pacific->GetAreas()->Contains(-165.0, 0.0));
    EXPECT_DOUBLE_EQ(15.0, pacific->GetAreas()->OffsetEast(-175.0));
}

// The front end's chart pictures: regions of the map folder's images shown in
// place of the drawn chart, one of them across the 180 degree meridian.
TEST_F(MapThumbnailTest, ChartPicturesOfMapRegions)
{
    auto region = [](double west, double east, double south, double north, const char* image, int32_t width,
                      int32_t height) {
        ChartMapRegion r;
        r.west = west;
        r.east = east;
        r.south = south;
        r.north = north;
        std::snprintf(r.szImage, sizeof r.szImage, "%s", image);
        r.width = width;
        r.height = height;
        return r;
    };
    const ChartMapRegion pacific = region(170.0, 10.0, -10.0, 10.0, "Biscay", 50, 40);
    struct Case
    {
        double lon, lat;
        bool inside;
    };
    // A region whose west exceeds its east takes 175 and 5 but not -175, unlike the thumbnail's
    // Pacific area, which accepts -175. A point on the north edge counts as inside.
    const Case cases[] = {
        { 175.0, 0.0, true },
        { 5.0, 0.0, true },
        { 180.0, 10.0, true },
        { -175.0, 0.0, false },
        { 175.0, 10.5, false },
        { 169.0, 0.0, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, pacific.Contains(c.lon, c.lat)) << c.lon << "," << c.lat;

    m_pChart->SetView(-20.0, 50.0, 5, 0);
    // The third region names a picture the fixture did not write, which gives the last step its
    // failed load.
    m_pChart->m_aMapRegions = { pacific, region(-30.0, -10.0, 40.0, 60.0, "WestApproaches", 100, 80),
        region(-10.0, 10.0, 40.0, 60.0, "NoSuchPicture", 100, 80) };
    struct Step
    {
        double lon, lat;
        int32_t region;
        const char* image;
        float u1, v1;
    };
    // The order of the rows matters, as a miss must still show what an earlier row loaded. Both
    // files are 100 x 80, so a 50 x 40 region ends at 50 / 100 and 40 / 80.
    const Step steps[] = {
        { 175.0, 0.0, 0, "Biscay", 0.5f, 0.5f },
        { 5.0, 1.0, 0, "Biscay", 0.5f, 0.5f }, // the same region again: nothing new
        { -175.0, 0.0, 0, "Biscay", 0.5f, 0.5f }, // no region: nothing changes
        { -20.0, 50.0, 1, "WestApproaches", 1.0f, 1.0f },
        { 0.0, 50.0, 1, "WestApproaches", 1.0f, 1.0f }, // its picture is missing
    };
    IImgOvly* first = nullptr;
    for (const Step& s : steps) {
        m_pChart->LoadMapRegion(s.lon, s.lat, 0);
        EXPECT_EQ(s.region, m_pChart->m_nCurrentRegion) << s.lon;
        ASSERT_NE(nullptr, m_pChart->m_pMapImage);
        if (!first)
            first = m_pChart->m_pMapImage;
        EXPECT_EQ(first, m_pChart->m_pMapImage) << "one picture overlay, its image replaced";
        EXPECT_TRUE(m_pChart->m_pMapImage->IsVisible());
        ASSERT_NE(nullptr, m_pChart->m_pMapImage->GetImage());
        EXPECT_EQ(std::string(s.image) + ".TGA", m_pChart->m_pMapImage->GetImage()->m_sName) << s.lon;
        EXPECT_FLOAT_EQ(s.u1, m_pChart->m_pMapImage->m_fU1);
        EXPECT_FLOAT_EQ(s.v1, m_pChart->m_pMapImage->m_fV1);
    }
    // The centre is the point of the last region shown, not of the misses.
    EXPECT_DOUBLE_EQ(-20.0, m_pChart->GetCentreLon());
    EXPECT_DOUBLE_EQ(50.0, m_pChart->GetCentreLat());
    if (m_pChart->GetSurface()) {
        EXPECT_FALSE(m_pChart->GetSurface()->IsVisible());
    }

    // The arguments run north, east, south, west, unlike the region helper's west, east, south,
    // north; four different values would reveal a swap.
    m_pChart->SetLimits(60.0, 10.0, 40.0, -30.0);
    EXPECT_DOUBLE_EQ(60.0, m_pChart->m_dLimitNorth);
    EXPECT_DOUBLE_EQ(10.0, m_pChart->m_dLimitEast);
    EXPECT_DOUBLE_EQ(40.0, m_pChart->m_dLimitSouth);
    EXPECT_DOUBLE_EQ(-30.0, m_pChart->m_dLimitWest);
}

} // namespace
