#pragma once

#include "ai/AIPilot.h"
#include "systems/SWeaponDepthCharge.h"

// Weapon classes of a depth-charge weapon (SWeapon::m_nGunClass), which are
// also the directors they join.
enum : int32_t {
    DEPTH_CHARGE_CLASS_RACK = 4,
    DEPTH_CHARGE_CLASS_THROWER = 5,
};

// A depth-charge rack or thrower of the war: a fixed mount (astern, or
// where the unit file's Orientation points it) whose stations each hold a
// charge; a fire order lets some or all of them go, one charge per firing
// interval. Every weapon has its own small errors of depth and throw. An
// aircraft's pilot sets the depth of its bay's charges himself.
class WWIISWeaponDepthCharge : public SWeaponDepthCharge, public AIDepthChargeWeapon
{
public:
    // The lowest depth settings of a ship's charges and of anyone else's.
    static constexpr float SHIP_MIN_DEPTH = 16.67f;
    static constexpr float OTHER_MIN_DEPTH = 1.0f;

    WWIISWeaponDepthCharge();
    explicit WWIISWeaponDepthCharge(SUnit* unit);
    WWIISWeaponDepthCharge(const WWIISWeaponDepthCharge& source, SUnit* unit);

    bool LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    void UpdateMount() override;
    void FireSalvo(int count, float interval) override;
    void SetAttackSettings(float depth, float throwRange) override;
    // What an aircraft's pilot sets before a release.
    void SetDepthSetting(float depth, float throwRange) override { SetAttackSettings(depth, throwRange); }

    bool IsRack() const { return m_nGunClass == DEPTH_CHARGE_CLASS_RACK; }
    // The mount's train relative to the unit (its fixed direction without a
    // mount object).
    float GetMountTrain() const;

    float m_fRange = 10.0f;
    float m_fDepthSetting = 50.0f;
    float m_fThrowSetting = 50.0f;

private:
    void InitFixedMount();
    // Points the fixed mount at an angle relative to the unit (radians).
    void FixTrain(float angle);
};
