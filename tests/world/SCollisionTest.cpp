#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace {

class SCollisionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSideInfo();
        m_world = new TestWorld();
    }
    void TearDown() override { delete m_world; }
    TestWorld* m_world = nullptr;
};

} // namespace

TEST_F(SCollisionTest, SpheresTouchBelowTheSumOfTheirRadii)
{
    struct Case
    {
        float distance;
        bool hit;
    };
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
    for (const Case& c : { Case { 10.0f, true }, Case { 13.0f, false } }) {
        SObjectBase a(1.0f, 2.0f), b(1.0f, 2.0f);
        b.SetLocalPosition(RVector3(c.distance, 0, 0));
        b.SetVelocity(RVector3(6, 0, 0));
        a.m_pContact = &b;
        a.CheckCollision(&b);
        EXPECT_EQ(a.GetContact() == &b, c.kept) << c.distance;
    }
}
