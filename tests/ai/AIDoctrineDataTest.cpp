// ctest-resource-lock: game-data
// The doctrines shipped with the game: each reads whole and answers the
// situations its side meets the way its captains would.
#include "ai/AIDecisions.h"
#include "ai/AIKeywords.h"
#include "ai/AIOrder.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// These numbers go straight into AIDecisionRequest, so they have to equal what ParseDoctrine
// stores for the same words in the doctrine files. If one drifts, its rows get another chain or
// none.
constexpr uint32_t TRIGGER_INIT_CONTACT_ENEMY = 0x80000002u;
constexpr uint32_t TRIGGER_INIT_CONTACT_SURF_SUB = 0x80000006u;
constexpr uint32_t TRIGGER_INIT_CONTACT_SUB_SUB = 0x80000007u;
constexpr uint32_t TRIGGER_UNEXPECTED_FIRE = 16;
constexpr uint32_t TRIGGER_CON_RESOLVES_ENEMY = 0x4000000Au;
constexpr uint32_t COMP_DESDIV = 0xC0000002u;
constexpr uint32_t COMP_CONVOY = 0xC0000023u;
constexpr uint32_t COMP_SS_UNIT = 0x4000000Du;
constexpr uint32_t COMP_SS_PACK = 0xC000000Cu;
constexpr uint32_t COMP_LLB_UNIT = 0x20000022u;

const char* const kDoctrines[] = { "AlliedEscorts", "AlliedMerchants", "GermanUBoats", "GermanAircraft" };

// False when the file does not open or the reader refuses it. The profile is gone once this
// returns, so what the tests read afterwards has to stand in dec by itself.
bool Read(const char* name, AIDecisions* dec)
{
    PPath folder;
    folder.Set(KV_SOURCE_DIR "/data/Sim/AI", nullptr);
    UFileProfile profile(folder, (std::string(name) + ".DAI").c_str());
    return profile.Open() && dec->ParseDoctrine(&profile);
}

// Which chain a request gets, by the name of the chain's first action.
std::string Answer(AIDecisions& dec, uint32_t trigger, uint32_t composition, int light, int range,
    const AIOrderROE* rules = nullptr)
{
    AIDecisionRequest request;
    request.uTrigger = trigger;
    request.uComposition = composition;
    // The two bits say that byLight and byRange are filled in, so prerequisites on light and range
    // have values to weigh.
    request.uConditions = AIDecisionRequest::LIGHT_VALID | AIDecisionRequest::RANGE_VALID;
    request.byLight = (uint8_t)light;
    request.byRange = (uint8_t)range;
    AIDecisionResult result;
    // No matching answer is turned into text, so a case can expect "(none)" just as it expects a
    // chain.
    if (!dec.Decide(&request, rules, &result))
        return "(none)";
    return result.pChain->m_pszName;
}

TEST(BundledDoctrine, EveryDoctrineReadsWholeAndEveryResponseHasItsChain)
{
    // Filled across the four doctrines and checked after the loop, since no single file has to use
    // every kind.
    std::set<uint32_t> prereqKinds;
    std::set<uint32_t> actionKinds;
    for (const char* name : kDoctrines) {
        SCOPED_TRACE(name);
        AIDecisions dec;
        ASSERT_TRUE(Read(name, &dec));
        EXPECT_NE(dec.m_uPosture, 0u);
        EXPECT_GT(dec.CountChains(), 5);
        EXPECT_GT(dec.CountSituations(), 5);
        for (const AIDoctrineSituation* s = dec.m_pSituations; s; s = s->m_pNext) {
            EXPECT_GT(s->m_nNumCompositions, 0);
            EXPECT_GT(s->m_nNumActions, 0);
            int responses = 0;
            for (const AIDoctrineResponse* r = s->m_pResponses; r; r = r->m_pNext, ++responses) {
                // A response names its chain in the text; a null here means the name led to no
                // chain that was read.
                EXPECT_NE(r->m_pChain, nullptr) << "situation with trigger " << s->m_uTrigger;
                for (const AIDoctrinePrereq* p = r->m_pPrereqs; p; p = p->m_pNext)
                    prereqKinds.insert(p->m_uKind);
            }
            // The stored count has to agree with the length of the list that Decide has to choose
            // from.
            EXPECT_EQ(responses, s->m_nNumActions);
        }
        // Every chain was read to its end: a word the reader did not know
        // would have cut it short, so the chain lengths add up to the
        // action keys of the text.
        int actions = 0;
        // The outer loop goes from chain to chain by their first actions, the inner one along the
        // actions of a single chain.
        for (const AIDoctrineAction* c = dec.m_pChains; c; c = c->m_pNextChain)
            for (const AIDoctrineAction* a = c; a; a = a->m_pNext) {
                actionKinds.insert(a->m_uKind);
                ++actions;
            }
        PPath folder;
        folder.Set(KV_SOURCE_DIR "/data/Sim/AI", nullptr);
        // The file is opened a second time to count keys in the plain text, independent of the
        // doctrine reader being checked.
        UFileProfile profile(folder, (std::string(name) + ".DAI").c_str());
        ASSERT_TRUE(profile.Open());
        int keys = 0;
        char value[256];
        // Sections are numbered without gaps; the first one lacking a Name ends the count.
        for (int s = 1; s <= 128; ++s) {
            const std::string section = "ACTION" + std::to_string(s);
            if (!profile.GetString(section.c_str(), "Name", value, "", sizeof(value)))
                break;
            // The break skips the increment, so a section with Action1 to Action3 stops at k = 4
            // and adds exactly 3. Numbering that skips a key would leave the later ones uncounted.
            for (int k = 1; k <= 16; ++k, ++keys)
                if (!profile.GetString(
                        section.c_str(), ("Action" + std::to_string(k)).c_str(), value, "", sizeof(value)))
                    break;
        }
        EXPECT_EQ(actions, keys);
    }
    // Together the doctrines weigh every kind of prerequisite and use every
    // kind of action.
    for (uint32_t kind = PREREQ_PROB; kind <= PREREQ_RANGE; ++kind)
        EXPECT_EQ(prereqKinds.count(kind), 1u) << "prerequisite kind " << kind;
    // The keyword table ends with an empty name, so a kind added to it fails here until some
    // doctrine uses it.
    for (const AIKeyword* k = g_aActionKinds; k->szName[0]; ++k)
        EXPECT_EQ(actionKinds.count((uint32_t)k->nValue), 1u) << k->szName;
}

TEST(BundledDoctrine, SidesAnswerTheirSituations)
{
    // Only the night attack row passes these rules; the others pass null and are decided on
    // trigger, composition, light and range.
    AIOrderROE hunt; // a wolf pack sent against merchants
    hunt.m_uTargetClass = 4; // MERCHANTS
    hunt.m_uObjective = 1; // DESTROY
    struct
    {
        const char* doctrine;
        uint32_t trigger;
        uint32_t composition;
        int light;
        int range;
        const AIOrderROE* rules;
        // In these rows light runs from 0, dark, to 9, bright: the escorts answer the same surface
        // contact with star shell at 0 and with guns at 9. The rows expecting "(none)" matter as
        // much as the rest, since they catch a situation that matches too widely: a lone boat
        // crash-dives where a pack gets no answer.
        const char* expected;
    } cases[] = {
        { "AlliedEscorts", TRIGGER_INIT_CONTACT_SURF_SUB, COMP_DESDIV, 9, 5, nullptr, "GunAction" },
        { "AlliedEscorts", TRIGGER_INIT_CONTACT_SURF_SUB, COMP_DESDIV, 0, 0, nullptr, "StarShell" },
        { "AlliedEscorts", TRIGGER_UNEXPECTED_FIRE, COMP_DESDIV, 9, 0, nullptr, "HuntSub" },
        { "AlliedEscorts", TRIGGER_INIT_CONTACT_SUB_SUB, COMP_DESDIV, 9, 0, nullptr, "HuntSub" },
        { "AlliedMerchants", TRIGGER_INIT_CONTACT_SURF_SUB, COMP_CONVOY, 9, 0, nullptr, "TurnAway" },
        { "AlliedMerchants", TRIGGER_INIT_CONTACT_SURF_SUB, COMP_CONVOY, 0, 3, nullptr, "Illuminate" },
        { "GermanUBoats", TRIGGER_INIT_CONTACT_ENEMY, COMP_SS_UNIT, 0, 0, &hunt, "NightSurfaceAttack" },
        { "GermanUBoats", TRIGGER_INIT_CONTACT_ENEMY, COMP_SS_UNIT, 9, 0, nullptr, "Shadow" },
        { "GermanUBoats", TRIGGER_INIT_CONTACT_SURF_SUB, COMP_SS_UNIT, 9, 0, nullptr, "Dive" },
        { "GermanUBoats", TRIGGER_CON_RESOLVES_ENEMY, COMP_SS_UNIT, 9, 0, nullptr, "CrashDive" },
        { "GermanUBoats", TRIGGER_CON_RESOLVES_ENEMY, COMP_SS_PACK, 9, 0, nullptr, "(none)" },
        { "GermanAircraft", TRIGGER_INIT_CONTACT_ENEMY, COMP_LLB_UNIT, 9, 0, nullptr, "Reconnoitre" },
        { "GermanAircraft", TRIGGER_INIT_CONTACT_SURF_SUB, COMP_LLB_UNIT, 9, 0, nullptr, "(none)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.doctrine) + " -> " + c.expected);
        // Read afresh for each row, so nothing a decision might leave behind in the doctrine
        // reaches the next row and the rows can stand in any order.
        AIDecisions dec;
        ASSERT_TRUE(Read(c.doctrine, &dec));
        EXPECT_EQ(Answer(dec, c.trigger, c.composition, c.light, c.range, c.rules), c.expected);
    }
}

} // namespace
