/*
 * Flies an aircraft along way points, on station beside a guide and through its attack runs.
 * Messages choose an attack kind and a target; Update then follows the way point, keeps station
 * and, when the attack timer is due, runs one step of the current attack. Each step solves the
 * intercept afresh, orders course or pitch, and at the release moment fires, reports to the
 * captain and clears the attack kind, which ends the run. The state is shared through the bits of
 * m_uOfficerFlags, so their order of setting and clearing matters. A step that returns true has
 * set the attack timer itself.
 */
#include "ai/AIPilot.h"

#include "ai/AICommander.h"
#include "ai/AIMessages.h"
#include "ai/AITorpedoOfficer.h"
#include "ai/AIUnit.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "systems/SPropulsion.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

// A tenth of a degree: bearings closer than this need no new heading.
constexpr float c_fHeadingTolerance = 0.0017453295f;
// Off station: on station inside 10 m, off again beyond 30 m.
constexpr float c_fOnStationDistSq = 100.0f;
// The distances are squared, 10 and 30 m. Between them NAV_ON_STATION keeps its last value, so an
// aircraft drifting about 20 m off does not flip in and out of station.
constexpr float c_fOffStationDistSq = 900.0f;
// The nose counts as over into the dive this close to the dive angle.
constexpr float c_fPushOverTolerance = 0.01f;
// The plot is watched every step this close to a dive release.
constexpr float c_fDiveWatchTime = 5.0f;
// Release moments are counted from this much before the intercept.
constexpr float c_fReleaseMargin = 0.4f;
// Guns open fire inside 2 km.
constexpr float c_fStrafeRange = 2000.0f;
// A torpedo run turns into its final approach inside a minute, drops from
// 500 m and tries again 90 s after a miss.
constexpr float c_fTorpedoFinalTime = 60.0f;
constexpr float c_fTorpedoRunDistance = 500.0f;
constexpr float c_fTorpedoRetry = 90.0f;
// The flag that makes a system update every step.
constexpr uint32_t c_uEveryStep = 4;
// The torpedo tubes' fast setting, used for drops from the air.
constexpr int32_t c_nTorpedoSpeedSetting = 2;

// Seconds between two rounds of a weapon (half a second when the rate is
// not given).
float RoundInterval(const SWeapon* weapon)
{
    // The rate is in rounds a second, so a rate of 4 gives 0.25 s; the test also avoids dividing
    // by zero.
    return weapon->m_fFiringRate != 0.0f ? 1.0f / weapon->m_fFiringRate : 0.5f;
}

// The speed of the torpedo loaded in the tube that fires next.
float LoadedTorpedoSpeed(const SWeapon* weapon)
{
    const int tube = weapon->m_nCurrentTube;
    // The current tube is checked before it is used as an index; a bad tube number or an empty
    // tube gives speed 0.
    if (tube < 0 || tube >= weapon->GetNumGuns())
        return 0.0f;
    const SProjectile* p = weapon->m_aGunStateCells[(size_t)tube].m_pLoaded;
    return p ? p->m_fSpeed : 0.0f;
}

} // namespace

AIPilot::~AIPilot() = default;

// The limits are tested from the top down and are exclusive: 0.9 gives 4, exactly 0.85 gives 3,
// and 0.3 or less gives 0.
int32_t AIPilot::ThrottleToTelegraph(float throttle)
{
    if (throttle > 0.92499995f)
        return 5;
    if (throttle > 0.85f)
        return 4;
    if (throttle > 0.75f)
        return 3;
    if (throttle > 0.65f)
        return 2;
    if (throttle > 0.3f)
        return 1;
    return 0;
}

// Shows the throttle ordered, not the one the unit is running at.
int32_t AIPilot::GetTelegraph()
{
    return ThrottleToTelegraph(m_fOrderedThrottle);
}

void AIPilot::SetAltitude(float height)
{
    // Written so that a height that is not a number is ignored too.
    if (!(height > 0.0f) || !std::isfinite(height))
        return;
    // The flag marks an altitude change under way; Update clears it and reports once the height is
    // close enough. Without a unit the order is still recorded.
    m_uOfficerFlags |= NAV_DEPTH_CHANGE;
    m_fOrderedAltitude = height;
    if (m_pUnit)
        m_pUnit->SetDepthHold(height, false);
}

// The result says whether the kind is known, not whether the height was taken: kind 5 returns true
// even when SetAltitude ignores its value.
bool AIPilot::OnAltitudeOrder(const AIAltitudeOrderRecord* record)
{
    if (!record)
        return false;
    switch (record->nKind) {
    case 3:
        SetAltitude(3500.0f);
        return true;
    case 4:
        SetAltitude(75.0f);
        return true;
    case 5:
        SetAltitude(record->fAltitude);
        return true;
    default:
        return false;
    }
}

void AIPilot::SetPilotFlags(uint32_t bits, bool on)
{
    if (!on) {
        m_uPilotFlags &= ~bits;
        return;
    }
    m_uPilotFlags |= bits;
    // Choosing a bombing mode takes the aircraft off station keeping and stops a turn in progress.
    // Clearing the mode later does not bring them back.
    if (bits & (PILOT_BOMB_HIGH | PILOT_BOMB_LOW))
        m_uOfficerFlags &= ~(NAV_STATION | NAV_TURNING);
}

SWeapon* AIPilot::FirstWeapon(uint32_t type) const
{
    if (!m_pUnit)
        return nullptr;
    // Both the type and the cast must fit, so a system that carries the type but is not a weapon
    // is passed over. The first match is returned whether or not it is loaded.
    for (SSystem* s = m_pUnit->m_pWeapons; s; s = s->GetNext())
        if (s->GetType() == type)
            if (SWeapon* w = dynamic_cast<SWeapon*>(s))
                return w;
    return nullptr;
}

// Gives half the time the whole salvo takes, so that a level run starts releasing that much early
// and the intercept falls near the middle of the salvo. The first suitable weapon with rounds
// loaded decides; with none the result is 0 and LevelRun uses one second.
float AIPilot::ReleaseLeadFromWeapons() const
{
    if (!m_pUnit)
        return 0.0f;
    const bool charges = (m_uPilotFlags & PILOT_BOMB_DC) != 0;
    for (SSystem* s = m_pUnit->m_pWeapons; s; s = s->GetNext()) {
        SWeapon* w = dynamic_cast<SWeapon*>(s);
        if (!w)
            continue;
        if (charges && w->GetType() == PILOT_WEAPON_DEPTH_CHARGES) {
            const int rounds = w->CountLoadedRounds(0);
            // Four charges from a weapon firing 2 rounds a second take 4 * 0.5 s, so the lead is 1
            // s.
            if (rounds > 0)
                return (float)rounds * RoundInterval(w) * 0.5f;
        } else if (!charges && w->GetType() == PILOT_WEAPON_BOMBS) {
            // A bomb bay's bombs stay in its stations until released.
            const int count = w->CountLoadedRounds(0);
            // The first half is the spacing in seconds LevelRun gives its bombs, the second halves
            // the total: 8 bombs give 2 s.
            if (count > 0)
                return (float)count * 0.5f * 0.5f;
        }
    }
    return 0.0f;
}

int32_t AIPilot::TargetId() const
{
    int32_t id = 0;
    if (m_pTarget)
        m_pTarget->GetUnitId(&id);
    return id;
}

void AIPilot::OnMessage(intptr_t sender, uint32_t id, intptr_t param)
{
    // What param points to depends on the message, so this pointer may be used only in the attack
    // cases.
    SContact* contact = reinterpret_cast<SContact*>(param);
    switch (id) {
    case AIMSG_ATTACK_400:
    case AIMSG_ATTACK_800:
    case AIMSG_ATTACK_2000:
    case AIMSG_ATTACK_4000:
    case AIMSG_ATTACK_8000: {
        // Indexed by the distance from AIMSG_ATTACK_400, so the table relies on the numbering of
        // these messages; the zero in third place is no attack kind.
        static const uint32_t kinds[] = { NAV_ATTACK_DIVE_APPROACH, NAV_ATTACK_DIVE, 0, NAV_ATTACK_TORPEDO,
            NAV_ATTACK_STRAFE, NAV_ATTACK_PURSUIT };
        if (contact)
            StartAttack(contact, kinds[id - AIMSG_ATTACK_400], true);
        return;
    }
    case AIMSG_ATTACK_1000:
        // The lead is measured when the order arrives, not at release, so PILOT_BOMB_DC must
        // already be set to count the right weapon.
        m_fReleaseLead = ReleaseLeadFromWeapons();
        if (contact)
            StartAttack(contact, NAV_ATTACK_LEVEL, true);
        return;
    case AIMSG_DEPTH_ALTITUDE:
        // The altitude order itself: value 1 the altitude, value 2 its kind.
        if (param) {
            // The order is repacked as a record, so that both forms of altitude order go through
            // OnAltitudeOrder.
            const AIOrder* order = reinterpret_cast<const AIOrder*>(param);
            const AIAltitudeOrderRecord record = { 0, order->GetFloat1(), (int32_t)order->m_nValue2 };
            OnAltitudeOrder(&record);
        }
        return;
    case AIMSG_RELEASE_TORPEDOES:
        if (SWeapon* launcher = FirstWeapon(PILOT_WEAPON_TORPEDO)) {
            if (AITorpedoMount* mount = dynamic_cast<AITorpedoMount*>(launcher))
                mount->SetSpeedSetting(c_nTorpedoSpeedSetting);
            if (launcher->CanFire(-1))
                launcher->FireSalvo(-1, 0.0f);
        }
        return;
    default:
        AINavigator::OnMessage(sender, id, param);
        return;
    }
}

void AIPilot::Update(float dt)
{
    // The steps called from here use the unit and its physics object without testing them again,
    // so they rely on these checks.
    if (!m_pOwner || !m_pPropulsion || !m_pUnit || !m_pOwner->m_pCmdr)
        return;
    SObject* body = m_pUnit->GetPhysicsObject();
    if (!body)
        return;
    SUnitGroup* group = nullptr;
    const bool groupMoving = IsGroupMoving(&group);
    const float speed = body->GetSpeed();

    if (m_uOfficerFlags & NAV_MOVING)
        FlyToWayPoint(speed, groupMoving, group);
    // While the group is moving only the way point is flown; altitude reports, station keeping and
    // attacks wait.
    if (groupMoving)
        return;

    const float height = body->GetLocalPosition().y;
    if ((m_uOfficerFlags & NAV_DEPTH_CHANGE) && std::fabs(height - m_fOrderedAltitude) < ALTITUDE_REACHED) {
        // Cleared before the report, so that a new altitude order given in reply keeps its flag.
        // The report carries the ordered height cut to a whole number.
        m_uOfficerFlags &= ~NAV_DEPTH_CHANGE;
        m_pOwner->OnMessage((intptr_t)this, AIMSG_NAV_REPORT, (intptr_t)(int32_t)m_fOrderedAltitude);
    }

    if ((m_uOfficerFlags & NAV_STATION) && m_StationTimer.IsDue()) {
        KeepStation();
        m_StationTimer.Set(1.0f);
    }

    // Without an attack under way the intercept time reads 0 and not a value left from the last
    // run.
    if (!(m_uOfficerFlags & NAV_ATTACK_KIND) || !m_pTarget) {
        m_fInterceptTime = 0.0f;
        return;
    }
    LogPrintf("[%p] in track contact\n", (void*)this);
    if (!m_AttackTimer.IsDue())
        return;
    const float release = (m_uPilotFlags & PILOT_KAMIKAZE) ? KAMIKAZE_HEIGHT : RELEASE_HEIGHT;
    bool armed = false;
    // One kind is handled per pass, the approach first. A kind with no step of its own here goes
    // back to StartAttack with the same target each time the timer is due.
    if (m_uOfficerFlags & NAV_ATTACK_DIVE_APPROACH)
        armed = DiveApproach(dt, release);
    else if (m_uOfficerFlags & NAV_ATTACK_DIVE)
        armed = Dive(dt, release);
    else if (m_uOfficerFlags & NAV_ATTACK_LEVEL)
        LevelRun();
    else if (m_uOfficerFlags & NAV_ATTACK_STRAFE)
        StrafingRun();
    else if (m_uOfficerFlags & NAV_ATTACK_TORPEDO)
        armed = TorpedoRun(dt);
    else
        StartAttack(m_pTarget, m_uOfficerFlags & NAV_ATTACK_KIND, false);
    CheckRangeTrigger();
    // A step that returned true is waiting for an exact moment. Setting one second here would
    // replace its wait of, say, 0.4 s and carry the aircraft past the release.
    if (!armed)
        m_AttackTimer.Set(1.0f);
}

void AIPilot::FlyToWayPoint(float speed, bool groupMoving, SUnitGroup* group)
{
    SGeoPosition own;
    GetOwnPosition(&own);
    LogPrintf("[%p] Moving to target at %.3f t %.3f a %.2f\n", (void*)this, speed, m_pUnit->GetThrottle(),
        m_pUnit->GetPhysicsObject()->GetLocalPosition().y);
    m_Destination.UpdateLocal();
    const float bearing = BearingTo(own, m_Destination);
    bool turned = false;
    // Small differences are ignored, which spares the aircraft, and the group it leads, a new
    // course order on each step.
    if (std::fabs(WrapPi(bearing) - WrapPi(m_fOrderedHeading)) > c_fHeadingTolerance) {
        ComeToHeading(bearing);
        turned = true;
    }
    const float distSq = GeoDistSq2D(own, m_Destination);
    LogPrintf("  %.2fm away from goal\n", std::sqrt(distSq));
    // A fast aircraft may pass its way point between two steps.
    const float stepDistance = (g_pWorld ? g_pWorld->GetAIUpdateInterval() : 0.1f) * speed;
    // At 150 m/s and 0.1 s a step the aircraft covers 15 m, so anything nearer counts as reached
    // even when the arrival radius is smaller.
    if (distSq < std::max(stepDistance * stepDistance, m_fArrivalRadiusSq)) {
        LogPrintf("  Got there\n");
        m_pOwner->OnMessage((intptr_t)this, AIMSG_WAYPOINT_REACHED, 0);
        m_uOfficerFlags &= ~NAV_MOVING;
    } else if (groupMoving && turned && group) {
        LogPrintf("Group Pilot %p course change, %.2f\n", (void*)this, bearing);
        group->SetCourse(bearing);
    }
}

void AIPilot::KeepStation()
{
    SObject* body = m_pUnit->GetPhysicsObject();
    AIStationOrder& s = m_StationOrder;
    LookForGuide();
    SGeoPosition own;
    body->GetGeoPosition(own, true);
    const RVector3 ownLocal = body->GetLocalPosition();
    // StationPoint fills in the point, height and guide values of the order that are read below,
    // so nothing may use them before it has succeeded.
    if (!s.HasGuide() || !StationPoint(own, ownLocal, true))
        return;
    const RVector3 point(s.m_fPointX, s.m_fPointHeight, s.m_fPointZ);
    const float offSq = (float)DistSq2D(ownLocal, point);
    LogPrintf("AC [%p] keep station\n", (void*)this);
    LogPrintf("  (calc off target by %.3f)\n", std::sqrt(offSq));
    LogPrintf("  (speeds guide %.2f mine %.2f)\n", s.m_fGuideSpeed, body->GetSpeed());
    LogPrintf("  (formation target r %.3f b %.3f)\n", s.m_fRange, s.m_fBearing);
    float throttle = 1.0f, course = s.m_fGuideCourse, altitude = s.m_fPointHeight;
    // The station point is treated as moving with the guide's course and speed. The solver may
    // have changed its outputs before failing, so the fallback sets all three again: the guide's
    // course, the station's height and full throttle.
    if (!m_pUnit->SolveIntercept3D(
            point, HeadingVector(s.m_fGuideCourse, s.m_fGuideSpeed), &throttle, &course, &altitude)) {
        course = s.m_fGuideCourse;
        altitude = s.m_fPointHeight;
        throttle = 1.0f;
    }
    // The solver may ask for less than the aircraft needs to stay in the air, as when it is ahead
    // of its station.
    throttle = std::max(throttle, m_pUnit->GetMinFlightThrottle());
    SetThrottle(throttle, true);
    ComeToHeading(course);
    SetAltitude(altitude);
    LogPrintf("  (setting new course/throttle/alt = %.3f %.3f %.3f)\n", course, throttle, altitude);
    if ((m_uOfficerFlags & NAV_ON_STATION) && offSq > c_fOffStationDistSq)
        m_uOfficerFlags &= ~NAV_ON_STATION;
    if (!(m_uOfficerFlags & NAV_ON_STATION) && offSq < c_fOnStationDistSq) {
        m_uOfficerFlags |= NAV_ON_STATION;
        m_uOfficerFlags &= ~NAV_THROTTLE_CLEARED;
        // NAV_NOT_ARRIVED is cleared with the first report, so slipping off station and coming
        // back does not report again.
        if ((m_uOfficerFlags & NAV_REPORT_ARRIVAL) && (m_uOfficerFlags & NAV_NOT_ARRIVED)) {
            m_uOfficerFlags &= ~NAV_NOT_ARRIVED;
            ReportToCaptain(AIMSG_STEP_206, 0);
        }
    }
}

// Flies level toward the point where the dive must begin. True means the attack timer was set to
// that moment; false leaves Update to look again in a second.
bool AIPilot::DiveApproach(float dt, float release)
{
    float course = m_fOrderedHeading, angle = DIVE_ANGLE, time = 0.0f;
    m_pUnit->SolveInterceptWithTurn(m_pTarget, true, release, &course, &angle, &time);
    m_fInterceptTime = time;
    SObject* body = m_pUnit->GetPhysicsObject();
    LogPrintf("[%p] in DB_1, s = %.1f, t = %.1f, a = %.1f\n", (void*)this, body->GetSpeed(), time,
        body->GetLocalPosition().y);
    ComeToHeading(course);
    // Written as a negation so that a time that is not a number counts as far off, as in the other
    // runs.
    if (!(time < 1.0f))
        return false;
    if (time <= dt) {
        // Push over into the dive.
        m_uOfficerFlags &= ~NAV_ATTACK_KIND;
        m_uOfficerFlags |= NAV_ATTACK_DIVE | NAV_WEAPONS_ENGAGED;
        m_pUnit->SetPitchHold(DIVE_ANGLE, false);
        ReportToCaptainAsUnit(AIMSG_AIR_4093, TargetId());
        return false;
    }
    // With 0.6 s to go the timer is set to 0.6, and the next pass should find the time within one
    // step and push over.
    m_AttackTimer.Set(time);
    return true;
}

bool AIPilot::Dive(float dt, float release)
{
    SObject* body = m_pUnit->GetPhysicsObject();
    const float pitch = body->GetPitch(true);
    LogPrintf("[%p] in DB2\n", (void*)this);
    if (m_uOfficerFlags & NAV_WEAPONS_ENGAGED) {
        // Until the pitch is within the tolerance of the dive angle no intercept is solved, and
        // the pitch hold ordered by DiveApproach goes on working.
        if (std::fabs(pitch - DIVE_ANGLE) < c_fPushOverTolerance)
            m_uOfficerFlags &= ~NAV_WEAPONS_ENGAGED;
        else
            return false;
    }
    float course = m_fOrderedHeading, angle = pitch, time = 0.0f;
    m_pUnit->SolveInterceptWithTurn(m_pTarget, false, release, &course, &angle, &time);
    m_fInterceptTime = time;
    ComeToHeading(course);
    m_pUnit->SetPitchHold(angle, false);
    LogPrintf("  t = %.1f, a = %.1f, p = %.2f\n", time, body->GetLocalPosition().y, pitch);
    // Called on each pass, so the plot goes back to its normal rate if the intercept moves beyond
    // 5 s again.
    SetTargetPlotEveryStep(time < c_fDiveWatchTime);
    if (!(time < 1.0f))
        return false;
    if (time <= dt) {
        m_uOfficerFlags &= ~NAV_ATTACK_KIND;
        // A kamikaze run drops nothing: the run ends here with the last course and pitch still
        // ordered. The report below is sent in both cases.
        if (!(m_uPilotFlags & PILOT_KAMIKAZE)) {
            for (SSystem* s = m_pUnit->m_pWeapons; s; s = s->GetNext()) {
                SWeapon* w = s->GetType() == PILOT_WEAPON_BOMBS ? dynamic_cast<SWeapon*>(s) : nullptr;
                if (w && w->CanFire(-1))
                    w->FireSalvo(-1, 0.0f);
            }
        }
        ReportToCaptain(AIMSG_AIR_4094, m_pUnit->GetID());
        // The run is over, so without this the target's plot would go on updating every step.
        SetTargetPlotEveryStep(false);
        return false;
    }
    m_AttackTimer.Set(time);
    return true;
}

// This run does not arm the timer, so it is looked at once a second and the release can come up to
// about a second after the lead is reached.
void AIPilot::LevelRun()
{
    float course = m_fOrderedHeading, time = 0.0f;
    m_pUnit->SolveIntercept(m_pTarget, &course, &time);
    m_fInterceptTime = time;
    const float t = time - c_fReleaseMargin;
    ComeToHeading(course);
    LogPrintf("[%p] in level run, t = %.1f, h = %.1f\n", (void*)this, t, course);
    const float lead = m_fReleaseLead > 0.0f ? m_fReleaseLead : 1.0f;
    // With a lead of 2 s, an intercept 2.3 s away gives t = 1.9 and the salvo starts; at 2.5 s t
    // is 2.1 and the run goes on.
    if (!(t < lead))
        return;
    ReportToCaptainAsUnit(AIMSG_AIR_4096, TargetId());
    m_uOfficerFlags &= ~NAV_ATTACK_KIND;
    LogPrintf("\nFIRING!\n\n");
    // The same flag chose the weapon when ReleaseLeadFromWeapons worked out the lead, so the two
    // choices must stay in step.
    const uint32_t wanted = (m_uPilotFlags & PILOT_BOMB_DC) ? PILOT_WEAPON_DEPTH_CHARGES : PILOT_WEAPON_BOMBS;
    for (SSystem* s = m_pUnit->m_pWeapons; s; s = s->GetNext()) {
        if (s->GetType() != wanted)
            continue;
        SWeapon* w = dynamic_cast<SWeapon*>(s);
        if (!w)
            continue;
        if (wanted == PILOT_WEAPON_DEPTH_CHARGES) {
            const int rounds = w->CountLoadedRounds(0);
            LogPrintf("  %d charges loaded\n", rounds);
            if (w->CanFire(-1)) {
                // The depth is set before the salvo so that it applies to the charges about to go.
                if (AIDepthChargeWeapon* rack = dynamic_cast<AIDepthChargeWeapon*>(w))
                    rack->SetDepthSetting(CHARGE_DEPTH, 0.0f);
                w->FireSalvo(-1, RoundInterval(w));
            }
        } else {
            const int count = w->CountLoadedRounds(0);
            // The half second between bombs is also built into ReleaseLeadFromWeapons; a change
            // here needs the same change there.
            if (w->CanFire(count))
                w->FireSalvo(count, 0.5f);
        }
    }
}

void AIPilot::StrafingRun()
{
    float course = m_fOrderedHeading, time = 0.0f;
    m_pUnit->SolveIntercept(m_pTarget, &course, &time);
    m_fInterceptTime = time;
    ComeToHeading(course);
    LogPrintf("[%p] in strafing run, t = %.1f, h = %.1f\n", (void*)this, time, course);
    SGeoPosition own;
    GetOwnPosition(&own);
    float range = 0.0f;
    m_pTarget->GetSlantRange(&range, nullptr, own);
    // A negative time means that the intercept point lies behind the aircraft.
    if (time >= 0.0f) {
        // In this run NAV_WEAPONS_ENGAGED means that the guns are firing, so fire is opened and
        // reported once. They go on firing until the target is passed, even if the range opens
        // again.
        if (range < c_fStrafeRange && !(m_uOfficerFlags & NAV_WEAPONS_ENGAGED)) {
            for (SSystem* s = m_pUnit->m_pWeapons; s; s = s->GetNext())
                if (s->GetType() == PILOT_WEAPON_GUNS)
                    if (SWeapon* w = dynamic_cast<SWeapon*>(s))
                        w->OpenFire();
            m_uOfficerFlags |= NAV_WEAPONS_ENGAGED;
            ReportToCaptainAsUnit(AIMSG_AIR_4098, TargetId());
        }
    } else {
        // The target is passed.
        m_uOfficerFlags &= ~(NAV_ATTACK_KIND | NAV_WEAPONS_ENGAGED);
        for (SSystem* s = m_pUnit->m_pWeapons; s; s = s->GetNext())
            if (s->GetType() == PILOT_WEAPON_GUNS)
                if (SWeapon* w = dynamic_cast<SWeapon*>(s))
                    w->CeaseFire();
    }
}

bool AIPilot::TorpedoRun(float dt)
{
    LogPrintf("  TB run\n");
    SWeapon* launcher = FirstWeapon(PILOT_WEAPON_TORPEDO);
    // Without a launcher the attack kind stays set, so the run is tried again a second later.
    if (!launcher)
        return false;
    if (AITorpedoMount* mount = dynamic_cast<AITorpedoMount*>(launcher))
        mount->SetSpeedSetting(c_nTorpedoSpeedSetting);
    // Read after the speed setting is made. The solver needs it because the torpedo covers the
    // last 500 m at its own speed, not the aircraft's.
    const float torpedoSpeed = LoadedTorpedoSpeed(launcher);
    float course = m_fOrderedHeading, time = 0.0f;
    m_pUnit->SolveInterceptWithDelay(m_pTarget, c_fTorpedoRunDistance, torpedoSpeed, &course, &time);
    m_fInterceptTime = time;
    const float t = time - c_fReleaseMargin;
    LogPrintf("  t = %.2f - h = %.2f\n", t, course);
    ComeToHeading(course);
    // Once set, the flag stays through the rest of the run, so the lookout goes on updating every
    // step even if the time rises above a minute again.
    if (!(m_uOfficerFlags & NAV_FINAL_APPROACH) && t > 0.0f && t < c_fTorpedoFinalTime)
        m_uOfficerFlags |= NAV_FINAL_APPROACH;
    if (m_uOfficerFlags & NAV_FINAL_APPROACH)
        SetLookoutEveryStep(true);
    // A time only slightly past still drops: t = -0.5 goes on to the release below, t = -1.2
    // counts as a miss.
    if (t < -1.0f) {
        // Missed: a new run from wherever the aircraft is, later.
        m_AttackTimer.Set(c_fTorpedoRetry);
        m_uOfficerFlags &= ~NAV_FINAL_APPROACH;
        m_uOfficerFlags |= NAV_RUN_MISSED;
        SetLookoutEveryStep(false);
        // True keeps the 90 s just set, which Update would otherwise cut to one second. The attack
        // kind is still up, so the run begins again then.
        return true;
    }
    if (!(t < 1.0f))
        return false;
    if (t <= dt) {
        // The run ends here even if the launcher cannot fire, and the captain is told before the
        // salvo.
        m_uOfficerFlags &= ~(NAV_ATTACK_KIND | NAV_FINAL_APPROACH);
        ReportToCaptainAsUnit(AIMSG_AIR_4100, TargetId());
        if (launcher->CanFire(-1))
            launcher->FireSalvo(-1, 0.0f);
        SetLookoutEveryStep(false);
        return false;
    }
    m_AttackTimer.Set(t);
    return true;
}

void AIPilot::CheckRangeTrigger()
{
    const int32_t trigger = GetRangeTrigger();
    // A trigger of zero or less means that no range report is wanted. Update gets here only during
    // an attack with a target, so the range is not watched at other times.
    if (trigger <= 0 || !m_pTarget)
        return;
    SGeoPosition own;
    GetOwnPosition(&own);
    float range = 0.0f;
    m_pTarget->GetRange(&range, nullptr, own);
    // Zero is taken as no range known; without this test it would count as inside the trigger
    // distance.
    if (range == 0.0f)
        return;
    const int32_t targetId = TargetId();
    LogPrintf("RangeLess: me: %02d / him: %02d / rng: %.0f / wait for: %5d\n", m_pUnit->GetID(), targetId,
        range, trigger);
    if (range < (float)trigger) {
        // Zeroed before the report, so that a value the captain stores there in reply is kept.
        m_uOfficerWord = 0;
        // The report lives on the stack, so the receiver must read it during the call and not keep
        // the pointer.
        AIRangeReport report = { m_pUnit->GetID(), targetId, range };
        ReportToCaptain(AIMSG_STEP_205, (intptr_t)&report);
    }
}

void AIPilot::SetTargetPlotEveryStep(bool on)
{
    // A target without a plot is passed over, so callers need not check for one.
    SPlot* plot = m_pTarget ? m_pTarget->m_pPlot : nullptr;
    if (!plot)
        return;
    if (on)
        plot->SetFlags(c_uEveryStep);
    else
        plot->ClearFlags(c_uEveryStep);
}

void AIPilot::SetLookoutEveryStep(bool on)
{
    // The lookout belongs to the pilot's own unit, so this affects what the aircraft sees of
    // everything, not just the target.
    SSystem* lookout = m_pUnit ? m_pUnit->m_pLookout : nullptr;
    if (!lookout)
        return;
    if (on)
        lookout->SetFlags(c_uEveryStep);
    else
        lookout->ClearFlags(c_uEveryStep);
}

// The navigator's block, then the ordered altitude and the pilot flags.
int AIPilot::Save(PFile* file)
{
    // Load reads the same fields in the same order, so any change here must be made there too.
    // Both return the number of bytes added up over the base class and this one.
    int n = AINavigator::Save(file);
    n += WriteBigEndian32(file, &m_fOrderedAltitude);
    n += WriteBigEndian32(file, m_uPilotFlags);
    return n;
}

int AIPilot::Load(PFile* file)
{
    int n = AINavigator::Load(file);
    // Once the base block has failed the position in the file means nothing, so no more is read.
    if (StateReadFailed(file))
        return n;
    // Read into locals first, so that a failed or bad read leaves the pilot's own fields as they
    // were.
    float altitude = 0.0f;
    uint32_t flags = 0;
    n += ReadBigEndian(file, &altitude);
    n += ReadBigEndian(file, &flags);
    if (StateReadFailed(file))
        return n;
    // An altitude that is not a number would make the comparison in Update false for good, and the
    // change would not be reported as reached.
    if (!std::isfinite(altitude)) {
        STATE_READ_FAULT(file, "pilot: the ordered altitude is not a number");
        return n;
    }
    m_fOrderedAltitude = altitude;
    m_uPilotFlags = flags;
    return n;
}
