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
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "support/BenchDesk.h"
#include "support/ChartsBattle.h"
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

enum Mode { FRAME_LEVEL7, REDRAW_LEVEL11 };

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
        kvtest::ChartsBattle battle;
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
