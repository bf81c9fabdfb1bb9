#pragma once

#include "scene/RShipObject.h"

// A boat's wake fades in and out over this many seconds as it surfaces and dives.
constexpr float SUB_WAKE_FADE_TIME = 4.0f;
// Caustics repeat every 32 m over the hull.
constexpr float SUB_CAUSTICS_REPEAT = 32.0f;

// The root render object of a submarine: a ship render object that knows
// whether its boat is surfaced. It fades its wake in and out, splits its
// draw at the water only while surfaced, has no funnel smoke, and lays the
// moving light of the waves over its hull while the camera is under water.
class RSubmarineObject : public RShipObject
{
public:
    RSubmarineObject(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library);
    ~RSubmarineObject() override;

    void Draw(RCamera* camera, RDeferredList* list) override; // 1
    void BindParts() override; // 4
    void SelectLights() override; // 6
    void DrawSplitAtWater(RCamera* camera, RDeferredList* list) override; // 9
    void UpdateEffects() override; // 10
    int32_t FindSmokePoints() override; // 11
    void UpdateWakeVisibility(RCamera* camera) override; // 13

    // The model loader's root for submarine models.
    static RObject* CreateRoot(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library);

    bool m_bSurfaced = true;
    bool m_bStateKnown = false;
    float m_fFadeOutStart = 0.0f;
    float m_fFadeInStart = 0.0f;
    // The caustics stage was laid over the model's materials.
    bool m_bCaustics = false;

private:
    void SetMaterialStages(int32_t count);
    // The share of the wake shown now (0..1), ending finished fades.
    float WakeFactor(float now);
};
