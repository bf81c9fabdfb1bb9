/*
 * Gives each carrier unit AI an AITacCarrier captain of its own, attached by both constructors and
 * deleted by the destructor.
 */
#include "ai/AICarrier.h"

#include "ai/AITacCarrier.h"

AICarrier::AICarrier()
{
    AttachCaptain<AITacCarrier>(nullptr);
    m_uClassCode = CLASS_ID;
}

AICarrier::AICarrier(const AICarrier& other)
    : AIVessel(other)
{
    AttachCaptain<AITacCarrier>(other.m_pCmdr);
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
