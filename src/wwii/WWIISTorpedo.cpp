/*
 * Runs a torpedo from the tube to the end of its steering, and saves, restores and replicates it.
 * Fire aims and places the body, sets the holds and times, then hands the torpedo to its weapon;
 * Launch puts its unit into the world. From the enable time on, Guide picks one behaviour per
 * step: homing first, then a pattern whose phase has ended, then circling. These share the flag
 * word, m_pTargetUnit and m_fPhaseEnd, which counts in seconds since launch. The torpedo works
 * either through an ordnance unit, which owns the body, or with a bare body of its own.
 */
#include "wwii/WWIISTorpedo.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SPlot.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"
#include "wwii/WWIISTorpedoBody.h"
#include "wwii/WWIISUnitOrdnance.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.2831855f;
constexpr float c_fHalfPi = 1.5707964f;
constexpr uint32_t EVENT_TORPEDO_LAUNCHED = 1003021;
// The world feature that lets torpedoes with a proximity fuse fail.
constexpr uint32_t WORLD_FEATURE_DUDS = 0x400;
// Heading within which the second quarter of a pattern turn is done, rad.
constexpr float c_fOnCourse = 0.01f;
// Targets deeper than this are homed on at their own height, m.
constexpr float c_fDeepTarget = -10.0f;
// The running values of the block: the further values and six more.
constexpr int c_nBlockFloats = WWIISTorpedo::EXTRA_VALUES + 6;

// Seeker search ranges (acoustic, other) and cone half-angles by grade.
constexpr float c_afAcousticRange[WWIISTorpedo::SEEKER_GRADES] = { 500.0f, 1000.0f, 2000.0f, 3000.0f };
// The range and cone tables are indexed by GetSeekerGrade, 0..3. The detection table below has a
// row numbering of its own, worked out in GetDetectionProbability.
constexpr float c_afOtherRange[WWIISTorpedo::SEEKER_GRADES] = { 1000.0f, 2000.0f, 3000.0f, 4000.0f };
constexpr float c_afCone[WWIISTorpedo::SEEKER_GRADES] = { 1.05f, 1.05f, 1.31f, 1.31f };

// Chance of detection by seeker row (grade - 1) and the target's acoustic
// countermeasure generation.
constexpr float c_afDetection[4][5] = {
    { 0.40f, 0.16f, 0.14f, 0.12f, 0.10f },
    { 0.60f, 0.39f, 0.30f, 0.21f, 0.15f },
    { 0.75f, 0.71f, 0.60f, 0.49f, 0.38f },
    { 0.85f, 0.85f, 0.81f, 0.68f, 0.55f },
};
// The largest ships are heard better.
constexpr int c_nLargestSizeClass = 4;
constexpr float c_fLargestShipBonus = 0.2f;

// The result lies in one turn from 0 up. std::fmod keeps the sign of its argument, so a negative
// remainder is lifted by a turn: -0.1 becomes about 6.183.
float WrapTwoPi(float a)
{
    a = std::fmod(a, c_fTwoPi);
    if (a < 0.0f)
        a += c_fTwoPi;
    return a;
}

// The angle between two headings the short way round, 0..pi.
float HeadingGap(float a, float b)
{
    // Both headings are wrapped first, so the difference is below one turn and a single fold is
    // enough: 0.1 and 6.2 differ by 6.1, which is more than pi and folds to about 0.183.
    float d = std::fabs(WrapTwoPi(a) - WrapTwoPi(b));
    if (d > c_fPi)
        d = c_fTwoPi - d;
    return d;
}

// A uniform draw 0..1 from the engine's generator.
float Draw()
{
    return (float)GetRandom() / 32767.0f;
}

// Turns the body about the vertical at a rate, its other spins kept.
void Spin(SObject* body, float rate)
{
    RVector3 w = body->GetAngularVelocity(false);
    w.y = rate;
    body->SetAngularVelocity(w);
}

// Takes doubles so that float values and geographic coordinates can stand in one list; widening a
// float keeps NaN and infinity as they are.
bool Finite(std::initializer_list<double> values)
{
    for (double v : values)
        if (!std::isfinite(v))
            return false;
    return true;
}

} // namespace

WWIISTorpedo::WWIISTorpedo() = default;

// The links run both ways: the unit points back at this torpedo, and m_pBody is only a shortcut to
// the body the unit owns. A null unit is allowed and sets no body here.
WWIISTorpedo::WWIISTorpedo(
    uint32_t type, int16_t subtype, const char* name, const char* className, WWIISUnitOrdnance* unit)
    : SProjectile(type, subtype, name, className)
{
    m_pOrdnanceUnit = unit;
    if (unit) {
        unit->SetProjectile(this);
        m_pBody = unit->GetPhysicsObject();
    }
}

WWIISTorpedo::WWIISTorpedo(const WWIISTorpedo& source)
    : SProjectile(source)
    , m_fRunRange(source.m_fRunRange)
    , m_fPatternLength(source.m_fPatternLength)
    , m_fTurnDiameter(source.m_fTurnDiameter)
    , m_fPatternCourse(source.m_fPatternCourse)
    , m_fPhaseEnd(source.m_fPhaseEnd)
    , m_fRunTimeLeft(source.m_fRunTimeLeft)
    , m_fEnableTime(source.m_fEnableTime)
{
    std::copy(source.m_afExtra, source.m_afExtra + EXTRA_VALUES, m_afExtra);
    // Both pointers are cleared before anything is copied, so the two torpedoes never share a unit
    // or a body. If the source has neither a unit nor a torpedo body they stay null, and Fire
    // refuses such a copy.
    m_pOrdnanceUnit = nullptr;
    m_pBody = nullptr;
    if (WWIISUnitOrdnance* unit = source.GetOrdnance()) {
        WWIISUnitOrdnance* mine = new WWIISUnitOrdnance(*unit, this);
        m_pOrdnanceUnit = mine;
        m_pBody = mine->GetPhysicsObject();
    } else if (SObjectTorpedo* body = dynamic_cast<SObjectTorpedo*>(source.m_pBody)) {
        SObjectTorpedo* mine = new SObjectTorpedo(*body);
        mine->SetOwnerProjectile(this);
        m_pBody = mine;
    }
}

WWIISTorpedo::~WWIISTorpedo()
{
    ReleaseOwned();
}

// With a unit, the body goes with it and must not be deleted separately; without one, the body is
// this torpedo's own. Either way m_pBody ends up null, so a second call finds nothing left to
// free.
void WWIISTorpedo::ReleaseOwned()
{
    if (WWIISUnitOrdnance* unit = GetOrdnance()) {
        // The back link goes first, because a unit that is in the world outlives this call and
        // would otherwise point at a deleted torpedo.
        unit->SetProjectile(nullptr);
        m_pOrdnanceUnit = nullptr;
        m_pBody = nullptr;
        // A unit in the world leaves it the way every unit does, when the
        // world next hands out its events, so that no plot, event or unit
        // keeps it; the world deletes it then (or with itself).
        if (g_pWorld && g_pWorld->FindUnit(unit->GetID()) == unit) {
            // Its body runs its last steps unsteered until then: the run is
            // over, nothing is left to steer it by.
            if (SObject* body = unit->GetPhysicsObject())
                body->SetFlags(OBJ_FLAG_STEERING_OFF);
            SWorldEvent e;
            e.m_nKind = WORLD_EVENT_UNIT_LEAVES;
            e.m_pSubject = unit;
            g_pWorld->PostEvent(e);
        } else {
            delete unit;
        }
    } else {
        delete m_pBody;
        m_pBody = nullptr;
    }
}

// Null for a missing unit as well as for one of another class. Callers take null to mean a torpedo
// that runs on a bare body.
WWIISUnitOrdnance* WWIISTorpedo::GetOrdnance() const
{
    return dynamic_cast<WWIISUnitOrdnance*>(m_pOrdnanceUnit);
}

SObject* WWIISTorpedo::GetRunningBody() const
{
    return dynamic_cast<SObject*>(m_pBody);
}

int WWIISTorpedo::GetSeekerGrade() const
{
    // The test is written as a negation so that NaN gives grade 0 like a negative value. The upper
    // limit is checked before the cast, which keeps the conversion in range: 2.7 gives 2 and 9
    // gives 3.
    const float g = m_afExtra[EXTRA_SEEKER_GRADE];
    if (!(g >= 0.0f))
        return 0;
    return g >= (float)(SEEKER_GRADES - 1) ? SEEKER_GRADES - 1 : (int)g;
}

// ---- The shot ---------------------------------------------------------------------------

void WWIISTorpedo::OnLaunch()
{
    // Nobody holds a fresh clone that could not leave: it goes.
    if (!Fire())
        delete this;
}

// The refusals come before the body is moved or the weapon is told, so a false return leaves
// nothing launched. The order afterwards matters: the body is turned and placed first, since the
// default course and the distance to the target are read from it.
bool WWIISTorpedo::Fire()
{
    SWeapon* weapon = m_pWeapon;
    WWIISUnitOrdnance* unit = GetOrdnance();
    SObject* body = GetRunningBody();
    if (!weapon || !body)
        return false;
    // A bare body takes no place in the unit table, so the limit applies only to a torpedo with a
    // unit.
    if (unit && g_pWorld && g_pWorld->GetUnitCount() >= WORLD_UNIT_MAX) {
        LogPrintf("Torpedo %s not fired: the world holds all the units it can\n", m_szName);
        return false;
    }
    SUnit* firer = weapon->GetUnit();
    SObject* firerBody = firer ? firer->GetPhysicsObject() : nullptr;
    STorpedoSettings* settings = weapon->GetTorpedoSettings();
    const int gun = weapon->m_nFiringGun;
    const bool validGun = gun >= 0 && gun < weapon->GetNumGuns();

    // The tube's target, as the firing unit's plot knows it.
    if (validGun && firer) {
        // The tube's contact is not used directly: the firing unit's own plot must hold a matching
        // contact with a unit behind it. Failing that, m_pTargetUnit stays as it was.
        SContact* contact = weapon->m_aGunStateCells[(size_t)gun].m_pTgtContact;
        SPlot* plot = firer->GetPlot();
        if (SContact* known = contact && plot ? plot->FindMatchingContact(contact) : nullptr)
            if (known->m_pUnit)
                m_pTargetUnit = known->m_pUnit;
    }
    if (unit && firer)
        unit->SetSide(firer->GetSide());

    // The speed comes from the tube settings if they give a usable one, else from the torpedo
    // itself, else from the unit's range table at the entry nearest to 0.
    if (settings && settings->fSpeed > 0.0f && std::isfinite(settings->fSpeed))
        m_fSpeed = settings->fSpeed;
    if (!(m_fSpeed > 0.0f) && unit)
        m_fSpeed = unit->GetSpeed(unit->FindNearestRangeSpeed(0.0f));
    // The speed is a divisor for the run time, the enable time and the pattern phases, so zero,
    // negative, NaN and infinite values have to stop here.
    if (!(m_fSpeed > 0.0f) || !std::isfinite(m_fSpeed)) {
        LogPrintf("Torpedo %s not fired: it has no running speed\n", m_szName);
        return false;
    }

    // Out of the tube along its axis (from an aircraft, dropped below it),
    // with the firing unit's own motion.
    SObject* node = weapon->GetBarrel() ? weapon->GetBarrel() : weapon->GetSubObject();
    RVector3 velocity;
    RVector3 angles;
    if (firer && firer->GetCategory() == UNIT_CAT_AIRCRAFT && firerBody) {
        firerBody->GetWorldOrientation(true).GetEulerAngles(angles);
        body->SetOrientation(angles);
        RVector3 up;
        firerBody->GetUpVector(up, true);
        // An aircraft's torpedo gets just the downward vector and not its running speed; the
        // aircraft's own velocity is added below.
        velocity = up * -1.0f;
    } else if (node) {
        node->GetWorldOrientation(true).GetEulerAngles(angles);
        body->SetOrientation(angles);
        RVector3 forward;
        node->GetForwardVector(forward, true);
        // A torpedo set to 20 m/s still leaves at 35, while one set to 40 leaves at 40. m_fSpeed
        // itself is not raised, so the times below are reckoned with the set speed.
        velocity = forward * std::max(m_fSpeed, MIN_LAUNCH_SPEED);
    }
    if (firerBody)
        velocity += firerBody->GetVelocity(false);
    body->SetVelocity(velocity);

    RVector3 position = weapon->GetPosition();
    if (node) {
        RVector3 muzzle = validGun ? weapon->GetMuzzleLocation(gun) : RVector3();
        // The muzzle offset is given in the barrel's own frame, so it is turned into the world's
        // before the barrel's position is added. Without a barrel or sub-object the weapon's
        // position serves.
        muzzle *= node->GetWorldOrientation(true);
        position = muzzle + node->GetWorldPosition();
    }
    body->SetLocalPosition(position);
    body->SetFlags(OBJ_FLAG_FREE);

    // Without a usable gyro setting the torpedo holds the heading it was just given, which is why
    // the body must be oriented before this.
    const float gyro
        = settings && std::isfinite(settings->fGyro) ? WrapTwoPi(settings->fGyro) : body->GetHeading(true);
    if (unit) {
        body->UpdateGroundInfo();
        body->SetHeadingHold(gyro, true);
        // Never so shallow that the top of the body breaks the waves.
        const float set = settings && std::isfinite(settings->fDepth) ? settings->fDepth : 2.0f;
        const float waves = g_pEnviroMgr ? g_pEnviroMgr->UpdateWaveHeight() : 0.0f;
        // Depths count downwards here, but the hold takes a height, hence the minus sign. With 2 m
        // set, a top 0.3 m above the body's origin and waves of 2.5 m, the depth becomes 2.8 and
        // the hold -2.8.
        const float depth = std::max(set, body->GetBounds()[4] + waves);
        body->SetDepthHold(-depth, true);
        body->SetRollHold(0.0f, true);
        // The range at the table speed nearest to the running speed, turned into seconds: 5000 m
        // at 20 m/s gives 250 s.
        m_fRunTimeLeft = unit->GetRange(unit->FindNearestRangeSpeed(m_fSpeed)) / m_fSpeed;
    }

    // Guidance waits for a quarter of the way to the target, or 100 m.
    float enable = ENABLE_DISTANCE;
    // A target 2000 m off gives 500 m, which at 20 m/s is an enable time of 25 s. Without a target
    // the 100 m take 5 s.
    if (SObject* target = m_pTargetUnit ? m_pTargetUnit->GetPhysicsObject() : nullptr)
        enable = 0.25f * (target->GetWorldPosition() - body->GetWorldPosition()).Length();
    // An arming time already set for the kind is kept and only 0 is filled in. The enable time is
    // worked out anew for every shot.
    if (m_fArmingTime == 0.0f)
        m_fArmingTime = enable / m_fSpeed;
    m_fEnableTime = enable / m_fSpeed;

    // The pattern starts as a straight run on the gyro course. The flag is needed as well as the
    // time, since Guide steps the pattern only while one of its phase flags is set: 3000 m at 20
    // m/s ends this phase at 150 s.
    if (m_uGuidanceFlags & TORPEDO_GUIDANCE_PATTERN) {
        m_fPatternCourse = gyro;
        m_uFlags |= TORPEDO_FLAG_STRAIGHT_RUN;
        m_fPhaseEnd = m_fRunRange / m_fSpeed;
    }

    // The draw stands last, so a random number is used up only when a failure is possible at all.
    if (m_fProximityRadius > 0.0f && m_fDudProbability > 0.0f && g_pWorld
        && g_pWorld->IsFeatureEnabled(firer, WORLD_FEATURE_DUDS) && Draw() < m_fDudProbability)
        m_uFlags |= TORPEDO_FLAG_DUD;

    // The enable time and the phase end count from launch, so the clock must stand at 0 before the
    // weapon takes the torpedo over.
    m_fTimeOfFlight = 0.0f;
    weapon->Launch(this);
    // The next torpedo of the salvo runs the next course.
    if (settings && std::isfinite(settings->fSpread))
        settings->fGyro = WrapTwoPi(gyro + settings->fSpread);
    return true;
}

void WWIISTorpedo::Launch()
{
    SProjectile::MarkLaunched();
    WWIISUnitOrdnance* unit = GetOrdnance();
    // A unit that is already in the world is not entered again, so a repeated launch adds nothing
    // and sends no second message.
    if (!unit || !g_pWorld || g_pWorld->FindUnit(unit->GetID()) == unit)
        return;
    if (g_pWorld->GetUnitCount() >= WORLD_UNIT_MAX) {
        // Fire checks for room first; a launch made another way runs on
        // outside the world rather than ending the program.
        LogPrintf("Torpedo %s runs outside the world: its unit table is full\n", m_szName);
        return;
    }
    const int before = g_pWorld->GetUnitCount();
    g_pWorld->AddUnit(unit);
    SWorld::SendToTopHandler(this, EVENT_TORPEDO_LAUNCHED, before);
}

void WWIISTorpedo::Kill()
{
    // This only posts the event to the unit; the torpedo is not deleted here, and one without a
    // unit is left as it is.
    if (WWIISUnitOrdnance* unit = GetOrdnance())
        unit->PostEvent1003003();
}

void WWIISTorpedo::ForgetUnit(SUnit* unit)
{
    // Compared before the base class is called, since that may clear m_pTargetUnit. The seeker
    // flags must go with the target: a leftover TORPEDO_FLAG_HAS_TARGET would make AcquireTarget
    // return the forgotten pointer instead of searching.
    const bool wasTarget = unit && unit == m_pTargetUnit;
    SProjectile::ForgetUnit(unit);
    if (wasTarget)
        m_uFlags &= ~(TORPEDO_FLAG_HAS_TARGET | TORPEDO_FLAG_SEARCH_FAILED);
}

// ---- Guidance ---------------------------------------------------------------------------

void WWIISTorpedo::Guide()
{
    if (IsFinished() || m_fTimeOfFlight < m_fEnableTime || !GetRunningBody())
        return;
    SUnit* firer = m_pWeapon ? m_pWeapon->GetUnit() : nullptr;
    // A torpedo whose firer is run by another machine is not steered here.
    if (firer && firer->IsRemote())
        return;
    // A target from the tube is homed on only by a torpedo that can: a
    // seeker that holds it, or steering on the firing unit's contact. A
    // straight or pattern runner fired at a contact runs its own way, and
    // a seeker that has not heard anything yet searches.
    const bool homing = (m_uFlags & (TORPEDO_FLAG_HAS_TARGET | TORPEDO_FLAG_SEARCH_FAILED)) || IsSteered();
    // AcquireTarget is called only when there is nothing to home on yet, so a torpedo that is
    // already homing makes no new search from here.
    if ((m_pTargetUnit && homing) || AcquireTarget()) {
        Home();
        return;
    }
    // While a phase is still running nothing is ordered: the heading hold or the spin set at its
    // start carries on.
    if ((m_uGuidanceFlags & TORPEDO_GUIDANCE_PATTERN) && m_fTimeOfFlight >= m_fPhaseEnd
        && (m_uFlags
            & (TORPEDO_FLAG_STRAIGHT_RUN | TORPEDO_FLAG_PATTERN_LEG | TORPEDO_FLAG_FIRST_QUARTER
                | TORPEDO_FLAG_SECOND_QUARTER))) {
        StepPattern();
        return;
    }
    StepCircling();
}

// Each call moves the pattern on by at most one phase: straight run or leg, first quarter of the
// turn, second quarter, next leg. At 20 m/s with the default 100 m turn and 500 m legs, a quarter
// takes about 3.9 s and a leg 25 s.
void WWIISTorpedo::StepPattern()
{
    SObject* body = GetRunningBody();
    WWIISUnitOrdnance* unit = GetOrdnance();
    const float now = m_fTimeOfFlight;
    if (m_uFlags & (TORPEDO_FLAG_STRAIGHT_RUN | TORPEDO_FLAG_PATTERN_LEG)) {
        m_uFlags &= ~(TORPEDO_FLAG_STRAIGHT_RUN | TORPEDO_FLAG_PATTERN_LEG | TORPEDO_FLAG_SEARCH_FAILED);
        // Turn rate is speed over radius, so twice the speed over the diameter: 2 * 20 / 100 = 0.4
        // rad/s. A diameter of 0 gives rate 0, and the first quarter then ends at once.
        const float rate = m_fTurnDiameter > 0.0f ? 2.0f * m_fSpeed / m_fTurnDiameter : 0.0f;
        if (unit)
            unit->m_fMaxYawRate = rate;
        m_uFlags |= TORPEDO_FLAG_FIRST_QUARTER;
        m_fPhaseEnd = rate > 0.0f ? now + c_fHalfPi / rate : now;
        body->ClearHeadingHold();
        // The course is reversed once per turn, here at its start; the second quarter and the leg
        // after it both steer by this value.
        m_fPatternCourse = WrapTwoPi(m_fPatternCourse + c_fPi);
        Spin(body, (m_uFlags & TORPEDO_FLAG_TURN_INCREASING) ? rate : -rate);
    } else if (m_uFlags & TORPEDO_FLAG_FIRST_QUARTER) {
        m_uFlags = (m_uFlags & ~TORPEDO_FLAG_FIRST_QUARTER) | TORPEDO_FLAG_SECOND_QUARTER;
        const float rate = unit ? unit->m_fMaxYawRate : 0.0f;
        m_fPhaseEnd = rate > 0.0f ? now + c_fHalfPi / rate : now;
        // The first half is a plain spin because a course exactly opposite can be reached by
        // either side. With about a quarter turn left the nearer side is settled, and the hold
        // brings the body onto the course itself.
        body->SetHeadingHold(m_fPatternCourse, true);
    } else if (HeadingGap(body->GetHeading(false), m_fPatternCourse) < c_fOnCourse) {
        m_uFlags &= ~(TORPEDO_FLAG_SECOND_QUARTER | TORPEDO_FLAG_SEARCH_FAILED);
        // The next turn goes the other way, so the legs shift steadily to one side instead of
        // closing into a loop. With the flag clear the turn runs at the negative rate.
        m_uFlags ^= TORPEDO_FLAG_TURN_INCREASING;
        m_uFlags |= TORPEDO_FLAG_PATTERN_LEG;
        m_fPhaseEnd = now + m_fPatternLength / m_fSpeed;
    }
}

// The two circle flags are one-shot orders: the spin is set, the flag is cleared, and later calls
// return at the top while the body keeps its spin.
void WWIISTorpedo::StepCircling()
{
    if (!(m_uFlags
            & (TORPEDO_FLAG_CIRCLE_DECREASING | TORPEDO_FLAG_CIRCLE_INCREASING | TORPEDO_FLAG_TARGET_LOST)))
        return;
    SObject* body = GetRunningBody();
    body->ClearHeadingHold();
    const float rate = m_fSpeed / CIRCLE_DIVISOR;
    if (m_uFlags & TORPEDO_FLAG_CIRCLE_DECREASING) {
        Spin(body, -rate);
        m_uFlags &= ~TORPEDO_FLAG_CIRCLE_DECREASING;
    }
    if (m_uFlags & TORPEDO_FLAG_CIRCLE_INCREASING) {
        Spin(body, rate);
        m_uFlags &= ~TORPEDO_FLAG_CIRCLE_INCREASING;
    }
    // After the run-on the side is drawn by halves of the generator's 0..32767. The flag set here
    // is acted on in the next call, because the spins are handled above.
    if ((m_uFlags & TORPEDO_FLAG_TARGET_LOST) && m_fTimeOfFlight >= m_fPhaseEnd) {
        m_uFlags |= (float)GetRandom() < 16383.5f ? TORPEDO_FLAG_CIRCLE_DECREASING
                                                  : TORPEDO_FLAG_CIRCLE_INCREASING;
        m_uFlags &= ~TORPEDO_FLAG_TARGET_LOST;
    }
}

SUnit* WWIISTorpedo::AcquireTarget()
{
    WWIISUnitOrdnance* unit = GetOrdnance();
    SObject* body = GetRunningBody();
    // A failed draw blocks further searches until the flag is cleared, so one unit is not drawn
    // for again at every step.
    if (!unit || !body || !(m_uGuidanceFlags & (TORPEDO_GUIDANCE_ACOUSTIC | TORPEDO_GUIDANCE_PASSIVE))
        || (m_uFlags & TORPEDO_FLAG_SEARCH_FAILED))
        return nullptr;
    // A held target is returned without a new draw; whether it is still in the cone and in range
    // is checked by Home.
    if (m_uFlags & TORPEDO_FLAG_HAS_TARGET)
        return m_pTargetUnit;
    if (!g_pWorld)
        return nullptr;
    const int g = GetSeekerGrade();
    const float range
        = (m_uGuidanceFlags & TORPEDO_GUIDANCE_ACOUSTIC) ? c_afAcousticRange[g] : c_afOtherRange[g];
    const float cone = c_afCone[g];
    const RVector3 own = body->GetWorldPosition();
    const float heading = body->GetHeading(false);
    SUnit* best = nullptr;
    // This limit shrinks to each candidate taken, so the nearest unit in the cone wins, and of two
    // equally near the earlier in the table. Distances are squared and horizontal; depth plays no
    // part.
    float bestD2 = range * range;
    for (int i = 0; i < g_pWorld->GetUnitCount(); ++i) {
        SUnit* u = g_pWorld->GetUnit(i);
        // The torpedo's own unit is left out. Its firer and units of the firer's side are
        // candidates like the others.
        SObject* theirs = u && u != unit ? u->GetPhysicsObject() : nullptr;
        // Only what reaches into the water is heard.
        if (!theirs || theirs->GetLocalPosition().y + theirs->GetBounds()[1] > 0.0f)
            continue;
        const RVector3 d = theirs->GetWorldPosition() - own;
        const float d2 = d.x * d.x + d.z * d.z;
        // Both tests are negated so that a distance or bearing that is NaN rejects the unit.
        if (!(d2 < bestD2) || !(HeadingGap(GetVectorHeading(RVector3(d.x, 0.0f, d.z)), heading) < cone))
            continue;
        best = u;
        bestD2 = d2;
    }
    // Nothing in the cone: the seeker listens again next step.
    if (!best)
        return nullptr;
    if (Draw() <= GetDetectionProbability(best)) {
        m_pTargetUnit = best;
        m_uFlags |= TORPEDO_FLAG_HAS_TARGET;
        return best;
    }
    // A pattern runner clears this when a turn starts and again when it ends, which gives its
    // seeker a fresh draw on the new course.
    m_uFlags |= TORPEDO_FLAG_SEARCH_FAILED;
    return nullptr;
}

void WWIISTorpedo::Home()
{
    SObject* body = GetRunningBody();
    SObject* target = m_pTargetUnit ? m_pTargetUnit->GetPhysicsObject() : nullptr;
    if (!GetOrdnance() || !body || !target)
        return;
    if (m_uFlags & (TORPEDO_FLAG_HAS_TARGET | TORPEDO_FLAG_SEARCH_FAILED)) {
        const int g = GetSeekerGrade();
        // The passive flag decides here and the acoustic one in AcquireTarget. A seeker with both,
        // at grade 0, therefore picks up a target within 500 m and keeps it out to 1000 m.
        const float range
            = (m_uGuidanceFlags & TORPEDO_GUIDANCE_PASSIVE) ? c_afOtherRange[g] : c_afAcousticRange[g];
        const RVector3 d = target->GetWorldPosition() - body->GetWorldPosition();
        const float d2 = d.x * d.x + d.z * d.z;
        const float bearing = GetVectorHeading(RVector3(d.x, 0.0f, d.z));
        if (HeadingGap(bearing, body->GetHeading(false)) > c_afCone[g]) {
            // A steered torpedo keeps m_pTargetUnit and loses only the seeker flags, so the next
            // step goes on by the firing unit's contact.
            m_uFlags &= ~(TORPEDO_FLAG_HAS_TARGET | TORPEDO_FLAG_SEARCH_FAILED);
            if (!IsSteered()) {
                // It runs on 1000 m and then circles, listening meanwhile.
                m_pTargetUnit = nullptr;
                body->ClearHeadingHold();
                m_uFlags |= TORPEDO_FLAG_TARGET_LOST;
                m_fPhaseEnd = m_fTimeOfFlight + LOST_TARGET_RUN / m_fSpeed;
            }
        } else if (d2 > range * range) {
            // Unlike a target that leaves the cone, one out of range leaves the heading hold in
            // place: the torpedo runs on along the last bearing and its seeker searches again.
            m_uFlags &= ~(TORPEDO_FLAG_HAS_TARGET | TORPEDO_FLAG_SEARCH_FAILED);
            if (!IsSteered())
                m_pTargetUnit = nullptr;
        } else {
            body->SetHeadingHold(bearing, false);
            const float height = target->GetLocalPosition().y;
            // A target at -40 m is run at on -40 m; one at -3 m is above the limit, so the lower
            // bound of its body sets the depth.
            body->SetDepthHold(height < c_fDeepTarget ? height : target->GetBounds()[1], false);
        }
        return;
    }
    if (IsSteered())
        SteerOnContact();
}

void WWIISTorpedo::SteerOnContact()
{
    SObject* body = GetRunningBody();
    SUnit* firer = m_pWeapon ? m_pWeapon->GetUnit() : nullptr;
    SPlot* plot = firer ? firer->GetPlot() : nullptr;
    SContact* contact = plot ? plot->FindContactForUnit(m_pTargetUnit) : nullptr;
    // Without a firer, a plot or a contact there is nothing to steer by: the target is dropped,
    // the present depth is held, and the circle flag is left for StepCircling to act on.
    if (!contact) {
        m_pTargetUnit = nullptr;
        body->ClearHeadingHold();
        body->SetDepthHold(body->GetLocalPosition().y, false);
        m_uFlags |= GetRandom() < 16383 ? TORPEDO_FLAG_CIRCLE_DECREASING : TORPEDO_FLAG_CIRCLE_INCREASING;
        return;
    }
    float range = 0.0f, rangeError = 0.0f, bearing = 0.0f, bearingError = 0.0f;
    contact->GetRangeAndBearing(&range, &rangeError, &bearing, &bearingError, body->GetGeoPosition(true));
    // The course is corrected only when it is off by more than the contact's own error, so the
    // torpedo does not chase noise. The new course strays by up to half the error: bearing 1.00
    // with error 0.10 gives 0.95 to 1.05.
    if (std::isfinite(bearing) && std::isfinite(bearingError)
        && HeadingGap(bearing, body->GetHeading(false)) > bearingError)
        body->SetHeadingHold(
            WrapTwoPi(bearing + bearingError * (float)(GetRandom() - 16383) / 32767.0f), false);
    float height = 0.0f, heightError = 0.0f;
    contact->GetHeight(&height, &heightError);
    if (std::isfinite(height) && std::isfinite(heightError)
        && std::fabs(height - body->GetLocalPosition().y) > heightError)
        body->SetDepthHold(height + heightError * (float)(GetRandom() - 16383) / 32767.0f, false);
    // Kept before AcquireTarget runs, since that can overwrite m_pTargetUnit.
    SUnit* unit = contact->m_pUnit;
    // The seeker listens while the torpedo is steered. If it finds the contact's unit its flag
    // stays and Home follows the seeker from the next step; if it finds another unit or fails its
    // draw, both are undone and the contact's unit stays the target.
    if (AcquireTarget() != unit) {
        m_uFlags &= ~(TORPEDO_FLAG_HAS_TARGET | TORPEDO_FLAG_SEARCH_FAILED);
        m_pTargetUnit = unit;
    }
}

float WWIISTorpedo::GetDetectionProbability(SUnit* target, float, float) const
{
    if (!target)
        return 0.0f;
    // The row goes by the grade itself, one below it.
    const float grade = m_afExtra[EXTRA_SEEKER_GRADE];
    // The raw value is used, not GetSeekerGrade, which stops at 3: below 2 gives row 0, 2 gives
    // row 1, 3 gives row 2, and 4 or more row 3. Grade 3 against generation 2 reads 0.60, or 0.80
    // for the largest ships.
    const int row = grade >= 4.0f ? 3 : (grade >= 2.0f ? (int)grade - 1 : 0);
    const float generation = target->m_fACMGeneration;
    const int column = generation >= 4.0f ? 4 : (generation > 0.0f ? (int)generation : 0);
    float p = c_afDetection[row][column];
    if (target->m_nSizeClass == c_nLargestSizeClass)
        p += c_fLargestShipBonus;
    // The sum can pass 1, as 0.85 + 0.2 does; the draw in AcquireTarget then succeeds every time.
    return p;
}

// ---- Replication ------------------------------------------------------------------------

void WWIISTorpedo::GetState(STorpedoState* out)
{
    *out = STorpedoState();
    // Without a weapon the record keeps the zeros it starts with.
    if (m_pWeapon) {
        out->nWeaponUnit = m_pWeapon->GetUnit() ? m_pWeapon->GetUnit()->GetID() : 0;
        out->uWeaponSystem = m_pWeapon->GetNumber();
    }
    out->fSpeed = m_fSpeed;
    if (SObject* body = GetRunningBody()) {
        out->position = body->GetGeoPosition(true);
        const RVector3& v = body->GetVelocity(false);
        out->afVelocity[0] = v.x;
        out->afVelocity[1] = v.y;
        out->afVelocity[2] = v.z;
        out->fDepth = body->m_fHeldDepth;
    }
}

// Every check is made before the first write, so a refused record changes nothing. Only the first
// fault found is logged.
bool WWIISTorpedo::SetState(const STorpedoState& s)
{
    SObject* body = GetRunningBody();
    const SGeoPosition& p = s.position;
    const char* fault = nullptr;
    SWeapon* weapon = nullptr;
    // Longitudes up to 360 either way are accepted, so both the -180..180 and the 0..360 way of
    // counting pass.
    if (!Finite({ p.GetLongitude(), p.GetLatitude(), p.GetHeight(), p.GetX(), p.GetZ(), s.afVelocity[0],
            s.afVelocity[1], s.afVelocity[2], s.fSpeed, s.fDepth })
        || std::fabs(p.GetLatitude()) > 90.0 || std::fabs(p.GetLongitude()) > 360.0)
        fault = "a value that is not a number or no place";
    else if (!(s.fSpeed > 0.0f))
        fault = "no running speed";
    else if (!body)
        fault = "no body to place";
    else {
        SUnit* owner = g_pWorld ? g_pWorld->FindUnit(s.nWeaponUnit) : nullptr;
        // The system number must name a weapon: the cast turns any other system of that unit into
        // null, which is refused like a missing one.
        weapon = owner ? dynamic_cast<SWeapon*>(owner->FindSystem(s.uWeaponSystem)) : nullptr;
        if (!weapon)
            fault = "a weapon the world does not have";
    }
    if (fault) {
        LogPrintf("Torpedo state for %s refused: %s\n", m_szName, fault);
        return false;
    }
    m_pWeapon = weapon;
    body->SetGeoPosition(p);
    body->SetVelocity(RVector3(s.afVelocity[0], s.afVelocity[1], s.afVelocity[2]));
    m_fSpeed = s.fSpeed;
    // The record holds the depth as a height, just as the hold takes it, so there is no change of
    // sign as in Fire.
    body->SetDepthHold(s.fDepth, false);
    if (WWIISUnitOrdnance* unit = GetOrdnance())
        m_fRunTimeLeft = unit->GetRange(unit->FindNearestRangeSpeed(m_fSpeed)) / m_fSpeed;
    return true;
}

// ---- State block ------------------------------------------------------------------------

int WWIISTorpedo::Store(PFile* file)
{
    // n adds up the bytes written, and the size word at the end is made from it. Load has to read
    // the same parts in the same order.
    int n = SProjectile::Store(file);
    if (WWIISUnitOrdnance* unit = GetOrdnance()) {
        n += WriteStateByte(file, 1);
        // A unit not in the world (a prototype's, a torpedo in its tube)
        // goes with the torpedo; one in the world is saved by the world.
        const bool inWorld = g_pWorld && g_pWorld->FindUnit(unit->GetID()) == unit;
        // An id of 0 tells Load that the unit's own block follows; any other id is looked up in
        // the world.
        n += WriteBigEndian32(file, inWorld ? (uint32_t)unit->GetID() : 0u);
        if (!inWorld)
            n += unit->Store(file);
    } else {
        n += WriteStateByte(file, 0);
        if (m_pBody) {
            n += m_pBody->Store(file);
        } else {
            // A torpedo without a body writes an empty one, because Load reads a body after every
            // kind byte of 0.
            SObjectTorpedo empty(nullptr, m_szClassName);
            n += empty.Store(file);
        }
    }
    const float* values[c_nBlockFloats];
    for (int i = 0; i < EXTRA_VALUES; ++i)
        values[i] = &m_afExtra[i];
    const float* running[] = { &m_fRunTimeLeft, &m_fRunRange, &m_fPatternLength, &m_fTurnDiameter,
        &m_fPatternCourse, &m_fPhaseEnd };
    // The further values come first and then these six, 17 in all. Load takes them back by
    // position, so a change of order here must be made there too.
    std::copy(running, running + 6, values + EXTRA_VALUES);
    for (const float* v : values)
        n += WriteBigEndian32(file, v);
    return WriteStateSize(file, n);
}

// What follows the projectile's part is read into locals and checked before it is put in place, so
// a refusal leaves the present unit, body and running values alone. The projectile's own fields
// have been read by then.
int WWIISTorpedo::Load(PFile* file)
{
    const int projectile = SProjectile::Load(file);
    if (projectile < 0)
        return -1;
    int n = projectile;
    WWIISUnitOrdnance* found = nullptr;
    WWIISUnitOrdnance* made = nullptr;
    SObjectTorpedo* madeBody = nullptr;
    float values[c_nBlockFloats] = {};
    bool failed = false;
    {
        UStateReadScope scope(file);
        uint8_t kind = 0;
        n += ReadStateByte(file, &kind);
        // After a failed read the kind byte means nothing, so this branch is left empty and the
        // failure is dealt with below.
        if (scope.Failed()) {
        } else if (kind == 0) {
            madeBody = new SObjectTorpedo(nullptr, m_szClassName);
            const int read = madeBody->Load(file);
            // A negative result is kept out of the byte count.
            n += read > 0 ? read : 0;
        } else if (kind == 1) {
            uint32_t id = 0;
            n += ReadBigEndian(file, &id);
            if (scope.Failed()) {
            } else if (id != 0) {
                // The id is checked against the signed range before the cast, so a large value
                // cannot turn into a negative id.
                SUnit* u = g_pWorld && id <= (uint32_t)INT32_MAX ? g_pWorld->FindUnit((int32_t)id) : nullptr;
                found = dynamic_cast<WWIISUnitOrdnance*>(u);
                // The unit must be a torpedo's that no other torpedo runs.
                if (!found || !dynamic_cast<SObjectTorpedo*>(found->GetPhysicsObject())
                    || (found->GetProjectile() && found->GetProjectile() != this))
                    STATE_READ_FAULT(file, "! g_pWorld->FindUnit( n )");
            } else {
                made = new WWIISUnitOrdnance(UNIT_TYPE_ORDNANCE_TORPEDO, 0, m_szName, m_szClassName);
                const int read = made->Load(file);
                n += read > 0 ? read : 0;
            }
        } else {
            STATE_READ_FAULT(file, "torpedo block that holds neither unit nor body");
        }
        if (!scope.Failed()) {
            for (float& v : values)
                n += ReadBigEndian(file, &v);
            bool finite = true;
            for (float v : values)
                finite = finite && std::isfinite(v);
            if (!scope.Failed() && !finite)
                STATE_READ_FAULT(file, "torpedo value that is not a number");
        }
        if (!scope.Failed())
            n = STATE_READ_SIZE(file, n);
        if (scope.Failed()) {
            LogPrintf("Torpedo block refused: %s\n", scope.GetError());
            failed = true;
        }
    }
    // What was made here is freed; a unit found in the world belongs to the world and is left. If
    // an outer read is still open on the same file the fault is raised there too, so that the
    // enclosing block is refused as well.
    if (failed) {
        delete made;
        delete madeBody;
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, "damaged torpedo block");
        return -1;
    }

    WWIISUnitOrdnance* unit = found ? found : made;
    // When the block names the unit this torpedo already runs, releasing it would send that unit
    // out of the world, so it is kept.
    if (!unit || unit != GetOrdnance())
        ReleaseOwned();
    if (unit) {
        m_pOrdnanceUnit = unit;
        unit->SetProjectile(this);
        m_pBody = unit->GetPhysicsObject();
        // The block keeps whole metres per second: the running speed is the
        // unit's speed that was saved so.
        const float speed = unit->GetSpeed(unit->FindNearestRangeSpeed(m_fSpeed));
        // A speed of 20.6 saved as 20 is restored when the nearest table speed is 20.6, as that
        // lies from 20 up to 21. If the nearest is 23 the saved 20 stands.
        if (speed >= m_fSpeed && speed < m_fSpeed + 1.0f)
            m_fSpeed = speed;
    } else {
        madeBody->SetOwnerProjectile(this);
        m_pBody = madeBody;
    }
    std::copy(values, values + EXTRA_VALUES, m_afExtra);
    m_fRunTimeLeft = values[EXTRA_VALUES];
    m_fRunRange = values[EXTRA_VALUES + 1];
    m_fPatternLength = values[EXTRA_VALUES + 2];
    m_fTurnDiameter = values[EXTRA_VALUES + 3];
    m_fPatternCourse = values[EXTRA_VALUES + 4];
    m_fPhaseEnd = values[EXTRA_VALUES + 5];
    // Guidance starts when the torpedo is armed.
    m_fEnableTime = m_fArmingTime;
    return n;
}
