// Particle definition files: whatever the file holds, every record that
// loads can be played: its types exist, its sprite and frame ranges lie in
// the sprite table and are not empty, its stage times and rates are
// positive, and its ramps give finite values over the whole life.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/PLog.h"
#include "scene/RParticle.h"
#include "support/FuzzBlock.h"

namespace {

bool Finite(float f)
{
    return std::isfinite(f);
}

void CheckType(const RParticleType* t)
{
    FuzzCheck(t != nullptr);
    FuzzCheck(t->m_sName[PARTICLE_NAME_LENGTH - 1] == '\0');
    FuzzCheck(t->m_fLifetime > 0.0f && Finite(t->m_fLifetime));
    if (t->m_uFlags & PTYPE_RAMP) {
        FuzzCheck(t->m_fRampUpEnd > 0.0f);
        FuzzCheck(t->m_fSustainEnd > t->m_fRampUpEnd || t->m_fSustainEnd == t->m_fRampUpEnd);
        FuzzCheck(t->m_fLifetime > t->m_fSustainEnd);
    }
    if (!(t->m_uFlags & PTYPE_SEA_BLEND)) {
        FuzzCheck(t->m_uSpriteRange >= 1);
        FuzzCheck(t->m_uFirstSprite + t->m_uSpriteRange <= PARTICLE_SPRITE_COUNT);
    }
    if (t->m_uFlags & PTYPE_ANIMATE)
        FuzzCheck(t->m_fFramePeriod > 0.0f && Finite(t->m_fFramePeriod));
    FuzzCheck(!t->m_pSpawn || t->m_nSpawnIndex >= 0);
    for (float age = 0.0f; age <= t->m_fLifetime; age += t->m_fLifetime / 4.0f) {
        const RParticleStage s = (t->m_uFlags & PTYPE_RAMP)
            ? GetParticleStage(age, t->m_fRampUpEnd, t->m_fSustainEnd, t->m_fLifetime)
            : RParticleStage {};
        FuzzCheck(Finite(s.a) && Finite(s.b));
        FuzzCheck(Finite(t->m_Width.Linear(age / t->m_fLifetime)));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder setup("particletable");
    FuzzWriteFile(setup.folder / "Fuzz.psf", data, size);
    RParticle::LoadDefinitions(setup.path, "Fuzz.psf");
    for (int i = 0; i < RParticle::GetParticleTypeCount(); ++i)
        CheckType(RParticle::GetParticleType(i));
    for (int i = 0; i < RParticle::GetLightEffectCount(); ++i) {
        const RLightEffect* l = RParticle::GetLightEffect(i);
        FuzzCheck(l->m_fLifetime > 0.0f);
        FuzzCheck(!(l->m_uFlags & PLIGHT_FLICKER) || l->m_fFlickerPeriod > 0.0f);
    }
    for (int i = 0; i < RParticle::GetEffectCount(); ++i) {
        RParticleEffect* e = RParticle::GetEffect(i);
        FuzzCheck(e->m_nTypeCount >= 1 && e->m_aParticleTypes != nullptr);
        FuzzCheck(e->m_nCount >= 0 && e->m_nCount <= PARTICLE_EFFECT_COUNT_MAX && e->m_nStartCount >= 0);
        for (int k = 0; k < e->m_nTypeCount; ++k)
            CheckType(e->m_aParticleTypes[k]);
        // Every level of the chain ends: LODNext only names earlier effects.
        int levels = 0;
        for (RParticleEffect* level = e; level; level = level->m_pLODNext)
            FuzzCheck(++levels <= RParticle::GetEffectCount());
        e->UpdateDecay(0.05f);
    }
    RParticle::Unload();
    return 0;
}
