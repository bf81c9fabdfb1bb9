// The front end's own readers of scenario files: the title the scenario
// lists show (in the shell's language, else English, else the file's name)
// and the editor's load into the front end's world, which reads the units,
// systems and models of the staged game from the Sim folder beside the
// shell's home. Whatever the file holds, the title is a terminated text and
// the load either builds a world or refuses through its load result, leaving
// no units behind, and the world goes away cleanly either way.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>

#include "engine/PClock.h"
#include "engine/UString.h"
#include "shell/CClip.h"
#include "shell/CShellWorld.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "support/FuzzModels.h"
#include "world/SEnviroMgr.h"

namespace {

// The shell's home in the staged game, and the staged models held.
struct ShellScenarioSetup
{
    ShellScenarioSetup()
        : files("shellscenario")
    {
        g_pathHome.Set(KV_GAME_DIR "/Shell", nullptr);
        models.Hold(std::filesystem::path(KV_GAME_DIR) / "Sim" / "Models");
    }
    FuzzFolder files;
    FuzzModels models;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ShellScenarioSetup setup;
    ResetSideInfo();
    SEnviroMgr::ResetTerrainTables();
    SeedRandom(1943);
    FuzzWriteFile(setup.files.folder / "Mission.sdf", data, size);

    const UString title = CClip::ReadScenarioTitle(setup.files.path.GetText(), "Mission");
    FuzzCheck(title.GetString() != nullptr);
    FuzzCheck(std::strlen(title.GetString()) < 4096);

    CShellWorld* world = new CShellWorld();
    const bool loaded = world->LoadScenario(setup.files.path.GetText(), "Mission.sdf", -1);
    if (world->HasLoadFault()) {
        FuzzCheck(!loaded);
        FuzzCheck(world->GetUnitCount() == 0 && world->GetGroupCount() == 0);
        FuzzCheck(world->GetObjectiveCount() == 0);
    }
    delete world;
    g_pWorld = nullptr;
    ResetSideInfo();
    return 0;
}
