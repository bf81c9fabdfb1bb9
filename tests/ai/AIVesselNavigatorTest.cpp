#include "NavigatorFixture.h"

#include "ai/AIMessages.h"
#include "ai/AIOrderFactory.h"
#include "ai/AISubmarineNavigator.h"
#include "ai/AIVesselNavigator.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using kvtest::c_fDegree;

class VesselNavigatorTest : public kvtest::NavigatorFixture
{
protected:
    void SetUp() override
    {
        NavigatorFixture::SetUp();
        m_vessel = new AIVesselNavigator();
        Crew(m_vessel);
    }
    AIVesselNavigator* m_vessel = nullptr;
};

class SubmarineNavigatorTest : public kvtest::NavigatorFixture
{
protected:
    void SetUp() override
    {
        NavigatorFixture::SetUp();
        m_boat = new AISubmarineNavigator();
        Crew(m_boat);
    }
    AISubmarineNavigator* m_boat = nullptr;
};

} // namespace

// Arrival: inside the arrival radius, or inside the distance the ship runs
// in one AI step, the way point is reached and reported.
TEST_F(VesselNavigatorTest, WayPointArrivalByRadiusOrStepDistance)
{
    struct Case
    {
        float distance;
        int compression;
        float speed;
        bool arrived;
    } cases[] = {
        { 900.0f, 0, 5.0f, true },
        { 1001.0f, 0, 5.0f, false },
        // 2048x runs 51.2 s a step: 1024 m at 20 m/s.
        { 1001.0f, 2048, 20.0f, true },
        { 1001.0f, 2048, 19.0f, false },
    };
    for (const Case& c : cases) {
        m_world->m_nCurCompression = c.compression;
        Place(m_unit, 0.0f, 0.0f, 0.0f, 0.0f, c.speed);
        m_ai->m_messages.clear();
        ASSERT_TRUE(m_vessel->MoveTo(At(0.0f, c.distance), 3, 1.0e6f, false));
        m_vessel->Update(0.1f);
        EXPECT_EQ(c.arrived, m_ai->Has(AIMSG_WAYPOINT_REACHED)) << c.distance << " " << c.speed;
        EXPECT_EQ(!c.arrived, (m_vessel->GetMode() & NAV_MOVING) != 0) << c.distance << " " << c.speed;
    }
}

// Under way to a way point the heading is ordered again only when the
// bearing has moved more than a tenth of a degree; in a group that moves as
// a whole only the group's course is set.
TEST_F(VesselNavigatorTest, WayPointBearingUpdatesAndGroupMovement)
{
    ASSERT_TRUE(m_vessel->MoveTo(At(0.0f, 20000.0f), 3, 1.0e6f, false));
    const float bearing = m_vessel->GetOrderedHeading();
    struct Case
    {
        float offsetDeg;
        bool reordered;
    } cases[] = { { 0.05f, false }, { 0.2f, true }, { -0.2f, true } };
    for (const Case& c : cases) {
        m_vessel->m_fOrderedHeading = AIObject::WrapTwoPi(bearing + c.offsetDeg * c_fDegree);
        const float before = m_vessel->m_fOrderedHeading;
        m_vessel->Update(0.1f);
        if (c.reordered)
            EXPECT_NEAR(bearing, m_vessel->GetOrderedHeading(), 1e-5f) << c.offsetDeg;
        else
            EXPECT_EQ(before, m_vessel->GetOrderedHeading()) << c.offsetDeg;
    }

    SUnitGroup group;
    group.AddUnit(m_unit, true);
    group.SetFlags(GROUP_FLAG_GROUP_MOVEMENT);
    m_ai->m_pCmdr = &m_captain; // joining handed it the group's (none)
    m_vessel->m_fOrderedHeading = 1.0f;
    m_vessel->m_uOfficerFlags |= NAV_STATION;
    m_plant->SetThrottle(0.2f);
    m_vessel->Update(0.1f);
    EXPECT_NEAR(bearing, group.GetCourse(), 1e-5f);
    EXPECT_FLOAT_EQ(1.0f, m_vessel->GetOrderedHeading());
    EXPECT_FLOAT_EQ(0.2f, m_plant->GetThrottle());
    group.RemoveUnit(m_unit);
}

// A ship ahead on a collision course: crossing from port it is left to give
// way; crossing from starboard the ship turns 30 degrees to starboard and
// slows to three quarters; met head-on it turns without slowing. The
// position that caused the manoeuvre waits 30 s.
TEST_F(VesselNavigatorTest, CollisionAvoidanceFollowsTheRulesOfTheRoad)
{
    struct Case
    {
        const char* what;
        float x, z, headingDeg;
        bool turns, slows;
    } cases[] = {
        { "crossing from port", -1500.0f, 1500.0f, 90.0f, false, false },
        { "passing clear", 600.0f, 3000.0f, 180.0f, false, false },
        { "crossing from starboard", 1500.0f, 1500.0f, 270.0f, true, true },
        { "head-on", 0.0f, 3000.0f, 180.0f, true, false },
    };
    int32_t id = 10;
    for (const Case& c : cases) {
        SUnit* other = Ship(++id, c.x, c.z, c.headingDeg, 8.0f);
        SContact* contact = m_unit->m_pPlot->AddContact(other);
        m_vessel->m_uOfficerFlags = 0;
        m_vessel->m_fAvoidCountdown = 0.0f;
        m_vessel->OnMessage(0, AIMSG_PROXIMITY_CLEAR, 0);
        m_vessel->m_Proximity.m_aEntries[0].fCountdown = 0.0f;
        m_vessel->OnMessage(0, AIMSG_PROXIMITY_UPDATE, (intptr_t)contact);
        Place(m_unit, 0.0f, 0.0f, 0.0f, 0.0f, 8.0f);
        m_vessel->m_fOrderedHeading = 0.0f;
        m_vessel->m_fOrderedThrottle = 0.8f;
        m_plant->SetThrottle(0.8f);
        m_vessel->Update(1.0f);
        EXPECT_EQ(c.turns, (m_vessel->GetMode() & NAV_AVOIDING) != 0) << c.what;
        EXPECT_NEAR(c.turns ? 30.0f * c_fDegree : 0.0f, m_vessel->GetOrderedHeading(), 1e-4f) << c.what;
        EXPECT_FLOAT_EQ(c.slows ? 0.6f : 0.8f, m_vessel->GetOrderedThrottle()) << c.what;
        EXPECT_FLOAT_EQ(c.turns ? 30.0f : 0.0f, m_vessel->m_Proximity.m_aEntries[0].fCountdown) << c.what;
        Place(other, 1.0e5f, 0.0f, 1.0e5f, 0.0f, 0.0f); // out of the way of the next case
    }

    // While the manoeuvre runs nothing else is ordered; when it is over the
    // ship steers again.
    ASSERT_TRUE(m_vessel->GetMode() & NAV_AVOIDING);
    m_vessel->m_uOfficerFlags |= NAV_MOVING;
    m_vessel->m_Destination = At(-20000.0f, 0.0f);
    m_vessel->Update(10.0f);
    EXPECT_NEAR(30.0f * c_fDegree, m_vessel->GetOrderedHeading(), 1e-4f);
    m_vessel->Update(25.0f);
    EXPECT_FALSE(m_vessel->GetMode() & NAV_AVOIDING);
    EXPECT_NEAR(270.0f * c_fDegree, m_vessel->GetOrderedHeading(), 1e-3f);
}

// The depth-charge run: phases by the time to the intercept, and the
// release, which waits when the ship is too slow for a shallow target.
TEST_F(VesselNavigatorTest, DepthChargeRunPhasesAndRelease)
{
    // A submerged boat 3 km ahead, stopped, at 40 m.
    SContact* boat = Estimate(0.0f, 3000.0f, -40.0f);
    m_vessel->m_fOrderedThrottle = 1.0f;
    ASSERT_TRUE(m_vessel->StartAttack(boat, NAV_ATTACK_DEPTH_CHARGE, true));
    EXPECT_EQ(boat, m_vessel->GetTarget());
    // Four charges 4 s apart: the release starts 8 s early.
    EXPECT_FLOAT_EQ(8.0f, m_vessel->m_fReleaseLead);
    EXPECT_NEAR(300.0f, m_vessel->m_fInterceptTime, 1.0f);

    struct Phase
    {
        float range;
        uint32_t phase;
        float timer;
    } phases[] = {
        { 3000.0f, 0, 5.0f }, // 300 s out: normal approach
        { 1000.0f, NAV_NEAR_APPROACH, 1.0f }, // 100 s: near approach
        { 500.0f, NAV_NEAR_APPROACH, 1.0f }, // 50 s: still near
        { 60.0f, NAV_FINAL_APPROACH | NAV_NEAR_APPROACH, 0.0f }, // 6 s, 8 s lead: due at once
    };
    for (const Phase& p : phases) {
        boat->m_estimate = At(0.0f, p.range);
        boat->m_estimate.SetHeight(-40.0f);
        m_vessel->m_AttackTimer.Set(0.0f);
        m_vessel->Update(0.1f);
        EXPECT_EQ(p.phase, m_vessel->GetMode() & NAV_APPROACH_PHASES) << p.range;
        EXPECT_NEAR(p.timer, m_vessel->m_AttackTimer.Remaining(), 1e-3f) << p.range;
        EXPECT_TRUE(m_ai->Has(AIMSG_SONAR_TRACK)) << p.range;
    }

    struct Release
    {
        float speed, height;
        bool drops;
    } releases[] = { { 6.0f, -20.0f, false }, { 7.0f, -20.0f, true }, { 6.0f, -35.0f, true } };
    for (const Release& r : releases) {
        m_ai->m_drops.clear();
        Place(m_unit, 0.0f, 0.0f, 0.0f, 0.0f, r.speed);
        boat->m_estimate = At(0.0f, 40.0f);
        boat->m_estimate.SetHeight(r.height);
        m_vessel->m_uOfficerFlags = NAV_ATTACK_DEPTH_CHARGE | NAV_FINAL_APPROACH;
        m_vessel->m_pTarget = boat;
        m_vessel->m_AttackTimer.Set(0.0f);
        m_vessel->Update(0.1f);
        EXPECT_TRUE(m_ai->Has(AIMSG_SONAR_STOP));
        EXPECT_FALSE(m_vessel->GetMode() & NAV_APPROACH_PHASES);
        ASSERT_EQ(r.drops ? 1u : 0u, m_ai->m_drops.size()) << r.speed << " " << r.height;
        if (r.drops) {
            EXPECT_EQ((std::vector<float> { 4.0f, 4.0f, r.height }), m_ai->m_drops[0]);
        }
        EXPECT_EQ(!r.drops, (m_vessel->GetMode() & NAV_ATTACK_DEPTH_CHARGE) != 0);
        EXPECT_NEAR(r.drops ? 60.0f : 20.0f, m_vessel->m_AttackTimer.Remaining(), 1e-3f);
    }
}

// A target that surfaces is reported to the captain at every pass, and the
// run keeps steering for it outside the final phase.
TEST_F(VesselNavigatorTest, DepthChargeTargetThatSurfacesIsReported)
{
    SContact* boat = Estimate(2000.0f, 2000.0f, 0.0f);
    m_vessel->m_fOrderedThrottle = 1.0f;
    ASSERT_TRUE(m_vessel->StartAttack(boat, NAV_ATTACK_DEPTH_CHARGE, false));
    for (int pass = 0; pass < 2; ++pass) {
        m_captain.m_messages.clear();
        m_vessel->m_AttackTimer.Set(0.0f);
        m_vessel->Update(0.1f);
        ASSERT_EQ(1u, m_captain.m_messages.size()) << pass;
        EXPECT_EQ(AIMSG_NAV_REPORT3, m_captain.m_messages[0].id);
        EXPECT_EQ((intptr_t)boat, m_captain.m_messages[0].param);
        EXPECT_NEAR(45.0f * c_fDegree, m_vessel->GetOrderedHeading(), 1e-3f) << pass;
    }
    // In the final phase a surfaced target is left alone.
    m_vessel->m_uOfficerFlags |= NAV_FINAL_APPROACH;
    m_vessel->m_AttackTimer.Set(0.0f);
    m_ai->m_messages.clear();
    m_vessel->Update(0.1f);
    EXPECT_FALSE(m_ai->Has(AIMSG_SONAR_TRACK));
}

// Other attacks are re-solved every 30 s; a contact inside the range trigger
// is reported once with the ranges and ids.
TEST_F(VesselNavigatorTest, PursuitAndRangeTrigger)
{
    SUnit* enemy = Ship(9, 0.0f, 4000.0f, 90.0f, 5.0f);
    SContact* contact = m_unit->m_pPlot->AddContact(enemy);
    m_vessel->m_fOrderedThrottle = 1.0f;
    ASSERT_TRUE(m_vessel->StartAttack(contact, NAV_ATTACK_PURSUIT, false));
    ASSERT_TRUE(m_vessel->SetRangeTrigger(5000, true));
    m_vessel->m_AttackTimer.Set(0.0f);
    m_vessel->Update(0.1f);
    EXPECT_NEAR(30.0f, m_vessel->m_AttackTimer.Remaining(), 1e-3f);
    ASSERT_FALSE(m_captain.m_messages.empty());
    EXPECT_EQ(AIMSG_STEP_205, m_captain.m_messages.back().id);
    EXPECT_EQ(3, m_captain.m_range.nOwnId);
    EXPECT_EQ(9, m_captain.m_range.nTargetId);
    EXPECT_NEAR(4000.0f, m_captain.m_range.fRange, 1.0f);
    EXPECT_EQ(0, m_vessel->GetRangeTrigger());
    // The lead on a crossing target points ahead of it.
    EXPECT_GT(m_vessel->GetOrderedHeading(), 0.0f);
    EXPECT_LT(m_vessel->GetOrderedHeading(), 1.57f);
    m_vessel->ForgetContact(contact);
    EXPECT_FALSE(m_vessel->SetRangeTrigger(100, true));
}

// Station on a guide: the navigator runs for the point at range and bearing
// off the guide's course and reports arrival once, within 100 m.
TEST_F(VesselNavigatorTest, StationOnAGuideIsReportedOnce)
{
    SUnit* guide = Ship(7, 1000.0f, 0.0f, 0.0f, 6.0f);
    (void)guide;
    m_unit->m_pPlot->AddContact(guide);
    AIUnitStationRecord record = { 7, 1000, -90.0f * c_fDegree };
    m_vessel->OnMessage(0, AIMSG_KEEP_STATION, (intptr_t)&record);
    ASSERT_TRUE(m_vessel->GetMode() & NAV_STATION);
    EXPECT_TRUE(m_vessel->GetMode() & NAV_NOT_ARRIVED);
    int32_t id = 0;
    EXPECT_TRUE(m_vessel->GetStationGuideId(&id));
    EXPECT_EQ(7, id);
    for (int i = 0; i < 2; ++i) {
        m_vessel->m_StationTimer.Set(0.0f);
        m_vessel->Update(0.1f);
    }
    // The station point is where the own ship already is.
    EXPECT_NEAR(0.0f, m_vessel->m_StationOrder.m_fPointX, 1.0f);
    EXPECT_NEAR(0.0f, m_vessel->m_StationOrder.m_fPointZ, 1.0f);
    EXPECT_FLOAT_EQ(6.0f, m_vessel->m_StationOrder.m_fGuideSpeed);
    int reports = 0;
    for (const kvtest::NotedMessage& m : m_captain.m_messages)
        reports += m.id == AIMSG_STEP_206;
    EXPECT_EQ(1, reports);
    EXPECT_FALSE(m_vessel->GetMode() & NAV_NOT_ARRIVED);

    // A lost guide ends the station and the unit AI hears of it; it is found
    // again by its id when the station is taken up once more.
    m_vessel->ForgetContact(m_vessel->m_StationOrder.m_pGuide);
    EXPECT_FALSE(m_vessel->GetMode() & NAV_STATION);
    EXPECT_TRUE(m_ai->Has(AIMSG_NAV_REPORT2));
    m_vessel->StartStationKeeping();
    m_vessel->m_StationTimer.Set(0.0f);
    m_vessel->Update(0.1f);
    EXPECT_NE(nullptr, m_vessel->m_StationOrder.m_pGuide);
}

// A station in a group lies in the middle of the range band, in the middle
// of the bearing sector off the group's course from its reference point.
TEST_F(VesselNavigatorTest, StationInAGroupIsTheMiddleOfItsBand)
{
    SUnitGroup screen;
    screen.SetPosition(At(2000.0f, 1000.0f), true);
    const AIStationRecord record = { 90.0f * c_fDegree, 0.5f, 800.0f, 1200.0f, 3, 0 };
    ASSERT_TRUE(m_vessel->KeepStationInGroup(&screen, &record, true));
    m_vessel->m_StationTimer.Set(0.0f);
    m_vessel->Update(0.1f);
    EXPECT_NEAR(3000.0f, m_vessel->m_StationOrder.m_fPointX, 1.0f);
    EXPECT_NEAR(1000.0f, m_vessel->m_StationOrder.m_fPointZ, 1.0f);
    // The ship runs for it: east of north, with way on.
    EXPECT_GT(m_vessel->GetOrderedHeading(), 0.5f);
    EXPECT_LT(m_vessel->GetOrderedHeading(), 1.6f);
    EXPECT_GT(m_vessel->GetOrderedThrottle(), 0.0f);
    // Paused, the station is not worked.
    m_vessel->OnMessage(0, AIMSG_PAUSE_STATION, 1);
    m_vessel->m_StationOrder.m_fPointX = 0.0f;
    m_vessel->m_StationTimer.Set(0.0f);
    m_vessel->Update(0.1f);
    EXPECT_FLOAT_EQ(0.0f, m_vessel->m_StationOrder.m_fPointX);
}

// Without owner, propulsion or captain nothing is steered.
TEST_F(VesselNavigatorTest, NothingIsSteeredWithoutItsCrew)
{
    ASSERT_TRUE(m_vessel->MoveTo(At(0.0f, 500.0f), 3, 1.0e6f, false));
    m_vessel->m_pCmdr = nullptr;
    m_ai->m_pCmdr = nullptr;
    m_vessel->Update(0.1f);
    EXPECT_FALSE(m_ai->Has(AIMSG_WAYPOINT_REACHED));
    m_ai->m_pCmdr = &m_captain;
    m_vessel->SetPropulsion(nullptr);
    m_vessel->Update(0.1f);
    EXPECT_FALSE(m_ai->Has(AIMSG_WAYPOINT_REACHED));
    EXPECT_EQ(0, m_vessel->GetTelegraph());
    m_vessel->SetPropulsion(m_plant);
    EXPECT_EQ(3, m_vessel->GetTelegraph());
    m_vessel->Update(0.1f);
    EXPECT_TRUE(m_ai->Has(AIMSG_WAYPOINT_REACHED));
}

// Hand-over: a way point goes over as a way point; a depth-charge run as the
// attack order on the other's own contact; a pursuit only as throttle and
// heading.
TEST_F(VesselNavigatorTest, HandOverPassesWhatTheOtherCanTakeUp)
{
    SUnit* enemy = Ship(9, 0.0f, 4000.0f, 90.0f, 5.0f, 2);
    SContact* contact = m_unit->m_pPlot->AddContact(enemy);
    SUnit* second = Ship(4, 500.0f, 0.0f, 0.0f, 0.0f);
    second->m_pPlot = new SPlot(second);
    second->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    SContact* theirs = second->m_pPlot->AddContact(enemy);
    SPropulsion* plant = new SPropulsion(1, second, 1);
    second->AddSystem(plant);
    kvtest::NotingUnitAI ai;
    ai.m_pUnit = second;
    ai.m_pCmdr = &m_captain;
    second->SetAIObject(&ai);
    AIVesselNavigator* other = new AIVesselNavigator();
    ai.m_pNavigator = other;
    other->SetUnit(second);
    other->SetOwner(&ai);
    other->m_pCmdr = &m_captain;
    other->SetPropulsion(plant);

    m_vessel->m_fOrderedThrottle = 0.6f;
    m_vessel->m_fOrderedHeading = 2.0f;
    m_vessel->m_uOfficerFlags = NAV_ATTACK_PURSUIT;
    m_vessel->m_pTarget = contact;
    EXPECT_TRUE(ai.TakeOverNavigation(m_ai));
    EXPECT_EQ(nullptr, other->GetTarget());
    EXPECT_FLOAT_EQ(0.6f, other->GetOrderedThrottle());
    EXPECT_FLOAT_EQ(2.0f, other->GetOrderedHeading());

    m_vessel->m_uOfficerFlags = NAV_ATTACK_DEPTH_CHARGE;
    EXPECT_TRUE(ai.TakeOverNavigation(m_ai));
    EXPECT_EQ(theirs, other->GetTarget());
    EXPECT_TRUE(other->GetMode() & NAV_ATTACK_DEPTH_CHARGE);

    m_vessel->m_uOfficerFlags = NAV_MOVING;
    m_vessel->m_Destination = At(0.0f, 9000.0f);
    EXPECT_TRUE(ai.TakeOverNavigation(m_ai));
    EXPECT_TRUE(other->GetMode() & NAV_MOVING);
    EXPECT_FALSE(other->GetMode() & NAV_ATTACK_DEPTH_CHARGE);
    EXPECT_DOUBLE_EQ(m_vessel->m_Destination.GetLatitude(), other->m_Destination.GetLatitude());

    // A target the other does not know is not handed over.
    m_vessel->m_uOfficerFlags = NAV_ATTACK_DEPTH_CHARGE;
    second->m_pPlot->DropContact(theirs);
    delete theirs;
    EXPECT_FALSE(ai.TakeOverNavigation(m_ai));
    EXPECT_FALSE(ai.TakeOverNavigation(nullptr));
    second->SetAIObject(nullptr);
}

// Attack and heading orders from the unit AI's order list.
TEST_F(VesselNavigatorTest, AttackOrdersSteerRelativeToTheContact)
{
    SUnit* enemy = Ship(9, 4000.0f, 0.0f, 0.0f, 0.0f, 2);
    SContact* contact = m_unit->m_pPlot->AddContact(enemy);
    contact->m_estimate = At(4000.0f, 0.0f);
    // Radians x 10000 to the right of the contact's bearing (east).
    EXPECT_TRUE(m_vessel->ExecuteAttackOrder(9, 15708, AIMSG_ATTACK_COURSE));
    EXPECT_NEAR(3.14159f, m_vessel->GetOrderedHeading(), 1e-3f);
    EXPECT_TRUE(m_vessel->ExecuteAttackOrder(9, 0, AIMSG_ATTACK_ORDER));
    EXPECT_FLOAT_EQ(2.5f, m_vessel->GetOrderedHeading());
    EXPECT_TRUE(m_vessel->ExecuteAttackOrder(9, 0, AIMSG_ATTACK_8000));
    EXPECT_TRUE(m_vessel->GetMode() & NAV_ATTACK_PURSUIT);
    EXPECT_FALSE(m_vessel->ExecuteAttackOrder(99, 0, AIMSG_ATTACK_8000));

    AINavigatorStatus status;
    m_vessel->GetStatus(&status);
    EXPECT_EQ(NAV_ATTACK_PURSUIT, status.uMode);
    EXPECT_EQ(contact, status.pTarget);
    m_ai->GetNavigatorStatus(&status);
    EXPECT_EQ(contact, status.pTarget);
    EXPECT_EQ(-1, m_vessel->GetInterceptTime(NAV_ATTACK_DEPTH_CHARGE));
    m_vessel->m_fInterceptTime = 1.0e30f;
    EXPECT_EQ(INT32_MAX, m_vessel->GetInterceptTime(NAV_ATTACK_PURSUIT));

    int32_t words[16] = {};
    m_vessel->m_fOrderedThrottle = 0.6f;
    ASSERT_TRUE(m_ai->GetNavigatorState(words));
    float speed = 0.0f;
    std::memcpy(&speed, &words[5], 4);
    EXPECT_EQ(3, words[4]);
    EXPECT_FLOAT_EQ(6.0f, speed);

    // The contact leaves the plot: the run is over.
    m_vessel->ForgetContact(contact);
    EXPECT_EQ(nullptr, m_vessel->GetTarget());
    EXPECT_FALSE(m_vessel->GetMode() & NAV_ATTACK_KIND);
}

// A replaced plot: the target, the guide and the nearby contacts are looked
// up again by unit id; contacts of units the new plot lacks are dropped.
TEST_F(VesselNavigatorTest, ContactsAreReboundInANewPlot)
{
    SUnit* guide = Ship(7, 1000.0f, 0.0f, 0.0f, 6.0f);
    SUnit* enemy = Ship(9, 0.0f, 4000.0f, 90.0f, 5.0f, 2);
    SUnit* gone = Ship(11, 0.0f, 400.0f, 90.0f, 5.0f);
    m_vessel->m_pTarget = m_unit->m_pPlot->AddContact(enemy);
    m_vessel->KeepStationOnUnit(m_unit->m_pPlot->AddContact(guide), 7, 500.0f, 0.0f, true);
    m_vessel->m_Proximity.Insert(m_unit->m_pPlot->AddContact(gone), 400.0f);
    SPlot fresh(m_unit);
    SContact* newEnemy = fresh.AddContact(enemy);
    SContact* newGuide = fresh.AddContact(guide);
    m_ai->RebindPlot(&fresh);
    EXPECT_EQ(newEnemy, m_vessel->GetTarget());
    EXPECT_EQ(newGuide, m_vessel->m_StationOrder.m_pGuide);
    EXPECT_EQ(nullptr, m_vessel->m_Proximity.m_aEntries[0].pContact);
    int32_t followed = 0;
    EXPECT_TRUE(m_ai->GetNavigatorTarget(&followed));
    EXPECT_EQ(7, followed);
    m_vessel->m_pTarget = nullptr;
    m_vessel->m_StationOrder.m_pGuide = nullptr;
}

// Depth orders: a depth is a height below the surface; the modes give the
// surface, periscope depth (20 m without a unit) and 40 m; the report comes
// when the boat is within 1.5 m.
TEST_F(SubmarineNavigatorTest, DepthOrdersAndTheirReport)
{
    AISubmarineNavigator lone;
    EXPECT_TRUE(lone.SetDepthMode(1));
    EXPECT_FLOAT_EQ(-20.0f, lone.GetOrderedHeight());
    EXPECT_TRUE(lone.GetMode() & NAV_DEPTH_CHANGE);
    EXPECT_FALSE(lone.SetDepthMode(3));

    struct Case
    {
        AIDepthOrderRecord record;
        bool accepted;
        float height;
    } cases[] = {
        { { 0, 35.0f, 5 }, true, -35.0f },
        { { 0, -35.0f, 5 }, true, -35.0f },
        { { 0, 99.0f, 0 }, true, 0.0f },
        { { 0, 99.0f, 2 }, true, -40.0f },
        { { 0, 99.0f, 7 }, false, -40.0f },
    };
    for (const Case& c : cases) {
        // The order itself travels with the message.
        AIOrder order;
        order.m_eOrder = AI_ORDER_DEPTH;
        order.SetFloat1(c.record.fDepth);
        order.m_nValue2 = c.record.nKind;
        m_boat->OnMessage(0, AIMSG_DEPTH_ALTITUDE, (intptr_t)&order);
        EXPECT_FLOAT_EQ(c.height, m_boat->GetOrderedHeight()) << c.record.nKind;
        EXPECT_EQ(c.accepted, m_boat->OnDepthOrder(&c.record)) << c.record.nKind;
    }
    EXPECT_FALSE(m_boat->OnDepthOrder(nullptr));

    m_boat->SetDepth(30.0f);
    struct Step
    {
        float height;
        bool reported;
    } steps[] = { { -25.0f, false }, { -28.6f, true } };
    for (const Step& s : steps) {
        m_ai->m_messages.clear();
        Place(m_unit, 0.0f, s.height, 0.0f, 0.0f, 0.0f);
        m_boat->Update(0.1f);
        EXPECT_FLOAT_EQ(s.height, m_boat->GetCurrentHeight());
        ASSERT_EQ(s.reported, m_ai->Has(AIMSG_NAV_REPORT)) << s.height;
        if (s.reported) {
            EXPECT_EQ(-30, (int32_t)m_ai->m_messages[0].param);
        }
    }
    EXPECT_FALSE(m_boat->GetMode() & NAV_DEPTH_CHANGE);
}

// The boat's block is 144 bytes: the navigator's and two heights.
TEST_F(SubmarineNavigatorTest, StateBlockRoundTripsAndRefusesDamage)
{
    m_boat->SetDepth(60.0f);
    m_boat->m_fCurrentHeight = -12.5f;
    m_boat->m_fOrderedThrottle = 0.3f;
    int size = 0;
    const Bytes first = Save(*m_boat, &size);
    EXPECT_EQ(144, size);
    ASSERT_EQ(144u, first.size());
    AISubmarineNavigator copy;
    copy.SetUnit(m_unit);
    ASSERT_TRUE(Load(copy, first));
    EXPECT_FLOAT_EQ(-60.0f, copy.GetOrderedHeight());
    EXPECT_FLOAT_EQ(-12.5f, copy.GetCurrentHeight());
    EXPECT_EQ(first, Save(copy));

    Bytes nan = first;
    const uint8_t pattern[4] = { 0x7F, 0x80, 0, 0 };
    std::memcpy(&nan[140], pattern, 4);
    AISubmarineNavigator refused;
    EXPECT_FALSE(Load(refused, nan));
    EXPECT_FLOAT_EQ(0.0f, refused.GetCurrentHeight());
    EXPECT_FALSE(Load(refused, Bytes(first.begin(), first.begin() + 140)));

    // A surface ship's navigator writes the navigator's 136 bytes.
    AIVesselNavigator vessel;
    Save(vessel, &size);
    EXPECT_EQ(136, size);
}
