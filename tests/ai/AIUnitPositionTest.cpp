// Where a commanded unit is and whether it has come to a marked place; the
// id of a commander's target; the growth of a plot's tracks over time.
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AICommander.h"
#include "ai/AIOrder.h"
#include "ai/AIUnit.h"
#include "ai/AIVessel.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

namespace {

// Places ships by longitude and latitude. The position is set on the physics body before the unit
// joins the world.
class UnitPositionTest : public kvtest::WorldFixture
{
protected:
    SUnit* Ship(int32_t id, double lon, double lat)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, id, "ship");
        u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(lon, lat, 0.0));
        m_world->AddUnit(u);
        return u;
    }
};

TEST_F(UnitPositionTest, AUnitAndItsVesselAIGiveTheBodysPositionAndABodilessUnitNone)
{
    SUnit* ship = Ship(1, -12.5, 46.25);
    SGeoPosition where(1.0, 2.0, 3.0);
    ship->GetGeoPosition(where, true);
    EXPECT_DOUBLE_EQ(where.GetLongitude(), -12.5);
    EXPECT_DOUBLE_EQ(where.GetLatitude(), 46.25);

    SUnit bodiless(UNIT_CAT_SHIP, 2, "hulk", "hulk");
    // Distinct start values show that a unit without a body leaves the caller's position as it
    // was.
    SGeoPosition kept(1.0, 2.0, 3.0);
    bodiless.GetGeoPosition(kept, true);
    EXPECT_DOUBLE_EQ(kept.GetLongitude(), 1.0);
    EXPECT_DOUBLE_EQ(kept.GetHeight(), 3.0);

    AIVessel ai;
    SGeoPosition out(1.0, 2.0, 3.0);
    EXPECT_FALSE(ai.GetCommandedPosition(out)) << "no unit";
    ai.m_pUnit = ship;
    ASSERT_TRUE(ai.GetCommandedPosition(out));
    EXPECT_DOUBLE_EQ(out.GetLatitude(), 46.25);
    ai.m_pUnit = &bodiless;
    SGeoPosition untouched(1.0, 2.0, 3.0);
    // True means only that the AI has a unit. With a bodiless one nothing is written, so a caller
    // must give the position a sensible value beforehand.
    EXPECT_TRUE(ai.GetCommandedPosition(untouched));
    EXPECT_DOUBLE_EQ(untouched.GetLongitude(), 1.0);
    ai.m_pUnit = nullptr;
}

// HasReachedMark uses up the mark: the first success clears m_bMarkPending, and asking again gives
// false until a new mark is set. The ship starts 1500 m off and then moves 600 m towards the mark,
// which leaves 900 m.
TEST_F(UnitPositionTest, AMarkIsReachedOnceWithinAThousandMetresAndOnlyWhileEnabled)
{
    SUnit* ship = Ship(1, -12.0, 46.0);
    AIVessel ai;
    ai.m_pUnit = ship;
    SGeoPosition mark(-12.0, 46.0, 0.0);
    mark.Offset(0.0, 1500.0);

    // Not enabled: nothing is stored.
    ai.MarkPosition(mark);
    EXPECT_FALSE(ai.m_bMarkPending);
    EXPECT_FALSE(ai.HasReachedMark());

    ai.EnablePositionMark(true);
    ai.MarkPosition(mark);
    EXPECT_TRUE(ai.m_bMarkPending);
    EXPECT_FALSE(ai.HasReachedMark()) << "1500 m off";
    SGeoPosition near(-12.0, 46.0, 0.0);
    near.Offset(0.0, 600.0);
    ship->GetPhysicsObject()->SetGeoPosition(near);
    EXPECT_TRUE(ai.HasReachedMark()) << "900 m off";
    EXPECT_FALSE(ai.m_bMarkPending);
    EXPECT_FALSE(ai.HasReachedMark()) << "reached once";

    ai.MarkPosition(mark);
    // The ship is still 900 m from the fresh mark, so distance cannot explain the false result.
    ai.EnablePositionMark(false);
    EXPECT_FALSE(ai.HasReachedMark()) << "disabled";
    ai.EnablePositionMark(true);
    ai.m_pUnit = nullptr;
    EXPECT_FALSE(ai.HasReachedMark()) << "no unit";
}

TEST_F(UnitPositionTest, ACommandersTargetIdIsItsUnitsOrTheKeptOneAndNoneWithoutAnOrder)
{
    SUnit* own = Ship(1, -12.0, 46.0);
    SUnit* target = Ship(27, -12.1, 46.1);
    own->AddSystem(new SPlot(own));
    own->SetOwnPlot(true);
    AICommander commander;
    int id = -1;
    // Without a current order the call fails and leaves id alone, hence the check for -1.
    EXPECT_FALSE(commander.GetTargetID(id));
    EXPECT_EQ(id, -1);

    AIOrder* order = new AIOrder();
    order->m_eOrder = 7;
    commander.GetOrders().Add(1, order);
    // Adding the order does not have to make it current, so the test sets that itself.
    commander.GetOrders().m_main.m_pCurrent = order;
    commander.m_nSavedTargetId = 44;
    ASSERT_TRUE(commander.GetTargetID(id));
    EXPECT_EQ(id, 44) << "the id kept from a saved game";
    commander.m_pTarget = own->GetPlot()->AddContact(target);
    ASSERT_TRUE(commander.GetTargetID(id));
    // The contact's unit takes precedence: m_nSavedTargetId still holds 44 and is used only while
    // m_pTarget is null.
    EXPECT_EQ(id, 27);
    // Cleared before commander goes out of scope, so its destructor finds no target.
    commander.m_pTarget = nullptr;
}

// The first value is seconds / 1800 and the second seconds / 600, each capped at 1 or at the limit
// given. At 300 s that makes 1/6 and 0.5, below both limits. At 900 s it makes 0.5 and 1.5, cut to
// 0.3 and 0.8 with limits, or to 0.5 and 1 without.
TEST(PlotGrowth, TracksGrowOverHalfAnHourAndTenMinutesUpToTheirLimits)
{
    const SPlotGrowthLimits limits { 0.3f, 0.8f };
    struct Case
    {
        float seconds;
        const SPlotGrowthLimits* limits;
        float first, second;
    } const cases[] = {
        { 0.0f, nullptr, 0.0f, 0.0f },
        { 300.0f, nullptr, 1.0f / 6.0f, 0.5f },
        { 900.0f, nullptr, 0.5f, 1.0f },
        { 7200.0f, nullptr, 1.0f, 1.0f },
        { 300.0f, &limits, 1.0f / 6.0f, 0.5f },
        { 900.0f, &limits, 0.3f, 0.8f },
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(PlotGrowthFirst(c.seconds, c.limits), c.first) << c.seconds;
        EXPECT_FLOAT_EQ(PlotGrowthSecond(c.seconds, c.limits), c.second) << c.seconds;
    }
}

} // namespace
