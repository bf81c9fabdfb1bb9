#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ControlDialog.h"
#include "ui/IButton.h"
#include "ui/IButtonBar.h"

namespace {

using Reports = std::vector<std::string>;

using kvtest::RectText;

// Six 16 x 16 buttons from the 64 x 64 image: Up and Down side by side, one
// button per row, four rows to a block of columns.
std::string Bar(const std::string& extra)
{
    return "[CONTROL]\nType=BUTTONBAR\nImage=Parts\nButtonCnt=6\nLocation=100,100\nWidth=16\nHeight=16\n"
           "Up=0,0,16,16\nDown=16,0,32,16\nID=7\nAction=Bar\n"
        + extra;
}

class ButtonBars : public kvtest::ControlDialogTest
{
protected:
    IButton* Button(IButtonBar* bar, int32_t n) { return dynamic_cast<IButton*>(bar->GetButton(n)); }
    URect Bounds(IButtonBar* bar, int32_t n)
    {
        URect r;
        bar->GetButton(n)->GetBounds(r);
        return r;
    }
    void ClickButton(IButtonBar* bar, int32_t n)
    {
        m_nNow += 500;
        m_ui.SetTime(m_nNow);
        const URect r = Bounds(bar, n);
        Click(r.left + 4, r.top + 4);
    }
    uint32_t m_nNow = 2000;
};

TEST_F(ButtonBars, ButtonsAreLaidOutAndCutFromTheImage)
{
    Open(Bar(""));
    IButtonBar* bar = Control<IButtonBar>(7);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetState(), -1);
    EXPECT_EQ(bar->GetButtonCount(), 6);
    EXPECT_EQ(bar->GetButton(0)->GetId(), 7 * 65536 + 1);
    EXPECT_EQ(bar->GetButton(5)->GetId(), 7 * 65536 + 6);
    EXPECT_EQ(RectText(Bounds(bar, 0)), "100,100,116,116");
    EXPECT_EQ(RectText(Bounds(bar, 5)), "180,100,196,116");
    // Button 3's pictures are on the image's fourth row; button 4's wrap to
    // the top of the next block, two pictures (32 pixels) to the right.
    EXPECT_FLOAT_EQ(Button(bar, 3)->m_aUV[BUTTON_UP][1], 0.75f);
    EXPECT_FLOAT_EQ(Button(bar, 4)->m_aUV[BUTTON_UP][0], 0.5f);
    EXPECT_FLOAT_EQ(Button(bar, 4)->m_aUV[BUTTON_UP][1], 0.0f);
    EXPECT_FLOAT_EQ(Button(bar, 4)->m_aUV[BUTTON_DOWN][0], 0.75f);
    EXPECT_FLOAT_EQ(Button(bar, 5)->m_aUV[BUTTON_DOWN][1], 0.25f);
    // No Hilite and Disable pictures: Up and Down stand in.
    EXPECT_FLOAT_EQ(Button(bar, 1)->m_aUV[BUTTON_HILITE][0], 0.0f);
    EXPECT_FLOAT_EQ(Button(bar, 1)->m_aUV[BUTTON_DISABLE][0], 0.25f);
}

TEST_F(ButtonBars, WidthsAndOrientationPlaceTheButtons)
{
    struct Case
    {
        std::string extra;
        const char* second;
        const char* third;
    };
    const Case cases[] = {
        { "Width1=40\nWidth2=60\n", "140,100,200,116", "200,100,216,116" },
        { "Orientation=vertical\n", "100,116,116,132", "100,132,116,148" },
    };
    for (const Case& c : cases) {
        Open(Bar(c.extra));
        IButtonBar* bar = Control<IButtonBar>(7);
        EXPECT_EQ(RectText(Bounds(bar, 1)), c.second) << c.extra;
        EXPECT_EQ(RectText(Bounds(bar, 2)), c.third) << c.extra;
    }
}

TEST_F(ButtonBars, AClickIsOneReportOfTheBar)
{
    Open(Bar(""));
    IButtonBar* bar = Control<IButtonBar>(7);
    ClickButton(bar, 2);
    Frame();
    const std::string child = std::to_string(7 * 65536 + 3);
    // The button's own reports (the pointer coming over it, the press, the
    // release) carry its id; the click is the bar's.
    EXPECT_EQ(m_pDialog->Take(),
        (Reports { "change " + child, "focus 7", "change " + child, "change " + child, "state 7 2",
            "actuate 7", "action Bar" }));
    // The same button again reports its index again.
    ClickButton(bar, 2);
    const Reports again = m_pDialog->Take();
    EXPECT_NE(std::find(again.begin(), again.end(), "state 7 2"), again.end());
    EXPECT_EQ(bar->GetState(), 2);
    // A disabled button reports nothing.
    bar->EnableButton(4, false);
    ClickButton(bar, 4);
    EXPECT_EQ(bar->GetState(), 2);
}

TEST_F(ButtonBars, ARadioBarKeepsOneButtonOn)
{
    Open(Bar("ButtonType=Radio\n"));
    IButtonBar* bar = Control<IButtonBar>(7);
    EXPECT_TRUE(bar->m_nFlags & BUTTON_RADIO);
    for (int32_t n : { 1, 4, 0, 4 }) {
        ClickButton(bar, n);
        EXPECT_EQ(bar->GetState(), n);
        int on = 0;
        for (int32_t i = 0; i < 6; ++i)
            on += bar->GetButton(i)->GetState() != 0 ? 1 : 0;
        EXPECT_EQ(on, 1) << n;
        EXPECT_EQ(bar->GetButton(n)->GetState(), 1) << n;
    }
    // Check buttons show the Down picture when on.
    Open(Bar("ButtonType=check\n"));
    bar = Control<IButtonBar>(7);
    EXPECT_FLOAT_EQ(Button(bar, 0)->m_aUV[BUTTON_UP_ON][0], 0.25f);
}

TEST_F(ButtonBars, WithoutImageOrCountTheBarIsEmpty)
{
    Open("[CONTROL]\nType=BUTTONBAR\nButtonCnt=3\nID=7\n[CONTROL]\nType=BUTTONBAR\nImage=Parts\nID=8\n");
    EXPECT_EQ(Control<IButtonBar>(7)->GetButton(0), nullptr);
    EXPECT_EQ(Control<IButtonBar>(8)->GetButton(0), nullptr);
}

} // namespace
