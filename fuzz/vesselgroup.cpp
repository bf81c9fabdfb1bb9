// Vessel-group commanders (a convoy's) from saved games: a damaged block is refused through the
// load result; an accepted one saves back to the bytes it was read from,
// with its station table, its attached commander and its timers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AITacTaskForce.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzCommanderWorld.h"
#include "support/FuzzWorld.h"
#include "world/SUnitGroup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzCommanderWorld world("vesselgroup");
    const FuzzWorldSetup& setup = world.setup;
    g_bLogEnabled = false;
    setup.Write("in.bin", data, size);
    AITacTaskForce cmdr;
    cmdr.MakeConvoy();
    const int result = FuzzLoad(setup.files, "in.bin", cmdr, FUZZ_READ_RESULT_AGREES).result;
    if (result < 0)
        return 0;
    FuzzCheck(static_cast<size_t>(result) <= size);
    // What was read works: the stations and the guide are looked up.
    cmdr.GetFormationGuide(true);
    cmdr.GetGuideUnit();
    cmdr.HasGroup();
    delete cmdr.CloneCommander(&cmdr);
    AITacTaskForce other;
    const FuzzResaved trip = FuzzResave(setup.files, cmdr, other, FUZZ_READ_RESULT_AGREES);
    FuzzCheck(trip.SizesAgree());
    FuzzCheck(trip.second == trip.first);
    return 0;
}
