// Tactical situations of commanders from saved games and from a host's state
// transfer: a damaged block is refused through the load result and leaves
// no contact behind; an accepted one saves exactly the contacts it counts
// and reads back whole.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ai/AICommander.h"
#include "ai/AITacSit.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("tacsit");
    g_bLogEnabled = false;
    setup.Write("in.bin", data, size);
    AICommander owner;
    AITacSit& sit = owner.GetTacSit();
    const FuzzBlockRead read = FuzzLoad(setup.files, "in.bin", sit, FUZZ_READ_RESULT_AGREES);
    if (!read.opened)
        return 0;
    const int result = read.result;
    if (result < 0) {
        FuzzCheck(sit.CountContacts() == 0);
        return 0;
    }
    FuzzCheck(static_cast<size_t>(result) <= size);
    // What was read works: the queries walk every list.
    int32_t ids[16];
    int count = 16;
    sit.ListTargets(ids, &count);
    FuzzCheck(count >= 0 && count <= 16);
    int32_t nearest = 0;
    float range = 0.0f;
    sit.FindNearestEnemy(&nearest, &range, 0);
    sit.Appraise();
    // Saved, it reads back with the same contacts and saves to as many
    // bytes.
    AICommander other;
    const FuzzResaved trip = FuzzResave(setup.files, sit, other.GetTacSit(), FUZZ_READ_RESULT_AGREES);
    FuzzCheck(trip.SizesAgree());
    FuzzCheck(other.GetTacSit().CountContacts() == sit.CountContacts());
    FuzzCheck(trip.second.size() == trip.first.size());
    return 0;
}
