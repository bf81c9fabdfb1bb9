/*
 * Builds the captain by stamping both codes after the base constructor, even on a copy.
 */
#include "ai/AITacCruiser.h"

AITacCruiser::AITacCruiser()
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
}

AITacCruiser::AITacCruiser(const AITacCruiser& other)
    : AITacBasicVessel(other)
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
}
