/*
 * Keeps formation stations by unit id, ranks candidates by weight and range, and works out
 * bearings relative to a heading. A station table owns one array in which unit id 0 marks a free
 * slot; searching, claiming, growing and dropping all rest on that mark. Stations are laid out by
 * Prepare and SetEntry, then units claim them through StationFor, or get their own through
 * SetEntryFor. Arrival is a separate cycle: ArmReference sets a point and ReferenceReached answers
 * for it once. The rank table is a fixed array kept in order by each insertion.
 */
#include "ai/AISupport.h"

#include "ai/AIObject.h"
#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <cmath>
#include <new>

namespace {

// Size of one saved entry: distance, bearing and unit id, four bytes each. Load divides the bytes
// left by it, so 120 bytes allow a count of 10 at most.
constexpr int ENTRY_BYTES = 12;

} // namespace

// ---------------------------------------------------------------- AIStationTable

bool AIStationTable::Allocate(int32_t count)
{
    // The old entries go first, so a zero count or a failed allocation leaves an empty table, not
    // a stale one.
    FreeEntries();
    if (count <= 0)
        return true;
    m_pEntries = new (std::nothrow) AIStationEntry[count]();
    if (!m_pEntries)
        return false;
    m_nEntryCount = count;
    return true;
}

bool AIStationTable::Prepare(int32_t formationId, int32_t count)
{
    if (count < 1 || count > MAX_PREPARED)
        return false;
    // An array that is already big enough stays with its contents; a larger count replaces it and
    // discards the old entries.
    if (count > m_nEntryCount && !Allocate(count))
        return false;
    m_nFormationId = formationId;
    m_pTrackedGroup = nullptr;
    m_uFlags = (m_uFlags & ~STATION_TRACKING) | STATION_PREPARED;
    return true;
}

bool AIStationTable::SetEntry(int index, float distance, float bearing, int32_t unitId)
{
    if (index < 0 || index >= m_nEntryCount)
        return false;
    m_pEntries[index] = { distance, distance, bearing, 0, unitId };
    return true;
}

bool AIStationTable::GetEntry(
    int index, float* distance, float* bearing, int32_t* unitId, int32_t* formationId) const
{
    if (index < 0 || index >= m_nEntryCount)
        return false;
    *distance = m_pEntries[index].fDistance;
    *bearing = m_pEntries[index].fBearing;
    *unitId = m_pEntries[index].nUnitId;
    *formationId = m_nFormationId;
    return true;
}

bool AIStationTable::FindEntry(
    int32_t unitId, float* distance, float* bearing, int32_t* formationId, int* index) const
{
    // Callers that want only some of the answers pass null for the rest.
    const int i = IndexOf(unitId);
    // For a unit without an entry the distance, bearing and formation answers become 0, but index
    // keeps the caller's value.
    const bool found = i >= 0;
    if (distance)
        *distance = found ? m_pEntries[i].fDistance : 0.0f;
    if (bearing)
        *bearing = found ? m_pEntries[i].fBearing : 0.0f;
    if (formationId)
        *formationId = found ? m_nFormationId : 0;
    if (found && index)
        *index = i;
    return found;
}

int AIStationTable::IndexOf(int32_t unitId) const
{
    for (int i = 0; i < m_nEntryCount; ++i)
        if (m_pEntries[i].nUnitId == unitId)
            return i;
    return -1;
}

int AIStationTable::FirstFree() const
{
    return IndexOf(0);
}

bool AIStationTable::StationFor(
    int32_t unitId, float* distance, float* bearing, int* index, int32_t* formationId)
{
    // A unit that has a slot keeps it, so repeated calls give the same station. A new unit takes
    // the first free slot by writing its id there and inherits the distance and bearing already
    // laid out. A full table is not grown here; the call fails.
    int i = IndexOf(unitId);
    if (i < 0) {
        i = FirstFree();
        if (i < 0)
            return false;
        m_pEntries[i].nUnitId = unitId;
    }
    *distance = m_pEntries[i].fDistance;
    *bearing = m_pEntries[i].fBearing;
    *index = i;
    *formationId = m_nFormationId;
    return true;
}

int AIStationTable::SetEntryFor(
    int32_t unitId, float distance1, float distance2, float bearing, int32_t spare)
{
    int i = IndexOf(unitId);
    if (i < 0) {
        // Growth comes only when no slot is free: a full table of 6 becomes 10, and the second
        // search then finds slot 6.
        if (FirstFree() < 0)
            Grow(4);
        i = FirstFree();
        if (i < 0)
            return -1;
    }
    m_pEntries[i] = { distance1, distance2, bearing, spare, unitId };
    return i;
}

int AIStationTable::SetStationFor(int32_t unitId, float distance, float bearing)
{
    return SetEntryFor(unitId, distance, distance, bearing, 0);
}

// Old entries keep their indices and the new free ones follow, so an index held by a caller stays
// good, but a pointer into the array does not.
bool AIStationTable::Grow(int n)
{
    if (n < 1)
        return false;
    const int32_t count = m_nEntryCount + n;
    AIStationEntry* pNewList = new (std::nothrow) AIStationEntry[count]();
    if (pNewList == NULL)
        FatalError(-1, "(pNewList==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    for (int i = 0; i < m_nEntryCount; ++i)
        pNewList[i] = m_pEntries[i];
    delete[] m_pEntries;
    m_pEntries = pNewList;
    m_nEntryCount = count;
    return true;
}

bool AIStationTable::ReserveFor(SUnitGroup* group)
{
    if (!group || !m_pEntries || group->GetUnitCount() < 1 || !group->GetFirstMember())
        return false;
    // Members are counted along the same sibling chain that the claiming loop walks, so the room
    // made matches the ids written. Five members with two free slots grow the table by three.
    int members = 0;
    for (SUnit* u = group->GetFirstMember(); u; u = u->GetGroupSibling())
        ++members;
    int free = 0;
    for (int i = 0; i < m_nEntryCount; ++i)
        if (m_pEntries[i].nUnitId == 0)
            ++free;
    if (members > free)
        Grow(members - free);
    for (SUnit* u = group->GetFirstMember(); u; u = u->GetGroupSibling()) {
        // Searched afresh for each member, because writing the id has just used up the previous
        // free slot.
        const int i = FirstFree();
        if (i >= 0)
            m_pEntries[i].nUnitId = u->GetID();
    }
    return true;
}

void AIStationTable::DropMembers(SUnitGroup* group)
{
    if (!group)
        return;
    for (SUnit* u = group->GetFirstMember(); u; u = u->GetGroupSibling()) {
        const int i = IndexOf(u->GetID());
        // Id 0 frees the slot without moving the others. Its distance and bearing are wiped too,
        // so the next unit to claim it starts from zero.
        if (i >= 0)
            m_pEntries[i] = { 0.0f, 0.0f, 0.0f, 0, 0 };
    }
}

void AIStationTable::ArmReference(const SGeoPosition& position)
{
    // Without tracking the point is ignored, and the earlier reference stays.
    if (!(m_uFlags & STATION_TRACKING))
        return;
    m_reference = position;
    m_uFlags |= STATION_ARMED;
}

bool AIStationTable::ReferenceReached()
{
    if ((m_uFlags & (STATION_TRACKING | STATION_ARMED)) != (STATION_TRACKING | STATION_ARMED)
        || !m_pTrackedGroup)
        return false;
    // Squared distances are compared, so the limit is 1000: at 999 the group has arrived, at
    // exactly 1000 it has not.
    if (m_pTrackedGroup->GetPosition().GetDistanceSquared2D(m_reference) >= 1000000.0)
        return false;
    // Disarmed on arrival, so later calls answer false until ArmReference sets a point again.
    m_uFlags &= ~STATION_ARMED;
    return true;
}

void AIStationTable::FreeEntries()
{
    delete[] m_pEntries;
    m_pEntries = nullptr;
    m_nEntryCount = 0;
}

int AIStationTable::Save(PFile* file) const
{
    int n = WriteBigEndian32(file, m_nFormationId);
    n += WriteBigEndian32(file, m_nEntryCount);
    n += WriteBigEndian32(file, &m_fSpacing);
    n += WriteBigEndian32(file, m_uFlags);
    n += WriteBigEndian32(file, m_nFormationKind);
    const float lon = (float)m_reference.GetLongitude(), lat = (float)m_reference.GetLatitude();
    n += WriteBigEndian32(file, &lon);
    n += WriteBigEndian32(file, &lat);
    // The group is written as its id, 0 for none, and Load looks it up again in the world. The
    // order of these fields must match Load.
    n += WriteBigEndian32(file, m_pTrackedGroup ? m_pTrackedGroup->GetID() : 0);
    for (int i = 0; i < m_nEntryCount; ++i) {
        n += WriteBigEndian32(file, &m_pEntries[i].fDistance);
        n += WriteBigEndian32(file, &m_pEntries[i].fBearing);
        n += WriteBigEndian32(file, m_pEntries[i].nUnitId);
    }
    return n;
}

int AIStationTable::Load(PFile* file)
{
    FreeEntries();
    int32_t id = 0, count = 0, kind = 0, groupId = 0;
    uint32_t flags = 0;
    float spacing = 0.0f, lon = 0.0f, lat = 0.0f;
    // The header goes into locals first, so one that fails the checks below leaves the other
    // members as they were, with the entries already freed.
    int n = ReadBigEndian(file, &id);
    n += ReadBigEndian(file, &count);
    n += ReadBigEndian(file, &spacing);
    n += ReadBigEndian(file, &flags);
    n += ReadBigEndian(file, &kind);
    n += ReadBigEndian(file, &lon);
    n += ReadBigEndian(file, &lat);
    n += ReadBigEndian(file, &groupId);
    // A table that grew past the prepared maximum comes back whole; the
    // count is bounded by the bytes that hold its entries.
    if (count < 0 || (uint32_t)count > StateBytesLeft(file) / ENTRY_BYTES || !std::isfinite(spacing)
        || !std::isfinite(lon) || !std::isfinite(lat)) {
        STATE_READ_FAULT(file, "station table");
        return -1;
    }
    if (!Allocate(count)) {
        STATE_READ_FAULT(file, "station table memory");
        return -1;
    }
    m_nFormationId = id;
    m_fSpacing = spacing;
    m_nFormationKind = kind;
    m_pTrackedGroup = nullptr;
    m_reference.SetLongitude(lon);
    m_reference.SetLatitude(lat);
    if (groupId != 0 && g_pWorld)
        m_pTrackedGroup = g_pWorld->FindGroup(groupId);
    // The table goes on as it was saved: a group tracking its reference
    // still reports its arrival, and the game saved again holds the same
    // flags. Tracking a group that is no longer there is dropped.
    m_uFlags = m_pTrackedGroup ? flags : (flags & ~STATION_TRACKING);
    for (int i = 0; i < count; ++i) {
        float distance = 0.0f, bearing = 0.0f;
        int32_t unitId = 0;
        n += ReadBigEndian(file, &distance);
        n += ReadBigEndian(file, &bearing);
        n += ReadBigEndian(file, &unitId);
        if (!std::isfinite(distance) || !std::isfinite(bearing)) {
            STATE_READ_FAULT(file, "station entry");
            FreeEntries();
            return -1;
        }
        // SetEntry puts the one saved distance in both distance fields and zeroes the spare word,
        // as neither the second distance nor the spare is saved.
        SetEntry(i, distance, bearing, unitId);
    }
    return StateReadFailed(file) ? -1 : n;
}

// ---------------------------------------------------------------- AIRankTable

void AIRankTable::Insert(int32_t id, float weight, float range)
{
    // Heavier entries come first, and free slots stay at the end. With equal weights at ranges 10
    // and 30, a new range of 20 goes between them; an equal range goes behind the one already
    // there.
    int at = -1;
    for (int i = 0; i < SIZE && at < 0; ++i) {
        const Entry& e = m_aEntries[i];
        if (e.nId == 0 || e.fWeight < weight) {
            at = i;
        } else if (e.fWeight == weight) {
            // Among equal weights the nearer goes first.
            for (int j = i; j < SIZE; ++j) {
                const Entry& f = m_aEntries[j];
                if (f.nId == 0 || f.fWeight != weight || f.fRange > range) {
                    at = j;
                    break;
                }
            }
            break;
        }
    }
    // No place was found, so the table is full of entries that rank at least as high and the new
    // one is dropped.
    if (at < 0)
        return;
    // Shifted from the end backwards so that no entry is overwritten before it is copied; in a
    // full table the last one falls out.
    for (int k = SIZE - 1; k > at; --k)
        m_aEntries[k] = m_aEntries[k - 1];
    m_aEntries[at] = { id, weight, range };
}

int32_t AIRankTable::GetId(int index) const
{
    // A bad index and an unused slot both answer 0, so a caller can stop at the first 0.
    return (index < 0 || index >= SIZE) ? 0 : m_aEntries[index].nId;
}

// ---------------------------------------------------------------- geometry

void RelativeRangeBearing(
    const SGeoPosition& from, const SGeoPosition& to, double heading, double* bearing, double* range)
{
    double b = 0.0, r = 0.0;
    from.GetRangeAndBearing(to, &r, &b);
    b -= heading;
    // Wraps the angle in radians into 0 up to a full turn. Floor also handles negatives: -0.5
    // gives -1 turn, and taking that away yields about 5.78.
    b -= std::floor(b / 6.283185307179586) * 6.283185307179586;
    *bearing = b;
    *range = r;
}
