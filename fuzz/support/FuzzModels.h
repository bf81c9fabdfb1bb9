// What the targets that build units from the staged game share: what loading
// models needs without a display (the null engine, the pointer table, the
// object registry and an object store, as the tests and the world benchmark
// have them), made once for the run, and the models of a folder loaded once
// and held, as a mission holds the models its units share; each input then
// builds on them at once instead of reading megabytes of hull.
#pragma once

#include <filesystem>
#include <system_error>
#include <vector>

#include "../../tests/support/BundledMission.h"
#include "engine/PPath.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"

struct FuzzModels
{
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

    kvtest::HeadlessModels headless;
    std::vector<TPtr<RNode>> heldModels;
    std::vector<TPtr<RMaterialLibrary>> heldLibraries;
};
