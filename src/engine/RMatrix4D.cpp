/*
 * Carries out the 4x4 transform operations in double through the same rmatrix templates as the
 * float matrix, with sines and cosines used unrounded. Set methods replace the contents; Scale,
 * Translate and operator*= append to them.
 */
#include "engine/RMatrix4D.h"

#include "engine/RMatrixOps.h"

#include <cmath>
#include <cstring>

namespace {

const double c_aIdentity4D[16]
    = { 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0 };

} // namespace

void RMatrix4D::SetIdentity()
{
    std::memcpy(m, c_aIdentity4D, sizeof(m));
}

RMatrix4D& RMatrix4D::operator*=(const RMatrix4D& b)
{
    rmatrix::Multiply(m, b.m);
    return *this;
}

void RMatrix4D::Scale(double x, double y, double z)
{
    rmatrix::ScaleColumns(m, x, y, z);
}

void RMatrix4D::SetRotationX(double a)
{
    SetIdentity();
    rmatrix::RotationX(m, std::cos(a), std::sin(a));
}

void RMatrix4D::SetRotationY(double a)
{
    SetIdentity();
    rmatrix::RotationY(m, std::cos(a), std::sin(a));
}

void RMatrix4D::SetRotationZ(double a)
{
    SetIdentity();
    rmatrix::RotationZ(m, std::cos(a), std::sin(a));
}

void RMatrix4D::SetRotationYXZ(double x, double y, double z)
{
    SetIdentity();
    // RotationYXZ takes each sine before its cosine, the reverse of RotationX, RotationY and
    // RotationZ. The types are alike, so the compiler would not notice a swap.
    rmatrix::RotationYXZ(m, std::sin(x), std::cos(x), std::sin(y), std::cos(y), std::sin(z), std::cos(z));
}

void RMatrix4D::SetTranslation(double x, double y, double z)
{
    SetIdentity();
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
}

void RMatrix4D::Translate(double x, double y, double z)
{
    rmatrix::Translate(m, x, y, z);
}

void RMatrix4D::SetPlanarProjection(
    int axis, double cx, double cy, double cz, double angle, double width, double height, float* rect)
{
    const double pi = M_PI;
    const double halfPi = M_PI / 2.0;
    RMatrix4D r, q;
    if (axis == 0) {
        r.SetRotationYXZ(pi - angle, halfPi, 0.0);
        q.SetRotationX(angle);
    } else if (axis == 1) {
        // The turn about Y acts first, in the rectangle's own plane; the quarter turn about X then
        // brings world Y onto the third coordinate.
        r.SetRotationYXZ(halfPi, pi - angle, 0.0);
        q.SetRotationY(angle);
    } else {
        r.SetRotationZ(pi - angle);
        q.SetRotationZ(angle);
    }
    // SetTranslation resets the matrix, so it has to begin the chain.
    SetTranslation(-cx, -cy, -cz);
    *this *= r;
    Scale(1.0 / width, 1.0 / height, 1.0);
    Translate(0.5, 0.5, 0.0);
    // The bounds are worked out in double and rounded to float only when stored in rect.
    if (rect)
        rmatrix::PlanarRect(axis, q.m, cx, cy, cz, width, height, rect);
}
