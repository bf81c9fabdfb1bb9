// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "engine/PClock.h"
#include "engine/PPath.h"
#include "net/SessionPair.h"
#include "scene/RCamera.h"
#include "scene/RObject.h"
#include "sim/boat/CSubControl.h"
#include "sim/game/CKV2World.h"
#include "sim/realism/CRealismSettings.h"
#include "sim/sound/CSoundCtl.h"
#include "sim/station/CSlidingPanel.h"
#include "sim/station/CStation.h"
#include "support/TestWorld.h"
#include "support/UiScene.h"
#include "ui/IControl.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"
#include "world/SContact.h"
#include "world/SPlot.h"

namespace {

constexpr float PI = 3.1415927f;

// The handler under the station: counts the messages and keys that reach it.
class BelowStation : public IHandler
{
public:
    // The map starts an unknown id at 0, so a test can ask for a message that never arrived and
    // compare with 0.
    void DoMessage(intptr_t, int32_t id, intptr_t, intptr_t) override { ++m_counts[id]; }
    // Returns false, so a key that gets this far is recorded but still counts as unhandled.
    bool DoKeyDown(uint32_t key, bool, bool) override
    {
        m_keys.push_back(key);
        return false;
    }
    std::map<int32_t, int> m_counts;
    std::vector<uint32_t> m_keys;
};

// A station of the staged game's stand-in layout over a hand-built world:
// the player's boat with its render object and its own plot, the boat
// control and sound control, on the null device with a stepped clock.
class StationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // With the stepped clock, time moves only through PClock::Step, so the waits below are
        // exact and cost no real time.
        PClock::SetStepped(true);
        // Step takes seconds. Moving on by 100 of them means a stored time of 0 already lies
        // further back than the 10 and 30 second limits tested below.
        PClock::Step(100.0);
        // A fatal failure here skips the test body but not TearDown, which therefore has to cope
        // with a null station and null controls.
        ASSERT_TRUE(g_pathHome.Set(KV_BINARY_DIR "/game/Sim", nullptr));
        g_pWorld = &m_world;
        m_pPlayer = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-boat");
        m_pPlayer->SetHumanControlled(true);
        m_world.AddUnit(m_pPlayer);
        // The marker and target tests add their contacts through the player's GetPlot(), so the
        // plot has to be on the boat before a test body runs.
        m_pPlayer->AddSystem(new SPlot(m_pPlayer));
        m_pPlayer->SetOwnPlot(true);
        m_pPlayer->GetPhysicsObject()->SetRenderObject(new RObject(ROBJ_TRANSFORM));
        // Pushed before any station opens, so the station lies above it and this handler sees just
        // what the station lets through.
        m_below.Push(false);
        g_pSoundCtl = new CSoundCtl;
        // The panels, the tutorial, the time of the last radio voice and the submerged flag are
        // reached through static calls, not through a station. Without a reset before and after
        // each test, one test's state would reach the next.
        CStation::ResetStatics();
        g_realism.Reset();
        // Set explicitly so that the target texts start out allowed; TargetDataHidesTheTargetTexts
        // turns the flag on to hide them.
        g_realism.SetFlag(CRealismSettings::TARGET_DATA, false);
    }
    void TearDown() override
    {
        // The station goes first, while the boat control, the sound control and the world it works
        // with still exist. The globals are deleted and cleared after it.
        CloseStation();
        CStation::ResetStatics();
        delete g_pSubControl;
        g_pSubControl = nullptr;
        delete g_pSoundCtl;
        g_pSoundCtl = nullptr;
        // m_below is a member of the fixture, so it must leave the handler chain before the
        // fixture is destroyed.
        m_below.Unlink();
        g_pWorld = nullptr;
        g_realism.Reset();
        g_pathHome = PPath(PPath::EmptyTag {});
        PClock::SetStepped(false);
    }

    // Kept out of SetUp because a station without a boat control behaves differently: it passes
    // its keys on. Tests that need the control call this before OpenStation; TearDown deletes it.
    void MakeBoat() { g_pSubControl = new CSubControl(m_pPlayer, nullptr); }
    // Builds and creates the station, which the fixture owns until CloseStation; the reference is
    // good until then. A test that wants a second station must close the first, because m_pStation
    // is overwritten. Create is checked with EXPECT_TRUE since an ASSERT cannot be used in a
    // function that returns a value.
    CStation& OpenStation(bool panels = true)
    {
        m_pStation = new CStation("StandIn.dsf", nullptr, nullptr, &m_camera);
        // Set between construction and Create, so the choice is already in force while the station
        // is being created.
        m_pStation->m_bNoSlidingPanels = !panels;
        EXPECT_TRUE(m_pStation->Create(nullptr));
        return *m_pStation;
    }
    // May be called twice: a test can close its station early, and the null check then turns the
    // call in TearDown into a no-op.
    void CloseStation()
    {
        if (m_pStation == nullptr)
            return;
        m_pStation->Close();
        delete m_pStation;
        m_pStation = nullptr;
    }
    static uint32_t Now() { return g_pClock->GetElapsed(); }
    // One jump of the clock with no updates in between. Code that has to see time pass frame by
    // frame is driven by a loop instead, as in SlidingPanelTest::Rest.
    static void Wait(uint32_t ms) { PClock::Step(ms / 1000.0); }
    // Searches the whole voice queue, so it tells that the phrase was queued at some time, not
    // which call queued it. Tests that care about the moment compare time stamps as well.
    bool Voiced(int32_t speaker, int32_t phrase) const
    {
        for (int32_t i = 0; i < g_pSoundCtl->GetVoiceQueueCount(); ++i) {
            const auto& voice = g_pSoundCtl->GetVoiceEntry(i);
            if (voice.m_eID == speaker && voice.m_nPhrase == phrase)
                return true;
        }
        return false;
    }

    // Declared first, so it is built before the other members and destroyed after them. The cursor
    // and marker positions in the tests below are pixels of this 800 by 600 screen.
    kvtest::UiScene m_ui { 800, 600 };
    TestWorld m_world;
    SUnit* m_pPlayer = nullptr;
    RCamera m_camera;
    BelowStation m_below;
    // Null while no station is open.
    CStation* m_pStation = nullptr;
};

// ---- keys

TEST_F(StationTest, ModifierKeyUpClearsOnlyItsOwnBit)
{
    // Without the boat control the station would hand the modifier keys on and its masks would
    // stay 0.
    MakeBoat();
    CStation& station = OpenStation();
    struct Step
    {
        bool down;
        uint32_t key;
        uint32_t shift;
        uint32_t ctrl;
    };
    // The rows run in order on one station, so each expected mask builds on the rows above. In
    // both masks bit 1 is the left key and bit 2 the right: 42 gives 1, 54 adds 2 to make 3, and
    // releasing 54 leaves 1.
    const Step steps[] = {
        { true, 42, 1, 0 }, // left Shift
        { true, 54, 3, 0 }, // right Shift as well
        { false, 54, 1, 0 }, // right released: Shift still held
        { true, 157, 1, 2 }, // right Ctrl
        { true, 29, 1, 3 },
        { false, 29, 1, 2 },
        { false, 42, 0, 2 },
        { false, 157, 0, 0 },
    };
    for (const Step& step : steps) {
        if (step.down)
            EXPECT_TRUE(station.DoKeyDown(step.key, false, false));
        else
            station.DoKeyUp(step.key, false, false);
        // Both masks are checked after every step, so a Shift key that disturbed the Ctrl mask
        // would show at once.
        EXPECT_EQ(station.m_uShiftKeys, step.shift) << step.key;
        EXPECT_EQ(station.m_uCtrlKeys, step.ctrl) << step.key;
    }
    // The modifiers end at the station.
    EXPECT_TRUE(m_below.m_keys.empty());
}

TEST_F(StationTest, WithoutBoatControlKeysGoStraightToTheDialog)
{
    // MakeBoat is not called, so g_pSubControl is null. Left Shift then leaves the mask at 0 and
    // turns up in the handler below.
    CStation& station = OpenStation();
    station.DoKeyDown(42, true, false);
    EXPECT_EQ(station.m_uShiftKeys, 0u);
    ASSERT_EQ(m_below.m_keys.size(), 1u);
    EXPECT_EQ(m_below.m_keys[0], 42u);
}

TEST_F(StationTest, HTurnsTheBoatOntoTheViewOnlyBeyondTwoDegrees)
{
    MakeBoat();
    CStation& station = OpenStation();
    const float degree = PI / 180.0f;
    // An ordered course is wrapped into one full turn: a yaw of -3 degrees orders 357. In orbit
    // half a turn comes off first, so a yaw of 270 degrees orders 90, and 181 degrees is just 1
    // degree off and orders nothing.
    const struct
    {
        int32_t mode;
        float yaw;
        float ordered; // -1: no order
    } cases[] = {
        { STATION_VIEW_ON_BOARD, 1.0f * degree, -1.0f },
        { STATION_VIEW_ON_BOARD, 3.0f * degree, 3.0f * degree },
        { STATION_VIEW_ON_BOARD, -3.0f * degree, 2.0f * PI - 3.0f * degree },
        // The orbit camera looks back at the boat: its heading is the view's
        // opposite.
        { STATION_VIEW_ORBIT, PI + 1.0f * degree, -1.0f },
        { STATION_VIEW_ORBIT, PI + 90.0f * degree, 90.0f * degree },
    };
    for (const auto& c : cases) {
        // No wrapped course is negative, so -1 left in place proves that H gave no order, which a
        // start value of 0 could not.
        g_pSubControl->m_fOrderedCourse = -1.0f;
        station.m_nViewMode = c.mode;
        station.m_fYaw = c.yaw;
        station.DoKeyDown(35, false, false); // H
        EXPECT_NEAR(g_pSubControl->GetOrderedCourse(), c.ordered, 1e-4f) << c.mode << " " << c.yaw;
    }
    // V puts the view back on the bow, or in orbit behind the boat.
    station.m_nViewMode = STATION_VIEW_ON_BOARD;
    // The yaw still holds the 270 degrees of the last row, so the 0 checked next must have been
    // written by V.
    station.DoKeyDown(47, false, false);
    EXPECT_EQ(station.m_fYaw, 0.0f);
    station.m_nViewMode = STATION_VIEW_ORBIT;
    station.DoKeyDown(47, false, false);
    EXPECT_NEAR(station.m_fYaw, PI, 1e-5f);
}

TEST_F(StationTest, POrdersPeriscopeDepthOnlyWhenTheOrderIsWellOffIt)
{
    MakeBoat();
    CStation& station = OpenStation();
    // Read from the boat control, so the rows are offsets from whatever depth this boat uses.
    const float periscope = g_pSubControl->m_fPeriscopeDepth;
    // The band is lopsided: up to 2 m deeper counts as near enough, but only up to 1 m shallower.
    // So 1.5 m too deep is left alone while 1.5 m too shallow brings the order back to periscope
    // depth.
    const struct
    {
        float ordered;
        float after;
    } cases[] = { { periscope + 1.5f, periscope + 1.5f }, { periscope + 2.5f, periscope },
        { periscope - 0.5f, periscope - 0.5f }, { periscope - 1.5f, periscope } };
    for (const auto& c : cases) {
        g_pSubControl->m_fOrderedDepth = c.ordered;
        station.DoKeyDown(25, false, false); // P
        EXPECT_FLOAT_EQ(g_pSubControl->GetOrderedDepth(), c.after) << c.ordered;
    }
}

// The StationRules tests call static functions of CStation that work on their arguments alone, so
// they use plain TEST and need no world, boat or station.
TEST(StationRules, RudderAndPlanesKeysStepTowardTheirLimits)
{
    struct Case
    {
        float order;
        // Its sign also gives the direction of the step: a negative limit moves the order down, a
        // positive one up.
        float limit;
        // A magnitude without sign, compared on either side of zero.
        float fullStep;
        bool ctrl;
        float next;
    };
    // The order is rounded to a whole number and then moved 5 toward the limit: 12.4 becomes 12,
    // then 17. Past fullStep, or with Ctrl, it goes to the limit itself, so 26 with a fullStep of
    // 25 becomes 30 and not 31. An order at or beyond the limit is returned unchanged, even with
    // Ctrl.
    const Case cases[] = {
        { -37.0f, -40.0f, 35.0f, false, -40.0f }, // [ beyond -35: full rudder at once
        { -40.0f, -40.0f, 35.0f, false, -40.0f }, // [ at the stop: nothing
        { -45.0f, -40.0f, 35.0f, false, -45.0f }, // beyond the stop: left alone
        { 0.0f, -40.0f, 35.0f, true, -40.0f }, // Ctrl: full at once
        { 0.0f, -40.0f, 35.0f, false, -5.0f },
        { -34.6f, -40.0f, 35.0f, false, -40.0f }, // rounds to -35 first... then 5 more
        { 12.4f, 40.0f, 35.0f, false, 17.0f }, // ] from 12
        { 36.0f, 40.0f, 35.0f, false, 40.0f }, { 40.0f, 40.0f, 35.0f, true, 40.0f },
        { 26.0f, 30.0f, 25.0f, false, 30.0f }, // planes down beyond 25
        { 25.0f, 30.0f, 25.0f, false, 30.0f }, { -10.0f, -30.0f, 25.0f, false, -15.0f }, // planes up
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStation::StepTowardLimit(c.order, c.limit, c.fullStep, c.ctrl), c.next)
            << c.order << " toward " << c.limit;
}

TEST(StationRules, DepthKeysOrderOnlyOutsideTheirBand)
{
    struct Case
    {
        float ordered;
        float mark;
        float deeper;
        float shallower;
        bool orders;
    };
    // An order is given once the ordered depth is more than deeper below the mark or more than
    // shallower above it. For a mark of 5.5, 6.4 is 0.9 too deep and stays, 6.6 is 1.1 too deep
    // and orders, and 4.9 is 0.6 too shallow against 0.5 and orders. No row sits exactly on an
    // edge, so the test leaves open what happens there.
    const Case cases[] = {
        { 16.5f, 15.0f, 2.0f, 1.0f, false }, // P 1.5 m deeper than periscope depth
        { 17.5f, 15.0f, 2.0f, 1.0f, true }, // P 2.5 m deeper
        { 14.5f, 15.0f, 2.0f, 1.0f, false },
        { 13.5f, 15.0f, 2.0f, 1.0f, true }, // P 1.5 m shallower
        { 6.4f, 5.5f, 1.0f, 0.5f, false }, // D within its band
        { 6.6f, 5.5f, 1.0f, 0.5f, true },
        { 4.9f, 5.5f, 1.0f, 0.5f, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStation::DepthKeyOrders(c.ordered, c.mark, c.deeper, c.shallower), c.orders)
            << c.ordered << " against " << c.mark;
}

// ---- target texts

TEST(StationRules, RangeRoundsHalfUpToTensAndDamageReadsItsState)
{
    // The pairs sit on both sides of the rounding point: 1234.9 goes down to 1230, 1235.0 goes up
    // to 1240. Anything under 5 reads as 0.
    const std::pair<float, int32_t> ranges[]
        = { { 1234.9f, 1230 }, { 1235.0f, 1240 }, { 4.9f, 0 }, { 5.0f, 10 }, { 0.0f, 0 } };
    for (const auto& [range, text] : ranges)
        EXPECT_EQ(CStation::RoundRangeToTens(range), text) << range;
    // A damage that equals a threshold already belongs to the worse state: 0.01 is light while
    // 0.0099 is none, and 0.5 is heavy while 0.4999 is medium. Destroyed is checked at the full
    // 1.0.
    const std::pair<float, const char*> damages[]
        = { { 0.0f, "CHART_DAMAGE_NONE" }, { 0.0099f, "CHART_DAMAGE_NONE" }, { 0.01f, "CHART_DAMAGE_LIGHT" },
              { 0.2f, "CHART_DAMAGE_MEDIUM" }, { 0.4999f, "CHART_DAMAGE_MEDIUM" },
              { 0.5f, "CHART_DAMAGE_HEAVY" }, { 1.0f, "CHART_DAMAGE_DESTROYED" } };
    for (const auto& [damage, key] : damages)
        EXPECT_STREQ(CStation::DamageTextKey(damage), key) << damage;
}

TEST_F(StationTest, TargetDataHidesTheTargetTexts)
{
    CStation& station = OpenStation();
    station.m_bTargetMarker = true;
    ITxtOvly range(UPoint { 10, 10 }, "", 0, UColor(255, 255, 255, 255), 2, nullptr, 0, 0, 400);
    ITxtOvly damage(UPoint { 10, 30 }, "", 0, UColor(255, 255, 255, 255), 2, nullptr, 0, 0, 400);
    // The station is only lent these two overlays, which live on the test's stack.
    station.m_pRangeText = &range;
    station.m_pDamageText = &damage;
    SUnit* ship = MakeTestUnit(UNIT_CAT_SHIP, 2, "steamer");
    m_world.AddUnit(ship);
    // Half integrity reads as heavy below, the state that begins at a damage of exactly 0.5.
    ship->m_fIntegrity = 0.5f;
    SContact* contact = m_pPlayer->GetPlot()->AddContact(ship);
    contact->m_uFlags |= 0x1000 | 0x10;
    station.m_pTarget = contact;

    station.UpdateTargetTexts();
    EXPECT_TRUE(range.IsVisible());
    EXPECT_TRUE(damage.IsVisible());
    // Without the sim's string table the text is its key.
    EXPECT_STREQ(damage.GetText(), "CHART_DAMAGE_HEAVY");

    // Nothing but this flag changes between the two updates, so the texts can only have vanished
    // because of it.
    g_realism.SetFlag(CRealismSettings::TARGET_DATA, true);
    station.UpdateTargetTexts();
    EXPECT_FALSE(range.IsVisible());
    EXPECT_FALSE(damage.IsVisible());
    // The overlays end with this function but the station is closed later, in TearDown, so its
    // pointers to them must be cleared here.
    station.m_pRangeText = nullptr;
    station.m_pDamageText = nullptr;
}

// ---- the engineer's call and the radio voice

TEST_F(StationTest, EngineerCallsDamageAtMostOnceInThirtySeconds)
{
    MakeBoat();
    CStation& station = OpenStation();
    // Starts the interval at the present moment, so the waits below add up from a known point.
    station.m_uLastDamageCall = Now();
    const struct
    {
        uint32_t wait;
        bool called;
    } steps[] = { { 10000, false }, { 20000, false }, { 1, true }, { 29999, false }, { 2, true } };
    // The limit has to be exceeded, not just reached. After 10000 and 20000 ms exactly 30000 have
    // passed and the engineer stays silent; 1 ms more and he calls. From that call 29999 ms are
    // too few, and 2 more make 30001.
    for (const auto& step : steps) {
        Wait(step.wait);
        // A call shows as a new time stamp. The clock has moved before each try, so a fresh stamp
        // cannot equal the old one.
        const uint32_t before = station.m_uLastDamageCall;
        station.EngineerDamageCall();
        EXPECT_EQ(station.m_uLastDamageCall != before, step.called) << "after " << step.wait;
    }
    EXPECT_TRUE(Voiced(SPEAKER_ENGINEER, 13));
}

TEST_F(StationTest, RadioMessageVoicePlaysAtMostOnceInTenSeconds)
{
    MakeBoat();
    CStation& station = OpenStation();
    station.DoMessage(0, 3315, 0, 0);
    const uint32_t first = CStation::GetLastRadioVoice();
    EXPECT_EQ(first, Now());
    EXPECT_TRUE(Voiced(SPEAKER_SECOND_OFFICER, 24));
    Wait(5000);
    station.DoMessage(0, 3315, 0, 0);
    // A message that plays no voice leaves the stamp alone, so the interval runs from the last
    // voice played. 5000 ms are too few; 5000 + 5001 = 10001 ms are enough, counted from the first
    // message.
    EXPECT_EQ(CStation::GetLastRadioVoice(), first);
    Wait(5001);
    station.DoMessage(0, 3315, 0, 0);
    EXPECT_EQ(CStation::GetLastRadioVoice(), Now());
}

// ---- messages

TEST_F(StationTest, BoatReportsReachTheHandlerBelowExactlyOnce)
{
    MakeBoat();
    CStation& station = OpenStation();
    // Message 3320 carries the address of this event as an integer, so the event has to outlive
    // the loop.
    RadioEvent lesson;
    std::snprintf(lesson.m_szFile, sizeof lesson.m_szFile, "Lesson1");
    for (int32_t id = 3300; id <= 3332; ++id) {
        // The tutorial and panel reports carry events and kinds.
        const intptr_t param = id == 3320 ? reinterpret_cast<intptr_t>(&lesson) : 0;
        station.DoMessage(0, id, param, 0);
    }
    // Counted after all 33 messages have gone through, so one that was swallowed shows as 0, and
    // one passed on twice, or sent again while another was handled, shows as 2.
    for (int32_t id = 3300; id <= 3332; ++id)
        EXPECT_EQ(m_below.m_counts[id], 1) << id;

    // Contact, unit and sim events end at the station; messages without a
    // row go down once.
    const int32_t ending[] = { 1002003, 1002008, 4107, 4050, 1004006, 3211, 1004 };
    for (int32_t id : ending)
        station.DoMessage(0, id, 0, 0);
    // Each of these ids has been sent once, so a count of 0 means the station kept it.
    for (int32_t id : ending)
        EXPECT_EQ(m_below.m_counts[id], 0) << id;
    station.DoMessage(0, 1234, 0, 0);
    EXPECT_EQ(m_below.m_counts[1234], 1);
    // 3306 and 3307 switch the boat-submerged flag of the marker.
    EXPECT_TRUE(CStation::IsBoatSubmerged());
    // The loop above ran upward, so 3307 came after 3306 and left the flag set. A single 3306 now
    // clears it.
    station.DoMessage(0, 3306, 0, 0);
    EXPECT_FALSE(CStation::IsBoatSubmerged());
}

// ---- the view

TEST_F(StationTest, ShiftSlowsTheCameraToAFifthAndWithCtrlToATwentieth)
{
    MakeBoat();
    CStation& station = OpenStation();
    station.m_nViewMode = STATION_VIEW_ON_BOARD;
    station.m_fYaw = 0.0f;
    station.m_fYawRate = 0.1f;
    station.m_fPitchRate = 0.1f;
    // High enough that the largest pitch expected, 0.2, is not cut off.
    station.m_fPitchMax = 1.0f;
    // The masks are those of the modifier key test: either Shift key alone is enough for a fifth,
    // Shift with Ctrl gives a twentieth, and Ctrl alone changes nothing.
    const struct
    {
        uint32_t shift;
        uint32_t ctrl;
        float factor;
    } cases[] = { { 0, 0, 1.0f }, { 1, 0, 0.2f }, { 2, 0, 0.2f }, { 3, 1, 0.05f }, { 0, 1, 1.0f } };
    for (const auto& c : cases) {
        station.m_uShiftKeys = c.shift;
        station.m_uCtrlKeys = c.ctrl;
        station.m_fYaw = 0.0f;
        station.m_fPitch = 0.0f;
        // UpdateView takes its time step from the world's real time, not from PClock. Two seconds
        // at a rate of 0.1 turn the view by 0.2, which the factors reduce to 0.04 and 0.01. The
        // angles go back to 0 for each row so that nothing adds up.
        station.m_fLastTime = m_world.m_fLastRealTime;
        m_world.m_fLastRealTime += 2.0f;
        station.UpdateView();
        EXPECT_NEAR(station.m_fYaw, 0.2f * c.factor, 1e-5f) << c.shift << "/" << c.ctrl;
        EXPECT_NEAR(station.m_fPitch, 0.2f * c.factor, 1e-5f) << c.shift << "/" << c.ctrl;
    }
}

TEST_F(StationTest, OrbitHeightStaysClearOfItsGapAndLimits)
{
    MakeBoat();
    CStation& station = OpenStation();
    station.m_nViewMode = STATION_VIEW_ORBIT;
    // The test chooses the gap, 20 to 30; the limits of 10 and 60 in the rows are the station's
    // own.
    station.m_fHeightGapLow = 20.0f;
    station.m_fHeightGapHigh = 30.0f;
    // Each row moves by 3 in the 3 seconds that pass. 18 would reach 21, inside the gap, and is
    // carried on to 30; 32 would reach 29 and drops to 20. 15 to 18 stops short of the gap and is
    // an ordinary move. 61 is cut to 60 and 8 is raised to 10.
    const struct
    {
        float from;
        float rate;
        float to;
    } cases[] = {
        { 18.0f, 1.0f, 30.0f }, // into the gap going up: its upper edge
        { 32.0f, -1.0f, 20.0f }, // going down: its lower edge
        { 15.0f, 1.0f, 18.0f }, { 58.0f, 1.0f, 60.0f }, // the ceiling
        { 11.0f, -1.0f, 10.0f }, // the floor
    };
    for (const auto& c : cases) {
        station.m_fHeight = c.from;
        station.m_fHeightRate = c.rate;
        station.m_fLastTime = m_world.m_fLastRealTime;
        m_world.m_fLastRealTime += 3.0f;
        station.UpdateView();
        EXPECT_FLOAT_EQ(station.m_fHeight, c.to) << c.from << " at " << c.rate;
    }
}

TEST_F(StationTest, LockedViewShowsItsIndicatorWhileThePlayerTriesToTurn)
{
    MakeBoat();
    CStation& station = OpenStation();
    IRect indicator(URect { 0, 0, 10, 10 }, UColor(255, 0, 0, 255), 2, false, nullptr);
    station.m_pViewLockedOvly = &indicator;
    IDialog* panel = CStation::GetViewPanel();
    // Fatal, because the loop below dereferences the panel.
    ASSERT_NE(panel, nullptr);

    // The indicator needs both the lock and a turn rate: a locked view at rest shows nothing, and
    // neither does a free view that turns.
    const struct
    {
        int32_t lock;
        float rate;
        bool shown;
    } cases[] = { { 1, 0.5f, true }, { 1, 0.0f, false }, { 0, 0.5f, false } };
    for (const auto& c : cases) {
        // The lock is read from the panel's control at the next UpdateView, so setting the control
        // is all a row has to do.
        panel->SetControlState(VIEW_PANEL_LOCK_CONTROL, c.lock);
        station.m_fYawRate = c.rate;
        station.UpdateView();
        EXPECT_EQ(indicator.IsVisible(), c.shown) << c.lock << " " << c.rate;
        EXPECT_EQ(CStation::IsViewLocked(), c.lock == 1);
    }
    // X toggles the lock.
    station.DoKeyDown(45, false, false);
    EXPECT_TRUE(CStation::IsViewLocked());
    // The indicator is a local of this test, so the station must let go of it before TearDown
    // closes the station.
    station.m_pViewLockedOvly = nullptr;
}

// ---- the target marker

class StationMarkerTest : public StationTest
{
protected:
    // A ship whose render object was last drawn at (x, y) on screen, at
    // distance ahead of the camera (negative: behind it).
    SContact* Ship(int32_t id, int32_t x, int32_t y, float distance, uint32_t category = UNIT_CAT_SHIP)
    {
        SUnit* ship = MakeTestUnit(category, id, "ship");
        m_world.AddUnit(ship);
        auto* model = new RObject(ROBJ_TRANSFORM);
        model->SetPosition(RVector3(0.0f, 0.0f, distance));
        model->UpdateTransform(true);
        // The screen position is written by hand, not projected, so a test can combine any pixel
        // with any distance, even the centre of the screen with a ship behind the camera.
        model->m_nScreenX = x;
        model->m_nScreenY = y;
        ship->GetPhysicsObject()->SetRenderObject(model);
        SContact* contact = m_pPlayer->GetPlot()->AddContact(ship);
        // Marks the contact as seen at the present world time, so it counts as a current sighting.
        contact->m_uFlags |= CONTACT_VISUAL;
        contact->m_fLastVisual = m_world.GetTime();
        return contact;
    }
    // Opens a station without a boat control, which the marker does not need, and points the
    // camera so that the z given to Ship is the distance ahead.
    CStation& MarkingStation()
    {
        CStation& station = OpenStation();
        station.m_bTargetMarker = true;
        // The camera at the origin looking along +z.
        m_camera.SetPosition(RVector3(0.0f, 0.0f, 0.0f));
        m_camera.m_pTransform->SetMatrix(RMatrix3());
        // Comes after the position and the matrix, so that the camera works with both.
        m_camera.Update();
        return station;
    }
};

TEST_F(StationMarkerTest, NearTheCentreTheNearerShipInRangeIsMarked)
{
    CStation& station = MarkingStation();
    // The viewport is 0,31,800,600: its centre is (400, 315).
    Ship(2, 402, 315, 3000.0f); // 2 px off, far
    // Close to the centre, distance from the camera decides. The ship at 1500 beats the one at
    // 3000 although it is a few pixels further out, while the one at 500 is too far from the
    // centre to take part.
    SContact* near = Ship(3, 405, 318, 1500.0f); // 5 px off, nearer
    Ship(4, 430, 315, 500.0f); // nearest, but 30 px off
    // The target is chosen while the marker is drawn, so m_pTarget is only meaningful after this
    // call.
    station.DoDrawPrim(STATION_MARKER_OVERLAY);
    EXPECT_EQ(station.m_pTarget, near);
}

TEST_F(StationMarkerTest, OutsideTheCentreTheShipNearestTheCentreIsMarked)
{
    CStation& station = MarkingStation();
    // No ship is near enough to the centre for range to decide, so pixels do: 20 off beats 40 off,
    // although the other ship is three times nearer. The closest of all lies at x 900 on a screen
    // 800 wide and is left out.
    SContact* centre = Ship(2, 420, 315, 3000.0f);
    Ship(3, 440, 315, 1000.0f);
    Ship(4, 900, 315, 100.0f); // off the screen
    station.DoDrawPrim(STATION_MARKER_OVERLAY);
    EXPECT_EQ(station.m_pTarget, centre);
}

TEST_F(StationMarkerTest, ContactsBehindTheCameraOrNotShipsAreNeverMarked)
{
    CStation& station = MarkingStation();
    Ship(2, 400, 315, -800.0f); // projected onto the centre, but astern
    Ship(3, 401, 315, 800.0f, UNIT_CAT_AIRCRAFT);
    station.DoDrawPrim(STATION_MARKER_OVERLAY);
    EXPECT_EQ(station.m_pTarget, nullptr);
    // Machine guns mark aircraft too.
    station.m_bAircraftTargets = true;
    // The aircraft refused a moment ago is now taken. The ship astern lies exactly on the centre
    // and is still passed over.
    station.DoDrawPrim(STATION_MARKER_OVERLAY);
    ASSERT_NE(station.m_pTarget, nullptr);
    EXPECT_EQ(station.m_pTarget->GetUnit()->GetCategory() & UNIT_CAT_MASK, UNIT_CAT_AIRCRAFT);
}

TEST_F(StationMarkerTest, MarkerIsARedTriangleUnderTheShipThatBlinks)
{
    CStation& station = MarkingStation();
    Ship(2, 400, 300, 2000.0f);
    // Drops whatever was logged while the station opened, so the log holds this one draw.
    m_ui.Log().clear();
    station.DoDrawPrim(STATION_MARKER_OVERLAY);
    const std::vector<std::string> drawn = m_ui.Lines("vertex");
    // Worked out from the ship at 400,300: the tip lies 5 pixels below it, the base 12 below the
    // tip at 317, and the lower corners 8 to either side, at 408 and 392.
    const std::vector<std::string> triangle = { "vertex 400,305", "vertex 408,317", "vertex 392,317" };
    EXPECT_EQ(drawn, triangle);
    EXPECT_EQ(m_ui.Lines("color"), std::vector<std::string> { "color #60ff0000" });

    // Every 500 ms the blink turns: the next draw after the turn is empty.
    Wait(501);
    m_ui.Log().clear();
    station.DoDrawPrim(STATION_MARKER_OVERLAY);
    EXPECT_TRUE(m_ui.Lines("vertex").empty());
    // A second turn of the blink brings the triangle back, so the empty draw was the blink and not
    // a lost target.
    Wait(501);
    m_ui.Log().clear();
    station.DoDrawPrim(STATION_MARKER_OVERLAY);
    EXPECT_EQ(m_ui.Lines("vertex").size(), 3u);
    // Other overlay values draw nothing.
    m_ui.Log().clear();
    // No time has passed since the triangle was drawn, so the blink cannot be what leaves this
    // draw empty.
    station.DoDrawPrim(5);
    EXPECT_TRUE(m_ui.Lines("vertex").empty());
}

// ---- the sliding panels

class SlidingPanelTest : public StationTest
{
protected:
    void SetUp() override
    {
        // The base SetUp must come first, as MakeBoat and OpenStation need its world and player.
        StationTest::SetUp();
        MakeBoat();
        OpenStation();
        ASSERT_NE(CStation::GetSlidingPanel(), nullptr);
    }
    // Looks the panel up at each call because the panel object can change. There must be one:
    // after a kind that opens nothing, GetSlidingPanel() is null.
    static bool PanelShown() { return CStation::GetSlidingPanel()->m_bVisible; }
    static int32_t Kind() { return CStation::GetSlidingPanelKind(); }
    // The cursor rests at the point for ms, frame by frame.
    static void Rest(int32_t x, int32_t y, uint32_t ms)
    {
        // Updates every 50 ms and once more at the end. For 500 that is 0, 50 and so on to 450 in
        // the loop and then 500, so the last update comes exactly ms after the first. The next
        // Rest starts at that same moment.
        for (uint32_t t = 0; t < ms; t += 50) {
            CStation::UpdateSlidingPanels(UPoint { x, y });
            Wait(50);
        }
        CStation::UpdateSlidingPanels(UPoint { x, y });
    }
};

TEST_F(SlidingPanelTest, RestingOnTheRightEdgeSlidesTheNavigationPanelOut)
{
    EXPECT_FALSE(PanelShown());
    Rest(797, 300, 400);
    Rest(400, 300, 100); // leaving the edge before 500 ms cancels
    EXPECT_FALSE(PanelShown());
    // The earlier 400 ms do not count: the wait begins anew each time the cursor reaches the edge.
    Rest(797, 300, 500);
    EXPECT_TRUE(PanelShown());
    EXPECT_EQ(Kind(), SLIDING_PANEL_NAV);
}

TEST_F(SlidingPanelTest, LeavingAnOpenPanelClosesItEvenWhenTheCursorComesBack)
{
    Rest(797, 300, 500);
    ASSERT_TRUE(PanelShown());
    Rest(300, 300, 200);
    // Coming back does not stop the closing once it has begun. At 200 + 250 = 450 ms after
    // leaving, the panel is still out; the next 100 ms bring it to 550 and it is gone, with the
    // cursor on the edge all the while.
    Rest(797, 300, 250);
    EXPECT_TRUE(PanelShown());
    Rest(797, 300, 100);
    EXPECT_FALSE(PanelShown());
}

TEST_F(SlidingPanelTest, PinnedPanelStaysOutAndQTwiceClosesIt)
{
    CStation& station = *m_pStation;
    station.DoKeyDown(16, false, false); // Q: opened pinned
    EXPECT_TRUE(PanelShown());
    EXPECT_TRUE(CSlidingPanel::IsPanelOpen());
    // Four times as long as an unpinned panel needs to slide out, and far longer than it stays
    // after the cursor has left.
    Rest(100, 300, 2000);
    EXPECT_TRUE(PanelShown());
    station.DoKeyDown(16, false, false);
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(CSlidingPanel::IsPanelOpen());
    // The pin button holds it out the same way.
    station.DoKeyDown(19, false, false); // R: unit information
    EXPECT_EQ(Kind(), SLIDING_PANEL_INFO);
    // IsPanelOpen follows the pin: setting the pin control to 0 is enough to make it false.
    // DoControlState then puts the pin back in the way the button does.
    CStation::GetSlidingPanel()->SetControlState(SLIDING_PIN_CONTROL, 0);
    EXPECT_FALSE(CSlidingPanel::IsPanelOpen());
    CStation::GetSlidingPanel()->DoControlState(SLIDING_PIN_CONTROL, 1);
    Rest(100, 300, 1000);
    EXPECT_TRUE(PanelShown());
}

TEST_F(SlidingPanelTest, NavigationAndTorpedoStationsSwapTheirPanels)
{
    // The swap happens when a hidden panel is shown again. At the navigation station a navigation
    // panel comes back as the TDC panel, at the torpedo station it is the reverse, and the
    // periscope station brings back the panel it had.
    const struct
    {
        int32_t module;
        int32_t before;
        int32_t shown;
    } cases[] = { { MODULE_NAVIGATION, SLIDING_PANEL_NAV, SLIDING_PANEL_TDC },
        { MODULE_TORPEDO, SLIDING_PANEL_TDC, SLIDING_PANEL_NAV },
        { MODULE_PERISCOPE, SLIDING_PANEL_NAV, SLIDING_PANEL_NAV } };
    for (const auto& c : cases) {
        CStation::SetViewPanelModule(c.module);
        CStation::OpenSlidingPanel(c.before, false);
        // Hidden first, so that the next call really has to show a panel and choose its kind.
        CStation::ShowSlidingPanel(false);
        CStation::ShowSlidingPanel(true);
        EXPECT_EQ(Kind(), c.shown) << c.module;
        EXPECT_TRUE(PanelShown());
    }
}

TEST_F(SlidingPanelTest, PanelButtonsKeepThePinOfThePanelBefore)
{
    CStation& station = *m_pStation;
    for (const bool pinned : { true, false }) {
        // Hiding a panel takes its pin out.
        CStation::ShowSlidingPanel(false);
        CStation::OpenSlidingPanel(SLIDING_PANEL_NAV, pinned);
        // The message carries the kind of panel to open as its parameter. It says nothing of the
        // pin, so the pin must come from the panel that was out before.
        station.DoMessage(0, 3201, SLIDING_PANEL_INFO, 0);
        EXPECT_EQ(Kind(), SLIDING_PANEL_INFO);
        EXPECT_EQ(static_cast<CSlidingPanel*>(CStation::GetSlidingPanel())->IsOpen(), pinned);
    }
    // A kind outside 0..3 opens nothing.
    CStation::OpenSlidingPanel(7, true);
    // The panel that was out before is gone as well; the station does not fall back on it.
    EXPECT_EQ(CStation::GetSlidingPanel(), nullptr);
}

TEST_F(SlidingPanelTest, StationsWithoutPanelsHideBoth)
{
    // Both panels are out, one of them pinned, when the station closes. The next station must hide
    // them itself, and a pin does not save the first.
    CStation::OpenSlidingPanel(SLIDING_PANEL_TDC, true);
    CStation::ShowViewPanel(true);
    CloseStation();
    OpenStation(false);
    EXPECT_FALSE(PanelShown());
    EXPECT_FALSE(CStation::GetViewPanel()->m_bVisible);
    // And the panel keys do nothing there.
    m_pStation->DoKeyDown(16, false, false);
    EXPECT_FALSE(PanelShown());
}

TEST_F(SlidingPanelTest, TheViewPanelSlidesFromTheLeftEdge)
{
    IDialog* view = CStation::GetViewPanel();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->m_bVisible);
    Rest(2, 300, 500);
    EXPECT_TRUE(view->m_bVisible);
    // Leaving the panel for 500 ms is enough to close it, just as resting on the edge for 500 ms
    // opened it.
    Rest(600, 300, 500);
    EXPECT_FALSE(view->m_bVisible);
    // Held by its own button it stays.
    Rest(2, 300, 500);
    view->SetControlState(VIEW_PANEL_HOLD_CONTROL, 1);
    // Twice the time that closed the panel above, so it is the hold button that keeps it out.
    Rest(600, 300, 1000);
    EXPECT_TRUE(view->m_bVisible);
}

TEST_F(SlidingPanelTest, TutorialOpensOnceAndCloses)
{
    // The messages carry the addresses of these events, so they stay alive for the whole test.
    RadioEvent lessons[2];
    std::snprintf(lessons[0].m_szFile, sizeof lessons[0].m_szFile, "Lesson1");
    std::snprintf(lessons[1].m_szFile, sizeof lessons[1].m_szFile, "Lesson2");
    m_pStation->DoMessage(0, 3320, reinterpret_cast<intptr_t>(&lessons[0]), 0);
    auto* tutorial = dynamic_cast<CTutorial*>(CStation::GetTutorial());
    ASSERT_NE(tutorial, nullptr);
    EXPECT_STREQ(tutorial->m_sName, "Lesson1");
    m_pStation->DoMessage(0, 3320, reinterpret_cast<intptr_t>(&lessons[1]), 0);
    // The second lesson reuses the open tutorial and replaces its name; no second pop-up is made.
    EXPECT_EQ(CStation::GetTutorial(), tutorial);
    EXPECT_STREQ(tutorial->m_sName, "Lesson2");
    // From here on the local pointer must not be used; the check asks the station again.
    CStation::CloseTutorial();
    EXPECT_EQ(CStation::GetTutorial(), nullptr);
}

} // namespace

// On the host of a network game the station's compression request asks for
// the lowest level the players voted for, each by the boat he commands.
TEST_F(StationTest, TheHostAsksForTheLowestCompressionThePlayersVotedFor)
{
    // A local, so it is destroyed before TearDown runs. The test therefore has to detach the
    // station and g_pNetwork from it before it ends.
    RecordingSession session;
    ASSERT_TRUE(session.Start(g_aSimApplicationId, "KelvaneII"));
    ASSERT_TRUE(session.Host("Kretschmer", "", FreeUdpPort()));
    session.SetWorld(&m_world);
    // Set once the session is hosting and before the station opens.
    g_pNetwork = &session;
    SUnit* other = MakeTestUnit(UNIT_CAT_SUBMARINE, 2, "U-47");
    m_world.AddUnit(other);
    CStation& station = OpenStation();

    // One vote for each boat, 16 and 8; the lower one, 8, is what the station has to send.
    session.SetRequestedCompression(m_pPlayer, 16);
    session.SetRequestedCompression(other, 8);
    station.DoMessage(0, 1004008, 1, 0);
    // Fatal, because back() on an empty list would be undefined.
    ASSERT_FALSE(session.m_Deliveries.empty());
    EXPECT_EQ(session.m_Deliveries.back().id, int32_t(NETMSG_COMPRESSION_SET));
    EXPECT_EQ(session.m_Deliveries.back().param, 8);

    // Nobody asking is a pause.
    session.m_Deliveries.clear();
    // -1 stands for no request. With nobody asking the level comes out as 0, and as this test
    // makes no boat control, 0 is already in force and nothing is sent.
    session.SetRequestedCompression(m_pPlayer, -1);
    session.SetRequestedCompression(other, -1);
    station.DoMessage(0, 1004008, 1, 0);
    EXPECT_TRUE(session.m_Deliveries.empty()) << "0 is the level already in force without a boat";

    // The station goes while the session is still there, then the global pointer, and only then
    // does the session stop.
    CloseStation();
    g_pNetwork = nullptr;
    session.Stop();
}
