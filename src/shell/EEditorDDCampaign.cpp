// The front end's side of careers: the start-up after a campaign mission and
// the one step that moves the career on once the player has read the
// debriefing.
#include "shell/EEditorDDCampaign.h"

#include <cstdio>
#include <cstring>

#include "campaign/CCamDB.h"
#include "engine/PLog.h"
#include "shell/CAward.h"
#include "shell/CCamBlock.h"
#include "shell/CCamMenu.h"
#include "shell/CCampaignTotals.h"
#include "shell/CClipBriefing.h"
#include "shell/CSelectArea.h"
#include "shell/CSetupMission.h"
#include "shell/EEditorDD.h"
#include "sim/game/CResults.h"

const char* const c_aAwardScreens[CAM_AWARD_CNT] = { "AwardIronCross2nd", "AwardIronCross1st",
    "AwardGermanCross", "AwardKnightsCrossOak", "AwardKinghtsCrossSwords", "AwardLongService",
    "AwardCombatClaspBronze", "AwardCombatClaspSilver", "AwardUBoatBadge", "AwardUBoatBadgeDiamonds" };

namespace {

// Game states of a mission that did not end the patrol: the career goes on
// with the same patrol.
bool PatrolGoesOn(const CResults& results)
{
    switch (results.m_nGameState) {
    case 0:
    case 3:
    case 4:
    case 7:
    case 8:
        return true;
    default:
        return false;
    }
}

} // namespace

void ContinueCampaign(EEditorDD* app, char* screen, size_t screenSize, int32_t* music)
{
    if (app == nullptr)
        return;
    if (g_pCamDB == nullptr)
        g_pCamDB = new CCamDatabase();
    app->LoadShellDat();
    if (!g_pCamDB->LoadCareer(app->m_sPlayerName.GetString())) {
        LogPrintf("EEditorDD: career %s cannot be loaded\n", app->m_sPlayerName.GetString());
        return;
    }
    if (g_pCamDB->IsOutOfStep()) {
        std::snprintf(screen, screenSize, "%s", "SetupMission");
        return;
    }
    // The results are scored now; the debriefing shows them, and its
    // Continue moves the career on (AdvanceCampaign).
    if (g_pCamDB->LoadMissionResults() && !app->m_sSimSavedGame.IsEmpty()) {
        if (CCamHistoryEntry* last = g_pCamDB->GetLastEntry())
            last->SetSavedGame(app->m_sSimSavedGame.GetString());
    }
    g_pCamDB->SaveCareer();
    g_pCamDB->m_bMissionPending = true;
    std::snprintf(screen, screenSize, "%s", "ReturnFromSim");
    (void)music;
}

const char* AdvanceCampaign(int32_t* music)
{
    *music = -1;
    if (g_pCamDB == nullptr || !g_pCamDB->IsOpen())
        return "CampaignMenu";
    // One mission moves the career on once.
    if (!g_pCamDB->m_bMissionPending)
        return "CampaignLoad";
    g_pCamDB->m_bMissionPending = false;
    const CResults* results = g_pCamDB->GetResults();
    if (results != nullptr) {
        const bool savedAndUnfinished = !g_pCamDB->m_aHistory.empty()
            && g_pCamDB->m_aHistory.back().m_szSavedGame[0] != '\0' && !results->m_bAllPrimaryMet;
        if (PatrolGoesOn(*results) || savedAndUnfinished)
            return "SetupMission";
    }
    const int award = g_pCamDB->GetScenariosCompleted() == g_pCamDB->GetHistoryCount() - 1
        ? g_pCamDB->GetLastAward()
        : -1;
    const bool next = g_pCamDB->AdvanceScenario();
    g_pCamDB->SaveShellDat();
    g_pCamDB->SaveCareer();
    if (!next) {
        *music = MUSIC_THEME2;
        return "EndCampaign";
    }
    if (award >= 0 && award < CAM_AWARD_CNT) {
        *music = MUSIC_WIN;
        return c_aAwardScreens[award];
    }
    UString text;
    if (g_pCamDB->GetBlockTextFile(text))
        return "NewBlock";
    return "CampaignLoad";
}

namespace {

IHandler* MakeSetupMission(EEditorDD*, int32_t, const char* dsf)
{
    // A patrol that starts at sea has its own set-up picture.
    const bool atSea = g_pCamDB != nullptr && g_pCamDB->IsCurrentScenarioAtSea();
    return new CSetupMission(atSea ? "SetupAtSea.DSF" : dsf);
}
IHandler* MakeTopCommanders(EEditorDD*, int32_t, const char* dsf)
{
    return new CTopCommanders(dsf);
}
IHandler* MakeCamNew(EEditorDD*, int32_t, const char* dsf)
{
    // A new career starts from a database of its own.
    delete g_pCamDB;
    g_pCamDB = nullptr;
    return new CCamNew(dsf);
}
IHandler* MakeCamOld(EEditorDD*, int32_t, const char* dsf)
{
    return new CCamOld(dsf);
}
IHandler* MakeCamBlock(EEditorDD*, int32_t, const char* dsf)
{
    return new CCamBlock(dsf);
}
IHandler* MakeCampaignBriefing(EEditorDD*, int32_t, const char* dsf)
{
    return new CClipBriefing(dsf);
}
IHandler* MakeSelectArea(EEditorDD*, int32_t, const char* dsf)
{
    return new CSelectArea(dsf);
}
IHandler* MakeCamAwards(EEditorDD*, int32_t, const char* dsf)
{
    return new CCamAwards(dsf);
}
IHandler* MakeAward(EEditorDD*, int32_t, const char* dsf)
{
    return new CAward(dsf);
}
IHandler* MakeTotals(EEditorDD*, int32_t, const char* dsf)
{
    return new CCampaignTotals(dsf);
}
IHandler* MakeEndCampaign(EEditorDD*, int32_t, const char* dsf)
{
    return new CEndCampaign(dsf);
}

} // namespace

void RegisterCampaignScreens()
{
    EEditorDD::c_pContinueCampaign = ContinueCampaign;
    const struct
    {
        int32_t id;
        ShellScreenCreator creator;
    } screens[] = {
        { 12, MakeSetupMission },
        { 13, MakeTopCommanders },
        { 14, MakeSelectArea },
        { 18, MakeCamNew },
        { 19, MakeCamOld },
        { 21, MakeCamBlock },
        { 22, MakeCampaignBriefing },
        { 23, MakeCamAwards },
        { 24, MakeCamBlock },
        { 49, MakeTotals },
        { 50, MakeEndCampaign },
    };
    for (const auto& row : screens)
        EEditorDD::RegisterScreen(row.id, row.creator);
    for (int32_t id = 38; id <= 47; ++id)
        EEditorDD::RegisterScreen(id, MakeAward);
}
