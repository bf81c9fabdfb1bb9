/*
 * Drives a group commander through small group trees built in a test world and checks what reaches
 * the subgroups, the units and the stored state. The fixture sets the clock to 1000 seconds, links
 * groups, commanders and units in both directions, and the recording doubles note the messages
 * that arrive. A test then gives the commander an order or a direct call, moves the clock by hand
 * where time matters, and reads the notes. Deadlines are absolute times on that clock, so expected
 * values are 1000 or a later set time plus an interval.
 */
#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AIDecisions.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIUnit.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// A unit AI that notes what reaches it and owns its unit's commander.
class NotingUnitAI : public AIUnit
{
public:
    // Deletes the commander that AddMember created for the unit, so a test must not delete it or
    // keep using it once the unit AI is gone.
    ~NotingUnitAI() override { delete m_pCmdr; }
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        // Noted before the base class acts, so the list keeps the order of arrival even if
        // handling one message sends another.
        m_ids.push_back(id);
        // For this id the parameter is the address of a station record. The record is copied, so
        // the test can read it after the sender has returned.
        if (id == AIEVT_STATION_RECORD)
            m_stations.push_back(*reinterpret_cast<const AIFormationStation*>(param));
        AIUnit::OnMessage(sender, id, param);
    }
    std::vector<uint32_t> m_ids;
    std::vector<AIFormationStation> m_stations;
};

// A group commander that notes the orders dispatched to it.
class NotingCmdr : public AIBasicCmdr
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_ids.push_back(id);
        // A dispatched order is counted and goes no further, so the double does not carry it out.
        // Other messages still get the real behaviour. A direct call of DispatchOrder does not
        // pass through here.
        if (id == AIEVT_DISPATCH_ORDER)
            ++m_dispatched;
        else
            AIBasicCmdr::OnMessage(sender, id, param);
    }
    std::vector<uint32_t> m_ids;
    int m_dispatched = 0;
};

class BasicCmdrTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // A start time other than zero lets the tests tell an absolute deadline from a plain
        // interval: a timer set to 25 must read 1025.
        m_world->SetNow(1000.0);
    }
    // A group with its commander; a parent makes it a subgroup.
    template <class C = NotingCmdr> C* AddGroup(int32_t id, SUnitGroup* parent = nullptr)
    {
        SUnitGroup* g = new SUnitGroup(0, "group", id, 1, false);
        // A subgroup hangs from its parent and is not added to the world's own list. Its id may
        // repeat one used elsewhere in the tree, as several tests do.
        if (parent)
            parent->AddChildGroup(g);
        else
            m_world->AddGroup(g);
        C* c = new C();
        // The link is made from both ends: the group finds its commander, and the commander can
        // walk to the group's members and subgroups.
        g->SetCommander(c);
        c->SetGroup(g);
        return c;
    }
    // A member with a unit AI and a unit commander of its own.
    SUnit* AddMember(AIBasicCmdr* cmdr, int32_t id, uint32_t type = 0x40E000)
    {
        // The unit is built from one fixed type and then given the wanted one, so a test can
        // choose any type value without the builder knowing it.
        SUnit* u = MakeTestUnit(0x400000, id);
        u->m_uType = type;
        NotingUnitAI* ai = new NotingUnitAI();
        // The AI and its unit are tied together before the unit joins the world and the group, so
        // neither sees a unit without its AI.
        ai->m_pUnit = u;
        u->SetAIObject(ai);
        m_world->AddUnit(u);
        cmdr->GetGroup()->AddUnit(u, false);
        // The unit's own commander, below the group's.
        AICommander* own = new AICommander();
        // The chain runs upwards from here: the unit commander points to its unit AI and to the
        // group commander, and the unit AI points back to the unit commander and owns it.
        own->m_pUnitAI = ai;
        own->m_pCmdr = cmdr;
        ai->m_pCmdr = own;
        return u;
    }
    // The cast holds for units made by AddMember, which carry this AI class. Do not use it on a
    // unit made with MakeTestUnit alone.
    static NotingUnitAI* AI(SUnit* u) { return static_cast<NotingUnitAI*>(u->GetAIObject()); }

    // Returns the saved bytes and puts the size the commander reported into size, so a test can
    // compare the two.
    Bytes SaveBytes(AICommander& c, int* size) { return m_blocks.Save(c, size); }
    // Answers the number of bytes read, or -1 for a refused block, with the stream's failure
    // reported separately through failed.
    int LoadBytes(AICommander& c, const Bytes& bytes, bool* failed)
    {
        return m_blocks.Load(c, bytes, failed);
    }
    kvtest::StateBlockFiles m_blocks;
};

} // namespace

TEST_F(BasicCmdrTest, ActorMasksPickTheSubgroupsThatCarryAnOrder)
{
    struct Case
    {
        uint32_t uActors;
        std::vector<int> expected;
    };
    // With five subgroups, odd means the first, third and fifth, counting from one. Both bits
    // together select the same five as neither bit. SELF takes the order away from the subgroups
    // even when GROUPS is set, and an empty mask reaches nobody.
    const Case cases[] = {
        { ACTOR_GROUPS | ACTOR_ODD, { 1, 0, 1, 0, 1 } },
        { ACTOR_GROUPS | ACTOR_EVEN, { 0, 1, 0, 1, 0 } },
        { ACTOR_GROUPS, { 1, 1, 1, 1, 1 } },
        { ACTOR_GROUPS | ACTOR_ODD | ACTOR_EVEN, { 1, 1, 1, 1, 1 } },
        { ACTOR_SELF | ACTOR_GROUPS, { 0, 0, 0, 0, 0 } },
        { 0, { 0, 0, 0, 0, 0 } },
    };
    for (const Case& c : cases) {
        // The distance of the case from the start of the array gives each round its own top group,
        // numbered 10 to 15, so counts do not carry over.
        NotingCmdr* top = AddGroup(10 + (int32_t)(&c - cases));
        std::vector<NotingCmdr*> subs;
        for (int i = 0; i < 5; ++i)
            subs.push_back(AddGroup(i + 1, top->GetGroup()));
        AIOrder* o = NewTelegraphOrder(3);
        o->m_uActors = c.uActors;
        // The answer is true for the empty mask as well: it says that the order was handled, not
        // that somebody received it.
        EXPECT_TRUE(top->ExecuteOrder(o));
        std::vector<int> got;
        for (NotingCmdr* s : subs)
            got.push_back(s->m_dispatched);
        EXPECT_EQ(c.expected, got) << std::hex << c.uActors;
        // SELF runs the order here.
        EXPECT_EQ((c.uActors & ACTOR_SELF) ? 1 : 0, top->m_dispatched) << std::hex << c.uActors;
        // DeleteTree releases what is linked to the order; the order itself is deleted after it.
        // Executing an order leaves its ownership here.
        o->DeleteTree();
        delete o;
    }
    // A commander that was given no group has nobody to pass an order to and answers false, for a
    // real order as for null.
    AIBasicCmdr unbound;
    AIOrder plain;
    EXPECT_FALSE(unbound.ExecuteOrder(&plain));
    EXPECT_FALSE(unbound.ExecuteOrder(nullptr));
}

TEST_F(BasicCmdrTest, EscortsScreenAheadOfTheFarthestStationAhead)
{
    NotingCmdr* convoy = AddGroup(1);
    SUnit* guide = AddMember(convoy, 11);
    AddMember(convoy, 12);
    AddMember(convoy, 13);
    AddMember(convoy, 14);
    AIStationTable& table = convoy->m_stations;
    ASSERT_TRUE(table.Prepare(guide->GetID(), 4));
    // The guide, unit 11, is the origin. The other entries give a distance and a bearing in
    // radians from it.
    table.SetEntry(0, 0.0f, 0.0f, 11);
    table.SetEntry(1, 1500.0f, 0.3f, 12);
    // Astern and abeam: not ahead of the guide.
    table.SetEntry(2, 3000.0f, 3.14159f, 13);
    // About 1.602 radians lies just past a right angle, so its forward part is slightly negative.
    // If this station counted, the screen would have to stand beyond 2500 rather than beyond 1500.
    table.SetEntry(3, 2500.0f, 1.5708f * 1.02f, 14);
    NotingCmdr* screen = AddGroup(2, convoy->GetGroup());
    std::vector<SUnit*> escorts = { AddMember(screen, 21, 0x404000), AddMember(screen, 22, 0x405000),
        AddMember(screen, 23, 0x404000) };

    ASSERT_TRUE(convoy->ArrangeEscorts(screen->GetGroup(), false));
    // Three escorts stand 1000 apart, starting 1500 to the left. The row therefore runs from -1500
    // to 500 and is not centred on the guide.
    const float lateral[] = { -1500.0f, -500.0f, 500.0f };
    for (size_t i = 0; i < escorts.size(); ++i) {
        const std::vector<AIFormationStation>& got = AI(escorts[i])->m_stations;
        ASSERT_EQ(1u, got.size()) << i;
        const AIFormationStation& r = got[0];
        EXPECT_EQ(escorts[i]->GetID(), r.nUnitId);
        EXPECT_EQ(11, r.nFormationId);
        EXPECT_EQ(convoy, r.pCommander);
        // Cosine gives the part ahead, sine the part to the side. The expected 3500 is 2000 beyond
        // the full distance 1500 of station 12, not beyond its forward part of about 1433.
        EXPECT_NEAR(3500.0f, r.fDistance * std::cos(r.fBearing), 0.5f) << i;
        EXPECT_NEAR(lateral[i], r.fDistance * std::sin(r.fBearing), 0.5f) << i;
        // The table holds the same station.
        float d = 0, b = 0;
        int32_t formation = 0;
        int index = -1;
        // Arranging writes the escorts into the convoy's own table, where they can be found by
        // unit id. The index sent to the unit has to be the one in the table.
        ASSERT_TRUE(table.FindEntry(r.nUnitId, &d, &b, &formation, &index));
        EXPECT_EQ(r.nIndex, index);
        EXPECT_FLOAT_EQ(r.fDistance, d);
    }
    // Quietly: the screen gets its entries, but no stations are sent.
    for (SUnit* e : escorts)
        AI(e)->m_stations.clear();
    EXPECT_TRUE(convoy->ArrangeEscorts(screen->GetGroup(), true));
    for (SUnit* e : escorts)
        EXPECT_TRUE(AI(e)->m_stations.empty());
    // A group without a commander is not arranged.
    SUnitGroup bare(0, "bare", 9, 1, false);
    EXPECT_FALSE(convoy->ArrangeEscorts(&bare, false));
}

TEST_F(BasicCmdrTest, TakingOverAGroupOverridesEveryCommanderOfItsTree)
{
    NotingCmdr* top = AddGroup(1);
    NotingCmdr* a = AddGroup(1, top->GetGroup());
    NotingCmdr* b = AddGroup(2, top->GetGroup());
    NotingCmdr* deep = AddGroup(1, a->GetGroup());
    SUnit* mine = AddMember(top, 11);
    // This unit sits two levels below the top group, so it is reached only if the takeover goes
    // down through subgroups of subgroups.
    SUnit* theirs = AddMember(deep, 12);

    top->TakeOverGroup(true, false);
    for (AIBasicCmdr* c : { (AIBasicCmdr*)top, (AIBasicCmdr*)a, (AIBasicCmdr*)b, (AIBasicCmdr*)deep }) {
        // Bit 4 and initiative 3 are checked together on the four commanders, the one called and
        // the three below it.
        EXPECT_TRUE(c->GetFlags() & 4u);
        EXPECT_EQ(3u, c->GetROEOrder()->m_uInitiative);
    }
    for (SUnit* u : { mine, theirs }) {
        const std::vector<uint32_t>& ids = AI(u)->m_ids;
        EXPECT_NE(ids.end(), std::find(ids.begin(), ids.end(), (uint32_t)AIMSG_PLAYER_COMMAND));
        // The rules reach the unit commanders too.
        EXPECT_EQ(3u, static_cast<AICommander*>(u->GetCommander())->GetROEOrder()->m_uInitiative);
    }
}

TEST_F(BasicCmdrTest, TheGuideFallsBackToTheLeaderOrTheFirstLiveMember)
{
    NotingCmdr* c = AddGroup(1);
    SUnit* first = AddMember(c, 11);
    SUnit* leader = AddMember(c, 12);
    SUnit* named = AddMember(c, 13);
    c->GetGroup()->SetCommandUnit(leader);

    // A named guide that is alive wins over the group's command unit, here unit 12.
    c->m_nGuideUnitId = 13;
    EXPECT_EQ(named, c->GetGuideUnit());
    struct Case
    {
        bool namedAlive, leaderAlive;
        SUnit* expected;
    };
    // An integrity of zero makes a unit dead. With 13 dead the leader 12 takes over; with both
    // dead the choice falls to 11, the remaining live member.
    const Case cases[] = { { false, true, leader }, { false, false, first } };
    for (const Case& k : cases) {
        // Set again in each round, because the previous call has replaced the id with that of its
        // fallback.
        c->m_nGuideUnitId = 13;
        named->m_fIntegrity = k.namedAlive ? 1.0f : 0.0f;
        leader->m_fIntegrity = k.leaderAlive ? 1.0f : 0.0f;
        EXPECT_EQ(k.expected, c->GetGuideUnit());
        // The fallback is written back, so later calls start from the unit now guiding.
        EXPECT_EQ(k.expected->GetID(), c->m_nGuideUnitId);
    }
    // Now the three members are dead and the answer is null, which callers have to expect even
    // from a group that has units.
    first->m_fIntegrity = 0.0f;
    EXPECT_EQ(nullptr, c->GetGuideUnit());
    AIBasicCmdr unbound;
    EXPECT_EQ(nullptr, unbound.GetGuideUnit());
}

TEST_F(BasicCmdrTest, CollectingUnitsSkipsTheDeadTheIndependentAndStopsAtTheLimit)
{
    NotingCmdr* top = AddGroup(1);
    NotingCmdr* sub = AddGroup(1, top->GetGroup());
    NotingCmdr* alone = AddGroup(2, top->GetGroup());
    SUnit* dead = AddMember(top, 11);
    dead->m_fIntegrity = 0.0f;
    SUnit* free = AddMember(top, 12);
    AI(free)->SetFlag8(true);
    AddMember(top, 13);
    AddMember(sub, 21);
    SUnit* subFree = AddMember(sub, 22);
    AI(subFree)->SetFlag8(true);
    AddMember(alone, 31);
    // This marks the group's commander, not its member: unit 31 has no flag of its own, yet it is
    // left out along with its group.
    alone->SetFlag8(true);

    auto ids = [&](bool skip, int max) {
        // The caller supplies the array, so max must not be larger than its length. A count of -1
        // makes the loop below yield an empty list if the call leaves it unwritten.
        SUnit* units[AIBasicCmdr::MAX_COLLECTED];
        int count = -1;
        top->CollectUnits(true, &count, max, units, skip);
        std::vector<int32_t> out;
        for (int i = 0; i < count; ++i)
            out.push_back(units[i]->GetID());
        return out;
    };
    // Subgroups always leave out their independent members; an independent
    // subgroup commander brings none of its own.
    EXPECT_EQ((std::vector<int32_t> { 12, 13, 21 }), ids(false, 50));
    // With skip set, the top group's independent unit 12 goes too. Unit 22 was missing already,
    // since for subgroups the parameter makes no difference.
    EXPECT_EQ((std::vector<int32_t> { 13, 21 }), ids(true, 50));
    // The group's own members come before those of subgroups, so a limit of one leaves the first
    // live member.
    EXPECT_EQ((std::vector<int32_t> { 12 }), ids(false, 1));

    NotingCmdr* big = AddGroup(5);
    for (int i = 0; i < 60; ++i)
        AddMember(big, 100 + i);
    SUnit* units[AIBasicCmdr::MAX_COLLECTED];
    int count = 0;
    // Sixty members are more than enough to fill the array, so the count has to stop exactly at
    // the limit.
    big->CollectAllUnits(true, &count, AIBasicCmdr::MAX_COLLECTED, units);
    EXPECT_EQ(AIBasicCmdr::MAX_COLLECTED, count);
    // Unit 159 is the last of the sixty, numbered from 100. A search by id from another top group
    // does not find it.
    EXPECT_EQ(big->FindMember(159), m_world->FindUnit(159));
    EXPECT_EQ(nullptr, top->FindMember(159));
    // The search goes down into subgroups and, unlike collecting, does not leave out an
    // independent unit.
    EXPECT_EQ(subFree, top->FindMember(22));
}

TEST_F(BasicCmdrTest, ATimedAttackEndsTheGroupOnceItsTimeRunsOut)
{
    NotingCmdr* c = AddGroup(1);
    AddMember(c, 11);
    SUnitGroup* g = c->GetGroup();
    // Sets the clock and the group's movement flag without running the commander, so each check
    // sees the effect of exactly one following call.
    auto step = [&](double t, bool moving) {
        m_world->SetNow(t);
        if (moving)
            g->SetFlags(GROUP_FLAG_GROUP_MOVEMENT);
        else
            g->ClearFlags(GROUP_FLAG_GROUP_MOVEMENT);
    };
    // A group that does not move waits value 2 at a time, for as long as it
    // lies still.
    AIOrder* o = NewOrder1005(30.0f, 120.0f);
    ASSERT_TRUE(c->ProcessStandingOrder(o));
    // The order carries 30 seconds for a moving group and 120 for a still one. At 1000 the group
    // is still, so the limit becomes 1000 + 120.
    EXPECT_FLOAT_EQ(1120.0f, o->m_fTimeLimit);
    // One second past the limit. Having not moved yet, the group gets a fresh wait, 1121 + 120 =
    // 1241, instead of the end.
    step(1121.0, false);
    c->ProcessStandingOrder(o);
    EXPECT_FLOAT_EQ(1241.0f, o->m_fTimeLimit);
    // Once it moves it has value 1; stopping on the way gives it a last wait.
    step(1150.0, true);
    c->ProcessStandingOrder(o);
    EXPECT_FLOAT_EQ(1180.0f, o->m_fTimeLimit);
    // The stop comes before the moving limit of 1180, which is then replaced by 1160 + 120 = 1280.
    step(1160.0, false);
    c->ProcessStandingOrder(o);
    EXPECT_FLOAT_EQ(1280.0f, o->m_fTimeLimit);
    EXPECT_FALSE(g->GetFlags() & GROUP_FLAG_REMOVE);
    // After movement the still wait is not renewed, so passing 1280 ends the group. This is what
    // sets it apart from the expiry at 1121.
    step(1281.0, false);
    c->ProcessStandingOrder(o);
    // The end is a flag on the group and not an immediate deletion, which is why g can still be
    // used below.
    EXPECT_TRUE(g->GetFlags() & GROUP_FLAG_REMOVE);
    EXPECT_TRUE(o->m_uFlags & ORDER_DONE);
    o->DeleteTree();
    delete o;

    // Moving from the start: value 1, then the end.
    g->ClearFlags(GROUP_FLAG_REMOVE);
    step(2000.0, true);
    AIOrder* moving = NewOrder1005(30.0f, 120.0f);
    c->ProcessStandingOrder(moving);
    EXPECT_FLOAT_EQ(2030.0f, moving->m_fTimeLimit);
    // The limit was 2000 + 30, and a group still moving when it passes gets no further wait.
    step(2031.0, true);
    c->ProcessStandingOrder(moving);
    EXPECT_TRUE(g->GetFlags() & GROUP_FLAG_REMOVE);
    moving->DeleteTree();
    delete moving;

    AIBasicCmdr unbound;
    AIOrder plain;
    EXPECT_FALSE(unbound.ProcessStandingOrder(&plain));
}

TEST_F(BasicCmdrTest, StateBlockRoundTrip)
{
    NotingCmdr* above = AddGroup(7);
    NotingCmdr* c = AddGroup(1);
    AddMember(c, 11);
    // Values are chosen to differ from one another, so a field read from the wrong place would
    // show.
    c->m_nSpare = 99;
    c->m_stations.Prepare(11, 2);
    c->m_stations.SetEntry(1, 800.0f, 1.25f, 12);
    c->m_pAttachedCmdr = above;
    c->m_fGroupTopSpeed = 7.5f;
    c->m_nGuideUnitId = 11;
    c->m_situationTimer.Set(25.0f);
    c->m_formationTimer.Set(4.0f);
    c->m_refPos.Set(-20.5, 47.25, 0.0);

    int size = 0;
    const Bytes bytes = SaveBytes(*c, &size);
    EXPECT_EQ((int)bytes.size(), size);
    // A commander with no group must still report exactly as many bytes as it writes.
    AIBasicCmdr plain;
    int plainSize = 0;
    const Bytes plainBytes = SaveBytes(plain, &plainSize);
    EXPECT_EQ(plainSize, (int)plainBytes.size());

    AIBasicCmdr back;
    // Starts as true so that a load which forgets to report success is noticed.
    bool failed = true;
    EXPECT_EQ(size, LoadBytes(back, bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(99, back.m_nSpare);
    // The pointer has to lead to the same live commander again, not to a copy of it.
    EXPECT_EQ(above, back.m_pAttachedCmdr);
    EXPECT_FLOAT_EQ(7.5f, back.m_fGroupTopSpeed);
    EXPECT_EQ(11, back.m_nGuideUnitId);
    EXPECT_FLOAT_EQ(1025.0f, back.m_situationTimer.GetDeadline());
    EXPECT_FLOAT_EQ(1004.0f, back.m_formationTimer.GetDeadline());
    EXPECT_FLOAT_EQ(47.25f, (float)back.m_refPos.GetLatitude());
    EXPECT_EQ(11, back.m_stations.m_nFormationId);
    int again = 0;
    // Saving the restored commander must give the same bytes, which also covers stored values that
    // are not compared one by one above.
    EXPECT_EQ(bytes, SaveBytes(back, &again));

    // Cut short anywhere in the group part, or a value that is not finite:
    // refused, and what was there stays.
    for (size_t cut : { bytes.size() - 1, bytes.size() - 20 }) {
        AIBasicCmdr shortened;
        // A value that differs from the 11 in the block, so a partly applied load would be seen.
        shortened.m_nGuideUnitId = 5;
        // The first cut lacks one byte. The second ends right behind the speed, which sits 24 to
        // 21 bytes from the end, so a valid start is not enough.
        const Bytes part(bytes.begin(), bytes.begin() + (long)cut);
        EXPECT_EQ(-1, LoadBytes(shortened, part, &failed)) << cut;
        EXPECT_TRUE(failed);
        EXPECT_EQ(5, shortened.m_nGuideUnitId);
    }
    Bytes nan = bytes;
    const size_t speedAt = bytes.size() - 24;
    const float q = std::numeric_limits<float>::quiet_NaN();
    uint32_t w = 0;
    std::memcpy(&w, &q, 4);
    // The block keeps the highest byte first, so the shifts run 24, 16, 8, 0 whatever the byte
    // order of the machine.
    for (int i = 0; i < 4; ++i)
        nan[speedAt + i] = (uint8_t)(w >> (24 - 8 * i));
    AIBasicCmdr notFinite;
    EXPECT_EQ(-1, LoadBytes(notFinite, nan, &failed));
    EXPECT_TRUE(failed);
    // The same block restored this pointer above. One bad float must keep it from being set, so
    // the values are checked before they are applied.
    EXPECT_EQ(nullptr, notFinite.m_pAttachedCmdr);
}

TEST_F(BasicCmdrTest, AGuideOutsideTheGroupIsToldFromOneInside)
{
    NotingCmdr* c = AddGroup(1);
    SUnit* a = AddMember(c, 11);
    SUnit* b = AddMember(c, 12);
    SUnit* outside = MakeTestUnit(0x400000, 40, "outside", 1);
    m_world->AddUnit(outside);
    // Starts at a real AI, so the null expected below proves that the call writes its output even
    // when there is no guide inside.
    AIObject* found = AI(b);
    // Nobody follows anybody: nothing inside to keep to.
    EXPECT_TRUE(c->GetOutsideGuide(&found));
    EXPECT_EQ(nullptr, found);
    AINavigator* nav = new AINavigator();
    AI(a)->m_pNavigator = nav;
    struct Case
    {
        int32_t guide;
        bool outsideAnswer;
        AIObject* ai;
    };
    // Unit 12 is a member, so the answer is false and its AI is handed out. Unit 40 is in the
    // world but not in the group: true, with null.
    const Case cases[] = { { 12, false, AI(b) }, { 40, true, nullptr } };
    for (const Case& k : cases) {
        nav->m_StationOrder.m_nGuideId = k.guide;
        EXPECT_EQ(k.outsideAnswer, c->GetOutsideGuide(&found)) << k.guide;
        EXPECT_EQ(k.ai, found) << k.guide;
        // This asks whether a member follows the given unit, and holds for a guide inside the
        // group as well as for one outside.
        EXPECT_TRUE(c->IsGuideOf(k.guide));
        EXPECT_FALSE(c->IsGuideOf(k.guide + 1));
    }
}

TEST_F(BasicCmdrTest, TheSituationIsWeighedEveryMinute)
{
    struct PostureCmdr : public AIBasicCmdr
    {
        // A letter tells which of the two hooks ran, and the number keeps the light value sent
        // with the request.
        void OnNewContacts(AIDecisionRequest* r) override { m_calls.push_back({ 'n', r->byLight }); }
        void OnDanger(AIDecisionRequest* r) override { m_calls.push_back({ 'd', r->byLight }); }
        std::vector<std::pair<char, int>> m_calls;
    };
    PostureCmdr* c = AddGroup<PostureCmdr>(1);
    AITacSit& sit = c->GetTacSit();
    // A new friend: new contacts only. An old enemy report goes after 1200 s.
    sit.AddContact(21, true, 3, TAC_FOF_FRIENDLY, false, 4000.0f);
    AITacContact* old = sit.AddContact(22, true, 3, TAC_FOF_FRIENDLY, false, 9000.0f);
    // At 1061 this report is 1361 seconds old and past the 1200 limit, so it is gone from the
    // situation after that update.
    old->m_fTime = -300.0f;
    c->Update(0.1f);
    // The first update falls at 1000, before a full minute has passed, so neither hook runs
    // although new contacts are present.
    EXPECT_TRUE(c->m_calls.empty());
    m_world->SetNow(1061.0);
    c->Update(0.1f);
    ASSERT_EQ(1u, c->m_calls.size());
    EXPECT_EQ('n', c->m_calls[0].first);
    EXPECT_EQ(0, c->m_calls[0].second);
    EXPECT_EQ(nullptr, sit.FindContact(22, false));
    // The next deadline counts from the moment of the weighing, 1061 + 60, and not from the
    // previous deadline.
    EXPECT_FLOAT_EQ(1121.0f, c->m_situationTimer.GetDeadline());
    // A new enemy is danger.
    sit.AddContact(23, true, 3, TAC_FOF_ENEMY, false, 4000.0f);
    m_world->SetNow(1122.0);
    c->Update(0.1f);
    // One more call and not two: the enemy leads to the danger hook alone, without the new
    // contacts hook as well.
    ASSERT_EQ(2u, c->m_calls.size());
    EXPECT_EQ('d', c->m_calls[1].first);
    EXPECT_EQ(1, c->m_calls[1].second);
}

// The compositions of a group tree: the members' commanders, the first
// subgroup and its siblings, and the group's own siblings unless asked for
// its own only.
TEST_F(BasicCmdrTest, CompositionsAreGatheredFromTheGroupTree)
{
    NotingCmdr* top = AddGroup(1);
    NotingCmdr* first = AddGroup(2, top->GetGroup());
    NotingCmdr* second = AddGroup(3, top->GetGroup());
    struct Member
    {
        AIBasicCmdr* group;
        int32_t id;
        uint32_t composition;
    };
    const Member members[]
        = { { top, 10, 0x1 }, { top, 11, 0x2 }, { first, 20, 0x10 }, { second, 30, 0x100 } };
    // Each member contributes a bit of its own through its unit commander, so the combined mask
    // shows exactly who was visited.
    for (const Member& m : members)
        static_cast<AICommander*>(AI(AddMember(m.group, m.id))->m_pCmdr)->m_uComposition = m.composition;
    EXPECT_EQ(0x113u, top->GetCompositions(true));
    EXPECT_EQ(0x10u, first->GetCompositions(true));
    // Asked for more than its own, the first subgroup adds its sibling: 0x10 and 0x100 give 0x110.
    EXPECT_EQ(0x110u, first->GetCompositions(false));
    // The second subgroup does not get the first one's 0x10: siblings are followed forwards, not
    // from the start of the row.
    EXPECT_EQ(0x100u, second->GetCompositions(false));
}

// Form2Pos makes the group move as one point at the position given; UnitInfo
// goes to the one unit it names.
TEST_F(BasicCmdrTest, PositionAndUnitInfoOrdersAreTakenByTheGroup)
{
    NotingCmdr* group = AddGroup(1);
    SUnit* named = AddMember(group, 10);
    SUnit* other = AddMember(group, 11);
    AIOrder position;
    position.m_eOrder = AI_ORDER_FORM2_POS;
    // The first number is the longitude, the second the latitude. The order is a local object, so
    // dispatching must not take ownership of it.
    position.SetFloat1(-12.5f);
    position.SetFloat2(48.25f);
    group->m_stations.m_uFlags = AIStationTable::STATION_PREPARED;
    ASSERT_TRUE(group->DispatchOrder(&position));
    EXPECT_FALSE(group->m_uCmdrFlags & CMDR_IN_FORMATION);
    EXPECT_NEAR(-12.5, group->m_refPos.GetLongitude(), 1e-5);
    EXPECT_NEAR(48.25, group->m_refPos.GetLatitude(), 1e-5);
    EXPECT_NEAR(48.25, group->GetGroup()->GetPosition().GetLatitude(), 1e-5);
    // The tracked group is the commander's own group, and the flags end as tracking alone, so the
    // prepared state set above is gone.
    EXPECT_EQ(group->GetGroup(), group->m_stations.m_pTrackedGroup);
    EXPECT_EQ((uint32_t)AIStationTable::STATION_TRACKING, group->m_stations.m_uFlags);

    // Set by hand so that the check after the second order shows the flag being cleared by that
    // order.
    group->m_uCmdrFlags |= CMDR_IN_FORMATION;
    AIOrderUnitInfo info;
    // This extra value holds the id of the unit that the order names.
    info.m_aExtra[4] = 10;
    ASSERT_TRUE(group->DispatchOrder(&info));
    EXPECT_FALSE(group->m_uCmdrFlags & CMDR_IN_FORMATION);
    EXPECT_EQ(1, std::count(AI(named)->m_ids.begin(), AI(named)->m_ids.end(), AIMSG_KEEP_FORMATION_STATION));
    EXPECT_EQ(0, std::count(AI(other)->m_ids.begin(), AI(other)->m_ids.end(), AIMSG_KEEP_FORMATION_STATION));
}
