#pragma once

#include <cstdint>

namespace port {

// Milliseconds since an arbitrary start, as an unsigned 32-bit count that
// wraps after about 49.7 days; differences are taken in unsigned arithmetic.
uint32_t GetTickCount();
// Seconds since 1970-01-01 00:00 UTC.
uint32_t GetCalendarTime();

// Tests move the tick counter to check that intervals survive its wrap: the
// offset is added to every following GetTickCount.
void SetTickOffsetForTests(uint32_t offset);

} // namespace port
