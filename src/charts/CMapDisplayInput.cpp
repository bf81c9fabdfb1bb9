// The map's modes and what the pointer does on it: target picking, the
// course drag from the own boat, measuring, notes, menus, zoom and the
// naval grid's pass.
#include <cmath>
#include <cstdio>

#include "ai/AINavigator.h"
#include "ai/AIUnit.h"
#include "charts/CChartOvly.h"
#include "charts/CKV2MapIcon.h"
#include "charts/CMapDisplay.h"
#include "charts/CNavalGrid.h"
#include "charts/CWayPtOvly.h"
#include "engine/RMatrix4.h"
#include "render/BEngine.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "ui/ICmpsitr.h"
#include "ui/IDialog.h"
#include "ui/IHandler.h"
#include "ui/ITxtOvly.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

namespace {

// Cursors of the cursor set, by index.
constexpr int32_t CURSOR_SELECT = 0;
constexpr int32_t CURSOR_RECENTRE = 1;
constexpr int32_t CURSOR_ZOOM = 2;
constexpr int32_t CURSOR_COURSE = 4;
constexpr int32_t CURSOR_MEASURE = 6;
constexpr int32_t CURSOR_LOOP = 7;
constexpr int32_t CURSOR_NOTE = 11;
// The rudder among the boat's sub-systems, and the crew's refusal.
constexpr int32_t SUBSYSTEM_RUDDER = 8;
constexpr int32_t SPEAKER_HELMSMAN = 41;
constexpr int32_t PHRASE_CANNOT = 39;

// A layout without cursors keeps the pointer it has.
void Cursor(int32_t index)
{
    if (ICmpsitr::GetCursorSet() != nullptr)
        ICmpsitr::SelectCursor(index);
}

// Hands an event to the top handler with the map's own address as the first argument; with no top
// handler the event is dropped.
void TellTop(CMapDisplay* map, int32_t id, intptr_t param)
{
    if (g_pTopHandler != nullptr)
        g_pTopHandler->DoMessage(reinterpret_cast<intptr_t>(map), id, param, 0);
}

// The type must be known as well as the category being ship or submarine, so an unidentified
// contact can't be picked. The contact is used unchecked, so callers test for null first.
bool IsTargetable(SContact* contact)
{
    uint32_t category = 0;
    contact->GetCategory(&category);
    return (contact->m_uFlags & CONTACT_TYPE_KNOWN) != 0
        && (category == UNIT_CAT_SHIP || category == UNIT_CAT_SUBMARINE);
}

} // namespace

// Puts x in the upper 32 bits and y in the lower. The step through uint32_t keeps a negative y
// from spreading its sign over x: (1, -1) becomes 0x00000001FFFFFFFF. It needs a 64-bit intptr_t,
// as a narrower one would lose x.
intptr_t PackMapPoint(const UPoint& p)
{
    return (intptr_t)(((uint64_t)(uint32_t)p.x << 32) | (uint64_t)(uint32_t)p.y);
}

// Undoes PackMapPoint; the cast from uint32_t back to int32_t restores the sign, so a lower half
// of 0xFFFFFFFF gives y = -1 again.
UPoint UnpackMapPoint(intptr_t value)
{
    const uint64_t v = (uint64_t)value;
    return UPoint { (int32_t)(uint32_t)(v >> 32), (int32_t)(uint32_t)(v & 0xFFFFFFFFu) };
}

// An elevation of exactly 0 counts as land. Without an environment manager every point passes as
// water, so a course can still be dragged.
bool CMapDisplay::IsWater(const UPoint& pt) const
{
    double lon = 0.0, lat = 0.0;
    ScreenToGeo(pt, lon, lat);
    return g_pEnviroMgr == nullptr || g_pEnviroMgr->GetElevation(lon, lat, nullptr) < 0.0f;
}

// ---- the chart's slots ------------------------------------------------------

void CMapDisplay::CentreOn(double lon, double lat)
{
    // The base call comes first because the projection below is taken from the members, not from
    // the arguments.
    CChartControl::CentreOn(lon, lat);
    if (m_pOwnIcon != nullptr) {
        // The projection is static and shared by the overlays, so it has to be current before
        // Place reads it.
        CMapOverlay::SetProjection((float)m_dCentreLon, (float)m_dCentreLat, m_fK);
        m_pOwnIcon->Place();
    }
}

// Takes each readout off the map and the compositor before deleting it, so neither keeps a dead
// pointer. The cleared slot makes a second call harmless and tells OnMeasure to build a new text.
void CMapDisplay::DeleteReadouts()
{
    for (ITxtOvly*& text : m_apReadouts) {
        if (text == nullptr)
            continue;
        RemoveOverlay(text);
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->RemoveOverlay(text);
        delete text;
        text = nullptr;
    }
}

// Keeps two lines of text beside the pointer, range above bearing. They are made on the first
// active call, then only reworded and moved until an inactive call deletes them.
void CMapDisplay::OnMeasure(bool active, const UPoint& point, float range, float bearing)
{
    if (!active) {
        DeleteReadouts();
        return;
    }
    char lines[2][64];
    FormatRange(range, lines[0]);
    FormatBearing(bearing, lines[1]);
    const int32_t height = g_pEngine != nullptr ? g_pEngine->GetFontHeight(m_nMeasureFont) : 12;
    // With a font height of 12 the range starts 7 pixels above the pointer and the bearing 5 below
    // it (-7 + 12). A waypoint drag pushes both 2 pixels further right.
    const UPoint at[2] = { { point.x + (m_bWaypointDrag ? 18 : 16), point.y - 7 },
        { point.x + (m_bWaypointDrag ? 18 : 16), point.y - 7 + height } };
    for (int32_t i = 0; i < 2; ++i) {
        if (m_apReadouts[i] == nullptr) {
            m_apReadouts[i] = new ITxtOvly(
                at[i], lines[i], m_nMeasureFont, UColor(240, 200, 100, 255), 10000, this, 0, 0, 10000);
            if (pMyHandler != nullptr)
                pMyHandler->SelectLayer();
            if (g_pCmpsitr != nullptr)
                g_pCmpsitr->AddOverlay(m_apReadouts[i]);
            AddOverlay(m_apReadouts[i]);
            m_apReadouts[i]->Show(true);
        } else {
            m_apReadouts[i]->SetText(lines[i]);
            m_apReadouts[i]->MoveTo(at[i]);
        }
    }
}

// Ranges under 10000 use string 0 of the owning dialog, longer ones string 1. The buffer must hold
// 64 characters, as it must for FormatBearing.
void CMapDisplay::FormatRange(float range, char* text)
{
    const IDialog* owner = dynamic_cast<const IDialog*>(pMyHandler);
    const char* format = nullptr;
    const bool near = range < 10000.0f;
    if (owner != nullptr)
        format = owner->GetStrings().GetString(near ? 0 : 1);
    // The string comes from outside the code and goes to snprintf as its format, where a wrong
    // placeholder would read an argument that was never passed. A missing or unfit one gives way
    // to the built-in text.
    if (format == nullptr || !FormatTakesOneNumber(format))
        format = near ? "%d m" : "%d nm";
    // Both cases cut off the fraction: 9999.8 shows as 9999, and 11999 gives 5.9995, shown as 5.
    const int value = near ? (int)range : (int)(range * 0.0005f);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, 64, format, value);
#pragma GCC diagnostic pop
}

void CMapDisplay::FormatBearing(float bearing, char* text)
{
    char compass[8];
    int32_t degrees = 0;
    FormatCompass(bearing, compass, &degrees);
    std::snprintf(text, 64, "%d %s", degrees, compass);
}

// Accepts a format with exactly one %d or %i, with flags or a width if wanted; %% doesn't count.
// So "%3d m" passes, while "%ld", "%.1f" and "%d %d" fail. A lone % at the end fails on the
// terminator, before the loop could step past it.
bool CMapDisplay::FormatTakesOneNumber(const char* format)
{
    int numbers = 0;
    for (const char* p = format; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '0' || (*p >= '1' && *p <= '9'))
            ++p;
        if (*p != 'd' && *p != 'i')
            return false;
        ++numbers;
    }
    return numbers == 1;
}

// A null unit clears both pointers and goes no further; the base class hears only of real units.
void CMapDisplay::SetUnit(SUnit* unit)
{
    m_pCommander = nullptr;
    m_pUnit = unit;
    if (unit != nullptr)
        CChartView::SetUnit(unit);
}

void CMapDisplay::DoDrawPrim(int32_t pass)
{
    // The scale must be above zero, since the visible bounds and the matrix both rest on it. The
    // base class still gets the pass afterwards, whichever branch ran.
    if (c_nOverlayMode == 2 && pass == -8 && g_pNavalGrid != nullptr && g_pEngine != nullptr && m_fK > 0.0f) {
        float north = 0.0f, west = 0.0f, south = 0.0f, east = 0.0f;
        GetVisibleBounds(north, west, south, east);
        // Degrees onto the chart: about the centre, k pixels a degree, north up.
        RMatrix4 m;
        // With 10 pixels a degree, a centre at longitude 5 and a screen centre at x 400, longitude
        // 6 lands on (6 - 5) * 10 + 400 = 410. The minus in the scale turns north up, as screen y
        // grows downward.
        m.Translate(-(float)m_dCentreLon, -(float)m_dCentreLat, 0.0f);
        m.Scale(RVector3(m_fK, -m_fK, 1.0f));
        m.Translate((float)m_nCentreX, (float)m_nCentreY, 0.0f);
        g_pEngine->PushTransforms();
        g_pEngine->SetWorldMatrix(m);
        g_pNavalGrid->DrawLines(west, north, east, south);
        // The labels get the matrix as an argument, not through the engine, so the world matrix is
        // replaced by a default one before they are drawn. The push and pop around both calls keep
        // these changes from later drawing.
        g_pEngine->SetWorldMatrix(RMatrix4());
        g_pNavalGrid->DrawLabels(west, north, east, south, m);
        g_pEngine->PopTransforms();
    } else if (m_nMode == MAP_MODE_DRAG_COURSE && pass == 124) {
        DrawMeasureLine();
    }
    CChartView::DoDrawPrim(pass);
}

// ---- modes ------------------------------------------------------------------

void CMapDisplay::SetMode(int32_t mode)
{
    m_nMode = mode;
    switch (mode) {
    case MAP_MODE_COURSE:
    case MAP_MODE_LOOP:
        if (!CommandLocked())
            CChartView::SetMode(mode);
        break;
    case MAP_MODE_ZOOM:
        Cursor(CURSOR_ZOOM);
        break;
    case MAP_MODE_NOTE:
        Cursor(CURSOR_NOTE);
        break;
    default:
        // Select and the modes from measure to 10 load the course again, unless command is locked,
        // and take the select cursor. Any other value is just stored and reported.
        if (mode == MAP_MODE_SELECT || (mode >= MAP_MODE_MEASURE && mode <= 10)) {
            if (!CommandLocked())
                LoadCourse();
            Cursor(CURSOR_SELECT);
        }
        break;
    }
    TellTop(this, MAP_MSG_MODE, mode);
}

// Remembers one mode only: pushing zoom and then recentre over select makes PopMode return to
// zoom, and select is forgotten. The top handler isn't told until PopMode.
void CMapDisplay::PushMode(int32_t mode)
{
    m_nRememberedMode = m_nMode;
    m_nMode = mode;
    if (mode == MAP_MODE_ZOOM)
        Cursor(CURSOR_ZOOM);
    else if (mode == MAP_MODE_RECENTRE) {
        m_bRecentre = true;
        Cursor(CURSOR_RECENTRE);
    } else if (mode == MAP_MODE_NOTE)
        Cursor(CURSOR_NOTE);
}

void CMapDisplay::PopMode()
{
    // Tested before the remembered mode is put back, since m_nMode is what tells that a recentre
    // is ending.
    if (m_nMode == MAP_MODE_RECENTRE)
        m_bRecentre = false;
    m_nMode = m_nRememberedMode;
    if (m_nMode == MAP_MODE_COURSE || m_nMode == MAP_MODE_LOOP)
        Cursor(CURSOR_COURSE);
    else if (m_nMode == MAP_MODE_MEASURE)
        Cursor(CURSOR_MEASURE);
    else
        Cursor(CURSOR_SELECT);
    TellTop(this, MAP_MSG_MODE, m_nMode);
}

// ---- the course ---------------------------------------------------------------

void CMapDisplay::ApplyCourse()
{
    // Any damage to the rudder makes the helmsman refuse, and the waypoints stay uncommitted.
    if (g_pSubControl != nullptr && g_pSubControl->GetSystemDamage(SUBSYSTEM_RUDDER) > 0) {
        if (g_pSoundCtl != nullptr)
            g_pSoundCtl->QueueVoice(SPEAKER_HELMSMAN, PHRASE_CANNOT);
        return;
    }
    SUnit* unit = g_pWorld != nullptr ? g_pWorld->GetPlayerUnit() : nullptr;
    if (unit != nullptr)
        if (AIUnit* ai = dynamic_cast<AIUnit*>(unit->GetAIObject()))
            if (ai->m_pNavigator != nullptr) {
                ai->m_pNavigator->SetFlag4(false);
                // The navigator is given the throttle the boat already has, before it gets the new
                // course. Without a navigator this step is skipped and the course is still
                // committed.
                ai->m_pNavigator->SetThrottle(unit->GetThrottle(), true);
            }
    CommitCourse();
}

// Replaces the whole plot by a single waypoint and goes on in course mode, so further presses can
// extend it. The number is used up and the mode changed only if the marker could be made.
void CMapDisplay::StartCourseAt(double lon, double lat)
{
    ClearWaypoints();
    if (CWayPtOvly* marker = AddWaypoint(lon, lat, m_nNextNumber)) {
        ++m_nNextNumber;
        m_bCourseChanged = true;
        SelectWaypoint(marker);
        UpdateWaypoints(m_dCentreLon, m_dCentreLat);
        m_nMode = MAP_MODE_COURSE;
    }
}

// ---- the pointer ----------------------------------------------------------------

void CMapDisplay::DoLButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    // These cases belong to the base class. Catching a locked command here keeps the target pick,
    // the course drag and the note below out of reach.
    if (m_nMode == MAP_MODE_ZOOM || m_bRecentre || CommandLocked() || m_nMode == MAP_MODE_COURSE) {
        CChartView::DoLButtonDown(overlay, pt, shift, ctrl);
        return;
    }
    // Tested before the overlay is looked at, so with ctrl a measure can begin on the own boat or
    // on a waypoint too.
    if (ctrl) {
        m_nMode = MAP_MODE_MEASURE;
        Cursor(CURSOR_MEASURE);
        CChartView::DoLButtonDown(overlay, pt, shift, ctrl);
        return;
    }
    // The drag from the own boat bypasses the base class: the measure starts here, DoMouseOver
    // updates it and DoLButtonUp ends it.
    if (m_pOwnIcon != nullptr && overlay == m_pOwnIcon) {
        m_nMode = MAP_MODE_DRAG_COURSE;
        SetUnit(m_pOwnUnit);
        StartMeasure(pt);
        return;
    }
    if (m_nMode == MAP_MODE_NOTE) {
        if (g_pTopHandler != nullptr)
            g_pTopHandler->PostMessage(
                reinterpret_cast<intptr_t>(this), MAP_MSG_WRITE_NOTE, PackMapPoint(pt));
        CChartView::DoLButtonDown(overlay, pt, shift, ctrl);
        return;
    }
    CKV2MapIcon* icon = ContainsIcon(overlay);
    SContact* contact = icon != nullptr ? icon->GetContact() : nullptr;
    // A new target is picked by hand only with the TARGET_DATA setting off. This branch doesn't
    // return, so the same press also starts a measure from the icon.
    if (contact != nullptr && !g_realism.IsSet(CRealismSettings::TARGET_DATA) && icon != m_pSelectedIcon
        && IsTargetable(contact)) {
        // The old mark goes first, so that one icon at a time is marked as the target.
        if (m_pSelectedIcon != nullptr)
            m_pSelectedIcon->SetMarked(false);
        m_pSelectedIcon = icon;
        icon->SetMarked(true);
        if (g_pSubControl != nullptr) {
            g_pSubControl->SetTdcTarget(contact);
            g_pSubControl->SetAutoTrack(true);
        }
    }
    // On a waypoint the mode stays as it is, which leaves the press to the base class instead of
    // turning it into a measure.
    if (IsWaypoint(overlay)) {
        CChartView::DoLButtonDown(overlay, pt, shift, ctrl);
        return;
    }
    m_nMode = MAP_MODE_MEASURE;
    Cursor(CURSOR_MEASURE);
    CChartView::DoLButtonDown(overlay, pt, shift, ctrl);
}

void CMapDisplay::DoRButtonDown(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    if (m_nMode == MAP_MODE_ZOOM || m_bRecentre) {
        CChartView::DoRButtonDown(overlay, pt, shift, ctrl);
        return;
    }
    if (m_nMode == MAP_MODE_COURSE) {
        // A right click ends the plot. The course is applied before the mode changes, because
        // switching to select loads the course again.
        ApplyCourse();
        if (g_pSubControl != nullptr)
            g_pSubControl->SetNavigator(true);
        SetMode(MAP_MODE_SELECT);
        return;
    }
    // The null test keeps a click on no overlay from matching a surface that doesn't exist.
    if (overlay != nullptr && overlay == static_cast<IOverlay*>(m_pSurface)) {
        TellTop(this, MAP_MSG_BACKGROUND_MENU, PackMapPoint(pt));
        return;
    }
    CKV2MapIcon* icon = ContainsIcon(overlay);
    if (icon != nullptr && icon->GetNote() != nullptr) {
        // The message carries only the point, so the icon is kept here for whatever the menu does
        // next.
        m_pNoteMenuIcon = icon;
        TellTop(this, MAP_MSG_NOTE_MENU, PackMapPoint(pt));
        return;
    }
    CChartView::DoRButtonDown(overlay, pt, shift, ctrl);
}

void CMapDisplay::DoLButtonUp(IOverlay* overlay, const UPoint& pt, bool shift, bool ctrl)
{
    if (m_nMode == MAP_MODE_DRAG_COURSE) {
        // Saved before EndMeasure, because the flag describes the measure which that call ends.
        const bool started = m_bMeasureStarted;
        EndMeasure(pt);
        // A release on land, or before the measure got going, drops the drag: the mode returns to
        // select and the existing waypoints stay.
        if (started && IsWater(pt)) {
            double lon = 0.0, lat = 0.0;
            ScreenToGeo(pt, lon, lat);
            StartCourseAt(lon, lat);
        } else
            m_nMode = MAP_MODE_SELECT;
        return;
    }
    CChartView::DoLButtonUp(overlay, pt, shift, ctrl);
    if (m_nMode == MAP_MODE_MEASURE)
        m_nMode = MAP_MODE_SELECT;
}

bool CMapDisplay::DoMouseOver(IOverlay* overlay, const UPoint& pt, bool inside, bool shift, bool ctrl)
{
    // The panel that tells of a mark is for the pointer at rest on the
    // chart: while the player drags out, plots or measures a course it would
    // stand over the water the pointer is working on, so it leaves.
    if (m_nMode != CHART_MODE_SELECT)
        TellTop(this, MAP_MSG_POINTER_ICON, 0);
    if (m_nMode != MAP_MODE_DRAG_COURSE)
        return CChartView::DoMouseOver(overlay, pt, inside, shift, ctrl);
    ScreenToGeo(pt, m_dPointerLon, m_dPointerLat);
    UpdateMeasure(pt);
    // The cursor foretells the release: the course cursor over water, where a waypoint would be
    // set, and the measuring one over land, where none would.
    if (ContainsIcon(overlay) != nullptr)
        Cursor(CURSOR_SELECT);
    else if (m_bMeasureStarted)
        Cursor(IsWater(pt) ? CURSOR_COURSE : CURSOR_MEASURE);
    return true;
}

void CMapDisplay::OnSelectPress(IOverlay* overlay, const UPoint& pt)
{
    if (m_bRecentre) {
        RecentreAt(pt);
        return;
    }
    CChartView::OnSelectPress(overlay, pt);
}

void CMapDisplay::OnSelectRelease(IOverlay* overlay, const UPoint& pt)
{
    if (m_bWaypointDrag) {
        DropWaypoint(pt);
        ApplyCourse();
        // Runs after a refusal too, so the chart reads the course afresh even when ApplyCourse
        // turned back at a damaged rudder.
        LoadCourse();
        return;
    }
    CChartView::OnSelectRelease(overlay, pt);
}

bool CMapDisplay::OnSelectMove(IOverlay* overlay, const UPoint& pt)
{
    // Off the icons this sends null, the same value DoMouseOver sends to take the panel away.
    TellTop(this, MAP_MSG_POINTER_ICON, reinterpret_cast<intptr_t>(ContainsIcon(overlay)));
    return CChartView::OnSelectMove(overlay, pt);
}

void CMapDisplay::OnCoursePress(IOverlay* overlay, const UPoint& pt)
{
    if (IsWaypoint(overlay)) {
        const int32_t index = WaypointIndex(static_cast<CWayPtOvly*>(overlay));
        // Pressing an earlier waypoint closes the course into a loop from there and applies it at
        // once. With four waypoints, 0 to 2 close it; 3 is the last, so the press goes on to the
        // base class.
        if (index >= 0 && index < CountWaypoints() - 1) {
            m_nLoopStart = index;
            m_bCourseChanged = true;
            m_bLooping = true;
            ApplyCourse();
            if (g_pSubControl != nullptr)
                g_pSubControl->SetNavigator(true);
            SetMode(MAP_MODE_SELECT);
            return;
        }
    }
    Cursor(CURSOR_COURSE);
    CChartView::OnCoursePress(overlay, pt);
}

bool CMapDisplay::OnCourseMove(IOverlay* overlay, const UPoint& pt)
{
    if (m_bWaypointDrag)
        return CChartView::OnCourseMove(overlay, pt);
    bool loopTarget = false;
    if (IsWaypoint(overlay)) {
        const int32_t index = WaypointIndex(static_cast<CWayPtOvly*>(overlay));
        // The same test as in OnCoursePress, so the loop cursor shows exactly where a press would
        // close the course. Change both together.
        loopTarget = index >= 0 && index < CountWaypoints() - 1;
    }
    Cursor(loopTarget ? CURSOR_LOOP : CURSOR_COURSE);
    return false;
}

void CMapDisplay::ZoomInAt(const UPoint& pt)
{
    // The pressed point becomes the centre, worked out with the old scale before SetZoom can
    // change it: at 10 pixels a degree, 50 pixels right of the centre is 5 degrees east. The test
    // also guards the division.
    if (m_fK > 0.0f) {
        m_dCentreLon += (pt.x - m_nCentreX) / m_fK;
        m_dCentreLat += (m_nCentreY - pt.y) / m_fK;
    }
    if (m_nZoom < m_nMaxZoom)
        SetZoom(m_nZoom + 1);
    Refresh();
}

void CMapDisplay::ZoomOutAt(const UPoint& pt)
{
    if (m_fK > 0.0f) {
        m_dCentreLon += (pt.x - m_nCentreX) / m_fK;
        m_dCentreLat += (m_nCentreY - pt.y) / m_fK;
    }
    // At the lowest level the map still recentres on the point, just as ZoomInAt does at the
    // highest.
    if (m_nZoom > m_nMinZoom)
        SetZoom(m_nZoom - 1);
    Refresh();
}
