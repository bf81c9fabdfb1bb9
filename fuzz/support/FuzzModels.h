// What the targets that build units from the staged game share: the null
// device and engine, the pointer table, the object registry and an object
// store as the program's, made once for the run, and the models of a folder
// loaded once and held, as a mission holds the models its units share; each
// input then builds on them at once instead of reading megabytes of hull.
#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

#include "engine/PPath.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "port/NullRender.h"
#include "render/BNullEngine.h"
#include "render/BNullImage.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RTransform.h"

struct FuzzModels
{
    FuzzModels()
        : engine(*new BNullEngine(640, 480, 32, false, port::NullRenderDefaultCaps()))
    {
        g_pPtrMgr = &ptrMgr;
        g_pObjectRegistry = &registry;
        BNullImage::c_pDevice = &device;
        g_pEngine = &engine;
        g_pObjectStore = &store;
        RegisterSceneRecords();
        RTransform::ClearCurrent();
    }

    // Loads and holds every model of the folder.
    void Hold(const std::filesystem::path& folder)
    {
        PPath models;
        models.Set(folder.c_str(), nullptr);
        std::error_code ec;
        for (const std::filesystem::directory_entry& e : std::filesystem::directory_iterator(folder, ec)) {
            TPtr<RMaterialLibrary> library;
            TPtr<RNode> model = RNode::LoadModel(models, e.path().stem().c_str(), library, nullptr);
            if (model) {
                heldModels.push_back(model);
                heldLibraries.push_back(library);
            }
        }
    }

    port::NullRender device { port::NullRenderDefaultCaps() };
    TPtrMgr ptrMgr { 4096 };
    UObjectRegistry registry;
    BNullEngine& engine;
    UObjectStore store;
    std::vector<TPtr<RNode>> heldModels;
    std::vector<TPtr<RMaterialLibrary>> heldLibraries;
};
