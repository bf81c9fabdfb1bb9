// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ai/AICommander.h"
#include "ai/AIOrder.h"
#include "engine/PFile.h"
#include "engine/PLog.h"
#include "sim/app/CKV2Sim.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CRadioMsg.h"
#include "sim/game/CResults.h"
#include "sim/game/CUnitDB.h"
#include "sim/msglog/CMsgLog.h"
#include "support/BundledMission.h"
#include "support/LogReset.h"
#include "support/SavedGame.h"
#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"
#include "support/TempFolder.h"
#include "systems/SPropulsion.h"
#include "world/SUnit.h"
#include "world/SUnitGroup.h"

namespace {

// The bundled convoy mission loaded into the game's own world.
class ConvoyGame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_nGameState = 0;
        ResetLossCause();
        ResetSideInfo();
        SEnviroMgr::ResetTerrainTables();
        SeedRandom(1943);
        m_pWorld = new CKV2World;
        ASSERT_TRUE(m_pWorld->LoadScenario(kvtest::StagedHome::Scenarios().c_str(), "ConvoyBiscay", -1))
            << Log();
        CKV2World::RegisterRecord();
    }
    void TearDown() override
    {
        kvtest::ReleaseMission(m_pWorld);
        g_pWorld = nullptr;
        g_nGameState = 0;
    }
    std::string Log()
    {
        CloseLog();
        return TempFolder::Read(m_state / "kelvane/Sim/OrvexLog.txt");
    }
    // The world record in a saved game of that name; its bytes.
    std::vector<uint8_t> SaveGame(SWorld* world, const char* name)
    {
        EXPECT_TRUE(kvtest::SaveGameTo(m_saves.Path(), name, world));
        return m_saves.ReadBytes(name);
    }
    CKV2World* LoadGame(const char* name) { return kvtest::LoadGameFrom(m_saves.Path(), name); }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_stateEnv { "XDG_STATE_HOME", m_state.Path().c_str() };
    ScopedEnv m_cacheEnv { "XDG_CACHE_HOME", m_state.Path().c_str() };
    ScopedEnv m_dataEnv { "XDG_DATA_HOME", m_state.Path().c_str() };
    kvtest::ScratchFolder m_saves;
    CKV2World* m_pWorld = nullptr;
};

} // namespace

TEST_F(ConvoyGame, TheMissionsGamePartIsRead)
{
    EXPECT_STREQ(m_pWorld->GetTitle(), "Convoy in the Bay of Biscay");
    std::vector<int32_t> triggers;
    for (RadioEvent* e = m_pWorld->GetFirstRadioEvent(); e; e = e->m_pNext)
        triggers.push_back(e->m_nTrigger);
    EXPECT_EQ(triggers,
        (std::vector<int32_t> { RADIO_TRIGGER_CONTINUE, RADIO_TRIGGER_STATION, RADIO_TRIGGER_KEYCMD,
            RADIO_TRIGGER_TIME, RADIO_TRIGGER_SIGHTING, RADIO_TRIGGER_DESTRUCT, RADIO_TRIGGER_WAYPT }));
    const RadioEvent* e = m_pWorld->GetFirstRadioEvent();
    EXPECT_TRUE(e->m_bTutorial && e->m_pNext->m_bTutorial && e->m_pNext->m_pNext->m_bTutorial);
    EXPECT_EQ(e->m_pNext->m_pNext->m_nKeyCode, 0x2E);
    const RadioEvent* time = e->m_pNext->m_pNext->m_pNext;
    EXPECT_EQ(time->m_fTime, 900.0f);
    EXPECT_NE(time->m_pNext->m_pGroup, nullptr); // the convoy
    ASSERT_NE(time->m_pNext->m_pNext->m_pUnit, nullptr);
    EXPECT_STREQ(time->m_pNext->m_pNext->m_pUnit->GetName(), "USS Whitcomb");
    EXPECT_EQ(time->m_pNext->m_pNext->m_pNext->m_pGroup, time->m_pNext->m_pGroup);

    SUnit* straggler = m_pWorld->FindUnit(6);
    ASSERT_NE(straggler, nullptr);
    EXPECT_FLOAT_EQ(straggler->m_fDamage, 0.3f * straggler->m_fDamageCapacity);
    auto* propulsion = dynamic_cast<SPropulsion*>(m_pWorld->GetPlayerUnit()->GetPropulsion());
    ASSERT_NE(propulsion, nullptr);
    ASSERT_NE(propulsion->GetFuelStore(), nullptr);
    EXPECT_NEAR(
        propulsion->GetFuelStore()->GetLevel() / propulsion->GetFuelStore()->GetCapacity(), 0.6f, 1e-4f);

    EXPECT_EQ(m_pWorld->GetObjectiveCount(), 7);
    EXPECT_NE(m_pWorld->FindBase("Lorient"), nullptr);
    EXPECT_NE(m_pWorld->FindBase("Liverpool"), nullptr);
}

TEST_F(ConvoyGame, TheConvoysWayPointMessageFiresAtTheWayPointItsOrdersGive)
{
    RadioEvent* turn = m_pWorld->GetFirstRadioEvent();
    while (turn != nullptr && turn->m_nTrigger != RADIO_TRIGGER_WAYPT)
        turn = turn->m_pNext;
    ASSERT_NE(turn, nullptr);
    ASSERT_NE(turn->m_pGroup, nullptr);
    // The route the convoy's commander steers, as the chart reads it.
    auto* commander = dynamic_cast<AICommander*>(turn->m_pGroup->GetCommander());
    ASSERT_NE(commander, nullptr);
    int count = 0, loop = 0;
    float* route = commander->GetWaypointArray(&count, &loop);
    ASSERT_GE(count, 1);
    const float longitude = route[0], latitude = route[2];
    delete[] route;
    EXPECT_EQ(turn->m_fLongitude, longitude);
    EXPECT_EQ(turn->m_fLatitude, latitude);
    // The commander's notice of the way point reached fires it.
    m_pWorld->OnWaypointReached(turn->m_pGroup, longitude, latitude);
    EXPECT_TRUE(turn->m_bFired);
    ASSERT_NE(m_pWorld->GetRadioTraffic(), nullptr);
    EXPECT_STREQ(m_pWorld->GetRadioTraffic()->m_szText, "BdU: convoy holds north");
    EXPECT_STREQ(m_pWorld->GetRadioTraffic()->m_szName, "ConvoyTurns");
}

TEST_F(ConvoyGame, TheBoatsGroupPassesToThePlayersCommandAndNoOtherDoes)
{
    SUnit* boat = m_pWorld->GetPlayerUnit();
    ASSERT_NE(boat, nullptr);
    auto* own = dynamic_cast<AICommander*>(boat->GetGroup()->GetCommander());
    ASSERT_NE(own, nullptr);
    // The group's commander is overridden and takes no initiative of its
    // own; the boat's own commander heard it from the group.
    EXPECT_NE(own->GetFlags() & 4u, 0u);
    ASSERT_NE(own->GetROEOrder(), nullptr);
    EXPECT_EQ(own->GetROEOrder()->m_uInitiative, 3u);
    AIObject* helm = boat->GetAIObject();
    ASSERT_NE(helm, nullptr);
    ASSERT_NE(helm->GetCommander(), nullptr);
    EXPECT_NE(helm->GetCommander()->GetFlags() & 4u, 0u);
    // The convoy and its escort keep their own commanders' orders.
    for (int32_t id : { 1, 7 }) {
        SUnitGroup* group = m_pWorld->FindUnit(id)->GetGroup()->GetTopGroup();
        auto* theirs = dynamic_cast<AICommander*>(group->GetCommander());
        ASSERT_NE(theirs, nullptr) << id;
        EXPECT_EQ(theirs->GetFlags() & 4u, 0u) << id;
    }
}

TEST_F(ConvoyGame, ASavedGameLoadsAndSavesAgainToTheSameBytes)
{
    kvtest::RunWorld(*m_pWorld, 600.0f);
    // The tutorial at its first page, as the application starts it.
    m_pWorld->RestartTutorial();
    ASSERT_NE(m_pWorld->GetTutorialEvent(), nullptr);
    // One kill in the ledger that leaves the world, one hit on a unit that stays.
    SUnit* tamar = m_pWorld->FindUnit(1);
    SUnit* escort = m_pWorld->FindUnit(7);
    ASSERT_TRUE(tamar && escort);
    m_pWorld->RecordHit(escort, LEDGER_HIT_B, 0.2f);
    m_pWorld->RecordHit(tamar, LEDGER_HIT_A, 0.6f);
    tamar->m_fIntegrity = 0.0f;
    m_pWorld->RecordHit(tamar, LEDGER_HIT_A, 0.4f);
    m_pWorld->RecordRemoval(tamar);
    m_pWorld->DestroyUnit(tamar);

    const std::vector<uint8_t> saved = SaveGame(m_pWorld, "Patrol.gam");
    ASSERT_FALSE(saved.empty());
    // Where the front end finds the scenario's name in the file.
    const char name[] = "ConvoyBiscay";
    const auto at = std::search(saved.begin(), saved.end(), name, name + sizeof name - 1);
    ASSERT_NE(at, saved.end());
    RecordProperty("ScenarioNameOffset", std::to_string(at - saved.begin()));
    std::printf("scenario name at offset %d of %zu bytes\n", (int)(at - saved.begin()), saved.size());
    EXPECT_TRUE(m_pWorld->IsSaved());

    CKV2World* loaded = LoadGame("Patrol.gam");
    ASSERT_NE(loaded, nullptr) << Log();
    g_pWorld = loaded;
    EXPECT_STREQ(loaded->GetTitle(), m_pWorld->GetTitle());
    // The continued mission has the scenario's events as they stood, its
    // time-out and its place in the tutorial, though it reads no scenario.
    EXPECT_FLOAT_EQ(loaded->GetTimeOut(), m_pWorld->GetTimeOut());
    EXPECT_FLOAT_EQ(loaded->MissionTime(), m_pWorld->MissionTime());
    EXPECT_TRUE(loaded->m_bContinued);
    int events = 0;
    for (const RadioEvent *a = m_pWorld->GetFirstRadioEvent(), *b = loaded->GetFirstRadioEvent(); a || b;
         a = a->m_pNext, b = b->m_pNext, ++events) {
        ASSERT_TRUE(a && b) << "event " << events;
        EXPECT_STREQ(a->m_szTitle, b->m_szTitle);
        EXPECT_EQ(a->m_nTrigger, b->m_nTrigger);
        EXPECT_EQ(a->m_bFired, b->m_bFired) << a->m_szTitle;
        EXPECT_EQ(a->m_pUnit != nullptr, b->m_pUnit != nullptr) << a->m_szTitle;
        EXPECT_EQ(a->m_pGroup != nullptr, b->m_pGroup != nullptr) << a->m_szTitle;
        EXPECT_EQ(a == m_pWorld->GetTutorialEvent(), b == loaded->GetTutorialEvent()) << a->m_szTitle;
    }
    EXPECT_GT(events, 0);
    const UnitResultRecord* first = loaded->GetFirstUnitResult();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->m_pUnit, nullptr);
    EXPECT_STREQ(first->m_pUnit->GetName(), "USS Whitcomb");
    ASSERT_NE(first->m_pNext, nullptr);
    EXPECT_EQ(first->m_pNext->m_pUnit, nullptr);
    ASSERT_NE(first->m_pNext->m_pRecord, nullptr);
    EXPECT_STREQ(first->m_pNext->m_pRecord->m_szName, "Empire Tamar");
    EXPECT_EQ(first->m_pNext->m_uFlags & LEDGER_KILLED_BY_PLAYER, LEDGER_KILLED_BY_PLAYER);

    // Saved again, the file has the same size and the game part the same
    // bytes. (The units' blocks may come back a step off in their held
    // angles, as the war layer's own round trip allows.)
    const std::vector<uint8_t> again = SaveGame(loaded, "Again.gam");
    ASSERT_EQ(again.size(), saved.size());
    struct Part
    {
        CKV2World& world;
        int Save(PFile* f) { return world.SaveGamePart(f); }
    };
    kvtest::StateBlockFiles parts;
    Part before { *m_pWorld }, after { *loaded };
    g_pWorld = m_pWorld;
    const std::vector<uint8_t> partBefore = parts.Save(before);
    g_pWorld = loaded;
    const std::vector<uint8_t> partAfter = parts.Save(after);
    EXPECT_TRUE(partBefore == partAfter);
    ASSERT_LT(partBefore.size(), saved.size());
    EXPECT_NE(std::search(again.begin(), again.end(), partAfter.begin(), partAfter.end()), again.end());

    // Both judge the objectives alike.
    loaded->EvaluateObjectives(0, false);
    g_pWorld = m_pWorld;
    m_pWorld->EvaluateObjectives(0, false);
    for (int i = 0; i < m_pWorld->GetObjectiveCount(); ++i)
        EXPECT_EQ(loaded->GetObjective(i)->m_bMet, m_pWorld->GetObjective(i)->m_bMet) << i;
    g_pWorld = loaded;
    delete loaded;
    g_pWorld = m_pWorld;
}

TEST_F(ConvoyGame, AGameWhoseTargetGroupHasGoneHomeLoadsAndJudgesItUnmet)
{
    // Sink the escort group, says an eighth objective; but its time in the
    // mission runs out and it leaves the world before the game is saved.
    SUnitGroup* escorts = m_pWorld->FindUnit(7)->GetGroup()->GetTopGroup();
    const int32_t escortId = escorts->GetID();
    WWIISObjective& sink = m_pWorld->m_aObjectives[m_pWorld->m_nObjectiveCnt++];
    sink = WWIISObjective();
    sink.m_nKind = OBJECTIVE_DESTROY_GROUP;
    sink.m_nAlignment = m_pWorld->GetPlayerUnit()->GetAlignment();
    sink.m_bPrimary = true;
    sink.m_pUnit.SetGroup(escorts);
    sink.m_fEndTime = 9999999.0f;
    // Its ships leave, then the group, as the world lets them go.
    while (SUnit* ship = escorts->GetFirstMember())
        m_pWorld->DestroyUnit(ship);
    m_pWorld->DeleteGroup(escorts);
    ASSERT_EQ(m_pWorld->FindGroup(escortId), nullptr) << "the escort group is still in the world";

    SaveGame(m_pWorld, "Escorts.gam");
    CKV2World* loaded = LoadGame("Escorts.gam");
    ASSERT_NE(loaded, nullptr) << Log();
    g_pWorld = loaded;
    ASSERT_EQ(loaded->GetObjectiveCount(), 8);
    EXPECT_EQ(loaded->GetObjective(7)->m_pUnit.GetGroup(), nullptr);
    loaded->EvaluateObjectives(0, false);
    EXPECT_FALSE(loaded->GetObjective(7)->m_bMet);
    delete loaded;
    g_pWorld = m_pWorld;
}

TEST_F(ConvoyGame, ARecordOfAnotherTagIsRefused)
{
    std::vector<uint8_t> saved = SaveGame(m_pWorld, "Patrol.gam");
    const char tag[] = "KV2001";
    auto at = std::search(saved.begin(), saved.end(), tag, tag + 6);
    ASSERT_NE(at, saved.end());
    at[5] = '0';
    m_saves.Write("Old.gam", saved);
    EXPECT_EQ(LoadGame("Old.gam"), nullptr);
    g_pWorld = m_pWorld;
}

// The message log of the patrol is kept beside the saved game under its
// name and comes back with it: the player finds the patrol's log as it stood.
TEST_F(ConvoyGame, TheMessageLogComesBackWithTheSavedGame)
{
    CMsgLog log;
    g_pMsgLog = &log;
    log.AddLine("09:12  Lookout: unidentified tanker sighted, bearing 285.", false);
    log.AddLine("10:16  Tube 1 fired.", false);
    SaveGame(m_pWorld, "Patrol.gam");
    const std::string written = TempFolder::Read(m_state / "kelvane/Sim/Logs/Patrol.log");
    EXPECT_NE(written.find("Tube 1 fired."), std::string::npos) << written;

    CMsgLog later;
    g_pMsgLog = &later;
    CKV2World* loaded = LoadGame("Patrol.gam");
    g_pMsgLog = nullptr;
    ASSERT_NE(loaded, nullptr) << Log();
    ASSERT_EQ(later.GetLines().GetCount(), 2) << Log();
    EXPECT_NE(std::strstr(later.GetLines().GetString(1), "10:16  Tube 1 fired."), nullptr);
    g_pWorld = loaded;
    delete loaded;
    g_pWorld = m_pWorld;
}

// Every unit of the mission is found in its nation's database from the
// nation its unit file names, so the debriefing can show its class.
TEST_F(ConvoyGame, EveryUnitIsFoundInItsNationsDatabase)
{
    int found = 0;
    for (int i = 0; i < m_pWorld->GetUnitCount(); ++i) {
        SUnit* unit = m_pWorld->GetUnit(i);
        if (unit == nullptr || (unit->GetCategory() & UNIT_CAT_MASK) == UNIT_CAT_ORDNANCE)
            continue;
        int nation = 0;
        const uint16_t number = m_pWorld->LookupUnitClass(unit, nation);
        EXPECT_NE(0, number) << unit->GetName() << " (" << unit->m_szOrigin << ")";
        EXPECT_EQ(CUnitDB::NationOfOrigin(unit->m_szOrigin), nation) << unit->GetName();
        found += number != 0;
    }
    EXPECT_GT(found, 5);
}

TEST_F(ConvoyGame, ARefusedSavedGameLeavesNoHalfBuiltWorldBehind)
{
    // A saved world whose objective names a unit that no unit is: refused
    // whole, and the units it had read go with it, out of its own tables.
    WWIISObjective& sink = m_pWorld->m_aObjectives[m_pWorld->m_nObjectiveCnt++];
    sink = WWIISObjective();
    sink.m_nKind = OBJECTIVE_DESTROY_UNIT;
    sink.m_nAlignment = m_pWorld->GetPlayerUnit()->GetAlignment();
    sink.m_pUnit.m_uTag = WWIISObjectiveTarget::UNIT;
    sink.m_pUnit.m_uWord = 99;
    SaveGame(m_pWorld, "Damaged.gam");
    const int units = m_pWorld->GetUnitCount();
    ResetLog();
    EXPECT_EQ(LoadGame("Damaged.gam"), nullptr);
    EXPECT_EQ(g_pWorld, m_pWorld);
    EXPECT_EQ(m_pWorld->GetUnitCount(), units);
    const std::string log = Log();
    EXPECT_NE(log.find("Saved world refused: Damaged.gam: m_aObjectives[i].m_pUnit == 0"), std::string::npos)
        << log;
}
