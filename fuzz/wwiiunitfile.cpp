// A unit definition file read the way a mission reads it: a scenario whose
// one unit names the file, loaded by the war layer's world with the game's
// AI, the bundled system, ammunition and model files beside it. Whatever the
// file holds, the load either refuses it (and leaves an empty world) or
// builds the unit with its AI, and the world then saves.
#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "ai/AIFactory.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "support/FuzzModels.h"
#include "world/SEnviroMgr.h"
#include "world/SUnit.h"
#include "wwii/WWIISWorld.h"

namespace {

namespace fs = std::filesystem;

class UnitFileWorld : public WWIISWorld
{
public:
    AIFactoryBase* CreateAIFactory() override { return new AIFactory(); }
};

// A home folder with the bundled systems and models, the scenario naming
// the unit file, and the models held.
struct UnitFileSetup
{
    UnitFileSetup()
        : files("wwiiunitfile")
    {
        for (const char* sub : { "Systems", "Models" }) {
            fs::create_directories(files.folder / sub);
            std::error_code ec;
            for (const fs::directory_entry& e :
                fs::directory_iterator(fs::path(KV_GAME_DIR) / "Sim" / sub, ec))
                fs::copy_file(e.path(), files.folder / sub / e.path().filename(), ec);
        }
        fs::create_directories(files.folder / "Units");
        FuzzWriteFile(
            files.folder / "Test.SDF", reinterpret_cast<const uint8_t*>(kScenario), sizeof kScenario - 1);
        g_pathHome = files.path;
        models.Hold(files.folder / "Models");
    }
    static constexpr char kScenario[] = "[SCENARIO]\nOrigin = -14, 45.5\nDate = 19431015\nTime = 0900\n"
                                        "[SIDE1]\nName = Allies\nAlignment = ALLIES\n"
                                        "[SIDE2]\nName = Axis\nAlignment = AXIS\n"
                                        "[UNIT1]\nClass = Fuzz\nSide = 1\nLocation = -14, 45.5\n";
    FuzzFolder files;
    FuzzModels models;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static UnitFileSetup setup;
    FuzzWriteFile(setup.files.folder / "Units" / "Fuzz.UDF", data, size);
    ResetSideInfo();
    SEnviroMgr::ResetTerrainTables();
    UnitFileWorld* world = new UnitFileWorld();
    const bool loaded = world->LoadScenario(setup.files.folder.c_str(), "Test", -1);
    if (!loaded) {
        FuzzCheck(world->GetUnitCount() == 0);
    } else {
        FuzzCheck(world->GetUnitCount() == 1);
        FuzzCheck(world->GetUnit(0)->GetAIObject() != nullptr);
        FuzzCheck(!FuzzSave(setup.files, "world.sav", *world).empty());
    }
    delete world;
    delete g_pEnviroMgr;
    g_pEnviroMgr = nullptr;
    SEnviroMgr::ResetTerrainTables();
    ResetSideInfo();
    return 0;
}
