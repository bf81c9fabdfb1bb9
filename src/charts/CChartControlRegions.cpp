// The front end's charts: pictures of map regions shown in place of the
// chart drawn from the world's segments.
#include "charts/CChartControl.h"

#include "charts/CChartOvly.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "ui/ICmpsitr.h"
#include "ui/IImgOvly.h"
#include "world/SEnviroMgr.h"

bool ChartMapRegion::Contains(double lon, double lat) const
{
    // The edges count as inside, so a point on the border of two regions belongs to both and the
    // list order decides.
    if (lat < south || lat > north)
        return false;
    if (west <= east)
        return lon >= west && lon <= east;
    // Across the 180 degree meridian: the western part up to 180, the eastern
    // part from 0 (the picture's own extent, not the whole hemisphere).
    return (lon >= west && lon <= 180.0) || (lon >= 0.0 && lon <= east);
}

// Only stores the bounds; the current centre and view are not recomputed here.
void CChartControl::SetLimits(double north, double east, double south, double west)
{
    m_dLimitNorth = north;
    m_dLimitEast = east;
    m_dLimitSouth = south;
    m_dLimitWest = west;
}

// The chart's own state changes only once the picture has loaded, so each early return leaves the
// view as it was.
void CChartControl::LoadMapRegion(double longitude, double latitude, int32_t centreMode)
{
    int32_t found = -1;
    for (size_t i = 0; i < m_aMapRegions.size() && found < 0; ++i)
        if (m_aMapRegions[i].Contains(longitude, latitude))
            found = static_cast<int32_t>(i);
    if (found < 0 || found == m_nCurrentRegion)
        return;
    const ChartMapRegion& region = m_aMapRegions[static_cast<size_t>(found)];
    // The current path is global, so it is put back right after the load, before the result is
    // tested.
    const PPath saved = g_pathCurrent;
    if (g_pEnviroMgr)
        g_pathCurrent = g_pEnviroMgr->m_pathMaps;
    BImage* image = g_pEngine ? g_pEngine->LoadImage(nullptr, region.szImage, INTERFACE, 0, 0, 0) : nullptr;
    g_pathCurrent = saved;
    if (!image) {
        // A missing picture keeps what the chart showed.
        LogPrintf("CChartControl: no map picture \"%s\"\n", region.szImage);
        return;
    }
    if (m_pSurface)
        m_pSurface->Show(false);
    const float w = image->m_nWidth > 0 ? (float)image->m_nWidth : 1.0f;
    const float h = image->m_nHeight > 0 ? (float)image->m_nHeight : 1.0f;
    // The picture may fill only part of its image: 800 pixels of a 1024 wide one give u1 =
    // 0.78125.
    const float u1 = (float)region.width / w, v1 = (float)region.height / h;
    if (m_pMapImage) {
        m_pMapImage->SetImageState(image, 0.0f, 0.0f, u1, v1);
    } else {
        // Taking the surface's priority puts the picture in the pass of the chart it replaces.
        const int32_t priority = m_pSurface ? m_pSurface->GetPriority() : CHART_PASS_SURFACE;
        m_pMapImage = new IImgOvly(m_rChart, image, priority, false, nullptr, this, 0.0f, 0.0f, u1, v1);
        if (g_pCmpsitr)
            g_pCmpsitr->AddOverlay(m_pMapImage);
        AddOverlay(m_pMapImage);
        m_pMapImage->Show(true);
    }
    // Reassigned only after the overlay has been given the new picture.
    m_spMapImage = image;
    m_rChart = m_pMapImage->m_rBounds;
    m_dCentreLon = longitude;
    m_dCentreLat = latitude;
    // Set before SetView, so an override that came back here with the same point would return
    // early.
    m_nCurrentRegion = found;
    SetView(longitude, latitude, m_nZoom, centreMode);
}
