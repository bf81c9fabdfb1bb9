// ctest-labels: e2e
// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "campaign/CCamDB.h"
#include "engine/PPath.h"
#include "port/PortFile.h"
#include "shell/CCamMenu.h"
#include "shell/CClip.h"
#include "shell/CReturnFromSim.h"
#include "shell/EEditorDD.h"
#include "shell/EEditorDDCampaign.h"
#include "sim/app/CKV2Sim.h"
#include "sim/game/CResults.h"
#include "support/HeadlessRunner.h"
#include "support/ShellApp.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* CAREER = "Kretschmer";
// The sim's hand-back after a career's patrol that was saved on quitting.
constexpr const char* HAND_BACK = "-n  -c -s\"Kretschmer\"";

// A full disk under the careers folder, or for the hand-over file alone,
// while the object lives.
template <const char* Part> struct FullDisk
{
    FullDisk() { port::SetWriteFaultHook(&Refuse); }
    ~FullDisk() { port::SetWriteFaultHook(nullptr); }
    static bool Refuse(const char* path) { return std::strstr(path, Part) != nullptr; }
};
constexpr char CAREERS[] = "/Save/Campaigns/";
constexpr char SHELL_DAT[] = "/Shell/Shell.dat";
using FullCareersDisk = FullDisk<CAREERS>;
using NoRoomForShellDat = FullDisk<SHELL_DAT>;

// A career of the bundled campaign whose first patrol the front end sends
// out, the headless runner sails for a while, and the front end takes back,
// as the sim's hand-back starts it.
class CareerReturn : public kvtest::ShellAppTest
{
protected:
    // The front end makes the career and starts its first patrol; the sim is
    // to be started when the front end ends.
    void SendFirstPatrol()
    {
        Start("-m");
        g_pCamDB = new CCamDatabase();
        ASSERT_TRUE(g_pCamDB->NewCareer(CAREER, "atlantic"));
        ASSERT_TRUE(g_pCamDB->SaveShellDat());
        ASSERT_TRUE(m_app->SetScreenByName("CampaignLoad", nullptr));
        auto* briefing = dynamic_cast<CClip*>(m_app->GetScreen());
        ASSERT_NE(briefing, nullptr);
        ASSERT_EQ(briefing->GetMode(), CClip::MODE_CAMPAIGN);
        briefing->StartMission();
        Deliver();
        ASSERT_STREQ(g_sLaunchProgram, "Sim");
        ASSERT_NE(std::string(g_sLaunchArgs).find("CamScen.sdf"), std::string::npos) << g_sLaunchArgs;
        TearDown();
    }

    // The patrol at sea: the mission the front end built, sailed for a
    // minute and a half and saved under the career's name, as quitting a
    // career's patrol at sea does; its results where the front end reads them.
    void SailPatrol()
    {
        const std::string orders = m_user.Write("orders.txt", "80 save Kretschmer\n");
        const kvtest::RunnerResult run = kvtest::RunHeadless(m_user,
            { "--seed", "11", "--limit", "90", "--compression", "8", "--orders", orders,
                UserFile("Sim/Scenarios/CamScen.sdf"), m_user / "run" });
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        fs::copy_file(m_user / "run/data/kelvane/Sim/Results.dat", UserFile("Sim/Results.dat"),
            fs::copy_options::overwrite_existing);
        fs::copy_file(m_user / "run/data/kelvane/Save/Games/Kretschmer.gam",
            UserFile("Save/Campaigns/Kretschmer.gam"), fs::copy_options::overwrite_existing);
    }

    // The patrol's results as they are when the orders were carried out.
    void OrdersCarriedOut()
    {
        PPath folder;
        ASSERT_TRUE(CResults::GetFolder(folder));
        auto results = std::make_unique<CResults>();
        ASSERT_TRUE(results->Read(folder, RESULTS_FILE_NAME));
        for (int32_t i = 0; i < results->m_nObjectiveCnt; ++i)
            results->m_aObjectives[i].m_uAchieved = 1;
        results->m_bAllPrimaryMet = true;
        results->m_fMerchantTonnage = 21000.0f;
        g_nGameState = 1;
        ASSERT_GT(results->Write(folder, RESULTS_FILE_NAME), 0u);
        g_nGameState = 0;
    }

    std::string Career() const { return TempFolder::Read(UserFile("Save/Campaigns/Kretschmer.usr")); }

    // The debriefing's rows run together, as the wrapped sentences read.
    static std::string Text(CReturnFromSim* screen)
    {
        std::string text;
        for (int32_t i = 0; screen->m_pTextList != nullptr && i < screen->m_pTextList->GetItemCount(); ++i)
            text += std::string(screen->m_pTextList->GetItemText(i, 0)) + " ";
        return text;
    }

    CReturnFromSim* Debriefing() const { return dynamic_cast<CReturnFromSim*>(m_app->GetScreen()); }

    // Continue on the debriefing, and the screen that follows.
    int32_t Continue()
    {
        CReturnFromSim* screen = Debriefing();
        EXPECT_NE(screen, nullptr);
        if (screen == nullptr)
            return -1;
        screen->DoControlActuate(CReturnFromSim::ID_CONTINUE);
        Deliver();
        return m_app->GetScreenID();
    }

    static int32_t MessageOn(IHandler* screen)
    {
        auto* window = dynamic_cast<CKVWind*>(screen);
        auto* dialog = window != nullptr ? dynamic_cast<CErrDlg*>(window->GetChildDialog()) : nullptr;
        return dialog != nullptr ? dialog->m_nTextIndex : -1;
    }
};

} // namespace

// A patrol broken off at sea and saved is not scored: the debriefing says
// where the boat is and that the patrol goes on from its save, the career
// keeps it as its current patrol with the saved game, and the same hand-back
// again shows the career as it is without touching it.
TEST_F(CareerReturn, PatrolBrokenOffAtSeaGoesOnFromItsSave)
{
    SendFirstPatrol();
    SailPatrol();
    Start(HAND_BACK);
    CReturnFromSim* screen = Debriefing();
    ASSERT_NE(screen, nullptr) << m_app->GetScreenID();
    ASSERT_NE(g_pCamDB, nullptr);
    const int16_t state = g_pCamDB->GetResults()->m_nGameState;
    ASSERT_TRUE(state == 0 || state == 8) << "the boat is still at sea: " << state;
    const std::string text = Text(screen);
    EXPECT_NE(text.find("The patrol was broken off at sea"), std::string::npos) << text;
    EXPECT_NE(text.find("It was saved and goes on from where it was broken off"), std::string::npos) << text;
    EXPECT_EQ(text.find(" home"), std::string::npos) << text;
    EXPECT_EQ(text.find("ashore"), std::string::npos) << text;
    EXPECT_FALSE(screen->FindControl(CReturnFromSim::ID_FLY_AGAIN)->IsShown());

    EXPECT_EQ(Continue(), EEditorDD::FindScreen("SetupMission"));
    ASSERT_EQ(g_pCamDB->GetHistoryCount(), 1);
    EXPECT_EQ(g_pCamDB->GetScenariosCompleted(), 0);
    EXPECT_FALSE(g_pCamDB->m_aHistory[0].m_uFlags & CAM_ENTRY_SUCCESS);
    EXPECT_STREQ(g_pCamDB->m_aHistory[0].m_szSavedGame, CAREER);
    EXPECT_TRUE(g_pCamDB->m_aHistory[0].HasSavedGame());
    TearDown();
    const std::string career = Career();

    Start(HAND_BACK);
    EXPECT_EQ(m_app->GetScreenID(), EEditorDD::FindScreen("SetupMission"));
    ASSERT_NE(g_pCamDB, nullptr);
    EXPECT_EQ(g_pCamDB->GetHistoryCount(), 1);
    TearDown();
    EXPECT_EQ(Career(), career);
}

// A patrol whose orders were carried out is scored once: the front end
// closed on its debriefing shows it again unscored twice, the career opened
// later moves on from it once, and the old hand-back with the old results
// after that leaves the career alone.
TEST_F(CareerReturn, PatrolIsScoredOnceWhateverIsClosedOrStartedAgain)
{
    SendFirstPatrol();
    SailPatrol();
    OrdersCarriedOut();
    Start(HAND_BACK);
    ASSERT_NE(Debriefing(), nullptr);
    const std::string text = Text(Debriefing());
    EXPECT_NE(text.find("For the career: this patrol counts"), std::string::npos) << text;
    ASSERT_EQ(g_pCamDB->GetHistoryCount(), 1);
    EXPECT_TRUE(g_pCamDB->m_aHistory[0].m_uFlags & CAM_ENTRY_SUCCESS);
    EXPECT_FLOAT_EQ(g_pCamDB->GetTonnageA(), 21000.0f);
    TearDown(); // the player closes the front end on the debriefing
    const std::string scored = Career();

    Start(HAND_BACK);
    ASSERT_NE(Debriefing(), nullptr) << "the patrol still waits to move the career on";
    EXPECT_EQ(g_pCamDB->GetHistoryCount(), 1);
    TearDown();
    EXPECT_EQ(Career(), scored) << "the same results are not scored again";

    // Started again from its menu, the career moves on as Continue would.
    Start("-m");
    ASSERT_TRUE(m_app->SetScreenByName("CampaignOld", nullptr));
    auto* careers = dynamic_cast<CCamMenu*>(m_app->GetScreen());
    ASSERT_NE(careers, nullptr);
    careers->m_sSelected = CAREER;
    dynamic_cast<IEdCntr*>(careers->FindControl(CCamMenu::ID_NAME))->SetText(CAREER);
    careers->OpenCareer(false);
    Deliver();
    ASSERT_NE(g_pCamDB, nullptr);
    EXPECT_EQ(g_pCamDB->GetHistoryCount(), 2);
    EXPECT_EQ(g_pCamDB->GetScenariosCompleted(), 1);
    const int32_t shown = m_app->GetScreenID();
    EXPECT_TRUE(shown == EEditorDD::FindScreen("CampaignLoad") || shown == EEditorDD::FindScreen("NewBlock")
        || (shown >= 38 && shown <= 47))
        << shown;
    TearDown();
    const std::string advanced = Career();

    Start(HAND_BACK);
    EXPECT_EQ(m_app->GetScreenID(), EEditorDD::FindScreen("SetupMission"));
    EXPECT_EQ(g_pCamDB->GetHistoryCount(), 2);
    TearDown();
    EXPECT_EQ(Career(), advanced);
}

// Continue on a full disk tells the player, keeps him on the debriefing and
// the career file as it was; with room again the same Continue moves on,
// once, and a hand-over file that could not be written is written then.
TEST_F(CareerReturn, ContinueOnAFullDiskKeepsTheCareer)
{
    SendFirstPatrol();
    SailPatrol();
    OrdersCarriedOut();
    Start(HAND_BACK);
    ASSERT_NE(Debriefing(), nullptr);
    const std::string scored = Career();
    {
        FullCareersDisk full;
        EXPECT_EQ(Continue(), EEditorDD::FindScreen("ReturnFromSim"));
        EXPECT_EQ(MessageOn(m_app->GetScreen()), MSG_CAREER_NOT_SAVED);
    }
    EXPECT_EQ(Career(), scored);
    for (const auto& entry : fs::directory_iterator(UserFile("Save/Campaigns")))
        EXPECT_NE(entry.path().filename().string()[0], '~') << entry.path();
    EXPECT_EQ(g_pCamDB->GetHistoryCount(), 1);

    // The career written but not the hand-over file: the player is told and
    // stays; the next Continue goes on without moving the career again.
    {
        NoRoomForShellDat full;
        EXPECT_EQ(Continue(), EEditorDD::FindScreen("ReturnFromSim"));
        EXPECT_EQ(MessageOn(m_app->GetScreen()), MSG_CAREER_NOT_SAVED);
    }
    EXPECT_EQ(g_pCamDB->GetHistoryCount(), 2);
    const int32_t next = Continue();
    EXPECT_EQ(next, EEditorDD::FindScreen("SetupMission"));
    EXPECT_EQ(g_pCamDB->GetHistoryCount(), 2);
    EXPECT_NE(TempFolder::Read(UserFile("Shell/Shell.dat")).find("true"), std::string::npos);
    CCamDatabase onDisk;
    TearDown();
    ASSERT_TRUE(onDisk.LoadCareer(CAREER));
    EXPECT_EQ(onDisk.GetHistoryCount(), 2);
}

// A patrol the sim could not load (its mission or saved game was refused)
// never sailed: the debriefing says so, nothing is scored, and the career
// sends the same patrol out again.
TEST_F(CareerReturn, APatrolTheSimCouldNotLoadIsNotScored)
{
    SendFirstPatrol();
    Start("-n  -c -e");
    CReturnFromSim* screen = Debriefing();
    ASSERT_NE(screen, nullptr) << m_app->GetScreenID();
    const std::string text = Text(screen);
    EXPECT_NE(text.find("could not be loaded"), std::string::npos) << text;
    EXPECT_EQ(text.find("results file"), std::string::npos) << text;
    ASSERT_NE(g_pCamDB, nullptr);
    ASSERT_EQ(g_pCamDB->GetHistoryCount(), 1);
    EXPECT_EQ(g_pCamDB->GetScenariosCompleted(), 0);
    EXPECT_FALSE(
        g_pCamDB->m_aHistory[0].m_uFlags & (CAM_ENTRY_AT_SEA | CAM_ENTRY_SUCCESS | CAM_ENTRY_TO_ADVANCE));
    TearDown();
    CCamDatabase onDisk;
    ASSERT_TRUE(onDisk.LoadCareer(CAREER));
    EXPECT_EQ(onDisk.GetHistoryCount(), 1);
    EXPECT_EQ(onDisk.GetScenariosCompleted(), 0);
    EXPECT_FALSE(onDisk.m_aHistory[0].m_uFlags & CAM_ENTRY_AT_SEA);
}
