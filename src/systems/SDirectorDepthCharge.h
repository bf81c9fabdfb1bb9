#pragma once

#include "systems/SWeaponDirector.h"

// The director of a ship's depth-charge racks (director 4) or throwers
// (director 5): it orders the attack settings of its weapons and fires
// them in patterns.
class SDirectorDepthCharge : public SWeaponDirector
{
public:
    static constexpr uint32_t SYSTEM_TYPE = 41;

    SDirectorDepthCharge() = default;
    SDirectorDepthCharge(uint32_t type, SUnit* unit, int32_t number)
        : SWeaponDirector(type, unit, number)
    {
    }
    SDirectorDepthCharge(const SDirectorDepthCharge& source, SUnit* unit)
        : SWeaponDirector(source, unit)
    {
    }

    // The fuse depth and throw range for every weapon (metres).
    virtual void SetAttackSettings(float depth, float throwRange) = 0;
    // Charges ready to fire over the whole pattern.
    virtual int GetReadyRounds() = 0;
};
