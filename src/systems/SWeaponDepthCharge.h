#pragma once

#include "systems/SWeapon2.h"

// A depth-charge weapon (system types 33 and 35): a rack that rolls its
// charges over the stern or a thrower that casts them clear of the ship.
// Its director orders the depth the charges go off at and how far the
// throwers cast them.
class SWeaponDepthCharge : public SWeapon2
{
public:
    static constexpr uint32_t SYSTEM_TYPE = 33;

    SWeaponDepthCharge() = default;
    explicit SWeaponDepthCharge(SUnit* unit)
        : SWeapon2(SYSTEM_TYPE, unit)
    {
    }
    SWeaponDepthCharge(const SWeaponDepthCharge& source, SUnit* unit)
        : SWeapon2(source, unit)
    {
    }

    // The fuse depth ordered (metres) and the throw range (metres).
    virtual void SetAttackSettings(float depth, float throwRange) = 0;
};
