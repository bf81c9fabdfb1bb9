/*
 * Runs a group of units under one commander. Update works off two timers, one for judging contacts
 * and one for putting members back on station, then lets the base commander advance its orders.
 * Orders enter through DispatchOrder, ExecuteOrder and the On handlers, which act on the group
 * itself or relay to the subgroups and units below. Attack plans are built from the group's living
 * units, handed out attacker by attacker and then deleted. The tree walks share bit 8 of m_uFlags,
 * which sets a group apart from the one above it, and the station table, which holds places
 * relative to a guide unit.
 */
#include "ai/AIBasicCmdr.h"

#include "ai/AIAttackPlan.h"
#include "ai/AIDecisions.h"
#include "ai/AIMessages.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIUnit.h"
#include "engine/RVector3.h"
#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cmath>

namespace {

// World time, or 0 while there is no world, so callers need no check of their own.
float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// A null unit counts as not alive, so lookup results can be passed in directly.
bool Alive(const SUnit* u)
{
    return u && u->GetIntegrity() != 0.0f;
}

// Null both for a missing group and for a group whose commander is of another class, so one test
// at the caller covers both cases.
AICommander* CommanderOf(const SUnitGroup* g)
{
    return g ? dynamic_cast<AICommander*>(g->GetCommander()) : nullptr;
}

AICommander* UnitCommander(const SUnit* u)
{
    return u ? dynamic_cast<AICommander*>(u->GetCommander()) : nullptr;
}

// Searches depth first: the group's own members, then each subgroup with everything below it. The
// group's siblings are not searched; FindMemberDeep adds those.
SUnit* FindInGroup(const SUnitGroup* g, int32_t id)
{
    if (!g)
        return nullptr;
    for (SUnit* u = g->GetFirstMember(); u; u = u->GetGroupSibling())
        if (u->GetID() == id)
            return u;
    for (SUnitGroup* c = g->GetFirstChild(); c; c = c->GetNextSibling())
        if (SUnit* u = FindInGroup(c, id))
            return u;
    return nullptr;
}

// Ship types whose members screen the others.
constexpr uint32_t TYPE_ESCORT = 0x404000;
constexpr uint32_t TYPE_DESTROYER = 0x405000;

// Phases of a timed attack (kind 1005), kept in the order's flags.
constexpr uint32_t TIMED_FIRST_CALL = 0x1000000;
constexpr uint32_t TIMED_MOVED = 0x2000000;
// While this is set, m_fTimeLimit is the deadline for the move, taken from GetFloat1; while it is
// clear, the limit is the end of a halt, taken from GetFloat2.
constexpr uint32_t TIMED_MOVING = 0x4000000;
// Set on the first call and cleared at the first halt after a move. It decides whether a halt that
// has run out is renewed or ends the order.
constexpr uint32_t TIMED_WAITING = 0x8000000;

} // namespace

AIBasicCmdr::AIBasicCmdr()
{
    m_situationTimer.Set(SITUATION_PERIOD);
    m_formationTimer.Set(FORMATION_PERIOD);
    m_uCmdrFlags |= CMDR_IN_FORMATION;
    // The appraisal works for either a group or a single unit, so setting one bit goes with
    // clearing the other.
    m_tacSit.m_uState = (m_tacSit.m_uState | TACSIT_GROUP) & ~TACSIT_UNIT;
}

// Both timers start with a full period here; the time left on the other commander's timers is not
// taken over.
AIBasicCmdr::AIBasicCmdr(const AIBasicCmdr& other)
    : AICommander(other)
{
    m_nSpare = other.m_nSpare;
    m_situationTimer.Set(SITUATION_PERIOD);
    m_formationTimer.Set(FORMATION_PERIOD);
    m_fGroupTopSpeed = other.m_fGroupTopSpeed;
    m_nGuideUnitId = other.m_nGuideUnitId;
    m_refPos = other.m_refPos;
    m_uCmdrFlags |= CMDR_IN_FORMATION;
    m_tacSit.m_uState = (m_tacSit.m_uState | TACSIT_GROUP) & ~TACSIT_UNIT;
}

AIBasicCmdr::~AIBasicCmdr()
{
    m_stations.FreeEntries();
}

AIBasicCmdr* AIBasicCmdr::OfGroup(const SUnitGroup* group)
{
    return group ? dynamic_cast<AIBasicCmdr*>(group->GetCommander()) : nullptr;
}

// ---------------------------------------------------------------- update

void AIBasicCmdr::Update(float dt)
{
    // Old contacts are purged before the posture is judged, so they cannot raise an alarm, and the
    // engagement is reset only after that judgement.
    if (m_situationTimer.Check()) {
        m_tacSit.Purge(CONTACT_MAX_AGE);
        EvaluatePosture();
        m_tacSit.ResetEngagement();
        m_situationTimer.Set(SITUATION_PERIOD);
    }
    if (m_formationTimer.Check()) {
        // Only a commander with no superior places units. PlaceOnStations finds members at any
        // depth below the group, so subgroups doing it too would move the same units again.
        if (!m_pCmdr && m_pGroup && m_pGroup->IsTopGroupMoving())
            PlaceOnStations();
        m_formationTimer.Set(FORMATION_PERIOD);
    }
    AICommander::Update(dt);
    // Appraise runs on every update, being first in the condition, while the rest applies only to
    // a top commander in a fight. A fight that has ended drops the interrupts; one that goes on
    // with low ammunition calls OnEngaged.
    if (m_tacSit.Appraise() && !m_pCmdr && IsEngaged()) {
        if (!(m_tacSit.GetState() & TACSIT_ENGAGED)) {
            // The fight is over: the interrupts go and the group patrols.
            m_orders.Clear(2, false);
            m_nActionState = 4;
        } else if (m_tacSit.GetState() & TACSIT_AMMO_LOW) {
            OnEngaged();
        }
    }
}

// Three things count as a fight: a standing order 218 in any action state, action states 23 to 34
// together with a standing order 230, and action states 17 to 22 by themselves. State 25 without
// order 230 is therefore not a fight.
bool AIBasicCmdr::IsEngaged()
{
    if (m_orders.FindStanding(218))
        return true;
    if (m_nActionState >= 23 && m_nActionState <= 34 && m_orders.FindStanding(230))
        return true;
    return m_nActionState >= 17 && m_nActionState <= 22;
}

// Moves the members straight to their stations around the guide instead of steering them there. It
// does nothing without a guide that has a body, or with an empty station table.
void AIBasicCmdr::PlaceOnStations()
{
    SUnit* guide = GetFormationGuide(true);
    SObject* guideBody = guide ? guide->GetPhysicsObject() : nullptr;
    if (!guideBody || !m_stations.m_pEntries)
        return;
    const float heading = guideBody->GetHeading(false);
    const RVector3 from = guideBody->GetLocalPosition();
    // A group moving as one body carries its members at their offsets from
    // its reference: the new places become their offsets too, or the next
    // advance would put them back where they were.
    const bool carried = m_pGroup && m_pGroup->IsTopGroupMoving();
    for (int i = 0; i < m_stations.m_nEntryCount; ++i) {
        const AIStationEntry& e = m_stations.m_pEntries[i];
        // Unit id 0 marks an unused entry. The guide is skipped because the other places are
        // measured from it.
        SUnit* member = e.nUnitId != 0 ? FindMember(e.nUnitId) : nullptr;
        SObject* body = member && member != guide ? member->GetPhysicsObject() : nullptr;
        if (!body)
            continue;
        // Station bearings are relative to the guide's heading, with x as the sine and z as the
        // cosine axis. With heading 4.712, entry bearing 3.142 and distance 1000, the sum 7.854
        // wraps to 1.571, which puts the member 1000 further along x and level in z. The member's
        // height y is kept.
        const float bearing = WrapTwoPi(heading + e.fBearing);
        RVector3 at = body->GetLocalPosition();
        at.x = from.x + e.fDistance * std::sin(bearing);
        at.z = from.z + e.fDistance * std::cos(bearing);
        body->SetLocalPosition(at);
        if (carried) {
            // The guide has an offset from the group's reference itself, so the member's offset is
            // the guide's plus the distance between them. A guide at x offset 100 with a member
            // 1000 further along x gives 1100. The y offset stays as it was.
            const RVector3 offset = guide->m_vStation + (at - from);
            member->SetStation(RVector3(offset.x, member->m_vStation.y, offset.z));
        }
    }
}

// Sorts the contacts of lists 1 and 7 into two alarms and calls at most one hook. An enemy met at
// or after the first new contact is a danger; an enemy met before it counts only once its identity
// is resolved. Either one calls OnDanger, and new contacts without an enemy call OnNewContacts.
void AIBasicCmdr::EvaluatePosture()
{
    bool seenNew = false, danger = false, sighting = false;
    for (int list : { 1, 7 })
        for (const AITacContact* c = m_tacSit.GetList(list); c; c = c->Next()) {
            if (c->m_uFlags & TAC_NEW)
                seenNew = true;
            if (seenNew && (c->m_uFlags & TAC_ENEMY))
                danger = true;
            else if (!seenNew && (c->m_uFlags & TAC_ENEMY) && (c->m_uFlags & TAC_FOF_RESOLVED))
                sighting = true;
        }
    AIDecisionRequest request;
    request.uComposition = m_uComposition;
    request.uTrigger = 2;
    request.uConditions = 0;
    if (danger || sighting) {
        request.byLight = 1;
        OnDanger(&request);
    } else if (seenNew) {
        request.byLight = 0;
        OnNewContacts(&request);
    }
}

// These three hooks do nothing here; they are the points where a derived commander puts its own
// reactions.
void AIBasicCmdr::OnNewContacts(AIDecisionRequest*) { }
void AIBasicCmdr::OnDanger(AIDecisionRequest*) { }
void AIBasicCmdr::OnEngaged() { }

intptr_t AIBasicCmdr::Query106(intptr_t)
{
    return 0;
}

float AIBasicCmdr::GetTopSpeed()
{
    return m_fGroupTopSpeed;
}

// ---------------------------------------------------------------- standing orders

bool AIBasicCmdr::ProcessStandingOrder(AIOrder* o)
{
    if (!o || !m_pGroup)
        return false;
    if (o->m_eOrder != AI_ORDER_1005)
        return AICommander::ProcessStandingOrder(o);
    SUnitGroup* top = m_pGroup->GetTopGroup();
    if (!top)
        return false;
    const float now = Now();
    const bool moving = m_pGroup->IsTopGroupMoving();
    // Ending the order flags the whole top group for removal, not only this commander's group.
    auto finish = [&]() {
        top->SetFlags(GROUP_FLAG_REMOVE);
        MarkDone(o);
    };
    // The first call only picks the starting phase and its limit. A group already under way gets
    // the move limit, one at rest the halt limit.
    if (o->m_uFlags & TIMED_FIRST_CALL) {
        o->m_uFlags = (o->m_uFlags & ~TIMED_FIRST_CALL) | TIMED_WAITING;
        if (moving) {
            o->m_uFlags |= TIMED_MOVED | TIMED_MOVING;
            o->m_fTimeLimit = now + o->GetFloat1();
        } else {
            o->m_fTimeLimit = now + o->GetFloat2();
        }
        return true;
    }
    const bool passed = now > o->m_fTimeLimit;
    // Say GetFloat1 is 600 and GetFloat2 is 120. A group moving at time 0 has until 600. If it
    // halts at 300, the limit becomes 420, and still being at rest after 420 ends the order.
    // Setting out again before that gives a fresh 600 for the move.
    if (o->m_uFlags & TIMED_MOVING) {
        if (passed) {
            finish();
        } else if (!moving) {
            o->m_uFlags &= ~(TIMED_MOVING | TIMED_WAITING);
            o->m_fTimeLimit = now + o->GetFloat2();
        }
    } else if (passed) {
        // A group that has not set out waits on; one that stopped on the
        // way has its last wait.
        if (o->m_uFlags & TIMED_WAITING) {
            o->m_fTimeLimit = now + o->GetFloat2();
        } else {
            finish();
        }
    } else if (moving) {
        o->m_uFlags |= TIMED_MOVING;
        o->m_fTimeLimit = now + o->GetFloat1();
    }
    return true;
}

// Looks for a standing order 1000 with both values, first here and then up the chain of superiors,
// so the nearest commander's timer wins. The walk ends at the first superior that is not an
// AICommander. value2 may be null and is written only on a match.
bool AIBasicCmdr::FindStandingTimer(intptr_t value1, intptr_t value3, intptr_t* value2)
{
    for (AIObject* at = this; at; at = at->m_pCmdr) {
        AICommander* c = dynamic_cast<AICommander*>(at);
        if (!c)
            break;
        for (AIOrder* s = c->m_orders.m_pStanding; s; s = s->m_pSibling)
            if (s->m_eOrder == 1000 && s->m_nValue1 == value1 && s->m_nValue3 == value3) {
                if (value2)
                    *value2 = s->m_nValue2;
                return true;
            }
    }
    return false;
}

// ---------------------------------------------------------------- orders

bool AIBasicCmdr::ExecuteOrder(AIOrder* order)
{
    if (!order || !m_pGroup)
        return false;
    // ACTOR_SELF is tested first, so an order that names both this commander and its subgroups
    // goes to the base class alone. An order for neither is reported as carried out.
    const uint32_t mask = order->m_uActors;
    if (mask & ACTOR_SELF)
        return AICommander::ExecuteOrder(order);
    if (!(mask & ACTOR_GROUPS))
        return true;
    const bool odd = (mask & ACTOR_ODD) != 0, even = (mask & ACTOR_EVEN) != 0;
    int index = 0;
    for (SUnitGroup* sub = m_pGroup->GetFirstChild(); sub; sub = sub->GetNextSibling(), ++index) {
        // Index 0 is the first subgroup, an odd one in the order's counting.
        const bool isOdd = (index % 2) == 0;
        // The filter works only when exactly one of the two bits is set; with both or none, every
        // subgroup gets the order. With odd alone, indexes 0 and 2 are served and 1 is skipped;
        // with even alone, only 1 is.
        if (odd != even && isOdd != odd)
            continue;
        sub->HandleEvent(this, AIEVT_DISPATCH_ORDER, (intptr_t)order);
    }
    return true;
}

// These two kinds are handled on arrival. True is returned whatever the handler reports, so they
// never reach the base class.
bool AIBasicCmdr::DispatchOrder(AIOrder* order)
{
    if (order && order->m_eOrder == AI_ORDER_FORM2_POS) {
        TakeFormationPosition(order);
        return true;
    }
    if (order && order->m_eOrder == AI_ORDER_UNIT_INFO) {
        SendUnitInfo(order);
        return true;
    }
    return AICommander::DispatchOrder(order);
}

// Moves the group to the position in the order, first value longitude and second latitude, and
// makes the station table track this group as not yet prepared.
bool AIBasicCmdr::TakeFormationPosition(AIOrder* order)
{
    if (!order || !m_pGroup)
        return false;
    m_uCmdrFlags &= ~CMDR_IN_FORMATION;
    m_refPos.Set(order->GetFloat1(), order->GetFloat2(), 0.0);
    m_pGroup->SetPosition(m_refPos, false);
    m_stations.m_pTrackedGroup = m_pGroup;
    m_stations.m_uFlags
        = (m_stations.m_uFlags & ~AIStationTable::STATION_PREPARED) | AIStationTable::STATION_TRACKING;
    return true;
}

// Forwards the order to the one unit whose id is in m_aExtra[4], searching the whole group. An
// order of another class is swallowed with true, though the formation flag has been cleared by
// then.
bool AIBasicCmdr::SendUnitInfo(AIOrder* order)
{
    m_uCmdrFlags &= ~CMDR_IN_FORMATION;
    AIOrderUnitInfo* info = dynamic_cast<AIOrderUnitInfo*>(order);
    if (!info || !m_pGroup)
        return true;
    SUnit* uc;
    SUnitGroup* gc;
    for (SUnit* u = m_pGroup->GetFirstUnit(uc, gc); u; u = m_pGroup->GetNextUnit(uc, gc))
        if (u->GetID() == info->m_aExtra[4])
            if (AIObject* ai = u->GetAIObject())
                ai->OnMessage((intptr_t)m_pGroup, AIMSG_KEEP_FORMATION_STATION, (intptr_t)order);
    return true;
}

// Goes to the commanders of the direct members only; subgroups are not told from here.
bool AIBasicCmdr::OnAttack(AIOrder* order)
{
    if (!m_pGroup)
        return false;
    RelayToMembers((intptr_t)this, AIMSG_STANDING_ATTACK, (intptr_t)order);
    return true;
}

bool AIBasicCmdr::OnKind236(AIOrder* order)
{
    if (!order)
        return false;
    AIAttackPlan* plan = reinterpret_cast<AIAttackPlan*>(order->m_nValue1);
    // The order gives up the plan here. DistributePlan deletes it, so a pointer left in the order
    // would dangle if the order ran again.
    order->m_nValue1 = 0;
    if (!plan)
        return false;
    DistributePlan(plan);
    return true;
}

bool AIBasicCmdr::OnDetach(AIOrder* order)
{
    if (!m_pGroup || !order)
        return false;
    for (SUnitGroup* sub = m_pGroup->GetFirstChild(); sub; sub = sub->GetNextSibling())
        sub->HandleEvent(this, AIMSG_DETACH_RELEASED, order->m_nValue1);
    return true;
}

// Brings a delayed group into the world and gives it a place in the formation. It fails if the
// group is already present or no such delayed group exists.
bool AIBasicCmdr::OnAttach(AIOrder* order)
{
    if (!order || !m_pGroup || !g_pWorld)
        return false;
    // The id combines the order's value with this group's id: value 3 in group 5 gives 3 * 256 + 5
    // = 773. The sum is done unsigned so that a large value wraps instead of overflowing.
    const int32_t packed = (int32_t)((uint32_t)order->m_nValue1 * 256u + (uint32_t)m_pGroup->GetID());
    if (g_pWorld->FindGroup(packed))
        return false;
    SUnitGroup* delayed = g_pWorld->FindDelayedGroup(packed);
    if (!delayed)
        return false;
    SUnitGroup* entered = g_pWorld->EnterDelayedGroup(delayed);
    return entered ? ArrangeEscorts(entered, false) : false;
}

bool AIBasicCmdr::OnDetachReleased(int32_t id)
{
    if (!AICommander::OnDetachReleased(id))
        return false;
    if (m_pCmdr && m_pGroup)
        m_stations.DropMembers(m_pGroup);
    return true;
}

// Sends the order to the AI of each collected unit and reports whether there was one. Own members
// flagged with 8 are included, but CollectUnits leaves out such units in subgroups.
bool AIBasicCmdr::OnKind238(AIOrder* order)
{
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, false);
    for (int i = 0; i < count; ++i)
        units[i]->SendToAI(this, AIMSG_BATTERY_ENGAGE, (intptr_t)order);
    return count > 0;
}

// Merges the rules here first, then passes the order to direct subgroups and members with notify
// off, so only this commander is asked to notify. The result is that of its own merge.
bool AIBasicCmdr::SetROE(AIOrder* order, bool notify)
{
    const bool merged = AICommander::SetROE(order, notify);
    if (!m_pGroup)
        return false;
    for (SUnitGroup* sub = m_pGroup->GetFirstChild(); sub; sub = sub->GetNextSibling())
        if (AICommander* c = CommanderOf(sub))
            c->SetROE(order, false);
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
        if (AICommander* c = UnitCommander(u))
            c->SetROE(order, false);
    return merged;
}

bool AIBasicCmdr::SetTargetById(int32_t id)
{
    if (!m_pGroup)
        return false;
    for (SUnitGroup* sub = m_pGroup->GetFirstChild(); sub; sub = sub->GetNextSibling())
        if (AICommander* c = CommanderOf(sub))
            c->SetTargetById(id);
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
        if (AICommander* c = UnitCommander(u))
            c->SetTargetById(id);
    return true;
}

// Passes the target and both extra values on unchanged. True means only that there is a group, not
// that somebody below took the target.
bool AIBasicCmdr::SetTargetById2(int32_t id, intptr_t a, intptr_t b)
{
    if (!m_pGroup)
        return false;
    for (SUnitGroup* sub = m_pGroup->GetFirstChild(); sub; sub = sub->GetNextSibling())
        if (AICommander* c = CommanderOf(sub))
            c->SetTargetById2(id, a, b);
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
        if (AICommander* c = UnitCommander(u))
            c->SetTargetById2(id, a, b);
    return true;
}

// The base class makes the decision; this adopts the new states it wrote into the request. Zero
// means no change, so a request can alter the action, the sub-action or both.
bool AIBasicCmdr::AskDecision(AIDecisionRequest* request, AIDecisionResult* result)
{
    if (!AICommander::AskDecision(request, result))
        return false;
    if (request->nChangedAction == m_nActionState && request->nChangedSubAction == m_nSubActionState)
        return true;
    if (request->nChangedAction != 0) {
        // The target entries are added only when the action really changes, because an unchanged
        // pair of states has already returned above.
        if (request->nChangedAction >= 17 && request->nChangedAction <= 22)
            m_tacSit.AddTarget(0x101, 0);
        else if (request->nChangedAction == 24)
            m_tacSit.AddTarget(0x201, 0);
        m_nActionState = request->nChangedAction;
    }
    if (request->nChangedSubAction != 0) {
        m_nSubActionState = request->nChangedSubAction;
        m_uCmdrFlags &= ~CMDR_SUBACTION_IS_ID;
    }
    return true;
}

// Restarts the current step, leaving orders already done alone. With no current step it starts
// nothing and only reports whether a queue still has orders.
bool AIBasicCmdr::ResumeOrders()
{
    if (!m_pGroup)
        return false;
    if (AIOrder* step = m_orders.CurrentStep()) {
        // Started again: every order of the step runs from its start.
        for (AIOrder* o = step; o; o = o->m_pSibling)
            if (!(o->m_uFlags & ORDER_DONE))
                o->ResetOrder();
        BeginStep(step);
        return true;
    }
    return m_orders.m_main.HasPending() || m_orders.m_interrupt.HasPending();
}

bool AIBasicCmdr::Resynchronise(SUnitGroup* group)
{
    const bool checkGroup = group != nullptr;
    if (!m_pGroup)
        return false;
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling()) {
        int32_t id = 0;
        if (!GetMemberGuideId(u, &id))
            continue;
        SUnit* guide = g_pWorld ? g_pWorld->FindUnit(id) : nullptr;
        if (checkGroup && guide)
            m_pGroup->Contains(guide);
        break;
    }
    return ResumeOrders();
}

// Joins the composition bits of the members and of the groups below. The recursive calls pass
// false so that each subgroup goes on to its next sibling; a caller that wants its own branch
// alone passes true.
uint32_t AIBasicCmdr::GetCompositions(bool ownOnly)
{
    uint32_t bits = 0;
    if (!m_pGroup)
        return 0;
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
        if (AICommander* c = UnitCommander(u))
            bits |= c->m_uComposition;
    if (AIBasicCmdr* c = OfGroup(m_pGroup->GetFirstChild()))
        bits |= c->GetCompositions(false);
    if (!ownOnly)
        if (AIBasicCmdr* c = OfGroup(m_pGroup->GetNextSibling()))
            bits |= c->GetCompositions(false);
    return bits;
}

// ---------------------------------------------------------------- attack plans

intptr_t AIBasicCmdr::PlanAttack(intptr_t target, intptr_t arg, intptr_t)
{
    AIAttackPlan* plan = new AIAttackPlan();
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, true);
    for (int i = 0; i < count; ++i)
        if (!plan->AddAttacker(units[i])) {
            delete plan;
            return 0;
        }
    if (target)
        plan->AddTarget(reinterpret_cast<SContact*>(target));
    for (int i = 0; i < count; ++i) {
        AIUnit* ai = dynamic_cast<AIUnit*>(units[i]->GetAIObject());
        if (!ai)
            continue;
        // Targets that already have rounds reserved join the plan as well, each once, so those
        // reservations are in view when fires are assigned.
        for (AIListNode* r = ai->GetReservedRounds(); r; r = r->m_pNext) {
            const AIReservedRounds* reserved = dynamic_cast<const AIReservedRounds*>(r);
            if (reserved && reserved->m_pTarget && !plan->HasTarget(reserved->m_pTarget))
                plan->AddTarget(reserved->m_pTarget);
        }
    }
    return reinterpret_cast<intptr_t>(AssignFires(plan, arg != 0));
}

// Takes over the plan: it is completed, handed out and deleted, so the caller must not use the
// pointer afterwards.
intptr_t AIBasicCmdr::ExecutePlan(AIAttackPlan* plan)
{
    CompletePlan(plan, false, 0);
    DistributePlan(plan);
    return 0;
}

// Hands each attacker's unit its share before deleting the plan, since the assignments belong to
// the plan and go with it.
void AIBasicCmdr::DistributePlan(AIAttackPlan* plan)
{
    if (!plan)
        return;
    for (AIListNode* n = plan->m_pAttackers; n; n = n->m_pNext)
        HandAllocations(plan, static_cast<AIPlanAttacker*>(n)->m_pUnit);
    delete plan;
}

bool AIBasicCmdr::GetMemberGuideId(SUnit* member, int32_t* id)
{
    const AIUnit* ai = member ? dynamic_cast<const AIUnit*>(member->GetAIObject()) : nullptr;
    return ai && ai->GetNavigatorTarget(id);
}

// ---------------------------------------------------------------- group tree

void AIBasicCmdr::CollectUnits(bool first, int* count, int max, SUnit** units, bool skipIndependent)
{
    if (!count || !units)
        return;
    if (first)
        *count = 0;
    // A subgroup whose commander has flag 8 keeps its own members out, but the groups below it are
    // still visited.
    if (m_pGroup && (first || !(m_uFlags & 8u)))
        for (SUnit* u = m_pGroup->GetFirstMember(); u && *count < max; u = u->GetGroupSibling()) {
            if (!Alive(u))
                continue;
            if (skipIndependent) {
                AIObject* ai = u->GetAIObject();
                if (!ai || (ai->GetFlags() & 8u))
                    continue;
            }
            units[(*count)++] = u;
        }
    if (!m_pGroup)
        return;
    // Subgroups are always asked to skip units flagged with 8, even when the caller wanted them
    // among its direct members.
    if (AIBasicCmdr* c = OfGroup(m_pGroup->GetFirstChild()))
        c->CollectUnits(false, count, max, units, true);
    if (!first)
        if (AIBasicCmdr* c = OfGroup(m_pGroup->GetNextSibling()))
            c->CollectUnits(false, count, max, units, skipIndependent);
}

// Like CollectUnits, but the flag on single units is ignored at every depth; only flag 8 on a
// subgroup's commander keeps its members out.
void AIBasicCmdr::CollectAllUnits(bool first, int* count, int max, SUnit** units)
{
    if (!count || !units)
        return;
    if (first)
        *count = 0;
    if (!m_pGroup)
        return;
    if (first || !(m_uFlags & 8u))
        for (SUnit* u = m_pGroup->GetFirstMember(); u && *count < max; u = u->GetGroupSibling())
            if (Alive(u))
                units[(*count)++] = u;
    if (AIBasicCmdr* c = OfGroup(m_pGroup->GetFirstChild()))
        c->CollectAllUnits(false, count, max, units);
    if (!first)
        if (AIBasicCmdr* c = OfGroup(m_pGroup->GetNextSibling()))
            c->CollectAllUnits(false, count, max, units);
}

SUnit* AIBasicCmdr::FindMember(int32_t id) const
{
    return FindInGroup(m_pGroup, id);
}

// Covers this group, the siblings that follow it and everything below them. Siblings earlier in
// the list are not searched.
SUnit* AIBasicCmdr::FindMemberDeep(int32_t id) const
{
    for (const SUnitGroup* g = m_pGroup; g; g = g->GetNextSibling())
        if (SUnit* u = FindInGroup(g, id))
            return u;
    return nullptr;
}

// The id -1 means no formation. With recursive set, the guide of the direct superior takes
// precedence over this commander's own, unless flag 8 sets this group apart; only one level up is
// looked at.
SUnit* AIBasicCmdr::GetFormationGuide(bool recursive)
{
    int32_t id = m_stations.m_nFormationId;
    if (recursive && !(m_uFlags & 8u))
        if (AIBasicCmdr* above = dynamic_cast<AIBasicCmdr*>(m_pCmdr))
            if (above->m_stations.m_nFormationId != -1)
                id = above->m_stations.m_nFormationId;
    if (id == -1)
        return nullptr;
    if (SUnit* u = FindMember(id))
        return u;
    // The guide may belong to another group, so the whole world is searched when it is not a
    // member.
    return g_pWorld ? g_pWorld->FindUnit(id) : nullptr;
}

// Keeps the chosen unit's id and returns the same guide while it lives. Otherwise the command unit
// is taken if it is alive and in the group, then the first living member. Returns null with no
// living candidate, leaving the old id in place.
SUnit* AIBasicCmdr::GetGuideUnit()
{
    if (!m_pGroup)
        return nullptr;
    if (m_nGuideUnitId != 0) {
        SUnit* u = FindMember(m_nGuideUnitId);
        if (Alive(u))
            return u;
    }
    SUnit* chosen = nullptr;
    SUnit* leader = m_pGroup->GetCommandUnit();
    if (Alive(leader) && m_pGroup->Contains(leader))
        chosen = leader;
    for (SUnit* u = m_pGroup->GetFirstMember(); u && !chosen; u = u->GetGroupSibling())
        if (Alive(u))
            chosen = u;
    if (chosen)
        m_nGuideUnitId = chosen->GetID();
    return chosen;
}

bool AIBasicCmdr::IsGuideOf(int32_t id)
{
    if (!m_pGroup)
        return false;
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling()) {
        int32_t guide = 0;
        if (GetMemberGuideId(u, &guide) && guide == id)
            return true;
    }
    return false;
}

// Tells whether the group follows a unit outside its formation. The first member whose guide
// exists in the world decides, and that guide's AI is handed back. When no member follows anyone
// the answer is also true, with *unitAI null.
bool AIBasicCmdr::GetOutsideGuide(AIObject** unitAI)
{
    if (unitAI)
        *unitAI = nullptr;
    if (!m_pGroup)
        return false;
    AIBasicCmdr* asked = this;
    if (SUnitGroup* parent = m_pGroup->GetParent()) {
        AIBasicCmdr* above = OfGroup(parent);
        if (!above)
            return false;
        // The search normally covers the parent's formation, so following a unit of a neighbouring
        // subgroup is not outside. A parent with flag 8 leaves the search to this commander.
        if (!(above->m_uFlags & 8u))
            asked = above;
    }
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling()) {
        int32_t id = 0;
        if (!GetMemberGuideId(u, &id))
            continue;
        SUnit* followed = g_pWorld ? g_pWorld->FindUnit(id) : nullptr;
        if (!followed)
            continue;
        if (unitAI)
            *unitAI = followed->GetAIObject();
        return asked->FindMemberDeep(id) == nullptr;
    }
    return true;
}

// Climbs until a commander with flag 8 or one without an AIBasicCmdr above it. This commander is
// tested first, so it may be the root itself. Both results are optional.
void AIBasicCmdr::GetIndependentRoot(AIStationTable** table, AIBasicCmdr** commander)
{
    AIBasicCmdr* at = this;
    while (!(at->m_uFlags & 8u)) {
        AIBasicCmdr* above = dynamic_cast<AIBasicCmdr*>(at->m_pCmdr);
        if (!above)
            break;
        at = above;
    }
    if (table)
        *table = &at->m_stations;
    if (commander)
        *commander = at;
}

// Puts this commander above the captain of each direct member, reached through the unit's AI.
void AIBasicCmdr::AdoptMembers()
{
    if (!m_pGroup)
        return;
    // A member without a captain of its own answers to this commander
    // already, which must not become its own commander.
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
        if (AIObject* ai = u->GetAIObject())
            if (ai->m_pCmdr && ai->m_pCmdr != this)
                ai->m_pCmdr->m_pCmdr = this;
}

void AIBasicCmdr::RelayToSubgroups(intptr_t sender, uint32_t id, intptr_t param)
{
    if (!m_pGroup)
        return;
    for (SUnitGroup* sub = m_pGroup->GetFirstChild(); sub; sub = sub->GetNextSibling())
        sub->HandleEvent((void*)sender, id, param);
}

void AIBasicCmdr::RelayToMembers(intptr_t sender, uint32_t id, intptr_t param)
{
    if (!m_pGroup)
        return;
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
        u->SendToCommander((void*)sender, id, param);
}

namespace {

void RelayToAIOf(SUnitGroup* g, intptr_t sender, uint32_t id, intptr_t param)
{
    for (SUnit* u = g->GetFirstMember(); u; u = u->GetGroupSibling())
        u->SendToAI((void*)sender, id, param);
    for (SUnitGroup* sub = g->GetFirstChild(); sub; sub = sub->GetNextSibling())
        RelayToAIOf(sub, sender, id, param);
}

} // namespace

// Reaches the AI of each unit at every depth, whereas RelayToMembers goes to the commanders of
// direct members only.
void AIBasicCmdr::RelayToMembersAI(intptr_t sender, uint32_t id, intptr_t param)
{
    if (m_pGroup)
        RelayToAIOf(m_pGroup, sender, id, param);
}

// Tells the direct subgroups first and then the direct members; going deeper is left to the
// subgroups' own event handling.
void AIBasicCmdr::RelayToGroupTree(intptr_t sender, uint32_t id, intptr_t param)
{
    RelayToSubgroups(sender, id, param);
    RelayToMembers(sender, id, param);
}

// Marks this commander and those below, then tells each member's AI. The recursive calls always
// include siblings so that all subgroups are reached; noSiblings on the outer call keeps
// neighbouring groups out.
void AIBasicCmdr::TakeOverGroup(bool lowerInitiative, bool noSiblings)
{
    SetFlag4(true);
    if (lowerInitiative) {
        AIOrderROE none;
        none.m_uInitiative = 3;
        SetROE(&none, true);
    }
    if (!m_pGroup)
        return;
    if (AIBasicCmdr* c = OfGroup(m_pGroup->GetFirstChild()))
        c->TakeOverGroup(lowerInitiative, false);
    if (!noSiblings)
        if (AIBasicCmdr* c = OfGroup(m_pGroup->GetNextSibling()))
            c->TakeOverGroup(lowerInitiative, false);
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
        u->SendToAI(this, AIMSG_PLAYER_COMMAND, 1);
}

// Reserves stations for the group, then spreads the escorts in a screen ahead of the formation.
// With quiet set it stops after the reservation and no unit is sent a station.
bool AIBasicCmdr::ArrangeEscorts(SUnitGroup* group, bool quiet)
{
    if (!group || !group->GetCommander() || !m_stations.ReserveFor(group))
        return false;
    SUnit* guide = GetFormationGuide(true);
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, false);
    if (quiet)
        return true;
    SUnit* escorts[MAX_COLLECTED];
    int escortCount = 0;
    float farthestAhead = 0.0f;
    for (int i = 0; i < count; ++i) {
        SUnit* u = units[i];
        const uint32_t type = u->GetType();
        // Escorts are put aside before the distance check, because they are about to be moved and
        // their old places must not push the screen further out.
        if (type == TYPE_ESCORT || type == TYPE_DESTROYER) {
            bool known = false;
            for (int k = 0; k < escortCount; ++k)
                known = known || escorts[k] == u;
            if (!known && escortCount < MAX_COLLECTED)
                escorts[escortCount++] = u;
            continue;
        }
        float distance = 0.0f, bearing = 0.0f;
        int32_t formation = 0;
        int index = 0;
        if (u == guide || !m_stations.FindEntry(u->GetID(), &distance, &bearing, &formation, &index))
            continue;
        const float degrees = bearing * 57.29578f;
        // Only stations in the forward half count, for bearings from 0 to 2 pi. A bearing of 0.5
        // is 28.6 degrees and counts; 2.0 is 114.6 degrees and does not.
        if ((degrees < 90.0f || degrees > 270.0f) && distance > farthestAhead)
            farthestAhead = distance;
    }
    // A line abreast ahead of the formation, centred on the guide's track.
    const float ahead = farthestAhead + SCREEN_AHEAD;
    for (int i = 0; i < escortCount; ++i) {
        const float side = (-(float)escortCount / 2.0f + (float)i) * SCREEN_SPACING;
        AIFormationStation record;
        // Turns the offsets ahead and to the side into the distance and bearing the table uses.
        // With 3000 ahead and 4000 to the side this gives 5000 and 0.927; with -4000 the bearing
        // -0.927 wraps to 5.356.
        record.fDistance = std::sqrt(ahead * ahead + side * side);
        record.fBearing = WrapTwoPi(std::atan2(side, ahead));
        record.nFormationId = m_stations.m_nFormationId;
        record.nUnitId = escorts[i]->GetID();
        // The table is updated first because the record carries the index it returns. The record
        // lives on the stack, so a receiver must copy what it wants to keep.
        record.nIndex = m_stations.SetStationFor(record.nUnitId, record.fDistance, record.fBearing);
        record.pCommander = this;
        escorts[i]->SendToAI(this, AIEVT_STATION_RECORD, (intptr_t)&record);
    }
    return true;
}

// ---------------------------------------------------------------- state block

int AIBasicCmdr::Save(PFile* file)
{
    int n = AICommander::Save(file);
    n += WriteBigEndian32(file, m_nSpare);
    n += m_stations.Save(file);
    // A pointer means nothing in a later session, so the attached commander is stored as its
    // group's id, with -1 for none.
    int32_t attached = -1;
    if (m_pAttachedCmdr && m_pAttachedCmdr->GetGroup())
        attached = m_pAttachedCmdr->GetGroup()->GetID();
    n += WriteBigEndian32(file, attached);
    n += WriteBigEndian32(file, &m_fGroupTopSpeed);
    n += WriteBigEndian32(file, m_nGuideUnitId);
    // The time left is stored, not the moment the timer is due, so Load can resume each timer
    // where it stood.
    const float situation = m_situationTimer.Remaining();
    const float formation = m_formationTimer.Remaining();
    n += WriteBigEndian32(file, &situation);
    n += WriteBigEndian32(file, &formation);
    const float longitude = (float)m_refPos.GetLongitude();
    const float latitude = (float)m_refPos.GetLatitude();
    n += WriteBigEndian32(file, &longitude);
    n += WriteBigEndian32(file, &latitude);
    return n;
}

// Returns -1 on a failed read. The values read here go into locals and are assigned only after the
// checks, but the base state and the station table have already been loaded by then.
int AIBasicCmdr::Load(PFile* file)
{
    const int base = AICommander::Load(file);
    if (base < 0 || StateReadFailed(file))
        return -1;
    int n = base;
    int32_t spare = 0;
    n += ReadBigEndian(file, &spare);
    const int table = m_stations.Load(file);
    if (table < 0 || StateReadFailed(file))
        return -1;
    n += table;
    int32_t attached = -1, guide = 0;
    float topSpeed = 0.0f, situation = 0.0f, formation = 0.0f, longitude = 0.0f, latitude = 0.0f;
    n += ReadBigEndian(file, &attached);
    n += ReadBigEndian(file, &topSpeed);
    n += ReadBigEndian(file, &guide);
    n += ReadBigEndian(file, &situation);
    n += ReadBigEndian(file, &formation);
    n += ReadBigEndian(file, &longitude);
    n += ReadBigEndian(file, &latitude);
    if (StateReadFailed(file))
        return -1;
    // A NaN or infinity would pass through later speed, timer and position arithmetic, so such
    // values make the whole load fail.
    if (!std::isfinite(topSpeed) || !std::isfinite(situation) || !std::isfinite(formation)
        || !std::isfinite(longitude) || !std::isfinite(latitude)) {
        STATE_READ_FAULT(file, "group commander values");
        return -1;
    }
    m_nSpare = spare;
    // The group is looked up by id at this point, so it must already be in the world; otherwise
    // the attached commander becomes null.
    SUnitGroup* group = (attached != -1 && g_pWorld) ? g_pWorld->FindGroup(attached) : nullptr;
    m_pAttachedCmdr = CommanderOf(group);
    m_fGroupTopSpeed = topSpeed;
    m_nGuideUnitId = guide;
    m_situationTimer.Resume(situation);
    m_formationTimer.Resume(formation);
    m_refPos.Set(longitude, latitude, 0.0);
    return n;
}
