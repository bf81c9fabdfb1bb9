// Bombs and the bomb bay: the release along the aircraft's heading with the
// bay's one-sided error, the parabola down to the sea, direct hits, the
// land blast, the salvo and its re-arming, and the state blocks.
#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PClock.h"
#include "systems/SAmmoStore.h"
#include "systems/SBombObject.h"
#include "systems/SIntercept.h"
#include "systems/SObjectAircraft.h"
#include "wwii/WWIISBomb.h"
#include "wwii/WWIISWeaponBomb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr float kDeg = 3.14159265f / 180.0f;

class BombTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        kvtest::WorldFixture::SetUp();
        m_world->SetNow(100.0);
        m_world->m_nFlags |= 0x10; // the war layer's world
        m_proto.reset(new WWIISBomb(11, 1, "500 lb GP", "500 lb GP", new SBombObject(227.0f, 0.18f)));
        m_proto->m_fDamagePoints = 24.0f;
        m_aircraft = MakeTestUnit(UNIT_CAT_AIRCRAFT, 1, "bomber", 1);
        delete m_aircraft->GetPhysicsObject();
        m_body = new SObjectAircraft(m_aircraft, "airframe");
        m_aircraft->SetPhysicsObject(m_body);
        m_body->SetMass(5000.0f);
        m_body->SetBoundingBox(-10, -2, -8, 10, 2, 8);
        m_body->SetFlags(OBJ_FLAG_BOX);
        m_world->AddUnit(m_aircraft);
        m_bay = new WWIISWeaponBomb(m_aircraft);
        m_aircraft->AddSystem(m_bay);
        // The bay at the airframe's centre.
        m_bay->GetSubObject()->SetLocalPosition(RVector3());
        Fly(RVector3(0.0f, 500.0f, 0.0f), 0.0f, 100.0f);
    }
    void TearDown() override
    {
        // The bombs the bay released itself are its own; those the test made
        // are the test's.
        for (SProjectile* p : m_bay->m_aInFlight) {
            bool ours = false;
            for (const auto& b : m_bombs)
                ours = ours || b.get() == p;
            if (!ours)
                delete p;
        }
        m_bay->m_aInFlight.clear();
        m_bombs.clear();
        kvtest::WorldFixture::TearDown();
    }
    // The bomber at that point, heading and speed, level.
    void Fly(const RVector3& at, float heading, float speed)
    {
        m_body->SetLocalPosition(at);
        m_body->SetOrientation(RVector3(0.0f, heading, 0.0f));
        RVector3 forward;
        m_body->GetForwardVector(forward, false);
        m_body->SetVelocity(forward * speed);
    }
    // A ship of the other side, its box 12 by 100 m.
    SUnit* Ship(const RVector3& at, int32_t id)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, id, "ship", 2);
        SObject* hull = u->GetPhysicsObject();
        hull->SetMass(1e6f);
        hull->SetBoundingBox(-6, -4, -50, 6, 10, 50);
        hull->SetFlags(OBJ_FLAG_BOX);
        hull->SetLocalPosition(at);
        hull->SetOrientation(RVector3());
        m_world->AddUnit(u);
        return u;
    }
    // A bomb released from the bay now.
    WWIISBomb* Release()
    {
        auto* bomb = static_cast<WWIISBomb*>(m_proto->Clone());
        bomb->m_pWeapon = m_bay;
        bomb->OnLaunch();
        m_bombs.emplace_back(bomb);
        // The bay keeps it in flight; the test owns it.
        bomb->m_uExternallyOwned = 1;
        return bomb;
    }
    // Steps the world and the bomb until it is done; the seconds it fell.
    float Fall(WWIISBomb* bomb, float step = 0.02f)
    {
        float t = 0.0f;
        m_world->m_aPeriods[0] = step;
        for (int i = 0; i < 100000 && !bomb->IsFinished(); ++i) {
            m_world->SetNow(m_world->GetTime() + step);
            t += step;
            bomb->OnUpdate();
        }
        return t;
    }

    std::unique_ptr<WWIISBomb> m_proto;
    std::vector<std::unique_ptr<WWIISBomb>> m_bombs;
    SUnit* m_aircraft = nullptr;
    SObjectAircraft* m_body = nullptr;
    WWIISWeaponBomb* m_bay = nullptr;
};

} // namespace

// Released level at 100 m/s from 500 m, a bomb falls about 10.1 s and comes
// down about 1010 m along the release heading, on the sea.
TEST_F(BombTest, ALevelReleaseFallsOnItsParabola)
{
    for (float heading : { 0.0f, 1.0f, 4.0f }) {
        Fly(RVector3(0.0f, 500.0f, 0.0f), heading, 100.0f);
        WWIISBomb* bomb = Release();
        SBombObject* body = bomb->GetBombBody();
        EXPECT_NEAR(body->m_fHorizontalSpeed, 100.0f, 1e-3f);
        EXPECT_NEAR(body->m_fInitialVerticalSpeed, 0.0f, 1e-3f);
        EXPECT_FLOAT_EQ(body->m_fReleaseHeight, 500.0f);
        // The list ends with the impact.
        const SHitEntry* last = bomb->GetHitList();
        ASSERT_NE(last, nullptr);
        while (last->m_pNext)
            last = last->m_pNext;
        EXPECT_EQ(last->m_pUnit, nullptr);
        EXPECT_NEAR(last->m_fTime, 10.10f, 0.01f);

        const float fell = Fall(bomb);
        EXPECT_NEAR(fell, 10.10f, 0.05f) << heading;
        const RVector3 at = body->GetLocalPosition();
        EXPECT_FLOAT_EQ(at.y, 0.0f);
        EXPECT_NEAR(std::sqrt(at.x * at.x + at.z * at.z), 1010.0f, 6.0f) << heading;
        EXPECT_NEAR(std::atan2(at.x, at.z), std::remainder(heading, 6.2831853f), 1e-3f) << heading;
    }
}

// On the parabola the height follows the time since release exactly, and
// the body falls ever faster.
TEST_F(BombTest, TheBodyIsOnTheParabolaAtEveryStep)
{
    Fly(RVector3(0.0f, 800.0f, 0.0f), 0.0f, 120.0f);
    m_body->SetOrientation(RVector3(-20.0f * kDeg, 0.0f, 0.0f)); // nose up
    RVector3 forward;
    m_body->GetForwardVector(forward, false);
    m_body->SetVelocity(forward * 120.0f);
    WWIISBomb* bomb = Release();
    SBombObject* body = bomb->GetBombBody();
    EXPECT_GT(body->m_fInitialVerticalSpeed, 0.0f);
    EXPECT_NEAR(body->m_fInitialVerticalSpeed, 120.0f * std::sin(-m_body->GetPitch(false)), 1e-2f);
    const struct
    {
        float t;
    } cases[] = { { 1.0f }, { 4.0f }, { 9.5f } };
    for (const auto& c : cases) {
        bomb->m_fTimeOfFlight = c.t;
        body->Update(true);
        EXPECT_NEAR(body->GetLocalPosition().y, body->HeightAt(c.t), 1e-2f) << c.t;
        EXPECT_NEAR(body->GetVelocity(false).y, -9.8f * c.t + body->m_fInitialVerticalSpeed, 1e-3f) << c.t;
    }
}

// With no errors the bomb leaves along the aircraft's heading; with a
// traversal error of 2 degrees it leaves up to 6.28 degrees clockwise of
// it, never anticlockwise.
TEST_F(BombTest, TheTraversalErrorIsOneSided)
{
    const struct
    {
        float error;
        float least, most;
    } cases[] = {
        { 0.0f, 0.0f, 0.0f },
        { 2.0f, 0.0f, 6.2832f },
    };
    for (const auto& c : cases) {
        m_bay->m_fTraversalError = c.error * kDeg;
        float lowest = 1e9f, highest = -1e9f;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            SeedRandom(seed);
            Fly(RVector3(0.0f, 500.0f, 0.0f), 1.0f, 100.0f);
            SBombObject* body = Release()->GetBombBody();
            const float off
                = std::remainder(std::atan2(body->m_vDirection.x, body->m_vDirection.z) - 1.0f, 6.2831853f)
                / kDeg;
            lowest = std::min(lowest, off);
            highest = std::max(highest, off);
        }
        EXPECT_GE(lowest, c.least - 1e-3f) << c.error;
        EXPECT_LE(highest, c.most + 1e-3f) << c.error;
        if (c.error > 0.0f) {
            EXPECT_GT(highest - lowest, 3.0f) << "the errors spread";
        }
    }
}

// A bomb on the sea sets off no blast: a ship on its path is hit directly;
// one beside the impact, not on the path, is untouched.
TEST_F(BombTest, OnTheSeaOnlyADirectHitCounts)
{
    SUnit* onPath = Ship(RVector3(0.0f, 0.0f, 1010.0f), 2);
    WWIISBomb* bomb = Release();
    bool listed = false;
    for (const SHitEntry* e = bomb->GetHitList(); e; e = e->m_pNext)
        listed = listed || e->m_pUnit == onPath;
    EXPECT_TRUE(listed);
    Fall(bomb);
    EXPECT_EQ(m_bay->m_uHitCount, 1);

    // Moved 25 m aside, its side 19 m from the impact: listed, but missed,
    // and no blast reaches it.
    onPath->GetPhysicsObject()->SetLocalPosition(RVector3(25.0f, 0.0f, 1010.0f));
    m_bay->m_uHitCount = 0;
    Fly(RVector3(0.0f, 500.0f, 0.0f), 0.0f, 100.0f);
    WWIISBomb* miss = Release();
    Fall(miss);
    EXPECT_EQ(m_bay->m_uHitCount, 0);
    EXPECT_FLOAT_EQ(miss->GetBombBody()->GetLocalPosition().y, 0.0f);
}

// On ground 20 m high the bomb comes to rest at 20 m and its 30 m blast
// reaches every unit whose body it touches, its own aircraft too.
TEST_F(BombTest, OnLandTheBlastReachesThirtyMetres)
{
    const RVector3 impact(500.0f, 20.0f, 500.0f);
    Fly(impact + RVector3(0.0f, 15.0f, -12.0f), 0.0f, 100.0f);
    Ship(impact + RVector3(35.0f, 0.0f, 0.0f), 2); // its box 6 m nearer: within reach
    Ship(impact + RVector3(60.0f, 0.0f, 0.0f), 3); // out of reach
    auto* bomb = static_cast<WWIISBomb*>(m_proto->Clone());
    m_bombs.emplace_back(bomb);
    bomb->m_pWeapon = m_bay;
    SBombObject* body = bomb->GetBombBody();
    body->SetLocalPosition(impact + RVector3(0.0f, 5.0f, 0.0f));
    body->m_fReleaseHeight = impact.y + 5.0f;
    body->SetGroundElevation(20.0f);
    body->SetLastUpdate(m_world->GetTime());
    bomb->m_pHitList = InsertSortedByKey(nullptr, new SHitEntry());
    bomb->m_pHitList->m_fTime = 0.5f;
    Fall(bomb, 0.1f);
    EXPECT_FLOAT_EQ(body->GetLocalPosition().y, 20.0f);
    EXPECT_EQ(m_bay->m_uHitCount, 2);
    EXPECT_FLOAT_EQ(body->GetRadius(), 0.18f);
}

// A salvo of six bombs at two a second: one every half second from the
// stations in turn, until none is left; a station whose bomb is gone takes
// the one waiting in its slot at once, one load off its cell's ring.
TEST_F(BombTest, ASalvoReleasesInTurnAndRearmsFromTheStore)
{
    SAmmoStore* store = new SAmmoStore(44, m_aircraft);
    store->m_nNumAmmoStoreCells = 1;
    SAmmoStoreCell& cell = store->m_aAmmoStoreCells[0];
    cell.m_pAmmoProto = m_proto.get();
    cell.m_nMagazineSize = 1;
    cell.m_nCount = 2;
    m_aircraft->AddSystem(store);
    m_bay->SetAmmoStore(store);
    m_bay->AddAmmoInfo(m_proto.get(), 6);
    m_bay->m_fFiringRate = 2.0f;
    m_bay->SetFlags(WEAPON_FLAG_COUNT_AMMO);
    m_bay->m_aGunStateCells.resize(4);
    for (SGunStateCell& g : m_bay->m_aGunStateCells) {
        g.m_nRounds = 1;
        g.m_fLoad = 1.0f;
        g.m_pLoaded = m_proto.get();
        g.m_uAmmoId = m_proto->GetKey();
    }
    m_bay->m_nReadyGuns = 4;
    EXPECT_EQ(m_bay->CountLoadedRounds(0), 6);
    EXPECT_EQ(m_bay->CountStoredRounds(0), 0);

    ASSERT_TRUE(m_bay->CanFire(-1));
    m_bay->FireSalvo(-1, 0.0f);
    EXPECT_FALSE(m_bay->GetFlags() & WEAPON_FLAG_FIRE_REQUESTED);
    EXPECT_TRUE(m_bay->GetFlags() & WEAPON_FLAG_CONTINUOUS);
    std::vector<float> times;
    std::vector<int> stations;
    std::vector<int> left;
    for (int i = 0; i <= 48; ++i) {
        const float t = 0.125f * (float)i;
        const uint16_t before = m_bay->m_uShotsFired;
        m_bay->UpdateFiring(i == 0 ? 0.0f : 0.125f);
        if (m_bay->m_uShotsFired != before) {
            times.push_back(t);
            stations.push_back(m_bay->m_nFiringGun);
            left.push_back(m_bay->CountRounds());
        }
    }
    const std::vector<float> expectedTimes = { 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 2.5f };
    ASSERT_EQ(times.size(), expectedTimes.size());
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_FLOAT_EQ(times[i], expectedTimes[i]) << i;
    EXPECT_EQ(stations, (std::vector<int> { 0, 1, 2, 3, 0, 1 }));
    EXPECT_EQ(left, (std::vector<int> { 5, 4, 3, 2, 1, 0 }));
    EXPECT_EQ(cell.m_nCount, 0);
    EXPECT_FALSE(m_bay->GetFlags() & WEAPON_FLAG_FIRING);
    for (const SGunStateCell& g : m_bay->m_aGunStateCells)
        EXPECT_FALSE(g.m_uState & GUN_STATE_FIRE);
}

// The bay sits at once at the centre of its first train arc and of its
// elevation arc.
TEST_F(BombTest, TheBaySitsAtTheCentreOfItsArcs)
{
    m_bay->m_afFireArcCentre[0] = 0.3f;
    m_bay->m_afFireArcHalfWidth[0] = 0.5f;
    m_bay->m_fElevationCentre = -1.2f;
    m_bay->m_fElevationHalfRange = 0.2f;
    m_bay->UpdateMount();
    EXPECT_NEAR(m_bay->GetTrain(), 0.3f, 1e-5f);
    EXPECT_NEAR(m_bay->m_fOrderedTrain, 0.3f, 1e-5f);
    EXPECT_NEAR(m_bay->m_fOrderedElevation, -1.2f, 1e-5f);
    EXPECT_FALSE(m_bay->GetFlags() & (WEAPON_FLAG_TRAINING | WEAPON_FLAG_ELEVATING));
    // Both errors start at 0 for a new bay.
    WWIISWeaponBomb fresh;
    EXPECT_FLOAT_EQ(fresh.m_fElevationError, 0.0f);
    EXPECT_FLOAT_EQ(fresh.m_fTraversalError, 0.0f);
    EXPECT_EQ(fresh.GetType(), 34u);
}

// Blocks: a body keeps its parabola only once released; a bomb's block is
// the projectile's, the body's and a size word; a bay's the weapon's and a
// size word. A wrong size word refuses the block.
TEST_F(BombTest, StateBlocks)
{
    struct Block
    {
        std::function<int(PFile*)> save, load;
        int Save(PFile* f) { return save(f); }
        int Load(PFile* f) { return load(f); }
    };
    kvtest::StateBlockFiles files;

    SBombObject resting(100.0f, 0.2f);
    SObjectBase plain(100.0f, 0.2f);
    int base = 0, rest = 0, flying = 0;
    Block b0 { [&](PFile* f) { return plain.Store(f); }, nullptr };
    files.Save(b0, &base);
    Block b1 { [&](PFile* f) { return resting.Store(f); }, nullptr };
    files.Save(b1, &rest);
    EXPECT_EQ(rest, base + 4);

    WWIISBomb* bomb = Release();
    Block b2 { [&](PFile* f) { return bomb->GetBombBody()->Store(f); }, nullptr };
    files.Save(b2, &flying);
    EXPECT_EQ(flying, base + 24);

    int size = 0;
    Block whole { [&](PFile* f) { return bomb->Store(f); }, nullptr };
    std::vector<uint8_t> bytes = files.Save(whole, &size);
    ASSERT_EQ((size_t)size, bytes.size());
    // Made for its type, as the world's factory makes one for the type word
    // in front of the block.
    WWIISBomb back;
    back.m_uType = bomb->GetType();
    Block in { nullptr, [&](PFile* f) { return back.Load(f); } };
    bool failed = true;
    EXPECT_EQ(files.Load(in, bytes, &failed), size);
    EXPECT_FALSE(failed);
    ASSERT_NE(back.GetBombBody(), nullptr);
    EXPECT_EQ(back.GetBombBody()->m_pOwner, &back);
    EXPECT_EQ(back.GetBody(), back.GetBombBody());
    EXPECT_FLOAT_EQ(back.GetBombBody()->m_fHorizontalSpeed, 100.0f);
    EXPECT_FLOAT_EQ(back.GetBombBody()->m_fReleaseHeight, 500.0f);
    bytes.back() ^= 1;
    WWIISBomb damaged;
    Block bad { nullptr, [&](PFile* f) { return damaged.Load(f); } };
    EXPECT_EQ(files.Load(bad, bytes, &failed), -1);
    EXPECT_TRUE(failed);

    // The bombs in flight are the test's own (this world makes none).
    m_bay->m_aInFlight.clear();
    m_bay->m_aGunStateCells.resize(2);
    Block bay { [&](PFile* f) { return m_bay->Store(f); }, nullptr };
    std::vector<uint8_t> bayBytes = files.Save(bay, &size);
    WWIISWeaponBomb copy;
    Block bayIn { nullptr, [&](PFile* f) { return copy.Load(f); } };
    std::string why;
    EXPECT_EQ(files.Load(bayIn, bayBytes, &failed, &why), size);
    EXPECT_FALSE(failed) << why;
    EXPECT_EQ(copy.GetNumGuns(), 2);
    bayBytes.back() ^= 1;
    WWIISWeaponBomb broken;
    Block bayBad { nullptr, [&](PFile* f) { return broken.Load(f); } };
    EXPECT_EQ(files.Load(bayBad, bayBytes, &failed), -1);
    EXPECT_TRUE(failed);
}
