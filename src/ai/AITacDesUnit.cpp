/*
 * The copy constructor takes the base state from other, then stamps both codes again.
 */
#include "ai/AITacDesUnit.h"

AITacDesUnit::AITacDesUnit()
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
}

AITacDesUnit::AITacDesUnit(const AITacDesUnit& other)
    : AITacBasicVessel(other)
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
}
