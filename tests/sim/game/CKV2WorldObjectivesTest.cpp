/*
 * Sets up small worlds by hand and checks how the game judges them: the results table it fills,
 * the game state it settles on, the Results.dat it writes and the notices it sends. The world
 * tests put the boat or other ships in first, enter kills through Sink and RecordHit, append goals
 * with Objective, and then let EvaluateObjectives, DecideOutcome or UpdateMission judge. Results
 * rows are read by index: the player added first is unit row 0, other units follow as added, and
 * objectives keep their order. The game state, clock and top handler are globals, so a test that
 * swaps the clock or handler must put the old one back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CResults.h"
#include "support/GameWorldFixture.h"
#include "support/ScenarioFixture.h"
#include "support/TempFolder.h"
#include "world/SWorldEvent.h"

namespace {

// The game world with the player's tree in a folder of the test's own, so
// that Results.dat lands there.
class Outcome : public kvtest::GameWorld
{
protected:
    // Takes the next slot of the world's own array and returns it by reference, so the caller can
    // still set the target or the hidden flag. Alignment 2 matches the side the tests give to
    // AddPlayer; the target itself is left to the caller.
    WWIISObjective& Objective(int32_t kind, bool primary = true, int32_t percentage = 100)
    {
        WWIISObjective& o = m_pWorld->m_aObjectives[m_pWorld->m_nObjectiveCnt++];
        o.m_nKind = kind;
        o.m_nAlignment = 2;
        o.m_bPrimary = primary;
        o.SetPercentage(percentage);
        return o;
    }
    // Sunk, with the player's ledger saying the player did it.
    void SinkByPlayer(SUnit* u)
    {
        // The hit is reported on a unit that is already down, with a damage share of 1.0, well
        // over the half that makes a kill the player's.
        Sink(u);
        m_pWorld->RecordHit(u, LEDGER_HIT_A, 1.0f);
    }
    const CResults& Results() const { return *m_pWorld->GetResults(); }
    static float Param2(const ResultsObjective& o)
    {
        // For tonnage goals the integer field holds the bits of a float, so they are copied over
        // unchanged. A plain cast would convert the integer's value and give a meaningless number.
        float f;
        std::memcpy(&f, &o.m_nParam2, 4);
        return f;
    }

    // Must stay declared ahead of m_env: members are built in this order, and m_env takes its path
    // from this folder. Both exist before gtest calls SetUp.
    TempFolder m_data;
    ScopedEnv m_env { "XDG_DATA_HOME", m_data.Path().c_str() };
};

} // namespace

TEST_F(Outcome, SurvivalCountsOwnUnitsAndWithNoneIsWhole)
{
    AddPlayer(2);
    Objective(OBJECTIVE_SURVIVE, true, 100);
    // The goal is met, yet the call returns false. Tests that read Results() afterwards pass true
    // as the second argument; those that look only at the return value or at m_bMet pass false.
    ASSERT_FALSE(m_pWorld->EvaluateObjectives(0, true));
    // The boat alone: one own unit, afloat.
    EXPECT_EQ(Results().m_aObjectives[0].m_uValue, 100);
    EXPECT_EQ(Results().m_aObjectives[0].m_uAchieved, 1);

    // A world whose player is on a side with no units counts 100 %.
    m_pWorld->GetPlayerUnit()->m_uCategory = UNIT_CAT_AIRCRAFT; // aircraft are not counted
    m_pWorld->EvaluateObjectives(0, true);
    // With the boat out of the count there are 0 of 0 units, which has to come out as 100 and
    // achieved.
    EXPECT_EQ(Results().m_aObjectives[0].m_uValue, 100);
    EXPECT_EQ(Results().m_aObjectives[0].m_uAchieved, 1);

    m_pWorld->GetPlayerUnit()->m_uCategory = UNIT_CAT_SUBMARINE;
    for (int i = 0; i < 3; ++i)
        Add(UNIT_TYPE_SUB_ATTACK, 10 + i, "Pack", 2, 769.0f);
    // The boat and units 10 to 12 make four of the player's side. One sunk leaves 3 of 4, or 75,
    // which is short of the 100 asked for and so also breaks the all-primary result.
    Sink(m_pWorld->FindUnit(10));
    m_pWorld->EvaluateObjectives(0, true);
    EXPECT_EQ(Results().m_aObjectives[0].m_uValue, 75);
    EXPECT_EQ(Results().m_aObjectives[0].m_uAchieved, 0);
    EXPECT_FALSE(Results().m_bAllPrimaryMet);
}

TEST_F(Outcome, TonnageCountsThePlayersKillsAndSubtractsNeutralAndOwnShips)
{
    AddPlayer(2);
    SUnit* enemyMerchant = Add(UNIT_TYPE_MERCHANT, 1, "Empire Tamar", 1, 5000.0f);
    SUnit* enemyTanker = Add(UNIT_TYPE_TANKER, 2, "San Florentino", 1, 8000.0f);
    SUnit* neutral = Add(UNIT_TYPE_MERCHANT, 3, "Monte Gorbea", 0, 2000.0f);
    SUnit* own = Add(UNIT_TYPE_DESTROYER, 4, "Z 27", 2, 1000.0f);
    SUnit* sunkByOthers = Add(UNIT_TYPE_MERCHANT, 5, "Other's", 1, 3000.0f);
    SUnit* escort = Add(UNIT_TYPE_DESTROYER, 6, "HMS Vanoc", 1, 1300.0f);
    for (SUnit* u : { enemyMerchant, enemyTanker, neutral, own, escort })
        SinkByPlayer(u);
    // Sunk with no hit in the ledger, so its 3000 tons must appear in neither total.
    Sink(sunkByOthers);
    WWIISObjective& total = Objective(OBJECTIVE_TONNAGE);
    // Exactly what the player's kills add up to: 13000 + 1300 - 2000 - 1000 = 11300. Reaching the
    // figure is therefore enough. The cargo goal below asks for 11001 against 11000 and misses by
    // one ton, and the warship goal asks for exactly 1300 - 1000 = 300.
    total.m_pUnit.SetFloat(13000.0f + 1300.0f - 2000.0f - 1000.0f);
    WWIISObjective& cargo = Objective(OBJECTIVE_TONNAGE_CARGO);
    cargo.m_pUnit.SetFloat(11001.0f);
    Objective(OBJECTIVE_TONNAGE_WARSHIP).m_pUnit.SetFloat(300.0f);

    m_pWorld->EvaluateObjectives(0, true);
    // Each deduction falls on the total of the ship's own kind: the neutral merchant lowers the
    // merchant figure, the player's own destroyer the warship figure.
    EXPECT_FLOAT_EQ(Results().m_fMerchantTonnage, 5000.0f + 8000.0f - 2000.0f);
    EXPECT_FLOAT_EQ(Results().m_fWarshipTonnage, 1300.0f - 1000.0f);
    EXPECT_EQ(Results().m_aObjectives[0].m_uAchieved, 1);
    EXPECT_FLOAT_EQ(Param2(Results().m_aObjectives[0]), 11300.0f);
    EXPECT_EQ(Results().m_aObjectives[1].m_uAchieved, 0);
    EXPECT_EQ(Results().m_aObjectives[2].m_uAchieved, 1);
    // The players' kills carry flag 1, the others' kill not.
    EXPECT_EQ(Results().m_aUnits[1].m_uFlags & RESULTS_FLAG_KILLED, RESULTS_FLAG_KILLED);
    EXPECT_EQ(Results().m_aUnits[5].m_uFlags & RESULTS_FLAG_KILLED, 0);
    EXPECT_EQ(Results().m_aUnits[3].m_uFlags & RESULTS_FLAG_NEUTRAL, RESULTS_FLAG_NEUTRAL);
    EXPECT_EQ(Results().m_aUnits[4].m_uFlags & RESULTS_FLAG_OWN_SIDE, RESULTS_FLAG_OWN_SIDE);
}

TEST_F(Outcome, AKillSharedWithAnotherIsThePlayersFromHalfTheDamage)
{
    struct Case
    {
        float playerDamage;
        uint32_t expected;
    };
    const Case cases[] = {
        { 0.5f, LEDGER_HIT_A | LEDGER_KILLED_BY_PLAYER },
        { 0.49f, LEDGER_HIT_A | LEDGER_KILLED_BY_OTHER },
    };
    int id = 1;
    for (const Case& c : cases) {
        SUnit* u = Add(UNIT_TYPE_MERCHANT, id++, "Shared", 1, 4000.0f);
        // The player's share is booked while the ship is still afloat; the kill is settled by the
        // first report after the sinking.
        m_pWorld->RecordHit(u, LEDGER_HIT_A, c.playerDamage);
        Sink(u);
        // This report names another as the killer, but the share already in the ledger decides:
        // 0.5 still gives the player the kill, 0.49 does not. The returned flags also keep the
        // earlier LEDGER_HIT_A.
        EXPECT_EQ(m_pWorld->RecordHit(u, LEDGER_KILLED_BY_OTHER, 0.0f), c.expected) << c.playerDamage;
        // Once the kill is booked, a later report keeps it, even one that
        // names the other side of it.
        EXPECT_EQ(m_pWorld->RecordHit(u, 0, 0.0f), c.expected) << c.playerDamage;
        const uint32_t other
            = (c.expected & LEDGER_KILLED_BY_PLAYER) ? LEDGER_KILLED_BY_OTHER : LEDGER_KILLED_BY_PLAYER;
        EXPECT_EQ(m_pWorld->RecordHit(u, other, 0.0f), c.expected) << c.playerDamage;
    }
}

TEST_F(Outcome, JustAchievedIsReportedOnceWhenAKillObjectiveIsFirstMet)
{
    AddPlayer(2);
    SUnit* target = Add(UNIT_TYPE_MERCHANT, 1, "Target", 1, 6000.0f);
    Objective(OBJECTIVE_TONNAGE).m_pUnit.SetFloat(5000.0f);
    EXPECT_FALSE(m_pWorld->EvaluateObjectives(0, false));
    SinkByPlayer(target);
    EXPECT_TRUE(m_pWorld->EvaluateObjectives(0, false));
    EXPECT_TRUE(m_pWorld->m_aObjectives[0].m_bMet);
    // The 6000 tons still exceed the 5000 asked for, but the goal was already marked as met, so it
    // is not news a second time.
    EXPECT_FALSE(m_pWorld->EvaluateObjectives(0, false));
}

TEST_F(Outcome, AbandoningShipWeighsTheForcesInRange)
{
    struct Force
    {
        uint32_t type;
        int32_t side;
        double metresEast;
    };
    struct Case
    {
        const char* what;
        bool abandoned;
        std::vector<Force> forces;
        int32_t state;
    };
    // No case adds an objective, so the result depends on the ships near the boat and on whether
    // it was abandoned. Distances of 39900 and 40100 metres stand on either side of the 40 km
    // limit, and 50000 counts as nobody near.
    const Case cases[] = {
        { "nobody near", true, { { UNIT_TYPE_DESTROYER, 1, 50000.0 } }, GAME_OUTCOME_CREW_FREE },
        { "only friends near", true, { { UNIT_TYPE_DESTROYER, 2, 1000.0 } }, GAME_OUTCOME_ACCOMPLISHED },
        { "only enemies near", true, { { UNIT_TYPE_DESTROYER, 1, 1000.0 } }, GAME_OUTCOME_CREW_TAKEN },
        { "the enemy share below 30 %", true,
            { { UNIT_TYPE_DESTROYER, 1, 1000.0 }, { UNIT_TYPE_BATTLESHIP, 2, 1000.0 } },
            GAME_OUTCOME_CREW_FREE },
        { "aircraft on both sides, no ships", true,
            { { UNIT_TYPE_BOMBER, 1, 1000.0 }, { UNIT_TYPE_FIGHTER, 2, 1000.0 } }, GAME_OUTCOME_CREW_FREE },
        { "merchants weigh nothing", true, { { UNIT_TYPE_MERCHANT, 1, 1000.0 } }, GAME_OUTCOME_CREW_FREE },
        { "a neutral warship is nobody", true, { { UNIT_TYPE_CRUISER, 0, 1000.0 } }, GAME_OUTCOME_CREW_FREE },
        { "enemies near at the end", false, { { UNIT_TYPE_DESTROYER, 1, 39900.0 } },
            GAME_OUTCOME_ENEMY_NEAR },
        { "enemies beyond 40 km", false, { { UNIT_TYPE_DESTROYER, 1, 40100.0 } }, GAME_OUTCOME_ACCOMPLISHED },
    };
    for (const Case& c : cases) {
        // Run by hand to give every case a new world; otherwise ships from the case before would
        // still be in range and their ids, which restart at 1, would clash. The calls stay paired,
        // since gtest made the first SetUp and makes the last TearDown.
        TearDown();
        SetUp();
        SUnit* boat = AddPlayer(2);
        SGeoPosition here;
        here.SetLongitude(-14.0);
        here.SetLatitude(45.5);
        boat->GetPhysicsObject()->SetGeoPosition(here);
        int id = 1;
        for (const Force& f : c.forces) {
            SUnit* u = Add(f.type, id++, "Near", f.side, 1000.0f);
            SGeoPosition there = here;
            // The distance in metres becomes degrees through the world's own scale. The latitude
            // is the boat's, so the ships lie apart along the east-west line only.
            there.SetLongitude(-14.0 + f.metresEast / m_pWorld->m_dMetresPerDegLon);
            u->GetPhysicsObject()->SetGeoPosition(there);
        }
        m_pWorld->DecideOutcome(0, c.abandoned);
        EXPECT_EQ(g_nGameState, c.state) << c.what;
    }
}

TEST_F(Outcome, EarlierStatesAreReplacedOrKeptByTheOutcome)
{
    struct Case
    {
        int32_t before;
        int32_t after;
    };
    // Abandoning and running out of time are passing states that DecideOutcome turns into a final
    // one. The last three are final already and must survive another call.
    const Case cases[] = {
        { GAME_OUTCOME_ABANDON, GAME_OUTCOME_CREW_FREE },
        { GAME_OUTCOME_TIME_OUT, GAME_OUTCOME_ACCOMPLISHED },
        { GAME_OUTCOME_BOAT_LOST, GAME_OUTCOME_BOAT_LOST },
        { GAME_OUTCOME_CREW_TAKEN, GAME_OUTCOME_CREW_TAKEN },
        { GAME_OUTCOME_CREW_FREE, GAME_OUTCOME_CREW_FREE },
    };
    // One world serves all the cases, with no other unit and no objective in it; that is why
    // abandoning ends with the crew free and a time-out with the mission accomplished.
    AddPlayer(2);
    for (const Case& c : cases) {
        g_nGameState = c.before;
        m_pWorld->DecideOutcome(0, c.before == GAME_OUTCOME_ABANDON);
        EXPECT_EQ(g_nGameState, c.after) << c.before;
    }
    // A sunk boat is lost whatever the objectives say.
    g_nGameState = 0;
    // The state had to be cleared first: the last case left GAME_OUTCOME_CREW_FREE, which
    // DecideOutcome keeps, and the loss would not show.
    Sink(m_pWorld->GetPlayerUnit());
    m_pWorld->DecideOutcome(0, false);
    EXPECT_EQ(g_nGameState, GAME_OUTCOME_BOAT_LOST);
}

TEST_F(Outcome, ForcedCompletionMeetsTheObjectivesAndMarksTheirTargetsDestroyed)
{
    AddPlayer(2);
    Add(UNIT_TYPE_MERCHANT, 1, "Afloat", 1, 5000.0f);
    Objective(OBJECTIVE_DESTROY_TYPE, true, 100).m_pUnit.SetCode(UNIT_TYPE_MERCHANT);
    Objective(OBJECTIVE_TONNAGE, false).m_pUnit.SetFloat(50000.0f);

    // A first argument of 1 forces the primary objectives only; the 2 further down forces the
    // secondary one as well.
    m_pWorld->DecideOutcome(1, false);
    EXPECT_EQ(g_nGameState, GAME_OUTCOME_ACCOMPLISHED);
    EXPECT_EQ(Results().m_aObjectives[0].m_uAchieved, 1);
    EXPECT_EQ(Results().m_aObjectives[0].m_uValue, 100);
    EXPECT_EQ(Results().m_aObjectives[1].m_uAchieved, 0); // not primary
    // The merchant is still afloat in the world; only its row in the results is written as
    // destroyed.
    EXPECT_EQ(Results().m_aUnits[1].m_uHealth, 0);
    EXPECT_EQ(Results().m_aUnits[0].m_uHealth, 100); // the player's own side is spared

    m_pWorld->DecideOutcome(2, false);
    EXPECT_EQ(Results().m_aObjectives[1].m_uAchieved, 1);
    // The row shows the 50000 tons asked for, although nothing has been sunk.
    EXPECT_FLOAT_EQ(Param2(Results().m_aObjectives[1]), 50000.0f);
    // The world's own objectives keep what the world says.
    EXPECT_FALSE(m_pWorld->m_aObjectives[1].m_bMet);
}

TEST_F(Outcome, ResultsFileCarriesTheDecidedOutcome)
{
    AddPlayer(2);
    SUnit* merchant = Add(UNIT_TYPE_MERCHANT, 1, "Empire Tamar", 1, 5000.0f);
    SinkByPlayer(merchant);
    Objective(OBJECTIVE_TONNAGE).m_pUnit.SetFloat(4000.0f);
    WWIISObjective& hidden = Objective(OBJECTIVE_SURVIVE);
    hidden.m_bHidden = true;
    g_nGameState = GAME_OUTCOME_TIME_OUT;
    // The 5000 tons sunk pass the 4000 asked for, so the time-out set above gives way to an
    // accomplished mission.
    m_pWorld->DecideOutcome(0, false);

    // A separate object reads the file back, so the checks below see what reached the disk and not
    // the world's copy in memory.
    CResults read;
    PPath folder;
    ASSERT_TRUE(CResults::GetFolder(folder));
    ASSERT_TRUE(read.Read(folder, RESULTS_FILE_NAME));
    EXPECT_EQ(read.m_nGameState, GAME_OUTCOME_ACCOMPLISHED);
    ASSERT_EQ(read.m_nUnitCnt, 2);
    EXPECT_EQ(read.m_nPlayerIndex, 0);
    EXPECT_STREQ(read.m_aUnits[1].m_szName, "Empire Tamar");
    EXPECT_EQ(read.m_aUnits[1].m_uTonnage, 5000);
    EXPECT_EQ(read.m_aUnits[1].m_uHealth, 0);
    ASSERT_EQ(read.m_nObjectiveCnt, 1); // the hidden one is left out
    EXPECT_EQ(read.m_aObjectives[0].m_uAchieved, 1);
    EXPECT_FLOAT_EQ(read.m_fMerchantTonnage, 5000.0f);
    EXPECT_TRUE(read.m_bAllPrimaryMet);
}

TEST_F(Outcome, ALeftUnitKeepsItsRecordAndItsTonnage)
{
    AddPlayer(2);
    SUnit* merchant = Add(UNIT_TYPE_MERCHANT, 1, "Empire Tamar", 1, 5000.0f);
    // Set before RecordRemoval, because the record must carry the killer's name and side once the
    // ship is gone.
    merchant->m_pKiller = m_pWorld->GetPlayerUnit();
    SinkByPlayer(merchant);
    // The order matters: the ship is recorded while it still exists, then taken out of the world,
    // and only then deleted, so the world is not left holding a freed unit.
    m_pWorld->RecordRemoval(merchant);
    m_pWorld->RemoveUnit(merchant);
    delete merchant;

    const UnitResultRecord* entry = m_pWorld->GetFirstUnitResult();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_pUnit, nullptr);
    ASSERT_NE(entry->m_pRecord, nullptr);
    EXPECT_EQ(entry->m_pRecord->m_uFlags & RESULTS_FLAG_KILLED, RESULTS_FLAG_KILLED);
    EXPECT_STREQ(entry->m_pRecord->m_szKillerName, "U-650");
    EXPECT_EQ(entry->m_pRecord->m_nKillerSide, 2);

    Objective(OBJECTIVE_TONNAGE).m_pUnit.SetFloat(5000.0f);
    m_pWorld->EvaluateObjectives(0, true);
    EXPECT_FLOAT_EQ(Results().m_fMerchantTonnage, 5000.0f);
    EXPECT_EQ(Results().m_aObjectives[0].m_uAchieved, 1);
    // The boat and the departed merchant, whose row can now come only from its record.
    EXPECT_EQ(Results().m_nUnitCnt, 2);
}

TEST(UnitNations, OriginTextsNameTheirDatabases)
{
    struct Case
    {
        const char* origin;
        int nation;
    };
    // USSR begins with US but must give 13, not 1, so a bare prefix match would fail here. Lower
    // case and the shortened "Netherl" are accepted too, and a name that is not known gives 0.
    const Case cases[] = {
        { "USSR", 13 },
        { "US", 1 },
        { "USA", 1 },
        { "germany", 3 },
        { "England", 4 },
        { "Netherl", 7 },
        { "Canada", 16 },
        // The unit files' adjectives.
        { "British", 4 },
        { "American", 1 },
        { "German", 3 },
        { "Atlantis", 0 },
        { "", 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CKV2World::NationOf(c.origin), c.nation) << c.origin;
}

TEST_F(Outcome, TheMonitorJudgesEveryThreeSecondsOfPlayAndTellsWhatWasMet)
{
    PClock clock;
    PClock* const saved = g_pClock;
    g_pClock = &clock;
    // From here time moves only through PClock::Step, which makes the three-second limit exact to
    // test.
    PClock::SetStepped(true);
    AddPlayer(2);
    SUnit* target = Add(UNIT_TYPE_MERCHANT, 1, "Target", 1, 6000.0f);
    Objective(OBJECTIVE_TONNAGE).m_pUnit.SetFloat(5000.0f);
    Objective(OBJECTIVE_RADIO_CONTACT).m_pUnit.SetCode(1);
    // Counts the objective events now waiting in the world's list, not all those ever raised. The
    // cast selects the base class's GetFirstEvent.
    auto objectiveEvents = [this]() {
        int n = 0;
        for (SWorldEvent* e = static_cast<SWorld*>(m_pWorld)->GetFirstEvent(); e; e = e->m_pNext)
            n += e->m_nKind == WORLD_EVENT_OBJECTIVE ? 1 : 0;
        return n;
    };

    // Paused: nothing is judged.
    m_pWorld->SetTimeCompression(0);
    SinkByPlayer(target);
    PClock::Step(10.0);
    m_pWorld->UpdateMission();
    EXPECT_FALSE(m_pWorld->m_aObjectives[0].m_bMet);

    m_pWorld->SetTimeCompression(1);
    // No time has passed since the paused call, yet the goal is judged now, so an update made
    // while paused does not use up the check.
    m_pWorld->UpdateMission();
    EXPECT_TRUE(m_pWorld->m_aObjectives[0].m_bMet);
    EXPECT_EQ(objectiveEvents(), 1); // the report is still to be sent

    // The report goes out, but the next check is 3 s after the last.
    m_pWorld->m_nContactReports = 1;
    PClock::Step(2.9);
    m_pWorld->UpdateMission();
    EXPECT_FALSE(m_pWorld->m_aObjectives[1].m_bMet);
    // 2.9 + 0.2 gives 3.1 seconds since the last check, just past the limit.
    PClock::Step(0.2);
    m_pWorld->UpdateMission();
    EXPECT_TRUE(m_pWorld->m_aObjectives[1].m_bMet);
    // One again, not two: the first report has left the list and this is the second goal's.
    EXPECT_EQ(objectiveEvents(), 1);

    // The clock is a local object, so the global must be put back before the test ends. Use EXPECT
    // rather than ASSERT above this point: a failed ASSERT returns at once and would leave
    // g_pClock pointing at a dead object.
    PClock::SetStepped(false);
    g_pClock = saved;
}

// "Objective accomplished" is said of objectives: a patrol with none (a
// random patrol), or with only hidden ones, never hears it; one whose every
// visible objective is met hears it, and again only after three minutes.
TEST_F(Outcome, AllMetIsToldOnlyWhenThereAreObjectivesToMeet)
{
    PClock clock;
    PClock* const savedClock = g_pClock;
    g_pClock = &clock;
    PClock::SetStepped(true);
    kvtest::Messages messages;
    IHandler* const savedTop = g_pTopHandler;
    g_pTopHandler = &messages;
    AddPlayer(2);
    m_pWorld->SetTimeCompression(1);
    // Counts all such messages caught since the start, so the expected figures run 0, 0, 1, 1, 2.
    auto told = [&] { return messages.Params(WORLD_MSG_ALL_OBJECTIVES_MET).size(); };

    m_pWorld->UpdateMission();
    EXPECT_EQ(told(), 0u) << "no objectives";
    Objective(OBJECTIVE_RADIO_CONTACT).m_bHidden = true;
    // Each step of 3.1 seconds makes the next three-second check due.
    PClock::Step(3.1);
    m_pWorld->UpdateMission();
    EXPECT_EQ(told(), 0u) << "only a hidden one";

    Objective(OBJECTIVE_RADIO_CONTACT).m_pUnit.SetCode(1);
    m_pWorld->m_nContactReports = 1;
    PClock::Step(3.1);
    m_pWorld->UpdateMission();
    EXPECT_TRUE(m_pWorld->m_aObjectives[1].m_bMet);
    // The count is read only after this second check, so the test does not fix which of the two
    // updates sends the message.
    PClock::Step(3.1);
    m_pWorld->UpdateMission();
    EXPECT_EQ(told(), 1u) << "the visible one met";
    PClock::Step(3.1);
    m_pWorld->UpdateMission();
    EXPECT_EQ(told(), 1u) << "not again within three minutes";
    // With the 3.1 seconds stepped before it, at least 183.1 seconds have passed since the first
    // message, which is over the three minutes.
    PClock::Step(180.0);
    m_pWorld->UpdateMission();
    EXPECT_EQ(told(), 2u);

    // The message catcher is local too, so the old handler has to return before it goes out of
    // scope.
    g_pTopHandler = savedTop;
    PClock::SetStepped(false);
    g_pClock = savedClock;
}
