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
