// ctest-resource-lock: game-data
// The results screens over a hand-built game world: the outcome they write
// back, the names they propose for saving, the save dialog's answers, and
// the multiplayer screen's next-mission control and chat.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PNetwork.h"
#include "engine/PPath.h"
#include "engine/UTokenTable.h"
#include "net/CNetSession.h"
#include "scene/RCamera.h"
#include "scene/RObject.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CResults.h"
#include "sim/results/CMultiResults.h"
#include "sim/results/CResultsDlg.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CStation.h"
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/UiScene.h"
#include "ui/IControl.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"
#include "ui/ITxtOvly.h"

namespace {

// The application under the screen: it answers save requests as told and
// counts what reaches it.
class BelowResults : public IHandler
{
public:
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t) override
    {
        ++m_counts[id];
        if ((id == 2008 || id == 2012) && source != 0) {
            m_saved.push_back(reinterpret_cast<const char*>(param));
            *reinterpret_cast<int32_t*>(source) = id == 2012 ? 0 : m_nSaveAnswer;
        }
    }
    std::map<int32_t, int> m_counts;
    std::vector<std::string> m_saved;
    int32_t m_nSaveAnswer = 0;
};

// A session that is started, hosting or not, and keeps the chat it sends.
class ChatSession : public CNetSession
{
public:
    bool IsHost() override { return m_bHost; }
    void SendChat(const char* text, bool, int32_t) override { m_sent.push_back(text); }
    bool m_bHost = false;
    std::vector<std::string> m_sent;
};

class ResultsDlgTest : public testing::Test
{
protected:
    void SetUp() override
    {
        PClock::SetStepped(true);
        PClock::Step(100.0);
        ASSERT_TRUE(g_pathHome.Set(KV_BINARY_DIR "/game/Sim", nullptr));
        g_pWorld = &m_world;
        m_pPlayer = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-482", UNIT_ALIGN_AXIS);
        m_pPlayer->SetHumanControlled(true);
        m_world.AddUnit(m_pPlayer);
        m_pPlayer->GetPhysicsObject()->SetRenderObject(new RObject(ROBJ_TRANSFORM));
        m_below.Push(false);
        g_pSoundCtl = new CSoundCtl;
        CStation::ResetStatics();
        g_nGameState = 0;
    }
    void TearDown() override
    {
        if (m_pDialog) {
            m_pDialog->Close();
            delete m_pDialog;
        }
        CStation::ResetStatics();
        delete g_pSoundCtl;
        g_pSoundCtl = nullptr;
        m_below.Unlink();
        g_pWorld = nullptr;
        g_pNetwork = nullptr;
        g_bMultiplayer = false;
        g_nGameState = 0;
        g_pathHome = PPath(PPath::EmptyTag {});
        PClock::SetStepped(false);
    }

    // A primary objective of the player's side: keep the boat afloat.
    void AddSurviveObjective()
    {
        WWIISObjective& o = m_world.m_aObjectives[m_world.m_nObjectiveCnt++];
        o.m_nKind = OBJECTIVE_SURVIVE;
        o.m_bPrimary = true;
        o.m_nAlignment = UNIT_ALIGN_AXIS;
        o.SetPercentage(90);
    }

    template <typename T> T& Open()
    {
        auto* dialog = new T(nullptr, nullptr, &m_camera);
        m_pDialog = dialog;
        EXPECT_TRUE(dialog->Create(nullptr));
        return *dialog;
    }
    // A command of the child dialog's buttons, as the child posts it; with
    // another source, as a dialog further down the stack posts it again.
    void Command(const char* text, intptr_t source = -1)
    {
        auto* view = dynamic_cast<CResultsView*>(m_pDialog);
        if (source == -1)
            source = reinterpret_cast<intptr_t>(view != nullptr ? view->GetChildDialog() : nullptr);
        m_pDialog->DoMessage(source, HANDLER_MSG_ACTION, reinterpret_cast<intptr_t>(text), 0);
    }
    // The save slip of a results screen, for a patrol named Patrol saved in
    // a folder of the test's own.
    static IDialog* OpenSaveSlip(CResultsDlg& dialog, kvtest::ScratchFolder& folder)
    {
        dialog.SetSaveFolder(folder.Path().GetText());
        dialog.SetSaveName("Patrol");
        dialog.DoControlActuate(5);
        return dialog.GetChildDialog();
    }
    int Posted(int32_t id)
    {
        IHandler::DispatchMessages();
        return m_below.m_counts[id];
    }

    kvtest::UiScene m_ui { 800, 600 };
    CKV2World m_world;
    SUnit* m_pPlayer = nullptr;
    RCamera m_camera;
    BelowResults m_below;
    CSimModule* m_pDialog = nullptr;
};

TEST_F(ResultsDlgTest, aRunningMissionWithEveryPrimaryObjectiveMetEndsAccomplished)
{
    AddSurviveObjective();
    CResultsDlg& dialog = Open<CResultsDlg>();
    EXPECT_EQ(g_nGameState, 1);
    EXPECT_STREQ(dialog.GetOutcome()->GetText(), "Mission accomplished");
    EXPECT_EQ(dialog.GetOutcome()->m_cColor, dialog.GetTable().m_cFavourable);
    EXPECT_STREQ(dialog.GetResultList()->GetItemText(0, 0), "Primary objectives");
    EXPECT_STREQ(dialog.GetResultList()->GetItemText(2, 1), "Achieved");
    // A mission that can go on keeps its continue and save controls.
    EXPECT_TRUE(dialog.FindControl(4)->IsShown());
    EXPECT_TRUE(dialog.FindControl(5)->IsShown());
    EXPECT_FALSE(dialog.FindControl(6)->IsShown());
    EXPECT_FALSE(dialog.IsDone());
}

// The results stop the mission behind them without the pause dialog over
// them, so that their buttons answer at once.
TEST_F(ResultsDlgTest, theMissionStandsStillWithoutThePauseDialogOverTheResults)
{
    CSubControl boat(m_pPlayer, nullptr);
    g_pSubControl = &boat;
    boat.SetTimeCompression(1, false);
    Open<CResultsDlg>();
    EXPECT_EQ(boat.GetTimeCompression(), 0);
    EXPECT_FALSE(boat.IsPauseDialogShown());
    m_pDialog->Close();
    delete m_pDialog;
    m_pDialog = nullptr;
    g_pSubControl = nullptr;
}

// The results file the front end scores by holds the player's own orders,
// not another side's, and the outcome the screen showed.
TEST_F(ResultsDlgTest, theResultsFileHoldsThePlayersOrdersAndTheOutcomeShown)
{
    AddSurviveObjective();
    // The escorts' order to sink the boat: primary for them, and not met.
    WWIISObjective& theirs = m_world.m_aObjectives[m_world.m_nObjectiveCnt++];
    theirs.m_nKind = OBJECTIVE_DESTROY_TYPE;
    theirs.m_bPrimary = true;
    theirs.m_nAlignment = UNIT_ALIGN_ALLIES;
    theirs.SetPercentage(100);
    Open<CResultsDlg>();
    EXPECT_EQ(g_nGameState, 1);
    PPath folder;
    ASSERT_TRUE(CResults::GetFolder(folder));
    CResults read;
    ASSERT_TRUE(read.Read(folder, RESULTS_FILE_NAME));
    EXPECT_EQ(read.m_nGameState, 1);
    ASSERT_EQ(read.m_nObjectiveCnt, 1);
    EXPECT_EQ(read.m_aObjectives[0].m_uType, OBJECTIVE_SURVIVE);
    EXPECT_TRUE(read.m_bAllPrimaryMet);
}

// A career's patrol asks before it is left, in words that say whether it
// goes on from its save; it is saved under the career's name, over the save
// it had; a finished one is left without asking.
TEST_F(ResultsDlgTest, aCareersPatrolAsksBeforeLeavingAndSavesUnderTheCareersName)
{
    // The layouts in the game's words.
    UTokenTable strings(256);
    PPath text;
    ASSERT_TRUE(text.Set(KV_GAME_DIR "/Text/English", nullptr));
    ASSERT_TRUE(strings.Load(text, "Sim.stb"));
    IDialog::c_pDictionary = &strings;
    const struct
    {
        int32_t state;
        const char* question; // null: left without asking
        bool saves;
    } cases[] = {
        { 0, "It is saved with the career and goes on later.", true },
        { 8, "It is saved with the career and goes on later.", true },
        { 1, "The patrol ends here and goes into the career.", true },
        { 3, nullptr, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        g_nGameState = c.state;
        m_below.m_counts.clear();
        m_below.m_saved.clear();
        CResultsDlg& dialog = Open<CResultsDlg>();
        g_nGameState = c.state;
        // As the application hands a career's results screen over.
        dialog.SetCareer(true);
        dialog.SetSaveName("Kretschmer");
        EXPECT_EQ(dialog.FindControl(5)->IsShown(), c.saves);
        dialog.DoControlActuate(3);
        if (c.question == nullptr) {
            EXPECT_EQ(dialog.GetChildDialog(), nullptr);
            EXPECT_EQ(Posted(2006), 1);
        } else {
            IDialog* ask = dialog.GetChildDialog();
            ASSERT_NE(ask, nullptr);
            auto* text = dynamic_cast<ITxtOvly*>(ask->FindOverlay(68));
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text->GetText(), c.question);
            Command("CancelQuit");
            EXPECT_EQ(dialog.GetChildDialog(), nullptr);
            EXPECT_EQ(Posted(2006), 0) << "staying leaves nothing";
        }
        if (c.saves) {
            dialog.DoControlActuate(5);
            EXPECT_EQ(m_below.m_saved, std::vector<std::string> { "Kretschmer" });
            EXPECT_EQ(m_below.m_counts[2012], 1) << "the career's one save is written over";
            IDialog* save = dialog.GetChildDialog();
            ASSERT_NE(save, nullptr);
            EXPECT_FALSE(save->FindControl(65)->IsEnabled()) << "the name is the career's";
            EXPECT_STREQ(dynamic_cast<ITxtOvly*>(save->FindOverlay(68))->GetText(), "Patrol saved.");
            Command("HappyFeeling");
            dialog.DoControlActuate(3);
            EXPECT_EQ(dialog.GetChildDialog(), nullptr) << "saved, it is left without asking";
            EXPECT_EQ(Posted(2006), 1);
        }
        m_pDialog->Close();
        delete m_pDialog;
        m_pDialog = nullptr;
    }
    IDialog::c_pDictionary = nullptr;
}

TEST_F(ResultsDlgTest, aLostBoatCanNeitherContinueNorBeSaved)
{
    g_nGameState = 3;
    CResultsDlg& dialog = Open<CResultsDlg>();
    EXPECT_EQ(g_nGameState, 3);
    EXPECT_FALSE(dialog.FindControl(4)->IsShown());
    EXPECT_FALSE(dialog.FindControl(5)->IsShown());
    EXPECT_TRUE(dialog.IsDone());
    EXPECT_EQ(dialog.GetOutcome()->m_cColor, dialog.GetTable().m_cUnfavourable);
    // Quitting a finished mission asks nothing.
    dialog.DoControlActuate(3);
    EXPECT_EQ(dialog.GetChildDialog(), nullptr);
    EXPECT_EQ(Posted(2006), 1);
}

TEST_F(ResultsDlgTest, theProposedSaveNameIsTheFirstThatIsFree)
{
    kvtest::ScratchFolder folder;
    auto propose = [&](const char* name) {
        char out[40];
        CResultsDlg::ProposeSaveName(folder.Path(), name, out, sizeof out);
        return std::string(out);
    };
    EXPECT_EQ(propose("Patrol"), "Patrol");
    EXPECT_EQ(propose("Patrol.SDF"), "Patrol");
    folder.Write("Patrol.gam", "x");
    EXPECT_EQ(propose("Patrol"), "Patrol001");
    for (int n = 1; n <= 100; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Patrol%03d.gam", n);
        folder.Write(name, "x");
    }
    EXPECT_EQ(propose("Patrol"), "Patrol101");
    folder.Write("Patrol101.gam", "x");
    EXPECT_EQ(propose("Patrol"), "Patrol");
}

TEST_F(ResultsDlgTest, theSaveNameHoldsThirtyTwoCharacters)
{
    CResultsDlg& dialog = Open<CResultsDlg>();
    const std::string longName(40, 'K');
    dialog.SetSaveName(longName.c_str());
    EXPECT_EQ(std::string(dialog.GetSaveName()), std::string(32, 'K'));
}

TEST_F(ResultsDlgTest, aNameTypedToTheEditsLimitIsKeptWhole)
{
    CResultsDlg& dialog = Open<CResultsDlg>();
    dialog.SetSaveName("");
    dialog.DoControlActuate(5);
    auto* edit = dynamic_cast<IEdCntr*>(dialog.GetChildDialog()->FindControl(65));
    ASSERT_NE(edit, nullptr);
    edit->SetText("");
    for (int i = 0; i < 34; ++i)
        edit->DoChar('A' + i % 26, false, false);
    EXPECT_EQ(std::string(dialog.GetSaveName()), std::string(edit->GetText()));
    EXPECT_EQ(std::string(dialog.GetSaveName()).size(), 32u);
}

TEST_F(ResultsDlgTest, savingAnswersInThePromptAndThenOnlyCloses)
{
    kvtest::ScratchFolder folder;
    CResultsDlg& dialog = Open<CResultsDlg>();
    IDialog* save = OpenSaveSlip(dialog, folder);
    ASSERT_NE(save, nullptr);
    auto* edit = dynamic_cast<IEdCntr*>(save->FindControl(65));
    ASSERT_NE(edit, nullptr);
    EXPECT_STREQ(edit->GetText(), "Patrol");
    auto* prompt = dynamic_cast<ITxtOvly*>(save->FindOverlay(68));
    ASSERT_NE(prompt, nullptr);
    const std::string asked = prompt->GetText();

    // An empty name sends nothing and changes nothing.
    dialog.m_sSaveName[0] = '\0';
    Command("ProceedSave");
    EXPECT_TRUE(m_below.m_saved.empty());
    EXPECT_EQ(prompt->GetText(), asked);

    // A name that exists asks to overwrite; OK then writes over it.
    std::snprintf(dialog.m_sSaveName, sizeof dialog.m_sSaveName, "Patrol");
    m_below.m_nSaveAnswer = 1;
    Command("ProceedSave");
    EXPECT_STREQ(prompt->GetText(), dialog.GetTable().Text(54));
    EXPECT_STREQ(save->FindControl(66)->GetAction(), "ProceedOverwrite");
    EXPECT_FALSE(edit->IsEnabled());
    Command("ProceedOverwrite");
    EXPECT_EQ(m_below.m_saved, (std::vector<std::string> { "Patrol", "Patrol" }));
    EXPECT_EQ(m_below.m_counts[2012], 1);
    EXPECT_STREQ(prompt->GetText(), dialog.GetTable().Text(57));
    EXPECT_STREQ(save->FindControl(66)->GetAction(), "HappyFeeling");
    EXPECT_FALSE(save->FindControl(67)->IsShown());

    Command("HappyFeeling");
    EXPECT_EQ(dialog.GetChildDialog(), nullptr);
    EXPECT_TRUE(dialog.IsDone());
    EXPECT_FALSE(dialog.FindControl(5)->IsShown());
    // Saved: control 5 only closes, and quitting no longer asks.
    dialog.DoControlActuate(5);
    EXPECT_EQ(dialog.GetChildDialog(), nullptr);
    dialog.DoControlActuate(3);
    EXPECT_EQ(dialog.GetChildDialog(), nullptr);
    EXPECT_EQ(Posted(2006), 1);
}

TEST_F(ResultsDlgTest, onlyTheSlipsOwnCopyOfItsCommandIsActedOn)
{
    kvtest::ScratchFolder folder;
    CResultsDlg& dialog = Open<CResultsDlg>();
    IDialog* save = OpenSaveSlip(dialog, folder);
    ASSERT_NE(save, nullptr);
    // The message log strip under the station posts the OK button's command
    // again, before the slip's own copy arrives.
    const int strip = 0; // stands for the strip's address
    Command("ProceedSave", reinterpret_cast<intptr_t>(&strip));
    EXPECT_TRUE(m_below.m_saved.empty());
    Command("ProceedSave");
    Command("ProceedSave", reinterpret_cast<intptr_t>(&strip));
    EXPECT_EQ(m_below.m_saved, (std::vector<std::string> { "Patrol" }));
    EXPECT_STREQ(save->FindControl(66)->GetAction(), "HappyFeeling");
    Command("CancelQuit", reinterpret_cast<intptr_t>(&strip));
    EXPECT_EQ(dialog.GetChildDialog(), save);
}

TEST_F(ResultsDlgTest, aNameTheApplicationRefusesSaysSo)
{
    CResultsDlg& dialog = Open<CResultsDlg>();
    dialog.SetSaveName("Patrol");
    dialog.DoControlActuate(5);
    m_below.m_nSaveAnswer = 2;
    Command("ProceedSave");
    auto* prompt = dynamic_cast<ITxtOvly*>(dialog.GetChildDialog()->FindOverlay(68));
    EXPECT_STREQ(prompt->GetText(), dialog.GetTable().Text(58));
    EXPECT_STREQ(dialog.GetChildDialog()->FindControl(66)->GetAction(), "ProceedSave");
    Command("CancelQuit");
    EXPECT_EQ(dialog.GetChildDialog(), nullptr);
    EXPECT_FALSE(dialog.IsDone());
}

// ---- multiplayer

TEST_F(ResultsDlgTest, onlyTheHostHasTheNextMissionControl)
{
    ChatSession session;
    session.SetStarted();
    g_pNetwork = &session;
    g_bMultiplayer = true;
    for (bool host : { false, true }) {
        session.m_bHost = host;
        CMultiResults& dialog = Open<CMultiResults>();
        EXPECT_EQ(dialog.FindControl(4)->IsShown(), host);
        if (host) {
            dialog.DoControlActuate(4);
            EXPECT_EQ(Posted(0xF51EF), 1);
            // The host's quit warns that the session ends for all.
            dialog.DoControlActuate(3);
            EXPECT_NE(dialog.GetChildDialog(), nullptr);
            Command("CancelQuit");
            EXPECT_EQ(dialog.GetChildDialog(), nullptr);
        }
        dialog.Close();
        delete m_pDialog;
        m_pDialog = nullptr;
    }
}

TEST_F(ResultsDlgTest, anEmptyChatLineIsNotSentButTheEditIsCleared)
{
    ChatSession session;
    session.SetStarted();
    std::snprintf(session.m_sName, sizeof session.m_sName, "Kapitan");
    g_pNetwork = &session;
    g_bMultiplayer = true;
    CMultiResults& dialog = Open<CMultiResults>();
    auto* edit = dynamic_cast<IEdCntr*>(dialog.FindControl(401));
    ASSERT_NE(edit, nullptr);
    edit->SetText("");
    dialog.DoControlActuate(402);
    EXPECT_TRUE(session.m_sent.empty());
    edit->SetText("Convoy sighted");
    dialog.DoControlActuate(402);
    EXPECT_EQ(session.m_sent, std::vector<std::string> { "Kapitan - Convoy sighted" });
    EXPECT_STREQ(edit->GetText(), "");
}

TEST_F(ResultsDlgTest, theChatFollowsNewLinesOnlyWhenItShowedTheLast)
{
    g_bMultiplayer = true;
    CMultiResults& dialog = Open<CMultiResults>();
    auto* list = dynamic_cast<IListBox*>(dialog.FindControl(403));
    ASSERT_NE(list, nullptr);
    const int32_t rows = list->GetVisibleRows();
    ASSERT_GT(rows, 2);
    for (int32_t i = 0; i < rows + 3; ++i)
        dialog.AddChatLine(("line " + std::to_string(i)).c_str());
    EXPECT_EQ(list->GetTopRow() + rows, list->GetItemCount());
    // Scrolled back: a new line leaves the view where it is.
    list->ScrollTo(0);
    dialog.AddChatLine("late");
    EXPECT_EQ(list->GetTopRow(), 0);
    // A peer's line is cut to the list's length.
    dialog.AddChatLine(std::string(400, 'x').c_str());
    EXPECT_EQ(std::string(list->GetItemText(list->GetItemCount() - 1, 0)).size(), 255u);
}

} // namespace
