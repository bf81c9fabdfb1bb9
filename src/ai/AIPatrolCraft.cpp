#include "ai/AIPatrolCraft.h"

#include "ai/AITacPatrolCraft.h"

AIPatrolCraft::AIPatrolCraft()
{
    AITacPatrolCraft* captain = new AITacPatrolCraft();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AIPatrolCraft::AIPatrolCraft(const AIPatrolCraft& other)
    : AIVessel(other)
{
    const AITacPatrolCraft* source = dynamic_cast<const AITacPatrolCraft*>(other.m_pCmdr);
    AITacPatrolCraft* captain = source ? new AITacPatrolCraft(*source) : new AITacPatrolCraft();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AIPatrolCraft::~AIPatrolCraft()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIVessel* AIPatrolCraft::MakeCopy() const
{
    return new AIPatrolCraft(*this);
}
