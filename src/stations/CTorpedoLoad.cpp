/*
 * Runs the torpedo room screen, where the player sets up the torpedo in a tube, loads and unloads
 * tubes and moves torpedoes from the deck containers into the rooms. DoReadScript fits the layout
 * to the boat's tubes, and DoCreateInterface then finds the controls and shows the selected tube.
 * Orders go from DoControlActuate to the boat control, and the screen is filled again from the
 * boat's answers, by ShowTube for the tube and RebuildPage for the stores. m_nTubeShown,
 * m_nTypeShown and m_nSelectedTransfer record what the screen shows and must follow each change.
 * Nothing touches the controls before m_pDepthSelect is set.
 */
#include "stations/CTorpedoLoad.h"

#include <algorithm>
#include <cmath>

#include "engine/PLog.h"
#include "engine/UNumberedProfile.h"
#include "engine/UProfile.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/sound/CSoundCtl.h"
#include "ui/IControl.h"
#include "ui/IImgOvly.h"
#include "ui/IInterfaceArt.h"
#include "ui/ILayoutValues.h"
#include "ui/IListBox.h"
#include "ui/IOverlay.h"
#include "ui/ISlider.h"

CTorpedoLoad::View CTorpedoLoad::c_View;
int32_t CTorpedoLoad::c_nPageDrawn = 0;

namespace {

constexpr float PI = 3.14159265f;
// Depth dial: 25 m at 307 degrees.
constexpr float DEPTH_SCALE = 5.3581614f;
constexpr float DEPTH_FULL = 25.0f;
// This is DEPTH_SCALE / DEPTH_FULL worked out beforehand. Setting the dial uses this value and
// reading it uses the other two, so all three must change together.
constexpr float DEPTH_PER_METRE = 0.21432646f;
// The speed needle: 55 kn at 322 degrees.
constexpr float SPEED_NEEDLE_PER_KNOT = 0.10218111f;
// The same 322 degrees in radians. Divided by 55 in OnSpeed it equals SPEED_NEEDLE_PER_KNOT, so
// the needle stands alike whether the player or ShowTubeSettings moves it.
constexpr float SPEED_SELECT_SCALE = 5.619961f;
// Run range: 12500 m at 331 degrees; pattern length 1600 m at 338.
constexpr float RUN_RANGE_FULL = 12500.0f;
constexpr int32_t RUN_RANGE_DEGREES = 331;
constexpr float PATTERN_FULL = 1600.0f;
// A length of 800 m stands at 800 * 338 / 1600 = 169 degrees.
constexpr float PATTERN_DEGREES = 338.0f;

[[noreturn]] void Missing(const char* what)
{
    FatalError(-1, what, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

} // namespace

CSimModule* CreateTorpedoLoadStation(int32_t, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    return new CTorpedoLoad(CTorpedoLoad::GetSavedView(), scene, viewport, camera);
}

void CTorpedoLoad::ResetStatics()
{
    c_View = View();
    c_nPageDrawn = 0;
}

CTorpedoLoad::CTorpedoLoad(const View& view, RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("TorpStat.DSF", scene, viewport, camera)
{
    m_fYaw = view.fYaw;
    m_fHeight = view.fHeight;
    m_fDistance = view.fDistance;
    m_b3DView = false;
}

// Keeps the view for the next visit, which CreateTorpedoLoadStation hands to the new station.
CTorpedoLoad::~CTorpedoLoad()
{
    c_View.fYaw = m_fYaw;
    c_View.fHeight = m_fHeight;
    c_View.fDistance = m_fDistance;
    m_spImage = nullptr;
}

// Keeps the dial out of the part of its turn from 189 to 359 degrees. Negative states are the far
// half of the turn: -10 (350 degrees) goes back to 0, while -100 (260 degrees) stops at -172 (188
// degrees). Other states pass unchanged.
int32_t CTorpedoLoad::HoldDepthDial(int32_t state)
{
    if (state >= -48 && state <= -1)
        return 0;
    if (state >= -171 && state <= -49)
        return -172;
    return state;
}

float CTorpedoLoad::DepthDialToMetres(int32_t state)
{
    return state * PI / 180.0f * DEPTH_FULL / DEPTH_SCALE;
}

// The fraction is cut off, not rounded: 5000 m gives 132.4 and so 132. The range is not limited
// here.
int32_t CTorpedoLoad::RunRangeToDial(float metres)
{
    return static_cast<int32_t>(metres * RUN_RANGE_DEGREES / RUN_RANGE_FULL);
}

float CTorpedoLoad::DialToRunRange(int32_t state)
{
    // A negative state is the far half of the turn, so -100 means 260 degrees, about 9819 m.
    // Anything past the end of the scale counts as full range: -10 is 350, held to 331, which
    // gives 12500 m.
    const int32_t d = std::min(state < 0 ? state + 360 : state, RUN_RANGE_DEGREES);
    return d * RUN_RANGE_FULL / RUN_RANGE_DEGREES;
}

// Packs the types in stock into the screen's rows in rising order and returns how many there are.
// With counts only at 2 and 5, types begins 2, 5 and the result is 2; entries past the result are
// not written. Index 0 of counts is not read.
int32_t CTorpedoLoad::CollectExternalTypes(const int32_t counts[9], int32_t types[EXTERNAL_SLOTS])
{
    int32_t n = 0;
    for (int32_t type = 1; type <= 8; ++type) {
        if (counts[type] <= 0)
            continue;
        if (n == EXTERNAL_SLOTS) {
            // The deck containers are filled from the mission's loadout:
            // a fifth kind is data the screen has no row for.
            LogPrintf("Torpedo room: more than %d torpedo types in the deck containers; type %d not shown\n",
                EXTERNAL_SLOTS, type);
            continue;
        }
        types[n++] = type;
    }
    return n;
}

// Never gives null: an index outside the table or a missing string comes back as empty text.
const char* CTorpedoLoad::Text(int32_t index) const
{
    if (index < 0 || index >= m_Strings.GetCount())
        return "";
    const char* text = m_Strings.GetString(index);
    return text != nullptr ? text : "";
}

// A first aft tube of -1 means the boat has no stern tubes, so every tube is forward. With 4,
// tubes 0 to 3 are forward and the rest aft. Needs a boat.
bool CTorpedoLoad::IsForwardTube(int32_t tube) const
{
    const int32_t firstAft = g_pSubControl->GetFirstAftTube();
    return firstAft == -1 || tube < firstAft;
}

void CTorpedoLoad::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    GetLayoutInt(profile, "DATA", "TubeOffset", &m_nTubeOffset, 0);
    GetLayoutInt(profile, "DATA", "ReloadOffset", &m_nReloadOffset, 0);
    GetLayoutInt(profile, "DATA", "ExternalOffset", &m_nExternalOffset, 0);
    if (g_pSubControl == nullptr)
        return;
    // The elements below belong to the stern tubes and the aft room, and are shown only on a boat
    // that has them.
    const bool aft = g_pSubControl->GetFirstAftTube() != -1;
    for (int32_t id : { 50, 51, 52, 53, 54, 94, 95, 124, 125 })
        ShowOverlay(id, aft);
    ShowControl(24, aft);
    ShowControl(25, aft);
    const int32_t tubes = g_pSubControl->GetTubeCount();
    // Six bow tubes fill the rows the stern tubes would have.
    if (!aft && tubes == 6) {
        const UPoint tube = { 0, m_nTubeOffset };
        for (int32_t id : { 64, 65, 74, 75, 84, 85 })
            if (IOverlay* overlay = FindOverlay(id))
                overlay->Offset(tube);
        for (int32_t id : { 15, 16 })
            if (IControl* control = FindControl(id))
                control->Move(tube);
        const UPoint reload = { 0, m_nReloadOffset };
        for (int32_t id : { 90, 91, 92, 93, 120, 121, 122, 123 })
            if (IOverlay* overlay = FindOverlay(id))
                overlay->Offset(reload);
        for (int32_t id = 20; id <= 23; ++id)
            if (IControl* control = FindControl(id))
                control->Move(reload);
    }
    // Hides the rows of tubes the boat lacks; with four tubes these are rows 4 and 5. A negative
    // count is raised to 0, so the ids never run below the first row.
    for (int32_t i = std::max(tubes, 0); i <= 5; ++i) {
        ShowOverlay(ID_TUBE_STATE + i, false);
        ShowOverlay(ID_TUBE_TYPE + i, false);
        ShowOverlay(ID_TUBE_MINUTES + i, false);
        ShowControl(ID_TUBE_BUTTON + i, false);
    }
}

// An absent control or one of the wrong type ends the program. The handlers test only
// m_pDepthSelect to learn whether this lookup has been made.
void CTorpedoLoad::FindMembers()
{
    m_pLbIntStoresFwd = dynamic_cast<IListBox*>(FindControl(ID_LIST_FWD));
    if (m_pLbIntStoresFwd == nullptr)
        Missing("m_pLbIntStoresFwd == 0");
    m_pLbIntStoresAft = dynamic_cast<IListBox*>(FindControl(ID_LIST_AFT));
    if (m_pLbIntStoresAft == nullptr)
        Missing("m_pLbIntStoresAft == 0");
    m_pDepthSelect = FindControl(ID_DEPTH);
    if (m_pDepthSelect == nullptr)
        Missing("m_pDepthSelect == 0");
    m_pDialSpeed = dynamic_cast<IRotImage*>(FindOverlay(ID_DIAL_SPEED));
    if (m_pDialSpeed == nullptr)
        Missing("m_pDialSpeed == 0");
    m_pSpeed = FindControl(ID_SPEED3);
    if (m_pSpeed == nullptr)
        Missing("m_pSpeed == 0");
    m_pPortStbd = FindControl(ID_PORT_STBD);
    if (m_pPortStbd == nullptr)
        Missing("m_pPortStbd == 0");
    m_pPatternLenSelect = FindControl(ID_PATTERN_LEN_SELECT);
    if (m_pPatternLenSelect == nullptr)
        Missing("m_pPatternLenSelect == 0");
    m_pRunRange = FindControl(ID_RUN_RANGE);
    if (m_pRunRange == nullptr)
        Missing("m_pRunRange == 0");
    m_pPatternLen = dynamic_cast<IRotImage*>(FindOverlay(ID_PATTERN_LEN));
    if (m_pPatternLen == nullptr)
        Missing("m_pPatternLen == 0");
}

bool CTorpedoLoad::DoCreateInterface()
{
    const bool result = CStation::DoCreateInterface();
    m_spImage = LoadInterfaceImage("ArrowGeneric", INTERFACE_MASKED, 0);
    m_vEyeOffset = RVector3(0.0f, 18.0f, 22.0f);
    if (result && g_pSubControl != nullptr) {
        CSubControl& boat = *g_pSubControl;
        FindMembers();
        for (int32_t room : { CSubControl::ROOM_FORWARD, CSubControl::ROOM_AFT }) {
            IListBox* list = room == CSubControl::ROOM_FORWARD ? m_pLbIntStoresFwd : m_pLbIntStoresAft;
            // Each column keeps its own rows.
            for (int32_t place = 0; place < boat.GetRoomCapacity(room); ++place)
                for (int32_t column = 0; column < 3 && column < list->m_nListColumnCnt; ++column)
                    list->AddItem(" ", column, -1);
            list->Show(false);
        }
        m_pLbIntStoresFwd->SetStateQuietly(-1);
        m_pLbIntStoresAft->SetStateQuietly(-1);
        // State 0 of the switch is automatic. The call below writes the same mode back to the boat
        // and enables or disables the setting controls to match.
        const int32_t automatic = boat.IsAutoTdcSetup() ? 0 : 1;
        SetControlState(ID_AUTO_SETTINGS, automatic);
        ApplyAutoSettings(automatic);
        ShowControl(ID_CANCEL, false);
        // The pattern controls start hidden, because ShowTube switches them only when the new
        // torpedo and m_nTypeShown differ in being a pattern kind.
        for (int32_t id : { ID_PORT_STBD, ID_PATTERN_LEN_SELECT, ID_RUN_RANGE })
            ShowControl(id, false);
        ShowOverlay(ID_PATTERN_LEN, false);
        ShowOverlay(ID_PATTERN_PANEL, false);
        for (int32_t i = boat.GetTubeCount(); i < 6; ++i)
            ShowControl(ID_TUBE_BUTTON + i, false);
        const int32_t current = boat.GetSelectedTube();
        if (IControl* button = FindControl(ID_TUBE_BUTTON + current))
            button->SetStateQuietly(1);
        // Forced, so the screen is filled even if m_nTubeShown already holds this tube.
        ShowTube(current, true);
    }
    ApplyViewport();
    if (g_pSoundCtl != nullptr)
        g_pSoundCtl->SetOutside(0);
    if (result && g_pSubControl != nullptr) {
        for (int32_t k = 0; k < EXTERNAL_SLOTS; ++k) {
            ShowOverlay(ID_EXT_TYPE + k, false);
            ShowOverlay(ID_EXT_COUNT + k, false);
            ShowControl(ID_TO_FWD + k, false);
            ShowControl(ID_TO_AFT + k, false);
        }
        // The screen opens on the first page, so the deck container rows and their panel start
        // hidden.
        SetControlState(ID_PAGE1, 1);
        ShowOverlay(ID_EXTERNAL_PANEL, false);
        RebuildPage();
    }
    return result;
}

void CTorpedoLoad::EnableSettings(bool enabled)
{
    for (IControl* control : { m_pDepthSelect, m_pSpeed, m_pPortStbd, m_pPatternLenSelect, m_pRunRange })
        control->Enable(enabled);
}

// In automatic the boat makes the settings, so the player's controls are disabled and DoUpdate
// keeps them in step with the boat.
void CTorpedoLoad::ApplyAutoSettings(int32_t state)
{
    g_pSubControl->SetAutoTdcSetup(state == 0);
    EnableSettings(state != 0);
}

// Shows the same speed panel as ShowSpeedSelector does for kind 0, with the setting controls
// disabled as well.
void CTorpedoLoad::LockSettings()
{
    EnableSettings(false);
    ShowControl(ID_SPEED3, false);
    ShowControl(ID_SPEED2, false);
    ShowOverlay(5, false);
    ShowOverlay(6, false);
    ShowOverlay(7, true);
}

// kind is the highest speed index of the tube's torpedo: 2 brings up the three-speed selector, 1
// the two-speed one, and 0 leaves no choice and shows overlay 7 instead. Only the selector on show
// gets the index.
void CTorpedoLoad::ShowSpeedSelector(int32_t kind, int32_t index)
{
    ShowControl(ID_SPEED3, kind == 2);
    ShowControl(ID_SPEED2, kind == 1);
    ShowOverlay(5, kind != 0);
    ShowOverlay(6, kind == 1);
    ShowOverlay(7, kind == 0);
    if (kind == 1)
        if (IControl* selector = FindControl(ID_SPEED2))
            selector->SetStateQuietly(index);
    if (kind == 2)
        m_pSpeed->SetStateQuietly(index);
}

void CTorpedoLoad::ShowTubeSettings(int32_t tube)
{
    CSubControl& boat = *g_pSubControl;
    if (CSubControl::IsPatternKind(boat.GetTubeTorpedoKind(tube))) {
        m_pPortStbd->SetStateQuietly(boat.GetTubeTurnSide(tube) ? 1 : 0);
        // The two lengths the player can choose are 800 and 1600 m; 1200 lies halfway, so another
        // length shows as the nearer one.
        m_pPatternLenSelect->SetStateQuietly(boat.GetTubePatternLength(tube) > 1200.0f ? 1 : 0);
        m_pRunRange->SetStateQuietly(RunRangeToDial(boat.GetTubeRunRange(tube)));
        m_pPatternLen->m_fAngle
            = boat.GetTubePatternLength(tube) * PATTERN_DEGREES / PATTERN_FULL * PI / 180.0f;
    }
    // Metres become whole dial degrees with the fraction cut off: 4 m is 0.857 rad, 49.1 degrees,
    // so state 49.
    m_pDepthSelect->SetStateQuietly(
        static_cast<int32_t>(std::fmod(boat.GetTubeDepth(tube) * DEPTH_PER_METRE * 180.0f / PI, 360.0f)));
    const int32_t index = std::clamp(boat.GetTubeSpeedIndex(tube), 0, 2);
    const float speed = boat.GetTorpedoRangeSpeed(tube, index);
    m_pDialSpeed->m_fAngle = -(speed * 1.8f) * SPEED_NEEDLE_PER_KNOT;
}

// Fills the screen when the tube changes or when forced, but checks for an empty or unloading tube
// on every call. A tube number the boat does not have is ignored.
void CTorpedoLoad::ShowTube(int32_t tube, bool forced)
{
    CSubControl& boat = *g_pSubControl;
    if (tube < 0 || tube >= boat.GetTubeCount())
        return;
    if (forced || tube != m_nTubeShown) {
        // Stored before SelectTube, so that a tube-selected message coming back for this tube
        // finds it already shown and does not fill the screen a second time.
        m_nTubeShown = tube;
        if (tube != boat.GetSelectedTube())
            boat.SelectTube(tube);
        const int32_t type = boat.GetTubeTorpedoKind(tube);
        const bool pattern = CSubControl::IsPatternKind(type);
        // The pattern controls and the background change only on a step between a pattern kind and
        // another kind; two pattern torpedoes in a row leave them as they are.
        if (pattern != CSubControl::IsPatternKind(m_nTypeShown)) {
            for (int32_t id : { ID_PORT_STBD, ID_PATTERN_LEN_SELECT, ID_RUN_RANGE })
                ShowControl(id, pattern);
            ShowOverlay(ID_PATTERN_LEN, pattern);
            ShowOverlay(ID_PATTERN_PANEL, pattern);
            SetBackground(pattern ? "TorpStat2" : "TorpStat");
        }
        m_nTypeShown = type;
        ShowTubeSettings(tube);
        ShowSpeedSelector(boat.GetTubeTopSpeedIndex(tube), boat.GetTubeSpeedIndex(tube));

        // A tube is reloaded from the room at its own end, so only that end's choices are enabled.
        // On a boat without stern tubes the forward tubes get both groups.
        const bool forward = IsForwardTube(tube);
        const bool aftTubes = boat.GetFirstAftTube() != -1;
        for (int32_t id = ID_FWD_CHOICE; id < ID_FWD_CHOICE + 4; ++id)
            EnableControl(id, forward);
        for (int32_t id = ID_AFT_CHOICE; id < ID_AFT_CHOICE + 2; ++id)
            EnableControl(id, forward ? !aftTubes : true);
        for (int32_t id = ID_FWD_CHOICE; id < ID_AFT_CHOICE + 2; ++id)
            if (IControl* button = FindControl(id))
                button->SetStateQuietly(0);
        // The stock index counts within the group of the tube's own end; a negative one means no
        // reload is chosen, and all buttons stay up.
        const int32_t entry = boat.GetTubeReloadStockIndex(tube);
        if (entry >= 0) {
            const int32_t id = (forward ? ID_FWD_CHOICE : ID_AFT_CHOICE) + entry;
            if (IControl* button = FindControl(id))
                button->SetStateQuietly(1);
        }
    }
    const int32_t state = boat.GetTubeState(tube);
    if (state == CSubControl::TUBE_EMPTY || state == CSubControl::TUBE_UNLOADING)
        LockSettings();
}

void CTorpedoLoad::OnDepth()
{
    // The held state goes back to the dial before the boat is told, so dial and order agree.
    const int32_t state = HoldDepthDial(m_pDepthSelect->GetState());
    m_pDepthSelect->SetStateQuietly(state);
    g_pSubControl->SetTubeDepth(DepthDialToMetres(state));
}

// Serves both selectors, whose state is the speed index. The needle is set from the index read
// back from the boat, so it shows what the boat took.
void CTorpedoLoad::OnSpeed(int32_t controlId)
{
    CSubControl& boat = *g_pSubControl;
    boat.SetTubeSpeed(FindControl(controlId)->GetState());
    const int32_t tube = boat.GetSelectedTube();
    const float speed = boat.GetTorpedoRangeSpeed(tube, std::clamp(boat.GetTubeSpeedIndex(tube), 0, 2));
    m_pDialSpeed->m_fAngle = -(speed * 1.8f) * SPEED_SELECT_SCALE / 55.0f;
}

void CTorpedoLoad::OnRunRange()
{
    CSubControl& boat = *g_pSubControl;
    boat.SetTubeRunRange(DialToRunRange(m_pRunRange->GetState()));
    // Reads the range back from the boat, so a dial turned into the gap past the end of its scale
    // returns to the range in force.
    m_pRunRange->SetStateQuietly(RunRangeToDial(boat.GetTubeRunRange(boat.GetSelectedTube())));
}

void CTorpedoLoad::OnCancel()
{
    if (m_nSelectedTransfer < 0)
        return;
    g_pSubControl->RemoveTransfer(m_nSelectedTransfer);
    // The number is an index into the boat's transfer list, which the removal has just changed, so
    // it must not be kept.
    m_nSelectedTransfer = -1;
    m_pLbIntStoresFwd->SetStateQuietly(-1);
    m_pLbIntStoresAft->SetStateQuietly(-1);
    EnableControl(ID_CANCEL, false);
    RebuildPage();
}

void CTorpedoLoad::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", (int)controlId);
    // Until the controls are found they cannot be read, so the base class handles the message.
    if (g_pSubControl == nullptr || m_pDepthSelect == nullptr) {
        CStation::DoControlActuate(controlId);
        return;
    }
    CSubControl& boat = *g_pSubControl;
    const int32_t tube = boat.GetSelectedTube();
    switch (controlId) {
    case ID_DEPTH:
        OnDepth();
        break;
    case ID_SPEED3:
    case ID_SPEED2:
        OnSpeed(controlId);
        break;
    case ID_AUTO_SETTINGS:
        ApplyAutoSettings(FindControl(ID_AUTO_SETTINGS)->GetState());
        break;
    case ID_LOAD:
        if (boat.GetTubeState(tube) == CSubControl::TUBE_EMPTY
            && boat.GetTubeReloadKind(tube) != boat.GetTubeTorpedoKind(tube))
            boat.LoadSelectedTube();
        RebuildPage();
        break;
    case ID_UNLOAD: {
        const int32_t state = boat.GetTubeState(tube);
        // The torpedo needs a free place in the room at the tube's own end, so a full room
        // prevents the unloading.
        if (state != CSubControl::TUBE_EMPTY && state != CSubControl::TUBE_UNLOADING
            && boat.GetRoomSpace(IsForwardTube(tube) ? CSubControl::ROOM_FORWARD : CSubControl::ROOM_AFT) > 0)
            boat.UnloadTube();
        RebuildPage();
        LockSettings();
        break;
    }
    case ID_PORT_STBD:
        boat.SetTubeTurnSide(m_pPortStbd->GetState() > 0);
        break;
    case ID_PATTERN_LEN_SELECT: {
        const float length = m_pPatternLenSelect->GetState() != 0 ? 1600.0f : 800.0f;
        boat.SetTubePatternLength(length);
        m_pPatternLen->m_fAngle = length * PATTERN_DEGREES / PATTERN_FULL * PI / 180.0f;
        break;
    }
    case ID_RUN_RANGE:
        OnRunRange();
        break;
    case ID_PAGE1:
    case ID_PAGE2:
        SwitchPage(controlId == ID_PAGE1 ? 1 : 2);
        break;
    case ID_CANCEL:
        OnCancel();
        break;
    default:
        if (controlId >= ID_TUBE_BUTTON && controlId < ID_TUBE_BUTTON + 6) {
            ShowTube(controlId - ID_TUBE_BUTTON, false);
        } else if (controlId >= ID_FWD_CHOICE && controlId < ID_AFT_CHOICE + 2) {
            const bool forward = controlId < ID_AFT_CHOICE;
            // The boat gets the button's place within its group, counted from 0, which is the same
            // count ShowTube uses to mark the chosen button.
            boat.SetTubeReloadKind(tube, controlId - (forward ? ID_FWD_CHOICE : ID_AFT_CHOICE));
            RebuildPage();
        } else if (controlId >= ID_TO_FWD && controlId < ID_TO_AFT + EXTERNAL_SLOTS) {
            const bool forward = controlId < ID_TO_AFT;
            const int32_t slot = controlId - (forward ? ID_TO_FWD : ID_TO_AFT);
            // A row without a torpedo type behind it orders nothing.
            if (slot < m_nExternalTypes)
                boat.QueueTransfer(
                    forward ? CSubControl::ROOM_FORWARD : CSubControl::ROOM_AFT, m_anExternalTypes[slot]);
            RebuildPage();
            m_pLbIntStoresFwd->SetStateQuietly(-1);
            // The queue may have changed, so a transfer picked earlier is dropped and cancelling
            // is off until a row is chosen again.
            m_nSelectedTransfer = -1;
            EnableControl(ID_CANCEL, false);
        } else {
            CStation::DoControlActuate(controlId);
        }
        break;
    }
}

// A list shows the room's stored torpedoes first, one to a row, then the transfers on their way to
// it. With stock counts of 3 and 2, stored is 5 and row 6 is the second transfer for this room.
// Rows 0 to 4 match no transfer, so Cancel stays disabled.
void CTorpedoLoad::OnListRow(int32_t list, int32_t row)
{
    CSubControl& boat = *g_pSubControl;
    const int32_t room = list == ID_LIST_FWD ? CSubControl::ROOM_FORWARD : CSubControl::ROOM_AFT;
    int32_t stored = 0;
    const CSubControl::SStockList& stock = boat.GetStockList(room);
    for (int32_t i = 0; i < stock.nCnt; ++i)
        stored += stock.aEntries[i].nCount;
    CSubControl::STransfer transfers[CSubControl::SUB_MAX_TRANSFERS];
    const int32_t count = boat.GetTransfers(transfers);
    m_nSelectedTransfer = -1;
    int32_t position = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (transfers[i].nRoom != room)
            continue;
        if (position == row - stored) {
            // Kept as the index in the whole queue, not within the room, because RemoveTransfer is
            // given this number.
            m_nSelectedTransfer = i;
            break;
        }
        ++position;
    }
    EnableControl(ID_CANCEL, m_nSelectedTransfer >= 0);
    // The two lists act as one selection: choosing a row in one clears the mark in the other.
    IListBox* other = list == ID_LIST_FWD ? m_pLbIntStoresAft : m_pLbIntStoresFwd;
    other->SetStateQuietly(-1);
    if (IOverlay* bar = other->GetSelectionOverlay())
        bar->Show(false);
}

// For the two lists the state is the chosen row. It is handled here first and then passed on like
// that of other controls.
void CTorpedoLoad::DoControlState(int32_t controlId, int32_t state)
{
    if ((controlId == ID_LIST_FWD || controlId == ID_LIST_AFT) && g_pSubControl != nullptr
        && m_pDepthSelect != nullptr)
        OnListRow(controlId, state);
    IHandler::DoControlState(controlId, state);
}

void CTorpedoLoad::DoUpdate()
{
    if (g_pSubControl != nullptr && m_pDepthSelect != nullptr) {
        // The page is rebuilt at each update, except while the forward list's scroll bar has its
        // button flagged. A list without a scroll bar never holds it back.
        IScrollBar* scroll = m_pLbIntStoresFwd->GetScrollBar();
        if (scroll == nullptr || !scroll->IsButtonFlagged())
            RebuildPage();
        // In automatic the boat may change the settings by itself, so the dials are read from it
        // again each time.
        if (g_pSubControl->IsAutoTdcSetup() && m_nTubeShown >= 0)
            ShowTubeSettings(m_nTubeShown);
    }
    CStation::DoUpdate();
}

void CTorpedoLoad::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    if (g_pSubControl != nullptr && m_pDepthSelect != nullptr) {
        const int32_t tube = static_cast<int32_t>(param);
        switch (id) {
        case SUB_MSG_TUBE_LOADED:
            // The shown tube's number has not changed but its torpedo may have, so the refresh
            // must be forced. Other tubes are read when they are next selected.
            if (tube == m_nTubeShown)
                ShowTube(tube, true);
            return;
        case SUB_MSG_TUBE_SELECTED:
            ShowTube(tube, false);
            SetControlState(ID_TUBE_BUTTON + tube, 1);
            break;
        case SUB_MSG_TRANSFER_DONE:
            // A finished transfer may shift the queue, and a kept index could then cancel the
            // wrong one, so the selection is cleared in both lists.
            if (m_nPage == 2) {
                m_nSelectedTransfer = -1;
                m_pLbIntStoresFwd->SetStateQuietly(-1);
                m_pLbIntStoresAft->SetStateQuietly(-1);
                EnableControl(ID_CANCEL, false);
            }
            return;
        default:
            break;
        }
    }
    CStation::DoMessage(source, id, param, extra);
}
