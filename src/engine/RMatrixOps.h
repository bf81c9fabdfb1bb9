#pragma once

// Shared bodies of the float and double 4x4 matrices (and the rotations of the
// 3x3 one). Only the matrix sources include this; everyone else uses RMatrix3,
// RMatrix4 and RMatrix4D.

#include <cmath>

namespace rmatrix {

// Sines and cosines of the float matrices are taken in double and rounded
// once, so that the float matrices match whatever the angle came from bit for
// bit.
inline float Sin(float a)
{
    return (float)std::sin((double)a);
}
inline float Cos(float a)
{
    return (float)std::cos((double)a);
}

template <typename T> void Multiply(T (&m)[4][4], const T (&b)[4][4])
{
    T t[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            t[r][c] = m[r][0] * b[0][c] + m[r][1] * b[1][c] + m[r][2] * b[2][c] + m[r][3] * b[3][c];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = t[r][c];
}

template <typename T> void ScaleColumns(T (&m)[4][4], T sx, T sy, T sz)
{
    for (int r = 0; r < 4; ++r) {
        m[r][0] *= sx;
        m[r][1] *= sy;
        m[r][2] *= sz;
    }
}

template <typename T> void Translate(T (&m)[4][4], T x, T y, T z)
{
    for (int r = 0; r < 4; ++r) {
        m[r][0] += x * m[r][3];
        m[r][1] += y * m[r][3];
        m[r][2] += z * m[r][3];
    }
}

// Fill the upper 3x3 with a basic rotation (of a 3x3 or 4x4 matrix); the caller
// starts from identity.
template <typename T, int N> void RotationX(T (&m)[N][N], T c, T s)
{
    m[1][1] = c;
    m[1][2] = s;
    m[2][1] = -s;
    m[2][2] = c;
}
template <typename T, int N> void RotationY(T (&m)[N][N], T c, T s)
{
    m[0][0] = c;
    m[0][2] = -s;
    m[2][0] = s;
    m[2][2] = c;
}
template <typename T, int N> void RotationZ(T (&m)[N][N], T c, T s)
{
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
}

// Ry(y) * Rx(x) * Rz(z) from the six sines and cosines.
template <typename T, int N> void RotationYXZ(T (&m)[N][N], T sp, T cp, T sh, T ch, T sr, T cr)
{
    m[0][0] = ch * cr - sh * sp * sr;
    m[0][1] = ch * sr + sh * sp * cr;
    m[0][2] = -sh * cp;
    m[1][0] = -cp * sr;
    m[1][1] = cp * cr;
    m[1][2] = sp;
    m[2][0] = sh * cr + ch * sp * sr;
    m[2][1] = sh * sr - ch * sp * cr;
    m[2][2] = ch * cp;
}

// Bounds of the projected rectangle's four corners turned by Q about the
// centre, in the plane's two world coordinates: (z, y) for X, (x, z) for Y,
// (x, y) for Z.
template <typename T>
void PlanarRect(int axis, const T (&q)[4][4], T cx, T cy, T cz, T width, T height, float* rect)
{
    const T hw = width / 2, hh = height / 2;
    const T corners[4][2] = { { -hw, -hh }, { hw, -hh }, { hw, hh }, { -hw, hh } };
    T lo0 = 0, lo1 = 0, hi0 = 0, hi1 = 0;
    for (int i = 0; i < 4; ++i) {
        T v[3] = { 0, 0, 0 };
        if (axis == 0) {
            v[2] = corners[i][0];
            v[1] = corners[i][1];
        } else if (axis == 1) {
            v[0] = corners[i][0];
            v[2] = corners[i][1];
        } else {
            v[0] = corners[i][0];
            v[1] = corners[i][1];
        }
        const T w[3] = { v[0] * q[0][0] + v[1] * q[1][0] + v[2] * q[2][0] + cx,
            v[0] * q[0][1] + v[1] * q[1][1] + v[2] * q[2][1] + cy,
            v[0] * q[0][2] + v[1] * q[1][2] + v[2] * q[2][2] + cz };
        T a, b;
        if (axis == 0) {
            a = w[2];
            b = w[1];
        } else if (axis == 1) {
            a = w[0];
            b = w[2];
        } else {
            a = w[0];
            b = w[1];
        }
        if (i == 0 || a < lo0)
            lo0 = a;
        if (i == 0 || a > hi0)
            hi0 = a;
        if (i == 0 || b < lo1)
            lo1 = b;
        if (i == 0 || b > hi1)
            hi1 = b;
    }
    rect[0] = (float)lo0;
    rect[1] = (float)lo1;
    rect[2] = (float)hi0;
    rect[3] = (float)hi1;
}

} // namespace rmatrix
