/*
 * Keeps a rigid body's place, angles, children and particles consistent and passes the result to
 * its render object. Setters change the local state, raise the moved flags and call SetDirty,
 * which carries the mark down the tree; the orientation getters then rebuild the world matrices on
 * demand, parent first. The destructor deletes whatever is still linked as child or particle, so
 * children owned elsewhere must be released with DetachChildren before it runs. UpdateGroundInfo
 * samples the terrain below and ahead, and UpdateRenderObject hands place and angles to the model.
 */
#include "world/SObject.h"

#include "engine/PLog.h"
#include "engine/TChain.h"
#include "scene/RCamera.h"
#include "scene/REnviroHooks.h"
#include "scene/RObject.h"
#include "world/SEnviroMgr.h"
#include "world/SNetRecord.h"
#include "world/SObjectOps.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

using sobject::c_fTwoPi;
using sobject::FoldPi;
using sobject::Now;

// One hook shared by all bodies. While it is null, SetGeoPositionDragging moves the body and
// leaves the released particles where they are.
SObject::ParticleShifter c_pfnShiftParticles = nullptr;

} // namespace

void MultiplyVector(RVector3& v, const RVector3& w)
{
    v.x *= w.x;
    v.y *= w.y;
    v.z *= w.z;
}

// Shared by the two constructors that do not copy. The flags are assigned, not added, so whatever
// the base constructor put there is replaced. Both dirty marks are set so that the first getter
// builds the world state.
void SObject::InitRigidDefaults()
{
    m_uFlags = OBJ_FLAG_ORIENTED | OBJ_FLAG_FREE;
    m_fMass = 1.0f;
    SetRadius(1.0f);
    m_mLocalOrientation.SetEulerAngles(m_vAngles);
    m_bPositionDirty = true;
    m_bOrientationDirty = true;
}

SObject::SObject()
    : SObjectBase()
{
    InitRigidDefaults();
}

SObject::SObject(SUnit* pUnit, const char* name)
    : SObjectBase(1.0f, 1.0f)
{
    InitRigidDefaults();
    CopyNameFrom(name);
    m_pUnit = pUnit;
}

// Pointers left out of this list, such as m_pChildren, m_pParticles and m_pNetRecord, take their
// null initializers from the class. Copying them would make two destructors delete the same
// objects. A new plain member has to be added here by hand, or clones silently get its default.
SObject::SObject(const SObject& o)
    : SObjectBase(o)
    , m_vAngles(o.m_vAngles)
    , m_vPendingRotation(o.m_vPendingRotation)
    , m_mWorldOrientation(o.m_mWorldOrientation)
    , m_mInverseOrientation(o.m_mInverseOrientation)
    , m_bOrientationDirty(o.m_bOrientationDirty)
    , m_vAngularVelocity(o.m_vAngularVelocity)
    , m_vAngularAcceleration(o.m_vAngularAcceleration)
    , m_vInverseInertia(o.m_vInverseInertia)
    , m_vTorque(o.m_vTorque)
    , m_fThrust(o.m_fThrust)
    , m_vSteeringTorque(o.m_vSteeringTorque)
    , m_fForwardDrag(o.m_fForwardDrag)
    , m_fLateralDrag(o.m_fLateralDrag)
    , m_vAngularDrag(o.m_vAngularDrag)
    , m_mLocalOrientation(o.m_mLocalOrientation)
    , m_fHeldDepth(o.m_fHeldDepth)
    , m_fHeldHeading(o.m_fHeldHeading)
    , m_fHeldPitch(o.m_fHeldPitch)
    , m_fHeldRoll(o.m_fHeldRoll)
    , m_fMinSubmergedDepth(o.m_fMinSubmergedDepth)
    , m_fLastContactEvent(o.m_fLastContactEvent)
{
    std::memcpy(m_aBounds, o.m_aBounds, sizeof(m_aBounds));
    std::memcpy(m_szName, o.m_szName, sizeof(m_szName));
    // A copy is free-standing: no parent, unit, siblings, contact, network
    // record, render object, children or particles.
}

SObject::~SObject()
{
    // A top-level body's render object goes with it. The object must not
    // report its end to a body that is itself going.
    if (m_pRenderObject && !m_pParent) {
        RObject* r = m_pRenderObject;
        m_pRenderObject = nullptr;
        // The owner link is cut only if it names this body; a model owned by something else keeps
        // its owner.
        if (r->m_pOwner == this)
            r->m_pOwner = nullptr;
        delete r;
    }
    // A body that still has a parent only forgets its model here and does not delete it.
    m_pRenderObject = nullptr;
    DeleteNetRecord();
    while (m_pChildren) {
        SObjectBase* c = m_pChildren;
        m_pChildren = c->m_pSibling;
        c->m_pSibling = nullptr;
        // With the parent cleared, the child's own destructor treats it as top-level and deletes
        // the render object it still links to.
        c->m_pParent = nullptr;
        delete c;
    }
    while (m_pParticles) {
        SObjectBase* c = m_pParticles;
        m_pParticles = c->m_pSibling;
        c->m_pSibling = nullptr;
        c->m_pParent = nullptr;
        delete c;
    }
}

void SObject::CopyNameFrom(const char* name)
{
    // Zeroing first and copying at most 31 characters guarantees a terminator, because strncpy
    // adds none when the source fills the space. A null name leaves an empty string.
    std::memset(m_szName, 0, sizeof(m_szName));
    if (name)
        std::strncpy(m_szName, name, sizeof(m_szName) - 1);
}

void SObject::CreateNetRecord()
{
    if (!m_pNetRecord)
        m_pNetRecord = new SNetRecord();
}

void SObject::DeleteNetRecord()
{
    if (m_pNetRecord) {
        m_pNetRecord->Clear();
        delete m_pNetRecord;
        m_pNetRecord = nullptr;
    }
}

SObject* SObject::Clone()
{
    return new SObject(*this);
}

// ---- Positions and orientation ---------------------------------------------------

void SObject::SetLocalPosition(const RVector3& v)
{
    if (v == m_vLocalPos)
        return;
    m_vLocalPos = v;
    SetDirty(false);
    m_uFlags |= OBJ_FLAG_RENDER_MOVED | OBJ_FLAG_MOVED;
    SUnitIndex::NoteMoved();
}

void SObject::Translate(const RVector3& v)
{
    if (IsZeroVector(v))
        return;
    m_vLocalPos += v;
    SetDirty(false);
    m_uFlags |= OBJ_FLAG_RENDER_MOVED | OBJ_FLAG_MOVED;
    SUnitIndex::NoteMoved();
}

void SObject::SetGeoPosition(const SGeoPosition& g)
{
    if (m_pParent)
        FatalError(-1, "m_pParent != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // Brings m_geoPos up to date first; the comparison below would otherwise test against a stale
    // position.
    UpdateWorldPosition();
    if (g == m_geoPos)
        return;
    SObjectBase::SetGeoPosition(g);
    SetDirty(false);
    // The base cleared the dirty flag with a consistent world position; the
    // children still need refreshing, which SetDirty has marked.
    m_bPositionDirty = false;
    m_uFlags |= OBJ_FLAG_RENDER_MOVED | OBJ_FLAG_MOVED;
}

void SObject::SetGeoPositionDragging(const SGeoPosition& g)
{
    if (m_pParent)
        FatalError(-1, "m_pParent != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    UpdateWorldPosition();
    if (g == m_geoPos)
        return;
    // Taken before the move, as SetGeoPosition overwrites it. A body going from local x 100 to 150
    // yields a delta of 50 in x, which is then handed to the shifter for each particle emitter.
    const RVector3 old = m_vLocalPos;
    SetGeoPosition(g);
    const RVector3 delta = m_vLocalPos - old;
    // The emitters ride on the body already; what moves is the smoke and
    // wake they have left behind.
    if (!c_pfnShiftParticles)
        return;
    for (SObjectBase* p = m_pParticles; p; p = p->m_pSibling)
        if (p->GetObjectType() == OBJ_TYPE_PARTICLE)
            c_pfnShiftParticles(p, delta);
}

void SObject::SetParticleShifter(ParticleShifter fn)
{
    c_pfnShiftParticles = fn;
}

void SObject::UpdateLocal()
{
    SObjectBase::UpdateLocal();
    // m_pParticles can also hold objects of other types; those are passed over here, as in
    // SetGeoPositionDragging and DeleteParticleObjects.
    for (SObjectBase* p = m_pParticles; p; p = p->m_pSibling)
        if (p->GetObjectType() == OBJ_TYPE_PARTICLE)
            p->UpdateLocal();
}

void SObject::HandleEvent(void* sender, uint32_t id, intptr_t data)
{
    // A model node going away is forgotten, so that no link outlives it.
    if (id == (uint32_t)ROBJ_EVENT_DESTROYED && sender == m_pRenderObject)
        m_pRenderObject = nullptr;
    // The unit hears of every event, including the model's destruction, and by then the link above
    // is already null.
    if (m_pUnit)
        m_pUnit->HandleEvent(sender, id, data);
}

void SObject::SetBoundingBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
{
    m_aBounds[0] = minX;
    m_aBounds[1] = minY;
    m_aBounds[2] = minZ;
    m_aBounds[3] = maxX;
    m_aBounds[4] = maxY;
    m_aBounds[5] = maxZ;
    // The radius reaches to the farther of the minimum and maximum corners, measured from the
    // body's origin and not from the box centre. With corners (-3, 0, -4) and (3, 12, 4) the
    // squares are 25 and 169, so the radius is 13.
    const float a = minX * minX + minY * minY + minZ * minZ;
    const float b = maxX * maxX + maxY * maxY + maxZ * maxZ;
    m_fRadiusSq = std::max(a, b);
    m_fRadius = std::sqrt(m_fRadiusSq);
}

void SObject::SetOrientation(const RVector3& angles)
{
    if (angles == m_vAngles)
        return;
    // The folded angles are stored and the matrix is built from them, so the two agree. The test
    // above compares the angles as given: the same attitude expressed one turn further on does not
    // match and is set again.
    m_vAngles.Set(FoldPi(angles.x), FoldPi(angles.y), FoldPi(angles.z));
    m_mLocalOrientation.SetEulerAngles(m_vAngles);
    SetDirty(true);
    m_uFlags |= OBJ_FLAG_RENDER_MOVED | OBJ_FLAG_MOVED;
}

void SObject::Rotate(const RVector3& delta)
{
    // Adds to any rotation already pending, applies the sum at once and clears it, so no part is
    // applied twice.
    m_vPendingRotation += delta;
    if (IsZeroVector(m_vPendingRotation))
        return;
    RMatrix3 r;
    r.SetEulerAngles(m_vPendingRotation);
    m_vPendingRotation.Clear();
    // The new rotation stands on the left, as a child's does against its parent in
    // UpdateWorldOrientation, so it turns the body about its own axes. The angles are then read
    // back from the product because Euler angles cannot simply be added.
    r *= m_mLocalOrientation;
    m_mLocalOrientation = r;
    m_mLocalOrientation.GetEulerAngles(m_vAngles);
    SetDirty(true);
    m_uFlags |= OBJ_FLAG_RENDER_MOVED | OBJ_FLAG_MOVED;
}

void SObject::SetDirty(bool bOrientation)
{
    bool wasClear = false;
    if (bOrientation) {
        wasClear = !m_bOrientationDirty;
        m_bOrientationDirty = true;
    }
    // The walk goes on if at least one mark was newly set. If all were set already, the subtree
    // was marked when that happened, and stopping here keeps repeated moves cheap.
    wasClear = wasClear || !m_bPositionDirty;
    m_bPositionDirty = true;
    if (!wasClear)
        return;
    for (SObjectBase* c = m_pChildren; c; c = c->m_pSibling) {
        // A child without this flag is not an SObject: it has only a position mark, and the cast
        // below would be invalid for it.
        if (!(c->GetFlags() & OBJ_FLAG_ORIENTED)) {
            c->m_bPositionDirty = true;
            continue;
        }
        SObject* o = (SObject*)c;
        o->SetDirty(bOrientation);
    }
    for (SObjectBase* p = m_pParticles; p; p = p->m_pSibling)
        p->m_bPositionDirty = true;
}

void SObject::UpdateWorldOrientation()
{
    if (!m_bOrientationDirty)
        return;
    m_bOrientationDirty = false;
    const float* row2 = m_mLocalOrientation.m[2];
    // Repeated multiplication lets rounding errors grow. The forward row stands for the whole
    // matrix, and it is repaired once its length exceeds about 1.0001.
    if (row2[0] * row2[0] + row2[1] * row2[1] + row2[2] * row2[2] > 1.0002f)
        m_mLocalOrientation.OrthoNormalize();
    m_mWorldOrientation = m_mLocalOrientation;
    if (m_pParent) {
        // The parent must be current before its matrix is used; the call climbs to the root and
        // returns at once where nothing is dirty.
        m_pParent->UpdateWorldOrientation();
        m_mWorldOrientation *= m_pParent->m_mWorldOrientation;
    }
    m_mInverseOrientation = m_mWorldOrientation;
    // The transpose equals the inverse only for an orthonormal matrix, which the repair above
    // maintains.
    m_mInverseOrientation.Transpose();
}

void SObject::GetSideVector(RVector3& out, bool bUpdate)
{
    // Only a free body is advanced on request; a carried one just has its matrix refreshed. The
    // other getters with bUpdate follow the same rule. Rows 0, 1 and 2 of the world matrix are the
    // side, up and forward axes.
    if (bUpdate && (m_uFlags & OBJ_FLAG_FREE))
        UpdateNow();
    UpdateWorldOrientation();
    out.Set(m_mWorldOrientation.m[0][0], m_mWorldOrientation.m[0][1], m_mWorldOrientation.m[0][2]);
}

void SObject::GetUpVector(RVector3& out, bool bUpdate)
{
    if (bUpdate && (m_uFlags & OBJ_FLAG_FREE))
        UpdateNow();
    UpdateWorldOrientation();
    out.Set(m_mWorldOrientation.m[1][0], m_mWorldOrientation.m[1][1], m_mWorldOrientation.m[1][2]);
}

void SObject::GetForwardVector(RVector3& out, bool bUpdate)
{
    if (bUpdate && (m_uFlags & OBJ_FLAG_FREE))
        UpdateNow();
    UpdateWorldOrientation();
    out.Set(m_mWorldOrientation.m[2][0], m_mWorldOrientation.m[2][1], m_mWorldOrientation.m[2][2]);
}

const RMatrix3& SObject::GetInverseOrientation(bool bUpdate)
{
    if (bUpdate && (m_uFlags & OBJ_FLAG_FREE))
        UpdateNow();
    UpdateWorldOrientation();
    return m_mInverseOrientation;
}

const RMatrix3& SObject::GetWorldOrientation(bool bUpdate)
{
    if (bUpdate && (m_uFlags & OBJ_FLAG_FREE))
        UpdateNow();
    UpdateWorldOrientation();
    return m_mWorldOrientation;
}

// Returns the angles relative to the parent, unlike GetHeading, GetPitch and GetRoll, which work
// from the world matrix. For a body without a parent both describe the same attitude.
const RVector3& SObject::GetOrientation(bool bUpdate)
{
    if (bUpdate && (m_uFlags & OBJ_FLAG_FREE))
        UpdateNow();
    UpdateWorldOrientation();
    return m_vAngles;
}

const RVector3& SObject::GetAngularVelocity(bool bUpdate)
{
    if (bUpdate && (m_uFlags & OBJ_FLAG_FREE))
        UpdateNow();
    return m_vAngularVelocity;
}

float SObject::GetHeading(bool bUpdate)
{
    RVector3 f;
    GetForwardVector(f, bUpdate);
    // Zero lies along +z and the angle grows towards +x. A forward vector of (-1, 0, 0) gives
    // -pi/2, which becomes 3pi/2, so the result runs from 0 up to a full turn.
    float h = (float)std::atan2((double)f.x, (double)f.z);
    if (h < 0.0f)
        h += c_fTwoPi;
    return h;
}

float SObject::GetPitch(bool bUpdate)
{
    RVector3 f;
    GetForwardVector(f, bUpdate);
    // The sign is turned round: a nose pointing 45 degrees upwards gives -pi/4.
    return -(float)std::atan2((double)f.y, (double)GetHorizontalLength(f));
}

float SObject::GetRoll(bool bUpdate)
{
    RVector3 s;
    GetSideVector(s, bUpdate);
    return (float)std::atan2((double)s.y, (double)GetHorizontalLength(s));
}

bool SObject::IsSubmerged() const
{
    // Height is negative below the surface. With the default depth of 5, a body at y = -6 is
    // submerged and one at exactly -5 is not.
    return m_vLocalPos.y < -m_fMinSubmergedDepth;
}

bool SObject::IsUnitRemote() const
{
    return m_pUnit && (m_pUnit->GetControlFlags() & UNIT_CTRL_REMOTE);
}

void SObject::SetAngularVelocity(const RVector3& v)
{
    // Tiny components become exactly zero so that a body can come to rest and OBJ_FLAG_ROTATING
    // can drop. As AddAngularVelocity also passes through here, steps of 5e-6 added to a body at
    // rest never build up.
    auto snap = [](float x) { return std::fabs(x) < 1e-5f ? 0.0f : x; };
    m_vAngularVelocity.Set(snap(v.x), snap(v.y), snap(v.z));
    if (IsZeroVector(m_vAngularVelocity))
        m_uFlags &= ~OBJ_FLAG_ROTATING;
    else
        m_uFlags |= OBJ_FLAG_ROTATING;
}

void SObject::AddAngularVelocity(const RVector3& v)
{
    SetAngularVelocity(m_vAngularVelocity + v);
}

void SObject::SetAngularAcceleration(const RVector3& v)
{
    auto snap = [](float x) { return std::fabs(x) < 0.0001f ? 0.0f : x; };
    m_vAngularAcceleration.Set(snap(v.x), snap(v.y), snap(v.z));
    if (IsZeroVector(m_vAngularAcceleration))
        m_uFlags &= ~OBJ_FLAG_ANGULAR_ACCEL;
    else
        m_uFlags |= OBJ_FLAG_ANGULAR_ACCEL;
}

// ---- Tree -----------------------------------------------------------------------

void SObject::AddChild(SObjectBase* pChild)
{
    // A carried body is no longer free, so getters called with bUpdate stop advancing it on its
    // own.
    pChild->ClearFlags(OBJ_FLAG_FREE);
    SObjectBase* further = pChild->m_pSibling;
    if (!m_pChildren) {
        m_pChildren = pChild;
        pChild->m_pSibling = nullptr;
        further = nullptr;
    } else {
        SObjectBase* p = m_pChildren;
        while (p->m_pSibling)
            p = p->m_pSibling;
        p->m_pSibling = pChild;
    }
    pChild->m_pParent = this;
    // Carried, it is where its carrier puts it.
    SUnitIndex::NoteMoved();
    if (pChild->GetFlags() & OBJ_FLAG_ORIENTED) {
        // If this body was dirty already, SetDirty returns before it reaches the new child, hence
        // the child's marks are also set directly below.
        SetDirty(true);
        ((SObject*)pChild)->m_bOrientationDirty = true;
        pChild->m_bPositionDirty = true;
    } else {
        pChild->m_bPositionDirty = true;
    }
    if (further != 0)
        FatalError(-1, "pChild->m_pSibling != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

void SObject::DetachChildren()
{
    while (m_pChildren) {
        SObjectBase* c = m_pChildren;
        m_pChildren = c->m_pSibling;
        c->m_pSibling = nullptr;
        c->m_pParent = nullptr;
    }
    SUnitIndex::NoteMoved();
}

void SObject::AddParticleObject(SObjectBase* pChild)
{
    pChild->ClearFlags(OBJ_FLAG_FREE);
    SObjectBase* further = pChild->m_pSibling;
    if (!m_pParticles) {
        m_pParticles = pChild;
        pChild->m_pSibling = nullptr;
        further = nullptr;
    } else {
        SObjectBase* p = m_pParticles;
        while (p->m_pSibling)
            p = p->m_pSibling;
        p->m_pSibling = pChild;
    }
    pChild->m_pParent = this;
    pChild->m_bPositionDirty = true;
    if (further != 0)
        FatalError(-1, "pChild->m_pSibling != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

void SObject::RemoveParticleObject(SObjectBase* p)
{
    // The parent link is cleared only when the object was found in this list, and the object
    // itself is not deleted.
    if (ChainUnlink(&m_pParticles, &SObjectBase::m_pSibling, p))
        p->m_pParent = nullptr;
}

void SObject::DeleteParticleObjects()
{
    // Walking the address of the link lets the head and later entries be removed the same way.
    // After a removal the link already names the next entry, so it advances only past objects that
    // stay.
    SObjectBase** link = &m_pParticles;
    while (*link) {
        SObjectBase* p = *link;
        if (p->GetObjectType() == OBJ_TYPE_PARTICLE) {
            *link = p->m_pSibling;
            p->m_pSibling = nullptr;
            p->m_pParent = nullptr;
            delete p;
        } else {
            link = &p->m_pSibling;
        }
    }
}

// ---- Inertia, ground and render link ---------------------------------------------

void SObject::ComputeInertia()
{
    // Half extents of the box. Inertia about an axis is mass / 3 times the sum of the other two
    // squared, and its inverse is stored: the default box of -1 to 1 with mass 1 gives 3 / 2 = 1.5
    // on each axis. SetBoundingBox does not refresh this, so call it after changing bounds or
    // mass.
    const float a = (m_aBounds[3] - m_aBounds[0]) / 2.0f;
    const float b = (m_aBounds[4] - m_aBounds[1]) / 2.0f;
    const float c = (m_aBounds[5] - m_aBounds[2]) / 2.0f;
    const float m = m_fMass;
    // A flat box or a massless body has no finite inertia about some axis:
    // such an axis does not turn from impulses (inverse 0) instead of
    // dividing by zero.
    auto inv = [m](float p, float q) {
        const float d = (p * p + q * q) * m;
        return (d > 0.0f && std::isfinite(d)) ? 3.0f / d : 0.0f;
    };
    m_vInverseInertia.Set(inv(b, c), inv(a, c), inv(a, b));
    InitUpdateRates();
}

void SObject::UpdateGroundInfo()
{
    const double now = Now();
    m_dLastSlowUpdate = now;
    UpdateWorldPosition();
    UpdateWorldOrientation();
    // Without an environment manager the earlier elevations stay, but the time of this update has
    // been recorded.
    if (!g_pEnviroMgr)
        return;
    RVector3 fwd;
    GetForwardVector(fwd, false);
    // Probes the end that leads the motion: the bow at zero or forward thrust, the stern when
    // thrust is negative, where the bound itself is normally negative.
    const float extent = m_fThrust >= 0.0f ? m_aBounds[5] : m_aBounds[2];
    const RVector3 probe = m_vWorldPos + fwd * extent;
    SGeoPosition g;
    g.SetLocal(probe.x, probe.y, probe.z);
    RVector3 n;
    m_fGroundElevation = g_pEnviroMgr->GetElevation(g.GetLongitude(), g.GetLatitude(), &n);
    m_vGroundNormal = n;
    TakeWeatherAt(m_geoPos);
    const int req = g_pWorld ? g_pWorld->GetRequestedCompression() : 0;
    // High enough above the ground, the look-ahead is skipped and the current elevation stands in
    // for it. The margin grows with the requested time compression: at 8 it is 80 m.
    if (m_vLocalPos.y - m_fGroundElevation >= 10.0f * (float)req) {
        m_fLookAheadElevation = m_fGroundElevation;
        return;
    }
    const float step = g_pWorld ? g_pWorld->GetTimeStep() : 0.025f;
    // Looks four slow updates ahead: with an interval of 1 s and a speed of 10 m/s the second
    // probe lies 40 m further on. The time step is the lower limit, so the probe does not collapse
    // onto the body when the interval is zero.
    const float t = 4.0f * std::max(m_fSlowInterval, step);
    const RVector3 ahead = m_vWorldPos + m_vVelocity * t;
    SGeoPosition ga;
    ga.SetLocal(ahead.x, ahead.y, ahead.z);
    RVector3 na;
    m_fLookAheadElevation = g_pEnviroMgr->GetElevation(ga.GetLongitude(), ga.GetLatitude(), &na);
    float e = m_fLookAheadElevation;
    // For bodies that treat the sea as ground, the sea bed is replaced by the surface at 0.
    if (e < 0.0f && (m_uFlags & OBJ_FLAG_SEA_IS_GROUND))
        e = 0.0f;
    const float h = ahead.y;
    // A moving body less than 160 m above the ground ahead needs closer updates, and the intervals
    // are recomputed at once so that the flag takes effect.
    if (m_fSpeed > 0.0f && h - e < 160.0f) {
        m_uFlags |= OBJ_FLAG_CLOSE_ATTENTION;
        ComputeUpdateIntervals();
    }
    // Compares the lowest point of the box with the ground ahead. With a lower bound of -9, a
    // height of -50 and ground at -55, the keel would be at -59, so a player at compression above
    // 8 is warned.
    if (m_pUnit && m_pUnit->IsHumanControlled() && m_aBounds[1] + h < e && req > 8)
        SWorld::SendToTopHandler(this, EVENT_COMPRESSION_TOO_HIGH, 0);
}

namespace {

// Farther than this (squared, metres, at zoom 1) from the view camera a
// top-level body's model is not moved unless it is in sight.
constexpr double RENDER_LINK_RANGE2 = 5e7;

// A kind-0 render object takes a body's place and angles.
void PlaceRenderObject(RObject* r, const RVector3& position, const RVector3& angles)
{
    r->SetPosition(position);
    // Position and angles are both in place before the transform is updated; an object without a
    // transform takes the position alone.
    if (r->m_pTransform) {
        r->m_pTransform->SetAngles(angles);
        r->UpdateTransform(false);
    }
}

} // namespace

void SObject::UpdateRenderObject(float dt)
{
    RObject* r = m_pRenderObject;
    // A dt of exactly 0 skips the range test and forces placement. Attached bodies skip it too, as
    // their carrier has already been tested.
    if (r && !m_pParent && dt != 0.0f) {
        REnviroHooks* env = REnviroHooks::Get();
        RCamera* camera = env ? env->GetViewCamera() : nullptr;
        if (!camera) {
            r = nullptr;
        } else {
            const float zoom = env->GetZoom();
            // The limit is a squared distance, so zoom enters squared: about 7071 m at zoom 1 and
            // 3536 m at zoom 2. Zero or negative zoom falls back to the value for 1 and avoids the
            // division.
            const double limit
                = zoom > 0.0f ? RENDER_LINK_RANGE2 / ((double)zoom * zoom) : RENDER_LINK_RANGE2;
            const RVector3& eye = camera->GetWorldPosition();
            // A ship the watch sees (or the picture still holds) is placed at
            // any range: left where it last came within the range above, the
            // convoy sighted at 20 km stood kilometres from where it sails.
            const bool shown = (r->m_uFlags & (ROBJ_FLAG_VISIBLE | ROBJ_FLAG_IN_PICTURE)) != 0;
            // Both the body and its model must be out of range. A model last placed near the
            // camera is still moved when its body has jumped far away, or it would remain standing
            // in view.
            if (!shown && (m_vLocalPos - eye).LengthSquared() > limit
                && (r->GetPosition() - eye).LengthSquared() > limit)
                r = nullptr;
        }
    }
    if (r) {
        // A model of another kind is not placed itself, but its children are still visited.
        if (r->m_nKind == ROBJ_TRANSFORM)
            PlaceRenderObject(r, m_vLocalPos, m_vAngles);
        for (SObjectBase* c = m_pChildren; c; c = c->GetSibling()) {
            if (!(c->GetFlags() & OBJ_FLAG_ORIENTED))
                continue;
            SObject* child = static_cast<SObject*>(c);
            RObject* cr = child->GetRenderObject();
            if (!cr || cr->m_nKind != ROBJ_TRANSFORM)
                continue;
            PlaceRenderObject(cr, child->GetLocalPosition(), child->m_vAngles);
            // The children were placed just above, so the recursion starts one level further down.
            for (SObjectBase* g = child->GetFirstChild(); g; g = g->GetSibling())
                if (g->GetFlags() & OBJ_FLAG_ORIENTED)
                    static_cast<SObject*>(g)->UpdateRenderObject(dt);
        }
    }
    // Cleared even when the model was left alone for range or lack of a camera, so a clear flag
    // does not prove that the model stands where the body is.
    m_uFlags &= ~OBJ_FLAG_RENDER_MOVED;
}
