// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "campaign/CCamDB.h"
#include "shell/CAward.h"
#include "shell/CCamMenu.h"
#include "shell/CCampaignTotals.h"
#include "shell/EEditorDD.h"
#include "shell/EEditorDDCampaign.h"
#include "sim/game/CUnitDB.h"
#include "support/ShellApp.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"

namespace fs = std::filesystem;

namespace {

class CampaignScreens : public kvtest::ShellAppTest
{
protected:
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. The result is
    // null when the open screen is not a CCamMenu, so callers check it before use.
    CCamMenu* Open(const char* name)
    {
        EXPECT_TRUE(m_app->SetScreenByName(name, nullptr)) << name;
        return dynamic_cast<CCamMenu*>(m_app->GetScreen());
    }
    // Writes the bytes unchanged, valid career or not, and replaces a file of the same name. The
    // temporary stream closes at the end of the statement, so the file is complete for the next
    // step.
    void WriteCareerFile(const std::string& name, const std::string& bytes)
    {
        fs::create_directories(UserFile("Save/Campaigns"));
        std::ofstream(UserFile("Save/Campaigns/" + name + ".usr"), std::ios::binary) << bytes;
    }
    // Gives the text of the name field, or an empty string when the screen has no such field.
    static const char* NameOf(CCamMenu* screen)
    {
        auto* edit = dynamic_cast<IEdCntr*>(screen->FindControl(CCamMenu::ID_NAME));
        return edit != nullptr ? edit->GetText() : "";
    }
    // Gives the text index of the error dialog open over the screen, or -1 when there is none.
    static int32_t MessageOf(CCamMenu* screen)
    {
        auto* dialog = dynamic_cast<CErrDlg*>(screen->GetChildDialog());
        return dialog != nullptr ? dialog->m_nTextIndex : -1;
    }
};

} // namespace

// A new career under the first free default name; the same name again asks
// before it replaces the file; a damaged career is refused with message 8;
// Delete removes a career's files and its row.
TEST_F(CampaignScreens, CareersAreMadeAskedAboutRefusedAndDeleted)
{
    Start("-m");
    // Neither file holds a career, yet both names count as taken: the default goes by the file's
    // name and not its contents, which leaves Kampagne-3 as the first free one.
    WriteCareerFile("Kampagne-1", "not a career");
    WriteCareerFile("Kampagne-2", std::string(300, '\x7f'));
    CCamMenu* screen = Open("CampaignNew");
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(NameOf(screen), "Kampagne-3");
    screen->DoControlActuate(CCamMenu::ID_OPEN);
    // The change of screen is looked for only after the waiting messages have been delivered.
    Deliver();
    EXPECT_EQ(m_app->GetScreenID(), 20) << "a new career goes on to its realism";
    ASSERT_NE(g_pCamDB, nullptr);
    EXPECT_TRUE(g_pCamDB->IsOpen());
    // Pins the size of a fresh career on disk, so a change to the saved layout shows up here.
    EXPECT_EQ(fs::file_size(UserFile("Save/Campaigns/Kampagne-3.usr")), 414u);
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // Shell.dat begins with the career's name and a line end.
    EXPECT_EQ(TempFolder::Read(UserFile("Shell/Shell.dat")).rfind("Kampagne-3\r\n", 0), 0u);

    screen = Open("CampaignNew");
    ASSERT_NE(screen, nullptr);
    dynamic_cast<IEdCntr*>(screen->FindControl(CCamMenu::ID_NAME))->SetText("Kampagne-1");
    screen->DoControlActuate(CCamMenu::ID_OPEN);
    // The question comes although Kampagne-1 is no real career: that the file exists is enough.
    EXPECT_EQ(MessageOf(screen), CCamMenu::MSG_OVERWRITE);
    EXPECT_EQ(m_app->GetScreen(), screen);

    screen = Open("CampaignOld");
    ASSERT_NE(screen, nullptr);
    // The list shows unreadable careers too: the two written above and the one just made.
    EXPECT_EQ(screen->m_Careers.GetCount(), 3);
    const int damaged = screen->m_Careers.Find(UString("Kampagne-2"));
    ASSERT_GE(damaged, 0);
    // Selecting the row in code is followed by the change notice, which brings the name field into
    // line with the row.
    screen->SetState(damaged);
    screen->DoControlChange(CCamMenu::ID_LIST);
    EXPECT_STREQ(NameOf(screen), "Kampagne-2");
    screen->DoControlActuate(CCamMenu::ID_OPEN);
    EXPECT_EQ(MessageOf(screen), CCamMenu::MSG_CANNOT_LOAD);
    EXPECT_EQ(m_app->GetScreen(), screen);

    // Gives the career a saved game as well, so that the deletion has both files to remove. The
    // row is still the one selected before the refused opening.
    std::ofstream(UserFile("Save/Campaigns/Kampagne-2.gam"), std::ios::binary) << "saved";
    static_cast<CCamOld*>(screen)->DeleteSelectedCareer();
    EXPECT_FALSE(fs::exists(UserFile("Save/Campaigns/Kampagne-2.usr")));
    EXPECT_FALSE(fs::exists(UserFile("Save/Campaigns/Kampagne-2.gam")));
    EXPECT_TRUE(fs::exists(UserFile("Save/Campaigns/Kampagne-1.usr")));
    EXPECT_EQ(screen->m_Careers.GetCount(), 2);
}

// Continue after a campaign mission moves the career on once, to the award,
// the next block, the briefing or the end of the campaign.
TEST_F(CampaignScreens, ContinueMovesTheCareerOnOnce)
{
    Start("-m");
    g_pCamDB = new CCamDatabase();
    ASSERT_TRUE(g_pCamDB->NewCareer("Kretschmer", "atlantic"));
    // Without CAM_ENTRY_TO_ADVANCE on the last entry the call changes nothing.
    EXPECT_STREQ(AdvanceCampaign().screen, "SetupMission") << "no patrol came back";
    EXPECT_EQ(g_pCamDB->GetHistoryCount(), 1);

    CCamHistoryEntry& first = g_pCamDB->m_aHistory[0];
    first.m_uFlags |= CAM_ENTRY_SUCCESS | CAM_ENTRY_TO_ADVANCE;
    // With award 0 due, the award's screen comes before the next patrol, but the career has moved
    // on in the same call: the history grows from 1 to 2.
    first.m_nAward = 0;
    first.m_aAwards[0] = 1;
    CampaignStep step = AdvanceCampaign();
    EXPECT_STREQ(step.screen, "AwardIronCross2nd");
    EXPECT_EQ(step.music, MUSIC_WIN);
    EXPECT_EQ(step.message, -1);
    EXPECT_EQ(g_pCamDB->GetHistoryCount(), 2);
    // The new last entry does not carry the flag, so the career stays put until another patrol is
    // scored.
    EXPECT_STREQ(AdvanceCampaign().screen, "SetupMission") << "a second Continue moves nothing";
    EXPECT_EQ(g_pCamDB->GetHistoryCount(), 2);

    // The rest of the campaign, patrol by patrol: a new block shows its text,
    // the last patrol ends the campaign.
    std::vector<std::string> screens;
    // Each pass marks the newest patrol as won and waiting. The limit of ten ends the loop should
    // the campaign never close.
    for (int i = 0; i < 10 && screens.size() < 10; ++i) {
        g_pCamDB->m_aHistory.back().m_uFlags |= CAM_ENTRY_SUCCESS | CAM_ENTRY_TO_ADVANCE;
        // The step must name a screen here, because a std::string cannot be built from null.
        screens.push_back(AdvanceCampaign().screen);
        if (screens.back() == "EndCampaign")
            break;
    }
    // Read with the two patrols already made, this gives blocks of two, three and two patrols.
    // Five of the six steps add an entry, 2 + 5 = 7, and the last one closes the campaign without
    // adding any.
    EXPECT_EQ(screens,
        (std::vector<std::string> {
            "NewBlock", "CampaignLoad", "CampaignLoad", "NewBlock", "CampaignLoad", "EndCampaign" }));
    EXPECT_EQ(g_pCamDB->GetHistoryCount(), 7);
    EXPECT_TRUE(g_pCamDB->m_aHistory.back().m_uFlags & CAM_ENTRY_CAMPAIGN_OVER);
}

// An install whose units database has no boat of the next block's class:
// Continue tells the player, leaves him where he is and the career on disk
// as it was, and does not end the campaign.
TEST_F(CampaignScreens, ContinueWithoutABoatForTheNextBlockKeepsTheCareer)
{
    // The staged game, but for a German database without its Type VIIC boats
    // (the campaign's second block).
    TempFolder game;
    // DB is made as a real folder while the rest is linked. Writing the changed database through a
    // linked folder would alter the staged game itself.
    for (const auto& entry : fs::directory_iterator(KV_GAME_DIR))
        if (entry.path().filename() != "DB")
            fs::create_directory_symlink(entry.path(), game / entry.path().filename().string());
    fs::create_directories(game / "DB");
    for (const auto& entry : fs::directory_iterator(std::string(KV_GAME_DIR) + "/DB"))
        if (entry.path().filename() != "UnitsGe.db")
            fs::create_symlink(entry.path(), game / ("DB/" + entry.path().filename().string()));
    std::string units;
    std::istringstream all(TempFolder::Read(std::string(KV_GAME_DIR) + "/DB/UnitsGe.db"));
    // The commas make the match a whole field, so a longer class name that merely begins with VIIC
    // stays in.
    for (std::string line; std::getline(all, line);)
        if (line.find(",VIIC,") == std::string::npos)
            units += line + "\n";
    game.Write("DB/UnitsGe.db", units);
    m_sGame = game.Path();
    // Units cached from the full game would hide the missing boats, so the cache is emptied before
    // Start.
    CUnitDB::ClearCache();
    Start("-m");
    g_pCamDB = new CCamDatabase();
    ASSERT_TRUE(g_pCamDB->NewCareer("Metzler", "atlantic"));
    // The first block's two patrols, the second just back and scored.
    g_pCamDB->m_aHistory.back().m_uFlags |= CAM_ENTRY_SUCCESS;
    // Adds the second patrol's entry, so back() on the next line is no longer the patrol marked
    // above.
    ASSERT_TRUE(g_pCamDB->AdvanceScenario());
    g_pCamDB->m_aHistory.back().m_uFlags |= CAM_ENTRY_SUCCESS | CAM_ENTRY_TO_ADVANCE;
    ASSERT_TRUE(g_pCamDB->SaveCareer());
    // Taken after the save, so the comparison at the end shows any write made by AdvanceCampaign.
    const std::string before = TempFolder::Read(UserFile("Save/Campaigns/Metzler.usr"));

    const CampaignStep step = AdvanceCampaign();
    EXPECT_EQ(step.screen, nullptr);
    EXPECT_EQ(step.message, MSG_NO_BOAT);
    EXPECT_EQ(g_pCamDB->GetHistoryCount(), 2);
    // The move stays pending, so the patrol's success is not lost.
    EXPECT_TRUE(g_pCamDB->IsAdvancePending());
    EXPECT_FALSE(g_pCamDB->m_aHistory.back().m_uFlags & CAM_ENTRY_CAMPAIGN_OVER);
    EXPECT_EQ(TempFolder::Read(UserFile("Save/Campaigns/Metzler.usr")), before);
    TearDown();
    // Emptied once more after the run, or later tests would meet the database without its VIIC
    // boats.
    CUnitDB::ClearCache();
}

// Cabinet needs no running game. Grade 4 hides grade 3, while 0 stands beside either; 9 also
// lights 8, even when 8 itself is not held.
TEST(CampaignAwards, CabinetShowsTheHighestGradeAndTheBadgeWithItsDiamonds)
{
    const struct
    {
        std::vector<int> held;
        std::vector<int> shown;
    } cases[] = {
        { {}, {} },
        { { 0, 1 }, { 0, 1 } },
        { { 3 }, { 3 } },
        { { 3, 4 }, { 4 } },
        { { 9 }, { 8, 9 } },
        { { 0, 3, 4, 8, 9 }, { 0, 4, 8, 9 } },
    };
    for (const auto& c : cases) {
        char held[CAM_AWARD_CNT] = {};
        for (int i : c.held)
            held[i] = 1;
        // Left unset on purpose of the check: Cabinet must fill every slot, since the loop below
        // reads them all.
        bool shown[CAM_AWARD_CNT];
        CCamAwards::Cabinet(held, shown);
        std::vector<int> lit;
        for (int i = 0; i < CAM_AWARD_CNT; ++i)
            if (shown[i])
                lit.push_back(i);
        EXPECT_EQ(lit, c.shown);
    }
}

TEST(CampaignAwards, TopCommandersRoundTonnageAndKeepTiesInOrder)
{
    const struct
    {
        float tonnage;
        const char* shown;
    } rounding[] = { { 1.5f, "2" }, { 0.4f, "0" }, { 61300.0f, "61300" }, { 2.5f, "3" } };
    // Halves go up: 2.5 gives 3, where rounding to the even neighbour would give 2. The case of
    // 1.5 gives 2 either way.
    for (const auto& c : rounding)
        EXPECT_EQ(CTopCommanders::FormatTonnage(c.tonnage), c.shown) << c.tonnage;

    // A career level with a commander, or less than a ton above him, stays
    // below him; one more than a ton above every row before it goes ahead.
    std::vector<CTopCommanders::Row> rows = { { "Built-in", 5000.0f }, { "Level", 5000.0f },
        { "Just above", 5000.6f }, { "Ahead", 5002.0f }, { "Small", 10.0f } };
    // Just above leads by 0.6 and stays behind Level; Ahead leads Just above by 1.4 and passes all
    // three. Being within a ton does not carry over from row to row, so this rule is not an
    // ordering std::sort could be given.
    CTopCommanders::SortRows(rows);
    std::vector<std::string> order;
    for (const auto& row : rows)
        order.push_back(row.name);
    EXPECT_EQ(order, (std::vector<std::string> { "Ahead", "Built-in", "Level", "Just above", "Small" }));
}

// The table reads every career it can, writes each back, leaves out the ones
// it cannot read and opens the player's own career again.
TEST_F(CampaignScreens, TopCommandersListEveryReadableCareer)
{
    Start("-m");
    g_pCamDB = new CCamDatabase();
    ASSERT_TRUE(g_pCamDB->NewCareer("Prien", "atlantic"));
    g_pCamDB->m_aHistory[0].m_fTonnageA = 300000.0f;
    ASSERT_TRUE(g_pCamDB->SaveCareer());
    // The new career takes the place of Prien as the open one, which is why Prien was saved first.
    // Lemp's tonnage is set in memory and not saved here.
    ASSERT_TRUE(g_pCamDB->NewCareer("Lemp", "atlantic"));
    g_pCamDB->m_aHistory[0].m_fTonnageA = 1.5f;
    WriteCareerFile("Broken", "short");
    UStringList strings;
    strings.Add("Kptlt. A,U-1,200000");
    strings.Add("Kptlt. B,U-2,100");
    const std::vector<CTopCommanders::Row> rows = CTopCommanders::BuildTable(strings);
    // Two rows come from the strings, each a name, a boat and a tonnage split by commas, and two
    // from readable careers; Broken adds none.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].name, "Prien");
    EXPECT_EQ(rows[1].name, "Kptlt. A");
    EXPECT_EQ(rows[2].name, "Kptlt. B");
    EXPECT_EQ(rows[3].name, "Lemp");
    EXPECT_FLOAT_EQ(rows[3].tonnage, 1.5f) << "the open career was written before it was read";
    EXPECT_TRUE(g_pCamDB->IsOpen());
    EXPECT_STREQ(g_pCamDB->m_sCareerName.GetString(), "Lemp");
}

TEST_F(CampaignScreens, TotalsListTheSuccessfulPatrolsWithTheirDates)
{
    Start("-m");
    g_pCamDB = new CCamDatabase();
    ASSERT_TRUE(g_pCamDB->NewCareer("Schepke", "atlantic"));
    g_pCamDB->m_aHistory[0].m_uFlags |= CAM_ENTRY_SUCCESS;
    g_pCamDB->m_aHistory[0].m_fTonnageA = 12000.0f;
    g_pCamDB->m_aHistory[0].m_fTonnageB = 1200.0f;
    // Adds a second patrol without the success flag, so the totals still speak of one.
    ASSERT_TRUE(g_pCamDB->AdvanceScenario());
    UStringList strings;
    // The strings are found by position: the months fill 0 to 11, so September is 8, and the words
    // of the lines follow from 12.
    for (const char* s :
        { "January", "February", "March", "April", "May", "June", "July", "August", "September", "October",
            "November", "December", "Career of", "patrols", "warships", "merchants", "Patrols:" })
        strings.Add(s);
    UStringList lines;
    CCampaignTotals::BuildLines(strings, *g_pCamDB, lines);
    ASSERT_EQ(lines.GetCount(), 6);
    EXPECT_STREQ(lines.GetString(0), "Career of Schepke");
    EXPECT_STREQ(lines.GetString(1), "1 patrols, warships 1200.0 , merchants 12000.0");
    EXPECT_STREQ(lines.GetString(3), "Patrols:");
    EXPECT_EQ(std::string(lines.GetString(4)), std::string(59, '-'));
    UString title;
    g_pCamDB->ReadScenarioTitle(0, title);
    EXPECT_EQ(std::string(lines.GetString(5)),
        std::string(title.GetString()) + ", 15 September 1940, warships 1200.0 , merchants 12000.0");

    // The second patrol broken off at sea and saved: the record says so.
    strings.Add("At sea: %s");
    g_pCamDB->m_aHistory.back().SetSavedGame("Schepke");
    m_user.Write("data/kelvane/Save/Campaigns/Schepke.gam", "the patrol");
    // Emptied first, so that the count below is of the second call alone.
    lines.Clear();
    CCampaignTotals::BuildLines(strings, *g_pCamDB, lines);
    // Two lines more than before, the last being the patrol at sea, with its title put in place of
    // the %s.
    ASSERT_EQ(lines.GetCount(), 8);
    g_pCamDB->ReadScenarioTitle(1, title);
    EXPECT_EQ(std::string(lines.GetString(7)), std::string("At sea: ") + title.GetString());
}
