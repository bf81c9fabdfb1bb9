#pragma once

#include "systems/SSensor.h"

// The radio direction finder: bearings on units transmitting by radio,
// within its effective range and line of sight, on every look.
class SSensorRDF : public SSensor
{
public:
    SSensorRDF();
    explicit SSensorRDF(SUnit* unit);
    SSensorRDF(const SSensorRDF& source, SUnit* unit);

    bool Initialize(UProfile* systemProfile) override;
    void Update(float dt) override;
    float GetMaxRange() override { return m_fNominalRange; }
    // The range within which a transmitter is heard, by the set's condition.
    float GetEffectiveRange() const { return (0.2f + 0.8f * m_fCondition) * m_fNominalRange; }

protected:
    int LoadState(PFile* file) override;
    int StoreState(PFile* file) override;

    float m_fNominalRange = 200000.0f;
};
