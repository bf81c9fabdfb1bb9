#include "ai/AIBattleship.h"

#include "ai/AITacDesUnit.h"

AIBattleship::AIBattleship()
{
    AITacDesUnit* captain = new AITacDesUnit();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AIBattleship::AIBattleship(const AIBattleship& other)
    : AIVessel(other)
{
    const AITacDesUnit* source = dynamic_cast<const AITacDesUnit*>(other.m_pCmdr);
    AITacDesUnit* captain = source ? new AITacDesUnit(*source) : new AITacDesUnit();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AIBattleship::~AIBattleship()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIVessel* AIBattleship::MakeCopy() const
{
    return new AIBattleship(*this);
}
