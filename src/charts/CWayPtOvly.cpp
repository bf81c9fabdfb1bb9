/*
 * Draws a numbered course marker and holds the icon image, texture coordinates, label font and
 * label colour that the markers share. LoadIcons has to come before the first Draw, which uses the
 * shared image as it finds it. SetNumber measures the label with the font of that moment, so the
 * style should be set before markers are made or renumbered. Draw works from the top left of
 * m_rBounds and adds the leg's range and bearing when the marker is highlighted and a
 * CChartControl owns it.
 */
#include "charts/CWayPtOvly.h"

#include <cstdio>

#include "charts/CChartControl.h"
#include "engine/PLog.h"
#include "render/BEngine.h"
#include "render/BFontTable.h"
#include "ui/IInterfaceArt.h"

namespace {

const UColor kMarkedIconColor(255, 226, 76, 255);
const UColor kPlainIconColor(255, 255, 255, 255);

// An image with no width or height counts as one pixel, which avoids a division by zero.
void SetUV(float* uv, float left, float top, float right, float bottom, const BImage* image)
{
    const float w = image->m_nWidth > 0 ? (float)image->m_nWidth : 1.0f;
    const float h = image->m_nHeight > 0 ? (float)image->m_nHeight : 1.0f;
    uv[0] = left / w;
    uv[1] = top / h;
    uv[2] = right / w;
    uv[3] = bottom / h;
}

// The label font, the engine's standard one until a chart names its own.
int32_t LabelFont()
{
    return CWayPtOvly::c_nLabelFont >= 0 ? CWayPtOvly::c_nLabelFont : g_nStdFont;
}

} // namespace

TPtr<BImage> CWayPtOvly::c_spIcons;
// The halves match a 22 by 11 image, where 11 / 22 gives 0.5; LoadIcons works them out again from
// the real size.
float CWayPtOvly::c_afNormalUV[4] = { 0.5f, 0.0f, 1.0f, 1.0f };
float CWayPtOvly::c_afSelectedUV[4] = { 0.0f, 0.0f, 0.5f, 1.0f };
int32_t CWayPtOvly::c_nLabelFont = -1;
UColor CWayPtOvly::c_cLabelColor(255, 255, 0, 255);

CWayPtOvly::CWayPtOvly(int32_t number, double lon, double lat, int32_t priority)
    : CMapOverlay(7, 7, priority, lon, lat)
{
    SetOffset(-5, -5);
    m_nNumber = number;
    m_nFlags |= MAP_OVERLAY_MARKED;
    SetNumber(number);
}

CWayPtOvly::~CWayPtOvly() = default;

void CWayPtOvly::SetNumber(int32_t number)
{
    m_nNumber = number;
    std::snprintf(m_szLabel, sizeof m_szLabel, "%d", number);
    const int32_t width = g_pEngine ? g_pEngine->GetTextWidth(m_szLabel, LabelFont()) : 0;
    // Twelve is the 11-pixel icon and a pixel of gap, the same 12 at which Draw starts the number:
    // a label 14 pixels wide gives 26 by 11.
    Resize(width + 12, WAYPOINT_ICON_SIZE);
}

void CWayPtOvly::LoadIcons()
{
    if (!c_spIcons && g_pEngine) {
        BImage* image = g_pEngine->LoadImage(nullptr, "WayPtIcons", INTERFACE_MASKED, 0, 0, 0);
        if (!image)
            image = LoadInterfaceImage("WayPtIcons", INTERFACE_MASKED, 0);
        c_spIcons = image;
    }
    if (!c_spIcons)
        FatalError(-1, "c_spIcons == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    const BImage* image = c_spIcons.Get();
    SetUV(c_afNormalUV, 11.0f, 0.0f, 22.0f, 11.0f, image);
    SetUV(c_afSelectedUV, 0.0f, 0.0f, 11.0f, 11.0f, image);
}

void CWayPtOvly::ReleaseIcons()
{
    c_spIcons.Release();
}

void CWayPtOvly::SetLabelStyle(const char* font, UColor color)
{
    int32_t id = g_pEngine && font ? g_pEngine->LoadFont(font) : -1;
    if (id == -1)
        id = g_nStdFont;
    c_nLabelFont = id;
    c_cLabelColor = color;
}

void CWayPtOvly::ResetStyle()
{
    ReleaseIcons();
    c_nLabelFont = -1;
    c_cLabelColor = UColor(255, 255, 0, 255);
}

void CWayPtOvly::Draw(const URect& clip)
{
    (void)clip;
    if (!g_pEngine)
        return;
    const int32_t left = m_rBounds.left, top = m_rBounds.top;
    URect icon;
    icon.Set(left, top, left + WAYPOINT_ICON_SIZE, top + WAYPOINT_ICON_SIZE);
    // Highlight chooses the picture and the mark chooses the colour, independently of each other.
    const float* uv = IsHighlighted() ? c_afSelectedUV : c_afNormalUV;
    const UColor& iconColor = IsMarked() ? kMarkedIconColor : kPlainIconColor;
    g_pEngine->DrawTexturedRect(&icon, &iconColor, c_spIcons.Get(), uv[0], uv[1], uv[2], uv[3], false);

    const UColor textColor = IsMarked() ? c_cLabelColor : iconColor;
    g_pEngine->DrawText(m_szLabel, UPoint { left + 12, top + 1 }, textColor, LabelFont());

    CChartControl* chart = dynamic_cast<CChartControl*>(m_pOwner);
    if (!IsHighlighted() || !chart)
        return;
    char text[64] = { 0 };
    chart->FormatRange(m_fLegRange, text);
    g_pEngine->DrawText(text, UPoint { left, top + 14 }, c_cLabelColor, LabelFont());
    // Cleared so that the range cannot show again as the bearing should nothing be written.
    text[0] = '\0';
    chart->FormatBearing(m_fLegBearing, text);
    const int32_t lineHeight = g_pEngine->GetFontHeight(LabelFont());
    g_pEngine->DrawText(text, UPoint { left, top + 14 + lineHeight }, c_cLabelColor, LabelFont());
}
