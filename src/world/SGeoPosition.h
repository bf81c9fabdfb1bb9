#pragma once

class PFile;
class RVector3;

// Radius of the simulated earth, metres.
constexpr double GEO_EARTH_RADIUS = 6440000.0;

// A position of the simulated world: longitude, latitude and height, with the
// flat local coordinates (x east, z north, metres) relative to the world's
// moving origin. The local values always follow from the geographic ones for
// the current origin. Ranges and bearings are taken in the flat frame when it
// serves and on the sphere otherwise.
class SGeoPosition
{
public:
    SGeoPosition();
    SGeoPosition(double lon, double lat, double height);
    SGeoPosition(const SGeoPosition& o) = default;
    SGeoPosition& operator=(const SGeoPosition& o) = default;

    static double LongitudeToX(double lon);
    static double LatitudeToZ(double lat);
    static double XToLongitude(double x);
    static double ZToLatitude(double z);

    void Reset();
    void Set(double lon, double lat, double height);
    void SetLatitude(double lat);
    void SetLongitude(double lon);
    void SetHeight(double h) { m_dHeight = h; }
    double GetLongitude() const { return m_dLongitude; }
    double GetLatitude() const { return m_dLatitude; }
    double GetHeight() const { return m_dHeight; }
    double GetX() const { return m_dX; }
    double GetZ() const { return m_dZ; }
    void GetLocal(RVector3& out) const;
    void SetLocal(float x, float height, float z);
    void AddLocal(float dx, float dy, float dz);
    void UpdateGeo();
    void UpdateLocal();
    // Moves the position along a great circle; the height stays.
    void Offset(double bearing, double range);

    // Whether the flat frame may stand in for the sphere between this
    // position and the other.
    bool IsLocalFrameValid(const SGeoPosition& other) const;

    // Ranges in metres and bearings in radians (0 north, clockwise, 0..2pi)
    // from this position to the other.
    double GetDistance(const SGeoPosition& other) const;
    double GetDistance2D(const SGeoPosition& other) const;
    // True only where the flat range GetDistance2D measures is certainly
    // longer than range; false where it may not be. A bound without the
    // sphere's trigonometry, for what needs no more than to know a contact is
    // well clear.
    bool IsSurelyFartherThan2D(const SGeoPosition& other, double range) const;
    double GetDistanceSquared(const SGeoPosition& other) const;
    double GetDistanceSquared2D(const SGeoPosition& other) const;
    double GetBearing(const SGeoPosition& other) const;
    void GetRangeAndBearing(const SGeoPosition& other, double* range, double* bearing) const;
    void GetRangeAndBearing2D(const SGeoPosition& other, double* range, double* bearing) const;
    void GetDistanceSquaredAndBearing(const SGeoPosition& other, double* d2, double* bearing) const;
    void GetDistanceSquaredAndBearing2D(const SGeoPosition& other, double* d2, double* bearing) const;
    // The spherical branch: range along the great circle and, when asked,
    // the initial course (heights ignored).
    void GreatCircle(bool wantBearing, const SGeoPosition& other, double* range, double* bearing) const;

    // Longitude, latitude and height compared exactly.
    bool operator==(const SGeoPosition& o) const
    {
        return m_dLongitude == o.m_dLongitude && m_dLatitude == o.m_dLatitude && m_dHeight == o.m_dHeight;
    }
    bool operator!=(const SGeoPosition& o) const { return !(*this == o); }

    // 24 bytes: longitude, latitude and height as big-endian doubles. Both
    // report 24 whatever the file did.
    int Save(PFile& f) const;
    int Load(PFile& f);

    double m_dLongitude = 0.0;
    double m_dLatitude = 0.0;
    double m_dX = 0.0;
    double m_dHeight = 0.0;
    double m_dZ = 0.0;

private:
    // The flat-frame differences to the other position and the bearing of
    // (dx, dz).
    void LocalDelta(const SGeoPosition& other, double* dx, double* dh, double* dz) const;
    static double LocalBearing(double dx, double dz);
    // The range (flat: without the height; squared: without the root) and
    // bearing behind every Get...Distance/Bearing; either pointer may be null.
    void Measure(const SGeoPosition& other, bool flat, bool squared, double* range, double* bearing) const;
};

// A great circle leaving a position on a bearing, for walks that look up one
// point after another along it: the start's and the course's trigonometry is
// worked out once. A point of the ray is exactly the start moved by Offset.
class SGeoRay
{
public:
    SGeoRay(const SGeoPosition& start, double bearing);
    // Longitude and latitude, degrees, at the range along the ray.
    void LonLatAt(double range, double* lon, double* lat) const;

private:
    double m_dLambda1;
    double m_dLongitude1;
    double m_dSinPhi1;
    double m_dCosPhi1;
    double m_dSinTau;
    double m_dCosTau;
};
