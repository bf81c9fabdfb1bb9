#pragma once

#include "world/SObjectBase.h"

class PFile;
class SProjectile;

// The body of a shell in flight, or of other free-falling ammunition whose
// path is a plain parabola. A fired shell is not pushed along by forces: its
// height is the closed-form parabola of the time since launch (its owner's
// age) and it runs on at constant speed along its launch heading. A body the
// world spawns for a starshell instead falls straight down at its rate of
// fall and raises world event 28 when it reaches the ground or the sea.
class SShellObject : public SObjectBase
{
public:
    SShellObject();
    SShellObject(float mass, float radius);
    ~SShellObject() override;

    void IntegratePosition(float dt) override;
    // Returns the step taken.
    float Update(bool bForce) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // The launch values of a shell fired at a muzzle speed on a heading at an
    // elevation from where the body is now, and the velocity they give.
    void SetLaunch(SProjectile* owner, float muzzleSpeed, float heading, float elevation);
    // The maker the world's object factory takes for spawned shell bodies.
    static SObjectBase* Make(uint32_t word);

    SProjectile* m_pOwner = nullptr;
    float m_fHorizontalSpeed = 0.0f;
    float m_fVerticalSpeed = 0.0f;
    float m_fLaunchHeight = 0.0f;
    // Horizontal unit vector of the launch heading.
    RVector3 m_vDirection;
    // How fast a spawned body falls, m/s (the ammunition's "RateOfFall").
    float m_fRateOfFall = 25.0f;

private:
    // The time since launch.
    float FlightTime() const;
    // A spawned body reports its landing once; the world removes it then.
    bool m_bLandingPosted = false;
};
