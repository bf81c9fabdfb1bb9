/*
 * Drives the game layer of the world without running a mission: the tests set the clock or call
 * one of the world's hooks, then read what changed. Radio events wait in a list in the order they
 * were appended. A clock update, a reached waypoint, a lost unit, a key or a station choice may
 * fire one, which sets its fired flag; the non-tutorial ones here also add a message to the radio
 * traffic. Tutorial steps have a current position of their own, which must reach a step before its
 * input counts. Time-out results go to a global game state, so they outlast a single check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sim/game/CKV2World.h"
#include "sim/game/CRadioMsg.h"
#include "support/GameWorldFixture.h"
#include "world/SUnitGroup.h"

using kvtest::GameWorld;

namespace {

RadioEvent* NewEvent(int32_t trigger, bool tutorial = false)
{
    // The tests hand the event to AppendEvent and never delete it, but they keep the pointer and
    // read m_bFired through it, so a fired event must stay alive in the world.
    auto* e = new RadioEvent;
    e->m_nTrigger = trigger;
    e->m_bTutorial = tutorial;
    return e;
}

int CountTraffic(const CKV2World& world)
{
    int n = 0;
    for (const CRadioMsg* m = world.GetRadioTraffic(); m; m = m->m_pNext)
        ++n;
    return n;
}

} // namespace

// The origin's longitude picks one of four overlapping charts, and each chart's west edge belongs
// to it. Where an edge lies in two charts the eastern one wins: 40.0 fits both -100..60 and
// 40..130 and gets the latter, while 39.99 gets the former. The bounds are stored as north, east,
// south, west.
TEST(GameWorldCharts, OriginLongitudeChoosesTheChartBounds)
{
    struct Case
    {
        double origin;
        double east, west;
    };
    const Case cases[] = {
        { 40.0, 130.0, 40.0 },
        { 39.99, 60.0, -100.0 },
        { -100.0, 60.0, -100.0 },
        { -100.01, -70.0, -180.0 },
        { 100.0, 180.0, 100.0 },
        { 99.9, 130.0, 40.0 },
        { 0.0, 60.0, -100.0 },
    };
    for (const Case& c : cases) {
        // None of the expected bounds is 0, so an entry that ChartBoundsFor leaves unwritten shows
        // up as a failure.
        double b[4] = { 0, 0, 0, 0 };
        CKV2World::ChartBoundsFor(c.origin, b);
        EXPECT_EQ(b[0], 90.0) << c.origin;
        EXPECT_EQ(b[1], c.east) << c.origin;
        EXPECT_EQ(b[2], -60.0) << c.origin;
        EXPECT_EQ(b[3], c.west) << c.origin;
    }
}

// Sections that can't be used are passed over without failing the load: an unknown trigger, a
// radio number past 64 and the preset of unit 257 leave no trace, and the sections around them
// still count.
TEST_F(GameWorld, ScenarioGamePartReadsTitleTimeOutEventsAndPresets)
{
    SUnit* straggler = Add(UNIT_TYPE_MERCHANT, 3, "Straggler", 1, 5000.0f);
    SUnit* far = Add(UNIT_TYPE_MERCHANT, 257, "Beyond", 1, 5000.0f);
    SUnit* clamped = Add(UNIT_TYPE_MERCHANT, 4, "Clamped", 1, 5000.0f);
    ASSERT_TRUE(LoadGamePart(
        "[SCENARIO]\n"
        "Origin = 40.0, 47.0\n"
        "Date = 19431015\nTime = 0900\nTimeOut = 7200\n"
        "TitleEnglish = Convoy in the Bay of Biscay, with a title longer than the one hundred and "
        "twenty-seven characters that the title field of the world keeps of it\n"
        "[RADIO1]\nTrigger = TIME\nTime = 0930\nFile = Patrol\nTitle = Patrol orders\n"
        "[RADIO2]\nTrigger = BOGUS\n"
        "[RADIO3]\nTrigger = KEYCMD\nType = TUTORIAL\n"
        "[RADIO4]\nTrigger = TIME\nDate = 19431016\nTime = 0900\n"
        "[RADIO64]\nTrigger = STATION\nStation = 5\n"
        "[RADIO65]\nTrigger = TIME\n"
        "[UNIT3]\nDamage = 0.25\n"
        "[UNIT4]\nDamage = 7\nFuel = nan\n"
        "[UNIT257]\nDamage = 0.5\n"));
    EXPECT_EQ(std::string(m_pWorld->GetTitle()).size(), 127u);
    EXPECT_EQ(m_pWorld->GetTimeOut(), 7200.0f);
    // Origin gives the longitude first, so 40.0 selects the chart from 40 to 130; taking the 47.0
    // would go unnoticed here, as it selects the same one.
    EXPECT_EQ(m_pWorld->GetChartBounds()[1], 130.0);
    EXPECT_EQ(m_pWorld->GetChartBounds()[3], 40.0);

    std::vector<int32_t> triggers;
    for (RadioEvent* e = m_pWorld->GetFirstRadioEvent(); e; e = e->m_pNext)
        triggers.push_back(e->m_nTrigger);
    // Of the six radio sections, 1, 3, 4 and 64 become events, in section order. The gap between 4
    // and 64 does not end the reading.
    EXPECT_EQ(triggers,
        (std::vector<int32_t> {
            RADIO_TRIGGER_TIME, RADIO_TRIGGER_KEYCMD, RADIO_TRIGGER_TIME, RADIO_TRIGGER_STATION }));
    const RadioEvent* first = m_pWorld->GetFirstRadioEvent();
    // Event times are seconds from the scenario's start: 0930 less 0900 is 30 minutes, or 1800.
    // The fourth section names the next day at the same hour, which makes 86400.
    EXPECT_EQ(first->m_fTime, 1800.0f);
    EXPECT_STREQ(first->m_szFile, "Patrol");
    EXPECT_FALSE(first->m_bTutorial);
    // -1 stands for a section that sets no time compression.
    EXPECT_EQ(first->m_nTimeCompression, -1);
    EXPECT_TRUE(first->m_pNext->m_bTutorial);
    // The section has no key of its own, so this is the default key code.
    EXPECT_EQ(first->m_pNext->m_nKeyCode, 0x39);
    EXPECT_EQ(first->m_pNext->m_pNext->m_fTime, 86400.0f);
    EXPECT_EQ(first->m_pNext->m_pNext->m_pNext->m_nStation, 5);

    EXPECT_FLOAT_EQ(straggler->m_fDamage, 25.0f);
    EXPECT_EQ(far->m_fDamage, 0.0f);
    // A preset is a fraction, so 7 would be seven times the capacity; it is cut to the capacity.
    // The fuel value that is not a number doesn't fail the load either.
    EXPECT_FLOAT_EQ(clamped->m_fDamage, clamped->m_fDamageCapacity);
}

// Both damage fields count against one capacity. With 60 already in m_fDamage2, the preset may
// fill m_fDamage only up to what is left, not to its full half.
TEST_F(GameWorld, PresetDamageNeverTakesTheTotalsPastTheCapacity)
{
    SUnit* u = Add(UNIT_TYPE_MERCHANT, 1, "Hit before", 1, 5000.0f);
    u->m_fDamage2 = 60.0f;
    u->m_fDamage = 10.0f;
    ASSERT_TRUE(LoadGamePart("[UNIT1]\nDamage = 0.5\n"));
    EXPECT_FLOAT_EQ(u->m_fDamage + u->m_fDamage2, u->m_fDamageCapacity);
}

TEST_F(GameWorld, TimeOutEndsTheMissionAtTheFirstFrameAtOrPastIt)
{
    struct Case
    {
        float timeOut;
        double clock;
        int32_t state;
    };
    const Case cases[] = {
        { 3600.0f, 3599.9, 0 },
        { 3600.0f, 3600.0, GAME_OUTCOME_TIME_OUT },
        { 3600.0f, 3700.0, GAME_OUTCOME_TIME_OUT },
        { 0.0f, 1.0e6, 0 },
        { -10.0f, 1.0e6, 0 },
    };
    for (const Case& c : cases) {
        // The state is global and stays set once a mission has ended, so without this reset the
        // rows that expect 0 would see the time-out of the row before.
        g_nGameState = 0;
        // Set directly because reading a scenario turns a negative time-out into 0; Update itself
        // must also take zero and below as no limit.
        m_pWorld->m_fTimeOut = c.timeOut;
        m_pWorld->SetClock(c.clock);
        m_pWorld->Update();
        EXPECT_EQ(g_nGameState, c.state) << c.timeOut << " at " << c.clock;
    }
}

TEST_F(GameWorld, TimeEventFiresOnlyOnceItsTimeHasPassed)
{
    RadioEvent* e = NewEvent(RADIO_TRIGGER_TIME);
    e->m_fTime = 100.0f;
    std::snprintf(e->m_szTitle, sizeof e->m_szTitle, "Patrol orders");
    m_pWorld->AppendEvent(e);

    m_pWorld->SetClock(100.0);
    m_pWorld->Update();
    // Unlike the time-out, which counts at equality, an event needs the clock to be strictly past
    // its time.
    EXPECT_FALSE(e->m_bFired);
    m_pWorld->SetClock(100.25);
    m_pWorld->Update();
    EXPECT_TRUE(e->m_bFired);
    ASSERT_EQ(CountTraffic(*m_pWorld), 1);
    EXPECT_STREQ(m_pWorld->GetRadioTraffic()->m_szText, "Patrol orders");
    m_pWorld->SetClock(200.0);
    m_pWorld->Update();
    EXPECT_EQ(CountTraffic(*m_pWorld), 1);
}

// Coordinates are compared as exact floats, with no tolerance, so the caller must pass the
// waypoint's own stored values and not a position near it. The nextafter calls move one coordinate
// by the smallest possible step, and that alone keeps the event from firing.
TEST_F(GameWorld, WaypointEventsFireOnlyOnExactEqualityForTheirGroup)
{
    SUnitGroup group, other;
    RadioEvent* e = NewEvent(RADIO_TRIGGER_WAYPT);
    e->m_pGroup = &group;
    e->m_fLongitude = -14.25f;
    e->m_fLatitude = 45.5f;
    m_pWorld->AppendEvent(e);

    m_pWorld->OnWaypointReached(&other, -14.25f, 45.5f);
    m_pWorld->OnWaypointReached(&group, -14.25f, std::nextafter(45.5f, 46.0f));
    m_pWorld->OnWaypointReached(&group, std::nextafter(-14.25f, 0.0f), 45.5f);
    EXPECT_FALSE(e->m_bFired);
    m_pWorld->OnWaypointReached(&group, -14.25f, 45.5f);
    EXPECT_TRUE(e->m_bFired);
    m_pWorld->OnWaypointReached(&group, -14.25f, 45.5f);
    EXPECT_EQ(CountTraffic(*m_pWorld), 1);
}

TEST_F(GameWorld, DestructEventTakesTheUnitOrAWhollySunkGroupAndNamesTheUnit)
{
    SUnit* leader = Add(UNIT_TYPE_DESTROYER, 1, "HMS Vanoc", 1, 1300.0f);
    SUnitGroup* convoy = new SUnitGroup(0, "Convoy", 1, 1, false);
    m_pWorld->AddGroup(convoy);
    SUnit* a = Make(UNIT_TYPE_MERCHANT, 2, "Empire A", 1, 5000.0f);
    SUnit* b = Make(UNIT_TYPE_MERCHANT, 3, "Empire B", 1, 5000.0f);
    // The units are made first and added later, so that each already has its group when it enters
    // the world.
    SWorld::AssignUnitToGroup(a, convoy, 1, true);
    m_pWorld->AddUnit(a);
    SWorld::AssignUnitToGroup(b, convoy, 1, false);
    m_pWorld->AddUnit(b);

    RadioEvent* byUnit = NewEvent(RADIO_TRIGGER_DESTRUCT);
    byUnit->m_pUnit = leader;
    RadioEvent* byGroup = NewEvent(RADIO_TRIGGER_DESTRUCT);
    byGroup->m_pGroup = convoy;
    m_pWorld->AppendEvent(byUnit);
    m_pWorld->AppendEvent(byGroup);

    // The unit must be sunk before the hook is called, since a group event depends on whether
    // members are still afloat.
    Sink(a);
    m_pWorld->OnUnitDestroyed(a);
    EXPECT_FALSE(byGroup->m_bFired); // Empire B still afloat
    Sink(b);
    m_pWorld->OnUnitDestroyed(b);
    EXPECT_TRUE(byGroup->m_bFired);
    EXPECT_FALSE(byUnit->m_bFired);
    Sink(leader);
    m_pWorld->OnUnitDestroyed(leader);
    EXPECT_TRUE(byUnit->m_bFired);
    ASSERT_EQ(CountTraffic(*m_pWorld), 2);
    // A group's message names the unit whose loss completed it, not the group. Messages are listed
    // in the order they were sent.
    EXPECT_STREQ(m_pWorld->GetRadioTraffic()->m_pParams->m_szText, "Empire B");
    EXPECT_STREQ(m_pWorld->GetRadioTraffic()->m_pNext->m_pParams->m_szText, "HMS Vanoc");
}

TEST_F(GameWorld, TutorialChainWaitsForItsKeyAndStationInTurn)
{
    RadioEvent* intro = NewEvent(RADIO_TRIGGER_CONTINUE, true);
    RadioEvent* message = NewEvent(RADIO_TRIGGER_TIME);
    message->m_fTime = 1.0e9f;
    RadioEvent* key = NewEvent(RADIO_TRIGGER_KEYCMD, true);
    key->m_nKeyCode = 0x39;
    RadioEvent* station = NewEvent(RADIO_TRIGGER_STATION, true);
    station->m_nStation = 3;
    for (RadioEvent* e : { intro, message, key, station })
        m_pWorld->AppendEvent(e);

    // Before the chain reaches it, the key does nothing.
    m_pWorld->OnKeyCommand(0x39);
    EXPECT_FALSE(key->m_bFired);

    m_pWorld->RestartTutorial();
    EXPECT_EQ(m_pWorld->GetTutorialEvent(), intro);
    // A CONTINUE step waits for no input: it fires as soon as it becomes current, and it stays
    // current afterwards.
    EXPECT_TRUE(intro->m_bFired);
    m_pWorld->NextTutorialEvent();
    EXPECT_EQ(m_pWorld->GetTutorialEvent(), key); // the message event is no tutorial step
    // This is the right station for the last step, but the key step is current, so the choice is
    // lost and must be made again later.
    m_pWorld->OnModuleSelected(3);
    EXPECT_FALSE(station->m_bFired);
    m_pWorld->OnKeyCommand(0x1C);
    EXPECT_FALSE(key->m_bFired);
    m_pWorld->OnKeyCommand(0x39);
    EXPECT_TRUE(key->m_bFired);
    m_pWorld->NextTutorialEvent();
    m_pWorld->OnModuleSelected(2);
    EXPECT_FALSE(station->m_bFired);
    m_pWorld->OnModuleSelected(3);
    EXPECT_TRUE(station->m_bFired);
    // At the end of the chain the last step stays current.
    m_pWorld->NextTutorialEvent();
    EXPECT_EQ(m_pWorld->GetTutorialEvent(), station);
    // Three steps have fired by now, yet tutorial steps send nothing to the radio room.
    EXPECT_EQ(CountTraffic(*m_pWorld), 0);
}

TEST_F(GameWorld, WeatherAndContactReportsKeepTheirIntervals)
{
    AddPlayer();
    struct Case
    {
        double clock;
        int32_t weather;
    };
    // The rows share one world and must run in this order. The first report goes out at 1000
    // although fewer than 14400 seconds have passed since zero. The refusal at 15399 doesn't
    // restart the interval, so 15400 is accepted, and 15401 is then measured from 15400.
    const Case weather[] = {
        { 1000.0, RADIO_REPORT_SENT },
        { 1000.0 + 14399.0, RADIO_REPORT_WEATHER_TOO_SOON },
        { 1000.0 + 14400.0, RADIO_REPORT_SENT },
        { 1000.0 + 14400.0 + 1.0, RADIO_REPORT_WEATHER_TOO_SOON },
    };
    for (const Case& c : weather) {
        m_pWorld->SetClock(c.clock);
        EXPECT_EQ(m_pWorld->SendWeatherReport(), c.weather) << c.clock;
    }
    EXPECT_EQ(m_pWorld->GetWeatherReportCount(), 2);

    // Nothing in the boat's plot to report.
    m_pWorld->SetClock(50000.0);
    EXPECT_EQ(m_pWorld->SendContactReport(), RADIO_REPORT_NO_CONTACT);
    // Only reports that were sent are counted, so the refusal leaves this at zero.
    EXPECT_EQ(m_pWorld->GetContactReportCount(), 0);
}

TEST_F(GameWorld, MaydayOnlyWhenTheBoatIsNearlyLost)
{
    EXPECT_EQ(m_pWorld->SendMayday(), RADIO_REPORT_MAYDAY_REFUSED); // no boat at all
    SUnit* boat = AddPlayer();
    // The limit itself is still refused: integrity must be below 0.2, as 0.19 is.
    boat->m_fIntegrity = 0.2f;
    EXPECT_EQ(m_pWorld->SendMayday(), RADIO_REPORT_MAYDAY_REFUSED);
    boat->m_fIntegrity = 0.19f;
    EXPECT_EQ(m_pWorld->SendMayday(), RADIO_REPORT_SENT);
    EXPECT_EQ(m_pWorld->SendRefuelRequest(), RADIO_REPORT_REFUEL_REFUSED); // no AI to ask
}
