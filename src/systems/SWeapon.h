#pragma once

#include "systems/SSystem.h"

#include <cstddef>
#include <vector>

class SContact;
class SProjectile;
class SWeaponDirector;

// Gun state bits: loading, unloading, fire ordered, target, firing. A gun in
// any of the last three is not ready.
enum : uint32_t {
    GUN_STATE_LOADING = 0x1,
    GUN_STATE_UNLOADING = 0x2,
    GUN_STATE_BUSY = 0x1C,
};

// Weapon flag bits the units read or set.
enum : uint32_t {
    WEAPON_FLAG_TRAIN_STOP = 0x800,
    WEAPON_FLAG_AT_STOP = 0x1000,
    WEAPON_FLAG_FIRING = 0x30000,
    WEAPON_FLAG_DIRECTED = 0x100000,
};

// One gun (or tube) of a mount.
struct SGunStateCell
{
    int32_t m_nRounds = 0;
    float m_fLoad = 0.0f;
    SProjectile* m_pLoaded = nullptr;
    uint32_t m_uState = 0;
    uint32_t m_uAmmoId = 0;
};

// Base of every weapon mount (system category 4): its guns, the director it
// wants, its projectiles in flight. The weapon classes fill in firing.
class SWeapon : public SSystem
{
public:
    SWeapon() { m_uCategory = SYSTEM_CAT_WEAPON; }
    SWeapon(uint32_t type, SUnit* unit)
        : SSystem(SYSTEM_CAT_WEAPON, type, unit)
    {
    }
    SWeapon(const SWeapon& source, SUnit* unit)
        : SSystem(source, unit)
        , m_aGunStateCells(source.m_aGunStateCells)
        , m_nDirectorNumber(source.m_nDirectorNumber)
    {
    }

    // The index of a gun loaded with that ammunition and free to fire, -1
    // when none.
    virtual int FindReadyGun(uint32_t ammoKey)
    {
        for (size_t i = 0; i < m_aGunStateCells.size(); ++i) {
            const SGunStateCell& g = m_aGunStateCells[i];
            if (g.m_nRounds > 0 && g.m_uAmmoId == ammoKey && !(g.m_uState & GUN_STATE_BUSY))
                return (int)i;
        }
        return -1;
    }
    // The weapon's reach against a target unit, metres.
    virtual float GetRange(SUnit* target)
    {
        (void)target;
        return m_fRange;
    }
    virtual void DropTarget(SContact* contact) { (void)contact; }
    // A unit leaves the world: no target or path entry may name it.
    virtual void ForgetUnit(SUnit* gone) { (void)gone; }
    // Puts a projectile in flight from this mount.
    virtual void Launch(SProjectile* projectile) { m_aInFlight.push_back(projectile); }
    // What follows a launch once the step is over.
    virtual void HandleLaunches() { }
    // The world origin moved.
    virtual void UpdateLocal() { }
    // The ammunition loaded in a tube (its projectile type and key).
    virtual uint32_t GetTubeAmmoType(int tube) const
    {
        return (tube >= 0 && tube < (int)m_aGunStateCells.size()) ? m_aGunStateCells[tube].m_uAmmoId >> 16
                                                                  : 0;
    }
    virtual uint32_t GetTubeAmmoKey(int tube) const
    {
        return (tube >= 0 && tube < (int)m_aGunStateCells.size()) ? m_aGunStateCells[tube].m_uAmmoId : 0;
    }

    bool HasProjectilesInFlight() const { return !m_aInFlight.empty(); }
    SProjectile* GetLastProjectile() const { return m_aInFlight.empty() ? nullptr : m_aInFlight.back(); }
    int32_t GetDirectorNumber() const { return m_nDirectorNumber; }
    SWeaponDirector* GetDirector() const { return m_pDirector; }

    std::vector<SGunStateCell> m_aGunStateCells;
    int32_t m_nDirectorNumber = 0;
    SWeaponDirector* m_pDirector = nullptr;
    int32_t m_nCurrentTube = 0;
    float m_fRange = 0.0f;
    float m_fLastFireTime = -1000.0f;
    // Projectiles in flight, the one just launched last. The weapon classes own them.
    std::vector<SProjectile*> m_aInFlight;
};
