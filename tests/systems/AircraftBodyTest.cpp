// The flight bodies: thrust, drag and stall from the airframe, lift, bank,
// the stall's drop, the tumble and crash spin, collisions with ships, the
// hovering altitude hold and the bodies' state blocks.
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SManeuver.h"
#include "systems/SObjectVTOL.h"
#include "systems/SPropulsionAir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kDeg = kPi / 180.0f;

class AircraftBodyTest : public kvtest::WorldFixture
{
protected:
    // An aircraft unit of that mass and top speed with a plant and flight
    // controls, on a fixed-wing body (or a hovering one for the helicopter
    // and VTOL flags), 1000 m up, level, its inertia computed.
    SUnit* Aircraft(float mass = 5000.0f, float topSpeed = 100.0f, uint32_t flags = 0)
    {
        SUnit* u = new SUnit(UNIT_CAT_AIRCRAFT, ++m_next, "aircraft", "aircraft");
        u->SetControlFlags(flags);
        SObjectAircraft* body = (flags & (UNIT_CTRL_HELICOPTER | UNIT_CTRL_VTOL))
            ? new SObjectVTOL(u, "airframe")
            : new SObjectAircraft(u, "airframe");
        u->SetPhysicsObject(body);
        u->m_nCrewComplement = u->m_nCrew = 4;
        u->m_fMaxSpeed = topSpeed;
        u->m_fDamageCapacity = 100.0f;
        body->SetMass(mass);
        body->SetBoundingBox(-10, -2, -8, 10, 2, 8);
        body->SetGroundElevation(-5000.0f);
        body->SetFlags(OBJ_FLAG_BOX);
        m_plant = new SPropulsionAir(9, u, 1);
        u->AddSystem(m_plant);
        m_controls = new SManFlightModel(u);
        u->AddSystem(m_controls);
        u->m_fMaxYawRate = m_controls->GetControlRate(0);
        body->SetLocalPosition(RVector3(0.0f, 1000.0f, 0.0f));
        body->SetOrientation(RVector3());
        body->ComputeInertia();
        m_world->AddUnit(u);
        m_body = body;
        return u;
    }
    // Flying along its nose at that speed.
    void Fly(float speed)
    {
        RVector3 forward;
        m_body->GetForwardVector(forward, false);
        m_body->SetVelocity(forward * speed);
    }
    // Nose down by that angle (negative: up).
    void Pitch(float angle)
    {
        m_body->SetOrientation(RVector3(angle, 0.0f, 0.0f));
        m_body->UpdateWorldOrientation();
    }
    // The force the aircraft adds to the rigid body's own in one step.
    RVector3 ForceOverRigidBody()
    {
        m_body->ClearForces();
        m_body->SObject::ApplyForces(0.1f);
        const RVector3 rigid = m_body->m_vForce;
        m_body->ClearForces();
        m_body->ApplyForces(0.1f);
        return m_body->m_vForce - rigid;
    }

    kvtest::ScratchFolder m_folder;
    SObjectAircraft* m_body = nullptr;
    SPropulsionAir* m_plant = nullptr;
    SManFlightModel* m_controls = nullptr;
    int32_t m_next = 0;
};

} // namespace

// Full thrust balances the quadratic drag at top speed; the stall speed is
// a third of the top speed up to 83.34 m/s, and nothing for what hovers.
TEST_F(AircraftBodyTest, FlightParametersFromMassAndTopSpeed)
{
    const struct
    {
        float mass, topSpeed;
        uint32_t flags;
        float thrust, drag, stall;
    } cases[] = {
        { 5000.0f, 100.0f, 0, 277800.0f, 27.235f, 33.0f },
        { 5000.0f, 300.0f, 0, 277800.0f, 277800.0f / (302.0f * 300.0f), 83.34f },
        { 25000.0f, 110.0f, 0, 1389000.0f, 1389000.0f / (112.0f * 110.0f), 36.3f },
        { 5000.0f, 100.0f, UNIT_CTRL_HELICOPTER, 277800.0f, 27.235f, 0.0f },
        { 5000.0f, 100.0f, UNIT_CTRL_VTOL, 277800.0f, 27.235f, 0.0f },
    };
    for (const auto& c : cases) {
        SUnit* u = Aircraft(c.mass, c.topSpeed, c.flags);
        EXPECT_NEAR(m_plant->m_fFullThrust, c.thrust, c.thrust * 1e-5f) << c.topSpeed;
        EXPECT_NEAR(m_body->m_fForwardDrag, c.drag, c.drag * 1e-4f) << c.topSpeed;
        EXPECT_FLOAT_EQ(m_body->m_fLateralDrag, 50.0f * m_body->m_fForwardDrag);
        EXPECT_NEAR(m_body->m_fStallSpeed, c.stall, 1e-3f) << c.topSpeed << " flags " << c.flags;
        EXPECT_FLOAT_EQ(u->m_fAcceleration, 41.67f);
        // The update step is held to 5 / 41.67 s at most.
        EXPECT_LE(m_body->GetMaxStep(), 0.12f + 1e-6f);
    }
}

// Angular drag is the inertia about each axis, and each control's torque at
// full deflection is its rate times the inertia about its own axis.
TEST_F(AircraftBodyTest, ControlTorquesFromRatesAndInertia)
{
    Aircraft();
    const RVector3 I(1.0f / m_body->m_vInverseInertia.x, 1.0f / m_body->m_vInverseInertia.y,
        1.0f / m_body->m_vInverseInertia.z);
    EXPECT_FLOAT_EQ(m_body->m_vAngularDrag.x, I.x);
    EXPECT_FLOAT_EQ(m_body->m_vAngularDrag.y, I.y);
    EXPECT_FLOAT_EQ(m_body->m_vAngularDrag.z, I.z);
    EXPECT_FLOAT_EQ(m_controls->GetControlScale(0), m_controls->GetControlRate(0) * I.y);
    EXPECT_FLOAT_EQ(m_controls->GetControlScale(1), m_controls->GetControlRate(1) * I.x);
    EXPECT_FLOAT_EQ(m_controls->GetControlScale(2), m_controls->GetControlRate(2) * I.z);
}

// Above the stall speed lift carries the weight times the cosine of the
// pitch along the up axis; stalled there is none, and a wreck on the sea
// is carried at 98% of its weight.
TEST_F(AircraftBodyTest, LiftCarriesTheWeightWhileFastEnough)
{
    Aircraft();
    const float weight = 9.8f * 5000.0f;
    const struct
    {
        float pitch, speed, height, lift, floating;
    } cases[] = {
        { 0.0f, 80.0f, 1000.0f, 1.0f, 0.0f },
        { 60.0f * kDeg, 80.0f, 1000.0f, 0.5f, 0.0f },
        { -60.0f * kDeg, 80.0f, 1000.0f, 0.5f, 0.0f },
        { 0.0f, 20.0f, 1000.0f, 0.0f, 0.0f },
        { 0.0f, 20.0f, 0.0f, 0.0f, 0.98f },
        { 0.0f, 20.0f, -3.0f, 0.0f, 0.98f },
    };
    for (const auto& c : cases) {
        m_body->SetLocalPosition(RVector3(0.0f, c.height, 0.0f));
        Pitch(c.pitch);
        Fly(c.speed);
        RVector3 up;
        m_body->GetUpVector(up, false);
        const RVector3 extra = ForceOverRigidBody();
        const RVector3 expected = up * (c.lift * weight) + RVector3(0.0f, c.floating * weight, 0.0f);
        EXPECT_NEAR(extra.x, expected.x, 1.0f) << c.pitch << " " << c.speed;
        EXPECT_NEAR(extra.y, expected.y, 1.0f) << c.pitch << " " << c.speed << " " << c.height;
        EXPECT_NEAR(extra.z, expected.z, 1.0f) << c.pitch << " " << c.speed;
    }
}

// On the kinematic path a dive pulls the aircraft along its nose and a
// climb holds it back; stalled it falls with its full weight.
TEST_F(AircraftBodyTest, KinematicForcesAlongThePathOrFalling)
{
    Aircraft();
    const float weight = 9.8f * 5000.0f;
    const struct
    {
        float pitch, speed, along, down;
    } cases[] = {
        { 30.0f * kDeg, 80.0f, 0.5f * weight, 0.0f },
        { -30.0f * kDeg, 80.0f, -0.5f * weight, 0.0f },
        { 0.0f, 80.0f, 0.0f, 0.0f },
        { 0.0f, 20.0f, 0.0f, weight },
    };
    for (const auto& c : cases) {
        Pitch(c.pitch);
        Fly(c.speed);
        RVector3 forward;
        m_body->GetForwardVector(forward, false);
        m_body->ClearForces();
        m_body->SObject::ApplyAxialForces(0.1f);
        const RVector3 rigid = m_body->m_vForce;
        m_body->ClearForces();
        m_body->ApplyAxialForces(0.1f);
        const RVector3 extra = m_body->m_vForce - rigid;
        const RVector3 expected = forward * c.along - RVector3(0.0f, c.down, 0.0f);
        EXPECT_NEAR(extra.x, expected.x, 1.0f) << c.pitch << " " << c.speed;
        EXPECT_NEAR(extra.y, expected.y, 1.0f) << c.pitch << " " << c.speed;
        EXPECT_NEAR(extra.z, expected.z, 1.0f) << c.pitch << " " << c.speed;
    }
}

// Below the stall speed the altitude hold gives no order, and each step a
// wing drops and the nose goes down at pi/32 to pi/16 rad/s.
TEST_F(AircraftBodyTest, AStalledAircraftDropsAWingAndItsNose)
{
    SUnit* u = Aircraft();
    u->SetFullPhysics();
    Fly(20.0f);
    m_body->SetDepthHold(1500.0f, false);
    m_body->TrackDepth();
    m_body->SteerDepth();
    EXPECT_FALSE(m_body->GetFlags() & OBJ_FLAG_HOLD_PITCH);

    for (uint32_t seed : { 1u, 2u, 3u, 4u }) {
        SeedRandom(seed);
        Pitch(0.0f);
        Fly(20.0f);
        m_body->SetAngularVelocity(RVector3());
        m_world->SetNow(m_world->GetTime() + 1.0);
        ASSERT_GT(m_body->Update(true), 0.0f);
        const RVector3& w = m_body->GetAngularVelocity(false);
        EXPECT_GE(std::fabs(w.z), kPi / 32.0f) << seed;
        EXPECT_LE(std::fabs(w.z), kPi / 16.0f + 1e-5f) << seed;
        EXPECT_GE(w.x, kPi / 32.0f) << seed;
        EXPECT_LE(w.x, kPi / 16.0f + 1e-5f) << seed;
    }

    // Fast enough again, the hold works and nothing drops.
    Pitch(0.0f);
    Fly(80.0f);
    m_body->SetAngularVelocity(RVector3());
    m_body->TrackDepth();
    EXPECT_TRUE(m_body->GetFlags() & OBJ_FLAG_HOLD_PITCH);
}

// A turn at the unit's full yaw rate holds 30 degrees of bank (against the
// turn), half the rate half the bank; on the held heading the wings level.
TEST_F(AircraftBodyTest, BankInTurnsAndLevelWingsOnTheHeading)
{
    SUnit* u = Aircraft();
    Fly(80.0f);
    const float rate = u->m_fMaxYawRate;
    ASSERT_GT(rate, 0.0f);
    const struct
    {
        float yawRate, roll;
    } cases[] = {
        { 1.0f, -30.0f },
        { -1.0f, 30.0f },
        { 0.5f, -15.0f },
        { 3.0f, -30.0f },
    };
    for (const auto& c : cases) {
        m_body->SetAngularVelocity(RVector3(0.0f, c.yawRate * rate, 0.0f));
        m_body->SetHeadingHold(1.0f, false);
        m_body->SteerHeading();
        EXPECT_TRUE(m_body->GetFlags() & OBJ_FLAG_HOLD_ROLL);
        EXPECT_NEAR(m_body->m_fHeldRoll / kDeg, c.roll, 1e-3f) << c.yawRate;
    }
    m_body->TrackHeading();
    EXPECT_FLOAT_EQ(m_body->m_fHeldRoll, 0.0f);

    // Letting go of the heading levels the roll hold too.
    m_body->SetRollHold(0.4f, false);
    m_body->ClearHeadingHold();
    EXPECT_FLOAT_EQ(m_body->m_fHeldRoll, 0.0f);
    EXPECT_FALSE(m_body->GetFlags() & OBJ_FLAG_HOLD_HEADING);
}

// A body that has ditched (the sea no longer counts as its ground) or lost
// its controls steers no more.
TEST_F(AircraftBodyTest, StepsWithoutItsSteeringBitGiveNoOrders)
{
    Aircraft();
    Fly(80.0f);
    m_body->SetHeadingHold(1.0f, true);
    m_body->ClearFlags(OBJ_FLAG_AIRCRAFT_STEERING);
    m_body->SteerToTargets();
    m_body->TrackTargets();
    EXPECT_FLOAT_EQ(m_controls->GetControlOrder(0), 0.0f);
    m_body->SetFlags(OBJ_FLAG_AIRCRAFT_STEERING);
    m_body->SteerToTargets();
    EXPECT_NE(m_controls->GetControlOrder(0), 0.0f);
}

// Shot out of control the aircraft tumbles: its steering is off and its
// nose goes down; falling, a roll it has winds up with its speed, while a
// controlled roll dies away.
TEST_F(AircraftBodyTest, ATumbleAndACrashSpin)
{
    SUnit* u = Aircraft();
    u->SetFullPhysics();
    Fly(80.0f);
    SeedRandom(11);
    m_body->StopSteering();
    EXPECT_TRUE(m_body->GetFlags() & OBJ_FLAG_STEERING_OFF);
    const RVector3 tumble = m_body->GetAngularVelocity(false);
    EXPECT_GE(tumble.x, 0.0f);
    EXPECT_LE(tumble.x, kPi / 8.0f);
    EXPECT_LE(std::fabs(tumble.y), kPi / 16.0f);

    const auto rollAfterSteps = [&](bool steering) {
        Pitch(0.5f);
        if (steering)
            m_body->ClearFlags(OBJ_FLAG_STEERING_OFF);
        else
            m_body->SetFlags(OBJ_FLAG_STEERING_OFF);
        RVector3 forward;
        m_body->GetForwardVector(forward, false);
        m_body->SetVelocity(RVector3(forward.x * 100.0f, -40.0f, forward.z * 100.0f));
        m_body->SetAngularVelocity(RVector3(0.0f, 0.0f, 0.2f));
        for (int i = 0; i < 4; ++i) {
            m_world->SetNow(m_world->GetTime() + 0.1);
            m_body->Update(true);
        }
        return m_body->GetAngularVelocity(false).z;
    };
    EXPECT_GT(rollAfterSteps(false), 0.2f);
    EXPECT_LT(rollAfterSteps(true), 0.2f);
}

// Running into a ship's hull damages the aircraft and throws it down; the
// body of another aircraft is passed without a report or damage.
TEST_F(AircraftBodyTest, OnlyAShipsHullIsHit)
{
    SUnit* u = Aircraft();
    Fly(80.0f);
    SUnit* ship = MakeTestUnit(UNIT_CAT_SHIP, 99, "ship");
    ship->GetPhysicsObject()->SetMass(1e6f);
    ship->GetPhysicsObject()->SetBoundingBox(-6, -4, -50, 6, 10, 50);
    m_world->AddUnit(ship);
    SObjectAircraft other(nullptr, "other");

    SCollisionData glance;
    glance.pReporter = m_body;
    glance.pOther = &other;
    m_body->OnCollision(&glance);
    EXPECT_FLOAT_EQ(m_body->GetVelocity(false).y, 0.0f);
    EXPECT_FLOAT_EQ(u->m_fDamage, 0.0f);

    SCollisionData hit;
    hit.pReporter = m_body;
    hit.pOther = ship->GetPhysicsObject();
    m_body->OnCollision(&hit);
    EXPECT_LE(m_body->GetVelocity(false).y, -10.0f);
    EXPECT_GT(hit.fDamage, 1.0f);
    EXPECT_GT(u->m_fDamage + u->m_fDamage2, 0.0f);
}

// The block is the rigid body's and two words: the airstrip (0, there is
// none) and the stall speed. An airstrip that names no unit is refused.
TEST_F(AircraftBodyTest, StateBlockAddsTheAirstripAndTheStallSpeed)
{
    Aircraft();
    int rigid = 0, size = 0;
    {
        PFile f(m_folder.Path(), "rigid.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        rigid = m_body->SObject::Store(&f);
    }
    {
        PFile f(m_folder.Path(), "body.bin");
        f.Create();
        f.Open(FILE_PERM_READWRITE);
        size = m_body->Store(&f);
    }
    EXPECT_EQ(size, rigid + 8);
    std::vector<uint8_t> bytes = m_folder.ReadBytes("body.bin");
    ASSERT_EQ((int)bytes.size(), size);
    EXPECT_EQ(bytes[rigid], 0);
    EXPECT_EQ(bytes[rigid + 3], 0);

    const auto load = [&](const std::vector<uint8_t>& data, SObjectAircraft& into, bool* failed) {
        m_folder.Write("in.bin", data);
        PFile f(m_folder.Path(), "in.bin");
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        const int n = into.Load(&f);
        *failed = scope.Failed();
        return n;
    };
    SObjectAircraft back(nullptr, "back");
    bool failed = true;
    EXPECT_EQ(load(bytes, back, &failed), size);
    EXPECT_FALSE(failed);
    EXPECT_FLOAT_EQ(back.m_fStallSpeed, 33.0f);
    EXPECT_EQ(back.m_pAirstripUnit, nullptr);

    // An airstrip of the world is found; one that is no unit refuses.
    const struct
    {
        uint8_t id;
        bool refused;
    } cases[] = { { (uint8_t)m_next, false }, { 77, true } };
    for (const auto& c : cases) {
        std::vector<uint8_t> other = bytes;
        other[rigid + 3] = c.id;
        SObjectAircraft into(nullptr, "into");
        load(other, into, &failed);
        EXPECT_EQ(failed, c.refused) << (int)c.id;
        if (!c.refused) {
            ASSERT_NE(into.m_pAirstripUnit, nullptr);
            EXPECT_EQ(into.m_pAirstripUnit->GetID(), c.id);
        }
    }
}

// A copy keeps its stall speed and its class.
TEST_F(AircraftBodyTest, ClonesKeepTheirKind)
{
    Aircraft(5000.0f, 100.0f);
    std::unique_ptr<SObject> copy(m_body->Clone());
    auto* aircraft = dynamic_cast<SObjectAircraft*>(copy.get());
    ASSERT_NE(aircraft, nullptr);
    EXPECT_EQ(dynamic_cast<SObjectVTOL*>(copy.get()), nullptr);
    EXPECT_FLOAT_EQ(aircraft->m_fStallSpeed, 33.0f);
    EXPECT_EQ(aircraft->GetObjectType(), (uint32_t)OBJ_TYPE_AIRCRAFT);

    Aircraft(5000.0f, 100.0f, UNIT_CTRL_VTOL);
    static_cast<SObjectVTOL*>(m_body)->m_fVerticalThrust = 1234.0f;
    std::unique_ptr<SObject> hover(m_body->Clone());
    auto* vtol = dynamic_cast<SObjectVTOL*>(hover.get());
    ASSERT_NE(vtol, nullptr);
    EXPECT_FLOAT_EQ(vtol->m_fVerticalThrust, 1234.0f);
    EXPECT_TRUE(vtol->CanHover());
}

// ---- Hovering -------------------------------------------------------------------

// The altitude hold climbs or sinks at a tenth of the error a second (at
// most 10 m/s) on a quarter more than that rate's drag; within a metre it
// puts the body at the held height, within 0.1 m it leaves it.
TEST_F(AircraftBodyTest, TheHoverHoldsItsHeightOnVerticalThrust)
{
    Aircraft(5000.0f, 100.0f, UNIT_CTRL_HELICOPTER);
    auto* body = static_cast<SObjectVTOL*>(m_body);
    const float c = body->m_fLateralDrag;
    const struct
    {
        float error, thrust, height;
    } cases[] = {
        { 50.0f, 1.25f * 35.0f * c, 1000.0f },
        { 200.0f, 1.25f * 120.0f * c, 1000.0f },
        { -50.0f, -1.25f * 35.0f * c, 1000.0f },
        { 1.0f, 1.25f * (2.1f * 0.1f) * c, 1000.0f },
        { 0.5f, 0.0f, 1000.5f },
        { -0.3f, 0.0f, 999.7f },
        { 0.05f, 0.0f, 1000.0f },
    };
    for (const auto& k : cases) {
        body->SetLocalPosition(RVector3(0.0f, 1000.0f, 0.0f));
        body->SetVelocity(RVector3(0.0f, 3.0f, 0.0f));
        body->SetDepthHold(1000.0f + k.error, false);
        body->SteerDepth();
        EXPECT_NEAR(body->m_fVerticalThrust, k.thrust, std::fabs(k.thrust) * 1e-5f + 1e-3f) << k.error;
        EXPECT_NEAR(body->GetLocalPosition().y, k.height, 1e-3f) << k.error;
        if (k.height != 1000.0f) {
            EXPECT_FLOAT_EQ(body->GetVelocity(false).y, 0.0f) << k.error;
        }
        EXPECT_TRUE(body->GetFlags() & OBJ_FLAG_HOLD_PITCH) << k.error;
        EXPECT_FLOAT_EQ(body->m_fHeldPitch, 0.0f);
    }

    // The thrust pushes straight up while there is power and steering.
    body->m_fVerticalThrust = 5000.0f;
    body->ClearForces();
    body->ApplyThrust();
    EXPECT_FLOAT_EQ(body->m_vForce.y, 5000.0f);
}

// A hovering body never stalls, however slow.
TEST_F(AircraftBodyTest, AHoveringBodyNeverStalls)
{
    for (uint32_t flags : { (uint32_t)UNIT_CTRL_HELICOPTER, (uint32_t)UNIT_CTRL_VTOL }) {
        Aircraft(5000.0f, 100.0f, flags);
        Fly(0.0f);
        EXPECT_FALSE(m_body->IsStalled()) << flags;
        EXPECT_FLOAT_EQ(m_body->m_fStallSpeed, 0.0f);
    }
}

// With its fuel gone the body loses the hover for good: no vertical
// thrust, and the altitude hold is the aircraft's pitch-based one.
TEST_F(AircraftBodyTest, WithoutFuelTheHoverIsGone)
{
    SUnit* u = Aircraft(5000.0f, 100.0f, UNIT_CTRL_VTOL);
    auto* body = static_cast<SObjectVTOL*>(m_body);
    SPropFuelStore* fuel = new SPropFuelStore(FUEL_KIND_AIRCRAFT, 100.0f, u);
    u->AddSystem(fuel);
    m_plant->m_pFuelStore = fuel;
    fuel->m_fLevel = 10.0f;
    body->Update(true);
    EXPECT_TRUE(body->CanHover());

    fuel->m_fLevel = 0.0f;
    body->Update(true);
    EXPECT_FALSE(body->CanHover());
    fuel->m_fLevel = 50.0f;
    body->Update(true);
    EXPECT_FALSE(body->CanHover());

    Fly(80.0f);
    body->SetDepthHold(1050.0f, false);
    body->TrackDepth();
    EXPECT_FLOAT_EQ(body->m_fVerticalThrust, 0.0f);
    EXPECT_TRUE(body->GetFlags() & OBJ_FLAG_HOLD_PITCH);
    EXPECT_LT(body->m_fHeldPitch, 0.0f); // nose up to climb
    body->m_fVerticalThrust = 5000.0f;
    body->ClearForces();
    body->ApplyThrust();
    EXPECT_FLOAT_EQ(body->m_vForce.y, 0.0f);
}

// The kinematic step keeps the forward speed and the climb, drops any
// drift, and turns at the rates the controls order.
TEST_F(AircraftBodyTest, TheHoveringKinematicStepKeepsItsClimb)
{
    Aircraft(5000.0f, 100.0f, UNIT_CTRL_HELICOPTER);
    m_body->SetVelocity(RVector3(4.0f, 2.0f, 30.0f));
    m_body->SetAcceleration(RVector3(0.0f, 1.0f, 10.0f));
    m_controls->SetControlOrder(0, 0.5f);
    m_body->StepKinematic(0.1f);
    const RVector3& v = m_body->GetVelocity(false);
    EXPECT_NEAR(v.x, 0.0f, 1e-4f);
    EXPECT_NEAR(v.y, 2.1f, 1e-4f);
    EXPECT_NEAR(v.z, 31.0f, 1e-4f);
    EXPECT_NEAR(m_body->GetAngularVelocity(false).y, 0.5f * m_controls->GetControlRate(0), 1e-6f);
}
