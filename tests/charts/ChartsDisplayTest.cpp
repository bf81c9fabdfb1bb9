// ctest-labels: display
// ctest-resource-lock: game-data
// The charts station on the real device at 1024 x 768 over a convoy in the
// Bay of Biscay: the own boat with its pack mate, eight merchants in four
// columns and two escorts seen by the boat, and a plotted course of four
// waypoints, at levels 3, 7 and 11, and with the information panel beside
// a merchant.
#include <gtest/gtest.h>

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
#include "sim/CRealismSettings.h"
#include "sim/CSoundCtl.h"
#include "sim/CSubControl.h"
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
constexpr double BOAT_LON = -6.2;
constexpr double BOAT_LAT = 47.3;

class ChartsDisplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        kvtest::OpenDisplayDevice(W, H, m_engine);
        if (IsSkipped() || HasFatalFailure())
            return;
        m_engine->m_Fonts.Set(KV_GAME_DIR "/Fonts", nullptr);
        m_savedFont = g_nStdFont;
        g_nStdFont = m_engine->LoadFont("StdFont");
        PClock::SetStepped(true);
        PClock::Step(100.0);
        g_pClock = &m_clock;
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
        g_pWorld = &m_world;
        m_world.SetNow(3600.0);
        BuildConvoy();
        g_pSoundCtl = new CSoundCtl;
        g_pSubControl = new CSubControl(m_boat, nullptr);
    }
    void TearDown() override
    {
        if (!m_engine)
            return;
        delete g_pSubControl;
        g_pSubControl = nullptr;
        delete g_pSoundCtl;
        g_pSoundCtl = nullptr;
        m_own->SetCommander(nullptr);
        m_world.DeleteUnitsAndGroups();
        g_pWorld = nullptr;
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

    SUnit* Unit(uint32_t type, int32_t side, double lon, double lat, float heading, float speed)
    {
        SUnit* u = MakeTestUnit(type & UNIT_CAT_MASK, m_nextId++, "unit", side);
        u->m_uType = type;
        SObject* body = u->GetPhysicsObject();
        body->SetGeoPosition(SGeoPosition(lon, lat, 0.0));
        body->SetOrientation(RVector3(0.0f, heading, 0.0f));
        body->m_fSpeed = speed;
        m_world.AddUnit(u);
        return u;
    }
    void BuildConvoy()
    {
        m_boat = Unit(0x800000, 2, BOAT_LON, BOAT_LAT, 0.6f, 5.0f);
        std::snprintf(m_boat->m_szName, sizeof(m_boat->m_szName), "U-482");
        m_boat->SetHumanControlled(true);
        m_boat->AddSystem(new SPlot(m_boat));
        m_boat->SetOwnPlot(true);
        SUnit* mate = Unit(0x800000, 2, BOAT_LON - 0.04, BOAT_LAT - 0.02, 0.6f, 5.0f);
        m_own = new SUnitGroup(5, "pack", 1, 2, false);
        m_world.AddGroup(m_own);
        m_own->AddUnit(m_boat, true);
        m_own->AddUnit(mate, false);
        m_own->SetCommander(&m_commander);
        m_own->SetCommandUnit(m_boat);
        m_own->SetPosition(m_boat->GetPhysicsObject()->GetGeoPosition(false), true);
        m_world.SetLocalCommandGroup(m_own);

        // The convoy north-east of the boat, steaming west, four columns of
        // two, 600 m apart, with an escort on either bow.
        SUnitGroup* convoy = new SUnitGroup(2, "HX 229", 2, 1, false);
        m_world.AddGroup(convoy);
        const double clon = BOAT_LON + 0.10, clat = BOAT_LAT + 0.04;
        std::vector<SUnit*> ships;
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 2; ++k)
                ships.push_back(Unit(0x40E000, 1, clon + 0.011 * k, clat + 0.0054 * c, -1.5708f, 4.0f));
        ships.push_back(Unit(0x401000, 1, clon - 0.02, clat - 0.006, -1.5708f, 5.0f));
        ships.push_back(Unit(0x401000, 1, clon - 0.02, clat + 0.022, -1.5708f, 5.0f));
        for (SUnit* s : ships)
            convoy->AddUnit(s, false);
        convoy->SetPosition(ships.front()->GetPhysicsObject()->GetGeoPosition(false), true);
        for (SUnit* s : ships) {
            SContact* c = m_boat->GetPlot()->AddContact(s);
            c->m_uFlags = CONTACT_ALIGNMENT_KNOWN | CONTACT_TYPE_KNOWN | CONTACT_IDENTIFIED | CONTACT_RANGE
                | CONTACT_BEARING | CONTACT_HEIGHT | CONTACT_COURSE | CONTACT_SPEED | CONTACT_VISUAL;
            c->m_fPositionConfidence = 0.95f;
            c->m_fCourse = -1.5708f;
            c->m_fSpeed = 4.0f;
            c->m_fLastUpdate = 3500.0f;
            c->m_estimate = s->GetPhysicsObject()->GetGeoPosition(false);
            m_contacts.push_back(c);
        }
        SContact* mateSeen = m_boat->GetPlot()->AddContact(mate);
        mateSeen->m_uFlags = m_contacts.front()->m_uFlags;
        mateSeen->m_fPositionConfidence = 0.95f;
        mateSeen->m_estimate = mate->GetPhysicsObject()->GetGeoPosition(false);

        // The course ahead of the convoy: four waypoints.
        const float route[] = { (float)(BOAT_LON + 0.05), 0.0f, (float)(BOAT_LAT + 0.02),
            (float)(BOAT_LON + 0.06), 0.0f, (float)(BOAT_LAT + 0.07), (float)(BOAT_LON + 0.02), 0.0f,
            (float)(BOAT_LAT + 0.10), (float)(BOAT_LON - 0.03), 0.0f, (float)(BOAT_LAT + 0.08) };
        m_commander.SetWaypointOrders(4, false, route);
    }
    void Frame(CCharts& charts)
    {
        charts.DoUpdate();
        m_engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        g_pCmpsitr->DrawForeground();
        ASSERT_TRUE(kvtest::ReadFrame(m_engine, W, H, m_screen));
        m_engine->EndFrame();
    }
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
    TestWorld m_world;
    AICommander m_commander;
    SUnit* m_boat = nullptr;
    SUnitGroup* m_own = nullptr;
    std::vector<SContact*> m_contacts;
    int32_t m_nextId = 1;
};

TEST_F(ChartsDisplayTest, TheConvoyOnTheChartAtLevelsThreeSevenAndEleven)
{
    if (IsSkipped() || HasFatalFailure())
        return;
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
        for (int i = 0; i < 2; ++i)
            Frame(charts);
        kvtest::KeepPicture(s.name, W, H, m_screen);
        // The chart is drawn, not left black.
        int32_t lit = 0;
        for (int32_t y = 40; y < 700; y += 37)
            for (int32_t x = 40; x < 1000; x += 41)
                lit += Pixel(x, y) != 0 ? 1 : 0;
        EXPECT_GT(lit, 300);
    }

    // The information panel beside the leading merchant.
    charts.SetZoomLevel(7);
    Frame(charts);
    CKV2MapIcon* icon = charts.GetMap()->FindContactIcon(m_contacts.front());
    ASSERT_NE(icon, nullptr);
    charts.ShowInfoFor(icon);
    Frame(charts);
    kvtest::KeepPicture("charts_info_panel.png", W, H, m_screen);
    EXPECT_TRUE(charts.GetInfoPanel()->m_bVisible);
    charts.Close();
}

} // namespace
