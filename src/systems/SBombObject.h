#pragma once

#include "world/SObjectBase.h"

class SProjectile;

// The falling body of a bomb: an exact drag-free parabola from the release
// (horizontal speed along a fixed direction, a vertical speed at release
// and the release height), advanced to its projectile's time since release
// on every call.
class SBombObject : public SObjectBase
{
public:
    SBombObject();
    SBombObject(float mass, float radius);
    SBombObject(const SBombObject& other);

    void IntegratePosition(float dt) override;
    // Every call, with no due check.
    float Update(bool bForce) override;
    // The collision test, and the hit on success; no contact is kept.
    void CheckCollision(SObjectBase* other) override;
    // A direct hit: the bomb is done and its weapon's unit applies the hit.
    void OnCollision(SCollisionData* data) override;
    void HandleEvent(void*, uint32_t, intptr_t) override { }
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // Height on the parabola t seconds after the release.
    float HeightAt(float t) const;

    // The bomb it belongs to (not owned).
    SProjectile* m_pOwner = nullptr;
    float m_fHorizontalSpeed = 0.0f;
    // Up positive.
    float m_fInitialVerticalSpeed = 0.0f;
    float m_fReleaseHeight = 0.0f;
    // (sin h, 0, cos h) of the release heading h.
    RVector3 m_vDirection;
};
