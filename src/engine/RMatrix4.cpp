/*
 * Builds and combines 4x4 transforms, inverts them through cofactors, and composes the mapping
 * from world points to texture coordinates. The Set methods discard the old contents, while Scale,
 * Translate and operator*= append a step that acts after those already in the matrix. The
 * arithmetic shared with the double matrix lives in the rmatrix templates.
 */
#include "engine/RMatrix4.h"

#include "engine/RMatrix3.h"
#include "engine/RMatrixOps.h"
#include "engine/RVector3.h"

#include <cmath>
#include <cstring>

namespace {

const float c_aIdentity4[16]
    = { 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f };

// Determinant of the 3x3 minor that leaves out row `row` and column `col`.
double Minor(const float (&m)[4][4], int row, int col)
{
    // Lists the rows and columns that stay: leaving out row 1 gives rs = 0, 2, 3.
    int rs[3], cs[3];
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != row)
            rs[n++] = i;
    for (int i = 0, n = 0; i < 4; ++i)
        if (i != col)
            cs[n++] = i;
    auto e = [&](int r, int c) { return (double)m[rs[r]][cs[c]]; };
    return e(0, 0) * (e(1, 1) * e(2, 2) - e(1, 2) * e(2, 1))
        - e(0, 1) * (e(1, 0) * e(2, 2) - e(1, 2) * e(2, 0))
        + e(0, 2) * (e(1, 0) * e(2, 1) - e(1, 1) * e(2, 0));
}

double Cofactor(const float (&m)[4][4], int row, int col)
{
    const double minor = Minor(m, row, col);
    // The sign alternates like a chessboard: (0,1) is negated, (1,1) is not.
    return ((row + col) & 1) ? -minor : minor;
}

} // namespace

using rmatrix::Cos;
using rmatrix::Sin;

void RMatrix4::SetIdentity()
{
    std::memcpy(m, c_aIdentity4, sizeof(m));
}

void RMatrix4::SetFromMatrix3(const RMatrix3& r)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            m[i][j] = r.m[i][j];
        m[i][3] = 0.0f;
    }
    m[3][0] = m[3][1] = m[3][2] = 0.0f;
    m[3][3] = 1.0f;
}

RMatrix4& RMatrix4::operator*=(const RMatrix4& b)
{
    rmatrix::Multiply(m, b.m);
    return *this;
}

// The translation row is scaled too: an x translation of 4 scaled by 0.5 becomes 2.
void RMatrix4::Scale(float s)
{
    rmatrix::ScaleColumns(m, s, s, s);
}

void RMatrix4::Scale(const RVector3& v)
{
    rmatrix::ScaleColumns(m, v.x, v.y, v.z);
}

void RMatrix4::SetRotationX(float a)
{
    SetIdentity();
    rmatrix::RotationX(m, Cos(a), Sin(a));
}

void RMatrix4::SetRotationY(float a)
{
    SetIdentity();
    rmatrix::RotationY(m, Cos(a), Sin(a));
}

void RMatrix4::SetRotationZ(float a)
{
    SetIdentity();
    rmatrix::RotationZ(m, Cos(a), Sin(a));
}

void RMatrix4::SetRotationYXZ(const RVector3& a)
{
    // RotationYXZ fills only the upper 3x3, so row 3 and column 3 must come from the identity.
    SetIdentity();
    rmatrix::RotationYXZ(m, Sin(a.x), Cos(a.x), Sin(a.y), Cos(a.y), Sin(a.z), Cos(a.z));
}

void RMatrix4::SetTranslation(const RVector3& t)
{
    SetTranslation(t.x, t.y, t.z);
}

void RMatrix4::SetTranslation(float x, float y, float z)
{
    SetIdentity();
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
}

void RMatrix4::Translate(float x, float y, float z)
{
    rmatrix::Translate(m, x, y, z);
}

void RMatrix4::Translate(const RVector3& t)
{
    rmatrix::Translate(m, t.x, t.y, t.z);
}

// Expands along row 0 in double and rounds to float once, at the end.
float RMatrix4::Determinant() const
{
    double d = 0.0;
    for (int c = 0; c < 4; ++c)
        d += (double)m[0][c] * Cofactor(m, 0, c);
    return (float)d;
}

void RMatrix4::Adjoint()
{
    // The cofactors read m, so the result is gathered aside; the swapped indices (j, i) do the
    // transposing.
    float a[4][4];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            a[i][j] = (float)Cofactor(m, j, i);
    std::memcpy(m, a, sizeof(m));
}

bool RMatrix4::Invert()
{
    // The adjugate is taken on a copy so that Determinant still sees the original, and so that a
    // false return leaves m untouched.
    RMatrix4 adj = *this;
    adj.Adjoint();
    const float d = Determinant();
    // The limit is absolute: a uniform scale of 0.005 has determinant 1.25e-7 and is refused.
    if (std::fabs((double)d) < (double)1e-6f)
        return false;
    const float f = (float)(1.0 / (double)d);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m[i][j] = adj.m[i][j] * f;
    return true;
}

void RMatrix4::SetPlanarProjection(
    int axis, const RVector3& centre, float angle, float width, float height, float* rect)
{
    const float pi = 3.141593f;
    const float halfPi = 1.5707964f;
    RMatrix4 r, q;
    if (axis == 0) {
        r.SetRotationYXZ(RVector3(pi - angle, halfPi, 0.0f));
        q.SetRotationX(angle);
    } else if (axis == 1) {
        r.SetRotationYXZ(RVector3(halfPi, pi - angle, 0.0f));
        q.SetRotationY(angle);
    } else {
        r.SetRotationZ(pi - angle);
        q.SetRotationZ(angle);
    }
    // The order matters: the centre moves to the origin before the turn, and the half shift
    // follows the scale so that it counts in texture units. For axis 2, angle 0 and width 4, a
    // point 2 to the right of the centre goes to -2, then -0.5, then 0; the centre itself lands on
    // 0.5.
    SetTranslation(-centre);
    *this *= r;
    // Width and height are divisors here and must not be 0.
    Scale(RVector3(1.0f / width, 1.0f / height, 1.0f));
    Translate(0.5f, 0.5f, 0.0f);
    if (rect)
        rmatrix::PlanarRect(axis, q.m, centre.x, centre.y, centre.z, width, height, rect);
}
