/*
 * Drives a lent light object through its lifetime as a light effect prescribes. Init copies the
 * starting colours, range and attenuation into the light; Update then ages it, moves it and
 * reworks its range and colours until PutOut ends it. RLIGHT_FLAG_OFF on the light object marks
 * that end, and Update, GetBrightness and the destructor test it before going on.
 */
#include "scene/RParticleLight.h"

#include "render/BEngine.h"
#include "scene/RLightObject.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/RParticleInstance.h"

namespace {

// The weights add up to 1, so white (1, 1, 1) gives 1.
float Luminance(const RVector3& c)
{
    return 0.3f * c.x + 0.4f * c.y + 0.3f * c.z;
}

} // namespace

RParticleLight::~RParticleLight()
{
    if (m_pLight && !(m_pLight->m_uFlags & RLIGHT_FLAG_OFF))
        PutOut();
}

void RParticleLight::PutOut()
{
    // Set before the notice goes out, so that neither Update nor the destructor puts the same
    // light out twice. m_pLight keeps its value, and the flag alone tells that it is spent.
    m_pLight->m_uFlags |= RLIGHT_FLAG_OFF;
    if (m_pEmitter)
        m_pEmitter->Notify(PARTICLE_LIGHT_EXPIRED, reinterpret_cast<intptr_t>(m_pLight));
    if (g_pEngine)
        g_pEngine->RemoveLight(m_pLight);
}

void RParticleLight::Init(RParticleEmitter* emitter, RLightEffect* lightEffect, RLightObject* light,
    const RVector3& position, const RVector3& velocity)
{
    m_pEmitter = emitter;
    m_pLightEffect = lightEffect;
    m_pLight = light;
    m_vVelocity = velocity;
    m_fAge = 0.0f;
    m_fNextFlicker = lightEffect->m_fFlickerPeriod;
    m_fFlickerFactor = 1.0f;
    light->SetAttachment(nullptr, 0);
    light->SetPosition(position);
    light->SetAmbient(lightEffect->m_Ambient.start);
    light->SetDiffuse(lightEffect->m_Diffuse.start);
    light->SetSpecular(lightEffect->m_Specular.start);
    light->m_fRange = lightEffect->m_Range.start;
    light->m_aAttenuation[0] = lightEffect->m_fAttenConstant;
    light->m_aAttenuation[1] = lightEffect->m_fAttenLinear;
    light->m_aAttenuation[2] = lightEffect->m_fAttenQuadratic;
    // Looked up once, here: the emitter must already have its first particle, or the light stays
    // unattached and moves by its velocity, if at all.
    m_pAttached = (lightEffect->m_uFlags & PLIGHT_ATTACH) && emitter->GetParticleCount() > 0
        ? emitter->GetParticle(0)
        : nullptr;
}

void RParticleLight::Update(float dt)
{
    if (!m_pLight || (m_pLight->m_uFlags & RLIGHT_FLAG_OFF))
        return;
    const RLightEffect* e = m_pLightEffect;
    const uint32_t flags = e->m_uFlags;
    m_fAge += dt;
    // Leaving here keeps t below 1 and, with a lifetime of 0, avoids the division by zero.
    if (m_fAge >= e->m_fLifetime) {
        PutOut();
        return;
    }
    const float t = m_fAge / e->m_fLifetime;
    const RParticleStage s = (flags & PLIGHT_RAMP)
        ? GetParticleStage(m_fAge, e->m_fRampUpEnd, e->m_fSustainEnd, e->m_fLifetime)
        : RParticleStage {};

    if (m_pAttached) {
        RVector3 p;
        m_pAttached->GetWorldPosition(p);
        m_pLight->SetPosition(p + e->m_vLocation);
    } else if (flags & PLIGHT_VELOCITY) {
        if (flags & PLIGHT_ACCEL)
            m_vVelocity += e->m_vAccel * dt;
        if (flags & PLIGHT_DECAY) {
            m_vVelocity.x *= e->m_vDecay.x;
            m_vVelocity.y *= e->m_vDecay.y;
            m_vVelocity.z *= e->m_vDecay.z;
        }
        m_pLight->SetPosition(m_pLight->GetPosition() + m_vVelocity);
    }

    // The staged form wins when both flags are set; with neither, the value from Init stays. The
    // colours below follow the same rule.
    if (flags & PLIGHT_STAGED_RANGE)
        m_pLight->m_fRange = e->m_Range.Staged(s);
    else if (flags & PLIGHT_LINEAR_RANGE)
        m_pLight->m_fRange = e->m_Range.Linear(t);

    if ((flags & PLIGHT_FLICKER) && m_fAge > m_fNextFlicker)
        m_fFlickerFactor = 1.0f + RParticle::RandomRange(-e->m_fFlicker, e->m_fFlicker);

    if (flags & PLIGHT_STAGED_AMBIENT)
        m_pLight->SetAmbient(e->m_Ambient.Staged(s));
    else if (flags & PLIGHT_LINEAR_AMBIENT)
        m_pLight->SetAmbient(e->m_Ambient.Linear(t));
    // Flicker scales the linear diffuse colour only; an m_fFlicker of 0.2 gives factors from 0.8
    // to 1.2.
    if (flags & PLIGHT_STAGED_DIFFUSE)
        m_pLight->SetDiffuse(e->m_Diffuse.Staged(s));
    else if (flags & PLIGHT_LINEAR_DIFFUSE)
        m_pLight->SetDiffuse(e->m_Diffuse.Linear(t) * ((flags & PLIGHT_FLICKER) ? m_fFlickerFactor : 1.0f));
    if (flags & PLIGHT_STAGED_SPECULAR)
        m_pLight->SetSpecular(e->m_Specular.Staged(s));
    else if (flags & PLIGHT_LINEAR_SPECULAR)
        m_pLight->SetSpecular(e->m_Specular.Linear(t));
}

float RParticleLight::GetBrightness() const
{
    if (!m_pLight || (m_pLight->m_uFlags & RLIGHT_FLAG_OFF))
        return 0.0f;
    // Black ambient with diffuse (1, 0.5, 0) gives 0.75 * 0.5 = 0.375.
    return 0.25f * Luminance(m_pLight->m_vAmbient) + 0.75f * Luminance(m_pLight->m_vDiffuse);
}
