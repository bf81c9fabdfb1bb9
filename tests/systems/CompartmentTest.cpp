#include "support/ScratchFolder.h"
#include "support/SystemBlockFixture.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SCompartment.h"
#include "systems/SDamageControl.h"
#include "world/SObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class CompartmentTest : public kvtest::SystemBlockFixture
{
protected:
    // A vessel of six compartments that hold the given capacities, its
    // water capacity their sum.
    SUnit* Vessel(std::vector<float> capacities, int crew = 50)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, ++m_next);
        u->m_nCrewComplement = u->m_nCrew = crew;
        m_world->AddUnit(u);
        m_dc = new SDamageControl(u);
        u->AddSystem(m_dc);
        m_rooms.clear();
        for (float c : capacities) {
            SCompartment* room = new SCompartment(u);
            room->SetShares(c * 1000.0f, 1.0f / (float)capacities.size());
            u->AddSystem(room);
            m_rooms.push_back(room);
        }
        u->ComputeFloodWater();
        m_dc->ShareEffort();
        return u;
    }
    SDamageControl* m_dc = nullptr;
    std::vector<SCompartment*> m_rooms;
    int32_t m_next = 0;
};

} // namespace

TEST_F(CompartmentTest, LeakBandsAndTheCondition)
{
    Vessel({ 100.0f });
    SCompartment* c = m_rooms[0];
    const uint32_t bands = COMPARTMENT_FLAG_LEAKING | COMPARTMENT_FLAG_LEAK_02 | COMPARTMENT_FLAG_LEAK_04;
    const struct
    {
        float leak;
        bool breached;
        uint32_t band;
        float condition;
    } cases[] = {
        { 0.0f, false, 0, 1.0f },
        { 0.01f, false, COMPARTMENT_FLAG_LEAKING, 0.9375f },
        { 0.02f, false, COMPARTMENT_FLAG_LEAKING, 0.875f },
        { 0.04f, false, COMPARTMENT_FLAG_LEAK_02, 0.75f },
        { 0.08f, false, COMPARTMENT_FLAG_LEAK_04, 0.5f },
        { 0.0f, true, 0, 0.5f },
        { 0.08f, true, COMPARTMENT_FLAG_LEAK_04, 0.0f },
        { 3.0f, false, COMPARTMENT_FLAG_LEAK_04, 0.0f },
    };
    for (const auto& k : cases) {
        c->ClearFlags(COMPARTMENT_FLAG_BREACHED);
        if (k.breached)
            c->SetFlags(COMPARTMENT_FLAG_BREACHED);
        c->SetLeak(k.leak);
        EXPECT_EQ(c->GetFlags() & bands, k.band) << k.leak;
        c->Update(0.0f);
        EXPECT_FLOAT_EQ(c->GetCondition(), k.condition) << k.leak << " " << k.breached;
    }
    // A hit of area 11 breaches it with a leak of 0.08.
    c->ClearFlags(COMPARTMENT_FLAG_BREACHED);
    c->SetLeak(0.0f);
    c->ApplyHit(11, 0, 0);
    EXPECT_TRUE(c->GetFlags() & COMPARTMENT_FLAG_BREACHED);
    EXPECT_FLOAT_EQ(c->GetLeak(), 0.08f);
}

// A leak of 0.04 lets in 4 % of the vessel's water capacity a half hour; what
// does not fit runs on to the next compartments, wrapping round the chain.
TEST_F(CompartmentTest, WaterFillsAndSpillsAlongTheChain)
{
    SUnit* u = Vessel({ 500.0f, 10.0f, 480.0f, 5.0f, 3.0f, 2.0f });
    ASSERT_FLOAT_EQ(u->m_fFloodWater, 1000.0f);
    m_rooms[3]->SetLeak(0.04f);
    m_rooms[3]->Flood(1800.0f);
    const float expected[6] = { 30.0f, 0.0f, 0.0f, 5.0f, 3.0f, 2.0f };
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(m_rooms[i]->GetWater(), expected[i], 1e-3f) << i;
    // Flooding damage: the damage capacity times the share of the water taken.
    EXPECT_NEAR(u->m_fDamage2, u->m_fDamageCapacity * 40.0f / 1000.0f, 1e-3f);

    // Stopped, the pumps take 2 % of the capacity a half hour; the damage
    // falls by half as much as the water brought.
    m_rooms[3]->SetLeak(0.0f);
    m_rooms[0]->Flood(900.0f);
    EXPECT_NEAR(m_rooms[0]->GetWater(), 20.0f, 1e-3f);
    EXPECT_NEAR(u->m_fDamage2, u->m_fDamageCapacity * (40.0f - 5.0f) / 1000.0f, 1e-3f);
    m_rooms[4]->Flood(1800.0f);
    EXPECT_EQ(m_rooms[4]->GetWater(), 0.0f);
}

TEST_F(CompartmentTest, ABreachedCompartmentFloodsFasterWithDepth)
{
    SUnit* u = Vessel({ 100.0f });
    SCompartment* c = m_rooms[0];
    SObject* body = u->GetPhysicsObject();
    body->SetBoundingBox(-5, -5, -40, 5, 5, 40);
    c->SetLeak(0.04f);
    const struct
    {
        float height;
        bool breached;
        float rate;
    } cases[] = {
        { 0.0f, true, 0.04f },
        { -100.0f, false, 0.04f },
        { -100.0f, true, 0.04f * 121.0f },
        { -10.0f, true, 0.04f * 4.0f },
    };
    for (const auto& k : cases) {
        body->SetLocalPosition(RVector3(0.0f, k.height, 0.0f));
        c->ClearFlags(COMPARTMENT_FLAG_BREACHED);
        if (k.breached)
            c->SetFlags(COMPARTMENT_FLAG_BREACHED);
        EXPECT_NEAR(c->GetFloodRate(), k.rate, 1e-4f) << k.height << " " << k.breached;
    }
}

// Crew fight a leak at 0.02 a half hour each, twice that above 0.08; the
// estimate shown to the player halves the time below 0.08 instead.
TEST_F(CompartmentTest, TheCrewFightTheLeak)
{
    Vessel({ 100.0f }, 5);
    SCompartment* c = m_rooms[0];
    ASSERT_FLOAT_EQ(c->GetRepairCrew(), 1.0f);
    const float k = 0.02f / 1800.0f;
    const struct
    {
        float leak;
        float time;
        float afterHalfHour;
    } cases[] = {
        { 0.04f, 0.04f / k, 0.02f },
        { 0.12f, 0.04f / k + 0.04f / k, 0.08f },
        { 0.01f, 0.01f / k, 0.0f },
    };
    for (const auto& key : cases) {
        c->SetLeak(key.leak);
        EXPECT_NEAR(c->GetTimeToStopLeak(), key.time, 1.0f) << key.leak;
        // Leaks do not worsen for a unit whose world keeps them steady.
        m_world->m_nFlags &= ~WORLD_FEATURE_FLOODING_WORSENS;
        c->GetUnit()->SetControlFlags(UNIT_CTRL_HUMAN);
        c->Repair(1800.0f);
        EXPECT_NEAR(c->GetLeak(), key.afterHalfHour, 1e-5f) << key.leak;
    }
    // Without that switch a random leak is always the smallest.
    for (int i = 0; i < 50; ++i) {
        c->SetLeak(0.0f);
        c->AddLeak(0.0f);
        ASSERT_FLOAT_EQ(c->GetLeak(), 0.02f);
    }
}

// The load a compartment carries: the water it displaces to the surface,
// less the water inside it.
TEST_F(CompartmentTest, BuoyancyFromTheDisplacedWater)
{
    SUnit* u = Vessel({ 20.0f });
    SCompartment* c = m_rooms[0];
    c->m_fFloorArea = 10.0f;
    c->GetSubObject()->SetLocalPosition(RVector3());
    SObject* body = u->GetPhysicsObject();
    const struct
    {
        float height;
        float water;
        float load;
    } cases[] = {
        { 0.0f, 0.0f, 20000.0f },
        { 0.0f, 5.0f, 15000.0f },
        { 1.0f, 0.0f, 10000.0f },
        { 3.0f, 0.0f, 0.0f },
        { -5.0f, 0.0f, 2.0f * (1.5f - 0.0005f) * 10.0f * 1000.0f },
    };
    for (const auto& k : cases) {
        body->SetLocalPosition(RVector3(0.0f, k.height, 0.0f));
        c->m_fWater = k.water;
        EXPECT_NEAR(c->GetNetLoad(), k.load, 1.0f) << k.height;
        EXPECT_NEAR(c->GetVerticalForce(), -9.8f * (20000.0f - k.load), 10.0f) << k.height;
    }
}

TEST_F(CompartmentTest, TheStateBlockRoundTripsAndDamagedOnesAreRefused)
{
    Vessel({ 100.0f });
    SSystem plain;
    const int base = StoreSize(&plain);
    SCompartment* c = m_rooms[0];
    c->SetLeak(0.06f);
    c->m_fWater = 42.0f;
    c->m_uSection = 3;
    EXPECT_EQ(StoreSize(c), base + 13);
    const std::vector<uint8_t> good = StoreBytes(c);
    SCompartment* back = static_cast<SCompartment*>(m_world->CreateSystem(50, nullptr, 0));
    ASSERT_TRUE(LoadBytes(back, good));
    EXPECT_FLOAT_EQ(back->GetLeak(), 0.06f);
    EXPECT_FLOAT_EQ(back->GetWater(), 42.0f);
    EXPECT_EQ(back->GetSection(), 3u);
    delete back;
    const size_t b = (size_t)base;
    constexpr size_t c_nBox = 23 + 79;
    struct Case
    {
        const char* what;
        size_t offset;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        { "a leak that is no number", b, { 0x7F, 0xC0, 0, 0 } },
        { "a leak beyond 1", b, { 0x40, 0x40, 0, 0 } },
        { "negative water", b + 4, { 0xC0, 0, 0, 0 } },
        { "a seventh section", b + 8, { 6 } },
        // The body's box (after the system's 23 bytes and 79 of the body's):
        // its least and greatest x, each a float, but not their centre or
        // their size.
        { "a box whose centre no float holds", c_nBox,
            { 0xFF, 0x7F, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x7F, 0xFF, 0xFF } },
        { "a box larger than any hull", c_nBox,
            { 0xFF, 0x7F, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x7F, 0x7F, 0xFF, 0xFF } },
    };
    for (const Case& k : cases) {
        std::vector<uint8_t> bad = good;
        for (size_t i = 0; i < k.bytes.size(); ++i)
            bad[k.offset + i] = k.bytes[i];
        SCompartment again;
        EXPECT_FALSE(LoadBytes(&again, bad)) << k.what;
    }
}
