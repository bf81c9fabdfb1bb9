#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/PConfig.h"
#include "engine/PKeyboard.h"
#include "support/ControlDialog.h"
#include "ui/IEdCntr.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"

namespace {

using kvtest::ReportingDialog;
using Reports = std::vector<std::string>;

constexpr uint32_t KEY_LEFT = 203, KEY_RIGHT = 205, KEY_HOME = 199, KEY_END = 207, KEY_DELETE = 211;
constexpr uint32_t KEY_BACKSPACE = 14, KEY_A = 30, KEY_PAD_4 = 75;

// A box 200 wide: 25 glyphs of 8 pixels fit.
const char* const c_sBox = R"([CONTROL]
Type=EDITBOX
Location=100,100
Dimensions=200,20
ID=4
Text=Hello
Color=255,255,0
BGColor=0,0,64
Priority=5
)";

class EditBoxes : public kvtest::ControlDialogTest
{
protected:
    ~EditBoxes() override
    {
        g_pConfig = nullptr;
        g_bNumLock = false;
    }
    IEdCntr* Focused(const std::string& layout = c_sBox)
    {
        Open(layout);
        IEdCntr* box = Control<IEdCntr>(4);
        box->SetFocus(true);
        m_pDialog->Take();
        return box;
    }
    // The user's key codes setting.
    void KeyCodes(bool on)
    {
        m_config.m_bUIKeyCodes = on;
        g_pConfig = &m_config;
    }
    // A key pressed and released as the keyboard gives it: the press, then
    // its character, if any.
    void Press(uint32_t key, int32_t ch = 0, bool ctrl = false)
    {
        IHandler::RouteKeyDown(key, false, ctrl);
        if (ch != 0)
            IHandler::RouteChar(ch, false, ctrl);
        IHandler::RouteKeyUp(key, false, ctrl);
    }
    PConfig m_config;
};

TEST_F(EditBoxes, TheSectionPlacesTextBackgroundAndLimits)
{
    Open(std::string(c_sBox) + "MaxLength=900\nBevelBounds=98,98,302,122\nColorTopTop=1,2,3\n");
    IEdCntr* box = Control<IEdCntr>(4);
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(box->GetText(), "Hello");
    EXPECT_EQ(box->m_nMaxLength, 255);
    EXPECT_EQ(box->m_nOwnerDataType, EDIT_OWNER_NONE);
    ITxtOvly* text = box->GetTextOverlay();
    EXPECT_EQ(text->GetAnchor().x, 100);
    EXPECT_EQ(text->GetAnchor().y, 105);
    EXPECT_EQ(text->GetPriority(), 6);
    EXPECT_EQ(text->m_nMaxWidth, 200);
    EXPECT_EQ(text->m_cColor.GetValue(), UColor(255, 255, 0, 255).GetValue());
    IRect* back = dynamic_cast<IRect*>(box->GetBackground());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetPriority(), 4);
    EXPECT_NE(box->m_pBevel, nullptr);
    // Not focused: no caret.
    EXPECT_EQ(box->GetCaret(), -1);

    // Other ways to give the rectangle; a transparent box is only a hit area.
    Open("[CONTROL]\nType=EDITBOX\nOrigin=10,10\nWidth=50\nHeight=12\nID=4\nTransparent=TRUE\n"
         "[CONTROL]\nType=EDITBOX\nBounds=0,0,0,20\nID=5\n");
    box = Control<IEdCntr>(4);
    EXPECT_EQ(box->GetBackground()->Bounds().right, 60);
    EXPECT_EQ(dynamic_cast<IRect*>(box->GetBackground()), nullptr);
    EXPECT_EQ(Control<IEdCntr>(5)->GetTextOverlay(), nullptr);
}

TEST_F(EditBoxes, TypingInsertsAtTheCaretAndReportsEachStroke)
{
    IEdCntr* box = Focused();
    EXPECT_EQ(box->GetCaret(), 5);
    // A letter reports twice: its key (not an editing key) and its character.
    Press(KEY_A, '!');
    EXPECT_STREQ(box->GetText(), "Hello!");
    EXPECT_EQ(m_pDialog->Take(), (Reports { "actuate 4", "actuate 4" }));
    Press(KEY_HOME);
    Press(KEY_RIGHT);
    Press(KEY_DELETE);
    EXPECT_STREQ(box->GetText(), "Hllo!");
    Press(KEY_END);
    Press(KEY_BACKSPACE, 8);
    EXPECT_STREQ(box->GetText(), "Hllo");
    Press(KEY_LEFT);
    Press(KEY_A, 'a');
    EXPECT_STREQ(box->GetText(), "Hllao");
    EXPECT_EQ(box->GetCaret(), 4);
    // Characters 127 to 190 are never inserted; 191 and up are.
    for (int32_t ch : { 127, 160, 190, 31 })
        IHandler::RouteChar(ch, false, false);
    EXPECT_STREQ(box->GetText(), "Hllao");
    IHandler::RouteChar(233, false, false);
    EXPECT_STREQ(box->GetText(), "Hlla\xE9o");
}

TEST_F(EditBoxes, CtrlArrowsJumpBetweenWords)
{
    IEdCntr* box = Focused("[CONTROL]\nType=EDITBOX\nBounds=0,0,200,20\nID=4\nText=north by west\n");
    Press(KEY_LEFT, 0, true);
    EXPECT_EQ(box->GetCaret(), 9);
    Press(KEY_LEFT, 0, true);
    EXPECT_EQ(box->GetCaret(), 6);
    Press(KEY_LEFT, 0, true);
    EXPECT_EQ(box->GetCaret(), 0);
    Press(KEY_RIGHT, 0, true);
    EXPECT_EQ(box->GetCaret(), 6);
    Press(KEY_RIGHT, 0, true);
    Press(KEY_RIGHT, 0, true);
    EXPECT_EQ(box->GetCaret(), 13);
}

TEST_F(EditBoxes, EnterAndEscapePostTheirMessagesOnceEitherWay)
{
    for (bool codes : { false, true }) {
        KeyCodes(codes);
        IEdCntr* box = Focused();
        (void)box;
        Press(28, 13);
        Frame();
        Reports reports = m_pDialog->Take();
        EXPECT_EQ(std::count(reports.begin(), reports.end(), "message 1000000 0"), 1) << codes;
        EXPECT_NE(std::find(reports.begin(), reports.end(), "actuate 4"), reports.end()) << codes;
        IHandler::RouteKeyDown(1, true, true);
        IHandler::RouteChar(27, true, true);
        Frame();
        reports = m_pDialog->Take();
        EXPECT_EQ(std::count(reports.begin(), reports.end(), "message 1000001 3"), 1) << codes;
    }
}

TEST_F(EditBoxes, TheEnteredFlagMarksOnlyTheReportOfEnterAndTab)
{
    IEdCntr* box = Focused();
    std::vector<bool> entered;
    m_pDialog->m_onActuate = [&](int32_t) { entered.push_back(box->IsEntered()); };
    Press(28, 13);
    EXPECT_EQ(entered, (std::vector<bool> { true }));
    entered.clear();
    Press(KEY_A, 'a');
    EXPECT_EQ(entered, (std::vector<bool> { false, false }));
    entered.clear();
    // Tab commits the entry, then moves the focus on.
    Press(KEY_TAB);
    EXPECT_EQ(entered, (std::vector<bool> { true, false }));
    EXPECT_FALSE(box->IsEntered());
}

TEST_F(EditBoxes, LimitsOfLengthAndWidth)
{
    IEdCntr* box = Focused(std::string(c_sBox) + "MaxLength=5\n");
    // MaxLength 5: a sixth character changes nothing but is still reported.
    IHandler::RouteChar('x', false, false);
    EXPECT_STREQ(box->GetText(), "Hello");
    EXPECT_EQ(m_pDialog->Take(), (Reports { "actuate 4" }));

    // A box without owner data and limit keeps 255 characters, all its text
    // overlay holds.
    box = Focused("[CONTROL]\nType=EDITBOX\nBounds=0,0,8000,20\nID=4\n");
    for (int i = 0; i < 300; ++i)
        IHandler::RouteChar('a' + i % 26, false, false);
    EXPECT_EQ(std::string(box->GetText()).size(), 255u);

    // A text wider than the box loses characters from its end until it fits.
    box = Focused("[CONTROL]\nType=EDITBOX\nBounds=0,0,40,20\nID=4\n");
    Type("abcdefgh");
    EXPECT_STREQ(box->GetText(), "abcde");
}

TEST_F(EditBoxes, OwnerDataFollowsTheTyping)
{
    IEdCntr* box = Focused("[CONTROL]\nType=EDITBOX\nBounds=0,0,200,20\nID=4\n");
    char name[8] = "Kaleun";
    box->SetOwnerData(name, sizeof(name));
    EXPECT_STREQ(box->GetText(), "Kaleun");
    box->SetFocus(false);
    box->SetFocus(true);
    Type("s!");
    // The buffer holds its size less the terminator.
    EXPECT_STREQ(name, "Kaleuns");

    int32_t depth = 0;
    box->SetOwnerData(&depth, 0, 100);
    EXPECT_STREQ(box->GetText(), "0");
    Press(KEY_BACKSPACE, 8);
    Type("250");
    // Stored clamped, shown as typed until the box is shown again or the
    // mouse released on it.
    EXPECT_EQ(depth, 100);
    EXPECT_STREQ(box->GetText(), "250");
    box->Show(true);
    EXPECT_STREQ(box->GetText(), "100");

    float speed = 0.0f;
    box->SetOwnerData(&speed, -5, 5);
    EXPECT_STREQ(box->GetText(), "0.00");
    Press(KEY_END);
    Press(KEY_BACKSPACE, 8);
    Press(KEY_BACKSPACE, 8);
    Press(KEY_BACKSPACE, 8);
    Press(KEY_BACKSPACE, 8);
    Type("-2.5");
    EXPECT_FLOAT_EQ(speed, -2.5f);
    m_ui.SetTime(5000);
    Click(50, 10);
    EXPECT_STREQ(box->GetText(), "-2.50");
}

TEST_F(EditBoxes, NumLockTurnsTheKeypadIntoDigits)
{
    IEdCntr* box = Focused();
    g_bNumLock = true;
    Press(KEY_PAD_4, '4');
    EXPECT_STREQ(box->GetText(), "Hello4");
    EXPECT_EQ(box->GetCaret(), 6);
    g_bNumLock = false;
    Press(KEY_PAD_4);
    EXPECT_EQ(box->GetCaret(), 5);
}

TEST_F(EditBoxes, AClickPlacesTheCaretAndFocusShowsIt)
{
    Open(c_sBox);
    IEdCntr* box = Control<IEdCntr>(4);
    EXPECT_EQ(box->GetCaret(), -1);
    m_ui.SetTime(4000);
    // Between the second and the third glyph of "Hello".
    Click(117, 110);
    EXPECT_TRUE(box->HasFocus());
    EXPECT_EQ(box->GetCaret(), 2);
    Type("--");
    EXPECT_STREQ(box->GetText(), "He--llo");
    box->SetFocus(false);
    EXPECT_EQ(box->GetCaret(), -1);
    // Disabled, keys and characters do nothing.
    box->Enable(false);
    box->SetFocus(true);
    EXPECT_EQ(box->GetCaret(), -1);
    Type("x");
    EXPECT_STREQ(box->GetText(), "He--llo");
}

} // namespace
