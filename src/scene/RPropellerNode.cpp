/*
 * Draws an aircraft either in full with turning propellers or, from afar, as one dot. BindParts
 * collects the propeller parts from the model's tree, and Draw picks between the two forms by
 * IsNear. Spin turns the parts by the world time passed since its own last call, so it needs no
 * call per frame. DrawDot also records where on the screen the aircraft lies.
 */
#include "scene/RPropellerNode.h"

#include <cmath>
#include <cstdio>

#include "engine/PClock.h"
#include "engine/RMatrix4.h"
#include "engine/UColor.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RTransform.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

constexpr float TWO_PI = 6.283185f;

// Sets the other two angles to zero, so a propeller can have no tilt in its own transform; any
// tilt belongs in a node above it.
void SetSpin(RObject* propeller, float angle)
{
    if (propeller->m_pTransform)
        propeller->m_pTransform->SetAngles(RVector3(0.0f, 0.0f, angle));
}

} // namespace

RPropellerNode::RPropellerNode(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library)
    : RObject(kind, geometry, library)
{
}

RPropellerNode::~RPropellerNode() = default;

RObject* RPropellerNode::CreateRoot(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library)
{
    return new RPropellerNode(kind, geometry, library);
}

// Looks for prop1 to prop4 and stops at the first name missing: with prop1, prop2 and prop4 only
// two are bound.
void RPropellerNode::BindParts()
{
    m_nPropellerCnt = 0;
    for (int n = 1; n <= AIRCRAFT_PROPELLERS; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "prop%d", n);
        RObject* node = FindObject(name);
        if (!node)
            break;
        // The first child is what turns, not the named node. A node without one is skipped and
        // leaves no gap in the array.
        RObject* propeller = node->GetFirstChild();
        if (!propeller)
            continue;
        m_apPropellers[m_nPropellerCnt++] = propeller;
        // Each starts at an angle of its own.
        SetSpin(propeller, static_cast<float>(GetRandom()) * TWO_PI / 32767.0f);
    }
}

void RPropellerNode::SelectLights()
{
    if (g_pREnviroMgr)
        g_pREnviroMgr->SelectLightSet(g_pREnviroMgr->m_bPerObjectLightSets ? 1 : 0);
}

bool RPropellerNode::IsNear(const RVector3& d, const RCamera& camera)
{
    // Without a usable field of view, 0.9424778 radians (54 degrees) stands in. With that and a
    // divisor of 1 the limit is about 5305000 squared, or 2303 in distance; a narrower view
    // extends it.
    const float fov = camera.m_fFieldOfView > 0.0f ? camera.m_fFieldOfView : 0.9424778f;
    return d.LengthSquared() <= AIRCRAFT_FULL_DRAW_RANGE / fov * camera.m_fDistanceDivisor;
}

void RPropellerNode::Spin()
{
    const float now = g_pWorld ? g_pWorld->GetTime() : 0.0f;
    const float elapsed = now - m_fLastSpinTime;
    m_fLastSpinTime = now;
    for (int i = 0; i < m_nPropellerCnt; ++i) {
        RObject* p = m_apPropellers[i];
        if (!p->m_pTransform)
            continue;
        // In 0.1 s a propeller turns 2.094 radians, so 5.0 becomes 7.094 and wraps to 0.811. When
        // time has run backwards fmod gives a negative angle, which is lifted back into the range.
        float a = std::fmod(p->GetAngles().z + elapsed * PROPELLER_SPIN_RATE, TWO_PI);
        if (a < 0.0f)
            a += TWO_PI;
        SetSpin(p, a);
    }
}

void RPropellerNode::DrawDot(RCamera* camera, const RVector3& d)
{
    BEngine* e = g_pEngine;
    if (!e)
        return;
    // The vertex below is already in world coordinates.
    RMatrix4 identity;
    e->SetWorldMatrix(identity);
    e->SetTexture(nullptr, 0);
    e->SetAlphaBlendEnable(false);
    e->SetFogEnable(false);
    const UColor black(0, 0, 0, 255);
    e->SetColor(&black);
    e->BeginPointList();
    e->AddVertex(GetWorldPosition(), 0.0f, 0.0f);
    e->EndPrimitive();
    e->SetFogEnable(true);
    // The screen position of a point 100 m out toward the aircraft.
    const float length = d.Length();
    // Written as a negation so that a length that is not a number is refused along with zero; the
    // last screen position then stays.
    if (!(length > 0.0f))
        return;
    RVector3 screen;
    // A point on the same ray from the camera falls on the same spot of the screen as the aircraft
    // itself.
    e->TransformToScreen(camera->GetWorldPosition() + d * (100.0f / length), &screen);
    m_nScreenX = static_cast<int32_t>(screen.x);
    m_nScreenY = static_cast<int32_t>(screen.y);
}

void RPropellerNode::Draw(RCamera* camera, RDeferredList* list)
{
    if (!(m_uFlags & ROBJ_FLAG_VISIBLE) || !camera)
        return;
    if (g_pREnviroMgr)
        g_pREnviroMgr->AddNearbyLights(this);
    // Brings the world position up to date before the distance is taken from it.
    UpdateTransform(false);
    const RVector3 d = GetWorldPosition() - camera->GetWorldPosition();
    if (IsNear(d, *camera)) {
        // The cast is unchecked: an owner that is not a particle must be an SObject.
        SObject* body = m_pOwner && m_pOwner->GetObjectType() != OBJ_TYPE_PARTICLE
            ? static_cast<SObject*>(m_pOwner)
            : nullptr;
        SUnit* unit = body ? body->GetUnit() : nullptr;
        if (unit && !unit->IsDestroyed() && m_nPropellerCnt > 0)
            Spin();
        RObject::Draw(camera, list);
    } else {
        DrawDot(camera, d);
    }
    // Undoes AddNearbyLights for both forms; the early return above comes before any light is
    // added.
    if (g_pREnviroMgr)
        g_pREnviroMgr->ResetLights();
}
