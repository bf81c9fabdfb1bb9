/*
 * Builds a submarine commander whose class and composition codes come from the pack flag or are
 * taken from a master.
 */
#include "ai/AITacSubPack.h"

AITacSubPack::AITacSubPack(bool pack)
{
    m_uClassCode = pack ? VGROUP_SUB_PACK : VGROUP_SUB_SINGLE;
    m_uComposition = pack ? 0xC000000Cu : 0x4000000Du;
}

AITacSubPack::AITacSubPack(const AITacBasicVesselGroup* master)
    : AITacBasicVesselGroup(Master(master))
{
    m_uClassCode = master->GetClassCode();
    m_uComposition = master->m_uComposition;
}
