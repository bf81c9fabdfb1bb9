#pragma once

#include "systems/SObjectAircraft.h"

// The body of a helicopter or a VTOL aircraft: the fixed-wing body that can
// hover. It never stalls, holds its altitude with a vertical thrust along
// the world's up axis instead of pitching, keeps a vertical velocity of its
// own on the kinematic path, and loses the hover for good once its fuel is
// gone.
class SObjectVTOL : public SObjectAircraft
{
public:
    SObjectVTOL(SUnit* unit, const char* name);
    SObjectVTOL(const SObjectVTOL& other) = default;

    float Update(bool bForce) override;
    void ApplyThrust() override;
    void ApplyAxialForces(float dt) override;
    void StepKinematic(float dt) override;
    void SteerDepth() override;
    void TrackDepth() override;
    SObject* Clone() override;

    bool CanHover() const { return (m_uFlags & OBJ_FLAG_HOVER) != 0; }

    // Newtons along world +y, set by the altitude hold.
    float m_fVerticalThrust = 0.0f;

private:
    // The plant may push: a unit with propulsion, steering on.
    bool HasPower() const;
};
