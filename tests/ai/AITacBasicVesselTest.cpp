/*
 * Drives a captain AI through messages, direct calls and simulated time, and checks the orders
 * that come out at the navigator, the batteries and the group commander above. CaptainTest builds
 * the captain in two ways: Escort crews a full ship whose AI runs on the clock through RunTo,
 * while Recorded puts the captain over batteries that only log what they are told. Sight places
 * other units in the ship's plot, where the captain finds his targets. The captains are gathered
 * in one list and deleted in TearDown, after their vessels have been made to let go of them.
 */
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AIDepthChargeGunner.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOfficer.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrderFactory.h"
#include "ai/AITacBasicVessel.h"
#include "ai/AIVessel.h"
#include "systems/SAmmoStore.h"
#include "systems/SCommunication.h"
#include "systems/SManeuver.h"
#include "systems/SProjectile.h"
#include "systems/SPropulsion.h"
#include "systems/SWeapon2.h"
#include "systems/SWeaponDirector.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr float PI = 3.14159265f;

// A rack director with the charges the test puts in it.
class TestChargeDirector : public SWeaponDirector, public AIDepthChargeDirector
{
public:
    TestChargeDirector(SUnit* unit, int32_t number)
        : SWeaponDirector(41, unit, number)
    {
    }
    int32_t CountChargesReady() override { return m_nReady; }
    // The stock is the limit itself: with 10 ready, a drop of 10 is allowed and one of 11 is not.
    bool CanDrop(int32_t count) override { return count <= m_nReady; }
    void SetDepthSetting(float, float) override { }
    void DropCharges(int32_t count, float) override { m_nReady -= count; }
    int32_t m_nReady = 10;
};

// The group above the captain: it notes what the captain tells it.
class NotingGroupCmdr : public AIBasicCmdr
{
public:
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        // Every id is noted, whatever its parameter means, so a test can count messages that carry
        // no contact note.
        m_ids.push_back(id);
        // Only under this id is the parameter read as a pointer to an AIContactNote. The note is
        // copied by value, so a test can still read it after the sender's call has ended.
        if (id == AIMSG_ASW_REQUEST)
            m_notes.push_back(*reinterpret_cast<const AIContactNote*>(param));
    }
    std::vector<uint32_t> m_ids;
    std::vector<AIContactNote> m_notes;
};

// A battery that writes down the engagement orders it is given.
template <class Base> class Recording : public Base
{
public:
    // The log is borrowed, not owned. Batteries that share one log leave their orders in a single
    // list, which also shows the order in which the captain addressed them.
    Recording(std::vector<std::string>* log, const char* name)
        : m_log(log)
        , m_name(name)
    {
    }
    bool Engage(SContact* contact, int32_t scope, uint32_t flags, float closeRange) override
    {
        // One line per order: name, unit id or "none", scope, flags, and the close range cut to a
        // whole number. "main 9 0 16 -1" is the main battery sent against unit 9 with scope 0,
        // flags 16 and close range -1.
        m_log->push_back(m_name + " " + (contact ? std::to_string(contact->GetUnit()->GetID()) : "none") + " "
            + std::to_string(scope) + " " + std::to_string(flags) + " " + std::to_string((int)closeRange));
        // Base::Engage is not called, so no real engagement starts, and the captain always hears
        // that the order was accepted.
        return true;
    }
    std::vector<std::string>* m_log;
    std::string m_name;
};

class CaptainTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        // Must equal the starting value of m_now, from which RunTo counts its steps.
        m_world->SetNow(100.0);
        m_world->m_nFlags |= 0x10;
        m_ap.m_aRange[0] = 8000.0f;
        m_ap.m_fSpeed = 800.0f;
    }
    void TearDown() override
    {
        // The captains belong to the vessel-type classes, which the tests
        // stand in for.
        for (AITacBasicVessel* c : m_captains) {
            // The vessel must not keep a pointer to a captain about to be deleted, since the base
            // TearDown still runs after this loop. A captain whose m_pUnitAI was already cleared
            // is simply deleted.
            if (c->m_pUnitAI && c->m_pUnitAI->m_pCmdr == c)
                c->m_pUnitAI->m_pCmdr = nullptr;
            delete c;
        }
        WorldFixture::TearDown();
    }
    // An escort with a gun director and its guns, and depth-charge racks,
    // crewed by its vessel AI under the captain, below a group commander.
    SUnit* Escort()
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 1, "escort", 1);
        u->m_uType = 0x404000;
        u->GetPhysicsObject()->SetBoundingBox(-5, -4, -40, 5, 6, 40);
        // The escort sits at the origin from which Sight measures, so a contact's range there is
        // its distance from this ship.
        u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(0.0, 0.0, 0.0));
        m_world->AddUnit(u);
        u->AddSystem(new SPlot(u));
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        u->AddSystem(new SPropulsion(1, u, 1));
        u->AddSystem(new SManeuver(1, u));
        u->AddSystem(new SCommunication(47, nullptr, u));
        SWeaponDirector* d = new SWeaponDirector(43, u, 1);
        u->AddSystem(d);
        SWeapon2* gun = new SWeapon2(31, u);
        gun->m_nNumGuns = 2;
        gun->AttachToNode(nullptr);
        // The gun and the store are both given the address of the fixture's m_ap, which outlives
        // the ship's use of it.
        gun->AddAmmoInfo(&m_ap, 10);
        SAmmoStore* store = new SAmmoStore(44, u);
        store->AddCell(&m_ap, 1, 100);
        u->AddSystem(store);
        gun->SetAmmoStore(store);
        u->AddSystem(gun);
        d->AddWeapon(gun);
        u->AddSystem(new TestChargeDirector(u, 4));
        m_vessel = new AIVessel();
        m_captain = new AITacBasicVessel();
        m_captains.push_back(m_captain);
        m_vessel->m_pCmdr = m_captain;
        // Comes after all the systems are aboard and the captain is in place. Unlike Recorded,
        // nothing here sets the navigator or the batteries by hand; the tests read them from the
        // vessel afterwards.
        EXPECT_TRUE(m_vessel->Initialize(u, 0));
        u->SetAIObject(m_vessel);
        m_captain->m_pCmdr = &m_group;
        AIOrderROE rules;
        // Without rules a surface target is refused, as the battery test shows, so the escort
        // starts with a default set.
        m_captain->SetROE(&rules, false);
        return u;
    }
    // A unit of that side, category and type that far north, in the ship's
    // plot; confidence 1 knows its type, -0.33 only its category.
    SContact* Sight(SUnit* ship, int32_t id, uint32_t category, uint32_t type, double range, int32_t side = 2,
        float confidence = 1.0f, double height = 0.0)
    {
        SUnit* u = MakeTestUnit(category, id, "seen", side);
        u->m_uType = type;
        SGeoPosition at(0.0, 0.0, height);
        at.Offset(0.0, range);
        u->GetPhysicsObject()->SetGeoPosition(at);
        m_world->AddUnit(u);
        // The ship needs an SPlot before Sight is called, because the contact is made in that
        // plot.
        SContact* c = ship->GetPlot()->AddContact(u);
        // The estimate is the unit's true position, so ranges and bearings taken from the plot
        // carry no error.
        c->m_estimate = at;
        c->m_fClassConfidence = confidence;
        c->m_uFlags |= CONTACT_RANGE;
        // At the default confidence of 1 the contact's side counts as known; at -0.33 the flag
        // stays off.
        if (confidence > 0.5f)
            c->m_uFlags |= CONTACT_ALIGNMENT_KNOWN;
        return c;
    }
    void RunTo(double t)
    {
        // Advances in steps of 0.1 and sets the clock to the end of each step before the AI runs.
        // The small tolerance keeps rounding in the repeated sums from adding a step: from 100.0
        // to 101.5 gives 15 updates. m_now persists between calls, so a time already reached does
        // nothing. Only the escort's AI is updated, so Escort must have been called first.
        for (; m_now < t - 1e-9; m_now += 0.1) {
            m_world->SetNow(m_now + 0.1);
            m_vessel->GetUnit()->UpdateAI(0.1f);
        }
    }
    // A captain over batteries that note their orders, for the choice of
    // battery.
    AITacBasicVessel* Recorded(SUnit* u, bool main, bool secondary, bool torpedoes)
    {
        // Initialize is skipped on purpose here: the links between unit, vessel and captain are
        // set by hand, and only the batteries asked for are put in. The racks are always present.
        // m_vessel and m_captain are left alone, so RunTo does not drive this ship.
        AIVessel* vessel = new AIVessel();
        vessel->m_pUnit = u;
        if (main)
            vessel->m_pMainDirectors = new Recording<AIDirectorBattery>(&m_log, "main");
        if (secondary)
            vessel->m_pSecondaryDirectors = new Recording<AIDirectorBattery>(&m_log, "secondary");
        if (torpedoes)
            vessel->m_pTorpedoBattery = new Recording<AITorpedoBattery>(&m_log, "torpedoes");
        vessel->m_pDepthChargeRacks = new Recording<AIDirectorBattery>(&m_log, "racks");
        AITacBasicVessel* captain = new AITacBasicVessel();
        m_captains.push_back(captain);
        captain->m_pUnitAI = vessel;
        captain->m_pUnit = u;
        vessel->m_pCmdr = captain;
        u->SetAIObject(vessel);
        return captain;
    }

    NotingGroupCmdr m_group;
    AIVessel* m_vessel = nullptr;
    AITacBasicVessel* m_captain = nullptr;
    // Holds the captains from both Escort and Recorded; TearDown deletes whatever is listed here.
    std::vector<AITacBasicVessel*> m_captains;
    std::vector<std::string> m_log;
    SProjectile m_ap { 4, 1 };
    double m_now = 100.0;
};

} // namespace

// The captain's look round the plot every five seconds: a target of the
// kind it engages itself goes to the gun battery, ships and submarines are
// noted to the group, a ship close aboard goes on the navigator's collision
// watch, and the records reach the group's picture.
TEST_F(CaptainTest, EveryFiveSecondsTheCaptainScansThePlot)
{
    SUnit* ship = Escort();
    SContact* shore = Sight(ship, 20, 0x1400000, 0x1401000, 3000.0, 2, -0.33f);
    SContact* merchant = Sight(ship, 21, UNIT_CAT_SHIP, 0x40E000, 6000.0);
    SContact* boat = Sight(ship, 22, UNIT_CAT_SUBMARINE, 0x801000, 7000.0);
    SContact* friendClose = Sight(ship, 23, UNIT_CAT_SHIP, 0x40E000, 300.0, 1);
    // A contact with the ship's own id at range zero, to show that the captain leaves himself out
    // of his picture.
    Sight(ship, 1, UNIT_CAT_SHIP, 0x404000, 0.0, 1);
    (void)merchant;
    (void)boat;
    AINavigator* nav = m_vessel->GetNavigator();
    ASSERT_NE(nullptr, nav);

    // The clock started at 100, so the first look falls at about 105: nothing may have happened at
    // 104.8, and everything below must have by 105.2.
    RunTo(104.8);
    EXPECT_TRUE(m_group.m_notes.empty());
    EXPECT_EQ(nullptr, m_vessel->m_pMainDirectors->GetOfficer(0)->GetTarget());
    RunTo(105.2);
    // The target it engages itself.
    EXPECT_EQ(shore, m_vessel->m_pMainDirectors->GetOfficer(0)->GetTarget());
    EXPECT_EQ(shore, m_captain->GetTarget());
    // Notes to the group: the merchant (kind 5) and the new submarine.
    struct Note
    {
        int32_t kind, id, light;
    };
    const Note expected[] = { { 5, 21, 2 }, { 6, 22, 2 } };
    // Asserted, because the loop below indexes both notes.
    ASSERT_EQ(2u, m_group.m_notes.size());
    for (size_t i = 0; i < 2; ++i) {
        const int32_t* w = m_group.m_notes[i].aWords;
        EXPECT_EQ(1, w[0]);
        // Word 1 is the kind and word 2 the unit id. The notes arrive in the order the contacts
        // were sighted, 21 before 22.
        EXPECT_EQ(expected[i].kind, w[1]) << i;
        EXPECT_EQ(expected[i].id, w[2]) << i;
        EXPECT_EQ(1, w[3]);
        EXPECT_EQ(1, w[4]);
        EXPECT_EQ(expected[i].light, w[5]) << i;
    }
    // The friend close aboard is watched; the far contacts are not.
    EXPECT_GE(nav->m_Proximity.Find(friendClose), 0);
    EXPECT_LT(nav->m_Proximity.Find(merchant), 0);
    // The group's picture holds what the captain saw; its own unit is not
    // among them.
    for (int32_t id : { 20, 21, 22 })
        EXPECT_NE(nullptr, m_group.GetTacSit().FindContact(id, false)) << id;
    EXPECT_EQ(nullptr, m_captain->GetTacSit().FindContact(1, false));
    // The friend at 300 is on the collision watch but is not entered in the captain's own picture.
    EXPECT_EQ(nullptr, m_captain->GetTacSit().FindContact(23, false));
    // Enemies and friends in sight: the captain is on alert.
    EXPECT_NE((uint32_t)ALERT_CALM, m_captain->GetAlertState());

    // Nothing more until the next look, five seconds on; the submarine is
    // no longer new then, the merchant is noted again.
    RunTo(109.9);
    EXPECT_EQ(2u, m_group.m_notes.size());
    RunTo(110.3);
    ASSERT_EQ(3u, m_group.m_notes.size());
    EXPECT_EQ(21, m_group.m_notes[2].aWords[2]);
}

// The battery chosen gets the contact with flags 16, and the other batteries present are then told
// "none" with flags 1. Scope is 2 under engagement 2 and 0 in the other accepted cases. Torpedoes
// lead under engagement 2 and the guns under 1 and 3, with the secondary battery stepping in where
// the first choice is missing. A submerged target goes to the racks alone, and the rest hear
// nothing.
TEST_F(CaptainTest, TheRulesOfEngagementPickTheBattery)
{
    struct Case
    {
        const char* name;
        uint32_t engagement;
        bool main, secondary, torpedoes;
        uint32_t category;
        double height;
        std::vector<std::string> expected;
        bool taken;
    };
    const Case cases[] = {
        { "unlimited", 1, true, true, true, UNIT_CAT_SHIP, 0.0,
            { "main 9 0 16 -1", "secondary none 0 1 -1", "torpedoes none 0 1 -1" }, true },
        { "limited without main guns", 3, false, true, true, UNIT_CAT_SHIP, 0.0,
            { "secondary 9 0 16 -1", "torpedoes none 0 1 -1" }, true },
        { "stealthy", 2, true, true, true, UNIT_CAT_SHIP, 0.0,
            { "torpedoes 9 2 16 -1", "secondary none 2 1 -1", "main none 2 1 -1" }, true },
        { "stealthy without torpedoes", 2, true, true, false, UNIT_CAT_SHIP, 0.0,
            { "secondary 9 2 16 -1", "main none 2 1 -1" }, true },
        { "submerged", 1, true, true, true, UNIT_CAT_SUBMARINE, -40.0, { "racks 9 0 16 -1" }, true },
        { "unknown engagement", 7, true, true, true, UNIT_CAT_SHIP, 0.0, {}, false },
    };
    for (const Case& c : cases) {
        m_log.clear();
        SUnit* ship = MakeTestUnit(UNIT_CAT_SHIP, 1, "escort", 1);
        ship->AddSystem(new SPlot(ship));
        ship->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        m_world->AddUnit(ship);
        AITacBasicVessel* captain = Recorded(ship, c.main, c.secondary, c.torpedoes);
        SContact* target = Sight(ship, 9, c.category, c.category | 0x1000, 4000.0, 2, 1.0f, c.height);
        // Without rules a surface target is refused.
        if (c.height == 0.0) {
            // The log is not cleared after this attempt, so the comparison below also proves that
            // a refused target sends no order to any battery.
            EXPECT_FALSE(captain->SetTarget(target)) << c.name;
        }
        AIOrderROE rules;
        rules.m_uEngagement = c.engagement;
        captain->SetROE(&rules, false);
        // Written once more on the order the captain himself reads back, so that each case runs
        // under exactly its own number.
        captain->GetROEOrder()->m_uEngagement = c.engagement;
        EXPECT_EQ(c.taken, captain->SetTarget(target)) << c.name;
        EXPECT_EQ(c.expected, m_log) << c.name;
        // A refusal leaves no target behind: engagement 7 ends with an empty log and a null
        // target.
        EXPECT_EQ(c.taken ? target : nullptr, captain->GetTarget()) << c.name;
        if (c.height < 0.0) {
            EXPECT_TRUE(captain->GetFlags() & 8u) << c.name;
        }
        // This captain is deleted only in TearDown, long after his ship is destroyed. Both links
        // are cut first, so neither side is left pointing at the other and TearDown skips the
        // vessel.
        captain->m_pUnitAI->m_pCmdr = nullptr;
        captain->m_pUnitAI = nullptr;
        // The contact lives in the ship's plot, so its unit is fetched before the ship goes. Both
        // units are destroyed because the next case uses ids 1 and 9 again.
        SUnit* seen = target->GetUnit();
        m_world->DestroyUnit(ship);
        m_world->DestroyUnit(seen);
    }
}

// The argument of HoldFire selects batteries by value, not by bits: 1 releases all four and lowers
// the captain's freedom to fire, while 3 releases the secondary battery alone.
TEST_F(CaptainTest, HoldingFireDropsTheTargetsAndTheInitiative)
{
    SUnit* ship = MakeTestUnit(UNIT_CAT_SHIP, 1, "escort", 1);
    m_world->AddUnit(ship);
    AITacBasicVessel* captain = Recorded(ship, true, true, true);
    AIOrderROE rules;
    captain->SetROE(&rules, false);
    EXPECT_TRUE(captain->WeaponsAllowed(false));
    captain->HoldFire(1);
    EXPECT_EQ(3u, captain->GetROEOrder()->m_uInitiative);
    EXPECT_FALSE(captain->WeaponsAllowed(true));
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::vector<std::string> { "main none 0 1 -1", "secondary none 0 1 -1",
                  "torpedoes none 0 1 -1", "racks none 0 1 -1" }),
        m_log);
    m_log.clear();
    captain->HoldFire(3);
    EXPECT_EQ((std::vector<std::string> { "secondary none 0 1 -1" }), m_log);
}

// Of the states tried, only CAPTAIN_ON_PATROL passes the report up. Investigating and evading hold
// it back and stay as they are; 17, which is none of these, holds it back too and returns the
// captain to patrol.
TEST_F(CaptainTest, ContactReportsReachTheGroupOnlyOnPatrol)
{
    Escort();
    struct Case
    {
        int32_t state;
        bool passed;
        int32_t after;
    };
    const Case cases[] = { { CAPTAIN_ON_PATROL, true, CAPTAIN_ON_PATROL },
        { CAPTAIN_INVESTIGATING, false, CAPTAIN_INVESTIGATING }, { CAPTAIN_EVADE, false, CAPTAIN_EVADE },
        { 17, false, CAPTAIN_ON_PATROL } };
    int32_t report = 5;
    for (const Case& c : cases) {
        // Cleared for each case, so the count is either one message or none.
        m_group.m_ids.clear();
        m_captain->m_nActionState = c.state;
        m_captain->HandleGroupEvent(AIMSG_CONTACT_REPORT, (intptr_t)&report, 0);
        EXPECT_EQ(c.passed ? 1u : 0u, m_group.m_ids.size()) << c.state;
        EXPECT_EQ(c.after, m_captain->m_nActionState) << c.state;
    }
}

TEST_F(CaptainTest, ATurnAwayTurnsOnceAndPanicsOnlyForItsDuration)
{
    Escort();
    AINavigator* nav = m_vessel->GetNavigator();
    // Given at 100 with a delay of 2 and a duration of 10, so panic should hold from about 102 to
    // 112. The checks at 101.5, 102.5, 111.5 and 113 stand on either side of those two moments.
    ASSERT_TRUE(m_captain->AddTurnAwayOrder(0.5f, 2.0f, 10.0f, true));
    // While the first turn is pending, a second is refused rather than queued.
    EXPECT_FALSE(m_captain->AddTurnAwayOrder(0.5f, 2.0f, 10.0f, true));
    RunTo(101.5);
    EXPECT_FALSE(nav->GetMode() & NAV_PANIC);
    RunTo(102.5);
    EXPECT_TRUE(nav->GetMode() & NAV_PANIC);
    RunTo(111.5);
    EXPECT_TRUE(nav->GetMode() & NAV_PANIC);
    RunTo(113.0);
    EXPECT_FALSE(nav->GetMode() & NAV_PANIC);
    // Done and gone: another may be given.
    RunTo(113.5);
    EXPECT_TRUE(m_captain->AddTurnAwayOrder(0.5f, 2.0f, 10.0f, false));
}

TEST_F(CaptainTest, ALandingCraftShuttlesItsLoadsToTheBeach)
{
    SUnit* ship = Escort();
    SContact* depot = Sight(ship, 30, UNIT_CAT_SHIP, 0x40D000, 5000.0, 1);
    (void)depot;
    AINavigator* nav = m_vessel->GetNavigator();
    // Depot unit 30, 20 seconds to unload, and 2 loads to fetch.
    AILandingRecord record = { 30, 20, 2 };
    m_captain->OnMessage(0, AIMSG_ARM_STOP, (intptr_t)&record);
    EXPECT_EQ(CAPTAIN_DO_LANDING, m_captain->m_nActionState);
    EXPECT_EQ(LANDING_RUN_IN, m_captain->m_nSubActionState);
    EXPECT_TRUE(m_captain->GetFlags() & 8u);

    // Each trip is a cycle of four states. Grounding starts the unloading, 20 seconds later the
    // craft backs off at throttle -0.9, 30 seconds after that it pursues the depot with a range
    // trigger of 200, and message 205 sends it in again.
    for (int trip = 0; trip < 2; ++trip) {
        m_captain->OnMessage(0, AIEVT_AGROUND, 0);
        EXPECT_EQ(LANDING_UNLOADING, m_captain->m_nSubActionState) << trip;
        RunTo(m_now + 20.5);
        EXPECT_EQ(LANDING_BACKING_OFF, m_captain->m_nSubActionState) << trip;
        EXPECT_FLOAT_EQ(-0.9f, nav->GetOrderedThrottle());
        RunTo(m_now + 30.5);
        EXPECT_EQ(LANDING_FETCHING, m_captain->m_nSubActionState) << trip;
        EXPECT_TRUE(nav->GetMode() & NAV_ATTACK_PURSUIT);
        EXPECT_EQ(200, nav->GetRangeTrigger());
        m_captain->OnMessage(0, AIMSG_STEP_205, 0);
        EXPECT_EQ(LANDING_RUN_IN, m_captain->m_nSubActionState) << trip;
        // A load is used up when the craft leaves the depot: after the first trip 1 remains, after
        // the second 0.
        EXPECT_EQ(1 - trip, m_captain->m_nLandingLoads);
    }
    // The loads are spent: the craft stays at the depot.
    m_captain->OnMessage(0, AIEVT_AGROUND, 0);
    // Covers the 20 seconds of unloading and the 30 of backing off in one run, with a second to
    // spare.
    RunTo(m_now + 51.0);
    m_captain->OnMessage(0, AIMSG_STEP_205, 0);
    EXPECT_EQ(LANDING_FETCHING, m_captain->m_nSubActionState);
    // The same message with a null record ends the landing and removes its standing order.
    m_captain->OnMessage(0, AIMSG_ARM_STOP, 0);
    EXPECT_FALSE(m_captain->GetFlags() & 8u);
    EXPECT_EQ(nullptr, m_captain->GetOrders().FindStanding(AI_ORDER_LAND));
}

// Class comes before range, and a target of the right class is kept. The transport at 8000
// displaces the screen at 3000, but a second transport at 6000 does not displace the first.
TEST_F(CaptainTest, TheTargetIsTheNearestOfTheClassTheRulesAskFor)
{
    SUnit* ship = MakeTestUnit(UNIT_CAT_SHIP, 1, "escort", 1);
    ship->AddSystem(new SPlot(ship));
    ship->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    m_world->AddUnit(ship);
    AITacBasicVessel* captain = Recorded(ship, true, true, true);
    AIOrderROE rules;
    rules.m_uTargetClass = 3;
    captain->SetROE(&rules, false);
    // Only screens in sight: the nearest screen.
    Sight(ship, 20, UNIT_CAT_SHIP, 0x404000, 5000.0);
    SContact* near = Sight(ship, 21, UNIT_CAT_SHIP, 0x405000, 3000.0);
    captain->RankContacts();
    EXPECT_EQ(near, captain->GetTarget());
    // A transport appears: the captain turns to it, and keeps it.
    SContact* transport = Sight(ship, 22, UNIT_CAT_SHIP, 0x40D000, 8000.0);
    captain->RankContacts();
    EXPECT_EQ(transport, captain->GetTarget());
    Sight(ship, 23, UNIT_CAT_SHIP, 0x40D000, 6000.0);
    captain->RankContacts();
    EXPECT_EQ(transport, captain->GetTarget());
}

TEST_F(CaptainTest, SpeedOrdersBecomeThrottleAndSpeedMessages)
{
    Escort();
    AINavigator* nav = m_vessel->GetNavigator();
    struct Case
    {
        int32_t mode;
        intptr_t value;
        float throttle;
    };
    // Mode 1 takes its telegraph step from the value, here 4. Modes 3 and 4 are given 0 and still
    // come out at step 2.
    const Case cases[] = { { 1, 4, SPropulsion::TelegraphToThrottle(4) },
        { 3, 0, SPropulsion::TelegraphToThrottle(2) }, { 4, 0, SPropulsion::TelegraphToThrottle(2) } };
    for (const Case& c : cases) {
        AIOrder o;
        o.m_eOrder = AI_ORDER_SPEED;
        o.m_nValue1 = c.mode;
        o.m_nValue2 = c.value;
        EXPECT_TRUE(m_captain->OnSpeed(&o));
        EXPECT_NEAR(c.throttle, nav->GetOrderedThrottle(), 1e-3f) << c.mode;
    }
    // A captain with no vessel has nobody to pass the speed to, so the order is refused.
    AITacBasicVessel unbound;
    AIOrder o;
    EXPECT_FALSE(unbound.OnSpeed(&o));
}

TEST_F(CaptainTest, DoctrineCoursesAreSteeredOffTheContactsBearing)
{
    SUnit* ship = Escort();
    // The contact lies due east.
    SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 9, "seen", 2);
    SGeoPosition at(0.0, 0.0, 0.0);
    // Placed by hand because Sight puts units only to the north, where a bearing of zero would
    // hide an error in the sums.
    at.Offset(PI / 2.0, 4000.0);
    u->GetPhysicsObject()->SetGeoPosition(at);
    m_world->AddUnit(u);
    ship->GetPlot()->AddContact(u)->m_estimate = at;
    AINavigator* nav = m_vessel->GetNavigator();
    struct Case
    {
        int32_t course;
        float heading;
    };
    const float b = PI / 2.0f;
    // Headings are offsets from the bearing b of 90 degrees: 1 and 2 steer 10 degrees to either
    // side, giving 100 and 80; 3 and 4 steer 90 degrees to either side, giving 180 and 0; 5 steers
    // straight at the contact and 6 directly away, at 270.
    const Case cases[] = { { 1, b + 0.17453295f }, { 2, b - 0.17453295f }, { 3, PI }, { 4, 0.0f }, { 5, b },
        { 6, 3.0f * b }, { 8, b }, { 0x7F000005, b } };
    for (const Case& c : cases) {
        AIDoctrineActionRecord record = {};
        record.target.nTargetId = 9;
        record.nActionKind = 1;
        record.nParam1 = c.course;
        m_captain->OnMessage(0, AIMSG_DOCTRINE_ACTION, (intptr_t)&record);
        EXPECT_NEAR(c.heading, nav->GetOrderedHeading(), 1e-3f) << c.course;
        // A course goes to the navigator at once and leaves no step in the main orders.
        EXPECT_TRUE(m_captain->GetOrders().m_main.m_pHead == nullptr) << c.course;
    }
    // Any other action waits in the orders as a doctrine step.
    AIDoctrineActionRecord other = {};
    other.nActionKind = 4;
    other.target.nTargetId = 9;
    m_captain->OnMessage(0, AIMSG_DOCTRINE_ACTION, (intptr_t)&other);
    AIOrder* step = m_captain->GetOrders().m_main.m_pHead;
    ASSERT_NE(nullptr, step);
    EXPECT_EQ(AI_ORDER_DOCTRINE_ACTION, step->m_eOrder);
    // The step's first value is a pointer to a doctrine record, not the action number.
    EXPECT_EQ(4, reinterpret_cast<const AIDoctrineActionRecord*>(step->m_nValue1)->nActionKind);
    // A course off a contact the plot lacks is refused.
    AIDoctrineActionRecord unknown = {};
    unknown.target.nTargetId = 77;
    unknown.nActionKind = 1;
    unknown.nParam1 = 5;
    // Called directly, because OnMessage returns nothing that would show the refusal.
    EXPECT_FALSE(m_captain->OnDoctrineRecord(reinterpret_cast<const int32_t*>(&unknown)));
}

TEST_F(CaptainTest, TwoPointPatrolsAndIlluminationRounds)
{
    Escort();
    // The first two numbers are the first coordinate of each point and the next two the second, so
    // the points are (-20, 47) and (-19.5, 47.5).
    AITwoPointPatrol patrol = { -20.0f, -19.5f, 47.0f, 47.5f, 30.0f };
    // A step already waiting, to show that the patrol replaces the main orders instead of adding
    // to them.
    m_captain->GetOrders().m_main.AppendStep(NewTelegraphOrder(2));
    m_captain->OnMessage(0, AIMSG_PATROL_BETWEEN, (intptr_t)&patrol);
    std::vector<uint32_t> kinds;
    for (AIOrder* s = m_captain->GetOrders().m_main.m_pHead; s; s = s->m_pNext)
        kinds.push_back(s->m_eOrder);
    ASSERT_EQ((std::vector<uint32_t> { AI_ORDER_WAYPT, AI_ORDER_WAYPT, AI_ORDER_LOOP_PATROL }), kinds);
    AIOrder* first = m_captain->GetOrders().m_main.m_pHead;
    EXPECT_FLOAT_EQ(-20.0f, first->GetFloat1());
    EXPECT_FLOAT_EQ(47.0f, first->GetFloat2());
    EXPECT_FLOAT_EQ(-19.5f, first->m_pNext->GetFloat1());
    EXPECT_FLOAT_EQ(47.5f, first->m_pNext->GetFloat2());
    EXPECT_TRUE(first->m_uFlags & ORDER_WAYPOINT_MARK2);
    // The waypoint's radius of 300 is stored squared, as 90000.
    EXPECT_FLOAT_EQ(300.0f * 300.0f, first->GetFloat3());

    // Two star shells a minute apart after ten seconds.
    ASSERT_TRUE(m_captain->AddIlluminationOrder(60, 10.0f, 2));
    AIOrder* shells = m_captain->GetOrders().FindStanding(CAPTAIN_ORDER_ILLUMINATION);
    ASSERT_NE(nullptr, shells);
    RunTo(110.5);
    EXPECT_EQ(1, (int32_t)shells->m_nValue2);
    // The first round goes at about 110 and the next is due 60 seconds later. The tolerance allows
    // for firing on a 0.1 second step.
    EXPECT_NEAR(170.0f, shells->m_fTimeLimit, 0.15f);
    RunTo(171.0);
    EXPECT_EQ(0, (int32_t)shells->m_nValue2);
    // With no rounds left the time limit is set to -1, and no further round is scheduled.
    EXPECT_FLOAT_EQ(-1.0f, shells->m_fTimeLimit);
}

TEST_F(CaptainTest, AShadowedContactIsKeptAbeamAtNineKilometres)
{
    SUnit* ship = Escort();
    SUnit* shadowed = MakeTestUnit(UNIT_CAT_SHIP, 40, "shadowed", 2);
    SGeoPosition at(0.0, 0.0, 0.0);
    at.Offset(0.0, 20000.0);
    shadowed->GetPhysicsObject()->SetGeoPosition(at);
    m_world->AddUnit(shadowed);
    // The contact must be absent beforehand, or the later check would not show that the order
    // added it.
    ASSERT_EQ(nullptr, ship->GetPlot()->FindContactByUnitId(40, 0));
    AIContactSnapshot* snapshot = (AIContactSnapshot*)std::calloc(1, sizeof(AIContactSnapshot));
    snapshot->nTargetId = 40;
    AIOrder o;
    o.m_eOrder = 213;
    o.m_nValue1 = (intptr_t)snapshot;
    // Hands the snapshot to the order, so the test does not free it itself; DeleteTree at the end
    // disposes of it.
    o.m_uFlags |= ORDER_OWNS_VALUE1;
    ASSERT_TRUE(m_captain->OnKind213(&o));
    // The group's word puts it in the plot.
    EXPECT_NE(nullptr, ship->GetPlot()->FindContactByUnitId(40, 0));
    const AIStationOrder& station = m_vessel->GetNavigator()->m_StationOrder;
    // The station is set on the guide's beam at 9000, although the contact is 20000 away when the
    // order comes.
    EXPECT_EQ(40, station.m_nGuideId);
    EXPECT_FLOAT_EQ(9000.0f, station.m_fRange);
    EXPECT_FLOAT_EQ(PI / 2.0f, station.m_fBearing);
    o.DeleteTree();
}
