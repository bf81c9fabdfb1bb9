// ctest-labels: display
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PKeyboard.h"
#include "engine/PLog.h"
#include "engine/PMouse.h"
#include "engine/PPath.h"
#include "engine/PSoundMgr.h"
#include "port/Input.h"
#include "port/Window.h"
#include "render/BEngine.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"
#include "ui/ICmpsitr.h"

namespace {

std::vector<std::string> g_aSteps;

// An application on a real window that leaves its loop after a few frames.
class WindowGame : public PGame
{
public:
    bool InitDisplay() override
    {
        if (!port::CreateMainWindow("Sim", 320, 240, false))
            return false;
        g_pEngine = new BEngine;
        g_pEngine->m_nWidth = 320;
        g_pEngine->m_nHeight = 240;
        return true;
    }
    bool DoInitialize() override
    {
        g_aSteps.push_back("init");
        return true;
    }
    bool DoCreateInterface() override
    {
        g_aSteps.push_back("interface");
        return m_bInterfaceOk;
    }
    void DoTerminate() override { g_aSteps.push_back("terminate"); }
    void DoUpdate() override
    {
        if (++m_nFrames == 3)
            port::PostQuitMessage(0);
    }
    bool DoKeyDown(uint32_t key, bool, bool) override
    {
        g_aSteps.push_back("key " + std::to_string(key));
        return true;
    }
    void DoDeactivate() override { m_bFocusLost = true; }
    void Idle() override
    {
        // The display tests share one X server, and another test's window
        // may take the focus: ours gets it back, as a click on it would.
        if (m_bFocusLost) {
            m_bFocusLost = false;
            port::WindowMessage message;
            message.kind = port::WindowMessageKind::Activate;
            WndProc(message);
        }
        // A test that goes wrong must not loop for ever.
        if (++m_nPasses > 1000000)
            HandleClose();
    }
    int m_nFrames = 0;
    int m_nPasses = 0;
    bool m_bInterfaceOk = true;
    bool m_bFocusLost = false;
};

// Takes the window messages waiting (the activation of the new window among
// them), then makes sure the program is the active one with the keyboard's
// focus, whatever a neighbouring test's window did meanwhile.
void SettleOnTop(WindowGame* game)
{
    port::WindowMessage message;
    while (port::PeekWindowMessage(message))
        WndProc(message);
    port::InputFeedFocus(true);
    if (!game->IsActive()) {
        message.kind = port::WindowMessageKind::Activate;
        WndProc(message);
    }
}

class GameOnAWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("SDL_VIDEODRIVER") == nullptr && std::getenv("DISPLAY") == nullptr
            && std::getenv("WAYLAND_DISPLAY") == nullptr)
            m_pDriver = new ScopedEnv("SDL_VIDEODRIVER", "dummy");
        ResetLogAndHome();
        g_pTopHandler = nullptr;
        g_aSteps.clear();
        // The settings the sound manager reads; PGame::Terminate deletes them.
        g_pConfig = new PConfig("KelvaneII");
        m_pGame = new WindowGame;
        g_pGame = m_pGame;
    }
    void TearDown() override
    {
        delete m_pGame;
        g_pGame = nullptr;
        g_pTopHandler = nullptr;
        ResetLog();
        delete m_pDriver;
    }
    std::string LogText() const { return TempFolder::Read(m_temp / "kelvane/OrvexLog.txt"); }

    TempFolder m_temp;
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
    ScopedEnv* m_pDriver = nullptr;
    WindowGame* m_pGame = nullptr;
};

} // namespace

TEST_F(GameOnAWindow, StartsRunsFramesAndTearsDown)
{
    ASSERT_TRUE(m_pGame->Initialize()) << LogText();
    EXPECT_EQ(g_aSteps, (std::vector<std::string> { "init", "interface" }));
    EXPECT_EQ(g_pTopHandler, m_pGame);
    EXPECT_NE(g_pKeyboard, nullptr);
    EXPECT_NE(g_pMouse, nullptr);
    EXPECT_NE(g_pSoundMgr, nullptr);

    // The window opens active, so frames run until the quit message.
    EXPECT_EQ(m_pGame->Run(), 0);
    EXPECT_EQ(m_pGame->m_nFrames, 3);
    EXPECT_TRUE(m_pGame->IsActive());

    m_pGame->Terminate();
    EXPECT_EQ(g_aSteps.back(), "terminate");
    EXPECT_EQ(port::GetMainWindow(), nullptr);
    EXPECT_EQ(g_pEngine, nullptr);
    EXPECT_EQ(g_pKeyboard, nullptr);
    EXPECT_EQ(g_pMouse, nullptr);
    EXPECT_EQ(g_pSoundMgr, nullptr);
    EXPECT_EQ(g_pCmpsitr, nullptr);
}

TEST_F(GameOnAWindow, FailedInterfaceFailsTheStartAndLeavesTheStack)
{
    m_pGame->m_bInterfaceOk = false;
    EXPECT_FALSE(m_pGame->Initialize());
    EXPECT_NE(LogText().find("PGame::Initialize() - Subclass initialization failed\r\n"), std::string::npos);
    EXPECT_EQ(g_pTopHandler, g_pCmpsitr);
    m_pGame->Terminate();
    EXPECT_EQ(port::GetMainWindow(), nullptr);
}

TEST_F(GameOnAWindow, ActivationDropsKeysPressedBefore)
{
    ASSERT_TRUE(m_pGame->Initialize()) << LogText();
    SettleOnTop(m_pGame);
    g_aSteps.clear();

    // A key pressed while the program runs reaches the top handler (within
    // the input thread's pass, however busy the machine)...
    port::InputFeedKey(0x1E, true);
    for (int waited = 0; g_aSteps.empty() && waited < 5000; waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        PGame::PollInput();
    }
    EXPECT_EQ(g_aSteps, (std::vector<std::string> { "key 30" }));
    port::InputFeedKey(0x1E, false);

    // ...one pressed before the program comes back to the front does not:
    // the activation discards what the keyboard buffered.
    port::WindowMessage message;
    message.kind = port::WindowMessageKind::Deactivate;
    WndProc(message);
    message.kind = port::WindowMessageKind::Activate;
    WndProc(message);
    g_aSteps.clear();
    port::InputFeedKey(0x30, true);
    m_pGame->Activate();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    PGame::PollInput();
    EXPECT_TRUE(g_aSteps.empty());
    m_pGame->Terminate();
}
