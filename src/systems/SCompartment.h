#pragma once

#include "systems/SSystem.h"

// Leak bands and the breach of a compartment.
enum : uint32_t {
    COMPARTMENT_FLAG_LEAKING = 0x100,
    COMPARTMENT_FLAG_LEAK_02 = 0x200,
    COMPARTMENT_FLAG_LEAK_04 = 0x400,
    COMPARTMENT_FLAG_BREACHED = 0x800,
};

// One watertight section of a vessel's hull (system category 8, type 50):
// it leaks when holed, fills in proportion to its leak (and, breached and
// submerged, to the square of the depth), spills into the next compartment
// when full, is pumped out once the leak is stopped, and gives the body its
// share of buoyancy.
class SCompartment : public SSystem
{
public:
    SCompartment();
    explicit SCompartment(SUnit* unit);
    SCompartment(const SCompartment& source, SUnit* unit);

    void Update(float dt) override;
    void ApplyHit(int area, int kind, int unused) override;
    void Repair(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    virtual void Flood(float dt);

    void SetLeak(float value);
    // An amount of 0 is a random leak.
    void AddLeak(float amount);
    float GetLeak() const { return m_fLeak; }
    void AddWater(float amount);
    // Adds what fits and returns the rest.
    float AddWaterCapped(float amount);
    float GetFloodRate() const;
    float GetTimeToStopLeak();
    // Re-centres the sub-object on its box and takes the floor area from it;
    // false (and the body as it was) for a box or a place beyond any hull,
    // whose centre or size no float holds.
    bool ComputeFromBounds();
    // Capacity from the displacement share.
    void ComputeCapacity() { m_fCapacity = m_fDisplacementShare * 0.001f; }

    void SetShares(float displacementShare, float hullShare)
    {
        m_fDisplacementShare = displacementShare;
        m_fHullShare = hullShare;
    }
    void SetHullShare(float hullShare) { m_fHullShare = hullShare; }
    float GetHullShare() const { return m_fHullShare; }
    float GetDisplacementShare() const { return m_fDisplacementShare; }
    float GetWater() const { return m_fWater; }
    float GetCapacity() const { return m_fCapacity; }
    float GetFloorArea() const { return m_fFloorArea; }
    float GetWaveHeight() const { return m_fWaveHeight; }
    const RVector3& GetWaveNormal() const { return m_vWaveNormal; }
    uint32_t GetSection() const { return m_uSection; }

    // Buoyancy for the vessel bodies: samples the sea at the compartment,
    // the load it carries (kg), and the vertical force it gives.
    void SampleWave();
    float GetNetLoad();
    float GetVerticalForce() { return -9.8f * (m_fDisplacementShare - GetNetLoad()); }

    float m_fHullShare = 0.0f;
    float m_fDisplacementShare = 0.0f;
    float m_fWaveHeight = 0.0f;
    float m_fSampleTime = 0.0f;
    float m_fFloorArea = 0.0f;
    RVector3 m_vWaveNormal;
    float m_fLeak = 0.0f;
    float m_fWater = 0.0f;
    float m_fCapacity = 0.0f;
    uint32_t m_uSection = 0;
};
