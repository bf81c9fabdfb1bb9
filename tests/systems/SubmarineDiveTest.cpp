#include "support/TestWorld.h"
#include "support/VesselFixture.h"

#include "engine/PClock.h"
#include "systems/SCompartment.h"
#include "systems/SManeuver.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SPropulsionSea.h"
#include "world/SEnviroMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// A boat on its own submarine body, stepped headless in the world's base
// steps the way the world steps its units.
class SubmarineDiveTest : public kvtest::VesselFixture
{
protected:
    SUnit* Boat()
    {
        SObjectSubmarine* hull = nullptr;
        SUnit* u = NewVessel(UNIT_CAT_SUBMARINE, "boat", 2, 8.0f, 50, &hull);
        hull->SetMass(8.0e5f);
        hull->SetBoundingBox(-3, -4, -33, 3, 4, 33);
        u->SetFullPhysics(UNIT_CTRL_PHYSICS_KINEMATIC);
        hull->SetLocalPosition(RVector3(0.0f, 0.0f, 0.0f));
        RVector3 fwd;
        hull->GetForwardVector(fwd, false);
        hull->SetVelocity(fwd * 4.0f);
        for (int i = 0; i < 6; ++i) {
            SCompartment* c = new SCompartment(u);
            c->m_fFloorArea = 60.0f;
            u->AddSystem(c);
        }
        u->AddSystem(new SManSubmarine(u));
        SPropulsionSea* plant = new SPropulsionSea(1, u, 2);
        u->AddSystem(plant);
        hull->ComputeInertia();
        u->ComputeFloodWater();
        plant->SetThrottle(0.5f);
        m_world->AddUnit(u);
        return u;
    }
};

} // namespace

// Ordered down, the boat leaves the surface, reaches its depth and holds it;
// ordered up, it surfaces again.
TEST_F(SubmarineDiveTest, ABoatDivesHoldsItsDepthAndSurfaces)
{
    SUnit* u = Boat();
    SObjectSubmarine* hull = static_cast<SObjectSubmarine*>(u->GetPhysicsObject());
    ASSERT_TRUE(hull->GetFlags() & OBJ_FLAG_SURFACED);
    u->SetDepthHold(-30.0f, false);
    EXPECT_EQ(hull->GetFlags() & BALLAST_MODE_MASK, BALLAST_SINK_SLOW);
    Run(0.0, 600.0);
    EXPECT_FALSE(hull->GetFlags() & OBJ_FLAG_SURFACED);
    EXPECT_NEAR(hull->GetLocalPosition().y, -30.0f, 1.0f);
    Run(600.0, 900.0);
    EXPECT_NEAR(hull->GetLocalPosition().y, -30.0f, 1.0f);
    EXPECT_FALSE(hull->GetFlags() & OBJ_FLAG_SUNK);

    u->SetDepthHold(0.0f, false);
    Run(900.0, 1500.0);
    EXPECT_TRUE(hull->GetFlags() & OBJ_FLAG_SURFACED);
    EXPECT_NEAR(hull->GetLocalPosition().y, 0.0f, 1.0f);
}

// A boat lying on the surface, stopped or under way, with its pitch and roll
// held level, stays near level: its ballast and sea water weigh on each section
// along the vertical through it and turn no level hull over.
TEST_F(SubmarineDiveTest, ASurfacedBoatKeepsItsTrimAtRestAndUnderWay)
{
    const struct
    {
        float speed, throttle;
    } cases[] = { { 0.0f, 0.0f }, { 4.0f, 0.5f }, { 8.0f, 1.0f } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        TearDown();
        SetUp();
        SUnit* u = Boat();
        SObjectSubmarine* hull = static_cast<SObjectSubmarine*>(u->GetPhysicsObject());
        RVector3 fwd;
        hull->GetForwardVector(fwd, false);
        hull->SetVelocity(fwd * c.speed);
        static_cast<SPropulsionSea*>(u->GetPropulsion())->SetThrottle(c.throttle);
        // A sea has left the hull a little out of level and pressed down.
        hull->Rotate(RVector3(0.02f, 0.0f, 0.02f));
        hull->SetLocalPosition(RVector3(0.0f, -1.5f, 0.0f));
        hull->SetPitchHold(0.0f, false);
        hull->SetRollHold(0.0f, false);
        float worstPitch = 0.0f, worstRoll = 0.0f;
        for (int t = 0; t < 900; t += 5) {
            Run(t, t + 5);
            worstPitch = std::max(worstPitch, std::fabs(hull->GetPitch(false)));
            worstRoll = std::max(worstRoll, std::fabs(hull->GetRoll(false)));
        }
        EXPECT_LT(worstPitch, 0.05f);
        EXPECT_LT(worstRoll, 0.05f);
        EXPECT_TRUE(hull->GetFlags() & OBJ_FLAG_SURFACED);
        EXPECT_NEAR(hull->GetLocalPosition().y, 0.0f, 1.0f);
    }
}

// A fully simulated boat trimmed to neutral under water, left to itself
// stopped or under way, stays where it is: the sea's surface no longer
// reaches it, so nothing but its own motion drags on the hull.
TEST_F(SubmarineDiveTest, ANeutralBoatUnderWaterNeitherRisesNorSinks)
{
    const float speeds[] = { 0.0f, 4.0f };
    for (float speed : speeds) {
        SCOPED_TRACE(speed);
        TearDown();
        SetUp();
        SUnit* u = Boat();
        u->SetFullPhysics();
        SObjectSubmarine* hull = static_cast<SObjectSubmarine*>(u->GetPhysicsObject());
        RVector3 fwd;
        hull->GetForwardVector(fwd, false);
        hull->SetVelocity(fwd * speed);
        static_cast<SPropulsionSea*>(u->GetPropulsion())->SetThrottle(speed > 0.0f ? 0.5f : 0.0f);
        const float depth = -40.0f;
        hull->SetLocalPosition(RVector3(0.0f, depth, 0.0f));
        hull->m_uFlags &= ~OBJ_FLAG_SURFACED;
        hull->SetBallastState(BALLAST_HOVER, (0.5f + 0.0001f * depth) * hull->GetMass());
        float lowest = depth, highest = depth;
        for (int t = 0; t < 300; t += 5) {
            Run(t, t + 5);
            lowest = std::min(lowest, hull->GetLocalPosition().y);
            highest = std::max(highest, hull->GetLocalPosition().y);
        }
        EXPECT_NEAR(depth, highest, 1.0f);
        EXPECT_NEAR(depth, lowest, 1.0f);
    }
}
