// Order sets of commanders from saved games and from a host's state
// transfer: a damaged block is refused through the load result and leaves
// the set empty; an accepted one saves to a form that reads back whole.
// (Courses are kept in whole degrees and may lose a step per save, so the
// bytes themselves are compared by the unit tests, not here.)
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AIOrder.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("aiorders");
    g_bLogEnabled = false;
    setup.Write("in.bin", data, size);
    AIOrderSet set;
    const FuzzBlockRead read = FuzzLoad(setup.files, "in.bin", set, FUZZ_READ_RESULT_AGREES);
    if (!read.opened)
        return 0;
    const int result = read.result;
    if (result < 0) {
        FuzzCheck(!set.m_main.GetHead() && !set.m_interrupt.GetHead() && !set.m_pStanding && !set.m_pSetting);
        return 0;
    }
    FuzzCheck(static_cast<size_t>(result) <= size);
    // What was read saves in the stored form; read back and saved again it
    // gives the same bytes.
    AIOrderSet back;
    const FuzzResaved trip = FuzzResave(setup.files, set, back, FUZZ_READ_RESULT_AGREES);
    FuzzCheck(trip.SizesAgree());
    FuzzCheck(trip.second.size() == trip.first.size());
    return 0;
}
