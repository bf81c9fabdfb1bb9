/*
 * Checks rectangle arithmetic on literal coordinates: intersection, union, moving, resizing and
 * point tests. Two helpers carry the cases, one building a rectangle from four edges and one
 * comparing edge by edge, so a failure names the edge that differs. Intersection treats the right
 * and bottom edges as inclusive, while the point test excludes them.
 */
#include "engine/URect.h"

#include <gtest/gtest.h>

namespace {

URect R(int l, int t, int r, int b)
{
    URect x;
    x.Set(l, t, r, b);
    return x;
}

void ExpectRect(const URect& a, int l, int t, int r, int b)
{
    EXPECT_EQ(a.left, l);
    EXPECT_EQ(a.top, t);
    EXPECT_EQ(a.right, r);
    EXPECT_EQ(a.bottom, b);
}

} // namespace

TEST(URectTest, IntersectCountsTouchingAsOverlap)
{
    struct Case
    {
        URect a, b;
        bool overlap;
        URect out;
    };
    // Preloaded into the output, so a miss must leave the caller's rectangle untouched rather than
    // emptied.
    const URect sentinel = R(-99, -99, -99, -99);
    const Case cases[] = {
        { R(0, 0, 10, 10), R(10, 5, 20, 8), true, R(10, 5, 10, 8) },
        { R(0, 0, 10, 10), R(11, 5, 20, 8), false, sentinel },
        { R(0, 0, 10, 10), R(2, 3, 4, 5), true, R(2, 3, 4, 5) },
        { R(0, 0, 10, 10), R(-5, -5, 0, 0), true, R(0, 0, 0, 0) },
        { R(0, 0, 10, 10), R(0, 11, 10, 20), false, sentinel },
        { R(-20, -20, -10, -10), R(-15, -30, 5, -12), true, R(-15, -20, -10, -12) },
    };
    for (const Case& c : cases) {
        URect out = sentinel;
        EXPECT_EQ(c.a.Intersect(c.b, &out), c.overlap);
        ExpectRect(out, c.out.left, c.out.top, c.out.right, c.out.bottom);
    }
    // The output may be the rectangle being intersected, so its edges must not be overwritten
    // while they are still needed.
    URect self = R(0, 0, 10, 10);
    EXPECT_TRUE(self.Intersect(R(5, 5, 20, 20), &self));
    ExpectRect(self, 5, 5, 10, 10);
}

TEST(URectTest, UnionAndMoves)
{
    URect out;
    URect a = R(0, 0, 10, 10);
    EXPECT_EQ(a.Union(R(-5, 3, 4, 20), &out), &out);
    ExpectRect(out, -5, 0, 10, 20);
    a.Union(R(-5, 3, 4, 20), &a);
    ExpectRect(a, -5, 0, 10, 20);

    // The size of 20 by 10 must survive every move; the deflate then takes 2 and 1 from each side,
    // giving 2, 1, 18, 9.
    URect m = R(5, 7, 25, 17);
    m.MoveToOrigin();
    ExpectRect(m, 0, 0, 20, 10);
    m.Offset(3, -2);
    ExpectRect(m, 3, -2, 23, 8);
    m.OffsetBy(UPoint { -3, 2 });
    ExpectRect(m, 0, 0, 20, 10);
    m.Deflate(2, 1);
    ExpectRect(m, 2, 1, 18, 9);
    m.Inflate(4, 3);
    ExpectRect(m, -2, -2, 22, 12);
    UPoint tl;
    m.GetTopLeft(&tl);
    EXPECT_EQ(tl.x, -2);
    EXPECT_EQ(tl.y, -2);
}

TEST(URectTest, ContainsIsHalfOpen)
{
    const URect r = R(0, 0, 10, 5);
    EXPECT_TRUE(r.Contains(0, 0));
    EXPECT_TRUE(r.Contains(9, 4));
    EXPECT_FALSE(r.Contains(10, 4));
    EXPECT_FALSE(r.Contains(9, 5));
    EXPECT_FALSE(r.Contains(UPoint { -1, 2 }));
    const URectF f;
    EXPECT_TRUE(f.Contains(0.0f, 0.999f));
    EXPECT_FALSE(f.Contains(1.0f, 0.5f));
}
