// The rows, texts and outcome of the results screens.
#include "sim/results/CResultsTable.h"

#include "sim/game/CResults.h"
#include "support/LogReset.h"
#include "world/SWorld.h"
#include "wwii/WWIISWorld.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The screen's texts as the bundled layout words them, by number.
UStringList LayoutTexts()
{
    // Every text starts as "-", so a number that the lines below leave out shows up in a row as a
    // dash instead of as an empty cell. The array index is the text's number, and the tests
    // further down rely on these numbers.
    std::vector<std::string> t(RESULTS_TEXT_CNT, "-");
    t[0] = "Total";
    t[1] = "Achieved";
    t[2] = "Not achieved";
    t[3] = "Keep %d%% of our forces afloat";
    t[4] = "Keep %d%% of our %s afloat";
    t[5] = "Bring %s through";
    t[6] = "Destroy %d%% of the enemy forces";
    t[7] = "Destroy the enemy's %s";
    t[8] = "Sink %s";
    t[9] = "Destroy the group %s";
    t[10] = "Reach naval grid square %s";
    t[11] = "Meet %s";
    t[12] = "Identify the target vessel";
    t[13] = "Identify the target group";
    t[14] = "Sink %d tons of shipping";
    t[15] = "Sink %d tons of merchant shipping";
    t[16] = "Sink %d tons of warships";
    t[17] = "Primary objectives";
    t[18] = "Secondary objectives";
    t[19] = "Return to %s";
    t[20] = "Send contact reports";
    t[21] = "Send weather reports";
    // The states, causes, weapons and aircraft are runs of consecutive texts, each found by a base
    // number plus an offset: state 3 is text 25, cause 5 is text 43. A weapon text carries its own
    // text number, so the outcome tests show which entry was picked.
    for (int s = 0; s <= 8; ++s)
        t[22 + s] = "state " + std::to_string(s);
    t[34] = "Enemy losses";
    t[35] = "Our losses";
    t[36] = "Neutral losses";
    for (int c = 0; c <= 7; ++c)
        t[38 + c] = "cause " + std::to_string(c);
    for (int w = 46; w <= 53; ++w)
        t[w] = "weapon " + std::to_string(w);
    t[55] = "Merchant";
    t[56] = "Warships";
    t[59] = "Result";
    t[60] = "Type";
    t[61] = "Sunk by";
    t[62] = "Tons";
    t[63] = "Value";
    for (int a = 0; a < 7; ++a)
        t[64 + a] = "aircraft " + std::to_string(a) + ": %d";
    t[71] = "Shoot down the enemy's %s";
    UStringList list;
    for (const std::string& s : t)
        list.Add(s.c_str());
    return list;
}

// Tonnage objectives carry floats in the record's integer parameters, so the bit pattern is copied
// and the value is not converted: 10000.0f becomes 0x461C4000. A plain cast would store the
// integer 10000, which read back as a float is almost zero.
int32_t FloatBits(float f)
{
    int32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// Copies the cells into strings, so that whole rows compare by content and a failure prints them.
std::vector<std::string> Row(const CResultsTable& table, int row)
{
    std::vector<std::string> cells;
    for (int c = 0; c < RESULTS_COLUMN_CNT; ++c)
        cells.push_back(table.GetCell(row, c));
    return cells;
}

class ResultsTableTest : public testing::Test
{
protected:
    // The texts have to be set before a test adds rows. The world is empty here; AddObjective
    // fills it together with the record.
    void SetUp() override
    {
        ResetLog();
        m_table.SetTexts(LayoutTexts());
        g_pWorld = &m_world;
    }
    void TearDown() override
    {
        // The world pointer and the loss cause are global and outlive the fixture. Without the
        // reset, the last cause set by the outcome test would carry over into the next test.
        g_pWorld = nullptr;
        ResetLossCause();
        CloseLog();
    }

    // A world objective with its result in the record.
    void AddObjective(int32_t kind, bool primary, int32_t side, uint8_t achieved, int32_t p1, int32_t p2,
        uint8_t value, const char* unitName = nullptr, bool hidden = false)
    {
        // The world objective and its record describe the same entry. Side, hidden flag and stored
        // unit name are set only on the world's half, the result only on the record's, and
        // m_uIndex ties the two together.
        WWIISObjective& o = m_world.m_aObjectives[m_world.m_nObjectiveCnt];
        o.m_nKind = kind;
        o.m_bPrimary = primary;
        o.m_nAlignment = side;
        o.m_bHidden = hidden;
        if (unitName) {
            o.m_pUnit.m_uTag = WWIISObjectiveTarget::UNIT;
            // With no unit behind this number, the row can take its name only from m_sUnitName.
            o.m_pUnit.m_uWord = 4711; // no unit of the world has it
            o.m_sUnitName = unitName;
        }
        ResultsObjective r;
        r.m_uType = (uint8_t)kind;
        // The index is taken before the count goes up at the end, so it is the slot that was just
        // filled.
        r.m_uIndex = (uint8_t)m_world.m_nObjectiveCnt;
        r.m_uPrimary = primary;
        r.m_uAchieved = achieved;
        r.m_nParam1 = p1;
        r.m_nParam2 = p2;
        r.m_uValue = value;
        m_results.AddObjective(r);
        ++m_world.m_nObjectiveCnt;
    }

    // Stores a unit with no health left, as a loss needs. Whether it was killed is up to the
    // flags, and the tonnage is cut to 16 bits, so it must stay below 65536.
    ResultsUnitRecord& AddUnit(
        const char* name, uint32_t type, int side, const char* killer, int tons, uint8_t flags)
    {
        ResultsUnitRecord u;
        u.SetName(name);
        u.m_uType = type;
        // Keeps the top ten bits of the type: 0x40E000 gives 0x400000 for a ship, 0xC01000 gives
        // 0xC00000 for an aircraft.
        u.m_uCategory = type & 0xFFC00000u;
        u.m_uSide = (uint8_t)side;
        u.m_uHealth = 0;
        u.SetKillerName(killer);
        u.m_uTonnage = (uint16_t)tons;
        u.m_uFlags = flags;
        m_results.AddUnit(u, false);
        // Refers to the stored record, not to the local one, so a test can still change it before
        // the sections are built.
        return m_results.m_aUnits[m_results.m_nUnitCnt - 1];
    }

    WWIISWorld m_world;
    CResults m_results;
    CResultsTable m_table;
};

TEST_F(ResultsTableTest, formatsThatAskForOtherArgumentsAreReplacedAndLogged)
{
    UStringList texts = LayoutTexts();
    texts.Set(3, "Keep %s afloat"); // takes a number
    texts.Set(8, "Sink %s and %s"); // one text only
    texts.Set(66, "Bombers: %s"); // a count
    texts.Set(12, "Identify %s"); // no arguments at all
    texts.Set(0, "Total %s"); // not a format: left alone
    CResultsTable table;
    // Texts 3, 8, 66 and 12 are the four. A replacement keeps the argument that the caller will
    // pass, a number or a text, because a format that asks for anything else would read a wrong or
    // absent argument.
    EXPECT_EQ(table.SetTexts(texts), 4);
    EXPECT_STREQ(table.Text(3), "Objective %d");
    EXPECT_STREQ(table.Text(8), "Objective %s");
    EXPECT_STREQ(table.Text(66), "Aircraft %d");
    EXPECT_STREQ(table.Text(12), "Objective");
    EXPECT_STREQ(table.Text(0), "Total %s");
    EXPECT_STREQ(table.Text(14), "Sink %d tons of shipping");

    // A layout with too few strings has empty texts, and its formats are
    // replaced too.
    UStringList shortList;
    shortList.Add("Total");
    // The count is the formats that take an argument: 3 to 11 are nine, 14 to 16 three, 19 one, 64
    // to 70 seven and 71 one. Texts 12, 13, 20 and 21 take none, so an empty string fits them and
    // is not counted.
    EXPECT_EQ(table.SetTexts(shortList), 21);
    EXPECT_STREQ(table.Text(40), "");
    EXPECT_STREQ(table.Text(64), "Aircraft %d");
}

TEST_F(ResultsTableTest, objectivesOfThePlayersSideShowPrimaryFirstWithTheirValues)
{
    constexpr int32_t AXIS = UNIT_ALIGN_AXIS;
    // The secondary objective is added first, so the order of the rows below comes from the
    // sections and not from the order of adding.
    AddObjective(14, false, AXIS, 1, FloatBits(10000.0f), FloatBits(12345.6f), 0);
    AddObjective(1, true, AXIS, 1, 0, 90, 95);
    // The convoy's commodore left the world: his stored name, not achieved.
    AddObjective(8, true, AXIS, 1, 0, 0, 0, "SS Oakfield");
    AddObjective(1, true, AXIS, 0, 0, 50, 10, nullptr, true); // hidden
    AddObjective(5, true, UNIT_ALIGN_ALLIES, 0, 0, 90, 0); // the other side's

    // Starts as true, so the false expected afterwards must have been written by the call.
    bool home = true;
    EXPECT_FALSE(m_table.AddObjectiveSection(m_results, AXIS, &home));
    EXPECT_FALSE(home);

    // Five objectives give three rows, since the hidden one and the other side's are left out. SS
    // Oakfield is recorded as achieved, yet shows as not achieved because its unit is gone. The
    // 90% is the second parameter and the 95% the value; 12345.6 tons are cut to 12345, not
    // rounded. Blank cells hold one space.
    const std::vector<std::vector<std::string>> expected = {
        { "Primary objectives", "Result", " ", "Value" },
        { " ", " ", " ", " " },
        { "Keep 90% of our forces afloat", "Achieved", " ", "(95%)" },
        { "Sink SS Oakfield", "Not achieved", " ", " " },
        { "________________________________", "________________________________",
            "________________________________", "________________________________" },
        { "Secondary objectives", "Result", " ", "Value" },
        { " ", " ", " ", " " },
        { "Sink 10000 tons of shipping", "Achieved", " ", "(12345)" },
        { "________________________________", "________________________________",
            "________________________________", "________________________________" },
    };
    ASSERT_EQ(m_table.GetRowCount(), (int)expected.size());
    for (int r = 0; r < (int)expected.size(); ++r)
        EXPECT_EQ(Row(m_table, r), expected[(size_t)r]) << "row " << r;
    // Every column has one entry a row.
    for (int c = 1; c < RESULTS_COLUMN_CNT; ++c)
        EXPECT_EQ(m_table.m_aColumns[c].GetCount(), m_table.GetRowCount());
    EXPECT_EQ(m_table.GetCellColor(2, 1), m_table.m_cFavourable);
    EXPECT_EQ(m_table.GetCellColor(3, 1), m_table.m_cUnfavourable);
}

TEST_F(ResultsTableTest, lossesFallToTheirSidesWithAircraftAndTonnage)
{
    constexpr int32_t AXIS = UNIT_ALIGN_AXIS;
    // In the sums below, type 0x40E000 counts as Merchant and 0x402000 as Warships.
    AddUnit("SS Harbury", 0x40E000, UNIT_ALIGN_ALLIES, "U-482", 5081, RESULTS_FLAG_KILLED);
    AddUnit("HMS Wild Goose", 0x402000, UNIT_ALIGN_ALLIES, "U-482", 1300, RESULTS_FLAG_KILLED);
    AddUnit("Stella Polaris", 0x40E000, UNIT_ALIGN_NEUTRAL, "U-482", 2000,
        RESULTS_FLAG_KILLED | RESULTS_FLAG_NEUTRAL);
    AddUnit("Wildcat", 0xC01000, UNIT_ALIGN_ALLIES, "U-482", 0, RESULTS_FLAG_KILLED);
    AddUnit("Wreck", 0x40E000, UNIT_ALIGN_ALLIES, "", 3000, 0); // nobody sank it
    // It names a killer but has health left and no killed flag, so it must not be listed.
    ResultsUnitRecord& afloat = AddUnit("Afloat", 0x40E000, UNIT_ALIGN_ALLIES, "U-482", 4000, 0);
    afloat.m_uHealth = 40;

    m_table.AddLossSections(m_results, AXIS);

    std::vector<std::string> names;
    for (int r = 0; r < m_table.GetRowCount(); ++r)
        names.push_back(m_table.GetCell(r, 0));
    // An aircraft is counted by type in one row and not listed by name. A side without losses
    // keeps its heading and closing line but gets no tonnage rows. Neither Wreck nor Afloat
    // appears.
    const std::vector<std::string> expected = { "Enemy losses", " ", "SS Harbury", "HMS Wild Goose",
        "aircraft 0: 1", " ", "Merchant", "Warships", "Total", "________________________________",
        "Our losses", " ", "________________________________", "Neutral losses", " ", "Stella Polaris", " ",
        "Merchant", "Warships", "Total", "________________________________" };
    EXPECT_EQ(names, expected);
    // The type cell is compared with itself, so this line checks the name, the killer and the
    // tonnage.
    EXPECT_EQ(
        Row(m_table, 2), (std::vector<std::string> { "SS Harbury", m_table.GetCell(2, 1), "U-482", "5081" }));
    EXPECT_EQ(std::string(m_table.GetCell(6, 3)), "5081");
    EXPECT_EQ(std::string(m_table.GetCell(7, 3)), "1300");
    // 5081 merchant tons and 1300 warship tons; the neutral's 2000 go into its own section.
    EXPECT_EQ(std::string(m_table.GetCell(8, 3)), "6381");
    // Sinking a neutral counts against the captain; an enemy does not.
    EXPECT_EQ(m_table.GetCellColor(15, 3), m_table.m_cUnfavourable);
    EXPECT_EQ(m_table.GetCellColor(2, 3).GetAlpha(), 0);
}

TEST_F(ResultsTableTest, allPrimaryObjectivesMetRaiseOnlyARunningMission)
{
    // State 0 is the one that can be raised: to 1 when all primary objectives are met, to 2 when
    // the boat is home as well. Being home alone raises nothing, and a state already decided stays
    // as it is.
    struct Case
    {
        int32_t state;
        bool allMet, home;
        int32_t raised;
    } cases[] = {
        { 0, true, false, 1 },
        { 0, true, true, 2 },
        { 0, false, true, 0 },
        { 3, true, false, 3 },
        { 7, true, true, 7 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CResultsTable::RaiseState(c.state, c.allMet, c.home), c.raised)
            << c.state << " " << c.allMet << " " << c.home;
}

TEST_F(ResultsTableTest, theOutcomeLineNamesHowTheBoatWasLost)
{
    // Causes 1 and 2 add a weapon chosen by the detail: 6 gives text 47, 12 gives text 50, and 99,
    // beyond the known details, falls to the last one, 53. Cause 5 replaces the state's text,
    // while cause 3 is appended to it. The spaces around the colon differ between these forms and
    // are part of the expected text.
    struct Case
    {
        int32_t state, cause;
        uint16_t detail;
        const char* text;
        bool favourable;
    } cases[] = {
        { 1, 0, 0, "state 1", true },
        { 2, 0, 0, "state 2", true },
        { 5, 0, 0, "state 5", true },
        { 4, 0, 0, "state 4", false },
        { 3, 1, 6, "state 3 :  cause 1,  weapon 47", false },
        { 3, 2, 12, "state 3 :  cause 2,  weapon 50", false },
        { 3, 1, 99, "state 3 :  cause 1,  weapon 53", false },
        { 3, 5, 0, "cause 5", false },
        { 3, 3, 0, "state 3 : cause 3", false },
    };
    for (const Case& c : cases) {
        // Each case starts without a cause, so nothing of the case before it can show in the line.
        ResetLossCause();
        SetLossCause(c.cause, c.detail, 0, nullptr);
        char text[256];
        // Starts as the opposite of what is expected, so the check fails if the call leaves it
        // unset.
        bool favourable = !c.favourable;
        m_table.OutcomeText(c.state, text, sizeof text, &favourable);
        EXPECT_STREQ(text, c.text);
        EXPECT_EQ(favourable, c.favourable) << c.text;
    }
}

} // namespace
