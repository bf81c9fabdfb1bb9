/*
 * Checks a round control that is turned with the mouse: how a point becomes a state in whole
 * degrees, which reports a press or drag sends, and how the state turns the picture. Each test
 * writes a dialog section to a file and opens it, and the dialog builds the control through the
 * registry by its class name. The test then works the control with simulated mouse input or direct
 * calls, and reads back its state and the reports the dialog gathered. A dialog has to be closed
 * and its messages dispatched before another replaces it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/UNumberedProfile.h"
#include "sim/station/CStation.h"
#include "stations/CDialSelect.h"
#include "stations/Stations.h"
#include "support/ControlDialog.h"
#include "ui/IImgOvly.h"

namespace {

using Reports = std::vector<std::string>;

// A dialog that makes its CUSTOM sections as the stations do, through the
// registry of station controls.
class DialDialog : public kvtest::ReportingDialog
{
public:
    DialDialog()
        : ReportingDialog("Test.dsf")
    {
    }
    void CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location, bool,
        int32_t id, int32_t) override
    {
        char name[PROFILE_VALUE_LENGTH];
        profile.GetString(section, "Class", name, "", sizeof(name));
        // A class name that the registry does not know makes no control, and the section is passed
        // over without an error.
        if (CStationControlCreator creator = FindStationControl(name))
            creator(this, profile, section, location, id);
    }
};

class DialSelect : public kvtest::ControlDialogTest
{
protected:
    // The registry has to be filled before a dialog opens, as CreateCustomControl looks the class
    // up there.
    DialSelect() { RegisterStations(); }
    ~DialSelect() override
    {
        // Messages are dispatched while m_pDial still owns the dialog. The member is destroyed
        // only after this body, and before the base fixture.
        if (m_pDial != nullptr) {
            m_pDial->Close();
            IHandler::DispatchMessages();
        }
    }

    // A dial 200 across centred at (300, 300) on the 64 x 64 "Parts" image.
    CDialSelect* Open(const std::string& more)
    {
        // A test may open several dials in turn. Each call ends the dialog before it, so a dial
        // pointer from an earlier call must not be used again.
        if (m_pDial != nullptr) {
            m_pDial->Close();
            IHandler::DispatchMessages();
        }
        m_home.Write("DSF/800/Test.dsf",
            "[CONTROL]\nType=CUSTOM\nClass=dialselect\nID=9\nBounds=200,200,400,400\nImage=Parts\n"
            "UV=0,0,8,32\nWidth=8\nHeight=90\n"
                + more);
        m_pDial = std::make_unique<DialDialog>();
        EXPECT_TRUE(m_pDial->Create(nullptr));
        // Drops the reports made while the dialog was being created, so that a test sees only
        // those it causes itself.
        m_pDial->Take();
        return dynamic_cast<CDialSelect*>(m_pDial->FindControl(9));
    }
    // The point far out at degrees clockwise from straight up.
    static UPoint At(double degrees)
    {
        // At 1000 pixels, rounding to whole pixels shifts the angle by about 0.04 degrees at most.
        // Cases such as 15.5 or 3.5 degrees therefore stay on the intended side of a rounding or
        // snap threshold.
        const double a = degrees * 3.14159265358979 / 180.0;
        return UPoint { 300 + static_cast<int32_t>(std::lround(1000.0 * std::sin(a))),
            300 - static_cast<int32_t>(std::lround(1000.0 * std::cos(a))) };
    }

    std::unique_ptr<DialDialog> m_pDial;
};

TEST_F(DialSelect, TheAngleOfAPointFollowsLimitsSnapAndResolution)
{
    struct Case
    {
        const char* keys;
        UPoint point;
        int32_t state;
    };
    // A single Limit spans from 0 to its value, on whichever side its sign says, while UpperLimit
    // and LowerLimit also work when swapped. Resolution rounds to the nearest step, so -14 gives
    // -10 and -16 gives -20. Without SnapRange, 3.5 degrees is drawn to the detent and 5.3 is not;
    // a SnapRange of 10 draws in 9. The section's third Rotation value is taken off the angle
    // before rounding: 135.4 - 90 = 45.4 gives 45, and -60.4 - 90 = -150.4 gives -150.
    const Case cases[] = {
        { "", At(30), 30 },
        { "", At(-90), -90 },
        { "", UPoint { 300, 350 }, 180 }, // straight below
        { "Resolution=10\n", At(-14), -10 },
        { "Resolution=10\n", At(-16), -20 },
        { "Resolution=10\n", At(15.5), 20 },
        { "Resolution=10\n", At(174), 170 },
        { "Limit=90\n", UPoint { 299, 200 }, 90 }, // just left of up wraps and is held at the limit
        { "Limit=90\n", At(45), 45 },
        { "Limit=90\n", At(120), 90 },
        { "Limit=-90\n", At(-45), -45 },
        { "Limit=-90\n", At(30), 0 },
        { "Limit=-90\n", At(-120), -90 },
        { "UpperLimit=60\nLowerLimit=-30\n", At(90), 60 },
        { "UpperLimit=60\nLowerLimit=-30\n", At(-50), -30 },
        { "UpperLimit=-30\nLowerLimit=60\n", At(10), 10 },
        { "Snap=0\n", At(3.5), 0 },
        { "Snap=0\n", At(-3.5), 0 },
        { "Snap=0\n", At(5.3), 5 },
        { "Snap=0\nSnapRange=10\n", At(9), 0 },
        { "Snap=0\nResolution=10\n", At(6), 6 }, // a detent leaves no step
        { "Rotation=0,0,90\n", At(90), 0 },
        { "Rotation=0,0,90\n", At(135.4), 45 },
        { "Rotation=0,0,90\n", At(-60.4), -150 },
    };
    for (const Case& c : cases) {
        CDialSelect* dial = Open(c.keys);
        ASSERT_NE(dial, nullptr) << c.keys;
        EXPECT_EQ(dial->AngleFromPoint(c.point), c.state)
            << c.keys << " at " << c.point.x << "," << c.point.y;
    }
}

TEST_F(DialSelect, WholeDegreeStepsComeBackAsTheSameDegrees)
{
    // Both -180 and 180 name the same direction, yet each must come back with its own sign, so the
    // wrap has to leave both ends of the range alone.
    for (int32_t degrees = -180; degrees <= 180; degrees += 10)
        EXPECT_EQ(
            CDialSelect::RadiansToState(CDialSelect::DegreesToRadians(static_cast<float>(degrees))), degrees);
    // Beyond half a turn the state comes round.
    EXPECT_EQ(CDialSelect::RadiansToState(CDialSelect::DegreesToRadians(200.0f)), -160);
    EXPECT_EQ(CDialSelect::RadiansToState(CDialSelect::DegreesToRadians(-200.0f)), 160);
}

TEST_F(DialSelect, APressActuatesAndATrackedDragActuatesOnceOnRelease)
{
    CDialSelect* dial = Open("");
    ASSERT_NE(dial, nullptr);
    Press(380, 300);
    EXPECT_EQ(dial->GetState(), 90);
    Release(380, 300);
    // Without Track there are no "change" reports, and press and release together give a single
    // actuation.
    EXPECT_EQ(m_pDial->Take(), (Reports { "focus 9", "state 9 90", "actuate 9" }));

    dial = Open("Track=TRUE\n");
    // This point is straight above the centre, so the state stays 0 and no state report appears
    // for the press. The moves then give 90 and 180, and the two "change" reports enclose the
    // whole drag.
    Press(300, 220);
    MoveTo(380, 300);
    MoveTo(300, 380);
    EXPECT_EQ(dial->GetState(), 180);
    // The drag goes on outside the dial while the button is held.
    MoveTo(100, 300);
    Release(100, 300);
    EXPECT_EQ(dial->GetState(), -90);
    EXPECT_EQ(m_pDial->Take(),
        (Reports {
            "focus 9", "change 9", "state 9 90", "state 9 180", "state 9 -90", "change 9", "actuate 9" }));
    // The release must give up the mouse capture, or later mouse input would still go to this
    // dial.
    EXPECT_EQ(g_pCmpsitr->GetCapturedOverlay(), nullptr);
}

TEST_F(DialSelect, OnlyPointsInsideTheRadiusTurnIt)
{
    CDialSelect* dial = Open("");
    ASSERT_NE(dial, nullptr);
    // The radius is 100 about (300, 300). The point (370, 370) lies about 99 from the centre and
    // (375, 375) about 106, while a distance of exactly 100 already counts as outside.
    EXPECT_TRUE(dial->GetSense()->HitTest(UPoint { 370, 370 }));
    EXPECT_FALSE(dial->GetSense()->HitTest(UPoint { 375, 375 })); // inside the square, outside the circle
    EXPECT_FALSE(dial->GetSense()->HitTest(UPoint { 300, 400 })); // on the circle
    Click(395, 395);
    EXPECT_EQ(dial->GetState(), 0);
    // A click outside the circle does not even give the dial the focus.
    EXPECT_TRUE(m_pDial->Take().empty());
    // Disabled, it takes no press.
    dial->Enable(false);
    Click(380, 300);
    EXPECT_EQ(dial->GetState(), 0);
}

TEST_F(DialSelect, TheStateTurnsTheKnobOrTheTargetMarker)
{
    CDialSelect* dial = Open("Rotation=0,0,30\n");
    ASSERT_NE(dial, nullptr);
    dial->SetState(45, false);
    EXPECT_FLOAT_EQ(dial->GetKnob()->m_fAngle, CDialSelect::DegreesToRadians(45.0f));
    // The section's own rotation is kept apart from the state, so the knob's angle is 45 degrees
    // and not 75.
    EXPECT_FLOAT_EQ(dial->GetKnob()->m_afRotation[2], CDialSelect::DegreesToRadians(30.0f));

    dial = Open("TargetUV=8,0,16,32\nRelative=TRUE\nTargetColor=255,0,0,255\n");
    ASSERT_NE(dial->GetTarget(), nullptr);
    EXPECT_FALSE(dial->GetTarget()->IsVisible());
    EXPECT_FLOAT_EQ(dial->GetTarget()->m_fU0, 8.0f / 64.0f);
    // With Relative the marker's angle is the state plus the knob's angle, here 10 + 20 = 30
    // degrees, and the knob itself must stay at 20. The marker is hidden until a state is set.
    dial->GetKnob()->m_fAngle = CDialSelect::DegreesToRadians(20.0f);
    dial->SetState(10, false);
    EXPECT_TRUE(dial->GetTarget()->IsVisible());
    EXPECT_FLOAT_EQ(
        dial->GetTarget()->m_fAngle, CDialSelect::DegreesToRadians(10.0f) + dial->GetKnob()->m_fAngle);
    EXPECT_FLOAT_EQ(dial->GetKnob()->m_fAngle, CDialSelect::DegreesToRadians(20.0f));
    // Relative to the knob, the limits no longer hold.
    dial = Open("TargetUV=8,0,16,32\nRelative=TRUE\nLimit=10\n");
    dial->GetKnob()->m_fAngle = CDialSelect::DegreesToRadians(20.0f);
    // The point at 90 degrees is 70 from a knob at 20, well past the Limit of 10. The tolerance of
    // 1 allows for rounding to whole degrees.
    EXPECT_NEAR(dial->AngleFromPoint(At(90)), 70, 1);
}

TEST_F(DialSelect, ASectionWithoutBoundsOrImageBuildsNothingToTurn)
{
    for (const char* keys : { "Bounds=\n", "Image=NoSuchImage\n" }) {
        // Open is not used here because it always writes usable bounds and an image. The class
        // name is in capitals this time, so the registry lookup must ignore case.
        m_home.Write(
            "DSF/800/Test.dsf", std::string("[CONTROL]\nType=CUSTOM\nClass=DIALSELECT\nID=9\n") + keys);
        m_pDial = std::make_unique<DialDialog>();
        ASSERT_TRUE(m_pDial->Create(nullptr));
        auto* dial = dynamic_cast<CDialSelect*>(m_pDial->FindControl(9));
        // The control must still exist and be found by its ID; only its parts are missing, and a
        // click has to leave it unchanged.
        ASSERT_NE(dial, nullptr) << keys;
        EXPECT_FALSE(dial->IsBuilt()) << keys;
        Click(300, 300);
        EXPECT_EQ(dial->GetState(), 0);
        m_pDial->Close();
        IHandler::DispatchMessages();
        m_pDial.reset();
    }
}

} // namespace
