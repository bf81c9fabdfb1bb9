/*
 * Gives each bomber unit AI a tactical commander with the bomber's composition code, attached by
 * both constructors and deleted by the destructor.
 */
#include "ai/AIBomber.h"

#include "ai/AITacAircraft.h"

AIBomber::AIBomber()
{
    AttachCommander(nullptr, COMPOSITION);
    m_uClassCode = CLASS_ID;
}

AIBomber::AIBomber(const AIBomber& other)
    : AIAircraft(other)
{
    AttachCommander(other.GetTacAircraft(), COMPOSITION);
    m_uClassCode = CLASS_ID;
}

AIBomber::~AIBomber()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIAircraft* AIBomber::MakeCopy() const
{
    return new AIBomber(*this);
}
