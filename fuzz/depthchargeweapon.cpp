// Saved blocks of a depth-charge rack or thrower (the weapon's block, its
// range, depth and throw settings and a size word), from saved games and a
// host's state transfer: the reader refuses what is broken through its
// result and never ends the program; what it accepts holds settings that
// are numbers and saves again to the same bytes.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "support/FuzzBlock.h"
#include "support/FuzzWorld.h"
#include "systems/SAmmoStore.h"
#include "systems/SDepthChargeObject.h"
#include "wwii/WWIISDepthCharge.h"
#include "wwii/WWIISWeaponDepthCharge.h"

namespace {

// The first unit carries a store (system 1) of charges the block may name.
void Arm(SUnit* unit)
{
    SAmmoStore* store = new SAmmoStore(44, unit);
    WWIISDepthCharge* proto = new WWIISDepthCharge(
        9, 2, "Mk 9", "Mk 9", new SDepthChargeObject(154.0f, 6.0f), 26.0f, 69.0f, 4.4f);
    g_pWorld->AddAmmoProto(proto);
    SAmmoStoreCell& c = store->m_aAmmoStoreCells[store->m_nNumAmmoStoreCells++];
    c.m_pAmmoProto = proto;
    c.m_nMagazineSize = 1;
    c.m_nCount = 12;
    unit->AddSystem(store);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWorldSetup setup("depthchargeweapon");
    static bool armed = false;
    SUnit* unit = g_pWorld->GetUnit(0);
    if (!armed) {
        Arm(unit);
        armed = true;
    }
    setup.Write("in.bin", data, size);
    WWIISWeaponDepthCharge* w = new WWIISWeaponDepthCharge();
    w->m_pUnit = unit;
    const FuzzBlockRead read
        = FuzzLoad(setup.files, "in.bin", *w, FUZZ_READ_RESULT_AGREES | FUZZ_READ_REFUSAL_SAYS_WHY);
    if (!read.Accepted()) {
        delete w;
        return 0;
    }
    FuzzCheck(
        std::isfinite(w->m_fRange) && std::isfinite(w->m_fDepthSetting) && std::isfinite(w->m_fThrowSetting));

    const std::vector<uint8_t> first = FuzzStore(setup.files, "first.bin", *w);
    WWIISWeaponDepthCharge* back = new WWIISWeaponDepthCharge();
    back->m_pUnit = unit;
    FuzzCheck(FuzzLoad(setup.files, "first.bin", *back).Accepted());
    FuzzCheck(
        FuzzSavesAlike(first, FuzzStore(setup.files, "second.bin", *back), FuzzSystemHeldAngles(*back)));

    // The settings an officer gives keep to their limits.
    w->SetAttackSettings(-5.0f, -1.0f);
    FuzzCheck(w->m_fDepthSetting >= 1.0f && w->m_fThrowSetting == 0.0f);
    delete back;
    delete w;
    return 0;
}
