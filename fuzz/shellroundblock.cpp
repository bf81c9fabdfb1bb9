// A gun's round from a saved game: the projectile's block, its shell body's,
// its hit chances as bytes, its damages, fuse altitude and class. The reader
// must refuse what is broken through its load result, without reading past
// the data or ending the program, and leave the round without a body; what it
// accepts must save again to the same bytes and stand flying a few steps.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UStateStream.h"
#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SShellObject.h"
#include "systems/SWeapon2.h"
#include "wwii/WWIISShell.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("shellroundblock");
    setup.Write("in.bin", data, size);
    WWIISShell round;
    const FuzzBlockRead read
        = FuzzLoad(setup.files, "in.bin", round, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.opened)
        return 0;
    if (read.refused) {
        FuzzCheck(round.GetBody() == nullptr);
        return 0;
    }
    FuzzCheck(round.GetShellBody() != nullptr && round.GetShellBody()->m_pOwner == &round);
    for (float p : { round.m_fShortSurfaceHitProbability, round.m_fLongSurfaceHitProbability,
             round.m_fShortAirHitProbability, round.m_fLongAirHitProbability })
        FuzzCheck(p >= 0.0f && p <= 1.0f);

    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", round);
    WWIISShell back;
    FuzzCheck(FuzzLoad(setup.files, "first.bin", back).Accepted());
    FuzzCheck(FuzzStore(setup.files, "second.bin", back) == first);

    // A few steps in flight from a gun of the first unit.
    SWeapon2 gun(31, g_pWorld->GetUnit(0));
    gun.m_nGunClass = 3;
    WWIISShell* flying = static_cast<WWIISShell*>(round.Clone());
    flying->m_pWeapon = &gun;
    gun.Launch(flying);
    for (int i = 0; i < 4; ++i)
        flying->OnUpdate();
    gun.RemoveFromFlight(flying);
    delete flying;
    return 0;
}
