// The world's index of where its units are: a search finds every unit within
// its range wherever the cells fall, finds units it cannot place in any
// search, is built again once a body moves or the unit table changes, and a
// walk through it visits what a walk over the whole table would.
#include <gtest/gtest.h>

#include "support/TestWorld.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitIndex.h"
#include "world/SWorld.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr float CELL = SUnitIndex::CELL_SIZE;

// Units on bodies of their own, placed in the local frame, and an index of
// them.
class UnitIndex : public ::testing::Test
{
protected:
    ~UnitIndex() override
    {
        for (SUnit* u : m_units)
            delete u;
    }
    SUnit* Place(float x, float z, float y = 0.0f)
    {
        SUnit* u = new SUnit(UNIT_CAT_SHIP, (int32_t)m_units.size() + 1, "unit", "unit");
        u->SetPhysicsObject(new SObject(u, "hull"));
        u->GetPhysicsObject()->SetLocalPosition(RVector3(x, y, z));
        m_units.push_back(u);
        return u;
    }
    SUnitIndex::SFound Find(float x, float z, float range)
    {
        if (!m_index.IsCurrent(m_units.data(), (int)m_units.size(), 0))
            m_index.Build(m_units.data(), (int)m_units.size(), 0);
        SUnitIndex::SFound found;
        m_index.Find(RVector3(x, 0.0f, z), range, found);
        return found;
    }

    // The frame geographic positions convert in.
    TestWorld m_world;
    std::vector<SUnit*> m_units;
    SUnitIndex m_index;
};

// One target, one search: whether the search must find it.
struct SearchCase
{
    const char* what;
    float targetX, targetZ;
    float fromX, fromZ;
    float range;
    bool found;
};

TEST_F(UnitIndex, ASearchFindsEveryUnitWithinItsRangeWhereverTheCellsFall)
{
    const SearchCase cases[] = {
        { "on a cell's west edge, searched from the cell before", CELL, 100.0f, CELL - 1.0f, 100.0f, 1.0f,
            true },
        { "just west of an edge, searched from beyond it", CELL - 0.5f, 0.0f, CELL + 0.5f, 0.0f, 1.0f, true },
        { "on a negative edge, searched from inside", -CELL, -CELL, -CELL + 10.0f, -CELL + 10.0f, 15.0f,
            true },
        { "across the origin's four cells", -3.0f, -4.0f, 3.0f, 4.0f, 10.0f, true },
        { "exactly at the range", 5000.0f, 0.0f, 0.0f, 0.0f, 5000.0f, true },
        { "a range spanning many cells", 7.3f * CELL, -5.1f * CELL, 0.0f, 0.0f, 9.0f * CELL, true },
        { "a diagonal inside the range", 0.7f * 200000.0f, 0.7f * 200000.0f, 0.0f, 0.0f, 200000.0f, true },
        { "two cells beyond a short range", 3.0f * CELL, 0.0f, 0.0f, 0.0f, 100.0f, false },
        { "far beyond a long range", 600000.0f, 0.0f, 0.0f, 0.0f, 198000.0f, false },
        { "beyond along the other axis", 0.0f, -500000.0f, 0.0f, 0.0f, 40000.0f, false },
    };
    for (const SearchCase& c : cases) {
        for (SUnit* u : m_units)
            delete u;
        m_units.clear();
        m_index.Invalidate();
        Place(c.targetX, c.targetZ);
        // Neighbours in other cells, so that a search has cells to choose.
        Place(c.targetX + 3.0f * CELL, c.targetZ);
        Place(c.targetX, c.targetZ - 3.0f * CELL);
        EXPECT_EQ(c.found, Find(c.fromX, c.fromZ, c.range).Has(0)) << c.what;
    }
}

TEST_F(UnitIndex, AWideSearchAndANarrowOneAgreeWithTheDistances)
{
    // Units scattered over 2000 km, with a few close together: searches of
    // every range from every unit. A unit within the range is always found;
    // one farther than the range and a cell off in either axis never is.
    uint32_t seed = 17;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (float)((seed >> 8) & 0xFFFF) / 65535.0f;
    };
    for (int i = 0; i < 200; ++i)
        Place((next() - 0.5f) * 2.0e6f, (next() - 0.5f) * 2.0e6f, (next() - 0.5f) * 2000.0f);
    for (int i = 0; i < 40; ++i)
        Place(next() * 20000.0f, next() * 20000.0f);
    for (float range : { 1.0f, 800.0f, 8000.0f, 40000.0f, 198000.0f, 900000.0f }) {
        for (SUnit* from : m_units) {
            const RVector3 at = from->GetPhysicsObject()->GetLocalPosition();
            const SUnitIndex::SFound found = Find(at.x, at.z, range);
            for (int i = 0; i < (int)m_units.size(); ++i) {
                const RVector3 p = m_units[(size_t)i]->GetPhysicsObject()->GetLocalPosition();
                const float dx = p.x - at.x, dz = p.z - at.z;
                if (dx * dx + dz * dz <= range * range) {
                    ASSERT_TRUE(found.Has(i)) << "range " << range << ", unit " << i;
                }
                if (std::fabs(dx) > range + 2.0f * CELL || std::fabs(dz) > range + 2.0f * CELL) {
                    ASSERT_FALSE(found.Has(i)) << "range " << range << ", unit " << i;
                }
            }
        }
    }
}

TEST_F(UnitIndex, UnitsItCannotPlaceAreFoundByEverySearch)
{
    Place(0.0f, 0.0f);
    SUnit* bodiless = new SUnit(UNIT_CAT_SHIP, 50, "unit", "unit");
    m_units.push_back(bodiless);
    SUnit* lost = Place(std::numeric_limits<float>::quiet_NaN(), 0.0f);
    SUnit* carried = Place(900000.0f, 900000.0f);
    SUnit* carrier = Place(900000.0f, 900000.0f);
    carrier->GetPhysicsObject()->AddChild(carried->GetPhysicsObject());
    Place(1.0e12f, 0.0f);
    const SUnitIndex::SFound found = Find(-700000.0f, 0.0f, 10.0f);
    EXPECT_FALSE(found.Has(0));
    EXPECT_TRUE(found.Has(1)) << "a unit without a body";
    EXPECT_TRUE(found.Has(2)) << "a position that is not a number";
    EXPECT_TRUE(found.Has(3)) << "a body another body carries";
    EXPECT_FALSE(found.Has(4));
    EXPECT_TRUE(found.Has(5)) << "a position too far out for the cells";
    // A search from nowhere, or without bound, finds them all.
    EXPECT_EQ(6, Find(std::numeric_limits<float>::infinity(), 0.0f, 10.0f).Count());
    EXPECT_EQ(6, Find(0.0f, 0.0f, std::numeric_limits<float>::infinity()).Count());
    EXPECT_EQ(6, Find(0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()).Count());
    (void)lost;
    carrier->GetPhysicsObject()->DetachChildren();
}

TEST_F(UnitIndex, AMoveOrAChangedTableMakesItStale)
{
    SUnit* a = Place(0.0f, 0.0f);
    Place(5.0f * CELL, 0.0f);
    EXPECT_TRUE(Find(0.0f, 0.0f, 100.0f).Has(0));
    EXPECT_TRUE(m_index.IsCurrent(m_units.data(), 2, 0));
    // Reading positions is no move.
    a->GetPhysicsObject()->GetWorldPosition();
    a->GetPhysicsObject()->GetGeoPosition(false);
    EXPECT_TRUE(m_index.IsCurrent(m_units.data(), 2, 0));

    // Moved into the next cell by each way a body moves.
    a->GetPhysicsObject()->SetLocalPosition(RVector3(CELL + 10.0f, 0.0f, 0.0f));
    EXPECT_FALSE(m_index.IsCurrent(m_units.data(), 2, 0));
    EXPECT_FALSE(Find(0.0f, 0.0f, 100.0f).Has(0));
    EXPECT_TRUE(Find(CELL, 0.0f, 100.0f).Has(0));
    a->GetPhysicsObject()->Translate(RVector3(2.0f * CELL, 0.0f, 0.0f));
    EXPECT_FALSE(Find(CELL, 0.0f, 100.0f).Has(0));
    EXPECT_TRUE(Find(3.0f * CELL, 0.0f, 100.0f).Has(0));
    SGeoPosition g;
    g.SetLocal(-2.0f * CELL, 0.0f, 0.0f);
    a->GetPhysicsObject()->SetGeoPosition(g);
    EXPECT_TRUE(Find(-2.0f * CELL, 0.0f, 100.0f).Has(0));
    // A new body is a move too.
    SObject* old = a->GetPhysicsObject();
    SObject* other = new SObject(a, "other");
    other->SetLocalPosition(RVector3(0.0f, 0.0f, 7.0f * CELL));
    Find(0.0f, 0.0f, 1.0f);
    a->SetPhysicsObject(other);
    EXPECT_TRUE(Find(0.0f, 7.0f * CELL, 100.0f).Has(0));
    delete old;

    // Another unit in a slot, fewer slots, or a counted change of the table.
    SUnit* swapped[2] = { m_units[1], m_units[0] };
    EXPECT_FALSE(m_index.IsCurrent(swapped, 2, 0));
    EXPECT_FALSE(m_index.IsCurrent(m_units.data(), 1, 0));
    EXPECT_FALSE(m_index.IsCurrent(m_units.data(), 2, 1));
    EXPECT_TRUE(m_index.IsCurrent(m_units.data(), 2, 0));
}

// The world walks through its index: units that come, go and move between
// the walks are visited where they are, in the table's order.
TEST(WorldUnitWalk, VisitsTheUnitsNearInTheTablesOrderAsTheyComeGoAndMove)
{
    TestWorld world;
    std::vector<SUnit*> units;
    for (int i = 0; i < 6; ++i) {
        SUnit* u = new SUnit(UNIT_CAT_SHIP, i + 1, "unit", "unit");
        u->SetPhysicsObject(new SObject(u, "hull"));
        // Units 1, 3 and 5 near the origin, the others 300 km off.
        u->GetPhysicsObject()->SetLocalPosition(RVector3((i & 1) ? 100.0f * i : 300000.0f, 0.0f, 0.0f));
        world.AddUnit(u);
        units.push_back(u);
    }
    auto near = [&world]() {
        std::vector<int32_t> ids;
        world.ForEachUnitNear(RVector3(), 1000.0f, [&ids](SUnit* u) {
            const RVector3& p = u->GetPhysicsObject()->GetWorldPosition();
            if (p.x * p.x + p.z * p.z <= 1000.0f * 1000.0f)
                ids.push_back(u->GetID());
        });
        return ids;
    };
    EXPECT_EQ((std::vector<int32_t> { 2, 4, 6 }), near());
    world.RemoveUnit(units[3]);
    EXPECT_EQ((std::vector<int32_t> { 2, 6 }), near());
    units[0]->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 50.0f));
    EXPECT_EQ((std::vector<int32_t> { 1, 2, 6 }), near());
    world.AddUnit(units[3]);
    EXPECT_EQ((std::vector<int32_t> { 1, 2, 6, 4 }), near());

    // A visit that moves a unit hands the rest of the walk to the whole
    // table: a unit brought near behind the visit is visited, as a plain walk
    // over the table would.
    std::vector<int32_t> seen;
    world.ForEachUnitNear(RVector3(), 1000.0f, [&](SUnit* u) {
        seen.push_back(u->GetID());
        if (u->GetID() == 2)
            units[2]->GetPhysicsObject()->SetLocalPosition(RVector3(10.0f, 0.0f, 0.0f));
    });
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(1, seen[0]);
    EXPECT_EQ(2, seen[1]);
    EXPECT_EQ(3, seen[2]) << "the unit moved near after the visit";
    EXPECT_EQ((std::vector<int32_t> { 1, 2, 3, 5, 6, 4 }), seen) << "the rest as the whole table";
    for (SUnit* u : units) {
        world.RemoveUnit(u);
        delete u;
    }
}

} // namespace
