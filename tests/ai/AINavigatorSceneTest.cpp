// Navigators at sea: an escort runs to a way point and takes station on a
// moving guide; two ships meeting head-on both turn away; a submarine takes
// and holds an ordered depth.
#include "NavigatorScene.h"

#include "ai/AIMessages.h"
#include "ai/AIOrderFactory.h"
#include "ai/AISubmarineNavigator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using kvtest::c_fDegree;
using kvtest::CrewedShip;

class NavigatorSceneTest : public kvtest::NavigatorScene
{
};

float HeadingGap(float a, float b)
{
    return std::fabs(AIObject::WrapPi(a - b));
}

} // namespace

TEST_F(NavigatorSceneTest, AnEscortRunsToItsWayPointThenKeepsStationOnAMovingGuide)
{
    CrewedShip* escort = Ship(3, 0.0f, 0.0f, 0.0f, 0.0f);
    CrewedShip* guide = Ship(7, 2000.0f, 4000.0f, 0.0f, 5.0f);
    escort->unit->m_pPlot->AddContact(guide->unit);
    // The guide's own navigator holds its course and speed.
    guide->nav->ComeToHeading(0.0f);

    // A way point 4.2 km to the north-east, arrival within 500 m.
    const SGeoPosition wayPoint = kvtest::NavigatorFixture::At(3000.0f, 3000.0f);
    ASSERT_TRUE(escort->nav->MoveTo(wayPoint, 4, 250000.0f, false));
    const double start = m_now;
    Run(900.0f, [&] { return escort->ai.Has(AIMSG_WAYPOINT_REACHED); });
    ASSERT_TRUE(escort->ai.Has(AIMSG_WAYPOINT_REACHED));
    // 4.2 km less the radius at up to 10.8 m/s, with the turn and the run-up.
    EXPECT_GT(m_now - start, 250.0);
    EXPECT_LT(m_now - start, 600.0);
    EXPECT_FALSE(escort->nav->GetMode() & NAV_MOVING);
    SGeoPosition there;
    escort->nav->GetOwnPosition(&there);
    EXPECT_LT(std::sqrt(there.GetDistanceSquared2D(wayPoint)), 520.0);

    // Now 1000 m on the guide's starboard beam, which lies some kilometres
    // ahead; the captain hears when the escort is there.
    AIUnitStationRecord record = { 7, 1000, 90.0f * c_fDegree };
    escort->nav->OnMessage(0, AIMSG_KEEP_STATION, (intptr_t)&record);
    ASSERT_TRUE(escort->nav->GetMode() & NAV_STATION);
    auto offStation = [&] {
        const RVector3 g = Position(guide);
        const RVector3 e = Position(escort);
        return std::hypot(e.x - g.x - 1000.0f, e.z - g.z);
    };
    const float startOff = offStation();
    EXPECT_GT(startOff, 2000.0f);
    float closest = 1e9f;
    Run(1500.0f, [&] {
        closest = std::min(closest, offStation());
        return false;
    });
    EXPECT_LT(closest, 100.0f);
    EXPECT_LT(offStation(), 200.0f);
    EXPECT_LT(HeadingGap(Heading(escort), 0.0f), 20.0f * c_fDegree);
    EXPECT_NEAR(escort->unit->GetPhysicsObject()->GetSpeed(), 5.0f, 1.5f);
    int reports = 0;
    for (const kvtest::NotedMessage& m : escort->captain.m_messages)
        reports += m.id == AIMSG_STEP_206;
    EXPECT_EQ(1, reports);
}

TEST_F(NavigatorSceneTest, TwoShipsMeetingHeadOnBothTurnToStarboardAndPass)
{
    CrewedShip* north = Ship(3, 0.0f, 0.0f, 0.0f, 8.0f);
    CrewedShip* south = Ship(4, 20.0f, 5000.0f, 180.0f, 8.0f);
    SContact* seenByNorth = north->unit->m_pPlot->AddContact(south->unit);
    SContact* seenBySouth = south->unit->m_pPlot->AddContact(north->unit);
    north->nav->OrderHeading(0.0f);
    south->nav->OrderHeading(180.0f * c_fDegree);
    float closest = 1e9f;
    int tick = 0;
    Run(600.0f, [&] {
        // The unit AIs keep their navigators' proximity lists current.
        if (tick++ % 50 == 0) {
            north->nav->OnMessage(0, AIMSG_PROXIMITY_UPDATE, (intptr_t)seenByNorth);
            south->nav->OnMessage(0, AIMSG_PROXIMITY_UPDATE, (intptr_t)seenBySouth);
        }
        const RVector3 d = Position(north) - Position(south);
        closest = std::min(closest, std::hypot(d.x, d.z));
        return false;
    });
    // Each came 30 degrees to starboard and they passed clear of each other.
    EXPECT_LT(HeadingGap(Heading(north), 30.0f * c_fDegree), 2.0f * c_fDegree);
    EXPECT_LT(HeadingGap(Heading(south), 210.0f * c_fDegree), 2.0f * c_fDegree);
    EXPECT_GT(closest, 500.0f);
    for (CrewedShip* s : { north, south }) {
        EXPECT_EQ(0, static_cast<TestHull*>(s->unit->GetPhysicsObject())->m_nCollisions);
        EXPECT_FALSE(s->nav->GetMode() & NAV_AVOIDING);
    }
}

TEST_F(NavigatorSceneTest, ASubmarineTakesAndHoldsItsOrderedDepth)
{
    SUnit* u = new SUnit(UNIT_CAT_SUBMARINE, 5, "boat", "boat");
    TestHull* hull = new TestHull(u, "hull");
    u->SetPhysicsObject(hull);
    u->SetSide(2);
    u->m_fMaxSpeed = 8.0f;
    u->m_fMaxYawRate = 0.05f;
    u->m_nCrewComplement = u->m_nCrew = 50;
    hull->SetMass(8.0e5f);
    hull->SetBoundingBox(-3, -4, -33, 3, 4, 33);
    hull->m_fForwardDrag = 4000.0f;
    u->SetFullPhysics(UNIT_CTRL_PHYSICS_KINEMATIC);
    kvtest::NavigatorFixture::Place(u, 0.0f, 0.0f, 0.0f, 0.0f, 4.0f);
    hull->ComputeInertia();
    hull->UpdateGroundInfo();
    SManeuver* planes = new SManSubmarine(u);
    planes->m_aControlRate[0] = 0.05f;
    planes->m_aControlRate[1] = 0.1f;
    u->AddSystem(planes);
    m_world->AddUnit(u);
    AISubmarineNavigator* nav = new AISubmarineNavigator();
    CrewedShip* boat = Crew(u, 4.0f, nav);

    AIOrder* order = NewDepthOrder(30.0f);
    nav->OnMessage(0, AIMSG_DEPTH_ALTITUDE, (intptr_t)order);
    delete order;
    ASSERT_FLOAT_EQ(-30.0f, nav->GetOrderedHeight());
    float reachedAfter = -1.0f;
    const double start = m_now;
    Run(300.0f, [&] {
        if (reachedAfter < 0.0f && boat->ai.Has(AIMSG_NAV_REPORT))
            reachedAfter = (float)(m_now - start);
        return false;
    });
    ASSERT_GT(reachedAfter, 0.0f);
    EXPECT_FALSE(nav->GetMode() & NAV_DEPTH_CHANGE);
    int reports = 0;
    for (const kvtest::NotedMessage& m : boat->ai.m_messages)
        if (m.id == AIMSG_NAV_REPORT) {
            ++reports;
            EXPECT_EQ(-30, (int32_t)m.param);
        }
    EXPECT_EQ(1, reports);
    // Five minutes later it is still there, under way.
    float deepest = 0.0f, shallowest = -1e9f;
    Run(300.0f, [&] {
        const float h = u->GetPhysicsObject()->GetLocalPosition().y;
        deepest = std::min(deepest, h);
        shallowest = std::max(shallowest, h);
        return false;
    });
    EXPECT_NEAR(-30.0f, deepest, 1.5f);
    EXPECT_NEAR(-30.0f, shallowest, 1.5f);
    EXPECT_NEAR(-30.0f, nav->GetCurrentHeight(), 1.5f);
    EXPECT_GT(u->GetPhysicsObject()->GetSpeed(), 2.0f);
}
