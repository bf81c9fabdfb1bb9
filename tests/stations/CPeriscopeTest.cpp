// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "stations/CDiveBubble.h"
#include "stations/CLookout.h"
#include "stations/CPeriscope.h"
#include "support/ExpectFatal.h"
#include "support/LookoutFixture.h"
#include "support/StateBlockFiles.h"
#include "ui/IButton.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IDialStrip.h"
#include "ui/ITxtOvly.h"
#include "world/SContact.h"

namespace {

// Works the periscope station through keys, buttons, its lever and frames, and compares the
// resulting rates, dials, camera and boat orders with tables of cases; the reticle and mouse rates
// are plain calculations tested without a station. OpenPeriscope creates the station and Close
// takes it down, leaving its training in CPeriscope's statics, from which the next station starts.
// Because those statics outlive a station, the fixture resets them before and after each test.
// Keys the station doesn't keep for itself arrive in m_below.
constexpr float DEGREE = 3.1415927f / 180.0f;

using PeriscopeBlock = kvtest::StationBlock<CPeriscope::SaveState, CPeriscope::LoadState>;

class PeriscopeTest : public kvtest::LookoutFixture
{
protected:
    void SetUp() override
    {
        LookoutFixture::SetUp();
        CPeriscope::ResetStatics();
    }
    void TearDown() override
    {
        if (m_pStation != nullptr)
            Close(m_pStation);
        // Must follow Close, since closing writes heading, pitch and height into these statics and
        // would undo an earlier reset.
        CPeriscope::ResetStatics();
        LookoutFixture::TearDown();
    }
    CPeriscope& OpenPeriscope(bool panels = false)
    {
        m_pStation = new CPeriscope(nullptr, &m_viewport, &m_camera);
        // Sliding panels stay away unless a test asks for them; the view lock test does, because
        // the lock's control sits on the view panel.
        m_pStation->m_bNoSlidingPanels = !panels;
        // ASSERT_TRUE can't be used in a function that returns a value, so a failed Create is
        // reported but the test runs on.
        EXPECT_TRUE(m_pStation->Create(nullptr));
        return *m_pStation;
    }
    CPeriscope* m_pStation = nullptr;
};

// ---- the reticle

TEST(PeriscopeReticle, TicksAndTheirLengthsAtBothMagnifications)
{
    // A square of 600 with its centre at (512, 344), which is where the numbers 512 and 344 below
    // come from.
    const URect viewport { 212, 44, 812, 644 };
    // The scale runs from -a to +a, 480 pixels. Steps of 15 make 32 gaps and so 33 ticks; steps of
    // 30 make 16 gaps and 17 ticks. At 1x long and short ticks alternate, while at 4x every fourth
    // tick is long with a middle one half way between.
    struct Case
    {
        bool magnified;
        int32_t ticks;
        float step;
        std::vector<int32_t> halfLengths; // of the first ticks
    };
    // a = 0.4 x 600 = 240: 1x ticks a / 16 apart, 4x a / 8.
    const Case cases[] = {
        { false, 33, 15.0f, { 7, 3, 7, 3, 7 } },
        { true, 17, 30.0f, { 7, 3, 5, 3, 7, 3, 5 } },
    };
    for (const Case& c : cases) {
        std::vector<CPeriscope::ReticleLine> lines;
        CPeriscope::BuildReticle(viewport, c.magnified, &lines);
        // Two main lines come first, then a pair for each tick, one on either scale: 2 + 2 x 33 =
        // 68 lines at 1x and 36 at 4x.
        ASSERT_EQ(lines.size(), static_cast<size_t>(2 + 2 * c.ticks)) << c.magnified;
        // The vertical line through the centre and the horizontal one a / 2
        // below it.
        EXPECT_EQ(lines[0].x0, 512);
        EXPECT_EQ(lines[0].y0, 344 - 240);
        EXPECT_EQ(lines[0].y1, 344 + 240);
        EXPECT_EQ(lines[1].y0, 344 + 120);
        EXPECT_EQ(lines[1].x0, 512 - 240);
        EXPECT_EQ(lines[1].x1, 512 + 240);
        for (size_t i = 0; i < c.halfLengths.size(); ++i) {
            // The pairs start at index 2. The even entry crosses the horizontal line and the odd
            // one crosses the vertical line, so the order of the lines is part of what is tested.
            const CPeriscope::ReticleLine& across = lines[2 + 2 * i];
            const CPeriscope::ReticleLine& along = lines[3 + 2 * i];
            // The horizontal scale starts at 512 - 240 = 272 and the vertical one at 344 - 240 =
            // 104. Tick 3 at 4x is thus at x = 272 + 90 = 362 and y = 194.
            const int32_t at = static_cast<int32_t>(272 + c.step * static_cast<float>(i));
            EXPECT_EQ(across.x0, at) << c.magnified << " tick " << i;
            EXPECT_EQ(across.y1 - across.y0, 2 * c.halfLengths[i]) << c.magnified << " tick " << i;
            EXPECT_EQ(along.y0, static_cast<int32_t>(104 + c.step * static_cast<float>(i)));
            EXPECT_EQ(along.x1 - along.x0, 2 * c.halfLengths[i]) << c.magnified << " tick " << i;
        }
        // The last tick closes the scale at +a.
        EXPECT_EQ(lines.back().y0, 344 + 240);
    }
}

TEST(LookoutMouse, FortyPixelsRightTurnsAtAboutOnePointFiveEight)
{
    struct Case
    {
        int32_t dx, dy;
        float heading, pitch;
    } const cases[] = {
        { 40, 0, 1.5811388f, 0.0f },
        { -40, 0, -1.5811388f, 0.0f },
        { 0, 40, 0.0f, 1.0f },
        { 0, 0, 0.0f, 0.0f },
        // Both rates are capped.
        { 5000, -5000, 100.0f, -20.0f },
    };
    for (const Case& c : cases) {
        // Starting at -1 lets the case without mouse movement prove that zeros are written, not
        // just left in place.
        float heading = -1.0f, pitch = -1.0f;
        CLookout::MouseLookRates(c.dx, c.dy, &heading, &pitch);
        EXPECT_NEAR(heading, c.heading, 1e-4f) << c.dx;
        EXPECT_NEAR(pitch, c.pitch, 1e-4f) << c.dy;
    }
}

// ---- magnification

TEST_F(PeriscopeTest, MagnificationSetsFieldOfViewDetailAndReadOut)
{
    CPeriscope& scope = OpenPeriscope();
    struct Case
    {
        bool magnified;
        float fov, detail;
        const char* text;
    } const cases[] = {
        { true, 5.0f * DEGREE, 0.2f, "4x" },
        { false, 20.0f * DEGREE, 1.0f, "1x" },
    };
    // One call has to keep four things in step: the camera's angle, the detail scale shared by all
    // objects, the read-out in overlay 30 and the switch 22.
    for (const Case& c : cases) {
        scope.SetMagnification(c.magnified);
        EXPECT_NEAR(m_camera.m_fFieldOfView, c.fov, 1e-5f);
        EXPECT_FLOAT_EQ(RObject::c_fLODScale, c.detail);
        auto* text = dynamic_cast<ITxtOvly*>(scope.FindOverlay(30));
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text->GetText(), c.text);
        EXPECT_EQ(scope.FindControl(22)->GetState(), c.magnified ? 1 : 0);
    }
    // Leaving the station sets the detail back for the next one.
    scope.SetMagnification(true);
    Close(m_pStation);
    EXPECT_FLOAT_EQ(RObject::c_fLODScale, 1.0f);
    EXPECT_TRUE(CPeriscope::c_bMagnified) << "the next periscope opens at 4x";
}

TEST_F(PeriscopeTest, KeysTrainAndTiltAtTheRatesOfTheMagnification)
{
    CPeriscope& scope = OpenPeriscope();
    // Tilting at 4x is a quarter of the 1x rate, 10 / 4 = 2.5 degrees a second, but training is 12
    // and not 45 / 4 = 11.25, so one factor can't serve both.
    struct Case
    {
        uint32_t key;
        bool magnified;
        float yawRate, pitchRate;
    } const cases[] = {
        { 200, false, 0.0f, 10.0f * DEGREE },
        { 208, false, 0.0f, -10.0f * DEGREE },
        { 203, false, -45.0f * DEGREE, 0.0f },
        { 205, false, 45.0f * DEGREE, 0.0f },
        { 200, true, 0.0f, 2.5f * DEGREE },
        { 208, true, 0.0f, -2.5f * DEGREE },
        { 203, true, -12.0f * DEGREE, 0.0f },
        { 205, true, 12.0f * DEGREE, 0.0f },
    };
    for (const Case& c : cases) {
        scope.SetMagnification(c.magnified);
        // Cleared so that each case shows only what its own key sets.
        scope.m_fYawRate = scope.m_fPitchRate = 0.0f;
        EXPECT_TRUE(scope.DoKeyDown(c.key, false, false));
        EXPECT_NEAR(scope.m_fYawRate, c.yawRate, 1e-5f) << c.key << " " << c.magnified;
        EXPECT_NEAR(scope.m_fPitchRate, c.pitchRate, 1e-5f) << c.key << " " << c.magnified;
        scope.DoKeyUp(c.key, false, false);
        EXPECT_EQ(scope.m_fYawRate, 0.0f);
        EXPECT_EQ(scope.m_fPitchRate, 0.0f);
    }
    EXPECT_TRUE(m_below.m_keys.empty()) << "the training keys end at the periscope";
}

TEST_F(PeriscopeTest, ZSwitchesMagnificationAndStillReachesTheStationKeys)
{
    CPeriscope& scope = OpenPeriscope();
    scope.DoKeyDown(205, false, false);
    const float before = scope.m_fYawRate;
    scope.DoKeyDown(44, false, false);
    EXPECT_TRUE(CPeriscope::c_bMagnified);
    EXPECT_EQ(scope.m_fYawRate, before) << "a rate already set keeps its value";
    // Key 205 hasn't been released, so this also shows that the key pressed last decides the
    // direction.
    scope.DoKeyDown(203, false, false);
    EXPECT_NEAR(scope.m_fYawRate, -12.0f * DEGREE, 1e-5f) << "rates chosen afterwards follow 4x";
    // Both training keys were kept by the station, so Z is the only one to arrive below.
    ASSERT_EQ(m_below.m_keys.size(), 1u);
    EXPECT_EQ(m_below.m_keys[0], 44u);

    // Esc leaves mouse-look, and reaches below only when mouse-look is off.
    scope.DoMouseDown(UPoint { 10, 10 }, 1, false, false);
    ASSERT_TRUE(scope.m_bMouseLook);
    // With the training rate left over from key 203, both rates are now non-zero, so the zeros
    // after Esc show that it stops the head as well as the mouse-look.
    scope.m_fPitchRate = 1.0f;
    EXPECT_TRUE(scope.DoKeyDown(1, false, false));
    EXPECT_FALSE(scope.m_bMouseLook);
    EXPECT_EQ(scope.m_fYawRate, 0.0f);
    EXPECT_EQ(scope.m_fPitchRate, 0.0f);
    EXPECT_EQ(m_below.m_keys.size(), 1u);
    scope.DoKeyDown(1, false, false);
    ASSERT_EQ(m_below.m_keys.size(), 2u);
    EXPECT_EQ(m_below.m_keys[1], 1u);
}

// ---- strips

TEST_F(PeriscopeTest, TiltStopsAtItsLimitsWhereTheStripShowsItsEnds)
{
    CPeriscope& scope = OpenPeriscope();
    EXPECT_FLOAT_EQ(scope.m_rPitchScale, 0.7619f) << "1024 wide";
    struct Case
    {
        uint32_t key;
        float pitch, strip;
    } const cases[] = {
        // Up tilts the head down as a control column does: to +15 (a
        // positive pitch looks down); Down tilts it up to -70.
        { 200, 15.0f * DEGREE, 0.7619f },
        { 208, -70.0f * DEGREE, 0.0f },
    };
    for (const Case& c : cases) {
        scope.DoKeyDown(c.key, false, false);
        // 40 frames of 0.5 s at 10 degrees a second would turn the head 200 degrees, far more than
        // the 85 between the limits, so each case ends at its stop.
        for (int i = 0; i < 40; ++i)
            Frame(scope, 0.5f);
        scope.DoKeyUp(c.key, false, false);
        EXPECT_NEAR(scope.m_fPitch, c.pitch, 1e-4f) << c.key;
        EXPECT_NEAR(scope.m_pPitchDial->m_fValue, c.strip, 1e-4f) << c.key;
    }
    // The strip's value is the scale times the part of the travel above the lower limit. Level is
    // 70 of 85 degrees up from -70, so 0.7442 x 70 / 85 gives about 0.613.
    EXPECT_NEAR(CPeriscope::TiltStripValue(0.0f, 0.7442f), 0.7442f * 1.2217306f / 1.48353f, 1e-5f);
}

TEST_F(PeriscopeTest, ATrainingPastAFullTurnKeepsTheBearingStripInItsRange)
{
    CPeriscope& scope = OpenPeriscope();
    scope.m_fYaw = 6.2f;
    scope.DoKeyDown(205, false, false);
    // A quarter second at 45 degrees a second adds 0.196: 6.2 + 0.196 = 6.396, which is 0.113
    // after a full turn is taken off. The strip then stands at 0.113 / 6.283 = 0.018.
    Frame(scope, 0.25f);
    EXPECT_LT(scope.m_fYaw, 0.2f) << "wrapped to near 0";
    EXPECT_GE(scope.m_pAngleDial->m_fValue, 0.0f);
    EXPECT_LE(scope.m_pAngleDial->m_fValue, 1.0f);
    EXPECT_NEAR(scope.m_pAngleDial->m_fValue, scope.m_fYaw / 6.2831855f, 1e-5f);
}

TEST_F(PeriscopeTest, HeldButtonsTurnTheViewUntilReleased)
{
    CPeriscope& scope = OpenPeriscope();
    struct Case
    {
        int32_t id;
        float yawRate, pitchRate;
    } const cases[] = {
        { 10, -45.0f * DEGREE, 0.0f },
        { 11, 45.0f * DEGREE, 0.0f },
        { 12, 0.0f, 10.0f * DEGREE },
        { 13, 0.0f, -10.0f * DEGREE },
    };
    for (const Case& c : cases) {
        IControl* button = scope.FindControl(c.id);
        ASSERT_NE(button, nullptr) << c.id;
        // The flags stand in for a mouse button held on the control. DoControlChange runs once
        // with them set and once without, and the second call has to stop the head.
        button->m_nFlags |= BUTTON_CAPTURED | BUTTON_PRESSED;
        scope.DoControlChange(c.id);
        EXPECT_NEAR(scope.m_fYawRate, c.yawRate, 1e-5f) << c.id;
        EXPECT_NEAR(scope.m_fPitchRate, c.pitchRate, 1e-5f) << c.id;
        button->m_nFlags &= ~(BUTTON_CAPTURED | BUTTON_PRESSED);
        scope.DoControlChange(c.id);
        EXPECT_EQ(scope.m_fYawRate, 0.0f);
        EXPECT_EQ(scope.m_fPitchRate, 0.0f);
    }
}

// ---- the hoist and the head

TEST_F(PeriscopeTest, TheLeverRaisesLowersAndStopsThePeriscope)
{
    g_pSubControl->m_fFrameTime = 0.0f;
    CPeriscope& scope = OpenPeriscope();
    // Stop follows a raise and the unknown state 7 follows a lowering, so a motion of 0 shows that
    // the order was really ended. A state other than 1 or 2 must not move the periscope.
    struct Case
    {
        int32_t state;
        float motion;
    } const cases[] = {
        { 1, 1.0f },
        { 0, 0.0f },
        { 1, 1.0f },
        { 2, -1.0f },
        { 7, 0.0f },
    };
    for (const Case& c : cases) {
        // Lowering needs a periscope that is up at all.
        g_pSubControl->m_fPeriHeight = 2.0f;
        scope.FindControl(27)->SetStateQuietly(c.state);
        scope.DoControlActuate(27);
        EXPECT_EQ(g_pSubControl->m_fPeriMotion, c.motion) << c.state;
    }
    // A periscope that stopped moving puts the lever back to stop.
    g_pSubControl->m_fPeriMotion = 0.0f;
    scope.FindControl(27)->SetStateQuietly(1);
    scope.DoUpdate();
    EXPECT_EQ(scope.FindControl(27)->GetState(), 0);
}

TEST_F(PeriscopeTest, TheHeightMarkAndTargetMarkingFollowTheHead)
{
    CPeriscope& scope = OpenPeriscope();
    g_pSubControl->m_fPeriHeight = 5.9f;
    g_pSubControl->m_bPeriAbove = true;
    scope.DoUpdate();
    auto* mark = dynamic_cast<IDialLinear*>(scope.m_pDepthSet);
    ASSERT_NE(mark, nullptr);
    // The mark stands for the height of the head above the boat's zero, base and hoist together,
    // as a part of 18 metres.
    EXPECT_NEAR(mark->m_fValue, (g_pSubControl->m_fPeriBase + 5.9f) / 18.0f, 1e-5f);
    EXPECT_TRUE(scope.m_bTargetMarker);
    g_pSubControl->m_bPeriAbove = false;
    scope.DoUpdate();
    EXPECT_FALSE(scope.m_bTargetMarker) << "a head under water marks nothing";
}

TEST_F(PeriscopeTest, TheDepthGaugeFillsOverEighteenMetresAndNoFurther)
{
    CPeriscope& scope = OpenPeriscope();
    auto* gauge = dynamic_cast<CDiveBubble*>(scope.m_pDepthGauge);
    ASSERT_NE(gauge, nullptr) << "the layout's gauge is the periscope's";
    EXPECT_EQ(gauge->m_nMode, DIVE_BUBBLE_MODE_THERMOMETER);
    const float draught = g_pSubControl->GetDraught();
    struct Case
    {
        float depth, value;
    } const cases[] = { { 9.0f, 0.5f }, { 18.0f, 1.0f }, { 40.0f, 1.0f }, { -3.0f, 0.0f } };
    for (const Case& c : cases) {
        // The gauge counts the draught in, so the body is placed that much higher: for 9 m it lies
        // at 9 - draught and the gauge reads 9 / 18 = 0.5. At 40 m the fraction would be 2.2 and
        // is held at 1, and 3 m above the surface is held at 0.
        m_pPlayer->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -(c.depth - draught), 0.0f));
        scope.DoUpdate();
        EXPECT_NEAR(gauge->m_fValue, c.value, 1e-5f) << c.depth;
    }
}

TEST_F(PeriscopeTest, TheViewLockTurnsOverOnlyWithATarget)
{
    CPeriscope& scope = OpenPeriscope(true);
    IDialog* panel = CStation::GetViewPanel();
    ASSERT_NE(panel, nullptr);
    IControl* lock = panel->FindControl(VIEW_PANEL_LOCK_CONTROL);
    ASSERT_NE(lock, nullptr);
    // Control 24 belongs to the station, but the state read back is that of the lock on the view
    // panel.
    scope.DoControlActuate(24);
    EXPECT_EQ(lock->GetState(), 0) << "no target: stays off";

    // A target takes three steps: the ship joins the world, the player's plot gets a contact for
    // it, and that contact goes to the TDC.
    SUnit* steamer = MakeTestUnit(UNIT_CAT_SHIP, 2, "steamer");
    m_world.AddUnit(steamer);
    SContact* contact = m_pPlayer->GetPlot()->AddContact(steamer);
    g_pSubControl->SetTdcTarget(contact);
    scope.DoControlActuate(24);
    EXPECT_EQ(lock->GetState(), 1);
    scope.DoControlActuate(24);
    EXPECT_EQ(lock->GetState(), 0);
    // Switches the lock on again before the target is taken away, so that the final 0 is a change
    // and not a state left from before.
    scope.DoControlActuate(24);
    g_pSubControl->SetTdcTarget(nullptr);
    scope.DoControlActuate(24);
    EXPECT_EQ(lock->GetState(), 0) << "the target gone: off";
}

TEST_F(PeriscopeTest, TrainingOutlivesTheStationButThePitchIsNotSaved)
{
    CPeriscope& scope = OpenPeriscope();
    scope.m_fYaw = 1.25f;
    scope.m_fPitch = -0.5f;
    scope.m_fHeight = 22.0f;
    Close(m_pStation);
    // A new station object, so these values can only have come through the statics. They are
    // compared exactly because they are handed over without any calculation.
    CPeriscope& again = OpenPeriscope();
    EXPECT_EQ(again.m_fYaw, 1.25f);
    EXPECT_EQ(again.m_fPitch, -0.5f);
    EXPECT_EQ(again.m_fHeight, 22.0f);

    kvtest::StateBlockFiles files;
    PeriscopeBlock block;
    // The block saves the statics and not a station, so the station closes first to bring them up
    // to date.
    Close(m_pStation);
    int written = 0;
    const std::vector<uint8_t> bytes = files.Save(block, &written);
    EXPECT_EQ(written, 13);
    // Wipes the values just saved, so that what is found after Load must have come from the bytes.
    CPeriscope::ResetStatics();
    // Starts true, so Load has to report success itself.
    bool failed = true;
    EXPECT_EQ(files.Load(block, bytes, &failed), 13);
    EXPECT_FALSE(failed);
    // The names differ between station and statics: m_fYaw is kept as c_fHeading and m_fHeight as
    // c_fElevation.
    EXPECT_EQ(CPeriscope::c_fHeading, 1.25f);
    EXPECT_EQ(CPeriscope::c_fElevation, 22.0f);
    // The pitch was -0.5 when the block was saved. It is 0 here because ResetStatics cleared it
    // and Load left it alone.
    EXPECT_EQ(CPeriscope::c_fPitch, 0.0f) << "the pitch stays out of saved games";
    EXPECT_EQ(files.Save(block), bytes) << "byte-exact";
}

} // namespace
