/*
 * Gives a carrier's AI its class code and composition, set again after copying.
 */
#include "ai/AITacCarrier.h"

AITacCarrier::AITacCarrier()
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
}

AITacCarrier::AITacCarrier(const AITacCarrier& other)
    : AITacBasicVessel(other)
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
}
