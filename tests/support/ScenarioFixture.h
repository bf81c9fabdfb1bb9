#pragma once

// The start of every test that loads a scenario file: a scenario world with
// the game's AI, a folder for the file, the log in a state folder of the
// test's own, and a top handler that notes the world's messages.

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "support/LogReset.h"
#include "support/ScenarioWorld.h"
#include "support/ScratchFolder.h"
#include "support/TempFolder.h"
#include "ui/IHandler.h"
#include "world/SEnviroMgr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvtest {

// The top handler: notes the messages of the world.
class Messages : public IHandler
{
public:
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override
    {
        m_aIds.push_back(id);
        m_aParams.push_back(param);
    }
    std::vector<intptr_t> Params(int32_t id) const
    {
        std::vector<intptr_t> out;
        for (size_t i = 0; i < m_aIds.size(); ++i)
            if (m_aIds[i] == id)
                out.push_back(m_aParams[i]);
        return out;
    }
    std::vector<int32_t> m_aIds;
    std::vector<intptr_t> m_aParams;
};

// Sides 1 (allied) and 2 (axis) with commanders, the scenario's start.
inline const char* const SIDES = "[SCENARIO]\nOrigin = -14, 45.5\nDate = 19431015\nTime = 0900\n"
                                 "[SIDE1]\nName = Convoy\nAlignment = ALLIES\n"
                                 "[SIDE2]\nName = U-boats\nAlignment = AXIS\n";

class ScenarioFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSideInfo();
        SEnviroMgr::ResetTerrainTables();
        SeedRandom(1943);
        m_world = new kvtest::ScenarioWorld();
        m_saved = g_pTopHandler;
        g_pTopHandler = &m_messages;
    }
    void TearDown() override
    {
        g_pTopHandler = m_saved;
        delete m_world;
        delete g_pEnviroMgr;
        g_pEnviroMgr = nullptr;
        SEnviroMgr::ResetTerrainTables();
        ResetSideInfo();
    }
    bool Load(const std::string& text, const char* name = "Test", int32_t sideFilter = -1)
    {
        m_folder.Write("Test.SDF", text);
        return m_world->LoadScenario(m_folder.Dir().c_str(), name, sideFilter);
    }
    std::string Log()
    {
        CloseLog();
        return TempFolder::Read(m_state / "kelvane/OrvexLog.txt");
    }

    kvtest::ScratchFolder m_folder;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    kvtest::ScenarioWorld* m_world = nullptr;
    Messages m_messages;
    IHandler* m_saved = nullptr;
};

} // namespace kvtest
