/*
 * In-place vector arithmetic, plus free helpers for colours, horizontal distance, interpolation,
 * random numbers and angle wrapping. Vectors multiply from the left, so row 3 of a 4x4 matrix
 * carries the translation. The random helpers draw from GetRandom.
 */
#include "engine/RVector3.h"

#include "engine/PClock.h"
#include "engine/RMatrix3.h"
#include "engine/RMatrix4.h"
#include "engine/UColor.h"

#include <cmath>

RVector3& RVector3::operator*=(const RMatrix3& m)
{
    // All three results are formed before any is stored, since each reads the old x, y and z.
    const float nx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0];
    const float ny = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1];
    const float nz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2];
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

float RVector3::Length() const
{
    return std::sqrt(x * x + y * y + z * z);
}

float RVector3::Normalize()
{
    const float len = Length();
    if (len > 0.0f) {
        const float inv = 1.0f / len;
        x *= inv;
        y *= inv;
        z *= inv;
    }
    return len;
}

RVector3 RVector3::Cross(const RVector3& o) const
{
    return RVector3(y * o.z - z * o.y, z * o.x - o.z * x, x * o.y - y * o.x);
}

void RVector3::TransformAffine(const RMatrix3& m, const RVector3& t)
{
    *this *= m;
    *this += t;
}

RVector3& RVector3::Transform(const RMatrix4& m)
{
    const float nx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    const float ny = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    const float nz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
    x = nx;
    y = ny;
    z = nz;
    return *this;
}

void RVector3::SetColor(UColor c)
{
    int r, g, b;
    c.GetRGB(&r, &g, &b);
    x = (float)r / 255.0f;
    y = (float)g / 255.0f;
    z = (float)b / 255.0f;
}

void SetColorRGBA(float out[4], UColor c)
{
    c.GetFloat(&out[0], &out[1], &out[2], &out[3]);
}

// The result's length is twice the triangle's area, zero when the points lie on one line.
void RVector3::SetNormal(const RVector3& a, const RVector3& b, const RVector3& c)
{
    *this = (b - a).Cross(c - a);
}

float RVector3::LengthXZ() const
{
    return std::sqrt(x * x + z * z);
}

float HorizontalDistanceSquared(const RVector3& a, const RVector3& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return dx * dx + dz * dz;
}

double InterpolateThree(double y1, double y2, double y3, double n)
{
    const double a = y2 - y1;
    const double b = y3 - y2;
    const double c = b - a;
    // For values 1, 2, 5 and n = 0.5: a = 1, b = 3, c = 2, giving 2 + 0.25 * (4 + 1) = 3.25.
    return y2 + n / 2.0 * (a + b + n * c);
}

int RandomInt(int n)
{
    // Dividing by 32768 keeps the fraction below 1: with n = 6, a draw of 32767 gives 5.9998, cut
    // to 5, so the result is 6.
    return 1 + (int)((double)GetRandom() * (1.0 / 32768.0) * n);
}

float RandomFloat(float low, float high)
{
    return low + (float)GetRandom() * (high - low) / 32767.0f;
}

void RVector3::PolarToCartesian()
{
    // Copies, because x is overwritten while the angles are still needed.
    const float e = x;
    const float a = y;
    const float r = z;
    x = r * std::cos(e) * std::cos(a);
    y = r * std::sin(e);
    z = r * std::cos(e) * std::sin(a);
}

float WrapAngle(float a)
{
    const float twoPi = 6.2831855f;
    // Rounding down wraps negative angles upward: -1 gives floor(-0.159) = -1, hence -1 + 6.283 =
    // 5.283.
    const float r = a - std::floor(a / twoPi) * twoPi;
    // A tiny negative angle rounds up to a full turn; keep the range half-open.
    return r >= twoPi ? 0.0f : r;
}

double WrapAngle(double a)
{
    const double twoPi = 2.0 * M_PI;
    const double r = a - std::floor(a / twoPi) * twoPi;
    return r >= twoPi ? 0.0 : r;
}
