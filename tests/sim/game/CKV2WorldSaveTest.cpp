#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "sim/game/CKV2World.h"
#include "sim/game/CResults.h"
#include "support/GameWorldFixture.h"
#include "support/StateBlockFiles.h"

namespace {

// The game part alone, as Save and Load of the state-block helper take it.
struct GamePart
{
    CKV2World& world;
    int Save(PFile* f) { return world.SaveGamePart(f); }
    int Load(PFile* f) { return world.LoadGamePart(f); }
};

class SavedGame : public kvtest::GameWorld
{
protected:
    UnitResultRecord* LeftUnitEntry(const char* name, float tons)
    {
        auto* entry = new UnitResultRecord;
        entry->m_uType = UNIT_TYPE_MERCHANT;
        entry->m_nSide = 1;
        entry->m_uFlags = LEDGER_HIT_A | LEDGER_KILLED_BY_PLAYER;
        entry->m_fDamage = 1.0f;
        entry->m_fHealth = 0.0f;
        entry->m_pRecord = new ResultsUnitRecord;
        entry->m_pRecord->SetName(name);
        entry->m_pRecord->SetHealth(0.0f);
        entry->m_pRecord->m_uSide = 1;
        entry->m_pRecord->m_uCategory = UNIT_CAT_SHIP;
        entry->m_pRecord->m_uType = UNIT_TYPE_MERCHANT;
        entry->m_pRecord->m_uFlags = RESULTS_FLAG_KILLED;
        entry->m_pRecord->SetTonnage(tons * 907.2f);
        return entry;
    }
    static uint32_t Word(const std::vector<uint8_t>& b, size_t at)
    {
        return (uint32_t)b[at] << 24 | (uint32_t)b[at + 1] << 16 | (uint32_t)b[at + 2] << 8 | b[at + 3];
    }

    kvtest::StateBlockFiles m_files;
};

// Title, the four station blocks, the radio room's three words.
constexpr size_t LEDGER_COUNT_AT = 128 + 13 + 12 + 12 + 13 + 12;
// With an empty ledger, the continuation block's size word comes next; its
// fixed words are the time-out, the start, four chart bounds, the two
// report counts and times, the tutorial's place and the event count.
constexpr size_t CONTINUATION_AT = LEDGER_COUNT_AT + 4;
constexpr uint32_t CONTINUATION_FIXED_BYTES = 4 + 4 + 32 + 16 + 4 + 4;
constexpr size_t FIRST_EVENT_AT = CONTINUATION_AT + 4 + CONTINUATION_FIXED_BYTES;

} // namespace

TEST_F(SavedGame, EmptyLedgerIsTheCountZeroBehindTheStationsBlocks)
{
    std::snprintf(m_pWorld->m_szTitle, sizeof m_pWorld->m_szTitle, "Convoy");
    GamePart part { *m_pWorld };
    int size = 0;
    const std::vector<uint8_t> bytes = m_files.Save(part, &size);
    // The continuation block follows the count: its size word, the fixed
    // words and no events.
    ASSERT_EQ(bytes.size(), CONTINUATION_AT + 4 + CONTINUATION_FIXED_BYTES);
    EXPECT_EQ(size, (int)bytes.size());
    EXPECT_EQ(std::string((const char*)bytes.data()), "Convoy");
    // Zero behind the title, in every stand-in block and in the count.
    for (size_t i = 6; i < CONTINUATION_AT; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(Word(bytes, CONTINUATION_AT), CONTINUATION_FIXED_BYTES);
}

TEST_F(SavedGame, ALeftUnitsEntryComesBackAndStillCountsItsTonnage)
{
    SUnit* boat = AddPlayer(2);
    SUnit* escort = Add(UNIT_TYPE_DESTROYER, 7, "HMS Vanoc", 1, 1300.0f);
    m_pWorld->RecordHit(escort, LEDGER_HIT_B, 0.25f);
    m_pWorld->AddUnitResult(LeftUnitEntry("Empire Tamar", 5000.0f));
    GamePart part { *m_pWorld };
    const std::vector<uint8_t> bytes = m_files.Save(part);
    ASSERT_EQ(Word(bytes, LEDGER_COUNT_AT), 2u);
    EXPECT_EQ(Word(bytes, LEDGER_COUNT_AT + 4), 7u);
    const size_t second = LEDGER_COUNT_AT + 4 + 22;
    EXPECT_EQ(Word(bytes, second), 0xFFFFFFFFu);
    EXPECT_EQ(bytes[second + 8], 1); // the side's low byte
    EXPECT_EQ(bytes[second + 21], 1); // a record follows

    // Into a world that has a ledger of its own: it is replaced.
    TearDown();
    SetUp();
    boat = AddPlayer(2);
    (void)boat;
    escort = Add(UNIT_TYPE_DESTROYER, 7, "HMS Vanoc", 1, 1300.0f);
    SUnit* stranger = Add(UNIT_TYPE_MERCHANT, 9, "Stranger", 1, 100.0f);
    m_pWorld->RecordHit(stranger, LEDGER_HIT_A, 0.1f);
    GamePart again { *m_pWorld };
    bool failed = true;
    EXPECT_EQ(m_files.Load(again, bytes, &failed), (int)bytes.size());
    ASSERT_FALSE(failed);
    const UnitResultRecord* first = m_pWorld->GetFirstUnitResult();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->m_pUnit, escort);
    EXPECT_EQ(first->m_uFlags, LEDGER_HIT_B);
    EXPECT_FLOAT_EQ(first->m_fDamage, 0.25f);
    ASSERT_NE(first->m_pNext, nullptr);
    EXPECT_EQ(first->m_pNext->m_pUnit, nullptr);
    EXPECT_EQ(first->m_pNext->m_nSide, 1);
    ASSERT_NE(first->m_pNext->m_pRecord, nullptr);
    EXPECT_STREQ(first->m_pNext->m_pRecord->m_szName, "Empire Tamar");
    EXPECT_EQ(first->m_pNext->m_pNext, nullptr);
    EXPECT_EQ(m_pWorld->FindUnitResult(stranger), nullptr);

    WWIISObjective& o = m_pWorld->m_aObjectives[m_pWorld->m_nObjectiveCnt++];
    o.m_nKind = OBJECTIVE_TONNAGE_CARGO;
    o.m_bPrimary = true;
    o.m_pUnit.SetFloat(5000.0f);
    TempFolder data;
    ScopedEnv env("XDG_DATA_HOME", data.Path().c_str());
    m_pWorld->EvaluateObjectives(0, true);
    EXPECT_FLOAT_EQ(m_pWorld->GetResults()->m_fMerchantTonnage, 5000.0f);
    EXPECT_EQ(m_pWorld->GetResults()->m_aObjectives[0].m_uAchieved, 1);

    // Saved again, the part is the same bytes.
    GamePart third { *m_pWorld };
    EXPECT_TRUE(m_files.Save(third) == bytes);
}

TEST_F(SavedGame, DamagedGamePartsAreRefused)
{
    m_pWorld->AddUnitResult(LeftUnitEntry("Empire Tamar", 5000.0f));
    GamePart part { *m_pWorld };
    const std::vector<uint8_t> good = m_files.Save(part);
    const size_t entry = LEDGER_COUNT_AT + 4;
    struct Case
    {
        const char* what;
        size_t at;
        uint8_t value;
        size_t cut; // bytes kept, 0 = all
    };
    const Case cases[] = {
        { "has-record byte 2", entry + 21, 2, 0 },
        { "ledger count beyond the bytes", LEDGER_COUNT_AT, 0x7F, 0 },
        { "record cut short", 0, 0, good.size() - 3 },
        { "ledger damage not a number", entry + 13, 0x7F, 0 },
        { "radio room messages beyond the block", 128 + 50 + 7, 9, 0 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.cut)
            bad.resize(c.cut);
        else
            bad[c.at] = c.value;
        if (std::strcmp(c.what, "ledger damage not a number") == 0)
            bad[c.at + 1] = 0xC0; // 0x7FC0...: a quiet NaN
        GamePart into { *m_pWorld };
        bool failed = false;
        m_files.Load(into, bad, &failed);
        EXPECT_TRUE(failed) << c.what;
    }
}

TEST_F(SavedGame, AForeignTagLoadsNothing)
{
    std::vector<uint8_t> bytes = { 'K', 'V', '2', '0', '0', '0' };
    bytes.resize(400, 0);
    m_pWorld->AddUnitResult(LeftUnitEntry("Kept", 100.0f));
    bool failed = false;
    EXPECT_EQ(m_files.Load(*m_pWorld, bytes, &failed), WORLD_SAVE_TAG_LENGTH);
    EXPECT_NE(m_pWorld->GetFirstUnitResult(), nullptr);
}

namespace {

RadioEvent* Event(int32_t trigger, bool tutorial, const char* title)
{
    auto* e = new RadioEvent;
    e->m_nTrigger = trigger;
    e->m_bTutorial = tutorial;
    std::snprintf(e->m_szTitle, sizeof e->m_szTitle, "%s", title);
    std::snprintf(e->m_szFile, sizeof e->m_szFile, "%s.msg", title);
    return e;
}

// A patrol part-way: the patrol order and the escort's loss reported, the
// tutorial at its second page, two weather reports and a contact sent.
void MidPatrol(CKV2World& world, SUnit* escort)
{
    RadioEvent* order = Event(RADIO_TRIGGER_TIME, false, "Patrol order");
    order->m_fTime = 600.0f;
    order->m_bFired = true;
    world.AppendEvent(order);
    RadioEvent* loss = Event(RADIO_TRIGGER_DESTRUCT, false, "Escort lost");
    loss->m_pUnit = escort;
    loss->m_nUnitId = escort->GetID();
    world.AppendEvent(loss);
    RadioEvent* welcome = Event(RADIO_TRIGGER_CONTINUE, true, "Welcome");
    welcome->m_bFired = true;
    world.AppendEvent(welcome);
    RadioEvent* station = Event(RADIO_TRIGGER_STATION, true, "Periscope");
    station->m_nStation = 3;
    station->m_nTimeCompression = 8;
    world.AppendEvent(station);
    RadioEvent* key = Event(RADIO_TRIGGER_KEYCMD, true, "Fire");
    key->m_nKeyCode = 0x39;
    world.AppendEvent(key);
    world.m_pTutorialEvent = station;
    world.m_fTimeOut = 3600.0f;
    world.m_fStartTime = 120.0f;
    world.m_dClock = 120.0 + 1800.0;
    world.m_nWeatherReports = 2;
    world.m_fLastWeatherReport = 1500.0f;
    world.m_nContactReports = 1;
    world.m_fLastContactReport = 1700.0f;
    world.m_aChartBounds[1] = 130.0;
}

} // namespace

TEST_F(SavedGame, AContinuedPatrolKeepsItsEventsTutorialReportsAndTimeOut)
{
    SUnit* escort = Add(UNIT_TYPE_DESTROYER, 7, "HMS Vanoc", 1, 1300.0f);
    MidPatrol(*m_pWorld, escort);
    // The escort's loss is reported before the save.
    m_pWorld->OnUnitDestroyed(escort);
    ASSERT_NE(m_pWorld->GetRadioTraffic(), nullptr);
    GamePart part { *m_pWorld };
    const std::vector<uint8_t> bytes = m_files.Save(part);

    // A fresh world, as the saved game's loader makes one: no scenario read.
    TearDown();
    SetUp();
    escort = Add(UNIT_TYPE_DESTROYER, 7, "HMS Vanoc", 1, 1300.0f);
    m_pWorld->m_dClock = 120.0 + 1800.0;
    GamePart again { *m_pWorld };
    bool failed = true;
    EXPECT_EQ(m_files.Load(again, bytes, &failed), (int)bytes.size());
    ASSERT_FALSE(failed);
    EXPECT_TRUE(m_pWorld->m_bContinued);
    EXPECT_FLOAT_EQ(m_pWorld->GetTimeOut(), 3600.0f);
    EXPECT_FLOAT_EQ(m_pWorld->MissionTime(), 1800.0f);
    EXPECT_DOUBLE_EQ(m_pWorld->GetChartBounds()[1], 130.0);
    EXPECT_EQ(m_pWorld->GetWeatherReportCount(), 2);
    EXPECT_EQ(m_pWorld->GetContactReportCount(), 1);

    const char* titles[] = { "Patrol order", "Escort lost", "Welcome", "Periscope", "Fire" };
    const bool fired[] = { true, true, true, false, false };
    const RadioEvent* e = m_pWorld->GetFirstRadioEvent();
    for (int i = 0; i < 5; ++i, e = e->m_pNext) {
        ASSERT_NE(e, nullptr) << i;
        EXPECT_STREQ(e->m_szTitle, titles[i]);
        EXPECT_EQ(std::string(e->m_szFile), std::string(titles[i]) + ".msg");
        EXPECT_EQ(e->m_bFired, fired[i]) << titles[i];
    }
    EXPECT_EQ(e, nullptr);
    const RadioEvent* loss = m_pWorld->GetFirstRadioEvent()->m_pNext;
    EXPECT_EQ(loss->m_pUnit, escort);
    EXPECT_FLOAT_EQ(m_pWorld->GetFirstRadioEvent()->m_fTime, 600.0f);

    // Nothing fires twice: the escort's loss again sends no message.
    m_pWorld->OnUnitDestroyed(escort);
    EXPECT_EQ(m_pWorld->GetRadioTraffic(), nullptr);
    // The tutorial goes on from its second page to the third.
    ASSERT_NE(m_pWorld->GetTutorialEvent(), nullptr);
    EXPECT_STREQ(m_pWorld->GetTutorialEvent()->m_szTitle, "Periscope");
    EXPECT_EQ(m_pWorld->GetTutorialEvent()->m_nStation, 3);
    EXPECT_EQ(m_pWorld->GetTutorialEvent()->m_nTimeCompression, 8);
    m_pWorld->NextTutorialEvent();
    EXPECT_STREQ(m_pWorld->GetTutorialEvent()->m_szTitle, "Fire");
    EXPECT_EQ(m_pWorld->GetTutorialEvent()->m_nKeyCode, 0x39);
    // The weather report limit runs from the report before the save.
    EXPECT_EQ(m_pWorld->SendWeatherReport(), RADIO_REPORT_WEATHER_TOO_SOON);

    // Saved again, the same bytes.
    m_pWorld->m_pTutorialEvent = loss->m_pNext->m_pNext;
    GamePart third { *m_pWorld };
    EXPECT_TRUE(m_files.Save(third) == bytes);
}

TEST_F(SavedGame, AGamePartThatEndsAtTheLedgerStillLoads)
{
    SUnit* escort = Add(UNIT_TYPE_DESTROYER, 7, "HMS Vanoc", 1, 1300.0f);
    m_pWorld->AddUnitResult(LeftUnitEntry("Empire Tamar", 5000.0f));
    GamePart part { *m_pWorld };
    std::vector<uint8_t> bytes = m_files.Save(part);
    // Written before the continuation block: the part ends at the ledger.
    bytes.resize(bytes.size() - 4 - CONTINUATION_FIXED_BYTES);

    m_pWorld->ClearUnitResults();
    MidPatrol(*m_pWorld, escort);
    GamePart again { *m_pWorld };
    bool failed = true;
    EXPECT_EQ(m_files.Load(again, bytes, &failed), (int)bytes.size());
    ASSERT_FALSE(failed);
    ASSERT_NE(m_pWorld->GetFirstUnitResult(), nullptr);
    EXPECT_STREQ(m_pWorld->GetFirstUnitResult()->m_pRecord->m_szName, "Empire Tamar");
    // What the world had stays as it was.
    EXPECT_FALSE(m_pWorld->m_bContinued);
    EXPECT_FLOAT_EQ(m_pWorld->GetTimeOut(), 3600.0f);
    EXPECT_EQ(m_pWorld->GetWeatherReportCount(), 2);
    ASSERT_NE(m_pWorld->GetTutorialEvent(), nullptr);
    EXPECT_STREQ(m_pWorld->GetTutorialEvent()->m_szTitle, "Periscope");
}

TEST_F(SavedGame, DamagedContinuationBlocksAreRefused)
{
    SUnit* escort = Add(UNIT_TYPE_DESTROYER, 7, "HMS Vanoc", 1, 1300.0f);
    MidPatrol(*m_pWorld, escort);
    GamePart part { *m_pWorld };
    const std::vector<uint8_t> good = m_files.Save(part);
    const size_t C = CONTINUATION_AT;
    const size_t E = FIRST_EVENT_AT;
    struct Case
    {
        const char* what;
        size_t at; // byte set to value (unless cut or grow)
        uint8_t value;
        int cut; // bytes taken off the end
        int grow; // bytes added at the end
    };
    const Case cases[] = {
        { "cut inside the fixed words", 0, 0, (int)(good.size() - C - 20), 0 },
        { "cut inside the last event", 0, 0, 3, 0 },
        { "a byte past the block", 0, 0, 0, 1 },
        { "size word beyond the record", C + 3, 0xFF, 0, 0 },
        { "size word short of the record", C + 2, 0x00, 0, 0 },
        { "time-out not a number", C + 4, 0x7F, 0, 0 },
        { "weather count below zero", C + 44, 0x80, 0, 0 },
        { "tutorial place beyond the events", C + 63, 5, 0, 0 },
        { "tutorial place on a radio message", C + 63, 0, 0, 0 },
        { "event count beyond the limit", C + 67, 65, 0, 0 },
        { "event count beyond the bytes", C + 67, 6, 0, 0 },
        { "trigger 5", E + 3, 5, 0, 0 },
        { "fired byte 2", E + 4, 2, 0, 0 },
        { "tutorial byte 2", E + 5, 2, 0, 0 },
        { "title longer than the bytes left", E + 6, 0xFF, 0, 0 },
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.cut)
            bad.resize(bad.size() - (size_t)c.cut);
        else if (c.grow)
            bad.resize(bad.size() + (size_t)c.grow, 0);
        else
            bad[c.at] = c.value;
        if (std::strcmp(c.what, "time-out not a number") == 0)
            bad[c.at + 1] = 0xC0;
        CKV2World fresh;
        g_pWorld = &fresh;
        GamePart into { fresh };
        bool failed = false;
        m_files.Load(into, bad, &failed);
        EXPECT_TRUE(failed) << c.what;
        // A refused block leaves no events behind.
        EXPECT_EQ(fresh.GetFirstRadioEvent(), nullptr) << c.what;
        g_pWorld = m_pWorld;
    }
}

// Whatever a scenario's game sections hold, a game saved during its mission
// loads again: the values the loader would refuse are mended as the
// scenario is read, to what the mission does with them anyway.
TEST_F(SavedGame, AGameSavedFromAnyScenarioLoadsAgain)
{
    struct Case
    {
        const char* what;
        const char* scenario;
        float timeOut;
    };
    const Case cases[] = {
        { "a negative time-out, which never ends the mission", "[SCENARIO]\nTimeOut = -199\n", 0.0f },
        { "a time-out of an hour", "[SCENARIO]\nTimeOut = 3600\n", 3600.0f },
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        Add(UNIT_TYPE_MERCHANT, 1, "Empire Tamar", 1, 5000.0f);
        ASSERT_TRUE(LoadGamePart(c.scenario)) << c.what;
        EXPECT_EQ(m_pWorld->GetTimeOut(), c.timeOut) << c.what;
        GamePart part { *m_pWorld };
        const std::vector<uint8_t> bytes = m_files.Save(part);

        TearDown();
        SetUp();
        Add(UNIT_TYPE_MERCHANT, 1, "Empire Tamar", 1, 5000.0f);
        GamePart again { *m_pWorld };
        bool failed = true;
        EXPECT_EQ(m_files.Load(again, bytes, &failed), (int)bytes.size()) << c.what;
        EXPECT_FALSE(failed) << c.what;
        EXPECT_EQ(m_pWorld->GetTimeOut(), c.timeOut) << c.what;
    }
}
