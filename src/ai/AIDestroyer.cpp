#include "ai/AIDestroyer.h"

#include "ai/AITacDesUnit.h"

AIDestroyer::AIDestroyer()
{
    AITacDesUnit* captain = new AITacDesUnit();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AIDestroyer::AIDestroyer(const AIDestroyer& other)
    : AIVessel(other)
{
    const AITacDesUnit* source = dynamic_cast<const AITacDesUnit*>(other.m_pCmdr);
    AITacDesUnit* captain = source ? new AITacDesUnit(*source) : new AITacDesUnit();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AIDestroyer::~AIDestroyer()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIVessel* AIDestroyer::MakeCopy() const
{
    return new AIDestroyer(*this);
}
