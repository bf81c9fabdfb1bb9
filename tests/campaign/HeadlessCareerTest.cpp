// ctest-labels: e2e
// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "campaign/CCamDB.h"
#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "shell/CRealism.h"
#include "sim/game/CResults.h"
#include "sim/game/CUnitDB.h"
#include "sim/runner/CScenarioRunner.h"
#include "support/HeadlessRunner.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t AWARD_SEED = 2;

// The headless runner on a mission file; its exit status and output.
int RunPatrol(
    const TempFolder& folder, const std::string& mission, const std::string& results, std::string& out)
{
    const kvtest::RunnerResult run = kvtest::RunHeadless(
        folder, { "--seed", "11", "--limit", "90", "--compression", "8", mission, results });
    out = run.out + run.err;
    return run.status;
}

// A career of the bundled Atlantic campaign from its first patrol to the
// second: the mission built from the campaign's template, played by the
// headless runner, scored with an award drawn from a seeded generator, and
// the career saved and read back whole.
TEST(HeadlessCareer, FirstPatrolIsBuiltPlayedScoredAndKept)
{
    TempFolder tree;
    ScopedEnv data("XDG_DATA_HOME", (tree.Path() + "/data").c_str());
    ScopedEnv cache("XDG_CACHE_HOME", (tree.Path() + "/cache").c_str());
    ScopedEnv config("XDG_CONFIG_HOME", (tree.Path() + "/config").c_str());
    const PPath savedHome = g_pathHome;
    g_pathHome.Set((std::string(KV_GAME_DIR) + "/Shell/").c_str(), nullptr);
    CUnitDB::ClearCache();
    UFileProfile::ForgetCacheCopies();
    SeedRandom(1940);

    {
        CCamDatabase db;
        ASSERT_TRUE(db.NewCareer("Headless", "atlantic"));
        const CCamHistoryEntry& first = db.m_aHistory[0];
        EXPECT_EQ(first.m_nDate, 19400915);
        EXPECT_GE(first.m_PlayerBoat.m_nID, 20) << "block 1 gives a Type VIIB";
        EXPECT_LE(first.m_PlayerBoat.m_nID, 29);
        ASSERT_TRUE(db.BuildCampaignMission());
        const std::string mission = tree / "data/kelvane/Sim/Scenarios/CamScen.sdf";
        const std::string text = TempFolder::Read(mission);
        UString boat, family;
        ASSERT_TRUE(db.GetPlayerBoatName(boat, family));
        EXPECT_NE(text.find(std::string("Name = ") + boat.GetString() + "\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Class = TypeVIIB\r\n"), std::string::npos);

        std::string out;
        ASSERT_EQ(RunPatrol(tree, mission, tree / "run", out), RUNNER_OK) << out;
        PPath resultsFolder;
        ASSERT_TRUE(resultsFolder.Set((tree.Path() + "/run/data/kelvane/Sim/").c_str(), nullptr)) << out;
        auto results = std::make_unique<CResults>();
        ASSERT_TRUE(results->Read(resultsFolder, RESULTS_FILE_NAME)) << out;
        ASSERT_GT(results->m_nUnitCnt, 0);

        // The patrol counts whatever the short run achieved, so that the
        // award and the next patrol follow from it.
        results->m_nObjectiveCnt = 0;
        ResultsObjective tonnage;
        tonnage.m_uType = 4;
        tonnage.m_uPrimary = 1;
        tonnage.m_uAchieved = 1;
        tonnage.m_uScore = 150;
        results->AddObjective(tonnage);
        results->m_fMerchantTonnage = 60000.0f;
        for (int i = 0; i < REALISM_OPTION_CNT; ++i)
            g_abRealism[i] = c_aRealismOptions[i].weight > 0.0f ? 1 : 0;
        g_fVulnerabilityScale = 1.0f;
        // The seed's first draw is odd: the score above MinScore draws a
        // tonnage award.
        SeedRandom(AWARD_SEED);
        CCamHistoryEntry& entry = db.m_aHistory[0];
        EXPECT_EQ(entry.UpdateHistory(*results, *db.GetProfile(), db), 150);
        EXPECT_TRUE(entry.m_uFlags & CAM_ENTRY_SUCCESS);
        EXPECT_FLOAT_EQ(entry.m_fTonnageA, 60000.0f);
        EXPECT_EQ(entry.m_nAward, 0) << "a first patrol's tonnage draws the Iron Cross 2nd class";
        EXPECT_TRUE(entry.m_PlayerBoat.m_pUnitStatus) << "the boat's own record is kept";
        ASSERT_TRUE(db.AdvanceScenario());
        EXPECT_EQ(db.GetHistoryCount(), 2);
        EXPECT_EQ(db.m_aHistory[1].m_nDate, 19401020);
        ASSERT_TRUE(db.SaveCareer());
    }
    const std::string saved = TempFolder::Read(tree / "data/kelvane/Save/Campaigns/Headless.usr");
    {
        CCamDatabase db;
        ASSERT_TRUE(db.LoadCareer("Headless"));
        EXPECT_FALSE(db.IsOutOfStep());
        EXPECT_EQ(db.GetHistoryCount(), 2);
        EXPECT_EQ(db.m_aHistory[0].m_nAward, 0);
        EXPECT_FLOAT_EQ(db.GetTotalTonnage(), 60000.0f);
        ASSERT_TRUE(db.m_aHistory[0].m_PlayerBoat.m_pUnitStatus);
        ASSERT_TRUE(db.SaveCareer());
    }
    EXPECT_EQ(TempFolder::Read(tree / "data/kelvane/Save/Campaigns/Headless.usr"), saved);

    g_pathHome = savedHome;
    CUnitDB::ClearCache();
    ResetRealismConfig();
    ResetRandom();
}

} // namespace
