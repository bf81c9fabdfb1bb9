// The chart control's own drawing passes: graticule, scale bar and the
// measuring line.
#include "charts/CChartControl.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "charts/CChartOvly.h"
#include "render/BEngine.h"

namespace {

// Pairs a bar's length on screen with the number printed at its right end. Both come straight from
// the table and not from m_fK, so a change to the zoom factors needs a matching change in these
// rows.
struct ScaleBarRow
{
    int32_t length; // pixels
    float value;
};

// One row per zoom level; SetZoom keeps the level within these.
const ScaleBarRow kScaleBar[12]
    = { { 100, 1000.0f }, { 100, 500.0f }, { 100, 250.0f }, { 100, 125.0f }, { 100, 50.0f }, { 100, 25.0f },
          { 120, 15.0f }, { 128, 8.0f }, { 128, 4.0f }, { 128, 2.0f }, { 128, 1.0f }, { 128, 0.5f } };

// Half the text width is taken off x in whole pixels, so an odd width sits half a pixel off
// centre.
void DrawCentred(const char* text, int32_t x, int32_t top, UColor color, int32_t font)
{
    const int32_t width = g_pEngine->GetTextWidth(text, font);
    g_pEngine->DrawText(text, UPoint { x - width / 2, top }, color, font);
}

} // namespace

// The level picks the row: zoom 9 gives a bar of 128 pixels labelled "2.0". The level is clamped
// again here because it indexes a fixed array of twelve rows.
void CChartControl::DrawScaleBar()
{
    int32_t level = m_nZoom;
    if (level < 0)
        level = 0;
    if (level > 11)
        level = 11;
    const ScaleBarRow& row = kScaleBar[level];
    const int32_t y = m_ptScaleAnchor.y - m_nMarginY;
    // x is the bar's left end on either side. Anchored right at 800 with a margin of 10 and a
    // length of 128, it starts at 662 and ends at 790.
    const int32_t x
        = m_bScaleRight ? m_ptScaleAnchor.x - (m_nMarginX + row.length) : m_ptScaleAnchor.x + m_nMarginX;
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->BeginLineStrip();
    g_pEngine->SetColor(&m_cScaleLine);
    g_pEngine->AddVertex(x, y + 3, 0.0f, 0.0f);
    g_pEngine->AddVertex(x, y, 0.0f, 0.0f);
    g_pEngine->AddVertex(x + row.length, y, 0.0f, 0.0f);
    g_pEngine->AddVertex(x + row.length, y + 3, 0.0f, 0.0f);
    g_pEngine->EndPrimitive();
    char value[32];
    std::snprintf(value, sizeof value, "%1.1f", row.value);
    DrawCentred("0", x, y + 5, m_cScaleText, m_nLabelFont);
    DrawCentred(value, x + row.length, y + 5, m_cScaleText, m_nLabelFont);
}

void CChartControl::DrawGraticule()
{
    const URect& area = m_rChart;
    // With a factor of 0 each line would land on the centre pixel and the loops would run to their
    // bound.
    if (m_fK <= 0.0f)
        return;
    URect labels = area;
    labels.Deflate(m_nMarginX, m_nMarginY);
    const double step = m_nZoom < 4 ? 5.0 : 1.0;
    double lon = 0.0, lat = 0.0;
    ScreenToGeo(UPoint { area.left, area.top }, lon, lat);
    // floor rounds west for negative values too: -7.3 with a step of 5 gives -10. The first
    // meridian is thus on or left of the edge, and the loop skips it if it falls outside.
    const double firstMeridian = std::floor(lon / step) * step;
    // Rounding down moves south, into the view, so the parallels are walked downwards from here.
    const double firstParallel = std::floor(lat / step) * step;
    const int32_t fontHeight = g_pEngine->GetFontHeight(m_nLabelFont);

    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->SetAlphaBlendEnable(m_cGridLine.GetAlpha() < 255);
    g_pEngine->SetBlendMode(4, 5);
    char text[32];
    // A view is at most a few thousand pixels wide; the bound only guards
    // against a factor gone wrong.
    for (int n = 0; n < 4096; ++n) {
        const double meridian = firstMeridian + n * step;
        const int32_t x = m_nCentreX + (int32_t)std::trunc((meridian - m_dCentreLon) * m_fK);
        if (x > area.right)
            break;
        if (x < area.left)
            continue;
        g_pEngine->BeginLineList();
        g_pEngine->SetColor(&m_cGridLine);
        g_pEngine->AddVertex(x, area.top, 0.0f, 0.0f);
        g_pEngine->AddVertex(x, area.bottom, 0.0f, 0.0f);
        g_pEngine->EndPrimitive();
        const long whole = std::lround(meridian);
        std::snprintf(text, sizeof text, "%d %c", (int)std::labs(whole), whole >= 0 ? 'E' : 'W');
        const int32_t width = g_pEngine->GetTextWidth(text, m_nLabelFont);
        // A label that would cross the inner right edge moves to the left of its line: with the
        // edge at 780 and a width of 30, a line at 750 puts its text at 718.
        const int32_t tx = x + 2 + width > labels.right ? x - 2 - width : x + 2;
        g_pEngine->DrawText(text, UPoint { tx, labels.top + 2 }, m_cGridLabel, m_nLabelFont);
    }
    for (int n = 0; n < 4096; ++n) {
        const double parallel = firstParallel - n * step;
        // The difference is reversed against the meridians because y grows southwards.
        const int32_t y = m_nCentreY + (int32_t)std::trunc((m_dCentreLat - parallel) * m_fK);
        if (y > area.bottom)
            break;
        if (y < area.top)
            continue;
        g_pEngine->BeginLineList();
        g_pEngine->SetColor(&m_cGridLine);
        g_pEngine->AddVertex(area.left, y, 0.0f, 0.0f);
        g_pEngine->AddVertex(area.right, y, 0.0f, 0.0f);
        g_pEngine->EndPrimitive();
        const long whole = std::lround(parallel);
        std::snprintf(text, sizeof text, "%d %c", (int)std::labs(whole), whole >= 0 ? 'N' : 'S');
        const int32_t ty = y + 2 + fontHeight > labels.bottom ? y - 2 - fontHeight : y + 2;
        g_pEngine->DrawText(text, UPoint { labels.left + 2, ty }, m_cGridLabel, m_nLabelFont);
    }
    // Blending is switched off again so that later passes do not inherit it.
    g_pEngine->SetAlphaBlendEnable(false);
}

// Joins two stored screen points without looking at m_bMeasuring, so the caller decides whether
// there is a line to draw.
void CChartControl::DrawMeasureLine()
{
    g_pEngine->SetTexture(nullptr, 0);
    g_pEngine->SetEdgeAntialias(true);
    g_pEngine->BeginLineList();
    g_pEngine->SetColor(&m_cMeasureLine);
    g_pEngine->AddVertex(m_ptPress.x, m_ptPress.y, 0.0f, 0.0f);
    g_pEngine->AddVertex(m_ptMeasure.x, m_ptMeasure.y, 0.0f, 0.0f);
    g_pEngine->EndPrimitive();
    g_pEngine->SetEdgeAntialias(false);
}
