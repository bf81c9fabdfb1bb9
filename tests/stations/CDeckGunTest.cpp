// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include "scene/RObject.h"
#include "sim/boat/CSubControl.h"
#include "sim/station/CViewList.h"
#include "stations/CDeckGun.h"
#include "support/LookoutFixture.h"
#include "ui/IControl.h"
#include "ui/IDialStrip.h"
#include "world/SContact.h"
#include "world/SObject.h"

namespace {

// Each test gets a player boat that already carries a gun named "Main1". TearDown closes a station
// only if the test left one open, which relies on Close clearing the m_pStation it is given.
class DeckGunTest : public kvtest::LookoutFixture
{
protected:
    void SetUp() override
    {
        LookoutFixture::SetUp();
        // The heading kept in c_fHeading outlives a station, so without this reset a test would
        // begin with the mount trained where an earlier test left it.
        CDeckGun::ResetStatics();
        // The boat's own gun, which the station's model stands in for.
        RObject* boat = m_pPlayer->GetPhysicsObject()->GetRenderObject();
        m_pOwnGun = new RObject(ROBJ_TRANSFORM);
        m_pOwnGun->SetName("Main1");
        // The z of 9.5 is what the tests later expect of the station's gun, which shows that it
        // took its place from this one. The child therefore has to be on the boat before OpenGun
        // runs.
        m_pOwnGun->SetPosition(RVector3(0.0f, 1.4f, 9.5f));
        m_pOwnGun->m_uFlags |= ROBJ_FLAG_VISIBLE;
        boat->AddChild(m_pOwnGun);
    }
    void TearDown() override
    {
        if (m_pStation != nullptr)
            Close(m_pStation);
        // This comes after the close because a closed station leaves its yaw behind in c_fHeading.
        CDeckGun::ResetStatics();
        LookoutFixture::TearDown();
    }
    CDeckGun& OpenGun()
    {
        // The list gets its first view only once. With the two passes the station adds, that makes
        // the three enabled views the pass test counts.
        if (m_list.GetHead() == nullptr)
            m_list.Add(&m_viewport, nullptr, &m_camera, 0);
        m_pStation = new CDeckGun(nullptr, &m_viewport, &m_camera);
        m_pStation->m_pViewList = &m_list;
        m_pStation->m_bNoSlidingPanels = true;
        EXPECT_TRUE(m_pStation->Create(nullptr));
        return *m_pStation;
    }
    CViewList m_list;
    CDeckGun* m_pStation = nullptr;
    RObject* m_pOwnGun = nullptr;
};

TEST(DeckGunRange, TheHandSetRangeStaysWithinTenKilometres)
{
    // A step adds rate times dt and then holds the result within 0 to 10000: 9900 + 250 = 10150
    // becomes 10000, and 100 - 250 = -150 becomes 0. Shift quarters the rate, so 1000 + 250 / 4
    // gives 1062.5.
    struct Case
    {
        float range, rate;
        bool shift;
        float dt, expected;
    } const cases[] = {
        { 9900.0f, 250.0f, false, 1.0f, 10000.0f },
        { 100.0f, -250.0f, false, 1.0f, 0.0f },
        { 1000.0f, 250.0f, false, 0.5f, 1125.0f },
        { 1000.0f, 250.0f, true, 1.0f, 1062.5f },
        { 1000.0f, -250.0f, false, 0.0f, 1000.0f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(CDeckGun::StepRange(c.range, c.rate, c.shift, c.dt), c.expected)
            << c.range << " " << c.rate << " " << c.shift;
}

TEST(DeckGunSight, TheCrosshairCrossesTheSightWithTicksAtHalfAndFullWidth)
{
    // Entry 0 is the horizontal line, entry 1 the vertical one, and entries 2 to 5 are the ticks.
    // The half lengths are 0.4 of the width (320 to 128) and 0.3 of the height (240 to 72).
    CDeckGun::CrossLine lines[6];
    // 320 x 240: a = 128, b = 72 about (844, 180).
    CDeckGun::BuildCrosshair(URect { 684, 60, 1004, 300 }, lines);
    EXPECT_EQ(lines[0].x0, 844 - 128);
    EXPECT_EQ(lines[0].x1, 844 + 128);
    EXPECT_EQ(lines[0].y0, 180);
    EXPECT_EQ(lines[1].y0, 180 - 72);
    EXPECT_EQ(lines[1].y1, 180 + 72);
    // The order matters: the inner pair at half of 128 comes first, then the outer pair at the
    // ends of the horizontal line, each left before right.
    const int32_t ticks[4] = { 844 - 64, 844 + 64, 844 - 128, 844 + 128 };
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[2 + i].x0, ticks[i]) << i;
        EXPECT_EQ(lines[2 + i].x1, ticks[i]) << i;
        EXPECT_EQ(lines[2 + i].y1 - lines[2 + i].y0, 10) << i;
    }
}

TEST_F(DeckGunTest, ItsGunStandsInForTheBoatsOwnWithTheSightInAPassOfItsOwn)
{
    CDeckGun& gun = OpenGun();
    RObject* boat = m_pPlayer->GetPhysicsObject()->GetRenderObject();
    EXPECT_EQ(m_pOwnGun->m_uFlags & ROBJ_FLAG_VISIBLE, 0u);
    ASSERT_NE(gun.m_pGun, nullptr);
    EXPECT_EQ(gun.m_pGun->GetParent(), boat);
    EXPECT_FLOAT_EQ(gun.m_pGun->GetPosition().z, 9.5f);
    ASSERT_NE(gun.m_pMount, nullptr);
    ASSERT_NE(gun.m_pCradle, nullptr);
    ASSERT_NE(gun.m_pBarrel, nullptr);
    EXPECT_FLOAT_EQ(m_camera.m_fNear, 0.1f);
    ASSERT_EQ(m_list.CountEnabled(), 3);

    // The order of the cases matters. The sight pass comes first and lowers the shared c_fLODScale
    // to 0.25, so the next two show that it is put back to 1. The station's gun is hidden in the
    // main pass alone, and the other passes must show it again.
    struct Case
    {
        int32_t pass;
        int32_t mode;
        bool gunShown;
        float detail;
    } const cases[] = {
        { gun.m_nSightPass, CDeckGun::DRAW_SIGHT, true, 0.25f },
        { gun.m_nMainPass, CDeckGun::DRAW_MAIN, false, 1.0f },
        { 0, CDeckGun::DRAW_OTHER, true, 1.0f },
    };
    for (const Case& c : cases) {
        gun.DoMessage(0, VIEW_MSG_BEFORE, c.pass, 0);
        EXPECT_EQ(gun.m_nDrawMode, c.mode) << c.pass;
        EXPECT_EQ((gun.m_pGun->m_uFlags & ROBJ_FLAG_VISIBLE) != 0, c.gunShown) << c.pass;
        EXPECT_FLOAT_EQ(RObject::c_fLODScale, c.detail) << c.pass;
    }

    Close(m_pStation);
    EXPECT_NE(m_pOwnGun->m_uFlags & ROBJ_FLAG_VISIBLE, 0u) << "the boat's own gun shows again";
    // With the station's gun detached, the boat's own gun is again its first and only child.
    EXPECT_EQ(boat->GetFirstChild(), m_pOwnGun);
    EXPECT_EQ(m_pOwnGun->GetNextSibling(), nullptr) << "the station's gun left the boat";
    ASSERT_NE(m_list.GetHead(), nullptr);
    EXPECT_EQ(m_list.GetHead()->next, nullptr);
    EXPECT_FLOAT_EQ(m_camera.m_fNear, 1.0f);
}

// The barrel runs back with the shot and out again over a quarter second of
// mission time, however fast the real clock runs.
TEST_F(DeckGunTest, TheBarrelRecoilsForAQuarterSecondOfMissionTime)
{
    CDeckGun& gun = OpenGun();
    const RVector3 rest = gun.m_vBarrelRest;
    m_world.SetNow(200.0);
    gun.DoMessage(0, SUB_MSG_DECK_GUN_FIRED, 0, 0);
    EXPECT_FLOAT_EQ(gun.m_fRecoilEnd, 200.25f);
    struct Step
    {
        // At each sampled time the offset equals the seconds left until m_fRecoilEnd: 200.25 -
        // 200.05 = 0.2, and 200.25 - 200.2 = 0.05.
        double now;
        float back;
    } const steps[] = { { 200.05, 0.2f }, { 200.2, 0.05f }, { 200.25, 0.0f } };
    for (const Step& s : steps) {
        m_world.SetNow(s.now);
        // The frame time is zero, so the barrel can move only because SetNow moved the mission
        // clock.
        Frame(gun, 0.0f);
        EXPECT_NEAR(gun.m_pBarrel->GetPosition().z, rest.z - s.back, 1e-4f) << s.now;
    }
    // The end time goes back to exactly zero once the recoil has run out.
    EXPECT_EQ(gun.m_fRecoilEnd, 0.0f);
}

TEST_F(DeckGunTest, TheArrowsSetTheRangeByHandWithinItsLimitsAndTheDialFollows)
{
    g_pSubControl->SetDeckGunAutoRange(false);
    g_pSubControl->SetDeckGunRange(9800.0f);
    CDeckGun& gun = OpenGun();
    EXPECT_TRUE(gun.m_pRangeSlide->IsShown());
    gun.DoKeyDown(208, false, false);
    // From 9800, two seconds reach the upper limit at any rate of 100 a second or more. The sixty
    // seconds below bring 10000 down to 0 at any rate above about 167.
    Frame(gun, 2.0f);
    EXPECT_FLOAT_EQ(gun.m_fRange, 10000.0f);
    EXPECT_FLOAT_EQ(g_pSubControl->m_fDeckGunRange, 10000.0f);
    EXPECT_EQ(gun.m_pRangeDial->m_nValue, 10000);
    gun.DoKeyUp(208, false, false);
    gun.DoKeyDown(200, false, false);
    Frame(gun, 60.0f);
    EXPECT_FLOAT_EQ(gun.m_fRange, 0.0f);
    EXPECT_EQ(gun.m_pRangeDial->m_nValue, 0);

    // Automatic: the slider goes and, with no target marked, the range is 0.
    gun.DoKeyUp(200, false, false);
    // The key is still held when the range turns automatic, so the zero below also shows that a
    // held arrow no longer adds to the range.
    gun.DoKeyDown(208, false, false);
    Frame(gun, 1.0f);
    // The button's state is set before control 4 is actuated by hand. After both calls the boat's
    // automatic flag is on and the slider is hidden.
    gun.m_pAutoMan->SetState(1, false);
    gun.DoControlActuate(4);
    EXPECT_TRUE(g_pSubControl->m_bDeckGunAutoRange);
    EXPECT_FALSE(gun.m_pRangeSlide->IsShown());
    Frame(gun, 1.0f);
    EXPECT_FLOAT_EQ(gun.m_fRange, 0.0f);
    EXPECT_FLOAT_EQ(g_pSubControl->m_fDeckGunRange, 0.0f);
}

TEST_F(DeckGunTest, TheStationsViewOutlivesItAndTheArrowsTrainTheMount)
{
    CDeckGun& gun = OpenGun();
    gun.DoKeyDown(205, false, false);
    Frame(gun, 1.0f);
    EXPECT_NEAR(gun.m_fYaw, CDeckGun::TRAIN_RATE, 1e-5f);
    gun.DoKeyUp(205, false, false);
    gun.DoKeyDown(203, false, false);
    // One second right and two seconds left make a net yaw of minus TRAIN_RATE, which is stored as
    // a full turn less that amount.
    Frame(gun, 2.0f);
    EXPECT_NEAR(gun.m_fYaw, 6.2831855f - CDeckGun::TRAIN_RATE, 1e-4f) << "wrapped into one turn";
    Close(m_pStation);
    EXPECT_NEAR(CDeckGun::c_fHeading, 6.2831855f - CDeckGun::TRAIN_RATE, 1e-4f);
}

} // namespace
