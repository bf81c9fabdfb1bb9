#pragma once

// The war layer's torpedo data computer (system type 42): it pushes the
// solution to the unit's torpedo tubes as a fan, snaps the torpedo speed to
// the loaded torpedo's speeds, and works out the gyro angle of a shot from
// the tubes' arcs and the torpedo's turning circle.

#include "systems/SDirectorTorpedo.h"

class WWIISWeaponTorpedo;

class WWIISDirectorTorpedo : public SDirectorTorpedo
{
public:
    WWIISDirectorTorpedo() = default;
    WWIISDirectorTorpedo(uint32_t type, SUnit* unit, int32_t number)
        : SDirectorTorpedo(type, unit, number)
    {
    }
    WWIISDirectorTorpedo(const WWIISDirectorTorpedo& source, SUnit* unit)
        : SDirectorTorpedo(source, unit)
    {
    }

    // Each solving step first works out the gyro angle the tubes must give,
    // so that the course allows for the torpedo's turn out of the tube.
    void TrackTarget(float dt) override;
    // Trains every tube set and hands it the settings; with a fan spread
    // each set that can fire takes its share of the fan.
    void ApplySettings() override;
    void SetTorpedoSpeed(float speed) override { SetSpeed(speed); }
    void ComputeLaunchTurn(float* angle) override { ComputeGyroAngle(angle); }

    // The torpedo speed setting, snapped to the speeds of the torpedo in the
    // selected (else the first) tube set's selected tube.
    void SetSpeed(float speed);
    // The angle between the tubes' axis and the torpedo course of the
    // present solution; false when there is no meeting or the angle is
    // beyond 90 degrees (the angle is written all the same).
    bool ComputeGyroAngle(float* gyro);

    // The tube set at a place of the weapon list (null when it is none).
    WWIISWeaponTorpedo* GetTubes(size_t i) const;

protected:
    float GetTorpedoTurnRate() const override;
};
