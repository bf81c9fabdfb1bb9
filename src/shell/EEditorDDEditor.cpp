// The scenario editor's commands on the front end's screens: the lists of
// scenario files by theatre.
#include "engine/PLog.h"
#include "engine/UFileProfile.h"
#include "port/PortFile.h"
#include "shell/EEditorDD.h"
#include "ui/IControl.h"
#include "ui/IEdCntr.h"
#include "ui/IListBox.h"

#include <algorithm>
#include <cstring>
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
    default:
        // Creating (598) and editing (698) a scenario need the editor's
        // world, which comes with the careers' mission screens.
        break;
    }
}
