#pragma once

#include "systems/SSystem.h"

// A propulsion system with a snorkel carries this flag.
constexpr uint32_t SYSTEM_FLAG_SNORKEL = 0x2000;
// The diesel-electric plant of a submarine.
constexpr uint32_t PROP_TYPE_DIESEL_ELECTRIC = 5;
// The fuel store's type number.
constexpr uint32_t PROP_TYPE_FUEL_STORE = 15;

// Fuel kinds a plant passes to its store; a battery bank is kind 12.
enum : uint32_t {
    FUEL_KIND_PLAIN = 0,
    FUEL_KIND_STEAM = 2,
    FUEL_KIND_DIESEL = 4,
    FUEL_KIND_AIRCRAFT = 6,
    FUEL_KIND_BATTERY = 12,
};

// A plant's fuel (or a battery bank's charge), filed with the unit as a
// system of its own.
class SPropFuelStore : public SSystem
{
public:
    SPropFuelStore();
    SPropFuelStore(uint32_t kind, float capacity, SUnit* unit);
    SPropFuelStore(const SPropFuelStore& source, SUnit* unit);

    void Update(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // Draws fuel (a negative amount adds); false when the store ran dry or
    // overflowed. Only the player's group burns fuel, and only when the
    // world keeps fuel (or batteries) limited.
    bool Consume(float amount);
    // One refuelling step alongside a supply ship or in port: share of the
    // capacity taken on, up to full.
    void Refuel(float share);
    float GetLevel() const { return m_fLevel; }
    float GetCapacity() const { return m_fCapacity; }
    float GetUsePerHour() const { return m_fUsePerHour; }

    uint32_t m_uKind = FUEL_KIND_PLAIN;
    float m_fUsePerHour = 0.0f;
    float m_fLevel = 0.0f;
    float m_fCapacity = 0.0f;
    float m_fPrevLevel = 0.0f;
};

// Base of every propulsion plant: the ordered throttle, the effective power of
// the engines and the thrust it gives the unit's body, fuel, breakdowns under
// hard use, and the conversions between throttle and speed. Throttles run -1
// (full astern) to 1.
class SPropulsion : public SSystem
{
public:
    SPropulsion();
    SPropulsion(uint32_t type, SUnit* unit, int16_t engines);
    SPropulsion(const SPropulsion& source, SUnit* unit);

    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    bool BindModelNode(const char* name) override;
    void Update(float dt) override;
    void ApplyHit(int area, int kind, int unused) override;
    void UpdateCondition() override;
    void Repair(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // Calibrates the fuel rate from the unit's range when no definition did.
    virtual bool ComputeFuelUse();
    // Thrust from the throttle now, fuel for dt seconds (none when dt is 0).
    virtual void ApplyThrottle(float dt);
    // Writes the body's thrust force for the present power.
    virtual void ComputeThrust();
    virtual void ConsumeFuel(float dt);
    virtual void AnimateScrews() { }
    // How far the fuel left carries the unit at a speed.
    virtual float GetRangeAtSpeed(float speed);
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

    // The mode of engine n on plants that have modes (the diesel-electric
    // plant: non-zero while its diesel runs); 0 on every other plant.
    virtual int GetEngine(int) const { return 0; }
    // The charge left in the plant's batteries, 0..1 (0 without batteries).
    virtual float GetBatteryCharge() const { return 0.0f; }

    void SetThrottle(float throttle);
    float GetThrottle() const { return m_fThrottle; }
    void SetMaxThrust(float thrust) { m_fFullThrust = thrust; }
    int16_t GetEngineCount() const { return m_nNumEngines; }
    float GetMeanEngineCondition() const;
    SPropFuelStore* GetFuelStore() const { return m_pFuelStore; }

    // The engine telegraph: settings 0 stop, 1..5 ahead slow to flank, 6..9
    // astern slow to full.
    static float TelegraphToThrottle(int setting);
    static int ThrottleToTelegraph(float throttle);

    int16_t m_nNumEngines = 1;
    float m_fThrottle = 0.0f;
    float m_fFullThrust = 0.0f;
    SPropFuelStore* m_pFuelStore = nullptr;
    float m_fFuelRate = 0.0f;
    float m_fRangeSpeedFraction = 0.0f;
    uint32_t m_uFuelKind = FUEL_KIND_PLAIN;
    float m_aEngineCondition[2] = { 1.0f, 1.0f };
    float m_fSnorkelCondition = 1.0f;

protected:
    // The engines the arrays hold: 1 or 2.
    int EngineSlots() const { return m_nNumEngines < 1 ? 1 : (m_nNumEngines > 2 ? 2 : m_nNumEngines); }
    // Whether fuel and breakdowns apply: units of the player's tree only.
    bool InPlayerTree() const;
    float Severity() const;
};
