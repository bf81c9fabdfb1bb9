#pragma once

class RVector3;

// 3x3 float rotation, row-major ([r][c] at 3r + c). Row vectors multiply on
// the left, so A * B applies A first.
class RMatrix3
{
public:
    float m[3][3];

    RMatrix3() { SetIdentity(); }

    void SetIdentity();
    // this = this * B (B may be this matrix).
    RMatrix3& operator*=(const RMatrix3& b);
    void Transpose();
    // Scales each column to unit length; the columns are not made orthogonal.
    void OrthoNormalize();

    void SetRotationX(float a);
    void SetRotationY(float a);
    void SetRotationZ(float a);
    // Rx(a) * Ry(b)
    void SetPitchYaw(float a, float b);
    // Ry(a.y) * Rx(a.x) * Rz(a.z): the orientation of a body from (pitch, heading, roll).
    void SetEulerAngles(const RVector3& a);
    void SetRotationXYZ(const RVector3& a);
    void SetRotationZXY(const RVector3& a);
    void SetRotationXZY(const RVector3& a);
    // Inverse of SetEulerAngles.
    void GetEulerAngles(RVector3& out) const;
};
