// A group's periodic tasks: its derived data, the groups near it, the switch
// between individual and group movement, the reference position that carries
// its units in group movement, its speed limit, the stepping of its members
// and their collision tests.

#include "world/SUnitGroup.h"

#include "ai/AICommander.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "systems/SPropulsion.h"
#include "world/SBase.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>
#include <limits>

namespace {

const float c_fPi = 3.14159265f;
const float c_fTwoPi = 6.28318531f;

// A group looks for others no farther than this, whatever its sensors say.
const float c_fMaxDetectionRange = 50000.0f;

// Nobody enters group movement until a minute after the group entered.
const float c_fSettleTime = 60.0f;

SUnitGroup::AirstripQuery s_pfnAirstrip = nullptr;

// Without a world the clock reads 0, so no time passes between two calls and timed work that was
// just done doesn't fall due again.
float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// Brings an angle into the range from 0 up to but not including 2 pi. A tiny negative angle can
// round to exactly 2 pi when the full turn is added, so the last line maps that back to 0.
float FoldCourse(float c)
{
    c = std::fmod(c, c_fTwoPi);
    if (c < 0.0f)
        c += c_fTwoPi;
    return c >= c_fTwoPi ? 0.0f : c;
}

bool IsEmplacement(SUnit* u)
{
    return u->GetCategory() == UNIT_CAT_EMPLACEMENT;
}

// Dead units and units aground stay where they are; a landing ship on its
// beach is still carried.
bool StaysPut(SUnit* u)
{
    SObject* body = u->GetPhysicsObject();
    if (!body || u->GetIntegrity() <= 0.0f)
        return true;
    return (body->GetFlags() & OBJ_FLAG_GROUND_CONTACT) && u->GetType() != UNIT_TYPE_LANDING;
}

// Whether a position heading north (or south) has run over a pole or past
// the southern edge of the map; the other position tells a pole crossing by
// its longitude jump.
bool IsOverTheEdge(const SGeoPosition& p, double otherLongitude, float northSpeed)
{
    // Stepping over a pole flips the longitude by about half a turn: 10 to -170 gives 180 and
    // counts. Crossing the date line, 179.9 to -179.9, gives 359.8 and doesn't.
    const double dLon = std::fabs(p.GetLongitude() - otherLongitude);
    const bool crossed = dLon >= 179.0 && dLon <= 181.0;
    if (p.GetLatitude() > 89.99 && northSpeed > 0.0f && crossed)
        return true;
    if (p.GetLatitude() < -89.99 && northSpeed < 0.0f && crossed)
        return true;
    // The southern map edge needs no longitude jump. The sign of the north speed matters here:
    // once turned north, a group still south of the edge isn't turned round again at the next
    // advance.
    return p.GetLatitude() < -59.999 && northSpeed < 0.0f;
}

// Returns whether the switch may go ahead. No commander, or one that isn't an AICommander, makes
// the cast yield null and counts as consent.
bool AskCommander(AIObject* commander, bool bEntering)
{
    AICommander* c = dynamic_cast<AICommander*>(commander);
    return !c || c->OnGroupMovement(bEntering);
}

} // namespace

void SUnitGroup::SetAirstripQuery(AirstripQuery fn)
{
    s_pfnAirstrip = fn;
}

float SUnitGroup::GetSurfaceDepth(SUnit* unit)
{
    if (unit && unit->GetCategory() == UNIT_CAT_SUBMARINE && unit->GetPhysicsObject())
        return unit->GetPhysicsObject()->GetMaxPeriscopeDepth();
    return 25.0f;
}

// Height is positive upwards, so depth limits are compared as negative heights: with the 25 m
// limit a unit at -20 passes and one at -30 fails. A unit without a body, or without its lookouts
// up, fails at any depth.
bool SUnitGroup::IsUnitAtPeriscopeDepth(SUnit* unit)
{
    if (!unit || !(unit->GetControlFlags() & UNIT_CTRL_LOOKOUTS_UP) || !unit->GetPhysicsObject())
        return false;
    return unit->GetPhysicsObject()->GetWorldPosition().y >= -GetSurfaceDepth(unit);
}

// A call on a child group is a fatal error and isn't passed on to the root. That differs from
// SetPosition and the course and speed methods, which forward to the root themselves.
void SUnitGroup::RequireTop() const
{
    if (m_pParent)
        FatalError(-1, "m_pParent", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

// ---- Course, speed and reference position ------------------------------------

float SUnitGroup::GetCourse()
{
    return GetTopGroup()->m_fCourse;
}

float SUnitGroup::GetSpeed()
{
    return GetTopGroup()->m_fSpeed;
}

// The root's velocity is derived from course and speed, so it has to be rebuilt with each change
// here; GetPosition would otherwise go on advancing along the old course.
void SUnitGroup::SetCourse(float course)
{
    SUnitGroup* root = GetTopGroup();
    if (root->m_fCourse == course)
        return;
    root->m_fCourse = course;
    root->UpdateVelocity();
}

// Stores the order as given and caps only the speed in force. With a top speed of 12, an order of
// 15 runs at 12; when UpdateSpeedLimit later finds a top of 20, the stored 15 comes into force. An
// order above the top also raises the speed-limited event, naming the slowest unit if there is
// one.
void SUnitGroup::SetSpeed(float speed)
{
    SUnitGroup* root = GetTopGroup();
    if (root->m_fOrderedSpeed != speed)
        root->m_fOrderedSpeed = speed;
    float inForce = speed;
    if (speed > root->m_fTopSpeed) {
        if (root->m_pSlowestUnit)
            root->HandleEvent(root, EVENT_GROUP_SPEED_LIMITED, root->m_pSlowestUnit->GetID());
        inForce = root->m_fTopSpeed;
    }
    if (inForce != root->m_fSpeed) {
        root->m_fSpeed = inForce;
        root->UpdateVelocity();
    }
}

void SUnitGroup::UpdateVelocity()
{
    MakeHeadingVector(m_vVelocity, m_fCourse);
    m_vVelocity *= m_fSpeed;
}

// Both rules meet at a speed of 10, where 100 m take 10 s; at 20 the interval is 5 s. The fixed
// interval for slow groups also keeps a speed of 0 out of the division.
float SUnitGroup::GetAdvanceInterval() const
{
    // Slow groups move their reference every 10 s, fast ones every 100 m.
    return m_fSpeed <= 10.0f ? 10.0f : 100.0f / m_fSpeed;
}

// Advances lazily: the reference moves only when a call finds the interval elapsed, and until then
// callers get the last stored position. In group movement the same call also carries the members,
// through SetPosition. The result refers to the root's own field, so a later advance changes what
// the caller sees.
const SGeoPosition& SUnitGroup::GetPosition()
{
    if (m_pParent)
        return GetTopGroup()->GetPosition();
    const float now = Now();
    const float elapsed = now - m_fLastPositionTime;
    // m_fLastPositionTime starts at -10 so that a slow group's very first call, even at time 0,
    // already counts as due.
    if (elapsed < GetAdvanceInterval())
        return m_refPos;
    const RVector3 d = m_vVelocity * elapsed;
    if (!(m_uFlags & GROUP_FLAG_GROUP_MOVEMENT)) {
        SUnit* lead = m_pCommandUnit ? m_pCommandUnit : m_pFirstUnit;
        SObject* body = lead ? lead->GetPhysicsObject() : nullptr;
        if (g_pWorld && g_pWorld->IsWWII() && body) {
            // Units that move on their own lead the reference along.
            body->GetGeoPosition(m_refPos, true);
            m_fCourse = body->GetHeading(true);
            m_fOrderedSpeed = m_fSpeed = body->GetGroundSpeed();
        } else {
            // With no lead body to follow, the reference is dead-reckoned: velocity times the
            // seconds since the last advance.
            m_refPos.AddLocal(d.x, d.y, d.z);
        }
    } else {
        // Copied before SetPosition overwrites m_refPos, because the edge test compares the
        // latitude before the step with the longitude after it.
        const SGeoPosition old = m_refPos;
        SGeoPosition next = m_refPos;
        next.AddLocal(d.x, d.y, d.z);
        SetPosition(next, true);
        // Over a pole, or at the southern edge of the map, the group turns
        // back: a group heading south turns north.
        if (IsOverTheEdge(old, m_refPos.GetLongitude(), m_vVelocity.z))
            SetCourse(FoldCourse(m_fCourse + c_fPi));
    }
    m_fLastPositionTime = now;
    return m_refPos;
}

// Puts a member at reference plus station: with the reference at (100, 0, 200) and a station of
// (50, -30, 0) it lands at (150, -30, 200). Members that stay put are left alone, so wrecks and
// grounded units drop behind the moving group.
void SUnitGroup::PlaceMember(SUnit* u)
{
    SObject* body = u->GetPhysicsObject();
    if (!body || StaysPut(u))
        return;
    RVector3 ref;
    m_refPos.GetLocal(ref);
    body->SetLocalPosition(ref + u->m_vStation);
}

// Outside group movement this only stores the reference and marks it as set. In group movement it
// also carries the members, but at most once per advance interval unless forced; GetPosition
// forces it, having checked the interval itself.
void SUnitGroup::SetPosition(const SGeoPosition& position, bool bForce)
{
    if (m_pParent) {
        GetTopGroup()->SetPosition(position, bForce);
        return;
    }
    m_uFlags |= GROUP_FLAG_POSITION_SET;
    if (position != m_refPos || bForce)
        m_refPos = position;
    const float now = Now();
    if ((m_uFlags & GROUP_FLAG_GROUP_MOVEMENT)
        && (bForce || now - m_fLastPositionTime >= GetAdvanceInterval())) {
        m_fLastPositionTime = now;
        SUnit* uc;
        SUnitGroup* gc;
        for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc)) {
            if (IsEmplacement(u))
                continue;
            SObject* body = u->GetPhysicsObject();
            // Depth, heading and throttle are set to the group's values even for units that
            // PlaceMember won't move, so the controls already agree with the group when members go
            // back to stepping on their own.
            u->SetDepthHold((float)m_refPos.GetHeight() + u->m_vStation.y, false);
            u->SetHeadingHold(m_fCourse, false);
            if (SSystem* p = u->GetPropulsion())
                u->SetThrottle(static_cast<SPropulsion*>(p)->SpeedToThrottle(m_fSpeed));
            u->UpdateBody();
            if (!body || StaysPut(u))
                continue;
            // Taken by value before PlaceMember moves the body; the edge test and the direction of
            // the step back both need the place the unit came from.
            const SGeoPosition before = body->GetGeoPosition(true);
            const bool turn = IsOverTheEdge(before, m_refPos.GetLongitude(), body->GetVelocity(true).z);
            PlaceMember(u);
            if (turn) {
                // Turned about and stepped back from the edge: away from the
                // north pole it was running over, north from the south.
                const float heading = FoldCourse(body->GetHeading(true) + c_fPi);
                u->SetHeadingHold(heading, false);
                RVector3 v = body->GetVelocity(false);
                v.z = -v.z;
                body->SetVelocity(v);
                const float step = before.GetLatitude() > 0.0 ? -1.0f : 1.0f;
                body->Translate(RVector3(0.0f, 0.0f, step));
            }
        }
    }
    m_bDirty = true;
}

// ---- Periodic tasks --------------------------------------------------------------

void SUnitGroup::Refresh()
{
    // Does its work only when something has set the dirty flag, so it can be called freely. Two
    // walks are needed, since the radius is measured from the centroid that the first walk finds.
    RequireTop();
    if (!m_bDirty)
        return;
    SUnit* uc;
    SUnitGroup* gc;
    int n = 0, live = 0;
    double sx = 0, sy = 0, sz = 0;
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc)) {
        ++n;
        SObject* body = u->GetPhysicsObject();
        if (!body || u->GetIntegrity() == 0.0f)
            continue;
        const RVector3& p = body->GetWorldPosition();
        sx += p.x;
        sy += p.y;
        sz += p.z;
        ++live;
    }
    m_nUnitCnt = n;
    // With no live member left the centroid keeps its last value, which avoids a division by zero
    // and leaves the group a place on the map.
    if (live > 0)
        m_centroid.SetLocal((float)(sx / live), (float)(sy / live), (float)(sz / live));
    m_fRadius = 0.0f;
    m_fDetectionRange = 0.0f;
    RVector3 c;
    m_centroid.GetLocal(c);
    // Unlike the centroid, radius and detection range don't leave out dead members: a wreck with a
    // body still widens the circle.
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc)) {
        if (SObject* body = u->GetPhysicsObject()) {
            const float d = (body->GetWorldPosition() - c).Length();
            if (d > m_fRadius)
                m_fRadius = d;
        }
        const float r = u->GetMaxSensorRange();
        if (r > m_fDetectionRange)
            m_fDetectionRange = r;
    }
    m_bDirty = false;
}

// Compares the group's circle with those of the others and sets the near flags. It works on the
// centroid, radius and range stored by Refresh, so those are only as fresh as each group's last
// one.
void SUnitGroup::UpdateNearbyGroups()
{
    RequireTop();
    if (!g_pWorld || g_pWorld->GetGroupCount() == 0) {
        m_uFlags &= ~GROUP_FLAG_GROUP_NEAR;
        return;
    }
    const float R = std::fmin(m_fDetectionRange, c_fMaxDetectionRange);
    bool anyIn = false, anyBand = false;
    bool enemyIn = false, enemyBand = false;
    bool playerIn = false, playerBand = false;
    for (int i = 0; i < g_pWorld->GetGroupCount(); ++i) {
        SUnitGroup* o = g_pWorld->GetGroup(i);
        SUnit* uc;
        SUnitGroup* gc;
        if (!o || o == this || !o->GetFirstUnit(uc, gc))
            continue;
        // The gap between the two circles, not between their centres; it is negative when they
        // overlap. With R at 50000 a gap of 49000 is inside, 50000 lies in the band and 51000 is
        // out.
        const float d = (float)m_centroid.GetDistance(o->m_centroid) - m_fRadius - o->m_fRadius;
        // Inside, or in the 2 % band at the edge where flags keep their state
        // so that they do not flicker.
        const bool in = d < 0.99f * R;
        const bool band = !in && d < 1.01f * R;
        if (!in && !band)
            continue;
        const bool enemy = o->GetAlignment() != GetAlignment();
        // The player flag is read from the root because UpdateEverySecond sets it only there.
        const bool player = (o->GetTopGroup()->m_uFlags & GROUP_FLAG_PLAYER) != 0;
        (in ? anyIn : anyBand) = true;
        if (enemy)
            (in ? enemyIn : enemyBand) = true;
        if (player)
            (in ? playerIn : playerBand) = true;
    }
    // One group inside sets the flag. It is cleared only when none is inside and none is in the
    // band, so a group lingering at the edge changes nothing. The enemy and player flags follow
    // the same pattern.
    if (anyIn)
        m_uFlags |= GROUP_FLAG_GROUP_NEAR;
    else if (!anyBand)
        m_uFlags &= ~GROUP_FLAG_GROUP_NEAR;
    if (enemyIn)
        m_uFlags |= GROUP_FLAG_ENEMY_NEAR;
    else if (!enemyBand)
        m_uFlags &= ~GROUP_FLAG_ENEMY_NEAR;
    if (playerIn || (m_uFlags & GROUP_FLAG_PLAYER))
        m_uFlags |= GROUP_FLAG_PLAYER_NEAR;
    else if (!playerBand)
        m_uFlags &= ~GROUP_FLAG_PLAYER_NEAR;
}

// Switches between members that step on their own and members carried by the reference position.
// Either switch can be refused by the commander, and in a network game neither takes place.
void SUnitGroup::SetGroupMovement(bool bGroup)
{
    RequireTop();
    // A group being removed is forced out of group movement whatever the caller asked for. The
    // settling time holds back only the entry, never the way out.
    if (m_uFlags & GROUP_FLAG_REMOVING)
        bGroup = false;
    else if (bGroup && Now() < m_fEntryTime + c_fSettleTime)
        return;
    if (IsNetworkStarted())
        return;
    SUnit* uc;
    SUnitGroup* gc;
    if (!bGroup) {
        if (!(m_uFlags & GROUP_FLAG_GROUP_MOVEMENT))
            return;
        // Has to run while the group movement flag is still set: a due advance then carries the
        // members along the group's course, whereas afterwards it would take the branch for
        // individual movement.
        GetPosition();
        if (!AskCommander(m_pCommander, false))
            return;
        // Dropping the position, speed and course marks as well makes the next entry take these
        // values afresh.
        m_uFlags &= ~(GROUP_FLAG_GROUP_MOVEMENT | GROUP_FLAG_POSITION_SET | GROUP_FLAG_SPEED_TAKEN
            | GROUP_FLAG_COURSE_TAKEN);
        for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc)) {
            if (IsEmplacement(u))
                continue;
            PlaceMember(u);
            if (SObject* body = u->GetPhysicsObject())
                body->SetFlags(OBJ_FLAG_FREE);
        }
        m_bDirty = true;
        return;
    }
    if (m_uFlags & GROUP_FLAG_GROUP_MOVEMENT)
        return;
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc))
        if (u->GetCategory() == UNIT_CAT_AIRCRAFT && u->GetPhysicsObject() && s_pfnAirstrip
            && s_pfnAirstrip(u->GetPhysicsObject()))
            return;

    // Where the reference will be, and what course and speed the group takes
    // on. The stations are measured from that reference, so that nobody jumps
    // when the group closes up.
    uint32_t taken = 0;
    // Worked out in local copies, so that a refusal by the commander leaves the group's own
    // reference, course and speed as they were.
    SGeoPosition ref = m_refPos;
    float course = m_fCourse, ordered = m_fOrderedSpeed, inForce = m_fSpeed;
    if (!(g_pWorld && g_pWorld->IsWWII())) {
        if (!(m_uFlags & GROUP_FLAG_POSITION_SET)) {
            Refresh();
            ref = m_centroid;
            taken |= GROUP_FLAG_POSITION_SET;
        }
    } else if ((m_uFlags & (GROUP_FLAG_POSITION_SET | GROUP_FLAG_SPEED_TAKEN | GROUP_FLAG_COURSE_TAKEN))
        != (GROUP_FLAG_POSITION_SET | GROUP_FLAG_SPEED_TAKEN | GROUP_FLAG_COURSE_TAKEN)) {
        SUnit* lead = m_pCommandUnit ? m_pCommandUnit : m_pFirstUnit;
        SObject* body = lead ? lead->GetPhysicsObject() : nullptr;
        if (body) {
            if (!(m_uFlags & GROUP_FLAG_POSITION_SET)) {
                body->GetGeoPosition(ref, true);
                taken |= GROUP_FLAG_POSITION_SET;
            }
            if (!(m_uFlags & GROUP_FLAG_COURSE_TAKEN)) {
                course = body->GetHeading(true);
                taken |= GROUP_FLAG_COURSE_TAKEN;
            }
            if (!(m_uFlags & GROUP_FLAG_SPEED_TAKEN)) {
                inForce = body->GetGroundSpeed();
                ordered = inForce;
                // The speed in force is what the lead makes now, the ordered speed what its
                // throttle setting would give. A lead still gathering way at 6 with its throttle
                // set for 12 hands over 6 and 12.
                if (SSystem* p = lead->GetPropulsion()) {
                    SPropulsion* prop = static_cast<SPropulsion*>(p);
                    ordered = prop->ThrottleToSpeed(prop->GetThrottle());
                }
                taken |= GROUP_FLAG_SPEED_TAKEN;
            }
        }
    }
    RVector3 refLocal;
    ref.GetLocal(refLocal);
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc))
        if (SObject* body = u->GetPhysicsObject())
            u->SetStation(body->GetWorldPosition() - refLocal);
    // The stations are already set at this point, so the commander can work with them. A refusal
    // leaves the group in individual movement.
    if (!AskCommander(m_pCommander, true))
        return;
    // The commander may have given the group a course and speed (a vessel
    // group's guide's); what was not taken from the lead keeps them.
    if (!(taken & GROUP_FLAG_COURSE_TAKEN))
        course = m_fCourse;
    if (!(taken & GROUP_FLAG_SPEED_TAKEN)) {
        ordered = m_fOrderedSpeed;
        inForce = m_fSpeed;
    }
    m_uFlags |= GROUP_FLAG_GROUP_MOVEMENT | taken;
    // The next advance counts from this moment; with the old stamp the group would leap ahead by
    // the time it spent in individual movement.
    m_fLastPositionTime = Now();
    m_refPos = ref;
    m_fCourse = course;
    m_fOrderedSpeed = ordered;
    m_fSpeed = inForce;
    UpdateVelocity();
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc)) {
        if (IsEmplacement(u))
            continue;
        PlaceMember(u);
        if (SObject* body = u->GetPhysicsObject())
            body->ClearFlags(OBJ_FLAG_FREE);
    }
    m_bDirty = true;
    Refresh();
}

void SUnitGroup::UpdateEverySecond()
{
    RequireTop();
    // Cleared and found anew each time, so the flag follows the player from one group to another.
    m_uFlags &= ~GROUP_FLAG_PLAYER;
    SUnit* player = g_pWorld ? g_pWorld->GetPlayerUnit() : nullptr;
    SUnit* uc;
    SUnitGroup* gc;
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc)) {
        u->ChoosePhysicsMode();
        if (u == player)
            m_uFlags |= GROUP_FLAG_PLAYER;
    }
}

// The group can go no faster than its slowest live member at full throttle: 15, 12 and 18 give a
// top speed of 12. One grounded member, other than a landing ship, brings it to 0 and stops the
// group.
void SUnitGroup::UpdateSpeedLimit(float dt)
{
    RequireTop();
    SUnit* uc;
    SUnitGroup* gc;
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc))
        u->UpdateSystems(dt);
    // Starting at infinity lets the first live member set the limit. If there is none, the top
    // speed becomes 0 further down and no slowest unit is named.
    float top = std::numeric_limits<float>::infinity();
    SUnit* slowest = nullptr;
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc)) {
        if (u->GetIntegrity() <= 0.0f)
            continue;
        SObject* body = u->GetPhysicsObject();
        const bool grounded
            = body && (body->GetFlags() & OBJ_FLAG_GROUND_CONTACT) && u->GetType() != UNIT_TYPE_LANDING;
        float best = u->m_fMaxSpeed;
        if (grounded)
            best = 0.0f;
        else if (SSystem* p = u->GetPropulsion())
            best = static_cast<SPropulsion*>(p)->ThrottleToSpeed(1.0f);
        if (best < top) {
            top = best;
            slowest = u;
        }
    }
    if (!slowest)
        top = 0.0f;
    m_fTopSpeed = top;
    m_pSlowestUnit = slowest;
    // Reports a drop once: when the top falls from 15 to 12 the event is raised and the speed
    // becomes 12, so the next run finds 12 not below 12 and stays silent.
    if (slowest && top < m_fSpeed && top < m_fOrderedSpeed)
        HandleEvent(this, EVENT_GROUP_SPEED_LIMITED, slowest->GetID());
    const float inForce = std::fmin(m_fOrderedSpeed, top);
    if (inForce != m_fSpeed) {
        m_fSpeed = inForce;
        UpdateVelocity();
    }
}

void SUnitGroup::UpdateUnitsFast(float dt)
{
    RequireTop();
    SUnit* uc;
    SUnitGroup* gc;
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc))
        u->UpdateWeapons(dt);
}

// The root's commander goes first, then those of its direct children. Without a commander at the
// root the children's commanders aren't updated either.
void SUnitGroup::UpdateAI(float dt)
{
    RequireTop();
    if (!m_pCommander)
        return;
    m_pCommander->Update(dt);
    for (SUnitGroup* c = m_pFirstChild; c; c = c->m_pNextSibling)
        if (c->m_pCommander)
            c->m_pCommander->Update(dt);
}

void SUnitGroup::StepEveryStep()
{
    RequireTop();
    SUnit* uc;
    SUnitGroup* gc;
    // Removal is spread over several steps. A flagged group that still has members gets them
    // marked and sunk once, with REMOVING recording that; when a later step finds it empty, the
    // world is sent the event that deletes it.
    if (SUnitGroup* g = FindFlaggedGroup()) {
        SetGroupMovement(false);
        if (!g->GetFirstUnit(uc, gc)) {
            SWorldEvent e;
            e.m_nKind = WORLD_EVENT_DELETE_GROUP;
            e.m_pPayload = g;
            if (g_pWorld)
                g_pWorld->PostEvent(e);
            g->m_uFlags &= ~GROUP_FLAG_REMOVE;
        } else if (!(g->m_uFlags & GROUP_FLAG_REMOVING)) {
            // The members leave the world out of sight, far below the sea.
            for (SUnit* u = g->GetFirstUnit(uc, gc); u; u = g->GetNextUnit(uc, gc)) {
                u->SetControlFlags(UNIT_CTRL_REMOVE);
                if (SObject* body = u->GetPhysicsObject()) {
                    body->SetFlags(OBJ_FLAG_GROUNDED);
                    const RVector3& p = body->GetLocalPosition();
                    body->SetLocalPosition(RVector3(p.x, -10000.0f, p.z));
                }
            }
            g->m_uFlags |= GROUP_FLAG_REMOVING;
        }
    }
    // In group movement the members don't step; the GetPosition call at the end carries them
    // instead. Otherwise their own steps shift the centroid, hence the dirty flag.
    if (!(m_uFlags & GROUP_FLAG_GROUP_MOVEMENT)) {
        for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc))
            u->Step();
        m_bDirty = true;
    }
    GetPosition();
}

// Tests each member against the units of the whole world, not just its own group, and skips pairs
// in which neither has moved.
void SUnitGroup::CheckCollisions()
{
    RequireTop();
    if (m_uFlags & GROUP_FLAG_GROUP_MOVEMENT)
        return;
    // In a network game a machine tests only the members it doesn't count as remote, against all
    // other units and without the pairing by id.
    const bool net = IsNetworkStarted();
    auto fliesOrIsOrdnance = [](SUnit* x) {
        return x->GetCategory() == UNIT_CAT_ORDNANCE || x->GetCategory() == UNIT_CAT_AIRCRAFT;
    };
    auto moved = [](SUnit* x) {
        SObject* b = x->GetPhysicsObject();
        return b && (b->GetFlags() & OBJ_FLAG_MOVED);
    };
    SUnit* uc;
    SUnitGroup* gc;
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc)) {
        const bool uMoved = moved(u);
        for (int i = 0; g_pWorld && i < g_pWorld->GetUnitCount(); ++i) {
            SUnit* o = g_pWorld->GetUnit(i);
            if (!o || o == u || !(uMoved || moved(o)))
                continue;
            // Two ordinary units with ids 5 and 9 are tested when the walk is at 5 and skipped at
            // 9. An ordinary unit leaves pairs with the player, ordnance or aircraft to the other
            // side.
            bool test;
            if (net)
                test = !u->IsRemote();
            else
                // Each pair of ordinary units is tested once, from the lower
                // id; ordnance, aircraft and the player test against all.
                test = fliesOrIsOrdnance(u) || (u->IsHumanControlled() && !fliesOrIsOrdnance(o))
                    || (!o->IsHumanControlled() && !fliesOrIsOrdnance(o) && o->GetID() > u->GetID());
            if (test)
                u->CheckCollision(o);
        }
        if (uMoved && g_pWorld)
            for (SBase* b = g_pWorld->GetFirstBase(); b; b = b->GetNext())
                b->CheckDockCollision(u);
        u->ProcessWeaponLaunches();
    }
    // Cleared only after the whole walk, because a member's moved flag is read again whenever
    // another member is tested against it.
    for (SUnit* u = GetFirstUnit(uc, gc); u; u = GetNextUnit(uc, gc))
        if (SObject* b = u->GetPhysicsObject())
            b->ClearFlags(OBJ_FLAG_MOVED);
}
