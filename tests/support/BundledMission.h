#pragma once

// The bundled convoy mission loaded the way the game loads it: the staged
// install tree as the home folder, a war world with the game's AI factory,
// the scenario file read through LoadScenario. Tests, fuzz targets and the
// world benchmark share it, so it uses no test framework.

#include "ai/AIFactory.h"
#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/NullRender.h"
#include "render/BNullEngine.h"
#include "render/BNullImage.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RTransform.h"
#include "world/SEnviroMgr.h"
#include "world/SWorld.h"
#include "wwii/WWIISWorld.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace kvtest {

class BundledWorld : public WWIISWorld
{
public:
    AIFactoryBase* CreateAIFactory() override { return new AIFactory(); }
};

// The staged game's sim folder, the home folder for the life of the object.
class StagedHome
{
public:
    StagedHome()
        : m_saved(g_pathHome)
    {
        g_pathHome.Set(Dir().c_str(), nullptr);
    }
    ~StagedHome() { g_pathHome = m_saved; }
    StagedHome(const StagedHome&) = delete;
    StagedHome& operator=(const StagedHome&) = delete;

    static std::string Dir() { return std::string(KV_GAME_DIR) + "/Sim"; }
    static std::string Scenarios() { return Dir() + "/Scenarios"; }

private:
    PPath m_saved;
};

// What loading the units' models needs without a display: the null render
// engine, the pointer table, the object registry and an object store that
// knows the scene's records, for the life of the object.
class HeadlessModels
{
public:
    HeadlessModels()
        : m_engine(*new BNullEngine(640, 480, 32, false, port::NullRenderDefaultCaps()))
    {
        m_savedPtrMgr = g_pPtrMgr;
        m_savedRegistry = g_pObjectRegistry;
        m_savedStore = g_pObjectStore;
        g_pPtrMgr = &m_ptrMgr;
        g_pObjectRegistry = &m_registry;
        BNullImage::c_pDevice = &m_device;
        // On the heap: the fatal-error path deletes the engine in g_pEngine.
        g_pEngine = &m_engine;
        g_pObjectStore = &m_store;
        RegisterSceneRecords();
        RTransform::ClearCurrent();
    }
    ~HeadlessModels()
    {
        RMaterialLibrary::ReleaseDefaultMaterial();
        RTransform::ClearCurrent();
        g_pObjectStore = m_savedStore;
        delete &m_engine;
        g_pEngine = nullptr;
        BNullImage::c_pDevice = nullptr;
        g_pPtrMgr = m_savedPtrMgr;
        g_pObjectRegistry = m_savedRegistry;
    }
    HeadlessModels(const HeadlessModels&) = delete;
    HeadlessModels& operator=(const HeadlessModels&) = delete;

private:
    port::NullRender m_device { port::NullRenderDefaultCaps() };
    TPtrMgr m_ptrMgr { 4096 }; // as the sim has it
    UObjectRegistry m_registry;
    BNullEngine& m_engine;
    UObjectStore m_store;
    TPtrMgr* m_savedPtrMgr;
    UObjectRegistry* m_savedRegistry;
    UObjectStore* m_savedStore;
};

// A fresh world with the convoy mission loaded from a folder's scenario file
// (the random draws from their start); null when it does not load. The
// caller deletes the world and the environment (ReleaseMission). The world
// is the war layer's, or the game's own when World says so.
template <class World = BundledWorld> World* LoadConvoyMissionFrom(const std::string& folder, uint32_t seed)
{
    ResetSideInfo();
    SEnviroMgr::ResetTerrainTables();
    SeedRandom(seed);
    World* world = new World();
    if (!world->LoadScenario(folder.c_str(), "ConvoyBiscay", -1)) {
        delete world;
        return nullptr;
    }
    return world;
}

// The convoy mission from the staged tree.
inline BundledWorld* LoadConvoyMission(uint32_t seed = 1943)
{
    return LoadConvoyMissionFrom(StagedHome::Scenarios(), seed);
}

// The convoy mission's scenario with more sections after its own, written
// into the caller's folder to be loaded from there; false when it cannot be
// written.
inline bool WriteConvoyScenario(const std::string& folder, const std::string& extra)
{
    std::ifstream in(StagedHome::Scenarios() + "/ConvoyBiscay.SDF", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::ofstream out(folder + "/ConvoyBiscay.SDF", std::ios::binary);
    out << text.str() << "\r\n" << extra;
    return in.is_open() && static_cast<bool>(out);
}

// The convoy mission with the player's boat of another class: a copy of
// the scenario with her unit file (its name without the extension) in the
// Type VIIC's place, written into the caller's folder and loaded from it.
// Null when the copy cannot be written or the mission does not load.
inline BundledWorld* LoadConvoyMissionWithBoat(
    const std::string& unitFile, const std::string& folder, uint32_t seed = 1943)
{
    std::ifstream in(StagedHome::Scenarios() + "/ConvoyBiscay.SDF", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string scenario = text.str();
    const std::string from = "Class = TypeVIIC";
    const size_t at = scenario.find(from);
    if (at == std::string::npos)
        return nullptr;
    scenario.replace(at, from.size(), "Class = " + unitFile);
    {
        std::ofstream out(folder + "/ConvoyBiscay.SDF", std::ios::binary);
        out << scenario;
        if (!out)
            return nullptr;
    }
    return LoadConvoyMissionFrom(folder, seed);
}

// Runs the world's own frame loop (tasks, group movement, plots, AI) over
// that much simulated time at a compression, as the sim's main loop does
// without a display. A frame that runs out of real time leaves the rest of
// its steps to the next one; every chunk of time is stepped through before
// the next comes, so that a run does the same steps however fast the
// machine is.
inline void RunWorld(SWorld& world, float seconds, int compression = 2048)
{
    world.SetTimeCompression(compression);
    float left = seconds;
    while (left > 0.0f) {
        const float step = world.GetTimeStep();
        const float chunk = std::min(left, step * 64.0f);
        world.m_fAccumulator += chunk;
        world.m_dClock += chunk;
        while (world.m_fAccumulator >= world.GetTimeStep()) {
            world.RunSteps();
            world.DispatchEvents();
        }
        left -= chunk;
    }
}

inline void ReleaseMission(SWorld* world)
{
    delete world;
    delete g_pEnviroMgr;
    g_pEnviroMgr = nullptr;
    SEnviroMgr::ResetTerrainTables();
    ResetSideInfo();
}

} // namespace kvtest
