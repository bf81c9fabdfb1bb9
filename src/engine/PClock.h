#pragma once

#include <cstdint>

// The millisecond clock that input, interface and sound code measure intervals
// with. Making one seeds the random generator from the calendar time.
class PClock
{
public:
    PClock();
    // Milliseconds since the clock was made; a wrap of the system's counter is
    // harmless (unsigned difference).
    uint32_t GetElapsed() const;

    uint32_t m_uStartTick;

    // A headless run's clock: while stepped, every clock answers the time the
    // runner has stepped it to, so every millisecond timer of the program
    // runs in simulated time.
    static void SetStepped(bool stepped);
    static bool IsStepped() { return c_bStepped; }
    static void Step(double seconds);
    // The seed the random generators start from when a clock is made: the
    // calendar time, or in a stepped run the runner's own seed (so two runs
    // with one seed draw the same numbers). Cleared by SetStepped.
    static void SetSteppedSeed(uint32_t seed);
    static uint32_t GetStartSeed();

private:
    static bool c_bStepped;
    static double c_dSteppedMs;
    static uint32_t c_uSteppedSeed;
};

extern PClock* g_pClock;

// The engine's one random generator: MT19937 (1998 reference form, seeded by
// the 69069 method, default seed 4357) cut to 15 bits.
void SeedRandom(uint32_t seed);
int GetRandom();
// Back to the never-seeded state of program start, so tests start clean.
void ResetRandom();
