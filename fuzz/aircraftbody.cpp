// The flight body of an aircraft (fixed-wing or hovering) from a saved
// game: the rigid body's block, the airstrip's unit id and the stall speed.
// The reader must refuse what is broken (an airstrip that names no unit of
// the world among it) through its load result, without reading past the
// data or ending the program; a body it takes saves again to the same bytes
// (but for a held angle, which may lose a step) and flies on.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SObjectVTOL.h"

namespace {

// An odd last byte makes the hovering body; both read the same block.
std::unique_ptr<SObjectAircraft> Make(const uint8_t* data, size_t size)
{
    if (size > 0 && (data[size - 1] & 1))
        return std::make_unique<SObjectVTOL>(nullptr, "airframe");
    return std::make_unique<SObjectAircraft>(nullptr, "airframe");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("aircraftbody");
    setup.Write("in.bin", data, size);
    std::unique_ptr<SObjectAircraft> body = Make(data, size);
    const FuzzBlockRead read = FuzzLoad(setup.files, "in.bin", *body, FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.Accepted())
        return 0;

    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", *body);
    FuzzCheck(read.result == (int)first.size());
    std::unique_ptr<SObjectAircraft> back = Make(data, size);
    FuzzCheck(FuzzLoad(setup.files, "first.bin", *back).Accepted());
    FuzzCheck(FuzzSavesAlike(first, FuzzStore(setup.files, "second.bin", *back), c_nFuzzBodyHeldAngles));

    // A few steps of its flight, as the world takes them, and a loss of
    // its controls.
    for (int i = 0; i < 3; ++i)
        body->Update(true);
    body->StopSteering();
    body->Update(true);
    return 0;
}
