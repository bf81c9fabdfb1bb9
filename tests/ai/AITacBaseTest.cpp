#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AICommander.h"
#include "ai/AIMessages.h"
#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "ai/AISideCommander.h"
#include "ai/AITacBase.h"
#include "ai/AIUnit.h"
#include "engine/PClock.h"
#include "engine/RVector3.h"
#include "systems/SPropulsion.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A commander that keeps the orders it is given.
class OrderTaker : public AICommander
{
public:
    explicit OrderTaker(uint32_t composition = 0) { m_uComposition = composition; }
    bool ExecuteOrder(AIOrder* order) override
    {
        m_executed.push_back(order->m_eOrder);
        return true;
    }
    std::vector<uint32_t> m_executed;
};

// A German base at the origin watching 20 km round it; the British are side
// 1 and come and go as the tests need.
class TacBaseTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(100.0);
        m_base.m_pCmdr = &m_admiral;
        m_base.m_nSide = 2;
        m_base.m_dAirRadiusSq = 20000.0 * 20000.0;
        m_base.m_fPeriod = 360.0f;
        m_base.m_fNextUpdate = 0.0f;
        m_base.m_fAirProbability = 1.0f;
        m_base.m_fSubProbability = 1.0f;
        m_base.m_position.SetLocal(0.0f, 0.0f, 0.0f);
        ResetRandom();
    }
    void TearDown() override
    {
        m_base.ClearSightings();
        WorldFixture::TearDown();
    }

    SUnit* Unit(uint32_t category, int32_t id, int32_t side, float x, float height, float z)
    {
        SUnit* u = MakeTestUnit(category, id, "unit", side);
        u->m_fMaxSpeed = 10.0f;
        u->GetPhysicsObject()->SetLocalPosition(RVector3(x, height, z));
        u->AddSystem(new SPropulsion(1, u, 1));
        return u;
    }
    // A unit in the world, in a group of its own side.
    SUnit* Enemy(uint32_t category, int32_t id, SUnitGroup* group, float x, float height, float z)
    {
        SUnit* u = Unit(category, id, 1, x, height, z);
        m_world->AddUnit(u);
        group->AddUnit(u, false);
        return u;
    }
    SUnitGroup* Group(int32_t id, int32_t side)
    {
        SUnitGroup* g = new SUnitGroup(0, "group", id, side, false);
        m_world->AddGroup(g);
        return g;
    }
    // A scenario group that has not come in yet, with its commander.
    SUnitGroup* Waiting(int32_t id, uint32_t category, int units, OrderTaker* commander)
    {
        SUnitGroup* g = new SUnitGroup(0, "waiting", id, 2, false);
        for (int i = 0; i < units; ++i) {
            SUnit* u = Unit(category, 100 * id + i, 2, 50000.0f, 0.0f, 0.0f);
            g->AddUnit(u, i == 0);
            m_world->InsertDelayedUnit(u);
        }
        g->SetCommander(commander);
        m_world->InsertDelayedGroup(g);
        return g;
    }
    void Watch()
    {
        m_base.m_fNextUpdate = 0.0f;
        m_base.Update(1.0f);
    }

    AICommander m_admiral;
    AITacBase m_base;
};

} // namespace

TEST_F(TacBaseTest, TheWatchSeesShipsAndShallowSubmarinesOfTheOtherSideWithinTheRadius)
{
    m_base.m_fAirProbability = m_base.m_fSubProbability = 0.0f;
    SUnitGroup* convoy = Group(1, 1);
    SUnitGroup* pack = Group(2, 1);
    SUnitGroup* deep = Group(3, 1);
    SUnitGroup* far = Group(4, 1);
    SUnitGroup* own = Group(5, 2);
    SUnitGroup* planes = Group(6, 1);
    Enemy(UNIT_CAT_SHIP, 1, convoy, 0.0f, 0.0f, 10000.0f)->m_uType = 0x40C000; // merchant
    Enemy(UNIT_CAT_SHIP, 2, convoy, 500.0f, 0.0f, 10000.0f)->m_uType = 0x405000; // destroyer
    Enemy(UNIT_CAT_SUBMARINE, 3, pack, 0.0f, -30.0f, -5000.0f)->m_uType = 0x801000;
    Enemy(UNIT_CAT_SUBMARINE, 4, deep, 0.0f, -40.0f, -5000.0f);
    Enemy(UNIT_CAT_SHIP, 5, far, 0.0f, 0.0f, 25000.0f);
    Enemy(UNIT_CAT_AIRCRAFT, 7, planes, 0.0f, 500.0f, 1000.0f);
    SUnit* friendly = Unit(UNIT_CAT_SHIP, 6, 2, 0.0f, 0.0f, 1000.0f);
    m_world->AddUnit(friendly);
    own->AddUnit(friendly, false);

    Watch();
    ASSERT_EQ(2, m_base.CountSightings());
    AIBaseSighting* s = m_base.m_pSightings;
    EXPECT_EQ(convoy, s->m_pGroup);
    EXPECT_EQ(2, s->m_nSeenNow);
    EXPECT_EQ(0, s->m_nSeenLast);
    EXPECT_EQ(2, s->m_nClass); // merchants, whatever escorts them
    EXPECT_EQ(pack, s->m_pNext->m_pGroup);
    EXPECT_EQ(6, s->m_pNext->m_nClass);
    EXPECT_FLOAT_EQ(460.0f, m_base.m_fNextUpdate);

    // Not due yet: nothing changes.
    m_world->SetNow(200.0);
    m_base.Update(1.0f);
    EXPECT_EQ(2, m_base.m_pSightings->m_nSeenNow);

    // The pack dives deep: its sighting goes, the convoy's counts move on.
    m_world->FindUnit(3)->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -60.0f, -5000.0f));
    Watch();
    ASSERT_EQ(1, m_base.CountSightings());
    EXPECT_EQ(2, m_base.m_pSightings->m_nSeenLast);
    EXPECT_EQ(2, m_base.m_pSightings->m_nSeenNow);
    EXPECT_FLOAT_EQ(720.0f, m_base.m_fAccumulated);

    // Nothing seen: the time resets.
    for (int id : { 1, 2 })
        m_world->FindUnit(id)->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 40000.0f));
    Watch();
    EXPECT_EQ(0, m_base.CountSightings());
    EXPECT_FLOAT_EQ(0.0f, m_base.m_fAccumulated);
}

// After three periods with sightings the chance rises by a quarter.
TEST_F(TacBaseTest, TheFourthPeriodOfSightingsDrawsWithAQuarterMore)
{
    SeedRandom(12345);
    const int draw = GetRandom() % 10000;
    ASSERT_GT(draw, 10);
    m_base.m_uBaseFlags = BASE_PLAYER_SIDE;
    // Just short of the draw, and a quarter more just past it.
    m_base.m_fAirProbability = (float)draw / 1.125f / 10000.0f;
    SUnitGroup* convoy = Group(1, 1);
    Enemy(UNIT_CAT_SHIP, 1, convoy, 0.0f, 0.0f, 10000.0f);
    for (int period = 1; period <= 4; ++period) {
        SeedRandom(12345);
        Watch();
        ASSERT_EQ(1, m_base.CountSightings());
        EXPECT_EQ(period == 4, (m_base.m_pSightings->m_uFlags & 1) != 0) << "period " << period;
    }
}

TEST_F(TacBaseTest, AOneShotBaseLaunchesOnceAndThenOnlyReports)
{
    SUnitGroup* convoy = Group(1, 1);
    SUnit* target = Enemy(UNIT_CAT_SHIP, 1, convoy, 0.0f, 0.0f, 10000.0f);
    OrderTaker* raiders = new OrderTaker();
    Waiting(20, UNIT_CAT_SHIP, 2, raiders);
    m_base.m_aGroupIds[0] = 20;
    m_base.m_uBaseFlags = BASE_PLAYER_SIDE | BASE_ONE_SHOT | BASE_SHOT_USED;
    Watch();
    ASSERT_EQ(1, m_base.CountSightings());
    EXPECT_TRUE(m_base.m_pSightings->m_uFlags & 1);
    EXPECT_EQ(1, m_base.m_report.nSeen);
    EXPECT_EQ(convoy, m_base.m_report.pGroup);
    EXPECT_NE(nullptr, m_world->FindDelayedGroup(20));

    // With its shot still to come it sends the group in against the first
    // unit seen: 8 to 14 km off, the second unit a kilometre further.
    m_base.m_uBaseFlags = BASE_ONE_SHOT;
    Watch();
    EXPECT_TRUE(m_base.m_uBaseFlags & BASE_SHOT_USED);
    EXPECT_EQ(nullptr, m_world->FindDelayedGroup(20));
    SUnitGroup* in = m_world->FindGroup(20);
    ASSERT_NE(nullptr, in);
    SUnit* first = in->GetFirstMember();
    SUnit* second = first->GetGroupSibling();
    const SGeoPosition& at = target->GetPhysicsObject()->GetGeoPosition(true);
    const double d1 = at.GetDistance2D(first->GetPhysicsObject()->GetGeoPosition(true));
    const double d2 = at.GetDistance2D(second->GetPhysicsObject()->GetGeoPosition(true));
    EXPECT_GE(d1, 7999.0);
    EXPECT_LE(d1, 14001.0);
    EXPECT_NEAR(d1 + 1000.0, d2, 1.0);
    EXPECT_NEAR(0.0, first->GetPhysicsObject()->GetGeoPosition(true).GetHeight(), 0.01);
    EXPECT_NEAR(8.0f, first->GetPhysicsObject()->GetSpeed(), 0.01f);
    // Course, two-thirds, the formation on the leader and engage.
    EXPECT_EQ((std::vector<uint32_t> { AI_ORDER_COURSE, AI_ORDER_SPEED, AI_ORDER_FORMATION, AI_ORDER_1005 }),
        raiders->m_executed);
}

TEST_F(TacBaseTest, AircraftStayHomeInTheDarkUnlessTheyFlyAtNight)
{
    Waiting(30, UNIT_CAT_AIRCRAFT, 1, new OrderTaker());
    Waiting(31, UNIT_CAT_SHIP, 1, new OrderTaker());
    struct Case
    {
        int32_t id;
        float light;
        bool night;
        bool available;
    };
    const Case cases[] = {
        { 30, 0.40f, false, true },
        { 30, 0.38f, false, false },
        { 30, 0.38f, true, true },
        { 31, 0.10f, false, true },
        { 0, 1.0f, false, false },
        { 99, 1.0f, false, false },
    };
    for (const Case& k : cases) {
        m_base.m_uBaseFlags = k.night ? (uint32_t)BASE_NIGHT_AIR : 0u;
        EXPECT_EQ(k.available, m_base.GroupAvailable(k.id, k.light) != nullptr)
            << k.id << " at " << k.light << (k.night ? " night" : "");
    }
}

TEST_F(TacBaseTest, LaunchesPlaceEachMissionAsItFlies)
{
    SUnitGroup* convoy = Group(1, 1);
    SUnit* target = Enemy(UNIT_CAT_SHIP, 1, convoy, 0.0f, 0.0f, 10000.0f);
    const SGeoPosition& at = target->GetPhysicsObject()->GetGeoPosition(true);

    // Aircraft: twice as far, at 1000 m, 180 m apart, at eight-tenths.
    OrderTaker* flight = new OrderTaker();
    Waiting(40, UNIT_CAT_AIRCRAFT, 2, flight);
    SUnitGroup* air = m_base.EnterGroup(40);
    ASSERT_NE(nullptr, air);
    ASSERT_TRUE(m_base.LaunchGroup(target, air, BASE_MISSION_AIR_STRIKE));
    SUnit* lead = air->GetFirstMember();
    const double d = at.GetDistance2D(lead->GetPhysicsObject()->GetGeoPosition(true));
    EXPECT_GE(d, 15999.0);
    EXPECT_LE(d, 28001.0);
    EXPECT_NEAR(
        d + 180.0, at.GetDistance2D(lead->GetGroupSibling()->GetPhysicsObject()->GetGeoPosition(true)), 1.0);
    EXPECT_NEAR(1000.0, lead->GetPhysicsObject()->GetGeoPosition(true).GetHeight(), 0.01);
    EXPECT_EQ(4u, flight->m_executed.size());

    // Resupply: the first unit stays where it is, its own commander waits
    // and the group's commander turns for home.
    OrderTaker* tanker = new OrderTaker();
    SUnitGroup* waiting = Waiting(41, UNIT_CAT_SHIP, 1, tanker);
    OrderTaker own;
    AIObject ai;
    ai.m_pCmdr = &own;
    waiting->GetFirstMember()->SetAIObject(&ai);
    SUnitGroup* supply = m_base.EnterGroup(41);
    ASSERT_TRUE(m_base.LaunchGroup(target, supply, BASE_MISSION_RESUPPLY));
    SUnit* ship = supply->GetFirstMember();
    EXPECT_NEAR(50000.0, ship->GetPhysicsObject()->GetGeoPosition(true).GetX(), 1.0);
    EXPECT_EQ(2, own.GetOrders().m_main.CountSteps());
    EXPECT_EQ(237u, own.GetOrders().m_main.StepAt(0)->m_eOrder);
    EXPECT_EQ(AI_ORDER_1008, own.GetOrders().m_main.StepAt(1)->m_eOrder);
    EXPECT_EQ((std::vector<uint32_t> { AI_ORDER_COURSE, AI_ORDER_SPEED }), tanker->m_executed);
    ship->SetAIObject(nullptr);

    // Nothing to launch at, or no one to command: no launch. Missions that
    // ask nothing of a base succeed.
    SUnitGroup* bare = Group(42, 2);
    EXPECT_FALSE(m_base.LaunchGroup(nullptr, air, BASE_MISSION_SURFACE));
    EXPECT_FALSE(m_base.LaunchGroup(target, bare, BASE_MISSION_SURFACE));
    EXPECT_TRUE(m_base.LaunchGroup(target, air, 3));
}

TEST_F(TacBaseTest, SupportRequestsSendTheGroupThatFitsWithinReach)
{
    SUnit* requester = Unit(UNIT_CAT_SHIP, 9, 2, 0.0f, 0.0f, 5000.0f);
    m_world->AddUnit(requester);
    SUnitGroup* convoy = Group(1, 1);
    Enemy(UNIT_CAT_SHIP, 1, convoy, 0.0f, 0.0f, 10000.0f);
    Waiting(50, UNIT_CAT_AIRCRAFT, 1, new OrderTaker(0xA0000010u)); // torpedo bombers
    Waiting(51, UNIT_CAT_AIRCRAFT, 1, new OrderTaker(0xA0000016u)); // fighters
    m_base.m_aAirSupportIds[0] = 50;
    m_base.m_aAirSupportIds[1] = 51;

    // Fighters go for cover; bombers only for a strike (0 counts as one).
    EXPECT_EQ(51, m_base.HandleSupportRequest(requester, AIMSG_SUPPORT_4117, 1)->GetID());
    EXPECT_EQ(50, m_base.HandleSupportRequest(requester, AIMSG_SUPPORT_4117, 0)->GetID());
    EXPECT_EQ(nullptr, m_base.HandleSupportRequest(requester, AIMSG_SUPPORT_4117, 0));

    // Out of reach nothing comes; a used one-shot base sends nothing.
    Waiting(52, UNIT_CAT_SHIP, 1, new OrderTaker());
    m_base.m_aResupplyIds[0] = 52;
    requester->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 30000.0f));
    EXPECT_EQ(nullptr, m_base.HandleSupportRequest(requester, AIMSG_SUPPORT_4118, 0));
    requester->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 5000.0f));

    // Resupply within reach: the tanker comes in and is told to wait.
    requester->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 5000.0f));
    SUnitGroup* sent = m_base.HandleSupportRequest(requester, AIMSG_SUPPORT_4118, 0);
    ASSERT_NE(nullptr, sent);
    EXPECT_EQ(52, sent->GetID());
    m_base.m_uBaseFlags = BASE_ONE_SHOT | BASE_SHOT_USED;
    Waiting(53, UNIT_CAT_AIRCRAFT, 1, new OrderTaker(0xA0000016u));
    m_base.m_aAirSupportIds[2] = 53;
    EXPECT_EQ(nullptr, m_base.HandleSupportRequest(requester, AIMSG_SUPPORT_4117, 1));
}

// A group with a ship in it is a surface sighting even when a surfaced boat
// was seen first; when the first unit seen is sunk and leaves the world, the
// next unit of its group seen stands for the group.
TEST_F(TacBaseTest, AnyShipMakesASurfaceSightingAndASunkFirstUnitHandsOver)
{
    m_base.m_uBaseFlags = BASE_PLAYER_SIDE;
    m_base.m_fAirProbability = 1.0f;
    m_base.m_fSubProbability = 0.0f;
    SUnitGroup* mixed = Group(1, 1);
    SUnit* boat = Enemy(UNIT_CAT_SUBMARINE, 1, mixed, 0.0f, 0.0f, 10000.0f);
    SUnit* escort = Enemy(UNIT_CAT_SHIP, 2, mixed, 500.0f, 0.0f, 10000.0f);
    escort->m_uType = 0x405000;
    SeedRandom(7);
    Watch();
    ASSERT_EQ(1, m_base.CountSightings());
    EXPECT_EQ(boat, m_base.m_pSightings->m_pFirstUnit);
    EXPECT_TRUE(m_base.m_pSightings->m_uFlags & 1) << "drawn with the surface chance";

    m_base.ForgetUnit(1);
    m_world->DestroyUnit(boat);
    m_base.m_pSightings->m_uFlags = 0;
    Watch();
    ASSERT_EQ(1, m_base.CountSightings());
    EXPECT_EQ(escort, m_base.m_pSightings->m_pFirstUnit);
    EXPECT_EQ(2, m_base.m_pSightings->m_nUnitId);
    EXPECT_EQ(1, m_base.m_report.nSeen);
    const SGeoPosition& at = escort->GetPhysicsObject()->GetGeoPosition(true);
    EXPECT_FLOAT_EQ((float)at.GetLongitude(), m_base.m_report.fLongitude);
    EXPECT_FLOAT_EQ((float)at.GetLatitude(), m_base.m_report.fLatitude);

    // The whole group goes before the next watch: a save still names it.
    const int32_t groupId = mixed->GetID();
    m_base.ForgetUnit(2);
    m_world->DestroyUnit(escort);
    m_world->DeleteGroup(mixed);
    kvtest::StateBlockFiles blocks;
    int size = 0;
    const std::vector<uint8_t> bytes = blocks.Save(m_base, &size);
    ASSERT_EQ(size, (int)bytes.size());
    ASSERT_GE(bytes.size(), (size_t)AITacBase::SIGHTING_BYTES);
    const uint8_t* last = bytes.data() + bytes.size() - 8;
    EXPECT_EQ(groupId, (last[0] << 24) | (last[1] << 16) | (last[2] << 8) | last[3]);
    EXPECT_EQ(2, (last[4] << 24) | (last[5] << 16) | (last[6] << 8) | last[7]);
}

// Submarines come in ahead of the target, within fifty degrees of its
// heading, 8 to 11 km out and a kilometre apart, facing it at seven-tenths; a
// boat sent to resupply first surfaces and then waits.
TEST_F(TacBaseTest, SubmarinesComeInAheadOfTheTargetAndSurfaceToResupply)
{
    SUnitGroup* convoy = Group(1, 1);
    SUnit* target = Enemy(UNIT_CAT_SHIP, 1, convoy, 0.0f, 0.0f, 10000.0f);
    const RVector3 aim = target->GetPhysicsObject()->GetLocalPosition();
    OrderTaker* pack = new OrderTaker();
    Waiting(60, UNIT_CAT_SUBMARINE, 2, pack);
    SUnitGroup* boats = m_base.EnterGroup(60);
    ASSERT_NE(nullptr, boats);
    ASSERT_TRUE(m_base.LaunchGroup(target, boats, BASE_MISSION_SUBMARINE));
    SUnit* lead = boats->GetFirstMember();
    const RVector3 a = lead->GetPhysicsObject()->GetLocalPosition();
    const RVector3 b = lead->GetGroupSibling()->GetPhysicsObject()->GetLocalPosition();
    const float d1 = std::hypot(a.x - aim.x, a.z - aim.z);
    const float d2 = std::hypot(b.x - aim.x, b.z - aim.z);
    EXPECT_GE(d1, 7999.0f);
    EXPECT_LE(d1, 11001.0f);
    EXPECT_NEAR(d1 + 1000.0f, d2, 1.0f);
    // Ahead of a target heading north, and turned back towards it.
    const float bearing = std::atan2(a.x - aim.x, a.z - aim.z) * 180.0f / 3.14159265f;
    EXPECT_GE(bearing, -50.5f);
    EXPECT_LE(bearing, 49.5f);
    float facing = lead->GetPhysicsObject()->GetHeading(true) * 180.0f / 3.14159265f;
    facing = std::fmod(facing - bearing + 720.0f, 360.0f);
    EXPECT_NEAR(180.0f, facing, 0.5f);
    EXPECT_NEAR(0.0, lead->GetPhysicsObject()->GetGeoPosition(true).GetHeight(), 0.01);
    EXPECT_NEAR(7.0f, lead->GetPhysicsObject()->GetSpeed(), 0.01f);
    EXPECT_EQ((std::vector<uint32_t> { AI_ORDER_COURSE, AI_ORDER_SPEED, AI_ORDER_FORMATION, AI_ORDER_1005 }),
        pack->m_executed);

    OrderTaker* supply = new OrderTaker();
    SUnitGroup* waiting = Waiting(61, UNIT_CAT_SUBMARINE, 1, supply);
    OrderTaker own;
    AIObject ai;
    ai.m_pCmdr = &own;
    waiting->GetFirstMember()->SetAIObject(&ai);
    SUnitGroup* sent = m_base.EnterGroup(61);
    ASSERT_TRUE(m_base.LaunchGroup(target, sent, BASE_MISSION_RESUPPLY));
    SUnit* boat = sent->GetFirstMember();
    EXPECT_NEAR(-20.0, boat->GetPhysicsObject()->GetGeoPosition(true).GetHeight(), 0.01);
    ASSERT_EQ(2, own.GetOrders().m_main.CountSteps());
    const AIOrder* surface = own.GetOrders().m_main.StepAt(0);
    EXPECT_EQ(237u, surface->m_eOrder);
    ASSERT_NE(nullptr, surface->m_pChild);
    EXPECT_EQ(AI_ORDER_DEPTH, surface->m_pChild->m_eOrder);
    EXPECT_EQ(AI_ORDER_1008, own.GetOrders().m_main.StepAt(1)->m_eOrder);
    EXPECT_EQ((std::vector<uint32_t> { AI_ORDER_COURSE, AI_ORDER_SPEED }), supply->m_executed);
    boat->SetAIObject(nullptr);
}
