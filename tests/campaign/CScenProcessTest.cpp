/*
 * Runs the scenario processor over small scenario texts in a temporary folder and checks the text
 * it writes. The fixture fixes the random seed and puts a group template on disk; Run writes a
 * scenario, processes it and returns the output, from which SectionOf cuts single sections for
 * exact comparison. The tests cover placing a group template, renumbering after a group is left
 * out, the random choice within a mutex, and input that is missing or lies past the tables.
 */
#include <gtest/gtest.h>

#include <string>

#include "campaign/CScenProcess.h"
#include "engine/PClock.h"
#include "engine/PPath.h"
#include "support/TempFolder.h"

namespace {

// Group 1 comes from a group template placed at (5000, 2000) and turned by
// 90 degrees; group 2 never takes part; group 3 keeps its units, one of which
// it attacks.
const char* const c_szTemplate = "[SCENARIO]\r\n"
                                 "TitleEnglish = Escort battle ; the title\r\n"
                                 "[GROUP1]\r\n"
                                 "Type = TASKFORCE\r\n"
                                 "UnitType = Merchant\r\n"
                                 "File1 = Escorts\r\n"
                                 "Location = 5000, 2000\r\n"
                                 "Orientation = 90\r\n"
                                 "[GROUP2]\r\n"
                                 "Probability = 0\r\n"
                                 "[GROUP3]\r\n"
                                 "Probability = 100\r\n"
                                 "Order1.1 = Attack,4,Hunt,UNIT,-1,-1\r\n"
                                 "Order1.2 = WayPt, 1, 2\r\n"
                                 "[GROUP3.1]\r\n"
                                 "Name = Stragglers\r\n"
                                 "[UNIT1]\r\nClass = TrampSteamer\r\nGroup = 3\r\n"
                                 "[UNIT2]\r\nClass = TrampSteamer\r\nGroup = 2\r\n"
                                 "[UNIT3]\r\nClass = T2Tanker\r\nGroup = 3\r\n"
                                 "[UNIT4]\r\nClass = T2Tanker\r\nGroup = 3.1\r\n"
                                 "[OBJECTIVE1]\r\nObjective = DESTROY\r\nUnit = 4\r\n"
                                 "[OBJECTIVE2]\r\nObjective = SURVIVE\r\nUnit = 2\r\n"
                                 "[OBJECTIVE3]\r\nObjective = IDENTIFY\r\nUnit = 3\r\nTriggerGroup = 3\r\n"
                                 "[RADIO1]\r\nTrigger = SIGHTING\r\nGroup = 2\r\n"
                                 "[RADIO2]\r\nTrigger = DESTRUCT\r\nUnit = 4\r\n"
                                 "[BASE1]\r\nAlignment = AXIS\r\nGroup = 2\r\n"
                                 "[BASE2]\r\nAlignment = ALLIED\r\nGroup = 3\r\n";

// The template's groups 2 and 2.1 become 1 and 1.1 when the scenario's group 1 loads this text.
// Each unit sits 100 from the origin (100, 0) along a different axis, so a wrong turn shows in the
// coordinates of either. UNIT2 has no orientation, which shows that none is added to it.
const char* const c_szEscorts
    = "[TEMPLATE]\r\n"
      "Origin = 100, 0\r\n"
      "[GROUP2]\r\n"
      "Type = SHIPDIVISION\r\n"
      "UnitType = Destroyer\r\n"
      "[GROUP2.1]\r\n"
      "Type = SHIPDIVISION\r\n"
      "UnitType = Destroyer\r\n"
      "Name = Screen\r\n"
      "[UNIT1]\r\nClass = FlowerCorvette\r\nGroup = 2\r\nLocation = 200, 0\r\nOrientation = 0\r\n"
      "[UNIT2]\r\nClass = FlowerCorvette\r\nGroup = 2.1\r\nLocation = 100, 100\r\n";

// Keeps input, group templates and output in three folders of one temporary tree, as the processor
// takes a path for each.
class ScenProcess : public ::testing::Test
{
protected:
    // Makes the draws repeatable; TearDown undoes it so that later tests do not inherit the seed.
    void SetUp() override { SeedRandom(99); }
    void TearDown() override { ResetRandom(); }

    // Runs the processor on a template; the output's text, "" when it failed.
    std::string Run(const std::string& scenario, bool* ok = nullptr)
    {
        // Each call overwrites the same input file, so a test can run many scenarios one after
        // another.
        m_tree.Write("In/Camp.sdf", scenario);
        PPath in, templates, out;
        in.Set((m_tree.Path() + "/In/").c_str(), nullptr);
        templates.Set((m_tree.Path() + "/Templates/").c_str(), nullptr);
        out.Set((m_tree.Path() + "/Out/").c_str(), nullptr);
        CScenProcess1 process(in, "Camp.sdf", templates, "Temp.SDF", &out);
        const bool done = process.Process();
        if (ok != nullptr)
            *ok = done;
        // The file of an earlier run may still lie there, so it is read only after a success; a
        // failed run must not return old text.
        return done ? TempFolder::Read(m_tree / "Out/Temp.SDF") : std::string();
    }

    // Has to stay ahead of the two members below: their initialisers write into it, and members
    // are initialised in the order of declaration.
    TempFolder m_tree;
    std::string m_escorts = m_tree.Write("Templates/Escorts.sdf", c_szEscorts);
    // Puts a file into Out before the first run, so that the folder exists when the processor
    // writes there.
    std::string m_out = m_tree.Write("Out/.keep", "");
};

// The lines of one section of the output, from its header to the next.
std::string SectionOf(const std::string& text, const std::string& header)
{
    const size_t start = text.find(header + "\r\n");
    // An empty result differs from the text of any section, so a missing section fails the
    // comparison by itself.
    if (start == std::string::npos)
        return std::string();
    // The line break before the next "[" still ends this section's last line, so its two
    // characters are kept. The last section has no header after it and runs to the end of the
    // text.
    const size_t end = text.find("\r\n[", start + 1);
    return text.substr(start, end == std::string::npos ? std::string::npos : end + 2 - start);
}

TEST_F(ScenProcess, GroupTemplateIsPlacedTurnedAndNumbered)
{
    const std::string out = Run(c_szTemplate);
    ASSERT_FALSE(out.empty());
    // Type and UnitType come from the template's group and replace TASKFORCE and Merchant; the
    // other keys stay as the scenario gives them.
    EXPECT_EQ(SectionOf(out, "[GROUP1]"),
        "[GROUP1]\r\nType = SHIPDIVISION\r\nUnitType = Destroyer\r\nFile1 = Escorts\r\n"
        "Location = 5000, 2000\r\nOrientation = 90\r\n");
    EXPECT_EQ(SectionOf(out, "[GROUP1.1]"),
        "[GROUP1.1]\r\nType = SHIPDIVISION\r\nUnitType = Destroyer\r\nName = Screen\r\n\r\n");
    // An offset (dx, dy) from the template's origin turns by 90 degrees into (dy, -dx). UNIT1 is
    // (100, 0) from the origin, which becomes (0, -100) and lands at (5000, 1900); its orientation
    // is 0 + 90.
    EXPECT_EQ(SectionOf(out, "[UNIT1]"),
        "[UNIT1]\r\nClass = FlowerCorvette\r\nGroup = 1\r\nLocation = 5000.000000,1900.000000\r\n"
        "Orientation = 90.000000\r\n");
    // The offset (0, 100) becomes (100, 0) and lands at (5100, 2000). An empty line follows the
    // last unit taken from the template, as it does the last group.
    EXPECT_EQ(SectionOf(out, "[UNIT2]"),
        "[UNIT2]\r\nClass = FlowerCorvette\r\nGroup = 1.1\r\nLocation = 5100.000000,2000.000000\r\n\r\n");
    EXPECT_NE(out.find("TitleEnglish = Escort battle\r\n"), std::string::npos) << "comments are cut";
}

TEST_F(ScenProcess, LeftOutGroupTakesItsUnitsAndReferencesAlong)
{
    const std::string out = Run(c_szTemplate);
    ASSERT_FALSE(out.empty());
    // Group 3 becomes group 2; the scenario's units 1, 3 and 4 follow the
    // template's two as 3, 4 and 5.
    EXPECT_EQ(SectionOf(out, "[GROUP2]"),
        "[GROUP2]\r\nProbability = 100\r\nOrder1.1 = Attack,5,Hunt,UNIT,-1,-1\r\nOrder1.2 = WayPt, 1, 2\r\n");
    EXPECT_EQ(SectionOf(out, "[GROUP2.1]"), "[GROUP2.1]\r\nName = Stragglers\r\n");
    EXPECT_EQ(SectionOf(out, "[UNIT3]"), "[UNIT3]\r\nClass = TrampSteamer\r\nGroup = 2\r\n");
    EXPECT_EQ(SectionOf(out, "[UNIT4]"), "[UNIT4]\r\nClass = T2Tanker\r\nGroup = 2\r\n");
    EXPECT_EQ(SectionOf(out, "[UNIT5]"), "[UNIT5]\r\nClass = T2Tanker\r\nGroup = 2.1\r\n");
    EXPECT_EQ(out.find("[UNIT6]"), std::string::npos);
    // Searched without the closing bracket so that a leftover [GROUP3.1] would be found too.
    EXPECT_EQ(out.find("[GROUP3"), std::string::npos);

    EXPECT_EQ(SectionOf(out, "[OBJECTIVE1]"), "[OBJECTIVE1]\r\nObjective = DESTROY\r\nUnit = 5\r\n");
    // The old objective 2 named a unit of the left-out group and is gone, so objective 3 moves up;
    // its unit and its trigger group are both translated.
    EXPECT_EQ(SectionOf(out, "[OBJECTIVE2]"),
        "[OBJECTIVE2]\r\nObjective = IDENTIFY\r\nUnit = 4\r\nTriggerGroup = 2\r\n");
    EXPECT_EQ(out.find("[OBJECTIVE3]"), std::string::npos);
    EXPECT_EQ(SectionOf(out, "[RADIO1]"), "[RADIO1]\r\nTrigger = DESTRUCT\r\nUnit = 5\r\n");
    EXPECT_EQ(out.find("[RADIO2]"), std::string::npos);
    EXPECT_EQ(SectionOf(out, "[BASE1]"), "[BASE1]\r\nAlignment = ALLIED\r\nGroup = 2\r\n");
    EXPECT_EQ(out.find("[BASE2]"), std::string::npos);
}

TEST_F(ScenProcess, MutexKeepsExactlyOneGroupAtRandom)
{
    const std::string scenario = "[MUTEX1]\r\nGroup1 = 1\r\nGroup2 = 2\r\nGroup3 = 3\r\n"
                                 "[GROUP1]\r\nName = A\r\n[GROUP2]\r\nName = B\r\n[GROUP3]\r\nName = C\r\n"
                                 "[GROUP4]\r\nName = Always\r\n";
    int kept[3] = {};
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        SeedRandom(seed);
        const std::string out = Run(scenario);
        int present = 0;
        for (int g = 0; g < 3; ++g) {
            // The line break is part of the search, or "Name = A" would also match "Name =
            // Always".
            const std::string name = std::string("Name = ") + char('A' + g) + "\r\n";
            if (out.find(name) != std::string::npos) {
                ++present;
                ++kept[g];
            }
        }
        ASSERT_EQ(present, 1) << "seed " << seed;
        // Group 4 is outside the mutex. One group remains ahead of it, so it becomes group 2
        // whichever was drawn.
        EXPECT_EQ(SectionOf(out, "[GROUP2]"), "[GROUP2]\r\nName = Always\r\n") << "seed " << seed;
    }
    for (int g = 0; g < 3; ++g) {
        // An even choice gives about 100 of 300 runs to each group, with a standard deviation near
        // 8. The seeds are fixed, so the counts repeat from run to run.
        EXPECT_GT(kept[g], 70) << "group " << g + 1;
        EXPECT_LT(kept[g], 130) << "group " << g + 1;
    }
}

TEST_F(ScenProcess, MissingFilesAndRecordsBeyondTheTablesFailOrAreLeftOut)
{
    // Starts as true, so the check below also proves that Run stored the failure.
    bool ok = true;
    Run("[GROUP1]\r\nFile1 = Nowhere\r\n[UNIT1]\r\nGroup = 1\r\n", &ok);
    EXPECT_FALSE(ok) << "a group template that is not there";

    // Numbers past the tables take no part and never index past them.
    const std::string out = Run("[GROUP1]\r\nName = Kept\r\n[GROUP129]\r\nName = Beyond\r\n"
                                "[UNIT1]\r\nGroup = 1\r\n[UNIT300]\r\nGroup = 1\r\n"
                                "[OBJECTIVE40]\r\nObjective = DESTROY\r\nUnit = 1\r\n"
                                "[OBJECTIVE1]\r\nObjective = DESTROY\r\nUnit = 999\r\n",
        &ok);
    ASSERT_TRUE(ok);
    // The whole output is compared, so nothing of group 129, unit 300 or objective 40 may remain.
    // Objective 1 has a valid number but goes as well, since there is no unit 999.
    EXPECT_EQ(out, "[GROUP1]\r\nName = Kept\r\n[UNIT1]\r\nGroup = 1\r\n");

    // The folder and another file in it exist, so only the name Absent.sdf can be what is not
    // found.
    m_tree.Write("In/Camp.sdf", "");
    PPath in, templates;
    in.Set((m_tree.Path() + "/In/").c_str(), nullptr);
    templates.Set((m_tree.Path() + "/Templates/").c_str(), nullptr);
    CScenProcess1 missing(in, "Absent.sdf", templates, "Temp.SDF", nullptr);
    EXPECT_FALSE(missing.Process());
}

} // namespace
