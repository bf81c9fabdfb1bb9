/*
 * Stamps the same two codes on a fresh commander and on a copy.
 */
#include "ai/AITacDesDiv.h"

AITacDesDiv::AITacDesDiv()
{
    m_uClassCode = 27;
    m_uComposition = 0xC0000002u;
}

AITacDesDiv::AITacDesDiv(const AITacBasicVesselGroup* master)
    : AITacBasicVesselGroup(Master(master))
{
    m_uClassCode = 27;
    m_uComposition = 0xC0000002u;
}
