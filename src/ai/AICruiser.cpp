#include "ai/AICruiser.h"

#include "ai/AITacCruiser.h"

AICruiser::AICruiser()
{
    AITacCruiser* captain = new AITacCruiser();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AICruiser::AICruiser(const AICruiser& other)
    : AIVessel(other)
{
    const AITacCruiser* source = dynamic_cast<const AITacCruiser*>(other.m_pCmdr);
    AITacCruiser* captain = source ? new AITacCruiser(*source) : new AITacCruiser();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AICruiser::~AICruiser()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIVessel* AICruiser::MakeCopy() const
{
    return new AICruiser(*this);
}
