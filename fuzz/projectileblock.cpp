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
#include "support/FuzzWorld.h"
#include "systems/SIntercept.h"
#include "systems/SProjectile.h"

namespace {

std::vector<uint8_t> Store(const FuzzWorldSetup& setup, SProjectile& p, const char* name)
{
    {
        PFile out(setup.files.path, name);
        if (out.Exists())
            out.Delete();
        out.Create();
        if (!out.Open(FILE_PERM_READWRITE))
            return {};
        p.Store(&out);
    }
    return setup.Read(name);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("projectileblock");
    setup.Write("in.bin", data, size);
    SProjectile p(2, 7, "untouched");
    bool failed = true;
    {
        PFile file(setup.files.path, "in.bin");
        if (!file.Open(FILE_PERM_READ, 512))
            return 0;
        UStateReadScope scope(&file);
        const int result = p.Load(&file);
        failed = scope.Failed();
        FuzzCheck(failed == (result < 0));
        if (failed)
            FuzzCheck(StateBytesLeft(&file) == 0 && scope.GetError()[0] != 0);
    }
    if (failed) {
        FuzzCheck(p.GetKey() == (2u << 16) + 7u && p.m_pHitList == nullptr && p.m_uFlags == 0);
        return 0;
    }
    // The hit list comes back in time order.
    for (const SHitEntry* e = p.m_pHitList; e && e->m_pNext; e = e->m_pNext)
        FuzzCheck(e->m_fTime <= e->m_pNext->m_fTime);

    // What was accepted saves and loads to the same bytes.
    const std::vector<uint8_t> first = Store(setup, p, "first.bin");
    SProjectile back;
    {
        PFile file(setup.files.path, "first.bin");
        FuzzCheck(file.Open(FILE_PERM_READ, 512));
        UStateReadScope scope(&file);
        back.Load(&file);
        FuzzCheck(!scope.Failed());
    }
    FuzzCheck(Store(setup, back, "second.bin") == first);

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
