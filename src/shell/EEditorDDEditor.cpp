// The scenario editor's commands on the front end's screens: the lists of
// scenario files by theatre, and the scenario they create or edit.
#include "engine/PLog.h"
#include "engine/UFileProfile.h"
#include "port/PortFile.h"
#include "shell/CClip.h"
#include "shell/CShellWorld.h"
#include "shell/EEditorDD.h"
#include "ui/IControl.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <string>
#include <strings.h>
#include <sys/stat.h>
#include <vector>

namespace {

const char* const c_aTheatres[] = { "Atlantic", "Pacific" };
const char CREATE_LAYOUT[] = "CreateNew.DSF";
const char EDIT_LAYOUT[] = "EditExisting.DSF";
const char CREATE_FAILED[] = "Unable to open scenario file in EEditorDD::DoControlActuate CN_OK";
const char EDIT_FAILED[] = "Unable to open scenario file in EEditorDD::DoControlActuate EE_OK";

// [DIALOG] ScenarioFolder of a layout in <home>\DSF; a layout without the
// key, or no layout, leaves the folder as it was.
void ReadScenarioFolder(const char* dsfName, std::string& folder)
{
    PPath layouts(g_pathHome);
    if (!layouts.ToSubFolder("DSF"))
        return;
    UFileProfile layout(layouts, dsfName);
    if (!layout.Open())
        return;
    char value[PROFILE_VALUE_LENGTH] = "";
    if (layout.GetString("DIALOG", "ScenarioFolder", value, "", sizeof(value)))
        folder = value;
    layout.Close();
}

// <home>\<scenario folder>\<theatre>; false when it is not there or the
// layout's folder would lead out of the home folder.
bool TheatreFolder(const std::string& scenarioFolder, int32_t theatre, PPath& out)
{
    out = g_pathHome;
    if (!scenarioFolder.empty() && !out.ToSubFolder(scenarioFolder.c_str()))
        return false;
    return out.ToSubFolder(c_aTheatres[theatre]);
}

// The theatre chosen in a selector: 0 Atlantic, 1 Pacific, -1 none.
int32_t ChosenTheatre(IControl* selector)
{
    if (selector == nullptr)
        return -1;
    const int32_t state = selector->GetState();
    return state >= 0 && state <= 1 ? state : -1;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

void EEditorDD::FillScenarioList(int32_t theatreControl, int32_t listControl, const char* dsfName)
{
    if (m_pScreen == nullptr)
        return;
    const int32_t theatre = ChosenTheatre(m_pScreen->FindControl(theatreControl));
    auto* list = dynamic_cast<IListBox*>(m_pScreen->FindControl(listControl));
    if (theatre < 0 || list == nullptr)
        return;

    std::string scenarioFolder;
    ReadScenarioFolder(dsfName, scenarioFolder);
    std::vector<std::string> names;
    PPath folder;
    if (TheatreFolder(scenarioFolder, theatre, folder)) {
        if (DIR* dir = ::opendir(folder.GetText())) {
            while (const dirent* entry = ::readdir(dir)) {
                const size_t len = std::strlen(entry->d_name);
                if (len > 4 && entry->d_name[0] != '.' && strcasecmp(entry->d_name + len - 4, ".sdf") == 0
                    && IsRegularFile(std::string(folder.GetText()) + entry->d_name))
                    names.emplace_back(entry->d_name, len - 4);
            }
            ::closedir(dir);
        }
    }
    std::sort(names.begin(), names.end());
    // A theatre without scenarios shows an empty list, not the last one's.
    list->Clear();
    for (const std::string& name : names)
        list->AddItem(name.c_str(), 0, -1);
    // Nothing is chosen in a list filled anew: the row chosen before would
    // name another theatre's scenario.
    list->SetStateQuietly(-1);
}

void EEditorDD::DoControlActuate(int32_t controlId)
{
    switch (controlId) {
    case 501:
        FillScenarioList(501, 502, CREATE_LAYOUT);
        break;
    case 601:
        FillScenarioList(601, 602, EDIT_LAYOUT);
        break;
    case 611:
        if (m_pScreen != nullptr) {
            auto* name = dynamic_cast<IEdCntr*>(m_pScreen->FindControl(611));
            IControl* keep = m_pScreen->FindControl(610);
            if (name != nullptr && keep != nullptr) {
                const char* text = name->GetText();
                keep->Enable(text != nullptr && text[0] != '\0');
            }
        }
        break;
    case 598:
    case 698:
        OpenEditorScenario(controlId == 598);
        break;
    default:
        break;
    }
}

UString EEditorDD::DefaultScenarioTitle(const struct tm& local)
{
    static const char* const months[]
        = { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    char title[64];
    std::snprintf(title, sizeof title, "Scenario %d%s%d %02d%02d", local.tm_year + 1900,
        months[std::clamp(local.tm_mon, 0, 11)], local.tm_mday, local.tm_hour, local.tm_min);
    return UString(title);
}

void EEditorDD::CloseEditorScenario()
{
    delete m_pEditorWorld;
    m_pEditorWorld = nullptr;
    m_EditorScenarioFolder = PPath(PPath::EmptyTag {});
    m_sEditorScenario = "";
    m_sEditorTitle = "";
}

bool EEditorDD::OpenEditorScenario(bool create)
{
    const char* failed = create ? CREATE_FAILED : EDIT_FAILED;
    // What can be refused before the load leaves the open scenario standing.
    IListBox* list = nullptr;
    int32_t theatre = -1;
    if (m_pScreen != nullptr) {
        theatre = ChosenTheatre(m_pScreen->FindControl(create ? 501 : 601));
        list = dynamic_cast<IListBox*>(m_pScreen->FindControl(create ? 502 : 602));
    }
    if (theatre < 0 || list == nullptr) {
        LogPrintf("%s: this screen has no theatre and scenario list\n", failed);
        return false;
    }
    const int32_t row = list->GetState();
    const char* name = row >= 0 && row < list->GetItemCount() ? list->GetItemText(row, 0) : nullptr;
    if (name == nullptr) {
        LogPrintf("%s: no scenario chosen\n", failed);
        return false;
    }
    // The name becomes a file name of the scenario folder, and nothing else.
    if (!CClip::IsBareName(name)) {
        LogPrintf("%s: \"%s\" is no scenario name\n", failed, name);
        return false;
    }
    const std::string scenarioName = name;

    // The scenario opens from the folder its list was filled from: the
    // create layout's for a new one, the edit layout's for an old one.
    // Reading the edit layout's over the create layout's would open another
    // file than the one chosen, or none, whenever the two folders differ.
    std::string scenarioFolder;
    ReadScenarioFolder(create ? CREATE_LAYOUT : EDIT_LAYOUT, scenarioFolder);
    PPath folder;
    // The file is named in full, so that a name with a dot of its own still
    // opens <name>.sdf.
    const std::string fileName = scenarioName + ".sdf";
    bool isFolder = false;
    if (!TheatreFolder(scenarioFolder, theatre, folder)
        || !port::PathExists((std::string(folder.GetText()) + fileName).c_str(), &isFolder) || isFolder) {
        LogPrintf("%s: %s%s is not there\n", failed, folder.GetText(), fileName.c_str());
        return false;
    }

    // A scenario file is the player's data: one that cannot be read is
    // refused with a log line, not fatal, and leaves no world behind.
    CloseEditorScenario();
    m_pEditorWorld = new CShellWorld();
    // A full load: every unit keeps the control its file gives it.
    if (!m_pEditorWorld->LoadScenario(folder.GetText(), fileName.c_str(), -1)) {
        LogPrintf("%s: %s%s\n", failed, folder.GetText(), fileName.c_str());
        CloseEditorScenario();
        return false;
    }
    m_EditorScenarioFolder = folder;
    m_sEditorScenario = scenarioName.c_str();

    const char* title = "";
    if (create) {
        if (auto* text = dynamic_cast<IEdCntr*>(m_pScreen->FindControl(511)))
            title = text->GetText();
    } else if (IControl* keep = m_pScreen->FindControl(610); keep != nullptr && keep->GetState() != 0) {
        if (auto* text = dynamic_cast<IEdCntr*>(m_pScreen->FindControl(611)))
            title = text->GetText();
    }
    if (title != nullptr && title[0] != '\0') {
        m_sEditorTitle = title;
    } else {
        const std::time_t now = std::time(nullptr);
        struct tm local
        {
        };
        localtime_r(&now, &local);
        m_sEditorTitle = DefaultScenarioTitle(local);
    }
    return true;
}
