/*
 * Lets the player pick a mission and prepares its start. GetMode decides from the shell's flags
 * whether the list holds campaign patrols, new scenarios or saved games, or whether a random
 * mission is generated, and many methods branch on it. ListScenarios and FillList fill the list,
 * selection changes end up in m_nSelected, and StartMission turns that row into a scenario path or
 * a saved game's name, writes Shell.dat and posts the action that starts the mission. Questions
 * put to the player are answered later through DoMessage, which carries on the interrupted step.
 */
#include "shell/CClip.h"

#include "campaign/CCamDB.h"
#include "campaign/CScenProcess.h"
#include "shell/EEditorDDCampaign.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PUserTree.h"
#include "engine/UFileProfile.h"
#include "engine/UObjectStore.h"
#include "port/PortFile.h"
#include "port/PortPath.h"
#include "render/BImage.h"
#include "shell/CClipGen.h"
#include "shell/EEditorDD.h"
#include "sim/game/CKV2World.h"
#include "ui/ICmpsitr.h"
#include "ui/IControl.h"
#include "ui/IImgOvly.h"
#include "ui/IInterfaceArt.h"
#include "ui/IListBox.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Where a saved game keeps the name of its scenario file. A saved game is an
// object store whose world record follows the store's header: the world's
// tag, then the world block, where the scenario's name follows the world's
// flags and settings (six 32-bit fields) and its origin (nine doubles).
constexpr size_t SAVED_WORLD_OFFSET = sizeof(UObjStoreHeader);
// The scenario's name starts 96 bytes after the tag: 6 * 4 = 24 for the flags and settings and 9 *
// 8 = 72 for the origin. A change to the world block's layout has to be followed here.
constexpr size_t SAVED_SCENARIO_OFFSET = SAVED_WORLD_OFFSET + WORLD_SAVE_TAG_LENGTH + 6 * 4 + 9 * 8;
constexpr size_t SAVED_SCENARIO_LENGTH = 32;
constexpr int32_t TITLE_LENGTH = 128;
// The picture of the briefing screens, by its id in the layouts.
constexpr int32_t PICTURE_ID = 7400;
const char BLANK_PICTURE[] = "32LrBlank";

// The result ends in '/', so callers append a file name directly. An empty home path gives a
// relative folder such as "Scenarios/".
std::string HomeSubFolder(const char* name)
{
    std::string path = g_pathHome.GetText();
    if (!path.empty() && path.back() != '/' && path.back() != '\\')
        path += '/';
    return path + name + "/";
}

} // namespace

// The last list position is kept in the shell application, because this object goes away with its
// screen. The destructor writes it back.
CClip::CClip(const char* dsfName)
    : CKVWind(dsfName)
{
    m_pApp = GetShellApp();
    if (m_pApp != nullptr)
        m_nSelected = m_pApp->m_nListPosition;
    m_nStateValue = m_nSelected;
}

CClip::~CClip()
{
    // The position is stored only while the application seen at construction is still the current
    // one; otherwise the pointer may be stale.
    if (m_pApp != nullptr && m_pApp == GetShellApp())
        m_pApp->m_nListPosition = m_nSelected;
}

// List entries become parts of paths, so each is checked here before it is joined to a folder. Any
// ".." is refused, even inside a name such as "a..b", and so is a quotation mark, which
// SaveShellDat does not accept in a path either.
bool CClip::IsBareName(const char* name)
{
    if (!PUserTree::IsPlainFileName(name))
        return false;
    return std::strchr(name, '"') == nullptr && std::strstr(name, "..") == nullptr;
}

// The order of the tests is the precedence: the generator flag wins over the campaign flag, and
// that over the new scenario flag. Saved games are what remains, also when there is no shell
// application.
CClip::Mode CClip::GetMode() const
{
    if (g_bScenarioGenerator)
        return MODE_GENERATOR;
    if (m_pApp != nullptr && m_pApp->m_bCampaign)
        return MODE_CAMPAIGN;
    if (m_pApp != nullptr && m_pApp->m_bNewScenario)
        return MODE_NEW;
    return MODE_SAVED;
}

IListBox* CClip::GetList() const
{
    return dynamic_cast<IListBox*>(FindControl(ID_LIST));
}

// The title in the shell's language is tried first, then the English one, then the file name
// itself, so the list has something to show even for a scenario that cannot be opened.
UString CClip::ReadScenarioTitle(const char* folder, const char* name)
{
    PPath path;
    std::string file = std::string(name) + ".sdf";
    if (!path.Set(folder, nullptr))
        return UString(name);
    UFileProfile profile(path, file.c_str());
    if (!profile.Open())
        return UString(name);
    char key[64];
    std::snprintf(key, sizeof key, "Title%s", GetShellLanguage());
    char title[TITLE_LENGTH];
    if (!profile.GetString("SCENARIO", key, title, "", sizeof title) || title[0] == '\0')
        if (!profile.GetString("SCENARIO", "TitleEnglish", title, "", sizeof title) || title[0] == '\0')
            std::snprintf(title, sizeof title, "%s", name);
    profile.Close();
    return UString(title);
}

bool CClip::SavedGamesFolder(std::string& path)
{
    return PUserTree::PreparePath(PUserTree::USER_DATA, "Save/Games/", path);
}

// Gives the scenario's name without its extension, or false when the file is too short, lacks the
// world tag or holds an unusable name. The output is written only on success.
bool CClip::ReadSavedScenario(const char* path, UString& name)
{
    std::string bytes;
    bool tooLarge = false;
    // Only the header matters; a saved game is far larger.
    if (!port::ReadWholeFile(path, bytes, 64u << 20, &tooLarge)
        || bytes.size() < SAVED_SCENARIO_OFFSET + SAVED_SCENARIO_LENGTH
        || bytes.compare(SAVED_WORLD_OFFSET, WORLD_SAVE_TAG_LENGTH, WORLD_SAVE_TAG) != 0)
        return false;
    // The stored field may fill all 32 bytes without a terminator, so the copy has one byte more
    // for it.
    char field[SAVED_SCENARIO_LENGTH + 1];
    std::memcpy(field, bytes.data() + SAVED_SCENARIO_OFFSET, SAVED_SCENARIO_LENGTH);
    field[SAVED_SCENARIO_LENGTH] = '\0';
    if (char* dot = std::strrchr(field, '.'))
        *dot = '\0';
    // "Random" is refused because it names no file in the Scenarios folder; the random mission is
    // written to the player's own tree.
    if (!IsBareName(field) || strcasecmp(field, "Random") == 0)
        return false;
    name = field;
    return true;
}

// Rebuilds m_DisplayList, the text shown, and m_FileList, the file names without folder. Outside
// campaign mode a row of one must match the same row of the other. In campaign mode m_FileList
// stays empty and rows are mapped to the career's history instead.
void CClip::ListScenarios()
{
    m_DisplayList.Clear();
    m_FileList.Clear();
    switch (GetMode()) {
    case MODE_CAMPAIGN:
        // The career's patrols, the newest first.
        if (g_pCamDB != nullptr)
            for (int i = g_pCamDB->GetHistoryCount() - 1; i >= 0; --i) {
                UString title;
                g_pCamDB->ReadScenarioTitle(i, title);
                m_DisplayList.Add(title.GetString());
            }
        return;
    case MODE_GENERATOR:
        // The generator has no list.
        return;
    case MODE_NEW: {
        const std::string folder = HomeSubFolder("Scenarios");
        PPath path;
        if (path.Set(folder.c_str(), nullptr))
            m_FileList.AddFiles(path, "sdf", true, true);
        for (int i = 0; i < m_FileList.GetCount(); ++i) {
            const char* name = m_FileList.GetString(i);
            // A name that fails the check is shown as it stands, and its file is not opened for a
            // title.
            m_DisplayList.Add(IsBareName(name) ? ReadScenarioTitle(folder.c_str(), name).GetString() : name);
        }
        break;
    }
    case MODE_SAVED: {
        std::string folder;
        PPath path;
        if (SavedGamesFolder(folder) && path.Set(folder.c_str(), nullptr))
            m_FileList.AddFiles(path, "gam", true, true);
        m_DisplayList = m_FileList;
        break;
    }
    }
    // Sorting by title moves the rows, so the file names have to move along: the list's position
    // is later used as an index into m_FileList.
    m_DisplayList.SortWith(0, m_FileList);
}

bool CClip::GetSelectedScenario(UString& name)
{
    if (GetMode() == MODE_CAMPAIGN) {
        if (g_pCamDB == nullptr)
            return false;
        // The list shows the newest patrol first, the history the oldest first. With 5 entries row
        // 0 is entry 4 and row 4 is entry 0; a row beyond the history falls back to entry 0.
        int index = g_pCamDB->GetHistoryCount() - m_nSelected - 1;
        if (index < 0)
            index = 0;
        return g_pCamDB->GetScenarioFile(index, name);
    }
    if (GetMode() == MODE_GENERATOR)
        return false;
    IListBox* list = GetList();
    if (list == nullptr)
        return false;
    const int32_t position = list->GetState();
    if (position < 0 || position >= m_FileList.GetCount())
        return false;
    // The row is read from the control itself, and m_nSelected is brought into line with it as a
    // side effect.
    m_nSelected = position;
    const char* file = m_FileList.GetString(position);
    if (!IsBareName(file))
        return false;
    if (GetMode() == MODE_NEW) {
        name = file;
        return true;
    }
    std::string path;
    if (!SavedGamesFolder(path))
        return false;
    path += file;
    path += ".gam";
    return ReadSavedScenario(path.c_str(), name);
}

// Sets the path without the ".sdf" extension, which StartMission adds when it looks for the file.
// An unusable name leaves the previous path in place.
void CClip::SetScenarioPathFor(const UString& name)
{
    if (m_pApp == nullptr || !IsBareName(name.GetString()))
        return;
    std::string path;
    if (GetMode() == MODE_CAMPAIGN)
        path = HomeSubFolder("CampaignFiles");
    else if (strcasecmp(name.GetString(), "Random") == 0) {
        // The random mission is written into the player's own tree.
        if (!PUserTree::GetPath(PUserTree::USER_DATA, RANDOM_MISSION_FILE, path))
            return;
        m_pApp->SetScenarioPath(UString(path.substr(0, path.rfind('.')).c_str()));
        return;
    } else
        path = HomeSubFolder("Scenarios");
    path += name.GetString();
    m_pApp->SetScenarioPath(UString(path.c_str()));
}

// Swaps the briefing picture for the blank one or back, and disables the briefing, area and boat
// controls while it is blank. Campaign mode keeps its picture and controls and only has both blank
// switches set to 0.
void CClip::SetBlankPicture(bool blank)
{
    const bool campaign = GetMode() == MODE_CAMPAIGN;
    auto* picture = dynamic_cast<IImgOvly*>(FindOverlay(PICTURE_ID));
    if (!campaign && picture != nullptr && blank != m_bBlankPicture) {
        // The layout's own picture is remembered before the first swap; afterwards the overlay
        // holds the blank one and the name could no longer be read from it.
        if (m_sPictureName.IsEmpty() && picture->m_spImage) {
            std::string own = picture->m_spImage->m_sName;
            m_sPictureName = own.substr(0, own.rfind('.')).c_str();
        }
        const char* shown = blank ? BLANK_PICTURE : m_sPictureName.GetString();
        if (shown[0] != '\0')
            if (BImage* image = LoadInterfaceImage(shown, INTERFACE, 0)) {
                picture->SetImage(image);
                if (g_pCmpsitr != nullptr)
                    g_pCmpsitr->InvalidateOverlay(picture);
            }
        for (int32_t id : { ID_BRIEFING, ID_BRIEFING_LABEL, ID_AREA, ID_AREA_LABEL, ID_BOAT, ID_BOAT_LABEL })
            EnableControl(id, !blank);
    }
    if (!campaign)
        m_bBlankPicture = blank;
    SetControlState(ID_BLANK_A, campaign ? 0 : m_bBlankPicture);
    SetControlState(ID_BLANK_B, campaign ? 0 : m_bBlankPicture);
}

// Writes three lines ended by CR LF: the career's name, the scenario path and "true" or "false"
// for a campaign. For a single mission the first line is empty but still present, so the path
// stays on the second.
bool CClip::SaveShellDat()
{
    if (m_pApp == nullptr)
        return false;
    // The player name is the career's; a single mission has none.
    std::string text = m_pApp->m_bCampaign && g_pCamDB != nullptr ? g_pCamDB->m_sCareerName.GetString() : "";
    text += "\r\n";
    text += m_pApp->m_sScenarioPath.GetString();
    text += m_pApp->m_bCampaign ? "\r\ntrue\r\n" : "\r\nfalse\r\n";
    if (std::strchr(m_pApp->m_sScenarioPath.GetString(), '"') != nullptr)
        return false;
    if (!PUserTree::WriteFile(PUserTree::USER_DATA, "Shell/Shell.dat", text.data(), text.size())) {
        LogPrintf("CClip: Shell.dat could not be written\n");
        return false;
    }
    return true;
}

// Runs a scenario marked Preprocess=TRUE through CScenProcess1 and points the scenario path at the
// result. It must come after SetScenarioPathFor, which would overwrite that path, and needs m_pApp
// to be set. On failure the path of the unprocessed scenario stays.
void CClip::PreprocessSelectedScenario()
{
    if (m_nSelected < 0 || m_nSelected >= m_FileList.GetCount())
        return;
    const std::string folder = HomeSubFolder("Scenarios");
    PPath path;
    if (!path.Set(folder.c_str(), nullptr))
        return;
    const std::string file = std::string(m_FileList.GetString(m_nSelected)) + ".sdf";
    UFileProfile profile(path, file.c_str());
    if (!profile.Open())
        return;
    char value[16];
    profile.GetString("SCENARIO", "Preprocess", value, "FALSE", sizeof value);
    profile.Close();
    if (strcasecmp(value, "TRUE") != 0)
        return;
    std::string output;
    PPath outputFolder, templates;
    if (!PUserTree::PreparePath(PUserTree::USER_DATA, "Sim/Scenarios/", output)
        || !outputFolder.Set(output.c_str(), nullptr))
        return;
    templates.Set(HomeSubFolder("CampaignFiles/Templates").c_str(), nullptr);
    CScenProcess1 process(path, file.c_str(), templates, "Temp.sdf", &outputFolder);
    if (process.Process())
        m_pApp->SetScenarioPath(UString((output + "Temp").c_str()));
    else
        LogPrintf("CClip: %s could not be prepared; played as it is\n", file.c_str());
}

// The reason goes only to the log; the player sees the same general message each time.
void CClip::RefuseStart(const char* why)
{
    LogPrintf("CClip: the mission is not started: %s\n", why);
    ShowErrorDialog(MSG_CANNOT_START, 0);
}

void CClip::LeaveForBriefing()
{
    if (GetMode() == MODE_CAMPAIGN || GetMode() == MODE_GENERATOR)
        return;
    SetBlankPicture(true);
    if (m_bBlankPicture)
        PostAction("ScenarioBriefing", this);
}

// In the generator and new scenario modes the scenario path must be set before SaveShellDat, which
// writes it out, and the action is posted only once the file is written. Any failure on the way
// leaves the player on this screen.
void CClip::StartMission()
{
    if (m_pApp == nullptr)
        return;
    switch (GetMode()) {
    case MODE_GENERATOR: {
        std::string path;
        if (!GenerateRandomMission()
            || !PUserTree::GetPath(PUserTree::USER_DATA, RANDOM_MISSION_FILE, path)) {
            RefuseStart("no random mission was written");
            return;
        }
        m_pApp->SetScenarioPath(UString(path.substr(0, path.rfind('.')).c_str()));
        if (!SaveShellDat()) {
            RefuseStart("Shell.dat could not be written");
            return;
        }
        PostAction("BeginMission", this);
        return;
    }
    case MODE_NEW: {
        if (m_nSelected < 0 || m_nSelected >= m_FileList.GetCount())
            return;
        const char* name = m_FileList.GetString(m_nSelected);
        if (!IsBareName(name)) {
            RefuseStart("the scenario's name is not a plain file name");
            return;
        }
        SetScenarioPathFor(UString(name));
        PreprocessSelectedScenario();
        // The sim is started only with a mission it can open.
        PPath folder;
        std::string resolved;
        if (!port::ResolvePath(std::string(m_pApp->m_sScenarioPath.GetString()) + ".sdf", resolved)) {
            RefuseStart("the scenario file cannot be found");
            return;
        }
        if (!SaveShellDat()) {
            RefuseStart("Shell.dat could not be written");
            return;
        }
        PostAction("BeginMission", this);
        return;
    }
    case MODE_SAVED: {
        if (m_nSelected < 0 || m_nSelected >= m_FileList.GetCount())
            return;
        const char* name = m_FileList.GetString(m_nSelected);
        if (name[0] == '\0')
            return;
        if (!IsBareName(name)) {
            RefuseStart("the saved game's name is not a plain file name");
            return;
        }
        // A saved game is passed on by its bare name, without folder or extension, and starts
        // through ReloadMission instead of BeginMission.
        m_pApp->m_sSavedGame = name;
        if (!SaveShellDat()) {
            RefuseStart("Shell.dat could not be written");
            return;
        }
        PostAction("ReloadMission", this);
        return;
    }
    case MODE_CAMPAIGN:
        StartCampaignMission();
        return;
    }
}

void CClip::StartCampaignMission()
{
    if (g_pCamDB == nullptr || !g_pCamDB->IsOpen()) {
        RefuseStart("no career is open");
        return;
    }
    SaveShellDat();
    const int32_t count = g_pCamDB->GetHistoryCount();
    // Row 0 is the newest patrol. Choosing an older one clears the saved game of every history
    // entry, since those games belong to a course of the career that is being replayed.
    if (m_nSelected > 0)
        for (CCamHistoryEntry& entry : g_pCamDB->m_aHistory)
            entry.SetSavedGame(nullptr);
    g_pCamDB->SetCurrentIndex(count - m_nSelected - 1);
    CCamHistoryEntry* entry = g_pCamDB->GetEntry(g_pCamDB->GetScenariosCompleted());
    if (entry != nullptr && entry->HasSavedGame()) {
        // Nothing starts yet: the answer arrives in DoMessage, where yes reloads the saved game
        // and no begins the mission afresh.
        ShowYesNoDialog(MSG_REPLAY_SAVED, REPLY_REPLAY);
        return;
    }
    BeginCampaignMission();
}

// Callers have to make sure that g_pCamDB is set. The mission is built first, so a failed build
// does not mark the patrol as being at sea.
void CClip::BeginCampaignMission()
{
    // A mission that cannot be built is not started: the player stays here.
    if (!g_pCamDB->BuildCampaignMission()) {
        RefuseStart("the campaign mission could not be built");
        return;
    }
    if (!SendPatrolToSea())
        return;
    PostAction("BeginMission", this);
}

// Falls back to a fresh mission when the last entry has no saved game after all.
void CClip::ReloadCampaignGame()
{
    CCamHistoryEntry* last = g_pCamDB != nullptr ? g_pCamDB->GetLastEntry() : nullptr;
    if (last != nullptr && last->HasSavedGame()) {
        m_pApp->m_sSavedGame = last->m_szSavedGame;
        if (!SendPatrolToSea())
            return;
        PostAction("ReloadMission", this);
        return;
    }
    BeginCampaignMission();
}

// On false the player has already been told, so callers simply return.
bool CClip::SendPatrolToSea()
{
    // The career on disk knows the patrol is out before the sim starts, so
    // that what comes back is scored into it once.
    if (g_pCamDB->SendToSea())
        return true;
    LogPrintf("CClip: the mission is not started: the career could not be written\n");
    ShowErrorDialog(MSG_CAREER_NOT_SAVED, 0);
    return false;
}

void CClip::OnSelection(int32_t position)
{
    m_nSelected = position;
}

void CClip::DoControlState(int32_t controlId, int32_t state)
{
    if (controlId == ID_LIST) {
        // A list being filled or taken down moves its selection by itself;
        // that is not the player's choice.
        if (!m_bQuietList)
            OnSelection(state);
        return;
    }
    CKVWind::DoControlState(controlId, state);
}

// The remembered position is applied only after the list is built, because FillList limits it to
// the rows that exist.
bool CClip::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    if (GetMode() != MODE_GENERATOR) {
        SetControlState(ID_GENERATOR, 0);
        ListScenarios();
        FillList(m_nSelected);
    }
    if (GetMode() != MODE_CAMPAIGN)
        if (IControl* setup = FindControl(ID_SETUP))
            setup->SetText("");
    return true;
}

// Limits the position to the rows present: after the last of 5 rows is deleted, position 4 becomes
// 3. An empty list gives -1 and then 0, so m_nSelected can be 0 with no row behind it; its users
// compare it with the list's count.
void CClip::FillList(int32_t position)
{
    if (position >= m_DisplayList.GetCount())
        position = m_DisplayList.GetCount() - 1;
    if (position < 0)
        position = 0;
    if (IListBox* list = GetList()) {
        m_bQuietList = true;
        list->SetColumn(m_DisplayList, 0);
        list->Enable(true);
        list->SetStateQuietly(position);
        m_bQuietList = false;
    }
    m_nSelected = position;
    // Changes made while filling were ignored through m_bQuietList, so the final position is
    // reported once here, after the flag is cleared.
    DoControlState(ID_LIST, position);
}

void CClip::DoDestroyInterface()
{
    // Set before the controls go, so that a list being taken down cannot change m_nSelected, which
    // the destructor still has to store.
    m_bQuietList = true;
    CKVWind::DoDestroyInterface();
}

// Stops at either end instead of wrapping round: a step of -1 from row 0 stays at row 0. The
// control is moved quietly, so the selection is reported by hand.
void CClip::MoveSelection(int32_t step)
{
    IListBox* list = GetList();
    if (list == nullptr || m_DisplayList.GetCount() == 0)
        return;
    int32_t position = list->GetState() + step;
    if (position < 0)
        position = 0;
    if (position >= m_DisplayList.GetCount())
        position = m_DisplayList.GetCount() - 1;
    list->SetStateQuietly(position);
    DoControlState(ID_LIST, position);
}

void CClip::DoControlActuate(int32_t controlId)
{
    const bool campaign = GetMode() == MODE_CAMPAIGN;
    switch (controlId) {
    case ID_BRIEFING:
        PostAction(GetMode() == MODE_GENERATOR ? "ScenarioGen" : "ScenarioBriefing", this);
        return;
    case ID_UP:
        MoveSelection(-1);
        return;
    case ID_DOWN:
        MoveSelection(1);
        return;
    case ID_START:
    // Activating a row in the list does the same as the Start button.
    case ID_LIST:
        StartMission();
        return;
    case ID_BACK:
        PostAction(campaign ? "SetupMission" : "ScenarioMenu", this);
        return;
    case ID_AREA:
        PostAction("ScenarioArea", this);
        return;
    case ID_BOAT:
        PostAction("ScenarioSub", this);
        return;
    case ID_SETUP:
        if (campaign)
            PostAction("SetupMission", this);
        return;
    default:
        CKVWind::DoControlActuate(controlId);
        return;
    }
}

void CClip::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    // The key only asks; the file is deleted when DoMessage receives yes. The key is still passed
    // on to the base class.
    if (key == DELETE_KEY && GetMode() == MODE_SAVED && m_FileList.GetCount() > 0)
        ShowYesNoDialog(MSG_DELETE_SAVED, REPLY_DELETE);
    CKVWind::DoKeyUp(key, shift, ctrl);
}

void CClip::DeleteSelectedSavedGame()
{
    if (m_nSelected < 0 || m_nSelected >= m_FileList.GetCount())
        return;
    const char* name = m_FileList.GetString(m_nSelected);
    std::string path;
    if (IsBareName(name) && SavedGamesFolder(path)) {
        path += name;
        path += ".gam";
        std::string resolved;
        if (port::ResolvePath(path, resolved))
            std::remove(resolved.c_str());
    }
    // The list is read again from disk whether or not a file was removed. Keeping the same
    // position selects the game that followed the deleted one, or the new last row.
    ListScenarios();
    FillList(m_nSelected);
}

void CClip::DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t extra)
{
    // The reply value tells which question was answered. Here no is an answer with an effect of
    // its own, whereas a no to the deletion below just ends the matter.
    if ((id == SHELL_MSG_ANSWER_YES || id == SHELL_MSG_ANSWER_NO) && param == REPLY_REPLAY
        && GetMode() == MODE_CAMPAIGN && m_pApp != nullptr && g_pCamDB != nullptr) {
        LogPrintf(id == SHELL_MSG_ANSWER_YES ? "Error dialog ok!\n" : "Error dialog cancel\n");
        if (id == SHELL_MSG_ANSWER_YES)
            ReloadCampaignGame();
        else
            BeginCampaignMission();
        return;
    }
    if (id == SHELL_MSG_ANSWER_YES && param == REPLY_DELETE) {
        LogPrintf("Error dialog ok!\n");
        DeleteSelectedSavedGame();
        return;
    }
    if (id == SHELL_MSG_ANSWER_NO && param == REPLY_DELETE) {
        LogPrintf("Error dialog cancel\n");
        return;
    }
    CKVWind::DoMessage(source, id, param, extra);
}
