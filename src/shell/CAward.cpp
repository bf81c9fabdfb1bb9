// The award screens, the award cabinet and the table of top commanders.
#include "shell/CAward.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/PLog.h"
#include "engine/PUserTree.h"
#include "ui/ITxtOvly.h"

// The text itself is not used here: only whether the block has one decides the next screen.
// Without a campaign database the answer is CampaignLoad.
void CAward::GoOn()
{
    UString text;
    PostAction(g_pCamDB != nullptr && g_pCamDB->GetBlockTextFile(text) ? "NewBlock" : "CampaignLoad", this);
}

void CAward::DoOverlayDown(IOverlay*, const UPoint&, int32_t, bool, bool)
{
    GoOn();
}

// Left empty so that the base class does not act on controls; the click handler above does the
// work.
void CAward::DoControlActuate(int32_t) { }

// ---- the cabinet

void CCamAwards::Cabinet(const char held[CAM_AWARD_CNT], bool shown[CAM_AWARD_CNT])
{
    // Both exceptions test held, not shown, so their order does not matter. With awards 3, 4 and 9
    // held, 9 also lights 8 and 4 hides 3, which leaves 4, 8 and 9: controls 505, 509 and 510.
    for (int i = 0; i < CAM_AWARD_CNT; ++i)
        shown[i] = held[i] != 0;
    if (held[9])
        shown[8] = true;
    if (held[4])
        shown[3] = false;
}

bool CCamAwards::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    // All zero, so without a database the cabinet comes up with no award lit.
    char held[CAM_AWARD_CNT] = {};
    if (g_pCamDB != nullptr)
        g_pCamDB->GetAwards(held);
    bool shown[CAM_AWARD_CNT];
    Cabinet(held, shown);
    for (int i = 0; i < CAM_AWARD_CNT; ++i)
        SetControlState(FIRST_AWARD + i, shown[i] ? 1 : 0);
    return true;
}

void CCamAwards::DoControlActuate(int32_t controlId)
{
    if (controlId == ID_BACK) {
        PostAction("SetupMission", this);
        return;
    }
    // The awards are shown, not pressed.
    if (controlId >= FIRST_AWARD && controlId < FIRST_AWARD + CAM_AWARD_CNT)
        return;
    CKVWind::DoControlActuate(controlId);
}

// ---- the top commanders

namespace {

// Item i of a comma-separated list, counted from 0, without its leading blanks. For "A, B, 300"
// and i = 2 the loop steps past two commas and the rest, " 300", becomes "300". Too few commas
// give an empty string, which atof later reads as 0.
std::string ListItem(const char* list, int i)
{
    std::string text = list;
    size_t start = 0;
    for (int k = 0; k < i; ++k) {
        start = text.find(',', start);
        if (start == std::string::npos)
            return std::string();
        ++start;
    }
    const size_t end = text.find(',', start);
    std::string item = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    while (!item.empty() && item.front() == ' ')
        item.erase(item.begin());
    return item;
}

} // namespace

// A bubble sort, since "less than a ton apart counts as equal" is not a consistent order for
// std::sort: 100.0 equals 100.6 and 100.6 equals 101.2, but 100.0 is below 101.2. Truncation does
// the test: a difference of -0.6 becomes zero and stays, -1.0 swaps.
void CTopCommanders::SortRows(std::vector<Row>& rows)
{
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (size_t i = 0; i + 1 < rows.size(); ++i) {
            const double difference = static_cast<double>(rows[i].tonnage) - rows[i + 1].tonnage;
            if (std::trunc(difference) < 0.0) {
                std::swap(rows[i], rows[i + 1]);
                swapped = true;
            }
        }
    }
}

std::string CTopCommanders::FormatTonnage(float tonnage)
{
    char text[32];
    // Rounds halves up, so 1234.5 shows as 1235. Values that are not finite or reach 2e9 show as
    // 0, because converting them to int could be undefined.
    const double rounded = std::floor(static_cast<double>(tonnage) + 0.5);
    std::snprintf(
        text, sizeof text, "%d", std::isfinite(rounded) && std::fabs(rounded) < 2e9 ? (int)rounded : 0);
    return text;
}

std::vector<CTopCommanders::Row> CTopCommanders::BuildTable(const UStringList& strings)
{
    std::vector<Row> rows;
    for (int k = 0; k < ROW_CNT && k < strings.GetCount(); ++k) {
        Row row;
        row.name = ListItem(strings.GetString(k), 0).substr(0, 127);
        const float tonnage = static_cast<float>(std::atof(ListItem(strings.GetString(k), 2).c_str()));
        row.tonnage = std::isfinite(tonnage) ? tonnage : 0.0f;
        rows.push_back(row);
    }
    if (g_pCamDB != nullptr) {
        // The one database object is used to read every career, so the open career is saved and
        // closed first. Its name is copied here for loading it again at the end; an empty name
        // means none was open, and the database then stays closed.
        const std::string open = g_pCamDB->IsOpen() ? g_pCamDB->m_sCareerName.GetString() : "";
        g_pCamDB->SaveCareer();
        g_pCamDB->SaveAndClose();
        std::string folder;
        PPath path;
        UStringList careers;
        if (PUserTree::PreparePath(PUserTree::USER_DATA, "Save/Campaigns/", folder)
            && path.Set(folder.c_str(), nullptr))
            careers.AddFiles(path, "usr", true, true);
        for (int i = 0; i < careers.GetCount(); ++i) {
            // A career that cannot be read is left out; one that is read is
            // written back as it is.
            if (!g_pCamDB->LoadCareer(careers.GetString(i)))
                continue;
            Row row;
            row.name = std::string(careers.GetString(i)).substr(0, 127);
            row.tonnage = g_pCamDB->GetTotalTonnage();
            rows.push_back(row);
            g_pCamDB->SaveAndClose();
        }
        if (!open.empty())
            g_pCamDB->LoadCareer(open.c_str());
    }
    SortRows(rows);
    return rows;
}

bool CTopCommanders::DoCreateInterface()
{
    if (!CKVWind::DoCreateInterface())
        return false;
    const std::vector<Row> rows = BuildTable(m_Strings);
    // The table is cut to ten only after sorting, so a career can push out a built-in commander.
    // Names take overlays 501 to 510 and tonnages 511 to 520; with fewer rows the remaining
    // overlays are left as they are.
    for (int r = 0; r < ROW_CNT && r < static_cast<int>(rows.size()); ++r) {
        if (auto* name = dynamic_cast<ITxtOvly*>(FindOverlay(FIRST_NAME + r)))
            name->SetText(rows[r].name.c_str());
        if (auto* tonnage = dynamic_cast<ITxtOvly*>(FindOverlay(FIRST_TONNAGE + r)))
            tonnage->SetText(FormatTonnage(rows[r].tonnage).c_str());
    }
    return true;
}

void CTopCommanders::DoControlActuate(int32_t controlId)
{
    if (controlId == ID_BACK) {
        PostAction("SetupMission", this);
        return;
    }
    CKVWind::DoControlActuate(controlId);
}

void CTopCommanders::DoKeyUp(uint32_t key, bool shift, bool ctrl)
{
    if (key == KEY_ESC) {
        PostAction("SetupMission", this);
        return;
    }
    CKVWind::DoKeyUp(key, shift, ctrl);
}
