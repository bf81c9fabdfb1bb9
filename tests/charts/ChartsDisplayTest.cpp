// ctest-labels: display
// ctest-resource-lock: game-data
// The charts station on the real device at 1024 x 768 over a convoy in the
// Bay of Biscay: the own boat with its pack mate, eight merchants in four
// columns and two escorts seen by the boat, and a plotted course of four
// waypoints, at levels 3, 7 and 11, and with the information panel beside
// a merchant.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ai/AICommander.h"
#include "charts/CChartInfo.h"
#include "charts/CCharts.h"
#include "charts/CKV2MapIcon.h"
#include "charts/CMapDisplay.h"
#include "charts/CWayPtOvly.h"
#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "render/BD3DEngine.h"
#include "scene/RCamera.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "support/ChartsBattle.h"
#include "support/DisplayDevice.h"
#include "support/RenderTestSupport.h"
#include "support/TestWorld.h"
#include "ui/ICmpsitr.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

namespace {

constexpr int32_t W = 1024;
constexpr int32_t H = 768;
constexpr double BOAT_LON = kvtest::ChartsBattle::BOAT_LON;
constexpr double BOAT_LAT = kvtest::ChartsBattle::BOAT_LAT;

// The chart station works through globals, so SetUp fills them and TearDown clears them or puts
// back the saved font and store, leaving the next test in the process a known start.
class ChartsDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::OpenDisplayDevice(W, H, m_engine);
        // A fatal failure in the helper only ends the helper, so it is asked for here. Stopping at
        // once leaves the globals below untouched.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
        m_savedFont = g_nStdFont;
        g_nStdFont = m_engine->LoadFont("StdFont");
        PClock::SetStepped(true);
        PClock::Step(100.0);
        g_pClock = &m_clock;
        // The pointer table and the registry are made only when none stands, and TearDown leaves
        // them, so a later test in the same process finds them again.
        if (g_pPtrMgr == nullptr)
            g_pPtrMgr = new TPtrMgr(4096);
        if (g_pObjectRegistry == nullptr)
            g_pObjectRegistry = new UObjectRegistry;
        m_savedStore = g_pObjectStore;
        g_pObjectStore = &m_store;
        ASSERT_TRUE(g_pathHome.Set(KV_GAME_DIR "/Sim", nullptr));
        g_pCmpsitr = new ICmpsitr;
        g_pTopHandler = g_pCmpsitr;
        SEnviroMgr::ResetTerrainTables();
        PPath maps;
        maps.Set(KV_GAME_DIR "/Common/Maps", nullptr);
        m_env = new SEnviroMgr(maps);
        g_pEnviroMgr = m_env;
        CMapOverlay::ResetProjection();
        CWayPtOvly::ResetStyle();
        CStation::ResetStatics();
        CCharts::ResetStatics();
        g_realism.Reset();
        g_realism.SetFlag(CRealismSettings::TARGET_DATA, false);
        ResetSideInfo();
        m_battle.emplace();
        g_pSoundCtl = new CSoundCtl;
        g_pSubControl = new CSubControl(m_battle->boat, nullptr);
    }
    void TearDown() override
    {
        if (!m_engine)
            return;
        // The boat control goes before the battle whose boat it was given. The icons and styles
        // kept in statics are let go while the engine still stands, and the display device is
        // closed last.
        delete g_pSubControl;
        g_pSubControl = nullptr;
        delete g_pSoundCtl;
        g_pSoundCtl = nullptr;
        m_battle.reset();
        CKV2MapIcon::ResetStatics();
        CWayPtOvly::ReleaseIcons();
        CWayPtOvly::ResetStyle();
        CMapOverlay::ResetProjection();
        CCharts::ResetStatics();
        CStation::ResetStatics();
        g_pEnviroMgr = nullptr;
        delete m_env;
        SEnviroMgr::ResetTerrainTables();
        ICmpsitr::RemoveCursor(true);
        ICmpsitr::SelectCursorSet(nullptr);
        delete g_pCmpsitr;
        g_pCmpsitr = nullptr;
        g_pTopHandler = nullptr;
        g_pathHome = PPath(PPath::EmptyTag {});
        g_pObjectStore = m_savedStore;
        g_pClock = nullptr;
        PClock::SetStepped(false);
        g_nStdFont = m_savedFont;
        g_realism.Reset();
        kvtest::CloseDisplayDevice(m_engine);
    }

    // One update and one drawn frame, left in m_screen. The pixels are read before EndFrame, while
    // the frame is still open, and each call overwrites the picture of the one before.
    void Frame(CCharts& charts)
    {
        charts.DoUpdate();
        m_engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(m_engine, W, H, m_screen));
        m_engine->EndFrame();
    }
    // The buffer holds four bytes a pixel, blue first, in rows of W; the fourth byte is dropped
    // and the result is 0xRRGGBB. Pixel (40, 77) starts at byte (77 * 1024 + 40) * 4 = 315552.
    // Both x and y must lie inside the frame.
    uint32_t Pixel(int32_t x, int32_t y) const
    {
        const uint8_t* p = m_screen.data() + ((size_t)y * W + (size_t)x) * 4;
        return (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0];
    }

    kvtest::RenderScope m_render;
    PClock m_clock;
    UObjectStore m_store;
    UObjectStore* m_savedStore = nullptr;
    BD3DEngine* m_engine = nullptr;
    int32_t m_savedFont = -1;
    SEnviroMgr* m_env = nullptr;
    std::vector<uint8_t> m_screen;
    // Optional, so that the battle is built within SetUp, once the store and the terrain are in
    // place, and ends within TearDown, before they are taken away.
    std::optional<kvtest::ChartsBattle> m_battle;
};

TEST_F(ChartsDisplayTest, TheConvoyOnTheChartAtLevelsThreeSevenAndEleven)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    // Declared before the charts, which are given its address, so it is destroyed after them.
    RCamera camera;
    CCharts charts(nullptr, nullptr, &camera);
    charts.m_bNoSlidingPanels = true;
    ASSERT_TRUE(charts.Create(nullptr));
    ASSERT_NE(charts.GetMap(), nullptr);
    EXPECT_EQ(charts.GetMap()->CountWaypoints(), 4);
    ASSERT_GT(CKV2MapIcon::GetIconCount(), 114) << "the icon sheet is staged";

    struct Shot
    {
        int32_t level;
        const char* name;
    } shots[] = { { 3, "charts_level3.png" }, { 7, "charts_level7.png" }, { 11, "charts_level11.png" } };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.level);
        charts.SetZoomLevel(s.level);
        charts.GetMap()->CentreOn(BOAT_LON + 0.05, BOAT_LAT + 0.04);
        // The second frame is the one kept and measured; the first is overwritten.
        for (int i = 0; i < 2; ++i)
            Frame(charts);
        kvtest::KeepPicture(s.name, W, H, m_screen);
        // The chart is drawn, not left black.
        int32_t lit = 0;
        // The samples are 18 rows of 24 points, 432 in all, and more than 300 of them must be
        // other than pure black.
        for (int32_t y = 40; y < 700; y += 37)
            for (int32_t x = 40; x < 1000; x += 41)
                lit += Pixel(x, y) != 0 ? 1 : 0;
        EXPECT_GT(lit, 300);
    }

    // The information panel beside the leading merchant.
    charts.SetZoomLevel(7);
    // The level has just gone from 11 back to 7, so one update runs before the merchant's icon is
    // looked up.
    Frame(charts);
    CKV2MapIcon* icon = charts.GetMap()->FindContactIcon(m_battle->contacts.front());
    ASSERT_NE(icon, nullptr);
    charts.ShowInfoFor(icon);
    // Until this frame is drawn, m_screen still holds the picture from before the panel was shown.
    Frame(charts);
    kvtest::KeepPicture("charts_info_panel.png", W, H, m_screen);
    EXPECT_TRUE(charts.GetInfoPanel()->m_bVisible);
    charts.Close();
}

} // namespace
