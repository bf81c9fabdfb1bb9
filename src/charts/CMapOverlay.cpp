/*
 * Places markers on a flat chart: the distance from the centre in degrees, times c_fK pixels, is
 * added to the screen centre, with y reversed so that north is up. Centre and scale are static and
 * shared by all overlays, so they must be set before a marker is placed or a point converted. A
 * marker keeps its position in degrees and is placed anew when they change.
 */
#include "charts/CMapOverlay.h"

#include <cmath>

namespace {

// The constants the chart has always used for pi and pi / 2; a marker on
// the edge of a latitude keeps its factor with them.
constexpr double CHART_PI = 3.1415929794311523;
constexpr double CHART_HALF_PI = 1.570796012878418;

URect Sized(int32_t width, int32_t height)
{
    URect r;
    r.Set(0, 0, width, height);
    return r;
}

} // namespace

float CMapOverlay::c_fK = 1.0f;
float CMapOverlay::c_fCentreLon = 0.0f;
float CMapOverlay::c_fCentreLat = 0.0f;
int32_t CMapOverlay::c_nScreenCentreX = 0;
int32_t CMapOverlay::c_nScreenCentreY = 0;
int32_t CMapOverlay::c_nRadius2 = 0;

void CMapOverlay::ResetProjection()
{
    c_fK = 1.0f;
    c_fCentreLon = c_fCentreLat = 0.0f;
    c_nScreenCentreX = c_nScreenCentreY = 0;
    c_nRadius2 = 0;
}

CMapOverlay::CMapOverlay(int32_t width, int32_t height, int32_t priority, double lon, double lat)
    : IOverlay(Sized(width, height), priority, nullptr, true)
    , m_dLongitude(lon)
    , m_dLatitude(lat)
{
    m_nFlags |= MAP_OVERLAY_PLACED;
}

CMapOverlay::~CMapOverlay() = default;

void CMapOverlay::Draw(const URect& clip)
{
    (void)clip;
}

void CMapOverlay::SetHighlight(bool on)
{
    SetFlag(MAP_OVERLAY_HIGHLIGHT, on);
}

void CMapOverlay::SetMarked(bool on)
{
    SetFlag(MAP_OVERLAY_MARKED, on);
}

void CMapOverlay::Place()
{
    PlaceFrom(c_fCentreLon, c_fCentreLat, c_fK);
}

void CMapOverlay::PlaceFrom(float centreLon, float centreLat, float k)
{
    // The fraction is cut toward zero: 1.25 degrees east at 10 pixels a degree is 12.5, so x lies
    // 12 right of the centre.
    const int32_t x = (int32_t)std::trunc((m_dLongitude - centreLon) * k) + c_nScreenCentreX;
    const int32_t y = c_nScreenCentreY - (int32_t)std::trunc((m_dLatitude - centreLat) * k);
    m_nScreenX = x;
    m_nScreenY = y;
    // The offset shifts only the drawn overlay; m_nScreenX and m_nScreenY keep the true point.
    MoveTo(UPoint { x + m_nOffsetX, y + m_nOffsetY });
}

void CMapOverlay::SetGeoPosition(double lon, double lat)
{
    m_dLongitude = lon;
    m_dLatitude = lat;
    Place();
    // One over the cosine of the latitude: 1 at the equator, about 2 at 60 degrees, growing
    // steeply toward the poles.
    m_fLatFactor = (float)(1.0 / std::sin(CHART_HALF_PI - std::fabs(lat) * CHART_PI / 180.0));
}

void CMapOverlay::SetGeoPositionFromScreen(const UPoint& p)
{
    ScreenToGeo(p, m_dLongitude, m_dLatitude);
    Place();
}

// Must use the same formula as PlaceFrom, or points and markers would drift apart.
void CMapOverlay::GeoToScreen(double lon, double lat, UPoint& p)
{
    p.x = (int32_t)std::trunc((lon - c_fCentreLon) * c_fK) + c_nScreenCentreX;
    p.y = c_nScreenCentreY - (int32_t)std::trunc((lat - c_fCentreLat) * c_fK);
}

// Reverses GeoToScreen to within the cut fraction of a pixel; c_fK must not be zero.
void CMapOverlay::ScreenToGeo(const UPoint& p, double& lon, double& lat)
{
    // Single precision, as the markers have always been dropped.
    lon = (float)(p.x - c_nScreenCentreX) / c_fK + c_fCentreLon;
    lat = (float)(c_nScreenCentreY - p.y) / c_fK + c_fCentreLat;
}
