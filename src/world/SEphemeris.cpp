/*
 * Turns a date and an observer's place into the sky above: sun, moon and star directions, and the
 * times at which sun and moon rise and set. The date becomes Julian centuries T from J2000.0, T
 * gives right ascension and declination, and the sidereal time turns those into an hour angle and
 * then azimuth and altitude. Rising and setting run the same position functions for three
 * neighbouring days and interpolate between them. The tables are constant and no result is kept
 * between calls, so call order does not matter. Mind the units: the direction functions and
 * PlaceStars take longitude and latitude in radians, the rise and set functions in degrees, east
 * positive in both.
 */
#include "world/SEphemeris.h"

#include "engine/RMatrix3.h"
#include "engine/RVector3.h"
#include "engine/UMath.h"
#include "world/SDateTime.h"

#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kDeg = kPi / 180.0;

// TT - UT in whole seconds for every second year from 1620 to 1998.
const int8_t kDeltaT[190] = {
    121,
    112,
    103,
    95,
    88,
    82,
    77,
    72,
    68,
    63,
    60,
    56,
    53,
    51,
    48,
    46,
    44,
    42,
    40,
    38,
    35,
    33,
    31,
    29,
    26,
    24,
    22,
    20,
    18,
    16,
    14,
    12,
    11,
    10,
    9,
    8,
    7,
    7,
    7,
    7,
    7,
    7,
    8,
    8,
    9,
    9,
    9,
    9,
    9,
    10,
    10,
    10,
    10,
    10,
    10,
    10,
    10,
    11,
    11,
    11,
    11,
    11,
    12,
    12,
    12,
    12,
    13,
    13,
    13,
    14,
    14,
    14,
    14,
    15,
    15,
    15,
    15,
    15,
    16,
    16,
    16,
    16,
    16,
    16,
    16,
    16,
    15,
    15,
    14,
    13,
    13,
    13,
    12,
    12,
    12,
    12,
    12,
    12,
    12,
    12,
    12,
    11,
    10,
    9,
    8,
    7,
    6,
    6,
    5,
    5,
    5,
    6,
    6,
    6,
    7,
    7,
    7,
    7,
    8,
    8,
    8,
    7,
    6,
    5,
    3,
    1,
    -1,
    -3,
    -4,
    -5,
    -6,
    -5,
    -6,
    -6,
    -6,
    -6,
    -6,
    -7,
    -6,
    -5,
    -3,
    0,
    3,
    5,
    8,
    10,
    13,
    16,
    18,
    20,
    21,
    22,
    24,
    24,
    24,
    24,
    24,
    24,
    24,
    24,
    24,
    25,
    26,
    27,
    28,
    29,
    30,
    31,
    31,
    32,
    33,
    34,
    35,
    37,
    38,
    40,
    42,
    45,
    47,
    49,
    51,
    52,
    54,
    55,
    56,
    57,
    58,
    60,
    62,
    63,
};

// The periodic terms of the moon's longitude and latitude: multiples of D,
// M, M' and F, and the coefficient in millionths of a degree.
struct SMoonTerm
{
    // The size of m also picks the eccentricity factor in GetMoonPosition, so a wrong m changes a
    // term's amplitude as well as its angle.
    int8_t d, m, mp, f;
    int32_t coefficient;
};

// Summed with sines: the first row adds 6.288774 degrees times sin(M'). F appears here as 0, 2 or
// -2.
const SMoonTerm kMoonLongitude[60] = {
    { 0, 0, 1, 0, 6288774 },
    { 2, 0, -1, 0, 1274027 },
    { 2, 0, 0, 0, 658314 },
    { 0, 0, 2, 0, 213618 },
    { 0, 1, 0, 0, -185116 },
    { 0, 0, 0, 2, -114332 },
    { 2, 0, -2, 0, 58793 },
    { 2, -1, -1, 0, 57066 },
    { 2, 0, 1, 0, 53322 },
    { 2, -1, 0, 0, 45758 },
    { 0, 1, -1, 0, -40923 },
    { 1, 0, 0, 0, -34720 },
    { 0, 1, 1, 0, -30383 },
    { 2, 0, 0, -2, 15327 },
    { 0, 0, 1, 2, -12528 },
    { 0, 0, 1, -2, 10980 },
    { 4, 0, -1, 0, 10675 },
    { 0, 0, 3, 0, 10034 },
    { 4, 0, -2, 0, 8548 },
    { 2, 1, -1, 0, -7888 },
    { 2, 1, 0, 0, -6766 },
    { 1, 0, -1, 0, -5163 },
    { 1, 1, 0, 0, 4987 },
    { 2, -1, 1, 0, 4036 },
    { 2, 0, 2, 0, 3994 },
    { 4, 0, 0, 0, 3861 },
    { 2, 0, -3, 0, 3665 },
    { 0, 1, -2, 0, -2689 },
    { 2, 0, -1, 2, -2602 },
    { 2, -1, -2, 0, 2390 },
    { 1, 0, 1, 0, -2348 },
    { 2, -2, 0, 0, 2236 },
    { 0, 1, 2, 0, -2120 },
    { 0, 2, 0, 0, -2069 },
    { 2, -2, -1, 0, 2048 },
    { 2, 0, 1, -2, -1773 },
    { 2, 0, 0, 2, -1595 },
    { 4, -1, -1, 0, 1215 },
    { 0, 0, 2, 2, -1110 },
    { 3, 0, -1, 0, -892 },
    { 2, 1, 1, 0, -810 },
    { 4, -1, -2, 0, 759 },
    { 0, 2, -1, 0, -713 },
    { 2, 2, -1, 0, -700 },
    { 2, 1, -2, 0, 691 },
    { 2, -1, 0, -2, 596 },
    { 4, 0, 1, 0, 549 },
    { 0, 0, 4, 0, 537 },
    { 4, -1, 0, 0, 520 },
    { 1, 0, -2, 0, -487 },
    { 2, 1, 0, -2, -399 },
    { 0, 0, 2, -2, -381 },
    { 1, 1, 1, 0, 351 },
    { 3, 0, -2, 0, -340 },
    { 4, 0, -3, 0, 330 },
    { 2, -1, 2, 0, 327 },
    { 0, 2, 1, 0, -323 },
    { 1, 1, -1, 0, 299 },
    { 2, 0, 3, 0, 294 },
    { 2, 0, -1, -2, 0 },
};

// F appears here in odd multiples (1 or 3, either sign), a quick check on an edited row.
const SMoonTerm kMoonLatitude[60] = {
    { 0, 0, 0, 1, 5128122 },
    { 0, 0, 1, 1, 280602 },
    { 0, 0, 1, -1, 277693 },
    { 2, 0, 0, -1, 173237 },
    { 2, 0, -1, 1, 55413 },
    { 2, 0, -1, -1, 46271 },
    { 2, 0, 0, 1, 32573 },
    { 0, 0, 2, 1, 17198 },
    { 2, 0, 1, -1, 9266 },
    { 0, 0, 2, -1, 8822 },
    { 2, -1, 0, -1, 8216 },
    { 2, 0, -2, -1, 4324 },
    { 2, 0, 1, 1, 4200 },
    { 2, 1, 0, -1, -3359 },
    { 2, -1, -1, 1, 2463 },
    { 2, -1, 0, 1, 2211 },
    { 2, -1, -1, -1, 2065 },
    { 0, 1, -1, -1, -1870 },
    { 4, 0, -1, -1, 1828 },
    { 0, 1, 0, 1, -1794 },
    { 0, 0, 0, 3, -1749 },
    { 0, 1, -1, 1, -1565 },
    { 1, 0, 0, 1, -1491 },
    { 0, 1, 1, 1, -1475 },
    { 0, 1, 1, -1, -1410 },
    { 0, 1, 0, -1, -1344 },
    { 1, 0, 0, -1, -1335 },
    { 0, 0, 3, 1, 1107 },
    { 4, 0, 0, -1, 1021 },
    { 4, 0, -1, 1, 833 },
    { 0, 0, 1, -3, 777 },
    { 4, 0, -2, 1, 671 },
    { 2, 0, 0, -3, 607 },
    { 2, 0, 2, -1, 596 },
    { 2, -1, 1, -1, 491 },
    { 2, 0, -2, 1, -451 },
    { 0, 0, 3, -1, 439 },
    { 2, 0, 2, 1, 422 },
    { 2, 0, -3, -1, 421 },
    { 2, 1, -1, 1, -366 },
    { 2, 1, 0, 1, -351 },
    { 4, 0, 0, 1, 331 },
    { 2, -1, 1, 1, 315 },
    { 2, -2, 0, -1, 302 },
    { 0, 0, 1, 3, -283 },
    { 2, 1, 1, -1, -229 },
    { 1, 1, 0, -1, 223 },
    { 1, 1, 0, 1, 223 },
    { 0, 1, -2, -1, -220 },
    { 2, 1, -1, -1, -220 },
    { 1, 0, 1, 1, -185 },
    { 2, -1, -2, -1, 181 },
    { 0, 1, 2, 1, -177 },
    { 4, 0, -2, -1, 176 },
    { 4, -1, -1, -1, 166 },
    { 1, 0, 1, -1, -164 },
    { 4, 0, 1, -1, 132 },
    { 1, 0, -1, -1, -119 },
    { 4, -1, 0, -1, 115 },
    { 2, -2, 0, 1, 107 },
};

// Brings an angle into one turn from 0. The floor rounds down for negatives too, so -0.5 gives
// 5.783, where a plain remainder would keep the minus sign.
double Reduce(double a)
{
    return a - std::floor(a / kTwoPi) * kTwoPi;
}

// Julian centuries from J2000.0 of the date taken to universal time.
double CenturiesOf(const SDateTime& date)
{
    // ConvertToZone works on a copy, so the caller's date keeps its own zone.
    SDateTime ut = date;
    ut.ConvertToZone(0);
    // 2451545.0 is the Julian day of J2000.0 and a century has 36525 days, so one day is about
    // 0.0000274 of T.
    return (ut.GetJulianDay() - 2451545.0) / 36525.0;
}

// The apparent sidereal time: the mean one at the dynamical instant, moved by
// the nutation in longitude.
double ApparentSiderealTime(double T)
{
    const double eps = GetObliquity(T);
    const double theta0 = GetSiderealTime(T + GetDeltaT(T) * kDeltaTToCenturies);
    double dPsi = 0.0, dEps = 0.0;
    // GetNutation adds the TT - UT difference itself, so it is handed the plain T.
    GetNutation(T, dPsi, dEps);
    // The cosine projects the shift along the ecliptic onto the equator, where sidereal time is
    // measured. The sum is not reduced to one turn again; the callers use it through sines and
    // cosines.
    return theta0 + dPsi * std::cos(eps + dEps);
}

// Azimuth from north through east and altitude for a local hour angle.
void HourAngleToHorizontal(double H, double latitude, double delta, double& A, double& h)
{
    // The arc tangent measures from south, so half a turn is added to count from north. A body on
    // the meridian (H = 0) with declination 0, seen from 40 N, gives atan2(0, sin 40) = 0 and so
    // azimuth 180 degrees. West of the meridian sin(H) is positive and the azimuth lies between
    // 180 and 360.
    A = Reduce(
        std::atan2(std::sin(H), std::cos(H) * std::sin(latitude) - std::tan(delta) * std::cos(latitude))
        + kPi);
    // For the same body this is asin(cos 40), an altitude of 50 degrees.
    h = std::asin(std::sin(latitude) * std::sin(delta) + std::cos(latitude) * std::cos(delta) * std::cos(H));
}

// The unit vector of a body at altitude h and azimuth A in the local frame:
// the third row of the rotation that pitches by -h and turns by A.
RVector3 DirectionOf(double A, double h)
{
    RMatrix3 m;
    m.SetPitchYaw((float)-h, (float)A);
    return RVector3(m.m[2][0], m.m[2][1], m.m[2][2]);
}

using PositionFn = void (*)(double, double&, double&);

// Rising and setting after Meeus chapter 15, for a body whose positions the
// function gives and whose altitude at rising is h0.
void RiseAndSet(PositionFn position, double h0, double longitude, double latitude, const SDateTime& date,
    SDateTime& rise, SDateTime& set, bool& neverRises, bool& neverSets)
{
    neverRises = neverSets = false;
    // Both results start as copies of the date and keep its clock time on the early returns below,
    // so a caller must look at the two flags before using them.
    rise = date;
    set = date;
    const double phi = latitude * kDeg;
    SDateTime midnight = date;
    midnight.m_nHour = midnight.m_nMinute = midnight.m_nSecond = 0;
    // Taking off the zone's hours gives the universal instant of local midnight: for zone -8 that
    // is 8 hours later. Day fractions counted from T0 are therefore local clock time.
    const double T0 = (midnight.GetJulianDay() - date.m_nZone / 24.0 - 2451545.0) / 36525.0;
    const double theta0 = GetSiderealTime(T0);
    const double deltaT = GetDeltaT(T0);
    const double T1 = T0 + deltaT * kDeltaTToCenturies;

    double alpha[3], delta[3];
    // Positions a day before, at and a day after the start of the date, the samples for the
    // interpolation below.
    for (int i = 0; i < 3; ++i) {
        position(T1 + (i - 1) / 36525.0, alpha[i], delta[i]);
        alpha[i] = Reduce(alpha[i]);
    }
    // Right ascension jumps from 360 to 0 degrees, which would ruin the interpolation. The outer
    // samples are rebuilt as small steps from the middle one: 359.5 beside 0.5 becomes -0.5.
    alpha[0] = alpha[1] + WrapAngleSigned(alpha[0] - alpha[1]);
    alpha[2] = alpha[1] + WrapAngleSigned(alpha[2] - alpha[1]);

    // Cosine of the hour angle at which the body stands at altitude h0, from the middle day's
    // declination. At 70 N with declination 23.44 and h0 at -0.83 degrees it is about -1.24: no
    // such angle exists and the body stays up.
    const double cosH0
        = (std::sin(h0) - std::sin(phi) * std::sin(delta[1])) / (std::cos(phi) * std::cos(delta[1]));
    // Even at its highest, on the meridian, the body stays below h0.
    if (cosH0 > 1.0) {
        neverRises = true;
        return;
    }
    if (cosH0 < -1.0) {
        neverSets = true;
        return;
    }
    const double H0 = std::acos(cosH0);
    const double L = -longitude * kDeg; // positive west
    // The fraction of the day at which the body crosses the meridian: the angle the sky still has
    // to turn, over a full turn. Rising lies H0 before it and setting H0 after, so m0 = 0.5 with
    // H0 = 90 degrees gives 0.25 and 0.75, or 06:00 and 18:00.
    const double m0 = (alpha[1] + L - theta0) / kTwoPi;
    double m[2] = { m0 - H0 / kTwoPi, m0 + H0 / kTwoPi };
    for (double& mi : m) {
        // Folds a first estimate that fell on a neighbouring day back into this one: -0.1 becomes
        // 0.9.
        mi -= std::floor(mi);
        // The correction settles in two or three rounds; a few more are
        // allowed, and a body grazing the horizon keeps its last estimate.
        for (int round = 0; round < 10; ++round) {
            // The factor is the angle in radians that the sky turns in one solar day, slightly
            // more than a full turn.
            const double theta = theta0 + 6.300388092591991 * mi;
            const double n = mi + deltaT / 86400.0;
            const double a = QuadInterpolate(alpha[0], alpha[1], alpha[2], n);
            const double d = QuadInterpolate(delta[0], delta[1], delta[2], n);
            const double H = WrapAngleSigned(theta - L - a);
            const double h
                = std::asin(std::sin(phi) * std::sin(d) + std::cos(phi) * std::cos(d) * std::cos(H));
            // The rate at which altitude falls per day, with the cosine of the altitude taken as 1
            // near the horizon. It is negative while rising, so a body still below h0 gets a
            // positive correction, a later time.
            const double divisor = kTwoPi * std::cos(d) * std::cos(phi) * std::sin(H);
            // On the meridian or at a pole the altitude hardly changes with time, and dividing
            // would throw the estimate far off.
            if (std::fabs(divisor) < 1e-12)
                break;
            const double dm = (h - h0) / divisor;
            mi += dm;
            // 0.0002 of a day is about 17 seconds, finer than the whole minutes reported.
            if (std::fabs(dm) <= 0.0002)
                break;
        }
    }
    SDateTime* events[2] = { &rise, &set };
    for (int i = 0; i < 2; ++i) {
        const double hours = m[i] * 24.0;
        events[i]->m_nHour = (int)std::trunc(hours);
        // Minutes are cut, not rounded: 6.76 hours becomes 6:45.
        events[i]->m_nMinute = (int)std::trunc((hours - std::floor(hours)) * 60.0);
        events[i]->m_nSecond = 0;
    }
}

} // namespace

// Result in seconds. Years from 948 up to 1620, and those after 2000, fall through to the last
// polynomial.
double GetDeltaT(double T)
{
    const double year = 2000.0 + 100.0 * T;
    if (year < 948.0)
        return 2177.0 + 497.0 * T + 44.1 * T * T;
    if (year >= 1620.0 && year <= 2000.0) {
        int index = ((int)std::trunc(year) - 1620) / 2;
        // The year 2000 gives index 190, one past the table, and is held at the last entry, 63.
        index = index < 0 ? 0 : (index > 189 ? 189 : index);
        return kDeltaT[index];
    }
    return 102.0 + 102.0 * T + 25.3 * T * T;
}

double GetSiderealTime(double T)
{
    // One formula covers date and time of day: T grows by 1/36525 in a day, which adds about
    // 360.986 degrees, a full turn and nearly one degree more.
    const double degrees
        = 280.46061837 + 13185000.770053742 * T + 0.000387933 * T * T - T * T * T / 38710000.0;
    return Reduce(degrees * kDeg);
}

double GetObliquity(double T)
{
    const double omega = (125.04452 - 1934.136261 * T) * kDeg;
    // The cosine term makes the tilt follow the moon's node, so the result is not the mean value:
    // at T = 0 it is about 23.4378 degrees instead of 23.4393.
    const double eps = 23.4392911 - 0.01300417 * T - 1.638889e-7 * T * T + 5.036111e-7 * T * T * T
        + 0.00256 * std::cos(omega);
    return eps * kDeg;
}

void GetNutation(double T, double& dPsi, double& dEps)
{
    const double t = T + GetDeltaT(T) * kDeltaTToCenturies;
    const double L = (280.4665 + 36000.7698 * t) * kDeg;
    const double Lm = (218.3165 + 481267.8813 * t) * kDeg;
    const double omega = (125.04452 - 1934.136261 * t) * kDeg;
    // The amplitudes are in degrees, the largest about 17 arc seconds, and the sum is turned into
    // radians at the end.
    dPsi = (-0.00477778 * std::sin(omega) - 0.00036667 * std::sin(2.0 * L) - 6.389e-5 * std::sin(2.0 * Lm)
               + 5.833e-5 * std::sin(2.0 * omega))
        * kDeg;
    dEps = (0.00255556 * std::cos(omega) + 0.00015833 * std::cos(2.0 * L) + 2.778e-5 * std::cos(2.0 * Lm)
               - 2.5e-5 * std::cos(2.0 * omega))
        * kDeg;
}

void EquatorialToHorizontal(
    double T, double longitude, double latitude, double alpha, double delta, double& A, double& h)
{
    // Longitude is in radians, positive east: going east makes the hour angle larger, so bodies
    // cross the meridian earlier.
    const double H = ApparentSiderealTime(T) + longitude - alpha;
    HourAngleToHorizontal(H, latitude, delta, A, h);
}

void GetSunPosition(double T, double& alpha, double& delta)
{
    const double L0 = 280.46646 + 36000.76983 * T + 0.0003032 * T * T;
    const double M = (357.52911 + 35999.05029 * T - 0.0001537 * T * T) * kDeg;
    const double C = (1.914602 - 0.004817 * T - 0.000014 * T * T) * std::sin(M)
        + (0.019993 - 0.000101 * T) * std::sin(2.0 * M) + 0.000289 * std::sin(3.0 * M);
    const double omega = (125.04452 - 1934.136261 * T) * kDeg;
    // The true longitude less a constant for aberration and a small term for nutation. At T = 0
    // the sum is about 280.37 degrees, which leads to a declination near -23.0.
    const double lambda = (L0 + C - 0.00569 - 0.00478 * std::sin(omega)) * kDeg;
    const double eps = GetObliquity(T);
    // The sun is taken to lie exactly on the ecliptic, so no latitude enters. The result runs from
    // -pi to pi; RiseAndSet reduces it itself.
    alpha = std::atan2(std::cos(eps) * std::sin(lambda), std::cos(lambda));
    delta = std::asin(std::sin(eps) * std::sin(lambda));
}

// T is expected in dynamical time: GetMoonDirection and RiseAndSet add TT - UT before they call.
void GetMoonPosition(double T, double& alpha, double& delta)
{
    const double T2 = T * T, T3 = T2 * T, T4 = T3 * T;
    const double Lp
        = (218.3164477 + 481267.88123421 * T - 0.0015786 * T2 + T3 / 538841.0 - T4 / 65194000.0) * kDeg;
    const double D
        = (297.8501921 + 445267.1114034 * T - 0.0018819 * T2 + T3 / 545868.0 - T4 / 113065000.0) * kDeg;
    const double M = (357.5291092 + 35999.0502909 * T - 0.0001536 * T2 + T3 / 24490000.0) * kDeg;
    const double Mp
        = (134.9633964 + 477198.8675055 * T + 0.0087414 * T2 + T3 / 69699.0 - T4 / 14712000.0) * kDeg;
    const double F
        = (93.2720950 + 483202.0175233 * T - 0.0036539 * T2 - T3 / 3526000.0 + T4 / 863310000.0) * kDeg;
    const double A1 = (119.75 + 131.849 * T) * kDeg;
    const double A2 = (53.09 + 479264.29 * T) * kDeg;
    const double A3 = (313.45 + 481266.484 * T) * kDeg;
    const double E = 1.0 - 0.002516 * T - 0.0000074 * T2;
    const double E2 = E * E;

    // Terms containing the sun's anomaly M shrink with the eccentricity of the earth's orbit, by E
    // for each multiple of M. The tables go no further than 2, so E2 covers the rest.
    auto eccentricity = [E, E2](int m) { return m == 0 ? 1.0 : (m == 1 || m == -1 ? E : E2); };
    double sumL = 0.0;
    for (const SMoonTerm& t : kMoonLongitude)
        sumL += t.coefficient * 1e-6 * eccentricity(t.m) * std::sin(t.d * D + t.m * M + t.mp * Mp + t.f * F);
    double sumB = 0.0;
    for (const SMoonTerm& t : kMoonLatitude)
        sumB += t.coefficient * 1e-6 * eccentricity(t.m) * std::sin(t.d * D + t.m * M + t.mp * Mp + t.f * F);
    // These corrections are in degrees like the table sums and must be added before the conversion
    // to radians below.
    sumL += 0.003958 * std::sin(A1) + 0.001962 * std::sin(Lp - F) + 0.000318 * std::sin(A2);
    sumB += -0.002235 * std::sin(Lp) + 0.000382 * std::sin(A3)
        + 0.000175 * (std::sin(A1 - F) + std::sin(A1 + F)) + 0.000127 * std::sin(Lp - Mp)
        - 0.000115 * std::sin(Lp + Mp);

    double lambda = Lp + sumL * kDeg;
    const double beta = sumB * kDeg;
    double dPsi = 0.0, dEps = 0.0;
    GetNutation(T, dPsi, dEps);
    lambda += dPsi;
    const double eps = GetObliquity(T) + dEps;
    // Unlike the sun, the moon leaves the ecliptic, so its latitude beta enters both formulas.
    // With beta = 0 they become the sun's.
    alpha = std::atan2(std::sin(lambda) * std::cos(eps) - std::tan(beta) * std::sin(eps), std::cos(lambda));
    delta = std::asin(std::sin(beta) * std::cos(eps) + std::cos(beta) * std::sin(eps) * std::sin(lambda));
}

bool GetSunDirection(double longitude, double latitude, const SDateTime& date, float& altitude,
    float& azimuth, RVector3& direction)
{
    const double T = CenturiesOf(date);
    double alpha = 0.0, delta = 0.0, A = 0.0, h = 0.0;
    GetSunPosition(T, alpha, delta);
    EquatorialToHorizontal(T, longitude, latitude, alpha, delta, A, h);
    altitude = (float)h;
    azimuth = (float)A;
    direction = DirectionOf(A, h);
    return true;
}

bool GetMoonDirection(double longitude, double latitude, const SDateTime& date, float& altitude,
    float& azimuth, RVector3& direction)
{
    double T = CenturiesOf(date);
    // The moon moves about half an arc second per second of time, so a difference of 63 seconds
    // shifts it by some 35 arc seconds.
    T += GetDeltaT(T) * kDeltaTToCenturies;
    double alpha = 0.0, delta = 0.0, A = 0.0, h = 0.0;
    GetMoonPosition(T, alpha, delta);
    EquatorialToHorizontal(T, longitude, latitude, alpha, delta, A, h);
    altitude = (float)h;
    azimuth = (float)A;
    direction = DirectionOf(A, h);
    return true;
}

uint32_t StarColour(double magnitude)
{
    // Twenty grey steps per magnitude, brighter stars having lower numbers: -1.5 gives 255, 6.0
    // gives 105, and 11.25 or fainter gives black.
    int c = 255 - (int)std::trunc((magnitude + 1.5) * 20.0);
    c = c < 0 ? 0 : (c > 255 ? 255 : c);
    // Full opacity in the top byte and the same grey in the other three.
    return 0xFF000000u + (uint32_t)c * 0x10000u + (uint32_t)c * 0x100u + (uint32_t)c;
}

void PlaceStars(double longitude, double latitude, const SDateTime& date, SStarList* list, float radius)
{
    if (!list)
        return;
    // Computed once, since one sidereal time serves the whole catalogue.
    const double theta = ApparentSiderealTime(CenturiesOf(date));
    list->Clear();
    for (const double* star : g_aStarCatalogue) {
        double A = 0.0, h = 0.0;
        // Catalogue rows hold right ascension and declination in degrees, then magnitude. Stars
        // below the horizon are added too, with a negative height.
        HourAngleToHorizontal(theta + longitude - star[0] * kDeg, latitude, star[1] * kDeg, A, h);
        const double ch = std::cos(h);
        // x points east, y up and z north: a star due east on the horizon lands at (radius, 0, 0).
        list->AddPoint((float)(radius * std::sin(A) * ch), (float)(radius * std::sin(h)),
            (float)(radius * std::cos(A) * ch), StarColour(star[2]));
    }
    list->End();
}

void ComputeSunriseSunset(double longitude, double latitude, const SDateTime& date, SDateTime& rise,
    SDateTime& set, bool& neverRises, bool& neverSets)
{
    // The sun's upper limb at the horizon, refraction included: -0 deg 50'.
    RiseAndSet(
        GetSunPosition, -0.014544352255644346, longitude, latitude, date, rise, set, neverRises, neverSets);
}

// The moon moves about 13 degrees a day against the stars, so the first estimate can be most of an
// hour off; the rounds in RiseAndSet take that out.
void ComputeMoonriseMoonset(double longitude, double latitude, const SDateTime& date, SDateTime& rise,
    SDateTime& set, bool& neverRises, bool& neverSets)
{
    // The moon's centre at +8', its parallax against refraction and semi-diameter.
    RiseAndSet(
        GetMoonPosition, 0.0023271056693257726, longitude, latitude, date, rise, set, neverRises, neverSets);
}
