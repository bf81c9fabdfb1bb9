/*
 * Gives a session's operations their neutral answers: requests report false, ids and numbers are
 * 0, and the scenario is null. Nothing here depends on the order of calls, because only the
 * constructor and GetName touch the object's members.
 */
#include "engine/PNetwork.h"

#include <chrono>
#include <ratio>

PNetwork* g_pNetwork = nullptr;

PNetwork::PNetwork()
{
    // The steady clock stands in for the performance counter: always there,
    // at nanosecond resolution.
    using Period = std::chrono::steady_clock::period;
    // Counts per second are the inverse of the clock's period: a period of 1/1000000000 second
    // gives 1000000000.
    m_nCounterFrequency = static_cast<int64_t>(Period::den / Period::num);
    m_bHighResTimer = m_nCounterFrequency > 0 ? 1 : 0;
    // The array has no initialiser in the class, so this terminator is what makes GetName return a
    // valid, empty text.
    m_sName[0] = '\0';
}

PNetwork::~PNetwork() = default;

bool PNetwork::Start(const void* applicationId, const char* sessionName)
{
    (void)applicationId;
    (void)sessionName;
    return false;
}

bool PNetwork::Host(const char* playerName, const char* extra, uint32_t port)
{
    (void)playerName;
    (void)extra;
    (void)port;
    return false;
}

bool PNetwork::Join(const char* playerName, const char* extra, const char* host, uint32_t port)
{
    (void)playerName;
    (void)extra;
    (void)host;
    (void)port;
    return false;
}

bool PNetwork::Stop()
{
    return false;
}

bool PNetwork::Resume()
{
    return false;
}

bool PNetwork::IsUnitManned(const char* unitName)
{
    (void)unitName;
    return false;
}

bool PNetwork::IsUnitAssigned(const char* unitName)
{
    (void)unitName;
    return false;
}

uint32_t PNetwork::GetLocalPlayerId()
{
    return 0;
}

uint32_t PNetwork::GetUnitOwner(const char* unitName)
{
    (void)unitName;
    return 0;
}

float PNetwork::GetFrameTime()
{
    return 0.0f;
}

void PNetwork::Spare11() { }

int32_t PNetwork::Spare12()
{
    return 0;
}

bool PNetwork::HandleEvent(void* sender, SUnit* unit, int32_t eventId, intptr_t datum)
{
    (void)sender;
    (void)unit;
    (void)eventId;
    (void)datum;
    return false;
}

bool PNetwork::Spare14(intptr_t a, intptr_t b, intptr_t c)
{
    (void)a;
    (void)b;
    (void)c;
    return false;
}

void PNetwork::PumpQueue() { }

// The buffer is left untouched, so a caller must go by the result before it reads the line.
bool PNetwork::PopLogLine(char* line)
{
    (void)line;
    return false;
}

bool PNetwork::AddUnit(SUnit* unit)
{
    (void)unit;
    return false;
}

bool PNetwork::RemoveUnit(SUnit* unit)
{
    (void)unit;
    return false;
}

void PNetwork::ProbeLatency() { }

void PNetwork::Update() { }

// Unlike the other bool defaults this one is true, so a loader that asks during a long load is
// told to carry on.
bool PNetwork::KeepAlive()
{
    return true;
}

bool PNetwork::Spare22()
{
    return false;
}

bool PNetwork::Spare23(intptr_t a, intptr_t b, intptr_t c, intptr_t d)
{
    (void)a;
    (void)b;
    (void)c;
    (void)d;
    return false;
}

bool PNetwork::Spare24(intptr_t a, intptr_t b)
{
    (void)a;
    (void)b;
    return false;
}

bool PNetwork::Spare25()
{
    return false;
}

// Null rather than an empty text: callers must test it before use.
const char* PNetwork::GetScenario()
{
    return nullptr;
}

void PNetwork::SetHost(bool host)
{
    (void)host;
}

int32_t PNetwork::Spare28()
{
    return 0;
}

void PNetwork::Spare29(intptr_t a, intptr_t b)
{
    (void)a;
    (void)b;
}

int32_t PNetwork::Spare30(intptr_t a)
{
    (void)a;
    return 0;
}

void PNetwork::Spare31(intptr_t a)
{
    (void)a;
}

bool PNetwork::IsHost()
{
    return false;
}

// Points into the object itself, so the text lasts only as long as the session does.
const char* PNetwork::GetName()
{
    return m_sName;
}
