#pragma once

#include "systems/SWeaponDirector.h"

// The gun director (system type 43): a weapon director whose guns may also
// share a list of targets among themselves. The war layer's director
// shares them out and lays the mounts on its solution.
class SDirectorTurret : public SWeaponDirector
{
public:
    SDirectorTurret() = default;
    SDirectorTurret(uint32_t type, SUnit* unit, int32_t number)
        : SWeaponDirector(type, unit, number)
    {
    }
    SDirectorTurret(const SDirectorTurret& source, SUnit* unit)
        : SWeaponDirector(source, unit)
    {
    }

    // Shares the target list among the mounts; the engine's director has
    // no mounts of its own kind to share them with.
    virtual void AssignTargets() { }
};
