/*
 * Carries out what group commanders share: orders and messages become stations, segments or new
 * orders for the members, and the group's state is gathered for reports. Formation and FormPos
 * orders lead to SetStations, which fills the table in m_stations; messages build and query that
 * same table, and Rejoin sends its entries out again. Picket and loiter orders bypass the table,
 * one splitting a line among the members, the other replacing the group's order lists with a
 * circuit. CMDR_STATIONS_DELIVERED marks a delivery and lasts until the next Update clears it.
 */
#include "ai/AIGroupCmdr.h"

#include "ai/AIMessages.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "engine/RVector3.h"
#include "systems/SPropulsion.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <cmath>
#include <cstring>
#include <new>

namespace {

// Speed modes of the rules of engagement.
constexpr uint32_t SPEED_BEST = 2;
constexpr uint32_t SPEED_CONSERVE = 3;
constexpr uint32_t SPEED_EVADE = 4;

// Reinterprets the bits of the word as a float, without converting its value: 0x3F800000 gives
// 1.0. Copying the bytes avoids the undefined behaviour of a pointer cast.
float FloatOf(int32_t word)
{
    float f = 0.0f;
    std::memcpy(&f, &word, sizeof f);
    return f;
}

} // namespace

// ---------------------------------------------------------------- update and messages

void AIGroupCmdr::Update(float dt)
{
    // Cleared before anything else in the tick, so that a delivery made by the message below or by
    // the base update stays marked until the next tick.
    m_uCmdrFlags &= ~CMDR_STATIONS_DELIVERED;
    // Arrival at the reference point counts as a way point reached.
    if (m_stations.ReferenceReached())
        OnMessage((intptr_t)this, AIMSG_WAYPOINT_REACHED, 0);
    AIBasicCmdr::Update(dt);
}

void AIGroupCmdr::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    switch (id) {
    case AIMSG_BUILD_STATIONS: {
        const AIStationRequest* r = reinterpret_cast<const AIStationRequest*>(param);
        // The count check also guards the fixed array below, which holds MAX_STATIONS records.
        if (!r || r->nKind != 16 || r->nCount < 1 || r->nCount > MAX_STATIONS)
            break;
        if (!m_stations.Prepare(r->nFormationId, r->nCount))
            break;
        AIFormationStation records[MAX_STATIONS];
        if (!ComputeStations(r->nSpacingCode, r->fSpacing, r->nCount, records, r->nFormationId))
            break;
        // ComputeStations leaves every unit id at 0, so these entries carry places but no members
        // yet.
        for (int32_t i = 0; i < r->nCount; ++i)
            m_stations.SetEntry(i, records[i].fDistance, records[i].fBearing, records[i].nUnitId);
        break;
    }
    case AIMSG_ASK_STATION: {
        const int32_t unitId = (int32_t)param;
        float distance = 0.0f, bearing = 0.0f;
        int index = 0;
        int32_t formationId = 0;
        // Without a station in the table the request gets no reply.
        if (!m_stations.StationFor(unitId, &distance, &bearing, &index, &formationId))
            break;
        if (SUnit* member = FindMember(unitId)) {
            AIFormationStation record;
            record.fDistance = distance;
            record.fBearing = bearing;
            record.nFormationId = formationId;
            record.nUnitId = unitId;
            record.nIndex = index;
            // The record lives on this stack frame, so its pointer is good only until the handler
            // returns.
            record.pCommander = this;
            member->SendToAI(this, AIEVT_STATION_RECORD, (intptr_t)&record);
        }
        break;
    }
    default:
        AICommander::OnMessage(sender, id, param);
        break;
    }
}

void AIGroupCmdr::OnSpeedModeChanged(uint32_t oldMode, uint32_t newMode)
{
    if (!m_pGroup)
        return;
    // Entering evasion only switches the zigzag on and leaves the boilers as they were. Leaving it
    // can send two messages: a change from 4 to 2 relays boilers 1 and then switches the zigzag
    // off.
    if (newMode == SPEED_EVADE) {
        OnMessage((intptr_t)this, AIMSG_ZIGZAG, 1);
        return;
    }
    if (newMode == SPEED_BEST || newMode == SPEED_CONSERVE)
        RelayToMembersAI((intptr_t)this, AIMSG_BOILERS, newMode == SPEED_BEST ? 1 : 0);
    if (oldMode == SPEED_EVADE)
        OnMessage((intptr_t)this, AIMSG_ZIGZAG, 0);
}

bool AIGroupCmdr::Rejoin()
{
    // The stations are sent again only after the base class has rejoined, because ResendStations
    // looks at the independence flag and the commander above to choose whose table to use. Its own
    // result does not change the answer.
    if (!AICommander::Rejoin())
        return false;
    ResendStations();
    return true;
}

float AIGroupCmdr::GetTopSpeed()
{
    // Zero stands for not yet known, so the range is worked out on the first call and kept. The
    // lowest top speed is taken because the group can go no faster than its slowest member.
    if (m_fGroupTopSpeed == 0.0f) {
        float lowest = 0.0f, highest = 0.0f;
        bool flag = false;
        if (GetSpeedRange(&lowest, &highest, &flag))
            m_fGroupTopSpeed = lowest;
    }
    return m_fGroupTopSpeed;
}

// SetFormation returns this result directly and does not deliver the records itself, so an
// override has to call SetStations for the members to get their places. The false here refuses
// convoy layouts.
bool AIGroupCmdr::ComputeConvoyStations(int32_t, float, SUnit**, AIFormationStation*, int32_t)
{
    return false;
}

// The same contract as ComputeConvoyStations, for the task-force kinds.
bool AIGroupCmdr::ComputeTaskForceStations(int32_t, float, SUnit**, AIFormationStation*, int32_t)
{
    return false;
}

// ---------------------------------------------------------------- what the group reports

void AIGroupCmdr::GetROEInfo(int32_t* words)
{
    AICommander::GetROEInfo(words);
    AIOrder* waypoint = m_orders.FindInCurrentStep(AI_ORDER_WAYPT);
    // The commander above is asked only when the group's own step has no waypoint. A held waypoint
    // of its own is not reported, and does not lead to the one above either.
    if (!waypoint)
        if (AICommander* above = dynamic_cast<AICommander*>(m_pCmdr))
            waypoint = above->m_orders.FindInCurrentStep(AI_ORDER_WAYPT);
    if (waypoint && !(waypoint->m_uFlags & ORDER_HELD)) {
        // Bit 0x4 tells the reader that words 1 and 2 hold a waypoint. The array must have at
        // least 16 words, since word 15 is written below.
        words[0] |= 0x4;
        words[1] = (int32_t)waypoint->m_nValue1;
        words[2] = (int32_t)waypoint->m_nValue2;
    }
    // Emissions: active as soon as one member is, else intermittent when one
    // cycles, else passive.
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, true);
    bool active = false, intermittent = false;
    // One active member settles the answer, so the loop stops there; an intermittent one is only
    // remembered, as a later member may still be active.
    for (int i = 0; i < count && !active; ++i) {
        const AIUnit* ai = dynamic_cast<const AIUnit*>(units[i]->GetAIObject());
        if (!ai)
            continue;
        AIEmitterStatus status
            = { EMISSION_PASSIVE, EMISSION_PASSIVE, EMISSION_PASSIVE, EMISSION_PASSIVE, EMISSION_PASSIVE };
        ai->GetEmitterStatus(&status);
        active = status.nOverall == EMISSION_ACTIVE;
        intermittent = intermittent || status.nOverall == EMISSION_INTERMITTENT;
    }
    words[15] = active ? EMISSION_ACTIVE : (intermittent ? EMISSION_INTERMITTENT : EMISSION_PASSIVE);
    // Movement: the guide's helm, or the group's own way.
    SUnit* guide = nullptr;
    SUnitGroup* group = nullptr;
    // GetGuide can order a column when the formation has no guide, so asking for this report may
    // itself send out stations.
    if (!GetGuide(&guide, &group))
        return;
    if (guide) {
        AIObject* c = guide->GetCommander();
        AICommander* captain = dynamic_cast<AICommander*>(c);
        if (captain && captain->m_pUnitAI)
            captain->m_pUnitAI->GetNavigatorState(words);
    } else if (group) {
        const float speed = group->GetSpeed();
        // Word 5 carries the bits of the float speed, not a rounded integer.
        std::memcpy(&words[5], &speed, sizeof speed);
        const float top = GetTopSpeed();
        // A top speed of zero would divide by zero, so the telegraph is then worked out from a
        // zero throttle.
        words[4] = SPropulsion::ThrottleToTelegraph(top > 0.0f ? speed / top : 0.0f);
    }
}

// ---------------------------------------------------------------- order handlers

bool AIGroupCmdr::OnFormation(AIOrder* order)
{
    if (!m_pGroup || !order)
        return false;
    // Value 1 is the layout, float 2 the spacing and value 3 the guide's unit id; an id below 1
    // leaves the choice of guide to SetFormation.
    return SetFormation((int32_t)order->m_nValue1, order->GetFloat2(), (int32_t)order->m_nValue3, 0);
}

bool AIGroupCmdr::OnFormPos(AIOrder* order)
{
    m_uCmdrFlags |= CMDR_STATIONS_DELIVERED;
    if (!order)
        return false;
    const AIOrder* guideOrder = nullptr;
    // Value 1 packs the station index in its high 16 bits and the unit id in the low 16. The order
    // with index 0 names the guide, whose id becomes the formation id: 0x00000007 makes unit 7 the
    // guide, and 0x0002000C puts unit 12 at index 2.
    for (const AIOrder* o = order; o && !guideOrder; o = o->m_pSibling)
        if (o->m_eOrder == AI_ORDER_FORM_POS && ((uint32_t)o->m_nValue1 & 0xFFFF0000u) == 0)
            guideOrder = o;
    if (!guideOrder)
        return false;
    const int32_t formationId = (int32_t)((uint32_t)guideOrder->m_nValue1 & 0xFFFFu);
    AIFormationStation records[MAX_STATIONS];
    int32_t count = 0;
    // A step holds at most as many stations as a table does.
    for (const AIOrder* o = order; o && count < MAX_STATIONS; o = o->m_pSibling) {
        if (o->m_eOrder != AI_ORDER_FORM_POS)
            continue;
        AIFormationStation& r = records[count++];
        r.fDistance = o->GetFloat2();
        // The order gives degrees while the stations use radians, so 90 becomes about 1.5708.
        r.fBearing = o->GetFloat3() * 3.141593f / 180.0f;
        r.nFormationId = formationId;
        r.nUnitId = (int32_t)((uint32_t)o->m_nValue1 & 0xFFFFu);
        r.nIndex = (int16_t)(((uint32_t)o->m_nValue1 >> 16) & 0xFFFFu);
        r.pCommander = this;
    }
    return SetStations(records, count, formationId);
}

bool AIGroupCmdr::OnPatrol(AIOrder*)
{
    // A patrol given while under way ends at once; the group keeps to its
    // present orders.
    return true;
}

bool AIGroupCmdr::OnPicketLine(AIOrder* order)
{
    const AIOrderPicketLine* line = dynamic_cast<const AIOrderPicketLine*>(order);
    if (!line)
        return false;
    SUnit* units[MAX_COLLECTED];
    int count = 0;
    CollectUnits(true, &count, MAX_COLLECTED, units, false);
    if (count < 1)
        return false;
    SGeoPosition a, b;
    a.Set(line->m_aExtra[0], line->m_aExtra[2], 0.0);
    b.Set(line->m_aExtra[1], line->m_aExtra[3], 0.0);
    double range = 0.0, bearing = 0.0;
    a.GetRangeAndBearing(b, &range, &bearing);
    const float step = (float)(range / count);
    const float dx = (float)std::sin(bearing) * step, dz = (float)std::cos(bearing) * step;
    SGeoPosition start = a;
    for (int i = 0; i < count; ++i) {
        SGeoPosition end = start;
        end.AddLocal(dx, 0.0f, dz);
        AIPicketSegment segment = { (float)start.GetLongitude(), (float)end.GetLongitude(),
            (float)start.GetLatitude(), (float)end.GetLatitude(), line->m_fTimeLimit };
        units[i]->SendToCommander(this, AIMSG_PATROL_BETWEEN, (intptr_t)&segment);
        start = end;
    }
    // The pickets keep their line: the order stays in the step.
    return false;
}

bool AIGroupCmdr::OnLoiter(AIOrder* order)
{
    if (!order || order->m_eOrder != AI_ORDER_LOITER)
        return false;
    // The centre and the height travel in values a, b and c: that is what
    // the scenario line fills, what a saved order keeps and what a copy
    // carries (a copied loiter order is a plain order). Only an order built
    // as a loiter order can name the heading of its circuit; any other
    // loiters with its long leg to the north.
    const float longitude = order->GetFloat1();
    const float latitude = order->GetFloat2();
    const float altitude = order->GetFloat3();
    const AIOrderLoiter* loiter = dynamic_cast<const AIOrderLoiter*>(order);
    const float heading = loiter ? FloatOf(loiter->m_aExtra[4]) : 0.0f;
    // All values are checked before the lists are cleared, so a refused order leaves the present
    // orders untouched.
    if (!std::isfinite(longitude) || !std::isfinite(latitude) || !std::isfinite(altitude)
        || !std::isfinite(heading))
        return false;
    // The order is not read after this point: it may sit in one of these lists and not survive the
    // clearing.
    m_orders.m_main.Clear(true);
    m_orders.m_interrupt.Clear(true);
    AIOrder* speed = NewTelegraphOrder(3);
    // Speed and height are siblings, so they share one step ahead of the waypoints.
    speed->AppendSibling(NewAltitudeOrder(altitude));
    m_orders.Add(1, speed);
    SGeoPosition centre;
    centre.Set(longitude, latitude, 0.0);
    SGeoPosition far = centre, near = centre;
    // For heading 0 the far point lies 8000 north of the centre, and the near one, turned 45
    // degrees to the right at 5000, about 3536 east and 3536 north.
    far.AddLocal(LOITER_FAR * std::sin(heading), 0.0f, LOITER_FAR * std::cos(heading));
    near.AddLocal(
        LOITER_NEAR * std::sin(heading + LOITER_TURN), 0.0f, LOITER_NEAR * std::cos(heading + LOITER_TURN));
    for (const SGeoPosition* at : { &centre, &far, &near }) {
        AIOrder* w = NewWaypointOrder((float)at->GetLongitude(), (float)at->GetLatitude(), LOITER_RADIUS);
        w->m_uFlags |= 0x1000000u | 0x2000u;
        m_orders.Add(1, w);
    }
    // The loop order is added last, behind the three waypoints it follows. Running out of memory
    // is fatal here, since the former orders are already gone.
    AIOrder* p = new (std::nothrow) AIOrder();
    if (p == NULL)
        FatalError(-1, "(p==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    p->m_eOrder = AI_ORDER_LOOP_PATROL;
    p->m_nValue1 = 1;
    p->m_nValue2 = -1;
    m_orders.Add(1, p);
    return true;
}
