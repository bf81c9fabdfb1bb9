/*
 * Gives a vessel AI an AITacCruiser captain, copies that captain when the AI is cloned, and
 * deletes it on destruction.
 */
#include "ai/AICruiser.h"

#include "ai/AITacCruiser.h"

AICruiser::AICruiser()
{
    AttachCaptain<AITacCruiser>(nullptr);
    m_uClassCode = CLASS_ID;
}

AICruiser::AICruiser(const AICruiser& other)
    : AIVessel(other)
{
    AttachCaptain<AITacCruiser>(other.m_pCmdr);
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
