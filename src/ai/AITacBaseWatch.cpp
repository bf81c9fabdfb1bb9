// A base's watch over the sea round it, the groups it sends out and its
// answers to requests for support.

#include "ai/AICommander.h"
#include "ai/AIMessages.h"
#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "ai/AITacBase.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/RVector3.h"
#include "scene/REnviroMgr.h"
#include "systems/SPropulsion.h"
#include "ui/IHandler.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cmath>

namespace {

// Bearings are handled in degrees here and multiplied by this for calls that take radians.
constexpr float BASE_DEG = 3.14159265f / 180.0f;
// Submarines deeper than this are not seen from a base.
constexpr float BASE_SIGHT_DEPTH = -35.0f;
// Aircraft groups stay home below this light level.
constexpr float BASE_NIGHT_LIGHT = 0.39f;
// A submarine needs this much water under it where it comes in.
constexpr float BASE_SUB_WATER = -18.0f;
// Formation keyword codes of the launched groups' first orders.
constexpr int32_t BASE_FORMATION_COLUMN = 1;
constexpr int32_t BASE_FORMATION_WEDGE = 5;
// Group compositions that answer an air-support request.
constexpr uint32_t COMP_TB_GROUP = 0xA0000010u;
constexpr uint32_t COMP_DB_GROUP = 0xA0000012u;
constexpr uint32_t COMP_HLB_GROUP = 0xA0000014u;
constexpr uint32_t COMP_FF_GROUP = 0xA0000016u;
// Asks the top handler to bring the time compression down for a launch.
constexpr int32_t MSG_COMPRESSION_DOWN = 0xF51EA;
constexpr int32_t AI_ORDER_237 = 237;

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

uint32_t CategoryOf(SUnit* unit)
{
    return unit->GetCategory() & UNIT_CAT_MASK;
}

// What a group is made of, by its first unit.
uint32_t GroupCategory(SUnitGroup* group)
{
    // A group without members falls back on its own stored category, masked the same way, so both
    // results compare with the UNIT_CAT_ values.
    SUnit* first = group->GetFirstMember();
    return first ? CategoryOf(first) : ((uint32_t)group->m_nCategory & UNIT_CAT_MASK);
}

AICommander* CommanderOf(AIObject* ai)
{
    return ai ? dynamic_cast<AICommander*>(ai) : nullptr;
}

// Degrees wrapped into 0..359.
int32_t WrapDegrees(int32_t d)
{
    // The remainder keeps the sign of the dividend: -30 stays -30 and becomes 330, while 430
    // becomes 70.
    d %= 360;
    return d < 0 ? d + 360 : d;
}

AIOrder* Checked(AIOrder* o, const char* text)
{
    if (o == NULL)
        FatalError(-1, text, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return o;
}

void DropOrders(AIOrder* o)
{
    if (!o)
        return;
    o->DeleteTree();
    delete o;
}

// Gives a commander a sibling chain of orders and frees what the commander
// copied.
void Hand(AICommander* commander, AIOrder* chain)
{
    commander->InsertOrders(chain);
    // The chain is gone once this returns, so a caller must not use its pointer again.
    DropOrders(chain);
}

// A unit set going: placed, facing the heading and running at the throttle
// with the speed that throttle gives.
void Place(SUnit* unit, const SGeoPosition& where, float headingDeg, float throttle)
{
    SObject* body = unit->GetPhysicsObject();
    if (!body)
        return;
    const float heading = headingDeg * BASE_DEG;
    body->SetGeoPosition(where);
    body->SetOrientation(RVector3(0.0f, heading, 0.0f));
    // Heading hold and throttle are set along with the position, so that the unit keeps to the
    // course and speed it is given here.
    unit->SetHeadingHold(heading, false);
    unit->SetThrottle(throttle);
    // Without an SPropulsion there is nothing to turn the throttle into a speed, and the unit
    // starts at rest.
    SPropulsion* p = dynamic_cast<SPropulsion*>(unit->GetPropulsion());
    const float speed = p ? p->ThrottleToSpeed(throttle) : 0.0f;
    RVector3 forward;
    MakeHeadingVector(forward, heading);
    body->SetVelocity(forward * speed);
}

// The first orders of a group sent to attack: course, two-thirds speed, a
// formation on the leader and the standing order to engage.
AIOrder* AttackOrders(float courseDeg, int32_t formation, float spacing, int32_t leader)
{
    AIOrder* chain = Checked(NewCourseOrder(courseDeg * BASE_DEG), "(p1==NULL)");
    chain->AppendSibling(Checked(NewTelegraphOrder(3), "(p2==NULL)"));
    chain->AppendSibling(Checked(NewFormationOrder(formation, spacing, leader), "(p2==NULL)"));
    chain->AppendSibling(Checked(NewOrder1005(900.0f, 3600.0f), "(p2==NULL)"));
    return chain;
}

// Waits where it is: a 1008 order with a stop telegraph under it.
AIOrder* HoldOrder()
{
    AIOrder* hold = Checked(NewOrder1008(false, 10000.0f), "(p2==NULL)");
    hold->AppendChild(Checked(NewTelegraphOrder(0), "(p2==NULL)"));
    return hold;
}

AIOrder* Order237()
{
    // The nothrow form gives null on failure, which is what Checked tests. A plain new would throw
    // before the test.
    AIOrder* o = Checked(new (std::nothrow) AIOrder(), "(p1==NULL)");
    o->m_eOrder = AI_ORDER_237;
    return o;
}

float LightAt(const SGeoPosition& p)
{
    // Without an environment manager it counts as full light, so aircraft are not held back.
    if (!g_pREnviroMgr)
        return 1.0f;
    // Worked on a copy, since UpdateLocal changes the position and the caller's is const.
    SGeoPosition q = p;
    q.UpdateLocal();
    RVector3 v;
    q.GetLocal(v);
    return g_pREnviroMgr->GetLightLevel(v, false);
}

} // namespace

void AITacBase::Update(float)
{
    if (!m_pCmdr || (m_uFlags & 1) || (m_uBaseFlags & BASE_REQUESTS_ONLY))
        return;
    // The step length is ignored and the world clock decides, so one call runs at most one watch
    // however much time has passed.
    if (Now() < m_fNextUpdate)
        return;
    Watch();
}

void AITacBase::Watch()
{
    // Set before the early returns below, so that a watch that ends early still waits a full
    // period for the next.
    m_fNextUpdate = Now() + m_fPeriod;
    // The counts move back one period. A count still at 0 after the scan marks a sighting that is
    // dropped below.
    for (AIBaseSighting* s = m_pSightings; s; s = s->m_pNext) {
        s->m_nSeenLast = s->m_nSeenNow;
        s->m_nSeenNow = 0;
    }
    if (m_nOwnUnitId != -1) {
        // A base tied to a unit stops watching while that unit is missing or destroyed; otherwise
        // it takes the unit's present position. A base without one, id -1, keeps the position it
        // was loaded with.
        if (!m_pOwnUnit || m_pOwnUnit->IsDestroyed() || !m_pOwnUnit->GetPhysicsObject())
            return;
        m_position = m_pOwnUnit->GetPhysicsObject()->GetGeoPosition(true);
    }
    // Any ship seen makes it a surface sighting, whichever unit of its
    // group was seen first.
    bool surface = false;
    if (g_pWorld)
        for (int i = 0; i < WORLD_UNIT_MAX; ++i)
            if (SUnit* u = g_pWorld->GetUnit(i))
                surface = Sight(u) || surface;

    // Groups not seen this period are gone.
    for (AIBaseSighting** link = &m_pSightings; *link;) {
        // The loop holds the link that leads to the node, so a node is taken out without knowing
        // the one before it. After a removal the link already leads to the next node and must not
        // be advanced.
        AIBaseSighting* s = *link;
        if (s->m_nSeenNow == 0) {
            *link = s->m_pNext;
            delete s;
            continue;
        }
        link = &s->m_pNext;
    }
    if (!m_pSightings) {
        m_fAccumulated = 0.0f;
        return;
    }
    // Time in sight builds up while at least one sighting remains. With a period of 360 it is 360,
    // 720 and 1080 at the first three watches; the fourth, at 1440, is past three periods and
    // raises a probability of 0.05 to 0.0625.
    m_fAccumulated += m_fPeriod;
    float p = surface ? m_fAirProbability : m_fSubProbability;
    if (m_fAccumulated > 3.0f * m_fPeriod)
        p *= 1.25f;
    p = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p);
    // The draw runs from 0 to 9999. A probability of 0.05 sets the limit at 500, so a draw of 501
    // or more ends the watch without a response.
    const int r = GetRandom() % 10000;
    if (r > (int)(p * 10000.0f))
        return;
    const float light = LightAt(m_position);
    const int n = CountSightings();
    // The list is not empty here, so n is at least 1 and the remainder is defined. Each sighting
    // is picked with about the same chance, whatever its class or size.
    int pick = GetRandom() % n;
    AIBaseSighting* s = m_pSightings;
    while (pick-- > 0 && s->m_pNext)
        s = s->m_pNext;
    RespondTo(s, light);
}

bool AITacBase::Sight(SUnit* u)
{
    // The return value says whether a ship was counted, not whether a sighting was made: a
    // submarine is recorded too but returns false, and submarines alone leave Watch with the lower
    // SubProbability.
    if (u->GetSide() == m_nSide || u->IsDestroyed())
        return false;
    SObject* body = u->GetPhysicsObject();
    if (!body)
        return false;
    const uint32_t cat = CategoryOf(u);
    const SGeoPosition& at = body->GetGeoPosition(true);
    if (cat == UNIT_CAT_SUBMARINE) {
        // Heights are negative below the surface: a boat at -20 is seen, one at -40 is not.
        if (at.GetHeight() < BASE_SIGHT_DEPTH)
            return false;
    } else if (cat != UNIT_CAT_SHIP) {
        return false;
    }
    if (m_position.GetDistanceSquared2D(at) > m_dAirRadiusSq)
        return false;
    SUnitGroup* group = u->GetGroup();
    AIBaseSighting* s = m_pSightings;
    // Matched by group pointer, so units that have no group share a single sighting, stored with
    // group id -1.
    while (s && s->m_pGroup != group)
        s = s->m_pNext;
    if (!s) {
        s = AppendSighting();
        s->m_pGroup = group;
        s->m_nGroupId = group ? group->GetID() : -1;
        s->m_pFirstUnit = u;
        s->m_nUnitId = u->GetID();
    }
    // A first unit that has left the world hands over to the next one seen.
    if (!s->m_pFirstUnit) {
        s->m_pFirstUnit = u;
        s->m_nUnitId = u->GetID();
    }
    ++s->m_nSeenNow;
    // Watch resets the counts but not the class, so the fold carries on from earlier periods for
    // as long as the sighting lives.
    s->m_nClass = ClassifySighting(s->m_nClass, u->GetType());
    return cat == UNIT_CAT_SHIP;
}

void AITacBase::RespondTo(AIBaseSighting* sighting, float light)
{
    if (!sighting)
        return;
    if (m_uBaseFlags & BASE_PLAYER_SIDE) {
        // Emptied first, so that the position of an earlier report does not stay when this
        // sighting has no unit to give one.
        m_report = AIBaseSightingReport();
        if (sighting->m_pFirstUnit && sighting->m_pFirstUnit->GetPhysicsObject()) {
            const SGeoPosition& at = sighting->m_pFirstUnit->GetPhysicsObject()->GetGeoPosition(true);
            m_report.fLongitude = (float)at.GetLongitude();
            m_report.fLatitude = (float)at.GetLatitude();
        }
        m_report.nClass = sighting->m_nClass;
        m_report.nSeen = sighting->m_nSeenNow;
        m_report.pGroup = sighting->m_pGroup;
        if (g_pTopHandler)
            g_pTopHandler->PostMessage((intptr_t)this, (int32_t)AIMSG_SEARCH_REPORT, (intptr_t)&m_report);
        sighting->m_uFlags |= 1;
    }
    // Tested after the report, so a one-shot base that has sent its group still tells the player
    // what it sees.
    if ((m_uBaseFlags & BASE_ONE_SHOT) && (m_uBaseFlags & BASE_SHOT_USED))
        return;
    // The watch draws on the first "Group" slot alone. The other two are reached through request
    // 4116.
    if (!GroupAvailable(m_aGroupIds[0], light))
        return;
    SUnitGroup* group = EnterGroup(m_aGroupIds[0]);
    if (!group || !group->GetFirstMember())
        return;
    const uint32_t cat = GroupCategory(group);
    const int32_t mission = cat == UNIT_CAT_SUBMARINE ? BASE_MISSION_SUBMARINE
        : cat == UNIT_CAT_AIRCRAFT                    ? BASE_MISSION_AIR_STRIKE
                                                      : BASE_MISSION_SURFACE;
    LaunchGroup(sighting->m_pFirstUnit, group, mission);
    // Set for each base that gets this far, but it counts only together with BASE_ONE_SHOT.
    m_uBaseFlags |= BASE_SHOT_USED;
}

SUnitGroup* AITacBase::GroupAvailable(int32_t id, float light)
{
    // Unused slots hold -1 and end here.
    if (id < 1 || !g_pWorld)
        return nullptr;
    // A group already in the world with members cannot be sent again. An empty one of the same id
    // does not stand in the way.
    if (SUnitGroup* in = g_pWorld->FindGroup(id))
        if (in->GetFirstMember())
            return nullptr;
    SUnitGroup* waiting = g_pWorld->FindDelayedGroup(id);
    if (!waiting)
        return nullptr;
    // At a light level of 0.3 aircraft stay home unless the base has BASE_NIGHT_AIR. Support
    // requests pass 1.0 and so are not held back by darkness.
    if (GroupCategory(waiting) == UNIT_CAT_AIRCRAFT && light < BASE_NIGHT_LIGHT
        && !(m_uBaseFlags & BASE_NIGHT_AIR))
        return nullptr;
    return waiting;
}

SUnitGroup* AITacBase::EnterGroup(int32_t id)
{
    if (!g_pWorld)
        return nullptr;
    SUnitGroup* waiting = g_pWorld->FindDelayedGroup(id);
    // Callers go on with the group returned here, not with the pointer GroupAvailable gave them.
    return waiting ? g_pWorld->EnterDelayedGroup(waiting) : nullptr;
}

bool AITacBase::LaunchGroup(SUnit* target, SUnitGroup* group, int32_t mission)
{
    AICommander* commander = group ? CommanderOf(group->GetCommander()) : nullptr;
    if (!target || !commander || !target->GetPhysicsObject())
        return false;
    // The group comes in on a random bearing from the target and heads back along it: bearing 250
    // gives 430, wrapped to the heading 70. The distance starts at 8000, 10000, 12000 or 14000.
    const int32_t b = GetRandom() % 360;
    const int32_t back = WrapDegrees(b + 180);
    float d = 8000.0f + 2000.0f * (float)(GetRandom() & 3);
    SUnit* first = group->GetFirstMember();
    const int32_t leader = first ? first->GetID() : -1;
    const SGeoPosition targetAt = target->GetPhysicsObject()->GetGeoPosition(true);

    switch (mission) {
    case BASE_MISSION_AIR_SUPPORT:
    case BASE_MISSION_AIR_STRIKE:
    case BASE_MISSION_SURFACE: {
        const bool air = mission != BASE_MISSION_SURFACE;
        if (air) {
            // Aircraft start twice as far out, from 16000 to 28000.
            d *= 2.0f;
            if (g_pWorld && g_pWorld->GetCurrentCompression() > 4 && g_pTopHandler)
                g_pTopHandler->DoMessage((intptr_t)this, MSG_COMPRESSION_DOWN, 4, 0);
        }
        // Each member is put farther out on the same bearing, so the units do not start on one
        // spot and the leader is nearest the target. Aircraft from 16000 stand at 16000, 16180,
        // 16360.
        for (SUnit* u = first; u; u = u->GetGroupSibling()) {
            SGeoPosition p = targetAt;
            p.Offset((double)b * BASE_DEG, d);
            p.SetHeight(air ? 1000.0 : 0.0);
            Place(u, p, (float)back, 0.8f);
            // The hold matches the height they were placed at, so the aircraft stay level.
            if (air)
                u->SetDepthHold(1000.0f, false);
            d += air ? 180.0f : 1000.0f;
        }
        Hand(commander, AttackOrders((float)back, BASE_FORMATION_WEDGE, 80.0f, leader));
        return true;
    }
    case BASE_MISSION_SUPPORT:
    case BASE_MISSION_RESUPPLY: {
        if (!first || !first->GetPhysicsObject())
            return false;
        const bool sub = CategoryOf(first) == UNIT_CAT_SUBMARINE;
        // The group sets off from where its first unit entered, not from a place near the target,
        // and the other members are not moved.
        SGeoPosition p = first->GetPhysicsObject()->GetGeoPosition(true);
        p.SetHeight(sub ? -20.0 : 0.0);
        Place(first, p, (float)back, 0.8f);
        AICommander* own = CommanderOf(first->GetCommander());
        // Without a commander of its own the unit has still been placed, and this counts as
        // launched.
        if (!own)
            return true;
        if (!sub) {
            AIOrder* wait = Order237();
            wait->AppendSibling(HoldOrder());
            Hand(own, wait);
        } else {
            // A submarine gets two separate steps, the first with a depth order of 0 under it to
            // bring it up from -20, the second the hold. They go straight to its main list, not
            // through Hand, so they are not freed here.
            AIOrder* surface = Order237();
            surface->AppendChild(Checked(NewDepthOrder(0.0f), "(p2==NULL)"));
            own->GetOrders().m_main.AppendStep(surface);
            own->GetOrders().m_main.AppendStep(HoldOrder());
        }
        // The course goes to the group's commander, while the wait above went to the first unit's
        // own.
        AIOrder* course = Checked(NewCourseOrder((float)back * BASE_DEG), "(p1==NULL)");
        course->AppendSibling(Checked(NewTelegraphOrder(2), "(p2==NULL)"));
        Hand(commander, course);
        return true;
    }
    case BASE_MISSION_SUBMARINE: {
        // Taken in degrees, because the bearing is drawn round it: up to 50 to one side and 49 to
        // the other. A target heading 90 gets the boats on a bearing from 40 to 139, that is,
        // ahead of it.
        float heading = 0.0f;
        if (SObject* tb = target->GetPhysicsObject())
            heading = tb->GetHeading(true) / BASE_DEG;
        SGeoPosition spot;
        float bearing = 0.0f;
        bool found = false;
        // The loop stops at the first spot that is deep enough, so bearing and d below belong to
        // that spot. A floor at -18 or lower will do; without an environment manager the first try
        // passes.
        for (int tries = 0; tries < 5 && !found; ++tries) {
            bearing = heading + (float)(GetRandom() % 100 - 50);
            const float dist = 8000.0f + 1000.0f * (float)(GetRandom() & 3);
            spot = targetAt;
            spot.Offset((double)bearing * BASE_DEG, dist);
            const float floor = g_pEnviroMgr
                ? g_pEnviroMgr->GetElevation(spot.GetLongitude(), spot.GetLatitude(), nullptr)
                : -5000.0f;
            found = floor <= BASE_SUB_WATER;
            d = dist;
        }
        // No unit has been placed yet, so the group stays where it entered.
        if (!found)
            return false;
        const float facing = bearing + 180.0f;
        for (SUnit* u = first; u; u = u->GetGroupSibling()) {
            SGeoPosition p = targetAt;
            p.Offset((double)bearing * BASE_DEG, d);
            p.SetHeight(0.0);
            Place(u, p, facing, 0.7f);
            d += 1000.0f;
        }
        // The bearing may run past 360, so the course is wrapped: a bearing of 380 faces 560,
        // which is ordered as 200.
        Hand(commander,
            AttackOrders(
                (float)WrapDegrees((int32_t)std::floor(facing)), BASE_FORMATION_COLUMN, 1000.0f, leader));
        return true;
    }
    default:
        // Missions 0, 3, 6 and 9 ask nothing of a base.
        return true;
    }
}

SUnitGroup* AITacBase::HandleSupportRequest(SUnit* requester, int32_t kind, intptr_t arg)
{
    const auto inReach = [this, requester]() {
        if (!requester || !requester->GetPhysicsObject())
            return false;
        return m_position.GetDistanceSquared2D(requester->GetPhysicsObject()->GetGeoPosition(true))
            <= m_dAirRadiusSq;
    };
    switch (kind) {
    case AIMSG_SUPPORT_4116:
        // Takes the first group that can be sent, without asking for reach and without giving it a
        // place or orders.
        for (int32_t id : m_aGroupIds)
            if (GroupAvailable(id, 1.0f))
                return EnterGroup(id);
        return nullptr;
    case AIMSG_SUPPORT_4117: {
        if ((m_uBaseFlags & BASE_ONE_SHOT) && (m_uBaseFlags & BASE_SHOT_USED))
            return nullptr;
        // An argument of 0 counts as 2, a strike. Any other value is kept and leads to the air
        // support mission.
        const intptr_t want = arg == 0 ? 2 : arg;
        for (int32_t id : m_aAirSupportIds) {
            SUnitGroup* waiting = GroupAvailable(id, 1.0f);
            if (!waiting || !inReach())
                continue;
            AICommander* gc = CommanderOf(waiting->GetCommander());
            const uint32_t comp = gc ? gc->m_uComposition : 0;
            // Read while the group still waits, so that an unsuitable one is passed over and not
            // brought into the world. COMP_FF_GROUP fits each request, the three bomber codes just
            // a strike: with an argument of 1 a COMP_DB_GROUP is skipped.
            const bool bombers = comp == COMP_TB_GROUP || comp == COMP_DB_GROUP || comp == COMP_HLB_GROUP;
            if (comp != COMP_FF_GROUP && !(bombers && want == 2))
                continue;
            SUnitGroup* group = EnterGroup(id);
            if (group)
                LaunchGroup(requester, group, want == 2 ? BASE_MISSION_AIR_STRIKE : BASE_MISSION_AIR_SUPPORT);
            return group;
        }
        return nullptr;
    }
    case AIMSG_SUPPORT_4118:
        for (int32_t id : m_aResupplyIds) {
            // The requester's position decides whether the base answers. The mission itself does
            // not steer for the requester.
            if (!GroupAvailable(id, 1.0f) || !inReach())
                continue;
            SUnitGroup* group = EnterGroup(id);
            if (group)
                LaunchGroup(requester, group, BASE_MISSION_RESUPPLY);
            // The first group that passes the tests ends the search, even when it could not be
            // entered and the result is null.
            return group;
        }
        return nullptr;
    default:
        return nullptr;
    }
}
