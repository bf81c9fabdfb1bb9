/*
 * Checks the three ways an order comes into being: parsed from a scenario line, made by a builder
 * function, or resolved from a doctrine action. Scenario tests write a small profile to a scratch
 * folder and parse it back; doctrine tests wrap an action record in a holder order and resolve
 * that. Large tables then compare the order's kind, its three value words and its flags. The words
 * hold integers, float bit patterns or an owned pointer depending on the kind, so the expected
 * values are written in the same raw form. The clock stands at 1000, which makes deadlines counted
 * from now easy to tell from times taken as written.
 */
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "engine/UFileProfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Gives the bit pattern of a float, not its rounded value, because order words store floats that
// way. memcpy does this without breaking the aliasing rules.
int32_t Bits(float f)
{
    int32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

struct OrderDeleter
{
    // DeleteTree clears what hangs from the order but leaves the order itself, so the delete must
    // follow it.
    void operator()(AIOrder* o) const
    {
        o->DeleteTree();
        delete o;
    }
};
using OrderPtr = std::unique_ptr<AIOrder, OrderDeleter>;

class OrderFactoryTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Set after the base fixture has made the world; relative times in the tests below are
        // counted from this 1000.
        m_world->SetNow(1000.0);
    }
    // The order the scenario line "Order1.1=<value>" of a group section
    // gives.
    OrderPtr Parse(const std::string& value)
    {
        // Each call overwrites the same file, so a test can parse many lines in turn. The two
        // numbers in the key are the last two arguments of ParseOrder.
        m_folder.Write("scen.ini", "[GROUP1]\nName=Escort\nOrder1.1=" + value + "\n");
        UFileProfile profile(m_folder.Path(), "scen.ini");
        EXPECT_TRUE(profile.Open());
        OrderPtr o(ParseOrder(&profile, "GROUP1", 1, 1));
        profile.Close();
        return o;
    }
    kvtest::ScratchFolder m_folder;
};

} // namespace

TEST_F(OrderFactoryTest, MissionOrdersFromTheScenarioText)
{
    // One scenario line and the order it must give. Values left out get defaults: WayPt without a
    // third number carries 250000 in its third word, and LoopPatrol without a count carries -1.
    struct Case
    {
        const char* text;
        // The numeric kind rather than a constant, so a renumbered kind fails here.
        uint32_t kind;
        // Words as stored, not as typed. LoopPatrol counts from 1 in the text and from 0 in the
        // order, so 2 becomes 1. FormPos packs its first two items into one word, 3 * 65536 + 7,
        // with the second item in the high half. Course turns degrees into radians and is compared
        // bit for bit, so 1.5707965 has to match to the last digit. Land moves its third item to
        // the front.
        int32_t a, b, c;
        // The base value is 0x40000. WayPt2 adds 0x4000 to it, and an Attack whose target is named
        // by DB instead of UNIT adds 0x1000000.
        uint32_t flags;
    } cases[] = {
        { "WayPt,-20.5,50.25", 1, Bits(-20.5f), Bits(50.25f), Bits(250000.0f), 0x40000 },
        { "WayPt2,1,2", 1, Bits(1.0f), Bits(2.0f), Bits(250000.0f), 0x44000 },
        { "LoopPatrol,2", 3, 1, -1, 0, 0x40000 },
        { "LoopPatrol,1,3", 3, 0, 3, 0, 0x40000 },
        { "Formation,COLUMN,800,3", 4, 1, Bits(800.0f), 3, 0x40000 },
        { "FormPos,7,3,1.5,2.5", 5, 3 * 65536 + 7, Bits(1.5f), Bits(2.5f), 0x40000 },
        { "Speed,Telegraph,REV_FULL", 6, 1, 9, 0, 0x40000 },
        { "Speed,Telegraph,7", 6, 1, 7, 0, 0x40000 },
        { "Speed,Exact,12.5", 6, 2, Bits(12.5f), 0, 0x40000 },
        { "Speed,3", 6, 3, 0, 0, 0x40000 },
        { "Course,90", 7, Bits(1.5707965f), 0, 0, 0x40000 },
        { "BasicEMCON,PASSIVE,PASSIVE_SONAR", 9, 5, 67, 0, 0x40000 },
        { "BasicEMCON,ACTIVE", 9, 4, 0, 0, 0x40000 },
        { "Altitude,300,5", 10, Bits(300.0f), 5, 0, 0x40000 },
        { "Depth,-60,5", 11, Bits(-60.0f), 5, 0, 0x40000 },
        { "Patrol,-20,50,5000", 12, Bits(-20.0f), Bits(50.0f), Bits(5000.0f), 0x40000 },
        { "Profile,1,2,3,4", 13, 2 * 65536 + 1, 4 * 65536 + 3, 0, 0x40000 },
        // The first level alone packs nothing.
        { "Profile,5", 13, 0, 0, 0, 0x40000 },
        { "Form2Pos,100,-200", 14, Bits(100.0f), Bits(-200.0f), 0, 0x40000 },
        { "Detach,4", 15, 4, 0, 0, 0x40000 },
        { "Attach,5", 16, 5, 0, 0, 0x40000 },
        { "WaitDetach,6", 17, 6, 0, 0, 0x40000 },
        { "Land,-5.5,48.25,2", 215, 2, Bits(-5.5f), Bits(48.25f), 0x40000 },
        { "ReturnTo,1.5,2.5", 223, 0, Bits(1.5f), Bits(2.5f), 0x40000 },
        { "Kamikaze", 224, 0, 0, 0, 0x40000 },
        { "BombHigh", 239, 0, 0, 0, 0x40000 },
        { "BombLow", 240, 0, 0, 0, 0x40000 },
        { "BombDC", 241, 0, 0, 0, 0x40000 },
        { "Attack,12,TORPEDOES,DB", 1003, 12, 4, 0, 0x1040000 },
        { "Attack,12,MAIN_BATTERY,UNIT", 1003, 12, 2, 0, 0x40000 },
        { "Loiter,1,2,3", 1503, Bits(1.0f), Bits(2.0f), Bits(3.0f), 0x40000 },
    };
    for (const Case& k : cases) {
        OrderPtr o = Parse(k.text);
        ASSERT_TRUE(o) << k.text;
        EXPECT_EQ(k.kind, o->m_eOrder) << k.text;
        EXPECT_EQ(k.a, (int32_t)o->m_nValue1) << k.text;
        EXPECT_EQ(k.b, (int32_t)o->m_nValue2) << k.text;
        EXPECT_EQ(k.c, (int32_t)o->m_nValue3) << k.text;
        EXPECT_EQ(k.flags, o->m_uFlags) << k.text;
        // Scenario orders are addressed to the group that holds them.
        EXPECT_EQ(ACTOR_SELF, o->m_uActors) << k.text;
    }
}

TEST_F(OrderFactoryTest, MissionOrdersThatAreRefused)
{
    // An unknown order word, too few items, an unknown formation name and blank text all give no
    // order, not a half-filled one.
    for (const char* text : { "Dance,1", "LoopPatrol", "Formation,COLUMN,800", "Formation,ARROW,800,1",
             "FormPos,1,2,3", "", " " })
        EXPECT_FALSE(Parse(text)) << "'" << text << "'";
    // Written without Parse because several lookups are made against the same open profile.
    m_folder.Write("scen.ini", "[GROUP1]\nOrder1.1=Kamikaze\n");
    UFileProfile profile(m_folder.Path(), "scen.ini");
    ASSERT_TRUE(profile.Open());
    // A missing order number, a missing section and a null profile each give null. The lookup that
    // succeeds at the end shows the file itself was readable, so the nulls came from the
    // arguments.
    EXPECT_FALSE(ParseOrder(&profile, "GROUP1", 1, 2));
    EXPECT_FALSE(ParseOrder(&profile, "GROUP2", 1, 1));
    EXPECT_FALSE(ParseOrder(nullptr, "GROUP1", 1, 1));
    OrderPtr found(ParseOrder(&profile, "GROUP1", 1, 1));
    EXPECT_TRUE(found);
}

TEST_F(OrderFactoryTest, TimesAfterTheItemsTheOrderReads)
{
    struct Case
    {
        const char* text;
        // The two optional items after those the order reads: limit first, then start. WayPt reads
        // two numbers, so in "WayPt,1,2,300,20" the limit is 300 and the start 20. Missing ones
        // are 0.
        float limit, start;
    } cases[] = {
        { "Kamikaze,600,30", 600.0f, 30.0f },
        { "WayPt,1,2,300", 300.0f, 0.0f },
        { "WayPt,1,2,300,20", 300.0f, 20.0f },
        // Patrol tries three floats, so its times begin at item 4.
        { "Patrol,1,2", 0.0f, 0.0f },
        { "Patrol,1,2,3,45,15", 45.0f, 15.0f },
        { "Course,90,120", 120.0f, 0.0f },
    };
    for (const Case& k : cases) {
        OrderPtr o = Parse(k.text);
        ASSERT_TRUE(o) << k.text;
        EXPECT_FLOAT_EQ(k.limit, o->m_fTimeLimit) << k.text;
        EXPECT_FLOAT_EQ(k.start, o->m_fStartTime) << k.text;
        // Neither time makes the order time limited.
        EXPECT_FALSE(o->m_uFlags & ORDER_TIME_LIMITED) << k.text;
    }
    // The attack order waits five seconds unless the scenario says otherwise.
    EXPECT_FLOAT_EQ(1005.0f, Parse("Attack,3,DEFAULT,UNIT")->m_fStartTime);
    // A start given in the text replaces the default of 1000 + 5 and is taken as it stands, not
    // added to the clock. The 0 before it fills the place of the limit.
    EXPECT_FLOAT_EQ(40.0f, Parse("Attack,3,DEFAULT,UNIT,0,40")->m_fStartTime);
}

TEST_F(OrderFactoryTest, OrdersOfTheLargerClasses)
{
    OrderPtr roe = Parse("ROE,SUBMARINES,,SHADOW,BEST,NONE");
    // A borrowed view of the same order, needed to reach the fields of the derived class; roe
    // still owns it.
    AIOrderROE* r = dynamic_cast<AIOrderROE*>(roe.get());
    ASSERT_TRUE(r);
    EXPECT_EQ(1500u, r->m_eOrder);
    EXPECT_EQ(5u, r->m_uTargetClass);
    // The item between the two commas is empty, which leaves this at 0 without shifting the items
    // after it.
    EXPECT_EQ(0u, r->m_uEngagement);
    EXPECT_EQ(5u, r->m_uObjective);
    EXPECT_EQ(2u, r->m_uSpeedMode);
    EXPECT_EQ(3u, r->m_uInitiative);
    // Unknown words leave their value unset.
    AIOrderROE* partial = dynamic_cast<AIOrderROE*>(Parse("ROE,EVERYTHING,LIMITED").release());
    ASSERT_TRUE(partial);
    EXPECT_EQ(0u, partial->m_uTargetClass);
    EXPECT_EQ(3u, partial->m_uEngagement);
    // The pointer was released from its owner above, so it is deleted by hand.
    delete partial;

    OrderPtr info = Parse("UnitInfo,1,2,3,4,5,6");
    AIOrderUnitInfo* u = dynamic_cast<AIOrderUnitInfo*>(info.get());
    ASSERT_TRUE(u);
    // The order stores items 3 and 4 ahead of 1 and 2. The first four are floats and the last two
    // integers, all in one integer array, hence the comparison by bits.
    const int32_t words[6] = { Bits(3.0f), Bits(4.0f), Bits(1.0f), Bits(2.0f), 5, 6 };
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(words[i], u->m_aExtra[i]) << i;

    struct Picket
    {
        const char* text;
        // Items 2 and 3 change places on the way in, so 1,2,3,4 is stored as 1,3,2,4.
        float extra[4];
        // The limit is scaled by 3600, so 2 becomes 7200. A limit of 0 or none at all gives -1,
        // and the start is kept as written even then.
        float limit, start;
    } pickets[] = {
        { "PicketLine,1,2,3,4", { 1, 3, 2, 4 }, -1.0f, 0.0f },
        { "PicketLine,1,2,3,4,2,60", { 1, 3, 2, 4 }, 7200.0f, 60.0f },
        { "PicketLine,1,2,3,4,0,60", { 1, 3, 2, 4 }, -1.0f, 60.0f },
    };
    for (const Picket& k : pickets) {
        OrderPtr o = Parse(k.text);
        // Fails if the factory built a plain order of the same kind, which would lack the extra
        // floats.
        AIOrderPicketLine* line = dynamic_cast<AIOrderPicketLine*>(o.get());
        ASSERT_TRUE(line) << k.text;
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(k.extra[i], line->m_aExtra[i]) << k.text << " " << i;
        EXPECT_FLOAT_EQ(k.limit, line->m_fTimeLimit) << k.text;
        EXPECT_FLOAT_EQ(k.start, line->m_fStartTime) << k.text;
    }
}

TEST_F(OrderFactoryTest, Builders)
{
    // The arguments land in the opposite order: the mode 4, the same value BasicEMCON stores for
    // ACTIVE, goes in the first word and the sensor in the second.
    OrderPtr sensor(NewSensorOrder(66, 4));
    EXPECT_EQ(9u, sensor->m_eOrder);
    EXPECT_EQ(4, sensor->m_nValue1);
    EXPECT_EQ(66, sensor->m_nValue2);

    OrderPtr telegraph(NewTelegraphOrder(3));
    EXPECT_EQ(6u, telegraph->m_eOrder);
    // The same 1 that the text "Speed,Telegraph" puts in the first word, telling a telegraph
    // setting from an exact speed.
    EXPECT_EQ(1, telegraph->m_nValue1);
    EXPECT_EQ(3, telegraph->m_nValue2);

    OrderPtr depth(NewDepthOrder(-40.0f)), altitude(NewAltitudeOrder(900.0f));
    EXPECT_EQ(11u, depth->m_eOrder);
    EXPECT_FLOAT_EQ(-40.0f, depth->GetFloat1());
    // The second word says how to read the first. A 5 goes with a level given as a number; the
    // doctrine table below has smaller codes for named levels such as periscope depth.
    EXPECT_EQ(5, depth->m_nValue2);
    EXPECT_EQ(10u, altitude->m_eOrder);
    EXPECT_FLOAT_EQ(900.0f, altitude->GetFloat1());
    EXPECT_EQ(5, altitude->m_nValue2);

    OrderPtr o1005(NewOrder1005(900.0f, 3600.0f));
    EXPECT_EQ(1005u, o1005->m_eOrder);
    // The second argument is kept as a float in the second word, not turned into a deadline.
    EXPECT_FLOAT_EQ(3600.0f, o1005->GetFloat2());
    EXPECT_TRUE(o1005->m_uFlags & ORDER_FLAG_DATABASE);

    // The 1006 deadline is in the word only while b is above 0.
    OrderPtr timed(NewOrder1006(7, 60.0f, 1)), untimed(NewOrder1006(7, 60.0f, 0));
    EXPECT_EQ(7, timed->m_nValue1);
    EXPECT_EQ(1, timed->m_nValue2);
    EXPECT_FLOAT_EQ(60.0f, timed->GetFloat3());
    // The deadline is now plus the duration, 1000 + 60. The other order, made with 0, keeps -1,
    // meaning none was set.
    EXPECT_FLOAT_EQ(1060.0f, timed->m_fTimeLimit);
    EXPECT_FLOAT_EQ(-1.0f, untimed->m_fTimeLimit);
    // Writing a deadline does not by itself set the time-limited flag, unlike a doctrine action
    // with a duration.
    EXPECT_FALSE(timed->m_uFlags & ORDER_TIME_LIMITED);

    OrderPtr set(NewOrder1008(true, 2.5f)), clear(NewOrder1008(false, 2.5f));
    // The boolean selects between two codes in the first word, 2 for true and 3 for false; the
    // number goes in the third word either way.
    EXPECT_EQ(2, set->m_nValue1);
    EXPECT_EQ(3, clear->m_nValue1);
    EXPECT_FLOAT_EQ(2.5f, set->GetFloat3());
    // This kind starts 15 seconds from now.
    EXPECT_FLOAT_EQ(1015.0f, set->m_fStartTime);

    // A strike order needs its source, and null input yields null rather than an empty order.
    EXPECT_EQ(nullptr, NewStrikeOrder(nullptr));
    OrderPtr picket(NewPicketLineOrder());
    EXPECT_EQ(1502u, picket->m_eOrder);
}

namespace {

// A kind-202 holder with its record.
AIOrder* Holder(int32_t action, uint32_t param1, int32_t param2, int32_t duration = 0)
{
    // Zeroed, so a field the caller does not set reads as 0, for instance no duration.
    AIDoctrineActionRecord* r = (AIDoctrineActionRecord*)std::calloc(1, sizeof(AIDoctrineActionRecord));
    r->target.bValid = 1;
    // Target 42, kind 3 and motion 7 are arbitrary but distinct, so the tests can recognise them
    // in the resolved order or its snapshot.
    r->target.nTargetId = 42;
    r->target.nKind = 3;
    r->target.aMotion[0] = 7.0f;
    r->nActionKind = action;
    r->uActors = 0x20000000u;
    // Taken unsigned and stored signed because callers set flag bits at the top of the word.
    r->nParam1 = (int32_t)param1;
    r->nParam2 = param2;
    r->nDuration = duration;
    AIOrder* h = new AIOrder();
    h->m_eOrder = AI_ORDER_DOCTRINE_ACTION;
    h->m_nValue1 = (intptr_t)r;
    // The holder owns the record through its first word. It is also marked started, so a test can
    // see whether resolving it clears that mark.
    h->m_uFlags |= ORDER_OWNS_VALUE1 | ORDER_STARTED;
    return h;
}

} // namespace

TEST_F(OrderFactoryTest, DoctrineActionsBecomeOrders)
{
    // Marks the parameter as a plain number instead of a code, and is stripped from the result:
    // 3000 with this bit yields 3000.
    constexpr uint32_t NUMBER = 0x40000000u;
    // Composition words for the acting group. They matter where the same action means different
    // things to ships and aircraft.
    constexpr uint32_t AIRCRAFT_GROUP = 0xA0000012u, CONVOY = 0xC0000023u, TB_GROUP = 0xA0000010u;
    // One doctrine action with its parameters and the order it must become. In several rows a code
    // is translated on the way: for speed, 28 becomes telegraph setting 5 and 31 becomes 2.
    struct Case
    {
        const char* what;
        int32_t action;
        uint32_t param1;
        // Where this is 0, some actions use a default. A watch lasts 300 seconds but 2 minutes
        // gives 120; a formation spaces ships at 1200 and aircraft at 60 unless a number such as
        // 900 is given.
        int32_t param2;
        // With action 1 and parameter 10 the third word is 4033, 4030 or 0 depending on this value
        // alone.
        uint32_t composition;
        uint32_t kind;
        // For a course, b is an angle in ten-thousandths of a radian, positive to the left: 15708
        // is 90 degrees, 2618 is 15 and 31416 a full reversal. Courses that must be worked out
        // later leave b at 0 and put a code in c.
        int32_t a, b, c;
        // Exact, not a mask: some rows add 0x200 to the usual 0x40000, and others, such as
        // "block", clear the word entirely.
        uint32_t flags;
    } cases[] = {
        { "course perp right", 1, 4, 0, CONVOY, 203, 42, -15708, 0, 0x40200 },
        { "course perp left", 1, 3, 0, CONVOY, 203, 42, 15708, 0, 0x40200 },
        { "course off left", 1, 1, 0, CONVOY, 203, 42, 2618, 0, 0x40200 },
        { "course retire", 1, 12, 0, CONVOY, 203, 42, 31416, 0, 0x40200 },
        { "course intercept", 1, 7, 0, CONVOY, 203, 42, 0, 4028, 0x40200 },
        { "course choose 90", 1, 11, 0, CONVOY, 203, 42, 0, 4036, 0x40200 },
        { "course by torpedo bombers", 1, 10, 0, TB_GROUP, 203, 42, 0, 4033, 0x40200 },
        { "course by dive bombers", 1, 10, 0, AIRCRAFT_GROUP, 203, 42, 0, 4030, 0x40200 },
        { "course by a convoy", 1, 10, 0, CONVOY, 203, 42, 0, 0, 0x40200 },
        { "speed flank", 2, 28, 0, CONVOY, 6, 1, 5, 0, 0x40200 },
        { "speed one third", 2, 31, 0, CONVOY, 6, 1, 2, 0, 0x40200 },
        { "speed 32", 2, 32, 0, CONVOY, 6, 1, 0, 0, 0x40200 },
        { "speed run quiet", 2, 33, 0, CONVOY, 6, 3, 0, 0, 0x40200 },
        { "speed 34", 2, 34, 0, CONVOY, 6, 4, 0, 0, 0x40200 },
        { "speed other", 2, 5, 0, CONVOY, 6, 0, 0, 0, 0x40200 },
        { "formation ships", 3, 2, 0, CONVOY, 4, 2, Bits(1200.0f), 0, 0x40000 },
        { "formation aircraft", 3, 2, 0, AIRCRAFT_GROUP, 4, 2, Bits(60.0f), 0, 0x40000 },
        { "formation spacing", 3, 2, 900, CONVOY, 4, 2, Bits(900.0f), 0, 0x40000 },
        { "main battery range 2/3", 4, 20, 0, CONVOY, 204, 1, 1, 3, 0x40000 },
        { "torpedoes range 24", 6, 24, 0, CONVOY, 204, 4, 1, 6, 0x40000 },
        { "depth charges unmasked", 7, 25, 0, CONVOY, 204, 5, 2, 0, 0x0 },
        { "main battery targets", 4, 26, 0, CONVOY, 204, 1, 3, 0, 0x40000 },
        { "lockdown true", 4, 27 | 0x10000000u, 0, CONVOY, 204, 1, 4, 1, 0x40000 },
        { "lockdown false", 4, 27, 0, CONVOY, 204, 1, 4, 0, 0x40000 },
        { "comm tight", 8, 36, 0, CONVOY, 8, 2, 0, 0, 0x40200 },
        { "range less than an action", 11, 4, 3000, CONVOY, 205, 4, 3000, 1, 0x40000 },
        { "range less than a range", 11, 3000 | NUMBER, 5, CONVOY, 205, 3000, 5, 0, 0x40000 },
        { "shadow", 12, 9, 0, CONVOY, 206, 42, 9, 0, 0x40000 },
        { "depth charge run", 13, 0, 0, CONVOY, 207, 42, 0, 0, 0x40000 },
        { "altitude number", 15, 1500 | NUMBER, 0, CONVOY, 10, Bits(1500.0f), 5, 0, 0x40200 },
        { "altitude periscope", 15, 48, 0, CONVOY, 10, 0, 4, 0, 0x40200 },
        { "altitude other", 15, 47, 0, CONVOY, 10, 0, 3, 0, 0x40200 },
        { "depth number", 16, 80 | NUMBER, 0, CONVOY, 11, Bits(80.0f), 5, 0, 0x40000 },
        { "depth surface", 16, 47, 0, CONVOY, 11, 0, 0, 0, 0x40000 },
        { "depth periscope", 16, 48, 0, CONVOY, 11, 0, 1, 0, 0x40000 },
        { "depth thermocline", 16, 49, 0, CONVOY, 11, 0, 2, 0, 0x40000 },
        { "report every", 17, 300 | NUMBER, 0, CONVOY, 212, Bits(300.0f), 0, 0, 0x0 },
        { "after time", 18, 3600 | NUMBER, 0, CONVOY, 211, 3600, 0, 0, 0x0 },
        { "engage range secondary", 19, 4000 | NUMBER, 5, CONVOY, 220, 4000, 3, 0, 0x40000 },
        { "engage range other", 19, 4000 | NUMBER, 9, CONVOY, 220, 4000, 9, 0, 0x40000 },
        { "engage parms torpedoes", 20, 3, 6, CONVOY, 221, 3, 4, 0, 0x40000 },
        { "engage parms secondary", 20, 3, 5, CONVOY, 221, 3, 0, 0, 0x40000 },
        { "report contact", 21, 0x10000000u | 4, 0, CONVOY, 208, 0x10000004, 0, 0, 0x40000 },
        { "intercept dive bomb", 22, 15, 0, CONVOY, 230, 42, 0x400, 0, 0x40200 },
        { "intercept torpedo", 22, 18, 0, CONVOY, 230, 42, 0x200, 0, 0x40200 },
        { "intercept other", 22, 5, 0, CONVOY, 230, 42, 0x100, 0, 0x40200 },
        { "initiate asw", 23, 0, 0, CONVOY, 231, 0, 0, 0, 0x40000 },
        { "watch for default minutes", 24, 3, 0, CONVOY, 232, 3, 300, 42, 0x40000 },
        { "watch for two minutes", 24, 3, 2, CONVOY, 232, 3, 120, 42, 0x40000 },
        { "track torpedoes", 25, 6, 11, CONVOY, 238, 4, 11, 42, 0x40000 },
        { "track other", 25, 9, 11, CONVOY, 238, 2, 11, 42, 0x40000 },
        { "prosecute sub", 26, 0, 0, CONVOY, 217, 42, 0, 0, 0x40000 },
        { "major attack", 27, 3, 8, CONVOY, 218, 42, 3, 8, 0x40000 },
        { "strafe", 31, 0, 0, CONVOY, 226, 42, 0, 0, 0x40000 },
        { "asw group available", 35, 0, 0, CONVOY, 216, 42, 0, 0, 0x40000 },
        { "cancel", 38, 0, 0, CONVOY, 228, 0, 0, 0, 0x40000 },
        { "block", 43, 0, 0, CONVOY, 235, 0, 0, 0, 0x0 },
        { "emcon", 9, 0, 0, CONVOY, 0, 0, 0, 0, 0x40000 },
        { "no action", 44, 0, 0, CONVOY, 0, 0, 0, 0, 0x40000 },
    };
    for (const Case& k : cases) {
        // Resolving uses the holder up, so each case needs a fresh one.
        AIOrder* holder = Holder(k.action, k.param1, k.param2);
        // Starts true to prove that the call clears it when the action does not ask for a new
        // tree.
        bool newTree = true;
        OrderPtr o(ResolveDoctrineAction(holder, k.composition, &newTree));
        // Even the rows of kind 0 must return an order object; an action that makes none is tested
        // separately.
        ASSERT_TRUE(o) << k.what;
        EXPECT_EQ(k.kind, o->m_eOrder) << k.what;
        EXPECT_EQ(k.a, (int32_t)o->m_nValue1) << k.what;
        EXPECT_EQ(k.b, (int32_t)o->m_nValue2) << k.what;
        EXPECT_EQ(k.c, (int32_t)o->m_nValue3) << k.what;
        EXPECT_EQ(k.flags, o->m_uFlags) << k.what;
        // The actors come from the record, not from a default.
        EXPECT_EQ(0x20000000u, o->m_uActors) << k.what;
        EXPECT_FALSE(newTree) << k.what;
        // The holder gave up its record and is done.
        EXPECT_EQ(0u, holder->m_eOrder) << k.what;
        EXPECT_EQ(0, holder->m_nValue1) << k.what;
        // Of these three flags just the done one may be left. A leftover ownership flag would
        // claim a record the holder no longer has.
        EXPECT_EQ(ORDER_DONE, holder->m_uFlags & (ORDER_STARTED | ORDER_DONE | ORDER_OWNS_VALUE1)) << k.what;
        // A plain delete is enough, as the record has left the holder.
        delete holder;
    }
}

TEST_F(OrderFactoryTest, DoctrineActionsOnTheContactAndInTime)
{
    // Conditions on the contact carry their own copy of its snapshot.
    for (int32_t action : { 32, 33, 34 }) {
        AIOrder* holder = Holder(action, 0x40000000u | 600, 0);
        // The kinds do not follow the order of the actions: 32 gives 210, 33 gives 209 and 34
        // gives 227.
        const uint32_t want = action == 32 ? 210 : action == 33 ? 209 : 227;
        // The new-tree pointer may be null when the caller has no use for the answer.
        OrderPtr o(ResolveDoctrineAction(holder, 0, nullptr));
        ASSERT_TRUE(o);
        EXPECT_EQ(want, o->m_eOrder);
        EXPECT_EQ(600, o->m_nValue2);
        // Stops the test here if the word is not an owned pointer, since the next line reads
        // through it.
        ASSERT_TRUE(o->m_uFlags & ORDER_OWNS_VALUE1);
        const AIContactSnapshot* s = (const AIContactSnapshot*)o->m_nValue1;
        EXPECT_EQ(42, s->nTargetId);
        EXPECT_EQ(3, s->nKind);
        EXPECT_FLOAT_EQ(7.0f, s->aMotion[0]);
        delete holder;
    }
    // Unlike the other courses in the table, parameter 8 gives kind 213 and carries a snapshot of
    // the contact instead of its bare id.
    AIOrder* loc = Holder(1, 8, 0);
    OrderPtr course(ResolveDoctrineAction(loc, 0, nullptr));
    EXPECT_EQ(213u, course->m_eOrder);
    EXPECT_TRUE(course->m_uFlags & ORDER_OWNS_VALUE1);
    EXPECT_EQ(42, ((const AIContactSnapshot*)course->m_nValue1)->nTargetId);
    delete loc;

    // A response with a duration is time limited from now; NEW_TREE asks
    // for a fresh tree.
    AIOrder* timed = Holder(2, 0x80000000u | 28, 0, 90);
    bool newTree = false;
    OrderPtr speed(ResolveDoctrineAction(timed, 0, &newTree));
    EXPECT_TRUE(newTree);
    EXPECT_TRUE(speed->m_uFlags & ORDER_TIME_LIMITED);
    EXPECT_FLOAT_EQ(1090.0f, speed->m_fTimeLimit);
    EXPECT_EQ(5, speed->m_nValue2);
    delete timed;

    // Initiative becomes a rules-of-engagement order of its own.
    struct Initiative
    {
        uint32_t param;
        // The codes run downwards, 40 to 42 giving 3 to 1, and an unknown code gives 0. The 3
        // matches what NONE gives in a scenario ROE line.
        uint32_t initiative;
    } initiatives[] = { { 40, 3 }, { 41, 2 }, { 42, 1 }, { 5, 0 } };
    for (const Initiative& k : initiatives) {
        AIOrder* holder = Holder(10, k.param, 0, 30);
        OrderPtr o(ResolveDoctrineAction(holder, 0, nullptr));
        AIOrderROE* roe = dynamic_cast<AIOrderROE*>(o.get());
        ASSERT_TRUE(roe) << k.param;
        EXPECT_EQ(1500u, roe->m_eOrder);
        EXPECT_EQ(k.initiative, roe->m_uInitiative) << k.param;
        // Just the initiative is filled in; the target class stays unset, as with an unknown word
        // in the text.
        EXPECT_EQ(0u, roe->m_uTargetClass);
        EXPECT_EQ(0x20000000u, roe->m_uActors);
        EXPECT_FLOAT_EQ(1030.0f, roe->m_fTimeLimit);
        delete holder;
    }
}

TEST_F(OrderFactoryTest, DoctrineActionsThatMakeNoOrderLeaveTheHolder)
{
    // Action 42 yields no order, so the holder must keep its kind, record and started mark as they
    // were.
    AIOrder* holder = Holder(42, 0, 0);
    EXPECT_EQ(nullptr, ResolveDoctrineAction(holder, 0, nullptr));
    EXPECT_EQ(202u, holder->m_eOrder);
    EXPECT_NE(0, holder->m_nValue1);
    EXPECT_EQ(ORDER_STARTED, holder->m_uFlags & (ORDER_STARTED | ORDER_DONE));
    // The holder still owns its record here, so DeleteTree has to run before the delete.
    holder->DeleteTree();
    delete holder;

    // A holder that was never given a record, and a null holder, are both answered with null.
    AIOrder empty;
    empty.m_eOrder = AI_ORDER_DOCTRINE_ACTION;
    EXPECT_EQ(nullptr, ResolveDoctrineAction(&empty, 0, nullptr));
    EXPECT_EQ(nullptr, ResolveDoctrineAction(nullptr, 0, nullptr));
}
