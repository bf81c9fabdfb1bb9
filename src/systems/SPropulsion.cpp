#include "systems/SPropulsion.h"

#include "world/SObject.h"
#include "world/SUnit.h"

#include <cmath>

SPropulsion::SPropulsion()
    : SSystem()
{
    m_uCategory = SYSTEM_CAT_PROPULSION;
}

SPropulsion::SPropulsion(uint32_t type, SUnit* unit, int16_t engines)
    : SSystem(SYSTEM_CAT_PROPULSION, type, unit)
    , m_nNumEngines(engines)
{
}

SPropulsion::SPropulsion(const SPropulsion& source, SUnit* unit)
    : SSystem(source, unit)
    , m_nNumEngines(source.m_nNumEngines)
    , m_fThrottle(source.m_fThrottle)
    , m_fFullThrust(source.m_fFullThrust)
    , m_fSnorkelCondition(source.m_fSnorkelCondition)
{
    m_aEngineCondition[0] = source.m_aEngineCondition[0];
    m_aEngineCondition[1] = source.m_aEngineCondition[1];
    for (int i = 0; i < 2; ++i) {
        m_aEngineMode[i] = source.m_aEngineMode[i];
        m_aBatteryCharge[i] = source.m_aBatteryCharge[i];
        m_aBatteryCapacity[i] = source.m_aBatteryCapacity[i];
    }
}

float SPropulsion::GetMeanEngineCondition() const
{
    const int n = m_nNumEngines < 1 ? 1 : (m_nNumEngines > 2 ? 2 : m_nNumEngines);
    float sum = 0.0f;
    for (int i = 0; i < n; ++i)
        sum += m_aEngineCondition[i];
    return sum / (float)n;
}

float SPropulsion::GetPower()
{
    if (m_fThrottle == 0.0f || (m_pUnit && m_pUnit->GetIntegrity() <= 0.0f))
        return 0.0f;
    const float mean = GetMeanEngineCondition();
    if (!(mean > 0.0f))
        return 0.0f;
    const float p = m_fThrottle * std::sqrt(mean);
    return p < 0.0f ? p * 0.7f : p;
}

float SPropulsion::GetMaxSpeed()
{
    return m_pUnit ? m_pUnit->m_fMaxSpeed : 0.0f;
}

void SPropulsion::ComputeThrust()
{
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!body)
        return;
    const float p = GetPower();
    // The thrust that the body's forward drag balances at the speed this
    // power gives: at steady state the unit runs at that speed.
    const float v = p * (m_pUnit ? m_pUnit->m_fMaxSpeed : 0.0f);
    body->SetThrust(p == 0.0f ? 0.0f : body->m_fForwardDrag * v * (std::fabs(v) + 2.0f));
}

void SPropulsion::ApplyThrottle(float)
{
    ComputeThrust();
}

void SPropulsion::SetThrottle(float throttle)
{
    m_fThrottle = throttle;
    ApplyThrottle(0.0f);
}

float SPropulsion::ThrottleToSpeed(float throttle)
{
    if (!m_pUnit)
        return 0.0f;
    if (SObject* body = m_pUnit->GetPhysicsObject())
        if (body->GetFlags() & (OBJ_FLAG_SUNK | OBJ_FLAG_GROUND_CONTACT))
            return 0.0f;
    const float t = throttle < -1.0f ? -1.0f : (throttle > 1.0f ? 1.0f : throttle);
    return m_pUnit->m_fMaxSpeed * t;
}

float SPropulsion::SpeedToThrottle(float speed)
{
    if (speed == 0.0f)
        return 0.0f;
    const float m = m_pUnit ? m_pUnit->m_fMaxSpeed : 0.0f;
    if (std::fabs(speed) < m)
        return speed / m;
    return speed < 0.0f ? -1.0f : 1.0f;
}
