/*
 * Shows an overview picture with an indicator of the chart's view, and turns a drag on it into a
 * new chart centre. The constructor reads the list of areas; ShowAreaFor picks one, loads its
 * picture and sets m_rThumb and m_pCurrent, on which the conversions between degrees and pixels
 * rest. UpdateIndicatorSize and SetIndicator go from the chart to pixels, and DoLButtonUp goes
 * back from pixels to degrees. While m_bDragging is set the mouse owns the indicator's position
 * and SetIndicator changes nothing. The drawing happens in DoDrawPrim, one priority above the
 * picture.
 */
#include "charts/MAPTHUMBNAIL.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "charts/CChartControl.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UProfile.h"
#include "render/BEngine.h"
#include "ui/IBevel.h"
#include "ui/ICmpsitr.h"
#include "ui/IHandler.h"
#include "ui/IImgOvly.h"
#include "ui/ILayoutValues.h"
#include "world/SEnviroMgr.h"

namespace {

// Room for an area's four numbers as the layout gives them.
constexpr int AREA_TEXT_LENGTH = 80;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// West, north, east and south, separated by commas or blanks.
bool ReadEdges(const char* text, float edges[4])
{
    // "-10, 60, 5, 40" gives west -10, north 60, east 5 and south 40. A number that cannot be read
    // ends the work with the later edges untouched, and text after the fourth is ignored.
    const char* p = text;
    for (int i = 0; i < 4; ++i) {
        while (*p == ',' || *p == ' ' || *p == '\t')
            ++p;
        char* end = nullptr;
        edges[i] = std::strtof(p, &end);
        if (end == p)
            return false;
        p = end;
    }
    return true;
}

} // namespace

bool MapThumbnailArea::Contains(double lon, double lat) const
{
    // The south and west edges belong to the area, the north and east edges do not, so two areas
    // that share an edge never both hold a point on it.
    if (lat < fSouth || lat >= fNorth)
        return false;
    if (fWest <= fEast)
        return lon >= fWest && lon < fEast;
    // An area across the 180th meridian holds both ends.
    return lon >= fWest || lon < fEast;
}

double MapThumbnailArea::OffsetEast(double lon) const
{
    // With west 170 and east -170, longitude -175 gives -345, and adding 360 makes it 15 degrees.
    double offset = lon - fWest;
    if (fWest > fEast && offset < 0.0)
        offset += 360.0;
    return offset;
}

MAPTHUMBNAIL::MAPTHUMBNAIL(CChartControl* chart, UProfile& profile, const char* section, int32_t id)
    : IControl(id)
    , m_pChart(chart)
{
    GetLayoutInt(profile, section, "InsetX", &m_nInsetX, 0);
    GetLayoutInt(profile, section, "InsetY", &m_nInsetY, 0);
    GetLayoutInt(profile, section, "Priority", &m_nPriority, 2);
    // The upper limit is 126 because the indicator is drawn at m_nPriority + 1, which then reaches
    // 127 at most.
    m_nPriority = Clamp(m_nPriority, -128, 126);
    profile.GetColor(section, "Color", &m_cColor);
    profile.GetColor(section, "IndicatorColor", &m_cIndicator);

    // Areas are appended at the tail to keep their numbered order, which decides the choice where
    // they overlap: ShowAreaFor takes the first match.
    MapThumbnailArea** tail = &m_pAreas;
    for (int n = 1;; ++n) {
        char key[32], image[THUMBNAIL_NAME_LENGTH], area[AREA_TEXT_LENGTH];
        std::snprintf(key, sizeof key, "Thumbnail%d", n);
        // The first number without a picture name or an area ends the list, so a gap in the
        // numbering hides what follows. An unusable area is passed over and the reading goes on.
        if (!profile.GetString(section, key, image, "", sizeof image))
            break;
        std::snprintf(key, sizeof key, "Area%d", n);
        if (!profile.GetString(section, key, area, "", sizeof area))
            break;
        float edges[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
        const bool read = ReadEdges(area, edges);
        // An area the layout does not give as four finite edges, north of
        // its south, holds nothing; it is skipped rather than divided by.
        bool usable = read;
        // strtof accepts "nan" and "inf", and a NaN span would pass the <= 0 tests below, so the
        // edges are checked themselves.
        for (float e : edges)
            usable = usable && std::isfinite(e);
        MapThumbnailArea* record = new MapThumbnailArea;
        std::snprintf(record->szImage, sizeof record->szImage, "%s", image);
        record->fWest = edges[0];
        record->fNorth = edges[1];
        record->fEast = edges[2];
        record->fSouth = edges[3];
        record->fLonSpan = record->fEast - record->fWest;
        // West 170 and east -170 give -340, corrected to a span of 20 degrees.
        if (record->fWest > record->fEast)
            record->fLonSpan += 360.0f;
        record->fLatSpan = record->fNorth - record->fSouth;
        if (!usable || record->fLonSpan <= 0.0f || record->fLatSpan <= 0.0f) {
            LogPrintf(
                "MAPTHUMBNAIL %s: %s is no area (\"%s\"), skipped\n", section ? section : "", key, area);
            delete record;
            continue;
        }
        *tail = record;
        tail = &record->pNext;
        std::snprintf(key, sizeof key, "Bounds%d", n);
        GetLayoutRect(profile, section, key, &record->rBounds, 1.0f);
        std::snprintf(key, sizeof key, "UV%d", n);
        GetLayoutRect(profile, section, key, &record->rUV, 1.0f);
    }
}

MAPTHUMBNAIL::~MAPTHUMBNAIL()
{
    // The capture is given back while this object still exists, and only if this control is the
    // one that holds it.
    if (g_pCmpsitr && m_bDragging && g_pCmpsitr->GetCapturedControl() == this)
        g_pCmpsitr->ReleaseCapture();
    DeleteOverlays();
    m_pImage = nullptr;
    m_pIndicatorPass = nullptr;
    m_spImage.Release();
    while (m_pAreas) {
        MapThumbnailArea* next = m_pAreas->pNext;
        delete m_pAreas;
        m_pAreas = next;
    }
    // The chart is detached only if it still points here; a thumbnail that has already taken this
    // one's place stays.
    if (m_pChart && m_pChart->m_pThumbnail == this)
        m_pChart->SetThumbnail(nullptr);
}

void MAPTHUMBNAIL::GetBounds(URect& out)
{
    if (m_pImage)
        out = m_pImage->m_rBounds;
    else
        out.Set(0, 0, 0, 0);
}

void MAPTHUMBNAIL::DoSpare55() { }

// A position outside every area changes nothing: the earlier picture, centre and indicator stay.
void MAPTHUMBNAIL::ShowAreaFor(double lon, double lat, int32_t zoom)
{
    (void)zoom;
    MapThumbnailArea* area = m_pAreas;
    while (area && !area->Contains(lon, lat))
        area = area->pNext;
    if (!area)
        return;
    if (area != m_pCurrent) {
        // The load looks in the maps folder through the global current path, which is put back
        // before the result is tested so that a failed load leaves it unchanged too.
        const PPath saved = g_pathCurrent;
        if (g_pEnviroMgr)
            g_pathCurrent = g_pEnviroMgr->m_pathMaps;
        BImage* image
            = g_pEngine ? g_pEngine->LoadImage(nullptr, area->szImage, INTERFACE, 0, 0, 0) : nullptr;
        g_pathCurrent = saved;
        if (!image) {
            // A missing overview leaves the one shown before.
            LogPrintf("MAPTHUMBNAIL: no overview image \"%s\"\n", area->szImage);
            return;
        }
        if (pMyHandler)
            pMyHandler->SelectLayer();
        // The layout gives rUV in picture pixels, while the overlay is given fractions of the
        // picture's size.
        const float w = image->m_nWidth > 0 ? (float)image->m_nWidth : 1.0f;
        const float h = image->m_nHeight > 0 ? (float)image->m_nHeight : 1.0f;
        const float u0 = area->rUV.left / w, v0 = area->rUV.top / h;
        const float u1 = area->rUV.right / w, v1 = area->rUV.bottom / h;
        // The first picture creates both overlays, with the indicator's pass one priority higher
        // so that DoDrawPrim can tell it apart. Later pictures reuse the pair and change its image
        // and bounds.
        if (!m_pImage) {
            m_pImage
                = new IImgOvly(area->rBounds, image, m_nPriority, false, &m_cColor, this, u0, v0, u1, v1);
            if (g_pCmpsitr)
                g_pCmpsitr->AddOverlay(m_pImage);
            AddOverlay(m_pImage);
            m_pImage->Show(true);
            m_pIndicatorPass = new IPrimOvly(area->rBounds, m_nPriority + 1, nullptr, this);
            if (g_pCmpsitr)
                g_pCmpsitr->AddOverlay(m_pIndicatorPass);
            AddOverlay(m_pIndicatorPass);
        } else {
            m_pImage->SetImageState(image, u0, v0, u1, v1);
            m_pImage->SetBounds(area->rBounds);
            if (m_pIndicatorPass)
                m_pIndicatorPass->SetBounds(area->rBounds);
        }
        // Taken after the overlay has changed over, so the old picture is held for as long as the
        // overlay uses it.
        m_spImage = image;
    }
    m_rThumb = m_pImage->m_rBounds;
    m_rThumb.Deflate(m_nInsetX, m_nInsetY);
    m_dCentreLon = lon;
    m_dCentreLat = lat;
    // Must be set before UpdateIndicatorSize, which scales by the current area's spans.
    m_pCurrent = area;
    UpdateIndicatorSize();
}

void MAPTHUMBNAIL::UpdateIndicatorSize()
{
    if (!m_pCurrent || !m_pChart)
        return;
    float north = 0.0f, west = 0.0f, south = 0.0f, east = 0.0f;
    m_pChart->GetVisibleBounds(north, west, south, east);
    // A view from 175 to -175 gives -350, corrected to 10 degrees. On a thumb 200 pixels wide over
    // a 40-degree area, that makes an indicator 50 pixels wide.
    float lonSpan = east - west;
    if (west > east)
        lonSpan += 360.0f;
    const float latSpan = north - south;
    m_nIndicatorWidth = (int32_t)std::trunc(m_rThumb.Width() * lonSpan / m_pCurrent->fLonSpan);
    m_nIndicatorHeight = (int32_t)std::trunc(m_rThumb.Height() * latSpan / m_pCurrent->fLatSpan);
    SetIndicator(m_dCentreLon, m_dCentreLat);
}

void MAPTHUMBNAIL::SetIndicator(double lon, double lat)
{
    // During a drag not even the stored centre changes, so a chart update cannot pull the
    // indicator from under the mouse.
    if (m_bDragging)
        return;
    m_dCentreLon = lon;
    m_dCentreLat = lat;
    if (!m_pCurrent)
        return;
    const double offset = m_pCurrent->OffsetEast(lon);
    // With the thumb's left at 10, a width of 200 and an area of 40 degrees from -20, longitude 0
    // lies 20 degrees in, giving 10 + 100 = 110. Rows count down from the north edge.
    m_ptIndicator.x = m_rThumb.left + (int32_t)std::trunc(m_rThumb.Width() * offset / m_pCurrent->fLonSpan);
    m_ptIndicator.y = m_rThumb.top
        + (int32_t)std::trunc(m_rThumb.Height() * (m_pCurrent->fNorth - lat) / m_pCurrent->fLatSpan);
    m_bIndicatorVisible = m_rThumb.Contains(m_ptIndicator);
}

void MAPTHUMBNAIL::MoveIndicatorTo(const UPoint& pt)
{
    // A point outside the thumb is ignored, so the indicator waits at the last point inside it.
    if (!m_rThumb.Contains(pt))
        return;
    m_ptIndicator = pt;
    m_bIndicatorVisible = true;
    if (m_pImage)
        m_pImage->Refresh(true);
}

void MAPTHUMBNAIL::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)shift;
    (void)ctrl;
    if (!m_pImage || overlay != m_pImage)
        return;
    if (g_pCmpsitr)
        g_pCmpsitr->CaptureControl(this);
    // A press on the picture's inset margin starts the drag as well, though MoveIndicatorTo leaves
    // the indicator where it was.
    m_bDragging = true;
    MoveIndicatorTo(pt);
    LogPrintf("ThumbMouse: %d %d (%d %d %d %d)\n", m_ptIndicator.x, m_ptIndicator.y, m_rThumb.left,
        m_rThumb.top, m_rThumb.right, m_rThumb.bottom);
}

bool MAPTHUMBNAIL::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)overlay;
    (void)inside;
    (void)shift;
    (void)ctrl;
    if (!m_bDragging)
        return false;
    MoveIndicatorTo(pt);
    return true;
}

void MAPTHUMBNAIL::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay;
    (void)shift;
    (void)ctrl;
    if (!m_bDragging)
        return;
    MoveIndicatorTo(pt);
    // Ended before SetCentre is called, so that SetIndicator works again if the chart answers with
    // a new position.
    m_bDragging = false;
    if (g_pCmpsitr)
        g_pCmpsitr->ReleaseCapture();
    if (!m_pCurrent)
        return;
    // The inverse of SetIndicator, worked from m_ptIndicator and not from pt, which may lie
    // outside. A thumb without size yields the area's north-west corner.
    double lon = m_pCurrent->fWest, lat = m_pCurrent->fNorth;
    if (m_rThumb.Width() > 0 && m_rThumb.Height() > 0) {
        lon = m_pCurrent->fWest
            + (double)(m_ptIndicator.x - m_rThumb.left) * m_pCurrent->fLonSpan / m_rThumb.Width();
        lat = m_pCurrent->fNorth
            - (double)(m_ptIndicator.y - m_rThumb.top) * m_pCurrent->fLatSpan / m_rThumb.Height();
    }
    // An area across the 180th meridian can run past it: 150 pixels into a 200-pixel thumb over 40
    // degrees from 170 gives 200, which becomes -160.
    if (lon > 180.0)
        lon -= 360.0;
    else if (lon < -180.0)
        lon += 360.0;
    if (m_pChart)
        m_pChart->SetCentre(lon, lat);
}

void MAPTHUMBNAIL::DoDrawPrim(int32_t priority)
{
    if (priority != m_nPriority + 1 || !m_bIndicatorVisible || !m_pImage || !m_pImage->IsVisible()
        || !g_pEngine)
        return;
    DrawIndicator();
}

void MAPTHUMBNAIL::DrawIndicator()
{
    const URect& t = m_rThumb;
    // Right and bottom are exclusive here, hence the - 1. A side that would fall outside the thumb
    // is drawn along its border.
    auto cx = [&t](int32_t x) { return Clamp(x, t.left, t.right - 1); };
    auto cy = [&t](int32_t y) { return Clamp(y, t.top, t.bottom - 1); };
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->SetAlphaBlendEnable(false);
    const int32_t x = m_ptIndicator.x, y = m_ptIndicator.y;
    // Width 50 at x 110 runs from 85 to 134. The fifth vertex repeats the first to close the
    // outline.
    if (m_nIndicatorWidth > 2 && m_nIndicatorHeight > 2) {
        const int32_t left = x - m_nIndicatorWidth / 2, top = y - m_nIndicatorHeight / 2;
        const int32_t l = cx(left), tp = cy(top);
        const int32_t r = cx(left + m_nIndicatorWidth - 1), b = cy(top + m_nIndicatorHeight - 1);
        g_pEngine->BeginLineStrip();
        g_pEngine->SetColor(&m_cIndicator);
        g_pEngine->AddVertex(l, tp, 0.0f, 0.0f);
        g_pEngine->AddVertex(r, tp, 0.0f, 0.0f);
        g_pEngine->AddVertex(r, b, 0.0f, 0.0f);
        g_pEngine->AddVertex(l, b, 0.0f, 0.0f);
        g_pEngine->AddVertex(l, tp, 0.0f, 0.0f);
        g_pEngine->EndPrimitive();
        return;
    }
    // A view of two pixels or less either way is too small for an outline, so a cross with arms of
    // three pixels marks the centre.
    g_pEngine->BeginLineList();
    g_pEngine->SetColor(&m_cIndicator);
    g_pEngine->AddVertex(cx(x), cy(y - 3), 0.0f, 0.0f);
    g_pEngine->AddVertex(cx(x), cy(y + 3), 0.0f, 0.0f);
    g_pEngine->AddVertex(cx(x - 3), cy(y), 0.0f, 0.0f);
    g_pEngine->AddVertex(cx(x + 3), cy(y), 0.0f, 0.0f);
    g_pEngine->EndPrimitive();
}
