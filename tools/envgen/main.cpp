// Writes the environment's texture folder (sky, sea, land, rain and cloud
// images, the water, underwater and wake materials and the ocean grid):
//     envgen <folder>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "EnvironmentFolder.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/NullRender.h"
#include "render/BNullEngine.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RModelFile.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: envgen <textures folder>\n");
        return 2;
    }
    g_bLogEnabled = std::getenv("KV_ENVGEN_LOG") != nullptr;
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    TPtrMgr ptrs(4096);
    UObjectRegistry registry;
    UObjectStore store;
    g_pPtrMgr = &ptrs;
    g_pObjectRegistry = &registry;
    g_pObjectStore = &store;
    // The ocean grid's vertex list comes from an engine; the null device holds it in memory.
    BNullEngine* engine = new BNullEngine(640, 480, 32, false, port::NullRenderDefaultCaps());
    g_pEngine = engine;
    RegisterSceneRecords();

    PPath folder;
    int result = 0;
    if (!folder.Set(argv[1], nullptr)) {
        std::fprintf(stderr, "envgen: no folder %s\n", argv[1]);
        result = 1;
    } else if (!envgen::WriteEnvironmentFolder(folder)) {
        std::fprintf(stderr, "envgen: could not write the environment folder %s\n", argv[1]);
        result = 1;
    }
    RMaterialLibrary::ReleaseDefaultMaterial();
    g_pEngine = nullptr;
    delete engine;
    g_pObjectStore = nullptr;
    g_pObjectRegistry = nullptr;
    g_pPtrMgr = nullptr;
    return result;
}
