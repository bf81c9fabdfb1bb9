#include "support/ExpectFatal.h"
#include "support/MapProfile.h"
#include "support/ScratchFolder.h"
#include "support/SystemBlockFixture.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SDamageControl.h"
#include "systems/SPropSeaSteam.h"
#include "world/SObject.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kvtest::MapProfile;

constexpr float c_fThreshold = 0.995f * 850.0f;

class SteamPlantTest : public kvtest::SystemBlockFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Boilers start cold only in the war.
        m_world->m_nFlags |= 0x10;
    }
    SUnit* Ship()
    {
        SUnitGroup* g = new SUnitGroup(0, "group", ++m_nextGroup, 1, false);
        m_world->AddGroup(g);
        g->SetFlags(GROUP_FLAG_PLAYER);
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, ++m_nextUnit);
        m_world->AddUnit(u);
        g->AddUnit(u, false);
        return u;
    }
    // A plant from a definition of that many boilers, filed with its ship.
    SPropSeaSteam* Plant(SUnit* u, int16_t engines, const char* boilers)
    {
        MapProfile def({ { "PROPULSION/Speed", "30" }, { "PROPULSION/FuelCapacity", "1000" },
            { "BOILERS/Count", boilers } });
        SPropSeaSteam* p = new SPropSeaSteam(u, engines);
        p->LoadDefinition(&def, "PROPULSION", nullptr);
        u->AddSystem(p);
        return p;
    }
    static std::vector<int> List(const SPropSeaSteam* p, int engine)
    {
        return std::vector<int>(
            p->m_aBoilerList[engine], p->m_aBoilerList[engine] + p->m_aListLength[engine]);
    }
    static std::vector<int> Lit(const SPropSeaBoiler* b)
    {
        std::vector<int> lit;
        for (int i = 0; i < b->GetCount(); ++i)
            if (b->m_aLit[i] > 0.0f)
                lit.push_back(i);
        return lit;
    }
    int32_t m_nextGroup = 0;
    int32_t m_nextUnit = 0;
};

} // namespace

// The boiler lists and the boilers lit at the start, cold or hot.
TEST_F(SteamPlantTest, BoilerListsAndLightingOrderAtTheStart)
{
    struct Case
    {
        const char* what;
        int16_t engines;
        const char* count;
        bool hot, war;
        std::vector<int> list0, list1, lit;
        int inUse;
    };
    const Case cases[] = {
        { "four boilers, two engines, cold", 2, "4", false, true, { 0, 1, 3 }, { 2, 1, 3 }, { 0, 2 }, 4 },
        { "four boilers, one engine, cold", 1, "4", false, true, { 0, 1, 2, 3 }, {}, { 0 }, 4 },
        { "three boilers, two engines, cold", 2, "3", false, true, { 0, 1, 2 }, { 0, 1, 2 }, { 0 }, 3 },
        { "four boilers, hot", 2, "4", true, true, { 0, 1, 2, 3 }, { 0, 1, 2, 3 }, { 0, 1, 2, 3 }, 4 },
        { "out of the war", 1, "2", false, false, { 0, 1 }, {}, { 0, 1 }, 2 },
        { "more than four asked", 1, "6", false, true, { 0, 1, 2, 3 }, {}, { 0 }, 4 },
        { "fewer than the engines", 2, "1", false, true, { 0, 1 }, { 0, 1 }, { 0 }, 2 },
    };
    for (const Case& k : cases) {
        if (k.war)
            m_world->m_nFlags |= 0x10;
        else
            m_world->m_nFlags &= ~0x10;
        SUnit* u = Ship();
        if (k.hot)
            u->SetControlFlags(UNIT_CTRL_BOILERS_HOT);
        SPropSeaSteam* p = Plant(u, k.engines, k.count);
        SPropSeaBoiler* b = p->GetBoilers();
        ASSERT_NE(b, nullptr) << k.what;
        EXPECT_EQ(b->m_pPlant, p) << k.what;
        EXPECT_EQ(p->m_uFuelKind, (uint32_t)FUEL_KIND_STEAM);
        EXPECT_FLOAT_EQ(b->GetUpdateInterval(), 300.0f);
        EXPECT_EQ(List(p, 0), k.list0) << k.what;
        EXPECT_EQ(List(p, 1), k.list1) << k.what;
        EXPECT_EQ(Lit(b), k.lit) << k.what;
        EXPECT_EQ(b->m_nBoilersInUse, k.inUse) << k.what;
        for (int i : k.lit)
            EXPECT_EQ(b->m_aTemperature[i], 850.0f) << k.what;
    }
}

// A cold boiler lit with fuel warms by a ninth of a degree a second less its
// cooling, and is set just past the threshold by the step that would carry
// it over; a boiler without fuel or fire only cools.
TEST_F(SteamPlantTest, ColdBoilersWarmUpAndUnfiredOnesCool)
{
    SUnit* u = Ship();
    SPropSeaSteam* p = Plant(u, 1, "2");
    SPropSeaBoiler* b = p->GetBoilers();
    b->m_aTemperature[0] = 90.0f;
    b->m_aTemperature[1] = 400.0f;
    b->m_aLit[1] = 0.0f;
    float t = 90.0f, cold = 400.0f;
    for (int i = 0; i < 100; ++i) {
        b->Heat(10.0f);
        t = t - (t - 90.0f) * 10.0f / 32400.0f + 10.0f / 9.0f;
        cold -= (cold - 90.0f) * 10.0f / 32400.0f;
    }
    EXPECT_NEAR(b->m_aTemperature[0], t, 1e-2f);
    EXPECT_NEAR(b->m_aTemperature[1], cold, 1e-2f);
    EXPECT_EQ(b->GetSteam(0), 0.0f);
    // Just short of the threshold, the step that carries it over sets it to
    // the threshold x 1.001, and with no steam drawn the heat left over
    // warms it on.
    const float t0 = c_fThreshold - 0.5f;
    const float t1 = t0 - (t0 - 90.0f) * 20.0f / 32400.0f;
    const float need = (c_fThreshold * 1.001f - t1) / 20.0f;
    b->m_aTemperature[0] = t0;
    b->Heat(20.0f);
    EXPECT_NEAR(b->m_aTemperature[0], c_fThreshold * 1.001f + (1.0f / 9.0f - need) * 20.0f, 1e-3f);
    EXPECT_GT(b->GetSteam(0), 0.0f);
    // With the bunkers dry, the fire gives nothing.
    p->GetFuelStore()->m_fLevel = 0.0f;
    b->m_aTemperature[0] = 500.0f;
    b->Heat(10.0f);
    EXPECT_NEAR(b->m_aTemperature[0], 500.0f - 410.0f * 10.0f / 32400.0f, 1e-3f);
    // The pressure follows the temperature.
    EXPECT_NEAR(b->m_aPressure[0], (b->m_aTemperature[0] - 90.0f) / 760.0f * 600.0f, 1e-3f);
}

// The plant's power is the throttle while the steam carries it, else the
// root of the steam; astern 0.7 of it.
TEST_F(SteamPlantTest, PowerIsWhatTheSteamAllows)
{
    SUnit* u = Ship();
    SPropSeaSteam* p = Plant(u, 2, "4");
    SPropSeaBoiler* b = p->GetBoilers();
    struct Case
    {
        const char* what;
        float temperature[4];
        float throttle;
        float power;
    };
    // Boilers 0 and 2 lit: each engine gets steam from its own boiler.
    const Case cases[] = {
        { "both lit at full pressure", { 850, 850, 850, 850 }, 1.0f, 0.70710678f },
        { "within what the steam carries", { 850, 850, 850, 850 }, 0.5f, 0.5f },
        { "astern", { 850, 850, 850, 850 }, -0.5f, -0.35f },
        { "half pressure in one", { 850, 90, 0.995f * 850 + 0.5f * 0.005f * 850, 90 }, 1.0f, 0.61237244f },
        { "cold", { 90, 90, 90, 90 }, 1.0f, 0.0f },
    };
    for (const Case& k : cases) {
        for (int i = 0; i < 4; ++i)
            b->m_aTemperature[i] = k.temperature[i];
        p->SetThrottle(k.throttle);
        EXPECT_NEAR(p->GetPower(), k.power, 1e-4f) << k.what;
    }
    // All four lit give S = 1: full power.
    p->AssignBoilers(true);
    for (float& t : b->m_aTemperature)
        t = 850.0f;
    p->SetThrottle(1.0f);
    EXPECT_FLOAT_EQ(p->GetPower(), 1.0f);
    // S = 0.25 at full throttle: power 0.5.
    b->m_aBoilerCondition[0] = b->m_aBoilerCondition[1] = b->m_aBoilerCondition[2] = b->m_aBoilerCondition[3]
        = 0.25f;
    EXPECT_FLOAT_EQ(p->GetPower(), 0.5f);
    // A full demand on every boiler is no capacity error.
    b->m_aBoilerCondition[0] = b->m_aBoilerCondition[1] = b->m_aBoilerCondition[2] = b->m_aBoilerCondition[3]
        = 1.0f;
    for (int i = 0; i < 4; ++i)
        EXPECT_LE(b->GetDemand(i), 1.0f);
    b->Heat(1.0f);
}

// Boilers at work burn for the steam drawn, and the burn follows the fire
// slowly; the plant's store pays.
TEST_F(SteamPlantTest, BoilersBurnTheFuelForTheSteamDrawn)
{
    SUnit* u = Ship();
    SPropSeaSteam* p = Plant(u, 1, "1");
    SPropSeaBoiler* b = p->GetBoilers();
    const float F = p->m_fFuelRate;
    const float f = p->m_fRangeSpeedFraction;
    // Full demand at full pressure: all the heat is used; the burn climbs a
    // tenth of F a call toward F / f^2.
    p->SetThrottle(1.0f);
    ASSERT_FLOAT_EQ(p->GetPower(), 1.0f);
    float expected = 0.0f;
    for (int i = 0; i < 5; ++i) {
        const float level = p->GetFuelStore()->GetLevel();
        b->Heat(1.0f);
        expected = std::min(F / (f * f), expected + F * 0.1f);
        EXPECT_NEAR(b->m_aFuelUse[0], expected, F * 1e-3f) << i;
        EXPECT_NEAR(p->GetFuelStore()->GetLevel(), level - expected, 1e-4f) << i;
    }
    // Out of the fire, the burn falls three tenths of F a call.
    b->m_aLit[0] = 0.0f;
    b->Heat(1.0f);
    EXPECT_NEAR(b->m_aFuelUse[0], std::max(0.0f, expected - F * 0.3f), F * 1e-3f);
}

// Lighting the best boilers ranks them by heat, pressure and condition.
TEST_F(SteamPlantTest, LightingTheBestBoilers)
{
    SUnit* u = Ship();
    SPropSeaSteam* p = Plant(u, 2, "4");
    SPropSeaBoiler* b = p->GetBoilers();
    const float temperature[4] = { 300.0f, 850.0f, 600.0f, 845.0f };
    const float condition[4] = { 1.0f, 1.0f, 1.0f, 0.1f };
    for (int i = 0; i < 4; ++i) {
        b->m_aTemperature[i] = temperature[i];
        b->m_aBoilerCondition[i] = condition[i];
    }
    p->AssignBoilers(false);
    EXPECT_EQ(Lit(b), (std::vector<int> { 1, 2 }));
    EXPECT_EQ(List(p, 0), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(List(p, 1), (std::vector<int> { 0, 1, 2, 3 }));
    EXPECT_EQ(b->m_aEnginesFed[3], 2);
    p->AssignBoilers(true);
    EXPECT_EQ(Lit(b), (std::vector<int> { 0, 1, 2, 3 }));
    // A small plant lights its single best boiler.
    SUnit* v = Ship();
    SPropSeaSteam* small = Plant(v, 1, "3");
    SPropSeaBoiler* sb = small->GetBoilers();
    sb->m_aTemperature[0] = 100.0f;
    sb->m_aTemperature[2] = 700.0f;
    small->AssignBoilers(false);
    EXPECT_EQ(Lit(sb), (std::vector<int> { 2 }));
    // Releasing moves the later entries up and frees the place.
    small->ReleaseBoiler(0, 1);
    EXPECT_EQ(List(small, 0), (std::vector<int> { 0, 2 }));
    EXPECT_EQ(small->m_aBoilerList[0][2], -1);
    EXPECT_EQ(sb->m_nBoilersInUse, 2);
}

// A boiler in poor repair goes out at the next condition update; the plant's
// condition is the mean of its engines and boilers.
TEST_F(SteamPlantTest, ConditionAndRepairOfEnginesAndBoilers)
{
    SUnit* u = Ship();
    SPropSeaSteam* p = Plant(u, 2, "4");
    SPropSeaBoiler* b = p->GetBoilers();
    b->m_aBoilerCondition[0] = 0.1f;
    p->m_aEngineCondition[1] = 0.5f;
    p->UpdateCondition();
    EXPECT_EQ(b->m_aLit[0], 0.0f);
    EXPECT_FLOAT_EQ(b->GetCondition(), 3.1f / 4.0f);
    EXPECT_FLOAT_EQ(p->GetCondition(), 4.6f / 6.0f);

    // On the player's ship, an engine in steam and a lit boiler wait.
    for (bool human : { false, true }) {
        SUnit* s = Ship();
        s->m_nCrew = 50;
        SDamageControl* dc = new SDamageControl(s);
        s->AddSystem(dc);
        SPropSeaSteam* q = Plant(s, 2, "4");
        dc->ShareEffort();
        if (human)
            s->SetControlFlags(UNIT_CTRL_HUMAN);
        SPropSeaBoiler* qb = q->GetBoilers();
        q->SetThrottle(0.2f);
        q->m_aEngineCondition[0] = 0.5f;
        qb->m_aBoilerCondition[0] = qb->m_aBoilerCondition[1] = 0.5f;
        q->UpdateCondition();
        q->Repair(3600.0f);
        EXPECT_EQ(q->m_aEngineCondition[0] > 0.5f, !human) << human;
        EXPECT_EQ(qb->m_aBoilerCondition[0] > 0.5f, !human) << human;
        EXPECT_GT(qb->m_aBoilerCondition[1], 0.5f) << human;
    }
}

// Hits of kind 3 fall on the engines only; others on engines or boilers.
TEST_F(SteamPlantTest, HitsFallOnEnginesOrBoilers)
{
    SUnit* u = Ship();
    SPropSeaSteam* p = Plant(u, 2, "4");
    SPropSeaBoiler* b = p->GetBoilers();
    for (int i = 0; i < 10; ++i)
        p->ApplyHit(4, 3, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(b->m_aBoilerCondition[i], 1.0f);
    EXPECT_LT(p->m_aEngineCondition[0] + p->m_aEngineCondition[1], 2.0f);
    EXPECT_FLOAT_EQ(p->m_fFireLevel, 0.2f);
    SUnit* v = Ship();
    SPropSeaSteam* q = Plant(v, 2, "4");
    for (int i = 0; i < 30; ++i)
        q->ApplyHit(0, 1, 0);
    float boilers = 0.0f;
    for (int i = 0; i < 4; ++i)
        boilers += q->GetBoilers()->m_aBoilerCondition[i];
    EXPECT_LT(boilers, 4.0f);
}

// Each shaft turns with the steam its engine gets.
TEST_F(SteamPlantTest, ScrewsTurnWithTheirEnginesSteam)
{
    SUnit* u = Ship();
    u->SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
    SPropSeaSteam* p = Plant(u, 2, "4");
    SPropSeaBoiler* b = p->GetBoilers();
    // Engine 0 steams from boiler 0 alone, engine 1 from boiler 2 at less pressure.
    for (int i : { 1, 3 })
        b->m_aTemperature[i] = 90.0f;
    b->m_aTemperature[2] = c_fThreshold + 0.5f * (850.0f - c_fThreshold);
    p->SetThrottle(0.3f);
    for (int i = 0; i < 100; ++i)
        p->UpdateScrewRates();
    EXPECT_GT(p->GetScrewSpeed(0), p->GetScrewSpeed(1));
    EXPECT_GT(p->GetScrewSpeed(1), 0.0f);
}

// Blocks: the boilers' is 6 bytes, 11 a boiler and a size word past the
// base; the plant's a length and the numbers of each list and a size word.
TEST_F(SteamPlantTest, StateBlocksRoundTripAndDamagedOnesAreRefused)
{
    SUnit* u = Ship();
    SPropSeaSteam* p = Plant(u, 2, "4");
    SPropSeaBoiler* b = p->GetBoilers();
    b->m_aTemperature[1] = 512.7f;
    b->m_aFuelUse[2] = 0.0125f;
    b->m_aBoilerCondition[3] = 0.6f;
    SSystem plain;
    SPropulsionSea sea(1, nullptr, 2);
    EXPECT_EQ(StoreSize(b), StoreSize(&plain) + 6 + 11 * 4 + 4);
    EXPECT_EQ(StoreSize(p), StoreSize(&sea) + 4 + 4 + 4);

    const std::vector<uint8_t> boilerBlock = StoreBytes(b);
    SSystem* made = SSystem::CreateByType(PROP_TYPE_BOILER);
    ASSERT_NE(made, nullptr);
    made->m_pUnit = u;
    ASSERT_TRUE(LoadBytes(made, boilerBlock));
    SPropSeaBoiler* back = static_cast<SPropSeaBoiler*>(made);
    EXPECT_EQ(back->GetCount(), 4);
    EXPECT_EQ(back->m_aTemperature[1], 512.0f);
    EXPECT_FLOAT_EQ(back->m_aFuelUse[2], 0.0125f);
    EXPECT_NEAR(back->m_aBoilerCondition[3], 0.6f, 1.0f / 255.0f);
    EXPECT_EQ(back->m_aEnginesFed[1], 2);
    EXPECT_EQ(back->GetPlant(), p);
    EXPECT_EQ(StoreBytes(back), boilerBlock);
    delete made;

    const std::vector<uint8_t> plantBlock = StoreBytes(p);
    SPropSeaSteam again;
    again.m_pUnit = u;
    ASSERT_TRUE(LoadBytes(&again, plantBlock));
    EXPECT_EQ(List(&again, 0), List(p, 0));
    EXPECT_EQ(List(&again, 1), List(p, 1));
    EXPECT_EQ(StoreBytes(&again), plantBlock);

    const size_t base = (size_t)StoreSize(&plain);
    const size_t lists = plantBlock.size() - 4 - 8;
    struct Case
    {
        const char* what;
        const std::vector<uint8_t>& block;
        size_t offset;
        std::vector<uint8_t> bytes;
        bool boilers;
    };
    const Case cases[] = {
        { "five boilers", boilerBlock, base + 4, { 5 }, true },
        { "a boiler feeding three engines", boilerBlock, base + 6 + 10, { 3 }, true },
        { "a temperature ceiling of nothing", boilerBlock, base, { 0, 0 }, true },
        { "a list of five", plantBlock, lists, { 5 }, false },
        { "a boiler the system does not hold", plantBlock, lists + 1, { 4 }, false },
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = k.block;
        for (size_t i = 0; i < k.bytes.size(); ++i)
            bad[k.offset + i] = k.bytes[i];
        SSystem* s = k.boilers ? static_cast<SSystem*>(new SPropSeaBoiler()) : new SPropSeaSteam();
        s->m_pUnit = u;
        EXPECT_FALSE(LoadBytes(s, bad)) << k.what;
        delete s;
    }
}
