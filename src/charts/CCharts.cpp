/*
 * Runs the charts station, turning keys and menu picks into zoom, mode and centring calls on the
 * map. Zoom travels both ways: SetZoomLevel passes a level to the map, and DoControlState takes in
 * the level the map reports. The selected target is likewise reconciled with the map's own
 * selection in DoUpdate. Closing stores the centre and zoom in statics, which StartView uses at
 * the next opening until the end of the sim resets them. The centring choices are searches that
 * give CentreBy one longitude and latitude.
 */
#include "charts/CCharts.h"

#include <cfloat>
#include <cstdio>
#include <cstring>

#include "charts/CChartInfo.h"
#include "charts/CChartWindow.h"
#include "charts/CKV2MapIcon.h"
#include "charts/CMapDisplay.h"
#include "charts/CWayPtOvly.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UNumberedProfile.h"
#include "render/BEngine.h"
#include "sim/app/CKV2Sim.h"
#include "sim/app/CSimModule.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "ui/ICmpsitr.h"
#include "ui/IInterfaceArt.h"
#include "ui/IMenu.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "wwii/WWIISWorld.h"

bool CCharts::c_bViewSaved = false;
double CCharts::c_dSavedLon = 0.0;
double CCharts::c_dSavedLat = 0.0;
int32_t CCharts::c_nSavedZoom = 3;

namespace {

// Keys (scan codes).
constexpr uint32_t KEY_Z = 44;
constexpr uint32_t KEY_N = 49;
constexpr uint32_t KEY_SPACE = 57;
constexpr uint32_t KEY_HOME = 199;
constexpr uint32_t KEY_PAGE_UP = 201;
constexpr uint32_t KEY_PAGE_DOWN = 209;
constexpr uint32_t KEY_DELETE = 211;

constexpr int32_t OVERLAY_WASH = 5;
constexpr int32_t MIN_ZOOM = 2;
constexpr int32_t MAX_ZOOM = 11;

CSimModule* CreateCharts(int32_t id, bool host, RCamera* camera, RViewport* viewport, RScene* scene)
{
    (void)id;
    (void)host;
    return new CCharts(scene, viewport, camera);
}

// Folds two failures, no unit and a unit without a physics object, into one null for callers to
// test. The result points at storage the body hands out by reference, so callers use it at once
// and do not keep it.
const SGeoPosition* PositionOf(SUnit* unit)
{
    SObject* body = unit != nullptr ? unit->GetPhysicsObject() : nullptr;
    return body != nullptr ? &body->GetGeoPosition(false) : nullptr;
}

// Squared distance on the chart, in degrees.
double ChartDistance2(double lon, double lat, const SGeoPosition& p)
{
    // The result is only compared with other results, so the square root is left out: 3 degrees
    // across and 4 up give 25, which orders the same as 5.
    const double dx = p.GetLongitude() - lon, dy = p.GetLatitude() - lat;
    return dx * dx + dy * dy;
}

} // namespace

namespace {

// The mission's end: the icon sheet and the waypoint icons go, and the next
// mission's chart opens on its boat again.
void EndCharts()
{
    CKV2MapIcon::FreeIconTable();
    CWayPtOvly::ReleaseIcons();
    CCharts::ResetStatics();
}

} // namespace

void RegisterCharts()
{
    RegisterSimModule(MODULE_CHARTS, CreateCharts);
    // DoDestroyInterface leaves the icon sheets loaded so that a reopened chart finds them, which
    // makes this hook the place where they are freed.
    RegisterSimEndHook(EndCharts);
}

void CCharts::ResetStatics()
{
    c_bViewSaved = false;
    c_dSavedLon = 0.0;
    c_dSavedLat = 0.0;
    // Goes back to 3 and not 0, because the constructor reads the saved zoom without looking at
    // c_bViewSaved.
    c_nSavedZoom = 3;
    CMapDisplay::ResetStatics();
    CChartWindow::ResetStatics();
}

CCharts::CCharts(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("Charts.DSF", scene, viewport, camera)
{
    m_nZoom = c_nSavedZoom;
    m_fScale = SEnviroMgr::GetZoomScale(m_nZoom);
}

CCharts::~CCharts() = default;

// ---- opening and closing -------------------------------------------------------

void CCharts::StartView()
{
    // The boat's position is required even when a saved view is going to be used, so without one
    // the map keeps the view it has.
    const SGeoPosition* p = PositionOf(m_pPlayer);
    if (m_pMap == nullptr || p == nullptr)
        return;
    if (c_bViewSaved)
        m_pMap->SetView(c_dSavedLon, c_dSavedLat, c_nSavedZoom, 0);
    else
        m_pMap->SetView(p->GetLongitude(), p->GetLatitude(), m_nZoom, 0);
}

bool CCharts::DoCreateInterface()
{
    m_fLastTime = GetRealTime();
    {
        PPath art = g_pathHome;
        art.ToSubFolder("Art");
        art.ToSubFolder("Interface");
        // The image and icon loads below run with the art folder as the current path. The old path
        // is put back at the end of this block, so a return added in between would leave the whole
        // program in the wrong folder.
        const PPath saved = g_pathCurrent;
        g_pathCurrent = art;
        m_vEyeOffset = RVector3(0.0f, 18.0f, 22.0f);
        // The pictures are shared images: only where images are shared.
        if (g_pEngine != nullptr && g_pPtrMgr != nullptr) {
            m_spArrow = g_pEngine->LoadImage(nullptr, "ArrowGeneric", INTERFACE_MASKED, 0, 0, 0);
            CKV2MapIcon::LoadIconTable("MapIcons.DSF");
            // Missing waypoint art leaves the markers plain; the chart stays.
            if (!CWayPtOvly::c_spIcons) {
                // The sheet is held in a static, so a second opening skips the load while it is
                // still there. The interface image loader is the fallback when the engine returns
                // nothing.
                BImage* icons = g_pEngine->LoadImage(nullptr, "WayPtIcons", INTERFACE_MASKED, 0, 0, 0);
                if (icons == nullptr)
                    icons = LoadInterfaceImage("WayPtIcons", INTERFACE_MASKED, 0);
                CWayPtOvly::c_spIcons = icons;
            }
            if (CWayPtOvly::c_spIcons)
                CWayPtOvly::LoadIcons();
            else
                LogPrintf("Charts: no WayPtIcons; the waypoints are drawn plain\n");
        }
        CKV2MapIcon::SetLabelFont("Times12");
        g_pathCurrent = saved;
    }
    // Looked up before the base class builds the layout, because CreateCustomControl sets the view
    // and the own unit only if m_pPlayer is already known.
    m_pPlayer = GetPlayerUnit();
    m_pPlayerGroup = m_pPlayer != nullptr ? m_pPlayer->GetGroup() : nullptr;
    const bool made = CStation::DoCreateInterface();
    if (g_pEngine != nullptr) {
        g_pEngine->SetMagFilter(false, 0);
        g_pEngine->SetMinFilter(false, 0);
        g_pEngine->SetFogEnable(false);
    }

    // Takes the map pointer, so it comes after the base class has built the controls. For the same
    // reason DoDestroyInterface closes this window before the base class tears the map down.
    m_pWindow = new CChartWindow(m_pMap);
    m_pWindow->Create(nullptr);
    BringToFront();
    m_pInfo = new CChartInfo;
    m_pInfo->Create(nullptr);
    m_pInfo->Show(false);
    BringToFront();

    if (m_pPlayer != nullptr && m_pMap != nullptr) {
        StartView();
        BringToFront();
        m_pMap->SetUnit(m_pPlayer);
        m_pMap->TakePointer();
    }
    if (g_pEngine != nullptr && g_pEngine->m_nDepth < 24)
        ShowOverlay(OVERLAY_WASH, false);
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(0);
    // Only the station's own pointer is set here. If the map has nothing selected, the next
    // DoUpdate sees the difference and passes this target on to it.
    if (IsBoatAutoTrack())
        m_pSelectedTarget = GetBoatTarget();
    return made;
}

void CCharts::CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
    bool transparent, int32_t id, int32_t group)
{
    char kind[PROFILE_VALUE_LENGTH];
    // The class name is compared without regard to case. A section with no class, or with another
    // one, is left to the base class.
    if (!profile.GetString(section, "Class", kind, "", sizeof(kind)) || strcasecmp(kind, "MAPDISPLAY") != 0) {
        CStation::CreateCustomControl(profile, section, location, transparent, id, group);
        return;
    }
    // The station keeps a single map, so a further MAPDISPLAY section is ignored.
    if (m_pMap != nullptr)
        return;
    m_pMap = new CMapDisplay(profile, section, location, id);
    AddControl(m_pMap);
    // Starting colours that the layout's own values may overwrite. The result goes to the shared
    // environment manager and is not kept in the station.
    UColor water(200, 168, 134, 255), land(165, 132, 92, 255);
    profile.GetColor(section, "WaterColor", &water);
    profile.GetColor(section, "LandColor", &land);
    if (g_pEnviroMgr != nullptr) {
        g_pEnviroMgr->m_waterColor = water;
        g_pEnviroMgr->m_landColor = land;
    }
    if (m_pPlayer != nullptr) {
        StartView();
        m_pMap->SetOwnUnit(m_pPlayer);
        m_pMap->SetRecentre(false);
    }
}

// Does nothing when no editor is open, so DoDestroyInterface can call it without a test. Clearing
// the pointer matters beyond the delete: the key handlers take a non-null pointer to mean the
// editor is open and hold back the chart's keys.
void CCharts::CloseNoteEditor()
{
    if (m_pNoteDlg == nullptr)
        return;
    m_pNoteDlg->Close();
    delete m_pNoteDlg;
    m_pNoteDlg = nullptr;
}

void CCharts::DoDestroyInterface()
{
    // Read from the map while it still exists; the base class teardown further down comes too late
    // for this.
    if (m_pMap != nullptr) {
        c_bViewSaved = true;
        c_nSavedZoom = m_pMap->m_nZoom;
        c_dSavedLon = m_pMap->m_dCentreLon;
        c_dSavedLat = m_pMap->m_dCentreLat;
    }
    if (m_pWindow != nullptr) {
        m_pWindow->Close();
        delete m_pWindow;
        m_pWindow = nullptr;
    }
    if (m_pInfo != nullptr) {
        m_pInfo->Close();
        delete m_pInfo;
        m_pInfo = nullptr;
    }
    CloseNoteEditor();
    if (g_pCursorImage != nullptr)
        ICmpsitr::SetCursor(g_pCursorImage, 1, 1, nullptr, nullptr, false);
    CStation::DoDestroyInterface();
    // The map was handed over with AddControl and is not deleted here. The pointer is dropped only
    // after the base class has finished, and the other key and menu code then takes null to mean
    // there is no chart.
    m_pMap = nullptr;
}

void CCharts::DoUpdate()
{
    CStation::DoUpdate();
    BringToFront();
    if (m_pMap == nullptr)
        return;
    m_pMap->Refresh();
    SContact* mapTarget = m_pMap->GetSelectedContact();
    // The map's choice wins, with one exception: if the map has lost its selection while the
    // station still holds a target, the target is selected on the map again. With A held here, a
    // map showing B changes the station to B, but a map showing nothing is given A back. Clearing
    // the map's selection alone therefore does not drop the target; m_pSelectedTarget has to be
    // cleared as well.
    if (m_pSelectedTarget != mapTarget) {
        if (m_pSelectedTarget != nullptr && mapTarget == nullptr)
            m_pMap->SelectContact(m_pSelectedTarget);
        else
            m_pSelectedTarget = mapTarget;
    }
}

// ---- keys ---------------------------------------------------------------------

bool CCharts::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    // With the note editor open no chart key acts. Esc alone is reported as handled, and its
    // release is absorbed in DoKeyUp.
    if (m_pNoteDlg != nullptr)
        return key == KEY_ESC;
    if (m_pMap == nullptr)
        return CStation::DoKeyDown(key, shift, ctrl);
    switch (key) {
    case KEY_Z:
        // Zoom mode lasts while the key is held. A repeated key-down must not push the mode again,
        // because the release pops it only once.
        if (m_pMap->m_nMode != MAP_MODE_ZOOM)
            m_pMap->PushMode(MAP_MODE_ZOOM);
        return true;
    case KEY_N:
        // Unlike Z and Space, this key is a toggle: a second press ends the mode and the release
        // does nothing here.
        if (m_pMap->m_nMode == MAP_MODE_NOTE)
            m_pMap->PopMode();
        else
            m_pMap->PushMode(MAP_MODE_NOTE);
        return true;
    case KEY_SPACE:
        // Held like Z, with the same guard against pushing twice.
        if (m_pMap->m_nMode != MAP_MODE_RECENTRE)
            m_pMap->PushMode(MAP_MODE_RECENTRE);
        return true;
    case KEY_HOME:
        CentreBy(1);
        return true;
    case KEY_PAGE_UP:
        // Page Up and Page Down zoom only with Ctrl; without it they go on to CStation.
        if (ctrl) {
            ZoomIn();
            return true;
        }
        break;
    case KEY_PAGE_DOWN:
        if (ctrl) {
            ZoomOut();
            return true;
        }
        break;
    case KEY_DELETE:
        m_pMap->DeleteSelectedWaypoint();
        return true;
    default:
        break;
    }
    return CStation::DoKeyDown(key, shift, ctrl);
}

void CCharts::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (m_pNoteDlg != nullptr) {
        // The release that belongs to an Esc pressed in the editor clears the flag and goes no
        // further, so CStation does not act on it.
        if (key == KEY_ESC)
            m_bEscSwallow = 0;
        return;
    }
    // Pops only if zoom is still the current mode. If another mode was pushed while the key was
    // down, that one is left in place and the release goes on to the tests below.
    if (m_pMap != nullptr && key == KEY_Z && m_pMap->m_nMode == MAP_MODE_ZOOM) {
        m_pMap->PopMode();
        return;
    }
    if (m_pMap != nullptr && key == KEY_SPACE && m_pMap->m_nMode == MAP_MODE_RECENTRE) {
        m_pMap->PopMode();
        return;
    }
    // The flag swallows a single Esc release and is cleared at once, so the next one reaches
    // CStation.
    if (key == KEY_ESC && m_bEscSwallow) {
        m_bEscSwallow = 0;
        return;
    }
    CStation::DoKeyUp(key, shift, ctrl);
}

// ---- zoom, menus, centring --------------------------------------------------------

void CCharts::SetZoomLevel(int32_t level)
{
    // A level outside 2 to 11 is ignored and not clamped: asking for 12 at level 9 leaves the
    // chart at 9.
    if (level < MIN_ZOOM || level > MAX_ZOOM)
        return;
    m_nZoom = level;
    m_fScale = SEnviroMgr::GetZoomScale(m_nZoom);
    if (m_pMap != nullptr)
        m_pMap->SetZoom(level);
}

void CCharts::ZoomIn()
{
    if (m_nZoom < MAX_ZOOM)
        SetZoomLevel(m_nZoom + 1);
}

void CCharts::ZoomOut()
{
    if (m_nZoom > MIN_ZOOM)
        SetZoomLevel(m_nZoom - 1);
}

void CCharts::CheckMenuItem(int32_t menu, int32_t item)
{
    if (IMenu* m = FindMenu(menu))
        m->SetItemCheck(item, true);
}

void CCharts::OpenMenu(int32_t id, const UPoint& at)
{
    // Kept because the later selection brings only a menu and an item number. The note item and
    // CentreBy's item 0 both read the point from here.
    m_ptMenu = at;
    if (IMenu* m = FindMenu(id))
        m->Open(at);
}

void CCharts::DoMenuSelect(int32_t menuId, int32_t item)
{
    LogPrintf("Menu selection: %d %d\n", menuId, item);
    IMenu* menu = FindMenu(menuId);
    switch (menuId) {
    case CHARTS_MENU_CHART:
        if (menu == nullptr)
            return;
        // Item 3 of this menu writes a note, so CentreBy's own item 3, the home base, is reached
        // through the centring menu instead. The other items have the same numbers in both menus
        // and pass through unchanged.
        if (item == 3) {
            if (g_pTopHandler != nullptr)
                g_pTopHandler->PostMessage(
                    reinterpret_cast<intptr_t>(this), MAP_MSG_WRITE_NOTE, PackMapPoint(m_ptMenu));
        } else
            CentreBy(item);
        return;
    case CHARTS_MENU_CENTRE:
        if (menu != nullptr)
            CentreBy(item);
        return;
    case CHARTS_MENU_ZOOM:
        // The menu counts from 0 and the zoom from 2, so item 0 is level 2 and item 9 is level 11.
        // SetZoomLevel drops anything beyond that.
        if (menu != nullptr)
            SetZoomLevel(item + MIN_ZOOM);
        return;
    case CHARTS_MENU_LINES:
        // The items are the line modes themselves, the same 0 to 2 that the chart window's key
        // steps through.
        if (menu != nullptr && m_pMap != nullptr && item >= 0 && item <= 2)
            m_pMap->SetOverlayMode(item);
        return;
    case CHARTS_MENU_NOTE:
        if (menu != nullptr && item == 0 && m_pMap != nullptr)
            m_pMap->DeleteNoteUnderMenu();
        return;
    default:
        CStation::DoMenuSelect(menuId, item);
        return;
    }
}

void CCharts::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", controlId);
    // An id that does not belong to one of this station's controls stops here and is not passed to
    // the base class.
    if (FindControl(controlId) != nullptr)
        CStation::DoControlActuate(controlId);
}

void CCharts::DoControlState(int32_t controlId, int32_t state)
{
    // The map's state is its zoom level. The fields are set directly, because SetZoomLevel would
    // send the level back to the map that just reported it. The check mark goes on the matching
    // menu item, so level 5 checks item 3.
    if (m_pMap != nullptr && controlId == m_pMap->GetId()) {
        m_nZoom = state;
        m_fScale = SEnviroMgr::GetZoomScale(m_nZoom);
        CheckMenuItem(CHARTS_MENU_ZOOM, state - MIN_ZOOM);
        return;
    }
    CStation::DoControlState(controlId, state);
}

// Walks the player's plot for the closest contact known to be on the player's side, measuring from
// the boat to the contact's position on the plot. The outputs are written only when a closer
// contact turns up, so on false they keep the caller's values. Of two contacts equally far away
// the first in the list stays.
bool CCharts::NearestOwnContact(double& lon, double& lat) const
{
    const SGeoPosition* me = PositionOf(m_pPlayer);
    SPlot* plot = m_pPlayer != nullptr ? m_pPlayer->GetPlot() : nullptr;
    if (me == nullptr || plot == nullptr)
        return false;
    const int32_t mine = m_pPlayer->GetAlignment();
    double best = DBL_MAX;
    bool found = false;
    for (SContact* c = plot->GetFirstContact(); c != nullptr; c = c->GetNext()) {
        int32_t alignment = -1;
        // The player's own contact would win at distance 0, and one whose alignment is not known
        // cannot be counted as friendly.
        if (c->GetUnit() == m_pPlayer || !(c->m_uFlags & CONTACT_ALIGNMENT_KNOWN))
            continue;
        c->GetAlignment(&alignment);
        if (alignment != mine)
            continue;
        const SGeoPosition& p = c->GetPosition();
        const double d = ChartDistance2(me->GetLongitude(), me->GetLatitude(), p);
        if (d < best) {
            best = d;
            lon = p.GetLongitude();
            lat = p.GetLatitude();
            found = true;
        }
    }
    return found;
}

// Differs from NearestOwnContact in two ways. It measures to the unit's own position and not to
// the contact's, so a contact without a unit or physics object is passed over. It also asks for a
// known alignment only when the limited visibility setting is on; with it off, contacts not yet
// identified count too.
bool CCharts::NearestEnemyContact(double& lon, double& lat) const
{
    const SGeoPosition* me = PositionOf(m_pPlayer);
    SPlot* plot = m_pPlayer != nullptr ? m_pPlayer->GetPlot() : nullptr;
    if (me == nullptr || plot == nullptr)
        return false;
    const int32_t mine = m_pPlayer->GetAlignment();
    const bool limited = g_realism.IsSet(CRealismSettings::LIMITED_VISIBILITY);
    double best = DBL_MAX;
    bool found = false;
    for (SContact* c = plot->GetFirstContact(); c != nullptr; c = c->GetNext()) {
        SUnit* unit = c->GetUnit();
        if (unit == m_pPlayer || unit == nullptr || (limited && !(c->m_uFlags & CONTACT_ALIGNMENT_KNOWN)))
            continue;
        int32_t alignment = -1;
        c->GetAlignment(&alignment);
        // Alignment 0 counts as neither side, so here it is skipped along with the player's own.
        if (alignment == mine || alignment == 0)
            continue;
        const SGeoPosition* p = PositionOf(unit);
        if (p == nullptr)
            continue;
        const double d = ChartDistance2(me->GetLongitude(), me->GetLatitude(), *p);
        if (d < best) {
            best = d;
            lon = p->GetLongitude();
            lat = p->GetLatitude();
            found = true;
        }
    }
    return found;
}

bool CCharts::HomeBase(double& lon, double& lat) const
{
    // An empty name means the mission sets no home base. Otherwise the first base with exactly
    // this name, case included, is taken.
    if (g_pWorld == nullptr || g_pWorld->m_szHomeBase[0] == '\0')
        return false;
    for (SBase* b = g_pWorld->GetFirstBase(); b != nullptr; b = b->GetNext())
        if (std::strcmp(b->GetName(), g_pWorld->m_szHomeBase) == 0) {
            lon = b->m_geoPos.GetLongitude();
            lat = b->m_geoPos.GetLatitude();
            return true;
        }
    return false;
}

bool CCharts::NearestBase(bool own, double& lon, double& lat) const
{
    const SGeoPosition* me = PositionOf(m_pPlayer);
    if (me == nullptr || g_pWorld == nullptr)
        return false;
    // PositionOf gives null for a null unit, so the test above has already shown that m_pPlayer is
    // set.
    const int32_t mine = m_pPlayer->GetAlignment();
    double best = DBL_MAX;
    bool found = false;
    for (SBase* b = g_pWorld->GetFirstBase(); b != nullptr; b = b->GetNext()) {
        const int32_t alignment = (int32_t)b->m_nAlignment;
        // The two searches are not opposites. With the player on side 1, the own search keeps only
        // side 1, and the other search drops both 1 and 0, so a base of alignment 0 is found by
        // neither.
        if (own ? alignment != mine : (alignment == mine || alignment == 0))
            continue;
        const double d = ChartDistance2(me->GetLongitude(), me->GetLatitude(), b->m_geoPos);
        if (d < best) {
            best = d;
            lon = b->m_geoPos.GetLongitude();
            lat = b->m_geoPos.GetLatitude();
            found = true;
        }
    }
    return found;
}

bool CCharts::FirstOpenObjective(double& lon, double& lat) const
{
    // The cast gives null both for no world at all and for a world of another kind, so one test
    // covers the two.
    const WWIISWorld* world = dynamic_cast<const WWIISWorld*>(g_pWorld);
    if (world == nullptr)
        return false;
    for (int32_t i = 0; i < world->GetObjectiveCount(); ++i) {
        const WWIISObjective& o = world->m_aObjectives[i];
        // Takes the first match in the mission's order, not the nearest. Objectives of other kinds
        // and those already met are passed over.
        if (o.m_nKind == OBJECTIVE_REACH && !o.m_bMet) {
            lon = o.GetLongitude();
            lat = o.GetLatitude();
            return true;
        }
    }
    return false;
}

// Shared by the chart menu, the centring menu and the Home key, which passes 1 for the own boat.
// The numbers are the menu's item positions, so the cases must stay in step with the menu's
// layout.
void CCharts::CentreBy(int32_t item)
{
    if (m_pMap == nullptr)
        return;
    double lon = 0.0, lat = 0.0;
    bool found = false;
    switch (item) {
    case 0:
        // Works from the screen point where the menu was opened, so the map does the conversion
        // and the longitude and latitude below are not needed.
        m_pMap->CentreAtPoint(m_ptMenu);
        return;
    case 1:
        if (const SGeoPosition* p = PositionOf(m_pPlayer)) {
            lon = p->GetLongitude();
            lat = p->GetLatitude();
            found = true;
        }
        break;
    case 2:
        found = NearestOwnContact(lon, lat);
        break;
    case 3:
        found = HomeBase(lon, lat);
        break;
    case 4:
        found = NearestBase(true, lon, lat);
        break;
    case 5:
        found = NearestEnemyContact(lon, lat);
        break;
    case 6:
        found = NearestBase(false, lon, lat);
        break;
    case 7:
        found = FirstOpenObjective(lon, lat);
        break;
    default:
        break;
    }
    // A search that finds nothing, or an unknown item, leaves the chart where it is; without this
    // test it would jump to 0, 0.
    if (found)
        m_pMap->CentreOn(lon, lat);
}
