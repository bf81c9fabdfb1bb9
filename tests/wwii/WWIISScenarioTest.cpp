/*
 * Writes scenario texts to a folder, loads them, and checks the world that comes out: sides,
 * groups, units, objectives and the origin, and the log lines for what was left out or refused.
 * Load takes the text, a file name and a side filter, and answers whether the scenario could be
 * built. Part of the result lies in globals, namely the side table, the environment, the home path
 * and the network session. Tests that replace one of these put it back before their first
 * assertion can end the test. The log is reset ahead of the loads whose lines are searched for.
 */
#include "support/LogReset.h"
#include "support/ScenarioFixture.h"
#include "support/ScratchFolder.h"
#include "support/TempFolder.h"

#include "ai/AISideCommander.h"
#include "engine/PClock.h"
#include "engine/PNetwork.h"
#include "ui/IHandler.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using kvtest::SIDES;
using ScenarioLoad = kvtest::ScenarioFixture;

} // namespace

TEST_F(ScenarioLoad, TheFileAndItsName)
{
    // Without this, lines of earlier loads could satisfy the searches below.
    ResetLog();
    // Without a dot the name takes ".SDF"; with one it is used as it is.
    EXPECT_TRUE(Load(SIDES, "Test"));
    EXPECT_STREQ("Test", m_world->m_szScenarioName);
    EXPECT_TRUE(Load(SIDES, "Test.SDF"));
    // The name is taken literally and not tried again with ".SDF", so there is no such file to
    // open.
    EXPECT_FALSE(Load(SIDES, "Test.sdx"));
    // A name is a file in the folder, never a path out of it.
    EXPECT_FALSE(Load(SIDES, "../Test"));
    // Read once after the last load, so this text holds the lines of both refused names.
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("Bad scenario file: " + m_folder.Dir() + "/Test.sdx")) << log;
    EXPECT_NE(std::string::npos, log.find("Test.sdx: Unable to open scenario file")) << log;
    EXPECT_NE(std::string::npos, log.find("../Test: Unable to open scenario file")) << log;
}

TEST_F(ScenarioLoad, OriginAndEnvironment)
{
    ASSERT_TRUE(Load(SIDES));
    EXPECT_DOUBLE_EQ(-14.0, m_world->m_dOriginLon);
    EXPECT_DOUBLE_EQ(45.5, m_world->m_dOriginLat);
    EXPECT_DOUBLE_EQ(45.5, m_world->m_dRequestedLat);
    EXPECT_DOUBLE_EQ(112399.20382843481, m_world->m_dMetresPerDegLat);
    // A degree of longitude shrinks with the cosine of the latitude: at 45.5 degrees that is about
    // 0.7009, which makes some 78,782 m.
    EXPECT_NEAR(112399.20382843481 * std::cos(45.5 * M_PI / 180.0), m_world->m_dMetresPerDegLon, 1e-6);
    // The origin's x is its longitude in metres at that scale, so it is negative for a place west
    // of Greenwich.
    EXPECT_NEAR(-14.0 * m_world->m_dMetresPerDegLon, m_world->m_dOriginX, 1e-6);
    ASSERT_NE(nullptr, g_pEnviroMgr);
    EXPECT_EQ(1943, g_pEnviroMgr->m_dateCurrent.m_nYear);
    EXPECT_EQ(10, g_pEnviroMgr->m_dateCurrent.m_nMonth);
    // Every load is a war world; the condition level is 1 to 6; the layer
    // lies 40 to 75 m down.
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        // The level and the layer depth are drawn at random. Fixed seeds give different draws that
        // can still be repeated when one fails.
        SeedRandom(seed);
        ASSERT_TRUE(Load(SIDES));
        EXPECT_TRUE(m_world->m_nFlags & 0x10);
        // The low three bits hold the level. Two levels ORed together can reach 7, as 1 and 6 do,
        // which is why the upper bound is not 6.
        const uint32_t level = m_world->m_nFlags & 7;
        EXPECT_GE(level, 1u);
        EXPECT_LE(level, 7u); // ORed onto what was there
        EXPECT_GE(m_world->m_fThermalLayerDepth, 40.0f);
        EXPECT_LE(m_world->m_fThermalLayerDepth, 75.0f);
        // Clears 0x10 and the three level bits and leaves others set, so the next pass cannot
        // succeed on what this load left behind.
        m_world->m_nFlags = 0x000FFF20;
    }
}

TEST_F(ScenarioLoad, Sides)
{
    ResetLog();
    // Longer than a side name can be, to show where it is cut.
    const std::string longName(80, 'n');
    // The numbers have gaps, from 6 to 16 for example, to show that the sides are not a list that
    // ends at the first missing section.
    ASSERT_TRUE(Load("[SIDE0]\nName = Nobody\nAlignment = NEUTRAL\n"
                     "[SIDE1]\nName = Convoy\nAlignment = ALLIES\n"
                     "[SIDE2]\nName = U-boats\nAlignment = AXIS\n"
                     "[SIDE3]\nName = Escorts\nAlignment = 1\n"
                     "[SIDE4]\nAlignment = AXIS\n" // no Name: skipped, not the end
                     "[SIDE5]\nName = "
        + longName
        + "\nAlignment = ROYALISTS\n"
          "[SIDE6]\nName = Far\nAlignment = 17\n"
          "[SIDE16]\nName = Last\nAlignment = 2\n"));
    const struct
    {
        int side;
        // NEUTRAL is 0, ALLIES 1 and AXIS 2, as a word or as a number. Side 4 expects 4 and not
        // the 2 of its AXIS, because a section without a Name is not applied. ROYALISTS and 17
        // name no alignment and give 0.
        int32_t alignment;
        // A null pointer leaves the name out of the loop; side 5 has its cut name checked
        // afterwards.
        const char* name;
    } cases[] = {
        { 0, 0, "Nobody" },
        { 1, 1, "Convoy" },
        { 2, 2, "U-boats" },
        { 3, 1, "Escorts" },
        { 4, 4, "" },
        { 5, 0, nullptr },
        { 6, 0, "Far" },
        { 16, 2, "Last" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.alignment, g_aSideInfo[c.side].nAlignment) << c.side;
        EXPECT_EQ(c.alignment, g_aSideInfo[c.side].nFriendlyAlignment) << c.side;
        if (c.name) {
            EXPECT_STREQ(c.name, m_world->m_aSideNames[c.side]) << c.side;
        }
        // Each named side has its commander, from the AI factory.
        EXPECT_EQ(c.side != 4, g_aSideInfo[c.side].pCommander != nullptr) << c.side;
    }
    // Of the 80 characters 63 are kept.
    EXPECT_EQ(std::string(63, 'n'), m_world->m_aSideNames[5]);
    const std::string log = Log();
    EXPECT_NE(
        std::string::npos, log.find("[SIDE5] Alignment \"ROYALISTS\": no alignment, the side is neutral"))
        << log;
    EXPECT_NE(std::string::npos, log.find("[SIDE6] Alignment \"17\""));
}

// The side's Doctrine reaches its commander: the AI reads the doctrine file
// the side names from the home folder's AI folder.
TEST_F(ScenarioLoad, DoctrineReachesTheSideCommanders)
{
    // The home path is global, so it is saved here and put back straight after the load. An
    // assertion that fails returns from the test, and with the restore behind it the later tests
    // would run with the wrong folder.
    const PPath home = g_pathHome;
    g_pathHome.Set(KV_SOURCE_DIR "/data/Sim", nullptr);
    const bool loaded = Load("[SIDE1]\nName = Convoy\nAlignment = ALLIES\nDoctrine = AlliedMerchants\n"
                             "[SIDE2]\nName = U-boats\nAlignment = AXIS\n");
    g_pathHome = home;
    ASSERT_TRUE(loaded);
    // The table holds a base pointer; the cast gives null if the factory made some other kind of
    // commander, hence the checks before use.
    auto* merchants = dynamic_cast<AISideCommander*>(g_aSideInfo[1].pCommander);
    auto* boats = dynamic_cast<AISideCommander*>(g_aSideInfo[2].pCommander);
    ASSERT_NE(nullptr, merchants);
    ASSERT_NE(nullptr, boats);
    EXPECT_GT(merchants->GetDecisions().CountChains(), 0);
    // Side 2 names no Doctrine, so its commander has no decision chains. This shows that the
    // chains of side 1 come from the file and are not there by default.
    EXPECT_EQ(0, boats->GetDecisions().CountChains());
    EXPECT_EQ(1, merchants->GetSide());
}

// Packed group ids: a byte a level.
TEST_F(ScenarioLoad, GroupsAndTheirIds)
{
    // GROUP4 is missing, so the reading of top-level groups stops there and GROUP5 is never
    // reached.
    ASSERT_TRUE(Load(std::string(SIDES)
        + "[GROUP1]\nName = Escort\nType = SHIPDIVISION\n"
          "[GROUP2]\nName = Convoy\nType = SHIPCONVOY\nSide = 1\n"
          "[GROUP2.1]\nName = Column\nType = SHIPDIVISION\n"
          "[GROUP2.1.1]\nName = Section\nType = SHIPDIVISION\n"
          "[GROUP2.2]\nName = Column 2\nType = SHIPDIVISION\n"
          "[GROUP3]\nName = Pack\nType = SUBWOLFPACK\nSide = 2\n"
          "[GROUP5]\nName = never read\nType = SHIPDIVISION\n"));
    // Only top-level groups are counted: the three subgroups of the convoy are not in this number.
    EXPECT_EQ(3, m_world->GetGroupCount());
    SUnitGroup* convoy = m_world->FindGroup(2);
    ASSERT_NE(nullptr, convoy);
    // 2 + 1 * 256, which is [GROUP2.1].
    SUnitGroup* column = m_world->FindGroup(258);
    ASSERT_NE(nullptr, column);
    // 2 + 1 * 256 + 1 * 65536, which is [GROUP2.1.1]. The top level sits in the lowest byte and
    // each level below it one byte higher.
    SUnitGroup* section = m_world->FindGroup(65794);
    ASSERT_NE(nullptr, section);
    EXPECT_STREQ("Section", section->m_szName);
    EXPECT_EQ(column, section->GetParent());
    EXPECT_EQ(convoy, column->GetParent());
    EXPECT_NE(nullptr, m_world->FindGroup(2 + 2 * 256));
    EXPECT_EQ(nullptr, m_world->FindGroup(5));
    // Subgroups take their parent's side; only top-level groups keep a plot.
    EXPECT_EQ(1, section->GetSide());
    EXPECT_EQ(2, m_world->FindGroup(3)->GetSide());
    EXPECT_NE(nullptr, convoy->GetPlot());
    EXPECT_EQ(nullptr, column->GetPlot());
    // Each group has its commander from the AI factory.
    EXPECT_NE(nullptr, convoy->GetCommander());
    EXPECT_NE(nullptr, m_world->FindGroup(3)->GetCommander());
}

TEST_F(ScenarioLoad, GroupIdsFromText)
{
    ASSERT_TRUE(Load(SIDES));
    UFileProfile profile(m_folder.Path(), "Test.SDF");
    ASSERT_TRUE(profile.Open());
    const struct
    {
        const char* text;
        // The expected id, or -1 for a text that cannot be packed. "3.2" gives 3 + 2 * 256 = 515,
        // while "3.256" fails because 256 does not fit into a byte.
        int32_t id;
    } cases[] = {
        { "3", 3 },
        { "3.2", 515 },
        { "3.2.5", 515 + 5 * 65536 },
        { "2.1.1", 65794 },
        { "1.2.3.4", 0x04030201 },
        { "1.2.3.4.5", -1 }, // a fifth level has no byte
        { "3.256", -1 },
        { "", -1 },
        { "none", -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, WWIISWorld::ParseGroupId(&profile, c.text)) << c.text;
}

// Groups deeper than four levels, or numbered above 255 under one group,
// cannot have ids of their own: they are left out with a log line.
TEST_F(ScenarioLoad, GroupsThatCannotBePacked)
{
    ResetLog();
    // Five levels deep, one more than an id has bytes.
    std::string text = std::string(SIDES) + "[GROUP1]\nName = Top\nType = SHIPDIVISION\n"
        + "[GROUP1.1]\nName = A\nType = SHIPDIVISION\n[GROUP1.1.1]\nName = B\nType = SHIPDIVISION\n"
        + "[GROUP1.1.1.1]\nName = C\nType = SHIPDIVISION\n[GROUP1.1.1.1.1]\nName = D\nType = SHIPDIVISION\n";
    // Adds [GROUP1.2] to [GROUP1.257]. With [GROUP1.1] from above that is 257 subgroups, two more
    // than the numbers 1 to 255 can tell apart.
    for (int j = 1; j <= 256; ++j)
        text += "[GROUP1." + std::to_string(j + 1) + "]\nName = S" + std::to_string(j)
            + "\nType = SHIPDIVISION\n";
    // The load still succeeds: a group left out is not a fault that refuses the scenario.
    ASSERT_TRUE(Load(text));
    EXPECT_NE(nullptr, m_world->FindGroup(0x01010101));
    int children = 0;
    for (SUnitGroup* g = m_world->FindGroup(1)->GetFirstChild(); g; g = g->GetNextSibling())
        ++children;
    // The subgroups 1 to 255 of the top group; deeper ones are not siblings and do not count here.
    EXPECT_EQ(255, children);
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("[GROUP1.1.1.1.1]: subgroup skipped")) << log;
    EXPECT_NE(std::string::npos, log.find("[GROUP1.256]: subgroup skipped")) << log;
}

TEST_F(ScenarioLoad, WhereGroupsAreAndHowTheySail)
{
    SEnviroMgr::s_aElevations[0] = -50.0f; // 50 m of water wherever no tile is loaded
    // The depths are chosen around the 50 m of water: 100 m would be below the bottom and 10 m
    // fits.
    ASSERT_TRUE(Load(std::string(SIDES)
        + "[GROUP1]\nName = Deep\nType = SUBWOLFPACK\nSide = 2\nLocation = -14.2, 45.7\nDepth = 100\n"
          "Heading = 90\nSpeed = 10\n"
          "[GROUP2]\nName = Shallow\nType = SUBWOLFPACK\nSide = 2\nLocation = -14, 45\nDepth = 10\n"
          "[GROUP3]\nName = Air\nType = AIRWING\nLocation = -14, 45\nAltitude = 5\n"
          "[GROUP4]\nName = Afloat\nType = SHIPCONVOY\nLocation = -14, 45\nHeading = 10\nSpeed = 7.5\n"
          "[GROUP4.1]\nName = Column\nType = SHIPDIVISION\n"
          "[GROUP5]\nName = Nowhere\nType = SHIPCONVOY\n"));
    SUnitGroup* deep = m_world->FindGroup(1);
    // 20 m above the bottom rather than under it.
    EXPECT_NEAR(-30.0, deep->GetPosition().GetHeight(), 1e-6);
    EXPECT_NEAR(-14.2, deep->GetPosition().GetLongitude(), 1e-9);
    EXPECT_NEAR(45.7, deep->GetPosition().GetLatitude(), 1e-9);
    // Courses are kept in radians, so 90 degrees become about 1.5708.
    EXPECT_NEAR(90.0f * 0.017453294f, deep->GetCourse(), 1e-6);
    // The speed in the file is multiplied by 0.5556 when it is stored: 10 becomes 5.556.
    EXPECT_NEAR(10.0f * 0.5556f, deep->m_fOrderedSpeed, 1e-6);
    // A Depth counts downwards in the file but is stored as a negative height. This one is clear
    // of the bottom and stays as given.
    EXPECT_NEAR(-10.0, m_world->FindGroup(2)->GetPosition().GetHeight(), 1e-6);
    // The Altitude of 5 is raised to 20.
    EXPECT_NEAR(20.0, m_world->FindGroup(3)->GetPosition().GetHeight(), 1e-6);
    EXPECT_NEAR(0.0, m_world->FindGroup(4)->GetPosition().GetHeight(), 1e-6);
    // A subgroup that names no course leaves its convoy's.
    EXPECT_NEAR(10.0f * 0.017453294f, m_world->FindGroup(4)->GetCourse(), 1e-6);
    EXPECT_NEAR(7.5f * 0.5556f, m_world->FindGroup(4)->m_fOrderedSpeed, 1e-6);
    // A group without a Location is still made, but its position counts as not set. Check this
    // flag before using the position.
    EXPECT_FALSE(m_world->FindGroup(5)->GetFlags() & GROUP_FLAG_POSITION_SET);
}

// The units run to the first section without a Location: UNIT1, UNIT2 and
// UNIT4 make two units, with ids 1 and 2, and the loading is reported.
TEST_F(ScenarioLoad, UnitsUpToTheFirstWithoutALocation)
{
    ASSERT_TRUE(Load(std::string(SIDES)
        + "[GROUP1]\nName = Convoy\nType = SHIPCONVOY\nLocation = -14, 45.5\n"
          "[UNIT1]\nClass = MERCHANT\nName = Empire Gold\nGroup = 1\nFlag = TRUE\nLocation = -14, 45.5\n"
          "[UNIT2]\nClass = TANKER\nName = Esso Aruba\nGroup = 1\nLocation = -14, 45.51\n"
          "[UNIT3]\nClass = MERCHANT\nName = never\n"
          "[UNIT4]\nClass = MERCHANT\nName = never either\nLocation = -14, 45.52\n"));
    EXPECT_EQ((std::vector<std::string> { "UNIT1", "UNIT2" }), m_world->m_aSections);
    EXPECT_EQ((std::vector<int32_t> { 1, 2 }), m_world->m_aIds);
    // The progress goes in thirds, as whole per cent rounded down: 33, then 66, then 100. So there
    // are three reports although only two units were made.
    EXPECT_EQ((std::vector<intptr_t> { 33, 66, 100 }), m_messages.Params(1004005));
    ASSERT_EQ(2, m_world->GetUnitCount());
    // The first unit becomes the player's, its group the local one.
    SUnit* player = m_world->GetPlayerUnit();
    ASSERT_NE(nullptr, player);
    EXPECT_STREQ("Empire Gold", player->GetName());
    // The local command group follows from the player's unit, which names Group = 1.
    EXPECT_EQ(m_world->FindGroup(1), m_world->GetLocalCommandGroup());
    EXPECT_EQ(player, m_world->FindGroup(1)->GetCommandUnit());
}

namespace {

// A session in which "U-99" is a player's unit that nobody took, and
// "U-100" one that a player took.
class Session : public PNetwork
{
public:
    // The merchant called "Ship" gets false here, so it is not kept for a player and loads
    // although nobody manned it.
    bool IsUnitAssigned(const char* name) override
    {
        return std::string(name) == "U-99" || std::string(name) == "U-100";
    }
    bool IsUnitManned(const char* name) override { return std::string(name) == "U-100"; }
};

} // namespace

TEST_F(ScenarioLoad, APlayersUnitNobodyTookStaysOut)
{
    Session session;
    session.SetStarted();
    // The session lives on this test's stack. The global pointer has to be cleared again before
    // the first assertion, or it would outlast the object when the test returns early.
    g_pNetwork = &session;
    const bool loaded = Load(std::string(SIDES)
        + "[UNIT1]\nClass = ATTACK\nname = U-99\nSide = 2\nLocation = -14, 45.5\n"
          "[UNIT2]\nClass = ATTACK\nname = U-100\nSide = 2\nLocation = -14, 45.6\n"
          "[UNIT3]\nClass = MERCHANT\nname = Ship\nLocation = -14, 45.7\n");
    g_pNetwork = nullptr;
    ASSERT_TRUE(loaded);
    EXPECT_EQ((std::vector<std::string> { "UNIT2", "UNIT3" }), m_world->m_aSections);
    // Ids are given out to the units that are made, without gaps: with UNIT1 left out, UNIT2 gets
    // id 1. An id therefore need not be the number of the section.
    EXPECT_EQ((std::vector<int32_t> { 1, 2 }), m_world->m_aIds);
}

TEST_F(ScenarioLoad, OnlyTheSidesWithFilter1000)
{
    // The text has a group, a unit and an objective, so the zeros below come from the filter and
    // not from an empty scenario.
    ASSERT_TRUE(Load(std::string(SIDES)
            + "[GROUP1]\nName = Convoy\nType = SHIPCONVOY\n"
              "[UNIT1]\nClass = MERCHANT\nLocation = -14, 45.5\n"
              "[OBJECTIVE1]\nObjective = SURVIVE\n",
        "Test", 1000));
    EXPECT_EQ(0, m_world->GetGroupCount());
    EXPECT_EQ(0, m_world->GetUnitCount());
    EXPECT_EQ(0, m_world->GetObjectiveCount());
    EXPECT_TRUE(m_world->m_aSections.empty());
    // The sides are read all the same, with their names and commanders.
    EXPECT_STREQ("Convoy", m_world->m_aSideNames[1]);
    EXPECT_NE(nullptr, g_aSideInfo[1].pCommander);
    // The filter value is kept in the world as it was given.
    EXPECT_EQ(1000, m_world->m_nPlacementSide);
}

TEST_F(ScenarioLoad, HumanControlFollowsTheSideFilter)
{
    const std::string text = std::string(SIDES)
        + "[UNIT1]\nClass = MERCHANT\nSide = 1\nControl = HUMAN\nLocation = -14, 45.5\n"
          "[UNIT2]\nClass = ATTACK\nSide = 2\nControl = human\nLocation = -14, 45.6\n";
    // Both units ask for human control; the filter picks side 2.
    ASSERT_TRUE(Load(text, "Test", 2));
    EXPECT_EQ(2, m_world->GetPlayerUnit()->GetID());
    // The unit of the other side is still loaded, but its Control = HUMAN has no effect.
    EXPECT_FALSE(m_world->FindUnit(1)->IsHumanControlled());
}

// A scenario that cannot be built loads nothing: the load answers false,
// the log names the file, the section and the key, and what was made of it
// is gone again.
TEST_F(ScenarioLoad, FaultsRefuseTheWholeScenario)
{
    // Each row breaks a single thing, so the logged section and key point to it alone. Some rows
    // put sound groups or units ahead of the bad section, so that there is something to take away
    // again.
    const struct
    {
        const char* what;
        std::string text;
        // The text that must follow "Scenario not loaded: " in the log: file, section, key and the
        // reason.
        const char* said;
    } cases[] = {
        { "a group of a side without a commander",
            std::string(SIDES)
                + "[GROUP1]\nName = Convoy\nType = SHIPCONVOY\n[GROUP2]\nName = Ghosts\nType = "
                  "SHIPCONVOY\nSide = 7\n",
            "Test.SDF [GROUP2] Side: pSideCmdr == 0" },
        { "a group side out of the table",
            std::string(SIDES) + "[GROUP1]\nName = Convoy\nType = SHIPCONVOY\nSide = 40\n",
            "Test.SDF [GROUP1] Side: no such side" },
        { "a group of no kind", std::string(SIDES) + "[GROUP1]\nName = Convoy\nType = FLOTILLA\n",
            "Test.SDF [GROUP1] Type: eCat = UNIT_GROUP_UNKNOWN" },
        { "a subgroup with an entry of its own under a late group",
            std::string(SIDES)
                + "[GROUP1]\nName = Late\nType = SHIPCONVOY\nEntryTime = 1000\n"
                  "[GROUP1.1]\nName = Later\nType = SHIPDIVISION\nEntryTime = 1100\n",
            "Test.SDF [GROUP1.1] EntryTime" },
        { "a unit without AI",
            std::string(SIDES) + "[GROUP1]\nName = Convoy\nType = SHIPCONVOY\n"
                + "[UNIT1]\nClass = MERCHANT\nGroup = 1\nLocation = -14, 45.5\n"
                  "[UNIT2]\nClass = SCOUT\nLocation = -14, 45.5\n",
            "Test.SDF [UNIT2] Class: pUnit->GetAIObject() == 0" },
        { "a unit of no type", std::string(SIDES) + "[UNIT1]\nClass = GALLEON\nLocation = -14, 45.5\n",
            "Test.SDF [UNIT1] Class: Unknown unit type" },
        { "an origin off the globe", "[SCENARIO]\nOrigin = 10, 95\n", "Test.SDF [SCENARIO] Origin" },
        // A unit or group placed off the globe would be saved where no world
        // reaches, and the save would never load again.
        { "a unit off the globe", std::string(SIDES) + "[UNIT1]\nClass = MERCHANT\nLocation = 500, -91\n",
            "Test.SDF [UNIT1] Location: not a place on the globe" },
        { "a group off the globe",
            std::string(SIDES) + "[GROUP1]\nName = Convoy\nType = SHIPCONVOY\nLocation = -14, 95\n",
            "Test.SDF [GROUP1] Location: not a place on the globe" },
        { "a destroy objective for nobody",
            std::string(SIDES) + "[UNIT1]\nClass = MERCHANT\nLocation = -14, 45.5\n"
                + "[OBJECTIVE1]\nObjective = DESTROY\nUnit = 12\n",
            "Test.SDF [OBJECTIVE1] Unit: objective.m_sUnitName = NULL;" },
        { "an objective of a category that is none",
            std::string(SIDES) + "[OBJECTIVE1]\nObjective = SURVIVE\nCategory = ZEPPELIN\n",
            "Test.SDF [OBJECTIVE1] Category: return UNIT_CAT_UNKNOWN" },
    };
    for (const auto& c : cases) {
        // Reset for each row, or a line of an earlier row could be found in place of the one
        // expected.
        ResetLog();
        EXPECT_FALSE(Load(c.text)) << c.what;
        // The fault stays readable on the world after the load has returned.
        EXPECT_TRUE(m_world->HasLoadFault()) << c.what;
        EXPECT_EQ(0, m_world->GetUnitCount()) << c.what;
        // The delayed units and groups are looked at as well as the counts, since a late group,
        // like the one with EntryTime = 1000, could otherwise be left behind unnoticed.
        EXPECT_EQ(nullptr, m_world->GetFirstDelayedUnit()) << c.what;
        EXPECT_EQ(0, m_world->GetGroupCount()) << c.what;
        EXPECT_EQ(nullptr, m_world->GetFirstDelayedGroup()) << c.what;
        EXPECT_EQ(0, m_world->GetObjectiveCount()) << c.what;
        const std::string log = Log();
        EXPECT_NE(std::string::npos, log.find(std::string("Scenario not loaded: ") + c.said))
            << c.what << "\n"
            << log;
        // The next scenario loads into the same world as into a new one.
        delete m_world;
        // The side table is global and outlives the world. It has to be reset between the old
        // world and the new one, or a commander from one row could still be found by the next, and
        // the first row depends on a side that has none.
        ResetSideInfo();
        m_world = new kvtest::ScenarioWorld();
    }
}
