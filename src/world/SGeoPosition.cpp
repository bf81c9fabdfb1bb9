#include "world/SGeoPosition.h"

#include "engine/RVector3.h"
#include "engine/UStateStream.h"
#include "world/SWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

const double c_dDegToRad = 0.017453292519943295;
const double c_dRadToDeg = 57.29577951308232;
const double c_dTwoPi = 6.283185307179586;
const double c_dPi = 3.141592653589793;
// A negative flat-frame bearing is brought round by the single-precision
// full turn, as the headings of the bodies are.
const double c_dLocalTurn = (double)6.2831850f;

double Clamp1(double v)
{
    return v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v);
}

// The sine and cosine of a latitude, remembered: every plot measures its
// contacts from the one position of its own unit, and the plots of a side
// hold the same reported positions of their ships, so the great circles of
// one update come back to the same latitudes again and again. An entry is
// keyed by the angle's exact bits, so what it gives is what std::sin and
// std::cos give.
struct SLatitudeTrig
{
    uint64_t uBits;
    bool bUsed;
    double dSin;
    double dCos;
};

void LatitudeSinCos(double phi, double* sine, double* cosine)
{
    static thread_local SLatitudeTrig table[512];
    uint64_t bits = 0;
    std::memcpy(&bits, &phi, sizeof bits);
    SLatitudeTrig& e = table[((bits ^ (bits >> 32)) * 0x9E3779B97F4A7C15ull) >> 55];
    if (!e.bUsed || e.uBits != bits) {
        e.uBits = bits;
        e.bUsed = true;
        e.dSin = std::sin(phi);
        e.dCos = std::cos(phi);
    }
    *sine = e.dSin;
    *cosine = e.dCos;
}

double OriginLatitude()
{
    return g_pWorld ? g_pWorld->m_dOriginLat : 0.0;
}

} // namespace

// The conversions follow the world's current origin; without a world the
// local frame is undefined and everything reads 0.

double SGeoPosition::LongitudeToX(double lon)
{
    return lon * g_pWorld->m_dMetresPerDegLon - g_pWorld->m_dOriginX;
}

double SGeoPosition::LatitudeToZ(double lat)
{
    return lat * g_pWorld->m_dMetresPerDegLat - g_pWorld->m_dOriginZ;
}

double SGeoPosition::XToLongitude(double x)
{
    return (x + g_pWorld->m_dOriginX) / g_pWorld->m_dMetresPerDegLon;
}

double SGeoPosition::ZToLatitude(double z)
{
    const double l = (z + g_pWorld->m_dOriginZ) / g_pWorld->m_dMetresPerDegLat;
    if (l > 90.0)
        return 180.0 - l;
    if (l < -90.0)
        return -180.0 - l;
    return l;
}

SGeoPosition::SGeoPosition()
{
    Reset();
}

SGeoPosition::SGeoPosition(double lon, double lat, double height)
    : m_dHeight(height)
{
    if (g_pWorld) {
        m_dLongitude = lon;
        m_dLatitude = lat;
        m_dX = LongitudeToX(lon);
        m_dZ = LatitudeToZ(lat);
    }
}

void SGeoPosition::Reset()
{
    m_dX = m_dHeight = m_dZ = 0.0;
    m_dLongitude = m_dLatitude = 0.0;
    if (g_pWorld)
        UpdateGeo();
}

void SGeoPosition::Set(double lon, double lat, double height)
{
    SetLatitude(lat);
    SetLongitude(lon);
    SetHeight(height);
}

void SGeoPosition::SetLatitude(double lat)
{
    m_dLatitude = lat;
    m_dZ = g_pWorld ? LatitudeToZ(lat) : 0.0;
}

void SGeoPosition::SetLongitude(double lon)
{
    m_dLongitude = lon;
    m_dX = g_pWorld ? LongitudeToX(lon) : 0.0;
}

void SGeoPosition::GetLocal(RVector3& out) const
{
    out.Set((float)m_dX, (float)m_dHeight, (float)m_dZ);
}

void SGeoPosition::SetLocal(float x, float height, float z)
{
    m_dX = x;
    m_dHeight = height;
    m_dZ = z;
    UpdateGeo();
}

void SGeoPosition::AddLocal(float dx, float dy, float dz)
{
    m_dX += dx;
    m_dHeight += dy;
    m_dZ += dz;
    UpdateGeo();
}

void SGeoPosition::UpdateGeo()
{
    if (!g_pWorld)
        return;
    m_dLongitude = (m_dX + g_pWorld->m_dOriginX) / g_pWorld->m_dMetresPerDegLon;
    m_dLatitude = (m_dZ + g_pWorld->m_dOriginZ) / g_pWorld->m_dMetresPerDegLat;
    if (m_dLatitude > 90.0 || m_dLatitude < -90.0) {
        // Over the pole: the latitude folds back and the meridian turns
        // half round. Both local values follow the folded position, so that
        // x and z stay the conversions of longitude and latitude. A position
        // that went round more than once (only a damaged record does) is
        // taken round the whole way, so that it reads back where it was put.
        double t = std::fmod(m_dLatitude + 90.0, 360.0);
        if (t < 0.0)
            t += 360.0;
        if (t > 180.0) {
            m_dLatitude = 270.0 - t;
            m_dLongitude += m_dLongitude > 0.0 ? -180.0 : 180.0;
        } else
            m_dLatitude = t - 90.0;
        m_dZ = LatitudeToZ(m_dLatitude);
        m_dX = LongitudeToX(m_dLongitude);
    }
}

void SGeoPosition::UpdateLocal()
{
    if (!g_pWorld)
        return;
    m_dX = LongitudeToX(m_dLongitude);
    m_dZ = LatitudeToZ(m_dLatitude);
}

void SGeoPosition::Offset(double bearing, double range)
{
    SGeoRay(*this, bearing).LonLatAt(range, &m_dLongitude, &m_dLatitude);
    if (g_pWorld) {
        m_dX = LongitudeToX(m_dLongitude);
        m_dZ = LatitudeToZ(m_dLatitude);
    }
}

SGeoRay::SGeoRay(const SGeoPosition& start, double bearing)
{
    const double phi1 = start.m_dLatitude * c_dDegToRad;
    m_dLongitude1 = start.m_dLongitude;
    m_dLambda1 = start.m_dLongitude * c_dDegToRad;
    m_dSinPhi1 = std::sin(phi1);
    m_dCosPhi1 = std::cos(phi1);
    const double tau = -bearing;
    m_dSinTau = std::sin(tau);
    m_dCosTau = std::cos(tau);
}

void SGeoRay::LonLatAt(double range, double* lon, double* lat) const
{
    const double delta = range / GEO_EARTH_RADIUS;
    const double sinDelta = std::sin(delta);
    const double phi2 = std::asin(Clamp1(m_dSinPhi1 * std::cos(delta) + m_dCosPhi1 * sinDelta * m_dCosTau));
    *lat = phi2 * c_dRadToDeg;
    const double cosPhi2 = std::cos(phi2);
    // At a pole every meridian meets: the longitude stays as it was.
    if ((float)cosPhi2 != 0.0f) {
        const double d = std::asin(Clamp1(m_dSinTau * sinDelta / cosPhi2));
        double v = m_dLambda1 - d + c_dPi;
        // Across the date line in either direction the longitude comes back
        // into -180..180.
        if (v >= c_dTwoPi)
            v -= c_dTwoPi;
        else if (v < 0.0)
            v += c_dTwoPi;
        *lon = (v - c_dPi) * c_dRadToDeg;
    } else {
        *lon = m_dLongitude1;
    }
}

bool SGeoPosition::IsLocalFrameValid(const SGeoPosition& other) const
{
    if (std::fabs(other.m_dLongitude - m_dLongitude) >= 0.5) {
        const double lat0 = OriginLatitude();
        if (!(std::fabs(m_dLatitude - lat0) < 0.5 && std::fabs(other.m_dLatitude - lat0) < 0.5))
            return false;
    }
    return std::fabs(m_dLatitude) < 80.0;
}

void SGeoPosition::GreatCircle(
    bool wantBearing, const SGeoPosition& other, double* range, double* bearing) const
{
    const double phi1 = m_dLatitude * c_dDegToRad;
    const double lambda1 = m_dLongitude * c_dDegToRad;
    const double phi2 = other.m_dLatitude * c_dDegToRad;
    const double lambda2 = other.m_dLongitude * c_dDegToRad;
    double sinPhi1, cosPhi1, sinPhi2, cosPhi2;
    LatitudeSinCos(phi1, &sinPhi1, &cosPhi1);
    LatitudeSinCos(phi2, &sinPhi2, &cosPhi2);
    const double c = Clamp1(cosPhi2 * std::cos(lambda2 - lambda1) * cosPhi1 + sinPhi2 * sinPhi1);
    const double delta = std::acos(c);
    if (range)
        *range = delta * GEO_EARTH_RADIUS;
    if (!wantBearing || !bearing)
        return;
    const double den = std::sin(delta) * cosPhi1;
    // Two coincident positions have no course between them; north serves.
    if (!(den != 0.0)) {
        *bearing = 0.0;
        return;
    }
    double course = std::acos(Clamp1((sinPhi2 - c * sinPhi1) / den));
    if (lambda2 < lambda1)
        course = c_dTwoPi - course;
    *bearing = course;
}

void SGeoPosition::LocalDelta(const SGeoPosition& other, double* dx, double* dh, double* dz) const
{
    *dx = other.m_dX - m_dX;
    *dh = other.m_dHeight - m_dHeight;
    *dz = other.m_dZ - m_dZ;
}

double SGeoPosition::LocalBearing(double dx, double dz)
{
    double b = std::atan2(dx, dz);
    if (b < 0.0)
        b += c_dLocalTurn;
    return b;
}

// Every range and bearing below is this one measurement: over the flat
// frame where it holds, along the great circle where it does not. A flat
// range leaves the height out; a squared one skips the root.
void SGeoPosition::Measure(
    const SGeoPosition& other, bool flat, bool squared, double* range, double* bearing) const
{
    if (!IsLocalFrameValid(other)) {
        double r = 0.0;
        GreatCircle(bearing != nullptr, other, &r, bearing);
        if (range)
            *range = squared ? r * r : r;
        return;
    }
    double dx, dh, dz;
    LocalDelta(other, &dx, &dh, &dz);
    if (range) {
        const double d2 = flat ? dx * dx + dz * dz : dx * dx + dh * dh + dz * dz;
        *range = squared ? d2 : std::sqrt(d2);
    }
    if (bearing)
        *bearing = LocalBearing(dx, dz);
}

double SGeoPosition::GetDistance(const SGeoPosition& other) const
{
    double r = 0.0;
    Measure(other, false, false, &r, nullptr);
    return r;
}

double SGeoPosition::GetDistance2D(const SGeoPosition& other) const
{
    double r = 0.0;
    Measure(other, true, false, &r, nullptr);
    return r;
}

bool SGeoPosition::IsSurelyFartherThan2D(const SGeoPosition& other, double range) const
{
    // A hundredth over the range keeps the measured figure clear of it after
    // its rounding to single precision.
    const double limit = range * 1.01;
    if (IsLocalFrameValid(other)) {
        double dx, dh, dz;
        LocalDelta(other, &dx, &dh, &dz);
        return dx * dx + dz * dz > limit * limit;
    }
    // Along the great circle, one less the cosine of the arc is
    // (1 - cos dphi) + cos phi1 cos phi2 (1 - cos dlambda), both parts at
    // least 2x^2/pi^2 of their angles up to half a turn, and the cosines of
    // the latitudes at least 1 - phi^2/2. The arc is longer than the limit
    // where that bound passes 1 - cos of the limit's angle, itself at most
    // half its square; the margin covers the rounding of both sides.
    if (!(std::fabs(m_dLatitude) <= 90.0 && std::fabs(other.m_dLatitude) <= 90.0))
        return false;
    const double phi1 = m_dLatitude * c_dDegToRad;
    const double phi2 = other.m_dLatitude * c_dDegToRad;
    const double dphi = phi2 - phi1;
    // Within half a turn the remainder is the difference itself, exactly:
    // the common case of two ships of one sea needs no division.
    const double lambda = (other.m_dLongitude - m_dLongitude) * c_dDegToRad;
    double dlambda = std::fabs(lambda);
    if (!(dlambda <= c_dPi))
        dlambda = std::fabs(std::remainder(lambda, c_dTwoPi));
    if (!(dlambda <= c_dPi))
        return false;
    const double k = std::max(0.0, 1.0 - 0.5 * phi1 * phi1) * std::max(0.0, 1.0 - 0.5 * phi2 * phi2);
    const double lower = 2.0 / (c_dPi * c_dPi) * (dphi * dphi + k * dlambda * dlambda);
    const double arc = limit / GEO_EARTH_RADIUS;
    return lower > 0.5 * arc * arc + 1e-12;
}

double SGeoPosition::GetDistanceSquared(const SGeoPosition& other) const
{
    double r = 0.0;
    Measure(other, false, true, &r, nullptr);
    return r;
}

double SGeoPosition::GetDistanceSquared2D(const SGeoPosition& other) const
{
    double r = 0.0;
    Measure(other, true, true, &r, nullptr);
    return r;
}

double SGeoPosition::GetBearing(const SGeoPosition& other) const
{
    double b = 0.0;
    Measure(other, false, false, nullptr, &b);
    return b;
}

void SGeoPosition::GetRangeAndBearing(const SGeoPosition& other, double* range, double* bearing) const
{
    Measure(other, false, false, range, bearing);
}

void SGeoPosition::GetRangeAndBearing2D(const SGeoPosition& other, double* range, double* bearing) const
{
    Measure(other, true, false, range, bearing);
}

void SGeoPosition::GetDistanceSquaredAndBearing(const SGeoPosition& other, double* d2, double* bearing) const
{
    Measure(other, false, true, d2, bearing);
}

void SGeoPosition::GetDistanceSquaredAndBearing2D(
    const SGeoPosition& other, double* d2, double* bearing) const
{
    Measure(other, true, true, d2, bearing);
}

int SGeoPosition::Save(PFile& f) const
{
    WriteStateDouble(&f, m_dLongitude);
    WriteStateDouble(&f, m_dLatitude);
    WriteStateDouble(&f, m_dHeight);
    return 24;
}

int SGeoPosition::Load(PFile& f)
{
    double lon = 0.0, lat = 0.0, height = 0.0;
    ReadStateDouble(&f, &lon);
    ReadStateDouble(&f, &lat);
    ReadStateDouble(&f, &height);
    // A saved position that is not a number would poison every range taken
    // from it: the stream is damaged, and the position stays a finite one.
    if (!std::isfinite(lon) || !std::isfinite(lat) || !std::isfinite(height)) {
        STATE_READ_FAULT(&f, "geographic position is not a finite number");
        lon = lat = height = 0.0;
    }
    m_dLongitude = lon;
    m_dLatitude = lat;
    m_dHeight = height;
    UpdateLocal();
    return 24;
}
