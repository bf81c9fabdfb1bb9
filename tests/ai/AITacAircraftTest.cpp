#include "support/StateBlockFiles.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIAircraft.h"
#include "ai/AIBasicCmdr.h"
#include "ai/AIDecisions.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIPilot.h"
#include "ai/AITacAircraft.h"
#include "ai/AITacBasicVessel.h"
#include "engine/ProfileTestSupport.h"
#include "systems/SCommunication.h"
#include "systems/SManeuver.h"
#include "systems/SProjectile.h"
#include "systems/SPropulsion.h"
#include "systems/SWeapon.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The aircraft's group: it notes what its aircraft tell it, with the
// records they carry.
class NotingGroup : public AIBasicCmdr
{
public:
    struct Message
    {
        intptr_t sender;
        uint32_t id;
        intptr_t param;
    };
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        m_messages.push_back({ sender, id, param });
        if ((id == AIMSG_CONTACT_REPORT || id == AIMSG_RESOLVED_ENEMY) && param)
            m_reports.push_back(*reinterpret_cast<const AIAircraftContactReport*>(param));
        if (id == AIMSG_ASW_REQUEST && param)
            m_notes.push_back(*reinterpret_cast<const AIContactNote*>(param));
    }
    void OnNewContacts(AIDecisionRequest* request) override { m_requests.push_back(request->uComposition); }
    void OnDanger(AIDecisionRequest* request) override { m_requests.push_back(request->uComposition); }
    intptr_t OrderAttack(SContact* target) override
    {
        m_attacks.push_back(target);
        return m_nAttackAnswer;
    }
    bool Heard(uint32_t id, intptr_t sender) const
    {
        for (const Message& m : m_messages)
            if (m.id == id && m.sender == sender)
                return true;
        return false;
    }
    std::vector<Message> m_messages;
    std::vector<AIAircraftContactReport> m_reports;
    std::vector<AIContactNote> m_notes;
    std::vector<SContact*> m_attacks;
    // The composition of each decision request the group made.
    std::vector<uint32_t> m_requests;
    intptr_t m_nAttackAnswer = 1;
};

// The aircraft's torpedo battery as far as its commander uses it: the
// weapons ready and the engagement orders.
class RecordingBattery : public AITorpedoBattery
{
public:
    explicit RecordingBattery(std::vector<std::string>* log)
        : m_log(log)
    {
    }
    bool Engage(SContact* contact, int32_t scope, uint32_t flags, float closeRange) override
    {
        m_log->push_back("engage " + std::to_string(contact ? contact->GetUnit()->GetID() : 0) + " "
            + std::to_string(scope) + " " + std::to_string(flags) + " " + std::to_string((int)closeRange));
        return m_bTakes;
    }
    int32_t CountRounds() override { return m_nReady; }
    std::vector<std::string>* m_log;
    int32_t m_nReady = 1;
    bool m_bTakes = true;
};

class TacAircraftTest : public kvtest::WorldFixture
{
protected:
    static constexpr uint32_t SHORE = 0x1400000;

    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(100.0);
    }
    void TearDown() override
    {
        // The aircraft-type classes own the commander; here the test does.
        for (AITacAircraft* c : m_commanders) {
            if (c->m_pUnitAI && c->m_pUnitAI->m_pCmdr == c)
                c->m_pUnitAI->m_pCmdr = nullptr;
            delete c;
        }
        WorldFixture::TearDown();
    }

    // An aircraft of the given unit-AI class at 1000 m, crewed, under its
    // commander, below the noting group; its torpedo battery records.
    AITacAircraft* Aircraft(int32_t id, uint32_t aiClass, uint32_t crewFlags = 0)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_AIRCRAFT, id, "aircraft", 1);
        u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(0.0, 0.0, 1000.0));
        m_world->AddUnit(u);
        u->AddSystem(new SPlot(u));
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        u->AddSystem(new SPropulsion(1, u, 1));
        u->AddSystem(new SManFlightModel(u));
        u->AddSystem(new SCommunication(47, nullptr, u));
        AIAircraft* ai = new AIAircraft();
        ai->m_uClassCode = aiClass;
        AITacAircraft* tac = new AITacAircraft();
        m_commanders.push_back(tac);
        ai->m_pCmdr = tac;
        EXPECT_TRUE(ai->Initialize(u, crewFlags));
        u->SetAIObject(ai);
        delete ai->m_pTorpedoBattery;
        m_battery = new RecordingBattery(&m_log);
        ai->m_pTorpedoBattery = m_battery;
        tac->m_pCmdr = &m_group;
        AIOrderROE rules;
        tac->SetROE(&rules, false);
        return tac;
    }
    static AIPilot* Pilot(AITacAircraft* tac) { return tac->GetAircraft()->GetPilot(); }
    // A unit of that category and side that far north of the aircraft, in
    // its plot; its type and side are known, a shore battery only as such.
    SContact* Sight(AITacAircraft* tac, int32_t id, uint32_t category, uint32_t type, double range,
        int32_t side = 2, double height = 0.0)
    {
        const bool shore = category == SHORE;
        SUnit* u = MakeTestUnit(category, id, "seen", side);
        u->m_uType = type;
        SGeoPosition at(0.0, 0.0, height);
        at.Offset(0.0, range);
        u->GetPhysicsObject()->SetGeoPosition(at);
        m_world->AddUnit(u);
        SContact* c = tac->m_pUnit->GetPlot()->AddContact(u);
        c->m_estimate = at;
        c->m_fClassConfidence = shore ? -0.33f : 1.0f;
        c->m_uFlags |= CONTACT_RANGE | (shore ? 0u : (uint32_t)CONTACT_ALIGNMENT_KNOWN);
        return c;
    }
    void RunTo(AITacAircraft* tac, double t)
    {
        for (; m_now < t - 1e-9; m_now += 0.1) {
            m_world->SetNow(m_now + 0.1);
            tac->Update(0.1f);
        }
    }

    NotingGroup m_group;
    std::vector<AITacAircraft*> m_commanders;
    std::vector<std::string> m_log;
    RecordingBattery* m_battery = nullptr;
    std::vector<std::unique_ptr<SProjectile>> m_rounds;
    double m_now = 100.0;
};

} // namespace

// The group's attack orders become the pilot's runs on the contact of the
// unit id they name; an id the plot does not hold starts nothing.
TEST_F(TacAircraftTest, AttackOrdersBecomeThePilotsRuns)
{
    struct Case
    {
        uint32_t id;
        int32_t targetId;
        uint32_t kind;
    } cases[] = {
        { AIMSG_AIR_4092, 20, NAV_ATTACK_DIVE_APPROACH },
        { AIMSG_AIR_4095, 20, NAV_ATTACK_LEVEL },
        { AIMSG_AIR_4097, 20, NAV_ATTACK_STRAFE },
        { AIMSG_AIR_4099, 20, NAV_ATTACK_TORPEDO },
        { AIMSG_AIR_4092, 99, 0 },
        { AIMSG_AIR_4095, 0, 0 },
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        AITacAircraft* tac = Aircraft(id++, 44);
        SContact* ship = Sight(tac, 20, UNIT_CAT_SHIP, 0x40E000, 5000.0);
        tac->OnMessage((intptr_t)&m_group, c.id, c.targetId);
        AIPilot* pilot = Pilot(tac);
        EXPECT_EQ(c.kind, pilot->GetMode() & NAV_ATTACK_KIND) << c.id << " " << c.targetId;
        EXPECT_EQ(c.kind ? ship : nullptr, pilot->GetTarget()) << c.id;
        EXPECT_TRUE(m_group.m_messages.empty()) << c.id;
    }
}

// What the commander passes up, and with whose name: the lead's releases go
// up as they came (so the group can tell the lead's), reports as the
// commander's own.
TEST_F(TacAircraftTest, RepliesAndReportsGoUpToTheGroup)
{
    AITacAircraft* tac = Aircraft(1, 44);
    const intptr_t lead = 0x1234;
    struct Case
    {
        uint32_t id;
        intptr_t from;
        intptr_t expectedSender;
    } cases[] = {
        { AIMSG_AIR_4093, lead, lead },
        { AIMSG_AIR_4096, lead, lead },
        { AIMSG_AIR_4098, lead, lead },
        { AIMSG_AIR_4100, lead, lead },
        { AIMSG_AIR_4094, lead, (intptr_t)tac },
        { AIMSG_ASW_REQUEST, lead, (intptr_t)tac },
        { AIMSG_STEP_205, lead, (intptr_t)tac },
        { AIMSG_STOP_FIRING, lead, (intptr_t)tac },
        { AIMSG_STEP_206, lead, (intptr_t)tac },
        { AIEVT_MEMBER_LEFT, lead, (intptr_t)tac },
        { AIMSG_WAYPOINT_REACHED, lead, (intptr_t)tac },
    };
    // Every message carries the same record, which is passed on untouched.
    AIContactNote record = { { 1, 6, 20, 1, 1, 2 } };
    const intptr_t param = (intptr_t)&record;
    for (const Case& c : cases) {
        m_group.m_messages.clear();
        tac->OnMessage(c.from, c.id, param);
        ASSERT_EQ(1u, m_group.m_messages.size()) << c.id;
        EXPECT_EQ(c.id, m_group.m_messages[0].id);
        EXPECT_EQ(c.expectedSender, m_group.m_messages[0].sender) << c.id;
        EXPECT_EQ(param, m_group.m_messages[0].param) << c.id;
    }
}

// The bombing style of the group's order reaches the pilot's flags; high
// and low level bombing also change the group's composition.
TEST_F(TacAircraftTest, BombingStylesSetPilotFlagsAndTheGroupsComposition)
{
    struct Case
    {
        uint32_t id;
        uint32_t flag;
        uint32_t composition;
    } cases[] = {
        { AIMSG_NAV_MODE_BIT, PILOT_KAMIKAZE, 0xA0000012u },
        { AIMSG_AIR_4112, PILOT_BOMB_HIGH, 0xA0000014u },
        { AIMSG_AIR_4113, PILOT_BOMB_LOW, 0xA0000021u },
        { AIMSG_AIR_4114, PILOT_BOMB_DC, 0xA0000012u },
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        AITacAircraft* tac = Aircraft(id++, 44);
        m_group.m_uComposition = 0xA0000012u;
        AIPilot* pilot = Pilot(tac);
        pilot->m_uPilotFlags = 0;
        tac->OnMessage(0, c.id, 0);
        EXPECT_EQ(c.flag, pilot->GetPilotFlags()) << c.id;
        EXPECT_EQ(c.composition, m_group.m_uComposition) << c.id;
    }
    // The group asks its side's doctrine as what it has become.
    m_group.m_requests.clear();
    m_group.GetTacSit().AddContact(30, true, 3, TAC_FOF_UNKNOWN, false, 9000.0f);
    m_group.EvaluatePosture();
    EXPECT_EQ((std::vector<uint32_t> { 0xA0000012u }), m_group.m_requests);
    Aircraft(id++, 44)->OnMessage(0, AIMSG_AIR_4112, 0);
    m_group.EvaluatePosture();
    EXPECT_EQ((std::vector<uint32_t> { 0xA0000012u, 0xA0000014u }), m_group.m_requests);
}

// Helm orders go to the unit AI; a heading makes the aircraft independent.
// A released dive bomber with nowhere to go flies on. Without a pilot the
// commander does nothing at all.
TEST_F(TacAircraftTest, HelmOrdersReleasesAndAnAircraftWithoutPilot)
{
    AITacAircraft* tac = Aircraft(1, 44);
    AIPilot* pilot = Pilot(tac);
    tac->OnMessage(0, AIMSG_THROTTLE, AIScaled(0.5f));
    EXPECT_FLOAT_EQ(0.5f, pilot->GetOrderedThrottle());
    EXPECT_FALSE(tac->GetFlags() & 8u);
    tac->OnMessage(0, AIMSG_HEADING, AIScaled(1.0f));
    EXPECT_NEAR(1.0f, pilot->GetOrderedHeading(), 1e-3f);
    EXPECT_TRUE(tac->GetFlags() & 8u);

    EXPECT_FALSE(pilot->GetMode() & NAV_MOVING);
    tac->OnMessage(0, AIMSG_AIR_4094, 1);
    EXPECT_TRUE(pilot->GetMode() & NAV_MOVING);
    EXPECT_TRUE(m_group.Heard(AIMSG_AIR_4094, (intptr_t)tac));

    AIUnit* ai = tac->m_pUnitAI;
    AINavigator* saved = ai->m_pNavigator;
    ai->m_pNavigator = nullptr;
    m_group.m_messages.clear();
    for (uint32_t id : { AIMSG_AIR_4093, AIMSG_ASW_REQUEST, AIMSG_AIR_4112, AIMSG_WAYPOINT_REACHED })
        tac->OnMessage(0, id, 0);
    EXPECT_TRUE(m_group.m_messages.empty());
    EXPECT_NE(0xA0000014u, m_group.m_uComposition);
    ai->m_pNavigator = saved;
}

// A lost contact is forgotten as target, by the crew and in the tactical
// picture.
TEST_F(TacAircraftTest, ALostContactIsForgottenEverywhere)
{
    AITacAircraft* tac = Aircraft(1, 44);
    SContact* ship = Sight(tac, 20, UNIT_CAT_SHIP, 0x40E000, 5000.0);
    tac->GetTacSit().AddContactFor(ship, true, 5, TAC_FOF_ENEMY, 5000.0f);
    tac->OnMessage(0, AIMSG_AIR_4092, 20);
    ASSERT_TRUE(tac->SetTarget(ship));
    ASSERT_EQ(ship, tac->m_pTarget);
    ASSERT_EQ(ship, Pilot(tac)->GetTarget());
    tac->OnMessage(0, AIEVT_CONTACT_LOST, (intptr_t)ship);
    EXPECT_EQ(nullptr, tac->m_pTarget);
    EXPECT_EQ(nullptr, Pilot(tac)->GetTarget());
    EXPECT_EQ(nullptr, tac->GetTacSit().FindContact(20, false));
}

// A target is attacked by the run of the aircraft's class through its
// torpedo battery; the torpedo bomber needs a weapon ready and opens fire
// at 800 m; a fighter attacks nothing of its own accord.
TEST_F(TacAircraftTest, TheAircraftsClassPicksTheRunAndTheBatteryFires)
{
    struct Case
    {
        uint32_t aiClass;
        int32_t ready;
        uint32_t kind;
        const char* order;
    } cases[] = {
        { 44, 0, NAV_ATTACK_DIVE_APPROACH, "engage 20 0 16 -1" },
        { 45, 1, NAV_ATTACK_TORPEDO, "engage 20 0 16 800" },
        { 45, 0, 0, nullptr },
        { 46, 0, NAV_ATTACK_LEVEL, "engage 20 0 16 -1" },
        { 43, 1, 0, nullptr },
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        m_log.clear();
        AITacAircraft* tac = Aircraft(id++, c.aiClass);
        m_battery->m_nReady = c.ready;
        SContact* ship = Sight(tac, 20, UNIT_CAT_SHIP, 0x40E000, 5000.0);
        EXPECT_EQ(c.order != nullptr, tac->SetTarget(ship)) << c.aiClass << " " << c.ready;
        EXPECT_EQ(c.kind, Pilot(tac)->GetMode() & NAV_ATTACK_KIND) << c.aiClass;
        EXPECT_EQ(c.order ? std::vector<std::string> { c.order } : std::vector<std::string> {}, m_log);
        EXPECT_EQ(c.order ? ship : nullptr, tac->m_pTarget);
        EXPECT_EQ(c.order != nullptr, (tac->GetFlags() & 8u) != 0);
        // The aircraft reports no target of its own.
        EXPECT_EQ(nullptr, tac->GetTarget());
    }
}

// A refused fire order leaves the target unset; an aircraft with an
// attack list leaves the attack to its group and answers as the group
// does; out-of-action contacts are never targets.
TEST_F(TacAircraftTest, AttackListAircraftLeaveTheAttackToTheirGroup)
{
    AITacAircraft* tac = Aircraft(1, 44);
    SContact* ship = Sight(tac, 20, UNIT_CAT_SHIP, 0x40E000, 5000.0);
    m_battery->m_bTakes = false;
    EXPECT_FALSE(tac->SetTarget(ship));
    EXPECT_EQ(nullptr, tac->m_pTarget);

    AITacAircraft* listed = Aircraft(2, 44, 1);
    ASSERT_NE(nullptr, listed->m_pUnitAI->m_pAttackListOfficer);
    SContact* other = Sight(listed, 21, UNIT_CAT_SHIP, 0x40E000, 5000.0);
    m_log.clear();
    for (intptr_t answer : { 1, 0 }) {
        m_group.m_nAttackAnswer = answer;
        EXPECT_EQ(answer != 0, listed->SetTarget(other));
    }
    EXPECT_EQ((std::vector<SContact*> { other, other }), m_group.m_attacks);
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(0u, Pilot(listed)->GetMode() & NAV_ATTACK_KIND);

    other->m_uFlags |= 0x20000;
    EXPECT_FALSE(listed->SetTarget(other));
    EXPECT_EQ(2u, m_group.m_attacks.size());
}

// The second way to set a target: mode 0 is the plain one, modes 2 and 4
// fire the torpedo battery without a run of the pilot's; others refuse.
TEST_F(TacAircraftTest, TargetsByModeGoThroughTheTorpedoBattery)
{
    struct Case
    {
        intptr_t mode;
        bool takes, ok;
        uint32_t kind;
        size_t orders;
    } cases[] = {
        { 0, true, true, NAV_ATTACK_DIVE_APPROACH, 1 },
        { 2, true, true, 0, 1 },
        { 4, true, true, 0, 1 },
        { 4, false, false, 0, 1 },
        { 1, true, false, 0, 0 },
        { 3, true, false, 0, 0 },
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        m_log.clear();
        AITacAircraft* tac = Aircraft(id++, 44);
        m_battery->m_bTakes = c.takes;
        SContact* ship = Sight(tac, 20, UNIT_CAT_SHIP, 0x40E000, 5000.0);
        EXPECT_EQ(c.ok, tac->SetTarget2(ship, c.mode, 0)) << c.mode;
        EXPECT_EQ(c.kind, Pilot(tac)->GetMode() & NAV_ATTACK_KIND) << c.mode;
        EXPECT_EQ(c.orders, m_log.size()) << c.mode;
        EXPECT_EQ(c.ok ? ship : nullptr, tac->m_pTarget) << c.mode;
    }
}

// Every four seconds the commander goes over the plot: a shore battery
// becomes the target while it has none (ships are left to the group's
// orders), a new submarine goes to the group as an anti-submarine request
// (mode 1 submerged, 2 surfaced), what it saw reaches the group's picture
// and the alert rises.
TEST_F(TacAircraftTest, EveryFourSecondsTheCommanderScansThePlot)
{
    AITacAircraft* tac = Aircraft(1, 44);
    m_world->m_nFlags |= 0x10;
    SContact* ship = Sight(tac, 20, UNIT_CAT_SHIP, 0x40E000, 5000.0);
    SContact* battery = Sight(tac, 21, SHORE, 0x1401000, 6000.0);
    Sight(tac, 27, SHORE, 0x1401000, 6500.0);
    Sight(tac, 22, UNIT_CAT_SUBMARINE, 0x801000, 7000.0, 2, -30.0);
    Sight(tac, 23, UNIT_CAT_SUBMARINE, 0x801000, 8000.0, 2, 0.0);
    SContact* wreck = Sight(tac, 24, SHORE, 0x1401000, 4000.0);
    wreck->m_uFlags |= 0x20000;
    Sight(tac, 25, UNIT_CAT_SHIP, 0x40E000, 3000.0, 1);

    RunTo(tac, 103.9);
    EXPECT_EQ(nullptr, tac->m_pTarget);
    EXPECT_TRUE(m_group.m_notes.empty());
    RunTo(tac, 104.2);
    EXPECT_EQ(battery, tac->m_pTarget);
    EXPECT_EQ(NAV_ATTACK_DIVE_APPROACH, Pilot(tac)->GetMode() & NAV_ATTACK_KIND);
    EXPECT_EQ(battery, Pilot(tac)->GetTarget());
    EXPECT_EQ((std::vector<std::string> { "engage 21 0 16 -1" }), m_log);
    struct Note
    {
        int32_t id, light;
    } expected[] = { { 22, 1 }, { 23, 2 } };
    ASSERT_EQ(2u, m_group.m_notes.size());
    for (size_t i = 0; i < 2; ++i) {
        const int32_t* w = m_group.m_notes[i].aWords;
        EXPECT_EQ(1, w[0]);
        EXPECT_EQ(6, w[1]);
        EXPECT_EQ(expected[i].id, w[2]);
        EXPECT_EQ(1, w[3]);
        EXPECT_EQ(1, w[4]);
        EXPECT_EQ(expected[i].light, w[5]) << i;
    }
    for (int32_t id : { 20, 21, 22, 23, 27 })
        EXPECT_NE(nullptr, m_group.GetTacSit().FindContact(id, false)) << id;
    EXPECT_EQ(nullptr, tac->GetTacSit().FindContact(24, false));
    EXPECT_EQ(nullptr, tac->GetTacSit().FindContact(25, false));
    EXPECT_NE(ship, tac->m_pTarget);
    EXPECT_NE((uint32_t)ALERT_CALM, tac->GetAlertState());

    // The next look, four seconds on: the boats are no longer new and the
    // target is kept.
    RunTo(tac, 107.9);
    RunTo(tac, 108.2);
    EXPECT_EQ(2u, m_group.m_notes.size());
    EXPECT_EQ(battery, tac->m_pTarget);
    EXPECT_EQ(1u, m_log.size());
}

// A round the aircraft's guns fire at other aircraft.
class AirRound : public SProjectile
{
public:
    AirRound()
        : SProjectile(4, 1)
    {
    }
    bool CanEngage(uint32_t unitType) override { return unitType >= 0xC00000 && unitType <= 0xC06000; }
};

// Outside the war's own world, with full initiative, a hostile aircraft
// within reach of the guns joins the look's attack plan; the reach of guns
// that carry beyond 4 km counts at 60%. Unknown contacts are marked.
TEST_F(TacAircraftTest, HostileAircraftInReachJoinTheAttackPlan)
{
    struct Case
    {
        float reach;
        double range;
        bool wwii;
        uint32_t initiative;
        bool planned;
    } cases[] = {
        { 3000.0f, 2500.0, false, 1, true },
        { 3000.0f, 3500.0, false, 1, false },
        { 5000.0f, 3500.0, false, 1, false },
        { 5000.0f, 2900.0, false, 1, true },
        { 3000.0f, 2500.0, true, 1, false },
        { 3000.0f, 2500.0, false, 2, false },
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        m_now = 100.0;
        m_world->SetNow(100.0);
        m_world->m_nFlags = c.wwii ? (m_world->m_nFlags | 0x10) : (m_world->m_nFlags & ~0x10);
        AITacAircraft* tac = Aircraft(id++, 43);
        tac->SetROEInitiative(c.initiative);
        AirRound* round = new AirRound();
        m_rounds.emplace_back(round);
        round->m_aRange[1] = c.reach;
        SWeapon* guns = new SWeapon(31, tac->m_pUnit);
        guns->m_aGunStateCells.resize(1);
        guns->m_aGunStateCells[0].m_pLoaded = round;
        tac->m_pUnit->AddSystem(guns);
        SContact* fighter = Sight(tac, 50, UNIT_CAT_AIRCRAFT, 0xC01000, c.range, 2, 1000.0);
        SContact* stranger = Sight(tac, 51, SHORE, 0x1401000, 9000.0);
        RunTo(tac, 104.2);
        const AITacContact* record = tac->GetTacSit().FindContact(50, false);
        ASSERT_NE(nullptr, record);
        EXPECT_EQ(c.planned, (record->m_uFlags & 0x2u) != 0);
        EXPECT_EQ(!c.wwii, (stranger->m_uFlags & 0x1u) != 0);
        (void)fighter;
    }
}

// The scan needs rules of engagement; with initiative NONE the aircraft
// does not take targets of its own accord.
TEST_F(TacAircraftTest, NoTargetsWithoutInitiativeOrRules)
{
    AITacAircraft* held = Aircraft(1, 44);
    held->SetROEInitiative(3);
    EXPECT_FALSE(held->MayEngage());
    Sight(held, 20, SHORE, 0x1401000, 5000.0);
    RunTo(held, 104.2);
    EXPECT_EQ(nullptr, held->m_pTarget);
    EXPECT_NE(nullptr, held->GetTacSit().FindContact(20, false));

    m_now = 100.0;
    m_world->SetNow(100.0);
    AITacAircraft* free = Aircraft(2, 44);
    EXPECT_TRUE(free->MayEngage());
    SContact* ship = Sight(free, 21, UNIT_CAT_SHIP, 0x40E000, 5000.0);
    free->AICommander::SetTarget(ship);
    EXPECT_FALSE(free->MayEngage());
}

// What the aircraft sees goes to the group as a record; the trace line is
// written only with the trace option.
TEST_F(TacAircraftTest, SightingsReachTheGroupAndTheTraceOnlyWhenAsked)
{
    AITacAircraft* tac = Aircraft(1, 44);
    SContact* ship = Sight(tac, 20, UNIT_CAT_SHIP, 0x40E000, 5000.0);
    kvprofile::LogCapture log;
    tac->m_uOptions &= ~1u;
    tac->SeesContact(1, ship);
    tac->m_uOptions |= 1u;
    tac->SeesEnemy(ship);
    tac->SeesContact(0, nullptr);
    ASSERT_EQ(2u, m_group.m_reports.size());
    const uint32_t ids[] = { AIMSG_CONTACT_REPORT, AIMSG_RESOLVED_ENEMY };
    const uint8_t flags[] = { 1, 0 };
    for (size_t i = 0; i < 2; ++i) {
        const AIAircraftContactReport& r = m_group.m_reports[i];
        EXPECT_EQ(ids[i], m_group.m_messages[i].id);
        EXPECT_EQ(flags[i], r.byFlag);
        EXPECT_EQ(20, r.nUnitId);
        EXPECT_EQ(0, r.nZero);
        EXPECT_EQ(3, r.nKind);
        // 5 km north, 1 km below.
        EXPECT_NEAR(5099.0f, r.fRange, 10.0f);
        EXPECT_NEAR(0.0f, r.fBearing, 1e-3f);
    }
    const std::string text = log.Text();
    EXPECT_EQ(std::string::npos, text.find("aircraft sees contact"));
    EXPECT_NE(std::string::npos, text.find("aircraft sees enemy"));

    m_group.m_messages.clear();
    tac->BreakOff();
    ASSERT_EQ(1u, m_group.m_messages.size());
    EXPECT_EQ((uint32_t)AIMSG_BREAK_OFF, m_group.m_messages[0].id);
    EXPECT_EQ(0, m_group.m_messages[0].param);
}

// The group's moves are refused once the aircraft is independent; a
// direct waypoint becomes the pilot's move; an attack order is marked as
// an aircraft's.
TEST_F(TacAircraftTest, MovesAndAttackOrders)
{
    AITacAircraft* tac = Aircraft(1, 44);
    AIOrder waypoint;
    waypoint.m_eOrder = AI_ORDER_WAYPT;
    waypoint.m_uFlags = ORDER_WAYPOINT_MARK2;
    waypoint.m_nValue1 = AIScaled(0.01f);
    waypoint.m_nValue2 = AIScaled(0.01f);
    EXPECT_TRUE(tac->RequestMove(&waypoint));
    EXPECT_TRUE(Pilot(tac)->GetMode() & NAV_MOVING);
    EXPECT_EQ(CAPTAIN_ON_PATROL, tac->m_nActionState);
    EXPECT_TRUE(tac->GetFlags() & 8u);
    EXPECT_FALSE(tac->RequestMove(&waypoint));
    EXPECT_FALSE(tac->OnWayPt(nullptr));

    AIOrder attack;
    attack.m_eOrder = AI_ORDER_ATTACK;
    EXPECT_TRUE(tac->OnAttack(&attack));
    EXPECT_TRUE(attack.m_uFlags & 0x2000000u);
    EXPECT_FALSE(tac->ProcessStandingOrder(nullptr));
}

// The commander's block is the basic unit commander's: it reads back to
// the same bytes, and the scan timer of a copy starts at four seconds.
TEST_F(TacAircraftTest, StateBlockAndCopy)
{
    AITacAircraft* tac = Aircraft(1, 44);
    tac->m_nActionState = 4;
    tac->m_uComposition = 0x20000013u;
    kvtest::StateBlockFiles files;
    int size = 0;
    const std::vector<uint8_t> bytes = files.Save(*tac, &size);
    ASSERT_GT(size, 0);
    AITacAircraft loaded;
    bool failed = true;
    EXPECT_EQ(size, files.Load(loaded, bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_EQ(4, loaded.m_nActionState);
    EXPECT_EQ(bytes, files.Save(loaded));

    AITacAircraft copy(*tac);
    EXPECT_EQ(0x20000013u, copy.m_uComposition);
    EXPECT_NEAR(m_world->GetTime() + AITacAircraft::SCAN_PERIOD, copy.m_timer.GetDeadline(), 1e-3);
}
