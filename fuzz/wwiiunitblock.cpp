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

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "systems/SSystem.h"
#include "world/SObject.h"
#include "wwii/WWIISUnit.h"
#include "wwii/WWIISUnitVessel.h"
#include "wwii/WWIISWorld.h"

#include <algorithm>

namespace {

// The war layer's world, so that the systems a block names are made by the
// war layer's factory; no AI factory.
struct UnitBlockSetup
{
    UnitBlockSetup()
        : files("wwiiunitblock")
    {
        ResetSideInfo();
        RegisterEngineSystems();
        world = new WWIISWorld();
        world->SetClock(5000.0);
    }
    ~UnitBlockSetup()
    {
        delete world;
        g_pWorld = nullptr;
    }
    FuzzFolder files;
    WWIISWorld* world = nullptr;
};

// A unit of the class the category of the block makes.
WWIISUnit* Make(const uint8_t* data, size_t size)
{
    const uint32_t category = size >= 4
        ? (uint32_t)data[0] << 24 | (uint32_t)data[1] << 16 | (uint32_t)data[2] << 8 | data[3]
        : 0;
    if (category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE)
        return new WWIISUnitVessel(category, 1, "unit", "unit");
    WWIISUnit* unit = new WWIISUnit(UNIT_CAT_AIRCRAFT, 1, "unit", "unit");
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
