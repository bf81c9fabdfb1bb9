/*
 * Sets fixed task group codes, whether the commander is new or copied from a master.
 */
#include "ai/AITacTaskGroup.h"

AITacTaskGroup::AITacTaskGroup()
{
    m_uClassCode = 30;
    m_uComposition = 0xC0000018u;
}

AITacTaskGroup::AITacTaskGroup(const AITacBasicVesselGroup* master)
    : AITacBasicVesselGroup(Master(master))
{
    m_uClassCode = 30;
    m_uComposition = 0xC0000018u;
}
