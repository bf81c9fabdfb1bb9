#pragma once

#include "ai/AIOrder.h"
#include "ai/AIUnit.h"

#include <cstdint>

class AIPlanAttacker;
class SContact;
class SProjectile;
class SUnit;

// A target of a plan with its weight and what it is matched against; the
// same shape lists an attacker's weapons, whose object is the weapon's
// ammunition and whose sub-list holds that weapon's ammunition entries.
class AIPlanTarget : public AIListNode
{
public:
    ~AIPlanTarget() override;

    float m_fWeight = 1.0f;
    int32_t m_nValue = 0;
    void* m_pObject = nullptr;
    // Owned chain of AIWeaponListNode.
    AIWeaponListNode* m_pSubList = nullptr;
};

// A weapon of an attacker that may serve against a target, with the score
// it gave itself and the rounds it was given.
class AIPlanCandidate : public AIWeaponListNode
{
public:
    AIPlanAttacker* m_pAttacker = nullptr;
    AIWeaponListNode* m_pWeapon = nullptr;
};

// One unit of a plan with the ammunition it carries (one master entry a
// kind) and its weapons.
class AIPlanAttacker : public AIListNode
{
public:
    ~AIPlanAttacker() override;
    AIWeaponListNode* FindMasterAmmo(const SProjectile* ammo) const;

    SUnit* m_pUnit = nullptr;
    // Owned chains.
    AIWeaponListNode* m_pMasterAmmo = nullptr;
    AIPlanTarget* m_pWeapons = nullptr;
};

// Rounds of one ammunition from one attacker at one target.
class AIPlanAssignment
{
public:
    SProjectile* m_pAmmo = nullptr;
    int32_t m_nRounds = 0;
    SContact* m_pTarget = nullptr;
    SUnit* m_pAttacker = nullptr;
    AIPlanAssignment* m_pNext = nullptr;
};

// Which attacker fires how many rounds of which ammunition at which target.
// The plan owns its attackers, targets and assignments.
class AIAttackPlan
{
public:
    AIAttackPlan() = default;
    AIAttackPlan(const AIAttackPlan&) = delete;
    AIAttackPlan& operator=(const AIAttackPlan&) = delete;
    ~AIAttackPlan();

    bool AddAttacker(SUnit* unit);
    AIPlanTarget* AddTarget(SContact* target);
    bool HasTarget(SContact* target) const;
    AIPlanAttacker* FindAttacker(SUnit* unit) const;
    AIPlanAssignment* FindAssignment(SProjectile* ammo, SContact* target, SUnit* attacker) const;
    // Adds (or with a negative count takes back) rounds of an assignment,
    // committing them on the attacker's ammunition entries; false when the
    // attacker has not that many rounds free, and nothing changes then.
    bool Assign(SProjectile* ammo, SContact* target, SUnit* attacker, int32_t rounds);
    // The next attacker after *attacker (the first with none) that still has
    // rounds of the ammunition free in one of its weapons.
    bool NextAttackerFor(SProjectile* ammo, AIPlanAttacker** attacker, AIPlanTarget** weapon, int32_t* index);
    bool FirstAttackerFor(
        SProjectile* ammo, AIPlanAttacker** attacker, AIPlanTarget** weapon, int32_t* index);
    bool RemoveAssignment(AIPlanAssignment* assignment);
    AIPlanAssignment* DetachAssignmentFor(SUnit* attacker);

    AIPlanAttacker* GetAttackers() const { return m_pAttackers; }
    int32_t GetAttackerCount() const { return m_nAttackers; }
    AIPlanTarget* GetTargets() const { return m_pTargets; }
    int32_t GetTargetCount() const { return m_nTargets; }
    AIPlanAssignment* GetAssignments() const { return m_pAssignments; }

    AIPlanAttacker* m_pAttackers = nullptr;
    int32_t m_nAttackers = 0;
    AIPlanTarget* m_pTargets = nullptr;
    int32_t m_nTargets = 0;
    AIPlanAssignment* m_pAssignments = nullptr;
    int32_t m_nLowest = 0x7FFFFFFF;
    int32_t m_nHighest = (int32_t)0x80000000u;
};
