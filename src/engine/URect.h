#pragma once

#include "engine/UPoint.h"

#include <cstdint>

// A pixel rectangle: width right - left, height bottom - top. Filled by Set;
// there is deliberately no constructor, so it stays a plain record.
struct URect
{
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;

    void Set(int32_t l, int32_t t, int32_t r, int32_t b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
    }
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    bool Contains(int32_t x, int32_t y) const { return left <= x && x < right && top <= y && y < bottom; }
    bool Contains(const UPoint& p) const { return Contains(p.x, p.y); }

    void MoveToOrigin();
    void Offset(int32_t dx, int32_t dy);
    void OffsetBy(const UPoint& p);
    void Deflate(int32_t dx, int32_t dy);
    void Inflate(int32_t dx, int32_t dy);
    // out may be this rectangle.
    URect* Union(const URect& other, URect* out) const;
    // Touching rectangles overlap (with a common part of zero width or height).
    // out is untouched when they do not overlap; it may be this rectangle.
    bool Intersect(const URect& other, URect* out) const;
    void GetTopLeft(UPoint* out) const;
};

// A texture rectangle in u, v; the whole texture by default.
struct URectF
{
    float left = 0.0f;
    float top = 0.0f;
    float right = 1.0f;
    float bottom = 1.0f;

    bool Contains(float x, float y) const { return left <= x && x < right && top <= y && y < bottom; }
};
