// Unit definition files (.UDF) from the game's data or a modder's, read when
// a mission places a unit of their class: the input is the file of the one
// class a small mission names for its two ships. Whatever the file holds,
// loading the mission never ends the program: a file that cannot make a
// unit is a load fault that leaves an empty world; units that it makes are
// of the category and type it names, and the world saves.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "../tests/support/ScenarioWorld.h"
#include "engine/PClock.h"
#include "engine/PPath.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "world/SEnviroMgr.h"

namespace {

const char c_szMission[] = "[SCENARIO]\n"
                           "Origin = -20.0, 47.0\n"
                           "[SIDE1]\nName = Allies\nAlignment = 1\n"
                           "[SIDE2]\nName = Axis\nAlignment = 2\n"
                           "[GROUP1]\nName = Escort\nType = SHIPDIVISION\nSide = 1\nLocation = -20.1, 47.1\n"
                           "[UNIT1]\nClass = Fuzz\nGroup = 1\nFlag = TRUE\nLocation = -20.1, 47.1\n"
                           "[UNIT2]\nClass = Fuzz\nName = Second\nSide = 2\nLocation = -20.2, 47.2\n";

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
    static FuzzFolder files("unitdefinition");
    static const bool ready = [] {
        std::filesystem::create_directories(files.folder / "Units");
        FuzzWriteFile(files.folder / "Mission.SDF", reinterpret_cast<const uint8_t*>(c_szMission),
            std::strlen(c_szMission));
        // Units/ is looked for under the home folder.
        g_pathHome = files.path;
        return true;
    }();
    (void)ready;
    ResetSideInfo();
    SeedRandom(1943);
    FuzzWriteFile(files.folder / "Units" / "Fuzz.UDF", data, size);
    UFileProfile::ForgetCacheCopies();
    kvtest::AIWorld* world = new kvtest::AIWorld();
    const bool loaded = world->LoadScenario(files.folder.c_str(), "Mission", -1);
    if (world->HasLoadFault()) {
        FuzzCheck(!loaded);
        FuzzCheck(world->GetUnitCount() == 0 && world->GetGroupCount() == 0);
        FuzzCheck(!world->GetFirstDelayedUnit() && !world->GetFirstDelayedGroup());
        Discard(world);
        return 0;
    }
    for (int i = 0; i < world->GetUnitCount(); ++i) {
        SUnit* u = world->GetUnit(i);
        FuzzCheck(u->m_uType != 0 && (u->m_uType & UNIT_CAT_MASK) == u->GetCategory());
    }
    if (loaded && g_pEnviroMgr) {
        world->SetClock(60.0);
        world->UpdateMission();
        world->DispatchEvents();
        FuzzSave(files, "world.bin", *world);
    }
    Discard(world);
    return 0;
}
