// Frame time of the boat's rooms on the real device at 1024 x 768 over the
// bundled mission's Type VIIC (goal 60 fps, 2D screens): the radio room with
// the convoy's traffic, the hydrophones hearing the convoy, the radar with
// its trace, the captain's quarters with the calendar open and the ship's
// log with a page of lines. Each frame the station does its work and its
// screen is drawn.
//
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/room_bench
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "scene/RCamera.h"
#include "scene/RMaterialLibrary.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CRadioMsg.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "stations/CCaptQuarters.h"
#include "stations/CLogScreen.h"
#include "stations/CRadar.h"
#include "stations/CRadio.h"
#include "stations/CSonar.h"
#include "stations/Stations.h"
#include "support/BenchDesk.h"
#include "support/BundledMission.h"
#include "support/SceneBuilders.h"
#include "ui/ICmpsitr.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

namespace {

// Times one frame of a boat station, with the room chosen by the benchmark's argument. RoomFrames
// loads the mission, puts the sound, boat control and message log objects behind their globals and
// fills the boat's plot with contacts; only then does MakeRoom build the station, because some
// rooms need that data. The timed loop moves the clocks, dispatches messages, updates the station
// and draws. Static state is reset before and after, since the five rows run in one process.
constexpr int32_t W = 1024;
constexpr int32_t H = 768;

// The values are the benchmark's arguments, so their order must agree with the ArgName text and
// the DenseRange at the end.
enum Kind { RADIO, SONAR, RADAR, QUARTERS, LOG };

// Prepares what the chosen room shows and returns a new station, which the caller deletes.
CStation* MakeRoom(int32_t kind, RCamera* camera, SUnit* boat)
{
    switch (kind) {
    case RADIO: {
        const char* texts[] = { "BdU: operate against convoy", "Convoy sighted", "Escort leader sunk" };
        const char* files[] = { "PatrolOrder", "ConvoySighted", "EscortSunk" };
        for (int i = 0; i < 3; ++i) {
            auto* m = new CRadioMsg(texts[i], files[i]);
            // The three messages are stamped 9, 10 and 11 hours.
            m->m_nHours = 9 + i;
            g_radioLog.AddToList(m, false);
        }
        return new CRadio(nullptr, nullptr, camera);
    }
    case SONAR:
        // Flags the contacts already in the plot, so they must be added before this call;
        // g_pSubControl must be set too.
        for (SContact* c = boat->GetPlot()->GetFirstContact(); c != nullptr; c = c->GetNext())
            c->m_uFlags |= CONTACT_SONAR;
        g_pSubControl->SetSonar(true);
        return new CSonar(nullptr, nullptr, camera);
    case RADAR:
        return new CRadar(nullptr, nullptr, camera);
    case QUARTERS:
        return new CCaptQuarters(nullptr, nullptr, camera);
    // LOG arrives here, as would a value outside the enum.
    default:
        return new CLogScreen(nullptr, nullptr, camera);
    }
}

void RoomFrames(benchmark::State& state)
{
    kvtest::BenchDesk desk(state, "room_bench", W, H);
    if (!desk.Ready())
        return;
    BD3DEngine* engine = desk.Engine();
    RegisterStations();
    CStation::ResetStatics();
    CRadar::ResetStatics();
    g_radioLog.Clear();
    kvtest::BundledWorld* world = kvtest::LoadConvoyMission();
    // A mission that fails to load and one without a player boat both end in the same error
    // branch.
    SUnit* boat = world != nullptr ? world->GetPlayerUnit() : nullptr;
    if (boat != nullptr) {
        CSoundCtl sound;
        g_pSoundCtl = &sound;
        g_pSubControl = new CSubControl(boat, nullptr);
        g_pSubControl->m_nTimeCompression = 1;
        CMsgLog log;
        // Sixty lines, nine of them the weather report: i = 3, 10, 17 and so on up to 59.
        for (int i = 0; i < 60; ++i)
            log.m_lines.Add(i % 7 == 3 ? "> Weather fair, sea 2" : "06:12 Course 190, half ahead");
        g_pMsgLog = &log;
        // The boat itself and units without a physics object are left out.
        for (int i = 0; i < world->GetUnitCount(); ++i)
            if (world->GetUnit(i) != boat && world->GetUnit(i)->GetPhysicsObject() != nullptr)
                boat->GetPlot()->AddContact(world->GetUnit(i));
        RCamera camera;
        const int32_t kind = static_cast<int32_t>(state.range(0));
        CStation* station = MakeRoom(kind, &camera, boat);
        station->m_bNoSlidingPanels = true;
        if (station->Create(nullptr)) {
            // The cast holds because MakeRoom returns a CCaptQuarters for this kind. The calendar
            // is opened once, outside the timing.
            if (kind == QUARTERS)
                static_cast<CCaptQuarters*>(station)->OpenCalendar();
            for (auto _ : state) {
                // Both clocks advance by a fixed 1/30 s however long the frame took, so 60 frames
                // are always two seconds of game time.
                world->m_dClock += 1.0 / 30.0;
                world->m_fLastRealTime += 1.0f / 30.0f;
                IHandler::DispatchMessages();
                station->DoUpdate();
                engine->BeginFrame(nullptr);
                g_pCmpsitr->DrawBackground();
                g_pCmpsitr->DrawForeground();
                engine->EndFrame();
            }
            station->Close();
        } else {
            state.SkipWithError("the station did not open");
        }
        // The station goes first, while the objects behind the globals still exist. The log and
        // sound objects are locals of this block, so their globals are cleared before it ends.
        delete station;
        g_pMsgLog = nullptr;
        delete g_pSubControl;
        g_pSubControl = nullptr;
        g_pSoundCtl = nullptr;
        state.counters["fps"]
            = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    } else {
        state.SkipWithError("the bundled mission did not load");
    }
    CStation::ResetStatics();
    CRadar::ResetStatics();
    g_radioLog.Clear();
    // The world is released last, after the station and the boat control that were built on it.
    if (world != nullptr)
        kvtest::ReleaseMission(world);
}

} // namespace

// One row for each room. Real time also sets the base of the fps counter.
BENCHMARK(RoomFrames)
    ->ArgName("radio0_sonar1_radar2_quarters3_log4")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime();
