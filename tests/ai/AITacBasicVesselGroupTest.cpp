/*
 * Drives AITacBasicVesselGroup and the commanders derived from it through messages and direct
 * calls, then checks their state and what they pass on. Each test builds a small tree in a test
 * world: a group under a commander, optional subgroups with commanders of their own, and ships
 * with unit AIs. The commanders, captains and unit AIs record what reaches them, so a test sends
 * one order at the top and reads the records below or above it. Most expected values hang on the
 * world clock, the commander's flags and the order lists, which the tests set first. Captains and
 * upper commanders are often locals, so they have to be unhooked from the longer-lived fixture
 * before a test ends.
 */
#include "support/DynamicType.h"
#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"
#include "systems/SPropulsion.h"

#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOrderFactory.h"
#include "ai/AITacBasicVessel.h"
#include "ai/AITacBasicVesselGroup.h"
#include "ai/AITacCruiserDiv.h"
#include "ai/AITacDesDiv.h"
#include "ai/AITacDesRon.h"
#include "ai/AITacMerchantDiv.h"
#include "ai/AITacPatrolGroup.h"
#include "ai/AITacSubPack.h"
#include "ai/AITacTaskForce.h"
#include "ai/AITacTaskGroup.h"
#include "ai/AIUnit.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A vessel-group commander that notes the messages it gets and the group
// events it raises.
class NotingVesselGroup : public AITacBasicVesselGroup
{
public:
    // The id is logged before the base class handles it, so a message stands in the log ahead of
    // any group event that its handling raises.
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_log.push_back(id);
        AITacBasicVesselGroup::OnMessage(sender, id, param);
    }
    void HandleGroupEvent(uint32_t id, intptr_t data, intptr_t param) override
    {
        // Group events share one log with messages. The offset of 100000000 keeps the two kinds
        // apart, and expected logs add the same offset: event n appears as 100000000 + n.
        m_log.push_back(100000000u + id);
        AITacBasicVesselGroup::HandleGroupEvent(id, data, param);
    }
    std::vector<uint32_t> m_log;
};

// A subgroup commander of a given class code that notes the orders and
// scatter legs handed down to it.
class NotingSubgroup : public AITacBasicVesselGroup
{
public:
    // The class code is set directly, so one recorder type can stand for a destroyer, cruiser or
    // merchant division wherever the parent picks subgroups by code.
    explicit NotingSubgroup(uint32_t code) { m_uClassCode = code; }
    // Nothing is forwarded to the base class. The subgroup only records, so a test sees exactly
    // what the parent handed down, with no further orders set off below it.
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        if (id == AIEVT_DISPATCH_ORDER)
            ++m_dispatched;
        // The parameter is a pointer to the sender's record. It is copied by value, so the notes
        // stay valid even if the record lived only for the length of the call.
        if (id == AIEVT_SCATTER_LEG)
            m_legs.push_back(*reinterpret_cast<const AIScatterLeg*>(param));
        if (id == AIEVT_EMCON_1005014)
            m_emcon.push_back(*reinterpret_cast<const AIEmconRecord*>(param));
    }
    // Records the group given, which may be null, and claims success without forming up. A test
    // can then tell being asked with null (one null entry) from not being asked at all (an empty
    // list).
    bool Resynchronise(SUnitGroup* group) override
    {
        m_formedUp.push_back(group);
        return true;
    }
    int m_dispatched = 0;
    std::vector<AIScatterLeg> m_legs;
    std::vector<AIEmconRecord> m_emcon;
    std::vector<SUnitGroup*> m_formedUp;
};

// A unit AI that notes its stations and the messages it is sent, and
// proposes the manoeuvre courses it is given.
class NotingUnitAI : public AIUnit
{
public:
    // Unlike the subgroup recorder this one still calls AIUnit afterwards, so the ship reacts as
    // usual. Station records land in both m_sent and m_stations, which is why tests clear m_sent
    // after setting a formation and before the step they measure.
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_sent.push_back({ id, param });
        if (id == AIEVT_STATION_RECORD)
            m_stations.push_back(*reinterpret_cast<const AIFormationStation*>(param));
        if (id == AIEVT_EMCON_1005014)
            m_emcon.push_back(*reinterpret_cast<const AIEmconRecord*>(param));
        AIUnit::OnMessage(sender, id, param);
    }
    // Answers from m_courses with the first entry of the wanted kind, and only when no contact is
    // given. Otherwise it returns false with both outputs at zero, which stands for a ship that
    // proposes no course.
    bool ChooseManeuverCourse(int32_t kind, SContact* contact, float* course, float* second) override
    {
        *course = *second = 0.0f;
        for (const auto& k : m_courses)
            if (k.first == kind && !contact) {
                *course = k.second;
                return true;
            }
        return false;
    }
    std::vector<std::pair<uint32_t, intptr_t>> m_sent;
    std::vector<AIFormationStation> m_stations;
    std::vector<AIEmconRecord> m_emcon;
    std::vector<std::pair<int32_t, float>> m_courses;
};

// Fixture with one group in the world and the recording commander on it. The fixture owns all the
// commanders while the groups only point to them, so TearDown() clears those pointers before the
// base class takes the world down.
class VesselGroupTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Time limits are absolute world times, so the start at 1000 shows up in expected values:
        // a two-hour patrol ends at 1000 + 7200, and a zig-zag with a 10 second lead first turns
        // at 1010.
        m_world->SetNow(1000.0);
        m_group = new SUnitGroup(0, "group", 1, 1, false);
        m_world->AddGroup(m_group);
        // The link has to be made in both directions: the group needs its commander, and the
        // commander needs its group to find ships, subgroups and position. A commander without
        // SetGroup() makes many of the calls tested here return false.
        m_group->SetCommander(&m_cmdr);
        m_cmdr.SetGroup(m_group);
    }
    void TearDown() override
    {
        m_group->SetCommander(nullptr);
        // Walks the direct children only, which is enough because AddSubgroup() hangs every
        // subgroup straight under m_group. A deeper tree would need a deeper walk here.
        for (SUnitGroup* g = m_group->GetFirstChild(); g; g = g->GetNextSibling())
            g->SetCommander(nullptr);
        WorldFixture::TearDown();
    }
    // Adds a child group with a recording commander. Ids run 100, 101 and so on, and the index in
    // m_subs is the order of adding, which the odd and even actor cases depend on.
    NotingSubgroup* AddSubgroup(uint32_t code)
    {
        SUnitGroup* g = new SUnitGroup(0, "sub", 100 + (int32_t)m_subs.size(), 1, false);
        m_group->AddChildGroup(g);
        m_subs.emplace_back(new NotingSubgroup(code));
        g->SetCommander(m_subs.back().get());
        m_subs.back()->SetGroup(g);
        return m_subs.back().get();
    }
    // Makes a ship with a recording AI, puts it in the world and then in the group. The AI is
    // attached first, so it is already in place when the ship joins and gets its commander. The
    // default type suits tests where the kind of ship plays no part.
    SUnit* AddShip(SUnitGroup* group, int32_t id, uint32_t type = 0x40E000)
    {
        SUnit* u = MakeTestUnit(type, id);
        NotingUnitAI* ai = new NotingUnitAI();
        ai->m_pUnit = u;
        u->SetAIObject(ai);
        m_world->AddUnit(u);
        group->AddUnit(u, false);
        return u;
    }
    // The cast is unchecked. It holds only for ships from AddShip(), or ones whose AI was replaced
    // by a class derived from NotingUnitAI, and not for units taken straight from MakeTestUnit().
    static NotingUnitAI* AI(SUnit* u) { return static_cast<NotingUnitAI*>(u->GetAIObject()); }
    SUnitGroup* m_group = nullptr;
    NotingVesselGroup m_cmdr;
    // Held by pointer, so the raw pointers that AddSubgroup() returned stay good when the vector
    // grows.
    std::vector<std::unique_ptr<NotingSubgroup>> m_subs;
};

} // namespace

// Subgroups are picked by bits in the actor mask. With the four codes below, odd means indices 1
// and 3 and even means 0 and 2, counted from zero. A low number picks by class instead: 1 the
// destroyer division, 2 both cruiser divisions, 3 the merchant division.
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
    // Three edge cases: odd together with even acts as odd alone, a class number that no subgroup
    // has (5) reaches nobody, and a class number without ACTORS_GROUPS reaches no subgroup either.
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
        // The result is true in every case, even when no subgroup was reached, so it can't be used
        // to learn whether anybody got the order.
        EXPECT_TRUE(m_cmdr.ExecuteOrder(&order));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.reached[i], m_subs[i]->m_dispatched) << std::hex << c.actors << " subgroup " << i;
    }
    // A negative mask is the group's own order.
    AIOrder self;
    self.m_eOrder = 203;
    // The top bit makes the mask negative when read as signed. The order then comes back to the
    // commander's own OnMessage() as one dispatch message, which is what the log shows.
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
    // Siblings belong to one step and run together, while m_pNext leads to the step after. Joined
    // this way, both orders go out in the single Update() below, so the subgroup counts two.
    course->AppendSibling(ranges);
    // List 1 is the main order list. The heap-made orders are handed to it and are not deleted
    // here.
    m_cmdr.m_orders.Add(1, course);
    m_cmdr.Update(1.0f);
    EXPECT_EQ(2, sub->m_dispatched);
    EXPECT_TRUE(course->m_uFlags & ORDER_STARTED);
    EXPECT_TRUE(ranges->m_uFlags & ORDER_STARTED);
}

TEST_F(VesselGroupTest, APointGroupTakesItsSpeedsItself)
{
    // Without CMDR_IN_FORMATION the group moves as one point and its speed is set on the group
    // itself. With the flag set, the ships are told instead.
    m_cmdr.m_uCmdrFlags &= ~CMDR_IN_FORMATION;
    m_group->m_fTopSpeed = 20.0f;
    EXPECT_TRUE(m_cmdr.SetGroupSpeed(0.5f));
    // The speed isn't simply the fraction times the top speed: 0.5 of 20 would be 10, yet 5.5 is
    // expected, the same as for the throttle message of 2500 below.
    EXPECT_FLOAT_EQ(5.5f, m_group->GetSpeed());
    EXPECT_TRUE(m_cmdr.SetGroupSpeedLimit(12.0f));
    EXPECT_FLOAT_EQ(12.0f, m_group->GetSpeed());
    m_cmdr.OnMessage(0, AIMSG_THROTTLE, 2500);
    EXPECT_FLOAT_EQ(5.5f, m_group->GetSpeed());

    // A commander without a group has nothing to set a speed on, so the call must return false.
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
    // The first local axis points east, so the bearing to this point is a quarter turn, 1.5708
    // radians. The tolerance of 0.01 used below allows about 50 m of sideways error at 5000 m,
    // well above what the cast to float degrees costs.
    east.AddLocal(5000.0f, 0.0f, 0.0f);
    std::unique_ptr<AIOrder> waypoint(
        NewWaypointOrder((float)east.GetLongitude(), (float)east.GetLatitude(), 500.0f));
    waypoint->m_uFlags |= 0x4000u;
    m_group->SetCourse(0.0f);

    // Flag 8 marks a group acting on its own. While it is set the waypoint message leaves the
    // course at 0; once it is cleared, the same message turns the group east.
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
    // The two longitudes come first, then the two latitudes, then the hours. So the patrol runs
    // between (1, 50) and (2, 51), not between (1, 2) and (50, 51).
    const AIPicketSegment segment = { 1.0f, 2.0f, 50.0f, 51.0f, 2.0f };
    m_cmdr.OnMessage(0, AIMSG_PATROL_BETWEEN, (intptr_t)&segment);
    // Taking up a patrol puts the group on its own, so later waypoint messages no longer steer it.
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
    // Two hours are 7200 seconds, and the limit is a world time: 1000 + 7200 = 8200. The loop
    // order is the third step and carries this end time.
    EXPECT_FLOAT_EQ(1000.0f + 7200.0f, loop->m_fTimeLimit);
    EXPECT_FALSE(m_cmdr.PatrolBetween(nullptr));
}

TEST_F(VesselGroupTest, TheLastMemberLeavingRaisesTheGroupEventBeforeItGoesUp)
{
    NotingVesselGroup above;
    // The commander above is a local and m_cmdr lives on into TearDown(), so the pointer has to be
    // cleared at the end of the test.
    m_cmdr.m_pCmdr = &above;
    SUnit* u = MakeTestUnit(0x400000, 7);
    m_world->AddUnit(u);
    m_group->AddUnit(u, false);
    u->m_fIntegrity = 0.0f;
    // Cleared just before the message, so that anything logged while the ship was joining doesn't
    // count.
    m_cmdr.m_log.clear();
    m_cmdr.OnMessage(0, AIEVT_MEMBER_LEFT, (intptr_t)u);
    EXPECT_EQ(
        (std::vector<uint32_t> { AIEVT_MEMBER_LEFT, 100000000u + AIMSG_GROUP_EVENT_4071 }), m_cmdr.m_log);
    EXPECT_EQ(std::vector<uint32_t> { AIEVT_MEMBER_LEFT }, above.m_log);
    m_cmdr.m_pCmdr = nullptr;
}

// States 5 and 7 fall back to 4, while 8 and 0 stay as they are. This holds for a group on its
// own; otherwise the message goes up and the state is left alone, as the second half shows with
// state 7.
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

// Two records in a row make one interrupt step with two sibling orders, so the head has a sibling
// but no next step.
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
    // The order must hold its own copy of the record, not the caller's address, since the order
    // stays in the list after the message that brought the record has returned.
    EXPECT_NE((const void*)&record, (const void*)copy);
    EXPECT_EQ(3, copy->nActionKind);
    EXPECT_FALSE(m_cmdr.AddInterruptRecord(nullptr));
}

// A copy must keep the runtime class, the class code and the composition mask. One class can carry
// more than one code, such as a sub pack with 31 or 32 and a task force with 35 or, as a convoy,
// 36, so building a new object of the right type isn't enough.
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
        // CopyCommander() returns a new object that the caller owns, so it goes straight into a
        // unique_ptr. A plain vessel group has no copy of its own and returns null, as checked
        // after the loop.
        std::unique_ptr<AIObject> copy(c.source->CopyCommander());
        ASSERT_NE(nullptr, copy) << c.code;
        EXPECT_EQ(DynamicType(*c.source), DynamicType(*copy));
        EXPECT_EQ(c.code, copy->GetClassCode());
        EXPECT_EQ(c.composition, static_cast<AITacBasicVesselGroup*>(copy.get())->m_uComposition);
    }
    AITacBasicVesselGroup plain;
    EXPECT_EQ(nullptr, plain.CopyCommander());
    EXPECT_EQ(nullptr, plain.CloneCommander(nullptr));
}

// Three divisions of four ships, ids 10 to 13, 20 to 23 and 30 to 33. Each division becomes a
// column 600 m to the right of the one before, with its ships 600 m apart astern.
TEST_F(VesselGroupTest, AConvoySailsInOneColumnAMerchantDivision)
{
    std::vector<SUnit*> ships;
    for (int d = 0; d < 3; ++d) {
        NotingSubgroup* division = AddSubgroup(VGROUP_MERCHANT_DIV);
        for (int k = 0; k < 4; ++k)
            ships.push_back(AddShip(division->GetGroup(), 10 * (d + 1) + k));
    }
    ASSERT_TRUE(m_cmdr.SetFormation(FORMATION_CONVOY_LINE, 600.0f, -1, 0));
    EXPECT_EQ(FORMATION_CONVOY_LINE, m_cmdr.m_stations.m_nFormationKind);
    EXPECT_FLOAT_EQ(600.0f, m_cmdr.m_stations.m_fSpacing);
    // Station of each ship: (division, place in its column).
    for (int i = 0; i < 12; ++i) {
        const int c = i / 4, k = i % 4;
        ASSERT_EQ(1u, AI(ships[i])->m_stations.size()) << i;
        const AIFormationStation& r = AI(ships[i])->m_stations[0];
        // Ship 11 is the fourth in the third column: x = 1200 and z = -1800, which gives a
        // distance of sqrt(1440000 + 3240000) = 2163.3 and a bearing of about 2.554.
        const float x = c * 600.0f, z = -k * 600.0f;
        // With -1 passed as the guide, the formation picks its own. It is the first ship of the
        // first division, whose id 10 every station record then carries.
        EXPECT_EQ(10, r.nFormationId);
        EXPECT_EQ(ships[i]->GetID(), r.nUnitId);
        EXPECT_EQ(i, r.nIndex);
        EXPECT_NEAR(std::sqrt(x * x + z * z), r.fDistance, 0.5f) << i;
        // The guide stands at distance zero, where a bearing has no meaning. For the rest atan2(x,
        // z) counts from ahead towards the right, and WrapPi() brings the stored bearing into the
        // same range before they are compared.
        if (i > 0) {
            EXPECT_NEAR(std::atan2(x, z), AIObject::WrapPi(r.fBearing), 1e-4f) << i;
        }
    }
    EXPECT_NEAR(2163.3f, AI(ships[11])->m_stations[0].fDistance, 0.5f);
    // Without merchant divisions there is no convoy to form.
    AITacBasicVesselGroup lone;
    SUnit* units[1] = { ships[0] };
    AIFormationStation records[1];
    EXPECT_FALSE(lone.ComputeConvoyStations(FORMATION_CONVOY_LINE, 600.0f, units, records, 1));
}

// The zig-zag is one standing order whose m_fTimeLimit is the time of its next change and whose
// m_nValue3 is the current leg: 0 before the first turn, 1 turning, 2 steering straight. Each call
// of ProcessStandingOrder() moves it on by at most one leg.
TEST_F(VesselGroupTest, AZigZagAlternatesItsLegs)
{
    SUnit* ship = AddShip(m_group, 1);
    m_world->SetNow(0.0);
    m_cmdr.OnMessage(0, AIMSG_ZIGZAG, 1);
    // Asked twice, the group must still keep one standing order, or the ships would get the turns
    // of two patterns at once.
    m_cmdr.OnMessage(0, AIMSG_ZIGZAG, 1);
    AIOrder* zig = m_cmdr.m_orders.m_pStanding;
    ASSERT_NE(nullptr, zig);
    EXPECT_EQ(nullptr, zig->m_pSibling);
    EXPECT_FLOAT_EQ(10.0f, zig->m_fTimeLimit);
    struct Case
    {
        double now;
        int32_t leg;
        float next;
        int32_t turn; // scaled turn sent, 0 for steer straight
    };
    // Trace: the start at 0 sets the first change to 10. The turning leg lasts 30 (10 to 40) and
    // the straight leg 37.5 (40 to 77.5). Turns are radians times 10000, so 6981 is about 40
    // degrees, and the sign flips from one turn to the next.
    const Case cases[] = {
        { 5.0, 0, 10.0f, 0 },
        { 10.0, 1, 40.0f, -6981 },
        { 40.0, 2, 77.5f, 0 },
        { 77.5, 1, 107.5f, 6981 },
        { 107.5, 2, 145.0f, 0 },
    };
    for (const Case& c : cases) {
        m_world->SetNow(c.now);
        AI(ship)->m_sent.clear();
        m_cmdr.ProcessStandingOrder(zig);
        EXPECT_EQ(c.leg, (int32_t)zig->m_nValue3) << c.now;
        EXPECT_FLOAT_EQ(c.next, zig->m_fTimeLimit) << c.now;
        if (c.leg == 0)
            EXPECT_TRUE(AI(ship)->m_sent.empty());
        else if (c.turn)
            EXPECT_EQ((std::vector<std::pair<uint32_t, intptr_t>> {
                          { AIMSG_TURN_BY, c.turn }, { AIMSG_PANIC, 1 } }),
                AI(ship)->m_sent)
                << c.now;
        else
            EXPECT_EQ((std::vector<std::pair<uint32_t, intptr_t>> { { AIMSG_PANIC, 0 } }), AI(ship)->m_sent)
                << c.now;
    }
    // A stop ends it at once, the ships steering straight.
    m_cmdr.OnMessage(0, AIMSG_ZIGZAG, 0);
    // Cleared after the stop message, so the one message expected below must come from processing
    // the order, not from the stop message itself.
    AI(ship)->m_sent.clear();
    m_cmdr.ProcessStandingOrder(zig);
    EXPECT_TRUE(zig->m_uFlags & ORDER_DONE);
    EXPECT_EQ((std::vector<std::pair<uint32_t, intptr_t>> { { AIMSG_PANIC, 0 } }), AI(ship)->m_sent);
}

// Only merchant divisions are fanned out; the destroyer division added last must get no leg. Three
// divisions take the angles -45, 0 and +45 degrees in the order they were added.
TEST_F(VesselGroupTest, AScatteredConvoyFansItsDivisionsOut)
{
    std::vector<NotingSubgroup*> divisions;
    for (int d = 0; d < 3; ++d)
        divisions.push_back(AddSubgroup(VGROUP_MERCHANT_DIV));
    AddSubgroup(VGROUP_DESDIV);
    m_cmdr.m_orders.Add(1, NewWaypointOrder(1.0f, 50.0f, 500.0f));
    m_cmdr.m_orders.Add(1, NewWaypointOrder(3.0f, 52.0f, 500.0f));
    // One NextStep() makes the first waypoint current. The legs still carry (3, 52), the end of
    // the route, so the divisions head for the final destination and not for the point being
    // sailed to.
    m_cmdr.m_orders.m_main.NextStep();
    m_cmdr.OnMessage(0, AIEVT_SCATTER, 0);
    const float fans[] = { -0.7853982f, 0.0f, 0.7853982f };
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(1u, divisions[i]->m_legs.size()) << i;
        const AIScatterLeg& leg = divisions[i]->m_legs[0];
        EXPECT_FLOAT_EQ(3.0f, leg.fLongitude);
        EXPECT_FLOAT_EQ(52.0f, leg.fLatitude);
        EXPECT_NEAR(fans[i], leg.fFanAngle, 1e-6f);
        EXPECT_FLOAT_EQ(8000.0f, leg.fDistance);
    }
    EXPECT_TRUE(m_subs[3]->m_legs.empty());
}

TEST_F(VesselGroupTest, AScatterLegLeadsOutAlongTheFanThenToTheDestination)
{
    SUnit* guide = AddShip(m_group, 1);
    guide->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 0.0f));
    // The start point and heading are read before the leg is ordered, because the fan angle is
    // relative to the ship's heading and the range is checked from this point.
    const SGeoPosition from = guide->GetPhysicsObject()->GetGeoPosition(true);
    const float heading = guide->GetPhysicsObject()->GetHeading(false);
    const AIScatterLeg leg = { 3.0f, 52.0f, 0.7853982f, 8000.0f };
    // List 2 is the interrupt list. The course order is planted there to show that taking a
    // scatter leg throws out pending interrupts, which would otherwise be carried out ahead of the
    // new route.
    m_cmdr.m_orders.Add(2, NewCourseOrder(1.0f));
    ASSERT_TRUE(m_cmdr.ScatterLeg(&leg));
    EXPECT_TRUE(m_cmdr.GetFlags() & 8u);
    EXPECT_EQ(nullptr, m_cmdr.m_orders.m_interrupt.GetHead());
    AIOrder* out = m_cmdr.m_orders.m_main.GetHead();
    ASSERT_NE(nullptr, out);
    ASSERT_NE(nullptr, out->m_pNext);
    SGeoPosition point;
    point.Set(out->GetFloat1(), out->GetFloat2(), 0.0);
    double range = 0.0, bearing = 0.0;
    from.GetRangeAndBearing(point, &range, &bearing);
    EXPECT_NEAR(8000.0, range, 20.0);
    // The first waypoint lies on the heading plus 45 degrees, wrapped to the range of 0 to a full
    // turn in which bearings are returned. The second is the destination from the leg itself.
    EXPECT_NEAR(AIObject::WrapTwoPi(heading + 0.7853982f), bearing, 0.01);
    EXPECT_FLOAT_EQ(3.0f, out->m_pNext->GetFloat1());
    EXPECT_FLOAT_EQ(52.0f, out->m_pNext->GetFloat2());
    EXPECT_FALSE(m_cmdr.ScatterLeg(nullptr));
}

// Follows one hunt for contact 99 through its states. The group keeps a standing order of kind
// 1000 for the assignment and one of kind 1009 as its timer, and a timer limit of 0 means no wait
// is running.
TEST_F(VesselGroupTest, ASubmarineHuntRunsFromPlanToAttackAndBackToPatrol)
{
    AICommander side;
    m_cmdr.m_pSideCommander = &side;
    SUnit* ship = AddShip(m_group, 5, 0x405000);
    m_world->SetNow(100.0);
    AIOrder prosecute;
    prosecute.m_eOrder = 217;
    prosecute.m_nValue1 = 99;
    ASSERT_TRUE(m_cmdr.DispatchOrder(&prosecute));
    EXPECT_EQ(AITacBasicVesselGroup::ASW_PLAN, m_cmdr.m_nActionState);
    EXPECT_EQ(99, m_cmdr.m_nSubActionState);
    EXPECT_TRUE(m_cmdr.GetFlags() & 8u);
    intptr_t hunted = 0;
    EXPECT_TRUE(m_cmdr.FindStandingTimer(m_group->GetID(), 1, &hunted));
    EXPECT_EQ(99, hunted);
    AIOrder* timer = nullptr;
    // Standing orders are chained through m_pSibling, while the steps of the main list are chained
    // through m_pNext.
    for (AIOrder* o = m_cmdr.m_orders.m_pStanding; o; o = o->m_pSibling)
        if (o->m_eOrder == 1009)
            timer = o;
    ASSERT_NE(nullptr, timer);
    EXPECT_EQ(99, timer->m_nValue1);
    EXPECT_FLOAT_EQ(0.0f, timer->m_fTimeLimit);
    // A second order for the same contact starts nothing new.
    m_cmdr.ProsecuteSubmarine(&prosecute);
    int assignments = 0;
    for (AIOrder* o = m_cmdr.m_orders.m_pStanding; o; o = o->m_pSibling)
        assignments += o->m_eOrder == 1000;
    EXPECT_EQ(1, assignments);

    // From here on the doctrine's actions move the state on (set by hand
    // below); the group answers each event with the next step of the hunt.
    enum Event { RUN_ENDED, TIME_PASSES, CONTACT_LOST };
    struct Step
    {
        int32_t setState; // -1: as it is
        Event event;
        int32_t state;
        float timerLimit; // -1: no timer any more
    };
    // Trace: a run ending at time 100 in state 18 sets the timer to 280, that is 180 seconds on.
    // At 300 the limit has passed, so the state goes to 17 and the timer to 0. A run ending in
    // state 20 at 300 sets 480. Losing the contact in state 21 ends the hunt in state 4 with the
    // timer gone.
    const Step steps[] = {
        { 18, RUN_ENDED, 18, 280.0f },
        { -1, TIME_PASSES, 17, 0.0f },
        { 20, RUN_ENDED, 20, 480.0f },
        { 21, CONTACT_LOST, 4, -1.0f },
    };
    double now = 100.0;
    for (const Step& s : steps) {
        if (s.setState >= 0)
            m_cmdr.m_nActionState = s.setState;
        switch (s.event) {
        case RUN_ENDED:
            m_cmdr.OnMessage(0, AIMSG_RESUME_STATION, ship->GetID());
            break;
        case TIME_PASSES:
            now += 200.0;
            m_world->SetNow(now);
            // Uses the pointer found after the step before, so a step of this kind must follow one
            // that left a timer in place.
            m_cmdr.ProcessStandingOrder(timer);
            break;
        case CONTACT_LOST:
            m_cmdr.HandleGroupEvent(AIMSG_GROUP_EVENT_4065, 0, 99);
            break;
        }
        EXPECT_EQ(s.state, m_cmdr.m_nActionState) << s.setState;
        // Looked up afresh after each event, because the group may have taken the timer out of the
        // list and the old pointer must not be used then.
        timer = nullptr;
        for (AIOrder* o = m_cmdr.m_orders.m_pStanding; o; o = o->m_pSibling)
            if (o->m_eOrder == 1009)
                timer = o;
        if (s.timerLimit < 0.0f) {
            EXPECT_EQ(nullptr, timer);
        } else {
            ASSERT_NE(nullptr, timer);
            EXPECT_FLOAT_EQ(s.timerLimit, timer->m_fTimeLimit) << s.setState;
        }
    }
    // The hunt over, the group patrols round where it is.
    EXPECT_FALSE(m_cmdr.FindStandingTimer(m_group->GetID(), 1, nullptr));
    EXPECT_FALSE(m_cmdr.GetFlags() & 8u);
    int waypoints = 0;
    for (AIOrder* o = m_cmdr.m_orders.m_main.GetHead(); o; o = o->m_pNext)
        waypoints += o->m_eOrder == AI_ORDER_WAYPT;
    EXPECT_EQ(4, waypoints);
    m_cmdr.m_pSideCommander = nullptr;
}

namespace {

// Ships of a task force: each sails under a captain in a division.
class TaskForceTest : public VesselGroupTest
{
protected:
    // Builds the chain from ship to captain to division. Each ship gets a captain of its own, and
    // ships whose captains answer to the same division object are sorted together when a formation
    // is worked out.
    SUnit* AddWarship(int32_t id, uint32_t type, int division)
    {
        SUnit* u = AddShip(m_group, id, type);
        u->m_uType = type;
        m_captains.emplace_back(new AICommander());
        m_captains.back()->m_pCmdr = &m_divisions[division];
        u->GetAIObject()->m_pCmdr = m_captains.back().get();
        return u;
    }
    // Returns the latest station, as a ship collects one for every formation set. A ship without a
    // station gives (-1, -1), which fails the comparison plainly, whereas back() on an empty
    // vector would be undefined.
    static std::pair<float, float> StationOf(SUnit* u)
    {
        const std::vector<AIFormationStation>& s = AI(u)->m_stations;
        if (s.empty())
            return { -1.0f, -1.0f };
        return { s.back().fDistance, s.back().fBearing };
    }
    // Only the addresses of these matter, as marks of who belongs together. As fixture members
    // they still exist while TearDown() runs, so the captains need no unhooking.
    AIObject m_divisions[4];
    std::vector<std::unique_ptr<AICommander>> m_captains;
};

} // namespace

TEST_F(TaskForceTest, ACarrierForceGuidesOnTheCarrierWithItsScreenOnARing)
{
    constexpr float PI = 3.14159265f;
    SUnit* carrier = AddWarship(1, 0x409000, 0);
    SUnit* bb1 = AddWarship(2, 0x40B000, 0);
    SUnit* bb2 = AddWarship(3, 0x40B000, 0);
    SUnit* ca1 = AddWarship(4, 0x408000, 1);
    SUnit* ca2 = AddWarship(5, 0x408000, 1);
    SUnit* dd1 = AddWarship(6, 0x405000, 2);
    SUnit* dd2 = AddWarship(7, 0x405000, 2);
    ASSERT_TRUE(m_cmdr.SetFormation(FORMATION_TF_AA_1, 1000.0f, -1, 0));
    EXPECT_EQ(1, AI(carrier)->m_stations.back().nFormationId);
    struct Case
    {
        SUnit* ship;
        float distance;
        float bearing;
    };
    // The two big ships stand 1000 m to the left and right of the carrier. The screen of four is
    // spread a quarter turn apart at 4000 m, destroyers and cruisers in turn, starting astern.
    // Bearings run on past a full turn, so the last one is 2.5 PI and not 0.5 PI.
    const Case cases[] = {
        { carrier, 0.0f, 0.0f },
        { bb1, 1000.0f, 1.5f * PI },
        { bb2, 1000.0f, 0.5f * PI },
        { dd1, 4000.0f, PI },
        { ca1, 4000.0f, 1.5f * PI },
        { dd2, 4000.0f, 2.0f * PI },
        { ca2, 4000.0f, 2.5f * PI },
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.distance, StationOf(c.ship).first, 0.5f) << c.ship->GetID();
        EXPECT_NEAR(c.bearing, StationOf(c.ship).second, 1e-4f) << c.ship->GetID();
    }
}

TEST_F(TaskForceTest, AnAswScreenSailsAbreastAheadAndAPickedFormationWithoutCarriersIsColumns)
{
    std::vector<SUnit*> dds;
    AddWarship(1, 0x40B000, 0);
    for (int i = 0; i < 6; ++i)
        dds.push_back(AddWarship(10 + i, 0x405000, 2));
    ASSERT_TRUE(m_cmdr.SetFormation(FORMATION_TF_ASW_1, 500.0f, -1, 0));
    // Places are filled outwards, left then right, in steps of the 500 m spacing, all 4000 m
    // ahead. The first destroyer gets x = -500 and z = 4000, so a distance of about 4031 and a
    // bearing of about -0.124.
    const float lateral[] = { -500.0f, 500.0f, -1000.0f, 1000.0f, -1500.0f, 1500.0f };
    for (int i = 0; i < 6; ++i) {
        const float x = lateral[i], z = 4000.0f;
        EXPECT_NEAR(std::sqrt(x * x + z * z), StationOf(dds[i]).first, 0.5f) << i;
        EXPECT_NEAR(std::atan2(x, z), AIObject::WrapPi(StationOf(dds[i]).second), 1e-4f) << i;
    }
    // No carrier: columns astern, by division (destroyers first).
    ASSERT_TRUE(m_cmdr.SetFormation(FORMATION_TF_PICK, 500.0f, -1, 0));
    // The stored kind is the formation that was actually chosen, not the request to pick one.
    EXPECT_EQ(16, m_cmdr.m_stations.m_nFormationKind);
    for (int i = 0; i < 6; ++i) {
        // The first place is one spacing astern, not zero: 500 m for the first destroyer and 3000
        // m for the sixth.
        EXPECT_FLOAT_EQ(500.0f * (i + 1), StationOf(dds[i]).first) << i;
        EXPECT_FLOAT_EQ(3.14159265f, StationOf(dds[i]).second) << i;
        EXPECT_EQ(10, AI(dds[i])->m_stations.back().nFormationId);
    }
}

namespace {

// A captain that notes the landings it is told to make.
class LandingCaptain : public AICommander
{
public:
    // The first 32-bit word behind the parameter is the load number. Messages without a record are
    // skipped, as there would be nothing to read.
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        if (id == AIMSG_ARM_STOP && param)
            m_loads.push_back(reinterpret_cast<const int32_t*>(param)[0]);
        if (id == AIMSG_STOP)
            ++m_stops;
    }
    std::vector<int32_t> m_loads;
    int m_stops = 0;
};

} // namespace

TEST_F(VesselGroupTest, ALandingFormsOnTheBeachAndTellsEveryCaptain)
{
    m_cmdr.m_uFlags |= 8u;
    LandingCaptain captains[2];
    SUnit* ships[2] = { AddShip(m_group, 1), AddShip(m_group, 2) };
    for (int i = 0; i < 2; ++i)
        ships[i]->GetAIObject()->m_pCmdr = &captains[i];
    const SGeoPosition at = m_group->GetPosition();
    AIOrder land;
    land.m_eOrder = AI_ORDER_LAND;
    land.m_nValue1 = 42;
    // An order to land keeps longitude in the second float and latitude in the third, unlike a
    // waypoint, which uses the first and second. The first value holds the load that each captain
    // is told.
    land.SetFloat2((float)at.GetLongitude() + 0.05f);
    land.SetFloat3((float)at.GetLatitude());
    ASSERT_TRUE(m_cmdr.OnLand(&land));
    EXPECT_EQ(FORMATION_HIT_THE_BEACH1, m_cmdr.m_stations.m_nFormationKind);
    // State 15 with 1000 beside it marks the landing. The grounding message sent below relies on
    // it: during a landing it becomes a stop for every captain.
    EXPECT_EQ(15, m_cmdr.m_nActionState);
    EXPECT_EQ(1000, m_cmdr.m_nSubActionState);
    for (LandingCaptain& c : captains)
        EXPECT_EQ(std::vector<int32_t> { 42 }, c.m_loads);
    // Aground during the landing: every captain stops.
    m_cmdr.OnMessage(0, AIEVT_AGROUND, 0);
    for (LandingCaptain& c : captains)
        EXPECT_EQ(1, c.m_stops);
    // The captains are locals and the ships outlive them, so the ships must let go of them before
    // the test returns.
    for (SUnit* u : ships)
        u->GetAIObject()->m_pCmdr = nullptr;
    EXPECT_FALSE(m_cmdr.OnLand(nullptr));
}

// The new orders replace what was in the interrupt list: the head is the speed order, not the
// course order planted here, and the waypoint to the reported position follows as its own step.
TEST_F(VesselGroupTest, AContactReportIsInvestigatedAtFullSpeed)
{
    m_cmdr.m_orders.Add(2, NewCourseOrder(1.0f));
    AIContactReport report;
    report.nGroupId = 77;
    report.position.Set(4.0, 55.0, 0.0);
    m_cmdr.OnMessage(0, AIMSG_INVESTIGATE_REPORT, (intptr_t)&report);
    EXPECT_EQ(8, m_cmdr.m_nActionState);
    EXPECT_EQ(77, m_cmdr.GetInvestigatedGroupId());
    AIOrder* speed = m_cmdr.m_orders.m_interrupt.GetHead();
    ASSERT_NE(nullptr, speed);
    EXPECT_EQ((uint32_t)AI_ORDER_SPEED, speed->m_eOrder);
    EXPECT_EQ(1, speed->m_nValue1);
    EXPECT_EQ(4, speed->m_nValue2);
    AIOrder* waypoint = speed->m_pNext;
    ASSERT_NE(nullptr, waypoint);
    EXPECT_EQ((uint32_t)AI_ORDER_WAYPT, waypoint->m_eOrder);
    EXPECT_FLOAT_EQ(4.0f, waypoint->GetFloat1());
    EXPECT_FLOAT_EQ(55.0f, waypoint->GetFloat2());
    EXPECT_EQ(nullptr, waypoint->m_pNext);
    // The reported group's id counts only while the investigation lasts. Once the state moves from
    // 8 to 4 the answer is -1, although nothing here has reset the id.
    m_cmdr.m_nActionState = 4;
    EXPECT_EQ(-1, m_cmdr.GetInvestigatedGroupId());
}

namespace {

// A captain that notes the engagement parameters it is given.
class ParamsCaptain : public AICommander
{
public:
    // Reads the parameter as packed 32-bit words, though the group itself was given an AIOrder
    // with wider value fields. Passing the order's address straight on would not give the captain
    // the same pair.
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        if (id == AIMSG_ENGAGE_PARAMS && param) {
            const int32_t* w = reinterpret_cast<const int32_t*>(param);
            m_params.push_back({ w[0], w[1] });
        }
    }
    std::vector<std::pair<int32_t, int32_t>> m_params;
};

} // namespace

// The two orders take different paths: ranges go to each ship's own AI as a relay message, while
// parameters go to the ship's captain. One ship with a captain shows both.
TEST_F(VesselGroupTest, EngagementRangesAndParametersReachEveryShip)
{
    SUnit* ship = AddShip(m_group, 1);
    ParamsCaptain captain;
    ship->GetAIObject()->m_pCmdr = &captain;
    AIOrder ranges;
    ranges.m_eOrder = 220;
    ranges.m_nValue1 = 3000;
    ranges.m_nValue2 = 2;
    ranges.m_uActors = 0x80000000u;
    ASSERT_TRUE(m_cmdr.DispatchOrder(&ranges));
    const std::vector<std::pair<uint32_t, intptr_t>>& sent = AI(ship)->m_sent;
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ((uint32_t)AIMSG_ENGAGE_RANGE_RELAY, sent[0].first);
    AIOrder params;
    params.m_eOrder = 221;
    params.m_nValue1 = 17;
    params.m_nValue2 = 4;
    m_cmdr.OnMessage(0, AIMSG_ENGAGE_PARAMS, (intptr_t)&params);
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>> { { 17, 4 } }), captain.m_params);
    ship->GetAIObject()->m_pCmdr = nullptr;
    EXPECT_FALSE(m_cmdr.RelayEngagementRanges(nullptr));
}

TEST_F(VesselGroupTest, ReportingAndEmitterOrdersReachEveryShipAndSubgroup)
{
    SUnit* ship = AddShip(m_group, 1);
    NotingSubgroup* sub = AddSubgroup(VGROUP_DESDIV);
    struct Case
    {
        uint32_t kind;
        int32_t mode;
        int32_t family;
        bool sent;
        AIEmconRecord record;
    };
    // Reporting modes 1, 2 and 3 give the flags 0x20, 0x40 and 0x80 and always family 69. Emitter
    // modes 4, 5 and 6 give 0x2, 0x4 and 0x1, take the family from the order and run for 1800.
    // Modes outside these send nothing and return false.
    const Case cases[] = {
        { AI_ORDER_COMM, 1, 0, true, { 0x20, 69, 0, 0, 0 } },
        { AI_ORDER_COMM, 2, 0, true, { 0x40, 69, 0, 0, 0 } },
        { AI_ORDER_COMM, 3, 0, true, { 0x80, 69, 0, 0, 0 } },
        { AI_ORDER_COMM, 4, 0, false, {} },
        { AI_ORDER_SENSOR, 4, 65, true, { 0x2, 65, 1800, 0, 1800 } },
        { AI_ORDER_SENSOR, 5, 70, true, { 0x4, 70, 1800, 0, 1800 } },
        { AI_ORDER_SENSOR, 6, 66, true, { 0x1, 66, 1800, 0, 1800 } },
        { AI_ORDER_SENSOR, 3, 70, false, {} },
    };
    for (const Case& c : cases) {
        AI(ship)->m_emcon.clear();
        sub->m_emcon.clear();
        AIOrder order;
        order.m_eOrder = c.kind;
        order.m_nValue1 = c.mode;
        order.m_nValue2 = c.family;
        m_cmdr.DispatchOrder(&order);
        const bool sent = c.kind == AI_ORDER_COMM ? m_cmdr.OnKind8(&order) : m_cmdr.OnEMCON(&order);
        EXPECT_EQ(c.sent, sent) << c.kind << " " << c.mode;
        // Two records are expected because each order goes out twice: once through DispatchOrder()
        // and once through the direct call whose result is checked.
        const size_t expected = c.sent ? 2 : 0;
        for (const std::vector<AIEmconRecord>* got : { &AI(ship)->m_emcon, &sub->m_emcon }) {
            ASSERT_EQ(expected, got->size()) << c.kind << " " << c.mode;
            for (const AIEmconRecord& r : *got) {
                EXPECT_EQ(c.record.nFlags, r.nFlags) << c.kind << " " << c.mode;
                EXPECT_EQ(c.record.nFamily, r.nFamily);
                EXPECT_EQ(c.record.nPeriod, r.nPeriod);
                EXPECT_EQ(c.record.nJitter, r.nJitter);
                EXPECT_EQ(c.record.nDuration, r.nDuration);
            }
        }
    }
    AITacBasicVesselGroup lone;
    AIOrder order;
    order.m_nValue1 = 1;
    EXPECT_FALSE(lone.OnKind8(&order));
    EXPECT_FALSE(m_cmdr.OnKind8(nullptr));
    EXPECT_FALSE(m_cmdr.OnEMCON(nullptr));
}

TEST_F(VesselGroupTest, TheGuideIsToldItsCourseWhenLandLiesAheadAndWhenEngaged)
{
    SUnit* guide = AddShip(m_group, 1);
    AddShip(m_group, 2);
    ASSERT_TRUE(m_cmdr.SetFormation(FORMATION_COLUMN, 500.0f, 1, 0));
    // Course 203 is what the guide proposes for land ahead and 205 for an engagement. Different
    // values make it plain which one was asked for, as they arrive scaled by 10000, as 10000 or
    // 20000.
    AI(guide)->m_courses = { { 203, 1.0f }, { 205, 2.0f } };
    AINavigator* nav = new AINavigator();
    AI(guide)->m_pNavigator = nav;
    NotingVesselGroup above;
    struct Case
    {
        bool moving;
        bool underCommand;
        int32_t heading; // scaled course the guide gets (4022), 0 for none
    };
    // A course is sent only when the guide isn't sailing and nobody commands from above. With a
    // commander above, the message goes up once and the guide is told nothing.
    const Case cases[] = {
        { false, false, 10000 }, { true, false, 0 }, // sailing for a point: no course of its own
        { false, true, 0 }, // the commander above decides
    };
    for (const Case& c : cases) {
        nav->m_uOfficerFlags = c.moving ? NAV_MOVING : 0u;
        m_cmdr.m_pCmdr = c.underCommand ? &above : nullptr;
        above.m_log.clear();
        AI(guide)->m_sent.clear();
        m_cmdr.OnMessage(0, AIMSG_LAND_AHEAD, 1);
        std::vector<std::pair<uint32_t, intptr_t>> expected;
        if (c.heading)
            expected.push_back({ AIMSG_GROUP_HEADING, c.heading });
        EXPECT_EQ(expected, AI(guide)->m_sent) << c.moving << c.underCommand;
        EXPECT_EQ(c.underCommand ? 1u : 0u, above.m_log.size());
    }
    m_cmdr.m_pCmdr = nullptr;
    // Engaged: the engagement course, sailing or not, and the group watches
    // its ammunition from now on.
    nav->m_uOfficerFlags = NAV_MOVING;
    AI(guide)->m_sent.clear();
    m_cmdr.OnEngaged();
    EXPECT_EQ(
        (std::vector<std::pair<uint32_t, intptr_t>> { { AIMSG_GROUP_HEADING, 20000 } }), AI(guide)->m_sent);
    EXPECT_TRUE(m_cmdr.m_tacSit.m_lowAmmo.IsRunning());
    // A guide that proposes nothing is told nothing.
    AI(guide)->m_courses.clear();
    AI(guide)->m_sent.clear();
    EXPECT_FALSE(m_cmdr.RelayGuideHeading(205));
    EXPECT_TRUE(AI(guide)->m_sent.empty());
}

TEST_F(VesselGroupTest, TheTerrainUnderTheGuideIsSentToIt)
{
    SUnit* guide = AddShip(m_group, 1);
    ASSERT_TRUE(m_cmdr.SendTerrainValue());
    ASSERT_FALSE(AI(guide)->m_sent.empty());
    // The value travels in a heading message, so this id alone doesn't mean that a course was
    // ordered. Only the last message counts here, as others may have come before it.
    EXPECT_EQ((uint32_t)AIMSG_HEADING, AI(guide)->m_sent.back().first);
    // Open sea: class 0 wherever no land cover is loaded.
    EXPECT_EQ(0, AI(guide)->m_sent.back().second);
    AITacBasicVesselGroup lone;
    EXPECT_FALSE(lone.SendTerrainValue());
}

TEST_F(VesselGroupTest, TheGroupTakesTheCourseAndSpeedItsGuideSteersFor)
{
    SUnit* guide = AddShip(m_group, 1);
    SUnit* second = AddShip(m_group, 2);
    ASSERT_TRUE(m_cmdr.SetFormation(FORMATION_COLUMN, 500.0f, 1, 0));
    guide->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 0.0f));
    second->GetPhysicsObject()->SetLocalPosition(RVector3(3000.0f, 0.0f, 3000.0f));
    AINavigator* nav = new AINavigator();
    nav->SetUnit(guide);
    AI(guide)->m_pNavigator = nav;
    SGeoPosition east = guide->GetPhysicsObject()->GetGeoPosition(true);
    east.AddLocal(5000.0f, 0.0f, 0.0f);
    nav->m_Destination = east;
    m_group->SetCourse(0.0f);
    m_group->SetSpeed(3.0f);

    // Not sailing anywhere: the members only go back to their stations.
    ASSERT_TRUE(m_cmdr.SyncGroupMotion(true));
    EXPECT_FLOAT_EQ(0.0f, m_group->GetCourse());
    const RVector3 placed = second->GetPhysicsObject()->GetLocalPosition();
    EXPECT_NEAR(0.0f, placed.x, 1.0f);
    EXPECT_NEAR(-500.0f, placed.z, 1.0f);

    nav->m_uOfficerFlags = NAV_MOVING;
    // Passing false leaves the group's course alone even though the guide is now sailing. Only the
    // call with true takes over the 1.5708 towards the point due east.
    ASSERT_TRUE(m_cmdr.SyncGroupMotion(false));
    EXPECT_FLOAT_EQ(0.0f, m_group->GetCourse());
    ASSERT_TRUE(m_cmdr.SyncGroupMotion(true));
    EXPECT_NEAR(1.5708f, m_group->GetCourse(), 0.01f);
    EXPECT_FLOAT_EQ(0.0f, m_group->GetSpeed()); // no engines: nothing ordered
}

// The condition is met only by a subgroup whose ship can hunt. It fails with no subgroup at all,
// and again with a destroyer whose weapons rate 0, and holds once the rating is 1.
TEST_F(VesselGroupTest, AnAswConditionFailsWithoutADivisionFreeToHunt)
{
    AIOrder condition;
    condition.m_eOrder = 216;
    EXPECT_TRUE(m_cmdr.ConditionFails(&condition));
    NotingSubgroup* division = AddSubgroup(VGROUP_DESDIV);
    SUnit* escort = AddShip(division->GetGroup(), 30, 0x405000);
    AICommander captain;
    // The escort's captain has to answer to the division; the chain from ship to captain to
    // division is what ties the escort to it.
    captain.m_pCmdr = division;
    // An escort whose weapons rate above nothing can hunt.
    struct ArmedAI : public NotingUnitAI
    {
        float RateWeapons(int32_t, int32_t, int32_t) override { return m_rating; }
        float m_rating = 0.0f;
    };
    ArmedAI* armed = new ArmedAI();
    armed->m_pUnit = escort;
    armed->m_pCmdr = &captain;
    // The AI from AddShip() is deleted by hand before the new one takes its place. AI() would
    // still work on this ship, because ArmedAI derives from NotingUnitAI.
    delete escort->GetAIObject();
    escort->SetAIObject(armed);
    EXPECT_TRUE(m_cmdr.ConditionFails(&condition));
    armed->m_rating = 1.0f;
    EXPECT_FALSE(m_cmdr.ConditionFails(&condition));
    armed->m_pCmdr = nullptr;
}

// Checks both mirrored approaches. The number beside each group gives its part: 1 for the
// destroyer column, 2 for the heavy ships, and 3 for a group that gets no station.
TEST_F(VesselGroupTest, AMajorAttackApproachesInTwoBendingColumns)
{
    constexpr float BEND = 0.08726648f;
    NotingSubgroup* first = AddSubgroup(VGROUP_DESDIV);
    NotingSubgroup* second = AddSubgroup(VGROUP_DESDIV);
    NotingSubgroup* heavy = AddSubgroup(VGROUP_CRUISER_DIV);
    NotingSubgroup* other = AddSubgroup(VGROUP_MERCHANT_DIV);
    SUnit* dd1 = AddShip(first->GetGroup(), 1, 0x405000);
    SUnit* dd2 = AddShip(first->GetGroup(), 2, 0x405000);
    SUnit* dd3 = AddShip(second->GetGroup(), 3, 0x405000);
    SUnit* ca1 = AddShip(heavy->GetGroup(), 4, 0x408000);
    SUnit* ca2 = AddShip(heavy->GetGroup(), 5, 0x408000);
    SUnit* merchant = AddShip(other->GetGroup(), 6);
    // Listed heavy ships first: the guide is still the first destroyer.
    const AIApproachPair pairs[] = { { heavy->GetGroup(), 2 }, { first->GetGroup(), 1 },
        { second->GetGroup(), 1 }, { other->GetGroup(), 3 } };
    struct Station
    {
        SUnit* ship;
        float distance;
        int bends; // bends from the base bearing
        int32_t index;
    };
    // Distances add up along the approach: 800 m within a destroyer division, 1300 more to the
    // next one, 1800 more to the first heavy ship and 1000 between heavy ships. Indices start
    // again at 0 for the heavy ships, while the guide stays ship 1 for all.
    const Station stations[] = {
        { dd1, 0.0f, 0, 0 },
        { dd2, 800.0f, 0, 1 },
        { dd3, 2100.0f, 1, 2 },
        { ca1, 3900.0f, 3, 0 },
        { ca2, 4900.0f, 3, 1 },
    };
    struct Case
    {
        int32_t kind;
        float base;
        float bend;
    };
    // Kind 19 starts at 200 degrees and bends by -5, kind 20 starts at 160 and bends by +5, so
    // both curve towards dead astern. The heavy ships, three bends on, stand at 185 and 175
    // degrees.
    const Case cases[] = { { 19, 3.490659f, -BEND }, { 20, 2.7925272f, BEND } };
    for (const Case& c : cases) {
        for (SUnit* u : { dd1, dd2, dd3, ca1, ca2, merchant })
            AI(u)->m_stations.clear();
        ASSERT_TRUE(m_cmdr.ComputeApproachColumns(c.kind, pairs, 4)) << c.kind;
        for (const Station& s : stations) {
            ASSERT_EQ(1u, AI(s.ship)->m_stations.size()) << c.kind << " " << s.ship->GetID();
            const AIFormationStation& r = AI(s.ship)->m_stations[0];
            EXPECT_FLOAT_EQ(s.distance, r.fDistance) << c.kind << " " << s.ship->GetID();
            EXPECT_NEAR(c.base + s.bends * c.bend, r.fBearing, 1e-5f) << c.kind << " " << s.ship->GetID();
            EXPECT_EQ(1, r.nFormationId);
            EXPECT_EQ(s.index, r.nIndex);
        }
        EXPECT_TRUE(AI(merchant)->m_stations.empty());
    }
    // The heavy ships' stations are the table's now.
    EXPECT_EQ(1, m_cmdr.m_stations.IndexOf(5));
    // Refused are any other kind (18 here), a missing list, and a list whose groups are all of
    // part 3, since that leaves no ship to guide.
    EXPECT_FALSE(m_cmdr.ComputeApproachColumns(18, pairs, 4));
    EXPECT_FALSE(m_cmdr.ComputeApproachColumns(19, nullptr, 4));
    const AIApproachPair empty[] = { { other->GetGroup(), 3 } };
    EXPECT_FALSE(m_cmdr.ComputeApproachColumns(19, empty, 1));
}

// Ships already in the station table get their old place back, and a ship that isn't in it is
// added at the end with the place where it now is.
TEST_F(VesselGroupTest, AGroupWithoutSubgroupsSendsEveryShipItsStationAgain)
{
    SUnit* guide = AddShip(m_group, 1);
    SUnit* kept = AddShip(m_group, 2);
    SUnit* joined = AddShip(m_group, 3);
    guide->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 0.0f));
    joined->GetPhysicsObject()->SetLocalPosition(RVector3(1000.0f, 0.0f, 0.0f));
    // The table holds the guide and the ship that kept its station.
    m_cmdr.m_stations.Prepare(1, 2);
    m_cmdr.m_stations.SetEntry(0, 0.0f, 0.0f, 1);
    m_cmdr.m_stations.SetEntry(1, 600.0f, 3.14159265f, 2);
    AINavigator* nav = new AINavigator();
    // The guide is found through the ship that is following it. With this id at 0, the formation
    // id kept in the table is used instead.
    nav->m_StationOrder.m_nGuideId = 1;
    AI(kept)->m_pNavigator = nav;
    const float heading = guide->GetPhysicsObject()->GetHeading(false);

    ASSERT_TRUE(m_cmdr.Resynchronise(nullptr));
    struct Case
    {
        SUnit* ship;
        float distance;
        float bearing;
        int32_t index;
    };
    const Case cases[] = {
        { guide, 0.0f, 0.0f, 0 },
        { kept, 600.0f, 3.14159265f, 1 },
        { joined, 1000.0f, AIObject::WrapTwoPi(1.5707963f - heading), 2 },
    };
    for (const Case& c : cases) {
        ASSERT_EQ(1u, AI(c.ship)->m_stations.size()) << c.ship->GetID();
        const AIFormationStation& r = AI(c.ship)->m_stations[0];
        EXPECT_NEAR(c.distance, r.fDistance, 2.0f) << c.ship->GetID();
        EXPECT_NEAR(c.bearing, r.fBearing, 2e-3f) << c.ship->GetID();
        EXPECT_EQ(1, r.nFormationId);
        EXPECT_EQ(c.index, r.nIndex) << c.ship->GetID();
        EXPECT_EQ(nullptr, r.pCommander);
    }
    EXPECT_EQ(2, m_cmdr.m_stations.IndexOf(3));
    // Nobody following a guide: the formation's guide, when it has one.
    nav->m_StationOrder.m_nGuideId = 0;
    for (int32_t formationId : { 1, -1 }) {
        m_cmdr.m_stations.m_nFormationId = formationId;
        AI(kept)->m_stations.clear();
        ASSERT_TRUE(m_cmdr.Resynchronise(nullptr));
        // With no follower and no formation id there is no guide, so nothing is sent, yet the call
        // still returns true.
        EXPECT_EQ(formationId == 1 ? 1u : 0u, AI(kept)->m_stations.size()) << formationId;
    }

    // Its own group given: a column of 800 m behind the guide, on its own.
    ASSERT_TRUE(m_cmdr.Resynchronise(m_group));
    EXPECT_TRUE(m_cmdr.GetFlags() & 8u);
    EXPECT_EQ(FORMATION_COLUMN, m_cmdr.m_stations.m_nFormationKind);
    EXPECT_FLOAT_EQ(800.0f, m_cmdr.m_stations.m_fSpacing);
    EXPECT_EQ(1, m_cmdr.m_stations.m_nFormationId);
    AITacBasicVesselGroup lone;
    EXPECT_FALSE(lone.Resynchronise(nullptr));
}

// The commander passes the group it was given, which may be null, on to every subgroup. What
// changes between the cases is who ends up on its own and whether the commander sets a formation
// itself.
TEST_F(VesselGroupTest, SubgroupsFormUpAroundTheOneThatChangedOrLeads)
{
    NotingSubgroup* subs[3]
        = { AddSubgroup(VGROUP_DESDIV), AddSubgroup(VGROUP_CRUISER_DIV), AddSubgroup(VGROUP_MERCHANT_DIV) };
    SUnit* ships[3];
    for (int i = 0; i < 3; ++i)
        ships[i] = AddShip(subs[i]->GetGroup(), 10 * (i + 1));
    // A subgroup on its own is not collected with the group; the others
    // find its guide in their plot.
    ships[0]->AddSystem(new SPlot(ships[0]));
    ships[0]->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    ships[0]->GetPlot()->AddContact(ships[2]);
    SUnitGroup* g[3] = { subs[0]->GetGroup(), subs[1]->GetGroup(), subs[2]->GetGroup() };
    struct Case
    {
        int given; // subgroup given, -1 for none
        int independent; // subgroup on its own, -1 for none
        int formationKind; // 0: not set here
        int32_t guide; // the formation's guide
        int selfIndependent; // subgroups made independent: bit per subgroup
    };
    const Case cases[] = {
        // The changed subgroup forms up on its own; the others with it.
        { 1, -1, 0, -1, 0x2 },
        // Nothing given: a subgroup on its own leads as the ships are.
        { -1, 2, FORMATION_FORM_AS_ARE, 30, 0x4 },
        // Nothing given and nobody on its own: every subgroup forms up.
        { -1, -1, 0, -1, 0 },
    };
    for (const Case& c : cases) {
        // Neutral values, so that a formation kind or guide found after the call must have been
        // set by it and not left over from the case before.
        m_cmdr.m_stations.m_nFormationKind = 0;
        m_cmdr.m_stations.m_nFormationId = -1;
        for (int i = 0; i < 3; ++i) {
            subs[i]->m_formedUp.clear();
            // The whole flag word is rewritten, which also takes back the independence that the
            // first case gives to its subgroup.
            subs[i]->m_uFlags = i == c.independent ? 8u : 0u;
        }
        SUnitGroup* given = c.given >= 0 ? g[c.given] : nullptr;
        ASSERT_TRUE(m_cmdr.Resynchronise(given));
        EXPECT_EQ(c.formationKind, m_cmdr.m_stations.m_nFormationKind) << c.given << c.independent;
        if (c.formationKind) {
            EXPECT_EQ(c.guide, m_cmdr.m_stations.m_nFormationId);
        }
        for (int i = 0; i < 3; ++i) {
            // Each subgroup must have been asked exactly once. When nothing was given, the
            // expected list holds one null pointer and isn't empty.
            EXPECT_EQ(std::vector<SUnitGroup*> { given }, subs[i]->m_formedUp)
                << c.given << c.independent << i;
            // Independence is flag 8, which is bit 3, so the shift brings it down to 0 or 1. A
            // mask of 0x2 therefore means that only the second subgroup is on its own.
            EXPECT_EQ((c.selfIndependent >> i) & 1, (int)((subs[i]->GetFlags() >> 3) & 1)) << i;
        }
    }
}

TEST_F(VesselGroupTest, ASingleSubgroupLeadsTheShipsAsTheyAre)
{
    NotingSubgroup* only = AddSubgroup(VGROUP_DESDIV);
    AddShip(only->GetGroup(), 40);
    ASSERT_TRUE(m_cmdr.Resynchronise(nullptr));
    EXPECT_EQ(FORMATION_FORM_AS_ARE, m_cmdr.m_stations.m_nFormationKind);
    EXPECT_EQ(40, m_cmdr.m_stations.m_nFormationId);
    // With just one subgroup there is nothing to arrange between subgroups, so it isn't asked to
    // form up. Its ship becomes the guide and the ships stay as they are.
    EXPECT_TRUE(only->m_formedUp.empty());
}

TEST_F(VesselGroupTest, ContactReportsOfTheShipsGoUpToTheCommanderAbove)
{
    // A commander above that notes what is reported to it.
    struct Above : public AIObject
    {
        // Every parameter is read as a contact report, whatever the id, so only messages that
        // carry one or null may be sent up in this test.
        void OnMessage(intptr_t, uint32_t id, intptr_t param) override
        {
            const auto* r = reinterpret_cast<const AICaptainContactReport*>(param);
            m_reports.push_back({ id, r ? r->nUnitId : -1 });
        }
        std::vector<std::pair<uint32_t, int32_t>> m_reports;
    } above;
    m_cmdr.m_pCmdr = &above;
    AICaptainContactReport report = {};
    report.byFlag = 1;
    report.nUnitId = 42;
    m_cmdr.OnMessage(0, AIMSG_CONTACT_REPORT, (intptr_t)&report);
    m_cmdr.OnMessage(0, AIMSG_RESOLVED_ENEMY, (intptr_t)&report);
    // Only the unit id of a resolved enemy is known.
    m_cmdr.OnMessage(0, AIMSG_RESOLVED_VALUE, 77);
    EXPECT_EQ((std::vector<std::pair<uint32_t, int32_t>> {
                  { AIMSG_CONTACT_REPORT, 42 }, { AIMSG_RESOLVED_ENEMY, 42 }, { AIMSG_RESOLVED_ENEMY, 77 } }),
        above.m_reports);
    m_cmdr.m_pCmdr = nullptr;
}

TEST_F(VesselGroupTest, MembersReportsCompleteTheStepsOrdersOrGoUp)
{
    NotingVesselGroup above;
    m_cmdr.m_pCmdr = &above;
    // Orders are made as already started, so a completed one shows as a change from exactly
    // ORDER_STARTED to exactly ORDER_DONE.
    auto order = [](uint32_t kind, intptr_t value2) {
        AIOrder* o = new AIOrder();
        o->m_eOrder = kind;
        o->m_nValue2 = value2;
        o->m_uFlags = ORDER_STARTED;
        return o;
    };
    AIOrder* range = order(205, 0);
    AIOrder* otherBattery = order(204, 1);
    AIOrder* ceaseFire = order(204, 2);
    AIOrder* shadow = order(206, 0);
    range->AppendSibling(otherBattery);
    range->AppendSibling(ceaseFire);
    range->AppendSibling(shadow);
    m_cmdr.m_orders.Add(1, range);
    m_cmdr.m_orders.Add(1, NewWaypointOrder(1.0f, 50.0f, 500.0f));
    // One NextStep() brings the list to its first step, the one holding the four sibling orders.
    // Reports are matched against the current step only.
    m_cmdr.m_orders.m_main.NextStep();
    ASSERT_EQ(range, m_cmdr.m_orders.CurrentStep());
    struct Case
    {
        uint32_t id;
        AIOrder* done; // null: the report goes up
        bool groupEvent;
    };
    // A cease-fire report completes the 204 order whose second value is 2 and leaves the other 204
    // order, with value 1, started. Only the report for 205 also raises a group event.
    const Case cases[] = {
        { AIMSG_STEP_205, range, true },
        { AIMSG_STOP_FIRING, ceaseFire, false },
        { AIMSG_STEP_206, shadow, false },
    };
    for (const Case& c : cases) {
        m_cmdr.m_log.clear();
        above.m_log.clear();
        m_cmdr.OnMessage(0, c.id, 3);
        EXPECT_EQ(ORDER_DONE, c.done->m_uFlags) << c.id;
        EXPECT_TRUE(above.m_log.empty()) << c.id;
        EXPECT_EQ(c.groupEvent, !m_cmdr.m_log.empty() && m_cmdr.m_log.back() == 100000000u + c.id) << c.id;
    }
    EXPECT_EQ(ORDER_STARTED, otherBattery->m_uFlags);
    // A step that holds none of them: every report goes up.
    m_cmdr.m_orders.m_main.NextStep();
    for (uint32_t id : { AIMSG_STEP_205, AIMSG_STOP_FIRING, AIMSG_STEP_206, AIMSG_STEP_4104 }) {
        above.m_log.clear();
        m_cmdr.OnMessage(0, id, 3);
        ASSERT_FALSE(above.m_log.empty()) << id;
        // The upper commander may log more while it handles the report, so only the first entry is
        // compared.
        EXPECT_EQ(id, above.m_log.front());
    }
    m_cmdr.m_pCmdr = nullptr;
}

// Everything set here differs from a fresh commander's state, so a field that was skipped on
// saving or loading would show. Saving the loaded commander again must give the same bytes, which
// also covers fields not compared one by one.
TEST_F(VesselGroupTest, StateBlockRoundTrip)
{
    AITacTaskForce convoy;
    convoy.MakeConvoy();
    convoy.m_stations.Prepare(11, 2);
    convoy.m_stations.SetEntry(1, 600.0f, 3.14159265f, 12);
    convoy.m_stations.m_nFormationKind = FORMATION_CONVOY_LINE;
    convoy.m_stations.m_fSpacing = 600.0f;
    convoy.m_nActionState = 15;
    convoy.m_nSubActionState = 1000;
    convoy.m_fGroupTopSpeed = 4.5f;
    ASSERT_TRUE(convoy.StartZigZag(0.6981318f, 10.0f, 30.0f));
    int size = 0;
    kvtest::StateBlockFiles blocks;
    const std::vector<uint8_t> bytes = blocks.Save(convoy, &size);
    EXPECT_EQ((int)bytes.size(), size);

    AITacTaskForce back;
    back.MakeConvoy();
    // Set to true beforehand, so a load that never writes the flag can't pass as a success.
    bool failed = true;
    EXPECT_EQ(size, blocks.Load(back, bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(FORMATION_CONVOY_LINE, back.m_stations.m_nFormationKind);
    EXPECT_FLOAT_EQ(600.0f, back.m_stations.m_fSpacing);
    EXPECT_EQ(11, back.m_stations.m_nFormationId);
    EXPECT_EQ(15, back.m_nActionState);
    EXPECT_EQ(1000, back.m_nSubActionState);
    EXPECT_FLOAT_EQ(4.5f, back.m_fGroupTopSpeed);
    // The zig-zag goes on after the load, and only one runs.
    const AIOrder* zig = back.m_orders.FindStanding(AITacBasicVesselGroup::ORDER_KIND_ZIGZAG);
    ASSERT_NE(nullptr, zig);
    EXPECT_FLOAT_EQ(30.0f, zig->GetFloat1());
    EXPECT_FLOAT_EQ(0.6981318f, zig->GetFloat2());
    // The clock stands at 1000 and the lead is 10, so the first turn is due at 1010. The loaded
    // order keeps that world time and isn't started afresh.
    EXPECT_FLOAT_EQ(1010.0f, zig->m_fTimeLimit);
    EXPECT_FALSE(back.StartZigZag(0.6981318f, 10.0f, 30.0f));
    int again = 0;
    EXPECT_EQ(bytes, blocks.Save(back, &again));
    // Cut short: refused.
    AITacTaskForce shortened;
    // Four bytes missing at the end must be enough for the load to return -1 and report failure.
    const std::vector<uint8_t> part(bytes.begin(), bytes.end() - 4);
    EXPECT_EQ(-1, blocks.Load(shortened, part, &failed));
    EXPECT_TRUE(failed);
}

TEST_F(VesselGroupTest, AnAttackLedByTheGuideGoesToTheGuidesCaptain)
{
    // A captain that notes the attacks it is told to lead.
    struct Captain : public AICommander
    {
        void OnMessage(intptr_t, uint32_t id, intptr_t param) override
        {
            if (id == AIMSG_ATTACK_WITH_GUIDE && param)
                m_targets.push_back(reinterpret_cast<const int32_t*>(param)[0]);
        }
        std::vector<int32_t> m_targets;
    } captain;
    SUnit* guide = AddShip(m_group, 1);
    SUnit* second = AddShip(m_group, 2);
    ASSERT_TRUE(m_cmdr.SetFormation(FORMATION_COLUMN, 500.0f, 1, 0));
    guide->GetAIObject()->m_pCmdr = &captain;
    // The other ship has no commander at all, so the target can only arrive through the guide's
    // captain.
    second->GetAIObject()->m_pCmdr = nullptr;
    const float throttle = 0.8f;
    int32_t record[6] = { 99, 0, 0, 7, 2, 6 };
    // The record is six 32-bit words with the target id first and the throttle as a float in the
    // third. memcpy stores the float's bits without reading an integer through a float pointer.
    std::memcpy(&record[2], &throttle, sizeof throttle);
    m_cmdr.OnMessage(0, AIMSG_ATTACK_WITH_GUIDE, (intptr_t)record);
    EXPECT_EQ(std::vector<int32_t> { 99 }, captain.m_targets);
    EXPECT_TRUE(m_cmdr.GetFlags() & 8u);
    guide->GetAIObject()->m_pCmdr = nullptr;
}

TEST_F(VesselGroupTest, AShipAnsweringToTheGroupItselfIsNotAskedBack)
{
    // Joining the group made the group the ships' commander; only the ship
    // with a captain of its own is handed the target.
    SUnit* plain = AddShip(m_group, 1);
    SUnit* crewed = AddShip(m_group, 2);
    ASSERT_EQ(&m_cmdr, plain->GetCommander());
    ASSERT_TRUE(m_cmdr.SetFormation(FORMATION_COLUMN, 500.0f, 1, 0));
    AICommander captain;
    crewed->GetAIObject()->m_pCmdr = &captain;
    SUnit* seen = MakeTestUnit(0x400000, 9, "seen", 2);
    m_world->AddUnit(seen);
    plain->AddSystem(new SPlot(plain));
    SContact* contact = plain->m_pPlot->AddContact(seen);
    // The first ship's commander is the group itself, so handing the target to it would call this
    // same method again. The captain of the other ship is the only one who gets it.
    EXPECT_TRUE(m_cmdr.SetTarget(contact));
    EXPECT_EQ(contact, captain.m_pTarget);
    AIOrder arrival;
    arrival.m_eOrder = 209;
    EXPECT_FALSE(m_cmdr.ConditionFails(&arrival));
    // The plain ship guides: an attack led by the guide and the engagement
    // parameters meant for captains are not handed back to the group (they
    // would come back as the same order without end).
    const float throttle = 0.8f;
    int32_t record[6] = { 9, 0, 0, 7, 2, 6 };
    std::memcpy(&record[2], &throttle, sizeof throttle);
    EXPECT_TRUE(m_cmdr.AttackWithGuide(record));
    AIOrder parameters;
    parameters.m_nValue1 = 2;
    parameters.m_nValue2 = 6;
    EXPECT_TRUE(m_cmdr.RelayEngagementParameters(&parameters));
    // Taking the captains back leaves the group without a commander above,
    // and a report still goes nowhere.
    m_cmdr.ResumeOrders();
    m_cmdr.Resynchronise(m_group);
    EXPECT_EQ(&m_cmdr, captain.m_pCmdr);
    // The group must not end up as its own commander here, or any report it sends up would come
    // straight back to it.
    EXPECT_EQ(nullptr, m_cmdr.m_pCmdr);
    m_cmdr.OnMessage(0, AIMSG_BREAK_OFF, 0);
    crewed->GetAIObject()->m_pCmdr = nullptr;
}

// Each order is tried twice, once with the group as a point and once in formation. The slowest
// ship's 15 m/s sets the group's top speed, and the throttle cases follow from it: one third is
// 0.3, so 4.5 m/s, and -4.5 m/s going back.
TEST_F(VesselGroupTest, SpeedOrdersGoByTheSlowestShip)
{
    SUnit* slow = AddShip(m_group, 1);
    SUnit* fast = AddShip(m_group, 2);
    slow->m_fMaxSpeed = 15.0f;
    fast->m_fMaxSpeed = 20.0f;
    for (SUnit* u : { slow, fast })
        u->AddSystem(new SPropulsion(1, u, 1));
    ASSERT_NE(nullptr, slow->GetPropulsion());
    // The group's own limit, as it is kept when ships join with engines.
    m_group->m_fTopSpeed = 15.0f;
    struct Case
    {
        int32_t mode;
        float value; // telegraph code (mode 1) or metres a second (mode 2)
        float pointSpeed;
        uint32_t message; // what the ships of a formation are sent, 0 none
        intptr_t sent;
    };
    // The group's limit applies only to the point: an order for 30 m/s gives it 15, while ships in
    // formation are sent the full 30, scaled to 300000. An unknown mode such as 9 stops the point
    // and sends the ships nothing, but still returns true.
    const Case cases[] = {
        { 1, 5, 15.0f, AIMSG_THROTTLE, 10000 }, // flank
        { 1, 7, -4.5f, AIMSG_THROTTLE, -3000 }, // back one third
        { 2, 12.0f, 12.0f, AIMSG_SPEED, 120000 },
        { 2, 30.0f, 15.0f, AIMSG_SPEED, 300000 },
        { 3, 0, 4.5f, AIMSG_THROTTLE, 3000 }, // quiet: one third
        { 4, 0, 4.5f, AIMSG_THROTTLE, 3000 },
        { 9, 0, 0.0f, 0, 0 },
    };
    for (const Case& c : cases) {
        AIOrder order;
        order.m_eOrder = AI_ORDER_SPEED;
        order.m_nValue1 = c.mode;
        // An order in metres a second carries its speed in the second float, while the other modes
        // use the second integer value.
        if (c.mode == 2)
            order.SetFloat2(c.value);
        else
            order.m_nValue2 = (intptr_t)c.value;
        // A group moving as one point sets its own speed.
        m_cmdr.m_uCmdrFlags &= ~CMDR_IN_FORMATION;
        // Starting from 1 shows that the order set the speed, as no case expects 1. Without it the
        // expected 0 of the last case could pass with nothing done.
        m_group->SetSpeed(1.0f);
        ASSERT_TRUE(m_cmdr.OnSpeed(&order)) << c.mode << " " << c.value;
        EXPECT_FLOAT_EQ(c.pointSpeed, m_group->GetSpeed()) << c.mode << " " << c.value;
        EXPECT_FLOAT_EQ(15.0f, m_cmdr.m_fGroupTopSpeed);
        // In formation every ship is told.
        m_cmdr.m_uCmdrFlags |= CMDR_IN_FORMATION;
        ASSERT_TRUE(m_cmdr.SetFormation(FORMATION_COLUMN, 500.0f, 1, 0));
        // Setting the formation has just sent station records to the ships, so the notes are
        // cleared after it and before the speed order that is measured.
        AI(fast)->m_sent.clear();
        ASSERT_TRUE(m_cmdr.OnSpeed(&order));
        std::vector<std::pair<uint32_t, intptr_t>> expected;
        if (c.message)
            expected.push_back({ c.message, c.sent });
        EXPECT_EQ(expected, AI(fast)->m_sent) << c.mode << " " << c.value;
    }
}
