/*
 * Turns key presses and posted messages into the station's actions. A key press first updates the
 * held-modifier bits or runs a station or boat order, then goes to the base class and last to the
 * world's key commands. Messages pass through HandleStationMessage, whose result tells DoMessage
 * whether the base class still gets them. Contact, plot and unit messages also keep the target and
 * followed-unit pointers in step with the world, and compression requests are boiled down to one
 * level for the network.
 */
#include "sim/station/CStation.h"

#include <cmath>

#include "engine/PNetwork.h"
#include "port/CrtRandom.h"
#include "scene/REnviroMgr.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "ui/IControl.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

// Scan codes of the station's own keys (the boat's order keys are in
// CStationBoat.cpp).
enum : uint32_t {
    KEY_LEFT_CTRL = 29,
    KEY_RIGHT_CTRL = 157,
    KEY_LEFT_SHIFT = 42,
    KEY_RIGHT_SHIFT = 54,
    KEY_Q = 16,
    KEY_W = 17,
    KEY_E = 18,
    KEY_R = 19,
    KEY_H = 35,
    KEY_V = 47,
    KEY_K = 37,
    KEY_L = 38,
    KEY_X = 45,
};

constexpr int32_t MSG_SELECT_MODULE = 1003;
constexpr int32_t MSG_FOLLOW_TORPEDO = 3207;

// The boat control's reports that every handler below also hears.
constexpr int32_t BOAT_REPORT_FIRST = 3300;
constexpr int32_t BOAT_REPORT_LAST = 3332;

// Radio-message voices at most once in this many clock ms.
constexpr uint32_t RADIO_VOICE_INTERVAL = 10000;
// Compression the crew drops to when a ship is sighted.
constexpr int32_t SIGHTING_COMPRESSION = 16;
// The highest compression a multiplayer request can reach.
constexpr int32_t NETWORK_COMPRESSION_CAP = 2048;
constexpr int32_t NET_EVENT_APPLY_COMPRESSION = 1004009;

constexpr uint32_t UNIT_KIND_TORPEDO_AMMO = 6;

// Left and right keys get separate bits, so releasing one of a pair keeps the other held: both
// Ctrl keys give 3, and letting go of the right one leaves 1. For other keys the result is 0 and
// ctrlKey is left untouched, so test the result before reading it.
uint32_t BitOfModifier(uint32_t key, bool* ctrlKey)
{
    switch (key) {
    case KEY_LEFT_CTRL:
        *ctrlKey = true;
        return 1;
    case KEY_RIGHT_CTRL:
        *ctrlKey = true;
        return 2;
    case KEY_LEFT_SHIFT:
        *ctrlKey = false;
        return 1;
    case KEY_RIGHT_SHIFT:
        *ctrlKey = false;
        return 2;
    default:
        return 0;
    }
}

} // namespace

// The sign of the limit picks the direction. Ctrl, or an order already beyond the full step on
// that side, jumps to the limit; otherwise the order moves by 5. With limit 35 and full step 20,
// 12.4 becomes 17 and 21 becomes 35. The 5 degree step isn't clamped, so the full step must stay
// at least 5 short of the limit.
float CStation::StepTowardLimit(float orderDegrees, float limitDegrees, float fullStepDegrees, bool ctrl)
{
    const float order = std::floor(orderDegrees + 0.5f);
    if (limitDegrees < 0.0f) {
        // An order at or past the limit comes back rounded but is not pulled back to it.
        if (order <= limitDegrees)
            return order;
        return ctrl || order < -fullStepDegrees ? limitDegrees : order - 5.0f;
    }
    if (order >= limitDegrees)
        return order;
    return ctrl || order > fullStepDegrees ? limitDegrees : order + 5.0f;
}

// The two tolerances are separate and exclusive. With mark 20, deeper 2 and shallower 1, an order
// of 22 gives false, while 22.5 and 18.5 give true.
bool CStation::DepthKeyOrders(float ordered, float mark, float deeper, float shallower)
{
    return ordered - mark > deeper || mark - ordered > shallower;
}

bool CStation::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    // Without a boat control only the base class gets the key: modifiers are not tracked and
    // WorldKeyCommand is not reached.
    if (g_pSubControl == nullptr)
        return CSimModule::DoKeyDown(key, shift, ctrl);
    bool ctrlKey = false;
    // A modifier press ends here and does not reach the base class, whereas DoKeyUp passes the
    // release on.
    if (const uint32_t bit = BitOfModifier(key, &ctrlKey)) {
        (ctrlKey ? m_uCtrlKeys : m_uShiftKeys) |= bit;
        return true;
    }
    // Suspension blocks only the station and boat orders; the base class and the world still
    // receive the key below.
    if (!g_pSubControl->IsSuspended()) {
        // Ctrl counts as held if either the caller says so or a tracked bit is set.
        const bool ctrlHeld = ctrl || m_uCtrlKeys != 0;
        switch (key) {
        case KEY_Q:
        case KEY_W:
        case KEY_E:
        case KEY_R:
            // The four scan codes run from 16 to 19, so the subtraction gives panels 0 to 3;
            // changing a code breaks that mapping. W, panel 1, needs a boat with tubes.
            if (!m_bNoSlidingPanels && (key != KEY_W || BoatHasTubes()))
                TogglePanelKey(static_cast<int32_t>(key - KEY_Q));
            break;
        case KEY_H:
            SteerToView();
            break;
        case KEY_V:
            ResetViewYaw();
            break;
        case KEY_K:
            FollowTorpedo();
            break;
        case KEY_L:
            ToggleAutoTrack();
            break;
        case KEY_X:
            // Any state other than 0 counts as locked and is switched back to 0.
            if (IDialog* panel = GetViewPanel())
                if (IControl* lock = panel->FindControl(VIEW_PANEL_LOCK_CONTROL))
                    panel->SetControlState(VIEW_PANEL_LOCK_CONTROL, lock->GetState() == 0 ? 1 : 0);
            break;
        default:
            BoatKeyOrder(key, ctrlHeld);
            break;
        }
    }
    const bool result = CSimModule::DoKeyDown(key, shift, ctrl);
    // The world is looked up only after the base class has run, and its command does not change
    // the returned result.
    if (g_pWorld != nullptr)
        WorldKeyCommand(key);
    return result;
}

void CStation::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    bool ctrlKey = false;
    // The bit is cleared even when there is no boat control, so a key held while the control goes
    // away does not stay marked as down.
    if (const uint32_t bit = BitOfModifier(key, &ctrlKey))
        (ctrlKey ? m_uCtrlKeys : m_uShiftKeys) &= ~bit;
    CSimModule::DoKeyUp(key, shift, ctrl);
}

void CStation::FollowTorpedo()
{
    if (GetBoatTrackCount() < 1)
        return;
    // In a network session the outside view is allowed only if the realism settings include it.
    if (InNetworkSession() && !g_realism.IsSet(CRealismSettings::EXTERNAL_VIEW))
        return;
    auto* sim = dynamic_cast<CKV2Sim*>(g_pGame);
    if (g_pTopHandler == nullptr)
        return;
    // The module switch is posted ahead of the follow message, so the request to follow comes
    // after the request for the external view. It is skipped if that module is already active.
    if (sim == nullptr || sim->GetModID() != MODULE_EXTERNAL)
        g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), MSG_SELECT_MODULE, MODULE_EXTERNAL);
    g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), MSG_FOLLOW_TORPEDO, 0);
}

void CStation::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    // Handled messages stop here, except ids 3300 to 3332, which the base class also hears with
    // extra replaced by 0. So 3302 is logged and forwarded, while 4005 goes no further.
    if (HandleStationMessage(source, id, param)) {
        if (id >= BOAT_REPORT_FIRST && id <= BOAT_REPORT_LAST)
            CSimModule::DoMessage(source, id, param, 0);
        return;
    }
    CSimModule::DoMessage(source, id, param, extra);
}

void CStation::OnRadioMessage()
{
    const uint32_t now = GetClock();
    // Zero means no voice has played yet, so the first message passes even early in the clock. The
    // unsigned difference stays right when the clock wraps. The early return holds back the log
    // entry as well as the voice.
    if (now - c_uLastRadioVoice <= RADIO_VOICE_INTERVAL && c_uLastRadioVoice != 0)
        return;
    if (g_pMsgLog != nullptr)
        g_pMsgLog->LogRadioMessage();
    QueueVoice(SPEAKER_SECOND_OFFICER, 24);
    c_uLastRadioVoice = now;
}

// The id decides whether param is a number, a flag or a pointer, so each case must cast it to
// match its sender. A listed id returns true even when its action is skipped, for example for lack
// of a boat; only unknown ids return false.
bool CStation::HandleStationMessage(intptr_t source, int32_t id, intptr_t param)
{
    const bool boat = g_pSubControl != nullptr;
    switch (id) {
    case 1004:
        UpdateView();
        return true;
    case 2014:
        QueueVoice(SPEAKER_FIRST_OFFICER, 32);
        if (g_pMsgLog != nullptr)
            g_pMsgLog->LogFirstOfficerReport(true);
        return true;
    case 3201:
        OpenSlidingPanel(static_cast<int32_t>(param), false);
        return true;
    case 3204:
        SteerToView();
        return true;
    case 3205:
        ResetViewYaw();
        return true;
    case 3211:
        return true;
    case 3302:
        // Course orders are logged only while the boat's navigator is off.
        if (boat && !IsBoatNavigatorOn() && g_pMsgLog != nullptr)
            g_pMsgLog->LogCourseOrder(static_cast<int32_t>(param));
        return true;
    case 3303:
        if (boat && g_pMsgLog != nullptr)
            g_pMsgLog->LogDepthOrder(static_cast<int32_t>(param));
        return true;
    case 3304:
        if (boat && g_pMsgLog != nullptr)
            g_pMsgLog->LogTelegraph(static_cast<int32_t>(param));
        return true;
    case 3305:
        if (boat && g_pMsgLog != nullptr)
            g_pMsgLog->LogDiesels(param != 0);
        return true;
    case 3306:
        c_bBoatSubmerged = false;
        return true;
    case 3307:
        c_bBoatSubmerged = true;
        return true;
    case 3314:
        if (boat)
            QueueVoice(SPEAKER_SECOND_OFFICER, 32);
        return true;
    case 3315:
        if (boat)
            OnRadioMessage();
        return true;
    case 3319:
        if (boat) {
            const bool night = param != 0;
            ShowOverlay(STATION_NIGHT_OVERLAY, night);
            QueueVoice(SPEAKER_CAPTAIN, night ? 12 : 13);
            if (g_pMsgLog != nullptr)
                g_pMsgLog->AddCanned(night ? 209 : 210);
        }
        return true;
    case 3320:
        // The world hands over the tutorial event; its page is the event's
        // message file.
        if (const auto* event = reinterpret_cast<const RadioEvent*>(param))
            ShowTutorial(event->m_szFile);
        return true;
    case 3322:
        // Values 1 to 5 select voices 33 to 37; others are swallowed without a sound.
        if (boat && param >= 1 && param <= 5)
            QueueVoice(SPEAKER_SECOND_OFFICER, 32 + static_cast<int32_t>(param));
        return true;
    case 4005:
    case 4006:
    case 4050:
    case 4051:
    case 4052:
    case 4053:
    case 4087:
    case 4107:
    case 4110:
        OnUnitNotify(source, id, param);
        return true;
    case 1002002:
        // Both the station's and the boat's target are dropped if they are this contact, before
        // the message is reported. Other targets stay.
        if (param != 0 && reinterpret_cast<SContact*>(param) == m_pTarget)
            m_pTarget = nullptr;
        if (param != 0 && reinterpret_cast<SContact*>(param) == GetBoatTarget())
            SetBoatTarget(nullptr);
        OnContactMessage(source, id, param);
        return true;
    case 1002003:
    case 1002006:
    case 1002007:
    case 1002008:
        OnContactMessage(source, id, param);
        return true;
    case 1003010:
        PlayDamageNoise();
        return true;
    case 1003012: {
        const auto* notice = reinterpret_cast<const SLaunchRecord*>(param);
        SUnit* player = GetPlayerUnit();
        // Only a torpedo launch by the player's own unit starts a reload; here source is the
        // launching unit.
        if (notice != nullptr && player != nullptr && source == reinterpret_cast<intptr_t>(player)
            && static_cast<uint32_t>(notice->nAmmoType) == UNIT_KIND_TORPEDO_AMMO)
            ReloadTube(notice->pWeapon);
        return true;
    }
    case 1003013: {
        auto* unit = reinterpret_cast<SUnit*>(source);
        if (g_pSoundCtl != nullptr)
            g_pSoundCtl->OnUnitRemoved(unit);
        // A followed unit that goes away is replaced by the player's unit, and the environment
        // manager's focus must change with it or it would keep the old pointer.
        if (unit != nullptr && unit == m_pFollowUnit) {
            m_pFollowUnit = GetPlayerUnit();
            if (g_pREnviroMgr != nullptr)
                g_pREnviroMgr->m_pFocusUnit = m_pFollowUnit;
        }
        return true;
    }
    case 1003016:
        QueueVoice(SPEAKER_ENGINEER, 14);
        return true;
    case 1003019:
        if (param != 0)
            OnNewPlot(reinterpret_cast<SPlot*>(param));
        return true;
    case 1003020:
        if (g_pSoundCtl != nullptr && source != 0) {
            SObject* body = reinterpret_cast<SUnit*>(source)->GetPhysicsObject();
            if (body != nullptr)
                g_pSoundCtl->PlaySonarPing(body->GetLocalPosition());
        }
        return true;
    case 1004002:
        OnSimEvent(reinterpret_cast<const SWorldEvent*>(param));
        return true;
    case 1004006:
        if (g_pMsgLog != nullptr)
            g_pMsgLog->LogFirstOfficerReport(false);
        return true;
    case 1004008:
        RequestNetworkCompression(param);
        return true;
    case 1004009:
    case 1004010:
    case 1004011:
    case 1004012:
        CompressionMessage(id, param);
        return true;
    default:
        return false;
    }
}

void CStation::OnContactMessage(intptr_t source, int32_t id, intptr_t param)
{
    SUnit* player = GetPlayerUnit();
    auto* contact = reinterpret_cast<SContact*>(param);
    // Here source is a plot, not a unit: only contacts on the player's own plot are reported.
    if (player == nullptr || contact == nullptr || source != reinterpret_cast<intptr_t>(player->GetPlot()))
        return;
    SUnit* unit = contact->GetUnit();
    if (unit == player || IsOrdnanceOf(unit, player))
        return;
    if (g_pMsgLog != nullptr)
        g_pMsgLog->LogContactReport(contact, id);
    // Compression is only ever lowered here: 64 drops to 16, while 8 stays.
    if (contact->IsVisualContact() && GetBoatTimeCompression() > SIGHTING_COMPRESSION)
        SetBoatTimeCompression(SIGHTING_COMPRESSION);
}

// Targets point at contacts of the previous plot, so each is swapped for the new plot's contact
// with the same unit id. The old contacts must still be readable when this runs.
void CStation::OnNewPlot(SPlot* plot)
{
    auto replace = [plot](SContact* old) -> SContact* {
        if (old == nullptr)
            return nullptr;
        int32_t id = -1;
        old->GetUnitId(&id);
        return plot->FindContactByUnitId(id, 0);
    };
    m_pTarget = replace(m_pTarget);
    SContact* target = GetBoatTarget();
    if (target != nullptr)
        SetBoatTarget(replace(target));
}

void CStation::PlayDamageNoise()
{
    if (g_pSoundCtl == nullptr)
        return;
    const float r = static_cast<float>(port::CrtRandom()) / 32767.0f;
    // The two thresholds split the draw into rough thirds: 16384 gives about 0.5 and so sound 47.
    g_pSoundCtl->Play(r > 0.66f ? 46 : (r > 0.33f ? 47 : 48), 0);
}

// Only the host decides. A positive param yields the lowest of the boat's maximum, the cap and the
// units' requests; zero or less yields level 0. With a maximum of 1024 and requests 256, -1 and
// 64, the level is 64.
void CStation::RequestNetworkCompression(intptr_t param)
{
    if (!InNetworkSession() || !g_pNetwork->IsHost())
        return;
    int32_t level = 0;
    if (param > 0) {
        const int32_t maximum = GetBoatMaxTimeCompression();
        level = maximum < NETWORK_COMPRESSION_CAP ? maximum : NETWORK_COMPRESSION_CAP;
        bool any = false;
        if (g_pWorld != nullptr)
            for (int32_t i = 0; i < g_pWorld->GetUnitCount(); ++i) {
                const int32_t request = GetUnitCompressionRequest(g_pWorld->GetUnit(i));
                // A negative value means the unit has made no request, so it must not pull the
                // level down.
                if (request < 0)
                    continue;
                any = true;
                if (request < level)
                    level = request;
            }
        // With no request from any unit, the boat's maximum must not win by default.
        if (!any)
            level = 0;
    }
    // A level equal to the current one is not sent again.
    if (level < 0 || level > GetBoatMaxTimeCompression() || level == GetBoatTimeCompression())
        return;
    g_pNetwork->HandleEvent(this, GetPlayerUnit(), NET_EVENT_APPLY_COMPRESSION, level);
}
