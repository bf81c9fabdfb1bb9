/*
 * Shows what lies under the chart's pointer and turns the window's keys into actions. DoUpdate
 * reads the map's pointer longitude and latitude, then derives the grid square, position text and
 * depth text from that one pair. The zoom and own-boat keys only send a message to the top
 * handler, while the chart-lines key changes the map directly. Creation ends by handing a frame
 * overlay to the compositor. Destruction takes it back, detaches the thumbnail from the map and
 * stores the window's corner for the next opening.
 */
#include "charts/CChartWindow.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "charts/CMapDisplay.h"
#include "charts/CNavalGrid.h"
#include "charts/MAPTHUMBNAIL.h"
#include "engine/UNumberedProfile.h"
#include "sim/msglog/MsgLogTexts.h"
#include "ui/IBevel.h"
#include "ui/ICmpsitr.h"
#include "ui/IHandler.h"
#include "world/SEnviroMgr.h"

UPoint CChartWindow::c_ptPosition = { 8, 8 };

namespace {

constexpr int32_t TEXT_POSITION = 4;
constexpr int32_t TEXT_DEPTH = 7;
constexpr int32_t KEY_NOTHING = 22;
constexpr int32_t KEY_ZOOM_IN = 23;
constexpr int32_t KEY_ZOOM_OUT = 24;
constexpr int32_t KEY_CHART_LINES = 25;
constexpr int32_t KEY_OWN_BOAT = 26;
constexpr int32_t MSG_ZOOM_IN = 3018;
constexpr int32_t MSG_ZOOM_OUT = 3019;
constexpr int32_t MSG_OWN_BOAT = 3020;
// The deepest water the read-out gives in metres.
constexpr int32_t DEEPEST_READ = -479;

} // namespace

CChartWindow::CChartWindow(CChartView* map, int32_t framePass, UPoint* place)
    : IDialog("ChartWindow.DSF")
    , m_pMap(map)
    , m_nFramePass(framePass)
    , m_pPlace(place != nullptr ? place : &c_ptPosition)
{
}

CChartWindow::~CChartWindow() = default;

bool CChartWindow::DoCreateInterface()
{
    const bool made = IDialog::DoCreateInterface();
    if (m_pPlace->x >= 0)
        MoveTo(*m_pPlace);
    // Built after the move, so that it takes the bounds the window has by then.
    m_pPrim = new IPrimOvly(m_rBounds, m_nFramePass, this, nullptr);
    SelectLayer();
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(m_pPrim);
    m_pPrim->Show(true);
    return made;
}

void CChartWindow::DoDestroyInterface()
{
    if (m_pPrim != nullptr) {
        // The compositor was given this pointer, so it has to let go of the overlay before the
        // overlay is deleted.
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->RemoveOverlay(m_pPrim);
        delete m_pPrim;
        m_pPrim = nullptr;
    }
    if (m_pThumbnail != nullptr) {
        // Both the map and the control list were handed the thumbnail, so both give it up before
        // the delete.
        if (m_pMap != nullptr)
            m_pMap->SetThumbnail(nullptr);
        RemoveControl(m_pThumbnail);
        delete m_pThumbnail;
        m_pThumbnail = nullptr;
    }
    *m_pPlace = UPoint { m_rBounds.left, m_rBounds.top };
    // Runs last, once the corner has been read from m_rBounds and the thumbnail has left the
    // control list.
    IDialog::DoDestroyInterface();
}

void CChartWindow::FormatDepth(float elevation, char* text, size_t size)
{
    // The cast drops the fraction before the comparison: -479.9 becomes -479 and still reads
    // "479m", while -480 gives the deep text. Sea level and land read "0m". NaN and infinity are
    // caught first, because converting them to an integer is undefined, and they count as 0.
    const int32_t metres = std::isfinite(elevation) ? (int32_t)elevation : 0;
    if (metres < DEEPEST_READ)
        std::snprintf(text, size, "%s", CHART_DEPTH_DEEP);
    else
        std::snprintf(text, size, "%dm", metres < 0 ? -metres : 0);
}

void CChartWindow::DoUpdate()
{
    if (m_pMap != nullptr) {
        const double lon = m_pMap->m_dPointerLon;
        const double lat = m_pMap->m_dPointerLat;
        char square[32] = "NO GRID";
        if (g_pNavalGrid != nullptr) {
            std::snprintf(square, sizeof(square), "%s", g_pNavalGrid->GetGridSquare(lon, lat));
            g_pNavalGrid->SetSelectedSquare(square);
        }
        char position[64];
        FormatPosition((float)lon, (float)lat, position, sizeof(position));
        char text[128];
        std::snprintf(text, sizeof(text), "%s (%s)", square, position);
        SetOverlayText(TEXT_POSITION, text);
        const float elevation
            = g_pEnviroMgr != nullptr ? g_pEnviroMgr->GetElevation(lon, lat, nullptr) : 0.0f;
        FormatDepth(elevation, text, sizeof(text));
        SetOverlayText(TEXT_DEPTH, text);
    }
    IHandler::DoUpdate();
}

void CChartWindow::DoDrawPrim(int32_t pass)
{
    IHandler::DoDrawPrim(pass);
    if (m_pThumbnail != nullptr)
        m_pThumbnail->DoDrawPrim(pass);
}

void CChartWindow::DoControlActuate(int32_t controlId)
{
    IHandler* top = g_pTopHandler;
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    switch (controlId) {
    // Has its own case so that this key does not fall through to IDialog in the default branch.
    case KEY_NOTHING:
        break;
    case KEY_ZOOM_IN:
        if (top != nullptr)
            top->DoMessage(self, MSG_ZOOM_IN, 0, 0);
        break;
    case KEY_ZOOM_OUT:
        if (top != nullptr)
            top->DoMessage(self, MSG_ZOOM_OUT, 0, 0);
        break;
    case KEY_CHART_LINES:
        // The line mode belongs to CMapDisplay, so with another kind of chart view the cast gives
        // null and the key does nothing. The modes run 0, 1, 2 and back to 0.
        if (auto* display = dynamic_cast<CMapDisplay*>(m_pMap))
            display->SetOverlayMode((CMapDisplay::GetOverlayMode() + 1) % 3);
        break;
    case KEY_OWN_BOAT:
        if (top != nullptr)
            top->DoMessage(self, MSG_OWN_BOAT, 0, 0);
        break;
    default:
        IDialog::DoControlActuate(controlId);
        break;
    }
}

void CChartWindow::CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
    bool transparent, int32_t id, int32_t group)
{
    char kind[PROFILE_VALUE_LENGTH];
    if (!profile.GetString(section, "Class", kind, "", sizeof(kind))
        || strcasecmp(kind, "MAPTHUMBNAIL") != 0) {
        IDialog::CreateCustomControl(profile, section, location, transparent, id, group);
        return;
    }
    // One pointer holds the thumbnail, so a second such section in the layout is ignored.
    if (m_pThumbnail != nullptr)
        return;
    m_pThumbnail = new MAPTHUMBNAIL(m_pMap, profile, section, id);
    AddControl(m_pThumbnail);
    if (m_pMap != nullptr)
        m_pMap->SetThumbnail(m_pThumbnail);
}
