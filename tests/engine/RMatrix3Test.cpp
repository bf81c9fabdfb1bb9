/*
 * Checks the 3x3 rotation matrix: its builders, Euler angle extraction, product, transpose, column
 * scaling and use on vectors. Vectors are rows multiplied from the left, so in a product the left
 * factor acts first. The sign table and the vector test fix the direction of turning, and the
 * other tests compare the combined builders with products of the basic rotations.
 */
#include "engine/RMatrix3.h"
#include "engine/RVector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

RMatrix3 Product(const RMatrix3& a, const RMatrix3& b)
{
    RMatrix3 r = a;
    r *= b;
    return r;
}

void ExpectMatrixNear(const RMatrix3& a, const RMatrix3& b, float tol)
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "[" << r << "][" << c << "]";
}

} // namespace

TEST(RMatrix3Test, EulerAnglesRoundTrip)
{
    const float halfPi = 1.5707964f;
    struct Case
    {
        RVector3 in;
        RVector3 out;
    };
    // The angles are pitch, heading and roll in x, y and z. At a pitch of plus or minus pi/2,
    // heading and roll turn about the same line and only their sum or difference can be recovered.
    // Roll is then reported as 0: 0.4 + 0.9 = 1.3 nose up, 0.4 - 0.3 = 0.1 nose down.
    const Case cases[] = {
        { RVector3(0.3f, 0.5f, 0.7f), RVector3(0.3f, 0.5f, 0.7f) },
        { RVector3(-0.2f, -2.5f, 3.0f), RVector3(-0.2f, -2.5f, 3.0f) },
        { RVector3(0.1f, 3.0f, -1.4f), RVector3(0.1f, 3.0f, -1.4f) },
        // Nose straight up: roll folds into heading.
        { RVector3(halfPi, 0.4f, 0.9f), RVector3(halfPi, 1.3f, 0.0f) },
        // Nose straight down: heading minus roll.
        { RVector3(-halfPi, 0.4f, 0.3f), RVector3(-halfPi, 0.1f, 0.0f) },
    };
    for (const Case& c : cases) {
        RMatrix3 m;
        m.SetEulerAngles(c.in);
        RVector3 out;
        m.GetEulerAngles(out);
        EXPECT_NEAR(out.x, c.out.x, 2e-6f);
        EXPECT_NEAR(out.y, c.out.y, 2e-6f);
        EXPECT_NEAR(out.z, c.out.z, 2e-6f);
    }
}

TEST(RMatrix3Test, BuildersComposeBasicRotationsInOrder)
{
    const RVector3 a(0.3f, -0.8f, 1.1f);
    RMatrix3 rx, ry, rz;
    rx.SetRotationX(a.x);
    ry.SetRotationY(a.y);
    rz.SetRotationZ(a.z);

    RMatrix3 m;
    m.SetEulerAngles(a);
    // Euler angles apply Y first, then X, then Z, which is not the x, y, z order of the vector's
    // fields.
    ExpectMatrixNear(m, Product(Product(ry, rx), rz), 1e-6f);
    m.SetRotationXYZ(a);
    ExpectMatrixNear(m, Product(Product(rx, ry), rz), 1e-6f);
    m.SetRotationZXY(a);
    ExpectMatrixNear(m, Product(Product(rz, rx), ry), 1e-6f);
    m.SetRotationXZY(a);
    ExpectMatrixNear(m, Product(Product(rx, rz), ry), 1e-6f);
    m.SetPitchYaw(a.x, a.y);
    ExpectMatrixNear(m, Product(rx, ry), 1e-6f);
}

TEST(RMatrix3Test, BasicRotationsFollowTheRowTable)
{
    RMatrix3 m;
    m.SetRotationX(0.5f);
    const float c = (float)std::cos(0.5), s = (float)std::sin(0.5);
    EXPECT_FLOAT_EQ(m.m[1][1], c);
    EXPECT_FLOAT_EQ(m.m[1][2], s);
    EXPECT_FLOAT_EQ(m.m[2][1], -s);
    m.SetRotationY(0.5f);
    EXPECT_FLOAT_EQ(m.m[0][2], -s);
    EXPECT_FLOAT_EQ(m.m[2][0], s);
    m.SetRotationZ(0.5f);
    EXPECT_FLOAT_EQ(m.m[0][1], s);
    EXPECT_FLOAT_EQ(m.m[1][0], -s);
}

TEST(RMatrix3Test, SelfProductAndTranspose)
{
    RMatrix3 a;
    a.SetRotationZ(0.25f);
    // Both operands are the same object, so the product must not read elements it has already
    // overwritten. Two turns of 0.25 make one of 0.5.
    a *= a;
    RMatrix3 b;
    b.SetRotationZ(0.5f);
    ExpectMatrixNear(a, b, 1e-6f);

    RMatrix3 t;
    t.SetEulerAngles(RVector3(0.2f, 1.0f, -0.4f));
    RMatrix3 inv = t;
    inv.Transpose();
    // The transpose of a rotation is its inverse. The expected value relies on a new matrix being
    // the identity.
    ExpectMatrixNear(Product(t, inv), RMatrix3(), 1e-6f);
}

TEST(RMatrix3Test, OrthoNormalizeScalesColumnsOnly)
{
    RMatrix3 m;
    const float rows[3][3] = { { 1, 2, 3 }, { 4, 5, 6 }, { 7, 8, 9 } };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            m.m[r][c] = rows[r][c];
    m.OrthoNormalize();
    for (int c = 0; c < 3; ++c) {
        // Each column is divided by its own length: column 0 is 1, 4, 7 with length sqrt(66), so
        // its first element becomes 0.1231. The columns are not made perpendicular, and these rows
        // would expose it if they were.
        const double len = std::sqrt((double)rows[0][c] * rows[0][c] + (double)rows[1][c] * rows[1][c]
            + (double)rows[2][c] * rows[2][c]);
        for (int r = 0; r < 3; ++r)
            EXPECT_NEAR(m.m[r][c], rows[r][c] / len, 1e-6);
    }
}

TEST(RMatrix3Test, VectorTimesMatrixIsRowVectorProduct)
{
    RMatrix3 m;
    m.SetRotationY(0.5f);
    RVector3 v(0, 0, 1); // north
    v *= m;
    // Heading turns clockwise from north towards east.
    EXPECT_NEAR(v.x, std::sin(0.5), 1e-6);
    EXPECT_NEAR(v.z, std::cos(0.5), 1e-6);
}
