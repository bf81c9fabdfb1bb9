/*
 * Runs a chart shown on screen: it keeps the centre and zoom, converts pixels to longitude and
 * latitude, and follows a measuring drag. SetView rebuilds the map texture and from its extent
 * derives the scales that the conversions depend on. CentreOn moves the existing surface and falls
 * back on SetView when the surface asks for it. Measuring runs from StartMeasure through
 * UpdateMeasure to EndMeasure, with results handed out through OnMeasure. Graticule, scale bar and
 * measuring line are drawn by pass number in DoDrawPrim.
 */
#include "charts/CChartControl.h"

#include <cmath>
#include <cstdio>

#include "charts/CChartOvly.h"
#include "charts/MAPTHUMBNAIL.h"
#include "engine/RVector3.h"
#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "render/BFontTable.h"
#include "ui/IBevel.h"
#include "ui/ICmpsitr.h"
#include "ui/IHandler.h"
#include "ui/ILayoutValues.h"
#include "world/SEnviroMap.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"

namespace {

// The value the measuring line has always taken for pi.
constexpr double MEASURE_PI = 3.1415929794311523;

const char* const kCompassPoints[8] = { "N", "NE", "E", "SE", "S", "SW", "W", "NW" };

} // namespace

CChartControl::CChartControl(
    UProfile& profile, const char* section, const UPoint& origin, int32_t id, bool show)
    : IControl(id)
{
    m_nLabelFont = g_nStdFont;
    char map[PROFILE_VALUE_LENGTH];
    // Without a Map entry no surface or overlay is created; the tests of m_pSurface in the other
    // methods cover this case.
    if (!profile.GetString(section, "Map", map, "", sizeof map))
        return;
    int32_t width = 600, height = 400, textureWidth = 768, textureHeight = 512;
    GetLayoutInt(profile, section, "Width", &width, 600);
    GetLayoutInt(profile, section, "Height", &height, 400);
    GetLayoutInt(profile, section, "WidthExt", &textureWidth, 768);
    GetLayoutInt(profile, section, "HeightExt", &textureHeight, 512);
    // The sums are made in 64 bits so that a large origin plus a large size cannot overflow before
    // it is clamped.
    m_rChart.Set(origin.x, origin.y, ClampLayoutValue((int64_t)origin.x + width),
        ClampLayoutValue((int64_t)origin.y + height));
    m_rTexture.Set(0, 0, textureWidth, textureHeight);

    m_pSurface = new CChartOvly(m_rChart, m_rTexture, CHART_PASS_SURFACE);
    if (g_pCmpsitr)
        g_pCmpsitr->AddOverlay(m_pSurface);
    AddOverlay(m_pSurface);
    m_pSurface->Show(show);

    const double halfW = m_rChart.Width() / 2.0, halfH = m_rChart.Height() / 2.0;
    // Half the chart's diagonal, cut to whole pixels: 600 by 400 gives the root of 300² + 200², so
    // 360.
    m_nRadius = (int32_t)std::trunc(std::sqrt(halfW * halfW + halfH * halfH));
    m_nCentreX = m_rChart.left + m_rChart.Width() / 2;
    m_nCentreY = m_rChart.top + m_rChart.Height() / 2;

    const int32_t passes[4]
        = { CHART_PASS_GRATICULE, CHART_PASS_SCALE, CHART_PASS_ITEMS, CHART_PASS_MEASURE };
    for (int32_t pass : passes) {
        IPrimOvly* overlay = new IPrimOvly(m_rChart, pass, nullptr, this);
        if (g_pCmpsitr)
            g_pCmpsitr->AddOverlay(overlay);
        AddOverlay(overlay);
    }
    m_nZoom = 9;
    m_nMinZoom = 2;
    m_nMaxZoom = 11;
}

CChartControl::~CChartControl()
{
    // The surface goes with the control's overlays.
    m_pSurface = nullptr;
}

void CChartControl::DoDrawPrim(int32_t pass)
{
    if (!m_pSurface || !g_pEngine)
        return;
    // The items pass has an overlay but no case here, so nothing is drawn for it.
    switch (pass) {
    case CHART_PASS_GRATICULE:
        if (m_bGridShown)
            DrawGraticule();
        break;
    case CHART_PASS_SCALE:
        if (m_bScaleShown)
            DrawScaleBar();
        break;
    case CHART_PASS_MEASURE:
        if (m_bMeasuring)
            DrawMeasureLine();
        break;
    default:
        break;
    }
}

void CChartControl::Refresh()
{
    CentreOn(m_dCentreLon, m_dCentreLat);
}

void CChartControl::SetView(double lon, double lat, int32_t zoom, int32_t flag)
{
    (void)flag;
    if (!m_pSurface)
        return;
    // The fit comes before the centre is stored and the texture built, so both use the same fitted
    // position.
    SEnviroMgr::FitMapView(
        m_rChart, lon, lat, zoom, m_dLimitNorth, m_dLimitEast, m_dLimitSouth, m_dLimitWest);
    m_dCentreLon = lon;
    m_dCentreLat = lat;
    double north = 0.0, west = 0.0, south = 0.0, east = 0.0;
    m_pSurface->GetMapView()->Update(
        g_pEnviroMgr, m_rTexture, lon, lat, zoom, north, west, south, east, m_pSurface->m_dFactor);
    m_dTextureNorth = north;
    m_dTextureWest = west;
    m_dTextureSouth = south;
    m_dTextureEast = east;
    // An extent across the 180th meridian has west greater than east: west 170 and east -170 give
    // -170 + 360 - 170 = 20 degrees.
    const double lonSpan = west <= east ? east - west : east + 360.0 - west;
    m_fLonPerPixel = m_rTexture.Width() > 0 ? (float)(lonSpan / m_rTexture.Width()) : 0.0f;
    m_fLatPerPixel = m_rTexture.Height() > 0 ? (float)((north - south) / m_rTexture.Height()) : 0.0f;
    m_fZoomScale = SEnviroMgr::GetZoomScale(zoom);
    m_fDegreesPerPixel = m_fLonPerPixel;
    // Pixels per degree, the inverse of the scale above. It is 0 when the texture has no width or
    // span, which ScreenToGeo tests before dividing.
    m_fK = m_fDegreesPerPixel > 0.0f ? 1.0f / m_fDegreesPerPixel : 0.0f;
    m_nMapWidth = m_rTexture.Width();
    m_nMapHeight = m_rTexture.Height();
    m_pSurface->SetExtent(north, west, south, east);
    m_pSurface->Refresh(true);
    if (m_pThumbnail)
        m_pThumbnail->ShowAreaFor(lon, lat, zoom);
    m_nZoom = zoom;
}

void CChartControl::CentreOn(double lon, double lat)
{
    if (!m_pSurface)
        return;
    // The fit works on a copy of the zoom, so it cannot alter m_nZoom, which is what SetView is
    // given below.
    int32_t zoom = m_nZoom;
    SEnviroMgr::FitMapView(
        m_rChart, lon, lat, zoom, m_dLimitNorth, m_dLimitEast, m_dLimitSouth, m_dLimitWest);
    m_dCentreLon = lon;
    m_dCentreLat = lat;
    // A true result means that moving the surface was not enough, and the whole view is built
    // again around the new centre.
    if (m_pSurface->SetCentre(lon, lat)) {
        SetView(lon, lat, m_nZoom, 0);
        if (m_pThumbnail)
            m_pThumbnail->UpdateIndicatorSize();
    }
    if (m_pThumbnail)
        m_pThumbnail->SetIndicator(lon, lat);
}

// Does nothing here. UpdateMeasure calls it with the current range and bearing once a drag has
// started, EndMeasure with active false and zeros.
void CChartControl::OnMeasure(bool active, const UPoint& point, float range, float bearing)
{
    (void)active;
    (void)point;
    (void)range;
    (void)bearing;
}

// Leaves text untouched, so a caller must not expect a terminated string from this version.
void CChartControl::FormatRange(float range, char* text)
{
    (void)range;
    (void)text;
}

void CChartControl::FormatBearing(float bearing, char* text)
{
    (void)bearing;
    (void)text;
}

void CChartControl::SetZoom(int32_t level)
{
    // The scale bar has a row for every level the control allows, no more.
    if (level < m_nMinZoom)
        level = m_nMinZoom;
    if (level > m_nMaxZoom)
        level = m_nMaxZoom;
    // Stored before the view is rebuilt because CentreOn reads m_nZoom. The handler below is told
    // the clamped level, even when there is no surface to redraw.
    m_nZoom = level;
    SetView(m_dCentreLon, m_dCentreLat, level, 0);
    CentreOn(m_dCentreLon, m_dCentreLat);
    if (m_pThumbnail)
        m_pThumbnail->UpdateIndicatorSize();
    if (pMyHandler)
        pMyHandler->DoControlState(m_nId, level);
}

void CChartControl::SetCentre(double lon, double lat)
{
    // With a surface, CentreOn replaces these by the fitted values; without one it returns at once
    // and they stay as given.
    m_dCentreLon = lon;
    m_dCentreLat = lat;
    CentreOn(lon, lat);
}

void CChartControl::ScreenToGeo(const UPoint& p, double& lon, double& lat) const
{
    if (m_fK == 0.0f) {
        lon = m_dCentreLon;
        lat = m_dCentreLat;
        return;
    }
    // Screen y grows downwards and latitude upwards, hence the swapped subtraction. At 100 pixels
    // per degree, a point 50 pixels right of the centre lies 0.5 degrees east. The longitude is
    // not wrapped here and may pass 180.
    lon = (float)(p.x - m_nCentreX) / m_fK + (float)m_dCentreLon;
    lat = (float)(m_nCentreY - p.y) / m_fK + (float)m_dCentreLat;
}

void CChartControl::CentreAtPoint(const UPoint& p)
{
    double lon = 0.0, lat = 0.0;
    ScreenToGeo(p, lon, lat);
    // Brings the longitude back into -180 up to but not including 180: 181 becomes -179, and 180
    // becomes -180.
    if (lon >= 180.0)
        lon -= 360.0;
    else if (lon < -180.0)
        lon += 360.0;
    CentreOn(lon, lat);
}

void CChartControl::GetVisibleBounds(float& north, float& west, float& south, float& east) const
{
    if (!m_pSurface) {
        north = west = south = east = 0.0f;
        return;
    }
    m_pSurface->GetVisibleBounds(north, west, south, east);
}

void CChartControl::PointToLocal(const UPoint& p, float& x, float& z) const
{
    double lon = 0.0, lat = 0.0;
    ScreenToGeo(p, lon, lat);
    const SGeoPosition position(lon, lat, 0.0);
    x = (float)position.GetX();
    z = (float)position.GetZ();
}

void CChartControl::StartMeasure(const UPoint& p)
{
    m_bMeasuring = true;
    m_ptPress = p;
    m_ptMeasure = p;
    // A press alone is not yet a measurement; UpdateMeasure sets this once the pointer has moved
    // far enough.
    m_bMeasureStarted = false;
    PointToLocal(p, m_fMeasureStartX, m_fMeasureStartZ);
}

void CChartControl::UpdateMeasure(const UPoint& p)
{
    if (p.x == m_ptMeasure.x && p.y == m_ptMeasure.y)
        return;
    if (!m_bMeasureStarted) {
        const int32_t dx = p.x - m_ptPress.x, dy = p.y - m_ptPress.y;
        // The threshold is compared with a squared distance, so it is in square pixels: a move of
        // 3 and 4 counts as 25. Once set, the flag holds until the drag ends, even if the pointer
        // returns to the start.
        m_bMeasureStarted = dx * dx + dy * dy > m_nMeasureThreshold;
    }
    if (m_bMeasureStarted) {
        float x = 0.0f, z = 0.0f;
        PointToLocal(p, x, z);
        const float dx = x - m_fMeasureStartX, dz = z - m_fMeasureStartZ;
        const float range = std::sqrt(dx * dx + dz * dz);
        // With dx as the first argument the angle runs clockwise from the positive z axis: dx 1,
        // dz 0 gives about 90, and dx -1, dz 0 gives about -90, turned into 270 below.
        float bearing = (float)(std::atan2(dx, dz) * 180.0 / MEASURE_PI);
        if (bearing < 0.0f)
            bearing += 360.0f;
        OnMeasure(true, p, range, bearing);
    }
    m_ptMeasure = p;
}

void CChartControl::EndMeasure(const UPoint& p)
{
    m_bMeasuring = false;
    m_bMeasureStarted = false;
    OnMeasure(false, p, 0.0f, 0.0f);
}

// Rounds a bearing to whole degrees from 0 to 359 and names the nearest of eight compass points.
// Either output may be null; text needs room for three characters, two letters and the terminator.
void CChartControl::FormatCompass(float bearing, char* text, int32_t* degrees)
{
    int32_t d = (int32_t)std::trunc(std::floor(bearing + 0.5f));
    // Adds enough full turns to reach zero or more, since % keeps the sign: -400 gets two turns
    // and becomes 320.
    if (d < 0)
        d += 360 * ((-d + 359) / 360);
    d %= 360;
    if (degrees)
        *degrees = d;
    // Each point covers 45 degrees around its own direction: 22 still gives 0 for N, 23 gives 1
    // for NE. From 338 on the index is 8, which wraps to N.
    const int32_t index = (d + 22) / 45;
    if (text)
        std::snprintf(text, 3, "%s", index <= 7 ? kCompassPoints[index] : kCompassPoints[0]);
}
