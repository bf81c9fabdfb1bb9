// A whole world running: 256 units in 64 groups stepped by the world's own
// frame loop (tasks, group movement, plots, AI) at the compressions the game
// offers, reported as simulated seconds per real second; the sky's hourly
// work; and terrain queries against the bundled tiles, warm and cold.
#include <benchmark/benchmark.h>

#include "ai/AIFactory.h"
#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PPath.h"
#include "engine/UObjectStore.h"
#include "systems/SPropulsion.h"
#include "systems/SPropulsionSea.h"
#include "systems/SSystem.h"
#include "world/SEnviroMgr.h"
#include "world/SEphemeris.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

class HourWorld : public SWorld
{
public:
    bool LoadScenario(const char*, const char*, int32_t) override { return false; }
    SUnit* LoadUnitDefinition(UProfile*, const char*, int32_t) override { return nullptr; }
    UProfile* OpenUnitFile(UProfile*, const char*) override { return nullptr; }
    bool LoadGroup(UProfile*, const char*, int32_t, int32_t, SUnitGroup*, int32_t) override { return false; }
    AIFactory* CreateAIFactory() override { return new AIFactory(); }
    SProjectile* CreateProjectile(uint32_t) override { return nullptr; }
    // What a saved world needs to make its units again.
    SUnit* CreateUnit(uint32_t typeCode, int32_t id, const char* name, const char* shortName,
        uint32_t controlFlags) override
    {
        SUnit* u = new SUnit(typeCode & UNIT_CAT_MASK, id, name, shortName);
        if (!u->GetPhysicsObject())
            u->SetPhysicsObject(new SObject(u, name));
        u->m_uType = typeCode;
        u->m_uControlFlags = controlFlags;
        return u;
    }
};

float Random01()
{
    return (float)GetRandom() / 32767.0f;
}

// Sixty-four groups of four ships spread over the Western Approaches, each
// group on its own course.
struct Convoys
{
    Convoys()
    {
        ResetSideInfo();
        RegisterEngineSystems();
        SeedRandom(4242);
        world = std::make_unique<HourWorld>();
        world->SetOrigin(-15.0, 48.0);
        enviro = std::make_unique<SEnviroMgr>();
        g_pEnviroMgr = enviro.get();
        int id = 1;
        for (int g = 0; g < 64; ++g) {
            SUnitGroup* group = new SUnitGroup(0, "convoy", g + 1, 1 + (g & 1), false);
            world->AddGroup(group);
            const float gx = Random01() * 200000.0f - 100000.0f;
            const float gz = Random01() * 200000.0f - 100000.0f;
            const float heading = Random01() * 6.2831853f;
            for (int m = 0; m < 4; ++m) {
                SUnit* u = new SUnit(UNIT_CAT_SHIP, id++, "ship", "ship");
                u->m_uType = UNIT_CAT_SHIP | 0x5000; // a merchant
                SObject* hull = new SObject(u, "hull");
                u->SetPhysicsObject(hull);
                u->m_nCrewComplement = u->m_nCrew = 40;
                u->m_fMaxSpeed = 8.0f;
                u->m_fMaxYawRate = 0.05f;
                hull->SetMass(5.0e6f);
                hull->SetBoundingBox(-8, -6, -60, 8, 10, 60);
                hull->m_fForwardDrag = 20000.0f;
                hull->m_fLateralDrag = 200000.0f;
                u->SetFullPhysics(UNIT_CTRL_PHYSICS_KINEMATIC);
                hull->SetLocalPosition(RVector3(gx + m * 400.0f, 0.0f, gz));
                hull->SetOrientation(RVector3(0.0f, heading, 0.0f));
                hull->ComputeInertia();
                SPropulsion* plant = new SPropulsionSea(1, u, 1);
                u->AddSystem(plant);
                plant->SetThrottle(0.6f);
                SWorld::AssignUnitToGroup(u, group, 1 + (g & 1), m == 0);
                world->AddUnit(u);
                hull->SetHeadingHold(heading, false);
            }
        }
    }
    ~Convoys()
    {
        world.reset();
        g_pEnviroMgr = nullptr;
        ResetSideInfo();
    }
    std::unique_ptr<HourWorld> world;
    std::unique_ptr<SEnviroMgr> enviro;
};

// Simulated seconds per real second at a compression, over one simulated
// hour (a shorter stretch at the lowest compressions, as the rate is steady).
void BM_WorldHour(benchmark::State& state)
{
    const int compression = (int)state.range(0);
    Convoys convoys;
    HourWorld& w = *convoys.world;
    w.SetTimeCompression(compression);
    const float span = compression <= 8 ? 60.0f : 3600.0f;
    double simulated = 0.0;
    for (auto _ : state) {
        float left = span;
        while (left > 0.0f) {
            const float chunk = std::min(left, w.GetTimeStep() * 64.0f);
            w.m_fAccumulator += chunk;
            w.m_dClock += chunk;
            const float before = w.m_fAccumulator;
            w.RunSteps();
            const float done = before - w.m_fAccumulator;
            w.DispatchEvents();
            left -= done > 0.0f ? done : chunk;
        }
        simulated += span;
    }
    state.counters["sim-s/real-s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WorldHour)
    ->Arg(1)
    ->Arg(8)
    ->Arg(64)
    ->Arg(256)
    ->Arg(2048)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The world block of the 256 ships: writing it, and reading it into a fresh
// world (units, systems, groups and plots made again).
struct SaveFolder
{
    SaveFolder()
    {
        char pattern[] = "/tmp/kv-worldsave-XXXXXX";
        dir = ::mkdtemp(pattern) ? pattern : "/tmp";
        path.Set(dir.c_str(), nullptr);
    }
    ~SaveFolder() { std::filesystem::remove_all(dir); }
    std::string dir;
    PPath path;
};

void BM_WorldSave(benchmark::State& state)
{
    Convoys convoys;
    SaveFolder folder;
    int bytes = 0;
    for (auto _ : state) {
        PFile f(folder.path, "world.sav");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        bytes = convoys.world->Save(&f);
    }
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_WorldSave)->Unit(benchmark::kMillisecond);

void BM_WorldLoad(benchmark::State& state)
{
    SaveFolder folder;
    int bytes = 0;
    {
        Convoys convoys;
        PFile f(folder.path, "world.sav");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        bytes = convoys.world->Save(&f);
    }
    int loaded = 0;
    for (auto _ : state) {
        auto world = std::make_unique<HourWorld>();
        {
            PFile f(folder.path, "world.sav");
            f.Open(FILE_PERM_READ);
            loaded = world->Load(&f);
        }
        state.PauseTiming();
        world.reset();
        delete g_pEnviroMgr;
        g_pEnviroMgr = nullptr;
        ResetSideInfo();
        state.ResumeTiming();
    }
    if (loaded != bytes)
        state.SkipWithError("the saved world did not load");
    state.counters["bytes"] = bytes;
}
BENCHMARK(BM_WorldLoad)->Unit(benchmark::kMillisecond);

// The sky's minute update: sun, moon, moon phase and 500 stars.
struct NullStars : SStarList
{
    void Clear() override { n = 0; }
    void AddPoint(float, float, float, uint32_t) override { ++n; }
    void End() override { }
    int n = 0;
};

void BM_SkyUpdate(benchmark::State& state)
{
    SEnviroMgr env;
    NullStars stars;
    env.m_pStarList = &stars;
    for (auto _ : state) {
        env.m_fNextUpdateTime = env.m_fTimeOfDay;
        env.Update(60.0f);
        benchmark::DoNotOptimize(stars.n);
    }
    state.counters["updates/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SkyUpdate)->Unit(benchmark::kMicrosecond);

// Elevation queries over the bundled mission area: warm, wandering within a
// few kilometres, and cold, jumping across the area so blocks and tiles keep
// falling out of the caches.
void Elevation(benchmark::State& state, bool cold)
{
    SEnviroMgr::ResetTerrainTables();
    UObjectStore store;
    UObjectStore* saved = g_pObjectStore;
    g_pObjectStore = &store;
    PPath maps;
    maps.Set(KV_SOURCE_DIR "/data/Common/Maps", nullptr);
    SEnviroMgr env(maps);
    SeedRandom(99);
    double sum = 0.0;
    for (auto _ : state) {
        double lon, lat;
        if (cold) {
            lon = -25.0 + Random01() * 22.0;
            lat = 43.0 + Random01() * 14.0;
        } else {
            lon = -8.0 + Random01() * 0.05;
            lat = 47.0 + Random01() * 0.05;
        }
        sum += env.GetElevation(lon, lat, nullptr);
    }
    benchmark::DoNotOptimize(sum);
    state.counters["queries/s"] = benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
    g_pObjectStore = saved;
    SEnviroMgr::ResetTerrainTables();
}

void BM_ElevationWarm(benchmark::State& state)
{
    Elevation(state, false);
}
BENCHMARK(BM_ElevationWarm);

void BM_ElevationCold(benchmark::State& state)
{
    Elevation(state, true);
}
BENCHMARK(BM_ElevationCold);

} // namespace
