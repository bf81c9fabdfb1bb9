/*
 * Checks how AIDecisions turns doctrine text into chains of actions and situations with weighted
 * responses, how it decides among them, and how it keeps them in a binary cache. The base fixture
 * writes a text to a scratch file, parses it into m_dec and lets the tests walk the resulting
 * linked lists. A decision takes a request with a trigger and a composition, gives back a chain
 * and writes state changes into the request. The cache tests save m_dec to bytes, compare or
 * damage them, and load them into another AIDecisions; the last fixture works with files under a
 * temporarily moved home path.
 */
#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"

#include "ai/AIDecisions.h"
#include "ai/AIOrder.h"
#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "engine/UStateStream.h"
#include "port/PortPath.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// SELF is an actor value, while MAG and IMMEDIATE are bits ORed into an action's first parameter.
// MAG marks a plain number for kinds such as SHADOW and DEPTH, but not for ENGAGE_RANGE:
// "SHADOW,12000,IMMEDIATE" is kept as MAG | IMMEDIATE | 12000.
constexpr uint32_t SELF = 0x80000000u;
constexpr uint32_t MAG = 0x40000000u;
constexpr uint32_t IMMEDIATE = 0x20000000u;
constexpr uint32_t TRIGGER_SHADOW_CONTACT = 17;
constexpr uint32_t TRIGGER_BEGIN_ASW = 21;
constexpr uint32_t COMP_DESDIV = 0xC0000002u;
constexpr uint32_t COMP_SS_UNIT = 0x4000000Du;

// Holds the doctrine under test and the helpers around it. gtest builds a new fixture for each
// test, so nothing carries over between tests; within one test, those that parse repeatedly call
// Clear first.
class DecisionsTest : public ::testing::Test
{
protected:
    // Parses a doctrine text into m_dec.
    bool Parse(const std::string& text)
    {
        // The parser reads through a UFileProfile, so the text has to be on disk before the
        // profile is opened. A later call in the same test writes to the same file name.
        m_folder.Write("test.DAI", text);
        UFileProfile profile(m_folder.Path(), "test.DAI");
        EXPECT_TRUE(profile.Open());
        return m_dec.ParseDoctrine(&profile);
    }
    Bytes SaveBytes(AIDecisions& dec)
    {
        int n = 0;
        Bytes bytes = m_blocks.Save(dec, &n);
        // The size reported by the save must agree with the bytes really produced, so every test
        // that saves also checks this.
        EXPECT_EQ((size_t)n, bytes.size());
        return bytes;
    }
    // Loads bytes into dec; failed tells whether the reading scope saw damage.
    int LoadBytes(AIDecisions& dec, const Bytes& bytes, bool* failed)
    {
        return m_blocks.Load(dec, bytes, failed);
    }
    const AIDoctrineAction* Chain(int index) const
    {
        const AIDoctrineAction* c = m_dec.m_pChains;
        // Running off the end of the list yields null instead of a crash, so a missing chain shows
        // up as a failed assertion, or as length 0 when passed to ChainLength.
        for (int i = 0; c && i < index; ++i)
            c = c->m_pNextChain;
        return c;
    }
    static int ChainLength(const AIDoctrineAction* chain)
    {
        int n = 0;
        for (; chain; chain = chain->m_pNext)
            ++n;
        return n;
    }

    kvtest::ScratchFolder m_folder;
    AIDecisions m_dec;
    kvtest::StateBlockFiles m_blocks;
};

// ---- Actions ---------------------------------------------------------------

struct ActionCase
{
    const char* value;
    uint32_t actors;
    uint32_t kind;
    // Unsigned because the top bits are flags; the parsed field is signed, so the test casts it
    // before comparing.
    uint32_t param1;
    int32_t param2;
};

TEST_F(DecisionsTest, ActionValuesGiveTheParametersOfTheirKind)
{
    // The cases show which items a kind consumes and what it falls back on. The sign of a range or
    // depth is dropped: -5000 and 5000 both give MAG | 5000. A trailing flag is ORed into the
    // first parameter, so 4000 with RANGE23 gives MAG | 4000 | 20. A missing or unknown battery
    // becomes 4, the value of MAIN_BATTERY, in ENGAGE_RANGE and TRACK.
    const ActionCase cases[] = {
        { "SELF,COURSE,AT_CONTACT", SELF, 1, 5, 0 },
        { " ALL , SPEED , FLANK , TRUE ", 0x70000000u, 2, 28 | 0x10000000u, 0 },
        { "GROUPS,DD,FORMATION,LINE_ABREAST,2000", 0x40000001u, 3, 2, 2000 },
        { "SELF,WATCH_CONTACT,AT_CONTACT,600", SELF, 24, 5, 600 },
        { "SELF,COND_RANGE_LESS,5000", SELF, 11, MAG | 5000, 0 },
        { "SELF,COND_RANGE_LESS,-5000,DEPTH_CHARGE", SELF, 11, MAG | 5000, 13 },
        // Any other second item is not consumed: it is read as the flag.
        { "SELF,COND_RANGE_LESS,4000,RANGE23", SELF, 11, MAG | 4000 | 20, 0 },
        { "SELF,COND_RANGE_LESS,MAIN_BATTERY,RANGE23", SELF, 11, 4, 20 },
        { "SELF,SHADOW,12000,IMMEDIATE", SELF, 12, MAG | IMMEDIATE | 12000, 0 },
        { "SELF,DEPTH,PERISCOPE", SELF, 16, 48, 0 },
        { "SELF,DEPTH,-80", SELF, 16, MAG | 80, 0 },
        { "SELF,ENGAGE_RANGE,8000,SEC_BATTERY", SELF, 19, 8000, 5 },
        { "SELF,ENGAGE_RANGE,8000", SELF, 19, 8000, 4 },
        { "SELF,ENGAGE_PARMS,LAUNCH_UNMASKED,ASSIGN_TGTS,TORP_BATTERY", SELF, 20, 25 | 26, 6 },
        { "SELF,TRACK,SEC_BATTERY,300", SELF, 25, 5, 300 },
        { "SELF,TRACK,NONSENSE,300", SELF, 25, 4, 300 },
        { "SELF,DD_MAJOR_ATTACK1,TORP_BATTERY,WEDGE", SELF, 27, 6, 5 },
        // A second item that is no formation is not consumed: it is the flag.
        { "SELF,DD_MAJOR_ATTACK1,MAIN_BATTERY,IMMEDIATE", SELF, 27, 4 | IMMEDIATE, 1 },
        { "SELF,DD_MAJOR_ATTACK1,MAIN_BATTERY", SELF, 27, 4, 0 },
        { "SELF,CHANGE_ACTION,ATTACKING", SELF, 36, 7, 0 },
        { "SELF,CHANGE_SUBACTION,NONSENSE", SELF, 37, 4, 0 },
        // Kinds without argument skip the item in its place.
        { "SELF,INITIATE_ASW,ANY,NEW_TREE", SELF, 23, 0x80000000u, 0 },
        { "SELF,INITIATE_ASW,NEW_TREE", SELF, 23, 0, 0 },
        { "UNITS,ODD,EMCON,RADIO_SILENT", 0x20800000u, 9, 37, 0 },
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.value);
        // Clearing first makes Chain(0) the chain of this case and not one left by the case
        // before.
        m_dec.Clear();
        ASSERT_TRUE(Parse(std::string("[ACTION1]\nName = A\nAction1 = ") + c.value + "\n"));
        const AIDoctrineAction* a = Chain(0);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->m_uActors, c.actors);
        EXPECT_EQ(a->m_uKind, c.kind);
        EXPECT_EQ((uint32_t)a->m_nParam1, c.param1);
        EXPECT_EQ(a->m_nParam2, c.param2);
        EXPECT_STREQ(a->m_pszName, "A");
    }
}

TEST_F(DecisionsTest, ChainsEndAtTheirLimitsAndAtWordsTheyCannotUse)
{
    std::string text;
    // Both counts go past their limits on purpose: 130 sections leave 128 chains, and 17 actions
    // leave 16. Chain(127) is therefore the last one kept, and it must be as complete as the
    // first.
    for (int s = 1; s <= 130; ++s) {
        text += "[ACTION" + std::to_string(s) + "]\nName = Chain" + std::to_string(s) + "\n";
        for (int a = 1; a <= 17; ++a)
            text += "Action" + std::to_string(a) + " = SELF,COURSE,AT_CONTACT\n";
    }
    ASSERT_TRUE(Parse(text));
    EXPECT_EQ(m_dec.CountChains(), 128);
    EXPECT_EQ(ChainLength(Chain(0)), 16);
    EXPECT_EQ(ChainLength(Chain(127)), 16);

    // The bad line is always Action2, between two good ones. Length 1 shows that reading stops
    // there and Action3 is lost as well; a parser that merely skipped the line would give 2.
    struct
    {
        const char* second;
        int length;
    } ends[] = {
        { "COURSE,AT_CONTACT", 1 }, // no actor
        { "SELF,STEER,AT_CONTACT", 1 }, // no such kind
        { "SELF,SPEED,FLANK", 3 },
    };
    for (const auto& e : ends) {
        SCOPED_TRACE(e.second);
        m_dec.Clear();
        ASSERT_TRUE(Parse(std::string("[ACTION1]\nName = A\nAction1 = SELF,COURSE,AT_CONTACT\nAction2 = ")
            + e.second + "\nAction3 = SELF,SPEED,FULL\n"));
        EXPECT_EQ(ChainLength(Chain(0)), e.length);
    }

    // A section without a name ends the chains; a numbering gap too.
    m_dec.Clear();
    // ACTION3 is well formed, yet the count stays 1, because the nameless ACTION2 stops the
    // reading instead of being passed over.
    ASSERT_TRUE(Parse("[ACTION1]\nName = A\nAction1 = SELF,CANCEL\n[ACTION2]\nAction1 = SELF,CANCEL\n"
                      "[ACTION3]\nName = C\nAction1 = SELF,CANCEL\n"));
    EXPECT_EQ(m_dec.CountChains(), 1);
}

TEST_F(DecisionsTest, LongValuesAndNamesAreCutSafely)
{
    const std::string longName(200, 'N');
    const std::string longItem(200, 'X');
    // "SELF,COURSE," takes 12 characters, so a value cut at 127 keeps 115 of the 200 X's and
    // nothing after them. Action2 begins with the long item, which is no actor, and so ends the
    // chain after one action.
    ASSERT_TRUE(Parse("[POSTURE]\nPosture1 = " + longItem + "\n[ACTION1]\nName = " + longName
        + "\nAction1 = SELF,COURSE," + longItem + ",IMMEDIATE\nAction2 = " + longItem + ",SELF,COURSE\n"));
    const AIDoctrineAction* a = Chain(0);
    ASSERT_NE(a, nullptr);
    // Building a std::string from the name stops at its terminator, so this checks the cut length
    // and that the stored name is properly ended.
    EXPECT_EQ(std::string(a->m_pszName), std::string(DOCTRINE_NAME_LENGTH, 'N'));
    // The item too long to be a word looks up as no word; the value is cut
    // at 127 characters, so the flag behind it is gone.
    EXPECT_EQ(a->m_nParam1, -1);
    EXPECT_EQ(ChainLength(a), 1);
}

TEST_F(DecisionsTest, FindActionChainMatchesAnyActionNameIgnoringCase)
{
    // A null first argument starts a new chain; passing an existing action, as for inner, appends
    // to that action's chain.
    AIDoctrineAction* first = m_dec.AddAction(nullptr, "Screen", 1, SELF, 0, 0);
    AIDoctrineAction* second = m_dec.AddAction(nullptr, "Attack", 2, SELF, 0, 0);
    AIDoctrineAction* inner = m_dec.AddAction(second, nullptr, 3, SELF, 0, 0);
    ASSERT_TRUE(inner->SetName("Follow"));
    // The refused empty name must leave the old one in place, as the lookup of "follow" below
    // relies on it.
    EXPECT_FALSE(inner->SetName(""));
    EXPECT_EQ(m_dec.FindActionChain("SCREEN"), first);
    EXPECT_EQ(m_dec.FindActionChain("attack"), second);
    // The name belongs to the second action of the chain, but the lookup returns the head, since a
    // response has to run a chain from its start.
    EXPECT_EQ(m_dec.FindActionChain("follow"), second);
    EXPECT_EQ(m_dec.FindActionChain("Retire"), nullptr);
    EXPECT_EQ(m_dec.FindActionChain(nullptr), nullptr);
    EXPECT_EQ(first->m_pNextChain, second);
    EXPECT_EQ(second->m_pNext, inner);
}

// ---- Situations and prerequisites -----------------------------------------

const char* const kChains = "[ACTION1]\nName = Evade\nAction1 = SELF,COURSE,AWAY_CONTACT\n"
                            "Action2 = SELF,CHANGE_ACTION,EVADE\nAction3 = SELF,CHANGE_SUBACTION,SHADOWING\n"
                            "[ACTION2]\nName = Attack\nAction1 = SELF,COURSE,AT_CONTACT\n"
                            "[ACTION3]\nName = Ignore\nAction1 = SELF,NO_ACTION\n";

TEST_F(DecisionsTest, SituationsSkipAndStopAsTheTextSays)
{
    ASSERT_TRUE(Parse(std::string(kChains)
        + "[POSTURE]\nPosture1 = SURFACE_RADAR_ON\nPosture2 = WHATEVER\nPosture3 = SONAR_ON\n"
          "[SITUATION1]\nTrigger = NO_SUCH_TRIGGER\nComp = DESDIV\nAction1 = Attack\n"
          "[SITUATION2]\nTrigger = BEGIN_ASW\nAction1 = Attack\n"
          "[SITUATION3]\nTrigger = BEGIN_ASW\nComp = FLEET, DESDIV ,SS_UNIT\nAction1 = Evade\n"
          "PreReq1.1 = 10,Prob,30\nPreReq1.2 = 5,Targeting,Submarines\nPreReq1.3 = 5,Movement,Nonsense\n"
          "PreReq1.4 = 7,Light,1\nPreReq1.5 = 3,Default,99\nPreReq1.6 = 2,Capital,9\n"
          "PreReq1.7 = 2,Bogus\nPreReq1.8 = 1,Default\n"
          "Action2 = Attack\nPreReq2.1 = 4,Range\nAction3 = Nowhere\nPreReq3.1 = 1,Default\nAction4 = "
          "Attack\n"
          "[SITUATION4]\nTrigger = SHADOW_CONTACT\nComp = NOTHING_KNOWN\nAction1 = Attack\n"
          "[SITUATION5]\nTrigger = SHADOW_CONTACT\nComp = DESDIV\nAction1 = Attack\n"));
    // The unknown Posture2 adds no bit and does not stop the list, so Posture3 still counts: 2 | 4
    // = 6.
    EXPECT_EQ(m_dec.m_uPosture, 2u | 4u);
    // Situations 1 and 2 are skipped; 4 is added without compositions and
    // stops the reading, so 5 is never read.
    ASSERT_EQ(m_dec.CountSituations(), 2);
    const AIDoctrineSituation* s = m_dec.m_pSituations;
    EXPECT_EQ(s->m_uTrigger, TRIGGER_BEGIN_ASW);
    // FLEET is dropped from the list without ending it, and the blanks around DESDIV are ignored,
    // which leaves two of the three items.
    ASSERT_EQ(s->m_nNumCompositions, 2);
    EXPECT_EQ(s->m_pnCompositions[0], COMP_DESDIV);
    EXPECT_EQ(s->m_pnCompositions[1], COMP_SS_UNIT);
    // The unknown name ends the responses; its response stays, without a chain.
    EXPECT_EQ(s->m_nNumActions, 3);
    const AIDoctrineResponse* r = s->m_pResponses;
    EXPECT_EQ(r->m_pChain, m_dec.FindActionChain("Evade"));
    // The third response was added before its name failed to resolve, so it counts among the three
    // but gets no prerequisites; the valid Action4 after it is not read.
    EXPECT_EQ(r->m_pNext->m_pChain, m_dec.FindActionChain("Attack"));
    EXPECT_EQ(r->m_pNext->m_pNext->m_pChain, nullptr);
    EXPECT_EQ(r->m_pNext->m_pNext->CountPrereqs(), 0);

    struct
    {
        int32_t weight;
        uint32_t kind;
        int32_t value;
    } expected[] = { { 10, 0, 30 }, { 5, 2, 105 }, { 5, 5, 0 }, { 7, 7, 1 }, { 3, 1, 0 }, { 2, 101, 0 } };
    // Prerequisites keep the order of the text. An unknown value word becomes 0
    // (Movement,Nonsense), and a number after a kind that takes none is dropped (Default,99 gives
    // 0). Capital is accepted as a kind of its own, 101. PreReq1.7 is unknown and ends the list,
    // so the valid PreReq1.8 is missing.
    const AIDoctrinePrereq* p = r->m_pPrereqs;
    for (const auto& e : expected) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->m_nWeight, e.weight);
        EXPECT_EQ(p->m_uKind, e.kind);
        EXPECT_EQ(p->m_nValue, e.value);
        EXPECT_EQ(p->m_nReserved, 0);
        p = p->m_pNext;
    }
    EXPECT_EQ(p, nullptr); // the unknown kind ended them
    EXPECT_EQ(r->m_pNext->m_pPrereqs->m_uKind, PREREQ_RANGE);
    EXPECT_EQ(s->m_pNext->m_uTrigger, TRIGGER_SHADOW_CONTACT);
    EXPECT_EQ(s->m_pNext->m_nNumCompositions, 0);
}

struct DecideCase
{
    const char* name;
    const char* prereqs1; // PreReq lines of the "Evade" response
    const char* prereqs2; // of the "Attack" response
    // Says which of the two bytes below are known: bit 1 for light, bit 2 for range. With
    // conditions 1 a range of 4 is ignored, and with 2 a light of 9 counts as dark.
    uint32_t conditions;
    uint8_t light;
    uint8_t range;
    // Without rules Decide gets null, and a prerequisite such as Targeting cannot hold.
    bool withRules;
    const char* expected; // name of the chosen chain
};

TEST_F(DecisionsTest, DecisionsWeighTheirPrerequisites)
{
    // A response scores the sum of the weights of those prerequisites that hold, and must beat 0
    // and every earlier response to be chosen; otherwise the first one stands. So -1 against -5
    // still gives "Evade". In "rules match" the positive weights of "Attack" come to 6 at most; if
    // Initiative,Full held, its -10 would bring that to -4, below the 1 of "Evade".
    const DecideCase cases[] = {
        { "no score above 0 takes the first", "", "", 0, 0, 0, false, "Evade" },
        { "default", "PreReq1.1 = 1,Default\n", "PreReq2.1 = 2,Default\n", 0, 0, 0, false, "Attack" },
        { "equal scores keep the earlier", "PreReq1.1 = 2,Default\n", "PreReq2.1 = 2,Default\n", 0, 0, 0,
            false, "Evade" },
        { "negative weights", "PreReq1.1 = -5,Default\n", "PreReq2.1 = -1,Default\n", 0, 0, 0, false,
            "Evade" },
        { "dark wants light 0", "PreReq1.1 = 5,Light,1\n", "PreReq2.1 = 3,Light,0\n", 1, 0, 0, false,
            "Evade" },
        { "daylight", "PreReq1.1 = 5,Light,1\n", "PreReq2.1 = 3,Light,0\n", 1, 9, 0, false, "Attack" },
        { "light byte ignored without its flag", "PreReq1.1 = 5,Light,1\n", "PreReq2.1 = 3,Light,0\n", 2, 9,
            0, false, "Evade" },
        { "range known", "PreReq1.1 = 1,Default\n", "PreReq2.1 = 3,Range\n", 2, 0, 4, false, "Attack" },
        { "range unknown", "PreReq1.1 = 1,Default\n", "PreReq2.1 = 3,Range\n", 1, 0, 4, false, "Evade" },
        { "rules match", "PreReq1.1 = 1,Default\n",
            "PreReq2.1 = 1,Targeting,Submarines\nPreReq2.2 = 1,Engegement,Stealthy\n"
            "PreReq2.3 = 1,Objectives,Harass\nPreReq2.4 = 1,Movement,Evade\nPreReq2.5 = -10,Initiative,Full\n"
            "PreReq2.6 = 2,Initiative,None\n",
            0, 0, 0, true, "Attack" },
        { "rules absent", "PreReq1.1 = 1,Default\n", "PreReq2.1 = 5,Targeting,Submarines\n", 0, 0, 0, false,
            "Evade" },
        { "a value word never holds", "PreReq1.1 = 1,Default\n", "PreReq2.1 = 5,Submarines\n", 0, 0, 0, true,
            "Evade" },
        { "prob 0 always holds", "PreReq1.1 = 1,Default\n", "PreReq2.1 = 5,Prob,0\n", 0, 0, 0, false,
            "Attack" },
        { "prob 100 never holds", "PreReq1.1 = 1,Default\n", "PreReq2.1 = 5,Prob,100\n", 0, 0, 0, false,
            "Evade" },
    };
    AIOrderROE rules;
    rules.m_uTargetClass = 5;
    rules.m_uEngagement = 2;
    rules.m_uObjective = 4;
    rules.m_uSpeedMode = 4;
    rules.m_uInitiative = 3;
    for (const DecideCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_dec.Clear();
        ASSERT_TRUE(
            Parse(std::string(kChains) + "[SITUATION1]\nTrigger = BEGIN_ASW\nComp = DESDIV\nAction1 = Evade\n"
                + c.prereqs1 + "Action2 = Attack\n" + c.prereqs2));
        AIDecisionRequest request;
        request.uComposition = COMP_DESDIV;
        request.uTrigger = TRIGGER_BEGIN_ASW;
        request.uConditions = c.conditions;
        request.byLight = c.light;
        request.byRange = c.range;
        AIDecisionResult result;
        ASSERT_TRUE(m_dec.Decide(&request, c.withRules ? &rules : nullptr, &result));
        EXPECT_EQ(result.pChain, m_dec.FindActionChain(c.expected));
        // The result carries the response as well as its chain, and the two must belong together.
        EXPECT_EQ(result.pResponse->m_pChain, result.pChain);
    }
}

TEST_F(DecisionsTest, DecisionsReportStateChangesAndFailWhereTheyMust)
{
    ASSERT_TRUE(Parse(std::string(kChains)
        + "[SITUATION1]\nTrigger = BEGIN_ASW\nComp = DESDIV\nAction1 = Evade\n"
          "[SITUATION2]\nTrigger = BEGIN_ASW\nComp = DESDIV,SS_UNIT\nAction1 = Attack\n"
          "[SITUATION3]\nTrigger = SHADOW_CONTACT\nComp = SS_UNIT\nAction1 = Ignore\n"));
    AIDecisionRequest request;
    request.uComposition = COMP_DESDIV;
    request.uTrigger = TRIGGER_BEGIN_ASW;
    AIDecisionResult result;
    ASSERT_TRUE(m_dec.Decide(&request, nullptr, &result));
    // DESDIV is listed in situations 1 and 2; the search stops at the first match and does not
    // weigh responses across situations.
    EXPECT_EQ(result.pChain, m_dec.FindActionChain("Evade")); // the first situation wins
    // The chain's CHANGE_ACTION and CHANGE_SUBACTION are reported through the request itself:
    // EVADE is 13 and SHADOWING is 9.
    EXPECT_EQ(request.nChangedAction, 13);
    EXPECT_EQ(request.nChangedSubAction, 9);

    request.uComposition = COMP_SS_UNIT;
    ASSERT_TRUE(m_dec.Decide(&request, nullptr, &result));
    EXPECT_EQ(result.pChain, m_dec.FindActionChain("Attack"));
    // The same request object is used again, still holding 13 and 9. The "Attack" chain changes no
    // state, so Decide has to reset both to 0, or the caller would act on an old change.
    EXPECT_EQ(request.nChangedAction, 0);
    EXPECT_EQ(request.nChangedSubAction, 0);

    request.uTrigger = TRIGGER_SHADOW_CONTACT; // matched, but its chain does nothing
    EXPECT_FALSE(m_dec.Decide(&request, nullptr, &result));
    request.uTrigger = 25; // no situation for it
    EXPECT_FALSE(m_dec.Decide(&request, nullptr, &result));

    AIDecisions empty;
    EXPECT_FALSE(empty.Decide(&request, nullptr, &result));
}

TEST_F(DecisionsTest, ProbabilityPrerequisiteHoldsInItsShareOfDecisions)
{
    ASSERT_TRUE(Parse(std::string(kChains)
        + "[SITUATION1]\nTrigger = BEGIN_ASW\nComp = DESDIV\nAction1 = Evade\nPreReq1.1 = 1,Default\n"
          "Action2 = Attack\nPreReq2.1 = 2,Prob,30\n"));
    // The seed is fixed to make the count repeatable, and the generator is reset at the end so
    // that later tests do not inherit the sequence.
    SeedRandom(1234);
    int attacks = 0;
    for (int i = 0; i < 2000; ++i) {
        AIDecisionRequest request;
        request.uComposition = COMP_DESDIV;
        request.uTrigger = TRIGGER_BEGIN_ASW;
        AIDecisionResult result;
        ASSERT_TRUE(m_dec.Decide(&request, nullptr, &result));
        attacks += result.pChain == m_dec.FindActionChain("Attack");
    }
    // Prob,30 holds in about 70 percent of decisions, not 30, in line with Prob,0 always holding
    // and Prob,100 never. When it holds, "Attack" scores 2 against 1; when not, it scores 0 and
    // loses. That makes about 1400 of 2000, with a margin of 100 either way.
    EXPECT_GT(attacks, 1300);
    EXPECT_LT(attacks, 1500);
    ResetRandom();
}

// ---- The cache -------------------------------------------------------------

Bytes Words(std::initializer_list<uint32_t> words)
{
    Bytes b;
    // Writes each word with its high byte first, whatever the machine's own order: 129 becomes 00
    // 00 00 81.
    for (uint32_t w : words)
        for (int s = 24; s >= 0; s -= 8)
            b.push_back((uint8_t)(w >> s));
    return b;
}

void Append(Bytes& to, const Bytes& more)
{
    to.insert(to.end(), more.begin(), more.end());
}

void AppendText(Bytes& to, const char* text)
{
    // Adds neither a length nor a terminator; the caller has to put the length as the last word
    // before the text.
    to.insert(to.end(), text, text + std::strlen(text));
}

TEST_F(DecisionsTest, CacheHasItsExactFormAndDropsPrerequisites)
{
    ASSERT_TRUE(
        Parse("[POSTURE]\nPosture1 = AIR_RADAR_ON\n"
              "[ACTION1]\nName = Go\nAction1 = SELF,COURSE,AT_CONTACT\nAction2 = SELF,SPEED,FLANK,IMMEDIATE\n"
              "[SITUATION1]\nTrigger = BEGIN_ASW\nComp = DESDIV,SS_UNIT\nAction1 = Go\n"
              "PreReq1.1 = 5,Default\nAction2 = Missing\n"));
    // The doctrine text sets no duration, so one is put in by hand to see a nonzero value pass
    // through the cache.
    m_dec.m_pSituations->m_pResponses->m_nDuration = 90;
    // Four header words are followed by the posture, the chain count and the action count. An
    // action is five words, beginning with its kind and ending with its name's length, then the
    // name if there is one; the second action has none, hence its final 0.
    Bytes expected = Words({ 0, 0, 2, 0xFFFFFFFFu, 1, 1, 2, 1, 0, SELF, 5, 2 });
    AppendText(expected, "Go");
    Append(expected, Words({ 2, 0, SELF, 28 | IMMEDIATE, 0 }));
    // After a situation's compositions comes the response count, then for each response its
    // duration and a marker. Marker 0 means that a chain name follows, here "Go"; 0xFFFFFFFF means
    // no chain, as for "Missing", and nothing follows.
    Append(expected, Words({ 1, TRIGGER_BEGIN_ASW, 2, COMP_DESDIV, COMP_SS_UNIT, 2, 90, 0, 2 }));
    AppendText(expected, "Go");
    Append(expected, Words({ 0, 0xFFFFFFFFu }));
    const Bytes bytes = SaveBytes(m_dec);
    EXPECT_EQ(bytes, expected);

    AIDecisions back;
    // Starts as true so that the check below passes only if the load really reports success.
    bool failed = true;
    EXPECT_EQ(LoadBytes(back, bytes, &failed), (int)bytes.size());
    EXPECT_FALSE(failed);
    EXPECT_EQ(SaveBytes(back), bytes);
    EXPECT_EQ(back.m_uPosture, 1u);
    const AIDoctrineResponse* r = back.m_pSituations->m_pResponses;
    // The cache holds the chain's name, not a pointer, so loading has to link the response to the
    // chain in the new object.
    EXPECT_EQ(r->m_pChain, back.FindActionChain("go"));
    EXPECT_EQ(r->m_nDuration, 90);
    EXPECT_EQ(r->m_pPrereqs, nullptr);
    EXPECT_EQ(r->m_pNext->m_pChain, nullptr);
}

TEST_F(DecisionsTest, FromTheCacheEveryDecisionTakesTheFirstResponse)
{
    ASSERT_TRUE(Parse(std::string(kChains)
        + "[SITUATION1]\nTrigger = BEGIN_ASW\nComp = DESDIV\nAction1 = Evade\n"
          "Action2 = Attack\nPreReq2.1 = 5,Default\n"));
    // Both copies have the same responses, but the cached one has lost the weight of 5 on
    // "Attack". There both score 0, and the first response, "Evade", is taken.
    AIDecisions cached;
    bool failed = true;
    LoadBytes(cached, SaveBytes(m_dec), &failed);
    ASSERT_FALSE(failed);
    for (AIDecisions* dec : { &m_dec, &cached }) {
        AIDecisionRequest request;
        request.uComposition = COMP_DESDIV;
        request.uTrigger = TRIGGER_BEGIN_ASW;
        AIDecisionResult result;
        ASSERT_TRUE(dec->Decide(&request, nullptr, &result));
        EXPECT_EQ(result.pChain, dec->FindActionChain(dec == &m_dec ? "Attack" : "Evade"));
    }
}

TEST_F(DecisionsTest, DamagedCachesAreRefused)
{
    ASSERT_TRUE(Parse(std::string(kChains)
        + "[SITUATION1]\nTrigger = BEGIN_ASW\nComp = DESDIV\nAction1 = Evade\nAction2 = Attack\n"));
    // The chain sizes follow from the format: 4 bytes for the count, 20 per action, plus the name.
    // "Evade" has three actions, 4 + 60 + 5 = 69; "Attack" and "Ignore" have one each, 4 + 20 + 6
    // = 30. So the situations start at 24 + 129 = 153. Changing kChains moves this offset.
    const Bytes good = SaveBytes(m_dec);
    // Offsets: header 16, posture 4, chain count at 20, first chain's action
    // count at 24, its first action's name length at 44; the situations
    // follow the three chains (69, 30 and 30 bytes) at 153.
    auto patched = [&](size_t at, uint32_t word) {
        // Works on a copy, so each case has exactly one word changed and good stays intact for the
        // next.
        Bytes b = good;
        const Bytes w = Words({ word });
        std::copy(w.begin(), w.end(), b.begin() + (long)at);
        return b;
    };
    const size_t situations = 153;
    struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        { "commander link announced", patched(12, 0) },
        { "too many chains", patched(20, 129) },
        { "chain count past the bytes", patched(20, 100) },
        { "empty chain", patched(24, 0) },
        { "too many actions", patched(24, 17) },
        { "name too long", patched(44, 64) },
        { "name past the end", patched(44, 60) },
        { "too many situations", patched(situations, 129) },
        { "too many compositions", patched(situations + 8, 33) },
        { "bad response marker", patched(situations + 24, 7) },
        { "truncated", Bytes(good.begin(), good.end() - 3) },
    };
    // Makes sure the offset really points at the situation count, 1 here; otherwise the cases
    // built on it would damage some other word and could pass for the wrong reason.
    ASSERT_EQ(Words({ 1 }), Bytes(good.begin() + (long)situations, good.begin() + (long)situations + 4));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AIDecisions dec;
        bool failed = false;
        EXPECT_EQ(LoadBytes(dec, c.bytes, &failed), -1);
        EXPECT_TRUE(failed);
        // A refused cache must leave nothing half loaded: even chains read before the damage was
        // met have to be gone.
        EXPECT_EQ(dec.m_pChains, nullptr);
        EXPECT_EQ(dec.m_pSituations, nullptr);
    }
}

// ---- Files -----------------------------------------------------------------

class DoctrineFilesTest : public DecisionsTest
{
protected:
    void SetUp() override
    {
        // The home path is a global shared with other tests, so it is saved before being changed
        // and put back in TearDown.
        m_savedHome = g_pathHome;
        std::filesystem::create_directories(m_folder.Dir() + "/game/Sim/AI");
        g_pathHome.Set((m_folder.Dir() + "/game/Sim").c_str(), nullptr);
    }
    void TearDown() override { g_pathHome = m_savedHome; }
    std::string InstallAI() const { return m_folder.Dir() + "/game/Sim/AI/"; }
    std::string CacheAI() const
    {
        // Works on a copy, because ToSubFolder changes the path it is called on and the global has
        // to stay as it is. An empty result means that no cache folder was obtained, so callers
        // check for that before adding a file name.
        PPath folder = g_pathHome;
        folder.ToSubFolder("AI");
        PPath cache;
        return UFileProfile::GetCacheFolder(folder, &cache, false) ? cache.GetText() : std::string();
    }
    void WriteInstall(const std::string& name, const std::string& text) const
    {
        m_folder.Write("game/Sim/AI/" + name, text);
    }
    PPath m_savedHome;
};

TEST_F(DoctrineFilesTest, ParsingWritesTheCacheToTheUsersCacheFolder)
{
    WriteInstall("Escort.DAI",
        std::string(kChains)
            + "[SITUATION1]\nTrigger = BEGIN_ASW\nComp = DESDIV\nAction1 = Evade\nAction2 = Attack\n"
              "PreReq2.1 = 5,Default\n");
    ASSERT_TRUE(m_dec.LoadDoctrineFiles("Escort", true));
    // The second argument asks for the cache to be written. It must land in the user's cache
    // folder and leave the install tree untouched, with no temporary file remaining beside it.
    EXPECT_FALSE(std::filesystem::exists(InstallAI() + "Escort.bai"));
    const std::string cache = CacheAI();
    ASSERT_FALSE(cache.empty());
    // Finding the prefix at position 0 is a starts-with test.
    EXPECT_EQ(cache.rfind(port::CacheFolder(), 0), 0u);
    ASSERT_TRUE(std::filesystem::exists(cache + "Escort.bai"));
    EXPECT_FALSE(std::filesystem::exists(cache + "Escort.bai.tmp"));
    // Saving drops prerequisites only from the file; the doctrine in memory keeps them.
    EXPECT_EQ(m_dec.m_pSituations->m_pResponses->m_pNext->CountPrereqs(), 1);

    // With the text gone, the cache stands in (without prerequisites).
    std::filesystem::remove(InstallAI() + "Escort.DAI");
    AIDecisions fromCache;
    ASSERT_TRUE(fromCache.LoadDoctrineFiles("Escort", false));
    EXPECT_EQ(fromCache.CountChains(), 3);
    EXPECT_EQ(fromCache.m_pSituations->m_pResponses->m_pNext->CountPrereqs(), 0);
    // This folder is outside the install tree of the test, so it is removed here; a leftover
    // Escort.bai could stand in for a missing text in a later run.
    std::filesystem::remove_all(cache);
}

TEST_F(DoctrineFilesTest, TheTextIsPreferredAndBadNamesOrFilesAreRefused)
{
    WriteInstall("Pack.DAI",
        std::string(kChains)
            + "[SITUATION1]\nTrigger = BEGIN_ASW\nComp = SS_UNIT\n"
              "Action1 = Evade\nPreReq1.1 = 1,Default\n");
    ASSERT_TRUE(m_dec.LoadDoctrineFiles("Pack", false));
    // A prerequisite can only have come from the text, as the cache stores none.
    EXPECT_EQ(m_dec.m_pSituations->m_pResponses->CountPrereqs(), 1);
    EXPECT_TRUE(CacheAI().empty() || !std::filesystem::exists(CacheAI() + "Pack.bai"));

    // A doctrine name must be a plain file name: separators of either kind, an empty name and a
    // leading dot are refused, whether or not a cache is to be written.
    for (const char* name : { "../Pack", "AI/Pack", "..\\Pack", "/tmp/Pack", "", ".hidden" }) {
        SCOPED_TRACE(name);
        AIDecisions dec;
        EXPECT_FALSE(dec.LoadDoctrineFiles(name, false));
        EXPECT_FALSE(dec.LoadDoctrineFiles(name, true));
    }
    EXPECT_FALSE(m_dec.LoadDoctrineFiles(nullptr, false));

    // A missing doctrine, and a damaged cache in the install tree.
    AIDecisions none;
    EXPECT_FALSE(none.LoadDoctrineFiles("Nobody", false));
    EXPECT_FALSE(none.LoadDoctrineFiles("Nobody", true));
    // The explicit length of 9 keeps the four leading zero bytes; without it the string would end
    // at the first one. Nine bytes do not even fill the 16-byte header.
    WriteInstall("Broken.BAI", std::string("\0\0\0\0short", 9));
    EXPECT_FALSE(none.LoadDoctrineFiles("Broken", false));
    EXPECT_EQ(none.m_pChains, nullptr);
}

} // namespace
