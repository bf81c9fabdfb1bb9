#pragma once

#include "systems/SWeapon2.h"

// A bomb bay (system type 34): a mount whose stations release their bombs
// one after another. The war layer's bay gives it its salvo.
class SWeaponBomb : public SWeapon2
{
public:
    static constexpr uint32_t SYSTEM_TYPE = 34;

    SWeaponBomb() { m_uType = SYSTEM_TYPE; }
    explicit SWeaponBomb(SUnit* unit)
        : SWeapon2(SYSTEM_TYPE, unit)
    {
    }
    SWeaponBomb(const SWeaponBomb& source, SUnit* unit)
        : SWeapon2(source, unit)
    {
    }
};
