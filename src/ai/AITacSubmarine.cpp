/*
 * Runs one submarine's tactical decisions on top of the common vessel captain: battery charging,
 * choice of weapon, evasion of escorts and questions to the doctrine. When the timer is due,
 * Update asks for the recharge need, puts a group event to the doctrine and, in the evade state,
 * may start one manoeuvre. Messages drive the rest: a note about a warship nearby starts the
 * evasion, and the navigator's reports end a manoeuvre or start the snorkel. Both paths read and
 * write the group commander's action state, so a change to one must be checked against the other.
 */
#include "ai/AITacSubmarine.h"

#include "ai/AIDecisions.h"
#include "ai/AIEmplacement.h"
#include "ai/AIMessages.h"
#include "ai/AIOrderFactory.h"
#include "ai/AISubmarine.h"
#include "ai/AISubmarineNavigator.h"
#include "ai/AITacSit.h"
#include "ai/AIUnit.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "systems/SIntercept.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr float DEG = 0.017453292f;
constexpr float TEN_DEGREES = 0.17453295f;
// Doctrine triggers of the boat's reports.
constexpr uint32_t TRIGGER_RESOLVES_ENEMY = 0x4000000Au;
constexpr uint32_t TRIGGER_RESOLVES_FRIENDLY = 0x4000000Bu;
constexpr uint32_t TRIGGER_CONTACT_UNKNOWN = 0x80000001u;
constexpr uint32_t TRIGGER_CONTACT_REPORT = 18;
// The doctrine's course action.
constexpr int32_t ACTION_COURSE = 1;
// The target class a submarine takes when its rules name none.
constexpr uint32_t MERCHANTMEN = 4;
// Torpedoes, in the battery codes of SetTarget2.
constexpr intptr_t TORPEDOES = 4;
// The captain is held by the player.
constexpr uint32_t OVERRIDDEN = 4;

// What the doctrine's actions are told of the contact an event is about.
AIContactSnapshot SnapshotOf(uint32_t id, intptr_t data)
{
    AIContactSnapshot s = {};
    if (!data)
        return s;
    // The id decides which structure data points to, so a new id needs its own cast here. An id
    // not handled leaves bValid at 0, and a radio report leaves nKind at 0.
    if (id == AIMSG_CONTACT_REPORT || id == AIMSG_RESOLVED_ENEMY || id == AIMSG_BREAK_OFF) {
        const AICaptainContactReport* r = reinterpret_cast<const AICaptainContactReport*>(data);
        s.bValid = 1;
        s.nTargetId = r->nUnitId;
        s.nKind = r->nKind;
    } else if (id == AIMSG_CAPTAIN_4058) {
        const AIRadioContactReport* r = reinterpret_cast<const AIRadioContactReport*>(data);
        s.bValid = 1;
        s.nTargetId = r->nUnitId;
    }
    return s;
}

} // namespace

AITacSubmarine::AITacSubmarine()
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
    // A submarine does not fight aircraft unless told to.
    m_bAntiAircraftFree = false;
}

AITacSubmarine::AITacSubmarine(const AITacSubmarine& other)
    : AITacBasicVessel(other)
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
    m_bAntiAircraftFree = other.m_bAntiAircraftFree;
}

AISubmarine* AITacSubmarine::GetSubmarine() const
{
    // Null without a unit AI and also when that AI is not a submarine's, so callers test the
    // result.
    return dynamic_cast<AISubmarine*>(m_pUnitAI);
}

bool AITacSubmarine::IsSubmerged() const
{
    const SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    return body && body->IsSubmerged();
}

float AITacSubmarine::EvasionDepth(int32_t mode)
{
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!body)
        return 0.0f;
    // The ground elevation is negative under water, so its negation is the water depth.
    const float usable = -body->GetGroundElevation() - KEEL_CLEARANCE;
    const float shallowest = body->MinSubmergedDepth();
    if (usable < shallowest)
        return 0.0f;
    // With the bottom at -100, usable is 93.5. If the shallowest dive is 20 and the hull allows
    // more than 73.5, the band is 73.5 and EVADE_MIDDLE gives 20 + 0.3 * 73.5 = 42.05.
    const float band = std::min(usable - shallowest, body->MaxDepth());
    if (mode == EVADE_RANDOM) {
        // Two chances in six each for shallow, middle and deep; the periscope and deepest modes
        // are not drawn. The unsigned cast keeps the remainder within 0 to 5 even for a negative
        // random number.
        const int r = (int)((unsigned)GetRandom() % 6u);
        mode = r < 2 ? EVADE_SHALLOW : (r < 4 ? EVADE_MIDDLE : EVADE_DEEP);
    }
    switch (mode) {
    case EVADE_SHALLOW:
        return shallowest + 0.1f * band;
    case EVADE_MIDDLE:
        return shallowest + 0.3f * band;
    case EVADE_DEEP:
        return shallowest + 0.7f * band;
    case EVADE_DEEPEST:
        return shallowest + 0.9f * band;
    case EVADE_PERISCOPE:
        return m_pUnit->GetPeriscopeDepth();
    default:
        return 0.0f;
    }
}

bool AITacSubmarine::SetTarget(SContact* contact)
{
    if (IsSubmerged())
        return SetTarget2(contact, TORPEDOES, 1);
    return AITacBasicVessel::SetTarget(contact);
}

bool AITacSubmarine::SetTarget2(SContact* contact, intptr_t battery, intptr_t)
{
    // Under water the battery asked for gives way to the torpedoes. The third argument is ignored
    // in both branches: the base gets 1 whatever the caller passed.
    if (IsSubmerged())
        return AITacBasicVessel::SetTarget2(contact, TORPEDOES, 1);
    return AITacBasicVessel::SetTarget2(contact, battery, 1);
}

bool AITacSubmarine::SetROE(AIOrder* order, bool notify)
{
    AIOrderROE* mine = GetROEOrder();
    if (!order || !mine)
        return false;
    const AIOrderROE* in = dynamic_cast<const AIOrderROE*>(order);
    // Worked out before the base call, which may write into the rules held here. Merchantmen are
    // filled in only when neither the old rules nor the new order names a target class; an order
    // of another type counts as naming none.
    const bool noTargeting = mine->m_uTargetClass == 0 && (!in || in->m_uTargetClass == 0);
    const bool accepted = AITacBasicVessel::SetROE(order, notify);
    if (accepted && noTargeting)
        mine->m_uTargetClass = MERCHANTMEN;
    return accepted;
}

void AITacSubmarine::Update(float dt)
{
    AISubmarine* boat = GetSubmarine();
    AICommander* group = dynamic_cast<AICommander*>(m_pCmdr);
    if (m_pUnit && m_timer.IsDue() && boat && group && boat->GetNavigator()) {
        // A need of 1 calls for periscope depth and 2 for the surface, as the end of this block
        // shows; 0 leaves the depth free for evasion.
        const int32_t need = RechargeDecision(boat);
        const bool submerged = IsSubmerged();
        HandleGroupEvent(AIMSG_GROUP_EVENT, 0, 0);
        if (group->m_nActionState == CAPTAIN_EVADE)
            CheckEvasion(boat, group, need);
        // Comes after the evasion so that charging has the last word on depth.
        if (need == 1)
            boat->SetDepth(m_pUnit->GetPeriscopeDepth());
        else if (need == 2 && submerged)
            boat->SetDepth(0.0f);
    }
    AITacBasicVessel::Update(dt);
}

// The navigator reports the depth it was ordered to (a height, negative
// below the surface). A submerged boat with a snorkel that has come up to
// where the snorkel head reaches the air runs its diesels through it.
bool AITacSubmarine::SnorkelDepthReached(intptr_t orderedHeight) const
{
    const SSystem* plant = m_pUnit ? m_pUnit->GetPropulsion() : nullptr;
    if (!plant || !(plant->GetFlags() & SYSTEM_FLAG_SNORKEL))
        return false;
    // With a snorkel depth of 15, an ordered height of -12 passes, -20 is too deep, and 0 is the
    // surface and fails the first test.
    const float height = (float)(int32_t)orderedHeight;
    return height < 0.0f && -height <= m_pUnit->GetSnorkelDepth();
}

// Raises the snorkel and starts the diesels; a snorkel that will not come
// up sends the boat to the surface to charge there.
void AITacSubmarine::Snorkel(AISubmarine* boat)
{
    if (boat->RaiseSnorkel(true))
        boat->SetDiesels(true);
    else
        boat->SetDepth(0.0f);
}

// Picks the nearest hostile of kind 3, estimates how soon it could be over the boat, then starts a
// turn and a depth change or considers standing down. Boat, group and navigator are used untested,
// so the caller must have checked them, as Update does.
void AITacSubmarine::CheckEvasion(AISubmarine* boat, AICommander* group, int32_t need)
{
    SPlot* plot = m_pUnit->GetPlot();
    SObject* body = m_pUnit->GetPhysicsObject();
    if (!plot || !body)
        return;
    const SGeoPosition own = body->GetGeoPosition(true);
    bool anyHostile = false;
    SContact* escort = nullptr;
    // Starts above EVASION_CLEAR_RANGE, so finding no escort passes the stand-down test below. The
    // strict comparison also leaves out escorts at 100 km or more.
    float nearest = NO_ESCORT_RANGE;
    for (SContact* c = plot->GetFirstContact(); c; c = c->GetNext()) {
        if (c->m_uFlags & CONTACT_DESTROYED)
            continue;
        if (ClassifyContact(c) != TAC_FOF_ENEMY)
            continue;
        anyHostile = true;
        int32_t kind = 0;
        // A ship known only by its category comes out of GetActorKind as kind 1 and is passed over
        // here, though it has already counted as hostile.
        if (!GetActorKind(c, &kind) || kind != 3)
            continue;
        float range = 0.0f, err = 0.0f;
        c->GetSlantRange(&range, &err, own);
        if (range < nearest) {
            nearest = range;
            escort = c;
        }
    }

    bool evade = false;
    if (escort) {
        float escortSpeed = 0.0f, err = 0.0f;
        escort->GetSpeed(&escortSpeed, &err);
        const float bearing = BearingTo(own, escort->m_estimate);
        const float depth = (float)-own.GetHeight();
        // An escort seen standing still never comes over the boat.
        float t = std::numeric_limits<float>::infinity(), heading = 0.0f;
        if (escortSpeed > 0.0f)
            SolveOffsetIntercept(&t, &heading, escortSpeed, nearest, bearing, body->GetSpeed(),
                body->GetHeading(false), depth);
        if (m_uOptions & 1u)
            LogPrintf("[%p] Sub should evade, nearby screen\n", (void*)this);
        // Five seconds are taken off as a margin. For a deep boat an intercept in 34 s becomes 29
        // and triggers evasion, while one in 36 s becomes 31 and does so only if the escort is
        // nearer than 200. Infinity stays infinity, so a standing escort counts by range alone.
        t -= 5.0f;
        const bool deep = depth > SUnitGroup::GetSurfaceDepth(m_pUnit) + 3.5f;
        evade = deep ? (t < 30.0f || nearest < 200.0f) : (t < 45.0f || nearest < 500.0f);
    }

    if (!evade) {
        // An escort outside the danger limits but within 10 km changes nothing: the boat neither
        // manoeuvres nor stands down.
        if ((!anyHostile || nearest > EVASION_CLEAR_RANGE) && !IsSubmerged()) {
            boat->SetDepth(0.0f);
            m_nActionState = CAPTAIN_ON_PATROL;
            if (m_uOptions & 1u)
                LogPrintf("[%p] sub turning off evasion...\n", (void*)this);
        }
        return;
    }

    AINavigator* nav = boat->GetNavigator();
    // A boat with almost no way on hardly answers its rudder, so it is given speed before the
    // turn.
    if (nav->GetOrderedThrottle() < 0.1f)
        nav->SetThrottle(0.4f, true);
    const int r = (int)((unsigned)GetRandom() % 6u);
    // The draw sets both side and size: 0 gives no turn, 1 and 2 give -10 and -20 degrees, and 3,
    // 4 and 5 give +30, +40 and +50.
    const float turn = (r < 3 ? -1.0f : 1.0f) * (float)r * TEN_DEGREES;
    nav->TurnBy(turn, true);
    const float depth = EvasionDepth(EVADE_RANDOM);
    // The depth is left alone when charging needs it or when EvasionDepth returns 0; the turn is
    // made all the same.
    if (need == 0 && depth > 0.0f)
        boat->SetDepth(depth);
    // Keeps Update from starting another manoeuvre, since it looks for CAPTAIN_EVADE only, until
    // the navigator's report sets that state again.
    group->m_nActionState = CAPTAIN_EVADE_ACTIVE;
    if (m_uOptions & 1u)
        LogPrintf("  turning %.3f and changing depth to %.1f\n", turn / DEG, depth);
}

void AITacSubmarine::HandleGroupEvent(uint32_t id, intptr_t data, intptr_t param)
{
    if (!m_pUnit || !m_pUnitAI || !m_pCmdr)
        return;
    // States that leave the trigger at 0 still put the question to the doctrine below.
    uint32_t trigger = 0;
    switch (m_nActionState) {
    case CAPTAIN_ON_PATROL:
        if (id == AIMSG_CONTACT_REPORT && data)
            trigger = reinterpret_cast<const AICaptainContactReport*>(data)->byFlag ? TRIGGER_RESOLVES_ENEMY
                                                                                    : TRIGGER_CONTACT_UNKNOWN;
        else if (id == AIMSG_CAPTAIN_4058 && data)
            trigger = TRIGGER_CONTACT_REPORT;
        break;
    case CAPTAIN_INVESTIGATING:
        if (id == AIMSG_RESOLVED_ENEMY)
            trigger = TRIGGER_RESOLVES_ENEMY;
        else if (id == AIMSG_BREAK_OFF)
            trigger = TRIGGER_RESOLVES_FRIENDLY;
        break;
    case CAPTAIN_SHADOWING:
    case 11:
    case CAPTAIN_EVADE:
    case CAPTAIN_EVADE_ACTIVE:
        break;
    default:
        AITacBasicVessel::HandleGroupEvent(id, data, param);
        break;
    }
    AIDecisionRequest request;
    request.uComposition = COMPOSITION;
    request.uTrigger = trigger;
    AIDecisionResult result;
    const bool decided = AskDecision(&request, &result) && result.pChain;
    if (!decided) {
        // The event lives on the stack, so the group must read or copy it before OnMessage
        // returns.
        AISubmarineEvent event = { id, data };
        if (m_pCmdr)
            m_pCmdr->OnMessage((intptr_t)this, AIMSG_SUB_RECORD, (intptr_t)&event);
        return;
    }
    // With the player in command the doctrine has been asked, but its suggestion is not carried
    // out.
    if (m_uFlags & OVERRIDDEN)
        return;
    const AIContactSnapshot snapshot = SnapshotOf(id, data);
    ActOnSuggestion(&result, data ? &snapshot : nullptr, (int32_t)trigger);
}

bool AITacSubmarine::AddDoctrineOrders(AIOrder* first)
{
    return QueueDoctrineOrders(first, COMPOSITION);
}

bool AITacSubmarine::OnDoctrineRecord(const int32_t* words)
{
    const AIDoctrineActionRecord* record = reinterpret_cast<const AIDoctrineActionRecord*>(words);
    if (!record || !m_pUnitAI || !m_pUnit)
        return false;
    // Only the low 24 bits tell the course kind: 0x01000003 gives 3 and goes to the base class.
    // Any other action gets 0 and is queued below.
    const int32_t courseKind = record->nActionKind == ACTION_COURSE ? record->nParam1 & 0xFFFFFF : 0;
    if (courseKind >= 1 && courseKind <= 8)
        return AITacBasicVessel::OnDoctrineRecord(words);
    void* copy = std::malloc(sizeof *record);
    AIOrder* order = new (std::nothrow) AIOrder();
    // Either allocation can fail alone. Both free and delete accept null, so one path releases
    // whichever succeeded.
    if (!copy || !order) {
        std::free(copy);
        delete order;
        return false;
    }
    // The order outlives this call, so it carries its own copy of the record, marked as owned by
    // the order.
    std::memcpy(copy, record, sizeof *record);
    order->m_eOrder = AI_ORDER_DOCTRINE_ACTION;
    order->m_nValue1 = (intptr_t)copy;
    order->m_uFlags |= ORDER_OWNS_VALUE1;
    // Joins the step already pending at the head of the interrupt list, or starts a new entry when
    // there is none.
    if (AIOrder* step = m_orders.m_interrupt.PendingStepAt(0))
        m_orders.AddSibling(step, order);
    else
        m_orders.Add(2, order);
    return true;
}

bool AITacSubmarine::OnKind203(AIOrder* order)
{
    if (!order || !m_pUnit || !m_pUnitAI)
        return false;
    float course = 0.0f;
    if (!m_pUnitAI->CourseOffContact(order, &course))
        return false;
    m_pUnitAI->OnMessage((intptr_t)this, AIMSG_HEADING, AIScaled(course));
    return true;
}

void AITacSubmarine::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    if (!m_pUnit)
        return;
    AICommander* group = dynamic_cast<AICommander*>(m_pCmdr);
    AISubmarine* boat = GetSubmarine();
    switch (id) {
    case AIMSG_NAV_REPORT:
    case AIMSG_NAV_HEADING_REACHED:
        if (group) {
            if (id == AIMSG_NAV_REPORT) {
                if (IsSubmerged()) {
                    AITacBasicVessel::OnMessage(sender, AIMSG_EVASION_REPORT, param);
                    if (boat && SnorkelDepthReached(param))
                        Snorkel(boat);
                } else if (boat)
                    boat->SetDiesels(true);
            }
            // The manoeuvre is over, so the next due Update may start another. The return keeps
            // the report from reaching the base class under its own id.
            if (group->m_nActionState == CAPTAIN_EVADE_ACTIVE) {
                group->m_nActionState = CAPTAIN_EVADE;
                return;
            }
        }
        AITacBasicVessel::OnMessage(sender, id, param);
        return;
    case AIMSG_ASW_REQUEST: {
        if (m_uFlags & OVERRIDDEN || !param || !group || !boat)
            return;
        const AIContactNote* note = reinterpret_cast<const AIContactNote*>(param);
        const int32_t kind = note->aWords[1];
        AISubmarineNavigator* nav = dynamic_cast<AISubmarineNavigator*>(boat->GetNavigator());
        if ((kind != 2 && kind != 3) || !nav || !GetOwnPlot())
            return;
        float range = 0.0f;
        SObject* body = m_pUnit->GetPhysicsObject();
        if (SContact* c = FindPlotContact(note->aWords[2])) {
            float err = 0.0f;
            if (body)
                c->GetSlantRange(&range, &err, body->GetGeoPosition(true));
        }
        // The range is still 0 when the contact is not on the plot or the boat has no body, and
        // the first test drops those cases. Written as a negation, it drops a NaN too.
        if (!(range > 0.0f) || range >= ESCORT_ALERT_RANGE)
            return;
        if (IsSubmerged()) {
            // Sets the state only; a later look in Update does the manoeuvring. A manoeuvre under
            // way is not disturbed.
            if (group->m_nActionState != CAPTAIN_EVADE && group->m_nActionState != CAPTAIN_EVADE_ACTIVE)
                group->m_nActionState = CAPTAIN_EVADE;
            return;
        }
        if (nav->IsDiving() && group->m_nActionState == CAPTAIN_EVADE_ACTIVE)
            return;
        // A boat that has to be on the surface to charge is not sent down, even with a warship
        // near.
        if (RechargeDecision(boat) == 2)
            return;
        const float depth = EvasionDepth(EVADE_PERISCOPE);
        if (depth > 0.0f) {
            boat->SetDepth(depth);
            group->m_nActionState = CAPTAIN_EVADE_ACTIVE;
        }
        return;
    }
    default:
        AITacBasicVessel::OnMessage(sender, id, param);
        return;
    }
}
