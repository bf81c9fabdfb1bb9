#include "engine/PClock.h"

#include "port/PortTime.h"

PClock* g_pClock = nullptr;

namespace {

constexpr int MT_N = 624;
constexpr int MT_M = 397;
constexpr int MT_NEVER_SEEDED = MT_N + 1;
constexpr uint32_t MT_DEFAULT_SEED = 4357;
constexpr uint32_t MT_UPPER = 0x80000000u;
constexpr uint32_t MT_LOWER = 0x7FFFFFFFu;

uint32_t s_aState[MT_N];
int s_nIndex = MT_NEVER_SEEDED;
const uint32_t s_aMix[2] = { 0, 0x9908B0DFu };

void Regenerate()
{
    int k = 0;
    for (; k < MT_N - MT_M; ++k) {
        uint32_t y = (s_aState[k] & MT_UPPER) | (s_aState[k + 1] & MT_LOWER);
        s_aState[k] = s_aState[k + MT_M] ^ (y >> 1) ^ s_aMix[y & 1];
    }
    for (; k < MT_N - 1; ++k) {
        uint32_t y = (s_aState[k] & MT_UPPER) | (s_aState[k + 1] & MT_LOWER);
        s_aState[k] = s_aState[k + (MT_M - MT_N)] ^ (y >> 1) ^ s_aMix[y & 1];
    }
    uint32_t y = (s_aState[MT_N - 1] & MT_UPPER) | (s_aState[0] & MT_LOWER);
    s_aState[MT_N - 1] = s_aState[MT_M - 1] ^ (y >> 1) ^ s_aMix[y & 1];
    s_nIndex = 0;
}

} // namespace

PClock::PClock()
    : m_uStartTick(port::GetTickCount())
{
    SeedRandom(GetStartSeed());
}

bool PClock::c_bStepped = false;
double PClock::c_dSteppedMs = 0.0;
uint32_t PClock::c_uSteppedSeed = 0;

uint32_t PClock::GetElapsed() const
{
    // Thirty steps of 1/30 s add up to a hair under 1000 ms in binary: a
    // nanosecond's slack keeps whole seconds whole.
    if (c_bStepped)
        return static_cast<uint32_t>(static_cast<uint64_t>(c_dSteppedMs + 1.0e-6));
    return port::GetTickCount() - m_uStartTick;
}

void PClock::SetStepped(bool stepped)
{
    c_bStepped = stepped;
    c_dSteppedMs = 0.0;
    c_uSteppedSeed = 0;
}

void PClock::SetSteppedSeed(uint32_t seed)
{
    c_uSteppedSeed = seed;
}

uint32_t PClock::GetStartSeed()
{
    return c_bStepped ? c_uSteppedSeed : port::GetCalendarTime();
}

void PClock::Step(double seconds)
{
    if (seconds > 0.0)
        c_dSteppedMs += seconds * 1000.0;
}

void SeedRandom(uint32_t seed)
{
    // The linear seeding turns 0 into a state of zeros, from which the
    // generator draws nothing but 0 (and every loop that waits for a usable
    // draw waits for ever): a seed of 0 means the default seed.
    if (seed == 0)
        seed = MT_DEFAULT_SEED;
    s_aState[0] = seed;
    for (int i = 1; i < MT_N; ++i)
        s_aState[i] = s_aState[i - 1] * 69069u;
    s_nIndex = MT_N;
}

int GetRandom()
{
    if (s_nIndex >= MT_N) {
        if (s_nIndex == MT_NEVER_SEEDED)
            SeedRandom(MT_DEFAULT_SEED);
        Regenerate();
    }
    uint32_t y = s_aState[s_nIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return static_cast<int>(y & 0x7FFF);
}

void ResetRandom()
{
    s_nIndex = MT_NEVER_SEEDED;
}
