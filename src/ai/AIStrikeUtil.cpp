/*
 * Turns an attack plan into timed routes of firing points, so that weapons from several attackers
 * arrive close together. PlanStrikes drives it: BuildStrikes makes one entry per assignment,
 * chains the entries of an attacker into a route and groups those with the same target into
 * strikes; ScheduleStrikes then moves firing points and sets speeds until the arrival times agree,
 * and the routes go to the attackers' commanders. An entry points into an AIOrder tree, so entry
 * links and order links have to change together, as in LinkNext and CutAfter. Orders that were not
 * handed over are freed with their strike.
 */
#include "ai/AIStrikeUtil.h"

#include "ai/AIAttackPlan.h"
#include "ai/AICommander.h"
#include "ai/AIObject.h"
#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "engine/PLog.h"
#include "systems/SIntercept.h"
#include "systems/SProjectile.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double TWO_PI = 6.283185;
// Below this an attacker may as well spend its spare time on the way.
constexpr double STRIKE_SLOW_SPEED = 2.778;
// A contact older than this is no longer aimed at.
constexpr float STRIKE_STALE_CONTACT = 120.0f;

// The abort keeps the [[noreturn]] promise even if FatalError comes back; callers use the tested
// pointer straight after the check.
[[noreturn]] void StrikeFatal(const char* text, int line)
{
    FatalError(-1, text, line, KV_SOURCE_FILE, __TIMESTAMP__);
    std::abort();
}

double WorldNow()
{
    // World time, or 0 when there is no world; the times kept in entries are absolute on this
    // clock.
    return g_pWorld ? (double)g_pWorld->GetTime() : 0.0;
}

SPropulsion* PropulsionOf(SUnit* unit)
{
    return unit ? dynamic_cast<SPropulsion*>(unit->GetPropulsion()) : nullptr;
}

// Full-throttle speed.
float Vmax(SUnit* unit)
{
    SPropulsion* p = PropulsionOf(unit);
    return p ? p->ThrottleToSpeed(1.0f) : 0.0f;
}

// On false the output is left untouched, so callers must not read it.
bool UnitPosition(SUnit* unit, SGeoPosition* out)
{
    SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
    if (!body)
        return false;
    *out = body->GetGeoPosition(true);
    return true;
}

bool IsAirTarget(SContact* contact)
{
    uint32_t category = 0;
    contact->GetCategory(&category);
    return category == UNIT_CAT_AIRCRAFT || category == UNIT_CAT_ORDNANCE;
}

float ReachAgainst(SProjectile* ammo, SContact* contact)
{
    // Ordnance in flight counts as an air target as well, so a weapon is measured against it by
    // its air range.
    return IsAirTarget(contact) ? ammo->m_aRange[SProjectile::RANGE_AIR]
                                : ammo->m_aRange[SProjectile::RANGE_SURFACE];
}

// The known course and speed of a contact; what is not known counts as 0.
void KnownMotion(SContact* contact, bool withSpeedError, float* course, float* speed)
{
    *course = 0.0f;
    *speed = 0.0f;
    // Speed is of no use without a direction, so an unknown course leaves both values at 0 even
    // when the speed is known. With the course known, a speed of 10 and an error of 2,
    // withSpeedError gives 12.
    if (!(contact->m_uFlags & CONTACT_COURSE))
        return;
    contact->GetCourse(course, nullptr);
    if (contact->m_uFlags & CONTACT_SPEED) {
        float err = 0.0f;
        contact->GetSpeed(speed, &err);
        if (withSpeedError)
            *speed += err;
    }
}

// The weapon's run to a target seen at range r and bearing b: longer by the
// lead angle's path ratio when the target's motion is known.
float LeadCorrectedRange(SContact* contact, float weaponSpeed, float range, float bearing)
{
    float course = 0.0f, speed = 0.0f;
    if ((contact->m_uFlags & (CONTACT_COURSE | CONTACT_SPEED)) == (CONTACT_COURSE | CONTACT_SPEED)) {
        contact->GetCourse(&course, nullptr);
        contact->GetSpeed(&speed, nullptr);
    }
    float lead = 0.0f, ratio = 1.0f;
    // Motion that is not fully known goes in as a target at rest. A range of 10000 with a ratio of
    // 1.2 becomes a run of 12000; when there is no lead solution the plain range is returned.
    if (SolveLeadAngle(&lead, weaponSpeed, speed, course, bearing, &ratio))
        return range * ratio;
    return range;
}

void DeadReckonFrom(SContact* contact, const SGeoPosition& from, double when, float* range, float* bearing,
    float* rangeErr = nullptr)
{
    float re = 0.0f, be = 0.0f;
    *range = 0.0f;
    *bearing = 0.0f;
    // DeadReckon takes a time span, while callers pass an absolute time: at world time 500, a when
    // of 620 asks for the position 120 ahead.
    contact->DeadReckon(range, &re, bearing, &be, from, (float)(when - WorldNow()));
    if (rangeErr)
        *rangeErr = re;
}

// Takes an order out of a sibling chain headed by head; returns the new head.
AIOrder* UnlinkSibling(AIOrder* head, AIOrder* order)
{
    // Removing the head makes the rest the new chain. An order that is not in the chain leaves it
    // unchanged, and a removed order loses its sibling link so that it can be hooked in elsewhere.
    if (head == order) {
        AIOrder* rest = order->m_pSibling;
        order->m_pSibling = nullptr;
        return rest;
    }
    for (AIOrder* o = head; o; o = o->m_pSibling)
        if (o->m_pSibling == order) {
            o->m_pSibling = order->m_pSibling;
            order->m_pSibling = nullptr;
            break;
        }
    return head;
}

// Cuts the entry links and the order links on both sides of the joint. If the order link stayed,
// freeing this entry's tree would take the follower's orders with it, and a later LinkNext would
// abort. The attack order is tested because PlanStrikes clears it after handing the orders over.
void CutAfter(SPAIAttackOrder* entry)
{
    SPAIAttackOrder* o = entry->m_pNext;
    entry->m_pNext = nullptr;
    entry->m_pNextOrder = nullptr;
    if (entry->m_pAttackOrder)
        entry->m_pAttackOrder->m_pNext = nullptr;
    if (o) {
        o->m_pPrevious = nullptr;
        o->m_pPreviousOrder = nullptr;
    }
}

// The tree below the order goes with it, so links to orders that belong to someone else must be
// cut before this call.
void DropOrder(AIOrder* o)
{
    if (!o)
        return;
    o->DeleteTree();
    delete o;
}

// The list is created on first use and holds ids rather than pointers, so a unit that goes away
// leaves no dangling pointer behind.
std::vector<int32_t>& StrikeUnits()
{
    static std::vector<int32_t> s_units;
    return s_units;
}

} // namespace

// ---- Entries ---------------------------------------------------------------------------------

SPAIAttackOrder::~SPAIAttackOrder()
{
    // A speed order made by MakeAttackEntry hangs in no tree, so the entry frees it itself; a
    // borrowed one is a sibling of the waypoint and goes with that.
    if (m_bOwnSpeedOrder && m_pSpeedOrder)
        DropOrder(m_pSpeedOrder);
}

AIAttackPlan* SPAIAttackOrder::GetPlan() const
{
    // The strike order carries the plan's pointer in m_nValue1. The getters below all go through
    // here, so they return null once the attack order is gone.
    return m_pAttackOrder ? (AIAttackPlan*)m_pAttackOrder->m_nValue1 : nullptr;
}

AIPlanAssignment* SPAIAttackOrder::GetAssignment() const
{
    AIAttackPlan* plan = GetPlan();
    // The first assignment stands for the whole entry; BuildStrikes gives each entry a plan of its
    // own with exactly one.
    return plan ? plan->GetAssignments() : nullptr;
}

SContact* SPAIAttackOrder::GetTarget() const
{
    AIPlanAssignment* a = GetAssignment();
    return a ? a->m_pTarget : nullptr;
}

SProjectile* SPAIAttackOrder::GetProjectile() const
{
    AIPlanAssignment* a = GetAssignment();
    return a ? a->m_pAmmo : nullptr;
}

SUnit* SPAIAttackOrder::GetAttacker() const
{
    AIPlanAssignment* a = GetAssignment();
    return a ? a->m_pAttacker : nullptr;
}

SPAIAttackOrder* SPAIAttackOrder::GetFirst()
{
    SPAIAttackOrder* e = this;
    while (e->m_pPrevious)
        e = e->m_pPrevious;
    return e;
}

SGeoPosition SPAIAttackOrder::GetWaypoint() const
{
    // Float1 holds longitude and Float2 latitude, and the height is given as 0; SetWaypoint must
    // keep the same order. Positions are rounded to float on the way in.
    return SGeoPosition(m_pWaypoint->GetFloat1(), m_pWaypoint->GetFloat2(), 0.0);
}

void SPAIAttackOrder::SetWaypoint(const SGeoPosition& p)
{
    m_pWaypoint->SetFloat1((float)p.GetLongitude());
    m_pWaypoint->SetFloat2((float)p.GetLatitude());
}

void SPAIAttackOrder::DeleteOrders()
{
    // A null waypoint means that the orders were handed over or freed already, which makes a
    // second call harmless.
    if (!m_pWaypoint)
        return;
    // The chain behind this entry is someone else's.
    if (m_pAttackOrder)
        m_pAttackOrder->m_pNext = nullptr;
    DropOrder(m_pWaypoint);
    m_pWaypoint = nullptr;
    m_pAttackOrder = nullptr;
    // The borrowed speed order was freed with the waypoint, so its pointer is cleared; one of the
    // entry's own is left for the destructor.
    if (!m_bOwnSpeedOrder)
        m_pSpeedOrder = nullptr;
}

// Wraps an existing order tree without copying it: a waypoint, optionally one speed order beside
// it, and below it a step that contains a strike order. The step is rearranged so that the strike
// order comes first, and a tree of another shape is fatal.
SPAIAttackOrder* MakeAttackEntry(AIOrder* waypoint)
{
    if (!waypoint)
        StrikeFatal("(!(t_pWaypoint))", __LINE__);
    if (!(waypoint->m_eOrder == AI_ORDER_WAYPT))
        StrikeFatal("(!(t_pWaypoint->m_eOrder == AI_ORDER_WAYPT))", __LINE__);
    AIOrder* sibling = waypoint->m_pSibling;
    if (sibling && (sibling->m_eOrder != AI_ORDER_SPEED || sibling->m_pSibling || sibling->m_pChild))
        StrikeFatal(
            "t_pWaypoint->GetSibling() && ( ( t_pWaypoint->GetSibling()->m_eOrder != AI_ORDER_SPEED ) || "
            "t_pWaypoint->GetSibling()->GetSibling() || t_pWaypoint->GetSibling()->GetChild() )",
            __LINE__);
    if (!(waypoint->m_pNext))
        StrikeFatal("(!(t_pWaypoint->GetChild()))", __LINE__);

    SPAIAttackOrder* e = new SPAIAttackOrder();
    e->m_pWaypoint = waypoint;
    if (sibling) {
        e->m_pSpeedOrder = sibling;
    } else {
        // With no speed order in the tree, one is made outside it, so EstimateArrival and FitEntry
        // can count on m_pSpeedOrder being there.
        e->m_pSpeedOrder = NewTelegraphOrder(3);
        e->m_bOwnSpeedOrder = true;
    }

    // The strike order leads the step after the firing point.
    AIOrder* step = waypoint->m_pNext;
    AIOrder* strike = nullptr;
    for (AIOrder* o = step; o; o = o->m_pSibling)
        if (o->m_eOrder == AI_ORDER_STRIKE) {
            strike = o;
            break;
        }
    if (!strike)
        StrikeFatal("(!(pNextOrder))", __LINE__);
    if (strike != step) {
        // The next step hangs from the first order of a step, so it must move along with the lead.
        // A step of waypoint, speed, strike with N below the waypoint becomes strike, waypoint,
        // speed with N below the strike order.
        AIOrder* rest = UnlinkSibling(step, strike);
        strike->m_pSibling = rest;
        strike->m_pNext = step->m_pNext;
        step->m_pNext = nullptr;
        waypoint->m_pNext = strike;
    }

    // What may ride along with it: nothing, a waypoint, a waypoint and its
    // speed, or a speed and a last waypoint (put back the other way round).
    AIOrder* first = strike->m_pSibling;
    if (first) {
        AIOrder* second = first->m_pSibling;
        if (!second) {
            if (!(first->m_eOrder == AI_ORDER_WAYPT))
                StrikeFatal("(!(pChildOrder->m_eOrder == AI_ORDER_WAYPT))", __LINE__);
        } else if (first->m_eOrder == AI_ORDER_WAYPT) {
            if (!(second->m_eOrder == AI_ORDER_SPEED))
                StrikeFatal("(!(pNextOrder->m_eOrder == AI_ORDER_SPEED))", __LINE__);
            if (second->m_pSibling)
                StrikeFatal("Invalid AIOrder tree in SPAIAttackOrder", __LINE__);
        } else if (first->m_eOrder == AI_ORDER_SPEED) {
            if (!(second->m_eOrder == AI_ORDER_WAYPT))
                StrikeFatal("(!(pNextOrder->m_eOrder == AI_ORDER_WAYPT))", __LINE__);
            if (second->m_pSibling)
                StrikeFatal("pNextOrder->GetSibling()", __LINE__);
            strike->m_pSibling = second;
            second->m_pSibling = first;
            // The speed order still pointed at the waypoint that now precedes it; without this
            // line the two would form an endless sibling loop.
            first->m_pSibling = nullptr;
        } else {
            StrikeFatal("Invalid AIOrder tree in SPAIAttackOrder", __LINE__);
        }
    }
    e->m_pAttackOrder = strike;
    return e;
}

// Both ends must be free, which CutAfter or CutEntry provides; an occupied link is fatal because
// overwriting it would lose part of a route. A null next is accepted for the end of a route, so
// InsertAfter need not test for it.
void LinkNext(SPAIAttackOrder* entry, SPAIAttackOrder* next)
{
    if (!next) {
        entry->m_pNext = nullptr;
        return;
    }
    if (entry->m_pNext)
        StrikeFatal("m_pNext", __LINE__);
    if (entry->m_pNextOrder)
        StrikeFatal("m_pNextOrder", __LINE__);
    if (entry->m_pAttackOrder->m_pNext)
        StrikeFatal("m_pAttackOrder->GetChild()", __LINE__);
    if (next->m_pPrevious)
        StrikeFatal("t_pNewNext->m_pPrevious", __LINE__);
    if (next->m_pPreviousOrder)
        StrikeFatal("t_pNewNext->m_pPreviousOrder", __LINE__);
    next->m_pPrevious = entry;
    next->m_pPreviousOrder = entry->m_pAttackOrder;
    entry->m_pNextOrder = next->m_pWaypoint;
    // The order tree mirrors the entry chain: the next firing point becomes the step below this
    // entry's strike order.
    entry->m_pAttackOrder->m_pNext = next->m_pWaypoint;
    entry->m_pNext = next;
}

// Turns A, C into A, x, C. The joint is cut first because LinkNext refuses occupied links, and x
// itself must be loose. With a null x this just cuts the route after the entry.
void InsertAfter(SPAIAttackOrder* entry, SPAIAttackOrder* x)
{
    SPAIAttackOrder* o = entry->m_pNext;
    CutAfter(entry);
    if (x) {
        LinkNext(x, o);
        LinkNext(entry, x);
    }
}

// Leaves the entry alone with its own orders. Its former neighbours are not joined to each other
// here; Discard does that itself.
void CutEntry(SPAIAttackOrder* entry)
{
    if (entry->m_pPrevious)
        CutAfter(entry->m_pPrevious);
    CutAfter(entry);
}

// ---- Timing ----------------------------------------------------------------------------------

float SpeedOf(SUnit* unit, AIOrder* order)
{
    if (!(order->m_eOrder == AI_ORDER_SPEED))
        StrikeFatal("(!(t_pOrder->m_eOrder == AI_ORDER_SPEED))", __LINE__);
    // Kind 1 holds a telegraph setting, which yields a speed only through the unit's own
    // propulsion and so needs a unit. For other kinds Float2 is the speed itself.
    if (order->m_nValue1 == 1) {
        if (!(unit))
            StrikeFatal("(!(t_pUnit))", __LINE__);
        SPropulsion* p = PropulsionOf(unit);
        return p ? p->ThrottleToSpeed(SPropulsion::TelegraphToThrottle((int)order->m_nValue2)) : 0.0f;
    }
    return order->GetFloat2();
}

// Follows the route from its first entry, starting at the attacker's present position. At time
// 100, a first leg of 5000 at speed 10 ends at 600, and a second of 2000 at speed 20 ends at 700.
// A unit without a body or a leg without a positive speed gives STRIKE_NO_TIME.
double EstimateArrival(SPAIAttackOrder* entry)
{
    SUnit* unit = entry->GetAttacker();
    if (!(unit))
        StrikeFatal("(!(pUnit))", __LINE__);
    SGeoPosition at;
    if (!UnitPosition(unit, &at))
        return STRIKE_NO_TIME;
    SPropulsion* p = PropulsionOf(unit);
    // The first leg is run at the present throttle, since no order of the route is in force yet.
    double speed = p ? p->ThrottleToSpeed(p->GetPower()) : 0.0;
    double t = WorldNow();
    for (SPAIAttackOrder* x = entry->GetFirst(); x; x = x->m_pNext) {
        if (!(speed > 0.0))
            return STRIKE_NO_TIME;
        const SGeoPosition w = x->GetWaypoint();
        t += at.GetDistance2D(w) / speed;
        if (x == entry)
            return t;
        at = w;
        // The speed order of the entry just reached governs the leg that leaves it.
        speed = SpeedOf(unit, x->m_pSpeedOrder);
    }
    return STRIKE_NO_TIME;
}

// The weapon's flight time from the firing point, with the target moved on to the moment the
// attacker gets there. A corrected range of 6000 at weapon speed 300 gives 20. Out of reach gives
// STRIKE_NO_TIME, which is how the scheduling finds entries that need a new firing point.
double AttackDelay(SPAIAttackOrder* entry)
{
    SContact* contact = entry->GetTarget();
    if (!contact)
        StrikeFatal("(!(pTargetContact = pAttackEntry->GetTarget()))", __LINE__);
    SProjectile* ammo = entry->GetProjectile();
    if (!ammo)
        StrikeFatal("(!(pWeapon = pAttackEntry->GetProjectile()))", __LINE__);
    const double arrival = EstimateArrival(entry);
    if (arrival >= STRIKE_NO_TIME || !(ammo->m_fSpeed > 0.0f))
        return STRIKE_NO_TIME;
    float r = 0.0f, b = 0.0f;
    DeadReckonFrom(contact, entry->GetWaypoint(), arrival, &r, &b);
    r = LeadCorrectedRange(contact, ammo->m_fSpeed, r, b);
    if (r <= ReachAgainst(ammo, contact))
        return (double)r / ammo->m_fSpeed;
    return STRIKE_NO_TIME;
}

bool InterceptPoint(const SGeoPosition& start, float ownSpeed, SProjectile* ammo, SContact* contact,
    double startTime, SGeoPosition* point, float* range)
{
    float r = 0.0f, b = 0.0f, err = 0.0f;
    DeadReckonFrom(contact, start, startTime, &r, &b, &err);
    // The range error is added, and the speed error goes into the target's speed below, so the
    // approach is planned for the less favourable case.
    const float R = r + err;
    float course = 0.0f, speed = 0.0f;
    KnownMotion(contact, true, &course, &speed);
    float lead1 = 0.0f, k1 = 0.0f;
    // A target that the attacker cannot catch on any heading has no firing point. On false,
    // neither output has been written.
    if (!SolveLeadAngle(&lead1, ownSpeed, speed, course, b, &k1))
        return false;
    double b1 = (double)b + lead1;
    // Brings the heading back into one turn: a bearing of 0.1 with a lead of -0.3 gives -0.2,
    // which becomes 6.083185.
    if (b1 < 0.0)
        b1 += TWO_PI;
    else if (b1 >= TWO_PI)
        b1 -= TWO_PI;
    float lead2 = 0.0f, k2 = 0.0f;
    if (!SolveLeadAngle(&lead2, ammo->m_fSpeed, speed, course, (float)b1, &k2))
        return false;
    // The firing point is placed at nine tenths of the weapon's range, while AttackDelay and
    // AimEntry test against the full range, so a tenth is left for changes in the picture.
    const float reach = 0.9f * ReachAgainst(ammo, contact);
    *point = start;
    if (R <= reach) {
        *range = R;
    } else {
        *range = reach;
        // The weapon covers k2 * reach of the distance and the attacker the rest, stretched by its
        // own lead ratio. With R 50000, reach 18000, k2 1.1 and k1 1.2 the attacker runs (50000 -
        // 19800) * 1.2 = 36240 before firing.
        point->Offset(b1, (double)(R - k2 * reach) * k1);
    }
    return true;
}

// Sets the entry's flight time and, when the target is out of reach at targetTime or forced is
// set, moves the firing point to one reachable from start. The links of the route are not touched.
void AimEntry(
    SPAIAttackOrder* entry, double targetTime, const SGeoPosition& start, double startTime, bool forced)
{
    AIPlanAssignment* a = entry->GetAssignment();
    if (!(a))
        StrikeFatal("(!(pCurrentAttackEntry))", __LINE__);
    SUnit* attacker = a->m_pAttacker;
    if (!(attacker))
        StrikeFatal("(!(pAttackUnit))", __LINE__);
    SProjectile* ammo = a->m_pAmmo;
    SPlot* plot = attacker->GetPlot();
    // The target is looked up in the attacker's own plot, so its age and motion are judged by what
    // that unit knows.
    SContact* contact = (plot && a->m_pTarget) ? plot->FindMatchingContact(a->m_pTarget) : nullptr;
    if (!contact || WorldNow() - contact->m_fLastUpdate > STRIKE_STALE_CONTACT || !ammo
        || !(ammo->m_fSpeed > 0.0f)) {
        // STRIKE_NO_TIME marks the entry as one that cannot be aimed now; its waypoint stays where
        // it was.
        entry->m_dFlightTime = STRIKE_NO_TIME;
        return;
    }
    float r = 0.0f, b = 0.0f;
    DeadReckonFrom(contact, entry->GetWaypoint(), targetTime, &r, &b);
    r = LeadCorrectedRange(contact, ammo->m_fSpeed, r, b);
    if (r > ReachAgainst(ammo, contact) || forced) {
        SGeoPosition point;
        float range = 0.0f;
        // The unit's speed figure is its cruising speed for planning.
        if (InterceptPoint(start, attacker->m_fAcceleration, ammo, contact, startTime, &point, &range)) {
            entry->SetWaypoint(point);
            r = range;
        }
    }
    entry->m_dFlightTime = (double)r / ammo->m_fSpeed;
}

// Looks through the whole route of the entry for weapons meant for this unit and returns the
// earliest arrival. It uses the scheduled times, so the entries must have been fitted before; with
// no match the result is STRIKE_NO_TIME.
double EarliestAttack(SPAIAttackOrder* entry, SUnit* target)
{
    double best = STRIKE_NO_TIME;
    SGeoPosition there;
    if (!target || !UnitPosition(target, &there))
        return best;
    for (SPAIAttackOrder* x = entry->GetFirst(); x; x = x->m_pNext) {
        AIPlanAssignment* a = x->GetAssignment();
        SUnit* attacker = x->GetAttacker();
        SPlot* plot = attacker ? attacker->GetPlot() : nullptr;
        SContact* contact = plot ? plot->FindContactForUnit(target) : nullptr;
        if (!a || !contact || a->m_pTarget != contact || !a->m_pAmmo || !(a->m_pAmmo->m_fSpeed > 0.0f))
            continue;
        const double w = a->m_pAmmo->m_fSpeed;
        const SGeoPosition wp = x->GetWaypoint();
        // A first guess from the target's real position gives the time to reckon the contact to;
        // the range found then gives the final figure. Scheduled at 1000, 30000 away at weapon
        // speed 300, the guess is 1100; a reckoned range of 33000 makes it 1110.
        const double t = x->m_dScheduledTime + wp.GetDistance2D(there) / w;
        float r = 0.0f, b = 0.0f;
        DeadReckonFrom(contact, wp, t, &r, &b);
        best = std::min(best, x->m_dScheduledTime + r / w);
    }
    return best;
}

// Looks for a place in the route from which e can fire in time for targetTime. The caller must
// have cut e loose. On success e gets its waypoint, time and speed, is linked in, and 0.0 is
// returned. Otherwise the waypoint is restored, e stays loose and the smallest lateness found
// comes back.
double FitEntry(SPAIAttackOrder* anchor, SPAIAttackOrder* e, double targetTime)
{
    SUnit* attacker = e->GetAttacker();
    if (!(attacker))
        StrikeFatal("(!(pUnit))", __LINE__);
    const double now = WorldNow();
    const double vmax = Vmax(attacker);
    const SGeoPosition original = e->GetWaypoint();
    SProjectile* ammo = e->GetProjectile();
    const double w = ammo ? ammo->m_fSpeed : 0.0;
    const bool anchorPlanned = anchor && anchor->m_bPlanned;

    // Candidates: the anchor and the entries before it when the anchor is
    // planned, then the attacker's present position (null).
    std::vector<SPAIAttackOrder*> candidates;
    if (anchorPlanned)
        for (SPAIAttackOrder* x = anchor; x; x = x->m_pPrevious)
            candidates.push_back(x);
    candidates.push_back(nullptr);

    double lateness = STRIKE_NO_TIME;
    bool found = false;
    SPAIAttackOrder* chosen = nullptr;
    SGeoPosition chosenPoint;
    double chosenNeed = 0.0, chosenSpeed = 0.0;
    for (SPAIAttackOrder* c : candidates) {
        // The present position only when no entry of the chain serves.
        if (!c && found)
            break;
        SGeoPosition from;
        double t0 = now;
        if (c) {
            from = c->GetWaypoint();
            t0 = EstimateArrival(c);
        } else if (!UnitPosition(attacker, &from)) {
            continue;
        }
        // The waypoint starts at the candidate's own position, so AimEntry keeps it there if the
        // target is already in reach and moves it only when it is not.
        e->SetWaypoint(from);
        AimEntry(e, targetTime, from, t0, false);
        const SGeoPosition firing = e->GetWaypoint();
        const double r = from.GetDistance2D(firing);
        const double f = e->m_dFlightTime;
        // Lateness at full throttle. Leaving at 100 with 3000 to run at 30 and a flight of 50, the
        // weapon arrives at 250; against a target time of 300 that is -50, so 50 are to spare.
        const double late = (vmax > 0.0 && t0 < STRIKE_NO_TIME && f < STRIKE_NO_TIME)
            ? t0 + r / vmax + f - targetTime
            : STRIKE_NO_TIME;
        if (late > STRIKE_TOLERANCE) {
            lateness = std::min(lateness, late);
            continue;
        }
        const double tNeed = targetTime - f;
        // The leg is slowed to use up the time to spare. In the same example firing is due at 300
        // - 50 = 250, so 3000 in 150 needs a speed of 20.
        const double vNeed = tNeed > t0 ? r / (tNeed - t0) : vmax;
        SPAIAttackOrder* following = c ? c->m_pNext : (anchorPlanned ? anchor->GetFirst() : nullptr);
        SGeoPosition point = firing;
        if (following) {
            // The attacker must still make its next firing point after this one. Firing at 250
            // with 6000 to go at 30 gets it there at 450; if that point is scheduled for 440 the
            // slip is 10, and the candidate fails unless this is below STRIKE_TOLERANCE.
            const double slip
                = tNeed + firing.GetDistance2D(following->GetWaypoint()) / vmax - following->m_dScheduledTime;
            if (!(slip < STRIKE_TOLERANCE)) {
                lateness = std::min(lateness, slip);
                continue;
            }
        } else if (vNeed < STRIKE_SLOW_SPEED && tNeed - now > STRIKE_TOLERANCE && w > 0.0) {
            // Spend the spare time on the way: push the firing point out.
            SContact* contact = e->GetTarget();
            double v = STRIKE_SLOW_SPEED;
            double direction = from.GetBearing(firing);
            if (contact
                && (contact->m_uFlags & (CONTACT_COURSE | CONTACT_SPEED))
                    == (CONTACT_COURSE | CONTACT_SPEED)) {
                float course = 0.0f, speed = 0.0f;
                contact->GetCourse(&course, nullptr);
                contact->GetSpeed(&speed, nullptr);
                v = std::min((double)speed, vmax);
                direction = course;
            }
            // The factor 1 - v / w shortens the move for the weapon's own speed. With v 10, w 200
            // and 400 to spare, the point moves 10 * 0.95 * 400 = 3800, along the target's course
            // when its motion is known and otherwise along the line to the firing point.
            point.Offset(direction, v * (1.0 - v / w) * (tNeed - now));
        }
        found = true;
        chosen = c;
        chosenPoint = point;
        chosenNeed = tNeed;
        chosenSpeed = vNeed;
        // The passing entry nearest the start of the chain wins; the
        // candidates run back towards the start, so keep looking.
    }

    if (!found) {
        // Trying the candidates moved the waypoint, so a failed fit has to put the old one back.
        e->SetWaypoint(original);
        return lateness;
    }
    e->SetWaypoint(chosenPoint);
    e->m_dScheduledTime = chosenNeed;
    // Any kind other than 1 makes SpeedOf read Float2 as a speed instead of turning a telegraph
    // setting into one.
    e->m_pSpeedOrder->m_nValue1 = 2;
    e->m_pSpeedOrder->SetFloat2((float)chosenSpeed);
    e->m_pSpeedOrder->m_eOrder = AI_ORDER_SPEED;
    if (chosen) {
        InsertAfter(chosen, e);
    } else {
        // Starting from the present position puts e ahead of the planned route, or directly ahead
        // of an unplanned anchor. An entry that already stands before that place stays in front of
        // e, and without an anchor e is a route of its own.
        SPAIAttackOrder* before = anchorPlanned ? anchor->GetFirst() : anchor;
        if (before) {
            SPAIAttackOrder* prev = before->m_pPrevious;
            if (prev)
                InsertAfter(prev, e);
            else
                LinkNext(e, before);
        }
    }
    return 0.0;
}

// ---- Strikes ---------------------------------------------------------------------------------

AIStrike::~AIStrike()
{
    // Entries whose orders were never handed over free them; each cuts
    // itself loose first so that no other entry's tree is touched.
    for (SPAIAttackOrder* e : m_entries) {
        CutEntry(e);
        e->DeleteOrders();
    }
    // Entries are deleted after all have been cut, because CutEntry writes into neighbours that
    // may belong to this same strike.
    for (SPAIAttackOrder* e : m_entries)
        delete e;
}

AIStrikeList::~AIStrikeList()
{
    Clear();
}

void AIStrikeList::Clear()
{
    for (AIStrike* s : m_strikes)
        delete s;
    m_strikes.clear();
    // The cursors go back to the start together with the list, since their old positions mean
    // nothing in an empty one.
    m_nCursor = m_nSavedCursor = 0;
}

namespace {

// What a strike is aimed at: the contact's unit, or the contact itself while
// its unit is not known.
const void* StrikeKey(SPAIAttackOrder* e)
{
    // Two contacts that stand for the same unit give the same key, so their attackers end up in
    // one strike.
    SContact* c = e->GetTarget();
    if (c && c->GetUnit())
        return c->GetUnit();
    return c;
}

// Marks left from an earlier scheduling would let ScheduleStrike and FitEntry anchor on entries
// that have not been timed yet.
void ClearPlanned(const std::vector<AIStrike*>& strikes)
{
    for (AIStrike* s : strikes)
        for (SPAIAttackOrder* e : s->m_entries)
            e->m_bPlanned = false;
}

// The latest time the strike's weapons can arrive, on the routes as they
// stand; STRIKE_NO_TIME when none of its entries can say.
double LatestAttack(AIStrike* strike)
{
    // A start value below any world time marks that nothing was found, so an arrival at 0 would
    // still count.
    double latest = -1.0;
    for (SPAIAttackOrder* e : strike->m_entries) {
        const double d = AttackDelay(e);
        if (d >= STRIKE_NO_TIME)
            continue;
        const double t = EstimateArrival(e) + d;
        if (t < STRIKE_NO_TIME)
            latest = std::max(latest, t);
    }
    return latest < 0.0 ? STRIKE_NO_TIME : latest;
}

// Brings every entry of the strike to the target time: entries already on
// time are marked planned, the others are taken out of their routes and
// fitted again. Returns the largest lateness of the entries that would not
// fit.
double ScheduleStrike(AIStrike* strike, double targetTime)
{
    double carry = 0.0;
    for (SPAIAttackOrder* e : strike->m_entries) {
        const double d = AttackDelay(e);
        // Too early counts as off time just like too late; the entry may differ from the target
        // time by STRIKE_TOLERANCE either way.
        if (d < STRIKE_NO_TIME && std::fabs(EstimateArrival(e) + d - targetTime) <= STRIKE_TOLERANCE) {
            e->m_bPlanned = true;
            continue;
        }
        // The nearest planned entry before e is the anchor, else the first of its route, else the
        // one after it. This has to be settled before CutEntry, which removes the links it is
        // found by.
        SPAIAttackOrder* anchor = nullptr;
        for (SPAIAttackOrder* p = e->m_pPrevious; p; p = p->m_pPrevious)
            if (p->m_bPlanned) {
                anchor = p;
                break;
            }
        if (!anchor)
            anchor = e->m_pPrevious ? e->GetFirst() : e->m_pNext;
        CutEntry(e);
        const double late = FitEntry(anchor, e, targetTime);
        // FitEntry returns 0.0 when it has linked e in. With anything else e is still loose and is
        // put back beside its anchor: after a planned one, before an unplanned one.
        if (late != 0.0 && anchor) {
            CutEntry(e);
            if (anchor->m_bPlanned) {
                InsertAfter(anchor, e);
            } else if (SPAIAttackOrder* before = anchor->m_pPrevious) {
                InsertAfter(before, e);
            } else {
                LinkNext(e, anchor);
            }
        }
        // The worst entry counts for the strike: latenesses of 0, 40 and 25 return 40, which
        // ScheduleStrikes adds to the common time of its next round.
        if (late > carry)
            carry = late;
    }
    return carry;
}

// Aims an entry that cannot reach its target yet at its own arrival, from
// the entry before it or from where the attacker is now.
void AimAtArrival(SPAIAttackOrder* e)
{
    const SGeoPosition original = e->GetWaypoint();
    SGeoPosition from;
    double t0 = WorldNow();
    if (e->m_pPrevious) {
        from = e->m_pPrevious->GetWaypoint();
        t0 = EstimateArrival(e->m_pPrevious);
    } else if (!UnitPosition(e->GetAttacker(), &from)) {
        return;
    }
    AimEntry(e, EstimateArrival(e), from, t0, false);
    // The new firing point is kept only if the weapon now reaches the target from it; otherwise
    // the route stays as it was.
    if (AttackDelay(e) >= STRIKE_NO_TIME)
        e->SetWaypoint(original);
}

void Discard(AIStrike* strike)
{
    // The attacker's route closes over the dropped entries.
    for (SPAIAttackOrder* e : strike->m_entries) {
        // The neighbours are read before the cut clears them, and the cut leaves both free for
        // LinkNext. Dropping two entries in a row from A, e1, e2, C gives A, e2, C and then A, C.
        SPAIAttackOrder* prev = e->m_pPrevious;
        SPAIAttackOrder* next = e->m_pNext;
        CutEntry(e);
        if (prev && next)
            LinkNext(prev, next);
    }
    delete strike;
}

} // namespace

// Uses up the plan: its assignments move into the new entries and the emptied plan is deleted at
// the end. When either argument is null nothing is taken, and the plan stays with the caller.
void BuildStrikes(AIStrikeList* strikes, AIAttackPlan* plan)
{
    if (!strikes || !plan)
        return;
    std::vector<SPAIAttackOrder*> work;
    while (AIPlanAssignment* a = plan->m_pAssignments) {
        plan->m_pAssignments = a->m_pNext;
        a->m_pNext = nullptr;
        SGeoPosition at;
        if (!a->m_pAttacker || !a->m_pTarget || !UnitPosition(a->m_pAttacker, &at)) {
            LogPrintf("Strike assignment without attacker, target or body dropped\n");
            delete a;
            continue;
        }
        // The entry starts out as firing from where the attacker is now; scheduling moves the
        // point later if needed. Attackers higher than 10 get the wider waypoint radius.
        const float radius = at.GetHeight() > 10.0 ? 1000.0f : 250.0f;
        AIOrder* waypoint = NewWaypointOrder((float)at.GetLongitude(), (float)at.GetLatitude(), radius);
        // The speed order beside the waypoint and the strike order below it make up the shape that
        // MakeAttackEntry insists on.
        waypoint->AppendSibling(NewTelegraphOrder(3));
        AIAttackPlan* own = new AIAttackPlan();
        own->AddAttacker(a->m_pAttacker);
        own->AddTarget(a->m_pTarget);
        own->m_pAssignments = a;
        waypoint->m_pNext = NewStrikeOrder(own);
        SPAIAttackOrder* e = MakeAttackEntry(waypoint);
        for (SPAIAttackOrder* x : work)
            if (x->GetAttacker() == a->m_pAttacker) {
                // The new entry goes directly behind the attacker's first one, so three
                // assignments of one attacker form the route 1, 3, 2. It is added to the work list
                // only afterwards, so it cannot find itself.
                InsertAfter(x, e);
                break;
            }
        work.push_back(e);
    }
    while (!work.empty()) {
        SPAIAttackOrder* first = work.front();
        work.erase(work.begin());
        // Grouping leaves the route links alone, so the route of one attacker may run through
        // several strikes. Code that changes a strike must therefore expect neighbours from
        // others.
        const void* key = StrikeKey(first);
        SContact* contact = first->GetTarget();
        AIStrike* strike = new AIStrike(contact ? contact->GetUnit() : nullptr);
        strike->m_entries.push_back(first);
        for (auto it = work.begin(); it != work.end();) {
            if (StrikeKey(*it) == key) {
                strike->m_entries.push_back(*it);
                it = work.erase(it);
            } else {
                ++it;
            }
        }
        strikes->m_strikes.push_back(strike);
    }
    delete plan;
}

// Works in rounds. The strike with the latest arrival is scheduled first and sets the time, then
// the others follow. If entries come out late, all strikes go round again with that lateness
// added, until everything fits, the lateness keeps growing or STRIKE_MAX_ROUNDS is reached.
void ScheduleStrikes(AIStrikeList* strikes)
{
    if (!strikes)
        return;
    std::vector<AIStrike*> pending;
    pending.swap(strikes->m_strikes);
    ClearPlanned(pending);

    double maxT = 0.0;
    AIStrike* current = nullptr;
    double carry = 0.0, previousCarry = 0.0;
    bool stalled = false;
    for (int round = 0;; ++round) {
        // The lateness may go up and down between rounds, so this limit is what guarantees an end.
        if (round >= STRIKE_MAX_ROUNDS) {
            LogPrintf("Strike scheduling stopped after %d rounds\n", round);
            break;
        }
        // The strike that arrives last sets the time for all.
        for (AIStrike* s : pending)
            for (SPAIAttackOrder* e : s->m_entries) {
                double d = AttackDelay(e);
                if (d >= STRIKE_NO_TIME) {
                    // An entry out of reach gets one try at a better firing point before it is
                    // left out of the search for the latest time.
                    AimAtArrival(e);
                    d = AttackDelay(e);
                }
                if (d >= STRIKE_NO_TIME)
                    continue;
                const double t = EstimateArrival(e) + d;
                if (t < STRIKE_NO_TIME && t > maxT) {
                    maxT = t;
                    current = s;
                }
            }
        // A strike scheduled in an earlier round may still hold the latest
        // time; it is pending again only when every strike is.
        if (current && std::find(pending.begin(), pending.end(), current) == pending.end())
            current = nullptr;
        // maxT is kept from round to round, so a round may find no arrival that beats it. The
        // pending strike with the latest arrival then goes first instead.
        if (!current) {
            double best = STRIKE_NO_TIME;
            for (AIStrike* s : pending) {
                const double t = LatestAttack(s);
                if (t < STRIKE_NO_TIME && (best >= STRIKE_NO_TIME || t > best)) {
                    best = t;
                    current = s;
                }
            }
        }
        if (!current) {
            // No pending strike has an arrival time at all. They are kept unscheduled, with their
            // routes as they stand, rather than discarded.
            ClearPlanned(pending);
            for (AIStrike* s : pending)
                strikes->m_strikes.push_back(s);
            pending.clear();
            return;
        }

        // With a latest arrival of 1200 and 40 carried over from the round before, the first
        // strike is scheduled for 1240.
        const double T = maxT + carry;
        carry = 0.0;
        carry = std::max(carry, ScheduleStrike(current, T));
        pending.erase(std::find(pending.begin(), pending.end(), current));
        strikes->m_strikes.push_back(current);

        // The rest, latest first, each at the time it can make but never
        // after the first.
        while (!pending.empty()) {
            AIStrike* next = nullptr;
            double best = STRIKE_NO_TIME;
            for (AIStrike* s : pending) {
                const double t = LatestAttack(s);
                if (t < STRIKE_NO_TIME && (best >= STRIKE_NO_TIME || t > best)) {
                    best = t;
                    next = s;
                }
            }
            // Strikes without an arrival time stay pending and are looked at again if there is
            // another round.
            if (!next)
                break;
            // With maxT at 1200, a strike that can arrive at 900 is scheduled for 900 and one that
            // would need 1260 for 1200; what it then misses by goes into carry.
            carry = std::max(carry, ScheduleStrike(next, std::min(best, maxT)));
            pending.erase(std::find(pending.begin(), pending.end(), next));
            strikes->m_strikes.push_back(next);
        }

        bool more = false;
        if (carry <= 0.0) {
            more = !pending.empty();
        } else if (carry <= previousCarry) {
            // A lateness that does not grow clears the stall mark; the first growth sets it and a
            // second in a row ends the loop. Latenesses of 60, 40, 45 and 50 stop at 50, since 45
            // had already set the mark.
            previousCarry = carry;
            stalled = false;
            more = true;
        } else if (!stalled) {
            previousCarry = carry;
            stalled = true;
            more = true;
        }
        if (!more)
            break;
        // Lateness sends every strike back to be timed anew. Without it the scheduled ones are
        // left alone, and the next round deals with those still pending.
        if (carry > 0.0) {
            for (AIStrike* s : strikes->m_strikes)
                pending.push_back(s);
            strikes->m_strikes.clear();
        }
        current = nullptr;
    }
    // Strikes still pending when the loop breaks off are dropped, and the routes that ran through
    // them are closed up.
    for (AIStrike* s : pending)
        Discard(s);
}

void PlanStrikes(AIAttackPlan* plan)
{
    if (!plan)
        return;
    // The list is local, so on return its destructor frees the entries together with the orders
    // that no commander received.
    AIStrikeList strikes;
    BuildStrikes(&strikes, plan);
    ScheduleStrikes(&strikes);
    for (AIStrike* s : strikes.m_strikes)
        for (SPAIAttackOrder* head : s->m_entries) {
            // A route is handed over once, by its first entry. Later entries are reached through
            // it, even when they belong to other strikes.
            if (head->m_pPrevious || !head->m_pWaypoint)
                continue;
            SUnit* attacker = head->GetAttacker();
            AIObject* ai = attacker ? attacker->GetAIObject() : nullptr;
            AICommander* commander
                = attacker ? dynamic_cast<AICommander*>(attacker->GetCommander()) : nullptr;
            if (!ai || !commander)
                continue; // its orders are freed with the strike
            // RegisterStrikeUnit ignores units without flag 0x8, so this call has to come before
            // it.
            ai->SetFlag8(true);
            AIOrder* waypoint = head->m_pWaypoint;
            AIOrder* behind = waypoint->m_pNext;
            // The rest of the route is cut off before the waypoint goes in, because the waypoint
            // is freed below and would otherwise take the appended steps with it.
            waypoint->m_pNext = nullptr;
            commander->InsertOrders(waypoint);
            // The route behind the firing point follows as later steps.
            commander->GetOrders().m_main.AppendStep(behind);
            RegisterStrikeUnit(attacker);
            DropOrder(waypoint);
            for (SPAIAttackOrder* x = head; x; x = x->m_pNext) {
                // Clearing these pointers keeps the strike's destructor away from orders that now
                // belong to the commander or are already freed. A speed order owned by the entry
                // is kept, because its destructor still has to free it.
                x->m_pWaypoint = nullptr;
                x->m_pAttackOrder = nullptr;
                if (!x->m_bOwnSpeedOrder)
                    x->m_pSpeedOrder = nullptr;
            }
        }
}

void RegisterStrikeUnit(SUnit* unit)
{
    if (!unit)
        return;
    AIObject* ai = unit->GetAIObject();
    if (!ai || !(ai->GetFlags() & 0x8))
        return;
    std::vector<int32_t>& units = StrikeUnits();
    // The search keeps an id from being listed twice when a unit is registered again.
    if (std::find(units.begin(), units.end(), unit->GetID()) == units.end())
        units.push_back(unit->GetID());
}

// This is the live list, not a copy: RegisterStrikeUnit and ClearStrikeUnits change it, so
// iterators into it must not be held across those calls.
const std::vector<int32_t>& GetStrikeUnits()
{
    return StrikeUnits();
}

void ClearStrikeUnits()
{
    // Just the ids are forgotten here; the flag on the units' AI objects is left as it is.
    StrikeUnits().clear();
}
