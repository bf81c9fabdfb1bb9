/*
 * Decides which buttons of the view panel can be used and turns their clicks into messages to the
 * top handler. SetModule sets the buttons that depend on the station module, while DoUpdate keeps
 * refreshing the two that follow the boat's torpedoes and tracking. The strip flags are static, so
 * they survive the panel and can be read without one. Whether the panel is pinned is held nowhere
 * but in its pin control.
 */
#include "sim/station/CSlidingView.h"

#include "sim/app/CKV2Sim.h"
#include "sim/app/CSimModule.h"
#include "sim/boat/CSubControl.h"
#include "sim/realism/CRealismSettings.h"
#include "ui/IControl.h"

bool CSlidingView::c_bHeadingStrips = true;
bool CSlidingView::c_bPitchStrips = true;

namespace {

// The same control as VIEW_PANEL_HOLD_CONTROL in CStation.h; the two values must stay equal.
constexpr int32_t ID_PIN = 603;
constexpr int32_t ID_HEADING_STRIPS = 604;
constexpr int32_t ID_PITCH_STRIPS = 605;
constexpr int32_t ID_VIEW_COMMAND = 606;
constexpr int32_t ID_VIEW_COMMAND_UNLOCK = 607;
// The same control as VIEW_PANEL_LOCK_CONTROL in CStation.h.
constexpr int32_t ID_LOCK = 608;
constexpr int32_t ID_FOLLOW_TORPEDO = 609;
// The camera ids must stay consecutive and in the order of their messages, because
// DoControlActuate computes the message from the id.
constexpr int32_t ID_CAMERA_FIRST = 610;
constexpr int32_t ID_CAMERA_LAST = 612;

constexpr int32_t MSG_HEADING_STRIPS = 3202;
constexpr int32_t MSG_PITCH_STRIPS = 3203;
constexpr int32_t MSG_VIEW_COMMAND = 3204;
constexpr int32_t MSG_VIEW_COMMAND_UNLOCK = 3205;
constexpr int32_t MSG_FOLLOW_TORPEDO = 3207;
// 3208-3210: the external view's three camera commands.
constexpr int32_t MSG_CAMERA_FIRST = 3208;
constexpr int32_t MSG_SELECT_MODULE = 1003;

// Without a boat control the boat counts as not stopped.
bool BoatStopped()
{
    return g_pSubControl != nullptr && g_pSubControl->IsSuspended();
}

} // namespace

CSlidingView::CSlidingView()
    : IDialog("SLView.dsf")
{
}

CSlidingView::~CSlidingView() = default;

void CSlidingView::ResetStatics()
{
    c_bHeadingStrips = true;
    c_bPitchStrips = true;
}

bool CSlidingView::DoCreateInterface()
{
    return IDialog::DoCreateInterface();
}

void CSlidingView::DoDestroyInterface()
{
    IDialog::DoDestroyInterface();
}

bool CSlidingView::IsOpen() const
{
    // The pin's state is the only record of being open, so a layout without the pin reads as
    // closed.
    IControl* pin = FindControl(ID_PIN);
    return pin != nullptr && pin->GetState() != 0;
}

void CSlidingView::SetOpen(bool open)
{
    if (IControl* pin = FindControl(ID_PIN))
        pin->SetState(open ? 1 : 0, false);
}

void CSlidingView::EnableButton(int32_t id, bool enabled)
{
    if (IControl* control = FindControl(id))
        control->Enable(enabled);
}

void CSlidingView::SetModule(int32_t module)
{
    m_nModule = module;
    for (int32_t id = ID_CAMERA_FIRST; id <= ID_CAMERA_LAST; ++id)
        EnableButton(id, module == MODULE_EXTERNAL);
    // Off after every module change until DoUpdate finds a torpedo to follow.
    EnableButton(ID_FOLLOW_TORPEDO, false);
    bool strips = false, commands = false;
    // A stopped boat leaves the strips available and the view commands off, whatever the module.
    if (BoatStopped()) {
        strips = true;
    } else {
        switch (module) {
        case MODULE_PERISCOPE:
            commands = true;
            break;
        case MODULE_DECK_GUN:
        case MODULE_MACHINE_GUNS:
            strips = true;
            break;
        case MODULE_UZO:
        case MODULE_BRIDGE:
        case MODULE_EXTERNAL:
            strips = commands = true;
            break;
        // Unlisted modules up to MODULE_RESULTS get all four buttons below switched off. The early
        // return spares only those four, since the camera and follow buttons were already set
        // above.
        default:
            // Modules above the module table's stations leave the buttons
            // as they are.
            if (module > MODULE_RESULTS)
                return;
            break;
        }
    }
    EnableButton(ID_HEADING_STRIPS, strips);
    EnableButton(ID_PITCH_STRIPS, strips);
    EnableButton(ID_VIEW_COMMAND, commands);
    EnableButton(ID_VIEW_COMMAND_UNLOCK, commands);
}

void CSlidingView::DoUpdate()
{
    CSubControl* boat = g_pSubControl;
    const bool stopped = BoatStopped();
    // Without a boat control both buttons keep the state they had.
    if (boat != nullptr) {
        const bool running = boat->GetTrackCount() >= 1;
        // In multiplayer the realism setting must also allow the external view. In a single game a
        // stopped boat leaves the button as it was.
        if (g_bMultiplayer)
            EnableButton(ID_FOLLOW_TORPEDO, running && g_realism.IsSet(CRealismSettings::EXTERNAL_VIEW));
        else if (!stopped)
            EnableButton(ID_FOLLOW_TORPEDO, running);
        // The lock needs a moving game, automatic tracking and one of the two stations named here;
        // losing any of them disables it.
        EnableButton(ID_LOCK,
            !stopped && boat->IsAutoTrack() && (m_nModule == MODULE_PERISCOPE || m_nModule == MODULE_UZO));
    }
    IHandler::DoUpdate();
}

void CSlidingView::DoControlActuate(int32_t controlId)
{
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    IHandler* top = g_pTopHandler;
    switch (controlId) {
    // These two keep their own state, which others read from the control, so a click sends no
    // message.
    case ID_PIN:
    case ID_LOCK:
        break;
    case ID_HEADING_STRIPS:
        // Flipped before sending, so the message carries the new state. The flag changes even when
        // there is no handler to tell.
        c_bHeadingStrips = !c_bHeadingStrips;
        if (top != nullptr)
            top->DoMessage(self, MSG_HEADING_STRIPS, c_bHeadingStrips ? 1 : 0, 0);
        break;
    case ID_PITCH_STRIPS:
        c_bPitchStrips = !c_bPitchStrips;
        if (top != nullptr)
            top->DoMessage(self, MSG_PITCH_STRIPS, c_bPitchStrips ? 1 : 0, 0);
        break;
    case ID_VIEW_COMMAND:
        if (top != nullptr)
            top->DoMessage(self, MSG_VIEW_COMMAND, 0, 0);
        break;
    case ID_VIEW_COMMAND_UNLOCK:
        if (top != nullptr)
            top->DoMessage(self, MSG_VIEW_COMMAND_UNLOCK, 0, 0);
        // Unlocking the view also releases the lock button, which would otherwise still show as
        // pressed.
        if (IControl* lock = FindControl(ID_LOCK))
            lock->SetState(0, false);
        break;
    case ID_FOLLOW_TORPEDO:
        // The switch to the external view is sent at once and the follow message is posted after
        // it, so the new station is the one to receive it.
        if (m_nModule != MODULE_EXTERNAL && top != nullptr)
            top->DoMessage(self, MSG_SELECT_MODULE, MODULE_EXTERNAL, 0);
        // Read again rather than taken from the local copy, because the module switch may have
        // changed the top handler.
        if (g_pTopHandler != nullptr)
            g_pTopHandler->PostMessage(self, MSG_FOLLOW_TORPEDO, 0);
        break;
    default:
        // The offset from the first id picks the message: 611 gives 3208 + 611 - 610 = 3209.
        if (controlId >= ID_CAMERA_FIRST && controlId <= ID_CAMERA_LAST) {
            if (top != nullptr)
                top->DoMessage(self, MSG_CAMERA_FIRST + controlId - ID_CAMERA_FIRST, 0, 0);
            break;
        }
        IHandler::DoControlActuate(controlId);
        break;
    }
}

void CSlidingView::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    IHandler::DoMessage(source, id, param, extra);
}
