#pragma once

#include "world/SObject.h"

class SCompartment;
class SManeuver;

// A vessel body touching another vessel.
constexpr uint32_t OBJ_FLAG_VESSEL_CONTACT = 0x40000000;

// The body of a surface ship: floats on its compartments, is pushed by its
// propulsion and turned by its rudder, settles, sinks when its water reaches
// half its mass and floods when it capsizes.
class SObjectShip : public SObject
{
public:
    SObjectShip(SUnit* unit, const char* name);
    SObjectShip(const SObjectShip& source);

    void ApplyForces(float dt) override;
    void ComputeAcceleration() override;
    void IntegrateVelocity(float dt) override;
    void IntegratePosition(float dt) override;
    void CheckCollision(SObjectBase* other) override;
    void OnCollision(SCollisionData* data) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    SObject* Clone() override;
    void ComputeInertia() override;
    void SteerDepth() override { }
    void TrackDepth() override { }
    // The heading autopilot: a rudder order damped by the yaw rate, the
    // rudder moving towards it at a limited rate.
    void SteerHeading() override;
    // The kinematic step, then pitch and roll easing towards the list and
    // trim the water aboard gives.
    float UpdateKinematic(bool bForce) override;
    // A kinematic hull: along its axis at the speed where thrust meets drag,
    // settling towards its floating height, turning at the rates its
    // control orders ask.
    void StepKinematic(float dt) override;
    // The settling height of a body moved kinematically.
    float GetFloatingHeight() override { return GetEquilibriumHeight(); }
    // The kinematic list and trim as pitch and roll angles.
    void GetFloodingAttitude(float* pitch, float* roll) override;

    // The compartments' vertical forces, the hull shares they carry, and the
    // sinking rule.
    virtual void UpdateBuoyancy();
    float GetEquilibriumHeight();
    // The heights the side and forward axes take from the water aboard.
    void ComputeListAndTrim(float* list, float* trim);
    // Two vessels in contact under power back away from each other.
    virtual void SeparateVessels(float dt);

    float GetFloodMass() const { return m_fFloodMass; }
    float GetBallastMass() const { return m_fBallastMass; }
    const RVector3& GetMeanWaveNormal() const { return m_vMeanWaveNormal; }

    RVector3 m_vMeanWaveNormal;
    float m_fMeanWaveHeight = 0.0f;
    float m_fSurfaceFactor = 1.0f;
    float m_fFloodMass = 0.0f;
    float m_fBallastMass = 0.0f;

protected:
    // The helm's and planes' controller: the order for an angle error e
    // against the rate w about that axis, with time constant T and control
    // rate R; 0 against the error's sign, within the deflection allowed.
    float ControlOrder(float e, float w, float T, float R) const;
    // Moves a control's ordered deflection towards an order by at most 0.05
    // of the last step length.
    void MoveControlToward(int control, float order);
    // The manoeuvre system of the unit, null without one.
    SManeuver* Controls() const;
    // Whether the body moves astern (velocity against its forward axis).
    bool IsGoingAstern() const;
    // The unit is simulated fully (control flags 0x30 both set).
    bool IsFullySimulated() const;
    // Sinks a local unit past the first minute whose water is more than it
    // can carry: all its mass for a submarine, half for any other vessel.
    void CheckSinking();
    bool IsLocalAfterFirstMinute() const;
};
