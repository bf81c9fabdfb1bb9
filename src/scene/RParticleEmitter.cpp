/*
 * Plays one particle effect: a fixed array of particle slots holds the motion, and a parallel
 * array of billboards holds what is drawn, linked by the billboard index in each slot. Start
 * clears the emitter and emits the first particles through Emit and EmitInto. Update then advances
 * the age, emits, spawns and steps the particles, and when the emitter runs out it restarts the
 * same object on the morph effect. Draw copies particle positions into the billboards or a point
 * list and submits them. The emission, spawn and duration timers are all measured on the emitter's
 * age, so resetting that age means resetting the timers that depend on it.
 */
#include "scene/RParticleEmitter.h"

#include <algorithm>

#include "engine/PClock.h"
#include "render/BEngine.h"
#include "render/BVertexList.h"
#include "scene/REnviroMgr.h"
#include "scene/RLightObject.h"
#include "scene/RParticle.h"
#include "scene/RParticleInstance.h"
#include "scene/RParticleLight.h"
#include "scene/RScene.h"
#include "scene/SObjectParticle.h"

namespace {

// A new billboard shows its whole image until a sprite is chosen.
void ResetBillboard(BBillboard& b)
{
    b = BBillboard {};
    b.leftU = 0.0f;
    b.topV = 0.0f;
    b.rightU = 1.0f;
    b.bottomV = 1.0f;
    // Hidden until a particle's Init clears the flags; TakeBillboard reads this flag as "free".
    b.flags = BILLBOARD_HIDDEN;
}

RVector3 Rotate(const RVector3& v, const RMatrix3& m)
{
    RVector3 out = v;
    out *= m;
    return out;
}

} // namespace

// Looping is taken from the effect here because Start leaves it alone; code that swaps the effect
// has to set it again, as the morph in Update does. Nothing is emitted until Start is called.
RParticleEmitter::RParticleEmitter(RParticleEffect* effect)
    : RObject(ROBJ_TRANSFORM)
    , m_pEffect(effect)
{
    Allocate(effect ? effect->m_nCount : 0);
    m_bLooping = effect && (effect->m_uFlags & PEFFECT_LOOP);
}

RParticleEmitter::~RParticleEmitter()
{
    delete m_pVertexList;
    m_pVertexList = nullptr;
    delete m_pLight;
    m_pLight = nullptr;
    Notify(ROBJ_EVENT_DESTROYED, 0);
    // The patches belong to the sea, so each slot hands its own back while it still holds the
    // pointer.
    for (int32_t i = 0; i < m_nCapacity; ++i)
        m_aParticles[i].RemovePatch();
    // Out of the particle object's chain while this is still an emitter; the
    // RObject destructor then tells the object, which may end with it.
    if (SObjectParticle* object = GetParticleObject())
        object->RemoveEmitter(this);
    delete[] m_aParticles;
    delete[] m_aBillboards;
}

// Capacity only grows: an emitter that goes from 200 particles to an effect of 50 keeps 200 slots,
// which is why Emit and TakeBillboard limit themselves to the smaller of the effect's count and
// the capacity. Growing throws away the particles in the old slots.
void RParticleEmitter::Allocate(int32_t capacity)
{
    // Slots and billboards are made once at the effect's count; a morph into
    // an effect with more room makes them again.
    if (capacity <= m_nCapacity)
        return;
    for (int32_t i = 0; i < m_nCapacity; ++i)
        m_aParticles[i].RemovePatch();
    delete[] m_aParticles;
    delete[] m_aBillboards;
    m_aParticles = new RParticleInstance[static_cast<size_t>(capacity)];
    m_aBillboards = new BBillboard[static_cast<size_t>(capacity)];
    m_nCapacity = capacity;
    m_nParticleCnt = 0;
    m_nBillboardCnt = 0;
}

bool RParticleEmitter::IsObject()
{
    return true;
}
void RParticleEmitter::BindParts() { }
// Empty because Draw passes the emitter to the environment manager's own SetWaterClip just before
// the primitives go out.
void RParticleEmitter::SetWaterClip() { }

void RParticleEmitter::SelectLights()
{
    if (!g_pREnviroMgr || !g_pREnviroMgr->m_bPerObjectLightSets)
        return;
    // Set 2 is the underwater one; at exactly -10 the emitter still takes set 1.
    g_pREnviroMgr->SelectLightSet(GetWorldPosition().y < PARTICLE_UNDERWATER_DEPTH ? 2 : 1);
}

SObjectParticle* RParticleEmitter::GetParticleObject() const
{
    // The object type is checked before the cast, so an owner of another kind gives null just as
    // no owner does.
    return (m_pOwner && m_pOwner->GetObjectType() == OBJ_TYPE_PARTICLE)
        ? static_cast<SObjectParticle*>(m_pOwner)
        : nullptr;
}

bool RParticleEmitter::IsPointEffect() const
{
    if (!m_pEffect)
        return true;
    return (m_pEffect->m_uFlags & PEFFECT_POINTS) || (!m_pEffect->m_spImage && !m_pEffect->m_pBlendLibrary);
}

void RParticleEmitter::Notify(int32_t id, intptr_t data)
{
    if (RObject* to = m_pOwnerObject ? m_pOwnerObject : m_pAttachTarget)
        to->HandleEvent(this, id, data);
}

// ---------------------------------------------------------------------------
// Starting and stopping

void RParticleEmitter::Start(RObject* attachTarget, RParticleEmitter* source, const RVector3* velocity)
{
    // Room is made before the slots are walked, since this may replace both arrays and zero the
    // counts.
    Allocate(m_pEffect ? m_pEffect->m_nCount : 0);
    // Slots keep their sea patches for the next sea-blend particles, hidden.
    for (int32_t i = 0; i < m_nParticleCnt; ++i)
        m_aParticles[i].HidePatch();
    m_nParticleCnt = 0;
    m_nBillboardCnt = 0;
    m_vVelocity = RVector3();
    m_vStartVelocity = RVector3();
    SetAttachment(nullptr, 0);
    m_pAttachTarget = nullptr;
    delete m_pVertexList;
    m_pVertexList = nullptr;
    delete m_pLight;
    m_pLight = nullptr;

    m_fAge = 0.0f;
    if (velocity)
        m_vStartVelocity = *velocity;
    if (!m_pEffect)
        return;
    // The timers are ages, and the first one falls a full interval after the start, because the
    // start count is emitted separately below.
    m_fNextEmit = m_pEffect->m_fEmitInterval;
    m_fNextSpawn = m_pEffect->m_fSpawnInterval;
    m_nSpawnsLeft = m_pEffect->m_nSpawnCount;
    m_bActive = true;
    m_bAlive = true;

    // With no source the caller's target is used. A morph passes the emitter itself as source and
    // no target, so it goes on unattached and keeps its motion only through the velocity argument.
    // An emitter spawned by another joins that one's particle object, or else shares its attach
    // target.
    if (!source || source == this) {
        if (attachTarget)
            m_pAttachTarget = attachTarget;
    } else if (SObjectParticle* object = source->GetParticleObject()) {
        m_pOwner = object;
        object->AddEmitter(this);
    } else {
        m_pAttachTarget = source->m_pAttachTarget;
    }

    // An emitter owned by a particle object is not attached itself.
    if (!m_pOwner && m_pAttachTarget) {
        RObject::SetAttachment(m_pAttachTarget, ATTACH_RELATIVE);
        UpdateFromAttachment();
        if ((m_pEffect->m_uFlags & PEFFECT_IMPULSE_ACQUIRE) && m_pAttachTarget->m_pOwner)
            m_vVelocity = m_pAttachTarget->m_pOwner->GetVelocity(false);
    }
    // The start velocity comes on top of the acquired one: (0, 0, 5) from the target's owner and
    // (0, 2, 0) passed in give (0, 2, 5).
    m_vVelocity += m_vStartVelocity;
    UpdateTransform(false);

    if (IsPointEffect() && g_pEngine && m_pEffect->m_nCount > 0)
        m_pVertexList = g_pEngine->CreateVertexList(VERTEX_COLOR, 1, m_pEffect->m_nCount);
    if (m_pVertexList)
        m_pVertexList->Lock();
    // Emit drops what does not fit, so a start count above the effect's count does not overrun the
    // slots.
    for (int32_t i = 0; i < m_pEffect->m_nStartCount; ++i)
        Emit(ChooseType(), nullptr);
    if (m_pVertexList)
        m_pVertexList->Unlock();
    // The receiver gets this emitter as data; m_pLight stays null until SetLight is called with a
    // light.
    if (m_pEffect->m_pLightEffect)
        Notify(ROBJ_EVENT_LIGHT_WANTED, reinterpret_cast<intptr_t>(this));
}

// Ends the effect without cutting it off: live particles play out, and a continuous effect still
// emits until its duration is reached, but it no longer loops or spawns emitters.
void RParticleEmitter::Stop()
{
    m_bLooping = false;
    m_nSpawnsLeft = 0;
    if (m_pOwnerObject) {
        RObject* owner = m_pOwnerObject;
        // Cleared before the event goes out, so a handler that calls back into the emitter does
        // not reach the owner a second time.
        m_pOwnerObject = nullptr;
        owner->HandleEvent(this, ROBJ_EVENT_STOPPED, 0);
    }
    if (SObjectParticle* object = GetParticleObject())
        object->Stop(false);
}

// Replaces the light the emitter carries; null just drops it. A light offered to an effect without
// a light effect is switched off through its flag and not kept.
void RParticleEmitter::SetLight(RLightObject* light)
{
    if (!light) {
        delete m_pLight;
        m_pLight = nullptr;
        return;
    }
    if (!m_pEffect || !m_pEffect->m_pLightEffect) {
        light->m_uFlags |= RLIGHT_FLAG_OFF;
        return;
    }
    delete m_pLight;
    m_pLight = new RParticleLight;
    RLightEffect* e = m_pEffect->m_pLightEffect;
    // The light starts at its offset from the emitter and moves with the emitter's velocity plus
    // its own.
    m_pLight->Init(this, e, light, GetWorldPosition() + e->m_vLocation, m_vVelocity + e->m_vVelocity);
}

void RParticleEmitter::ShiftParticles(const RVector3& delta)
{
    for (int32_t i = 0; i < m_nParticleCnt; ++i) {
        RParticleInstance& p = m_aParticles[i];
        // Local particles store an offset from the emitter and follow it anyway; shifting them too
        // would move them twice.
        if (p.IsLive() && !(p.m_pType->m_uFlags & PTYPE_LOCAL))
            p.m_vPosition += delta;
    }
}

// A random choice wins over cycling when both flags are set. The modulo needs at least one type,
// which holds because effects without types are refused at load.
RParticleType* RParticleEmitter::ChooseType()
{
    const RParticleEffect* e = m_pEffect;
    if (e->m_uFlags & PEFFECT_RANDOM_TYPE)
        return e->m_aParticleTypes[GetRandom() % e->m_nTypeCount];
    if (e->m_uFlags & PEFFECT_CYCLE_TYPE) {
        // Counted up before use, and not reset by Start: a new emitter with three types plays 1,
        // 2, 0, 1 and so on.
        ++m_uCycleIndex;
        return e->m_aParticleTypes[m_uCycleIndex % e->m_nTypeCount];
    }
    return e->m_aParticleTypes[0];
}

// ---------------------------------------------------------------------------
// Emission

int32_t RParticleEmitter::TakeBillboard()
{
    const int32_t count = m_pEffect ? std::min(m_pEffect->m_nCount, m_nCapacity) : 0;
    // Unused billboards are handed out first; the count is a high-water mark that does not fall
    // when particles die.
    if (m_nBillboardCnt < count) {
        ResetBillboard(m_aBillboards[m_nBillboardCnt]);
        return m_nBillboardCnt++;
    }
    // After that, billboards hidden by dead particles are reused. They are not reset here, so Init
    // has to write the fields it needs.
    for (int32_t i = 0; i < m_nBillboardCnt; ++i)
        if (m_aBillboards[i].flags & BILLBOARD_HIDDEN)
            return i;
    return -1;
}

// Fresh slots are used up first; after that a dead slot is taken only if the emitter loops or
// recycles. Without either, an effect of 50 emits 50 particles per start, and the 51st request is
// dropped even if the first particle is long dead.
void RParticleEmitter::Emit(RParticleType* type, RParticleInstance* source)
{
    if (!m_pEffect || !type)
        return;
    const int32_t count = std::min(m_pEffect->m_nCount, m_nCapacity);
    RParticleInstance* slot = nullptr;
    if (m_nParticleCnt < count) {
        slot = &m_aParticles[m_nParticleCnt++];
        // The slot goes back to its defaults but keeps its sea patch and the sea it came from, so
        // that Init can reuse the patch instead of adding another.
        RParticleInstance fresh;
        fresh.m_pPatch = slot->m_pPatch;
        fresh.m_pPatchSea = slot->m_pPatchSea;
        *slot = fresh;
    } else if (m_bLooping || (m_pEffect->m_uFlags & PEFFECT_RECYCLE)) {
        for (int32_t i = 0; i < m_nParticleCnt && !slot; ++i)
            if (!m_aParticles[i].IsLive())
                slot = &m_aParticles[i];
    }
    if (slot)
        EmitInto(slot, type, source);
}

// Works out where a particle starts and how fast. A morph passes the same instance as slot and
// source, so everything needed from the source is read before Init overwrites it. The position is
// relative to the emitter for local types and in world space otherwise.
void RParticleEmitter::EmitInto(RParticleInstance* slot, RParticleType* type, RParticleInstance* source)
{
    const RParticleEffect* e = m_pEffect;
    const bool local = (type->m_uFlags & PTYPE_LOCAL) != 0;
    RVector3 position, velocity;
    if (!source) {
        position = type->m_vLocation;
        if (!local)
            position += GetWorldPosition();
        // Each axis is drawn separately, so particles scatter in a cube of side 2r, not a sphere.
        const float r = e->m_fEmitRadius;
        RVector3 offset;
        offset.x = RParticle::RandomRange(-r, r);
        offset.z = RParticle::RandomRange(-r, r);
        // A planar effect scatters in x and z only, unless the radial impulse needs a y as well.
        if ((e->m_uFlags & PEFFECT_IMPULSE_RADIAL) || !(e->m_uFlags & PEFFECT_PLANAR)) {
            offset.y = RParticle::RandomRange(-r, r);
            // Folds the lower half upwards: -0.3 becomes 0.3.
            if ((e->m_uFlags & PEFFECT_IMPULSE_UP) && offset.y < 0.0f)
                offset.y = -offset.y;
        }
        position += offset;
        velocity = type->m_vVelocity + e->m_vImpulse;
        // The offset scales the velocity per axis without being normalised, so particles farther
        // out fly faster: velocity (2, 2, 2) with offset (0.5, -1, 0) gives (1, -2, 0), and a
        // radius of 0 gives no speed at all.
        if (e->m_uFlags & PEFFECT_IMPULSE_RADIAL) {
            velocity.x *= offset.x;
            velocity.y *= offset.y;
            velocity.z *= offset.z;
        }
        // Added after the radial scaling so the offset does not scale it, but before the rotation
        // so it turns with the emitter.
        if (e->m_uFlags & PEFFECT_RANDOM_VELOCITY) {
            velocity.x += RParticle::RandomRange(-e->m_vRandomVelocity.x, e->m_vRandomVelocity.x);
            velocity.y += RParticle::RandomRange(-e->m_vRandomVelocity.y, e->m_vRandomVelocity.y);
            velocity.z += RParticle::RandomRange(-e->m_vRandomVelocity.z, e->m_vRandomVelocity.z);
        }
        if (e->m_uFlags & PEFFECT_IMPULSE_ROTATE)
            velocity = Rotate(velocity, GetWorldMatrix());
        // The emitter's own velocity is already in world space, so it is added after the rotation.
        velocity += m_vVelocity;
    } else {
        // A particle born from another starts where that one is. It keeps the source's velocity
        // only if its type asks for it; the type's own velocity and the effect's impulses are not
        // applied here.
        source->GetWorldPosition(position);
        if (local)
            position -= GetWorldPosition();
        if (type->m_uFlags & PTYPE_RETAIN_VELOCITY)
            velocity = source->m_vVelocity;
    }
    slot->Init(this, m_pEffect, type, position, velocity);
}

// ---------------------------------------------------------------------------
// Update

void RParticleEmitter::SpawnEmitter()
{
    // The level may be null when the LOD camera is too far away; then nothing is made, but the
    // spawn still counts as used below.
    RParticleEffect* level = RParticle::SelectLevel(m_pEffect->m_pSpawn, GetWorldPosition());
    if (m_pScene && level) {
        RParticleEmitter* spawned = new RParticleEmitter(level);
        // If the scene does not take the emitter, it is still owned here and has to be deleted.
        if (!m_pScene->AddSortedObject(spawned)) {
            delete spawned;
        } else {
            spawned->SetMatrix(GetWorldMatrix());
            if (!GetParticleObject())
                spawned->SetPosition(GetWorldPosition());
            // Set before Start, because Start may already send the light request to the owner.
            spawned->m_pOwnerObject = m_pOwnerObject;
            spawned->Start(m_pAttachTarget, this, nullptr);
            Notify(ROBJ_EVENT_SPAWNED, reinterpret_cast<intptr_t>(spawned));
        }
    }
    --m_nSpawnsLeft;
    // Advanced by the interval rather than set from the age, so a late spawn does not delay the
    // schedule; at most one emitter is spawned per update.
    m_fNextSpawn += m_pEffect->m_fSpawnInterval;
}

void RParticleEmitter::Update(float dt)
{
    if (!m_bActive || !m_pEffect)
        return;
    // Starting from 0 means the result is never above 0: an effect wholly above the water reports
    // 0.
    m_fLowestPoint = 0.0f;
    // Follows the target's owner as it moves. Only particles emitted from now on get the new
    // velocity; those already out keep theirs.
    if (m_pAttachTarget && m_pAttachment && (m_pEffect->m_uFlags & PEFFECT_IMPULSE_ACQUIRE)
        && m_pAttachTarget->m_pOwner)
        m_vVelocity = m_pAttachTarget->m_pOwner->GetVelocity(false) + m_vStartVelocity;
    UpdateTransform(false);

    if (m_pEffect->m_pSpawn && m_nSpawnsLeft > 0 && m_fNextSpawn <= m_fAge)
        SpawnEmitter();

    float lightLevel = g_pREnviroMgr ? g_pREnviroMgr->GetLightLevel(GetWorldPosition(), true) : 1.0f;
    if (m_pLight) {
        m_pLight->Update(dt);
        // Tested again because a SetLight(nullptr) made during the light's update would have
        // deleted it.
        if (m_pLight)
            lightLevel = std::min(lightLevel + m_pLight->GetBrightness(), 1.0f);
    }

    m_fAge += dt;
    // Once no particle is left, nothing more is emitted; the emitter waits out its duration and
    // then goes inactive, which lets the scene remove it.
    if (!m_bAlive) {
        if (m_fAge >= m_pEffect->m_fDuration)
            m_bActive = false;
    } else {
        // Must come before the particle updates, which multiply their velocity by the per-frame
        // decay held in the types.
        m_pEffect->UpdateDecay(dt);
        if (m_pVertexList)
            m_pVertexList->Lock();
        const bool continuous = (m_pEffect->m_uFlags & PEFFECT_CONTINUOUS) != 0;
        if (m_fAge < m_pEffect->m_fDuration) {
            // One particle per update at most: with an interval of 0.1 and steps of 0.25 each
            // update emits one, and the timer lags behind the age.
            if (continuous && m_fNextEmit <= m_fAge) {
                Emit(ChooseType(), nullptr);
                m_fNextEmit += m_pEffect->m_fEmitInterval;
            }
        } else if (m_bLooping) {
            if (continuous && m_fNextEmit < m_fAge) {
                Emit(ChooseType(), nullptr);
                m_fNextEmit += m_pEffect->m_fEmitInterval;
            }
            // The next emission is an age, so it goes back together with the age. The overshoot is
            // not carried over: a cycle of 2 that ends at 2.03 restarts at 0.
            m_fNextEmit = m_pEffect->m_fEmitInterval;
            m_fAge = 0.0f;
        }
        // Particles made during this pass (spawns, morphs) start moving next update.
        const int32_t count = m_nParticleCnt;
        bool alive = false;
        for (int32_t i = 0; i < count; ++i) {
            RParticleInstance& p = m_aParticles[i];
            p.Update(dt, lightLevel, m_pEffect);
            m_fLowestPoint = std::min(m_fLowestPoint, p.GetLowestPoint());
        }
        // Counts up to the current number, not the one saved above, so a particle spawned by one
        // that died in this pass keeps the emitter alive.
        for (int32_t i = 0; i < m_nParticleCnt && !alive; ++i)
            alive = m_aParticles[i].IsLive();
        if (m_pVertexList)
            m_pVertexList->Unlock();
        m_bAlive = alive;
    }

    // The same object goes on with the next effect, and Start makes it active again within this
    // update. Past the LOD chain the effect becomes null and the emitter stays inactive.
    if (!m_bActive && m_pEffect->m_pMorph) {
        m_pEffect = RParticle::SelectLevel(m_pEffect->m_pMorph, GetWorldPosition());
        if (m_pEffect) {
            m_bLooping = (m_pEffect->m_uFlags & PEFFECT_LOOP) != 0;
            // Copied because Start clears m_vVelocity before it reads the argument; a pointer to
            // the member would deliver the cleared value.
            const RVector3 velocity = m_vVelocity;
            Start(nullptr, this, &velocity);
            Notify(ROBJ_EVENT_MORPHED, reinterpret_cast<intptr_t>(this));
        }
    }
}

// ---------------------------------------------------------------------------
// Drawing

void RParticleEmitter::DrawBatches()
{
    // 2500 billboards go out as 1024, 1024 and 452.
    for (int32_t first = 0; first < m_nBillboardCnt; first += PARTICLE_BILLBOARD_BATCH)
        g_pEngine->DrawBillboards(
            m_aBillboards + first, std::min(PARTICLE_BILLBOARD_BATCH, m_nBillboardCnt - first));
}

void RParticleEmitter::Draw(RCamera* camera, RDeferredList*)
{
    if (!m_bAlive || !m_pEffect)
        return;
    m_uFlags &= ~ROBJ_FLAG_DRAWN;
    if (!(m_uFlags & ROBJ_FLAG_VISIBLE))
        return;
    BEngine* engine = g_pEngine;
    if (!engine)
        return;
    UpdateTransform(false);
    // The positions written below are already in world space, so the engine gets a default
    // transform.
    engine->SetWorldTransform(RMatrix3(), RVector3());
    if (m_fRadius > 0.0f && !engine->CullSphere(GetWorldPosition(), m_fRadius)) {
        m_uFlags |= ROBJ_FLAG_CULLED;
        return;
    }
    // An effect wholly out of a camera's view (a smoke column astern, a
    // fire behind the eye) costs nothing to draw: the box round its live
    // particles, grown by the largest of them, is tested as a sphere.
    const RVector3& origin = GetWorldPosition();
    {
        RVector3 low, high;
        float largest = 0.0f;
        bool any = false;
        for (int32_t i = 0; i < m_nParticleCnt; ++i) {
            const RParticleInstance& p = m_aParticles[i];
            // Also keeps sea particles, whose billboard index is -1, away from the array access
            // below.
            if (!p.IsLive() || p.IsOnSea())
                continue;
            RVector3 at = p.m_vPosition;
            if (p.m_pType->m_uFlags & PTYPE_LOCAL)
                at += origin;
            const BBillboard& b = m_aBillboards[p.m_nBillboard];
            largest = std::max(largest, std::max(b.width, b.height));
            low = any ? RVector3(std::min(low.x, at.x), std::min(low.y, at.y), std::min(low.z, at.z)) : at;
            high
                = any ? RVector3(std::max(high.x, at.x), std::max(high.y, at.y), std::max(high.z, at.z)) : at;
            any = true;
        }
        if (any && camera) {
            const RVector3 centre = (low + high) * 0.5f;
            // Half the box diagonal plus the largest quad: a box from (0, 0, 0) to (6, 8, 0) with
            // quads up to 2 gives 5 + 2 = 7.
            const float radius = (high - centre).Length() + largest;
            if (!engine->CullSphere(centre, radius)) {
                m_uFlags |= ROBJ_FLAG_CULLED;
                return;
            }
        }
    }
    m_uFlags &= ~ROBJ_FLAG_CULLED;
    if (g_pREnviroMgr) {
        SelectLights();
        SetWaterClip();
    }
    if (m_uFlags & ROBJ_FLAG_NOTIFY)
        SendSceneMessage(this, ROBJ_MSG_BEFORE_DRAW);

    const bool points = IsPointEffect();
    if (m_pVertexList) {
        // The point list is refilled from empty on each draw.
        m_pVertexList->m_nCount = 0;
        m_pVertexList->Lock();
    }
    for (int32_t i = 0; i < m_nParticleCnt; ++i) {
        const RParticleInstance& p = m_aParticles[i];
        if (!p.IsLive() || p.IsOnSea()) // the sea draws its patches
            continue;
        BBillboard& b = m_aBillboards[p.m_nBillboard];
        // Update moves only the particle, so its billboard is brought into place here, with the
        // emitter's position added for local types.
        b.position = p.m_vPosition;
        if (p.m_pType->m_uFlags & PTYPE_LOCAL)
            b.position += origin;
        if (points && m_pVertexList)
            m_pVertexList->AddVertex(b.position, b.color);
    }
    if (m_pVertexList)
        m_pVertexList->Unlock();

    engine->SetLighting(false);
    engine->SetCullMode(BEngine::CULL_NONE);
    engine->SetFogEnable(true);
    if (m_pEffect->m_uFlags & PEFFECT_ALPHA) {
        engine->SetBlendMode(BEngine::SRC_ALPHA, BEngine::INVERSE_SRC_ALPHA);
        engine->SetAlphaBlendEnable(true);
        // Blended particles leave the depth buffer alone so that they do not hide one another;
        // writing is switched on again at the end.
        engine->SetZWriteDisable(true);
    }
    // Particles that reach below the far sea are cut at the water while the
    // camera is above it.
    if (g_pREnviroMgr)
        g_pREnviroMgr->SetWaterClip(this);
    else
        engine->EnableClipPlane(0, false);

    if (points) {
        engine->SetTexture(nullptr, 0);
        if (m_pVertexList)
            engine->DrawPointList(m_pVertexList, 0, m_pVertexList->m_nCount);
    } else {
        engine->SetTexture(m_pEffect->m_spImage.Get(), 0);
        // The quads carry their own sprite coordinates: whatever the last
        // material generated or transformed on this stage (the sea's
        // patches, its reflection) must not move them off the sprite.
        engine->SetTexCoordIndex(0, 0);
        engine->SetTexGen(0, 0);
        engine->SetTextureMatrix(nullptr, 0);
        engine->SetClampU(true, 0);
        engine->SetClampV(true, 0);
        engine->ApplyStage(0);
        DrawBatches();
    }
    engine->SetZWriteDisable(false);
}

// ---------------------------------------------------------------------------
// Scene hooks

void RParticleEmitter::RegisterSceneHooks()
{
    RScene::c_pSetScene = [](RRenderable* object, RScene* scene) {
        if (auto* emitter = dynamic_cast<RParticleEmitter*>(object))
            emitter->m_pScene = scene;
    };
    RScene::c_pIsActive = [](RRenderable* object) {
        // Other renderables count as active, so only emitters are reported as finished.
        auto* emitter = dynamic_cast<RParticleEmitter*>(object);
        return !emitter || emitter->m_bActive;
    };
    RScene::c_pHasOwner = [](RRenderable* object) {
        // IsObject is asked first because the static cast is valid only for an RObject.
        return object->IsObject() && static_cast<RObject*>(object)->m_pOwner != nullptr;
    };
}
