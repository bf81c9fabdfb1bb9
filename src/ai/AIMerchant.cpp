#include "ai/AIMerchant.h"

#include "ai/AITacMerchant.h"

AIMerchant::AIMerchant()
{
    AITacMerchant* captain = new AITacMerchant();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AIMerchant::AIMerchant(const AIMerchant& other)
    : AIVessel(other)
{
    const AITacMerchant* source = dynamic_cast<const AITacMerchant*>(other.m_pCmdr);
    AITacMerchant* captain = source ? new AITacMerchant(*source) : new AITacMerchant();
    captain->m_pUnitAI = this;
    m_pCmdr = captain;
    m_uClassCode = CLASS_ID;
}

AIMerchant::~AIMerchant()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIVessel* AIMerchant::MakeCopy() const
{
    return new AIMerchant(*this);
}
