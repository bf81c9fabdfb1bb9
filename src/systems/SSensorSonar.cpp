/*
 * Listens and pings for ships, submarines and torpedoes and files what it hears as reports in the
 * plot. Update runs on the world's clock: it announces pings, refreshes the tracked contact and,
 * once a sweep is due, calls Detect for that contact alone or for the units in reach. Detect
 * settles geometry, terrain, coverage and sweep window, then asks ComputeDetection for a strength.
 * A negative strength marks a convergence zone, whose report carries no range. The dwell links
 * these steps: it sets the chance of a detection and the tracking time credited to the report.
 */
#include "systems/SSensorSonar.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "world/SContact.h"
#include "world/SContactReport.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float c_fPi = c_fSensorTwoPi * 0.5f;
constexpr float c_fDegree = c_fSensorTwoPi / 360.0f;
// An event a unit hears when a sonar pinged it.
constexpr uint32_t c_uPingEvent = 1003020;

double Now()
{
    return g_pWorld ? (double)g_pWorld->GetTime() : 0.0;
}

float ListeningProgress(float trackingTime, SUnit* target, float fullTime)
{
    // The target's noise as the sonars hear it (1 when there is none to ask).
    const float n = target ? target->GetNoiseLevel() : 1.0f;
    // No noise means no progress, and the test also keeps the division below from meeting zero. At
    // noise 2 and a full time of 1800 s, 600 s of tracking give 600 / 900 = 0.67.
    if (!(n > 0.0f))
        return 0.0f;
    return std::min(1.0f, trackingTime / (fullTime / n));
}

// Climbs to the topmost group, so the count covers the whole formation. A unit without a group
// gives 0, which Step turns into a factor of 1.
int RootGroupSize(SUnit* u)
{
    SUnitGroup* g = u ? u->GetGroup() : nullptr;
    if (!g)
        return 0;
    while (g->GetParent())
        g = g->GetParent();
    return g->GetUnitCount();
}

// The first threshold reached wins, so tables must run from the highest threshold down. Values
// under the last one give 1, which leaves the range as it is.
float Step(float v, const float (*table)[2], int n)
{
    for (int i = 0; i < n; ++i)
        if (v >= table[i][0])
            return table[i][1];
    return 1.0f;
}

int16_t Fraction16(float angle)
{
    // A full turn maps to 32767, so 90 degrees are stored as 8192, in steps of about 0.011
    // degrees.
    const float x = std::round(angle / c_fSensorTwoPi * 32767.0f);
    return (int16_t)std::max(-32768.0f, std::min(32767.0f, x));
}

// The distance along a bearing from a point at which the ground first rises
// above the sea, probed in tenths of the limit (at most 1000 m a step).
float ProbeOpenWater(const SGeoPosition& from, float bearing, float limit)
{
    if (!g_pEnviroMgr)
        return limit;
    // The floor of 1 m keeps the loop moving when the limit is tiny. A limit of 30000 m is probed
    // every 1000 m, and the start point itself is not probed.
    const float step = std::max(1.0f, std::min(limit * 0.1f, 1000.0f));
    for (float d = step; d <= limit; d += step) {
        SGeoPosition p = from;
        p.Offset(bearing, d);
        if (g_pEnviroMgr->GetElevation(p.GetLongitude(), p.GetLatitude(), nullptr) > 0.0f)
            return d;
    }
    return limit;
}

} // namespace

SSensorSonar::SSensorSonar()
{
    m_uType = SENSOR_TYPE_SONAR;
    SetClassDefaults();
}

SSensorSonar::SSensorSonar(SUnit* unit)
    : SSensor(SENSOR_TYPE_SONAR, unit)
{
    SetClassDefaults();
}

SSensorSonar::SSensorSonar(uint32_t type, SUnit* unit)
    : SSensor(type, unit)
{
    SetClassDefaults();
}

SSensorSonar::SSensorSonar(const SSensorSonar& source, SUnit* unit)
    : SSensor(source, unit)
    , m_pMonitoringUnit(source.m_pMonitoringUnit)
    , m_fDeafenedTime(source.m_fDeafenedTime)
    , m_nMode(source.m_nMode)
    , m_fPassiveRange(source.m_fPassiveRange)
    , m_fActiveRange(source.m_fActiveRange)
    , m_nCoverageCount(source.m_nCoverageCount)
    , m_fWaterDepth(source.m_fWaterDepth)
    , m_fLastPingTime(source.m_fLastPingTime)
    , m_dLastSweep(source.m_dLastSweep)
{
    for (int i = 0; i < 2; ++i) {
        m_aCoverageCentre[i] = source.m_aCoverageCentre[i];
        m_aCoverageHalfWidth[i] = source.m_aCoverageHalfWidth[i];
    }
}

// One turn takes 240 s, or 1.5 degrees a second, and the dwell matches it. The time of the last
// sweep is left alone, so Initialize can call this without disturbing the offset drawn at
// construction.
void SSensorSonar::SetClassSweep()
{
    m_fSweepRate = c_fSensorTwoPi / 240.0f;
    m_fDwell = 240.0f;
    m_fSweepArc = 5.0f * c_fDegree;
    m_fConfidence = 0.99f;
    SetUpdateRate(1.0f);
}

// Puts the last sweep 230 to 240 s into the past, so with a period of 240 s sonars built together
// come due at scattered moments.
void SSensorSonar::SetClassDefaults()
{
    SetClassSweep();
    m_uFlags |= SYSTEM_FLAG_ON;
    // The first sweep completes within the first 10 s.
    m_dLastSweep = Now() - 240.0 + 10.0 * (double)GetRandom() / 32767.0;
}

bool SSensorSonar::Initialize(UProfile* profile)
{
    // The class's sweep first, then the file's keys over it; the first
    // sweep's offset was drawn once, at construction.
    m_uFlags |= IDBearing | IDRangeActive | IDType | IDDeath;
    m_fSweepStart = 0.0f;
    m_fSweepEnd = c_fSensorTwoPi;
    SetClassSweep();
    ReadSensorKeys(profile);
    // A sweep rate of the file sets the period of the sweeps of the world;
    // the sonar still looks every second (a tracked contact, the pings).
    if (m_fUpdateInterval != 1.0f)
        SetUpdateRate(1.0f);
    float passive = 3.0f;
    float active = 0.0f;
    if (profile) {
        profile->GetFloat("SENSOR", "NominalRangeP", &passive, passive);
        profile->GetFloat("SENSOR", "NominalRangeA", &active, active);
    }
    // The profile counts ranges in units of 2000 m, so the default of 3 gives 6000 m. A figure
    // that is not finite falls back to that, and an active one to 0, which means no pinging.
    m_fPassiveRange = std::isfinite(passive)
        ? std::clamp(passive * 2000.0f, -c_fSonarRangeMax, c_fSonarRangeMax)
        : 6000.0f;
    m_fActiveRange
        = std::isfinite(active) ? std::clamp(active * 2000.0f, -c_fSonarRangeMax, c_fSonarRangeMax) : 0.0f;
    m_nMode = 1;
    // A set that can ping covers the half circle ahead. A submarine's set that only listens covers
    // 160 degrees to each side of the bow, leaving 40 degrees astern deaf.
    if (m_fActiveRange > 0.0f) {
        m_uFlags |= SENSOR_FLAG_TRANSMITTING;
        SetCoverage(2);
    } else {
        SetCoverage(m_pUnit && m_pUnit->GetCategory() == UNIT_CAT_SUBMARINE ? 3 : 2);
    }
    return true;
}

// Sets the sonar up from code instead of a profile: ranges are in metres and taken as given, and
// the coverage is all round. Update runs the countdown down by world time.
void SSensorSonar::Configure(int32_t mode, float passiveRange, float activeRange, float countdown)
{
    m_nMode = mode;
    m_fPassiveRange = passiveRange;
    m_fActiveRange = activeRange;
    m_fSweepArc = 5.0f * c_fDegree;
    m_uFlags |= IDBearing | IDElevation | IDRangeActive | IDType | IDDeath;
    if (activeRange > 0.0f)
        m_uFlags |= SENSOR_FLAG_TRANSMITTING;
    SetCoverage(0);
    m_fCountdown = countdown;
}

void SSensorSonar::SetCoverage(int kind)
{
    // Pairs of centre and half-width in degrees from the bow. Kind 4, for instance, looks astern
    // and is deaf within 20 degrees of the bow.
    static const float arcs[7][2]
        = { { 0, 180 }, { 0, 120 }, { 0, 90 }, { 0, 160 }, { 180, 160 }, { 90, 60 }, { 270, 60 } };
    m_nCoverageCount = 1;
    // An unknown kind keeps the arc set before, though the count has already become one.
    if (kind < 0 || kind > 6)
        return;
    m_aCoverageCentre[0] = arcs[kind][0] * c_fDegree;
    m_aCoverageHalfWidth[0] = arcs[kind][1] * c_fDegree;
}

bool SSensorSonar::CanSenseBearing(float bearing)
{
    for (int i = 0; i < m_nCoverageCount && i < 2; ++i) {
        // The remainder folds the difference into half a turn either way, so an arc may span the
        // bow: 350 degrees lies 10 from a centre of 0.
        float d = std::fabs(std::remainder(bearing - m_aCoverageCentre[i], c_fSensorTwoPi));
        if (d <= m_aCoverageHalfWidth[i] + 1e-6f)
            return true;
    }
    return false;
}

float SSensorSonar::GetMaxRange()
{
    const float r = IsActive() ? m_fActiveRange : m_fPassiveRange;
    return r < 0.0f ? 0.0f : r;
}

void SSensorSonar::TrackContact(SContact* contact)
{
    SPlot* plot = GetPlot();
    // The pointer is taken from the plot and not from the caller. Update passes the tracked
    // contact through here again each time, so one the plot can no longer match is let go.
    m_pTracked = (contact && plot) ? plot->FindMatchingContact(contact) : nullptr;
    if (m_pTracked)
        m_uFlags |= SENSOR_FLAG_TRACKING;
    else
        m_uFlags &= ~SENSOR_FLAG_TRACKING;
}

bool SSensorSonar::IsTrackingRecently() const
{
    return m_pTracked && m_pTracked->GetAge() < 60.0f;
}

void SSensorSonar::Update(float)
{
    const double now = Now();
    const float elapsed = (float)(now - m_dLastSweep);
    m_fCountdown -= (float)(now - m_dLastUpdate);
    // Set before the early exits, so the countdown also runs while the sonar is out of order and
    // does not jump when it works again.
    m_dLastUpdate = now;
    if (!(m_uFlags & SYSTEM_FLAG_OPERATIONAL) || m_fCondition < 0.2f)
        return;
    // Pings go out at most every 12 s. This comes before the remote check, since the sonars of
    // units simulated elsewhere must still be heard by units here.
    if (IsActive() && m_pUnit && now - m_fLastPingTime >= 12.0 && g_pWorld) {
        // Every unit of another side, and the submerged ones of our own, hear
        // a ping that reaches them. A player who does not host hears only
        // the pings of units simulated elsewhere that are not of the
        // player's own side, and tells the units simulated here; the other
        // machines tell theirs.
        const RVector3 at = GetPosition();
        const int32_t alignment = m_pUnit->GetAlignment();
        const bool member = IsNetworkStarted() && !g_pNetwork->IsHost();
        const SUnit* player = g_pWorld->GetPlayerUnit();
        const bool announced
            = !member || (m_pUnit->IsRemote() && player != nullptr && player->GetAlignment() != alignment);
        // A ping carries 8 km.
        if (announced)
            g_pWorld->ForEachUnitNear(at, 8000.0f, [&](SUnit* u) {
                SObject* body = u ? u->GetPhysicsObject() : nullptr;
                if (!u || u == m_pUnit || !body)
                    return;
                // On a machine that does not host, only units simulated here are told. Otherwise
                // surfaced units of the pinging side are passed over.
                if (member ? u->IsRemote() : (u->GetAlignment() == alignment && !body->IsSubmerged()))
                    return;
                float d2 = 0.0f;
                MeasureTo(at, body->GetWorldPosition(), &d2, nullptr);
                if (d2 < 6.4e7f)
                    u->HandleEvent(m_pUnit, c_uPingEvent, 0);
            });
        m_fLastPingTime = (float)now;
    }
    if (IsUnitRemote())
        return;
    if (m_pTracked)
        TrackContact(m_pTracked);
    // Under a manual sweep Update starts no look; Detect then measures its dwell from the last
    // manual look.
    if (GetManualSweep())
        return;
    const bool tracking = IsTrackingRecently();
    // While tracking, the dwell equals the time elapsed, so the test below passes on each update.
    // Otherwise it is the sweep period, 240 s at the class's rate.
    m_fDwell = tracking ? elapsed : c_fSensorTwoPi / m_fSweepRate;
    if (elapsed < m_fDwell)
        return;
    // Tracking looks move this time on too, so when the track grows old the next full sweep comes
    // a whole period after the last of them.
    m_dLastSweep = now;
    if (tracking)
        Detect(m_pTracked->GetUnit(), false, false);
    else
        Detect(nullptr, false, false);
}

SContact* SSensorSonar::Detect(SUnit* only, bool bPinged, bool bForced)
{
    const double now = Now();
    // Manual looks less than 0.1 s apart are refused. A forced look skips this and keeps the dwell
    // it finds.
    if (GetManualSweep() && !bForced) {
        if (now - m_dLastManualLook < 0.1)
            return nullptr;
        m_fDwell = (float)(now - m_dLastManualLook);
    }
    SObject* ownBody = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    // A sonar without a unit listens from its own object, and weather and water depth are taken at
    // that place.
    SObject* ear = ownBody ? ownBody : m_pSubObject;
    if (ear) {
        if (g_pEnviroMgr) {
            SWeatherInfo w;
            const SGeoPosition& at = ear->GetGeoPosition(false);
            g_pEnviroMgr->GetWeatherAt(at.GetLongitude(), at.GetLatitude(), &w);
            m_nSeaState = w.nSeaState;
            m_nPrecipitation = w.nPrecipitation;
            m_fWindSpeed = w.fWindSpeed;
            m_fTemperature = w.fTemperature;
        }
        m_fWaterDepth = -ear->GetGroundElevation();
    }
    const RVector3 at = GetPosition();
    const bool wwii = g_pWorld && g_pWorld->IsWWII();
    const int32_t alignment = m_pUnit ? m_pUnit->GetAlignment() : m_nAlignment;
    // Units of our own side are normally passed over. They are heard in a WWII world, when the
    // listener is deep or has no unit, or when they are themselves below periscope depth.
    const bool ownHidden
        = !m_pUnit || (ownBody && ownBody->IsSubmerged() && !SUnitGroup::IsUnitAtPeriscopeDepth(m_pUnit));
    const float nominal = IsActive() ? m_fActiveRange : m_fPassiveRange;
    SPlot* plot = GetPlot();
    SContact* first = nullptr;

    // Cheap first: nothing is heard beyond five nominal ranges, the farthest
    // the terrain probe looks and past every convergence zone a set of that
    // range reaches; the world's index passes over what lies beyond.
    const float reach = std::max(5.0f * nominal, 198000.0f);
    auto look = [&](SUnit* target) {
        SObject* body = target ? target->GetPhysicsObject() : nullptr;
        if (!target || target == m_pUnit || !body)
            return;
        if (target->GetAlignment() == alignment && !wwii && !ownHidden
            && !(body->IsSubmerged() && !SUnitGroup::IsUnitAtPeriscopeDepth(target)))
            return;
        const RVector3& pos = body->GetWorldPosition();
        if (pos.y + body->GetBounds()[1] > 0.0f || !(body->GetGroundElevation() < 0.0f))
            return;
        float d2 = 0.0f;
        float bearing = 0.0f;
        MeasureTo(at, pos, &d2, &bearing);
        if (d2 > reach * reach)
            return;
        float limit = 5.0f * nominal;
        // The mask needs the true bearing, so this must come before the bearing is made relative
        // to the bow. Without a unit the water is probed from the target back towards the sonar,
        // hence the added half turn.
        if (m_pUnit)
            limit = m_pUnit->GetTerrainMaskRange(bearing, 5.0f * nominal, 0.1f, 0.0f);
        else
            limit = ProbeOpenWater(body->GetGeoPosition(false), bearing + c_fPi, 5.0f * nominal);
        m_fMaskRange2 = limit * limit;
        if (m_pUnit)
            bearing = WrapTwoPi(bearing - GetOwnHeading());
        if (!CanSenseBearing(bearing))
            return;
        float w = 1.0f;
        if (GetManualSweep()) {
            // Full inside the window, fading over 0.15 rad outside it.
            if (!IsInSweep(bearing)) {
                const float a = std::fabs(std::remainder(bearing - m_fSweepStart, c_fSensorTwoPi));
                const float b = std::fabs(std::remainder(bearing - m_fSweepEnd, c_fSensorTwoPi));
                // A target 0.05 rad outside the nearer edge keeps 0.10 / 0.15 = 0.67 of its
                // strength; past 0.15 rad the weight is no longer positive and it is dropped.
                w = (0.15f - std::min(a, b)) / 0.15f;
            }
            if (!(w > 0.01f))
                return;
        }
        const float dy = pos.y - at.y;
        // Rounding can make the difference slightly negative, and the root must not see that.
        const float horizontal = std::sqrt(std::max(0.0f, d2 - dy * dy));
        const float e = std::atan2(dy, horizontal) / c_fDegree;
        bool nearSurface = false;
        // Angles are in degrees, negative below the listener. A submarine misses only what is
        // almost straight above. For others, a target less than 2 degrees down counts as near the
        // surface: a forced look skips it, and an active set reports it as passive.
        if (m_pUnit && m_pUnit->GetCategory() == UNIT_CAT_SUBMARINE) {
            if (e > 89.0f)
                return;
        } else if (e > -2.0f) {
            if (bForced)
                return;
            nearSurface = true;
        }
        // Targets steeper than 18 degrees below the listener, or behind the terrain mask, are out
        // of reach.
        if (e < -18.0f || d2 > m_fMaskRange2)
            return;
        SContact* contact = plot ? plot->FindContactForUnit(target) : nullptr;
        float s = ComputeDetection(target, d2, contact, bPinged) * w;
        if (s > -0.01f && s < 0.01f)
            return;
        s = std::max(-1.0f, std::min(1.0f, s));
        const int32_t type = IsActive() && !nearSurface ? SENSOR_TYPE_SONAR : SENSOR_TYPE_SONAR_PASSIVE;
        uint32_t mask = GetIdentificationMask(target);
        // Bit 0x1000 stands for a known range, as the range error below shows. Passive hearing and
        // convergence zones cannot give one.
        if (type == SENSOR_TYPE_SONAR_PASSIVE || s < 0.0f)
            mask &= ~0x1000u;
        if (!plot)
            return;
        SContactReport* r = plot->GetReport(target->GetID(), m_pUnit ? m_pUnit->GetID() : 0, type);
        if (!r)
            return;
        const float distance = std::sqrt(d2);
        r->SetDetected(mask);
        r->m_fStrength = std::fabs(s);
        // The dwell is credited in full for each report, so tracking time grows with the seconds
        // listened and not with the number of looks.
        r->m_fTrackingTime += m_fDwell;
        if (mask & 0x1000)
            r->m_fRangeError = 0.0f;
        else
            r->m_fRangeError = std::min(r->m_fRangeError, distance);
        if (IsActive())
            r->m_fBearingError = 0.0f;
        else
            r->m_fBearingError = std::min(r->m_fBearingError, 0.0349f);
        r->m_fHeightError = 0.0f;
        r->m_targetPos = body->GetGeoPosition(false);
        if (m_pSubObject)
            r->m_observerPos = m_pSubObject->GetGeoPosition(false);
        r->m_nObserverId = m_pUnit ? m_pUnit->GetID() : 0;
        r->m_nObserverSystem = m_uNumber;
        plot->ProcessReport(r);
        // Read only after the report has been processed; the first target reported gives the
        // return value.
        if (!first)
            first = r->m_pContact;
    };
    if (only)
        look(only);
    else if (g_pWorld)
        g_pWorld->ForEachUnitNear(at, reach, look);
    if (GetManualSweep())
        m_dLastManualLook = now;
    return first;
}

// First builds an effective range out of factors, then turns the distance into a strength q, and
// last draws against a chance p made from q. What comes back is q and not p; 0 means not heard and
// -0.2 a convergence zone.
float SSensorSonar::ComputeDetection(SUnit* target, float d2, SContact* contact, bool bPinged)
{
    SObject* body = target ? target->GetPhysicsObject() : nullptr;
    if (!body || (body->GetFlags() & OBJ_FLAG_SUNK))
        return 0.0f;
    SObject* own = m_pUnit ? m_pUnit->GetPhysicsObject() : nullptr;
    const float v = own ? own->GetSpeed() * 1.8f : 0.0f;
    const float u = body->GetSpeed() * 1.8f;
    const bool submarine = target->GetCategory() == UNIT_CAT_SUBMARINE;
    float range = 0.0f;
    if (IsActive()) {
        range = m_fActiveRange;
        if (own) {
            // The listener's own speed drowns its hearing: from 25 on this scale an active set is
            // deaf, while a passive one is deaf from 20.
            static const float self[][2] = { { 25, 0 }, { 20, 0.5f }, { 16, 0.7f }, { 11, 0.9f } };
            range *= Step(v, self, 4);
        }
        static const float echo[][2]
            = { { 30, 2.5f }, { 25, 2.2f }, { 20, 2.0f }, { 16, 1.8f }, { 11, 1.5f }, { 6, 1.2f } };
        range *= Step(u, echo, 6);
    } else {
        // A passive set of 6000 m against a submarine of noise 1, at an own speed of 12 on this
        // scale, reaches 6000 * 0.25 * 0.7 = 1050 m in calm weather with no groups. A large
        // formation dulls its own ears but is easier to hear.
        range = m_fPassiveRange;
        if (submarine)
            range *= 0.25f;
        else if (target->GetType() == UNIT_TYPE_TORPEDO)
            range *= 0.75f;
        if (own) {
            static const float self[][2] = { { 20, 0 }, { 16, 0.3f }, { 13, 0.5f }, { 10, 0.7f } };
            range *= Step(v, self, 4);
        }
        range *= target->GetNoiseLevel();
        if (submarine && target->m_bQuietRunning)
            range *= 0.5f;
        static const float ours[][2]
            = { { 100, 0.4f }, { 70, 0.5f }, { 40, 0.6f }, { 20, 0.7f }, { 10, 0.8f }, { 5, 0.9f } };
        static const float theirs[][2]
            = { { 100, 2.6f }, { 70, 2.4f }, { 40, 2.2f }, { 20, 2.0f }, { 10, 1.8f }, { 5, 1.5f } };
        range *= Step((float)RootGroupSize(m_pUnit), ours, 6);
        range *= Step((float)RootGroupSize(target), theirs, 6);
    }
    if (m_nSeaState > 6)
        range *= 0.5f;
    else if (m_nSeaState >= 4)
        range *= 0.7f;
    if (m_nPrecipitation == 2)
        range *= 0.8f;
    else if (m_nPrecipitation == 4)
        range *= 0.5f;
    const uint32_t worldFlags = g_pWorld ? g_pWorld->m_nFlags : 0;
    // The layer counts only when sonar and target lie on opposite sides of it. Depths are positive
    // downwards here, hence the changed signs.
    if ((worldFlags & 0x20) && m_nSeaState < 6) {
        const float layer = g_pWorld->m_fThermalLayerDepth;
        const float ownDepth = -GetPosition().y;
        const float targetDepth = -body->GetWorldPosition().y;
        if ((ownDepth > layer && targetDepth < layer) || (ownDepth < layer && targetDepth > layer))
            range *= (worldFlags & 0x40) ? 0.6f : 0.8f;
    }
    if (m_fCrewRating <= 0.2f)
        range *= 0.8f;
    else if (m_fCrewRating <= 0.4f)
        range *= 0.9f;

    const float r2 = range * range;
    // Bands of 0.1, 0.4, 1.1 and 1.5 times the range, compared as squares. A target slightly past
    // the range can thus still be heard, but faintly.
    float q = d2 <= 0.01f * r2 ? 0.8f
        : d2 <= 0.16f * r2     ? 0.75f
        : d2 <= 1.21f * r2     ? 0.5f
        : d2 <= 2.25f * r2     ? 0.25f
                               : 0.0f;
    const double now = Now();
    if (now - m_fDeafenedTime < 180.0) {
        // For 180 s after being deafened the outermost band falls silent (0.25 - 0.4 is below
        // zero) and the closest keeps 0.4. The early return also rules out convergence zones.
        q -= 0.4f;
        if (q <= 0.0f)
            return 0.0f;
    }
    q *= m_fCondition;
    if (q > 0.0f) {
        float p = q;
        // A target already in the plot is easier to find again, and so is any target in the first
        // 600 s of world time.
        if (contact || now < 600.0)
            p += 0.15f;
        if (g_pWorld && g_pWorld->IsWWII() && IsActive() && m_pUnit && m_pUnit->GetCategory() == UNIT_CAT_SHIP
            && submarine && body->GetSpeed() > 6.6672f)
            p *= 0.33f;
        p *= g_pWorld ? g_pWorld->m_fDetectionScale : 1.0f;
        // A certain detection needs no draw.
        if (p >= 1.0f)
            return q;
        // The chance holds for 180 s of listening, or 12 s on the tracked target, and is scaled to
        // the time spent. With p = 0.65 and a dwell of 240 s it becomes 1 - 0.35^(240/180) = 0.75.
        // An active manual sweep uses p unscaled.
        if (!(GetManualSweep() && IsActive())) {
            const float t = bPinged ? 12.0f : m_fDwell;
            const float period
                = (IsTrackingRecently() && m_pTracked && m_pTracked->GetUnit() == target) ? 12.0f : 180.0f;
            p = 1.0f - std::pow(std::max(0.0f, 1.0f - p), t / period);
        }
        if (p * 32767.0f > (float)GetRandom())
            return q;
    }
    // Convergence zones: sound bent back to the surface in deep water.
    if (!(g_pWorld && g_pWorld->IsWWII()) && m_fWaterDepth > 450.0f && d2 > 4.0f * r2
        && ((m_pUnit && m_pUnit->GetNoiseLevel() < target->GetNoiseLevel()) || IsActive())) {
        const float d = std::sqrt(d2);
        // The zones start at multiples of 60 km and are a tenth of their distance wide. No chance
        // is drawn, so a target inside one is heard on each look that gets this far.
        if ((d > 60000.0f && d < 66000.0f) || (d > 120000.0f && d < 132000.0f)
            || (d > 180000.0f && d < 198000.0f))
            return -0.2f;
    }
    return 0.0f;
}

// At noise 1 this takes 1800 s of tracking and the class 600 s, so the class is known in a third
// of the time.
float SSensorSonar::GetIdentityProgress(float trackingTime, SUnit* target)
{
    return ListeningProgress(trackingTime, target, 1800.0f);
}

float SSensorSonar::GetClassProgress(float trackingTime, SUnit* target)
{
    return ListeningProgress(trackingTime, target, 600.0f);
}

int SSensorSonar::StoreState(PFile* file)
{
    int n = SSensor::StoreState(file);
    // Held to the two arcs that the arrays keep and LoadState accepts.
    const int count = std::max(0, std::min(2, m_nCoverageCount));
    n += WriteBigEndian32(file, &m_fPassiveRange);
    n += WriteBigEndian32(file, &m_fActiveRange);
    n += WriteBigEndian32(file, &m_nMode);
    n += WriteStateByte(file, (uint8_t)count);
    for (int i = 0; i < count; ++i) {
        const int16_t centre = Fraction16(m_aCoverageCentre[i]);
        const int16_t half = Fraction16(m_aCoverageHalfWidth[i]);
        n += WriteBigEndian16(file, &centre);
        n += WriteBigEndian16(file, &half);
    }
    // The unit travels by its number, with 0 for none, as a pointer means nothing in another
    // session.
    const int32_t monitored = m_pMonitoringUnit ? m_pMonitoringUnit->GetID() : 0;
    n += WriteBigEndian32(file, &monitored);
    n += WriteBigEndian32(file, &m_fDeafenedTime);
    return WriteStateSize(file, n);
}

int SSensorSonar::LoadState(PFile* file)
{
    int n = SSensor::LoadState(file);
    float passive = 0.0f;
    float active = 0.0f;
    int32_t mode = 0;
    uint8_t count = 0;
    n += ReadBigEndian(file, &passive);
    n += ReadBigEndian(file, &active);
    n += ReadBigEndian(file, &mode);
    n += ReadStateByte(file, &count);
    // The set keeps two arcs at most.
    if (count > 2) {
        STATE_READ_FAULT(file, "more coverage arcs than a sonar keeps");
        return n;
    }
    int16_t centre[2] = {};
    int16_t half[2] = {};
    for (int i = 0; i < count; ++i) {
        n += ReadBigEndian16(file, &centre[i]);
        n += ReadBigEndian16(file, &half[i]);
    }
    int32_t monitored = 0;
    float deafened = 0.0f;
    n += ReadBigEndian(file, &monitored);
    n += ReadBigEndian(file, &deafened);
    n = STATE_READ_SIZE(file, n);
    if (StateReadFailed(file))
        return n;
    if (!std::isfinite(passive) || !std::isfinite(active) || !std::isfinite(deafened)) {
        STATE_READ_FAULT(file, "sonar figures that are not numbers");
        return n;
    }
    if (std::fabs(passive) > c_fSonarRangeMax || std::fabs(active) > c_fSonarRangeMax) {
        STATE_READ_FAULT(file, "sonar range beyond any set's");
        return n;
    }
    // The unit must already be in the world when the sonar is loaded. A number that finds nothing
    // fails the load.
    SUnit* unit = monitored && g_pWorld ? g_pWorld->FindUnit(monitored) : nullptr;
    if (monitored && !unit) {
        STATE_READ_FAULT(file, "monitored unit that is not in the world");
        return n;
    }
    // From here on nothing can fail, so a rejected state leaves the sonar's own fields as they
    // were.
    m_fPassiveRange = passive;
    m_fActiveRange = active;
    m_nMode = mode;
    m_nCoverageCount = count;
    for (int i = 0; i < count; ++i) {
        m_aCoverageCentre[i] = (float)centre[i] / 32767.0f * c_fSensorTwoPi;
        m_aCoverageHalfWidth[i] = (float)half[i] / 32767.0f * c_fSensorTwoPi;
    }
    m_pMonitoringUnit = unit;
    m_fDeafenedTime = deafened;
    return n;
}
