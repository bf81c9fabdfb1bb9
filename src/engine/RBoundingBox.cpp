/*
 * Keeps a box as a minimum and maximum per axis and grows, moves, measures and transforms it.
 * AddPoint and Union can only widen the bounds, so a fresh box has to start from Clear or Set.
 * Points pass through a range filter before they widen anything, while Union and Transform take
 * their values unfiltered.
 */
#include "engine/RBoundingBox.h"

#include "engine/RMatrix4.h"
#include "engine/RVector3.h"

#include <cmath>

void RBoundingBox::Clear()
{
    Set(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

void RBoundingBox::Set(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax)
{
    m_rXMin = xmin;
    m_rXMax = xmax;
    m_rYMin = ymin;
    m_rYMax = ymax;
    m_rZMin = zmin;
    m_rZMax = zmax;
}

void RBoundingBox::Offset(float x, float y, float z)
{
    m_rXMin += x;
    m_rXMax += x;
    m_rYMin += y;
    m_rYMax += y;
    m_rZMin += z;
    m_rZMax += z;
}

RBoundingBox& RBoundingBox::Union(const RBoundingBox& o)
{
    if (o.m_rXMin < m_rXMin)
        m_rXMin = o.m_rXMin;
    if (o.m_rXMax > m_rXMax)
        m_rXMax = o.m_rXMax;
    if (o.m_rYMin < m_rYMin)
        m_rYMin = o.m_rYMin;
    if (o.m_rYMax > m_rYMax)
        m_rYMax = o.m_rYMax;
    if (o.m_rZMin < m_rZMin)
        m_rZMin = o.m_rZMin;
    if (o.m_rZMax > m_rZMax)
        m_rZMax = o.m_rZMax;
    return *this;
}

namespace {

// Stray coordinates (a body flung to infinity, an uninitialised vertex) must
// not blow the box up.
inline float Sane(float c)
{
    // NaN fails both comparisons and so lands on 0; a test for being out of range would let it
    // through.
    return (c > -1e7f && c < 1e7f) ? c : 0.0f;
}

inline void Grow(float c, float& lo, float& hi)
{
    if (c < lo)
        lo = c;
    if (c > hi)
        hi = c;
}

inline float Farther(float lo, float hi)
{
    return std::fabs(lo) > std::fabs(hi) ? lo : hi;
}

} // namespace

void RBoundingBox::AddPoint(const RVector3& p)
{
    Grow(Sane(p.x), m_rXMin, m_rXMax);
    Grow(Sane(p.y), m_rYMin, m_rYMax);
    Grow(Sane(p.z), m_rZMin, m_rZMax);
}

// Takes the end farther from 0 on each axis: x -3..1, y 0..4 and z 0..0 give -3, 4 and 0, so the
// radius is 5.
float RBoundingBox::GetRadius() const
{
    const float x = Farther(m_rXMin, m_rXMax);
    const float y = Farther(m_rYMin, m_rYMax);
    const float z = Farther(m_rZMin, m_rZMax);
    return std::sqrt(x * x + y * y + z * z);
}

RBoundingBox& RBoundingBox::Transform(const RMatrix4& m)
{
    // The old bounds are copied first because the first corner overwrites the members.
    const float xs[2] = { m_rXMin, m_rXMax };
    const float ys[2] = { m_rYMin, m_rYMax };
    const float zs[2] = { m_rZMin, m_rZMax };
    for (int i = 0; i < 8; ++i) {
        // The bits of i pick the ends: 5 (binary 101) is x max, y min, z max.
        RVector3 v(xs[i & 1], ys[(i >> 1) & 1], zs[(i >> 2) & 1]);
        v.Transform(m);
        if (i == 0) {
            Set(v.x, v.x, v.y, v.y, v.z, v.z);
        } else {
            Grow(v.x, m_rXMin, m_rXMax);
            Grow(v.y, m_rYMin, m_rYMax);
            Grow(v.z, m_rZMin, m_rZMax);
        }
    }
    return *this;
}
