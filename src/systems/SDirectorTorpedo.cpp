// The torpedo data computer: gyro angle and run time from the tracked
// solution, the launch settings, and salvos that hand each tube set its tube
// value.

#include "systems/SDirectorTorpedo.h"

#include "engine/PLog.h"
#include "engine/UStateStream.h"
#include "systems/SIntercept.h"
#include "systems/SProjectile.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.28318531f;
// A torpedo runs this far straight out of the tube before it turns.
constexpr float c_fTubeRun = 35.0f;
constexpr float c_fMinDepth = 1.0f;
constexpr float c_fMinManualRange = 100.0f;

float WrapTwoPi(float a)
{
    // Corrects by one turn at most, so the input must lie within a turn of the range. For example
    // -0.3 becomes about 5.98, and exactly two pi is left as it is.
    if (a > c_fTwoPi)
        a -= c_fTwoPi;
    else if (a < 0.0f)
        a += c_fTwoPi;
    return a;
}

} // namespace

// The selected tube set is not carried over. Until SelectWeapon names one, Solve takes range and
// bearing as they are given.
SDirectorTorpedo::SDirectorTorpedo(const SDirectorTorpedo& source, SUnit* unit)
    : SWeaponDirector(source, unit)
    , m_fTorpedoSpeed(source.m_fTorpedoSpeed)
    , m_bAutoDepth(source.m_bAutoDepth)
    , m_bAutoSpeed(source.m_bAutoSpeed)
    , m_fSpread(source.m_fSpread)
    , m_fLaunchTurnAngle(source.m_fLaunchTurnAngle)
    , m_fTubeValue(source.m_fTubeValue)
    , m_fSpreadAngle(source.m_fSpreadAngle)
    , m_fGyroAngle(source.m_fGyroAngle)
    , m_fRunTime(source.m_fRunTime)
    , m_fRunRange(source.m_fRunRange)
    , m_fPatternLength(source.m_fPatternLength)
    , m_fPatternValue2(source.m_fPatternValue2)
    , m_uTurnSide(source.m_uTurnSide)
{
}

// ---- Settings -----------------------------------------------------------------------

void SDirectorTorpedo::SetTorpedoSpeed(float speed)
{
    const bool changed = speed != m_fTorpedoSpeed;
    if (changed)
        m_bSolutionChanged = true;
    m_fTorpedoSpeed = speed;
    // Must be cleared before TrackTarget runs, which would otherwise replace the chosen speed with
    // that of the loaded torpedo.
    m_bAutoSpeed = false;
    if (changed) {
        m_fTrackingTime = 0.0f;
        // A zero time step works out the new solution at once without moving the track on. If the
        // director is off, TrackTarget returns before solving.
        TrackTarget(0.0f);
    }
}

void SDirectorTorpedo::SetDepth(float depth)
{
    m_fDepth = depth <= c_fMinDepth ? c_fMinDepth : depth;
    m_bAutoDepth = false;
    // Depth plays no part in Solve, so the setting is passed on without asking for a new solution.
    ApplySettings();
}

void SDirectorTorpedo::SetRunRange(float range)
{
    m_fRunRange = range;
    ApplySettings();
}

void SDirectorTorpedo::SetPatternLength(float length)
{
    m_fPatternLength = length;
    ApplySettings();
}

void SDirectorTorpedo::SetPatternValue2(float value)
{
    m_fPatternValue2 = value;
    ApplySettings();
}

void SDirectorTorpedo::SetTurnSide(uint8_t side)
{
    m_uTurnSide = side;
    ApplySettings();
}

void SDirectorTorpedo::SetLaunchTurn(float angle, float tubeValue)
{
    // Only the angle enters the gyro solution. A changed tube value alone is just kept, and Update
    // hands it to the salvo.
    const bool changed = angle != m_fLaunchTurnAngle;
    if (changed)
        m_bSolutionChanged = true;
    m_fLaunchTurnAngle = angle;
    m_fTubeValue = tubeValue;
    if (changed) {
        m_fTrackingTime = 0.0f;
        TrackTarget(0.0f);
    }
}

void SDirectorTorpedo::SelectWeapon(SWeapon* weapon)
{
    if (weapon == m_pSelectedWeapon)
        return;
    m_pSelectedWeapon = weapon;
    m_bSolutionChanged = true;
    m_fTrackingTime = 0.0f;
    TrackTarget(0.0f);
}

void SDirectorTorpedo::SetManualSolution(float bearing, float range, float height, float course, float speed)
{
    SWeaponDirector::SetManualSolution(bearing, std::max(range, c_fMinManualRange), height, course, speed);
}

float SDirectorTorpedo::GetWeaponTorpedoSpeed(SWeapon* weapon) const
{
    if (!weapon)
        return 0.0f;
    const int gun = weapon->m_nCurrentTube;
    // The current tube may be outside the gun list; that and an empty tube both report speed 0.
    if (gun < 0 || gun >= weapon->GetNumGuns())
        return 0.0f;
    const SProjectile* p = weapon->m_aGunStateCells[(size_t)gun].m_pLoaded;
    return p ? p->m_fSpeed : 0.0f;
}

// ---- Solution -------------------------------------------------------------------------

int SDirectorTorpedo::Solve(
    float range, float height, float bearing, float course, float targetSpeed, float* gyro, float* runTime)
{
    (void)height;
    // Starts as success; either failed step below turns it to 0, yet the sums go on so that both
    // outputs are written.
    int result = 3;
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (m_pSelectedWeapon && body) {
        // Measure from the tube set rather than from the boat's centre.
        RVector3 dir;
        MakeHeadingVector(dir, bearing);
        // Shifts the target by the tube set's offset from the body. A target 1000 m off, in line
        // with a tube set 30 m out on the same side, is 970 m from the tubes.
        const RVector3 tube = m_pSelectedWeapon->GetPosition() - body->GetWorldPosition();
        const RVector3 rel(dir.x * range - tube.x, 0.0f, dir.z * range - tube.z);
        range = std::sqrt(rel.x * rel.x + rel.z * rel.z);
        bearing = GetVectorHeading(rel);
    }
    float lead = 0.0f;
    // For a 20 m/s torpedo and a 10 m/s target crossing at right angles the lead is asin(10 / 20),
    // 30 degrees, and at 1000 m the closing time below is about 57.7 s. When there is no solution,
    // lead is course minus bearing, so the gyro course becomes the target's own course.
    if (!SolveLeadAngle(&lead, m_fTorpedoSpeed, targetSpeed, course, bearing, nullptr))
        result = 0;
    float g = WrapTwoPi(lead + bearing);
    float t = 0.0f;
    if (!GetClosingTime(&t, m_fTorpedoSpeed, targetSpeed, course, range, g))
        result = 0;
    // The base version returns 0, so the curve correction takes effect only in a director that
    // overrides it.
    const float turnRate = GetTorpedoTurnRate();
    // Without a turn rate (no torpedo loaded) there is no curve to allow for.
    if (m_fLaunchTurnAngle != 0.0f && turnRate > 0.0f && std::isfinite(t)) {
        float a = m_fLaunchTurnAngle;
        if (a > c_fPi)
            a -= c_fTwoPi;
        else if (a < -c_fPi)
            a += c_fTwoPi;
        // R is the turn radius. L1 reaches from the tube to the corner where the launch line and
        // the final course cross, and L2 is the length of the straight run. At 20 m/s, 0.2 rad/s,
        // a quarter turn and 50 s, R is 100, L1 is 135, L2 is 1000 and d about 1009, which adds
        // about 0.134 rad to the gyro angle.
        const float R = m_fTorpedoSpeed / turnRate;
        const float L1 = R * std::tan(std::fabs(a) * 0.5f) + c_fTubeRun;
        const float L2 = t * m_fTorpedoSpeed;
        // The law of cosines: the far side of the triangle from the launch
        // point, the end of the turn and the meeting point.
        const float d = std::sqrt(L1 * L1 + L2 * L2 - 2.0f * std::cos(a) * L2 * L1);
        if (d > 0.0f) {
            // The clamp keeps a rounding error from pushing the sine past 1, where asin returns
            // NaN.
            g += std::asin(std::max(-1.0f, std::min(1.0f, std::sin(a) * L1 / d)));
            // fmod keeps the sign of its input, so a negative angle still needs a full turn added.
            g = std::fmod(g, c_fTwoPi);
            if (g < 0.0f)
                g += c_fTwoPi;
        }
    }
    *gyro = g;
    *runTime = t;
    return result;
}

void SDirectorTorpedo::TrackTarget(float dt)
{
    // The base class goes first, since the automatic depth and the solution below use the target
    // values. The automatic speed comes before the solution because a change there calls for a new
    // one.
    SWeaponDirector::TrackTarget(dt);
    if ((m_uFlags & (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON)) != (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON))
        return;
    if (!m_aWeapons.empty()) {
        // A target at 10 m depth gives 12 m.
        if (m_bAutoDepth)
            m_fDepth = std::max(c_fMinDepth, 2.0f - m_fTgtHeight);
        if (m_bAutoSpeed) {
            // An empty tube gives speed 0, for which Solve finds no meeting, so the last gyro
            // angle and run time stay in place.
            const float speed = GetWeaponTorpedoSpeed(m_aWeapons.front());
            if (speed != m_fTorpedoSpeed)
                m_bSolutionChanged = true;
            m_fTorpedoSpeed = speed;
        }
    }
    if (m_bSolutionChanged) {
        float gyro = 0.0f, runTime = 0.0f;
        if (Solve(m_fTgtRange, m_fTgtHeight, m_fTgtBearing, m_fTgtCourse, m_fTgtSpeed, &gyro, &runTime)) {
            m_fGyroAngle = gyro + GetBearingError();
            m_fRunTime = runTime;
        }
        // Cleared after a failed solution too, so the same values are not tried again on each
        // pass.
        m_bSolutionChanged = false;
    }
    ApplySettings();
}

void SDirectorTorpedo::Update(float)
{
    const bool working = (m_uFlags & (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON))
        == (SYSTEM_FLAG_OPERATIONAL | SYSTEM_FLAG_ON);
    // A salvo in progress is finished even when the director has been switched off.
    if (!working && !((m_uFlags & SYSTEM_FLAG_OPERATIONAL) && m_nSalvoRemaining > 0))
        return;
    const double now = g_pWorld ? g_pWorld->GetTime() : 0.0;
    // The step is measured on the world clock; the argument is ignored.
    const float dt = (float)(now - m_dLastUpdate);
    m_dLastUpdate = now;
    m_fTimeSinceSalvoShot += dt;
    m_fTrackingTime += dt;
    // Runs before tracking, so a shot due now leaves with the settings of the previous pass. When
    // the director is off, TrackTarget still calls the base class but returns before solving.
    ContinueSalvo(-1.0f, &m_fTubeValue);
    TrackTarget(dt);
}

// ---- State block -----------------------------------------------------------------------

int SDirectorTorpedo::Store(PFile* file)
{
    return StoreTorpedoState(file);
}

// The order and widths written here are the layout LoadTorpedoState reads; a new field must go to
// the same place in both.
int SDirectorTorpedo::StoreTorpedoState(PFile* file)
{
    int n = StoreState(file);
    for (const float* f : { &m_fTorpedoSpeed, &m_fSpread, &m_fLaunchTurnAngle, &m_fTubeValue, &m_fSpreadAngle,
             &m_fGyroAngle, &m_fRunTime })
        n += WriteBigEndian32(file, f);
    n += WriteStateByte(file, m_bAutoDepth ? 1 : 0);
    n += WriteStateByte(file, m_bAutoSpeed ? 1 : 0);
    for (const float* f : { &m_fRunRange, &m_fPatternLength, &m_fPatternValue2 })
        n += WriteBigEndian32(file, f);
    n += WriteStateByte(file, m_uTurnSide);
    return WriteStateSize(file, n);
}

int SDirectorTorpedo::Load(PFile* file)
{
    int n = 0;
    bool failed = false;
    {
        UStateReadScope scope(file);
        n = LoadTorpedoState(file);
        if (scope.Failed()) {
            failed = true;
            LogPrintf("Torpedo director block refused: %s\n", scope.GetError());
        }
    }
    if (!failed)
        return n;
    // Called once the local scope has closed, so the refusal is not recorded in the scope that has
    // just failed.
    return RefuseLoaded(file, "damaged torpedo director block");
}

int SDirectorTorpedo::LoadTorpedoState(PFile* file)
{
    int n = LoadState(file);
    if (StateReadFailed(file))
        return n;
    // Values wait in local arrays until all of them prove finite, so a bad block does not leave
    // these settings half changed. LoadState has already filled the base part by then.
    float values[7] = {};
    for (float& f : values)
        n += ReadBigEndian(file, &f);
    uint8_t autoDepth = 0, autoSpeed = 0, side = 0;
    n += ReadStateByte(file, &autoDepth);
    n += ReadStateByte(file, &autoSpeed);
    float pattern[3] = {};
    for (float& f : pattern)
        n += ReadBigEndian(file, &f);
    n += ReadStateByte(file, &side);
    if (StateReadFailed(file))
        return n;
    for (float f : values)
        if (!std::isfinite(f)) {
            STATE_READ_FAULT(file, "torpedo settings that are not numbers");
            return n;
        }
    for (float f : pattern)
        if (!std::isfinite(f)) {
            STATE_READ_FAULT(file, "torpedo settings that are not numbers");
            return n;
        }
    // The indices follow the order of the pointer list in StoreTorpedoState.
    m_fTorpedoSpeed = values[0];
    m_fSpread = values[1];
    m_fLaunchTurnAngle = values[2];
    m_fTubeValue = values[3];
    m_fSpreadAngle = values[4];
    m_fGyroAngle = values[5];
    m_fRunTime = values[6];
    m_bAutoDepth = autoDepth != 0;
    m_bAutoSpeed = autoSpeed != 0;
    m_fRunRange = pattern[0];
    m_fPatternLength = pattern[1];
    m_fPatternValue2 = pattern[2];
    m_uTurnSide = side;
    return STATE_READ_SIZE(file, n);
}
