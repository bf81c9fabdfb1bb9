// The frame update, the scenario's map notes and the saved world block are
// built with the world's stepping, scenario and save work; until then the
// frame does what the container owns: origin moves, delayed groups and the
// event queue.

#include "world/SWorld.h"

#include "world/SUnitGroup.h"

void SWorld::Update()
{
    UpdateOrigin();
    for (SUnitGroup* g = GetNextDueGroup(nullptr); g; g = GetNextDueGroup(g))
        EnterDelayedGroup(g);
    DispatchEvents();
}

bool SWorld::LoadMapNotes(UProfile*)
{
    return false;
}

int SWorld::Load(PFile*)
{
    return 0;
}

int SWorld::Save(PFile*)
{
    return 0;
}

void SWorld::LockTimeCompression(bool bLock)
{
    if (bLock) {
        ++m_nCompressionLocks;
        if (m_nCurCompression > 1)
            SendToTopHandler(this, EVENT_SET_COMPRESSION_ONE, 1);
    } else if (m_nCompressionLocks > 0) {
        --m_nCompressionLocks;
    }
}
