// The war layer's ammunition store blocks from saved games and from a host's
// state transfer: the engine store's cells, then the torpedo loading queue.
// The reader must refuse what is broken (a queue longer than six, places
// outside the table, chains that loop or do not match their count, tubes of
// systems the unit lacks) through its load result, leaving the store as it
// was, without reading past the data or ending the program; what it accepts
// must save again to the same cells and queue, and the queue must stand the
// loading crew's walks over it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SProjectile.h"
#include "wwii/WWIISAmmoStore.h"

namespace {

// The world of the saved game knows a shell, a torpedo and a depth charge;
// the store's unit has eight systems.
struct StoreWorld
{
    StoreWorld()
        : setup("wwiiammostore")
    {
        for (uint32_t type : { 3u, 6u, 9u }) {
            SProjectile* p = new SProjectile(type, 1);
            p->m_fDamagePoints = 50.0f;
            g_pWorld->AddAmmoProto(p);
        }
        g_pWorld->GetUnit(2)->m_uSystemCnt = 8;
    }
    FuzzWorldSetup setup;
};

std::vector<std::pair<int, int>> Served(const WWIISTorpedoLoadQueue& q)
{
    std::vector<std::pair<int, int>> order;
    int cursor = 0;
    q.GetHead(&cursor);
    uint16_t system = 0, tube = 0;
    while (q.GetNext(&cursor, &system, &tube)) {
        FuzzCheck(order.size() < (size_t)WWIISTorpedoLoadQueue::MAX_ENTRIES);
        order.emplace_back(system, tube);
    }
    return order;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StoreWorld world;
    const FuzzWorldSetup& setup = world.setup;
    setup.Write("in.bin", data, size);
    WWIISAmmoStore store;
    store.m_pUnit = g_pWorld->GetUnit(2);
    store.m_LoadQueue.Add(1, 1);
    const FuzzBlockRead read
        = FuzzLoad(setup.files, "in.bin", store, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.Accepted()) {
        // A refused block leaves the store as it was.
        FuzzCheck(store.GetNumAmmoStoreCells() == 0);
        FuzzCheck(Served(store.m_LoadQueue) == (std::vector<std::pair<int, int>> { { 1, 1 } }));
        store.m_pUnit = nullptr;
        return 0;
    }
    const std::vector<std::pair<int, int>> queued = Served(store.m_LoadQueue);
    FuzzCheck((int)queued.size() == store.m_LoadQueue.Count());
    for (const auto& [system, tube] : queued)
        FuzzCheck(system >= 1 && system <= 8);

    // What was accepted saves and loads to the same cells and queue (the
    // system block before them may come back wrapped onto the globe).
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", store);
    WWIISAmmoStore back;
    back.m_pUnit = g_pWorld->GetUnit(2);
    FuzzCheck(FuzzLoad(setup.files, "first.bin", back).Accepted());
    const std::vector<uint8_t> second = FuzzStore(setup.files, "second.bin", back);
    const size_t tail = 4 + 12 * (size_t)store.GetNumAmmoStoreCells() + 4 + 8 + 6 * queued.size() + 4;
    FuzzCheck(second.size() == first.size() && first.size() >= tail
        && std::equal(first.end() - (long)tail, first.end(), second.end() - (long)tail));
    FuzzCheck(Served(back.m_LoadQueue) == queued);

    // The crew's walks: every tube comes off once, and the places fill again.
    for (const auto& [system, tube] : queued)
        FuzzCheck(back.m_LoadQueue.Remove((uint16_t)system, (uint16_t)tube));
    FuzzCheck(back.m_LoadQueue.IsEmpty());
    for (uint16_t tube = 0; tube < WWIISTorpedoLoadQueue::MAX_ENTRIES; ++tube)
        FuzzCheck(back.m_LoadQueue.Add(3, tube));
    FuzzCheck(!back.m_LoadQueue.Add(3, 99));
    store.m_pUnit = nullptr;
    back.m_pUnit = nullptr;
    return 0;
}
