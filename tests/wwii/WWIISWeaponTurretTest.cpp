// The war layer's gun mount: its class, its rate, its target, laying star
// shells, the hit model of the anti-aircraft guns and its saved block.
#include "support/ExpectFatal.h"
#include "support/GunFixture.h"
#include "support/MapProfile.h"

#include "systems/SAmmoStore.h"
#include "systems/SDamageControl.h"
#include "world/SEnviroMgr.h"
#include "wwii/WWIISDirectorTurret.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
// Multiplies an angle in degrees to give radians, so a sun at 30 in the table below is stored as
// about 0.524.
constexpr float kDeg = kPi / 180.0f;

// Adds to the gun fixture an anti-aircraft shell, aircraft as targets, a mount already engaging
// one of them, and a clock that tests move by hand.
class TurretTest : public kvtest::GunFixture
{
protected:
    // The hit model test puts a manager in this global, and the other tests leave it null, for
    // which delete does nothing. Clearing the pointer keeps the next test from reading a freed
    // manager.
    void TearDown() override
    {
        delete g_pEnviroMgr;
        g_pEnviroMgr = nullptr;
        GunFixture::TearDown();
    }
    // An anti-aircraft mount under director 3, engaging an aircraft.
    WWIISWeaponTurret* AntiAircraft(int guns, SUnit* target)
    {
        WWIISWeaponTurret* w = Mount(GUN_CLASS_ANTIAIRCRAFT, guns, m_flak);
        WWIISDirectorTurret* d = new WWIISDirectorTurret(43, m_ship, 3);
        m_ship->AddSystem(d);
        // The mount is handed to its director before it is given the target, so the engagement
        // begins with the director in place.
        d->AddWeapon(w);
        // This has to be an EXPECT: a fatal ASSERT returns without a value, which a helper
        // returning a pointer cannot do. A refused target therefore marks the test as failed, but
        // the mount is still returned.
        EXPECT_TRUE(w->SetTarget(ContactOn(target)));
        return w;
    }
    // The id names the unit in the world and in saved blocks, so tests that make several aircraft
    // give them different ids.
    SUnit* Aircraft(int32_t id, const RVector3& at, const RVector3& velocity)
    {
        SUnit* a = Ship(id, at, UNIT_CAT_AIRCRAFT);
        a->GetPhysicsObject()->SetVelocity(velocity);
        a->m_fRadarCrossSection = 3.0f; // signature class 2
        return a;
    }
    // Moves the clock and fires nothing by itself. The rounds due depend on the time passed, so
    // tests call this before FireBurst.
    void Later(float seconds) { m_world->SetNow(m_world->m_dClock + seconds); }

    // This initialiser runs while the fixture is being constructed, before SetUp, so Shell is
    // called here before any set-up step has been taken.
    WWIISShell* m_flak = Shell(2);
};

} // namespace

TEST_F(TurretTest, TheClassOfAMountComesFromItsNodeName)
{
    // Upper and lower case count alike and whatever follows the prefix is ignored, but a cut-off
    // prefix such as "Ma" or "A" gives class 0, as does an unknown or empty name.
    const struct
    {
        const char* node;
        int32_t gunClass;
    } cases[] = { { "Main1", 1 }, { "MAIN", 1 }, { "Sec2", 2 }, { "secondary", 2 }, { "Aa1", 3 },
        { "aA9", 3 }, { "MG2", 3 }, { "mg", 3 }, { "Turret1", 0 }, { "Ma", 0 }, { "A", 0 }, { "", 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(WWIISWeaponTurret::ClassOfNode(c.node), c.gunClass) << c.node;
    EXPECT_EQ(WWIISWeaponTurret::ClassOfNode(nullptr), 0);

    // The definition gives the rate of one gun: four guns of rate 2 fire 8.
    WWIISWeaponTurret* w = Mount(GUN_CLASS_NONE, 4, m_flak);
    // The mount was made with no class, and the name has to be in place before LoadDefinition, so
    // the class checked at the end can come from "Aa3".
    std::strcpy(w->GetSubObject()->m_szName, "Aa3");
    kvtest::MapProfile unit(std::map<std::string, std::string> {});
    w->m_fFiringRate = 2.0f; // as the mount's reader takes it from the definition
    kvtest::MapProfile system(std::map<std::string, std::string> { { "WEAPON/FiringRate", "2" } });
    w->LoadDefinition(&unit, "WEAPON1", &system);
    EXPECT_FLOAT_EQ(w->m_fFiringRate, 8.0f);
    EXPECT_EQ(w->m_nGunClass, GUN_CLASS_ANTIAIRCRAFT);
}

TEST_F(TurretTest, AMountOfFourGunsAtRateTwoFiresFourRoundsInEveryFiveSteps)
{
    SUnit* plane = Aircraft(5, RVector3(0, 500, 1000), RVector3(100, 0, 0));
    WWIISWeaponTurret* w = AntiAircraft(4, plane);
    // The rate here is that of the whole mount, 4 guns x 2 rounds a second, set directly because
    // no definition is loaded in this test.
    w->m_fFiringRate = 8.0f;
    std::vector<int> perStep;
    for (int i = 0; i < 50; ++i) {
        const uint16_t before = w->m_uShotsFired;
        Later(STEP);
        w->FireBurst();
        perStep.push_back(w->m_uShotsFired - before);
    }
    // At 8 rounds a second a step of 0.1 s earns 0.8 of a round, and the fraction is carried over.
    // The sums are 0.8, 1.6, 1.4, 1.2 and 1.0, which fire 0, 1, 1, 1 and 1 rounds and leave
    // nothing over. Dropping the fraction would keep the mount silent for good.
    EXPECT_EQ(std::vector<int>(perStep.begin(), perStep.begin() + 5), std::vector<int>({ 0, 1, 1, 1, 1 }));
    // 50 steps x 0.8 rounds = 40.
    EXPECT_EQ(w->m_uShotsFired, 40);
    // The rounds of all mounts are shown together, once the shared time
    // since the last showing exceeds 5 s.
    EXPECT_EQ(m_world->m_nGunRoundsPending, 40);
    // Puts the shared time past the 5 s limit directly, so the next burst that fires shows the
    // rounds. In 0.2 s the mount earns 1.6 rounds, enough for one shot.
    m_world->m_fGunEffectTime = 5.5f;
    Later(0.2f);
    m_world->DispatchEvents();
    w->FireBurst();
    EXPECT_EQ(m_world->m_nGunRoundsPending, 0);
    EXPECT_EQ(m_world->m_fGunEffectTime, 0.0f);
    EXPECT_THAT(Events(), ::testing::Contains(WORLD_EVENT_WEAPON_FIRED));
}

TEST_F(TurretTest, TheHitModelWeighsRangeSpeedHeightCrossingLightSizeAndCountermeasures)
{
    g_pEnviroMgr = new SEnviroMgr();
    // Most rows change one thing from the first, whose chance is 0.6, so the ratio shows the
    // factor: 2000 m of height gives 0.3, a half; low and fast gives 0.15, a quarter. The range
    // row has a distance of about 3041 m, past half of 5000 m, and takes the long chance of 0.2
    // instead.
    struct Case
    {
        const char* what;
        RVector3 at, velocity;
        float signature; // radar cross-section, dB
        // The first goes to the target's m_uECMType, the second to the mount's m_uWeaponKind. Mode
        // 0x20 lifts the low and fast row from 0.15 to 0.3.
        uint32_t ecm, mode;
        // Aiming true undoes the halving by countermeasures or by night, bringing 0.3 back to 0.6.
        // It does not help in mode 0x4, where the row stays at 0.3.
        bool trueAim;
        // Setting 6 halves the chance with the sun at -20 degrees but not at 0 degrees, so poor
        // visibility counts by night and not at dusk.
        int visibility;
        float sun; // degrees
        // The expected values run from 0.01 to 0.95. In the last row the factors of the other rows
        // would multiply to 0.2 x 0.25 x 0.85 x 0.5 x 0.5 x 0.5, about 0.005, so 0.01 is a floor
        // there.
        float p;
    };
    const RVector3 crossing(100, 0, 0);
    // Short air chance 0.6, long 0.2; short range 5000 m.
    const Case cases[] = {
        { "100 m/s crossing at 500 m in daylight", RVector3(0, 500, 500), crossing, 3.0f, 0, 0, false, 0,
            30.0f, 0.6f },
        { "head on", RVector3(0, 500, 500), RVector3(0, 0, -100), 3.0f, 0, 0, false, 0, 30.0f, 0.95f },
        { "beyond half the short range", RVector3(0, 500, 3000), crossing, 3.0f, 0, 0, false, 0, 30.0f,
            0.2f },
        { "2000 m high", RVector3(0, 2000, 500), crossing, 3.0f, 0, 0, false, 0, 30.0f, 0.3f },
        { "countermeasures", RVector3(0, 500, 500), crossing, 3.0f, 1, 0, false, 0, 30.0f, 0.3f },
        { "countermeasures, laid true", RVector3(0, 500, 500), crossing, 3.0f, 1, 0, true, 0, 30.0f, 0.6f },
        { "countermeasures, laid true, mode 4", RVector3(0, 500, 500), crossing, 3.0f, 1, 0x4, true, 0, 30.0f,
            0.3f },
        { "night, visibility 0.9", RVector3(0, 500, 706.5f), crossing, 3.0f, 0, 0, false, 6, -20.0f, 0.3f },
        { "night, laid true", RVector3(0, 500, 706.5f), crossing, 3.0f, 0, 0, true, 6, -20.0f, 0.6f },
        { "dusk, visibility 0.9", RVector3(0, 500, 706.5f), crossing, 3.0f, 0, 0, false, 6, 0.0f, 0.6f },
        { "a jet", RVector3(0, 500, 500), RVector3(600, 0, 0), 3.0f, 0, 0, false, 0, 30.0f, 0.27f },
        { "low and fast", RVector3(0, 20, 500), crossing, 3.0f, 0, 0, false, 0, 30.0f, 0.15f },
        { "low and fast, mode 0x20", RVector3(0, 20, 500), crossing, 3.0f, 0, 0x20, false, 0, 30.0f, 0.3f },
        { "mode 0x4 without true aim", RVector3(0, 500, 500), crossing, 3.0f, 0, 0x4, false, 0, 30.0f, 0.3f },
        { "mode 0x2", RVector3(0, 500, 500), crossing, 3.0f, 0, 0x2, false, 0, 30.0f, 0.6f },
        { "nearly still", RVector3(0, 500, 500), RVector3(3, 0, 0), 3.0f, 0, 0, false, 0, 30.0f, 0.95f },
        { "small signature", RVector3(0, 500, 500), crossing, -20.0f, 0, 0, false, 0, 30.0f, 0.51f },
        { "a sea skimmer at 0.01", RVector3(0, 20, 3000), crossing, -20.0f, 1, 0x4, false, 6, -20.0f, 0.01f },
    };
    // The aircraft of earlier rows stay in the world until TearDown, so the ids count up to keep
    // them apart.
    int id = 30;
    for (const Case& c : cases) {
        g_pEnviroMgr->m_nVisibility = c.visibility;
        g_pEnviroMgr->m_fSunAltitude = c.sun * kDeg;
        SUnit* plane = Aircraft(id++, c.at, c.velocity);
        plane->m_fRadarCrossSection = c.signature;
        plane->m_uECMType = c.ecm;
        WWIISWeaponTurret* w = AntiAircraft(1, plane);
        w->m_uWeaponKind = c.mode;
        if (c.trueAim)
            w->SetFlags(WEAPON_FLAG_TRUE_AIM);
        // The length of the position is the range only while the firing ship lies at the origin.
        EXPECT_NEAR(w->HitProbability(plane->GetPhysicsObject(), plane, (float)c.at.Length()), c.p, 1e-4f)
            << c.what;
    }
}

TEST_F(TurretTest, TheChanceOverTenSecondsIsSpreadOverTheSteps)
{
    // p = 0.6 over ten seconds: in a step of 0.1 s, q = 1 - 0.4^0.01 =
    // 0.0091211; 20000 bursts score about 182 hits.
    SUnit* plane = Aircraft(5, RVector3(0, 500, 500), RVector3(100, 0, 0));
    WWIISWeaponTurret* w = AntiAircraft(1, plane);
    // Two rounds fall due in a step of 0.1 s, so no burst is skipped for want of a whole round.
    // The chance is per step and not per round, or the hits would come to about twice as many.
    w->m_fFiringRate = 20.0f;
    ASSERT_NEAR(w->HitProbability(plane->GetPhysicsObject(), plane, (float)RVector3(0, 500, 500).Length()),
        0.6f, 1e-5f);
    // 0.4 is the chance of missing for the whole ten seconds, and a step is a hundredth of that
    // time. A hundred steps, each missed with chance 0.4^0.01, multiply back to 0.4.
    EXPECT_NEAR(1.0 - std::pow(0.4, 0.01), 0.0091211, 1e-7);
    int hits = 0;
    for (int i = 0; i < 20000; ++i) {
        Later(STEP);
        hits += w->FireBurst() ? 1 : 0;
    }
    // 20000 x 0.0091211 = 182.4. The standard deviation is about 13.4, so the margin of 45 is a
    // little over three of them: wide enough for chance, yet narrow enough to catch a wrong step
    // length.
    EXPECT_NEAR(hits, 182.4, 45.0);
    // A burst reports at most one hit, whatever number of rounds it fired, so the count of true
    // results has to equal the mount's own counter.
    EXPECT_EQ(w->m_uHitCount, hits);
    EXPECT_GT(plane->m_fDamage, 0.0f);
}

TEST_F(TurretTest, ABurstNeedsAMountAboveWaterAndATargetAliveAboveTheSeaWithinShortRange)
{
    struct Case
    {
        const char* what;
        RVector3 at;
        float ownHeight;
        float targetIntegrity;
        bool fires;
    };
    const Case cases[] = {
        { "in reach", RVector3(0, 500, 1000), 0.0f, 1.0f, true },
        { "beyond the short range", RVector3(0, 500, 5100), 0.0f, 1.0f, false },
        { "under the sea", RVector3(0, -20, 1000), 0.0f, 1.0f, false },
        { "destroyed", RVector3(0, 500, 1000), 0.0f, 0.0f, false },
        { "own hull submerged", RVector3(0, 500, 1000), -30.0f, 1.0f, false },
    };
    int id = 40;
    for (const Case& c : cases) {
        SUnit* plane = Aircraft(id++, c.at, RVector3(100, 0, 0));
        plane->m_fIntegrity = c.targetIntegrity;
        m_ship->GetPhysicsObject()->SetLocalPosition(RVector3(0, c.ownHeight, 0));
        // The helper expects SetTarget to succeed in all five rows, so it is the burst and not the
        // taking of the target that has to refuse.
        WWIISWeaponTurret* w = AntiAircraft(2, plane);
        w->m_fFiringRate = 8.0f;
        // One step would prove nothing, as 0.8 of a round fires no shot even in reach. Ten steps
        // earn 8 rounds.
        for (int i = 0; i < 10; ++i) {
            Later(STEP);
            w->FireBurst();
        }
        EXPECT_EQ(w->m_uShotsFired > 0, c.fires) << c.what;
    }
}

TEST_F(TurretTest, CountedBurstsSpendRoundsGunByGunThenReloadFromTheStore)
{
    SUnit* plane = Aircraft(5, RVector3(0, 500, 1000), RVector3(100, 0, 0));
    WWIISWeaponTurret* w = AntiAircraft(2, plane);
    // With this flag set the shots are taken from the guns' rounds, so the counts below can
    // change.
    w->SetFlags(WEAPON_FLAG_COUNT_AMMO);
    w->m_fFiringRate = 10.0f;
    w->m_aGunStateCells[0].m_nRounds = 3;
    w->m_aGunStateCells[1].m_nRounds = 2;
    // The store is not added to the ship, so the test owns it. It is detached from the mount
    // before it is deleted at the end.
    SAmmoStore* store = new SAmmoStore();
    store->AddCell(m_flak, 20, 1);
    w->SetAmmoStore(store);
    // Two rounds from the first gun, one from the second; then every gun
    // takes a magazine while the store has one.
    Later(0.3f);
    // 0.3 s at 10 rounds a second makes three rounds, dealt to the guns in turn: first, second,
    // first. That takes 3 and 2 down to 1 and 1.
    w->FireBurst();
    EXPECT_EQ(w->m_aGunStateCells[0].m_nRounds, 1);
    EXPECT_EQ(w->m_aGunStateCells[1].m_nRounds, 1);
    Later(0.1f);
    w->FireBurst();
    EXPECT_EQ(w->m_aGunStateCells[0].m_nRounds, 20);
    EXPECT_EQ(w->m_aGunStateCells[1].m_nRounds, 20);
    EXPECT_EQ(store->m_aAmmoStoreCells[0].m_nCount, 0);
    // Without a store the guns are emptied.
    w->SetAmmoStore(nullptr);
    for (SGunStateCell& g : w->m_aGunStateCells)
        g.m_nRounds = 1;
    Later(0.1f);
    w->FireBurst();
    EXPECT_EQ(w->m_aGunStateCells[0].m_nRounds, 0);
    EXPECT_EQ(w->GetReadyGuns(), 0);
    delete store;
}

TEST_F(TurretTest, AStarShellIsLaid300MetresBeyondAndItsFuseAltitudeAbove)
{
    WWIISShell* star = Shell(5);
    star->m_fFuseAltitude = 350.0f;
    WWIISWeaponTurret* lit = Mount(GUN_CLASS_MAIN, 1, star);
    WWIISWeaponTurret* plain = Mount(GUN_CLASS_MAIN, 1, Shell(3));
    // The first mount is given the target itself, 3000 m off at height 0. The second is given the
    // point where the star shell should burst, 3000 + 300 m off and 350 m up, so equal laying
    // proves the offsets.
    lit->AimAt(0.3f, 3000.0f, 0.0f, 0.0f, 0.0f);
    plain->AimAt(0.3f, 3300.0f, 350.0f, 0.0f, 0.0f);
    EXPECT_EQ(lit->m_nLastShellType, 5);
    EXPECT_FLOAT_EQ(lit->m_fOrderedElevation, plain->m_fOrderedElevation);
    EXPECT_FLOAT_EQ(lit->m_fOrderedTrain, plain->m_fOrderedTrain);
    EXPECT_TRUE(lit->GetFlags() & WEAPON_FLAG_HAS_SOLUTION);
    // Loading high explosive in its place lays the same solution anew,
    // without the offsets.
    lit->m_aGunStateCells[0].m_pLoaded = m_shells.back().get();
    // The arguments are those of the first call and only the loaded shell differs, so the change
    // of shell type alone has to bring a new solution. The shell taken from the end of m_shells is
    // the type 3 one, the last made; another made after it would break this.
    lit->AimAt(0.3f, 3000.0f, 0.0f, 0.0f, 0.0f);
    plain->AimAt(0.3f, 3000.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(lit->m_nLastShellType, 3);
    EXPECT_FLOAT_EQ(lit->m_fOrderedElevation, plain->m_fOrderedElevation);
    // Out of reach: the flag, and the guns keep their laying.
    const float laid = lit->m_fOrderedElevation;
    lit->AimAt(0.3f, 90000.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(lit->GetFlags() & WEAPON_FLAG_NO_SOLUTION);
    EXPECT_FLOAT_EQ(lit->m_fOrderedElevation, laid);
}

TEST_F(TurretTest, TargetsAreTakenDroppedAndCheckedAgainstThePlot)
{
    SUnit* plane = Aircraft(5, RVector3(0, 500, 1000), RVector3(100, 0, 0));
    SContact* c = ContactOn(plane);
    WWIISWeaponTurret* main = Mount(GUN_CLASS_MAIN, 1, Shell(3));
    WWIISWeaponTurret* flak = Mount(GUN_CLASS_ANTIAIRCRAFT, 1, m_flak);
    main->SetFlags(WEAPON_FLAG_HAS_SOLUTION);
    EXPECT_TRUE(main->SetTarget(c));
    EXPECT_FALSE(main->GetFlags() & WEAPON_FLAG_HAS_SOLUTION);
    // A new target starts an anti-aircraft burst from now.
    Later(3.0f);
    EXPECT_TRUE(flak->SetTarget(c));
    // Without this restart the 3 s before the engagement would count as firing time, and the first
    // burst would let off all their rounds at once.
    EXPECT_FLOAT_EQ(flak->m_fLastFireTime, m_world->GetTime());
    // A destroyed contact is dropped by the anti-aircraft mount only.
    c->m_uFlags |= CONTACT_DESTROYED;
    EXPECT_TRUE(main->CheckTarget());
    EXPECT_FALSE(flak->CheckTarget());
    EXPECT_EQ(flak->GetTargetContact(), nullptr);
    // Another contact is not the mount's to drop; none drops its own.
    EXPECT_FALSE(main->DropTarget(ContactOn(Aircraft(6, RVector3(0, 500, 2000), RVector3()))));
    EXPECT_TRUE(main->DropTarget(nullptr));
    EXPECT_EQ(main->GetTargetContact(), nullptr);
    main->SetFlags(WEAPON_FLAG_NO_SOLUTION);
    EXPECT_TRUE(main->SetTarget(nullptr));
    // Taking no target is a success, and it clears the mark left by a target out of reach.
    EXPECT_FALSE(main->GetFlags() & WEAPON_FLAG_NO_SOLUTION);
    // A mount that is not working takes no target.
    main->ClearFlags(SYSTEM_FLAG_ON);
    EXPECT_FALSE(main->SetTarget(c));
}

TEST_F(TurretTest, ADeckGunIsNotRepairedUnderWater)
{
    WWIISWeaponTurret* w = Mount(GUN_CLASS_MAIN, 1, Shell(3));
    m_ship->AddSystem(new SDamageControl(m_ship));
    w->m_uCrewNeeded = 1;
    w->m_fRepairRate = 0.01f;
    w->m_fDamageControlShare = 1.0f;
    // The surfaced pass is the control: it shows that crew, rate and share suffice for a repair,
    // so the submerged pass can fail only because of the water. The condition is put back to 0.5
    // in both.
    for (float depth : { -30.0f, 0.0f }) {
        m_ship->GetPhysicsObject()->SetLocalPosition(RVector3(0, depth, 0));
        w->SetCondition(0.5f);
        w->Repair(10.0f);
        EXPECT_EQ(w->GetCondition() > 0.5f, depth == 0.0f) << depth;
    }
}

TEST_F(TurretTest, ASalvoWithADelayIsAnInternalError)
{
    WWIISWeaponTurret* w = Mount(GUN_CLASS_MAIN, 2, Shell(3));
    w->FireSalvo(2, 0.0f);
    EXPECT_EQ(w->m_aGunStateCells[0].m_uState & GUN_STATE_FIRE, GUN_STATE_FIRE);
    // The text has to match the condition that the fatal error reports, so rewording that check in
    // FireSalvo means changing it here too.
    EXPECT_FATAL(w->FireSalvo(1, 0.5f), "rDelay != 0.0f");
}

TEST_F(TurretTest, TheSavedBlockNamesTheTargetByItsUnitAndIsRefusedWhenItNamesNothing)
{
    SUnit* plane = Aircraft(5, RVector3(0, 500, 1000), RVector3(100, 0, 0));
    WWIISWeaponTurret* w = Mount(GUN_CLASS_ANTIAIRCRAFT, 1, m_flak);
    w->SetTarget(ContactOn(plane));
    // Set directly, so that the block holds a known shell type without the mount being aimed
    // first.
    w->m_nLastShellType = 2;
    const std::vector<uint8_t> block = StoreBytes(w);
    const size_t n = block.size();
    // The contact's unit id, the body's (none) and the size word close it.
    EXPECT_EQ(block[n - 9], 5);
    // The block ends in four-byte words with the low byte last: the size word ends at n - 1, the
    // body's id at n - 5, the contact's id at n - 9 and the last shell type at n - 13.
    EXPECT_EQ(block[n - 13], 2);
    WWIISWeaponTurret* back = Mount(GUN_CLASS_NONE, 1, m_flak);
    ASSERT_TRUE(LoadBytes(back, block));
    // The same pointer is expected, not an equal contact: the saved unit id is looked up again
    // among the contacts the ship holds.
    EXPECT_EQ(back->GetTargetContact(), w->GetTargetContact());
    EXPECT_EQ(back->m_nLastShellType, 2);
    EXPECT_EQ(back->m_nGunClass, GUN_CLASS_ANTIAIRCRAFT);

    struct Case
    {
        const char* what;
        size_t at;
        uint8_t value;
    };
    const Case cases[] = {
        { "a contact of a unit the plot does not hold", n - 9, 9 },
        { "a body of a unit the world does not hold", n - 5, 77 },
        { "a wrong size word", n - 1, 0 },
    };
    for (const Case& c : cases) {
        // A fresh copy in each pass, so a block carries one wrong byte and the refusal can be put
        // down to it.
        std::vector<uint8_t> bad = block;
        bad[c.at] = c.value;
        WWIISWeaponTurret* refused = Mount(GUN_CLASS_NONE, 1, m_flak);
        EXPECT_FALSE(LoadBytes(refused, bad)) << c.what;
        // A refused block must not leave a target half set: in the second row the contact's id is
        // good and only the body's is wrong, yet both have to end as null.
        EXPECT_EQ(refused->GetTargetContact(), nullptr) << c.what;
        EXPECT_EQ(refused->GetTargetBody(), nullptr) << c.what;
    }
}
