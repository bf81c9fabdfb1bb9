#pragma once

#include "systems/SSystem.h"

// A manoeuvre system: rudder, diving planes or flight controls. Axis 0 is
// yaw, 1 pitch, 2 roll; orders run -1..1.
class SManeuver : public SSystem
{
public:
    SManeuver() { m_uCategory = SYSTEM_CAT_MANEUVER; }
    SManeuver(uint32_t type, SUnit* unit)
        : SSystem(SYSTEM_CAT_MANEUVER, type, unit)
    {
    }
    // The copy for another unit: the same control rates and orders.
    SManeuver(const SManeuver& source, SUnit* unit)
        : SSystem(source, unit)
    {
        for (int i = 0; i < 3; ++i) {
            m_aControlRate[i] = source.m_aControlRate[i];
            m_aControlOrder[i] = source.m_aControlOrder[i];
        }
    }

    // Full-deflection turn rate of an axis in rad/s; 0 for an axis it lacks.
    virtual float GetControlRate(int axis) const
    {
        return (axis >= 0 && axis < 3) ? m_aControlRate[axis] : 0.0f;
    }
    virtual float GetControlOrder(int axis) const
    {
        return (axis >= 0 && axis < 3) ? m_aControlOrder[axis] : 0.0f;
    }
    // Taken only while the system is operational and switched on and the axis exists.
    virtual bool SetControlOrder(int axis, float value)
    {
        if ((m_uFlags & 3u) != 3u || axis < 0 || axis > 2 || m_aControlRate[axis] == 0.0f)
            return false;
        m_aControlOrder[axis] = value;
        Update(0.0f);
        return true;
    }

    float m_aControlRate[3] = { 0.0f, 0.0f, 0.0f };
    float m_aControlOrder[3] = { 0.0f, 0.0f, 0.0f };
};
