/*
 * Keeps a private scene with its own camera, light and sky dome, and draws it with at most one
 * model into an image. The constructor builds the fixed parts, ShowModel swaps the model, and
 * Render can be called with or without one. The scene holds plain pointers to the dome, the light
 * and the model, so each is taken out of it before being deleted.
 */
#include "scene/RPreviewScene.h"

#include <strings.h>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/RVector3.h"
#include "render/BDeviceLinks.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/RLightObject.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "scene/RScene.h"
#include "scene/RSkyDome.h"
#include "scene/RViewport.h"

namespace {

constexpr float PREVIEW_NEAR = 1.0f;
constexpr float PREVIEW_FAR = 2000.0f;
constexpr float PREVIEW_FOV = 1.0471976f;
// The dome is 1900 across, less than PREVIEW_FAR, so its far side stays in range from any point
// inside it.
constexpr float SKY_RADIUS = 950.0f;
constexpr int32_t SKY_MATERIALS = 4;

} // namespace

RPreviewScene::RPreviewScene(const URect& render, const RVector3& cameraAt, bool wholeSky)
    : m_rRender(render)
{
    m_pScene = new RScene();
    m_pViewport = new RViewport(m_rRender);
    m_pCamera = new RCamera();
    m_pCamera->SetRange(PREVIEW_NEAR, PREVIEW_FAR);
    // The field of view is set against the viewport, which therefore has to exist before this
    // call.
    m_pCamera->SetFieldOfView(PREVIEW_FOV, m_pViewport);
    m_pCamera->SetPosition(cameraAt);
    m_pCamera->Update();
    RVector3 direction(1.0f, -1.0f, 1.0f);
    direction.Normalize();
    m_pLight = new RLightObject(RLIGHT_DIRECTIONAL, RVector3(0.25f, 0.25f, 0.25f), RVector3(0.9f, 0.9f, 0.9f),
        RVector3(1.0f, 1.0f, 1.0f), 0.0f);
    m_pLight->SetDirection(direction);
    m_pLight->m_uFlags |= RLIGHT_FLAG_PERMANENT;
    m_pScene->AddLight(m_pLight);
    m_spSkyLibrary = new RMaterialLibrary(SKY_MATERIALS);
    const UColor red(255, 0, 0, 255);
    const int32_t sky = m_spSkyLibrary->AddMaterial("Sky", nullptr, 0, &red, MATERIAL_GOURAUD);
    m_pSky = new RSkyDome(m_spSkyLibrary.Get(), sky, SKY_RADIUS, 16, 4, wholeSky);
    m_pScene->AddFarObject(m_pSky);
}

RPreviewScene::~RPreviewScene()
{
    // Goes first because it still needs the scene to take the model out of.
    FreeModel();
    m_pScene->RemoveFarObject(m_pSky);
    m_pScene->RemoveLight(m_pLight);
    // The engine keeps the lights of the scene it drew last until the next
    // scene is drawn; it must not read this one after it is gone.
    if (g_pEngine != nullptr)
        g_pEngine->RemoveLight(m_pLight);
    delete m_pSky;
    delete m_pLight;
    delete m_pCamera;
    delete m_pViewport;
    // Released only after the dome, which was built on a bare pointer to this library.
    m_spSkyLibrary = nullptr;
    delete m_pScene;
}

// Switches fog on for the drawing and off again at the end, but its colour, range and density stay
// set on the engine.
void RPreviewScene::Render(BEngine* engine, BImage* target)
{
    if (engine == nullptr || target == nullptr)
        return;
    const UColor fog(144, 160, 176, 255);
    engine->SetFogColor(&fog);
    engine->SetFogRange(6000.0f, 14000.0f);
    engine->SetFogDensity(0.08f);
    engine->SetFogEnable(true);
    engine->BeginFrame(target);
    engine->SetZEnable(true);
    // Resets depth to the farthest value, and only inside the preview's rectangle.
    engine->ClearZBuffer(&m_rRender, 1.0f);
    m_pScene->Render(
        m_pViewport, m_pCamera, SCENE_PASS_FAR | SCENE_PASS_LATE | SCENE_PASS_OBJECTS | SCENE_PASS_SORTED);
    engine->End3D();
    engine->EndFrame();
    engine->SetFogEnable(false);
}

bool RPreviewScene::ShowModel(const PPath& folder, const char* name, int32_t category)
{
    // The new model is built entirely in locals, so a failed load leaves the shown one untouched.
    TPtr<RMaterialLibrary> library;
    TPtr<RNode> node = RNode::LoadModel(folder, name, library, nullptr);
    RObject* object = node ? node->CreateObject(library, category) : nullptr;
    if (object == nullptr) {
        LogPrintf("The model %s cannot be read for its preview\n", name);
        return false;
    }
    // Has to precede the assignments below, since it clears the same members. It also empties
    // m_sModelName, so name must not point into that string.
    FreeModel();
    m_spModel = node;
    m_spModelLibrary = library;
    m_pModel = object;
    m_sModelName = name;
    m_pScene->AddObject(m_pModel);
    // Compares the first five letters in any case; a model without an x_Ship part is left as
    // built.
    if (strncasecmp(name, "NSSUB", 5) == 0)
        if (RObject* hull = m_pModel->FindObject("x_Ship"))
            hull->SetSwitchMask(2);
    return true;
}

// Does nothing harmful when no model is shown. The object goes before the tree and materials it
// was made from.
void RPreviewScene::FreeModel()
{
    if (m_pModel != nullptr) {
        m_pScene->RemoveObject(m_pModel);
        delete m_pModel;
        m_pModel = nullptr;
    }
    m_spModel = nullptr;
    m_spModelLibrary = nullptr;
    m_sModelName = "";
}
