#pragma once

#include <cstdint>

#include "engine/UPoint.h"
#include "ui/IOverlay.h"

// Flag bits of a map overlay.
constexpr uint32_t MAP_OVERLAY_PLACED = 0x0020;
constexpr uint32_t MAP_OVERLAY_HIGHLIGHT = 0x0040;
constexpr uint32_t MAP_OVERLAY_MARKED = 0x0080;

// Everything on the chart that stands at a geographic position: it keeps its
// longitude and latitude and puts itself on the screen from one chart
// projection that the whole program shares (the chart that draws last sets
// it). The base draws nothing.
class CMapOverlay : public IOverlay
{
public:
    CMapOverlay(int32_t width, int32_t height, int32_t priority, double lon, double lat);
    ~CMapOverlay() override;

    void Draw(const URect& clip) override;

    virtual void SetHighlight(bool on); // 12
    virtual void SetMarked(bool on); // 13
    virtual void Place(); // 14
    virtual void PlaceFrom(float centreLon, float centreLat, float k); // 15

    void SetGeoPosition(double lon, double lat);
    void SetGeoPositionFromScreen(const UPoint& p);
    void SetOffset(int32_t x, int32_t y)
    {
        m_nOffsetX = x;
        m_nOffsetY = y;
    }
    bool IsHighlighted() const { return (m_nFlags & MAP_OVERLAY_HIGHLIGHT) != 0; }
    bool IsMarked() const { return (m_nFlags & MAP_OVERLAY_MARKED) != 0; }
    double GetLongitude() const { return m_dLongitude; }
    double GetLatitude() const { return m_dLatitude; }
    UPoint GetScreenPosition() const { return UPoint { m_nScreenX, m_nScreenY }; }

    // The shared projection.
    static void GeoToScreen(double lon, double lat, UPoint& p);
    static void ScreenToGeo(const UPoint& p, double& lon, double& lat);
    static void SetScreenCentre(int32_t x, int32_t y, int32_t radius2)
    {
        c_nScreenCentreX = x;
        c_nScreenCentreY = y;
        c_nRadius2 = radius2;
    }
    static void SetProjection(float centreLon, float centreLat, float k)
    {
        c_fCentreLon = centreLon;
        c_fCentreLat = centreLat;
        c_fK = k;
    }
    // Back to no chart (a new mission, a test).
    static void ResetProjection();

    static float c_fK;
    static float c_fCentreLon;
    static float c_fCentreLat;
    static int32_t c_nScreenCentreX;
    static int32_t c_nScreenCentreY;
    static int32_t c_nRadius2;

    int32_t m_aWords[2] = { 0, 0 };
    double m_dLongitude = 0.0;
    double m_dLatitude = 0.0;
    int32_t m_nScreenX = 0;
    int32_t m_nScreenY = 0;
    int32_t m_nOffsetX = 0;
    int32_t m_nOffsetY = 0;
    // 1 / cos(latitude): how much a degree of longitude shrinks there.
    float m_fLatFactor = 1.0f;
};
