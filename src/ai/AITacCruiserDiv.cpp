/*
 * Both constructors write the two codes after the base is built, replacing earlier values.
 */
#include "ai/AITacCruiserDiv.h"

AITacCruiserDiv::AITacCruiserDiv()
{
    m_uClassCode = 28;
    m_uComposition = 0xC0000004u;
}

AITacCruiserDiv::AITacCruiserDiv(const AITacBasicVesselGroup* master)
    : AITacBasicVesselGroup(Master(master))
{
    m_uClassCode = 28;
    m_uComposition = 0xC0000004u;
}
