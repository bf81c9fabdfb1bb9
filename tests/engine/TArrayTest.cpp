/*
 * Checks how the array grows, constructs its elements and removes them. Reserve makes room and
 * returns the current count as the index of the first free slot, but it leaves m_nCount alone, so
 * the caller stores the element and then raises the count.
 */
#include <gtest/gtest.h>

#include "engine/TArray.h"

namespace {

struct Light
{
    float scale = 1.0f;
    int id = 0;
};

} // namespace

TEST(TArray, ReserveGrowsByTheStepOrByTheRequest)
{
    struct Case
    {
        int request;
        int capacity;
    };
    // With 4 of 4 slots used and a step of 8, a request for 8 needs 12 slots, which one step
    // provides. A request for 9 needs 13, more than the step gives, so the capacity becomes
    // exactly 13.
    for (Case c : { Case { 1, 12 }, Case { 8, 12 }, Case { 9, 13 }, Case { 20, 24 } }) {
        SCOPED_TRACE(c.request);
        TArray<int> a(4, 8);
        for (int i = 0; i < 4; ++i) {
            a[a.Reserve(1)] = i + 10;
            ++a.m_nCount;
        }
        ASSERT_EQ(a.m_nCapacity, 4);
        EXPECT_EQ(a.Reserve(c.request), 4);
        EXPECT_EQ(a.m_nCapacity, c.capacity);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(a[i], i + 10);
        // The new elements are cleared.
        EXPECT_EQ(a[4], 0);
    }
}

TEST(TArray, ReserveWithinTheCapacityNeverReallocates)
{
    TArray<int> a(4, 8);
    int* storage = a.m_aElems;
    EXPECT_EQ(a.Reserve(0), 0);
    EXPECT_EQ(a.Reserve(4), 0);
    a.m_nCount = 4;
    EXPECT_EQ(a.Reserve(0), 4);
    EXPECT_EQ(a.m_aElems, storage);
    EXPECT_EQ(a.m_nCapacity, 4);
}

TEST(TArray, ElementsAreConstructedWithTheirDefaults)
{
    TArray<Light> a(2, 2);
    EXPECT_EQ(a.m_nElemSize, static_cast<int>(sizeof(Light)));
    EXPECT_EQ(a[1].scale, 1.0f);
    a[0].id = 5;
    a.m_nCount = 1;
    a.Reserve(4);
    EXPECT_EQ(a[0].id, 5);
    EXPECT_EQ(a[4].scale, 1.0f);
}

TEST(TArray, RemoveClosesTheGap)
{
    TArray<int> a(0, 4);
    for (int v : { 1, 2, 3 }) {
        a[a.Reserve(1)] = v;
        ++a.m_nCount;
    }
    a.Remove(0);
    // Index 7 is past the end and is ignored.
    a.Remove(7);
    ASSERT_EQ(a.GetCount(), 2);
    EXPECT_EQ(a[0], 2);
    EXPECT_EQ(a[1], 3);
    EXPECT_EQ(a[2], 0);
}
