/*
 * Checks what the sim's application object makes of its command line and what it leaves for the
 * next program when it ends. The fixture lays out Sim and Shell folders side by side, makes Sim
 * the home path and puts a new sim in g_pGame. Start copies a command line into the global buffer
 * and initializes the sim; the tests then read its switches and, after DoTerminate, the launch
 * globals. These globals and the log's state outlive a test, so the fixture resets them around
 * each one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "render/BEngine.h"
#include "sim/CKV2Sim.h"
#include "support/TempFolder.h"

namespace {

class SimApplication : public testing::Test
{
protected:
    void SetUp() override
    {
        // Closed and marked as not yet created, so that this test's lines go to a new log in its
        // own state folder.
        CloseLog();
        g_bLogEnabled = true;
        g_bLogCreated = false;
        m_game.Write("Shell/readme.txt", "");
        m_game.Write("Sim/readme.txt", "");
        ASSERT_TRUE(g_pathHome.Set((m_game / "Sim").c_str(), nullptr));
        g_pTopHandler = nullptr;
        g_sLaunchProgram[0] = '\0';
        m_pSim = new CKV2Sim;
        g_pGame = m_pSim;
    }
    void TearDown() override
    {
        g_sLaunchProgram[0] = '\0';
        m_pSim->Terminate();
        delete m_pSim;
        g_pGame = nullptr;
        g_pTopHandler = nullptr;
        g_sCommandLine[0] = '\0';
        g_pathHome = PPath(PPath::EmptyTag {});
        CloseLog();
        g_bLogEnabled = true;
        g_bLogCreated = false;
    }
    void Start(const char* commandLine)
    {
        // strncpy fills the rest of the count with zeros, so a shorter line leaves nothing of a
        // longer one from an earlier Start.
        std::strncpy(g_sCommandLine, commandLine, COMMAND_LINE_LENGTH - 1);
        ASSERT_TRUE(m_pSim->DoInitialize());
    }
    std::string LogText() const { return TempFolder::Read(m_state / "kelvane/Sim/OrvexLog.txt"); }

    TempFolder m_game;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    CKV2Sim* m_pSim = nullptr;
};

} // namespace

TEST_F(SimApplication, SingleMissionHandsBackToTheFrontEnd)
{
    Start("\"/g/Sim/Sim\" -i\"7Wolf\" -l -s\"/g/Sim/Scenarios/Convoy.sdf\"");
    EXPECT_TRUE(m_pSim->m_bShellScenario);
    EXPECT_FALSE(m_pSim->m_bStandAlone);
    EXPECT_FALSE(m_pSim->m_bLoadSavedGame);
    EXPECT_STREQ(m_pSim->m_sInsignia, "7Wolf");
    m_pSim->DoTerminate();
    EXPECT_STREQ(g_sLaunchProgram, "Shell");
    EXPECT_EQ(std::string(g_sLaunchDir), m_game / "Shell/");
    EXPECT_STREQ(g_sLaunchArgs, "-n ");
}

TEST_F(SimApplication, CampaignSwitchesAndTheirLogLines)
{
    Start("\"/g/Sim/Sim\" -p\"Hans Weber\" -c -r37 -LSG");
    EXPECT_TRUE(m_pSim->m_bCampaignScenario);
    EXPECT_FALSE(m_pSim->m_bLoadSavedGame); // -LSG counts only without -c and -l
    EXPECT_STREQ(m_pSim->m_sPlayerName, "Hans Weber");
    EXPECT_STREQ(m_pSim->m_sInsignia, "2Roriz");
    const std::string log = LogText();
    // Both lines are expected although the command line has -c and no -l.
    EXPECT_NE(log.find("m_bCampaignScenario \r\nm_bShellScenario \r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("m_sPlayerName Hans Weber\r\n"), std::string::npos);

    // A campaign mission that was not saved hands back -n, two blanks and -c.
    m_pSim->m_bStandAlone = false;
    m_pSim->DoTerminate();
    EXPECT_STREQ(g_sLaunchArgs, "-n  -c");
    // A saved one names its saved game.
    std::strcpy(m_pSim->m_sSaveName, "Patrol 3");
    g_sLaunchProgram[0] = '\0';
    m_pSim->DoTerminate();
    EXPECT_STREQ(g_sLaunchArgs, "-n  -c -s\"Patrol 3\"");
}

TEST_F(SimApplication, SavedGameSwitches)
{
    struct Case
    {
        const char* commandLine;
        bool saved;
    };
    const Case cases[] = {
        { "\"/g/Sim/Sim\" -cf", true },
        { "\"/g/Sim/Sim\" -lf", true },
        { "\"/g/Sim/Sim\" -l -cf", false }, // -l decides
        { "\"/g/Sim/Sim\" -LSG", true },
        { "\"/g/Sim/Sim\"", false },
    };
    for (const Case& c : cases) {
        // The flag starts at the opposite value, so a row passes only if initializing writes it.
        // One sim serves all the rows: -LSG behind the row with -l also shows that an earlier
        // line's switch is not kept.
        m_pSim->m_bLoadSavedGame = !c.saved;
        Start(c.commandLine);
        EXPECT_EQ(m_pSim->m_bLoadSavedGame, c.saved) << c.commandLine;
    }
}

TEST_F(SimApplication, StandAloneMissionLaunchesNothing)
{
    Start("\"/g/Sim/Sim\"");
    EXPECT_TRUE(m_pSim->m_bStandAlone);
    m_pSim->DoTerminate();
    EXPECT_FALSE(PGame::IsLaunchPending());
}

TEST_F(SimApplication, QuittingIsRefusedWhileAStationIsShown)
{
    EXPECT_TRUE(m_pSim->DoQueryQuit()); // no display
    BEngine engine;
    g_pEngine = &engine;
    EXPECT_TRUE(m_pSim->DoQueryQuit()); // no station yet
    m_pSim->m_nModID = 1;
    EXPECT_FALSE(m_pSim->DoQueryQuit());
    for (int32_t module : { 18, 19, 20 }) {
        m_pSim->m_nModID = module;
        EXPECT_TRUE(m_pSim->DoQueryQuit()) << module;
    }
    // The engine lives on this test's stack, so the global lets go of it before TearDown
    // terminates the sim.
    g_pEngine = nullptr;
}
