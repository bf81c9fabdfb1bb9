/*
 * Checks the bounding box (growing by points, union, offset, radius and transformation) and two
 * scalar helpers, quadratic interpolation and angle wrapping. Box results go through ExpectBox,
 * which takes its bounds in the same order as Set, minimum then maximum for each axis.
 */
#include "engine/RBoundingBox.h"
#include "engine/RMatrix4.h"
#include "engine/RVector3.h"
#include "engine/UMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// The default tolerance of 0 demands exact equality; only rotated boxes need a wider one.
void ExpectBox(
    const RBoundingBox& b, float x0, float x1, float y0, float y1, float z0, float z1, float tol = 0)
{
    EXPECT_NEAR(b.m_rXMin, x0, tol);
    EXPECT_NEAR(b.m_rXMax, x1, tol);
    EXPECT_NEAR(b.m_rYMin, y0, tol);
    EXPECT_NEAR(b.m_rYMax, y1, tol);
    EXPECT_NEAR(b.m_rZMin, z0, tol);
    EXPECT_NEAR(b.m_rZMax, z1, tol);
}

} // namespace

TEST(RBoundingBoxTest, AddPointKeepsOriginAndIgnoresWildCoordinates)
{
    RBoundingBox b;
    // Coordinates are judged one by one: 2e7 is dropped while -3 and 5 from the same point count.
    // The limit is 1e7 itself, so -9.9e6 below is still taken.
    b.AddPoint(RVector3(2e7f, -3, 5));
    ExpectBox(b, 0, 0, -3, 0, 0, 5);
    b.AddPoint(RVector3(1, std::numeric_limits<float>::quiet_NaN(), -1e7f));
    ExpectBox(b, 0, 1, -3, 0, 0, 5);
    b.AddPoint(RVector3(-9.9e6f, 4, 0));
    ExpectBox(b, -9.9e6f, 1, -3, 4, 0, 5);
    b.Clear();
    ExpectBox(b, 0, 0, 0, 0, 0, 0);
}

TEST(RBoundingBoxTest, UnionOffsetAndRadius)
{
    RBoundingBox a, b;
    a.Set(-1, 2, -3, 4, -5, 6);
    b.Set(0, 3, -7, 1, -2, 2);
    a.Union(b);
    ExpectBox(a, -1, 3, -7, 4, -5, 6);
    a.Offset(1, 1, 1);
    ExpectBox(a, 0, 4, -6, 5, -4, 7);

    RBoundingBox r;
    // Each axis gives its larger distance from the origin: 3, 4 and 12, and sqrt(9 + 16 + 144) =
    // 13.
    r.Set(-3, 2, -1, 4, -12, 12); // ties take max
    EXPECT_FLOAT_EQ(r.GetRadius(), 13.0f);
}

TEST(RBoundingBoxTest, TransformBoundsTheEightCorners)
{
    RBoundingBox b;
    b.Set(1, 3, 2, 5, -1, 4);
    RMatrix4 m;
    m.SetRotationY(0.4f);
    m.m[3][0] = 100;
    m.m[3][1] = 200;
    m.m[3][2] = 300;
    b.Transform(m);
    // The lowest x comes from the corner x = 1, z = -1: cos 0.4 - sin 0.4 + 100 = 100.532.
    ExpectBox(b, 100.532f, 104.321f, 202, 205, 297.911f, 303.295f, 2e-3f);
}

TEST(UMathTest, QuadInterpolatePassesThroughItsPoints)
{
    const double p[][3] = { { 1, 4, 9 }, { -2.5, 0.25, 7 }, { 3, 3, 3 } };
    for (const auto& c : p) {
        EXPECT_DOUBLE_EQ(QuadInterpolate(c[0], c[1], c[2], -1), c[0]);
        EXPECT_DOUBLE_EQ(QuadInterpolate(c[0], c[1], c[2], 0), c[1]);
        EXPECT_DOUBLE_EQ(QuadInterpolate(c[0], c[1], c[2], 1), c[2]);
    }
    // y = (t + 2)^2 through (-1, 1), (0, 4), (1, 9).
    EXPECT_DOUBLE_EQ(QuadInterpolate(1, 4, 9, 0.5), 6.25);
}

TEST(UMathTest, WrapAngleSignedIsHalfOpenAroundZero)
{
    // The range is -pi up to but not including pi, so pi itself wraps to -pi.
    const double cases[][2] = {
        { M_PI, -M_PI },
        { -M_PI, -M_PI },
        { 1.5 * M_PI, -0.5 * M_PI },
        { 0.3, 0.3 },
        { -7.0, -7.0 + 2 * M_PI },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(WrapAngleSigned(c[0]), c[1], 1e-12) << c[0];
}
