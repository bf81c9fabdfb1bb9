#pragma once

#include "systems/SSensor.h"

// The radar warning receiver: it hears other units' radars transmitting in
// its band when the one-way signal, from the emitter's power and frequency,
// the receiver's sensitivity and generation, the weather and the horizon,
// reaches it. It gives bearings as good as its generation, and ranges only
// as an upper bound.
class SSensorESM : public SSensor
{
public:
    SSensorESM();
    explicit SSensorESM(SUnit* unit);
    SSensorESM(const SSensorESM& source, SUnit* unit);

    bool Initialize(UProfile* systemProfile) override;
    void Update(float dt) override;
    float GetMaxRange() override { return 0.0f; }

    // Strength (before the confidence) with which the target's radar is
    // heard at range r (metres); 0 when it is not.
    float ComputeDetection(SUnit* target, float r);
    // The bearing error a receiver of the generation narrows reports to.
    static float GetBearingAccuracy(int generation);

    int32_t GetGeneration() const { return m_nGeneration; }
    float GetSensitivity() const { return m_fSensitivity; }
    float GetGain() const { return m_fGain; }
    float GetMinFrequency() const { return m_fMinFrequency; }
    float GetMaxFrequency() const { return m_fMaxFrequency; }

    // Identification (1800 s) and classification (600 s) grow with the time
    // of tracking, up to what the emitter gives away.
    static float GetIdentityProgress(float trackingTime, SUnit* target);
    static float GetClassProgress(float trackingTime, SUnit* target);

protected:
    int LoadState(PFile* file) override;
    int StoreState(PFile* file) override;

    int32_t m_nGeneration = 0;
    float m_fSensitivity = 40.0f;
    float m_fGain = 1.0f;
    float m_fMinFrequency = 0.0f;
    float m_fMaxFrequency = 100000.0f;
};
