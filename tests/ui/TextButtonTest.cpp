/*
 * Checks buttons that carry a text caption, and the variable width kind built from two caps and a
 * stretched middle. Layout text goes through Open(), and the tests then read the overlays'
 * anchors, colours, rectangles and texture coordinates. A button's state decides its caption's
 * offset and colour as well as its image, so each press and release is followed by a look at the
 * caption. Actions arrive with the next Frame().
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ControlDialog.h"
#include "ui/IImgOvly.h"
#include "ui/ITextButton.h"
#include "ui/ITxtOvly.h"

namespace {

using Reports = std::vector<std::string>;
using kvtest::ReportingDialog;

using kvtest::PointText;
using kvtest::RectText;

class TextButtons : public kvtest::ControlDialogTest
{
};

// The font of the test screen is 10 pixels high, so on a 40 pixel button
// at 100 the caption's middle line is (100 - 5) + 20.
TEST_F(TextButtons, JustifyPlacesTheCaptionWhateverItsCase)
{
    struct Case
    {
        const char* justify;
        const char* anchor;
        uint32_t bits;
    };
    // Without Justify the location counts from the top left corner: 100 + 4, 100 + 2. With it, y
    // counts from the middle line at 115. Center starts from x 150, giving 154,117. Right
    // subtracts the location from the right edge and the middle line: 200 - 4 = 196 and 115 - 2 =
    // 113. Left sets no justify bits, just like no Justify at all.
    const Case cases[] = {
        { nullptr, "104,102", 0 },
        { "left", "104,117", 0 },
        { "center", "154,117", TEXT_JUSTIFY_CENTER },
        { "Right", "196,113", TEXT_JUSTIFY_RIGHT },
    };
    for (const Case& c : cases) {
        std::string layout = "[CONTROL]\nType=TEXTBUTTON\nImage=Parts\nBounds=100,100,200,140\nID=3\n"
                             "Text=Fire\nTextLocation=4,2\n";
        // The null case leaves the whole line out, which differs from writing "left".
        if (c.justify != nullptr)
            layout += std::string("Justify=") + c.justify + "\n";
        Open(layout);
        ITextButton* button = Control<ITextButton>(3);
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->GetTextOverlay(), nullptr);
        EXPECT_EQ(PointText(button->GetTextOverlay()->GetAnchor()), c.anchor) << c.anchor;
        EXPECT_EQ(button->GetTextOverlay()->m_nFlags & TEXT_JUSTIFY_MASK, c.bits) << c.anchor;
        EXPECT_STREQ(button->GetTextOverlay()->GetText(), "Fire");
        EXPECT_TRUE(button->GetTextOverlay()->IsVisible());
    }
}

const char* const c_sCheck = R"([CONTROL]
Type=TEXTCHECK
Image=Parts
Bounds=100,100,200,140
UVUp=0,0,16,16
UVUpOn=16,0,32,16
ID=4
Text=Snorkel
TextLocation=10,10
TextDownLocation=2,3
TextColorUp=255,0,0
TextColorDown=0,255,0
TextColorUpOn=0,0,255
Action=Snort
)";

TEST_F(TextButtons, APressedOrOnButtonShiftsAndRecoloursItsCaption)
{
    ReportingDialog& dialog = Open(c_sCheck);
    ITextButton* button = Control<ITextButton>(4);
    ITxtOvly* text = button->GetTextOverlay();
    // The anchor is the button's corner plus TextLocation, 100 + 10 each way. TextDownLocation is
    // added on top of that, so the pressed anchor is 112,113. Colours given with three numbers
    // come out fully opaque.
    EXPECT_EQ(PointText(text->GetAnchor()), "110,110");
    EXPECT_EQ(text->m_cColor.GetValue(), UColor(255, 0, 0, 255).GetValue());
    Press(150, 120);
    EXPECT_EQ(PointText(text->GetAnchor()), "112,113");
    EXPECT_EQ(text->m_cColor.GetValue(), UColor(0, 255, 0, 255).GetValue());
    Release(150, 120);
    // A check button that is on keeps the pressed offset.
    EXPECT_EQ(button->GetState(), 1);
    EXPECT_EQ(PointText(text->GetAnchor()), "112,113");
    EXPECT_EQ(text->m_cColor.GetValue(), UColor(0, 0, 255, 255).GetValue());
    Frame();
    const Reports reports = dialog.Take();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "state 4 1"), reports.end());
    EXPECT_NE(std::find(reports.begin(), reports.end(), "action Snort"), reports.end());
    // The second click switches the check button off, which must take the pressed offset away
    // again.
    Click(150, 120);
    EXPECT_EQ(button->GetState(), 0);
    EXPECT_EQ(PointText(text->GetAnchor()), "110,110");
}

TEST_F(TextButtons, TextCaptionsFollowMovesAndFitTheirLimit)
{
    Open(c_sCheck);
    ITextButton* button = Control<ITextButton>(4);
    button->MoveTo(UPoint { 300, 200 });
    // The caption keeps its distance of 10,10 from the button's corner when the button moves.
    EXPECT_EQ(PointText(button->GetTextOverlay()->GetAnchor()), "310,210");
    button->SetText("Dive");
    // One more than the longest caption, for the terminating zero. The call below passes no size,
    // so the buffer has to be large enough for any text.
    char out[TEXT_OVERLAY_LENGTH + 1] = "";
    button->GetText(out);
    EXPECT_STREQ(out, "Dive");
    button->Show(false);
    EXPECT_FALSE(button->GetTextOverlay()->IsVisible());
}

TEST_F(TextButtons, KeyCmdBindsATextButtonToEnter)
{
    ReportingDialog& dialog = Open("[CONTROL]\nType=TEXTBUTTON\nImage=Parts\nBounds=0,0,50,20\nID=8\n"
                                   "Action=Go\nKeyCmd=OKAY\n");
    // The button has neither focus nor pointer here, so the key reaches it only through KeyCmd.
    Key(KEY_ENTER);
    Frame();
    const Reports reports = dialog.Take();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "action Go"), reports.end());
}

// A 100 pixel button with 4 pixel caps from a 64 pixel image.
const char* const c_sVarWidth = R"([CONTROL]
Type=VARWIDTHBUTTON
Image=Parts
Bounds=10,10,110,26
UVUp=8,0,16,16
UVDown=8,16,16,32
LeftUVUp=0,0,4,16
LeftUVDown=0,16,4,32
RightUVUp=60,0,64,16
RightUVDown=60,16,64,32
ID=6
Text=Periscope
Action=Scope
)";

TEST_F(TextButtons, AVariableWidthButtonLaysOutCapsAndMiddle)
{
    Open(c_sVarWidth);
    IVarWidthButton* button = Control<IVarWidthButton>(6);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetWidth(), 100);
    EXPECT_EQ(RectText(button->GetLeftCap()->Bounds()), "10,10,14,26");
    // The middle fills what the caps leave: 100 - 4 - 4 = 92 pixels, from 14 to 106.
    EXPECT_EQ(RectText(button->GetMainOverlay()->Bounds()), "14,10,106,26");
    EXPECT_EQ(RectText(button->GetRightCap()->Bounds()), "106,10,110,26");
    // The middle's look runs over its width in pixels of the image.
    EXPECT_FLOAT_EQ(button->GetMainOverlay()->m_fU1, 92.0f / 64.0f);
    EXPECT_FLOAT_EQ(button->GetRightCap()->m_fU0, 60.0f / 64.0f);
    Press(50, 18);
    // The Down looks start at row 16 of the 64 pixel image, 16 / 64 = 0.25. Caps and middle have
    // to change together, or the button would show a seam.
    EXPECT_FLOAT_EQ(button->GetLeftCap()->m_fV0, 0.25f);
    EXPECT_FLOAT_EQ(button->GetMainOverlay()->m_fV0, 0.25f);
    Release(50, 18);
    EXPECT_FLOAT_EQ(button->GetLeftCap()->m_fV0, 0.0f);
}

TEST_F(TextButtons, AVariableWidthButtonNarrowerThanItsCapsShowsOnlyTheCaps)
{
    Open(c_sVarWidth);
    IVarWidthButton* button = Control<IVarWidthButton>(6);
    // The width never goes below the two caps, 4 + 4 = 8. The right cap then sits directly against
    // the left one at 14, and the caption's limit shrinks to 8 too.
    button->SetWidth(3);
    EXPECT_EQ(button->GetWidth(), 8);
    EXPECT_FALSE(button->GetMainOverlay()->IsVisible());
    EXPECT_EQ(RectText(button->GetRightCap()->Bounds()), "14,10,18,26");
    EXPECT_EQ(button->GetTextOverlay()->m_nMaxWidth, 8);
    // Growing again brings the middle back, with the right cap at 10 + 40 - 4 = 46.
    button->SetWidth(40);
    EXPECT_TRUE(button->GetMainOverlay()->IsVisible());
    EXPECT_EQ(RectText(button->GetRightCap()->Bounds()), "46,10,50,26");
}

TEST_F(TextButtons, MovingAVariableWidthButtonPutsItsLeftCapThere)
{
    Open(c_sVarWidth);
    IVarWidthButton* button = Control<IVarWidthButton>(6);
    // The given point becomes the left cap's corner. The other two parts are placed from it, the
    // middle 4 pixels further on and the right cap at 200 + 96.
    button->MoveTo(UPoint { 200, 300 });
    EXPECT_EQ(RectText(button->GetLeftCap()->Bounds()), "200,300,204,316");
    EXPECT_EQ(RectText(button->GetMainOverlay()->Bounds()), "204,300,296,316");
    EXPECT_EQ(RectText(button->GetRightCap()->Bounds()), "296,300,300,316");
}

TEST_F(TextButtons, MissingCapsGiveTheWholeWidthToTheMiddle)
{
    // No cap coordinates are given, so both caps count as zero wide and the middle covers the full
    // 10 to 60. A button without caps is still created and still toggles.
    Open("[CONTROL]\nType=VARWIDTHCHECK\nImage=Parts\nBounds=10,10,60,30\nID=2\nText=On\n");
    IVarWidthButton* button = Control<IVarWidthButton>(2);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(RectText(button->GetMainOverlay()->Bounds()), "10,10,60,30");
    Click(20, 20);
    EXPECT_EQ(button->GetState(), 1);
}

} // namespace
