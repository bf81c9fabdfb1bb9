/*
 * Checks the timers and the order structures in memory, without any stream. Timer tests set the
 * world's clock by hand and compare what is left before a deadline. Order tests build nodes by
 * kind, link them as siblings within a step and as steps within a list, then move the cursor and
 * look at the flags and links that result. A set joins a main list with an interrupt list that
 * runs ahead of it, and holds chains of standing and setting orders. The remaining tests cover
 * lookup rules, ammunition counts and node chains.
 */
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIOrder.h"
#include "ai/AITimer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Only the kind is set, so the order keeps the constructor's ORDER_AUTO_COMPLETE flag, which some
// of the checks below count on. The caller owns it until it is linked into a tree, list or set.
AIOrder* NewOrder(uint32_t kind)
{
    AIOrder* o = new AIOrder();
    o->m_eOrder = kind;
    return o;
}

// A list of steps; step i holds the kinds of steps[i], in sibling order.
void Fill(AIOrderList& list, const std::vector<std::vector<uint32_t>>& steps)
{
    // Every inner vector needs at least one kind, because kinds[0] is read without a check. Steps
    // are appended, so a second Fill on the same list adds to what is there.
    for (const auto& kinds : steps) {
        AIOrder* first = NewOrder(kinds[0]);
        for (size_t i = 1; i < kinds.size(); ++i)
            first->AppendSibling(NewOrder(kinds[i]));
        list.AppendStep(first);
    }
}

// Follows m_pNext only, so it gives the first kind of each step and leaves out siblings: { { 1, 6
// }, { 2 } } gives 1, 2.
std::vector<uint32_t> StepKinds(const AIOrderList& list)
{
    std::vector<uint32_t> kinds;
    for (AIOrder* s = list.m_pHead; s; s = s->m_pNext)
        kinds.push_back(s->m_eOrder);
    return kinds;
}

// Timers read the simulation clock, so these tests need the fixture's world. The other tests do
// without it.
class AITimerTest : public kvtest::WorldFixture
{
};

} // namespace

TEST_F(AITimerTest, DeadlinesOnTheSimulationClock)
{
    m_world->SetNow(100.0);
    AITimer t;
    // Not running: due, nothing left, and a periodic check does not fire.
    EXPECT_FALSE(t.IsRunning());
    // A stopped timer counts as due for IsDue and Check, but CheckRunning also asks that it is
    // running. Code that waits on a timer it has not set therefore goes ahead with Check and
    // stands still with CheckRunning.
    EXPECT_TRUE(t.IsDue());
    EXPECT_EQ(0.0f, t.Remaining());
    EXPECT_FALSE(t.CheckRunning());
    EXPECT_TRUE(t.Check());

    // The deadline is the clock plus the given time, 100 + 10 = 110, and is fixed from here on
    // while the clock moves.
    t.Set(10.0f);
    EXPECT_FLOAT_EQ(110.0f, t.GetDeadline());
    // The time left is the deadline minus the clock and may go below zero: at 112 it is 110 - 112
    // = -2, and the timer is due.
    struct Step
    {
        double now;
        float remaining;
        bool due;
    } steps[]
        = { { 100.0, 10.0f, false }, { 105.0, 5.0f, false }, { 109.5, 0.5f, false }, { 112.0, -2.0f, true } };
    for (const Step& s : steps) {
        m_world->SetNow(s.now);
        EXPECT_FLOAT_EQ(s.remaining, t.Remaining()) << s.now;
        EXPECT_EQ(s.due, t.IsDue()) << s.now;
    }
    // IsDue changed nothing; Check stops it.
    EXPECT_TRUE(t.IsRunning());
    EXPECT_TRUE(t.Check());
    EXPECT_FALSE(t.IsRunning());
    // Once stopped, the timer gives 0 and no longer the -2 it had run over.
    EXPECT_EQ(0.0f, t.Remaining());

    // A periodic task: fires once per period.
    t.Set(5.0f);
    // The clock still stands at 112, so the new deadline is 117 and nothing fires yet.
    EXPECT_FALSE(t.CheckRunning());
    // Exactly on the deadline: nothing left already counts as due. The first check also stops the
    // timer, so the second one stays false until Set is called again.
    m_world->SetNow(117.0);
    EXPECT_TRUE(t.CheckRunning());
    EXPECT_FALSE(t.CheckRunning());

    // A negative time makes it due at once.
    t.Set(-5.0f);
    EXPECT_TRUE(t.Check());
    // Has to be set again, because the Check above stopped it.
    t.Set(-5.0f);
    EXPECT_TRUE(t.CheckRunning());
}

// A timer put back from a saved game gives the time it was saved with, run
// out or not, so that the game saved again holds the same; Resume starts a
// timer saved as 0, Restore leaves it stopped.
TEST_F(AITimerTest, TimersFromASavedGameSaveAgainAsTheyWere)
{
    const struct
    {
        // A negative value is the time by which the timer had run over when it was saved.
        float saved;
        bool resumeRuns;
        bool restoreRuns;
    } cases[] = {
        { 30.0f, true, true },
        { 0.0f, true, false },
        { -460.8f, true, true },
        { -0.25f, true, true },
    };
    for (const auto& c : cases) {
        // Late enough that the deadline of the longest overrun is still above zero: 600 - 460.8 =
        // 139.2. The case below it is tested apart.
        m_world->SetNow(600.0);
        AITimer resumed, restored;
        resumed.Resume(c.saved);
        restored.Restore(c.saved);
        EXPECT_EQ(c.resumeRuns, resumed.IsRunning()) << c.saved;
        EXPECT_EQ(c.restoreRuns, restored.IsRunning()) << c.saved;
        // For a saved 0 the resumed timer runs and the restored one is stopped, yet both give 0,
        // so both would be saved as 0 again.
        EXPECT_FLOAT_EQ(c.saved, resumed.Remaining()) << c.saved;
        EXPECT_FLOAT_EQ(c.saved, restored.Remaining()) << c.saved;
        EXPECT_EQ(c.saved <= 0.0f, resumed.IsDue()) << c.saved;
    }
    // So early in a mission that the deadline would fall before the clock
    // began, the timer still runs and is due.
    m_world->SetNow(10.0);
    AITimer early;
    // The deadline would be 10 - 460.8 = -450.8. A negative deadline must not be taken for a
    // stopped timer.
    early.Resume(-460.8f);
    EXPECT_TRUE(early.IsRunning());
    EXPECT_TRUE(early.Check());
}

TEST(AIOrderNode, ResetDeleteAndSearch)
{
    AIOrder o;
    EXPECT_EQ(ACTOR_SELF, o.m_uActors);
    EXPECT_EQ(ORDER_AUTO_COMPLETE, o.m_uFlags);
    EXPECT_EQ(0u, o.m_eOrder);

    // A step of three siblings, two later steps, and legs under a waypoint.
    AIOrder* head = NewOrder(1);
    // Siblings share a step, while AppendNext goes to the end of the step chain. The result is 1
    // with 6 and 7, then 4 with 9, then 12, and three legs as children of 1.
    head->AppendSibling(NewOrder(6));
    head->AppendSibling(NewOrder(7));
    head->AppendNext(NewOrder(4));
    head->m_pNext->AppendSibling(NewOrder(9));
    head->AppendNext(NewOrder(12));
    for (int i = 0; i < 3; ++i)
        head->AppendChild(NewOrder(229));
    // With the first leg done, the first pending child is the second leg.
    head->m_pChild->m_uFlags |= ORDER_DONE;
    EXPECT_EQ(3, head->CountChildren());
    EXPECT_EQ(head->m_pChild->m_pSibling, head->FirstPendingChild());

    // The search covers the siblings of the start order and the later steps with their siblings.
    // It does not test the start order itself, so 1 is not found, and it does not go down to
    // children, so 229 is not found either.
    struct Find
    {
        uint32_t kind;
        bool found;
    } finds[] = { { 1, false }, { 6, true }, { 7, true }, { 4, true }, { 9, true }, { 12, true },
        { 229, false }, { 99, false } };
    for (const Find& f : finds)
        EXPECT_EQ(f.found, AIOrder::FindInTree(f.kind, head) != nullptr) << f.kind;
    // FindSibling also begins after the order it is given: starting from 6 it misses 6 but finds
    // 7.
    EXPECT_EQ(nullptr, AIOrder::FindSibling(6, head->m_pSibling));
    EXPECT_EQ(head->m_pSibling->m_pSibling, AIOrder::FindSibling(7, head->m_pSibling));

    // ResetOrder: the run flags go; a waypoint drops its planned legs.
    head->m_uFlags = 0x1F | ORDER_TIME_LIMITED;
    head->ResetOrder();
    EXPECT_EQ(ORDER_TIME_LIMITED, head->m_uFlags);
    EXPECT_EQ(0, head->CountChildren());

    // SetNext only fills an empty link unless forced.
    AIOrder* spare = NewOrder(3);
    // When SetNext refuses, the caller still owns the order.
    EXPECT_FALSE(head->SetNext(spare, false));
    // A forced SetNext overwrites the link, so the old chain is kept here and hung behind spare
    // afterwards. Without that the later steps would be lost to DeleteTree and leak.
    AIOrder* later = head->m_pNext;
    EXPECT_TRUE(head->SetNext(spare, true));
    spare->m_pNext = later;

    // An owned block goes with the tree (the sanitizer checks nothing leaks).
    head->m_nValue1 = (intptr_t)std::malloc(60);
    head->m_uFlags |= ORDER_OWNS_VALUE1;
    head->DeleteTree();
    // The head outlives DeleteTree as an empty order with its default flags. The ownership flag is
    // gone along with the pointer, so the block cannot be released a second time.
    EXPECT_EQ(nullptr, head->m_pSibling);
    EXPECT_EQ(nullptr, head->m_pNext);
    EXPECT_EQ(0, head->m_nValue1);
    EXPECT_EQ(ORDER_AUTO_COMPLETE, head->m_uFlags);
    delete head;

    // Floats are held as their bit patterns.
    AIOrder w;
    w.SetFloat1(-20.5f);
    w.SetFloat2(50.25f);
    // Exact comparison is right here, as the bits are stored and read back without any arithmetic.
    EXPECT_EQ(-20.5f, w.GetFloat1());
    EXPECT_EQ(50.25f, w.GetFloat2());
}

TEST(AIOrderList, StepsCursorAndRewind)
{
    AIOrderList empty;
    EXPECT_EQ(nullptr, empty.NextStep());
    EXPECT_EQ(nullptr, empty.Current());

    AIOrderList list;
    Fill(list, { { 1 }, { 2 } });
    AIOrder* first = list.StepAt(0);
    AIOrder* second = list.StepAt(1);
    // A filled list has no current step until NextStep has been called once.
    EXPECT_EQ(nullptr, list.Current());
    EXPECT_EQ(first, list.NextStep());
    EXPECT_EQ(AIOrderList::LIST_STARTED, list.GetFlags());
    EXPECT_EQ(first, list.Current());
    EXPECT_EQ(second, list.NextStep());
    EXPECT_EQ(nullptr, list.NextStep());
    // The flags are compared as a whole, so passing the last step must also clear LIST_STARTED.
    // Further calls keep giving null and do not start the list over.
    EXPECT_EQ(AIOrderList::LIST_ENDED, list.GetFlags());
    EXPECT_EQ(nullptr, list.NextStep());
    EXPECT_EQ(nullptr, list.Current());

    // A rewound step starts again: its orders lose their run flags and
    // NextStep hands it out once more.
    AIOrderList again;
    Fill(again, { { 1, 6 }, { 2 } });
    AIOrder* step = again.NextStep();
    step->m_uFlags |= ORDER_STARTED | ORDER_DONE;
    // The sibling gets a flag as well, since a rewind has to clear every order of the step and not
    // just its first.
    step->m_pSibling->m_uFlags |= ORDER_ADVANCING;
    again.Rewind();
    EXPECT_EQ(0u, step->m_uFlags & 0x1F);
    EXPECT_EQ(0u, step->m_pSibling->m_uFlags & 0x1F);
    EXPECT_EQ(nullptr, again.Current());
    EXPECT_EQ(step, again.NextStep());
    EXPECT_EQ(step, again.Current());
    EXPECT_EQ(again.StepAt(1), again.NextStep());

    // A rewind request is answered by the next Current.
    again.m_uFlags |= AIOrderList::LIST_REWIND;
    EXPECT_EQ(nullptr, again.Current());
    EXPECT_EQ(AIOrderList::LIST_HOLD, again.GetFlags() & (AIOrderList::LIST_HOLD | AIOrderList::LIST_REWIND));
}

TEST(AIOrderList, CountJumpAndPending)
{
    AIOrderList list;
    Fill(list, { { 1 }, { 2 }, { 3 }, { 4 }, { 5 } });
    EXPECT_EQ(5, list.CountSteps());
    EXPECT_EQ(nullptr, list.StepAt(5));
    EXPECT_EQ(nullptr, list.StepAt(-1));
    list.StepAt(1)->m_uFlags |= ORDER_CANCELLED;
    // The index counts only pending steps. With kind 2 cancelled they are 1, 3, 4 and 5, so index
    // 1 is kind 3 and index 4 is past the end, although the list still has five steps.
    EXPECT_EQ(3u, list.PendingStepAt(1)->m_eOrder);
    EXPECT_EQ(nullptr, list.PendingStepAt(4));

    // Kinds are the index plus one, so the cursor's kind tells where it stands. A refused index
    // leaves the cursor where the row before put it.
    struct Jump
    {
        int index;
        bool ok;
        uint32_t cursor;
    } jumps[] = { { 2, true, 3 }, { -1, false, 3 }, { 5, false, 3 }, { 4, true, 5 }, { 0, true, 1 } };
    for (const Jump& j : jumps) {
        EXPECT_EQ(j.ok, list.JumpTo(j.index, false)) << j.index;
        EXPECT_EQ(j.cursor, list.GetCursor()->m_eOrder) << j.index;
    }
    // A jump with reset readies that step and every later one, not earlier ones.
    for (AIOrder* s = list.m_pHead; s; s = s->m_pNext)
        s->m_uFlags |= ORDER_DONE;
    EXPECT_TRUE(list.JumpTo(3, true));
    EXPECT_TRUE(list.StepAt(2)->m_uFlags & ORDER_DONE);
    EXPECT_FALSE(list.StepAt(3)->m_uFlags & ORDER_DONE);
    EXPECT_FALSE(list.StepAt(4)->m_uFlags & ORDER_DONE);

    // Pending: some order with none of advancing, finish, done, held, cancelled.
    struct Pending
    {
        uint32_t flags;
        bool pending;
    } cases[] = {
        { 0, true },
        { ORDER_STARTED, true },
        { ORDER_AUTO_COMPLETE, true },
        { ORDER_ADVANCING, false },
        { ORDER_FINISH, false },
        { ORDER_DONE, false },
        { ORDER_HELD, false },
        { ORDER_CANCELLED, false },
    };
    for (const Pending& p : cases) {
        AIOrderList one;
        Fill(one, { { 1, 2 } });
        // The first order is done, so the answer depends on its sibling alone. Both flags are
        // assigned outright to remove the constructor's ORDER_AUTO_COMPLETE.
        one.m_pHead->m_uFlags = ORDER_DONE;
        one.m_pHead->m_pSibling->m_uFlags = p.flags;
        EXPECT_EQ(p.pending, one.HasPending()) << p.flags;
    }
}

TEST(AIOrderList, ClearMarkedThenClearedTakesOnlyTheCancelledSteps)
{
    AIOrderList list;
    Fill(list, { { 1, 6 }, { 2 }, { 3 } });
    // Starts the list so that there is a cursor, which the marking below must leave alone and the
    // real clearing must drop.
    list.NextStep();
    // With false the steps are only marked and stay in the list, so whoever is working on them can
    // still finish them off.
    list.Clear(false);
    EXPECT_TRUE(list.GetFlags() & AIOrderList::LIST_CLEAR_PENDING);
    EXPECT_EQ(3, list.CountSteps());
    EXPECT_NE(nullptr, list.GetCursor());
    for (AIOrder* s = list.m_pHead; s; s = s->m_pNext)
        for (AIOrder* o = s; o; o = o->m_pSibling)
            EXPECT_EQ(ORDER_CANCELLED | ORDER_ADVANCING | ORDER_AUTO_COMPLETE, o->m_uFlags);
    EXPECT_FALSE(list.HasPending());

    // New steps come in while the old ones are finished off.
    Fill(list, { { 7 }, { 8 } });
    // Index 1 is the old step of kind 2. Being done as well as cancelled does not save it from
    // removal.
    list.StepAt(1)->m_uFlags |= ORDER_DONE;
    // Because the clear is pending, only cancelled steps are taken out and the two new ones stay.
    // The cursor stood on a removed step, so it becomes null.
    list.Clear(true);
    EXPECT_EQ((std::vector<uint32_t> { 7, 8 }), StepKinds(list));
    EXPECT_EQ(nullptr, list.GetCursor());
    EXPECT_EQ(0u, list.GetFlags() & 0x1F);

    // Without the mark everything goes.
    list.Clear(true);
    EXPECT_EQ(0, list.CountSteps());
    EXPECT_EQ(nullptr, list.NextStep());
}

TEST(AIOrderSet, InterruptsRunAheadOfTheMainList)
{
    AIOrderSet set;
    Fill(set.m_main, { { 1 }, { 2 } });
    EXPECT_EQ(1u, set.NextStep()->m_eOrder);
    EXPECT_EQ(1u, set.CurrentStep()->m_eOrder);

    AIOrder* urgent = NewOrder(205);
    // List number 2 is the interrupt list and 1 is the main list. Adding an interrupt switches the
    // set over at once, so CurrentStep gives null until NextStep enters the new list.
    set.Add(2, urgent);
    EXPECT_EQ(nullptr, set.CurrentStep()); // the interrupt list has not started
    EXPECT_TRUE(set.m_uState & AIOrderSet::SET_INTERRUPT_RUNNING);
    EXPECT_EQ(urgent, set.NextStep());
    EXPECT_EQ(urgent, set.CurrentStep());
    EXPECT_EQ(205u, set.FindInCurrentStep(205)->m_eOrder);

    // An interrupt list that runs out while it still has work hands back to
    // the main list, whose step starts again.
    AIOrder* main1 = set.m_main.StepAt(0);
    // Gives the main step run flags, so that the check below can tell whether it was made ready to
    // start again.
    main1->m_uFlags |= ORDER_STARTED | ORDER_ADVANCING;
    // The interrupt order was never done, so this call empties the interrupt list, rewinds the
    // main list and already gives the main step. The following call hands out the same step again,
    // now as its proper start.
    EXPECT_EQ(main1, set.NextStep());
    EXPECT_FALSE(set.m_uState & AIOrderSet::SET_INTERRUPT_RUNNING);
    EXPECT_EQ(0, set.m_interrupt.CountSteps());
    EXPECT_EQ(0u, main1->m_uFlags & 0x1F);
    EXPECT_EQ(main1, set.NextStep());
    EXPECT_EQ(main1, set.CurrentStep());

    // An interruption worked off in full: the main list goes on.
    AIOrder* done = NewOrder(206);
    set.Add(2, done);
    EXPECT_EQ(done, set.NextStep());
    // This flag makes the difference from the case above: with the interrupt's work done the main
    // list is not rewound, so the next step is 2 and not 1 again.
    done->m_uFlags |= ORDER_DONE;
    EXPECT_EQ(2u, set.NextStep()->m_eOrder);
    EXPECT_EQ(1, set.m_interrupt.CountSteps()); // kept until the set clears it
    EXPECT_EQ(nullptr, set.NextStep());
    EXPECT_EQ(nullptr, set.CurrentStep());
    EXPECT_TRUE(set.m_uState & AIOrderSet::SET_MAIN_ENDED);

    // Clearing the interrupts asks the main list to rewind.
    set.m_nSuggestion = 7;
    set.Add(2, NewOrder(206));
    set.Clear(2, true);
    EXPECT_EQ(0, set.m_nSuggestion);
    EXPECT_EQ(0, set.m_interrupt.CountSteps());
    // Only the request is set here. The rewind itself waits until the main list is next asked for
    // its current step.
    EXPECT_TRUE(set.m_main.GetFlags() & AIOrderList::LIST_REWIND);
    set.Clear(1, true);
    EXPECT_EQ(0, set.m_main.CountSteps());
}

TEST(AIOrderSet, StandingAndSettingChains)
{
    AIOrderSet set;
    set.AddStanding(NewOrder(1003));
    set.AddStanding(NewOrder(219));
    set.AddStanding(NewOrder(1003));
    AIOrder* newest = set.m_pStanding;
    // New standing orders go to the front, so a search by kind meets the newest first.
    EXPECT_EQ(newest, set.FindStanding(1003));
    // Removes one order of the kind, the newest, and leaves the older one of the same kind in
    // place. From here on newest may only be compared, as the order it pointed to has been
    // removed.
    set.RemoveStandingKind(1003);
    EXPECT_NE(newest, set.FindStanding(1003));
    EXPECT_NE(nullptr, set.FindStanding(1003));
    set.RemoveStanding(set.FindStanding(219));
    set.RemoveStandingKind(1003);
    EXPECT_EQ(nullptr, set.m_pStanding);
    set.RemoveStandingKind(1003); // nothing left: nothing happens

    AIOrderROE* roe = new AIOrderROE();
    set.AddSetting(roe);
    set.AddSetting(NewOrder(9));
    EXPECT_EQ(roe, set.FindSetting(ORDER_KIND_ROE));
    EXPECT_EQ(nullptr, set.FindSetting(1003));
}

TEST(AIOrderKinds, RulesWeightByTargetClass)
{
    // The weight depends on the target class of the order, the kind and the rules case. For class
    // 1 and kind 2, case 3 lowers it from 0.9 to 0.5, while for class 2 and kind 6 it raises it
    // from 0.5 to 0.9. Pairs without a weight of their own get 0.05 and not zero, as the rows for
    // classes 0 and 8 show.
    struct Case
    {
        uint32_t targetClass;
        int kind, rulesCase;
        float weight;
    } cases[] = {
        { 1, 1, 2, 0.4f },
        { 1, 2, 2, 0.9f },
        { 1, 2, 3, 0.5f },
        { 1, 3, 2, 0.5f },
        { 1, 6, 3, 0.9f },
        { 1, 4, 2, 0.2f },
        { 1, 7, 2, 0.05f },
        { 2, 1, 2, 0.4f },
        { 2, 3, 2, 0.9f },
        { 2, 5, 2, 0.2f },
        { 2, 6, 2, 0.5f },
        { 2, 6, 3, 0.9f },
        { 3, 2, 2, 0.2f },
        { 3, 6, 2, 0.4f },
        { 4, 4, 2, 0.9f },
        { 4, 5, 2, 0.7f },
        { 5, 6, 2, 0.9f },
        { 5, 3, 2, 0.4f },
        { 5, 5, 2, 0.2f },
        { 6, 12, 2, 0.7f },
        { 6, 15, 2, 0.7f },
        { 6, 16, 2, 0.05f },
        { 6, 18, 2, 0.9f },
        { 7, 7, 2, 0.9f },
        { 7, 11, 2, 0.9f },
        { 7, 12, 2, 0.05f },
        { 8, 1, 2, 0.05f },
        { 8, 6, 2, 0.05f },
        { 0, 3, 2, 0.05f },
    };
    for (const Case& c : cases) {
        AIOrderROE roe;
        roe.m_uTargetClass = c.targetClass;
        EXPECT_FLOAT_EQ(c.weight, roe.RulesWeight(c.kind, c.rulesCase))
            << "class " << c.targetClass << " kind " << c.kind << " case " << c.rulesCase;
    }
}

TEST(AIOrderKinds, TargetClassOfWhatIsKnown)
{
    // A known type, level 1 or more, decides over the category: category 0x1400000 alone gives 6,
    // but with type 0x800100 it gives 5. A known type that has no class gives 0 and does not fall
    // back on the category. With type level 0 the type is ignored. Category 0x800000 counts even
    // at level 0, whereas 0xC00000 needs level 1.
    struct Case
    {
        uint32_t category;
        int categoryLevel;
        uint32_t type;
        int typeLevel;
        int targetClass;
    } cases[] = {
        { 0x800000, 0, 0, 0, 5 },
        { 0x400000, 2, 0x405000, 2, 2 }, // DESTROYER
        { 0xC00000, 1, 0xC01000, 0, 7 },
        { 0xC00000, 0, 0xC01000, 0, 0 },
        { 0x400000, 1, 0x405000, 0, 1 },
        { 0x1000000, 1, 0, 0, 6 },
        { 0x1400000, 1, 0, 0, 6 },
        { 0x1800000, 1, 0, 0, 6 },
        { 0x1C00000, 1, 0, 0, 0 },
        { 0x400000, 3, 0x400000, 1, 1 },
        { 0x400000, 3, 0x40B000, 1, 1 },
        { 0x400000, 3, 0x401000, 1, 2 },
        { 0x400000, 3, 0x406000, 1, 2 },
        { 0x400000, 3, 0x40D000, 1, 3 },
        { 0x400000, 3, 0x40C000, 1, 4 },
        { 0x400000, 3, 0x40F000, 1, 4 },
        { 0x400000, 3, 0x410000, 1, 0 },
        { 0x1400000, 3, 0x800100, 1, 5 },
        { 0x1400000, 3, 0x1401000, 1, 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.targetClass, GetTargetClass(c.category, c.categoryLevel, c.type, c.typeLevel))
            << std::hex << c.category << " " << c.type;
    EXPECT_EQ(0, GetTargetClass(nullptr));
}

TEST(AIOrderKinds, KeyValueHoldsFourKeys)
{
    AIOrderKeyValue kv;
    EXPECT_EQ(ORDER_KIND_KEY_VALUE, kv.m_eOrder);
    // Five keys are offered for four places, so 14 is dropped and the earlier ones stay.
    for (int32_t k = 10; k < 15; ++k)
        kv.SetValue(k, k * 2);
    // The store is full by now, but a key already held can still be given a new value.
    kv.SetValue(11, 99);
    struct Case
    {
        int32_t key;
        bool held;
        int32_t value;
    } cases[] = { { 10, true, 20 }, { 11, true, 99 }, { 13, true, 26 }, { 14, false, 0 }, { -1, false, 0 } };
    for (const Case& c : cases) {
        int32_t v = 0;
        EXPECT_EQ(c.held, kv.GetValue(c.key, &v)) << c.key;
        EXPECT_EQ(c.value, v) << c.key;
    }
    AIOrderUnitInfo info;
    EXPECT_EQ(3, info.m_aExtra[5]);
    // Changes the default so that Reset has something to put back.
    info.m_aExtra[5] = 1;
    info.Reset();
    EXPECT_EQ(3, info.m_aExtra[5]);
}

TEST(AIAmmoEntry, CommitStaysWithinRoundsAndReserve)
{
    AIAmmoEntry e;
    e.m_nRounds = 2;
    // Commit answers true only when the whole amount was taken, and otherwise stops at the nearest
    // limit. With 2 rounds, 3 is cut to 2 and -5 then brings the count down to 0, both with false.
    // An amount of 0 is false too. The rows build on one another, so their order matters.
    struct Step
    {
        int32_t n;
        bool ok;
        int32_t committed;
    } steps[] = { { 0, false, 0 }, { 3, false, 2 }, { -5, false, 0 }, { 1, true, 1 }, { 1, true, 2 },
        { 1, false, 2 }, { -2, true, 0 } };
    for (const Step& s : steps) {
        EXPECT_EQ(s.ok, e.Commit(s.n)) << s.n;
        EXPECT_EQ(s.committed, e.m_nCommitted) << s.n;
    }
    // The reserve raises the limit to 2 + 3 = 5, and the count starts from the 0 left by the last
    // row.
    e.m_nReserve = 3;
    EXPECT_TRUE(e.Commit(5));
    EXPECT_EQ(5, e.m_nCommitted);
}

TEST(AIListNodes, ChainsAppendAndFree)
{
    AIListNode* head = new AIListNode();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(head->Append(new AIAmmoEntry()));
    int n = 0;
    for (AIListNode* p = head; p; p = p->m_pNext)
        ++n;
    EXPECT_EQ(4, n);
    // Deletes the nodes behind the head but not the head, which the caller still has to delete.
    head->DeleteChain();
    EXPECT_EQ(nullptr, head->m_pNext);
    delete head;

    AIListNode2* root = new AIListNode2();
    root->AppendFirst(new AIListNode2());
    root->AppendFirst(new AIListNode2());
    AIListNode2* second = new AIListNode2();
    EXPECT_TRUE(root->SetSecond(second, false));
    AIListNode2* other = new AIListNode2();
    EXPECT_FALSE(root->SetSecond(other, false));
    // The refused node still belongs to the test. Hanging it on a child puts it within reach of
    // DeleteAll, which would otherwise not release it.
    EXPECT_TRUE(root->m_pFirst->SetSecond(other, false));
    EXPECT_EQ(second, root->m_pSecond);
    // Both links of the root are cleared, but the root itself is left for the caller to delete.
    root->DeleteAll();
    EXPECT_EQ(nullptr, root->m_pFirst);
    EXPECT_EQ(nullptr, root->m_pSecond);
    delete root;
}
