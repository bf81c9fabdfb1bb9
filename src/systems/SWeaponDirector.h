#pragma once

#include "systems/SWeapon.h"

#include <algorithm>
#include <vector>

class SContact;

// A weapon director (system category 5): gun (43), torpedo (42), depth-charge
// attack (41) or generic (40). It serves the weapons whose director number
// is its own.
class SWeaponDirector : public SSystem
{
public:
    SWeaponDirector() { m_uCategory = SYSTEM_CAT_DIRECTOR; }
    SWeaponDirector(uint32_t type, SUnit* unit, int32_t number)
        : SSystem(SYSTEM_CAT_DIRECTOR, type, unit)
        , m_nDirectorNumber(number)
    {
    }
    SWeaponDirector(const SWeaponDirector& source, SUnit* unit)
        : SSystem(source, unit)
        , m_nDirectorNumber(source.m_nDirectorNumber)
    {
    }

    // Links a weapon once; the weapon then belongs to this director.
    void AddWeapon(SWeapon* weapon)
    {
        weapon->m_pDirector = this;
        weapon->SetFlags(WEAPON_FLAG_DIRECTED);
        if (std::find(m_aWeapons.begin(), m_aWeapons.end(), weapon) == m_aWeapons.end()) {
            m_aWeapons.push_back(weapon);
            m_nGunCount += (int32_t)weapon->m_aGunStateCells.size();
        }
    }
    // A contact was lost.
    virtual void DropTarget(SContact* contact) { (void)contact; }
    // Start-up of a ship's main directors once the unit is complete.
    virtual void Start() { }

    int32_t GetDirectorNumber() const { return m_nDirectorNumber; }

    int32_t m_nDirectorNumber = 0;
    int32_t m_nGunCount = 0;
    std::vector<SWeapon*> m_aWeapons;
};
