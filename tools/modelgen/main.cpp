// Writes the ship and submarine models of the game into a Models folder:
//     modelgen <folder>
// or prints a model's silhouettes for the identification book's pages
// (tools/artgen/vessel_book.py reads them):
//     modelgen --outline <model> <cell metres>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "HullModels.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/NullRender.h"
#include "render/BNullEngine.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RModelFile.h"

// Runs in one of two modes over the same headless setup: a null engine, pointer manager, object
// registry and object store are published through globals, then models are built, written or
// outlined, and freed. Teardown happens by hand on each path after setup. The exit code is 2 for
// bad usage, 1 for a failed run and 0 for success.
int main(int argc, char** argv)
{
    const bool outline = argc == 4 && std::string(argv[1]) == "--outline";
    if (argc != 2 && !outline) {
        std::fprintf(stderr, "usage: modelgen <models folder> | --outline <model> <cell>\n");
        return 2;
    }
    // Only the variable's presence counts, so an empty value or "0" also turns the log on.
    g_bLogEnabled = std::getenv("KV_MODELGEN_LOG") != nullptr;
    // Comes before the folder is opened below, so a new output path can be given.
    if (!outline)
        std::filesystem::create_directories(argv[1]);
    TPtrMgr ptrs(4096);
    UObjectRegistry registry;
    UObjectStore store;
    g_pPtrMgr = &ptrs;
    g_pObjectRegistry = &registry;
    g_pObjectStore = &store;
    // Vertex lists come from an engine; the null device holds them in memory.
    BNullEngine* engine = new BNullEngine(640, 480, 32, false, port::NullRenderDefaultCaps());
    g_pEngine = engine;
    RegisterSceneRecords();

    if (outline) {
        HullModel model = BuildHullModel(argv[2]);
        const std::string text = HullOutline(model, static_cast<float>(std::atof(argv[3])));
        std::fputs(text.c_str(), stdout);
        // Read before FreeModel, which takes the model by reference and may change it.
        const bool known = model.root != nullptr;
        FreeModel(model);
        // The shared material goes while the engine and the managers are still in place; the
        // globals are cleared before the locals they point to leave scope.
        RMaterialLibrary::ReleaseDefaultMaterial();
        g_pEngine = nullptr;
        delete engine;
        g_pObjectStore = nullptr;
        g_pObjectRegistry = nullptr;
        g_pPtrMgr = nullptr;
        return known ? 0 : 1;
    }
    PPath folder;
    if (!folder.Set(argv[1], nullptr)) {
        std::fprintf(stderr, "modelgen: no folder %s\n", argv[1]);
        return 1;
    }
    // A failed model does not stop the others: with two failures the rest are still written, and
    // the exit code is 1, not 2.
    int failures = 0;
    for (const std::string& name : HullModelNames()) {
        HullModel model = BuildHullModel(name);
        if (!WriteModelFile(folder, name.c_str(), model.root, model.library)) {
            std::fprintf(stderr, "modelgen: could not write %s\n", name.c_str());
            ++failures;
        }
        FreeModel(model);
    }
    RMaterialLibrary::ReleaseDefaultMaterial();
    g_pEngine = nullptr;
    delete engine;
    g_pObjectStore = nullptr;
    g_pObjectRegistry = nullptr;
    g_pPtrMgr = nullptr;
    return failures ? 1 : 0;
}
