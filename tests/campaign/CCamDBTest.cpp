/*
 * Exercises the campaign database against career files in a temporary install tree, comparing both
 * the fields in memory and the bytes on disk. In most tests NewCareer makes a history of one
 * entry, Succeed or ApplyMissionResults marks the last entry, and AdvanceScenario then appends the
 * next patrol, sets the same one up again or ends the campaign. SaveCareer and LoadCareer carry
 * that history through the file, whose entry count sits at byte 280 with the entries from byte 282
 * on. Random numbers, the units database cache, the profile cache and the write-fault hook are
 * shared beyond one database object, so tests that depend on them set or reset them first.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>

#include "campaign/CCamDB.h"
#include "engine/PClock.h"
#include "engine/UFileProfile.h"
#include "port/PortFile.h"
#include "sim/game/CResults.h"
#include "support/CareerFixture.h"
#include "support/TempFolder.h"

namespace {

using kvtest::c_szTestCampaign;
using kvtest::CareerTest;

uint32_t BigEndian32(const std::string& bytes, size_t at)
{
    // Each byte goes through uint8_t first, because a plain char may be signed and a byte of 0x80
    // or more would then smear ones over the higher bits.
    return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16)
        | (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
}

// The patrol being played ends as a success with the given tonnage.
void Succeed(CCamDatabase& db, float tonnage = 0.0f)
{
    // The last entry is the patrol in play. Without the success flag AdvanceScenario would set up
    // the same patrol again instead of adding the next one.
    CCamHistoryEntry& entry = db.m_aHistory.back();
    entry.m_uFlags |= CAM_ENTRY_SUCCESS;
    entry.m_fTonnageA = tonnage;
}

TEST_F(CareerTest, NewCareerFileHoldsHeaderAndOneEntry)
{
    // The size is 280 bytes of header, 2 of entry count and 132 for an entry with no units,
    // objectives or boat record: 280 + 2 + 132 = 414.
    CCamDatabase db;
    ASSERT_TRUE(db.NewCareer("Kretsch", "test"));
    const std::string bytes = TempFolder::Read(CareerPath("Kretsch"));
    ASSERT_EQ(bytes.size(), 414u);
    // The lengths are given because the texts hold zero bytes; built from the bare literal, the
    // string would end at the first zero and the comparison would miss the rest.
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x00\x00\x01\x00", 4));
    EXPECT_EQ(bytes.substr(280, 2), std::string("\x00\x01", 2));
    EXPECT_EQ(bytes.substr(24, 8), std::string("Kretsch\0", 8));
    EXPECT_EQ(bytes.substr(88, 5), std::string("test\0", 5));
    EXPECT_EQ(bytes.substr(152, 7), std::string("2Roriz\0", 7));
    // Both date words hold the day the career was made.
    EXPECT_EQ(BigEndian32(bytes, 4), static_cast<uint32_t>(CCamDatabase::LocalDate()));
    EXPECT_EQ(BigEndian32(bytes, 8), BigEndian32(bytes, 4));

    const CCamHistoryEntry& entry = db.m_aHistory[0];
    EXPECT_EQ(entry.m_Block.m_nPlayed, 1);
    EXPECT_EQ(entry.m_Block.m_nCommandID, 2);
    EXPECT_TRUE(entry.m_uFlags & CAM_ENTRY_BLOCK_START);
    // The units database of the tests keeps VIIC boats at ids 1 to 8 and IXC boats from 9 up, so
    // the id alone tells the class.
    EXPECT_GE(entry.m_PlayerBoat.m_nID, 1);
    EXPECT_LE(entry.m_PlayerBoat.m_nID, 8) << "the boat is a VIIC";
    EXPECT_EQ(entry.m_uFlagShipID, entry.m_PlayerBoat.m_nID);
    // Scenario numbers count from 0, so 1 is the second patrol of the block.
    EXPECT_NE(entry.m_nScenario, 1) << "the fixed second patrol is never drawn first";
    UString text;
    EXPECT_TRUE(db.GetBlockTextFile(text));
    EXPECT_STREQ(text.GetString(), "Block1.txt");
}

TEST_F(CareerTest, SavedCareerReadsBackTheSameAndShrinksWithoutATail)
{
    {
        // The writing database lives in its own scope, so it is gone before the file is read back
        // and nothing can be passed on except through the disk.
        CCamDatabase db;
        ASSERT_TRUE(db.NewCareer("Lemp", "test"));
        for (int i = 0; i < 2; ++i) {
            Succeed(db, 5000.0f);
            ASSERT_TRUE(db.AdvanceScenario());
        }
        // The reference is taken after the loop because AdvanceScenario adds to the history, which
        // may move the entries. This third entry is given one of each part that a new entry lacks:
        // a unit, a boat record, an objective and a saved game name.
        CCamHistoryEntry& entry = db.m_aHistory.back();
        CCamUnitStatus sunk;
        sunk.m_nID = 4;
        sunk.m_nCondition = 0;
        std::snprintf(sunk.m_szName, sizeof sunk.m_szName, "Harlesden");
        entry.m_aUnits.push_back(sunk);
        entry.m_PlayerBoat.m_pUnitStatus = std::make_unique<ResultsUnitRecord>();
        entry.m_PlayerBoat.m_pUnitStatus->SetName("U-103");
        ResultsObjective objective;
        objective.m_uType = 4;
        objective.m_nParam1 = 77;
        entry.m_aObjectives.push_back(objective);
        entry.SetSavedGame("Lemp3");
        entry.m_uFlags |= CAM_ENTRY_PROMOTION;
        ASSERT_TRUE(db.SaveCareer());
    }
    const std::string first = TempFolder::Read(CareerPath("Lemp"));
    CCamDatabase db;
    ASSERT_TRUE(db.LoadCareer("Lemp"));
    EXPECT_FALSE(db.IsOutOfStep());
    ASSERT_EQ(db.GetHistoryCount(), 3);
    // The last entry is still being played, so three entries mean two completed patrols.
    EXPECT_EQ(db.GetScenariosCompleted(), 2);
    const CCamHistoryEntry& last = db.m_aHistory.back();
    ASSERT_EQ(last.m_aUnits.size(), 1u);
    EXPECT_STREQ(last.m_aUnits[0].m_szName, "Harlesden");
    ASSERT_TRUE(last.m_PlayerBoat.m_pUnitStatus);
    EXPECT_STREQ(last.m_PlayerBoat.m_pUnitStatus->m_szName, "U-103");
    ASSERT_EQ(last.m_aObjectives.size(), 1u);
    EXPECT_EQ(last.m_aObjectives[0].m_nParam1, 77);
    EXPECT_STREQ(last.m_szSavedGame, "Lemp3");
    EXPECT_TRUE(last.m_uFlags & CAM_ENTRY_PROMOTION) << "bit 3 round-trips";
    EXPECT_FLOAT_EQ(db.GetTotalTonnage(), 10000.0f);
    ASSERT_TRUE(db.SaveCareer());
    // Saving what was loaded must give the same bytes, which also covers the fields not checked
    // one by one above.
    EXPECT_EQ(TempFolder::Read(CareerPath("Lemp")), first);

    // The file is replaced whole: a shorter career leaves nothing behind it.
    ASSERT_TRUE(db.TruncateHistory(0));
    // TruncateHistory takes the index of the last entry to keep, so 0 leaves one entry, and that
    // entry loses its success flag and can be played again.
    ASSERT_TRUE(db.SaveCareer());
    db.Close();
    const std::string shorter = TempFolder::Read(CareerPath("Lemp"));
    EXPECT_LT(shorter.size(), first.size());
    CCamDatabase again;
    ASSERT_TRUE(again.LoadCareer("Lemp"));
    EXPECT_EQ(again.GetHistoryCount(), 1);
    EXPECT_FALSE(again.m_aHistory[0].m_uFlags & CAM_ENTRY_SUCCESS);
}

TEST_F(CareerTest, StoredIndexBehindTheHistoryLoadsOutOfStep)
{
    {
        CCamDatabase db;
        ASSERT_TRUE(db.NewCareer("Prien", "test"));
        for (int i = 0; i < 3; ++i) {
            Succeed(db);
            ASSERT_TRUE(db.AdvanceScenario());
        }
        // Five entries: the fourth is repeated as the fifth's stand-in.
        db.m_aHistory.push_back(db.m_aHistory.back());
        // The stored index says 2 while the last of the five entries has index 4. Loading keeps
        // all five, counts four as completed from the history rather than from the index, and
        // reports the mismatch through IsOutOfStep.
        db.m_nCurrent = 2;
        ASSERT_TRUE(db.SaveCareer());
    }
    CCamDatabase db;
    ASSERT_TRUE(db.LoadCareer("Prien"));
    EXPECT_EQ(db.GetHistoryCount(), 5);
    EXPECT_EQ(db.GetScenariosCompleted(), 4);
    EXPECT_TRUE(db.IsOutOfStep());
}

TEST_F(CareerTest, DamagedOrShortCareersAreRefused)
{
    {
        CCamDatabase db;
        ASSERT_TRUE(db.NewCareer("Topp", "test"));
        Succeed(db);
        ASSERT_TRUE(db.AdvanceScenario());
        // Three unit records make the last entry longer than a new one, so the file has variable
        // parts as well as fixed ones when it is cut.
        db.m_aHistory.back().m_aUnits.resize(3);
        ASSERT_TRUE(db.SaveCareer());
    }
    const std::string good = TempFolder::Read(CareerPath("Topp"));
    // Works on a copy of the good file, so that each case has a single fault. The high byte goes
    // first, as the file stores its numbers.
    const auto poke16 = [&](size_t at, uint16_t value) {
        std::string bytes = good;
        bytes[at] = char(value >> 8);
        bytes[at + 1] = char(value & 0xFF);
        return bytes;
    };
    // The first entry's played count sits 42 bytes into it.
    const struct
    {
        // The cuts fall at 100, inside the 280 header bytes, at 300, which is 18 bytes into the
        // first entry, and 10 bytes before the end. A count of 400 would need 400 * 132 = 52800
        // bytes even for bare entries. The played count is poked at 282 + 42 = 324.
        const char* what;
        std::string bytes;
    } cases[] = {
        { "cut in the header", good.substr(0, 100) },
        { "cut in the first entry", good.substr(0, 300) },
        { "cut before the last saved game name", good.substr(0, good.size() - 10) },
        { "entry count past the bytes", poke16(280, 400) },
        { "nine played scenarios in a block", poke16(282 + 42, 9) },
        { "empty", std::string() },
    };
    for (const auto& c : cases) {
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before LoadCareer opens the file.
        std::ofstream(CareerPath("Broken"), std::ios::binary) << c.bytes;
        CCamDatabase db;
        EXPECT_FALSE(db.LoadCareer("Broken")) << c.what;
        // A refused load must leave no half-read career: the database is closed and its history
        // empty.
        EXPECT_FALSE(db.IsOpen()) << c.what;
        EXPECT_EQ(db.GetHistoryCount(), 0) << c.what;
    }
    CCamDatabase db;
    EXPECT_FALSE(db.LoadCareer("../Topp")) << "a career name is a bare file name";
    // The undamaged file still loads, which shows that the refusals above came from the damage and
    // not from the setup.
    EXPECT_TRUE(db.LoadCareer("Topp"));
}

TEST_F(CareerTest, DaysBetweenCountsLeapYearsAndTheLocalDateIsYearsSince1900)
{
    const struct
    {
        // Dates are packed as year * 10000 + month * 100 + day, so plain subtraction would not do:
        // 19420301 - 19420228 is 73, yet the days are one apart. The same step in 1944 crosses 29
        // February and gives 2.
        int a, b, days;
    } cases[] = {
        { 19420228, 19420301, 1 },
        { 19440228, 19440301, 2 },
        { 19420601, 19420701, 30 },
        { 19411231, 19420101, 1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(CCamDatabase::DaysBetween(c.a, c.b), c.days) << c.a << " to " << c.b;
    // The tm fields are used as they stand, with the year counted from 1900 and the month from 0:
    // 102 * 10000 + 7 * 100 + 1 = 1020701. Such a value is not in the form of the patrol dates
    // that DaysBetween takes.
    std::tm day {};
    day.tm_year = 102;
    day.tm_mon = 7;
    day.tm_mday = 1;
    EXPECT_EQ(CCamDatabase::LocalDate(day), 1020701) << "1 August 2002";
}

TEST_F(CareerTest, DamagedShipsHealOnePercentADayAndLeaveAtFullStrength)
{
    CCamHistoryEntry entry;
    entry.m_nDate = 19420701;
    CCamUnitStatus damaged, sunk, nearlyWhole;
    damaged.m_nID = 3;
    damaged.m_nCondition = 50;
    sunk.m_nID = 4;
    sunk.m_nCondition = 0;
    nearlyWhole.m_nID = 5;
    nearlyWhole.m_nCondition = 75;
    entry.m_aUnits = { damaged, sunk, nearlyWhole };
    entry.m_PlayerBoat.m_pUnitStatus = std::make_unique<ResultsUnitRecord>();
    EXPECT_FALSE(entry.IsAvailable(3));

    // The argument is the earlier date and the entry holds the later one, 30 days on. Unit 3 goes
    // from 50 to 80, while unit 5 would reach 75 + 30 = 105 and so leaves the list.
    entry.AdvanceDays(19420601);
    EXPECT_EQ(entry.GetStatusCondition(3), 80);
    EXPECT_TRUE(entry.IsAvailable(3)) << "fit for patrol again at 80 percent";
    EXPECT_EQ(entry.GetStatusCondition(4), 0) << "sunk ships stay sunk";
    EXPECT_FALSE(entry.IsAvailable(4));
    EXPECT_EQ(entry.m_aUnits.size(), 2u) << "a ship past 100 percent is forgotten";
    // A unit without a record counts as whole, which is why dropping the healed ones loses
    // nothing.
    EXPECT_EQ(entry.GetStatusCondition(5), 100);
    EXPECT_FALSE(entry.m_PlayerBoat.m_pUnitStatus) << "the boat's last record is dropped";
}

TEST_F(CareerTest, TonnageAwardsFollowTheCabinetRules)
{
    // Each case: total tonnage, patrols, awards already held, the award drawn
    // and the held byte of award 1 afterwards.
    const struct
    {
        // The held byte is a count, not a flag: with 60000 t, three patrols and awards 0 and 1
        // held, award 1 is drawn again and its byte goes from 1 to 2. One call gives at most one
        // award, so 160000 t earns 1, 2 and 3 only over successive calls. An award of -1 means
        // none.
        float tonnage;
        int patrols;
        std::set<int> held;
        int award;
        int award1Byte;
    } cases[] = {
        { 60000.0f, 3, { 0 }, 1, 1 },
        { 60000.0f, 3, { 0, 1 }, 1, 2 },
        { 60000.0f, 3, {}, 0, 0 },
        { 60000.0f, 2, {}, 0, 0 },
        { 10000.0f, 2, { 0 }, 8, 0 },
        { 10000.0f, 2, { 0, 8 }, -1, 0 },
        { 10000.0f, 1, { 0 }, -1, 0 },
        { 160000.0f, 2, { 0 }, 1, 1 },
        { 160000.0f, 2, { 0, 1 }, 2, 1 },
        { 160000.0f, 2, { 0, 1, 2 }, 3, 1 },
        { 300000.0f, 2, {}, 3, 0 },
        { 300000.0f, 2, { 3 }, 4, 0 },
        { 300000.0f, 2, { 3, 4 }, 9, 0 },
        { 300000.0f, 2, { 0, 1, 2, 3, 4, 9 }, 8, 1 },
        { 80000.0f, 6, {}, 0, 0 },
        { 80000.0f, 6, { 0, 1 }, 2, 1 },
    };
    for (const auto& c : cases) {
        CCamDatabase db;
        // At least one patrol is needed for the first and last entries to exist. The tonnage goes
        // on the first and the award is drawn on the last, so with several patrols the draw has to
        // use the career's total.
        db.m_aHistory.resize(c.patrols);
        db.m_aHistory[0].m_fTonnageA = c.tonnage;
        CCamHistoryEntry& entry = db.m_aHistory.back();
        for (int i : c.held)
            entry.m_aAwards[i] = 1;
        // Besides returning the award, the call stores it in m_nAward and adds it to the held
        // bytes.
        const int award = entry.ChooseAward(db);
        EXPECT_EQ(award, c.award) << c.tonnage << " t, " << c.patrols << " patrols";
        EXPECT_EQ(entry.m_nAward, c.award) << c.tonnage << " t";
        EXPECT_EQ(entry.m_aAwards[1], c.award1Byte) << c.tonnage << " t";
        // An award of -1 must not be used as an index.
        if (c.award >= 0) {
            EXPECT_NE(entry.m_aAwards[c.award], 0);
        }
    }
}

TEST_F(CareerTest, BlockPlaysEachScenarioOnceWithTheFixedOneSecond)
{
    PPath folder;
    folder.Set((m_tree.Path() + "/Shell/CampaignFiles/").c_str(), nullptr);
    UFileProfile campaign(folder, "test.cam");
    ASSERT_TRUE(campaign.Open());
    std::set<int> firsts;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        // Fixed seeds make every run draw the same orders, and twenty of them are enough for both
        // free scenarios to come first at least once.
        SeedRandom(seed);
        CCamBlockState block;
        int dates[3] = {};
        int order[3] = {};
        for (int i = 0; i < 3; ++i)
            order[i] = block.ChooseScenario(campaign, &dates[i]);
        int date = 0;
        // A fourth draw from a block of three answers -1, the value that callers must check before
        // using the number.
        EXPECT_EQ(block.ChooseScenario(campaign, &date), -1) << "the block is used up";
        EXPECT_EQ(order[1], 1) << "the fixed scenario keeps its place";
        EXPECT_EQ(std::set<int>(order, order + 3), (std::set<int> { 0, 1, 2 }));
        // The date belongs to the place in the block and not to the scenario: it is the same
        // whether scenario 0 or 2 was drawn first.
        EXPECT_EQ(dates[0], 19420601);
        EXPECT_EQ(dates[2], 19420801);
        firsts.insert(order[0]);
    }
    EXPECT_EQ(firsts, (std::set<int> { 0, 2 })) << "the free scenarios come in either order";
}

TEST_F(CareerTest, MissionsScoreReplayAndEndTheCampaign)
{
    CCamDatabase db;
    ASSERT_TRUE(db.NewCareer("Schepke", "test"));
    // A mission without objectives counts and scores 100; a damaged ship is
    // noted, a whole one is not.
    auto results = std::make_unique<CResults>();
    // State 4 is a mission end that counts; the next test feeds states that do not.
    results->m_nGameState = 4;
    results->m_fMerchantTonnage = 12000.0f;
    ResultsUnitRecord ship;
    ship.SetName("Empire Heath");
    ship.m_uDBNumber = 14;
    ship.m_uHealth = 40;
    results->AddUnit(ship, false);
    ResultsUnitRecord whole;
    whole.SetName("Harlesden");
    whole.m_uDBNumber = 11;
    whole.m_uHealth = 90;
    results->AddUnit(whole, false);
    ASSERT_TRUE(db.ApplyMissionResults(std::move(results)));
    // This reference is good only until AdvanceScenario below, which adds an entry and may move
    // the others; after that the entries are reached by index.
    CCamHistoryEntry& first = db.m_aHistory[0];
    EXPECT_EQ(first.m_uScore, 100);
    EXPECT_TRUE(first.m_uFlags & CAM_ENTRY_SUCCESS);
    EXPECT_FLOAT_EQ(first.m_fTonnageA, 12000.0f);
    ASSERT_EQ(first.m_aUnits.size(), 1u);
    EXPECT_EQ(first.GetStatusCondition(14), 40);
    ASSERT_TRUE(db.AdvanceScenario());
    EXPECT_EQ(db.GetHistoryCount(), 2);
    // 40 + 30 days = 70, carried over into the new entry. The 12000 t and the success flag belong
    // to the patrol before.
    EXPECT_EQ(db.m_aHistory[1].GetStatusCondition(14), 70) << "healed for the 30 days between patrols";

    // A required objective missed: the patrol is played again from the state
    // before it.
    results = std::make_unique<CResults>();
    results->m_nGameState = 4;
    ResultsObjective missed;
    missed.m_uType = 4;
    missed.m_uPrimary = 1;
    results->AddObjective(missed);
    // Noted before the results go in, to show that the repeated patrol keeps its scenario instead
    // of drawing another.
    const int scenario = db.m_aHistory[1].m_nScenario;
    ASSERT_TRUE(db.ApplyMissionResults(std::move(results)));
    EXPECT_FALSE(db.m_aHistory[1].m_uFlags & CAM_ENTRY_SUCCESS);
    // True here means only that there is a patrol to play. The count stays at 2 and the missed
    // objective is cleared from the entry.
    ASSERT_TRUE(db.AdvanceScenario());
    EXPECT_EQ(db.GetHistoryCount(), 2);
    EXPECT_EQ(db.m_aHistory[1].m_nScenario, scenario);
    EXPECT_TRUE(db.m_aHistory[1].m_aObjectives.empty());

    // Patrols 2 and 3 of block 1, then block 2 with an IXC boat, then the end.
    Succeed(db);
    ASSERT_TRUE(db.AdvanceScenario());
    Succeed(db);
    ASSERT_TRUE(db.AdvanceScenario());
    // Block 1 used scenarios 0 to 2, so block 2 begins at 3, whose file is numbered from 1 and is
    // therefore Patrol4.
    EXPECT_EQ(db.m_aHistory.back().m_nScenario, 3);
    EXPECT_EQ(db.m_aHistory.back().m_nDate, 19431101);
    EXPECT_GE(db.m_aHistory.back().m_PlayerBoat.m_nID, 9) << "block 2 gives an IXC";
    EXPECT_STREQ(db.m_sScenarioFile.GetString(), "Patrol4");
    Succeed(db);
    // With no block left the call answers false, marks the last entry and adds none. A further
    // call also answers false, so a finished campaign can be asked again.
    EXPECT_FALSE(db.AdvanceScenario());
    EXPECT_EQ(db.GetHistoryCount(), 4);
    EXPECT_TRUE(db.m_aHistory.back().m_uFlags & CAM_ENTRY_CAMPAIGN_OVER);
    EXPECT_FALSE(db.AdvanceScenario());
}

TEST_F(CareerTest, ResultsThatAreNotAMissionEndLeaveTheHistory)
{
    CCamDatabase db;
    ASSERT_TRUE(db.NewCareer("Hardegen", "test"));
    // ApplyMissionResults answers true for these states too: its result does not say whether the
    // patrol succeeded.
    for (int16_t state : { 0, 3, 8 }) {
        auto results = std::make_unique<CResults>();
        results->m_nGameState = state;
        ASSERT_TRUE(db.ApplyMissionResults(std::move(results)));
        EXPECT_FALSE(db.m_aHistory[0].m_uFlags & CAM_ENTRY_SUCCESS) << "state " << state;
    }
    // No Results.dat in the player's tree: the career stays as it is.
    EXPECT_FALSE(db.LoadMissionResults());
    EXPECT_EQ(db.GetResults(), nullptr);
}

TEST_F(CareerTest, ShellDatNamesTheCareerAndItsScenario)
{
    CCamDatabase db;
    ASSERT_TRUE(db.NewCareer("Kuhnke", "test"));
    ASSERT_TRUE(db.SaveShellDat());
    const std::string text = TempFolder::Read(m_tree / "data/kelvane/Shell/Shell.dat");
    // The scenario is drawn at random, so the expected path is built from the name the database
    // holds. The file is three lines ended by CR and LF.
    const std::string folder = m_tree.Path() + "/Shell/CampaignFiles/";
    EXPECT_EQ(text, "Kuhnke\r\n" + folder + db.m_sScenarioFile.GetString() + "\r\ntrue\r\n");
}

TEST_F(CareerTest, SavedGameNamesAreBareFileNames)
{
    CCamHistoryEntry entry;
    const struct
    {
        // The good name comes first on purpose: the refused name after it must also clear what the
        // entry already held.
        const char* name;
        const char* kept;
    } cases[] = {
        { "Patrol3", "Patrol3" },
        { "../Patrol3", "" },
        { "Sub/Patrol3", "" },
        { ".hidden", "" },
        { "say\"hi", "" },
        { nullptr, "" },
    };
    for (const auto& c : cases) {
        entry.SetSavedGame(c.name);
        // A null name is replaced in the message because a null char pointer must not be streamed.
        EXPECT_STREQ(entry.m_szSavedGame, c.kept) << (c.name ? c.name : "(null)");
    }
    // A name that is merely too long is cut to 63 characters instead of being refused.
    const std::string longName(80, 'x');
    entry.SetSavedGame(longName.c_str());
    EXPECT_EQ(std::strlen(entry.m_szSavedGame), 63u);
}

} // namespace

namespace {

// A full disk under the careers folder, for as long as the object lives.
class FullCareersDisk
{
public:
    // The hook is global to the process. The destructor sets it to null rather than to an earlier
    // hook, so these objects must not be nested.
    FullCareersDisk() { port::SetWriteFaultHook(&Refuse); }
    ~FullCareersDisk() { port::SetWriteFaultHook(nullptr); }

private:
    // Only paths holding the careers folder are refused; other files can still be written while
    // the disk counts as full.
    static bool Refuse(const char* path) { return std::strstr(path, "/Save/Campaigns/") != nullptr; }
};

bool HasTemporaryFiles(const std::string& folder)
{
    // The search is limited to position 0, so only a name that begins with a tilde counts as
    // temporary. The iterator throws if the folder does not exist.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind('~', 0) == 0)
            return true;
    return false;
}

} // namespace

// A career written on a full disk keeps the career that was there to the
// byte, leaves no temporary file behind and says it failed; the patrol that
// could not be moved on is still to be moved on once there is room.
TEST_F(CareerTest, FailedWriteKeepsTheCareerOnDisk)
{
    CCamDatabase db;
    ASSERT_TRUE(db.NewCareer("Endrass", "test"));
    CCamHistoryEntry& first = db.m_aHistory[0];
    // Both flags are needed before the save: success lets the patrol move on, and the second marks
    // the move as still to be done, which IsAdvancePending reports.
    first.m_uFlags |= CAM_ENTRY_SUCCESS | CAM_ENTRY_TO_ADVANCE;
    ASSERT_TRUE(db.SaveCareer());
    const std::string before = TempFolder::Read(CareerPath("Endrass"));
    {
        // The fault lasts until the closing brace, so the checks and the second attempt after it
        // run with room on the disk again.
        FullCareersDisk full;
        EXPECT_FALSE(db.SaveCareer());
        EXPECT_FALSE(db.SendToSea());
        EXPECT_FALSE(db.m_aHistory[0].m_uFlags & CAM_ENTRY_AT_SEA) << "a patrol not written is not at sea";
        int award = 0;
        EXPECT_EQ(db.AdvancePendingPatrol(&award), CCamDatabase::ADVANCE_NOT_WRITTEN);
    }
    EXPECT_EQ(TempFolder::Read(CareerPath("Endrass")), before);
    EXPECT_FALSE(HasTemporaryFiles(m_tree / "data/kelvane/Save/Campaigns"));
    EXPECT_EQ(db.GetHistoryCount(), 1) << "the career in memory is as it was too";
    EXPECT_TRUE(db.IsAdvancePending());

    int award = 0;
    EXPECT_EQ(db.AdvancePendingPatrol(&award), CCamDatabase::ADVANCE_NEXT);
    EXPECT_EQ(db.GetHistoryCount(), 2);
    EXPECT_FALSE(db.IsAdvancePending());
    db.Close();
    // No SaveCareer is called after the advance, so finding two entries here proves that
    // AdvancePendingPatrol wrote the career itself.
    CCamDatabase again;
    ASSERT_TRUE(again.LoadCareer("Endrass"));
    EXPECT_EQ(again.GetHistoryCount(), 2);
}

// The install's units database missing, or without a boat of the next
// block's class: the next patrol is refused, the career is not ended, and
// on disk and in memory it stays as it was.
TEST_F(CareerTest, NoBoatForTheNextBlockRefusesThePatrolAndKeepsTheCareer)
{
    const struct
    {
        const char* what;
        std::function<void(TempFolder&)> damage;
    } cases[] = {
        { "no units database", [](TempFolder& tree) { std::filesystem::remove(tree / "DB/UnitsGe.db"); } },
        { "no boat of the class",
            [](TempFolder& tree) {
                std::string campaign = c_szTestCampaign;
                // The 16 is the length of the text replaced. If the campaign text no longer held
                // it, find would give npos and replace would throw, so the case cannot pass with
                // an undamaged campaign.
                campaign.replace(campaign.find("ShipClass1 = IXC"), 16, "ShipClass1 = XXI");
                tree.Write("Shell/CampaignFiles/test.cam", campaign);
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a whole install, since the one before has damaged it, and the
        // units cache is cleared so that the restored file is read.
        m_tree.Write("DB/UnitsGe.db", kvtest::TestUnitsGe());
        m_tree.Write("Shell/CampaignFiles/test.cam", c_szTestCampaign);
        CUnitDB::ClearCache();
        CCamDatabase db;
        ASSERT_TRUE(db.NewCareer("Frauenheim", "test"));
        // The first block played through: its last patrol came back a success.
        for (int i = 0; i < 2; ++i) {
            Succeed(db);
            ASSERT_TRUE(db.AdvanceScenario());
        }
        // The third success ends block 1, whose three patrols are then all played, so the pending
        // move needs an IXC boat from block 2.
        Succeed(db);
        db.m_aHistory.back().m_uFlags |= CAM_ENTRY_TO_ADVANCE;
        ASSERT_TRUE(db.SaveCareer());
        const std::string before = TempFolder::Read(CareerPath("Frauenheim"));

        // The player finds the install damaged when he next opens the career.
        db.Close();
        c.damage(m_tree);
        // Both caches are emptied after the damage and before the load; otherwise the database
        // could go on with the copies read from the undamaged install.
        CUnitDB::ClearCache();
        UFileProfile::ForgetCacheCopies();
        ASSERT_TRUE(db.LoadCareer("Frauenheim"));
        int award = 0;
        EXPECT_EQ(db.AdvancePendingPatrol(&award), CCamDatabase::ADVANCE_DATA_FAULT);
        EXPECT_EQ(db.GetHistoryCount(), 3);
        EXPECT_FALSE(db.m_aHistory.back().m_uFlags & CAM_ENTRY_CAMPAIGN_OVER);
        EXPECT_TRUE(db.IsAdvancePending()) << "once the install is mended the patrol moves on";
        EXPECT_EQ(TempFolder::Read(CareerPath("Frauenheim")), before);
    }
}

// Scenario numbers a history entry cannot hold, and block sizes that are no
// sizes, leave the block without a scenario and say why in the log.
TEST_F(CareerTest, ScenarioNumbersPastSixteenBitsAreRefused)
{
    const struct
    {
        // ScenarioFirst counts from 1 and the result from 0, so 32767 gives 32766. With a count of
        // 2 the block would run on to 32768, past a signed 16-bit number, and is refused as a
        // whole. The smallest 32-bit value checks that taking 1 away does not wrap round to a
        // large valid number.
        const char* first;
        const char* count;
        int scenario; // -1: refused
    } cases[] = {
        { "1", "1", 0 },
        { "32767", "1", 32766 },
        { "32768", "1", -1 },
        { "32767", "2", -1 },
        { "2147483647", "1", -1 },
        { "-2147483648", "1", -1 },
        { "0", "1", -1 },
        { "1", "-2147483648", -1 },
        { "1", "0", -1 },
    };
    for (const auto& c : cases) {
        const std::string text = std::string("[BLOCK1]\r\nScenarioCnt = ") + c.count
            + "\r\nScenarioFirst = " + c.first + "\r\n[SCENARIO1]\r\nNonRandom = TRUE\r\n";
        m_tree.Write("Shell/CampaignFiles/limits.cam", text);
        // Every case rewrites the same file name, so a cached copy would bring back the text of
        // the case before.
        UFileProfile::ForgetCacheCopies();
        PPath folder;
        folder.Set((m_tree.Path() + "/Shell/CampaignFiles/").c_str(), nullptr);
        UFileProfile campaign(folder, "limits.cam");
        ASSERT_TRUE(campaign.Open());
        CCamBlockState block;
        int date = 0;
        EXPECT_EQ(block.ChooseScenario(campaign, &date), c.scenario) << c.first << " " << c.count;
        if (c.scenario < 0) {
            // A refused draw does not use up a place in the block.
            EXPECT_EQ(block.m_nPlayed, 0);
        }
    }
    const std::string log = LogText();
    EXPECT_NE(log.find("[BLOCK1] ScenarioFirst 2147483647 is not a scenario number"), std::string::npos)
        << log;
    EXPECT_NE(log.find("[BLOCK1] ScenarioCnt -2147483648 is less than 1"), std::string::npos) << log;
}

// A career's saved patrol is the file beside the careers that the entry
// names: found there, and deleted with it.
TEST_F(CareerTest, ASavedPatrolIsFoundBesideTheCareersAndDeletedWithIt)
{
    CCamHistoryEntry entry;
    entry.SetSavedGame("Prien");
    // The name alone is not enough: HasSavedGame answers true only once the file exists on disk.
    // The entry holds the name without its .gam ending.
    EXPECT_FALSE(entry.HasSavedGame());
    const std::string saved = m_tree.Write("data/kelvane/Save/Campaigns/Prien.gam", "a patrol");
    EXPECT_TRUE(entry.HasSavedGame());
    entry.DeleteSavedGame();
    EXPECT_FALSE(std::filesystem::exists(saved));
    // Deleting clears the name as well as the file, so the entry does not go on naming a patrol
    // that is gone.
    EXPECT_STREQ(entry.m_szSavedGame, "");
    EXPECT_FALSE(entry.HasSavedGame());
}
