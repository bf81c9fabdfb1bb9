// The environment's lights, fog, light sets, flares and light level.
#include "scene/REnviroMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UProfile.h"
#include "render/BDeviceLinks.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "render/BTextureStage.h"
#include "scene/RCamera.h"
#include "scene/RCloudLayer.h"
#include "scene/RCylinderLayer.h"
#include "scene/RGeometry.h"
#include "scene/RIndexMesh.h"
#include "scene/RLandTerrain.h"
#include "scene/RLightObject.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "scene/RScene.h"
#include "scene/RSeaTerrain.h"
#include "scene/RSkyDome.h"
#include "scene/RStarMesh.h"
#include "scene/RViewport.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

// Builds and tears down the sky, sea, land, rain and lights of one 3D view, and switches its sun,
// moon and fog between an above-water and an under-water set. The constructor fills one material
// library, hands the far objects to the scene, and only at the end publishes the view through
// g_pREnviroMgr and REnviroHooks; the destructor withdraws these links before freeing what they
// point to. Star shells live in m_aFlares: AddNearbyLights turns the closest into real lights for
// an object, after ResetLights has cleared those of the previous one, and GetLightLevel reads the
// same list to judge brightness at a point.
REnviroMgr* g_pREnviroMgr = nullptr;
RLightObject* g_pSunLight = nullptr;
RLightObject* g_pMoonLight = nullptr;

const float g_afFogDensity[ENVIRO_FOG_ROWS] = { 0.04f, 0.08f, 0.15f, 0.3f, 0.6f, 1.2f, 2.4f, 4.8f, 9.6f };
// Thick fog begins almost at the eye: from class 4 on the start stays at 10 m and only the end and
// the density change.
const float g_afFogStart[ENVIRO_FOG_ROWS] = { 12000, 6000, 3000, 1500, 10, 10, 10, 10, 10 };
namespace {
// The values ResetEnviroFogTable puts back. They must match the initial values of g_afFogEnd, or a
// reset would leave a different table from the one at start-up.
const float c_afFogEndDefault[ENVIRO_FOG_ROWS] = { 140000, 50000, 20000, 9000, 6500, 4000, 2000, 1000, 500 };
}
float g_afFogEnd[ENVIRO_FOG_ROWS] = { 140000, 50000, 20000, 9000, 6500, 4000, 2000, 1000, 500 };

// The constructor copies its row out of the table, so a view starts with whatever the table holds
// when it is built. Change or reset the table before that.
void ResetEnviroFogTable()
{
    for (int32_t i = 0; i < ENVIRO_FOG_ROWS; ++i)
        g_afFogEnd[i] = c_afFogEndDefault[i];
}

const UColor g_cDayZenith(0x80, 0xC0, 0xF0, 0xFF);
const UColor g_cTwilightZenith(0xA0, 0xB0, 0xE0, 0xFF);
const UColor g_cNightZenith(0x00, 0x08, 0x18, 0xFF);
// Serves as the dome's horizon ring and as the first fog colour, so distant things fade into the
// sky behind them without a visible edge.
const UColor g_cDayHorizon(0xD0, 0xE0, 0xF0, 0xFF);
const UColor g_cSunriseHorizon(0xD0, 0x90, 0x40, 0xFF);
const UColor g_cNightHorizon(0x05, 0x10, 0x18, 0xFF);
const UColor g_cDayCloud(0xFF, 0xFF, 0xFF, 0xFF);
const UColor g_cSunriseCloud(0xFF, 0xF0, 0xF0, 0xFF);
const UColor g_cNightCloud(0x10, 0x20, 0x30, 0xFF);
// Colours both the lower half of the dome and the under-water fog. Keep it shared, so that the
// murk and the background behind it agree.
const UColor g_cSeaDome(0x00, 0x60, 0x84, 0xFF);
const UColor g_cDeepWater(0x00, 0x14, 0x1E, 0xFF);
const RVector3 g_vSunAmbient[3]
    = { RVector3(0.15f, 0.15f, 0.15f), RVector3(0.1f, 0.05f, 0.01f), RVector3(0.05f, 0.05f, 0.05f) };
const RVector3 g_vSunDiffuse[3]
    = { RVector3(0.9f, 0.9f, 0.9f), RVector3(0.9f, 0.5f, 0.3f), RVector3(0.025f, 0.025f, 0.05f) };
const RVector3 g_vSunSpecular[3] = { RVector3(1, 1, 1), RVector3(1, 0.6f, 0.3f), RVector3(0, 0, 0) };
const RVector3 g_vMoonAmbient(0.05f, 0.05f, 0.05f);
const RVector3 g_vMoonDiffuse(0.1f, 0.2f, 0.2f);
const RVector3 g_vMoonSpecular(0.8f, 0.8f, 0.8f);
const RVector3 g_vDefaultAmbient(0.05f, 0.05f, 0.05f);
const RVector3 g_vDefaultDiffuse(0.025f, 0.025f, 0.05f);
const RVector3 g_vDefaultSpecular(0, 0, 0);
// Sun and moon share this ambient in the under-water set, where both also point straight down.
const RVector3 g_vUnderWaterLight(0.1f, 0.1f, 0.1f);
const RVector3 g_vFlareAmbient(0.3f, 0.3f, 0.3f);
const RVector3 g_vFlareDiffuse(0.6f, 0.6f, 0.7f);
const UColor g_cSkyTintClear(0x12, 0x1E, 0x46, 0xFF);
const UColor g_cSkyTintOvercast(0x1E, 0x1E, 0x32, 0xFF);

// 3220000 is half the earth radius of 6440000, so the angle to the horizon times it gives half the
// arc: acos(6440/6442) is about 0.0249 rad, which makes about 80.2 km. The ratio is very close to
// 1, so the sum is done in double and narrowed only at the end.
float SkyDomeRadius()
{
    return static_cast<float>(std::acos(6440000.0 / (6440000.0 + 2000.0)) * 3220000.0);
}

namespace {

constexpr float SUN_RANGE = 100000000.0f;
constexpr float FLARE_RANGE = 1500.0f;
constexpr int32_t ENVIRO_MATERIALS = 24;

float Luminance(const RVector3& v)
{
    return 0.3f * (v.x + v.z) + 0.4f * v.y;
}

// The light belongs to the caller and is not yet in the scene or the engine. A null name leaves it
// unnamed, as for the bump light.
RLightObject* MakeLight(int32_t type, const RVector3& a, const RVector3& d, const RVector3& s, float range,
    const char* name, const RVector3& direction)
{
    RLightObject* light = new RLightObject(type, a, d, s, range);
    if (name)
        light->SetName(name);
    light->SetDirection(direction);
    return light;
}

} // namespace

// Gives 0 when neither the world nor the simulation environment exists, so the view can also be
// built without a simulation.
float REnviroMgr::SimTime()
{
    if (g_pWorld)
        return g_pWorld->GetTime();
    return g_pEnviroMgr ? g_pEnviroMgr->m_fTimeOfDay : 0.0f;
}

REnviroMgr::REnviroMgr(
    RScene* scene, RCamera* camera, const PPath& textureFolder, UProfile* environment, bool noLand)
    : m_pScene(scene)
    , m_pViewCamera(camera)
{
    // Every image below is read from the texture folder; the folder other
    // loads expect comes back at the end.
    const PPath savedFolder = g_pathCurrent;
    // g_pathCurrent is global, so a new early return from this constructor would have to restore
    // it too.
    g_pathCurrent = textureFolder;
    m_aFlares.reserve(16);
    m_spMatLib = new RMaterialLibrary(ENVIRO_MATERIALS);

    // The weather's visibility picks the fog.
    int visibility = 1;
    if (environment)
        environment->GetInt("WEATHER", "Visibility", &visibility, 1);
    // Clamped because it indexes the three fog tables: a profile value of 12 becomes 8, and -1
    // becomes 0. The default of 1 gives a start of 6000 m and, with the table unchanged, an end of
    // 50000 m.
    m_nVisibility = std::clamp(visibility, 0, ENVIRO_FOG_ROWS - 1);
    m_fFogStart = g_afFogStart[m_nVisibility];
    m_fFogEnd = g_afFogEnd[m_nVisibility];
    m_fFogDensity = g_afFogDensity[m_nVisibility];
    if (g_pEngine) {
        g_pEngine->SetFogMode(BEngine::FOG_LINEAR);
        if (g_pEngine->m_bLODFog) {
            g_pEngine->SetFogColor(&g_cDayHorizon);
            g_pEngine->SetFogRange(m_fFogStart, m_fFogEnd);
            g_pEngine->SetFogDensity(m_fFogDensity);
            g_pEngine->SetFogEnable(true);
        }
    }

    // Normalized to about (0.707, -0.707, 0). The sun, moon and bump lights start with this
    // slanting downward direction.
    RVector3 slant(1, -1, 0);
    slant.Normalize();
    m_pSunLight = MakeLight(RLIGHT_DIRECTIONAL, g_vSunAmbient[0], g_vSunDiffuse[0], g_vSunSpecular[0],
        SUN_RANGE, "SunLight", slant);
    // Only the sun joins the scene here; the moon, default and bump lights are created but not
    // added. ResetLights relies on asking the scene which of sun and moon it holds.
    if (m_pScene)
        m_pScene->AddLight(m_pSunLight);
    // A borrowed pointer for other code. The destructor clears it only if it still names this
    // view's light, so a newer view's light is left alone.
    g_pSunLight = m_pSunLight;
    m_pMoonLight = MakeLight(
        RLIGHT_DIRECTIONAL, g_vMoonAmbient, g_vMoonDiffuse, g_vMoonSpecular, SUN_RANGE, "MoonLight", slant);
    g_pMoonLight = m_pMoonLight;
    m_pDefaultLight = MakeLight(RLIGHT_DIRECTIONAL, g_vDefaultAmbient, g_vDefaultDiffuse, g_vDefaultSpecular,
        SUN_RANGE, "DefaultLight", RVector3(0, -1, 0));
    m_pBumpLight = MakeLight(RLIGHT_DIRECTIONAL, RVector3(0, 0, 0), RVector3(0, 0, 0.1f),
        RVector3(0.8f, 0.8f, 0.8f), SUN_RANGE, nullptr, slant);
    // Normal maps follow the sun and moon when the detail setting has them.
    m_nBumpLightFlag = g_pEngine && g_pEngine->m_bLODNormalMap ? 1 : 0;

    // Above water the fog of the visibility; under water a short murky one.
    m_LightSet1.sunDirection = m_LightSet1.moonDirection = slant;
    m_LightSet1.sunAmbient = g_vSunAmbient[0];
    m_LightSet1.moonAmbient = g_vMoonAmbient;
    m_LightSet1.fogStart = m_fFogStart;
    m_LightSet1.fogEnd = m_fFogEnd;
    m_LightSet1.fogDensity = m_fFogDensity;
    m_LightSet1.fogColor = g_cDayHorizon;
    m_LightSet2.sunDirection = m_LightSet2.moonDirection = RVector3(0, -1, 0);
    m_LightSet2.sunAmbient = m_LightSet2.moonAmbient = g_vUnderWaterLight;
    m_LightSet2.fogStart = 1.0f;
    m_LightSet2.fogEnd = 100.0f;
    m_LightSet2.fogDensity = 10.0f;
    m_LightSet2.fogColor = g_cSeaDome;

    // The camera of the sea's reflection: a very wide view straight up from
    // just above the water.
    m_pReflectionCamera = new RCamera();
    m_pReflectionCamera->SetRange(10.0f, 16384.0f);
    // 3.054326 rad is 175 degrees, just short of the 180 at which a flat projection breaks down. A
    // cube map replaces it below with 90 degrees.
    m_pReflectionCamera->m_fFieldOfView = 3.054326f;
    m_pReflectionCamera->m_fAspect = 1.0f;
    m_pReflectionCamera->m_fDistanceDivisor = 1.0f;
    m_pReflectionCamera->m_fFactor = 1.0f;
    m_pReflectionCamera->SetPosition(RVector3(0, 10, -120));
    m_pReflectionCamera->m_pTransform->SetAngles(RVector3(-1.5707963f, 0, 0));
    m_pReflectionCamera->Update();
    m_spSpotImg = g_pEngine ? g_pEngine->LoadImage(&textureFolder, "Spot", LIGHT_MAP, 0, 0, 0) : nullptr;
    if (!m_spSpotImg)
        FatalError(-1, "m_spSpotImg == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_fNextReflection = g_pEnviroMgr ? g_pEnviroMgr->m_fTimeOfDay : -1.0f;

    // The sky: zenith blue over the pale horizon, the sea's colour below.
    m_cSkyTint = g_cSkyTintClear;
    const UColor red(255, 0, 0, 255);
    const int32_t sky = m_spMatLib->AddMaterial("Sky", nullptr, 0, &red, MATERIAL_GOURAUD);
    const float radius = SkyDomeRadius();
    m_pSkyDome = new RSkyDome(m_spMatLib.Get(), sky, radius, 16, 4, false);
    if (m_pScene) {
        m_pScene->AddFarObject(m_pSkyDome);
        // Puts the far limit 4 km beyond the dome, about 84.2 km in all, so that the dome is not
        // cut off by it.
        m_pScene->m_fFarOverride = radius + 4000.0f;
    }
    m_pSkyDome->SetColor(&g_cDayZenith, false);
    m_pSkyDome->SetColor(&g_cSeaDome, true);
    m_pSkyDome->SetRingColor(&g_cDayHorizon, false);
    m_pSkyDome->SetRingColor(&g_cSeaDome, true);
    m_spMatLib->GetMaterial(sky)->m_uFlags |= MATERIAL_VERTEX_DIFFUSE | MATERIAL_CHANGED;

    // The sun and moon are billboards far out along their directions.
    const bool sixteen = g_pEngine && g_pEngine->m_nDepth == 16;
    const int32_t sun = m_spMatLib->AddMaterial("Sun", sixteen ? "16Sun" : "Sun", 16, nullptr, 0x10);
    BTextureStage* sunStage = m_spMatLib->GetMaterial(sun)->GetStage(0);
    if (!sunStage || !sunStage->GetImage())
        FatalError(-1, "Sun texture not found.", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    sunStage->m_uFlags |= STAGE_MIN_LINEAR | STAGE_MAG_LINEAR;
    m_pSunQuad = new RQuad(4000.0f, 4000.0f, sun);
    m_pSunQuad->SetFacing(0);
    m_pSunObject = new RObject(ROBJ_FREE, m_pSunQuad, m_spMatLib);
    m_pSunObject->SetPosition(RVector3(-5100, 0, 0));
    m_pSunObject->m_uFlags &= ~ROBJ_FLAG_NODE;
    if (m_pScene)
        m_pScene->AddFarObject(m_pSunObject);

    const int32_t moon = m_spMatLib->AddMaterial("Moon", "Moon", 16, nullptr, 0x10);
    m_pMoonQuad = new RQuad(200.0f, 200.0f, moon);
    m_pMoonQuad->SetFacing(0);
    // Must follow the creation of m_pMoonQuad, because SetMoonPhase writes into its billboard.
    // Without a simulation environment the quad keeps its initial texture coordinates and
    // m_nMoonCell stays -1.
    if (g_pEnviroMgr)
        SetMoonPhase(static_cast<float>(g_pEnviroMgr->m_fMoonPhase));
    m_pMoonObject = new RObject(ROBJ_FREE, m_pMoonQuad, m_spMatLib);
    m_pMoonObject->SetPosition(RVector3(-5000, 0, 0));
    m_pMoonObject->m_uFlags &= ~ROBJ_FLAG_NODE;
    if (m_pScene)
        m_pScene->AddFarObject(m_pMoonObject);

    // The stars: white points the simulation environment places.
    const UColor white(255, 255, 255, 255);
    const int32_t star = m_spMatLib->AddMaterial("Star", nullptr, 0, &white, 0);
    m_pStarMaterial = m_spMatLib->GetMaterial(star);
    m_pStarMesh = new RStarMesh(STAR_CATALOGUE_SIZE);
    m_pStarMesh->m_nMaterial = star;
    m_pStarObject = new RObject(ROBJ_TRANSFORM, m_pStarMesh, m_spMatLib);
    // Lent to the simulation environment, not given: the mesh stays owned here, and the destructor
    // withdraws the pointer before deleting it.
    if (g_pEnviroMgr)
        g_pEnviroMgr->m_pStarList = m_pStarMesh;
    if (m_pScene)
        m_pScene->AddFarObject(m_pStarObject);

    // The cloud ceiling, and a bank of cloud over every cloudy front.
    m_pCloudLayer = new RCloudLayer(2000.0f);
    if (m_pScene)
        m_pScene->AddFarObject(m_pCloudLayer);
    if (g_pEnviroMgr)
        for (int i = 0; i < std::clamp(g_pEnviroMgr->m_nFrontCount, 0, ENVIRO_FRONT_MAX); ++i) {
            SWeatherFront& front = g_pEnviroMgr->m_aFronts[i];
            if (front.nCloudType == CLOUD_CLEAR)
                continue;
            // One byte longer than the field and zero-filled, so an id that uses every character
            // of szCloudId still ends in a null.
            char name[sizeof front.szCloudId + 1] = {};
            std::memcpy(name, front.szCloudId, sizeof front.szCloudId);
            // Front sizes count units of 2000 m: a size of 5 becomes a bank 10000 m wide.
            RCloudField* bank
                = m_pCloudLayer->AddField(textureFolder, name, front.bTransparent, front.bContinuous,
                    static_cast<float>(front.nSizeX) * 2000.0f, static_cast<float>(front.nSizeY) * 2000.0f);
            if (!bank)
                continue;
            // The local coordinates are brought up to date before X and Z are read, as the bank is
            // placed relative to the current world origin.
            front.location.UpdateLocal();
            bank->SetCentre(RVector3(
                static_cast<float>(front.location.GetX()), 0.0f, static_cast<float>(front.location.GetZ())));
            // The front only borrows the bank, which the cloud layer owns; hence the destructor
            // nulls it before the layer is deleted.
            front.pCloudLayer = bank;
        }

    // The sea's materials. The water's environment stage (or its next
    // pass's) is the texture the reflection is rendered into.
    RMaterial* water = m_spMatLib->GetMaterial(m_spMatLib->LoadMaterial(textureFolder, "Water"));
    water->m_uFlags |= MATERIAL_VERTEX_DIFFUSE | MATERIAL_CHANGED;
    // The first pass with a textured environment stage wins; once m_pReflectionMaterial is set,
    // the second is passed over. The next pass may be null. With no match there is no reflection
    // image and no reflection viewport.
    for (RMaterial* m : { water, water->m_pNextPass }) {
        const int32_t stage = m ? m->FindEnviroStage() : -1;
        if (stage != -1 && m->GetTexture(stage) && !m_pReflectionMaterial) {
            m_pReflectionMaterial = m;
            m_spReflectionImage = m->GetTexture(stage);
        }
    }
    // These two are static defaults shared by every vertex mesh. They are changed only for loading
    // the ocean model and must be put back right after it, or later meshes would be built with the
    // sea's layout.
    const uint32_t savedFormat = RVertexMesh::c_uDefaultFormat;
    const int32_t savedTexSets = RVertexMesh::c_nTexSetCount;
    if (BImage* image = m_spReflectionImage.Get()) {
        if (image->m_eUse == CUBIC_MAP) {
            // 90 degrees with a square aspect covers exactly one cube face, so six such views meet
            // edge to edge.
            m_pReflectionCamera->m_fFieldOfView = 1.5707963f;
            m_pReflectionCamera->m_fAspect = 1.0f;
            RVertexMesh::c_uDefaultFormat = 0x11;
        }
        // Covers the whole image, so the reflection is drawn at the texture's own size.
        m_pReflectionViewport = new RViewport(URect { 0, 0, image->m_nWidth, image->m_nHeight });
    }
    m_pUnderWaterMaterial = m_spMatLib->GetMaterial(m_spMatLib->LoadMaterial(textureFolder, "Underwater"));
    m_pUnderWaterImage = m_pUnderWaterMaterial->GetTexture(1);
    // A sixteenth of a second between animation steps. The next step is timed on the SimTime
    // clock, so compare it with that clock only.
    m_fAnimationPeriod = 0.0625f;
    m_fNextAnimation = SimTime() + m_fAnimationPeriod;

    // The sea: the ocean grid model, its near part on the waves. Its third
    // texture set carries the glitter, apart from the reflection's.
    RVertexMesh::c_nTexSetCount = 3;
    m_spOceanModel = RNode::LoadModel(textureFolder, "OCEANGRID_TRI", m_spOceanMaterials, nullptr);
    RVertexMesh::c_uDefaultFormat = savedFormat;
    RVertexMesh::c_nTexSetCount = savedTexSets;
    RNode* geoNode = m_spOceanModel ? m_spOceanModel->FindNode("g1") : nullptr;
    if (!geoNode)
        FatalError(-1, "pGeoNode == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // The cast gives null when the node has no geometry or one of another type, and both are
    // fatal, as the sea cannot be built without this mesh. The mesh comes from the ocean model, so
    // m_pSea has to be deleted before that model is released.
    RIndexMesh* seaMesh = dynamic_cast<RIndexMesh*>(geoNode->GetGeometry());
    if (!seaMesh)
        FatalError(-1, "pSeaMesh == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_pSea = new RSeaTerrain(
        this, seaMesh, m_spMatLib.Get(), m_spMatLib->FindIndex("Water"), m_spMatLib->FindIndex("Underwater"));
    m_pSea->SetReflectionImage(m_spReflectionImage.Get());
    if (m_pScene)
        m_pScene->AddFarObject(m_pSea);

    // Land and sea floor, then the four rain strengths, in consecutive entries.
    const UColor grey(0xC0, 0xC0, 0xC0, 0xFF);
    for (const char* name : { "Land", "Land2", "Land3", "Land4" }) {
        RMaterial* land = m_spMatLib->GetMaterial(m_spMatLib->AddMaterial(name, name, 3, &grey, 0x424F));
        land->m_cAmbient = white;
    }
    const int32_t seaFloor = m_spMatLib->AddMaterial("SeaFloor", "SeaFloor", 3, nullptr, 0x24F);
    if (!noLand) {
        m_pLand = new RLandTerrain(m_spMatLib.Get(), m_spMatLib->FindIndex("Land"), seaFloor, RVector3());
        // Lets the simulation ask this terrain for land heights. With noLand the pointer is not
        // touched here and m_pLand stays null.
        SEnviroMgr::s_pLandHeight = m_pLand;
        if (m_pScene)
            m_pScene->AddFarObject(m_pLand);
    }
    // Only the index of Rain1 is passed on, so the four materials must be added one after another
    // with nothing in between.
    int32_t rain1 = -1;
    for (const char* name : { "Rain1", "Rain2", "Rain3", "Rain4" }) {
        const int32_t index = m_spMatLib->AddMaterial(name, name, 5, nullptr, 0x614);
        if (rain1 < 0)
            rain1 = index;
        // Clearing the linear filters leaves nearest-texel sampling, which keeps the thin streaks
        // from being smeared.
        if (BTextureStage* stage = m_spMatLib->GetMaterial(index)->GetStage(0))
            stage->m_uFlags &= ~(STAGE_MIN_LINEAR | STAGE_MAG_LINEAR);
    }
    // Three layers, well within the CYLINDER_LAYER_MAX of 8 that the class has room for.
    m_pRain = new RCylinderLayer(m_spMatLib.Get(), rain1, 12.0f, 4.0f, 100.0f, 80.0f, 16, 3);
    if (m_pScene)
        m_pScene->AddFarObject(m_pRain);

    // One glare quad shared by every flare.
    const int32_t flare = m_spMatLib->AddMaterial("Flare", "Flare", 16, nullptr, 0x10);
    m_pFlareQuad = new RQuad(50.0f, 50.0f, flare);
    m_pFlareQuad->SetFacing(0);

    // Wakes glow a little by day and not at all at night.
    m_pWakeMaterial = m_spMatLib->GetMaterial(m_spMatLib->LoadMaterial(textureFolder, "WakeTrail"));
    m_pWakeMaterial->m_uFlags |= MATERIAL_NO_ZWRITE | MATERIAL_CHANGED;
    const UColor& glow = m_pWakeMaterial->m_cEmissive;
    // The wake material's own emissive colour is brought from 0..255 to 0..1 and kept, so the day
    // glow can be found again after the material has been changed.
    m_vDayWake = RVector3(static_cast<float>(glow.GetRed()) / 255.0f,
        static_cast<float>(glow.GetGreen()) / 255.0f, static_cast<float>(glow.GetBlue()) / 255.0f);
    m_vNightWake = RVector3(0, 0, 0);
    g_pathCurrent = savedFolder;

    // The first update runs before the view is published, so other code does not reach it through
    // the global or the hooks until its sky and lights have been set. The texture folder has been
    // restored by then as well.
    if (camera)
        Update(camera);
    g_pREnviroMgr = this;
    REnviroHooks::Install(this);

    // Ships, boats and aircraft bind the parts of their models to this view.
    if (g_pWorld)
        for (int i = 0; i < WORLD_UNIT_MAX; ++i) {
            SUnit* unit = g_pWorld->GetUnit(i);
            const uint32_t category = unit ? unit->GetCategory() & UNIT_CAT_MASK : 0;
            if (category != UNIT_CAT_SHIP && category != UNIT_CAT_SUBMARINE && category != UNIT_CAT_AIRCRAFT)
                continue;
            SObject* body = unit->GetPhysicsObject();
            RObject* obj = body ? body->GetRenderObject() : nullptr;
            if (!obj)
                FatalError(-1, "pObj == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
            obj->BindParts();
        }
}

REnviroMgr::~REnviroMgr()
{
    // Uninstalled first, so no hook call reaches a half-destroyed view, and only if this view is
    // still the installed one.
    if (REnviroHooks::Get() == this)
        REnviroHooks::Install(nullptr);
    if (m_pScene)
        for (RObject* base : m_aLandBases)
            m_pScene->RemoveObject(base);
    // The fronts forget their cloud banks before the layer that owns them goes.
    if (g_pEnviroMgr)
        for (SWeatherFront& front : g_pEnviroMgr->m_aFronts)
            front.pCloudLayer = nullptr;
    if (SEnviroMgr::s_pLandHeight == m_pLand)
        SEnviroMgr::s_pLandHeight = nullptr;
    // The scene must drop its pointers before the objects are deleted below. Entries may be null,
    // such as the land of a noLand view.
    for (RRenderable* r : std::initializer_list<RRenderable*> { m_pSea, m_pLand, m_pCloudLayer, m_pRain })
        if (r && m_pScene)
            m_pScene->RemoveFarObject(r);
    delete m_pSea;
    delete m_pLand;
    delete m_pCloudLayer;
    delete m_pRain;
    m_pSea = nullptr;
    m_pLand = nullptr;
    m_pCloudLayer = nullptr;
    m_pRain = nullptr;
    // Each pass removes the front flare, so the loop ends: AddFlare accepts neither a null owner
    // nor a second flare for the same one. This has to happen while the shared flare quad and the
    // materials still exist.
    while (!m_aFlares.empty())
        RemoveFlare(m_aFlares.front().owner);
    // Taken from both scene and engine before deletion, since either may still hold the pointer.
    for (RLightObject* light : { m_pSunLight, m_pMoonLight, m_pDefaultLight, m_pBumpLight }) {
        if (m_pScene)
            m_pScene->RemoveLight(light);
        if (g_pEngine)
            g_pEngine->RemoveLight(light);
        delete light;
    }
    if (g_pSunLight == m_pSunLight)
        g_pSunLight = nullptr;
    if (g_pMoonLight == m_pMoonLight)
        g_pMoonLight = nullptr;
    if (g_pEnviroMgr && g_pEnviroMgr->m_pStarList == m_pStarMesh)
        g_pEnviroMgr->m_pStarList = nullptr;
    if (m_pScene) {
        m_pScene->RemoveFarObject(m_pStarObject);
        m_pScene->RemoveFarObject(m_pSkyDome);
        m_pScene->RemoveFarObject(m_pSunObject);
        m_pScene->RemoveFarObject(m_pMoonObject);
    }
    // Objects go before the quads and meshes they draw, and the material library they share is
    // released last.
    delete m_pSunObject;
    delete m_pMoonObject;
    delete m_pSunQuad;
    delete m_pStarObject;
    delete m_pStarMesh;
    delete m_pSkyDome;
    delete m_pReflectionCamera;
    delete m_pReflectionViewport;
    m_spReflectionImage.Release();
    m_spSpotImg.Release();
    m_spOceanModel.Release();
    m_spOceanMaterials.Release();
    delete m_pMoonQuad;
    delete m_pFlareQuad;
    m_spMatLib.Release();
    if (g_pREnviroMgr == this)
        g_pREnviroMgr = nullptr;
}

// ---------------------------------------------------------------------------
// Light sets

void REnviroMgr::ApplyLightSet(const RLightSet& set)
{
    m_pSunLight->SetAmbient(set.sunAmbient);
    m_pSunLight->SetDirection(set.sunDirection);
    m_pMoonLight->SetAmbient(set.moonAmbient);
    m_pMoonLight->SetDirection(set.moonDirection);
    if (!g_pEngine)
        return;
    g_pEngine->SetFogColor(&set.fogColor);
    g_pEngine->SetFogRange(set.fogStart, set.fogEnd);
    g_pEngine->SetFogDensity(set.fogDensity);
    g_pEngine->SetFogEnable(true);
    g_pEngine->UpdateLight(m_pSunLight);
    g_pEngine->UpdateLight(m_pMoonLight);
}

// 0 is resolved before the comparison, so repeated automatic calls cost nothing while the
// surroundings stay the same. m_nLightSet starts at 0, so the first call always applies a set.
// Editing the set in use has no effect through here, because the early return skips it; call
// ApplyLightSet for that.
void REnviroMgr::SelectLightSet(int32_t set)
{
    if (set == 0)
        set = (m_bCameraUnderWater || m_bForcedUnderWater) ? 2 : 1;
    if (set == m_nLightSet)
        return;
    if (set == 1)
        ApplyLightSet(m_LightSet1);
    else if (set == 2)
        ApplyLightSet(m_LightSet2);
    m_nLightSet = set;
}

// ---------------------------------------------------------------------------
// Flares

RFlare* REnviroMgr::FindFlare(SObjectBase* owner)
{
    for (RFlare& f : m_aFlares)
        if (f.owner == owner)
            return &f;
    return nullptr;
}

// The manager owns the light and the glare, but not the owner or the shared quad. The glare joins
// the scene at once, while the light is left out until AddNearbyLights picks it for some object. A
// null owner, or one that already burns, is ignored.
void REnviroMgr::AddFlare(SObjectBase* owner)
{
    if (!owner || FindFlare(owner))
        return;
    const RVector3& at = owner->GetLocalPosition();
    RLightObject* light
        = new RLightObject(RLIGHT_POINT, g_vFlareAmbient, g_vFlareDiffuse, RVector3(0, 0, 0), FLARE_RANGE);
    light->m_aAttenuation[0] = 1.0f;
    light->m_aAttenuation[1] = 0.001f;
    light->m_aAttenuation[2] = 0.0f;
    light->SetName("Flare");
    light->SetPosition(at);
    RObject* glare = new RObject(ROBJ_FREE, m_pFlareQuad, m_spMatLib);
    glare->SetPosition(at);
    if (m_pScene)
        m_pScene->AddLateObject(glare);
    m_aFlares.push_back({ light, glare, owner, 0.0f });
}

void REnviroMgr::RemoveFlare(SObjectBase* owner)
{
    RFlare* f = FindFlare(owner);
    if (!f)
        return;
    // The light may still be in the scene and engine from the last AddNearbyLights, so it is
    // removed from both before it is deleted.
    if (m_pScene) {
        m_pScene->RemoveLight(f->light);
        m_pScene->RemoveLateObject(f->object);
    }
    if (g_pEngine)
        g_pEngine->RemoveLight(f->light);
    delete f->light;
    delete f->object;
    // The pointer difference gives the index. Erasing, rather than swapping with the last, keeps
    // the flares in firing order, which the sort in AddNearbyLights counts on for ties.
    m_aFlares.erase(m_aFlares.begin() + (f - m_aFlares.data()));
}

void REnviroMgr::ResetLights()
{
    // Asked before the lists are emptied, since afterwards the scene could no longer tell. Both
    // are false without a scene, so the loop below can use m_pScene unchecked.
    const bool sun = m_pScene && m_pScene->HasLight(m_pSunLight);
    const bool moon = m_pScene && m_pScene->HasLight(m_pMoonLight);
    if (g_pEngine)
        g_pEngine->ClearLights();
    if (m_pScene)
        m_pScene->ReleaseLights();
    for (RLightObject* light : { sun ? m_pSunLight : nullptr, moon ? m_pMoonLight : nullptr }) {
        if (!light)
            continue;
        light->m_uFlags &= ~RLIGHT_FLAG_OFF;
        m_pScene->AddLight(light);
        if (g_pEngine)
            g_pEngine->AddLight(light);
    }
}

// Gives the object its own choice of flares and replaces that of the object before. Lights are
// reset even if no flare is in range, or the previous object's flares would go on shining. With no
// flares left nothing is stale, as RemoveFlare has already withdrawn their lights.
void REnviroMgr::AddNearbyLights(RObject* object)
{
    if (m_aFlares.empty() || !object)
        return;
    const RVector3& at = object->GetWorldPosition();
    std::vector<RFlare*> near;
    for (RFlare& f : m_aFlares) {
        const RVector3 d = f.light->GetPosition() - at;
        f.distanceSquared = d.x * d.x + d.y * d.y + d.z * d.z;
        // Squared distances are compared to save a root; the default of 2250000 is 1500 m squared,
        // the same as FLARE_RANGE.
        if (f.distanceSquared < m_fFlareRadiusSquared)
            near.push_back(&f);
    }
    if (static_cast<int32_t>(near.size()) > m_nFlareLightLimit) {
        // Whole square metres decide; equal ones keep the order they were fired in.
        std::stable_sort(near.begin(), near.end(), [](const RFlare* a, const RFlare* b) {
            // Dropping the fraction makes 100.2 and 100.9 equal, so tiny movements do not make two
            // flares swap places and flicker.
            return static_cast<int64_t>(a->distanceSquared) < static_cast<int64_t>(b->distanceSquared);
        });
        // A negative limit counts as 0 and leaves only the sun and moon.
        near.resize(static_cast<size_t>(std::max(m_nFlareLightLimit, 0)));
    }
    ResetLights();
    for (RFlare* f : near) {
        if (m_pScene)
            m_pScene->AddLight(f->light);
        if (g_pEngine)
            g_pEngine->AddLight(f->light);
    }
}

// ---------------------------------------------------------------------------
// Light level and moon

float REnviroMgr::GetLightLevel(const RVector3& position, bool linear) const
{
    // Starts from the level SetLightLevel stored, plain or shaped, and adds the share of each
    // flare within the radius.
    float level = linear ? m_fLightLevel : m_fLightLevelShaped;
    for (const RFlare& f : m_aFlares) {
        const RVector3 v = f.light->GetPosition() - position;
        const float d2 = v.x * v.x + v.y * v.y + v.z * v.z;
        if (d2 >= m_fFlareRadiusSquared)
            continue;
        const RLightObject& l = *f.light;
        // The same three-to-one mix of diffuse and ambient as in SetLightLevel. A star shell gives
        // 0.75 * 0.63 + 0.25 * 0.3 = 0.5475.
        float w = 0.75f * Luminance(l.m_vDiffuse) + 0.25f * Luminance(l.m_vAmbient);
        if (l.m_aAttenuation[1] == 0.0f && l.m_aAttenuation[2] == 0.0f) {
            w /= l.m_aAttenuation[0];
        } else {
            const float d = std::sqrt(d2);
            const float a = l.m_aAttenuation[2] * d2 + l.m_aAttenuation[1] * d + 1.0f / l.m_aAttenuation[0];
            w *= std::clamp(a, 0.0f, 1.0f);
        }
        level += w;
    }
    // Daylight and several flares can add up to more than full light, so the sum is capped at 1.
    return std::min(level, 1.0f);
}

void REnviroMgr::SetLightLevel(const RVector3& ambient, const RVector3& diffuse)
{
    m_fLightLevel = 0.25f * Luminance(ambient) + 0.75f * Luminance(diffuse);
    // An exponent below 1 lifts the dim values: the day colours give 0.25 * 0.15 + 0.75 * 0.9 =
    // 0.7125, shaped to about 0.80, while 0 and 1 stay where they are.
    m_fLightLevelShaped = std::pow(m_fLightLevel, 0.66f);
}

void REnviroMgr::SetMoonPhase(float phase)
{
    if (!std::isfinite(phase))
        return;
    // One lunar cycle is 1.0. Adding a sixteenth rounds to the nearest eighth, and fmod wraps the
    // end to the start: 0.5 gives 4.5 and so cell 4, while 0.97 gives 8.26, wrapped to cell 0.
    int32_t cell = static_cast<int32_t>(std::fmod((phase + 0.0625f) * 8.0f, 8.0f));
    if (cell < 0)
        cell += 8;
    cell = std::clamp(cell, 0, 7);
    // m_nMoonCell starts at -1, so the first valid phase always sets the coordinates.
    if (cell == m_nMoonCell)
        return;
    m_nMoonCell = cell;
    // Cell 4 lies in column 1 of row 1, so U and V both run from 66/256 to 132/256.
    const float column = static_cast<float>(cell % 3), row = static_cast<float>(cell / 3);
    BBillboard& b = m_pMoonQuad->m_Billboard;
    b.leftU = 66.0f * column / 256.0f;
    b.topV = 66.0f * row / 256.0f;
    b.rightU = (66.0f * column + 66.0f) / 256.0f;
    b.bottomV = (66.0f * row + 66.0f) / 256.0f;
}
