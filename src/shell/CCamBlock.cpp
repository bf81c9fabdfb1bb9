/*
 * Fills the campaign's text screens from files in the shell language's folder. Both screens build
 * their base interface first, then find their list box, which the layout must contain, and pass it
 * to LoadWrappedText. Their buttons post the action that leads to the next screen, and other
 * controls go to the base class.
 */
#include "shell/CCamBlock.h"

#include <string>

#include "campaign/CCamDB.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UStringList.h"
#include "shell/CReturnFromSim.h"
#include "shell/EEditorDD.h"
#include "ui/IListBox.h"

bool LoadWrappedText(IListBox* list, const char* fileName)
{
    if (list == nullptr || fileName == nullptr)
        return false;
    // Cleared before loading, so a missing file leaves an empty list and not the previous text.
    list->Clear();
    PPath folder(g_pathHome);
    folder.ToParent();
    folder.ToSubFolder("Text");
    folder.ToSubFolder(GetShellLanguage());
    UStringList lines;
    // The margin is taken off the text area's width; if nothing is left, lines wrap at the full
    // width of the list.
    const int32_t width = list->m_rText.right - list->m_rText.left - CReturnFromSim::WRAP_MARGIN;
    lines.LoadText(folder, fileName, width > 0 ? width : list->GetWidth(), list->m_nFont, true, true);
    // An empty line is one blank, so that it still takes its row.
    for (int i = 0; i < lines.GetCount(); ++i)
        list->AddItem(lines.GetString(i)[0] != '\0' ? lines.GetString(i) : " ", 0, -1);
    list->SetTopItem(0);
    return lines.GetCount() > 0;
}

bool CCamBlock::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    auto* list = dynamic_cast<IListBox*>(FindControl(ID_TEXT));
    if (list == nullptr)
        FatalError(-1, "pList == 0", __LINE__, "Sources/CCamBlock", __TIMESTAMP__);
    // With no database or no text for this block, the screen still opens, without loading
    // anything.
    UString text;
    if (g_pCamDB != nullptr && g_pCamDB->GetBlockTextFile(text))
        LoadWrappedText(list, text.GetString());
    return true;
}

void CCamBlock::DoControlActuate(int32_t controlId)
{
    if (controlId == ID_CONTINUE) {
        PostAction("SetupMission", this);
        return;
    }
    CKVWind::DoControlActuate(controlId);
}

bool CEndCampaign::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    auto* list = dynamic_cast<IListBox*>(FindControl(ID_TEXT));
    if (list == nullptr)
        FatalError(-1, "pListBox == 0", __LINE__, "Sources/CEndCampaign", __TIMESTAMP__);
    LoadWrappedText(list, "Endword.txt");
    return true;
}

void CEndCampaign::DoControlActuate(int32_t controlId)
{
    if (controlId == ID_BACK) {
        PostAction("Kv2", this);
        return;
    }
    CKVWind::DoControlActuate(controlId);
}

// Esc leaves the page just as the back button does.
void CEndCampaign::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_ESC) {
        PostAction("Kv2", this);
        return;
    }
    CKVWind::DoKeyUp(key, shift, ctrl);
}
