// ctest-labels: display e2e
// ctest-resource-lock: game-data
// The sim on desktops of the sizes players have, each an Xvfb of the test's
// own, with the settings Configure installs there or settings that name a
// mode without screens of its own: the bundled mission starts at its first
// station drawn at a size the stations have layouts for, the window shows
// it filling the window with its aspect kept, the pause's Continue button
// takes a click where it is drawn, and F3 and F10 change to the charts and
// to damage control. The pictures are kept as display/desktop/sim-*.png.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PKeyboard.h"
#include "engine/PLog.h"
#include "engine/PMain.h"
#include "engine/PPath.h"
#include "port/Input.h"
#include "port/Window.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/CSimModule.h"
#include "sim/boat/CSubControl.h"
#include "sim/station/CViewList.h"
#include "support/DesktopInstall.h"
#include "support/OwnXvfb.h"
#include "support/TempFolder.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IDialog.h"
#include "ui/IHandler.h"

namespace {

class SimOnDesktop : public ::testing::TestWithParam<kvtest::DesktopCase>
{
protected:
    void TearDown() override
    {
        if (m_pSim != nullptr) {
            m_pSim->Terminate();
            delete m_pSim;
            m_pSim = nullptr;
        }
        g_pGame = nullptr;
        g_pTopHandler = nullptr;
        g_sLaunchProgram[0] = '\0';
        g_sCommandLine[0] = '\0';
        g_pathHome = PPath(PPath::EmptyTag {});
        ResetSimModules();
        CloseLog();
        g_bLogEnabled = true;
        g_bLogCreated = false;
    }

    // The sim as its program starts it, stand-alone: Sim.ini names the
    // bundled mission.
    void StartSim(const PConfig& settings)
    {
        const std::string game = KV_GAME_DIR;
        std::snprintf(g_sCommandLine, sizeof(g_sCommandLine), "\"%s/Sim/Sim\"", game.c_str());
        ParseExeName(g_sCommandLine);
        ASSERT_TRUE(g_pathHome.Set((game + "/Sim").c_str(), nullptr));
        g_pathMusic.Set((game + "/Sim/Music").c_str(), nullptr);
        g_pathMovies.Set((game + "/Sim/Movies").c_str(), nullptr);
        g_pConfig = new PConfig(settings);
        m_pSim = new CKV2Sim;
        g_pGame = m_pSim;
        port::InputFeedFocus(true);
        ASSERT_TRUE(m_pSim->Initialize() && m_pSim->m_bMissionLoaded) << Log();
        Frames(3);
    }

    // Main-loop passes: window messages, input, one frame each.
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            port::WindowMessage message;
            while (port::PeekWindowMessage(message))
                WndProc(message);
            port::InputFeedFocus(true);
            PGame::PollInput();
            PGame::DoFrame();
        }
    }

    // A key pressed and let go as a player's is: the keyboard is read at
    // most every POLL_INTERVAL ms, and a press let go before the next read
    // is never seen, so each edge waits for a read of its own.
    void PressKey(const char* name)
    {
        for (const bool down : { true, false }) {
            std::this_thread::sleep_for(std::chrono::milliseconds(PKeyboard::POLL_INTERVAL + 5));
            ASSERT_TRUE(port::InputPushSdlKey(name, down)) << name;
            Frames(2);
        }
    }

    void ClickWindow(int32_t x, int32_t y)
    {
        port::InputPushSdlMouseMotion(x, y, 0, 0);
        port::InputPushSdlMouseButton(0, true, x, y);
        Frames(1);
        port::InputPushSdlMouseButton(0, false, x, y);
        Frames(2);
    }

    // A click on the middle of a control of a window, at the window point
    // the case says it is drawn at.
    void ClickOn(IWindow* window, IControl* control)
    {
        ASSERT_NE(control, nullptr);
        int32_t x = 0, y = 0;
        kvtest::WindowPointOver(GetParam(), kvtest::ScreenBounds(window, control), &x, &y);
        ClickWindow(x, y);
    }

    // What the station shows: the frame the sim drew last.
    void Capture(const std::string& what)
    {
        const kvtest::DesktopCase& d = GetParam();
        kvtest::CaptureShown(d, std::string("sim-") + d.name + "-" + what, nullptr);
    }

    std::string Log() const { return TempFolder::Read(m_user / "state/kelvane/Sim/OrvexLog.txt"); }

    kvtest::OwnXvfb m_desktop;
    TempFolder m_install;
    TempFolder m_user;
    ScopedEnv m_data { "XDG_DATA_HOME", (m_user / "data").c_str() };
    ScopedEnv m_config { "XDG_CONFIG_HOME", (m_user / "config").c_str() };
    ScopedEnv m_cache { "XDG_CACHE_HOME", (m_user / "cache").c_str() };
    ScopedEnv m_state { "XDG_STATE_HOME", (m_user / "state").c_str() };
    ScopedEnv m_render { "KV_RENDER", nullptr };
    ScopedEnv m_audio { "ALSOFT_DRIVERS", "null" };
    CKV2Sim* m_pSim = nullptr;
};

} // namespace

TEST_P(SimOnDesktop, TheFirstStationChartsAndDamageControlFillTheWindowAndTakeClicks)
{
    const kvtest::DesktopCase& d = GetParam();
    if (!m_desktop.Start(d.width, d.height))
        GTEST_SKIP() << m_desktop.Failure();
    PConfig settings("KelvaneII");
    kvtest::InstallOnThisDesktop(m_install, settings);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(kvtest::ModeTableText(settings), d.table);
    if (d.modeWidth > 0) {
        settings.m_nDDrawWidth = d.modeWidth;
        settings.m_nDDrawHeight = d.modeHeight;
    }
    StartSim(settings);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(g_pEngine->m_nWidth, d.frameWidth);
    ASSERT_EQ(g_pEngine->m_nHeight, d.frameHeight);
    ASSERT_NE(m_pSim->pModuleCurrent, nullptr) << Log();
    const int32_t first = m_pSim->GetModID();
    EXPECT_GE(first, 0);
    Capture("first");

    // The mission starts with the training's first page over the pause;
    // each Continue is pressed where it is drawn: the training's puts its
    // page away, the pause's sends the mission on.
    auto* training = dynamic_cast<IDialog*>(g_pTopHandler);
    ASSERT_NE(training, nullptr);
    ASSERT_STRCASEEQ(training->GetName(), "Tutorial.DSF");
    ASSERT_TRUE(training->m_bVisible);
    ClickOn(training, training->FindControl(904));
    EXPECT_FALSE(training->m_bVisible) << "the training's page is put away";
    auto* pause = dynamic_cast<IDialog*>(training->GetBelow());
    ASSERT_NE(pause, nullptr);
    ASSERT_STRCASEEQ(pause->GetName(), "Pause.DSF");
    ClickOn(pause, pause->FindControl(1));
    for (IHandler* h = g_pTopHandler; h != nullptr; h = h->GetBelow())
        EXPECT_NE(h, static_cast<IHandler*>(pause)) << "the pause is gone";

    PressKey("F3");
    Frames(2);
    EXPECT_EQ(m_pSim->GetModID(), MODULE_CHARTS) << Log();
    Capture("charts");
    // Damage control reads its crew pictures from the art of the layouts'
    // size.
    PressKey("F10");
    Frames(2);
    EXPECT_EQ(m_pSim->GetModID(), MODULE_DAMAGE) << Log();
    Capture("damage");
    EXPECT_EQ(Log().find("Error:"), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, SimOnDesktop, ::testing::ValuesIn(kvtest::kDesktopCases), kvtest::DesktopCaseName);
