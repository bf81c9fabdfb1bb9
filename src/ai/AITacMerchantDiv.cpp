/*
 * The base constructor runs first, then either constructor body assigns the two codes.
 */
#include "ai/AITacMerchantDiv.h"

AITacMerchantDiv::AITacMerchantDiv()
{
    m_uClassCode = 34;
    m_uComposition = 0xC000000Au;
}

AITacMerchantDiv::AITacMerchantDiv(const AITacBasicVesselGroup* master)
    : AITacBasicVesselGroup(Master(master))
{
    m_uClassCode = 34;
    m_uComposition = 0xC000000Au;
}
