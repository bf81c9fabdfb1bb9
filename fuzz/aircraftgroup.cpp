// Aircraft-group commanders from saved games: a damaged block is refused
// through the load result; an accepted one keeps working (its attack
// watches are processed, its lead looked up, a copy made) and saves back to
// the bytes it was read from.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AITacAircraftGroup.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzCommanderWorld.h"
#include "support/FuzzWorld.h"
#include "world/SUnitGroup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzCommanderWorld world("aircraftgroup");
    const FuzzWorldSetup& setup = world.setup;
    g_bLogEnabled = false;
    setup.Write("in.bin", data, size);
    AITacAircraftGroup cmdr;
    const int result = FuzzLoad(setup.files, "in.bin", cmdr, FUZZ_READ_RESULT_AGREES).result;
    if (result < 0)
        return 0;
    FuzzCheck(static_cast<size_t>(result) <= size);
    // What was read works: the standing orders (attack watches among them)
    // are processed, the lead is looked up, a copy is made.
    for (AIOrder* o = cmdr.m_orders.m_pStanding; o; o = o->m_pSibling)
        cmdr.ProcessStandingOrder(o);
    cmdr.GetFormationGuide(true);
    cmdr.GetTopSpeed();
    delete cmdr.CloneCommander(&cmdr);
    AITacAircraftGroup other;
    const FuzzResaved trip = FuzzResave(setup.files, cmdr, other, FUZZ_READ_RESULT_AGREES);
    FuzzCheck(trip.SizesAgree());
    FuzzCheck(trip.second == trip.first);
    return 0;
}
