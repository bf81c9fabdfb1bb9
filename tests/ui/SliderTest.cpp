/*
 * Drives sliders and scroll bars built from layout text and checks how pixels and values convert
 * into each other. The travel is the track length less the thumb length, and a value's share of
 * its range is the thumb's share of that travel. Tests feed in clicks, drags, wheel turns and held
 * arrows, then compare the value, the rectangles and the reports the dialog collected. Timed steps
 * and actions only happen in Frame(), so the order of SetTime(), Press() and Frame() matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/ControlDialog.h"
#include "ui/IButton.h"
#include "ui/IImgOvly.h"
#include "ui/ISlider.h"

namespace {

using Reports = std::vector<std::string>;
using kvtest::ReportingDialog;

using kvtest::RectText;

// A horizontal slider 200 wide with a 20 x 20 thumb (travel 180) over 0..180,
// so one pixel is one step. Without saved states the value comes from
// Default, counted from 1.
const char* const c_sSlider = R"([CONTROL]
Type=SLIDER
Image=Parts
Background=0,0,64,8
Thumb=0,16,16,32
Bounds=100,100,300,140
ThumbWidth=20
ThumbHeight=20
ID=5
Min=0
Max=180
Default=91
Action=Slid
)";

class Sliders : public kvtest::ControlDialogTest
{
};

TEST_F(Sliders, TheSectionPlacesTrackThumbAndValue)
{
    Open(c_sSlider);
    ISlider* slider = Control<ISlider>(5);
    ASSERT_NE(slider, nullptr);
    // The track is centred on the thumb's height inside the bounds.
    EXPECT_EQ(RectText(slider->GetTrack()), "100,110,300,130");
    // The hit area reaches 10 pixels past each end of the bounds, so a pointer slightly beyond the
    // track still counts.
    EXPECT_EQ(RectText(slider->m_rHit), "90,100,310,140");
    // Travel is 200 - 20 = 180. Default=91 gives value 90, which puts the thumb's left edge at 100
    // + 90 = 190.
    EXPECT_EQ(slider->m_nTravel, 180);
    ASSERT_NE(slider->GetBackground(), nullptr);
    EXPECT_EQ(RectText(slider->GetBackground()->Bounds()), "100,100,300,140");
    EXPECT_EQ(slider->GetValue(), 90);
    EXPECT_EQ(RectText(slider->GetThumb()->Bounds()), "190,110,210,130");
    // Texture coordinates straight from the pixels of the 64 x 64 image.
    EXPECT_FLOAT_EQ(slider->GetThumb()->m_fV0, 0.25f);
    EXPECT_FLOAT_EQ(slider->GetThumb()->m_fU1, 0.25f);
    EXPECT_STREQ(slider->GetAction(), "Slid");
}

TEST_F(Sliders, TheThumbStandsAtTheEndOfItsValueForAnyRange)
{
    struct Case
    {
        const char* orientation;
        int32_t min, max, value;
        const char* thumb;
    };
    // Horizontal travel is 200 - 20 = 180 and vertical travel 240 - 20 = 220. For 15 in 10..20 the
    // thumb goes half way, 100 + 90 = 190. A vertical slider has its minimum at the top, so 3 in
    // -7..3 puts the thumb at 100 + 220 = 320.
    const Case cases[] = {
        { "Horizontal", -50, 50, -50, "100,210,120,230" },
        { "Horizontal", -50, 50, 50, "280,210,300,230" },
        { "Horizontal", 10, 20, 15, "190,210,210,230" },
        { "Vertical", -7, 3, -7, "190,100,210,120" },
        { "Vertical", -7, 3, 3, "190,320,210,340" },
    };
    for (const Case& c : cases) {
        Open(std::string("[CONTROL]\nType=SLIDER\nImage=Parts\nBounds=100,100,300,340\nThumbWidth=20\n"
                         "ThumbHeight=20\nID=5\nOrientation=")
            + c.orientation + "\nMin=" + std::to_string(c.min) + "\nMax=" + std::to_string(c.max)
            + "\nDefault=" + std::to_string(c.value + 1) + "\n");
        ISlider* slider = Control<ISlider>(5);
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->GetValue(), c.value) << c.orientation << " " << c.value;
        EXPECT_EQ(RectText(slider->GetThumb()->Bounds()), c.thumb) << c.orientation << " " << c.value;
    }
}

TEST_F(Sliders, ConstructionLeavesTheThumbAtTheMinimumEnd)
{
    Open("[CONTROL]\nType=SLIDER\nImage=Parts\nBounds=0,0,100,20\nThumbWidth=10\nThumbHeight=20\nID=3\n");
    ISlider* slider = Control<ISlider>(3);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->GetValue(), 0);
    EXPECT_EQ(RectText(slider->GetThumb()->Bounds()), "0,0,10,20");
    // No background: the bounds are the hit area.
    EXPECT_EQ(slider->GetBackground(), nullptr);
    // The 10 pixel margin before the track does not depend on the thumb, which is only 10 wide
    // here.
    EXPECT_EQ(slider->GetLeft(), -10);
}

TEST_F(Sliders, AClickOnTheTrackJumpsThereAndActuates)
{
    ReportingDialog& dialog = Open(c_sSlider);
    ISlider* slider = Control<ISlider>(5);
    // The thumb's middle goes under the pointer: 100 + 10 + 30.
    Click(140, 120);
    EXPECT_EQ(slider->GetValue(), 30);
    EXPECT_EQ(RectText(slider->GetThumb()->Bounds()), "130,110,150,130");
    // The action is delivered by the frame. The focus, state and actuate reports do not need one,
    // as the drag test shows.
    Frame();
    EXPECT_EQ(dialog.Take(), (Reports { "focus 5", "state 5 30", "actuate 5", "action Slid" }));
    // Beyond the end the value stays at the maximum.
    Click(299, 139);
    EXPECT_EQ(slider->GetValue(), 180);
}

TEST_F(Sliders, DraggingFollowsThePointerOnlyNearTheTrack)
{
    ReportingDialog& dialog = Open(c_sSlider);
    ISlider* slider = Control<ISlider>(5);
    // Grab the thumb (190..210) 5 pixels from its left edge.
    Press(195, 120);
    EXPECT_TRUE(slider->IsDragging());
    // The grab offset of 5 is kept during the drag: 215 - 5 = 210 is 110 pixels past the track's
    // start at 100.
    MoveTo(215, 125);
    EXPECT_EQ(slider->GetValue(), 110);
    // Far above the track the thumb stays, and comes back with the pointer.
    MoveTo(250, 60);
    EXPECT_EQ(slider->GetValue(), 110);
    MoveTo(105, 139);
    EXPECT_EQ(slider->GetValue(), 0);
    Release(105, 139);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(g_pCmpsitr->GetCapturedOverlay(), nullptr);
    // The move far above the track changes nothing, so it leaves no state report between 110 and
    // 0. The two change reports enclose the drag, and no action appears because no frame has run.
    EXPECT_EQ(dialog.Take(),
        (Reports { "focus 5", "change 5", "state 5 110", "state 5 0", "change 5", "actuate 5" }));
}

TEST_F(Sliders, TheWheelStepsByOneTowardsTheUserUp)
{
    ReportingDialog& dialog = Open(c_sSlider);
    ISlider* slider = Control<ISlider>(5);
    // A negative wheel delta raises the value and a positive one lowers it. The pointer's place on
    // the track plays no part in the result.
    Wheel(120, 120, -120);
    EXPECT_EQ(slider->GetValue(), 91);
    Wheel(120, 120, 120);
    Wheel(120, 120, 120);
    EXPECT_EQ(slider->GetValue(), 89);
    EXPECT_EQ(dialog.Take(), (Reports { "state 5 91", "state 5 90", "state 5 89" }));
}

TEST_F(Sliders, LimitsMoveTheValueQuietly)
{
    ReportingDialog& dialog = Open(c_sSlider);
    ISlider* slider = Control<ISlider>(5);
    slider->SetMin(120);
    EXPECT_EQ(slider->GetValue(), 120);
    // The maximum is now below the minimum of 120, and the value follows the limit set last.
    // Neither call may send a report, since no user input caused the change.
    slider->SetMax(100);
    EXPECT_EQ(slider->GetValue(), 100);
    EXPECT_TRUE(dialog.Take().empty());
    // With the maximum not above the minimum the thumb is hidden.
    EXPECT_FALSE(slider->GetThumb()->IsVisible());
    slider->SetMax(200);
    slider->SetValue(500);
    EXPECT_EQ(slider->GetValue(), 200);
    EXPECT_TRUE(slider->GetThumb()->IsVisible());
}

TEST_F(Sliders, InsetsShortenTheTrack)
{
    Open(std::string(c_sSlider) + "ThumbInsetMin=10\nThumbInsetMax=30\n");
    ISlider* slider = Control<ISlider>(5);
    // The track runs from 100 + 10 to 300 - 30, which is 160 long and leaves 160 - 20 = 140 for
    // the thumb.
    EXPECT_EQ(RectText(slider->GetTrack()), "110,110,270,130");
    EXPECT_EQ(slider->m_nTravel, 140);
}

TEST_F(Sliders, AThumbFillingTheTrackMeansTheMinimum)
{
    Open("[CONTROL]\nType=SLIDER\nImage=Parts\nBackground=0,0,8,8\nBounds=0,0,20,20\nThumbWidth=20\n"
         "ThumbHeight=20\nID=4\nMin=-3\nMax=9\nDefault=6\n");
    ISlider* slider = Control<ISlider>(4);
    // With no travel, a pixel position cannot be scaled to a value, so any pointer input gives the
    // minimum. SetValue() and Default do not go through pixels and can still hold 5.
    ASSERT_EQ(slider->m_nTravel, 0);
    EXPECT_EQ(slider->GetValue(), 5);
    slider->JumpToPoint(UPoint { 2, 10 });
    EXPECT_EQ(slider->GetValue(), -3);
    // Moves the value off the minimum again, so that the drag below has something to change.
    slider->SetValue(5);
    Press(10, 10);
    MoveTo(15, 10);
    Release(15, 10);
    EXPECT_EQ(slider->GetValue(), -3);
}

TEST_F(Sliders, ASectionWithoutImageMakesNoControl)
{
    // The dialog still opens when a section is unusable. Only the control is left out, so callers
    // must expect FindControl() to return null.
    ReportingDialog& dialog
        = Open("[CONTROL]\nType=SLIDER\nBounds=0,0,20,20\nID=4\n[CONTROL]\nType=SCROLLBAR\nID=6\n");
    EXPECT_EQ(dialog.FindControl(4), nullptr);
    EXPECT_EQ(dialog.FindControl(6), nullptr);
}

// A vertical scroll bar at 700..716 x 100..300 with 16 x 16 arrows.
const char* const c_sScrollBar = R"([CONTROL]
Type=SCROLLBAR
Image=Parts
Background=0,0,16,64
Thumb=16,0,32,16
Orientation=Vertical
Bounds=700,100,716,300
UpUp=32,0,48,16
UpDown=48,0,64,16
DownUp=32,16,48,32
DownDown=48,16,64,32
ID=9
Min=0
Max=20
)";

TEST_F(Sliders, AScrollBarPutsItsArrowsAtTheEnds)
{
    Open(c_sScrollBar);
    IScrollBar* bar = Control<IScrollBar>(9);
    ASSERT_NE(bar, nullptr);
    ASSERT_NE(bar->GetUpButton(), nullptr);
    // The arrows are controls of their own, with ids derived from the bar's: 9 * 256 + 1 = 2305
    // for up and 2306 for down.
    EXPECT_EQ(bar->GetUpButton()->GetId(), 9 * 256 + 1);
    EXPECT_EQ(bar->GetDownButton()->GetId(), 9 * 256 + 2);
    URect r;
    bar->GetUpButton()->GetBounds(r);
    EXPECT_EQ(RectText(r), "700,100,716,116");
    bar->GetDownButton()->GetBounds(r);
    EXPECT_EQ(RectText(r), "700,284,716,300");
    EXPECT_EQ(RectText(bar->GetTrack()), "700,116,716,284");
    EXPECT_EQ(RectText(bar->GetBackground()->Bounds()), "700,116,716,284");
    // The track between the arrows is 284 - 116 = 168 long, less 16 for the thumb.
    EXPECT_EQ(bar->m_nTravel, 152);
    bar->GetBounds(r);
    EXPECT_EQ(RectText(r), "700,100,716,300");
    EXPECT_EQ(bar->GetHeight(), 200);
    // Missing Hilite looks take the Up look: the button's third UV row.
    EXPECT_FLOAT_EQ(bar->GetUpButton()->m_aUV[BUTTON_HILITE][0], 0.5f);
    // 0.75 is 48 / 64, the left edge of UpDown, so a missing Disable look falls back to the Down
    // look.
    EXPECT_FLOAT_EQ(bar->GetUpButton()->m_aUV[BUTTON_DISABLE][0], 0.75f);
}

TEST_F(Sliders, AHeldArrowStepsEveryTenthOfASecondAtMostOncePerFrame)
{
    ReportingDialog& dialog = Open(c_sScrollBar);
    IScrollBar* bar = Control<IScrollBar>(9);
    // The clock is set before the press because the repeat is timed against it.
    m_ui.SetTime(5000);
    Press(708, 290);
    EXPECT_TRUE(bar->IsButtonFlagged());
    // The first step comes with the first frame after the press.
    Frame();
    EXPECT_EQ(bar->GetValue(), 1);
    Frame();
    Frame();
    EXPECT_EQ(bar->GetValue(), 1);
    m_ui.SetTime(5150);
    Frame();
    Frame();
    EXPECT_EQ(bar->GetValue(), 2);
    // 750 ms have passed since the last step, yet a single frame gives a single step.
    m_ui.SetTime(5900);
    Frame();
    EXPECT_EQ(bar->GetValue(), 3);
    Release(708, 290);
    EXPECT_FALSE(bar->IsButtonFlagged());
    m_ui.SetTime(7000);
    Frame();
    EXPECT_EQ(bar->GetValue(), 3);
    const Reports reports = dialog.Take();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "state 9 3"), reports.end());
    // The arrow reports under its own id, 9 * 256 + 2, besides the bar's state reports.
    EXPECT_NE(std::find(reports.begin(), reports.end(), "actuate 2306"), reports.end());

    // The up arrow steps back down to the minimum and no further.
    m_ui.SetTime(8000);
    Press(708, 105);
    for (int t = 0; t < 6; ++t) {
        // Frames are 101 ms apart, just over the tenth of a second, so each may step. Three steps
        // take the value from 3 to 0 and the remaining frames must leave it there.
        m_ui.SetTime(8000 + 101 * t);
        Frame();
    }
    EXPECT_EQ(bar->GetValue(), 0);
    Release(708, 105);
}

TEST_F(Sliders, AScrollBarMovesAndResizesAsOne)
{
    Open(c_sScrollBar);
    IScrollBar* bar = Control<IScrollBar>(9);
    bar->MoveTo(UPoint { 600, 50 });
    URect r;
    bar->GetBounds(r);
    EXPECT_EQ(RectText(r), "600,50,616,250");
    bar->Resize(16, 300);
    bar->GetBounds(r);
    EXPECT_EQ(RectText(r), "600,50,616,350");
    // The arrows keep their 16 pixels and the track takes all the growth: 350 - 50 - 32 = 268, and
    // 268 - 16 = 252 of travel.
    EXPECT_EQ(RectText(bar->GetTrack()), "600,66,616,334");
    EXPECT_EQ(bar->m_nTravel, 252);
}

} // namespace
