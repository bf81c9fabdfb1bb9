/*
 * Holds CrtRandom to a fixed sequence for seed 1 and checks that seeding fully determines what
 * follows.
 */
#include <gtest/gtest.h>

#include "port/CrtRandom.h"

TEST(CrtRandom, SeedOneGivesTheRunTimeLibrarySequence)
{
    port::CrtSeedRandom(1);
    const int expected[] = { 41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464 };
    for (int value : expected)
        EXPECT_EQ(value, port::CrtRandom());
}

TEST(CrtRandom, ReseedingRepeatsTheSequenceAndResultsStayIn15Bits)
{
    // The generator is shared by its callers, so each test seeds it first and does not depend on
    // test order.
    port::CrtSeedRandom(0xDEADBEEF);
    int first[100];
    for (int& value : first) {
        value = port::CrtRandom();
        ASSERT_GE(value, 0);
        ASSERT_LE(value, port::CRT_RAND_MAX);
    }
    port::CrtSeedRandom(0xDEADBEEF);
    for (int value : first)
        EXPECT_EQ(value, port::CrtRandom());
}
