/*
 * Checks contact between bodies in pairs: spheres, a sphere and a box, a ray and a box, and two
 * boxes that exchange momentum. A collision record names a reporter and a partner. TestCollision
 * decides whether they touch and fills in the contact points; ReportCollision, called on the
 * reporter with the same record, then changes the velocities and writes the damage, so the test
 * call comes first.
 */
#include "support/ExpectFatal.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

class SCollisionTest : public kvtest::WorldFixture
{
};

} // namespace

TEST_F(SCollisionTest, SpheresTouchBelowTheSumOfTheirRadii)
{
    struct Case
    {
        float distance;
        bool hit;
    };
    // The limit is 10 + 10 = 20 and the comparison is strict, so exactly 20 m is still clear.
    for (const Case& c : { Case { 19.0f, true }, Case { 20.0f, false } }) {
        SObjectBase a(1.0f, 10.0f), b(1.0f, 10.0f);
        b.SetGeoPosition(SGeoPosition(0, 0, 0));
        a.SetLocalPosition(RVector3());
        b.SetLocalPosition(RVector3(c.distance, 0, 0));
        SCollisionData d;
        d.pReporter = &a;
        d.pOther = &b;
        EXPECT_EQ(a.TestSphereCollision(&d), c.hit) << c.distance;
    }
}

TEST_F(SCollisionTest, SphereAgainstBoxUsesTheSquaredExcess)
{
    struct Case
    {
        float z;
        bool hit;
    };
    // The face is at z 5 and the radius is 1. At 5.9 the excess is 0.9, squared 0.81 and under 1;
    // at 6.0 it is exactly 1 and misses.
    for (const Case& c : { Case { 6.0f, false }, Case { 5.9f, true } }) {
        SObject box;
        box.SetBoundingBox(-5, -5, -5, 5, 5, 5);
        box.SetFlags(OBJ_FLAG_BOX);
        SObjectBase sphere(1.0f, 1.0f);
        sphere.SetLocalPosition(RVector3(0, 0, c.z));
        SCollisionData d;
        d.pReporter = &sphere;
        d.pOther = &box;
        EXPECT_EQ(sphere.TestCollision(&d), c.hit) << c.z;
    }
}

TEST_F(SCollisionTest, ARayStartingInsideABoxHitsAtItsOrigin)
{
    SObject box;
    box.SetBoundingBox(-5, -5, -5, 5, 5, 5);
    RVector3 p;
    float best = 1e10f;
    EXPECT_TRUE(box.IntersectRay(RVector3(1, 2, 3), RVector3(0, 0, 1), &best, &p));
    EXPECT_EQ(p, RVector3(1, 2, 3));
    // A start inside the box leaves the best distance as it was. From outside it becomes the
    // squared distance, (-5 + 20)^2 = 225.
    EXPECT_EQ(best, 1e10f);
    best = 1e10f;
    EXPECT_TRUE(box.IntersectRay(RVector3(0, 0, -20), RVector3(0, 0, 1), &best, &p));
    EXPECT_FLOAT_EQ(best, 225.0f);
    EXPECT_FALSE(box.IntersectRay(RVector3(0, 0, -20), RVector3(0, 0, -1), &best, &p));
}

TEST_F(SCollisionTest, ARememberedContactIsForgottenOnceClear)
{
    struct Case
    {
        float distance;
        bool kept;
    };
    // The radii add up to 4, so neither distance is a touch: the contact outlives a 6 m gap and is
    // dropped at 9 m.
    for (const Case& c : { Case { 10.0f, true }, Case { 13.0f, false } }) {
        SObjectBase a(1.0f, 2.0f), b(1.0f, 2.0f);
        b.SetLocalPosition(RVector3(c.distance, 0, 0));
        b.SetVelocity(RVector3(6, 0, 0));
        a.m_pContact = &b;
        a.CheckCollision(&b);
        EXPECT_EQ(a.GetContact() == &b, c.kept) << c.distance;
    }
}

namespace {

// Two hulls 10 m wide side by side along x, the second gap-free against the
// first when at 9.9 m: A runs into B at 5 m/s.
struct HullPair
{
    // A positive gap is an overlap: the half widths add up to 10, so 0.1 puts B at 9.9 with the
    // boxes 0.1 m into each other.
    HullPair(float gap, float speedA)
        : a(nullptr, "a")
        , b(nullptr, "b")
    {
        for (TestHull* h : { &a, &b }) {
            // Mass and box come before the inertia, which depends on both.
            h->SetMass(1000.0f);
            h->SetBoundingBox(-5, -2, -10, 5, 2, 10);
            h->ComputeInertia();
        }
        a.SetLocalPosition(RVector3(0, 0, 0));
        b.SetLocalPosition(RVector3(10.0f - gap, 0, 0));
        a.SetVelocity(RVector3(speedA, 0, 0));
    }
    TestHull a, b;
};

double Energy(SObjectBase& o)
{
    // Mass times speed squared is twice the kinetic energy; the damage divisor of 5e6 goes with
    // this form.
    return (double)o.GetSpeed() * o.GetSpeed() * o.GetMass();
}

} // namespace

TEST_F(SCollisionTest, BoxesThatCloseArePushedApartAndTheLostEnergyIsTheDamage)
{
    HullPair p(0.1f, 5.0f);
    SCollisionData d;
    d.pReporter = &p.a;
    d.pOther = &p.b;
    ASSERT_TRUE(p.a.TestCollision(&d));
    // The contact lies on A's starboard face and on B's port face.
    EXPECT_NEAR(d.vReporterPoint.x, 5.0f, 0.11f);
    EXPECT_NEAR(d.vOtherPoint.x, -5.0f, 0.11f);

    const double e0 = Energy(p.a) + Energy(p.b);
    const float momentum = p.a.GetVelocity(false).x * 1000.0f;
    const float ax = p.a.GetLocalPosition().x, bx = p.b.GetLocalPosition().x;
    p.a.ReportCollision(&d);
    const RVector3 va = p.a.GetVelocity(false), vb = p.b.GetVelocity(false);
    EXPECT_LT(va.x, 5.0f);
    EXPECT_GT(vb.x, 0.0f);
    // Most of the closing speed is gone; the push-out keeps them from
    // sinking into each other meanwhile.
    EXPECT_LT(va.x - vb.x, 0.1f * 5.0f);
    EXPECT_NEAR((va.x + vb.x) * 1000.0f, momentum, 0.01f * momentum);
    EXPECT_NEAR(va.y, 0.0f, 1e-6f);
    EXPECT_NEAR(vb.y, 0.0f, 1e-6f);
    const double e1 = Energy(p.a) + Energy(p.b);
    EXPECT_GT(d.fDamage, 0.0f);
    // A starts with 1000 * 25 = 25000. If both hulls ended at 2.5 m/s, 12500 would remain and the
    // damage would be 12500 / 5e6 = 0.0025.
    EXPECT_NEAR(d.fDamage, (e0 - e1) / 5e6, 1e-6);
    // Neither hull is pushed toward the other.
    EXPECT_LE(p.a.GetLocalPosition().x, ax);
    EXPECT_GE(p.b.GetLocalPosition().x, bx);
}

TEST_F(SCollisionTest, BoxesThatSeparateOrLieDeepGetNoImpulse)
{
    // Drawing apart: touching, but nothing to push against.
    HullPair apart(0.1f, -5.0f);
    SCollisionData d;
    d.pReporter = &apart.a;
    d.pOther = &apart.b;
    ASSERT_TRUE(apart.a.TestCollision(&d));
    apart.a.ReportCollision(&d);
    EXPECT_EQ(apart.a.GetVelocity(false), RVector3(-5, 0, 0));
    EXPECT_EQ(apart.b.GetVelocity(false), RVector3());
    EXPECT_FLOAT_EQ(d.fDamage, 0.0f);
    // An immovable partner (infinite mass) takes no impulse and no share of
    // the energy.
    HullPair wall(0.1f, 5.0f);
    wall.b.SetMass(std::numeric_limits<float>::infinity());
    SCollisionData w;
    w.pReporter = &wall.a;
    w.pOther = &wall.b;
    ASSERT_TRUE(wall.a.TestCollision(&w));
    wall.a.ReportCollision(&w);
    EXPECT_LT(wall.a.GetVelocity(false).x, 1.0f);
    EXPECT_EQ(wall.b.GetVelocity(false), RVector3());
    // Infinite mass times zero speed gives NaN, which would fail this check, so the partner's
    // energy must stay out of the sum.
    EXPECT_GT(w.fDamage, 0.0f);
}

TEST_F(SCollisionTest, AnAircraftThatCollidesIsLeftFallingAndDestroyed)
{
    SUnit* plane = MakeTestUnit(UNIT_CAT_AIRCRAFT, 1, "plane");
    HullPair p(0.1f, 5.0f);
    p.a.SetUnit(plane);
    p.a.SetVelocity(RVector3(5, -3, 0));
    plane->m_fDamage = 10.0f;
    SCollisionData d;
    d.pReporter = &p.a;
    d.pOther = &p.b;
    ASSERT_TRUE(p.a.TestCollision(&d));
    p.a.ReportCollision(&d);
    EXPECT_LE(p.a.GetVelocity(false).y, -10.0f);
    EXPECT_EQ(p.a.GetVelocity(false).x, 5.0f);
    // The plane already carries 10, so capacity - 10 + 1 takes it at least one point past its
    // capacity.
    EXPECT_GE(d.fDamage, plane->m_fDamageCapacity - 10.0f + 1.0f);
    // The hull outlives the unit, so it lets go of it before the delete.
    p.a.SetUnit(nullptr);
    delete plane;
    // Only the reporter may report its record.
    SCollisionData other;
    other.pReporter = &p.b;
    EXPECT_FATAL(p.a.ReportCollision(&other), "this != collisionData.pReporter");
}

TEST_F(SCollisionTest, AShipIsPushedOutOnlyHorizontally)
{
    struct Case
    {
        uint32_t category;
        float dy;
    };
    for (const Case& c : { Case { UNIT_CAT_SHIP, 0.0f }, Case { UNIT_CAT_VEHICLE, -0.1f } }) {
        SUnit* u = MakeTestUnit(c.category, 1);
        SObject* body = u->GetPhysicsObject();
        body->SetBoundingBox(-5, -2, -10, 5, 2, 10);
        // Nearest the top face: the push is up through it.
        body->PushOutOfBox(RVector3(0.0f, 1.9f, 0.0f));
        // The point is 0.1 m below the top face at y 2, so a vehicle moves down 0.1 m to free it.
        // A ship drops the vertical part and stays at y 0.
        EXPECT_NEAR(body->GetLocalPosition().y, c.dy, 1e-5f) << c.category;
        EXPECT_EQ(body->GetLocalPosition().x, 0.0f);
        delete u;
    }
}
