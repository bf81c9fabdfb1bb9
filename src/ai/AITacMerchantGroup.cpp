/*
 * Gives new and copied commanders their own codes, whatever the master's type had set.
 */
#include "ai/AITacMerchantGroup.h"

AITacMerchantGroup::AITacMerchantGroup()
{
    m_uClassCode = 33;
    m_uComposition = 0xC000000Eu;
}

AITacMerchantGroup::AITacMerchantGroup(const AITacBasicVesselGroup* master)
    : AITacBasicVesselGroup(Master(master))
{
    m_uClassCode = 33;
    m_uComposition = 0xC000000Eu;
}
