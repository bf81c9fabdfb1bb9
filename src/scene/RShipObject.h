#pragma once

#include <cstdint>

#include "engine/RBoundingBox.h"
#include "engine/RVector3.h"
#include "scene/RObject.h"
#include "world/SGeoPosition.h"

class RLightObject;
class RParticleEmitter;
class RSeaTerrain;
class SObject;
class SUnit;
struct RSeaPatch;
struct SHitRecord;

constexpr int32_t SHIP_SMOKE_POINTS = 4;
constexpr int32_t SHIP_CAVITATION_POINTS = 4;
constexpr int32_t SHIP_SECTIONS = 3;
constexpr int32_t SHIP_WAKE_SEGMENTS = 20;
// World seconds between two looks at the ship's fires, smoke and cavitation.
constexpr float SHIP_EFFECTS_INTERVAL = 15.0f;
// Time compressions at and beyond which the effects and the wake are not shown.
constexpr int32_t SHIP_EFFECTS_COMPRESSION = 32;
constexpr int32_t SHIP_WAKE_COMPRESSION = 8;
// Fine detail fades out over this many metres (alpha 1 - 0.0035 d).
constexpr float SHIP_DETAIL_FADE = 0.0035f;
// A ship the watch loses sight of stays in the picture this long (world
// seconds), and a ship comes into it or leaves it over this many.
constexpr float SHIP_SIGHT_HOLD = 30.0f;
constexpr float SHIP_SIGHT_FADE = 4.0f;

// One piece of the wake trail: a patch on the sea dropped at the stern that
// widens, lengthens and fades where it was dropped.
struct RWakeSegment
{
    SGeoPosition geo;
    RVector3 local;
    float heading = 0.0f;
    float width = 0.0f;
    float length = 0.0f;
    float alpha = 0.0f;
    float dropTime = 0.0f;
    bool active = false;
    RSeaPatch* patch = nullptr;
};

// What the size of a hull makes of its wake (metres): L is 1.75 beams, the
// widths and lengths grow from w0 x w1 to L x 2L, a segment is dropped every
// spacing metres.
struct RWakeMeasures
{
    float L = 0.0f;
    float w0 = 0.0f;
    float w1 = 0.0f;
    float spacing = 0.0f;
    float hullLength = 0.0f;
    float zMax = 0.0f; // where the hull ends

    static RWakeMeasures FromBox(const RBoundingBox& box);
    // Seconds a segment takes to reach full size, to fade, and to leave the
    // hull behind at a speed (m/s).
    static float GrowthTime(float speed);
    float FadeTime(float speed) const;
    float AlongsideTime(float speed) const;
};

// The root render object of a ship's model: besides drawing the model it
// shows what happens to the ship - damaged hull and deck sections, the hull
// number, funnel smoke while the engines run, fires and their smoke, a smoke
// screen, the cavitation of the player's screws, the light of its fires, fine
// detail fading with distance, the split draw at the water line and the wake.
// Sections are numbered 0 (bow) to 2 (stern) in code.
class RShipObject : public RObject
{
public:
    RShipObject(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library);
    ~RShipObject() override;

    void Draw(RCamera* camera, RDeferredList* list) override; // 1
    void BindParts() override; // 4
    void SelectLights() override; // 6
    void SetWaterClip() override; // 7
    void HandleEvent(void* sender, int32_t id, intptr_t param) override; // 8
    virtual void DrawSplitAtWater(RCamera* camera, RDeferredList* list); // 9
    virtual void UpdateEffects(); // 10
    virtual int32_t FindSmokePoints(); // 11
    virtual int32_t FindCavitationPoints(); // 12
    virtual void UpdateWakeVisibility(RCamera* camera); // 13

    // The hull number, three digits (0..999).
    void SetDesignation(int32_t number);
    // Damage at a body-frame point; a point above its section is lowered
    // onto the section's top for the caller.
    void ApplyDamage(RVector3& point, float amount);
    void ApplyHit(const SHitRecord& hit, RVector3& point);
    // Fire in section 0..2; the section, or -1 for none such.
    int32_t StartFire(int32_t section);
    void SetFires(const bool burning[SHIP_SECTIONS]);
    void StartSmokeScreen();
    void LendFireLight(RParticleEmitter* emitter);
    void SetCloseAttention(bool close);

    void UpdateFires();
    void UpdateSmoke();
    void UpdateCavitation();

    // The wake trail (RShipObjectWake.cpp).
    void UpdateWake();
    void RelocateWake();
    RWakeMeasures GetWakeMeasures() const;

    // The section of a body-frame point along the hull.
    int32_t SectionOf(float z) const;
    SObject* GetBody() const;
    SUnit* GetUnit() const;

    // The model loader's root for ship models.
    static RObject* CreateRoot(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library);

    RParticleEmitter* m_apSmoke[SHIP_SMOKE_POINTS] = {};
    RVector3 m_avSmokePoints[SHIP_SMOKE_POINTS];
    int32_t m_nSmokePointCnt = 0;
    RParticleEmitter* m_pSmokeScreen = nullptr;
    RParticleEmitter* m_apCavitation[SHIP_CAVITATION_POINTS] = {};
    RVector3 m_avCavitationPoints[SHIP_CAVITATION_POINTS];
    int32_t m_nCavitationPointCnt = 0;
    RParticleEmitter* m_pBillow = nullptr;
    RBoundingBox m_aSectionBoxes[SHIP_SECTIONS];
    RParticleEmitter* m_apFire[SHIP_SECTIONS] = {};
    float m_afSectionDamage[SHIP_SECTIONS] = {};
    RVector3 m_vDrawnPosition;
    RWakeSegment m_aWake[SHIP_WAKE_SEGMENTS];
    int32_t m_nLastWake = -1;
    int32_t m_nNextWake = 0;
    bool m_bWakeOn = true;
    bool m_bUnderwaterPass = false;
    int32_t m_nLightLent = 0;
    RLightObject* m_pFireLight = nullptr;
    RParticleEmitter* m_pLightHolder = nullptr;
    float m_fLastCheckTime = 0.0f;
    // How much of the ship the picture shows (0..1), with the world times
    // it was last sighted and last drawn; below 0 before its first draw.
    float m_fSightFade = -1.0f;
    float m_fLastSighted = 0.0f;
    float m_fLastFadeTime = 0.0f;
    // A former holder that stopped or whose light went out but may still
    // drive the fire light until it is deleted.
    RParticleEmitter* m_pLightUser = nullptr;

protected:
    // The effect at a body-frame point of the ship, announced to the game
    // and owned by the ship; null when none could be made.
    RParticleEmitter* StartEffect(const char* name, const RVector3& point);
    // Stops an effect the ship no longer wants and forgets it.
    static void StopEffect(RParticleEmitter*& slot);
    void ShowEffect(RParticleEmitter* emitter, bool shown);
    // Clears every slot that holds the emitter; true when one did.
    bool ForgetEffect(const void* emitter);
    // Takes the fire light from an emitter, which stops reporting here.
    void TakeLightBack(RParticleEmitter*& emitter);
    void MakeWakePatches();
    // Whether the patches still lie on the environment's sea; a view that
    // went with its sea took them along, and they are forgotten.
    bool WakePatchesValid();
    void RemoveWakePatches();
    void HideWake();
    void PlaceSegment(RWakeSegment& s);
    // The sight fade for this draw from the visible flag the game sets from
    // the watch's contacts.
    void UpdateSightFade(bool sighted);

    // While the split draw sets the water clip plane itself.
    bool m_bSplitDraw = false;
    // The sea the patches were taken from.
    RSeaTerrain* m_pWakeSea = nullptr;
};

// The sea the wake patches are laid on: the environment's, when there is one.
RSeaTerrain* WakeSea();
// World time, 0 without a world.
float ShipWorldTime();
