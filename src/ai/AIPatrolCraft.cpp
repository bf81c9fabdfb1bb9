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

AIObject* AIPatrolCraft::CopyForUnit(SUnit* unit)
{
    if (!unit)
        return nullptr;
    AIPatrolCraft* copy = new AIPatrolCraft(*this);
    if (!copy->Initialize(unit, m_pAttackListOfficer ? 1u : 0u)) {
        delete copy;
        return nullptr;
    }
    return copy;
}
