#include "scene/RSubmarineObject.h"

#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RSeaTerrain.h"
#include "world/SObject.h"

namespace {

// Texture stage set-up of the caustics (the device's names in comments).
constexpr int32_t CAUSTICS_STAGE = 1;
constexpr int32_t TEXGEN_POSITION = 1;
constexpr int32_t STAGE_OP_MODULATE2X = 7;

} // namespace

RSubmarineObject::RSubmarineObject(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library)
    : RShipObject(kind, geometry, library)
{
}

RSubmarineObject::~RSubmarineObject() = default;

RObject* RSubmarineObject::CreateRoot(
    int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library)
{
    return new RSubmarineObject(kind, geometry, library);
}

int32_t RSubmarineObject::FindSmokePoints()
{
    // A boat has no funnel.
    return 0;
}

void RSubmarineObject::BindParts()
{
    RShipObject::BindParts();
    if (!g_pREnviroMgr || !g_pEngine || !g_pEngine->m_bHardware || !g_pEngine->m_bMultiTexture
        || !g_pREnviroMgr->m_pUnderWaterImage)
        return;
    RMaterialLibrary* lib = GetMaterialLibrary();
    if (!lib)
        return;
    // World x and z map to u and v, one repeat every 32 m.
    RMatrix4 m;
    m.SetRotationX(1.5707963f);
    const float scale[3] = { 1.0f / SUB_CAUSTICS_REPEAT, 1.0f / SUB_CAUSTICS_REPEAT, 0.0f };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            m.m[i][j] *= scale[j];
    // Entry 0, the library's own default, too.
    for (int32_t i = 0; i < lib->GetCount(); ++i) {
        RMaterial* mat = lib->GetMaterial(i);
        mat->SetTexture(g_pREnviroMgr->m_pUnderWaterImage, CAUSTICS_STAGE);
        mat->SetMinFilter(CAUSTICS_STAGE, true);
        mat->SetMagFilter(CAUSTICS_STAGE, true);
        mat->SetTexCoordIndex(CAUSTICS_STAGE, 1);
        mat->SetTexGen(CAUSTICS_STAGE, TEXGEN_POSITION);
        mat->SetTextureMatrix(CAUSTICS_STAGE, &m);
        if (BTextureStage* stage = mat->GetStage(CAUSTICS_STAGE))
            stage->m_eColorOp = STAGE_OP_MODULATE2X;
        mat->SetStageCount(1);
    }
    m_bCaustics = true;
}

void RSubmarineObject::SetMaterialStages(int32_t count)
{
    RMaterialLibrary* lib = GetMaterialLibrary();
    if (!lib || !m_bCaustics)
        return;
    for (int32_t i = 0; i < lib->GetCount(); ++i) {
        RMaterial* mat = lib->GetMaterial(i);
        if (mat->GetStageCount() != count)
            mat->SetStageCount(count);
    }
}

void RSubmarineObject::Draw(RCamera* camera, RDeferredList* list)
{
    SetMaterialStages(g_pREnviroMgr && g_pREnviroMgr->m_bCameraUnderWater ? 2 : 1);
    RShipObject::Draw(camera, list);
}

void RSubmarineObject::DrawSplitAtWater(RCamera* camera, RDeferredList* list)
{
    if (m_bSurfaced)
        RShipObject::DrawSplitAtWater(camera, list);
    else
        RObject::Draw(camera, list);
}

void RSubmarineObject::SelectLights()
{
    if (!g_pREnviroMgr)
        return;
    if (!g_pREnviroMgr->m_bPerObjectLightSets)
        g_pREnviroMgr->SelectLightSet(0);
    else
        g_pREnviroMgr->SelectLightSet(m_bSurfaced && !m_bUnderwaterPass ? 1 : 2);
}

void RSubmarineObject::UpdateEffects()
{
    if (SObject* body = GetBody()) {
        const bool surfaced = (body->GetFlags() & OBJ_FLAG_SURFACED) != 0;
        if (!m_bStateKnown) {
            m_bSurfaced = surfaced;
            m_bStateKnown = true;
            m_bWakeOn = surfaced;
        } else if (surfaced != m_bSurfaced) {
            m_bSurfaced = surfaced;
            if (surfaced) {
                m_bWakeOn = true;
                m_fFadeInStart = ShipWorldTime();
            } else {
                m_fFadeOutStart = ShipWorldTime();
            }
        }
    }
    RShipObject::UpdateEffects();
}

float RSubmarineObject::WakeFactor(float now)
{
    if (m_fFadeInStart != 0.0f) {
        const float elapsed = now - m_fFadeInStart;
        if (elapsed < SUB_WAKE_FADE_TIME)
            return elapsed / SUB_WAKE_FADE_TIME;
        m_fFadeInStart = 0.0f;
        return 1.0f;
    }
    if (m_fFadeOutStart != 0.0f) {
        const float elapsed = now - m_fFadeOutStart;
        if (elapsed < SUB_WAKE_FADE_TIME)
            return 1.0f - elapsed / SUB_WAKE_FADE_TIME;
        m_fFadeOutStart = 0.0f;
        return 0.0f;
    }
    return m_bSurfaced ? 1.0f : 0.0f;
}

void RSubmarineObject::UpdateWakeVisibility(RCamera* camera)
{
    if (!g_pREnviroMgr)
        return;
    WakePatchesValid();
    float f = 0.0f;
    if (camera) {
        const RVector3 d = GetWorldPosition() - camera->GetWorldPosition();
        if (d.LengthSquared() < g_pREnviroMgr->m_fFlareRadiusSquared)
            f = WakeFactor(ShipWorldTime());
    }
    for (RWakeSegment& s : m_aWake) {
        if (!s.patch)
            continue;
        s.patch->active = f > 0.0f && s.active;
        if (s.patch->active)
            s.patch->alpha = f * s.alpha;
    }
}
