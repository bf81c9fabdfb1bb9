#pragma once

// The double-precision twin of RMatrix4, for projections that need the range
// (the cloud layer's).
class RMatrix4D
{
public:
    double m[4][4];

    RMatrix4D() { SetIdentity(); }

    void SetIdentity();
    RMatrix4D& operator*=(const RMatrix4D& b);
    void Scale(double x, double y, double z);
    void SetRotationX(double a);
    void SetRotationY(double a);
    void SetRotationZ(double a);
    // Ry(y) * Rx(x) * Rz(z)
    void SetRotationYXZ(double x, double y, double z);
    void SetTranslation(double x, double y, double z);
    void Translate(double x, double y, double z);
    // As RMatrix4::SetPlanarProjection; rect is still four floats.
    void SetPlanarProjection(
        int axis, double cx, double cy, double cz, double angle, double width, double height, float* rect);
};
