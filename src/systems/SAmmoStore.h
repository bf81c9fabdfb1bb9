#pragma once

#include "systems/SSystem.h"

class SProjectile;

constexpr int MAX_AMMO_STORE_CELLS = 16;

// One kind of round in a magazine.
struct SAmmoStoreCell
{
    SProjectile* m_pAmmoProto = nullptr;
    int32_t m_nMagazineSize = 0;
    int32_t m_nCount = 0;
    SAmmoStoreCell* m_pLink = nullptr;
};

// A magazine (system category 6).
class SAmmoStore : public SSystem
{
public:
    SAmmoStore() { m_uCategory = SYSTEM_CAT_AMMO; }
    SAmmoStore(uint32_t type, SUnit* unit)
        : SSystem(SYSTEM_CAT_AMMO, type, unit)
    {
    }
    SAmmoStore(const SAmmoStore& source, SUnit* unit)
        : SSystem(source, unit)
    {
    }

    // Asked store after store during a fire: true when this one explodes
    // (it reports the explosion to its unit itself).
    virtual bool CookOff() { return false; }

    SAmmoStoreCell m_aAmmoStoreCells[MAX_AMMO_STORE_CELLS];
    int32_t m_nNumAmmoStoreCells = 0;
};
