/*
 * Gives a vessel AI its AITacDesUnit captain, made from the source's captain when the vessel is
 * copied, and deletes it on destruction.
 */
#include "ai/AIDestroyer.h"

#include "ai/AITacDesUnit.h"

AIDestroyer::AIDestroyer()
{
    AttachCaptain<AITacDesUnit>(nullptr);
    m_uClassCode = CLASS_ID;
}

AIDestroyer::AIDestroyer(const AIDestroyer& other)
    : AIVessel(other)
{
    AttachCaptain<AITacDesUnit>(other.m_pCmdr);
    m_uClassCode = CLASS_ID;
}

AIDestroyer::~AIDestroyer()
{
    delete m_pCmdr;
    // The AIVessel destructor runs after this one and must not find a dangling pointer.
    m_pCmdr = nullptr;
}

AIVessel* AIDestroyer::MakeCopy() const
{
    return new AIDestroyer(*this);
}
