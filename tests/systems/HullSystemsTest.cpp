#include "support/MapProfile.h"
#include "support/ScratchFolder.h"
#include "support/SystemBlockFixture.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SCommunication.h"
#include "systems/SDamageControl.h"
#include "world/SObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class HullSystemsTest : public kvtest::SystemBlockFixture
{
protected:
    SUnit* Unit(uint32_t type)
    {
        SUnit* u = MakeTestUnit(type & UNIT_CAT_MASK, ++m_next);
        u->m_uType = type;
        u->GetPhysicsObject()->SetBoundingBox(-5.0f, -4.0f, -60.0f, 5.0f, 12.0f, 60.0f);
        m_world->AddUnit(u);
        // Hull systems are filed after the damage control.
        u->AddSystem(new SDamageControl(u));
        return u;
    }
    int32_t m_next = 0;
};

} // namespace

// A radio takes its nominal range from its definition and counts as having
// last sent a thousand seconds before it was made; its block carries both.
TEST_F(HullSystemsTest, ARadioKeepsItsRangeAndLastTransmission)
{
    m_world->SetNow(5000.0);
    SUnit* u = Unit(UNIT_CAT_SHIP);
    kvtest::MapProfile def(std::map<std::string, std::string> { { "SENSOR/NominalRange", "250000" } });
    SCommunication* radio = new SCommunication(COMM_TYPE_RADIO, &def, u);
    u->AddSystem(radio);
    EXPECT_EQ(u->m_pRadios, radio);
    EXPECT_FLOAT_EQ(radio->m_fNominalRange, 250000.0f);
    EXPECT_FLOAT_EQ(radio->m_fLastSendTime, 4000.0f);
    SCommunication plain(u);
    EXPECT_FLOAT_EQ(plain.m_fNominalRange, 1000000.0f);

    SSystem base;
    EXPECT_EQ(StoreSize(radio), StoreSize(&base) + 12);
    radio->m_fLastSendTime = 4990.5f;
    const std::vector<uint8_t> block = StoreBytes(radio);
    SSystem* back = SSystem::CreateByType(COMM_TYPE_RADIO);
    ASSERT_TRUE(LoadBytes(back, block));
    EXPECT_FLOAT_EQ(static_cast<SCommunication*>(back)->m_fNominalRange, 250000.0f);
    EXPECT_FLOAT_EQ(static_cast<SCommunication*>(back)->m_fLastSendTime, 4990.5f);
    std::vector<uint8_t> bad = block;
    bad[bad.size() - 8] = 0x7F;
    bad[bad.size() - 7] = 0xC0;
    SCommunication again;
    EXPECT_FALSE(LoadBytes(&again, bad));
    delete back;
}

// A carrier's first deck is its flight deck; the others are plain decks.
TEST_F(HullSystemsTest, ACarriersFirstDeckIsItsFlightDeck)
{
    const struct
    {
        uint32_t unitType;
        uint32_t decks[3];
    } cases[] = {
        { UNIT_TYPE_CARRIER, { HULL_TYPE_FLIGHT_DECK, HULL_TYPE_DECK, HULL_TYPE_DECK } },
        { UNIT_TYPE_MERCHANT, { HULL_TYPE_DECK, HULL_TYPE_DECK, HULL_TYPE_DECK } },
    };
    for (const auto& k : cases) {
        SUnit* u = Unit(k.unitType);
        for (uint32_t type : k.decks) {
            SDeck* d = new SDeck(u);
            EXPECT_EQ(d->GetType(), type) << k.unitType;
            EXPECT_EQ(d->GetCategory(), SYSTEM_CAT_HULL);
            u->AddSystem(d);
        }
    }
}

// Bridge and decks burn from hits but lose no condition; a boat's bridge
// does not catch.
TEST_F(HullSystemsTest, BridgeAndDecksBurnFromHitsButKeepTheirCondition)
{
    struct Case
    {
        const char* what;
        uint32_t unitType;
        bool deck;
        int area;
        bool burns;
    };
    const Case cases[] = {
        { "bridge, area 5", UNIT_TYPE_MERCHANT, false, 5, true },
        { "bridge, area 6", UNIT_TYPE_MERCHANT, false, 6, true },
        { "bridge, area 4", UNIT_TYPE_MERCHANT, false, 4, false },
        { "a boat's bridge", UNIT_CAT_SUBMARINE, false, 5, false },
        { "deck, area 6", UNIT_TYPE_MERCHANT, true, 6, true },
        { "deck, area 5", UNIT_TYPE_MERCHANT, true, 5, false },
    };
    for (const Case& k : cases) {
        SUnit* u = Unit(k.unitType);
        SSystem* s = k.deck ? static_cast<SSystem*>(new SDeck(u)) : new SBridge(u);
        u->AddSystem(s);
        s->ApplyHit(k.area, 1, 0);
        EXPECT_EQ(s->GetCondition(), 1.0f) << k.what;
        if (k.burns) {
            // 0.02, 0.04 or 0.08 by the draw.
            const float f = s->m_fFireLevel;
            EXPECT_TRUE(f == 0.02f || f == 0.04f || f == 0.08f) << k.what << " " << f;
        } else {
            EXPECT_EQ(s->m_fFireLevel, 0.0f) << k.what;
        }
    }
}

// The bridge sizes itself from the model, else a quarter of the hull each
// way, and is scheduled every five minutes; bridge and deck blocks are the
// base and a size word.
TEST_F(HullSystemsTest, TheBridgeIsPlacedAndStored)
{
    SUnit* u = Unit(UNIT_TYPE_MERCHANT);
    SBridge* bridge = new SBridge(u);
    u->AddSystem(bridge);
    EXPECT_TRUE(u->m_pBridge == bridge);
    bridge->Reset();
    const SObject* sub = bridge->GetSubObject();
    EXPECT_STREQ(sub->GetName(), "Bridge??");
    EXPECT_EQ(sub->GetMass(), 10.0f);
    EXPECT_FLOAT_EQ(bridge->GetUpdateInterval(), 300.0f);
    const float* b = sub->GetBounds();
    EXPECT_FLOAT_EQ(b[3], 1.25f);
    EXPECT_FLOAT_EQ(b[4], 3.0f);
    EXPECT_FLOAT_EQ(b[5], 15.0f);

    SSystem base;
    SDeck* deck = new SDeck(u);
    u->AddSystem(deck);
    EXPECT_EQ(StoreSize(bridge), StoreSize(&base) + 4);
    EXPECT_EQ(StoreSize(deck), StoreSize(&base) + 4);
    for (SSystem* s : { static_cast<SSystem*>(bridge), static_cast<SSystem*>(deck) }) {
        const std::vector<uint8_t> block = StoreBytes(s);
        SSystem* back = SSystem::CreateByType(s->GetType());
        ASSERT_NE(back, nullptr);
        EXPECT_TRUE(LoadBytes(back, block)) << s->GetType();
        EXPECT_EQ(StoreBytes(back), block) << s->GetType();
        delete back;
    }
}

// The unit's fire step: a fire on the bridge marks the unit burning and
// costs it damage in proportion to the fire; the fire itself is not spread
// by the step.
TEST_F(HullSystemsTest, AFireOnTheBridgeDamagesTheUnit)
{
    SUnit* u = Unit(UNIT_TYPE_MERCHANT);
    u->m_fDamageCapacity = 1000.0f;
    SBridge* bridge = new SBridge(u);
    u->AddSystem(bridge);
    bridge->SetFireLevel(0.04f);
    u->UpdateFire(900.0f);
    EXPECT_TRUE(u->GetControlFlags() & UNIT_CTRL_FIRE);
    EXPECT_FLOAT_EQ(u->m_fDamage, 1000.0f * 0.5f * 0.04f);
    EXPECT_FLOAT_EQ(bridge->m_fFireLevel, 0.04f);
    bridge->SetFireLevel(0.0f);
    u->UpdateFire(900.0f);
    EXPECT_FALSE(u->GetControlFlags() & UNIT_CTRL_FIRE);
}
