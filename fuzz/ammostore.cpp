// Ammunition store blocks from saved games and from a host's state transfer:
// the reader must refuse what is broken (too many cells, prototypes the world
// does not know, rings that never close) through its load result, without
// reading past the data or ending the program; what it accepts must save
// its cells again to the same bytes, and its rings must stand every walk the weapons
// and a fire make over them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"

namespace {

// The world of the saved game knows a shell, a torpedo and a depth charge.
struct StoreWorld
{
    StoreWorld()
        : setup("ammostore")
    {
        for (uint32_t type : { 3u, 6u, 9u }) {
            SProjectile* p = new SProjectile(type, 1);
            p->m_fDamagePoints = 50.0f;
            g_pWorld->AddAmmoProto(p);
        }
    }
    FuzzWorldSetup setup;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StoreWorld world;
    const FuzzWorldSetup& setup = world.setup;
    setup.Write("in.bin", data, size);
    SAmmoStore* store = static_cast<SAmmoStore*>(SSystem::CreateByType(44));
    FuzzCheck(store != nullptr);
    const FuzzBlockRead read
        = FuzzLoad(setup.files, "in.bin", *store, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.Accepted()) {
        FuzzCheck(!read.opened || store->GetNumAmmoStoreCells() == 0);
        delete store;
        return 0;
    }
    FuzzCheck(store->GetNumAmmoStoreCells() >= 0 && store->GetNumAmmoStoreCells() <= MAX_AMMO_STORE_CELLS);

    // What was accepted saves and loads to the same bytes.
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", *store);
    SAmmoStore* back = static_cast<SAmmoStore*>(SSystem::CreateByType(44));
    FuzzCheck(FuzzLoad(setup.files, "first.bin", *back).Accepted());
    // The cells (the tail of the block: their count, 12 bytes each and the
    // size word) come back the same. The system block before them is not
    // compared: a sub-object placed beyond the globe comes back wrapped
    // onto it.
    const std::vector<uint8_t> second = FuzzStore(setup.files, "second.bin", *back);
    const size_t tail = 4 + 12 * (size_t)store->GetNumAmmoStoreCells() + 4;
    FuzzCheck(second.size() == first.size() && first.size() >= tail
        && std::equal(first.end() - (long)tail, first.end(), second.end() - (long)tail));

    // The weapons' walks over the cells, on a unit's copy.
    SUnit* unit = g_pWorld->GetUnit(1);
    SAmmoStore* fitted = static_cast<SAmmoStore*>(SSystem::CloneByType(store, unit));
    FuzzCheck(fitted != nullptr);
    for (int i = 0; i < fitted->GetNumAmmoStoreCells(); ++i) {
        SAmmoStoreCell& c = fitted->m_aAmmoStoreCells[i];
        c.Decrement();
        c.Increment();
        c.SetCount(c.GetNumMagazines());
        FuzzCheck(fitted->FindProtoById(c.GetProtoId()) != nullptr);
        fitted->FindCell(c.GetProtoId(), false);
    }
    fitted->CountRounds(0);
    fitted->CountRounds(3);
    unit->DiscardSystem(fitted);
    // A store of no unit blows up without a report to anyone.
    back->Detonate();
    FuzzCheck(!back->Detonate());
    delete back;
    delete store;
    return 0;
}
