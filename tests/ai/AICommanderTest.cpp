/*
 * Checks the commander base class from single orders up to routes, rules, decisions and saved
 * state. A recording commander replaces the handlers with hooks that append their name to one
 * running list, so expected strings include the calls made earlier in the same test. Orders placed
 * in the main or interrupt list advance through Update, with the test setting the world clock and
 * reporting arrivals itself. Orders of one step are linked as siblings, steps follow one another
 * through the next pointer, and route legs are children of their waypoint. Orders added to a list
 * are left to it, while orders passed to a call directly are released by the test.
 */
#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AICommander.h"
#include "ai/AIDecisions.h"
#include "ai/AIMessages.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIPathEngine.h"
#include "ai/AIUnit.h"
#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Sets the kind and the three values and leaves the flags as the constructor made them. Tests that
// need an order to last clear ORDER_AUTO_COMPLETE afterwards.
AIOrder* NewOrder(uint32_t kind, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0)
{
    AIOrder* o = new AIOrder();
    o->m_eOrder = kind;
    o->m_nValue1 = a;
    o->m_nValue2 = b;
    o->m_nValue3 = c;
    return o;
}

// For orders that the test still owns. Do not use it on one handed to a list with Add.
void FreeOrder(AIOrder* o)
{
    o->DeleteTree();
    delete o;
}

// A commander whose hooks say when they are called. Waypoints last until
// arrival, which the test reports by finishing the order; everything else
// behaves as the base does.
class TestCommander : public AICommander
{
public:
    bool OnWayPt(AIOrder* o) override { return Note("WayPt", o); }
    bool OnFormation(AIOrder* o) override { return Note("Formation", o); }
    bool OnFormPos(AIOrder* o) override { return Note("FormPos", o); }
    bool AddDoctrineOrders(AIOrder* o) override { return Note("DoctrineAction", o); }
    bool OnPatrol(AIOrder* o) override { return Note("Patrol", o); }
    bool OnCourse(AIOrder* o) override { return Note("Course", o); }
    bool OnKind230(AIOrder* o) override { return Note("230", o); }
    bool OnKind203(AIOrder* o) override { return Note("203", o); }
    bool OnKind213(AIOrder* o) override { return Note("213", o); }
    bool OnKind214(AIOrder* o) override { return Note("214", o); }
    bool OnKind204(AIOrder* o) override { return Note("204", o); }
    bool OnSpeed(AIOrder* o) override { return Note("Speed", o); }
    bool OnAltitudeDepth(AIOrder* o) override { return Note("AltitudeDepth", o); }
    bool OnKind8(AIOrder* o) override { return Note("8", o); }
    bool OnKind208(AIOrder* o) override { return Note("208", o); }
    bool OnEMCON(AIOrder* o) override { return Note("EMCON", o); }
    bool OnLand(AIOrder* o) override { return Note("Land", o); }
    bool OnPicketLine(AIOrder* o) override { return Note("PicketLine", o); }
    bool OnLoiter(AIOrder* o) override { return Note("Loiter", o); }
    bool OnKind206(AIOrder* o) override { return Note("206", o); }
    bool OnKind232(AIOrder* o) override { return Note("232", o); }
    bool OnDetach(AIOrder* o) override { return Note("Detach", o); }
    bool OnAttach(AIOrder* o) override { return Note("Attach", o); }
    bool OnKind238(AIOrder* o) override { return Note("238", o); }
    // This hook receives no order, so m_last becomes null and cannot be compared with the order
    // that was executed.
    bool OnKind237() override { return Note("237", nullptr); }
    // The answer is chosen by the test through m_bConditionFails, and true means that the
    // condition failed.
    bool ConditionFails(AIOrder* o) override
    {
        Note("ConditionFails", o);
        return m_bConditionFails;
    }
    void OnRepeat() override { m_calls.push_back("Repeat"); }
    // The id goes into the list in decimal, so an expected string can name the exact event.
    bool HandleShadowEvent(uint32_t id) override
    {
        m_calls.push_back("Shadow" + std::to_string(id));
        return false;
    }
    // Keeps the value and answers 1. The caller is expected to clear the strike in its order after
    // the handover.
    intptr_t ExecuteStrike(intptr_t strike) override
    {
        m_strike = strike;
        return 1;
    }
    void OnSpeedModeChanged(uint32_t from, uint32_t to) override
    {
        m_calls.push_back("SpeedMode" + std::to_string(from) + ">" + std::to_string(to));
    }
    // The record is copied before the base class handles the message, because the pointer belongs
    // to the sender.
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        if (id == AIMSG_DOCTRINE_ACTION)
            m_records.push_back(*(const AIDoctrineActionRecord*)param);
        AICommander::OnMessage(sender, id, param);
    }
    uint32_t GetPosture() override { return m_uPosture; }
    // Stands in for a side's decision. The pointer to the rules is kept, not a copy, so a test can
    // tell whose rules were passed; 77 marks the request as answered.
    bool Decide(AIDecisionRequest* request, const AIOrderROE* rules, AIDecisionResult*) override
    {
        m_decidedWith = rules;
        request->nChangedAction = 77;
        return true;
    }

    // The false it returns becomes the answer of the hooks built on it.
    bool Note(const std::string& what, AIOrder* o)
    {
        m_calls.push_back(what);
        m_last = o;
        return false;
    }
    // Joins the names with single spaces and none at the ends; with no calls the result is an
    // empty string.
    std::string Calls() const
    {
        std::string s;
        for (const std::string& c : m_calls)
            s += (s.empty() ? "" : " ") + c;
        return s;
    }

    std::vector<std::string> m_calls;
    std::vector<AIDoctrineActionRecord> m_records;
    // Points to the order last seen without owning it, so compare it before that order is
    // released.
    AIOrder* m_last = nullptr;
    intptr_t m_strike = 0;
    bool m_bConditionFails = false;
    uint32_t m_uPosture = 0;
    const AIOrderROE* m_decidedWith = nullptr;
};

class CommanderTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(1000.0);
    }
    // The steps of the main list by their first order's kind.
    static std::vector<uint32_t> Steps(const AIOrderList& list)
    {
        // Follows the next pointers alone. A speed that runs alongside a waypoint is its sibling
        // and does not appear in the result.
        std::vector<uint32_t> kinds;
        for (AIOrder* s = list.m_pHead; s; s = s->m_pNext)
            kinds.push_back(s->m_eOrder);
        return kinds;
    }
    // Arrival at the current waypoint.
    static void Arrive(AICommander& c)
    {
        // Looks at the current step of the main list and marks its waypoints as finished. They
        // become done in the next Update. Waypoints of an interrupt are not touched.
        for (AIOrder* o = c.GetOrders().m_main.m_pCurrent; o; o = o->m_pSibling)
            if (o->m_eOrder == AI_ORDER_WAYPT)
                o->m_uFlags |= ORDER_FINISH;
    }
    Bytes SaveBytes(AICommander& c, int* size) { return m_blocks.Save(c, size); }
    int LoadBytes(AICommander& c, const Bytes& bytes, bool* failed)
    {
        return m_blocks.Load(c, bytes, failed);
    }
    kvtest::ScratchFolder m_folder;
    kvtest::StateBlockFiles m_blocks;
};

} // namespace

// Handlers are found by the order's number. Kinds 10 and 11 share one handler, and a number
// without a handler is still answered with true.
TEST_F(CommanderTest, OrdersGoToTheHandlerOfTheirKind)
{
    struct Case
    {
        uint32_t kind;
        const char* handler;
    } cases[] = {
        { 1, "WayPt" },
        { 4, "Formation" },
        { 5, "FormPos" },
        { 6, "Speed" },
        { 7, "Course" },
        { 8, "8" },
        { 9, "EMCON" },
        { 10, "AltitudeDepth" },
        { 11, "AltitudeDepth" },
        { 12, "Patrol" },
        { 15, "Detach" },
        { 16, "Attach" },
        { 203, "203" },
        { 204, "204" },
        { 206, "206" },
        { 208, "208" },
        { 213, "213" },
        { 214, "214" },
        { 215, "Land" },
        { 230, "230" },
        { 232, "232" },
        { 237, "237" },
        { 238, "238" },
        { 1502, "PicketLine" },
        { 1503, "Loiter" },
        // Not dispatched.
        { 202, "" },
        { 14, "" },
        { 999, "" },
    };
    for (const Case& k : cases) {
        // A fresh commander for each kind keeps the call list down to one name.
        TestCommander c;
        AIOrder* o = NewOrder(k.kind);
        EXPECT_TRUE(c.ExecuteOrder(o));
        EXPECT_EQ(k.handler, c.Calls()) << k.kind;
        // Kind 237 passes no order to its hook, and kinds with an empty name reach no hook, so
        // there is no order to compare for them.
        if (k.kind != 237 && *k.handler) {
            EXPECT_EQ(o, c.m_last) << k.kind;
        }
        FreeOrder(o);
    }
}

TEST_F(CommanderTest, OrdersKeptByTheCommander)
{
    TestCommander c;
    // Attack and kinds 1005 and 1008 become standing orders, 1007 and
    // WaitDetach setting orders; each as a copy without links.
    AIOrder* attack = NewAttackOrder(12, 2, false);
    // The sibling tests the copying: the course must not follow the attack into the standing
    // orders.
    attack->m_pSibling = NewOrder(7);
    c.ExecuteOrder(attack);
    ASSERT_TRUE(c.GetOrders().FindStanding(AI_ORDER_ATTACK));
    // The standing order is a copy, so the commander's list and the caller can each release their
    // own.
    EXPECT_NE(attack, c.GetOrders().FindStanding(AI_ORDER_ATTACK));
    EXPECT_EQ(12, c.GetOrders().FindStanding(AI_ORDER_ATTACK)->m_nValue1);
    EXPECT_EQ(nullptr, c.GetOrders().FindStanding(AI_ORDER_COURSE));

    AIOrder* kept = NewOrder1005(900.0f, 3600.0f);
    kept->AppendChild(NewOrder(7));
    c.ExecuteOrder(kept);
    AIOrder* standing = c.GetOrders().FindStanding(AI_ORDER_1005);
    ASSERT_TRUE(standing);
    // The child is moved and not duplicated: the original ends without it and the standing copy
    // has exactly one. Leaving it in both would mean releasing it twice.
    EXPECT_EQ(nullptr, kept->m_pChild);
    EXPECT_EQ(1, standing->CountChildren());
    // The newest standing order is put at the head of the list, as the next order shows by
    // displacing this one.
    EXPECT_EQ(standing, c.GetOrders().m_pStanding);
    AIOrder* held = NewOrder1008(true, 1.0f);
    c.ExecuteOrder(held);
    EXPECT_EQ((uint32_t)AI_ORDER_1008, c.GetOrders().m_pStanding->m_eOrder);
    EXPECT_NE(held, c.GetOrders().m_pStanding);

    AIOrder* setting = NewOrder(AI_ORDER_1007, 5);
    c.ExecuteOrder(setting);
    ASSERT_TRUE(c.GetOrders().FindSetting(AI_ORDER_1007));
    EXPECT_EQ(5, c.GetOrders().FindSetting(AI_ORDER_1007)->m_nValue1);

    // A strike order hands its strike over once.
    AIOrder* strike = NewOrder(AI_ORDER_STRIKE, 0x1234);
    c.ExecuteOrder(strike);
    EXPECT_EQ(0x1234, c.m_strike);
    // Clearing the value in the order is what makes the handover happen once; the direct call that
    // follows finds zero and answers false.
    EXPECT_EQ(0, strike->m_nValue1);
    EXPECT_FALSE(c.OnKind236(strike));

    // The commander kept copies, so the five originals are still released here.
    for (AIOrder* o : { attack, kept, held, setting, strike })
        FreeOrder(o);
}

TEST_F(CommanderTest, StepsRunInTurn)
{
    TestCommander c;
    // Step 1: a waypoint and a course; step 2: a speed; step 3: a waypoint.
    AIOrder* first = NewWaypointOrder(1.0f, 2.0f, 500.0f);
    // As a sibling the course belongs to the same step and starts together with the waypoint.
    first->AppendSibling(NewCourseOrder(1.0f));
    // The number picks the list: 1 is the main list, 2 the interrupt list. Steps run in the order
    // in which they were added.
    c.GetOrders().Add(1, first);
    c.GetOrders().Add(1, NewTelegraphOrder(3));
    c.GetOrders().Add(1, NewWaypointOrder(3.0f, 4.0f, 500.0f));

    c.Update(0.1f);
    EXPECT_EQ("WayPt Course", c.Calls());
    // The course is done at once; the waypoint lasts.
    EXPECT_TRUE(first->m_uFlags & ORDER_STARTED);
    EXPECT_FALSE(first->m_uFlags & ORDER_DONE);
    EXPECT_TRUE(first->m_pSibling->m_uFlags & ORDER_DONE);
    // A started step is not handed to its handlers again while it waits for its waypoint.
    c.Update(0.1f);
    EXPECT_EQ("WayPt Course", c.Calls());

    // Arrival: the next update finishes the step and starts the speed step,
    // which is over at once; the update after starts the last waypoint.
    Arrive(c);
    c.Update(0.1f);
    // One update both closes the old step and starts the next. The speed step is over at once, yet
    // the waypoint after it has to wait for a later update.
    EXPECT_EQ("WayPt Course Speed", c.Calls());
    EXPECT_TRUE(first->m_uFlags & ORDER_DONE);
    c.Update(0.1f);
    EXPECT_EQ("WayPt Course Speed WayPt", c.Calls());
    Arrive(c);
    c.Update(0.1f);
    c.Update(0.1f);
    // After the last arrival one update closes the step, and by the second the list is marked as
    // ended. Four calls in total show that no step was started twice.
    EXPECT_TRUE(c.GetOrders().m_main.GetFlags() & AIOrderList::LIST_ENDED);
    EXPECT_EQ(4u, c.m_calls.size());
}

TEST_F(CommanderTest, AFormPosStepEndsAtOnceAndHoldsBackItsSiblings)
{
    TestCommander c;
    AIOrder* step = NewOrder(AI_ORDER_FORM_POS);
    step->AppendSibling(NewTelegraphOrder(2));
    c.GetOrders().Add(1, step);
    c.Update(0.1f);
    EXPECT_EQ("FormPos", c.Calls());
    EXPECT_TRUE(step->m_uFlags & ORDER_DONE);
    // The step counts as done although its sibling has not been started, so siblings cannot be
    // relied on to run with this kind.
    EXPECT_FALSE(step->m_pSibling->m_uFlags & ORDER_STARTED);
}

TEST_F(CommanderTest, StartingSpecialOrders)
{
    SEnviroMgr enviro;
    // The commander reads the time of day through this global. It has to be cleared again because
    // it points to a local object.
    g_pEnviroMgr = &enviro;
    // A wait for 01:00 started at 23:00 waits two hours.
    enviro.SetTimeOfDay(23.0f * 3600.0f);
    TestCommander c;
    // The value is a time of day in seconds. From 82800 to 3600 is negative, so a day is added:
    // 3600 - 82800 + 86400 = 7200 seconds.
    AIOrder* wait = NewOrder(211, 3600);
    wait->m_uFlags &= ~ORDER_AUTO_COMPLETE;
    wait->AppendSibling(NewWaypointOrder(0.0f, 0.0f, 100.0f));
    c.GetOrders().Add(1, wait);
    c.Update(0.1f);
    // Starting replaces the time of day by the absolute time of the end, 8200 on the world clock.
    EXPECT_FLOAT_EQ(1000.0f + 7200.0f, wait->GetFloat1());
    // When it comes, the whole step is done and the shadow event is told.
    m_world->SetNow(8100.0);
    c.Update(0.1f);
    EXPECT_FALSE(wait->m_uFlags & ORDER_DONE);
    m_world->SetNow(8200.0);
    c.Update(0.1f);
    EXPECT_TRUE(wait->m_uFlags & ORDER_DONE);
    // The waypoint is done without an arrival: the wait ends its whole step. Reaching the time
    // exactly is enough.
    EXPECT_TRUE(wait->m_pSibling->m_uFlags & ORDER_DONE);
    EXPECT_EQ("WayPt Shadow1005017", c.Calls());
    g_pEnviroMgr = nullptr;

    // A repeating order fires each period.
    TestCommander r;
    AIOrder* repeat = NewOrder(212);
    // Before the start this number is the period. Starting moves it to the second number and puts
    // the next due time, 8260, in its place.
    repeat->SetFloat1(60.0f);
    repeat->m_uFlags &= ~ORDER_AUTO_COMPLETE;
    r.GetOrders().Add(1, repeat);
    r.Update(0.1f);
    EXPECT_FLOAT_EQ(60.0f, repeat->GetFloat2());
    EXPECT_FLOAT_EQ(8200.0f + 60.0f, repeat->GetFloat1());
    // At 8230 nothing is due and 8261 fires once. At 8300 it is too early again, while 8322 is
    // past the next due time, so two calls are expected.
    for (double t : { 8230.0, 8261.0, 8300.0, 8322.0 }) {
        m_world->SetNow(t);
        r.Update(0.1f);
    }
    EXPECT_EQ("Repeat Repeat", r.Calls());

    // A failing condition ends its step; a doctrine action starts alone.
    TestCommander f;
    f.m_bConditionFails = true;
    AIOrder* cond = NewOrder(210);
    cond->AppendSibling(NewCourseOrder(0.5f));
    f.GetOrders().Add(1, cond);
    f.Update(0.1f);
    EXPECT_EQ("ConditionFails", f.Calls());
    // The course is marked done without having reached its handler, since the call list holds
    // nothing but the condition.
    EXPECT_TRUE(cond->m_pSibling->m_uFlags & ORDER_DONE);

    TestCommander d;
    AIOrder* action = NewOrder(AI_ORDER_DOCTRINE_ACTION);
    action->AppendSibling(NewCourseOrder(0.5f));
    d.GetOrders().Add(1, action);
    d.Update(0.1f);
    EXPECT_EQ("DoctrineAction", d.Calls());
    EXPECT_FALSE(action->m_pSibling->m_uFlags & ORDER_STARTED);
}

TEST_F(CommanderTest, TimeLimitsStandingOrdersAndInterrupts)
{
    TestCommander c;
    AIOrder* wp = NewWaypointOrder(1.0f, 1.0f, 500.0f);
    wp->m_uFlags |= ORDER_TIME_LIMITED;
    // The limit is an absolute time on the world clock, ten seconds after the start, and takes
    // effect together with the flag set above it.
    wp->m_fTimeLimit = 1010.0f;
    c.GetOrders().Add(1, wp);
    c.GetOrders().Add(1, NewCourseOrder(2.0f));
    c.Update(0.1f);
    m_world->SetNow(1011.0);
    // Expired: advancing, and done when it does not advance.
    c.Update(0.1f);
    EXPECT_TRUE(wp->m_uFlags & ORDER_DONE);
    // The limit is removed as the order expires, so it cannot expire again. The course of the next
    // step starts in the same update.
    EXPECT_FALSE(wp->m_uFlags & ORDER_TIME_LIMITED);
    EXPECT_EQ(0.0f, wp->m_fTimeLimit);
    EXPECT_EQ("WayPt Course", c.Calls());

    // Done standing orders are dropped; a 214 past its limit loses it.
    AIOrder* limited = NewOrder(214);
    // The limit was passed six seconds ago. This kind stays in the list and has its limit set to
    // zero, unlike the done order added after it.
    limited->m_fTimeLimit = 1005.0f;
    c.GetOrders().AddStanding(limited);
    AIOrder* done = NewOrder(1005);
    done->m_uFlags |= ORDER_DONE;
    c.GetOrders().AddStanding(done);
    c.Update(0.1f);
    EXPECT_EQ(limited, c.GetOrders().m_pStanding);
    // Standing orders are linked as siblings, so the removed order must leave no link behind.
    EXPECT_EQ(nullptr, limited->m_pSibling);
    EXPECT_EQ(0.0f, limited->m_fTimeLimit);

    // An interrupt runs ahead of the main list; cancelled, the main step
    // starts again.
    TestCommander i;
    i.GetOrders().Add(1, NewWaypointOrder(5.0f, 5.0f, 500.0f));
    i.Update(0.1f);
    // Added while the main waypoint is still under way, so the interrupt has to hold back a step
    // that has already started.
    i.GetOrders().Add(2, NewWaypointOrder(6.0f, 6.0f, 500.0f));
    i.Update(0.1f);
    // The second update shows that the waiting main step is not called while the interrupt runs.
    i.Update(0.1f);
    ASSERT_EQ(2u, i.m_calls.size());
    EXPECT_FLOAT_EQ(6.0f, i.m_last->GetFloat1());
    i.OnMessage(0, AIEVT_CANCEL_INTERRUPTS, 0);
    for (int n = 0; n < 4; ++n)
        i.Update(0.1f);
    // Exactly one further call over four updates: the main waypoint is started again once and then
    // waits for its arrival.
    EXPECT_EQ(3u, i.m_calls.size());
    EXPECT_FLOAT_EQ(5.0f, i.m_last->GetFloat1());
}

TEST_F(CommanderTest, ALoopPatrolLoopsItsCountThenLetsTheListEnd)
{
    TestCommander c;
    const float points[] = { 1.0f, 0.0f, 50.0f, 2.0f, 0.0f, 51.0f };
    // Two points, a loop back to step 0 and a loop count of 2. The count means repeats after the
    // first pass, which gives three passes.
    ASSERT_TRUE(c.SetWaypointOrdersEx(2, 0, points, 2));
    int starts = 0;
    for (int n = 0; n < 40; ++n) {
        c.Update(0.1f);
        // Arrival is reported after every update. It has no effect while the current step holds no
        // waypoint, such as the loop itself.
        Arrive(c);
    }
    for (const std::string& call : c.m_calls)
        starts += call == "WayPt";
    // Two waypoints, three times round.
    EXPECT_EQ(6, starts);
    EXPECT_TRUE(c.GetOrders().m_main.GetFlags() & AIOrderList::LIST_ENDED);

    // For ever: still going after many rounds.
    TestCommander forever;
    ASSERT_TRUE(forever.SetWaypointOrders(2, true, points));
    for (int n = 0; n < 40; ++n) {
        forever.Update(0.1f);
        Arrive(forever);
    }
    // A lower bound is enough here, because some of the forty updates go to the loop step and not
    // to a waypoint.
    EXPECT_GE(forever.m_calls.size(), 15u);
    EXPECT_FALSE(forever.GetOrders().m_main.GetFlags() & AIOrderList::LIST_ENDED);
}

TEST_F(CommanderTest, ProfileLevels)
{
    struct Case
    {
        // Reading stops at the first level outside 1 to 7, and the rest keep their starting value
        // 4. So { 3, 9, 2, 2 } gives { 3, 4, 4, 4 }: the valid twos after the 9 are not taken.
        int levels[4];
        bool answer;
        int32_t want[4];
    } cases[] = {
        { { 1, 2, 3, 7 }, true, { 1, 2, 3, 7 } },
        { { 3, 9, 2, 2 }, false, { 3, 4, 4, 4 } },
        { { 0, 2, 2, 2 }, false, { 4, 4, 4, 4 } },
        { { 5, 5, 5, 8 }, false, { 5, 5, 5, 4 } },
    };
    for (const Case& k : cases) {
        TestCommander c;
        // Two levels share one value, the first in the lower 16 bits. For { 1, 2, 3, 7 } the
        // values are 2 * 65536 + 1 and 7 * 65536 + 3.
        AIOrder* o = NewOrder(
            AI_ORDER_PROFILE, k.levels[1] * 65536 + k.levels[0], k.levels[3] * 65536 + k.levels[2]);
        EXPECT_EQ(k.answer, c.OnProfile(o));
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(k.want[i], c.GetProfile().m_aLevels[i]) << k.levels[1] << " " << i;
        FreeOrder(o);
    }
}

TEST_F(CommanderTest, RulesOfEngagement)
{
    TestCommander c;
    // Zero in a field means that it is not set, so the first rules fall back to the defaults
    // checked below: four ones and an initiative of 2.
    AIOrderROE zeros;
    ASSERT_TRUE(c.SetROE(&zeros, true));
    const AIOrderROE* roe = c.GetROEOrder();
    EXPECT_EQ(1u, roe->m_uTargetClass);
    EXPECT_EQ(1u, roe->m_uEngagement);
    EXPECT_EQ(1u, roe->m_uObjective);
    EXPECT_EQ(1u, roe->m_uSpeedMode);
    EXPECT_EQ(2u, roe->m_uInitiative);
    // Filling in the default speed mode is not reported as a change.
    EXPECT_EQ("", c.Calls());

    // Values that are set replace; a new speed mode is told first.
    AIOrderROE hunt;
    hunt.m_uTargetClass = 5;
    hunt.m_uSpeedMode = 3;
    c.ExecuteOrder(&hunt);
    EXPECT_EQ(5u, roe->m_uTargetClass);
    EXPECT_EQ(3u, roe->m_uSpeedMode);
    // The engagement was zero in the new rules, so the earlier value stays.
    EXPECT_EQ(1u, roe->m_uEngagement);
    EXPECT_EQ("SpeedMode1>3", c.Calls());
    // The same speed mode again brings no second report.
    c.SetROE(&hunt, true);
    EXPECT_EQ(1u, c.m_calls.size());
    // The commander changes its one rules object in place, so a pointer obtained earlier stays
    // valid through these changes.
    EXPECT_EQ(c.GetROEOrder(), roe);

    EXPECT_EQ(1u, c.SetROEInitiative(1));
    // With this flag set the initiative is fixed: the request for 3 answers with the value in
    // force, which is still 1.
    c.SetFlag4(true);
    EXPECT_EQ(1u, c.SetROEInitiative(3));

    int32_t words[16];
    // The fill value shows which words the call leaves alone: 5, 6 and 12 to 14 are still -1
    // afterwards.
    for (int32_t& w : words)
        w = -1;
    c.GetROEInfo(words);
    EXPECT_EQ((std::vector<int32_t> { 0, 0, 0, 0, 0, -1, -1, 5, 1, 1, 3, 1, -1, -1, -1, 5 }),
        std::vector<int32_t>(words, words + 16));
    EXPECT_FALSE(c.SetROE(nullptr, true));
}

TEST_F(CommanderTest, AlertStates)
{
    // The conditions alone decide the new state: attacked gives engaged, even with a contact
    // present, a contact by itself gives alert, and neither gives calm. The answer says whether
    // the state changed, so staying engaged answers false.
    struct Case
    {
        uint32_t from, conditions, to;
    } cases[] = {
        { ALERT_CALM, 0, ALERT_CALM },
        { ALERT_CALM, ALERT_COND_CONTACT, ALERT_ALERT },
        { ALERT_CALM, ALERT_COND_ATTACKED, ALERT_ENGAGED },
        { ALERT_CHANGING, 0, ALERT_CALM },
        { ALERT_ALERT, ALERT_COND_CONTACT, ALERT_ALERT },
        { ALERT_ALERT, ALERT_COND_ATTACKED | ALERT_COND_CONTACT, ALERT_ENGAGED },
        { ALERT_ALERT, 0, ALERT_CALM },
        { ALERT_ENGAGED, ALERT_COND_ATTACKED, ALERT_ENGAGED },
        { ALERT_ENGAGED, ALERT_COND_CONTACT, ALERT_ALERT },
        { ALERT_ENGAGED, 0, ALERT_CALM },
    };
    for (const Case& k : cases) {
        TestCommander c;
        c.m_uAlertState = k.from;
        EXPECT_EQ(k.from != k.to, c.UpdateAlertState(k.conditions)) << k.from << " " << k.conditions;
        EXPECT_EQ(k.to, c.GetAlertState()) << k.from << " " << k.conditions;
    }
}

TEST_F(CommanderTest, WaypointRoutes)
{
    TestCommander c;
    // Points come in threes: longitude, a middle value, latitude. The middle value is not stored
    // and is returned as zero.
    const float points[] = { -10.0f, 7.0f, 50.0f, -11.0f, 7.0f, 51.0f, -12.0f, 7.0f, 52.0f };
    ASSERT_TRUE(c.SetWaypointOrders(3, true, points));
    EXPECT_EQ((std::vector<uint32_t> { 1, 1, 1, 3 }), Steps(c.GetOrders().m_main));
    // A route given this way also makes the commander independent, which is why the lookup by the
    // unit's commander further down matters.
    EXPECT_TRUE(c.GetFlags() & 8u);
    const AIOrder* first = c.GetOrders().m_main.m_pHead;
    EXPECT_EQ(ORDER_AUTO_COMPLETE | 0x5000u, first->m_uFlags);
    // The arrival radius is stored squared, 500 * 500, so it can be compared with a squared
    // distance.
    EXPECT_FLOAT_EQ(250000.0f, first->GetFloat3());
    const AIOrder* loop = c.GetOrders().m_main.StepAt(3);
    // The loop step holds the index of the step to return to and the number of repeats, where -1
    // means without end.
    EXPECT_EQ(0, loop->m_nValue1);
    EXPECT_EQ(-1, loop->m_nValue2);

    // Starts at 7 so that the expected 0 has to come from the call.
    int count = 0, loopStart = 7;
    float* got = c.GetWaypointArray(&count, &loopStart);
    ASSERT_EQ(3, count);
    EXPECT_EQ(0, loopStart);
    for (int i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(i % 3 == 1 ? 0.0f : points[i], got[i]) << i;
    // The array is allocated for the caller, who has to release it with delete[].
    delete[] got;

    // A planned route reports its legs.
    AIOrder* wp = c.GetOrders().m_main.m_pHead;
    for (int i = 0; i < 4; ++i) {
        AIOrder* leg = NewOrder(AI_ORDER_ROUTE_LEG);
        leg->SetFloat1(-20.0f - i);
        leg->SetFloat2(40.0f);
        wp->AppendChild(leg);
    }
    got = c.GetWaypointArray(&count, &loopStart);
    // Four legs stand in for the first waypoint, and the other two waypoints count one each. The
    // fourth point starts at index 9, hence -23.
    EXPECT_EQ(6, count);
    EXPECT_FLOAT_EQ(-23.0f, got[9]);
    delete[] got;
    EXPECT_EQ(6, c.CountWaypoints(false));
    // With true, the legs are left out and the three waypoints themselves are counted.
    EXPECT_EQ(3, c.CountWaypoints(true));
    RVector3 at;
    // A list has no current step before its first update, so there would be no current waypoint to
    // ask for.
    c.Update(0.1f);
    ASSERT_TRUE(c.GetCurrentWaypoint(&at));
    // The answer is the waypoint itself and not the first of its legs, which starts at -20.
    EXPECT_FLOAT_EQ(-10.0f, at.x);
    EXPECT_FLOAT_EQ(50.0f, at.z);

    // A unit's commander without a route of its own shows its group's; an
    // independent one does not look up.
    TestCommander captain;
    // The link upwards is enough for the unit's commander to report its group's route, legs
    // included.
    captain.m_pCmdr = &c;
    got = captain.GetWaypointArray(&count, &loopStart);
    EXPECT_EQ(6, count);
    delete[] got;
    captain.SetFlag8(true);
    // The outputs are written even without a route: a count of zero and a loop start of -1.
    EXPECT_EQ(nullptr, captain.GetWaypointArray(&count, &loopStart));
    EXPECT_EQ(0, count);
    EXPECT_EQ(-1, loopStart);

    // No points: the route is cleared and the answer is no.
    EXPECT_FALSE(c.SetWaypointOrders(0, true, points));
    EXPECT_EQ(nullptr, c.GetOrders().m_main.m_pHead);
    EXPECT_FALSE(c.SetWaypointOrders(2, false, nullptr));

    struct Ex
    {
        int loopStart, loopCount;
        size_t steps;
        // A loop start of -1 adds no loop step, so two steps remain and this value is not
        // compared. A loop count of 0 is stored as -1, repeating without end, and 4 is stored as
        // it is.
        int32_t value2;
    } exes[] = { { -1, 3, 2, 0 }, { 1, 0, 3, -1 }, { 1, 4, 3, 4 } };
    for (const Ex& e : exes) {
        ASSERT_TRUE(c.SetWaypointOrdersEx(2, e.loopStart, points, e.loopCount));
        ASSERT_EQ(e.steps, Steps(c.GetOrders().m_main).size());
        if (e.loopStart >= 0) {
            EXPECT_EQ(e.loopStart, c.GetOrders().m_main.StepAt(2)->m_nValue1);
            EXPECT_EQ(e.value2, c.GetOrders().m_main.StepAt(2)->m_nValue2);
        }
    }
}

TEST_F(CommanderTest, PlanningARouteWithoutAPlannerMakesOneLeg)
{
    TestCommander c;
    AIOrder* wp = NewWaypointOrder(-15.0f, 48.0f, 500.0f);
    // There is neither a unit nor a path engine here. The plan still succeeds, with a single leg
    // straight to the waypoint.
    ASSERT_TRUE(c.PlanRoute(wp));
    ASSERT_EQ(1, wp->CountChildren());
    EXPECT_EQ((uint32_t)AI_ORDER_ROUTE_LEG, wp->m_pChild->m_eOrder);
    EXPECT_FLOAT_EQ(-15.0f, wp->m_pChild->GetFloat1());
    EXPECT_FLOAT_EQ(48.0f, wp->m_pChild->GetFloat2());
    // The arrival radius goes over to the leg, compared here as the raw stored value.
    EXPECT_EQ(wp->m_nValue3, wp->m_pChild->m_nValue3);

    // Each leg done in turn gives the waypoint to its handler again; the
    // last one ends it.
    AIOrder* leg = NewOrder(AI_ORDER_ROUTE_LEG);
    wp->AppendChild(leg);
    // The first leg ends and another follows, so the answer is true and the waypoint's handler is
    // called for the next leg.
    EXPECT_TRUE(c.AdvanceOrder(wp));
    EXPECT_EQ("WayPt", c.Calls());
    // No leg is left after this one: the answer is false, although the leg itself has been marked
    // done.
    EXPECT_FALSE(c.AdvanceOrder(wp));
    EXPECT_TRUE(leg->m_uFlags & ORDER_DONE);
    FreeOrder(wp);
}

TEST_F(CommanderTest, ARouteIsPlannedFromTheUnitRoundTheLand)
{
    // An Atlantic grid of open sea with a wall of land between the unit and
    // its waypoint (cells of a sixth of a degree from 100 W, 90 N).
    const int width = 960, height = 600;
    // Two zero bytes per cell stand for open sea; the land flag goes into the second byte, hence
    // the + 1 below.
    std::string cells((size_t)width * height * 2, '\0');
    for (int y = 250; y <= 350; ++y)
        cells[((size_t)y * width + 150) * 2 + 1] = (char)0x80;
    m_folder.Write("atlantic.dat", cells);
    // Converts a column to the longitude of the cell's centre: a twelfth of a degree is half a
    // cell. Column 100 gives -83.25.
    auto lon = [](int x) { return -100.0f + x / 6.0f + 1.0f / 12.0f; };
    // Rows count from the pole southwards, so a larger row means a smaller latitude.
    auto lat = [](int y) { return 90.0f - y / 6.0f - 1.0f / 12.0f; };

    SUnit* u = MakeTestUnit(0x400000, 5);
    m_world->AddUnit(u);
    m_world->TeleportUnit(u, lon(100), lat(300), 0.0);
    AIUnit ai;
    ai.m_pUnit = u;
    TestCommander c;
    // The route starts at the position of the unit that the commander finds through its unit AI,
    // so both links are needed before planning.
    c.m_pUnitAI = &ai;
    g_pPathEngine = new AIPathEngine(m_folder.Path());
    AIOrder* wp = NewWaypointOrder(lon(200), lat(300), 500.0f);
    ASSERT_TRUE(c.PlanRoute(wp));
    // The legs belong to the waypoint by now, so the engine can go before they are examined.
    DestroyPathEngine();

    // Round the end of the wall, the waypoint last; each leg keeps the
    // arrival radius.
    const int legs = wp->CountChildren();
    // A single leg would run straight through the wall at column 150. The upper bound asks for a
    // route of a few turning points rather than one leg per cell crossed.
    ASSERT_GE(legs, 2);
    ASSERT_LE(legs, 10);
    bool rounded = false;
    const AIOrder* last = nullptr;
    for (const AIOrder* leg = wp->m_pChild; leg; leg = leg->m_pSibling) {
        EXPECT_EQ((uint32_t)AI_ORDER_ROUTE_LEG, leg->m_eOrder);
        EXPECT_EQ(wp->m_nValue3, leg->m_nValue3);
        // The wall covers rows 250 to 350, so a leg north of the first or south of the last has
        // gone round an end. Either side is accepted.
        rounded |= leg->GetFloat2() > lat(250) || leg->GetFloat2() < lat(350);
        last = leg;
    }
    EXPECT_TRUE(rounded);
    // The last leg has to end at the waypoint itself, or the unit would stop short at a turning
    // point.
    EXPECT_NEAR(lon(200), last->GetFloat1(), 1e-3);
    EXPECT_NEAR(lat(300), last->GetFloat2(), 1e-3);
    FreeOrder(wp);
}

TEST_F(CommanderTest, APatrolExpandsIntoFourWaypointsAndALoop)
{
    // Puts the random numbers in a known state, so the expansion starts from the same bearing in
    // each run.
    ResetRandom();
    TestCommander c;
    // A step ahead of the patrol, so the loop target of 1 checked below differs from the start of
    // the list.
    c.GetOrders().Add(1, NewCourseOrder(1.0f));
    AIOrder* patrol = NewOrder(AI_ORDER_PATROL);
    patrol->SetFloat1(-20.0f);
    patrol->SetFloat2(50.0f);
    patrol->SetFloat3(10000.0f);
    // The patrol gives its times in minutes; the loop step carries them in seconds, so 30 becomes
    // 1800 and 90 becomes 5400.
    patrol->m_fStartTime = 30.0f;
    patrol->m_fTimeLimit = 90.0f;
    c.GetOrders().Add(1, patrol);
    // The expansion returns a separate chain of steps and does not insert it, which is why the
    // test releases it at the end.
    AIOrder* first = c.ExpandPatrol(patrol);
    ASSERT_TRUE(first);
    const SGeoPosition centre(-20.0, 50.0, 0.0);
    std::vector<float> bearings;
    AIOrder* step = first;
    for (int i = 0; i < 4; ++i, step = step->m_pNext) {
        ASSERT_TRUE(step);
        EXPECT_EQ((uint32_t)AI_ORDER_WAYPT, step->m_eOrder);
        EXPECT_FLOAT_EQ(250000.0f, step->GetFloat3());
        const SGeoPosition p(step->GetFloat1(), step->GetFloat2(), 0.0);
        // The four points lie on a circle round the centre. The tolerance of 30 metres allows for
        // positions held as floats.
        EXPECT_NEAR(10000.0, std::sqrt(centre.GetDistanceSquared2D(p)), 30.0) << i;
        bearings.push_back((float)centre.GetBearing(p));
    }
    // Each point lies a quarter turn clockwise from the one before, wrapped at a full turn: a
    // first bearing of 5.0 would be followed by about 0.29.
    for (int i = 1; i < 4; ++i)
        EXPECT_NEAR(std::fmod(bearings[0] + 1.5707963f * i, 6.2831853f), bearings[i], 0.01) << i;
    ASSERT_TRUE(step);
    EXPECT_EQ((uint32_t)AI_ORDER_LOOP_PATROL, step->m_eOrder);
    // Two steps in the list: the loop goes back to the second.
    EXPECT_EQ(1, step->m_nValue1);
    EXPECT_EQ(-1, step->m_nValue2);
    EXPECT_FLOAT_EQ(1800.0f, step->m_fStartTime);
    EXPECT_FLOAT_EQ(5400.0f, step->m_fTimeLimit);
    EXPECT_EQ(nullptr, step->m_pNext);
    FreeOrder(first);
}

TEST_F(CommanderTest, MissionOrdersFromTheScenario)
{
    // The first number is the row, the second the order within it. With row 4 missing, the reading
    // ends and row 5 must not show up in the list.
    m_folder.Write("scen.ini",
        "[GROUP1]\n"
        "Order1.1=WayPt,-20,50\n"
        "Order1.2=Speed,Telegraph,FULL\n"
        "Order2.1=Patrol,-21,51,8000\n"
        "Order2.2=Course,90\n"
        "Order3.1=Course,180\n"
        "Order5.1=Course,270\n");
    UFileProfile profile(m_folder.Path(), "scen.ini");
    ASSERT_TRUE(profile.Open());
    TestCommander side;
    // Bits 0 and 3 are set. Of the four emission orders the first and the last therefore get mode
    // 4 and the two between them mode 5.
    side.m_uPosture = 1 | 8;
    TestCommander c;
    c.m_pSideCommander = &side;
    ASSERT_TRUE(c.LoadOrders(&profile, "GROUP1", true));

    // Emission control, the waypoint with its speed, the patrol's four
    // waypoints and loop, the course after it, then row 3; row 4 is empty
    // and ends the reading.
    EXPECT_EQ((std::vector<uint32_t> { 9, 1, 1, 1, 1, 1, 3, 7, 7 }), Steps(c.GetOrders().m_main));
    const AIOrder* emcon = c.GetOrders().m_main.m_pHead;
    const int32_t modes[4] = { 4, 5, 5, 4 };
    // The four emission orders form one step as siblings, numbered 64 to 67 in their second value.
    for (int k = 0; k < 4; ++k, emcon = emcon->m_pSibling) {
        ASSERT_TRUE(emcon);
        EXPECT_EQ(modes[k], emcon->m_nValue1) << k;
        EXPECT_EQ(64 + k, emcon->m_nValue2) << k;
    }
    const AIOrder* wp = c.GetOrders().m_main.StepAt(1);
    // The speed shares its row with the waypoint and is linked to it, so both start together.
    ASSERT_TRUE(wp->m_pSibling);
    EXPECT_EQ((uint32_t)AI_ORDER_SPEED, wp->m_pSibling->m_eOrder);
    // The patrol's loop returns to its first waypoint.
    EXPECT_EQ(2, c.GetOrders().m_main.StepAt(6)->m_nValue1);
    // The file gives the course in degrees; the order holds it in radians.
    EXPECT_FLOAT_EQ(1.5707965f, c.GetOrders().m_main.StepAt(7)->GetFloat1());
    // Rules of engagement exist afterwards.
    EXPECT_TRUE(c.GetOrders().FindSetting(ORDER_KIND_ROE));

    // Without the flag only the emission control; without a side not even
    // that.
    TestCommander quiet;
    quiet.m_pSideCommander = &side;
    quiet.LoadOrders(&profile, "GROUP1", false);
    EXPECT_EQ((std::vector<uint32_t> { 9 }), Steps(quiet.GetOrders().m_main));
    TestCommander alone;
    // A null profile is accepted along with the missing side, and the list stays empty.
    alone.LoadOrders(nullptr, "GROUP1", true);
    EXPECT_EQ(nullptr, alone.GetOrders().m_main.m_pHead);
}

TEST_F(CommanderTest, InsertedOrders)
{
    TestCommander c;
    c.GetOrders().Add(1, NewCourseOrder(0.1f));
    // Without a waypoint the list keeps its steps.
    AIOrder* chain = NewOrder(AI_ORDER_LAND);
    chain->AppendSibling(NewAttackOrder(5, 2, false));
    AIOrderROE* roe = new AIOrderROE();
    roe->m_uObjective = 5;
    roe->m_uActors = 0x20000000u;
    chain->AppendSibling(roe);
    // The chain is split by kind: the landing becomes a step, the attack a standing order, and the
    // rules are applied at once to the commander's own.
    ASSERT_TRUE(c.InsertOrders(chain));
    EXPECT_EQ((std::vector<uint32_t> { 7, 215 }), Steps(c.GetOrders().m_main));
    EXPECT_TRUE(c.GetOrders().FindStanding(AI_ORDER_ATTACK));
    EXPECT_EQ(5u, c.GetROEOrder()->m_uObjective);
    // The caller keeps its chain.
    EXPECT_EQ(roe, chain->m_pSibling->m_pSibling);
    // The list received a copy of the landing, so releasing the caller's chain below leaves the
    // list intact.
    EXPECT_NE(chain, c.GetOrders().m_main.StepAt(1));
    FreeOrder(chain);

    // A waypoint replaces the route; a speed is carried out at once with
    // the commander as its actor.
    AIOrder* route = NewTelegraphOrder(4);
    route->m_uActors = 0x20000000u;
    // The waypoint is second in the chain, so it is found anywhere in it and not just at the
    // front.
    route->AppendSibling(NewWaypointOrder(1.0f, 2.0f, 500.0f));
    c.InsertOrders(route);
    // The earlier course and landing are gone, and the speed is absent because it has already been
    // carried out.
    EXPECT_EQ((std::vector<uint32_t> { 1 }), Steps(c.GetOrders().m_main));
    EXPECT_EQ("Speed", c.Calls());
    FreeOrder(route);
}

TEST_F(CommanderTest, Messages)
{
    TestCommander c;
    c.OnMessage(0, AIMSG_INDEPENDENT, 1);
    EXPECT_TRUE(c.GetFlags() & 8u);
    // Rejoining answers whether there was anything to undo, so the second call gives false.
    EXPECT_TRUE(c.Rejoin());
    EXPECT_FALSE(c.GetFlags() & 8u);
    EXPECT_FALSE(c.Rejoin());

    AIOrder* attack = NewAttackOrder(3, 2, true);
    c.OnMessage(0, AIMSG_STANDING_ATTACK, (intptr_t)attack);
    EXPECT_TRUE(c.GetOrders().FindStanding(AI_ORDER_ATTACK));
    // The message carried a pointer, and the commander kept its own copy of the order.
    FreeOrder(attack);

    // A detachment waited for is released by its id.
    AIOrder* wait = NewOrder(AI_ORDER_WAIT_DETACH, 8);
    c.GetOrders().Add(1, wait);
    // The update starts the wait and places a copy among the setting orders, where the release
    // will look for its id.
    c.Update(0.1f);
    ASSERT_TRUE(c.GetOrders().FindSetting(AI_ORDER_WAIT_DETACH));
    EXPECT_FALSE(c.OnDetachReleased(9));
    c.OnMessage(0, AIMSG_DETACH_RELEASED, 8);
    // A release finishes both the kept copy and the order in the list. Marking the copy alone
    // would leave the list waiting.
    EXPECT_TRUE(c.GetOrders().FindSetting(AI_ORDER_WAIT_DETACH)->m_uFlags & ORDER_DONE);
    EXPECT_TRUE(wait->m_uFlags & ORDER_DONE);
    EXPECT_TRUE(c.GetFlags() & 8u);
    // The finished setting order still matches its id, so a repeated release is answered with true
    // as well.
    EXPECT_TRUE(c.OnDetachReleased(8));

    std::unique_ptr<SUnit> u(MakeTestUnit(0x400000, 14));
    SPlot plot(nullptr);
    SContact* contact = plot.AddContact(u.get());
    c.SetTarget4(contact, 3);
    EXPECT_EQ(contact, c.GetTarget());
    // Forgetting null leaves a real target in place, whereas the destroyed message with a zero
    // parameter clears it.
    c.ForgetTarget(nullptr);
    EXPECT_EQ(contact, c.GetTarget());
    c.OnMessage(0, AIEVT_UNIT_DESTROYED, 0);
    EXPECT_EQ(nullptr, c.GetTarget());
}

TEST_F(CommanderTest, DoctrineDecisionsAndSuggestions)
{
    TestCommander c, side;
    AIDecisionRequest request;
    AIDecisionResult result;
    // A request without a trigger is turned down even though the side could answer it.
    request.uTrigger = 0;
    c.m_pSideCommander = &side;
    EXPECT_FALSE(c.AskDecision(&request, &result));
    request.uTrigger = 17;
    EXPECT_TRUE(c.AskDecision(&request, &result));
    EXPECT_EQ(77, request.nChangedAction);
    // The side decides under the asking commander's rules and not under its own.
    EXPECT_EQ(c.GetROEOrder(), side.m_decidedWith);
    // Without a side commander there is nobody to decide, so the same request answers false.
    TestCommander orphan;
    EXPECT_FALSE(orphan.AskDecision(&request, &result));

    // A chain of two actions interrupts the main list.
    AIDoctrineAction first, second;
    first.m_uKind = 2;
    first.m_uActors = 0x80000000u;
    first.m_nParam1 = 28;
    first.m_pNext = &second;
    second.m_uKind = 1;
    second.m_nParam1 = 4;
    second.m_nParam2 = 9;
    AIDoctrineResponse response;
    response.m_nDuration = 120;
    result.pChain = &first;
    result.pResponse = &response;
    AIContactSnapshot target = {};
    target.nTargetId = 31;
    // An interrupt already present shows what happens to older ones: it is cancelled when the
    // suggestion is acted on.
    c.GetOrders().Add(2, NewCourseOrder(1.0f));
    ASSERT_TRUE(c.ActOnSuggestion(&result, &target, 6));
    // The actions are local objects and the second is destroyed first, so the link is cut before
    // it can point to a dead object.
    first.m_pNext = nullptr;
    ASSERT_EQ(2u, c.m_records.size());
    // The target is copied into the record, and the duration comes from the response rather than
    // from the single action.
    EXPECT_EQ(31, c.m_records[0].target.nTargetId);
    EXPECT_EQ(2, c.m_records[0].nActionKind);
    EXPECT_EQ(28, c.m_records[0].nParam1);
    EXPECT_EQ(0x80000000u, c.m_records[0].uActors);
    EXPECT_EQ(120, c.m_records[0].nDuration);
    EXPECT_EQ(9, c.m_records[1].nParam2);
    // The number passed with the call is remembered in the order set.
    EXPECT_EQ(6, c.GetOrders().m_nSuggestion);
    EXPECT_TRUE(c.GetOrders().m_interrupt.m_pHead->m_uFlags & ORDER_CANCELLED);

    result.pChain = nullptr;
    EXPECT_FALSE(c.ActOnSuggestion(&result, nullptr, 1));
    result.pChain = &second;
    ASSERT_TRUE(c.ActOnSuggestion(&result, nullptr, 1));
    // Without a target the record is still sent, with a target id of zero.
    EXPECT_EQ(0, c.m_records.back().target.nTargetId);
}

TEST_F(CommanderTest, StateBlockRoundTrip)
{
    std::unique_ptr<SUnit> u(MakeTestUnit(0x400000, 23));
    SPlot plot(nullptr);
    SContact* contact = plot.AddContact(u.get());

    TestCommander c;
    c.m_uCmdrFlags = CMDR_IN_FORMATION;
    c.m_nActionState = 7;
    c.m_nSubActionState = 24;
    c.m_uAlertState = ALERT_ENGAGED;
    c.m_timer.Set(45.0f);
    // Packs the levels 1, 2, 5 and 6, two to a value. They differ from the starting value 4, so a
    // load that skips them is noticed.
    AIOrder* levels = NewOrder(AI_ORDER_PROFILE, 2 * 65536 + 1, 6 * 65536 + 5);
    c.OnProfile(levels);
    FreeOrder(levels);
    c.SetTarget(contact);
    const float points[] = { 1.0f, 0.0f, 2.0f, 3.0f, 0.0f, 4.0f };
    c.SetWaypointOrders(2, true, points);
    c.GetROEOrder()->m_uTargetClass = 4;
    c.GetTacSit().AddContact(23, true, 4, TAC_FOF_ENEMY, false, 5000.0f);

    int size = 0;
    const Bytes bytes = SaveBytes(c, &size);
    EXPECT_EQ((int)bytes.size(), size);

    TestCommander back;
    bool failed = true;
    EXPECT_EQ(size, LoadBytes(back, bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(CMDR_IN_FORMATION, back.m_uCmdrFlags);
    EXPECT_EQ(7, back.m_nActionState);
    EXPECT_EQ(24, back.m_nSubActionState);
    EXPECT_EQ(ALERT_ENGAGED, back.GetAlertState());
    EXPECT_FLOAT_EQ(1045.0f, back.m_timer.GetDeadline());
    EXPECT_EQ((std::vector<int32_t> { 1, 2, 5, 6 }),
        std::vector<int32_t>(back.GetProfile().m_aLevels, back.GetProfile().m_aLevels + 4));
    EXPECT_EQ(3u, Steps(back.GetOrders().m_main).size());
    EXPECT_EQ(4u, back.GetROEOrder()->m_uTargetClass);
    EXPECT_TRUE(back.GetTacSit().FindContact(23, false));
    // The target comes back by its unit once the plot is known.
    EXPECT_EQ(nullptr, back.GetTarget());
    EXPECT_EQ(23, back.m_nSavedTargetId);
    int again = 0;
    // Saved again before the target is bound, so the remembered id has to be written in place of
    // the missing contact.
    EXPECT_EQ(bytes, SaveBytes(back, &again));
    back.RebindTarget(&plot);
    EXPECT_EQ(contact, back.GetTarget());

    // Profile levels out of range are not taken; a damaged order set is
    // refused.
    Bytes odd = bytes;
    // Levels start at byte 36. With the highest byte first, + 3 is the lowest byte of the first
    // level, which becomes 9.
    const size_t levelsAt = 16 + 4 * 5;
    odd[levelsAt + 3] = 9;
    TestCommander keeps;
    // A bad level does not make the load fail: the whole block is still read and the level keeps
    // its 4.
    EXPECT_EQ(size, LoadBytes(keeps, odd, &failed));
    EXPECT_EQ(4, keeps.GetProfile().m_aLevels[0]);
    Bytes damaged = bytes;
    // This comes to byte 68: the sixteen leading bytes, ten words, two words and one more. Adding
    // a field ahead of the orders shifts it, so the sum has to be kept in step with the format.
    const size_t stepsAt = 16 + 4 * 10 + 4 * 2 + 4;
    damaged[stepsAt] = 0x40;
    TestCommander refused;
    EXPECT_EQ(-1, LoadBytes(refused, damaged, &failed));
    EXPECT_TRUE(failed);
    // A block that says a commander of this one follows, when it has none.
    Bytes marked = bytes;
    // Clears the four bytes just ahead of the commander's own values, leaving the rest of the
    // block as it was.
    marked[12] = marked[13] = marked[14] = marked[15] = 0;
    TestCommander alone;
    EXPECT_EQ(-1, LoadBytes(alone, marked, &failed));
    EXPECT_TRUE(failed);
}

TEST_F(CommanderTest, ACopyKeepsTheOrdersButNotTheTarget)
{
    std::unique_ptr<SUnit> u(MakeTestUnit(0x400000, 23));
    SPlot plot(nullptr);
    TestCommander c;
    c.m_uComposition = 0xC0000023u;
    c.m_nActionState = 4;
    c.m_uAlertState = ALERT_ALERT;
    c.SetTarget(plot.AddContact(u.get()));
    const float points[] = { 1.0f, 0.0f, 2.0f };
    c.SetWaypointOrders(1, true, points);
    c.GetTacSit().AddContact(23, true, 4, TAC_FOF_ENEMY, false, 5000.0f);
    AICommander copy(c);
    EXPECT_EQ(0xC0000023u, copy.m_uComposition);
    EXPECT_EQ(4, copy.m_nActionState);
    EXPECT_EQ(ALERT_ALERT, copy.GetAlertState());
    EXPECT_EQ(nullptr, copy.GetTarget());
    EXPECT_EQ(2u, Steps(copy.GetOrders().m_main).size());
    // The copy has order objects of its own, so both commanders can release their lists
    // independently.
    EXPECT_NE(c.GetOrders().m_main.m_pHead, copy.GetOrders().m_main.m_pHead);
    EXPECT_EQ(0, copy.GetTacSit().CountContacts());
    // The copied commander's situation starts empty and belongs to the copy. An owner taken over
    // from the source would lead back to the wrong commander.
    EXPECT_EQ(&copy, copy.GetTacSit().GetOwner());
}
