#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "systems/SCompartment.h"
#include "systems/SProjectile.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SWeapon.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SWorldEvent.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A weapon that counts its passes.
class CountingWeapon : public SWeapon
{
public:
    explicit CountingWeapon(SUnit* unit)
        : SWeapon(32, unit)
    {
        SetUpdateRate(0.01f);
        m_dLastUpdate = 1e9;
    }
    void Update(float) override { ++m_nPasses; }
    int m_nPasses = 0;
};

class UnitUpdateTest : public kvtest::WorldFixture
{
protected:
    SUnit* Unit(uint32_t category, int32_t id, int32_t side = 1)
    {
        SUnit* u = MakeTestUnit(category, id, "unit", side);
        u->GetPhysicsObject()->SetBoundingBox(-5, -4, -40, 5, 6, 40);
        m_world->AddUnit(u);
        return u;
    }
    bool Posted(uint32_t kind) const
    {
        for (SWorldEvent* e = m_world->GetFirstEvent(); e; e = e->m_pNext)
            if (e->m_nKind == kind)
                return true;
        return false;
    }
};

} // namespace

// The player's unit takes full physics only at compression 1, reduced up to
// 16; a unit nobody can see is always kinematic.
TEST_F(UnitUpdateTest, PhysicsModeByCompressionAndView)
{
    SUnit* player = Unit(UNIT_CAT_SHIP, 1);
    player->SetHumanControlled(true);
    SUnit* other = Unit(UNIT_CAT_SHIP, 2);
    struct Case
    {
        int requested;
        uint32_t playerMode;
    };
    const Case cases[] = { { 1, UNIT_CTRL_PHYSICS_FULL }, { 2, UNIT_CTRL_PHYSICS_REDUCED },
        { 16, UNIT_CTRL_PHYSICS_REDUCED }, { 32, UNIT_CTRL_PHYSICS_KINEMATIC } };
    for (const Case& k : cases) {
        m_world->m_nReqCompression = k.requested;
        player->ChoosePhysicsMode();
        other->ChoosePhysicsMode();
        EXPECT_EQ(player->GetControlFlags() & UNIT_CTRL_PHYSICS_MASK, k.playerMode) << k.requested;
        EXPECT_EQ(other->GetControlFlags() & UNIT_CTRL_PHYSICS_MASK, (uint32_t)UNIT_CTRL_PHYSICS_KINEMATIC);
    }
    // A lock pins full physics and holds the compression at 1.
    player->LockFullPhysics(true);
    EXPECT_EQ(m_world->m_nCompressionLocks, 1);
    player->ChoosePhysicsMode();
    EXPECT_EQ(player->GetControlFlags() & UNIT_CTRL_PHYSICS_MASK, (uint32_t)UNIT_CTRL_PHYSICS_FULL);
    player->LockFullPhysics(false);
    player->LockFullPhysics(false);
    EXPECT_EQ(m_world->m_nCompressionLocks, 0);
    EXPECT_EQ(player->m_nFullPhysicsLocks, 0);
}

TEST_F(UnitUpdateTest, CollisionTestsLeaveOutWhatCannotCollide)
{
    SUnit* a = Unit(UNIT_CAT_SHIP, 1);
    SUnit* b = Unit(UNIT_CAT_SHIP, 2);
    SUnit* enemy = Unit(UNIT_CAT_SHIP, 3, 2);
    SUnit* torpedo = Unit(UNIT_CAT_ORDNANCE, 4);
    for (SUnit* u : { a, b, enemy })
        u->SetKinematicPhysics();
    b->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 3000.0f));
    enemy->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 3000.0f));
    EXPECT_EQ(a->CheckCollision(b), 1000000.0f);
    EXPECT_EQ(a->CheckCollision(torpedo), 1000000.0f);
    EXPECT_FLOAT_EQ(a->CheckCollision(enemy), 9000000.0f);
    a->SetControlFlags(UNIT_CTRL_REMOTE);
    EXPECT_EQ(a->CheckCollision(enemy), 1000000.0f);
}

// South of the charts' edge a unit sailing south is turned round: heading
// and held heading half a turn on, northward velocity reversed, 1 m back.
TEST_F(UnitUpdateTest, AUnitSailingSouthPastTheEdgeTurnsNorth)
{
    SUnit* u = Unit(UNIT_CAT_SHIP, 1);
    SObject* body = u->GetPhysicsObject();
    body->SetGeoPosition(SGeoPosition(10.0, -60.0, 0.0));
    body->SetOrientation(RVector3(0.0f, 3.14159265f, 0.0f));
    body->SetHeadingHold(3.14159265f, false);
    body->SetVelocity(RVector3(0.0f, 0.0f, -5.0f));
    const float z0 = body->GetLocalPosition().z;
    m_world->SetNow(body->GetLastUpdate());
    u->Step();
    EXPECT_GT(body->m_vVelocity.z, 0.0f);
    // Half a turn on from south is north (a full turn counts as north too).
    auto north = [](float a) { return std::fabs(std::remainder(a, 6.2831853f)) < 1e-3f; };
    EXPECT_TRUE(north(body->m_fHeldHeading)) << body->m_fHeldHeading;
    EXPECT_TRUE(north(body->GetHeading(true))) << body->GetHeading(true);
    EXPECT_NEAR(body->GetLocalPosition().z, z0 - 1.0f, 0.01f);

    // A unit sailing north there goes on.
    SUnit* northbound = Unit(UNIT_CAT_SHIP, 2);
    northbound->GetPhysicsObject()->SetGeoPosition(SGeoPosition(10.0, -60.0, 0.0));
    northbound->GetPhysicsObject()->SetVelocity(RVector3(0.0f, 0.0f, 5.0f));
    northbound->Step();
    EXPECT_GT(northbound->GetPhysicsObject()->m_vVelocity.z, 0.0f);
    EXPECT_FALSE(northbound->GetPhysicsObject()->GetFlags() & OBJ_FLAG_HOLD_HEADING);
}

// The kinematic catch-up keeps ships on the surface and aircraft above the
// ground and the sea, however they were placed.
TEST_F(UnitUpdateTest, KinematicCatchUpKeepsShipsAfloatAndAircraftAloft)
{
    struct Case
    {
        uint32_t category;
        float ground, height;
        float expected;
        // Whether it makes its way: an aircraft inside a hillside is held by it.
        bool runs;
    };
    const Case cases[] = {
        { UNIT_CAT_SHIP, -5000.0f, 5.0f, 0.0f, true },
        { UNIT_CAT_SHIP, -5000.0f, -5.0f, 0.0f, true },
        // The aircraft's box bottom lies 4 m below its centre.
        { UNIT_CAT_AIRCRAFT, 200.0f, 300.0f, 300.0f, true },
        { UNIT_CAT_AIRCRAFT, 500.0f, 300.0f, 504.0f, false },
        { UNIT_CAT_AIRCRAFT, -5000.0f, -20.0f, 0.0f, true },
    };
    int32_t id = 1;
    for (const Case& k : cases) {
        SUnit* u = Unit(k.category, id++);
        u->m_fMaxSpeed = 10.0f;
        SPropulsion* plant = new SPropulsion(1, u, 1);
        u->AddSystem(plant);
        plant->m_fThrottle = 1.0f;
        SObject* body = u->GetPhysicsObject();
        body->SetGroundElevation(k.ground);
        body->SetLocalPosition(RVector3(0.0f, k.height, 0.0f));
        body->SetLastUpdate(0.0);
        body->m_dLastSlowUpdate = 1e9;
        m_world->SetNow(10.0);
        u->UpdateBody();
        EXPECT_FLOAT_EQ(body->GetLocalPosition().y, k.expected) << k.category << " " << k.ground;
        // Ten seconds at 10 m/s on its heading.
        if (k.runs) {
            EXPECT_NEAR(body->GetLocalPosition().z, 100.0f, 0.01f) << k.category << " " << k.ground;
        }
        EXPECT_EQ(body->GetLastUpdate(), 10.0);
    }
}

// Air runs out for a submerged boat of the computer after its endurance and
// the crew dies with it; the player's boat never loses its crew that way.
TEST_F(UnitUpdateTest, StaleAirKillsAComputerCrewButNeverThePlayers)
{
    m_world->m_nFlags |= 0x10;
    SUnit* ai = Unit(UNIT_CAT_SUBMARINE, 1);
    SUnit* player = Unit(UNIT_CAT_SUBMARINE, 2);
    player->SetHumanControlled(true);
    for (SUnit* u : { ai, player }) {
        u->m_fAirTime = 1000.0f;
        u->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -50.0f, 0.0f));
    }
    ai->UpdateCondition(900.0f);
    EXPECT_FLOAT_EQ(ai->m_fAir, 0.9f);
    EXPECT_EQ(ai->GetCrew(), 10);
    ai->UpdateCondition(200.0f);
    player->UpdateCondition(5000.0f);
    EXPECT_EQ(ai->m_fAir, 1.0f);
    EXPECT_EQ(ai->GetCrew(), 0);
    EXPECT_EQ(player->m_fAir, 1.0f);
    EXPECT_EQ(player->GetCrew(), 10);
    // Surfaced, the air is fresh again.
    player->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 0.0f, 0.0f));
    player->UpdateCondition(1.0f);
    EXPECT_EQ(player->m_fAir, 0.0f);
}

// A flooding, flat-batteried boat fills with gas and loses crew to it.
TEST_F(UnitUpdateTest, GasInAFloodingBoatWithFlatBatteriesKillsCrew)
{
    SUnit* boat = Unit(UNIT_CAT_SUBMARINE, 1);
    boat->m_nCrewComplement = boat->m_nCrew = 50;
    SPropSeaDieselElec* plant = new SPropSeaDieselElec(boat, 2);
    boat->AddSystem(plant);
    for (SPropFuelStore*& bank : plant->m_pBatteries) {
        bank = new SPropFuelStore(FUEL_KIND_BATTERY, 100.0f, boat);
        bank->m_fLevel = 40.0f;
        boat->AddSystem(bank);
    }
    SCompartment* c = new SCompartment(boat);
    boat->AddSystem(c);
    c->SetLeak(0.2f);
    boat->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -50.0f, 0.0f));
    boat->UpdateCondition(180.0f);
    EXPECT_NEAR(boat->m_fGas, 180.0f * 0.000555f, 1e-6f);
    EXPECT_EQ(boat->GetCrew(), (int)((1.0f - boat->m_fGas) * 50.0f));
    EXPECT_LT(boat->GetCrew(), 50);
}

// A unit marked for removal waits for its torpedo to finish its run.
TEST_F(UnitUpdateTest, RemovalWaitsForWhatTheUnitHasInFlight)
{
    SUnit* u = Unit(UNIT_CAT_SHIP, 1);
    SWeapon* tubes = new SWeapon(32, u);
    u->AddSystem(tubes);
    SProjectile torpedo(6, 1);
    tubes->Launch(&torpedo);
    u->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -20.0f, 0.0f));
    u->SetControlFlags(UNIT_CTRL_REMOVE);
    u->Step();
    EXPECT_FALSE(Posted(WORLD_EVENT_UNIT_LEAVES));
    EXPECT_TRUE(u->GetControlFlags() & UNIT_CTRL_REMOVE);
    tubes->m_aInFlight.clear();
    u->Step();
    EXPECT_TRUE(Posted(WORLD_EVENT_UNIT_LEAVES));
    EXPECT_FALSE(u->GetControlFlags() & UNIT_CTRL_REMOVE);
    EXPECT_TRUE(u->GetPhysicsObject()->IsGrounded());
    // It leaves from the sea floor, not as far above the sea as the water is deep.
    EXPECT_EQ(u->GetPhysicsObject()->GetLocalPosition().y, -5000.0f);
}

// The weapon pass runs a weapon when it is due, asked every pass, busy
// training or firing, or has something in flight; the shared pass clock
// grows by each pass.
TEST_F(UnitUpdateTest, TheWeaponPassRunsTheWeaponsThatNeedIt)
{
    SUnit* u = Unit(UNIT_CAT_SHIP, 1);
    struct Case
    {
        uint32_t flags;
        bool inFlight;
        int passes;
    };
    const Case cases[] = { { 0, false, 0 }, { SYSTEM_FLAG_EVERY_STEP, false, 1 },
        { WEAPON_FLAG_ELEVATING, false, 1 }, { WEAPON_FLAG_FIRING, false, 1 }, { 0, true, 1 } };
    SProjectile shell(3, 0);
    for (const Case& k : cases) {
        CountingWeapon* w = new CountingWeapon(u);
        w->SetFlags(k.flags);
        if (k.inFlight)
            w->Launch(&shell);
        u->AddSystem(w);
        const float before = m_world->m_fGunEffectTime;
        u->UpdateWeapons(0.125f);
        EXPECT_EQ(w->m_nPasses, k.passes) << k.flags;
        EXPECT_FLOAT_EQ(m_world->m_fGunEffectTime, before + 0.125f);
        w->m_aInFlight.clear();
        u->m_pWeapons = nullptr;
        u->DiscardSystem(w);
    }
}

TEST_F(UnitUpdateTest, TheSystemPassRatesTheHull)
{
    SUnit* u = Unit(UNIT_CAT_SHIP, 1);
    const float conditions[] = { 1.0f, 0.4f, 0.7f };
    for (float c : conditions) {
        SCompartment* k = new SCompartment(u);
        k->SetCondition(c);
        u->AddSystem(k);
    }
    u->UpdateSystems(0.5f);
    EXPECT_FLOAT_EQ(u->m_fHullCondition, (0.4f + 0.7f) / 2.0f);
}
