/*
 * Builds, copies, saves and loads the radio, the bridge and the decks, thin systems that lean on
 * SSystem for most of their work. The radio adds a range and the time it last sent. The bridge and
 * the decks add no saved values and answer a hit only by catching fire. Each Store writes the base
 * block first, then its own values, and closes with the size; each Load reads in the same order,
 * so the two must change together.
 */
#include "systems/SCommunication.h"

#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>

namespace {

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

// Floats read from a block must be numbers.
int ReadFinite(PFile* file, float* out, const char* what)
{
    // A bad value becomes 0, yet the bytes read are still counted, so the size check at the end of
    // Load holds.
    const int n = ReadBigEndian(file, out);
    if (!std::isfinite(*out)) {
        STATE_READ_FAULT(file, what);
        *out = 0.0f;
    }
    return n;
}

} // namespace

// ---- Radio ---------------------------------------------------------------------------

SCommunication::SCommunication()
{
    m_uCategory = SYSTEM_CAT_COMM;
    m_uType = COMM_TYPE_RADIO;
    // A new radio counts as having last sent 1000 s ago: built at world time 50, it holds -950.
    m_fLastSendTime = Now() - 1000.0f;
}

SCommunication::SCommunication(uint32_t type, UProfile* systemProfile, SUnit* unit)
    : SSystem(SYSTEM_CAT_COMM, type, unit)
{
    // The range starts as the default, and the member changes only after a successful read of a
    // finite number. With no profile, the 1,000,000 stays.
    float range = m_fNominalRange;
    if (systemProfile && systemProfile->GetFloat("SENSOR", "NominalRange", &range, m_fNominalRange)
        && std::isfinite(range))
        m_fNominalRange = range;
    m_fLastSendTime = Now() - 1000.0f;
}

// The copy keeps the source's last transmission time and is not set back 1000 s as a new radio is.
SCommunication::SCommunication(const SCommunication& source, SUnit* unit)
    : SSystem(source, unit)
    , m_fNominalRange(source.m_fNominalRange)
    , m_fLastSendTime(source.m_fLastSendTime)
{
}

int SCommunication::Store(PFile* file)
{
    int n = SSystem::Store(file);
    n += WriteBigEndian32(file, &m_fNominalRange);
    n += WriteBigEndian32(file, &m_fLastSendTime);
    return WriteStateSize(file, n);
}

int SCommunication::Load(PFile* file)
{
    int n = SSystem::Load(file);
    n += ReadFinite(file, &m_fNominalRange, "radio range is not a number");
    n += ReadFinite(file, &m_fLastSendTime, "radio transmission time is not a number");
    return STATE_READ_SIZE(file, n);
}

// ---- Bridge --------------------------------------------------------------------------

SBridge::SBridge()
{
    m_uCategory = SYSTEM_CAT_HULL;
    m_uType = HULL_TYPE_BRIDGE;
}

SBridge::SBridge(SUnit* unit)
    : SSystem(SYSTEM_CAT_HULL, HULL_TYPE_BRIDGE, unit)
{
}

SBridge::SBridge(const SBridge& source, SUnit* unit)
    : SSystem(source, unit)
{
}

bool SBridge::Reset()
{
    if (m_pSubObject)
        m_pSubObject->SetMass(10.0f);
    // The result of the bind is dropped, so Reset reports only what the base reset returns.
    BindModelNode("Bridge??");
    const bool ok = SSystem::Reset();
    // Set after the base reset, so this rate is the last one written here.
    SetUpdateRate(1.0f / 300.0f);
    return ok;
}

bool SBridge::BindModelNode(const char* name)
{
    return BindToBoundsNode(name, "data_bridge_bound", BodyPoint(0.0f, 0.5f, 0.0f));
}

void SBridge::ApplyHit(int area, int, int)
{
    // The bridge burns but loses no condition; a boat's bridge (the generic
    // submarine's) is too small to catch.
    if ((area == 5 || area == 6) && !(m_pUnit && m_pUnit->GetType() == UNIT_CAT_SUBMARINE))
        StartFire();
}

int SBridge::Store(PFile* file)
{
    return WriteStateSize(file, SSystem::Store(file));
}

int SBridge::Load(PFile* file)
{
    return STATE_READ_SIZE(file, SSystem::Load(file));
}

// ---- Decks ---------------------------------------------------------------------------

SDeck::SDeck()
{
    m_uCategory = SYSTEM_CAT_HULL;
    m_uType = HULL_TYPE_DECK;
}

// The test looks at the unit's deck list as it stands now, so the first deck has to be on that
// list before the second is built. Without a unit the deck stays a plain one.
SDeck::SDeck(SUnit* unit)
    : SSystem(SYSTEM_CAT_HULL, HULL_TYPE_DECK, unit)
{
    // A carrier's first deck is its flight deck.
    if (unit && unit->GetType() == UNIT_TYPE_CARRIER && !unit->m_pDecks)
        m_uType = HULL_TYPE_FLIGHT_DECK;
}

// The flight deck test is not run again for a copy, whose unit may already have decks.
SDeck::SDeck(const SDeck& source, SUnit* unit)
    : SSystem(source, unit)
{
}

// Narrower than the bridge, which also burns on area 5.
void SDeck::ApplyHit(int area, int, int)
{
    if (area == 6)
        StartFire();
}

int SDeck::Store(PFile* file)
{
    return WriteStateSize(file, SSystem::Store(file));
}

int SDeck::Load(PFile* file)
{
    return STATE_READ_SIZE(file, SSystem::Load(file));
}
