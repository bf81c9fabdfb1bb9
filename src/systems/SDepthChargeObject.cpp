// A depth charge's flight: the parabola to the sea, the sinking, the blast
// reaching a body, and its saved block.
#include "systems/SDepthChargeObject.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"

#include <algorithm>
#include <cmath>

namespace {

// Null when the charge has no projectile, the projectile no weapon or the weapon no unit.
SUnit* LauncherOf(const SProjectile* p)
{
    return (p && p->GetWeapon()) ? p->GetWeapon()->GetUnit() : nullptr;
}

uint16_t PackSinkRate(float rate)
{
    // At 3 m/s this gives 3 / 20 * 32767 = 4915.05, saved as 4915. Load turns 4915.5 steps back
    // into about 3.0003 m/s, which packs to 4915 again.
    const float v = rate / SDepthChargeObject::MAX_SINK_RATE * 32767.0f;
    // Written as a negated test so that a NaN rate ends up as 0 too, along with zero and negative
    // ones. The cap below keeps the cast inside 16 bits.
    if (!(v > 0.0f))
        return 0;
    return (uint16_t)std::min(v, 65535.0f);
}

} // namespace

SDepthChargeObject::SDepthChargeObject()
{
    m_eType = OBJ_TYPE_DEPTH_CHARGE;
}

SDepthChargeObject::SDepthChargeObject(float mass, float radius)
{
    m_eType = OBJ_TYPE_DEPTH_CHARGE;
    SetMass(mass);
    SetRadius(radius);
}

// The copy points at the same owner projectile as its source and reads its flight time from there
// until SetOwnerProjectile gives it another.
SDepthChargeObject::SDepthChargeObject(const SDepthChargeObject& other)
    : SObject(other)
    , m_pOwnerProjectile(other.m_pOwnerProjectile)
    , m_fHorizontalSpeed(other.m_fHorizontalSpeed)
    , m_fInitialVerticalSpeed(other.m_fInitialVerticalSpeed)
    , m_fLaunchHeight(other.m_fLaunchHeight)
    , m_vDirection(other.m_vDirection)
    , m_fSinkRate(other.m_fSinkRate)
    , m_fTimeToSurface(other.m_fTimeToSurface)
{
    // The copy draws nothing until its own model is attached.
    m_pRenderObject = nullptr;
}

SDepthChargeObject::~SDepthChargeObject() = default;

SObject* SDepthChargeObject::Clone()
{
    return new SDepthChargeObject(*this);
}

float SDepthChargeObject::TimeToSurface(float vy, float h0)
{
    // The later root of h0 + vy * t - g * t * t / 2 = 0. With vy 9.8 and h0 14.7, d is 384.16, its
    // root 19.6, and the time (19.6 + 9.8) / 9.8 = 3 s. A launch from too far below the surface to
    // reach it makes d negative; clamping it to 0 keeps the square root from returning NaN.
    const float d = vy * vy + 2.0f * GRAVITY * h0;
    return (std::sqrt(std::max(d, 0.0f)) + vy) / GRAVITY;
}

// The body must already stand at its launch place, because the launch height is taken from its
// present position.
void SDepthChargeObject::StartFlight(const RVector3& velocity)
{
    SetVelocity(velocity);
    const float horizontal = std::sqrt(velocity.x * velocity.x + velocity.z * velocity.z);
    m_fHorizontalSpeed = horizontal;
    // A charge dropped straight down has no horizontal direction; the zero vector avoids dividing
    // by zero.
    m_vDirection = horizontal > 0.0f ? RVector3(velocity.x / horizontal, 0.0f, velocity.z / horizontal)
                                     : RVector3(0.0f, 0.0f, 0.0f);
    m_fInitialVerticalSpeed = velocity.y;
    m_fLaunchHeight = m_vLocalPos.y;
    m_fTimeToSurface = TimeToSurface(m_fInitialVerticalSpeed, m_fLaunchHeight);
}

float SDepthChargeObject::FlightTime() const
{
    // The projectile keeps the clock. Without an owner the time stays 0, so a charge with time
    // left to the surface is held at its launch height.
    return m_pOwnerProjectile ? m_pOwnerProjectile->m_fTimeOfFlight : 0.0f;
}

float SDepthChargeObject::Update(bool bForce)
{
    // The velocity set here is the slope of the path at this moment. IntegratePosition does not
    // read it but works from the launch values, so the two formulas must be kept in step.
    return RunCycle(bForce, [this](float dt) {
        const float t = FlightTime();
        RVector3 v;
        if (t < m_fTimeToSurface)
            v = m_vDirection * m_fHorizontalSpeed
                + RVector3(0.0f, -GRAVITY * t + m_fInitialVerticalSpeed, 0.0f);
        else
            v = RVector3(0.0f, -m_fSinkRate, 0.0f);
        SetVelocity(v);
        m_vMeanVelocity = v;
        IntegratePosition(dt);
    });
}

void SDepthChargeObject::IntegratePosition(float dt)
{
    const float t = FlightTime();
    const float before = m_vLocalPos.y;
    RVector3 move;
    if (t < m_fTimeToSurface) {
        // The height comes straight from the launch values and the flight time, so vertical error
        // does not build up with the step size. The horizontal move is added up step by step.
        const float y = (-GRAVITY * t * 0.5f + m_fInitialVerticalSpeed) * t + m_fLaunchHeight;
        move = RVector3(
            m_vDirection.x * m_fHorizontalSpeed * dt, y - before, m_vDirection.z * m_fHorizontalSpeed * dt);
    } else {
        // Depth counts from the moment of reaching the sea: 2 s after it at 3 m/s the charge is at
        // -6 m. Subtracting the old height turns that place into a move.
        move = RVector3(0.0f, -(t - m_fTimeToSurface) * m_fSinkRate - before, 0.0f);
    }
    Translate(move);
    if (m_uFlags & OBJ_FLAG_ROTATING)
        Rotate(m_vAngularVelocity * dt);
    // True just for the step that takes the body from the surface or above to below it, so later
    // sinking steps post no further splash.
    if (before >= 0.0f && m_vLocalPos.y < 0.0f && g_pWorld) {
        // The splash.
        SWorldEvent e;
        e.m_nKind = WORLD_EVENT_DC_NOTICE;
        e.m_pSubject = LauncherOf(m_pOwnerProjectile);
        e.m_pObject = this;
        g_pWorld->PostEvent(e);
    }
    UpdateRenderObject(dt);
}

void SDepthChargeObject::CheckCollision(SObjectBase* other)
{
    if (!other)
        return;
    SCollisionData data;
    data.pReporter = this;
    data.pOther = other;
    if (TestCollision(&data))
        OnCollision(&data);
}

void SDepthChargeObject::OnCollision(SCollisionData* data)
{
    SProjectile* p = m_pOwnerProjectile;
    if (!p)
        return;
    // The projectile is used again below, so Finish must leave it alive.
    p->Finish();
    SWeapon* weapon = p->GetWeapon();
    if (!weapon)
        return;
    if (SUnit* launcher = weapon->GetUnit())
        launcher->ApplyProjectileHit(data, p);
    // Counted for the weapon even when it has no unit to apply the hit.
    ++weapon->m_uHitCount;
}

// The empty override keeps inherited event handling from running.
void SDepthChargeObject::HandleEvent(void*, uint32_t, intptr_t) { }

int SDepthChargeObject::Store(PFile* file)
{
    int n = SObjectBase::Store(file);
    n += WriteBigEndian32(file, &m_fHorizontalSpeed);
    // Load tests the same value to decide whether these fields follow. Changing the condition or
    // the order on one side would shift the rest of the block.
    if (m_fHorizontalSpeed != 0.0f) {
        n += WriteBigEndian32(file, &m_fInitialVerticalSpeed);
        n += WriteBigEndian32(file, &m_fLaunchHeight);
        n += WriteVector(file, m_vDirection);
    }
    const uint16_t sink = PackSinkRate(m_fSinkRate);
    n += WriteBigEndian16(file, &sink);
    n += WriteBigEndian32(file, &m_fTimeToSurface);
    return n;
}

int SDepthChargeObject::Load(PFile* file)
{
    // The flight values are read into locals and reach the members after the checks, so a refused
    // block leaves those members as they were. The base part is loaded directly into the object.
    float horizontal = 0.0f, vertical = 0.0f, height = 0.0f, time = 0.0f;
    RVector3 direction;
    uint16_t sink = 0;
    int n = 0;
    bool failed = false;
    {
        UStateReadScope scope(file);
        n = SObjectBase::Load(file);
        n += ReadBigEndian(file, &horizontal);
        if (horizontal != 0.0f) {
            n += ReadBigEndian(file, &vertical);
            n += ReadBigEndian(file, &height);
            n += ReadBigEndian(file, &direction.x);
            n += ReadBigEndian(file, &direction.y);
            n += ReadBigEndian(file, &direction.z);
        }
        n += ReadBigEndian16(file, &sink);
        n += ReadBigEndian(file, &time);
        // Fields skipped for a charge without horizontal speed are still 0 here and pass both
        // checks.
        const float values[] = { horizontal, vertical, height, direction.x, direction.y, direction.z, time };
        if (!scope.Failed()
            && !std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); }))
            STATE_READ_FAULT(file, "depth-charge flight value that is not a number");
        // No charge is thrown faster than a shell, from higher than an
        // aircraft flies or from beyond the theatre.
        const RVector3& at = m_vLocalPos;
        // The 1.001 limit leaves room for rounding in a unit vector. The position tested here was
        // filled in by SObjectBase::Load.
        if (!scope.Failed()
            && (std::fabs(horizontal) > MAX_FLIGHT_SPEED || std::fabs(vertical) > MAX_FLIGHT_SPEED
                || std::fabs(height) > MAX_FLIGHT_REACH || std::fabs(direction.x) > 1.001f
                || std::fabs(direction.y) > 1.001f || std::fabs(direction.z) > 1.001f || !(time >= 0.0f)
                || time > MAX_FLIGHT_TIME || std::fabs(at.x) > MAX_FLIGHT_REACH
                || std::fabs(at.y) > MAX_FLIGHT_REACH || std::fabs(at.z) > MAX_FLIGHT_REACH))
            STATE_READ_FAULT(file, "depth-charge flight beyond what a charge can fly");
        if (scope.Failed()) {
            LogPrintf("Depth-charge block refused: %s\n", scope.GetError());
            failed = true;
        }
    }
    if (failed) {
        // The local scope has ended by now, so a scope found here is an enclosing one, which must
        // learn that its contents failed as well.
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, "damaged depth-charge block");
        return -1;
    }
    m_fHorizontalSpeed = horizontal;
    m_fInitialVerticalSpeed = vertical;
    m_fLaunchHeight = height;
    m_vDirection = direction;
    // The middle of the saved step, so that the charge saves again to the
    // same word; a charge that does not sink would never go off.
    m_fSinkRate = std::clamp(((float)sink + 0.5f) / 32767.0f * MAX_SINK_RATE, 0.1f, MAX_SINK_RATE);
    m_fTimeToSurface = time;
    return n;
}
