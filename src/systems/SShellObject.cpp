/*
 * Moves a shell body through the air and saves and restores its flight. A fired shell takes its
 * launch values from SetLaunch; after that each Update sets the velocity for the owner's time of
 * flight and IntegratePosition places the body on the parabola. A body spawned by a world event
 * skips the parabola, falls at a constant rate and posts one event on landing. Load checks the
 * flight values before it copies them into the members, so a refused block leaves those members as
 * they were.
 */
#include "systems/SShellObject.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SProjectile.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"

#include <algorithm>
#include <cmath>

SShellObject::SShellObject()
{
    m_eType = OBJ_TYPE_SHELL;
}

SShellObject::SShellObject(float mass, float radius)
    : SObjectBase(mass, radius)
{
    m_eType = OBJ_TYPE_SHELL;
}

SShellObject::~SShellObject() = default;

SObjectBase* SShellObject::Make(uint32_t word)
{
    (void)word;
    return new SShellObject();
}

// The launch height is taken from the body's present position, so the body must be placed at the
// muzzle before this call. The elevation is in radians: 800 at 0.5236 (30 degrees) gives about 693
// along the heading and 400 upwards.
void SShellObject::SetLaunch(SProjectile* owner, float muzzleSpeed, float heading, float elevation)
{
    m_pOwner = owner;
    m_fHorizontalSpeed = muzzleSpeed * std::cos(elevation);
    m_fVerticalSpeed = muzzleSpeed * std::sin(elevation);
    m_fLaunchHeight = m_vLocalPos.y;
    MakeHeadingVector(m_vDirection, heading);
    SetVelocity(m_vDirection * m_fHorizontalSpeed + RVector3(0.0f, m_fVerticalSpeed, 0.0f));
}

// Without an owner the time stays 0, which holds the body at its launch height while it still runs
// along its heading.
float SShellObject::FlightTime() const
{
    return m_pOwner ? m_pOwner->m_fTimeOfFlight : 0.0f;
}

float SShellObject::Update(bool bForce)
{
    (void)bForce;
    const double now = CycleTime();
    const float dt = (float)(now - m_dLastUpdate);
    m_dLastUpdate = now;
    m_fLastStep = dt;
    const bool spawned = IsSpawnedByEvent();
    if (spawned)
        SetVelocity(RVector3(0.0f, -m_fRateOfFall, 0.0f));
    else
        SetVelocity(RVector3(m_vVelocity.x, g_fGravity * FlightTime() + m_fVerticalSpeed, m_vVelocity.z));
    m_vMeanVelocity = m_vVelocity;
    IntegratePosition(dt);
    // The sea surface counts as height 0, so over a sea bed of negative elevation the body lands
    // on the water. The flag is set only when a world is there to take the event.
    if (spawned && !m_bLandingPosted && m_vLocalPos.y <= std::max(0.0f, m_fGroundElevation) && g_pWorld) {
        m_bLandingPosted = true;
        SWorldEvent e;
        e.m_nKind = WORLD_EVENT_STARSHELL_EXPIRED;
        e.m_pObject = this;
        g_pWorld->PostEvent(e);
    }
    if (now - m_dLastSlowUpdate > m_fSlowInterval)
        UpdateGroundInfo();
    return dt;
}

void SShellObject::IntegratePosition(float dt)
{
    if (IsSpawnedByEvent()) {
        SObjectBase::IntegratePosition(dt);
        return;
    }
    const float t = FlightTime();
    const float y = m_fLaunchHeight + m_fVerticalSpeed * t + 0.5f * g_fGravity * t * t;
    RVector3 step = m_vDirection * (m_fHorizontalSpeed * dt);
    // The height is set from the formula rather than summed from steps, so uneven time steps add
    // no error to it; the horizontal run is summed.
    step.y = y - m_vLocalPos.y;
    Translate(step);
}

// ---- State block ------------------------------------------------------------------------

int SShellObject::Store(PFile* file)
{
    int n = SObjectBase::Store(file);
    n += WriteBigEndian32(file, &m_fHorizontalSpeed);
    // A zero horizontal speed doubles as the mark that no launch values follow. Load tests the
    // same value, so both must change together.
    if (m_fHorizontalSpeed != 0.0f) {
        n += WriteBigEndian32(file, &m_fVerticalSpeed);
        n += WriteBigEndian32(file, &m_fLaunchHeight);
        n += WriteBigEndian32(file, &m_vDirection.x);
        n += WriteBigEndian32(file, &m_vDirection.y);
        n += WriteBigEndian32(file, &m_vDirection.z);
    }
    n += WriteBigEndian32(file, &m_fRateOfFall);
    return n;
}

int SShellObject::Load(PFile* file)
{
    float horizontal = 0.0f, vertical = 0.0f, height = 0.0f, fall = 0.0f;
    RVector3 direction;
    int n = 0;
    const char* failed = nullptr;
    {
        // This scope must close before the search further down, which then looks for a scope
        // opened by a caller.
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
        n += ReadBigEndian(file, &fall);
        const float values[] = { horizontal, vertical, height, direction.x, direction.y, direction.z, fall };
        if (!scope.Failed()
            && !std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); }))
            STATE_READ_FAULT(file, "shell flight value that is not a number");
        if (scope.Failed()) {
            LogPrintf("Shell block refused: %s\n", scope.GetError());
            failed = "damaged shell block";
        }
    }
    if (failed) {
        // A whole saved game being read learns of it too.
        if (UStateReadScope::Find(file))
            STATE_READ_FAULT(file, failed);
        return -1;
    }
    m_fHorizontalSpeed = horizontal;
    if (horizontal != 0.0f) {
        m_fVerticalSpeed = vertical;
        m_fLaunchHeight = height;
        m_vDirection = direction;
    }
    m_fRateOfFall = fall;
    return n;
}
