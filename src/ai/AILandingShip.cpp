#include "ai/AILandingShip.h"

#include "ai/AITacLandingShip.h"

AILandingShip::AILandingShip()
{
    AITacLandingShip* captain = new AITacLandingShip();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AILandingShip::AILandingShip(const AILandingShip& other)
    : AIVessel(other)
{
    const AITacLandingShip* source = dynamic_cast<const AITacLandingShip*>(other.m_pCmdr);
    AITacLandingShip* captain = source ? new AITacLandingShip(*source) : new AITacLandingShip();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AILandingShip::~AILandingShip()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIVessel* AILandingShip::MakeCopy() const
{
    return new AILandingShip(*this);
}
