#pragma once

class RMatrix3;
class RVector3;

// 4x4 float transform, row-major ([r][c] at 4r + c), row vectors on the left,
// translation in row 3.
class RMatrix4
{
public:
    float m[4][4];

    RMatrix4() { SetIdentity(); }

    void SetIdentity();
    void SetFromMatrix3(const RMatrix3& r);
    // this = this * B (B may be this matrix).
    RMatrix4& operator*=(const RMatrix4& b);
    // this = this * diag(s, s, s, 1)
    void Scale(float s);
    void Scale(const RVector3& v);
    void SetRotationX(float a);
    void SetRotationY(float a);
    void SetRotationZ(float a);
    // Ry(a.y) * Rx(a.x) * Rz(a.z)
    void SetRotationYXZ(const RVector3& a);
    void SetTranslation(const RVector3& t);
    void SetTranslation(float x, float y, float z);
    // this = this * T(x, y, z)
    void Translate(float x, float y, float z);
    void Translate(const RVector3& t);
    float Determinant() const;
    // Replaces the matrix by its adjugate.
    void Adjoint();
    // False, with the matrix unchanged, when it is singular.
    bool Invert();
    // Maps world points to texture coordinates of a width x height rectangle
    // centred on centre, perpendicular to axis (0 X, 1 Y, 2 Z) and turned by
    // angle about it. rect, when given, receives the rectangle's bounds in the
    // plane's two world coordinates.
    void SetPlanarProjection(
        int axis, const RVector3& centre, float angle, float width, float height, float* rect);
};
