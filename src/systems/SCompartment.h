#pragma once

#include "systems/SSystem.h"

// A watertight compartment (system category 8, type 50).
class SCompartment : public SSystem
{
public:
    SCompartment()
    {
        m_uCategory = SYSTEM_CAT_HULL;
        m_uType = 50;
    }
    explicit SCompartment(SUnit* unit)
        : SSystem(SYSTEM_CAT_HULL, 50, unit)
    {
    }
    SCompartment(const SCompartment& source, SUnit* unit)
        : SSystem(source, unit)
        , m_fFlooding(source.m_fFlooding)
        , m_fWater(source.m_fWater)
        , m_fCapacity(source.m_fCapacity)
    {
    }

    float GetFlooding() const { return m_fFlooding; }
    virtual void SetFlooding(float level) { m_fFlooding = level; }
    // Recomputes the water aboard from the flooding level.
    virtual void RefreshWater() { m_fWater = m_fFlooding * m_fCapacity; }
    float GetWater() const { return m_fWater; }

    float m_fFlooding = 0.0f;
    float m_fWater = 0.0f;
    float m_fCapacity = 0.0f;
};
