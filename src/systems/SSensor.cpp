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
