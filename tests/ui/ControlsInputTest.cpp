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
#include "engine/UStringList.h"
#include "port/Input.h"
#include "support/DialogByHand.h"
#include "support/RenderTestSupport.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IDropMenu.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"
#include "ui/ITxtOvly.h"

namespace {

// A list of five rows of 20 pixels from (100, 100), an empty edit box, and
// a drop menu whose rows of 16 pixels hang under its title at (400, 100).
const char* const c_sLayout = R"([CONTROL]
Type=LISTBOX
Bounds=100,100,300,202
ItemHeight=20
SelectStyle=Fill
ID=3
[CONTROL]
Type=EDITBOX
Bounds=100,300,300,320
ID=4
[CONTROL]
Type=DROPMENU
Image=Parts
ID=6
Location=400,100
Width=120
ButtonUV=0,0,64,40
ItemUV=0,40,64,72
Entry1=North
Entry2=South
Entry3=East
)";

constexpr int32_t EDIT_ENTER = 1000000;

// The application: its one screen is the dialog, where a user clicks, types
// and chooses; Enter in the edit box ends the program.
class ControlsGame : public kvtest::DialogByHandGame
{
public:
    ControlsGame()
        : kvtest::DialogByHandGame("Controls.dsf")
    {
    }
    void DoMessage(intptr_t, int32_t id, intptr_t, intptr_t) override
    {
        if (id == EDIT_ENTER) {
            m_bEntered = true;
            port::PostQuitMessage(0);
        }
    }
    IListBox* List() const { return dynamic_cast<IListBox*>(m_pDialog->FindControl(3)); }
    IEdCntr* Box() const { return dynamic_cast<IEdCntr*>(m_pDialog->FindControl(4)); }
    IDropMenu* Drop() const { return dynamic_cast<IDropMenu*>(m_pDialog->FindControl(6)); }

    bool m_bEntered = false;

protected:
    bool DialogCreated() override
    {
        UStringList rows;
        for (const char* row : { "Prien", "Kretschmer", "Schepke", "Schultze", "Hardegen" })
            rows.Add(row);
        List()->SetColumn(rows, 0);
        return true;
    }
    bool StepDone(int step) const override
    {
        switch (step) {
        case 0:
            return List()->GetState() == 3;
        case 1:
            return Box()->HasFocus();
        case 2:
            return std::string(Box()->GetText()) == "u47";
        case 3:
            return Drop()->GetValue() == 2 && !Drop()->IsOpen();
        default:
            return false;
        }
    }
    void GiveStep(int step) override
    {
        switch (step) {
        case 0: // the fourth row of the list
            Click(150, 171);
            break;
        case 1: // into the edit box
            Click(150, 310);
            break;
        case 2: // type u47 (no shift held)
            Box()->SetText("");
            Key("U");
            Key("4");
            Key("7");
            break;
        case 3: // open the drop menu, let go on its third row
            port::InputPushSdlMouseMotion(450, 105, 1, 1);
            port::InputPushSdlMouseButton(0, true, 450, 105);
            port::InputPushSdlMouseMotion(450, 160, 0, 55);
            port::InputPushSdlMouseButton(0, false, 450, 160);
            break;
        default: // back in the edit box, Enter ends it all
            Click(150, 310);
            Key("Return");
            break;
        }
    }
};

class ControlsByHand : public kvtest::DialogByHandTest<ControlsGame>
{
protected:
    void SetUp() override
    {
        kvtest::DialogByHandTest<ControlsGame>::SetUp();
        if (IsSkipped())
            return;
        m_home.Write("DSF/800/Controls.dsf", c_sLayout);
        m_home.Write("Art/Parts.tga", kvtest::Targa(64, 80, 32, true, [](int, int, int) { return 255; }));
    }
};

} // namespace

// Clicks, typing and Enter, given as the desktop gives them, run through the
// real main loop into a list, an edit box and a drop menu.
TEST_F(ControlsByHand, ClicksTypingAndEnterReachTheControls)
{
    ASSERT_TRUE(m_pGame->Initialize());
    ASSERT_NE(m_pGame->m_pDialog, nullptr);
    Show();
    EXPECT_EQ(m_pGame->Run(), 0);
    EXPECT_TRUE(m_pGame->m_bEntered);
    EXPECT_EQ(m_pGame->List()->GetState(), 3);
    EXPECT_STREQ(m_pGame->Box()->GetText(), "u47");
    EXPECT_EQ(m_pGame->Drop()->GetValue(), 2);
    EXPECT_STREQ(m_pGame->Drop()->GetTitleText()->GetText(), "East");
    m_pGame->Terminate();
}
