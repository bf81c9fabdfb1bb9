/*
 * Checks the root AI object and its helpers: angle and distance maths, flag setters, the saved
 * block, keyword lookup and message delivery. The block tests write a scratch file, through Save
 * or word by word, and let a second object Load it inside a UStateReadScope, which is where a
 * refused block shows. The keyword tests look words up in a hand-made table and in the global
 * ones, and check how those end. The routing test sends through a unit to RecordingAI objects that
 * append to one shared vector, so the order can be checked across receivers.
 */
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIKeywords.h"
#include "ai/AIMessages.h"
#include "ai/AIObject.h"
#include "engine/PFile.h"
#include "engine/RVector3.h"
#include "engine/UStateStream.h"
#include "world/SGeoPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Delivery
{
    // Serves for comparing identity; the log never reads through this pointer.
    const AIObject* to;
    // Integers as wide as a pointer, because senders and parameters may be either plain numbers or
    // addresses.
    intptr_t sender;
    uint32_t id;
    intptr_t param;
};

// An AI object that writes down every message it is given, in one log
// shared by all of them.
class RecordingAI : public AIObject
{
public:
    explicit RecordingAI(std::vector<Delivery>* log)
        : m_log(log)
    {
    }
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_log->push_back({ this, sender, id, param });
    }
    // Borrowed from the test, which must keep the vector alive as long as messages can arrive.
    std::vector<Delivery>* m_log;
};

std::vector<uint8_t> Bytes(const std::string& path)
{
    // Binary mode keeps the bytes as written. A file that cannot be opened gives an empty vector,
    // which the size check of the caller then catches.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

} // namespace

TEST(AIMaths, AngleWrapping)
{
    // The edges matter most: a full turn must come back as 0, while half a turn stays positive
    // under WrapPi instead of flipping to -3.141593. 13.0 holds two whole turns, so 13.0 -
    // 12.566370 = 0.433630 shows that taking off a single turn is not enough; -7.0 likewise needs
    // two added to reach 5.566370.
    struct Case
    {
        float in, twoPi, pi;
    } cases[] = {
        { -0.1f, 6.183185f, -0.1f },
        { 6.283185f, 0.0f, 0.0f },
        { 3.141593f, 3.141593f, 3.141593f },
        { 3.2f, 3.2f, -3.083185f },
        { 13.0f, 0.433630f, 0.433630f },
        { -7.0f, 5.566370f, -0.716815f },
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.twoPi, AIObject::WrapTwoPi(c.in), 2e-6) << c.in;
        EXPECT_NEAR(c.pi, AIObject::WrapPi(c.in), 2e-6) << c.in;
    }
}

class AIGeoMaths : public kvtest::WorldFixture
{
};

TEST_F(AIGeoMaths, HorizontalDistancesAndBearings)
{
    // The height never counts.
    EXPECT_DOUBLE_EQ(25.0, AIObject::DistSq2D(RVector3(1, 100, 1), RVector3(4, -50, 5)));

    const SGeoPosition here(-20.0, 50.0, 0.0);
    // One neighbour in each compass direction. Bearings run clockwise from north in radians, so
    // west is 4.71239 and not -1.5708.
    struct Case
    {
        double lon, lat;
        float bearing;
    } cases[] = {
        { -20.0, 50.1, 0.0f },
        { -19.9, 50.0, 1.5708f },
        { -20.0, 49.9, 3.14159f },
        { -20.1, 50.0, 4.71239f },
    };
    for (const Case& c : cases) {
        const SGeoPosition there(c.lon, c.lat, -100.0);
        EXPECT_NEAR(c.bearing, AIObject::BearingTo(here, there), 2e-3) << c.lon << " " << c.lat;
        // The tolerance is relative, a thousandth of the squared distance, because a tenth of a
        // degree of longitude is shorter here than one of latitude.
        const float d2 = AIObject::GeoDistSq2D(here, there);
        EXPECT_NEAR(here.GetDistanceSquared2D(there), d2, 1e-3 * d2);
        // The tolerance above would let a northward bearing of -0.001 pass; this holds the range
        // to zero and up.
        EXPECT_GE(AIObject::BearingTo(here, there), 0.0f);
    }
}

TEST(AIObjectFlags, EachSetterTouchesOnlyItsFlag)
{
    struct Case
    {
        void (AIObject::*set)(bool);
        uint32_t bit;
    } cases[] = {
        { &AIObject::SetFlag1, 1u },
        { &AIObject::SetFlag2, 2u },
        { &AIObject::SetFlag4, 4u },
        { &AIObject::SetFlag8, 8u },
    };
    for (const Case& c : cases) {
        // Starting from 0 shows that setting adds no other bit, starting from 0xF that clearing
        // takes none away: SetFlag4(false) must leave 0xB.
        for (uint32_t start : { 0u, 0xFu }) {
            AIObject ai;
            ai.m_uFlags = start;
            (ai.*c.set)(true);
            EXPECT_EQ(start | c.bit, ai.GetFlags());
            (ai.*c.set)(false);
            EXPECT_EQ(start & ~c.bit, ai.GetFlags());
        }
    }
    // The defaults answer as the root does.
    AIObject ai;
    // Option 2 is on by default, so a plain AIObject that has a commander saves him inside its own
    // block.
    EXPECT_EQ(2u, ai.m_uOptions);
    EXPECT_FALSE(ai.Query4(1));
    EXPECT_TRUE(ai.Query10(0));
    EXPECT_FALSE(ai.Initialize(nullptr, 0));
    EXPECT_FALSE(ai.LoadOrders(nullptr, nullptr, false));
    // A copy keeps code, flags and options but commands nobody.
    AIObject cmdr;
    ai.m_uClassCode = 7;
    ai.m_uFlags = 9;
    // Differs from the default of 2, so a copy that merely started afresh would be noticed.
    ai.m_uOptions = 3;
    ai.m_pCmdr = &cmdr;
    AIObject copy(ai);
    EXPECT_EQ(7u, copy.GetClassCode());
    EXPECT_EQ(9u, copy.GetFlags());
    EXPECT_EQ(3u, copy.m_uOptions);
    EXPECT_EQ(nullptr, copy.GetCommander());
}

TEST(AIObjectBlock, RoundTripWithAndWithoutCommander)
{
    kvtest::ScratchFolder folder;
    // A block is four 32-bit words: class code, flags, options and a commander marker, 16 bytes in
    // all. A saved commander follows as a second block of the same shape, which makes 32.
    struct Case
    {
        bool withCmdr;
        uint32_t options;
        int size;
    } cases[] = {
        { false, 2, 16 },
        { true, 0, 16 }, // option 2 clear: the commander is not saved with it
        { true, 2, 32 },
    };
    for (const Case& c : cases) {
        AIObject cmdr;
        cmdr.m_uClassCode = 26;
        cmdr.m_uFlags = 8;
        cmdr.m_uOptions = 0;
        AIObject ai;
        ai.m_uClassCode = 3;
        ai.m_uFlags = 5;
        ai.m_uOptions = c.options;
        ai.m_pCmdr = c.withCmdr ? &cmdr : nullptr;
        {
            // The inner scope ends this PFile before Bytes() reads the same path; the size check
            // below counts on everything being written by then.
            PFile f(folder.Path(), "ai.bin");
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            EXPECT_EQ(c.size, ai.Save(&f));
        }
        const std::vector<uint8_t> bytes = Bytes(folder.File("ai.bin"));
        ASSERT_EQ((size_t)c.size, bytes.size());
        // The words are big-endian, so the low byte of the class code 3 comes last in its word.
        EXPECT_EQ(3, bytes[3]);
        // First byte of the marker word at offset 12: 0xFFFFFFFF says that no commander follows, 0
        // that one does.
        EXPECT_EQ(c.size == 16 ? 0xFF : 0x00, bytes[12]);

        AIObject backCmdr;
        AIObject back;
        // Load fills a commander that is already in place and does not make one, so the reader
        // must be linked up beforehand just as the writer was.
        back.m_pCmdr = c.withCmdr ? &backCmdr : nullptr;
        PFile f(folder.Path(), "ai.bin");
        f.Open(FILE_PERM_READ);
        // Load is not handed the scope, yet its failures are read from it, so the scope has to be
        // open before the call.
        UStateReadScope scope(&f);
        EXPECT_EQ(c.size, back.Load(&f));
        EXPECT_FALSE(scope.Failed());
        EXPECT_EQ(3u, back.GetClassCode());
        EXPECT_EQ(5u, back.GetFlags());
        EXPECT_EQ(c.options, back.m_uOptions);
        EXPECT_EQ(c.withCmdr ? &backCmdr : nullptr, back.GetCommander());
        // The commander takes the code 26 when his block was in the file; otherwise he keeps the 0
        // he was built with.
        EXPECT_EQ(c.size == 32 ? 26u : 0u, backCmdr.GetClassCode());
    }
}

TEST(AIObjectBlock, CommanderBlockForAnObjectWithoutOneIsRefused)
{
    kvtest::ScratchFolder folder;
    AIObject cmdr;
    AIObject ai;
    // The default options stay in force, so Save puts this commander into the block; the reader
    // below has nobody to receive him.
    ai.m_pCmdr = &cmdr;
    {
        PFile f(folder.Path(), "ai.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        ai.Save(&f);
    }
    AIObject lacking;
    PFile f(folder.Path(), "ai.bin");
    f.Open(FILE_PERM_READ);
    UStateReadScope scope(&f);
    lacking.Load(&f);
    EXPECT_TRUE(scope.Failed());
    // The refusal must not leave a newly made commander behind.
    EXPECT_EQ(nullptr, lacking.GetCommander());
}

// The options say whether the commander is saved inside the block, and the
// kind decides whether it may be: a block that disagrees with either would
// load into a world that saves otherwise than it was read.
TEST(AIObjectBlock, CommanderMarkerThatDisagreesIsRefused)
{
    kvtest::ScratchFolder folder;
    struct Case
    {
        const char* what;
        uint32_t options; // in the block
        bool carried; // a commander block follows
        // Stands for the kind of the reader: with option 2 clear it only names its commander, and
        // a block claiming option 2 is refused for that reason whether or not a commander follows.
        // That is why the first two cases expect the same text.
        uint32_t kindOptions; // of the AI it is read into
        const char* said;
    } cases[] = {
        { "a commander's block claiming his own", 2, true, 0,
            "commander saved with an AI that only names it" },
        { "the same carrying none", 2, false, 0, "commander saved with an AI that only names it" },
        { "an AI that saves its commander, without him", 2, false, 2,
            "commander missing from the AI block that saves him" },
        { "a commander carried though the options say not", 0, true, 2,
            "commander block in an AI block that does not save him" },
    };
    for (const Case& c : cases) {
        {
            PFile f(folder.Path(), "ai.bin");
            // One file name serves all the cases. Starting without a file means a 16-byte block
            // cannot keep the tail of a 32-byte one written before it.
            if (f.Exists())
                f.Delete();
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            // Written word by word because Save leaves the commander out when option 2 is clear,
            // so it could not produce the last case. The fourth word is the marker, 0 for a
            // commander that follows.
            for (uint32_t word : { 3u, 5u, c.options, c.carried ? 0u : 0xFFFFFFFFu })
                WriteBigEndian32(&f, word);
            if (c.carried)
                for (uint32_t word : { 26u, 8u, 0u, 0xFFFFFFFFu })
                    WriteBigEndian32(&f, word);
        }
        AIObject above;
        AIObject back;
        back.m_uOptions = c.kindOptions;
        // Having a commander matters to the third case: an AI without one may read option 2 with
        // an empty marker, as the round trip shows.
        back.m_pCmdr = &above;
        PFile f(folder.Path(), "ai.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        back.Load(&f);
        ASSERT_TRUE(scope.Failed()) << c.what;
        EXPECT_NE(nullptr, std::strstr(scope.GetError(), c.said)) << c.what << ": " << scope.GetError();
        // Nothing of the block reached the commander above.
        EXPECT_EQ(0u, above.GetClassCode()) << c.what;
    }
}

TEST(AIKeywordLookup, CaseLengthAndMisses)
{
    // A row may fill its whole field, with no terminator.
    AIKeyword table[] = {
        { "WayPt", 1 },
        { "", 24 },
        { "Nothing", 0 },
        { "", -1 },
    };
    // Exactly 24 bytes are copied and no zero follows them within the name, so a lookup that ran
    // on to a terminator would leave the field.
    std::memcpy(table[1].szName, "ABCDEFGHIJKLMNOPQRSTUVWX", 24);
    // Its first row is already the terminator, an empty name with -1, so any search must end at
    // once.
    static const AIKeyword empty[] = { { "", -1 } };
    struct Case
    {
        const AIKeyword* table;
        const char* word;
        // A miss gives -1, while 0 and other negative numbers are real values: "nothing" gives 0,
        // and NEW_TREE is negative as a signed number. Callers therefore have to compare with -1
        // and not test the sign. Words match by the spelling stored in the table, so "Engegement"
        // gives 3 and "Engagement" misses.
        int32_t value;
    } cases[] = {
        { table, "wayPT", 1 },
        { table, "WAYPT", 1 },
        { table, "WayP", -1 },
        { table, "WayPt2", -1 },
        // Only the first 24 characters count.
        { table, "abcdefghijklmnopqrstuvwxYZ", 24 },
        { table, "nothing", 0 },
        { table, "", -1 },
        { table, nullptr, -1 },
        { empty, "WayPt", -1 },
        // The vocabulary: each table answers with its own value.
        { g_aActionKinds, "course", 1 },
        { g_aActionKinds, "Course", 1 },
        { g_aActionKinds, "COURSE", 1 },
        { g_aActionKinds, "DEPTH_CHARGE", 7 },
        { g_aActionParams, "DEPTH_CHARGE", 13 },
        { g_aActionKinds, "FULL_REPORT", -1 },
        { g_aActionParams, "FALSE", 0 },
        { g_aActionParams, "NEW_TREE", (int32_t)0x80000000u },
        { g_aActionParams, "IMMEDIATE", 0x20000000 },
        { g_aPrereqWords, "Prob", 0 },
        { g_aPrereqWords, "Engegement", 3 },
        { g_aPrereqWords, "Engagement", -1 },
        { g_aPrereqWords, "Initiative", 6 },
        { g_aPrereqWords, "None", 183 },
        { g_aTelegraphOrders, "STOP", 0 },
        { g_aTelegraphOrders, "rev_full", 9 },
        { g_aAttackSources, "UNIT", 0 },
        { g_aAttackSources, "db", 1 },
        { g_aBatteries, "DEFAULT", 0 },
        { g_aBatteries, "TORPEDOES", 4 },
        { g_aSituationTriggers, "INIT_CONTACT_SUB_SUB", (int32_t)0x80000007u },
        { g_aSituationTriggers, "RETURN_TF", 23 },
        { g_aCompositions, "CONVOY", (int32_t)0xC0000023u },
        { g_aCompositions, "TB_UNIT", 0x20000011 },
        { g_aActors, "ASW_GROUP", 64 },
        { g_aActors, "ODD", 0x800000 },
        { g_aPostureFlags, "PASSIVE_ON", 8 },
        { g_aGroupStates, "TORP_ATK_RUNNING", 32 },
        { g_aOrderKinds, "waypt", 1 },
        { g_aOrderKinds, "BombDC", 241 },
        { g_aOrderKinds, "UnitInfo", 1501 },
        { g_aFormations, "NO_CHANGE", 24 },
        { g_aFormations, "FORM_AS_ARE", 11 },
        { g_aTargetClasses, "ALL", 8 },
        { g_aEngagementLevels, "RECON", 4 },
        { g_aObjectives, "HIT_AND_RUN", 3 },
        { g_aMovementModes, "EVADE", 4 },
        { g_aInitiativeLevels, "NONE", 3 },
        { g_aEmconModes, "INTERMITTENT", 6 },
        { g_aSensorKinds, "ALL_SENSORS", 70 },
        { g_aSpeedModes, "exact", 2 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, LookupKeyword(c.table, c.word)) << (c.word ? c.word : "(null)");
}

TEST(AIKeywordLookup, TablesEndWithTheirTerminatorAndHoldNoMinusOne)
{
    struct Table
    {
        const AIKeyword* rows;
        // Rows before the terminator. A row added to or dropped from a table has to be matched
        // here.
        int count;
    } tables[] = {
        { g_aSituationTriggers, 25 },
        { g_aCompositions, 24 },
        { g_aActors, 23 },
        { g_aActionKinds, 43 },
        { g_aActionParams, 54 },
        { g_aPrereqWords, 34 },
        { g_aPostureFlags, 4 },
        { g_aGroupStates, 25 },
        { g_aOrderKinds, 27 },
        { g_aFormations, 18 },
        { g_aTargetClasses, 8 },
        { g_aEngagementLevels, 4 },
        { g_aObjectives, 7 },
        { g_aMovementModes, 4 },
        { g_aInitiativeLevels, 3 },
        { g_aEmconModes, 6 },
        { g_aSensorKinds, 6 },
        { g_aBatteries, 5 },
        { g_aAttackSources, 2 },
        { g_aSpeedModes, 2 },
        { g_aTelegraphOrders, 10 },
    };
    for (const Table& t : tables) {
        int n = 0;
        for (; t.rows[n].szName[0]; ++n) {
            // A row holding -1 could not be told from a word that was not found.
            EXPECT_NE(-1, t.rows[n].nValue) << t.rows[n].szName;
            // Every word finds its own row (no earlier row shadows it).
            EXPECT_EQ(t.rows[n].nValue, LookupKeyword(t.rows, t.rows[n].szName)) << t.rows[n].szName;
        }
        EXPECT_EQ(t.count, n) << t.rows[0].szName;
        // The loop stopped at the row with the empty name, so n now points at the terminator
        // itself.
        EXPECT_EQ(-1, t.rows[n].nValue);
    }
    // The rules-of-engagement prerequisite words are their kind's base plus
    // the code of the same word in the rules table.
    struct Pair
    {
        const char* prereq;
        // For example, NONE has the code 3 among the initiative levels and the prerequisite word
        // None is 183, which is 180 + 3. Changing a code in a rules table means changing the
        // prerequisite word with it.
        int base;
        const AIKeyword* table;
        const char* word;
    } pairs[] = {
        { "Screen", 100, g_aTargetClasses, "SCREEN" },
        { "Limited", 120, g_aEngagementLevels, "LIMITED" },
        { "Sneak", 140, g_aObjectives, "SNEAK" },
        { "Conserve", 160, g_aMovementModes, "CONSERVE" },
        { "Permission", 180, g_aInitiativeLevels, "PERMISSION" },
    };
    for (const Pair& p : pairs)
        EXPECT_EQ(p.base + LookupKeyword(p.table, p.word), LookupKeyword(g_aPrereqWords, p.prereq))
            << p.prereq;
}

class AIMessageRouting : public kvtest::WorldFixture
{
};

TEST_F(AIMessageRouting, UnitHandsMessagesToItsAIAndCommanderInOrder)
{
    std::vector<Delivery> log;
    SUnit* unit = MakeTestUnit(UNIT_CAT_SHIP, 1);
    // Made with new and handed to the unit, and the test does not delete it itself. The commander
    // stays on the stack and remains the test's own.
    RecordingAI* ai = new RecordingAI(&log);
    RecordingAI cmdr(&log);
    ai->m_pCmdr = &cmdr;
    unit->SetAIObject(ai);

    int record = 0;
    unit->SendToAI(unit, AIMSG_PLAYER_HELM, 1);
    unit->SendToCommander(&record, AIMSG_HEADING, AIScaled(1.5f));
    unit->SendToAI(nullptr, AIEVT_UNIT_DESTROYED, (intptr_t)&record);
    // Cutting the link makes the fourth send vanish, which leaves three entries, and no pointer to
    // the stack commander remains when the unit is deleted.
    ai->m_pCmdr = nullptr;
    unit->SendToCommander(unit, AIMSG_WAYPOINT_REACHED, 0); // no commander: goes nowhere

    ASSERT_EQ(3u, log.size());
    // The ids are spelled as numbers, so renumbering a message constant fails here. The heading of
    // 1.5 travels as 1.5 * 10000 = 15000, and a null sender arrives as 0.
    const Delivery expected[] = {
        { ai, (intptr_t)unit, 4013u, 1 },
        { &cmdr, (intptr_t)&record, 4021u, 15000 },
        { ai, 0, 1005006u, (intptr_t)&record },
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i].to, log[i].to) << i;
        EXPECT_EQ(expected[i].sender, log[i].sender) << i;
        EXPECT_EQ(expected[i].id, log[i].id) << i;
        EXPECT_EQ(expected[i].param, log[i].param) << i;
    }
    // A pointer parameter travels whole on a 64-bit host.
    EXPECT_EQ(&record, (int*)log[2].param);
    EXPECT_NEAR(1.5f, AIUnscaled(log[1].param), 1e-4);
    // Scaling truncates toward zero.
    EXPECT_EQ(15707, AIScaled(1.5708f));
    EXPECT_EQ(-2500, AIScaled(-0.25f));
    delete unit;
}
