#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AIDecisions.h"
#include "ai/AIMessages.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrderFactory.h"
#include "ai/AISubmarine.h"
#include "ai/AISubmarineNavigator.h"
#include "ai/AITacSubmarine.h"
#include "engine/PClock.h"
#include "systems/SManeuver.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SPlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The group above the boat: it notes what the captain hands it.
class NotingGroup : public AIBasicCmdr
{
public:
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        m_ids.push_back(id);
        if (id == AIMSG_SUB_RECORD)
            m_events.push_back(*reinterpret_cast<const AISubmarineEvent*>(param));
    }
    std::vector<uint32_t> m_ids;
    std::vector<AISubmarineEvent> m_events;
};

// A submarine captain whose doctrine questions are written down and never
// answered.
class AskingCaptain : public AITacSubmarine
{
public:
    bool AskDecision(AIDecisionRequest* request, AIDecisionResult*) override
    {
        m_asked.push_back(*request);
        return false;
    }
    std::vector<AIDecisionRequest> m_asked;
};

// A battery that writes down the targets it is given.
template <class Base> class Recording : public Base
{
public:
    Recording(std::vector<std::string>* log, const char* name)
        : m_log(log)
        , m_name(name)
    {
    }
    bool Engage(SContact* contact, int32_t, uint32_t, float) override
    {
        if (contact)
            m_log->push_back(m_name);
        return true;
    }
    std::vector<std::string>* m_log;
    std::string m_name;
};

class SubmarineCaptainTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        ResetRandom();
        m_world->SetNow(100.0);
        m_world->m_nFlags |= 0x10;
    }
    void TearDown() override
    {
        for (SUnit* u : m_boats)
            u->SetAIObject(nullptr);
        WorldFixture::TearDown();
    }
    // A boat in that much water at that depth, with charged batteries, a
    // plant, planes and its plot, crewed by its unit AI under the group.
    SUnit* Boat(float water, float depth, AISubmarine* ai)
    {
        SUnit* u = new SUnit(UNIT_CAT_SUBMARINE, 1 + (int32_t)m_boats.size(), "boat", "boat");
        SObjectSubmarine* hull = new SObjectSubmarine(u, "hull");
        u->SetPhysicsObject(hull);
        u->SetSide(1);
        u->m_nCrewComplement = u->m_nCrew = 50;
        hull->m_fMinSubmergedDepth = 15.0f;
        hull->m_fCrushDepth = 200.0f;
        hull->m_fPeriscopeDepth = 25.0f;
        hull->SetGeoPosition(SGeoPosition(0.0, 0.0, -depth));
        hull->SetGroundElevation(-water);
        if (depth > 0.0f)
            hull->ClearFlags(OBJ_FLAG_SURFACED);
        m_world->AddUnit(u);
        u->AddSystem(new SPlot(u));
        u->SetControlFlags(UNIT_CTRL_OWN_PLOT);
        SPropSeaDieselElec* plant = new SPropSeaDieselElec(u, 2);
        u->AddSystem(plant);
        for (int bank = 0; bank < 2; ++bank) {
            SPropFuelStore* cells = new SPropFuelStore(FUEL_KIND_BATTERY, 100.0f, u);
            cells->m_fLevel = 100.0f;
            u->AddSystem(cells);
            plant->m_pBatteries[bank] = cells;
        }
        u->AddSystem(new SManeuver(1, u));
        EXPECT_TRUE(ai->Initialize(u, 0));
        u->SetAIObject(ai);
        ai->m_pCmdr->m_pCmdr = &m_group;
        m_boats.push_back(u);
        return u;
    }
    // An escort of the other side that far north of the boat.
    SContact* Escort(SUnit* boat, double range)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, 100 + (int32_t)m_boats.size(), "escort", 2);
        u->m_uType = 0x404000;
        SGeoPosition at(0.0, 0.0, 0.0);
        at.Offset(0.0, range);
        u->GetPhysicsObject()->SetGeoPosition(at);
        m_world->AddUnit(u);
        SContact* c = boat->GetPlot()->AddContact(u);
        c->m_estimate = at;
        c->m_fClassConfidence = 1.0f;
        c->m_uFlags |= CONTACT_RANGE | CONTACT_ALIGNMENT_KNOWN;
        return c;
    }
    static AITacSubmarine* Captain(AISubmarine& ai) { return static_cast<AITacSubmarine*>(ai.m_pCmdr); }
    static AISubmarineNavigator* Nav(AISubmarine& ai)
    {
        return static_cast<AISubmarineNavigator*>(ai.GetNavigator());
    }

    NotingGroup m_group;
    std::vector<SUnit*> m_boats;
};

TEST_F(SubmarineCaptainTest, EvasionDepthBands)
{
    struct Case
    {
        float water;
        int32_t mode;
        float depth;
    } cases[] = {
        // 40 m of water: 40 - 6.5 - 15 = 18.5 m of band.
        { 40.0f, 0, 16.85f },
        { 40.0f, 1, 20.55f },
        { 40.0f, 2, 27.95f },
        { 40.0f, 5, 31.65f },
        // Periscope depth: half way between the minimum and the periscope's.
        { 40.0f, 3, 20.0f },
        { 40.0f, 6, 0.0f },
        { 40.0f, -1, 0.0f },
        // Too shallow to dive.
        { 21.0f, 0, 0.0f },
        { 21.0f, 3, 0.0f },
        // Just deep enough: a band of nothing.
        { 21.5f, 2, 15.0f },
        // Deep water: the band stops at the crush depth.
        { 3000.0f, 2, 155.0f },
        { 3000.0f, 5, 195.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.water) + " m, mode " + std::to_string(c.mode));
        AISubmarine ai;
        Boat(c.water, 0.0f, &ai);
        EXPECT_NEAR(Captain(ai)->EvasionDepth(c.mode), c.depth, 1e-3f);
    }
    // A random band is one of the first three.
    AISubmarine ai;
    Boat(40.0f, 0.0f, &ai);
    for (int i = 0; i < 20; ++i) {
        const float d = Captain(ai)->EvasionDepth(AITacSubmarine::EVADE_RANDOM);
        EXPECT_TRUE(
            std::abs(d - 16.85f) < 1e-3f || std::abs(d - 20.55f) < 1e-3f || std::abs(d - 27.95f) < 1e-3f)
            << d;
    }
}

TEST_F(SubmarineCaptainTest, RulesWithoutATargetClassMeanMerchantmen)
{
    struct Case
    {
        uint32_t current;
        uint32_t given;
        uint32_t after;
    } cases[] = {
        { 0, 0, 4 },
        { 0, 1, 1 },
        { 2, 0, 2 },
        { 2, 7, 7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.current) + " " + std::to_string(c.given));
        AITacSubmarine captain;
        captain.GetROEOrder()->m_uTargetClass = c.current;
        AIOrderROE rules;
        rules.m_uTargetClass = c.given;
        EXPECT_TRUE(captain.SetROE(&rules, false));
        EXPECT_EQ(captain.GetROEOrder()->m_uTargetClass, c.after);
    }
    AITacSubmarine captain;
    EXPECT_FALSE(captain.SetROE(nullptr, false));
}

TEST_F(SubmarineCaptainTest, SubmergedEveryTargetGoesToTheTorpedoes)
{
    for (const bool submerged : { true, false }) {
        SCOPED_TRACE(submerged ? "submerged" : "surfaced");
        std::vector<std::string> log;
        AISubmarine ai;
        SUnit* boat = Boat(200.0f, submerged ? 30.0f : 0.0f, &ai);
        ai.m_pMainDirectors = new Recording<AIDirectorBattery>(&log, "main");
        ai.m_pTorpedoBattery = new Recording<AITorpedoBattery>(&log, "torpedoes");
        SContact* target = Escort(boat, 3000.0);
        EXPECT_TRUE(Captain(ai)->SetTarget2(target, 2, 0));
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.front(), submerged ? "torpedoes" : "main");
    }
}

TEST_F(SubmarineCaptainTest, AnEscortNoteSendsTheBoatDown)
{
    struct Case
    {
        const char* name;
        float depth;
        double range;
        int32_t groupBefore;
        int32_t groupAfter;
        float ordered; // ordered height, 0 when none
    } cases[] = {
        { "submerged, escort near", 30.0f, 3000.0, 4, CAPTAIN_EVADE, 0.0f },
        { "submerged, already evading", 30.0f, 3000.0, 14, 14, 0.0f },
        { "submerged, escort far", 30.0f, 9000.0, 4, 4, 0.0f },
        { "surfaced, escort near", 0.0f, 3000.0, 4, CAPTAIN_EVADE_ACTIVE, -20.0f },
        { "surfaced, escort far", 0.0f, 8000.0, 4, 4, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AISubmarine ai;
        SUnit* boat = Boat(200.0f, c.depth, &ai);
        SContact* escort = Escort(boat, c.range);
        m_group.m_nActionState = c.groupBefore;
        AIContactNote note = { { 1, 3, escort->GetUnit()->GetID(), 1, 1, 2 } };
        Captain(ai)->OnMessage(0, AIMSG_ASW_REQUEST, (intptr_t)&note);
        EXPECT_EQ(m_group.m_nActionState, c.groupAfter);
        EXPECT_FLOAT_EQ(Nav(ai)->GetOrderedHeight(), c.ordered);
    }
    // Aircraft do not count, nor does a captain the player holds.
    AISubmarine ai;
    SUnit* boat = Boat(200.0f, 30.0f, &ai);
    SContact* escort = Escort(boat, 3000.0);
    m_group.m_nActionState = 4;
    AIContactNote plane = { { 1, 7, escort->GetUnit()->GetID(), 1, 1, 2 } };
    Captain(ai)->OnMessage(0, AIMSG_ASW_REQUEST, (intptr_t)&plane);
    EXPECT_EQ(m_group.m_nActionState, 4);
    AIContactNote note = { { 1, 3, escort->GetUnit()->GetID(), 1, 1, 2 } };
    Captain(ai)->SetFlag4(true);
    Captain(ai)->OnMessage(0, AIMSG_ASW_REQUEST, (intptr_t)&note);
    EXPECT_EQ(m_group.m_nActionState, 4);
}

TEST_F(SubmarineCaptainTest, TheNavigatorsReportsEndEachManoeuvre)
{
    for (const uint32_t id : { (uint32_t)AIMSG_NAV_REPORT, (uint32_t)AIMSG_NAV_HEADING_REACHED }) {
        AISubmarine ai;
        SUnit* boat = Boat(200.0f, 0.0f, &ai);
        SPropSeaDieselElec* plant = static_cast<SPropSeaDieselElec*>(boat->GetPropulsion());
        plant->m_aEngineMode[0] = plant->m_aEngineMode[1] = ENGINE_MODE_ELECTRIC;
        m_group.m_nActionState = CAPTAIN_EVADE_ACTIVE;
        Captain(ai)->OnMessage(0, id, 0);
        EXPECT_EQ(m_group.m_nActionState, CAPTAIN_EVADE);
        // On the surface the depth report starts the diesels.
        const uint32_t expected = id == AIMSG_NAV_REPORT ? ENGINE_MODE_CHARGING : ENGINE_MODE_ELECTRIC;
        EXPECT_EQ(plant->m_aEngineMode[0], expected);
        EXPECT_EQ(plant->m_aEngineMode[1], expected);
    }
}

// A submerged boat that reaches an ordered depth shallow enough for its
// snorkel (the hull's minimum submerged depth of 15 m and 1.5 m more) runs
// its diesels through the snorkel, or surfaces when the snorkel will not
// come up; deeper, or without a snorkel, nothing changes.
TEST_F(SubmarineCaptainTest, ADepthReachedWithinSnorkelDepthStartsTheDiesels)
{
    struct Case
    {
        bool snorkel;
        float condition;
        int32_t orderedHeight;
        bool snorkelling;
        uint32_t engines;
        float newOrder; // the navigator's ordered height afterwards
    };
    const Case cases[] = {
        { true, 1.0f, -16, true, ENGINE_MODE_CHARGING, -16.0f },
        { true, 0.0f, -16, false, ENGINE_MODE_ELECTRIC, 0.0f },
        { true, 1.0f, -25, false, ENGINE_MODE_ELECTRIC, -25.0f },
        { false, 1.0f, -16, false, ENGINE_MODE_ELECTRIC, -16.0f },
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.orderedHeight);
        SCOPED_TRACE(k.snorkel);
        AISubmarine ai;
        SUnit* boat = Boat(200.0f, (float)-k.orderedHeight, &ai);
        SPropSeaDieselElec* plant = static_cast<SPropSeaDieselElec*>(boat->GetPropulsion());
        if (k.snorkel)
            plant->SetFlags(SYSTEM_FLAG_SNORKEL);
        plant->m_fSnorkelCondition = k.condition;
        plant->m_aEngineMode[0] = plant->m_aEngineMode[1] = ENGINE_MODE_ELECTRIC;
        Nav(ai)->SetDepth((float)-k.orderedHeight);
        m_group.m_nActionState = 0;
        Captain(ai)->OnMessage(0, AIMSG_NAV_REPORT, (intptr_t)k.orderedHeight);
        EXPECT_EQ(k.snorkelling, boat->IsSnorkeling());
        EXPECT_EQ(k.engines, plant->m_aEngineMode[0]);
        EXPECT_EQ(k.engines, plant->m_aEngineMode[1]);
        EXPECT_FLOAT_EQ(k.newOrder, Nav(ai)->GetOrderedHeight());
    }
}

TEST_F(SubmarineCaptainTest, GroupEventsBecomeDoctrineTriggers)
{
    AICaptainContactReport enemy = { 1, 7, 3, 1000.0f, 0.0f };
    AICaptainContactReport unknown = { 0, 7, 3, 1000.0f, 0.0f };
    AIRadioContactReport radio = {};
    struct Case
    {
        int32_t state;
        uint32_t id;
        intptr_t data;
        uint32_t trigger;
    } cases[] = {
        { 4, AIMSG_CONTACT_REPORT, (intptr_t)&enemy, 0x4000000Au },
        { 4, AIMSG_CONTACT_REPORT, (intptr_t)&unknown, 0x80000001u },
        { 4, AIMSG_CONTACT_REPORT, 0, 0 },
        { 4, AIMSG_CAPTAIN_4058, (intptr_t)&radio, 18 },
        { 4, AIMSG_GROUP_EVENT, 0, 0 },
        { 8, AIMSG_RESOLVED_ENEMY, 0, 0x4000000Au },
        { 8, AIMSG_BREAK_OFF, 0, 0x4000000Bu },
        { 8, AIMSG_CONTACT_REPORT, (intptr_t)&enemy, 0 },
        { 9, AIMSG_CONTACT_REPORT, (intptr_t)&enemy, 0 },
        { 13, AIMSG_RESOLVED_ENEMY, 0, 0 },
        { 14, AIMSG_RESOLVED_ENEMY, 0, 0 },
    };
    AISubmarine ai;
    Boat(200.0f, 0.0f, &ai);
    AskingCaptain captain;
    captain.m_pUnit = ai.GetUnit();
    captain.m_pUnitAI = &ai;
    captain.m_pCmdr = &m_group;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " " + std::to_string(c.id));
        captain.m_nActionState = c.state;
        captain.m_asked.clear();
        m_group.m_events.clear();
        captain.HandleGroupEvent(c.id, c.data, 0);
        ASSERT_EQ(captain.m_asked.size(), 1u);
        EXPECT_EQ(captain.m_asked[0].uComposition, 0x4000000Du);
        EXPECT_EQ(captain.m_asked[0].uTrigger, c.trigger);
        // Unanswered, the event goes to the group.
        ASSERT_EQ(m_group.m_events.size(), 1u);
        EXPECT_EQ(m_group.m_events[0].uId, c.id);
        EXPECT_EQ(m_group.m_events[0].data, c.data);
    }
    // Any other state is the vessel captain's: it goes back on patrol.
    captain.m_nActionState = 0;
    captain.HandleGroupEvent(AIMSG_GROUP_EVENT, 0, 0);
    EXPECT_EQ(captain.m_nActionState, 4);
    // Without a group there is nobody to ask for.
    captain.m_pCmdr = nullptr;
    captain.m_asked.clear();
    captain.HandleGroupEvent(AIMSG_GROUP_EVENT, 0, 0);
    EXPECT_TRUE(captain.m_asked.empty());
}

// The doctrine's answers that the captain carries out itself (a crash dive:
// depth by number, a beam course off the contact) go out at once, even when
// the boat's own orders have all run: the navigator gets the depth as its
// depth record and the unit AI a beam course off the contact's bearing.
TEST_F(SubmarineCaptainTest, ADoctrineCrashDiveReachesTheCrewAtOnce)
{
    AISubmarine ai;
    SUnit* boat = Boat(200.0f, 0.0f, &ai);
    SContact* escort = Escort(boat, 3000.0); // due north
    AITacSubmarine* captain = Captain(ai);
    captain->m_orders.NextStep(); // no orders: the main list has ended
    AIDoctrineActionRecord depth = {};
    depth.target.bValid = 1;
    depth.target.nTargetId = escort->GetUnit()->GetID();
    AIDoctrineActionRecord course = depth;
    depth.nActionKind = 16; // DEPTH, -40, IMMEDIATE
    depth.nParam1 = 40 | 0x40000000 | 0x20000000;
    course.nActionKind = 1; // COURSE, CHOOSE_90
    course.nParam1 = 11;
    captain->OnMessage(0, AIMSG_DOCTRINE_ACTION, (intptr_t)&depth);
    captain->OnMessage(0, AIMSG_DOCTRINE_ACTION, (intptr_t)&course);
    for (int i = 0; i < 3; ++i)
        captain->AICommander::Update(1.0f);
    EXPECT_FLOAT_EQ(Nav(ai)->GetOrderedHeight(), -40.0f);
    const float heading = Nav(ai)->GetOrderedHeading();
    EXPECT_NEAR(std::fabs(AIObject::WrapPi(heading)), 1.5707964f, 0.01f) << heading;
}

TEST_F(SubmarineCaptainTest, InEvadeEachLookTurnsAndDivesAwayFromANearEscort)
{
    AISubmarine ai;
    SUnit* boat = Boat(200.0f, 30.0f, &ai);
    Escort(boat, 150.0);
    m_group.m_nActionState = CAPTAIN_EVADE;
    const float heading = Nav(ai)->m_fOrderedHeading;
    m_world->SetNow(200.0);
    Captain(ai)->Update(0.1f);
    EXPECT_EQ(m_group.m_nActionState, CAPTAIN_EVADE_ACTIVE);
    EXPECT_FLOAT_EQ(Nav(ai)->GetOrderedThrottle(), 0.4f);
    const float ordered = -Nav(ai)->GetOrderedHeight();
    EXPECT_TRUE(std::abs(ordered - 32.85f) < 1e-2f || std::abs(ordered - 68.55f) < 1e-2f
        || std::abs(ordered - 139.95f) < 1e-2f)
        << ordered;
    // A turn of a whole number of ten degrees, up to fifty.
    const float turn = AIObject::WrapPi(Nav(ai)->m_fOrderedHeading - heading) / 0.17453295f;
    EXPECT_NEAR(turn, std::round(turn), 1e-3f);
    EXPECT_LE(std::abs(turn), 5.01f);

    // The next look waits for the navigator: still EVADE_ACTIVE, no new turn.
    const float after = Nav(ai)->m_fOrderedHeading;
    m_world->SetNow(300.0);
    Captain(ai)->Update(0.1f);
    EXPECT_EQ(m_group.m_nActionState, CAPTAIN_EVADE_ACTIVE);
    EXPECT_FLOAT_EQ(Nav(ai)->m_fOrderedHeading, after);
}

TEST_F(SubmarineCaptainTest, EvasionEndsForASurfacedBoatWithNoEscortNear)
{
    struct Case
    {
        const char* name;
        float depth;
        double range; // 0: no contact
        int32_t captainAfter;
    } cases[] = {
        { "surfaced, escort 20 km off", 0.0f, 20000.0, 4 },
        { "surfaced, nothing seen", 0.0f, 0.0, 4 },
        { "submerged, escort 20 km off", 30.0f, 20000.0, 9 },
    };
    double now = 100.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_world->SetNow(now);
        AISubmarine ai;
        SUnit* boat = Boat(200.0f, c.depth, &ai);
        if (c.range > 0.0)
            Escort(boat, c.range);
        m_group.m_nActionState = CAPTAIN_EVADE;
        Captain(ai)->m_nActionState = 9;
        now += 100.0;
        m_world->SetNow(now);
        Captain(ai)->Update(0.1f);
        EXPECT_EQ(Captain(ai)->m_nActionState, c.captainAfter);
        EXPECT_EQ(m_group.m_nActionState, CAPTAIN_EVADE);
    }
}

// A boat on the surface sights an escort 5 km north running south at 8 m/s
// straight over it. Its planes are stood in for: the boat follows the
// ordered depth at 1 m/s. It goes to periscope depth at once; when the
// escort comes near it turns and dives deeper, and each depth reached lets
// it evade again.
TEST_F(SubmarineCaptainTest, SceneTheBoatDivesAndEvadesAnEscort)
{
    AISubmarine ai;
    SUnit* boat = Boat(300.0f, 0.0f, &ai);
    AIOrderROE rules;
    Captain(ai)->SetROE(&rules, false);
    SContact* escort = Escort(boat, 5000.0);
    SUnit* ship = escort->GetUnit();
    m_group.m_nActionState = 4;
    std::vector<int32_t> states;
    float deepest = 0.0f, firstDive = 0.0f;
    double now = 100.0, firstEvasion = 0.0;
    const float heading = Nav(ai)->m_fOrderedHeading;
    float turnedTo = heading;
    for (int i = 0; i < 9000; ++i) {
        now += 0.1;
        m_world->SetNow(now);
        SGeoPosition at(0.0, 0.0, 0.0);
        at.Offset(0.0, 5000.0 - 8.0 * (now - 100.0));
        ship->GetPhysicsObject()->SetGeoPosition(at);
        escort->m_estimate = at;
        SObject* body = boat->GetPhysicsObject();
        float y = body->GetLocalPosition().y;
        y += std::max(-0.1f, std::min(0.1f, Nav(ai)->GetOrderedHeight() - y));
        body->SetGeoPosition(SGeoPosition(0.0, 0.0, y));
        if (body->IsSubmerged())
            body->ClearFlags(OBJ_FLAG_SURFACED);
        boat->UpdateAI(0.1f);
        if (states.empty() || states.back() != m_group.m_nActionState) {
            states.push_back(m_group.m_nActionState);
            if (states.size() == 2)
                firstDive = -Nav(ai)->GetOrderedHeight();
            if (states.size() == 4 && firstEvasion == 0.0)
                firstEvasion = now;
        }
        if (Nav(ai)->m_fOrderedHeading != heading)
            turnedTo = Nav(ai)->m_fOrderedHeading;
        deepest = std::max(deepest, -y);
    }
    // On patrol, to periscope depth (EVADE_ACTIVE), there (EVADE), then
    // the evasion proper.
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(states[0], 4);
    EXPECT_EQ(states[1], CAPTAIN_EVADE_ACTIVE);
    EXPECT_EQ(states[2], CAPTAIN_EVADE);
    EXPECT_EQ(states[3], CAPTAIN_EVADE_ACTIVE);
    EXPECT_FLOAT_EQ(firstDive, boat->GetPeriscopeDepth());
    // The escort is within 500 m of the shallow boat 563 s into the run.
    EXPECT_GT(firstEvasion, 100.0 + 550.0);
    EXPECT_LT(firstEvasion, 100.0 + 640.0);
    EXPECT_GT(deepest, 28.5f);
    EXPECT_NE(turnedTo, heading);
}

} // namespace
