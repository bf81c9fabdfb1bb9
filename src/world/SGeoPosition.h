#pragma once

class RVector3;

// A position of the simulated world: longitude, latitude and height, with the
// flat local coordinates (x east, z north, metres) relative to the world's
// moving origin. The local values always follow from the geographic ones for
// the current origin.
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

    // Longitude, latitude and height compared exactly.
    bool operator==(const SGeoPosition& o) const
    {
        return m_dLongitude == o.m_dLongitude && m_dLatitude == o.m_dLatitude && m_dHeight == o.m_dHeight;
    }
    bool operator!=(const SGeoPosition& o) const { return !(*this == o); }

    double m_dLongitude = 0.0;
    double m_dLatitude = 0.0;
    double m_dX = 0.0;
    double m_dHeight = 0.0;
    double m_dZ = 0.0;
};
