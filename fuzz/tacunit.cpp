// Unit commanders from saved games: a damaged block is refused through the
// load result; an accepted one saves back to the bytes it was read from,
// with its orders, its tactical picture and its anti-aircraft choice.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AITacUnit.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("tacunit");
    g_bLogEnabled = false;
    setup.Write("in.bin", data, size);
    AITacUnit cmdr;
    const int result = FuzzLoad(setup.files, "in.bin", cmdr, FUZZ_READ_RESULT_AGREES).result;
    if (result < 0)
        return 0;
    FuzzCheck(static_cast<size_t>(result) <= size);
    // What was read works: the target is bound again.
    cmdr.RebindTarget(g_pWorld->FindUnit(1) ? g_pWorld->FindUnit(1)->GetPlot() : nullptr);
    AITacUnit other;
    const FuzzResaved trip = FuzzResave(setup.files, cmdr, other, FUZZ_READ_RESULT_AGREES);
    FuzzCheck(trip.SizesAgree());
    FuzzCheck(trip.second == trip.first);
    return 0;
}
