/*
 * Runs the two career pages, one for naming a new career and one for opening or deleting an old
 * one. The constructor lists the career files, and DoCreateInterface shows them and fills the name
 * field. Picking an entry copies its name into that field, which OpenCareer reads on both pages
 * before it creates or loads the career and posts the next screen. Questions to the player are
 * answered later: the reply arrives in DoMessage with the code given to the dialog, and the action
 * is finished there.
 */
#include "shell/CCamMenu.h"
#include "shell/EEditorDD.h"
#include "shell/EEditorDDCampaign.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

#include "campaign/CCamDB.h"
#include "engine/PLog.h"
#include "engine/PUserTree.h"
#include "port/PortFile.h"
#include "port/PortPath.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"

namespace {

constexpr uint32_t KEY_DELETE = 211;
constexpr const char* CAMPAIGN_NAME = "atlantic";
// These codes come back as the parameter of a yes answer and tell DoMessage which question was
// asked, so they must differ.
constexpr int32_t REPLY_DELETE = 5;
constexpr int32_t REPLY_OVERWRITE = 6;

// True only for an existing file: a path that does not resolve, or a folder of that name, gives
// false.
bool FileThere(const std::string& path)
{
    std::string resolved;
    bool folder = false;
    return port::ResolvePath(path, resolved) && port::PathExists(resolved.c_str(), &folder) && !folder;
}

void RemoveFile(const std::string& path)
{
    std::string resolved;
    if (port::ResolvePath(path, resolved))
        std::remove(resolved.c_str());
}

} // namespace

CCamMenu::CCamMenu(const char* dsfName, bool isNew)
    : CKVWind(dsfName)
    , m_bNew(isNew)
{
    m_sStateName = isNew ? "CamNew" : "CamOld";
    // The database is global and is created by whichever page comes first; later pages share it.
    if (g_pCamDB == nullptr)
        g_pCamDB = new CCamDatabase();
    FillCareers();
}

bool CCamMenu::CareerFolder(std::string& out)
{
    return PUserTree::PreparePath(PUserTree::USER_DATA, "Save/Campaigns/", out);
}

// Clearing first means that a folder that cannot be prepared gives an empty list, not an old one.
void CCamMenu::FillCareers()
{
    m_Careers.Clear();
    std::string folder;
    PPath path;
    if (CareerFolder(folder) && path.Set(folder.c_str(), nullptr))
        m_Careers.AddFiles(path, "usr", true, true);
}

// The first free number: with Kampagne-1 and Kampagne-2 on disk it gives Kampagne-3. The search
// ends at 10000 even if that name is taken, and OpenCareer then asks before overwriting.
UString CCamMenu::DefaultCareerName()
{
    std::string folder;
    CareerFolder(folder);
    char name[64];
    for (int n = 1;; ++n) {
        std::snprintf(name, sizeof name, "Kampagne-%d", n);
        if (!FileThere(folder + name + ".usr") || n > 9999)
            break;
    }
    return UString(name);
}

// The pointer is the edit control's own text, so OpenCareer copies it into a string at once. A
// layout without the field counts as an empty name.
const char* CCamMenu::EnteredName() const
{
    auto* edit = dynamic_cast<IEdCntr*>(FindControl(ID_NAME));
    return edit != nullptr ? edit->GetText() : "";
}

void CCamMenu::ShowCareers()
{
    auto* list = dynamic_cast<IListBox*>(FindControl(ID_LIST));
    if (list == nullptr)
        return;
    list->SetColumn(m_Careers, 0);
    // Keeps the position within the list: with three careers, 5 becomes 2. An empty list gives -1
    // and then 0, so the second test must follow the first.
    int32_t position = m_nStateValue;
    if (position >= m_Careers.GetCount())
        position = m_Careers.GetCount() - 1;
    if (position < 0)
        position = 0;
    if (IControl* selected = FindControl(ID_SELECTED))
        selected->SetText(m_Careers.GetCount() > 0 ? m_Careers.GetString(position) : "");
    list->SetStateQuietly(position);
}

bool CCamMenu::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    LoadState(&m_nStateValue);
    auto* edit = dynamic_cast<IEdCntr*>(FindControl(ID_NAME));
    if (m_bNew) {
        SetControlState(ID_NEW_LAMP, 1);
        if (edit != nullptr) {
            edit->Enable(true);
            edit->SetText(DefaultCareerName().GetString());
        }
    } else {
        SetControlState(ID_OLD_LAMP, 1);
        if (edit != nullptr)
            edit->Enable(false);
        EnableControl(ID_LIST, true);
    }
    ShowCareers();
    // The old page starts on the first career, whatever position was loaded. DoControlChange is
    // called directly to fill the name field and m_sSelected, without which Open would find no
    // name; with no careers its range test makes it do nothing.
    if (!m_bNew) {
        if (auto* list = dynamic_cast<IListBox*>(FindControl(ID_LIST)))
            list->SetStateQuietly(0);
        m_nStateValue = 0;
        DoControlChange(ID_LIST);
    }
    return true;
}

void CCamMenu::SetState(int32_t value)
{
    CKVWind::SetState(value);
    if (auto* list = dynamic_cast<IListBox*>(FindControl(ID_LIST)))
        list->SetStateQuietly(value);
}

void CCamMenu::DoControlChange(int32_t controlId)
{
    if (controlId == ID_LIST) {
        auto* list = dynamic_cast<IListBox*>(FindControl(ID_LIST));
        // A missing list counts as -1, which fails the range test, so the last selection stays.
        const int32_t position = list != nullptr ? list->GetState() : -1;
        if (position >= 0 && position < m_Careers.GetCount()) {
            m_nStateValue = position;
            SaveState(position);
            m_sSelected = m_Careers.GetString(position);
            if (auto* edit = dynamic_cast<IEdCntr*>(FindControl(ID_NAME)))
                edit->SetText(m_sSelected.GetString());
            if (IControl* selected = FindControl(ID_SELECTED))
                selected->SetText(m_sSelected.GetString());
        }
        return;
    }
    CKVWind::DoControlChange(controlId);
}

void CCamMenu::DoControlActuate(int32_t controlId)
{
    switch (controlId) {
    // Actuating the list does the same as the open button.
    case ID_LIST:
    case ID_OPEN:
        OpenCareer(false);
        return;
    case ID_BACK:
        PostAction("CampaignMenu", this);
        return;
    case ID_NEW_TAB:
        PostAction("CampaignNew", this);
        return;
    case ID_OLD_TAB:
        PostAction("CampaignOld", this);
        return;
    default:
        CKVWind::DoControlActuate(controlId);
        return;
    }
}

// Called with overwrite false from the page, and with true once the player has agreed to replace a
// career. The second call reads the name field again, which is why the name is tested again before
// NewCareer even though the questions are skipped. An empty name does nothing.
void CCamMenu::OpenCareer(bool overwrite)
{
    const std::string name = EnteredName();
    if (name.empty() || g_pCamDB == nullptr)
        return;
    if (m_bNew) {
        // The name becomes the career's file: a bare name, or the player is
        // told and stays here.
        const bool bare = PUserTree::IsPlainFileName(name.c_str()) && name.find('"') == std::string::npos
            && name.find("..") == std::string::npos && name.size() < CAM_NAME_LENGTH;
        if (!overwrite) {
            if (!bare) {
                ShowErrorDialog(MSG_BAD_NAME, 0);
                return;
            }
            std::string folder;
            if (CareerFolder(folder) && FileThere(folder + name + ".usr")) {
                ShowYesNoDialog(MSG_OVERWRITE, REPLY_OVERWRITE);
                return;
            }
        }
        if (!bare || !g_pCamDB->NewCareer(name.c_str(), CAMPAIGN_NAME)) {
            ShowErrorDialog(MSG_BAD_NAME, MSG_BAD_NAME);
            return;
        }
    } else if (!g_pCamDB->LoadCareer(name.c_str())) {
        ShowErrorDialog(MSG_CANNOT_LOAD, MSG_CANNOT_LOAD);
        return;
    } else if (g_pCamDB->IsAdvancePending()) {
        // The front end was closed on the debriefing of this career's last
        // patrol: the career moves on from it now, once.
        const CampaignStep step = AdvanceCampaign();
        if (step.message >= 0)
            ShowErrorDialog(step.message, 0);
        if (step.screen != nullptr) {
            PostAction(step.screen, this);
            if (step.music >= 0)
                if (EEditorDD* app = GetShellApp())
                    app->PlayMusic(step.music);
        }
        return;
    }
    // Reached only when a career was created, or loaded with no advance pending. A new one goes to
    // the realism page first; an old one shows its block's text if there is any.
    g_pCamDB->SaveShellDat();
    UString text;
    if (m_bNew)
        PostAction("CampaignRealism", this);
    else if (g_pCamDB->GetBlockTextFile(text))
        PostAction("NewBlock", this);
    else
        PostAction("SetupMission", this);
}

void CCamMenu::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    // Testing m_bNew as well keeps a reply to the page that can have asked. The cast below also
    // depends on it: every menu built with isNew false must be a CCamOld.
    if (id == SHELL_MSG_ANSWER_YES && param == REPLY_OVERWRITE && m_bNew) {
        OpenCareer(true);
        return;
    }
    if (id == SHELL_MSG_ANSWER_YES && param == REPLY_DELETE && !m_bNew) {
        static_cast<CCamOld*>(this)->DeleteSelectedCareer();
        return;
    }
    CKVWind::DoMessage(source, id, param, extra);
}

void CCamOld::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    // Only asks; the deletion waits for the yes in DoMessage. The base class gets the key in
    // either case.
    if (key == KEY_DELETE && m_Careers.GetCount() > 0)
        ShowYesNoDialog(MSG_DELETE_CAREER, REPLY_DELETE);
    CKVWind::DoKeyUp(key, shift, ctrl);
}

void CCamOld::DeleteSelectedCareer()
{
    const int32_t position = m_nStateValue;
    if (position < 0 || position >= m_Careers.GetCount())
        return;
    // Copied, because the entry is removed from the list below while the name is needed for both
    // files.
    const std::string name = m_Careers.GetString(position);
    std::string folder;
    if (PUserTree::IsPlainFileName(name.c_str()) && CareerFolder(folder)
        && FileThere(folder + name + ".usr")) {
        // A career open in the database goes with its file.
        if (g_pCamDB != nullptr && g_pCamDB->IsOpen() && g_pCamDB->m_sCareerName == name.c_str())
            g_pCamDB->Close();
        RemoveFile(folder + name + ".usr");
        RemoveFile(folder + name + ".gam");
        if (auto* edit = dynamic_cast<IEdCntr*>(FindControl(ID_NAME)))
            edit->SetText("");
    }
    // The entry goes even when no file was found for it, so a career already gone from disk also
    // leaves the list.
    m_Careers.Remove(position);
    ShowCareers();
}
