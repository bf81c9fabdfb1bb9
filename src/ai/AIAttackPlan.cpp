/*
 * Keeps the ledger of an attack: which attacker spends how many rounds of which ammunition on
 * which contact. An attacker must be added, and have the ammunition in its master list, before
 * Assign can give it rounds. FirstAttackerFor and NextAttackerFor walk the attackers that still
 * have free rounds, and Assign carries each change into the committed counts that walk depends on.
 * The plan frees its attackers, targets and assignments, but leaves alone the units, contacts and
 * ammunition they point to.
 */
#include "ai/AIAttackPlan.h"

#include "engine/PLog.h"

namespace {

void DeleteWeaponList(AIWeaponListNode* first)
{
    if (first) {
        // DeleteChain leaves the head itself alive, so the head is deleted separately.
        first->DeleteChain();
        delete first;
    }
}

// Rounds of an ammunition entry not yet committed to a plan.
int32_t FreeRounds(const AIWeaponListNode* entry)
{
    // With 4 rounds, 6 reserved and 7 committed, 3 are free.
    return entry->m_nRounds + entry->m_nReserved - entry->m_nCommitted;
}

// Commits n more rounds (or releases -n), kept within 0 and rounds +
// reserved.
void Commit(AIWeaponListNode* entry, int32_t n)
{
    // With 10 rounds and 2 reserved, adding 5 to 9 committed stops at 12, not 14.
    int32_t c = entry->m_nCommitted + n;
    const int32_t most = entry->m_nRounds + entry->m_nReserved;
    if (c > most)
        c = most;
    if (c < 0)
        c = 0;
    entry->m_nCommitted = c;
}

} // namespace

AIPlanTarget::~AIPlanTarget()
{
    DeleteWeaponList(m_pSubList);
}

AIPlanAttacker::~AIPlanAttacker()
{
    DeleteWeaponList(m_pMasterAmmo);
    if (m_pWeapons) {
        m_pWeapons->DeleteChain();
        delete m_pWeapons;
    }
}

AIWeaponListNode* AIPlanAttacker::FindMasterAmmo(const SProjectile* ammo) const
{
    for (AIListNode* n = m_pMasterAmmo; n; n = n->m_pNext) {
        AIWeaponListNode* entry = static_cast<AIWeaponListNode*>(n);
        if (entry->m_pItem == ammo)
            return entry;
    }
    return nullptr;
}

AIAttackPlan::~AIAttackPlan()
{
    if (m_pAttackers) {
        m_pAttackers->DeleteChain();
        delete m_pAttackers;
    }
    if (m_pTargets) {
        m_pTargets->DeleteChain();
        delete m_pTargets;
    }
    while (m_pAssignments) {
        AIPlanAssignment* next = m_pAssignments->m_pNext;
        delete m_pAssignments;
        m_pAssignments = next;
    }
}

AIPlanAttacker* AIAttackPlan::FindAttacker(SUnit* unit) const
{
    for (AIListNode* n = m_pAttackers; n; n = n->m_pNext)
        if (static_cast<AIPlanAttacker*>(n)->m_pUnit == unit)
            return static_cast<AIPlanAttacker*>(n);
    return nullptr;
}

bool AIAttackPlan::AddAttacker(SUnit* unit)
{
    if (!unit || FindAttacker(unit))
        return false;
    AIPlanAttacker* a = new AIPlanAttacker();
    a->m_pUnit = unit;
    if (m_pAttackers)
        m_pAttackers->Append(a);
    else
        m_pAttackers = a;
    ++m_nAttackers;
    return true;
}

// Accepts a contact already listed; a caller wanting one entry per contact asks HasTarget first.
AIPlanTarget* AIAttackPlan::AddTarget(SContact* target)
{
    AIPlanTarget* t = new AIPlanTarget();
    t->m_pObject = target;
    if (m_pTargets)
        m_pTargets->Append(t);
    else
        m_pTargets = t;
    ++m_nTargets;
    return t;
}

bool AIAttackPlan::HasTarget(SContact* target) const
{
    for (AIListNode* n = m_pTargets; n; n = n->m_pNext)
        if (static_cast<AIPlanTarget*>(n)->m_pObject == target)
            return true;
    return false;
}

AIPlanAssignment* AIAttackPlan::FindAssignment(SProjectile* ammo, SContact* target, SUnit* attacker) const
{
    for (AIPlanAssignment* a = m_pAssignments; a; a = a->m_pNext)
        if (a->m_pAmmo == ammo && a->m_pTarget == target && a->m_pAttacker == attacker)
            return a;
    return nullptr;
}

// The rounds are a change to the assignment, not a new total: a positive number adds, a negative
// one gives back, and an assignment brought to 0 is deleted. A refusal leaves the plan untouched.
bool AIAttackPlan::Assign(SProjectile* ammo, SContact* target, SUnit* attacker, int32_t rounds)
{
    if (!target || !attacker || !ammo)
        return false;
    AIPlanAttacker* a = FindAttacker(attacker);
    if (!a)
        return false;
    AIPlanAssignment* assignment = FindAssignment(ammo, target, attacker);
    if (!assignment && rounds < 1)
        return false;
    const int32_t old = assignment ? assignment->m_nRounds : 0;
    int32_t count = old + rounds;
    if (count < 0)
        count = 0;
    AIWeaponListNode* master = a->FindMasterAmmo(ammo);
    if (!master)
        FatalError(-1, "!pMasterAmmo", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // Growth must fit the uncommitted reserve alone, and is refused whole rather than cut down:
    // with 5 reserved and 3 committed, a request for 3 fails.
    if (rounds > 0) {
        int32_t free = master->m_nReserved - master->m_nCommitted;
        if (free < 0)
            free = 0;
        if (free < rounds)
            return false;
    }
    if (!assignment) {
        assignment = new AIPlanAssignment();
        assignment->m_pAmmo = ammo;
        assignment->m_pTarget = target;
        assignment->m_pAttacker = attacker;
        AIPlanAssignment** tail = &m_pAssignments;
        while (*tail)
            tail = &(*tail)->m_pNext;
        *tail = assignment;
    }
    assignment->m_nRounds = count;
    // The change actually made, after the clamp at 0: taking 6 from an assignment of 4 releases 4.
    const int32_t delta = count - old;
    // Every weapon entry for this ammunition takes the same change, so rounds committed through
    // one weapon stop counting as free on the others.
    for (AIListNode* w = a->m_pWeapons; w; w = w->m_pNext)
        for (AIListNode* e = static_cast<AIPlanTarget*>(w)->m_pSubList; e; e = e->m_pNext)
            if (static_cast<AIWeaponListNode*>(e)->m_pItem == ammo)
                Commit(static_cast<AIWeaponListNode*>(e), delta);
    Commit(master, delta);
    if (count == 0)
        RemoveAssignment(assignment);
    return true;
}

// Resumes after the attacker at *index when *attacker is set, else starts at the head, and yields
// an attacker once however many of its weapons fit. A caller must stop at the first false:
// *attacker keeps its old value while *index has reached the list's end, so one more call would
// step past it into the fatal error.
bool AIAttackPlan::NextAttackerFor(
    SProjectile* ammo, AIPlanAttacker** attacker, AIPlanTarget** weapon, int32_t* index)
{
    *index = *attacker ? *index + 1 : 0;
    AIListNode* n = m_pAttackers;
    for (int32_t i = 0; i < *index; ++i) {
        if (!n)
            FatalError(-1, "(!(pAtkr))", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        n = n->m_pNext;
    }
    for (; n; n = n->m_pNext, ++*index) {
        AIPlanAttacker* a = static_cast<AIPlanAttacker*>(n);
        for (AIListNode* w = a->m_pWeapons; w; w = w->m_pNext) {
            AIPlanTarget* wt = static_cast<AIPlanTarget*>(w);
            for (AIListNode* e = wt->m_pSubList; e; e = e->m_pNext) {
                const AIWeaponListNode* entry = static_cast<const AIWeaponListNode*>(e);
                if (entry->m_pItem == ammo && !entry->m_bUnusable && FreeRounds(entry) > 0) {
                    *attacker = a;
                    *weapon = wt;
                    return true;
                }
            }
        }
    }
    return false;
}

bool AIAttackPlan::FirstAttackerFor(
    SProjectile* ammo, AIPlanAttacker** attacker, AIPlanTarget** weapon, int32_t* index)
{
    *attacker = nullptr;
    *weapon = nullptr;
    *index = 0;
    return NextAttackerFor(ammo, attacker, weapon, index);
}

// Committed counts are not touched here, so Assign settles them before calling this.
bool AIAttackPlan::RemoveAssignment(AIPlanAssignment* assignment)
{
    for (AIPlanAssignment** p = &m_pAssignments; *p; p = &(*p)->m_pNext)
        if (*p == assignment) {
            *p = assignment->m_pNext;
            delete assignment;
            return true;
        }
    return false;
}

// Ownership passes to the caller, and the committed counts stay as they were. Repeated calls drain
// the attacker's assignments, oldest first, until null.
AIPlanAssignment* AIAttackPlan::DetachAssignmentFor(SUnit* attacker)
{
    for (AIPlanAssignment** p = &m_pAssignments; *p; p = &(*p)->m_pNext)
        if ((*p)->m_pAttacker == attacker) {
            AIPlanAssignment* found = *p;
            *p = found->m_pNext;
            found->m_pNext = nullptr;
            return found;
        }
    return nullptr;
}
