// The state block of a war-layer aircraft from a saved game: the war-layer
// unit's block (with its flight body and systems), then a size word. The
// reader must refuse what is broken through its load result, without
// reading past the data or ending the program; what it accepts saves again
// to a block of the same size whose closing words are the same, and reads
// back.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzFolder.h"
#include "systems/SSystem.h"
#include "wwii/WWIISUnitAircraft.h"
#include "wwii/WWIISWorld.h"

#include <algorithm>

namespace {

// The war layer's world, so that the systems a block names are made by its
// factory; no AI factory.
struct AircraftUnitSetup
{
    AircraftUnitSetup()
        : files("aircraftunit")
    {
        ResetSideInfo();
        RegisterEngineSystems();
        world = new WWIISWorld();
        world->SetClock(5000.0);
    }
    ~AircraftUnitSetup()
    {
        delete world;
        g_pWorld = nullptr;
    }
    FuzzFolder files;
    WWIISWorld* world = nullptr;
};

// The last byte of the input chooses a helicopter's body; the block read
// back is read into a body of the same kind.
std::unique_ptr<WWIISUnitAircraft> Make(uint32_t flags)
{
    return std::make_unique<WWIISUnitAircraft>(0xC03000, 1, "unit", "unit", flags);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static AircraftUnitSetup setup;
    FuzzWriteFile(setup.files.folder / "in.bin", data, size);
    const uint32_t flags = size > 0 && (data[size - 1] & 1) ? UNIT_CTRL_HELICOPTER : 0u;
    std::unique_ptr<WWIISUnitAircraft> unit = Make(flags);
    const FuzzBlockRead read = FuzzLoadBlock(
        setup.files, "in.bin", [&](PFile* f) { return unit->Load(f); },
        FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.Accepted())
        return 0;
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", *unit);
    FuzzCheck(first.size() >= (size_t)WWII_UNIT_BLOCK_EXTRA + 4);
    std::unique_ptr<WWIISUnitAircraft> back = Make(flags);
    FuzzCheck(FuzzLoadBlock(setup.files, "first.bin", [&](PFile* f) { return back->Load(f); }).Accepted());
    const std::vector<uint8_t> second = FuzzStore(setup.files, "second.bin", *back);
    FuzzCheck(first.size() == second.size());
    FuzzCheck(std::equal(
        first.end() - WWII_UNIT_BLOCK_EXTRA - 4, first.end(), second.end() - WWII_UNIT_BLOCK_EXTRA - 4));
    return 0;
}
