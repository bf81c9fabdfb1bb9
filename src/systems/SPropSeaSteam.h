#pragma once

#include "systems/SPropulsionSea.h"

constexpr uint32_t PROP_TYPE_STEAM = 2;
constexpr uint32_t PROP_TYPE_BOILER = 14;
// A boiler system holds at most four boilers; an engine draws from at most
// four of them.
constexpr int BOILER_MAX = 4;

// The boilers of a steam ship (type 14): lit or cold, heating toward working
// temperature, giving steam above a threshold in proportion to the pressure,
// burning the plant's fuel for the steam drawn, cooling when not fired. The
// steam plant heats them; the unit's step leaves them alone.
class SPropSeaBoiler : public SSystem
{
public:
    SPropSeaBoiler();
    SPropSeaBoiler(SUnit* unit, int count);
    SPropSeaBoiler(const SPropSeaBoiler& source, SUnit* unit);

    void Update(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    virtual void Heat(float dt);

    // Working threshold: a boiler gives steam only at or above it.
    float GetThreshold() const { return 0.995f * m_fMaxTemperature; }
    // 0 below the threshold, 1 at the maximum temperature.
    float GetPressureFraction(int b) const;
    // The steam boiler b gives each engine it feeds.
    float GetSteam(int b) const;
    // What the plant asks of boiler b: power squared times its share.
    float GetDemand(int b) const;
    int GetCount() const { return m_nBoilerCount; }
    // The plant whose fuel the boilers burn (the unit's first plant).
    SPropulsion* GetPlant() const;

    SPropulsion* m_pPlant = nullptr;
    float m_fMaxTemperature = 850.0f;
    float m_fMaxPressure = 600.0f;
    int32_t m_nBoilerCount = 0;
    int32_t m_nBoilersInUse = 0;
    float m_aTemperature[BOILER_MAX] = { 90.0f, 90.0f, 90.0f, 90.0f };
    float m_aPressure[BOILER_MAX] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float m_aFuelUse[BOILER_MAX] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float m_aLit[BOILER_MAX] = { 0.0f, 0.0f, 0.0f, 0.0f };
    float m_aBoilerCondition[BOILER_MAX] = { 1.0f, 1.0f, 1.0f, 1.0f };
    int32_t m_aEnginesFed[BOILER_MAX] = { 0, 0, 0, 0 };

private:
    void UpdatePressure(int b);
};

// The steam plant (type 2): each engine draws steam from the boilers listed
// for it, and the plant's power is what the steam allows.
class SPropSeaSteam : public SPropulsionSea
{
public:
    SPropSeaSteam();
    SPropSeaSteam(SUnit* unit, int16_t engines);
    SPropSeaSteam(const SPropSeaSteam& source, SUnit* unit);

    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    void ApplyHit(int area, int kind, int unused) override;
    void UpdateCondition() override;
    void Repair(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    void ApplyThrottle(float dt) override;
    // The boilers burn the fuel.
    void ConsumeFuel(float) override { }
    float GetPower() override;
    void UpdateScrewRates() override;

    // Lights the best boilers (one an engine, or the single best of a small
    // plant), or every boiler.
    void AssignBoilers(bool all);
    void AssignBoiler(int engine, int boiler);
    void ReleaseBoiler(int engine, int boiler);
    // The boiler system filed with the unit, null without one.
    SPropSeaBoiler* GetBoilers() const;
    // The steam engine e gets from its boilers, times its condition.
    float GetEngineSteam(int engine) const;
    // Boiler b's share of the steam the engines draw.
    float GetShare(int boiler) const;

    int16_t m_aBoilerList[2][BOILER_MAX] = { { -1, -1, -1, -1 }, { -1, -1, -1, -1 } };
    int16_t m_aListLength[2] = { 0, 0 };

private:
    // The steam engine e gets, before its condition and the cap.
    float RawEngineSteam(const SPropSeaBoiler* boilers, int engine) const;
    bool ListsBoiler(int engine, int boiler) const;
    void ReleaseAll();
};
