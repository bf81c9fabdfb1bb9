/*
 * Runs a torpedo data panel that works in two modes, chosen by CTdcShared::IsAutomatic. In
 * automatic mode each update copies the tracked contact's values onto the target dials; in manual
 * mode the player sets those dials and each update passes them to the boat. Manual inputs and the
 * angle offset are kept in CTdcShared, and messages tell a partner panel and this one to reread
 * them. The controls are looked up only when a boat exists, so a null m_pAuto means the panel is
 * not ready and most handlers then leave the work to the base class.
 */
#include "stations/CSlidingTDC.h"

#include <algorithm>
#include <cmath>

#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/station/CStation.h"
#include "ui/IClickMenu.h"
#include "ui/IControl.h"
#include "ui/IDialStrip.h"
#include "ui/IImgOvly.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

namespace {

constexpr float PI = 3.14159265f;

// Null when the id is missing or the overlay is of another class; FindMembers treats both as
// fatal.
template <typename T> T* Overlay(IDialog* dialog, int32_t id)
{
    return dynamic_cast<T*>(dialog->FindOverlay(id));
}

// The line reported is the one in this helper, not the caller's, so the text has to name the
// missing member. FatalError must not return, or the noreturn promise is broken.
[[noreturn]] void Missing(const char* what)
{
    FatalError(-1, what, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

} // namespace

CSlidingPanel* CreateSlidingTDC(int32_t)
{
    return new CSlidingTDC;
}

CSlidingTDC::CSlidingTDC()
    : CSlidingPanel(SLIDING_PANEL_TDC)
{
}

CSlidingTDC::~CSlidingTDC() = default;

void CSlidingTDC::DoReadScript(UNumberedProfile& profile)
{
    // The base class reads its part first, then the light coordinates come from the same profile;
    // DoUpdate needs them to draw the ready lights.
    CSlidingPanel::DoReadScript(profile);
    m_LightUVs.Read(profile);
}

// Once this returns, none of the members it looks up is null, which is why the handlers can test
// m_pAuto alone.
void CSlidingTDC::FindMembers()
{
    m_pAuto = FindControl(ID_AUTO);
    if (m_pAuto == nullptr)
        Missing("m_pAuto == 0");
    m_pSolution = Overlay<IDialStrip>(this, ID_SOLUTION);
    if (m_pSolution == nullptr)
        Missing("m_pSolution == 0");
    m_pTubeSelect = FindControl(ID_TUBE_SELECT);
    if (m_pTubeSelect == nullptr)
        Missing("m_pTubeSelect == 0");
    m_pTargetHeading = FindControl(ID_TARGET_HEADING);
    if (m_pTargetHeading == nullptr)
        Missing("m_pTargetHeading == 0");
    m_pTargetBearing = FindControl(ID_TARGET_BEARING);
    if (m_pTargetBearing == nullptr)
        Missing("m_pTargetBearing == 0");
    m_pTimer = Overlay<IRotImage>(this, ID_TIMER);
    if (m_pTimer == nullptr)
        Missing("m_pTimer == 0");
    m_pAngleOffset = FindControl(ID_ANGLE_OFFSET);
    if (m_pAngleOffset == nullptr)
        Missing("m_pAngleOffset == 0");
    m_pRange = FindControl(ID_RANGE);
    if (m_pRange == nullptr)
        Missing("m_pRange == 0");
    m_pSpeed = FindControl(ID_SPEED);
    if (m_pSpeed == nullptr)
        Missing("m_pSpeed == 0");
    m_pTorpedoSpeed = Overlay<IRotImage>(this, ID_TORPEDO_SPEED);
    if (m_pTorpedoSpeed == nullptr)
        Missing("m_pTorpedoSpeed == 0");
    // The six lights have consecutive ids starting at ID_READY_LIGHT, in tube order.
    for (int32_t i = 0; i < 6; ++i) {
        m_pReadyLights[i] = Overlay<IImgOvly>(this, ID_READY_LIGHT + i);
        if (m_pReadyLights[i] == nullptr)
            Missing("m_pReadyLights[i] == 0");
    }
}

bool CSlidingTDC::DoCreateInterface()
{
    const bool result = CSlidingPanel::DoCreateInterface();
    // Without a boat the panel still opens, but with its members not looked up and its controls
    // not set.
    if (!result || g_pSubControl == nullptr)
        return result;
    m_pUnit = g_pWorld != nullptr ? g_pWorld->GetPlayerUnit() : nullptr;
    if (m_pUnit == nullptr)
        Missing("m_pUnit == 0");
    FindMembers();
    // The template has to be set before AddForTracks below, which adds timers for torpedoes
    // already running.
    m_Timers.SetTemplate(m_pTimer);
    // The button's states run opposite to the flag: 0 is automatic, 1 is manual.
    m_pAuto->SetStateQuietly(CTdcShared::IsAutomatic() ? 0 : 1);
    const int32_t tubes = g_pSubControl->GetTubeCount();
    // Entries go from the end, so the remaining ones keep their tube index: with six entries and
    // four tubes, 5 and then 4 are removed. One entry stays even for a boat without tubes.
    if (auto* cycle = dynamic_cast<ITextCycle*>(m_pTubeSelect))
        while (cycle->m_Items.GetCount() > tubes && cycle->m_Items.GetCount() > 1)
            cycle->m_Items.Remove(cycle->m_Items.GetCount() - 1);
    // The inner max keeps the upper bound at 0 or more; with no tubes it would be -1, below the
    // lower bound, which std::clamp does not allow.
    const int32_t current = std::clamp(g_pSubControl->GetSelectedTube(), 0, std::max(tubes - 1, 0));
    m_pTubeSelect->SetState(current, true);
    HideMissingLights();
    RefreshManualDials();
    m_Timers.AddForTracks(this);
    return result;
}

void CSlidingTDC::DoDestroyInterface()
{
    // The timers were added to this dialog, so they go before the base class takes it down.
    m_Timers.Clear();
    CSlidingPanel::DoDestroyInterface();
}

void CSlidingTDC::HideMissingLights()
{
    // With four tubes the lights at index 4 and 5 are hidden, and with no boat all six. The null
    // test matters because Show can run when the lights were never looked up.
    const int32_t tubes = g_pSubControl != nullptr ? g_pSubControl->GetTubeCount() : 0;
    for (int32_t i = tubes; i < 6; ++i)
        if (m_pReadyLights[i] != nullptr)
            m_pReadyLights[i]->Show(false);
}

void CSlidingTDC::Show(bool shown)
{
    IWindow::Show(shown);
    // Showing the window shows every overlay of its layer.
    HideMissingLights();
}

// Call this after each change of mode, since it reads the mode from CTdcShared. The offset dial is
// set in both modes; the target dials are filled from the shared inputs in manual mode only,
// because FollowContact drives them otherwise.
void CSlidingTDC::RefreshManualDials()
{
    const bool manual = !CTdcShared::IsAutomatic();
    for (IControl* dial : { m_pTargetHeading, m_pTargetBearing, m_pRange, m_pSpeed })
        dial->Enable(manual);
    m_pAngleOffset->SetStateQuietly(
        CTdcShared::OffsetToDial(CTdcShared::GetInputs().nOffset, OFFSET_DIAL_STEP));
    if (!manual)
        return;
    const CTdcShared::Inputs& inputs = CTdcShared::GetInputs();
    m_pTargetHeading->SetStateQuietly(CTdcShared::AngleToDial(inputs.fHeading));
    m_pTargetBearing->SetStateQuietly(CTdcShared::AngleToDial(inputs.fBearing));
    // The input is scaled as a share of full scale: half of SPEED_FULL gives half of SPEED_SCALE.
    // Range works the same way.
    m_pSpeed->SetStateQuietly(
        CTdcShared::AngleToDial(inputs.fSpeed * CTdcShared::SPEED_SCALE / CTdcShared::SPEED_FULL));
    m_pRange->SetStateQuietly(
        CTdcShared::AngleToDial(inputs.fRange * CTdcShared::RANGE_SCALE / CTdcShared::RANGE_FULL));
}

void CSlidingTDC::DoUpdate()
{
    CSlidingPanel::DoUpdate();
    // A hidden panel stops here, so it neither follows the contact nor passes its manual dials to
    // the boat.
    if (!m_bVisible || g_pSubControl == nullptr || m_pAuto == nullptr)
        return;
    CSubControl& boat = *g_pSubControl;
    CTdcShared::UpdateReadyLights(m_pReadyLights, m_LightUVs);
    const int32_t tube = boat.GetSelectedTube();
    // Stays 0 when no valid tube is selected, which rests the needle at zero. The speed index is
    // held to 0 to 2 before the lookup.
    float torpedoSpeed = 0.0f;
    if (tube >= 0 && tube < boat.GetTubeCount())
        torpedoSpeed = boat.GetTorpedoRangeSpeed(tube, std::clamp(boat.GetTubeSpeedIndex(tube), 0, 2));
    m_pTorpedoSpeed->m_fAngle
        = -(torpedoSpeed * CTdcShared::SPEED_NEEDLE_FACTOR) * CTdcShared::SPEED_PER_KNOT;
    m_pSolution->m_fValue = boat.GetSolutionQuality();
    m_pSolution->UpdateStrip();
    // One full turn for a run time of 720, so 180 gives a quarter turn.
    m_pTimer->m_fAngle = boat.GetRunTime() * 2.0f * PI / 720.0f;
    if (CTdcShared::IsAutomatic())
        FollowContact();
    else
        PassManualDials();
    m_Timers.Update();
}

void CSlidingTDC::FollowContact()
{
    // These zeros are what the dials show when there is no target or the own unit has no physics
    // object.
    float course = 0.0f, bearing = 0.0f, range = 0.0f, speed = 0.0f;
    SContact* target = g_pSubControl->GetTdcTarget();
    const float heading = g_pSubControl->GetHeading();
    if (target != nullptr && m_pUnit->GetPhysicsObject() != nullptr) {
        const SGeoPosition& here = m_pUnit->GetPhysicsObject()->GetGeoPosition(true);
        float err = 0.0f;
        target->GetBearing(&bearing, &err, here);
        target->GetSlantRange(&range, &err, here);
        target->GetCourse(&course, &err);
        target->GetSpeed(&speed, &err);
        // Course and bearing become relative to the boat's own heading. A bearing of 10 degrees on
        // a heading of 350 gives -340 before WrapTurn.
        course = CTdcShared::WrapTurn(course - heading);
        bearing = CTdcShared::WrapTurn(bearing - heading);
        speed = speed * CTdcShared::SPEED_NEEDLE_FACTOR * CTdcShared::SPEED_PER_KNOT;
        range = range * CTdcShared::RANGE_PER_METRE;
    }
    m_pTargetHeading->SetStateQuietly(CTdcShared::AngleToDial(course));
    m_pTargetBearing->SetStateQuietly(CTdcShared::AngleToDial(bearing));
    m_pSpeed->SetStateQuietly(CTdcShared::AngleToDial(speed));
    m_pRange->SetStateQuietly(CTdcShared::AngleToDial(range));
}

// Sends the dials' current positions on each visible update in manual mode, so the boat's target
// data follows the dials and not the shared inputs. Heading and bearing dials count degrees and
// the boat takes radians: 90 becomes about 1.57.
void CSlidingTDC::PassManualDials()
{
    CSubControl& boat = *g_pSubControl;
    boat.SetTargetHeading(m_pTargetHeading->GetState() * PI / 180.0f);
    boat.SetTargetBearing(m_pTargetBearing->GetState() * PI / 180.0f);
    boat.SetTargetRange(CTdcShared::DialToRange(m_pRange->GetState()));
    boat.SetTargetSpeed(CTdcShared::DialToSpeed(m_pSpeed->GetState()));
}

void CSlidingTDC::OnAutoButton()
{
    const bool wanted = m_pAuto->GetState() == 0;
    g_pSubControl->SetTdcAutomatic(wanted);
    // The boat may not take the requested mode, so the result is checked. Only a change that took
    // effect goes to the partner; otherwise the button returns to its old state. If automatic was
    // asked for and refused, wanted is true and the button goes back to 1.
    if (CTdcShared::IsAutomatic() == wanted)
        CTdcShared::SendToPartner(this, CTdcShared::MSG_AUTOMATIC, wanted ? 1 : 0);
    else
        m_pAuto->SetStateQuietly(wanted ? 1 : 0);
    RefreshManualDials();
}

void CSlidingTDC::OnManualDial(int32_t controlId)
{
    CTdcShared::ManualDial dial;
    switch (controlId) {
    case ID_TARGET_HEADING:
        dial = CTdcShared::DIAL_HEADING;
        break;
    case ID_TARGET_BEARING:
        dial = CTdcShared::DIAL_BEARING;
        break;
    case ID_RANGE:
        dial = CTdcShared::DIAL_RANGE;
        break;
    case ID_SPEED:
        dial = CTdcShared::DIAL_SPEED;
        break;
    default:
        return;
    }
    // Stores the value as a shared input; the boat itself gets it from PassManualDials.
    CTdcShared::SetManualInput(this, dial, FindControl(controlId)->GetState());
}

void CSlidingTDC::OnAngleOffset()
{
    const int32_t offset = CTdcShared::PanelOffset(m_pAngleOffset->GetState());
    // The offset must be stored before the message goes out: the message carries 0, and the
    // receiver reads the offset from the shared inputs.
    CTdcShared::GetInputs().nOffset = offset;
    g_pSubControl->SetGyroOffset(offset * PI / 180.0f);
    // Sets the dial again from the converted offset, so it rests on a position that matches the
    // value given to the boat.
    m_pAngleOffset->SetStateQuietly(CTdcShared::OffsetToDial(offset, OFFSET_DIAL_STEP));
    CTdcShared::SendToPartner(this, CTdcShared::MSG_OFFSET, 0);
}

void CSlidingTDC::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", (int)controlId);
    if (g_pSubControl == nullptr || m_pAuto == nullptr) {
        CSlidingPanel::DoControlActuate(controlId);
        return;
    }
    switch (controlId) {
    case ID_AUTO:
        OnAutoButton();
        break;
    case ID_FIRE:
        g_pSubControl->FireTorpedo();
        break;
    case ID_TUBE_SELECT:
        g_pSubControl->SelectTube(m_pTubeSelect->GetState());
        break;
    case ID_TARGET_HEADING:
    case ID_TARGET_BEARING:
    case ID_RANGE:
    case ID_SPEED:
        OnManualDial(controlId);
        break;
    case ID_ANGLE_OFFSET:
        OnAngleOffset();
        break;
    default:
        CSlidingPanel::DoControlActuate(controlId);
        break;
    }
}

void CSlidingTDC::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    if (g_pSubControl != nullptr && m_pAuto != nullptr) {
        const CTdcShared::Inputs& inputs = CTdcShared::GetInputs();
        switch (id) {
        case SUB_MSG_SYSTEM_DAMAGED:
        case SUB_MSG_SYSTEM_REPAIRED:
            // Damage to the torpedo director forces manual mode and its repair brings automatic
            // mode back, whatever was chosen before. The mode is set first because
            // RefreshManualDials reads it.
            if (param == SUB_SYS_TORPEDO_DIRECTOR) {
                const bool repaired = id == SUB_MSG_SYSTEM_REPAIRED;
                g_pSubControl->SetTdcAutomatic(repaired);
                m_pAuto->SetState(repaired ? 0 : 1, false);
                RefreshManualDials();
            }
            break;
        case SUB_MSG_TUBE_SELECTED:
            m_pTubeSelect->SetStateQuietly(static_cast<int32_t>(param));
            break;
        case SUB_MSG_TRACK_ADDED:
            // Past the limit a torpedo gets no timer here and only a log line.
            if (m_Timers.GetCount() < MAX_TORPEDO_TIMERS)
                m_Timers.Add(static_cast<int32_t>(param), this);
            else
                LogPrintf("Torpedo data panel: no run timer left for torpedo %d\n", (int)param);
            break;
        case SUB_MSG_TRACK_ENDED:
            m_Timers.Remove(static_cast<int32_t>(param));
            break;
        case CTdcShared::MSG_AUTOMATIC:
            // The parameter is 1 for automatic while the button uses 0, hence the inversion.
            m_pAuto->SetStateQuietly(1 - static_cast<int32_t>(param));
            RefreshManualDials();
            break;
        case CTdcShared::MSG_OFFSET:
            m_pAngleOffset->SetStateQuietly(CTdcShared::OffsetToDial(inputs.nOffset, OFFSET_DIAL_STEP));
            break;
        // The dial messages below only announce a change; the value comes from the shared inputs,
        // so a sender has to store it first.
        case CTdcShared::MSG_HEADING:
            m_pTargetHeading->SetStateQuietly(CTdcShared::AngleToDial(inputs.fHeading));
            break;
        case CTdcShared::MSG_BEARING:
            m_pTargetBearing->SetStateQuietly(CTdcShared::AngleToDial(inputs.fBearing));
            break;
        case CTdcShared::MSG_RANGE:
            m_pRange->SetStateQuietly(
                CTdcShared::AngleToDial(inputs.fRange * CTdcShared::RANGE_SCALE / CTdcShared::RANGE_FULL));
            break;
        case CTdcShared::MSG_SPEED:
            m_pSpeed->SetStateQuietly(
                CTdcShared::AngleToDial(inputs.fSpeed * CTdcShared::SPEED_SCALE / CTdcShared::SPEED_FULL));
            break;
        default:
            break;
        }
    }
    // The station below sees every message too.
    CSlidingPanel::DoMessage(source, id, param, extra);
}
