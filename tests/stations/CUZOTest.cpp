// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <vector>

#include "scene/RNode.h"
#include "scene/RScene.h"
#include "sim/station/CViewList.h"
#include "stations/CUZO.h"
#include "support/LookoutFixture.h"
#include "ui/IButton.h"
#include "ui/IControl.h"
#include "ui/IDialStrip.h"
#include "world/SContact.h"
#include "world/SObject.h"

namespace {

// Exercises the UZO station through a fixture that owns one view list, into which OpenUZO puts the
// main view before the station is created, so that the station's own passes come after it. The
// fixture's tests steer the station by key codes, control ids and DoMessage, then read its yaw,
// pitch, eye offset and mode directly. Its statics are cleared around each of these tests, because
// c_fHeading outlives an instance. The reticle test needs no station and checks only the geometry
// BuildReticle returns. Angles and rates are in radians, hence DEGREE.
constexpr float DEGREE = 3.1415927f / 180.0f;

class UZOTest : public kvtest::LookoutFixture
{
protected:
    void SetUp() override
    {
        LookoutFixture::SetUp();
        CUZO::ResetStatics();
    }
    void TearDown() override
    {
        // Tests that close the station themselves come here too, so the pointer has to be null by
        // then or the station would be closed twice.
        if (m_pStation != nullptr)
            Close(m_pStation);
        // Done after the close, so that whatever the closing station left in the statics goes as
        // well.
        CUZO::ResetStatics();
        LookoutFixture::TearDown();
    }
    // May be called again in one test after a Close: the check on the list's head keeps the main
    // view from being added twice.
    CUZO& OpenUZO(bool panels = false)
    {
        // The application's main view is pass 0.
        if (m_list.GetHead() == nullptr)
            m_list.Add(&m_viewport, nullptr, &m_camera, 0);
        m_pStation = new CUZO(nullptr, &m_viewport, &m_camera);
        // The view list and the panel switch are set between construction and Create, so that they
        // are in place when Create runs.
        m_pStation->m_pViewList = &m_list;
        m_pStation->m_bNoSlidingPanels = !panels;
        EXPECT_TRUE(m_pStation->Create(nullptr));
        return *m_pStation;
    }
    CViewList m_list;
    CUZO* m_pStation = nullptr;
};

TEST(UZOReticle, TheHorizontalAndVerticalScalesInTheBinocularRectangle)
{
    std::vector<CUZO::ReticleLine> lines;
    // 400 wide: w = 160, ticks 20 apart.
    CUZO::BuildReticle(URect { 312, 60, 712, 360 }, &lines);
    // The order is fixed: index 0 is the horizontal line, 1 to 17 its ticks, 18 the vertical line
    // and 19 to 25 its marks.
    ASSERT_EQ(lines.size(), 1u + 17u + 1u + 7u);
    // The rectangle's middle is (312 + 712) / 2 = 512 across and (60 + 360) / 2 = 210 down; the
    // horizontal line lies 20 below it.
    EXPECT_EQ(lines[0].x0, 512 - 160);
    EXPECT_EQ(lines[0].x1, 512 + 160);
    EXPECT_EQ(lines[0].y0, 210 + 20);
    // Half lengths, repeating every four ticks, so the drawn ticks are 14, 6, 10 and 6 long. Both
    // scales share the pattern; only the first seven of the 17 horizontal ticks are compared.
    const int32_t halves[] = { 7, 3, 5, 3, 7, 3, 5 };
    for (int k = 0; k < 7; ++k) {
        const CUZO::ReticleLine& tick = lines[1 + k];
        EXPECT_EQ(tick.x0, 352 + 20 * k);
        EXPECT_EQ(tick.y1 - tick.y0, 2 * halves[k]) << k;
        const CUZO::ReticleLine& mark = lines[19 + k];
        EXPECT_EQ(mark.y0, 210 - 60 + 20 * k);
        EXPECT_EQ(mark.x1 - mark.x0, 2 * halves[k]) << k;
    }
    const CUZO::ReticleLine& vertical = lines[18];
    EXPECT_EQ(vertical.x0, 512 + 120);
    EXPECT_EQ(vertical.y0, 150);
    EXPECT_EQ(vertical.y1, 150 + 120);
}

TEST_F(UZOTest, ItsModelStandsOnTheBoatWithTheBinocularsInAPassOfTheirOwn)
{
    // The boat's own transmitter, which the station's model replaces.
    RObject* boat = m_pPlayer->GetPhysicsObject()->GetRenderObject();
    auto* own = new RObject(ROBJ_TRANSFORM);
    own->SetName("UZO");
    own->SetPosition(RVector3(0.0f, 5.3f, 4.6f));
    boat->AddChild(own);

    CUZO& uzo = OpenUZO();
    EXPECT_EQ(own->m_uFlags & ROBJ_FLAG_VISIBLE, 0u) << "the boat's own is hidden";
    // The eye is placed from the hidden node's position: 5.3 + 0.15 = 5.45 up and 4.6 - 0.32 =
    // 4.28 along z.
    EXPECT_NEAR(uzo.m_vEyeOffset.y, 5.45f, 1e-5f);
    EXPECT_NEAR(uzo.m_vEyeOffset.z, 4.28f, 1e-5f);
    ASSERT_NE(uzo.m_pObjUZO, nullptr);
    EXPECT_EQ(uzo.m_pObjUZO->GetParent(), boat);
    ASSERT_NE(uzo.m_pObjBinoc, nullptr);
    EXPECT_FLOAT_EQ(m_camera.m_fNear, 0.1f);

    // The binocular view and the model's scene come after the main view.
    ASSERT_EQ(m_list.CountEnabled(), 3);
    const int32_t binocular = uzo.m_nBinocPass, model = uzo.m_nModelPass;
    ASSERT_NE(m_list.Find(binocular), nullptr);
    EXPECT_EQ(m_list.Find(binocular)->viewport, uzo.m_pBinocViewport);
    EXPECT_EQ(m_list.Find(model)->scene, uzo.m_pModelScene);
    struct Case
    {
        int32_t pass;
        int32_t mode;
        bool binocularsDrawn;
        float detail;
    } const cases[] = {
        { binocular, CUZO::MODE_BINOCULAR, false, 0.1f },
        { model, CUZO::MODE_MODEL, true, 1.0f },
        { 0, CUZO::MODE_NORMAL, false, 1.0f },
    };
    for (const Case& c : cases) {
        // One station serves three passes and switches mode just before each is drawn. The detail
        // scale is a static shared by all objects, so the binocular case runs first: the later
        // ones then show that 0.1 is put back to 1.
        uzo.DoMessage(0, VIEW_MSG_BEFORE, c.pass, 0);
        EXPECT_EQ(uzo.m_nMode, c.mode) << c.pass;
        EXPECT_EQ((uzo.m_pObjBinoc->m_uFlags & ROBJ_FLAG_VISIBLE) != 0, c.binocularsDrawn) << c.pass;
        EXPECT_FLOAT_EQ(RObject::c_fLODScale, c.detail) << c.pass;
    }

    Close(m_pStation);
    EXPECT_NE(own->m_uFlags & ROBJ_FLAG_VISIBLE, 0u) << "and shown again";
    ASSERT_NE(m_list.GetHead(), nullptr);
    EXPECT_EQ(m_list.GetHead()->next, nullptr) << "both passes gone, the main view kept";
    // The station's model was a child of the boat too, so the boat's own node being first and
    // without a sibling proves the model was removed.
    EXPECT_EQ(boat->GetFirstChild(), own) << "the station's model left the boat";
    EXPECT_EQ(own->GetNextSibling(), nullptr);
    EXPECT_FLOAT_EQ(m_camera.m_fNear, 1.0f);
}

// The scene drawn through the binoculars last remembers their camera; once
// the UZO is closed it holds the station's own again, not a freed one (the
// sea read it on the next frame and the sim fell over).
TEST_F(UZOTest, ClosedItLeavesTheSceneWithTheStationsCamera)
{
    RScene scene;
    // Set up by hand, because OpenUZO gives the station no scene and this test needs one.
    m_list.Add(&m_viewport, nullptr, &m_camera, 0);
    m_pStation = new CUZO(&scene, &m_viewport, &m_camera);
    m_pStation->m_pViewList = &m_list;
    m_pStation->m_bNoSlidingPanels = true;
    ASSERT_TRUE(m_pStation->Create(nullptr));
    ASSERT_NE(nullptr, m_pStation->m_pBinocCamera);
    scene.m_pCamera = m_pStation->m_pBinocCamera; // as its pass leaves it
    // Closed here and not left to TearDown: the scene is a local and is gone before TearDown runs.
    Close(m_pStation);
    EXPECT_EQ(&m_camera, scene.m_pCamera);
}

TEST_F(UZOTest, WithoutAUZOOnTheBoatTheEyeStandsWhereATypeSevenHasIt)
{
    // No node named UZO is added to the boat here, so the eye offset is a fixed fallback and not
    // worked out from a node's position.
    CUZO& uzo = OpenUZO();
    EXPECT_NEAR(uzo.m_vEyeOffset.x, -0.13f, 1e-5f);
    EXPECT_NEAR(uzo.m_vEyeOffset.y, 5.70f, 1e-5f);
    EXPECT_NEAR(uzo.m_vEyeOffset.z, 3.33f, 1e-5f);
}

TEST_F(UZOTest, KeysAndButtonsTurnItAtTwelveAndTiltItAtFiveDegreesASecond)
{
    CUZO& uzo = OpenUZO();
    // Each pair of keys drives one axis in opposite directions and must leave the other at zero.
    // In radians the rates are about 0.209 and 0.087 a second.
    struct Case
    {
        uint32_t key;
        float yawRate, pitchRate;
    } const cases[] = {
        { 200, 0.0f, 5.0f * DEGREE },
        { 208, 0.0f, -5.0f * DEGREE },
        { 203, -12.0f * DEGREE, 0.0f },
        { 205, 12.0f * DEGREE, 0.0f },
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(uzo.DoKeyDown(c.key, false, false));
        EXPECT_NEAR(uzo.m_fYawRate, c.yawRate, 1e-5f) << c.key;
        EXPECT_NEAR(uzo.m_fPitchRate, c.pitchRate, 1e-5f) << c.key;
        uzo.DoKeyUp(c.key, false, false);
        EXPECT_EQ(uzo.m_fYawRate, 0.0f);
        EXPECT_EQ(uzo.m_fPitchRate, 0.0f);
    }
    for (int32_t id : { 10, 11 }) {
        IControl* button = uzo.FindControl(id);
        ASSERT_NE(button, nullptr);
        // The flags are set by hand to stand for a button held down, since no mouse event is sent;
        // they are cleared again before the release is reported.
        button->m_nFlags |= BUTTON_CAPTURED | BUTTON_PRESSED;
        uzo.DoControlChange(id);
        EXPECT_NEAR(uzo.m_fYawRate, (id == 10 ? -12.0f : 12.0f) * DEGREE, 1e-5f);
        button->m_nFlags &= ~(BUTTON_CAPTURED | BUTTON_PRESSED);
        uzo.DoControlActuate(id);
        EXPECT_EQ(uzo.m_fYawRate, 0.0f);
    }
    // The tilt stays within 5 degrees each way whatever the rate.
    for (float rate : { 3.0f, -3.0f }) {
        // Unclamped, 3 radians a second for 2 seconds would give 6 radians; the limit of 5 degrees
        // is 0.0873.
        uzo.m_fPitchRate = rate;
        Frame(uzo, 2.0f);
        EXPECT_NEAR(uzo.m_fPitch, rate > 0.0f ? 0.0873f : -0.0873f, 1e-6f);
    }
}

TEST_F(UZOTest, ItTurnsByTheRealTimeClockWhateverTheCompression)
{
    CUZO& uzo = OpenUZO();
    uzo.m_fYaw = 1.0f;
    uzo.DoKeyDown(205, false, false);
    // World time runs at 256x while no real time passes: no turn.
    m_world.SetNow(m_world.GetTime() + 256.0);
    // Sent directly, with no real time added. Were the turn taken from world time, 256 seconds at
    // 12 degrees each would move the yaw by some 53 radians.
    uzo.DoMessage(0, 1004, 0, 0);
    EXPECT_FLOAT_EQ(uzo.m_fYaw, 1.0f);
    Frame(uzo, 1.0f);
    EXPECT_NEAR(uzo.m_fYaw, 1.0f + 12.0f * DEGREE, 1e-5f);
    // With the view panel's lock on but no target it turns as usual.
    uzo.m_fYaw = 1.0f;
    Close(m_pStation);
    // The static heading is set before the new station is built, which must start from it: one
    // second of turning then ends at 1.0 + 0.209.
    CUZO::c_fHeading = 1.0f;
    CUZO& locked = OpenUZO(true);
    IDialog* panel = CStation::GetViewPanel();
    ASSERT_NE(panel, nullptr);
    panel->SetControlState(VIEW_PANEL_LOCK_CONTROL, 1);
    locked.DoKeyDown(205, false, false);
    Frame(locked, 1.0f);
    EXPECT_NEAR(locked.m_fYaw, 1.0f + 12.0f * DEGREE, 1e-5f);
}

} // namespace
