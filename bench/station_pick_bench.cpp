// The cost of the station's target marker with 64 ships in sight: each
// frame it walks the boat's plot, takes every visual contact's point on the
// screen and range, marks the one nearest the centre (the nearer in range
// when several are close to it) and draws the blinking triangle under it.
// The null device, so only the marker's own work is timed.
//
//     build/station_pick_bench
#include <benchmark/benchmark.h>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "scene/RCamera.h"
#include "scene/RObject.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "support/TestWorld.h"
#include "support/UiScene.h"
#include "world/SContact.h"
#include "world/SPlot.h"

namespace {

void TargetPick(benchmark::State& state)
{
    const int32_t ships = static_cast<int32_t>(state.range(0));
    SeedRandom(1943);
    PClock::SetStepped(true);
    PClock::Step(100.0);
    if (!g_pathHome.Set(KV_BINARY_DIR "/game/Sim", nullptr)) {
        state.SkipWithError("no staged game");
        return;
    }
    kvtest::UiScene ui { 800, 600 };
    TestWorld world;
    g_pWorld = &world;
    SUnit* player = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-boat");
    player->SetHumanControlled(true);
    world.AddUnit(player);
    player->AddSystem(new SPlot(player));
    player->SetOwnPlot(true);
    player->GetPhysicsObject()->SetRenderObject(new RObject(ROBJ_TRANSFORM));
    g_pSoundCtl = new CSoundCtl;
    CStation::ResetStatics();
    g_realism.Reset();

    // Ships spread over the view and ahead of the camera, none of them
    // exactly at the centre, so that every contact is weighed.
    for (int32_t i = 0; i < ships; ++i) {
        SUnit* ship = MakeTestUnit(UNIT_CAT_SHIP, i + 2, "ship");
        world.AddUnit(ship);
        auto* model = new RObject(ROBJ_TRANSFORM);
        model->SetPosition(
            RVector3(static_cast<float>(i % 8) * 50.0f, 0.0f, 800.0f + 37.0f * static_cast<float>(i)));
        model->UpdateTransform(true);
        model->m_nScreenX = 40 + (i * 97) % 720;
        model->m_nScreenY = 60 + (i * 53) % 500;
        ship->GetPhysicsObject()->SetRenderObject(model);
        SContact* contact = player->GetPlot()->AddContact(ship);
        contact->m_uFlags |= CONTACT_VISUAL;
        contact->m_fLastVisual = world.GetTime();
    }

    RCamera camera;
    camera.SetPosition(RVector3(0.0f, 0.0f, 0.0f));
    camera.m_pTransform->SetMatrix(RMatrix3());
    camera.Update();
    auto* station = new CStation("StandIn.dsf", nullptr, nullptr, &camera);
    station->m_bNoSlidingPanels = true;
    if (!station->Create(nullptr)) {
        state.SkipWithError("station did not open");
    } else {
        station->m_bTargetMarker = true;
        for (auto _ : state) {
            station->DoDrawPrim(STATION_MARKER_OVERLAY);
            benchmark::DoNotOptimize(station->m_pTarget);
        }
        state.counters["contacts"] = static_cast<double>(ships);
        station->Close();
    }
    delete station;
    CStation::ResetStatics();
    delete g_pSoundCtl;
    g_pSoundCtl = nullptr;
    g_pWorld = nullptr;
    g_realism.Reset();
    g_pathHome = PPath(PPath::EmptyTag {});
    PClock::SetStepped(false);
}

} // namespace

BENCHMARK(TargetPick)->Arg(8)->Arg(64)->Unit(benchmark::kMicrosecond);
