// The results screen of a single-player mission.
#include "sim/CResultsDlg.h"

#include "engine/PFile.h"
#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/PUserTree.h"
#include "engine/UTokenTable.h"
#include "net/CNetSession.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/RViewport.h"
#include "sim/CKV2Sim.h"
#include "sim/CKV2World.h"
#include "sim/CMsgLog.h"
#include "sim/CMultiResults.h"
#include "sim/CResults.h"
#include "sim/CSoundCtl.h"
#include "sim/CSubControl.h"
#include "sim/SimDebugLines.h"
#include "ui/ICmpsitr.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"
#include "ui/ITxtOvly.h"
#include "world/SUnit.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Messages to the application.
enum : int32_t {
    MSG_QUIT = 2006,
    MSG_CONTINUE = 2007,
    // Unlike the posted messages, this one and MSG_SAVE_OVER are sent by a direct call, because
    // the dialog needs the answer at once.
    MSG_SAVE = 2008,
    MSG_LEAVE_BOAT = 2009,
    MSG_SAVE_OVER = 2012,
    MSG_MP_RESULTS = 0xF51EE,
};

// The dialog's own controls and overlays, and those of its save dialog.
enum : int32_t {
    CTRL_RESULTS = 2,
    CTRL_QUIT = 3,
    CTRL_CONTINUE = 4,
    CTRL_SAVE = 5,
    CTRL_LEAVE = 6,
    OVLY_OUTCOME = 1,
    OVLY_HEADING = 3,
    SAVE_EDIT = 65,
    SAVE_OK = 66,
    SAVE_CANCEL = 67,
    SAVE_PROMPT = 68,
};

// Results of a save request.
enum : int32_t { SAVE_DONE = 0, SAVE_EXISTS = 1, SAVE_INVALID = 2 };

// The keys the screen keeps from the station (engine key codes).
constexpr uint32_t c_aSwallowedKeys[]
    = { 12, 13, 14, 41, 43, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 74, 78, 87, 88, 183, 197, 201 };
constexpr uint32_t KEY_UP = 200;
constexpr uint32_t KEY_DOWN = 208;
constexpr uint32_t KEY_LEFT = 203;
constexpr uint32_t KEY_RIGHT = 205;
constexpr float CAMERA_TURN_RATE = 0.7853982f;

// The view of the boat the results open on: 18 m up, 22 m off, orbiting.
constexpr float RESULTS_CAMERA_HEIGHT = 18.0f;
constexpr float RESULTS_CAMERA_DISTANCE = 22.0f;
constexpr float RESULTS_FIELD_OF_VIEW = 1.0471976f;

// Null when no game object exists or it is of another class; callers test for it and fall back to
// defaults.
CKV2Sim* Application()
{
    return dynamic_cast<CKV2Sim*>(g_pGame);
}

CNetSession* Session()
{
    return dynamic_cast<CNetSession*>(g_pNetwork);
}

} // namespace

// Both key handlers ask this first, so a swallowed key loses its press and its release alike.
bool CResultsDlg::IsSwallowedKey(uint32_t key)
{
    for (uint32_t k : c_aSwallowedKeys)
        if (k == key)
            return true;
    return false;
}

CResultsDlg::CResultsDlg(RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation("ResultsDlg.DSF", scene, viewport, camera)
{
    m_bNoSlidingPanels = true;
    const CKV2Sim* app = Application();
    std::string folder;
    // Campaign missions are saved apart from single ones. If no path can be had, m_SaveFolder
    // keeps its initial value until SetSaveFolder gives one.
    if (PUserTree::GetPath(PUserTree::USER_DATA,
            app && app->m_bCampaignScenario ? "Save/Campaigns/" : "Save/Games/", folder))
        m_SaveFolder.Set(folder.c_str(), nullptr);
}

CResultsDlg::~CResultsDlg()
{
    CloseChildDialog();
}

// ---- what the application hands over

void CResultsDlg::SetSaveName(const char* name)
{
    // Room for the whole name and its end.
    std::snprintf(m_sSaveName, sizeof m_sSaveName, "%.*s", SAVE_NAME_LENGTH, name ? name : "");
}

// Null or an empty string leaves the folder chosen by the constructor in place.
void CResultsDlg::SetSaveFolder(const char* folder)
{
    if (folder && folder[0])
        m_SaveFolder.Set(folder, nullptr);
}

// Done means there is nothing left to save: the Save button disappears, and Quit no longer asks
// for confirmation except from a multiplayer host.
void CResultsDlg::MarkDone(bool done)
{
    ShowControl(CTRL_SAVE, !done);
    m_bDone = done;
}

// ---- the interface

void CResultsDlg::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (!m_bHasViewport)
        return;
    if (g_pEngine)
        g_pEngine->SetFogEnable(true);
    if (m_pViewport) {
        // The rectangle is set before the field of view, because SetFieldOfView is handed this
        // same viewport.
        m_pViewport->SetRect(m_rViewport);
        if (m_pCamera)
            m_pCamera->SetFieldOfView(RESULTS_FIELD_OF_VIEW, m_pViewport);
    }
}

// Builds the screen in a fixed order: find the controls, load the table's texts, place the camera,
// fill the rows, and only then choose the buttons. The filling may raise the game state, and the
// choice of buttons depends on that state.
bool CResultsDlg::DoCreateInterface()
{
    const bool made = CStation::DoCreateInterface();
    m_pTextList = dynamic_cast<IListBox*>(FindControl(CTRL_RESULTS));
    if (!m_pTextList)
        FatalError(-1, "m_pTextList == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_pOutcome = dynamic_cast<ITxtOvly*>(FindOverlay(OVLY_OUTCOME));
    if (!m_pOutcome)
        FatalError(-1, "m_pOutcome == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_Table.SetTexts(GetStrings());
    m_Table.m_nHeadingFont = LoadLayoutFont("Helvetica12");

    if (g_pWorld)
        m_pViewUnit = g_pWorld->GetPlayerUnit();
    m_fHeight = RESULTS_CAMERA_HEIGHT;
    m_fDistance = RESULTS_CAMERA_DISTANCE;
    // The opening distance of 22 must lie within the allowed range, so a larger minimum is lowered
    // to it.
    if (m_fDistanceMin > RESULTS_CAMERA_DISTANCE)
        m_fDistanceMin = RESULTS_CAMERA_DISTANCE;
    m_nViewMode = STATION_VIEW_ORBIT;
    ApplyViewport();

    FillDialog();

    if (g_pSoundCtl)
        g_pSoundCtl->SetOutside(1);
    CNetSession* session = Session();
    if (!g_bMultiplayer) {
        SetBoatTimeCompression(0);
        const int32_t state = GetGameState();
        // FillDialog has already settled the state by now. In states 2 to 5 the mission can be
        // neither continued nor saved, so both buttons go.
        if (state >= 2 && state <= 5) {
            ShowControl(CTRL_CONTINUE, false);
            MarkDone(true);
        }
    } else if (session) {
        // A multiplayer game is not saved from here, so it counts as done from the start. Continue
        // remains only while the player has a unit with integrity above zero, the boat is not
        // suspended and the session is not over.
        MarkDone(true);
        SUnit* player = GetPlayerUnit();
        const bool ended = (g_pSubControl && g_pSubControl->IsSuspended()) || session->IsGameOver();
        if (!player || player->GetIntegrity() <= 0.0f || ended)
            ShowControl(CTRL_CONTINUE, false);
    }
    ShowControl(CTRL_LEAVE, g_bMultiplayer);

    // The opening height of 18 fits a surfaced boat only; for a submerged one this call brings it
    // down to 0 before the first frame.
    FollowBoatState();
    if (m_spCursor)
        ICmpsitr::SetCursor(m_spCursor.Get(), 1, 1, nullptr, nullptr, false);
    if (g_pMsgLog)
        g_pMsgLog->Show(false);
    return made;
}

void CResultsDlg::DoDestroyInterface()
{
    CloseChildDialog();
    CStation::DoDestroyInterface();
}

void CResultsDlg::FillDialog()
{
    FillResults(*this, m_Table, m_pTextList, m_pOutcome);
}

void CResultsDlg::FillResults(IDialog& dialog, CResultsTable& table, IListBox* list, ITxtOvly* outcomeText)
{
    char heading[RESULTS_ROW_LENGTH + 1];
    CKV2World* world = CKV2World::Get();
    const char* token = g_pStringTable ? g_pStringTable->GetText("RESULTS_HDG_RESULTS", false) : nullptr;
    std::snprintf(heading, sizeof heading, "%s %s", token ? token : "", world ? world->GetTitle() : "");
    dialog.SetOverlayText(OVLY_HEADING, heading);

    const CKV2Sim* app = Application();
    // The outcome is decided before the results and the game state are read below, so that both
    // reflect it. Without the application object the forced outcome is 0.
    if (world)
        world->DecideOutcome(app ? app->m_nForcedOutcome : 0, false);
    CResults* results = world ? world->GetResults() : nullptr;
    // The code below dereferences the results, so it relies on FatalError not returning.
    if (!results)
        FatalError(-1, "pResults == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);

    table.Clear();
    if (list)
        list->Clear();
    SUnit* player = GetPlayerUnit();
    // Without a player unit the results are drawn up for the Axis side.
    const int32_t side = player ? player->GetAlignment() : UNIT_ALIGN_AXIS;
    bool home = false;
    const bool allPrimary = table.AddObjectiveSection(*results, side, &home);
    table.AddLossSections(*results, side);
    table.ApplyTo(list);

    // The objective section has reported whether all primary objectives were met and has filled in
    // the home flag; RaiseState combines both with the current state. The outcome text below uses
    // this new state, not the one the screen was opened with.
    const int32_t state = CResultsTable::RaiseState(GetGameState(), allPrimary, home);
    if (state != GetGameState())
        SetGameState(state);
    char outcome[RESULTS_ROW_LENGTH + 1];
    bool favourable = false;
    table.OutcomeText(state, outcome, sizeof outcome, &favourable);
    if (outcomeText) {
        outcomeText->SetText(outcome);
        outcomeText->SetColor(favourable ? table.m_cFavourable : table.m_cUnfavourable);
    }
}

// ---- per frame

void CResultsDlg::FollowBoatState()
{
    // The two height ranges do not overlap, so after a change only one bound can be broken: a
    // camera at 18 drops to 0 when the boat dives, and one at -5 rises to 10 when it surfaces.
    // Without a boat control the submerged range applies.
    if (g_pSubControl && g_pSubControl->IsSurfaced()) {
        m_fHeightMin = 10.0f;
        m_fHeightMax = 40.0f;
        if (m_fHeight < m_fHeightMin)
            m_fHeight = m_fHeightMin;
    } else {
        m_fHeightMin = -20.0f;
        m_fHeightMax = 0.0f;
        if (m_fHeight > m_fHeightMax)
            m_fHeight = m_fHeightMax;
    }
}

void CResultsDlg::DoUpdate()
{
    CStation::DoUpdate();
    FollowBoatState();
    // The sound follows the camera's own world height, not the boat's state; a height of exactly 0
    // selects environment 0.
    if (g_pSoundCtl && m_pCamera)
        g_pSoundCtl->SetEnvironment(m_pCamera->GetWorldPosition().y < 0.0f ? 1 : 0);
}

// ---- the rows (the table builds them; the names stay the dialog's)

void CResultsDlg::AddRow(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_Table.AddRowV(format, args);
    va_end(args);
}

void CResultsDlg::AddResultCell(int32_t column, bool achieved)
{
    m_Table.AddResultCell(column, achieved);
}

void CResultsDlg::AddSeparator()
{
    m_Table.AddSeparator();
}

int32_t CResultsDlg::GetAircraftKilled(
    const CResults& results, int32_t side, int32_t index, int32_t* textIndex)
{
    return CResultsTable::GetAircraftKilled(results, side, index, textIndex);
}

// ---- keys

bool CResultsDlg::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    // Returning true reports the key as handled, so it goes no further.
    if (IsSwallowedKey(key))
        return true;
    switch (key) {
    case KEY_UP:
    case KEY_DOWN: {
        // Up raises the camera at 10, or with Shift changes the distance at -20 and so moves
        // closer; Down does the reverse. The rate stays set until DoKeyUp clears it.
        const float sign = key == KEY_UP ? 1.0f : -1.0f;
        if (shift)
            m_fDistanceRate = -20.0f * sign;
        else
            m_fHeightRate = 10.0f * sign;
        return true;
    }
    case KEY_LEFT:
        m_fYawRate = CAMERA_TURN_RATE;
        return true;
    case KEY_RIGHT:
        m_fYawRate = -CAMERA_TURN_RATE;
        return true;
    default:
        // Goes straight to IDialog and skips CStation, so a station's own key handling does not
        // act on this screen.
        return IDialog::DoKeyDown(key, shift, ctrl);
    }
}

void CResultsDlg::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (IsSwallowedKey(key))
        return;
    switch (key) {
    case KEY_UP:
    case KEY_DOWN:
        // Height and distance are both stopped, since Shift may have been pressed or let go after
        // the arrow key went down.
        m_fHeightRate = 0.0f;
        m_fDistanceRate = 0.0f;
        m_fYawRate = 0.0f;
        return;
    case KEY_LEFT:
    case KEY_RIGHT:
        m_fYawRate = 0.0f;
        return;
    default:
        IDialog::DoKeyUp(key, shift, ctrl);
    }
}

// ---- controls and commands

void CResultsDlg::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", (int)controlId);
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    switch (controlId) {
    case CTRL_QUIT:
        // An unsaved mission asks before quitting. Once done, only a multiplayer host is still
        // warned; for others the quit message is posted directly.
        if (!m_bDone)
            OpenChildDialog("Quit.DSF", "Bad quit dialog initialization");
        else if (g_bMultiplayer && Session() && Session()->IsHost())
            OpenChildDialog("QuitHost.DSF", "Bad host warning dialog initialization");
        else
            PostMessage(self, MSG_QUIT, 0);
        return;
    case CTRL_CONTINUE:
        PostMessage(self, MSG_CONTINUE, 0);
        return;
    case CTRL_SAVE:
        if (m_bDone)
            CloseChildDialog();
        else
            OpenSaveDialog();
        return;
    case CTRL_LEAVE:
        // Suspending the boat also makes DoCreateInterface hide Continue if the results are opened
        // again.
        if (g_pSubControl)
            g_pSubControl->Suspend(true);
        PostMessage(self, MSG_LEAVE_BOAT, 0);
        return;
    default:
        CStation::DoControlActuate(controlId);
    }
}

void CResultsDlg::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    // An action message carries its command as a string in param. The child dialogs' buttons are
    // answered here, including the actions ShowSaveAnswer assigns to the OK button; other messages
    // and unknown commands go to the station.
    if (id != HANDLER_MSG_ACTION || param == 0) {
        CStation::DoMessage(source, id, param, extra);
        return;
    }
    const char* command = reinterpret_cast<const char*>(param);
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    if (std::strcmp(command, "ProceedQuit") == 0) {
        PostMessage(self, MSG_QUIT, 0);
    } else if (std::strcmp(command, "SaveQuit") == 0) {
        // Opening the save dialog closes the quit dialog first, as there is one child dialog at a
        // time.
        OpenSaveDialog();
    } else if (std::strcmp(command, "QuitMulti") == 0) {
        CloseChildDialog();
        PostMessage(self, MSG_MP_RESULTS, 0);
    } else if (std::strcmp(command, "ProceedSave") == 0) {
        ProceedSave(false);
    } else if (std::strcmp(command, "ProceedOverwrite") == 0) {
        ProceedSave(true);
    } else if (std::strcmp(command, "HappyFeeling") == 0) {
        // Reached from the OK button after a successful save. With the mission marked done, the
        // next Quit no longer asks.
        MarkDone(true);
        CloseChildDialog();
    } else if (std::strcmp(command, "CancelQuit") == 0) {
        CloseChildDialog();
    } else {
        CStation::DoMessage(source, id, param, extra);
    }
}

void CResultsDlg::CloseChildDialog()
{
    if (!m_pChildDialog)
        return;
    IDialog* child = m_pChildDialog;
    // Cleared before Close, so that a nested call during closing finds no child and cannot delete
    // it a second time.
    m_pChildDialog = nullptr;
    child->Close();
    delete child;
}

// Replaces any open child. The new one is recorded only after Create succeeds, so m_pChildDialog
// never points to a dialog that failed to build.
void CResultsDlg::OpenChildDialog(const char* layout, const char* failure)
{
    CloseChildDialog();
    auto* child = new IDialog(layout);
    if (!child->Create(this)) {
        delete child;
        FatalError(-1, failure, __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    m_pChildDialog = child;
}

// ---- saving

void CResultsDlg::ProposeSaveName(const PPath& folder, const char* name, char* out, int32_t size)
{
    char base[SAVE_NAME_LENGTH + 1];
    std::snprintf(base, sizeof base, "%s", name ? name : "");
    // Cut at the first dot, so "Patrol.gam" becomes "Patrol" and "A.b.gam" becomes "A".
    if (char* dot = std::strchr(base, '.'))
        *dot = '\0';
    char file[SAVE_NAME_LENGTH + 16];
    std::snprintf(file, sizeof file, "%s.gam", base);
    // The plain name is stored first and stands if it is free or if every number is taken. When
    // "Patrol.gam" exists, the loop tries "Patrol001.gam", "Patrol002.gam" and so on up to
    // SAVE_NUMBER_MAX and proposes the first that does not exist.
    std::snprintf(out, (size_t)size, "%s", base);
    if (!PFile(folder, file).Exists())
        return;
    for (int32_t n = 1; n <= SAVE_NUMBER_MAX; ++n) {
        std::snprintf(file, sizeof file, "%s%03d.gam", base, (int)n);
        if (!PFile(folder, file).Exists()) {
            std::snprintf(out, (size_t)size, "%s%03d", base, (int)n);
            return;
        }
    }
}

void CResultsDlg::OpenSaveDialog()
{
    CloseChildDialog();
    auto* child = new IDialog("Save.DSF");
    if (!child->Create(this)) {
        delete child;
        FatalError(-1, "Bad save dialog initialization", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    m_pChildDialog = child;
    auto* edit = dynamic_cast<IEdCntr*>(child->FindControl(SAVE_EDIT));
    if (!edit)
        return;
    const char* start = m_sSaveName;
    // A name from an earlier save or from SetSaveName comes first; the scenario's name is used
    // only when there is none.
    if (!start[0] && g_pWorld)
        start = g_pWorld->m_szScenarioName;
    char proposed[SAVE_NAME_LENGTH + 4];
    ProposeSaveName(m_SaveFolder, start, proposed, sizeof proposed);
    SetSaveName(proposed);
    // The edit control is given the m_sSaveName buffer itself, the one ProceedSave reads later, so
    // the proposal has to be in it beforehand.
    edit->SetOwnerData(m_sSaveName, (int32_t)sizeof m_sSaveName);
}

void CResultsDlg::ProceedSave(bool overwrite)
{
    if (!m_pChildDialog)
        FatalError(-1, "m_pDialog == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // With an empty name nothing is sent and the dialog stays open for the player to type one.
    if (!overwrite && m_sSaveName[0] == '\0')
        return;
    // Sent down the stack to the application, which answers in result.
    int32_t result = SAVE_INVALID;
    // The source argument carries the address of the local result, which is valid only during this
    // call, so the request must not be posted. If nobody answers, the result stays SAVE_INVALID.
    IHandler::DoMessage(reinterpret_cast<intptr_t>(&result), overwrite ? MSG_SAVE_OVER : MSG_SAVE,
        reinterpret_cast<intptr_t>(m_sSaveName), 0);
    ShowSaveAnswer(overwrite ? SAVE_DONE : result);
}

// Turns the save dialog into the next step by changing the OK button's action. For an existing
// file OK leads to ProceedSave(true), whose answer then turns it into the button that marks the
// mission done.
void CResultsDlg::ShowSaveAnswer(int32_t result)
{
    IDialog* dialog = m_pChildDialog;
    if (!dialog)
        FatalError(-1, "m_pDialog == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    auto* prompt = dynamic_cast<ITxtOvly*>(dialog->FindOverlay(SAVE_PROMPT));
    if (!prompt)
        FatalError(-1, "pPromptOvly == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    IControl* ok = dialog->FindControl(SAVE_OK);
    if (!ok)
        FatalError(-1, "pOkCtrl == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    switch (result) {
    case SAVE_EXISTS:
        prompt->SetText(m_Table.Text(RESULTS_TEXT_SAVE_EXISTS));
        // The name is locked so that the file overwritten is the one the player was asked about.
        dialog->EnableControl(SAVE_EDIT, false);
        ok->SetAction("ProceedOverwrite");
        break;
    case SAVE_DONE:
        prompt->SetText(m_Table.Text(RESULTS_TEXT_SAVED));
        dialog->EnableControl(SAVE_EDIT, false);
        // The save has been made, so there is nothing to cancel and OK is the way on.
        dialog->ShowControl(SAVE_CANCEL, false);
        ok->SetAction("HappyFeeling");
        break;
    default:
        // The edit field and the OK action stay as they are, so the player can correct the name
        // and try again.
        prompt->SetText(m_Table.Text(RESULTS_TEXT_SAVE_INVALID));
        break;
    }
}

// ---- the module factory

namespace {

// Serves both results modules and picks the class by id; any id other than MODULE_MULTI_RESULTS
// gets the single-player screen. The factory receives camera, viewport and scene, while the
// constructors take them in reverse order.
CSimModule* CreateResults(int32_t id, bool, RCamera* camera, RViewport* viewport, RScene* scene)
{
    if (id == MODULE_MULTI_RESULTS)
        return new CMultiResults(scene, viewport, camera);
    return new CResultsDlg(scene, viewport, camera);
}

} // namespace

void RegisterResultsModules()
{
    RegisterSimModule(MODULE_RESULTS, CreateResults);
    RegisterSimModule(MODULE_MULTI_RESULTS, CreateResults);
}
