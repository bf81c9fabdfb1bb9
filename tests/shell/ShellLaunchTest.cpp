// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/PGame.h"
#include "port/CommandLine.h"
#include "shell/EEditorDD.h"
#include "shell/ShellOnlineService.h"
#include "support/ShellApp.h"

namespace {

using ShellLaunch = kvtest::ShellAppTest;

} // namespace

// The argument texts of the launch rows, single missions and campaign, with
// and without a player name. The paths of the saved games and the campaign
// scenario are the player's own folders.
TEST_F(ShellLaunch, ArgumentTextsOfTheLaunchRows)
{
    Start("-m");
    const std::string saves = UserFile("Save/Games/");
    const std::string careers = UserFile("Save/Campaigns/");
    const std::string scenarios = UserFile("Sim/Scenarios/");
    struct Case
    {
        const char* shellDat; // null: none
        bool campaign;
        int32_t id;
        const char* program;
        std::string args;
    };
    const Case cases[] = {
        { "Kaleun\r\nMissions/Biscay Patrol\r\nfalse\r\n", false, 15, "Sim",
            "-p\"Kaleun\" -i\"2Roriz\" -l -s\"Missions/Biscay Patrol.sdf\"" },
        { "\r\nBiscay\r\n", false, 15, "Sim", "-i\"2Roriz\" -l -s\"Biscay.sdf\"" },
        { "Kaleun\r\nBiscay\r\n", false, 16, "Sim",
            "-p\"Kaleun\" -i\"2Roriz\" -lf -s\"" + saves + "Patrol 3.gam\"" },
        { "Kaleun\r\nBiscay\r\ntrue\r\n", true, 15, "Sim",
            "-p\"Kaleun\" -c -r16449 -v75 -i\"U-552\" -s\"" + scenarios + "CamScen.sdf\"" },
        { "\r\nBiscay\r\ntrue\r\n", true, 16, "Sim",
            "-cf -r16449 -v75 -i\"U-552\" -s\"" + careers + "Patrol 3.gam\"" },
        { nullptr, false, 34, "Sim", "-h" },
        { nullptr, false, 35, "Sim", "-m" },
        { nullptr, false, 0, "Shell", "-c -p Wendal -s Vavir Izozezar UZE" },
    };
    for (const Case& c : cases) {
        if (c.shellDat != nullptr)
            m_user.Write("data/kelvane/Shell/Shell.dat", c.shellDat);
        m_app->m_sSavedGame = "Patrol 3";
        m_app->m_nCampaignRealismBits = 0x4041;
        m_app->m_fCampaignVulnerability = 0.755f;
        m_app->m_sCampaignInsignia = "U-552";
        PPath folder;
        char program[64];
        UString args;
        ASSERT_TRUE(m_app->BuildLaunch(c.id, folder, program, sizeof(program), args)) << c.id;
        EXPECT_STREQ(program, c.program) << c.id;
        EXPECT_EQ(args.GetString(), c.args) << c.id;
        if (c.shellDat != nullptr) {
            EXPECT_EQ(m_app->m_bCampaign, c.campaign) << c.id;
        }
    }
    // The rows of programs that are not shipped still build their texts; the
    // online service, never found here, builds none.
    PPath folder;
    char program[64];
    UString args;
    EXPECT_TRUE(m_app->BuildLaunch(26, folder, program, sizeof(program), args));
    EXPECT_STREQ(args.GetString(), "-s");
    EXPECT_FALSE(m_app->BuildLaunch(36, folder, program, sizeof(program), args));
    EXPECT_FALSE(m_app->BuildLaunch(5, folder, program, sizeof(program), args));
}

// A scenario path with blanks reaches the sim as one argument.
TEST_F(ShellLaunch, QuotedPathStaysOneArgument)
{
    Start("-m");
    m_user.Write("data/kelvane/Shell/Shell.dat", "Kaleun\r\n/tmp/My Missions/Biscay Patrol\r\n");
    m_app->SetScreen(15, nullptr);
    EXPECT_EQ(m_app->GetScreen(), nullptr);
    EXPECT_STREQ(g_sLaunchProgram, "Sim");
    std::vector<std::string> argv = port::SplitCommandLine(g_sLaunchArgs);
    ASSERT_EQ(argv.size(), 4u);
    EXPECT_EQ(argv[3], "-s/tmp/My Missions/Biscay Patrol.sdf");
}

// Shell.dat: names with a double quote of their own are not taken, so they
// cannot break the sim's command line apart.
TEST_F(ShellLaunch, ShellDatRefusesQuotes)
{
    Start("-m");
    m_app->SetPlayerName("Prien");
    m_user.Write("data/kelvane/Shell/Shell.dat", "Kal\"eun\r\nBis\"cay\r\ntrue");
    m_app->LoadShellDat();
    EXPECT_STREQ(m_app->m_sPlayerName.GetString(), "Prien");
    EXPECT_TRUE(m_app->m_sScenarioPath.IsEmpty());
    EXPECT_TRUE(m_app->m_bCampaign);
}

TEST(OnlineService, ProgramNameLosesFolderAndExtension)
{
    TempFolder service;
    for (const char* exe : { "\\PlaySvc.exe", "PlaySvc.exe" }) {
        ResetOnlineService();
        EXPECT_FALSE(IsOnlineServiceFound());
        SetOnlineService(service.Path().c_str(), exe);
        ASSERT_TRUE(IsOnlineServiceFound()) << exe;
        PPath folder;
        char program[64];
        UString args;
        GetOnlineServiceLaunch(folder, program, sizeof(program), args);
        EXPECT_STREQ(program, "PlaySvc") << exe;
        EXPECT_STREQ(args.GetString(), "-f -l +sg \"kelvane2\"");
    }
    ResetOnlineService();
    EXPECT_FALSE(FindOnlineService());
}
