/*
 * Carries a body forward in time as a point mass and keeps its local, world and geographic
 * positions in step. Update hands RunCycle a step that clears the force, gathers it anew and turns
 * it into acceleration, velocity and movement, each stage reading what the one before left in the
 * members. SetLocalPosition and Translate write just the local position and raise
 * m_bPositionDirty; the position getters rebuild the other two when they find it raised. How often
 * a body steps follows from its speed, height and maneuvering.
 */
#include "world/SObjectBase.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SObjectOps.h"
#include "world/SUnit.h"
#include "world/SUnitIndex.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

float g_fGravity = -9.8f;

namespace {

using sobject::Now;

float WorldStep()
{
    return g_pWorld ? g_pWorld->GetTimeStep() : 0.025f;
}

float BaseStep()
{
    return g_pWorld ? g_pWorld->m_aPeriods[0] : 0.025f;
}

SObjectBase::Creator c_aCreators[10] = {};

inline float Snap(float v, float limit)
{
    return std::fabs(v) < limit ? 0.0f : v;
}

} // namespace

float GetHorizontalLength(const RVector3& v)
{
    return std::sqrt(v.x * v.x + v.z * v.z);
}

double DotProduct(const RVector3& a, const RVector3& b)
{
    return (double)a.x * b.x + (double)a.y * b.y + (double)a.z * b.z;
}

void DivideVector(RVector3& v, float s)
{
    v.x /= s;
    v.y /= s;
    v.z /= s;
}

bool IsZeroVector(const RVector3& v)
{
    return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f;
}

namespace {

// The headings of the bodies, remembered: every plot that knows a ship takes
// its course from the same velocity within an update, a few hundred times
// over in a large battle. An entry is keyed by the exact bits of the vector's
// two horizontal parts, so what it gives is what the arc tangent gives.
struct SHeadingMemo
{
    uint64_t uKey;
    bool bUsed;
    float fHeading;
};

} // namespace

// Measures from +z towards +x: (1, 0, 0) gives about 1.571, and (-1, 0, 0) gives -1.571, raised to
// about 4.712. The table belongs to the calling thread, so it needs no lock.
float GetVectorHeading(const RVector3& v)
{
    uint32_t x = 0, z = 0;
    std::memcpy(&x, &v.x, sizeof x);
    std::memcpy(&z, &v.z, sizeof z);
    const uint64_t key = (uint64_t)x << 32 | z;
    static thread_local SHeadingMemo table[512];
    // The shift leaves the top 9 bits of the product, an index from 0 to 511. Vectors that share a
    // slot overwrite each other, and the full key is compared before use.
    SHeadingMemo& e = table[(key * 0x9E3779B97F4A7C15ull) >> 55];
    if (e.bUsed && e.uKey == key)
        return e.fHeading;
    float h = (float)std::atan2((double)v.x, (double)v.z);
    if (h < 0.0f)
        h += 6.2831855f;
    e.uKey = key;
    e.bUsed = true;
    e.fHeading = h;
    return h;
}

void MakeHeadingVector(RVector3& out, float h)
{
    out.Set((float)std::sin((double)h), 0.0f, (float)std::cos((double)h));
}

float GetVectorPitch(const RVector3& v)
{
    return (float)std::atan2((double)v.y, (double)GetHorizontalLength(v));
}

void SObjectBase::InitDefaults()
{
    m_fUpdateInterval = BaseStep();
    m_fMaxStep = BaseStep();
    m_fSlowInterval = 50.0f * BaseStep();
    m_dLastUpdate = Now();
    // Back-dated so that the first cycle of a free body already looks up ground and weather: 10 s
    // exceeds the slow interval, 50 * 0.025 = 1.25 s at the fallback step.
    m_dLastSlowUpdate = Now() - 10.0;
    m_geoPos.SetLocal(0.0f, 0.0f, 0.0f);
}

SObjectBase::SObjectBase()
{
    InitDefaults();
}

SObjectBase::SObjectBase(float mass, float radius)
{
    InitDefaults();
    m_fMass = mass;
    SetRadius(radius);
}

// The copy keeps motion, flags and rates but restarts its clocks. Parent, unit, sibling and
// contact are left out of the list and so start as null.
SObjectBase::SObjectBase(const SObjectBase& o)
    : m_vForce(o.m_vForce)
    , m_eType(o.m_eType)
    , m_vLocalPos(o.m_vLocalPos)
    , m_vWorldPos(o.m_vWorldPos)
    , m_geoPos(o.m_geoPos)
    , m_bPositionDirty(o.m_bPositionDirty)
    , m_vVelocity(o.m_vVelocity)
    , m_vMeanVelocity(o.m_vMeanVelocity)
    , m_vAcceleration(o.m_vAcceleration)
    , m_fSpeed(o.m_fSpeed)
    , m_fGroundSpeed(o.m_fGroundSpeed)
    , m_fMass(o.m_fMass)
    , m_fRadius(o.m_fRadius)
    , m_fRadiusSq(o.m_fRadiusSq)
    , m_dLastUpdate(Now())
    , m_fUpdateInterval(o.m_fUpdateInterval)
    , m_fMaxStep(o.m_fMaxStep)
    , m_fLastStep(o.m_fLastStep)
    , m_dLastSlowUpdate(Now() - 10.0)
    , m_fSlowInterval(o.m_fSlowInterval)
    , m_uFlags(o.m_uFlags)
    , m_fGroundElevation(o.m_fGroundElevation)
    , m_vGroundNormal(o.m_vGroundNormal)
    , m_fLookAheadElevation(o.m_fLookAheadElevation)
    , m_nSeaState(o.m_nSeaState)
    , m_nPrecipitation(o.m_nPrecipitation)
    , m_fWindSpeed(o.m_fWindSpeed)
    , m_fTemperature(o.m_fTemperature)
{
}

SObjectBase::~SObjectBase() = default;

// Adds to the force, so ClearForces must have run in this step. ComputeAcceleration divides the
// mass out again, so a body under gravity alone gets g_fGravity whatever its finite, positive
// mass.
void SObjectBase::ApplyForces(float)
{
    m_vForce.y += m_fMass * g_fGravity;
}

void SObjectBase::ComputeAcceleration()
{
    // An immovable object (infinite mass) does not accelerate; a zero mass
    // is treated the same rather than dividing by it.
    if (!(m_fMass > 0.0f) || std::isinf(m_fMass)) {
        SetAcceleration(RVector3());
        return;
    }
    SetAcceleration(m_vForce * (1.0f / m_fMass));
}

void SObjectBase::IntegrateVelocity(float dt)
{
    if (IsZeroVector(m_vAcceleration))
        return;
    // The mean velocity first holds the old velocity, then the average of old and new, which makes
    // the move exact for constant acceleration: from rest at -9.8 for 0.5 s the velocity is -4.9,
    // the mean -2.45 and the fall 1.225.
    m_vMeanVelocity = m_vVelocity;
    SetVelocity(m_vVelocity + m_vAcceleration * dt);
    m_vMeanVelocity = (m_vMeanVelocity + m_vVelocity) * 0.5f;
}

void SObjectBase::IntegratePosition(float dt)
{
    Translate(m_vMeanVelocity * dt);
}

void SObjectBase::ClearForces()
{
    m_vForce.Clear();
}

void SObjectBase::UpdateGroundInfo()
{
    m_dLastSlowUpdate = Now();
    if (g_pEnviroMgr) {
        // Asks without an update, because this runs inside RunCycle and a forced one could start a
        // nested cycle.
        const SGeoPosition& g = GetGeoPosition(false);
        RVector3 n;
        m_fGroundElevation = g_pEnviroMgr->GetElevation(g.GetLongitude(), g.GetLatitude(), &n);
        m_vGroundNormal = n;
        TakeWeatherAt(g);
    }
    m_fLookAheadElevation = m_fGroundElevation;
}

double SObjectBase::CycleTime()
{
    return Now();
}

void SObjectBase::TakeWeatherAt(const SGeoPosition& g)
{
    SWeatherInfo w;
    g_pEnviroMgr->GetWeatherAt(g.GetLongitude(), g.GetLatitude(), &w);
    m_nSeaState = w.nSeaState;
    m_nPrecipitation = w.nPrecipitation;
    m_fTemperature = w.fTemperature;
    m_fWindSpeed = w.fWindSpeed;
}

float SObjectBase::Update(bool bForce)
{
    // A body that is not free leaves m_dLastUpdate alone, so the first step after it is freed
    // spans the whole gap unless SetLastUpdate is called.
    if (!(m_uFlags & OBJ_FLAG_FREE))
        return 0.0f;
    return RunCycle(bForce, [this](float dt) {
        ClearForces();
        ApplyForces(dt);
        ComputeAcceleration();
        IntegrateVelocity(dt);
        IntegratePosition(dt);
    });
}

void SObjectBase::SetLocalPosition(const RVector3& v)
{
    m_vLocalPos = v;
    m_bPositionDirty = true;
    m_uFlags |= OBJ_FLAG_RENDER_MOVED | OBJ_FLAG_MOVED;
    SUnitIndex::NoteMoved();
}

void SObjectBase::Translate(const RVector3& v)
{
    if (IsZeroVector(v))
        return;
    m_vLocalPos += v;
    m_bPositionDirty = true;
    m_uFlags |= OBJ_FLAG_RENDER_MOVED | OBJ_FLAG_MOVED;
    SUnitIndex::NoteMoved();
}

void SObjectBase::SetGeoPosition(const SGeoPosition& g)
{
    // Below, the local position is taken as the world position, which holds only for a body
    // without a parent.
    if (m_pParent)
        FatalError(-1, "m_pParent != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // Compared with where the object is now, not with a geographic position
    // that a move since the last read has left behind.
    if (g == GetGeoPosition(false))
        return;
    m_geoPos = g;
    g.GetLocal(m_vLocalPos);
    m_vWorldPos = m_vLocalPos;
    m_bPositionDirty = false;
    m_uFlags |= OBJ_FLAG_RENDER_MOVED | OBJ_FLAG_MOVED;
    SUnitIndex::NoteMoved();
}

void SObjectBase::UpdateLocal()
{
    if (m_pParent)
        return;
    // A move made since the position was last read is taken into the
    // geographic position first; re-deriving the local position from a stale
    // one would undo it.
    if (m_bPositionDirty)
        UpdateWorldPosition();
    m_geoPos.UpdateLocal();
    RVector3 v;
    m_geoPos.GetLocal(v);
    SetLocalPosition(v);
}

void SObjectBase::SetVelocity(const RVector3& v)
{
    // Both speeds are taken from the snapped vector; writing m_vVelocity directly would leave them
    // stale.
    m_vVelocity.Set(Snap(v.x, 0.0001f), Snap(v.y, 0.0001f), Snap(v.z, 0.0001f));
    m_fSpeed = m_vVelocity.Length();
    m_fGroundSpeed = GetHorizontalLength(m_vVelocity);
}

bool SObjectBase::IsManeuvering()
{
    // A body at rest counts as level (no division by a zero speed).
    if (m_fSpeed > 0.0f && std::fabs(m_vVelocity.y / m_fSpeed) > 0.01f)
        return true;
    return !IsZeroVector(m_vAcceleration);
}

// b and s are distances the body may cover between steps and between ground look-ups; dividing by
// speed turns them into seconds. At speed 20 and height 50, without close attention or a unit, 5 /
// 20 gives 0.25 s and 16 / 20 gives 0.8 s.
void SObjectBase::ComputeUpdateIntervals()
{
    const float v = m_fSpeed;
    const float h = m_vLocalPos.y - m_fGroundElevation;
    float b;
    if (m_uFlags & OBJ_FLAG_CLOSE_ATTENTION)
        b = 0.5f;
    else if (m_pUnit && (m_pUnit->GetControlFlags() & UNIT_CTRL_PHYSICS_MASK) == UNIT_CTRL_PHYSICS_KINEMATIC)
        b = 100.0f;
    else
        b = 5.0f;
    float s;
    if (h < 10.0f)
        s = 1.0f;
    else if (h < 40.0f)
        s = 4.0f;
    else if (h < 160.0f || (m_pUnit && m_pUnit->GetType() == UNIT_TYPE_LANDING))
        s = 16.0f;
    else
        s = 100.0f;
    // At low speed the distances are used as seconds directly, which also avoids dividing by zero.
    if (v <= 1.0f) {
        m_fUpdateInterval = b;
        m_fSlowInterval = s;
    } else {
        const float step = WorldStep();
        m_fUpdateInterval = std::max(b / v, step);
        m_fSlowInterval = std::max(s / v, step);
    }
    m_fUpdateInterval = std::min(m_fUpdateInterval, 10.0f);
    if (m_fUpdateInterval > 0.5f * m_fMaxStep && IsManeuvering())
        m_fUpdateInterval = 0.5f * m_fMaxStep;
}

bool SObjectBase::IsUpToDate(float elapsed)
{
    if (elapsed <= m_fMaxStep)
        return true;
    return !IsManeuvering() && elapsed < 0.25f;
}

void SObjectBase::HandleEvent(void*, uint32_t, intptr_t) { }

const RVector3& SObjectBase::GetVelocity(bool bUpdate)
{
    if (bUpdate && (m_uFlags & OBJ_FLAG_FREE))
        UpdateNow();
    return m_vVelocity;
}

// With bUpdate a free body may run a whole step here, collision check included, so a read can
// change its state.
const SGeoPosition& SObjectBase::GetGeoPosition(bool bUpdate)
{
    if (bUpdate && (m_uFlags & OBJ_FLAG_FREE))
        UpdateNow();
    if (m_bPositionDirty)
        UpdateWorldPosition();
    return m_geoPos;
}

void SObjectBase::GetGeoPosition(SGeoPosition& out, bool bUpdate)
{
    const SGeoPosition& g = GetGeoPosition(bUpdate);
    if (&out != &g)
        out = g;
}

float SObjectBase::GetLatitude(bool bUpdate)
{
    return (float)GetGeoPosition(bUpdate).GetLatitude();
}

float SObjectBase::GetLongitude(bool bUpdate)
{
    return (float)GetGeoPosition(bUpdate).GetLongitude();
}

const RVector3& SObjectBase::GetWorldPosition()
{
    if (m_bPositionDirty)
        UpdateWorldPosition();
    return m_vWorldPos;
}

RVector3 SObjectBase::GetCollisionPosition()
{
    RVector3 p;
    GetGeoPosition(false).GetLocal(p);
    return p;
}

void SObjectBase::SetHeight(float h)
{
    if (h != m_vLocalPos.y)
        SetLocalPosition(RVector3(m_vLocalPos.x, h, m_vLocalPos.z));
}

void SObjectBase::UpdateWorldPosition()
{
    if (!m_bPositionDirty)
        return;
    m_bPositionDirty = false;
    m_vWorldPos = m_vLocalPos;
    if (m_pParent) {
        // The offset is turned by the parent's orientation before the parent's position is added;
        // the other order would turn that position too.
        m_pParent->UpdateWorldOrientation();
        m_vWorldPos *= m_pParent->m_mWorldOrientation;
        m_vWorldPos += m_pParent->GetWorldPosition();
    }
    m_geoPos.SetLocal(m_vWorldPos.x, m_vWorldPos.y, m_vWorldPos.z);
}

void SObjectBase::UpdateNow()
{
    // RunCycle stamps m_dLastUpdate before the step, so a getter that asks for an update from
    // inside it ends here instead of recursing.
    if (Now() - m_dLastUpdate < 0.01)
        return;
    if (m_pContact && m_pContact->GetObjectType() != OBJ_TYPE_BASE)
        CheckCollision(m_pContact);
    Update(true);
}

void SObjectBase::InitUpdateRates()
{
    m_uFlags |= OBJ_FLAG_CLOSE_ATTENTION;
    if (m_pUnit) {
        // Limits one step to a yaw change of 0.1 and a speed change of 5: a yaw rate of 0.8 gives
        // 0.125 s, an acceleration of 50 gives 0.1 s.
        m_fMaxStep = 0.25f;
        const float r = m_pUnit->m_fMaxYawRate;
        if (r > 0.0f)
            m_fMaxStep = std::min(m_fMaxStep, 0.1f / r);
        const float a = m_pUnit->m_fAcceleration;
        if (a > 0.0f)
            m_fMaxStep = std::min(m_fMaxStep, 5.0f / a);
        // The floor comes last, so that half the maximum step, which ComputeUpdateIntervals uses,
        // is at least a world step.
        m_fMaxStep = std::max(m_fMaxStep, 2.0f * WorldStep());
    }
    ComputeUpdateIntervals();
    const double now = Now();
    // Each clock is set back by a random share of its interval, so bodies created together do not
    // all fall due at once: a draw of 16384 on 0.5 s leaves about 0.25 s to wait.
    m_dLastUpdate = now - (double)GetRandom() * m_fUpdateInterval / 32767.0;
    m_dLastSlowUpdate = now - (double)GetRandom() * m_fSlowInterval / 32767.0;
}

void SObjectBase::SetAcceleration(const RVector3& a)
{
    m_vAcceleration.Set(Snap(a.x, 0.001f), Snap(a.y, 0.001f), Snap(a.z, 0.001f));
    if (IsZeroVector(m_vAcceleration))
        m_uFlags &= ~OBJ_FLAG_ACCELERATING;
    else
        m_uFlags |= OBJ_FLAG_ACCELERATING;
}

void SObjectBase::AppendSibling(SObjectBase* pChild)
{
    SObjectBase* p = this;
    while (p->m_pSibling)
        p = p->m_pSibling;
    p->m_pSibling = pChild;
    // Checked after linking, so that appending the current tail again, which makes it point at
    // itself, is caught as well.
    if (pChild->m_pSibling != 0)
        FatalError(-1, "pChild->m_pSibling != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

void SObjectBase::SetCreator(uint32_t type, Creator fn)
{
    if (type < 10)
        c_aCreators[type] = fn;
}

SObjectBase* SObjectBase::Create(uint32_t type)
{
    return Create(type, 0);
}

SObjectBase* SObjectBase::Create(uint32_t type, uint32_t nWord)
{
    // Other types give null even when a creator is registered, so callers must be ready for it.
    // The type test also keeps the index inside the table.
    if ((type == OBJ_TYPE_SHELL || type == OBJ_TYPE_PARTICLE) && c_aCreators[type])
        return c_aCreators[type](nWord);
    return nullptr;
}

void SObjectBase::SetRenderMoved(bool b)
{
    if (b)
        m_uFlags |= OBJ_FLAG_RENDER_MOVED;
    else
        m_uFlags &= ~OBJ_FLAG_RENDER_MOVED;
}

void SObjectBase::SetMovedFlag(bool b)
{
    if (b)
        m_uFlags |= OBJ_FLAG_MOVED;
    else
        m_uFlags &= ~OBJ_FLAG_MOVED;
}

void SObjectBase::SetGroundNormal(const RVector3& n)
{
    if (&n != &m_vGroundNormal)
        m_vGroundNormal = n;
}
