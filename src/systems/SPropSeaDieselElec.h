#pragma once

#include "systems/SPropulsionSea.h"

// Engine modes of a diesel-electric plant.
enum : uint32_t {
    ENGINE_MODE_ELECTRIC = 0, // diesel stopped, the motor runs from the batteries
    ENGINE_MODE_DIESEL = 1,
    ENGINE_MODE_CHARGING = 2, // diesel drive, charging the batteries as well
};

// The submarine's plant (type 5): per screw a diesel, an electric motor and
// a mode; two battery banks that the diesels charge on the surface or at
// snorkel depth and that drive the motors submerged; and an optional snorkel.
// The plant's two engine conditions are the diesels', its snorkel condition
// the snorkel's.
class SPropSeaDieselElec : public SPropSeaDiesel
{
public:
    SPropSeaDieselElec();
    SPropSeaDieselElec(SUnit* unit, int16_t engines);
    SPropSeaDieselElec(const SPropSeaDieselElec& source, SUnit* unit);

    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    void ApplyHit(int area, int kind, int unused) override;
    void UpdateCondition() override;
    void Repair(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    bool ComputeFuelUse() override;
    void ApplyThrottle(float dt) override;
    void ConsumeFuel(float dt) override;
    float GetPower() override;
    float GetMaxSpeed() override;
    float GetBatteryCharge() const override;

    // Orders an engine's mode; a diesel cannot run without fuel, nor
    // submerged unless the snorkel is up at snorkel depth.
    void SetEngineMode(int nEngine, uint32_t mode);
    int GetEngine(int nEngine) const override;

    bool HasSnorkel() const { return (m_uFlags & SYSTEM_FLAG_SNORKEL) != 0; }
    SPropFuelStore* GetBattery(int bank) const
    {
        return (bank == 0 || bank == 1) ? m_pBatteries[bank] : nullptr;
    }

    SPropFuelStore* m_pBatteries[2] = { nullptr, nullptr };
    float m_fBatteryDrain = 0.0f;
    float m_fSubRangeSpeedFraction = 0.0f;
    uint32_t m_aEngineMode[2] = { ENGINE_MODE_DIESEL, ENGINE_MODE_DIESEL };
    float m_aMotorCondition[2] = { 1.0f, 1.0f };

private:
    // Submerged below snorkel depth, or without the snorkel up: the diesels
    // have no air.
    bool IsCutOffFromAir() const;
    bool AnyDieselMode() const;
    bool FuelStoreEmpty() const;
    void ChargeBatteries(float dt);
    void DamageSnorkel();
};
