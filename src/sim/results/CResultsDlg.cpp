// The results screen of a single-player mission.
#include "sim/results/CResultsDlg.h"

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
#include "sim/app/CKV2Sim.h"
#include "sim/app/SimDebugLines.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CResults.h"
#include "sim/msglog/CMsgLog.h"
#include "sim/results/CMultiResults.h"
#include "sim/sound/CSoundCtl.h"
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
    CAREER_QUIT_TEXT = 68,
};

// The career's quit question's strings.
enum : int32_t { CAREER_QUIT_SAVED = 0, CAREER_QUIT_ENDS = 1 };

// Results of a save request.
enum : int32_t {
    SAVE_DONE = CKV2Sim::SAVE_DONE,
    SAVE_EXISTS = CKV2Sim::SAVE_EXISTS,
    SAVE_INVALID = CKV2Sim::SAVE_INVALID,
    SAVE_NOT_WRITTEN = CKV2Sim::SAVE_NOT_WRITTEN,
};

CKV2Sim* Application()
{
    return dynamic_cast<CKV2Sim*>(g_pGame);
}

CNetSession* Session()
{
    return dynamic_cast<CNetSession*>(g_pNetwork);
}

} // namespace

CResultsDlg::CResultsDlg(RScene* scene, RViewport* viewport, RCamera* camera)
    : CResultsView("ResultsDlg.DSF", scene, viewport, camera)
{
    const CKV2Sim* app = Application();
    std::string folder;
    if (PUserTree::GetPath(PUserTree::USER_DATA,
            app && app->m_bCampaignScenario ? "Save/Campaigns/" : "Save/Games/", folder))
        m_SaveFolder.Set(folder.c_str(), nullptr);
}

CResultsDlg::~CResultsDlg() = default;

// ---- what the application hands over

void CResultsDlg::SetSaveName(const char* name)
{
    // Room for the whole name and its end.
    std::snprintf(m_sSaveName, sizeof m_sSaveName, "%.*s", SAVE_NAME_LENGTH, name ? name : "");
}

void CResultsDlg::SetSaveFolder(const char* folder)
{
    if (folder && folder[0])
        m_SaveFolder.Set(folder, nullptr);
}

void CResultsDlg::SetCareer(bool career)
{
    m_bCareer = career;
}

void CResultsDlg::MarkDone(bool done)
{
    ShowControl(CTRL_SAVE, !done);
    m_bDone = done;
}

// ---- the interface

bool CResultsDlg::DoCreateInterface()
{
    const bool made = OpenResultsView();
    CNetSession* session = Session();
    if (!g_bMultiplayer) {
        // The mission stands still behind the results, and the pause
        // dialog that stopping it opens would lie over them.
        SetBoatTimeCompression(0);
        if (g_pSubControl)
            g_pSubControl->ShowPauseDialog(false);
        const int32_t state = GetGameState();
        if (state >= 2 && state <= 5) {
            ShowControl(CTRL_CONTINUE, false);
            MarkDone(true);
        }
    } else if (session) {
        MarkDone(true);
        SUnit* player = GetPlayerUnit();
        const bool ended = (g_pSubControl && g_pSubControl->IsSuspended()) || session->IsGameOver();
        if (!player || player->GetIntegrity() <= 0.0f || ended)
            ShowControl(CTRL_CONTINUE, false);
    }
    ShowControl(CTRL_LEAVE, g_bMultiplayer);
    ShowResultsView();
    return made;
}

void CResultsDlg::FillDialog()
{
    FillResults(*this, m_Table, m_pTextList, m_pOutcome);
}

// ---- keys

bool CResultsDlg::DoKeyDown(uint32_t key, bool shift, bool ctrl)
{
    if (IsSwallowedKey(key))
        return true;
    if (StartCameraMove(key, shift))
        return true;
    return IDialog::DoKeyDown(key, shift, ctrl);
}

void CResultsDlg::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (IsSwallowedKey(key))
        return;
    if (!StopCameraMove(key))
        IDialog::DoKeyUp(key, shift, ctrl);
}

// ---- controls and commands

void CResultsDlg::DoControlActuate(int32_t controlId)
{
    DebugPrintf(7, "Control actuated: %d", (int)controlId);
    // A slip over the results is modal: what reaches here while it stands is
    // one of its own buttons passed down the handler stack, whose ids the
    // results use for theirs (the question's Cancel is the results' Quit).
    // The slip's buttons speak through their actions; taken as the results'
    // own, Cancel would put up the question again and delete the slip whose
    // button is still being pressed.
    if (m_pChildDialog != nullptr)
        return;
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    switch (controlId) {
    case CTRL_QUIT:
        if (!m_bDone && m_bCareer)
            OpenCareerQuit();
        else if (!m_bDone)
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
        else if (m_bCareer)
            SaveCareerPatrol();
        else
            OpenSaveDialog();
        return;
    case CTRL_LEAVE:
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
    // Enter and Esc while the captain types the name are the slip's OK and
    // Cancel, as they are when the name box does not hold the keys.
    if ((id == EDIT_MSG_ENTER || id == EDIT_MSG_ESCAPE) && m_pChildDialog != nullptr
        && source == reinterpret_cast<intptr_t>(m_pChildDialog->FindControl(SAVE_EDIT))) {
        IControl* key = m_pChildDialog->FindControl(id == EDIT_MSG_ENTER ? SAVE_OK : SAVE_CANCEL);
        if (key != nullptr && key->IsShown() && key->IsEnabled())
            key->Actuate();
        return;
    }
    if (id != HANDLER_MSG_ACTION || param == 0) {
        CStation::DoMessage(source, id, param, extra);
        return;
    }
    const char* command = reinterpret_cast<const char*>(param);
    const intptr_t self = reinterpret_cast<intptr_t>(this);
    if (IsChildCommand(command) && !IsFromChildDialog(source))
        return;
    if (std::strcmp(command, "ProceedQuit") == 0) {
        PostMessage(self, MSG_QUIT, 0);
    } else if (std::strcmp(command, "SaveQuit") == 0) {
        OpenSaveDialog();
    } else if (std::strcmp(command, "QuitMulti") == 0) {
        CloseChildDialog();
        PostMessage(self, MSG_MP_RESULTS, 0);
    } else if (std::strcmp(command, "ProceedSave") == 0) {
        ProceedSave(false);
    } else if (std::strcmp(command, "ProceedOverwrite") == 0) {
        ProceedSave(true);
    } else if (std::strcmp(command, "HappyFeeling") == 0) {
        MarkDone(true);
        CloseChildDialog();
    } else if (std::strcmp(command, "CancelQuit") == 0) {
        CloseChildDialog();
    } else {
        CStation::DoMessage(source, id, param, extra);
    }
}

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
    if (char* dot = std::strchr(base, '.'))
        *dot = '\0';
    char file[SAVE_NAME_LENGTH + 16];
    std::snprintf(file, sizeof file, "%s.gam", base);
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
    OpenChildDialog("Save.DSF", "Bad save dialog initialization");
    IDialog* child = m_pChildDialog;
    auto* edit = dynamic_cast<IEdCntr*>(child->FindControl(SAVE_EDIT));
    if (!edit)
        return;
    const char* start = m_sSaveName;
    if (!start[0] && g_pWorld)
        start = g_pWorld->m_szScenarioName;
    char proposed[SAVE_NAME_LENGTH + 4];
    ProposeSaveName(m_SaveFolder, start, proposed, sizeof proposed);
    SetSaveName(proposed);
    edit->SetOwnerData(m_sSaveName, (int32_t)sizeof m_sSaveName);
}

int32_t CResultsDlg::CareerQuitText(int32_t state)
{
    // Leaving a patrol broken off at sea saves it with the career (the
    // application does that on quitting); any other end is the patrol's last.
    const bool goesOn = state == GAME_OUTCOME_FAILED || state == GAME_OUTCOME_ENEMY_NEAR;
    return goesOn ? CAREER_QUIT_SAVED : CAREER_QUIT_ENDS;
}

void CResultsDlg::OpenCareerQuit()
{
    OpenChildDialog("QuitCareer.DSF", "Bad quit dialog initialization");
    const UStringList& strings = m_pChildDialog->GetStrings();
    const int32_t text = CareerQuitText(GetGameState());
    if (auto* overlay = dynamic_cast<ITxtOvly*>(m_pChildDialog->FindOverlay(CAREER_QUIT_TEXT)))
        if (text < strings.GetCount())
            overlay->SetText(strings.GetString(text));
}

void CResultsDlg::SaveCareerPatrol()
{
    OpenChildDialog("Save.DSF", "Bad save dialog initialization");
    IDialog* child = m_pChildDialog;
    // The name is the career's: the shell finds the patrol by it.
    if (auto* edit = dynamic_cast<IEdCntr*>(child->FindControl(SAVE_EDIT))) {
        edit->SetOwnerData(m_sSaveName, (int32_t)sizeof m_sSaveName);
        child->EnableControl(SAVE_EDIT, false);
    }
    int32_t result = SAVE_INVALID;
    if (m_sSaveName[0] != '\0')
        IHandler::DoMessage(
            reinterpret_cast<intptr_t>(&result), MSG_SAVE_OVER, reinterpret_cast<intptr_t>(m_sSaveName), 0);
    ShowSaveAnswer(result);
}

void CResultsDlg::ProceedSave(bool overwrite)
{
    if (!m_pChildDialog)
        FatalError(-1, "m_pDialog == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (!overwrite && m_sSaveName[0] == '\0')
        return;
    // Sent down the stack to the application, which answers in result.
    int32_t result = SAVE_INVALID;
    IHandler::DoMessage(reinterpret_cast<intptr_t>(&result), overwrite ? MSG_SAVE_OVER : MSG_SAVE,
        reinterpret_cast<intptr_t>(m_sSaveName), 0);
    // Writing over a saved game answers as a save does, unless the disk
    // refused it: the player must know the patrol is not saved.
    ShowSaveAnswer(overwrite && result != SAVE_NOT_WRITTEN ? SAVE_DONE : result);
}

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
        dialog->EnableControl(SAVE_EDIT, false);
        ok->SetAction("ProceedOverwrite");
        break;
    case SAVE_DONE:
        prompt->SetText(m_Table.Text(RESULTS_TEXT_SAVED));
        dialog->EnableControl(SAVE_EDIT, false);
        // OK alone closes the slip: it moves to the middle of the pair it
        // stood in with Cancel, under the centred answer.
        if (IControl* cancel = dialog->FindControl(SAVE_CANCEL); cancel != nullptr && cancel->IsShown()) {
            const int32_t middle = (ok->GetLeft() + cancel->GetRight()) / 2;
            ok->MoveTo(UPoint { middle - ok->GetWidth() / 2, ok->GetTop() });
        }
        dialog->ShowControl(SAVE_CANCEL, false);
        ok->SetAction("HappyFeeling");
        break;
    case SAVE_NOT_WRITTEN:
        // The name stays as typed: the player may make room and try again,
        // or quit with the patrol unsaved, as the quit question says.
        prompt->SetText(m_Table.Text(RESULTS_TEXT_SAVE_NOT_WRITTEN));
        break;
    default:
        prompt->SetText(m_Table.Text(RESULTS_TEXT_SAVE_INVALID));
        break;
    }
}

// ---- the module factory

namespace {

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
