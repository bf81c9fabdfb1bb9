// The charts station on the real device at 1024 x 768 over a convoy in the
// Bay of Biscay (goal 60 fps): the own boat with its pack mate, eight
// merchants and two escorts seen by the boat and a course of four waypoints.
// A frame is the station's update (the map's icons follow their units) and
// the screen drawn; the redraw at level 11 refreshes every icon chain before
// the screen is drawn, as a zoom or a centring does.
//
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/charts_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "ai/AICommander.h"
#include "charts/CCharts.h"
#include "charts/CKV2MapIcon.h"
#include "charts/CMapDisplay.h"
#include "charts/CMapOverlay.h"
#include "charts/CWayPtOvly.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "scene/RCamera.h"
#include "sim/CRealismSettings.h"
#include "sim/CSoundCtl.h"
#include "sim/CStation.h"
#include "sim/CSubControl.h"
#include "support/BenchDesk.h"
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

enum Mode { FRAME_LEVEL7, REDRAW_LEVEL11 };

// The convoy battle of the charts' display test.
struct Battle
{
    Battle()
    {
        world.SetNow(3600.0);
        boat = Unit(0x800000, 2, BOAT_LON, BOAT_LAT, 0.6f, 5.0f);
        std::snprintf(boat->m_szName, sizeof(boat->m_szName), "U-482");
        boat->SetHumanControlled(true);
        boat->AddSystem(new SPlot(boat));
        boat->SetOwnPlot(true);
        SUnit* mate = Unit(0x800000, 2, BOAT_LON - 0.04, BOAT_LAT - 0.02, 0.6f, 5.0f);
        own = new SUnitGroup(5, "pack", 1, 2, false);
        world.AddGroup(own);
        own->AddUnit(boat, true);
        own->AddUnit(mate, false);
        own->SetCommander(&commander);
        own->SetCommandUnit(boat);
        own->SetPosition(boat->GetPhysicsObject()->GetGeoPosition(false), true);
        world.SetLocalCommandGroup(own);

        SUnitGroup* convoy = new SUnitGroup(2, "HX 229", 2, 1, false);
        world.AddGroup(convoy);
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
            SContact* c = boat->GetPlot()->AddContact(s);
            c->m_uFlags = CONTACT_ALIGNMENT_KNOWN | CONTACT_TYPE_KNOWN | CONTACT_IDENTIFIED | CONTACT_RANGE
                | CONTACT_BEARING | CONTACT_HEIGHT | CONTACT_COURSE | CONTACT_SPEED | CONTACT_VISUAL;
            c->m_fPositionConfidence = 0.95f;
            c->m_fCourse = -1.5708f;
            c->m_fSpeed = 4.0f;
            c->m_fLastUpdate = 3500.0f;
            c->m_estimate = s->GetPhysicsObject()->GetGeoPosition(false);
        }
        const float route[] = { (float)(BOAT_LON + 0.05), 0.0f, (float)(BOAT_LAT + 0.02),
            (float)(BOAT_LON + 0.06), 0.0f, (float)(BOAT_LAT + 0.07), (float)(BOAT_LON + 0.02), 0.0f,
            (float)(BOAT_LAT + 0.10), (float)(BOAT_LON - 0.03), 0.0f, (float)(BOAT_LAT + 0.08) };
        commander.SetWaypointOrders(4, false, route);
    }
    ~Battle()
    {
        own->SetCommander(nullptr);
        world.DeleteUnitsAndGroups();
    }

    SUnit* Unit(uint32_t type, int32_t side, double lon, double lat, float heading, float speed)
    {
        SUnit* u = MakeTestUnit(type & UNIT_CAT_MASK, nextId++, "unit", side);
        u->m_uType = type;
        SObject* body = u->GetPhysicsObject();
        body->SetGeoPosition(SGeoPosition(lon, lat, 0.0));
        body->SetOrientation(RVector3(0.0f, heading, 0.0f));
        body->m_fSpeed = speed;
        world.AddUnit(u);
        return u;
    }

    TestWorld world;
    AICommander commander;
    SUnit* boat = nullptr;
    SUnitGroup* own = nullptr;
    int32_t nextId = 1;
};

void Draw(BD3DEngine& engine)
{
    engine.BeginFrame(nullptr);
    g_pCmpsitr->DrawBackground();
    g_pCmpsitr->DrawForeground();
    engine.EndFrame();
}

void ChartsFrames(benchmark::State& state)
{
    kvtest::BenchDesk desk(state, "charts_bench", W, H);
    if (!desk.Ready())
        return;
    BD3DEngine* engine = desk.Engine();
    SEnviroMgr::ResetTerrainTables();
    PPath maps;
    maps.Set(KV_GAME_DIR "/Common/Maps", nullptr);
    auto* env = new SEnviroMgr(maps);
    g_pEnviroMgr = env;
    CMapOverlay::ResetProjection();
    CWayPtOvly::ResetStyle();
    CStation::ResetStatics();
    CCharts::ResetStatics();
    g_realism.Reset();
    g_realism.SetFlag(CRealismSettings::TARGET_DATA, false);
    ResetSideInfo();
    {
        Battle battle;
        g_pWorld = &battle.world;
        g_pSoundCtl = new CSoundCtl;
        g_pSubControl = new CSubControl(battle.boat, nullptr);
        RCamera camera;
        CCharts charts(nullptr, nullptr, &camera);
        charts.m_bNoSlidingPanels = true;
        if (charts.Create(nullptr) && charts.GetMap() != nullptr) {
            const Mode mode = static_cast<Mode>(state.range(0));
            charts.SetZoomLevel(mode == REDRAW_LEVEL11 ? 11 : 7);
            charts.GetMap()->CentreOn(BOAT_LON + 0.05, BOAT_LAT + 0.04);
            charts.DoUpdate();
            Draw(*engine);
            for (auto _ : state) {
                PClock::Step(100.0);
                if (mode == REDRAW_LEVEL11)
                    charts.GetMap()->Refresh();
                charts.DoUpdate();
                Draw(*engine);
            }
            charts.Close();
        } else {
            state.SkipWithError("the charts did not open");
        }
        state.counters["fps"]
            = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        delete g_pSubControl;
        g_pSubControl = nullptr;
        delete g_pSoundCtl;
        g_pSoundCtl = nullptr;
    }
    // The units go with the world still in place: their removal reaches it.
    g_pWorld = nullptr;
    CKV2MapIcon::ResetStatics();
    CWayPtOvly::ReleaseIcons();
    CWayPtOvly::ResetStyle();
    CMapOverlay::ResetProjection();
    CCharts::ResetStatics();
    CStation::ResetStatics();
    g_pEnviroMgr = nullptr;
    delete env;
    SEnviroMgr::ResetTerrainTables();
    ICmpsitr::RemoveCursor(true);
    ICmpsitr::SelectCursorSet(nullptr);
    g_realism.Reset();
}
BENCHMARK(ChartsFrames)
    ->ArgName("frame7_redraw11")
    ->Arg(FRAME_LEVEL7)
    ->Arg(REDRAW_LEVEL11)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
