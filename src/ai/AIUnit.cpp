#include "ai/AIUnit.h"

#include "world/SObject.h"
#include "world/SUnit.h"

#include <cmath>

float AIUnit::LandAheadFactor(float bearing, float rangeScale)
{
    if (!m_pUnit)
        return 0.0f;
    const float reach = rangeScale * 2000.0f;
    const float r = m_pUnit->GetTerrainMaskRange(bearing, reach, 0.1f, 0.0f);
    if (!(r >= 0.0f) || r > reach || reach <= 0.0f)
        return 0.0f;
    return 1.0f - r / reach;
}

float AIUnit::LandAheadFactor(float rangeScale)
{
    if (!m_pUnit || !m_pUnit->GetPhysicsObject())
        return 0.0f;
    return LandAheadFactor(m_pUnit->GetPhysicsObject()->GetHeading(false), rangeScale);
}

float AIUnit::QueryBattery(int32_t* targetId, int32_t* engaged, int32_t, int32_t)
{
    if (targetId)
        *targetId = 0;
    if (engaged)
        *engaged = 0;
    return 0.0f;
}
