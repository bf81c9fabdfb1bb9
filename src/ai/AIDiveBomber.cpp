/*
 * Gives a dive bomber's AI a tactical commander at construction, copied from the source's when
 * cloned, and deletes it with the AI.
 */
#include "ai/AIDiveBomber.h"

#include "ai/AITacAircraft.h"

AIDiveBomber::AIDiveBomber()
{
    AttachCommander(nullptr, COMPOSITION);
    m_uClassCode = CLASS_ID;
}

AIDiveBomber::AIDiveBomber(const AIDiveBomber& other)
    : AIAircraft(other)
{
    AttachCommander(other.GetTacAircraft(), COMPOSITION);
    m_uClassCode = CLASS_ID;
}

AIDiveBomber::~AIDiveBomber()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIAircraft* AIDiveBomber::MakeCopy() const
{
    return new AIDiveBomber(*this);
}
