#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIDecisions.h"
#include "ai/AIDepthChargeGunner.h"
#include "ai/AIGroupCmdr.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIOrderFactory.h"
#include "ai/AITacBasicVessel.h"
#include "ai/AITacBasicVesselGroup.h"
#include "ai/AITorpedoOfficer.h"
#include "ai/AIUnit.h"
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
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {

// A side whose doctrine answers every question with the chain it is given
// (none: no answer) and notes the triggers it was asked about.
class NotingSide : public AICommander
{
public:
    bool Decide(AIDecisionRequest* request, const AIOrderROE*, AIDecisionResult* result) override
    {
        m_asked.push_back(request->uTrigger);
        request->nChangedAction = m_nNextAction;
        request->nChangedSubAction = m_nNextSubAction;
        if (!m_chain)
            return false;
        result->pChain = m_chain;
        return true;
    }
    std::vector<uint32_t> m_asked;
    AIDoctrineAction* m_chain = nullptr;
    // The states the answer changes (0: unchanged).
    int32_t m_nNextAction = 0, m_nNextSubAction = 0;
};

// A raised situation: the trigger and the data handed to the actions.
struct Raised
{
    uint32_t trigger;
    AIContactSnapshot data;
};

// A vessel group that notes the situations it acts on and the group events
// it raises.
class NotingGroup : public AITacBasicVesselGroup
{
public:
    bool ActOnSuggestion(
        const AIDecisionResult* list, const AIContactSnapshot* params, int32_t value) override
    {
        Raised r = { (uint32_t)value, {} };
        if (params)
            r.data = *params;
        m_raised.push_back(r);
        return AITacBasicVesselGroup::ActOnSuggestion(list, params, value);
    }
    void HandleGroupEvent(uint32_t id, intptr_t data, intptr_t param) override
    {
        m_events.push_back({ id, param });
        AITacBasicVesselGroup::HandleGroupEvent(id, data, param);
    }
    std::vector<Raised> m_raised;
    std::vector<std::pair<uint32_t, intptr_t>> m_events;
};

// A commander above the group: it notes what reaches it.
class NotingAbove : public AICommander
{
public:
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override { m_got.push_back({ id, param }); }
    std::vector<std::pair<uint32_t, intptr_t>> m_got;
};

// A unit AI that notes the tracking orders it is given.
class TrackingAI : public AIUnit
{
public:
    void OnMessage(intptr_t sender, uint32_t id, intptr_t param) override
    {
        if (id == AIMSG_BATTERY_ENGAGE) {
            const AIOrder* o = reinterpret_cast<const AIOrder*>(param);
            m_tracks.push_back({ (int32_t)o->m_eOrder, (int32_t)o->m_nValue1, (int32_t)o->m_nValue2,
                (int32_t)o->m_nValue3 });
        }
        AIUnit::OnMessage(sender, id, param);
    }
    std::vector<std::vector<int32_t>> m_tracks;
};

class ContactsTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(1000.0);
        m_group = new SUnitGroup(0, "escorts", 1, 1, true);
        m_world->AddGroup(m_group);
        m_group->SetCommander(&m_cmdr);
        m_cmdr.SetGroup(m_group);
        m_cmdr.m_pSideCommander = &m_side;
        m_cmdr.m_nActionState = AITacBasicVesselGroup::ON_PATROL;
        m_chain.m_uKind = 44;
    }
    void TearDown() override
    {
        m_group->SetCommander(nullptr);
        m_cmdr.m_pSideCommander = nullptr;
        WorldFixture::TearDown();
    }
    SUnit* AddShip(int32_t id, uint32_t type = 0x405000)
    {
        SUnit* u = MakeTestUnit(type & 0xFFC00000u, id, "ship");
        u->m_uType = type;
        TrackingAI* ai = new TrackingAI();
        ai->m_pUnit = u;
        u->SetAIObject(ai);
        m_world->AddUnit(u);
        m_group->AddUnit(u, false);
        return u;
    }
    // A unit of the other side in the group's plot.
    SContact* Seen(int32_t id, uint32_t category = UNIT_CAT_SUBMARINE)
    {
        SUnit* u = MakeTestUnit(category, id, "seen", 2);
        m_world->AddUnit(u);
        SContact* c = m_group->GetPlot()->AddContact(u);
        c->m_fLastUpdate = (float)m_world->GetTime();
        return c;
    }
    // A tactical record put straight into the group's picture.
    AITacContact* Record(int32_t id, int32_t kind, uint32_t flags, int32_t cls = 1)
    {
        AITacContact* c = new AITacContact();
        c->m_nUnitId = id;
        c->m_nKind = kind;
        c->m_uFlags = flags;
        c->m_nClass = cls;
        c->m_fNearRange = 1000.0f + (float)id;
        AITacContact*& head = m_cmdr.m_tacSit.m_apLists[AITacSit::ListForKind(kind)];
        if (!head) {
            head = c;
            return c;
        }
        AITacContact* tail = head;
        while (tail->Next())
            tail = tail->Next();
        tail->m_pNext = c;
        return c;
    }
    void Answer() { m_side.m_chain = &m_chain; }
    // The group hunts the contact: the standing assignment names it.
    void Hunting(int32_t id)
    {
        AIOrder* a = new AIOrder();
        a->m_eOrder = AITacBasicVesselGroup::ORDER_KIND_ASSIGNMENT;
        a->m_nValue1 = m_group->GetID();
        a->m_nValue2 = id;
        a->m_nValue3 = 1;
        m_cmdr.m_orders.AddStanding(a);
    }
    AIOrder* Watch() { return m_cmdr.m_orders.FindStanding(ORDER_KIND_1504); }

    SUnitGroup* m_group = nullptr;
    NotingGroup m_cmdr;
    NotingSide m_side;
    AIDoctrineAction m_chain;
};

} // namespace

// New contacts reach the doctrine by the group's state and the report's
// flag; a group that is not independent leaves them to its commander.
TEST_F(ContactsTest, ContactReportsRaiseTheSituationTheStateCallsFor)
{
    Answer();
    struct Case
    {
        int32_t state;
        uint8_t flag;
        bool resolved;
        uint32_t trigger; // 0: nothing raised
    };
    const Case cases[] = {
        { AITacBasicVesselGroup::ON_PATROL, 1, false, AITacBasicVesselGroup::TRIGGER_INIT_CONTACT_ENEMY },
        { AITacBasicVesselGroup::ON_PATROL, 0, false, AITacBasicVesselGroup::TRIGGER_INIT_CONTACT_UNKNOWN },
        { AITacBasicVesselGroup::SEEK_BY_COMM, 0, false,
            AITacBasicVesselGroup::TRIGGER_INIT_CONTACT_SEEKING },
        { AITacBasicVesselGroup::INVESTIGATING, 1, false, 0 },
        { AITacBasicVesselGroup::ASW_PLAN, 1, false, 0 },
        { AITacBasicVesselGroup::INVESTIGATING, 1, true, AITacBasicVesselGroup::TRIGGER_CON_RESOLVES_ENEMY },
        { AITacBasicVesselGroup::ON_PATROL, 0, true, AITacBasicVesselGroup::TRIGGER_CON_RESOLVES_ENEMY },
    };
    for (const Case& c : cases) {
        m_cmdr.m_raised.clear();
        m_cmdr.m_nActionState = c.state;
        AICaptainContactReport report = { c.flag, 77, 3, 900.0f, 0.5f };
        if (c.resolved)
            m_cmdr.ReportResolvedEnemy(&report);
        else
            m_cmdr.ReportContact(&report);
        if (c.trigger == 0) {
            EXPECT_TRUE(m_cmdr.m_raised.empty()) << c.state;
            continue;
        }
        ASSERT_EQ(1u, m_cmdr.m_raised.size()) << c.state;
        EXPECT_EQ(c.trigger, m_cmdr.m_raised[0].trigger) << c.state;
        EXPECT_EQ(c.flag, m_cmdr.m_raised[0].data.bValid);
        EXPECT_EQ(77, m_cmdr.m_raised[0].data.nTargetId);
    }

    // Without a side nothing is asked.
    m_cmdr.m_nActionState = AITacBasicVesselGroup::ON_PATROL;
    m_side.m_asked.clear();
    m_cmdr.m_pSideCommander = nullptr;
    AICaptainContactReport report = { 1, 77, 3, 900.0f, 0.5f };
    m_cmdr.ReportContact(&report);
    m_cmdr.ReportResolvedEnemy(&report);
    EXPECT_TRUE(m_side.m_asked.empty());
    m_cmdr.m_pSideCommander = &m_side;

    // Under a commander, reports go up as they came unless the group acts
    // on its own.
    NotingAbove above;
    m_cmdr.m_pCmdr = &above;
    m_cmdr.m_raised.clear();
    m_cmdr.ReportContact(&report);
    m_cmdr.ReportResolvedEnemy(&report);
    const std::vector<std::pair<uint32_t, intptr_t>> up
        = { { AIMSG_CONTACT_REPORT, (intptr_t)&report }, { AIMSG_RESOLVED_ENEMY, (intptr_t)&report } };
    EXPECT_EQ(up, above.m_got);
    EXPECT_TRUE(m_cmdr.m_raised.empty());
    m_cmdr.SetFlag8(true);
    m_cmdr.ReportContact(&report);
    EXPECT_EQ(2u, above.m_got.size());
    EXPECT_EQ(1u, m_cmdr.m_raised.size());
    m_cmdr.m_pCmdr = nullptr;
}

// The group's picture decides what it reports: a resolved enemy before
// anything else, otherwise a new contact; friends and kinds outside ships
// and shore do not count.
TEST_F(ContactsTest, ThePostureReportsResolvedEnemiesBeforeNewContacts)
{
    Answer();
    struct Rec
    {
        int32_t kind;
        uint32_t flags;
    };
    const uint32_t NEW = TAC_NEW, ENEMY = TAC_ENEMY, RES = TAC_FOF_RESOLVED, PEND = TAC_ENEMY_PENDING;
    struct Case
    {
        std::vector<Rec> records;
        uint32_t trigger; // 0: nothing
        uint8_t flag;
    };
    const Case cases[] = {
        { { { 2, ENEMY | RES } }, AITacBasicVesselGroup::TRIGGER_CON_RESOLVES_ENEMY, 1 },
        { { { 3, NEW } }, AITacBasicVesselGroup::TRIGGER_INIT_CONTACT_UNKNOWN, 0 },
        { { { 3, NEW | TAC_FRIENDLY } }, 0, 0 },
        // An enemy still out of resolving range counts only before a new
        // record was seen.
        { { { 3, NEW }, { 2, ENEMY | RES | PEND } }, AITacBasicVesselGroup::TRIGGER_INIT_CONTACT_UNKNOWN, 0 },
        { { { 2, ENEMY | RES | PEND }, { 3, NEW } }, AITacBasicVesselGroup::TRIGGER_CON_RESOLVES_ENEMY, 1 },
        { { { 3, NEW }, { 2, ENEMY } }, AITacBasicVesselGroup::TRIGGER_CON_RESOLVES_ENEMY, 1 },
        { { { 2, ENEMY } }, 0, 0 },
        { { { 18, NEW } }, AITacBasicVesselGroup::TRIGGER_INIT_CONTACT_UNKNOWN, 0 },
        // Submarines and aircraft take other ways.
        { { { 6, NEW | ENEMY | RES } }, 0, 0 },
        { { { 7, NEW | ENEMY | RES } }, 0, 0 },
    };
    int i = 0;
    for (const Case& c : cases) {
        m_cmdr.m_tacSit.Clear();
        m_cmdr.m_raised.clear();
        int32_t id = 10;
        for (const Rec& r : c.records)
            Record(id++, r.kind, r.flags);
        m_cmdr.EvaluatePosture();
        if (c.trigger == 0) {
            EXPECT_TRUE(m_cmdr.m_raised.empty()) << i++;
            continue;
        }
        ASSERT_EQ(1u, m_cmdr.m_raised.size()) << i;
        EXPECT_EQ(c.trigger, m_cmdr.m_raised[0].trigger) << i;
        EXPECT_EQ(c.flag, m_cmdr.m_raised[0].data.bValid) << i++;
    }
    // The report names the nearest enemy of the picture.
    m_cmdr.m_tacSit.Clear();
    m_cmdr.m_raised.clear();
    Record(30, 2, ENEMY | RES)->m_fNearRange = 9000.0f;
    Record(31, 3, ENEMY | RES)->m_fNearRange = 4000.0f;
    m_cmdr.EvaluatePosture();
    ASSERT_EQ(1u, m_cmdr.m_raised.size());
    EXPECT_EQ(31, m_cmdr.m_raised[0].data.nTargetId);
}

// Weights by the rules' target class; surfaced submarines are shared out to
// the members' main batteries in turn.
TEST_F(ContactsTest, RankingWeighsByTargetClassAndSharesOutSurfacedSubmarines)
{
    // Records: capital ship 2, screen 3, transport 5, aircraft 7, shore 18,
    // a surfaced and a submerged submarine.
    struct Row
    {
        uint32_t targetClass;
        float capital, screen, transport, aircraft, shore, surfaced, submerged;
    };
    const Row rows[] = {
        { 0, 500, 0, 0, 0, 0, 500, 0 },
        { 1, 500, 250, 0, 0, 0, 500, 0 },
        { 2, 250, 500, 0, 0, 0, 500, 0 },
        { 3, 0, 250, 500, 0, 0, 500, 0 },
        { 4, 0, 250, 500, 0, 0, 500, 0 },
        { 5, 250, 0, 0, 0, 0, 1000, 500 },
        { 6, 250, 0, 0, 0, 500, 500, 0 },
        { 7, 250, 0, 0, 500, 0, 500, 0 },
    };
    AITacContact* capital = Record(1, 2, 0);
    AITacContact* screen = Record(2, 3, 0);
    AITacContact* transport = Record(3, 5, 0);
    AITacContact* aircraft = Record(4, 7, 0, 2);
    AITacContact* shore = Record(5, 18, 0, 0);
    AITacContact* surfaced = Record(6, 6, 0, 16);
    AITacContact* submerged = Record(7, 6, TAC_SUBMERGED, 16);
    AIOrderROE* rules = new AIOrderROE();
    m_cmdr.m_orders.AddSetting(rules);
    for (const Row& r : rows) {
        rules->m_uTargetClass = r.targetClass;
        m_cmdr.RankContacts();
        EXPECT_FLOAT_EQ(r.capital, capital->m_fRulesWeight) << r.targetClass;
        EXPECT_FLOAT_EQ(r.screen, screen->m_fRulesWeight) << r.targetClass;
        EXPECT_FLOAT_EQ(r.transport, transport->m_fRulesWeight) << r.targetClass;
        EXPECT_FLOAT_EQ(r.aircraft, aircraft->m_fRulesWeight) << r.targetClass;
        EXPECT_FLOAT_EQ(r.shore, shore->m_fRulesWeight) << r.targetClass;
        EXPECT_FLOAT_EQ(r.surfaced, surfaced->m_fRulesWeight) << r.targetClass;
        EXPECT_FLOAT_EQ(r.submerged, submerged->m_fRulesWeight) << r.targetClass;
    }

    // Three surfaced submarines and seven ships: 0, 1, 2, 0, 1, 2, 0.
    m_cmdr.m_tacSit.Clear();
    Record(41, 6, 0, 16);
    Record(42, 6, TAC_SUBMERGED, 16);
    Record(43, 6, 0, 16);
    Record(44, 3, 0);
    Record(45, 6, 0, 16);
    std::vector<SUnit*> ships;
    for (int32_t id = 1; id <= 7; ++id)
        ships.push_back(AddShip(id));
    m_cmdr.RankContacts();
    const int32_t expected[] = { 41, 43, 45, 41, 43, 45, 41 };
    for (int i = 0; i < 7; ++i) {
        const auto& tracks = static_cast<TrackingAI*>(ships[i]->GetAIObject())->m_tracks;
        ASSERT_EQ(1u, tracks.size()) << i;
        EXPECT_EQ((std::vector<int32_t> { 238, 2, 2500, expected[i] }), tracks[0]) << i;
    }
    // While a gun or torpedo attack runs, weights only.
    for (int32_t state :
        { AITacBasicVesselGroup::GUN_ATK_RUNNING, AITacBasicVesselGroup::TORP_ATK_RUNNING }) {
        m_cmdr.m_nActionState = state;
        m_cmdr.RankContacts();
        for (SUnit* s : ships)
            EXPECT_EQ(1u, static_cast<TrackingAI*>(s->GetAIObject())->m_tracks.size()) << state;
    }
}

// The escorts' doctrine names the hunt's approach as the sub-action of a
// sub hunt: the hunt's events read it as the approach (or the stage the
// sub-action names) as they read the action state itself; other sub-actions
// of a sub hunt are no stage of the hunt.
TEST_F(ContactsTest, ASubHuntsSubActionIsTheStageOfTheHunt)
{
    using G = AITacBasicVesselGroup;
    const struct
    {
        int32_t action, sub;
        uint32_t event;
        uint32_t raised; // 0: none
        int32_t actionAfter;
        bool restart; // the hunt timer is set to plan again in 180 s
    } cases[] = {
        { G::SUB_HUNT, G::ASW_APPROACH, AIMSG_RESUME_STATION, G::TRIGGER_ASW_POST_ASW, G::SUB_HUNT, true },
        { G::ASW_APPROACH, 0, AIMSG_RESUME_STATION, G::TRIGGER_ASW_POST_ASW, G::ASW_APPROACH, true },
        { G::SUB_HUNT, G::ASW_ATTACK, AIMSG_RESUME_STATION, G::TRIGGER_ASW_POST_ASW, G::SUB_HUNT, true },
        { G::SUB_HUNT, 5, AIMSG_RESUME_STATION, 0, G::SUB_HUNT, false },
        { G::SUB_HUNT, G::ASW_APPROACH, AIMSG_STEP_205, G::TRIGGER_RETURN_TF, G::SUB_HUNT, false },
        { G::SUB_HUNT, 40, AIMSG_STEP_205, 0, G::SUB_HUNT, false },
        { G::SUB_HUNT, G::ASW_POST_ATTACK, AIMSG_GROUP_EVENT_4065, 0, G::ON_PATROL, false },
        { G::SUB_HUNT, G::ASW_APPROACH, AIMSG_GROUP_EVENT_4065, 0, G::SUB_HUNT, false },
    };
    Answer();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.action << "/" << c.sub << " event " << c.event);
        m_cmdr.m_orders.RemoveStandingKind(G::ORDER_KIND_HUNT_TIMER);
        AIOrder* timer = new AIOrder();
        timer->m_eOrder = G::ORDER_KIND_HUNT_TIMER;
        timer->m_nValue1 = 40;
        m_cmdr.m_orders.AddStanding(timer);
        m_cmdr.m_raised.clear();
        m_cmdr.m_nActionState = c.action;
        m_cmdr.m_nSubActionState = c.sub;
        m_cmdr.HandleGroupEvent(c.event, 0, 0);
        if (c.raised) {
            ASSERT_EQ(1u, m_cmdr.m_raised.size());
            EXPECT_EQ(c.raised, m_cmdr.m_raised[0].trigger);
        } else {
            EXPECT_TRUE(m_cmdr.m_raised.empty());
        }
        EXPECT_EQ(c.actionAfter, m_cmdr.m_nActionState);
        timer = m_cmdr.m_orders.FindStanding(G::ORDER_KIND_HUNT_TIMER);
        if (c.actionAfter == G::ON_PATROL) {
            EXPECT_EQ(nullptr, timer);
            continue;
        }
        ASSERT_NE(nullptr, timer);
        EXPECT_EQ(c.restart ? 1 : 0, timer->m_nValue2);
        EXPECT_FLOAT_EQ(c.restart ? 1180.0f : 0.0f, timer->m_fTimeLimit);
    }
}

// The hunted contact's id stays an id whatever its value: a contact whose id
// is a stage's number is not taken for that stage, and the stage the
// doctrine names later does not lose the contact.
TEST_F(ContactsTest, AHuntedContactsIdIsNeverTakenForTheHuntsStage)
{
    using G = AITacBasicVesselGroup;
    const struct
    {
        uint32_t event;
        int32_t contact;
    } cases[] = {
        { AIMSG_GROUP_EVENT_4065, G::ASW_POST_ATTACK },
        { AIMSG_STEP_205, G::ASW_APPROACH },
        { AIMSG_RESUME_STATION, G::ASW_ATTACK },
        { AIMSG_GROUP_EVENT_4066, G::ASW_APPROACH },
    };
    Answer();
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "contact " << c.contact << " event " << c.event);
        m_cmdr.m_orders.RemoveStandingKind(G::ORDER_KIND_HUNT_TIMER);
        AIOrder* timer = new AIOrder();
        timer->m_eOrder = G::ORDER_KIND_HUNT_TIMER;
        timer->m_nValue1 = c.contact;
        m_cmdr.m_orders.AddStanding(timer);
        ASSERT_TRUE(m_cmdr.StartAswPlan(c.contact));
        EXPECT_EQ(c.contact, m_cmdr.m_nSubActionState);
        // The doctrine's answer moves the group into the hunt and names no
        // stage.
        m_side.m_nNextAction = G::SUB_HUNT;
        m_side.m_nNextSubAction = 0;
        AIDecisionRequest request;
        request.uTrigger = G::TRIGGER_BEGIN_ASW;
        AIDecisionResult result;
        ASSERT_TRUE(m_cmdr.AskDecision(&request, &result));
        ASSERT_EQ(G::SUB_HUNT, m_cmdr.m_nActionState);
        m_cmdr.m_raised.clear();
        m_cmdr.HandleGroupEvent(c.event, 0, 0);
        EXPECT_TRUE(m_cmdr.m_raised.empty());
        EXPECT_EQ(G::SUB_HUNT, m_cmdr.m_nActionState);
        timer = m_cmdr.m_orders.FindStanding(G::ORDER_KIND_HUNT_TIMER);
        ASSERT_NE(nullptr, timer);
        EXPECT_EQ(0, timer->m_nValue2);
        EXPECT_FLOAT_EQ(0.0f, timer->m_fTimeLimit);
    }
    // Named by the doctrine, the approach is the stage; freshened, the
    // contact is planned for again by its own id.
    m_cmdr.m_orders.FindStanding(G::ORDER_KIND_HUNT_TIMER)->m_nValue1 = 40;
    ASSERT_TRUE(m_cmdr.StartAswPlan(40));
    m_side.m_nNextAction = G::SUB_HUNT;
    m_side.m_nNextSubAction = G::ASW_APPROACH;
    AIDecisionRequest request;
    request.uTrigger = G::TRIGGER_BEGIN_ASW;
    AIDecisionResult result;
    ASSERT_TRUE(m_cmdr.AskDecision(&request, &result));
    m_side.m_nNextAction = 0;
    m_side.m_nNextSubAction = 0;
    m_cmdr.m_events.clear();
    m_cmdr.HandleGroupEvent(AIMSG_GROUP_EVENT_4066, 0, 0);
    EXPECT_EQ(G::ASW_PLAN, m_cmdr.m_nActionState);
    EXPECT_EQ(40, m_cmdr.m_nSubActionState);
    ASSERT_EQ(2u, m_cmdr.m_events.size());
    EXPECT_EQ(AIMSG_GROUP_EVENT, m_cmdr.m_events[1].first);
    EXPECT_EQ(40, (int32_t)m_cmdr.m_events[1].second);
}

// The watch on the hunted contact: by its kind it ends when the boat dives,
// reports when the contact is seen again, or runs out; a destroyed contact
// gets a few more minutes once.
TEST_F(ContactsTest, TheContactWatchEndsOnItsKindOrItsDeadline)
{
    AIOrder order;
    order.m_eOrder = 232;
    order.m_nValue1 = AITacBasicVesselGroup::WATCH_KIND_DIVES;
    order.m_nValue2 = 300;
    // Without a hunted contact there is nothing to watch.
    EXPECT_FALSE(m_cmdr.OnKind232(&order));
    EXPECT_EQ(nullptr, Watch());

    AddShip(1);
    SContact* boat = Seen(50);
    SObject* body = boat->GetUnit()->GetPhysicsObject();
    Hunting(50);
    enum Change { NOTHING, DIVE_SHALLOW, DIVE_DEEP, FRESHEN, TIME_OUT, DROPPED };
    struct Case
    {
        intptr_t kind;
        Change change;
        uint32_t event; // 0: still watching
    };
    const Case cases[] = {
        { AITacBasicVesselGroup::WATCH_KIND_DIVES, NOTHING, 0 },
        { AITacBasicVesselGroup::WATCH_KIND_DIVES, DIVE_SHALLOW, 0 },
        { AITacBasicVesselGroup::WATCH_KIND_DIVES, DIVE_DEEP, AIMSG_GROUP_EVENT_4065 },
        { AITacBasicVesselGroup::WATCH_KIND_FRESHENS, NOTHING, 0 },
        { AITacBasicVesselGroup::WATCH_KIND_FRESHENS, DIVE_DEEP, 0 },
        { AITacBasicVesselGroup::WATCH_KIND_FRESHENS, FRESHEN, AIMSG_GROUP_EVENT_4066 },
        { AITacBasicVesselGroup::WATCH_KIND_SURFACES, FRESHEN, 0 },
        { AITacBasicVesselGroup::WATCH_KIND_SURFACES, TIME_OUT, AIMSG_GROUP_EVENT_4065 },
        { AITacBasicVesselGroup::WATCH_KIND_FRESHENS, DROPPED, AIMSG_GROUP_EVENT_4065 },
    };
    double now = 1000.0;
    for (const Case& c : cases) {
        m_world->SetNow(now);
        boat->m_fLastUpdate = (float)now - 20.0f;
        body->SetGeoPosition(SGeoPosition(0.0, 0.0, 0.0));
        order.m_nValue1 = c.kind;
        ASSERT_TRUE(m_cmdr.OnKind232(&order)) << c.kind;
        AIOrder* watch = Watch();
        ASSERT_NE(nullptr, watch);
        EXPECT_EQ(50, watch->m_nValue1);
        EXPECT_FLOAT_EQ((float)now + 300.0f, watch->m_fTimeLimit);
        EXPECT_FLOAT_EQ(20.0f, watch->m_fStartTime);
        now += 10.0;
        m_world->SetNow(now);
        switch (c.change) {
        case DIVE_SHALLOW:
            body->SetGeoPosition(SGeoPosition(0.0, 0.0, -0.9));
            break;
        case DIVE_DEEP:
            body->SetGeoPosition(SGeoPosition(0.0, 0.0, -1.1));
            break;
        case FRESHEN:
            boat->m_fLastUpdate = (float)now;
            break;
        case TIME_OUT:
            now += 300.0;
            m_world->SetNow(now);
            break;
        case DROPPED:
            m_group->GetPlot()->DropContact(boat);
            break;
        default:
            break;
        }
        m_cmdr.m_events.clear();
        m_cmdr.ProcessStandingOrder(watch);
        if (c.event == 0) {
            EXPECT_TRUE(m_cmdr.m_events.empty()) << c.kind << " " << c.change;
            EXPECT_FALSE(watch->m_uFlags & ORDER_DONE) << c.kind << " " << c.change;
        } else {
            ASSERT_EQ(1u, m_cmdr.m_events.size()) << c.kind << " " << c.change;
            EXPECT_EQ(c.event, m_cmdr.m_events[0].first) << c.kind << " " << c.change;
            EXPECT_EQ(50, m_cmdr.m_events[0].second);
            EXPECT_TRUE(watch->m_uFlags & ORDER_DONE) << c.kind << " " << c.change;
        }
        m_cmdr.m_orders.RemoveStandingKind(ORDER_KIND_1504);
        if (c.change == DROPPED) {
            delete boat;
            boat = nullptr;
        }
    }

    // A destroyed contact is watched 5 to 14 whole minutes longer, once.
    boat = Seen(51);
    m_cmdr.m_orders.RemoveStandingKind(AITacBasicVesselGroup::ORDER_KIND_ASSIGNMENT);
    Hunting(51);
    for (int trial = 0; trial < 20; ++trial) {
        m_world->SetNow(now);
        order.m_nValue1 = AITacBasicVesselGroup::WATCH_KIND_FRESHENS;
        ASSERT_TRUE(m_cmdr.OnKind232(&order));
        AIOrder* watch = Watch();
        boat->m_uFlags |= CONTACT_DESTROYED;
        m_cmdr.ProcessStandingOrder(watch);
        EXPECT_TRUE(watch->m_uFlags & AITacBasicVesselGroup::WATCH_EXTENDED);
        const float minutes = (watch->m_fTimeLimit - (float)now) / 60.0f;
        EXPECT_GE(minutes, 5.0f);
        EXPECT_LE(minutes, 14.0f);
        EXPECT_FLOAT_EQ(minutes, (float)(int)(minutes + 0.5f));
        // Seen again after that: the watch is not taken as fresh news.
        boat->m_fLastUpdate = (float)now + 1.0f;
        m_cmdr.m_events.clear();
        m_cmdr.ProcessStandingOrder(watch);
        EXPECT_TRUE(m_cmdr.m_events.empty());
        boat->m_uFlags &= ~CONTACT_DESTROYED;
        m_cmdr.m_orders.RemoveStandingKind(ORDER_KIND_1504);
        now += 1.0;
    }

    // The contact last found is used only while it is still the watched
    // unit's: another unit's contact seen again is no news of this one.
    m_world->SetNow(now);
    boat->m_fLastUpdate = (float)now - 20.0f;
    order.m_nValue1 = AITacBasicVesselGroup::WATCH_KIND_FRESHENS;
    ASSERT_TRUE(m_cmdr.OnKind232(&order));
    AIOrder* watch = Watch();
    SContact* other = Seen(52);
    other->m_fLastUpdate = (float)now;
    watch->m_nValue2 = (intptr_t)other;
    m_world->SetNow(now + 10.0);
    m_cmdr.m_events.clear();
    m_cmdr.ProcessStandingOrder(watch);
    EXPECT_TRUE(m_cmdr.m_events.empty());
    EXPECT_EQ((intptr_t)boat, watch->m_nValue2);
}

// The shadowing guide's contact: ON_SHADOW when the guide takes station on
// it, SHADOW_TIMER when the shadow's time comes; the record carries the
// hostile flag, the contact's id, bearing and range.
TEST_F(ContactsTest, AShadowedContactIsReportedFromTheGuidesStation)
{
    Answer();
    SUnit* guide = AddShip(1);
    SContact* boat = Seen(60);
    SGeoPosition at(0.0, 0.0, 0.0);
    at.Offset(0.0, 5000.0);
    boat->GetUnit()->GetPhysicsObject()->SetGeoPosition(at);
    boat->m_estimate = at;
    boat->m_uFlags |= CONTACT_ALIGNMENT_KNOWN | CONTACT_RANGE | CONTACT_BEARING;
    boat->m_fClassConfidence = 1.0f;
    AIUnit* ai = static_cast<AIUnit*>(guide->GetAIObject());
    ai->m_pNavigator = new AINavigator();
    ai->m_pNavigator->m_StationOrder.m_pGuide = boat;
    ai->m_pNavigator->m_StationOrder.m_nGuideId = 60;

    struct Case
    {
        int32_t state;
        uint32_t id;
        bool reporting;
        uint32_t trigger; // 0: not raised
    };
    const Case cases[] = {
        { AITacBasicVesselGroup::MAN_IN, AIMSG_STEP_206, true, AITacBasicVesselGroup::TRIGGER_ON_SHADOW },
        { AITacBasicVesselGroup::SUB_HUNT, AIMSG_STEP_206, true, AITacBasicVesselGroup::TRIGGER_ON_SHADOW },
        { AITacBasicVesselGroup::SHADOWING, AIEVT_TIME_OF_DAY, true,
            AITacBasicVesselGroup::TRIGGER_SHADOW_TIMER },
        { AITacBasicVesselGroup::SHADOWING, AIMSG_STEP_206, true, 0 },
        { AITacBasicVesselGroup::MAN_IN, AIEVT_TIME_OF_DAY, true, 0 },
        { AITacBasicVesselGroup::MAN_IN, AIMSG_STOP_FIRING, true, 0 },
        { AITacBasicVesselGroup::MAN_IN, AIMSG_STEP_206, false, 0 },
    };
    for (const Case& c : cases) {
        m_cmdr.m_raised.clear();
        m_cmdr.m_nActionState = c.state;
        ai->m_pNavigator->m_uOfficerFlags = c.reporting ? NAV_REPORT_ARRIVAL : 0u;
        EXPECT_EQ(c.trigger != 0, m_cmdr.HandleShadowEvent(c.id)) << c.state << " " << c.id;
        if (c.trigger == 0) {
            EXPECT_TRUE(m_cmdr.m_raised.empty());
            continue;
        }
        ASSERT_EQ(1u, m_cmdr.m_raised.size());
        const Raised& r = m_cmdr.m_raised[0];
        EXPECT_EQ(c.trigger, r.trigger);
        EXPECT_EQ(1, r.data.bValid);
        EXPECT_EQ(60, r.data.nTargetId);
        EXPECT_NEAR(0.0f, r.data.aMotion[0], 1e-3f);
        EXPECT_NEAR(5000.0f, r.data.aMotion[1], 5.0f);
    }
    // A doctrine without an answer: nothing was raised.
    m_side.m_chain = nullptr;
    m_cmdr.m_nActionState = AITacBasicVesselGroup::MAN_IN;
    ai->m_pNavigator->m_uOfficerFlags = NAV_REPORT_ARRIVAL;
    EXPECT_FALSE(m_cmdr.HandleShadowEvent(AIMSG_STEP_206));
}

namespace {

// A side whose doctrine answers one trigger only.
class OneAnswerSide : public NotingSide
{
public:
    bool Decide(AIDecisionRequest* request, const AIOrderROE* rules, AIDecisionResult* result) override
    {
        const bool answered = NotingSide::Decide(request, rules, result);
        if (request->uTrigger == m_trigger)
            return answered;
        result->pChain = nullptr;
        return false;
    }
    uint32_t m_trigger = 0;
};

} // namespace

// An escort of the group sights a surfaced submarine: its captain notes it
// to the group, whose side's doctrine answers with a hunt; the group weighs
// the boat for its main batteries and starts the hunt on it.
TEST_F(ContactsTest, AnEscortSightsASubmarineAndTheGroupStartsTheHunt)
{
    m_world->m_nFlags |= 0x10;
    SProjectile shell { 4, 1 };
    shell.m_aRange[0] = 8000.0f;
    shell.m_fSpeed = 800.0f;
    SUnit* escort = MakeTestUnit(UNIT_CAT_SHIP, 1, "escort", 1);
    escort->m_uType = 0x404000;
    escort->GetPhysicsObject()->SetBoundingBox(-5, -4, -40, 5, 6, 40);
    escort->GetPhysicsObject()->SetGeoPosition(SGeoPosition(0.0, 0.0, 0.0));
    m_world->AddUnit(escort);
    m_group->AddUnit(escort, false);
    escort->AddSystem(new SPlot(escort));
    escort->SetControlFlags(UNIT_CTRL_OWN_PLOT);
    escort->AddSystem(new SPropulsion(1, escort, 1));
    escort->AddSystem(new SManeuver(1, escort));
    escort->AddSystem(new SCommunication(47, nullptr, escort));
    SWeaponDirector* director = new SWeaponDirector(43, escort, 1);
    escort->AddSystem(director);
    SWeapon2* gun = new SWeapon2(31, escort);
    gun->m_nNumGuns = 2;
    gun->AttachToNode(nullptr);
    gun->AddAmmoInfo(&shell, 10);
    SAmmoStore* store = new SAmmoStore(44, escort);
    store->AddCell(&shell, 1, 100);
    escort->AddSystem(store);
    gun->SetAmmoStore(store);
    escort->AddSystem(gun);
    director->AddWeapon(gun);
    AIVessel* vessel = new AIVessel();
    AITacBasicVessel* captain = new AITacBasicVessel();
    vessel->m_pCmdr = captain;
    ASSERT_TRUE(vessel->Initialize(escort, 0));
    escort->SetAIObject(vessel);
    captain->m_pCmdr = &m_cmdr;
    AIOrderROE rules;
    captain->SetROE(&rules, false);

    // The boat, surfaced 6 km north, in the escort's plot.
    SUnit* boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 22, "boat", 2);
    boat->m_uType = 0x801000;
    SGeoPosition at(0.0, 0.0, 0.0);
    at.Offset(0.0, 6000.0);
    boat->GetPhysicsObject()->SetGeoPosition(at);
    m_world->AddUnit(boat);
    SContact* sighted = escort->GetPlot()->AddContact(boat);
    sighted->m_estimate = at;
    sighted->m_fClassConfidence = 1.0f;
    sighted->m_uFlags |= CONTACT_RANGE | CONTACT_ALIGNMENT_KNOWN;

    OneAnswerSide side;
    AIDoctrineAction prosecute;
    prosecute.m_uKind = 26;
    prosecute.m_uActors = ACTOR_SELF;
    side.m_chain = &prosecute;
    side.m_trigger = AITacBasicVesselGroup::TRIGGER_INIT_CONTACT_SURF_SUB;
    m_cmdr.m_pSideCommander = &side;

    double now = 1000.0;
    auto runTo = [&](double t) {
        for (; now < t - 1e-9; now += 0.1) {
            m_world->SetNow(now + 0.1);
            escort->UpdateAI(0.1f);
            m_cmdr.Update(0.1f);
        }
    };
    runTo(1005.2);
    // The captain's look round: the boat reaches the side's doctrine and
    // the group's picture.
    ASSERT_FALSE(side.m_asked.empty());
    EXPECT_EQ(AITacBasicVesselGroup::TRIGGER_INIT_CONTACT_SURF_SUB, side.m_asked[0]);
    ASSERT_FALSE(m_cmdr.m_raised.empty());
    EXPECT_EQ(22, m_cmdr.m_raised[0].data.nTargetId);
    AITacContact* record = m_cmdr.GetTacSit().FindContact(22, false);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(16, record->m_nClass);

    // Ranked: the surfaced boat goes to the escort's main battery.
    m_cmdr.RankContacts();
    EXPECT_FLOAT_EQ(AITacBasicVesselGroup::RANK_PRIMARY, record->m_fRulesWeight);
    ASSERT_NE(nullptr, vessel->m_pMainDirectors);
    EXPECT_EQ(sighted, vessel->m_pMainDirectors->GetOfficer(0)->GetTarget());

    // The doctrine's prosecution becomes the group's hunt.
    runTo(1006.0);
    EXPECT_EQ(AITacBasicVesselGroup::ASW_PLAN, m_cmdr.m_nActionState);
    EXPECT_EQ(22, m_cmdr.m_nSubActionState);
    intptr_t hunted = 0;
    EXPECT_TRUE(m_cmdr.FindStandingTimer(m_group->GetID(), 1, &hunted));
    EXPECT_EQ(22, hunted);
    EXPECT_NE(side.m_asked.end(),
        std::find(side.m_asked.begin(), side.m_asked.end(), AITacBasicVesselGroup::TRIGGER_BEGIN_ASW));

    m_cmdr.m_pSideCommander = &m_side;
    if (vessel->m_pCmdr == captain)
        vessel->m_pCmdr = nullptr;
    delete captain;
}

namespace {

// A captain that notes what it is told.
class NotingCaptain : public AITacBasicVessel
{
public:
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        m_got.push_back({ id, param });
        if (id == AIMSG_ENGAGE_PARAMS) {
            const int32_t* w = reinterpret_cast<const int32_t*>(param);
            m_parameters.push_back({ w[0], w[1] });
        }
        if (id == AIMSG_ATTACK_WITH_GUIDE) {
            const int32_t* w = reinterpret_cast<const int32_t*>(param);
            m_attacks.push_back(std::vector<int32_t>(w, w + 6));
        }
        if (id == AIMSG_ENGAGE_ORDER)
            m_engaged.push_back(reinterpret_cast<const int32_t*>(param)[1]);
    }
    // The target ids of the engagement orders received.
    std::vector<int32_t> m_engaged;
    std::vector<std::pair<uint32_t, intptr_t>> m_got;
    std::vector<std::vector<int32_t>> m_parameters;
    std::vector<std::vector<int32_t>> m_attacks;
};

// A ship's AI with a weapons rating of the test's choosing; it notes the
// messages it is sent.
class RatedVessel : public AIVessel
{
public:
    float RateWeapons(int32_t, int32_t, int32_t) override { return m_rating; }
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        m_got.push_back({ id, param });
        if (id == AIMSG_ENGAGE_RANGE_RELAY) {
            const int32_t* w = reinterpret_cast<const int32_t*>(param);
            m_ranges.push_back({ w[0], w[1], w[2], w[3] });
        }
        if (id == AIMSG_ENGAGE_RANGE)
            m_reach.push_back((int32_t) reinterpret_cast<const AIOrder*>(param)->m_nValue1);
    }
    std::vector<int32_t> m_reach;
    float m_rating = 0.0f;
    std::vector<std::pair<uint32_t, intptr_t>> m_got;
    std::vector<std::vector<int32_t>> m_ranges;
};

// A side that also notes the contact reports it is sent.
class ReportedSide : public NotingSide
{
public:
    void OnMessage(intptr_t, uint32_t id, intptr_t param) override
    {
        if (id == AIMSG_SIDE_CONTACT_REPORT)
            m_reports.push_back(*reinterpret_cast<const AIContactReport*>(param));
    }
    std::vector<AIContactReport> m_reports;
};

// A group at night or by day, as the test sets it.
class LitGroup : public NotingGroup
{
public:
    float m_light = 1.0f;

protected:
    float LightLevelAt(const SGeoPosition&) override { return m_light; }
};

class CrewedTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(1000.0);
        m_group = new SUnitGroup(0, "convoy", 1, 1, true);
        m_world->AddGroup(m_group);
        m_group->SetCommander(&m_cmdr);
        m_cmdr.SetGroup(m_group);
        m_cmdr.m_pSideCommander = &m_side;
    }
    void TearDown() override
    {
        m_group->SetCommander(nullptr);
        for (SUnitGroup* g = m_group->GetFirstChild(); g; g = g->GetNextSibling())
            g->SetCommander(nullptr);
        m_cmdr.m_pSideCommander = nullptr;
        WorldFixture::TearDown();
    }
    // A subgroup whose commander is of that class (none for 0).
    SUnitGroup* Subgroup(uint32_t code)
    {
        SUnitGroup* g = new SUnitGroup(0, "sub", 100 + (int32_t)m_subs.size(), 1, false);
        m_group->AddChildGroup(g);
        m_subs.emplace_back(new AITacBasicVesselGroup());
        m_subs.back()->m_uClassCode = code;
        if (code) {
            g->SetCommander(m_subs.back().get());
            m_subs.back()->SetGroup(g);
        }
        return g;
    }
    // Torpedo tubes whose torpedoes run that far, under a director.
    void Tubes(SUnit* u, float range)
    {
        SProjectile* torpedo = new SProjectile(4, 1);
        torpedo->m_aRange[0] = range;
        m_torpedoes.emplace_back(torpedo);
        SWeaponDirector* director = new SWeaponDirector(42, u, 5);
        u->AddSystem(director);
        SWeapon2* tubes = new SWeapon2(32, u);
        tubes->m_nNumGuns = 1;
        tubes->AllocateGunCells();
        tubes->m_aGunStateCells[0].m_pLoaded = torpedo;
        u->AddSystem(tubes);
        director->AddWeapon(tubes);
        AIVessel* ai = AI(u);
        ai->m_pTorpedoBattery = new AITorpedoBattery();
        AITorpedoOfficer* officer = new AITorpedoOfficer();
        officer->m_pSubclassRef = director;
        ASSERT_TRUE(ai->m_pTorpedoBattery->Add(officer));
    }
    // A ship of the group (or of one of its subgroups) with its AI and
    // captain.
    SUnit* Ship(int32_t id, uint32_t type, float rating = 0.0f, SUnitGroup* group = nullptr)
    {
        if (!group)
            group = m_group;
        SUnit* u = MakeTestUnit(UNIT_CAT_SHIP, id, "ship");
        u->m_uType = type;
        RatedVessel* ai = new RatedVessel();
        ai->m_pUnit = u;
        ai->m_rating = rating;
        u->SetAIObject(ai);
        m_world->AddUnit(u);
        group->AddUnit(u, false);
        // The ship's AI answers to its captain, the captain to the group.
        m_captains.emplace_back(new NotingCaptain());
        ai->m_pCmdr = m_captains.back().get();
        m_captains.back()->m_pUnitAI = ai;
        m_captains.back()->m_pCmdr = group->GetCommander();
        return u;
    }
    static RatedVessel* AI(SUnit* u) { return static_cast<RatedVessel*>(u->GetAIObject()); }
    static NotingCaptain* Captain(SUnit* u) { return static_cast<NotingCaptain*>(u->GetCommander()); }
    SContact* Seen(int32_t id)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SUBMARINE, id, "boat", 2);
        m_world->AddUnit(u);
        return m_group->GetPlot()->AddContact(u);
    }
    static int Count(const std::vector<std::pair<uint32_t, intptr_t>>& got, uint32_t id)
    {
        return (int)std::count_if(got.begin(), got.end(), [id](const auto& m) { return m.first == id; });
    }

    SUnitGroup* m_group = nullptr;
    LitGroup m_cmdr;
    ReportedSide m_side;
    std::vector<std::unique_ptr<NotingCaptain>> m_captains;
    std::vector<std::unique_ptr<AITacBasicVesselGroup>> m_subs;
    std::vector<std::unique_ptr<SProjectile>> m_torpedoes;
};

} // namespace

// Fired upon without warning, a group does what its doctrine's chain holds:
// a convoy without escorts calls for them on a torpedo hit, merchants fire
// star shells in the dark, and every ship turns 40 degrees away from the
// threat or scatters.
TEST_F(CrewedTest, UnexpectedFireCallsEscortsLightsTheSceneAndTurnsAway)
{
    enum Fleet { MERCHANTS, ESCORTED };
    struct Action
    {
        uint32_t kind;
        int32_t param;
    };
    struct Case
    {
        Fleet fleet;
        int32_t hit;
        std::vector<Action> chain;
        float light;
        int reports;
        bool illuminated;
        float turn; // the angle every ship turns by; -1: no turn order
        float duration;
        bool panic;
    };
    const float T = AITacBasicVesselGroup::TURN_AWAY_ANGLE;
    const Case cases[] = {
        { MERCHANTS, 6, { { 40, 0 } }, 1.0f, 1, false, T, 360.0f, false },
        { MERCHANTS, 1, { { 40, 0 } }, 1.0f, 0, false, 0.0f, 360.0f, false },
        { MERCHANTS, 7, { { 40, 5 } }, 1.0f, 1, false, T, 300.0f, false },
        { ESCORTED, 7, { { 41, 15 }, { 40, 5 } }, 1.0f, 0, false, T, 900.0f, true },
        { ESCORTED, 6, { { 41, 0 } }, 1.0f, 0, false, 0.0f, 360.0f, true },
        { MERCHANTS, 6, { { 39, 50 } }, 0.45f, 1, true, -1.0f, 0.0f, false },
        { MERCHANTS, 6, { { 39, 0 } }, 0.45f, 1, false, -1.0f, 0.0f, false },
        { MERCHANTS, 6, { { 39, 0 } }, 0.3f, 1, true, -1.0f, 0.0f, false },
        { ESCORTED, 6, { { 39, 50 } }, 0.3f, 0, true, -1.0f, 0.0f, false },
        { MERCHANTS, 1, { { 39, 50 } }, 0.3f, 0, false, -1.0f, 0.0f, false },
        // Nothing the group acts on itself: nothing at all.
        { MERCHANTS, 6, { { 1, 0 } }, 0.3f, 0, false, -1.0f, 0.0f, false },
        { MERCHANTS, 6, {}, 0.3f, 0, false, -1.0f, 0.0f, false },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        m_world->SetNow(1000.0);
        std::vector<SUnit*> ships;
        for (uint32_t type : { 0x40E000u, 0x40F000u, 0x40C000u })
            ships.push_back(Ship(100 * n + (int32_t)ships.size(), type));
        if (c.fleet == ESCORTED)
            ships.push_back(Ship(100 * n + 50, 0x405000));
        std::vector<std::unique_ptr<AIDoctrineAction>> actions;
        for (const Action& a : c.chain) {
            actions.emplace_back(new AIDoctrineAction());
            actions.back()->m_uKind = a.kind;
            actions.back()->m_nParam1 = a.param;
            if (actions.size() > 1)
                actions[actions.size() - 2]->m_pNext = actions.back().get();
        }
        m_side.m_chain = actions.empty() ? nullptr : actions[0].get();
        m_side.m_reports.clear();
        m_cmdr.m_light = c.light;
        m_cmdr.m_nActionState = AITacBasicVesselGroup::ON_PATROL;
        m_group->SetCourse(0.0f);
        SUnit* struck = ships[1];
        // The threat to starboard of the course: the ships turn to port.
        float bearing = 1.0f;
        int32_t report[5] = { c.hit, 0, 2, 0, 0 };
        std::memcpy(&report[3], &bearing, sizeof bearing);
        m_cmdr.OnMessage((intptr_t)Captain(struck), AIEVT_UNEXPECTED_FIRE, (intptr_t)report);

        ASSERT_EQ((size_t)c.reports, m_side.m_reports.size());
        if (c.reports) {
            EXPECT_EQ((uint32_t)AIMSG_REPORT_UNDER_FIRE, m_side.m_reports[0].uKind);
            EXPECT_EQ(m_group->GetID(), m_side.m_reports[0].nGroupId);
        }
        int lit = 0;
        for (SUnit* s : ships) {
            NotingCaptain* captain = Captain(s);
            const AIOrder* shells = captain->m_orders.FindStanding(CAPTAIN_ORDER_ILLUMINATION);
            if (shells) {
                ++lit;
                EXPECT_NE(0x405000u, s->GetType());
                EXPECT_GE(shells->m_nValue1, 60);
                EXPECT_LE(shells->m_nValue1, 64);
                EXPECT_GE(shells->m_nValue2, 1);
                EXPECT_LE(shells->m_nValue2, 3);
            }
            const AIOrder* turn = captain->m_orders.FindStanding(CAPTAIN_ORDER_TURN_AWAY);
            if (c.turn < 0.0f) {
                EXPECT_EQ(nullptr, turn);
                continue;
            }
            ASSERT_NE(nullptr, turn);
            EXPECT_FLOAT_EQ(c.turn, turn->GetFloat2());
            EXPECT_FLOAT_EQ(c.duration, turn->GetFloat1());
            EXPECT_FLOAT_EQ(1010.0f, turn->m_fTimeLimit);
            EXPECT_EQ(c.panic, (turn->m_uFlags & 0x1000000u) != 0);
        }
        if (c.illuminated) {
            // The struck ship fires its own, at once after 8 s, with one to
            // three other merchants.
            const AIOrder* own = Captain(struck)->m_orders.FindStanding(CAPTAIN_ORDER_ILLUMINATION);
            ASSERT_NE(nullptr, own);
            EXPECT_EQ(60, own->m_nValue1);
            EXPECT_FLOAT_EQ(1008.0f, own->m_fTimeLimit);
            EXPECT_GE(lit, 2);
            EXPECT_LE(lit, 3);
        } else {
            EXPECT_EQ(0, lit);
        }
        for (SUnit* s : ships)
            m_group->RemoveUnit(s);
    }

    // Threat to port: the turn goes the other way, by the same angle; a
    // second hit is a second call for escorts.
    AIDoctrineAction turn;
    turn.m_uKind = 40;
    m_side.m_chain = &turn;
    m_side.m_reports.clear();
    SUnit* struck = Ship(900, 0x40E000);
    float bearing = -1.0f;
    int32_t report[5] = { 6, 0, 2, 0, 0 };
    std::memcpy(&report[3], &bearing, sizeof bearing);
    m_cmdr.UnexpectedFire((intptr_t)Captain(struck), AIEVT_UNEXPECTED_FIRE2, (intptr_t)report);
    m_cmdr.UnexpectedFire((intptr_t)Captain(struck), AIEVT_UNEXPECTED_FIRE2, (intptr_t)report);
    EXPECT_EQ(2u, m_side.m_reports.size());
    const AIOrder* away = Captain(struck)->m_orders.FindStanding(CAPTAIN_ORDER_TURN_AWAY);
    ASSERT_NE(nullptr, away);
    EXPECT_FLOAT_EQ(-0.6981317f, away->GetFloat2());
    // Dead ahead counts as starboard.
    m_group->RemoveUnit(struck);
    SUnit* ahead = Ship(901, 0x40E000);
    bearing = 0.0f;
    std::memcpy(&report[3], &bearing, sizeof bearing);
    m_cmdr.UnexpectedFire((intptr_t)Captain(ahead), AIEVT_UNEXPECTED_FIRE2, (intptr_t)report);
    away = Captain(ahead)->m_orders.FindStanding(CAPTAIN_ORDER_TURN_AWAY);
    ASSERT_NE(nullptr, away);
    EXPECT_FLOAT_EQ(0.6981317f, away->GetFloat2());
    // Without a sender, a report or in override: nothing.
    m_side.m_reports.clear();
    m_cmdr.UnexpectedFire(0, AIEVT_UNEXPECTED_FIRE, (intptr_t)report);
    m_cmdr.UnexpectedFire((intptr_t)Captain(ahead), AIEVT_UNEXPECTED_FIRE, 0);
    m_cmdr.SetFlag4(true);
    m_cmdr.UnexpectedFire((intptr_t)Captain(ahead), AIEVT_UNEXPECTED_FIRE, (intptr_t)report);
    EXPECT_TRUE(m_side.m_reports.empty());
}

// Investigating a unit: the guide's captain goes for it, every captain and
// subgroup hears of it, and the group acts on its own.
TEST_F(CrewedTest, AUnitIsInvestigatedByTheGuideWithEveryCaptainTold)
{
    AIOrder order;
    order.m_eOrder = 214;
    order.m_nValue1 = 77;
    EXPECT_FALSE(m_cmdr.OnKind214(&order));
    SUnit* guide = Ship(1, 0x405000);
    SUnit* second = Ship(2, 0x405000);
    EXPECT_FALSE(m_cmdr.OnKind214(nullptr));
    ASSERT_TRUE(m_cmdr.OnKind214(&order));
    EXPECT_EQ(AITacBasicVesselGroup::INVESTIGATING, m_cmdr.m_nActionState);
    EXPECT_TRUE(m_cmdr.GetFlags() & 8u);
    const std::vector<std::pair<uint32_t, intptr_t>> toGuide
        = { { AIMSG_DC_ATTACK, 77 }, { AIMSG_INVESTIGATE_UNIT, (intptr_t)&order } };
    EXPECT_EQ(toGuide, Captain(guide)->m_got);
    const std::vector<std::pair<uint32_t, intptr_t>> toOther
        = { { AIMSG_INVESTIGATE_UNIT, (intptr_t)&order } };
    EXPECT_EQ(toOther, Captain(second)->m_got);
    // A group already about something keeps its state.
    m_cmdr.m_nActionState = AITacBasicVesselGroup::SHADOWING;
    m_cmdr.OnMessage(0, AIMSG_INVESTIGATE_UNIT, (intptr_t)&order);
    EXPECT_EQ(AITacBasicVesselGroup::SHADOWING, m_cmdr.m_nActionState);
    EXPECT_EQ(4u, Captain(guide)->m_got.size());
}

// An intercept by attack mode: the best-armed ship's depth-charge run with
// the others in a wedge behind it, or the guide on an attack course or at
// 8000 m; no armed ship ends the hunt.
TEST_F(CrewedTest, AnInterceptGoesToTheShipItsModeNames)
{
    SUnit* guide = Ship(1, 0x405000, 1.0f);
    SUnit* best = Ship(2, 0x405000, 3.0f);
    SUnit* third = Ship(3, 0x402000, 2.0f);
    SContact* boat = Seen(40);
    struct Case
    {
        intptr_t mode;
        SUnit* attacker;
        uint32_t message;
    };
    // (The wedge of a best-armed run makes that ship the guide, so it comes
    // last.)
    const Case cases[] = {
        { AITacBasicVesselGroup::ATTACK_MODE_GUIDE_COURSE, guide, AIMSG_ATTACK_COURSE },
        { AITacBasicVesselGroup::ATTACK_MODE_GUIDE_8000, guide, AIMSG_ATTACK_8000 },
        { 0x400, nullptr, 0 },
        { AITacBasicVesselGroup::ATTACK_MODE_BEST_ARMED, best, AIMSG_DC_ATTACK },
    };
    for (const Case& c : cases) {
        for (SUnit* u : { guide, best, third })
            AI(u)->m_got.clear();
        AIOrder order;
        order.m_eOrder = 230;
        order.m_nValue1 = 40;
        order.m_nValue2 = c.mode;
        EXPECT_EQ(c.attacker != nullptr, m_cmdr.OnKind230(&order)) << c.mode;
        EXPECT_TRUE(m_cmdr.GetFlags() & 8u);
        for (SUnit* u : { guide, best, third }) {
            const auto& got = AI(u)->m_got;
            const bool attacks = u == c.attacker;
            const bool told
                = std::find(got.begin(), got.end(), std::make_pair(c.message, (intptr_t)boat)) != got.end();
            EXPECT_EQ(attacks, told) << c.mode << " " << u->GetID();
        }
    }
    // The wedge forms on the attacker.
    AIOrder order;
    order.m_eOrder = 230;
    order.m_nValue1 = 40;
    order.m_nValue2 = AITacBasicVesselGroup::ATTACK_MODE_BEST_ARMED;
    ASSERT_TRUE(m_cmdr.OnKind230(&order));
    EXPECT_EQ(FORMATION_WEDGE, m_cmdr.m_stations.m_nFormationKind);
    EXPECT_EQ(best->GetID(), m_cmdr.m_stations.m_nFormationId);
    // An unknown contact: nobody is told.
    order.m_nValue1 = 41;
    AI(best)->m_got.clear();
    EXPECT_FALSE(m_cmdr.OnKind230(&order));
    EXPECT_EQ(0, Count(AI(best)->m_got, AIMSG_DC_ATTACK));
    // Nobody armed: no attack, and the hunt ends.
    for (SUnit* u : { guide, best, third })
        AI(u)->m_rating = 0.0f;
    m_cmdr.m_nActionState = AITacBasicVesselGroup::ASW_APPROACH;
    m_cmdr.m_events.clear();
    order.m_nValue1 = 40;
    EXPECT_FALSE(m_cmdr.OnKind230(&order));
    ASSERT_FALSE(m_cmdr.m_events.empty());
    EXPECT_EQ((uint32_t)AIMSG_GROUP_EVENT_4068, m_cmdr.m_events[0].first);
    EXPECT_EQ(AITacBasicVesselGroup::ON_PATROL, m_cmdr.m_nActionState);
    EXPECT_FALSE(m_cmdr.OnKind230(nullptr));
}

// The hunt's attack (kind 231): the best-armed ship runs in on the boat its
// depth charges are set for, the group wedged behind it, in state 20.
TEST_F(CrewedTest, AnAswAttackSendsTheBestArmedShipOnItsDepthChargeTarget)
{
    AIOrder order;
    order.m_eOrder = AITacBasicVesselGroup::ORDER_KIND_INITIATE_ASW;
    EXPECT_FALSE(m_cmdr.DispatchOrder(nullptr));
    Ship(1, 0x405000, 1.0f);
    SUnit* best = Ship(2, 0x405000, 3.0f);
    SContact* boat = Seen(40);
    m_cmdr.m_nActionState = AITacBasicVesselGroup::ASW_APPROACH;
    // No target for the depth charges yet.
    EXPECT_FALSE(m_cmdr.InitiateAsw(&order));
    EXPECT_EQ(AITacBasicVesselGroup::ASW_APPROACH, m_cmdr.m_nActionState);

    RatedVessel* ai = AI(best);
    ai->m_pDepthChargeRacks = new AIDirectorBattery();
    AIDepthChargeGunner* gunner = new AIDepthChargeGunner();
    ASSERT_TRUE(ai->m_pDepthChargeRacks->Add(gunner));
    gunner->m_pTarget = boat;
    ai->SetDepthChargeChoice(DC_CHOICE_RACKS);
    EXPECT_TRUE(m_cmdr.DispatchOrder(&order));
    EXPECT_EQ(AITacBasicVesselGroup::ASW_ATTACK, m_cmdr.m_nActionState);
    EXPECT_EQ(1, Count(ai->m_got, AIMSG_DC_ATTACK));
    EXPECT_EQ(std::make_pair((uint32_t)AIMSG_DC_ATTACK, (intptr_t)boat), ai->m_got.back());
    EXPECT_EQ(FORMATION_WEDGE, m_cmdr.m_stations.m_nFormationKind);
    EXPECT_EQ(best->GetID(), m_cmdr.m_stations.m_nFormationId);
}

// A depth-charge run of the group's step goes to the first live ship that
// is not the guide: its captain is told the boat's unit id (word 1 of the
// record it reads), so it can take the boat as its depth-charge target.
TEST_F(CrewedTest, ADepthChargeRunSendsAShipThatIsNotTheGuideOnTheBoat)
{
    SUnit* first = Ship(1, 0x405000, 1.0f);
    SUnit* second = Ship(2, 0x405000, 1.0f);
    SUnit* third = Ship(3, 0x405000, 1.0f);
    m_cmdr.SetFormation(FORMATION_WEDGE, 1200.0f, first->GetID(), 0);
    SUnit* guide = m_cmdr.GetFormationGuide(true);
    ASSERT_EQ(first, guide);
    AIOrder run;
    run.m_eOrder = 207;
    run.m_nValue1 = 40;
    run.m_uActors = 0x80000000u;
    m_cmdr.BeginStep(&run);
    std::vector<int32_t> told;
    SUnit* sent = nullptr;
    for (SUnit* u : { first, second, third })
        if (!Captain(u)->m_engaged.empty()) {
            EXPECT_EQ(nullptr, sent) << "only one ship runs";
            sent = u;
            told = Captain(u)->m_engaged;
        }
    EXPECT_EQ(second, sent);
    EXPECT_EQ(std::vector<int32_t> { 40 }, told);
}

// Attacking with the guide: the guide's captain leads with the record, every
// ship gets its engagement range and every captain its parameters.
TEST_F(CrewedTest, TheGuideLeadsAnAttackWithEveryShipsEngagementSet)
{
    float throttle = 0.8f;
    int32_t record[6] = { 40, 0, 0, 22, 1, 6 };
    std::memcpy(&record[2], &throttle, sizeof throttle);
    EXPECT_FALSE(m_cmdr.AttackWithGuide(record));
    SUnit* guide = Ship(1, 0x405000);
    SUnit* second = Ship(2, 0x405000);
    EXPECT_FALSE(m_cmdr.AttackWithGuide(nullptr));
    ASSERT_TRUE(m_cmdr.AttackWithGuide(record));
    EXPECT_TRUE(m_cmdr.GetFlags() & 8u);
    EXPECT_EQ(1, Count(Captain(guide)->m_got, AIMSG_ATTACK_WITH_GUIDE));
    EXPECT_EQ(0, Count(Captain(second)->m_got, AIMSG_ATTACK_WITH_GUIDE));
    for (SUnit* u : { guide, second }) {
        EXPECT_EQ((std::vector<std::vector<int32_t>> { { 6, 0, 0, 22 } }), AI(u)->m_ranges) << u->GetID();
        EXPECT_EQ((std::vector<std::vector<int32_t>> { { 1, 6 } }), Captain(u)->m_parameters) << u->GetID();
    }
}

// A major destroyer attack: the groups approach in columns, the guide's
// captain leads with the attack record, and each group's ships set their
// batteries by its role; a torpedo attack whose lead has no tubes closes to
// three quarters of the first tubes' range (at most 14 km) or becomes a gun
// attack.
TEST_F(CrewedTest, AMajorAttackCastsTheGroupsAndLeadsWithTheGuide)
{
    enum Fit { NONE, SECOND, FAR };
    struct Case
    {
        int32_t kind;
        intptr_t formation;
        Fit tubes;
        int32_t recordKind;
        int32_t reach; // 0: no range order to the lead
    };
    const Case cases[] = {
        { 4, 0, NONE, 4, 0 },
        { 6, 0, SECOND, 6, 9000 },
        { 6, 0, FAR, 6, 14000 },
        { 6, 0, NONE, 4, 0 },
        { 4, 24, NONE, 4, 0 },
        { 7, 24, NONE, 7, 0 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n++);
        m_group->SetCommander(nullptr);
        for (SUnitGroup* g = m_group->GetFirstChild(); g; g = g->GetNextSibling())
            g->SetCommander(nullptr);
        m_group = new SUnitGroup(0, "force", 10 + n, 1, true);
        m_world->AddGroup(m_group);
        m_group->SetCommander(&m_cmdr);
        m_cmdr.SetGroup(m_group);
        m_cmdr.m_stations.FreeEntries();
        const int32_t base = 100 * n;
        SUnit* lead = Ship(base + 1, 0x405000);
        SUnit* second = Ship(base + 2, 0x405000);
        SUnit* cruiser = Ship(base + 3, 0x408000, 0.0f, Subgroup(VGROUP_CRUISER_DIV));
        SUnit* merchant = Ship(base + 4, 0x40E000, 0.0f, Subgroup(VGROUP_MERCHANT_DIV));
        SUnit* loose = Ship(base + 5, 0x405000, 0.0f, Subgroup(0));
        if (c.tubes != NONE)
            Tubes(second, c.tubes == SECOND ? 12000.0f : 20000.0f);
        if (c.formation == 24) {
            // Kept as it is: a column on the lead.
            ASSERT_TRUE(m_cmdr.SetFormation(FORMATION_COLUMN, 800.0f, lead->GetID(), 0));
            for (SUnit* u : { lead, second, cruiser, merchant, loose })
                AI(u)->m_got.clear();
        }
        AIOrder order;
        order.m_eOrder = AITacBasicVesselGroup::ORDER_KIND_MAJOR_ATTACK;
        order.m_nValue1 = 77;
        order.m_nValue2 = c.kind;
        order.m_nValue3 = c.formation;
        ASSERT_TRUE(m_cmdr.DispatchOrder(&order));
        EXPECT_EQ(c.recordKind, order.m_nValue2);

        // The approach columns reach the destroyers and the cruiser.
        EXPECT_EQ(c.formation == 24 ? 0 : 1, Count(AI(cruiser)->m_got, AIEVT_STATION_RECORD));
        ASSERT_EQ(1u, Captain(lead)->m_attacks.size());
        float throttle = 0.0f;
        std::memcpy(&throttle, &Captain(lead)->m_attacks[0][2], sizeof throttle);
        EXPECT_FLOAT_EQ(0.8f, throttle);
        const std::vector<int32_t> record = { 77, 0, Captain(lead)->m_attacks[0][2], 22, 1, c.recordKind };
        EXPECT_EQ(record, Captain(lead)->m_attacks[0]);
        EXPECT_TRUE(Captain(second)->m_attacks.empty());
        if (c.reach)
            EXPECT_EQ(std::vector<int32_t> { c.reach }, AI(lead)->m_reach);
        else
            EXPECT_TRUE(AI(lead)->m_reach.empty());

        using Words = std::vector<std::vector<int32_t>>;
        const bool guns = c.recordKind == 4;
        const Words destroyerRanges
            = guns ? Words { { 2, 0, 0, 5 } } : Words { { 4, 2, 0, 5 }, { 2, 0, 0, 5 } };
        const Words destroyerParameters = guns ? Words { { 17, 2 } } : Words { { 17, 4 }, { 23, 2 } };
        for (SUnit* u : { lead, second }) {
            EXPECT_EQ(destroyerRanges, AI(u)->m_ranges);
            EXPECT_EQ(destroyerParameters, Captain(u)->m_parameters);
        }
        EXPECT_EQ((Words { { 2, 0, 0, 5 } }), AI(cruiser)->m_ranges);
        EXPECT_EQ((Words { { guns ? 1 : 7, 2 } }), Captain(cruiser)->m_parameters);
        for (SUnit* u : { merchant, loose }) {
            EXPECT_TRUE(AI(u)->m_ranges.empty());
            EXPECT_TRUE(Captain(u)->m_parameters.empty());
        }
    }
    EXPECT_FALSE(m_cmdr.MajorAttack(nullptr));
}
