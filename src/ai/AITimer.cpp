/*
 * Keeps a deadline as an absolute time on the world's clock, so nothing has to count down; without
 * a world the clock reads 0. Zero doubles as the stopped state, to which Check and CheckRunning
 * return once time is up.
 */
#include "ai/AITimer.h"

#include "world/SWorld.h"

#include <algorithm>
#include <limits>

namespace {

float Now()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

} // namespace

void AITimer::Set(float seconds)
{
    m_fDeadline = Now() + (seconds < 0.0f ? 0.0f : seconds);
}

void AITimer::Resume(float remaining)
{
    // Set would clamp a negative time to 0, so it is added here directly: with the clock at 100,
    // -3 gives a deadline of 97.
    if (remaining >= 0.0f) {
        Set(remaining);
        return;
    }
    // A deadline of 0 or less would read as not running.
    m_fDeadline = std::max(Now() + remaining, std::numeric_limits<float>::min());
}

void AITimer::Restore(float remaining)
{
    if (remaining == 0.0f)
        Stop();
    else
        Resume(remaining);
}

float AITimer::Remaining() const
{
    if (m_fDeadline <= 0.0f)
        return 0.0f;
    return m_fDeadline - Now();
}

bool AITimer::Check()
{
    if (m_fDeadline <= 0.0f)
        return true;
    if (m_fDeadline - Now() <= 0.0f) {
        m_fDeadline = 0.0f;
        return true;
    }
    return false;
}

bool AITimer::IsDue() const
{
    return m_fDeadline <= 0.0f || m_fDeadline - Now() <= 0.0f;
}

bool AITimer::CheckRunning()
{
    if (m_fDeadline <= 0.0f)
        return false;
    if (m_fDeadline - Now() <= 0.0f) {
        m_fDeadline = 0.0f;
        return true;
    }
    return false;
}
