#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIMessages.h"
#include "ai/AIOrderFactory.h"
#include "ai/AITacBasicVesselGroup.h"
#include "ai/AITacCruiserDiv.h"
#include "ai/AITacDesDiv.h"
#include "ai/AITacDesRon.h"
#include "ai/AITacMerchantDiv.h"
#include "ai/AITacPatrolGroup.h"
#include "ai/AITacSubPack.h"
#include "ai/AITacTaskForce.h"
#include "ai/AITacTaskGroup.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

// A vessel-group commander that notes the messages it gets and the group
// events it raises.
class NotingVesselGroup : public AITacBasicVesselGroup
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_log.push_back(id);
        AITacBasicVesselGroup::OnMessage(sender, id, param);
    }
    void HandleGroupEvent(uint32_t id, intptr_t, intptr_t) override { m_log.push_back(100000000u + id); }
    std::vector<uint32_t> m_log;
};

// A subgroup commander of a given class code that notes the orders handed
// down to it.
class NotingSubgroup : public AITacBasicVesselGroup
{
public:
    explicit NotingSubgroup(uint32_t code) { m_uClassCode = code; }
    void OnMessage(intptr_t, uint32_t id, intptr_t) override
    {
        if (id == AIEVT_DISPATCH_ORDER)
            ++m_dispatched;
    }
    int m_dispatched = 0;
};

class VesselGroupTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(1000.0);
        m_group = new SUnitGroup(0, "group", 1, 1, false);
        m_world->AddGroup(m_group);
        m_group->SetCommander(&m_cmdr);
        m_cmdr.SetGroup(m_group);
    }
    void TearDown() override
    {
        m_group->SetCommander(nullptr);
        for (SUnitGroup* g = m_group->GetFirstChild(); g; g = g->GetNextSibling())
            g->SetCommander(nullptr);
        WorldFixture::TearDown();
    }
    NotingSubgroup* AddSubgroup(uint32_t code)
    {
        SUnitGroup* g = new SUnitGroup(0, "sub", 1, 1, false);
        m_world->AddGroup(g);
        m_group->AddChildGroup(g);
        m_subs.emplace_back(new NotingSubgroup(code));
        g->SetCommander(m_subs.back().get());
        m_subs.back()->SetGroup(g);
        return m_subs.back().get();
    }
    SUnitGroup* m_group = nullptr;
    NotingVesselGroup m_cmdr;
    std::vector<std::unique_ptr<NotingSubgroup>> m_subs;
};

} // namespace

TEST_F(VesselGroupTest, OrdersReachTheSubgroupsTheirActorsName)
{
    const uint32_t codes[] = { VGROUP_DESDIV, VGROUP_CRUISER_DIV, VGROUP_MERCHANT_DIV, VGROUP_CRUISER_DIV };
    for (uint32_t c : codes)
        AddSubgroup(c);
    struct Case
    {
        uint32_t actors;
        int reached[4];
    };
    const Case cases[] = {
        { ACTORS_GROUPS | ACTORS_ODD, { 0, 1, 0, 1 } },
        { ACTORS_GROUPS | ACTORS_EVEN, { 1, 0, 1, 0 } },
        { ACTORS_GROUPS | ACTORS_ODD | ACTORS_EVEN, { 0, 1, 0, 1 } },
        { ACTORS_GROUPS, { 1, 1, 1, 1 } },
        { ACTORS_GROUPS | 1u, { 1, 0, 0, 0 } },
        { ACTORS_GROUPS | 2u, { 0, 1, 0, 1 } },
        { ACTORS_GROUPS | 3u, { 0, 0, 1, 0 } },
        { ACTORS_GROUPS | 5u, { 0, 0, 0, 0 } },
        { 2u, { 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        for (auto& s : m_subs)
            s->m_dispatched = 0;
        AIOrder order;
        order.m_eOrder = 203;
        order.m_uActors = c.actors;
        EXPECT_TRUE(m_cmdr.ExecuteOrder(&order));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.reached[i], m_subs[i]->m_dispatched) << std::hex << c.actors << " subgroup " << i;
    }
    // A negative mask is the group's own order.
    AIOrder self;
    self.m_eOrder = 203;
    self.m_uActors = 0x80000000u;
    m_cmdr.m_log.clear();
    m_cmdr.ExecuteOrder(&self);
    EXPECT_EQ(std::vector<uint32_t> { AIEVT_DISPATCH_ORDER }, m_cmdr.m_log);
}

TEST_F(VesselGroupTest, AStepsCourseAndEngagementOrdersAreHandedOutAndStarted)
{
    NotingSubgroup* sub = AddSubgroup(VGROUP_DESDIV);
    AIOrder* course = new AIOrder();
    course->m_eOrder = 203;
    course->m_uActors = ACTORS_GROUPS;
    AIOrder* ranges = new AIOrder();
    ranges->m_eOrder = 220;
    ranges->m_uActors = ACTORS_GROUPS;
    course->AppendSibling(ranges);
    m_cmdr.m_orders.Add(1, course);
    m_cmdr.Update(1.0f);
    EXPECT_EQ(2, sub->m_dispatched);
    EXPECT_TRUE(course->m_uFlags & ORDER_STARTED);
    EXPECT_TRUE(ranges->m_uFlags & ORDER_STARTED);
}

TEST_F(VesselGroupTest, APointGroupTakesItsSpeedsItself)
{
    m_cmdr.m_uCmdrFlags &= ~CMDR_IN_FORMATION;
    m_group->m_fTopSpeed = 20.0f;
    EXPECT_TRUE(m_cmdr.SetGroupSpeed(0.5f));
    EXPECT_FLOAT_EQ(5.5f, m_group->GetSpeed());
    EXPECT_TRUE(m_cmdr.SetGroupSpeedLimit(12.0f));
    EXPECT_FLOAT_EQ(12.0f, m_group->GetSpeed());
    m_cmdr.OnMessage(0, AIMSG_THROTTLE, 2500);
    EXPECT_FLOAT_EQ(5.5f, m_group->GetSpeed());

    AITacBasicVesselGroup lone;
    EXPECT_FALSE(lone.SetGroupSpeed(0.5f));
    EXPECT_FALSE(lone.HasGroup());
    EXPECT_TRUE(m_cmdr.HasGroup());
}

TEST_F(VesselGroupTest, AWaypointIsIgnoredByAnIndependentGroupAndSteeredForByAPointGroup)
{
    m_cmdr.m_uCmdrFlags &= ~CMDR_IN_FORMATION;
    const SGeoPosition start = m_group->GetPosition();
    SGeoPosition east = start;
    east.AddLocal(5000.0f, 0.0f, 0.0f);
    std::unique_ptr<AIOrder> waypoint(
        NewWaypointOrder((float)east.GetLongitude(), (float)east.GetLatitude(), 500.0f));
    waypoint->m_uFlags |= 0x4000u;
    m_group->SetCourse(0.0f);

    m_cmdr.m_uFlags |= 8u;
    m_cmdr.OnMessage(0, AIMSG_FOLLOW_WAYPOINT, (intptr_t)waypoint.get());
    EXPECT_FLOAT_EQ(0.0f, m_group->GetCourse());

    m_cmdr.m_uFlags &= ~8u;
    m_cmdr.OnMessage(0, AIMSG_FOLLOW_WAYPOINT, (intptr_t)waypoint.get());
    EXPECT_NEAR(1.5708f, m_group->GetCourse(), 0.01f);
    waypoint->DeleteTree();
}

TEST_F(VesselGroupTest, APatrolBetweenTwoPointsLoopsForItsHours)
{
    const AIPicketSegment segment = { 1.0f, 2.0f, 50.0f, 51.0f, 2.0f };
    m_cmdr.OnMessage(0, AIMSG_PATROL_BETWEEN, (intptr_t)&segment);
    EXPECT_TRUE(m_cmdr.GetFlags() & 8u);
    AIOrder* first = m_cmdr.m_orders.m_main.GetHead();
    ASSERT_NE(nullptr, first);
    AIOrder* second = first->m_pNext;
    ASSERT_NE(nullptr, second);
    AIOrder* loop = second->m_pNext;
    ASSERT_NE(nullptr, loop);
    EXPECT_EQ((uint32_t)AI_ORDER_WAYPT, first->m_eOrder);
    EXPECT_FLOAT_EQ(1.0f, first->GetFloat1());
    EXPECT_FLOAT_EQ(50.0f, first->GetFloat2());
    EXPECT_FLOAT_EQ(2.0f, second->GetFloat1());
    EXPECT_FLOAT_EQ(51.0f, second->GetFloat2());
    EXPECT_EQ((uint32_t)AI_ORDER_LOOP_PATROL, loop->m_eOrder);
    EXPECT_EQ(0, loop->m_nValue1);
    EXPECT_EQ(-1, loop->m_nValue2);
    EXPECT_FLOAT_EQ(1000.0f + 7200.0f, loop->m_fTimeLimit);
    EXPECT_FALSE(m_cmdr.PatrolBetween(nullptr));
}

TEST_F(VesselGroupTest, TheLastMemberLeavingRaisesTheGroupEventBeforeItGoesUp)
{
    NotingVesselGroup above;
    m_cmdr.m_pCmdr = &above;
    SUnit* u = MakeTestUnit(0x400000, 7);
    m_world->AddUnit(u);
    m_group->AddUnit(u, false);
    u->m_fIntegrity = 0.0f;
    m_cmdr.m_log.clear();
    m_cmdr.OnMessage(0, AIEVT_MEMBER_LEFT, (intptr_t)u);
    EXPECT_EQ(
        (std::vector<uint32_t> { AIEVT_MEMBER_LEFT, 100000000u + AIMSG_GROUP_EVENT_4071 }), m_cmdr.m_log);
    EXPECT_EQ(std::vector<uint32_t> { AIEVT_MEMBER_LEFT }, above.m_log);
    m_cmdr.m_pCmdr = nullptr;
}

TEST_F(VesselGroupTest, BreakingOffEndsAnAttackOrGoesToTheCommanderAbove)
{
    struct Case
    {
        int32_t state;
        int32_t after;
    };
    const Case cases[] = { { 5, 4 }, { 7, 4 }, { 8, 8 }, { 0, 0 } };
    m_cmdr.m_uFlags |= 8u;
    for (const Case& c : cases) {
        m_cmdr.m_nActionState = c.state;
        m_cmdr.OnMessage(0, AIMSG_BREAK_OFF, 0);
        EXPECT_EQ(c.after, m_cmdr.m_nActionState) << c.state;
    }
    NotingVesselGroup above;
    m_cmdr.m_pCmdr = &above;
    m_cmdr.m_uFlags &= ~8u;
    m_cmdr.m_nActionState = 7;
    m_cmdr.OnMessage(0, AIMSG_BREAK_OFF, 0);
    EXPECT_EQ(7, m_cmdr.m_nActionState);
    EXPECT_EQ(std::vector<uint32_t> { AIMSG_BREAK_OFF }, above.m_log);
    m_cmdr.m_pCmdr = nullptr;
}

TEST_F(VesselGroupTest, DoctrineRecordsJoinThePendingInterruptStep)
{
    AIDoctrineActionRecord record = {};
    record.nActionKind = 3;
    m_cmdr.OnMessage(0, AIMSG_DOCTRINE_ACTION, (intptr_t)&record);
    m_cmdr.OnMessage(0, AIMSG_DOCTRINE_ACTION, (intptr_t)&record);
    AIOrder* step = m_cmdr.m_orders.m_interrupt.GetHead();
    ASSERT_NE(nullptr, step);
    EXPECT_EQ(nullptr, step->m_pNext);
    ASSERT_NE(nullptr, step->m_pSibling);
    EXPECT_EQ((uint32_t)AI_ORDER_DOCTRINE_ACTION, step->m_pSibling->m_eOrder);
    const auto* copy = reinterpret_cast<const AIDoctrineActionRecord*>(step->m_nValue1);
    ASSERT_NE(nullptr, copy);
    EXPECT_NE((const void*)&record, (const void*)copy);
    EXPECT_EQ(3, copy->nActionKind);
    EXPECT_FALSE(m_cmdr.AddInterruptRecord(nullptr));
}

TEST_F(VesselGroupTest, CommandersAreCopiedAsTheClassTheirCodeNames)
{
    struct Case
    {
        AITacBasicVesselGroup* source;
        uint32_t code;
        uint32_t composition;
    };
    AITacDesRon desron;
    AITacDesDiv desdiv;
    AITacCruiserDiv cadiv;
    AITacTaskGroup taskGroup;
    AITacSubPack pack(true);
    AITacSubPack single(false);
    AITacMerchantDiv merchants;
    AITacTaskForce taskForce;
    AITacTaskForce convoy;
    convoy.MakeConvoy();
    AITacPatrolGroup patrol;
    const Case cases[] = {
        { &desron, 26, 0xC0000001u },
        { &desdiv, 27, 0xC0000002u },
        { &cadiv, 28, 0xC0000004u },
        { &taskGroup, 30, 0xC0000018u },
        { &pack, 31, 0xC000000Cu },
        { &single, 32, 0x4000000Du },
        { &merchants, 34, 0xC000000Au },
        { &taskForce, 35, 0xC0000018u },
        { &convoy, 36, 0xC0000023u },
        { &patrol, 37, 0xC0000019u },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.code, c.source->GetClassCode());
        EXPECT_EQ(c.composition, c.source->m_uComposition);
        std::unique_ptr<AIObject> copy(c.source->CopyCommander());
        ASSERT_NE(nullptr, copy) << c.code;
        EXPECT_EQ(typeid(*c.source), typeid(*copy));
        EXPECT_EQ(c.code, copy->GetClassCode());
        EXPECT_EQ(c.composition, static_cast<AITacBasicVesselGroup*>(copy.get())->m_uComposition);
    }
    AITacBasicVesselGroup plain;
    EXPECT_EQ(nullptr, plain.CopyCommander());
    EXPECT_EQ(nullptr, plain.CloneCommander(nullptr));
}
