/*
 * Leads a surface group through a submarine hunt and through larger gun or torpedo attacks.
 * ProsecuteSubmarine either begins the hunt in this group or hands it to a division below;
 * StartAswPlan puts a situation to the doctrine, whose answer goes to ActOnSuggestion. Later
 * messages reach HandleGroupEvent, which mostly checks the stage of the hunt before acting. These
 * methods share the action state, a sub-action that holds either a stage or a contact id, and
 * standing orders that keep the contact and its timer. EndAsw removes those orders, so a contact
 * still needed must be read first.
 */
#include "ai/AITacBasicVesselGroup.h"

#include "ai/AIDecisions.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficer.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIUnit.h"
#include "ai/AIVessel.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "wwii/WWIISCodes.h"

#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

namespace {

float Now()
{
    // Without a world the time is 0, so a timer with a positive limit cannot run out.
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// The data record of a situation about a contact: valid, and its unit id.
AIContactSnapshot ContactRecord(int32_t id)
{
    AIContactSnapshot r = {};
    r.bValid = 1;
    r.nTargetId = id;
    return r;
}

// The stage of a submarine hunt the group is at. The escorts' doctrine
// names its approach as the sub-action of a sub hunt (SUB_HUNT with
// ASW_APPROACH); the group's own steps set the action state itself. A
// sub-action that holds the hunted contact's id names no stage, whatever
// its value.
int32_t HuntStage(const AITacBasicVesselGroup& group)
{
    // The range test relies on the ASW stages being consecutive values from ASW_PLAN to
    // ASW_POST_ATTACK.
    if (group.m_nActionState == AITacBasicVesselGroup::SUB_HUNT
        && !(group.m_uCmdrFlags & CMDR_SUBACTION_IS_ID)
        && group.m_nSubActionState >= AITacBasicVesselGroup::ASW_PLAN
        && group.m_nSubActionState <= AITacBasicVesselGroup::ASW_POST_ATTACK)
        return group.m_nSubActionState;
    return group.m_nActionState;
}

} // namespace

// ---------------------------------------------------------------- situations

bool AITacBasicVesselGroup::RaiseSituation(uint32_t trigger, const AIContactSnapshot* data)
{
    AIDecisionRequest request;
    request.uComposition = m_uComposition;
    request.uTrigger = trigger;
    AIDecisionResult result;
    // The question is asked before flag 4 is tested, so the flag does not prevent the asking; it
    // only keeps the answer from being acted on.
    if (!AskDecision(&request, &result) || (m_uFlags & 4u))
        return false;
    ActOnSuggestion(&result, data, (int32_t)trigger);
    // True means the doctrine supplied a chain of orders; an answer without one is still passed to
    // ActOnSuggestion but counts as false.
    return result.pChain != nullptr;
}

// Gives the first match in list order, or null. The order still belongs to the standing list, so
// the pointer must not be used after that kind is removed.
AIOrder* AITacBasicVesselGroup::FindStanding(uint32_t kind) const
{
    for (AIOrder* o = m_orders.m_pStanding; o; o = o->m_pSibling)
        if (o->m_eOrder == kind)
            return o;
    return nullptr;
}

// The meaning of param depends on the message: an address for AIMSG_STEP_205, a plain number for
// AIMSG_RESUME_STATION. Only AIMSG_GROUP_EVENT reads data.
void AITacBasicVesselGroup::HandleGroupEvent(uint32_t id, intptr_t data, intptr_t param)
{
    switch (id) {
    case AIMSG_GROUP_EVENT: {
        // The action state itself must be ASW_PLAN here; a doctrine sub-action naming that stage
        // under SUB_HUNT is not enough.
        if (m_nActionState != ASW_PLAN)
            break;
        // With no data the situation is raised on a zeroed record, whose bValid is 0.
        AIContactSnapshot copy = {};
        if (data)
            copy = *reinterpret_cast<const AIContactSnapshot*>(data);
        RaiseSituation(TRIGGER_BEGIN_ASW, &copy);
        break;
    }
    case AIMSG_STEP_205: {
        AIContactSnapshot record = {};
        if (HuntStage(*this) == ASW_APPROACH) {
            // The approach goes on only while some captain's ship still has a weapon rating above
            // zero; otherwise the group is to return.
            RaiseSituation(ChooseBestArmed(2) ? TRIGGER_ASW_APP_NEAR : TRIGGER_RETURN_TF, &record);
        } else if (m_nActionState == 24 || m_nActionState == 30) {
            // The target id is the second integer of the record at param; without a record it
            // stays 0.
            if (param)
                record.nTargetId = reinterpret_cast<const int32_t*>(param)[1];
            RaiseSituation(
                m_nActionState == 24 ? TRIGGER_BEGIN_GUN_ATTACK : TRIGGER_BEGIN_TORP_ATTACK, &record);
        } else {
            // In any other state only the first started order of kind 218 is relayed; the break
            // keeps later ones back.
            for (AIOrder* o = m_orders.m_pStanding; o; o = o->m_pSibling)
                if (o->m_eOrder == 218 && (o->m_uFlags & ORDER_STARTED)) {
                    RelayToMembersAI((intptr_t)this, AIMSG_BATTERY_ORDER, (intptr_t)o);
                    break;
                }
        }
        break;
    }
    case AIMSG_GROUP_EVENT_4065:
        if (HuntStage(*this) == ASW_POST_ATTACK)
            EndAsw();
        break;
    case AIMSG_GROUP_EVENT_4066: {
        // A limit of zero or less means no pause is running, as ProcessHuntTimer zeroes it on
        // expiry. While a pause still runs, the event is ignored and the timer restarts the plan
        // itself.
        AIOrder* timer = FindStanding(ORDER_KIND_HUNT_TIMER);
        const int32_t stage = HuntStage(*this);
        // The hunted contact: the sub-action while it holds the id, else
        // the one the hunt timer keeps (the doctrine may have named a stage
        // there since).
        if ((stage == ASW_APPROACH || stage == ASW_POST_ATTACK) && timer && timer->m_fTimeLimit <= 0.0f)
            StartAswPlan(
                (m_uCmdrFlags & CMDR_SUBACTION_IS_ID) ? m_nSubActionState : (int32_t)timer->m_nValue1);
        break;
    }
    case AIMSG_GROUP_EVENT_4068:
    case AIMSG_GROUP_EVENT_4071: {
        const AIOrder* timer = FindStanding(ORDER_KIND_HUNT_TIMER);
        // The contact must be taken before EndAsw, which removes the hunt timer holding it. The -1
        // for a missing timer fails the test below, so the hunt then just ends.
        const int32_t contact = timer ? (int32_t)timer->m_nValue1 : -1;
        EndAsw();
        if (m_pCmdr && contact > 0) {
            // A local order is enough, because ProsecuteSubmarine takes only the contact id from
            // it and does not store it.
            AIOrder prosecute;
            prosecute.m_eOrder = ORDER_KIND_PROSECUTE;
            prosecute.m_nValue1 = contact;
            ProsecuteSubmarine(&prosecute);
        }
        break;
    }
    case AIMSG_RESUME_STATION: {
        const int32_t stage = HuntStage(*this);
        if (stage != ASW_APPROACH && stage != ASW_ATTACK)
            break;
        ResendStation((int32_t)param);
        if (AIOrder* timer = FindStanding(ORDER_KIND_HUNT_TIMER)) {
            // The value 1 tells ProcessHuntTimer to restart the plan when the pause ends. Resumed
            // at time 500, the timer falls due once the clock passes 500 + HUNT_PAUSE.
            timer->m_nValue2 = 1;
            timer->m_fTimeLimit = Now() + HUNT_PAUSE;
        }
        AIContactSnapshot record = {};
        RaiseSituation(TRIGGER_ASW_POST_ASW, &record);
        break;
    }
    default:
        break;
    }
}

// Takes a record of at least six integers: 1, the kind, the contact id, two values not read here,
// and a selector. The { 1, 6, id, 0, 0, 1 } built in ProsecuteSubmarine would raise the SUB_SUB
// trigger, since its last value is not 2. Any record starting with 1 gives true, even if no
// situation is raised.
bool AITacBasicVesselGroup::AswRequest(const int32_t* record)
{
    if (!record || record[0] != 1)
        return false;
    if (record[1] == 6 && m_pSideCommander) {
        const AIContactSnapshot data = ContactRecord(record[2]);
        RaiseSituation(record[5] == 2 ? TRIGGER_INIT_CONTACT_SURF_SUB : TRIGGER_INIT_CONTACT_SUB_SUB, &data);
    }
    return true;
}

// ---------------------------------------------------------------- choosing the hunters

AICommander* AITacBasicVesselGroup::ChooseBestArmed(int32_t kind)
{
    if (kind != 2 || !m_pGroup)
        return nullptr;
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, true);
    AICommander* best = nullptr;
    // Starting at 0 with a strict comparison shuts out ships rated zero, and on a tie the earlier
    // ship stays: ratings 0, 3, 3 choose the second. The result is the captain, which
    // UnitOfCaptain turns back into a ship.
    float bestRating = 0.0f;
    for (int i = 0; i < count; ++i) {
        AIUnit* ai = dynamic_cast<AIUnit*>(units[i]->GetAIObject());
        AICommander* captain = ai ? dynamic_cast<AICommander*>(ai->m_pCmdr) : nullptr;
        if (!captain)
            continue;
        const float rating = ai->RateWeapons(0, -1, -1);
        if (rating > bestRating) {
            bestRating = rating;
            best = captain;
        }
    }
    return best;
}

// Works upward from the ships: each collected unit leads to its captain and then to the captain's
// own commander. A division qualifies as soon as one of its ships has a rating above zero.
AIBasicCmdr* AITacBasicVesselGroup::ChooseAswDivision(int32_t kind, int32_t contactId)
{
    if (kind != 1 || !m_pGroup)
        return nullptr;
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, true);
    AIBasicCmdr* divisions[MAX_HUNT_DIVISIONS];
    int n = 0;
    for (int i = 0; i < count && n < MAX_HUNT_DIVISIONS; ++i) {
        AIUnit* ai = dynamic_cast<AIUnit*>(units[i]->GetAIObject());
        AIObject* captain = ai ? ai->m_pCmdr : nullptr;
        AIBasicCmdr* division = captain ? dynamic_cast<AIBasicCmdr*>(captain->m_pCmdr) : nullptr;
        if (!division || division->GetClassCode() != VGROUP_DESDIV || ai->RateWeapons(0, -1, -1) <= 0.0f)
            continue;
        // Several ships share one division, so it is listed only once and does not use up more of
        // the fixed array.
        bool seen = false;
        for (int k = 0; k < n && !seen; ++k)
            seen = divisions[k] == division;
        if (!seen)
            divisions[n++] = division;
    }
    if (n == 0)
        return nullptr;
    if (contactId < 0 || n == 1)
        return divisions[0];
    // The division whose lead ship is nearest the contact in its own plot.
    AIBasicCmdr* nearest = divisions[0];
    // Below zero means nothing has been measured yet. Squared distances are enough for comparing:
    // with 25, no contact and 16, the third division wins. If no distance can be measured, the
    // first division stands.
    float nearestSq = -1.0f;
    for (int k = 0; k < n; ++k) {
        SUnitGroup* g = divisions[k]->GetGroup();
        SUnit* lead = g ? g->GetFirstMember() : nullptr;
        SPlot* plot = lead ? lead->GetPlot() : nullptr;
        SContact* contact = plot ? plot->FindContactByUnitId(contactId, 0) : nullptr;
        SUnit* target = contact ? contact->GetUnit() : nullptr;
        if (!target || !target->GetPhysicsObject() || !lead->GetPhysicsObject())
            continue;
        const float d = GeoDistSq2D(
            lead->GetPhysicsObject()->GetGeoPosition(true), target->GetPhysicsObject()->GetGeoPosition(true));
        if (nearestSq < 0.0f || d < nearestSq) {
            nearestSq = d;
            nearest = divisions[k];
        }
    }
    return nearest;
}

// ---------------------------------------------------------------- the hunt

bool AITacBasicVesselGroup::StartAswPlan(int32_t contactId)
{
    // A contact id of 0 leaves the sub-action and its flag as they are, so a contact already held
    // is kept. The result tells only that the group exists, not that the doctrine answered.
    if (!m_pGroup)
        return false;
    m_uFlags |= 8u;
    // Must be set before the event is sent, because HandleGroupEvent drops AIMSG_GROUP_EVENT in
    // any other state.
    m_nActionState = ASW_PLAN;
    if (contactId != 0) {
        m_nSubActionState = contactId;
        m_uCmdrFlags |= CMDR_SUBACTION_IS_ID;
    }
    const AIContactSnapshot record = ContactRecord(contactId);
    HandleGroupEvent(AIMSG_GROUP_EVENT, (intptr_t)&record, contactId);
    return true;
}

// Fires once per arming: the limit is zeroed before the plan restarts, so the next pass finds an
// idle timer. With a limit of 600, time 600 is still too early and 600.5 fires. If m_nValue2 is
// not 1, the timer runs out without restarting anything.
bool AITacBasicVesselGroup::ProcessHuntTimer(AIOrder* timer)
{
    if (timer->m_fTimeLimit > 0.0f && Now() > timer->m_fTimeLimit) {
        timer->m_fTimeLimit = 0.0f;
        if (timer->m_nValue2 == 1)
            StartAswPlan((int32_t)timer->m_nValue1);
    }
    return true;
}

void AITacBasicVesselGroup::ProsecuteSubmarine(AIOrder* order)
{
    intptr_t id = 0;
    // Without an order, the contact id has to come from the standing timer found for this group.
    if (order)
        id = order->m_nValue1;
    else if (!m_pGroup || !FindStandingTimer(m_pGroup->GetID(), 1, &id))
        return;
    if (id <= 0 || !m_pGroup || !m_pSideCommander)
        return;
    // An assignment keeps the hunting group's id in m_nValue1 and the contact in m_nValue2. One
    // contact gets one assignment, so a repeated request stops here.
    for (AIOrder* o = m_orders.m_pStanding; o; o = o->m_pSibling)
        if (o->m_eOrder == ORDER_KIND_ASSIGNMENT && o->m_nValue2 == id)
            return;
    // A group without subgroups that is independent or has no commander hunts by itself. It
    // records the assignment and a timer that remembers the contact, with m_nValue2 at 0 until a
    // pause is armed.
    if (!m_pGroup->GetFirstChild() && (Independent() || !m_pCmdr)) {
        OnMessage((intptr_t)this, AIMSG_ASW_PLAN, id);
        if (AIOrder* a = NewPlainOrder(ORDER_KIND_ASSIGNMENT, m_pGroup->GetID(), id, 1))
            m_orders.AddStanding(a);
        if (AIOrder* t = NewPlainOrder(ORDER_KIND_HUNT_TIMER, id, 0, 0))
            m_orders.AddStanding(t);
        return;
    }
    AIBasicCmdr* division = ChooseAswDivision(1, (int32_t)id);
    // Nothing has been recorded at this point, so a later call for the same contact can try again.
    if (!division)
        return;
    // Independence is sent ahead of the request, since a group under a commander takes the
    // self-hunting branch above only when Independent() holds.
    division->OnMessage((intptr_t)this, AIMSG_INDEPENDENT, 1);
    const int32_t request[6] = { 1, 6, (int32_t)id, 0, 0, 1 };
    division->OnMessage((intptr_t)this, AIMSG_ASW_REQUEST, (intptr_t)request);
    SUnitGroup* g = division->GetGroup();
    if (AIOrder* a = NewPlainOrder(ORDER_KIND_ASSIGNMENT, g ? g->GetID() : 0, id, 1))
        m_orders.AddStanding(a);
    // The prosecute step is finished once a division has the task; only the first step for this
    // contact is marked.
    for (AIOrder* o = m_orders.CurrentStep(); o; o = o->m_pSibling)
        if (o->m_eOrder == ORDER_KIND_PROSECUTE && o->m_nValue1 == id) {
            MarkDone(o);
            break;
        }
}

// What follows the shared cleanup depends on who is above: an AICommander has its assignment for
// this group struck off, any other commander is left alone, and a group with none gets a new
// patrol around its present position.
void AITacBasicVesselGroup::EndAsw()
{
    if (!m_pGroup)
        return;
    Rejoin();
    m_nActionState = ON_PATROL;
    m_orders.RemoveStandingKind(ORDER_KIND_HUNT_TIMER);
    m_orders.RemoveStandingKind(ORDER_KIND_ASSIGNMENT);
    if (AICommander* above = dynamic_cast<AICommander*>(m_pCmdr)) {
        for (AIOrder* o = above->m_orders.m_pStanding; o; o = o->m_pSibling)
            if (o->m_eOrder == ORDER_KIND_ASSIGNMENT && o->m_nValue1 == m_pGroup->GetID()) {
                above->m_orders.RemoveStanding(o);
                // Leaving the loop at once matters, as the removed order must not be used to reach
                // the next one.
                break;
            }
        return;
    }
    if (m_pCmdr)
        return;
    m_orders.m_main.Clear(false);
    m_orders.m_interrupt.Clear(false);
    SUnit* first = m_pGroup->GetFirstMember();
    SObject* body = first ? first->GetPhysicsObject() : nullptr;
    if (!body)
        return;
    const SGeoPosition at = body->GetGeoPosition(true);
    AIOrder patrol;
    patrol.m_eOrder = AI_ORDER_PATROL;
    patrol.SetFloat1((float)at.GetLongitude());
    patrol.SetFloat2((float)at.GetLatitude());
    patrol.SetFloat3(PATROL_RADIUS);
    AIOrder* chain = ExpandPatrol(&patrol);
    // The steps go in as one chain of siblings.
    for (AIOrder* o = chain; o; o = o->m_pSibling) {
        o->m_pSibling = o->m_pNext;
        o->m_pNext = nullptr;
    }
    InsertOrders(chain);
    // The expanded chain is still owned here after the insertion, so its tree and then its head
    // are released.
    if (chain) {
        chain->DeleteTree();
        delete chain;
    }
}

// ---------------------------------------------------------------- investigations

void AITacBasicVesselGroup::InvestigateReport(const AIContactReport* report)
{
    if (!report)
        return;
    AIOrder* speed = NewTelegraphOrder(4);
    AIOrder* waypoint = NewWaypointOrder(
        (float)report->position.GetLongitude(), (float)report->position.GetLatitude(), ARRIVAL_RADIUS);
    // The flag set with the id marks the sub-action as an id and not a stage, just as a hunt does.
    m_nActionState = INVESTIGATING;
    if (report->nGroupId != 0) {
        m_nSubActionState = report->nGroupId;
        m_uCmdrFlags |= CMDR_SUBACTION_IS_ID;
    }
    m_orders.m_interrupt.Clear(true);
    m_orders.Add(2, speed);
    m_orders.Add(2, waypoint);
}

int32_t AITacBasicVesselGroup::GetInvestigatedGroupId() const
{
    // Outside an investigation the sub-action may hold a hunt stage or a contact, so -1 is given
    // instead.
    return m_nActionState == INVESTIGATING ? m_nSubActionState : -1;
}

// ---------------------------------------------------------------- engagement relays

bool AITacBasicVesselGroup::RelayEngagementRanges(AIOrder* order)
{
    if (!m_pGroup || !order)
        return false;
    // Subgroups receive the order itself, but ships get a flat record: m_nValue1 of 8000 and
    // m_nValue2 of 2 become { 2, 0, 8000, 7 }.
    SendToSubgroups(AIMSG_ENGAGE_RANGE_RELAY, (intptr_t)order);
    const int32_t record[4] = { (int32_t)order->m_nValue2, 0, (int32_t)order->m_nValue1, 7 };
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
        u->SendToAI(this, AIMSG_ENGAGE_RANGE_RELAY, (intptr_t)record);
    return true;
}

bool AITacBasicVesselGroup::RelayEngagementParameters(AIOrder* order)
{
    if (!m_pGroup || !order)
        return false;
    SendToSubgroups(AIMSG_ENGAGE_PARAMS, (intptr_t)order);
    // This record goes through TellCaptain, so a ship answering directly to this group is passed
    // over.
    const int32_t record[2] = { (int32_t)order->m_nValue1, (int32_t)order->m_nValue2 };
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
        TellCaptain(u, AIMSG_ENGAGE_PARAMS, (intptr_t)record);
    return true;
}

// A ship that joined after its AI was made answers to the group itself: what
// is meant for its captain must not come back to the group as an order.
void AITacBasicVesselGroup::TellCaptain(SUnit* unit, uint32_t id, intptr_t param)
{
    if (unit && unit->GetCommander() != this)
        unit->SendToCommander(this, id, param);
}

// ---------------------------------------------------------------- attacks on a submarine

SUnit* AITacBasicVesselGroup::UnitOfCaptain(const AIObject* captain) const
{
    // Reverses ChooseBestArmed by searching the same collected units for the one whose AI answers
    // to this captain. A null captain gives null, so callers can pass the choice on unchecked.
    if (!m_pGroup || !captain)
        return nullptr;
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    const_cast<AITacBasicVesselGroup*>(this)->CollectUnits(true, &count, MAX_COLLECTED, units, true);
    for (int i = 0; i < count; ++i)
        if (const AIObject* ai = units[i]->GetAIObject())
            if (ai->m_pCmdr == captain)
                return units[i];
    return nullptr;
}

// Every check comes before the first change, so a false result leaves formation and action state
// as they were. The target is the one the attacker's own AI holds for its depth charges.
bool AITacBasicVesselGroup::InitiateAsw(AIOrder* order)
{
    (void)order;
    AICommander* captain = ChooseBestArmed(2);
    SUnit* guide = nullptr;
    if (!captain || !GetGuide(&guide, nullptr) || !guide)
        return false;
    SUnit* attacker = UnitOfCaptain(captain);
    AIVessel* ai = attacker ? dynamic_cast<AIVessel*>(attacker->GetAIObject()) : nullptr;
    SContact* target = ai ? ai->GetContactForId(ai->GetDepthChargeTargetId()) : nullptr;
    if (!target)
        return false;
    SetFormation(FORMATION_WEDGE, ATTACK_WEDGE_SPACING, attacker->GetID(), 0);
    attacker->SendToAI(this, AIMSG_DC_ATTACK, (intptr_t)target);
    m_nActionState = ASW_ATTACK;
    return true;
}

bool AITacBasicVesselGroup::OnKind230(AIOrder* order)
{
    if (!m_pGroup || !order)
        return false;
    // The flag is set before the mode is looked at, so it stays set even when the order is then
    // refused.
    m_uFlags |= 8u;
    SUnit* attacker = nullptr;
    uint32_t message = 0;
    switch (order->m_nValue2) {
    case ATTACK_MODE_BEST_ARMED: {
        AICommander* captain = ChooseBestArmed(2);
        attacker = UnitOfCaptain(captain);
        if (!attacker) {
            // With no armed ship left, this event ends the hunt and, under a commander, prosecutes
            // the same contact afresh.
            HandleGroupEvent(AIMSG_GROUP_EVENT_4068, 0, 0);
            return false;
        }
        SetFormation(FORMATION_WEDGE, ATTACK_WEDGE_SPACING, attacker->GetID(), 0);
        message = AIMSG_DC_ATTACK;
        // The report is added before the lookup below searches this same plot for the contact.
        if (SPlot* plot = attacker->GetPlot())
            plot->AddSharedReport((int32_t)order->m_nValue1, attacker->GetID());
        break;
    }
    case ATTACK_MODE_GUIDE_COURSE:
    case ATTACK_MODE_GUIDE_8000:
        if (!GetGuide(&attacker, nullptr))
            attacker = nullptr;
        message = order->m_nValue2 == ATTACK_MODE_GUIDE_COURSE ? AIMSG_ATTACK_COURSE : AIMSG_ATTACK_8000;
        break;
    default:
        return false;
    }
    SPlot* plot = attacker ? attacker->GetPlot() : nullptr;
    // The contact must be in the attacker's own plot, as that is the object sent with the attack
    // message.
    SContact* contact = plot ? plot->FindContactByUnitId((int32_t)order->m_nValue1, 0) : nullptr;
    if (!contact || !attacker->GetAIObject())
        return false;
    attacker->SendToAI(this, message, (intptr_t)contact);
    return true;
}

// ---------------------------------------------------------------- group attacks

bool AITacBasicVesselGroup::AttackWithGuide(const int32_t* record)
{
    // The record needs six integers, of which elements 3 to 5 are reused for the members. With
    // code c, then 1 and 2 in those places, ships get ranges { 2, 0, 0, c } and captains get
    // parameters { 1, 2 }.
    SUnit* guide = nullptr;
    if (!record || !m_pGroup || !GetGuide(&guide, nullptr) || !guide)
        return false;
    m_uFlags |= 8u;
    TellCaptain(guide, AIMSG_ATTACK_WITH_GUIDE, (intptr_t)record);
    const int32_t ranges[4] = { record[5], 0, 0, record[3] };
    const int32_t parameters[2] = { record[4], record[5] };
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling()) {
        u->SendToAI(this, AIMSG_ENGAGE_RANGE_RELAY, (intptr_t)ranges);
        TellCaptain(u, AIMSG_ENGAGE_PARAMS, (intptr_t)parameters);
    }
    return true;
}

namespace {

// The part a ship plays in a major attack, by its type.
int32_t RoleOfType(uint32_t type)
{
    // Types not listed become ROLE_OTHER, for which MajorAttack sends no battery settings.
    switch (type) {
    case UNIT_TYPE_PC:
    case UNIT_TYPE_CORVETTE:
    case UNIT_TYPE_FRIGATE:
    case UNIT_TYPE_ESCORT:
    case UNIT_TYPE_DESTROYER:
        return AITacBasicVesselGroup::ROLE_DESTROYERS;
    case UNIT_TYPE_LT_CRUISER:
    case UNIT_TYPE_CRUISER:
    case UNIT_TYPE_BATTLECRUISER:
    case UNIT_TYPE_BATTLESHIP:
        return AITacBasicVesselGroup::ROLE_HEAVY;
    case UNIT_TYPE_CARRIER:
        return AITacBasicVesselGroup::ROLE_CARRIERS;
    default:
        return AITacBasicVesselGroup::ROLE_OTHER;
    }
}

int32_t RoleOfCommander(const AIObject* commander)
{
    switch (commander ? commander->GetClassCode() : 0u) {
    case VGROUP_DESDIV:
        return AITacBasicVesselGroup::ROLE_DESTROYERS;
    case VGROUP_CRUISER_DIV:
    case VGROUP_BATTLE_GROUP:
    case VGROUP_TASK_FORCE:
        return AITacBasicVesselGroup::ROLE_HEAVY;
    case VGROUP_TASK_GROUP:
        return AITacBasicVesselGroup::ROLE_CARRIERS;
    default:
        return AITacBasicVesselGroup::ROLE_OTHER;
    }
}

// The unit AI's first torpedo officer, when it has a torpedo battery.
AIWeaponOfficer* TorpedoOfficerOf(SUnit* unit)
{
    AIVessel* ai = unit ? dynamic_cast<AIVessel*>(unit->GetAIObject()) : nullptr;
    AIWeaponBattery* battery = ai ? ai->GetTorpedoBattery() : nullptr;
    // The count is checked first so that officer 0 is asked for only when the battery has one.
    return battery && battery->GetCount() > 0 ? battery->GetOfficer(0) : nullptr;
}

// Engagement ranges (4025: battery, mode, range, code) and parameters (4027:
// code, mode) for every member of a group.
void TellMembers(SUnitGroup* group, AIObject* sender, std::initializer_list<std::array<int32_t, 4>> ranges,
    std::initializer_list<std::array<int32_t, 2>> parameters)
{
    for (SUnit* u = group->GetFirstMember(); u; u = u->GetGroupSibling()) {
        for (const std::array<int32_t, 4>& r : ranges)
            u->SendToAI(sender, AIMSG_ENGAGE_RANGE_RELAY, (intptr_t)r.data());
        for (const std::array<int32_t, 2>& p : parameters)
            u->SendToCommander(sender, AIMSG_ENGAGE_PARAMS, (intptr_t)p.data());
    }
}

} // namespace

// Gathers the groups, arranges the approach, orders the lead to attack and then sets the batteries
// by role. The order gives the target in m_nValue1, the kind of attack in m_nValue2 and the
// formation in m_nValue3, and m_nValue2 may be changed here.
bool AITacBasicVesselGroup::MajorAttack(AIOrder* order)
{
    if (!order || !m_pGroup)
        return false;
    // Who takes part, and as what.
    AIApproachPair pairs[MAX_ATTACK_GROUPS];
    int32_t count = 0;
    // The group's own ships come first, judged by the type of the first one; subgroups are judged
    // by their commander and stop at the array's limit.
    if (SUnit* first = m_pGroup->GetFirstMember())
        pairs[count++] = { m_pGroup, RoleOfType(first->GetType()) };
    for (SUnitGroup* g = m_pGroup->GetFirstChild(); g && count < MAX_ATTACK_GROUPS; g = g->GetNextSibling())
        pairs[count++] = { g, RoleOfCommander(g->GetCommander()) };
    // FORMATION_NO_CHANGE skips the columns; otherwise a failure here ends the attack before any
    // ship is told of it.
    if (order->m_nValue3 != FORMATION_NO_CHANGE && !ComputeApproachColumns(FORMATION_APPROACH, pairs, count))
        return false;
    SUnit* lead = nullptr;
    if (!GetGuide(&lead, nullptr) || !lead)
        return false;
    const float throttle = ATTACK_THROTTLE;
    int32_t record[6]
        = { (int32_t)order->m_nValue1, 0, 0, ATTACK_ENGAGEMENT_CODE, 1, (int32_t)order->m_nValue2 };
    // Copies the float's bits into the integer slot; a plain assignment would convert the value
    // and turn 0.8 into 0.
    std::memcpy(&record[2], &throttle, sizeof throttle);

    if (order->m_nValue2 == ATTACK_TORPEDOES && !TorpedoOfficerOf(lead)) {
        // The lead has no tubes: the attack closes to the reach of the first
        // ship that has, or becomes a gun attack.
        bool found = false;
        float reach = 0.0f;
        for (int32_t i = 0; i < count && !found; ++i)
            for (SUnit* u = pairs[i].pGroup->GetFirstMember(); u && !found; u = u->GetGroupSibling()) {
                AIWeaponOfficer* officer = TorpedoOfficerOf(u);
                const SWeaponDirector* director
                    = officer ? static_cast<const SWeaponDirector*>(officer->m_pSubclassRef) : nullptr;
                float lo = 0.0f, hi = 0.0f;
                if (!director || !director->GetRangeSpan(&lo, &hi))
                    continue;
                found = true;
                // The longest range is scaled and then capped: a product of 9000 under a cap of
                // 7000 would give 7000.
                reach = std::fmin(TORPEDO_REACH_FACTOR * hi, MAX_TORPEDO_REACH);
            }
        if (!found) {
            // Both the order and the record change to guns: the lead reads the record, while the
            // battery settings below read the order.
            order->m_nValue2 = ATTACK_GUNS;
            record[5] = ATTACK_GUNS;
            TellCaptain(lead, AIMSG_ATTACK_WITH_GUIDE, (intptr_t)record);
        } else if (reach > 0.0f) {
            TellCaptain(lead, AIMSG_ATTACK_WITH_GUIDE, (intptr_t)record);
            AIOrder range;
            range.m_eOrder = 205;
            // The cast drops the fraction, so a reach of 7312.6 is sent as 7312.
            range.m_nValue1 = (int32_t)reach;
            lead->SendToAI(this, AIMSG_ENGAGE_RANGE, (intptr_t)&range);
        }
    } else {
        TellCaptain(lead, AIMSG_ATTACK_WITH_GUIDE, (intptr_t)record);
    }

    // Each group's ships set their batteries for the attack.
    const bool guns = order->m_nValue2 == ATTACK_GUNS;
    for (int32_t i = 0; i < count; ++i) {
        SUnitGroup* g = pairs[i].pGroup;
        if (!g->GetCommander())
            continue;
        switch (pairs[i].nRole) {
        case ROLE_DESTROYERS:
            if (guns)
                TellMembers(g, this, { { 2, 0, 0, 5 } }, { { 17, 2 } });
            else
                TellMembers(g, this, { { 4, 2, 0, 5 }, { 2, 0, 0, 5 } }, { { 17, 4 }, { 23, 2 } });
            break;
        case ROLE_HEAVY:
            TellMembers(g, this, { { 2, 0, 0, 5 } }, { { guns ? 1 : 7, 2 } });
            break;
        default:
            break;
        }
    }
    return true;
}
