// How a rigid body moves: the dynamic and kinematic cycles, forces and drag,
// holds, steering and tracking controllers, and contact with the ground.

#include "world/SObject.h"

#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "world/SObjectOps.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

using sobject::c_fTwoPi;
using sobject::FoldPi;
using sobject::Now;

// Null when there is no unit or the unit has no manoeuvre system, so one test by the caller covers
// both cases.
SManeuver* ManeuverOf(const SUnit* unit)
{
    return unit ? (SManeuver*)unit->GetManeuver() : nullptr;
}

// The unit must not be null here, unlike in the helpers around it. Land units are the ones both
// cycles leave out of ResolveGroundContact.
bool IsLandUnit(const SUnit* unit)
{
    const uint32_t c = unit->GetCategory();
    return c == UNIT_CAT_VEHICLE || c == UNIT_CAT_EMPLACEMENT || c == UNIT_CAT_PERSONNEL;
}

// The masked field is compared as a whole, so a unit is either dynamic or kinematic, or neither.
// Without a unit both tests are false, which sends the body through the kinematic cycle.
bool IsDynamicUnit(const SUnit* unit)
{
    return unit && (unit->GetControlFlags() & UNIT_CTRL_PHYSICS_MASK) == UNIT_CTRL_PHYSICS_FULL;
}

bool IsKinematicUnit(const SUnit* unit)
{
    return unit && (unit->GetControlFlags() & UNIT_CTRL_PHYSICS_MASK) == UNIT_CTRL_PHYSICS_KINEMATIC;
}

} // namespace

float SObject::AxisDrag(float v, float c, float dt) const
{
    float d = -c * QuadraticDrag(v);
    // The drag may stop the motion within the step but never reverse it.
    if (dt > 0.0f) {
        // The force that brings v to exactly 0 within dt. With v = 10, mass 2 and dt = 0.1 it is
        // -200, so a computed drag of -500 is cut to -200.
        const float l = -v * m_fMass / dt;
        if (v > 0.0f && d < l)
            d = l;
        else if (v < 0.0f && d > l)
            d = l;
    }
    return d;
}

// ---- Cycles -------------------------------------------------------------------

float SObject::Update(bool bForce)
{
    if (!(m_uFlags & OBJ_FLAG_FREE))
        return 0.0f;
    if (!m_pUnit || !IsDynamicUnit(m_pUnit))
        return UpdateKinematic(bForce);
    // The order of the steps matters: steering settles the orders and holds first, the forces are
    // summed from zero, and the position moves last with the velocity of this step. A force added
    // before ClearForces does not count.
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

// The cycle of bodies without a unit and of units without full physics. Only thrust and drag along
// the forward axis act. Torque is left out, and StepKinematic takes the turn rates straight from
// the control orders.
float SObject::UpdateKinematic(bool bForce)
{
    return RunCycle(bForce, [this](float dt) {
        if (!(m_uFlags & OBJ_FLAG_STEERING_OFF))
            TrackTargets();
        ClearForces();
        ApplyAxialForces(dt);
        // The base's version is named on purpose: SObject's own would turn the torque into angular
        // acceleration, which this cycle keeps at zero.
        SObjectBase::ComputeAcceleration();
        SetAngularAcceleration(RVector3());
        StepKinematic(dt);
        IntegratePosition(dt);
    });
}

// ---- Forces -----------------------------------------------------------------------

void SObject::ApplyForces(float dt)
{
    ApplyThrust();
    ApplyManeuverForces();
    UpdateWorldOrientation();
    ApplyDrag(dt, m_vVelocity, m_vAngularVelocity);
    m_vForce.y += m_fMass * g_fGravity;
}

void SObject::ApplyThrust()
{
    // A remote unit gets no thrust, because its speed is taken from m_fGroundSpeed when the
    // velocity is integrated.
    if (!m_pUnit || !m_pUnit->GetPropulsion() || IsUnitRemote() || (m_uFlags & OBJ_FLAG_STEERING_OFF))
        return;
    RVector3 f;
    GetForwardVector(f, false);
    m_vForce += f * m_fThrust;
}

void SObject::ApplyManeuverForces()
{
    if (ManeuverOf(m_pUnit) && !(m_uFlags & OBJ_FLAG_STEERING_OFF))
        m_vTorque += m_vSteeringTorque;
}

// Splits the velocity into the body's forward, up and side axes and brakes each one separately, so
// a body can slip easily forwards and hardly at all sideways. The angular part grows linearly with
// the turn rate about each axis.
void SObject::ApplyDrag(float dt, const RVector3& v, const RVector3& w)
{
    RVector3 axes[3];
    GetForwardVector(axes[0], false);
    GetUpVector(axes[1], false);
    GetSideVector(axes[2], false);
    const float coeffs[3] = { m_fForwardDrag, m_fLateralDrag, m_fLateralDrag };
    for (int i = 0; i < 3; ++i) {
        const float c = axes[i].Dot(v);
        if (c != 0.0f)
            m_vForce += axes[i] * AxisDrag(c, coeffs[i], dt);
    }
    if (!IsZeroVector(w))
        m_vTorque -= RVector3(m_vAngularDrag.x * w.x, m_vAngularDrag.y * w.y, m_vAngularDrag.z * w.z);
}

// Acts along the body's up axis only, and damps pitch and roll but leaves the turn about y alone.
void SObject::ApplySideDrag(float dt, const RVector3& v, const RVector3& w)
{
    RVector3 up;
    GetUpVector(up, false);
    const float c = up.Dot(v);
    if (c != 0.0f)
        m_vForce += up * AxisDrag(c, m_fLateralDrag, dt);
    if (!IsZeroVector(w))
        m_vTorque -= RVector3(m_vAngularDrag.x * w.x, 0.0f, m_vAngularDrag.z * w.z);
}

// Adds thrust and forward drag into one force along the forward axis. Remote units get none, since
// StepKinematic sets their speed from m_fGroundSpeed.
void SObject::ApplyAxialForces(float dt)
{
    if (IsUnitRemote())
        return;
    float total
        = (m_pUnit && m_pUnit->GetPropulsion() && !(m_uFlags & OBJ_FLAG_STEERING_OFF)) ? m_fThrust : 0.0f;
    RVector3 fwd;
    GetForwardVector(fwd, false);
    const float f = fwd.Dot(m_vVelocity);
    if (f != 0.0f)
        total += AxisDrag(f, m_fForwardDrag, dt);
    if (total != 0.0f)
        m_vForce += fwd * total;
}

// The torque is in body axes and is scaled axis by axis with the inverse inertia, so no axis
// influences another.
void SObject::ComputeAcceleration()
{
    SObjectBase::ComputeAcceleration();
    RVector3 a = m_vTorque;
    MultiplyVector(a, m_vInverseInertia);
    SetAngularAcceleration(a);
}

void SObject::ClearForces()
{
    m_vForce.Clear();
    m_vTorque.Clear();
}

void SObject::IntegrateVelocity(float dt)
{
    // Holds the velocity from before the step until the last line averages it with the new one.
    // Ground contact may set it to the stopped velocity in between, and the average then gives
    // that same velocity.
    m_vMeanVelocity = m_vVelocity;
    if (!IsZeroVector(m_vAcceleration))
        SetVelocity(m_vVelocity + m_vAcceleration * dt);
    if (m_uFlags & OBJ_FLAG_ANGULAR_ACCEL)
        AddAngularVelocity(m_vAngularAcceleration * dt);
    if (m_pUnit && !IsUnitRemote()) {
        if (!IsLandUnit(m_pUnit))
            ResolveGroundContact(dt);
    } else if (m_pUnit) {
        // A remote unit keeps its vertical speed, but its horizontal velocity is rebuilt along its
        // heading from m_fGroundSpeed. The sign is taken from the present motion, so a unit going
        // astern stays astern.
        RVector3 fwd;
        GetForwardVector(fwd, false);
        const float sign = fwd.Dot(m_vVelocity) < 0.0f ? -1.0f : 1.0f;
        SetVelocity(RVector3(fwd.x * sign * m_fGroundSpeed, m_vVelocity.y, fwd.z * sign * m_fGroundSpeed));
    }
    m_vMeanVelocity = (m_vMeanVelocity + m_vVelocity) * 0.5f;
}

void SObject::IntegratePosition(float dt)
{
    SObjectBase::IntegratePosition(dt);
    if (m_uFlags & OBJ_FLAG_ROTATING)
        Rotate(m_vAngularVelocity * dt);
}

// Keeps only the speed along the forward axis and puts the whole velocity back on that axis, so a
// kinematic body never slips sideways, and it climbs or dives only by pitching.
void SObject::StepKinematic(float dt)
{
    const RVector3 old = m_vVelocity;
    RVector3 fwd;
    GetForwardVector(fwd, false);
    float s;
    if (!IsUnitRemote()) {
        RVector3 v = m_vVelocity;
        const bool accel = !IsZeroVector(m_vAcceleration);
        if (accel)
            v += m_vAcceleration * dt;
        s = v.Dot(fwd);
        // The speed may settle onto its equilibrium only while the body is accelerating and not
        // turning.
        if (accel && IsZeroVector(m_vAngularVelocity))
            s = GetEquilibriumSpeed(s, dt);
    } else {
        s = (fwd.Dot(m_vVelocity) < 0.0f ? -1.0f : 1.0f) * m_fGroundSpeed;
    }
    SetVelocity(fwd * s);
    m_vMeanVelocity = (old + m_vVelocity) * 0.5f;
    if (IsUnitRemote() || !m_pUnit)
        return;
    SManeuver* man = ManeuverOf(m_pUnit);
    const bool nearlyStill = std::fabs(s) <= 0.25f && g_pWorld && g_pWorld->IsFeatureEnabled(m_pUnit, 0x8000);
    if (nearlyStill || !man || (m_uFlags & OBJ_FLAG_STEERING_OFF)) {
        SetAngularVelocity(RVector3());
    } else {
        // The components are pitch, yaw and roll, which are the manoeuvre system's axes 1, 0 and
        // 2. Each rate is the surface's full rate times its order.
        RVector3 w(man->GetControlRate(1) * man->GetControlOrder(1),
            man->GetControlRate(0) * man->GetControlOrder(0),
            man->GetControlRate(2) * man->GetControlOrder(2));
        // GiveControlOrder has normally reversed the orders of a body going astern. Reversing the
        // rates again makes it turn towards the held angle after all.
        if (s < 0.0f)
            w = -w;
        SetAngularVelocity(w);
    }
    if (!IsLandUnit(m_pUnit))
        ResolveGroundContact(dt);
}

// Snaps a speed that has nearly stopped changing onto the one where thrust and forward drag
// balance, which ends the slow creep towards it. Otherwise s comes back unchanged, as it does for
// a zero speed, a zero step or no forward drag.
float SObject::GetEquilibriumSpeed(float s, float dt)
{
    if (s == 0.0f || dt == 0.0f || !(m_fForwardDrag > 0.0f))
        return s;
    const float speed = m_fSpeed;
    // For a forward speed this asks for a change below 1% per second: from 9.999 to 10 in 0.1 s
    // gives 0.001 and passes.
    if (!(std::fabs(std::fabs(s) - speed) / (s * dt) < 0.01f))
        return s;
    // The positive root of e * e + 2e = thrust / drag. Thrust 8 with drag 1 gives (sqrt(36) - 2) /
    // 2 = 2, and 2 * 2 + 2 * 2 is 8 again.
    const float e = (std::sqrt(4.0f + 4.0f * std::fabs(m_fThrust) / m_fForwardDrag) - 2.0f) / 2.0f;
    float m = m_pUnit ? m_pUnit->m_fMaxSpeed : 0.0f;
    if (!(m > 0.0f))
        m = 100.0f;
    // The balance speed is taken only if it lies within 5% of the unit's top speed from the
    // present one, or within 5 when no top speed is known.
    if (std::fabs(e - speed) / m < 0.05f)
        return m_fThrust < 0.0f ? -e : e;
    return s;
}

// The force is given in world axes but the point in body axes, so only the force is rotated before
// the cross product. The sums last until the next ClearForces.
void SObject::AddForceAtPoint(const RVector3& force, const RVector3& point)
{
    m_vForce += force;
    if (IsZeroVector(point))
        return;
    RVector3 f = force;
    f *= GetInverseOrientation(false);
    m_vTorque += point.Cross(f);
}

// Changes the velocities at once instead of going through the force sums. Unlike in
// AddForceAtPoint, the point is in world axes here and is rotated together with the impulse.
void SObject::ApplyImpulse(const RVector3& impulse, const RVector3& point)
{
    // Fixed objects have infinite mass and do not react. The negated test also turns away a mass
    // that is zero, negative or not a number.
    if (std::isinf(m_fMass) || !(m_fMass > 0.0f))
        return;
    SetVelocity(m_vVelocity + impulse * (1.0f / m_fMass));
    m_vMeanVelocity = m_vVelocity;
    // The y component of the inverse inertia stands for all three axes here.
    RVector3 j = impulse * m_vInverseInertia.y;
    RVector3 p = point;
    const RMatrix3& inv = GetInverseOrientation(false);
    j *= inv;
    p *= inv;
    AddAngularVelocity(p.Cross(j));
}

// ---- Holds ------------------------------------------------------------------------

// What every hold starts with: a body without a unit holds nothing, and the
// rate is the one the latest order asked for.
static bool TakeHold(SObject* b, bool bFullRate)
{
    if (!b->GetUnit())
        return false;
    // One flag serves all the holds, so a new order also changes the rate of the holds already
    // running.
    if (bFullRate)
        b->SetFlags(OBJ_FLAG_FULL_RATE);
    else
        b->ClearFlags(OBJ_FLAG_FULL_RATE);
    return true;
}

// Lets go of an angle hold and centres that axis's control surface.
static void DropAngleHold(SObject* b, uint32_t holdBit, int axis)
{
    b->ClearFlags(holdBit | OBJ_FLAG_FULL_RATE);
    if (SManeuver* m = ManeuverOf(b->GetUnit()))
        m->SetControlOrder(axis, 0.0f);
}

void SObject::SetHeadingHold(float h, bool bFullRate)
{
    if (!TakeHold(this, bFullRate))
        return;
    // Adds one full turn at most: -0.5 becomes about 5.783.
    if (h < 0.0f)
        h += c_fTwoPi;
    m_fHeldHeading = h;
    m_uFlags |= OBJ_FLAG_HOLD_HEADING;
    // A body almost on the heading is turned onto it right away. The difference is not folded
    // here, so a gap across the full turn is left to the controller, which folds it.
    const float d = h - GetHeading(false);
    if (std::fabs(d) < 0.004f)
        Rotate(RVector3(0.0f, d, 0.0f));
}

void SObject::SetRollHold(float r, bool bFullRate)
{
    if (!TakeHold(this, bFullRate))
        return;
    m_fHeldRoll = r;
    m_uFlags |= OBJ_FLAG_HOLD_ROLL;
    const float d = r - GetRoll(false);
    if (std::fabs(d) < 0.004f)
        Rotate(RVector3(0.0f, 0.0f, d));
}

// A pitch hold brings a level roll hold with it when none is set, and ClearPitchHold lets go of
// both. The rate flag is passed on because SetRollHold writes it anew.
void SObject::SetPitchHold(float p, bool bFullRate)
{
    if (!TakeHold(this, bFullRate))
        return;
    m_fHeldPitch = p;
    m_uFlags |= OBJ_FLAG_HOLD_PITCH;
    if (!(m_uFlags & OBJ_FLAG_HOLD_ROLL))
        SetRollHold(0.0f, (m_uFlags & OBJ_FLAG_FULL_RATE) != 0);
    const float d = p - GetPitch(false);
    if (std::fabs(d) < 0.004f)
        Rotate(RVector3(d, 0.0f, 0.0f));
}

// Only stores the order. SteerDepth or TrackDepth turns it into pitch holds during the cycle.
void SObject::SetDepthHold(float height, bool bFullRate)
{
    if (!TakeHold(this, bFullRate))
        return;
    m_fHeldDepth = height;
    m_uFlags |= OBJ_FLAG_HOLD_DEPTH;
}

void SObject::ClearHeadingHold()
{
    if (!m_pUnit)
        return;
    DropAngleHold(this, OBJ_FLAG_HOLD_HEADING, 0);
}

void SObject::ClearRollHold()
{
    if (!m_pUnit)
        return;
    DropAngleHold(this, OBJ_FLAG_HOLD_ROLL, 2);
}

// Letting go of the pitch also drops the roll and depth holds. Depth must go too, since its
// controller would set a new pitch hold in the next cycle.
void SObject::ClearPitchHold()
{
    if (!m_pUnit)
        return;
    m_uFlags &= ~OBJ_FLAG_FULL_RATE;
    if (m_uFlags & OBJ_FLAG_HOLD_ROLL)
        ClearRollHold();
    if (m_uFlags & OBJ_FLAG_HOLD_DEPTH)
        ClearDepthHold();
    DropAngleHold(this, OBJ_FLAG_HOLD_PITCH, 1);
}

void SObject::ClearDepthHold()
{
    if (!m_pUnit)
        return;
    const bool pitch = (m_uFlags & OBJ_FLAG_HOLD_PITCH) != 0;
    // The depth bit has to be cleared before ClearPitchHold runs. The two call each other, and the
    // cleared bit is what ends the recursion.
    m_uFlags &= ~(OBJ_FLAG_HOLD_DEPTH | OBJ_FLAG_FULL_RATE);
    if (pitch)
        ClearPitchHold();
}

// For a body with a unit this drops all four holds, depth by way of ClearPitchHold, and centres
// all three surfaces. The flag then keeps both cycles from steering or thrusting.
void SObject::StopSteering()
{
    m_uFlags |= OBJ_FLAG_STEERING_OFF;
    ClearPitchHold();
    ClearHeadingHold();
    ClearRollHold();
    m_fThrust = 0.0f;
    m_vSteeringTorque.Clear();
}

// ---- Steering (dynamic) --------------------------------------------------------------

namespace {

// The rate a controller divides by: the control surface's when there is one,
// the unit's turn rate otherwise.
float ControlRate(SUnit* unit, SManeuver* man, int axis)
{
    if (man)
        return man->GetControlRate(axis);
    return unit ? unit->m_fMaxYawRate : 0.0f;
}

// A demand held within the deflection allowed (a demand that is no number is none).
float Clamp(float c, float lim)
{
    // Without this test the min and max below would turn a demand that is not a number into full
    // deflection.
    if (std::isnan(c))
        return 0.0f;
    return std::max(-lim, std::min(lim, c));
}

} // namespace

void SObject::SteerToTargets()
{
    if (m_uFlags & OBJ_FLAG_STEERING_OFF)
        return;
    // Depth comes before pitch and roll because it works by setting the pitch hold, which may set
    // a roll hold as well. In this order they are acted on in the same step.
    SteerHeading();
    SteerDepth();
    SteerPitch();
    SteerRoll();
}

namespace {

// Heading turns about the body's y axis (the manoeuvre system's axis 0, yaw),
// pitch about x (axis 1) and roll about z (axis 2).
float& RateAbout(RVector3& w, int axis)
{
    // Returns a reference, so the same mapping serves for reading a rate and for writing one.
    return axis == 0 ? w.y : (axis == 1 ? w.x : w.z);
}

RVector3 TurnAbout(int axis, float angle)
{
    RVector3 turn;
    RateAbout(turn, axis) = angle;
    return turn;
}

// The error of a held angle, brought into -pi..pi; false while the hold is
// off or the angle is met exactly.
bool HeldAngleError(const SObject* b, uint32_t holdBit, float held, float current, float* e)
{
    // False makes the controllers return without giving an order, so the last one stays in force.
    // Folding sends the turn the short way: held 6.2 and current 0.1 give 6.1, folded to about
    // -0.183.
    if (!(b->GetFlags() & holdBit))
        return false;
    *e = held - current;
    if (*e == 0.0f)
        return false;
    *e = FoldPi(*e);
    return true;
}

float FullDeflection(const SObject* b)
{
    return (b->GetFlags() & OBJ_FLAG_FULL_RATE) ? 1.0f : 0.7f;
}

// The order given to the control surface: controls reverse when the body
// goes astern, unless it keeps its orders astern.
void GiveControlOrder(SObject* b, SManeuver* man, int axis, float c)
{
    RVector3 fwd;
    b->GetForwardVector(fwd, false);
    if (!(b->GetFlags() & OBJ_FLAG_NO_ASTERN_REVERSAL) && fwd.Dot(b->m_vVelocity) < 0.0f)
        c = -c;
    man->SetControlOrder(axis, c);
}

// A body without a control surface turns at its unit's turn rate times the demand.
void TurnAtDemand(SObject* b, RVector3 w, int axis, float c)
{
    // The rates about the other two axes are kept as passed in. Without a unit the turn rate is 0,
    // which stops the turn about this axis.
    SUnit* unit = b->GetUnit();
    RateAbout(w, axis) = (unit ? unit->m_fMaxYawRate : 0.0f) * c;
    b->SetAngularVelocity(w);
}

// The angle controller of a dynamic body: a proportional demand, damped by
// the present turn rate, over a step of at least 0.2 s. Within 0.004 rad the
// demand is 0, and a body that is not dynamic is set onto the angle.
void SteerAngle(SObject* b, uint32_t holdBit, int axis, float held, float current)
{
    float e = 0.0f;
    if (!HeldAngleError(b, holdBit, held, current, &e))
        return;
    SUnit* unit = b->GetUnit();
    SManeuver* man = ManeuverOf(unit);
    RVector3 w = b->m_vAngularVelocity;
    float c = 0.0f;
    // With e = 0.1, R = 0.5, t = 0.2 and a present rate of 0.1, the demand is 0.1 / 0.2 - 0.1 /
    // 0.5 = 0.3, inside the 0.7 allowed at the reduced rate.
    if (std::fabs(e) >= 0.004f) {
        const float R = ControlRate(unit, man, axis);
        const float t = std::max(b->GetUpdateInterval(), 0.2f);
        // Without a control rate the demand is the full deflection towards
        // the target (a surface that cannot turn cannot be damped).
        if (R > 0.0f)
            c = Clamp(e / (2.0f * t * R) - RateAbout(w, axis) / R, FullDeflection(b));
        else
            c = e > 0.0f ? FullDeflection(b) : -FullDeflection(b);
    } else if (!IsDynamicUnit(unit)) {
        b->Rotate(TurnAbout(axis, e));
        RateAbout(w, axis) = 0.0f;
        b->SetAngularVelocity(w);
    }
    if (man)
        GiveControlOrder(b, man, axis, c);
    else
        TurnAtDemand(b, w, axis, c);
}

// The angle tracker of a kinematic body: no damping and no floor on the step.
// A kinematic unit less than one second of turning from the angle, or any
// body within 0.004 rad, is set onto it. The control surface only takes the
// order (the turn itself comes from the kinematic step) until the demand is
// 0, when the body stops turning.
void TrackAngle(SObject* b, uint32_t holdBit, int axis, float held, float current)
{
    float e = 0.0f;
    if (!HeldAngleError(b, holdBit, held, current, &e))
        return;
    SUnit* unit = b->GetUnit();
    SManeuver* man = ManeuverOf(unit);
    RVector3 w = b->m_vAngularVelocity;
    const float turnRate = unit ? unit->m_fMaxYawRate : 0.0f;
    float c = 0.0f;
    // At a turn rate of 0.1 an error of 0.08 is closed at once. The demand stays 0, so the surface
    // is centred and the turn about this axis stopped below.
    if ((IsKinematicUnit(unit) && std::fabs(e) < turnRate) || std::fabs(e) < 0.004f) {
        b->Rotate(TurnAbout(axis, e));
    } else {
        const float R = ControlRate(unit, man, axis);
        // The step can be 0 here, which is why the division below is guarded and full deflection
        // is used instead.
        const float t = b->GetUpdateInterval();
        if (R <= 0.0f)
            c = e > 0.0f ? 0.5f : -0.5f;
        else if (t > 0.0f)
            c = Clamp(e / (2.0f * t * R), FullDeflection(b));
        else
            c = e > 0.0f ? FullDeflection(b) : -FullDeflection(b);
    }
    if (man)
        GiveControlOrder(b, man, axis, c);
    if (!man || c == 0.0f)
        TurnAtDemand(b, w, axis, c);
}

} // namespace

void SObject::SteerHeading()
{
    SteerAngle(this, OBJ_FLAG_HOLD_HEADING, 0, m_fHeldHeading, GetHeading(false));
}

void SObject::SteerPitch()
{
    SteerAngle(this, OBJ_FLAG_HOLD_PITCH, 1, m_fHeldPitch, GetPitch(false));
}

void SObject::SteerRoll()
{
    SteerAngle(this, OBJ_FLAG_HOLD_ROLL, 2, m_fHeldRoll, GetRoll(false));
}

void SObject::TrackTargets()
{
    if (m_uFlags & OBJ_FLAG_STEERING_OFF)
        return;
    // As in SteerToTargets, depth goes first because it sets the pitch hold that TrackPitch then
    // follows.
    TrackHeading();
    TrackDepth();
    TrackPitch();
    TrackRoll();
}

void SObject::TrackHeading()
{
    TrackAngle(this, OBJ_FLAG_HOLD_HEADING, 0, m_fHeldHeading, GetHeading(false));
}

void SObject::TrackPitch()
{
    TrackAngle(this, OBJ_FLAG_HOLD_PITCH, 1, m_fHeldPitch, GetPitch(false));
}

void SObject::TrackRoll()
{
    TrackAngle(this, OBJ_FLAG_HOLD_ROLL, 2, m_fHeldRoll, GetRoll(false));
}

// The time the depth controllers give a change of climb rate: as long as the
// planes take to bring the pitch back to level, and never under two steps.
static float DepthTimeConstant(SObject* b)
{
    const float R = ControlRate(b->GetUnit(), ManeuverOf(b->GetUnit()), 1);
    // A pitch of 0.2 at a rate of 0.1 gives 4 seconds.
    const float tau = R > 0.0f ? 2.0f * std::fabs(b->GetPitch(false)) / R : 0.0f;
    return std::max(tau, 2.0f * b->GetUpdateInterval());
}

// A distance as a rate over the time constant (the distance itself when
// there is none).
static float OverTau(float distance, float tau)
{
    return tau > 0.0f ? distance / tau : distance;
}

// Pitch limit and demand shared by the depth controllers (steps 5 and 6).
static void DepthPitchDemand(SObject* b, float rate, float dz)
{
    // A is the steepest pitch allowed, 45 degrees at full rate and about 30 otherwise. P is the
    // pitch asked for, and a negative P climbs.
    const bool full = (b->GetFlags() & OBJ_FLAG_FULL_RATE) != 0;
    float A = full ? 0.7853982f : 0.5237036f;
    float P = 0.0f;
    if (rate != 0.0f) {
        const float vy = b->m_vVelocity.y;
        const float height = b->GetLocalPosition().y;
        float G = b->GetGroundElevation();
        // Where the sea counts as ground, a bottom below sea level is replaced by the surface at
        // 0.
        if (G < 0.0f && (b->GetFlags() & OBJ_FLAG_SEA_IS_GROUND))
            G = 0.0f;
        if (vy < 0.0f) {
            if (height > G) {
                // The quotient is the time until the body meets the ground at its present sink
                // rate. Under 5 seconds the limit shrinks: 20 above ground at -10 leaves 2 seconds
                // and a factor of 0.4 * 0.9 + 0.1 = 0.46.
                if ((G - height) / vy < 5.0f)
                    A *= ((G - height) / (vy * 5.0f)) * 0.9f + 0.1f;
            } else {
                A = 0.1f;
            }
        }
        // Close to the ground a climb is kept shallow enough for the end at m_aBounds[2] not to
        // swing into it. A clearance of 5 with that bound at -50 allows about 0.1 rad.
        const float clearance = b->m_aBounds[1] + height - G;
        if (dz > 0.0f && clearance < 10.0f && b->m_aBounds[2] != 0.0f)
            A = std::min(A, (float)std::atan2((double)clearance, (double)-b->m_aBounds[2]));
        const float speed = b->GetSpeed();
        // For small angles the pitch is the climb rate over the speed: rate 2 at speed 10 asks for
        // -0.2. The zero test comes first to avoid the division.
        if (speed == 0.0f || std::fabs(rate / speed) >= A)
            P = rate <= 0.0f ? A : -A;
        else
            P = -rate / speed;
    }
    RVector3 fwd;
    b->GetForwardVector(fwd, false);
    if (!(b->GetFlags() & OBJ_FLAG_NO_ASTERN_REVERSAL) && fwd.Dot(b->m_vVelocity) < 0.0f)
        P = -P;
    // The rate flag is handed on, because SetPitchHold would otherwise change the rate the depth
    // order asked for.
    if (std::fabs(b->GetPitch(false) - P) > 0.004f)
        b->SetPitchHold(P, full);
}

void SObject::SteerDepth()
{
    if (!(m_uFlags & OBJ_FLAG_HOLD_DEPTH))
        return;
    const float dz = m_fHeldDepth - m_vLocalPos.y;
    if (dz == 0.0f)
        return;
    const bool full = (m_uFlags & OBJ_FLAG_FULL_RATE) != 0;
    // Close enough to be put onto the height. The vertical speed is bled off by 5% a step and
    // dropped once it is within 0.5, while the pitch is brought level.
    if (std::fabs(dz) < 0.1f) {
        if (!(m_uFlags & OBJ_FLAG_HOLD_PITCH))
            SetPitchHold(0.0f, full);
        else
            m_fHeldPitch = 0.0f;
        SetHeight(m_fHeldDepth);
        RVector3 v = m_vVelocity;
        v.y = (v.y > -0.5f && v.y < 0.5f) ? 0.0f : v.y * 0.95f;
        SetVelocity(v);
        m_vMeanVelocity.y = 0.0f;
        return;
    }
    const float tau = DepthTimeConstant(this);
    const float vy = m_vVelocity.y;
    float rate;
    // The body is still or moving away from the height, so the whole distance counts and the wrong
    // vertical speed is damped as well.
    if (vy * dz <= 0.0f) {
        rate = OverTau(dz, tau);
        SetVelocity(RVector3(m_vVelocity.x, m_vVelocity.y * 0.95f, m_vVelocity.z));
    } else {
        const float q = QuadraticDrag(vy) * m_fLateralDrag;
        // Without lateral drag nothing brakes the climb or dive: no braking
        // distance is assumed.
        const float d = q != 0.0f ? (vy * m_fMass / q) * vy : 0.0f;
        rate = std::fabs(dz) <= std::fabs(d) ? 0.0f : OverTau(dz - d, tau);
    }
    DepthPitchDemand(this, rate, dz);
}

void SObject::TrackDepth()
{
    if (!(m_uFlags & OBJ_FLAG_HOLD_DEPTH))
        return;
    const float dz = m_fHeldDepth - m_vLocalPos.y;
    if (dz == 0.0f)
        return;
    const float vy = m_vVelocity.y;
    const bool full = (m_uFlags & OBJ_FLAG_FULL_RATE) != 0;
    // True when the present vertical speed would reach the height within a second, as with dz = -3
    // and vy = -4.
    const bool within = (dz <= 0.0f && vy <= 0.0f && vy <= dz) || (dz >= 0.0f && vy >= 0.0f && dz <= vy);
    if ((IsKinematicUnit(m_pUnit) && within) || std::fabs(dz) < 1.0f) {
        SetHeight(m_fHeldDepth);
        m_vVelocity.y = 0.0f;
        m_vMeanVelocity.y = 0.0f;
        SetPitchHold(0.0f, full);
        return;
    }
    const float tau = DepthTimeConstant(this);
    float rate;
    if (vy * dz <= 0.0f)
        rate = OverTau(dz, tau);
    else if (5.0f * std::fabs(vy) < std::fabs(dz))
        rate = OverTau(dz - 5.0f * vy, tau);
    else
        rate = 0.0f;
    DepthPitchDemand(this, rate, dz);
}

bool SObject::IsManeuvering()
{
    // The held values are compared whether or not their holds are on. Depth must match exactly,
    // while the angles may differ by 0.004.
    if (m_fHeldDepth != m_vLocalPos.y)
        return true;
    if (std::fabs(m_fHeldHeading - GetHeading(false)) > 0.004f)
        return true;
    if (SObjectBase::IsManeuvering())
        return true;
    if (!IsZeroVector(m_vAngularVelocity) || !IsZeroVector(m_vAngularAcceleration))
        return true;
    return std::fabs(m_fHeldPitch - GetPitch(false)) > 0.004f
        || std::fabs(m_fHeldRoll - GetRoll(false)) > 0.004f;
}

// ---- Ground contact ----------------------------------------------------------------------

void SObject::ResolveGroundContact(float dt)
{
    // Tests the eight corners of the bounding box against a plane at the ground's height, and
    // takes speed and spin off the body where corners press into it. One or two corners tip the
    // body, and a third counts as lying on the ground.
    float G = m_fGroundElevation;
    RVector3 n = IsZeroVector(m_vGroundNormal) ? RVector3(0.0f, 1.0f, 0.0f) : m_vGroundNormal;
    // The share of the motion corrected per step: 0.4 for a step of 0.02. Water is softer, and the
    // cap of 0.95 further down keeps a long step from overshooting.
    float k = 20.0f * dt;
    bool water = false;
    if (G < 0.0f && (m_uFlags & OBJ_FLAG_SEA_IS_GROUND)) {
        G = -2.0f;
        n.Set(0.0f, 1.0f, 0.0f);
        k = 8.0f * dt;
        water = true;
    }
    const float height = m_vLocalPos.y;
    // Even the bounding sphere is clear of the ground, so the corners need no test. Dropping the
    // contact flag lets the next touch raise an event again.
    if (G < height - m_fRadius) {
        m_uFlags &= ~OBJ_FLAG_GROUND_CONTACT;
        return;
    }
    // A landing ship ordered astern is backing off a beach and is let go.
    if (m_pUnit && m_pUnit->GetType() == UNIT_TYPE_LANDING && m_pUnit->GetPropulsion()
        && ((SPropulsion*)m_pUnit->GetPropulsion())->GetThrottle() < 0.0f)
        return;
    k = std::min(k, 0.95f);
    const float* b = m_aBounds;
    const RVector3 corners[8] = {
        { b[3], b[1], b[5] },
        { b[0], b[1], b[5] },
        { b[3], b[1], b[2] },
        { b[0], b[1], b[2] },
        { b[3], b[4], b[5] },
        { b[0], b[4], b[5] },
        { b[3], b[4], b[2] },
        { b[0], b[4], b[2] },
    };
    UpdateWorldOrientation();
    // The corrections below change the speed, and the sea floor event has to see the one at
    // impact.
    const float groundSpeedBefore = m_fGroundSpeed;
    int touching = 0;
    float least = 1e30f;
    for (const RVector3& r : corners) {
        RVector3 o = r;
        o *= m_mWorldOrientation;
        const float ch = height + o.y;
        least = std::min(least, ch);
        if (ch > G)
            continue;
        ++touching;
        RVector3 v = m_vVelocity;
        const float vn = v.Dot(n);
        // The first four corners share the height bound b[1], so a body lying flat on them gets
        // here before the others are tested. The whole velocity is braked, the spin is stopped and
        // the search ends.
        if (touching == 3) {
            if (!water && (m_uFlags & OBJ_FLAG_STEERING_OFF))
                m_uFlags |= OBJ_FLAG_GROUNDED;
            // From the next step on the surface no longer holds the body, which can then sink to
            // the real bottom.
            if (water)
                m_uFlags &= ~OBJ_FLAG_SEA_IS_GROUND;
            if (m_fSpeed >= 0.5f) {
                RVector3 nv = m_vVelocity * (1.0f - k);
                nv.y = 0.0f;
                SetVelocity(nv);
            } else {
                SetVelocity(RVector3(0.0f, std::max(m_vVelocity.y, 0.0f), 0.0f));
                m_vMeanVelocity = m_vVelocity;
            }
            SetAngularVelocity(RVector3());
            break;
        }
        // The corner's speed from the spin, worked out in body axes and turned into world axes. A
        // corner already moving away from the ground needs no correction.
        RVector3 u = m_vAngularVelocity.Cross(r);
        u *= m_mWorldOrientation;
        const float vr = u.Dot(n);
        if (vr + vn >= 0.0f)
            continue;
        const float r2 = (float)r.LengthSquared();
        if (r2 <= 0.0f)
            continue;
        if (vr < 0.0f) {
            RVector3 J = n * (-vr);
            J *= m_mInverseOrientation;
            AddAngularVelocity(r.Cross(J) * (k / r2));
        }
        // Splits the reversed velocity into p along the lever o, which brakes the motion, and a
        // rest across it, which becomes spin. With v = (0, -4, 0) and o = (3, -4, 0), s is -0.64,
        // p is (-1.92, 2.56, 0) and the rest is (1.92, 1.44, 0).
        if (vn < 0.0f) {
            const float s = -v.Dot(o) / r2;
            const RVector3 p = o * s;
            if (s < 0.0f)
                SetVelocity(RVector3(m_vVelocity.x + p.x * k, 0.0f, m_vVelocity.z + p.z * k));
            RVector3 w = -v - p;
            w *= m_mInverseOrientation;
            AddAngularVelocity(r.Cross(w) * (k / r2));
        }
    }
    if (touching == 0) {
        // A body that bounces less than 3 above the ground keeps its contact flag, so it does not
        // report the same landing again.
        if (least > G + 3.0f)
            m_uFlags &= ~OBJ_FLAG_GROUND_CONTACT;
        return;
    }
    if ((m_uFlags & (OBJ_FLAG_GROUND_CONTACT | OBJ_FLAG_SUNK)) || !m_pUnit || IsUnitRemote())
        return;
    if (!water) {
        const float now = m_fGroundSpeed;
        // The handler sees the ground speed from before the corrections. The corrected value is
        // put back afterwards, over anything the handler wrote there.
        m_fGroundSpeed = groundSpeedBefore;
        m_pUnit->HandleEvent(m_pUnit, EVENT_UNIT_SEA_FLOOR, 0);
        m_fGroundSpeed = now;
        return;
    }
    const float t = (float)Now();
    // At most one event per quarter second, and none for a slow body whose integrity is used up.
    if ((m_fSpeed > 10.0f || m_pUnit->GetIntegrity() > 0.0f) && t - m_fLastContactEvent > 0.25f) {
        m_pUnit->HandleEvent(m_pUnit, EVENT_UNIT_GROUND, 0);
        m_fLastContactEvent = t;
    }
    // Hitting the water surface ends steering, while the sea floor branch above returns before
    // this. The test keeps a body that is already stopped from being stopped again.
    if (!(m_uFlags & OBJ_FLAG_STEERING_OFF))
        StopSteering();
}
