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

AIObject* AIMerchant::CopyForUnit(SUnit* unit)
{
    if (!unit)
        return nullptr;
    AIMerchant* copy = new AIMerchant(*this);
    if (!copy->Initialize(unit, m_pAttackListOfficer ? 1u : 0u)) {
        delete copy;
        return nullptr;
    }
    return copy;
}
