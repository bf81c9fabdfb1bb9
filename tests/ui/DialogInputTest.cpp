// ctest-labels: display
// ctest-resource-lock: desktop-input
// (The desktop input goes to whichever window has the focus on the one
// shared display: the tests that give it take turns.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "port/Input.h"
#include "support/DialogByHand.h"
#include "support/RenderTestSupport.h"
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
class InputGame : public kvtest::DialogByHandGame
{
public:
    InputGame()
        : kvtest::DialogByHandGame("Input.dsf")
    {
    }
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override
    {
        if (id != HANDLER_MSG_ACTION)
            return;
        m_aActions.push_back(reinterpret_cast<const char*>(param));
        if (m_aActions.back() == "Quit")
            port::PostQuitMessage(0);
    }

    std::vector<std::string> m_aActions;

protected:
    bool StepDone(int step) const override
    {
        URect bounds;
        m_pDialog->GetBounds(bounds);
        return (step == 0 && m_pDialog->FindControl(1)->GetState() == 1) || (step == 1 && bounds.left == 150);
    }
    void GiveStep(int step) override
    {
        switch (step) {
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
            Key("Return");
            break;
        }
    }
};

class DialogByHand : public kvtest::DialogByHandTest<InputGame>
{
protected:
    void SetUp() override
    {
        kvtest::DialogByHandTest<InputGame>::SetUp();
        if (IsSkipped())
            return;
        m_home.Write("DSF/800/Input.dsf", c_sLayout);
        m_home.Write("Art/Buttons.tga", kvtest::Targa(32, 16, 32, true, [](int, int, int) { return 255; }));
    }
};

} // namespace

// A click, a drag and the Enter key, given as the desktop gives them, run
// through the real main loop into the dialog.
TEST_F(DialogByHand, AClickADragAndEnterDriveTheDialog)
{
    ASSERT_TRUE(m_pGame->Initialize());
    ASSERT_NE(m_pGame->m_pDialog, nullptr);
    Show();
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
