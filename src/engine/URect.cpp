/*
 * Moves, resizes and combines rectangles edge by edge, without checking that the edges stay in
 * order.
 */
#include "engine/URect.h"

#include <algorithm>

void URect::MoveToOrigin()
{
    // The far edges must change while left and top still hold the old position: 10, 20, 30, 50
    // becomes 0, 0, 20, 30.
    right -= left;
    bottom -= top;
    left = top = 0;
}

void URect::Offset(int32_t dx, int32_t dy)
{
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void URect::OffsetBy(const UPoint& p)
{
    Offset(p.x, p.y);
}

void URect::Deflate(int32_t dx, int32_t dy)
{
    // Both sides move, so a width of 20 deflated by 5 becomes 10, and by 15 becomes -10.
    left += dx;
    top += dy;
    right -= dx;
    bottom -= dy;
}

void URect::Inflate(int32_t dx, int32_t dy)
{
    left -= dx;
    top -= dy;
    right += dx;
    bottom += dy;
}

URect* URect::Union(const URect& other, URect* out) const
{
    URect r;
    r.Set(std::min(left, other.left), std::min(top, other.top), std::max(right, other.right),
        std::max(bottom, other.bottom));
    *out = r;
    return out;
}

bool URect::Intersect(const URect& other, URect* out) const
{
    // Strict comparisons let 0..10 and 10..20 through, giving the common part 10..10.
    if (left > other.right || top > other.bottom || right < other.left || bottom < other.top)
        return false;
    URect r;
    r.Set(std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
        std::min(bottom, other.bottom));
    *out = r;
    return true;
}

void URect::GetTopLeft(UPoint* out) const
{
    out->x = left;
    out->y = top;
}
