/*
 * Builds 3x3 rotations from angles, combines them and recovers the angles again. Single-axis
 * setters reset to identity and then fill in four elements; the three-axis setters either write
 * the finished product directly or chain single-axis matrices through operator*=. With row
 * vectors, the leftmost factor of a chain acts first.
 */
#include "engine/RMatrix3.h"

#include "engine/RMatrixOps.h"
#include "engine/RVector3.h"

#include <cmath>
#include <cstring>

namespace {

const float c_aIdentity3[9] = { 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f };

} // namespace

using rmatrix::Cos;
using rmatrix::Sin;

void RMatrix3::SetIdentity()
{
    std::memcpy(m, c_aIdentity3, sizeof(m));
}

RMatrix3& RMatrix3::operator*=(const RMatrix3& b)
{
    // The product is built aside because each element needs a whole row of the old matrix, and b
    // may be this same matrix.
    float t[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            t[r][c] = m[r][0] * b.m[0][c] + m[r][1] * b.m[1][c] + m[r][2] * b.m[2][c];
    std::memcpy(m, t, sizeof(m));
    return *this;
}

void RMatrix3::Transpose()
{
    // Starting at r + 1 swaps each off-diagonal pair once; a full loop would swap it back.
    for (int r = 0; r < 3; ++r)
        for (int c = r + 1; c < 3; ++c) {
            const float t = m[r][c];
            m[r][c] = m[c][r];
            m[c][r] = t;
        }
}

void RMatrix3::OrthoNormalize()
{
    static const int order[3] = { 1, 0, 2 };
    for (int c : order) {
        const float len = std::sqrt(m[0][c] * m[0][c] + m[1][c] * m[1][c] + m[2][c] * m[2][c]);
        m[0][c] /= len;
        m[1][c] /= len;
        m[2][c] /= len;
    }
}

void RMatrix3::SetRotationX(float a)
{
    SetIdentity();
    rmatrix::RotationX(m, Cos(a), Sin(a));
}

void RMatrix3::SetRotationY(float a)
{
    SetIdentity();
    rmatrix::RotationY(m, Cos(a), Sin(a));
}

void RMatrix3::SetRotationZ(float a)
{
    SetIdentity();
    rmatrix::RotationZ(m, Cos(a), Sin(a));
}

// All nine elements are written, so no reset to identity is needed.
void RMatrix3::SetPitchYaw(float a, float b)
{
    const float ca = Cos(a), sa = Sin(a), cb = Cos(b), sb = Sin(b);
    m[0][0] = cb;
    m[0][1] = 0.0f;
    m[0][2] = -sb;
    m[1][0] = sb * sa;
    m[1][1] = ca;
    m[1][2] = cb * sa;
    m[2][0] = sb * ca;
    m[2][1] = -sa;
    m[2][2] = cb * ca;
}

void RMatrix3::SetEulerAngles(const RVector3& a)
{
    rmatrix::RotationYXZ(m, Sin(a.x), Cos(a.x), Sin(a.y), Cos(a.y), Sin(a.z), Cos(a.z));
}

void RMatrix3::SetRotationXYZ(const RVector3& a)
{
    RMatrix3 t;
    SetRotationX(a.x);
    t.SetRotationY(a.y);
    *this *= t;
    // Reusing t works because each SetRotation call resets it first.
    t.SetRotationZ(a.z);
    *this *= t;
}

void RMatrix3::SetRotationZXY(const RVector3& a)
{
    RMatrix3 t;
    SetRotationZ(a.z);
    t.SetRotationX(a.x);
    *this *= t;
    t.SetRotationY(a.y);
    *this *= t;
}

void RMatrix3::SetRotationXZY(const RVector3& a)
{
    RMatrix3 t;
    SetRotationX(a.x);
    t.SetRotationZ(a.z);
    *this *= t;
    t.SetRotationY(a.y);
    *this *= t;
}

// Reads the angles back from the elements RotationYXZ writes. The pitch comes out within a quarter
// turn of 0; a matrix built with a larger pitch gives another triple for the same rotation.
void RMatrix3::GetEulerAngles(RVector3& out) const
{
    const float halfPi = 1.5707964f;
    const float quarterPi = 0.78539819f;
    if (m[0][2] > -1e-6f && m[0][2] < 1e-6f && m[2][2] > -1e-6f && m[2][2] < 1e-6f) {
        // Nose straight up or down: heading and roll turn about the same axis.
        out.z = 0.0f;
        // With roll fixed at 0, the heading takes up both turns: heading plus roll at pitch +90
        // degrees, heading minus roll at -90.
        out.y = (float)std::atan2((double)m[2][0], (double)m[0][0]);
        out.x = m[1][2] >= 0.0f ? halfPi : -halfPi;
        return;
    }
    out.y = (float)std::atan2(-(double)m[0][2], (double)m[2][2]);
    out.z = (float)std::atan2(-(double)m[1][0], (double)m[1][1]);
    // Take the pitch cosine from whichever element is better conditioned.
    float k;
    // Near a roll of 90 degrees the cosine is close to 0, so the sine is the divisor there. Either
    // way the divisor's magnitude stays at about 0.707 or more.
    if (std::fabs(std::fabs(out.z) - halfPi) < quarterPi)
        k = (float)(-(double)m[1][0] / std::sin((double)out.z));
    else
        k = (float)((double)m[1][1] / std::cos((double)out.z));
    out.x = (float)std::atan2((double)m[1][2], (double)k);
}
