#pragma once

#include <cstdint>

#include "engine/RVector3.h"

class RParticleEmitter;
struct RParticleEffect;
struct RParticleType;

// Velocities of particles are in metres per this many seconds.
constexpr float PARTICLE_VELOCITY_STEP = 0.05f;

// One slot of an emitter's particles: a live particle moves, grows, fades,
// animates, spawns and morphs as its type says and writes the result into its
// billboard. A slot is free while it has no billboard.
class RParticleInstance
{
public:
    // False when no billboard was free (the slot stays free).
    bool Init(RParticleEmitter* emitter, RParticleEffect* effect, RParticleType* type,
        const RVector3& position, const RVector3& velocity);
    void Update(float dt, float lightLevel, const RParticleEffect* effect);
    void GetWorldPosition(RVector3& out) const;
    float GetLowestPoint() const;
    bool IsLive() const { return m_nBillboard >= 0; }
    // Frees the slot, hiding its billboard.
    void Release();

    RParticleType* m_pType = nullptr;
    RParticleEmitter* m_pEmitter = nullptr;
    float m_fAge = 0.0f;
    float m_fEmissive = 0.0f;
    float m_fNextSpawn = 0.0f;
    RVector3 m_vPosition;
    RVector3 m_vVelocity;
    uint16_t m_uSpawnsLeft = 0;
    uint16_t m_uFrame = 0;
    float m_fNextFrame = 0.0f;
    // Index of the particle's billboard in its emitter's array; -1 = free.
    int32_t m_nBillboard = -1;
};
