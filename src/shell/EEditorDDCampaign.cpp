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
    // The patrol that was at sea is scored now, once, and the career written
    // with it; the debriefing shows it, and its Continue moves the career on
    // (AdvanceCampaign).
    const CCamHistoryEntry* last = g_pCamDB->GetLastEntry();
    const bool atSea = last != nullptr && (last->m_uFlags & CAM_ENTRY_AT_SEA) != 0;
    // A patrol the sim could not load never sailed: nothing to score.
    const bool written = app->m_bMissionRefused ? g_pCamDB->ReturnUnsailed()
                                                : g_pCamDB->ReturnFromSea(app->m_sSimSavedGame.GetString());
    if (!written) {
        LogPrintf("EEditorDD: the career %s could not be written after its patrol\n",
            app->m_sPlayerName.GetString());
        g_pCamDB->m_bUnsaved = true;
    }
    // A hand-back whose patrol is already scored and moved on shows the
    // career as it stands.
    const bool debrief = atSea || g_pCamDB->IsAdvancePending();
    std::snprintf(screen, screenSize, "%s", debrief ? "ReturnFromSim" : "SetupMission");
    (void)music;
}

CampaignStep AdvanceCampaign()
{
    CampaignStep step { "CampaignLoad", -1, -1 };
    if (g_pCamDB == nullptr || !g_pCamDB->IsOpen()) {
        step.screen = "CampaignMenu";
        return step;
    }
    if (!g_pCamDB->IsAdvancePending()) {
        // The patrol goes on (or nothing came back): the career stays where it
        // is, written if its last write failed.
        if (g_pCamDB->m_bUnsaved && (!g_pCamDB->SaveCareer() || !g_pCamDB->SaveShellDat())) {
            step.screen = nullptr;
            step.message = MSG_CAREER_NOT_SAVED;
            return step;
        }
        g_pCamDB->m_bUnsaved = false;
        step.screen = "SetupMission";
        return step;
    }
    int award = -1;
    switch (g_pCamDB->AdvancePendingPatrol(&award)) {
    case CCamDatabase::ADVANCE_DATA_FAULT:
        step.screen = nullptr;
        step.message = MSG_NO_BOAT;
        return step;
    case CCamDatabase::ADVANCE_NOT_WRITTEN:
        step.screen = nullptr;
        step.message = MSG_CAREER_NOT_SAVED;
        return step;
    case CCamDatabase::ADVANCE_CAMPAIGN_OVER:
        step.screen = "EndCampaign";
        step.music = MUSIC_THEME2;
        break;
    case CCamDatabase::ADVANCE_NEXT:
        if (award >= 0 && award < CAM_AWARD_CNT) {
            step.screen = c_aAwardScreens[award];
            step.music = MUSIC_WIN;
        } else {
            UString text;
            step.screen = g_pCamDB->GetBlockTextFile(text) ? "NewBlock" : "CampaignLoad";
        }
        break;
    }
    g_pCamDB->m_bUnsaved = false;
    // The career is moved on and written; the hand-over file follows it, and
    // without it the player stays here to try again.
    if (!g_pCamDB->SaveShellDat()) {
        g_pCamDB->m_bUnsaved = true;
        step.screen = nullptr;
        step.music = -1;
        step.message = MSG_CAREER_NOT_SAVED;
    }
    return step;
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
