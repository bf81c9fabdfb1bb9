#pragma once

#include <cstdint>

class RVector3;
class SDateTime;

// The sky of the simulation, after Meeus, Astronomical Algorithms (2nd
// edition), low- and medium-accuracy methods. Angles are radians unless a
// degree value is named; longitude is positive east. T counts Julian
// centuries of 36525 days from JD 2451545.0 in universal time; dynamical time
// adds the difference dT (seconds) times kDeltaTToCenturies.

// 1 / (86400 * 36525): seconds of dT to Julian centuries.
constexpr double kDeltaTToCenturies = 3.168808781402895e-10;

// TT - UT in seconds for the year of T.
double GetDeltaT(double T);
// Mean sidereal time at Greenwich, 0..2pi.
double GetSiderealTime(double T);
// Obliquity of the ecliptic, with the correction for the apparent place.
double GetObliquity(double T);
// Nutation in longitude and in obliquity (low-accuracy terms).
void GetNutation(double T, double& dPsi, double& dEps);
// Azimuth from north through east (0..2pi) and altitude of a body at right
// ascension alpha and declination delta seen from longitude, latitude.
void EquatorialToHorizontal(
    double T, double longitude, double latitude, double alpha, double delta, double& A, double& h);
// Apparent right ascension and declination of the sun and of the moon.
void GetSunPosition(double T, double& alpha, double& delta);
void GetMoonPosition(double T, double& alpha, double& delta);

// Where the sun or moon stands seen from a place at a date: altitude,
// azimuth, and the direction in the local frame (x east, y up, z north).
bool GetSunDirection(double longitude, double latitude, const SDateTime& date, float& altitude,
    float& azimuth, RVector3& direction);
bool GetMoonDirection(double longitude, double latitude, const SDateTime& date, float& altitude,
    float& azimuth, RVector3& direction);

// A list of coloured points on the sky sphere (the render side's star list).
class SStarList
{
public:
    virtual ~SStarList() = default;
    // Drops every point and starts a new set.
    virtual void Clear() = 0;
    virtual void AddPoint(float x, float y, float z, uint32_t colour) = 0;
    virtual void End() = 0;
};

// Puts the catalogue's stars where they stand from a place at a date, on a
// sphere of the radius, in grey by magnitude (0xAARRGGBB).
void PlaceStars(double longitude, double latitude, const SDateTime& date, SStarList* list, float radius);
// The grey of a star of the magnitude.
uint32_t StarColour(double magnitude);

// Rise and set of the sun or moon for a place (degrees) on the date's local
// day: local times of the date's zone, on the date's calendar day. A body
// that never rises or never sets says so and leaves rise and set as copies
// of the date.
void ComputeSunriseSunset(double longitude, double latitude, const SDateTime& date, SDateTime& rise,
    SDateTime& set, bool& neverRises, bool& neverSets);
void ComputeMoonriseMoonset(double longitude, double latitude, const SDateTime& date, SDateTime& rise,
    SDateTime& set, bool& neverRises, bool& neverSets);

// The 500 brightest stars: right ascension and declination in degrees, visual
// magnitude, brightest first.
constexpr int STAR_CATALOGUE_SIZE = 500;
extern const double g_aStarCatalogue[STAR_CATALOGUE_SIZE][3];
