/*
 * Gives the boat its orders from a sliding panel: depth changes, quiet running, lighting, guns,
 * abandoning ship and ending the mission. DoUpdate runs Refresh, which enables each button by
 * whether the boat is surfaced; DoControlActuate passes clicks on to g_pSubControl. Abandoning
 * goes through a confirmation dialog whose answer comes back through DoMessage. A closed dialog is
 * parked in m_pClosed and deleted later, so it can be closed from within its own message.
 */
#include "stations/CAbandonPanel.h"

#include <cmath>
#include <cstring>

#include "sim/app/CKV2Sim.h"
#include "sim/app/CSimModule.h"
#include "sim/boat/CSubControl.h"
#include "sim/station/CStation.h"
#include "ui/IControl.h"
#include "ui/IDialog.h"
#include "ui/ITextButton.h"

namespace {

constexpr int32_t MSG_SELECT_MODULE = 1003;
constexpr int32_t MSG_END_MISSION = 2003;
constexpr int32_t MSG_QUIET_RUNNING_ENDED = 2013;
constexpr int32_t MSG_DAY_NIGHT = 3319;
constexpr float DIVE_FROM_SURFACE = 80.0f;
constexpr float DIVE_BELOW = 5.0f;
constexpr float PERISCOPE_MARGIN = 2.0f;

// Each value is the first of a pair: the text at the index itself is for off, the next for on.
// Quiet running uses 2 and 3, for example.
enum : int32_t {
    STRING_LIGHTS_OFF = 0,
    STRING_QUIET_OFF = 2,
    STRING_DECK_GUN = 4,
    STRING_MACHINE_GUNS = 6,
};

bool IsDeckGunStationOpen()
{
    auto* sim = dynamic_cast<CKV2Sim*>(g_pGame);
    return sim != nullptr && sim->GetModID() == MODULE_DECK_GUN;
}

} // namespace

CSlidingPanel* CreateAbandonPanel(int32_t)
{
    return new CAbandonPanel;
}

CAbandonPanel::CAbandonPanel()
    : CSlidingPanel(SLIDING_PANEL_SAVE)
{
}

// CloseConfirm only parks an open dialog, so m_pClosed has to be deleted after it.
CAbandonPanel::~CAbandonPanel()
{
    CloseConfirm();
    delete m_pClosed;
    m_pClosed = nullptr;
}

// From the surface, 80 or the dive depth if that is less. Submerged, the first quarter mark at
// least 5 deeper than now: with a dive depth of 200 and the boat at 96, 50 and 100 fall short (101
// is needed), so the order is 150. Past the last usable mark it is the full dive depth.
float CAbandonPanel::DiveOrder(bool surfaced, float depth, float diveDepth)
{
    if (surfaced)
        return std::fmin(DIVE_FROM_SURFACE, diveDepth);
    for (const float share : { 0.25f, 0.5f, 0.75f }) {
        const float mark = share * diveDepth;
        if (mark >= depth + DIVE_BELOW)
            return mark;
    }
    return diveDepth;
}

void CAbandonPanel::CloseConfirm()
{
    if (m_pConfirm == nullptr)
        return;
    m_pConfirm->Close();
    // A dialog parked earlier is deleted first, as there is room for only one.
    delete m_pClosed;
    m_pClosed = m_pConfirm;
    m_pConfirm = nullptr;
}

void CAbandonPanel::SetToggleText(int32_t controlId, int32_t stringIndex)
{
    auto* button = dynamic_cast<ITextButton*>(FindControl(controlId));
    const char* text = m_Strings.GetString(stringIndex);
    if (button != nullptr && text != nullptr)
        button->SetText(text);
}

bool CAbandonPanel::DoCreateInterface()
{
    if (!CSlidingPanel::DoCreateInterface())
        return false;
    // Refresh does not touch these two labels, so they are set here and later only on a click or a
    // message.
    if (CSubControl* boat = g_pSubControl) {
        SetToggleText(ID_QUIET_RUNNING, STRING_QUIET_OFF + (boat->IsQuietRunning() ? 1 : 0));
        SetToggleText(ID_NIGHT_LIGHTING, STRING_LIGHTS_OFF + (boat->IsNight() ? 1 : 0));
    }
    return true;
}

void CAbandonPanel::Refresh()
{
    CSubControl* boat = g_pSubControl;
    if (boat == nullptr)
        return;
    const bool surfaced = boat->IsSurfaced();
    const float depth = boat->GetReferenceDepth();
    // The columns are submerged first, then surfaced; the loop below picks one. Periscope depth,
    // for example, is offered submerged only when more than 2 below it: with a periscope depth of
    // 15, from just beyond 17.
    struct Row
    {
        int32_t id;
        bool submerged, surfaced;
    } const rows[] = {
        { ID_EMERGENCY_SURFACE, boat->CanEmergencySurface(), false },
        { ID_DIVE, depth < boat->GetCrushDepth(), true },
        { ID_PERISCOPE_DEPTH, depth > boat->m_fPeriscopeDepth + PERISCOPE_MARGIN, true },
        { ID_SURFACE, true, false },
        { ID_QUIET_RUNNING, true, false },
        { ID_NIGHT_LIGHTING, true, true },
        { ID_DECK_GUN, false, boat->m_bHasDeckGun && !IsDeckGunStationOpen() },
        { ID_MACHINE_GUNS, false, true },
        { ID_ABANDON, false, boat->GetUnitHealth() > 0.0f },
        { ID_END_MISSION, true, true },
    };
    for (const Row& row : rows)
        if (IControl* control = FindControl(row.id))
            control->Enable(surfaced ? row.surfaced : row.submerged);
    // Repeated on each update because the guns can change without a click on their own buttons: a
    // dive order clears both.
    SetToggleText(ID_MACHINE_GUNS, STRING_MACHINE_GUNS + (boat->AreAAGunsManned() ? 1 : 0));
    if (boat->m_bHasDeckGun)
        SetToggleText(ID_DECK_GUN, STRING_DECK_GUN + (boat->IsDeckGunManned() ? 1 : 0));
}

void CAbandonPanel::DoUpdate()
{
    // Here the dialog's own message has returned, so the parked dialog can be deleted.
    delete m_pClosed;
    m_pClosed = nullptr;
    Refresh();
    IHandler::DoUpdate();
}

void CAbandonPanel::DoControlActuate(int32_t controlId)
{
    CSubControl* boat = g_pSubControl;
    if (boat == nullptr) {
        CSlidingPanel::DoControlActuate(controlId);
        return;
    }
    switch (controlId) {
    case ID_EMERGENCY_SURFACE:
        boat->EmergencySurface();
        break;
    case ID_DIVE: {
        const float depth = boat->GetReferenceDepth();
        // Checked again here, since the button's state dates from the last Refresh.
        if (depth >= boat->GetCrushDepth())
            break;
        // The guns are cleared before the depth is ordered.
        if (boat->IsDeckGunManned())
            boat->ManDeckGun(false, true);
        if (boat->AreAAGunsManned())
            boat->ManAAGuns(false);
        boat->SetOrderedDepth(DiveOrder(boat->IsSurfaced(), depth, boat->GetTestDepth()));
        break;
    }
    case ID_PERISCOPE_DEPTH:
        boat->SetOrderedDepth(boat->m_fPeriscopeDepth);
        break;
    case ID_SURFACE:
        boat->SetOrderedDepth(0.0f);
        break;
    case ID_QUIET_RUNNING:
        boat->SetQuietRunning(!boat->IsQuietRunning());
        // The label comes from the state read back from the boat, not from the one asked for, so
        // it stays right if the boat does not take the change. The other toggles do the same.
        SetToggleText(ID_QUIET_RUNNING, STRING_QUIET_OFF + (boat->IsQuietRunning() ? 1 : 0));
        break;
    case ID_NIGHT_LIGHTING:
        boat->SetNight(!boat->IsNight());
        SetToggleText(ID_NIGHT_LIGHTING, STRING_LIGHTS_OFF + (boat->IsNight() ? 1 : 0));
        break;
    case ID_DECK_GUN:
        boat->ManDeckGun(!boat->IsDeckGunManned(), true);
        SetToggleText(ID_DECK_GUN, STRING_DECK_GUN + (boat->IsDeckGunManned() ? 1 : 0));
        break;
    case ID_MACHINE_GUNS:
        boat->ManAAGuns(!boat->AreAAGunsManned());
        SetToggleText(ID_MACHINE_GUNS, STRING_MACHINE_GUNS + (boat->AreAAGunsManned() ? 1 : 0));
        break;
    case ID_ABANDON:
        // Closing first keeps at most one dialog open. One that fails to open is deleted at once,
        // as m_pConfirm must stay null unless a question is pending.
        CloseConfirm();
        m_pConfirm = new IDialog("Abandon.dsf");
        if (!m_pConfirm->Create(nullptr)) {
            delete m_pConfirm;
            m_pConfirm = nullptr;
        }
        break;
    case ID_END_MISSION:
        if (g_pTopHandler != nullptr)
            g_pTopHandler->PostMessage(reinterpret_cast<intptr_t>(this), MSG_END_MISSION, 1);
        break;
    default:
        CSlidingPanel::DoControlActuate(controlId);
        break;
    }
}

void CAbandonPanel::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    CSubControl* boat = g_pSubControl;
    switch (id) {
    case HANDLER_MSG_ACTION: {
        const char* text = reinterpret_cast<const char*>(param);
        if (text != nullptr && std::strcmp(text, "ProceedAbandon") == 0) {
            // Only the dialog's own answer abandons ship.
            const bool asked = m_pConfirm != nullptr;
            // The open question is noted before this call, which sets m_pConfirm to null. A
            // proceed action with no dialog open therefore does nothing to the boat.
            CloseConfirm();
            if (asked && boat != nullptr)
                boat->AbandonShip();
        } else if (text != nullptr && std::strcmp(text, "CancelAbandon") == 0) {
            CloseConfirm();
        }
        break;
    }
    case MSG_DAY_NIGHT:
        if (boat != nullptr)
            SetToggleText(ID_NIGHT_LIGHTING, STRING_LIGHTS_OFF + (boat->IsNight() ? 1 : 0));
        break;
    // Selecting another module withdraws the question without an answer.
    case MSG_SELECT_MODULE:
        CloseConfirm();
        break;
    case MSG_QUIET_RUNNING_ENDED:
        if (boat != nullptr)
            SetToggleText(ID_QUIET_RUNNING, STRING_QUIET_OFF + (boat->IsQuietRunning() ? 1 : 0));
        break;
    default:
        break;
    }
    // Messages handled above still go on to the base class.
    CSlidingPanel::DoMessage(source, id, param, extra);
}
