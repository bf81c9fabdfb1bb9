// The charts station's messages: the map's notices, the boat's and the
// world's news, the information panel and the map notes.
#include <cstring>

#include "charts/CChartInfo.h"
#include "charts/CCharts.h"
#include "charts/CKV2MapIcon.h"
#include "charts/CMapDisplay.h"
#include "charts/CMapNoteRecord.h"
#include "engine/PNetwork.h"
#include "render/BEngine.h"
#include "sim/boat/CSubControl.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/realism/CRealismSettings.h"
#include "systems/SCommunication.h"
#include "ui/IControl.h"
#include "ui/IEdCntr.h"
#include "ui/IHandler.h"
#include "world/SContact.h"
#include "world/SPlot.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"
#include "world/SWorld.h"
#include "world/SWorldEvent.h"
#include "wwii/WWIISWorld.h"

namespace {

constexpr int32_t MSG_NOTHING = 3001;
constexpr int32_t MSG_TARGET = 3003;
constexpr int32_t MSG_TARGET_CLEARED = 3004;
constexpr int32_t MSG_ZOOM_IN = 3018;
constexpr int32_t MSG_ZOOM_OUT = 3019;
constexpr int32_t MSG_OWN_BOAT = 3020;
constexpr int32_t MSG_CONTACT_DROPPED = 1002002;
constexpr int32_t MSG_PLOT_RENEWED = 1003019;
constexpr int32_t MSG_OBJECTIVE_TRIGGERED = 1004007;
constexpr int32_t CONTROL_ZOOM_TOOL = 101;
// Boat sub-systems and the crew's refusals of a note.
constexpr int32_t SUBSYSTEM_RADIO = 13;
constexpr int32_t SPEAKER_RADIO = 42;
constexpr int32_t PHRASE_RADIO_DAMAGED = 29;
constexpr int32_t PHRASE_SUBMERGED = 39;
// World events that name a unit or a group.
constexpr uint32_t CHART_EVENT_UNIT_DESTROYED = 6;
constexpr uint32_t CHART_EVENT_UNIT_REMOVED = 21;
constexpr uint32_t CHART_EVENT_GROUP_REMOVED = 22;

// Whether any unit of the group's tree still is a contact of the plot.
bool TreeHasContact(SUnitGroup* group, SPlot* plot)
{
    // Goes depth first: the group's own members, then each child group with its whole subtree,
    // ending at the first unit the plot still knows. An empty tree gives false.
    for (SUnit* u = group->GetFirstMember(); u != nullptr; u = u->GetGroupSibling())
        if (plot->FindContactForUnit(u) != nullptr)
            return true;
    for (SUnitGroup* child = group->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
        if (TreeHasContact(child, plot))
            return true;
    return false;
}

} // namespace

// A case that returns has consumed the message; one that breaks lets CStation handle it as well.
// What param holds depends on id: a contact or icon pointer, a packed map point, a serial or id
// number, a text or raw bytes, so a sender must match the cast made in its case.
void CCharts::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    switch (id) {
    case MSG_NOTHING:
        return;
    case MSG_TARGET:
        m_pSelectedTarget = reinterpret_cast<SContact*>(param);
        if (m_pMap != nullptr)
            m_pMap->SelectContact(m_pSelectedTarget);
        return;
    case MSG_TARGET_CLEARED:
        m_pSelectedTarget = nullptr;
        if (m_pMap != nullptr)
            m_pMap->SelectContact(nullptr);
        return;
    case MAP_MSG_MODE:
        if (param != MAP_MODE_ZOOM)
            if (IControl* tool = FindControl(CONTROL_ZOOM_TOOL))
                tool->SetState(0, false);
        return;
    case MAP_MSG_BACKGROUND_MENU:
        m_ptMenu = UnpackMapPoint(param);
        if (m_pMap != nullptr) {
            CheckMenuItem(CHARTS_MENU_ZOOM, m_pMap->m_nZoom - 2);
            CheckMenuItem(CHARTS_MENU_LINES, CMapDisplay::GetOverlayMode());
        }
        OpenMenu(CHARTS_MENU_CHART, m_ptMenu);
        return;
    case MSG_ZOOM_IN:
        ZoomIn();
        return;
    case MSG_ZOOM_OUT:
        ZoomOut();
        return;
    case MSG_OWN_BOAT:
        CentreBy(1);
        return;
    case MAP_MSG_POINTER_ICON:
        if (param == 0) {
            if (m_pInfo != nullptr)
                m_pInfo->Show(false);
        } else
            ShowInfoFor(reinterpret_cast<CKV2MapIcon*>(param));
        return;
    case MAP_MSG_WRITE_NOTE:
        OpenNoteEditor(UnpackMapPoint(param));
        return;
    case MAP_MSG_NOTE_MENU:
        m_ptMenu = UnpackMapPoint(param);
        OpenMenu(CHARTS_MENU_NOTE, m_ptMenu);
        return;
    case SUB_MSG_NAVIGATOR:
        // Only a zero clears the course; whatever the value, the base station still gets the
        // message.
        if (param == 0 && m_pMap != nullptr)
            m_pMap->ClearCourse();
        break;
    case SUB_MSG_TRACK_ENDED:
        // param is a serial, not a pointer, so a track that is no longer found leaves the map
        // alone.
        if (m_pMap != nullptr && g_pSubControl != nullptr)
            if (const CSubControl::STorpTrack* track = g_pSubControl->FindTrackBySerial((int32_t)param))
                m_pMap->DeleteIcon(m_pMap->FindUnitIcon(track->pTorpedo));
        break;
    case SUB_MSG_SIGHTING_REMOVED:
        if (m_pMap != nullptr)
            m_pMap->DeleteIcon(m_pMap->FindReportIconById((int32_t)param));
        return;
    case HANDLER_MSG_ACTION:
        // While the note dialog is open it takes every action text, known or not; with no dialog
        // the action goes on to the base station.
        if (m_pNoteDlg != nullptr) {
            const char* text = reinterpret_cast<const char*>(param);
            if (text != nullptr && std::strcmp(text, "PostMapNote") == 0)
                PostNote();
            else if (text != nullptr && std::strcmp(text, "AbortMapNote") == 0) {
                if (m_pMap != nullptr)
                    SetFocusControl(m_pMap);
                CloseNoteEditor();
            }
            return;
        }
        break;
    case EDIT_MSG_ENTER:
    case EDIT_MSG_ESCAPE: {
        // Both keys belong to the note only when they come from its edit field and the dialog is
        // open. They are then turned into the two action texts handled above. Otherwise the
        // message log gets the key, and the base station never does.
        const IControl* control = reinterpret_cast<const IControl*>(source);
        if (control != nullptr && control->GetId() == CHARTS_NOTE_EDIT && m_pNoteDlg != nullptr) {
            if (id == EDIT_MSG_ESCAPE) {
                m_bEscSwallow = 1;
                m_pNoteDlg->PostAction("AbortMapNote", this);
            } else
                m_pNoteDlg->PostAction("PostMapNote", this);
            return;
        }
        if (g_pMsgLog != nullptr)
            g_pMsgLog->DoMessage(source, id, param, extra);
        return;
    }
    case MSG_CONTACT_DROPPED:
        OnContactDropped(reinterpret_cast<SContact*>(param));
        break;
    case MSG_PLOT_RENEWED:
        // Only a message whose source is the player's unit renews the map's contacts; the plots of
        // other units do not touch the map.
        if (m_pMap != nullptr && m_pPlayer != nullptr && source == reinterpret_cast<intptr_t>(m_pPlayer))
            m_pMap->RenewContacts(reinterpret_cast<SPlot*>(param));
        break;
    case MSG_OBJECTIVE_TRIGGERED:
        if (WWIISWorld* world = dynamic_cast<WWIISWorld*>(g_pWorld))
            if (const WWIISObjective* o = world->GetObjective((int32_t)param))
                if (o->m_nKind == OBJECTIVE_REACH && m_pMap != nullptr)
                    m_pMap->GetOrCreateObjectiveIcon(o, -1);
        return;
    case CHARTS_NOTE_EVENT:
        // param gives only an address, so the length passed is the fixed record size that PostNote
        // writes.
        ReceiveNote(reinterpret_cast<const uint8_t*>(param), MAP_NOTE_RECORD_SIZE);
        return;
    default:
        break;
    }
    CStation::DoMessage(source, id, param, extra);
}

// Takes the dropped contact's icon off the map, then the icon of its topmost group once no unit in
// that group's tree is found in the player's plot. With one ship of three still in the plot, the
// group icon stays.
void CCharts::OnContactDropped(SContact* contact)
{
    if (m_pMap == nullptr || contact == nullptr)
        return;
    // The contact may already be on its way out: only its unit is read.
    SUnit* unit = nullptr;
    // The contact pointer serves only as a search key, and the unit comes from the icon, so it has
    // to be read before the icon is deleted.
    if (CKV2MapIcon* icon = m_pMap->FindContactIcon(contact)) {
        unit = icon->GetUnit();
        m_pMap->DeleteIcon(icon);
    }
    SUnitGroup* group = unit != nullptr ? unit->GetGroup() : nullptr;
    SUnitGroup* top = group != nullptr ? group->GetTopGroup() : nullptr;
    SPlot* plot = m_pPlayer != nullptr ? m_pPlayer->GetPlot() : nullptr;
    if (top != nullptr && plot != nullptr && !TreeHasContact(top, plot))
        m_pMap->DeleteIcon(m_pMap->FindGroupIcon(top));
}

void CCharts::OnSimEvent(const SWorldEvent* event)
{
    CStation::OnSimEvent(event);
    if (event == nullptr || m_pMap == nullptr)
        return;
    if (event->m_nKind == CHART_EVENT_UNIT_DESTROYED || event->m_nKind == CHART_EVENT_UNIT_REMOVED) {
        SUnit* unit = event->m_pSubject;
        // The map must not go on following a unit that is lost, so the player's present unit takes
        // its place, for destruction and removal alike.
        if (unit != nullptr && unit == m_pMap->GetOwnUnit())
            m_pMap->SetOwnUnit(GetPlayerUnit());
        // A destroyed unit keeps its icon, which CKV2MapIcon can mark as destroyed; only removal
        // makes the map forget the unit and delete the icon.
        if (event->m_nKind == CHART_EVENT_UNIT_REMOVED && unit != nullptr) {
            m_pMap->ForgetUnit(unit);
            m_pMap->DeleteIcon(m_pMap->FindUnitIcon(unit));
        }
    } else if (event->m_nKind == CHART_EVENT_GROUP_REMOVED) {
        m_pMap->DeleteIcon(m_pMap->FindGroupIcon(static_cast<SUnitGroup*>(event->m_pPayload)));
    }
}

void CCharts::OnWaypointReached(float longitude, float latitude)
{
    CStation::OnWaypointReached(longitude, latitude);
    if (m_pMap != nullptr)
        m_pMap->LoadCourse();
}

// ---- the information panel --------------------------------------------------

void CCharts::ShowInfoFor(CKV2MapIcon* icon)
{
    if (m_pInfo == nullptr || icon == nullptr || !icon->IsVisible())
        return;
    // The same limit as CKV2MapIcon::IsDrawable, so a contact too vague for a symbol gives nothing
    // away here either.
    if (icon->GetContact() != nullptr && icon->GetContact()->m_fPositionConfidence <= 0.5f)
        return;
    if (icon->GetKind() == CKV2MapIcon::ICON_NOTE)
        return;
    const URect& r = icon->Bounds();
    const int32_t width = g_pEngine != nullptr ? g_pEngine->m_nWidth : 1024;
    const int32_t height = g_pEngine != nullptr ? g_pEngine->m_nHeight : 768;
    UPoint at = { r.right + 8, r.top - 56 };
    // Flips to the left when the right side lacks 144 pixels: on a screen 1024 wide an icon from
    // 874 to 900 would need 1044, so x becomes 730.
    if (width < r.right + 144)
        at.x = r.left - 144;
    if (at.y < 0)
        at.y = 8;
    // On a screen 768 high an icon top at 700 would need 780, so y becomes 624.
    if (height < r.top + 80)
        at.y = height - 144;
    m_pInfo->MoveTo(at);
    m_pInfo->Show(true);
    m_pInfo->SetPlayerUnit(m_pPlayer);
    // The order matters, as an icon can carry several subjects: a contact icon also holds its
    // unit, and testing the contact first keeps the panel to the contact instead of the unit
    // itself.
    if (icon->GetObjective() != nullptr)
        m_pInfo->ShowObjective(icon->GetObjective());
    else if (icon->GetReport() != nullptr)
        m_pInfo->ShowReport(icon->GetReport());
    else if (icon->GetBase() != nullptr)
        m_pInfo->ShowBase(icon->GetBase());
    else if (icon->GetGroup() != nullptr)
        m_pInfo->ShowGroup(icon->GetGroup(), icon->m_bSideKnown != 0);
    else if (icon->GetContact() != nullptr)
        m_pInfo->ShowContact(icon->GetContact());
    else
        m_pInfo->ShowUnit(icon->GetUnit());
}

// ---- notes --------------------------------------------------------------------

void CCharts::OpenNoteEditor(const UPoint& point)
{
    CloseNoteEditor();
    m_pNoteDlg = new IDialog("DlgMapNote.dsf");
    if (!m_pNoteDlg->Create(nullptr)) {
        // After a failed Create the pointer is nulled, because the other methods take a non-null
        // m_pNoteDlg for an open editor.
        m_pNoteDlg->Close();
        delete m_pNoteDlg;
        m_pNoteDlg = nullptr;
    } else {
        double lon = 0.0, lat = 0.0;
        if (m_pMap != nullptr)
            m_pMap->ScreenToGeo(point, lon, lat);
        // The place is fixed as the editor opens, so moving the map while typing does not shift
        // the note. Without a map it is 0, 0.
        m_notePosition = SGeoPosition(lon, lat, 0.0);
        if (IControl* edit = m_pNoteDlg->FindControl(CHARTS_NOTE_EDIT))
            m_pNoteDlg->SetFocusControl(edit);
    }
    if (m_pMap != nullptr && m_pMap->m_nMode == MAP_MODE_NOTE)
        m_pMap->PopMode();
}

void CCharts::PostNote()
{
    if (m_pNoteDlg == nullptr)
        return;
    char text[256] = "";
    // At most 255 characters are taken, and the zeroed last byte ends the text even when it is
    // cut. Without the edit field the note is empty.
    if (IEdCntr* edit = dynamic_cast<IEdCntr*>(m_pNoteDlg->FindControl(CHARTS_NOTE_EDIT)))
        std::strncpy(text, edit->GetText(), sizeof(text) - 1);
    const double lon = m_notePosition.GetLongitude();
    const double lat = m_notePosition.GetLatitude();
    // Alone, or with the mission over for the boat, the note stays on this
    // chart: a boat that has been left sends nothing.
    if (!InNetworkSession() || g_pNetwork == nullptr || CMapDisplay::CommandLocked()) {
        if (g_pWorld != nullptr)
            g_pWorld->AddMapNote(lon, lat, text);
        if (m_pMap != nullptr)
            m_pMap->AddNoteIcon(text, lon, lat);
    } else {
        if (!g_realism.IsSet(CRealismSettings::HFDF_DISABLED) && g_pSubControl != nullptr) {
            // Both refusals return before the dialog is closed, so the text stays and can be
            // posted again. With HFDF_DISABLED set, neither the radio nor the depth is checked.
            if (g_pSubControl->GetSystemDamage(SUBSYSTEM_RADIO) > 0) {
                QueueVoice(SPEAKER_RADIO, PHRASE_RADIO_DAMAGED);
                return;
            }
            if (!g_pSubControl->IsSurfaced()) {
                QueueVoice(SPEAKER_SECOND_OFFICER, PHRASE_SUBMERGED);
                return;
            }
        }
        // Unlike the local branch, this one adds no note or icon itself; ReceiveNote does that on
        // a chart that is handed the event.
        SMapNoteRecord record = MakeMapNoteRecord(text, lon, lat, g_pNetwork->m_nLocalSide);
        uint8_t bytes[MAP_NOTE_RECORD_SIZE];
        WriteMapNoteRecord(record, bytes);
        g_pNetwork->HandleEvent(this, m_pPlayer, CHARTS_NOTE_EVENT, reinterpret_cast<intptr_t>(bytes));
        if (m_pPlayer != nullptr && g_pWorld != nullptr)
            if (SCommunication* radio = dynamic_cast<SCommunication*>(m_pPlayer->m_pRadios))
                radio->m_fLastSendTime = g_pWorld->GetTime();
    }
    if (m_pMap != nullptr)
        SetFocusControl(m_pMap);
    CloseNoteEditor();
}

bool CCharts::ReceiveNote(const uint8_t* bytes, size_t size)
{
    SMapNoteRecord record;
    // A record that cannot be read changes nothing. After that the world and the map each get the
    // note if they exist.
    if (!ReadMapNoteRecord(bytes, size, &record))
        return false;
    if (g_pWorld != nullptr)
        g_pWorld->AddMapNote(record.longitude, record.latitude, record.text);
    if (m_pMap != nullptr)
        m_pMap->AddNoteIcon(record.text, record.longitude, record.latitude);
    return true;
}
