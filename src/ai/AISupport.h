#pragma once

#include "world/SGeoPosition.h"

#include <cstdint>

class PFile;
class SUnitGroup;

// One place in a formation: range and bearing from the guide (the bearing
// relative to the guide's heading) and the unit that keeps it (0: free).
struct AIStationEntry
{
    float fDistance;
    float fDistance2;
    float fBearing;
    int32_t nSpare;
    int32_t nUnitId;
};

// A group commander's formation: the guide, the station of every member and
// a reference point whose arrival the group reports once per arming.
class AIStationTable
{
public:
    enum : uint32_t {
        STATION_REFORM = 0x1,
        STATION_PREPARED = 0x10,
        STATION_TRACKING = 0x20,
        STATION_ARMED = 0x40,
    };
    static constexpr int MAX_PREPARED = 50;

    AIStationTable() = default;
    AIStationTable(const AIStationTable&) = delete;
    AIStationTable& operator=(const AIStationTable&) = delete;
    ~AIStationTable() { FreeEntries(); }

    // Readies the table for count stations (1 to 50) under a guide; a table
    // that has at least count entries keeps them as they are.
    bool Prepare(int32_t formationId, int32_t count);
    bool SetEntry(int index, float distance, float bearing, int32_t unitId);
    bool GetEntry(int index, float* distance, float* bearing, int32_t* unitId, int32_t* formationId) const;
    bool FindEntry(int32_t unitId, float* distance, float* bearing, int32_t* formationId, int* index) const;
    int IndexOf(int32_t unitId) const;
    // The unit's station; a unit without one is given the first free entry.
    bool StationFor(int32_t unitId, float* distance, float* bearing, int* index, int32_t* formationId);
    // Writes the unit's entry, taking a free one (the table grows by 4 when
    // none is free); the index written, -1 when none.
    int SetEntryFor(int32_t unitId, float distance1, float distance2, float bearing, int32_t spare);
    int SetStationFor(int32_t unitId, float distance, float bearing);
    bool Grow(int n);
    // Gives every member of the group an entry of its own.
    bool ReserveFor(SUnitGroup* group);
    void DropMembers(SUnitGroup* group);
    void ArmReference(const SGeoPosition& position);
    // True once when the tracked group has come within 1000 m of the armed
    // reference point.
    bool ReferenceReached();
    void FreeEntries();
    int Save(PFile* file) const;
    // Bytes read; -1 for a damaged block.
    int Load(PFile* file);

    int32_t m_nFormationId = -1;
    SUnitGroup* m_pTrackedGroup = nullptr;
    SGeoPosition m_reference;
    AIStationEntry* m_pEntries = nullptr;
    int32_t m_nEntryCount = 0;
    int32_t m_nFormationKind = 0;
    float m_fSpacing = 1000.0f;
    uint32_t m_uFlags = 0;

private:
    int FirstFree() const;
    // Count zeroed entries in place of the old ones; false when none could be
    // had.
    bool Allocate(int32_t count);
};

// The sixteen best targets, by weight (highest first) and at equal weight by
// range (nearest first).
class AIRankTable
{
public:
    static constexpr int SIZE = 16;
    struct Entry
    {
        int32_t nId;
        float fWeight;
        float fRange;
    };

    void Insert(int32_t id, float weight, float range);
    int32_t GetId(int index) const;

    Entry m_aEntries[SIZE] = {};
};

// Range and bearing from one position to another, the bearing taken relative
// to a heading and wrapped to [0, 2pi).
void RelativeRangeBearing(
    const SGeoPosition& from, const SGeoPosition& to, double heading, double* bearing, double* range);
