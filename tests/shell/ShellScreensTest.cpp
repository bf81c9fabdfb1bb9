// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/PGame.h"
#include "engine/PSoundStream.h"
#include "shell/CKVWind.h"
#include "shell/EEditorDD.h"
#include "support/ExpectFatal.h"
#include "support/ShellApp.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IDialog.h"
#include "ui/ITxtOvly.h"

namespace {

using ShellScreens = kvtest::ShellAppTest;

const char* OpenLayout()
{
    auto* dialog = dynamic_cast<IDialog*>(static_cast<EEditorDD*>(g_pGame)->GetScreen());
    return dialog != nullptr ? dialog->GetName() : "";
}

} // namespace

TEST(ShellScreenTable, NamesAndIdsAgreeInAnyLetterCase)
{
    struct Case
    {
        const char* name;
        int32_t id;
    };
    const Case cases[] = {
        { "ShellMenu", 0 },
        { "scenariomenu", 5 },
        { "KV2", 4 },
        { "AwardKinghtsCrossSwords", 42 },
        { "Credits", 48 },
        { "ENDCAMPAIGN", 50 },
        { "Quit", -1 },
        { "Kv", -1 },
        { "", -1 },
        { nullptr, -1 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(EEditorDD::FindScreen(c.name), c.id) << (c.name != nullptr ? c.name : "(null)");
    for (int32_t id = 0; id < SHELL_SCREEN_CNT; ++id)
        EXPECT_EQ(c_aShellScreens[id].id, id);
}

// The first screen follows the command line: -m before -n before -x, the
// intro without any of them; the return from a mission (-n) opens the
// debriefing, and the main menu while this build has none.
TEST_F(ShellScreens, FirstScreenFromTheCommandLine)
{
    struct Case
    {
        const char* switches;
        const char* layout;
        int32_t music;
    };
    const Case cases[] = {
        { "-m -n", "Museum.DSF", MUSIC_THEME },
        { "-x", "QSSplash.dsf", MUSIC_THEME },
        // Back from a mission without its results: the debriefing says so.
        { "-nA", "ReturnFromSim.DSF", MUSIC_WIN },
        { "", "IntroMovie.DSF", -1 },
    };
    for (const Case& c : cases) {
        Start(c.switches);
        EXPECT_STREQ(OpenLayout(), c.layout) << c.switches;
        EXPECT_EQ(m_app->GetMusicPiece(), c.music) << c.switches;
        TearDown();
    }
}

// Screens switch by name in any case, by posted action and by number; an
// unknown name leaves the screen open, an id outside the table closes it and
// opens none.
TEST_F(ShellScreens, SwitchByNameActionAndNumber)
{
    Start("-m");
    EXPECT_TRUE(m_app->SetScreenByName("scenariomenu", nullptr));
    EXPECT_EQ(m_app->GetScreenID(), 5);
    EXPECT_STREQ(OpenLayout(), "ScenarioMenu.DSF");

    EXPECT_FALSE(m_app->SetScreenByName("NoSuchScreen", nullptr));
    EXPECT_EQ(m_app->GetScreenID(), 5);
    EXPECT_NE(m_app->GetScreen(), nullptr);

    auto* dialog = dynamic_cast<IDialog*>(m_app->GetScreen());
    ASSERT_NE(dialog, nullptr);
    dialog->PostAction("Configuration", nullptr);
    Deliver();
    EXPECT_EQ(m_app->GetScreenID(), 29);
    EXPECT_EQ(m_app->GetMusicPiece(), MUSIC_OPTIONS);

    m_app->PostMessage(0, SHELL_MSG_SET_SCREEN, 25);
    Deliver();
    EXPECT_STREQ(OpenLayout(), "Museum.DSF");

    for (int32_t id : { 51, -1 }) {
        EXPECT_FALSE(m_app->SetScreen(id, nullptr));
        EXPECT_EQ(m_app->GetScreen(), nullptr) << id;
        EXPECT_EQ(g_pTopHandler, m_app) << id;
        m_app->SetScreen(25, nullptr);
    }
}

// A surface loss builds the open screen again from its id.
TEST_F(ShellScreens, SurfaceLossRebuildsTheScreen)
{
    Start("-m");
    m_app->DoMessage(0, SHELL_MSG_SURFACES_RESTORED, 0, 0);
    EXPECT_EQ(m_app->GetScreenID(), -1);
    Deliver();
    EXPECT_EQ(m_app->GetScreenID(), 25);
    EXPECT_NE(m_app->GetScreen(), nullptr);
}

// "Quit" in any letter case asks the application to end.
TEST_F(ShellScreens, QuitActionInAnyCase)
{
    for (const char* text : { "Quit", "QUIT" }) {
        Start("-m");
        m_app->m_bRunning = true;
        dynamic_cast<IDialog*>(m_app->GetScreen())->PostAction(text, nullptr);
        Deliver();
        EXPECT_FALSE(m_app->IsRunning()) << text;
        TearDown();
    }
}

// Music: the piece that plays is not started again; a piece outside the six
// is an internal fault.
TEST_F(ShellScreens, MusicPieces)
{
    Start("-m");
    m_app->PlayMusic(MUSIC_CREDITS);
    EXPECT_EQ(m_app->GetMusicPiece(), MUSIC_CREDITS);
    PSoundStream* stream = m_app->GetMusicStream();
    ASSERT_NE(stream, nullptr) << "the credits' music is staged";
    // The bundled music is 22050 Hz 16-bit stereo.
    EXPECT_EQ(stream->GetSegmentSize(), 66152u);
    m_app->PlayMusic(MUSIC_CREDITS);
    EXPECT_EQ(m_app->GetMusicPiece(), MUSIC_CREDITS);
    EXPECT_EQ(m_app->GetMusicStream(), stream) << "not started again";
    m_app->PostMessage(0, SHELL_MSG_PLAY_MUSIC, MUSIC_LOSE);
    Deliver();
    EXPECT_EQ(m_app->GetMusicPiece(), MUSIC_LOSE);
    EXPECT_DEATH(m_app->PlayMusic(6), "");
}

// Print Screen writes KVCap00, then KVCap01, into the player's Shell folder.
TEST_F(ShellScreens, ScreenshotsAreNumberedFromZero)
{
    Start("-m");
    m_app->DoKeyDown(183, false, false);
    m_app->DoKeyDown(183, false, false);
    for (const char* name : { "Shell/KVCap00.BMP", "Shell/KVCap01.BMP" })
        EXPECT_TRUE(std::filesystem::exists(UserFile(name))) << name;
    EXPECT_FALSE(std::filesystem::exists(UserFile("Shell/KVCap02.BMP")));
}

// ---- the message dialog

namespace {

// A message dialog of plain rectangles, its strings the messages under test.
std::string MessageLayout(const std::string& strings)
{
    std::string text = "[DIALOG]\nBounds=200,150,600,450\n[WINDOW]\nBounds=200,150,600,450\nModal=TRUE\n";
    text += "[STRINGS]\n" + strings;
    for (int i = 0; i < 8; ++i)
        text += "[TEXT]\nLocation=400," + std::to_string(170 + 22 * i)
            + "\nFont=Helvetica12\nJustify=CENTER\nText=-\nColor=0,0,0\nID=" + std::to_string(2010 + i)
            + "\n";
    for (int i = 0; i < 4; ++i)
        text += "[CONTROL]\nType=TEXTBUTTON\nBounds=" + std::to_string(220 + 90 * i) + ",400,"
            + std::to_string(300 + 90 * i) + ",430\nFont=StdFont\nText=B\nID=" + std::to_string(2003 + i)
            + "\n";
    return text;
}

// A screen that notes the messages that reach it.
class NotingScreen : public CKVWind
{
public:
    NotingScreen()
        : CKVWind("Blank.DSF")
    {
    }
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra) override
    {
        if (id == SHELL_MSG_ANSWER_YES || id == SHELL_MSG_ANSWER_NO) {
            answers.push_back(id);
            contexts.push_back(static_cast<int32_t>(param));
            childOpenAtAnswer = GetChildDialog() != nullptr;
        }
        CKVWind::DoMessage(source, id, param, extra);
    }
    std::vector<int32_t> answers;
    std::vector<int32_t> contexts;
    bool childOpenAtAnswer = true;
};

class MessageDialog : public kvtest::ShellAppTest
{
protected:
    void SetUp() override
    {
        Start("-m");
        m_app->SetScreen(-1, nullptr);
        // Nine long words that each fill a line.
        const std::string longWords
            = "Wintergewitterwolkenfront Wintergewitterwolkenfront Wintergewitterwolkenfront "
              "Wintergewitterwolkenfront Wintergewitterwolkenfront Wintergewitterwolkenfront "
              "Wintergewitterwolkenfront Wintergewitterwolkenfront Nebelbankschichtgrenze";
        m_home.Write("DSF/800/ErrDlg.DSF", MessageLayout("String1=Short.\nString2=" + longWords + "\n"));
        m_home.Write("DSF/800/Blank.DSF", "[DIALOG]\nBounds=0,0,800,600\n[WINDOW]\nBounds=0,0,800,600\n");
        ASSERT_TRUE(g_pathHome.Set(m_home.Path().c_str(), nullptr));
    }
    void TearDown() override
    {
        delete m_screen;
        m_screen = nullptr;
        kvtest::ShellAppTest::TearDown();
    }
    static ITxtOvly* Line(int32_t id) { return dynamic_cast<ITxtOvly*>(g_pCmpsitr->FindOverlay(id)); }

    TempFolder m_home;
    NotingScreen* m_screen = nullptr;
};

} // namespace

// One line sits in the fourth text (2013); a message of nine lines shows its
// first eight from the first text on; the buttons follow the kind.
TEST_F(MessageDialog, LinesAndButtonsByKind)
{
    struct Case
    {
        int32_t textIndex;
        int32_t kind;
        int32_t firstShown;
        int32_t shownCount;
        bool buttons[4]; // 2003 OK, 2004 Cancel, 2005 Yes, 2006 No
    };
    const Case cases[] = {
        { 0, CErrDlg::ERROR_KIND, 2013, 1, { true, false, false, false } },
        { 1, CErrDlg::OK_CANCEL, 2010, 8, { true, true, false, false } },
        { 0, CErrDlg::YES_NO, 2013, 1, { false, false, true, true } },
    };
    for (const Case& c : cases) {
        m_screen = new NotingScreen;
        ASSERT_TRUE(m_screen->Create(nullptr));
        switch (c.kind) {
        case CErrDlg::ERROR_KIND:
            m_screen->ShowErrorDialog(c.textIndex, 3);
            break;
        case CErrDlg::OK_CANCEL:
            m_screen->ShowOkCancelDialog(c.textIndex, 3);
            break;
        default:
            m_screen->ShowYesNoDialog(c.textIndex, 3);
            break;
        }
        auto* dialog = dynamic_cast<CErrDlg*>(m_screen->GetChildDialog());
        ASSERT_NE(dialog, nullptr);
        for (int32_t id = 2010; id < 2018; ++id) {
            ASSERT_NE(Line(id), nullptr);
            const bool shown = id >= c.firstShown && id < c.firstShown + c.shownCount;
            EXPECT_EQ(Line(id)->IsVisible(), shown) << "kind " << c.kind << " line " << id;
        }
        if (c.shownCount == 1)
            EXPECT_STREQ(Line(c.firstShown)->GetText(), "Short.");
        else
            EXPECT_STREQ(Line(2017)->GetText(), "Wintergewitterwolkenfront") << "the ninth line is cut";
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(dialog->FindControl(2003 + i)->IsShown(), c.buttons[i]) << "kind " << c.kind;
        m_screen->Close();
        delete m_screen;
        m_screen = nullptr;
    }
}

// OK of an ok/cancel dialog closes it (1101) before the screen hears 1102,
// both with the context; Cancel answers 1103.
TEST_F(MessageDialog, AnswersReachTheScreenAfterTheDialogCloses)
{
    for (const auto& [button, answer] :
        { std::pair<int32_t, int32_t> { 2003, SHELL_MSG_ANSWER_YES }, { 2004, SHELL_MSG_ANSWER_NO } }) {
        m_screen = new NotingScreen;
        ASSERT_TRUE(m_screen->Create(nullptr));
        m_screen->ShowOkCancelDialog(0, 41);
        IHandler* dialog = m_screen->GetChildDialog();
        ASSERT_EQ(g_pTopHandler, dialog);
        dialog->DoControlActuate(button);
        Deliver();
        EXPECT_EQ(m_screen->GetChildDialog(), nullptr);
        EXPECT_EQ(g_pTopHandler, m_screen);
        ASSERT_EQ(m_screen->answers.size(), 1u);
        EXPECT_EQ(m_screen->answers[0], answer);
        EXPECT_EQ(m_screen->contexts[0], 41);
        EXPECT_FALSE(m_screen->childOpenAtAnswer);
        m_screen->Close();
        delete m_screen;
        m_screen = nullptr;
    }
}

// A screen's state file: 0 while there is none, then what was saved; a
// file that holds no number gives 0.
TEST_F(MessageDialog, StateFilesRoundTrip)
{
    m_screen = new NotingScreen;
    m_screen->m_sStateName = "ScenarioList";
    int32_t value = -1;
    m_screen->LoadState(&value);
    EXPECT_EQ(value, 0);
    for (int32_t saved : { 3, -17, 2147483647 }) {
        m_screen->SaveState(saved);
        m_screen->LoadState(&value);
        EXPECT_EQ(value, saved);
    }
    EXPECT_EQ(TempFolder::Read(UserFile("Shell/States/ScenarioList.sta")), "2147483647\r\n");
    m_user.Write("data/kelvane/Shell/States/ScenarioList.sta", "convoy\r\n");
    m_screen->LoadState(&value);
    EXPECT_EQ(value, 0);
    // A state name that is not a plain file name writes nothing.
    m_screen->m_sStateName = "../Escape";
    m_screen->SaveState(5);
    EXPECT_FALSE(std::filesystem::exists(UserFile("Shell/Escape.sta")));
}
