/*
 * Gives a torpedo bomber's unit AI its tactical commander: both constructors attach one for
 * COMPOSITION, the copy from the source's commander, and the destructor deletes it.
 */
#include "ai/AITorpedoBomber.h"

#include "ai/AITacAircraft.h"

AITorpedoBomber::AITorpedoBomber()
{
    AttachCommander(nullptr, COMPOSITION);
    m_uClassCode = CLASS_ID;
}

AITorpedoBomber::AITorpedoBomber(const AITorpedoBomber& other)
    : AIAircraft(other)
{
    AttachCommander(other.GetTacAircraft(), COMPOSITION);
    m_uClassCode = CLASS_ID;
}

AITorpedoBomber::~AITorpedoBomber()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIAircraft* AITorpedoBomber::MakeCopy() const
{
    return new AITorpedoBomber(*this);
}
