#include "support/LogReset.h"
#include "support/ScratchFolder.h"
#include "support/TempFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/PNetwork.h"
#include "engine/TPtrMgr.h"
#include "engine/UStateStream.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "systems/SAmmoStore.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon2.h"
#include "systems/SWeaponDirector.h"
#include "ui/IHandler.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kDeg = kPi / 180.0f;

// A round that puts itself in flight from the weapon that fired it.
class TestShell : public SProjectile
{
public:
    TestShell(uint32_t type, int16_t subtype, float speed = 500.0f)
        : SProjectile(type, subtype)
    {
        m_fSpeed = speed;
    }
    SProjectile* Clone() override { return new TestShell(*this); }
    void OnLaunch() override { m_pWeapon->Launch(this); }
    void OnRemove() override { ++m_nRemoved; }
    bool CanEngage(uint32_t code) override { return code != 0x1C01000; }
    int m_nRemoved = 0;
};

// A session that keeps the aim records it is handed.
class AimSession : public PNetwork
{
public:
    bool HandleEvent(void*, SUnit*, int32_t eventId, intptr_t datum) override
    {
        if (eventId == (int32_t)EVENT_WEAPON_AIM)
            records.push_back(*(const SWeaponAimRecord*)datum);
        return true;
    }
    std::vector<SWeaponAimRecord> records;
};

// The top of the handler stack, keeping the gun notices it is given.
class NoticeHandler : public IHandler
{
public:
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override
    {
        if (id == (int32_t)EVENT_GUN_NOTICE)
            notices.push_back(*(const SLaunchRecord*)param);
    }
    std::vector<SLaunchRecord> notices;
};

class WeaponMountTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->m_nFlags |= 0x10;
        m_ship = MakeTestUnit(UNIT_CAT_SHIP, 1);
        m_ship->GetPhysicsObject()->SetBoundingBox(-5, -4, -40, 5, 6, 40);
        m_world->AddUnit(m_ship);
    }
    void TearDown() override
    {
        g_pNetwork = nullptr;
        WorldFixture::TearDown();
    }
    // A prototype the world keeps.
    SProjectile* Proto(uint32_t type, int16_t subtype, float speed = 500.0f)
    {
        SProjectile* p = new TestShell(type, subtype, speed);
        m_world->AddAmmoProto(p);
        return p;
    }
    // A store with one cell per prototype, each of magazines of size rounds.
    SAmmoStore* Store(SUnit* unit, std::initializer_list<SProjectile*> protos, int magazines, int size)
    {
        SAmmoStore* s = new SAmmoStore(44, unit);
        for (SProjectile* p : protos) {
            SAmmoStoreCell& c = s->m_aAmmoStoreCells[s->m_nNumAmmoStoreCells++];
            c.m_pAmmoProto = p;
            c.m_nMagazineSize = size;
            c.m_nCount = magazines;
        }
        unit->AddSystem(s);
        return s;
    }
    // A working mount of that many guns, each gun loaded with rounds of proto.
    SWeapon2* Mount(uint32_t type, int guns, SProjectile* proto = nullptr, int rounds = 0)
    {
        SWeapon2* w = new SWeapon2(type, m_ship);
        w->m_nNumGuns = guns;
        w->AttachToNode(nullptr);
        if (proto) {
            w->AddAmmoInfo(proto, 1);
            for (SGunStateCell& g : w->m_aGunStateCells) {
                g.m_nRounds = rounds;
                g.m_fLoad = rounds > 0 ? 1.0f : 0.0f;
                g.m_pLoaded = proto;
                g.m_uAmmoId = proto->GetKey();
            }
            w->m_nReadyGuns = rounds > 0 ? guns : 0;
        }
        m_ship->AddSystem(w);
        return w;
    }
    std::vector<uint8_t> StoreBytes(SSystem* s)
    {
        std::remove(m_folder.File("block.bin").c_str());
        {
            PFile f(m_folder.Path(), "block.bin");
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            s->Store(&f);
        }
        return m_folder.ReadBytes("block.bin");
    }
    int LoadBytes(SSystem* s, const std::vector<uint8_t>& bytes)
    {
        m_folder.Write("load.bin", bytes);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        return s->Load(&f);
    }
    SUnit* m_ship = nullptr;
    kvtest::ScratchFolder m_folder;
};

} // namespace

// Orders wrap into [-pi, pi]; one within 0.004 rad of the mount is reached at
// once, a farther one is left to the laying step; a mount at rest keeps its
// orders while damaged only for training.
TEST_F(WeaponMountTest, TrainAndElevationOrdersWrapAndSnap)
{
    SWeapon2* w = Mount(31, 1);
    struct Case
    {
        float order, stored;
        bool training;
    };
    const Case cases[] = {
        { 3.5f, 3.5f - kTwoPi, true },
        { -4.0f, -4.0f + kTwoPi, true },
        { 0.003f, 0.003f, false },
        { -0.5f, -0.5f, true },
    };
    for (const Case& k : cases) {
        w->DriveTrain(0.0f);
        w->ClearFlags(WEAPON_FLAG_TRAINING);
        w->SetTrain(k.order);
        EXPECT_FLOAT_EQ(w->m_fOrderedTrain, k.stored) << k.order;
        EXPECT_EQ((w->GetFlags() & WEAPON_FLAG_TRAINING) != 0, k.training) << k.order;
        if (!k.training) {
            EXPECT_FLOAT_EQ(w->GetTrain(), k.stored);
        }
    }
    // A negative elevation rate elevates at once.
    w->m_fElevationRate = -1.0f;
    w->SetElevation(0.3f);
    EXPECT_FLOAT_EQ(w->GetElevation(), 0.3f);
    EXPECT_FALSE(w->GetFlags() & WEAPON_FLAG_ELEVATING);
    // Switched off: elevation orders are ignored, train orders are not.
    w->ClearFlags(SYSTEM_FLAG_ON);
    w->SetElevation(0.1f);
    w->SetTrain(1.0f);
    EXPECT_FLOAT_EQ(w->m_fOrderedElevation, 0.3f);
    EXPECT_FLOAT_EQ(w->m_fOrderedTrain, 1.0f);
}

// The mount stops at the nearer end of its train arc, blocked and with the
// stop bit of that side; outside every fire arc it is blocked where it stands.
// A blocked gun mount cannot fire; torpedo tubes fire when nothing blocks.
TEST_F(WeaponMountTest, ArcsClampTheTrainAndBlockFiring)
{
    SWeapon2* gun = Mount(31, 1, Proto(3, 1), 5);
    gun->m_fTrainCentre = 0.0f;
    gun->m_fTrainHalfArc = 150.0f * kDeg;
    gun->m_nNumFireArcs = 2;
    gun->m_afFireArcCentre[0] = 60.0f * kDeg;
    gun->m_afFireArcHalfWidth[0] = 30.0f * kDeg;
    gun->m_afFireArcCentre[1] = -60.0f * kDeg;
    gun->m_afFireArcHalfWidth[1] = 30.0f * kDeg;
    struct Case
    {
        float order, reached;
        uint32_t stop;
        bool blocked;
    };
    const Case cases[] = {
        { 160.0f, 150.0f, WEAPON_FLAG_HIGH_STOP, true },
        { -170.0f, -150.0f, WEAPON_FLAG_LOW_STOP, true },
        { 70.0f, 70.0f, 0, false },
        { -45.0f, -45.0f, 0, false },
        { 0.0f, 0.0f, 0, true },
    };
    for (const Case& k : cases) {
        gun->ClearFlags(WEAPON_FLAG_LOW_STOP | WEAPON_FLAG_HIGH_STOP | WEAPON_FLAG_TRAIN_BLOCKED);
        gun->SetFlags(WEAPON_FLAG_TRAINING);
        gun->DriveTrain(k.order * kDeg);
        gun->ClearFlags(WEAPON_FLAG_TRAINING);
        EXPECT_NEAR(gun->GetTrain(), k.reached * kDeg, 1e-5f) << k.order;
        EXPECT_EQ(gun->GetFlags() & (WEAPON_FLAG_LOW_STOP | WEAPON_FLAG_HIGH_STOP), k.stop) << k.order;
        EXPECT_EQ((gun->GetFlags() & WEAPON_FLAG_TRAIN_BLOCKED) != 0, k.blocked) << k.order;
        EXPECT_EQ(gun->CanFire(1), !k.blocked) << k.order;
    }
    // Elevation limits: 0..40 degrees.
    gun->m_fElevationCentre = 20.0f * kDeg;
    gun->m_fElevationHalfRange = 20.0f * kDeg;
    gun->DriveElevation(60.0f * kDeg);
    EXPECT_NEAR(gun->GetElevation(), 40.0f * kDeg, 1e-5f);
    EXPECT_TRUE(gun->GetFlags() & WEAPON_FLAG_ELEVATION_BLOCKED);

    SWeapon2* tubes = Mount(32, 2, Proto(6, 1, 20.0f), 1);
    EXPECT_TRUE(tubes->CanFire(-1));
    for (uint32_t bit :
        { WEAPON_FLAG_ELEVATING, WEAPON_FLAG_TRAINING, WEAPON_FLAG_TRAIN_BLOCKED, WEAPON_FLAG_NO_SOLUTION }) {
        tubes->SetFlags(bit);
        EXPECT_FALSE(tubes->CanFire(-1)) << bit;
        tubes->ClearFlags(bit);
    }
    // Elevation limits do not hold the tubes.
    tubes->SetFlags(WEAPON_FLAG_ELEVATION_BLOCKED);
    EXPECT_TRUE(tubes->CanFire(2));
    EXPECT_FALSE(tubes->CanFire(3));
    EXPECT_TRUE(tubes->CanFire(0));
}

// Loading: a loaded gun keeps its ammunition unless forced; a kind the mount
// may not fire or the store lacks is refused; a load takes a magazine from
// the store at once.
TEST_F(WeaponMountTest, LoadOrdersAnswerAndTakeFromTheStore)
{
    SProjectile* he = Proto(3, 1);
    SProjectile* ap = Proto(4, 1);
    SProjectile* star = Proto(5, 1);
    SAmmoStore* store = Store(m_ship, { he, ap }, 10, 4);
    SWeapon2* w = Mount(31, 2, he, 4);
    w->AddAmmoInfo(ap, 1);
    w->SetAmmoStore(store);
    struct Case
    {
        int gun;
        uint32_t id;
        bool force;
        int result;
    };
    const Case cases[] = {
        { 0, he->GetKey(), false, WEAPON_ORDER_OK },
        { 0, 0xFFFFFFFFu, false, WEAPON_ORDER_OK },
        { 0, ap->GetKey(), false, WEAPON_ORDER_LOADED_OTHER },
        { 0, star->GetKey(), true, WEAPON_ORDER_BUSY },
    };
    for (const Case& k : cases)
        EXPECT_EQ(w->LoadGun(k.gun, k.id, k.force), k.result) << k.id;
    // The forced load above emptied gun 0 on its way to refusing the star shell.
    EXPECT_EQ(w->m_aGunStateCells[0].m_nRounds, 0);
    EXPECT_TRUE(w->m_aGunStateCells[0].m_uState & GUN_STATE_UNLOADING);
    EXPECT_EQ(w->GetReadyGuns(), 1);

    EXPECT_EQ(w->LoadGun(1, ap->GetKey(), true), WEAPON_ORDER_OK);
    const SGunStateCell& g = w->m_aGunStateCells[1];
    EXPECT_EQ(g.m_uAmmoId, ap->GetKey());
    EXPECT_TRUE(g.m_uState & GUN_STATE_LOADING);
    EXPECT_EQ(g.m_pAmmoStoreCell, &store->m_aAmmoStoreCells[1]);
    EXPECT_EQ(store->m_aAmmoStoreCells[1].m_nCount, 9);

    // The store has run dry of armour-piercing rounds.
    store->m_aAmmoStoreCells[1].m_nCount = 0;
    w->m_aGunStateCells[1] = SGunStateCell();
    EXPECT_EQ(w->LoadGun(1, ap->GetKey(), false), WEAPON_ORDER_EMPTY);
}

// A salvo of every ready gun starts at the gun in turn and skips empty guns;
// fire orders refuse empty and busy guns.
TEST_F(WeaponMountTest, ASalvoOrdersTheReadyGunsFromTheGunInTurn)
{
    SWeapon2* w = Mount(31, 4, Proto(3, 1), 3);
    w->m_aGunStateCells[1].m_nRounds = 0;
    w->m_nReadyGuns = 3;
    w->m_nCurrentTube = 2;
    w->FireSalvo(-1, 0.5f);
    std::vector<uint32_t> orders;
    for (const SGunStateCell& g : w->m_aGunStateCells)
        orders.push_back(g.m_uState & GUN_STATE_BUSY);
    EXPECT_EQ(orders, std::vector<uint32_t>({ GUN_STATE_FIRE, 0, GUN_STATE_FIRE, GUN_STATE_FIRE }));
    EXPECT_TRUE(w->GetFlags() & WEAPON_FLAG_FIRE_REQUESTED);
    EXPECT_FLOAT_EQ(w->m_fSalvoInterval, 0.5f);

    EXPECT_EQ(w->FireGun(1), WEAPON_ORDER_EMPTY);
    EXPECT_EQ(w->FireGun(0), WEAPON_ORDER_BUSY);
    w->CeaseFire();
    w->m_aGunStateCells[0].m_uState = 0;
    EXPECT_EQ(w->FireGunAtPoint(0, 1.0f, 0.2f), WEAPON_ORDER_OK);
    EXPECT_EQ(w->m_aGunStateCells[0].m_uState, GUN_STATE_FIRE_POINT);
    EXPECT_FLOAT_EQ(w->m_aGunStateCells[0].m_fTgtBearing, 1.0f);
}

// In a session, aim changes of more than about five degrees go to the
// session, with 2pi for the angle that did not change.
TEST_F(WeaponMountTest, AimChangesOfFiveDegreesGoToTheSession)
{
    SWeapon2* w = Mount(31, 1);
    AimSession session;
    session.SetStarted();
    g_pNetwork = &session;
    w->SetTrain(0.05f);
    EXPECT_TRUE(session.records.empty());
    w->SetTrain(0.1f);
    ASSERT_EQ(session.records.size(), 1u);
    EXPECT_EQ(session.records[0].uSystem, w->GetNumber());
    EXPECT_FLOAT_EQ(session.records[0].fTrain, 0.1f);
    EXPECT_FLOAT_EQ(session.records[0].fElevation, kTwoPi);
    w->SetElevation(0.2f);
    ASSERT_EQ(session.records.size(), 2u);
    EXPECT_FLOAT_EQ(session.records[1].fTrain, kTwoPi);
    EXPECT_FLOAT_EQ(session.records[1].fElevation, 0.2f);
    // A unit simulated elsewhere sends nothing.
    m_ship->SetControlFlags(UNIT_CTRL_REMOTE);
    w->SetTrain(1.0f);
    EXPECT_EQ(session.records.size(), 2u);
}

// A finished projectile goes three world steps after it finished; one that
// another owner keeps is unlinked but not deleted.
TEST_F(WeaponMountTest, FinishedProjectilesLeaveAfterThreeSteps)
{
    SWeapon2* w = Mount(32, 1);
    TestShell kept(6, 1);
    kept.m_uExternallyOwned = 1;
    TestShell* owned = new TestShell(6, 1);
    w->Launch(&kept);
    w->Launch(owned);
    EXPECT_TRUE(kept.m_uFlags & PROJ_FLAG_LAUNCHED);
    kept.m_uFlags |= PROJ_FLAG_FINISHED;
    owned->m_uFlags |= PROJ_FLAG_FINISHED;
    kept.m_fTimeOfFlight = owned->m_fTimeOfFlight = 0.0f;
    const float step = m_world->GetTimeStep();
    m_world->SetNow(10.0);
    w->m_dLastUpdate = 10.0;
    m_world->SetNow(10.0 + 2.5 * step);
    w->Update(0.0f);
    EXPECT_EQ(w->m_aInFlight.size(), 2u);
    m_world->SetNow(10.0 + 3.5 * step);
    w->Update(0.0f);
    EXPECT_TRUE(w->m_aInFlight.empty());
    EXPECT_EQ(kept.m_nRemoved, 1);
}

// A gun block saves and reads back to the same bytes, store cell, target
// contact and barrel included.
TEST_F(WeaponMountTest, TheBlockReadsBackToTheSameBytes)
{
    SProjectile* he = Proto(3, 1);
    SAmmoStore* store = Store(m_ship, { he }, 10, 4);
    SUnit* target = MakeTestUnit(UNIT_CAT_SHIP, 2, "target", 2);
    m_world->AddUnit(target);
    m_ship->AddSystem(new SPlot(m_ship));
    m_ship->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    SPlot* plot = m_ship->GetPlot();
    ASSERT_NE(plot, nullptr);
    SContact* contact = plot->AddContact(target);
    SWeapon2* w = Mount(31, 3, he, 4);
    w->SetAmmoStore(store);
    w->m_nNumFireArcs = 2;
    w->m_afFireArcCentre[1] = 1.0f;
    w->m_afFireArcHalfWidth[1] = 0.5f;
    w->FireGunAtContact(1, contact);
    w->m_aGunStateCells[2].m_pAmmoStoreCell = &store->m_aAmmoStoreCells[0];
    w->m_aGunStateCells[2].m_uState = GUN_STATE_LOADING;
    w->m_aGunStateCells[2].m_fLoad = 0.5f;
    w->DriveElevation(0.25f);
    w->m_nCurrentTube = 2;
    const std::vector<uint8_t> first = StoreBytes(w);

    SWeapon2* back = new SWeapon2(31, m_ship);
    m_ship->AddSystem(back);
    EXPECT_GT(LoadBytes(back, first), 0);
    EXPECT_EQ(StoreBytes(back), first);
    EXPECT_EQ(back->GetNumGuns(), 3);
    EXPECT_EQ(back->GetAmmoStore(), store);
    EXPECT_EQ(back->m_aGunStateCells[1].m_pTgtContact, contact);
    EXPECT_EQ(back->m_aGunStateCells[2].m_pAmmoStoreCell, &store->m_aAmmoStoreCells[0]);
    EXPECT_EQ(back->m_aGunStateCells[0].m_pLoaded, he);
    EXPECT_NEAR(back->GetElevation(), 0.25f, 1e-4f);
    EXPECT_EQ(back->m_nNumFireArcs, 2);
}

// Damaged blocks are refused through the load result and leave no guns.
// A unit that leaves the world takes its contact from the plots of the
// units that saw it; a gun that had it as its target lets go of it first,
// while the contact still stands, even when the plot's news of the lost
// contact reaches nobody (a refused saved game's world, its side chains cut,
// going away).
TEST_F(WeaponMountTest, AGunLetsGoOfATargetThatLeavesTheWorld)
{
    SProjectile* he = Proto(3, 1);
    SAmmoStore* store = Store(m_ship, { he }, 10, 4);
    SUnit* target = MakeTestUnit(UNIT_CAT_SHIP, 2, "target", 2);
    m_world->AddUnit(target);
    m_ship->AddSystem(new SPlot(m_ship));
    m_ship->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    SPlot* plot = m_ship->GetPlot();
    ASSERT_NE(plot, nullptr);
    SContact* contact = plot->AddContact(target);
    SWeapon2* w = Mount(31, 3, he, 4);
    w->SetAmmoStore(store);
    w->FireGunAtContact(1, contact);
    ASSERT_EQ(w->m_aGunStateCells[1].m_pTgtContact, contact);
    for (SUnit*& first : m_world->m_aUnitAlignments)
        first = nullptr;

    m_world->DestroyUnit(target);
    EXPECT_EQ(plot->FindContactForUnit(target), nullptr);
    EXPECT_EQ(w->m_aGunStateCells[1].m_pTgtContact, nullptr);
    EXPECT_EQ(w->m_aGunStateCells[1].m_nBurstCount, 0);
}

TEST_F(WeaponMountTest, DamagedBlocksAreRefused)
{
    SWeapon2* w = Mount(31, 2, Proto(3, 1), 4);
    const std::vector<uint8_t> good = StoreBytes(w);
    // Offsets from the end: size word 4, spare and shots 4, projectiles 2,
    // then current, firing gun and changed bytes, 7 floats, the elevation
    // limits, one arc, the arc count.
    const size_t arcCount = good.size() - 4 - 4 - 2 - 3 - 28 - 4 - 4 - 1;
    const size_t shotTimer = good.size() - 4 - 4 - 2 - 3 - 24;
    struct Case
    {
        const char* what;
        size_t at;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        { "three fire arcs", arcCount, { 3 } },
        { "no fire arc", arcCount, { 0 } },
        { "a timer that is not a number", shotTimer, { 0x7F, 0xC0, 0x00, 0x00 } },
        { "a gun in turn beyond the guns", good.size() - 4 - 4 - 2 - 3, { 5 } },
        { "a director's block", 0, { SYSTEM_CAT_DIRECTOR, 43 } },
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        ASSERT_LT(k.at + k.bytes.size(), bad.size());
        std::copy(k.bytes.begin(), k.bytes.end(), bad.begin() + (ptrdiff_t)k.at);
        SWeapon2* back = new SWeapon2(31, m_ship);
        m_ship->AddSystem(back);
        EXPECT_LT(LoadBytes(back, bad), 0) << k.what;
        EXPECT_EQ(back->GetNumGuns(), 0) << k.what;
        EXPECT_EQ(back->GetCategory(), SYSTEM_CAT_WEAPON) << k.what;
        EXPECT_EQ(back->GetType(), 31u) << k.what;
    }
    // A block cut short.
    std::vector<uint8_t> cut(good.begin(), good.begin() + (ptrdiff_t)(good.size() / 2));
    SWeapon2* back = new SWeapon2(31, m_ship);
    m_ship->AddSystem(back);
    EXPECT_LT(LoadBytes(back, cut), 0);
}

// ---- The gun cycle --------------------------------------------------------------

// Load progress per second is (crew + 1) / 2 of the mount's load rate; the
// player's crews load at 0.4 at least unless realistic reloads are on. A
// loaded gun holds a magazine and leaves the store cell.
TEST_F(WeaponMountTest, GunsLoadAtTheCrewsRate)
{
    struct Case
    {
        float crew;
        bool player, realistic;
        float rate;
    };
    const Case cases[] = {
        { 0.2f, false, false, 0.03f },
        { 1.0f, false, false, 0.05f },
        { 0.2f, true, false, 0.4f },
        { 0.2f, true, true, 0.03f },
    };
    SProjectile* he = Proto(3, 1);
    SAmmoStore* store = Store(m_ship, { he }, 100, 6);
    for (const Case& k : cases) {
        if (k.player)
            m_ship->SetControlFlags(UNIT_CTRL_HUMAN);
        else
            m_ship->ClearControlFlags(UNIT_CTRL_HUMAN);
        if (k.realistic)
            m_world->m_nFlags |= WORLD_FEATURE_REAL_RELOADS;
        else
            m_world->m_nFlags &= ~WORLD_FEATURE_REAL_RELOADS;
        SWeapon2* w = Mount(31, 1);
        w->AddAmmoInfo(he, 1);
        w->SetAmmoStore(store);
        w->m_fCrewRating = k.crew;
        ASSERT_EQ(w->LoadGun(0, he->GetKey(), false), WEAPON_ORDER_OK);
        w->UpdateReload(1.0f);
        EXPECT_NEAR(w->m_aGunStateCells[0].m_fLoad, k.rate, 1e-5f) << k.crew << " " << k.player;
        // Just short of a full load, then loaded.
        w->UpdateReload(1.0f / k.rate - 1.0f - 0.01f);
        EXPECT_EQ(w->GetReadyGuns(), 0);
        w->UpdateReload(0.02f);
        const SGunStateCell& g = w->m_aGunStateCells[0];
        EXPECT_EQ(g.m_fLoad, 1.0f);
        EXPECT_EQ(g.m_nRounds, 6);
        EXPECT_EQ(g.m_pLoaded, he);
        EXPECT_EQ(g.m_pAmmoStoreCell, nullptr);
        EXPECT_FALSE(g.m_uState & GUN_STATE_LOADING);
        EXPECT_EQ(w->GetReadyGuns(), 1);
    }
}

// A bomb bay loads in one update and unloads in the next, the bomb going back
// into the store.
TEST_F(WeaponMountTest, ABombBayLoadsAndUnloadsAtOnce)
{
    SProjectile* bomb = Proto(11, 1);
    SAmmoStore* store = Store(m_ship, { bomb }, 4, 1);
    SWeapon2* bay = Mount(34, 1);
    bay->AddAmmoInfo(bomb, 1);
    bay->SetAmmoStore(store);
    bay->LoadGun(0, bomb->GetKey(), false);
    EXPECT_EQ(store->m_aAmmoStoreCells[0].m_nCount, 3);
    bay->UpdateReload(0.001f);
    EXPECT_EQ(bay->m_aGunStateCells[0].m_nRounds, 1);
    bay->Unload(0);
    bay->UpdateReload(0.001f);
    EXPECT_EQ(bay->m_aGunStateCells[0].m_fLoad, 0.0f);
    EXPECT_FALSE(bay->m_aGunStateCells[0].m_uState & GUN_STATE_UNLOADING);
    EXPECT_EQ(store->m_aAmmoStoreCells[0].m_nCount, 4);
    EXPECT_EQ(bay->GetReadyGuns(), 0);
}

// The shot timer: a firing rate alone spaces the shots by its period; a
// salvo interval longer than that period is added to it.
TEST_F(WeaponMountTest, TheShotTimerSpacesTheRounds)
{
    struct Case
    {
        float rate, interval;
        int stepsBetween;
    };
    // Steps of 1/8 s.
    const Case cases[] = { { 2.0f, 0.0f, 4 }, { 2.0f, 1.0f, 12 }, { 0.0f, 0.25f, 2 } };
    for (const Case& k : cases) {
        SWeapon2* w = Mount(31, 1, Proto(3, 1), 100);
        w->m_fFiringRate = k.rate;
        w->m_fSalvoInterval = k.interval;
        w->OpenFire();
        std::vector<int> shots;
        for (int step = 0; step < 40; ++step) {
            const uint16_t before = w->m_uShotsFired;
            w->UpdateFiring(0.125f);
            if (w->m_uShotsFired != before)
                shots.push_back(step);
        }
        ASSERT_GE(shots.size(), 3u) << k.rate << " " << k.interval;
        for (size_t i = 1; i < shots.size(); ++i)
            EXPECT_EQ(shots[i] - shots[i - 1], k.stepsBetween) << k.rate << " " << k.interval;
        EXPECT_EQ(w->m_aInFlight.size(), shots.size());
    }
}

// A mount whose arc runs from -150 to +150 degrees, ordered from +140 to
// -140, first meets its stop the short way and then turns the long way
// through the bow.
TEST_F(WeaponMountTest, TheMountTurnsTheLongWayRoundItsStop)
{
    SWeapon2* w = Mount(31, 1);
    w->m_fTrainHalfArc = 150.0f * kDeg;
    w->m_fTraversalRate = 0.2f;
    w->DriveTrain(140.0f * kDeg);
    w->SetTrain(-140.0f * kDeg);
    bool passedBow = false;
    float highest = -kPi;
    for (int step = 0; step < 1000 && (w->GetFlags() & WEAPON_FLAG_TRAINING); ++step) {
        w->UpdateLaying(0.1f);
        highest = std::max(highest, w->GetTrain());
        passedBow |= std::fabs(w->GetTrain()) < 0.05f;
    }
    EXPECT_FALSE(w->GetFlags() & WEAPON_FLAG_TRAINING);
    EXPECT_FLOAT_EQ(w->GetTrain(), -140.0f * kDeg);
    EXPECT_TRUE(passedBow);
    EXPECT_LE(highest, 150.0f * kDeg + 1e-5f);
    EXPECT_FALSE(w->GetFlags() & (WEAPON_FLAG_LOW_STOP | WEAPON_FLAG_HIGH_STOP));
}

// Anti-aircraft guns in continuous fire share their rounds: two guns of ten
// fire twenty before either reloads, then both reload together.
TEST_F(WeaponMountTest, AntiAircraftGunsEmptyTheirPoolBeforeReloading)
{
    SProjectile* aa = Proto(2, 1);
    SAmmoStore* store = Store(m_ship, { aa }, 50, 10);
    SWeapon2* w = Mount(31, 2, aa, 10);
    w->SetAmmoStore(store);
    w->m_nGunClass = 3;
    w->OpenFire();
    for (int shot = 1; shot <= 20; ++shot) {
        w->UpdateFiring(0.1f);
        ASSERT_EQ(w->m_uShotsFired, shot);
        const bool loading
            = (w->m_aGunStateCells[0].m_uState | w->m_aGunStateCells[1].m_uState) & GUN_STATE_LOADING;
        EXPECT_EQ(loading, shot == 20) << shot;
    }
    EXPECT_EQ(w->GetReadyGuns(), 0);
    EXPECT_EQ(store->m_aAmmoStoreCells[0].m_nCount, 48);
}

// ---- Placing the mount ----------------------------------------------------------

// The guns come from the model's barrel data when the definition gives no
// count; a model short of barrels is logged and the mount keeps at least
// one gun with its muzzle at the barrel's origin.
TEST_F(WeaponMountTest, GunsAndMuzzlesComeFromTheModelsBarrel)
{
    struct Case
    {
        int defined, inModel, guns;
        bool logged;
    };
    const Case cases[] = { { 0, 4, 4, false }, { 0, 0, 1, true }, { 2, 4, 2, false }, { 3, 2, 3, true } };
    // Model nodes hold their data through shared pointers.
    TPtrMgr pointers(64);
    TPtrMgr* const saved = g_pPtrMgr;
    g_pPtrMgr = &pointers;
    for (const Case& k : cases) {
        TempFolder temp;
        ScopedEnv state("XDG_STATE_HOME", temp.Path().c_str());
        ResetLogAndHome();
        RObject mount(ROBJ_TRANSFORM);
        mount.SetName("Main1");
        mount.m_pTransform->SetAngles(RVector3(0.1f, 0.0f, 0.0f));
        RObject* barrel = new RObject(ROBJ_TRANSFORM);
        barrel->SetName("barrel");
        barrel->m_pTransform->SetPosition(RVector3(0.0f, 1.0f, 2.0f));
        mount.AddChild(barrel);
        RNode data(NODE_DATA);
        RDataNode* chain = nullptr;
        for (int i = k.inModel; i >= 1; --i) {
            RDataNode* d = new RDataNode;
            char name[24];
            std::snprintf(name, sizeof(name), "barrel%d", i);
            d->SetName(name);
            d->SetVertexCount(1);
            d->GetVertex(0) = RVector3((float)i, 0.0f, 5.0f);
            d->m_pNextData = chain;
            chain = d;
        }
        if (chain)
            data.SetGeometry(chain);
        barrel->m_pNode = &data;

        SWeapon2* w = new SWeapon2(31, m_ship);
        w->m_nNumGuns = k.defined;
        w->AttachToNode(&mount);
        EXPECT_EQ(w->GetNumGuns(), k.guns) << k.defined << " " << k.inModel;
        EXPECT_EQ(w->m_nNumGuns, k.guns);
        for (int i = 0; i < k.guns; ++i)
            EXPECT_EQ(w->GetMuzzleLocation(i).x, i < k.inModel ? (float)(i + 1) : 0.0f) << i;
        // The elevation the mount was modelled with belongs to the barrel.
        ASSERT_NE(w->GetBarrel(), nullptr);
        EXPECT_NEAR(w->GetElevation(), -0.1f, 1e-6f);
        EXPECT_EQ(mount.m_pTransform->m_vAngles.x, 0.0f);
        EXPECT_EQ(w->GetBarrel()->GetLocalPosition(), RVector3(0.0f, 1.0f, 2.0f));
        EXPECT_EQ(w->GetBarrel()->GetParent(), w->GetSubObject());
        // The barrel moves the model's barrel, and lets go of it when it goes.
        EXPECT_EQ(w->GetBarrel()->GetRenderObject(), barrel);
        EXPECT_EQ(barrel->m_pOwner, w->GetBarrel());
        delete w;
        EXPECT_EQ(barrel->m_pOwner, nullptr);
        CloseLog();
        const std::string log = TempFolder::Read(temp / "kelvane/OrvexLog.txt");
        EXPECT_EQ(log.find("barrel missing barrelN node(s)") != std::string::npos, k.logged) << log;
    }
    // A model that goes first leaves the barrel without a node.
    RObject* model = new RObject(ROBJ_TRANSFORM);
    RObject* barrel = new RObject(ROBJ_TRANSFORM);
    barrel->SetName("barrel");
    model->AddChild(barrel);
    SWeapon2* w = new SWeapon2(32, m_ship);
    w->AttachToNode(model);
    EXPECT_EQ(w->GetBarrel()->GetRenderObject(), barrel);
    delete model;
    EXPECT_EQ(w->GetBarrel()->GetRenderObject(), nullptr);
    EXPECT_EQ(w->m_pBarrelNode, nullptr);
    delete w;

    // Two weapons finding the same node: the first keeps it, and a model that
    // goes first leaves neither holding it.
    model = new RObject(ROBJ_TRANSFORM);
    barrel = new RObject(ROBJ_TRANSFORM);
    barrel->SetName("barrel");
    model->AddChild(barrel);
    SWeapon2* first = new SWeapon2(32, m_ship);
    SWeapon2* second = new SWeapon2(32, m_ship);
    first->AttachToNode(model);
    second->AttachToNode(model);
    EXPECT_EQ(barrel->m_pOwner, first->GetBarrel());
    EXPECT_EQ(second->m_pBarrelNode, nullptr);
    delete model;
    EXPECT_EQ(first->m_pBarrelNode, nullptr);
    delete second;
    delete first;

    // A node another sub-object takes from the barrel (a damaged saved unit
    // can link one system's node to another's) is no longer the weapon's:
    // the model's end is told to the taker, and the weapon, its muzzle and
    // its end never read the freed node.
    model = new RObject(ROBJ_TRANSFORM);
    barrel = new RObject(ROBJ_TRANSFORM);
    barrel->SetName("barrel");
    model->AddChild(barrel);
    SWeapon2* robbed = new SWeapon2(32, m_ship);
    robbed->AttachToNode(model);
    ASSERT_EQ(robbed->GetBarrelNode(), barrel);
    SObject* taker = new SObject(m_ship, "taker"); // the mount's sub-object owns it
    robbed->GetSubObject()->AddChild(taker);
    struct NodeTaker : SSystem
    {
        using SSystem::LinkNode;
    };
    NodeTaker::LinkNode(taker, barrel);
    EXPECT_EQ(barrel->m_pOwner, taker);
    EXPECT_EQ(robbed->GetBarrel()->GetRenderObject(), nullptr);
    EXPECT_EQ(robbed->GetBarrelNode(), nullptr);
    delete model;
    EXPECT_EQ(robbed->GetBarrelNode(), nullptr);
    delete robbed; // reads nothing of the freed node (the sanitizer build checks)
    g_pPtrMgr = saved;
}

// Placed in the world, a mount outside its arcs swings to their centres and
// every gun is loaded from the preload cell, a magazine each.
TEST_F(WeaponMountTest, APlacedMountCentresAndPreloadsItsGuns)
{
    SProjectile* he = Proto(3, 1);
    SProjectile* star = Proto(5, 1);
    SAmmoStore* store = Store(m_ship, { he, star }, 10, 4);
    SWeapon2* w = Mount(31, 3);
    w->SetAmmoStore(store);
    w->m_nPreloadCell = 1;
    w->m_fTrainCentre = kPi;
    w->m_fTrainHalfArc = 1.0f;
    w->UpdateMount();
    EXPECT_FLOAT_EQ(std::fabs(w->GetTrain()), kPi);
    EXPECT_FLOAT_EQ(w->m_fOrderedTrain, w->GetTrain());
    EXPECT_EQ(w->GetReadyGuns(), 3);
    for (const SGunStateCell& g : w->m_aGunStateCells) {
        EXPECT_EQ(g.m_nRounds, 4);
        EXPECT_EQ(g.m_pLoaded, star);
        EXPECT_EQ(g.m_uAmmoId, star->GetKey());
    }
    EXPECT_EQ(store->m_aAmmoStoreCells[1].m_nCount, 7);
    EXPECT_EQ(w->CountLoadedRounds(0), 12);
    EXPECT_EQ(w->CountLoadedRounds(5), 12);
    EXPECT_EQ(w->CountLoadedRounds(3), 0);
    EXPECT_EQ(w->CountStoredRounds(3), 40);

    // A store that is shut hands nothing out.
    SWeapon2* shut = Mount(31, 2);
    shut->SetAmmoStore(store);
    store->SetFlags(0x800);
    shut->UpdateMount();
    EXPECT_EQ(shut->GetReadyGuns(), 0);
}

// Aiming at a solution: the ballistic elevation for the gun's muzzle speed,
// the train relative to the bow, the director's errors added while its
// solution is young; no solution without a muzzle speed or out of reach.
TEST_F(WeaponMountTest, AimingSolvesTrainAndElevation)
{
    SWeapon2* w = Mount(31, 1, Proto(3, 1, 500.0f), 5);
    SWeaponDirector* d = new SWeaponDirector(43, m_ship, 1);
    m_ship->AddSystem(d);
    d->m_fBearingError = 0.01f;
    d->m_fElevationError = 0.005f;
    d->AddWeapon(w);
    const float height = w->GetPosition().y;
    w->AimAt(0.5f, 5000.0f, height, 0.0f, 0.0f);
    const float elevation = 0.5f * std::asin(9.8f * 5000.0f / (500.0f * 500.0f));
    EXPECT_NEAR(w->m_fOrderedTrain, 0.5f + 0.01f, 1e-3f);
    EXPECT_NEAR(w->m_fOrderedElevation, elevation + 0.005f, 1e-3f);
    EXPECT_TRUE(w->GetFlags() & WEAPON_FLAG_HAS_SOLUTION);
    EXPECT_FALSE(w->GetFlags() & WEAPON_FLAG_NO_SOLUTION);
    // The same solution again is not solved again.
    w->m_fOrderedTrain = 2.0f;
    w->AimAt(0.5f, 5000.0f, height, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(w->m_fOrderedTrain, 2.0f);
    // Beyond the gun's reach.
    w->AimAt(0.5f, 40000.0f, height, 0.0f, 0.0f);
    EXPECT_TRUE(w->GetFlags() & WEAPON_FLAG_NO_SOLUTION);
    // Nothing loaded: no muzzle speed to aim with.
    w->m_aGunStateCells[0].m_pLoaded = nullptr;
    w->ClearFlags(WEAPON_FLAG_NO_SOLUTION);
    float train = 0.0f, elev = 0.0f;
    EXPECT_EQ(w->SolveFiringAngles(5000.0f, height, 0.5f, 0.0f, 0.0f, &train, &elev), 0);
    w->AimAt(0.6f, 5000.0f, height, 0.0f, 0.0f);
    EXPECT_TRUE(w->GetFlags() & WEAPON_FLAG_NO_SOLUTION);
}

// A copy for another unit finds its store, its director and its target
// contact again by number and tracked unit; bursts start afresh.
TEST_F(WeaponMountTest, ACopyFindsItsStoreDirectorAndTargetAgain)
{
    SProjectile* he = Proto(3, 1);
    SUnit* target = MakeTestUnit(UNIT_CAT_SHIP, 3, "target", 2);
    m_world->AddUnit(target);
    SUnit* units[2] = { m_ship, MakeTestUnit(UNIT_CAT_SHIP, 2, "copy") };
    m_world->AddUnit(units[1]);
    SAmmoStore* stores[2];
    SContact* contacts[2];
    SWeaponDirector* directors[2];
    for (int i = 0; i < 2; ++i) {
        stores[i] = Store(units[i], { he }, 10, 4);
        SPlot* plot = new SPlot(units[i]);
        units[i]->AddSystem(plot);
        units[i]->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        contacts[i] = plot->AddContact(target);
        directors[i] = new SWeaponDirector(43, units[i], 1);
        units[i]->AddSystem(directors[i]);
    }
    SWeapon2* w = Mount(31, 2, he, 4);
    w->SetAmmoStore(stores[0]);
    directors[0]->AddWeapon(w);
    w->FireGunAtContact(1, contacts[0]);
    w->m_aGunStateCells[1].m_nBurstCount = 3;
    w->m_aGunStateCells[0].m_pAmmoStoreCell = &stores[0]->m_aAmmoStoreCells[0];

    SWeapon* copy = static_cast<SWeapon*>(SSystem::CloneByType(w, units[1]));
    ASSERT_NE(copy, nullptr);
    units[1]->AddSystem(copy);
    EXPECT_EQ(copy->GetAmmoStore(), stores[1]);
    EXPECT_EQ(copy->GetDirector(), directors[1]);
    ASSERT_EQ(copy->GetNumGuns(), 2);
    EXPECT_EQ(copy->m_aGunStateCells[1].m_pTgtContact, contacts[1]);
    EXPECT_EQ(copy->m_aGunStateCells[1].m_nBurstCount, 0);
    EXPECT_EQ(copy->m_aGunStateCells[1].m_uState, GUN_STATE_FIRE_CONTACT);
    EXPECT_EQ(copy->m_aGunStateCells[0].m_pAmmoStoreCell, &stores[1]->m_aAmmoStoreCells[0]);
    EXPECT_EQ(copy->m_aGunStateCells[0].m_pLoaded, he);
    EXPECT_EQ(copy->CanFireAmmo(he->GetKey()), true);
    ASSERT_NE(copy->GetBarrel(), nullptr);
    EXPECT_EQ(copy->GetBarrel()->GetParent(), copy->GetSubObject());
}

// A mount's reach against a kind of unit: the surface range of its rounds
// against ships, boats, vehicles, emplacements and men, the air range
// against aircraft and missiles, nothing against what its rounds cannot
// engage or any other kind.
TEST_F(WeaponMountTest, TheReachDependsOnTheKindOfTarget)
{
    SProjectile* shell = Proto(3, 1);
    shell->m_aRange[0] = 12000.0f;
    shell->m_aRange[1] = 4000.0f;
    SWeapon2* w = Mount(31, 2, shell, 4);
    struct Case
    {
        uint32_t code;
        float reach;
    };
    const Case cases[] = { { 0x405000, 12000.0f }, { 0x801000, 12000.0f }, { 0x1003000, 12000.0f },
        { 0x1404000, 12000.0f }, { 0x1800000, 12000.0f }, { 0xC03000, 4000.0f }, { 0x1C02000, 4000.0f },
        { 0x1C01000, 0.0f }, { 0x2000000, 0.0f } };
    for (const Case& k : cases)
        EXPECT_EQ(w->GetMaxRangeAgainst(k.code), k.reach) << std::hex << k.code;
}

// Aiming at a contact: with true aim the target unit's own position gives
// the solution; from a contact the knowledge it holds limits the result.
TEST_F(WeaponMountTest, AimingAtAContactTakesTheTruthOrWhatIsKnown)
{
    SUnit* target = MakeTestUnit(UNIT_CAT_SHIP, 2, "target", 2);
    target->GetPhysicsObject()->SetBoundingBox(-5, -3, -50, 5, 9, 50);
    target->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 6000.0f));
    target->GetPhysicsObject()->UpdateWorldPosition();
    m_world->AddUnit(target);
    m_ship->AddSystem(new SPlot(m_ship));
    m_ship->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    SContact* contact = m_ship->GetPlot()->AddContact(target);
    SWeapon2* w = Mount(31, 1, Proto(3, 1, 600.0f), 5);

    float train = 1.0f, elevation = 0.0f;
    w->SetFlags(WEAPON_FLAG_TRUE_AIM);
    EXPECT_EQ(w->AimAtContact(nullptr, contact, &train, &elevation, 0.0f, 0.0f), 3);
    EXPECT_NEAR(w->m_fTgtRange, 6000.0f, 0.5f);
    EXPECT_NEAR(w->m_fTgtHeight, 0.33f * 9.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(std::remainder(train, kTwoPi)), 0.0f, 1e-3f);
    EXPECT_GT(elevation, 0.0f);
    // Nothing is known of the contact yet: no knowledge, no aim.
    w->ClearFlags(WEAPON_FLAG_TRUE_AIM);
    EXPECT_EQ(w->AimAtContact(nullptr, contact, &train, &elevation, 0.0f, 0.0f), 0);
    EXPECT_EQ(w->AimAtContact(nullptr, nullptr, &train, &elevation, 0.0f, 0.0f), 0);
}

// A gun that fires its last round says so to the top handler and reloads
// from the preload cell.
TEST_F(WeaponMountTest, AnEmptiedGunReportsAndReloadsFromThePreloadCell)
{
    SProjectile* he = Proto(3, 1);
    SProjectile* star = Proto(5, 1);
    SAmmoStore* store = Store(m_ship, { he, star }, 10, 2);
    SWeapon2* w = Mount(31, 1, he, 1);
    w->AddAmmoInfo(star, 1);
    w->SetAmmoStore(store);
    w->m_nPreloadCell = 1;
    NoticeHandler handler;
    IHandler* const saved = g_pTopHandler;
    g_pTopHandler = &handler;
    ASSERT_EQ(w->FireGun(0), WEAPON_ORDER_OK);
    w->UpdateFiring(0.1f);
    g_pTopHandler = saved;
    EXPECT_EQ(w->m_uShotsFired, 1);
    ASSERT_EQ(handler.notices.size(), 1u);
    EXPECT_EQ(handler.notices[0].pWeapon, w);
    EXPECT_EQ(handler.notices[0].uTube, 0);
    EXPECT_EQ(handler.notices[0].nAmmoType, 3);
    EXPECT_EQ((uint32_t)handler.notices[0].nAmmoKey, he->GetKey());
    const SGunStateCell& g = w->m_aGunStateCells[0];
    EXPECT_EQ(g.m_nRounds, 0);
    EXPECT_TRUE(g.m_uState & GUN_STATE_LOADING);
    EXPECT_FALSE(g.m_uState & GUN_STATE_BUSY);
    EXPECT_EQ(g.m_uAmmoId, star->GetKey());
    EXPECT_EQ(store->m_aAmmoStoreCells[1].m_nCount, 9);
    EXPECT_EQ(w->GetReadyGuns(), 0);
    EXPECT_FALSE(w->GetFlags() & WEAPON_FLAG_FIRE_REQUESTED);
}
