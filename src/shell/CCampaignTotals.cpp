/*
 * Turns the open career's records into lines of text and shows them in a list box.
 * DoCreateInterface hands the layout's strings and g_pCamDB to BuildLines, which touches no
 * control itself, then copies the result into the list. The Back button and Esc both post the same
 * SetupMission action.
 */
#include "shell/CCampaignTotals.h"
#include "sim/msglog/MsgLogTexts.h"

#include <cstdio>
#include <string>

#include "campaign/CCamDB.h"
#include "ui/IListBox.h"

void CCampaignTotals::BuildLines(const UStringList& strings, CCamDatabase& db, UStringList& lines)
{
    // A layout with too few strings gives empty labels instead of an index past the end.
    const auto text = [&strings](int i) { return i < strings.GetCount() ? strings.GetString(i) : ""; };
    char line[512];
    std::snprintf(line, sizeof line, "%s %s", text(STRING_CAREER), db.m_sCareerName.GetString());
    lines.Add(line);
    const int completed = db.GetScenariosCompleted();
    std::snprintf(line, sizeof line, "%0d %s, %s %0.1f , %s %0.1f", completed, text(STRING_PATROLS),
        text(STRING_WARSHIPS), db.GetTonnageB(), text(STRING_MERCHANTS), db.GetTonnageA());
    lines.Add(line);
    lines.Add("");
    lines.Add(text(STRING_HEADING));
    lines.Add(std::string(59, '-').c_str());
    // The completed patrols, as far as they went well.
    for (int i = 0; i < completed && i < db.GetHistoryCount(); ++i) {
        const CCamHistoryEntry& entry = db.m_aHistory[i];
        // The first patrol without the success flag ends the list, so a success after it is not
        // shown either.
        if (!(entry.m_uFlags & CAM_ENTRY_SUCCESS))
            break;
        UString title;
        db.ReadScenarioTitle(i, title);
        // The date is one number: 19430512 gives day 12, month 5, hence text(4), and year 1943.
        const int month = entry.m_nDate / 100 % 100;
        std::snprintf(line, sizeof line, "%s, %0d %s %0d, %s %0.1f , %s %0.1f", title.GetString(),
            entry.m_nDate % 100, month >= 1 && month <= 12 ? text(month - 1) : "", entry.m_nDate / 10000,
            text(STRING_WARSHIPS), entry.m_fTonnageB, text(STRING_MERCHANTS), entry.m_fTonnageA);
        lines.Add(line);
    }
    // The patrol broken off at sea and saved: not counted yet, but the
    // career's record says where it stands.
    const CCamHistoryEntry* last = db.GetLastEntry();
    const char* format = text(STRING_AT_SEA);
    // The format comes from the layout, so it is used only when it takes a single string;
    // otherwise the line is left out.
    if (last != nullptr && last->HasSavedGame() && FormatMatchesArguments(format, "s")) {
        UString title;
        db.ReadScenarioTitle(db.GetHistoryCount() - 1, title);
        std::snprintf(line, sizeof line, format, title.GetString());
        lines.Add("");
        lines.Add(line);
    }
}

bool CCampaignTotals::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    // Without a list or a career the screen still comes up, only unfilled.
    auto* list = dynamic_cast<IListBox*>(FindControl(ID_LIST));
    if (list == nullptr || g_pCamDB == nullptr)
        return true;
    UStringList lines;
    BuildLines(m_Strings, *g_pCamDB, lines);
    for (int i = 0; i < lines.GetCount(); ++i)
        list->AddItem(lines.GetString(i)[0] != '\0' ? lines.GetString(i) : " ", 0, -1);
    return true;
}

void CCampaignTotals::DoControlActuate(int32_t controlId)
{
    if (controlId == ID_BACK) {
        PostAction("SetupMission", this);
        return;
    }
    CKVWind::DoControlActuate(controlId);
}

void CCampaignTotals::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_ESC) {
        PostAction("SetupMission", this);
        return;
    }
    CKVWind::DoKeyUp(key, shift, ctrl);
}
