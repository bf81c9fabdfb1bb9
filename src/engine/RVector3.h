#pragma once

#include <cstdint>

class RMatrix3;
class RMatrix4;
class UColor;

// Three floats: a position or offset in metres (x east, y up, z north), a
// direction, a colour (x red, y green, z blue, 0..1) or an angle triple
// (x pitch, y heading, z roll, radians).
class RVector3
{
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    RVector3() = default;
    RVector3(float fx, float fy, float fz)
        : x(fx)
        , y(fy)
        , z(fz)
    {
    }
    RVector3(const RVector3& o) = default;
    RVector3& operator=(const RVector3& o) = default;

    RVector3& Set(float fx, float fy, float fz)
    {
        x = fx;
        y = fy;
        z = fz;
        return *this;
    }
    RVector3& Set(const RVector3& o) { return *this = o; }
    void Clear() { x = y = z = 0.0f; }

    float GetX() const { return x; }
    float GetY() const { return y; }
    float GetZ() const { return z; }

    RVector3& operator+=(const RVector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    RVector3& operator-=(const RVector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    RVector3& operator*=(float s)
    {
        x *= s;
        y *= s;
        z *= s;
        return *this;
    }
    // v = v * M (row vector on the left).
    RVector3& operator*=(const RMatrix3& m);
    RVector3 operator-() const { return RVector3(-x, -y, -z); }

    RVector3 operator+(const RVector3& o) const { return RVector3(x + o.x, y + o.y, z + o.z); }
    RVector3 operator-(const RVector3& o) const { return RVector3(x - o.x, y - o.y, z - o.z); }
    RVector3 operator*(float s) const { return RVector3(x * s, y * s, z * s); }
    bool operator==(const RVector3& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const RVector3& o) const { return !(*this == o); }

    float Dot(const RVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    // Squared length in double, so comparisons of large distances keep their precision.
    double LengthSquared() const { return (double)x * x + (double)y * y + (double)z * z; }
    float Length() const;
    // Returns the length it had; a zero vector stays zero.
    float Normalize();
    RVector3 Cross(const RVector3& o) const;

    // v = v * M + t
    void TransformAffine(const RMatrix3& m, const RVector3& t);
    // v = (x, y, z, 1) * M, first three results, no perspective division.
    RVector3& Transform(const RMatrix4& m);

    void SetColor(UColor c);
    // The normal of the triangle a, b, c, not normalised.
    void SetNormal(const RVector3& a, const RVector3& b, const RVector3& c);
    // In: x elevation, y azimuth, z radius. Out: Cartesian.
    void PolarToCartesian();
    // The front end's name of the same conversion.
    void FromSpherical() { PolarToCartesian(); }
    // The horizontal length, y left out.
    float LengthXZ() const;
    // Each component times 1/s.
    RVector3& operator/=(float s)
    {
        const float inv = 1.0f / s;
        x *= inv;
        y *= inv;
        z *= inv;
        return *this;
    }
};

// (b.x - a.x)^2 + (b.z - a.z)^2.
float HorizontalDistanceSquared(const RVector3& a, const RVector3& b);
// The value at n (-1..1 around y2) of the parabola through three evenly
// spaced values, as the sunrise and sunset tables interpolate.
double InterpolateThree(double y1, double y2, double y3, double n);
// 1..n and low..high from the engine's 15-bit generator.
int RandomInt(int n);
float RandomFloat(float low, float high);

void SetColorRGBA(float out[4], UColor c);

// Angles wrapped into [0, 2 pi).
float WrapAngle(float a);
double WrapAngle(double a);
