// Rain and snow: scrolling cylinders around the camera.
#include "scene/RCylinderLayer.h"

#include <algorithm>
#include <cmath>

#include "engine/PLog.h"
#include "render/BEngine.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RSphere.h"
#include "scene/RTransform.h"

namespace {

constexpr float TWO_PI = 6.283185f;
// How fast the streaks fall, in texture repeats per second.
constexpr float RAIN_SCROLL_RATE = 5.0f;

// Wraps the raw library pointer in the handle type that the base class constructor takes.
TPtr<RMaterialLibrary> Handle(RMaterialLibrary* library)
{
    TPtr<RMaterialLibrary> h;
    h = library;
    return h;
}

} // namespace

RCylinderLayer::RCylinderLayer(RMaterialLibrary* library, int32_t material, float firstRadius,
    float radiusStep, float height, float repeats, int32_t segments, int32_t layers)
    : RObject(ROBJ_TRANSFORM, nullptr, Handle(library))
    , m_nMaterial(material)
    , m_nLayerCnt(std::clamp(layers, 1, CYLINDER_LAYER_MAX))
{
    // At least one segment, because the turn between layers divides by this count.
    segments = std::max(segments, 1);
    // Each layer starts a little further round so that the seams never line up.
    float theta = 0.0f;
    for (int32_t i = 0; i < m_nLayerCnt; ++i) {
        // Layers fade with their index: alpha is 176, 136 and 96 for the first three.
        const uint32_t alpha = static_cast<uint32_t>(0xB0 - 0x28 * i) & 0xFFu;
        m_apLayers[i] = new RCylinder(segments, material, (alpha << 24) | 0x00FFFFFFu, true, false, theta,
            height, firstRadius + static_cast<float>(i) * radiusStep, repeats, repeats, 1, 0.0f, false);
        // The turn is 15% of one segment, so 12 segments of 30 degrees shift each layer by 4.5
        // degrees.
        theta += TWO_PI / static_cast<float>(segments) * 0.15f;
    }
}

RCylinderLayer::~RCylinderLayer()
{
    for (RCylinder*& layer : m_apLayers) {
        delete layer;
        layer = nullptr;
    }
}

void RCylinderLayer::Update(float dt)
{
    // The streaks stand still while the layer is hidden.
    if (!(m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY))
        return;
    for (int32_t i = 0; i < m_nLayerCnt; ++i) {
        BVertexList* v = m_apLayers[i] ? m_apLayers[i]->m_pVertexList : nullptr;
        if (!v)
            continue;
        v->Lock();
        float s = m_fScroll - RAIN_SCROLL_RATE * dt;
        // Keeps the scroll between 0 and 1. From 0.05 with a step of 0.1, s becomes 0.95 and d is
        // +0.9, which looks the same as -0.1 on a repeating texture.
        if (s < 0.0f)
            s -= std::floor(s);
        const float d = s - m_fScroll;
        m_fScroll = s;
        for (int32_t k = 0; k < v->m_nCount; ++k) {
            RVector3 p;
            uint32_t c;
            float tu, tv;
            // This form expects position, colour and one coordinate pair, so the cylinder's
            // vertices must carry no normal.
            v->GetVertex(k, &p, &c, &tu, &tv);
            v->SetTexCoord(k, 0, tu, tv + d);
        }
        v->Unlock();
    }
}

void RCylinderLayer::Draw(RCamera* camera, RDeferredList* list)
{
    if (!(m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY))
        return;
    const RVector3 eye = camera ? camera->GetPosition() : RVector3(0, 0, 0);
    // The cylinders follow the eye in x and z and stay at height 0; without a camera they stand at
    // the origin.
    SetPosition(RVector3(eye.x, 0.0f, eye.z));
    RObject::Draw(camera, list);
    if (!m_pTransform)
        FatalError(-1, "m_pTransform == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_pTransform->Update(false);
    if (!g_pEngine)
        return;
    g_pEngine->SetBatchFlag(false);
    g_pEngine->SetWorldTransform(m_pTransform->m_mWorldRotation, m_pTransform->m_vWorldPosition);
    g_pEngine->ApplyMaterial(GetMaterial(m_nMaterial));
    // From the last layer inward: with a positive radius step the farthest cylinder comes first,
    // as blending translucent layers needs.
    for (int32_t i = m_nLayerCnt - 1; i >= 0; --i) {
        if (!m_apLayers[i])
            continue;
        // Copied on each draw, so a change of the layer's material reaches every cylinder.
        m_apLayers[i]->m_nMaterial = m_nMaterial;
        m_apLayers[i]->Draw(camera, this, true, 0);
    }
    g_pEngine->EndBatch();
}
