#pragma once

#include "ai/AIOfficer.h"
#include "ai/AIUnit.h"

class SProjectile;

// One entry of an attack list: rounds of one ammunition to fire at a
// target. As a reservation it keeps the ammunition's kind key and the
// rounds, so the unit's weapon lists and the commanders' fire plans see
// what the list holds back.
class AIAttackListEntry : public AIReservedRounds
{
public:
    // Sets the ammunition and its kind key together.
    void SetAmmo(SProjectile* ammo);

    SProjectile* m_pAmmo = nullptr;
    uint32_t m_uWord = 0;
};

// Releases a unit's weapons from an attack list the captain or the group
// commander built for an attack run (bombs or torpedoes from an aircraft, a
// torpedo attack from a ship): it finds a ready gun or tube for each round
// and fires it at the target. It has no step of its own.
class AISimAttackListOfficer : public AIWeaponOfficer
{
public:
    AISimAttackListOfficer() = default;
    ~AISimAttackListOfficer() override;

    void Update(float dt) override;
    int Save(PFile* file) override;
    int Load(PFile* file) override;
    void DropTarget(SContact* contact) override;
    void RebindTarget(SPlot* plot) override;
    // The list held, as the unit's reservations.
    AIListNode* GetReservedRounds() override { return m_pAttackList; }
    // Takes an attack list and fires it at once; false when it was not
    // taken (the caller keeps it) or nothing was fired.
    bool AssignAllocations(AIListNode* allocations) override;

    // Takes the list (every node an attack-list entry) when none is held.
    bool SetAttackList(AIListNode* list);
    void ClearAttackList();
    // True when at least one round was fired.
    bool FireAttackList();

    AIAttackListEntry* GetAttackList() const { return m_pAttackList; }

    AIAttackListEntry* m_pAttackList = nullptr;

private:
    // Fires one round of the ammunition at the target from the first ready
    // gun; true when it went.
    bool FireRound(SProjectile* ammo, SContact* target);
    bool FireEntries();
    bool FireEverySuitableRound();
};
