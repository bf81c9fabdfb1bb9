#pragma once

#include "systems/SSystem.h"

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

    void SetThrottle(float throttle);
    float GetThrottle() const { return m_fThrottle; }
    int16_t GetEngineCount() const { return m_nNumEngines; }
    float GetMeanEngineCondition() const;

    int16_t m_nNumEngines = 1;
    float m_fThrottle = 0.0f;
    float m_fFullThrust = 0.0f;
    float m_aEngineCondition[2] = { 1.0f, 1.0f };
    float m_fSnorkelCondition = 1.0f;
};
