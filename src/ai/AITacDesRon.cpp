/*
 * Sets the class code and composition last, so a copy overrides its master's.
 */
#include "ai/AITacDesRon.h"

AITacDesRon::AITacDesRon()
{
    m_uClassCode = 26;
    m_uComposition = 0xC0000001u;
}

AITacDesRon::AITacDesRon(const AITacBasicVesselGroup* master)
    : AITacBasicVesselGroup(Master(master))
{
    m_uClassCode = 26;
    m_uComposition = 0xC0000001u;
}
