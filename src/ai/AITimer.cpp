#include "ai/AITimer.h"

#include "world/SWorld.h"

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
