#pragma once

#include "world/SObject.h"

// An aircraft body steers only while this bit is set; it is also the bit
// that makes the sea count as ground, so a body that ditches loses it and
// with it its controls.
constexpr uint32_t OBJ_FLAG_AIRCRAFT_STEERING = OBJ_FLAG_SEA_IS_GROUND;
// A body that can hover (helicopters and VTOL aircraft) never stalls; the
// bit is the one that keeps a hull's orders astern as they are.
constexpr uint32_t OBJ_FLAG_HOVER = OBJ_FLAG_NO_ASTERN_REVERSAL;

// The body of a fixed-wing aircraft: thrust and drag sized so that full
// thrust meets drag at top speed, lift along the up axis while fast enough,
// a stall below the stall speed (wing and nose drop, no altitude hold),
// bank in turns and level wings on a held heading, a tumble when the
// controls are lost, a wreck that floats at 98% of its weight on the sea,
// and damage from running into ships.
class SObjectAircraft : public SObject
{
public:
    SObjectAircraft(SUnit* unit, const char* name);
    SObjectAircraft(const SObjectAircraft& other);

    void ApplyForces(float dt) override;
    float Update(bool bForce) override;
    void OnCollision(SCollisionData* data) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    void ApplyAxialForces(float dt) override;
    void SteerToTargets() override;
    void SteerHeading() override;
    void SteerDepth() override;
    void TrackTargets() override;
    void TrackHeading() override;
    void TrackDepth() override;
    SObject* Clone() override;
    void ComputeInertia() override;
    void StopSteering() override;
    float UpdateKinematic(bool bForce) override;
    void ClearHeadingHold() override;
    float GetMinFlyingSpeed() const override { return m_fStallSpeed; }

    // Thrust, drag, the unit's plant and scheduling figure, and the stall
    // speed from the unit's top speed and the body's mass.
    void SetFlightParameters();
    // Angular drag equal to the inertia about each axis (a free rotation
    // dies away in about a second), and control torques that give each
    // control's nominal rate against it.
    void ScaleControlRates();
    // Too slow to fly: not able to hover and below the stall speed.
    bool IsStalled() const;

    float m_fStallSpeed = 0.0f;
    // Not set by anything yet; kept for its word in the state block.
    SUnit* m_pAirstripUnit = nullptr;

protected:
    // Applies a turn to the body: as its angular velocity when the unit is
    // fully simulated, else as an immediate rotation by w times the factor.
    void TurnBody(const RVector3& w, float factor);
};
