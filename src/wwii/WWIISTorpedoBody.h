#pragma once

// The body of a running torpedo: the physics object of a torpedo's ordnance
// unit. Above the sea (dropped from an aircraft) it falls under gravity
// alone; in the water it runs along its nose at exactly its projectile's
// speed, keeps its launch heading for the first two seconds, then lets its
// projectile steer, never shallower than half a metre above its minimum
// submerged depth. Touching a body (or coming within the projectile's
// proximity radius) is a hit for the projectile's weapon.

#include "world/SObject.h"

class SProjectile;

class SObjectTorpedo : public SObject
{
public:
    // Seconds of the run before the projectile steers.
    static constexpr float STEERING_DELAY = 2.0f;
    // Longest step of a falling torpedo, seconds.
    static constexpr float FALLING_STEP = 0.05f;
    // How much a dud's proximity fuse overreaches.
    static constexpr float DUD_PROXIMITY_FACTOR = 5.0f;

    SObjectTorpedo();
    SObjectTorpedo(SUnit* unit, const char* name);
    // A copy keeps the owner projectile; the projectile that copies its
    // ordnance unit hands the copy its own.
    SObjectTorpedo(const SObjectTorpedo& other);
    ~SObjectTorpedo() override;

    SObject* Clone() override;
    // Gravity only, and only above the sea.
    void ApplyForces(float dt) override;
    void ComputeAcceleration() override;
    // Above the sea the rigid body's integration; in the water the run:
    // velocity along the nose at the projectile's speed, no drag, no thrust.
    void IntegrateVelocity(float dt) override;
    // Adds the step to the projectile's time since launch; a falling torpedo
    // is stepped at least every 0.05 s.
    float Update(bool bForce) override;
    float UpdateKinematic(bool bForce) override;
    // A hit when the bodies touch, the projectile's proximity radius added
    // to this body's (five times that with a dud's fuse).
    void CheckCollision(SObjectBase* other) override;
    void OnCollision(SCollisionData* data) override;
    bool IsManeuvering() override { return true; }
    void SteerToTargets() override { TrackTargets(); }
    void TrackTargets() override;
    void TrackHeading() override;
    void TrackPitch() override;
    void TrackDepth() override;

    SProjectile* GetOwnerProjectile() const { return m_pOwnerProjectile; }
    void SetOwnerProjectile(SProjectile* projectile) { m_pOwnerProjectile = projectile; }
    bool IsAboveSea() const { return m_vLocalPos.y > 0.0f; }

private:
    SProjectile* m_pOwnerProjectile = nullptr;
    bool m_bOwnerMissReported = false;
};
