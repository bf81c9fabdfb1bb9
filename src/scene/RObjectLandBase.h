#pragma once

#include "scene/RObject.h"

class RParticleEmitter;
class SBase;
class SGeoPosition;
struct SHitRecord;

// Fires and smoke columns a land base keeps burning at once.
constexpr int LANDBASE_EFFECT_SLOTS = 4;

// The render object of a land-base model: destroyed buildings show their
// damaged look, and up to four fires and four smoke columns burn at them.
class RObjectLandBase : public RObject
{
public:
    RObjectLandBase(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library);
    ~RObjectLandBase() override;

    void Draw(RCamera* camera, RDeferredList* list) override; // 1
    void DrawAttached(RCamera* camera, RDeferredList* list) override; // 5
    // Land stands above the water: the above-water lights.
    void SelectLights() override; // 6
    // 8001 and 8002 from an effect: it leaves its slot.
    void HandleEvent(void* sender, int32_t id, intptr_t param) override; // 8
    virtual void UpdateNoticeTime(); // 9

    // The base it shows; buildings already destroyed show their damage.
    void AttachBase(SBase* base);
    // After a hit on building r.nBuilding (its model node given): a building
    // the base counts as destroyed shows its damage and may start to burn.
    void ApplyHitDamage(const SHitRecord& r, RObject* building);
    void StartFire(RObject* building);
    // Clears the slot that holds the effect: its index; m_nSmokeCnt when
    // neither holds it.
    int RemoveEffect(RObject* effect);

    // The model loader's root for land-base models.
    static RObject* CreateRoot(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library);

    SBase* m_pBase = nullptr;
    RParticleEmitter* m_aSmoke[LANDBASE_EFFECT_SLOTS] = {};
    int32_t m_nSmokeCnt = 0;
    RParticleEmitter* m_aFire[LANDBASE_EFFECT_SLOTS] = {};
    int32_t m_nFireCnt = 0;
    float m_fNoticeTime = 0.0f;

private:
    // An effect by name at the building, in the first free slot of the
    // table; false when none was made.
    bool StartEffect(const char* name, const SGeoPosition& where, RParticleEmitter** slots, int32_t* count);
};

// The switch under a building that shows its damaged look (mask 2).
RObject* FindDamageSwitch(RObject* building);
