/*
 * A copy takes its base from the master, then receives this type's two codes.
 */
#include "ai/AITacPatrolGroup.h"

AITacPatrolGroup::AITacPatrolGroup()
{
    m_uClassCode = 37;
    m_uComposition = 0xC0000019u;
}

AITacPatrolGroup::AITacPatrolGroup(const AITacBasicVesselGroup* master)
    : AITacBasicVesselGroup(Master(master))
{
    m_uClassCode = 37;
    m_uComposition = 0xC0000019u;
}
