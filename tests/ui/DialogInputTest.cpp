// ctest-labels: display
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PGame.h"
#include "engine/PPath.h"
#include "port/Input.h"
#include "port/Window.h"
#include "render/BNullEngine.h"
#include "support/LogReset.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"
#include "support/TempFolder.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"

namespace {

// A window smaller than the screen, dragged by its title bar (overlay 7),
// with a check button and an OK button bound to Enter.
const char* const c_sLayout = R"([WINDOW]
Bounds=100,100,500,400
DragID=7
[RECTANGLE]
Bounds=0,0,400,20
Color=0,0,128
ID=7
[CONTROL]
Type=CHECK
Image=Buttons
Bounds=20,40,36,56
UVUp=0,0,16,16
UVUpOn=16,0,32,16
ID=1
Action=Toggle
[CONTROL]
Type=BUTTON
Image=Buttons
Bounds=20,80,36,96
UVUp=0,0,16,16
ID=2
Action=Quit
KeyCmd=OKAY
)";

// The application: its one screen is the dialog; it writes down the
// actions that reach it and quits on "Quit".
class InputGame : public PGame
{
public:
    bool InitDisplay() override
    {
        if (!port::CreateMainWindow("Sim", 800, 600, false))
            return false;
        // The null device: this test is about input, not pixels.
        g_pEngine = new BNullEngine(800, 600, 32, false, port::NullRenderDefaultCaps());
        return true;
    }
    bool DoCreateInterface() override
    {
        g_pathHome = m_pHome->Path();
        ICmpsitr::EnableCursor(true);
        m_pDialog = new IDialog("Input.dsf");
        return m_pDialog->Create(this);
    }
    void DoTerminate() override
    {
        if (m_pDialog != nullptr) {
            m_pDialog->Close();
            delete m_pDialog;
            m_pDialog = nullptr;
        }
    }
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override
    {
        if (id != HANDLER_MSG_ACTION)
            return;
        m_aActions.push_back(reinterpret_cast<const char*>(param));
        if (m_aActions.back() == "Quit")
            port::PostQuitMessage(0);
    }
    void DoDeactivate() override { m_bFocusLost = true; }
    // The user's steps, one at a time once the one before has shown its
    // effect. The display tests share one X server and another test's window
    // may take the focus (and with it the input in flight): the program gets
    // it back, as a click on it would, and the step is given again.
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
        URect bounds;
        m_pDialog->GetBounds(bounds);
        if ((m_nStep == 0 && m_pDialog->FindControl(1)->GetState() == 1)
            || (m_nStep == 1 && bounds.left == 150)) {
            ++m_nStep;
            m_nGivenAt = 0;
        }
        const uint32_t now = g_pClock->GetElapsed();
        if (m_nGivenAt != 0 && now - m_nGivenAt < 400)
            return;
        m_nGivenAt = now != 0 ? now : 1;
        ++m_nGiven;
        switch (m_nStep) {
        case 0: // click the check button (window (100, 100) + (28, 48))
            port::InputPushSdlMouseMotion(128, 148, 28, 48);
            port::InputPushSdlMouseButton(0, true, 128, 148);
            port::InputPushSdlMouseButton(0, false, 128, 148);
            break;
        case 1: // drag the title bar 50 right and 30 down
            port::InputPushSdlMouseMotion(110, 105, -18, -43);
            port::InputPushSdlMouseButton(0, true, 110, 105);
            port::InputPushSdlMouseMotion(160, 135, 50, 30);
            port::InputPushSdlMouseButton(0, false, 160, 135);
            break;
        default: // Enter: the OK button, whose action ends the program
            port::InputPushSdlKey("Return", true);
            port::InputPushSdlKey("Return", false);
            break;
        }
    }

    int m_nStep = 0;
    int m_nGiven = 0;
    uint32_t m_nGivenAt = 0;
    bool m_bFocusLost = false;
    kvtest::ScratchFolder* m_pHome = nullptr;
    IDialog* m_pDialog = nullptr;
    std::vector<std::string> m_aActions;
    int m_nPasses = 0;
};

class DialogByHand : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no display";
        ResetLogAndHome();
        g_pTopHandler = nullptr;
        std::filesystem::create_directories(m_home.File("DSF/800"));
        std::filesystem::create_directories(m_home.File("Art"));
        m_home.Write("DSF/800/Input.dsf", c_sLayout);
        m_home.Write("Art/Buttons.tga", kvtest::Targa(32, 16, 32, true, [](int, int, int) { return 255; }));
        g_pConfig = new PConfig("KelvaneII");
        m_pGame = new InputGame;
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

    kvtest::ScratchFolder m_home;
    TempFolder m_temp;
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
    InputGame* m_pGame = nullptr;
};

} // namespace

// A click, a drag and the Enter key, given as the desktop gives them, run
// through the real main loop into the dialog.
TEST_F(DialogByHand, AClickADragAndEnterDriveTheDialog)
{
    ASSERT_TRUE(m_pGame->Initialize());
    ASSERT_NE(m_pGame->m_pDialog, nullptr);
    port::WindowMessage message;
    while (port::PeekWindowMessage(message))
        WndProc(message);
    port::InputFeedFocus(true);
    if (!m_pGame->IsActive()) {
        message.kind = port::WindowMessageKind::Activate;
        WndProc(message);
    }
    EXPECT_EQ(m_pGame->Run(), 0);
    ASSERT_FALSE(m_pGame->m_aActions.empty());
    EXPECT_EQ(m_pGame->m_aActions.front(), "Toggle");
    EXPECT_EQ(m_pGame->m_aActions.back(), "Quit");
    EXPECT_EQ(m_pGame->m_pDialog->FindControl(1)->GetState(), 1);
    URect bounds;
    m_pGame->m_pDialog->GetBounds(bounds);
    EXPECT_EQ(bounds.left, 150);
    EXPECT_EQ(bounds.top, 130);
    m_pGame->Terminate();
}
