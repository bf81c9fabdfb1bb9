// The live view and table both results screens are built on.
#include "sim/results/CResultsView.h"

#include <cstring>

#include "engine/PGame.h"
#include "engine/PLog.h"
#include "engine/UTokenTable.h"
#include "render/BEngine.h"
#include "scene/RCamera.h"
#include "scene/RViewport.h"
#include "sim/app/CKV2Sim.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CResults.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CSlidingPanel.h"
#include "ui/ICmpsitr.h"
#include "ui/IListBox.h"
#include "ui/ITxtOvly.h"
#include "world/SUnit.h"
#include "world/SWorld.h"

#include <cstdarg>
#include <cstdio>

namespace {

// Control and overlay numbers of the layout. FillResults writes the heading by its number on the
// dialog it is handed, so that dialog needs an overlay 3 of its own.
enum : int32_t {
    CTRL_RESULTS = 2,
    OVLY_OUTCOME = 1,
    OVLY_HEADING = 3,
};

// The keys the screens keep from the station (engine key codes).
constexpr uint32_t c_aSwallowedKeys[]
    = { 12, 13, 14, 41, 43, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 74, 78, 87, 88, 183, 197, 201 };
constexpr uint32_t KEY_UP = 200;
constexpr uint32_t KEY_DOWN = 208;
constexpr uint32_t KEY_LEFT = 203;
constexpr uint32_t KEY_RIGHT = 205;
// A quarter of pi: 45 degrees in radians.
constexpr float CAMERA_TURN_RATE = 0.7853982f;

// The view of the boat the results open on: 18 m up, 22 m off, orbiting.
constexpr float RESULTS_CAMERA_HEIGHT = 18.0f;
constexpr float RESULTS_CAMERA_DISTANCE = 22.0f;
constexpr float RESULTS_FIELD_OF_VIEW = 1.0471976f;

// Null when there is no game yet or when the running one is not a CKV2Sim, so the result must be
// tested before use.
const CKV2Sim* Application()
{
    return dynamic_cast<const CKV2Sim*>(g_pGame);
}

} // namespace

CResultsView::CResultsView(const char* layout, RScene* scene, RViewport* viewport, RCamera* camera)
    : CStation(layout, scene, viewport, camera)
{
    m_bNoSlidingPanels = true;
}

// The view owns its child dialog. When DoDestroyInterface has already run, the pointer is null and
// this does nothing.
CResultsView::~CResultsView()
{
    CloseChildDialog();
}

bool CResultsView::IsSwallowedKey(uint32_t key)
{
    for (uint32_t k : c_aSwallowedKeys)
        if (k == key)
            return true;
    return false;
}

// The match is exact, case included, and tells nothing of who posted the command;
// IsFromChildDialog answers that part.
bool CResultsView::IsChildCommand(const char* command)
{
    static const char* const c_apCommands[] = { "ProceedQuit", "SaveQuit", "QuitMulti", "ProceedSave",
        "ProceedOverwrite", "HappyFeeling", "CancelQuit" };
    for (const char* c : c_apCommands)
        if (std::strcmp(c, command) == 0)
            return true;
    return false;
}

// ---- the interface

void CResultsView::DoReadScript(UNumberedProfile& profile)
{
    CStation::DoReadScript(profile);
    if (!m_bHasViewport)
        return;
    if (g_pEngine)
        g_pEngine->SetFogEnable(true);
    // The rectangle goes in before the field of view, because the camera's angle is set against
    // that same viewport.
    if (m_pViewport) {
        m_pViewport->SetRect(m_rViewport);
        if (m_pCamera)
            m_pCamera->SetFieldOfView(RESULTS_FIELD_OF_VIEW, m_pViewport);
    }
}

// The order matters: the controls can be looked up only once the interface exists, and the texts
// and heading font must be in the table before FillResults builds rows from them.
bool CResultsView::OpenResultsView()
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
    // Lowers a minimum that would exclude the opening distance: 30 becomes 22, while 10 stays as
    // it is.
    if (m_fDistanceMin > RESULTS_CAMERA_DISTANCE)
        m_fDistanceMin = RESULTS_CAMERA_DISTANCE;
    m_nViewMode = STATION_VIEW_ORBIT;
    ApplyViewport();

    FillResults(*this, m_Table, m_pTextList, m_pOutcome);

    if (g_pSoundCtl)
        g_pSoundCtl->SetOutside(1);
    // A training page is read over the patrol, not over its results.
    if (auto* page = dynamic_cast<CTutorial*>(CStation::GetTutorial()))
        page->Cover(true);
    return made;
}

// The height limits are applied here without waiting for the first DoUpdate. The view opens at 18,
// so with a submerged boat it is brought down to 0 at once.
void CResultsView::ShowResultsView()
{
    FollowBoatState();
    if (m_spCursor)
        ICmpsitr::SetCursor(m_spCursor.Get(), 1, 1, nullptr, nullptr, false);
    if (g_pMsgLog)
        g_pMsgLog->Show(false);
}

// Undoes OpenResultsView: the child goes while the interface beneath it still stands, the training
// page is uncovered again, and the station's own teardown comes last.
void CResultsView::DoDestroyInterface()
{
    CloseChildDialog();
    if (auto* page = dynamic_cast<CTutorial*>(CStation::GetTutorial()))
        page->Cover(false);
    CStation::DoDestroyInterface();
}

void CResultsView::CloseChildDialog()
{
    if (!m_pChildDialog)
        return;
    // The member is cleared before Close, so a call that comes back here during closing finds null
    // and returns, and the dialog is deleted once. From this point IsFromChildDialog also answers
    // false.
    IDialog* child = m_pChildDialog;
    m_pChildDialog = nullptr;
    child->Close();
    delete child;
}

// Works only on what it is passed and on the global world, so a screen needs no CResultsView to
// use it. The table and list are emptied before filling, so a second call replaces the rows
// instead of adding to them.
void CResultsView::FillResults(IDialog& dialog, CResultsTable& table, IListBox* list, ITxtOvly* outcomeText)
{
    char heading[RESULTS_ROW_LENGTH + 1];
    CKV2World* world = CKV2World::Get();
    const char* token = g_pStringTable ? g_pStringTable->GetText("RESULTS_HDG_RESULTS", false) : nullptr;
    std::snprintf(heading, sizeof heading, "%s %s", token ? token : "", world ? world->GetTitle() : "");
    dialog.SetOverlayText(OVLY_HEADING, heading);

    const CKV2Sim* app = Application();
    // The outcome is decided before the results are fetched and the game state is read, since the
    // rows and the outcome line are built from both. Without a CKV2Sim the forced outcome is
    // passed as 0.
    if (world)
        world->DecideOutcome(app ? app->m_nForcedOutcome : 0, false);
    CResults* results = world ? world->GetResults() : nullptr;
    if (!results)
        FatalError(-1, "pResults == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);

    table.Clear();
    if (list)
        list->Clear();
    SUnit* player = GetPlayerUnit();
    // Without a player unit the table is laid out from the Axis side.
    const int32_t side = player ? player->GetAlignment() : UNIT_ALIGN_AXIS;
    bool home = false;
    const bool allPrimary = table.AddObjectiveSection(*results, side, &home);
    table.AddLossSections(*results, side);
    table.ApplyTo(list);

    const int32_t state = CResultsTable::RaiseState(GetGameState(), allPrimary, home);
    // The state is stored and the results file written only when the state has changed, so filling
    // the table again without a raise writes nothing.
    if (state != GetGameState()) {
        SetGameState(state);
        // The front end reads the outcome the player was shown.
        if (world)
            world->WriteResultsFile();
    }
    char outcome[RESULTS_ROW_LENGTH + 1];
    bool favourable = false;
    // Uses the raised state, not the one the mission ended with, so the line agrees with what was
    // just stored.
    table.OutcomeText(state, outcome, sizeof outcome, &favourable);
    if (outcomeText) {
        outcomeText->SetText(outcome);
        outcomeText->SetColor(favourable ? table.m_cFavourable : table.m_cUnfavourable);
    }
}

// ---- per frame

void CResultsView::FollowBoatState()
{
    // Surfaced, the height range is 10 to 40; otherwise, also without a sub control, it is -20 to
    // 0. Only the limit nearest the water is enforced here: a view at -5 jumps to 10 when the boat
    // surfaces, and one at 18 drops to 0 when it dives.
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

void CResultsView::DoUpdate()
{
    CStation::DoUpdate();
    FollowBoatState();
    // The sound follows the camera, not the boat: 1 when the camera is below height 0, and 0 at
    // that height or above.
    if (g_pSoundCtl && m_pCamera)
        g_pSoundCtl->SetEnvironment(m_pCamera->GetWorldPosition().y < 0.0f ? 1 : 0);
}

// ---- the rows (the table builds them; the names stay the screen's)

void CResultsView::AddRow(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Variable arguments cannot be passed on through another "...", so they go to the table as a
    // va_list, which is started and ended here.
    m_Table.AddRowV(format, args);
    va_end(args);
}

void CResultsView::AddResultCell(int32_t column, bool achieved)
{
    m_Table.AddResultCell(column, achieved);
}

void CResultsView::AddSeparator()
{
    m_Table.AddSeparator();
}

int32_t CResultsView::GetAircraftKilled(
    const CResults& results, int32_t side, int32_t index, int32_t* textIndex)
{
    return CResultsTable::GetAircraftKilled(results, side, index, textIndex);
}

// ---- the camera keys

bool CResultsView::StartCameraMove(uint32_t key, bool shift)
{
    // A key press sets a rate, not a step; the movement lasts until StopCameraMove zeroes it.
    switch (key) {
    case KEY_UP:
    case KEY_DOWN: {
        // Up alone raises the view at 10, while with Shift it changes the distance at -20, which
        // draws the camera closer. Down reverses both.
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
        return false;
    }
}

bool CResultsView::StopCameraMove(uint32_t key)
{
    switch (key) {
    case KEY_UP:
    case KEY_DOWN:
        // The release is not told about Shift, so height and distance are both stopped. Otherwise,
        // letting go of Shift before the arrow would leave the distance running.
        m_fHeightRate = 0.0f;
        m_fDistanceRate = 0.0f;
        m_fYawRate = 0.0f;
        return true;
    case KEY_LEFT:
    case KEY_RIGHT:
        m_fYawRate = 0.0f;
        return true;
    default:
        return false;
    }
}
