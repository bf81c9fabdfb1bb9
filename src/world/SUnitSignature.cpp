// The figures by which other platforms' sensors perceive a unit (size and
// damage capacity, radiated noise, radar cross-section, exposure, radio
// transmissions, horizon, terrain masking) and the unit's own radar choice.

#include "world/SUnit.h"

#include "engine/PNetwork.h"
#include "systems/SLaunchData.h"
#include "systems/SPropulsion.h"
#include "systems/SSensor.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnitChains.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>

namespace {

const float c_fPi = 3.14159265f;
const float c_fTwoPi = 6.28318531f;
// Short tons of 907.2 kg.
const float c_fTon = 907.2f;
// Radius of the game's sphere (m).
const float c_fEarthRadius = 6440000.0f;

// The horizon seen from 2 m: a periscope or snorkel head.
const float c_fPeriscopeHorizon = std::sqrt(2.0f * c_fEarthRadius * 2.0f + 2.0f * 2.0f);

// Rows of "displacement from (t) gives value"; the value of the largest
// threshold not above t, the base below the first.
struct TonnageRow
{
    float tons;
    float value;
};

const TonnageRow c_aNoise[] = { { 100, 91 }, { 200, 95 }, { 300, 98 }, { 400, 100 }, { 500, 101 },
    { 600, 102 }, { 700, 104 }, { 900, 105 }, { 1000, 106 }, { 1500, 109 }, { 2000, 110 }, { 2500, 112 },
    { 3000, 113 }, { 3500, 114 }, { 4000, 115 }, { 5000, 116 }, { 5500, 117 }, { 6000, 118 }, { 7000, 119 },
    { 9000, 120 }, { 10000, 121 }, { 11500, 122 }, { 13000, 123 }, { 15000, 124 }, { 20000, 125 },
    { 22000, 126 }, { 25000, 127 }, { 30000, 128 }, { 35000, 129 }, { 40000, 130 }, { 50000, 131 },
    { 60000, 132 }, { 70000, 134 }, { 90000, 135 }, { 100000, 136 }, { 1000000, 138 } };

const TonnageRow c_aSizeFigure[] = { { 100, 3 }, { 200, 6 }, { 300, 8 }, { 400, 9 }, { 500, 10 }, { 600, 11 },
    { 700, 12 }, { 900, 13 }, { 1000, 13 }, { 1500, 15 }, { 2000, 16 }, { 2500, 17 }, { 3000, 18 },
    { 3500, 19 }, { 4000, 19 }, { 5000, 20 }, { 5500, 21 }, { 6000, 21 }, { 7000, 22 }, { 9000, 23 },
    { 10000, 23 }, { 11500, 24 }, { 13000, 24 }, { 15000, 25 }, { 20000, 26 }, { 22000, 27 }, { 25000, 27 },
    { 30000, 28 }, { 35000, 29 }, { 40000, 29 }, { 50000, 30 }, { 60000, 31 }, { 70000, 32 }, { 90000, 33 } };

template <size_t N> float ByTonnage(const TonnageRow (&table)[N], float base, float t)
{
    float v = base;
    for (const TonnageRow& r : table)
        if (t >= r.tons)
            v = r.value;
    return v;
}

// Missile exposure by speed band (rows) and aspect class (columns).
const float c_aMissileExposure[6][5]
    = { { 5, 8, 20, 100, 800 }, { 7, 20, 50, 600, 900 }, { 30, 70, 100, 700, 900 },
          { 200, 400, 500, 800, 1000 }, { 700, 900, 1000, 1100, 1200 }, { 1000, 1100, 1200, 1400, 1500 } };

// Horizon by size class 0..4 for a body at or near the surface.
const float c_aHorizonBySize[5] = { c_fPeriscopeHorizon, 12000.0f, 16260.0f, 19500.0f, 22760.0f };

float Displacement(const SUnit* u)
{
    return u->GetPhysicsObject() ? u->GetPhysicsObject()->GetMass() / c_fTon : 0.0f;
}

int AspectClass(float theta)
{
    return theta <= 30.0f ? 0 : theta <= 60.0f ? 1 : theta <= 100.0f ? 2 : theta <= 120.0f ? 3 : 4;
}

// The figure by which a radar of this band is ranked: radiated power over
// the frequency in dB.
float RadarMargin(const SSensor* r)
{
    const float erp = std::max(r->m_fAirERP, r->m_fSurfaceERP);
    const float fa = r->m_fAirFrequency > 0.0f ? 20.0f * std::log10(r->m_fAirFrequency) : -1e30f;
    const float fs = r->m_fSurfaceFrequency > 0.0f ? 20.0f * std::log10(r->m_fSurfaceFrequency) : -1e30f;
    return erp - std::max(fa, fs);
}

bool RadarUsable(const SSensor* r, float low, float high)
{
    const uint32_t on = SYSTEM_FLAG_ON | SYSTEM_FLAG_OPERATIONAL;
    const float band = std::max(r->m_fAirFrequency, r->m_fSurfaceFrequency);
    return (r->GetFlags() & on) == on && band >= low && band <= high;
}

} // namespace

// ---- Size, capacity, exposure ------------------------------------------------------

void SUnit::ComputeSizeAndCapacity()
{
    SObject* body = m_pPhysicsObject;
    if (m_uCategory == UNIT_CAT_AIRCRAFT) {
        m_fDamageCapacity = body ? body->GetMass() / 12000.0f : 10.0f;
        m_nSizeClass = 3;
        ComputeExposure();
        return;
    }
    if (m_uCategory != UNIT_CAT_SHIP && m_uCategory != UNIT_CAT_SUBMARINE) {
        m_fDamageCapacity = 10.0f;
        m_nSizeClass = 3;
        ComputeExposure();
        return;
    }
    float t = Displacement(this);
    if (m_uCategory == UNIT_CAT_SUBMARINE && body)
        t = body->GetSubDisplacement() / c_fTon;
    float c;
    if (t <= 500.0f)
        c = t / 20.0f;
    else if (t <= 5000.0f)
        c = t / 30.0f + 9.0f;
    else if (t <= 12000.0f)
        c = t / 50.0f + 76.0f;
    else
        c = t / 60.0f + 116.0f;
    m_fDamageCapacity = c;
    m_nSizeClass = c > 400.0f ? 4 : c > 125.0f ? 3 : 2;
    ComputeExposure();
    if (m_uCategory == UNIT_CAT_SUBMARINE) {
        m_nSizeClass = 1;
        m_fDamageCapacity *= 0.5f;
    } else if (m_uType == UNIT_TYPE_REPLENISHMENT || m_uType == UNIT_TYPE_MERCHANT
        || m_uType == UNIT_TYPE_TANKER) {
        m_fDamageCapacity *= 0.5f;
    }
}

void SUnit::ComputeExposure()
{
    if (m_uCategory == UNIT_CAT_AIRCRAFT)
        m_fExposure = m_fExposureFactor * 500.0f;
    else if (m_uType == UNIT_TYPE_MISSILE)
        m_fExposure = 100.0f;
    else if (m_uCategory == UNIT_CAT_SHIP || m_uCategory == UNIT_CAT_SUBMARINE)
        m_fExposure = m_fDamageCapacity * m_fExposureFactor * 3.0f;
    else
        m_fExposure = 10.0f;
}

float SUnit::GetAspectAngle(const RVector3& direction)
{
    if (!m_pPhysicsObject)
        return 0.0f;
    RVector3 f;
    m_pPhysicsObject->GetForwardVector(f, false);
    const float len = (float)std::sqrt(direction.LengthSquared());
    if (!(len > 0.0f))
        return 0.0f;
    const float c = std::max(-1.0f, std::min(1.0f, -(float)DotProduct(f, direction) / len));
    return std::acos(c) * 180.0f / c_fPi;
}

float SUnit::GetAspectExposure(const RVector3& direction)
{
    SObject* body = m_pPhysicsObject;
    const float theta = GetAspectAngle(direction);
    if (m_uCategory == UNIT_CAT_AIRCRAFT) {
        const float m = theta <= 30.0f ? 0.25f
            : theta <= 60.0f           ? 0.33f
            : theta <= 100.0f          ? 0.5f
            : theta <= 120.0f          ? 0.66f
                                       : 1.0f;
        return m * m_fExposure;
    }
    if (m_uType == UNIT_TYPE_MISSILE) {
        const float height = body ? body->GetLocalPosition().y : 0.0f;
        const float a = height < 310.0f ? 659.5f : height < 1850.0f ? 648.7f : 573.7f;
        const float q = (body ? body->GetSpeed() : 0.0f) / a;
        const int b = q < 0.8f ? 0 : q < 1.0f ? 1 : q < 1.5f ? 2 : q < 2.0f ? 3 : q < 2.5f ? 4 : 5;
        return c_aMissileExposure[b][AspectClass(theta)];
    }
    if (m_uCategory != UNIT_CAT_SHIP && m_uCategory != UNIT_CAT_SUBMARINE)
        return 10.0f;
    if (body && body->IsSubmerged()) {
        if (m_uCategory != UNIT_CAT_SUBMARINE
            || body->GetLocalPosition().y < -SUnitGroup::GetSurfaceDepth(this))
            return 0.0f;
        const SPropulsion* p = static_cast<const SPropulsion*>(m_pPropulsion);
        if (p && p->GetType() == PROP_TYPE_DIESEL_ELECTRIC && p->GetEngine(0) != 0)
            return 6.0f;
        return (SUnitGroup::IsUnitAtPeriscopeDepth(this) || IsSnorkelHeadUp()) ? 2.0f : 0.0f;
    }
    float m = theta <= 30.0f ? 0.33f : theta <= 60.0f ? 0.66f : theta <= 120.0f ? 1.0f : 0.66f;
    const float r = m_fMaxSpeed > 0.0f && body ? body->GetSpeed() / m_fMaxSpeed : 0.0f;
    if (r > 0.5f) {
        static const float c_aBoost[5] = { 1.2f, 1.4f, 1.6f, 1.8f, 2.0f };
        const float x = std::min(r - 0.5f, 0.4999f);
        m *= c_aBoost[std::max(0, std::min(4, (int)(10.0f * x)))];
    }
    return m * m_fExposure;
}

// ---- Noise ----------------------------------------------------------------------

void SUnit::ComputeNoiseLevel()
{
    if (m_uType == UNIT_TYPE_TORPEDO) {
        const bool quiet = m_pLaunchData && (m_pLaunchData->m_uFlags & LAUNCH_FLAG_QUIET);
        const bool wwii = g_pWorld && g_pWorld->IsWWII();
        m_fNoiseLevel = wwii ? (quiet ? 130.0f : 135.0f) : (quiet ? 120.0f : 125.0f);
        return;
    }
    m_fNoiseLevel = ByTonnage(c_aNoise, 90.0f, Displacement(this));
}

void SUnit::ComputeSizeFigure()
{
    m_fSizeFigure = ByTonnage(c_aSizeFigure, 2.0f, Displacement(this));
}

float SUnit::GetNoiseLevel()
{
    const float s = (m_pPhysicsObject ? m_pPhysicsObject->GetSpeed() : 0.0f) * 1.8f;
    const bool pinging = (m_uControlFlags & UNIT_CTRL_SONAR_PINGING) != 0;
    if (pinging && s < 16.0f)
        return 2.5f;
    const float idle = GetThrottle() != 0.0f ? 1.0f : 0.0f;
    if (m_uCategory == UNIT_CAT_SUBMARINE)
        return s >= 16.0f ? 2.5f : s >= 10.0f ? 2.0f : s >= 5.0f ? 1.5f : idle;
    return s >= 30.0f ? 4.0f
        : s >= 25.0f  ? 3.5f
        : s >= 20.0f  ? 3.0f
        : s >= 16.0f  ? 2.5f
        : s >= 13.0f  ? 2.0f
        : s >= 10.0f  ? 1.5f
                      : idle;
}

// ---- Radar cross-section and radio ---------------------------------------------------

float SUnit::GetRadarCrossSection(const RVector3&)
{
    return m_fRadarCrossSection;
}

int SUnit::GetRadarCrossSectionBand(const RVector3& direction)
{
    const float v = GetRadarCrossSection(direction);
    return v <= -10.0f ? 0 : v <= 0.0f ? 1 : v <= 5.0f ? 2 : v <= 10.0f ? 3 : 4;
}

float SUnit::GetRadioTransmitFactor() const
{
    return (m_uControlFlags & UNIT_CTRL_TRANSMITTED) ? 1.0f : 0.0f;
}

// ---- Horizon and terrain masking ------------------------------------------------------

float SUnit::GetHorizonRange()
{
    SObject* body = m_pPhysicsObject;
    if (body && body->IsSubmerged())
        return (SUnitGroup::IsUnitAtPeriscopeDepth(this) || IsSnorkelHeadUp()) ? c_fPeriscopeHorizon : 0.0f;
    const float h = body ? body->GetLocalPosition().y : 0.0f;
    // (R + h)^2 - R^2 as h(2R + h): no squares near the earth's radius to
    // cancel, so the horizon keeps its precision in floats.
    if (h > 10.0f)
        return std::sqrt(h * (2.0f * c_fEarthRadius + h));
    // Size classes come from records and definitions too: beyond the table
    // they take its nearest end.
    return c_aHorizonBySize[std::max(0, std::min(4, (int)m_nSizeClass))];
}

float SUnit::GetHorizonRangeBound() const
{
    float bound = c_fPeriscopeHorizon;
    for (float r : c_aHorizonBySize)
        bound = std::max(bound, r);
    const float h = m_pPhysicsObject ? m_pPhysicsObject->GetLocalPosition().y : 0.0f;
    if (h > 10.0f)
        bound = std::max(bound, std::sqrt(h * (2.0f * c_fEarthRadius + h)));
    return bound;
}

float SUnit::GetTerrainMaskRange(float bearing, float range, float stepFraction, float height)
{
    // The terrain wraps round the globe: a walk past half its circumference
    // only comes back, so none goes farther, whatever range it is asked.
    static const float farthest = c_fPi * c_fEarthRadius;
    range = std::min(range, farthest);
    float step = std::min(range * stepFraction, 1000.0f);
    if (!(step > 0.0f) && range > 0.0f)
        step = range;
    if (bearing < 0.0f || bearing > c_fTwoPi)
        bearing -= std::floor(bearing / c_fTwoPi) * c_fTwoPi;
    int k = (int)(bearing / (c_fPi / 8.0f) + 0.5f);
    if (k >= 16)
        k = 0;
    if (height < m_aMaskHeight[k])
        m_aMaskTime[k] = -1.0f;
    const float now = g_pWorld ? g_pWorld->GetTime() : 0.0f;
    const float elapsed = now - m_aMaskTime[k];
    if (m_aMaskTime[k] > 0.0f && m_aMaskTravelled[k] < step
        && (m_aMaskDistance[k] > 0.0f || std::fabs(m_aMaskDistance[k]) > range)) {
        m_aMaskTravelled[k] += (m_pPhysicsObject ? m_pPhysicsObject->GetGroundSpeed() : 0.0f) * elapsed;
        m_aMaskTime[k] = now;
        return std::fabs(m_aMaskDistance[k]);
    }
    float d = -step * 0.5f;
    bool found = false;
    if (d < range && m_pPhysicsObject) {
        const SGeoRay ray(m_pPhysicsObject->GetGeoPosition(false), bearing);
        do {
            d += step;
            double lon = 0.0, lat = 0.0;
            ray.LonLatAt(d, &lon, &lat);
            const float e = g_pEnviroMgr ? g_pEnviroMgr->GetElevation(lon, lat, nullptr) : -5000.0f;
            if (e > height) {
                found = true;
                break;
            }
        } while (d < range);
    }
    m_aMaskTravelled[k] = 0.0f;
    m_aMaskTime[k] = now;
    m_aMaskHeight[k] = height;
    if (found)
        m_aMaskDistance[k] = d;
    else if (d > std::fabs(m_aMaskDistance[k]))
        m_aMaskDistance[k] = -d;
    return d;
}

// ---- Own radar for a band --------------------------------------------------------------

SSensor* SUnit::FindRadarInBand(float low, float high) const
{
    if (IsNetworkStarted()) {
        const uint32_t n = (m_uControlFlags & UNIT_CTRL_NET_RADAR_MASK) >> UNIT_CTRL_NET_RADAR_SHIFT;
        uint32_t i = 0;
        for (SSystem* s = m_pSensors; s && n; s = s->GetNext())
            if (static_cast<SSensor*>(s)->IsRadar() && ++i == n)
                return static_cast<SSensor*>(s);
        return nullptr;
    }
    SSensor* best = nullptr;
    float bestMargin = -1e6f;
    ForEachInChain<SSensor>(m_pSensors, [&](SSensor* r) {
        if (!r->IsRadar() || !RadarUsable(r, low, high))
            return;
        const float m = RadarMargin(r);
        if (m > bestMargin) {
            bestMargin = m;
            best = r;
        }
    });
    return best;
}

void SUnit::ChooseNetworkRadar(float low, float high)
{
    if (!IsNetworkStarted())
        return;
    uint32_t counted = 0;
    uint32_t chosen = 0;
    float bestMargin = -1e6f;
    for (SSystem* s = m_pSensors; s && counted < 3; s = s->GetNext()) {
        SSensor* r = static_cast<SSensor*>(s);
        if (!r->IsRadar())
            continue;
        ++counted;
        if (!RadarUsable(r, low, high))
            continue;
        const float m = RadarMargin(r);
        if (m > bestMargin) {
            bestMargin = m;
            chosen = counted;
        }
    }
    m_uControlFlags = (m_uControlFlags & ~UNIT_CTRL_NET_RADAR_MASK) | (chosen << UNIT_CTRL_NET_RADAR_SHIFT);
}

float SUnit::GetMinFlightThrottle() const
{
    if (m_uCategory != UNIT_CAT_AIRCRAFT || !m_pPropulsion || !m_pPhysicsObject)
        return 0.0f;
    return static_cast<SPropulsion*>(m_pPropulsion)
        ->SpeedToThrottle(1.1f * m_pPhysicsObject->GetMinFlyingSpeed());
}
