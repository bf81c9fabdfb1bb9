#include "systems/SSensor.h"

#include "world/SUnit.h"

#include <algorithm>

namespace {

float SonarGrowth(float trackingTime, SUnit* target, float fullTime)
{
    // The target's noise as the sonars hear it (1 when there is none to ask).
    const float f = target ? target->GetNoiseLevel() : 1.0f;
    if (!(f > 0.0f))
        return 0.0f;
    return std::min(1.0f, trackingTime / (fullTime / f));
}

} // namespace

uint32_t SSensor::GetReportFlags(SUnit* target) const
{
    const uint32_t a = m_uIDAbilities;
    uint32_t f = 0;
    if (a & IDEnemy)
        f |= 0x01;
    if (a & IDType)
        f |= 0x04;
    if (a & IDUnit)
        f |= 0x1F;
    if ((a & IDDeath) && target && target->GetIntegrity() == 0.0f)
        f |= 0x20000;
    if (a & IDBearing)
        f |= 0x2000;
    if ((a & IDRange) || ((a & IDRangeActive) && (m_uFlags & SYSTEM_FLAG_ON)))
        f |= 0x1000;
    if (a & IDElevation)
        f |= 0x4000;
    if (a & IDCourse)
        f |= 0x8000;
    if (a & IDSpeed)
        f |= 0x10000;
    return f;
}

float SSensorSonar::GetIdentityGrowth(float trackingTime, SUnit* target)
{
    return SonarGrowth(trackingTime, target, 1800.0f);
}

float SSensorSonar::GetClassGrowth(float trackingTime, SUnit* target)
{
    return SonarGrowth(trackingTime, target, 600.0f);
}

float SSensorESM::GetIdentityGrowth(float trackingTime, SUnit* target)
{
    const float g = std::min(1.0f, trackingTime / 1800.0f);
    return target ? std::min(g, target->m_fESMIdentity) : g;
}

float SSensorESM::GetClassGrowth(float trackingTime, SUnit* target)
{
    const float g = std::min(1.0f, trackingTime / 600.0f);
    return target ? std::min(g, target->m_fESMClass) : g;
}
