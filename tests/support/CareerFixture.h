// A small install tree for careers: a campaign of two blocks, the German
// units database with two boat families, and the player's own tree beside it.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "campaign/CCamDB.h"
#include "engine/PClock.h"
#include "engine/PPath.h"
#include "shell/CRealism.h"
#include "sim/game/CUnitDB.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"

namespace kvtest {

// Block 1: three patrols of VIIC boats, the second fixed in its place.
// Block 2: one patrol of an IXC boat. No third block: the campaign ends.
inline const char* const c_szTestCampaign
    = "[BLOCK1]\r\n"
      "ScenarioCnt = 3\r\n"
      "Date1 = 19420601\r\n"
      "Date2 = 19420701\r\n"
      "Date3 = 19420801\r\n"
      "ClassChoices = 1\r\n"
      "ShipClass1 = VIIC\r\n"
      "CommandID = 2\r\n"
      "Text = Block1\r\n"
      "[BLOCK2]\r\n"
      "ScenarioCnt = 1\r\n"
      "ScenarioFirst = 4\r\n"
      "Date1 = 19431101\r\n"
      "ClassChoices = 1\r\n"
      "ShipClass1 = IXC\r\n"
      "[SCENARIO1]\r\nScenario = Patrol1\r\nTitle = First patrol\r\n"
      "[SCENARIO2]\r\nScenario = Patrol2\r\nNonRandom = TRUE\r\nAtSea = TRUE\r\n"
      "[SCENARIO3]\r\nScenario = Patrol3\r\nMinScore = 50\r\n"
      "[SCENARIO4]\r\nScenario = Patrol4\r\n";

inline std::string TestUnitsGe()
{
    std::string db;
    char line[128];
    for (int i = 1; i <= 8; ++i) {
        std::snprintf(
            line, sizeof line, "Ge,N,SS,VIIC,Type VIIC,U-%d,19400914,TypeVIIC,%d,IXC\r\n", 100 + i, i);
        db += line;
    }
    for (int i = 9; i <= 16; ++i) {
        std::snprintf(line, sizeof line, "Ge,N,SS,IXC,Type IXC,U-%d,19410914,TypeIXC,%d,n/a\r\n", 500 + i, i);
        db += line;
    }
    return db;
}

// Six American tankers of one family, whose unit file is T2Tanker.
inline std::string TestUnitsAm()
{
    std::string db;
    char line[128];
    for (int i = 1; i <= 6; ++i) {
        std::snprintf(line, sizeof line, "Am,M,OT,T2,T2 Tanker,Tanker %d,19420905,T2Tanker,%d,n/a\r\n", i, i);
        db += line;
    }
    return db;
}

class CareerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_savedHome = g_pathHome;
        m_tree.Write("Shell/CampaignFiles/test.cam", c_szTestCampaign);
        m_tree.Write("DB/UnitsGe.db", TestUnitsGe());
        m_tree.Write("DB/UnitsAm.db", TestUnitsAm());
        g_pathHome.Set((m_tree.Path() + "/Shell/").c_str(), nullptr);
        CUnitDB::ClearCache();
        ResetLog();
        SeedRandom(1234);
        // Every realism option on: the awards weigh tonnage by a factor of 1.
        for (int i = 0; i < REALISM_OPTION_CNT; ++i)
            g_abRealism[i] = c_aRealismOptions[i].weight > 0.0f ? 1 : 0;
        g_fVulnerabilityScale = 1.0f;
    }
    void TearDown() override
    {
        ResetLog();
        g_pathHome = m_savedHome;
        CUnitDB::ClearCache();
        ResetRealismConfig();
        ResetRandom();
    }

    // What the front end logged (its log is the Shell folder's).
    std::string LogText() const { return TempFolder::Read(m_tree / "state/kelvane/Shell/OrvexLog.txt"); }

    std::string CareerPath(const char* name) const
    {
        return m_tree / ("data/kelvane/Save/Campaigns/" + std::string(name) + ".usr");
    }

    TempFolder m_tree;
    ScopedEnv m_data { "XDG_DATA_HOME", (m_tree.Path() + "/data").c_str() };
    ScopedEnv m_config { "XDG_CONFIG_HOME", (m_tree.Path() + "/config").c_str() };
    ScopedEnv m_state { "XDG_STATE_HOME", (m_tree.Path() + "/state").c_str() };
    // The mission builder's work files go to the cache: one of the test's own,
    // so that tests side by side never share them.
    ScopedEnv m_cache { "XDG_CACHE_HOME", (m_tree.Path() + "/cache").c_str() };
    PPath m_savedHome;
};

} // namespace kvtest
