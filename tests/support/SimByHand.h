// The sim program run in the test's own process as a player runs it: the
// application started on the real display at the size asked for, the
// bundled convoy mission loaded from Sim.ini, and the player's keys and
// clicks fed through the port's input queue to the keyboard and mouse that
// the main loop polls, one main-loop pass at a time. The player's files go to
// folders of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PKeyboard.h"
#include "engine/PMouse.h"
#include "engine/PPath.h"
#include "port/Input.h"
#include "port/Window.h"
#include "render/BD3DEngine.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/CSimModule.h"
#include "sim/boat/CSubControl.h"
#include "sim/station/CSlidingPanel.h"
#include "sim/station/CStation.h"
#include "sim/station/CViewList.h"
#include "support/DisplayDevice.h"
#include "support/TempFolder.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IEdCntr.h"
#include "ui/IOverlay.h"

namespace kvtest {

class SimByHand : public testing::Test
{
protected:
    // From SetUp; callers return when IsSkipped() || HasFatalFailure().
    // A command line (the program's name first) starts the sim as that
    // line does, e.g. in its multiplayer lobby.
    void StartSim(int32_t width, int32_t height, const char* commandLine = nullptr)
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        m_nWidth = width;
        m_nHeight = height;
        m_savedHome = g_pathHome;
        ASSERT_TRUE(g_pathHome.Set(m_sHome.c_str(), nullptr));
        g_pTopHandler = nullptr;
        g_sCommandLine[0] = '\0';
        if (commandLine != nullptr)
            std::snprintf(g_sCommandLine, sizeof(g_sCommandLine), "%s", commandLine);
        g_pConfig = new PConfig("KelvaneII");
        g_pConfig->m_nDDrawWidth = width;
        g_pConfig->m_nDDrawHeight = height;
        g_pConfig->m_nDDrawDepth = 32;
        m_pSim = new CKV2Sim;
        g_pGame = m_pSim;
        ASSERT_TRUE(m_pSim->Initialize()) << "the sim did not start";
        ASSERT_NE(g_pEngine, nullptr);
        ASSERT_EQ(g_pEngine->m_nWidth, width);
        Focus();
        Frames(3);
    }
    void TearDown() override
    {
        if (m_pSim != nullptr) {
            m_pSim->Terminate();
            delete m_pSim;
            m_pSim = nullptr;
        }
        g_pGame = nullptr;
        g_pTopHandler = nullptr;
        delete g_pConfig;
        g_pConfig = nullptr;
        g_pathHome = m_savedHome;
        port::InputReset();
    }

    CKV2Sim& Sim() { return *m_pSim; }
    CSimModule* Station() { return m_pSim->GetModule(); }

    // Passes of the main loop: the window's messages, then a frame, the
    // input polled and the pass's idle work (a session's lobby reads its
    // messages there).
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            port::WindowMessage message;
            while (port::PeekWindowMessage(message))
                WndProc(message);
            Focus();
            PGame::DoFrame();
            PGame::PollInput();
            m_pSim->Idle();
        }
    }
    // The display tests share one X server, and a window that another
    // test opens takes the focus: the program takes it back, as a click
    // on it would, before each step of the player.
    void Focus()
    {
        port::InputFeedFocus(true);
        if (!m_pSim->IsActive()) {
            port::WindowMessage message;
            message.kind = port::WindowMessageKind::Activate;
            WndProc(message);
        }
    }
    // Passes of the main loop for a stretch of the clock: the keyboard is
    // read at most every 25 ms, so a key is held down at least that long.
    void Hold(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        do {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (std::chrono::steady_clock::now() < end);
    }
    // The player's keys and buttons go into the port's input queue and are
    // read by the keyboard and mouse at once, with no pass of the window's
    // pump between: a focus change on the shared X server, which empties
    // that queue, cannot drop them. The keyboard is read at most every
    // 25 ms, so each step waits that long first.
    void Give(void (*feed)(uint32_t, bool, int32_t, int32_t), uint32_t what, bool down, int32_t x = 0,
        int32_t y = 0)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(PKeyboard::POLL_INTERVAL + 5));
        Focus();
        feed(what, down, x, y);
        PGame::PollInput();
    }
    static void FeedKey(uint32_t code, bool down, int32_t, int32_t) { port::InputFeedKey(code, down); }
    static void FeedButton(uint32_t button, bool down, int32_t x, int32_t y)
    {
        port::InputFeedMouseMotion(0, 0, x, y);
        port::InputFeedMouseButton(static_cast<int32_t>(button), down, x, y);
    }
    static void FeedMotion(uint32_t, bool, int32_t x, int32_t y) { port::InputFeedMouseMotion(0, 0, x, y); }
    // A key as SDL names it ("F9", "Return", "Numlock"), pressed and let go.
    void Key(const char* name)
    {
        const uint32_t code = port::InputScanCodeFromSdlName(name);
        ASSERT_NE(code, 0u) << name;
        Give(FeedKey, code, true);
        Frames(2);
        Give(FeedKey, code, false);
        Frames(2);
    }
    // A click of the left button at a point of the screen.
    void Click(int32_t x, int32_t y)
    {
        PointAt(x, y);
        Give(FeedButton, 0, true, x, y);
        Frames(2);
        Give(FeedButton, 0, false, x, y);
        Frames(2);
    }
    // The desktop pointer and the game's cursor at a point of the window:
    // the pointer itself goes there, so that what the desktop reports of it
    // cannot move the cursor back.
    void PointAt(int32_t x, int32_t y)
    {
        port::InputWarpPointer(x, y);
        Frames(1);
        if (g_pMouse != nullptr)
            g_pMouse->SetPosition(UPoint { x, y });
        Give(FeedMotion, 0, false, x, y);
    }
    // A click on the middle of a control of a dialog on the screen.
    void ClickControl(IHandler* dialog, int32_t id)
    {
        ASSERT_NE(dialog, nullptr);
        IControl* control = dialog->FindControl(id);
        ASSERT_NE(control, nullptr) << "control " << id;
        ASSERT_TRUE(control->IsShown()) << "control " << id;
        URect bounds;
        control->GetBounds(bounds);
        // An edit box keeps no bounds of its own: its background has them.
        if (auto* edit = dynamic_cast<IEdCntr*>(control); edit != nullptr && edit->GetBackground() != nullptr)
            bounds = edit->GetBackground()->m_rBounds;
        UPoint middle { (bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2 };
        dialog->ClientToScreen(middle);
        Click(middle.x, middle.y);
    }
    // A click on a control whose dialog moved it to a place of the screen
    // itself (the tutorial page's Continue).
    void ClickPlacedControl(IControl* control)
    {
        ASSERT_NE(control, nullptr);
        URect bounds;
        control->GetBounds(bounds);
        Click((bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2);
    }
    void MoveMouse(int32_t x, int32_t y)
    {
        PointAt(x, y);
        Frames(2);
    }
    // The screen as the frame draws it, read before it is shown, and kept
    // as build/display/<name> when a name is given.
    std::vector<uint8_t> Picture(const char* name = nullptr)
    {
        auto* engine = static_cast<BD3DEngine*>(g_pEngine);
        std::vector<uint8_t> bgra;
        engine->BeginFrame(nullptr);
        g_pCmpsitr->DrawBackground();
        if (m_pSim->m_bModule3D && m_pSim->GetViewList() != nullptr)
            m_pSim->GetViewList()->Draw();
        g_pCmpsitr->DrawForeground();
        EXPECT_TRUE(ReadFrame(engine, m_nWidth, m_nHeight, bgra));
        engine->EndFrame();
        if (name != nullptr)
            KeepPicture(name, m_nWidth, m_nHeight, bgra);
        return bgra;
    }

    // The player lifts the pause the patrol starts behind and reads the
    // first tutorial page away.
    void LiftPauseAndPage()
    {
        if (g_pSubControl != nullptr && g_pSubControl->IsPauseDialogShown())
            ClickControl(g_pSubControl->m_pPauseDlg, 1);
        if (auto* page = dynamic_cast<CTutorial*>(CStation::GetTutorial());
            page != nullptr && page->m_bVisible)
            ClickPlacedControl(page->m_pContinue);
    }
    // A length of the 1024 layout on this screen.
    int32_t S(int32_t v) const { return v * m_nWidth / 1024; }
    // A picture's name for this screen: base_1024.png or base_800.png.
    const char* Shot(const char* base)
    {
        m_sShot = std::string(base) + (m_nWidth == 1024 ? "_1024.png" : "_800.png");
        return m_sShot.c_str();
    }
    // The pixels of a part of a picture that a test of colour takes.
    int Count(const std::vector<uint8_t>& bgra, const URect& area, bool (*match)(const uint8_t*)) const
    {
        int n = 0;
        for (int32_t y = std::max(area.top, 0); y < std::min(area.bottom, m_nHeight); ++y)
            for (int32_t x = std::max(area.left, 0); x < std::min(area.right, m_nWidth); ++x)
                n += match(bgra.data() + (static_cast<size_t>(y) * m_nWidth + x) * 4);
        return n;
    }
    static bool Ink(const uint8_t* p) { return p[2] < 90 && p[1] < 80 && p[0] < 70; }

    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    // The sim's folder: the install's, or one a test makes of its own.
    std::string m_sHome = KV_GAME_DIR "/Sim";
    std::string m_sShot;
    TempFolder m_user;
    ScopedEnv m_configEnv { "XDG_CONFIG_HOME", (m_user / "config").c_str() };
    ScopedEnv m_dataEnv { "XDG_DATA_HOME", (m_user / "data").c_str() };
    ScopedEnv m_stateEnv { "XDG_STATE_HOME", (m_user / "state").c_str() };
    ScopedEnv m_cacheEnv { "XDG_CACHE_HOME", (m_user / "cache").c_str() };

private:
    CKV2Sim* m_pSim = nullptr;
    PPath m_savedHome { PPath::EmptyTag {} };
};

// A by-hand test at the two screen sizes of the layouts: the parameter is
// the width (1024 or 800), the height three quarters of it.
class SimByHandAtSize : public SimByHand, public testing::WithParamInterface<int32_t>
{
protected:
    void SetUp() override { StartSim(GetParam(), GetParam() * 3 / 4); }
};

} // namespace kvtest
