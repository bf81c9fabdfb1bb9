/*
 * Sorts the slots of the unit table by sea cell, so that a range search reads only the cells it
 * may touch. Build copies the table, sorts the placeable units by cell key and records each
 * occupied cell as one run of entries; the rest go on a loose list. Find adds the loose slots and
 * the runs in range to a bit set, which Next walks in table order. IsCurrent must hold, or Build
 * must run again, before Find's answer fits the world.
 */
#include "world/SUnitIndex.h"

#include "world/SObject.h"
#include "world/SUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

uint32_t SUnitIndex::s_uMoves = 0;

namespace {

// Positions farther out than this are not placed in cells (their cell
// numbers would not fit); every search finds them.
constexpr double c_dFarthest = 1.0e9;

// A range is widened by this much before the cells are chosen, so that a
// distance the scans compute in floats just inside their range is never just
// outside the cells.
double Widened(float range)
{
    // 16000 becomes 16002.6. An infinite or NaN range stays so, and Find tests for it.
    return (double)range * 1.0001 + 1.0;
}

int32_t CellOf(double v)
{
    // Rounds down rather than towards zero, so that -1 falls in cell -1 and cell 0 is no wider
    // than the others.
    return (int32_t)std::floor(v / (double)SUnitIndex::CELL_SIZE);
}

bool Placeable(double v)
{
    return std::isfinite(v) && std::fabs(v) < c_dFarthest;
}

} // namespace

int SUnitIndex::SFound::Next(int slot) const
{
    if (slot < 0)
        slot = 0;
    while (slot < CAPACITY) {
        // The shift drops the slots before the start: from slot 70, bit 10 of word 1 moves to bit
        // 4, giving 74. A zero word must be skipped, since counting its trailing zeros is
        // undefined.
        const uint64_t word = aBits[slot >> 6] >> (slot & 63);
        if (word)
            return slot + __builtin_ctzll(word);
        slot = (slot | 63) + 1;
    }
    return CAPACITY;
}

int SUnitIndex::SFound::Count() const
{
    int n = 0;
    for (uint64_t w : aBits)
        n += __builtin_popcountll(w);
    return n;
}

bool SUnitIndex::IsCurrent(SUnit* const* units, int count, uint32_t tableChanges) const
{
    // The count is compared before the memory: the stored one is at most CAPACITY, so the
    // comparison stays inside the copied table.
    return m_bBuilt && m_uStamp == MakeStamp(tableChanges) && m_nCount == count
        && std::memcmp(m_aUnits, units, sizeof(SUnit*) * (size_t)count) == 0;
}

void SUnitIndex::Build(SUnit* const* units, int count, uint32_t tableChanges)
{
    m_nCount = std::max(0, std::min(count, CAPACITY));
    m_nEntries = 0;
    m_nLoose = 0;
    m_nCells = 0;
    m_fHorizonBound = 0.0f;
    for (int i = 0; i < m_nCount; ++i) {
        SUnit* u = units[i];
        m_aUnits[i] = u;
        if (!u)
            continue;
        // Taken before the position tests, so that loose units count towards the bound too.
        m_fHorizonBound = std::max(m_fHorizonBound, u->GetHorizonRangeBound());
        SObject* body = u->GetPhysicsObject();
        if (!body || body->GetParent()) {
            m_aLoose[m_nLoose++] = i;
            continue;
        }
        const RVector3& p = body->GetWorldPosition();
        if (!Placeable(p.x) || !Placeable(p.z)) {
            m_aLoose[m_nLoose++] = i;
            continue;
        }
        m_aEntries[m_nEntries++] = { MakeKey(CellOf(p.x), CellOf(p.z)), i };
    }
    // AddCell's binary search needs this key order, and equal keys must lie side by side to form
    // one run.
    std::sort(m_aEntries, m_aEntries + m_nEntries, [](const SEntry& a, const SEntry& b) {
        return a.nKey != b.nKey ? a.nKey < b.nKey : a.nSlot < b.nSlot;
    });
    for (int i = 0; i < m_nEntries; ++i) {
        // A new key opens a cell: keys 5, 5, 9 give a run of 2 from entry 0 and a run of 1 from
        // entry 2.
        if (m_nCells == 0 || m_aCells[m_nCells - 1].nKey != m_aEntries[i].nKey)
            m_aCells[m_nCells++] = { m_aEntries[i].nKey, i, 0 };
        ++m_aCells[m_nCells - 1].nCount;
    }
    // Reading the positions moved nothing, so the stamp is taken after them.
    m_uStamp = MakeStamp(tableChanges);
    m_bBuilt = true;
}

void SUnitIndex::AddCell(int32_t column, int32_t row, SFound& found) const
{
    const int64_t key = MakeKey(column, row);
    const SCell* end = m_aCells + m_nCells;
    const SCell* c
        = std::lower_bound(m_aCells, end, key, [](const SCell& a, int64_t k) { return a.nKey < k; });
    if (c == end || c->nKey != key)
        return;
    for (int i = 0; i < c->nCount; ++i)
        found.Add(m_aEntries[c->nFirst + i].nSlot);
}

void SUnitIndex::Find(const RVector3& at, float range, SFound& found) const
{
    const double r = Widened(range);
    // Written as a negated test so that a NaN range also ends here, before any conversion to cell
    // numbers.
    if (!(r < c_dFarthest) || !Placeable(at.x) || !Placeable(at.z)) {
        for (int i = 0; i < m_nCount; ++i)
            if (m_aUnits[i])
                found.Add(i);
        return;
    }
    for (int i = 0; i < m_nLoose; ++i)
        found.Add(m_aLoose[i]);
    const int32_t c0 = CellOf((double)at.x - r);
    const int32_t c1 = CellOf((double)at.x + r);
    const int32_t r0 = CellOf((double)at.z - r);
    const int32_t r1 = CellOf((double)at.z + r);
    // A range of 20000 around (8000, 8000) covers columns and rows -1 to 1, nine cells. They are
    // looked up singly only if at least nine are occupied.
    const int64_t span = ((int64_t)c1 - c0 + 1) * ((int64_t)r1 - r0 + 1);
    if (span <= m_nCells) {
        for (int32_t c = c0; c <= c1; ++c)
            for (int32_t w = r0; w <= r1; ++w)
                AddCell(c, w, found);
        return;
    }
    // A wide range: fewer cells are occupied than it covers.
    for (int k = 0; k < m_nCells; ++k) {
        const SCell& cell = m_aCells[k];
        const int32_t c = ColumnOf(cell.nKey);
        const int32_t w = RowOf(cell.nKey);
        if (c < c0 || c > c1 || w < r0 || w > r1)
            continue;
        for (int i = 0; i < cell.nCount; ++i)
            found.Add(m_aEntries[cell.nFirst + i].nSlot);
    }
}
