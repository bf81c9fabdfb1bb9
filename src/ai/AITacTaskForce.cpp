/*
 * Gives a commander the task force codes or a master's codes, and can later switch it to the
 * convoy codes.
 */
#include "ai/AITacTaskForce.h"

AITacTaskForce::AITacTaskForce()
{
    m_uClassCode = 35;
    m_uComposition = 0xC0000018u;
}

AITacTaskForce::AITacTaskForce(const AITacBasicVesselGroup* master)
    : AITacBasicVesselGroup(Master(master))
{
    m_uClassCode = master->GetClassCode();
    m_uComposition = master->m_uComposition;
}

void AITacTaskForce::MakeConvoy()
{
    m_uClassCode = VGROUP_CONVOY;
    m_uComposition = 0xC0000023u;
}
