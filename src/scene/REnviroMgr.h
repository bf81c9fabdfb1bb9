#pragma once

#include <cstdint>
#include <vector>

#include "engine/RVector3.h"
#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "scene/REnviroHooks.h"

class RCamera;
class RCloudLayer;
class RCylinderLayer;
class RLandTerrain;
class RLightObject;
class RNode;
class RParticleEmitter;
class RSeaTerrain;
class SUnit;
class RMaterial;
class RMaterialLibrary;
class RSkyDome;
class RStarMesh;
class RViewport;
class BImage;
class PPath;
class RObject;
class RQuad;
class RScene;
class SObjectBase;
class UProfile;

// The lighting of one surrounding (above or under water): the direction
// the sun and moon light travels, their ambient colours and the fog.
struct RLightSet
{
    RVector3 sunDirection;
    RVector3 moonDirection;
    RVector3 sunAmbient;
    RVector3 moonAmbient;
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    float fogDensity = 0.0f;
    UColor fogColor;
};

// A burning star shell: its point light and its glare follow the shell.
struct RFlare
{
    RLightObject* light;
    RObject* object;
    SObjectBase* owner;
    float distanceSquared;
};

// The fog laid for each visibility class of the weather (0 clearest .. 8).
constexpr int32_t ENVIRO_FOG_ROWS = 9;
extern const float g_afFogDensity[ENVIRO_FOG_ROWS];
extern const float g_afFogStart[ENVIRO_FOG_ROWS]; // metres
// Where the fog ends; the sim draws the three clearest classes nearer, so the
// table can be changed and put back.
extern float g_afFogEnd[ENVIRO_FOG_ROWS]; // metres
void ResetEnviroFogTable();

// Colours of the sky and the lights through the day (0..255 for colours,
// 0..1 for light vectors).
extern const UColor g_cDayZenith, g_cTwilightZenith, g_cNightZenith;
extern const UColor g_cDayHorizon, g_cSunriseHorizon, g_cNightHorizon;
extern const UColor g_cDayCloud, g_cSunriseCloud, g_cNightCloud;
extern const UColor g_cSeaDome, g_cDeepWater;
extern const RVector3 g_vSunAmbient[3], g_vSunDiffuse[3], g_vSunSpecular[3]; // day, sunrise, night
extern const RVector3 g_vMoonAmbient, g_vMoonDiffuse, g_vMoonSpecular;
extern const RVector3 g_vDefaultAmbient, g_vDefaultDiffuse, g_vDefaultSpecular;
extern const RVector3 g_vUnderWaterLight;
extern const RVector3 g_vFlareAmbient, g_vFlareDiffuse;
extern const UColor g_cSkyTintClear, g_cSkyTintOvercast;

// The sky dome's radius: the half arc to the horizon of a layer 2000 m up
// on a 6,440 km earth (about 80 km).
float SkyDomeRadius();

// The render side of the environment of one 3D view: the sky dome, sun,
// moon and stars, the clouds, sea, land and rain, the sun, moon, default and
// bump lights, the two light sets the objects switch between, the fog of the
// weather's visibility, the water clip plane, the sea's reflection texture,
// star-shell flares and the light level the lookouts and effects ask for.
class REnviroMgr : public REnviroHooks
{
public:
    // Images, materials and the ocean model come from the texture folder.
    // The environment profile is the mission's scenario; without one the
    // visibility is 1. With noLand the view has no land terrain.
    REnviroMgr(RScene* scene, RCamera* camera, const PPath& textureFolder, UProfile* environment,
        bool noLand = false);
    ~REnviroMgr() override;

    REnviroMgr(const REnviroMgr&) = delete;
    REnviroMgr& operator=(const REnviroMgr&) = delete;

    // Every frame after the world step: sky, lights, fog, sea and rain for
    // the camera.
    void Update(RCamera* camera);
    // Renders the sea's reflection texture, at most once a simulated minute.
    void RenderReflection(RCamera* camera);
    // The world origin moved: the reflection camera, the scene's camera, the
    // sea and the land follow.
    void UpdateOrigin() override;

    // What the scene and the world ask of the view.
    void SelectLights(RObject* object) override;
    void SetWaterClip(RObject* object) override;
    // Particles are cut at the water when they reach below it over the far sea.
    void SetWaterClip(RParticleEmitter* emitter);
    void UpdateWaterPlane(RCamera* camera) override;
    float HiddenBelow(const RCamera* camera) override;
    void AddLandBase(RObject* object) override;
    void RemoveLandBase(RObject* object) override;
    RCamera* GetViewCamera() override { return m_pViewCamera; }
    float GetZoom() override { return m_fZoom; }

    void ApplyLightSet(const RLightSet& set);
    // 0 chooses by the camera: under water 2, else 1. Applies only a change.
    void SelectLightSet(int32_t set);

    void AddFlare(SObjectBase* owner);
    void RemoveFlare(SObjectBase* owner);
    // The scene and engine keep the sun and moon, when they had them, and
    // drop every other light.
    void ResetLights();
    // The nearest flares (at most the flare light limit) light the object.
    void AddNearbyLights(RObject* object);

    float GetLightLevel(const RVector3& position, bool linear) const;
    void SetLightLevel(const RVector3& ambient, const RVector3& diffuse);
    // Shows the phase cell of the moon texture (eight 66 x 66 cells, rows of three).
    void SetMoonPhase(float phase);

    RScene* m_pScene;
    TPtr<RMaterialLibrary> m_spMatLib;
    RSkyDome* m_pSkyDome = nullptr;
    TPtr<RNode> m_spOceanModel;
    TPtr<RMaterialLibrary> m_spOceanMaterials;
    RSeaTerrain* m_pSea = nullptr;
    RCloudLayer* m_pCloudLayer = nullptr;
    RLandTerrain* m_pLand = nullptr;
    RCylinderLayer* m_pRain = nullptr;
    RLightObject* m_pSunLight = nullptr;
    RQuad* m_pSunQuad = nullptr;
    RObject* m_pSunObject = nullptr;
    RLightObject* m_pMoonLight = nullptr;
    RQuad* m_pMoonQuad = nullptr;
    RObject* m_pMoonObject = nullptr;
    int32_t m_nMoonCell = -1;
    RLightObject* m_pDefaultLight = nullptr;
    RStarMesh* m_pStarMesh = nullptr;
    RObject* m_pStarObject = nullptr;
    RMaterial* m_pStarMaterial = nullptr;
    bool m_bEnabled = true;
    bool m_bForcedUnderWater = false;
    RLightObject* m_pBumpLight = nullptr;
    RQuad* m_pFlareQuad = nullptr;
    SUnit* m_pFocusUnit = nullptr; // the sea follows it; may be null
    RVector3 m_vFocusPosition;
    double m_dFocusLongitude = 0.0;
    double m_dFocusLatitude = 0.0;
    float m_afWaterPlane[4] = { 0.0f, 1.0f, 0.0f, 0.0f }; // in the camera's frame
    float m_fDayFactor = 1.0f;
    float m_fLightLevelShaped = 1.0f;
    float m_fLightLevel = 1.0f;
    bool m_bCameraUnderWater = false;
    bool m_bPerObjectLightSets = false;
    int32_t m_nLightSet = 0;
    RLightSet m_LightSet1;
    RLightSet m_LightSet2;
    RCamera* m_pReflectionCamera = nullptr;
    RViewport* m_pReflectionViewport = nullptr;
    TPtr<BImage> m_spReflectionImage;
    float m_fNextReflection = -1.0f;
    TPtr<BImage> m_spSpotImg; // the sun's glint laid over a flat reflection
    RMaterial* m_pReflectionMaterial = nullptr;
    // Points the scene's bump light at the sun or moon each frame; set from
    // the normal-map detail switch when the view is built.
    int32_t m_nBumpLightFlag = 0;
    UColor m_cSkyTint;
    int32_t m_nVisibility = 1;
    float m_fFogDensity = 0.0f;
    float m_fFogStart = 0.0f;
    float m_fFogEnd = 0.0f;
    float m_fFlareRadiusSquared = 2250000.0f;
    RMaterial* m_pWakeMaterial = nullptr;
    RVector3 m_vDayWake; // the wake's own glow by day (0..1)
    RVector3 m_vNightWake;
    BImage* m_pUnderWaterImage = nullptr;
    RMaterial* m_pUnderWaterMaterial = nullptr;
    float m_fNextAnimation = 0.0f;
    float m_fAnimationPeriod = 0.0625f;
    std::vector<RFlare> m_aFlares;
    int32_t m_nFlareLightLimit = 2;
    // The view camera of the last update and its zoom (below 1 zoomed in).
    RCamera* m_pViewCamera = nullptr;
    float m_fZoom = 1.0f;
    // Land-base models of the world, drawn with the scene's objects.
    std::vector<RObject*> m_aLandBases;

private:
    RFlare* FindFlare(SObjectBase* owner);
    // The clock of the under-water animation: the world's time, else the time of day.
    static float SimTime();
    void UpdateSky(RCamera* camera);
    void RenderReflectionPass(RCamera* camera, bool cube);
};

extern REnviroMgr* g_pREnviroMgr;
extern RLightObject* g_pSunLight;
extern RLightObject* g_pMoonLight;
