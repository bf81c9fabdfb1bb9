/*
 * Builds small dialog layouts as text, opens them, and drives dial buttons and knobs with
 * synthetic mouse input. Dial() and Knob() assemble the layout, Open() turns it into a live
 * dialog, and the tests then compare the control's state, picture and overlays with expected
 * values. Some tests also check the order of the messages that ReportingDialog collects; Take()
 * hands these over and empties the list, so a test calls it to discard earlier noise. Knob
 * dragging further depends on a mouse object and a clock that the Knobs fixture controls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/PMouse.h"
#include "support/ControlDialog.h"
#include "ui/IDialButton.h"
#include "ui/IImgOvly.h"
#include "ui/IKnob.h"

namespace {

using Reports = std::vector<std::string>;
using kvtest::ReportingDialog;

using kvtest::RectText;

// A dial 200 across centred at (300, 300), with a picture per position.
std::string Dial(const std::string& degrees, const std::string& more = "")
{
    // The extra keys go in before the numbered ones, so each must end with its own newline or it
    // would run into Deg1.
    std::string layout = "[CONTROL]\nType=DIALBUTTON\nID=4\nBackground=Parts\nBackgroundUV=0,0,64,64\n"
                         "Bounds=200,200,400,400\nCenter=300,300\nAction=Turned\n"
        + more;
    int n = 1;
    // Splits the ranges at semicolons, so "-45,45;45,135" gives Deg1=-45,45 and Deg2=45,135. An
    // empty string adds no sector, and a trailing semicolon adds no empty one.
    for (size_t at = 0; at < degrees.size();) {
        const size_t end = degrees.find(';', at);
        const std::string range = degrees.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // Each sector gets its own 8 pixel wide cell of the sheet, so the left edge tells which
        // picture is showing: Deg2 uses 16 to 24.
        layout += "Deg" + std::to_string(n) + "=" + range + "\nImage" + std::to_string(n) + "=Parts\nImage"
            + std::to_string(n) + "UV=" + std::to_string(8 * n) + ",0," + std::to_string(8 * n + 8) + ",8\n";
        ++n;
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return layout;
}

class Dials : public kvtest::ControlDialogTest
{
};

TEST_F(Dials, AClickChoosesTheFirstSectorHoldingItsAngle)
{
    struct Case
    {
        const char* degrees;
        bool normalize;
        int32_t x, y;
        int32_t position;
    };
    // Angles run clockwise from 0 at the top. (350,250) lies at 45, which both sectors include,
    // and the first wins. (220,300) lies at -90, which Normalize turns into 270, inside 180 to
    // 300; without it no sector matches and the result is -1. (299,380) is just left of straight
    // down, about -179, so it falls in the first negative sector.
    const Case cases[] = {
        { "-45,45;45,135", false, 350, 250, 0 },
        { "-45,45;45,135", false, 380, 300, 1 },
        { "-45,45;45,135", false, 300, 380, -1 },
        { "0,90;180,300", true, 220, 300, 1 },
        { "0,90;180,300", false, 220, 300, -1 },
        { "-180,-91;-90,-1;0,89;90,180", false, 300, 220, 2 },
        { "-180,-91;-90,-1;0,89;90,180", false, 299, 380, 0 },
    };
    for (const Case& c : cases) {
        Open(Dial(c.degrees, c.normalize ? "Normalize=TRUE\n" : ""));
        IDialButton* dial = Control<IDialButton>(4);
        ASSERT_NE(dial, nullptr);
        EXPECT_EQ(dial->AngleToPosition(UPoint { c.x, c.y }), c.position)
            << c.degrees << " at " << c.x << "," << c.y;
    }
}

TEST_F(Dials, AClickShowsThePositionsPictureAndActuates)
{
    // Layout keys count from 1 but positions from 0, so Bounds2 and the picture at U 16/64 both
    // belong to state 1.
    ReportingDialog& dialog = Open(Dial("-45,45;45,135;135,225", "Bounds2=280,280,320,320\n"));
    IDialButton* dial = Control<IDialButton>(4);
    ASSERT_EQ(dial->GetPositionCount(), 3);
    Click(380, 300);
    EXPECT_EQ(dial->GetState(), 1);
    EXPECT_EQ(RectText(dial->GetPositionImage()->Bounds()), "280,280,320,320");
    EXPECT_FLOAT_EQ(dial->GetPositionImage()->m_fU0, 16.0f / 64.0f);
    Frame();
    EXPECT_EQ(dialog.Take(), (Reports { "focus 4", "state 4 1", "actuate 4", "action Turned" }));
    // Outside every sector nothing happens.
    Click(220, 300);
    EXPECT_EQ(dial->GetState(), 1);
    EXPECT_EQ(RectText(dial->GetPositionImage()->Bounds()), "280,280,320,320");
}

TEST_F(Dials, ARadiusLimitsWhereClicksCount)
{
    Open(Dial("-180,180", "Radius=50\n"));
    IDialButton* dial = Control<IDialButton>(4);
    // Setting the state can itself leave reports behind; they are dropped here so that only the
    // clicks are judged.
    dial->SetState(0, false);
    ReportingDialog& dialog = *m_pDialog;
    dialog.Take();
    // This click is 90 pixels from the centre, beyond the radius of 50; the later one at (340,300)
    // is 40 away and counts.
    Click(390, 300);
    Frame();
    EXPECT_TRUE(std::count(dialog.m_aReports.begin(), dialog.m_aReports.end(), "actuate 4") == 0);
    dialog.Take();
    Click(340, 300);
    Frame();
    const Reports reports = dialog.Take();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "actuate 4"), reports.end());
}

TEST_F(Dials, AHoldDialSpringsBackOnReleaseOrLeaving)
{
    ReportingDialog& dialog = Open(Dial("-45,45;45,135;135,225", "Hold=TRUE\nRadius=90\n"));
    IDialButton* dial = Control<IDialButton>(4);
    // Straight down is 180 degrees, in the third sector, and 80 pixels out, within the radius of
    // 90.
    Press(300, 380);
    EXPECT_EQ(dial->GetState(), 2);
    Release(300, 380);
    EXPECT_EQ(dial->GetState(), 0);
    Frame();
    // Pressing and springing back each actuate the dial. Both actions come after both actuations
    // in the list.
    EXPECT_EQ(dialog.Take(),
        (Reports { "focus 4", "state 4 2", "actuate 4", "state 4 0", "actuate 4", "action Turned",
            "action Turned" }));
    // Out of the radius counts as leaving.
    Press(300, 380);
    // Now 95 pixels from the centre, past the radius, with the button still held: the dial returns
    // to 0 before any release.
    MoveTo(300, 395);
    EXPECT_EQ(dial->GetState(), 0);
    EXPECT_FALSE(dial->m_bHolding);
    Release(300, 395);
}

TEST_F(Dials, ATurningDialPointsItsNeedleAtTheMiddleOfTheSector)
{
    // The last sector starts at 136 on purpose: its middle is 180.5, and the needle is expected at
    // 180, so the middle is taken in whole degrees.
    Open(Dial("-45,45;45,135;136,225", "Rotate=TRUE\n"));
    IDialButton* dial = Control<IDialButton>(4);
    ASSERT_NE(dial->GetNeedle(), nullptr);
    EXPECT_EQ(dial->GetPositionImage(), nullptr);
    EXPECT_FLOAT_EQ(dial->GetNeedle()->m_fAngle, 0.0f);
    Click(380, 300);
    EXPECT_FLOAT_EQ(dial->GetNeedle()->m_fAngle, 90.0f * 3.141593f / 180.0f);
    dial->SetState(2, false);
    EXPECT_FLOAT_EQ(dial->GetNeedle()->m_fAngle, 180.0f * 3.141593f / 180.0f);
}

TEST_F(Dials, PromptsPerPositionHoverUnderACompositeId)
{
    Open(Dial("-45,45;45,135", "Prompt1=North\nPrompt2=East\n"));
    IDialButton* dial = Control<IDialButton>(4);
    MoveTo(380, 300);
    dial->DoHover(true);
    // The hovered position is tracked apart from the control's ID, which stays 4; -1 means no
    // position is hovered.
    EXPECT_EQ(dial->GetHovered(), 1);
    EXPECT_EQ(dial->GetId(), 4);
    MoveTo(350, 250);
    dial->DoHover(true);
    EXPECT_EQ(dial->GetHovered(), 0);
    dial->DoHover(false);
    EXPECT_EQ(dial->GetHovered(), -1);
}

TEST_F(Dials, WithoutPositionsTheDialHasNoOverlays)
{
    // Deg1 has no Image1 beside it here, and the dial counts no position.
    Open("[CONTROL]\nType=DialButton\nID=4\nBounds=0,0,10,10\nDeg1=0,90\n");
    IDialButton* dial = Control<IDialButton>(4);
    EXPECT_EQ(dial->GetPositionCount(), 0);
    EXPECT_EQ(dial->GetHitOverlay(), nullptr);
    // Nothing is checked afterwards: the call only has to return on a dial that has no overlays to
    // update.
    dial->SetState(3, false);
}

// ---- knobs

class Knobs : public kvtest::ControlDialogTest
{
protected:
    Knobs()
    {
        // The knob reads movement through this global pointer, so it must be set before a drag and
        // cleared before m_mouse is destroyed.
        g_pMouse = &m_mouse;
        // The sample clock belongs to the class, not to one knob, and would carry over between
        // tests while m_nNow starts again at 10000.
        IKnob::ResetSampleClock();
    }
    ~Knobs() override { g_pMouse = nullptr; }

    // One poll's movement, read by the next frame a sample later.
    void Drag(int32_t dx, int32_t dy)
    {
        // 60 ms is just over the 50 ms sampling interval, so the coming frame takes a sample.
        m_nNow += 60;
        m_ui.SetTime(m_nNow);
        m_mouse.m_nLastDX = dx;
        m_mouse.m_nLastDY = dy;
        Frame();
    }

    PMouse m_mouse;
    uint32_t m_nNow = 10000;
};

std::string Knob(const std::string& more)
{
    return "[CONTROL]\nType=KNOB\nID=6\nImage=Parts\nImageUV=0,0,16,16\nActiveUV=16,0,32,16\n"
           "Bounds=100,100,132,132\nAction=Trim\n"
        + more;
}

TEST_F(Knobs, DraggingSamplesTheMouseAtMostEveryFiftyMilliseconds)
{
    ReportingDialog& dialog = Open(Knob("Step=2\nDefault=11\n"));
    IKnob* knob = Control<IKnob>(6);
    ASSERT_NE(knob, nullptr);
    // The default of 11 is brought down to a multiple of the step: 10.
    EXPECT_EQ(knob->GetState(), 10);
    m_ui.SetTime(m_nNow);
    Press(110, 110);
    EXPECT_TRUE(knob->IsDragging());
    EXPECT_FLOAT_EQ(knob->GetImage()->m_fU0, 0.25f);
    // Up by 3 pixels with a step of 2.
    Drag(0, -3);
    // Moving up raises the value: 10 + 3 * 2 = 16.
    EXPECT_EQ(knob->GetState(), 16);
    // A frame within the sampling time reads nothing.
    m_ui.SetTime(m_nNow + 20);
    m_mouse.m_nLastDY = -5;
    Frame();
    EXPECT_EQ(knob->GetState(), 16);
    // Without LeftRight the sideways 4 is ignored, and 1 down gives 16 - 2 = 14.
    Drag(4, 1);
    EXPECT_EQ(knob->GetState(), 14);
    Release(110, 110);
    EXPECT_FALSE(knob->IsDragging());
    EXPECT_FLOAT_EQ(knob->GetImage()->m_fU0, 0.0f);
    Frame();
    EXPECT_EQ(dialog.Take(),
        (Reports { "focus 6", "change 6", "state 6 16", "change 6", "state 6 14", "change 6", "change 6",
            "actuate 6", "action Trim" }));
}

TEST_F(Knobs, ValuesClampOrWrapAtTheEnds)
{
    struct Case
    {
        const char* more;
        int32_t start, dx;
        int32_t expected;
    };
    // With wrapping, 360 is the same as 0, so 359 + 1 gives 0 and 2 - 5 gives 357; without it, 360
    // is a value of its own. Equal ends leave no span to wrap in. In the last case 100 *
    // 1000000000 exceeds 32 bits, yet the value must still stop at 100.
    const Case cases[] = {
        { "Max=360\nWrap=TRUE\nLeftRight=TRUE\n", 359, 1, 0 },
        { "Max=360\nLeftRight=TRUE\n", 359, 5, 360 },
        { "Max=360\nWrap=TRUE\nLeftRight=TRUE\n", 2, -5, 357 },
        { "Min=-10\nMax=10\nLeftRight=TRUE\n", 0, -50, -10 },
        { "Min=5\nMax=5\nWrap=TRUE\nLeftRight=TRUE\n", 5, 3, 5 },
        { "Max=100\nStep=1000000000\nLeftRight=TRUE\n", 50, 100, 100 },
    };
    for (const Case& c : cases) {
        Open(Knob(c.more));
        IKnob* knob = Control<IKnob>(6);
        knob->SetState(c.start, false);
        Press(110, 110);
        Drag(c.dx, 0);
        EXPECT_EQ(knob->GetState(), c.expected) << c.more << c.start;
        Release(110, 110);
    }
}

TEST_F(Knobs, ATurningKnobShowsItsValueAsAnAngle)
{
    struct Case
    {
        const char* more;
        int32_t value;
        float degrees;
    };
    // The angle is the value's share of the range times 360: 75 of 100 gives 270. A value of -25
    // gives -90, shown as 270, and an empty range gives 0 instead of dividing by zero.
    const Case cases[] = {
        { "Min=0\nMax=100\n", 50, 180.0f },
        { "Min=-20\nMax=20\n", -20, 0.0f },
        { "Min=0\nMax=100\n", 75, 270.0f },
        { "Min=0\nMax=100\n", -25, 270.0f },
        { "Min=7\nMax=7\n", 9, 0.0f },
    };
    for (const Case& c : cases) {
        Open(Knob(std::string("Rotate=TRUE\n") + c.more));
        IKnob* knob = Control<IKnob>(6);
        ASSERT_NE(knob->GetRotImage(), nullptr);
        knob->SetState(c.value, true);
        EXPECT_NEAR(knob->GetRotImage()->m_fAngle, c.degrees * 3.141593f / 180.0f, 1e-5f)
            << c.more << c.value;
    }
}

TEST_F(Knobs, AnAnimatedKnobShowsTheFrameOfItsValue)
{
    struct Case
    {
        int rate, value, frame;
    };
    // The frame is value / rate, modulo the four frames: 9 / 2 = 4 gives 0. A rate of 0 acts like
    // 1, so 6 gives 2. Division truncates, so -4 / 3 = -1, which wraps to 3.
    const Case cases[] = { { 2, 5, 2 }, { 2, 9, 0 }, { 1, 3, 3 }, { 0, 6, 2 }, { 3, -4, 3 } };
    for (const Case& c : cases) {
        Open(Knob("AnimCount=4\nAnimRate=" + std::to_string(c.rate)
            + "\nAnimUV2=0,16,16,32\nAnimUV3=0,32,16,48\nAnimUV4=0,48,16,64\nMin=-100\n"));
        IKnob* knob = Control<IKnob>(6);
        knob->SetState(c.value, true);
        // Frames are 16 pixels apart on a sheet 64 high, so each adds 0.25; frame 0 is ImageUV and
        // frame 1 is AnimUV2.
        EXPECT_FLOAT_EQ(knob->GetImage()->m_fV0, c.frame * 0.25f) << c.rate << " " << c.value;
    }
}

TEST_F(Knobs, AKnobWithoutImageIsNotMade)
{
    ReportingDialog& dialog = Open("[CONTROL]\nType=KNOB\nID=6\nBounds=0,0,10,10\n");
    EXPECT_EQ(dialog.FindControl(6), nullptr);
}

} // namespace
