/*
 * Checks the 4x4 float matrix and its double counterpart: inverse, determinant, product, appended
 * scaling and translation, and planar texture projection. Points are row vectors, so translation
 * sits in row 3 and each appended step acts after the earlier ones. Diag and General supply the
 * input, one simple enough to work out by hand and one with no special structure. The projection
 * and double-matrix tests hold both classes to the same results, so a change to one must be made
 * in the other.
 */
#include "engine/RMatrix4.h"
#include "engine/RMatrix3.h"
#include "engine/RMatrix4D.h"
#include "engine/RVector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Sets only the diagonal and relies on a new matrix being zero elsewhere.
RMatrix4 Diag(float a, float b, float c, float d)
{
    RMatrix4 m;
    m.m[0][0] = a;
    m.m[1][1] = b;
    m.m[2][2] = c;
    m.m[3][3] = d;
    return m;
}

RMatrix4 General(float seed)
{
    RMatrix4 m;
    // Fills all sixteen elements, the last column included, with repeatable values between -3 and
    // 3. Code that assumed a last column of 0, 0, 0, 1 would fail on it.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = std::sin(seed * (float)((r * 4 + c + 1) * (r * 4 + c + 1))) * 3.0f;
    return m;
}

RVector3 Map(const RMatrix4& m, RVector3 p)
{
    return p.Transform(m);
}

} // namespace

TEST(RMatrix4Test, InvertsOrRefusesSingularMatrices)
{
    struct Case
    {
        RMatrix4 in;
        bool ok;
        RMatrix4 out;
    };
    RMatrix4 affine = Diag(2, 2, 2, 1);
    affine.m[3][0] = 1;
    affine.m[3][1] = 2;
    affine.m[3][2] = 3;
    RMatrix4 affineInv = Diag(0.5f, 0.5f, 0.5f, 1);
    affineInv.m[3][0] = -0.5f;
    affineInv.m[3][1] = -1.0f;
    affineInv.m[3][2] = -1.5f;
    // The affine matrix doubles and then moves by (1, 2, 3), so its inverse halves and moves by
    // (-0.5, -1, -1.5). A determinant of 1e-7 is refused and the matrix must come back unchanged,
    // while 0.001 is still inverted.
    const Case cases[] = {
        { affine, true, affineInv },
        { Diag(1e-7f, 1, 1, 1), false, Diag(1e-7f, 1, 1, 1) },
        { Diag(0.001f, 1, 1, 1), true, Diag(1000, 1, 1, 1) },
    };
    for (const Case& c : cases) {
        RMatrix4 m = c.in;
        EXPECT_EQ(m.Invert(), c.ok);
        // The tolerance grows with the expected value: 0.1 for the element 1000, but 1e-4 for
        // those up to 1.
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(m.m[r][k], c.out.m[r][k], 1e-4f * std::max(1.0f, std::fabs(c.out.m[r][k])));
    }
}

TEST(RMatrix4Test, InverseOfGeneralMatrixIsTwoSided)
{
    RMatrix4 a = General(0.7f);
    RMatrix4 inv = a;
    // A refused matrix would keep its old values, so going on would only compare A * A with the
    // identity.
    ASSERT_TRUE(inv.Invert());
    RMatrix4 p = a;
    p *= inv;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(p.m[r][c], r == c ? 1.0f : 0.0f, 1e-4f);
}

TEST(RMatrix4Test, DeterminantAndAdjugateAgree)
{
    RMatrix4 a = General(1.3f);
    const float d = a.Determinant();
    RMatrix4 adj = a;
    adj.Adjoint();
    RMatrix4 p = a;
    p *= adj; // A * adj(A) = det(A) * I
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(p.m[r][c], r == c ? d : 0.0f, 1e-3f * std::max(1.0f, std::fabs(d)));
    EXPECT_FLOAT_EQ(Diag(2, 3, 4, 5).Determinant(), 120.0f);
}

TEST(RMatrix4Test, ProductIsTheFullTextbookProduct)
{
    RMatrix4 a = General(0.3f), b = General(0.9f);
    RMatrix4 p = a;
    p *= b;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            // The reference is summed in double, so that its own rounding stays well below the
            // tolerance.
            double s = 0;
            for (int k = 0; k < 4; ++k)
                s += (double)a.m[r][k] * b.m[k][c];
            EXPECT_NEAR(p.m[r][c], s, 1e-4);
        }
    // Multiplying by itself works through the temporary.
    RMatrix4 sq = a;
    sq *= sq;
    RMatrix4 ref = a;
    ref *= a;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(sq.m[r][c], ref.m[r][c]);
}

TEST(RMatrix4Test, ScaleAndTranslateAppendOnTheRight)
{
    RMatrix4 m;
    m.SetTranslation(1, 2, 3);
    m.Scale(2.0f); // the translation row is scaled too
    // (1 + 1) * 2 = 4, (1 + 2) * 2 = 6, (1 + 3) * 2 = 8. Had the scale been applied before the
    // move, the result would be (3, 4, 5). Exact comparison works because these numbers have no
    // rounding in float.
    EXPECT_EQ(Map(m, RVector3(1, 1, 1)), RVector3(4, 6, 8));
    m.Translate(10, 0, -1);
    EXPECT_EQ(Map(m, RVector3(1, 1, 1)), RVector3(14, 6, 7));
    m.Scale(RVector3(1, 0.5f, 2));
    EXPECT_EQ(Map(m, RVector3(1, 1, 1)), RVector3(14, 3, 14));

    RMatrix3 r3;
    r3.SetEulerAngles(RVector3(0.1f, 0.2f, 0.3f));
    RMatrix4 r4, ref;
    r4.SetFromMatrix3(r3);
    // Ties the two classes together: the Euler order of RMatrix3 is the YXZ order here.
    ref.SetRotationYXZ(RVector3(0.1f, 0.2f, 0.3f));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_FLOAT_EQ(r4.m[r][c], ref.m[r][c]);
}

TEST(RMatrix4Test, PlanarProjectionMapsRectangleToUnitSquare)
{
    struct Case
    {
        int axis;
        RVector3 point;
        RVector3 uvw;
    };
    const RVector3 centre(10, 20, 30);
    // The rectangle is 100 wide and 50 high around the centre, which maps to (0.5, 0.5); the third
    // result is the distance from it along the axis. For axis 1, x = 60 gives 0.5 - 50 / 100 = 0
    // and z = 55 gives 0.5 + 25 / 50 = 1. Directions differ by axis: u falls with x but rises with
    // z for axis 0, where v falls with y.
    const Case cases[] = {
        { 1, RVector3(10, 20, 30), RVector3(0.5f, 0.5f, 0) },
        { 1, RVector3(60, 20, 30), RVector3(0, 0.5f, 0) },
        { 1, RVector3(10, 20, 55), RVector3(0.5f, 1, 0) },
        { 1, RVector3(10, 27, 30), RVector3(0.5f, 0.5f, 7) },
        { 0, RVector3(13, 20, 80), RVector3(1, 0.5f, 3) },
        { 0, RVector3(10, 45, 30), RVector3(0.5f, 0, 0) },
        { 2, RVector3(60, 45, 32), RVector3(0, 0, 2) },
    };
    for (const Case& c : cases) {
        RMatrix4 m;
        m.SetPlanarProjection(c.axis, centre, 0.0f, 100.0f, 50.0f, nullptr);
        const RVector3 p = Map(m, c.point);
        EXPECT_NEAR(p.x, c.uvw.x, 1e-5f) << c.axis;
        EXPECT_NEAR(p.y, c.uvw.y, 1e-5f) << c.axis;
        EXPECT_NEAR(p.z, c.uvw.z, 1e-4f) << c.axis;

        RMatrix4D d;
        d.SetPlanarProjection(c.axis, 10, 20, 30, 0.0, 100.0, 50.0, nullptr);
        const double x = c.point.x, y = c.point.y, z = c.point.z;
        // The row vector product written out, with the fourth coordinate of the point taken as 1.
        EXPECT_NEAR(x * d.m[0][0] + y * d.m[1][0] + z * d.m[2][0] + d.m[3][0], c.uvw.x, 1e-9);
        EXPECT_NEAR(x * d.m[0][1] + y * d.m[1][1] + z * d.m[2][1] + d.m[3][1], c.uvw.y, 1e-9);
        EXPECT_NEAR(x * d.m[0][2] + y * d.m[1][2] + z * d.m[2][2] + d.m[3][2], c.uvw.z, 1e-9);
    }
}

TEST(RMatrix4Test, PlanarProjectionBoundsTurnWithTheAngle)
{
    struct Case
    {
        float angle;
        float rect[4];
    };
    // The four numbers are lowest x, lowest z, highest x, highest z of the rectangle. Unturned,
    // they are 10 plus or minus 50 and 30 plus or minus 25. Turned by 0.5, half the x extent is 50
    // * cos 0.5 + 25 * sin 0.5 = 55.865, so x runs from -45.865 to 65.865.
    const Case cases[] = {
        { 0.0f, { -40, 5, 60, 55 } },
        { 0.5f, { -45.865f, -15.911f, 65.865f, 75.911f } },
    };
    for (const Case& c : cases) {
        float rect[4] = { 0, 0, 0, 0 };
        RMatrix4 m;
        m.SetPlanarProjection(1, RVector3(10, 20, 30), c.angle, 100, 50, rect);
        float rectD[4] = { 0, 0, 0, 0 };
        RMatrix4D d;
        d.SetPlanarProjection(1, 10, 20, 30, c.angle, 100, 50, rectD);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(rect[i], c.rect[i], 2e-3f) << i;
            EXPECT_NEAR(rectD[i], c.rect[i], 2e-3f) << i;
        }
    }
}

TEST(RMatrix4Test, DoubleMatrixMatchesFloatMatrix)
{
    RMatrix4 f;
    f.SetRotationYXZ(RVector3(0.3f, 1.2f, -0.5f));
    // The steps must come in the same order for both matrices: scaling after the move also scales
    // the translation row, here to 10, 18 and 28.
    f.Translate(5, 6, 7);
    f.Scale(RVector3(2, 3, 4));
    RMatrix4D d;
    d.SetRotationYXZ(0.3f, 1.2f, -0.5f);
    d.Translate(5, 6, 7);
    d.Scale(2, 3, 4);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(f.m[r][c], d.m[r][c], 1e-5);

    RMatrix4D x, y, z, p;
    x.SetRotationX(0.4);
    y.SetRotationY(0.4);
    z.SetRotationZ(0.4);
    p = x;
    p *= y;
    p *= z;
    RMatrix4 fx, fy, fz, fp;
    fx.SetRotationX(0.4f);
    fy.SetRotationY(0.4f);
    fz.SetRotationZ(0.4f);
    fp = fx;
    fp *= fy;
    fp *= fz;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(fp.m[r][c], p.m[r][c], 1e-6);
    d.SetTranslation(1, 2, 3);
    EXPECT_EQ(d.m[3][2], 3.0);
}
