// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <vector>

#include "sim/station/CSlidingView.h"
#include "stations/CBridge.h"
#include "stations/CLookout.h"
#include "support/LookoutFixture.h"
#include "ui/IDialStrip.h"
#include "ui/IOverlay.h"
#include "world/SObject.h"

namespace {

// Turns degrees into radians: 60 * DEGREE is about 1.0472, the unit in which the camera and the
// view rates are kept.
constexpr float DEGREE = 3.1415927f / 180.0f;

class BridgeTest : public kvtest::LookoutFixture
{
protected:
    void SetUp() override
    {
        LookoutFixture::SetUp();
        // Static state such as c_bBinoculars outlives a station object. It is reset before and
        // after each test so that glasses left up in one don't open the next bridge zoomed in.
        CBridge::ResetStatics();
    }
    void TearDown() override
    {
        if (m_pStation != nullptr)
            Close(m_pStation);
        CBridge::ResetStatics();
        LookoutFixture::TearDown();
    }
    CBridge& OpenBridge()
    {
        m_pStation = new CBridge(nullptr, &m_viewport, &m_camera);
        return Open(m_pStation);
    }
    CBridge* m_pStation = nullptr;
};

// Both reductions drop whole turns and wrap negative angles upwards. Minus a quarter turn is
// -0.25, which becomes 0.75; minus three and a quarter turns leaves the same 0.75, and one and an
// eighth turns leaves 0.125.
TEST(LookoutStrips, AnglesReduceToAFractionOfATurn)
{
    const float turn = 6.2831855f;
    struct Case
    {
        float radians, floorFraction, turnFraction;
    } const cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { turn / 4.0f, 0.25f, 0.25f },
        { -turn / 4.0f, 0.75f, 0.75f },
        { turn + turn / 8.0f, 0.125f, 0.125f },
        { -3.0f * turn - turn / 4.0f, 0.75f, 0.75f },
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CLookout::FloorFraction(c.radians), c.floorFraction, 1e-5f) << c.radians;
        EXPECT_NEAR(CLookout::TurnFraction(c.radians), c.turnFraction, 1e-5f) << c.radians;
    }
    // The bridge's and the UZO's tilt: level a quarter in, 85 up three
    // quarters.
    EXPECT_FLOAT_EQ(CLookout::TiltFraction(0.0f), 0.25f);
    // -1.48353 is -85 degrees in radians, so a negative pitch looks up. This is the far end of the
    // range the keys can reach.
    EXPECT_NEAR(CLookout::TiltFraction(-1.48353f), 0.75f, 1e-6f);
}

TEST_F(BridgeTest, TheBinocularsNarrowTheViewAndTheDetailAndShowTheirMask)
{
    CBridge& bridge = OpenBridge();
    ASSERT_NE(bridge.m_pBinocMap, nullptr);
    EXPECT_FALSE(bridge.m_pBinocMap->IsVisible());
    EXPECT_NEAR(m_camera.m_fFieldOfView, 60.0f * DEGREE, 1e-5f);
    struct Case
    {
        bool up;
        float fov, detail;
    } const cases[] = {
        { true, 10.0f * DEGREE, 0.125f },
        { false, 60.0f * DEGREE, 1.0f },
    };
    // The rows depend on their order, because the same key toggles: the first press puts the
    // glasses up, the second takes them down.
    for (const Case& c : cases) {
        EXPECT_TRUE(bridge.DoKeyDown(44, false, false)) << "Z";
        EXPECT_EQ(CBridge::c_bBinoculars, c.up);
        EXPECT_EQ(bridge.m_pBinocMap->IsVisible(), c.up);
        EXPECT_NEAR(m_camera.m_fFieldOfView, c.fov, 1e-5f);
        EXPECT_FLOAT_EQ(RObject::c_fLODScale, c.detail);
    }
    EXPECT_TRUE(m_below.m_keys.empty()) << "Z ends at the bridge";

    // Leaving with the glasses up keeps their detail scale until another
    // station sets it; coming back puts them up again.
    bridge.DoKeyDown(44, false, false);
    Close(m_pStation);
    EXPECT_FLOAT_EQ(RObject::c_fLODScale, 0.125f);
    // An unrelated field of view is set while no bridge is open, so the 10 degrees found
    // afterwards must come from the new bridge and can't be left over from the old one.
    m_camera.SetFieldOfView(1.0f, &m_viewport);
    CBridge& again = OpenBridge();
    EXPECT_NEAR(m_camera.m_fFieldOfView, 10.0f * DEGREE, 1e-5f);
    EXPECT_TRUE(again.m_pBinocMap->IsVisible());
}

TEST_F(BridgeTest, ABoatWithoutABridgeViewPointPutsTheEyeFiveMetresUp)
{
    CBridge& bridge = OpenBridge();
    EXPECT_EQ(bridge.m_vEyeOffset.x, 0.0f);
    EXPECT_EQ(bridge.m_vEyeOffset.y, 5.0f);
    EXPECT_EQ(bridge.m_vEyeOffset.z, 0.0f);
    // The near distance is 0.2 only while the bridge is open; the check after Close shows that the
    // earlier value of 1 is put back.
    EXPECT_FLOAT_EQ(m_camera.m_fNear, 0.2f);
    Close(m_pStation);
    EXPECT_FLOAT_EQ(m_camera.m_fNear, 1.0f) << "the camera's near distance comes back";
}

TEST_F(BridgeTest, TheWatchIsSentBelowOnceWhenTheBoatDives)
{
    CBridge& bridge = OpenBridge();
    bridge.DoUpdate();
    EXPECT_TRUE(m_below.m_messages[1003].empty());
    m_pPlayer->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -4.0f, 0.0f));
    g_pSubControl->m_fOrderedDepth = 60.0f;
    // Guards the set-up: the position and the ordered depth must together make the boat count as
    // diving, or the updates below would prove nothing.
    ASSERT_TRUE(g_pSubControl->IsDiving());
    bridge.DoUpdate();
    bridge.DoUpdate();
    // Dispatched only after all three updates, so the count of one covers them together: none from
    // the surfaced update and no repeat from the second one in the dive.
    IHandler::DispatchMessages();
    ASSERT_EQ(m_below.m_messages[1003].size(), 1u);
    EXPECT_EQ(m_below.m_messages[1003][0], MODULE_NAVIGATION);
}

TEST_F(BridgeTest, KeysTurnTheViewUpToEightyFiveDegreesAndTheStripsFollow)
{
    CBridge& bridge = OpenBridge();
    struct Case
    {
        uint32_t key;
        float yawRate, pitchRate;
    } const cases[] = {
        { 200, 0.0f, 10.0f * DEGREE },
        { 208, 0.0f, -10.0f * DEGREE },
        { 203, -45.0f * DEGREE, 0.0f },
        { 205, 45.0f * DEGREE, 0.0f },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(bridge.DoKeyDown(c.key, false, false));
        EXPECT_NEAR(bridge.m_fYawRate, c.yawRate, 1e-5f) << c.key;
        EXPECT_NEAR(bridge.m_fPitchRate, c.pitchRate, 1e-5f) << c.key;
        // The key is let go before the next row, since each row expects the other axis to be at
        // rest.
        bridge.DoKeyUp(c.key, false, false);
    }
    bridge.DoKeyDown(208, false, false);
    // Twenty frames of half a second at 10 degrees a second would turn the view 100 degrees, so
    // only the limit can stop it at 85. The tilt strip then stands at 0.75.
    for (int i = 0; i < 20; ++i)
        Frame(bridge, 0.5f);
    EXPECT_NEAR(bridge.m_fPitch, -85.0f * DEGREE, 1e-4f);
    EXPECT_NEAR(bridge.m_pTiltDial->m_fValue, 0.75f, 1e-4f);
    bridge.DoKeyUp(208, false, false);
    bridge.m_fYaw = 1.0f;
    bridge.DoUpdate();
    // The strip shows the true bearing, which is the boat's heading plus the view's yaw, reduced
    // to a fraction of a turn.
    EXPECT_NEAR(
        bridge.m_pTrueDial->m_fValue, CLookout::TurnFraction(g_pSubControl->GetHeading() + 1.0f), 1e-6f);
}

} // namespace

// The view panel's strip switches hold for the look-out stations opened
// after them: with the heading strips switched off the bridge opens
// without its bearing strip, the tilt strip still there.
TEST_F(BridgeTest, ItOpensWithTheStripsTheViewPanelLeftSwitchedOn)
{
    // The panel is never opened: its switches are static, so the action alone changes what later
    // stations read. They are reset at the end so that other tests find the strips as usual.
    CSlidingView panel;
    panel.DoControlActuate(604); // the heading strips off
    ASSERT_FALSE(CSlidingView::AreHeadingStripsShown());
    CBridge& bridge = OpenBridge();
    ASSERT_NE(nullptr, bridge.m_pTrueDial);
    ASSERT_NE(nullptr, bridge.m_pTiltDial);
    EXPECT_FALSE(bridge.m_pTrueDial->IsVisible());
    EXPECT_TRUE(bridge.m_pTiltDial->IsVisible());
    CSlidingView::ResetStatics();
}
