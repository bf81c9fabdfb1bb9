#pragma once

#include "systems/SSystem.h"

// A propulsion system with a snorkel carries this flag.
constexpr uint32_t SYSTEM_FLAG_SNORKEL = 0x2000;
// The diesel-electric plant of a submarine.
constexpr uint32_t PROP_TYPE_DIESEL_ELECTRIC = 5;

// Base of every propulsion plant: the ordered throttle, the effective power of
// the engines and the thrust it gives the unit's body, and the conversions
// between throttle and speed. Throttles run -1 (full astern) to 1.
class SPropulsion : public SSystem
{
public:
    SPropulsion();
    SPropulsion(uint32_t type, SUnit* unit, int16_t engines);
    SPropulsion(const SPropulsion& source, SUnit* unit);

    // Thrust from the throttle now, fuel for dt seconds (none when dt is 0).
    virtual void ApplyThrottle(float dt);
    // Writes the body's thrust force for the present power.
    virtual void ComputeThrust();
    // Surface maximum speed times the throttle (clamped to -1..1); 0 while the
    // body is sunk or aground.
    virtual float ThrottleToSpeed(float throttle);
    // The throttle for a speed: speed / maximum speed while below it in
    // magnitude, else full ahead or astern.
    virtual float SpeedToThrottle(float speed);
    // Effective power -1..1: throttle times the root of the mean engine
    // condition, weaker astern.
    virtual float GetPower();
    virtual float GetMaxSpeed();

    // The plant's step in full physics, and its start once the unit is complete.
    virtual void OnStep() { }
    virtual void OnInitialize() { }
    // Engine n's state (non-zero: running); 0 past the engine count.
    virtual int GetEngine(int n) const { return (n >= 0 && n < 2) ? m_aEngineMode[n] : 0; }

    void SetThrottle(float throttle);
    float GetThrottle() const { return m_fThrottle; }
    int16_t GetEngineCount() const { return m_nNumEngines; }
    float GetMeanEngineCondition() const;

    int16_t m_nNumEngines = 1;
    float m_fThrottle = 0.0f;
    float m_fFullThrust = 0.0f;
    float m_aEngineCondition[2] = { 1.0f, 1.0f };
    float m_fSnorkelCondition = 1.0f;
    int32_t m_aEngineMode[2] = { 0, 0 };
    // Battery charge and capacity; a capacity of 0 means no battery.
    float m_aBatteryCharge[2] = { 0.0f, 0.0f };
    float m_aBatteryCapacity[2] = { 0.0f, 0.0f };
};
