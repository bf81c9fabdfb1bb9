#pragma once

#include "engine/RVector3.h"
#include "world/SGeoPosition.h"

#include <cstdint>

class PFile;
class SObject;
class SObjectBase;
class SUnit;

// Gravity of the whole simulation (m/s^2, up is +y).
extern float g_fGravity;

// Object types of simulated bodies.
enum : uint32_t {
    OBJ_TYPE_BODY = 0,
    OBJ_TYPE_SHELL = 1,
    OBJ_TYPE_TORPEDO = 2,
    OBJ_TYPE_DEPTH_CHARGE = 3,
    OBJ_TYPE_BOMB = 4,
    OBJ_TYPE_MISSILE = 5,
    OBJ_TYPE_AIRCRAFT = 7,
    OBJ_TYPE_PARTICLE = 8,
    OBJ_TYPE_BASE = 9,
};

// The body flag word.
enum : uint32_t {
    OBJ_FLAG_ORIENTED = 0x1,
    OBJ_FLAG_ROTATING = 0x2,
    OBJ_FLAG_ACCELERATING = 0x4,
    OBJ_FLAG_ANGULAR_ACCEL = 0x8,
    OBJ_FLAG_BOX = 0x10,
    OBJ_FLAG_BOX_DETAIL = 0x20,
    OBJ_FLAG_SUNK = 0x800,
    OBJ_FLAG_GROUND_CONTACT = 0x1000,
    OBJ_FLAG_FREE = 0x2000,
    OBJ_FLAG_HOLD_DEPTH = 0x4000,
    OBJ_FLAG_HOLD_HEADING = 0x8000,
    OBJ_FLAG_HOLD_PITCH = 0x10000,
    OBJ_FLAG_HOLD_ROLL = 0x20000,
    OBJ_FLAG_SURFACED = 0x100000,
    OBJ_FLAG_STEERING_OFF = 0x200000,
    OBJ_FLAG_GROUNDED = 0x400000,
    OBJ_FLAG_SEA_IS_GROUND = 0x800000,
    OBJ_FLAG_CLOSE_ATTENTION = 0x1000000,
    OBJ_FLAG_SPAWNED = 0x2000000,
    OBJ_FLAG_RENDER_MOVED = 0x4000000,
    OBJ_FLAG_MOVED = 0x8000000,
    OBJ_FLAG_FULL_RATE = 0x10000000,
    OBJ_FLAG_NO_ASTERN_REVERSAL = 0x20000000,
};

// What a collision test found: a contact point on each body, relative to its
// centre, in its body axes when it has an orientation.
struct SCollisionData
{
    SObjectBase* pReporter = nullptr;
    SObjectBase* pOther = nullptr;
    RVector3 vReporterPoint;
    RVector3 vOtherPoint;
    float fDamage = 0.0f;
};

// Base of every simulated world object: a point mass with a bounding sphere,
// its own update clock and a lazily refreshed world position.
class SObjectBase
{
public:
    SObjectBase();
    SObjectBase(float mass, float radius);
    SObjectBase(const SObjectBase& other);
    SObjectBase& operator=(const SObjectBase&) = delete;

    virtual void ApplyForces(float dt);
    virtual void ComputeAcceleration();
    virtual void IntegrateVelocity(float dt);
    virtual void IntegratePosition(float dt);
    virtual void ClearForces();
    virtual ~SObjectBase();
    virtual void UpdateGroundInfo();
    virtual float Update(bool bForce);
    virtual void CheckCollision(SObjectBase* other);
    virtual bool TestCollision(SCollisionData* data);
    virtual void OnCollision(SCollisionData* data);
    virtual void SetLocalPosition(const RVector3& v);
    virtual void Translate(const RVector3& v);
    virtual void SetGeoPosition(const SGeoPosition& g);
    virtual void UpdateLocal();
    virtual void SetVelocity(const RVector3& v);
    virtual bool IsManeuvering();
    virtual void ComputeUpdateIntervals();
    virtual bool IsUpToDate(float elapsed);
    virtual void HandleEvent(void* sender, uint32_t id, intptr_t data);
    virtual int Load(PFile* file);
    virtual int Store(PFile* file);

    // Accessors.
    const RVector3& GetLocalPosition() const { return m_vLocalPos; }
    float GetMass() const { return m_fMass; }
    float GetRadius() const { return m_fRadius; }
    void SetRadius(float r)
    {
        m_fRadius = r;
        m_fRadiusSq = r * r;
    }
    void SetMass(float m) { m_fMass = m; }
    uint32_t GetFlags() const { return m_uFlags; }
    void SetFlags(uint32_t mask) { m_uFlags |= mask; }
    void ClearFlags(uint32_t mask) { m_uFlags &= ~mask; }
    uint32_t GetObjectType() const { return m_eType; }
    SUnit* GetUnit() const { return m_pUnit; }
    void SetUnit(SUnit* unit) { m_pUnit = unit; }
    SObject* GetParent() const { return m_pParent; }
    SObjectBase* GetSibling() const { return m_pSibling; }
    SObjectBase* GetContact() const { return m_pContact; }
    float GetGroundElevation() const { return m_fGroundElevation; }
    float GetGroundSpeed() const { return m_fGroundSpeed; }
    float GetSpeed() const { return m_fSpeed; }
    const RVector3& GetAcceleration() const { return m_vAcceleration; }
    const RVector3& GetMeanVelocity() const { return m_vMeanVelocity; }
    double GetLastUpdate() const { return m_dLastUpdate; }
    void SetLastUpdate(double t) { m_dLastUpdate = t; }
    float GetUpdateInterval() const { return m_fUpdateInterval; }
    float GetSlowInterval() const { return m_fSlowInterval; }
    float GetMaxStep() const { return m_fMaxStep; }
    void SetMaxStep(float s) { m_fMaxStep = s; }
    float GetLastStep() const { return m_fLastStep; }
    const RVector3& GetGroundNormal() const { return m_vGroundNormal; }
    float GetLookAheadElevation() const { return m_fLookAheadElevation; }

    const RVector3& GetVelocity(bool bUpdate);
    const SGeoPosition& GetGeoPosition(bool bUpdate);
    void GetGeoPosition(SGeoPosition& out, bool bUpdate);
    float GetLatitude(bool bUpdate);
    float GetLongitude(bool bUpdate);
    // The world position (refreshed when stale).
    const RVector3& GetWorldPosition();
    void SetHeight(float h);

    void UpdateWorldPosition();
    void UpdateNow();
    void InitUpdateRates();
    void SetAcceleration(const RVector3& a);
    void AppendSibling(SObjectBase* p);
    static SObjectBase* Create(uint32_t type);
    // Classes of higher layers (shells, particles) register how they are made.
    using Creator = SObjectBase* (*)(uint32_t nWord);
    static void SetCreator(uint32_t type, Creator fn);
    static SObjectBase* Create(uint32_t type, uint32_t nWord);

    void SetRenderMoved(bool b);
    void SetMovedFlag(bool b);
    bool IsGrounded() const { return (m_uFlags & OBJ_FLAG_GROUNDED) != 0; }
    bool IsSpawnedByEvent() const { return (m_uFlags & OBJ_FLAG_SPAWNED) != 0; }
    void SetGroundElevation(float e) { m_fGroundElevation = e; }
    void SetGroundNormal(const RVector3& n);
    void SetLookAheadElevation(float e) { m_fLookAheadElevation = e; }

    // Collision stages (see SObjectCollision.cpp).
    bool TestSphereCollision(SCollisionData* data);
    bool TestSphereBoxCollision(SCollisionData* data);
    bool TestDetailCollision(SCollisionData* data);
    // Ray against the bounding sphere: d2 receives the squared distance to
    // the centre, p (when given) the point on the ray at that distance.
    bool IntersectRaySphere(const RVector3& origin, const RVector3& dir, float* d2, RVector3* p);

    // Position used by the collision tests: the geographic position's local
    // coordinates.
    RVector3 GetCollisionPosition();

protected:
    void InitDefaults();
    // The timing every body's cycle shares: step(dt) runs when the update
    // interval is up (or the caller forces it), the ground and weather look-up
    // when its slower interval is up. Returns the step taken, 0 when none.
    template <typename Step> float RunCycle(bool bForce, Step step)
    {
        const double now = CycleTime();
        const float dt = (float)(now - m_dLastUpdate);
        float result = 0.0f;
        if (bForce || dt >= m_fUpdateInterval) {
            m_dLastUpdate = now;
            m_fLastStep = dt;
            step(dt);
            result = dt;
        }
        if (now - m_dLastSlowUpdate >= m_fSlowInterval)
            UpdateGroundInfo();
        return result;
    }
    // The world's time (0 without a world).
    static double CycleTime();
    // The sea state, precipitation, temperature and wind at g (the
    // environment manager must be there).
    void TakeWeatherAt(const SGeoPosition& g);

public:
    RVector3 m_vForce;
    uint32_t m_eType = 0;
    RVector3 m_vLocalPos;
    RVector3 m_vWorldPos;
    SGeoPosition m_geoPos;
    bool m_bPositionDirty = true;
    RVector3 m_vVelocity;
    RVector3 m_vMeanVelocity;
    RVector3 m_vAcceleration;
    float m_fSpeed = 0.0f;
    float m_fGroundSpeed = 0.0f;
    float m_fMass = 1.0f;
    float m_fRadius = 1.0f;
    float m_fRadiusSq = 1.0f;
    double m_dLastUpdate = 0.0;
    float m_fUpdateInterval = 0.025f;
    float m_fMaxStep = 0.025f;
    float m_fLastStep = 0.0f;
    double m_dLastSlowUpdate = 0.0;
    float m_fSlowInterval = 1.25f;
    uint32_t m_uFlags = 0;
    float m_fGroundElevation = 0.0f;
    RVector3 m_vGroundNormal { 0.0f, 1.0f, 0.0f };
    float m_fLookAheadElevation = 0.0f;
    int32_t m_nSeaState = 1;
    int32_t m_nPrecipitation = 0;
    float m_fWindSpeed = 0.0f;
    float m_fTemperature = 20.0f;
    SObject* m_pParent = nullptr;
    SUnit* m_pUnit = nullptr;
    SObjectBase* m_pSibling = nullptr;
    SObjectBase* m_pContact = nullptr;
};

// Free vector helpers of the simulation.
float GetHorizontalLength(const RVector3& v);
double DotProduct(const RVector3& a, const RVector3& b);
void DivideVector(RVector3& v, float s);
bool IsZeroVector(const RVector3& v);
// 0 north, pi/2 east, in 0..2pi.
float GetVectorHeading(const RVector3& v);
void MakeHeadingVector(RVector3& out, float h);
float GetVectorPitch(const RVector3& v);
int WriteVector(PFile* file, const RVector3& v);
int ReadVector(PFile* file, RVector3& v);
