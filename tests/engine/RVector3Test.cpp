/*
 * Checks the vector class and the free helpers around it: products, matrix transforms, colour
 * fractions, polar forms, angle wrapping, interpolation and random numbers. A typical test builds
 * a vector, lets one call change it in place and compares the components, with a tolerance where
 * the sine or cosine of a rounded angle takes part. The random-number test works on a shared
 * generator, so it resets it at both ends.
 */
#include "engine/RVector3.h"
#include "engine/PClock.h"
#include "engine/RMatrix3.h"
#include "engine/RMatrix4.h"
#include "engine/UColor.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(RVector3Test, NormalizeReturnsOldLengthAndLeavesZeroVectorAlone)
{
    struct Case
    {
        RVector3 in;
        float length;
        RVector3 out;
    };
    const Case cases[] = {
        { RVector3(0, 0, 0), 0.0f, RVector3(0, 0, 0) },
        { RVector3(3, 0, 4), 5.0f, RVector3(0.6f, 0, 0.8f) },
        { RVector3(0, -2, 0), 2.0f, RVector3(0, -1, 0) },
    };
    for (const Case& c : cases) {
        RVector3 v = c.in;
        // Normalize returns the length from before the change: (3, 0, 4) gives sqrt(9 + 16) = 5.
        // The zero row needs a path of its own, since dividing by a length of 0 would give NaN.
        EXPECT_FLOAT_EQ(v.Normalize(), c.length);
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
        EXPECT_FLOAT_EQ(v.z, c.out.z);
    }
}

TEST(RVector3Test, CrossAndTriangleNormalFollowTheRightHandRule)
{
    const RVector3 x(1, 0, 0), y(0, 1, 0);
    const RVector3 z = x.Cross(y);
    EXPECT_EQ(z, RVector3(0, 0, 1));
    const RVector3 w = RVector3(2, 3, 4).Cross(RVector3(5, 6, 7));
    EXPECT_EQ(w, RVector3(3 * 7 - 4 * 6, 4 * 5 - 7 * 2, 2 * 6 - 3 * 5));

    RVector3 n;
    // The edges from the first point are (2, 0, 0) and (0, 3, 0). Their cross product (0, 0, 6) is
    // twice the triangle's area of 3.
    n.SetNormal(RVector3(1, 1, 1), RVector3(3, 1, 1), RVector3(1, 4, 1));
    EXPECT_EQ(n, RVector3(0, 0, 6)); // not normalised
}

TEST(RVector3Test, TransformUsesRowThreeAndDoesNotDivide)
{
    RMatrix4 m;
    // Fills the matrix with 1 to 16, so a swapped row or column changes the result. Here w would
    // be 4 + 16 + 36 + 16 = 72, and a divide by it would show at once.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = (float)(r * 4 + c + 1);
    RVector3 v(1, 2, 3);
    v.Transform(m);
    // (1, 2, 3, 1) * M, first three columns.
    EXPECT_FLOAT_EQ(v.x, 1 * 1 + 2 * 5 + 3 * 9 + 13);
    EXPECT_FLOAT_EQ(v.y, 1 * 2 + 2 * 6 + 3 * 10 + 14);
    EXPECT_FLOAT_EQ(v.z, 1 * 3 + 2 * 7 + 3 * 11 + 15);
}

TEST(RVector3Test, TransformAffineRotatesThenAdds)
{
    RMatrix3 r;
    r.SetRotationY(1.5707964f); // north turned a quarter
    RVector3 v(0, 0, 10);
    // The quarter turn takes (0, 0, 10) to (10, 0, 0) before the offset is added. The other order
    // would turn the offset as well.
    v.TransformAffine(r, RVector3(1, 2, 3));
    EXPECT_NEAR(v.x, 11.0f, 1e-5f);
    EXPECT_NEAR(v.y, 2.0f, 1e-5f);
    EXPECT_NEAR(v.z, 3.0f, 1e-5f);
}

TEST(RVector3Test, ColoursBecomeFractions)
{
    RVector3 v;
    v.SetColor(UColor(255, 51, 0, 17));
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 0.2f);
    EXPECT_FLOAT_EQ(v.z, 0.0f);
    float rgba[4];
    SetColorRGBA(rgba, UColor(0, 255, 102, 51));
    EXPECT_FLOAT_EQ(rgba[0], 0.0f);
    EXPECT_FLOAT_EQ(rgba[1], 1.0f);
    EXPECT_FLOAT_EQ(rgba[2], 0.4f);
    EXPECT_FLOAT_EQ(rgba[3], 0.2f);
}

TEST(RVector3Test, PolarToCartesianPutsElevationOnY)
{
    struct Case
    {
        float e, a, r;
        RVector3 out;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 2.0f, RVector3(2, 0, 0) },
        { 1.5707964f, 0.3f, 2.0f, RVector3(0, 2, 0) },
        { 0.0f, 1.5707964f, 3.0f, RVector3(0, 0, 3) },
    };
    for (const Case& c : cases) {
        // The components hold elevation, azimuth and radius until the call replaces them. Azimuth
        // runs from +x at 0 to +z at a quarter turn, and drops out when the elevation is a quarter
        // turn.
        RVector3 v(c.e, c.a, c.r);
        v.PolarToCartesian();
        EXPECT_NEAR(v.x, c.out.x, 1e-6f);
        EXPECT_NEAR(v.y, c.out.y, 1e-6f);
        EXPECT_NEAR(v.z, c.out.z, 1e-6f);
    }
}

TEST(RVector3Test, WrapAngleStaysInHalfOpenTurn)
{
    const double twoPi = 2.0 * M_PI;
    const double cases[][2]
        = { { 0.0, 0.0 }, { -M_PI / 2, 1.5 * M_PI }, { twoPi, 0.0 }, { 7.0, 7.0 - twoPi } };
    for (const auto& c : cases)
        EXPECT_NEAR(WrapAngle(c[0]), c[1], 1e-12);
    // A tiny negative angle must not come back as a full turn.
    EXPECT_LT(WrapAngle(-1e-9f), 6.2831855f);
    // Adding a turn to -1e-18 rounds to exactly 2 pi in a double, which is the excluded end of the
    // range.
    EXPECT_LT(WrapAngle(-1e-18), twoPi);
    EXPECT_GE(WrapAngle(-1e-9f), 0.0f);
}

TEST(RVector3Test, HorizontalMeasuresLeaveHeightOut)
{
    const RVector3 a(1.0f, 50.0f, 2.0f);
    const RVector3 b(4.0f, -7.0f, 6.0f);
    // The differences are 3 in x and 4 in z, so 9 + 16 = 25; the 57 in height must not count.
    EXPECT_FLOAT_EQ(25.0f, HorizontalDistanceSquared(a, b));
    EXPECT_FLOAT_EQ(5.0f, (b - a).LengthXZ());
    RVector3 v(3.0f, -6.0f, 9.0f);
    v /= 3.0f;
    EXPECT_EQ(RVector3(1.0f, -2.0f, 3.0f), v);
    // Elevation 90 degrees points straight up whatever the azimuth.
    RVector3 up(1.5707964f, 2.0f, 10.0f);
    up.FromSpherical();
    EXPECT_NEAR(0.0f, up.x, 1e-5f);
    EXPECT_NEAR(10.0f, up.y, 1e-5f);
    EXPECT_NEAR(0.0f, up.z, 1e-5f);
}

TEST(RVector3Test, InterpolateThreeFollowsTheParabolaThroughItsValues)
{
    struct Case
    {
        double n, want;
    };
    // y = x^2 + 1 sampled at -1, 0, 1.
    const Case cases[] = { { -1.0, 2.0 }, { 0.0, 1.0 }, { 1.0, 2.0 }, { 0.5, 1.25 }, { -0.5, 1.25 } };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.want, InterpolateThree(2.0, 1.0, 2.0, c.n)) << c.n;
    // A straight line stays straight.
    EXPECT_DOUBLE_EQ(3.5, InterpolateThree(1.0, 3.0, 5.0, 0.25));
}

TEST(RVector3Test, RandomNumbersStayInTheirRanges)
{
    ResetRandom();
    SeedRandom(1234);
    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 4000; ++i) {
        // The range is 1 to n with both ends included, so RandomInt(1) has one possible result.
        EXPECT_EQ(1, RandomInt(1));
        const int r = RandomInt(6);
        ASSERT_GE(r, 1);
        ASSERT_LE(r, 6);
        sawLow = sawLow || r == 1;
        sawHigh = sawHigh || r == 6;
        const float f = RandomFloat(-2.0f, 3.0f);
        ASSERT_GE(f, -2.0f);
        ASSERT_LE(f, 3.0f);
    }
    EXPECT_TRUE(sawLow && sawHigh);
    // Keeps the seed chosen here from reaching tests that run later in the same process.
    ResetRandom();
}
