// A dialog driven by hand through the real main loop: the program's one
// screen is the dialog, and the steps of a user go into SDL's queue as the
// desktop gives them, one at a time, each once the one before has shown its
// effect (and given again after 400 ms when it has not).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PPath.h"
#include "port/Input.h"
#include "port/Window.h"
#include "render/BNullEngine.h"
#include "support/LogReset.h"
#include "support/ScratchFolder.h"
#include "support/TempFolder.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"

namespace kvtest {

class DialogByHandGame : public PGame
{
public:
    explicit DialogByHandGame(const char* layout)
        : m_sLayout(layout)
    {
    }

    bool InitDisplay() override
    {
        if (!port::CreateMainWindow("Sim", 800, 600, false))
            return false;
        // The null device: these tests are about input, not pixels.
        g_pEngine = new BNullEngine(800, 600, 32, false, port::NullRenderDefaultCaps());
        return true;
    }
    bool DoCreateInterface() override
    {
        g_pathHome = m_pHome->Path();
        ICmpsitr::EnableCursor(true);
        m_pDialog = new IDialog(m_sLayout.c_str());
        return m_pDialog->Create(this) && DialogCreated();
    }
    void DoTerminate() override
    {
        if (m_pDialog != nullptr) {
            m_pDialog->Close();
            delete m_pDialog;
            m_pDialog = nullptr;
        }
    }
    void DoDeactivate() override { m_bFocusLost = true; }
    // The display tests share one X server and another test's window may
    // take the focus (and with it the input in flight): the program gets it
    // back, as a click on it would, and the step is given again.
    void Idle() override
    {
        if (++m_nPasses > 20000000)
            HandleClose();
        if (m_bFocusLost) {
            m_bFocusLost = false;
            port::InputFeedFocus(true);
            port::WindowMessage message;
            message.kind = port::WindowMessageKind::Activate;
            WndProc(message);
            m_nGivenAt = 0;
        }
        if (!IsActive() || m_pDialog == nullptr)
            return;
        if (StepDone(m_nStep)) {
            ++m_nStep;
            m_nGivenAt = 0;
        }
        const uint32_t now = g_pClock->GetElapsed();
        if (m_nGivenAt != 0 && now - m_nGivenAt < 400)
            return;
        m_nGivenAt = now != 0 ? now : 1;
        GiveStep(m_nStep);
    }

    ScratchFolder* m_pHome = nullptr;
    IDialog* m_pDialog = nullptr;
    int m_nStep = 0;

protected:
    // The dialog is up: what the program adds to it.
    virtual bool DialogCreated() { return true; }
    // Whether the step has shown its effect, and the events that give it.
    virtual bool StepDone(int step) const = 0;
    virtual void GiveStep(int step) = 0;

    static void Click(int32_t x, int32_t y)
    {
        port::InputPushSdlMouseMotion(x, y, 1, 1);
        port::InputPushSdlMouseButton(0, true, x, y);
        port::InputPushSdlMouseButton(0, false, x, y);
    }
    static void Key(const char* name)
    {
        port::InputPushSdlKey(name, true);
        port::InputPushSdlKey(name, false);
    }

private:
    std::string m_sLayout;
    uint32_t m_nGivenAt = 0;
    bool m_bFocusLost = false;
    int m_nPasses = 0;
};

// One test's program: a scratch home with DSF/800 and Art for the layout
// and pictures the test writes, a state folder of its own, the
// configuration, and the game made and set as the program's.
template <typename Game> class DialogByHandTest : public testing::Test
{
protected:
    // Derived fixtures call this first and return when it skipped.
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        ResetLogAndHome();
        g_pTopHandler = nullptr;
        std::filesystem::create_directories(m_home.File("DSF/800"));
        std::filesystem::create_directories(m_home.File("Art"));
        g_pConfig = new PConfig("KelvaneII");
        m_pGame = new Game;
        m_pGame->m_pHome = &m_home;
        g_pGame = m_pGame;
    }
    void TearDown() override
    {
        delete m_pGame;
        g_pGame = nullptr;
        g_pTopHandler = nullptr;
        ICmpsitr::EnableCursor(false);
        ResetLog();
    }
    // After Initialize: the window's first messages are handled and the
    // program has the focus, as when the desktop shows it.
    void Show()
    {
        port::WindowMessage message;
        while (port::PeekWindowMessage(message))
            WndProc(message);
        port::InputFeedFocus(true);
        if (!m_pGame->IsActive()) {
            message.kind = port::WindowMessageKind::Activate;
            WndProc(message);
        }
    }

    ScratchFolder m_home;
    TempFolder m_temp;
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
    Game* m_pGame = nullptr;
};

} // namespace kvtest
