// Side commanders from saved games: a damaged block is refused through the
// load result and leaves no bases behind; an accepted one saves back to the
// bytes it was read from, with its bases and reports.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AIMessages.h"
#include "ai/AISideCommander.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("sidecommander");
    g_bLogEnabled = false;
    setup.Write("in.bin", data, size);
    AISideCommander side;
    const FuzzBlockRead read = FuzzLoad(setup.files, "in.bin", side, FUZZ_READ_RESULT_AGREES);
    if (!read.opened)
        return 0;
    const int result = read.result;
    if (result < 0) {
        FuzzCheck(side.GetBaseCount() == 0);
        return 0;
    }
    FuzzCheck(static_cast<size_t>(result) <= size);
    FuzzCheck(side.GetBaseCount() >= 0 && side.GetBaseCount() <= AISideCommander::BASE_MAX);
    // What was read works: the bases take unit events, reports are found.
    side.OnMessage(0, AIEVT_UNIT_REMOVED, 1);
    side.FindReport(4120, 0);
    AISideCommander other;
    const FuzzResaved trip = FuzzResave(setup.files, side, other, FUZZ_READ_RESULT_AGREES);
    FuzzCheck(trip.SizesAgree());
    FuzzCheck(other.GetBaseCount() == side.GetBaseCount());
    FuzzCheck(trip.second == trip.first);
    return 0;
}
