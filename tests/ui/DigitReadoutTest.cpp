/*
 * Opens dialogs with a digit readout or a digit box and checks where the digits sit, which part of
 * the digit strip each one shows, and how the box's arrows change the value. Readout builds the
 * layout text, Open makes the dialog from it, and Control finds the element by its id. The value
 * is set through the layout, SetState or a click, and Cells then turns the digits' texture
 * positions back into numbers to compare.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/ControlDialog.h"
#include "ui/IButton.h"
#include "ui/IDigitReadout.h"
#include "ui/IImgOvly.h"

namespace {

using Reports = std::vector<std::string>;
using kvtest::ReportingDialog;

class DigitReadouts : public kvtest::ControlDialogTest
{
protected:
    // What each digit shows, in cells of the strip (tenths as a fraction).
    static std::vector<float> Cells(IDigitReadout* readout)
    {
        // A digit's offset from the top of the strip, divided by the height of a cell, is the
        // number it shows. Cells of 4 rows in an image 64 high are 0.0625 each, so an offset of
        // 0.2125 reads as 3.4. Rounding to tenths removes the float error, so the vectors can be
        // compared exactly.
        std::vector<float> out;
        for (int32_t i = 0; i < readout->GetDigitCount(); ++i) {
            const IImgOvly* digit = readout->GetDigit(i);
            out.push_back(
                std::round((digit->m_fV0 - readout->m_fStripTop) / readout->m_fCellHeight * 10.0f) / 10.0f);
        }
        return out;
    }
};

// The strip: 0..9 and 0 in 11 cells of 4 pixels, from y 8 of the image.
std::string Readout(const char* type, int digits, int scale, const std::string& more = "")
{
    // DigitUV runs from row 8 to 52, which is 44 rows or 11 cells; the second 0 at the end lets a
    // 9 roll on without a gap. The extra lines go last and so belong to the same section.
    return std::string("[CONTROL]\nType=") + type + "\nImage=Parts\nBackground=Parts\nBackgroundUV=0,0,32,8\n"
        + "Bounds=100,100,160,120\nWidth=10\nHeight=16\nOffsetX=2\nOffsetY=2\nDigitUV=32,8,40,52\nID=5\n"
        + "DigitCnt=" + std::to_string(digits) + "\nScale=" + std::to_string(scale) + "\n" + more;
}

TEST_F(DigitReadouts, TheDigitsSitInARowOverTheBackground)
{
    Open(Readout("DIGITREADOUT", 3, 1, "State=42\n"));
    IDigitReadout* readout = Control<IDigitReadout>(5);
    ASSERT_NE(readout, nullptr);
    ASSERT_EQ(readout->GetDigitCount(), 3);
    const URect& first = readout->GetDigit(0)->Bounds();
    const URect& last = readout->GetDigit(2)->Bounds();
    // Bounds and offset give 100 + 2 = 102 for the first digit. Each next one is a Width of 10
    // further, so the third starts at 122.
    EXPECT_EQ(first.left, 102);
    EXPECT_EQ(first.top, 102);
    EXPECT_EQ(last.left, 122);
    EXPECT_EQ(last.right, 132);
    EXPECT_EQ(last.bottom, 118);
    EXPECT_EQ(readout->GetDigit(0)->GetId(), DIGIT_OVERLAY_ID);
    EXPECT_EQ(readout->GetDigit(2)->GetId(), DIGIT_OVERLAY_ID + 2);
    EXPECT_FLOAT_EQ(readout->m_fStripLeft, 0.5f);
    EXPECT_FLOAT_EQ(readout->m_fCellHeight, 4.0f / 64.0f);
    EXPECT_EQ(readout->GetState(), 42);
    // Unused places in front show 0, not a blank.
    EXPECT_EQ(Cells(readout), (std::vector<float> { 0, 4, 2 }));
}

TEST_F(DigitReadouts, ValuesShowByTheirRemainderAndTenthsRollTheLastDigit)
{
    struct Case
    {
        int digits, scale, value;
        std::vector<float> cells;
    };
    // Scale 10 means tenths: 1234 is 123.4, and the last digit stands at 3.4. 99995 is 9999.5, of
    // which three places keep 999.5; only the last digit stands between cells. Scale 3 does not
    // divide: 123 shows 23, just as with scale 1.
    const Case cases[] = {
        { 2, 1, 7, { 0, 7 } },
        { 2, 1, 123, { 2, 3 } },
        { 2, 3, 123, { 2, 3 } },
        { 3, 10, 1234, { 1, 2, 3.4f } },
        { 3, 10, 99995, { 9, 9, 9.5f } },
        { 1, 10, 9, { 0.9f } },
        { 10, 1, 2147483647, { 2, 1, 4, 7, 4, 8, 3, 6, 4, 7 } },
    };
    for (const Case& c : cases) {
        Open(Readout("DIGITREADOUT", c.digits, c.scale));
        IDigitReadout* readout = Control<IDigitReadout>(5);
        readout->SetState(c.value, false);
        EXPECT_EQ(Cells(readout), c.cells) << c.digits << " digits, scale " << c.scale << ", " << c.value;
    }
}

TEST_F(DigitReadouts, DigitCountsBeyondWhatFitsAreCapped)
{
    Open(Readout("DIGITREADOUT", 40, 10));
    IDigitReadout* readout = Control<IDigitReadout>(5);
    EXPECT_EQ(readout->GetDigitCount(), DIGIT_COUNT_MAX);
    // The lowest int is written as a difference because 2147483648 does not fit an int. No digits
    // are checked for it; the call just has to return.
    readout->SetState(-2147483647 - 1, false);
    readout->SetState(2147483647, false);
    // With tenths the value is 214748364.7, so the last digit is at 4.7.
    EXPECT_EQ(Cells(readout).back(), 4.7f);
}

TEST_F(DigitReadouts, WithoutDigitsOrImageNothingIsBuilt)
{
    // The readout has neither a digit image nor a count, the box has a count but no image.
    Open(
        "[CONTROL]\nType=DIGITREADOUT\nBackground=Parts\nID=5\n[CONTROL]\nType=DIGITBOX\nDigitCnt=2\nID=6\n");
    EXPECT_FALSE(Control<IDigitReadout>(5)->IsBuilt());
    IDigitBox* box = Control<IDigitBox>(6);
    EXPECT_FALSE(box->IsBuilt());
    EXPECT_EQ(box->m_pUp, nullptr);
    // Setting a state on a box without digits or buttons must be harmless.
    box->SetState(12, false);
}

// Two digits, whole numbers; up arrow at 170..186, down arrow at 190..206.
const std::string c_sBox = Readout("DIGITBOX", 2, 1,
    "UpUp=0,0,16,16\nUpDown=16,0,32,16\nUpBounds=170,100,186,116\nDownUp=0,16,16,32\n"
    "DownBounds=190,100,206,116\nAction=Depth\n");

TEST_F(DigitReadouts, TheBoxButtonsStepWithinWhatTheDigitsShow)
{
    struct Case
    {
        int increment, start, x;
        int expected;
    };
    // 178 is on the up arrow, 198 on the down arrow. A step that would leave 0 to 99 is dropped
    // whole, not cut to the limit: 97 + 5 stays at 97, while 94 + 5 reaches 99.
    const Case cases[] = {
        { 1, 98, 178, 99 },
        { 1, 99, 178, 99 },
        { 1, 0, 198, 0 },
        { 1, 1, 198, 0 },
        { 5, 97, 178, 97 },
        { 5, 94, 178, 99 },
        { 5, 4, 198, 4 },
    };
    for (const Case& c : cases) {
        ReportingDialog& dialog = Open(c_sBox + "Increment=" + std::to_string(c.increment) + "\n");
        IDigitBox* box = Control<IDigitBox>(5);
        box->SetState(c.start, false);
        // Throws away what opening and setting the value reported, so the list below holds just
        // the click.
        dialog.Take();
        Click(c.x, 108);
        EXPECT_EQ(box->GetState(), c.expected) << c.increment << " from " << c.start << " at " << c.x;
        Frame();
        const Reports reports = dialog.Take();
        // A refused step may still report other things, such as the focus, so there only the
        // absence of an actuation is checked.
        if (c.expected != c.start)
            EXPECT_EQ(reports,
                (Reports {
                    "focus 5", "state 5 " + std::to_string(c.expected), "actuate 5", "action Depth" }));
        else
            EXPECT_EQ(std::count(reports.begin(), reports.end(), "actuate 5"), 0);
    }
}

TEST_F(DigitReadouts, TheBoxButtonsAreChildrenNumberedFromTheBox)
{
    Open(c_sBox);
    IDigitBox* box = Control<IDigitBox>(5);
    ASSERT_NE(box->m_pUp, nullptr);
    // A child's id has the box's id in the upper 16 bits and its own number in the lower, here
    // 327681 for the up arrow.
    EXPECT_EQ(box->m_pUp->GetId(), 5 * 65536 + 1);
    EXPECT_EQ(box->m_pDown->GetId(), 5 * 65536 + 2);
    EXPECT_EQ(box->m_pUp->m_pParent, box);
    EXPECT_EQ(box->m_pUp->GetMainOverlay()->GetPriority(), 3);
    // UpDown starts at column 16 of an image 64 wide: 16 / 64 = 0.25.
    EXPECT_FLOAT_EQ(box->m_pUp->m_aUV[BUTTON_DOWN][0], 0.25f);
    // Missing looks stand in as a button's do: the down arrow pressed looks as it does up.
    EXPECT_FLOAT_EQ(box->m_pDown->m_aUV[BUTTON_DOWN][1], 0.0f);
}

} // namespace
