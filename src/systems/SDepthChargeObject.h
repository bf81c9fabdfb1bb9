#pragma once

#include "world/SObject.h"

class SProjectile;

// The body of a depth charge in flight: thrown or rolled off, it flies a
// drag-free parabola to the sea, then sinks straight down at its sink rate
// until its projectile finds it at the fuse depth. Its radius is the reach
// of the charge's blast.
class SDepthChargeObject : public SObject
{
public:
    static constexpr float GRAVITY = 9.8f;
    // The sink rate is saved as a 16-bit fraction of this.
    static constexpr float MAX_SINK_RATE = 20.0f;
    // What a saved flight may hold: speeds (m/s), heights and places (m)
    // and the time to the sea (s).
    static constexpr float MAX_FLIGHT_SPEED = 2000.0f;
    static constexpr float MAX_FLIGHT_REACH = 1.0e7f;
    static constexpr float MAX_FLIGHT_TIME = 1000.0f;

    SDepthChargeObject();
    SDepthChargeObject(float mass, float radius);
    SDepthChargeObject(const SDepthChargeObject& other);
    ~SDepthChargeObject() override;

    SObject* Clone() override;
    // The parabola while the charge is above the sea, then the sinking.
    void IntegratePosition(float dt) override;
    float Update(bool bForce) override;
    // A hit when the blast reaches the other body; no contact is kept.
    void CheckCollision(SObjectBase* other) override;
    void OnCollision(SCollisionData* data) override;
    void HandleEvent(void* sender, uint32_t id, intptr_t data) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // Starts the flight from where the body stands with this velocity:
    // the horizontal direction and speed, the vertical speed, the launch
    // height and the time to the sea.
    void StartFlight(const RVector3& velocity);
    // Seconds from a launch at vertical speed vy (up positive) and height
    // h0 to the sea surface.
    static float TimeToSurface(float vy, float h0);

    SProjectile* GetOwnerProjectile() const { return m_pOwnerProjectile; }
    void SetOwnerProjectile(SProjectile* p) { m_pOwnerProjectile = p; }
    float GetSinkRate() const { return m_fSinkRate; }
    void SetSinkRate(float rate) { m_fSinkRate = rate; }
    float GetTimeToSurface() const { return m_fTimeToSurface; }
    float GetHorizontalSpeed() const { return m_fHorizontalSpeed; }
    float GetInitialVerticalSpeed() const { return m_fInitialVerticalSpeed; }
    float GetLaunchHeight() const { return m_fLaunchHeight; }
    const RVector3& GetDirection() const { return m_vDirection; }

private:
    // Seconds since launch, the owner's.
    float FlightTime() const;

    SProjectile* m_pOwnerProjectile = nullptr;
    float m_fHorizontalSpeed = 0.0f;
    float m_fInitialVerticalSpeed = 0.0f;
    float m_fLaunchHeight = 0.0f;
    RVector3 m_vDirection;
    float m_fSinkRate = 3.0f;
    float m_fTimeToSurface = 0.0f;
};
