// The state block of a war-layer unit from a saved game: the engine unit's
// block with its body and systems, then the scenario class, the flag index
// and the size word. The block names its category in its first word; the
// reader must refuse what is broken through its load result, without reading
// past the data or ending the program; what it accepts saves again to a
// block of the same size whose war-layer part is the same, and reads back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "../tests/support/BundledMission.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "systems/SSystem.h"
#include "world/SObject.h"
#include "wwii/WWIISUnit.h"
#include "wwii/WWIISWorld.h"

#include <algorithm>

namespace {

// The world a saved game's units load into, as the game has it when it
// reads them: the convoy mission of the staged game with the game's AI
// factory, its groups and units (which a block names as its group, its
// sibling and its killer), the environment and the models.
struct UnitBlockSetup
{
    UnitBlockSetup()
        : files("wwiiunitblock")
    {
        RegisterEngineSystems();
        world = kvtest::LoadConvoyMission(1943);
        FuzzCheck(world != nullptr);
    }
    FuzzFolder files;
    kvtest::HeadlessModels models;
    kvtest::StagedHome home;
    kvtest::BundledWorld* world = nullptr;
};

// A unit made by the world's factory for the category and type the block
// names in its first two words, as a saved game's unit table makes its
// units; a block of a kind the table does not let through goes to a plain
// aircraft, which refuses it.
WWIISUnit* Make(const uint8_t* data, size_t size)
{
    const auto word = [&](size_t at) {
        return size >= at + 4 ? (uint32_t)data[at] << 24 | (uint32_t)data[at + 1] << 16
                | (uint32_t)data[at + 2] << 8 | data[at + 3]
                              : 0u;
    };
    // The categories a saved game's unit table lets through to the factory.
    const uint32_t category = word(0), type = word(4);
    if ((type & UNIT_CAT_MASK) == category && category >= UNIT_CAT_SHIP && category <= UNIT_CAT_ORDNANCE)
        if (auto* unit = dynamic_cast<WWIISUnit*>(g_pWorld->CreateUnit(type, 999, "unit", "unit", 0)))
            return unit;
    WWIISUnit* unit = new WWIISUnit(UNIT_CAT_AIRCRAFT, 999, "unit", "unit");
    unit->SetPhysicsObject(new SObject(unit, "unit"));
    return unit;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static UnitBlockSetup setup;
    FuzzWriteFile(setup.files.folder / "in.bin", data, size);
    WWIISUnit* unit = Make(data, size);
    const FuzzBlockRead read = FuzzLoadBlock(
        setup.files, "in.bin", [&](PFile* f) { return unit->Load(f); },
        FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.Accepted()) {
        delete unit;
        return 0;
    }
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", *unit);
    FuzzCheck(first.size() >= (size_t)WWII_UNIT_BLOCK_EXTRA);
    WWIISUnit* back = Make(first.data(), first.size());
    FuzzCheck(FuzzLoadBlock(setup.files, "first.bin", [&](PFile* f) { return back->Load(f); }).Accepted());
    const std::vector<uint8_t> second = FuzzStore(setup.files, "second.bin", *back);
    FuzzCheck(first.size() == second.size());
    FuzzCheck(
        std::equal(first.end() - WWII_UNIT_BLOCK_EXTRA, first.end(), second.end() - WWII_UNIT_BLOCK_EXTRA));
    FuzzCheck(std::string(unit->GetScenarioClass()) == back->GetScenarioClass());
    delete back;
    delete unit;
    return 0;
}
