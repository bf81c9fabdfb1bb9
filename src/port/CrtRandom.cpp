/*
 * Both functions share one 32-bit state; from state 1 the first draw returns 41.
 */
#include "port/CrtRandom.h"

namespace port {

namespace {
uint32_t s_uCrtState = 1;
}

void CrtSeedRandom(uint32_t seed)
{
    s_uCrtState = seed;
}

int CrtRandom()
{
    s_uCrtState = s_uCrtState * 214013u + 2531011u;
    return static_cast<int>((s_uCrtState >> 16) & 0x7FFF);
}

} // namespace port
