#pragma once

// Where the world's units are, by square cells of the sea. The scans that can
// find only what lies within a range (a lookout's horizon, a radar's reach, a
// ping's) ask the index for the units near enough and pass over the rest of
// the world, so that a world of many far-apart battles costs each scan about
// what its own battle costs.
//
// The index answers a superset: every unit whose body may lie within the
// range, never fewer. The scans keep their own exact tests, so what they find
// is what a walk over the whole unit table finds, in the same order. It is
// built from the bodies' world positions, and it is built again when any body
// has moved or the unit table has changed since (both are counted), so it is
// never consulted stale.

#include "engine/RVector3.h"

#include <cstdint>

class SUnit;

class SUnitIndex
{
public:
    // Slots of the unit table the index can hold (the world's unit limit).
    static constexpr int CAPACITY = 256;
    // The side of a cell, metres: about a lookout's view of a ship.
    static constexpr float CELL_SIZE = 16000.0f;

    // Units found: one bit for each slot of the unit table.
    struct SFound
    {
        uint64_t aBits[CAPACITY / 64] = {};
        bool Has(int slot) const
        {
            return slot >= 0 && slot < CAPACITY && (aBits[slot >> 6] >> (slot & 63) & 1u) != 0;
        }
        void Add(int slot) { aBits[slot >> 6] |= uint64_t(1) << (slot & 63); }
        // The first slot found at or after slot, or CAPACITY when none.
        int Next(int slot) const;
        int Count() const;
    };

    // Every change of any body's position is counted here; the index built
    // before the change is no longer current. The count only ever grows (it
    // may wrap), so nothing needs resetting between missions.
    static void NoteMoved() { ++s_uMoves; }
    static uint32_t GetMoveCount() { return s_uMoves; }

    // Whether the index still describes this unit table: nothing has moved
    // and the table holds the same units in the same slots.
    bool IsCurrent(SUnit* const* units, int count, uint32_t tableChanges) const;
    // Builds the index from the first count entries of the unit table.
    void Build(SUnit* const* units, int count, uint32_t tableChanges);
    void Invalidate() { m_bBuilt = false; }

    // Adds to found every slot whose unit's body may lie within range metres
    // of at (measured across the sea, x and z), and every slot whose position
    // cannot be placed in a cell: units without a body, bodies carried by
    // another body and positions that are not finite. A range that is not
    // finite finds every slot.
    void Find(const RVector3& at, float range, SFound& found) const;

    // The stamp of the world's state the index was built from; a scan that
    // sees it change while it walks its units goes on over every unit.
    uint64_t GetStamp() const { return m_uStamp; }
    static uint64_t MakeStamp(uint32_t tableChanges)
    {
        return (uint64_t)tableChanges << 32 | (uint64_t)s_uMoves;
    }

    // The farthest horizon any unit of the table may have (the largest
    // SUnit::GetHorizonRangeBound when the index was built).
    float GetHorizonBound() const { return m_fHorizonBound; }
    int GetCount() const { return m_nCount; }
    int GetCellCount() const { return m_nCells; }

private:
    struct SEntry
    {
        int64_t nKey; // the cell: column in the high half, row in the low
        int32_t nSlot;
    };
    struct SCell
    {
        int64_t nKey;
        int32_t nFirst; // the cell's entries: [first, first + count)
        int32_t nCount;
    };
    static int64_t MakeKey(int32_t column, int32_t row)
    {
        return (int64_t)((uint64_t)(uint32_t)column << 32 | (uint32_t)row);
    }
    static int32_t ColumnOf(int64_t key) { return (int32_t)(uint32_t)((uint64_t)key >> 32); }
    static int32_t RowOf(int64_t key) { return (int32_t)(uint32_t)(uint64_t)key; }
    void AddCell(int32_t column, int32_t row, SFound& found) const;

    static uint32_t s_uMoves;

    bool m_bBuilt = false;
    uint64_t m_uStamp = 0;
    int m_nCount = 0;
    float m_fHorizonBound = 0.0f;
    SUnit* m_aUnits[CAPACITY] = {};
    SEntry m_aEntries[CAPACITY] = {};
    int m_nEntries = 0;
    SCell m_aCells[CAPACITY] = {};
    int m_nCells = 0;
    // Slots that every search finds.
    int32_t m_aLoose[CAPACITY] = {};
    int m_nLoose = 0;
};
