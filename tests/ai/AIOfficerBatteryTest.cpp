/*
 * Checks how batteries of weapon officers share out targets, fire orders, range settings and salvo
 * reports. Fill() puts three CountingOfficer objects into a battery; each call the battery passes
 * down is counted there before the real officer code runs, and Reached() turns the counts into a
 * mask of places. The battery deletes the officers it accepts, so the pointers a test keeps are
 * good only while the battery holds them. The torpedo tests also put a ReportLog in place of the
 * global top handler and a unit AI that picks a mount, and the fixture undoes both.
 */
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIMessages.h"
#include "ai/AIOfficer.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrder.h"
#include "ai/AIUnit.h"
#include "ui/IHandler.h"
#include "world/SContact.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// An officer that counts what reaches it and fires as many salvos a step as
// the test asks.
class CountingOfficer : public AIWeaponOfficer
{
public:
    explicit CountingOfficer(int* deleted = nullptr)
        : m_pDeleted(deleted)
    {
        // Gives the range tests a round figure: the settings that are fractions of the reach are
        // worked out from 4000.
        m_fMaxRange = 4000.0f;
    }
    ~CountingOfficer() override
    {
        // Counting in the destructor shows who was really deleted; officers built without a
        // counter go unnoticed.
        if (m_pDeleted)
            ++*m_pDeleted;
    }
    bool SetTarget(SContact* contact, uint32_t flags) override
    {
        // Counted before the base class decides, so the tests see what the battery passed on even
        // if the officer were to turn it down.
        ++m_nTargets;
        return AIWeaponOfficer::SetTarget(contact, flags);
    }
    bool OrderFire(SContact* contact, int32_t mode, int32_t count) override
    {
        ++m_nOrders;
        return AIWeaponOfficer::OrderFire(contact, mode, count);
    }
    void Update(float) override
    {
        // Replaces the officer's own step, so no salvo comes from real fire control. The cast
        // needs m_pBattery to point at an AIWeaponBattery, which Fill() sees to; with the default
        // of no salvos the pointer is not touched.
        for (int i = 0; i < m_nSalvosPerStep; ++i)
            static_cast<AIWeaponBattery*>(m_pBattery)->AddShot();
    }
    int* m_pDeleted;
    int m_nTargets = 0;
    int m_nOrders = 0;
    int m_nSalvosPerStep = 0;
};

class TestSalvoBattery : public AISalvoBattery
{
};

// A unit AI that picks a torpedo mount by side as the vessel AI does.
class PickingUnitAI : public AIUnit
{
public:
    AIWeaponOfficer* FindTorpedoOfficerBySide(int32_t side) override
    {
        // Remembers the side but answers with the same mount whatever it was, so the test alone
        // decides who is picked.
        m_nAskedSide = (int)side;
        return m_pPicked;
    }
    AIWeaponOfficer* m_pPicked = nullptr;
    // No call has come as long as this is -1.
    int m_nAskedSide = -1;
};

// The station on top of the handler stack, as far as battery reports go.
class ReportLog : public IHandler
{
public:
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t) override
    {
        // Other messages are dropped, so the tests can count entries without caring what else the
        // step sends.
        if (id == (int32_t)AIMSG_BATTERY_REPORT)
            reports.push_back({ source, param });
    }
    struct Report
    {
        intptr_t unit;
        intptr_t shots;
    };
    std::vector<Report> reports;
};

// Fills a battery with three counting officers; with a gap, the first
// place is empty.
std::vector<CountingOfficer*> Fill(AIWeaponBattery& battery, bool gapFirst)
{
    std::vector<CountingOfficer*> officers;
    for (int i = 0; i < 3; ++i) {
        if (i == 0 && gapFirst) {
            // An empty place still takes up an index. The vector gets a null too, so that position
            // i means the same place in both.
            battery.Add(nullptr);
            officers.push_back(nullptr);
            continue;
        }
        CountingOfficer* o = new CountingOfficer();
        // The officer reports its salvos through this link, which the test sets itself before
        // adding him.
        o->m_pBattery = &battery;
        battery.Add(o);
        officers.push_back(o);
    }
    return officers;
}

// Which officers (bit per place) got something.
unsigned Reached(const std::vector<CountingOfficer*>& officers, bool orders)
{
    // Bit i stands for place i, so orders to the second and third officers give 0x6. The counts
    // are never reset, so repeated calls on the same officers show everything that has reached
    // them so far.
    unsigned mask = 0;
    for (size_t i = 0; i < officers.size(); ++i)
        if (officers[i] && (orders ? officers[i]->m_nOrders : officers[i]->m_nTargets) > 0)
            mask |= 1u << i;
    return mask;
}

} // namespace

TEST(OfficerBatteryTest, HoldsThirtyTwoOfficersAndDeletesThemWithIt)
{
    int deleted = 0;
    {
        TestSalvoBattery battery;
        for (int i = 0; i < 32; ++i)
            EXPECT_TRUE(battery.Add(new CountingOfficer(&deleted))) << i;
        // The list grows in steps of four.
        EXPECT_EQ(32, battery.m_nRoom);
        // Once refused, it stays the test's own, which is why it can live on the stack. It has no
        // counter, so the total of 32 below is made up of the battery's officers alone.
        CountingOfficer extra(nullptr);
        EXPECT_FALSE(battery.Add(&extra));
        EXPECT_EQ(32, battery.GetCount());
        EXPECT_NE(nullptr, battery.GetOfficer(31));
        EXPECT_EQ(nullptr, battery.GetOfficer(32));
        EXPECT_EQ(nullptr, battery.GetOfficer(-1));
    }
    EXPECT_EQ(32, deleted);

    AIDirectorBattery small;
    for (int i = 0; i < 5; ++i)
        small.Add(new CountingOfficer());
    // Five officers need a second step of four, hence room for 8.
    EXPECT_EQ(8, small.m_nRoom);
    small.Clear();
    EXPECT_EQ(0, small.GetCount());
    // Clear gives up the room as well as the officers, and the next Add has to start the list
    // again.
    EXPECT_EQ(0, small.m_nRoom);
    EXPECT_TRUE(small.Add(new CountingOfficer()));
}

TEST(OfficerBatteryTest, EngageAndFireOrdersReachTheOfficersTheScopePicks)
{
    enum Kind { SALVO, DIRECTOR };
    struct Case
    {
        Kind kind;
        bool orderFire;
        int32_t scope;
        bool gapFirst;
        // Tells whether the battery knows the scope, not whether anybody was reached: scope 1 is
        // accepted and reaches no one, and scope 2 with an empty first place returns true without
        // moving on to the next officer. The director battery also takes 3, 4 and 6, where the
        // salvo battery refuses 3 and 4.
        bool result;
        unsigned reached;
    };
    const Case cases[] = {
        { SALVO, false, 0, false, true, 0x7 },
        { SALVO, false, 1, false, true, 0x0 },
        { SALVO, false, 2, false, true, 0x1 },
        { SALVO, false, 2, true, true, 0x0 },
        { SALVO, false, 4, false, false, 0x0 },
        { SALVO, true, 0, true, true, 0x6 },
        { SALVO, true, 3, false, false, 0x0 },
        { DIRECTOR, false, 0, false, true, 0x7 },
        { DIRECTOR, false, 1, false, true, 0x0 },
        { DIRECTOR, false, 2, true, true, 0x0 },
        { DIRECTOR, false, 6, true, true, 0x2 },
        { DIRECTOR, true, 4, true, true, 0x2 },
        { DIRECTOR, true, 3, false, true, 0x1 },
        { DIRECTOR, true, 7, false, false, 0x0 },
        { DIRECTOR, true, -1, false, false, 0x0 },
    };
    SContact contact(nullptr, nullptr);
    for (const Case& c : cases) {
        // A new battery for every case keeps the counts of one row out of the next.
        std::unique_ptr<AIWeaponBattery> battery;
        if (c.kind == SALVO)
            battery.reset(new TestSalvoBattery());
        else
            battery.reset(new AIDirectorBattery());
        const std::vector<CountingOfficer*> officers = Fill(*battery, c.gapFirst);
        const bool result = c.orderFire ? battery->OrderFire(&contact, c.scope, 0, 2)
                                        : battery->Engage(&contact, c.scope, OFFICER_WEAPONS_FREE, 0.0f);
        EXPECT_EQ(c.result, result) << c.kind << " " << c.orderFire << " scope " << c.scope;
        EXPECT_EQ(c.reached, Reached(officers, c.orderFire))
            << c.kind << " " << c.orderFire << " scope " << c.scope;
    }

    // A close range given with the target is set too (within the default).
    AIDirectorBattery battery;
    const std::vector<CountingOfficer*> officers = Fill(battery, false);
    EXPECT_TRUE(battery.Engage(&contact, 0, OFFICER_WEAPONS_FREE, 1500.0f));
    EXPECT_FLOAT_EQ(1500.0f, officers[2]->GetCloseRange());
    EXPECT_TRUE(battery.AllEngaged(0));
    EXPECT_TRUE(battery.AllEngaged(2));
    // All three officers have a target by now, yet scope 3 gives false, although OrderFire accepts
    // that scope.
    EXPECT_FALSE(battery.AllEngaged(3));

    // Forgetting a contact drops it wherever it is the target.
    battery.ForgetContact(&contact);
    for (CountingOfficer* o : officers)
        EXPECT_EQ(nullptr, o->GetTarget());
    EXPECT_FALSE(battery.AllEngaged(0));
}

TEST(OfficerBatteryTest, FireFlagsAndRangeSettingsFanOut)
{
    AIDirectorBattery battery;
    const std::vector<CountingOfficer*> officers = Fill(battery, false);

    battery.OrderFireAll(2);
    // Scope 2 means the first officer alone; the second must still be idle.
    EXPECT_EQ(OFFICER_FIRE_ORDERED, officers[0]->GetOfficerFlags());
    EXPECT_EQ(OFFICER_IDLE, officers[1]->GetOfficerFlags());
    battery.WeaponsFree(0);
    for (CountingOfficer* o : officers)
        EXPECT_EQ(OFFICER_WEAPONS_FREE, o->GetOfficerFlags());
    battery.OrderFireAll(0);
    for (CountingOfficer* o : officers)
        EXPECT_EQ(OFFICER_FIRE_ORDERED, o->GetOfficerFlags());

    // Range settings, as the unit AI relays them; the weapons reach 4000 m.
    AIOrder order;
    order.m_nValue1 = 3;
    order.m_nValue2 = 1;
    order.m_nValue3 = 2;
    AIOrder other;
    other.m_nValue1 = 3;
    other.m_nValue2 = 3;
    other.m_nValue3 = 1;
    struct Case
    {
        uint32_t id;
        intptr_t param;
        float closeRange;
    };
    // The rows run in order on one battery. Code 3 gives 0.67 * 4000 = 2680, and the player's
    // command 0 gives 0.9 * 4000 = 3600. A range of 9000 exceeds the reach and falls back to 0.55
    // * 4000 = 2200, the value the switched-off check further down expects to find unchanged.
    const Case cases[] = {
        { AIMSG_ENGAGE_RANGE_RELAY, 1200, 1200.0f },
        { AIMSG_ENGAGE_CODE, 3, 2680.0f },
        { AIMSG_BATTERY_ORDER2, (intptr_t)&order, 2000.0f },
        { AIMSG_BATTERY_ORDER2, (intptr_t)&other, 2000.0f },
        { AIMSG_PLAYER_COMMAND, 0, 3600.0f },
        { AIMSG_ENGAGE_RANGE_RELAY, 9000, 2200.0f },
    };
    for (const Case& c : cases) {
        battery.OnMessage(0, c.id, c.param);
        for (CountingOfficer* o : officers)
            EXPECT_FLOAT_EQ(c.closeRange, o->GetCloseRange()) << c.id;
    }

    battery.OnMessage(0, AIEVT_OFFICER_HOLD_ON, 0);
    // Tested as a single bit, since hold is a flag of its own beside whatever else the officer has
    // set.
    EXPECT_TRUE(officers[2]->GetOfficerFlags() & OFFICER_HOLD);
    battery.OnMessage(0, AIEVT_OFFICER_HOLD_OFF, 0);
    EXPECT_FALSE(officers[2]->GetOfficerFlags() & OFFICER_HOLD);

    // Switched off, the battery takes nothing, not even the player's
    // commands or the word to fire.
    officers[0]->OrderFire(nullptr, 2, 1);
    battery.SetFlag1(true);
    battery.OnMessage(0, AIMSG_PLAYER_COMMAND, 0);
    battery.OnMessage(0, AIMSG_ENGAGE_CODE, 1);
    battery.OnMessage(0, AIMSG_STOP_FIRING, 0);
    battery.OnMessage(0, AIEVT_OFFICER_HOLD_ON, 0);
    EXPECT_FLOAT_EQ(2200.0f, officers[0]->GetCloseRange());
    EXPECT_EQ(2, officers[0]->GetFireMode());
    EXPECT_FALSE(officers[0]->GetOfficerFlags() & OFFICER_HOLD);
    battery.SetFlag1(false);
    battery.OnMessage(0, AIMSG_STOP_FIRING, 0);
    EXPECT_EQ(0, officers[0]->GetFireMode());
}

class TorpedoBatteryTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        // The world has to stand before the unit is made, and TearDown goes the other way round.
        WorldFixture::SetUp();
        m_unit.reset(MakeTestUnit(UNIT_CAT_SHIP, 4, "destroyer"));
        m_saved = g_pTopHandler;
        g_pTopHandler = &m_log;
    }
    void TearDown() override
    {
        // The log is a member of the fixture, so the global must stop pointing at it before the
        // fixture goes.
        g_pTopHandler = m_saved;
        // The AI a test lends to the unit lives on that test's stack and is already gone here, so
        // the unit must let go of it before being deleted.
        m_unit->SetAIObject(nullptr);
        m_unit.reset();
        WorldFixture::TearDown();
    }
    std::unique_ptr<SUnit> m_unit;
    ReportLog m_log;
    IHandler* m_saved = nullptr;
};

TEST_F(TorpedoBatteryTest, ReportsTheSalvosOfAStepOnce)
{
    AITorpedoBattery battery;
    battery.SetUnit(m_unit.get());
    const std::vector<CountingOfficer*> officers = Fill(battery, false);
    // Two officers with one salvo apiece must make a single report of 2, not two reports of 1.
    officers[0]->m_nSalvosPerStep = 1;
    officers[2]->m_nSalvosPerStep = 1;
    battery.Update(1.0f);
    ASSERT_EQ(1u, m_log.reports.size());
    EXPECT_EQ((intptr_t)m_unit.get(), m_log.reports[0].unit);
    EXPECT_EQ(2, m_log.reports[0].shots);

    // A step without a salvo reports nothing, and the count starts afresh.
    officers[0]->m_nSalvosPerStep = 0;
    officers[2]->m_nSalvosPerStep = 0;
    battery.Update(1.0f);
    // Still the one report from the first step.
    EXPECT_EQ(1u, m_log.reports.size());
    EXPECT_EQ(0, battery.GetShots());

    // Without a unit nobody is told.
    officers[1]->m_nSalvosPerStep = 1;
    battery.SetUnit(nullptr);
    battery.Update(1.0f);
    EXPECT_EQ(1u, m_log.reports.size());
}

TEST_F(TorpedoBatteryTest, TheUnitAIPicksTheMountForTheFirstScope)
{
    AITorpedoBattery battery;
    const std::vector<CountingOfficer*> officers = Fill(battery, false);
    SContact contact(nullptr, nullptr);

    // Without a unit or its AI nobody is picked.
    EXPECT_FALSE(battery.Engage(&contact, 2, OFFICER_WEAPONS_FREE, 0.0f));
    EXPECT_FALSE(battery.OrderFire(&contact, 2, 0, 1));
    battery.SetUnit(m_unit.get());
    EXPECT_FALSE(battery.OrderFire(&contact, 2, 0, 1));

    // An AI that picks no mount: the order counts as given.
    PickingUnitAI ai;
    m_unit->SetAIObject(&ai);
    // With no mount picked the two calls differ: Engage fails, while OrderFire returns true though
    // no officer got the order.
    EXPECT_FALSE(battery.Engage(&contact, 2, OFFICER_WEAPONS_FREE, 0.0f));
    EXPECT_TRUE(battery.OrderFire(&contact, 2, 0, 1));
    EXPECT_EQ(0, ai.m_nAskedSide);
    EXPECT_EQ(0u, Reached(officers, true));

    // The second mount, so that the mask 0x2 cannot be mistaken for the first place, which would
    // give 0x1.
    ai.m_pPicked = officers[1];
    EXPECT_TRUE(battery.Engage(&contact, 2, OFFICER_WEAPONS_FREE, 0.0f));
    EXPECT_TRUE(battery.OrderFire(&contact, 2, 0, 1));
    EXPECT_EQ(0x2u, Reached(officers, true));
    EXPECT_EQ(0x2u, Reached(officers, false));

    // The other scopes are the salvo battery's.
    EXPECT_TRUE(battery.OrderFire(&contact, 0, 0, 1));
    // The counts add up: place 1 was reached before, and scope 0 now brings in the other two.
    EXPECT_EQ(0x7u, Reached(officers, true));
    EXPECT_FALSE(battery.Engage(&contact, 5, OFFICER_WEAPONS_FREE, 0.0f));
}
