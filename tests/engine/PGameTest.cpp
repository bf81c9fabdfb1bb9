/*
 * Drives a PGame through construction, the main loop, window messages, quitting, tear-down, the
 * launch of a follow-up program and the message dialog, all without opening a window. TestGame
 * counts hook calls and, at a chosen frame or pass, posts a quit message, asks to quit or closes,
 * so the counts after Run show which path ended the loop. The launch tests record a program with
 * SetLaunch, let Terminate start it and read back what a shell script wrote. The game works on
 * global singletons, which the fixture's TearDown frees through Terminate.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PMain.h"
#include "engine/PNetwork.h"
#include "engine/PPath.h"
#include "port/Window.h"
#include "render/BEngine.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"
#include "ui/ICmpsitr.h"

namespace {

// An application whose hooks count and whose answers a test sets.
class TestGame : public PGame
{
public:
    // The counter goes up before the checks, so a trigger of 3 fires inside the third frame. The
    // equality makes it fire once, and 0 turns it off.
    void DoUpdate() override
    {
        ++m_nFrames;
        if (m_nQuitAfterFrames > 0 && m_nFrames == m_nQuitAfterFrames)
            port::PostQuitMessage(m_nExitValue);
        if (m_nRequestAfterFrames > 0 && m_nFrames == m_nRequestAfterFrames)
            m_bLastAnswer = RequestQuit();
        PGame::DoUpdate();
    }
    // Runs on passes with and without a frame, so the pass triggers work even while the program is
    // inactive.
    void Idle() override
    {
        ++m_nPasses;
        if (m_nQuitAfterPasses > 0 && m_nPasses == m_nQuitAfterPasses)
            port::PostQuitMessage(m_nExitValue);
        if (m_nCloseAfterPasses > 0 && m_nPasses == m_nCloseAfterPasses)
            HandleClose();
        // A safety net: a test that goes wrong must not loop for ever.
        if (m_nPasses > 100000)
            HandleClose();
    }
    bool DoQueryQuit() override
    {
        ++m_nQueries;
        return m_bAgreeToQuit;
    }
    void OnClose() override { ++m_nCloses; }
    void DoActivate() override { ++m_nActivations; }
    void DoDeactivate() override { ++m_nDeactivations; }

    int m_nFrames = 0;
    int m_nPasses = 0;
    int m_nQueries = 0;
    int m_nCloses = 0;
    int m_nActivations = 0;
    int m_nDeactivations = 0;
    int m_nQuitAfterFrames = 0;
    int m_nQuitAfterPasses = 0;
    int m_nRequestAfterFrames = 0;
    int m_nCloseAfterPasses = 0;
    int32_t m_nExitValue = 0;
    bool m_bAgreeToQuit = true;
    bool m_bLastAnswer = false;
};

class Game : public testing::Test
{
protected:
    // The log is reset before the game is made because the constructor already writes to it. The
    // handler stack is emptied so that the compositor ends up at its bottom.
    void SetUp() override
    {
        ResetLogAndHome();
        g_pTopHandler = nullptr;
        g_sLaunchProgram[0] = '\0';
        g_bWindowClosed = false;
        m_pGame = new TestGame;
        g_pGame = m_pGame;
    }
    // This may be the second Terminate, as some tests call it themselves; it has to cope with
    // singletons that are already gone.
    void TearDown() override
    {
        m_pGame->Terminate();
        delete m_pGame;
        g_pGame = nullptr;
        g_pTopHandler = nullptr;
        g_sLaunchProgram[0] = '\0';
        ResetLog();
    }
    std::string LogText() const { return TempFolder::Read(m_temp / "kelvane/OrvexLog.txt"); }

    TempFolder m_temp;
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
    ScopedEnv m_viewer { "KV_NO_VIEWER", "1" };
    TestGame* m_pGame = nullptr;
};

// Waits for a file that a started program writes.
std::string WaitForFile(const std::string& path)
{
    // 500 tries of 10 ms give the program about five seconds; after that, a text that matches no
    // expected output fails the comparison instead of hanging the run.
    for (int i = 0; i < 500; ++i) {
        struct stat st;
        if (stat(path.c_str(), &st) == 0)
            return TempFolder::Read(path);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return "<never written>";
}

// A follow-up program that records its arguments, one per line, in out.txt.
void WriteRecorder(const TempFolder& dir, const std::string& relative)
{
    // The script writes to out.txt.tmp and renames it last, so a reader that sees out.txt finds it
    // complete. The first line is the working folder; the brackets then show where one argument
    // ends and the next begins.
    const std::string path = dir.Write(relative,
        "#!/bin/sh\n"
        "out=\"$(dirname \"$0\")/out.txt\"\n"
        "pwd > \"$out.tmp\"\n"
        "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out.tmp\"; done\n"
        "mv \"$out.tmp\" \"$out\"\n");
    chmod(path.c_str(), 0755);
}

} // namespace

TEST_F(Game, ConstructionPutsTheApplicationAboveTheCompositor)
{
    ASSERT_NE(g_pCmpsitr, nullptr);
    EXPECT_EQ(g_pTopHandler, m_pGame);
    EXPECT_EQ(m_pGame->GetBelow(), g_pCmpsitr);
    EXPECT_EQ(g_pCmpsitr->GetBelow(), nullptr);
    EXPECT_FALSE(m_pGame->IsRunning());
    EXPECT_FALSE(m_pGame->IsActive());
    EXPECT_NE(LogText().find("PGame::PGame() ### Memory Status"), std::string::npos);
}

TEST_F(Game, QuitRequestOutsideTheLoopChangesNothing)
{
    // The loop is not running, so the answer is false without DoQueryQuit being asked.
    EXPECT_FALSE(m_pGame->RequestQuit());
    EXPECT_EQ(m_pGame->m_nQueries, 0);
    EXPECT_FALSE(m_pGame->IsRunning());
}

TEST_F(Game, QuitMessageEndsTheLoopAtOnceWithItsValue)
{
    m_pGame->Activate();
    m_pGame->m_nQuitAfterFrames = 3;
    m_pGame->m_nExitValue = 7;
    EXPECT_EQ(m_pGame->Run(), 7);
    EXPECT_EQ(m_pGame->m_nFrames, 3);
    // The loop left at once: still marked running.
    EXPECT_TRUE(m_pGame->IsRunning());
}

// Unlike a quit message, an agreed request lets the current pass finish: asked in frame 2, the
// loop still runs the second Idle and only then stops.
TEST_F(Game, AgreedQuitEndsTheLoopAfterThePass)
{
    m_pGame->Activate();
    m_pGame->m_nRequestAfterFrames = 2;
    EXPECT_EQ(m_pGame->Run(), 0);
    EXPECT_TRUE(m_pGame->m_bLastAnswer);
    EXPECT_EQ(m_pGame->m_nFrames, 2);
    // The pass that asked still ran its idle hook.
    EXPECT_EQ(m_pGame->m_nPasses, 2);
    EXPECT_FALSE(m_pGame->IsRunning());
}

// The refusal in frame 2 leaves the loop going; HandleClose in pass 5 ends it without asking for
// consent.
TEST_F(Game, RefusedQuitKeepsRunningButCloseEndsIt)
{
    m_pGame->Activate();
    m_pGame->m_bAgreeToQuit = false;
    m_pGame->m_nRequestAfterFrames = 2;
    m_pGame->m_nCloseAfterPasses = 5;
    EXPECT_EQ(m_pGame->Run(), 0);
    EXPECT_FALSE(m_pGame->m_bLastAnswer);
    EXPECT_EQ(m_pGame->m_nPasses, 5);
    EXPECT_EQ(m_pGame->m_nCloses, 1);
}

TEST_F(Game, InactiveProgramRunsNoFramesButItsIdleHook)
{
    // The game was never activated, so DoUpdate is not reached and the quit message has to come
    // from Idle.
    m_pGame->m_nQuitAfterPasses = 4;
    EXPECT_EQ(m_pGame->Run(), 0);
    EXPECT_EQ(m_pGame->m_nFrames, 0);
    EXPECT_EQ(m_pGame->m_nPasses, 4);
}

TEST_F(Game, WindowMessagesActivateDeactivateAndClose)
{
    BEngine* engine = new BEngine;
    engine->m_nWidth = 640;
    engine->m_nHeight = 480;
    g_pEngine = engine;

    port::WindowMessage message;
    message.kind = port::WindowMessageKind::Activate;
    WndProc(message);
    EXPECT_TRUE(m_pGame->IsActive());
    EXPECT_EQ(m_pGame->m_nActivations, 1);
    // Activation redraws the whole compositor.
    EXPECT_TRUE(g_pCmpsitr->IsRedrawPending());

    message.kind = port::WindowMessageKind::Deactivate;
    WndProc(message);
    EXPECT_FALSE(m_pGame->IsActive());
    EXPECT_EQ(m_pGame->m_nDeactivations, 1);

    // Closing ends the loop even though the top handler would refuse to quit.
    m_pGame->m_bAgreeToQuit = false;
    // Set by hand because Run was not called; a flag that was already false would prove nothing.
    m_pGame->m_bRunning = true;
    message.kind = port::WindowMessageKind::Close;
    WndProc(message);
    EXPECT_FALSE(m_pGame->IsRunning());
    EXPECT_EQ(m_pGame->m_nCloses, 1);
    EXPECT_TRUE(g_bWindowClosed);
    EXPECT_EQ(m_pGame->m_nQueries, 0);
}

TEST_F(Game, CloseWithoutADisplayIsIgnored)
{
    m_pGame->m_bRunning = true;
    port::WindowMessage message;
    message.kind = port::WindowMessageKind::Close;
    WndProc(message);
    EXPECT_TRUE(m_pGame->IsRunning());
    EXPECT_FALSE(g_bWindowClosed);
}

TEST_F(Game, TerminateFreesEverySingletonThatExists)
{
    g_pEngine = new BEngine;
    g_pNetwork = new PNetwork;
    g_pConfig = new PConfig("KelvaneII");
    m_pGame->Terminate();
    EXPECT_EQ(g_pCmpsitr, nullptr);
    EXPECT_EQ(g_pEngine, nullptr);
    EXPECT_EQ(g_pNetwork, nullptr);
    EXPECT_EQ(g_pConfig, nullptr);
    // A second tear-down finds nothing left and copes.
    m_pGame->Terminate();
}

TEST_F(Game, FailedDisplayStartIsLoggedAndLeavesTheRestForTerminate)
{
    // TestGame does not override InitDisplay, and the base version fails here. The clock is made
    // before that step and stays, so the caller has to call Terminate even after a failed start.
    EXPECT_FALSE(m_pGame->Initialize());
    EXPECT_NE(LogText().find("PGame::Initialize() - Display initialization failed\r\n"), std::string::npos);
    EXPECT_NE(g_pClock, nullptr);
    m_pGame->Terminate();
    EXPECT_EQ(g_pClock, nullptr);
}

TEST_F(Game, LaunchStartsTheRecordedProgramWithItsArguments)
{
    TempFolder game;
    WriteRecorder(game, "Shell/Shell");
    PPath folder(PPath::EmptyTag {});
    // Given in lower case while the folder on disk is "Shell": the recorded folder takes the
    // spelling on disk and ends in a slash.
    ASSERT_TRUE(folder.Set((game / "shell").c_str(), nullptr));
    EXPECT_TRUE(m_pGame->SetLaunch(folder, "Shell", "-n  -c -s\"Save Game 1\""));
    EXPECT_TRUE(PGame::IsLaunchPending());
    EXPECT_STREQ(g_sLaunchProgram, "Shell");
    EXPECT_EQ(std::string(g_sLaunchDir), game / "Shell/");

    m_pGame->Terminate();
    // The two blanks after -n make no empty argument, and -s"Save Game 1" arrives as one argument
    // without its quotes.
    EXPECT_EQ(WaitForFile(game / "Shell/out.txt"), game / "Shell\n[-n]\n[-c]\n[-sSave Game 1]\n");
    const std::string log = LogText();
    // The log keeps the argument text as given, both blanks included, and adds .exe although the
    // file started has no extension.
    EXPECT_NE(log.find("Launching \""
                  + game / "Shell/Shell.exe\" -n  -c -s\"Save Game 1\"\r\n*** Launch successful\r\n"),
        std::string::npos)
        << log;
}

TEST_F(Game, LaunchWithoutArgumentsEndsInABlank)
{
    TempFolder game;
    WriteRecorder(game, "Sim/Sim");
    PPath folder(PPath::EmptyTag {});
    ASSERT_TRUE(folder.Set((game / "Sim").c_str(), nullptr));
    m_pGame->SetLaunch(folder, "Sim", nullptr);
    m_pGame->Terminate();
    // A null argument text passes no arguments at all, so only the working folder is recorded.
    EXPECT_EQ(WaitForFile(game / "Sim/out.txt"), game / "Sim\n");
    EXPECT_NE(LogText().find("Launching \"" + game / "Sim/Sim.exe\" \r\n"), std::string::npos);
}

TEST_F(Game, LaunchThatCannotStartIsOnlyLogged)
{
    TempFolder game;
    PPath folder(PPath::EmptyTag {});
    ASSERT_TRUE(folder.Set(game.Path().c_str(), nullptr));
    m_pGame->SetLaunch(folder, "Nothing", "-x");
    m_pGame->Terminate();
    EXPECT_NE(LogText().find("*** Launch unsuccessful\r\n"), std::string::npos);
}

TEST_F(Game, SetLaunchAsksToQuitAndTooLongTextsAreNotRecorded)
{
    TempFolder game;
    PPath folder(PPath::EmptyTag {});
    ASSERT_TRUE(folder.Set(game.Path().c_str(), nullptr));
    // SetLaunch also requests a quit, and that reaches DoQueryQuit only while the loop is marked
    // as running.
    m_pGame->m_bRunning = true;
    EXPECT_TRUE(m_pGame->SetLaunch(folder, "Shell", "-x"));
    EXPECT_EQ(m_pGame->m_nQueries, 1);
    EXPECT_FALSE(m_pGame->IsRunning());

    // Exactly the buffer's length leaves no place for the terminator, so the text is too long. The
    // launch is dropped rather than run with cut arguments, yet the call still returns true: its
    // result does not tell whether a launch was recorded.
    const std::string longArgs(LAUNCH_ARGS_LENGTH, 'a');
    EXPECT_TRUE(m_pGame->SetLaunch(folder, "Shell", longArgs.c_str()));
    EXPECT_FALSE(PGame::IsLaunchPending());
    const std::string longName(LAUNCH_PROGRAM_LENGTH, 'b');
    m_pGame->SetLaunch(folder, longName.c_str(), "");
    EXPECT_FALSE(PGame::IsLaunchPending());
}

TEST_F(Game, ConfigureIsLaunchedFromTheSiblingFolderWithTheHomePath)
{
    TempFolder game;
    // The files only make the two folders exist; Configure is looked up beside the home folder.
    game.Write("Configure/readme.txt", "");
    game.Write("Sim/readme.txt", "");
    ASSERT_TRUE(g_pathHome.Set((game / "Sim").c_str(), nullptr));
    m_pGame->LaunchConfigure("Sim.exe");
    EXPECT_STREQ(g_sLaunchProgram, "Configure");
    EXPECT_EQ(std::string(g_sLaunchDir), game / "Configure/");
    EXPECT_EQ(std::string(g_sLaunchArgs), game / "Sim/Sim.exe");
    // TearDown calls Terminate, which would try to start Configure if the launch stayed pending.
    // The home path is global too and points into a folder that goes with this test.
    g_sLaunchProgram[0] = '\0';
    g_pathHome = PPath(PPath::EmptyTag {});
}

TEST_F(Game, NewMessageReplacesTheOneShown)
{
    // A dialog on show: it leaves the stack and is deleted first.
    struct Shown : IHandler
    {
        // The flags live in the test, because the dialog is already deleted when they are read.
        Shown(bool* destroyed, bool* gone)
            : m_pDestroyed(destroyed)
            , m_pGone(gone)
        {
        }
        ~Shown() override { *m_pGone = true; }
        void DoDestroyInterface() override { *m_pDestroyed = true; }
        bool* m_pDestroyed;
        bool* m_pGone;
    };
    bool destroyed = false;
    bool gone = false;
    Shown* old = new Shown(&destroyed, &gone);
    old->Create(nullptr);
    // The game now owns the dialog and deletes it in ShowMessage, so it has to come from new.
    m_pGame->m_pMessageDlg = old;
    EXPECT_EQ(g_pTopHandler, old);
    m_pGame->ShowMessage("MError.dsf", "Error Creating DirectPlay Engine.");
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(gone);
    // The new dialog's layout is not there: it did not open and stays off
    // the stack, kept until the next HideMessage.
    EXPECT_EQ(g_pTopHandler, m_pGame);
    ASSERT_NE(m_pGame->GetMessageDialog(), nullptr);
    EXPECT_EQ(m_pGame->GetMessageDialog()->GetBelow(), nullptr);
    m_pGame->HideMessage();
    EXPECT_EQ(m_pGame->GetMessageDialog(), nullptr);
    m_pGame->HideMessage(); // nothing shown: nothing happens
}
