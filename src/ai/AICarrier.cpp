#include "ai/AICarrier.h"

#include "ai/AITacCarrier.h"

AICarrier::AICarrier()
{
    AITacCarrier* captain = new AITacCarrier();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AICarrier::AICarrier(const AICarrier& other)
    : AIVessel(other)
{
    const AITacCarrier* source = dynamic_cast<const AITacCarrier*>(other.m_pCmdr);
    AITacCarrier* captain = source ? new AITacCarrier(*source) : new AITacCarrier();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AICarrier::~AICarrier()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIVessel* AICarrier::MakeCopy() const
{
    return new AICarrier(*this);
}
