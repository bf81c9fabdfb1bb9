/*
 * Carries the life of a mission screen: reading its layout, bringing its interface up, its work
 * each frame and its teardown. The layout decides whether there is a 3D viewport. Bringing the
 * interface up ties the station to the player's unit and settles the shared panels and the boat's
 * target. Each frame runs the boat and sound, watches for the loss of the boat and then serves the
 * panels and target texts. Notices from units are passed on to the log, the crew's voices and the
 * world. A small table maps layout class names to the functions that make custom controls.
 */
#include "sim/station/CStation.h"

#include <cstring>
#include <strings.h>

#include "ai/AIOrder.h"
#include "ai/AITacBase.h"
#include "ai/AITacUnit.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UNumberedProfile.h"
#include "render/BEngine.h"
#include "scene/REnviroMgr.h"
#include "scene/RLightObject.h"
#include "scene/RScene.h"
#include "scene/RViewport.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/sound/CSoundCtl.h"
#include "ui/IBevel.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IImgOvly.h"
#include "ui/IInterfaceArt.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"

bool CStation::c_bBoatSubmerged = false;
uint32_t CStation::c_uLastRadioVoice = 0;

namespace {

// The engineer calls out damage at most this often (clock ms).
constexpr uint32_t DAMAGE_CALL_INTERVAL = 30000;
// The first marker blink toggles this long after the station comes up.
constexpr uint32_t BLINK_PERIOD = 500;
// The application ends the mission this long after the boat was lost.
constexpr intptr_t BOAT_LOST_DELAY = 8000;
// Posted by the station to itself when the boat is lost, with BOAT_LOST_DELAY as the delay.
constexpr int32_t MSG_BOAT_LOST = 2004;
// Doubles as the guard in DoUpdate that keeps the loss from being handled twice.
constexpr int32_t GAME_STATE_BOAT_LOST = 3;
// The station light is kept when the scene releases its transient lights,
// and stays away from the engine until a station switches it on.
constexpr uint32_t LIGHT_FLAG_OFF = 0x100;
constexpr uint32_t LIGHT_FLAG_PERMANENT = 0x200;

constexpr int32_t NOTICE_WAYPOINT = 4005;
constexpr int32_t NOTICE_GROUP_WAYPOINT = 4006;
constexpr int32_t NOTICE_PATROL_AREA = 4087;
constexpr int32_t NOTICE_SIGHTING = 4107;
constexpr int32_t NOTICE_RESUPPLY = 4110;

// An entry is free while its creator is null, whatever its name holds.
struct StationControlClass
{
    // Room for 31 characters and the terminator; a longer name is cut when it is stored.
    char name[32];
    CStationControlCreator creator;
};
// Once all eight are taken, a further new name is not stored.
constexpr int STATION_CONTROL_CLASSES = 8;
StationControlClass s_aControlClasses[STATION_CONTROL_CLASSES] = {};

int32_t ScreenWidth()
{
    return g_pEngine != nullptr ? g_pEngine->m_nWidth : 640;
}

int32_t ScreenHeight()
{
    return g_pEngine != nullptr ? g_pEngine->m_nHeight : 480;
}

void EnterInterfaceArt()
{
    // Starts from the home path each time, so repeated calls do not nest deeper. The program's
    // current path stays at Art/Interface afterwards.
    g_pathCurrent = g_pathHome;
    g_pathCurrent.ToSubFolder("Art");
    g_pathCurrent.ToSubFolder("Interface");
}

} // namespace

void RegisterStationControl(const char* className, CStationControlCreator creator)
{
    if (className == nullptr)
        return;
    // One pass looks for the name and remembers the first free entry. The whole table is searched
    // before that entry is used, so a name cannot be stored twice even when a gap lies before it.
    StationControlClass* free = nullptr;
    for (StationControlClass& entry : s_aControlClasses) {
        if (entry.creator != nullptr && strcasecmp(entry.name, className) == 0) {
            // A known name gets its creator replaced; passing null here frees the entry.
            entry.creator = creator;
            return;
        }
        if (entry.creator == nullptr && free == nullptr)
            free = &entry;
    }
    // A null creator for an unknown name takes up no entry.
    if (free != nullptr && creator != nullptr) {
        std::snprintf(free->name, sizeof(free->name), "%s", className);
        free->creator = creator;
    }
}

CStationControlCreator FindStationControl(const char* className)
{
    if (className == nullptr)
        return nullptr;
    // Names are compared without regard to case, and a name that is not registered gives null.
    for (const StationControlClass& entry : s_aControlClasses)
        if (entry.creator != nullptr && strcasecmp(entry.name, className) == 0)
            return entry.creator;
    return nullptr;
}

CStation::CStation(const char* dsfName, RScene* scene, RViewport* viewport, RCamera* camera)
    : CSimModule(dsfName)
    , m_pScene(scene)
    , m_pCamera(camera)
{
    m_pViewport = viewport;
    m_b3DView = true;
    // The whole screen serves as the viewport until DoReadScript reads the layout's own bounds.
    m_rViewport.Set(0, 0, ScreenWidth(), ScreenHeight());
    SetBoatShipNodeMode(false);
}

CStation::~CStation()
{
    m_spCursor = nullptr;
}

void CStation::SetOverlay(int32_t priority)
{
    // Valid slots are 0 to 19; the value indexes the array directly below.
    if (priority < 0 || priority >= MAX_PRIM_OVERLAYS)
        FatalError(-1, "priority out of range", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // A slot already filled keeps its overlay, so asking twice does not add a second one.
    if (m_apPrimOverlays[priority] != nullptr)
        return;
    URect screen;
    screen.Set(0, 0, ScreenWidth(), ScreenHeight());
    auto* overlay = new IPrimOvly(screen, priority, this, nullptr);
    // The station owns the overlay and the compositor holds only a pointer to it, so
    // DoDestroyInterface has to take it out there before deleting it.
    m_apPrimOverlays[priority] = overlay;
    if (g_pCmpsitr != nullptr)
        g_pCmpsitr->AddOverlay(overlay);
}

void CStation::SetBackground(const char* name)
{
    if (g_pEngine == nullptr || name == nullptr)
        return;
    char file[PROFILE_VALUE_LENGTH];
    // The prefix picks the picture set by screen width: above 640 the name gets "16H", otherwise
    // "16L". On a 1024 wide screen "Chart" would load as "16HChart".
    std::snprintf(file, sizeof(file), "%s%s", ScreenWidth() > 640 ? "16H" : "16L", name);
    // The picture of the display's size; a layout's background is an image
    // element, a background set later may be either kind.
    m_spBackgroundImage = LoadInterfaceImage(file, IMAGE_USE_OFFSCREEN, 0);
    if (auto* background = dynamic_cast<IImageElement*>(m_pDlgBackground))
        background->SetImage(m_spBackgroundImage.Get());
    else if (auto* image = dynamic_cast<IImgOvly*>(m_pDlgBackground))
        image->SetImage(m_spBackgroundImage.Get());
}

void CStation::CreateCustomControl(UNumberedProfile& profile, const char* section, const UPoint& location,
    bool /*transparent*/, int32_t id, int32_t /*group*/)
{
    char className[PROFILE_VALUE_LENGTH];
    profile.GetString(section, "Class", className, "", sizeof(className));
    // Only the rotary selector and the dive-bubble gauge are station
    // controls; other classes make nothing here.
    if (strcasecmp(className, "DIALSELECT") != 0 && strcasecmp(className, "DIVEBUBBLE") != 0)
        return;
    // A class that no station has registered makes nothing. The creator adds its control to the
    // dialog itself, so its result is not needed here.
    if (CStationControlCreator creator = FindStationControl(className))
        creator(this, profile, section, location, id);
}

void CStation::DoReadScript(UNumberedProfile& profile)
{
    IDialog::DoReadScript(profile);
    // The return value tells whether the layout has viewport bounds; ApplyViewport relies on it
    // too.
    m_bHasViewport = profile.GetRect("VIEWPORT", "Bounds", &m_rViewport, 1.0f);
    // The 3D view belongs to the stations whose layout gives it a place: a
    // screen without one (the chart, damage control) is drawn whole and no
    // sea is rendered over its background.
    if (!m_bHasViewport) {
        m_rViewport.Set(0, 0, ScreenWidth(), ScreenHeight());
        m_b3DView = false;
    }
    profile.GetFloat("VIEWPORT", "Zoom", &m_fZoom, 1.0f);

    // Made only once, so reading a script again keeps the existing light.
    if (m_pLight == nullptr) {
        m_pLight = new RLightObject(
            1, RVector3(0.0f, 0.0f, 0.0f), RVector3(0.1f, 0.0f, 0.0f), RVector3(0.0f, 0.0f, 0.0f), 1.0f);
        m_pLight->m_aAttenuation[0] = 1.0f;
        m_pLight->m_aAttenuation[1] = 0.3f;
        m_pLight->m_aAttenuation[2] = 0.0f;
        m_pLight->m_uFlags |= LIGHT_FLAG_PERMANENT;
        if (m_pScene != nullptr)
            m_pScene->AddLight(m_pLight);
        m_pLight->m_uFlags |= LIGHT_FLAG_OFF;
    }
    PutUnderCloseAttention();
}

void CStation::PutUnderCloseAttention()
{
    // Needs the whole chain from unit through physics object to render object; if any link is null
    // the unit is left unchanged.
    SUnit* player = GetPlayerUnit();
    if (player == nullptr || player->GetPhysicsObject() == nullptr
        || player->GetPhysicsObject()->GetRenderObject() == nullptr)
        return;
    player->SetCloseAttention(true);
}

void CStation::ApplyViewport()
{
    // A layout without a viewport leaves the shared viewport's rectangle as it was.
    if (m_bHasViewport && m_pViewport != nullptr)
        m_pViewport->SetRect(m_rViewport);
}

bool CStation::DoCreateInterface()
{
    // The result is only passed back at the end; the steps below run whether or not it is true.
    const bool result = CSimModule::DoCreateInterface();
    if (g_pWorld != nullptr)
        m_fLastTime = GetRealTime();

    // The cursor is a shared image: only where the images are shared.
    if (g_pEngine != nullptr && g_pPtrMgr != nullptr) {
        EnterInterfaceArt();
        m_spCursor = g_pEngine->LoadImage(nullptr, "ArrowGeneric", INTERFACE_MASKED, 0, 0, 0);
    }
    // Both are measured up from the bottom edge: a screen 768 high gives 766 for the panel and 752
    // for its text.
    m_nPanelTop = ScreenHeight() - 2;
    m_nPanelTextTop = ScreenHeight() - 16;

    if (g_pWorld != nullptr) {
        // With a world present a player unit is required, and having none is a fatal error.
        m_pViewUnit = GetPlayerUnit();
        if (m_pViewUnit == nullptr)
            FatalError(-1, "m_pViewUnit == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        m_pFollowUnit = m_pViewUnit;
        if (g_pREnviroMgr != nullptr)
            g_pREnviroMgr->m_pFocusUnit = m_pViewUnit;
    }

    // The panels are shared by the stations, so one without panels must hide what the station
    // before it may have left on show.
    if (m_bNoSlidingPanels) {
        ShowSlidingPanel(false);
        ShowViewPanel(false);
    } else {
        SetUpSlidingPanels();
        SelectLayer();
    }

    if (g_pWorld != nullptr) {
        m_uBlinkTime = GetClock() + BLINK_PERIOD;
        m_bBlinkOn = true;
    }

    if (g_pSubControl != nullptr) {
        // Without automatic tracking the target is dropped, unless this station shows the target
        // itself. In the remaining cases tracking is switched off when there is no target, so it
        // does not run on nothing.
        if (!IsBoatAutoTrack() && !m_bShowsTarget)
            SetBoatTarget(nullptr);
        else if (GetBoatTarget() == nullptr)
            SetBoatAutoTrack(false);
        ShowOverlay(STATION_NIGHT_OVERLAY, IsBoatNight());
    }
    return result;
}

void CStation::DoDestroyInterface()
{
    // Puts the common cursor image back, since the station's own image is released with the
    // station.
    if (g_pCursorImage != nullptr)
        ICmpsitr::SetCursor(g_pCursorImage, 1, 1, nullptr, nullptr, false);
    for (IPrimOvly*& overlay : m_apPrimOverlays) {
        if (overlay == nullptr)
            continue;
        // Taken out of the compositor before the delete, which would otherwise leave it with a
        // dangling pointer. Clearing the slot lets SetOverlay fill it again.
        if (g_pCmpsitr != nullptr)
            g_pCmpsitr->RemoveOverlay(overlay);
        delete overlay;
        overlay = nullptr;
    }
    CSimModule::DoDestroyInterface();
    if (m_pLight != nullptr) {
        // The flag that keeps the light in the scene comes off first. Scene and engine must both
        // let go of the light before it is deleted.
        m_pLight->m_uFlags &= ~LIGHT_FLAG_PERMANENT;
        if (m_pScene != nullptr)
            m_pScene->RemoveLight(m_pLight);
        if (g_pEngine != nullptr)
            g_pEngine->RemoveLight(m_pLight);
        delete m_pLight;
        m_pLight = nullptr;
    }
}

void CStation::DoUpdate()
{
    IHandler::DoUpdate();

    if (g_pSubControl != nullptr && g_pSoundCtl != nullptr) {
        UpdateBoat();
        g_pSoundCtl->Update();
        SUnit* unit = GetPlayerUnit();
        // The boat is lost once its integrity reaches zero while the game is not suspended. The
        // game state set below makes this branch run only once.
        if (!g_pSubControl->IsSuspended() && unit != nullptr && unit->GetIntegrity() <= 0.0f
            && GetGameState() != GAME_STATE_BOAT_LOST) {
            // Time compression goes back to 1, but not in a network session.
            if (!InNetworkSession())
                SetBoatTimeCompression(1);
            PostMessage(reinterpret_cast<intptr_t>(this), MSG_BOAT_LOST, BOAT_LOST_DELAY);
            SetGameState(GAME_STATE_BOAT_LOST);
            // Skips the rest of this frame only. On later frames the state check fails and the
            // work below goes on until the delayed message arrives.
            return;
        }
    }

    // Everything below runs only in stations with sliding panels, the gun sound and target texts
    // included. Work that all stations need belongs above this line.
    if (m_bNoSlidingPanels)
        return;
    UpdateSlidingPanels(ICmpsitr::GetCursorPos());

    // Cuts off a gun sound still playing more than one second of mission time after
    // m_fGunSoundTime. An id of -1 means there is no sound to watch.
    if (m_nGunSoundId != -1 && g_pSoundCtl != nullptr && IsSoundPlaying(m_nGunSoundId)
        && GetMissionTime() - m_fGunSoundTime > 1.0f) {
        g_pSoundCtl->StopPlaying(m_nGunSoundId);
        m_nGunSoundId = -1;
    }

    UpdateTargetTexts();
}

void CStation::EngineerDamageCall()
{
    const uint32_t now = GetClock();
    // Exactly 30000 ms is still too soon: after a call at 100000 the next can come at 130001. The
    // unsigned difference stays right when the clock wraps.
    if (now - m_uLastDamageCall <= DAMAGE_CALL_INTERVAL)
        return;
    QueueVoice(SPEAKER_ENGINEER, 13);
    m_uLastDamageCall = now;
}

void CStation::DoControlActuate(int32_t controlId)
{
    IHandler::DoControlActuate(controlId);
}

void CStation::OnWaypointReached(float longitude, float latitude)
{
    if (g_pMsgLog != nullptr)
        g_pMsgLog->LogWaypoint(longitude, latitude);
    // Takes the point off the route first, because the answer decides the phrase: 1 for the last
    // waypoint, 0 when more remain.
    const bool last = DropReachedWaypoint();
    QueueVoice(SPEAKER_FIRST_OFFICER, last ? 1 : 0);
}

void CStation::OnUnitNotify(intptr_t source, int32_t id, intptr_t data)
{
    switch (id) {
    case NOTICE_WAYPOINT:
    case NOTICE_GROUP_WAYPOINT: {
        // The notice carries the waypoint order reached.
        const auto* waypoint = reinterpret_cast<const AIOrder*>(data);
        if (waypoint == nullptr)
            break;
        const float longitude = waypoint->GetFloat1();
        const float latitude = waypoint->GetFloat2();
        WorldWaypointReached(source, longitude, latitude);
        // The world hears of both kinds of waypoint. Only NOTICE_WAYPOINT goes on to the log, the
        // route and the first officer's voice.
        if (id == NOTICE_WAYPOINT)
            OnWaypointReached(longitude, latitude);
        break;
    }
    case NOTICE_PATROL_AREA:
        WorldPatrolArea(data);
        break;
    case NOTICE_SIGHTING:
        OnSightingNotice(data);
        break;
    case NOTICE_RESUPPLY:
        // The data is a pointer to the report; a null one is ignored.
        if (const auto* report = reinterpret_cast<const AIPlayerReport*>(data))
            WorldResupply(report->pUnit);
        break;
    default:
        break;
    }
}

void CStation::OnSightingNotice(intptr_t notice)
{
    const auto* sighting = reinterpret_cast<const AIBaseSightingReport*>(notice);
    // Sightings count only while the boat is surfaced. A submerged boat drops the notice
    // altogether, and it is not kept for later.
    if (sighting == nullptr || g_pSubControl == nullptr || !g_pSubControl->IsSurfaced())
        return;
    // A group with no live unit left is not reported.
    if (sighting->pGroup == nullptr || sighting->pGroup->CountLiveUnits() < 1)
        return;
    // The log is optional: without one the boat and the world still receive the sighting.
    if (g_pMsgLog != nullptr) {
        SLogSighting line;
        line.m_fLongitude = sighting->fLongitude;
        line.m_fLatitude = sighting->fLatitude;
        line.m_nKind = sighting->nClass;
        g_pMsgLog->LogSighting(line);
    }
    BoatAddSighting(notice);
    WorldGroupSighted(sighting->pGroup, sighting->fLongitude, sighting->fLatitude);
}
