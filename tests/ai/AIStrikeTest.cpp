#include "support/ExpectFatal.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIAttackPlan.h"
#include "ai/AICommander.h"
#include "ai/AIOrder.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIStrikeUtil.h"
#include "engine/RVector3.h"
#include "systems/SProjectile.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"
#include "world/SPlot.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Attackers at sea (or in the air) with their own plot, targets to the
// north, and a shell that flies at 500 m/s out to 10 km.
class StrikeTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_world->SetNow(1000.0);
        m_shell.m_fSpeed = 500.0f;
        m_shell.m_aRange[SProjectile::RANGE_SURFACE] = 10000.0f;
        m_shell.m_aRange[SProjectile::RANGE_AIR] = 4000.0f;
        ClearStrikeUnits();
    }
    void TearDown() override
    {
        for (auto& u : m_units)
            u->SetAIObject(nullptr);
        m_units.clear();
        ClearStrikeUnits();
        WorldFixture::TearDown();
    }

    // A unit at (x, height, z) whose engines run at the given throttle with
    // a top speed of 10 m/s.
    SUnit* Unit(int id, float x, float height, float z, float throttle = 1.0f)
    {
        SUnit* u = MakeTestUnit(0x405000, id, "unit");
        u->m_fMaxSpeed = 10.0f;
        u->m_fAcceleration = 10.0f;
        SObject* body = u->GetPhysicsObject();
        body->SetLocalPosition(RVector3(x, height, z));
        SPropulsion* plant = new SPropulsion(1, u, 1);
        u->AddSystem(plant);
        plant->SetThrottle(throttle);
        m_units.emplace_back(u);
        return u;
    }
    // The attacker's own plot, holding a fresh contact on the target whose
    // last fix is where the target is.
    SContact* Track(SUnit* attacker, SUnit* target, float course = 0.0f, float speed = 0.0f)
    {
        SPlot* plot = attacker->m_pPlot;
        if (!plot) {
            // The unit owns its plot.
            plot = attacker->m_pPlot = new SPlot(attacker);
            attacker->m_uControlFlags |= UNIT_CTRL_OWN_PLOT;
        }
        SContact* c = plot->FindContactForUnit(target);
        if (!c)
            c = plot->AddContact(target);
        c->m_lastFix = target->GetPhysicsObject()->GetGeoPosition(true);
        c->m_fLastUpdate = m_world->GetTime();
        c->m_fRangeError = 0.0f;
        c->m_fCourse = course;
        c->m_fSpeed = speed;
        c->m_fSpeedConfidence = 1.0f;
        c->m_fSpeedError = 0.0f;
        c->m_uFlags |= CONTACT_COURSE | CONTACT_SPEED;
        return c;
    }
    static SGeoPosition At(float x, float z)
    {
        SGeoPosition p;
        p.SetLocal(x, 0.0f, z);
        return p;
    }
    static RVector3 Local(const SGeoPosition& p)
    {
        SGeoPosition q(p.GetLongitude(), p.GetLatitude(), 0.0);
        RVector3 v;
        q.GetLocal(v);
        return v;
    }
    // A plan of the given assignments, in that order.
    struct Assignment
    {
        SUnit* attacker;
        SContact* target;
    };
    AIAttackPlan* Plan(std::initializer_list<Assignment> list)
    {
        AIAttackPlan* plan = new AIAttackPlan();
        AIPlanAssignment** tail = &plan->m_pAssignments;
        for (const Assignment& a : list) {
            plan->AddAttacker(a.attacker);
            if (!plan->HasTarget(a.target))
                plan->AddTarget(a.target);
            AIPlanAssignment* x = new AIPlanAssignment();
            x->m_pAmmo = &m_shell;
            x->m_nRounds = 2;
            x->m_pTarget = a.target;
            x->m_pAttacker = a.attacker;
            *tail = x;
            tail = &x->m_pNext;
        }
        return plan;
    }
    // A lone entry for one attacker at one target, its firing point at p.
    SPAIAttackOrder* Entry(SUnit* attacker, SContact* target, const SGeoPosition& p)
    {
        AIOrder* wp = NewWaypointOrder((float)p.GetLongitude(), (float)p.GetLatitude(), 250.0f);
        wp->AppendSibling(NewTelegraphOrder(3));
        AIAttackPlan* own = new AIAttackPlan();
        own->AddAttacker(attacker);
        own->AddTarget(target);
        own->m_pAssignments = new AIPlanAssignment();
        own->m_pAssignments->m_pAmmo = &m_shell;
        own->m_pAssignments->m_nRounds = 1;
        own->m_pAssignments->m_pTarget = target;
        own->m_pAssignments->m_pAttacker = attacker;
        wp->m_pNext = NewStrikeOrder(own);
        return MakeAttackEntry(wp);
    }

    SProjectile m_shell;
    std::vector<std::unique_ptr<SUnit>> m_units;
};

// Frees entries and whatever orders they still hold.
struct EntryKeeper
{
    ~EntryKeeper()
    {
        AIStrike holder(nullptr);
        holder.m_entries = entries;
    }
    std::vector<SPAIAttackOrder*> entries;
};

} // namespace

TEST_F(StrikeTest, BuildStrikesMakesOneStrikeATargetAndChainsEachAttacker)
{
    SUnit* ship = Unit(1, 0.0f, 0.0f, 0.0f);
    SUnit* plane = Unit(2, 3000.0f, 500.0f, 0.0f);
    SUnit* t1 = Unit(10, 0.0f, 0.0f, 20000.0f);
    SUnit* t2 = Unit(11, 5000.0f, 0.0f, 20000.0f);
    SContact* c1 = Track(ship, t1);
    SContact* c2 = Track(ship, t2);
    SContact* planeC2 = Track(plane, t2);

    AIStrikeList strikes;
    BuildStrikes(&strikes, Plan({ { ship, c1 }, { ship, c2 }, { ship, c1 }, { plane, planeC2 } }));

    // One strike a target unit, entries in plan order.
    ASSERT_EQ(2u, strikes.m_strikes.size());
    AIStrike* first = strikes.m_strikes[0];
    AIStrike* second = strikes.m_strikes[1];
    EXPECT_EQ(t1, first->m_pTarget);
    EXPECT_EQ(t2, second->m_pTarget);
    ASSERT_EQ(2u, first->m_entries.size());
    ASSERT_EQ(2u, second->m_entries.size());
    SPAIAttackOrder* a1 = first->m_entries[0];
    SPAIAttackOrder* a3 = first->m_entries[1];
    SPAIAttackOrder* a2 = second->m_entries[0];
    SPAIAttackOrder* p1 = second->m_entries[1];
    EXPECT_EQ(ship, a2->GetAttacker());
    EXPECT_EQ(plane, p1->GetAttacker());

    // The ship's three entries run first, third, second, and its order tree
    // is the same chain.
    EXPECT_EQ(nullptr, a1->m_pPrevious);
    EXPECT_EQ(a3, a1->m_pNext);
    EXPECT_EQ(a2, a3->m_pNext);
    EXPECT_EQ(nullptr, a2->m_pNext);
    EXPECT_EQ(a3->m_pWaypoint, a1->m_pAttackOrder->m_pNext);
    EXPECT_EQ(a2->m_pWaypoint, a3->m_pAttackOrder->m_pNext);
    EXPECT_EQ(a1->m_pAttackOrder, a3->m_pPreviousOrder);
    EXPECT_EQ(a3->m_pWaypoint, a1->m_pNextOrder);
    EXPECT_EQ(nullptr, p1->m_pPrevious);

    // Each entry: a firing point where the attacker is (250 m at sea, 1 km
    // in the air), two-thirds speed beside it, and a strike order on a plan
    // of its own assignment.
    struct Case
    {
        SPAIAttackOrder* entry;
        SContact* target;
        float radius;
    };
    const Case cases[]
        = { { a1, c1, 250.0f }, { a3, c1, 250.0f }, { a2, c2, 250.0f }, { p1, planeC2, 1000.0f } };
    for (const Case& k : cases) {
        EXPECT_FLOAT_EQ(k.radius * k.radius, k.entry->m_pWaypoint->GetFloat3());
        EXPECT_EQ(AI_ORDER_SPEED, k.entry->m_pSpeedOrder->m_eOrder);
        EXPECT_EQ(k.entry->m_pWaypoint->m_pSibling, k.entry->m_pSpeedOrder);
        EXPECT_EQ(1, k.entry->m_pSpeedOrder->m_nValue1);
        EXPECT_EQ(3, k.entry->m_pSpeedOrder->m_nValue2);
        EXPECT_EQ(AI_ORDER_STRIKE, k.entry->m_pAttackOrder->m_eOrder);
        AIAttackPlan* own = k.entry->GetPlan();
        ASSERT_NE(nullptr, own);
        EXPECT_EQ(1, own->GetAttackerCount());
        EXPECT_EQ(1, own->GetTargetCount());
        ASSERT_NE(nullptr, own->GetAssignments());
        EXPECT_EQ(nullptr, own->GetAssignments()->m_pNext);
        EXPECT_EQ(k.target, k.entry->GetTarget());
        EXPECT_FALSE(k.entry->m_bPlanned);
    }
    const RVector3 p = Local(p1->GetWaypoint());
    EXPECT_NEAR(3000.0f, p.x, 1.0f);
    EXPECT_NEAR(0.0f, p.z, 1.0f);
}

TEST_F(StrikeTest, AnEntryTakesItsStrikeOrderFirstAndPutsARouteInOrder)
{
    SUnit* ship = Unit(1, 0.0f, 0.0f, 0.0f);
    SUnit* target = Unit(10, 0.0f, 0.0f, 8000.0f);
    SContact* c = Track(ship, target);
    AIAttackPlan* own = new AIAttackPlan();
    own->m_pAssignments = new AIPlanAssignment();
    own->m_pAssignments->m_pAttacker = ship;
    own->m_pAssignments->m_pTarget = c;

    // Firing point without a speed order; the step after it holds a later
    // speed, the strike and a last waypoint, in that order.
    AIOrder* wp = NewWaypointOrder(0.0f, 0.0f, 250.0f);
    AIOrder* laterSpeed = NewTelegraphOrder(5);
    AIOrder* strike = NewStrikeOrder(own);
    AIOrder* lastWaypoint = NewWaypointOrder(0.0f, 0.0f, 100.0f);
    wp->m_pNext = laterSpeed;
    laterSpeed->AppendSibling(strike);
    laterSpeed->AppendSibling(lastWaypoint);

    SPAIAttackOrder* e = MakeAttackEntry(wp);
    EntryKeeper keep { { e } };
    EXPECT_EQ(strike, e->m_pAttackOrder);
    EXPECT_EQ(strike, wp->m_pNext);
    EXPECT_EQ(lastWaypoint, strike->m_pSibling);
    EXPECT_EQ(laterSpeed, lastWaypoint->m_pSibling);
    EXPECT_EQ(nullptr, laterSpeed->m_pSibling);
    // Its own two-thirds speed, which only the entry refers to.
    EXPECT_TRUE(e->m_bOwnSpeedOrder);
    EXPECT_EQ(nullptr, wp->m_pSibling);
    EXPECT_EQ(3, e->m_pSpeedOrder->m_nValue2);
    EXPECT_EQ(own, e->GetPlan());
}

TEST_F(StrikeTest, BrokenRoutesAreFatal)
{
    EXPECT_FATAL(MakeAttackEntry(nullptr), "(!(t_pWaypoint))");
    EXPECT_FATAL(MakeAttackEntry(NewTelegraphOrder(3)), "(!(t_pWaypoint->m_eOrder == AI_ORDER_WAYPT))");
    EXPECT_FATAL(MakeAttackEntry(NewWaypointOrder(0, 0, 250)), "(!(t_pWaypoint->GetChild()))");
    EXPECT_FATAL(
        {
            AIOrder* wp = NewWaypointOrder(0, 0, 250);
            wp->m_pNext = NewTelegraphOrder(3);
            MakeAttackEntry(wp);
        },
        "(!(pNextOrder))");
    EXPECT_FATAL(
        {
            AIOrder* wp = NewWaypointOrder(0, 0, 250);
            wp->m_pNext = NewStrikeOrder(new AIAttackPlan());
            wp->m_pNext->AppendSibling(NewCourseOrder(1.0f));
            MakeAttackEntry(wp);
        },
        "(!(pChildOrder->m_eOrder == AI_ORDER_WAYPT))");
    EXPECT_FATAL(
        {
            AIOrder* wp = NewWaypointOrder(0, 0, 250);
            wp->AppendSibling(NewCourseOrder(1.0f));
            wp->m_pNext = NewStrikeOrder(new AIAttackPlan());
            MakeAttackEntry(wp);
        },
        "t_pWaypoint->GetSibling() && ( ( t_pWaypoint->GetSibling()->m_eOrder != AI_ORDER_SPEED ) || "
        "t_pWaypoint->GetSibling()->GetSibling() || t_pWaypoint->GetSibling()->GetChild() )");
    EXPECT_FATAL(SpeedOf(nullptr, NewCourseOrder(1.0f)), "(!(t_pOrder->m_eOrder == AI_ORDER_SPEED))");
    EXPECT_FATAL(SpeedOf(nullptr, NewTelegraphOrder(3)), "(!(t_pUnit))");
}

TEST_F(StrikeTest, LinkingKeepsTheEntryChainAndTheOrderChainTogether)
{
    SUnit* ship = Unit(1, 0.0f, 0.0f, 0.0f);
    SContact* c = Track(ship, Unit(10, 0.0f, 0.0f, 8000.0f));
    SPAIAttackOrder* a = Entry(ship, c, At(0, 1000));
    SPAIAttackOrder* b = Entry(ship, c, At(0, 2000));
    SPAIAttackOrder* x = Entry(ship, c, At(0, 3000));
    EntryKeeper keep { { a, b, x } };

    LinkNext(a, b);
    InsertAfter(a, x);
    // a, x, b, both ways and through the orders.
    EXPECT_EQ(x, a->m_pNext);
    EXPECT_EQ(b, x->m_pNext);
    EXPECT_EQ(a, x->m_pPrevious);
    EXPECT_EQ(x, b->m_pPrevious);
    EXPECT_EQ(x->m_pWaypoint, a->m_pAttackOrder->m_pNext);
    EXPECT_EQ(b->m_pWaypoint, x->m_pAttackOrder->m_pNext);
    EXPECT_EQ(x->m_pAttackOrder, b->m_pPreviousOrder);
    EXPECT_EQ(a, b->GetFirst());

    // Cutting x leaves a and b apart.
    CutEntry(x);
    EXPECT_EQ(nullptr, a->m_pNext);
    EXPECT_EQ(nullptr, a->m_pAttackOrder->m_pNext);
    EXPECT_EQ(nullptr, b->m_pPrevious);
    EXPECT_EQ(nullptr, b->m_pPreviousOrder);
    EXPECT_EQ(nullptr, x->m_pNext);
    EXPECT_EQ(nullptr, x->m_pPrevious);

    LinkNext(a, b);
    EXPECT_FATAL(LinkNext(a, x), "m_pNext");
    EXPECT_FATAL(LinkNext(x, b), "t_pNewNext->m_pPrevious");
}

TEST_F(StrikeTest, ArrivalWalksTheRouteAtEachLegsSpeed)
{
    // Half throttle: 5 m/s to the first firing point.
    SUnit* ship = Unit(1, 0.0f, 0.0f, 0.0f, 0.5f);
    SContact* c = Track(ship, Unit(10, 0.0f, 0.0f, 30000.0f));
    SPAIAttackOrder* a = Entry(ship, c, At(0, 1000));
    SPAIAttackOrder* b = Entry(ship, c, At(0, 3000));
    SPAIAttackOrder* d = Entry(ship, c, At(0, 4000));
    EntryKeeper keep { { a, b, d } };
    LinkNext(a, b);
    LinkNext(b, d);
    // After a: two-thirds telegraph (0.6 of 10 m/s); after b an exact 4 m/s.
    b->m_pSpeedOrder->m_nValue1 = 2;
    b->m_pSpeedOrder->SetFloat2(4.0f);

    EXPECT_NEAR(1000.0 + 1000.0 / 5.0, EstimateArrival(a), 0.5);
    EXPECT_NEAR(1200.0 + 2000.0 / 6.0, EstimateArrival(b), 0.5);
    EXPECT_NEAR(1200.0 + 2000.0 / 6.0 + 1000.0 / 4.0, EstimateArrival(d), 0.5);
    EXPECT_FLOAT_EQ(6.0f, SpeedOf(ship, a->m_pSpeedOrder));
    EXPECT_FLOAT_EQ(4.0f, SpeedOf(ship, b->m_pSpeedOrder));

    // A leg at speed 0 has no end.
    b->m_pSpeedOrder->SetFloat2(0.0f);
    EXPECT_EQ(STRIKE_NO_TIME, EstimateArrival(d));
    SUnit* stopped = Unit(2, 0.0f, 0.0f, 0.0f, 0.0f);
    SPAIAttackOrder* s = Entry(stopped, Track(stopped, Unit(11, 0, 0, 9000)), At(0, 1000));
    keep.entries.push_back(s);
    EXPECT_EQ(STRIKE_NO_TIME, EstimateArrival(s));
}

TEST_F(StrikeTest, AimingMovesTheFiringPointOnlyWhenTheTargetIsOutOfReach)
{
    SUnit* ship = Unit(1, 0.0f, 0.0f, 0.0f);
    SUnit* near = Unit(10, 0.0f, 0.0f, 8000.0f);
    SUnit* far = Unit(11, 0.0f, 0.0f, 30000.0f);
    SContact* cNear = Track(ship, near);
    SContact* cFar = Track(ship, far);

    // Within 0.9 of the reach: the start and the target's range.
    SGeoPosition point;
    float range = 0.0f;
    ASSERT_TRUE(InterceptPoint(At(0, 0), 10.0f, &m_shell, cNear, 1000.0, &point, &range));
    EXPECT_NEAR(8000.0f, range, 1.0f);
    EXPECT_NEAR(0.0f, Local(point).z, 1.0f);
    // Beyond it: the point moves toward the target until 9 km remain.
    ASSERT_TRUE(InterceptPoint(At(0, 0), 10.0f, &m_shell, cFar, 1000.0, &point, &range));
    EXPECT_FLOAT_EQ(9000.0f, range);
    EXPECT_NEAR(21000.0f, Local(point).z, 5.0f);
    EXPECT_NEAR(0.0f, Local(point).x, 5.0f);

    // The entry follows: out of reach it moves, in reach it stays.
    SPAIAttackOrder* e = Entry(ship, cFar, At(0, 0));
    SPAIAttackOrder* n = Entry(ship, cNear, At(0, 0));
    EntryKeeper keep { { e, n } };
    AimEntry(e, 4000.0, At(0, 0), 1000.0, false);
    EXPECT_NEAR(21000.0f, Local(e->GetWaypoint()).z, 5.0f);
    EXPECT_NEAR(9000.0 / 500.0, e->m_dFlightTime, 0.05);
    AimEntry(n, 4000.0, At(0, 0), 1000.0, false);
    EXPECT_NEAR(0.0f, Local(n->GetWaypoint()).z, 1.0f);
    EXPECT_NEAR(8000.0 / 500.0, n->m_dFlightTime, 0.05);

    // A contact not heard of for over two minutes is not aimed at.
    cFar->m_fLastUpdate = 1000.0f - 121.0f;
    SPAIAttackOrder* stale = Entry(ship, cFar, At(0, 0));
    keep.entries.push_back(stale);
    AimEntry(stale, 4000.0, At(0, 0), 1000.0, false);
    EXPECT_EQ(STRIKE_NO_TIME, stale->m_dFlightTime);
    EXPECT_NEAR(0.0f, Local(stale->GetWaypoint()).z, 1.0f);

    // Aircraft are reached by the air range.
    EXPECT_NEAR(8000.0 / 500.0, AttackDelay(n), 1.0);
    SUnit* plane = MakeTestUnit(UNIT_CAT_AIRCRAFT, 12, "plane");
    m_units.emplace_back(plane);
    plane->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, 500.0f, 6000.0f));
    SPAIAttackOrder* air = Entry(ship, Track(ship, plane), At(0, 0));
    keep.entries.push_back(air);
    EXPECT_EQ(STRIKE_NO_TIME, AttackDelay(air));
}

TEST_F(StrikeTest, AStrikeAlreadyOnTimeIsPlannedWithoutMovingAnything)
{
    // Two ships the same distance from a target in reach of both.
    SUnit* a = Unit(1, -3000.0f, 0.0f, 0.0f);
    SUnit* b = Unit(2, 3000.0f, 0.0f, 0.0f);
    SUnit* target = Unit(10, 0.0f, 0.0f, 5000.0f);
    AIStrikeList strikes;
    BuildStrikes(&strikes, Plan({ { a, Track(a, target) }, { b, Track(b, target) } }));
    ASSERT_EQ(1u, strikes.m_strikes.size());
    std::vector<RVector3> before;
    for (SPAIAttackOrder* e : strikes.m_strikes[0]->m_entries)
        before.push_back(Local(e->GetWaypoint()));

    ScheduleStrikes(&strikes);
    ASSERT_EQ(1u, strikes.m_strikes.size());
    int i = 0;
    for (SPAIAttackOrder* e : strikes.m_strikes[0]->m_entries) {
        EXPECT_TRUE(e->m_bPlanned);
        EXPECT_NEAR(before[i].x, Local(e->GetWaypoint()).x, 0.5f);
        EXPECT_NEAR(before[i].z, Local(e->GetWaypoint()).z, 0.5f);
        ++i;
    }
}

TEST_F(StrikeTest, ALateAttackerIsFittedSoBothWeaponsArriveTogether)
{
    // One ship in reach now, one 20 km further out: the near one must wait
    // for the far one.
    SUnit* near = Unit(1, 0.0f, 0.0f, 0.0f);
    SUnit* far = Unit(2, 0.0f, 0.0f, -25000.0f);
    SUnit* target = Unit(10, 0.0f, 0.0f, 5000.0f);
    AIStrikeList strikes;
    BuildStrikes(&strikes, Plan({ { near, Track(near, target) }, { far, Track(far, target) } }));
    ScheduleStrikes(&strikes);
    ASSERT_EQ(1u, strikes.m_strikes.size());
    SPAIAttackOrder* n = strikes.m_strikes[0]->m_entries[0];
    SPAIAttackOrder* f = strikes.m_strikes[0]->m_entries[1];
    // The far ship runs in to 9 km of the target and sets the time.
    EXPECT_NEAR(-4000.0f, Local(f->GetWaypoint()).z, 5.0f);
    const double tFar = EstimateArrival(f) + AttackDelay(f);
    EXPECT_NEAR(1000.0 + 21000.0 / 10.0 + 9000.0 / 500.0, tFar, 1.0);
    EXPECT_TRUE(f->m_bPlanned);
    // The near ship, already in reach, is to fire then: it is given the
    // time and an exact speed that gets it there no sooner.
    EXPECT_NEAR(tFar, n->m_dScheduledTime + n->m_dFlightTime, STRIKE_TOLERANCE);
    EXPECT_EQ(2, n->m_pSpeedOrder->m_nValue1);
    EXPECT_LT(n->m_pSpeedOrder->GetFloat2(), 10.0f);
}

TEST_F(StrikeTest, PlanStrikesHandsEachAttackerItsRoute)
{
    SUnit* ship = Unit(1, 0.0f, 0.0f, 0.0f);
    SUnit* t1 = Unit(10, 0.0f, 0.0f, 5000.0f);
    SUnit* t2 = Unit(11, 2000.0f, 0.0f, 6000.0f);
    AIObject ai;
    AICommander captain;
    ai.m_pCmdr = &captain;
    ship->SetAIObject(&ai);

    PlanStrikes(Plan({ { ship, Track(ship, t1) }, { ship, Track(ship, t2) } }));

    // Independent now, and entered in the strike-unit list once.
    EXPECT_TRUE(ai.GetFlags() & 0x8);
    ASSERT_EQ(1u, GetStrikeUnits().size());
    EXPECT_EQ(1, GetStrikeUnits()[0]);
    // Firing point, strike, firing point, strike.
    AIOrderList& main = captain.GetOrders().m_main;
    ASSERT_EQ(4, main.CountSteps());
    EXPECT_EQ(AI_ORDER_WAYPT, main.StepAt(0)->m_eOrder);
    EXPECT_EQ(AI_ORDER_STRIKE, main.StepAt(1)->m_eOrder);
    EXPECT_EQ(AI_ORDER_WAYPT, main.StepAt(2)->m_eOrder);
    EXPECT_EQ(AI_ORDER_STRIKE, main.StepAt(3)->m_eOrder);
    EXPECT_NE(0, main.StepAt(1)->m_nValue1);
    ship->SetAIObject(nullptr);
}

TEST_F(StrikeTest, OnlyIndependentUnitsAreRegisteredAndEachOnce)
{
    SUnit* a = Unit(1, 0, 0, 0);
    SUnit* b = Unit(2, 0, 0, 0);
    AIObject independent, bound;
    independent.SetFlag8(true);
    a->SetAIObject(&independent);
    b->SetAIObject(&bound);
    RegisterStrikeUnit(a);
    RegisterStrikeUnit(a);
    RegisterStrikeUnit(b);
    RegisterStrikeUnit(nullptr);
    ASSERT_EQ(1u, GetStrikeUnits().size());
    EXPECT_EQ(1, GetStrikeUnits()[0]);
}

TEST_F(StrikeTest, AnEntryThatCannotMakeItStaysWhereItWasAndSaysHowLate)
{
    SUnit* ship = Unit(1, 0.0f, 0.0f, 0.0f);
    SContact* c = Track(ship, Unit(10, 0.0f, 0.0f, 30000.0f));
    SPAIAttackOrder* e = Entry(ship, c, At(500, 0));
    EntryKeeper keep { { e } };
    // 21 km to run at 10 m/s and 18 s of flight: 2118 s from now at best.
    const double late = FitEntry(nullptr, e, 1100.0);
    EXPECT_NEAR(1000.0 + 2100.0 + 18.0 - 1100.0, late, 1.0);
    EXPECT_NEAR(500.0f, Local(e->GetWaypoint()).x, 1.0f);
    EXPECT_EQ(nullptr, e->m_pNext);
    EXPECT_EQ(0.0, e->m_dScheduledTime);
    // Given the time it fits: from where the ship is, at full speed.
    EXPECT_EQ(0.0, FitEntry(nullptr, e, 3118.0));
    EXPECT_NEAR(21000.0f, Local(e->GetWaypoint()).z, 5.0f);
    EXPECT_NEAR(3100.0, e->m_dScheduledTime, 1.0);
    EXPECT_NEAR(10.0f, e->m_pSpeedOrder->GetFloat2(), 0.05f);
}

TEST_F(StrikeTest, ASpareTimeIsSpentOnTheWayTowardAMovingTarget)
{
    // The target in reach steams north at 5 m/s; the attack is an hour away.
    SUnit* ship = Unit(1, 0.0f, 0.0f, 0.0f);
    SUnit* target = Unit(10, 0.0f, 0.0f, 5000.0f);
    target->GetPhysicsObject()->SetVelocity(RVector3(0.0f, 0.0f, 5.0f));
    SContact* c = Track(ship, target, 0.0f, 5.0f);
    SPAIAttackOrder* e = Entry(ship, c, At(0, 0));
    EntryKeeper keep { { e } };
    ASSERT_EQ(0.0, FitEntry(nullptr, e, 4600.0));
    // Pushed out along the target's course by v (1 - v/w) (tNeed - now).
    const double f = e->m_dFlightTime;
    const double tNeed = 4600.0 - f;
    EXPECT_NEAR(5.0 * (1.0 - 5.0 / 500.0) * (tNeed - 1000.0), Local(e->GetWaypoint()).z, 20.0);
    EXPECT_NEAR(tNeed, e->m_dScheduledTime, 0.01);
}
