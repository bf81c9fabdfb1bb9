// Hovering flight: the altitude held on vertical thrust, and the kinematic
// step that keeps a climb or sink rate of its own.

#include "systems/SObjectVTOL.h"

#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "world/SUnit.h"

#include <algorithm>
#include <cmath>

SObjectVTOL::SObjectVTOL(SUnit* unit, const char* name)
    : SObjectAircraft(unit, name)
{
    m_uFlags |= OBJ_FLAG_HOVER;
}

SObject* SObjectVTOL::Clone()
{
    return new SObjectVTOL(*this);
}

bool SObjectVTOL::HasPower() const
{
    return m_pUnit && m_pUnit->GetPropulsion() && !(m_uFlags & OBJ_FLAG_STEERING_OFF);
}

float SObjectVTOL::Update(bool bForce)
{
    // Out of fuel it can no longer hover, and never will again.
    if (const SPropulsion* plant
        = m_pUnit ? static_cast<const SPropulsion*>(m_pUnit->GetPropulsion()) : nullptr)
        if (const SPropFuelStore* fuel = plant->GetFuelStore(); fuel && fuel->GetLevel() <= 0.0f)
            m_uFlags &= ~OBJ_FLAG_HOVER;
    return SObjectAircraft::Update(bForce);
}

void SObjectVTOL::ApplyThrust()
{
    if (CanHover() && HasPower())
        m_vForce.y += m_fVerticalThrust;
    SObject::ApplyThrust();
}

void SObjectVTOL::ApplyAxialForces(float dt)
{
    if (IsUnitRemote())
        return;
    const bool power = HasPower();
    RVector3 forward;
    GetForwardVector(forward, false);
    const float s = forward.Dot(m_vVelocity);
    float along = power ? m_fThrust : 0.0f;
    if (s != 0.0f)
        along += AxisDrag(s, m_fForwardDrag, dt);
    m_vForce += forward * along;
    // The vertical thrust against the drag of the climb; no gravity here.
    float vertical = power ? m_fVerticalThrust : 0.0f;
    if (m_vVelocity.y != 0.0f)
        vertical += AxisDrag(m_vVelocity.y, m_fLateralDrag, dt);
    m_vForce.y += vertical;
}

void SObjectVTOL::StepKinematic(float dt)
{
    const RVector3 previous = m_vVelocity;
    const bool accelerating = !IsZeroVector(m_vAcceleration);
    const RVector3 v = m_vVelocity + m_vAcceleration * dt;
    RVector3 forward;
    GetForwardVector(forward, false);
    float s = forward.Dot(v);
    if (m_vVelocity.y == 0.0f && accelerating)
        s = GetEquilibriumSpeed(s, dt);
    // The forward speed and the vertical part of the rest; no drift.
    const RVector3 ahead = forward * s;
    SetVelocity(ahead + RVector3(0.0f, (v - ahead).y, 0.0f));
    m_vMeanVelocity = (previous + m_vVelocity) * 0.5f;

    const SManeuver* controls = m_pUnit ? static_cast<const SManeuver*>(m_pUnit->GetManeuver()) : nullptr;
    if (controls && !(m_uFlags & OBJ_FLAG_STEERING_OFF))
        SetAngularVelocity(RVector3(controls->GetControlRate(1) * controls->GetControlOrder(1),
            controls->GetControlRate(0) * controls->GetControlOrder(0),
            controls->GetControlRate(2) * controls->GetControlOrder(2)));
    else
        SetAngularVelocity(RVector3());
    ResolveGroundContact(dt);
}

void SObjectVTOL::SteerDepth()
{
    if (CanHover())
        TrackDepth();
    else
        SObjectAircraft::SteerDepth();
}

void SObjectVTOL::TrackDepth()
{
    m_fVerticalThrust = 0.0f;
    if (!CanHover()) {
        SObjectAircraft::TrackDepth();
        return;
    }
    if (!(m_uFlags & OBJ_FLAG_HOLD_DEPTH))
        return;
    const float e = m_fHeldDepth - m_vLocalPos.y;
    if (e == 0.0f)
        return;
    if (std::fabs(e) >= 1.0f) {
        // Climb or sink at a tenth of the error a second, at most 10 m/s,
        // with a quarter more than the drag of that rate.
        const float rate = std::clamp(e / 10.0f, -10.0f, 10.0f);
        m_fVerticalThrust = QuadraticDrag(rate) * m_fLateralDrag * 1.25f;
    } else if (std::fabs(e) >= 0.1f) {
        SetHeight(m_fHeldDepth);
        m_vVelocity.y = 0.0f;
        m_vMeanVelocity.y = 0.0f;
    }
    SetPitchHold(0.0f, IsFullRateHold());
}
