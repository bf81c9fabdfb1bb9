// A bomb's fall: the parabola from its release, the direct hit and the
// state block.

#include "systems/SBombObject.h"

#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "systems/SWeapon.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cmath>

namespace {

// The fall's own gravity, whatever the world's is.
constexpr float c_fG = 9.8f;

} // namespace

// The default constructor leaves the owner null and the parabola all zero. Update then takes the
// time since release as 0.
SBombObject::SBombObject()
{
    m_eType = OBJ_TYPE_BOMB;
}

SBombObject::SBombObject(float mass, float radius)
    : SObjectBase(mass, radius)
{
    m_eType = OBJ_TYPE_BOMB;
}

// The copy points at the same projectile as the source, so both bodies run on one time of flight
// until m_pOwner is set anew.
SBombObject::SBombObject(const SBombObject& other)
    : SObjectBase(other)
    , m_pOwner(other.m_pOwner)
    , m_fHorizontalSpeed(other.m_fHorizontalSpeed)
    , m_fInitialVerticalSpeed(other.m_fInitialVerticalSpeed)
    , m_fReleaseHeight(other.m_fReleaseHeight)
    , m_vDirection(other.m_vDirection)
{
    m_eType = OBJ_TYPE_BOMB;
}

// This is h + v*t - g*t²/2 with t factored out. Released level at 1000 m, after 10 s: (-49 + 0) *
// 10 + 1000 = 510 m.
float SBombObject::HeightAt(float t) const
{
    return (-c_fG * t * 0.5f + m_fInitialVerticalSpeed) * t + m_fReleaseHeight;
}

float SBombObject::Update(bool)
{
    const double now = CycleTime();
    const float dt = (float)(now - m_dLastUpdate);
    m_dLastUpdate = now;
    const float t = m_pOwner ? m_pOwner->m_fTimeOfFlight : 0.0f;
    // The fall speed comes from the total time since release, not from adding up steps, so no
    // error builds up. Ten seconds after a level release it is -98 m/s.
    m_vVelocity.y = -c_fG * t + m_fInitialVerticalSpeed;
    IntegratePosition(dt);
    if (now - m_dLastSlowUpdate >= m_fSlowInterval)
        UpdateGroundInfo();
    return dt;
}

// The two axes work differently. The vertical move is the gap between the present height and the
// parabola, so a second call at the same time of flight adds nothing. The horizontal move is speed
// times dt, so a second call with the same dt moves the bomb on again.
void SBombObject::IntegratePosition(float dt)
{
    const float t = m_pOwner ? m_pOwner->m_fTimeOfFlight : 0.0f;
    const float along = m_fHorizontalSpeed * dt;
    Translate(RVector3(m_vDirection.x * along, HeightAt(t) - m_vLocalPos.y, m_vDirection.z * along));
}

void SBombObject::CheckCollision(SObjectBase* other)
{
    if (!other)
        return;
    SCollisionData data;
    data.pReporter = this;
    data.pOther = other;
    if (TestCollision(&data))
        OnCollision(&data);
}

// The projectile is finished and its time cleared before the unit applies the hit. The weapon's
// hit count goes up even when the weapon has no unit.
void SBombObject::OnCollision(SCollisionData* data)
{
    if (!m_pOwner)
        return;
    m_pOwner->Finish();
    m_pOwner->m_fTimeOfFlight = 0.0f;
    SWeapon* weapon = m_pOwner->GetWeapon();
    if (!weapon)
        return;
    if (SUnit* unit = weapon->GetUnit())
        unit->ApplyProjectileHit(data, m_pOwner);
    ++weapon->m_uHitCount;
}

int SBombObject::Store(PFile* file)
{
    int n = SObjectBase::Store(file);
    // The speed must come first, as Load decides by it whether the other values follow.
    n += WriteBigEndian32(file, &m_fHorizontalSpeed);
    // A bomb not yet released has no parabola to keep.
    if (m_fHorizontalSpeed != 0.0f) {
        n += WriteBigEndian32(file, &m_fInitialVerticalSpeed);
        n += WriteBigEndian32(file, &m_fReleaseHeight);
        n += WriteVector(file, m_vDirection);
    }
    return n;
}

int SBombObject::Load(PFile* file)
{
    int n = SObjectBase::Load(file);
    float speed = 0.0f;
    n += ReadBigEndian(file, &speed);
    float up = 0.0f, height = 0.0f;
    RVector3 direction;
    // NaN compares unequal to 0 here just as it does in Store, so even a bad speed has its
    // remaining values read and the stream stays in step.
    if (speed != 0.0f) {
        n += ReadBigEndian(file, &up);
        n += ReadBigEndian(file, &height);
        n += ReadVector(file, direction);
    }
    // One bad number drops the whole fall, since the remaining values would describe a different
    // parabola. The members are set only after this check.
    if (!std::isfinite(speed) || !std::isfinite(up) || !std::isfinite(height)) {
        STATE_READ_FAULT(file, "bomb's fall that is not a number");
        speed = up = height = 0.0f;
        direction = RVector3();
    }
    m_fHorizontalSpeed = speed;
    m_fInitialVerticalSpeed = up;
    m_fReleaseHeight = height;
    m_vDirection = direction;
    return n;
}
