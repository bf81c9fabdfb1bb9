// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/PGame.h"
#include "port/PortFile.h"
#include "shell/CClipBriefing.h"
#include "shell/EEditorDD.h"
#include "support/ShellApp.h"
#include "ui/IControl.h"
#include "ui/IListBox.h"
#include "ui/IOverlay.h"

namespace fs = std::filesystem;

namespace {

class ScenarioScreens : public kvtest::ShellAppTest
{
protected:
    // Gives null when the screen now showing is not a CClipBriefing, so callers assert on the
    // result before using it. A failed switch is recorded by EXPECT_TRUE but does not end the test
    // here.
    CClipBriefing* Open(const char* name)
    {
        EXPECT_TRUE(m_app->SetScreenByName(name, nullptr)) << name;
        return dynamic_cast<CClipBriefing*>(m_app->GetScreen());
    }

    // Reads column 0 of each row. A control that is absent or is no list box gives an empty
    // vector, the same as a list without rows.
    static std::vector<std::string> Items(IHandler* screen, int32_t id)
    {
        std::vector<std::string> items;
        auto* list = dynamic_cast<IListBox*>(screen->FindControl(id));
        for (int32_t i = 0; list != nullptr && i < list->GetItemCount(); ++i)
            items.emplace_back(list->GetItemText(i, 0));
        return items;
    }

    // A saved game whose world record names its scenario file where the
    // sim writes it (the real writer's file is read in the sim's tests).
    void WriteSavedGame(const std::string& name, const char* scenario)
    {
        // The stream below creates the file but not its folders, so these have to exist first.
        fs::create_directories(UserFile("Save/Games"));
        // The zero fill also ends the scenario name, since the copy below takes strlen bytes
        // without the terminator. The name starts at 134, so up to 377 characters still leave a
        // zero within the 512 bytes.
        std::string bytes(512, '\0');
        std::memcpy(&bytes[32], "KV2001", 6);
        std::memcpy(&bytes[134], scenario, std::strlen(scenario));
        // The temporary stream is closed at the end of this statement, so the whole file is on
        // disk before a screen looks for it.
        std::ofstream(UserFile("Save/Games/" + name + ".gam"), std::ios::binary) << bytes;
    }
};

} // namespace

TEST(ScenarioNames, OnlyBareFileNamesBecomePaths)
{
    const struct
    {
        const char* name;
        bool bare;
    } cases[] = {
        { "ConvoyBiscay", true },
        { "U-650 Patrol 2", true },
        { "", false },
        { "../Save", false },
        { "a..b", false },
        { ".hidden", false },
        { "Sub/Mission", false },
        { "Sub\\Mission", false },
        { "Quote\"d", false },
        { "Tab\tName", false },
    };
    // Spaces and hyphens pass, while two dots are refused even in the middle of a name, as is a
    // dot at the front.
    for (const auto& c : cases)
        EXPECT_EQ(CClip::IsBareName(c.name), c.bare) << c.name;
}

// A new single mission: the list shows the missions by title in order, the
// briefing follows the selection, and Start hands the sim the mission's file
// through Shell.dat.
TEST_F(ScenarioScreens, NewMissionBriefingAndStart)
{
    Start("-m");
    CClipBriefing* screen = Open("ScenarioNew");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetMode(), CClip::MODE_NEW);
    const std::vector<std::string> titles = Items(screen, CClip::ID_LIST);
    // Asserted rather than expected, because the lines below index the vector.
    ASSERT_EQ(titles.size(), 3u);
    EXPECT_EQ(titles[0], "Convoy in the Bay of Biscay");
    EXPECT_EQ(titles[1], "The Lone Tanker");
    EXPECT_EQ(titles[2], "Weather Station West");

    std::vector<std::string> orders = Items(screen, CClip::ID_TEXT);
    ASSERT_FALSE(orders.empty());
    EXPECT_EQ(orders[0], "BdU to U-650. 15 October 1943, 0900.");
    for (const std::string& line : orders)
        EXPECT_FALSE(line.empty()) << "empty lines of the file are left out";

    screen->DoControlActuate(CClip::ID_DOWN);
    orders = Items(screen, CClip::ID_TEXT);
    ASSERT_FALSE(orders.empty());
    EXPECT_EQ(orders[0], "BdU to U-431. 12 June 1942, 0600.");
    EXPECT_EQ(screen->m_nSelected, 1);
    // Down at the end of the list stays on the last mission.
    screen->DoControlActuate(CClip::ID_DOWN);
    // The Down before this one went from 1 to 2, so this one finds no further row and 2 stays. Up
    // then returns to 1, the selection the briefing screen must open with.
    screen->DoControlActuate(CClip::ID_DOWN);
    EXPECT_EQ(screen->m_nSelected, 2);
    screen->DoControlActuate(CClip::ID_UP);

    // The briefing screen keeps the selection.
    Open("ScenarioBriefing");
    // The pointer still refers to the ScenarioNew screen, so it is taken again from the
    // application after the switch.
    screen = dynamic_cast<CClipBriefing*>(m_app->GetScreen());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->m_nSelected, 1);
    EXPECT_EQ(screen->FindControl(CClip::ID_LIST)->GetState(), 1);
    {
        auto* list = dynamic_cast<IListBox*>(screen->FindControl(CClip::ID_LIST));
        ASSERT_NE(list->GetSelectionOverlay(), nullptr);
        URect mark;
        list->GetSelectionOverlay()->GetBounds(mark);
        EXPECT_TRUE(list->GetSelectionOverlay()->IsVisible()) << "the chosen mission is marked";
        EXPECT_GT(mark.top, list->GetTop()) << "on the second row";
    }

    screen->DoControlActuate(CClip::ID_START);
    Deliver();
    // The path has no extension: Shell.dat holds it as it is, between an empty line and "false",
    // while the sim's argument adds ".sdf" and quotes.
    const std::string home = KV_GAME_DIR "/Shell/Scenarios/LoneTanker";
    EXPECT_EQ(TempFolder::Read(UserFile("Shell/Shell.dat")), "\r\n" + home + "\r\nfalse\r\n");
    EXPECT_STREQ(g_sLaunchProgram, "Sim");
    const std::string args = g_sLaunchArgs;
    EXPECT_NE(args.find("-l -s\"" + home + ".sdf\""), std::string::npos) << args;
}

// A mission whose file is gone is not started: the player is told and stays.
TEST_F(ScenarioScreens, MissionThatCannotBeOpenedIsNotStarted)
{
    Start("-m");
    CClipBriefing* screen = Open("ScenarioNew");
    ASSERT_NE(screen, nullptr);
    // Row 0 is the selected one when the screen opens, so changing its file name after the list is
    // filled makes StartMission look for a file that does not exist.
    screen->m_FileList.Set(0, "NoSuchMission");
    screen->StartMission();
    Deliver();
    EXPECT_NE(screen->GetChildDialog(), nullptr);
    EXPECT_EQ(m_app->GetScreen(), screen);
    // Neither the launch nor Shell.dat may be left half done: both must be untouched when the
    // mission is refused.
    EXPECT_STREQ(g_sLaunchProgram, "");
    EXPECT_FALSE(fs::exists(UserFile("Shell/Shell.dat")));
}

// Saved games list by name; one of a random mission shows the blank picture
// and no briefing; Delete asks, removes the file and selects the new last one.
TEST_F(ScenarioScreens, SavedGamesListBlankAndDelete)
{
    Start("-m");
    WriteSavedGame("Alpha", "ConvoyBiscay.sdf");
    WriteSavedGame("Bravo", "LoneTanker.sdf");
    // Zulu sorts last, so two Downs reach it from row 0, and deleting it leaves the selection past
    // the end of the list.
    WriteSavedGame("Zulu", "Random.sdf");
    CClipBriefing* screen = Open("ScenarioOld");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->GetMode(), CClip::MODE_SAVED);
    EXPECT_EQ(Items(screen, CClip::ID_LIST), (std::vector<std::string> { "Alpha", "Bravo", "Zulu" }));
    EXPECT_FALSE(screen->m_bBlankPicture);
    EXPECT_EQ(Items(screen, CClip::ID_TEXT)[0], "BdU to U-650. 15 October 1943, 0900.");

    screen->DoControlActuate(CClip::ID_DOWN);
    screen->DoControlActuate(CClip::ID_DOWN);
    EXPECT_TRUE(screen->m_bBlankPicture);
    EXPECT_TRUE(Items(screen, CClip::ID_TEXT).empty());

    screen->DoKeyUp(CClip::DELETE_KEY, false, false);
    ASSERT_NE(screen->GetChildDialog(), nullptr);
    // These two messages stand in for the player's answer: the dialog closes, then Yes arrives.
    // Both carry REPLY_DELETE, which ties them to the delete question.
    screen->DoMessage(0, SHELL_MSG_CLOSE_CHILD, CClip::REPLY_DELETE, 0);
    screen->DoMessage(0, SHELL_MSG_ANSWER_YES, CClip::REPLY_DELETE, 0);
    EXPECT_FALSE(fs::exists(UserFile("Save/Games/Zulu.gam")));
    EXPECT_EQ(Items(screen, CClip::ID_LIST), (std::vector<std::string> { "Alpha", "Bravo" }));
    // Row 2 is gone, so the selection falls back to row 1, Bravo, whose scenario is not the random
    // one and brings the picture back.
    EXPECT_EQ(screen->m_nSelected, 1);
    EXPECT_FALSE(screen->m_bBlankPicture);

    screen->DoControlActuate(CClip::ID_START);
    Deliver();
    EXPECT_STREQ(g_sLaunchProgram, "Sim");
    // A saved game is handed to the sim as its .gam file, and the name shows that Start follows
    // the selection left by the deletion.
    EXPECT_NE(std::string(g_sLaunchArgs).find("Bravo.gam"), std::string::npos) << g_sLaunchArgs;
}
