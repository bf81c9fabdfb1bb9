/*
 * Gives each fighter AI its own commander, attached at construction, copied with the AI through
 * MakeCopy, and deleted with it.
 */
#include "ai/AIFighter.h"

#include "ai/AITacAircraft.h"

AIFighter::AIFighter()
{
    AttachCommander(nullptr, COMPOSITION);
    m_uClassCode = CLASS_ID;
}

AIFighter::AIFighter(const AIFighter& other)
    : AIAircraft(other)
{
    AttachCommander(other.GetTacAircraft(), COMPOSITION);
    m_uClassCode = CLASS_ID;
}

AIFighter::~AIFighter()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIAircraft* AIFighter::MakeCopy() const
{
    return new AIFighter(*this);
}
