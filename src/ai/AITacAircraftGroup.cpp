/*
 * Commands a flight of aircraft, largely by telling its guide what to do and letting the others
 * follow. Orders enter through BeginStep and DispatchOrder, which send the guide into an attack;
 * its attack messages return through OnMessage and are spread to the rest. Aircraft reports, and
 * EvaluatePosture's own look at the tactical records, run through RaiseSituation, which asks for a
 * decision under m_uComposition and acts on the chain it gets. m_nActionState decides whether an
 * unknown contact is asked about. Speed, altitude and battery orders go to the whole group,
 * courses and waypoints to the guide.
 */
#include "ai/AITacAircraftGroup.h"

#include "ai/AIDecisions.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// The enemy flag in a contact record's first byte.
uint8_t FlagByte(const int32_t* record)
{
    uint8_t flag = 0;
    // Reads only the first byte because an aircraft's report has a uint8_t there with padding
    // after it. A record built from plain words, such as EvaluatePosture's, gives 1 the same way
    // on a little-endian machine.
    std::memcpy(&flag, record, 1);
    return flag;
}

// What the doctrine's actions are told of a reported contact.
AIContactSnapshot SnapshotOf(const int32_t* record)
{
    AIContactSnapshot s = {};
    if (!record)
        return s;
    // Word 2 is skipped. Words 4 and 5 hold floats, the range and bearing of an aircraft's report,
    // so their bits are copied and not converted from integers.
    s.bValid = FlagByte(record);
    s.nTargetId = record[1];
    s.nKind = record[3];
    std::memcpy(&s.aMotion[0], &record[4], sizeof(float));
    std::memcpy(&s.aMotion[1], &record[5], sizeof(float));
    return s;
}

// The message that tells a pilot how to deliver the flight's attack.
uint32_t DeliveryMessage(uint32_t kind)
{
    switch (kind) {
    case AI_ORDER_KAMIKAZE:
        return AIMSG_NAV_MODE_BIT;
    case AI_ORDER_BOMB_HIGH:
        return AIMSG_AIR_4112;
    case AI_ORDER_BOMB_LOW:
        return AIMSG_AIR_4113;
    default:
        return AIMSG_AIR_4114;
    }
}

} // namespace

// ---------------------------------------------------------------- throttle

float AITacAircraftGroup::TelegraphToAirThrottle(int32_t telegraph)
{
    switch (telegraph) {
    case 1:
        return 0.6f;
    case 2:
        return 0.7f;
    case 4:
        return 0.9f;
    case 5:
        return 0.95f;
    default:
        return 0.8f;
    }
}

// ---------------------------------------------------------------- relays

SUnit* AITacAircraftGroup::Guide()
{
    SUnit* guide = nullptr;
    if (!m_pGroup || !GetGuide(&guide, nullptr))
        return nullptr;
    return guide;
}

AINavigator* AITacAircraftGroup::GuideNavigator()
{
    AIUnit* ai = dynamic_cast<AIUnit*>(GuideAI());
    return ai ? ai->m_pNavigator : nullptr;
}

void AITacAircraftGroup::SendToLiveCommanders(uint32_t id, intptr_t param, const SUnit* except)
{
    if (!m_pGroup)
        return;
    int sent = 0;
    for (SUnit* u = m_pGroup->GetFirstMember(); u && sent < MAX_RELAYED; u = u->GetGroupSibling()) {
        // Skipped members don't count towards MAX_RELAYED, so the limit is on messages sent, not
        // on members looked at.
        if (u == except || !Alive(u))
            continue;
        u->SendToCommander(this, id, param);
        ++sent;
    }
}

// ---------------------------------------------------------------- messages

void AITacAircraftGroup::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    switch (id) {
    case AIMSG_FOLLOW_WAYPOINT:
        RequestMove(reinterpret_cast<AIOrder*>(param));
        break;
    case AIMSG_WAYPOINT_REACHED: {
        AIOrder* waypoint = AdvanceReachedWaypoint(id, param);
        if (!waypoint)
            break;
        if ((GetFlags() & 4u) && !(waypoint->m_uFlags & 0x2000u))
            SWorld::SendToTopHandler(this, AIMSG_ORDER_TO_PLAYER_UNIT, (intptr_t)waypoint);
        break;
    }
    case AIMSG_CONTACT_REPORT:
        ReportContact(reinterpret_cast<const int32_t*>(param));
        break;
    case AIMSG_RESOLVED_ENEMY:
        ReportResolvedEnemy(reinterpret_cast<const int32_t*>(param));
        break;
    case AIMSG_BREAK_OFF:
        BreakOff(sender);
        break;
    case AIMSG_ASW_REQUEST:
        if (!RelayedUnlessIndependent(sender, id, param))
            AirAswRequest(reinterpret_cast<const int32_t*>(param));
        break;
    case AIMSG_STEP_205:
    case AIMSG_STOP_FIRING:
    case AIMSG_STEP_206:
        HandleStepEvent(id, param);
        break;
    case AIMSG_DOCTRINE_ACTION:
        AddInterruptRecord(reinterpret_cast<const AIDoctrineActionRecord*>(param));
        break;
    case AIMSG_BATTERY_ORDER2:
        OnKind204(reinterpret_cast<AIOrder*>(param));
        break;
    case AIMSG_DEPTH_ALTITUDE:
        OnAltitudeDepth(reinterpret_cast<AIOrder*>(param));
        break;
    case AIMSG_AIR_4093:
    case AIMSG_AIR_4096:
    case AIMSG_AIR_4098:
    case AIMSG_AIR_4100: {
        // The lead aircraft is in its attack: the rest of the flight
        // follows it in.
        SUnit* guide = Guide();
        // Only the lead's own message is spread. An AITacAircraft that gets it would relay it back
        // up with the group as sender, and this test stops it from going round again. The guide is
        // left out because the message came from it.
        if (guide && sender == (intptr_t)guide)
            SendToLiveCommanders(id, param, guide);
        break;
    }
    case AIMSG_AIR_4094:
        break;
    case AIEVT_MEMBER_LEFT:
        if (!RelayedUnlessIndependent(sender, id, param))
            ReplaceGuide(reinterpret_cast<SUnit*>(param));
        break;
    default:
        AIGroupCmdr::OnMessage(sender, id, param);
        break;
    }
}

// ---------------------------------------------------------------- targets

bool AITacAircraftGroup::SetTarget(SContact* contact)
{
    if (!m_pGroup)
        return false;
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling()) {
        if (!u->GetAIObject())
            continue;
        if (AICommander* captain = dynamic_cast<AICommander*>(u->GetCommander()))
            captain->SetTarget(contact);
    }
    // True means there was a group to tell, not that a member took the target; each captain
    // decides for itself.
    return true;
}

bool AITacAircraftGroup::SetTarget2(SContact* contact, intptr_t a, intptr_t b)
{
    if (!m_pGroup)
        return false;
    for (SUnit* u = m_pGroup->GetFirstMember(); u; u = u->GetGroupSibling())
        if (AICommander* captain = dynamic_cast<AICommander*>(u->GetCommander()))
            captain->SetTarget2(contact, a, b);
    return true;
}

// ---------------------------------------------------------------- steps and orders

bool AITacAircraftGroup::BeginStep(AIOrder* first)
{
    for (AIOrder* o = first; o; o = o->m_pSibling) {
        if (o->m_uFlags & (ORDER_STARTED | ORDER_HELD | ORDER_CANCELLED))
            continue;
        switch (o->m_eOrder) {
        case 205:
        case 206:
        case ORDER_KIND_DIVE_BOMB:
        case ORDER_KIND_HLB_BOMB:
        case ORDER_KIND_STRAFE:
        case ORDER_KIND_TB_BOMB:
            // Execution may finish the order at once, so the started mark is set only if it isn't
            // done. The mask clears bits 1 to 4 (0x02 to 0x10) and keeps the other flags.
            ExecuteOrder(o);
            if (!(o->m_uFlags & ORDER_DONE))
                o->m_uFlags = (o->m_uFlags & ~0x1Eu) | ORDER_STARTED;
            break;
        case AI_ORDER_KAMIKAZE:
        case AI_ORDER_BOMB_HIGH:
        case AI_ORDER_BOMB_LOW:
        case AI_ORDER_BOMB_DC:
            // How the flight delivers its attack: every pilot is told.
            MarkDone(o);
            // Nothing has to be waited for, so the order is done as soon as the pilots are told.
            // The lead is told too, because no unit is excepted.
            SendToLiveCommanders(DeliveryMessage(o->m_eOrder), 0, nullptr);
            break;
        default:
            break;
        }
    }
    return AIGroupCmdr::BeginStep(first);
}

// Sends only the lead in, with m_nValue1 as the target's unit id; the others follow when its
// attack messages come back through OnMessage. A watchKind of 0 sets no watch, and if the watch
// can't be made the attack still goes ahead. False means there was no guide and nothing was sent.
bool AITacAircraftGroup::LeadAttack(AIOrder* order, uint32_t watchKind, const char* role, uint32_t message)
{
    SUnit* guide = Guide();
    if (!guide)
        return false;
    if (watchKind) {
        if (AIOrder* watch = NewPlainOrder(watchKind, order->m_nValue1, 1))
            m_orders.AddStanding(watch);
    }
    if (m_uOptions & 1u)
        LogPrintf("[%p] %s group attacking\n", (void*)this, role);
    guide->SendToCommander(this, message, order->m_nValue1);
    return true;
}

bool AITacAircraftGroup::DispatchOrder(AIOrder* order)
{
    if (!order)
        return false;
    switch (order->m_eOrder) {
    case 205:
        return SendToGuideAI(AIMSG_ENGAGE_RANGE, (intptr_t)order);
    case ORDER_KIND_DIVE_BOMB:
        // With 57 in m_nValue1, this adds a DB watch on 57 and sends the guide 4092; its
        // AITacAircraft finds unit 57 in its own plot and starts the 400 run.
        return LeadAttack(order, ORDER_KIND_DB_WATCH, "DB", AIMSG_AIR_4092);
    case ORDER_KIND_HLB_BOMB:
        return LeadAttack(order, ORDER_KIND_HLB_WATCH, "HLB", AIMSG_AIR_4095);
    case ORDER_KIND_TB_BOMB:
        return LeadAttack(order, 0, "TB", AIMSG_AIR_4099);
    case ORDER_KIND_STRAFE:
        return LeadAttack(order, 0, "FF", AIMSG_AIR_4097);
    default:
        // Not the group bases' dispatch: the flight knows no formation
        // positions or unit information orders of its own.
        return AICommander::DispatchOrder(order);
    }
}

// Ends the watch once the guide's intercept time for the dive approach is down to WATCH_END_TIME
// or less. True doesn't mean the watch is over: it is also returned while the watch waits, and
// when there is no guide or the lowest bit of m_nValue2 is clear.
bool AITacAircraftGroup::ProcessAttackWatch(AIOrder* watch)
{
    if (!(watch->m_nValue2 & 1) || !Guide())
        return true;
    AINavigator* navigator = GuideNavigator();
    if (!navigator)
        return false;
    // The watch lasts while the lead is still far from its push-over.
    const int32_t time = navigator->GetInterceptTime(NAV_ATTACK_DIVE_APPROACH);
    if (time <= WATCH_END_TIME)
        MarkDone(watch);
    return true;
}

bool AITacAircraftGroup::ProcessStandingOrder(AIOrder* order)
{
    if (!order)
        return false;
    switch (order->m_eOrder) {
    case AI_ORDER_RETURN_TO:
        return true;
    case ORDER_KIND_DB_WATCH:
    case ORDER_KIND_HLB_WATCH:
        return ProcessAttackWatch(order);
    default:
        return AIGroupCmdr::ProcessStandingOrder(order);
    }
}

bool AITacAircraftGroup::AddDoctrineOrders(AIOrder* first)
{
    // An aircraft told to bomb high or low may have changed m_uComposition, so the orders queued
    // follow the flight's present style.
    return QueueDoctrineOrders(first, m_uComposition);
}

bool AITacAircraftGroup::AddInterruptRecord(const AIDoctrineActionRecord* record)
{
    return QueueInterruptRecord(record);
}

void AITacAircraftGroup::HandleStepEvent(uint32_t id, intptr_t param)
{
    bool done = false;
    switch (id) {
    case AIMSG_STEP_205:
        done = MarkStepOrderDone(205, -1);
        break;
    case AIMSG_STOP_FIRING:
        done = MarkStepOrderDone(204, 2);
        break;
    case AIMSG_STEP_206:
        done = MarkStepOrderDone(206, -1);
        break;
    default:
        return;
    }
    if (!done)
        PassToCommander(id, param);
}

// ---------------------------------------------------------------- movement

bool AITacAircraftGroup::RequestMove(AIOrder* order)
{
    // An independent flight refuses waypoints sent to it; OnWayPt itself has no such test, so a
    // direct call still moves it.
    if (Independent())
        return false;
    return OnWayPt(order);
}

bool AITacAircraftGroup::OnWayPt(AIOrder* order)
{
    AIObject* guide = m_pGroup ? GuideAI() : nullptr;
    if (!guide)
        return false;
    // States 0 and 1 become RETURNING, while any other state is kept. This matters later: only in
    // RETURNING does ReportContact ask for a decision on an unknown contact.
    if (m_nActionState == 0 || m_nActionState == 1)
        m_nActionState = RETURNING;
    // The aircraft plan their own routes.
    guide->OnMessage((intptr_t)this, AIMSG_FOLLOW_WAYPOINT, (intptr_t)order);
    const int32_t record[3] = { 1, 0, 0 };
    SendToSubgroups(AIEVT_HELD_ORDER, (intptr_t)record);
    return true;
}

bool AITacAircraftGroup::OnCourse(AIOrder* order)
{
    return order && SendToGuideAI(AIMSG_HEADING, Scaled(order->GetFloat1()));
}

bool AITacAircraftGroup::OnKind203(AIOrder* order)
{
    return MoveGuideOffContact(order);
}

bool AITacAircraftGroup::OnKind204(AIOrder* order)
{
    return SendToWholeGroup(AIMSG_BATTERY_ORDER2, (intptr_t)order);
}

bool AITacAircraftGroup::OnAltitudeDepth(AIOrder* order)
{
    return SendToWholeGroup(AIMSG_DEPTH_ALTITUDE, (intptr_t)order);
}

bool AITacAircraftGroup::SendAll4021(float value)
{
    return SendCourseToAll(value);
}

bool AITacAircraftGroup::SyncGroupMotion(bool takeOver)
{
    // The own lead first, then each subgroup's lead in turn: the first one
    // under way gives the flight its course and speed.
    if (takeOver)
        TakeGuideMotion();
    return true;
}

bool AITacAircraftGroup::ReplaceGuide(SUnit* unit)
{
    // HandOverGuide comes first, as it names the unit whose navigator takes over from the old
    // guide's. The old unit must still have its AI object and navigator; without them the result
    // is false even though a new guide was found.
    SUnit* newGuide = HandOverGuide(unit);
    if (!newGuide || newGuide == unit || !unit)
        return false;
    AIUnit* from = dynamic_cast<AIUnit*>(unit->GetAIObject());
    AIUnit* to = dynamic_cast<AIUnit*>(newGuide->GetAIObject());
    if (!from || !to || !from->m_pNavigator || !to->m_pNavigator)
        return false;
    return from->m_pNavigator->HandOverTo(to->m_pNavigator);
}

// ---------------------------------------------------------------- speeds

bool AITacAircraftGroup::OnSpeed(AIOrder* order)
{
    if (!order || !m_pGroup || !Guide())
        return false;
    // Mode 1 reads a telegraph step from m_nValue2, so 4 becomes a throttle of 0.9; mode 2 reads a
    // speed from the order's second float. Any other mode changes nothing and still returns true.
    const int32_t mode = (int32_t)order->m_nValue1;
    if (mode == 1)
        SetGroupSpeed(TelegraphToAirThrottle((int32_t)order->m_nValue2));
    else if (mode == 2)
        SetGroupSpeedLimit(order->GetFloat2());
    return true;
}

bool AITacAircraftGroup::SetGroupSpeed(float throttle)
{
    if (!m_pGroup)
        return false;
    SendToUnitAIs(AIMSG_THROTTLE, Scaled(throttle));
    return true;
}

bool AITacAircraftGroup::SetGroupSpeedLimit(float speed)
{
    if (!m_pGroup)
        return false;
    SendToUnitAIs(AIMSG_SPEED, Scaled(speed));
    return true;
}

// ---------------------------------------------------------------- break-off

void AITacAircraftGroup::BreakOff(intptr_t sender)
{
    // A flight that breaks off an attack goes home.
    BreakOffInto(sender, RETURNING);
}

// ---------------------------------------------------------------- contacts

bool AITacAircraftGroup::RaiseSituation(uint32_t trigger, const int32_t* record, bool overrideTest)
{
    AIDecisionRequest request;
    request.uComposition = m_uComposition;
    request.uTrigger = trigger;
    AIDecisionResult result;
    // The decision is asked for before the flag is tested, so AskDecision runs even when the 0x4
    // flag then holds the answer back. A false overrideTest ignores that flag, as for unknown
    // contacts. An answer without a chain counts as no suggestion.
    if (!AskDecision(&request, &result) || (overrideTest && (m_uFlags & 4u)) || !result.pChain)
        return false;
    const AIContactSnapshot data = SnapshotOf(record);
    ActOnSuggestion(&result, &data, (int32_t)trigger);
    return true;
}

void AITacAircraftGroup::ReportContact(const int32_t* record)
{
    if (RelayedUnlessIndependent((intptr_t)this, AIMSG_CONTACT_REPORT, (intptr_t)record))
        return;
    if (!record || !m_pSideCommander)
        return;
    // A set flag means the aircraft already takes the contact for hostile, so it is handled as an
    // enemy and doesn't depend on RETURNING.
    if (FlagByte(record) != 0) {
        ReportResolvedEnemy(record);
        return;
    }
    // A flight on its way home asks what to do about an unknown contact.
    if (m_nActionState == RETURNING)
        RaiseSituation(TRIGGER_INIT_CONTACT_UNKNOWN, record, false);
}

void AITacAircraftGroup::ReportResolvedEnemy(const int32_t* record)
{
    if (RelayedUnlessIndependent((intptr_t)this, AIMSG_RESOLVED_ENEMY, (intptr_t)record))
        return;
    if (m_pSideCommander)
        RaiseSituation(TRIGGER_CON_RESOLVES_ENEMY, record, true);
}

int32_t AITacAircraftGroup::ChiefContact() const
{
    int32_t id = 0;
    float range = 0.0f;
    if (!m_tacSit.FindNearestEnemy(&id, &range, AITacSit::ListForKind(2)))
        return 0;
    return id;
}

void AITacAircraftGroup::EvaluatePosture()
{
    bool seenNew = false, enemy = false;
    for (int list : { AITacSit::ListForKind(1), AITacSit::ListForKind(18) })
        for (const AITacContact* c = m_tacSit.GetList(list); c; c = c->Next()) {
            const int32_t kind = c->m_nKind;
            // Kinds 1 to 5 and 12 to 18 count outright, kind 6 only while not submerged; 7 to 11
            // and anything above 18 are passed over. An enemy of kind 6 on the surface therefore
            // raises a report here, but a submerged one doesn't.
            const bool counted = (kind >= 1 && kind <= 5) || (kind == 6 && !(c->m_uFlags & TAC_SUBMERGED))
                || (kind >= 12 && kind <= 18);
            if (!counted)
                continue;
            if ((c->m_uFlags & TAC_NEW) && !(c->m_uFlags & TAC_FRIENDLY))
                seenNew = true;
            if (c->m_uFlags & TAC_ENEMY)
                enemy = true;
        }
    // The report names the nearest enemy the flight knows of.
    int32_t record[REPORT_WORDS] = { 0, ChiefContact(), 0, 0, 0, 0 };
    // An enemy outranks a new contact, and one report is made at most. Word 0 tells them apart: 1
    // makes the snapshot valid, while 0 makes ReportContact treat the contact as unknown and ask
    // only when the flight is returning.
    if (enemy) {
        record[0] = 1;
        ReportResolvedEnemy(record);
    } else if (seenNew) {
        ReportContact(record);
    }
}

bool AITacAircraftGroup::AirAswRequest(const int32_t* record)
{
    if (!record || record[0] != 1)
        return false;
    // The note {1, 6, 57, 1, 1, 2}, for a contact that isn't submerged, becomes {1, 57, 0, 0, 0,
    // 0} and raises TRIGGER_CON_RESOLVES_ENEMY; a last word of 1 raises the other trigger. A
    // second word other than 6 is accepted without action.
    if (record[1] == 6 && m_pSideCommander) {
        const int32_t data[REPORT_WORDS] = { 1, record[2], 0, 0, 0, 0 };
        RaiseSituation(
            record[5] == 2 ? TRIGGER_CON_RESOLVES_ENEMY : TRIGGER_INIT_CONTACT_SUB_SUB, data, true);
    }
    return true;
}

// ---------------------------------------------------------------- copies

AIObject* AITacAircraftGroup::CopyCommander()
{
    return CloneCommander(this);
}

AIObject* AITacAircraftGroup::CloneCommander(const AIObject* source)
{
    const AITacAircraftGroup* master = dynamic_cast<const AITacAircraftGroup*>(source);
    if (!master)
        return nullptr;
    // Null when the memory can't be had, as for a source of another type, so callers must test the
    // result.
    return new (std::nothrow) AITacAircraftGroup(*master);
}
