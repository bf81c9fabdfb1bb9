#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SCompartment.h"
#include "systems/SManeuver.h"
#include "systems/SObjectShip.h"
#include "systems/SPropulsionSea.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class ShipBodyTest : public kvtest::WorldFixture
{
protected:
    // A ship of 1000 t on a ship body with six compartments of the given
    // floor areas, its top speed 10 m/s.
    SUnit* Ship(std::vector<float> areas = { 10, 10, 10, 10, 10, 10 }, uint32_t category = UNIT_CAT_SHIP)
    {
        SUnit* u = MakeTestUnit(category, ++m_next);
        // The plain body the unit came with gives way to the vessel body.
        delete u->GetPhysicsObject();
        u->SetPhysicsObject(new SObjectShip(u, "hull"));
        m_body = static_cast<SObjectShip*>(u->GetPhysicsObject());
        m_body->SetGroundElevation(-5000.0f);
        m_body->SetMass(1.0e6f);
        m_body->SetBoundingBox(-6, -4, -50, 6, 12, 50);
        u->m_fMaxSpeed = 10.0f;
        m_world->AddUnit(u);
        m_rooms.clear();
        for (float a : areas) {
            SCompartment* c = new SCompartment(u);
            c->m_fFloorArea = a;
            u->AddSystem(c);
            m_rooms.push_back(c);
        }
        return u;
    }
    kvtest::ScratchFolder m_folder;
    SObjectShip* m_body = nullptr;
    std::vector<SCompartment*> m_rooms;
    int32_t m_next = 0;
};

} // namespace

// Set-up: compartment shares by floor area, drag that full thrust balances
// at top speed, the plant's full thrust and the controls' torque scales.
TEST_F(ShipBodyTest, InertiaSetsSharesDragThrustAndControlScales)
{
    SUnit* u = Ship({ 10, 30, 20, 20, 10, 10 });
    SPropulsionSea* plant = new SPropulsionSea(1, u, 2);
    u->AddSystem(plant);
    SManSeaRudder* rudder = new SManSeaRudder(u);
    u->AddSystem(rudder);
    m_body->ComputeInertia();
    const float shares[6] = { 0.1f, 0.3f, 0.2f, 0.2f, 0.1f, 0.1f };
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(m_rooms[i]->GetHullShare(), shares[i]) << i;
        EXPECT_FLOAT_EQ(m_rooms[i]->GetDisplacementShare(), shares[i] * 1.0e6f) << i;
    }
    const float thrust = 1.0e6f * 0.5556f;
    EXPECT_FLOAT_EQ(plant->m_fFullThrust, thrust);
    EXPECT_FLOAT_EQ(m_body->m_fForwardDrag, thrust / (12.0f * 10.0f));
    EXPECT_FLOAT_EQ(m_body->m_fLateralDrag, 100.0f * m_body->m_fForwardDrag);
    EXPECT_FLOAT_EQ(rudder->GetControlScale(0), rudder->GetControlRate(0) / m_body->m_vInverseInertia.y);
    // Full throttle's thrust is the full thrust.
    plant->SetThrottle(1.0f);
    EXPECT_NEAR(m_body->GetThrust(), thrust, thrust * 1e-5f);
}

// Without flooding every compartment carries an equal share of the hull; with
// ballast the dry ones carry it, and the shares still add to one.
TEST_F(ShipBodyTest, HullSharesFollowWaterAndBallast)
{
    Ship();
    m_body->UpdateBuoyancy();
    for (SCompartment* c : m_rooms)
        EXPECT_FLOAT_EQ(c->GetHullShare(), 1.0f / 6.0f);
    m_body->m_fBallastMass = 60000.0f;
    m_rooms[0]->m_fWater = 30.0f;
    m_body->UpdateBuoyancy();
    EXPECT_FLOAT_EQ(m_body->GetFloodMass(), 30000.0f);
    float sum = 0.0f;
    for (SCompartment* c : m_rooms)
        sum += c->GetHullShare();
    EXPECT_NEAR(sum, 1.0f, 1e-5f);
    EXPECT_EQ(m_rooms[0]->GetHullShare(), 0.0f);
    EXPECT_NEAR(m_rooms[1]->GetHullShare(), 0.2f, 1e-5f);
}

// Water of 51 % of the ship's mass sinks it after the first minute; 49 %
// floats; a submarine carries its whole mass.
TEST_F(ShipBodyTest, SinkingAtHalfTheMassAfterTheFirstMinute)
{
    const struct
    {
        uint32_t category;
        float share;
        double time;
        bool sunk;
    } cases[] = {
        { UNIT_CAT_SHIP, 0.49f, 120.0, false },
        { UNIT_CAT_SHIP, 0.51f, 120.0, true },
        { UNIT_CAT_SHIP, 0.51f, 30.0, false },
        { UNIT_CAT_SUBMARINE, 0.99f, 120.0, false },
        { UNIT_CAT_SUBMARINE, 1.01f, 120.0, true },
    };
    for (const auto& k : cases) {
        SUnit* u = Ship({ 10 }, k.category);
        m_world->SetNow(k.time);
        m_rooms[0]->m_fWater = k.share * 1000.0f;
        m_body->UpdateBuoyancy();
        EXPECT_EQ((m_body->GetFlags() & OBJ_FLAG_SUNK) != 0, k.sunk) << k.share << " " << k.time;
        // The kinematic settling applies the same rule.
        if (!k.sunk) {
            m_world->SetNow(120.0);
            m_rooms[0]->m_fWater = 0.0f;
            EXPECT_FLOAT_EQ(m_body->GetEquilibriumHeight(), 0.0f);
        }
        (void)u;
    }
}

// Rolled beyond 50 degrees or pitched beyond 20, the ship floods every
// compartment.
TEST_F(ShipBodyTest, CapsizingFloodsEveryCompartment)
{
    const struct
    {
        float pitch, roll;
        bool floods;
    } cases[] = {
        { 0.0f, 45.0f, false },
        { 0.0f, 55.0f, true },
        { 0.0f, -55.0f, true },
        { 15.0f, 0.0f, false },
        { 25.0f, 0.0f, true },
    };
    m_world->SetNow(120.0);
    for (const auto& k : cases) {
        Ship();
        m_body->SetOrientation(RVector3(k.pitch * 0.0174533f, 0.0f, k.roll * 0.0174533f));
        m_body->IntegratePosition(0.0f);
        for (SCompartment* c : m_rooms)
            EXPECT_EQ(c->GetLeak() == 1.0f, k.floods) << k.pitch << " " << k.roll;
    }
}

TEST_F(ShipBodyTest, TheSettlingHeightFollowsTheWater)
{
    Ship({ 100, 100 });
    m_world->SetNow(10.0);
    const struct
    {
        float water;
        float height;
    } cases[] = {
        { 0.0f, 0.0f },
        { 100.0f, -0.5f },
        { 400.0f, -2.0f },
        // More than half the mass: on the bottom.
        { 600.0f, -5000.0f },
    };
    for (const auto& k : cases) {
        m_rooms[0]->m_fWater = k.water;
        EXPECT_NEAR(m_body->GetEquilibriumHeight(), k.height, 1e-4f) << k.water;
    }
}

TEST_F(ShipBodyTest, TheBallastTravelsWithTheBody)
{
    Ship();
    m_body->m_fBallastMass = 1234.5f;
    std::vector<uint8_t> bytes;
    int size = 0;
    {
        PFile f(m_folder.Path(), "body.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        size = m_body->Store(&f);
    }
    bytes = m_folder.ReadBytes("body.bin");
    ASSERT_EQ((int)bytes.size(), size);
    for (bool damaged : { false, true }) {
        std::vector<uint8_t> b = bytes;
        if (damaged) {
            b[b.size() - 4] = 0xFF;
            b[b.size() - 3] = 0xC0;
        }
        m_folder.Write("load.bin", b);
        PFile f(m_folder.Path(), "load.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        SObjectShip back(nullptr, "back");
        EXPECT_EQ(back.Load(&f), size);
        EXPECT_EQ(scope.Failed(), damaged);
        EXPECT_FLOAT_EQ(back.GetBallastMass(), damaged ? 0.0f : 1234.5f);
    }
}

// Two hulls under power that touch, each with the other ahead, back away
// along their own axes at 0.5 m/s^2; the player's ship is left to the
// player, and a hull passing over a deep submarine does not touch it.
TEST_F(ShipBodyTest, VesselsInContactBackAway)
{
    const struct
    {
        const char* what;
        bool secondIsPlayer;
        float secondHeight;
        bool contact;
        float backA, backB;
    } cases[] = {
        { "two ships", false, 0.0f, true, -0.5f, -0.5f },
        { "the player's ship", true, 0.0f, true, -0.5f, 0.0f },
        { "a submarine deep below", false, -40.0f, false, 0.0f, 0.0f },
    };
    for (const auto& k : cases) {
        Ship();
        SObjectShip* a = m_body;
        Ship({ 10 }, k.secondHeight < 0.0f ? UNIT_CAT_SUBMARINE : UNIT_CAT_SHIP);
        SObjectShip* b = m_body;
        if (k.secondIsPlayer)
            b->GetUnit()->SetControlFlags(UNIT_CTRL_HUMAN);
        a->SetFlags(OBJ_FLAG_BOX);
        b->SetFlags(OBJ_FLAG_BOX);
        // Bow to bow, 60 m apart: the 100 m hulls overlap.
        a->SetLocalPosition(RVector3(0.0f, 0.0f, 0.0f));
        a->SetOrientation(RVector3(0.0f, 0.0f, 0.0f));
        b->SetLocalPosition(RVector3(0.0f, k.secondHeight, 60.0f));
        b->SetOrientation(RVector3(0.0f, 3.14159265f, 0.0f));
        a->SetThrust(1000.0f);
        b->SetThrust(1000.0f);
        a->CheckCollision(b);
        EXPECT_EQ((a->GetFlags() & OBJ_FLAG_VESSEL_CONTACT) != 0, k.contact) << k.what;
        a->SeparateVessels(1.0f);
        RVector3 fa, fb;
        a->GetForwardVector(fa, false);
        b->GetForwardVector(fb, false);
        EXPECT_NEAR(a->m_vVelocity.Dot(fa), k.backA, 1e-4f) << k.what;
        EXPECT_NEAR(b->m_vVelocity.Dot(fb), k.backB, 1e-4f) << k.what;
    }
}

// Moved kinematically, a ship lists towards the side that holds water and
// trims towards the flooded end; water on one side only beyond a quarter of
// a tonne per tonne lays it over at 51 degrees.
TEST_F(ShipBodyTest, WaterAboardListsAndTrimsTheHull)
{
    Ship();
    // Right and left halves in three sections from the bow.
    const RVector3 places[6] = { RVector3(3, 0, 30), RVector3(-3, 0, 30), RVector3(3, 0, 0),
        RVector3(-3, 0, 0), RVector3(3, 0, -30), RVector3(-3, 0, -30) };
    for (int i = 0; i < 6; ++i)
        m_rooms[i]->GetSubObject()->SetLocalPosition(places[i]);
    const struct
    {
        const char* what;
        float water[6];
        float pitch, roll;
    } cases[] = {
        { "dry", { 0, 0, 0, 0, 0, 0 }, 0.0f, 0.0f },
        { "evenly flooded", { 10, 10, 10, 10, 10, 10 }, 0.0f, 0.0f },
        { "right side far beyond the limit", { 100, 0, 100, 0, 100, 0 }, 0.0f, -0.8901f },
        { "left side far beyond the limit", { 0, 100, 0, 100, 0, 100 }, 0.0f, 0.8901f },
        { "bow beyond the limit", { 150, 150, 0, 0, 0, 0 }, 0.3665f, 0.0f },
    };
    for (const auto& k : cases) {
        for (int i = 0; i < 6; ++i)
            m_rooms[i]->m_fWater = k.water[i];
        float pitch = 0.0f, roll = 0.0f;
        m_body->GetFloodingAttitude(&pitch, &roll);
        EXPECT_NEAR(pitch, k.pitch, 1e-4f) << k.what;
        EXPECT_NEAR(roll, k.roll, 1e-4f) << k.what;
    }
    // A little water on one side gives a small list the right way.
    for (SCompartment* c : m_rooms)
        c->m_fWater = 0.0f;
    m_rooms[2]->m_fWater = 5.0f;
    float pitch = 0.0f, roll = 0.0f;
    m_body->GetFloodingAttitude(&pitch, &roll);
    EXPECT_LT(roll, 0.0f);
    EXPECT_GT(roll, -0.1f);
}

// The helm: an order towards the held heading, damped by the turn already on
// and never against the error, the rudder moving to it by 0.05 of the step;
// astern the order is reversed; without a rudder the ship turns at its
// turn rate times the order.
TEST_F(ShipBodyTest, TheHelmSteersTowardsTheHeldHeading)
{
    SUnit* u = Ship();
    u->SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
    SManSeaRudder* rudder = new SManSeaRudder(u);
    u->AddSystem(rudder);
    rudder->m_aControlRate[0] = 0.05f;
    m_body->m_fLastStep = 1.0f;
    struct Case
    {
        const char* what;
        float error, yawRate, speed;
        float rudderAfter;
    };
    const Case cases[] = {
        { "from rest", 0.3f, 0.0f, 5.0f, 0.05f },
        { "to port", -0.3f, 0.0f, 5.0f, -0.05f },
        { "astern", 0.3f, 0.0f, -3.0f, -0.05f },
        { "turning fast enough already", 0.3f, 0.05f, 5.0f, 0.0f },
    };
    for (const Case& k : cases) {
        m_body->SetOrientation(RVector3(0.0f, 1.0f, 0.0f));
        RVector3 f;
        m_body->GetForwardVector(f, false);
        m_body->SetVelocity(f * k.speed);
        m_body->SetAngularVelocity(RVector3(0.0f, k.yawRate, 0.0f));
        rudder->SetControlOrder(0, 0.0f);
        m_body->SetHeadingHold(1.0f + k.error, false);
        m_body->SteerHeading();
        EXPECT_NEAR(rudder->GetControlOrder(0), k.rudderAfter, 1e-6f) << k.what;
    }
    // Repeated calls settle on the order itself: e / (k R) held within 0.7.
    m_body->SetAngularVelocity(RVector3());
    RVector3 f;
    m_body->GetForwardVector(f, false);
    m_body->SetVelocity(f * 5.0f);
    m_body->SetHeadingHold(1.01f, false);
    for (int i = 0; i < 40; ++i)
        m_body->SteerHeading();
    const float k = 2.0f * std::max(0.2f, m_body->GetUpdateInterval());
    EXPECT_NEAR(rudder->GetControlOrder(0), std::min(0.7f, 0.01f / (k * 0.05f)), 1e-4f);

    SUnit* bare = Ship();
    bare->SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
    bare->m_fMaxYawRate = 0.04f;
    m_body->SetHeadingHold(m_body->GetHeading(false) + 0.5f, true);
    m_body->SteerHeading();
    EXPECT_NEAR(m_body->m_vAngularVelocity.y, 0.04f, 1e-6f);
}

// A ship moved kinematically takes the list its water gives by a third of
// the difference a second.
TEST_F(ShipBodyTest, AKinematicHullListsSlowly)
{
    SUnit* u = Ship();
    u->SetFullPhysics(UNIT_CTRL_PHYSICS_KINEMATIC);
    const RVector3 places[6] = { RVector3(3, 0, 30), RVector3(-3, 0, 30), RVector3(3, 0, 0),
        RVector3(-3, 0, 0), RVector3(3, 0, -30), RVector3(-3, 0, -30) };
    for (int i = 0; i < 6; ++i) {
        m_rooms[i]->GetSubObject()->SetLocalPosition(places[i]);
        m_rooms[i]->m_fWater = (i % 2 == 0) ? 100.0f : 0.0f;
    }
    m_world->SetNow(10.0);
    m_body->SetLastUpdate(10.0);
    m_world->SetNow(11.5);
    m_body->UpdateKinematic(true);
    EXPECT_NEAR(m_body->GetRoll(false), -0.8901f * 0.5f, 1e-3f);
    EXPECT_NEAR(m_body->GetPitch(false), 0.0f, 1e-4f);
    m_world->SetNow(20.0);
    m_body->UpdateKinematic(true);
    EXPECT_NEAR(m_body->GetRoll(false), -0.8901f, 1e-3f);
}

// A kinematic hull sinks towards its floating height at a twentieth of the
// distance per second, never faster than 1 m/s, and is put on it once the
// rate is negligible.
TEST_F(ShipBodyTest, AKinematicHullSettlesTowardsItsFloatingHeight)
{
    Ship({ 100, 100 });
    m_world->SetNow(10.0);
    const struct
    {
        float water, height, vy, after;
    } cases[] = {
        { 400.0f, 0.0f, -0.1f, 0.0f },
        // Bound for the bottom: at most 1 m/s.
        { 600.0f, 0.0f, -1.0f, 0.0f },
        { 400.0f, -1.99999f, 0.0f, -2.0f },
        { 0.0f, -1.0f, 0.05f, -1.0f },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.water);
        m_rooms[0]->m_fWater = k.water;
        m_body->SetLocalPosition(RVector3(0.0f, k.height, 0.0f));
        m_body->StepKinematic(0.5f);
        EXPECT_NEAR(m_body->m_vVelocity.y, k.vy, 1e-4f);
        if (k.vy == 0.0f) {
            EXPECT_FLOAT_EQ(m_body->GetLocalPosition().y, k.after);
        }
    }
}

// The hull runs along its axis and turns at the rates its orders ask, the
// other way astern; a sunk hull makes no way.
TEST_F(ShipBodyTest, AKinematicHullTurnsAtItsOrderedRate)
{
    SUnit* u = Ship();
    m_world->SetNow(10.0);
    SManSeaRudder* rudder = new SManSeaRudder(u);
    u->AddSystem(rudder);
    ASSERT_TRUE(rudder->SetControlOrder(0, 0.5f));
    const float R = rudder->GetControlRate(0);
    RVector3 fwd;
    m_body->GetForwardVector(fwd, false);
    const struct
    {
        float speed;
        bool sunk;
        float along, yaw;
    } cases[] = {
        // Under 0.7 of top speed (7 m/s) the helm answers in proportion.
        { 4.0f, false, 4.0f, 0.5f * 4.0f / 7.0f },
        { 8.0f, false, 8.0f, 0.5f },
        { -4.0f, false, -4.0f, -0.5f * 4.0f / 7.0f },
        // Sunk: no way on, and so no turn.
        { 4.0f, true, 0.0f, 0.0f },
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.speed);
        if (k.sunk)
            m_body->SetFlags(OBJ_FLAG_SUNK);
        m_body->SetVelocity(fwd * k.speed);
        m_body->StepKinematic(0.5f);
        EXPECT_NEAR(fwd.Dot(m_body->m_vVelocity), k.along, 1e-4f);
        EXPECT_NEAR(m_body->m_vAngularVelocity.y, k.yaw * R, 1e-6f);
    }
}
