#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include <gtest/gtest.h>

namespace {

class UnitIdTest : public kvtest::WorldFixture
{
};

} // namespace

// Orders, contacts and saved targets hold a unit id of 0 for "no unit", so
// the world numbers its units from 1.
TEST_F(UnitIdTest, NewUnitsAreNumberedFromOne)
{
    EXPECT_EQ(1, m_world->TakeNextUnitId());
    EXPECT_EQ(2, m_world->TakeNextUnitId());
    SUnit* u = MakeTestUnit(0x400000, m_world->TakeNextUnitId());
    m_world->AddUnit(u);
    EXPECT_EQ(3, u->GetID());
    EXPECT_EQ(u, m_world->FindUnit(3));
    EXPECT_EQ(nullptr, m_world->FindUnit(0));
    EXPECT_EQ(4, m_world->PeekNextUnitId());
}

TEST_F(UnitIdTest, UnitsWithIdsOfTheirOwnMoveTheCountPastThem)
{
    // As a saved game brings its units back: later ids stay unique.
    struct Case
    {
        int32_t id;
        bool delayed;
        int32_t next;
    } cases[] = { { 7, false, 8 }, { 3, false, 8 }, { 12, true, 13 }, { 0, false, 13 }, { -1, true, 13 } };
    for (const Case& k : cases) {
        SUnit* u = MakeTestUnit(0x400000, k.id);
        if (k.delayed) {
            u->SetDelayedEntryTime(600.0f);
            m_world->InsertDelayedUnit(u);
        } else {
            m_world->AddUnit(u);
        }
        EXPECT_EQ(k.next, m_world->PeekNextUnitId()) << k.id;
    }
    EXPECT_EQ(13, m_world->TakeNextUnitId());
}

// A unit is found by its id as the table holds it now: the first of the
// table with that id, whatever came, went or was renumbered since the last
// search.
TEST_F(UnitIdTest, AUnitIsFoundByTheIdItHasNow)
{
    SUnit* a = MakeTestUnit(0x400000, 5);
    SUnit* b = MakeTestUnit(0x400000, 6);
    SUnit* twin = MakeTestUnit(0x400000, 6);
    m_world->AddUnit(a);
    m_world->AddUnit(b);
    EXPECT_EQ(b, m_world->FindUnit(6));
    m_world->AddUnit(twin);
    EXPECT_EQ(b, m_world->FindUnit(6)) << "the first of the table";
    EXPECT_EQ(nullptr, m_world->FindUnit(7));
    // Renumbered in place, with no word to the world.
    twin->m_nID = 7;
    EXPECT_EQ(twin, m_world->FindUnit(7));
    a->m_nID = 8;
    EXPECT_EQ(nullptr, m_world->FindUnit(5));
    EXPECT_EQ(a, m_world->FindUnit(8));
    m_world->RemoveUnit(b);
    delete b;
    EXPECT_EQ(nullptr, m_world->FindUnit(6));
    SUnit* late = MakeTestUnit(0x400000, 6);
    m_world->AddUnit(late);
    EXPECT_EQ(late, m_world->FindUnit(6));
}
