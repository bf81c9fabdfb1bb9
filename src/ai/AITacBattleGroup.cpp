/*
 * Sets the class code and the composition that RaiseSituation puts in its decision requests.
 */
#include "ai/AITacBattleGroup.h"

AITacBattleGroup::AITacBattleGroup()
{
    m_uClassCode = 29;
    m_uComposition = 0xC0000006u;
}

AITacBattleGroup::AITacBattleGroup(const AITacBasicVesselGroup* master)
    : AITacBasicVesselGroup(Master(master))
{
    m_uClassCode = 29;
    m_uComposition = 0xC0000006u;
}
