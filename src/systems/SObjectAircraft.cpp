// The fixed-wing flight model: thrust against drag, lift, stall, bank, the
// tumble of a body shot out of control and the crash spin that follows.

#include "systems/SObjectAircraft.h"

#include "engine/PClock.h"
#include "engine/UStateStream.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float c_fPi = 3.1415927f;
// The flight model's own gravity: lift and the dive's pull are figured with
// it, whatever the world's gravity is.
constexpr float c_fG = 9.8f;
// Thrust per kilogram at full throttle (m/s^2): 200 km/h gained in a second.
constexpr float c_fThrustPerKg = 55.56f;
// The bank of a turn at the unit's full yaw rate (30 degrees).
constexpr float c_fFullBank = 0.52359885f;
// Seconds the update scheduling allows per step: 5 over this figure.
constexpr float c_fSchedulingSpeed = 41.67f;
// The stall speed is a third of the top speed, but never above this.
constexpr float c_fHighestStall = 83.34f;

// A fresh 15-bit random number as a fraction 0..1.
float RandomFraction()
{
    return (float)GetRandom() / 32767.0f;
}

bool FullySimulated(const SUnit* unit)
{
    return unit && (unit->GetControlFlags() & UNIT_CTRL_PHYSICS_MASK) == UNIT_CTRL_PHYSICS_FULL;
}

} // namespace

SObjectAircraft::SObjectAircraft(SUnit* unit, const char* name)
    : SObject(unit, name)
{
    m_eType = OBJ_TYPE_AIRCRAFT;
    m_uFlags |= OBJ_FLAG_AIRCRAFT_STEERING;
}

SObjectAircraft::SObjectAircraft(const SObjectAircraft& other)
    : SObject(other)
    , m_fStallSpeed(other.m_fStallSpeed)
{
}

SObject* SObjectAircraft::Clone()
{
    return new SObjectAircraft(*this);
}

bool SObjectAircraft::IsStalled() const
{
    return !(m_uFlags & OBJ_FLAG_HOVER) && m_fSpeed < m_fStallSpeed;
}

void SObjectAircraft::TurnBody(const RVector3& w, float factor)
{
    if (FullySimulated(m_pUnit))
        SetAngularVelocity(w);
    else
        Rotate(w * factor);
}

// ---- Set-up -------------------------------------------------------------------

void SObjectAircraft::SetFlightParameters()
{
    const float v = m_pUnit ? m_pUnit->m_fMaxSpeed : 0.0f;
    const float thrust = m_fMass * c_fThrustPerKg;
    // A unit without a top speed keeps the drag it has: there is no speed
    // at which the thrust could balance it.
    if (v != 0.0f && std::isfinite(v)) {
        m_fForwardDrag = thrust / QuadraticDrag(v);
        m_fLateralDrag = 50.0f * m_fForwardDrag;
    }
    if (!m_pUnit)
        return;
    if (SPropulsion* plant = static_cast<SPropulsion*>(m_pUnit->GetPropulsion()))
        plant->SetMaxThrust(thrust);
    m_pUnit->m_fAcceleration = c_fSchedulingSpeed;
    // A top speed that is no speed (a damaged save) gives no stall either.
    if ((m_pUnit->GetControlFlags() & (UNIT_CTRL_HELICOPTER | UNIT_CTRL_VTOL)) || !(v > 0.0f)
        || !std::isfinite(v))
        m_fStallSpeed = 0.0f;
    else
        m_fStallSpeed = std::min(0.33f * v, c_fHighestStall);
}

void SObjectAircraft::ScaleControlRates()
{
    SManeuver* controls = m_pUnit ? static_cast<SManeuver*>(m_pUnit->GetManeuver()) : nullptr;
    if (!controls)
        return;
    // An axis the body cannot turn about (inverse inertia 0) has no drag and
    // no control torque.
    auto inertia = [](float inverse) { return inverse > 0.0f ? 1.0f / inverse : 0.0f; };
    const RVector3 I(
        inertia(m_vInverseInertia.x), inertia(m_vInverseInertia.y), inertia(m_vInverseInertia.z));
    m_vAngularDrag = I;
    controls->SetControlScale(controls->GetControlRate(0) * I.y, 0);
    controls->SetControlScale(controls->GetControlRate(1) * I.x, 1);
    controls->SetControlScale(controls->GetControlRate(2) * I.z, 2);
}

void SObjectAircraft::ComputeInertia()
{
    SObject::ComputeInertia();
    SetFlightParameters();
    ScaleControlRates();
    // Again, now that the unit has its scheduling figure.
    InitUpdateRates();
}

// ---- Forces -------------------------------------------------------------------

void SObjectAircraft::ApplyForces(float dt)
{
    SObject::ApplyForces(dt);
    if (!IsStalled()) {
        RVector3 up;
        GetUpVector(up, false);
        m_vForce += up * (c_fG * m_fMass * std::cos(GetPitch(false)));
    } else if (m_vLocalPos.y <= 0.0f) {
        // The wreck on the sea sinks slowly.
        m_vForce.y += 0.98f * c_fG * m_fMass;
    }
}

void SObjectAircraft::ApplyAxialForces(float dt)
{
    SObject::ApplyAxialForces(dt);
    if (IsStalled()) {
        m_vForce.y -= c_fG * m_fMass;
        return;
    }
    const float pitch = GetPitch(false);
    if (pitch != 0.0f) {
        // Pitch is positive nose down: a dive speeds the aircraft up, a
        // climb slows it.
        RVector3 forward;
        GetForwardVector(forward, false);
        m_vForce += forward * (c_fG * m_fMass * std::sin(pitch));
    }
}

// ---- Cycles -------------------------------------------------------------------

float SObjectAircraft::Update(bool bForce)
{
    const float dt = SObject::Update(bForce);
    if (!(dt > 0.0f))
        return dt;

    // Out of control and falling: a roll already begun winds up with speed.
    RVector3 w = m_vAngularVelocity;
    if ((m_uFlags & OBJ_FLAG_STEERING_OFF) && m_vVelocity.y < -5.0f && w.z != 0.0f) {
        const float s = m_fSpeed * 0.06283185f;
        if (w.z > 0.0f && w.z < s)
            w.z += s * dt * 0.1f;
        else if (w.z < 0.0f && w.z > -s)
            w.z -= s * dt * 0.1f;
        SetAngularVelocity(w);
    }

    // Stalled: a wing drops and the nose goes down. The turn is applied only
    // on a step taken, so that it does not grow with how often the body is
    // looked at.
    if (IsStalled()) {
        w = m_vAngularVelocity;
        const float slow = c_fPi / 32.0f;
        if (std::fabs(GetRoll(false)) < c_fPi / 8.0f && std::fabs(w.z) < slow) {
            w.z = slow + RandomFraction() * slow;
            if (w.y > 0.0f)
                w.z = -w.z;
        }
        if (GetPitch(false) < c_fPi / 8.0f && w.x < slow)
            w.x = slow + RandomFraction() * slow;
        TurnBody(w, m_fLastStep);
    }
    return dt;
}

float SObjectAircraft::UpdateKinematic(bool bForce)
{
    if (!IsStalled())
        return SObject::UpdateKinematic(bForce);
    // Stalled, the body falls under the full force sequence; no steering.
    return RunCycle(bForce, [this](float dt) {
        ClearForces();
        ApplyForces(dt);
        ComputeAcceleration();
        IntegrateVelocity(dt);
        IntegratePosition(dt);
    });
}

// ---- Steering -----------------------------------------------------------------

void SObjectAircraft::SteerToTargets()
{
    if (m_uFlags & OBJ_FLAG_AIRCRAFT_STEERING)
        SObject::SteerToTargets();
}

void SObjectAircraft::TrackTargets()
{
    if (m_uFlags & OBJ_FLAG_AIRCRAFT_STEERING)
        SObject::TrackTargets();
}

void SObjectAircraft::SteerHeading()
{
    if (!(m_uFlags & OBJ_FLAG_HOLD_HEADING))
        return;
    SObject::SteerHeading();
    // Bank into the turn: full bank at the unit's full yaw rate.
    const float rate = m_pUnit ? m_pUnit->m_fMaxYawRate : 0.0f;
    const float b = rate > 0.0f ? std::clamp(m_vAngularVelocity.y / rate, -1.0f, 1.0f) : 0.0f;
    SetRollHold(b * -c_fFullBank, false);
}

void SObjectAircraft::TrackHeading()
{
    if (!(m_uFlags & OBJ_FLAG_HOLD_HEADING))
        return;
    SObject::TrackHeading();
    SetRollHold(0.0f, false);
}

void SObjectAircraft::SteerDepth()
{
    if (!IsStalled())
        SObject::SteerDepth();
}

void SObjectAircraft::TrackDepth()
{
    if (!IsStalled())
        SObject::TrackDepth();
}

void SObjectAircraft::ClearHeadingHold()
{
    SObject::ClearHeadingHold();
    if (m_uFlags & OBJ_FLAG_HOLD_ROLL)
        SetRollHold(0.0f, false);
}

void SObjectAircraft::StopSteering()
{
    SObject::StopSteering();
    // Three times in ten the aircraft goes into a yaw and a roll as well.
    RVector3 w = m_vAngularVelocity;
    const int n = (int)((float)GetRandom() / 32768.0f * 100.0f + 1.0f);
    if (n < 30) {
        w.y = (1.0f - 2.0f * RandomFraction()) * (c_fPi / 16.0f);
        w.z = RandomFraction() * (c_fPi / 8.0f);
        if (w.y > 0.0f)
            w.z = -w.z;
    }
    if (GetPitch(false) < c_fPi / 8.0f)
        w.x = RandomFraction() * (c_fPi / 8.0f);
    TurnBody(w, 2.0f);
}

// ---- Collisions ---------------------------------------------------------------

void SObjectAircraft::OnCollision(SCollisionData* data)
{
    SObjectBase* other = data ? data->pOther : nullptr;
    // Only a vessel's hull stops an aircraft; other aircraft, shells and the
    // like pass.
    if (!other || other->GetObjectType() != OBJ_TYPE_BODY || data->pReporter != this)
        return;
    ReportCollision(data);
    if (!m_pContact && m_pUnit && data->fDamage > 1.0f)
        m_pUnit->ApplyCollisionDamage(data);
}

// ---- State --------------------------------------------------------------------

int SObjectAircraft::Store(PFile* file)
{
    int n = SObject::Store(file);
    const int32_t airstrip = m_pAirstripUnit ? m_pAirstripUnit->GetID() : 0;
    n += WriteBigEndian32(file, airstrip);
    n += WriteBigEndian32(file, &m_fStallSpeed);
    return n;
}

int SObjectAircraft::Load(PFile* file)
{
    int n = SObject::Load(file);
    int32_t airstrip = 0;
    n += ReadBigEndian(file, &airstrip);
    float stall = 0.0f;
    n += ReadBigEndian(file, &stall);
    m_pAirstripUnit = nullptr;
    if (airstrip != 0) {
        SUnit* unit = g_pWorld ? g_pWorld->FindUnit(airstrip) : nullptr;
        if (!unit && g_pWorld)
            unit = g_pWorld->FindDelayedUnit(airstrip);
        if (!unit)
            STATE_READ_FAULT(file, "! m_pAirstripUnit");
        m_pAirstripUnit = unit;
    }
    if (!std::isfinite(stall) || stall < 0.0f) {
        STATE_READ_FAULT(file, "the stall speed is no speed");
        stall = 0.0f;
    }
    m_fStallSpeed = stall;
    return n;
}
