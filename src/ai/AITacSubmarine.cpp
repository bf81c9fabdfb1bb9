#include "ai/AITacSubmarine.h"

#include "ai/AISubmarine.h"

AITacSubmarine::AITacSubmarine()
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
    // A submarine does not fight aircraft unless told to.
    m_bAntiAircraftFree = false;
}

AITacSubmarine::AITacSubmarine(const AITacSubmarine& other)
    : AITacBasicVessel(other)
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
    m_bAntiAircraftFree = other.m_bAntiAircraftFree;
}

AISubmarine* AITacSubmarine::GetSubmarine() const
{
    return dynamic_cast<AISubmarine*>(m_pUnitAI);
}
