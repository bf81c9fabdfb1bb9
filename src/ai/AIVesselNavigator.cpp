/*
 * Steers a ship once per AI step by letting several stages fill one shared Step record and
 * ordering its heading and throttle at the end. Way point, station and attack stages come first,
 * then the check for a finished turn, then avoidance of ships and land, so a later stage can
 * overwrite or cancel what an earlier one asked for. Officer flags and timers carry the state from
 * step to step, including the phase of a depth-charge run. StartAttack and a moving group are the
 * exceptions: they set a course at once, outside the record.
 */
#include "ai/AIVesselNavigator.h"

#include "ai/AICommander.h"
#include "ai/AIMessages.h"
#include "ai/AITacSit.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "systems/SIntercept.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

// A tenth of a degree: headings closer than this count as the same.
constexpr float c_fHeadingTolerance = 0.0017453295f;
// Collision avoidance works only above 2 knots, and a ship crossing ahead
// counts from 10 km/h.
constexpr float c_fAvoidMinSpeed = 0.5556f;
// In m/s, as are the other speeds here: 10 km/h divided by 3.6 gives 2.778.
constexpr float c_fCrossingMinSpeed = 2.778f;
// Relative headings of a crossing ship: 90 to 135 degrees either way.
constexpr float c_fCrossingLow = 1.570796f;
// Up to this angle a ship is crossing; beyond it she is nearly head-on, and then AvoidCollisions
// only turns and keeps the throttle.
constexpr float c_fCrossingHigh = 2.3561947f;
// Off station by less than 100 m counts as on station.
constexpr float c_fOnStationDistSq = 10000.0f;
// Tracking intervals of a running attack.
constexpr float c_fTrackInterval = 30.0f;
// The depth-charge run: the slowest run speed, the speed when the intercept
// cannot be solved, the phase limits and what a pattern is.
constexpr float c_fDcMinRunSpeed = 8.0f;
// In m/s and above the slowest run speed, used while the ship holds her ordered heading for want
// of a solution.
constexpr float c_fDcBlindRunSpeed = 12.0f;
// Seconds to the intercept. Below 120 the run is worked out every second instead of every five, so
// the much shorter final limit is not stepped over.
constexpr float c_fDcNearTime = 120.0f;
// Below 8 seconds the course is frozen and only the release timer still runs.
constexpr float c_fDcFinalTime = 8.0f;
constexpr int32_t c_nDcPatternCount = 4;
constexpr float c_fDcPatternInterval = 4.0f;
// Slower than 7 m/s a ship is caught by its own charges set shallower than 30 m.
constexpr float c_fDcSafeSpeed = 7.0f;
// Heights are negative below the surface, so "deeper than" reads as "less than or equal": -40
// passes this limit, -20 does not.
constexpr float c_fDcSafeHeight = -30.0f;

} // namespace

AIVesselNavigator::~AIVesselNavigator() = default;

// Derived from the ordered throttle, not from the speed the ship has reached, so it changes as
// soon as an order is given. Without propulsion it reads 0.
int32_t AIVesselNavigator::GetTelegraph()
{
    return m_pPropulsion ? SPropulsion::ThrottleToTelegraph(m_fOrderedThrottle) : 0;
}

// Handles only the depth-charge kind itself and leaves the rest to the base class. It returns
// false, with nothing changed, when commander, contact or unit is missing; otherwise the run
// starts in the normal approach and DepthChargeRun takes it on from TrackContact.
bool AIVesselNavigator::StartAttack(SContact* contact, uint32_t kind, bool notify)
{
    if (!(kind & NAV_ATTACK_DEPTH_CHARGE))
        return AINavigator::StartAttack(contact, kind, notify);
    if (!m_pCmdr || !contact || !m_pUnit)
        return false;
    m_pTarget = contact;
    // An attack replaces a move, a station, another attack and any zigzag. If those bits stayed
    // set, the way point and station stages would go on asking for their own headings.
    m_uOfficerFlags
        = (m_uOfficerFlags & ~(NAV_MOVING | NAV_STATION | NAV_ATTACK_KIND | NAV_ZIGZAG_BITS)) | kind;
    // At least 5 m/s is assumed, so that a stopped ship can still be given an intercept course.
    const float speed = std::max(GetOrderedSpeed(), 5.0f);
    float course = m_fOrderedHeading, time = 0.0f;
    m_pUnit->SolveInterceptAtSpeed(contact, 0.0f, speed, &course, &time);
    m_fInterceptTime = time;
    // Phase bits left from an earlier run would make the first step drop charges or skip the
    // normal approach.
    m_uOfficerFlags &= ~NAV_APPROACH_PHASES;
    if (m_pOwner && notify) {
        int32_t count = 0;
        // The lead is the time by which the first charge must go before the intercept;
        // DepthChargeRun subtracts it when it sets the release timer.
        m_fReleaseLead = m_pOwner->PlanDepthChargePattern(c_nDcPatternCount, c_fDcPatternInterval, &count);
    }
    LogPrintf("[%p] DC intercept\n", (void*)this);
    ComeToHeading(course);
    return true;
}

void AIVesselNavigator::Update(float dt)
{
    // The stages below use the owner and the propulsion without testing them again, so the step
    // must stop here if either is missing.
    if (!m_pOwner || !m_pPropulsion || !m_pOwner->m_pCmdr)
        return;
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!body)
        return;
    SGeoPosition own;
    body->GetGeoPosition(own, true);
    const RVector3 ownLocal = body->GetLocalPosition();
    RVector3 velocity = body->GetVelocity(true);
    const float heading = WrapPi(body->GetHeading(true));
    // Taken before the stages run. An attack started in this step may order a new heading, but the
    // turn check below still judges the turn that was under way.
    const float ordered = WrapPi(m_fOrderedHeading);
    const float speed = body->GetSpeed();

    Step step;
    SUnitGroup* group = nullptr;
    const bool groupMoving = IsGroupMoving(&group);
    // bHolding blocks the heading order at the end of the step; bLegOver makes the stages replace
    // their course with a zigzag heading.
    step.bHolding = m_ZigzagTimer.IsRunning();
    step.bLegOver = m_ZigzagTimer.CheckRunning();

    if (m_uOfficerFlags & NAV_MOVING)
        FollowWayPoint(step, own, speed, group, groupMoving);

    if (groupMoving) {
        // The group moves its members; a member only notes its formation place.
        if ((m_uOfficerFlags & NAV_STATION) && m_StationTimer.IsDue()) {
            m_StationTimer.Set(1.0f);
            LogPrintf("Group mode station keeping\n");
            LogPrintf(
                "  (formation target r %.3f b %.3f)\n", m_StationOrder.m_fRange, m_StationOrder.m_fBearing);
        }
        // Ending here skips station keeping, attacks, the turn check and both kinds of avoidance.
        // The heading left in the step is not lost, since FollowWayPoint has already given it to
        // the group.
        return;
    }

    if ((m_uOfficerFlags & NAV_STATION) && !(m_uOfficerFlags & NAV_STATION_PAUSED)
        && m_StationTimer.IsDue()) {
        // Station keeping is worked out once a second, however short the AI step is.
        m_StationTimer.Set(1.0f);
        KeepStation(step, own, ownLocal);
    }

    if ((m_uOfficerFlags & NAV_ATTACK_KIND) && m_pTarget)
        TrackContact(step, own);

    // The turn ordered last: until it is done the ship is taken to be on the
    // new heading already.
    bool turning = false;
    if (m_uOfficerFlags & NAV_TURNING) {
        if (std::fabs(WrapPi(heading - ordered)) >= c_fHeadingTolerance) {
            turning = true;
            // Collision tests then look along the new course. With the present velocity a ship
            // halfway through an avoiding turn would still seem to be running into the other.
            velocity = HeadingVector(ordered, speed);
        } else {
            m_uOfficerFlags &= ~NAV_TURNING;
            // The heading hold stays in place while the ship is overridden, as it then belongs to
            // whoever overrides.
            if (!IsOverridden())
                m_pUnit->ClearHeadingHold();
            // Headings asked for by the stages above are dropped in the step that ends the turn;
            // they are worked out afresh in a later step. Avoidance, which follows, may still set
            // one.
            step.uAction &= ~NAV_ACT_HEADING;
            m_pOwner->OnMessage((intptr_t)this, AIMSG_NAV_HEADING_REACHED, 0);
        }
    }
    // The course that both avoidance stages measure from: the ordered one during a turn, otherwise
    // the present one.
    step.fReference = turning ? ordered : heading;

    // The limit also keeps the division by speed in AvoidCollisions away from zero.
    if (speed > c_fAvoidMinSpeed)
        AvoidCollisions(step, dt, own, ownLocal, velocity, speed);

    bool skipLand = false;
    if (m_uOfficerFlags & NAV_AVOIDING) {
        // Also runs in the step that starts the manoeuvre, so with a step of 0.1 s the countdown
        // stands at 29.9 after it.
        m_fAvoidCountdown -= dt;
        if (m_fAvoidCountdown < 0.0f) {
            m_uOfficerFlags &= ~NAV_AVOIDING;
            // In the step that ends the manoeuvre the orders of the earlier stages go through
            // again, and land is probed from the next step on.
            skipLand = true;
        } else if (!(step.uAction & NAV_ACT_AVOIDANCE_STARTED)) {
            // Nothing else is ordered while the ship turns away.
            step.uAction = 0;
        }
    }
    if (!skipLand && !(m_uOfficerFlags & NAV_AVOIDING))
        AvoidLand(step, speed);

    // While a zigzag leg is being held the heading is kept back, but a throttle order still goes
    // out.
    if ((step.uAction & NAV_ACT_HEADING) && !step.bHolding)
        ComeToHeading(step.fNewHeading);
    if (step.uAction & NAV_ACT_THROTTLE)
        SetThrottle(step.fNewThrottle, true);
}

// Asks for the bearing to the way point as new heading, reports arrival and puts in the zigzag. It
// does nothing in a panic or under an override.
void AIVesselNavigator::FollowWayPoint(
    Step& step, const SGeoPosition& own, float speed, SUnitGroup* group, bool groupMoving)
{
    if (m_uOfficerFlags & NAV_PANIC) {
        LogPrintf("PANIC by a move-to unit\n");
        return;
    }
    if (m_uOfficerFlags & NAV_HELD) {
        LogPrintf("Not executing MoveTo because of OVERRIDE\n");
        return;
    }
    m_Destination.UpdateLocal();
    const float bearing = BearingTo(own, m_Destination);
    // A heading is asked for only when it differs from the ordered one; otherwise each step would
    // give the same order again.
    if (std::fabs(WrapPi(bearing) - WrapPi(m_fOrderedHeading)) > c_fHeadingTolerance) {
        step.uAction |= NAV_ACT_HEADING;
        step.fNewHeading = bearing;
    }
    const float distSq = GeoDistSq2D(own, m_Destination);
    // Kept for AvoidCollisions, which lets a ship near her way point hold on. At 10 m/s that holds
    // within about 3015 m, as 9,090,000 / 10 * 1.1 is just under the limit of 1,000,000.
    step.fDestinationDistSq = distSq;
    LogPrintf("[%p] is moving to target\n", (void*)this);
    LogPrintf("  dist squared = %.1f\n", distSq);
    LogPrintf("  m/s = %.3f\n", speed);
    LogPrintf("  computed course to tgt = %.5f (%.5f)\n", bearing, m_fOrderedHeading);
    // A fast ship may pass its way point between two steps.
    const float stepDistance = (g_pWorld ? g_pWorld->GetAIUpdateInterval() : 0.1f) * speed;
    // Both sides are squared distances and the larger limit wins. At 20 m/s and 0.1 s a step
    // covers 2 m, giving 4, so the arrival radius decides unless it is smaller than 2 m.
    if (distSq < std::max(stepDistance * stepDistance, m_fArrivalRadiusSq)) {
        LogPrintf("[%p] Reached Way Point\n", (void*)this);
        m_pOwner->OnMessage((intptr_t)this, AIMSG_WAYPOINT_REACHED, 0);
        m_uOfficerFlags &= ~NAV_MOVING;
    } else if (step.bLegOver) {
        // The finished leg no longer blocks the heading order, so the next leg's heading goes out
        // in this same step.
        step.bHolding = false;
        step.fNewHeading = ZigzagHeading(step.fNewHeading);
    }
    // Update returns before its own heading order when the group moves, so the course has to be
    // handed over here.
    if (groupMoving && (step.uAction & NAV_ACT_HEADING) && !step.bHolding && group) {
        LogPrintf("Group Vessel %p course change, %.2f\n", (void*)this, step.fNewHeading);
        group->SetCourse(step.fNewHeading);
    }
}

void AIVesselNavigator::KeepStation(Step& step, const SGeoPosition& own, const RVector3& ownLocal)
{
    if (m_uOfficerFlags & NAV_PANIC) {
        LogPrintf("PANIC by a station-keeper!\n");
        return;
    }
    if (m_uOfficerFlags & NAV_HELD) {
        LogPrintf("Not keeping station because of OVERRIDE\n");
        return;
    }
    AIStationOrder& s = m_StationOrder;
    // A station without a guide gets a chance to find one before the test below gives up for this
    // step.
    LookForGuide();
    if (!s.HasGuide() || !StationPoint(own, ownLocal, false))
        return;
    const RVector3 point(s.m_fPointX, s.m_fPointHeight, s.m_fPointZ);
    const float offSq = (float)DistSq2D(ownLocal, point);
    LogPrintf("Station keeping intercept...\n");
    LogPrintf("  (calc off target by %.3f)\n", std::sqrt(offSq));
    LogPrintf("  (speeds guide %.2f mine %.2f)\n", s.m_fGuideSpeed, m_pUnit->GetPhysicsObject()->GetSpeed());
    LogPrintf("  (formation target r %.3f b %.3f)\n", s.m_fRange, s.m_fBearing);
    float throttle = 1.0f, course = s.m_fGuideCourse, height = 0.0f;
    // The station point is treated as a target moving with the guide's course and speed, so the
    // ship runs to where the point will be and not to where it is now.
    if (!m_pUnit->SolveIntercept3D(
            point, HeadingVector(s.m_fGuideCourse, s.m_fGuideSpeed), &throttle, &course, &height)) {
        LogPrintf("  * compute intercept failed *\n");
        // Without a solution the ship steers parallel to the guide at full throttle, and the next
        // pass tries again.
        course = s.m_fGuideCourse;
        throttle = 1.0f;
    }
    LogPrintf("  (setting new course/throttle = %.3f %.3f)\n", course, throttle);
    if (g_bLogEnabled)
        LogPrintf("  (old way says throttle = %.3f)\n", m_pPropulsion->SpeedToThrottle(s.m_fGuideSpeed));
    step.uAction |= NAV_ACT_HEADING | NAV_ACT_THROTTLE;
    step.fNewHeading = step.bLegOver ? ZigzagHeading(course) : course;
    step.fNewThrottle = throttle;
    // Squared metres: 80 m off gives 6400 and counts as arrived, 120 m gives 14400 and does not.
    // Clearing the not-arrived bit makes the report go out once for each time the bit is set.
    if (offSq < c_fOnStationDistSq && (m_uOfficerFlags & NAV_REPORT_ARRIVAL)
        && (m_uOfficerFlags & NAV_NOT_ARRIVED)) {
        m_uOfficerFlags &= ~NAV_NOT_ARRIVED;
        ReportToCaptain(AIMSG_STEP_206, 0);
    }
}

// Paces the running attack by its timer. Depth-charge runs set their own intervals, the other
// kinds start the attack anew every 30 seconds to follow the target's movement.
void AIVesselNavigator::TrackContact(Step& step, const SGeoPosition& own)
{
    if (m_uOfficerFlags & NAV_HELD) {
        LogPrintf("Not tracking contact because of OVERRIDE\n");
        return;
    }
    // Stays 0 unless the pursuit or ordinary branch measures it in this step. The range trigger
    // below is therefore tested only when one of those is due, and not during a depth-charge run.
    float range = 0.0f;
    if (m_uOfficerFlags & NAV_ATTACK_DEPTH_CHARGE) {
        if (m_AttackTimer.IsDue())
            DepthChargeRun(step, own);
    } else if (m_uOfficerFlags & NAV_ATTACK_PURSUIT) {
        if (m_AttackTimer.IsDue()) {
            m_AttackTimer.Set(c_fTrackInterval);
            // Once the attack has been renewed, a heading left by the way point or station stage
            // must not replace its course at the end of the step.
            if (StartAttack(m_pTarget, NAV_ATTACK_PURSUIT, false))
                step.uAction &= ~NAV_ACT_HEADING;
            m_pTarget->GetRange(&range, nullptr, own);
        }
    } else if (m_AttackTimer.IsDue()) {
        m_AttackTimer.Set(c_fTrackInterval);
        m_pTarget->GetRange(&range, nullptr, own);
        if (StartAttack(m_pTarget, m_uOfficerFlags, false))
            step.uAction &= ~NAV_ACT_HEADING;
    }
    // The run may have ended and the target been dropped on the way.
    const int32_t trigger = GetRangeTrigger();
    if (trigger > 0 && range != 0.0f && m_pTarget && m_pUnit) {
        int32_t targetId = 0;
        m_pTarget->GetUnitId(&targetId);
        LogPrintf("RangeLess: me: %02d / him: %02d / rng: %.0f / wait for: %5d\n", m_pUnit->GetID(), targetId,
            range, trigger);
        // With a trigger of 5000, a range of 4800 is reported and 5200 is not. The report is a
        // local record, so a receiver that needs it later has to copy it.
        if (range < (float)trigger) {
            m_uOfficerWord = 0;
            AIRangeReport report = { m_pUnit->GetID(), targetId, range };
            ReportToCaptain(AIMSG_STEP_205, (intptr_t)&report);
        }
    }
    if (step.bLegOver)
        step.fNewHeading = ZigzagHeading(step.fNewHeading);
}

// One pass of the run, made whenever the attack timer is due: it solves the intercept, steers for
// it and then moves the phase on. The phases go from normal to near to final, and the pass after
// the final one is the drop itself.
void AIVesselNavigator::DepthChargeRun(Step& step, const SGeoPosition& own)
{
    LogPrintf("[%p] Depth Charge intercept\n", (void*)this);
    SContact* target = m_pTarget;
    float range = 0.0f;
    target->GetSlantRange(&range, nullptr, own);
    bool steer = true;
    // The target counts as submerged unless the contact says otherwise.
    bool submerged = true;
    target->IsSubmerged(&submerged);
    if (!submerged) {
        LogPrintf("  dc gunner notices target surfaced!\n");
        m_pUnit->SendToCommander(this, AIMSG_NAV_REPORT3, (intptr_t)target);
    }
    // The release timer was set for the present course and speed, so neither may be changed in the
    // final approach.
    if (m_uOfficerFlags & NAV_FINAL_APPROACH)
        steer = false;
    // A target that has surfaced by the time of release gets no charges.
    if (!submerged && !steer)
        return;
    m_pOwner->OnMessage((intptr_t)this, AIMSG_SONAR_TRACK, (intptr_t)target);

    // The ship needs a margin of a fifth over the target: one making 10 m/s calls for 12, while
    // one making 6 calls for 7.2 and the minimum of 8 stands.
    float runSpeed = std::max(GetOrderedSpeed(), c_fDcMinRunSpeed);
    float targetSpeed = 0.0f;
    if (target->GetSpeed(&targetSpeed, nullptr) && 1.2f * targetSpeed >= runSpeed)
        runSpeed = 1.2f * targetSpeed;
    float course = m_fOrderedHeading, time = 0.0f;
    if (!m_pUnit->SolveInterceptAtSpeed(target, 0.0f, runSpeed, &course, &time)) {
        LogPrintf("  no confidence on the intercept!\n");
        runSpeed = c_fDcBlindRunSpeed;
        course = m_fOrderedHeading;
    } else {
        LogPrintf("  int in %.2f sec at heading %.2f\n", time, course);
    }
    if (steer) {
        step.uAction |= NAV_ACT_HEADING | NAV_ACT_THROTTLE;
        step.fNewHeading = course;
        step.fNewThrottle = m_pPropulsion->SpeedToThrottle(runSpeed);
    }

    if (m_uOfficerFlags & NAV_FINAL_APPROACH) {
        LogPrintf("  ready to attack\n");
        LogPrintf("  time to shoot!\n");
        // Cleared whether or not charges are dropped, so a further pass begins with a normal
        // approach.
        m_uOfficerFlags &= ~NAV_APPROACH_PHASES;
        m_pOwner->OnMessage((intptr_t)this, AIMSG_SONAR_STOP, 0);
        float height = 0.0f;
        target->GetHeight(&height, nullptr);
        // Speed or depth alone is enough. At 6 m/s a target at -25 is passed over, one at -40 is
        // attacked; at 7 m/s or more both are.
        if (m_pUnit->GetPhysicsObject()->GetSpeed() >= c_fDcSafeSpeed || height <= c_fDcSafeHeight) {
            m_pOwner->StartDepthChargeDrop(c_nDcPatternCount, c_fDcPatternInterval, height);
            // With the attack kind gone Update no longer calls TrackContact, which ends the run.
            // The other branch leaves it set, so the ship comes round for another try after 20
            // seconds.
            m_uOfficerFlags &= ~NAV_ATTACK_KIND;
            m_AttackTimer.Set(60.0f);
        } else {
            m_AttackTimer.Set(20.0f);
        }
    } else if (time < 0.0f) {
        // The intercept lies astern: back to a normal approach.
        m_uOfficerFlags &= ~NAV_APPROACH_PHASES;
    } else if (m_uOfficerFlags & NAV_NEAR_APPROACH) {
        if (time < c_fDcFinalTime) {
            m_uOfficerFlags |= NAV_FINAL_APPROACH;
            // With 7 seconds to go and a lead of 3, the drop begins after 4.
            m_AttackTimer.Set(time - m_fReleaseLead);
            LogPrintf("  going to final approach now\n");
        } else {
            m_AttackTimer.Set(1.0f);
            LogPrintf("  near approach...\n");
        }
    } else if (time < c_fDcNearTime) {
        m_uOfficerFlags |= NAV_NEAR_APPROACH;
        m_AttackTimer.Set(1.0f);
        LogPrintf("  going to near approach\n");
    } else {
        m_AttackTimer.Set(5.0f);
        LogPrintf("  normal approach\n");
    }
}

// Tests the half circle in front by the sign of a dot product. With a level forward vector of
// length 1, a contact at 1000 m and 60 degrees off the bow gives 500 and is ahead, one at 120
// degrees gives -500 and is not. Exactly abeam still counts as ahead.
bool AIVesselNavigator::IsContactAhead(SContact* contact, const SGeoPosition& own)
{
    float range = 0.0f, bearing = 0.0f;
    contact->GetRangeAndBearing(&range, nullptr, &bearing, nullptr, own);
    RVector3 forward;
    m_pUnit->GetPhysicsObject()->GetForwardVector(forward, true);
    return forward.Dot(HeadingVector(bearing, range)) >= 0.0f;
}

// Goes through the proximity list and starts at most one manoeuvre in a step. The remaining
// entries are still visited after that, since their countdowns have to run on.
void AIVesselNavigator::AvoidCollisions(Step& step, float dt, const SGeoPosition& own,
    const RVector3& ownLocal, const RVector3& velocity, float speed)
{
    SObject* body = m_pUnit->GetPhysicsObject();
    for (int i = 0; i < m_Proximity.m_nCount; ++i) {
        AIProximityList::Entry& e = m_Proximity.m_aEntries[i];
        // An entry that caused a manoeuvre is left alone until its time has run out, and is looked
        // at again in the step after that.
        if (e.fCountdown != 0.0f) {
            e.fCountdown = std::max(0.0f, e.fCountdown - dt);
            continue;
        }
        if (!e.pContact || (step.uAction & NAV_ACT_AVOIDANCE_STARTED) || !IsContactAhead(e.pContact, own))
            continue;
        SUnit* other = e.pContact->GetUnit();
        LogPrintf(
            "... %s has prox contact in front (%s)!!!\n", m_pUnit->GetName(), other ? other->GetName() : "?");
        SObject* otherBody = other ? other->GetPhysicsObject() : nullptr;
        if (!otherBody)
            continue;
        const RVector3 otherVelocity = otherBody->GetVelocity(true);
        // The sum of both radii plus a tenth: 60 m and 40 m give a limit of 110 m.
        const float radius = 1.1f * (body->GetRadius() + otherBody->GetRadius());
        if (!WillPassWithin(
                ownLocal, otherBody->GetLocalPosition(), velocity, otherVelocity, radius, nullptr))
            continue;
        LogPrintf("  and apparently will intersect!!!\n");
        // A second threat does not restart or lengthen a turn that is already running.
        if (m_uOfficerFlags & NAV_AVOIDING)
            continue;
        // Close to the way point a ship holds on rather than turn away.
        if ((m_uOfficerFlags & NAV_MOVING) && (step.fDestinationDistSq / speed) * 1.1f <= 1000000.0f)
            continue;
        LogPrintf("  and bAvoid is true!!!\n");
        // With our course at 0, a ship heading 250 has a relative heading of -110 and is crossing.
        // Bearing 45 puts her to starboard, so we slow and turn; bearing 315 becomes -45, to port,
        // and we hold on.
        const float relHeading = WrapPi(otherBody->GetHeading(true) - step.fReference);
        float bearing = 0.0f;
        e.pContact->GetBearing(&bearing, nullptr, own);
        const float relBearing = WrapPi(bearing - step.fReference);
        const float cross = std::fabs(relHeading);
        const bool crossing = cross >= c_fCrossingLow && cross <= c_fCrossingHigh
            && otherBody->GetSpeed() >= c_fCrossingMinSpeed;
        // A ship crossing from port gives way to us.
        if (crossing && relBearing <= 0.0f)
            continue;
        LogPrintf("  changes: course %s speed %s\n", "yes", crossing ? "yes" : "no");
        // Throws away what the earlier stages asked for. The bit also tells Update to let this
        // step's orders through, where later steps of the manoeuvre are emptied.
        step.uAction = NAV_ACT_AVOIDANCE_STARTED;
        e.fCountdown = AVOID_TIME;
        m_fAvoidCountdown = AVOID_TIME;
        m_uOfficerFlags |= NAV_AVOIDING;
        if (crossing) {
            // Three quarters of the ordered throttle, so 0.8 becomes 0.6.
            step.fNewThrottle = AVOID_THROTTLE * m_fOrderedThrottle;
            LogPrintf("2 %p slowing from %.2f to %.2f\n", (void*)this, m_fOrderedThrottle, step.fNewThrottle);
            step.uAction |= NAV_ACT_THROTTLE;
        }
        // Thirty degrees to starboard; from 350 the sum of 380 wraps to 20.
        step.fNewHeading = WrapTwoPi(step.fReference + AVOID_TURN);
        step.uAction |= NAV_ACT_HEADING;
    }
}

// Probes the terrain along the course and 30 degrees to either side and takes the side with more
// room. It works only while the captain's situation has the land-ahead bit, and it leaves the
// throttle alone.
void AIVesselNavigator::AvoidLand(Step& step, float speed)
{
    const AICommander* captain = dynamic_cast<const AICommander*>(m_pOwner->m_pCmdr);
    if (!captain || !(captain->GetTacSit().GetState() & TACSIT_LAND_AHEAD))
        return;
    SObject* body = m_pUnit->GetPhysicsObject();
    // The heading about to be ordered is checked rather than the present one, so that a way point
    // or station course cannot lead onto land unprobed.
    const float reference = (step.uAction & NAV_ACT_HEADING) ? step.fNewHeading : step.fReference;
    // Two kilometres plus the run of one step: 2001 m at 10 m/s and 0.1 s.
    const float lookAhead = (g_pWorld ? g_pWorld->GetAIUpdateInterval() : 0.1f) * speed + 2000.0f;
    // Probed at the keel's depth with 5 m to spare.
    const float depthLimit = body->GetBounds()[1] - 5.0f;
    const float ahead = m_pUnit->GetTerrainMaskRange(reference, lookAhead, 0.1f, depthLimit);
    if (!(ahead < lookAhead))
        return;
    // The sides are probed twice as far as the bow, so that two courses both free at the shorter
    // distance can still be told apart.
    const float left
        = m_pUnit->GetTerrainMaskRange(reference - AVOID_TURN, 2.0f * lookAhead, 0.1f, depthLimit);
    const float right
        = m_pUnit->GetTerrainMaskRange(reference + AVOID_TURN, 2.0f * lookAhead, 0.1f, depthLimit);
    // A side must be better than straight ahead. With 1500 ahead, 2500 left and 4000 right the
    // ship turns right; equal sides go left, and if neither is better the heading stays as it was.
    if (left > ahead && left >= right) {
        step.fNewHeading = reference - AVOID_TURN;
        step.uAction |= NAV_ACT_HEADING;
    } else if (right > ahead && right >= left) {
        step.fNewHeading = reference + AVOID_TURN;
        step.uAction |= NAV_ACT_HEADING;
    }
}
