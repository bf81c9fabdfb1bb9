/*
 * Moves a torpedo's physics body in one of two ways, chosen by the sign of its height, and turns a
 * touch into a hit. Above zero it falls as a rigid body; at zero or below its velocity is set
 * outright from its nose and its projectile's speed. A kinematic step steers first, then gathers
 * forces, then integrates velocity and position. The owner projectile supplies speed, steering
 * orders, flight time and fuse reach, so without one there is no steering and no touch counts.
 */
#include "wwii/WWIISTorpedoBody.h"

#include "engine/PLog.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SUnit.h"

SObjectTorpedo::SObjectTorpedo()
{
    m_eType = OBJ_TYPE_TORPEDO;
    m_fMinSubmergedDepth = 1.0f;
}

SObjectTorpedo::SObjectTorpedo(SUnit* unit, const char* name)
    : SObject(unit, name)
{
    m_eType = OBJ_TYPE_TORPEDO;
    m_fMinSubmergedDepth = 1.0f;
}

// The miss report flag is not copied, so a copy without a projectile logs its own line once.
SObjectTorpedo::SObjectTorpedo(const SObjectTorpedo& other)
    : SObject(other)
    , m_pOwnerProjectile(other.m_pOwnerProjectile)
{
}

SObjectTorpedo::~SObjectTorpedo() = default;

SObject* SObjectTorpedo::Clone()
{
    return new SObjectTorpedo(*this);
}

// ---- Motion -----------------------------------------------------------------------------

void SObjectTorpedo::ApplyForces(float)
{
    if (IsAboveSea())
        m_vForce.y += m_fMass * g_fGravity;
}

void SObjectTorpedo::ComputeAcceleration()
{
    if (IsAboveSea())
        SObjectBase::ComputeAcceleration();
}

void SObjectTorpedo::IntegrateVelocity(float dt)
{
    if (IsAboveSea()) {
        SObject::IntegrateVelocity(dt);
        return;
    }
    // A peer's torpedo keeps the velocity the network gives it.
    if (IsUnitRemote())
        return;
    // Kept before SetVelocity overwrites it: the mean of the old and new velocity is taken after
    // ground contact has had its say.
    const RVector3 previous = m_vVelocity;
    RVector3 nose;
    GetForwardVector(nose, false);
    SetVelocity(nose * (m_pOwnerProjectile ? m_pOwnerProjectile->m_fSpeed : 0.0f));
    ResolveGroundContact(dt);
    m_vMeanVelocity = (previous + m_vVelocity) * 0.5f;
}

float SObjectTorpedo::Update(bool bForce)
{
    if (IsAboveSea() && CycleTime() - m_dLastUpdate >= FALLING_STEP)
        bForce = true;
    const float dt = SObject::Update(bForce);
    // Time in the air counts too, so a torpedo that fell for three seconds is past STEERING_DELAY
    // when it enters the water.
    if (m_pOwnerProjectile)
        m_pOwnerProjectile->m_fTimeOfFlight += dt;
    return dt;
}

float SObjectTorpedo::UpdateKinematic(bool bForce)
{
    const double now = CycleTime();
    if (!bForce && now - m_dLastUpdate < m_fUpdateInterval)
        return 0.0f;
    const float dt = (float)(now - m_dLastUpdate);
    m_dLastUpdate = now;
    m_fLastStep = dt;
    if (!(m_uFlags & OBJ_FLAG_STEERING_OFF))
        TrackTargets();
    ClearForces();
    ApplyForces(dt);
    ComputeAcceleration();
    IntegrateVelocity(dt);
    IntegratePosition(dt);
    if (now - m_dLastSlowUpdate >= m_fSlowInterval)
        UpdateGroundInfo();
    return dt;
}

// ---- Steering ---------------------------------------------------------------------------

void SObjectTorpedo::TrackTargets()
{
    if (!m_pOwnerProjectile) {
        // Only a damaged saved game leaves a running body without its
        // torpedo: it runs on as it heads.
        if (!m_bOwnerMissReported)
            LogPrintf("Torpedo body %s has no torpedo: it is not steered\n", GetName());
        m_bOwnerMissReported = true;
        return;
    }
    if (m_pOwnerProjectile->m_fTimeOfFlight < STEERING_DELAY || IsAboveSea()
        || (m_uFlags & OBJ_FLAG_STEERING_OFF))
        return;
    // Guidance runs first, because the heading, pitch and depth steps below ask the projectile for
    // its orders.
    m_pOwnerProjectile->UpdateGuidance();
    TrackHeading();
    TrackDepth();
    TrackPitch();
    TrackRoll();
}

void SObjectTorpedo::TrackHeading()
{
    if ((m_uFlags & OBJ_FLAG_HOLD_HEADING) && m_pOwnerProjectile)
        m_fHeldHeading = m_pOwnerProjectile->GetOrderedHeading(m_fHeldHeading);
    SObject::TrackHeading();
}

void SObjectTorpedo::TrackPitch()
{
    if ((m_uFlags & OBJ_FLAG_HOLD_PITCH) && m_pOwnerProjectile)
        m_fHeldPitch = m_pOwnerProjectile->GetOrderedPitch(m_fHeldPitch);
    SObject::TrackPitch();
}

void SObjectTorpedo::TrackDepth()
{
    if (m_uFlags & OBJ_FLAG_HOLD_DEPTH) {
        if (m_pOwnerProjectile)
            m_fHeldDepth = m_pOwnerProjectile->GetOrderedDepth(m_fHeldDepth);
        // Never so shallow that the torpedo broaches.
        const float shallowest = -m_fMinSubmergedDepth - 0.5f;
        // Depths are heights, negative under the sea. With a minimum of 1.0 the limit is -1.5: an
        // order of -0.8 becomes -1.5, while -10 stands.
        if (m_fHeldDepth > shallowest)
            m_fHeldDepth = shallowest;
    }
    SObject::TrackDepth();
}

// ---- Hits -------------------------------------------------------------------------------

void SObjectTorpedo::CheckCollision(SObjectBase* other)
{
    float reach = m_pOwnerProjectile ? m_pOwnerProjectile->m_fProximityRadius : 0.0f;
    // Written as a negation so that NaN also ends as zero. The else branch then surely has a
    // projectile.
    if (!(reach > 0.0f))
        reach = 0.0f;
    else if (m_pOwnerProjectile->m_uFlags & PROJ_FLAG_DUD)
        reach *= DUD_PROXIMITY_FACTOR;
    const float radius = m_fRadius;
    // The radius is widened for this one test and put back before OnCollision runs. Radius 3 with
    // reach 2 tests at 5, or at 13 for a dud.
    SetRadius(radius + reach);
    SCollisionData data;
    data.pReporter = this;
    data.pOther = other;
    const bool hit = TestCollision(&data);
    SetRadius(radius);
    if (hit)
        OnCollision(&data);
}

void SObjectTorpedo::OnCollision(SCollisionData* data)
{
    // A body already in contact is passed over, so the same run is not credited again while that
    // contact lasts.
    if (m_pContact || !m_pOwnerProjectile)
        return;
    SProjectile* p = m_pOwnerProjectile;
    p->Finish();
    if (SWeapon* weapon = p->GetWeapon()) {
        if (SUnit* firer = weapon->GetUnit())
            firer->ApplyProjectileHit(data, p);
        ++weapon->m_uHitCount;
    }
}
