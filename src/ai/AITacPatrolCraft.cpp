/*
 * Writes both codes in each constructor body, since the base is built before them.
 */
#include "ai/AITacPatrolCraft.h"

AITacPatrolCraft::AITacPatrolCraft()
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
}

AITacPatrolCraft::AITacPatrolCraft(const AITacPatrolCraft& other)
    : AITacBasicVessel(other)
{
    m_uClassCode = CLASS_CODE;
    m_uComposition = COMPOSITION;
}
