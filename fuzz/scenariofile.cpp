// Scenario files: a mission's sides, groups, units and objectives. Whatever
// the file holds, loading it never ends the program: a file that cannot be
// built loads nothing and leaves an empty world behind; one that loads runs
// its objectives once, saves, and the saved world loads again.
#include <cstddef>
#include <cstdint>

#include "../tests/support/ScenarioWorld.h"
#include "engine/PClock.h"
#include "engine/PFile.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "world/SEnviroMgr.h"

namespace {

void Discard(WWIISWorld* world)
{
    delete world;
    g_pWorld = nullptr;
    delete g_pEnviroMgr;
    g_pEnviroMgr = nullptr;
    ResetSideInfo();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder files("scenariofile");
    ResetSideInfo();
    SeedRandom(1943);
    FuzzWriteFile(files.folder / "Mission.SDF", data, size);
    kvtest::ScenarioWorld* world = new kvtest::ScenarioWorld();
    const bool loaded = world->LoadScenario(files.folder.c_str(), "Mission", -1);
    if (world->HasLoadFault()) {
        FuzzCheck(!loaded);
        FuzzCheck(world->GetUnitCount() == 0 && world->GetGroupCount() == 0);
        FuzzCheck(!world->GetFirstDelayedUnit() && !world->GetFirstDelayedGroup());
        FuzzCheck(world->GetObjectiveCount() == 0);
        Discard(world);
        return 0;
    }
    if (!loaded || !g_pEnviroMgr) {
        Discard(world);
        return 0;
    }
    world->SetClock(60.0);
    world->UpdateMission();
    world->DispatchEvents();
    int saved = -1;
    FuzzSave(files, "world.bin", *world, &saved);
    Discard(world);
    kvtest::AIWorld* back = new kvtest::AIWorld();
    PFile in(files.path, "world.bin");
    FuzzCheck(in.Open(FILE_PERM_READ, 4096));
    FuzzCheck(back->Load(&in) == saved);
    in.Close();
    Discard(back);
    return 0;
}
