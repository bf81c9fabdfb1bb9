// The wake trail of a ship: a ring of patches laid on the sea at the stern.
#include <algorithm>
#include <cmath>
#include <limits>

#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RNode.h"
#include "scene/RSeaTerrain.h"
#include "scene/RShipObject.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

// A ship slower than this (m/s) drops no new segments.
constexpr float WAKE_MIN_SPEED = 3.0f;
// Growth: (12 - speed) x 1.66667 s below 9 m/s, else 5 s.
constexpr float WAKE_GROWTH_SPEED = 9.0f;
// Floor for the divisor in FadeTime: a ship slower than this fades its wake as if it made 4 m/s,
// so a ship at rest gives no division by zero.
constexpr float WAKE_FADE_MIN_SPEED = 4.0f;

int RequestedCompression()
{
    return g_pWorld ? g_pWorld->GetRequestedCompression() : 1;
}

} // namespace

RSeaTerrain* WakeSea()
{
    return g_pREnviroMgr ? g_pREnviroMgr->m_pSea : nullptr;
}

// Everything but the hull's own length and end scales with the beam: a beam of 20 m gives L = 35,
// w0 = 1.4, w1 = 14 and a spacing of 23.1 m.
RWakeMeasures RWakeMeasures::FromBox(const RBoundingBox& box)
{
    RWakeMeasures m;
    m.L = (box.m_rXMax - box.m_rXMin) * 1.75f;
    m.w0 = 0.04f * m.L;
    m.w1 = 0.4f * m.L;
    m.spacing = 0.66f * m.L;
    m.hullLength = box.m_rZMax - box.m_rZMin;
    m.zMax = box.m_rZMax;
    return m;
}

float RWakeMeasures::GrowthTime(float speed)
{
    // The two branches meet at 9 m/s, where 3 x 1.66667 is 5 s; a ship at rest gets 20 s.
    return speed < WAKE_GROWTH_SPEED ? (12.0f - speed) * 1.66667f : 5.0f;
}

float RWakeMeasures::FadeTime(float speed) const
{
    // The time to run the length of the whole ring, so at a steady speed a segment has faded out
    // by the time its slot comes round again. With a spacing of 23.1 m that is 462 m, or 46.2 s at
    // 10 m/s.
    return spacing * static_cast<float>(SHIP_WAKE_SEGMENTS) / std::max(speed, WAKE_FADE_MIN_SPEED);
}

float RWakeMeasures::AlongsideTime(float speed) const
{
    // A ship at rest keeps its segments alongside for ever.
    return speed > 0.0f ? hullLength / speed : std::numeric_limits<float>::infinity();
}

RWakeMeasures RShipObject::GetWakeMeasures() const
{
    RBoundingBox box;
    if (m_pNode)
        box = m_pNode->m_boundingBox;
    else if (m_spModel)
        box = m_spModel->m_boundingBox;
    return RWakeMeasures::FromBox(box);
}

// Not a pure test: when the sea has changed or gone, it clears the patch pointers without touching
// the patches. Methods here that use a patch call it first, and PlaceSegment relies on its callers
// having done so.
bool RShipObject::WakePatchesValid()
{
    if (m_pWakeSea && m_pWakeSea == WakeSea())
        return true;
    for (RWakeSegment& s : m_aWake)
        s.patch = nullptr;
    m_pWakeSea = nullptr;
    return false;
}

void RShipObject::MakeWakePatches()
{
    WakePatchesValid();
    RSeaTerrain* sea = WakeSea();
    if (!sea)
        return;
    m_pWakeSea = sea;
    for (RWakeSegment& s : m_aWake) {
        // Only empty slots are filled, so a repeated call on the same sea adds nothing.
        if (s.patch)
            continue;
        s.patch = sea->AddPatch();
        // A new patch stays hidden until UpdateWakeVisibility finds its segment active and the
        // ship near the camera.
        s.patch->active = false;
        s.patch->material = g_pREnviroMgr->m_pWakeMaterial;
    }
}

void RShipObject::RemoveWakePatches()
{
    // Patches go back only to the sea they came from; if that is no longer the current one, the
    // check has already dropped the pointers.
    if (WakePatchesValid())
        for (RWakeSegment& s : m_aWake) {
            m_pWakeSea->RemovePatch(s.patch);
            s.patch = nullptr;
        }
    m_pWakeSea = nullptr;
}

// The segments are ended, not paused, but the ring indices stay, so the next drop is still spaced
// from the last one laid.
void RShipObject::HideWake()
{
    WakePatchesValid();
    for (RWakeSegment& s : m_aWake) {
        s.alpha = 0.0f;
        s.active = false;
        if (s.patch)
            s.patch->active = false;
    }
}

void RShipObject::PlaceSegment(RWakeSegment& s)
{
    // Tests the patch's own flag, which depends on the camera, and not the segment's, so patches
    // out of view are not moved.
    if (s.patch && s.patch->active)
        s.patch->SetPlacement(s.local, s.heading, s.width, s.length);
}

void RShipObject::UpdateWake()
{
    if (RequestedCompression() > SHIP_WAKE_COMPRESSION) {
        HideWake();
        return;
    }
    SObject* body = GetBody();
    if (!body)
        return;
    WakePatchesValid();
    const float speed = body->GetSpeed();
    const float now = ShipWorldTime();
    const RWakeMeasures m = GetWakeMeasures();
    const RVector3& position = body->GetWorldPosition();
    const RMatrix3& orientation = body->GetWorldOrientation(false);
    const float heading = body->m_vAngles.y;
    SUnit* unit = body->GetUnit();
    const bool submarine = unit && (unit->GetCategory() & UNIT_CAT_MASK) == UNIT_CAT_SUBMARINE;

    // Failing this only stops new drops; segments already laid go on ageing below.
    if (m_bWakeOn && speed > WAKE_MIN_SPEED && (!submarine || (body->GetFlags() & OBJ_FLAG_SURFACED))) {
        // The stern, a wake's length in from the end of the hull.
        RVector3 stern(0.0f, 0.0f, m.zMax - m.w1);
        stern *= orientation;
        const RVector3 P = position + stern;
        // No segment has been laid yet while the index is -1, so the first one drops at once.
        bool drop = m_nLastWake < 0;
        if (!drop) {
            const RVector3 d = P - m_aWake[m_nLastWake].local;
            drop = d.LengthSquared() >= m.spacing * m.spacing;
        }
        if (drop) {
            // The ring reuses its oldest slot, whether or not that segment has finished fading.
            RWakeSegment& s = m_aWake[m_nNextWake];
            s.geo.SetLocal(P.x, P.y, P.z);
            s.local = P;
            s.heading = heading;
            s.width = m.w0;
            s.length = m.w1;
            s.alpha = 1.0f;
            s.active = true;
            s.dropTime = now;
            m_nLastWake = m_nNextWake;
            m_nNextWake = (m_nNextWake + 1) % SHIP_WAKE_SEGMENTS;
        }
    }

    // These come from the present speed, so a change of speed alters the growth and fade of
    // segments already laid too.
    const float T = RWakeMeasures::GrowthTime(speed);
    const float F = m.FadeTime(speed);
    const float A = m.AlongsideTime(speed);
    RVector3 side(orientation.m[0][0], orientation.m[0][1], orientation.m[0][2]);
    for (RWakeSegment& s : m_aWake) {
        if (!s.active)
            continue;
        const float age = now - s.dropTime;
        // Worked out afresh from the age and not accumulated, so the update rate does not matter:
        // with F = 46.2 s, an age of 23.1 s gives 0.5.
        s.alpha = 1.0f - age / F;
        if (s.alpha < 0.0f) {
            s.alpha = 0.0f;
            s.active = false;
        }
        // Growth stops at full size. For L = 35 and half the growth time, the width is 33.6 x 0.5
        // + 1.4 = 18.2 m and the length 56 x 0.5 + 14 = 42 m.
        const float g = age < T ? age / T : 1.0f;
        s.width = (m.L - m.w0) * g + m.w0;
        s.length = (2.0f * m.L - m.w1) * g + m.w1;
        if (age < A) {
            // Pulled sideways onto the ship's centre line.
            const RVector3 offset = s.local - position;
            // The segment's offset along the ship's sideways axis. Taking it away in x and z alone
            // leaves the segment's height as it was.
            const float across = offset.x * side.x + offset.y * side.y + offset.z * side.z;
            s.local.x -= across * side.x;
            s.local.z -= across * side.z;
            // The geographic position must follow the pull, because RelocateWake rebuilds the
            // local one from it.
            s.geo.SetLocal(s.local.x, s.local.y, s.local.z);
            s.heading = heading;
        }
        PlaceSegment(s);
    }
}

void RShipObject::UpdateWakeVisibility(RCamera* camera)
{
    if (!g_pREnviroMgr)
        return;
    WakePatchesValid();
    // Stays false without a camera or above the wake's compression limit, which hides every patch
    // below.
    bool near = false;
    if (camera && RequestedCompression() <= SHIP_WAKE_COMPRESSION) {
        // Measured to the ship and not to each segment, so the whole trail appears or vanishes
        // together.
        const RVector3 d = GetWorldPosition() - camera->GetWorldPosition();
        near = d.LengthSquared() < g_pREnviroMgr->m_fFlareRadiusSquared;
    }
    for (RWakeSegment& s : m_aWake) {
        if (!s.patch)
            continue;
        s.patch->alpha = s.alpha;
        s.patch->active = near && s.active;
    }
}

void RShipObject::RelocateWake()
{
    WakePatchesValid();
    for (RWakeSegment& s : m_aWake) {
        if (!s.active)
            continue;
        // The geographic position is the lasting one; its local form has to be refreshed before it
        // is read back.
        s.geo.UpdateLocal();
        s.geo.GetLocal(s.local);
        PlaceSegment(s);
    }
}
