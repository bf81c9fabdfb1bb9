// The player's boat control each frame in the convoy mission, with its
// tables as full as a hard patrol fills them: a salvo running (every tube
// within its gyro limit fired at a steamer), the transfer queue full, five
// repair priorities and every unit of the mission in the boat's plot. The
// boat's update alone is timed, then the world's frame of 1/30 s with the
// update in it, which gives the update's share of the frame.
//
//     build/subcontrol_bench
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/sound/CSoundCtl.h"
#include "support/BundledMission.h"
#include "systems/SDirectorTorpedo.h"
#include "ui/IHandler.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"

namespace {

// Hands the world's events to the boat, as the stations do, and keeps the
// boat's own messages from going anywhere.
class Quiet : public IHandler
{
public:
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override
    {
        if (id == EVENT_WORLD_EVENT && g_pSubControl != nullptr)
            g_pSubControl->OnWorldEvent(reinterpret_cast<const SWorldEvent*>(param));
    }
};

struct BoatInBattle
{
    BoatInBattle()
    {
        char name[] = "/tmp/kvbench.XXXXXX";
        folder = ::mkdtemp(name);
        for (const char* v : { "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
            setenv(v, folder.c_str(), 1);
        ResetSideInfo();
        SEnviroMgr::ResetTerrainTables();
        SeedRandom(1943);
        saved = g_pTopHandler;
        g_pSoundCtl = &sound;
        world = new CKV2World;
        if (!world->LoadScenario(kvtest::StagedHome::Scenarios().c_str(), "ConvoyBiscay", -1))
            return;
        SUnit* player = world->GetPlayerUnit();
        if (player == nullptr)
            return;
        boat = new CSubControl(player, nullptr);
        g_pSubControl = boat;
        g_pTopHandler = &quiet;
        boat->SetupTubes();
        boat->SetupGuns();
        boat->m_nTimeCompression = 1;

        SUnit* steamer = nullptr;
        for (int i = 0; i < world->GetUnitCount(); ++i) {
            SUnit* u = world->GetUnit(i);
            if (u == nullptr || u == player)
                continue;
            if (SContact* c = player->GetPlot()->AddContact(u)) {
                c->m_uFlags |= CONTACT_VISUAL | CONTACT_RANGE | CONTACT_TYPE_KNOWN;
                c->m_fPositionConfidence = 1.0f;
                ++contacts;
                if (steamer == nullptr && u->GetType() == UNIT_TYPE_MERCHANT && u->GetPhysicsObject()) {
                    steamer = u;
                    boat->SetTdcTarget(c);
                }
            }
        }
        if (steamer != nullptr) {
            const RVector3 at = steamer->GetPhysicsObject()->GetLocalPosition();
            player->GetPhysicsObject()->SetLocalPosition(
                RVector3(at.x + 1500.0f, -boat->m_fPeriscopeDepth, at.z));
            player->GetPhysicsObject()->SetOrientation(RVector3(0.0f, 285.0f * 0.0174533f, 0.0f));
        }
        boat->SetOrderedDepth(boat->m_fPeriscopeDepth);
        boat->SetAutoTrack(true);
        // The director settles on the steamer before the salvo.
        for (int second = 0; second < 12; ++second) {
            kvtest::RunWorld(*world, 1.0f, 1);
            boat->Update();
        }
        for (int32_t t = 0; t < boat->GetTubeCount(); ++t)
            if (boat->GetTubeState(t) == CSubControl::TUBE_LOADED && boat->IsWithinGyroLimit(t)) {
                boat->SelectTube(t);
                boat->FireTorpedo();
                boat->Update();
            }
        kvtest::RunWorld(*world, 0.5f, 1);
        boat->Update();
        // The queue as full as it gets: long transfers that stay queued.
        for (int32_t i = boat->GetTransferCount(); i < CSubControl::SUB_MAX_TRANSFERS; ++i) {
            CSubControl::STransfer& t = boat->m_aTransfers[i];
            t.nRoom = i % 2;
            t.nKind = 1;
            t.fTimeLeft = 1.0e6f;
        }
        boat->m_nTransfers = CSubControl::SUB_MAX_TRANSFERS;
        for (int32_t s = 0; s < 5; ++s)
            boat->SetRepairPriority(s * 3, s + 1);
    }
    ~BoatInBattle()
    {
        delete boat;
        g_pSubControl = nullptr;
        g_pSoundCtl = nullptr;
        g_pTopHandler = saved;
        if (world != nullptr)
            kvtest::ReleaseMission(world);
        g_pWorld = nullptr;
        std::string command = "rm -rf '" + folder + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", folder.c_str());
    }
    void Counters(benchmark::State& state) const
    {
        state.counters["tracks"] = boat->GetTrackCount();
        state.counters["transfers"] = boat->GetTransferCount();
        state.counters["contacts"] = contacts;
    }

    kvtest::HeadlessModels models;
    kvtest::StagedHome home;
    std::string folder;
    Quiet quiet;
    IHandler* saved = nullptr;
    CSoundCtl sound;
    CKV2World* world = nullptr;
    CSubControl* boat = nullptr;
    int contacts = 0;
};

// Frames of 1/30 s of the boat in battle, each made by frame (the boat).
template <class Frame> void RunFrames(benchmark::State& state, Frame frame)
{
    BoatInBattle b;
    if (b.boat == nullptr) {
        state.SkipWithError("the convoy mission did not load");
        return;
    }
    b.Counters(state);
    for (auto _ : state)
        frame(b);
}

// The boat's update alone, the mission clock moved on by a frame.
void BoatUpdate(benchmark::State& state)
{
    RunFrames(state, [](BoatInBattle& b) {
        b.world->m_dClock += 1.0 / 30.0;
        b.boat->Update();
    });
}

// The world's frame with the boat's update, as the runner steps it.
void ConvoyFrameWithBoat(benchmark::State& state)
{
    RunFrames(state, [](BoatInBattle& b) {
        kvtest::RunWorld(*b.world, 1.0f / 30.0f, 1);
        b.boat->Update();
    });
}

// A minute of mission time each: the salvo is still running at its end.
BENCHMARK(BoatUpdate)->Iterations(1800)->Repetitions(5)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConvoyFrameWithBoat)->Iterations(1800)->Repetitions(5)->Unit(benchmark::kMicrosecond);

} // namespace
