/*
 * Checks a ship's propulsion from the telegraph setting down to the saved block: power, fuel use,
 * speed in a seaway, screw revolutions, repair and breakdown. A test puts a unit in a group, gives
 * it a plant, sets engine condition, throttle or sea directly and then calls the one step it is
 * after. Whether the group belongs to the player's tree decides if fuel is burnt and engines can
 * fail, so those tests run both ways. Definitions come from a profile held in memory, and blocks
 * go through the store and load helpers of the fixture.
 */
#include "support/MapProfile.h"
#include "support/ScratchFolder.h"
#include "support/SystemBlockFixture.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/UProfile.h"
#include "engine/UStateStream.h"
#include "systems/SDamageControl.h"
#include "systems/SPropulsionSea.h"
#include "world/SObject.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using kvtest::MapProfile;

// Groups and units are numbered from counters, so one test can make several ships in the same
// world without two sharing an id.
class PropulsionTest : public kvtest::SystemBlockFixture
{
protected:
    // A ship in a group of the player's tree, or in a group of its own.
    SUnit* Ship(bool playerTree, uint32_t category = UNIT_CAT_SHIP)
    {
        // The group is flagged before the unit joins it, so the unit is in the player's tree from
        // the start.
        SUnitGroup* g = new SUnitGroup(0, "group", ++m_nextGroup, 1, false);
        m_world->AddGroup(g);
        if (playerTree)
            g->SetFlags(GROUP_FLAG_PLAYER);
        SUnit* u = MakeTestUnit(category, ++m_nextUnit);
        // A top speed of 10 m/s keeps the expected figures round; loading a definition replaces
        // it.
        u->m_fMaxSpeed = 10.0f;
        m_world->AddUnit(u);
        g->AddUnit(u, false);
        return u;
    }
    // The plant is made without a definition, so a test that depends on fuel hangs a store on it
    // or loads a definition itself.
    SPropulsionSea* Plant(SUnit* u, int16_t screws = 2)
    {
        SPropulsionSea* p = new SPropulsionSea(1, u, screws);
        u->AddSystem(p);
        return p;
    }
    int32_t m_nextGroup = 0;
    int32_t m_nextUnit = 0;
};

} // namespace

TEST_F(PropulsionTest, TheTelegraphMapsSettingsAndThrottles)
{
    // The index is the setting: 0 is stop, 1 to 5 go ahead up to full, 6 to 9 go astern. Astern
    // ends at 0.90, so there is no setting for a full -1.0.
    const float throttles[] = { 0.0f, 0.15f, 0.30f, 0.60f, 0.90f, 1.00f, -0.15f, -0.30f, -0.60f, -0.90f };
    for (int s = 0; s < 10; ++s) {
        EXPECT_FLOAT_EQ(SPropulsion::TelegraphToThrottle(s), throttles[s]) << s;
        EXPECT_EQ(SPropulsion::ThrottleToTelegraph(throttles[s]), s) << s;
    }
    // A setting outside 0 to 9 means stop.
    EXPECT_EQ(SPropulsion::TelegraphToThrottle(10), 0.0f);
    EXPECT_EQ(SPropulsion::TelegraphToThrottle(-1), 0.0f);
    // The borders lie halfway between neighbouring throttles, and a value right on one goes to the
    // lower throttle. Ahead that is the slower setting, 0.95 giving 4 and not 5; astern it is the
    // faster one, -0.075 giving 6 and not 0. Full astern falls back to setting 9.
    const struct
    {
        float throttle;
        int setting;
    } edges[] = {
        { 0.951f, 5 },
        { 0.95f, 4 },
        { 0.75f, 3 },
        { 0.45f, 2 },
        { 0.225f, 1 },
        { 0.075f, 0 },
        { -0.075f, 6 },
        { -0.225f, 7 },
        { -0.45f, 8 },
        { -0.75f, 9 },
        { -1.0f, 9 },
    };
    for (const auto& k : edges)
        EXPECT_EQ(SPropulsion::ThrottleToTelegraph(k.throttle), k.setting) << k.throttle;
}

TEST_F(PropulsionTest, PowerFollowsTheThrottleAndTheEngines)
{
    SUnit* u = Ship(false);
    SPropulsion* p = Plant(u);
    p->m_pFuelStore = new SPropFuelStore(FUEL_KIND_PLAIN, 100.0f, u);
    u->AddSystem(p->m_pFuelStore);
    // The expected figures are the throttle times the root of the mean engine condition, with 0.7
    // of that astern. Two engines at 0.25 under half throttle give 0.5 * 0.5 = 0.25; one whole and
    // one dead engine give the root of 0.5, about 0.707. An empty store gives no power however
    // good the engines are.
    const struct
    {
        float throttle, e1, e2, fuel;
        float power;
    } cases[] = {
        { 0.5f, 0.25f, 0.25f, 100.0f, 0.25f },
        { -1.0f, 1.0f, 1.0f, 100.0f, -0.7f },
        { 1.0f, 1.0f, 0.0f, 100.0f, 0.70710678f },
        { 0.0f, 1.0f, 1.0f, 100.0f, 0.0f },
        { 1.0f, 0.0f, 0.0f, 100.0f, 0.0f },
        { 1.0f, 1.0f, 1.0f, 0.0f, 0.0f },
    };
    for (const auto& k : cases) {
        p->m_aEngineCondition[0] = k.e1;
        p->m_aEngineCondition[1] = k.e2;
        p->m_pFuelStore->m_fLevel = k.fuel;
        p->SetThrottle(k.throttle);
        EXPECT_NEAR(p->GetPower(), k.power, 1e-6f) << k.throttle << " " << k.e1 << " " << k.e2;
    }
}

// The whole store lasts the time to cover the range at the range speed; use
// grows with the square of the throttle. Only the player's tree burns fuel.
TEST_F(PropulsionTest, TheFuelLawAndThePlayersGroup)
{
    // The range of 1000 is turned into metres by 2000 and the speeds into m/s by 0.5556, so the
    // ship makes 11.112 m/s at most and covers 2,000,000 m at 5.556 m/s.
    MapProfile def({ { "PROPULSION/FuelCapacity", "100" }, { "PROPULSION/RangeAtSpeed", "1000,10" },
        { "PROPULSION/Speed", "20" } });
    for (bool player : { true, false }) {
        SUnit* u = Ship(player);
        SPropulsionSea* p = new SPropulsionSea(1, u, 2);
        // The definition sets speed, range and fuel store, and is loaded before the plant joins
        // the unit.
        p->LoadDefinition(&def, "PROPULSION", nullptr);
        u->AddSystem(p);
        ASSERT_NE(p->GetFuelStore(), nullptr);
        EXPECT_EQ(u->m_pFuelStores, p->GetFuelStore());
        EXPECT_FLOAT_EQ(u->m_fMaxSpeed, 20.0f * 0.5556f);
        EXPECT_FLOAT_EQ(u->m_fMaxRange, 1000.0f * 2000.0f);
        // The range takes about 360,000 s at range speed, so 100 units of fuel last at some
        // 0.000278 a second. An hour at half throttle uses 1 unit, and the hour at full throttle
        // that follows uses 4, leaving about 95.
        EXPECT_FLOAT_EQ(p->m_fFuelRate, 100.0f / (2000000.0f / 5.556f));
        EXPECT_FLOAT_EQ(p->m_fRangeSpeedFraction, 0.5f);
        EXPECT_FLOAT_EQ(p->GetUpdateInterval(), 300.0f);
        // Half throttle is the range speed: an hour uses an hour's rate.
        p->SetThrottle(0.5f);
        p->ConsumeFuel(3600.0f);
        // The other ship must still have its full 100 units after both hours.
        const float expected = player ? 100.0f - p->m_fFuelRate * 3600.0f : 100.0f;
        EXPECT_NEAR(p->GetFuelStore()->GetLevel(), expected, 1e-3f) << player;
        // Full throttle burns four times as fast.
        p->SetThrottle(1.0f);
        p->ConsumeFuel(3600.0f);
        const float after = player ? expected - 4.0f * p->m_fFuelRate * 3600.0f : 100.0f;
        EXPECT_NEAR(p->GetFuelStore()->GetLevel(), after, 1e-3f) << player;
    }
}

TEST_F(PropulsionTest, ADefinitionWithoutFiguresTakesTheDefaults)
{
    MapProfile empty({});
    // Only the fraction of top speed taken as range speed depends on the category.
    const struct
    {
        uint32_t category;
        float fraction;
    } cases[] = { { UNIT_CAT_SHIP, 0.333f }, { UNIT_CAT_AIRCRAFT, 0.75f } };
    for (const auto& k : cases) {
        SUnit* u = Ship(false, k.category);
        SPropulsion* p = new SPropulsion(1, u, 1);
        p->LoadDefinition(&empty, "PROPULSION", nullptr);
        u->AddSystem(p);
        EXPECT_FLOAT_EQ(u->m_fMaxSpeed, 30.0f * 0.5556f);
        EXPECT_FLOAT_EQ(u->m_fMaxRange, 6000.0f * 2000.0f);
        EXPECT_FLOAT_EQ(p->GetFuelStore()->GetCapacity(), 500.0f);
        EXPECT_FLOAT_EQ(p->m_fRangeSpeedFraction, k.fraction);
        // For the ship: 0.333 * 16.668 is 5.55 m/s, 12,000,000 m take about 2.16 million seconds,
        // and 500 units over that time make some 0.00023 a second.
        EXPECT_FLOAT_EQ(p->m_fFuelRate, 500.0f / (u->m_fMaxRange / (k.fraction * u->m_fMaxSpeed)));
    }
}

TEST_F(PropulsionTest, AStoreNeitherEmptiesBelowZeroNorFillsPastCapacity)
{
    SUnit* u = Ship(true);
    // A negative amount fills the store. The answer is false when the level had to be held at a
    // limit, and also when the battery is drained to exactly zero; a negative zero changes nothing
    // and counts as met.
    const struct
    {
        uint32_t kind;
        float amount;
        bool ok;
        float level;
    } cases[] = {
        { FUEL_KIND_DIESEL, 30.0f, true, 70.0f },
        { FUEL_KIND_DIESEL, 150.0f, false, 0.0f },
        { FUEL_KIND_DIESEL, -150.0f, false, 100.0f },
        { FUEL_KIND_DIESEL, -0.0f, true, 100.0f },
        { FUEL_KIND_BATTERY, 100.0f, false, 0.0f },
    };
    for (const auto& k : cases) {
        // Each row gets a new store, which starts full, so no row depends on the one before.
        SPropFuelStore* s = new SPropFuelStore(k.kind, 100.0f, u);
        u->AddSystem(s);
        EXPECT_EQ(s->Consume(k.amount), k.ok) << k.amount;
        EXPECT_FLOAT_EQ(s->GetLevel(), k.level) << k.amount;
    }
    // The shown use follows the real one by a thousandth of the capacity
    // per update.
    SPropFuelStore* s = new SPropFuelStore(FUEL_KIND_DIESEL, 100.0f, u);
    u->AddSystem(s);
    // The first update at time 0 gives the starting point for the next. Both updates are passed
    // zero seconds, so the hour comes from the world's clock alone.
    m_world->SetNow(0.0);
    s->Update(0.0f);
    s->Consume(10.0f);
    m_world->SetNow(3600.0);
    s->Update(0.0f);
    // Ten units in an hour is the real use, but one update may move the shown figure by only 0.001
    // * 100 = 0.1.
    EXPECT_FLOAT_EQ(s->GetUsePerHour(), 0.1f);
}

// The sea law: speed falls off above sea state 2 on the surface and with the
// hull's condition.
TEST_F(PropulsionTest, SeaStateAndHullFactors)
{
    SUnit* u = Ship(false);
    SPropulsionSea* p = Plant(u);
    SObject* body = u->GetPhysicsObject();
    // Each sea state above 2 costs 0.05, so 6 gives 1 - 4 * 0.05 = 0.8. Each hundredth of hull
    // lost costs a tenth, down to a floor of one half: 0.97 gives 0.7, while 0.95 and 0.9 both
    // give 0.5.
    const struct
    {
        int sea;
        float hull;
        float seaFactor, hullFactor;
    } cases[] = {
        { 0, 1.0f, 1.0f, 1.0f },
        { 2, 1.0f, 1.0f, 1.0f },
        { 6, 1.0f, 0.8f, 1.0f },
        { 10, 1.0f, 0.6f, 1.0f },
        { 4, 0.97f, 0.9f, 0.7f },
        { 4, 0.95f, 0.9f, 0.5f },
        { 4, 0.9f, 0.9f, 0.5f },
    };
    for (const auto& k : cases) {
        body->m_nSeaState = k.sea;
        u->m_fHullCondition = k.hull;
        EXPECT_NEAR(p->GetSeaStateFactor(), k.seaFactor, 1e-6f) << k.sea;
        EXPECT_NEAR(p->GetHullFactor(), k.hullFactor, 1e-5f) << k.hull;
        // Both factors multiply the speed: in sea state 4 with a hull at 0.97, half throttle gives
        // 5 * 0.9 * 0.7 = 3.15 m/s.
        EXPECT_NEAR(p->ThrottleToSpeed(0.5f), 5.0f * k.seaFactor * k.hullFactor, 1e-4f)
            << k.sea << " " << k.hull;
    }
    // Beyond what the damaged plant gives, full ahead or astern.
    u->m_fHullCondition = 0.9f;
    EXPECT_EQ(p->SpeedToThrottle(6.0f), 1.0f);
    EXPECT_EQ(p->SpeedToThrottle(-6.0f), -1.0f);
    EXPECT_EQ(p->SpeedToThrottle(0.0f), 0.0f);
}

TEST_F(PropulsionTest, ScrewsClimbTwoAndFallFourRevolutionsACall)
{
    SUnit* u = Ship(false);
    SPropulsionSea* one = Plant(u, 1);
    // Full ahead at 10 m/s from rest: 18 ordered knots, r = 4.5 + 6.75.
    one->SetThrottle(1.0f);
    // 10 m/s is 18 knots, so r is 11.25 and the target (1.125 + 7.5) * 11.25, about 97.03
    // revolutions.
    const float r = 18.0f * 0.25f + 18.0f * 0.375f;
    const float target = (r * 0.1f + 7.5f) * r;
    float expected = 0.0f;
    // At 2 a call the rate reaches 96 after 48 calls and the target on the 49th; the calls left
    // over show that it stays there and does not overshoot.
    for (int i = 0; i < 60; ++i) {
        one->UpdateScrewRates();
        expected = std::min(target, expected + 2.0f);
        ASSERT_FLOAT_EQ(one->GetScrewSpeed(0), expected) << i;
    }
    // The one-screw ship turns screw 1 only.
    EXPECT_EQ(one->GetScrewSpeed(1), 0.0f);
    one->SetThrottle(0.0f);
    one->UpdateScrewRates();
    EXPECT_FLOAT_EQ(one->GetScrewSpeed(0), target - 4.0f);
}

// Engines are repaired only from damage and below a third of full throttle.
TEST_F(PropulsionTest, EnginesAreRepairedAtLowThrottleOnly)
{
    SUnit* u = Ship(false);
    u->m_nCrew = 50;
    // The effort is shared out after the plant has joined the unit, so that the plant is there to
    // be given its part.
    SDamageControl* dc = new SDamageControl(u);
    u->AddSystem(dc);
    SPropulsionSea* p = Plant(u);
    dc->ShareEffort();
    // The limit lies between 0.3 and 0.31 and goes by the size of the throttle, so -0.3 still
    // allows repair. An engine at 0 is beyond repair and one at 1 needs none, which leaves the
    // half-worn one to gain.
    const struct
    {
        float throttle, e1, e2;
        bool repaired1, repaired2;
    } cases[] = {
        { 0.3f, 0.5f, 0.0f, true, false },
        { 0.31f, 0.5f, 0.5f, false, false },
        { -0.3f, 1.0f, 0.5f, false, true },
    };
    for (const auto& k : cases) {
        p->m_aEngineCondition[0] = k.e1;
        p->m_aEngineCondition[1] = k.e2;
        // The engines were written straight into the array, so the plant's condition is brought up
        // to date before the repair.
        p->UpdateCondition();
        p->SetThrottle(k.throttle);
        p->Repair(3600.0f);
        EXPECT_EQ(p->m_aEngineCondition[0] > k.e1, k.repaired1) << k.throttle;
        EXPECT_EQ(p->m_aEngineCondition[1] > k.e2, k.repaired2) << k.throttle;
    }
}

// Worn engines at full power break down in the player's group; the same
// plant in an AI group never does.
TEST_F(PropulsionTest, BreakdownsHappenInThePlayersGroupOnly)
{
    for (bool player : { true, false }) {
        SUnit* u = Ship(player);
        SPropulsionSea* p = Plant(u);
        p->SetThrottle(1.0f);
        p->m_fStress = 1.0f;
        // The clock and the plant's last update both start at 0, so the 600 s passed to Update
        // agree with the time the world shows.
        m_world->SetNow(0.0);
        p->m_dLastUpdate = 0.0;
        m_world->SetNow(600.0);
        p->Update(600.0f);
        // The comparison is held against the flag: the player's plant must have lost condition and
        // the other must not.
        EXPECT_EQ(p->GetCondition() < 1.0f, player) << player;
        // Wear is kept only where breakdowns are.
        EXPECT_EQ(p->m_fStress, 1.0f) << player;
    }
}

// Block sizes: the plant adds 18 bytes, a byte an engine, the snorkel and its
// size word; each sea class one more word; the fuel store five words and its own.
TEST_F(PropulsionTest, StateBlocksRoundTripAndDamagedOnesAreRefused)
{
    SUnit* u = Ship(true);
    SSystem plain;
    // The size of a bare system's block comes first in each derived one, so it is measured here
    // and not written as a number; the offsets further down count from it.
    const int base = StoreSize(&plain);
    SPropSeaDiesel* diesel = new SPropSeaDiesel(u, 2);
    u->AddSystem(diesel);
    diesel->m_pFuelStore = new SPropFuelStore(FUEL_KIND_DIESEL, 80.0f, u);
    u->AddSystem(diesel->m_pFuelStore);
    diesel->m_pFuelStore->m_fLevel = 60.0f;
    diesel->m_aEngineCondition[1] = 0.4f;
    diesel->m_fFuelRate = 0.002f;
    diesel->m_fRangeSpeedFraction = 0.333f;
    diesel->SetThrottle(-0.6f);
    // These two have no unit, which is enough for measuring a block.
    SPropulsion single(1, nullptr, 1);
    SPropulsionSea sea(1, nullptr, 1);
    const struct
    {
        SSystem* system;
        int size;
    } sizes[] = {
        { diesel->m_pFuelStore, base + 20 + 4 },
        { &single, base + 18 + 1 + 1 + 4 },
        { &sea, base + 18 + 1 + 1 + 4 + 4 },
        { diesel, base + 18 + 2 + 1 + 4 + 4 + 4 },
    };
    for (const auto& k : sizes)
        EXPECT_EQ(StoreSize(k.system), k.size) << k.system->GetType();

    const std::vector<uint8_t> good = StoreBytes(diesel);
    SPropSeaDiesel back;
    // The block names its fuel store by system number, so the unit must be set before the load for
    // that number to be looked up.
    back.m_pUnit = u;
    ASSERT_TRUE(LoadBytes(&back, good));
    EXPECT_EQ(back.GetFuelStore(), diesel->m_pFuelStore);
    EXPECT_EQ(back.GetEngineCount(), 2);
    // The throttle is stored in 16 bits and an engine's condition in one byte, so each comes back
    // only to within one step of its scale.
    EXPECT_NEAR(back.GetThrottle(), -0.6f, 1.0f / 32767.0f);
    EXPECT_NEAR(back.m_aEngineCondition[1], 0.4f, 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(back.m_fFuelRate, 0.002f);
    EXPECT_EQ(back.m_uFuelKind, (uint32_t)FUEL_KIND_DIESEL);
    // Rounding happens once: values that have been through a block give the same bytes when stored
    // again.
    EXPECT_EQ(StoreBytes(&back), good);

    SPropFuelStore store;
    store.m_pUnit = u;
    ASSERT_TRUE(LoadBytes(&store, StoreBytes(diesel->m_pFuelStore)));
    EXPECT_FLOAT_EQ(store.GetLevel(), 60.0f);
    EXPECT_FLOAT_EQ(store.GetCapacity(), 80.0f);

    const size_t b = (size_t)base;
    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    // The engine count must be 1 or 2, as it also decides how many condition bytes follow. 7F C0
    // 00 00 is a float that is not a number. The last two cases differ: 0x7F00 names no system of
    // the unit, while the plant's own number names one that exists but is no fuel store, so
    // finding the system is not enough.
    const Case cases[] = {
        { "three engines", b, { 3 } },
        { "no engines", b, { 0 } },
        { "a fuel rate that is no number", b + 8, { 0x7F, 0xC0, 0, 0 } },
        { "a fuel store the unit does not have", b + 16, { 0x7F, 0x00 } },
        { "a fuel store that is another system", b + 16, { 0, (uint8_t)diesel->GetNumber() } },
    };
    for (const Case& k : cases) {
        // Every case damages a new copy of the good block and loads it into a new plant, so
        // nothing carries over from the case before.
        std::vector<uint8_t> bad = good;
        for (size_t i = 0; i < k.bytes.size(); ++i)
            bad[k.offset + i] = k.bytes[i];
        SPropSeaDiesel again;
        again.m_pUnit = u;
        EXPECT_FALSE(LoadBytes(&again, bad)) << k.what;
    }
}
