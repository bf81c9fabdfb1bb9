/*
 * Steers a unit by turning orders into a heading for the unit and a throttle for its propulsion.
 * Bits of m_uOfficerFlags hold the mode: moving to a destination, keeping station or attacking,
 * and the calls that start one clear the others. Orders arrive through OnMessage or direct calls
 * and end in ComeToHeading and SetThrottle, which refuse while the navigator is overridden. The
 * target, station order and proximity list hold contact pointers, so ForgetContact and
 * RebindContacts must run when a contact goes or the plot changes. LookForGuide restores a lost
 * guide, which StationPoint needs.
 */
#include "ai/AINavigator.h"

#include "ai/AIMessages.h"
#include "ai/AIOrder.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "engine/RVector3.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <utility>

// ---------------------------------------------------------------------------
// Station order

bool AIStationOrder::SetOnUnit(SContact* contact, int32_t id, float r, float b)
{
    // Either a contact or a positive id is enough: with the id alone the guide stays null until
    // LookForGuide finds it in the plot.
    if (!contact && id < 1)
        return false;
    m_pGuide = contact;
    m_nGuideId = id;
    m_fRange = r;
    m_fBearing = b;
    m_pGroup = nullptr;
    m_fOuterRange = 0.0f;
    m_fWidth = 0.0f;
    m_nKind = STATION_ON_UNIT;
    return true;
}

void AIStationOrder::Clear(int32_t id)
{
    m_nGuideId = id;
    m_pGuide = nullptr;
    m_pGroup = nullptr;
    m_nKind = STATION_ON_UNIT;
}

bool AIStationOrder::SetInGroup(SUnitGroup* group, const AIStationRecord* record)
{
    if (!group || !record)
        return false;
    m_pGroup = group;
    m_nKind = STATION_IN_GROUP;
    m_fRange = record->fInnerRange;
    m_fOuterRange = record->fOuterRange;
    // The record gives the middle of the sector, while the order stores its starting edge: centre
    // 1.0 and width 0.5 give 0.75. StationPoint adds half the width back and returns to 1.0.
    m_fBearing = record->fCentreBearing - 0.5f * record->fWidth;
    m_fWidth = record->fWidth;
    return true;
}

// Bit 0 of the kind tells the two orders apart: set, the station hangs on a contact; clear, on a
// group. StationPoint branches on the same bit and does not check the pointer itself.
bool AIStationOrder::HasGuide() const
{
    return (m_nKind & 1) ? m_pGuide != nullptr : m_pGroup != nullptr;
}

// ---------------------------------------------------------------------------
// Proximity list

int AIProximityList::Find(const SContact* contact) const
{
    for (int i = 0; i < m_nCount; ++i)
        if (m_aEntries[i].pContact == contact)
            return i;
    return -1;
}

void AIProximityList::Insert(SContact* contact, float range)
{
    int at = 0;
    // The list runs from nearest to farthest, and a contact at equal range goes behind those
    // already there: 200 put into 100, 200, 300 lands at index 2.
    while (at < m_nCount && !(m_aEntries[at].fRange > range))
        ++at;
    // A full list takes a contact nearer than its last entry, which then drops out; one that is
    // not nearer is left off.
    if (at >= SIZE)
        return;
    // Everything from the insertion point moves down one, countdowns too; the
    // inserted position keeps the countdown it had.
    for (int i = std::min(m_nCount, SIZE - 1); i > at; --i)
        m_aEntries[i] = m_aEntries[i - 1];
    m_aEntries[at].pContact = contact;
    m_aEntries[at].fRange = range;
    if (m_nCount < SIZE)
        ++m_nCount;
}

void AIProximityList::Update(SContact* contact)
{
    if (!contact)
        return;
    float range = 0.0f;
    if (m_pOwnUnit && m_pOwnUnit->GetPhysicsObject())
        contact->GetSlantRange(&range, nullptr, m_pOwnUnit->GetPhysicsObject()->GetGeoPosition(true));
    int i = Find(contact);
    if (i < 0) {
        Insert(contact, range);
        return;
    }
    m_aEntries[i].fRange = range;
    // The rest of the list is already in order, so moving the one changed entry is enough: 300
    // falling to 150 in 100, 200, 300 needs one swap. Whole entries are swapped, so a countdown
    // travels with its contact.
    while (i > 0 && m_aEntries[i - 1].fRange > m_aEntries[i].fRange) {
        std::swap(m_aEntries[i - 1], m_aEntries[i]);
        --i;
    }
    while (i + 1 < m_nCount && m_aEntries[i + 1].fRange < m_aEntries[i].fRange) {
        std::swap(m_aEntries[i + 1], m_aEntries[i]);
        ++i;
    }
}

void AIProximityList::Clear()
{
    for (Entry& e : m_aEntries) {
        e.pContact = nullptr;
        e.fRange = 0.0f;
    }
    m_nCount = 0;
}

// ---------------------------------------------------------------------------
// Navigator

AINavigator::AINavigator()
{
    m_AttackTimer.Set(2.0f);
    m_StationTimer.Set(2.0f);
}

AINavigator::AINavigator(const AINavigator& other) = default;

AINavigator::~AINavigator() = default;

void AINavigator::Update(float) { }

bool AINavigator::Initialize(SUnit*, uint32_t)
{
    return false;
}

bool AINavigator::Query4(intptr_t)
{
    return false;
}

bool AINavigator::LoadOrders(UProfile*, const char*, bool)
{
    return false;
}

bool AINavigator::Query10(intptr_t)
{
    return true;
}

// The station order and the proximity list keep own-unit pointers of their own, which must change
// together with the officer's; the list measures its ranges from that pointer.
void AINavigator::SetUnit(SUnit* unit)
{
    AIOfficer::SetUnit(unit);
    m_StationOrder.m_pOwnUnit = unit;
    m_Proximity.m_pOwnUnit = unit;
}

int32_t AINavigator::GetTelegraph()
{
    return 0;
}

bool AINavigator::ComeToHeading(float heading)
{
    if (IsOverridden())
        return false;
    LogPrintf("  [%p] ComeToHeading\n", (void*)this);
    const float h = WrapTwoPi(heading);
    m_uOfficerFlags |= NAV_TURNING;
    m_fOrderedHeading = h;
    if (m_pUnit)
        m_pUnit->SetHeadingHold(h, false);
    LogPrintf("    to %.5f\n", h);
    return true;
}

// Ends any move, station or attack first, so the heading stands as an order of its own.
// ComeToHeading alone leaves the mode bits set.
bool AINavigator::OrderHeading(float heading)
{
    m_uOfficerFlags &= ~(NAV_MOVING | NAV_STATION | NAV_ATTACK_KIND | NAV_STATION_PAUSED);
    return ComeToHeading(heading);
}

bool AINavigator::TurnBy(float offset, bool clearModes)
{
    if (!m_pUnit || !m_pUnit->GetPhysicsObject())
        return false;
    if (clearModes)
        m_uOfficerFlags &= ~(NAV_MOVING | NAV_STATION | NAV_ATTACK_KIND | NAV_STATION_PAUSED);
    // The offset counts from the body's present heading, not from the ordered one: at 6.0, an
    // offset of 0.5 gives 6.5, which wraps to about 0.217.
    return ComeToHeading(m_pUnit->GetPhysicsObject()->GetHeading(true) + offset);
}

bool AINavigator::SetThrottle(float throttle, bool remember)
{
    LogPrintf("SetThrottle() to %.3f, is %.3f\n", throttle, m_fOrderedThrottle);
    if (IsOverridden() || (m_uOfficerFlags & NAV_HELD) || !m_pPropulsion)
        return false;
    // Written so that a value that is not a number is refused too.
    if (!(throttle >= -1.0f && throttle <= 1.0f))
        return false;
    // Both must match: after a call with remember false the engines may run at another throttle
    // than the ordered one, and the order has to be sent again.
    if (throttle == m_fOrderedThrottle && throttle == m_pPropulsion->GetThrottle())
        return true;
    if (remember) {
        m_fOrderedThrottle = throttle;
        m_uOfficerFlags &= ~NAV_THROTTLE_CLEARED;
    }
    m_pPropulsion->SetThrottle(throttle);
    SUnitGroup* group = nullptr;
    if (IsGroupMoving(&group))
        group->SetSpeed(GetOrderedSpeed());
    return true;
}

// With keepCurrent the telegraph setting is the last choice: a nonzero ordered throttle stays, and
// with an ordered 0 and engines at 0.4 the 0.4 becomes the order. Engines at 0.1 are below the
// limit, so the setting applies.
bool AINavigator::SetTelegraph(int32_t setting, bool keepCurrent)
{
    if (IsOverridden())
        return false;
    if (keepCurrent) {
        if (m_fOrderedThrottle != 0.0f)
            return true;
        // Engines already running at a useful speed keep it.
        if (m_pPropulsion && m_pPropulsion->GetThrottle() >= 0.15f) {
            m_fOrderedThrottle = m_pPropulsion->GetThrottle();
            return true;
        }
    }
    return SetThrottle(SPropulsion::TelegraphToThrottle(setting), true);
}

float AINavigator::GetOrderedSpeed()
{
    return m_pPropulsion ? m_pPropulsion->ThrottleToSpeed(m_fOrderedThrottle) : 0.0f;
}

bool AINavigator::MoveTo(const SGeoPosition& destination, int32_t telegraph, float radiusSq, bool keepSpeed)
{
    if (IsOverridden())
        return false;
    // Speed left over from station keeping or an attack is not kept. The old mode must be read
    // here, before the flags are cleared below.
    keepSpeed = keepSpeed && !(m_uOfficerFlags & (NAV_STATION | NAV_ATTACK_KIND | NAV_STATION_PAUSED));
    SUnitGroup* group = nullptr;
    const bool groupMoving = IsGroupMoving(&group);
    m_Destination = destination;
    m_uOfficerFlags &= ~(NAV_STATION | NAV_ATTACK_KIND | NAV_STATION_PAUSED | NAV_ZIGZAG_BITS);
    m_uOfficerFlags |= NAV_MOVING;
    SGeoPosition own;
    GetOwnPosition(&own);
    LogPrintf("WP: [%p] at %.3f %.3f to go to %.3f %.3f\n", (void*)this, own.GetLongitude(),
        own.GetLatitude(), destination.GetLongitude(), destination.GetLatitude());
    const float bearing = BearingTo(own, m_Destination);
    SetTelegraph(telegraph, keepSpeed);
    ComeToHeading(bearing);
    m_fArrivalRadiusSq = radiusSq;
    // SetTelegraph may keep the throttle and never reach SetThrottle, so the group's speed is set
    // here too.
    if (groupMoving) {
        group->SetCourse(bearing);
        group->SetSpeed(GetOrderedSpeed());
    }
    return true;
}

// The bearing is worked out anew from the present position, so it can differ from the ordered
// heading. Outside a move it returns false and writes nothing; AIGroupCmdr::TakeGuideMotion relies
// on this to pass over guides that are not under way.
bool AINavigator::GetMoveToInfo(float* speed, float* bearing)
{
    if (!(m_uOfficerFlags & NAV_MOVING))
        return false;
    SGeoPosition own;
    GetOwnPosition(&own);
    if (bearing)
        *bearing = BearingTo(own, m_Destination);
    if (speed)
        *speed = GetOrderedSpeed();
    return true;
}

bool AINavigator::KeepStationOnUnit(SContact* contact, int32_t unitId, float r, float b, bool start)
{
    // Id 0 empties the order. The unit's own id makes it its own guide, stored without a contact;
    // for another unit the contact may be null as long as the id is positive.
    if (unitId == 0)
        m_StationOrder.Clear(0);
    else if (m_pUnit && unitId == m_pUnit->GetID())
        m_StationOrder.SetOnUnit(nullptr, unitId, r, b);
    else if (!m_StationOrder.SetOnUnit(contact, unitId, r, b))
        return false;
    if (start)
        StartStationKeeping();
    return true;
}

bool AINavigator::KeepStationInGroup(SUnitGroup* group, const AIStationRecord* record, bool start)
{
    if (!m_StationOrder.SetInGroup(group, record))
        return false;
    if (start)
        StartStationKeeping();
    return true;
}

bool AINavigator::StartStationKeeping()
{
    m_StationTimer.Set(1.0f);
    m_uOfficerFlags &= ~(NAV_MOVING | NAV_ATTACK_KIND | NAV_STATION_PAUSED | NAV_ZIGZAG_BITS);
    m_uOfficerFlags |= NAV_STATION;
    return true;
}

// The first matching bit decides how the course is solved, and depth charges fall through to the
// last branch, which leaves m_fInterceptTime as it was. The kind goes straight into the flags, so
// it must be one of the NAV_ATTACK bits.
bool AINavigator::StartAttack(SContact* contact, uint32_t kind, bool)
{
    if (!m_pCmdr || !contact || !m_pUnit || !m_pUnit->GetPhysicsObject())
        return false;
    SObject* body = m_pUnit->GetPhysicsObject();
    m_pTarget = contact;
    m_uOfficerFlags
        = (m_uOfficerFlags & ~(NAV_MOVING | NAV_STATION | NAV_ATTACK_KIND | NAV_ZIGZAG_BITS)) | kind;
    float course = m_fOrderedHeading, time = 0.0f;
    int32_t targetId = 0;
    if (kind & NAV_ATTACK_DIVE_APPROACH) {
        float angle = 1.0472f;
        m_pUnit->SolveInterceptWithTurn(contact, true, 600.0f, &course, &angle, &time);
        LogPrintf("[%p] starting DB_1\n", (void*)this);
    } else if (kind & NAV_ATTACK_DIVE) {
        float angle = body->GetPitch(true);
        m_pUnit->SolveInterceptWithTurn(contact, true, 600.0f, &course, &angle, &time);
        LogPrintf("[%p] starting DB_2\n", (void*)this);
    } else if (kind & NAV_ATTACK_LEVEL) {
        m_pUnit->SolveIntercept(contact, &course, &time);
        LogPrintf("[%p] starting high level run\n", (void*)this);
    } else if (kind & NAV_ATTACK_STRAFE) {
        m_pUnit->SolveIntercept(contact, &course, &time);
        LogPrintf("[%p] starting strafing run\n", (void*)this);
    } else if (kind & NAV_ATTACK_PURSUIT) {
        const float speed = std::max(GetOrderedSpeed(), 5.0f);
        m_pUnit->SolveInterceptAtSpeed(contact, 0.0f, speed, &course, &time);
        m_uOfficerFlags &= ~NAV_APPROACH_PHASES;
        contact->GetUnitId(&targetId);
        LogPrintf("[%p] simple intercept on %d\n", (void*)this, targetId);
    } else if (kind & NAV_ATTACK_TORPEDO) {
        m_pUnit->SolveInterceptWithDelay(contact, 500.0f, 30.0f, &course, &time);
        LogPrintf("[%p] starting torpedo bombing run\n", (void*)this);
    } else {
        float pitch = 0.0f, unused = 0.0f;
        m_pUnit->SolveInterceptWithPitch(contact, body->GetSpeed(), &course, &pitch, &unused);
        LogPrintf("[%p] starting generic intercept\n", (void*)this);
        ComeToHeading(course);
        return true;
    }
    m_fInterceptTime = time;
    ComeToHeading(course);
    return true;
}

bool AINavigator::ExecuteAttackOrder(int32_t unitId, int32_t value, uint32_t kind)
{
    if (!m_pOwner || !m_pUnit || !m_pUnit->GetPlot())
        return false;
    SContact* contact = m_pUnit->GetPlot()->FindContactByUnitId(unitId, 0);
    if (!contact)
        return false;
    switch (kind) {
    case AIMSG_DC_ATTACK:
        return StartAttack(contact, NAV_ATTACK_DEPTH_CHARGE, true);
    case AIMSG_ATTACK_400:
        return StartAttack(contact, NAV_ATTACK_DIVE_APPROACH, true);
    case AIMSG_ATTACK_1000:
        return StartAttack(contact, NAV_ATTACK_LEVEL, true);
    case AIMSG_ATTACK_2000:
        return StartAttack(contact, NAV_ATTACK_TORPEDO, true);
    case AIMSG_ATTACK_4000:
        return StartAttack(contact, NAV_ATTACK_STRAFE, true);
    case AIMSG_ATTACK_8000:
        return StartAttack(contact, NAV_ATTACK_PURSUIT, true);
    case AIMSG_ATTACK_ORDER: {
        // The unit AI picks a manoeuvre course against the contact.
        float course = 0.0f, second = 0.0f;
        if (!m_pOwner->ChooseManeuverCourse(201, contact, &course, &second))
            return false;
        return OrderHeading(course);
    }
    default: {
        SGeoPosition own;
        GetOwnPosition(&own);
        float bearing = 0.0f;
        contact->GetBearing(&bearing, nullptr, own);
        // The value is an angle scaled for the message and added to the contact's bearing: half of
        // AI_MSG_SCALE steers 0.5 radians to one side of it.
        return OrderHeading(bearing + (float)value / AI_MSG_SCALE);
    }
    }
}

void AINavigator::ForgetContact(SContact* contact)
{
    if (!m_pOwner || !contact)
        return;
    if (contact == m_StationOrder.m_pGuide) {
        // The pointer goes before the owner is told, so whatever the report sets off no longer
        // meets this contact as guide. The guide's id stays, and LookForGuide can search with it.
        m_StationOrder.m_pGuide = nullptr;
        m_pOwner->OnMessage((intptr_t)this, AIMSG_NAV_REPORT2, 0);
        m_uOfficerFlags &= ~(NAV_STATION | NAV_ATTACK_KIND | NAV_STATION_PAUSED);
    }
    if (contact == m_pTarget) {
        m_pTarget = nullptr;
        m_uOfficerFlags &= ~(NAV_ATTACK_KIND | NAV_STATION_PAUSED);
    }
    // Entries are emptied in place: count, ranges and order stay, so a null contact can stand
    // inside the list.
    for (AIProximityList::Entry& e : m_Proximity.m_aEntries)
        if (e.pContact == contact)
            e.pContact = nullptr;
}

namespace {

// The same unit's contact in the new plot; null when the new plot has none.
// A contact that tracks no unit stays as it is.
SContact* Rebind(SContact* contact, SPlot* plot)
{
    if (!contact || !contact->GetUnit())
        return contact;
    return plot->FindContactByUnitId(contact->GetUnit()->GetID(), 0);
}

} // namespace

// An old contact is asked for its unit to find its counterpart, so this must run while the old
// plot's contacts still exist.
void AINavigator::RebindContacts(SPlot* plot)
{
    if (!plot)
        return;
    m_pTarget = Rebind(m_pTarget, plot);
    for (AIProximityList::Entry& e : m_Proximity.m_aEntries)
        e.pContact = Rebind(e.pContact, plot);
    // The guide came from the old plot too and would be left dangling; it is
    // found again by its id, as station keeping does when it has lost it.
    if (m_StationOrder.m_pGuide)
        m_StationOrder.m_pGuide = m_StationOrder.m_nGuideId >= 1
            ? plot->FindContactByUnitId(m_StationOrder.m_nGuideId, 0)
            : Rebind(m_StationOrder.m_pGuide, plot);
}

uint32_t AINavigator::HandOverMessage(uint32_t mode)
{
    if (mode & NAV_ATTACK_DEPTH_CHARGE)
        return AIMSG_DC_ATTACK;
    if (mode & NAV_ATTACK_TORPEDO)
        return AIMSG_ATTACK_2000;
    if (mode & NAV_ATTACK_DIVE_APPROACH)
        return AIMSG_ATTACK_400;
    if (mode & NAV_ATTACK_DIVE)
        return AIMSG_ATTACK_800;
    if (mode & NAV_ATTACK_LEVEL)
        return AIMSG_ATTACK_1000;
    if (mode & NAV_ATTACK_STRAFE)
        return AIMSG_ATTACK_4000;
    return 0;
}

bool AINavigator::HandOverTo(AINavigator* other)
{
    if (!other || other == this)
        return false;
    // The other navigator drops its own modes first. A move or an attack is then started there,
    // while a station is not passed on; in that case throttle and heading are all it gets.
    other->m_uOfficerFlags &= ~(NAV_MOVING | NAV_STATION | NAV_ATTACK_KIND);
    if (m_uOfficerFlags & NAV_MOVING) {
        other->MoveTo(m_Destination, 3, m_fArrivalRadiusSq, true);
    } else if (m_uOfficerFlags & NAV_ATTACK_KIND) {
        int32_t targetId = 0;
        if (m_pTarget)
            m_pTarget->GetUnitId(&targetId);
        if (targetId < 1)
            return false;
        // The target is looked up again by unit id on the other side, so the message carries the
        // other navigator's contact and not this one's.
        SContact* contact = other->FindContact(targetId);
        if (!contact)
            return false;
        if (const uint32_t message = HandOverMessage(m_uOfficerFlags))
            other->OnMessage((intptr_t)this, message, (intptr_t)contact);
    }
    other->SetThrottle(m_fOrderedThrottle, true);
    other->ComeToHeading(m_fOrderedHeading);
    return true;
}

void AINavigator::GetStatus(AINavigatorStatus* status) const
{
    if (!status)
        return;
    *status = AINavigatorStatus();
    // Bits 0, 1 and 8 to 15 are reported. The two float fields carry a position during a move but
    // bearing and range on station, so readers must look at the mode first.
    status->uMode = m_uOfficerFlags & 0xFF03u;
    if (m_uOfficerFlags & NAV_MOVING) {
        status->fLongitudeOrBearing = (float)m_Destination.GetLongitude();
        status->fLatitudeOrRange = (float)m_Destination.GetLatitude();
    } else if (m_uOfficerFlags & NAV_ATTACK_KIND) {
        status->pTarget = m_pTarget;
    } else if (m_uOfficerFlags & NAV_STATION) {
        status->fLongitudeOrBearing = m_StationOrder.m_fBearing;
        status->fLatitudeOrRange = m_StationOrder.m_fRange;
        status->pTarget = m_pTarget;
    }
}

// Gives -1 unless every required bit is set. The comparisons are written so that a value that is
// not a number ends up as INT32_MAX; 2147483520 is the largest float below 2 to the power 31,
// where the cast would overflow. A time of 90.7 becomes 90.
int32_t AINavigator::GetInterceptTime(uint32_t requiredBits) const
{
    if (requiredBits && (m_uOfficerFlags & requiredBits) != requiredBits)
        return -1;
    // An intercept out of reach is solved as an endless time.
    const float t = m_fInterceptTime;
    if (!(t > -2147483520.0f))
        return t < 0.0f ? INT32_MIN : INT32_MAX;
    if (!(t < 2147483520.0f))
        return INT32_MAX;
    return (int32_t)t;
}

// During a move the unit counts as its own guide. A station in a group has no guide unit: the
// result is false and the id 0.
bool AINavigator::GetStationGuideId(int32_t* id) const
{
    if (id)
        *id = 0;
    if (!(m_StationOrder.m_nKind & 1))
        return false;
    if (id)
        *id = (m_uOfficerFlags & NAV_MOVING) && m_pUnit ? m_pUnit->GetID() : m_StationOrder.m_nGuideId;
    return true;
}

bool AINavigator::GetOwnPosition(SGeoPosition* position) const
{
    if (!m_pUnit || !m_pUnit->GetPhysicsObject() || !position)
        return false;
    m_pUnit->GetPhysicsObject()->GetGeoPosition(*position, true);
    return true;
}

bool AINavigator::IsGroupMoving(SUnitGroup** group) const
{
    SUnitGroup* g = m_pUnit ? m_pUnit->GetGroup() : nullptr;
    if (group)
        *group = g;
    if (!g)
        return false;
    // The top group's state decides, so a subgroup asks upwards instead of reading its own flag.
    if (g->GetParent())
        return g->IsTopGroupMoving();
    return (g->GetFlags() & GROUP_FLAG_GROUP_MOVEMENT) != 0;
}

bool AINavigator::SetRangeTrigger(int32_t metres, bool needTarget)
{
    if (needTarget && !m_pTarget)
        return false;
    m_uOfficerWord = (uint32_t)metres;
    return true;
}

float AINavigator::ZigzagHeading(float heading)
{
    if (m_nZigzagPeriod == 0 || !(m_uOfficerFlags & NAV_ZIGZAG))
        return heading;
    m_ZigzagTimer.Set((float)m_nZigzagPeriod);
    // The side changes with every turn: heading 1.0 with amplitude 0.3 gives 1.3, then 0.7, then
    // 1.3 again. The argument must be the base heading, not the last result.
    if (!(m_uOfficerFlags & NAV_ZIGZAG_SIDE)) {
        m_uOfficerFlags |= NAV_ZIGZAG_SIDE;
        return heading + m_fZigzagAmplitude;
    }
    m_uOfficerFlags &= ~NAV_ZIGZAG_SIDE;
    return heading - m_fZigzagAmplitude;
}

// The meaning of param depends on the id: a switch, a number, or a pointer to a contact, order or
// record. A pointer is cast back to the type its id implies, so senders must keep to that pairing.
void AINavigator::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    switch (id) {
    case AIMSG_HELM:
        // The helm goes to the player (the navigator stops steering) or back.
        if (param == 0) {
            SetFlag4(false);
        } else {
            m_uOfficerFlags &= ~(NAV_MOVING | NAV_TURNING);
            SetFlag4(true);
        }
        break;
    case AIMSG_NAV_HOLD_MODE:
        m_uOfficerFlags = param ? (m_uOfficerFlags | NAV_HELD) : (m_uOfficerFlags & ~NAV_HELD);
        break;
    case AIMSG_NAV_CLEAR_ALL:
        m_uOfficerFlags &= ~(NAV_MOVING | NAV_STATION | NAV_ATTACK_KIND);
        break;
    case AIMSG_NAV_CLEAR_STATION:
        m_uOfficerFlags &= ~(NAV_STATION | NAV_ATTACK_KIND);
        break;
    case AIMSG_DC_ATTACK:
    case AIMSG_ATTACK_400:
    case AIMSG_ATTACK_800:
    case AIMSG_ATTACK_1000:
    case AIMSG_ATTACK_2000:
    case AIMSG_ATTACK_4000:
    case AIMSG_ATTACK_8000: {
        // Indexed by the distance from AIMSG_DC_ATTACK, so the ids must stay in this sequence; the
        // 0 fills the place of an id that this case does not list.
        static const uint32_t kinds[] = { NAV_ATTACK_DEPTH_CHARGE, 0, NAV_ATTACK_DIVE_APPROACH,
            NAV_ATTACK_DIVE, NAV_ATTACK_LEVEL, NAV_ATTACK_TORPEDO, NAV_ATTACK_STRAFE, NAV_ATTACK_PURSUIT };
        if (param)
            StartAttack(reinterpret_cast<SContact*>(param), kinds[id - AIMSG_DC_ATTACK], true);
        break;
    }
    case AIMSG_KEEP_FORMATION_STATION: {
        // A unit information order whose six extra words are the station.
        const AIOrder* order = reinterpret_cast<const AIOrder*>(param);
        if (!order || order->m_eOrder != ORDER_KIND_UNIT_INFO)
            break;
        const AIOrderUnitInfo* info = static_cast<const AIOrderUnitInfo*>(order);
        AIStationRecord record;
        std::memcpy(&record, info->m_aExtra, sizeof(record));
        KeepStationInGroup(reinterpret_cast<SUnitGroup*>(sender), &record, true);
        break;
    }
    case AIMSG_PANIC:
        m_uOfficerFlags = param ? (m_uOfficerFlags | NAV_PANIC) : (m_uOfficerFlags & ~NAV_PANIC);
        break;
    case AIMSG_PAUSE_STATION:
        m_uOfficerFlags
            = param ? (m_uOfficerFlags | NAV_STATION_PAUSED) : (m_uOfficerFlags & ~NAV_STATION_PAUSED);
        break;
    case AIMSG_ENGAGE_RANGE:
        SetRangeTrigger((int32_t)param, false);
        break;
    case AIMSG_KEEP_STATION: {
        const AIUnitStationRecord* record = reinterpret_cast<const AIUnitStationRecord*>(param);
        if (!record || !m_pUnit || !m_pUnit->GetPlot())
            break;
        SContact* guide = m_pUnit->GetPlot()->FindContactByUnitId(record->nGuideId, 0);
        if (guide
            && KeepStationOnUnit(guide, record->nGuideId, (float)record->nRange, record->fBearing, true))
            m_uOfficerFlags |= NAV_REPORT_ARRIVAL | NAV_NOT_ARRIVED;
        break;
    }
    case AIMSG_ARM_STOP:
        m_uOfficerFlags |= NAV_STOP_ARMED;
        break;
    case AIMSG_STOP:
        // A stop works only after AIMSG_ARM_STOP, and going aground disarms it again. Attack bits
        // are untouched.
        if (m_uOfficerFlags & NAV_STOP_ARMED)
            m_uOfficerFlags &= ~(NAV_MOVING | NAV_STATION);
        break;
    case AIMSG_PROXIMITY_UPDATE:
        if (param)
            m_Proximity.Update(reinterpret_cast<SContact*>(param));
        break;
    case AIMSG_PROXIMITY_CLEAR:
        m_Proximity.Clear();
        break;
    case AIMSG_RESUME_STATION:
        m_uOfficerFlags &= ~NAV_STATION_PAUSED;
        break;
    case AIMSG_NAV_MODE_BIT:
        m_uOfficerFlags = param ? (m_uOfficerFlags | NAV_MARKED) : (m_uOfficerFlags & ~NAV_MARKED);
        break;
    case AIEVT_NAV_1003017:
        // The telegraph was rung on the bridge: the order is noted, the
        // engines already answer it.
        if (m_pPropulsion)
            m_fOrderedThrottle = SPropulsion::TelegraphToThrottle((int)param);
        break;
    case AIEVT_AGROUND:
        m_uOfficerFlags &= ~NAV_STOP_ARMED;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Station point

RVector3 AINavigator::HeadingVector(float heading, float length)
{
    // Heading 0 points along z and a quarter turn along x, so sine goes to x and cosine to z, the
    // reverse of the usual mathematical angle.
    return RVector3(length * std::sin(heading), 0.0f, length * std::cos(heading));
}

void AINavigator::LookForGuide()
{
    AIStationOrder& s = m_StationOrder;
    if (s.m_nGuideId < 1 || s.m_pGuide)
        return;
    if (SPlot* plot = GetPlot()) {
        LogPrintf("[%p] is looking for its guide!\n", (void*)this);
        s.m_pGuide = plot->FindContactByUnitId(s.m_nGuideId, 0);
        if (s.m_pGuide)
            LogPrintf("   !!! finally found it !!!\n");
    }
}

// Works out where the unit should be, in local coordinates, and stores the point with the course
// and speed of the guide or group. One of them must be set, as HasGuide tells.
bool AINavigator::StationPoint(const SGeoPosition& own, const RVector3& ownLocal, bool needHeight)
{
    AIStationOrder& s = m_StationOrder;
    RVector3 point;
    if (s.m_nKind & 1) {
        float range = 0.0f, bearing = 0.0f, course = 0.0f, speed = 0.0f, height = 0.0f;
        s.m_pGuide->GetRangeAndBearing(&range, nullptr, &bearing, nullptr, own);
        s.m_pGuide->GetCourse(&course, nullptr);
        s.m_pGuide->GetSpeed(&speed, nullptr);
        s.m_pGuide->GetHeight(&height, nullptr);
        // Own position plus range and bearing gives the guide; the station is then laid off
        // relative to the guide's course. A guide 1000 away on bearing 0, steering 0, with a
        // station at a quarter turn and range 200, gives own position plus 200 in x and 1000 in z.
        point = ownLocal + HeadingVector(bearing, range) + HeadingVector(course + s.m_fBearing, s.m_fRange);
        point.y = height;
        s.m_fGuideCourse = course;
        s.m_fGuideSpeed = speed;
    } else {
        SGeoPosition reference = s.m_pGroup->GetPosition();
        reference.UpdateLocal();
        RVector3 centre;
        reference.GetLocal(centre);
        const float course = s.m_pGroup->GetCourse();
        // Aims for the middle of the sector: ranges 400 and 600 give 500, on the centre bearing
        // turned with the group's course.
        const float middle = 0.5f * (s.m_fRange + s.m_fOuterRange);
        point = centre + HeadingVector(course + s.m_fBearing + 0.5f * s.m_fWidth, middle);
        point.y = ownLocal.y;
        s.m_fGuideCourse = course;
        s.m_fGuideSpeed = s.m_pGroup->GetSpeed();
    }
    // Checked before storing, so a result that is not finite leaves the last stored point in
    // place. Height counts only for callers that need it.
    if (!std::isfinite(point.x) || (needHeight && !std::isfinite(point.y)) || !std::isfinite(point.z))
        return false;
    s.m_fPointX = point.x;
    s.m_fPointHeight = point.y;
    s.m_fPointZ = point.z;
    return true;
}
