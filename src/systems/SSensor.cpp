/*
 * Holds what sensors share: the sweep window and its timing, the ability flags, the tests before a
 * look, the filing of contact reports and the state block. BeginLook decides whether a look is due
 * and sets m_fDwell, which FileReport later adds to a contact's tracking time, so within a look
 * BeginLook has to come first. Angles are radians, and the sweep window is kept relative to the
 * unit's own heading. Sweep values come from ResetSweep, then from the profile or a saved block.
 */
#include "systems/SSensor.h"

#include "engine/PLog.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "systems/SObjectSubmarine.h"
#include "world/SContactReport.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const char c_szSection[] = "SENSOR";

double Now()
{
    return g_pWorld ? (double)g_pWorld->GetTime() : 0.0;
}

// Fractions are held as parts of 32767, rounded and clamped so the cast cannot overflow: 0.99 is
// stored as 32439.
int16_t ToFraction16(float v)
{
    const float x = std::round(v * 32767.0f);
    return (int16_t)std::max(-32768.0f, std::min(32767.0f, x));
}

} // namespace

// Brings an angle into 0 up to but not including two pi, so -0.5 becomes about 5.78. Non-finite
// input gives 0.
float WrapTwoPi(float a)
{
    if (!std::isfinite(a))
        return 0.0f;
    if (a < 0.0f || a >= c_fSensorTwoPi)
        a -= std::floor(a / c_fSensorTwoPi) * c_fSensorTwoPi;
    // Adding a full turn to a tiny negative angle can round to exactly two pi, which must read as
    // 0 to keep the range half open.
    return a >= c_fSensorTwoPi ? 0.0f : a;
}

SSensor::SSensor()
{
    m_uCategory = SYSTEM_CAT_SENSOR;
    m_uType = SENSOR_TYPE_PLAIN;
    ResetSweep();
}

SSensor::SSensor(uint32_t type, SUnit* unit)
    : SSystem(SYSTEM_CAT_SENSOR, type, unit)
{
    ResetSweep();
}

SSensor::SSensor(const SSensor& source, SUnit* unit)
    : SSystem(source, unit)
{
    // The defaults must come before the copying; afterwards they would wipe out the source's
    // sweep, confidence and update interval.
    ResetSweep();
    m_fMaxRange = source.m_fMaxRange;
    m_fRaiseFraction = source.m_fRaiseFraction;
    m_fAirERP = source.m_fAirERP;
    m_fSurfaceERP = source.m_fSurfaceERP;
    m_fAirFrequency = source.m_fAirFrequency;
    m_fSurfaceFrequency = source.m_fSurfaceFrequency;
    m_fConfidence = source.m_fConfidence;
    m_fSweepStart = source.m_fSweepStart;
    m_fSweepEnd = source.m_fSweepEnd;
    m_fSweepRate = source.m_fSweepRate;
    m_fDwell = source.m_fDwell;
    m_fSweepArc = source.m_fSweepArc;
    m_dLastUpdate = source.m_dLastUpdate;
    m_fUpdateInterval = source.m_fUpdateInterval;
}

// The rate, the dwell and the update rate describe one sweep and have to agree: a turn in 10 s, a
// dwell of 10 s, 0.1 updates a second. The window is the full circle and the arc 5 degrees.
void SSensor::ResetSweep()
{
    m_fSweepStart = 0.0f;
    m_fSweepEnd = c_fSensorTwoPi;
    m_fSweepRate = c_fSensorTwoPi / 10.0f;
    m_fDwell = 10.0f;
    m_fSweepArc = 5.0f * c_fSensorTwoPi / 360.0f;
    SetUpdateRate(0.1f);
    m_fConfidence = 0.99f;
}

bool SSensor::LoadDefinition(UProfile* unitProfile, const char* section, UProfile* systemProfile)
{
    SSystem::LoadDefinition(unitProfile, section, systemProfile);
    return Initialize(systemProfile);
}

// The sweep starts from the defaults again, so a second load does not inherit earlier keys; the
// ability flags are left as they are.
bool SSensor::Initialize(UProfile* profile)
{
    ResetSweep();
    return ReadSensorKeys(profile);
}

bool SSensor::ReadSensorKeys(UProfile* profile)
{
    // No profile is not a failure: the sensor keeps the defaults.
    if (!profile)
        return true;
    float turns = 0.0f;
    // The key is in turns a minute: 12 gives about 1.26 radians a second, a dwell of 5 s and 0.2
    // updates a second. Zero, negative or non-finite values keep the default, which also keeps the
    // division below from meeting zero.
    if (profile->GetFloat(c_szSection, "SweepRate", &turns, 0.0f) && std::isfinite(turns) && turns > 0.0f) {
        m_fSweepRate = turns * c_fSensorTwoPi / 60.0f;
        m_fDwell = c_fSensorTwoPi / m_fSweepRate;
        SetUpdateRate(1.0f / m_fDwell);
    }
    float arc = 5.0f;
    profile->GetFloat(c_szSection, "SweepArc", &arc, arc);
    if (std::isfinite(arc))
        m_fSweepArc = arc * c_fSensorTwoPi / 360.0f;

    // Each key only adds its ability; a false key keeps what the class set.
    struct Key
    {
        const char* name;
        uint32_t bit;
    };
    static const Key keys[]
        = { { "LOS", LOS }, { "IDEnemy", IDEnemy }, { "IDType", IDType }, { "IDUnit", IDUnit },
              { "IDDeath", IDDeath }, { "IDBearing", IDBearing }, { "IDRangeActive", IDRangeActive },
              { "IDElevation", IDElevation }, { "IDCourse", IDCourse }, { "IDSpeed", IDSpeed } };
    for (const Key& k : keys) {
        bool b = (m_uFlags & k.bit) != 0;
        profile->GetBool(c_szSection, k.name, &b, b);
        if (b)
            m_uFlags |= k.bit;
    }
    // A plain range ability only where the range is not tied to transmitting.
    bool range = (m_uFlags & IDRange) != 0;
    // This has to follow the loop, which may just have set IDRangeActive.
    profile->GetBool(c_szSection, "IDRange", &range, range);
    if (range && !(m_uFlags & IDRangeActive))
        m_uFlags |= IDRange;
    return true;
}

void SSensor::ApplyHit(int area, int, int)
{
    // Only these two areas harm the sensor. A hit takes a condition of 1.0 to 0.25, still above
    // the 0.2 that BeginLook asks for; a second one goes below it.
    if (area == 3 || area == 12)
        SetCondition(m_fCondition - 0.75f);
}

// The start belongs to the window and the end does not. A start greater than the end means the
// window crosses zero: from 6.0 to 0.3, bearings 6.1 and 0.1 are inside and 3.0 is outside.
bool SSensor::IsInSweep(float bearing)
{
    if (m_fSweepStart <= m_fSweepEnd)
        return bearing >= m_fSweepStart && bearing < m_fSweepEnd;
    return bearing >= m_fSweepStart || bearing < m_fSweepEnd;
}

// The base sensor has no blind sector. An override gets the bearing relative to the unit's
// heading, as SetManualSweepBearing passes it.
bool SSensor::CanSenseBearing(float)
{
    return true;
}

// A sensor without a unit falls back to the plot of its alignment; the result can be null, which
// FileReport checks.
SPlot* SSensor::GetPlot() const
{
    if (m_pUnit)
        return m_pUnit->GetPlot();
    return g_pWorld ? g_pWorld->GetAlignedPlot(m_nAlignment) : nullptr;
}

uint32_t SSensor::GetIdentificationMask(SUnit* target) const
{
    const uint32_t a = m_uFlags;
    uint32_t f = 0;
    if (a & IDEnemy)
        f |= 0x01;
    if (a & IDType)
        f |= 0x04;
    // This assigns instead of adding, and 0x1F already holds the two bits above. It has to stay
    // ahead of the tests below, or it would erase their bits.
    if (a & IDUnit)
        f = 0x1F;
    if ((a & IDDeath) && target && target->GetIntegrity() == 0.0f)
        f |= 0x20000;
    if (a & IDBearing)
        f |= 0x2000;
    // With IDRangeActive the range is known only while the system is switched on, whatever IDRange
    // says.
    if ((a & IDRangeActive) ? (a & SYSTEM_FLAG_ON) != 0 : (a & IDRange) != 0)
        f |= 0x1000;
    if (a & IDElevation)
        f |= 0x4000;
    if (a & IDCourse)
        f |= 0x8000;
    if (a & IDSpeed)
        f |= 0x10000;
    return f;
}

void SSensor::SetManualSweep(bool bOn)
{
    if (bOn) {
        m_uFlags |= SENSOR_FLAG_MANUAL_SWEEP;
        m_fDwell = (float)Now();
    } else {
        m_uFlags &= ~SENSOR_FLAG_MANUAL_SWEEP;
    }
}

float SSensor::GetOwnHeading() const
{
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    return body ? body->GetHeading(false) : 0.0f;
}

void SSensor::SetManualSweepBearing(float bearing)
{
    if (!GetManualSweep()) {
        LogPrintf("Sensor %u: a sweep bearing outside manual sweep is ignored\n", (unsigned)m_uNumber);
        return;
    }
    // The order is a bearing from north, the window is relative to the bow: bearing 0.1 on heading
    // 0.5 gives about 5.88. A bearing the sensor cannot cover leaves the old window in place.
    const float rel = WrapTwoPi(bearing - GetOwnHeading());
    if (!CanSenseBearing(rel))
        return;
    // Each end is wrapped by itself, so near the bow the start can exceed the end: rel 0.02 with a
    // 5 degree arc gives about 6.26 to 0.064, which IsInSweep reads as crossing zero.
    m_fSweepStart = WrapTwoPi(rel - m_fSweepArc * 0.5f);
    m_fSweepEnd = WrapTwoPi(rel + m_fSweepArc * 0.5f);
}

// A plain mean of 6.26 and 0.064 would point astern, so a full turn is first taken off the larger
// end, giving about 0.02. The full circle, 0 to two pi, comes out as dead ahead. The heading is
// added last to get a bearing from north.
float SSensor::GetSweepCentreBearing() const
{
    const float quarter = c_fSensorTwoPi * 0.25f;
    float a = m_fSweepStart;
    float b = m_fSweepEnd;
    // A window across north: the larger end counts from below north.
    if ((a < quarter && b > 3.0f * quarter) || (b < quarter && a > 3.0f * quarter)) {
        if (a > b)
            a -= c_fSensorTwoPi;
        else
            b -= c_fSensorTwoPi;
    }
    return WrapTwoPi(WrapTwoPi((a + b) * 0.5f) + GetOwnHeading());
}

bool SSensor::BeginLook()
{
    if (IsUnitRemote())
        return false;
    const double now = Now();
    const float elapsed = (float)(now - m_dLastUpdate);
    // In manual sweep the dwell is the time since the last look, so the test below always passes
    // and every call may look. Otherwise a look waits for a whole turn.
    m_fDwell = GetManualSweep() ? elapsed : c_fSensorTwoPi / m_fSweepRate;
    if (elapsed < m_fDwell)
        return false;
    // The stamp is set before the remaining tests, so a look refused by them still uses up its
    // interval.
    m_dLastUpdate = now;
    if (!(m_uFlags & SYSTEM_FLAG_ON) || !(m_uFlags & SYSTEM_FLAG_OPERATIONAL) || m_fCondition < 0.2f)
        return false;
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    // A submerged unit gets no look in a WWII world; in others it must be at periscope depth.
    if (body && body->IsSubmerged()) {
        if (g_pWorld && g_pWorld->IsWWII())
            return false;
        if (!SUnitGroup::IsUnitAtPeriscopeDepth(m_pUnit))
            return false;
    }
    return true;
}

// Without an environment manager or a body the values of the last sample stay in force.
void SSensor::SampleEnvironment()
{
    SObject* body = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    if (!g_pEnviroMgr || !body)
        return;
    SWeatherInfo w;
    const SGeoPosition& at = body->GetGeoPosition(false);
    g_pEnviroMgr->GetWeatherAt(at.GetLongitude(), at.GetLatitude(), &w);
    m_nSeaState = w.nSeaState;
    m_nPrecipitation = w.nPrecipitation;
    m_fWindSpeed = w.fWindSpeed;
    m_fTemperature = w.fTemperature;
}

bool SSensor::IsDivingAwash(SUnit* target)
{
    if (!target || target->GetCategory() != UNIT_CAT_SUBMARINE)
        return false;
    // The cast gives null for a missing body as well as for one of another class, and both count
    // as not awash.
    const SObjectSubmarine* hull = dynamic_cast<const SObjectSubmarine*>(target->GetPhysicsObject());
    return hull && hull->IsDivingAwash();
}

// The distance stays squared, which saves a root, and includes height. The bearing runs from the z
// axis toward x, so dx = -1 with dz = 0 gives three quarters of a turn; it is not relative to the
// heading as the sweep window is. The bearing pointer may be null.
void SSensor::MeasureTo(const RVector3& from, const RVector3& to, float* d2, float* bearing)
{
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dz = to.z - from.z;
    *d2 = dx * dx + dy * dy + dz * dz;
    if (bearing)
        *bearing = WrapTwoPi(std::atan2(dx, dz));
}

bool SSensor::HasLineOfSight(SUnit* target, float d2, float bearing, float limit, float exemptHeight)
{
    SObject* own = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    SObject* body = target ? target->GetPhysicsObject() : nullptr;
    // With no body at either end there is nothing to measure, so the target counts as visible and
    // m_fMaskRange2 keeps its old value.
    if (!own || !body)
        return true;
    const float ownHeight = own->GetWorldPosition().y;
    const float targetHeight = body->GetWorldPosition().y;
    // The mask range is asked for at the greater of the two heights.
    const float h = std::max(ownHeight, targetHeight);
    const float mask = m_pUnit->GetTerrainMaskRange(bearing, limit, 0.1f, h);
    m_fMaskRange2 = mask * mask;
    // Both sides are squares: a mask range of 5000 lets a target at 4000 through. A target at or
    // above exemptHeight is visible beyond the mask too.
    return d2 <= m_fMaskRange2 || targetHeight >= exemptHeight;
}

SContactReport* SSensor::FileReport(SUnit* target, int32_t type, uint32_t mask, float strength,
    float rangeError, float bearingError, float heightError, bool bLower)
{
    // Written as a negated comparison, the test also rejects a NaN strength.
    if (!target || !(strength > 0.0f) || strength < 0.01f)
        return nullptr;
    strength = std::min(strength, 1.0f);
    SPlot* plot = GetPlot();
    if (!plot)
        return nullptr;
    const int32_t observer = m_pUnit ? m_pUnit->GetID() : 0;
    SContactReport* r = plot->GetReport(target->GetID(), observer, type);
    if (!r)
        return nullptr;
    r->SetDetected(mask);
    r->m_fStrength = strength;
    r->m_fTrackingTime += m_fDwell;
    // With bLower a report keeps its best figures: a held error of 200 stays when a look gives
    // 300. The height error is replaced every time.
    r->m_fRangeError = bLower ? std::min(r->m_fRangeError, rangeError) : rangeError;
    r->m_fBearingError = bLower ? std::min(r->m_fBearingError, bearingError) : bearingError;
    r->m_fHeightError = heightError;
    if (SObject* body = target->GetPhysicsObject())
        r->m_targetPos = body->GetGeoPosition(false);
    if (SObject* eye = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr)
        r->m_observerPos = eye->GetGeoPosition(false);
    r->m_nObserverId = observer;
    r->m_nObserverSystem = m_uNumber;
    // The plot gets the report last, when its errors, positions and observer are filled in.
    plot->ProcessReport(r);
    return r;
}

// ---- State block -----------------------------------------------------------------------

int SSensor::Store(PFile* file)
{
    return StoreState(file);
}

// LoadState reads the fields in this same order. Rate and arc are stored as fractions of a full
// turn, the rate never below 1 because LoadState refuses zero; a 10 s sweep is stored as 3277.
int SSensor::StoreState(PFile* file)
{
    int n = SSystem::Store(file);
    const int16_t confidence = ToFraction16(m_fConfidence);
    // The slowest sweep a block can hold is one step of its fraction.
    const int16_t rate = std::max<int16_t>(1, ToFraction16(m_fSweepRate / c_fSensorTwoPi));
    const int16_t arc = ToFraction16(m_fSweepArc / c_fSensorTwoPi);
    n += WriteBigEndian16(file, &confidence);
    n += WriteBigEndian32(file, &m_fSweepStart);
    n += WriteBigEndian32(file, &m_fSweepEnd);
    n += WriteBigEndian16(file, &rate);
    n += WriteBigEndian16(file, &arc);
    return WriteStateSize(file, n);
}

int SSensor::Load(PFile* file)
{
    int n = 0;
    bool failed = false;
    {
        // The braces end this scope before Find is called below, so a scope found there belongs to
        // the caller; the error text has to be read while this one still exists.
        UStateReadScope scope(file);
        n = LoadState(file);
        if (scope.Failed()) {
            failed = true;
            LogPrintf("Sensor block refused: %s\n", scope.GetError());
        }
    }
    if (!failed)
        return n;
    // A refused block leaves the default sweep, and an enclosing read is told of the fault so that
    // it fails as well.
    ResetSweep();
    if (UStateReadScope::Find(file))
        STATE_READ_FAULT(file, "damaged sensor block");
    return -1;
}

int SSensor::LoadState(PFile* file)
{
    // The sensor's values go into locals first, so a block that fails a check changes none of the
    // sweep members.
    int n = SSystem::Load(file);
    int16_t confidence = 0;
    int16_t rate = 0;
    int16_t arc = 0;
    float start = 0.0f;
    float end = 0.0f;
    n += ReadBigEndian16(file, &confidence);
    n += ReadBigEndian(file, &start);
    n += ReadBigEndian(file, &end);
    n += ReadBigEndian16(file, &rate);
    n += ReadBigEndian16(file, &arc);
    n = STATE_READ_SIZE(file, n);
    if (StateReadFailed(file))
        return n;
    // An end of exactly two pi is accepted, since the default full-circle window is stored that
    // way.
    if (!std::isfinite(start) || !std::isfinite(end) || start < 0.0f || start > c_fSensorTwoPi || end < 0.0f
        || end > c_fSensorTwoPi) {
        STATE_READ_FAULT(file, "sweep window outside the circle");
        return n;
    }
    // A rate of zero would make the dwell below a division by zero.
    if (rate <= 0) {
        STATE_READ_FAULT(file, "sweep that does not turn");
        return n;
    }
    m_fConfidence = (float)confidence / 32767.0f;
    m_fSweepStart = start;
    m_fSweepEnd = end;
    m_fSweepRate = (float)rate / 32767.0f * c_fSensorTwoPi;
    m_fSweepArc = (float)arc / 32767.0f * c_fSensorTwoPi;
    // The dwell is not in the block; it follows from the rate.
    m_fDwell = c_fSensorTwoPi / m_fSweepRate;
    return n;
}
