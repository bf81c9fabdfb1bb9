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
#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "engine/UString.h"
#include "port/NullRender.h"
#include "render/BNullEngine.h"
#include "render/BNullImage.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RTransform.h"
#include "shell/CClip.h"
#include "shell/CShellWorld.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "world/SEnviroMgr.h"

namespace {

namespace fs = std::filesystem;

// The shell's home in the staged game and what loading models needs without
// a display; the staged models are loaded once and held, as a mission holds
// the models its units share.
struct ShellScenarioSetup
{
    ShellScenarioSetup()
        : files("shellscenario")
        , engine(*new BNullEngine(640, 480, 32, false, port::NullRenderDefaultCaps()))
    {
        g_pPtrMgr = &ptrMgr;
        g_pObjectRegistry = &registry;
        BNullImage::c_pDevice = &device;
        g_pEngine = &engine;
        g_pObjectStore = &store;
        RegisterSceneRecords();
        RTransform::ClearCurrent();
        g_pathHome.Set(KV_GAME_DIR "/Shell", nullptr);
        PPath models;
        models.Set(KV_GAME_DIR "/Sim/Models", nullptr);
        std::error_code ec;
        for (const fs::directory_entry& e :
            fs::directory_iterator(fs::path(KV_GAME_DIR) / "Sim" / "Models", ec)) {
            TPtr<RMaterialLibrary> library;
            TPtr<RNode> model = RNode::LoadModel(models, e.path().stem().c_str(), library, nullptr);
            if (model) {
                heldModels.push_back(model);
                heldLibraries.push_back(library);
            }
        }
    }
    FuzzFolder files;
    port::NullRender device { port::NullRenderDefaultCaps() };
    TPtrMgr ptrMgr { 4096 };
    UObjectRegistry registry;
    BNullEngine& engine;
    UObjectStore store;
    std::vector<TPtr<RNode>> heldModels;
    std::vector<TPtr<RMaterialLibrary>> heldLibraries;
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
