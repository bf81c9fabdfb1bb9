// ctest-resource-lock: game-data
// The random patrol's boats as the sim builds them from the mission the
// generator writes: her own model, her tubes, her guns.
#include <gtest/gtest.h>

#include <string>

#include "engine/PClock.h"
#include "port/PortFile.h"
#include "shell/CClipGen.h"
#include "sim/boat/CSubControl.h"
#include "support/BundledMission.h"
#include "support/TempFolder.h"
#include "world/SUnit.h"

namespace {

struct BoatCase
{
    int32_t model; // the generator's boat index
    const char* cls;
    const char* modelFile;
    int32_t bow, stern;
    bool deckGun;
};

class RandomPatrolBoat : public ::testing::TestWithParam<BoatCase>
{
protected:
    void TearDown() override
    {
        delete g_pSubControl;
        g_pSubControl = nullptr;
        if (m_world != nullptr)
            kvtest::ReleaseMission(m_world);
        g_pWorld = nullptr;
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_folder;
    ScopedEnv m_state { "XDG_STATE_HOME", m_folder.Path().c_str() };
    kvtest::BundledWorld* m_world = nullptr;
};

} // namespace

// The mission written for each boat: the sim gives her the model, the bow
// and stern tubes and the deck gun of her class.
TEST_P(RandomPatrolBoat, SailsWithHerOwnModelTubesAndGuns)
{
    const BoatCase& c = GetParam();
    SRandomMissionSettings settings;
    settings.boatModel = c.model;
    char name[64];
    CClipGen::GetTemplateName(settings, name, sizeof name);
    std::string templateText;
    ASSERT_TRUE(port::ReadWholeFile(
        (std::string(KV_GAME_DIR) + "/Shell/Scenarios/Random/" + name + ".sdf").c_str(), templateText));
    SeedRandom(1941);
    std::string mission;
    ASSERT_TRUE(RandomMission::Write(settings, templateText, mission));
    m_folder.Write("Random.sdf", mission);

    ResetSideInfo();
    SEnviroMgr::ResetTerrainTables();
    m_world = new kvtest::BundledWorld();
    ASSERT_TRUE(m_world->LoadScenario(m_folder.Path().c_str(), "Random", -1));
    SUnit* boat = m_world->GetPlayerUnit();
    ASSERT_NE(boat, nullptr);
    EXPECT_STREQ(boat->m_szClass, c.cls);
    EXPECT_STREQ(boat->m_szModel, c.modelFile);
    g_pSubControl = new CSubControl(boat, nullptr);
    g_pSubControl->SetupTubes();
    g_pSubControl->SetupGuns();
    EXPECT_EQ(g_pSubControl->GetTubeCount(), c.bow + c.stern);
    EXPECT_EQ(g_pSubControl->GetFirstAftTube(), c.stern > 0 ? c.bow : -1);
    EXPECT_EQ(g_pSubControl->m_bHasDeckGun, c.deckGun);
}

INSTANTIATE_TEST_SUITE_P(Boats, RandomPatrolBoat,
    ::testing::Values(BoatCase { 1, "Type IIB", "TypeIIB", 3, 0, false },
        BoatCase { 5, "Type VIIC", "TypeVIIC", 4, 1, true },
        BoatCase { 9, "Type IXC", "TypeIXC", 4, 2, true }));
