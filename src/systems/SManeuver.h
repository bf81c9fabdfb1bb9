#pragma once

#include "systems/SSystem.h"

// A manoeuvre system: rudder, diving planes or flight controls. Control 0 is
// yaw (the rudder), 1 pitch (the diving planes), 2 roll; orders run -1..1.
// Each step the orders become the body's control torque, limited by damage
// and by the way on the hull.
class SManeuver : public SSystem
{
public:
    static constexpr int c_nMaxControls = 8;

    SManeuver();
    SManeuver(uint32_t type, SUnit* unit);
    SManeuver(const SManeuver& source, SUnit* unit);

    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    bool BindModelNode(const char* name) override;
    void Update(float dt) override;
    void ApplyHit(int area, int kind, int unused) override;
    void Repair(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // Writes the body's control torque from the orders.
    virtual void Step(float dt);
    // Taken only while the system is operational and switched on and the
    // control exists.
    virtual bool SetControlOrder(int control, float deflection);

    // Full-deflection turn rate of a control in rad/s; 0 for one it lacks.
    float GetControlRate(int control) const
    {
        return (control >= 0 && control < m_nNumControls) ? m_aControlRate[control] : 0.0f;
    }
    // The order of a control; jammed diving planes report where they stick.
    float GetControlOrder(int control) const;
    void SetControlScale(float value, int control)
    {
        if (control >= 0 && control < m_nNumControls)
            m_aControlScale[control] = value;
    }
    float GetControlScale(int control) const
    {
        return (control >= 0 && control < m_nNumControls) ? m_aControlScale[control] : 0.0f;
    }
    int GetControlCount() const { return m_nNumControls; }

    int32_t m_nNumControls = 0;
    float m_aControlOrder[c_nMaxControls] = {};
    float m_aControlScale[c_nMaxControls] = {};
    float m_aControlRate[c_nMaxControls] = {};
    float m_fJamValue = 0.0f;
    float m_fJamTimer = 0.0f;

protected:
    // The nominal rates the class starts from, in degrees per second.
    void SetDefaultRates(float yaw, float pitch, float roll);
    // Reads "FullTurn": a full circle in that many seconds sets the yaw rate.
    void ReadFullTurn(UProfile* unitProfile);
    bool InPlayerTree() const;
    float Severity() const;
    bool IsGenericSubmarine() const;
};

// A surface ship's rudder (type 16).
class SManSeaRudder : public SManeuver
{
public:
    SManSeaRudder();
    explicit SManSeaRudder(SUnit* unit);
    SManSeaRudder(const SManSeaRudder& source, SUnit* unit);
    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
};

// An aircraft's flight controls (type 18).
class SManFlightModel : public SManeuver
{
public:
    SManFlightModel();
    explicit SManFlightModel(SUnit* unit);
    SManFlightModel(const SManFlightModel& source, SUnit* unit);
    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
};

// The compressor of a submarine works (its condition is above 0.2).
constexpr uint32_t SYSTEM_FLAG_COMPRESSOR = 0x800;

// A submarine's rudder, diving planes and roll (type 17), with four parts
// of its own: forward planes, aft planes, rudder and compressor.
class SManSubmarine : public SManeuver
{
public:
    enum { PART_FORWARD_PLANES, PART_AFT_PLANES, PART_RUDDER, PART_COMPRESSOR, PART_COUNT };

    SManSubmarine();
    explicit SManSubmarine(SUnit* unit);
    SManSubmarine(const SManSubmarine& source, SUnit* unit);
    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    void ApplyHit(int area, int kind, int unused) override;
    void UpdateCondition() override;
    void Repair(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    // The compressor refills the air flasks on the surface or snorkelling,
    // then the controls act.
    void Step(float dt) override;

    float m_aPartCondition[PART_COUNT] = { 1.0f, 1.0f, 1.0f, 1.0f };
};
