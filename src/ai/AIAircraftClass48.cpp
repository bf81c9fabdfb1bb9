/*
 * Builds and copies the class 48 aircraft AI, whose commander is created and freed here.
 */
#include "ai/AIAircraftClass48.h"

#include "ai/AITacAircraft.h"

AIAircraftClass48::AIAircraftClass48()
{
    AttachCommander(nullptr, 0);
    m_uClassCode = CLASS_ID;
}

AIAircraftClass48::AIAircraftClass48(const AIAircraftClass48& other)
    : AIAircraft(other)
{
    const AITacAircraft* source = other.GetTacAircraft();
    AttachCommander(source, source ? source->m_uComposition : 0);
    m_uClassCode = CLASS_ID;
}

AIAircraftClass48::~AIAircraftClass48()
{
    delete m_pCmdr;
    // Base destructors still run after this body, so no freed pointer is left for them.
    m_pCmdr = nullptr;
}

AIAircraft* AIAircraftClass48::MakeCopy() const
{
    return new AIAircraftClass48(*this);
}
