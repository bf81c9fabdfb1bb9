#pragma once

#include "engine/RVector3.h"

class RLightObject;
class RParticleEmitter;
class RParticleInstance;
struct RLightEffect;

// Message to a render object: the effect's light went out (data: the light).
constexpr int32_t PARTICLE_LIGHT_EXPIRED = 8002;

// The light an effect carries: drives a light object that the emitter's owner
// lent it through the stages of a light effect.
class RParticleLight
{
public:
    RParticleLight() = default;
    virtual ~RParticleLight();
    RParticleLight(const RParticleLight&) = delete;
    RParticleLight& operator=(const RParticleLight&) = delete;

    void Init(RParticleEmitter* emitter, RLightEffect* lightEffect, RLightObject* light,
        const RVector3& position, const RVector3& velocity);
    void Update(float dt);
    float GetBrightness() const;

    RLightEffect* m_pLightEffect = nullptr;
    RParticleInstance* m_pAttached = nullptr;
    RParticleEmitter* m_pEmitter = nullptr;
    float m_fAge = 0.0f;
    RVector3 m_vVelocity;
    RLightObject* m_pLight = nullptr;
    float m_fNextFlicker = 0.0f;
    float m_fFlickerFactor = 1.0f;

private:
    // Switches the light off, tells the emitter's owner and takes it from the engine.
    void PutOut();
};
