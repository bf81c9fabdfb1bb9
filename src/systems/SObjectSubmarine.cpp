/*
 * Simulates the vertical motion of a submarine: ballast tanks, compressed air, planes and the
 * limits of her pressure hull. A depth order enters through SetDepthHold, which picks a ballast
 * mode; SteerDepth then turns the depth error into a held pitch and a ballast target, and
 * SteerControlAngle turns the held pitch into a planes order. ApplyForces moves the real ballast
 * mass towards its target at a limited rate. After each move CheckDepthTransitions compares the
 * old and new heights to change the surfaced state and strain the hull. Heights are positive
 * upwards, so held depths are zero or negative, while crush, test and periscope depths are
 * positive.
 */
#include "systems/SObjectSubmarine.h"

#include "engine/PClock.h"
#include "engine/UStateStream.h"
#include "systems/SCompartment.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "world/SEnviroMgr.h"
#include "world/SObjectOps.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// Vertical rate of each ballast mode, m/s, up positive.
float ModeRate(uint32_t mode)
{
    switch (mode) {
    case BALLAST_SINK_SLOW:
        return -0.5f;
    case BALLAST_RISE_SLOW:
        return 0.5f;
    case BALLAST_SINK_FAST:
        return -1.5f;
    case BALLAST_RISE_FAST:
        return 1.5f;
    default:
        return 0.0f;
    }
}

} // namespace

// A new boat counts as surfaced. CheckDepthTransitions takes the flag away only once a depth below
// the minimum submerged depth is held.
SObjectSubmarine::SObjectSubmarine(SUnit* unit, const char* name)
    : SObjectShip(unit, name)
{
    m_uFlags |= OBJ_FLAG_SURFACED;
}

SObjectSubmarine::SObjectSubmarine(const SObjectSubmarine& source)
    : SObjectShip(source)
    , m_fSubDisplacement(source.m_fSubDisplacement)
    , m_fCrushDepth(source.m_fCrushDepth)
    , m_fTestDepth(source.m_fTestDepth)
    , m_fBallastFraction(source.m_fBallastFraction)
    , m_fCompressedAir(source.m_fCompressedAir)
    , m_fAlarmTime(source.m_fAlarmTime)
    , m_fPeriscopeDepth(source.m_fPeriscopeDepth)
{
}

// Spreads the given depth by up to 5 percent either way, so that boats given the same figure
// differ. For a depth of 200, a draw of 0 gives 210 and a draw of 32767 gives 190.
void SObjectSubmarine::SetCrushDepth(float depth)
{
    const float r = (float)GetRandom();
    m_fCrushDepth = depth * (1.0f + 0.05f * (1.0f - 2.0f * r / 32767.0f));
}

SObject* SObjectSubmarine::Clone()
{
    return new SObjectSubmarine(*this);
}

float SObjectSubmarine::WaveHeight() const
{
    return g_pEnviroMgr ? g_pEnviroMgr->UpdateWaveHeight() : 0.0f;
}

float SObjectSubmarine::FlowTime() const
{
    const SSystem* man = m_pUnit ? m_pUnit->GetManeuver() : nullptr;
    const float c = man ? man->m_fCrewRating : 0.0f;
    return m_fAlarmTime * 3.08f / (c + 3.0f);
}

void SObjectSubmarine::TellUnit()
{
    if (m_pUnit)
        m_pUnit->UpdatePlotSharing();
}

// Run by CheckDepthTransitions when the boat surfaces, submerges or crosses the snorkel limit.
void SObjectSubmarine::Reapply()
{
    if (SPropulsion* p = m_pUnit ? static_cast<SPropulsion*>(m_pUnit->GetPropulsion()) : nullptr)
        p->ApplyThrottle(0.0f);
}

// Orders above the surface become 0, and orders within half a metre of the minimum submerged depth
// are pushed off it. With a minimum of 10, an order of -10.2 becomes -10.5 and one of exactly -10
// becomes -9.5. Held depths therefore lie clearly on one side of the limit that
// CheckDepthTransitions tests.
float SObjectSubmarine::ClampDepthOrder(float depth) const
{
    if (depth > 0.0f)
        return 0.0f;
    const float threshold = -m_fMinSubmergedDepth;
    if (std::fabs(depth - threshold) < 0.5f)
        return depth < threshold ? threshold - 0.5f : threshold + 0.5f;
    return depth;
}

// True while the boat still counts as surfaced but is ordered down and has passed half the minimum
// submerged depth, for example below -5 for a minimum of 10.
bool SObjectSubmarine::IsDivingAwash() const
{
    return (m_uFlags & OBJ_FLAG_SURFACED) && m_fHeldDepth < 0.0f
        && GetLocalPosition().y < -0.5f * m_fMinSubmergedDepth;
}

void SObjectSubmarine::SetRising(bool rising)
{
    if (rising)
        m_uFlags |= OBJ_FLAG_RISING;
    else
        m_uFlags &= ~OBJ_FLAG_RISING;
}

int SObjectSubmarine::GetBallastState() const
{
    const uint32_t mode = m_uFlags & BALLAST_MODE_MASK;
    return ModeRate(mode) > 0.0f ? 1 : (ModeRate(mode) < 0.0f ? -1 : 0);
}

// Sets the tanks outright, without flow time or air cost. The level is a mass, not a fraction; the
// target fraction is derived from it so that ApplyForces finds nothing left to move. A level that
// is negative or not finite empties the tanks.
void SObjectSubmarine::SetBallastState(uint32_t mode, float level)
{
    m_uFlags = (m_uFlags & ~BALLAST_MODE_MASK) | (mode & BALLAST_MODE_MASK);
    m_fBallastMass = std::isfinite(level) ? std::max(0.0f, level) : 0.0f;
    m_fBallastFraction = m_fMass > 0.0f ? m_fBallastMass / m_fMass : 0.0f;
}

// The ballast target, as a share of the boat's mass, that gives a mode its vertical rate. Surfaced
// means empty tanks, and a massless boat also gets 0.
float SObjectSubmarine::GetModeFraction(uint32_t mode)
{
    if (mode == BALLAST_SURFACED || !(m_fMass > 0.0f))
        return 0.0f;
    float r = ModeRate(mode);
    if (mode == BALLAST_SINK_SLOW || mode == BALLAST_RISE_SLOW) {
        // At speed the planes do the work.
        const float speed = GetSpeed();
        // The slow modes fade out linearly between 0.25 and 1.1112 m/s; 0.8612 is the width of
        // that band, so the rate is continuous at its lower end. At 0.68 m/s about half the rate
        // remains.
        if (speed >= 1.1112f)
            r = 0.0f;
        else if (speed > 0.25f)
            r *= (1.1112f - speed) / 0.8612f;
    }
    const float h = const_cast<SObjectSubmarine*>(this)->GetWorldPosition().y;
    // Neutral trim is half the mass, less 0.0001 per metre of depth: 0.49 at 100 m. The last term
    // is the weight that balances vertical drag at rate r, using the same (|v| + 2) * v law as
    // ApplyDrag, so the two must change together. A sinking rate is negative and thus adds water.
    return 0.5f + 0.0001f * h - (std::fabs(r) + 2.0f) * r * m_fLateralDrag / (9.8f * m_fMass);
}

// Asking for the mode already set does nothing, which keeps the fine trim SteerDepth has added to
// the target since the mode began.
void SObjectSubmarine::SetBallastMode(uint32_t mode)
{
    mode &= BALLAST_MODE_MASK;
    if ((m_uFlags & BALLAST_MODE_MASK) == mode)
        return;
    m_uFlags = (m_uFlags & ~BALLAST_MODE_MASK) | mode;
    SetBallastFraction(GetModeFraction(mode), mode);
}

// Changes the ballast target and charges compressed air for blowing. The mode argument only sets
// the air rate, the full one for a fast rise and half for the others; the mode flags stay as they
// are. An invalid or negative fraction counts as 0.
void SObjectSubmarine::SetBallastFraction(float fraction, uint32_t mode)
{
    if (!std::isfinite(fraction) || fraction < 0.0f)
        fraction = 0.0f;
    const float current = m_fBallastFraction;
    if (fraction == current)
        return;
    const bool snorkelling = m_pUnit && m_pUnit->GetPropulsion()
        && GetLocalPosition().y >= -1.5f - m_fMinSubmergedDepth && m_pUnit->IsSnorkeling();
    // The ballast offset of a fast mode, (1.5 + 2) * 1.5 times drag over weight, serves as the
    // unit for measuring how much is blown. Surfaced or snorkelling boats pay nothing, and a unit
    // that is zero or not finite skips the charge instead of being divided by.
    const float u = 3.5f * 1.5f * m_fLateralDrag / (9.8f * m_fMass);
    if (!IsSubmerged() || snorkelling || !(u > 0.0f) || !std::isfinite(u)) {
        m_fBallastFraction = fraction;
        return;
    }
    // Blowing water out costs air, more the deeper the boat.
    float t = (current - fraction) * 0.5f / u;
    if (mode != BALLAST_RISE_FAST)
        t *= 0.5f;
    // Taking in water gives a negative t and is free, so a boat without air can still flood.
    if (!(t > 0.0f)) {
        m_fBallastFraction = fraction;
        return;
    }
    const float depth = std::max(0.0f, -const_cast<SObjectSubmarine*>(this)->GetWorldPosition().y);
    const float cost = m_fTestDepth > 0.0f ? t * depth / m_fTestDepth : 0.0f;
    const float air = m_fCompressedAir;
    // With too little air only the affordable share of the change is made: going from 0.6 to 0.5
    // at a cost of 0.25 with 0.1 left stops at 0.56. The air is then set to -0.01, the mark of
    // exhaustion, on which later paid blows change nothing.
    if (air < cost && air >= 0.0f) {
        m_fBallastFraction = current + (fraction - current) * (cost > 0.0f ? air / cost : 0.0f);
        m_fCompressedAir = -0.01f;
        SWorld::SendToTopHandler(m_pUnit, EVENT_SUB_BALLAST, (intptr_t)m_pUnit);
    } else if (air >= 0.0f) {
        m_fCompressedAir -= cost;
        m_fBallastFraction = fraction;
    }
}

void SObjectSubmarine::SetDepthHold(float depth, bool bFullRate)
{
    depth = ClampDepthOrder(depth);
    if (bFullRate)
        m_uFlags |= OBJ_FLAG_FULL_RATE;
    else
        m_uFlags &= ~OBJ_FLAG_FULL_RATE;
    // Must be stored before ClearDepthHold runs below, since that method chooses between empty
    // tanks and hovering by the held depth.
    m_fHeldDepth = depth;
    // A surfaced boat ordered to 0 needs no controller, so no hold is set and an existing one is
    // dropped.
    if (depth == 0.0f && (m_uFlags & OBJ_FLAG_SURFACED)) {
        if (m_uFlags & OBJ_FLAG_HOLD_DEPTH)
            ClearDepthHold();
        return;
    }
    m_uFlags |= OBJ_FLAG_HOLD_DEPTH;
    // Within 2 m of the order the boat hovers, or takes the surfaced mode if the order is 0. At
    // -50 with an order of -60 the difference is -10, which selects a sinking mode.
    const float delta = depth - GetLocalPosition().y;
    uint32_t mode;
    if (delta <= -2.0f)
        mode = bFullRate ? BALLAST_SINK_FAST : BALLAST_SINK_SLOW;
    else if (delta >= 2.0f)
        mode = bFullRate ? BALLAST_RISE_FAST : BALLAST_RISE_SLOW;
    else
        mode = depth == 0.0f ? BALLAST_SURFACED : BALLAST_HOVER;
    SetBallastMode(mode);
}

// Depth of the unit's flood water spread over two thirds of the hull's bounding rectangle. A hull
// of 60 by 6 has a plan of about 240, so 240 of water gives 1 m. Returns 0 without a unit or a
// plan area, which callers test before dividing.
float SObjectSubmarine::TrimDepth() const
{
    const float plan = (m_aBounds[3] - m_aBounds[0]) * (m_aBounds[5] - m_aBounds[2]) * 0.667f;
    return (m_pUnit && plan > 0.0f) ? m_pUnit->m_fFloodWater / plan : 0.0f;
}

float SObjectSubmarine::PlanesRate() const
{
    if (const SManeuver* man = m_pUnit ? static_cast<const SManeuver*>(m_pUnit->GetManeuver()) : nullptr)
        return man->GetControlRate(1);
    return m_pUnit ? m_pUnit->m_fMaxYawRate : 0.0f;
}

float SObjectSubmarine::UpdateKinematic(bool bForce)
{
    // A submarine is always integrated with forces.
    return RunCycle(bForce, [this](float dt) {
        if (!(m_uFlags & OBJ_FLAG_STEERING_OFF))
            SteerToTargets();
        ClearForces();
        ApplyForces(dt);
        ComputeAcceleration();
        IntegrateVelocity(dt);
        IntegratePosition(dt);
    });
}

// The depth controller: it derives a wanted vertical rate q from the depth error, asks for the
// pitch that gives this rate at the present speed, then nudges the ballast target where the boat
// fails to follow. Without a depth hold it only clears the diving and rising flags.
void SObjectSubmarine::SteerDepth()
{
    if (!(m_uFlags & OBJ_FLAG_HOLD_DEPTH)) {
        m_uFlags &= ~(OBJ_FLAG_DIVING | OBJ_FLAG_RISING);
        return;
    }
    if (m_fHeldDepth > 0.0f)
        m_fHeldDepth = 0.0f;
    const float y = GetLocalPosition().y;
    const float e = m_fHeldDepth - y;
    const bool surfaced = (m_uFlags & OBJ_FLAG_SURFACED) != 0;
    if (m_fHeldDepth == 0.0f) {
        m_uFlags &= ~OBJ_FLAG_DIVING;
        SetRising(!surfaced && e >= 0.0f);
    } else {
        if (e <= 0.0f)
            m_uFlags |= OBJ_FLAG_DIVING;
        else
            m_uFlags &= ~OBJ_FLAG_DIVING;
        SetRising(e > 0.0f);
    }
    const bool full = (m_uFlags & OBJ_FLAG_FULL_RATE) != 0;
    const float deg = 0.0174533f;
    const float diveAngle = (full ? 7.5f : 5.0f) * deg;
    const float waves = WaveHeight();
    RVector3 f;
    GetForwardVector(f, false);
    const float ahead = f.Dot(m_vVelocity);
    const float astern = ahead < 0.0f ? -1.0f : 1.0f;
    const float speed = std::fabs(ahead);
    const float R = PlanesRate();
    const SManeuver* man = m_pUnit ? static_cast<const SManeuver*>(m_pUnit->GetManeuver()) : nullptr;
    const float planes = man ? man->GetControlOrder(1) : 0.0f;
    float vy = m_vVelocity.y;
    if (std::fabs(vy) < 0.001f)
        vy = 0.0f;
    float q = 0.0f;
    if (y >= -(waves + m_fMinSubmergedDepth)) {
        // Near the surface the bow goes down to dive and up to rise, less as
        // the hull leaves the surface.
        float pitch = 0.0f;
        if (m_uFlags & OBJ_FLAG_DIVING)
            pitch = 0.5f * diveAngle;
        else if (m_uFlags & OBJ_FLAG_RISING)
            pitch = -0.5f * diveAngle;
        SetPitchHold(pitch * astern * (1.0f - m_fSurfaceFactor), full);
    }
    // A submerged boat without air cannot trim by blowing, so she stays on the pitch controller
    // even when she is at her depth, unless she can snorkel.
    const bool exhausted = m_fCompressedAir < 0.0f && IsSubmerged()
        && !(m_pUnit && m_pUnit->IsSnorkeling() && y >= -1.5f - m_fMinSubmergedDepth);
    if (std::fabs(e) >= 0.1f || exhausted) {
        // T is the time allowed to correct the error: time to level the hull at half the planes'
        // rate, plus 20 s per unit of planes deflection, because SteerControlAngle moves the
        // planes by 0.05 a second. It is at least 5 s.
        float T = 2.0f * std::max(0.2f, m_fUpdateInterval);
        if (m_fHeldDepth != 0.0f && R > 0.0f)
            T += std::fabs(GetPitch(false)) / (R * 0.5f) + 20.0f * std::fabs(planes);
        T = std::max(T, 5.0f);
        // The wanted rate is e / T less the present rate. With e = -20, vy = -0.5 and T = 10 it is
        // -1.5. If the present rate would already cover the error within T, as with e = -4 here,
        // only a creep of 0.1 is asked, so the boat slows down before her depth.
        if (vy * e <= 0.0f || std::fabs(e) > std::fabs(T * vy))
            q = (e - T * vy) / T;
        else
            q = e > 0.0f ? 0.1f : -0.1f;
        float limit = (full ? (m_fHeldDepth == 0.0f ? 12.5f : 7.5f) : 5.0f) * deg;
        if (vy < 0.0f) {
            // Seconds until the keel meets the ground at the present sinking rate. Under 30 s the
            // pitch limit shrinks, to 46 percent at 15 s, and at the ground it is 0.
            const float toFloor = (y - (GetGroundElevation() - m_aBounds[1])) / -vy;
            if (toFloor <= 0.0f)
                limit = 0.0f;
            else if (toFloor < 30.0f)
                limit *= toFloor / 30.0f * 0.9f + 0.01f;
        }
        // Positive pitch is bow down, hence the minus sign. A rate of -0.2 at 4 m/s asks for 0.05
        // rad bow down. The speed counts as at least 1, which avoids a division by zero, and going
        // astern reverses the angle.
        const float pitch = std::clamp(-q / std::max(1.0f, speed), -limit, limit);
        SetPitchHold(pitch * astern, full);
    } else {
        // At the held depth: level, and the tanks trimmed to hold it.
        SetPitchHold(0.0f, full);
        SetHeight(m_fHeldDepth);
        RVector3 v = m_vVelocity;
        // A vertical rate of 0.5 or more fades by 5 percent a pass; anything slower stops at once.
        v.y = std::fabs(v.y) >= 0.5f ? v.y * 0.95f : 0.0f;
        SetVelocity(v);
        vy = v.y;
        // Water in the compartments counts towards neutral trim, so the tanks hold that much less.
        // At -100 m, a mass of 1000 with 20 flooded needs 470, a fraction of 0.47. The mode passed
        // below only selects the half air rate.
        const float wanted = std::max(0.0f, (0.5f + 0.0001f * y) * m_fMass - m_fFloodMass);
        if (wanted != m_fBallastMass && m_fMass > 0.0f)
            SetBallastFraction(wanted / m_fMass, BALLAST_SURFACED);
        q = 0.0f;
    }

    // Trim the tanks after the controller.
    if (std::fabs(q) < 0.01f)
        q = q < 0.0f ? -0.01f : 0.01f;
    const float d = q - vy;
    // Largest trim change per pass, per second for steps under a second. It is half the rate at
    // which ApplyForces moves the water, so the tanks can keep up with their target.
    float s = 0.25f / FlowTime();
    if (GetLastStep() < 1.0f)
        s *= GetLastStep();
    const float ay = GetAcceleration().y;
    const bool aground = (m_uFlags & OBJ_FLAG_GROUND_CONTACT) != 0;
    const uint32_t mode = m_uFlags & BALLAST_MODE_MASK;
    const float neutral = 0.5f + 0.0001f * y;
    // In the fine trim below, d is the wanted less the actual vertical rate. Water is blown only
    // when the boat should go up faster and is not already accelerating upwards, and taken in only
    // in the mirrored case; the test on ay prevents trimming further while an earlier change still
    // takes effect.
    if (mode == BALLAST_HOVER) {
        const float k = TrimDepth();
        if (m_fHeldDepth == 0.0f && e < 0.5f) {
            SetBallastMode(BALLAST_SURFACED);
        } else if (k > 0.0f && -m_fHeldDepth < 0.5f * k && std::fabs(e) < 0.5f) {
            // Just under the surface the tanks are filled in proportion to the held depth: with k
            // = 4 and an order of -1 the fraction is 0.25.
            m_fBallastFraction = -m_fHeldDepth / k;
        } else if (q != 0.0f && vy / q <= 0.5f) {
            // Reached while the boat makes no more than half the wanted rate. The target is
            // changed directly, so this trimming costs no air, though blowing still requires some
            // to be left. A grounded boat takes in no more water.
            if (d > 0.01f && ay < 0.01f && m_fCompressedAir > 0.0f)
                m_fBallastFraction -= s;
            else if (d < -0.01f && ay > -0.01f && !aground)
                m_fBallastFraction += s;
        }
    } else if (mode == BALLAST_SINK_SLOW || mode == BALLAST_SINK_FAST) {
        // Two metres above the order the boat changes to hovering. Until then the target moves
        // between neutral trim and the fraction of the mode, so a boat sinking too fast is never
        // lightened past the point where she would rise.
        if (e >= -2.0f)
            SetBallastMode(BALLAST_HOVER);
        else if (d > 0.01f && ay < 0.01f && m_fBallastFraction > neutral)
            SetBallastFraction(m_fBallastFraction - s, BALLAST_SURFACED);
        else if (d < -0.01f && ay > -0.01f && m_fBallastFraction < GetModeFraction(mode))
            SetBallastFraction(m_fBallastFraction + s, BALLAST_SURFACED);
    } else if (mode == BALLAST_RISE_SLOW || mode == BALLAST_RISE_FAST) {
        // A boat ordered to the surface does not change to hovering here; she keeps rising until
        // CheckDepthTransitions finds her surfaced and drops the hold.
        if (m_fHeldDepth != 0.0f && e <= 2.0f)
            SetBallastMode(BALLAST_HOVER);
        else if (d < -0.01f && ay > -0.01f && m_fBallastFraction < neutral && !aground)
            SetBallastFraction(m_fBallastFraction + s, BALLAST_SURFACED);
        else if (d > 0.01f && ay < 0.01f && m_fBallastFraction > GetModeFraction(mode))
            SetBallastFraction(m_fBallastFraction - s, BALLAST_SURFACED);
    }
    // The direct trimming above can step past either end, and the fraction must stay between empty
    // and the whole mass.
    m_fBallastFraction = std::clamp(m_fBallastFraction, 0.0f, 1.0f);
}

// Ends the hold but leaves the held depth in place. An order of 0 empties the tanks; any other
// leaves the boat hovering, with the proportional filling of SteerDepth when just under the
// surface.
void SObjectSubmarine::ClearDepthHold()
{
    if (m_fHeldDepth == 0.0f) {
        SetBallastMode(BALLAST_SURFACED);
    } else {
        SetBallastMode(BALLAST_HOVER);
        const float k = TrimDepth();
        if (k > 0.0f && -m_fHeldDepth < k * 0.5f)
            SetBallastFraction(-m_fHeldDepth / k, BALLAST_HOVER);
    }
    m_uFlags &= ~(OBJ_FLAG_HOLD_DEPTH | OBJ_FLAG_FULL_RATE);
    ClearPitchHold();
}

void SObjectSubmarine::SteerPitch()
{
    SteerControlAngle(1, OBJ_FLAG_HOLD_PITCH, m_fHeldPitch, GetPitch(false));
}

void SObjectSubmarine::SteerRoll()
{
    SteerControlAngle(2, OBJ_FLAG_HOLD_ROLL, m_fHeldRoll, GetRoll(false));
}

// Shared by pitch (axis 1, planes) and roll (axis 2). It computes an order c between -1 and 1 from
// the angle error and moves the control towards it; without a manoeuvre system it sets the turning
// rate directly.
void SObjectSubmarine::SteerControlAngle(int axis, uint32_t holdBit, float held, float current)
{
    if (!(m_uFlags & holdBit))
        return;
    const bool pitch = axis == 1;
    // A boat resting on the bottom at a standstill keeps its trim.
    if (pitch && (m_uFlags & OBJ_FLAG_GROUND_CONTACT) && IsZeroVector(m_vVelocity))
        return;
    const float e = sobject::FoldPi(held - current);
    SManeuver* man = m_pUnit ? static_cast<SManeuver*>(m_pUnit->GetManeuver()) : nullptr;
    const bool dynamic = m_pUnit && m_pUnit->IsBothControlFlags();
    float& rate = axis == 1 ? m_vAngularVelocity.x : m_vAngularVelocity.z;
    const float R = man ? man->GetControlRate(axis) : (m_pUnit ? m_pUnit->m_fMaxYawRate : 0.0f);
    const float full = (m_uFlags & OBJ_FLAG_FULL_RATE) ? 1.0f : 0.7f;
    float c = 0.0f;
    // Errors under 0.002 rad per second of step are removed by rotating the hull outright, except
    // for a fully simulated boat at the surface.
    if ((m_fSurfaceFactor != 0.0f && dynamic) || std::fabs(e) >= 0.002f * GetLastStep()) {
        if (!(R > 0.0f)) {
            c = e >= 0.0f ? 0.5f : -0.5f;
        } else {
            const float now = man ? std::fabs(man->GetControlOrder(axis)) : 0.0f;
            float T = 20.0f * now + 2.0f * std::max(0.2f, GetUpdateInterval());
            if (pitch)
                T = std::max(5.0f, T);
            // The rate needed to close the error in T, less the present rate, as a share of the
            // control's rate R. With e = 0.1, no rate, T = 5 and R = 0.05 the order is 0.4. An
            // order against the error becomes 0, so the hull coasts in instead of being braked.
            c = (e - T * rate) / (T * R);
            if (!std::isfinite(c) || c * e < 0.0f)
                c = 0.0f;
            c = std::clamp(c, -full, full);
        }
    } else {
        RVector3 turn;
        (axis == 1 ? turn.x : turn.z) = e;
        Rotate(turn);
        // Under water nothing but the planes turns the hull: a pitch rate
        // kept here would hide under the correction and swing the boat the
        // moment the planes take over again. At the surface the sea keeps
        // working the hull and its rate is kept.
        if (!pitch || !dynamic || m_fSurfaceFactor == 0.0f) {
            RVector3 w = m_vAngularVelocity;
            (axis == 1 ? w.x : w.z) = 0.0f;
            SetAngularVelocity(w);
        }
    }
    if (!pitch && c == 0.0f) {
        RVector3 w = m_vAngularVelocity;
        w.z = 0.0f;
        SetAngularVelocity(w);
    }
    if (!man) {
        RVector3 w = m_vAngularVelocity;
        (axis == 1 ? w.x : w.z) = (m_pUnit ? m_pUnit->m_fMaxYawRate : 0.0f) * c;
        SetAngularVelocity(w);
        return;
    }
    // The surfaces bite only with way on the boat: the planes above an eighth
    // of top speed and for a firm order, the roll control above a crawl.
    RVector3 f;
    GetForwardVector(f, false);
    const float u = f.Dot(m_vVelocity);
    float order = 0.0f;
    bool acts;
    if (pitch) {
        acts = std::fabs(u) > 0.125f * (m_pUnit ? m_pUnit->m_fMaxSpeed : 0.0f) && std::fabs(c) > 0.25f;
        if (acts)
            order = u < 0.0f ? -c : c;
    } else {
        acts = std::fabs(u) > 0.25f;
        if (acts)
            order = u < 0.0f ? -c : c;
    }
    if (std::fabs(order) <= 0.05f)
        order = 0.0f;
    // A control moves by at most 0.05 a second and so needs 20 s from amidships to full
    // deflection. The time constants above count on this rate.
    const float step = 0.05f * GetLastStep();
    const float present = man->GetControlOrder(axis);
    man->SetControlOrder(axis, std::clamp(order, present - step, present + step));
    if (!acts && m_fSurfaceFactor == 0.0f && c != 0.0f) {
        // Without the surfaces a submerged boat still trims at a slow rate.
        const float push = (pitch ? 0.25f : 0.05f) * R;
        RVector3 w = m_vAngularVelocity;
        float& r = axis == 1 ? w.x : w.z;
        if (std::fabs(r) < push)
            r = c > 0.0f ? push : -push;
        SetAngularVelocity(w);
    }
}

// Remote boats use the plain ship forces, so their tanks and surface share are not advanced here.
void SObjectSubmarine::ApplyForces(float dt)
{
    if (IsUnitRemote()) {
        SObjectShip::ApplyForces(dt);
        return;
    }
    // The tanks flood or blow towards their target.
    const float target = m_fBallastFraction * m_fMass;
    // A mass of 800 and a flow time of 40 s move 10 a second. The min and max below stop exactly
    // on the target, which IsManeuvering relies on when it compares the two for equality. A flow
    // that is not finite leaves the tanks alone.
    const float flow = 0.5f * m_fMass / FlowTime() * dt;
    if (std::isfinite(flow)) {
        if (m_fBallastMass < target)
            m_fBallastMass = std::min(target, m_fBallastMass + flow);
        else
            m_fBallastMass = std::max(target, m_fBallastMass - flow);
    }
    // The share of the hull at the surface, from its higher end.
    const float w = std::max(0.5f, 2.0f * WaveHeight());
    RVector3 f;
    GetForwardVector(f, false);
    // Height of the higher of bow and stern. With a band w of 2, an end at -0.5 gives a share of
    // 0.75. The band is at least 0.5 wide, so the division holds in a flat calm.
    const float e = GetLocalPosition().y + std::max(f.y * m_aBounds[2], f.y * m_aBounds[5]);
    m_fSurfaceFactor = e <= -w ? 0.0f : (e >= 0.0f ? 1.0f : (e + w) / w);

    UpdateWorldOrientation();
    UpdateBuoyancy();
    ApplyThrust();
    ApplyManeuverForces();
    // The waves move the water the hull drags against only where the hull
    // is in them: a boat wholly under drags against still water (taken
    // whole, the surface's normal would be a current of 1 m/s upwards that
    // no normal dive could overcome).
    if (m_pUnit && m_pUnit->IsBothControlFlags()) {
        ApplyDrag(dt, m_vVelocity - m_vMeanWaveNormal * m_fSurfaceFactor, m_vAngularVelocity);
    } else {
        // The reduced step (raised time compression) drags the hull along
        // its axes as any body, but the water still checks her swing: a
        // boat left turning freely would spin on with the rudder amidships
        // and lose her way to the drag across her hull.
        SObject::ApplyDrag(dt, m_vVelocity, RVector3());
        DampRotation(m_vAngularVelocity);
    }
}

// Applies drag separately along the hull's three axes, the side and up axes sharing the lateral
// coefficient. The velocity given is relative to the water, not necessarily the boat's own.
void SObjectSubmarine::ApplyDrag(float dt, const RVector3& v, const RVector3& w)
{
    RVector3 axes[3];
    GetForwardVector(axes[0], false);
    GetUpVector(axes[1], false);
    GetSideVector(axes[2], false);
    const float coeffs[3] = { m_fForwardDrag, m_fLateralDrag, m_fLateralDrag };
    for (int i = 0; i < 3; ++i) {
        const float va = axes[i].Dot(v);
        if (va == 0.0f)
            continue;
        float force = -(std::fabs(va) + 2.0f) * va * coeffs[i];
        // Drag never turns the motion round within the step.
        if (dt > 0.0f) {
            // The force that would stop the motion in exactly one step: at 2 m/s, a mass of 100
            // and a step of 1 s it is 200. A step of 0 has no such limit and would divide by zero.
            const float limit = std::fabs(va) * m_fMass / dt;
            force = std::clamp(force, -limit, limit);
        }
        AddForce(axes[i] * force);
    }
    DampRotation(w);
}

void SObjectSubmarine::DampRotation(const RVector3& w)
{
    const SManeuver* man = m_pUnit ? static_cast<const SManeuver*>(m_pUnit->GetManeuver()) : nullptr;
    if (man == nullptr)
        return;
    // The rudder turns the hull with its rate of turn times her inertia at
    // full deflection; checked by her inertia times her rate of turn, she
    // settles within seconds into the turn the rudder asks for (its share
    // of hard over times that rate), the turn the helm steers by, and stops
    // turning when it is amidships. Checked by the rudder's full torque,
    // she would only settle at a radian a second, a minute later.
    const float inertiaY = m_vInverseInertia.y > 0.0f ? 1.0f / m_vInverseInertia.y : 0.0f;
    m_vTorque -= RVector3(man->GetControlScale(1) * w.x, inertiaY * w.y, man->GetControlScale(2) * w.z);
}

void SObjectSubmarine::IntegrateVelocity(float dt)
{
    SObjectShip::IntegrateVelocity(dt);
    if (!m_pUnit || IsUnitRemote() || !(m_uFlags & OBJ_FLAG_RISING) || !(m_vVelocity.y < 0.25f)
        || !(GetPitch(false) < 0.0f))
        return;
    // A boat rising slowly with its bow up is driven up by its screws while
    // its plant gives more than it has lost.
    SPropulsion* p = static_cast<SPropulsion*>(m_pUnit->GetPropulsion());
    if (!p || !(m_pUnit->m_fDamageCapacity > 0.0f))
        return;
    const float damage = m_pUnit->m_fDamage / m_pUnit->m_fDamageCapacity;
    const float power = p->GetPower();
    // With full power of 1 and a tenth of her damage capacity used, the boat is given 1 - 0.67 -
    // 0.1 = 0.23 m/s upwards. The mean velocity is then recomputed to match the changed end
    // velocity.
    if (damage < power - 0.67f) {
        const RVector3 old = m_vVelocity;
        SetVelocity(RVector3(old.x, power - 0.67f - damage, old.z));
        m_vMeanVelocity = (old + m_vVelocity) * 0.5f;
    }
}

float SObjectSubmarine::Update(bool bForce)
{
    // With steering off, UpdateKinematic no longer refreshes these flags through the steering, and
    // a stale rising flag would let IntegrateVelocity drive the boat upwards.
    if (m_uFlags & OBJ_FLAG_STEERING_OFF)
        m_uFlags &= ~(OBJ_FLAG_DIVING | OBJ_FLAG_RISING);
    return SObjectShip::Update(bForce);
}

// Also true while the tanks are still filling or emptying towards their target, or while the boat
// accelerates.
bool SObjectSubmarine::IsManeuvering()
{
    return m_fBallastMass != m_fBallastFraction * m_fMass || SObject::IsManeuvering()
        || !IsZeroVector(GetAcceleration());
}

void SObjectSubmarine::IntegratePosition(float dt)
{
    // The state and height must be taken before the move, because CheckDepthTransitions detects
    // crossings by comparing them with the new ones.
    const bool wasSubmerged = IsSubmerged();
    const float y0 = GetLocalPosition().y;
    SObject::IntegratePosition(dt);
    // Pitch beyond 65 degrees or roll beyond 50 degrees floods a local boat's compartments, once
    // the first minute has passed and while she is not yet sunk.
    if (!(m_uFlags & OBJ_FLAG_SUNK) && IsLocalAfterFirstMinute()
        && (std::fabs(GetPitch(false)) > 1.1345f || std::fabs(GetRoll(false)) > 0.8727f))
        m_pUnit->FloodAllCompartments();
    CheckDepthTransitions(y0, wasSubmerged);
}

void SObjectSubmarine::CheckDepthTransitions(float y0, bool b0)
{
    const float y = GetLocalPosition().y;
    const float m = m_fMinSubmergedDepth;
    const float waves = WaveHeight();
    bool reapply = false;
    bool depthState = false;
    // The held depth decides which change is possible, so waves alone cannot flip the state back
    // and forth. With a minimum of 10 and waves of 1, a boat ordered to -30 submerges below -11,
    // and one ordered to 0 surfaces at -11.
    if (m_fHeldDepth >= -m && !(m_uFlags & OBJ_FLAG_SURFACED) && y >= -(waves + m)) {
        m_uFlags |= OBJ_FLAG_SURFACED;
        m_fHeldPitch = 0.0f;
        m_fHeldRoll = 0.0f;
        TellUnit();
        // Submerging also counts once the held depth is reached, since in high waves a shallow
        // order may lie above the wave limit.
        reapply = true;
    } else if (m_fHeldDepth < -m && (m_uFlags & OBJ_FLAG_SURFACED)
        && (y < -(waves + m) || y <= m_fHeldDepth)) {
        m_uFlags &= ~OBJ_FLAG_SURFACED;
        TellUnit();
        reapply = true;
    } else {
        const float periscope
            = -(m_pUnit && m_pUnit->GetCategory() == UNIT_CAT_SUBMARINE ? m_fPeriscopeDepth : 25.0f);
        // The same limit that SetBallastFraction and SteerDepth use for snorkelling: -11.5 for a
        // minimum of 10.
        const float snorkel = -1.5f - m;
        depthState = (y0 >= periscope) != (y >= periscope);
        reapply = (y0 > snorkel) != (y > snorkel);
        if (IsSubmerged() != b0)
            depthState = reapply = true;
    }
    // Must follow the change of state above, so that a boat which has just surfaced drops her hold
    // and empties her tanks in the same step.
    if ((m_uFlags & OBJ_FLAG_HOLD_DEPTH) && m_fHeldDepth == 0.0f && (m_uFlags & OBJ_FLAG_SURFACED))
        ClearDepthHold();
    if (depthState)
        TellUnit();
    if (reapply)
        Reapply();

    // The pressure hull.
    if (!m_pUnit || m_pUnit->IsRemote() || m_pUnit->GetIntegrity() <= 0.0f || !g_pWorld
        || !g_pWorld->IsFeatureEnabled(m_pUnit, WORLD_FEATURE_LIMITED_DEPTH))
        return;
    const float now = Now();
    // Strain begins at 95 percent of the crush depth. Entering that zone carries one even chance
    // of damage, if the last was over 1800 s ago; staying in it carries a continuing risk.
    if (y < -0.95f * m_fCrushDepth) {
        bool hit;
        if (y0 < -0.95f * m_fCrushDepth) {
            const float chance = y <= -m_fCrushDepth ? 0.999f : 0.1f;
            // Converts a chance per 1800 s into one for this step, so that the risk does not
            // depend on the step length. Below the crush depth, 0.999 becomes about 0.0038 for a
            // step of 1 s.
            const float pr = 1.0f - std::pow(1.0f - chance, GetLastStep() / 1800.0f);
            hit = (float)GetRandom() < pr * 32767.0f;
        } else {
            hit = now - m_fLastHullDamage > 1800.0f && GetRandom() >= 16384;
        }
        if (hit) {
            // A compartment the boat has, picked at random.
            int count = 0;
            for (SSystem* s = m_pUnit->GetFirstCompartment(); s; s = s->GetNext())
                ++count;
            if (count > 0) {
                int n = GetRandom() % count;
                SSystem* s = m_pUnit->GetFirstCompartment();
                while (n-- > 0)
                    s = s->GetNext();
                s->ApplyHit(2, 6, 0);
            }
            SWorld::SendToTopHandler(m_pUnit, EVENT_SUB_DEPTH_CHANGE, (intptr_t)m_pUnit);
            m_fLastHullDamage = now;
        }
    }
    if (y <= -1.05f * m_fCrushDepth && !(m_uFlags & OBJ_FLAG_SUNK))
        m_pUnit->PostEvent1003009();
}

// Writes the base state first, then the eight figures in the order in which Load reads them; the
// two lists must stay identical.
int SObjectSubmarine::Store(PFile* file)
{
    int n = SObjectShip::Store(file);
    const float* fields[] = { &m_fSubDisplacement, &m_fCrushDepth, &m_fLastHullDamage, &m_fTestDepth,
        &m_fBallastFraction, &m_fCompressedAir, &m_fAlarmTime, &m_fPeriscopeDepth };
    for (const float* f : fields)
        n += WriteBigEndian32(file, f);
    return n;
}

// Reads what Store wrote and repairs figures that would break the simulation. A value that is not
// finite becomes 0, which the range check below then raises to 1 for the depths and the alarm
// time. Compressed air is not range-checked, since a negative value is its valid mark of
// exhaustion.
int SObjectSubmarine::Load(PFile* file)
{
    int n = SObjectShip::Load(file);
    float* fields[] = { &m_fSubDisplacement, &m_fCrushDepth, &m_fLastHullDamage, &m_fTestDepth,
        &m_fBallastFraction, &m_fCompressedAir, &m_fAlarmTime, &m_fPeriscopeDepth };
    for (float* f : fields) {
        n += ReadBigEndian(file, f);
        if (!std::isfinite(*f)) {
            STATE_READ_FAULT(file, "submarine figure is not a number");
            *f = 0.0f;
        }
    }
    // Depths and times that cannot be: a boat must have a crush depth, a
    // test depth and a time to flood its tanks.
    if (m_fCrushDepth <= 0.0f || m_fTestDepth <= 0.0f || m_fAlarmTime <= 0.0f || m_fBallastFraction < 0.0f
        || m_fBallastFraction > 1.0f) {
        STATE_READ_FAULT(file, "submarine depths out of range");
        m_fCrushDepth = std::max(m_fCrushDepth, 1.0f);
        m_fTestDepth = std::max(m_fTestDepth, 1.0f);
        // A flow time is derived from this value and divided by, so it must stay above 0.
        m_fAlarmTime = std::max(m_fAlarmTime, 1.0f);
        m_fBallastFraction = std::clamp(m_fBallastFraction, 0.0f, 1.0f);
    }
    return n;
}
