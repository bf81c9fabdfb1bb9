#pragma once

#include <cstdint>

#include "engine/RVector3.h"

class RParticleEmitter;
class RSeaTerrain;
struct RParticleEffect;
struct RSeaPatch;
struct RParticleType;

// Velocities of particles are in metres per this many seconds.
constexpr float PARTICLE_VELOCITY_STEP = 0.05f;

// One slot of an emitter's particles: a live particle moves, grows, fades,
// animates, spawns and morphs as its type says and writes the result into its
// billboard, or (a sea-blend type) into a patch lying on the sea. A slot is
// free while it has neither.
class RParticleInstance
{
public:
    // False when no billboard was free (the slot stays free). A sea-blend
    // particle without a sea to lie on leaves the slot free and reports true.
    bool Init(RParticleEmitter* emitter, RParticleEffect* effect, RParticleType* type,
        const RVector3& position, const RVector3& velocity);
    void Update(float dt, float lightLevel, const RParticleEffect* effect);
    void GetWorldPosition(RVector3& out) const;
    float GetLowestPoint() const;
    bool IsLive() const { return m_nBillboard >= 0 || m_bOnSea; }
    bool IsOnSea() const { return m_bOnSea; }
    // Frees the slot, hiding its billboard or taking its patch off the sea.
    void Release();
    // The slot's patch is kept for the next sea-blend particle in it but
    // hidden until then.
    void HidePatch();
    // Takes the slot's patch off the sea for good (the emitter goes).
    void RemovePatch();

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
    // Index of the particle's billboard in its emitter's array; -1 = none.
    int32_t m_nBillboard = -1;
    // The slot's patch on the sea and the sea it lies on; the patch stays
    // with the slot between particles. A patch of a sea that has since gone
    // (another view) is forgotten, not removed.
    RSeaPatch* m_pPatch = nullptr;
    RSeaTerrain* m_pPatchSea = nullptr;
    bool m_bOnSea = false;

private:
    // The patch, when its sea is still the view's; else forgotten.
    RSeaPatch* CurrentPatch();
};
