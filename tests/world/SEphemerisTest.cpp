/*
 * Compares the sun, moon, star, sidereal time and rise-and-set calculations with known values.
 * Most tests turn a calendar date into a Julian day and then into centuries from J2000.0, the time
 * argument of the position functions, and convert the radians that come back to degrees for
 * comparison. The direction and rise-and-set functions take the date object itself. Each test
 * stands alone; they share only the small conversion helpers and a star list that records what is
 * placed in it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/RVector3.h"
#include "world/SDateTime.h"
#include "world/SEphemeris.h"

namespace {

constexpr double kDeg = M_PI / 180.0;

// Adds one turn to a negative angle, so -90 degrees becomes 270. This suits right ascensions;
// declinations are divided by kDeg directly, because -7.8 would otherwise come out as 352.2.
double Degrees(double radians)
{
    double d = radians / kDeg;
    return d < 0.0 ? d + 360.0 : d;
}

// Centuries from J2000.0 of a Julian day.
double Centuries(double jd)
{
    return (jd - 2451545.0) / 36525.0;
}

// Takes the shorter way round the circle: 359.9 and 0.1 differ by 359.8, which gives 0.2. A plain
// difference would fail for angles on either side of north or of the equinox.
double AngleGap(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

// The date is packed as yyyymmdd and the time as hhmm, so 616 is 06:16. With a zone other than 0
// the time is that zone's clock time: 1400 in zone 2 is 12:00 UTC.
SDateTime Utc(int ymd, int hhmm, int zone = 0)
{
    SDateTime d;
    d.m_nZone = zone;
    d.Set(ymd, hhmm);
    return d;
}

// Keeps the points in the order they arrive, so that a point can be matched to its catalogue entry
// by index.
struct RecordedStars : SStarList
{
    struct Point
    {
        float x, y, z;
        uint32_t colour;
    };
    void Clear() override
    {
        points.clear();
        ++clears;
    }
    void AddPoint(float x, float y, float z, uint32_t colour) override
    {
        points.push_back({ x, y, z, colour });
    }
    void End() override { ++ends; }
    std::vector<Point> points;
    int clears = 0, ends = 0;
};

} // namespace

TEST(Ephemeris, TimeScalesAndTheEarthsTurning)
{
    // The argument is centuries from 2000, so -0.6 is 1940, and the result is in seconds. The
    // values for 1619 and 1620 lie 40 s apart, which pins down the side of the step that 1620
    // belongs to.
    EXPECT_DOUBLE_EQ(24.0, GetDeltaT(-0.6)); // 1940
    EXPECT_NEAR(80.64, GetDeltaT(-3.81), 0.01); // 1619
    EXPECT_NEAR(112.453, GetDeltaT(0.1), 1e-9); // 2010
    EXPECT_DOUBLE_EQ(121.0, GetDeltaT(-3.8)); // 1620
    EXPECT_DOUBLE_EQ(-3.0, GetDeltaT(-1.0)); // 1900
    EXPECT_NEAR(2177.0 - 497.0 * 11.0 + 44.1 * 121.0, GetDeltaT(-11.0), 1e-9); // 900

    // The angle at J2000.0 is about 280.46 degrees. The dated case below turns time into degrees
    // at 15 per hour: 195 + 2.5 + 0.193195 = 197.693195.
    EXPECT_NEAR(4.8949612, GetSiderealTime(0.0), 1e-7);
    // 1987 April 10, 0h UT: 13h 10m 46.3668s.
    EXPECT_NEAR(197.693195, Degrees(GetSiderealTime(Centuries(2446895.5))), 1e-5);
    // 1987 April 10: mean obliquity 23 26' 27.407" less the apparent-place
    // term of the node, within the low-accuracy nutation's reach.
    double dPsi = 0.0, dEps = 0.0;
    GetNutation(Centuries(2446895.5), dPsi, dEps);
    // Expected values are in arcseconds, divided by 3600 to give degrees; the tolerance is half an
    // arcsecond.
    EXPECT_NEAR(-3.788 / 3600.0, dPsi / kDeg, 0.5 / 3600.0);
    EXPECT_NEAR(9.443 / 3600.0, dEps / kDeg, 0.5 / 3600.0);
}

TEST(Ephemeris, SunAndMoonOfTheWorkedExamples)
{
    double alpha = 0.0, delta = 0.0;
    // 1992 October 13.0 dynamical time.
    GetSunPosition(Centuries(2448908.5), alpha, delta);
    EXPECT_NEAR(198.38083, Degrees(alpha), 0.01);
    EXPECT_NEAR(-7.78507, delta / kDeg, 0.01);
    // 1992 April 12, 0h dynamical time.
    GetMoonPosition(Centuries(2448724.5), alpha, delta);
    EXPECT_NEAR(134.688470, Degrees(alpha), 0.01);
    EXPECT_NEAR(13.768368, delta / kDeg, 0.01);

    // The March equinox of 1942: when the sun crosses the equator it stands
    // at right ascension 0, on the 21st.
    double lo = Utc(19420319, 0).GetJulianDay(), hi = Utc(19420323, 0).GetJulianDay();
    // Bisection: the declination rises through zero in March, so a negative value means the
    // crossing is still ahead and lo moves up. Forty halvings shrink the four days to the
    // resolution of a double at this Julian day.
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2.0;
        GetSunPosition(Centuries(mid), alpha, delta);
        (delta < 0.0 ? lo : hi) = mid;
    }
    EXPECT_LT(AngleGap(0.0, Degrees(alpha)), 0.01);
    SDateTime equinox;
    equinox.SetJulianDay(lo);
    EXPECT_EQ(21, equinox.m_nDay);
    // At the June solstice the declination peaks near the tilt of the earth's axis; 0.409 radians
    // is about 23.4 degrees.
    GetSunPosition(Centuries(Utc(19420622, 616).GetJulianDay()), alpha, delta);
    EXPECT_NEAR(0.409, delta, 0.001);
}

// Apparent geocentric places from an independent ephemeris (PyEphem 4.1.4)
// for dates of the war.
TEST(Ephemeris, SunAndMoonAgreeWithAnIndependentEphemeris)
{
    struct Case
    {
        int ymd, hhmm;
        double sunRa, sunDec, moonRa, moonDec;
    };
    const Case cases[] = {
        { 19390903, 1100, 161.57355, 7.80536, 28.00809, 11.52808 },
        { 19400621, 1200, 89.93027, 23.44451, 289.88224, -17.10807 },
        { 19410527, 845, 63.75428, 21.25328, 77.80538, 18.00484 },
        { 19420320, 0, 358.85394, -0.49709, 32.92831, 8.95927 },
        { 19421108, 2330, 223.46671, -16.61128, 229.49868, -13.14225 },
        { 19430524, 615, 60.12569, 20.60828, 303.61983, -18.30750 },
        { 19440606, 530, 74.11866, 22.64212, 247.25577, -17.80384 },
        { 19450115, 1800, 297.20918, -21.09140, 318.58967, -18.51819 },
    };
    for (const Case& c : cases) {
        const double T = Centuries(Utc(c.ymd, c.hhmm).GetJulianDay());
        double alpha = 0.0, delta = 0.0;
        GetSunPosition(T, alpha, delta);
        EXPECT_LT(AngleGap(c.sunRa, Degrees(alpha)), 0.01) << c.ymd;
        EXPECT_NEAR(c.sunDec, delta / kDeg, 0.01) << c.ymd;
        // The moon moves about 13 degrees a day, so the 24 s or so between the time scales shift
        // it by nearly 0.004 degrees, a good part of the tolerance. The sun moves far less and is
        // tested without the correction.
        GetMoonPosition(T + GetDeltaT(T) * kDeltaTToCenturies, alpha, delta);
        EXPECT_LT(AngleGap(c.moonRa, Degrees(alpha)), 0.01) << c.ymd;
        EXPECT_NEAR(c.moonDec, delta / kDeg, 0.01) << c.ymd;
    }
}

TEST(Ephemeris, DirectionsInTheLocalFrame)
{
    // Noon at Greenwich near the June solstice: the sun due south, 62 degrees up.
    float altitude = 0.0f, azimuth = 0.0f;
    RVector3 dir;
    ASSERT_TRUE(GetSunDirection(0.0, 51.5 * kDeg, Utc(19420621, 1200), altitude, azimuth, dir));
    // Height at noon is 90 - 51.5 + 23.4 = 61.9 degrees.
    EXPECT_NEAR(61.9, altitude / kDeg, 0.2);
    EXPECT_NEAR(180.0, azimuth / kDeg, 1.0);
    // The frame has y up, z north and x east, with azimuth counted from north through east.
    EXPECT_NEAR(std::sin(altitude), dir.y, 1e-5);
    EXPECT_NEAR(std::cos(azimuth) * std::cos(altitude), dir.z, 1e-5);
    EXPECT_NEAR(std::sin(azimuth) * std::cos(altitude), dir.x, 1e-5);
    EXPECT_NEAR(1.0, dir.Length(), 1e-5);
    // The same instant given in another zone is the same sky.
    float altitude2 = 0.0f, azimuth2 = 0.0f;
    ASSERT_TRUE(GetSunDirection(0.0, 51.5 * kDeg, Utc(19420621, 1400, 2), altitude2, azimuth2, dir));
    EXPECT_FLOAT_EQ(altitude, altitude2);
    // Midnight: the sun is below the horizon, due north.
    GetSunDirection(0.0, 51.5 * kDeg, Utc(19420621, 0), altitude, azimuth, dir);
    // At midnight the sun is 90 - 51.5 - 23.4 = 15.1 degrees below the northern horizon. Its
    // azimuth may fall just short of 360, hence the gap.
    EXPECT_NEAR(-15.1, altitude / kDeg, 0.3);
    EXPECT_LT(AngleGap(0.0, azimuth / kDeg), 1.5);
    // The moon is somewhere above or below; its direction is a unit vector.
    GetMoonDirection(-20.0 * kDeg, 47.0 * kDeg, Utc(19420615, 2200), altitude, azimuth, dir);
    EXPECT_NEAR(1.0, dir.Length(), 1e-5);
    EXPECT_GE(azimuth, 0.0f);
    EXPECT_LT(azimuth, (float)(2.0 * M_PI));
}

TEST(Ephemeris, StarsOnTheSkySphere)
{
    EXPECT_EQ(0xFFFFFFFFu, StarColour(-1.46));
    EXPECT_EQ(0xFF929292u, StarColour(3.96));
    EXPECT_EQ(-1.46, g_aStarCatalogue[0][2]);
    EXPECT_EQ(3.96, g_aStarCatalogue[STAR_CATALOGUE_SIZE - 1][2]);
    // Brightest first means ascending magnitudes; equal neighbours are allowed.
    for (int i = 1; i < STAR_CATALOGUE_SIZE; ++i)
        ASSERT_LE(g_aStarCatalogue[i - 1][2], g_aStarCatalogue[i][2]) << i;

    RecordedStars stars;
    // Three stale points are left in the list: without a Clear before placing, the count below
    // would be three too high.
    stars.points.resize(3);
    PlaceStars(-20.0 * kDeg, 50.0 * kDeg, Utc(19421108, 2330), &stars, 5500.0f);
    EXPECT_EQ(1, stars.clears);
    EXPECT_EQ(1, stars.ends);
    ASSERT_EQ((size_t)STAR_CATALOGUE_SIZE, stars.points.size());
    int above = 0;
    for (const auto& p : stars.points) {
        EXPECT_NEAR(5500.0, std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), 0.05);
        above += p.y > 0.0f;
    }
    // Roughly half the sky is overhead at any time.
    EXPECT_GT(above, 150);
    EXPECT_LT(above, 350);
    // Polaris (declination +89.3) stands at the latitude's height.
    bool found = false;
    // Stars below the horizon are placed too, so point i belongs to catalogue entry i.
    for (int i = 0; i < STAR_CATALOGUE_SIZE; ++i)
        if (g_aStarCatalogue[i][1] > 89.0) {
            const auto& p = stars.points[i];
            EXPECT_NEAR(50.0, std::asin(p.y / 5500.0) / kDeg, 1.0);
            EXPECT_GT(p.z, 0.0f);
            found = true;
        }
    // Without this check the test would pass even if no entry lay above 89 degrees.
    EXPECT_TRUE(found);
}

TEST(Ephemeris, RisingAndSetting)
{
    struct Case
    {
        double lon, lat;
        int ymd, zone;
        int riseH, riseM, setH, setM;
    };
    const Case cases[] = {
        { 0.0, 51.5, 19420621, 0, 3, 42, 20, 20 },
        { 140.0, 35.0, 19430320, 9, 5, 45, 17, 50 },
    };
    for (const Case& c : cases) {
        SDateTime date = Utc(c.ymd, 1200, c.zone);
        SDateTime rise, set;
        // Both flags start at the wrong value, so the call has to write them.
        bool neverRises = true, neverSets = true;
        ComputeSunriseSunset(c.lon, c.lat, date, rise, set, neverRises, neverSets);
        EXPECT_FALSE(neverRises);
        EXPECT_FALSE(neverSets);
        // Compared as minutes after midnight, so 3:42 is 222 and a minute's difference across an
        // hour still passes.
        EXPECT_NEAR(c.riseH * 60 + c.riseM, rise.m_nHour * 60 + rise.m_nMinute, 1) << c.ymd;
        EXPECT_NEAR(c.setH * 60 + c.setM, set.m_nHour * 60 + set.m_nMinute, 1) << c.ymd;
        EXPECT_EQ(date.m_nDay, rise.m_nDay);
        EXPECT_EQ(c.zone, set.m_nZone);
    }

    // Polar summer and winter.
    SDateTime rise, set;
    bool neverRises = false, neverSets = false;
    const SDateTime june = Utc(19420621, 1200);
    ComputeSunriseSunset(15.0, 75.0, june, rise, set, neverRises, neverSets);
    // At 75 N the sun stays up while its declination exceeds 90 - 75 = 15 degrees, and stays down
    // when it is below -15.
    EXPECT_TRUE(neverSets);
    EXPECT_FALSE(neverRises);
    EXPECT_EQ(12, rise.m_nHour);
    EXPECT_EQ(12, set.m_nHour);
    ComputeSunriseSunset(15.0, 75.0, Utc(19421221, 1200), rise, set, neverRises, neverSets);
    EXPECT_TRUE(neverRises);
    EXPECT_FALSE(neverSets);

    // The moon over the Bay of Biscay rises and sets once on an ordinary day,
    // about 12 h apart, and stands above the horizon between the two.
    ComputeMoonriseMoonset(-5.0, 47.5, Utc(19420615, 1200), rise, set, neverRises, neverSets);
    EXPECT_FALSE(neverRises);
    EXPECT_FALSE(neverSets);
    SDateTime between = rise;
    const double upMinutes = (set.m_nHour * 60 + set.m_nMinute) - (rise.m_nHour * 60 + rise.m_nMinute);
    // Half the time above the horizon, in seconds: minutes times 60, over 2. A set earlier on the
    // clock than the rise gets a day added: rise 20:00 and set 06:00 give -840, then 600 minutes,
    // so 18000 s after the rise.
    between.SetSecondsOfDay(rise.GetSecondsOfDay() + (upMinutes > 0 ? upMinutes : upMinutes + 1440) * 30.0);
    float altitude = 0.0f, azimuth = 0.0f;
    RVector3 dir;
    // Directions take longitude and latitude in radians, while the rise-and-set functions take
    // degrees.
    GetMoonDirection(-5.0 * kDeg, 47.5 * kDeg, between, altitude, azimuth, dir);
    EXPECT_GT(altitude, 0.0f);
}
