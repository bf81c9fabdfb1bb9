/*
 * Default and copied captains end with identical codes, because both constructor bodies assign
 * them.
 */
#include "ai/AITacMerchant.h"

AITacMerchant::AITacMerchant()
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
}

AITacMerchant::AITacMerchant(const AITacMerchant& other)
    : AITacBasicVessel(other)
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
}
