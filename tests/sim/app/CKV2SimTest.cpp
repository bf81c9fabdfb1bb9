// ctest-resource-lock: sim-home
#include <gtest/gtest.h>

#include "engine/TPtrMgr.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "net/CNetSession.h"
#include "port/NullRender.h"
#include "render/BEngine.h"
#include "render/BNullEngine.h"
#include "scene/RScene.h"
#include "shell/CClip.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/CSimModule.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/results/CResultsDlg.h"
#include "support/TempFolder.h"
#include "support/TestWorld.h"
#include "support/UnwritableFolder.h"
#include "ui/IHandler.h"

namespace fs = std::filesystem;

namespace {

// A sim in a home folder of its own ("<game>/Sim" with the bundled layouts,
// Sim.ini and string table beside it), with its own player folders.
class SimApplication : public testing::Test
{
protected:
    void SetUp() override
    {
        CloseLog();
        g_bLogEnabled = true;
        g_bLogCreated = false;
        const fs::path data = fs::path(KV_SOURCE_DIR) / "data";
        fs::create_directories(m_game / "Sim");
        fs::copy(data / "Sim/DSF", m_game / "Sim/DSF", fs::copy_options::recursive);
        fs::copy(data / "Text", m_game / "Text", fs::copy_options::recursive);
        // The staged art, models and fonts are read where they are.
        fs::create_directory_symlink(fs::path(KV_GAME_DIR) / "Sim/Art", m_game / "Sim/Art");
        fs::create_directory_symlink(fs::path(KV_GAME_DIR) / "Sim/Models", m_game / "Sim/Models");
        fs::create_directory_symlink(fs::path(KV_GAME_DIR) / "Fonts", m_game / "Fonts");
        m_game.Write("Sim/Sim.ini", "[SIM]\r\nScenario=Test\r\n");
        m_game.Write("Shell/readme.txt", "");
        ASSERT_TRUE(g_pathHome.Set((m_game / "Sim").c_str(), nullptr));
        g_pTopHandler = nullptr;
        g_sLaunchProgram[0] = '\0';
        g_sLaunchArgs[0] = '\0';
        m_pSim = new CKV2Sim;
        g_pGame = m_pSim;
        CKV2Sim::RegisterStoreTypes();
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
        ResetSimModules();
        CNetSession::SetCreator(nullptr);
        g_realism.Reset();
        CloseLog();
        g_bLogEnabled = true;
        g_bLogCreated = false;
    }
    void Start(const char* commandLine)
    {
        std::strncpy(g_sCommandLine, commandLine, COMMAND_LINE_LENGTH - 1);
        m_pSim->ReadCommandLine();
    }
    // A null display of the given size, as the running program has one.
    void OpenDisplay(int32_t width = 800, int32_t height = 600)
    {
        g_pEngine = new BNullEngine(width, height, 32, false, port::NullRenderDefaultCaps());
        // The stations' pictures are shared images, as the program shares them.
        if (g_pPtrMgr == nullptr)
            g_pPtrMgr = new TPtrMgr(4096);
        m_pSim->m_nScreenWidth = width;
        m_pSim->m_nScreenHeight = height;
        // As the program's display has it: the stations' pictures are shared.
        m_pSim->CreatePtrMgr();
    }
    std::string LogText() const { return TempFolder::Read(m_state / "kelvane/Sim/OrvexLog.txt"); }

    TempFolder m_game;
    TempFolder m_state;
    TempFolder m_data;
    TempFolder m_config;
    ScopedEnv m_stateEnv { "XDG_STATE_HOME", m_state.Path().c_str() };
    ScopedEnv m_dataEnv { "XDG_DATA_HOME", m_data.Path().c_str() };
    ScopedEnv m_configEnv { "XDG_CONFIG_HOME", m_config.Path().c_str() };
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
    m_pSim->HandBack();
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
    EXPECT_NE(log.find("m_bCampaignScenario \r\nm_bShellScenario \r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("m_sPlayerName Hans Weber\r\n"), std::string::npos);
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
        { "\"/g/Sim/Sim\" -c -LSG", false },
        { "\"/g/Sim/Sim\" -LSG", true },
        { "\"/g/Sim/Sim\"", false },
    };
    for (const Case& c : cases) {
        m_pSim->m_bLoadSavedGame = !c.saved;
        Start(c.commandLine);
        EXPECT_EQ(m_pSim->m_bLoadSavedGame, c.saved) << c.commandLine;
    }
}

TEST_F(SimApplication, EveryHandBackRow)
{
    struct Case
    {
        const char* commandLine;
        const char* saveName;
        bool multiplayer;
        const char* program; // "" when nothing is launched
        const char* args;
    };
    const Case cases[] = {
        { "\"/g/Sim/Sim\" -c -p\"Hans\"", "Patrol 3", false, "Shell", "-n  -c -s\"Patrol 3\"" },
        { "\"/g/Sim/Sim\" -c -p\"Hans\"", "", false, "Shell", "-n  -c" },
        { "\"/g/Sim/Sim\" -l", "", false, "Shell", "-n " },
        { "\"/g/Sim/Sim\" -lf", "Hans1", false, "Shell", "-nf -s\"Hans1\"" },
        { "\"/g/Sim/Sim\" -h", "", true, "Shell", "-x" },
        { "\"/g/Sim/Sim\"", "", false, "", "" },
    };
    for (const Case& c : cases) {
        g_sLaunchProgram[0] = '\0';
        g_sLaunchArgs[0] = '\0';
        m_pSim->m_bStandAlone = true;
        Start(c.commandLine);
        g_bMultiplayer = c.multiplayer;
        if (c.multiplayer || c.saveName[0] != '\0' || std::strstr(c.commandLine, "-c") != nullptr)
            m_pSim->m_bStandAlone = false; // a -s path or the lobby clears it
        std::strcpy(m_pSim->m_sSaveName, c.saveName);
        m_pSim->HandBack();
        EXPECT_STREQ(g_sLaunchProgram, c.program) << c.commandLine;
        EXPECT_STREQ(g_sLaunchArgs, c.args) << c.commandLine;
    }
    g_bMultiplayer = false;
}

TEST_F(SimApplication, RealismFromTheCommandLineOrConfigIni)
{
    struct Case
    {
        const char* commandLine;
        const char* configIni; // null: none
        uint32_t bits;
        float scale;
    };
    const Case cases[] = {
        { "\"/g/Sim/Sim\" -r37", nullptr, 37, 1.0f },
        { "\"/g/Sim/Sim\" -r0 -v0", nullptr, 0, 0.0f },
        { "\"/g/Sim/Sim\" -r131071 -v50", nullptr, 0xFFFF, 0.5f }, // only 16 switch bits
        { "\"/g/Sim/Sim\" -rx", nullptr, 0, 1.0f },
        { "\"/g/Sim/Sim\" -v50", nullptr, 0xFFFF, 1.0f }, // no Config.ini: every switch on
        { "\"/g/Sim/Sim\" -v50", "[REALISM]\r\n", 0x0040, 1.0f },
        { "\"/g/Sim/Sim\"", "[REALISM]\r\nVulnerabilityScale=0\r\n", 0, 0.0f },
        { "\"/g/Sim/Sim\"",
            "[REALISM]\r\nLimitedAmmo=True\r\nRunAground=TRUEx\r\nTargetData=yes\r\nVulnerabilityScale=2."
            "5\r\n",
            0x0001 | 0x0040 | 0x0080, 2.5f },
    };
    for (const Case& c : cases) {
        fs::remove(m_config / "kelvane/Sim/Config.ini");
        if (c.configIni != nullptr)
            m_config.Write("kelvane/Sim/Config.ini", c.configIni);
        g_realism.Reset();
        Start(c.commandLine);
        EXPECT_EQ(g_realism.m_nBits, c.bits) << c.commandLine << " " << (c.configIni ? c.configIni : "");
        EXPECT_FLOAT_EQ(g_realism.m_fVulnerabilityScale, c.scale) << c.commandLine;
    }
}

TEST_F(SimApplication, MultiplayerFromSwitchesOrSimIniOnlyWithoutArguments)
{
    m_game.Write("Sim/Sim.ini", "[MULTI]\r\nActive=true\r\n");
    struct Case
    {
        const char* commandLine;
        bool multiplayer;
    };
    const Case cases[] = {
        { "\"/g/Sim/Sim\"", true },
        { "\"/g/Sim/Sim\" -p\"Hans\"", false },
        { "\"/g/Sim/Sim\" -m", true },
        { "\"/g/Sim/Sim\" -hKiel", true },
    };
    for (const Case& c : cases) {
        std::strncpy(g_sCommandLine, c.commandLine, COMMAND_LINE_LENGTH - 1);
        EXPECT_EQ(m_pSim->IsMultiplayer(), c.multiplayer) << c.commandLine;
    }
    m_game.Write("Sim/Sim.ini", "[MULTI]\r\nActive=xTRUE\r\n");
    std::strncpy(g_sCommandLine, "\"/g/Sim/Sim\"", COMMAND_LINE_LENGTH - 1);
    EXPECT_FALSE(m_pSim->IsMultiplayer());
    g_bMultiplayer = false;
}

namespace {

// A session that hosts and hands over relaunch values a peer chose.
class RelaunchSession : public CNetSession
{
public:
    bool IsHost() override { return true; }
    void GetRelaunchValues(char* session, size_t sessionSize, int32_t* first, int32_t* second, char* extra,
        size_t extraSize) override
    {
        std::snprintf(session, sessionSize, "Wolf\"pack\x01 1");
        *first = 3;
        *second = 7;
        std::snprintf(extra, extraSize, "Kiel\" -s\"x");
    }
    bool HandleEvent(void*, SUnit*, int32_t eventId, intptr_t) override
    {
        m_aEvents.push_back(eventId);
        return true;
    }
    std::vector<int32_t> m_aEvents;
};

CNetSession* ThrowingSession()
{
    throw std::runtime_error("no transport");
}

} // namespace

TEST_F(SimApplication, NextMultiplayerMissionRelaunchesWithCleanValues)
{
    auto* session = new RelaunchSession;
    g_pNetwork = session;
    m_pSim->RelaunchForNextMission();
    EXPECT_STREQ(g_sLaunchProgram, "Sim");
    EXPECT_EQ(std::string(g_sLaunchDir), m_game / "Sim/");
    EXPECT_STREQ(g_sLaunchArgs, "-h\"Wolfpack 1,3,7,Kiel -sx\"");
}

TEST_F(SimApplication, SessionThatCannotBeMadeShowsTheErrorAndFails)
{
    OpenDisplay();
    CNetSession::SetCreator(ThrowingSession);
    EXPECT_FALSE(m_pSim->InitNetwork());
    EXPECT_EQ(g_pNetwork, nullptr);
    ASSERT_NE(m_pSim->GetMessageDialog(), nullptr);
    m_pSim->HideMessage();

    CNetSession::SetCreator(nullptr);
    EXPECT_TRUE(m_pSim->InitNetwork());
    EXPECT_NE(dynamic_cast<CNetSession*>(g_pNetwork), nullptr);
    EXPECT_STREQ(g_pNetwork->m_sName, "KelvaneII");
}

TEST_F(SimApplication, QuittingIsRefusedWhileAStationIsShown)
{
    EXPECT_TRUE(m_pSim->DoQueryQuit()); // no display
    OpenDisplay();
    m_pSim->m_nModID = 1;
    EXPECT_FALSE(m_pSim->DoQueryQuit());
    for (int32_t module : { 18, 19, 20 }) {
        m_pSim->m_nModID = module;
        EXPECT_TRUE(m_pSim->DoQueryQuit()) << module;
    }
    m_pSim->m_nModID = -1;
}

TEST_F(SimApplication, ModuleSelectionByIdAndName)
{
    OpenDisplay();
    EXPECT_FALSE(m_pSim->SelectModule(21, 0));
    EXPECT_FALSE(m_pSim->SelectModule(-1, 0));
    EXPECT_EQ(m_pSim->GetModID(), -1);

    EXPECT_TRUE(m_pSim->SelectModule(MODULE_CHARTS, 0));
    EXPECT_EQ(m_pSim->GetModID(), MODULE_CHARTS);
    EXPECT_FALSE(m_pSim->SelectModule(MODULE_CHARTS, 0)); // already current
    EXPECT_EQ(m_pSim->m_nPrevModID, -1);

    struct Case
    {
        const char* name;
        bool selected;
        int32_t id;
    };
    const Case cases[] = {
        { "Torpedo Director", true, MODULE_TORPEDO },
        { "torpedo director", false, MODULE_TORPEDO }, // case matters
        { "", true, MODULE_HELP }, // the blank last row is Help's id
        { "Results ", false, MODULE_HELP },
        { "Vessel ID", true, MODULE_VESSEL_ID },
        { "Periscope", true, MODULE_PERISCOPE },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m_pSim->SelectModuleByName(c.name, 0), c.selected) << '"' << c.name << '"';
        EXPECT_EQ(m_pSim->GetModID(), c.id) << '"' << c.name << '"';
    }
    EXPECT_EQ(m_pSim->m_nPrevModID, MODULE_VESSEL_ID);
    // The periscope's stand-in looks out of the boat; the vessel book does not.
    EXPECT_TRUE(m_pSim->m_bModule3D);
    m_pSim->CloseModule();
}

TEST_F(SimApplication, ResultsOfferTheFirstSaveOfANumberedSeries)
{
    OpenDisplay();
    m_pSim->CreatePtrMgr(); // the screen's pictures are shared through it
    // The results come from the game world of a mission with the boat.
    g_pWorld = new CKV2World;
    SUnit* boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-482", UNIT_ALIGN_AXIS);
    boat->SetHumanControlled(true);
    g_pWorld->AddUnit(boat);
    struct Case
    {
        const char* saveName;
        const char* playerName;
        const char* offered;
    };
    const Case cases[] = {
        { "Hans1", "Hans", "Hans1" },
        { "Patrol007", "Hans", "Patrol001" },
        { "007", "Hans", "007" }, // too short to carry a series number
        { "", "Hans Weber", "Hans Weber" },
        { "", "", "" },
    };
    for (const Case& c : cases) {
        m_pSim->m_nModID = -1;
        m_pSim->CloseModule();
        std::strcpy(m_pSim->m_sSaveName, c.saveName);
        std::strcpy(m_pSim->m_sPlayerName, c.playerName);
        m_pSim->ShowResults();
        auto* results = dynamic_cast<CResultsDlg*>(m_pSim->GetModule());
        ASSERT_NE(results, nullptr);
        EXPECT_EQ(m_pSim->GetModID(), MODULE_RESULTS);
        EXPECT_STREQ(results->GetSaveName(), c.offered) << c.saveName;
        PPath games; // made by the application for the results
        ASSERT_TRUE(games.Set((m_data / "kelvane/Save/Games/").c_str(), nullptr));
        EXPECT_STREQ(results->m_SaveFolder.GetText(), games.GetText());
        EXPECT_FALSE(results->IsDone());
    }
    m_pSim->EndMission(); // the results are current already: only marked done
    m_pSim->CloseModule();
}

TEST_F(SimApplication, SavedGameNamesMustBePlainFileNames)
{
    OpenDisplay();
    g_pWorld = new CKV2World;
    for (const char* name : { "A\\B", "A/B", "", ".hidden", "tab\tname" })
        EXPECT_EQ(m_pSim->SaveGame(name, true), 2) << name;
    const std::string existing = m_data.Write("kelvane/Save/Games/Patrol.gam", "kept");
    EXPECT_EQ(m_pSim->SaveGame("Patrol", false), 1);
    EXPECT_EQ(TempFolder::Read(existing), "kept");

    // A bad name deletes nothing either.
    m_pSim->DeleteSavedGame("../Games/Patrol");
    EXPECT_TRUE(fs::exists(existing));
    m_pSim->DeleteSavedGame("Patrol");
    EXPECT_FALSE(fs::exists(existing));
}

TEST_F(SimApplication, ASaveThatCannotBeWrittenIsNotReportedAsSaved)
{
    OpenDisplay();
    g_pWorld = new CKV2World;
    // A folder where the saved game would go: the file cannot be made.
    fs::create_directories(m_data / "kelvane/Save/Games/Blocked.gam");
    EXPECT_EQ(m_pSim->SaveGame("Blocked", true), CKV2Sim::SAVE_NOT_WRITTEN);
    EXPECT_TRUE(fs::is_directory(m_data / "kelvane/Save/Games/Blocked.gam"));
    EXPECT_EQ(m_pSim->SaveGame("Written", false), 0);
    EXPECT_TRUE(fs::is_regular_file(m_data / "kelvane/Save/Games/Written.gam"));
}

TEST_F(SimApplication, QuitSavesOrDeletesTheCampaignsGameByState)
{
    OpenDisplay();
    g_pWorld = new CKV2World;
    Start("\"/g/Sim/Sim\" -c -p\"Hans\"");
    const std::string saved = m_data / "kelvane/Save/Campaigns/Hans.gam";

    g_nGameState = 8;
    m_data.Write("kelvane/Save/Campaigns/Hans.gam", "old");
    m_pSim->DoMessage(0, 2006, 0, 0);
    ASSERT_TRUE(fs::exists(saved));
    EXPECT_NE(TempFolder::Read(saved), "old");
    EXPECT_STREQ(m_pSim->m_sSaveName, "Hans");

    g_nGameState = 3;
    m_pSim->DoMessage(0, 2006, 0, 0);
    EXPECT_FALSE(fs::exists(saved));
    g_nGameState = 0;
}

// A save onto a full disk or into a folder that cannot be written is told
// to the player and the mission goes on: the saved game before it is
// byte-identical, nothing is left beside it, and the front end is still
// pointed at the save that exists.
TEST_F(SimApplication, ASaveThatCannotBeWrittenKeepsTheLastSaveAndTheMission)
{
    OpenDisplay();
    g_pWorld = new CKV2World;
    const fs::path games = m_data / "kelvane/Save/Games";
    ASSERT_EQ(m_pSim->SaveGame("Patrol", true), CKV2Sim::SAVE_DONE);
    const std::string before = TempFolder::Read(games / "Patrol.gam");
    ASSERT_FALSE(before.empty());
    const auto onlyTheSave = [&] {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(games))
            names.push_back(entry.path().filename().string());
        return names == std::vector<std::string> { "Patrol.gam" };
    };
    for (const bool readOnly : { false, true }) {
        std::unique_ptr<kvtest::FullDisk> full;
        std::unique_ptr<kvtest::ReadOnlyFolder> locked;
        if (readOnly) {
            locked = std::make_unique<kvtest::ReadOnlyFolder>(games.string());
            if (!locked->Ok())
                continue;
        } else {
            full = std::make_unique<kvtest::FullDisk>("Save/Games");
        }
        for (const char* name : { "Patrol", "Second" }) {
            EXPECT_EQ(m_pSim->SaveGame(name, true), CKV2Sim::SAVE_NOT_WRITTEN) << name << readOnly;
            EXPECT_STREQ(m_pSim->m_sSaveName, "Patrol") << name << readOnly;
        }
        EXPECT_EQ(TempFolder::Read(games / "Patrol.gam"), before) << readOnly;
        EXPECT_TRUE(onlyTheSave()) << readOnly;
    }
    EXPECT_NE(g_pWorld, nullptr);
    EXPECT_EQ(m_pSim->SaveGame("Second", true), CKV2Sim::SAVE_DONE);
    EXPECT_STREQ(m_pSim->m_sSaveName, "Second");
}

// The front end's list of saved games names each by the scenario file its
// world record holds: read from a game the sim itself wrote, not a name with
// bytes of the world's origin before it.
TEST_F(SimApplication, TheFrontEndReadsTheScenarioOfAGameTheSimSaved)
{
    OpenDisplay();
    auto* world = new CKV2World;
    g_pWorld = world;
    std::snprintf(world->m_szScenarioName, sizeof world->m_szScenarioName, "%s", "ConvoyBiscay.SDF");
    world->m_dOriginLon = -13.9;
    world->m_dOriginLat = 45.7;
    ASSERT_EQ(m_pSim->SaveGame("Patrol", true), CKV2Sim::SAVE_DONE);
    UString scenario;
    ASSERT_TRUE(CClip::ReadSavedScenario((m_data / "kelvane/Save/Games/Patrol.gam").c_str(), scenario));
    EXPECT_STREQ(scenario.GetString(), "ConvoyBiscay");
    // Something else with a .gam name is no saved game of ours.
    const std::string other = m_data.Write("kelvane/Save/Games/Other.gam", std::string(512, 'A'));
    EXPECT_FALSE(CClip::ReadSavedScenario(other.c_str(), scenario));
}

// A career's patrol broken off at sea lives on only in its saved game: when
// that cannot be written the player is told and stays at sea, the career's
// saved game as it was.
TEST_F(SimApplication, QuitWithAFullDiskKeepsTheCareersPatrolAtSea)
{
    OpenDisplay();
    g_pWorld = new CKV2World;
    Start("\"/g/Sim/Sim\" -c -p\"Hans\"");
    const std::string saved = m_data.Write("kelvane/Save/Campaigns/Hans.gam", "old");
    g_nGameState = 8;
    m_pSim->m_bRunning = true;
    {
        kvtest::FullDisk full("Save/Campaigns");
        m_pSim->DoMessage(0, 2006, 0, 0);
    }
    EXPECT_TRUE(m_pSim->m_bRunning) << "the program did not end";
    EXPECT_NE(m_pSim->GetMessageDialog(), nullptr) << "the player is told";
    EXPECT_EQ(TempFolder::Read(saved), "old");
    EXPECT_FALSE(fs::exists(saved + ".part"));
    m_pSim->HideMessage();
    m_pSim->m_bRunning = false;
    g_nGameState = 0;
}

// A saved game the front end opens that is damaged, or that names a scenario
// outside the game's own folders (a save passed from another player), is
// refused with its message: the program ends with a failure status once the
// player has read it, and hands back to the front end saying that nothing
// was played. A save naming the game's own scenario folder is read on.
TEST_F(SimApplication, SavedGamesThatCannotBeLoadedAreRefusedWithTheirMessage)
{
    OpenDisplay();
    // The log tells which check refused the save.
    m_game.Write("Sim/Sim.ini", "[SIM]\r\nScenario=Test\r\n[DEBUG]\r\nPrintf=TRUE\r\n");
    TempFolder outside;
    outside.Write("Evil.sdf", "[SCENARIO]\r\n");
    m_game.Write("Sim/Scenarios/Convoy.sdf", "[SCENARIO]\r\n");
    ASSERT_EQ(::mkfifo((m_game / "Sim/Scenarios/Pipe.sdf").c_str(), 0644), 0);
    // A saved world that names its scenario as given.
    const auto saveNaming = [&](const char* name, const std::string& folder, const char* scenario) {
        auto* world = new CKV2World;
        std::snprintf(world->m_szScenarioPath, sizeof world->m_szScenarioPath, "%s", folder.c_str());
        std::snprintf(world->m_szScenarioName, sizeof world->m_szScenarioName, "%s", scenario);
        g_pWorld = world;
        ASSERT_EQ(m_pSim->SaveGame(name, true), CKV2Sim::SAVE_DONE);
        delete g_pWorld;
        g_pWorld = nullptr;
    };
    saveNaming("Outside", outside.Path() + "/", "Evil");
    saveNaming("Climbs", "Sim/../../" + fs::path(outside.Path()).filename().string() + "/", "Evil");
    saveNaming("Pipe", "Sim/Scenarios/", "Pipe");
    saveNaming("Ours", "Sim/Scenarios/", "Convoy");
    m_data.Write("kelvane/Save/Games/Damaged.gam", std::string("KOBJ", 4) + std::string(9, '\0'));
    const struct
    {
        const char* name;
        bool pathRefused;
    } cases[] = {
        { "Damaged", false },
        { "Outside", true },
        { "Climbs", true },
        { "Pipe", true },
        { "Ours", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string save = m_data / ("kelvane/Save/Games/" + std::string(c.name) + ".gam");
        Start(("\"/g/Sim/Sim\" -lf -s\"" + save + "\"").c_str());
        m_pSim->m_bMissionRefused = false;
        m_pSim->SetExitStatus(0);
        const size_t logged = LogText().size();
        EXPECT_FALSE(m_pSim->LoadScenario());
        const std::string log = LogText().substr(logged);
        EXPECT_EQ(log.find("names a scenario outside the game") != std::string::npos, c.pathRefused) << log;
        EXPECT_TRUE(m_pSim->m_bMissionRefused);
        EXPECT_NE(m_pSim->GetMessageDialog(), nullptr);
        EXPECT_EQ(m_pSim->GetExitStatus(), 1);
        // The message is shown over frames that run nothing of the mission.
        m_pSim->DoUpdate();
        m_pSim->HandBack();
        EXPECT_STREQ(g_sLaunchProgram, "Shell");
        EXPECT_EQ(std::string(g_sLaunchArgs), "-nf -s\"" + std::string(c.name) + "\" -e");
        m_pSim->HideMessage();
        delete g_pWorld;
        g_pWorld = nullptr;
    }
}

TEST_F(SimApplication, ModuleChangesWhileTheBoatIsSuspended)
{
    OpenDisplay();
    CSubControl boat(nullptr, nullptr);
    g_pSubControl = &boat;
    m_pSim->SelectModule(MODULE_EXTERNAL, 0);
    boat.Suspend(true);
    m_pSim->DoMessage(0, 1003, MODULE_DECK_GUN, 0);
    EXPECT_EQ(m_pSim->GetModID(), MODULE_EXTERNAL);
    m_pSim->DoMessage(0, 1003, MODULE_CHARTS, 0);
    EXPECT_EQ(m_pSim->GetModID(), MODULE_CHARTS);
    boat.Suspend(false);
    m_pSim->DoMessage(0, 1003, MODULE_DECK_GUN, 0);
    EXPECT_EQ(m_pSim->GetModID(), MODULE_DECK_GUN);
    m_pSim->CloseModule();
    g_pSubControl = nullptr;
}

TEST_F(SimApplication, FunctionKeysPostTheirModuleWhenTheBoatAllowsIt)
{
    OpenDisplay();
    CSubControl boat(nullptr, nullptr);
    g_pSubControl = &boat;
    g_bExternalViewAllowed = false;
    struct Case
    {
        uint32_t key;
        bool posted;
    };
    const Case cases[] = {
        { 0x3C, true }, // F2 periscope
        { 0x3F, false }, // F5 without tubes
        { 0x40, false }, // F6 without a deck gun
        { 0x42, true }, // F8: no body counts as surfaced
        { 0x58, false }, // F12 without the external view
        { 0x46, false }, // Scroll Lock without sonar
        { 0x45, true }, // Num Lock captain's quarters
    };
    for (const Case& c : cases) {
        const int before = IHandler::GetMessageCount();
        EXPECT_TRUE(m_pSim->DoKeyDown(c.key, false, false)) << c.key;
        EXPECT_EQ(IHandler::GetMessageCount() - before, c.posted ? 1 : 0) << c.key;
    }
    boat.m_bHasDeckGun = true;
    boat.m_nTubeCnt = 4;
    const int before = IHandler::GetMessageCount();
    m_pSim->DoKeyDown(0x40, false, false);
    m_pSim->DoKeyDown(0x3F, false, false);
    EXPECT_EQ(IHandler::GetMessageCount() - before, 2);
    // The stations these keys open need a boat of a mission; what matters
    // here is that they were asked for, so a plain module answers each.
    ResetSimModules();
    for (int32_t id = 0; id < MODULE_CNT; ++id)
        RegisterSimModule(id, [](int32_t, bool, RCamera*, RViewport*, RScene*) -> CSimModule* {
            return new CSimModule("StandIn.dsf");
        });
    IHandler::DispatchMessages();
    g_pSubControl = nullptr;
    m_pSim->CloseModule();
}

TEST_F(SimApplication, DebugLinesKeepTheirTextsWithinBounds)
{
    OpenDisplay();
    UPoint origin { 80, 80 };
    CreateDebugLines(origin);
    EXPECT_EQ(origin.y, 80 + 8 * DEBUG_LINE_SPACING);
    DebugPrintf(0, "New station selected: %d", 4);
    EXPECT_STREQ(GetDebugLineText(0), "New station selected: 4");
    DebugPrintf(8, "lost");
    DebugPrintf(-1, "lost");
    for (int line = 1; line < DEBUG_LINE_CNT; ++line)
        EXPECT_STREQ(GetDebugLineText(line), ":") << line;
    const std::string longText(400, 'x');
    DebugPrintf(7, "%s", longText.c_str());
    EXPECT_LE(std::strlen(GetDebugLineText(7)), 255u);
    EXPECT_EQ(GetDebugLineText(8), nullptr);
    ResetDebugLines();
}

namespace {

// A module that notes the frame's and the views' messages (the engine's own
// render and end-of-frame messages pass by).
std::vector<int32_t>* s_pRecorded = nullptr;

class RecordingModule : public CSimModule
{
public:
    RecordingModule()
        : CSimModule("StandIn.dsf")
    {
        m_b3DView = true;
    }
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override
    {
        if (s_pRecorded != nullptr && (id == 1004 || id == 1005 || id == 1006))
            s_pRecorded->push_back(id);
        CSimModule::DoMessage(source, id, param, extra);
    }
};

CSimModule* CreateRecorder(int32_t, bool, RCamera*, RViewport*, RScene*)
{
    return new RecordingModule;
}

} // namespace

TEST_F(SimApplication, EachFrameAnnouncesTheFrameThenEveryViewOnce)
{
    OpenDisplay();
    RegisterSimModule(MODULE_PERISCOPE, CreateRecorder);
    m_pSim->CreatePtrMgr();
    g_pWorld = new CKV2World;
    m_pSim->m_pScene = new RScene;
    PPath folder(g_pathHome);
    m_pSim->LoadEnvironment(folder, "Missing");
    ASSERT_TRUE(m_pSim->SelectModule(MODULE_PERISCOPE, 0));
    std::vector<int32_t> recorded;
    s_pRecorded = &recorded;
    for (int frame = 0; frame < 3; ++frame) {
        recorded.clear();
        const int queued = IHandler::GetMessageCount();
        m_pSim->DoUpdate();
        EXPECT_EQ(recorded, (std::vector<int32_t> { 1004, 1005, 1006 })) << frame;
        EXPECT_EQ(IHandler::GetMessageCount(), queued) << frame;
    }
    s_pRecorded = nullptr;
}
