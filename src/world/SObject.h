#pragma once

#include "engine/RMatrix3.h"
#include "world/SObjectBase.h"

class RObject;
class SNetRecord;

// The drag law of every body: quadratic with a linear part at low speed.
inline float QuadraticDrag(float v)
{
    return ((v < 0.0f ? -v : v) + 2.0f) * v;
}

// A rigid body: orientation, angular motion, bounding box, steering holds, a
// tree of attached sub-objects and the link to the render object.
class SObject : public SObjectBase
{
public:
    SObject();
    SObject(SUnit* pUnit, const char* name);
    SObject(const SObject& other);
    ~SObject() override;

    // Overrides of the base.
    void ApplyForces(float dt) override;
    void ComputeAcceleration() override;
    void IntegrateVelocity(float dt) override;
    void IntegratePosition(float dt) override;
    void ClearForces() override;
    void UpdateGroundInfo() override;
    float Update(bool bForce) override;
    void CheckCollision(SObjectBase* other) override;
    bool TestCollision(SCollisionData* data) override;
    void SetLocalPosition(const RVector3& v) override;
    void Translate(const RVector3& v) override;
    void SetGeoPosition(const SGeoPosition& g) override;
    void UpdateLocal() override;
    bool IsManeuvering() override;
    void HandleEvent(void* sender, uint32_t id, intptr_t data) override;
    int Load(PFile* file) override;
    int Store(PFile* file) override;

    // The rigid body's own operations.
    virtual void ApplyThrust();
    virtual void ApplyDrag(float dt, const RVector3& v, const RVector3& w);
    virtual void ApplySideDrag(float dt, const RVector3& v, const RVector3& w);
    virtual void ApplyAxialForces(float dt);
    virtual void StepKinematic(float dt);
    virtual void SteerToTargets();
    virtual void SteerHeading();
    virtual void SteerRoll();
    virtual void SteerPitch();
    virtual void SteerDepth();
    virtual void TrackTargets();
    virtual void TrackHeading();
    virtual void TrackPitch();
    virtual void TrackRoll();
    virtual void TrackDepth();
    virtual SObject* Clone();
    virtual void ComputeInertia();
    virtual void StopSteering();
    virtual void UpdateRenderObject(float dt);
    virtual float UpdateKinematic(bool bForce);
    virtual void ResolveGroundContact(float dt);
    virtual void ReportCollision(SCollisionData* data);
    virtual void ClearHeadingHold();
    virtual void SetDepthHold(float height, bool bFullRate);
    virtual void ClearDepthHold();
    virtual void SetGeoPositionDragging(const SGeoPosition& g);
    virtual void ForgetContact(SUnit* unit);
    // What the vessel and aircraft bodies add; a plain body floats at 0,
    // level, has no ballast and no flying speed, and answers the submarine
    // body's default periscope depth.
    virtual float GetFloatingHeight() { return 0.0f; }
    virtual void GetFloodingAttitude(float* pitch, float* roll)
    {
        *pitch = 0.0f;
        *roll = 0.0f;
    }
    virtual float GetMaxPeriscopeDepth() const { return 25.0f; }
    // The ballast state in the object flags (mask 0x3C0; 0xC0 submerged). A
    // submarine's body also takes that state's buoyancy.
    virtual void SetBallastMode(uint32_t bits) { m_uFlags = (m_uFlags & ~0x3C0u) | (bits & 0x3C0u); }
    // How far below the waves the hull counts as surfaced; a body without
    // ballast has no such depth.
    virtual float GetSurfaceDepth() const { return 0.0f; }
    // The depth (m, positive) below which the body counts as submerged.
    float MinSubmergedDepth() const { return m_fMinSubmergedDepth; }
    // The deepest the body can go (m, positive): a submarine's crush depth,
    // 0 for any other body.
    virtual float MaxDepth() const { return 0.0f; }
    // Submerged displacement in kg.
    virtual float GetSubDisplacement() const { return m_fMass; }
    // The ballast state (positive while blown) and the ballast factor.
    virtual int GetBallastState() const { return 0; }
    virtual float GetBallastFactor() const { return 0.0f; }
    virtual void SetBallastState(uint32_t mode, float level)
    {
        (void)mode;
        (void)level;
    }
    // Raises the depth events when the boat crossed a threshold since the
    // old height and submerged state.
    virtual void CheckDepthTransitions(float oldHeight, bool wasSubmerged)
    {
        (void)oldHeight;
        (void)wasSubmerged;
    }
    virtual float GetMinFlyingSpeed() const { return 0.0f; }

    void SetBoundingBox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    void SetOrientation(const RVector3& angles);
    void Rotate(const RVector3& delta);
    void SetDirty(bool bOrientation);
    void UpdateWorldOrientation();
    void GetSideVector(RVector3& out, bool bUpdate);
    void GetUpVector(RVector3& out, bool bUpdate);
    void GetForwardVector(RVector3& out, bool bUpdate);
    void GetSideVector(RVector3& out) { GetSideVector(out, false); }
    void GetForwardVector(RVector3& out) { GetForwardVector(out, false); }
    const RMatrix3& GetInverseOrientation(bool bUpdate);
    const RMatrix3& GetWorldOrientation(bool bUpdate);
    const RVector3& GetOrientation(bool bUpdate);
    const RVector3& GetAngularVelocity(bool bUpdate);
    float GetHeading(bool bUpdate);
    float GetPitch(bool bUpdate);
    float GetRoll(bool bUpdate);
    bool IsSubmerged() const;
    bool IsUnitRemote() const;
    bool IsFullRateHold() const { return (m_uFlags & OBJ_FLAG_FULL_RATE) != 0; }
    void SetAngularVelocity(const RVector3& v);
    void AddAngularVelocity(const RVector3& v);
    void SetAngularAcceleration(const RVector3& v);
    void AddForce(const RVector3& v) { m_vForce += v; }
    void AddTorque(const RVector3& v) { m_vTorque += v; }
    void AddForceAtPoint(const RVector3& force, const RVector3& point);
    void ApplyImpulse(const RVector3& impulse, const RVector3& point);
    void AddChild(SObjectBase* p);
    SObjectBase* GetFirstChild() const { return m_pChildren; }
    // Unlinks every child without deleting it (the systems own them).
    void DetachChildren();
    void AddParticleObject(SObjectBase* p);
    void RemoveParticleObject(SObjectBase* p);
    void DeleteParticleObjects();
    SObjectBase* GetFirstParticle() const { return m_pParticles; }
    // The particle emitters live in a higher layer: they register how the
    // particles an emitter has already let go are shifted when the body that
    // carries it is repositioned (SetGeoPositionDragging).
    using ParticleShifter = void (*)(SObjectBase* emitter, const RVector3& delta);
    static void SetParticleShifter(ParticleShifter fn);

    // Collisions (SObjectCollision.cpp).
    bool IntersectRay(const RVector3& origin, const RVector3& dir, float* best, RVector3* point);
    bool TestBoxCollision(SCollisionData* data);
    static bool ResolveCollision(SCollisionData* data);
    bool ApplyContactImpulse(SObject* other, const RVector3& pX, const RVector3& pY, const RVector3& w);
    void PushOutOfBox(const RVector3& p);

    // Forces and holds (SObjectSteering.cpp).
    float GetEquilibriumSpeed(float s, float dt);
    void ClearPitchHold();
    void ClearRollHold();
    void SetHeadingHold(float heading, bool bFullRate);
    void SetPitchHold(float pitch, bool bFullRate);
    void SetRollHold(float roll, bool bFullRate);
    void ApplyManeuverForces();
    // Drag along one axis with the no-reversal limit; the force to add.
    float AxisDrag(float v, float c, float dt) const;

    const char* GetName() const { return m_szName; }
    RObject* GetRenderObject() const { return m_pRenderObject; }
    void SetRenderObject(RObject* p) { m_pRenderObject = p; }
    bool HasNetRecord() const { return m_pNetRecord != nullptr; }
    void CreateNetRecord();
    float GetThrust() const { return m_fThrust; }
    void SetThrust(float t) { m_fThrust = t; }
    const float* GetBounds() const { return m_aBounds; }

private:
    void InitRigidDefaults();
    void CopyNameFrom(const char* name);
    void DeleteNetRecord();

public:
    RVector3 m_vAngles;
    RVector3 m_vPendingRotation;
    RMatrix3 m_mWorldOrientation;
    RMatrix3 m_mInverseOrientation;
    bool m_bOrientationDirty = true;
    SNetRecord* m_pNetRecord = nullptr;
    RObject* m_pRenderObject = nullptr;
    RVector3 m_vAngularVelocity;
    RVector3 m_vAngularAcceleration;
    RVector3 m_vInverseInertia { 1.0f, 1.0f, 1.0f };
    RVector3 m_vTorque;
    float m_fThrust = 0.0f;
    RVector3 m_vSteeringTorque;
    float m_fForwardDrag = 1.0f;
    float m_fLateralDrag = 1.0f;
    RVector3 m_vAngularDrag;
    RMatrix3 m_mLocalOrientation;
    float m_fHeldDepth = 0.0f;
    float m_fHeldHeading = 0.0f;
    float m_fHeldPitch = 0.0f;
    float m_fHeldRoll = 0.0f;
    float m_aBounds[6] = { -1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f };
    float m_fMinSubmergedDepth = 5.0f;
    float m_fLastContactEvent = 0.0f;
    char m_szName[32] = { 0 };
    SObjectBase* m_pChildren = nullptr;
    SObjectBase* m_pParticles = nullptr;
};

void MultiplyVector(RVector3& v, const RVector3& w);

// Ray against an oriented box (slab method); best holds the best squared
// distance so far and receives the new one on a hit.
bool IntersectRayBox(const RMatrix3& orientation, const RVector3& position, float minX, float maxX,
    float minY, float maxY, float minZ, float maxZ, const RVector3& origin, const RVector3& dir, float* best,
    RVector3* point);
