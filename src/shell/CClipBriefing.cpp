/*
 * Shows the orders of the selected mission in the text list. OnSelection finds the scenario's name
 * and ShowBriefing loads its text file, wrapped to the list; a selection with no scenario gets an
 * empty list and the blank picture.
 */
#include "shell/CClipBriefing.h"

#include "engine/PPath.h"
#include "engine/UStringList.h"
#include "shell/CReturnFromSim.h"
#include "shell/EEditorDD.h"
#include "ui/IListBox.h"

#include <string>

CClipBriefing::CClipBriefing(const char* dsfName)
    : CClip(dsfName)
{
    m_sStateName = "Patrol";
}

bool CClipBriefing::ShowBriefing(const UString& name)
{
    auto* text = dynamic_cast<IListBox*>(FindControl(ID_TEXT));
    if (text == nullptr)
        return false;
    // Clearing comes before the name is checked, so a refused name leaves an empty list and not
    // the previous mission's orders.
    text->Clear();
    if (!IsBareName(name.GetString()))
        return false;
    PPath folder(g_pathHome);
    folder.ToParent();
    folder.ToSubFolder("Text");
    folder.ToSubFolder(GetShellLanguage());
    UStringList lines;
    // A little room to spare: the font's drawn words run a few pixels wider
    // than the sum of their letters.
    const int32_t width = text->m_rText.right - text->m_rText.left - CReturnFromSim::WRAP_MARGIN;
    // A list no wider than the margin would leave a width of zero or less, so the full width is
    // used then.
    lines.LoadText(folder, (std::string(name.GetString()) + ".txt").c_str(),
        width > 0 ? width : text->GetWidth(), text->m_nFont, true, true);
    for (int i = 0; i < lines.GetCount(); ++i)
        if (lines.GetString(i)[0] != '\0')
            text->AddItem(lines.GetString(i), 0, -1);
    text->SetTopItem(0);
    return text->GetItemCount() > 0;
}

void CClipBriefing::OnSelection(int32_t position)
{
    CClip::OnSelection(position);
    UString name;
    m_bHasScenario = GetSelectedScenario(name);
    if (m_bHasScenario) {
        SetBlankPicture(false);
        SetScenarioPathFor(name);
        ShowControl(ID_TEXT, true);
        ShowBriefing(name);
    } else {
        if (auto* text = dynamic_cast<IListBox*>(FindControl(ID_TEXT)))
            text->Clear();
        SetBlankPicture(true);
    }
}
