#include "support/ScenarioFixture.h"

#include "ai/AIObject.h"
#include "engine/PFile.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

const std::string WORLD = std::string(kvtest::SIDES)
    + "[GROUP1]\nName = Convoy\nType = SHIPCONVOY\nSide = 1\nLocation = -14, 45.5\n"
      "[GROUP2]\nName = Pack\nType = SUBWOLFPACK\nSide = 2\nLocation = -14, 45.8\n"
      "[GROUP2.1]\nName = Boats\nType = SUBWOLFPACK\n"
      "[UNIT1]\nClass = MERCHANT\nName = Empire Gold\nGroup = 1\nFlag = TRUE\nControl = HUMAN\n"
      "Location = -14, 45.5\n"
      "[UNIT2]\nClass = ATTACK\nName = U-256\nGroup = 2.1\nLocation = -14, 45.8\n"
      "[OBJECTIVE1]\nObjective = IDENTIFY\nGroup = 258\nPrimary = TRUE\nPlayerMust = TRUE\nScore = 300\n"
      "[OBJECTIVE2]\nObjective = SURVIVE\nUnit = 1\nHidden = TRUE\nDateTrigger = 19431015\nTimeTrigger = "
      "1000\n"
      "[OBJECTIVE3]\nObjective = REACH\nLongitude = -13.5\nLatitude = 46\nRadius = 500\nGroup = 1\n"
      "Trigger = REACH\nTriggerLongitude = -14\nTriggerLatitude = 45.7\nTriggerRange = 900\n"
      "[OBJECTIVE4]\nObjective = DESTROY\nType = MERCHANT\nPercentage = 60\nSide = 2\n"
      "Trigger = CONTACT\nTriggerGroup = 1\nDateEnd = 19431016\nTimeEnd = 0900\n"
      "[OBJECTIVE5]\nObjective = RETURN_TO_BASE\nHome = Lorient\nScore = -5\n"
      "[OBJECTIVE6]\nObjective = SPECIAL\nID = 4\nUnit = 2\n"
      "[OBJECTIVE7]\nObjective = DESTROY\nGroup = 99\n";

class WorldSave : public kvtest::ScenarioFixture
{
protected:
    std::vector<uint8_t> SaveOf(WWIISWorld* world, const char* name, int* size = nullptr)
    {
        // The block carries the program's real-time clock, which belongs to
        // the run, not to the mission: both saves take the same.
        world->m_fRealTimeOrigin = world->m_fLastRealTime = 0.0f;
        PFile out(m_folder.Path(), name);
        if (out.Exists())
            out.Delete();
        out.Create();
        EXPECT_TRUE(out.Open(FILE_PERM_READWRITE));
        const int n = world->Save(&out);
        if (size)
            *size = n;
        out.Close();
        return m_folder.ReadBytes(name);
    }
    // The size of the engine world's own block, which comes first.
    size_t EngineBlockSize(WWIISWorld* world)
    {
        PFile out(m_folder.Path(), "engine.sav");
        if (out.Exists())
            out.Delete();
        out.Create();
        EXPECT_TRUE(out.Open(FILE_PERM_READWRITE));
        return (size_t)world->SWorld::Save(&out);
    }
    // A world of its own that reads the file, as a saved game is read.
    int LoadInto(kvtest::AIWorld* world, const char* name)
    {
        PFile in(m_folder.Path(), name);
        EXPECT_TRUE(in.Open(FILE_PERM_READ, 4096));
        return world->Load(&in);
    }
    // The loaded world takes the scenario world's place.
    void Swap(kvtest::AIWorld* world)
    {
        delete m_world;
        m_world = nullptr;
        g_pWorld = world;
        m_loaded = world;
    }
    // Every world gone, with the side table and the environment, and a new
    // scenario world to load into.
    void Fresh()
    {
        delete m_loaded;
        m_loaded = nullptr;
        delete m_world;
        delete g_pEnviroMgr;
        g_pEnviroMgr = nullptr;
        ResetSideInfo();
        m_world = new kvtest::ScenarioWorld();
    }
    void TearDown() override
    {
        delete m_loaded;
        kvtest::ScenarioFixture::TearDown();
    }
    kvtest::AIWorld* m_loaded = nullptr;
};

} // namespace

// What is saved comes back: the objectives with their flags, targets, names,
// reach groups, triggers, PlayerMust and Score, and the home base; the world
// saves again to the same bytes.
TEST_F(WorldSave, ObjectivesComeBackAsTheyWere)
{
    ASSERT_TRUE(Load(WORLD));
    ASSERT_EQ(7, m_world->GetObjectiveCount());
    m_world->m_aObjectives[1].m_bMet = true;
    m_world->m_aObjectives[3].m_bExpired = true;
    int size = 0;
    const std::vector<uint8_t> first = SaveOf(m_world, "first.sav", &size);
    EXPECT_EQ((int)first.size(), size);
    // This saved world is the world block fuzzer's seed, written by the
    // game's own writer: KV_FUZZ_SEED_DIR=fuzz/corpus makes it again.
    if (const char* seeds = std::getenv("KV_FUZZ_SEED_DIR")) {
        std::ofstream seed(std::string(seeds) + "/wwiiworldblock/objectives.bin", std::ios::binary);
        seed.write(reinterpret_cast<const char*>(first.data()), (std::streamsize)first.size());
        EXPECT_TRUE(seed.good());
    }

    Fresh();
    auto* loaded = new kvtest::AIWorld();
    Swap(loaded);
    ResetLog();
    ASSERT_EQ(size, LoadInto(loaded, "first.sav")) << Log();
    ASSERT_EQ(7, loaded->GetObjectiveCount());
    EXPECT_STREQ("Lorient", loaded->m_szHomeBase);

    const WWIISObjective& identify = loaded->m_aObjectives[0];
    EXPECT_EQ(OBJECTIVE_IDENTIFY_GROUP, identify.m_nKind);
    EXPECT_EQ(loaded->FindGroup(258), identify.m_pUnit.GetGroup());
    EXPECT_NE(nullptr, identify.m_pUnit.GetGroup());
    EXPECT_STREQ("Boats", identify.m_sUnitName.GetString());
    EXPECT_TRUE(identify.m_bPrimary);
    EXPECT_TRUE(identify.m_bPlayerMust);
    EXPECT_EQ(300, identify.m_nScore);

    const WWIISObjective& survive = loaded->m_aObjectives[1];
    EXPECT_EQ(OBJECTIVE_SURVIVE_UNIT, survive.m_nKind);
    EXPECT_EQ(loaded->FindUnit(1), survive.m_pUnit.GetUnit());
    EXPECT_STREQ("Empire Gold", survive.m_sUnitName.GetString());
    EXPECT_TRUE(survive.m_bMet);
    EXPECT_TRUE(survive.m_bHidden);
    EXPECT_EQ(TRIGGER_TIME, survive.m_trigger.m_nKind);
    EXPECT_FLOAT_EQ(3600.0f, survive.m_trigger.m_fTime);

    const WWIISObjective& reach = loaded->m_aObjectives[2];
    EXPECT_EQ(1, reach.m_nReachGroup);
    EXPECT_FLOAT_EQ(-13.5f, reach.GetLongitude());
    EXPECT_FLOAT_EQ(46.0f, reach.GetLatitude());
    EXPECT_FLOAT_EQ(500.0f, reach.m_fRange);
    EXPECT_EQ(TRIGGER_REACH, reach.m_trigger.m_nKind);
    EXPECT_FLOAT_EQ(900.0f, reach.m_trigger.m_fRange);

    const WWIISObjective& destroy = loaded->m_aObjectives[3];
    EXPECT_EQ(OBJECTIVE_DESTROY_TYPE, destroy.m_nKind);
    EXPECT_EQ(2, destroy.m_nAlignment);
    EXPECT_EQ(60, destroy.GetPercentage());
    EXPECT_TRUE(destroy.m_bExpired);
    EXPECT_FLOAT_EQ(86400.0f, destroy.m_fEndTime);
    EXPECT_EQ(TRIGGER_CONTACT, destroy.m_trigger.m_nKind);
    EXPECT_EQ(1, destroy.m_trigger.m_nGroup);

    EXPECT_EQ(-5, loaded->m_aObjectives[4].m_nScore);
    // A special objective's unit is a unit too.
    EXPECT_EQ(OBJECTIVE_SPECIAL + 4, loaded->m_aObjectives[5].m_nKind);
    EXPECT_EQ(loaded->FindUnit(2), loaded->m_aObjectives[5].m_pUnit.GetUnit());
    // A group that was never found stays none.
    EXPECT_EQ(nullptr, loaded->m_aObjectives[6].m_pUnit.GetGroup());

    // The war layer's part, behind the engine world's block, saves again to
    // the same bytes.
    const std::vector<uint8_t> second = SaveOf(loaded, "second.sav");
    ASSERT_EQ(first.size(), second.size());
    const size_t engine = EngineBlockSize(loaded);
    ASSERT_LT(engine, first.size());
    EXPECT_TRUE(std::equal(first.begin() + (long)engine, first.end(), second.begin() + (long)engine));
}

// A saved objective whose unit no unit of the block has refuses the whole
// block; so does a damaged table.
TEST_F(WorldSave, ObjectivesThatNameNothingRefuseTheBlock)
{
    ASSERT_TRUE(Load(WORLD));
    const struct
    {
        const char* what;
        void (*damage)(WWIISWorld*);
        const char* said;
    } cases[] = {
        { "a unit", [](WWIISWorld* w) { w->m_aObjectives[1].m_pUnit.m_uWord = 44; },
            "m_aObjectives[i].m_pUnit == 0" },
        { "a trigger", [](WWIISWorld* w) { w->m_aObjectives[2].m_trigger.m_nKind = 5; },
            "objective trigger kind" },
        { "an alignment", [](WWIISWorld* w) { w->m_aObjectives[2].m_nAlignment = 40; },
            "objective alignment" },
        { "a count", [](WWIISWorld* w) { w->m_nObjectiveCnt = WWII_OBJECTIVE_MAX + 1; }, "objective count" },
    };
    for (const auto& c : cases) {
        ResetLog();
        // A world of the scenario, damaged and saved, then gone: the side
        // table and the environment go with it.
        Fresh();
        ASSERT_TRUE(Load(WORLD));
        c.damage(m_world);
        if (m_world->m_nObjectiveCnt > WWII_OBJECTIVE_MAX) {
            // More than the table holds cannot be saved from memory: the
            // count word of an empty table is put in by hand. It lies
            // before the size word, low byte last.
            m_world->m_nObjectiveCnt = 0;
            std::vector<uint8_t> bytes = SaveOf(m_world, "bad.sav");
            bytes[bytes.size() - 5] = WWII_OBJECTIVE_MAX + 1;
            m_folder.Write("bad.sav", bytes);
        } else {
            SaveOf(m_world, "bad.sav");
        }
        Fresh();
        auto* loaded = new kvtest::AIWorld();
        Swap(loaded);
        EXPECT_EQ(-1, LoadInto(loaded, "bad.sav")) << c.what;
        EXPECT_EQ(0, loaded->GetObjectiveCount()) << c.what;
        const std::string log = Log();
        EXPECT_NE(std::string::npos, log.find(std::string("Saved world refused: ")));
        EXPECT_NE(std::string::npos, log.find(c.said)) << c.what << "\n" << log;
    }
}

// A group that has left the world since (its time in the mission over) is no
// damage: the objectives it was the target or the reach group of load, with
// their target gone, and are judged so.
TEST_F(WorldSave, ObjectivesWhoseGroupHasLeftLoadWithTheirTargetGone)
{
    ASSERT_TRUE(Load(WORLD));
    SUnitGroup* boats = m_world->FindGroup(258);
    ASSERT_NE(nullptr, boats);
    SUnitGroup* convoy = m_world->FindGroup(1);
    ASSERT_NE(nullptr, convoy);
    // The convoy leaves with its merchant; the boats' group, empty, too.
    SUnit* gold = m_world->FindUnit(1);
    m_world->DestroyUnit(gold);
    m_world->DeleteGroup(convoy);
    m_world->DestroyUnit(m_world->FindUnit(2));
    m_world->DeleteGroup(boats);
    ASSERT_EQ(nullptr, m_world->FindGroup(258));
    int size = 0;
    SaveOf(m_world, "left.sav", &size);

    Fresh();
    auto* loaded = new kvtest::AIWorld();
    Swap(loaded);
    ResetLog();
    ASSERT_EQ(size, LoadInto(loaded, "left.sav")) << Log();
    ASSERT_EQ(7, loaded->GetObjectiveCount());
    const WWIISObjective& identify = loaded->m_aObjectives[0];
    EXPECT_EQ(OBJECTIVE_IDENTIFY_GROUP, identify.m_nKind);
    EXPECT_EQ(258, identify.m_pUnit.GetId());
    EXPECT_EQ(nullptr, identify.m_pUnit.GetGroup());
    EXPECT_STREQ("Boats", identify.m_sUnitName.GetString());
    EXPECT_FALSE(identify.m_bMet);
    const WWIISObjective& reach = loaded->m_aObjectives[2];
    EXPECT_EQ(1, reach.m_nReachGroup);
    EXPECT_EQ(nullptr, loaded->FindGroup(reach.m_nReachGroup));
    EXPECT_EQ(Log().find("Saved world refused"), std::string::npos) << Log();
}

TEST_F(WorldSave, AShortBlockIsRefused)
{
    ASSERT_TRUE(Load(WORLD));
    std::vector<uint8_t> bytes = SaveOf(m_world, "whole.sav");
    bytes.resize(bytes.size() - 9);
    m_folder.Write("short.sav", bytes);
    Fresh();
    auto* loaded = new kvtest::AIWorld();
    Swap(loaded);
    EXPECT_EQ(-1, LoadInto(loaded, "short.sav"));
    EXPECT_EQ(0, loaded->GetObjectiveCount());
}

// Whether a commander is saved inside its AI's block is the AI's kind's
// choice: a unit's captain only names his group's commander, who saves with
// the group. A block whose captain says otherwise is refused, whether it
// carries the group commander's block with it or names one it does not
// carry (that world would save a commander the block never held, longer on
// every round trip).
TEST_F(WorldSave, CaptainsThatClaimTheirCommanderRefuseTheBlock)
{
    const struct
    {
        const char* what;
        int32_t unit;
        bool carried;
    } cases[] = {
        { "the merchant's captain, carrying none", 1, false },
        { "the merchant's captain, carrying the convoy's commander", 1, true },
        { "the boat's captain, carrying none", 2, false },
    };
    for (const auto& c : cases) {
        Fresh();
        ASSERT_TRUE(Load(WORLD));
        SUnit* unit = m_world->FindUnit(c.unit);
        ASSERT_NE(nullptr, unit) << c.what;
        ASSERT_NE(nullptr, unit->GetAIObject()) << c.what;
        AIObject* captain = unit->GetAIObject()->m_pCmdr;
        ASSERT_NE(nullptr, captain) << c.what;
        ASSERT_EQ(0u, captain->m_uOptions & 2u) << c.what;
        AIObject* above = captain->m_pCmdr;
        ASSERT_TRUE(!c.carried || above) << c.what;
        captain->m_uOptions |= 2u;
        if (!c.carried)
            captain->m_pCmdr = nullptr;
        SaveOf(m_world, "claimed.sav");
        captain->m_pCmdr = above;
        captain->m_uOptions &= ~2u;

        Fresh();
        auto* loaded = new kvtest::AIWorld();
        Swap(loaded);
        ResetLog();
        EXPECT_EQ(-1, LoadInto(loaded, "claimed.sav")) << c.what;
        EXPECT_EQ(0, loaded->GetObjectiveCount()) << c.what;
        const std::string log = Log();
        EXPECT_NE(std::string::npos, log.find("Saved world refused: ")) << c.what << "\n" << log;
        EXPECT_NE(std::string::npos, log.find("commander saved with an AI that only names it"))
            << c.what << "\n"
            << log;
    }
}
