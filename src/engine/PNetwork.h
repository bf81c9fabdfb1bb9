#pragma once

#include <cstdint>

class SUnit;

// The engine's side of a multiplayer session. The engine holds at most one
// session in g_pNetwork and reaches it only through these operations; the
// sim's session is the one subclass. Every operation has a default that does
// nothing, so a bare object can be called safely in any state, but engine
// code calls the session only while it exists and m_bStarted is set.
class PNetwork
{
public:
    PNetwork();
    virtual ~PNetwork();

    PNetwork(const PNetwork&) = delete;
    PNetwork& operator=(const PNetwork&) = delete;

    // Virtual operations in table order, with the base's defaults.
    virtual bool Start(const void* applicationId, const char* sessionName); // false
    virtual bool Host(const char* playerName, const char* extra, uint32_t port); // false
    virtual bool Join(const char* playerName, const char* extra, const char* host, uint32_t port); // false
    virtual bool Stop(); // false
    virtual bool Resume(); // false
    virtual bool IsUnitManned(const char* unitName); // false
    virtual bool IsUnitAssigned(const char* unitName); // false
    virtual uint32_t GetLocalPlayerId(); // 0
    virtual uint32_t GetUnitOwner(const char* unitName); // 0
    // Seconds since the previous call; the world's frame time while a session runs.
    virtual float GetFrameTime(); // 0.0
    virtual void Spare11(); // nothing
    virtual int32_t Spare12(); // 0
    // Hands a replicated engine event to the session.
    virtual bool HandleEvent(void* sender, SUnit* unit, int32_t eventId, intptr_t datum); // false
    virtual bool Spare14(intptr_t a, intptr_t b, intptr_t c); // false
    // Processes what arrived, on the main thread; once per frame.
    virtual void PumpQueue(); // nothing
    virtual bool PopLogLine(char* line); // false
    virtual bool AddUnit(SUnit* unit); // false
    virtual bool RemoveUnit(SUnit* unit); // false
    virtual void ProbeLatency(); // nothing
    virtual void Update(); // nothing
    // Called for every line read or object looked up during long loads.
    virtual bool KeepAlive(); // true
    virtual bool Spare22(); // false
    virtual bool Spare23(intptr_t a, intptr_t b, intptr_t c, intptr_t d); // false
    virtual bool Spare24(intptr_t a, intptr_t b); // false
    virtual bool Spare25(); // false
    virtual const char* GetScenario(); // null
    virtual void SetHost(bool host); // nothing
    virtual int32_t Spare28(); // 0
    virtual void Spare29(intptr_t a, intptr_t b); // nothing
    virtual int32_t Spare30(intptr_t a); // 0
    virtual void Spare31(intptr_t a); // nothing
    virtual bool IsHost(); // false
    virtual const char* GetName(); // the name text

    void SetStarted() { m_bStarted = true; }
    // Stores the subclass value (the local player's side).
    void SetValue(int32_t value) { m_nLocalSide = value; }
    void SetLocalSide(int32_t side) { m_nLocalSide = side; }

    bool m_bStarted = false;
    bool m_bFlag1 = true;
    bool m_bFlag2 = false;
    bool m_bFlag3 = false;
    // Whether the high-resolution counter is usable, and its counts per second.
    int32_t m_bHighResTimer = 0;
    int64_t m_nCounterFrequency = 0;
    char m_sName[256];
    int32_t m_nLocalSide = 0;
    int32_t m_nLastSentCompression = -1;
    // Seconds of the day at which a networked mission starts, and its weather
    // preset; set by the session, read instead of the scenario's values.
    int32_t m_nStartTimeOfDay = 0;
    int32_t m_nWeather = 0;
};

extern PNetwork* g_pNetwork;

// Whether a session exists and runs: the test every engine caller makes.
inline bool IsNetworkStarted()
{
    return g_pNetwork != nullptr && g_pNetwork->m_bStarted;
}
