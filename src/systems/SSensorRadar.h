#pragma once

#include "systems/SSensor.h"

// A search radar with an air and a surface channel, each with its own range,
// radiated power, frequency, base performance and ceiling. Detection is a
// radar equation in decibels: cross-section, performance, propagation and
// clutter give a range through a fourth-root law inside the radar horizon;
// the report's strength falls over the last 70% of that range. No dice.
class SSensorRadar : public SSensor
{
public:
    enum { AIR = 0, SURFACE = 1 };

    SSensorRadar();
    explicit SSensorRadar(SUnit* unit);
    SSensorRadar(const SSensorRadar& source, SUnit* unit);

    bool Initialize(UProfile* systemProfile) override;
    void Update(float dt) override;
    float GetMaxRange() override;
    virtual float GetAirRange();
    virtual float GetSurfaceRange();

    // Loss by rain or snow at the radar, dB per 2000 m (negative).
    float GetAttenuation() const;
    // Strength of the surface duct at the radar, 0..4.
    int GetDuctClass() const;
    // The horizon factor of a duct class.
    static float GetDuctFactor(int ductClass);
    // Sea, land and weather clutter against a target at squared range d2 and
    // clutter height hT, dB (0 or below).
    float GetClutterLoss(float d2, float hT) const;
    // Detection strength of a target at squared range d2 (0: not seen).
    float ComputeDetection(SUnit* target, float d2);

    float GetChannelRange(int channel) const { return m_aMaxRange[channel]; }
    float GetBPV(int channel) const { return m_aBPV[channel]; }
    float GetCeiling(int channel) const { return m_aCeiling[channel]; }
    float GetERP(int channel) const { return m_aERP[channel]; }
    float GetFrequency(int channel) const { return m_aFrequency[channel]; }
    float GetFrequencyTerm(int channel) const { return m_aFrequencyTerm[channel]; }
    float GetCounterFigure() const { return m_fCounterFigure; }

protected:
    int LoadState(PFile* file) override;
    int StoreState(PFile* file) override;
    // Keeps the emitter figures the radar warning receivers read in the base.
    void PublishEmitter();

    float m_aMaxRange[2] = { 120000.0f, 120000.0f };
    float m_aMaxRange2[2] = { 1.44e10f, 1.44e10f };
    float m_aERP[2] = { 75.0f, 75.0f };
    float m_aFrequencyTerm[2];
    float m_aFrequency[2] = { 9000.0f, 9000.0f };
    float m_fClutterOffset = 0.0f;
    float m_aBPV[2];
    float m_aCeiling[2];
    float m_fCounterFigure = 0.0f;
};
