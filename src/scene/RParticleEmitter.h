#pragma once

#include <cstdint>

#include "engine/RVector3.h"
#include "render/BEngine.h"
#include "scene/RObject.h"
#include "scene/RParticleInstance.h"

class BVertexList;
class RLightObject;
class RParticleInstance;
class RParticleLight;
class RScene;
class SObjectParticle;
struct RParticleEffect;
struct RParticleType;

// Most quads handed to the engine in one DrawBillboards call: the engine's
// immediate vertex list holds 4096 vertices.
constexpr int32_t PARTICLE_BILLBOARD_BATCH = 1024;
// Below this depth an emitter takes the underwater light set.
constexpr float PARTICLE_UNDERWATER_DEPTH = -10.0f;

// The render object that plays one particle effect: it owns the effect's
// live particles and their billboards, emits while its cycle runs, spawns
// further emitters, morphs into the next effect and carries the effect's
// light. It lives in a scene's sorted list, which deletes it once inactive.
class RParticleEmitter : public RObject
{
public:
    explicit RParticleEmitter(RParticleEffect* effect);
    ~RParticleEmitter() override;

    void Draw(RCamera* camera, RDeferredList* list) override; // 1
    void Update(float dt) override; // 2
    bool IsObject() override; // 3
    void BindParts() override; // 4
    void SelectLights() override; // 6
    void SetWaterClip() override; // 7

    void Start(RObject* attachTarget, RParticleEmitter* source, const RVector3* velocity);
    void Stop();
    void Emit(RParticleType* type, RParticleInstance* source);
    void SetLight(RLightObject* light);
    void ShiftParticles(const RVector3& delta);
    RParticleType* ChooseType();

    // A particle in a given slot (the morph of the particle that was there).
    void EmitInto(RParticleInstance* slot, RParticleType* type, RParticleInstance* source);
    // A free billboard for a particle: its index, or -1.
    int32_t TakeBillboard();
    BBillboard& GetBillboard(int32_t index) { return m_aBillboards[index]; }
    // Drawn as points: asked for, or nothing to texture the quads with.
    bool IsPointEffect() const;
    // Sends a message to the owner render object, else to the attach target.
    void Notify(int32_t id, intptr_t data);

    RParticleEmitter* GetSiblingEngine() const { return m_pNextEmitter; }
    SObjectParticle* GetParticleObject() const;
    RParticleEffect* GetEffect() const { return m_pEffect; }
    int32_t GetParticleCount() const { return m_nParticleCnt; }
    RParticleInstance* GetParticle(int32_t i) const { return &m_aParticles[i]; }
    int32_t GetBillboardCount() const { return m_nBillboardCnt; }
    bool IsActive() const { return m_bActive; }
    bool IsAlive() const { return m_bAlive; }
    bool IsLooping() const { return m_bLooping; }

    // The scene hooks through which sorted lists know emitters.
    static void RegisterSceneHooks();

    BVertexList* m_pVertexList = nullptr;
    RParticleEffect* m_pEffect;
    RParticleInstance* m_aParticles = nullptr;
    int32_t m_nParticleCnt = 0;
    BBillboard* m_aBillboards = nullptr;
    int32_t m_nBillboardCnt = 0;
    int32_t m_nCapacity = 0;
    RVector3 m_vStartVelocity;
    RVector3 m_vVelocity;
    RObject* m_pAttachTarget = nullptr;
    RObject* m_pOwnerObject = nullptr;
    uint16_t m_uCycleIndex = 0;
    bool m_bLooping = false;
    bool m_bActive = true;
    bool m_bAlive = true;
    float m_fAge = 0.0f;
    float m_fNextEmit = 0.0f;
    float m_fNextSpawn = 0.0f;
    int32_t m_nSpawnsLeft = 0;
    float m_fLowestPoint = 0.0f;
    RScene* m_pScene = nullptr;
    RParticleEmitter* m_pNextEmitter = nullptr;
    RParticleLight* m_pLight = nullptr;

private:
    void Allocate(int32_t capacity);
    void SpawnEmitter();
    void DrawBatches();
};
