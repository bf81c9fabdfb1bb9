#pragma once

#include "systems/SWeapon.h"

class UProfile;

// What a gun that ran empty tells the unit's AI (message 1005018).
struct SGunEmptyNotice
{
    SWeapon* pWeapon = nullptr;
    int32_t nGun = 0;
};

// The gun weapon: the mount's working cycle. Guns reload from the store at a
// rate that grows with the crew, the mount trains and elevates toward its
// orders at its rates, and the guns fire in turn under the shot timer, each
// round becoming a projectile and an emptied gun reloading. Every weapon of
// the WWII layer derives from it.
class SWeapon2 : public SWeapon
{
public:
    SWeapon2() = default;
    SWeapon2(uint32_t type, SUnit* unit)
        : SWeapon(type, unit)
    {
    }
    SWeapon2(const SWeapon2& source, SUnit* unit)
        : SWeapon(source, unit)
        , m_nSubclassWord1(source.m_nSubclassWord1)
        , m_nSubclassWord2(source.m_nSubclassWord2)
    {
    }

    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    void UpdateReload(float dt) override;
    void UpdateLaying(float dt) override;
    void UpdateFiring(float dt) override;
    void FireRound() override;

    // Load progress per second of a gun as the crew works it now: the
    // mount's rate, and the player's boat never slower than the rule for
    // games without real reloads.
    float GetReloadRate() const;

    // Two words the WWII weapons keep for themselves.
    int32_t m_nSubclassWord1 = 1;
    int32_t m_nSubclassWord2 = 0;

protected:
    // Load progress per second of a gun of this mount.
    float GetLoadRate() const;
    // Reports an emptied gun and starts its reload.
    void RefillGun(int gun);
};

// A gun turret (system type 31).
class SWeaponTurret : public SWeapon2
{
public:
    SWeaponTurret() = default;
    explicit SWeaponTurret(SUnit* unit)
        : SWeapon2(31, unit)
    {
    }
    SWeaponTurret(const SWeaponTurret& source, SUnit* unit)
        : SWeapon2(source, unit)
    {
    }
    ~SWeaponTurret() override = default;
};
