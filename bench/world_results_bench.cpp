// The objective check the game world runs every 3 s of play, and the end of a
// mission: 256 units of 20 systems each and 32 objectives, judged without
// writing (the record is kept and rebuilt in place), and the outcome decided
// with Results.dat written.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "sim/app/CKV2Sim.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CResults.h"
#include "support/TestWorld.h"
#include "systems/SSystem.h"
#include "wwii/WWIISCodes.h"

namespace {

// Fills a world to its unit and objective limits, then times two ways of judging it. Each
// benchmark builds its own ResultsWorld before its timed loop, so the setup cost stays out of the
// figures and the passes share one world. The constructor points the data directory at a temporary
// folder, which the destructor removes along with the world.
struct ResultsWorld
{
    ResultsWorld()
    {
        // A writable array, because mkdtemp replaces the X's in place.
        char name[] = "/tmp/kvbench.XXXXXX";
        folder = ::mkdtemp(name);
        setenv("XDG_DATA_HOME", folder.c_str(), 1);
        ResetSideInfo();
        world = new CKV2World;
        for (int i = 0; i < WORLD_UNIT_MAX; ++i) {
            const uint32_t type = i % 3 == 0 ? (uint32_t)UNIT_TYPE_MERCHANT : (uint32_t)UNIT_TYPE_DESTROYER;
            // Sides alternate by index, odd on 2 and even on 1, except unit 0, which is put on
            // side 2.
            SUnit* u = MakeTestUnit(type & UNIT_CAT_MASK, i + 1, "Unit", i == 0 ? 2 : 1 + i % 2);
            u->m_uType = type;
            u->GetPhysicsObject()->SetMass(5000.0f * 907.2f);
            for (int s = 0; s < 20; ++s)
                u->AddSystem(new SSystem(SYSTEM_CAT_SENSOR, 26, u));
            if (i == 0)
                u->SetHumanControlled(true);
            else if (i % 4 == 0) {
                // Units 4, 8, 12 and so on are lost, all of them on side 1 and of both types; unit
                // 0 took the branch above and stays whole.
                u->m_fIntegrity = 0.0f;
                world->RecordHit(u, LEDGER_HIT_A, 1.0f);
            }
            world->AddUnit(u);
        }
        const int32_t kinds[] = { OBJECTIVE_SURVIVE, OBJECTIVE_DESTROY, OBJECTIVE_DESTROY_TYPE,
            OBJECTIVE_TONNAGE, OBJECTIVE_TONNAGE_CARGO, OBJECTIVE_RADIO_CONTACT, OBJECTIVE_SURVIVE_TYPE,
            OBJECTIVE_DESTROY_CATEGORY };
        for (int i = 0; i < WWII_OBJECTIVE_MAX; ++i) {
            WWIISObjective& o = world->m_aObjectives[i];
            // Eight kinds against alternating primaries means a kind is primary in every slot it
            // fills or in none: OBJECTIVE_SURVIVE at 0, 8, 16 is, OBJECTIVE_DESTROY at 1, 9, 17 is
            // not.
            o.m_nKind = kinds[i % 8];
            o.m_bPrimary = i % 2 == 0;
            o.SetPercentage(50);
            if (o.m_nKind == OBJECTIVE_DESTROY_TYPE || o.m_nKind == OBJECTIVE_SURVIVE_TYPE)
                o.m_pUnit.SetCode(UNIT_TYPE_MERCHANT);
            else if (o.m_nKind == OBJECTIVE_DESTROY_CATEGORY)
                o.m_pUnit.SetCode(UNIT_CAT_SHIP);
            else
                o.m_pUnit.SetFloat(100000.0f);
        }
        world->m_nObjectiveCnt = WWII_OBJECTIVE_MAX;
    }
    ~ResultsWorld()
    {
        delete world;
        g_pWorld = nullptr;
        std::string command = "rm -rf '" + folder + "'";
        if (std::system(command.c_str()) != 0)
            std::fprintf(stderr, "could not remove %s\n", folder.c_str());
    }
    CKV2World* world = nullptr;
    std::string folder;
};

void EvaluateObjectives(benchmark::State& state)
{
    ResultsWorld w;
    for (auto _ : state)
        benchmark::DoNotOptimize(w.world->EvaluateObjectives(0, false));
}
BENCHMARK(EvaluateObjectives)->Unit(benchmark::kMicrosecond);

void DecideOutcomeWritingResults(benchmark::State& state)
{
    ResultsWorld w;
    for (auto _ : state) {
        // Starts each pass from the same state, whatever the previous one left.
        g_nGameState = 0;
        w.world->DecideOutcome(0, false);
    }
    g_nGameState = 0;
}
BENCHMARK(DecideOutcomeWritingResults)->Unit(benchmark::kMicrosecond);

} // namespace
