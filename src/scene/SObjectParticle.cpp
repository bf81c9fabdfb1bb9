/*
 * Creates particle effects in the world, moves their emitters and clears up after them. Both
 * create methods find an effect by name, pick a level for the place where it will play, and start
 * one emitter chained to a new particle object. Update then hands the object's position and the
 * elapsed time to each emitter in the chain. When an emitter reports its destruction, HandleEvent
 * unlinks it, and the object goes with the last one. RegisterHooks connects all this to the world
 * and the units, which reach it through a creator, a shift callback and a scene adapter.
 */
#include "scene/SObjectParticle.h"

#include "engine/PLog.h"
#include "engine/RMatrix3.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/RShipObject.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

// What the units ask of the effects: effects they start, and whether their
// particle objects still play.
class ParticleUnitScene : public SUnitScene
{
public:
    // Returns the started emitter, or null when the effect or a level for its place is not found.
    // Without a render object to follow, the effect gets a particle object of its own; with one,
    // it gets only an emitter.
    void* AttachEffect(const char* name, const SGeoPosition& where, RObject* follow) override
    {
        if (!follow)
            return SObjectParticle::CreateEffect(name, &where, nullptr, nullptr);
        // An effect that rides on a render object follows it by attachment.
        RParticleEffect* effect = RParticle::FindEffect(name, nullptr);
        RParticleEffect* level
            = effect ? RParticle::SelectLevel(effect, follow->GetWorldPosition()) : nullptr;
        if (!level)
            return nullptr;
        RParticleEmitter* emitter = new RParticleEmitter(level);
        emitter->Start(follow, nullptr, nullptr);
        return emitter;
    }
    bool IsEmitterHeld(SObjectBase* particle) override
    {
        // The type is tested before the static_cast, which checks nothing itself. Null or an
        // object of another type gives false.
        return particle && particle->GetObjectType() == OBJ_TYPE_PARTICLE
            && static_cast<SObjectParticle*>(particle)->HasLoopingEmitter();
    }
    bool IsEmitterActive(SObjectBase* particle) override
    {
        return particle && particle->GetObjectType() == OBJ_TYPE_PARTICLE
            && static_cast<SObjectParticle*>(particle)->HasActiveEmitter();
    }
    void UpdateEffects(RObject* render) override
    {
        // The cast gives null for a render object that is not a ship, so such a call does nothing.
        if (RShipObject* ship = dynamic_cast<RShipObject*>(render))
            ship->UpdateEffects();
    }
    void RelocateWake(RObject* render) override
    {
        if (RShipObject* ship = dynamic_cast<RShipObject*>(render))
            ship->RelocateWake();
    }
};

// Static, because RegisterHooks hands its address to the units.
ParticleUnitScene g_unitScene;

// The emitter starts at its object's place, in the orientation given.
RParticleEmitter* StartEmitter(
    SObjectParticle* object, RParticleEffect* level, const RVector3* velocity, const RMatrix3* orientation)
{
    // AddEmitter comes before Start because it sets the emitter's position, and the owner and
    // matrix are also in place by then. A null orientation leaves the emitter's own matrix.
    RParticleEmitter* emitter = new RParticleEmitter(level);
    object->AddEmitter(emitter);
    emitter->m_pOwner = object;
    if (orientation)
        emitter->SetMatrix(*orientation);
    emitter->Start(nullptr, nullptr, velocity);
    return emitter;
}

} // namespace

SObjectParticle::SObjectParticle()
    : SObjectBase(1.0f, 1.0f)
{
    m_eType = OBJ_TYPE_PARTICLE;
    m_uFlags |= OBJ_FLAG_FREE;
}

SObjectParticle::~SObjectParticle()
{
    // The emitters play out in their scene without this object.
    Stop(true);
}

void SObjectParticle::Reserved(intptr_t) { }

RParticleEmitter* SObjectParticle::CreateEffect(
    const char* name, const SGeoPosition* position, const RVector3* velocity, const RMatrix3* orientation)
{
    RParticleEffect* effect = RParticle::FindEffect(name, nullptr);
    if (!effect)
        return nullptr;
    // The position has to be set before SelectLevel, which chooses by the object's place. Without
    // a world the object is not registered anywhere, but the emitter still starts.
    SObjectParticle* object = new SObjectParticle;
    if (position)
        object->SetGeoPosition(*position);
    RParticleEffect* level = RParticle::SelectLevel(effect, object->GetLocalPosition());
    if (!level) {
        delete object;
        return nullptr;
    }
    if (g_pWorld) {
        // A full object table would leave the effect with nobody to play it.
        g_pWorld->AddObject(object);
        if (g_pWorld->FindObjectIndex(object) < 0) {
            delete object;
            return nullptr;
        }
    }
    return StartEmitter(object, level, velocity, orientation);
}

RParticleEmitter* SObjectParticle::CreateAttachedEffect(const char* name, const RVector3* offset,
    const RVector3* velocity, SUnit* unit, const RMatrix3* orientation)
{
    SObject* body = unit ? unit->GetPhysicsObject() : nullptr;
    if (!body)
        return nullptr;
    SObjectParticle* object = new SObjectParticle;
    if (offset)
        object->SetLocalPosition(*offset);
    // The object joins the body before a level is chosen, so that the choice is made for its place
    // in the world and not for the bare offset. Failure below must therefore detach it again
    // before deleting it.
    body->AddParticleObject(object);
    object->SetUnit(unit);
    RParticleEffect* effect = RParticle::FindEffect(name, nullptr);
    // Makes GetWorldPosition work out the position from the new offset and body instead of
    // returning a stored one.
    object->m_bPositionDirty = true;
    RParticleEffect* level = effect ? RParticle::SelectLevel(effect, object->GetWorldPosition()) : nullptr;
    if (!level) {
        body->RemoveParticleObject(object);
        delete object;
        return nullptr;
    }
    RParticleEmitter* emitter = StartEmitter(object, level, velocity, orientation);
    // An effect with a light raises its unit to full physics, unless the masked bits already say
    // so.
    if (level->m_pLightEffect && (unit->GetControlFlags() & UNIT_CTRL_PHYSICS_MASK) != UNIT_CTRL_PHYSICS_FULL)
        unit->SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
    return emitter;
}

// Appends at the tail, so emitters update in the order they were added. Adding one twice only sets
// its position again.
void SObjectParticle::AddEmitter(RParticleEmitter* emitter)
{
    emitter->SetPosition(GetWorldPosition());
    // An emitter linked to itself would make each walk along the chain endless.
    if (emitter == emitter->m_pNextEmitter)
        FatalError(-1, "pParticle == pParticle->GetSiblingEngine()", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    RParticleEmitter** link = &m_pFirstEmitter;
    while (*link) {
        if (*link == emitter)
            return;
        link = &(*link)->m_pNextEmitter;
    }
    *link = emitter;
    emitter->m_pNextEmitter = nullptr;
}

void SObjectParticle::RemoveEmitter(RParticleEmitter* emitter)
{
    // Walking the links rather than the emitters lets the head be removed like any other. An
    // emitter not in the chain is left alone, and an emptied chain does not delete the object
    // here, unlike in HandleEvent.
    for (RParticleEmitter** link = &m_pFirstEmitter; *link; link = &(*link)->m_pNextEmitter)
        if (*link == emitter) {
            *link = emitter->m_pNextEmitter;
            emitter->m_pNextEmitter = nullptr;
            return;
        }
}

// Ends spawning without deleting any emitter. With forget false the chain stays, so Update goes on
// moving the particles already out; with forget true both sides drop their pointers, as the
// destructor needs, or the emitters would point at a dead object.
void SObjectParticle::Stop(bool forget)
{
    RParticleEmitter* next = nullptr;
    for (RParticleEmitter* e = m_pFirstEmitter; e; e = next) {
        next = e->m_pNextEmitter;
        e->m_bLooping = false;
        e->m_nSpawnsLeft = 0;
        if (forget) {
            e->m_pOwnerObject = nullptr;
            e->m_pOwner = nullptr;
            e->m_pNextEmitter = nullptr;
        }
    }
    if (forget)
        m_pFirstEmitter = nullptr;
}

bool SObjectParticle::HasLoopingEmitter() const
{
    for (RParticleEmitter* e = m_pFirstEmitter; e; e = e->m_pNextEmitter)
        if (e->IsLooping())
            return true;
    return false;
}

bool SObjectParticle::HasActiveEmitter() const
{
    for (RParticleEmitter* e = m_pFirstEmitter; e; e = e->m_pNextEmitter)
        if (e->IsActive())
            return true;
    return false;
}

float SObjectParticle::Update(bool)
{
    // The clock moves on even with no emitters, so one added later does not get the idle time as
    // its first step.
    const double now = CycleTime();
    const float elapsed = static_cast<float>(now - m_dLastUpdate);
    m_dLastUpdate = now;
    m_fLastStep = elapsed;
    if (!m_pFirstEmitter)
        return 0.0f;
    const RVector3 position = GetWorldPosition();
    RParticleEmitter* next = nullptr;
    for (RParticleEmitter* e = m_pFirstEmitter; e; e = next) {
        // Read before the update, in case the emitter unlinks itself during it.
        next = e->m_pNextEmitter;
        // Attached emitters take the parent's orientation at every update; those of a free object
        // keep the one they were started with.
        if (m_pParent)
            e->SetMatrix(m_pParent->GetWorldOrientation(true));
        e->SetPosition(position);
        e->UpdateTransform(true);
        e->Update(elapsed);
    }
    return 0.0f;
}

void SObjectParticle::UpdateLocal()
{
    // Whatever moved the origin, the particles left behind keep their place
    // in the world: they move back by the change of this object's position.
    const RVector3 old = m_vWorldPos;
    if (m_pParent)
        m_bPositionDirty = true;
    else
        SObjectBase::UpdateLocal();
    m_bPositionDirty = true;
    const RVector3 delta = GetWorldPosition() - old;
    for (RParticleEmitter* e = m_pFirstEmitter; e; e = e->m_pNextEmitter)
        e->ShiftParticles(delta);
}

void SObjectParticle::HandleEvent(void* sender, uint32_t id, intptr_t)
{
    if (id != static_cast<uint32_t>(ROBJ_EVENT_DESTROYED))
        return;
    // The sender is part way through its destruction: found by its address
    // (emitters derive from RObject alone), never cast.
    for (RParticleEmitter** link = &m_pFirstEmitter; *link; link = &(*link)->m_pNextEmitter)
        if (static_cast<void*>(*link) == sender) {
            *link = (*link)->m_pNextEmitter;
            break;
        }
    // Other emitters still need this object. Once the chain is empty, the object leaves the body
    // or world that lists it before deleting itself, so neither keeps a dead pointer, and nothing
    // may touch a member afterwards.
    if (m_pFirstEmitter)
        return;
    if (m_pUnit && m_pParent)
        m_pParent->RemoveParticleObject(this);
    else if (g_pWorld)
        g_pWorld->RemoveObject(this);
    delete this;
}

void SObjectParticle::RegisterHooks()
{
    SObjectBase::SetCreator(OBJ_TYPE_PARTICLE, [](uint32_t) -> SObjectBase* { return new SObjectParticle; });
    // The callback can be given objects of other types, so it tests the type before casting.
    SObject::SetParticleShifter([](SObjectBase* object, const RVector3& delta) {
        if (object->GetObjectType() != OBJ_TYPE_PARTICLE)
            return;
        for (RParticleEmitter* e = static_cast<SObjectParticle*>(object)->m_pFirstEmitter; e;
             e = e->m_pNextEmitter)
            e->ShiftParticles(delta);
    });
    SUnit::SetScene(&g_unitScene);
    RParticleEmitter::RegisterSceneHooks();
}
