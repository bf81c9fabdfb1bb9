// Torpedo tubes: the settings the torpedoes take with them, the fire check,
// the tubes' arcs, salvos fanned about the ordered course, the boat's
// loading queue serving one tube at a time, the run-time countdown and the
// tubes' block.
#include "support/ExpectFatal.h"
#include "support/ScenarioWorld.h"
#include "support/ScratchFolder.h"

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "world/SObject.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISUnitVessel.h"
#include "wwii/WWIISWeaponTorpedo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

constexpr float c_fPi = 3.14159265f;

class Tubes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSideInfo();
        m_world = new kvtest::AIWorld();
        // A war world whose player has neither limited ammunition nor
        // realistic reloads.
        m_world->m_nFlags |= 0x10;
        m_world->m_nFlags &= ~(uint32_t)(WORLD_FEATURE_LIMITED_AMMO | WORLD_FEATURE_REAL_RELOADS);
        m_torpedoUnit = new WWIISUnitOrdnance(UNIT_TYPE_ORDNANCE_TORPEDO, 0, "G7e", "G7e");
        const float speeds[3] = { 15.0f, 20.0f, 25.0f }, ranges[3] = { 15000.0f, 8000.0f, 6000.0f };
        for (int i = 0; i < 3; ++i) {
            m_torpedoUnit->m_afSpeeds[i] = speeds[i];
            m_torpedoUnit->m_afRanges[i] = ranges[i];
        }
        m_torpedoUnit->m_fMaxGyroAngle = 1.5707964f;
        m_torpedo = new WWIISTorpedo(6, 2, "G7e", "G7e", m_torpedoUnit);
        m_world->AddAmmoProto(m_torpedo);
    }
    void TearDown() override { delete m_world; }

    // A boat (or ship) in the world with one store of eight torpedoes.
    WWIISUnitVessel* Boat(uint32_t category = UNIT_CAT_SUBMARINE, bool player = true)
    {
        WWIISUnitVessel* boat = new WWIISUnitVessel(category, 7 + m_world->GetUnitCount(), "U", "U");
        boat->m_uType = category;
        if (player)
            boat->SetControlFlags(UNIT_CTRL_HUMAN);
        m_world->AddUnit(boat);
        m_store = new WWIISAmmoStore(44, boat);
        SAmmoStoreCell& cell = m_store->m_aAmmoStoreCells[0];
        cell.m_pAmmoProto = m_torpedo;
        cell.m_nMagazineSize = 1;
        cell.m_nCount = 8;
        m_store->m_nNumAmmoStoreCells = 1;
        boat->AddSystem(m_store);
        return boat;
    }
    // Tubes whose crew needs 120 s a tube at its crew-rated rate.
    WWIISWeaponTorpedo* Set(SUnit* boat, int tubes)
    {
        WWIISWeaponTorpedo* w = new WWIISWeaponTorpedo(boat);
        w->m_nNumGuns = tubes;
        w->AttachToNode(nullptr);
        w->SetAmmoStore(m_store);
        w->AddAmmoInfo(m_torpedo, 1);
        w->m_fCrewRating = 1.0f;
        w->m_fGunLoadRate = 1.0f / 120.0f;
        boat->AddSystem(w);
        return w;
    }
    // A tube with its torpedo in, ready.
    static void Ready(WWIISWeaponTorpedo* w, int tube, SProjectile* torpedo)
    {
        SGunStateCell& g = w->m_aGunStateCells[(size_t)tube];
        g.m_fLoad = 1.0f;
        g.m_nRounds = 1;
        g.m_pLoaded = torpedo;
        g.m_uAmmoId = torpedo->GetKey();
        ++w->m_nReadyGuns;
    }
    int Order(WWIISWeaponTorpedo* w, int tube) { return w->StartLoading(tube, m_torpedo->GetKey(), Cell()); }
    SAmmoStoreCell* Cell() { return &m_store->m_aAmmoStoreCells[0]; }
    static void Run(WWIISWeaponTorpedo* w, float seconds)
    {
        for (float t = 0.0f; t < seconds - 0.25f; t += 0.5f)
            w->UpdateReload(0.5f);
    }

    kvtest::AIWorld* m_world = nullptr;
    WWIISUnitOrdnance* m_torpedoUnit = nullptr;
    WWIISTorpedo* m_torpedo = nullptr;
    WWIISAmmoStore* m_store = nullptr;
};

} // namespace

// The boat's crew loads one tube after the other, in the order given: each
// takes 120 s without realistic reloads, so the second is ready after 240 s;
// the estimate counts the tubes ahead in the queue.
TEST_F(Tubes, ABoatLoadsItsTubesOneAtATimeThroughTheQueue)
{
    SUnit* boat = Boat();
    WWIISWeaponTorpedo* w = Set(boat, 4);
    // The crew-rated rate would fill a tube in 12 s: the queue ignores it.
    w->m_fGunLoadRate = 10.0f / 120.0f;
    ASSERT_EQ(0, Order(w, 1));
    ASSERT_EQ(0, Order(w, 0));
    EXPECT_NEAR(12.0f, w->GetTimeToLoad(1), 1e-3f);
    EXPECT_NEAR(24.0f, w->GetTimeToLoad(0), 1e-3f);
    const struct
    {
        float until;
        float load1, load0;
        int ready;
    } steps[] = {
        { 60.0f, 0.5f, 0.0f, 0 },
        { 119.0f, 119.0f / 120.0f, 0.0f, 0 },
        { 121.0f, 1.0f, 1.0f / 120.0f, 1 },
        { 180.0f, 1.0f, 0.5f, 1 },
        { 239.0f, 1.0f, 119.0f / 120.0f, 1 },
        { 241.0f, 1.0f, 1.0f, 2 },
    };
    float now = 0.0f;
    for (const auto& s : steps) {
        Run(w, s.until - now);
        now = s.until;
        // Within a step of the crew's work.
        EXPECT_NEAR(s.load1, w->m_aGunStateCells[1].m_fLoad, 5e-3f) << s.until;
        EXPECT_NEAR(s.load0, w->m_aGunStateCells[0].m_fLoad, 5e-3f) << s.until;
        EXPECT_EQ(s.ready, w->GetReadyGuns()) << s.until;
    }
    EXPECT_EQ(m_torpedo, w->m_aGunStateCells[0].m_pLoaded);
    EXPECT_EQ(1, w->m_aGunStateCells[0].m_nRounds);
    EXPECT_TRUE(m_store->GetLoadQueue().IsEmpty());
    // Tubes of a second set on the same store wait behind them too.
    WWIISWeaponTorpedo* stern = Set(boat, 1);
    ASSERT_EQ(0, Order(w, 2));
    ASSERT_EQ(0, Order(stern, 0));
    Run(w, 60.0f);
    Run(stern, 60.0f);
    EXPECT_NEAR(0.0f, stern->m_aGunStateCells[0].m_fLoad, 1e-6f);
    // The bow tube's crew-rated 6 s still to go, then the stern tube's 120 s.
    EXPECT_NEAR(6.0f + 120.0f, stern->GetTimeToLoad(0), 0.1f);
}

// Without the boat's queue (a surface ship, or a world that is not the
// war's) every tube loads at once at the crew-rated rate; a quiet boat's
// crew does not load at all.
TEST_F(Tubes, WithoutTheQueueEveryTubeLoadsAtOnce)
{
    SUnit* ship = Boat(UNIT_CAT_SHIP, false);
    WWIISWeaponTorpedo* w = Set(ship, 2);
    ASSERT_EQ(0, Order(w, 0));
    ASSERT_EQ(0, Order(w, 1));
    Run(w, 121.0f);
    EXPECT_EQ(2, w->GetReadyGuns());
    EXPECT_TRUE(m_store->GetLoadQueue().IsEmpty());

    SUnit* boat = Boat();
    WWIISWeaponTorpedo* quiet = Set(boat, 1);
    boat->m_bQuietRunning = true;
    ASSERT_EQ(0, Order(quiet, 0));
    Run(quiet, 200.0f);
    EXPECT_EQ(0.0f, quiet->m_aGunStateCells[0].m_fLoad);
    boat->m_bQuietRunning = false;
    Run(quiet, 121.0f);
    EXPECT_EQ(1, quiet->GetReadyGuns());
}

// Six tubes of one store may wait; a seventh order is refused and changes
// nothing, as is an unload order then; the same tube ordered again keeps
// its one place.
TEST_F(Tubes, TheQueueHoldsSixTubes)
{
    SUnit* boat = Boat();
    WWIISWeaponTorpedo* bow = Set(boat, 4);
    WWIISWeaponTorpedo* beam = Set(boat, 4);
    for (int tube = 0; tube < 4; ++tube)
        ASSERT_EQ(0, Order(bow, tube));
    ASSERT_EQ(0, Order(beam, 0));
    ASSERT_EQ(0, Order(beam, 1));
    EXPECT_EQ(0, Order(bow, 0));
    EXPECT_EQ(6, m_store->GetLoadQueue().Count());
    EXPECT_EQ(1, Order(beam, 2));
    EXPECT_EQ(0u, beam->m_aGunStateCells[2].m_uState);
    Ready(beam, 3, m_torpedo);
    EXPECT_EQ(1, beam->StartUnloading(3));
    EXPECT_EQ(1.0f, beam->m_aGunStateCells[3].m_fLoad);
    EXPECT_EQ(1, beam->GetReadyGuns());
    // An empty tube is unloaded at once, queue or not.
    EXPECT_EQ(0, beam->StartUnloading(2));
}

// A loaded tube ordered to unload and then to load keeps one place: it
// empties first, its torpedo going back to the store when ammunition is
// counted, and then loads.
TEST_F(Tubes, UnloadingThenLoadingOneTube)
{
    SUnit* boat = Boat(UNIT_CAT_SUBMARINE, false);
    WWIISWeaponTorpedo* w = Set(boat, 2);
    w->SetFlags(WEAPON_FLAG_COUNT_AMMO);
    Ready(w, 0, m_torpedo);
    ASSERT_EQ(0, w->Unload(0));
    ASSERT_EQ(0, Order(w, 0));
    // One load was taken for the new torpedo.
    EXPECT_EQ(7, Cell()->m_nCount);
    EXPECT_EQ(1, m_store->GetLoadQueue().Count());
    EXPECT_EQ(0, w->GetReadyGuns());
    // At the crew-rated rate: 120 s out, 120 s in.
    EXPECT_NEAR(240.0f, w->GetTimeToLoad(0), 1e-2f);
    Run(w, 121.0f);
    EXPECT_NEAR(0.0f, w->m_aGunStateCells[0].m_fLoad, 1e-2f);
    EXPECT_EQ(8, Cell()->m_nCount);
    EXPECT_EQ(1, m_store->GetLoadQueue().Count());
    Run(w, 121.0f);
    EXPECT_EQ(1.0f, w->m_aGunStateCells[0].m_fLoad);
    EXPECT_EQ(1, w->GetReadyGuns());
    EXPECT_TRUE(m_store->GetLoadQueue().IsEmpty());
}

// A crew without a load rate never loads: the estimate says so.
TEST_F(Tubes, NoLoadRateMeansNeverLoaded)
{
    WWIISWeaponTorpedo* w = Set(Boat(), 1);
    w->m_fGunLoadRate = 0.0f;
    EXPECT_EQ(0.0f, w->GetTimeToLoad(0));
    ASSERT_EQ(0, Order(w, 0));
    EXPECT_EQ(-1.0f, w->GetTimeToLoad(0));
}

// The fire check: enough ready tubes whose torpedoes can turn to the
// course, the tubes laid and working, and a boat no deeper than its launch
// depth.
TEST_F(Tubes, WhenTheTubesMayFire)
{
    WWIISUnitVessel* boat = Boat();
    WWIISWeaponTorpedo* w = Set(boat, 2);
    Ready(w, 0, m_torpedo);
    const struct
    {
        float depth, gyro;
        int count;
        uint32_t flags;
        bool fires;
    } cases[] = {
        { 0.0f, 0.3f, -1, 0, true },
        { 0.0f, 0.3f, 1, 0, true },
        { 0.0f, 0.3f, 2, 0, false },
        { 20.0f, 0.3f, 1, 0, true },
        { 25.0f, 0.3f, 1, 0, false },
        // Across north the short way round: 1.5 rad to port.
        { 0.0f, 2.0f * c_fPi - 1.5f, 1, 0, true },
        { 0.0f, 1.6f, 1, 0, false },
        { 0.0f, 0.3f, 1, WEAPON_FLAG_TRAINING, false },
        { 0.0f, 0.3f, 1, WEAPON_FLAG_NO_SOLUTION, false },
    };
    for (const auto& c : cases) {
        boat->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -c.depth, 0.0f));
        boat->GetPhysicsObject()->UpdateLocal();
        w->m_Settings.fGyro = c.gyro;
        w->SetFlags(c.flags);
        EXPECT_EQ(c.fires, w->CanFire(c.count)) << c.depth << " " << c.gyro << " " << c.count;
        w->ClearFlags(c.flags);
    }
    // A tube still loading is not ready.
    w->m_aGunStateCells[0].m_fLoad = 0.99f;
    EXPECT_FALSE(w->CanFire(-1));
}

// The settings: depth never above 1 m, speed snapped to the loaded
// torpedo's speeds and written to it, nothing while firing.
TEST_F(Tubes, SettingsAndSpeeds)
{
    WWIISWeaponTorpedo* w = Set(Boat(), 2);
    w->m_nCurrentTube = 1;
    // An empty tube takes the speed as given and has no range.
    w->SetFiringSettings(0.5f, 21.0f, 1.0f);
    EXPECT_EQ(1.0f, w->GetDepth());
    EXPECT_EQ(21.0f, w->GetSpeed());
    EXPECT_EQ(1.0f, w->GetGyro());
    EXPECT_EQ(0.0f, w->GetRangeAtSpeed(20.0f));
    EXPECT_EQ(0.0f, w->GetMaxGyroAngle(1));
    Ready(w, 1, m_torpedo);
    const struct
    {
        float asked, speed, range;
    } speeds[] = { { 21.0f, 20.0f, 8000.0f }, { 24.0f, 25.0f, 6000.0f }, { 5.0f, 15.0f, 15000.0f } };
    for (const auto& s : speeds) {
        w->SetFiringSettings(3.0f, s.asked, 0.2f);
        EXPECT_EQ(s.speed, w->GetSpeed()) << s.asked;
        EXPECT_EQ(s.speed, m_torpedo->m_fSpeed) << s.asked;
        EXPECT_EQ(s.range, w->GetRangeAtSpeed(s.asked)) << s.asked;
    }
    EXPECT_FLOAT_EQ(1.5707964f, w->GetMaxGyroAngle(1));
    w->SetFlags(WEAPON_FLAG_FIRE_REQUESTED);
    w->SetFiringSettings(9.0f, 20.0f, 2.0f);
    EXPECT_EQ(3.0f, w->GetDepth());
    EXPECT_EQ(15.0f, w->GetSpeed());
    EXPECT_EQ(0.2f, w->GetGyro());
    // The director's speed is taken while firing too.
    w->SetSpeed(19.0f);
    EXPECT_EQ(20.0f, w->GetSpeed());
    // Pattern settings go to the torpedo in the tube.
    w->SetRunRange(2500.0f);
    w->SetPatternLength(400.0f);
    w->SetTurnDiameter(80.0f);
    w->SetTurnSide(false);
    EXPECT_EQ(2500.0f, m_torpedo->m_fRunRange);
    EXPECT_EQ(400.0f, m_torpedo->m_fPatternLength);
    EXPECT_EQ(80.0f, m_torpedo->m_fTurnDiameter);
    EXPECT_EQ(0u, m_torpedo->m_uFlags & 0x2000u);
    w->SetTurnSide(true);
    EXPECT_EQ(0x2000u, m_torpedo->m_uFlags & 0x2000u);
}

// Speed settings by index step down past speeds the torpedo lacks; the AI's
// settings are clamped to the table; an index outside it is an internal
// error.
TEST_F(Tubes, SpeedByIndex)
{
    WWIISWeaponTorpedo* w = Set(Boat(), 1);
    Ready(w, 0, m_torpedo);
    const struct
    {
        float third, second;
        int index;
        float speed;
    } cases[] = {
        { 25.0f, 20.0f, 2, 25.0f },
        { 0.0f, 20.0f, 2, 20.0f },
        { 0.0f, 0.0f, 2, 15.0f },
        { 25.0f, 20.0f, 0, 15.0f },
    };
    for (const auto& c : cases) {
        m_torpedoUnit->m_afSpeeds[2] = c.third;
        m_torpedoUnit->m_afSpeeds[1] = c.second;
        w->SelectSpeedIndex(c.index);
        EXPECT_EQ(c.speed, w->GetSpeed()) << c.index << " " << c.third;
        EXPECT_EQ(c.speed, m_torpedo->m_fSpeed);
    }
    m_torpedoUnit->m_afSpeeds[1] = 20.0f;
    m_torpedoUnit->m_afSpeeds[2] = 25.0f;
    for (int setting : { 7, -3 }) {
        w->SetSpeedSetting(setting);
        EXPECT_EQ(setting > 0 ? 25.0f : 15.0f, w->GetTorpedoSpeed());
        EXPECT_EQ(setting > 0 ? 6000.0f : 15000.0f, w->GetRunRange(w->GetTorpedoSpeed()));
    }
    EXPECT_FATAL(w->SelectSpeedIndex(3), "i<0 || i>=eMAX_RANGESPEEDS");
}

// An angle inside an arc stands; else the nearer end of the nearest arc
// (the ends scaled).
TEST_F(Tubes, AnglesClampToTheArcs)
{
    WWIISWeaponTorpedo* w = Set(Boat(), 1);
    const struct
    {
        int arcs;
        float centre[2], half[2];
        float angle, scale, clamped;
    } cases[] = {
        { 1, { 0.0f, 0.0f }, { 0.0f, 0.0f }, 0.4f, 1.0f, 0.0f },
        { 1, { 0.0f, 0.0f }, { 0.5f, 0.0f }, 0.4f, 1.0f, 0.4f },
        { 1, { 0.0f, 0.0f }, { 0.5f, 0.0f }, 0.7f, 1.0f, 0.5f },
        { 1, { 0.0f, 0.0f }, { 0.5f, 0.0f }, -0.7f, 0.9f, -0.45f },
        { 1, { 1.5708f, 0.0f }, { 0.5f, 0.0f }, 1.5708f, 1.0f, 1.5708f },
        // Round the stern: inside the short way round.
        { 1, { c_fPi, 0.0f }, { 0.2f, 0.0f }, -3.0f, 1.0f, -3.0f },
        { 2, { 1.5708f, -1.5708f }, { 0.5f, 0.5f }, -0.5f, 1.0f, -1.0708f },
        { 2, { 1.5708f, -1.5708f }, { 0.5f, 0.5f }, 0.2f, 1.0f, 1.0708f },
        // An arc over the stern: its upper end lies past it, to port.
        { 1, { 2.5f, 0.0f }, { 1.0f, 0.0f }, -1.25f, 1.0f, 3.5f - 2.0f * c_fPi },
        { 0, { 0.0f, 0.0f }, { 0.0f, 0.0f }, 2.5f, 1.0f, 2.5f },
    };
    for (const auto& c : cases) {
        w->m_nNumFireArcs = c.arcs;
        for (int i = 0; i < 2; ++i) {
            w->m_afFireArcCentre[i] = c.centre[i];
            w->m_afFireArcHalfWidth[i] = c.half[i];
        }
        EXPECT_NEAR(c.clamped, w->ClampToArcs(c.angle, c.scale), 1e-4f) << c.arcs << " " << c.angle;
        EXPECT_NEAR(c.clamped, w->GetGyroAngle(c.angle, c.scale), 1e-4f);
    }
}

// A salvo of three with a spread of 0.05 rad on a course of 1.0 rad leaves
// at 0.95, 1.00 and 1.05, the first at once, the others as the firing rate
// allows, each torpedo a unit of the world; a salvo the tubes refuse leaves
// the course alone.
TEST_F(Tubes, ASalvoFansAboutTheOrderedCourse)
{
    WWIISWeaponTorpedo* w = Set(Boat(), 4);
    w->m_fFiringRate = 1.0f;
    for (int tube = 0; tube < 3; ++tube)
        Ready(w, tube, m_torpedo);
    w->SetFiringSettings(2.0f, 20.0f, 1.0f);
    w->SetSpread(0.05f);
    const int units = m_world->GetUnitCount();
    w->FireSalvo(4, 0.0f);
    EXPECT_FALSE(w->HasProjectilesInFlight());
    EXPECT_EQ(1.0f, w->GetGyro());
    w->FireSalvo(3, 0.0f);
    ASSERT_EQ(1u, w->m_aInFlight.size());
    for (int step = 0; step < 4; ++step)
        w->UpdateFiring(1.0f);
    ASSERT_EQ(3u, w->m_aInFlight.size());
    const float expected[3] = { 0.95f, 1.0f, 1.05f };
    for (int i = 0; i < 3; ++i) {
        WWIISTorpedo* t = dynamic_cast<WWIISTorpedo*>(w->m_aInFlight[(size_t)i]);
        ASSERT_NE(nullptr, t);
        SObject* body = dynamic_cast<SObject*>(t->GetBody());
        ASSERT_NE(nullptr, body);
        EXPECT_NEAR(expected[i], body->m_fHeldHeading, 1e-5f) << i;
        EXPECT_EQ(20.0f, t->m_fSpeed);
    }
    EXPECT_EQ(units + 3, m_world->GetUnitCount());
    EXPECT_EQ(0, w->GetReadyGuns());
}

// The torpedoes a tube set launched run out their time: the weapon counts
// down the time since its last update and finishes a torpedo at 0.
TEST_F(Tubes, RunningTorpedoesRunOutTheirTime)
{
    WWIISWeaponTorpedo* w = Set(Boat(), 1);
    WWIISTorpedo* running = new WWIISTorpedo();
    running->m_uType = 6;
    running->m_fRunTimeLeft = 10.0f;
    w->Launch(running);
    w->m_dLastUpdate = 0.0;
    m_world->SetClock(4.0);
    w->Update(0.0f);
    EXPECT_NEAR(6.0f, running->m_fRunTimeLeft, 1e-4f);
    EXPECT_FALSE(running->IsFinished());
    m_world->SetClock(10.0);
    w->Update(0.0f);
    EXPECT_TRUE(running->IsFinished());
}

// The block: the gun weapon's block, the eight settings and a size word 33
// bytes beyond it; a block with settings that are no numbers, or a size
// that does not match, is refused and leaves the tubes empty.
TEST_F(Tubes, TheBlockCarriesTheSettings)
{
    kvtest::ScratchFolder folder;
    SUnit* boat = Boat();
    WWIISWeaponTorpedo* w = Set(boat, 2);
    Ready(w, 0, m_torpedo);
    w->SetFiringSettings(4.0f, 20.0f, 0.7f);
    w->SetSpread(0.03f);
    w->SetRunRange(2000.0f);
    w->SetPatternLength(300.0f);
    w->SetTurnDiameter(90.0f);
    w->SetTurnSide(false);
    int gunBytes = 0, bytes = 0;
    {
        PFile f(folder.Path(), "gun.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        gunBytes = w->SWeapon::Store(&f);
    }
    {
        PFile f(folder.Path(), "tubes.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        bytes = w->Store(&f);
    }
    EXPECT_EQ(gunBytes + 33, bytes);
    const std::vector<uint8_t> saved = folder.ReadBytes("tubes.bin");
    ASSERT_EQ((size_t)bytes, saved.size());

    auto load = [&](const std::vector<uint8_t>& block, WWIISWeaponTorpedo* into) {
        folder.Write("in.bin", block);
        PFile f(folder.Path(), "in.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        const int n = into->Load(&f);
        return scope.Failed() ? -1 : n;
    };
    WWIISWeaponTorpedo* back = Set(boat, 0);
    ASSERT_EQ(bytes, load(saved, back));
    EXPECT_EQ(4.0f, back->GetDepth());
    EXPECT_EQ(20.0f, back->GetSpeed());
    EXPECT_EQ(0.7f, back->GetGyro());
    EXPECT_EQ(0.03f, back->GetSpread());
    EXPECT_EQ(2000.0f, back->GetRunRangeSetting());
    EXPECT_EQ(300.0f, back->GetPatternLength());
    EXPECT_EQ(90.0f, back->GetTurnDiameter());
    EXPECT_FALSE(back->GetTurnSide());
    EXPECT_EQ(1, back->GetReadyGuns());

    const size_t settings = saved.size() - 33;
    std::vector<uint8_t> noNumber = saved, shallow = saved, wrongSize = saved, side = saved;
    for (int i = 0; i < 4; ++i)
        noNumber[settings + 8 + (size_t)i] = 0xFF;
    // 0.5 m, big-endian.
    const uint8_t half[4] = { 0x3F, 0x00, 0x00, 0x00 };
    std::copy(half, half + 4, shallow.begin() + (long)settings);
    wrongSize.back() ^= 1;
    side[settings + 28] = 2;
    // Tubes whose saved load rate no crew has: a negative one unloaded the
    // tube being loaded and held the boat's whole queue for ever.
    std::vector<std::vector<uint8_t>> rates;
    for (float rate : { -1.0f / 120.0f, 1e30f }) {
        WWIISWeaponTorpedo* odd = Set(boat, 2);
        odd->m_fGunLoadRate = rate;
        PFile f(folder.Path(), "rate.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        ASSERT_EQ(bytes, odd->Store(&f));
        f.Close();
        rates.push_back(folder.ReadBytes("rate.bin"));
    }
    for (const auto* bad : { &noNumber, &shallow, &wrongSize, &side, &rates[0], &rates[1] }) {
        WWIISWeaponTorpedo* refused = Set(boat, 0);
        EXPECT_EQ(-1, load(*bad, refused));
        EXPECT_EQ(0, refused->GetNumGuns());
        EXPECT_EQ(0, refused->GetReadyGuns());
        EXPECT_EQ(nullptr, refused->GetAmmoStore());
    }
}
