/*
 * Gives each unit AI an AITacPatrolCraft captain of its own, which the destructor deletes and
 * clears before the base class is torn down.
 */
#include "ai/AIPatrolCraft.h"

#include "ai/AITacPatrolCraft.h"

AIPatrolCraft::AIPatrolCraft()
{
    AttachCaptain<AITacPatrolCraft>(nullptr);
    m_uClassCode = CLASS_ID;
}

AIPatrolCraft::AIPatrolCraft(const AIPatrolCraft& other)
    : AIVessel(other)
{
    AttachCaptain<AITacPatrolCraft>(other.m_pCmdr);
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
