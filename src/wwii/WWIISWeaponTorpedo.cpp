// The torpedo tubes: the settings the torpedoes take with them, the tubes'
// arcs and gyro limits, salvos fanned about the ordered course, and the
// countdown of the torpedoes running.

#include "wwii/WWIISWeaponTorpedo.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "systems/SProjectile.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISUnitVessel.h"

#include <algorithm>
#include <cmath>

namespace {

// Keeps one set of settings for a group of tubes and fires salvos from it. The setters write
// m_Settings or the pattern fields and, where the selected tube holds a suitable torpedo, that
// torpedo as well. CanFire measures the turn from the tubes' axis to the ordered course, and
// FireSalvo relies on it before shifting the course to the first edge of the fan. Update then runs
// the base weapon's cycle and finishes torpedoes whose run time is used up. Angles are in radians,
// and the ordered course is absolute, not relative to the unit.
constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.28318531f;
// The aim errors a tube set draws when its file gives none, rad.
constexpr float c_fAimError = 0.005f;
// A torpedo's flag for pattern turns with increasing heading.
constexpr uint32_t c_uTurnSideFlag = 0x2000;
// A submarine fires no deeper than this when its file gives no depth, m.
constexpr float c_fDefaultLaunchDepth = 20.0f;
// What keeps a tube set from firing: laying the mount, blocked, or no solution.
constexpr uint32_t c_uBlocking
    = WEAPON_FLAG_ELEVATING | WEAPON_FLAG_TRAINING | WEAPON_FLAG_TRAIN_BLOCKED | WEAPON_FLAG_NO_SOLUTION;

// Into -pi..pi, however far out the angle lies.
float IntoHalfTurn(float a)
{
    // A NaN or infinite angle becomes 0 here, because fmod would return NaN and pass through both
    // comparisons below.
    if (!std::isfinite(a))
        return 0.0f;
    // fmod keeps the sign and leaves less than one turn, so a single correction is enough: 4.0
    // becomes -2.283, and 7.0 becomes 0.717.
    a = std::fmod(a, c_fTwoPi);
    if (a > c_fPi)
        a -= c_fTwoPi;
    else if (a < -c_fPi)
        a += c_fTwoPi;
    return a;
}

// Into 0..2pi.
float IntoFullTurn(float a)
{
    if (!std::isfinite(a))
        return 0.0f;
    a = std::fmod(a, c_fTwoPi);
    // A negative remainder is lifted by one turn: -1.0 becomes 5.283.
    return a < 0.0f ? a + c_fTwoPi : a;
}

// One step into -pi..pi, for arc ends that lie at most a turn out.
float WrapEnd(float a)
{
    // An arc centred on 3.0 with a half width of 0.5 ends at 3.5, which becomes -2.783.
    if (a < -c_fPi)
        a += c_fTwoPi;
    else if (a > c_fPi)
        a -= c_fTwoPi;
    return a;
}

float AimErrorDraw()
{
    // Maps a draw of 0 to +0.005 and one of 32767 to -0.005, so the error can fall to either side.
    return (1.0f - 2.0f * (float)GetRandom() / 32767.0f) * c_fAimError;
}

} // namespace

// ---- Construction ---------------------------------------------------------------------

WWIISWeaponTorpedo::WWIISWeaponTorpedo()
{
    m_uType = 32;
    DrawAimErrors();
}

WWIISWeaponTorpedo::WWIISWeaponTorpedo(SUnit* unit)
    : SWeaponTorpedo(unit)
{
    DrawAimErrors();
}

// The settings come from the source, but the AITorpedoMount part starts fresh. No aim errors are
// drawn here; they are left to the base class copy.
WWIISWeaponTorpedo::WWIISWeaponTorpedo(const WWIISWeaponTorpedo& source, SUnit* unit)
    : SWeaponTorpedo(source, unit)
    , AITorpedoMount()
    , m_Settings(source.m_Settings)
    , m_fRunRange(source.m_fRunRange)
    , m_fPatternLength(source.m_fPatternLength)
    , m_fTurnDiameter(source.m_fTurnDiameter)
    , m_bTurnSide(source.m_bTurnSide)
{
}

void WWIISWeaponTorpedo::DrawAimErrors()
{
    m_fElevationError = AimErrorDraw();
    m_fTraversalError = AimErrorDraw();
}

bool WWIISWeaponTorpedo::LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    const bool ok = SWeapon2::LoadDefinition(unitProfile, section, systemProfile);
    // A file's errors that are no numbers leave the drawn ones.
    if (!std::isfinite(m_fElevationError) || !std::isfinite(m_fTraversalError)) {
        // The section may be null, and printing a null string with %s is undefined.
        LogPrintf("Torpedo tubes %s: aim errors that are not numbers are ignored\n", section ? section : "");
        // Both errors are drawn anew, so a good value beside a bad one is replaced too.
        DrawAimErrors();
    }
    // Set after the base has loaded, so that nothing read there can replace it.
    m_uWeaponKind = 6;
    return ok;
}

// ---- The torpedo in a tube -------------------------------------------------------------

WWIISUnitOrdnance* WWIISWeaponTorpedo::GetTubeOrdnance(int tube) const
{
    // The check comes before the cast to size_t, which would turn a negative tube into a huge
    // index.
    if (!IsValidGun(tube))
        return nullptr;
    const SProjectile* p = m_aGunStateCells[(size_t)tube].m_pLoaded;
    // Also null when the loaded projectile has no running unit of this class, so callers must not
    // read null as proof of an empty tube.
    return p ? dynamic_cast<WWIISUnitOrdnance*>(p->m_pOrdnanceUnit) : nullptr;
}

float WWIISWeaponTorpedo::GetMaxGyroAngle(int tube) const
{
    const WWIISUnitOrdnance* unit = GetTubeOrdnance(tube);
    return unit ? unit->GetMaxGyroAngle() : 0.0f;
}

float WWIISWeaponTorpedo::GetRangeAtSpeed(float speed)
{
    // The range belongs to the table speed nearest to the one asked for; nothing is interpolated.
    const WWIISUnitOrdnance* unit = GetTubeOrdnance(m_nCurrentTube);
    return unit ? unit->GetRange(unit->FindNearestRangeSpeed(speed)) : 0.0f;
}

// ---- Settings ---------------------------------------------------------------------------

void WWIISWeaponTorpedo::SetSpeed(float speed)
{
    if (!std::isfinite(speed))
        return;
    WWIISUnitOrdnance* unit = GetTubeOrdnance(m_nCurrentTube);
    // Without a torpedo there is no speed table to snap to, so the speed is kept as given.
    if (!unit) {
        m_Settings.fSpeed = speed;
        return;
    }
    m_Settings.fSpeed = unit->GetSpeed(unit->FindNearestRangeSpeed(speed));
    // m_pLoaded cannot be null here, since GetTubeOrdnance found its unit through it. ServeQueue
    // loads a tube with the store cell's prototype itself, so tubes filled from one cell share the
    // object written here.
    m_aGunStateCells[(size_t)m_nCurrentTube].m_pLoaded->m_fSpeed = m_Settings.fSpeed;
}

void WWIISWeaponTorpedo::SetFiringSettings(float depth, float speed, float gyro)
{
    // Torpedoes take the settings as they leave, so a change in mid-salvo would break up the fan.
    if (m_uFlags & WEAPON_FLAG_FIRING)
        return;
    // Values are checked one by one: a bad depth keeps the old one while speed and gyro still go
    // in. A depth of 0.3 is stored as 1.0.
    if (std::isfinite(depth))
        m_Settings.fDepth = std::max(depth, MIN_DEPTH);
    if (std::isfinite(gyro))
        m_Settings.fGyro = gyro;
    SetSpeed(speed);
}

void WWIISWeaponTorpedo::SelectSpeedIndex(int i)
{
    WWIISUnitOrdnance* unit = GetTubeOrdnance(m_nCurrentTube);
    if (!unit)
        return;
    float speed = unit->GetSpeed(i);
    // Steps down past empty table entries: with speeds 15, 20 and 0, index 2 gives 20. If entry 0
    // is empty too, the speed becomes 0.
    while (speed == 0.0f && i > 0)
        speed = unit->GetSpeed(--i);
    m_Settings.fSpeed = speed;
    m_aGunStateCells[(size_t)m_nCurrentTube].m_pLoaded->m_fSpeed = speed;
}

void WWIISWeaponTorpedo::SetSpeedSetting(int32_t setting)
{
    SelectSpeedIndex(std::clamp(setting, 0, eMAX_RANGESPEEDS - 1));
}

void WWIISWeaponTorpedo::SetRunRange(float range)
{
    m_fRunRange = range;
    // The weapon keeps the range even if the tube is empty or holds another kind of projectile;
    // the cast gives null for both.
    if (WWIISTorpedo* t = IsValidGun(m_nCurrentTube)
            ? dynamic_cast<WWIISTorpedo*>(m_aGunStateCells[(size_t)m_nCurrentTube].m_pLoaded)
            : nullptr)
        t->m_fRunRange = range;
}

void WWIISWeaponTorpedo::SetPatternLength(float length)
{
    m_fPatternLength = length;
    if (WWIISTorpedo* t = IsValidGun(m_nCurrentTube)
            ? dynamic_cast<WWIISTorpedo*>(m_aGunStateCells[(size_t)m_nCurrentTube].m_pLoaded)
            : nullptr)
        t->m_fPatternLength = length;
}

void WWIISWeaponTorpedo::SetTurnDiameter(float diameter)
{
    m_fTurnDiameter = diameter;
    if (WWIISTorpedo* t = IsValidGun(m_nCurrentTube)
            ? dynamic_cast<WWIISTorpedo*>(m_aGunStateCells[(size_t)m_nCurrentTube].m_pLoaded)
            : nullptr)
        t->m_fTurnDiameter = diameter;
}

void WWIISWeaponTorpedo::SetTurnSide(bool increasing)
{
    m_bTurnSide = increasing;
    if (WWIISTorpedo* t = IsValidGun(m_nCurrentTube)
            ? dynamic_cast<WWIISTorpedo*>(m_aGunStateCells[(size_t)m_nCurrentTube].m_pLoaded)
            : nullptr) {
        if (increasing)
            t->m_uFlags |= c_uTurnSideFlag;
        else
            t->m_uFlags &= ~c_uTurnSideFlag;
    }
}

// ---- Arcs and the fire check ------------------------------------------------------------

float WWIISWeaponTorpedo::ClampToArcs(float angle, float scale)
{
    // Limits the count to the size of the arc arrays, whatever the stored number says.
    const int arcs = std::clamp((int)m_nNumFireArcs, 0, MAX_WEAPON_FIRE_ARCS);
    for (int i = 0; i < arcs; ++i) {
        float d = std::fabs(angle - m_afFireArcCentre[i]);
        // Takes the short way round: an angle of -3.0 and a centre of 3.0 are 0.283 apart, not
        // 6.0. This needs both to lie within -pi..pi.
        if (d > c_fPi)
            d = c_fTwoPi - d;
        if (d <= m_afFireArcHalfWidth[i])
            return angle;
    }
    // With no arcs at all the angle comes back unchanged.
    float best = angle;
    float bestDistance = 0.0f;
    for (int i = 0; i < arcs; ++i) {
        // A scale below 1 pulls the ends inward: centre 1.5, half width 0.5 and scale 0.9 give
        // 1.05 and 1.95, so an angle of 0.5 is moved to 1.05. The test above uses the full width.
        const float low = WrapEnd(m_afFireArcCentre[i] - scale * m_afFireArcHalfWidth[i]);
        const float high = WrapEnd(m_afFireArcCentre[i] + scale * m_afFireArcHalfWidth[i]);
        const float end = std::fabs(high - angle) <= std::fabs(low - angle) ? high : low;
        const float distance = std::fabs(end - angle);
        if (i == 0 || distance < bestDistance) {
            best = end;
            bestDistance = distance;
        }
    }
    return best;
}

bool WWIISWeaponTorpedo::CanFire(int count)
{
    if (!IsWorking() || (m_uFlags & c_uBlocking))
        return false;
    // -1 orders whatever is ready, for which one tube is enough.
    const int needed = count == -1 ? 1 : count;
    if (m_nReadyGuns < needed)
        return false;
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (m_pUnit && body && m_pUnit->GetCategory() == UNIT_CAT_SUBMARINE) {
        const WWIISUnitVessel* boat = dynamic_cast<const WWIISUnitVessel*>(m_pUnit);
        const float deepest = boat ? boat->m_fMaxTorpedoLaunchDepth : c_fDefaultLaunchDepth;
        // Height grows upward, so the depth is the negated y: a boat at y = -15 is 15 m deep.
        if (-body->GetWorldPosition().y > deepest)
            return false;
    }
    const float heading = body ? body->GetHeading(false) : 0.0f;
    // The turn from the tubes' axis to the ordered course. Heading 6.0 and train 0.5 give an axis
    // of 0.217; a course of 0.4 then needs a turn of 0.183.
    const float turn = std::fabs(IntoHalfTurn(IntoFullTurn(heading + GetTrain()) - m_Settings.fGyro));
    int found = 0;
    for (int i = 0; i < (int)m_aGunStateCells.size() && found < needed; ++i) {
        const SGunStateCell& g = m_aGunStateCells[(size_t)i];
        // The exact comparison works because ServeQueue sets a finished load to 1.0 itself; a tube
        // still loading stays out.
        if (g.m_fLoad == 1.0f && g.m_pLoaded && turn <= GetMaxGyroAngle(i))
            ++found;
    }
    return found >= needed;
}

// ---- Firing and running ------------------------------------------------------------------

void WWIISWeaponTorpedo::FireSalvo(int count, float value)
{
    // A salvo the tubes refuse leaves the ordered course as it was.
    if (!IsWorking() || !CanFire(count))
        return;
    const int torpedoes = count == -1 ? m_nReadyGuns : count;
    SWeapon::FireSalvo(count, value);
    // Moves the course back by half the fan before the first torpedo takes it. Four torpedoes 0.02
    // apart start 0.03 early and run at -0.03, -0.01, +0.01 and +0.03 about the order. The stored
    // course is changed by this, so the next salvo needs its course set again.
    m_Settings.fGyro -= m_Settings.fSpread * (float)std::max(torpedoes - 1, 0) * 0.5f;
    UpdateFiring(0.0f);
}

void WWIISWeaponTorpedo::Update(float dt)
{
    const double now = g_pWorld ? g_pWorld->GetTime() : 0.0;
    // Run time is counted by the world clock since m_dLastUpdate, not by dt.
    const float since = (float)(now - m_dLastUpdate);
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    // Set ahead of the base cycle, so that a torpedo released in it takes the aircraft's present
    // heading.
    if (body && (m_pUnit->GetCategory() & UNIT_CAT_MASK) == UNIT_CAT_AIRCRAFT)
        m_Settings.fGyro = body->GetHeading(false);
    SWeapon::Update(dt);
    for (SProjectile* p : m_aInFlight) {
        WWIISTorpedo* torpedo = dynamic_cast<WWIISTorpedo*>(p);
        // Skipping finished torpedoes keeps Finish from being called on them again.
        if (!torpedo || torpedo->IsFinished())
            continue;
        torpedo->m_fRunTimeLeft -= since;
        if (torpedo->m_fRunTimeLeft <= 0.0f)
            torpedo->Finish();
    }
}
