// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include "scene/RCamera.h"
#include "scene/RObject.h"
#include "sim/boat/CSubControl.h"
#include "stations/CMachineGun.h"
#include "support/LookoutFixture.h"
#include "systems/SWeapon.h"
#include "world/SUnit.h"
#include "world/SWorldEvent.h"

namespace {

// Checks the machine gun station on two levels: static rules run over tables of cases, and a whole
// station worked by keys, frames and world events. Station tests first call MountGun, which enters
// guns in g_pSubControl's mount table, and then OpenGuns, which builds the station over them. A
// gun has two numbers here: its place in the mount table, which m_nCurrent follows, and its mount
// type, which indexes m_aGuns. Recoil runs on the world's clock, which the tests set by hand.
constexpr float PI = 3.1415927f;

TEST(MachineGunRules, ALowGunStopsAtItsBlindArcAndARaisedOneTrainsFreely)
{
    // Negative pitch is a raised barrel. With the heading not free, lowering is refused when it
    // would reach 0.1 but allowed at -0.4, and raising is allowed even at -0.1. A zero rate counts
    // as no movement, free heading or not.
    struct Case
    {
        float rate, newPitch;
        bool headingFree, moves;
    } const pitch[] = {
        { 0.0f, -0.5f, true, false },
        { 0.17f, 0.1f, true, true },
        { 0.17f, 0.1f, false, false },
        { 0.17f, -0.4f, false, true },
        { -0.17f, -0.1f, false, true },
    };
    for (const Case& c : pitch)
        EXPECT_EQ(CMachineGun::PitchMoves(c.rate, c.newPitch, c.headingFree), c.moves)
            << c.rate << " " << c.newPitch << " " << c.headingFree;
    // The first argument is the pitch. With the heading not free the gun trains only when raised
    // far enough, and the last two cases put that limit between -0.33 and -0.34 radians.
    EXPECT_FALSE(CMachineGun::HeadingMoves(0.0f, false));
    EXPECT_TRUE(CMachineGun::HeadingMoves(0.0f, true));
    EXPECT_TRUE(CMachineGun::HeadingMoves(-0.34f, false));
    EXPECT_FALSE(CMachineGun::HeadingMoves(-0.33f, false));
}

TEST(MachineGunRules, EachGunTypeHasItsBarrelsAndItsSound)
{
    // Barrels follow from the type alone, while the sound needs the rate too: the single 20 mm
    // changes from 57 to 11 between rates 7 and 8, and a twin with no rate gets 4 instead of 58.
    struct Case
    {
        int32_t type;
        float rate;
        int32_t barrels, sound;
    } const cases[] = {
        { CSubControl::MG_SINGLE_20MM, 7.0f, 1, 57 },
        { CSubControl::MG_SINGLE_20MM, 8.0f, 1, 11 },
        { CSubControl::MG_TWIN_20MM, 8.0f, 2, 58 },
        { CSubControl::MG_OTHER_CALIBRE, 2.5f, 1, 59 },
        { CSubControl::MG_TWIN_20MM_TYPE_XXI, 8.0f, 2, 58 },
        { CSubControl::MG_TWIN_20MM, 0.0f, 2, 4 },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CMachineGun::BarrelCount(c.type), c.barrels) << c.type;
        EXPECT_EQ(CMachineGun::FiringSound(c.type, c.rate), c.sound) << c.type << " " << c.rate;
    }
}

class MachineGunTest : public kvtest::LookoutFixture
{
protected:
    void TearDown() override
    {
        if (m_pStation != nullptr)
            Close(m_pStation);
        // Comes after closing the station, so that nothing it leaves in the statics reaches the
        // next test.
        CMachineGun::ResetStatics();
        LookoutFixture::TearDown();
    }
    // A gun of the type on the boat's after platform, clear to fire over the
    // bow half (heading within 90 degrees of ahead).
    SWeapon* MountGun(int32_t type, float rate)
    {
        auto* gun = new SWeapon(31, m_pPlayer);
        m_pPlayer->AddSystem(gun);
        gun->m_fFiringRate = rate;
        gun->m_nNumFireArcs = 1;
        gun->m_afFireArcCentre[0] = 0.0f;
        gun->m_afFireArcHalfWidth[0] = PI / 2.0f;
        // The first gun mounted gets index 0 and the next index 1, so the order of MountGun calls
        // decides what the keys step through.
        CSubControl::SMachineGun& mount = g_pSubControl->m_aMGs[g_pSubControl->m_nMGCnt++];
        mount.pWeapon = gun;
        mount.nMountType = type;
        return gun;
    }
    CMachineGun& OpenGuns()
    {
        m_pStation = new CMachineGun(nullptr, &m_viewport, &m_camera);
        return Open(m_pStation);
    }
    CMachineGun* m_pStation = nullptr;
};

TEST_F(MachineGunTest, WithOneGunTheNextAndPreviousKeysKeepIt)
{
    MountGun(CSubControl::MG_SINGLE_20MM, 8.0f);
    CMachineGun& guns = OpenGuns();
    ASSERT_EQ(guns.m_nCurrent, 0);
    RObject* model = guns.m_aGuns[CSubControl::MG_SINGLE_20MM].pGun;
    ASSERT_NE(model, nullptr);
    RObject* boat = m_pPlayer->GetPhysicsObject()->GetRenderObject();
    EXPECT_EQ(model->GetParent(), boat);
    for (uint32_t key : { 51u, 52u }) {
        guns.DoKeyDown(key, false, false);
        EXPECT_EQ(guns.m_nCurrent, 0) << key;
        EXPECT_EQ(model->GetParent(), boat) << key;
        // First child and no sibling together prove that the model hangs on the boat exactly once
        // after each key.
        EXPECT_EQ(boat->GetFirstChild(), model) << "attached once";
        EXPECT_EQ(model->GetNextSibling(), nullptr);
    }
    Close(m_pStation);
    EXPECT_EQ(boat->GetFirstChild(), nullptr) << "the model left the boat";
}

TEST_F(MachineGunTest, ZZoomsTheTwentyMillimetreButNotTheThirtySeven)
{
    MountGun(CSubControl::MG_SINGLE_20MM, 8.0f);
    MountGun(CSubControl::MG_OTHER_CALIBRE, 2.5f);
    CMachineGun& guns = OpenGuns();
    guns.DoKeyDown(44, false, false);
    EXPECT_TRUE(guns.m_bZoom);
    // Key 52 steps to the next gun and 51 back to the previous one. The zoom set on the first gun
    // must not carry over.
    guns.DoKeyDown(52, false, false);
    EXPECT_EQ(guns.m_nCurrent, 1);
    EXPECT_FALSE(guns.m_bZoom) << "a new gun starts unzoomed";
    EXPECT_TRUE(guns.m_pTargetCircle->IsVisible()) << "the 37 mm's target circle";
    guns.DoKeyDown(44, false, false);
    EXPECT_FALSE(guns.m_bZoom);
    guns.DoKeyDown(51, false, false);
    EXPECT_EQ(guns.m_nCurrent, 0);
    EXPECT_FALSE(guns.m_pTargetCircle->IsVisible());
}

TEST_F(MachineGunTest, ALevelGunStopsAtTheBlindArcUntilItIsRaised)
{
    MountGun(CSubControl::MG_SINGLE_20MM, 8.0f);
    CMachineGun& guns = OpenGuns();
    // The arc ends at PI / 2, about 1.571. A frame of 0.2 s at 45 degrees a second adds 0.157, and
    // 1.5 + 0.157 = 1.657 lies beyond it.
    guns.m_fYaw = 1.5f;
    guns.m_fPitch = 0.0f;
    guns.DoKeyDown(205, false, false); // 45 degrees a second to starboard
    Frame(guns, 0.2f);
    EXPECT_FLOAT_EQ(guns.m_fYaw, 1.5f) << "the next step would enter the blind arc";
    // The key is still down, so the same step is tried again and only the pitch differs.
    guns.m_fPitch = -0.5f;
    Frame(guns, 0.2f);
    EXPECT_NEAR(guns.m_fYaw, 1.5f + 0.2f * PI / 4.0f, 1e-4f);
}

TEST_F(MachineGunTest, AGunWithoutARateOfFireStillRecoilsOverFourTenths)
{
    SWeapon* weapon = MountGun(CSubControl::MG_SINGLE_20MM, 0.0f);
    CMachineGun& guns = OpenGuns();
    CMachineGun::GunRecord& gun = guns.m_aGuns[CSubControl::MG_SINGLE_20MM];
    ASSERT_NE(gun.apBarrels[0], nullptr);
    m_world.SetNow(50.0);
    SLaunchRecord shot;
    shot.pWeapon = weapon;
    SWorldEvent event;
    event.m_nKind = WORLD_EVENT_WEAPON_FIRED;
    event.m_pOther = weapon;
    event.m_pPayload = &shot;
    guns.OnSimEvent(&event);
    EXPECT_FLOAT_EQ(CMachineGun::c_fShotRecoil, 0.4f);
    EXPECT_FLOAT_EQ(gun.afRecoilEnd[0], 50.4f);
    // Half way through the recoil from 50.0 to 50.4. The frame lasts 0 s, so the barrel's place
    // must come from the world's time.
    m_world.SetNow(50.2);
    Frame(guns, 0.0f);
    EXPECT_NEAR(gun.apBarrels[0]->GetPosition().z, gun.avRest[0].z - 0.05f, 1e-4f);
    // A barrel the gun does not have moves none.
    shot.uTube = 3;
    // Sent at 50.2. Had it restarted barrel 0, that recoil would last until 50.6 and the barrel
    // would still be off its rest at 50.5.
    guns.OnSimEvent(&event);
    m_world.SetNow(50.5);
    Frame(guns, 0.0f);
    EXPECT_NEAR(gun.apBarrels[0]->GetPosition().z, gun.avRest[0].z, 1e-6f);
    event.m_pPayload = nullptr; // the record's payload is the test's own
}

} // namespace
