// ctest-labels: display e2e
// ctest-resource-lock: game-data
// The front end on desktops of the sizes players have, each an Xvfb of the
// test's own: installed there with Configure --defaults, or with settings
// that name the desktop's own mode (as an older installation wrote them),
// it opens its first screens, the main menu and the graphics options at a
// size its layouts are made for, shows them filling the window with their
// aspect kept, and a click where a button is drawn presses it. The pictures
// of the frame and of the window are kept as display/desktop/shell-*.png.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/PGame.h"
#include "engine/PMouse.h"
#include "port/Input.h"
#include "port/Window.h"
#include "shell/CGraphics.h"
#include "shell/EEditorDD.h"
#include "support/DesktopInstall.h"
#include "support/OwnXvfb.h"
#include "support/ShellApp.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IListBox.h"
#include "ui/IOverlay.h"

namespace {

class ShellOnDesktop : public kvtest::ShellAppTest, public ::testing::WithParamInterface<kvtest::DesktopCase>
{
protected:
    ShellOnDesktop() { m_bRealDisplay = true; }

    void AdjustSettings(PConfig& config) override { config = m_installed; }

    void Capture(const std::string& screen)
    {
        const kvtest::DesktopCase& d = GetParam();
        kvtest::CaptureShown(
            d, std::string("shell-") + d.name + "-" + screen,
            [] {
                g_pCmpsitr->DrawBackground();
                g_pCmpsitr->DrawForeground();
            },
            &m_frame);
    }

    // A left click at a point of the window, as the window system delivers it.
    void ClickWindow(int32_t x, int32_t y)
    {
        port::InputPushSdlMouseMotion(x, y, 0, 0);
        port::InputPushSdlMouseButton(0, true, x, y);
        Pump();
        port::InputPushSdlMouseButton(0, false, x, y);
        Pump();
        Deliver();
    }
    void Pump()
    {
        port::WindowMessage message;
        while (port::PeekWindowMessage(message))
            WndProc(message);
        port::InputFeedFocus(true);
        PGame::PollInput();
    }
    std::vector<uint8_t> m_frame;
    PConfig m_installed { "KelvaneII" };
    kvtest::OwnXvfb m_desktop;
    TempFolder m_install;
};

} // namespace

TEST_P(ShellOnDesktop, SplashMainMenuAndGraphicsOptionsFillTheWindowAndTakeClicks)
{
    const kvtest::DesktopCase& d = GetParam();
    if (!m_desktop.Start(d.width, d.height))
        GTEST_SKIP() << m_desktop.Failure();
    kvtest::InstallOnThisDesktop(m_install, m_installed);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(kvtest::ModeTableText(m_installed), d.table);
    EXPECT_EQ(m_installed.m_nDDrawWidth, d.chosenWidth);
    EXPECT_EQ(m_installed.m_nDDrawHeight, d.chosenWidth * 3 / 4);
    if (d.modeWidth > 0) {
        m_installed.m_nDDrawWidth = d.modeWidth;
        m_installed.m_nDDrawHeight = d.modeHeight;
    }

    Start("");
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_EQ(g_pEngine->m_nWidth, d.frameWidth);
    ASSERT_EQ(g_pEngine->m_nHeight, d.frameHeight);
    // The intro movie plays first; the publisher's splash is the first screen
    // drawn from a layout.
    ASSERT_TRUE(m_app->SetScreenByName("QS", nullptr));
    Capture("splash");

    ASSERT_TRUE(m_app->SetScreenByName("Kv2", nullptr));
    Capture("menu");

    ASSERT_TRUE(m_app->SetScreenByName("Graphics", nullptr));
    auto* graphics = dynamic_cast<CGraphics*>(m_app->GetScreen());
    ASSERT_NE(graphics, nullptr);
    auto* modes = dynamic_cast<IListBox*>(graphics->FindControl(9501));
    ASSERT_NE(modes, nullptr);
    std::string listed;
    for (int32_t i = 0; i < modes->GetItemCount(); ++i)
        listed += std::string(i > 0 ? " " : "") + modes->GetItemText(i, 0);
    EXPECT_EQ(listed, d.table) << "the graphics screen offers the installed modes";
    Capture("graphics");
    // The mode in use is marked in brass.
    const IOverlay* marked = modes->GetSelectionOverlay();
    ASSERT_NE(marked, nullptr);
    const URect& mark = marked->Bounds();
    EXPECT_EQ(
        kvtest::RgbAt(m_frame, d.frameWidth, (mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2),
        0xB08D57u)
        << "the marked mode";

    // A click beside the Cancel button, in the bar or on the panel, does
    // nothing; one where it is drawn goes back to the options.
    IControl* cancel = graphics->FindControl(9513);
    ASSERT_NE(cancel, nullptr);
    const URect bounds = kvtest::ScreenBounds(graphics, cancel);
    int32_t x = 0, y = 0;
    kvtest::WindowPointOver(d, bounds, &x, &y);
    ClickWindow(x, y + d.shown.height * (bounds.bottom - bounds.top) / d.frameHeight + 6);
    EXPECT_EQ(m_app->GetScreen(), graphics) << "a click below the button";
    ClickWindow(x, y);
    EXPECT_NE(m_app->GetScreen(), graphics) << "the click on Cancel at " << x << "," << y;
    UPoint cursor;
    g_pMouse->GetPosition(&cursor);
    EXPECT_GE(cursor.x, bounds.left);
    EXPECT_LT(cursor.x, bounds.right);
    EXPECT_GE(cursor.y, bounds.top);
    EXPECT_LT(cursor.y, bounds.bottom);
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, ShellOnDesktop, ::testing::ValuesIn(kvtest::kDesktopCases), kvtest::DesktopCaseName);
