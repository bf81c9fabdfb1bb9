// A bomb from a saved game: the projectile's block (its hit list among it),
// its falling body's block (the parabola once released) and a size word.
// The reader must refuse what is broken through its load result, without
// reading past the data or ending the program; a bomb it takes saves again
// to the same bytes and falls on through its hit list: units of the world,
// its own bay's aircraft among them, and the impact.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SBombObject.h"
#include "systems/SIntercept.h"
#include "wwii/WWIISBomb.h"
#include "wwii/WWIISWeaponBomb.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("bombblock");
    setup.Write("in.bin", data, size);
    WWIISBomb bomb;
    const FuzzBlockRead read
        = FuzzLoad(setup.files, "in.bin", bomb, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.Accepted()) {
        FuzzCheck(bomb.GetBombBody() == nullptr);
        return 0;
    }
    FuzzCheck(bomb.GetBombBody() != nullptr && bomb.GetBombBody()->m_pOwner == &bomb);
    FuzzCheck(bomb.GetBody() == bomb.GetBombBody());

    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", bomb);
    FuzzCheck(read.result == (int)first.size());
    WWIISBomb back;
    FuzzCheck(FuzzLoad(setup.files, "first.bin", back).Accepted());
    FuzzCheck(FuzzStore(setup.files, "second.bin", back) == first);

    // Its fall, dropped from the bay of the world's first unit (which its
    // list may name), until it is done or a few hundred steps have passed.
    SUnit* carrier = g_pWorld->GetUnit(0);
    WWIISWeaponBomb bay(carrier);
    WWIISBomb* copy = static_cast<WWIISBomb*>(bomb.Clone());
    copy->m_pWeapon = &bay;
    const double start = g_pWorld->GetTime();
    for (int i = 0; i < 400 && !copy->IsFinished(); ++i) {
        g_pWorld->SetClock(start + 0.025 * (i + 1));
        copy->OnUpdate();
    }
    g_pWorld->SetClock(start);
    delete copy;
    return 0;
}
