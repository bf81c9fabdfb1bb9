/*
 * Checks how a commander's tactical situation gathers, ranks, appraises, drops and stores
 * contacts. Reports enter through AddContact, which files a record by kind, sets its friend-or-foe
 * flags and passes it up the chain of commanders; later calls list targets, judge ammunition and
 * losses, or purge old records. The fixture builds one commander under a world clock fixed at 500
 * s, and the tests move that clock by hand, because contact ages and appraisal timers are measured
 * against it. Two small subclasses stand in for the commander and the unit AI, so that a test can
 * read the messages sent and dictate what the batteries report. The last tests save a situation to
 * a byte block and read it back, whole and damaged.
 */
#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AICommander.h"
#include "ai/AIMessages.h"
#include "ai/AITacSit.h"
#include "ai/AIUnit.h"
#include "engine/PFile.h"
#include "engine/ProfileTestSupport.h"
#include "engine/UStateStream.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using Bytes = std::vector<uint8_t>;

// A commander that records the messages it is sent and answers with a plot
// of the test's choosing.
class TestCommander : public AICommander
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        // Recorded before the base class handles it, so a test sees the message whatever that
        // handling does.
        m_messages.push_back({ id, param });
        AICommander::OnMessage(sender, id, param);
    }
    SPlot* GetOwnPlot() override { return m_plot; }
    std::vector<std::pair<uint32_t, intptr_t>> m_messages;
    // Null until a test supplies a plot.
    SPlot* m_plot = nullptr;
};

// A unit AI whose batteries report what the test says: kind 2 main, 3
// secondary, 4 torpedoes.
class TestUnitAI : public AIUnit
{
public:
    // The defaults describe an idle, full battery, so assigning {} to an entry resets it between
    // appraisals.
    struct Battery
    {
        int32_t target = 0;
        int32_t engaged = 0;
        float left = 1.0f;
    };
    float QueryBattery(int32_t* target, int32_t* engaged, int32_t kind, int32_t mode) override
    {
        // The appraisal is expected to ask with mode 5 for each battery; another mode fails the
        // test but still gets an answer.
        EXPECT_EQ(5, mode);
        // Kinds 2 to 4 map to entries 0 to 2, so torpedoes (4) read m_batteries[2]. A kind outside
        // that range would index past the array.
        const Battery& b = m_batteries[kind - 2];
        *target = b.target;
        *engaged = b.engaged;
        return b.left;
    }
    Battery m_batteries[3];
};

// Flags of a new contact with no other history.
constexpr uint32_t NEW = TAC_CREATED | TAC_NEW;

// Gives each test a fresh world and commander. Save and Load go through m_blocks, so a test deals
// only in byte vectors.
class TacSitTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // The clock has to be set before the commander is built, since its first appraisal
        // deadline is taken from it: 500 + 30 = 530. Tests step to 531 to get past it.
        m_world->SetNow(500.0);
        // Made at the start time, so that its first appraisal is due in 30 s.
        m_owner.reset(new TestCommander());
    }
    AITacSit& Sit() { return m_owner->GetTacSit(); }

    // The size, when asked for, is the one the save reports, which a test can compare with the
    // bytes really written.
    Bytes Save(const AITacSit& sit, int* size = nullptr) { return m_blocks.Save(sit, size); }
    // Gives the number of bytes read, or -1 for a refused block, with the failure also told
    // through the flag.
    int Load(AITacSit& sit, const Bytes& bytes, bool* failed) { return m_blocks.Load(sit, bytes, failed); }

    std::unique_ptr<TestCommander> m_owner;
    kvtest::StateBlockFiles m_blocks;
};

} // namespace

// Kinds 1, 5 and 6 share list 1, kinds 7 and 11 share list 7, and 18 has a list of its own. The
// values just outside these ranges, such as 0, 12, 17 and 19, are refused.
TEST_F(TacSitTest, ContactsGoToTheListOfTheirKind)
{
    struct Case
    {
        int kind;
        // -1 means that AddContact must give null and store nothing.
        int list;
        int32_t cls;
    } cases[] = {
        { 1, 1, 1 },
        { 5, 1, 1 },
        { 6, 1, 16 },
        { 7, 7, 2 },
        { 11, 7, 2 },
        { 18, 18, 0 },
        { 0, -1, 0 },
        { 12, -1, 0 },
        { 17, -1, 0 },
        { 19, -1, 0 },
        { -3, -1, 0 },
    };
    int32_t id = 100;
    // Each case takes a new id, so no report updates the record of an earlier case.
    for (const Case& k : cases) {
        AITacContact* c = Sit().AddContact(++id, false, k.kind, TAC_FOF_UNKNOWN, false, 1000.0f);
        if (k.list < 0) {
            EXPECT_EQ(nullptr, c) << k.kind;
            continue;
        }
        ASSERT_TRUE(c) << k.kind;
        EXPECT_EQ(k.cls, c->m_nClass) << k.kind;
        EXPECT_EQ(c, Sit().FindContact(id, false));
        bool inList = false;
        // Walks the list from its head, because FindContact alone would not show which list holds
        // the record.
        for (AITacContact* p = Sit().GetList(k.list); p; p = p->Next())
            inList |= p == c;
        EXPECT_TRUE(inList) << k.kind;
    }
    // Six of the eleven kinds are accepted; a higher count would mean that a refused kind had left
    // a record behind.
    EXPECT_EQ(6, Sit().CountContacts());
}

// Resolution depends on range only for enemies: 40000 is still resolved at once, while 50000 stays
// pending. Both engage the situation and set the nearest enemy.
TEST_F(TacSitTest, FriendOrFoeOfANewContact)
{
    struct Case
    {
        int fof;
        float range;
        bool seen;
        uint32_t flags;
        bool engaged;
    } cases[] = {
        { TAC_FOF_UNKNOWN, 1000.0f, false, NEW, false },
        { TAC_FOF_FRIENDLY, 1000.0f, true, NEW | TAC_SEEN | TAC_FRIENDLY | TAC_FOF_RESOLVED, false },
        { TAC_FOF_ENEMY, 30000.0f, false, NEW | TAC_ENEMY | TAC_FOF_RESOLVED, true },
        { TAC_FOF_ENEMY, 40000.0f, false, NEW | TAC_ENEMY | TAC_FOF_RESOLVED, true },
        { TAC_FOF_ENEMY, 50000.0f, false, NEW | TAC_ENEMY | TAC_ENEMY_PENDING, true },
        { TAC_FOF_NEUTRAL, 1000.0f, false, NEW | TAC_NEUTRAL | TAC_FOF_RESOLVED, false },
    };
    for (const Case& k : cases) {
        // A new commander for each case, since the engaged state and the nearest enemy belong to
        // the whole situation and would carry over from one case to the next.
        TestCommander cmdr;
        AITacContact* c = cmdr.GetTacSit().AddContact(7, k.seen, 2, k.fof, false, k.range);
        ASSERT_TRUE(c);
        EXPECT_EQ(k.flags, c->m_uFlags) << k.fof << " " << k.range;
        EXPECT_EQ(k.fof, c->m_nFof);
        // A first report has no earlier range to combine with, so the near and far limits both
        // take it.
        EXPECT_FLOAT_EQ(k.range, c->m_fNearRange);
        EXPECT_FLOAT_EQ(k.range, c->m_fFarRange);
        EXPECT_FLOAT_EQ(500.0f, c->m_fTime);
        EXPECT_EQ(k.engaged, (cmdr.GetTacSit().GetState() & TACSIT_ENGAGED) != 0) << k.fof;
        // -1 is the id held while no enemy has been reported.
        EXPECT_EQ(k.engaged ? 7 : -1, cmdr.GetTacSit().m_nNearestEnemyId);
    }
}

TEST_F(TacSitTest, AnEnemyBeyondFortyKilometresResolvesWhenItComesNearer)
{
    // The capture starts before the reports, so that it holds the trace lines they write; option
    // bit 1 below turns that trace on.
    kvprofile::LogCapture log;
    m_owner->m_uOptions |= 1; // trace
    // Later reports on the same id update this record in place, so the pointer stays good for the
    // checks after each one.
    AITacContact* c = Sit().AddContact(9, true, 3, TAC_FOF_ENEMY, false, 50000.0f);
    ASSERT_TRUE(c->m_uFlags & TAC_ENEMY_PENDING);
    EXPECT_FALSE(c->m_uFlags & TAC_FOF_RESOLVED);

    // Still beyond 40 km: pending.
    Sit().AddContact(9, true, 3, TAC_FOF_ENEMY, false, 45000.0f);
    EXPECT_TRUE(c->m_uFlags & TAC_ENEMY_PENDING);
    // At 40 km without the reported mark: resolved quietly.
    Sit().AddContact(9, true, 3, TAC_FOF_ENEMY, false, 40000.0f);
    EXPECT_FALSE(c->m_uFlags & TAC_ENEMY_PENDING);
    EXPECT_TRUE(c->m_uFlags & TAC_FOF_RESOLVED);
    EXPECT_THAT(log.Text(), HasSubstr("Just resolved FOF, NOT in range"));
    // Has to be checked before contact 10 is resolved, because the capture keeps its text and that
    // contact writes this very line.
    EXPECT_THAT(log.Text(), Not(HasSubstr("Resolved FOF now in range!")));

    // With the reported mark the resolution is logged.
    AITacContact* d = Sit().AddContact(10, true, 3, TAC_FOF_ENEMY, false, 60000.0f);
    // Set by hand between the two reports, while the contact is still pending at 60000; the mark
    // must be there when the nearer report resolves it.
    d->m_uFlags |= TAC_REPORTED;
    Sit().AddContact(10, true, 3, TAC_FOF_ENEMY, false, 39000.0f);
    EXPECT_TRUE(d->m_uFlags & TAC_FOF_RESOLVED);
    EXPECT_THAT(log.Text(), HasSubstr("Resolved FOF now in range!"));
    // The nearest enemy is the nearest report.
    EXPECT_EQ(10, Sit().m_nNearestEnemyId);
    // 39000 beats the 40000 at which contact 9 was last reported.
    EXPECT_FLOAT_EQ(39000.0f, Sit().m_fNearestEnemyRange);
}

// Each case sends two reports on one id, at 2000 and then 1500, both well inside 40 km, so that
// range does not hold back the resolution.
TEST_F(TacSitTest, LaterReportsChangeFriendOrFoe)
{
    struct Case
    {
        int first, then;
        // The standing left after both reports, which need not be the later one: an enemy reported
        // neutral stays an enemy.
        int fof;
        uint32_t set, clear;
        bool engaged;
    } cases[] = {
        { TAC_FOF_UNKNOWN, TAC_FOF_FRIENDLY, TAC_FOF_FRIENDLY, TAC_FRIENDLY | TAC_FOF_RESOLVED, 0, false },
        { TAC_FOF_UNKNOWN, TAC_FOF_ENEMY, TAC_FOF_ENEMY, TAC_ENEMY | TAC_FOF_RESOLVED, 0, true },
        // A neutral turning enemy is the nearest enemy but does not engage.
        { TAC_FOF_NEUTRAL, TAC_FOF_ENEMY, TAC_FOF_ENEMY, TAC_ENEMY, TAC_NEUTRAL, false },
        // A friend reported enemy stays a friend.
        { TAC_FOF_FRIENDLY, TAC_FOF_ENEMY, TAC_FOF_FRIENDLY, TAC_FRIENDLY, TAC_ENEMY, false },
        { TAC_FOF_ENEMY, TAC_FOF_NEUTRAL, TAC_FOF_ENEMY, TAC_ENEMY, TAC_NEUTRAL, true },
    };
    for (const Case& k : cases) {
        TestCommander cmdr;
        AITacSit& sit = cmdr.GetTacSit();
        AITacContact* c = sit.AddContact(4, false, 1, k.first, false, 2000.0f);
        // The same pointer must come back: a repeated id of the same kind updates the record and
        // adds none.
        EXPECT_EQ(c, sit.AddContact(4, false, 1, k.then, false, 1500.0f));
        EXPECT_EQ(k.fof, c->m_nFof) << k.first << "->" << k.then;
        EXPECT_EQ(k.set, c->m_uFlags & k.set) << k.first << "->" << k.then;
        EXPECT_EQ(0u, c->m_uFlags & k.clear) << k.first << "->" << k.then;
        EXPECT_EQ(k.engaged, (sit.GetState() & TACSIT_ENGAGED) != 0) << k.first << "->" << k.then;
        // The nearest enemy follows the standing that was kept, not the one reported, so a friend
        // reported as an enemy leaves it at -1.
        EXPECT_EQ(k.fof == TAC_FOF_ENEMY ? 4 : -1, sit.m_nNearestEnemyId) << k.first << "->" << k.then;
        EXPECT_EQ(1, sit.CountContacts());
    }
}

// Links three commanders, unit to group to side, and reports only to the lowest, so whatever the
// upper two hold came through m_pCmdr.
TEST_F(TacSitTest, ContactsFlowUpAndAGroupKeepsTheSpreadOfRanges)
{
    TestCommander group, side;
    group.m_pCmdr = &side;
    m_owner->m_pCmdr = &group;
    // This flag makes a situation keep the spread of ranges; without it, as in the unit below,
    // each report overwrites both limits.
    group.GetTacSit().m_uState |= TACSIT_GROUP;
    side.GetTacSit().m_uState |= TACSIT_GROUP;

    // The ranges go 8000, 5000, 6000 so that last, nearest and farthest all differ: the unit ends
    // with 6000 twice, the group with 5000 and 8000.
    m_owner->GetTacSit().AddContact(21, true, 4, TAC_FOF_ENEMY, false, 8000.0f);
    m_owner->GetTacSit().AddContact(21, true, 4, TAC_FOF_ENEMY, false, 5000.0f);
    m_owner->GetTacSit().AddContact(21, true, 4, TAC_FOF_ENEMY, false, 6000.0f);

    // The unit keeps the last range; the group the nearest and the farthest.
    const AITacContact* own = m_owner->GetTacSit().FindContact(21, false);
    EXPECT_FLOAT_EQ(6000.0f, own->m_fNearRange);
    EXPECT_FLOAT_EQ(6000.0f, own->m_fFarRange);
    const AITacContact* inGroup = group.GetTacSit().FindContact(21, false);
    ASSERT_TRUE(inGroup);
    EXPECT_FLOAT_EQ(5000.0f, inGroup->m_fNearRange);
    EXPECT_FLOAT_EQ(8000.0f, inGroup->m_fFarRange);
    EXPECT_EQ(TAC_FOF_ENEMY, inGroup->m_nFof);
    ASSERT_TRUE(side.GetTacSit().FindContact(21, false));
    // Three reports on one unit still make a single record at the top.
    EXPECT_EQ(1, side.GetTacSit().CountContacts());

    // The top of the chain names the target.
    EXPECT_EQ(21, m_owner->GetTacSit().TopTarget());
    AITacSit orphan(nullptr);
    // -1 tells a situation without a commander from one whose commander has no target, which gives
    // 0.
    EXPECT_EQ(-1, orphan.TopTarget());
    EXPECT_EQ(0, TestCommander().GetTacSit().TopTarget());
}

TEST_F(TacSitTest, ASubmarineContactTracksDiving)
{
    AITacContact* c = Sit().AddContact(30, true, 6, TAC_FOF_ENEMY, true, 3000.0f);
    EXPECT_EQ(16, c->m_nClass);
    EXPECT_TRUE(c->m_uFlags & TAC_SUBMERGED);
    // A first report has no earlier state to differ from, so the changed flag stays clear even
    // though the contact is submerged.
    EXPECT_FALSE(c->m_uFlags & TAC_SUBMERGED_CHANGED);
    Sit().AddContact(30, true, 6, TAC_FOF_ENEMY, false, 2500.0f);
    EXPECT_FALSE(c->m_uFlags & TAC_SUBMERGED);
    EXPECT_TRUE(c->m_uFlags & TAC_SUBMERGED_CHANGED);
    EXPECT_FLOAT_EQ(2500.0f, c->m_fNearRange);
}

TEST_F(TacSitTest, TargetsByRulesWeightThenRange)
{
    // Hunting submarines: kind 6 weighs most, merchant kinds 4 least.
    AIOrderROE roe;
    roe.m_uTargetClass = 5;
    m_owner->SetROE(&roe, false);
    // As a group, the situation lists targets without needing a plot; the unit at the end of the
    // test shows the other case.
    Sit().m_uState |= TACSIT_GROUP;
    struct Contact
    {
        int32_t id;
        int kind;
        int fof;
        float range;
    } contacts[] = {
        { 1, 4, TAC_FOF_ENEMY, 1000.0f },
        { 2, 6, TAC_FOF_ENEMY, 9000.0f },
        { 3, 6, TAC_FOF_ENEMY, 4000.0f },
        { 4, 3, TAC_FOF_ENEMY, 2000.0f },
        { 5, 6, TAC_FOF_FRIENDLY, 100.0f },
        { 6, 3, TAC_FOF_UNKNOWN, 100.0f },
    };
    for (const Contact& c : contacts)
        Sit().AddContact(c.id, true, c.kind, c.fof, false, c.range);
    int32_t ids[8] = {};
    // Goes in as the room in the array and comes back as the number of ids written.
    int count = 8;
    Sit().ListTargets(ids, &count);
    ASSERT_EQ(4, count);
    // The two kind 6 enemies lead, nearer first (4000, then 9000). Contact 1 comes last although
    // it is the nearest enemy, since weight goes before range. Contacts 5 and 6 are closer still
    // but are not enemies.
    EXPECT_EQ((std::vector<int32_t> { 3, 2, 4, 1 }), std::vector<int32_t>(ids, ids + 4));
    count = 2;
    Sit().ListTargets(ids, &count);
    EXPECT_EQ(2, count);

    int32_t nearest = 0;
    float range = 0.0f;
    ASSERT_TRUE(Sit().FindNearestEnemy(&nearest, &range, 0));
    // Here only range counts, so the lightly weighted contact 1 wins at 1000.
    EXPECT_EQ(1, nearest);
    EXPECT_FLOAT_EQ(1000.0f, range);
    // Marked units and far ones are passed over; a list can be asked alone.
    Sit().MarkUnit(true, 0.0f, 1);
    // With contact 1 marked, the next nearest enemy in list 1 is contact 4 at 2000.
    ASSERT_TRUE(Sit().FindNearestEnemy(&nearest, &range, 1));
    EXPECT_EQ(4, nearest);
    // Kinds 3, 4 and 6 all go to list 1, so list 7 is empty and the search fails.
    EXPECT_FALSE(Sit().FindNearestEnemy(&nearest, &range, 7));

    // A unit fires only at what its plot still counts.
    std::unique_ptr<SUnit> a(MakeTestUnit(0x400000, 41)), b(MakeTestUnit(0x400000, 42));
    TestCommander unit;
    SPlot plot(nullptr);
    unit.m_plot = &plot;
    plot.AddContact(a.get());
    // This flag on the plot entry stops the unit from counting as a target. 42 is therefore passed
    // over although it is nearer than 41, and 43 because the plot has no entry for it.
    plot.AddContact(b.get())->m_uFlags |= 0x20000u;
    unit.GetTacSit().AddContact(41, true, 2, TAC_FOF_ENEMY, false, 3000.0f);
    unit.GetTacSit().AddContact(42, true, 2, TAC_FOF_ENEMY, false, 2000.0f);
    unit.GetTacSit().AddContact(43, true, 2, TAC_FOF_ENEMY, false, 1000.0f);
    count = 8;
    unit.GetTacSit().ListTargets(ids, &count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(41, ids[0]);
}

TEST_F(TacSitTest, TheTargetTable)
{
    // Six codes with different values above the low byte (1, 2, 4, 3, 5 and 6) fill the table.
    for (int32_t code : { 257, 513, 1025, 770, 1281, 1537 })
        EXPECT_TRUE(Sit().AddTarget(code, code / 2)) << code;
    // Already there.
    EXPECT_TRUE(Sit().AddTarget(513, 0));
    // A seventh code is refused; one that differs only in its low byte
    // replaces the stored one.
    EXPECT_FALSE(Sit().AddTarget(2049, 1));
    EXPECT_TRUE(Sit().AddTarget(514, 99));
    // A row holds a code and its value. 513 and 514 both have 2 above the low byte, so the second
    // takes over row 1 and brings its own value.
    EXPECT_EQ(514, Sit().m_aTargets[1][0]);
    EXPECT_EQ(99, Sit().m_aTargets[1][1]);
    EXPECT_EQ(257, Sit().m_aTargets[0][0]);
}

TEST_F(TacSitTest, MarkingPurgingAndForgetting)
{
    struct Mark
    {
        bool both;
        float value;
        uint32_t flags;
    } marks[] = {
        { true, 0.9f, TAC_MARK_LOW | TAC_MARK_HIGH },
        { false, 0.3f, TAC_MARK_LOW },
        { false, 0.4f, 0u },
    };
    AITacContact* c = Sit().AddContact(50, true, 1, TAC_FOF_ENEMY, false, 100.0f);
    for (const Mark& m : marks) {
        // Each call sets the marks anew instead of adding to them: 0.3 keeps only the low mark and
        // drops the high one left by the first call, and 0.4 clears both.
        Sit().MarkUnit(m.both, m.value, 50);
        EXPECT_EQ(m.flags, c->m_uFlags & (TAC_MARK_LOW | TAC_MARK_HIGH)) << m.value;
    }

    Sit().AddContact(51, true, 7, TAC_FOF_ENEMY, false, 100.0f);
    // Contacts 50 and 51 keep their time of 500 and are now 20 s old, while 52 is stamped 520;
    // that is why Purge(10) leaves 52 alone.
    m_world->SetNow(520.0);
    Sit().AddContact(52, true, 18, TAC_FOF_ENEMY, false, 100.0f);
    Sit().AddContact(53, true, 2, TAC_FOF_ENEMY, false, 100.0f);
    Sit().RemoveUnit(53);
    EXPECT_EQ(nullptr, Sit().FindContact(53, false));
    EXPECT_EQ(3, Sit().CountContacts());
    // Older than 10 s goes; age 0 takes everything reported before now.
    Sit().Purge(10.0f);
    EXPECT_EQ(1, Sit().CountContacts());
    ASSERT_TRUE(Sit().FindContact(52, false));
    // The clock must move on, if only by half a second, for contact 52 to count as reported before
    // now.
    m_world->SetNow(520.5);
    Sit().Purge(0.0f);
    EXPECT_EQ(0, Sit().CountContacts());

    // Units the plot no longer knows are blanked.
    std::unique_ptr<SUnit> known(MakeTestUnit(0x400000, 60));
    SPlot plot(nullptr);
    plot.AddContact(known.get());
    AITacContact* kept = Sit().AddContact(60, true, 1, TAC_FOF_ENEMY, false, 100.0f);
    AITacContact* lost = Sit().AddContact(61, true, 2, TAC_FOF_ENEMY, false, 100.0f);
    Sit().BlankMissing(&plot);
    EXPECT_EQ(60, kept->m_nUnitId);
    EXPECT_EQ(1, kept->m_nKind);
    // Blanking clears the record but leaves it in its list, so the pointer can still be read.
    EXPECT_EQ(0, lost->m_nUnitId);
    EXPECT_EQ(0, lost->m_nKind);
    // Through the plot: the contact whose plot entry has that unit.
    m_owner->m_plot = &plot;
    // With true the search goes through the commander's own plot, so m_plot has to be set first.
    EXPECT_EQ(kept, Sit().FindContact(60, true));
    EXPECT_EQ(nullptr, Sit().FindContact(61, true));
}

// A unit is reported lost over and over as the world ends; one that comes
// back after it was removed (a new report, a blanked id, a loaded block)
// is removed again, from every list that holds it.
TEST_F(TacSitTest, AUnitRemovedAgainGoesWhereverItCameBack)
{
    enum Op { ADD, REMOVE, BLANK, SAVE, LOAD };
    struct Step
    {
        Op op;
        int32_t id;
        int kind;
        // Contacts in all lists after the step. Unit 40 is added with kinds 1 and 7 and so has two
        // records; one removal takes both, from 3 down to 1.
        int left;
    } steps[] = {
        { ADD, 40, 1, 1 },
        { ADD, 40, 7, 2 },
        { ADD, 41, 18, 3 },
        { REMOVE, 40, 0, 1 },
        { REMOVE, 40, 0, 1 },
        { ADD, 40, 2, 2 },
        { REMOVE, 40, 0, 1 },
        { REMOVE, 41, 0, 0 },
        { ADD, 42, 1, 1 },
        { REMOVE, 0, 0, 1 },
        // The plot no longer knows 42: its record keeps id 0.
        { BLANK, 0, 0, 1 },
        { REMOVE, 0, 0, 0 },
        { ADD, 43, 1, 1 },
        { SAVE, 0, 0, 1 },
        { REMOVE, 43, 0, 0 },
        { LOAD, 0, 0, 1 },
        { REMOVE, 43, 0, 0 },
    };
    // Left empty, so that BLANK clears every contact then held. Removing id 0 does nothing before
    // that step and takes the blanked record after it.
    SPlot plot(nullptr);
    Bytes block;
    int n = 0;
    for (const Step& s : steps) {
        switch (s.op) {
        case ADD:
            ASSERT_TRUE(Sit().AddContact(s.id, true, s.kind, TAC_FOF_ENEMY, false, 100.0f));
            break;
        case REMOVE:
            Sit().RemoveUnit(s.id);
            EXPECT_EQ(nullptr, Sit().FindContact(s.id, false)) << "step " << n;
            break;
        case BLANK:
            Sit().BlankMissing(&plot);
            break;
        case SAVE:
            block = Save(Sit());
            break;
        case LOAD: {
            // Starts as true so that the check passes only if Load really clears it.
            bool failed = true;
            // Brings back unit 43 from the block although it was removed after the save; the last
            // step must remove it once more.
            Load(Sit(), block, &failed);
            EXPECT_FALSE(failed);
            break;
        }
        }
        EXPECT_EQ(s.left, Sit().CountContacts()) << "step " << n;
        ++n;
    }
}

TEST_F(TacSitTest, ResetEngagementForgetsRangesAndNews)
{
    AITacContact* fresh = Sit().AddContact(70, true, 1, TAC_FOF_ENEMY, false, 3000.0f);
    AITacContact* kept = Sit().AddContact(71, true, 1, TAC_FOF_ENEMY, false, 3000.0f);
    // The first flag protects TAC_NEW through the reset; the other two are there to show that they
    // are cleared.
    kept->m_uFlags |= TAC_KEEP_NEW | TAC_SUBMERGED_CHANGED | 0x200u;
    Sit().ResetEngagement();
    EXPECT_EQ(-1, Sit().m_nNearestEnemyId);
    EXPECT_FLOAT_EQ(-1.0f, Sit().m_fNearestEnemyRange);
    EXPECT_EQ(TAC_CREATED | TAC_SEEN | TAC_ENEMY, fresh->m_uFlags);
    // Only TAC_NEW is saved by TAC_KEEP_NEW, and the keeping flag is itself used up. The resolved
    // flag goes from both contacts.
    EXPECT_EQ(TAC_CREATED | TAC_SEEN | TAC_ENEMY | TAC_NEW, kept->m_uFlags);
    EXPECT_FLOAT_EQ(0.0f, kept->m_fFarRange);
    // A near limit above the far one stands for an empty spread, with no range known.
    EXPECT_FLOAT_EQ(1000000.0f, kept->m_fNearRange);
}

TEST_F(TacSitTest, AUnitAppraisesItsBatteries)
{
    std::unique_ptr<SUnit> unit(MakeTestUnit(0x400000, 80));
    TestUnitAI ai;
    ai.m_pUnit = unit.get();
    m_owner->m_pUnitAI = &ai;
    AITacContact* target = Sit().AddContact(90, true, 2, TAC_FOF_ENEMY, false, 3000.0f);
    // Reporting the enemy has already set this flag. Clearing it means that the one seen after the
    // appraisal comes from the batteries.
    Sit().m_uState &= ~TACSIT_ENGAGED;

    // Not due before 30 s.
    EXPECT_FALSE(Sit().Appraise());
    m_world->SetNow(531.0);
    ai.m_batteries[0] = { 90, 1, 0.5f };
    ai.m_batteries[2] = { 90, 1, 0.01f };
    ASSERT_TRUE(Sit().Appraise());
    // A unit counts itself as its one member.
    EXPECT_EQ(1, Sit().m_nMembers);
    EXPECT_EQ(90, Sit().m_aBatteryTargets[0]);
    EXPECT_EQ(0, Sit().m_aBatteryTargets[1]);
    EXPECT_EQ(90, Sit().m_aBatteryTargets[2]);
    // The mask limits the comparison to the bits checked here and leaves the rest of the state
    // out.
    EXPECT_EQ(TACSIT_AMMO_LOW | TACSIT_AMMO_SPENT | TACSIT_ENGAGED, Sit().GetState() & 0xFC);
    EXPECT_EQ(1, target->m_aCounters[0]);
    EXPECT_EQ(0, target->m_aCounters[1]);
    EXPECT_EQ(1, target->m_aCounters[2]);
    EXPECT_TRUE(target->m_uFlags & TAC_BATTERY_ON);
    // A unit sends no message.
    EXPECT_TRUE(m_owner->m_messages.empty());

    // The next appraisal starts afresh, 30 s later.
    ai.m_batteries[0] = ai.m_batteries[2] = {};
    // The appraisal at 531 set the next one for 561, so 550 is too early and 562 is late enough.
    m_world->SetNow(550.0);
    EXPECT_FALSE(Sit().Appraise());
    m_world->SetNow(562.0);
    ASSERT_TRUE(Sit().Appraise());
    EXPECT_EQ(0u, Sit().GetState() & 0xFC);
    EXPECT_EQ(0, target->m_aCounters[0]);
    EXPECT_FALSE(target->m_uFlags & TAC_BATTERY_ON);

    // A destroyed unit appraises nothing.
    unit->m_fIntegrity = 0.0f;
    // The next appraisal was due at 592, so at 600 only the lost integrity can hold it back.
    m_world->SetNow(600.0);
    EXPECT_FALSE(Sit().Appraise());
}

// Gives each captain a ready-made state and battery targets, so the group result depends only on
// how the members are combined.
TEST_F(TacSitTest, AGroupAppraisesItsMembers)
{
    SUnitGroup* group = new SUnitGroup(1, "group", 1, 1, false);
    m_world->AddGroup(group);
    m_owner->SetGroup(group);
    Sit().m_uState |= TACSIT_GROUP;
    // Four members, each with a captain's situation; one is lost.
    struct Member
    {
        uint32_t state;
        int32_t main, third;
        bool alive;
    } members[] = {
        { TACSIT_AMMO_SPENT | TACSIT_AMMO_LOW | TACSIT_ENGAGED, 90, 91, true },
        { TACSIT_AMMO_LOW | TACSIT_LAND_AHEAD, 90, 0, true },
        { 0, 0, 91, true },
        { TACSIT_AMMO_SPENT, 90, 91, false },
    };
    std::vector<std::unique_ptr<TestCommander>> captains;
    std::vector<std::unique_ptr<AIUnit>> ais;
    int32_t id = 200;
    for (const Member& m : members) {
        SUnit* u = MakeTestUnit(0x400000, ++id);
        m_world->AddUnit(u);
        group->AddUnit(u, false);
        ais.emplace_back(new AIUnit());
        captains.emplace_back(new TestCommander());
        // The group reaches a captain's situation by way of the unit, its AI object and that AI's
        // commander, so all these links must be in place before Appraise.
        ais.back()->m_pCmdr = captains.back().get();
        u->SetAIObject(ais.back().get());
        captains.back()->GetTacSit().m_uState = m.state;
        captains.back()->GetTacSit().m_aBatteryTargets[0] = m.main;
        captains.back()->GetTacSit().m_aBatteryTargets[2] = m.third;
        if (!m.alive)
            u->m_fIntegrity = 0.0f;
    }
    AITacContact* first = Sit().AddContact(90, true, 2, TAC_FOF_ENEMY, false, 3000.0f);
    AITacContact* third = Sit().AddContact(91, true, 2, TAC_FOF_ENEMY, false, 3000.0f);
    Sit().AddTarget(257, 0);
    Sit().AddTarget(1025, 0);

    m_world->SetNow(531.0);
    ASSERT_TRUE(Sit().Appraise());
    // The lost member is left out here, and its spent ammunition and targets do not count either.
    EXPECT_EQ(3, Sit().m_nMembers);
    // One of three spent is more than a quarter; two of three low more than
    // half; one lost is not more than three alive.
    EXPECT_EQ(
        TACSIT_AMMO_SPENT | TACSIT_AMMO_LOW | TACSIT_ENGAGED | TACSIT_LAND_AHEAD, Sit().GetState() & 0xFC);
    // Main targets of the two living members on 90; the third battery only
    // counts for members whose main battery has a target.
    EXPECT_EQ(2, first->m_aCounters[0]);
    // Members one and three both aim the third battery at 91, but member three has no main target,
    // which leaves 1.
    EXPECT_EQ(1, third->m_aCounters[2]);
    // Land ahead is told to the commander once per appraisal.
    ASSERT_EQ(1u, m_owner->m_messages.size());
    EXPECT_EQ((uint32_t)AIMSG_LAND_AHEAD, m_owner->m_messages[0].first);
    EXPECT_EQ(1, m_owner->m_messages[0].second);

    // While the low-ammunition timer runs the group is not low; without the
    // land message flag the land is not told.
    Sit().StartLowAmmoTimer();
    Sit().m_uState |= TACSIT_NO_LAND_MESSAGE;
    m_world->SetNow(562.0);
    ASSERT_TRUE(Sit().Appraise());
    EXPECT_FALSE(Sit().GetState() & TACSIT_AMMO_LOW);
    EXPECT_EQ(1u, m_owner->m_messages.size());
    // More lost than alive.
    for (SUnit* u = group->GetFirstMember(); u; u = u->m_pSibling)
        if (u->GetID() != 201)
            u->m_fIntegrity = 0.0f;
    m_world->SetNow(600.0);
    ASSERT_TRUE(Sit().Appraise());
    EXPECT_TRUE(Sit().GetState() & TACSIT_LOSSES);
    EXPECT_EQ(1, Sit().m_nMembers);
    // The units stay in the world after this test, while the AI objects die with the local
    // vectors; detaching them keeps the units from holding dead pointers.
    for (SUnit* u = group->GetFirstMember(); u; u = u->m_pSibling)
        u->SetAIObject(nullptr);
}

TEST_F(TacSitTest, StateBlockRoundTrip)
{
    Sit().m_uState = TACSIT_GROUP | TACSIT_ENGAGED;
    // At 505 the first appraisal has 25 s left, which makes it differ from the full 60 s of the
    // low-ammunition timer started here.
    m_world->SetNow(505.0);
    Sit().AddTarget(513, 7);
    Sit().m_aBatteryTargets[1] = 33;
    Sit().StartLowAmmoTimer();
    AITacContact* a = Sit().AddContact(5, true, 2, TAC_FOF_ENEMY, false, 1200.0f);
    a->m_aCounters[1] = 3;
    Sit().AddContact(6, false, 9, TAC_FOF_FRIENDLY, false, 5000.0f);
    Sit().AddContact(7, false, 18, TAC_FOF_NEUTRAL, false, 800.0f);
    // A contact without a known unit is not written, nor counted.
    Sit().AddContact(-1, false, 3, TAC_FOF_UNKNOWN, false, 100.0f);

    int size = 0;
    const Bytes bytes = Save(Sit(), &size);
    EXPECT_EQ((int)bytes.size(), size);
    // Header (25 words), twenty counts, three contacts of twelve words.
    EXPECT_EQ(4 * (25 + 20 + 3 * 12), size);

    // Loading at a later time than the save shows whether remaining time or a fixed deadline was
    // stored.
    m_world->SetNow(510.0);
    TestCommander other;
    bool failed = true;
    EXPECT_EQ(size, Load(other.GetTacSit(), bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(3, other.GetTacSit().CountContacts());
    const AITacContact* b = other.GetTacSit().FindContact(5, false);
    ASSERT_TRUE(b);
    EXPECT_EQ(a->m_uFlags, b->m_uFlags);
    EXPECT_EQ(3, b->m_aCounters[1]);
    EXPECT_EQ(2, b->m_nKind);
    EXPECT_EQ(7, other.GetTacSit().GetList(18)->m_nUnitId);
    // Timers run on from the loading time.
    EXPECT_FLOAT_EQ(510.0f + 25.0f, other.GetTacSit().m_appraisal.GetDeadline());
    EXPECT_FLOAT_EQ(510.0f + 60.0f, other.GetTacSit().m_lowAmmo.GetDeadline());
    // What was read writes the same bytes.
    EXPECT_EQ(bytes, Save(other.GetTacSit()));
}

TEST_F(TacSitTest, DamagedBlocksAreRefused)
{
    Sit().AddContact(5, true, 2, TAC_FOF_ENEMY, false, 1200.0f);
    Sit().AddContact(6, true, 7, TAC_FOF_ENEMY, false, 1200.0f);
    const Bytes good = Save(Sit());
    // Skips the header and the count of the empty list 0, which gives byte 104. The contacts of a
    // list follow its count directly, so the record of unit 5 starts at byte 108.
    const size_t list1Count = 4 * (25 + 1);
    // Takes the block by value, so the good one stays whole for the next case, and writes the high
    // byte first: 1000 becomes 00 00 03 E8.
    auto put = [](Bytes b, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = (uint8_t)(v >> (24 - 8 * i));
        return b;
    };
    struct Case
    {
        const char* what;
        // Read as floats, 0x7FC00000 is NaN and 0x7F800000 is infinity; read as a signed id,
        // 0xFFFFFFFE is -2. Cutting six bytes ends the block in the middle of a word.
        Bytes bytes;
    } cases[] = {
        { "count past the bytes left", put(good, list1Count, 1000) },
        { "negative count", put(good, list1Count, 0xFFFFFFFFu) },
        { "negative unit id", put(good, list1Count + 4 + 4 * 11, 0xFFFFFFFEu) },
        { "time not a number", put(good, list1Count + 4 + 4 * 3, 0x7FC00000u) },
        { "timer not a number", put(good, 0, 0x7F800000u) },
        { "cut short", Bytes(good.begin(), good.end() - 6) },
    };
    for (const Case& k : cases) {
        TestCommander other;
        // An earlier contact shows that a refused load leaves the situation empty, with neither
        // old contacts nor those read before the damage.
        other.GetTacSit().AddContact(99, true, 1, TAC_FOF_ENEMY, false, 1.0f);
        // Starts as false, so the check below passes only if Load reports the failure itself.
        bool failed = false;
        EXPECT_EQ(-1, Load(other.GetTacSit(), k.bytes, &failed)) << k.what;
        EXPECT_TRUE(failed) << k.what;
        EXPECT_EQ(0, other.GetTacSit().CountContacts()) << k.what;
    }
}
