// Projectile state blocks from saved games: a prototype's or a projectile in
// flight with its target and hit list. The reader must refuse what is broken
// (a cut block, ids of units the world does not have, more hit entries than
// bytes, values that are not numbers) through its load result, without
// reading past the data or ending the program, and leave the projectile as it
// was; what it accepts must save again to the same bytes and stand the
// weapon's handling of a projectile in flight.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SIntercept.h"
#include "systems/SProjectile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("projectileblock");
    setup.Write("in.bin", data, size);
    SProjectile p(2, 7, "untouched");
    const FuzzBlockRead read
        = FuzzLoad(setup.files, "in.bin", p, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.opened)
        return 0;
    if (read.refused) {
        FuzzCheck(p.GetKey() == (2u << 16) + 7u && p.m_pHitList == nullptr && p.m_uFlags == 0);
        return 0;
    }
    // The hit list comes back in time order.
    for (const SHitEntry* e = p.m_pHitList; e && e->m_pNext; e = e->m_pNext)
        FuzzCheck(e->m_fTime <= e->m_pNext->m_fTime);

    // What was accepted saves and loads to the same bytes.
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", p);
    // Made for its type, as the world makes one for the type word in front.
    SProjectile back(p.GetType(), 0);
    FuzzCheck(FuzzLoad(setup.files, "first.bin", back).Accepted());
    FuzzCheck(FuzzStore(setup.files, "second.bin", back) == first);

    // A weapon's handling: a clone flies at its target from a body of its
    // own, and a unit leaves the world.
    SProjectile* flying = p.Clone();
    SObject body(nullptr, "shell");
    flying->m_pBody = &body;
    flying->GetInterceptHeading(1.0f);
    flying->GetTargetHeight(0.0f);
    flying->GetTargetElevation(0.0f);
    flying->ForgetUnit(g_pWorld->GetUnit(0));
    for (const SHitEntry* e = flying->m_pHitList; e; e = e->m_pNext)
        FuzzCheck(e->m_pUnit != g_pWorld->GetUnit(0));
    if (flying->m_pHitList)
        flying->RemoveUnitEntry(flying->m_pHitList);
    delete flying;
    return 0;
}
