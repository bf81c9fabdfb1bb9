#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIAircraft.h"
#include "ai/AIDecisions.h"
#include "ai/AIFactory.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIPilot.h"
#include "ai/AITacAircraft.h"
#include "ai/AITacAircraftGroup.h"
#include "ai/AIUnit.h"
#include "engine/ProfileTestSupport.h"
#include "engine/RVector3.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "systems/SWeapon.h"
#include "ui/IHandler.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Noted
{
    intptr_t sender;
    uint32_t id;
    intptr_t param;
};

size_t CountOf(const std::vector<Noted>& log, uint32_t id)
{
    return (size_t)std::count_if(log.begin(), log.end(), [id](const Noted& m) { return m.id == id; });
}

// An aircraft's tactical commander as far as the flight talks to it.
class NotingCaptain : public AICommander
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_log.push_back({ sender, id, param });
    }
    bool SetTarget(SContact* contact) override
    {
        m_targets.push_back(contact);
        return true;
    }
    bool SetTarget2(SContact* contact, intptr_t a, intptr_t b) override
    {
        m_targets2.push_back({ (intptr_t)contact, (uint32_t)a, b });
        return true;
    }
    std::vector<Noted> m_log;
    std::vector<SContact*> m_targets;
    std::vector<Noted> m_targets2;
};

// An aircraft's unit AI that notes what it is sent.
class NotingUnitAI : public AIUnit
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_log.push_back({ sender, id, param });
        if (id == AIMSG_MOVE_TO && param)
            m_point = *reinterpret_cast<const SGeoPosition*>(param);
    }
    std::vector<Noted> m_log;
    SGeoPosition m_point;
};

// The side above the flight: notes the situations it is asked about and,
// when told to, answers with a chain of one action.
class NotingSide : public AICommander
{
public:
    ~NotingSide() override { delete m_chain; }
    bool Decide(AIDecisionRequest* request, const AIOrderROE*, AIDecisionResult* result) override
    {
        m_triggers.push_back(request->uTrigger);
        if (m_answer) {
            if (!m_chain) {
                m_chain = new AIDoctrineAction();
                m_chain->m_uKind = 3;
            }
            result->pChain = m_chain;
        }
        return true;
    }
    bool m_answer = false;
    AIDoctrineAction* m_chain = nullptr;
    std::vector<uint32_t> m_triggers;
};

// A commander above the flight that notes what comes up.
class NotingAbove : public AICommander
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_log.push_back({ sender, id, param });
    }
    std::vector<Noted> m_log;
};

class AircraftGroupTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(1000.0);
        m_group = new SUnitGroup(0, "wing", 1, 1, false);
        m_world->AddGroup(m_group);
        m_cmdr = new AITacAircraftGroup();
        m_group->SetCommander(m_cmdr);
        m_cmdr->SetGroup(m_group);
    }
    void TearDown() override
    {
        for (SUnit* u : m_members)
            if (AIObject* ai = u->GetAIObject())
                ai->m_pCmdr = nullptr;
        WorldFixture::TearDown();
    }
    // A member aircraft with its unit AI and tactical commander; the first
    // one leads the flight.
    SUnit* AddAircraft(int32_t id)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_AIRCRAFT, id, "aircraft", 1);
        NotingUnitAI* ai = new NotingUnitAI();
        ai->m_pUnit = u;
        m_captains.emplace_back(new NotingCaptain());
        ai->m_pCmdr = m_captains.back().get();
        m_captains.back()->m_pUnitAI = ai;
        u->SetAIObject(ai);
        m_world->AddUnit(u);
        m_group->AddUnit(u, false);
        // The group makes itself the commander of a unit AI it takes in.
        ai->m_pCmdr = m_captains.back().get();
        m_members.push_back(u);
        return u;
    }
    void AddFlight(int count)
    {
        for (int i = 0; i < count; ++i)
            AddAircraft(11 + i);
        ASSERT_TRUE(m_cmdr->SetFormation(FORMATION_COLUMN, 500.0f, 11, 0));
        for (SUnit* u : m_members)
            AI(u)->m_log.clear();
    }
    static NotingUnitAI* AI(SUnit* u) { return static_cast<NotingUnitAI*>(u->GetAIObject()); }
    NotingCaptain* Captain(int i) { return m_captains[(size_t)i].get(); }
    size_t WatchCount(uint32_t kind) const
    {
        size_t n = 0;
        for (AIOrder* o = m_cmdr->m_orders.m_pStanding; o; o = o->m_pSibling)
            n += o->m_eOrder == kind;
        return n;
    }

    SUnitGroup* m_group = nullptr;
    AITacAircraftGroup* m_cmdr = nullptr;
    std::vector<SUnit*> m_members;
    std::vector<std::unique_ptr<NotingCaptain>> m_captains;
};

} // namespace

// The throttle of each telegraph setting, and back the way the pilot shows
// it.
TEST(AircraftGroupThrottle, TelegraphAndBack)
{
    const struct
    {
        int32_t telegraph;
        float throttle;
    } forward[] = { { 1, 0.6f }, { 2, 0.7f }, { 3, 0.8f }, { 4, 0.9f }, { 5, 0.95f }, { 0, 0.8f },
        { 7, 0.8f }, { -1, 0.8f } };
    for (const auto& c : forward)
        EXPECT_FLOAT_EQ(c.throttle, AITacAircraftGroup::TelegraphToAirThrottle(c.telegraph)) << c.telegraph;
    const struct
    {
        float throttle;
        int32_t telegraph;
    } back[] = { { 0.93f, 5 }, { 0.9f, 4 }, { 0.8f, 3 }, { 0.7f, 2 }, { 0.6f, 1 }, { 0.2f, 0 } };
    for (const auto& c : back)
        EXPECT_EQ(c.telegraph, AIPilot::ThrottleToTelegraph(c.throttle)) << c.throttle;
    // Every telegraph's throttle shows as the same telegraph again.
    for (int32_t t = 1; t <= 5; ++t)
        EXPECT_EQ(
            t == 3 ? 3 : t, AIPilot::ThrottleToTelegraph(AITacAircraftGroup::TelegraphToAirThrottle(t)));
}

// Each role's attack goes to the lead aircraft's tactical commander with the
// target; the dive and high-level attacks stand watch on it.
TEST_F(AircraftGroupTest, GroupAttacksGoToTheLead)
{
    AddFlight(2);
    const struct
    {
        uint32_t kind;
        uint32_t message;
        uint32_t watch;
    } cases[] = {
        { AITacAircraftGroup::ORDER_KIND_DIVE_BOMB, AIMSG_AIR_4092, AITacAircraftGroup::ORDER_KIND_DB_WATCH },
        { AITacAircraftGroup::ORDER_KIND_HLB_BOMB, AIMSG_AIR_4095, AITacAircraftGroup::ORDER_KIND_HLB_WATCH },
        { AITacAircraftGroup::ORDER_KIND_TB_BOMB, AIMSG_AIR_4099, 0 },
        { AITacAircraftGroup::ORDER_KIND_STRAFE, AIMSG_AIR_4097, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        m_cmdr->m_orders.RemoveStandingKind(AITacAircraftGroup::ORDER_KIND_DB_WATCH);
        m_cmdr->m_orders.RemoveStandingKind(AITacAircraftGroup::ORDER_KIND_HLB_WATCH);
        Captain(0)->m_log.clear();
        Captain(1)->m_log.clear();
        AIOrder order;
        order.m_eOrder = c.kind;
        order.m_nValue1 = 42;
        EXPECT_TRUE(m_cmdr->DispatchOrder(&order));
        ASSERT_EQ(1u, Captain(0)->m_log.size());
        EXPECT_EQ(c.message, Captain(0)->m_log[0].id);
        EXPECT_EQ(42, Captain(0)->m_log[0].param);
        EXPECT_TRUE(Captain(1)->m_log.empty());
        const size_t watches = WatchCount(AITacAircraftGroup::ORDER_KIND_DB_WATCH)
            + WatchCount(AITacAircraftGroup::ORDER_KIND_HLB_WATCH);
        ASSERT_EQ(c.watch ? 1u : 0u, watches);
        if (c.watch) {
            AIOrder* w = m_cmdr->m_orders.FindStanding(c.watch);
            ASSERT_NE(nullptr, w);
            EXPECT_EQ(42, w->m_nValue1);
            EXPECT_EQ(1, w->m_nValue2);
        }
    }
    // A flight without aircraft has no lead to send.
    AITacAircraftGroup empty;
    SUnitGroup* alone = new SUnitGroup(0, "empty", 2, 1, false);
    m_world->AddGroup(alone);
    empty.SetGroup(alone);
    AIOrder order;
    order.m_eOrder = AITacAircraftGroup::ORDER_KIND_DIVE_BOMB;
    EXPECT_FALSE(empty.DispatchOrder(&order));
    EXPECT_FALSE(empty.DispatchOrder(nullptr));
    EXPECT_EQ(nullptr, empty.m_orders.m_pStanding);
}

// With the trace option the log names the role of each attack, the flight's
// address first; without it nothing is written.
TEST_F(AircraftGroupTest, AttackTraceLines)
{
    AddFlight(1);
    const struct
    {
        uint32_t kind;
        const char* role;
    } cases[] = { { AITacAircraftGroup::ORDER_KIND_DIVE_BOMB, "DB" },
        { AITacAircraftGroup::ORDER_KIND_HLB_BOMB, "HLB" }, { AITacAircraftGroup::ORDER_KIND_TB_BOMB, "TB" },
        { AITacAircraftGroup::ORDER_KIND_STRAFE, "FF" } };
    char address[32];
    std::snprintf(address, sizeof address, "[%p] ", (void*)m_cmdr);
    for (const auto& c : cases)
        for (bool trace : { true, false }) {
            SCOPED_TRACE(testing::Message() << c.role << " " << trace);
            kvprofile::LogCapture log;
            m_cmdr->m_uOptions = trace ? 1u : 0u;
            AIOrder order;
            order.m_eOrder = c.kind;
            order.m_nValue1 = 42;
            ASSERT_TRUE(m_cmdr->DispatchOrder(&order));
            const std::string line = std::string(address) + c.role + " group attacking";
            EXPECT_EQ(trace, log.Text().find(line) != std::string::npos) << log.Text();
        }
}

// The lead's attack replies reach every other live aircraft's tactical
// commander once; the same from another aircraft, and the release report,
// go nowhere.
TEST_F(AircraftGroupTest, TheLeadsRepliesReachTheRestOfTheFlight)
{
    AddFlight(4);
    m_members[3]->m_fIntegrity = 0.0f;
    for (uint32_t id : { AIMSG_AIR_4093, AIMSG_AIR_4096, AIMSG_AIR_4098, AIMSG_AIR_4100 }) {
        SCOPED_TRACE(id);
        for (auto& c : m_captains)
            c->m_log.clear();
        m_cmdr->OnMessage((intptr_t)m_members[1], id, 42);
        m_cmdr->OnMessage((intptr_t)m_members[0], AIMSG_AIR_4094, 42);
        for (auto& c : m_captains)
            EXPECT_TRUE(c->m_log.empty());
        m_cmdr->OnMessage((intptr_t)m_members[0], id, 42);
        EXPECT_TRUE(Captain(0)->m_log.empty());
        for (int i : { 1, 2 }) {
            ASSERT_EQ(1u, Captain(i)->m_log.size()) << i;
            EXPECT_EQ(id, Captain(i)->m_log[0].id);
            EXPECT_EQ(42, Captain(i)->m_log[0].param);
            EXPECT_EQ((intptr_t)m_cmdr, Captain(i)->m_log[0].sender);
        }
        EXPECT_TRUE(Captain(3)->m_log.empty());
    }
}

// A step's attack orders start with the group; the orders of how to deliver
// the attack end at once with every live pilot told.
TEST_F(AircraftGroupTest, AttackStepsAndDeliveryOrders)
{
    AddFlight(3);
    m_members[2]->m_fIntegrity = 0.0f;
    const struct
    {
        uint32_t kind;
        uint32_t message;
    } delivery[] = { { AI_ORDER_KAMIKAZE, AIMSG_NAV_MODE_BIT }, { AI_ORDER_BOMB_HIGH, AIMSG_AIR_4112 },
        { AI_ORDER_BOMB_LOW, AIMSG_AIR_4113 }, { AI_ORDER_BOMB_DC, AIMSG_AIR_4114 } };
    for (const auto& d : delivery) {
        SCOPED_TRACE(d.kind);
        for (auto& c : m_captains)
            c->m_log.clear();
        AIOrder* attack = new AIOrder();
        attack->m_eOrder = AITacAircraftGroup::ORDER_KIND_DIVE_BOMB;
        attack->m_nValue1 = 42;
        AIOrder* how = new AIOrder();
        how->m_eOrder = d.kind;
        attack->AppendSibling(how);
        m_cmdr->m_orders.m_main.Clear(true);
        m_cmdr->m_orders.Add(1, attack);
        m_cmdr->Update(1.0f);
        EXPECT_TRUE(attack->m_uFlags & ORDER_STARTED);
        EXPECT_FALSE(attack->m_uFlags & ORDER_DONE);
        EXPECT_TRUE(how->m_uFlags & ORDER_DONE);
        EXPECT_EQ(1u, CountOf(Captain(0)->m_log, AIMSG_AIR_4092));
        EXPECT_EQ(1u, CountOf(Captain(0)->m_log, d.message));
        EXPECT_EQ(1u, CountOf(Captain(1)->m_log, d.message));
        EXPECT_EQ(0u, CountOf(Captain(2)->m_log, d.message));
    }
}

// A dive or high-level watch lasts while the lead is still far from its
// push-over and ends once it is near, or when the lead is not diving.
TEST_F(AircraftGroupTest, AttackWatchEndsNearThePushOver)
{
    AddFlight(2);
    AINavigator* nav = new AINavigator();
    AI(m_members[0])->m_pNavigator = nav;
    const struct
    {
        int32_t value2;
        uint32_t mode;
        float intercept;
        bool ends;
    } cases[] = {
        { 1, NAV_ATTACK_DIVE_APPROACH, 300.0f, false },
        { 1, NAV_ATTACK_DIVE_APPROACH, 250.0f, false },
        { 1, NAV_ATTACK_DIVE_APPROACH, 249.9f, true },
        { 1, NAV_ATTACK_DIVE_APPROACH, 249.0f, true },
        { 1, NAV_ATTACK_DIVE_APPROACH, 10.0f, true },
        { 1, 0, 300.0f, true },
        { 0, NAV_ATTACK_DIVE_APPROACH, 10.0f, false },
    };
    for (uint32_t kind :
        { AITacAircraftGroup::ORDER_KIND_DB_WATCH, AITacAircraftGroup::ORDER_KIND_HLB_WATCH })
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << kind << " " << c.intercept << " " << c.mode);
            nav->m_uOfficerFlags = c.mode;
            nav->m_fInterceptTime = c.intercept;
            AIOrder watch;
            watch.m_eOrder = kind;
            watch.m_nValue1 = 42;
            watch.m_nValue2 = c.value2;
            watch.m_uFlags = 0;
            EXPECT_TRUE(m_cmdr->ProcessStandingOrder(&watch));
            EXPECT_EQ(c.ends, (watch.m_uFlags & ORDER_DONE) != 0);
        }
    // A return order is simply kept.
    AIOrder ret;
    ret.m_eOrder = AI_ORDER_RETURN_TO;
    ret.m_uFlags = 0;
    EXPECT_TRUE(m_cmdr->ProcessStandingOrder(&ret));
    EXPECT_EQ(0u, ret.m_uFlags);
    // A lead without a navigator cannot be watched.
    AI(m_members[0])->m_pNavigator = nullptr;
    delete nav;
    AIOrder watch;
    watch.m_eOrder = AITacAircraftGroup::ORDER_KIND_DB_WATCH;
    watch.m_nValue2 = 1;
    EXPECT_FALSE(m_cmdr->ProcessStandingOrder(&watch));
}

// Speeds: a telegraph is flown at its air throttle, an exact speed as is,
// both scaled to every aircraft.
TEST_F(AircraftGroupTest, SpeedOrders)
{
    AddFlight(2);
    const struct
    {
        int32_t mode;
        float value;
        uint32_t message;
        intptr_t scaled;
    } cases[] = {
        { 1, 3.0f, AIMSG_THROTTLE, 8000 },
        { 1, 5.0f, AIMSG_THROTTLE, 9500 },
        { 1, 1.0f, AIMSG_THROTTLE, 6000 },
        { 2, 120.5f, AIMSG_SPEED, 1205000 },
        { 3, 2.0f, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.value);
        for (SUnit* u : m_members)
            AI(u)->m_log.clear();
        AIOrder order;
        order.m_eOrder = AI_ORDER_SPEED;
        order.m_nValue1 = c.mode;
        if (c.mode == 2)
            order.SetFloat2(c.value);
        else
            order.m_nValue2 = (intptr_t)c.value;
        EXPECT_TRUE(m_cmdr->OnSpeed(&order));
        for (SUnit* u : m_members) {
            if (!c.message) {
                EXPECT_TRUE(AI(u)->m_log.empty());
                continue;
            }
            ASSERT_EQ(1u, AI(u)->m_log.size());
            EXPECT_EQ(c.message, AI(u)->m_log[0].id);
            EXPECT_EQ(c.scaled, AI(u)->m_log[0].param);
        }
    }
    AITacAircraftGroup lone;
    AIOrder order;
    order.m_nValue1 = 1;
    EXPECT_FALSE(lone.OnSpeed(&order));
    EXPECT_FALSE(lone.SetGroupSpeed(0.5f));
    EXPECT_FALSE(lone.SetGroupSpeedLimit(10.0f));
}

// A move: the lead plans its own route, the flight heads home when it had
// no state, and a subgroup holds the move.
TEST_F(AircraftGroupTest, AMoveGoesToTheLead)
{
    AddFlight(2);
    SUnitGroup* sub = new SUnitGroup(0, "sub", 5, 1, false);
    m_group->AddChildGroup(sub);
    NotingAbove* subCmdr = new NotingAbove();
    sub->SetCommander(subCmdr);
    AIOrder* waypoint = NewWaypointOrder(-4.5f, 48.0f, 500.0f);
    const struct
    {
        int32_t before;
        int32_t after;
    } cases[] = { { 0, 3 }, { 1, 3 }, { 7, 7 } };
    for (const auto& c : cases) {
        AI(m_members[0])->m_log.clear();
        subCmdr->m_log.clear();
        m_cmdr->m_nActionState = c.before;
        m_cmdr->OnMessage((intptr_t)this, AIMSG_FOLLOW_WAYPOINT, (intptr_t)waypoint);
        EXPECT_EQ(c.after, m_cmdr->m_nActionState);
        ASSERT_EQ(1u, AI(m_members[0])->m_log.size());
        EXPECT_EQ(AIMSG_FOLLOW_WAYPOINT, AI(m_members[0])->m_log[0].id);
        EXPECT_EQ((intptr_t)waypoint, AI(m_members[0])->m_log[0].param);
        EXPECT_TRUE(AI(m_members[1])->m_log.empty());
        ASSERT_EQ(1u, subCmdr->m_log.size());
        EXPECT_EQ(AIEVT_HELD_ORDER, subCmdr->m_log[0].id);
    }
    // An independent flight keeps its own route.
    m_cmdr->m_uFlags |= 8u;
    AI(m_members[0])->m_log.clear();
    EXPECT_FALSE(m_cmdr->RequestMove(waypoint));
    EXPECT_TRUE(AI(m_members[0])->m_log.empty());
    waypoint->DeleteTree();
    delete waypoint;
}

namespace {

// The user interface's top handler: notes what the flight tells it.
class NotingHandler : public IHandler
{
public:
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t) override
    {
        m_log.push_back({ source, (uint32_t)id, param });
    }
    std::vector<Noted> m_log;
};

} // namespace

// A way point reached: the step's way point advances, a held one is first
// reported up, and the player is told only while the flight is in override
// and the way point asks for it; without a way point the report goes up.
TEST_F(AircraftGroupTest, AWayPointReached)
{
    AddFlight(1);
    NotingAbove above;
    m_cmdr->m_pCmdr = &above;
    NotingHandler handler;
    IHandler* saved = g_pTopHandler;
    g_pTopHandler = &handler;
    const struct
    {
        uint32_t orderFlags;
        uint32_t cmdrFlags;
        size_t up;
        size_t told;
    } cases[] = {
        { ORDER_STARTED, 0, 0, 0 },
        { ORDER_STARTED, 4u, 0, 1 },
        { ORDER_STARTED | 0x2000u, 4u, 0, 0 },
        { ORDER_HELD, 4u, 1, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.orderFlags << " " << c.cmdrFlags);
        above.m_log.clear();
        handler.m_log.clear();
        AIOrder* waypoint = NewWaypointOrder(-4.5f, 48.0f, 500.0f);
        m_cmdr->m_orders.m_main.Clear(true);
        m_cmdr->m_orders.Add(1, waypoint);
        ASSERT_EQ(waypoint, m_cmdr->m_orders.NextStep());
        waypoint->m_uFlags = c.orderFlags;
        m_cmdr->m_uFlags = c.cmdrFlags;
        m_cmdr->OnMessage(0, AIMSG_WAYPOINT_REACHED, 0);
        EXPECT_EQ(ORDER_ADVANCING, waypoint->m_uFlags & 0x1Fu);
        EXPECT_EQ(c.up, above.m_log.size());
        ASSERT_EQ(c.told, handler.m_log.size());
        if (c.told) {
            EXPECT_EQ((uint32_t)AIMSG_ORDER_TO_PLAYER_UNIT, handler.m_log[0].id);
            EXPECT_EQ((intptr_t)waypoint, handler.m_log[0].param);
        }
    }
    m_cmdr->m_orders.m_main.Clear(true);
    above.m_log.clear();
    m_cmdr->OnMessage(0, AIMSG_WAYPOINT_REACHED, 5);
    ASSERT_EQ(1u, above.m_log.size());
    EXPECT_EQ(AIMSG_WAYPOINT_REACHED, above.m_log[0].id);
    g_pTopHandler = saved;
    m_cmdr->m_pCmdr = nullptr;
}

// Reports that an order of the step is fulfilled complete it; a report the
// step has no order for goes up.
TEST_F(AircraftGroupTest, StepReportsCompleteTheirOrders)
{
    AddFlight(1);
    NotingAbove above;
    m_cmdr->m_pCmdr = &above;
    const struct
    {
        uint32_t id;
        uint32_t kind;
        intptr_t value2;
    } cases[] = { { AIMSG_STEP_205, 205, 0 }, { AIMSG_STOP_FIRING, 204, 2 }, { AIMSG_STEP_206, 206, 0 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        above.m_log.clear();
        AIOrder* order = new AIOrder();
        order->m_eOrder = c.kind;
        order->m_nValue2 = c.value2;
        order->m_uActors = 0;
        m_cmdr->m_orders.m_main.Clear(true);
        m_cmdr->m_orders.Add(1, order);
        ASSERT_EQ(order, m_cmdr->m_orders.NextStep());
        m_cmdr->OnMessage(0, c.id, 7);
        EXPECT_TRUE(order->m_uFlags & ORDER_DONE);
        EXPECT_TRUE(above.m_log.empty());
        m_cmdr->OnMessage(0, c.id, 7);
        EXPECT_TRUE(above.m_log.empty()) << "a done order is still the step's";
        m_cmdr->m_orders.m_main.Clear(true);
        m_cmdr->OnMessage(0, c.id, 7);
        ASSERT_EQ(1u, above.m_log.size());
        EXPECT_EQ(c.id, above.m_log[0].id);
        EXPECT_EQ(7, above.m_log[0].param);
    }
    m_cmdr->m_pCmdr = nullptr;
}

// Breaking off: a flight under a commander asks it; an independent flight
// attacking or running in goes home at once.
TEST_F(AircraftGroupTest, BreakOffSendsTheFlightHome)
{
    AddFlight(1);
    NotingAbove above;
    const struct
    {
        bool underCommand;
        int32_t state;
        int32_t after;
        bool relayed;
    } cases[] = {
        { true, AITacAircraftGroup::ATTACKING, AITacAircraftGroup::ATTACKING, true },
        { false, AITacAircraftGroup::ATTACKING, AITacAircraftGroup::RETURNING, false },
        { false, AITacAircraftGroup::MAN_IN, AITacAircraftGroup::RETURNING, false },
        { false, 4, 4, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        above.m_log.clear();
        m_cmdr->m_pCmdr = &above;
        m_cmdr->m_uFlags = c.underCommand ? 0u : 8u;
        m_cmdr->m_nActionState = c.state;
        AIOrder* interrupt = new AIOrder();
        interrupt->m_eOrder = AI_ORDER_COURSE;
        m_cmdr->m_orders.m_interrupt.Clear(true);
        m_cmdr->m_orders.Add(2, interrupt);
        m_cmdr->OnMessage(77, AIMSG_BREAK_OFF, 0);
        EXPECT_EQ(c.after, m_cmdr->m_nActionState);
        EXPECT_EQ(c.relayed ? 1u : 0u, above.m_log.size());
        if (c.relayed) {
            EXPECT_EQ(77, above.m_log[0].sender);
        }
        const bool cleared = c.after == AITacAircraftGroup::RETURNING;
        EXPECT_EQ(cleared, m_cmdr->m_orders.m_interrupt.PendingStepAt(0) == nullptr);
    }
    m_cmdr->m_pCmdr = nullptr;
}

// Contacts: an enemy goes to the doctrine as resolved; an unknown contact
// only matters to a flight on its way home, even in override; a flight
// under a commander passes both up.
TEST_F(AircraftGroupTest, ContactReports)
{
    AddFlight(1);
    NotingSide side;
    m_cmdr->m_pSideCommander = &side;
    const struct
    {
        uint8_t flag;
        int32_t state;
        uint32_t flags;
        bool answer;
        uint32_t trigger;
        bool acted;
    } cases[] = {
        { 1, 4, 8u, true, AITacAircraftGroup::TRIGGER_CON_RESOLVES_ENEMY, true },
        { 1, 4, 8u | 4u, true, AITacAircraftGroup::TRIGGER_CON_RESOLVES_ENEMY, false },
        { 0, 3, 8u, true, AITacAircraftGroup::TRIGGER_INIT_CONTACT_UNKNOWN, true },
        { 0, 3, 8u | 4u, true, AITacAircraftGroup::TRIGGER_INIT_CONTACT_UNKNOWN, true },
        { 0, 3, 8u, false, AITacAircraftGroup::TRIGGER_INIT_CONTACT_UNKNOWN, false },
        { 0, 4, 8u, true, 0, false },
        { 0, 7, 8u, true, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.flag) << " " << c.state << " " << c.flags);
        side.m_triggers.clear();
        side.m_answer = c.answer;
        m_cmdr->m_orders.m_interrupt.Clear(false);
        m_cmdr->m_orders.m_interrupt.Clear(true);
        m_cmdr->m_nActionState = c.state;
        m_cmdr->m_uFlags = c.flags;
        // As an aircraft reports it: flag, unit id, 0, kind 3, range, bearing.
        int32_t record[AITacAircraftGroup::REPORT_WORDS] = { c.flag, 42, 0, 3, 0, 0 };
        m_cmdr->OnMessage(0, AIMSG_CONTACT_REPORT, (intptr_t)record);
        if (c.trigger)
            EXPECT_EQ(std::vector<uint32_t> { c.trigger }, side.m_triggers);
        else
            EXPECT_TRUE(side.m_triggers.empty());
        AIOrder* acted = m_cmdr->m_orders.m_interrupt.PendingStepAt(0);
        ASSERT_EQ(c.acted, acted != nullptr);
        if (acted) {
            EXPECT_EQ((uint32_t)AI_ORDER_DOCTRINE_ACTION, acted->m_eOrder);
            EXPECT_EQ(
                42, reinterpret_cast<const AIDoctrineActionRecord*>(acted->m_nValue1)->target.nTargetId);
        }
    }
    // The resolved report itself asks the same.
    side.m_triggers.clear();
    m_cmdr->m_uFlags = 8u;
    m_cmdr->OnMessage(0, AIMSG_RESOLVED_ENEMY, 0);
    EXPECT_EQ(std::vector<uint32_t> { AITacAircraftGroup::TRIGGER_CON_RESOLVES_ENEMY }, side.m_triggers);

    // Under a commander both go up, and the doctrine hears nothing.
    NotingAbove above;
    m_cmdr->m_pCmdr = &above;
    m_cmdr->m_uFlags = 0;
    m_cmdr->m_nActionState = 3;
    side.m_triggers.clear();
    int32_t record[AITacAircraftGroup::REPORT_WORDS] = {};
    m_cmdr->OnMessage(0, AIMSG_CONTACT_REPORT, (intptr_t)record);
    m_cmdr->OnMessage(0, AIMSG_RESOLVED_ENEMY, (intptr_t)record);
    EXPECT_TRUE(side.m_triggers.empty());
    ASSERT_EQ(2u, above.m_log.size());
    EXPECT_EQ(AIMSG_CONTACT_REPORT, above.m_log[0].id);
    EXPECT_EQ(AIMSG_RESOLVED_ENEMY, above.m_log[1].id);
    EXPECT_EQ((intptr_t)record, above.m_log[0].param);
    m_cmdr->m_pCmdr = nullptr;

    // Without a side nothing is asked.
    m_cmdr->m_pSideCommander = nullptr;
    m_cmdr->m_uFlags = 8u;
    record[0] = 1;
    m_cmdr->OnMessage(0, AIMSG_CONTACT_REPORT, (intptr_t)record);
    EXPECT_TRUE(side.m_triggers.empty());
}

// The flight's picture: the contacts it counts, and whether they make a
// resolved enemy or only new contacts.
TEST_F(AircraftGroupTest, PostureFromTheFlightsContacts)
{
    AddFlight(1);
    NotingSide side;
    m_cmdr->m_pSideCommander = &side;
    m_cmdr->m_uFlags = 8u;
    m_cmdr->m_nActionState = 3;
    const struct
    {
        int32_t kind;
        uint32_t flags;
        uint32_t trigger;
    } cases[] = {
        { 2, TAC_NEW, AITacAircraftGroup::TRIGGER_INIT_CONTACT_UNKNOWN },
        { 2, TAC_NEW | TAC_FRIENDLY, 0 },
        { 2, TAC_ENEMY | TAC_ENEMY_PENDING, AITacAircraftGroup::TRIGGER_CON_RESOLVES_ENEMY },
        { 5, TAC_ENEMY, AITacAircraftGroup::TRIGGER_CON_RESOLVES_ENEMY },
        { 6, TAC_ENEMY, AITacAircraftGroup::TRIGGER_CON_RESOLVES_ENEMY },
        { 6, TAC_ENEMY | TAC_SUBMERGED, 0 },
        { 6, TAC_NEW | TAC_SUBMERGED, 0 },
        { 18, TAC_NEW, AITacAircraftGroup::TRIGGER_INIT_CONTACT_UNKNOWN },
        { 2, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << std::hex << c.flags);
        m_cmdr->m_tacSit.Clear();
        side.m_triggers.clear();
        AITacContact* contact
            = m_cmdr->m_tacSit.AddContact(42, true, c.kind, TAC_FOF_UNKNOWN, false, 1000.0f);
        ASSERT_NE(nullptr, contact);
        contact->m_uFlags = c.flags;
        m_cmdr->EvaluatePosture();
        if (c.trigger)
            EXPECT_EQ(std::vector<uint32_t> { c.trigger }, side.m_triggers);
        else
            EXPECT_TRUE(side.m_triggers.empty());
    }
}

// A submarine report of an aircraft: only records of the first kind are
// taken, and a submarine raises the situation of its mode.
TEST_F(AircraftGroupTest, SubmarineReportsOfTheAircraft)
{
    AddFlight(1);
    NotingSide side;
    m_cmdr->m_pSideCommander = &side;
    m_cmdr->m_uFlags = 8u;
    const struct
    {
        int32_t record[6];
        bool taken;
        uint32_t trigger;
    } cases[] = {
        { { 1, 6, 42, 1, 1, 2 }, true, AITacAircraftGroup::TRIGGER_CON_RESOLVES_ENEMY },
        { { 1, 6, 42, 1, 1, 1 }, true, AITacAircraftGroup::TRIGGER_INIT_CONTACT_SUB_SUB },
        { { 1, 5, 42, 1, 1, 2 }, true, 0 },
        { { 2, 6, 42, 1, 1, 2 }, false, 0 },
    };
    for (const auto& c : cases) {
        side.m_triggers.clear();
        EXPECT_EQ(c.taken, m_cmdr->AirAswRequest(c.record));
        if (c.trigger)
            EXPECT_EQ(std::vector<uint32_t> { c.trigger }, side.m_triggers);
        else
            EXPECT_TRUE(side.m_triggers.empty());
    }
    EXPECT_FALSE(m_cmdr->AirAswRequest(nullptr));
    // A flight under a commander passes the report up.
    NotingAbove above;
    m_cmdr->m_pCmdr = &above;
    m_cmdr->m_uFlags = 0;
    side.m_triggers.clear();
    m_cmdr->OnMessage(5, AIMSG_ASW_REQUEST, (intptr_t)cases[0].record);
    EXPECT_TRUE(side.m_triggers.empty());
    ASSERT_EQ(1u, above.m_log.size());
    EXPECT_EQ(5, above.m_log[0].sender);
    m_cmdr->m_pCmdr = nullptr;
}

// Relays to the aircraft: battery and altitude orders to every unit AI and
// subgroup, targets to every tactical commander, course and move orders to
// the lead.
TEST_F(AircraftGroupTest, RelaysToTheAircraft)
{
    AddFlight(2);
    SUnitGroup* sub = new SUnitGroup(0, "sub", 5, 1, false);
    m_group->AddChildGroup(sub);
    NotingAbove* subCmdr = new NotingAbove();
    sub->SetCommander(subCmdr);
    AIOrder order;
    order.SetFloat1(1.5f);
    for (uint32_t id : { AIMSG_BATTERY_ORDER2, AIMSG_DEPTH_ALTITUDE }) {
        for (SUnit* u : m_members)
            AI(u)->m_log.clear();
        subCmdr->m_log.clear();
        m_cmdr->OnMessage(0, id, (intptr_t)&order);
        for (SUnit* u : m_members) {
            ASSERT_EQ(1u, AI(u)->m_log.size());
            EXPECT_EQ(id, AI(u)->m_log[0].id);
            EXPECT_EQ((intptr_t)&order, AI(u)->m_log[0].param);
        }
        ASSERT_EQ(1u, subCmdr->m_log.size());
        EXPECT_EQ(id, subCmdr->m_log[0].id);
    }
    for (SUnit* u : m_members)
        AI(u)->m_log.clear();
    EXPECT_TRUE(m_cmdr->OnCourse(&order));
    ASSERT_EQ(1u, AI(m_members[0])->m_log.size());
    EXPECT_EQ(AIMSG_HEADING, AI(m_members[0])->m_log[0].id);
    EXPECT_EQ(15000, AI(m_members[0])->m_log[0].param);
    // A course off a contact the lead does not hold goes nowhere; held, the
    // lead is sent a point to make for: the contact itself for an intercept,
    // else a point ahead on the course off the contact's bearing.
    AIOrder off;
    off.m_eOrder = 203;
    off.m_nValue1 = 77;
    off.m_nValue2 = 31416; // away from it
    EXPECT_FALSE(m_cmdr->OnKind203(&off));
    SUnit* seen = MakeTestUnit(UNIT_CAT_SHIP, 77, "seen", 2);
    SGeoPosition north = m_members[0]->GetPhysicsObject()->GetGeoPosition(true);
    north.Offset(0.0, 5000.0);
    seen->GetPhysicsObject()->SetGeoPosition(north);
    m_world->AddUnit(seen);
    m_members[0]->AddSystem(new SPlot(m_members[0]));
    m_members[0]->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    SContact* held = m_members[0]->m_pPlot->AddContact(seen);
    held->m_estimate = north;
    held->m_uFlags |= CONTACT_RANGE;
    const SGeoPosition own = m_members[0]->GetPhysicsObject()->GetGeoPosition(true);
    ASSERT_TRUE(m_cmdr->OnKind203(&off));
    ASSERT_EQ(2u, AI(m_members[0])->m_log.size());
    EXPECT_EQ(AIMSG_MOVE_TO, AI(m_members[0])->m_log[1].id);
    EXPECT_NEAR(10000.0, own.GetDistance2D(AI(m_members[0])->m_point), 50.0);
    EXPECT_LT(AI(m_members[0])->m_point.GetLatitude(), own.GetLatitude());
    off.m_nValue3 = 4028; // intercept
    ASSERT_TRUE(m_cmdr->OnKind203(&off));
    EXPECT_NEAR(0.0, north.GetDistance2D(AI(m_members[0])->m_point), 1.0);
    EXPECT_TRUE(AI(m_members[1])->m_log.empty());

    SContact* contact = reinterpret_cast<SContact*>(0x1234);
    EXPECT_TRUE(m_cmdr->SetTarget(contact));
    EXPECT_TRUE(m_cmdr->SetTarget2(contact, 2, 1));
    for (int i : { 0, 1 }) {
        EXPECT_EQ(std::vector<SContact*> { contact }, Captain(i)->m_targets);
        ASSERT_EQ(1u, Captain(i)->m_targets2.size());
        EXPECT_EQ(2u, Captain(i)->m_targets2[0].id);
        EXPECT_EQ(1, Captain(i)->m_targets2[0].param);
    }
    EXPECT_TRUE(m_cmdr->SendAll4021(0.25f));
    EXPECT_TRUE(m_cmdr->GetFlags() & 8u);
    for (SUnit* u : m_members)
        EXPECT_EQ(2500, AI(u)->m_log.back().param);
}

// The lead lost: the next aircraft leads, taking over the lead's move, and
// a flight under a commander leaves that to it.
TEST_F(AircraftGroupTest, ANewLeadTakesOverTheMove)
{
    AddFlight(3);
    std::vector<AINavigator*> navs;
    for (SUnit* u : m_members) {
        SPropulsion* engines = new SPropulsion(1, u, 1);
        u->AddSystem(engines);
        AINavigator* nav = new AINavigator();
        nav->SetUnit(u);
        nav->SetOwner(AI(u));
        nav->SetPropulsion(engines);
        AI(u)->m_pNavigator = nav;
        navs.push_back(nav);
    }
    navs[0]->m_fOrderedHeading = 1.25f;
    navs[0]->m_fOrderedThrottle = 0.7f;
    m_members[0]->m_fIntegrity = 0.0f;
    m_cmdr->m_uFlags = 8u;
    m_cmdr->OnMessage(0, AIEVT_MEMBER_LEFT, (intptr_t)m_members[0]);
    EXPECT_EQ(m_members[1], m_cmdr->GetFormationGuide(true));
    EXPECT_FLOAT_EQ(1.25f, navs[1]->GetOrderedHeading());
    EXPECT_FLOAT_EQ(0.7f, navs[1]->GetOrderedThrottle());
    // A member that does not lead changes nothing.
    EXPECT_FALSE(m_cmdr->ReplaceGuide(m_members[2]));
    EXPECT_EQ(m_members[1], m_cmdr->GetFormationGuide(true));

    NotingAbove above;
    m_cmdr->m_pCmdr = &above;
    m_cmdr->m_uFlags = 0;
    m_cmdr->OnMessage(0, AIEVT_MEMBER_LEFT, (intptr_t)m_members[1]);
    EXPECT_EQ(m_members[1], m_cmdr->GetFormationGuide(true));
    ASSERT_EQ(1u, above.m_log.size());
    EXPECT_EQ(AIEVT_MEMBER_LEFT, above.m_log[0].id);
    m_cmdr->m_pCmdr = nullptr;
}

// The flight takes the course and speed of its lead when asked to, or of a
// subgroup's lead when its own is not under way.
TEST_F(AircraftGroupTest, GroupMotionFollowsTheLead)
{
    AddFlight(2);
    // A subgroup of one aircraft with a flight commander of its own.
    SUnitGroup* sub = new SUnitGroup(0, "sub", 5, 1, false);
    m_group->AddChildGroup(sub);
    AITacAircraftGroup* subCmdr = new AITacAircraftGroup();
    sub->SetCommander(subCmdr);
    subCmdr->SetGroup(sub);
    SUnit* subLead = MakeTestUnit(UNIT_CAT_AIRCRAFT, 21, "aircraft", 1);
    subLead->SetAIObject(new NotingUnitAI());
    m_world->AddUnit(subLead);
    sub->AddUnit(subLead, false);
    ASSERT_TRUE(subCmdr->SetFormation(FORMATION_COLUMN, 500.0f, 21, 0));
    // Each lead flies toward a point 5 km off: the own lead east, the
    // subgroup's lead north.
    auto navigator = [](SUnit* u, float east, float north, float throttle) {
        u->m_fMaxSpeed = 120.0f;
        SPropulsion* engines = new SPropulsion(1, u, 1);
        u->AddSystem(engines);
        AINavigator* nav = new AINavigator();
        nav->SetUnit(u);
        nav->SetOwner(static_cast<AIUnit*>(u->GetAIObject()));
        nav->SetPropulsion(engines);
        static_cast<AIUnit*>(u->GetAIObject())->m_pNavigator = nav;
        nav->m_Destination = u->GetPhysicsObject()->GetGeoPosition(true);
        nav->m_Destination.AddLocal(east, 0.0f, north);
        nav->m_fOrderedThrottle = throttle;
        return nav;
    };
    AINavigator* own = navigator(m_members[0], 5000.0f, 0.0f, 0.8f);
    AINavigator* other = navigator(subLead, 0.0f, 5000.0f, 0.5f);
    m_group->m_fTopSpeed = 200.0f;
    const struct
    {
        bool takeOver;
        bool ownMoving;
        bool otherMoving;
        float speed;
        float course;
    } cases[] = {
        { true, true, true, 96.0f, 1.5707963f },
        { true, false, true, 60.0f, 0.0f },
        { true, false, false, 0.0f, 3.0f },
        { false, true, true, 0.0f, 3.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.takeOver << c.ownMoving << c.otherMoving);
        m_group->SetCourse(3.0f);
        m_group->SetSpeed(0.0f);
        own->m_uOfficerFlags = c.ownMoving ? NAV_MOVING : 0u;
        other->m_uOfficerFlags = c.otherMoving ? NAV_MOVING : 0u;
        EXPECT_TRUE(m_cmdr->SyncGroupMotion(c.takeOver));
        EXPECT_FLOAT_EQ(c.speed, m_group->GetSpeed());
        EXPECT_NEAR(c.course, m_group->GetCourse(), 0.01f);
    }
    // The world asks the flight when it closes up to move as one body: the
    // body flies the lead's course at its speed, and leaving it changes
    // neither.
    m_group->SetCourse(3.0f);
    m_group->SetSpeed(0.0f);
    own->m_uOfficerFlags = NAV_MOVING;
    m_group->SetGroupMovement(true);
    ASSERT_TRUE(m_group->GetFlags() & GROUP_FLAG_GROUP_MOVEMENT);
    EXPECT_NEAR(1.5707963f, m_group->GetCourse(), 0.01f);
    EXPECT_FLOAT_EQ(96.0f, m_group->GetSpeed());
    m_group->SetGroupMovement(false);
    EXPECT_FALSE(m_group->GetFlags() & GROUP_FLAG_GROUP_MOVEMENT);
    EXPECT_NEAR(1.5707963f, m_group->GetCourse(), 0.01f);
}

// A saved flight reads back into a flight that saves the same bytes; a cut
// block is refused.
TEST_F(AircraftGroupTest, StateBlock)
{
    AddFlight(2);
    m_cmdr->m_nActionState = AITacAircraftGroup::ATTACKING;
    AIOrder dive;
    dive.m_eOrder = AITacAircraftGroup::ORDER_KIND_DIVE_BOMB;
    dive.m_nValue1 = 42;
    ASSERT_TRUE(m_cmdr->DispatchOrder(&dive));
    kvtest::StateBlockFiles files;
    int size = 0;
    const std::vector<uint8_t> bytes = files.Save(*m_cmdr, &size);
    ASSERT_EQ((size_t)size, bytes.size());

    AITacAircraftGroup copy;
    bool failed = true;
    EXPECT_EQ(size, files.Load(copy, bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(bytes, files.Save(copy));
    EXPECT_EQ(AITacAircraftGroup::ATTACKING, copy.m_nActionState);
    AIOrder* watch = copy.m_orders.FindStanding(AITacAircraftGroup::ORDER_KIND_DB_WATCH);
    ASSERT_NE(nullptr, watch);
    EXPECT_EQ(42, watch->m_nValue1);

    for (size_t cut : { bytes.size() / 2, bytes.size() - 1 }) {
        AITacAircraftGroup cutCopy;
        std::vector<uint8_t> part(bytes.begin(), bytes.begin() + (long)cut);
        files.Load(cutCopy, part, &failed);
        EXPECT_TRUE(failed) << cut;
    }
}

// A copy is made only of an aircraft group, with its state.
TEST_F(AircraftGroupTest, Copies)
{
    m_cmdr->m_uComposition = AITacAircraftGroup::COMPOSITION_TB_GROUP;
    m_cmdr->m_nActionState = AITacAircraftGroup::RETURNING;
    std::unique_ptr<AIObject> copy(m_cmdr->CopyCommander());
    AITacAircraftGroup* group = dynamic_cast<AITacAircraftGroup*>(copy.get());
    ASSERT_NE(nullptr, group);
    EXPECT_EQ(AITacAircraftGroup::COMPOSITION_TB_GROUP, group->m_uComposition);
    EXPECT_EQ(AITacAircraftGroup::RETURNING, group->m_nActionState);
    AICommander other;
    EXPECT_EQ(nullptr, m_cmdr->CloneCommander(&other));
    EXPECT_EQ(nullptr, m_cmdr->CloneCommander(nullptr));
}

// An air wing gets the aircraft group commander, its composition by the
// kind of its aircraft.
TEST_F(AircraftGroupTest, TheFactoryCommandsAirWings)
{
    const struct
    {
        int32_t unitKind;
        uint32_t composition;
    } cases[] = {
        { 43, AITacAircraftGroup::COMPOSITION_FF_GROUP },
        { 44, AITacAircraftGroup::COMPOSITION_DB_GROUP },
        { 45, AITacAircraftGroup::COMPOSITION_TB_GROUP },
        { 46, AITacAircraftGroup::COMPOSITION_HLB_GROUP },
        { 47, 0 },
        { 0, 0 },
    };
    SUnitGroup* parent = new SUnitGroup(0, "parent", 3, 1, false);
    m_world->AddGroup(parent);
    NotingAbove* above = new NotingAbove();
    parent->SetCommander(above);
    int32_t id = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unitKind);
        SUnitGroup* wing = new SUnitGroup(0, "wing", ++id, 1, false);
        parent->AddChildGroup(wing);
        AICommander* made = MakeGroupCommander(GROUP_KIND_AIR_WING, c.unitKind, wing);
        AITacAircraftGroup* flight = dynamic_cast<AITacAircraftGroup*>(made);
        ASSERT_NE(nullptr, flight);
        EXPECT_EQ(c.composition, flight->m_uComposition);
        EXPECT_EQ(made, wing->GetCommander());
        EXPECT_EQ(wing, flight->GetGroup());
        EXPECT_EQ(above, flight->GetCommander());
    }
    // By the world's category too.
    std::unique_ptr<AICommander> byCategory(MakeGroupCommander(GroupKindFromCategory(6), 44, nullptr));
    ASSERT_NE(nullptr, dynamic_cast<AITacAircraftGroup*>(byCategory.get()));
}

namespace {

// A bomb bay or the guns of an aircraft: notes its releases.
class BombBay : public SWeapon
{
public:
    BombBay(uint32_t type, SUnit* unit)
        : SWeapon(type, unit)
    {
    }
    int CountLoadedRounds(uint32_t) override { return 2; }
    bool CanFire(int) override { return true; }
    void FireSalvo(int count, float) override { m_salvos.push_back(count); }
    std::vector<int> m_salvos;
};

// The flight of the scene: an aircraft group that notes what reaches it.
class NotingFlight : public AITacAircraftGroup
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_log.push_back({ sender, id, param });
        AITacAircraftGroup::OnMessage(sender, id, param);
    }
    size_t Count(intptr_t sender, uint32_t id) const
    {
        return (size_t)std::count_if(
            m_log.begin(), m_log.end(), [&](const Noted& m) { return m.id == id && m.sender == sender; });
    }
    std::vector<Noted> m_log;
};

// An aircraft role of the scene: the type of its aircraft, the flight's
// attack order and composition, the lead's reply, its weapon and height.
struct Role
{
    const char* name;
    uint32_t type;
    uint32_t order;
    uint32_t composition;
    uint32_t reply;
    uint32_t weapon;
    float height;
};

const Role c_diveBombers = { "dive bombers", 0xC04000, AITacAircraftGroup::ORDER_KIND_DIVE_BOMB,
    AITacAircraftGroup::COMPOSITION_DB_GROUP, AIMSG_AIR_4093, PILOT_WEAPON_BOMBS, 3000.0f };

class AirWingScene : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(100.0);
        m_wing = new SUnitGroup(0, "wing", 1, 1, false);
        m_world->AddGroup(m_wing);
        // The air wing's commander as the factory sets it up, one that
        // notes its messages.
        m_flight = new NotingFlight();
        m_wing->SetCommander(m_flight);
        m_flight->SetGroup(m_wing);
        m_boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 30, "boat", 2);
        Place(m_boat, 1700.0f, 0.0f, 9800.0f, 0.0f);
        m_world->AddUnit(m_boat);
    }
    // Two aircraft of the role heading north, 300 m apart, with the unit AI
    // and tactical commander the factory gives them, and the flight's
    // composition as the factory sets it.
    void Crew(const Role& role)
    {
        m_flight->m_uComposition = role.composition;
        for (int i = 0; i < 2; ++i) {
            SUnit* u = MakeTestUnit(UNIT_CAT_AIRCRAFT, 11 + i, "bomber", 1);
            u->m_uType = role.type;
            m_world->AddUnit(u);
            m_wing->AddUnit(u, false);
            u->AddSystem(new SPlot(u));
            u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
            u->AddSystem(new SPropulsion(1, u, 1));
            SManeuver* controls = new SManFlightModel(u);
            controls->m_aControlRate[0] = c_fYawRate;
            controls->m_aControlRate[1] = c_fPitchRate;
            controls->m_aControlRate[2] = 1.0f;
            u->AddSystem(controls);
            m_bombs.push_back(new BombBay(role.weapon, u));
            u->AddSystem(m_bombs.back());
            AIObject* ai = CreateAIForUnit(u, 0);
            ASSERT_NE(nullptr, ai);
            AITacAircraft* captain = dynamic_cast<AITacAircraft*>(ai->GetCommander());
            ASSERT_NE(nullptr, captain);
            EXPECT_EQ(m_flight, captain->GetCommander());
            m_aircraft.push_back(u);
            m_heading.push_back(0.0f);
            m_pitch.push_back(0.0f);
            Place(u, -300.0f * (float)i, role.height, -300.0f * (float)i, 0.0f);
            SContact* c = u->GetPlot()->AddContact(m_boat);
            c->m_estimate = At(1700.0f, 9800.0f);
            c->m_uFlags = CONTACT_RANGE | CONTACT_BEARING | CONTACT_HEIGHT | CONTACT_COURSE | CONTACT_SPEED
                | CONTACT_ALIGNMENT_KNOWN;
            c->m_fCreated = -700.0f;
            c->m_fRangeConfidence = c->m_fBearingConfidence = c->m_fHeightConfidence = 1.0f;
            c->m_fCourseConfidence = c->m_fSpeedConfidence = 1.0f;
        }
        ASSERT_TRUE(m_flight->SetFormation(FORMATION_COLUMN, 300.0f, 11, 0));
    }
    static SGeoPosition At(float x, float z)
    {
        SGeoPosition p;
        p.SetLocal(x, 0.0f, z);
        p.UpdateGeo();
        return p;
    }
    void Place(SUnit* u, float x, float y, float z, float headingDeg, float pitchDeg = 0.0f)
    {
        SObject* b = u->GetPhysicsObject();
        b->SetLocalPosition(RVector3(x, y, z));
        float angle = pitchDeg * c_fDegree;
        for (int i = 0; i < 4; ++i) {
            b->SetOrientation(RVector3(angle, headingDeg * c_fDegree, 0.0f));
            angle += pitchDeg * c_fDegree - b->GetPitch(false);
        }
        RVector3 forward;
        b->GetForwardVector(forward, false);
        b->SetVelocity(forward * (u == m_boat ? 0.0f : c_fSpeed));
        b->SetLastUpdate(m_world->GetTime());
    }
    static float Toward(float from, float to, float step)
    {
        const float d = AIObject::WrapPi(to - from);
        return from + std::max(-step, std::min(step, d));
    }
    AIPilot* Pilot(int i) const
    {
        return static_cast<AIPilot*>(
            static_cast<AIUnit*>(m_aircraft[(size_t)i]->GetAIObject())->m_pNavigator);
    }
    // One step of 0.1 s: every aircraft flies the way its pilot holds it,
    // then the flight and the aircraft's AIs decide.
    void Step()
    {
        const float dt = 0.1f;
        m_world->SetNow(m_world->GetTime() + dt);
        for (size_t i = 0; i < m_aircraft.size(); ++i) {
            SUnit* u = m_aircraft[i];
            SObject* b = u->GetPhysicsObject();
            const bool diving = (Pilot((int)i)->GetMode() & NAV_ATTACK_DIVE) != 0;
            m_heading[i] = Toward(m_heading[i], b->m_fHeldHeading, c_fYawRate * dt);
            m_pitch[i] = Toward(m_pitch[i], diving ? b->m_fHeldPitch : 0.0f, c_fPitchRate * dt);
            RVector3 forward;
            b->GetForwardVector(forward, false);
            const RVector3 p = b->GetLocalPosition() + forward * (c_fSpeed * dt);
            Place(u, p.x, p.y, p.z, m_heading[i] / c_fDegree, m_pitch[i] / c_fDegree);
        }
        m_flight->Update(dt);
        for (SUnit* u : m_aircraft)
            u->GetAIObject()->Update(dt);
    }

    static constexpr float c_fDegree = 3.14159265f / 180.0f;
    static constexpr float c_fYawRate = 0.2f;
    static constexpr float c_fPitchRate = 0.3f;
    static constexpr float c_fSpeed = 100.0f;
    SUnitGroup* m_wing = nullptr;
    NotingFlight* m_flight = nullptr;
    SUnit* m_boat = nullptr;
    std::vector<SUnit*> m_aircraft;
    std::vector<BombBay*> m_bombs;
    std::vector<float> m_heading;
    std::vector<float> m_pitch;
};

} // namespace

// An air wing of two dive bombers ordered to attack a surfaced submarine:
// the flight hands the dive attack to its lead and stands watch, the lead
// runs in, pushes over and releases; its push-over reaches the other
// bomber's tactical commander through the flight (which passes it back up,
// from the flight, where it ends); the release report stops at the flight.
TEST_F(AirWingScene, DiveBombersAttackASurfacedSubmarine)
{
    Crew(c_diveBombers);
    ASSERT_FALSE(HasFatalFailure());
    AIOrder* attack = new AIOrder();
    attack->m_eOrder = AITacAircraftGroup::ORDER_KIND_DIVE_BOMB;
    attack->m_nValue1 = m_boat->GetID();
    m_flight->m_orders.Add(1, attack);

    Step();
    EXPECT_TRUE(attack->m_uFlags & ORDER_STARTED);
    ASSERT_TRUE(Pilot(0)->GetMode() & NAV_ATTACK_DIVE_APPROACH) << "the lead runs in";
    EXPECT_FALSE(Pilot(1)->GetMode() & NAV_ATTACK_KIND) << "the other bomber keeps station";
    EXPECT_NE(nullptr, m_flight->m_orders.FindStanding(AITacAircraftGroup::ORDER_KIND_DB_WATCH));

    const intptr_t lead = (intptr_t)m_aircraft[0];
    const intptr_t leadCaptain = (intptr_t)m_aircraft[0]->GetCommander();
    const intptr_t flight = (intptr_t)m_flight;
    float pushOverHeight = -1.0f, releaseHeight = -1.0f;
    for (int i = 0; i < 3000 && releaseHeight < 0.0f; ++i) {
        Step();
        const float h = m_aircraft[0]->GetPhysicsObject()->GetLocalPosition().y;
        if (pushOverHeight < 0.0f && m_flight->Count(lead, AIMSG_AIR_4093) == 1)
            pushOverHeight = h;
        if (m_flight->Count(leadCaptain, AIMSG_AIR_4094) == 1)
            releaseHeight = h;
        ASSERT_GT(h, 0.0f) << "flew into the sea at step " << i;
    }
    ASSERT_GT(pushOverHeight, 0.0f);
    ASSERT_GT(releaseHeight, 300.0f);
    EXPECT_GT(pushOverHeight, releaseHeight);
    ASSERT_EQ(1u, m_bombs[0]->m_salvos.size());
    EXPECT_TRUE(m_bombs[1]->m_salvos.empty());
    // The watch ended before the dive: the lead was near its push-over.
    EXPECT_EQ(nullptr, m_flight->m_orders.FindStanding(AITacAircraftGroup::ORDER_KIND_DB_WATCH));

    // The lead's push-over came up once and went to the other bomber, whose
    // tactical commander passed it back up once, from the flight.
    EXPECT_EQ(1u, m_flight->Count(lead, AIMSG_AIR_4093));
    EXPECT_EQ(1u, m_flight->Count(flight, AIMSG_AIR_4093));
    // The release came up from the lead's tactical commander and went no
    // further.
    EXPECT_EQ(1u, m_flight->Count(leadCaptain, AIMSG_AIR_4094));
    EXPECT_EQ(0u, m_flight->Count(flight, AIMSG_AIR_4094));
    EXPECT_EQ(0u, m_flight->Count((intptr_t)m_aircraft[1], AIMSG_AIR_4093));
}

namespace {

class AirWingRoles : public AirWingScene, public testing::WithParamInterface<Role>
{
};

} // namespace

// Level bombers and fighters ordered to attack the boat: the lead flies its
// run and its release (the bombs) or its opening fire (the guns) reaches
// the other aircraft's tactical commander through the flight, once.
TEST_P(AirWingRoles, TheLeadsAttackReachesTheFlight)
{
    const Role& role = GetParam();
    Crew(role);
    ASSERT_FALSE(HasFatalFailure());
    AIOrder* attack = new AIOrder();
    attack->m_eOrder = role.order;
    attack->m_nValue1 = m_boat->GetID();
    m_flight->m_orders.Add(1, attack);
    const intptr_t lead = (intptr_t)m_aircraft[0];
    const intptr_t flight = (intptr_t)m_flight;
    int steps = 0;
    for (; steps < 3000 && m_flight->Count(lead, role.reply) == 0; ++steps) {
        Step();
        if (steps == 0) {
            EXPECT_TRUE(Pilot(0)->GetMode() & NAV_ATTACK_KIND) << "the lead flies the run";
            EXPECT_FALSE(Pilot(1)->GetMode() & NAV_ATTACK_KIND) << "the other keeps station";
        }
    }
    ASSERT_EQ(1u, m_flight->Count(lead, role.reply)) << "no reply in " << steps << " steps";
    EXPECT_EQ(1u, m_flight->Count(flight, role.reply));
    EXPECT_EQ(0u, m_flight->Count((intptr_t)m_aircraft[1], role.reply));
    if (role.weapon == PILOT_WEAPON_BOMBS) {
        EXPECT_EQ(1u, m_bombs[0]->m_salvos.size());
    } else {
        EXPECT_TRUE(Pilot(0)->GetMode() & NAV_WEAPONS_ENGAGED);
    }
    EXPECT_TRUE(m_bombs[1]->m_salvos.empty());
    EXPECT_FALSE(Pilot(1)->GetMode() & NAV_WEAPONS_ENGAGED);
}

INSTANTIATE_TEST_SUITE_P(Roles, AirWingRoles,
    testing::Values(
        Role { "level bombers", 0xC03000, AITacAircraftGroup::ORDER_KIND_HLB_BOMB,
            AITacAircraftGroup::COMPOSITION_HLB_GROUP, AIMSG_AIR_4096, PILOT_WEAPON_BOMBS, 1500.0f },
        Role { "fighters", 0xC01000, AITacAircraftGroup::ORDER_KIND_STRAFE,
            AITacAircraftGroup::COMPOSITION_FF_GROUP, AIMSG_AIR_4098, PILOT_WEAPON_GUNS, 500.0f }),
    [](const testing::TestParamInfo<Role>& info) {
        return info.param.name[0] == 'l' ? "Level" : "Fighters";
    });
