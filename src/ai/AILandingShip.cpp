/*
 * Builds a vessel AI around an AITacLandingShip captain that it owns and deletes.
 */
#include "ai/AILandingShip.h"

#include "ai/AITacLandingShip.h"

AILandingShip::AILandingShip()
{
    AttachCaptain<AITacLandingShip>(nullptr);
    m_uClassCode = CLASS_ID;
}

AILandingShip::AILandingShip(const AILandingShip& other)
    : AIVessel(other)
{
    AttachCaptain<AITacLandingShip>(other.m_pCmdr);
    m_uClassCode = CLASS_ID;
}

AILandingShip::~AILandingShip()
{
    delete m_pCmdr;
    // Cleared so that the base destructor, which runs next, finds no captain.
    m_pCmdr = nullptr;
}

AIVessel* AILandingShip::MakeCopy() const
{
    return new AILandingShip(*this);
}
