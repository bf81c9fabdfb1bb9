/*
 * Drives a trackball control with simulated mouse input and checks the view it keeps: yaw,
 * elevation or pitch, and zoom distance. A test opens a dialog from section text, fetches the
 * control by its ID, then presses, drags and releases. Movement reaches the control through the
 * mouse object behind g_pMouse, one frame at a time. Yaw and pitch are written in degrees in the
 * section but held in radians by the control.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/PMouse.h"
#include "support/ControlDialog.h"
#include "ui/ITrackball.h"

namespace {

using Reports = std::vector<std::string>;
using kvtest::ReportingDialog;

constexpr float PI = 3.14159265358979f;

// g_pMouse points at the fixture's own mouse for the length of a test. The destructor body clears
// it before m_mouse itself is destroyed.
class Trackballs : public kvtest::ControlDialogTest
{
protected:
    Trackballs() { g_pMouse = &m_mouse; }
    ~Trackballs() override { g_pMouse = nullptr; }

    void Button(int32_t button, bool down)
    {
        // The middle of the 100 to 500 bounds, so that a press lands on the trackball.
        const UPoint at = { 300, 300 };
        MoveTo(at.x, at.y);
        if (down)
            g_pTopHandler->DoMouseDown(at, button, false, false);
        else
            g_pTopHandler->DoMouseUp(at, button, false, false);
    }
    // One poll's movement, then a frame.
    void Drag(int32_t dx, int32_t dy)
    {
        // Nothing in this fixture resets the movement, so a bare Frame after a Drag still finds
        // the last values here.
        m_mouse.m_nLastDX = dx;
        m_mouse.m_nLastDY = dy;
        Frame();
    }

    PMouse m_mouse;
};

std::string Trackball(const std::string& more)
{
    // The distance range is 170 - 10 = 160; the zoom figures in the tests follow from it.
    return "[CONTROL]\nType=TRACKBALL\nID=2\nBounds=100,100,500,500\nDistanceMin=10\nDistanceMax=170\n"
           "Distance=90\nAction=View\n"
        + more;
}

TEST_F(Trackballs, TheSectionSetsModesLimitsAndStartingView)
{
    Open(Trackball("Yaw=90\nPitchMin=-30\nPitch=10\nPitchMax=60\n"));
    ITrackball* ball = Control<ITrackball>(2);
    ASSERT_NE(ball, nullptr);
    EXPECT_NEAR(ball->m_fYaw, PI / 2, 1e-6f);
    EXPECT_TRUE(ball->m_nFlags & TRACKBALL_PITCH);
    EXPECT_NEAR(ball->m_fMin, -PI / 6, 1e-6f);
    EXPECT_NEAR(ball->m_fElevation, PI / 18, 1e-6f);
    EXPECT_FLOAT_EQ(ball->m_fWheelStep, 10.0f);
    EXPECT_EQ(ball->GetArea()->Bounds().right, 500);
    // Elevation wins over pitch.
    Open(Trackball("ElevationMin=5\nPitchMin=-30\n"));
    ball = Control<ITrackball>(2);
    EXPECT_TRUE(ball->m_nFlags & TRACKBALL_ELEVATION);
    EXPECT_FALSE(ball->m_nFlags & TRACKBALL_PITCH);
    EXPECT_FLOAT_EQ(ball->m_fMax, 100.0f);
}

TEST_F(Trackballs, ARightDragTurnsAQuarterDegreePerPixel)
{
    ReportingDialog& dialog = Open(Trackball("Yaw=10\nElevationMin=0\nElevation=50\nElevationMax=100\n"));
    ITrackball* ball = Control<ITrackball>(2);
    Button(1, true);
    EXPECT_TRUE(m_mouse.m_bCursorHeld);
    // 1440 pixels make 360 degrees, a full turn back to 10. The 80 pixels the other way make 20
    // degrees, and 10 - 20 wraps round to 350.
    Drag(1440, 0);
    EXPECT_NEAR(ball->m_fYaw, 10.0f * PI / 180.0f, 1e-4f);
    Drag(-80, 0);
    EXPECT_NEAR(ball->m_fYaw, 350.0f * PI / 180.0f, 1e-4f);
    // Down lowers the elevation, by a hundredth of the range per pixel.
    Drag(0, 10);
    EXPECT_FLOAT_EQ(ball->m_fElevation, 40.0f);
    Drag(0, 1000);
    EXPECT_FLOAT_EQ(ball->m_fElevation, 0.0f);
    // Zeroes the movement so that the frame after the release turns nothing. The expected list has
    // five changes before the actuate, as many as there are Drag calls.
    Drag(0, 0);
    Button(1, false);
    EXPECT_FALSE(m_mouse.m_bCursorHeld);
    Frame();
    EXPECT_EQ(dialog.Take(),
        (Reports { "focus 2", "change 2", "change 2", "change 2", "change 2", "change 2", "actuate 2",
            "change 2", "action View" }));
}

TEST_F(Trackballs, InPitchModeDraggingDownRaisesThePitch)
{
    Open(Trackball("PitchMin=-30\nPitch=0\nPitchMax=60\n"));
    ITrackball* ball = Control<ITrackball>(2);
    Button(1, true);
    // 40 pixels make 10 degrees. The next 1000 would add 250 more, so the pitch stops at PitchMax,
    // 60 degrees or PI / 3.
    Drag(0, 40);
    EXPECT_NEAR(ball->m_fElevation, 10.0f * PI / 180.0f, 1e-5f);
    Drag(0, 1000);
    EXPECT_NEAR(ball->m_fElevation, PI / 3, 1e-5f);
    Button(1, false);
}

TEST_F(Trackballs, TheMiddleButtonAndTheWheelZoom)
{
    Open(Trackball(""));
    ITrackball* ball = Control<ITrackball>(2);
    Wheel(300, 300, 1);
    EXPECT_FLOAT_EQ(ball->m_fDistance, 80.0f);
    // A hundred notches of 10 would overshoot by far, so the distance stops at DistanceMax.
    Wheel(300, 300, -100);
    EXPECT_FLOAT_EQ(ball->m_fDistance, 170.0f);
    Button(2, true);
    // 100 pixels move a tenth of the range, so 170 - 16 = 154. Sideways movement leaves the
    // distance alone.
    Drag(0, -100);
    EXPECT_FLOAT_EQ(ball->m_fDistance, 154.0f);
    Drag(50, 0);
    EXPECT_FLOAT_EQ(ball->m_fDistance, 154.0f);
    Button(2, false);
}

TEST_F(Trackballs, TheLeftButtonZoomsOnlyWhenAllowed)
{
    struct Case
    {
        const char* more;
        float distance;
    };
    const Case cases[] = { { "", 90.0f }, { "LeftButtonZoom=TRUE\n", 106.0f } };
    for (const Case& c : cases) {
        ReportingDialog& dialog = Open(Trackball(c.more));
        ITrackball* ball = Control<ITrackball>(2);
        dialog.Take();
        Button(0, true);
        Drag(0, 100);
        Button(0, false);
        EXPECT_FLOAT_EQ(ball->m_fDistance, c.distance) << c.more;
    }
}

TEST_F(Trackballs, LettingGoOfTheRightButtonWhileZoomingKeepsZooming)
{
    ReportingDialog& dialog = Open(Trackball("ElevationMin=0\nElevation=50\n"));
    ITrackball* ball = Control<ITrackball>(2);
    Button(1, true);
    Button(2, true);
    // Both held: the later zoom drag zooms.
    Drag(0, 100);
    EXPECT_FLOAT_EQ(ball->m_fDistance, 106.0f);
    EXPECT_FLOAT_EQ(ball->m_fElevation, 50.0f);
    Button(1, false);
    // The remaining button zooms on from 106 to 122, and the drag counts as finished only once
    // that button is up too.
    Drag(0, 100);
    EXPECT_FLOAT_EQ(ball->m_fDistance, 122.0f);
    EXPECT_TRUE(m_mouse.m_bCursorHeld);
    Frame();
    Reports reports = dialog.Take();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "actuate 2"), 0);
    Button(2, false);
    Frame();
    reports = dialog.Take();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), "actuate 2"), 1);
}

TEST_F(Trackballs, KeyboardFocusLeavesZoomingAllowed)
{
    // The second control gives the Tab key somewhere to move the focus.
    Open(Trackball("") + "[CONTROL]\nType=HOTRECT\nID=3\nBounds=0,0,10,10\n");
    ITrackball* ball = Control<ITrackball>(2);
    ball->SetFocus(true);
    Key(KEY_TAB);
    ball->SetFocus(false);
    EXPECT_TRUE(ball->IsZoomAllowed());
    Button(2, true);
    Drag(0, 100);
    Button(2, false);
    EXPECT_FLOAT_EQ(ball->m_fDistance, 106.0f);
}

} // namespace
