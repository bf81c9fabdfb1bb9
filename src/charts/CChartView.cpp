#include "charts/CChartView.h"

#include <cmath>

#include "ai/AICommander.h"
#include "charts/CChartOvly.h"
#include "charts/CMapOverlay.h"
#include "charts/CWayPtOvly.h"
#include "engine/PMouse.h"
#include "engine/RVector3.h"
#include "render/BEngine.h"
#include "ui/IBevel.h"
#include "ui/ICmpsitr.h"
#include "ui/IHandler.h"
#include "ui/IInterfaceArt.h"
#include "ui/IRect.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

namespace {

constexpr int32_t CURSOR_IMAGE_USE = 18;
const UColor kSelectionColour(240, 160, 112, 255);

BImage* LoadCursor(const char* name)
{
    if (!g_pEngine)
        return nullptr;
    BImage* image = g_pEngine->LoadImage(nullptr, name, CURSOR_IMAGE_USE, 0, 0, 0);
    return image ? image : LoadInterfaceImage(name, CURSOR_IMAGE_USE, 0);
}

void SetCursorImage(const TPtr<BImage>& image, int32_t hotX, int32_t hotY)
{
    if (image)
        ICmpsitr::SetCursor(image.Get(), hotX, hotY, nullptr, nullptr, false);
    else if (ICmpsitr::GetCursorSet())
        ICmpsitr::SelectCursor(-1);
}

} // namespace

CChartView::CChartView(UProfile& profile, const char* section, const UPoint& origin, int32_t id)
    : CChartControl(profile, section, origin, id, true)
{
    m_spCursorWayPt = LoadCursor("Cursor_WayPt");
    m_spCursorZoom = LoadCursor("Cursor_Zoom");
    m_spCursorArrow = LoadCursor("Arrow");
    CMapOverlay::SetScreenCentre(m_nCentreX, m_nCentreY, GetRadiusSquared());
    CWayPtOvly::SetLabelStyle("CIC", UColor(255, 255, 0, 255));
    if (m_pSurface) {
        IPrimOvly* course = new IPrimOvly(m_rChart, CHART_PASS_COURSE, nullptr, this);
        if (g_pCmpsitr)
            g_pCmpsitr->AddOverlay(course);
        AddOverlay(course);
    }
}

CChartView::~CChartView()
{
    // The markers and the selection rectangle go with the control's overlays.
    m_pWaypoints = m_pSelected = nullptr;
    m_pSelectRect = nullptr;
}

void CChartView::StandardPointer()
{
    SetCursorImage(m_spCursorArrow, 1, 1);
}

// ---------------------------------------------------------------------------
// Modes

void CChartView::SetMode(int32_t mode)
{
    m_nMode = mode;
    switch (mode) {
    case CHART_MODE_SELECT:
        LoadCourse();
        StandardPointer();
        break;
    case CHART_MODE_COURSE:
    case CHART_MODE_LOOP:
        ClearWaypoints();
        m_bLooping = mode == CHART_MODE_LOOP;
        m_nNextNumber = 1;
        SetCursorImage(m_spCursorWayPt, 7, 7);
        break;
    case CHART_MODE_ZOOM:
        SetCursorImage(m_spCursorZoom, 8, 8);
        break;
    case CHART_MODE_MEASURE:
        SetCursorImage(m_spCursorWayPt, 6, 6);
        break;
    default:
        break;
    }
}

void CChartView::FinishCourse()
{
    CommitCourse();
    m_nMode = CHART_MODE_SELECT;
    StandardPointer();
}

void CChartView::CancelCourse()
{
    ClearWaypoints();
    m_nMode = CHART_MODE_SELECT;
    StandardPointer();
}

// ---------------------------------------------------------------------------
// Mouse

void CChartView::SyncProjection()
{
    // Another chart may have placed its overlays since: markers dropped now
    // read this chart's projection.
    CMapOverlay::SetScreenCentre(m_nCentreX, m_nCentreY, GetRadiusSquared());
    CMapOverlay::SetProjection((float)m_dCentreLon, (float)m_dCentreLat, m_fK);
}

void CChartView::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)shift;
    (void)ctrl;
    SyncProjection();
    switch (m_nMode) {
    case CHART_MODE_SELECT:
        OnSelectPress(overlay, pt);
        break;
    case CHART_MODE_COURSE:
    case CHART_MODE_LOOP:
        OnCoursePress(overlay, pt);
        break;
    case CHART_MODE_ZOOM:
        ZoomInAt(pt);
        break;
    case CHART_MODE_MEASURE:
        StartMeasure(pt);
        break;
    default:
        break;
    }
}

void CChartView::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)shift;
    (void)ctrl;
    SyncProjection();
    switch (m_nMode) {
    case CHART_MODE_SELECT:
        OnSelectRelease(overlay, pt);
        break;
    case CHART_MODE_COURSE:
    case CHART_MODE_LOOP:
        OnCourseRelease(overlay, pt);
        break;
    case CHART_MODE_MEASURE:
        if (IsMeasuring())
            EndMeasure(pt);
        break;
    default:
        break;
    }
}

void CChartView::TakePointer()
{
    UPoint at { 0, 0 };
    if (g_pMouse != nullptr)
        g_pMouse->GetPosition(&at);
    const URect& chart = GetChartRect();
    if (g_pMouse != nullptr && at.x >= chart.left && at.x < chart.right && at.y >= chart.top
        && at.y < chart.bottom) {
        ScreenToGeo(at, m_dPointerLon, m_dPointerLat);
    } else {
        m_dPointerLon = m_dCentreLon;
        m_dPointerLat = m_dCentreLat;
    }
}

bool CChartView::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    (void)inside;
    (void)shift;
    (void)ctrl;
    ScreenToGeo(pt, m_dPointerLon, m_dPointerLat);
    SyncProjection();
    switch (m_nMode) {
    case CHART_MODE_SELECT:
        return OnSelectMove(overlay, pt);
    case CHART_MODE_COURSE:
    case CHART_MODE_LOOP:
        return OnCourseMove(overlay, pt);
    case CHART_MODE_MEASURE:
        if (IsMeasuring())
            UpdateMeasure(pt);
        return true;
    default:
        return false;
    }
}

void CChartView::DoRButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay;
    (void)shift;
    (void)ctrl;
    if (m_nMode == CHART_MODE_ZOOM)
        ZoomOutAt(pt);
    else if (m_bRecentre)
        RecentreAt(pt);
}

void CChartView::DoMButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    (void)overlay;
    (void)shift;
    (void)ctrl;
    RecentreAt(pt);
}

void CChartView::DoMouseWheel(IOverlay* overlay, const UPoint& pt, int32_t amount, bool shift, bool ctrl)
{
    (void)overlay;
    (void)pt;
    (void)shift;
    (void)ctrl;
    if (amount > 0 && m_nZoom < m_nMaxZoom)
        ZoomTo(m_nZoom + 1);
    else if (amount < 0 && m_nZoom > m_nMinZoom)
        ZoomTo(m_nZoom - 1);
}

void CChartView::RecentreAt(const UPoint& pt)
{
    if (m_fK <= 0.0f)
        return;
    m_dCentreLon += (pt.x - m_nCentreX) / m_fK;
    m_dCentreLat += (m_nCentreY - pt.y) / m_fK;
    Refresh();
}

void CChartView::ZoomTo(int32_t level)
{
    SetZoom(level);
    UpdateWaypoints(m_dCentreLon, m_dCentreLat);
}

void CChartView::ZoomInAt(const UPoint& pt)
{
    if (m_fK > 0.0f) {
        m_dCentreLon += (pt.x - m_nCentreX) / m_fK;
        m_dCentreLat += (m_nCentreY - pt.y) / m_fK;
    }
    if (m_nZoom < m_nMaxZoom)
        ZoomTo(m_nZoom + 1);
    else
        Refresh();
}

void CChartView::ZoomOutAt(const UPoint& pt)
{
    if (m_fK > 0.0f) {
        m_dCentreLon += (pt.x - m_nCentreX) / m_fK;
        m_dCentreLat += (m_nCentreY - pt.y) / m_fK;
    }
    if (m_nZoom > m_nMinZoom)
        ZoomTo(m_nZoom - 1);
    else
        Refresh();
}

void CChartView::Refresh()
{
    CChartControl::Refresh();
    UpdateWaypoints(m_dCentreLon, m_dCentreLat);
}

// ---------------------------------------------------------------------------
// Select mode

void CChartView::OnSelectPress(IOverlay* overlay, const UPoint& pt)
{
    if (overlay && overlay == m_pSurface) {
        m_bSelectDrag = true;
        m_rSelect.Set(pt.x, pt.y, pt.x, pt.y);
        m_ptSelectStart = pt;
        delete m_pSelectRect;
        if (pMyHandler)
            pMyHandler->SelectLayer();
        m_pSelectRect = new IRect(m_rSelect, kSelectionColour, -1, true, this);
        AddOverlay(m_pSelectRect);
        if (g_pCmpsitr)
            g_pCmpsitr->AddOverlay(m_pSelectRect);
        m_pSelectRect->Show(true);
        if (g_pCmpsitr)
            g_pCmpsitr->CaptureControl(this);
        return;
    }
    if (IsWaypoint(overlay) && (overlay->m_nFlags & MAP_OVERLAY_MARKED))
        BeginWaypointDrag(pt, static_cast<CWayPtOvly*>(overlay));
}

bool CChartView::OnSelectMove(IOverlay* overlay, const UPoint& pt)
{
    if (m_bSelectDrag) {
        if (m_rChart.Contains(pt)) {
            m_rSelect.Set(std::min(m_ptSelectStart.x, pt.x), std::min(m_ptSelectStart.y, pt.y),
                std::max(m_ptSelectStart.x, pt.x), std::max(m_ptSelectStart.y, pt.y));
            if (m_pSelectRect)
                m_pSelectRect->SetBounds(m_rSelect);
        }
        return true;
    }
    if (m_bWaypointDrag && overlay && overlay == m_pSelected) {
        DragWaypoint(pt);
        return true;
    }
    return overlay && overlay == m_pSurface;
}

void CChartView::OnSelectRelease(IOverlay* overlay, const UPoint& pt)
{
    (void)overlay;
    if (m_bSelectDrag) {
        m_bSelectDrag = false;
        if (m_pSelectRect) {
            m_pSelectRect->Show(false);
            delete m_pSelectRect;
            m_pSelectRect = nullptr;
        }
        if (g_pCmpsitr)
            g_pCmpsitr->ReleaseCapture();
        return;
    }
    if (m_bWaypointDrag)
        DropWaypoint(pt);
}

// ---------------------------------------------------------------------------
// Course modes

void CChartView::OnCoursePress(IOverlay* overlay, const UPoint& pt)
{
    if (overlay && overlay == m_pSurface) {
        CWayPtOvly* marker = AddWaypoint(m_dCentreLon, m_dCentreLat, m_nNextNumber);
        if (!marker)
            return;
        ++m_nNextNumber;
        marker->SetGeoPositionFromScreen(pt);
        m_bCourseChanged = true;
        SelectWaypoint(marker);
        BeginWaypointDrag(pt, marker);
        return;
    }
    // A press on a marker that is not the selected one only selects it.
    if (IsWaypoint(overlay))
        BeginWaypointDrag(pt, static_cast<CWayPtOvly*>(overlay));
}

bool CChartView::OnCourseMove(IOverlay* overlay, const UPoint& pt)
{
    if (m_bWaypointDrag && overlay && overlay == m_pSelected) {
        DragWaypoint(pt);
        return true;
    }
    return false;
}

void CChartView::OnCourseRelease(IOverlay* overlay, const UPoint& pt)
{
    (void)overlay;
    if (m_bWaypointDrag)
        DropWaypoint(pt);
}

// ---------------------------------------------------------------------------
// Dragging

void CChartView::BeginWaypointDrag(const UPoint& pt, CWayPtOvly* marker)
{
    (void)pt;
    if (!marker)
        return;
    if (marker != m_pSelected) {
        SelectWaypoint(marker);
        return;
    }
    m_bWaypointDrag = true;
    if (g_pCmpsitr)
        g_pCmpsitr->CaptureMouse(marker);
}

void CChartView::DragWaypoint(const UPoint& pt)
{
    if (m_pSelected)
        m_pSelected->SetGeoPositionFromScreen(pt);
}

void CChartView::DropWaypoint(const UPoint& pt)
{
    if (!m_pSelected)
        return;
    double lon = 0.0, lat = 0.0;
    CMapOverlay::ScreenToGeo(pt, lon, lat);
    // Waypoints go on water only: over land the marker stays on the pointer.
    if (g_pEnviroMgr && g_pEnviroMgr->GetElevation(lon, lat, nullptr) >= 0.0f)
        return;
    m_pSelected->SetGeoPositionFromScreen(pt);
    m_bCourseChanged = true;
    EndDrag();
}

void CChartView::EndDrag()
{
    if (g_pCmpsitr && m_bWaypointDrag)
        g_pCmpsitr->ReleaseCapture();
    m_bWaypointDrag = false;
}

// ---------------------------------------------------------------------------
// The list

bool CChartView::IsWaypoint(IOverlay* overlay)
{
    return overlay && (overlay->GetId() & WAYPOINT_ID_BIT) != 0 && dynamic_cast<CWayPtOvly*>(overlay);
}

int32_t CChartView::CountWaypoints()
{
    int32_t n = 0;
    for (CWayPtOvly* m = m_pWaypoints; m; m = m->m_pNext)
        ++n;
    return n;
}

int32_t CChartView::WaypointIndex(CWayPtOvly* marker) const
{
    int32_t i = 0;
    for (CWayPtOvly* m = m_pWaypoints; m; m = m->m_pNext, ++i)
        if (m == marker)
            return i;
    return -1;
}

CWayPtOvly* CChartView::GetWaypoint(int32_t index) const
{
    CWayPtOvly* m = m_pWaypoints;
    for (int32_t i = 0; m && i < index; ++i)
        m = m->m_pNext;
    return index >= 0 ? m : nullptr;
}

CWayPtOvly* CChartView::AddWaypoint(double lon, double lat, int32_t number)
{
    if (!m_pCommander)
        return nullptr;
    CWayPtOvly* marker = new CWayPtOvly(number, lon, lat, -4);
    marker->SetId(number | WAYPOINT_ID_BIT);
    CWayPtOvly** tail = &m_pWaypoints;
    while (*tail)
        tail = &(*tail)->m_pNext;
    *tail = marker;
    AddOverlay(marker);
    if (g_pCmpsitr)
        g_pCmpsitr->AddOverlay(marker);
    marker->Place();
    marker->Show(true);
    return marker;
}

void CChartView::SelectWaypoint(CWayPtOvly* marker)
{
    if (marker == m_pSelected)
        return;
    if (m_pSelected) {
        m_pSelected->SetHighlight(false);
        m_pSelected->Refresh(true);
    }
    m_pSelected = marker;
    if (marker) {
        marker->SetHighlight(true);
        marker->Refresh(true);
    }
}

void CChartView::DeleteWaypoint(CWayPtOvly* marker)
{
    if (!marker || WaypointIndex(marker) < 0)
        return;
    if (m_bWaypointDrag && m_pSelected) {
        DropWaypoint(m_pSelected->GetScreenPosition());
        // A marker held over land lets go too: it is leaving the course.
        EndDrag();
    }
    CWayPtOvly** link = &m_pWaypoints;
    while (*link != marker)
        link = &(*link)->m_pNext;
    *link = marker->m_pNext;
    int32_t number = marker->GetNumber();
    for (CWayPtOvly* m = marker->m_pNext; m; m = m->m_pNext, ++number) {
        m->SetNumber(number);
        m->SetId(number | WAYPOINT_ID_BIT);
    }
    marker->m_pNext = nullptr;
    if (m_pSelected == marker)
        m_pSelected = nullptr;
    marker->Show(false);
    RemoveOverlay(marker);
    if (g_pCmpsitr)
        g_pCmpsitr->RemoveOverlay(marker);
    m_bCourseChanged = true;
}

void CChartView::DeleteSelectedWaypoint()
{
    CWayPtOvly* marker = m_pSelected;
    if (!marker)
        return;
    DeleteWaypoint(marker);
    delete marker;
    m_pSelected = nullptr;
    CommitCourse();
}

void CChartView::ClearWaypoints()
{
    EndDrag();
    while (m_pWaypoints) {
        CWayPtOvly* next = m_pWaypoints->m_pNext;
        delete m_pWaypoints; // leaves the control and the compositor
        m_pWaypoints = next;
    }
    m_pSelected = nullptr;
    m_bCourseChanged = false;
    m_nNextNumber = 1;
    m_nLoopStart = -1;
}

// ---------------------------------------------------------------------------
// The boat and its commander

void CChartView::SetUnit(SUnit* unit)
{
    SUnitGroup* group = unit ? unit->GetGroup() : nullptr;
    if (!group)
        return;
    m_pCommander = dynamic_cast<AICommander*>(group->GetCommander());
    m_pUnit = group->GetCommandUnit() ? group->GetCommandUnit() : unit;
    LoadCourse();
}

void CChartView::ForgetUnit(SUnit* unit)
{
    if (!unit || unit != m_pUnit)
        return;
    m_pCommander = nullptr;
    m_pUnit = nullptr;
    ClearWaypoints();
}

void CChartView::ClearCourse()
{
    if (m_pCommander) {
        m_pCommander->m_orders.m_main.Clear(true);
        m_pCommander->m_orders.m_interrupt.Clear(true);
    }
    ClearWaypoints();
}

void CChartView::LoadCourse()
{
    if (!m_pCommander)
        return;
    EndDrag();
    int count = 0, loopStart = -1;
    float* points = m_pCommander->GetWaypointArray(&count, &loopStart);
    m_bLooping = loopStart >= 0;
    ClearWaypoints();
    for (int i = 0; points && i < count; ++i)
        AddWaypoint(points[3 * i], points[3 * i + 2], i + 1);
    delete[] points;
    m_nNextNumber = count + 1;
    if (m_bLooping)
        m_nLoopStart = loopStart;
    UpdateWaypoints(m_dCentreLon, m_dCentreLat);
}

void CChartView::CommitCourse()
{
    if (!m_pCommander || !m_bCourseChanged)
        return;
    const int32_t count = CountWaypoints();
    if (count == 0) {
        m_pCommander->m_orders.m_main.Clear(true);
        m_pCommander->m_orders.m_interrupt.Clear(true);
    } else {
        float* points = new float[3 * (size_t)count];
        int32_t i = 0;
        for (CWayPtOvly* m = m_pWaypoints; m; m = m->m_pNext, ++i) {
            points[3 * i] = (float)m->GetLongitude();
            points[3 * i + 1] = 0.0f;
            points[3 * i + 2] = (float)m->GetLatitude();
        }
        if (!m_bLooping) {
            m_nLoopStart = -1;
            m_pCommander->SetWaypointOrders(count, false, points);
        } else {
            // A loop with nowhere to start returns to the first waypoint and
            // goes round without end.
            if (m_nLoopStart < 0)
                m_nLoopStart = 0;
            m_pCommander->SetWaypointOrdersEx(count, m_nLoopStart, points, 0);
        }
        delete[] points;
    }
    m_bCourseChanged = false;
}

void CChartView::UpdateWaypoints(double centreLon, double centreLat)
{
    CMapOverlay::SetProjection((float)centreLon, (float)centreLat, m_fK);
    float x = 0.0f, z = 0.0f;
    if (m_pUnit && m_pUnit->GetPhysicsObject()) {
        const SGeoPosition& boat = m_pUnit->GetPhysicsObject()->m_geoPos;
        x = (float)boat.GetX();
        z = (float)boat.GetZ();
    }
    for (CWayPtOvly* m = m_pWaypoints; m; m = m->m_pNext) {
        m->Place();
        const SGeoPosition at(m->GetLongitude(), m->GetLatitude(), 0.0);
        const float dx = (float)at.GetX() - x, dz = (float)at.GetZ() - z;
        m->m_fLegRange = std::sqrt(dx * dx + dz * dz);
        float bearing = (float)(std::atan2(dx, dz) * 180.0 / 3.1415929794311523);
        if (bearing < 0.0f)
            bearing += 360.0f;
        m->m_fLegBearing = bearing;
        x = (float)at.GetX();
        z = (float)at.GetZ();
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CChartView::DoDrawPrim(int32_t pass)
{
    if (pass == CHART_PASS_COURSE) {
        if (m_pSurface && g_pEngine)
            DrawCourse();
        return;
    }
    CChartControl::DoDrawPrim(pass);
}

bool CChartView::BoatOnScreen(UPoint& out) const
{
    if (!m_pUnit || !m_pUnit->GetPhysicsObject())
        return false;
    const SGeoPosition& boat = m_pUnit->GetPhysicsObject()->m_geoPos;
    out.x = CMapOverlay::c_nScreenCentreX
        + (int32_t)std::trunc((boat.GetLongitude() - CMapOverlay::c_fCentreLon) * CMapOverlay::c_fK);
    out.y = CMapOverlay::c_nScreenCentreY
        + (int32_t)std::trunc((CMapOverlay::c_fCentreLat - boat.GetLatitude()) * CMapOverlay::c_fK);
    return true;
}

void CChartView::DrawCourse()
{
    const UColor colour(55, 161, 181, 255);
    g_pEngine->SetTexture(nullptr, 0);
    if (m_pWaypoints) {
        g_pEngine->BeginLineStrip();
        g_pEngine->SetColor(&colour);
        const UPoint first = m_pWaypoints->GetScreenPosition();
        g_pEngine->AddVertex(first.x, first.y, 0.0f, 0.0f);
        for (CWayPtOvly* m = m_pWaypoints; m; m = m->m_pNext) {
            const UPoint p = m->GetScreenPosition();
            g_pEngine->AddVertex(p.x, p.y, 0.0f, 0.0f);
        }
        if (m_bLooping)
            g_pEngine->AddVertex(first.x, first.y, 0.0f, 0.0f);
        g_pEngine->EndPrimitive();
    }
    UPoint boat { 0, 0 };
    if (!BoatOnScreen(boat))
        return;
    UPoint to { 0, 0 };
    if (!m_bWaypointDrag && m_nMode != CHART_MODE_COURSE && m_nMode != CHART_MODE_LOOP) {
        RVector3 waypoint;
        if (!m_pCommander || !m_pCommander->GetCurrentWaypoint(&waypoint))
            return;
        CMapOverlay::GeoToScreen(waypoint.x, waypoint.z, to);
    } else {
        if (!m_pWaypoints)
            return;
        to = m_pWaypoints->GetScreenPosition();
    }
    g_pEngine->BeginLineList();
    g_pEngine->SetColor(&colour);
    g_pEngine->AddVertex(boat.x, boat.y, 0.0f, 0.0f);
    g_pEngine->AddVertex(to.x, to.y, 0.0f, 0.0f);
    g_pEngine->EndPrimitive();
}
