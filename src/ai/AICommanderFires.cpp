// The commander's fire allocation over attack plans.
#include "ai/AIAttackPlan.h"
#include "ai/AICommander.h"
#include "ai/AISimAttackListOfficer.h"
#include "ai/AIUnit.h"
#include "world/SUnit.h"

#include <cmath>

// Turns an attack plan into committed rounds and passes a unit its share. CompletePlan adds
// targets to the plan, then calls AssignFires, which works in three passes: rebuild weapon lists,
// collect candidates, commit rounds. The order matters because candidates point at nodes of the
// lists built first. HandAllocations works later, from the assignments held in the plan, and moves
// one unit's share to its AI. A null plan gives null; otherwise the same plan comes back, even
// when some need stays uncovered.
AIAttackPlan* AICommander::AssignFires(AIAttackPlan* plan, bool subtractReserved)
{
    if (!plan)
        return nullptr;
    // Fresh weapon lists: what each attacker has now, less its reservations.
    for (AIListNode* n = plan->m_pAttackers; n; n = n->m_pNext) {
        AIPlanAttacker* attacker = static_cast<AIPlanAttacker*>(n);
        AIUnit* ai = attacker->m_pUnit ? dynamic_cast<AIUnit*>(attacker->m_pUnit->GetAIObject()) : nullptr;
        // An attacker without a unit, or whose unit has no AIUnit, keeps the list it had, and the
        // next pass still reads it.
        if (!ai)
            continue;
        if (attacker->m_pMasterAmmo) {
            attacker->m_pMasterAmmo->DeleteChain();
            delete attacker->m_pMasterAmmo;
        }
        attacker->m_pMasterAmmo = ai->MakeWeaponList(subtractReserved, false);
    }
    // Candidates: every usable weapon that rates the target.
    for (AIListNode* n = plan->m_pAttackers; n; n = n->m_pNext) {
        AIPlanAttacker* attacker = static_cast<AIPlanAttacker*>(n);
        for (AIListNode* t = plan->m_pTargets; t; t = t->m_pNext) {
            AIPlanTarget* target = static_cast<AIPlanTarget*>(t);
            SContact* contact = static_cast<SContact*>(target->m_pObject);
            for (AIListNode* w = attacker->m_pMasterAmmo; w; w = w->m_pNext) {
                AIWeaponListNode* weapon = static_cast<AIWeaponListNode*>(w);
                if (weapon->m_bUnusable || weapon->GetAvailableRounds() <= 0)
                    continue;
                const float score = weapon->RateTarget(contact);
                // Written as a negation so that a NaN rating is dropped too. The target's value is
                // added only afterwards, so it cannot rescue a weapon that rates zero: 0 with
                // value 5 is skipped, 0.5 becomes 5.5.
                if (!(score > 0.0f))
                    continue;
                AIPlanCandidate* candidate = new AIPlanCandidate();
                candidate->m_pAttacker = attacker;
                candidate->m_pWeapon = weapon;
                candidate->m_pItem = weapon->m_pItem;
                candidate->m_uKindKey = weapon->m_uKindKey;
                candidate->m_fScore = score + (float)target->m_nValue;
                if (target->m_pSubList)
                    target->m_pSubList->Append(candidate);
                else
                    target->m_pSubList = candidate;
            }
        }
    }
    // Each target's need, covered by its candidates in the plan's order.
    for (AIListNode* t = plan->m_pTargets; t; t = t->m_pNext) {
        AIPlanTarget* target = static_cast<AIPlanTarget*>(t);
        // The need counts full salvos: RoundsPerTarget rounds cover 1.0 of it.
        float need = target->m_fWeight;
        for (AIListNode* c = target->m_pSubList; c && need > 0.0f; c = c->m_pNext) {
            AIPlanCandidate* candidate = static_cast<AIPlanCandidate*>(c);
            AIWeaponListNode* weapon = candidate->m_pWeapon;
            // Read again because an earlier target may have committed rounds of this same weapon.
            const int32_t available = weapon->GetAvailableRounds();
            if (available <= 0)
                continue;
            const int32_t perTarget = weapon->RoundsPerTarget() > 0 ? weapon->RoundsPerTarget() : 1;
            // Enough rounds for what is left of the need, within what is there.
            const double wanted = std::ceil((double)need * perTarget - 1e-6);
            // With need 1, three rounds per target and two available, wanted is 3 and rounds 2,
            // leaving about 0.33 for the next candidate. Comparing as doubles first keeps the cast
            // within int range.
            int32_t rounds = wanted > (double)available ? available : (int32_t)wanted;
            // A leftover below the 1e-6 tolerance can round to zero; one round is still committed.
            if (rounds < 1)
                rounds = 1;
            weapon->m_nCommitted += rounds;
            candidate->m_nRounds = rounds;
            need -= (float)rounds / (float)perTarget;
        }
    }
    return plan;
}

// The last parameter is ignored here. A plan without attackers, or still without targets after the
// reservations are added, returns with no fire allocated.
AIAttackPlan* AICommander::CompletePlan(AIAttackPlan* plan, bool subtractReserved, intptr_t)
{
    if (!plan)
        return nullptr;
    if (!plan->m_pAttackers)
        return plan;
    for (AIListNode* n = plan->m_pAttackers; n; n = n->m_pNext) {
        AIPlanAttacker* attacker = static_cast<AIPlanAttacker*>(n);
        AIUnit* ai = attacker->m_pUnit ? dynamic_cast<AIUnit*>(attacker->m_pUnit->GetAIObject()) : nullptr;
        if (!ai)
            continue;
        for (AIListNode* r = ai->GetReservedRounds(); r; r = r->m_pNext) {
            // Several attackers may hold rounds for one target, so HasTarget keeps it from being
            // added twice.
            const AIReservedRounds* reserved = dynamic_cast<const AIReservedRounds*>(r);
            if (reserved && reserved->m_pTarget && !plan->HasTarget(reserved->m_pTarget))
                plan->AddTarget(reserved->m_pTarget);
        }
    }
    if (!plan->m_pTargets)
        return plan;
    return AssignFires(plan, subtractReserved);
}

intptr_t AICommander::ExecutePlan(AIAttackPlan*)
{
    return 0;
}

intptr_t AICommander::OrderAttack(SContact*)
{
    return 0;
}

intptr_t AICommander::TakeAllocations(AIAttackPlan*)
{
    return 0;
}

void AICommander::OnContactReport(intptr_t) { }

void AICommander::HandAllocations(AIAttackPlan* plan, SUnit* unit)
{
    if (!plan || !unit)
        return;
    AIListNode* list = nullptr;
    // Each call takes one assignment out of the plan, which ends the loop and makes this method
    // responsible for deleting it.
    while (AIPlanAssignment* a = plan->DetachAssignmentFor(unit)) {
        AIAttackListEntry* entry = new AIAttackListEntry();
        entry->SetAmmo(a->m_pAmmo);
        entry->m_nCount = a->m_nRounds;
        entry->m_pTarget = a->m_pTarget;
        delete a;
        if (list)
            list->Append(entry);
        else
            list = entry;
    }
    if (!list)
        return;
    // The attack-list officer takes a list when it holds none, and then owns
    // it whether or not anything could be fired at once.
    AIUnit* ai = dynamic_cast<AIUnit*>(unit->GetAIObject());
    const AISimAttackListOfficer* officer
        = ai ? dynamic_cast<const AISimAttackListOfficer*>(ai->m_pAttackListOfficer) : nullptr;
    if (officer && !officer->GetAttackList()) {
        ai->AssignAllocations(list);
        return;
    }
    // Reached when the unit has no suitable AI or officer, or the officer already holds a list.
    // The assignments have left the plan and are not put back.
    list->DeleteChain();
    delete list;
}
