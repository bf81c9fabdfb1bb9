#pragma once

#include "systems/SWeaponDirector.h"

// The torpedo data computer: a director of torpedo tube sets that turns the
// tracked solution into the gyro angle a torpedo must run and its run time,
// measured from the selected tube set and corrected for the curve a torpedo
// makes from its launch direction onto its gyro course. It holds the
// settings the torpedoes are launched with. The WWII torpedo director pushes
// the settings to the tubes and computes the launch turn.
class SDirectorTorpedo : public SWeaponDirector
{
public:
    SDirectorTorpedo() = default;
    SDirectorTorpedo(uint32_t type, SUnit* unit, int32_t number)
        : SWeaponDirector(type, unit, number)
    {
    }
    SDirectorTorpedo(const SDirectorTorpedo& source, SUnit* unit);

    void Update(float dt) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;
    void TrackTarget(float dt) override;
    void SetManualSolution(float bearing, float range, float height, float course, float speed) override;

    // Gives the settings and the gyro angle to the tube sets.
    virtual void ApplySettings() { }
    virtual void SetTorpedoSpeed(float speed);
    // The launch turn angle for the present solution (0: no turn).
    virtual void ComputeLaunchTurn(float* angle) { *angle = 0.0f; }

    void SetDepth(float depth);
    void SetRunRange(float range);
    void SetPatternLength(float length);
    void SetPatternValue2(float value);
    void SetTurnSide(uint8_t side);
    void SetLaunchTurn(float angle, float tubeValue);
    void SelectWeapon(SWeapon* weapon);
    float GetWeaponTorpedoSpeed(SWeapon* weapon) const;
    // The gyro angle (0..2pi) and run time that meet the target; 3 on
    // success, 0 when there is no meeting (the outputs are written anyway).
    int Solve(float range, float height, float bearing, float course, float targetSpeed, float* gyro,
        float* runTime);

    float GetGyroAngle() const { return m_fGyroAngle; }
    float GetRunTime() const { return m_fRunTime; }
    float GetDepth() const { return m_fDepth; }
    float GetTorpedoSpeed() const { return m_fTorpedoSpeed; }

protected:
    // The turn rate (rad/s) of the torpedo loaded in the first tube set; 0
    // when none is loaded. The WWII director reads it from the torpedo's
    // simulation data.
    virtual float GetTorpedoTurnRate() const { return 0.0f; }
    int StoreTorpedoState(PFile* file);
    int LoadTorpedoState(PFile* file);

public:
    float m_fTorpedoSpeed = 20.0f;
    float m_fDepth = 2.0f;
    bool m_bAutoDepth = true;
    bool m_bAutoSpeed = true;
    float m_fSpread = 0.0f;
    float m_fLaunchTurnAngle = 0.0f;
    float m_fTubeValue = 0.0f;
    float m_fSpreadAngle = 0.0f;
    float m_fGyroAngle = 0.0f;
    float m_fRunTime = 0.0f;
    float m_fRunRange = 3000.0f;
    float m_fPatternLength = 500.0f;
    float m_fPatternValue2 = 100.0f;
    uint8_t m_uTurnSide = 1;
    SWeapon* m_pSelectedWeapon = nullptr;
};
