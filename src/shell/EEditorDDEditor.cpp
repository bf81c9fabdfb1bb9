// The scenario editor's commands on the front end's screens: the lists of
// scenario files by theatre.
#include "engine/PLog.h"
#include "engine/PUserTree.h"
#include "engine/UFileProfile.h"
#include "port/PortFile.h"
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
#include <vector>

namespace {

const char* const c_aTheatres[] = { "Atlantic", "Pacific" };

} // namespace

void EEditorDD::FillScenarioList(int32_t theatreControl, int32_t listControl, const char* dsfName)
{
    if (m_pScreen == nullptr)
        return;
    IControl* theatre = m_pScreen->FindControl(theatreControl);
    auto* list = dynamic_cast<IListBox*>(m_pScreen->FindControl(listControl));
    if (theatre == nullptr || list == nullptr)
        return;
    const int32_t selection = theatre->GetState();
    if (selection < 0 || selection > 1)
        return;

    char scenarioFolder[PROFILE_VALUE_LENGTH] = "";
    PPath layouts(g_pathHome);
    layouts.ToSubFolder("DSF");
    UFileProfile layout(layouts, dsfName);
    if (layout.Open()) {
        layout.GetString("DIALOG", "ScenarioFolder", scenarioFolder, "", sizeof(scenarioFolder));
        layout.Close();
    }
    PPath folder(g_pathHome);
    if (scenarioFolder[0] != '\0')
        folder.ToSubFolder(scenarioFolder);
    folder.ToSubFolder(c_aTheatres[selection]);

    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.GetText())) {
        while (const dirent* entry = ::readdir(dir)) {
            const size_t len = std::strlen(entry->d_name);
            if (len > 4 && entry->d_name[0] != '.' && strcasecmp(entry->d_name + len - 4, ".sdf") == 0)
                names.emplace_back(entry->d_name, len - 4);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    list->Clear();
    for (const std::string& name : names)
        list->AddItem(name.c_str(), 0, -1);
}

void EEditorDD::DoControlActuate(int32_t controlId)
{
    switch (controlId) {
    case 501:
        FillScenarioList(501, 502, "CreateNew.DSF");
        break;
    case 601:
        FillScenarioList(601, 602, "EditExisting.DSF");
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

bool EEditorDD::OpenEditorScenario(bool create)
{
    if (m_pScreen == nullptr)
        return false;
    const int32_t theatreControl = create ? 501 : 601;
    const int32_t listControl = create ? 502 : 602;
    IControl* theatre = m_pScreen->FindControl(theatreControl);
    auto* list = dynamic_cast<IListBox*>(m_pScreen->FindControl(listControl));
    if (theatre == nullptr || list == nullptr)
        return false;
    const int32_t selection = theatre->GetState();
    const int32_t row = list->GetState();
    if (selection < 0 || selection > 1 || row < 0 || row >= list->GetItemCount())
        return false;
    const char* name = list->GetItemText(row, 0);
    if (name == nullptr || !PUserTree::IsPlainFileName(name))
        return false;

    // Creating reads the folder of both layouts, the later one winning, as
    // editing reads its own.
    char scenarioFolder[PROFILE_VALUE_LENGTH] = "";
    PPath layouts(g_pathHome);
    layouts.ToSubFolder("DSF");
    for (const char* dsf : { "CreateNew.DSF", "EditExisting.DSF" }) {
        if (create || std::strcmp(dsf, "EditExisting.DSF") == 0) {
            UFileProfile layout(layouts, dsf);
            if (layout.Open()) {
                layout.GetString(
                    "DIALOG", "ScenarioFolder", scenarioFolder, scenarioFolder, sizeof(scenarioFolder));
                layout.Close();
            }
        }
    }
    PPath folder(g_pathHome);
    if (scenarioFolder[0] != '\0')
        folder.ToSubFolder(scenarioFolder);
    folder.ToSubFolder(c_aTheatres[selection]);

    delete m_pEditorWorld;
    m_pEditorWorld = new CShellWorld();
    if (!m_pEditorWorld->LoadScenario(folder.GetText(), name, 0)) {
        // A scenario file is the player's data: it is refused, not fatal.
        LogPrintf("%s\n",
            create ? "Unable to open scenario file in EEditorDD::DoControlActuate CN_OK"
                   : "Unable to open scenario file in EEditorDD::DoControlActuate EE_OK");
        delete m_pEditorWorld;
        m_pEditorWorld = nullptr;
        return false;
    }
    m_EditorScenarioFolder = folder;
    m_sEditorScenario = name;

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
