/*
 * Ties a merchant's vessel AI to an AITacMerchant captain, made anew or copied.
 */
#include "ai/AIMerchant.h"

#include "ai/AITacMerchant.h"

AIMerchant::AIMerchant()
{
    AttachCaptain<AITacMerchant>(nullptr);
    m_uClassCode = CLASS_ID;
}

AIMerchant::AIMerchant(const AIMerchant& other)
    : AIVessel(other)
{
    AttachCaptain<AITacMerchant>(other.m_pCmdr);
    m_uClassCode = CLASS_ID;
}

AIMerchant::~AIMerchant()
{
    delete m_pCmdr;
    // The base destructor runs next and finds null here.
    m_pCmdr = nullptr;
}

AIVessel* AIMerchant::MakeCopy() const
{
    return new AIMerchant(*this);
}
