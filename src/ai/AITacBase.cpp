/*
 * Builds a base from a profile section, keeps its list of sightings and writes and restores its
 * state in a saved game. The profile reader fills in commander, position, odds and group ids once,
 * and the watch then works from those fields. In a saved game times are kept relative to the world
 * clock, and units and groups as ids, which the loader looks up in the world again. Save and
 * Load(PFile*) must walk the same fields in the same order.
 */
#include "ai/AITacBase.h"

#include "ai/AICommander.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cmath>
#include <cstdlib>
#include <strings.h>

namespace {

// The side names match in either letter case. Other text is read as a decimal number, so "2" gives
// the same side as "AXIS", and a word that is neither name gives 0.
int32_t ParseAlignment(const char* text)
{
    if (!strcasecmp(text, "ALLIES"))
        return 1;
    if (!strcasecmp(text, "AXIS"))
        return 2;
    return (int32_t)std::strtol(text, nullptr, 10);
}

// Up to three group ids from a list: items above 0 in order.
void ReadGroupIds(UProfile* profile, const char* section, const char* key, int32_t* ids)
{
    char text[256];
    // A missing or empty key leaves the slots as the caller had them, which is -1 in a new base.
    if (!profile->GetString(section, key, text, "", (int)sizeof text) || !text[0])
        return;
    int slot = 0;
    // The slot moves on just for an id above 0, so the items 0, 12, -1, 7 store 12 and 7 and leave
    // the third slot untouched. The limit of 64 ends the scan of a long list that holds few usable
    // ids.
    for (int i = 0; slot < AITacBase::GROUP_SLOTS && i < 64; ++i) {
        char item[64];
        if (!profile->GetListItem(text, i, item, (int)sizeof item))
            break;
        const int32_t id = (int32_t)std::strtol(item, nullptr, 10);
        if (id > 0)
            ids[slot++] = id;
    }
}

bool AnySet(const int32_t* ids)
{
    for (int i = 0; i < AITacBase::GROUP_SLOTS; ++i)
        if (ids[i] > 0)
            return true;
    return false;
}

} // namespace

AITacBase::~AITacBase()
{
    ClearSightings();
}

void AITacBase::ClearSightings()
{
    while (m_pSightings) {
        // The link is read before its node is freed. The unit and group a sighting points at are
        // left alone.
        AIBaseSighting* next = m_pSightings->m_pNext;
        delete m_pSightings;
        m_pSightings = next;
    }
}

int AITacBase::CountSightings() const
{
    int n = 0;
    for (const AIBaseSighting* s = m_pSightings; s; s = s->m_pNext)
        ++n;
    return n;
}

AIBaseSighting* AITacBase::AppendSighting()
{
    AIBaseSighting* s = new AIBaseSighting();
    // Walking the links rather than the nodes makes an empty list the same case as a filled one.
    // The list keeps the new node, so the caller must not delete it.
    AIBaseSighting** tail = &m_pSightings;
    while (*tail)
        tail = &(*tail)->m_pNext;
    *tail = s;
    return s;
}

bool AITacBase::Load(UProfile* profile, const char* section, AICommander* commander, int32_t side)
{
    if (!profile || !section || !commander)
        return false;
    char alignment[64];
    if (!profile->GetString(section, "Alignment", alignment, "", (int)sizeof alignment) || !alignment[0])
        return false;
    // A base of the other side counts but stays empty.
    if (ParseAlignment(alignment) != side)
        return true;
    // Commander and side are set only past the alignment test. Update returns at once for a base
    // without a commander.
    m_pCmdr = commander;
    m_nSide = side;
    double longitude = 0.0, latitude = 1.0;
    if (!profile->GetDoublePair(section, "Location", &longitude, &latitude, 1.0)) {
        // Both values are set again, so that nothing a failed read left in one of them is used.
        longitude = 0.0;
        latitude = 1.0;
    }
    m_position.SetLongitude(longitude);
    m_position.SetLatitude(latitude);
    float radius = 10000.0f;
    profile->GetFloat(section, "AirRadius", &radius, 10000.0f);
    // Kept squared because Sight compares it with a squared distance: a radius of 10000 is stored
    // as 100000000.
    m_dAirRadiusSq = (double)radius * radius;
    profile->GetFloat(section, "AirProbability", &m_fAirProbability, 0.05f);
    // The default is a quarter of the air probability just read, so that key must be read first.
    // With neither key given the two are 0.05 and 0.0125.
    profile->GetFloat(section, "SubProbability", &m_fSubProbability, m_fAirProbability * 0.25f);
    float minutes = 6.0f;
    profile->GetFloat(section, "Timer", &minutes, 6.0f);
    m_fPeriod = minutes * 60.0f;
    bool flag = false;
    if (profile->GetBool(section, "OneShot", &flag, false) && flag)
        m_uBaseFlags |= BASE_ONE_SHOT;
    // Cleared so that the OneShot answer cannot stand in for NightAir.
    flag = false;
    if (profile->GetBool(section, "NightAir", &flag, false) && flag)
        m_uBaseFlags |= BASE_NIGHT_AIR;
    ReadGroupIds(profile, section, "Group", m_aGroupIds);
    ReadGroupIds(profile, section, "AirSupport", m_aAirSupportIds);
    ReadGroupIds(profile, section, "Resupply", m_aResupplyIds);
    // A base with support lists but no "Group" list answers requests and does not watch. With both
    // kinds of list it does both.
    if (AnySet(m_aAirSupportIds) || AnySet(m_aResupplyIds)) {
        m_uBaseFlags |= BASE_HAS_SUPPORT;
        if (!AnySet(m_aGroupIds))
            m_uBaseFlags |= BASE_REQUESTS_ONLY;
    }
    // The first watch falls one full period after loading, not at once.
    m_fNextUpdate = (g_pWorld ? g_pWorld->GetTime() : 0.0f) + m_fPeriod;
    return true;
}

// Sight folds this over a group one unit at a time, so the order counts: a merchant and then a
// carrier give 2 and then 3, a carrier and then a merchant end at 2.
int32_t AITacBase::ClassifySighting(int32_t sightingClass, uint32_t typeCode)
{
    if ((typeCode & UNIT_CAT_MASK) == UNIT_CAT_SUBMARINE)
        return 6;
    switch (typeCode) {
    case 0x401000: // PC
    case 0x402000: // CORVETTE
    case 0x403000: // FRIGATE
    case 0x404000: // ESCORT
    case 0x405000: // DESTROYER
    case 0x406000: // MINESWEEPER
    case 0x407000: // LT_CRUISER
    case 0x408000: // CRUISER
    case 0x40A000: // BATTLECRUISER
    case 0x40B000: // BATTLESHIP
        if (sightingClass == 0 || sightingClass == 1 || sightingClass == 4)
            return 4;
        // A warship leaves a class set earlier by merchants, carriers or landing craft as it is.
        if (sightingClass == 2 || sightingClass == 3 || sightingClass == 5 || sightingClass == 6)
            return sightingClass;
        return 3;
    case UNIT_TYPE_CARRIER:
        return 3;
    case UNIT_TYPE_REPLENISHMENT:
    case UNIT_TYPE_MERCHANT:
    case UNIT_TYPE_TANKER:
    case 0x410000: // MINELAYER
        return 2;
    case UNIT_TYPE_LANDING:
        return sightingClass == 0 ? 5 : 6;
    // Other types add nothing, so a group made up of them stays at class 0.
    default:
        return sightingClass;
    }
}

void AITacBase::SetOwnUnit(SUnit* unit)
{
    m_pOwnUnit = unit;
    m_nOwnUnitId = unit ? unit->GetID() : -1;
}

void AITacBase::ForgetUnit(int32_t id)
{
    // Just the pointer is dropped. The id stays, so that Watch still knows the base depends on a
    // unit and TakeUnit can recognise it later.
    if (m_nOwnUnitId != -1 && id == m_nOwnUnitId)
        m_pOwnUnit = nullptr;
    // A sighting never points at a unit that has left the world.
    for (AIBaseSighting* s = m_pSightings; s; s = s->m_pNext)
        if (s->m_pFirstUnit && s->m_nUnitId == id)
            s->m_pFirstUnit = nullptr;
}

void AITacBase::TakeUnit(SUnit* unit)
{
    if (unit && m_nOwnUnitId != -1 && unit->GetID() == m_nOwnUnitId)
        m_pOwnUnit = unit;
}

// ---------------------------------------------------------------- state block

int AITacBase::Save(PFile* file)
{
    const float now = g_pWorld ? g_pWorld->GetTime() : 0.0f;
    // The part before the sightings comes to BLOCK_BYTES: 23 values of four bytes and one double
    // of eight make 100.
    int n = WriteBigEndian32(file, m_nSide);
    const float longitude = (float)m_position.GetLongitude();
    const float latitude = (float)m_position.GetLatitude();
    n += WriteBigEndian32(file, &longitude);
    n += WriteBigEndian32(file, &latitude);
    n += WriteBigEndian32(file, m_nOwnUnitId);
    n += WriteBigEndian32(file, (uint32_t)(m_pOwnUnit ? 1 : 0));
    n += WriteStateDouble(file, m_dAirRadiusSq);
    // The time left is stored, not the due time: due at 500 with the clock at 380 saves 120. An
    // overdue watch saves 0 and is due as soon as it is loaded.
    const float left = m_fNextUpdate > now ? m_fNextUpdate - now : 0.0f;
    n += WriteBigEndian32(file, &left);
    n += WriteBigEndian32(file, &m_fPeriod);
    n += WriteBigEndian32(file, &m_fAccumulated);
    n += WriteBigEndian32(file, &m_fAirProbability);
    n += WriteBigEndian32(file, &m_fSubProbability);
    n += WriteBigEndian32(file, m_uBaseFlags);
    for (int i = 0; i < GROUP_SLOTS; ++i) {
        n += WriteBigEndian32(file, m_aGroupIds[i]);
        n += WriteBigEndian32(file, m_aAirSupportIds[i]);
        n += WriteBigEndian32(file, m_aResupplyIds[i]);
    }
    n += WriteBigEndian32(file, m_aSpare[0]);
    n += WriteBigEndian32(file, m_aSpare[1]);
    n += WriteBigEndian32(file, (uint32_t)CountSightings());
    for (const AIBaseSighting* s = m_pSightings; s; s = s->m_pNext) {
        n += WriteBigEndian32(file, s->m_nSeenNow);
        n += WriteBigEndian32(file, s->m_nSeenLast);
        n += WriteBigEndian32(file, s->m_uFlags);
        n += WriteBigEndian32(file, s->m_nSpare);
        n += WriteBigEndian32(file, s->m_nClass);
        // By the ids kept with the sighting: its group or first unit may
        // have left the world since the last watch.
        n += WriteBigEndian32(file, s->m_nGroupId);
        n += WriteBigEndian32(file, s->m_nUnitId);
    }
    return n;
}

int AITacBase::Load(PFile* file)
{
    // Cleared first, because the sightings read below are appended to the list.
    ClearSightings();
    m_pOwnUnit = nullptr;
    int n = ReadBigEndian(file, &m_nSide);
    float longitude = 0.0f, latitude = 0.0f;
    n += ReadBigEndian(file, &longitude);
    n += ReadBigEndian(file, &latitude);
    n += ReadBigEndian(file, &m_nOwnUnitId);
    uint32_t present = 0;
    n += ReadBigEndian(file, &present);
    n += ReadStateDouble(file, &m_dAirRadiusSq);
    float left = 0.0f;
    n += ReadBigEndian(file, &left);
    n += ReadBigEndian(file, &m_fPeriod);
    n += ReadBigEndian(file, &m_fAccumulated);
    n += ReadBigEndian(file, &m_fAirProbability);
    n += ReadBigEndian(file, &m_fSubProbability);
    n += ReadBigEndian(file, &m_uBaseFlags);
    for (int i = 0; i < GROUP_SLOTS; ++i) {
        n += ReadBigEndian(file, &m_aGroupIds[i]);
        n += ReadBigEndian(file, &m_aAirSupportIds[i]);
        n += ReadBigEndian(file, &m_aResupplyIds[i]);
    }
    n += ReadBigEndian(file, &m_aSpare[0]);
    n += ReadBigEndian(file, &m_aSpare[1]);
    uint32_t count = 0;
    n += ReadBigEndian(file, &count);
    if (StateReadFailed(file))
        return -1;
    const float floats[]
        = { longitude, latitude, left, m_fPeriod, m_fAccumulated, m_fAirProbability, m_fSubProbability };
    // A NaN in the time left would make the clock test in Update fail on each call, and the watch
    // would then run every time.
    for (float f : floats)
        if (!std::isfinite(f)) {
            STATE_READ_FAULT(file, "base value");
            return -1;
        }
    if (!std::isfinite(m_dAirRadiusSq) || present > 1) {
        STATE_READ_FAULT(file, "base value");
        return -1;
    }
    // Checked before a node is allocated: the count must fit the world's group limit, and the
    // bytes left must hold 28 for each, so 10 sightings need 280.
    if (count > (uint32_t)WORLD_GROUP_MAX || (uint64_t)count * SIGHTING_BYTES > StateBytesLeft(file)) {
        STATE_READ_FAULT(file, "base sighting count");
        return -1;
    }
    m_position.SetLongitude(longitude);
    m_position.SetLatitude(latitude);
    const float now = g_pWorld ? g_pWorld->GetTime() : 0.0f;
    m_fNextUpdate = now + left;
    // A unit that is not found leaves the pointer null, while its id stays for TakeUnit.
    if (present && g_pWorld)
        m_pOwnUnit = g_pWorld->FindUnit(m_nOwnUnitId);
    for (uint32_t i = 0; i < count; ++i) {
        AIBaseSighting* s = AppendSighting();
        n += ReadBigEndian(file, &s->m_nSeenNow);
        n += ReadBigEndian(file, &s->m_nSeenLast);
        n += ReadBigEndian(file, &s->m_uFlags);
        n += ReadBigEndian(file, &s->m_nSpare);
        n += ReadBigEndian(file, &s->m_nClass);
        n += ReadBigEndian(file, &s->m_nGroupId);
        n += ReadBigEndian(file, &s->m_nUnitId);
        if (g_pWorld) {
            s->m_pGroup = g_pWorld->FindGroup(s->m_nGroupId);
            s->m_pFirstUnit = g_pWorld->FindUnit(s->m_nUnitId);
        }
    }
    // A list cut short is dropped whole rather than kept half read.
    if (StateReadFailed(file)) {
        ClearSightings();
        return -1;
    }
    return n;
}
