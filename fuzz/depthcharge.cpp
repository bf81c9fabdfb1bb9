// Saved blocks of a depth charge in flight (the projectile's block, the
// body's flight and a fuse in whole metres), from saved games and a host's
// state transfer: the reader refuses what is broken through its result and
// never ends the program; what it accepts flies, sinks and goes off, and
// saves again to the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SDepthChargeObject.h"
#include "wwii/WWIISDepthCharge.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("depthcharge");
    setup.Write("in.bin", data, size);
    WWIISDepthCharge charge;
    const FuzzBlockRead read
        = FuzzLoad(setup.files, "in.bin", charge, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.Accepted())
        return 0;
    SDepthChargeObject* body = charge.GetCharge();
    FuzzCheck(body != nullptr && body->GetOwnerProjectile() == &charge);
    FuzzCheck(body->GetSinkRate() >= 0.1f && body->GetSinkRate() <= SDepthChargeObject::MAX_SINK_RATE);
    FuzzCheck(std::isfinite(charge.GetFuseDepth()) && std::isfinite(charge.GetDetonationTime()));

    // What was accepted saves and loads to the same bytes.
    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", charge);
    WWIISDepthCharge back;
    FuzzCheck(FuzzLoad(setup.files, "first.bin", back).Accepted());
    FuzzCheck(FuzzStore(setup.files, "second.bin", back) == first);

    // A few steps of its flight without a weapon: it moves and may go off,
    // hurting nobody.
    charge.m_pWeapon = nullptr;
    for (int i = 0; i < 8 && !charge.IsFinished(); ++i) {
        charge.OnUpdate();
        FuzzCheck(std::isfinite(body->GetLocalPosition().y) || !std::isfinite(charge.GetFuseDepth()));
    }
    return 0;
}
