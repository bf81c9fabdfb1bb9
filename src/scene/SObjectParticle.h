#pragma once

#include <cstdint>

#include "world/SObjectBase.h"

class RMatrix3;
class RParticleEmitter;
class SUnit;

// A simulated world object that carries particle effects in world time: it
// places its chain of emitters at its own position every update, so smoke,
// fire or a torpedo trail moves with the body it is attached to and a free
// explosion stays where it happened while the world origin shifts. The
// emitters belong to the scene that draws them; the object deletes itself
// with its last emitter.
class SObjectParticle : public SObjectBase
{
public:
    SObjectParticle();
    ~SObjectParticle() override;

    float Update(bool bForce) override;
    void UpdateLocal() override;
    void HandleEvent(void* sender, uint32_t id, intptr_t data) override;
    virtual void Reserved(intptr_t arg);

    // An effect at a geographic position; null when no effect has the name.
    static RParticleEmitter* CreateEffect(const char* name, const SGeoPosition* position,
        const RVector3* velocity, const RMatrix3* orientation);
    // An effect that follows the unit's body; offset is in the body's frame.
    static RParticleEmitter* CreateAttachedEffect(const char* name, const RVector3* offset,
        const RVector3* velocity, SUnit* unit, const RMatrix3* orientation);

    void AddEmitter(RParticleEmitter* emitter);
    void RemoveEmitter(RParticleEmitter* emitter);
    void Stop(bool forget);
    bool HasLoopingEmitter() const;
    bool HasActiveEmitter() const;
    RParticleEmitter* GetFirstEmitter() const { return m_pFirstEmitter; }

    // Makes the world, the units and the scenes know particle objects and
    // emitters (creator, origin shifts, unit effects, sorted-list hooks).
    static void RegisterHooks();

    RParticleEmitter* m_pFirstEmitter = nullptr;
};
