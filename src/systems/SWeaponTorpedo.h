#pragma once

#include "systems/SWeapon2.h"

// A set of torpedo tubes (system type 32): each tube is one gun of the gun
// weapon, with its own load state and torpedo. What a torpedo carries out
// of the tube (its speed, course, spread) and how far the tubes may point
// belong to the war layer's tube set; the engine only names the operations.
class SWeaponTorpedo : public SWeapon2
{
public:
    SWeaponTorpedo() = default;
    explicit SWeaponTorpedo(SUnit* unit)
        : SWeapon2(32, unit)
    {
    }
    SWeaponTorpedo(const SWeaponTorpedo& source, SUnit* unit)
        : SWeapon2(source, unit)
    {
    }

    // The speed of the loaded torpedo's speed table entry i (0..2).
    virtual void SelectSpeedIndex(int i) = 0;
    // The running speed the next torpedo takes, m/s.
    virtual float GetSpeed() = 0;
    // Running depth (m), speed (m/s) and absolute course (rad) of the next torpedo.
    virtual void SetFiringSettings(float depth, float speed, float gyro) = 0;
    // Course step between the torpedoes of a salvo, rad.
    virtual void SetSpread(float spread) = 0;
    virtual float GetSpread() = 0;
    // The nearest angle (relative to the unit) the tubes may point to, with
    // the arcs' half-widths scaled.
    virtual float ClampToArcs(float angle, float scale) = 0;
    // How far the selected tube's torpedo runs at (about) that speed, m.
    virtual float GetRangeAtSpeed(float speed) = 0;
};
