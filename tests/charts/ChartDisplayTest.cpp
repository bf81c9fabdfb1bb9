// ctest-labels: display
// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ai/AICommander.h"
#include "charts/CChartOvly.h"
#include "charts/CChartView.h"
#include "charts/CMapOverlay.h"
#include "charts/CNavalGrid.h"
#include "charts/CWayPtOvly.h"
#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/RMatrix4.h"
#include "engine/UObjectStore.h"
#include "render/BD3DEngine.h"
#include "support/DisplayDevice.h"
#include "support/MapProfile.h"
#include "support/RenderTestSupport.h"
#include "support/TestWorld.h"
#include "ui/ICmpsitr.h"
#include "world/SEnviroMgr.h"
#include "world/SUnitGroup.h"

namespace {

// The display size is also the row length that Pixel counts with, and it equals the chart size in
// the test's layout, so chart points index the captured picture directly.
constexpr int32_t W = 1024;
constexpr int32_t H = 768;

// The chart with the naval grid drawn in its items pass, as the charts
// station draws it.
class GridChart : public CChartView
{
public:
    GridChart(UProfile& profile, CNavalGrid* grid)
        : CChartView(profile, "MAP", UPoint { 0, 0 }, 101)
        , m_pGrid(grid)
    {
    }
    void DoDrawPrim(int32_t pass) override
    {
        // The grid takes the place of the items pass: after drawing it the method returns without
        // calling the base class. Other passes, and this one when there is no grid or surface, go
        // to the base class unchanged.
        if (pass == CHART_PASS_ITEMS && m_pGrid && m_pSurface) {
            float north = 0.0f, west = 0.0f, south = 0.0f, east = 0.0f;
            GetVisibleBounds(north, west, south, east);
            RMatrix4 geo;
            // The matrix turns degrees into pixels in three steps: move the chart's centre to the
            // origin, scale by pixels per degree, then move to the centre pixel. The y scale is
            // negative because latitude grows upward. A point one degree east of the centre thus
            // lands m_fK pixels to the right of m_nCentreX.
            geo.Translate((float)-m_dCentreLon, (float)-m_dCentreLat, 0.0f);
            geo.Scale(RVector3(m_fK, -m_fK, 1.0f));
            geo.Translate((float)m_nCentreX, (float)m_nCentreY, 0.0f);
            g_pEngine->SetWorldMatrix(geo);
            m_pGrid->DrawLines(west, north, east, south);
            // The lines are given in degrees and need the matrix as the world matrix. The labels
            // receive it as an argument instead, so a default matrix is set before they are drawn.
            g_pEngine->SetWorldMatrix(RMatrix4());
            m_pGrid->DrawLabels(west, north, east, south, geo);
            return;
        }
        CChartView::DoDrawPrim(pass);
    }
    // Not owned: the fixture makes the grid and deletes it in TearDown, after the chart in the
    // test body has gone.
    CNavalGrid* m_pGrid;
};

class ChartDisplayTest : public ::testing::Test
{
protected:
    // The device comes first, and a skip or fatal failure there returns before any global is
    // touched. After that each global is saved where it has a previous value to return to, then
    // pointed at this fixture's object.
    void SetUp() override
    {
        kvtest::OpenDisplayDevice(W, H, m_engine);
        if (IsSkipped() || HasFatalFailure())
            return;
        m_engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
        m_savedFont = g_nStdFont;
        g_nStdFont = m_engine->LoadFont("StdFont");
        g_pClock = &m_clock;
        m_savedStore = g_pObjectStore;
        g_pObjectStore = &m_store;
        m_savedCurrent = g_pathCurrent;
        g_pathCurrent.Set(KV_GAME_DIR "/Sim/Art/Interface", nullptr);
        g_pCmpsitr = new ICmpsitr;
        g_pTopHandler = g_pCmpsitr;
        SEnviroMgr::ResetTerrainTables();
        PPath maps;
        maps.Set(KV_GAME_DIR "/Common/Maps", nullptr);
        m_env = new SEnviroMgr(maps);
        g_pEnviroMgr = m_env;
        CMapOverlay::ResetProjection();
        CWayPtOvly::ResetStyle();
        CWayPtOvly::LoadIcons();
        m_grid = new CNavalGrid;
    }
    void TearDown() override
    {
        // GoogleTest calls TearDown even after a skipped SetUp. Without an engine nothing else was
        // set up, so there is nothing to undo.
        if (!m_engine)
            return;
        delete m_grid;
        CWayPtOvly::ResetStyle();
        CMapOverlay::ResetProjection();
        // The global is cleared before the object behind it is deleted, so it does not point at
        // freed memory in between.
        g_pEnviroMgr = nullptr;
        delete m_env;
        SEnviroMgr::ResetTerrainTables();
        delete g_pCmpsitr;
        g_pCmpsitr = nullptr;
        g_pTopHandler = nullptr;
        g_pathCurrent = m_savedCurrent;
        g_pObjectStore = m_savedStore;
        g_pClock = nullptr;
        g_nStdFont = m_savedFont;
        kvtest::CloseDisplayDevice(m_engine);
    }
    void Capture(const std::string& name)
    {
        ASSERT_TRUE(kvtest::ReadFrame(m_engine, W, H, m_screen));
        kvtest::KeepPicture(name, W, H, m_screen);
    }
    uint32_t Pixel(int32_t x, int32_t y) const
    {
        // Pixels are 4 bytes each with blue first, in rows of W. Pixel 10,2 starts at byte (2 *
        // 1024 + 10) * 4 = 8232. The result is packed as 0xRRGGBB; x and y must lie inside the
        // picture, since there is no range check.
        const uint8_t* p = m_screen.data() + ((size_t)y * W + (size_t)x) * 4;
        return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    }

    kvtest::RenderScope m_render;
    PClock m_clock;
    UObjectStore m_store;
    UObjectStore* m_savedStore = nullptr;
    PPath m_savedCurrent { PPath::EmptyTag {} };
    BD3DEngine* m_engine = nullptr;
    int32_t m_savedFont = -1;
    SEnviroMgr* m_env = nullptr;
    CNavalGrid* m_grid = nullptr;
    std::vector<uint8_t> m_screen;
    TestWorld m_world;
};

TEST_F(ChartDisplayTest, ConvoyAreaAtThreeLevelsWithTheGrid)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    kvtest::MapProfile layout({ { "MAP/Map", "Chart" }, { "MAP/Width", "1024" }, { "MAP/Height", "768" },
        { "MAP/WidthExt", "1280" }, { "MAP/HeightExt", "1024" } });
    GridChart chart(layout, m_grid);
    chart.m_bGridShown = true;
    chart.m_cGridLine = UColor(43, 33, 24, 96);
    chart.m_cGridLabel = UColor(43, 33, 24, 255);
    chart.m_bScaleShown = true;
    chart.m_ptScaleAnchor = UPoint { 20, 748 };
    chart.m_nMarginX = chart.m_nMarginY = 8;
    chart.m_cScaleLine = chart.m_cScaleText = UColor(43, 33, 24, 255);

    // A four-waypoint course west of Brest, the boat at its start.
    SUnit* boat = MakeTestUnit(0x800000, 7, "U-boat");
    boat->GetPhysicsObject()->m_geoPos.Set(-5.6, 48.2, 0.0);
    SUnitGroup group;
    AICommander* commander = new AICommander; // the group's from now on
    group.AddUnit(boat, true);
    group.SetCommander(commander);
    group.SetCommandUnit(boat);
    // Each waypoint takes three floats: longitude, a zero, then latitude. Four of them fill the
    // twelve places.
    const float course[12]
        = { -5.5f, 0.0f, 48.25f, -5.2f, 0.0f, 48.18f, -5.0f, 0.0f, 48.05f, -4.9f, 0.0f, 47.9f };
    commander->SetWaypointOrders(4, false, course);
    chart.SetUnit(boat);

    struct Case
    {
        int32_t level;
        double lon, lat;
        const char* picture;
    };
    // Brest lies at 4.49 W, 48.39 N: land; the sea west of Ushant is water.
    for (const Case& c : { Case { 3, -14.0, 50.0, "ChartLevel3.png" },
             Case { 7, -4.9, 48.2, "ChartLevel7.png" }, Case { 11, -4.49, 48.39, "ChartLevel11.png" } }) {
        SCOPED_TRACE(c.level);
        chart.SetView(c.lon, c.lat, c.level, 0);
        chart.SetZoom(c.level);
        chart.Refresh();
        m_grid->SetSelectedSquare(m_grid->GetGridSquare(-5.2, 48.2));
        m_engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        // The frame is read after both draw calls and before EndFrame; the pixel tests below work
        // on this stored copy.
        Capture(c.picture);
        m_engine->EndFrame();

        UPoint brest { 0, 0 }, sea { 0, 0 };
        // GeoToScreen uses the shared projection, so these positions hold for the view set in this
        // round of the loop.
        CMapOverlay::GeoToScreen(-4.49, 48.39, brest);
        CMapOverlay::GeoToScreen(c.level >= 7 ? -4.95 : -12.0, c.level >= 7 ? 48.33 : 47.0, sea);
        // At level 11 the chart is centred on Brest, and the sea point chosen above is 0.46
        // degrees away, far off the screen. A spot just south of Brest keeps the pixel inside the
        // picture; it is not water, so the colour test below leaves this level out.
        if (c.level == 11)
            CMapOverlay::GeoToScreen(-4.49, 48.3899, sea);
        const uint32_t land = Pixel(brest.x, brest.y);
        const uint32_t water = Pixel(sea.x, sea.y);
        // Land is sand-coloured (red above blue), water blue (blue above red).
        EXPECT_GT((int)(land >> 16), (int)(land & 0xFF)) << std::hex << land;
        if (c.level != 11) {
            EXPECT_GT((int)(water & 0xFF), (int)(water >> 16)) << std::hex << water;
        }
    }
}

} // namespace
