/*
 * Runs the front end's map on top of CChartView: icons in one chain for each kind, bases read from
 * a settings file, and the naval grid in display mode 2. AddIcon puts an icon in its chain, the
 * compositor and this control, and ClearChain undoes all three and deletes it, so the control owns
 * the icons it is given. Refresh places the icons again and hides those whose point is off the
 * chart. A press on the map is reported to g_pTopHandler with the icon that was hit.
 */
#include "shell/CMapControl.h"

#include "campaign/CCamDB.h"
#include "charts/CNavalGrid.h"
#include "engine/PPath.h"
#include "engine/RMatrix4.h"
#include "engine/UFileProfile.h"
#include "render/BEngine.h"
#include "shell/CKV2MapIcon.h"
#include "ui/ICmpsitr.h"
#include "ui/IHandler.h"
#include "world/SEnviroMgr.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

using kvshell::CKV2MapIcon;

namespace {

constexpr int32_t ICON_PRIORITY = 2;
// Far more bases than any file holds: the sections stop before.
constexpr int32_t BASE_LIMIT = 1000;

// Case does not matter, and a word other than NEUTRAL or AXIS counts as allied.
int32_t SideOfAlignment(const char* alignment)
{
    if (strcasecmp(alignment, "NEUTRAL") == 0)
        return CKV2MapIcon::SIDE_NEUTRAL;
    if (strcasecmp(alignment, "AXIS") == 0)
        return CKV2MapIcon::SIDE_AXIS;
    return CKV2MapIcon::SIDE_ALLIED;
}

} // namespace

CMapControl::CMapControl(UProfile& profile, const char* section, const UPoint& origin, int32_t id)
    : CChartView(profile, section, origin, id)
{
    // The grid is global, so a new control replaces whatever grid was there; deleting null does
    // nothing.
    delete g_pNavalGrid;
    g_pNavalGrid = new CNavalGrid();
    // The centre is shared by the overlays and has to be set before LoadBases, since AddIcon
    // places each base at once.
    CMapOverlay::SetScreenCentre(m_nCentreX, m_nCentreY, GetRadiusSquared());
    LoadBases();
}

CMapControl::~CMapControl()
{
    for (int32_t kind = CKV2MapIcon::KIND_BASE; kind <= CKV2MapIcon::KIND_MARKER; ++kind)
        ClearChain(kind);
    delete g_pNavalGrid;
    g_pNavalGrid = nullptr;
}

// Returns a reference so that AddIcon and ClearChain can change the head itself. Kinds 1 to 4 map
// to indexes 0 to 3, and an unknown kind falls to the markers, whereas GetChain answers null for
// it.
CKV2MapIcon*& CMapControl::Chain(int32_t kind)
{
    if (kind < CKV2MapIcon::KIND_BASE || kind > CKV2MapIcon::KIND_MARKER)
        kind = CKV2MapIcon::KIND_MARKER;
    return m_apChains[kind - 1];
}

CKV2MapIcon* CMapControl::GetChain(int32_t kind) const
{
    if (kind < CKV2MapIcon::KIND_BASE || kind > CKV2MapIcon::KIND_MARKER)
        return nullptr;
    return m_apChains[kind - 1];
}

int32_t CMapControl::CountIcons(int32_t kind) const
{
    int32_t count = 0;
    for (CKV2MapIcon* icon = GetChain(kind); icon != nullptr; icon = icon->GetNextIcon())
        ++count;
    return count;
}

void CMapControl::SetDisplayMode(int32_t mode)
{
    m_nDisplayMode = mode;
    // Follows m_nDisplayMode, so the mode has to be changed through here to keep the two in step.
    m_bModeOne = mode == 1;
}

void CMapControl::ZoomIn()
{
    if (m_nZoom >= m_nMaxZoom)
        return;
    SetZoom(m_nZoom + 1);
}

void CMapControl::ZoomOut()
{
    if (m_nZoom <= m_nMinZoom)
        return;
    SetZoom(m_nZoom - 1);
}

// Takes over the icon: it must come from new, must not be in a chain already, and is deleted by
// ClearChain. Null is ignored.
void CMapControl::AddIcon(CKV2MapIcon* icon)
{
    if (icon == nullptr)
        return;
    CKV2MapIcon*& head = Chain(icon->GetKind());
    if (head == nullptr) {
        head = icon;
        icon->m_pNextIcon = nullptr;
    } else
        head->Append(icon);
    if (pMyHandler != nullptr)
        pMyHandler->SelectLayer();
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(icon);
    AddOverlay(icon);
    icon->Place();
}

CKV2MapIcon* CMapControl::FindIcon(CKV2MapIcon* icon) const
{
    // The argument is only compared, never dereferenced, and null gives null. DoLButtonDown relies
    // on this when the press did not hit an icon.
    for (CKV2MapIcon* head : m_apChains)
        for (CKV2MapIcon* i = head; i != nullptr; i = i->GetNextIcon())
            if (i == icon)
                return i;
    return nullptr;
}

CKV2MapIcon* CMapControl::AddUnitIcon(const char* name, uint32_t typeCode, int32_t side, float lon, float lat)
{
    auto* icon = new CKV2MapIcon(CKV2MapIcon::KIND_UNIT, ICON_PRIORITY, name, side, lon, lat);
    // Set before AddIcon, because the picture depends on the code and the icon can be drawn once
    // it is registered.
    icon->m_uTypeCode = typeCode;
    AddIcon(icon);
    return icon;
}

CKV2MapIcon* CMapControl::AddNumberedMarker(float lon, float lat)
{
    char label[16];
    // Raised before use, and ClearMarkers does not reset it, so markers added after a clear carry
    // the numbering on.
    std::snprintf(label, sizeof label, "%d", ++m_nMarkerCnt);
    auto* icon = new CKV2MapIcon(
        CKV2MapIcon::KIND_MARKER, ICON_PRIORITY, label, CKV2MapIcon::SIDE_NEUTRAL, lon, lat);
    AddIcon(icon);
    return icon;
}

void CMapControl::AddHistoryIcons()
{
    if (g_pCamDB == nullptr)
        return;
    for (int i = 0; i < g_pCamDB->GetHistoryCount(); ++i) {
        const CCamHistoryEntry* entry = g_pCamDB->GetEntry(i);
        if (entry == nullptr)
            continue;
        for (const CCamUnitStatus& unit : entry->m_aUnits) {
            if ((unit.m_nFlags & 1) == 0)
                continue;
            float lon = 0.0f, lat = 0.0f;
            // The position fields hold the bits of a float; copying the bytes keeps them, where a
            // cast could convert the number instead.
            std::memcpy(&lon, &unit.m_aPosition[0], sizeof lon);
            std::memcpy(&lat, &unit.m_aPosition[1], sizeof lat);
            // A career file's position may be anything: it is placed only
            // when it is one.
            if (!std::isfinite(lon) || !std::isfinite(lat) || std::fabs(lon) > 360.0f
                || std::fabs(lat) > 90.0f)
                continue;
            // The stored name may fill its field without a terminator, so the copy has one byte
            // more and always ends in one.
            char name[sizeof unit.m_szName + 1];
            std::memcpy(name, unit.m_szName, sizeof unit.m_szName);
            name[sizeof unit.m_szName] = '\0';
            // The axis bit wins over the neutral one: flags 13 (1 + 4 + 8) give axis, 9 gives
            // neutral and 1 gives allied.
            const int32_t side = (unit.m_nFlags & 4) != 0 ? CKV2MapIcon::SIDE_AXIS
                : (unit.m_nFlags & 8) != 0                ? CKV2MapIcon::SIDE_NEUTRAL
                                                          : CKV2MapIcon::SIDE_ALLIED;
            auto* icon = new CKV2MapIcon(CKV2MapIcon::KIND_HISTORY, ICON_PRIORITY, name, side, lon, lat);
            icon->m_uTypeCode = static_cast<uint32_t>(unit.m_nValueB);
            // The scenario is the index into the history, counted from 0; the history number
            // counts the same entries from 1.
            icon->m_nScenario = i;
            icon->m_nHistoryNumber = i + 1;
            AddIcon(icon);
        }
    }
}

void CMapControl::ClearChain(int32_t kind)
{
    CKV2MapIcon*& head = Chain(kind);
    while (head != nullptr) {
        CKV2MapIcon* icon = head;
        // The head moves on before the icon is deleted, as the link lies inside the icon. Being a
        // reference, it also leaves the control's own chain pointer null at the end.
        head = icon->GetNextIcon();
        icon->m_pNextIcon = nullptr;
        // The icon leaves both overlay lists before it is deleted, otherwise they would keep a
        // pointer to freed memory.
        RemoveOverlay(icon);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->RemoveOverlay(icon);
        delete icon;
    }
}

void CMapControl::ClearBases()
{
    ClearChain(CKV2MapIcon::KIND_BASE);
}

void CMapControl::ClearUnitIcons()
{
    ClearChain(CKV2MapIcon::KIND_UNIT);
}

void CMapControl::ClearMarkers()
{
    ClearChain(CKV2MapIcon::KIND_MARKER);
}

void CMapControl::LoadBases()
{
    // Clearing first keeps a second load from doubling the bases; it also means that a missing
    // file leaves the map without any.
    ClearBases();
    PPath common(g_pathHome);
    common.ToParent();
    common.ToSubFolder("Common");
    UFileProfile bases(common, "Bases.ini");
    if (!bases.Exists() || !bases.Open())
        return;
    int32_t date = 19400301;
    if (g_pEnviroMgr != nullptr) {
        const SDateTime& d = g_pEnviroMgr->m_dateCurrent;
        // Year, month and day become one decimal number that sorts by time: 1 March 1940 gives
        // (1940 * 100 + 3) * 100 + 1 = 19400301, the same form as the fallback above.
        date = (d.m_nYear * 100 + d.m_nMonth) * 100 + d.m_nDay;
    }
    // The date has to be defined before the preprocessing, which writes its result to ~Bases.ini;
    // the marks are read from that copy and not from Bases.ini.
    bases.DefineInt("date", date);
    bases.WritePreprocessed(common, "~Bases.ini");
    bases.Close();
    UFileProfile expanded(common, "~Bases.ini");
    if (!expanded.Open())
        return;
    std::vector<SBaseMark> marks;
    ReadBaseMarks(expanded, marks);
    for (const SBaseMark& mark : marks) {
        auto* icon = new CKV2MapIcon(
            CKV2MapIcon::KIND_BASE, ICON_PRIORITY, mark.name, mark.side, mark.lon, mark.lat);
        icon->m_bNameLeft = mark.nameLeft;
        AddIcon(icon);
    }
    expanded.Close();
}

void CMapControl::ReadBaseMarks(UProfile& profile, std::vector<SBaseMark>& out)
{
    out.clear();
    // The sections count up from BASE1 and the first one without a name ends the list, so with
    // BASE1, BASE2 and BASE4 only two bases are read.
    for (int32_t n = 1; n < BASE_LIMIT; ++n) {
        char section[32], alignment[32];
        SBaseMark mark {};
        std::snprintf(section, sizeof section, "BASE%d", n);
        profile.GetString(section, "Name", mark.name, "", sizeof mark.name);
        if (mark.name[0] == '\0')
            break;
        profile.GetFloatPair(section, "Location", &mark.lon, &mark.lat, 1.0f);
        // One bad coordinate resets both, so a mark never mixes a read value with a replaced one.
        if (!std::isfinite(mark.lon) || !std::isfinite(mark.lat))
            mark.lon = mark.lat = 0.0f;
        profile.GetString(section, "Alignment", alignment, "ALLIED", sizeof alignment);
        mark.side = SideOfAlignment(alignment);
        profile.GetBool(section, "NameLeft", &mark.nameLeft, false);
        out.push_back(mark);
    }
}

bool CMapControl::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    // True means the key was used. Other keys are refused here without asking CChartView, which
    // sees only a Tab pressed while there is no handler to move the focus.
    switch (key) {
    case KEY_PAGE_UP:
        ZoomIn();
        return true;
    case KEY_PAGE_DOWN:
        ZoomOut();
        return true;
    case KEY_TAB:
        if (pMyHandler != nullptr) {
            if (shift)
                pMyHandler->FocusPrevControl();
            else
                pMyHandler->FocusNextControl();
            return true;
        }
        return CChartView::DoKeyDown(key, shift, ctrl);
    default:
        return false;
    }
}

void CMapControl::DoUpdate()
{
    // A label id of 0 means there is no label to fill. The text is renewed on each update, so it
    // follows the pointer.
    if (g_pNavalGrid != nullptr && m_nDisplayMode == 2 && m_nGridLabel != 0 && pMyHandler != nullptr)
        pMyHandler->SetOverlayText(m_nGridLabel, g_pNavalGrid->GetGridSquare(m_dPointerLon, m_dPointerLat));
    CChartView::DoUpdate();
}

void CMapControl::DoDrawPrim(int32_t pass)
{
    // In display mode 2 the naval grid takes the place of the chart's own graticule: the branch
    // returns without calling the base class. Other passes and modes go to CChartView.
    if (pass == CHART_PASS_GRATICULE && m_nDisplayMode == 2 && g_pNavalGrid != nullptr && g_pEngine != nullptr
        && m_fK > 0.0f) {
        float north = 0.0f, west = 0.0f, south = 0.0f, east = 0.0f;
        GetVisibleBounds(north, west, south, east);
        // The grid's squares run on past the chart's edge: they are drawn
        // in a viewport of the chart alone, in its own pixels.
        const URect& chart = GetChartRect();
        // A copy and not a reference, since setting the chart's viewport below changes the
        // engine's, and this value has to put it back.
        const URect screen = g_pEngine->m_rViewport;
        RMatrix4 m;
        // Moves the centre of the view to the origin, scales degrees to pixels, then moves to the
        // centre in the chart's own pixels. The y scale is negative because latitude grows upwards
        // and pixels downwards. With the chart's left edge at 40 and the centre at x 300, the
        // centre lands on 260.
        m.Translate(-(float)m_dCentreLon, -(float)m_dCentreLat, 0.0f);
        m.Scale(RVector3(m_fK, -m_fK, 1.0f));
        m.Translate((float)(m_nCentreX - chart.left), (float)(m_nCentreY - chart.top), 0.0f);
        g_pEngine->PushTransforms();
        g_pEngine->SetViewport2D(chart);
        g_pEngine->SetWorldMatrix(m);
        g_pNavalGrid->DrawLines(west, north, east, south);
        // The lines are drawn in degrees through the matrix. The labels get it as an argument and
        // are drawn with the identity instead, as text under it would be scaled and turned upside
        // down.
        g_pEngine->SetWorldMatrix(RMatrix4());
        g_pNavalGrid->DrawLabels(west, north, east, south, m);
        g_pEngine->SetViewport2D(screen);
        g_pEngine->PopTransforms();
        return;
    }
    CChartView::DoDrawPrim(pass);
}

void CMapControl::Refresh()
{
    CChartView::Refresh();
    const URect& chart = GetChartRect();
    for (CKV2MapIcon* head : m_apChains)
        for (CKV2MapIcon* icon = head; icon != nullptr; icon = icon->GetNextIcon()) {
            // The point has to be worked out before the test below reads it.
            icon->Place();
            const UPoint p = icon->GetScreenPosition();
            // The icon's point decides, not its picture, so a picture may reach over the edge.
            // Right and bottom are outside: with a right edge of 400, a point at 399 shows and one
            // at 400 does not.
            icon->Show(p.x >= chart.left && p.x < chart.right && p.y >= chart.top && p.y < chart.bottom);
        }
}

void CMapControl::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    // Null when the press hit no icon. The message is sent all the same, with 0 in place of the
    // icon, so its receiver has to accept that.
    auto* icon = dynamic_cast<CKV2MapIcon*>(overlay);
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoMessage(reinterpret_cast<intptr_t>(this), MSG_ICON_PRESSED,
            reinterpret_cast<intptr_t>(FindIcon(icon)), 0);
    CChartView::DoLButtonDown(overlay, pt, shift, ctrl);
}

void CMapControl::OnMeasure(bool, const UPoint&, float, float) { }
