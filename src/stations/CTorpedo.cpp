/*
 * Runs the torpedo director screen as a loop between its dials and the boat control.
 * DoCreateInterface looks up the layout's elements and sets them from the boat and the shared
 * inputs. After that, DoUpdate moves the needles, and the four target dials either follow the
 * contact in automatic or feed the boat in manual. Player input arrives through DoControlActuate
 * and changes from the boat or the partner panel through DoMessage. Both hand over to CStation
 * until g_pSubControl and m_pAuto are set, so FindMembers has to run before any element is used.
 */
#include "stations/CTorpedo.h"

#include <algorithm>
#include <cmath>

#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/sound/CSoundCtl.h"
#include "ui/IClickMenu.h"
#include "ui/IControl.h"
#include "ui/IDialStrip.h"
#include "ui/IImgOvly.h"
#include "ui/IInterfaceArt.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SUnit.h"

CTorpedo::View CTorpedo::c_View;

namespace {

constexpr float PI = 3.14159265f;

// Gives null both when the layout has no such overlay and when the overlay is of another type, so
// one null test in the caller covers both.
template <typename T> T* Overlay(IDialog* dialog, int32_t id)
{
    return dynamic_cast<T*>(dialog->FindOverlay(id));
}

// Because it does not return, code after a failed lookup is never reached, and the rest of the
// class can use the found elements without testing them again.
[[noreturn]] void Missing(const char* what)
{
    FatalError(-1, what, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

} // namespace

// The id and the flag are not used. The view saved by the last station's destructor goes in, so a
// new visit starts where the previous one ended.
CSimModule* CreateTorpedoStation(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CTorpedo(CTorpedo::GetSavedView(), scene, viewport, camera);
}

CTorpedo::CTorpedo(const View& view, RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("TDC.DSF", scene, viewport, camera)
{
    m_fYaw = view.fYaw;
    m_fHeight = view.fHeight;
    m_fDistance = view.fDistance;
    // A screen of instruments: the world is not drawn behind it.
    m_b3DView = false;
    // The solution on the target marked at the periscope or the bridge is
    // what the player comes here to read.
    m_bShowsTarget = true;
}

// The view is copied to the static here, at the end of the visit, since the members die with the
// station.
CTorpedo::~CTorpedo()
{
    c_View.fYaw = m_fYaw;
    c_View.fHeight = m_fHeight;
    c_View.fDistance = m_fDistance;
    m_spImage = nullptr;
    m_spTubePicture = nullptr;
}

void CTorpedo::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    m_LightUVs.Read(profile);
}

// Ends the program at the first element that is absent or of the wrong type. m_pAuto serves the
// other methods as the sign that this lookup has been made.
void CTorpedo::FindMembers()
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
    m_pSubHeading = Overlay<IRotImage>(this, ID_SUB_HEADING);
    if (m_pSubHeading == nullptr)
        Missing("m_pSubHeading == 0");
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
    m_pGyroFwd = Overlay<IRotImage>(this, ID_GYRO_FWD);
    if (m_pGyroFwd == nullptr)
        Missing("m_pGyroFwd == 0");
    m_pGyroAft = Overlay<IRotImage>(this, ID_GYRO_AFT);
    if (m_pGyroAft == nullptr)
        Missing("m_pGyroAft == 0");
    m_pTimer = Overlay<IRotImage>(this, ID_TIMER);
    if (m_pTimer == nullptr)
        Missing("m_pTimer == 0");
    for (int32_t i = 0; i < 6; ++i) {
        m_pReadyLights[i] = Overlay<IImgOvly>(this, ID_READY_LIGHT + i);
        if (m_pReadyLights[i] == nullptr)
            Missing("m_pReadyLights[i] == 0");
    }
}

bool CTorpedo::DoCreateInterface()
{
    const bool result = CStation::DoCreateInterface();
    m_fTimeBase = CKV2World::GetMissionTime();
    m_spImage = LoadInterfaceImage("ArrowGeneric", INTERFACE_MASKED, 0);
    m_vEyeOffset = RVector3(0.0f, 18.0f, 22.0f);
    if (result && g_pSubControl != nullptr) {
        const int32_t tubes = g_pSubControl->GetTubeCount();
        // Only boats with three or six tubes have a picture of their own; with another count the
        // overlay keeps the image it already has.
        const char* picture = tubes == 3 ? "LMHtdc3" : tubes == 6 ? "LMHtdc6" : nullptr;
        if (picture != nullptr) {
            m_spTubePicture = LoadInterfaceImage(picture, INTERFACE_MASKED, 0);
            auto* overlay = Overlay<IImgOvly>(this, ID_TUBE_PICTURE);
            if (overlay != nullptr && m_spTubePicture)
                overlay->SetImage(m_spTubePicture.Get());
        }

        // Here overlay 111 is the tube plate, not a night filter.
        ShowOverlay(ID_TUBE_PICTURE, true);
        FindMembers();
        // The template must be known before AddForTracks below makes hands for the torpedoes
        // already running.
        m_Timers.SetTemplate(m_pTimer);
        // The button counts the opposite way to a flag: state 0 is automatic, 1 is manual.
        m_pAuto->SetStateQuietly(CTdcShared::IsAutomatic() ? 0 : 1);
        // The selector offers the boat's tubes only.
        if (auto* cycle = dynamic_cast<ITextCycle*>(m_pTubeSelect))
            while (cycle->m_Items.GetCount() > tubes && cycle->m_Items.GetCount() > 1)
                cycle->m_Items.Remove(cycle->m_Items.GetCount() - 1);
        const int32_t current = g_pSubControl->GetSelectedTube();
        // The boat may report no tube (negative) or one past the selector's end. With four tubes,
        // -1 becomes 0 and 5 becomes 3.
        m_pTubeSelect->SetStateQuietly(current < 0 ? 0 : current >= tubes ? tubes - 1 : current);
        // Lights and panels of tubes the boat lacks are hidden: with four tubes, i runs over 4 and
        // 5, which are panels 14 and 15.
        for (int32_t i = tubes; i < 6; ++i) {
            m_pReadyLights[i]->Show(false);
            ShowOverlay(ID_TUBE_PANEL + i, false);
        }
        RefreshManualDials();
        m_Timers.AddForTracks(this);
    }
    ApplyViewport();
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(0);
    return result;
}

void CTorpedo::DoDestroyInterface()
{
    // The run hands were made for this dialog from its own timer overlay, so they go before the
    // base class takes the interface down.
    m_Timers.Clear();
    CStation::DoDestroyInterface();
}

// Called whenever the mode may have changed. The shared inputs are not altered in automatic, so a
// return to manual brings back the values the player last set.
void CTorpedo::RefreshManualDials()
{
    const bool manual = !CTdcShared::IsAutomatic();
    for (IControl* dial : { m_pTargetHeading, m_pTargetBearing, m_pRange, m_pSpeed })
        dial->Enable(manual);
    // The offset is set by hand in both modes, so this dial is refreshed before the early return.
    // At 7.5 dial degrees a step, the limits of -24 and 24 fall on -180 and 180.
    m_pAngleOffset->SetStateQuietly(
        CTdcShared::OffsetToDial(CTdcShared::GetInputs().nOffset, OFFSET_DIAL_STEP));
    if (!manual)
        return;
    const CTdcShared::Inputs& inputs = CTdcShared::GetInputs();
    m_pTargetHeading->SetStateQuietly(CTdcShared::AngleToDial(inputs.fHeading));
    m_pTargetBearing->SetStateQuietly(CTdcShared::AngleToDial(inputs.fBearing));
    // Knots become an angle on the 55 kn scale: 11 kn is 11 * 5.654867 / 55 = 1.131 rad, or state
    // 65.
    m_pSpeed->SetStateQuietly(
        CTdcShared::AngleToDial(inputs.fSpeed * CTdcShared::SPEED_SCALE / CTdcShared::SPEED_FULL));
    m_pRange->SetStateQuietly(
        CTdcShared::AngleToDial(inputs.fRange * CTdcShared::RANGE_SCALE / CTdcShared::RANGE_FULL));
}

void CTorpedo::DoUpdate()
{
    CStation::DoUpdate();
    if (g_pSubControl == nullptr || m_pAuto == nullptr)
        return;
    CSubControl& boat = *g_pSubControl;
    CTdcShared::UpdateReadyLights(m_pReadyLights, m_LightUVs);
    const float heading = boat.GetHeading();
    m_pSubHeading->m_fAngle = heading;

    const int32_t tube = boat.GetSelectedTube();
    // Stays 0 when no valid tube is selected, which puts the needle at its zero mark.
    float torpedoSpeed = 0.0f;
    if (tube >= 0 && tube < boat.GetTubeCount())
        torpedoSpeed = boat.GetTorpedoRangeSpeed(tube, std::clamp(boat.GetTubeSpeedIndex(tube), 0, 2));
    m_pTorpedoSpeed->m_fAngle
        = -(torpedoSpeed * CTdcShared::SPEED_NEEDLE_FACTOR) * CTdcShared::SPEED_PER_KNOT;

    m_pSolution->m_fValue = boat.GetSolutionQuality();
    m_pSolution->UpdateStrip();

    m_pGyroFwd->m_fAngle = boat.GetBowBearing();
    // The aft needle points opposite to the bow one. The sum can pass a full turn, so it is
    // wrapped: 4.712 + 3.142 = 7.854 becomes 1.571.
    m_pGyroAft->m_fAngle = CTdcShared::WrapTurn(boat.GetBowBearing() + PI);
    // One turn takes 720 seconds, so a run time of 180 s stands at a quarter turn.
    m_pTimer->m_fAngle = boat.GetRunTime() * 2.0f * PI / 720.0f;

    // The data flows one way in each mode: from contact to dials in automatic, from dials to boat
    // in manual. Doing both would make the dials feed on their own rounded values.
    if (CTdcShared::IsAutomatic())
        FollowContact();
    else
        PassManualDials();
    m_Timers.Update();
}

// Without a target, or without the boat's own position to measure from, all four values stay 0 and
// the dials return to zero.
void CTorpedo::FollowContact()
{
    float course = 0.0f, bearing = 0.0f, range = 0.0f, speed = 0.0f;
    SContact* target = g_pSubControl->GetTdcTarget();
    SUnit* unit = g_pSubControl->GetUnit();
    const float heading = g_pSubControl->GetHeading();
    if (target != nullptr && unit != nullptr && unit->GetPhysicsObject() != nullptr) {
        const SGeoPosition& here = unit->GetPhysicsObject()->GetGeoPosition(true);
        float err = 0.0f;
        target->GetBearing(&bearing, &err, here);
        target->GetSlantRange(&range, &err, here);
        target->GetCourse(&course, &err);
        target->GetSpeed(&speed, &err);
        // Course and bearing are shown relative to the boat's own heading. A bearing of 30 degrees
        // on a heading of 300 gives -270, which wraps to 90.
        course = CTdcShared::WrapTurn(course - heading);
        bearing = CTdcShared::WrapTurn(bearing - heading);
        speed = speed * CTdcShared::SPEED_NEEDLE_FACTOR * CTdcShared::SPEED_PER_KNOT;
        // Metres become radians of the dial: 3000 m is 1.528 rad, which shows as state 88.
        range = range * CTdcShared::RANGE_PER_METRE;
    }
    m_pTargetHeading->SetStateQuietly(CTdcShared::AngleToDial(course));
    m_pTargetBearing->SetStateQuietly(CTdcShared::AngleToDial(bearing));
    m_pSpeed->SetStateQuietly(CTdcShared::AngleToDial(speed));
    m_pRange->SetStateQuietly(CTdcShared::AngleToDial(range));
}

// The boat gets what the dials show, in whole degrees, not the finer shared inputs. On the range
// dial one degree is about 34 m.
void CTorpedo::PassManualDials()
{
    CSubControl& boat = *g_pSubControl;
    boat.SetTargetHeading(m_pTargetHeading->GetState() * PI / 180.0f);
    boat.SetTargetBearing(m_pTargetBearing->GetState() * PI / 180.0f);
    boat.SetTargetRange(CTdcShared::DialToRange(m_pRange->GetState()));
    boat.SetTargetSpeed(CTdcShared::DialToSpeed(m_pSpeed->GetState()));
}

// The order may not take effect, since a damaged director always counts as manual. So the mode is
// read back: if it differs from the one wanted, the button returns to its former state and the
// partner is told nothing.
void CTorpedo::OnAutoButton()
{
    const bool wanted = m_pAuto->GetState() == 0;
    g_pSubControl->SetTdcAutomatic(wanted);
    if (CTdcShared::IsAutomatic() == wanted)
        CTdcShared::SendToPartner(this, CTdcShared::MSG_AUTOMATIC, wanted ? 1 : 0);
    else
        m_pAuto->SetStateQuietly(wanted ? 1 : 0);
    RefreshManualDials();
}

void CTorpedo::OnManualDial(int32_t controlId)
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
    // The lookup needs no null test, because the switch lets through only the four dials that
    // FindMembers has checked.
    CTdcShared::SetManualInput(this, dial, FindControl(controlId)->GetState());
}

// The dial is set again from the whole-degree offset, so it comes to rest on a step: an offset of
// 6 stands at 45. The shared input must be stored before the message goes out, because the message
// carries no value and its receiver reads the input.
void CTorpedo::OnAngleOffset()
{
    const int32_t offset = CTdcShared::StationOffset(m_pAngleOffset->GetState());
    CTdcShared::GetInputs().nOffset = offset;
    g_pSubControl->SetGyroOffset(offset * PI / 180.0f);
    m_pAngleOffset->SetStateQuietly(CTdcShared::OffsetToDial(offset, OFFSET_DIAL_STEP));
    CTdcShared::SendToPartner(this, CTdcShared::MSG_OFFSET, 0);
}

void CTorpedo::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", (int)controlId);
    // Without a boat or a finished lookup there is nothing here to act on, so the base class gets
    // the control.
    if (g_pSubControl == nullptr || m_pAuto == nullptr) {
        CStation::DoControlActuate(controlId);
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
        CStation::DoControlActuate(controlId);
        break;
    }
}

void CTorpedo::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    if (g_pSubControl == nullptr || m_pAuto == nullptr) {
        CStation::DoMessage(source, id, param, extra);
        return;
    }
    const CTdcShared::Inputs& inputs = CTdcShared::GetInputs();
    switch (id) {
    // Damage forces manual, and the refresh then unlocks the dials with the player's last inputs.
    // A repair turns automatic on again, whatever the mode was before the damage.
    case SUB_MSG_SYSTEM_DAMAGED:
        if (param == SUB_SYS_TORPEDO_DIRECTOR) {
            g_pSubControl->SetTdcAutomatic(false);
            m_pAuto->SetState(1, false);
            RefreshManualDials();
        }
        break;
    case SUB_MSG_SYSTEM_REPAIRED:
        if (param == SUB_SYS_TORPEDO_DIRECTOR) {
            g_pSubControl->SetTdcAutomatic(true);
            m_pAuto->SetState(0, false);
            RefreshManualDials();
        }
        break;
    case SUB_MSG_TUBE_SELECTED:
        m_pTubeSelect->SetStateQuietly(static_cast<int32_t>(param));
        CStation::DoMessage(source, id, param, extra);
        break;
    case SUB_MSG_TRACK_ADDED:
        // The boat may run more torpedoes than the dial has hands.
        if (m_Timers.GetCount() < MAX_TORPEDO_TIMERS)
            m_Timers.Add(static_cast<int32_t>(param), this);
        else
            LogPrintf("Torpedo director: no run timer left for torpedo %d\n", (int)param);
        break;
    case SUB_MSG_TRACK_ENDED:
        // The id may be one that never got a hand, since torpedoes past the limit above are only
        // logged.
        m_Timers.Remove(static_cast<int32_t>(param));
        break;
    case CTdcShared::MSG_AUTOMATIC:
        // The message carries 1 for automatic, while the button shows automatic as 0.
        m_pAuto->SetStateQuietly(1 - static_cast<int32_t>(param));
        RefreshManualDials();
        break;
    // This and the cases below ignore param: the sender has already stored the new value in the
    // shared inputs, so only the dial has to catch up.
    case CTdcShared::MSG_OFFSET:
        m_pAngleOffset->SetStateQuietly(CTdcShared::OffsetToDial(inputs.nOffset, OFFSET_DIAL_STEP));
        break;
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
        CStation::DoMessage(source, id, param, extra);
        break;
    }
}
