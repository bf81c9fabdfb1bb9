/*
 * Steps an AIDepthChargeGunner by hand through an attack and checks the depth settings it draws,
 * the timing of its pattern and its saved state. A test puts charges in TestChargeDirector, calls
 * PlanDrop and moves the world clock; the gunner's Update then passes the setting and the drop to
 * the director and, once the pattern is over, sends a message to ShipAI. Both doubles record what
 * they are told, so the outcome is read from their members. A plan has to be made at a known world
 * time, because its deadlines count from there.
 */
#include "support/OfficerFixture.h"
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"

#include "ai/AIDepthChargeGunner.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIUnit.h"
#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// A rack or thrower director with charges the test puts in it.
class TestChargeDirector : public SWeaponDirector, public AIDepthChargeDirector
{
public:
    TestChargeDirector(SUnit* unit, int32_t number)
        : SWeaponDirector(41, unit, number)
    {
    }
    int32_t CountChargesReady() override { return m_nReady; }
    // The flag and the count are separate conditions, so a test can refuse a drop while charges
    // are still ready and tell that apart from an empty rack.
    bool CanDrop(int32_t count) override { return m_bCanDrop && count <= m_nReady; }
    void SetDepthSetting(float depth, float throwRange) override
    {
        m_fDepth = depth;
        m_fThrow = throwRange;
    }
    void DropCharges(int32_t count, float interval) override
    {
        m_drops.push_back({ count, interval });
        // The count is not checked here: with 3 ready, a drop of 5 would leave -2. The gunner has
        // to cut its count and ask CanDrop first.
        m_nReady -= count;
    }
    struct Drop
    {
        int32_t count;
        float interval;
    };
    int32_t m_nReady = 0;
    bool m_bCanDrop = true;
    // Both start at -1, which no setting (15 or more) and no throw range (0 or 57.15) in these
    // tests equals, so a missing SetDepthSetting call shows up.
    float m_fDepth = -1.0f;
    float m_fThrow = -1.0f;
    std::vector<Drop> m_drops;
};

// The vessel AI as far as the gunners deal with it.
class ShipAI : public AIUnit
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t) override
    {
        // Other messages are passed over, so the length of m_reports is the number of patterns
        // reported as over, and the sender tells which gunner reported.
        if (id == AIMSG_RESUME_STATION)
            m_reports.push_back(sender);
    }
    void SetDepthChargeChoice(int32_t choice) override { m_nChoice = choice; }
    std::vector<intptr_t> m_reports;
    int32_t m_nChoice = 0;
};

class DepthChargeGunnerTest : public kvtest::OfficerFixture
{
protected:
    void SetUp() override
    {
        OfficerFixture::SetUp();
        m_world->SetNow(200.0);
        m_ship = MakeTestUnit(UNIT_CAT_SHIP, 1, "corvette", 1);
        m_world->AddUnit(m_ship);
        m_ai = new ShipAI();
        m_ai->m_pUnit = m_ship;
        m_ship->SetAIObject(m_ai);
        m_racks = new TestChargeDirector(m_ship, 4);
        m_ship->AddSystem(m_racks);
        // Made last, since NewGunner hands the gunner the ship, its AI and the director, and these
        // have to exist by then.
        m_gunner = NewGunner(m_racks);
        m_battery.Add(m_gunner);
    }
    void TearDown() override
    {
        // The gunners hold plain pointers to the ship, its AI and the directors, so they leave the
        // battery before the base fixture is taken down.
        m_battery.Clear();
        OfficerFixture::TearDown();
    }
    // Points the gunner at the battery but does not add it there; the caller still has to call
    // m_battery.Add.
    AIDepthChargeGunner* NewGunner(SWeaponDirector* director)
    {
        AIDepthChargeGunner* g = new AIDepthChargeGunner();
        g->SetUnit(m_ship);
        g->SetDirector(director);
        g->SetOwner(m_ai);
        g->m_pBattery = &m_battery;
        return g;
    }
    // Steps the gunner at that world time.
    void StepAt(double t)
    {
        // The clock goes first because the gunner's timers measure against world time, not against
        // the step passed to Update.
        m_world->SetNow(t);
        m_gunner->Update(0.25f);
    }

    ShipAI* m_ai = nullptr;
    TestChargeDirector* m_racks = nullptr;
    AIDirectorBattery m_battery;
    AIDepthChargeGunner* m_gunner = nullptr;
};

} // namespace

TEST(DepthSettingTest, SettingsComeInSeventeenMetreStepsOffByTheCrewsDraw)
{
    struct Case
    {
        float depth;
        int32_t r;
        float setting;
    };
    // Settings are 15 + 17k metres. A 40 m target starts from 32: draw 0 gives 32 + 34 = 66, while
    // draw 7 gives 32 - 34, which is held at the 15 m minimum. The rows at 50 and 51 m fix where
    // deep begins: draw 19 on 51 m goes two steps, 49 - 34 = 15, where the shallow rule would go
    // one. Targets shallower than 15 m get 15 with even draws too.
    const Case cases[] = {
        // Shallow targets: two steps off under 8, one under 30; odd draws
        // set shallower, even ones deeper.
        { 40.0f, 0, 66.0f },
        { 40.0f, 7, 15.0f },
        { 40.0f, 8, 49.0f },
        { 40.0f, 29, 15.0f },
        { 40.0f, 30, 32.0f },
        { 40.0f, 99, 32.0f },
        { 50.0f, 31, 49.0f },
        // Deep targets: two steps off under 20, one under 60.
        { 100.0f, 19, 66.0f },
        { 100.0f, 18, 134.0f },
        { 100.0f, 20, 117.0f },
        { 100.0f, 59, 83.0f },
        { 100.0f, 60, 100.0f },
        { 51.0f, 19, 15.0f },
        { 51.0f, 21, 32.0f },
        { 10.0f, 0, 15.0f },
        { 14.9f, 50, 15.0f },
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(c.setting, AIDepthChargeGunner::DepthSettingFor(c.depth, c.r))
            << c.depth << " " << c.r;

    // Over many patterns a target at 40 m gets the 32 m setting seven
    // times in ten.
    SeedRandom(1234);
    // With draws of 0 to 99, 70 leave 32 m alone, 15 odd ones give 15 m, 11 even ones give 49 m
    // and 4 give 66 m. The sum below proves that no fifth setting turns up.
    std::map<float, int> seen;
    const int draws = 10000;
    for (int i = 0; i < draws; ++i)
        ++seen[AIDepthChargeGunner::RoundDepthSetting(40.0f)];
    EXPECT_NEAR(0.70, (double)seen[32.0f] / draws, 0.03);
    EXPECT_EQ(draws, seen[15.0f] + seen[32.0f] + seen[49.0f] + seen[66.0f]);
    ResetRandom();
}

TEST_F(DepthChargeGunnerTest, APlannedPatternDropsAndReportsWhenItIsOver)
{
    m_racks->m_nReady = 8;
    // Five charges at 40 m, asked for half a second apart at once.
    EXPECT_TRUE(m_gunner->PlanDrop(0.0f, 5, 0.5f, -40.0f));
    EXPECT_EQ(5, m_gunner->m_nCount);
    // PlanDrop raises short times to a minimum: the interval from 0.5 to 1 s here, and the delay
    // from 0 to 0.75 s below.
    EXPECT_FLOAT_EQ(1.0f, m_gunner->m_fInterval);
    EXPECT_NEAR(0.75f, m_gunner->m_DropTimer.Remaining(), 1e-3f);
    EXPECT_NEAR(5 * 1.0f * 1.25f + 0.75f + 1.0f, m_gunner->m_ReportTimer.Remaining(), 1e-3f);
    const float setting = m_gunner->m_fDepth;
    EXPECT_TRUE(setting == 15.0f || setting == 32.0f || setting == 49.0f || setting == 66.0f) << setting;

    // The drop falls due at 200.75, so the steps at 200.5 and 200.8 stand on either side of it.
    StepAt(200.5);
    EXPECT_TRUE(m_racks->m_drops.empty());
    StepAt(200.8);
    ASSERT_EQ(1u, m_racks->m_drops.size());
    EXPECT_EQ(5, m_racks->m_drops[0].count);
    EXPECT_FLOAT_EQ(1.0f, m_racks->m_drops[0].interval);
    EXPECT_FLOAT_EQ(setting, m_racks->m_fDepth);
    EXPECT_FLOAT_EQ(0.0f, m_racks->m_fThrow);
    // The report comes once the charges are down: 5 x 1 x 1.25 + 1 s.
    StepAt(200.8 + 7.2);
    // The drop sets the report timer anew at 200.8, so it ends at 208.05, between the steps at
    // 208.0 and 208.1.
    EXPECT_TRUE(m_ai->m_reports.empty());
    StepAt(200.8 + 7.3);
    ASSERT_EQ(1u, m_ai->m_reports.size());
    EXPECT_EQ((intptr_t)m_gunner, m_ai->m_reports[0]);
    StepAt(220.0);
    EXPECT_EQ(1u, m_ai->m_reports.size());
    EXPECT_EQ(1u, m_racks->m_drops.size());
}

TEST_F(DepthChargeGunnerTest, ThePatternIsCutToTheChargesReady)
{
    struct Case
    {
        const char* what;
        int32_t ready;
        bool canDrop;
        int32_t dropped;
        double reportAfter;
    };
    // The first row's plan sets the report 10 x 4 x 1.25 + 2 + 1 = 53 s off. Only three charges
    // go, so the timer is set again from the cut count, 16 s after the drop. A negative
    // reportAfter marks a row that does not wait for its report.
    const Case cases[] = {
        { "three of ten ready", 3, true, 3, 3 * 4.0 * 1.25 + 1.0 },
        { "none ready: report next step", 0, true, 0, 0.0 },
        { "director not ready: no drop", 6, false, 0, -1.0 },
    };
    double now = 300.0;
    for (const Case& c : cases) {
        m_world->SetNow(now);
        m_racks->m_nReady = c.ready;
        m_racks->m_bCanDrop = c.canDrop;
        m_racks->m_drops.clear();
        m_ai->m_reports.clear();
        ASSERT_TRUE(m_gunner->PlanDrop(2.0f, 10, 4.0f, 30.0f));
        StepAt(now + 2.0);
        EXPECT_EQ(c.dropped ? 1u : 0u, m_racks->m_drops.size()) << c.what;
        if (c.dropped) {
            EXPECT_EQ(c.dropped, m_racks->m_drops[0].count) << c.what;
        }
        EXPECT_TRUE(m_ai->m_reports.empty()) << c.what;
        if (c.reportAfter >= 0.0) {
            // With reportAfter at 0 this look would turn the clock back to before the drop step,
            // so that row skips it.
            if (c.reportAfter > 0.1) {
                StepAt(now + 2.0 + c.reportAfter - 0.1);
                EXPECT_TRUE(m_ai->m_reports.empty()) << c.what;
            }
            StepAt(now + 2.0 + c.reportAfter + 0.05);
            EXPECT_EQ(1u, m_ai->m_reports.size()) << c.what;
        } else {
            // Not retried until the next plan; the planned report still comes.
            StepAt(now + 10.0);
            EXPECT_TRUE(m_racks->m_drops.empty()) << c.what;
        }
        now += 200.0;
    }

    // No charges means no plan, and the timers stay as they were.
    m_world->SetNow(now);
    // Stopped by hand, since the last row's plan may have left them running and the checks below
    // must show only what PlanDrop does.
    m_gunner->m_DropTimer.Stop();
    m_gunner->m_ReportTimer.Stop();
    EXPECT_FALSE(m_gunner->PlanDrop(1.0f, 0, 4.0f, 30.0f));
    EXPECT_FALSE(m_gunner->m_DropTimer.IsRunning());
    EXPECT_FALSE(m_gunner->m_ReportTimer.IsRunning());
}

TEST_F(DepthChargeGunnerTest, ThrowersCastTheirChargesAndTakeTheTarget)
{
    TestChargeDirector* throwers = new TestChargeDirector(m_ship, 5);
    m_ship->AddSystem(throwers);
    AIDepthChargeGunner* gunner = NewGunner(throwers);
    gunner->SetThrower(true);
    m_battery.Add(gunner);
    SPlot* plot = new SPlot(m_ship);
    m_ship->AddSystem(plot);
    m_ship->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    SUnit* boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 2, "boat", 2);
    m_world->AddUnit(boat);
    SContact* contact = plot->AddContact(boat);

    gunner->m_uOfficerFlags |= OFFICER_FRESH_TARGET | 0x80000u;
    ASSERT_TRUE(gunner->SetTarget(contact, OFFICER_WEAPONS_FREE));
    EXPECT_EQ(6, m_ai->m_nChoice);
    // The flags set above are gone: SetTarget replaces the officer's flags with those given
    // instead of adding to them.
    EXPECT_EQ(OFFICER_WEAPONS_FREE, gunner->GetOfficerFlags());
    EXPECT_EQ(contact, throwers->GetTargetContact());
    ASSERT_TRUE(m_gunner->SetTarget(contact, OFFICER_WEAPONS_FREE));
    EXPECT_EQ(5, m_ai->m_nChoice);

    throwers->m_nReady = 2;
    // At 10 m the setting is 15 whatever the draw, so the check below needs no seeded random
    // numbers.
    ASSERT_TRUE(gunner->PlanDrop(1.0f, 2, 2.0f, 10.0f));
    m_world->SetNow(201.5);
    gunner->Update(0.5f);
    ASSERT_EQ(1u, throwers->m_drops.size());
    EXPECT_FLOAT_EQ(15.0f, throwers->m_fDepth);
    EXPECT_FLOAT_EQ(57.15f, throwers->m_fThrow);
    // The gunner lets go of the target; the director keeps it.
    EXPECT_EQ(nullptr, gunner->GetTarget());
    EXPECT_EQ(contact, throwers->GetTargetContact());

    // Without its ship's AI a gunner takes no target.
    AIDepthChargeGunner orphan;
    orphan.SetDirector(throwers);
    EXPECT_FALSE(orphan.SetTarget(contact, OFFICER_WEAPONS_FREE));
}

TEST_F(DepthChargeGunnerTest, StateBlockRoundTripsWithoutDroppingAgain)
{
    m_racks->m_nReady = 10;
    ASSERT_TRUE(m_gunner->PlanDrop(3.0f, 4, 2.0f, 70.0f));
    const Bytes pending = Save(*m_gunner);
    // The director officer's block, then four words.
    ASSERT_EQ(16u + 8u + 44u + 20u + 16u, pending.size());

    AIDepthChargeGunner* copy = NewGunner(m_racks);
    m_battery.Add(copy);
    ASSERT_TRUE(Load(*copy, pending));
    // Comparing whole blocks covers the base officer's part as well. No world time passes between
    // the two saves.
    EXPECT_EQ(pending, Save(*copy));
    EXPECT_EQ(4, copy->m_nCount);
    EXPECT_NEAR(3.0f, copy->m_DropTimer.Remaining(), 1e-3f);

    // Once the pattern is down and reported, a saved and reloaded gunner
    // neither drops nor reports again.
    StepAt(203.5);
    // The drop at 203.5 puts the report 4 x 2 x 1.25 + 1 = 11 s later, at 214.5.
    StepAt(215.0);
    ASSERT_EQ(1u, m_racks->m_drops.size());
    ASSERT_EQ(1u, m_ai->m_reports.size());
    const Bytes done = Save(*m_gunner);
    AIDepthChargeGunner* reloaded = NewGunner(m_racks);
    m_battery.Add(reloaded);
    ASSERT_TRUE(Load(*reloaded, done));
    m_world->SetNow(230.0);
    reloaded->Update(1.0f);
    EXPECT_EQ(1u, m_racks->m_drops.size());
    EXPECT_EQ(1u, m_ai->m_reports.size());

    Bytes bad = pending;
    const size_t depth = pending.size() - 16;
    // The setting is the first of the four words, high byte first. FF 80 with the two zero bytes
    // that follow makes negative infinity, which Load has to refuse.
    bad[depth] = 0xFF;
    bad[depth + 1] = 0x80;
    EXPECT_FALSE(Load(*reloaded, bad));
    // A pattern of less than no charges cannot be.
    Bytes negative = pending;
    // The count is the last word; FF in its high byte turns 4 into a negative number.
    negative[pending.size() - 4] = 0xFF;
    EXPECT_FALSE(Load(*reloaded, negative));
    EXPECT_FALSE(Load(*reloaded, Bytes(pending.begin(), pending.end() - 3)));
}
