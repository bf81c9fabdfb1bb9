#pragma once

#include <cstdint>

class SWeapon;

// Launch flag bits of an ordnance unit's launch record.
enum : uint32_t {
    LAUNCH_FLAG_QUIET = 0x2000,
};

// The record a torpedo or missile carries from its launch: the weapon that
// fired it (and through it the launching unit), how fast and how far it runs
// and its flags. The ordnance unit owns it; the projectile classes derive
// their own records from it.
class SLaunchData
{
public:
    virtual ~SLaunchData() = default;
    // Advances what the record tracks of the run (guidance legs, fuel).
    virtual void Update(float dt) { (void)dt; }

    SWeapon* m_pWeapon = nullptr;
    float m_fRunSpeed = 0.0f;
    float m_fRunTime = 0.0f;
    float m_fRange = 0.0f;
    uint32_t m_uFlags = 0;
};
