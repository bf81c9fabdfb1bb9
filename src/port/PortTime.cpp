/*
 * Serves interval and calendar time as 32-bit counts; only the tick count takes the offset.
 */
#include "port/PortTime.h"

#include <chrono>
#include <ctime>

namespace port {

namespace {
uint32_t s_uTickOffset = 0;
}

uint32_t GetTickCount()
{
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // Truncation and addition both wrap modulo 2^32, so differences stay right.
    return static_cast<uint32_t>(static_cast<uint64_t>(ms)) + s_uTickOffset;
}

uint32_t GetCalendarTime()
{
    return static_cast<uint32_t>(std::time(nullptr));
}

void SetTickOffsetForTests(uint32_t offset)
{
    s_uTickOffset = offset;
}

} // namespace port
