/*
 * Runs a single particle in an emitter's slot: Init fills the slot from a particle type, Update
 * ages, moves and recolours it, and Release gives up what it draws with. A particle shows itself
 * either through a billboard borrowed from the emitter or, for sea-blend types, through a patch on
 * the sea, and the two are kept apart by the billboard index and the on-sea flag. On dying or
 * spawning it calls back into its emitter, which may fill this same slot again.
 */
#include "scene/RParticleInstance.h"

#include <algorithm>

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "scene/REnviroMgr.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/RSeaTerrain.h"

namespace {

// Packs alpha into the top byte, then c[0], c[1] and c[2]. Brightness scales the colours but not
// alpha, and channels are clamped and then truncated: (1, 0.5, 0, 1) at brightness 0.5 gives
// 0xFF7F3F00.
uint32_t PackColor(const float c[4], float brightness)
{
    auto channel = [](float v) { return static_cast<uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f); };
    return (channel(c[3]) << 24) | (channel(c[0] * brightness) << 16) | (channel(c[1] * brightness) << 8)
        | channel(c[2] * brightness);
}

// A quantity of a type at an age: three-stage, linear over the life, or its start.
float Ramped(const RParticleRamp& r, uint32_t flags, uint32_t staged, uint32_t linear,
    const RParticleStage& s, float t)
{
    // Staged wins if both flags are set. With start 1, d1 2 and d2 -3, stage a = 1, b = 0.5 gives
    // 1.5, and the linear form at t = 0.5 gives 2.
    if (flags & staged)
        return r.Staged(s);
    if (flags & linear)
        return r.Linear(t);
    return r.start;
}

void SetSprite(BBillboard& b, const RParticleType* type, int sprite, const RParticleEffect* effect)
{
    float uv[4];
    if (!RParticle::GetSpriteUV(sprite, effect->m_spImage.Get(), uv))
        KV_FATALF("Invalid sprite reference %d\n", type->m_uFirstSprite);
    b.leftU = uv[0];
    b.topV = uv[1];
    b.rightU = uv[2];
    b.bottomV = uv[3];
}

} // namespace

// Returns false only when no billboard is free. The age, timers and counters are set again first,
// so a reused slot does not carry them over from its last particle.
bool RParticleInstance::Init(RParticleEmitter* emitter, RParticleEffect* effect, RParticleType* type,
    const RVector3& position, const RVector3& velocity)
{
    m_pType = type;
    m_pEmitter = emitter;
    m_fAge = 0.0f;
    m_fEmissive = type->m_Emissive.start;
    m_fNextSpawn = type->m_fSpawnInterval;
    // Fitted to 16 bits: 70000 becomes 65535 and a negative count 0.
    m_uSpawnsLeft = static_cast<uint16_t>(std::clamp(type->m_nSpawnCount, 0, 0xFFFF));
    m_vVelocity = RVector3();
    m_uFrame = 0;
    m_fNextFrame = (type->m_uFlags & PTYPE_ANIMATE) ? type->m_fFramePeriod : 0.0f;
    m_bOnSea = false;
    if (type->m_uFlags & PTYPE_SEA_BLEND) {
        // Sea-blend particles lie on the sea surface as patches; without a
        // sea surface to take one from, the slot stays free.
        RSeaPatch* patch = CurrentPatch();
        if (!patch) {
            RSeaTerrain* sea = g_pREnviroMgr ? g_pREnviroMgr->m_pSea : nullptr;
            if (!sea)
                return true;
            patch = m_pPatch = sea->AddPatch();
            m_pPatchSea = sea;
        }
        m_vPosition = position;
        m_vVelocity = velocity;
        // No billboard: Release and the emitter's drawing go by this and leave the billboards
        // alone.
        m_nBillboard = -1;
        m_bOnSea = true;
        patch->active = true;
        RMaterialLibrary* blends = effect->m_pBlendLibrary;
        patch->material
            = blends ? blends->GetMaterial(type->m_uBlend) : RMaterialLibrary::GetDefaultMaterial();
        // Of the colour, a patch uses only alpha.
        patch->alpha = type->m_aColor[3].start;
        return true;
    }
    const int32_t index = emitter->TakeBillboard();
    if (index < 0)
        return false;
    BBillboard& b = emitter->GetBillboard(index);
    const float start[4] = { type->m_aColor[0].start, type->m_aColor[1].start, type->m_aColor[2].start,
        type->m_aColor[3].start };
    b.color = PackColor(start, 1.0f);
    m_vPosition = position;
    m_vVelocity = velocity;
    m_nBillboard = index;
    // Clearing the hidden flag is what claims the billboard; until then TakeBillboard could hand
    // it out again.
    b.flags = 0;
    b.position = position;
    if (emitter->IsPointEffect()) {
        b.width = 0.0f;
        b.height = 0.0f;
        return true;
    }
    b.width = type->m_Width.start;
    b.height = type->m_Height.start;
    // The position is the quad's bottom edge, its top edge or, with neither flag, its centre;
    // GetLowestPoint depends on the same rule.
    if (type->m_uFlags & PTYPE_REGISTER_BOTTOM)
        b.flags |= BILLBOARD_RISE;
    else if (type->m_uFlags & PTYPE_REGISTER_TOP)
        b.flags |= BILLBOARD_HANG;
    int sprite = type->m_uFirstSprite;
    // First sprite 40 with a range of 8 picks from 40 to 47; the range test avoids a modulo by
    // zero.
    if ((type->m_uFlags & PTYPE_RANDOM_SPRITE) && type->m_uSpriteRange > 0)
        sprite += GetRandom() % type->m_uSpriteRange;
    SetSprite(b, type, sprite, effect);
    return true;
}

// Hiding the billboard returns it to the emitter's free ones. A particle on the sea gives its
// patch back instead of keeping it for the slot.
void RParticleInstance::Release()
{
    if (m_nBillboard >= 0 && m_pEmitter)
        m_pEmitter->GetBillboard(m_nBillboard).flags |= BILLBOARD_HIDDEN;
    m_nBillboard = -1;
    if (m_bOnSea)
        RemovePatch();
    m_bOnSea = false;
}

// The slot's patch, but only while the sea that made it is still the current one. Otherwise the
// pointer is dropped without being touched, since the patch belonged to the other sea.
RSeaPatch* RParticleInstance::CurrentPatch()
{
    RSeaTerrain* sea = g_pREnviroMgr ? g_pREnviroMgr->m_pSea : nullptr;
    if (m_pPatch && m_pPatchSea != sea) {
        m_pPatch = nullptr;
        m_pPatchSea = nullptr;
    }
    return m_pPatch;
}

// Unlike RemovePatch, the patch stays with the slot, and the next sea-blend Init can switch it on
// again.
void RParticleInstance::HidePatch()
{
    if (RSeaPatch* patch = CurrentPatch())
        patch->active = false;
    m_bOnSea = false;
}

void RParticleInstance::RemovePatch()
{
    // A patch returned here belongs to the current sea, so m_pPatchSea is valid for the call.
    if (RSeaPatch* patch = CurrentPatch())
        m_pPatchSea->RemovePatch(patch);
    m_pPatch = nullptr;
    m_pPatchSea = nullptr;
    m_bOnSea = false;
}

void RParticleInstance::Update(float dt, float lightLevel, const RParticleEffect* effect)
{
    if (!IsLive())
        return;
    const RParticleType* type = m_pType;
    const uint32_t flags = type->m_uFlags;
    // Velocities are distances per PARTICLE_VELOCITY_STEP, so the motion below is scaled by this
    // number of steps rather than by dt.
    const float steps = dt / PARTICLE_VELOCITY_STEP;

    // 1. Age; at the end of its life the particle dies, perhaps into its morph.
    m_fAge += dt;
    if (m_fAge >= type->m_fLifetime) {
        // Released before the morph is emitted, so that its billboard is free again even when all
        // the others are in use.
        Release();
        if (type->m_pMorph)
            m_pEmitter->EmitInto(this, type->m_pMorph, this);
        return;
    }
    // 2. Where in its life it is.
    const float t = m_fAge / type->m_fLifetime;
    // Without the ramp flag the stage stays at zero, and staged quantities hold their start value.
    const RParticleStage stage = (flags & PTYPE_RAMP)
        ? GetParticleStage(m_fAge, type->m_fRampUpEnd, type->m_fSustainEnd, type->m_fLifetime)
        : RParticleStage {};
    // 3. Spawn.
    if (type->m_pSpawn && m_uSpawnsLeft > 0 && m_fNextSpawn <= m_fAge) {
        // Done before the motion, so the child starts where this particle stood at the end of the
        // last update.
        m_pEmitter->Emit(type->m_pSpawn, this);
        --m_uSpawnsLeft;
        m_fNextSpawn += type->m_fSpawnInterval;
    }
    // 4. Motion: the mean of the old and new velocity over the step.
    const RVector3 old = m_vVelocity;
    if (flags & PTYPE_ACCEL)
        m_vVelocity += type->m_vAccel * dt;
    if (flags & PTYPE_DECAY) {
        // Whole steps plus one: 0.4 steps apply the decay once, 2.5 steps three times.
        const int times = static_cast<int>(steps) + 1;
        for (int i = 0; i < times; ++i) {
            m_vVelocity.x *= type->m_vDecayFrame.x;
            m_vVelocity.y *= type->m_vDecayFrame.y;
            m_vVelocity.z *= type->m_vDecayFrame.z;
        }
    }
    // An old velocity of 10 and a new one of 6 over 2 steps move the particle by 16.
    const RVector3 mean = (old + m_vVelocity) * (0.5f * steps);
    // The vertical part waits, because for some types it changes the height instead of the
    // position.
    m_vPosition.x += mean.x;
    m_vPosition.z += mean.z;
    if (m_bOnSea) {
        // 5. On the sea: the patch fades and grows with the ramps and lies
        // under the particle.
        m_vPosition.y += mean.y;
        RSeaPatch* patch = CurrentPatch();
        if (!patch) { // the sea went with its view
            m_bOnSea = false;
            return;
        }
        patch->alpha = Ramped(type->m_aColor[3], flags, PTYPE_STAGED_COLOR, PTYPE_LINEAR_COLOR, stage, t);
        const float width = Ramped(type->m_Width, flags, PTYPE_STAGED_WIDTH, PTYPE_LINEAR_WIDTH, stage, t);
        const float length
            = Ramped(type->m_Height, flags, PTYPE_STAGED_HEIGHT, PTYPE_LINEAR_HEIGHT, stage, t);
        patch->active = true;
        RVector3 at;
        GetWorldPosition(at);
        patch->SetPlacement(at, 0.0f, width, length);
        return;
    }
    BBillboard& b = m_pEmitter->GetBillboard(m_nBillboard);
    if (flags & PTYPE_GRAVITY_HEIGHT) {
        // The particle stays where it is and its quad grows or shrinks: -0.2 takes a height of 1.0
        // to 0.8. The height ramps are not used, and the height may fall below zero.
        b.height += mean.y;
    } else {
        m_vPosition.y += mean.y;
        if (flags & (PTYPE_STAGED_HEIGHT | PTYPE_LINEAR_HEIGHT))
            b.height = Ramped(type->m_Height, flags, PTYPE_STAGED_HEIGHT, PTYPE_LINEAR_HEIGHT, stage, t);
    }
    // 6. Width.
    if (flags & (PTYPE_STAGED_WIDTH | PTYPE_LINEAR_WIDTH))
        b.width = Ramped(type->m_Width, flags, PTYPE_STAGED_WIDTH, PTYPE_LINEAR_WIDTH, stage, t);
    // 7. Animation.
    if (effect->m_spImage && (flags & PTYPE_ANIMATE) && m_fNextFrame <= m_fAge) {
        // Not zero for an animated type, since records with an empty frame range are refused at
        // load.
        const uint16_t range = type->m_uSpriteRange;
        if (flags & PTYPE_RANDOM_SPRITE) {
            m_uFrame = static_cast<uint16_t>(GetRandom() % range);
        } else {
            ++m_uFrame;
            // A range of 4 plays 0, 1, 2, 3 and then either starts over or stays on 3.
            if (m_uFrame >= range)
                m_uFrame = (flags & PTYPE_LOOP) ? 0 : static_cast<uint16_t>(range - 1);
        }
        SetSprite(b, type, type->m_uFirstSprite + m_uFrame, effect);
        m_fNextFrame += type->m_fFramePeriod;
    }
    // 8. Colour, brightened by the light around and the particle's own glow.
    float color[4];
    for (int i = 0; i < 4; ++i)
        color[i] = Ramped(type->m_aColor[i], flags, PTYPE_STAGED_COLOR, PTYPE_LINEAR_COLOR, stage, t);
    if (flags & (PTYPE_STAGED_EMISSIVE | PTYPE_LINEAR_EMISSIVE))
        m_fEmissive = Ramped(type->m_Emissive, flags, PTYPE_STAGED_EMISSIVE, PTYPE_LINEAR_EMISSIVE, stage, t);
    // Light and glow add up to 1 at most: 0.7 and 0.5 give full colour, not more.
    b.color = PackColor(color, std::min(lightLevel + m_fEmissive, 1.0f));
    b.flags &= ~BILLBOARD_HIDDEN;
}

// For local types m_vPosition is an offset from the emitter. This also works on a particle that
// has just been released, which EmitInto needs for a morph.
void RParticleInstance::GetWorldPosition(RVector3& out) const
{
    out = m_vPosition;
    if (m_pType && (m_pType->m_uFlags & PTYPE_LOCAL) && m_pEmitter)
        out += m_pEmitter->GetWorldPosition();
}

float RParticleInstance::GetLowestPoint() const
{
    // A particle on the sea lies on the water: nothing of it reaches below.
    if (m_bOnSea)
        return 0.0f;
    if (!IsLive())
        return m_vPosition.y;
    const float h = m_pEmitter->GetBillboard(m_nBillboard).height;
    const uint32_t flags = m_pType->m_uFlags;
    // At y = 5 with height 4 the lowest point is 5 when the bottom is registered, 1 for the top
    // and 3 when centred. A height shrunk to -4 hangs below a bottom-registered particle and gives
    // 1.
    float y = m_vPosition.y;
    if (flags & PTYPE_REGISTER_BOTTOM)
        y = h < 0.0f ? y + h : y;
    else if (flags & PTYPE_REGISTER_TOP)
        y = y - h;
    else
        y = h >= 0.0f ? y - h / 2.0f : y + h / 2.0f;
    if (flags & PTYPE_LOCAL)
        y += m_pEmitter->GetWorldPosition().y;
    return y;
}
