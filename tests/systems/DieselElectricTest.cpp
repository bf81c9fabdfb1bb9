#include "support/ExpectFatal.h"
#include "support/MapProfile.h"
#include "support/ScratchFolder.h"
#include "support/SystemBlockFixture.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SDamageControl.h"
#include "systems/SPropSeaDieselElec.h"
#include "world/SObject.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kvtest::MapProfile;

// Heights of the boat's body: the default minimum submerged depth is 5 m, so
// the snorkel head is up down to 6.5 m.
constexpr float c_fSurface = 0.0f;
constexpr float c_fSnorkelDepth = -6.0f;
constexpr float c_fDeep = -40.0f;

class DieselElectricTest : public kvtest::SystemBlockFixture
{
protected:
    // A boat of the player's tree, so that it burns fuel and charge.
    SUnit* Boat()
    {
        SUnitGroup* g = new SUnitGroup(0, "group", ++m_nextGroup, 1, false);
        m_world->AddGroup(g);
        g->SetFlags(GROUP_FLAG_PLAYER);
        SUnit* u = MakeTestUnit(UNIT_CAT_SUBMARINE, ++m_nextUnit);
        u->m_fMaxSpeed = 17.0f * 0.5556f;
        u->m_fCurMaxSpeed = 7.0f * 0.5556f;
        m_world->AddUnit(u);
        g->AddUnit(u, false);
        return u;
    }
    // A plant with its stores filed by hand: fuel 100, banks of 100 at the
    // given levels.
    SPropSeaDieselElec* Plant(SUnit* u, int16_t screws = 2, float bank0 = 100.0f, float bank1 = 100.0f)
    {
        SPropSeaDieselElec* p = new SPropSeaDieselElec(u, screws);
        u->AddSystem(p);
        p->m_pFuelStore = new SPropFuelStore(FUEL_KIND_DIESEL, 100.0f, u);
        u->AddSystem(p->m_pFuelStore);
        const float levels[2] = { bank0, bank1 };
        for (int i = 0; i < 2; ++i) {
            p->m_pBatteries[i] = new SPropFuelStore(FUEL_KIND_BATTERY, 100.0f, u);
            p->m_pBatteries[i]->m_fLevel = levels[i];
            u->AddSystem(p->m_pBatteries[i]);
        }
        p->m_fFuelRate = 0.001f;
        p->m_fRangeSpeedFraction = 0.5f;
        p->m_fBatteryDrain = 0.01f;
        p->m_fSubRangeSpeedFraction = 0.5f;
        return p;
    }
    static void At(SUnit* u, float height)
    {
        u->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, height, 0.0f));
    }
    int32_t m_nextGroup = 0;
    int32_t m_nextUnit = 0;
};

} // namespace

TEST_F(DieselElectricTest, TheDefinitionMakesTwoBanksAndTheSubmergedFigures)
{
    struct Case
    {
        const char* what;
        std::map<std::string, std::string> keys;
        float capacity, subKnots, subMiles, drain, fraction;
        bool snorkel;
    };
    const Case cases[] = {
        { "given figures",
            { { "PROPULSION/BatteryCapacity", "200" }, { "PROPULSION/SubRangeAtSpeed", "80,4" },
                { "PROPULSION/SubSpeed", "8" }, { "PROPULSION/Snorkel", "1" } },
            200.0f, 8.0f, 80.0f, 200.0f / (160000.0f / (4.0f * 0.5556f)), 0.5f, true },
        { "the pair gives speed and range", { { "PROPULSION/SubRangeAtSpeed", "90,6" } }, 100.0f, 6.0f, 90.0f,
            100.0f / (180000.0f / (6.0f * 0.5556f)), 1.0f, false },
        { "nothing given", { { "PROPULSION/BatteryCapacity", "0" } }, 100.0f, 10.0f, 500.0f,
            100.0f / (1000000.0f / (0.333f * 10.0f * 0.5556f)), 0.333f, false },
    };
    for (const Case& k : cases) {
        SUnit* u = Boat();
        MapProfile def(k.keys);
        SPropSeaDieselElec* p = new SPropSeaDieselElec(u, 2);
        p->LoadDefinition(&def, "PROPULSION", nullptr);
        u->AddSystem(p);
        for (SPropFuelStore* bank : p->m_pBatteries) {
            ASSERT_NE(bank, nullptr) << k.what;
            EXPECT_EQ(bank->m_uKind, (uint32_t)FUEL_KIND_BATTERY) << k.what;
            EXPECT_FLOAT_EQ(bank->GetCapacity(), k.capacity) << k.what;
            EXPECT_FLOAT_EQ(bank->GetUpdateInterval(), 300.0f) << k.what;
        }
        // Filed after the fuel store, in the store chain.
        ASSERT_NE(u->m_pFuelStores, nullptr);
        EXPECT_EQ(u->m_pFuelStores->GetNext(), p->m_pBatteries[0]) << k.what;
        EXPECT_EQ(p->m_pBatteries[0]->GetNext(), p->m_pBatteries[1]) << k.what;
        EXPECT_EQ(p->m_uFuelKind, (uint32_t)FUEL_KIND_DIESEL);
        EXPECT_FLOAT_EQ(u->m_fCurMaxSpeed, k.subKnots * 0.5556f) << k.what;
        EXPECT_FLOAT_EQ(u->m_fCurMaxRange, k.subMiles * 2000.0f) << k.what;
        EXPECT_FLOAT_EQ(p->m_fBatteryDrain, k.drain) << k.what;
        EXPECT_NEAR(p->m_fSubRangeSpeedFraction, k.fraction, 1e-6f) << k.what;
        EXPECT_EQ(p->HasSnorkel(), k.snorkel) << k.what;
    }
}

// A plant that skipped the definition calibrates its drain once the unit
// starts, from the first bank and the unit's submerged figures.
TEST_F(DieselElectricTest, StartingWithoutADrainCalibratesOne)
{
    SUnit* u = Boat();
    u->m_fMaxRange = 4000000.0f;
    u->m_fCurMaxRange = 100000.0f;
    SPropSeaDieselElec* p = Plant(u);
    p->m_fBatteryDrain = 0.0f;
    p->m_pBatteries[0]->m_fCapacity = 300.0f;
    p->ComputeFuelUse();
    EXPECT_FLOAT_EQ(p->m_fSubRangeSpeedFraction, 0.333f);
    EXPECT_FLOAT_EQ(p->m_fBatteryDrain, 300.0f / (100000.0f / (u->m_fCurMaxSpeed * 0.333f)));
    // A drain already set stays.
    p->ComputeFuelUse();
    EXPECT_FLOAT_EQ(p->m_fBatteryDrain, 300.0f / (100000.0f / (u->m_fCurMaxSpeed * 0.333f)));
}

// Diesels need air and fuel: an order to run them deep, or with no fuel,
// leaves them stopped; dropping below snorkel depth stops them.
TEST_F(DieselElectricTest, DieselsRunOnlyWithAirAndFuel)
{
    struct Case
    {
        const char* what;
        float height;
        bool snorkelUp;
        float fuel;
        uint32_t mode;
    };
    const Case cases[] = {
        { "surfaced", c_fSurface, false, 100.0f, ENGINE_MODE_CHARGING },
        { "surfaced without fuel", c_fSurface, false, 0.0f, ENGINE_MODE_ELECTRIC },
        { "at snorkel depth, snorkel up", c_fSnorkelDepth, true, 100.0f, ENGINE_MODE_CHARGING },
        { "at snorkel depth, snorkel down", c_fSnorkelDepth, false, 100.0f, ENGINE_MODE_ELECTRIC },
        { "deep, snorkel up", c_fDeep, true, 100.0f, ENGINE_MODE_ELECTRIC },
    };
    for (const Case& k : cases) {
        SUnit* u = Boat();
        SPropSeaDieselElec* p = Plant(u);
        p->SetFlags(SYSTEM_FLAG_SNORKEL);
        p->m_pFuelStore->m_fLevel = k.fuel;
        At(u, k.height);
        u->SetSnorkel(k.snorkelUp);
        p->SetEngineMode(1, ENGINE_MODE_CHARGING);
        EXPECT_EQ(p->GetEngine(1), (int)k.mode) << k.what;
    }
    SUnit* u = Boat();
    SPropSeaDieselElec* p = Plant(u);
    p->SetFlags(SYSTEM_FLAG_SNORKEL);
    At(u, c_fSnorkelDepth);
    u->SetSnorkel(true);
    p->SetEngineMode(0, ENGINE_MODE_DIESEL);
    p->ApplyThrottle(1.0f);
    EXPECT_EQ(p->GetEngine(0), (int)ENGINE_MODE_DIESEL);
    At(u, c_fDeep);
    // A throttle applied without time passing (a unit just read back)
    // changes no mode; the next step stops the diesels.
    p->ApplyThrottle(0.0f);
    EXPECT_EQ(p->GetEngine(0), (int)ENGINE_MODE_DIESEL);
    p->ApplyThrottle(1.0f);
    EXPECT_EQ(p->GetEngine(0), (int)ENGINE_MODE_ELECTRIC);
    EXPECT_EQ(p->GetEngine(1), (int)ENGINE_MODE_ELECTRIC);
}

TEST_F(DieselElectricTest, PowerOnDieselsAndOnMotors)
{
    struct Case
    {
        const char* what;
        uint32_t mode0, mode1;
        float bank0, bank1, throttle;
        float power;
    };
    const Case cases[] = {
        { "motors, full banks", 0, 0, 100.0f, 100.0f, 0.6f, 0.6f },
        { "motors, a quarter charge", 0, 0, 25.0f, 0.0f, 1.0f, 0.75f },
        { "motors, flat banks", 0, 0, 0.0f, 0.0f, 1.0f, 0.0f },
        { "motors astern", 0, 0, 100.0f, 100.0f, -1.0f, -0.7f },
        { "diesels", 1, 1, 0.0f, 0.0f, 1.0f, 1.0f },
        { "one diesel of two", 1, 0, 0.0f, 0.0f, 1.0f, 0.70710678f },
        { "one diesel charging flat banks", 2, 1, 0.0f, 0.0f, 1.0f, 0.835f },
        { "both diesels charging flat banks", 2, 2, 0.0f, 0.0f, 1.0f, 0.67f },
        { "charging below a third of power", 2, 2, 0.0f, 0.0f, 0.3f, 0.3f },
    };
    for (const Case& k : cases) {
        SUnit* u = Boat();
        SPropSeaDieselElec* p = Plant(u, 2, k.bank0, k.bank1);
        p->SetEngineMode(0, k.mode0);
        p->SetEngineMode(1, k.mode1);
        p->SetThrottle(k.throttle);
        EXPECT_NEAR(p->GetPower(), k.power, 1e-5f) << k.what;
    }
    // Submerged on the diesels the snorkel's condition limits them; without
    // fuel they give nothing.
    SUnit* u = Boat();
    SPropSeaDieselElec* p = Plant(u);
    p->SetFlags(SYSTEM_FLAG_SNORKEL);
    At(u, c_fSnorkelDepth);
    u->SetSnorkel(true);
    p->SetEngineMode(0, ENGINE_MODE_DIESEL);
    p->SetEngineMode(1, ENGINE_MODE_DIESEL);
    p->m_fSnorkelCondition = 0.5f;
    p->SetThrottle(1.0f);
    EXPECT_FLOAT_EQ(p->GetPower(), 0.5f);
    p->m_pFuelStore->m_fLevel = 0.0f;
    EXPECT_EQ(p->GetPower(), 0.0f);
}

// Top speed: submerged speed deep, surface speed on the diesels, the smaller
// of the two on the motors at the surface.
TEST_F(DieselElectricTest, TheTopSpeedFollowsDepthAndDrive)
{
    SUnit* u = Boat();
    SPropSeaDieselElec* p = Plant(u);
    p->SetFlags(SYSTEM_FLAG_SNORKEL);
    const struct
    {
        float height;
        bool snorkel;
        uint32_t mode;
        float speed;
    } cases[] = {
        { c_fSurface, false, ENGINE_MODE_DIESEL, u->m_fMaxSpeed },
        { c_fSurface, false, ENGINE_MODE_ELECTRIC, u->m_fCurMaxSpeed },
        { c_fSnorkelDepth, true, ENGINE_MODE_DIESEL, u->m_fMaxSpeed },
        { c_fDeep, false, ENGINE_MODE_ELECTRIC, u->m_fCurMaxSpeed },
    };
    for (const auto& k : cases) {
        At(u, k.height);
        u->SetSnorkel(k.snorkel);
        p->SetEngineMode(0, k.mode);
        p->SetEngineMode(1, k.mode);
        EXPECT_FLOAT_EQ(p->GetMaxSpeed(), k.speed) << k.height << " " << k.mode;
    }
    u->m_fCurMaxSpeed = 20.0f;
    At(u, c_fSurface);
    EXPECT_FLOAT_EQ(p->GetMaxSpeed(), u->m_fMaxSpeed);
}

// Banks drain on the motors, at a standing load even at stop; diesels in
// mode 2 charge them, slower as they fill, at a cost in fuel; a dry fuel
// store stops the diesels.
TEST_F(DieselElectricTest, BatteriesDrainOnMotorsAndChargeFromDiesels)
{
    SUnit* u = Boat();
    SPropSeaDieselElec* p = Plant(u, 2, 50.0f, 100.0f);
    p->SetEngineMode(0, ENGINE_MODE_ELECTRIC);
    p->SetEngineMode(1, ENGINE_MODE_ELECTRIC);
    p->SetThrottle(0.0f);
    // (0.05 / 0.5)^2 x 0.01 per second from each bank.
    p->ApplyThrottle(100.0f);
    EXPECT_NEAR(p->m_pBatteries[0]->GetLevel(), 50.0f - 0.01f * 0.01f * 100.0f, 1e-5f);
    EXPECT_NEAR(p->m_pBatteries[1]->GetLevel(), 100.0f - 0.01f * 0.01f * 100.0f, 1e-5f);
    p->SetThrottle(0.5f);
    const float before = p->m_pBatteries[0]->GetLevel();
    p->ApplyThrottle(100.0f);
    const float q = p->GetPower() / 0.5f;
    EXPECT_NEAR(p->m_pBatteries[0]->GetLevel(), before - q * q * 0.01f * 100.0f, 1e-4f);
    EXPECT_FLOAT_EQ(p->m_pFuelStore->GetLevel(), 100.0f);

    SUnit* v = Boat();
    SPropSeaDieselElec* c = Plant(v, 2, 50.0f, 100.0f);
    c->SetEngineMode(0, ENGINE_MODE_CHARGING);
    c->SetEngineMode(1, ENGINE_MODE_DIESEL);
    c->SetThrottle(0.0f);
    c->ApplyThrottle(10.0f);
    // The half-empty bank takes 0.01 x 5.1 x 0.6 a second; the full one none.
    const float rate = 0.01f * 5.1f * 0.6f;
    EXPECT_NEAR(c->m_pBatteries[0]->GetLevel(), 50.0f + rate * 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(c->m_pBatteries[1]->GetLevel(), 100.0f);
    EXPECT_NEAR(c->m_pFuelStore->GetLevel(), 100.0f - rate / 2.0f * 0.001f * 10.0f, 1e-5f);
    // Two charging diesels charge twice as fast.
    c->SetEngineMode(1, ENGINE_MODE_CHARGING);
    const float level = c->m_pBatteries[0]->GetLevel();
    const float rate2 = 2.0f * 0.01f * 5.1f * ((100.0f - level) / 100.0f + 0.1f);
    c->ApplyThrottle(1.0f);
    EXPECT_NEAR(c->m_pBatteries[0]->GetLevel(), level + rate2, 1e-4f);
    // Out of fuel: the diesels stop at the next fuel draw and stay stopped.
    c->SetThrottle(1.0f);
    c->m_pFuelStore->m_fLevel = 0.0001f;
    c->ApplyThrottle(10.0f);
    EXPECT_EQ(c->GetEngine(0), (int)ENGINE_MODE_ELECTRIC);
    EXPECT_EQ(c->GetEngine(1), (int)ENGINE_MODE_ELECTRIC);
    c->SetEngineMode(0, ENGINE_MODE_DIESEL);
    EXPECT_EQ(c->GetEngine(0), (int)ENGINE_MODE_ELECTRIC);
}

// A one-screw boat has one diesel, one motor and two banks; engine 1 does
// not exist.
TEST_F(DieselElectricTest, AOneScrewBoatHasOneDieselAndOneMotor)
{
    SUnit* u = Boat();
    SPropSeaDieselElec* p = Plant(u, 1, 100.0f, 100.0f);
    p->SetEngineMode(0, ENGINE_MODE_DIESEL);
    p->SetThrottle(1.0f);
    EXPECT_FLOAT_EQ(p->GetPower(), 1.0f);
    p->m_aMotorCondition[0] = 0.5f;
    p->UpdateCondition();
    // Diesel, motor and two banks.
    EXPECT_FLOAT_EQ(p->GetCondition(), 3.5f / 4.0f);
    EXPECT_FATAL(p->SetEngineMode(1, ENGINE_MODE_DIESEL), "nEngine >= m_nNumEngines");
}

// Light hits and breakdowns fall on the machines at work; the snorkel mast
// takes a hit of its own, and a wrecked snorkel comes down.
TEST_F(DieselElectricTest, HitsFallOnTheMachinesAtWorkAndOnTheSnorkel)
{
    for (uint32_t mode : { ENGINE_MODE_DIESEL, ENGINE_MODE_ELECTRIC }) {
        SUnit* u = Boat();
        SPropSeaDieselElec* p = Plant(u);
        p->SetEngineMode(0, mode);
        p->SetEngineMode(1, mode);
        for (int i = 0; i < 20; ++i)
            p->ApplyHit(4, 0, 0);
        const bool diesels = mode != ENGINE_MODE_ELECTRIC;
        EXPECT_EQ(p->m_aEngineCondition[0] + p->m_aEngineCondition[1] < 2.0f, diesels) << mode;
        EXPECT_EQ(p->m_aMotorCondition[0] + p->m_aMotorCondition[1] < 2.0f, !diesels) << mode;
        EXPECT_EQ(p->m_pBatteries[0]->GetCondition(), 1.0f);
        EXPECT_EQ(p->m_fFireLevel, 0.0f);
    }
    SUnit* u = Boat();
    SPropSeaDieselElec* p = Plant(u);
    p->SetFlags(SYSTEM_FLAG_SNORKEL);
    u->SetSnorkel(true);
    ASSERT_TRUE(u->IsSnorkeling());
    p->ApplyHit(14, 1, 0);
    EXPECT_FLOAT_EQ(p->m_fSnorkelCondition, 0.49f);
    EXPECT_TRUE(u->IsSnorkeling());
    // The plant's condition waits for its next repair step.
    EXPECT_EQ(p->GetCondition(), 1.0f);
    p->ApplyHit(14, 1, 0);
    EXPECT_EQ(p->m_fSnorkelCondition, 0.0f);
    EXPECT_FALSE(u->IsSnorkeling());
    p->Repair(0.0f);
    // Two diesels, two motors, two banks and the wrecked snorkel.
    EXPECT_FLOAT_EQ(p->GetCondition(), 6.0f / 7.0f);
    // Heavy hits set fire and may fall on any part.
    p->ApplyHit(0, 1, 0);
    EXPECT_FLOAT_EQ(p->m_fFireLevel, 0.02f);
}

// Repair spares the machines driving the boat above 0.3 of throttle; the
// snorkel and the banks are always worked on.
TEST_F(DieselElectricTest, RepairSparesTheMachinesAtWork)
{
    const struct
    {
        uint32_t mode;
        float throttle;
        bool diesels, motors;
    } cases[] = {
        { ENGINE_MODE_DIESEL, 0.3f, true, true },
        { ENGINE_MODE_DIESEL, 0.31f, false, true },
        { ENGINE_MODE_ELECTRIC, -0.5f, true, false },
    };
    for (const auto& k : cases) {
        SUnit* u = Boat();
        u->m_nCrew = 50;
        SDamageControl* dc = new SDamageControl(u);
        u->AddSystem(dc);
        SPropSeaDieselElec* p = Plant(u);
        p->SetFlags(SYSTEM_FLAG_SNORKEL);
        dc->ShareEffort();
        p->SetEngineMode(0, k.mode);
        p->SetEngineMode(1, k.mode);
        p->SetThrottle(k.throttle);
        p->m_aEngineCondition[0] = p->m_aMotorCondition[0] = p->m_fSnorkelCondition = 0.5f;
        p->m_pBatteries[1]->SetCondition(0.5f);
        p->UpdateCondition();
        p->Repair(3600.0f);
        EXPECT_EQ(p->m_aEngineCondition[0] > 0.5f, k.diesels) << k.throttle;
        EXPECT_EQ(p->m_aMotorCondition[0] > 0.5f, k.motors) << k.throttle;
        EXPECT_GT(p->m_fSnorkelCondition, 0.5f);
        EXPECT_GT(p->m_pBatteries[1]->GetCondition(), 0.5f);
    }
}

// The block adds drain, fraction, the bank numbers and two bytes an engine
// to the diesel's block; banks the unit lacks and unknown modes are refused.
TEST_F(DieselElectricTest, StateBlocksRoundTripAndDamagedOnesAreRefused)
{
    SUnit* u = Boat();
    SPropSeaDieselElec* p = Plant(u, 2, 30.0f, 60.0f);
    p->SetEngineMode(0, ENGINE_MODE_CHARGING);
    p->SetEngineMode(1, ENGINE_MODE_ELECTRIC);
    p->m_aMotorCondition[1] = 0.4f;
    SPropSeaDiesel diesel(nullptr, 2);
    const int base = StoreSize(&diesel);
    EXPECT_EQ(StoreSize(p), base + 12 + 2 * 2 + 4);
    SPropSeaDieselElec one(nullptr, 1);
    SPropSeaDiesel dieselOne(nullptr, 1);
    EXPECT_EQ(StoreSize(&one), StoreSize(&dieselOne) + 12 + 2 + 4);

    const std::vector<uint8_t> good = StoreBytes(p);
    SSystem* made = SSystem::CreateByType(PROP_TYPE_DIESEL_ELECTRIC);
    ASSERT_NE(made, nullptr);
    SPropSeaDieselElec* back = static_cast<SPropSeaDieselElec*>(made);
    back->m_pUnit = u;
    ASSERT_TRUE(LoadBytes(back, good));
    EXPECT_EQ(back->m_pBatteries[0], p->m_pBatteries[0]);
    EXPECT_EQ(back->m_pBatteries[1], p->m_pBatteries[1]);
    EXPECT_EQ(back->GetEngine(0), (int)ENGINE_MODE_CHARGING);
    EXPECT_EQ(back->GetEngine(1), (int)ENGINE_MODE_ELECTRIC);
    EXPECT_NEAR(back->m_aMotorCondition[1], 0.4f, 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(back->m_fBatteryDrain, 0.01f);
    EXPECT_EQ(StoreBytes(back), good);
    delete back;

    const size_t end = good.size() - 4;
    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        { "a bank the unit does not have", end - 8, { 0x7F, 0x00 } },
        { "a bank that is another system", end - 6, { 0, (uint8_t)p->GetNumber() } },
        { "an engine mode beyond charging", end - 1, { 3 } },
        { "a drain that is no number", end - 16, { 0x7F, 0xC0, 0, 0 } },
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        for (size_t i = 0; i < k.bytes.size(); ++i)
            bad[k.offset + i] = k.bytes[i];
        SPropSeaDieselElec again;
        again.m_pUnit = u;
        EXPECT_FALSE(LoadBytes(&again, bad)) << k.what;
    }
}

// A copied boat gets banks of its own, filed with it.
TEST_F(DieselElectricTest, ACopyClonesItsBanks)
{
    SUnit* u = Boat();
    SPropSeaDieselElec* p = Plant(u, 2, 30.0f, 60.0f);
    SUnit* v = Boat();
    SSystem* copy = SSystem::CloneByType(p, v);
    ASSERT_NE(copy, nullptr);
    v->AddSystem(copy);
    SPropSeaDieselElec* c = static_cast<SPropSeaDieselElec*>(copy);
    for (int i = 0; i < 2; ++i) {
        ASSERT_NE(c->m_pBatteries[i], nullptr);
        EXPECT_NE(c->m_pBatteries[i], p->m_pBatteries[i]);
        EXPECT_EQ(c->m_pBatteries[i]->GetUnit(), v);
        EXPECT_FLOAT_EQ(c->m_pBatteries[i]->GetLevel(), p->m_pBatteries[i]->GetLevel());
    }
    EXPECT_FLOAT_EQ(c->m_fBatteryDrain, 0.01f);
    EXPECT_FLOAT_EQ(v->GetBatteryCharge(), 0.45f);
}
