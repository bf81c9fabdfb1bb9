/*
 * Gives each battleship unit AI an AITacDesUnit captain of its own, attached by both constructors
 * and deleted by the destructor.
 */
#include "ai/AIBattleship.h"

#include "ai/AITacDesUnit.h"

AIBattleship::AIBattleship()
{
    AttachCaptain<AITacDesUnit>(nullptr);
    m_uClassCode = CLASS_ID;
}

AIBattleship::AIBattleship(const AIBattleship& other)
    : AIVessel(other)
{
    AttachCaptain<AITacDesUnit>(other.m_pCmdr);
    m_uClassCode = CLASS_ID;
}

AIBattleship::~AIBattleship()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIVessel* AIBattleship::MakeCopy() const
{
    return new AIBattleship(*this);
}
