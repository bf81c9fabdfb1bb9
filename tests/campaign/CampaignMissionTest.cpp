/*
 * Builds campaign missions from a small patrol template and checks which ships and boats sail in
 * them. The fixture starts a career, pins its first patrol to that template, and gives helpers to
 * record a unit's condition and to read the written mission back as name and class pairs. Most
 * tests set conditions, build the mission and compare the units; others call the ship choice and
 * the parsing of group ids and nations directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "campaign/CCamDB.h"
#include "campaign/CScenProcess.h"
#include "campaign/CamMission.h"
#include "support/CareerFixture.h"
#include "support/TempFolder.h"

namespace {

using kvtest::CareerTest;

// An American convoy with a British-flagged column, and the player's boat.
const char* const c_szPatrol
    = "[SCENARIO]\r\n"
      "TitleEnglish = Tankers\r\n"
      "[GROUP1]\r\nType = SHIPCONVOY\r\nNationality = AMERICAN\r\n"
      "[GROUP1.1]\r\nType = SHIPDIVISION\r\nNationality = BRITISH\r\n"
      "[GROUP2]\r\nType = SUBWOLFPACK\r\nNationality = GERMAN\r\nCommander = HUMAN\r\n"
      "[UNIT1]\r\nName = Tanker 2\r\nClass = T2Tanker\r\nGroup = 1\r\n"
      "[UNIT2]\r\nName = Tanker 2\r\nClass = T2Tanker\r\nGroup = 1.1\r\n"
      "[UNIT3]\r\nName = U-96\r\nClass = TypeVIIC\r\nGroup = 2\r\nDepth = 12\r\n"
      "[UNIT4]\r\nName = Tanker 2\r\nClass = T2 Tanker\r\nGroup = 1 \r\n";

// The base fixture supplies the temporary tree; the career database is created on top of it, after
// the patrol template has been written.
class CampaignMission : public CareerTest
{
protected:
    void SetUp() override
    {
        CareerTest::SetUp();
        m_tree.Write("Shell/CampaignFiles/Patrol1.sdf", c_szPatrol);
        m_pDB = std::make_unique<CCamDatabase>();
        ASSERT_TRUE(m_pDB->NewCareer("Endrass", "test"));
        // The patrol of the fixture's first scenario, whatever was drawn.
        m_pDB->m_aHistory[0].m_nScenario = 0;
        // A boat whose id no tanker has: statuses go by id alone.
        m_pDB->m_aHistory[0].m_PlayerBoat.m_nID = 8;
    }

    CCamHistoryEntry& Entry() { return m_pDB->m_aHistory[0]; }

    // Records a unit's condition in percent for the first patrol; 0 means sunk. The ids are those
    // of the campaign's units, not the unit numbers of the scenario.
    void AddStatus(int id, int condition)
    {
        CCamUnitStatus status;
        status.m_nID = static_cast<int16_t>(id);
        status.m_nCondition = static_cast<int16_t>(condition);
        Entry().m_aUnits.push_back(status);
    }

    // The mission's [UNIT] sections, each as the values of its Name and Class.
    std::vector<std::pair<std::string, std::string>> Units()
    {
        std::vector<std::string> lines;
        SplitScenarioLines(TempFolder::Read(m_tree / "data/kelvane/Sim/Scenarios/CamScen.sdf"), lines);
        std::vector<std::pair<std::string, std::string>> units;
        for (const std::string& line : lines) {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a plain prefix test.
            if (line.rfind("[UNIT", 0) == 0) {
                // The count of units read so far gives the number expected next, so a gap or a
                // repeated number is reported here in every test that reads the mission.
                EXPECT_EQ(line, "[UNIT" + std::to_string(units.size() + 1) + "]") << "numbered from 1 on";
                units.emplace_back();
            } else if (!units.empty() && line.rfind("Name = ", 0) == 0) {
                // Name lines before the first unit are skipped. The 7 and the 8 below are the
                // lengths of "Name = " and "Class = ".
                units.back().first = line.substr(7);
            } else if (!units.empty() && line.rfind("Class = ", 0) == 0) {
                units.back().second = line.substr(8);
            }
        }
        return units;
    }

    void TearDown() override
    {
        // The database goes first, while the folders and settings of the base fixture are still in
        // place.
        m_pDB.reset();
        CareerTest::TearDown();
    }

    std::unique_ptr<CCamDatabase> m_pDB;
};

// Each number takes one byte from the top down: "3.2" is 3 << 24 plus 2 << 16, or 0x03020000.
// Missing numbers count as 0 and a fifth is ignored. Nations are found by country name or
// adjective in either case, and an unknown word gives 0.
TEST(CampaignGroups, GroupIdsPackFourNumbersAndNationsComeFromKeywords)
{
    const struct
    {
        const char* text;
        uint32_t id;
    } ids[] = {
        { "3", 0x03000000u },
        { "3.2", 0x03020000u },
        { "1.2.3.4", 0x01020304u },
        { "1.2.3.4.5", 0x01020304u },
        { "", 0u },
    };
    for (const auto& c : ids)
        EXPECT_EQ(ParseGroupID(c.text), c.id) << c.text;
    const struct
    {
        const char* keyword;
        int nation;
    } nations[] = { { "usa", 1 }, { "GERMANY", 3 }, { "Britain", 4 }, { "USSR", 13 }, { "CANADIAN", 16 },
        { "Martian", 0 } };
    for (const auto& c : nations)
        EXPECT_EQ(NationOfKeyword(c.keyword), c.nation) << c.keyword;
}

TEST_F(CampaignMission, EveryUnitGetsItsOwnShipAndThePlayerTheCareersBoat)
{
    AddStatus(3, 0); // Tanker 3 went down on an earlier patrol
    ASSERT_TRUE(m_pDB->BuildCampaignMission());
    const auto units = Units();
    ASSERT_EQ(units.size(), 4u);
    std::set<std::string> tankers;
    // Index 2 is the player's boat and is checked on its own below.
    for (int i : { 0, 1, 3 }) {
        // The template spells the class of its fourth unit "T2 Tanker" and ends its group number
        // with a space; both must still be understood.
        EXPECT_EQ(units[i].second, "T2Tanker") << "the class is the unit file the sim loads";
        EXPECT_NE(units[i].first, "Tanker 3") << "a sunk ship never sails again";
        EXPECT_EQ(units[i].first.rfind("Tanker ", 0), 0u) << units[i].first;
        tankers.insert(units[i].first);
    }
    // All three are called "Tanker 2" in the template, so three different names show that ships
    // are really drawn.
    EXPECT_EQ(tankers.size(), 3u) << "no ship twice in one mission; the British column draws American ships";
    // The template's U-96 gives way to the boat of the career.
    EXPECT_EQ(units[2].first, "U-108");
    EXPECT_EQ(units[2].second, "TypeVIIC");
}

TEST_F(CampaignMission, DamagedShipsSailFromEightyOnePercent)
{
    // Every tanker but Tanker 6 is sunk; Tanker 6 is at 80 or 81 percent.
    for (int condition : { 80, 81 }) {
        Entry().m_aUnits.clear();
        // A ship once given out is not given again, so both lists are emptied to keep the second
        // pass independent of the first.
        m_pDB->m_aUsedShips.clear();
        for (int id = 1; id <= 5; ++id)
            AddStatus(id, 0);
        AddStatus(6, condition);
        std::string name = "Tanker 2", cls = "T2Tanker";
        int kept = 0;
        // When no ship is fit to sail, the name passed in comes back unchanged, which is why 80
        // percent leaves "Tanker 2".
        m_pDB->ChooseShipName(cls, false, 1, name, kept);
        EXPECT_EQ(name, condition == 80 ? "Tanker 2" : "Tanker 6") << condition << " percent";
    }
}

TEST_F(CampaignMission, DamagedBoatIsLeftOutAndTheUnitsAfterItRenumbered)
{
    // At 50 percent the boat is below the limit for sailing. It is unit 3 of the template, so the
    // last tanker moves from 4 to 3, which Units checks.
    AddStatus(Entry().m_PlayerBoat.m_nID, 50);
    ASSERT_TRUE(m_pDB->BuildCampaignMission());
    const auto units = Units();
    ASSERT_EQ(units.size(), 3u);
    for (const auto& unit : units)
        EXPECT_EQ(unit.second, "T2Tanker");
}

TEST_F(CampaignMission, ScenariosTheBuilderCannotUseAreNotWritten)
{
    const struct
    {
        const char* what;
        const char* text;
    } cases[] = {
        { "no groups",
            "[SCENARIO]\r\nTitleEnglish = Empty\r\n[UNIT1]\r\nName = A\r\nClass = B\r\nGroup = 1\r\n" },
        { "a unit of no group",
            "[GROUP1]\r\nType = SHIPCONVOY\r\n[UNIT1]\r\nName = A\r\nClass = B\r\nGroup = 7\r\n" },
        { "a unit without a class", "[GROUP1]\r\nType = SHIPCONVOY\r\n[UNIT1]\r\nName = A\r\nGroup = 1\r\n" },
        { "a group template that is missing", "[GROUP1]\r\nType = SHIPCONVOY\r\nFile1 = Nowhere\r\n" },
    };
    for (const auto& c : cases) {
        // Every case replaces the same patrol file, so the builder meets each text under the
        // scenario it already uses.
        m_tree.Write("Shell/CampaignFiles/Patrol1.sdf", c.text);
        EXPECT_FALSE(m_pDB->BuildCampaignMission()) << c.what;
    }
    m_pDB->m_aHistory[0].m_nScenario = 40;
    EXPECT_FALSE(m_pDB->BuildCampaignMission()) << "a scenario the campaign does not have";
}

} // namespace
