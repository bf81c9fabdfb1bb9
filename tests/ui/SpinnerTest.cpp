/*
 * Checks spinners, whose value lives in their caption text and is changed by arrows, keys or a
 * direct Step(). The spin type selects the rule for a step: wrap round, stop at a limit, stay
 * within the hour, or follow other spinners. CtrlOne and CtrlTwo are limits for SPIN but control
 * ids for DAY. Held arrows repeat by the test clock and only advance when Frame() runs, so
 * SetTime() has to come first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ControlDialog.h"
#include "ui/IImgOvly.h"
#include "ui/ISpinner.h"
#include "ui/ITxtOvly.h"

namespace {

using Reports = std::vector<std::string>;
using kvtest::ReportingDialog;

// A spinner 60 wide with its arrows to the right: up at 170..180 x 100..110,
// down at 170..180 x 110..120.
std::string Spinner(int id, const char* type, const char* text, const std::string& more = "")
{
    // The bounds are fixed, so several spinners in one layout lie on top of each other. Tests with
    // more than one address them by id instead of by pointer.
    return std::string("[CONTROL]\nType=SPINNER\nImage=Parts\nBounds=100,100,160,120\nID=")
        + std::to_string(id) + "\nSpinType=" + type + "\nText=" + text
        + "\nUpImageBounds=170,100,180,110\nUpImageUV=0,0,8,8\n"
        + "DnImageBounds=170,110,180,120\nDnImageUV=0,8,8,16\nAction=Spun\n" + more;
}

class Spinners : public kvtest::ControlDialogTest
{
protected:
    std::string Text(ISpinner* spinner) { return spinner->GetTextOverlay()->GetText(); }
};

TEST_F(Spinners, EachTypeStepsByItsRule)
{
    struct Case
    {
        const char* type;
        const char* text;
        const char* more;
        bool up, shift;
        const char* expected;
    };
    // The type name is matched in any letter case. HOUR reads its text as hhmm: a single step
    // carries over, 0959 to 1000, while a shifted step stays within the hour, so 1255 + 10 stops
    // at 1259. SPIN holds the result between CtrlOne and CtrlTwo, as 9 + 4 = 13 becomes 10, and
    // text that is not a number counts as 0.
    const Case cases[] = {
        { "month", "12", "", true, false, "1" },
        { "MONTH", "1", "", false, false, "12" },
        { "Month", "12", "Inc=2\n", true, false, "14" },
        { "YEAR", "2100", "", true, false, "2100" },
        { "YEAR", "1800", "", false, false, "1800" },
        { "YEAR", "2105", "", true, false, "2104" },
        { "YEAR", "1943", "", true, false, "1944" },
        { "HOUR", "2359", "", true, false, "0000" },
        { "HOUR", "0000", "", false, false, "2359" },
        { "HOUR", "1255", "ShiftInc=10\n", true, true, "1259" },
        { "HOUR", "1205", "ShiftInc=10\n", false, true, "1200" },
        { "HOUR", "0959", "", true, false, "1000" },
        { "SPIN", "5", "CtrlOne=0\nCtrlTwo=10\nShiftInc=4\n", true, true, "9" },
        { "SPIN", "9", "CtrlOne=0\nCtrlTwo=10\nShiftInc=4\n", true, true, "10" },
        { "SPIN", "1", "CtrlOne=0\nCtrlTwo=10\nInc=3\n", false, false, "0" },
        { "SPIN", "many", "CtrlOne=-5\nCtrlTwo=10\n", false, false, "-1" },
    };
    for (const Case& c : cases) {
        ReportingDialog& dialog = Open(Spinner(4, c.type, c.text, c.more));
        ISpinner* spinner = Control<ISpinner>(4);
        ASSERT_NE(spinner, nullptr);
        // Step() picks ShiftInc over Inc by this flag. Setting it directly keeps key handling out
        // of the test.
        spinner->m_bShift = c.shift;
        spinner->Step(c.up);
        EXPECT_EQ(Text(spinner), c.expected) << c.type << " " << c.text << (c.up ? " up" : " down");
        // Every step reports the unchanged state.
        EXPECT_EQ(dialog.Take(), (Reports { "state 4 0" })) << c.type << " " << c.text;
    }
}

TEST_F(Spinners, ADayFollowsTheMonthAndYearSpinners)
{
    struct Case
    {
        const char* day;
        const char* month;
        const char* year;
        bool up;
        const char* expected;
    };
    // April has 30 days, so stepping up from 30 goes to 1, and so does 31, which is already too
    // high. Stepping down from 1 goes to the month's last day, for which February also needs the
    // year: 29 in 1944 and 28 in 1943.
    const Case cases[] = {
        { "31", "4", "1944", true, "1" },
        { "30", "4", "1944", true, "1" },
        { "1", "2", "1944", false, "29" },
        { "1", "2", "1943", false, "28" },
        { "1", "2", "1900", false, "29" },
        { "28", "2", "1943", true, "1" },
        { "29", "2", "1944", true, "1" },
        { "31", "12", "1944", true, "1" },
        { "30", "12", "1944", true, "31" },
    };
    for (const Case& c : cases) {
        Open(Spinner(2, "MONTH", c.month) + Spinner(3, "YEAR", c.year)
            + Spinner(4, "DAY", c.day, "CtrlOne=2\nCtrlTwo=3\n"));
        ISpinner* day = Control<ISpinner>(4);
        day->Step(c.up);
        EXPECT_EQ(Text(day), c.expected) << c.day << "." << c.month << "." << c.year;
    }
}

TEST_F(Spinners, ADayWithoutItsMonthOrYearStaysAsItIs)
{
    // Spinner 4 finds its month but no control 9 for the year, and spinner 5 finds neither. A step
    // that cannot be worked out changes no text and sends no report.
    ReportingDialog& dialog = Open(Spinner(2, "MONTH", "2")
        + Spinner(4, "DAY", "12", "CtrlOne=2\nCtrlTwo=9\n") + Spinner(5, "DAY", "12", "CtrlOne=1\n"));
    Control<ISpinner>(4)->Step(true);
    Control<ISpinner>(5)->Step(false);
    EXPECT_EQ(Text(Control<ISpinner>(4)), "12");
    EXPECT_EQ(Text(Control<ISpinner>(5)), "12");
    EXPECT_TRUE(dialog.Take().empty());
}

TEST_F(Spinners, AHeldArrowStepsAtOnceAfterAQuarterSecondThenEveryTenth)
{
    ReportingDialog& dialog = Open(Spinner(4, "SPIN", "0", "CtrlOne=0\nCtrlTwo=100\n"));
    ISpinner* spinner = Control<ISpinner>(4);
    ASSERT_NE(spinner->GetUpArrow(), nullptr);
    // Half a texel in from each edge of the 64 x 64 image.
    EXPECT_FLOAT_EQ(spinner->GetUpArrow()->m_fU0, 0.5f / 64.0f);
    EXPECT_FLOAT_EQ(spinner->GetDownArrow()->m_fV1, 15.5f / 64.0f);
    m_ui.SetTime(10000);
    Press(175, 105);
    EXPECT_EQ(spinner->GetValue(), 1);
    struct Tick
    {
        uint32_t ms;
        int32_t value;
    };
    // One step per frame at most, however late the frame.
    const Tick ticks[] = { { 10100, 1 }, { 10249, 1 }, { 10251, 2 }, { 10300, 2 }, { 10352, 3 }, { 10700, 4 },
        { 10700, 5 }, { 10701, 6 } };
    for (const Tick& t : ticks) {
        m_ui.SetTime(t.ms);
        Frame();
        EXPECT_EQ(spinner->GetValue(), t.value) << t.ms;
    }
    Release(175, 105);
    EXPECT_FALSE(spinner->IsRepeating());
    m_ui.SetTime(12000);
    Frame();
    EXPECT_EQ(spinner->GetValue(), 6);
    const Reports reports = dialog.Take();
    // One step from the press and five from the frames. The frame after the release adds none, but
    // it delivers the action.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "state 4 0"), 6);
    EXPECT_EQ(reports.back(), "action Spun");
}

TEST_F(Spinners, LeavingTheArrowStopsTheRepeat)
{
    Open(Spinner(4, "SPIN", "50", "CtrlOne=0\nCtrlTwo=100\n"));
    ISpinner* spinner = Control<ISpinner>(4);
    m_ui.SetTime(10000);
    Press(175, 115);
    EXPECT_EQ(spinner->GetValue(), 49);
    // The pointer is now over the up arrow with the button still held. That neither continues the
    // old repeat nor starts one upwards.
    MoveTo(175, 105);
    EXPECT_FALSE(spinner->IsRepeating());
    m_ui.SetTime(11000);
    Frame();
    EXPECT_EQ(spinner->GetValue(), 49);
    Release(175, 105);
}

TEST_F(Spinners, ShiftAndTheArrowKeysStepAFocusedSpinner)
{
    Open(Spinner(4, "SPIN", "50", "CtrlOne=0\nCtrlTwo=100\nShiftInc=10\n"));
    ISpinner* spinner = Control<ISpinner>(4);
    // Arrow keys go to the spinner that has the focus.
    spinner->SetFocus(true);
    Key(KEY_UP);
    EXPECT_EQ(spinner->GetValue(), 51);
    // The shift key's own key down and key up switch the increment for the steps between them: 51
    // - 10 = 41, then 41 - 1 = 40.
    IHandler::RouteKeyDown(KEY_LEFT_SHIFT, true, false);
    Key(KEY_DOWN, true);
    EXPECT_EQ(spinner->GetValue(), 41);
    IHandler::RouteKeyUp(KEY_LEFT_SHIFT, false, false);
    Key(KEY_DOWN);
    EXPECT_EQ(spinner->GetValue(), 40);
    // A shifted press steps by the shift increment too.
    MoveTo(175, 105);
    // Calls the handler directly because the Press() helper takes only a position and has no way
    // to pass the shift flag. The release must clear the flag again, or later steps would stay
    // large.
    g_pTopHandler->DoMouseDown(UPoint { 175, 105 }, 0, true, false);
    EXPECT_EQ(spinner->GetValue(), 50);
    Release(175, 105);
    EXPECT_FALSE(spinner->m_bShift);
}

TEST_F(Spinners, ValuesAreWrittenByType)
{
    Open(Spinner(4, "HOUR", "1200") + Spinner(5, "YEAR", "1939"));
    // HOUR pads to four digits, so 905 is written as 0905 and still reads back as 905.
    Control<ISpinner>(4)->SetValueText(905);
    Control<ISpinner>(5)->SetValueText(1941);
    EXPECT_EQ(Text(Control<ISpinner>(4)), "0905");
    EXPECT_EQ(Text(Control<ISpinner>(5)), "1941");
    EXPECT_EQ(Control<ISpinner>(4)->GetValue(), 905);
}

} // namespace
