// A saved game of the convoy mission, ten minutes in: the whole .gam (the
// object store with its world record) written, and read back into a fresh
// game world. Figures are milliseconds per save or load; "bytes" is the
// file's size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/PFile.h"
#include "engine/UObjectStore.h"
#include "sim/game/CKV2World.h"
#include "support/BundledMission.h"
#include "world/SEnviroMgr.h"

namespace {

// Prepares a convoy mission for the two benchmarks and writes it to disk on request. The
// constructor makes a temporary folder, points the XDG variables at it, loads the scenario from a
// fixed random seed and runs it for 600 simulated seconds. If loading fails, world stays null and
// the benchmarks skip. Save stores the world through the global object store; the load benchmark
// calls it once and then reads that file back repeatedly.
struct ConvoyGame
{
    ConvoyGame()
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a literal.
        char pattern[] = "/tmp/kv-savegame-XXXXXX";
        dir = ::mkdtemp(pattern) ? pattern : "/tmp";
        setenv("XDG_STATE_HOME", dir.c_str(), 1);
        setenv("XDG_CACHE_HOME", dir.c_str(), 1);
        setenv("XDG_DATA_HOME", dir.c_str(), 1);
        path.Set(dir.c_str(), nullptr);
        ResetSideInfo();
        SEnviroMgr::ResetTerrainTables();
        SeedRandom(1943);
        world = new CKV2World;
        // The global is set before loading starts and cleared again if it fails.
        g_pWorld = world;
        if (!world->LoadScenario(kvtest::StagedHome::Scenarios().c_str(), "ConvoyBiscay", -1)) {
            delete world;
            world = nullptr;
            g_pWorld = nullptr;
            return;
        }
        CKV2World::RegisterRecord();
        kvtest::RunWorld(*world, 600.0f);
        world->RestartTutorial();
    }
    ~ConvoyGame()
    {
        kvtest::ReleaseMission(world);
        g_pWorld = nullptr;
        std::filesystem::remove_all(dir);
    }
    // The whole file; its size in bytes.
    long Save(const char* name)
    {
        world->m_fRealTimeOrigin = world->m_fLastRealTime = 0.0f;
        char key[OBJ_STORE_NAME_SIZE];
        g_pObjectStore->OpenDestination(path, name, key);
        g_pObjectStore->StoreObject(CKV2WorldSignature, "World", world);
        g_pObjectStore->Close(key);
        // With an error code file_size does not throw; a file that cannot be measured gives -1.
        std::error_code error;
        const auto size = std::filesystem::file_size(std::filesystem::path(dir) / name, error);
        return error ? -1 : (long)size;
    }

    kvtest::HeadlessModels models;
    kvtest::StagedHome home;
    std::string dir;
    PPath path;
    CKV2World* world = nullptr;
};

void BM_ConvoySaveGame(benchmark::State& state)
{
    ConvoyGame game;
    if (!game.world) {
        state.SkipWithError("the convoy mission did not load");
        return;
    }
    long bytes = 0;
    // Each pass writes the same file name, and bytes keeps the size from the last pass.
    for (auto _ : state)
        bytes = game.Save("Patrol.gam");
    state.counters["bytes"] = (double)bytes;
}
BENCHMARK(BM_ConvoySaveGame)->Unit(benchmark::kMillisecond);

void BM_ConvoyLoadGame(benchmark::State& state)
{
    ConvoyGame game;
    if (!game.world) {
        state.SkipWithError("the convoy mission did not load");
        return;
    }
    const long bytes = game.Save("Patrol.gam");
    bool loaded = true;
    for (auto _ : state) {
        char key[OBJ_STORE_NAME_SIZE], first[OBJ_STORE_NAME_SIZE];
        CKV2World* again = nullptr;
        // OpenSource supplies two names: key closes the store again, first is the object to load.
        if (g_pObjectStore->OpenSource(game.path, "Patrol.gam", key, first, true)) {
            again = static_cast<CKV2World*>(g_pObjectStore->LoadObject(CKV2WorldSignature, first, nullptr));
            g_pObjectStore->Close(key);
        }
        // Destroying the loaded world is not part of a load, so the clock stops for it. The global
        // points at that world while it is deleted and then returns to the game's own.
        state.PauseTiming();
        loaded = loaded && again != nullptr;
        g_pWorld = again;
        delete again;
        g_pWorld = game.world;
        state.ResumeTiming();
    }
    // One failed pass is enough to mark the whole run as failed.
    if (!loaded)
        state.SkipWithError("the saved game did not load");
    state.counters["bytes"] = (double)bytes;
}
BENCHMARK(BM_ConvoyLoadGame)->Unit(benchmark::kMillisecond);

} // namespace
