#include <gtest/gtest.h>

#include <random>
#include <sstream>

#include "engine/PClock.h"
#include "port/PortTime.h"

namespace {

// The standard library's MT19937 put into the state that the 69069 seeding
// makes, so that it draws the reference sequence for our generator.
std::mt19937 ReferenceFor(uint32_t seed)
{
    std::stringstream state;
    uint32_t word = seed;
    for (int i = 0; i < 624; ++i) {
        state << word << ' ';
        word *= 69069u;
    }
    // libstdc++ reads the index after the words; 624 means "regenerate first".
    state << 624;
    std::mt19937 engine;
    state >> engine;
    EXPECT_FALSE(state.fail());
    return engine;
}

} // namespace

TEST(Random, UnseededDrawsAreMT19937WithSeed4357CutTo15Bits)
{
    ResetRandom();
    std::mt19937 reference = ReferenceFor(4357);
    // Past the first regeneration of the 624 words and into the second.
    for (int i = 0; i < 1500; ++i) {
        uint32_t expected = reference() & 0x7FFF;
        ASSERT_EQ(static_cast<int>(expected), GetRandom()) << "draw " << i;
    }
}

TEST(Random, FirstUnseededValuesAreThoseOfThe1998Reference)
{
    // The reference generator's first outputs for seed 4357 are 3510405877,
    // 4290933890, 2191955339, 564929546, 152112058 and 4262624192; we hand
    // out their low 15 bits.
    ResetRandom();
    const int expected[] = { 3510405877u & 0x7FFF, 4290933890u & 0x7FFF, 2191955339u & 0x7FFF,
        564929546u & 0x7FFF, 152112058u & 0x7FFF, 4262624192u & 0x7FFF };
    for (int value : expected)
        EXPECT_EQ(value, GetRandom());
}

TEST(Random, SeedingGivesTheSameSequenceEveryTime)
{
    for (uint32_t seed : { 0u, 1u, 12345u, 0xFFFFFFFFu }) {
        SeedRandom(seed);
        // 0 would leave the generator drawing only zeros: it is the default.
        std::mt19937 reference = ReferenceFor(seed == 0 ? 4357u : seed);
        int first[700];
        for (int& value : first) {
            value = GetRandom();
            ASSERT_GE(value, 0);
            ASSERT_LE(value, 32767);
            ASSERT_EQ(static_cast<int>(reference() & 0x7FFF), value);
        }
        SeedRandom(seed);
        for (int value : first)
            ASSERT_EQ(value, GetRandom());
    }
}

TEST(Clock, MakingAClockSeedsFromTheCalendarTime)
{
    uint32_t before = port::GetCalendarTime();
    PClock clock;
    int drawn[4];
    for (int& value : drawn)
        value = GetRandom();
    uint32_t after = port::GetCalendarTime();
    bool matched = false;
    for (uint32_t t = before; t <= after && !matched; ++t) {
        SeedRandom(t);
        matched = true;
        for (int value : drawn)
            matched = matched && GetRandom() == value;
    }
    EXPECT_TRUE(matched);
}

TEST(Clock, ElapsedSurvivesAWrapOfTheTickCounter)
{
    port::SetTickOffsetForTests(0);
    uint32_t now = port::GetTickCount();
    // Put the counter 100 ms before its wrap, make the clock, then let 300 ms
    // pass across the wrap.
    port::SetTickOffsetForTests(0xFFFFFFFFu - 100 - now);
    PClock clock;
    EXPECT_GT(clock.m_uStartTick, 0xFFFFFF00u);
    port::SetTickOffsetForTests(0xFFFFFFFFu - 100 - now + 300);
    EXPECT_LT(port::GetTickCount(), clock.m_uStartTick) << "the counter has wrapped";
    uint32_t elapsed = clock.GetElapsed();
    EXPECT_GE(elapsed, 300u);
    EXPECT_LT(elapsed, 300u + 3600u * 1000u);
    port::SetTickOffsetForTests(0);
}

TEST(Clock, SteppedClockRunsOnlyByItsStepsAndSeedsFromTheRunnersSeed)
{
    PClock::SetStepped(true);
    PClock::SetSteppedSeed(1943);
    PClock clock;
    int drawn[4];
    for (int& value : drawn)
        value = GetRandom();
    SeedRandom(1943);
    for (int value : drawn)
        EXPECT_EQ(GetRandom(), value);

    // The real counter moving on changes nothing; steps add up below the
    // millisecond and a step back is refused.
    port::SetTickOffsetForTests(5000);
    EXPECT_EQ(clock.GetElapsed(), 0u);
    for (int frame = 0; frame < 30; ++frame)
        PClock::Step(1.0 / 30.0);
    EXPECT_EQ(clock.GetElapsed(), 1000u);
    PClock::Step(-5.0);
    EXPECT_EQ(clock.GetElapsed(), 1000u);
    port::SetTickOffsetForTests(0);

    // Leaving the stepped mode forgets the runner's time and seed.
    PClock::SetStepped(false);
    EXPECT_FALSE(PClock::IsStepped());
    PClock::SetStepped(true);
    EXPECT_EQ(PClock::GetStartSeed(), 0u);
    EXPECT_EQ(clock.GetElapsed(), 0u);
    PClock::SetStepped(false);
}
