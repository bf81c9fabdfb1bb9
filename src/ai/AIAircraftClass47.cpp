/*
 * Gives each aircraft AI of class 47 its own tactical commander, and hands AIAircraft::Clone a
 * copy that has no crew until Clone runs Initialize for the new unit.
 */
#include "ai/AIAircraftClass47.h"

#include "ai/AITacAircraft.h"

AIAircraftClass47::AIAircraftClass47()
{
    AttachCommander(nullptr, 0);
    m_uClassCode = CLASS_ID;
}

AIAircraftClass47::AIAircraftClass47(const AIAircraftClass47& other)
    : AIAircraft(other)
{
    const AITacAircraft* source = other.GetTacAircraft();
    AttachCommander(source, source ? source->m_uComposition : 0);
    m_uClassCode = CLASS_ID;
}

AIAircraftClass47::~AIAircraftClass47()
{
    delete m_pCmdr;
    m_pCmdr = nullptr;
}

AIAircraft* AIAircraftClass47::MakeCopy() const
{
    return new AIAircraftClass47(*this);
}
