// ctest-resource-lock: game-data
// Convoy battles in a world stepped by its own frame loop, with every AI
// object made by the factory.
#include "support/ConvoyBattle.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AITacBasicVessel.h"
#include "ai/AITacBasicVesselGroup.h"
#include "ai/AIUnit.h"
#include "ai/AIVessel.h"
#include "world/SContact.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kvtest::ConvoyBattle;
using kvtest::ConvoyBattleSetup;

AINavigator* Navigator(SUnit* u)
{
    AIUnit* ai = dynamic_cast<AIUnit*>(u->GetAIObject());
    return ai ? ai->m_pNavigator : nullptr;
}

float Distance(const RVector3& a, const RVector3& b)
{
    return std::hypot(a.x - b.x, a.z - b.z);
}

float Degrees(float radians)
{
    return radians * 57.29578f;
}

// How far the merchant furthest from its convoy station is: the stations
// are laid out from the guide along the given heading (the guide's own, or
// the convoy's base course while it zig-zags, all ships turning together).
float WorstStationError(ConvoyBattle& battle, float heading)
{
    const AIBasicCmdr* convoy = dynamic_cast<const AIBasicCmdr*>(battle.ConvoyCommander());
    SUnit* guide = battle.m_merchants[0];
    float worst = 0.0f;
    int placed = 0;
    for (int i = 0; convoy && i < convoy->m_stations.m_nEntryCount; ++i) {
        const AIStationEntry& e = convoy->m_stations.m_pEntries[i];
        for (SUnit* u : battle.m_merchants) {
            if (u == guide || u->GetID() != e.nUnitId)
                continue;
            const float b = heading + e.fBearing;
            const RVector3 station = ConvoyBattle::Position(guide)
                + RVector3(e.fDistance * std::sin(b), 0.0f, e.fDistance * std::cos(b));
            worst = std::max(worst, Distance(ConvoyBattle::Position(u), station));
            ++placed;
        }
    }
    // A merchant without a station counts as lost.
    return placed + 1 == (int)battle.m_merchants.size() ? worst : 1.0e9f;
}

// The factory gives every ship its crew and every group its commander: the
// convoy (class 36) above its merchant divisions (34) and its escort
// division (27), each captain under its division. Once the convoy has
// formed, its guide sails for the first way point and every other merchant
// keeps station on it.
TEST(ConvoyBattleScene, TheFactoryCrewsTheConvoyAndItFormsUpOnItsGuide)
{
    ConvoyBattle battle;
    ASSERT_NE(battle.ConvoyCommander(), nullptr);
    EXPECT_EQ(battle.ConvoyCommander()->GetClassCode(), (uint32_t)VGROUP_CONVOY);
    ASSERT_EQ(battle.m_divisions.size(), 4u);
    for (SUnitGroup* g : battle.m_divisions) {
        ASSERT_NE(ConvoyBattle::Commander(g), nullptr);
        EXPECT_EQ(ConvoyBattle::Commander(g)->GetClassCode(), (uint32_t)VGROUP_MERCHANT_DIV);
        EXPECT_EQ(ConvoyBattle::Commander(g)->m_pCmdr, battle.ConvoyCommander());
    }
    ASSERT_NE(ConvoyBattle::Commander(battle.m_escortGroup), nullptr);
    EXPECT_EQ(ConvoyBattle::Commander(battle.m_escortGroup)->GetClassCode(), (uint32_t)VGROUP_DESDIV);
    const struct
    {
        const std::vector<SUnit*>& ships;
        uint32_t unitClass;
    } kinds[] = { { battle.m_merchants, 7u }, { battle.m_escorts, 1u } };
    for (const auto& k : kinds)
        for (SUnit* u : k.ships) {
            SCOPED_TRACE(u->GetID());
            ASSERT_NE(u->GetAIObject(), nullptr);
            EXPECT_EQ(u->GetAIObject()->GetClassCode(), k.unitClass);
            ASSERT_NE(u->GetCommander(), nullptr);
            EXPECT_EQ(u->GetCommander()->m_pCmdr, ConvoyBattle::Commander(u->GetGroup()));
            EXPECT_NE(Navigator(u), nullptr);
        }

    battle.Run(120.0);
    SUnit* guide = battle.m_merchants[0];
    ASSERT_NE(Navigator(guide), nullptr);
    EXPECT_TRUE(Navigator(guide)->GetMode() & NAV_MOVING);
    EXPECT_GT(Navigator(guide)->GetOrderedThrottle(), 0.0f);
    for (size_t i = 1; i < battle.m_merchants.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_NE(Navigator(battle.m_merchants[i]), nullptr);
        EXPECT_TRUE(Navigator(battle.m_merchants[i])->GetMode() & NAV_STATION);
    }
}

} // namespace

namespace {

// Out of reach of any enemy the convoy sails as one body on its guide's
// course and speed; the merchants hold their stations through the turns at
// the way points (the formation turns with the guide), and the convoy
// follows its route leg by leg.
TEST(ConvoyBattleScene, TheConvoyKeepsItsColumnsAlongItsRouteLegs)
{
    ConvoyBattleSetup setup;
    setup.compression = 128;
    ConvoyBattle battle(setup);
    SUnit* guide = battle.m_merchants[0];
    const std::vector<RVector3>& route = battle.Route();
    ASSERT_EQ(route.size(), 3u);
    float nearestFirst = 1.0e9f, worst = 0.0f, worstEscortDrift = 0.0f;
    double reachedFirst = 0.0;
    std::vector<float> escortRange;
    for (SUnit* e : battle.m_escorts)
        escortRange.push_back(Distance(ConvoyBattle::Position(e), ConvoyBattle::Position(guide)));
    battle.Run(20000.0, [&]() {
        const RVector3 at = ConvoyBattle::Position(guide);
        const float toFirst = Distance(at, route[0]);
        nearestFirst = std::min(nearestFirst, toFirst);
        if (reachedFirst == 0.0 && toFirst < 600.0f)
            reachedFirst = battle.Now();
        // The formation has settled a minute in; the stations turn with the
        // guide at the way point within one formation period.
        if (battle.Now() > 200.0 && (reachedFirst == 0.0 || battle.Now() > reachedFirst + 300.0))
            worst = std::max(worst, WorstStationError(battle, ConvoyBattle::Heading(guide)));
        for (size_t i = 0; i < battle.m_escorts.size(); ++i)
            worstEscortDrift = std::max(worstEscortDrift,
                std::abs(Distance(ConvoyBattle::Position(battle.m_escorts[i]), at) - escortRange[i]));
        return Distance(at, route[1]) < 600.0f;
    });
    EXPECT_LT(nearestFirst, 600.0f);
    // 30 km at 4.8 m/s: about 6,250 s to the first way point.
    EXPECT_NEAR(reachedFirst - 100.0, 6250.0, 400.0);
    EXPECT_LT(Distance(ConvoyBattle::Position(guide), route[1]), 600.0f) << battle.Now();
    EXPECT_LT(worst, 50.0f);
    // On the second leg the convoy has turned 30 degrees to starboard.
    EXPECT_NEAR(Degrees(ConvoyBattle::Heading(guide)), 30.0f, 3.0f);
    for (SUnit* u : battle.m_merchants)
        EXPECT_NEAR(Degrees(ConvoyBattle::Heading(u)), 30.0f, 3.0f) << u->GetID();
    // The escorts come along with it.
    EXPECT_LT(worstEscortDrift, 2000.0f);
}

// With an enemy about the ships sail on their own, each keeping station on
// the guide. Told to zig-zag, every ship turns 40 degrees to one side at the
// plan's times, steers straight, turns to the other side, and so on; when it
// stops the convoy settles back on its stations.
TEST(ConvoyBattleScene, WithAnEnemyAboutTheShipsZigZagTogetherAndKeepStation)
{
    ConvoyBattleSetup setup;
    setup.submarines = 1;
    setup.subRange = 25000.0f;
    ConvoyBattle battle(setup);
    SUnit* guide = battle.m_merchants[0];
    battle.Run(900.0);
    ASSERT_FALSE(battle.m_convoy->GetFlags() & GROUP_FLAG_GROUP_MOVEMENT);
    ASSERT_TRUE(battle.m_convoy->GetFlags() & GROUP_FLAG_ENEMY_NEAR);
    EXPECT_LT(WorstStationError(battle, ConvoyBattle::Heading(guide)), 50.0f);
    const float base = ConvoyBattle::Heading(guide);

    const double start = battle.Now();
    battle.ConvoyCommander()->OnMessage(0, AIMSG_ZIGZAG, 1);
    std::vector<double> changes;
    std::vector<float> ordered;
    float port = 0.0f, starboard = 0.0f, spread = 0.0f, worst = 0.0f;
    float last = Navigator(guide)->GetOrderedHeading();
    bool panic = false;
    battle.Run(180.0, [&]() {
        // A change of leg: a new heading ordered or the zig released.
        const bool nowPanic = (Navigator(guide)->GetMode() & NAV_PANIC) != 0;
        if (nowPanic != panic || Navigator(guide)->GetOrderedHeading() != last) {
            if (nowPanic)
                ordered.push_back(AIObject::WrapPi(Navigator(guide)->GetOrderedHeading() - base));
            if (nowPanic || panic)
                changes.push_back(battle.Now() - start);
        }
        panic = nowPanic;
        last = Navigator(guide)->GetOrderedHeading();
        const float off = AIObject::WrapPi(ConvoyBattle::Heading(guide) - base);
        port = std::min(port, off);
        starboard = std::max(starboard, off);
        for (SUnit* u : battle.m_merchants)
            spread = std::max(
                spread, std::abs(AIObject::WrapPi(ConvoyBattle::Heading(u) - ConvoyBattle::Heading(guide))));
        worst = std::max(worst, WorstStationError(battle, base));
        return false;
    });
    // Zig at 10 s, straight at 40 s, zag at 77.5 s, straight at 107.5 s,
    // zig at 145 s.
    const double plan[] = { 10.0, 40.0, 77.5, 107.5, 145.0 };
    ASSERT_GE(changes.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(changes[i], plan[i], 0.5) << i;
    ASSERT_GE(ordered.size(), 3u);
    EXPECT_NEAR(Degrees(ordered[0]), -40.0f, 1.0f);
    EXPECT_NEAR(Degrees(ordered[1]), 40.0f, 1.0f);
    EXPECT_NEAR(Degrees(ordered[2]), -40.0f, 1.0f);
    EXPECT_LT(Degrees(port), -15.0f);
    EXPECT_GT(Degrees(starboard), 15.0f);
    // The ships turn together: the columns keep their shape on the base
    // course.
    EXPECT_LT(Degrees(spread), 20.0f);
    EXPECT_LT(worst, 300.0f);

    battle.ConvoyCommander()->OnMessage(0, AIMSG_ZIGZAG, 0);
    battle.Run(600.0);
    EXPECT_FALSE(Navigator(guide)->GetMode() & NAV_PANIC);
    EXPECT_NEAR(Degrees(AIObject::WrapPi(ConvoyBattle::Heading(guide) - base)), 0.0f, 2.0f);
    EXPECT_LT(WorstStationError(battle, ConvoyBattle::Heading(guide)), 50.0f);
}

} // namespace

namespace {

// What the engine's hit handling sends the struck ship's commander: the
// kind of hit (a torpedo), the attacker's alignment and the threat's
// bearing, here the course the torpedo ran from the boat to the ship (the
// group turns to the side that course comes from).
struct HitReport
{
    int32_t aWords[5] = { 6, 0, ConvoyBattle::AXIS, 0, 0 };
    HitReport(const RVector3& boat, const RVector3& ship)
    {
        const float course = std::atan2(ship.x - boat.x, ship.z - boat.z);
        std::memcpy(&aWords[3], &course, sizeof course);
    }
};

// A torpedo hit on a merchant with a U-boat about, by day: the merchants'
// doctrine turns the convoy 40 degrees away from the boat, every ship
// together and out of formation, and it holds the new course for the
// doctrine's half hour.
TEST(ConvoyBattleScene, ATorpedoHitTurnsTheConvoyAwayFromTheThreat)
{
    ConvoyBattleSetup setup;
    setup.submarines = 1;
    setup.subRange = 6000.0f;
    setup.subDepth = 40.0f;
    setup.doctrines = true;
    ConvoyBattle battle(setup);

    battle.Run(600.0);
    SUnit* guide = battle.m_merchants[0];
    const float base = ConvoyBattle::Heading(guide);
    // The boat is ahead and to starboard of the struck ship (the last of
    // the starboard column): the convoy turns to port.
    SUnit* struck = battle.m_merchants.back();
    const RVector3 boat = ConvoyBattle::Position(struck) + RVector3(3000.0f, 0.0f, 3000.0f);
    HitReport hit(boat, ConvoyBattle::Position(struck));
    struck->SendToCommander(nullptr, AIEVT_UNEXPECTED_FIRE, (intptr_t)hit.aWords);
    for (SUnit* u : battle.m_units) {
        auto* captain = dynamic_cast<AICommander*>(u->GetCommander());
        if (u->GetCategory() == UNIT_CAT_SHIP) {
            EXPECT_NE(captain->m_orders.FindStanding(CAPTAIN_ORDER_TURN_AWAY), nullptr) << u->GetID();
        }
    }
    battle.Run(120.0);
    for (SUnit* u : battle.m_merchants) {
        SCOPED_TRACE(u->GetID());
        EXPECT_TRUE(Navigator(u)->GetMode() & NAV_PANIC);
        EXPECT_NEAR(Degrees(AIObject::WrapPi(ConvoyBattle::Heading(u) - base)), -40.0f, 3.0f);
    }
    // Out of formation they hold their courses; half an hour after the
    // turn they come back under the convoy's orders.
    battle.Run(1000.0);
    for (SUnit* u : battle.m_merchants)
        EXPECT_NEAR(Degrees(AIObject::WrapPi(ConvoyBattle::Heading(u) - base)), -40.0f, 3.0f) << u->GetID();
    battle.Run(1000.0);
    for (SUnit* u : battle.m_merchants)
        EXPECT_FALSE(Navigator(u)->GetMode() & NAV_PANIC) << u->GetID();
}

// Told to scatter, the convoy sends each merchant division out on its own
// leg: to a point 8 km from the guide on a fan of -45 to +45 degrees about
// its heading, then on to the convoy's destination. The columns spread.
TEST(ConvoyBattleScene, AScatteredConvoySendsItsColumnsOutOnTheirLegs)
{
    ConvoyBattleSetup setup;
    setup.submarines = 1;
    setup.subRange = 6000.0f;
    setup.subDepth = 40.0f;
    ConvoyBattle battle(setup);
    battle.Run(600.0);
    SUnit* guide = battle.m_merchants[0];
    const float base = ConvoyBattle::Heading(guide);
    std::vector<RVector3> from;
    for (SUnit* u : battle.m_merchants)
        from.push_back(ConvoyBattle::Position(u));
    battle.ConvoyCommander()->OnMessage(0, AIEVT_SCATTER, 0);
    battle.Run(900.0);
    const float fans[] = { -45.0f, -15.0f, 15.0f, 45.0f };
    std::vector<float> heads;
    ASSERT_EQ(battle.m_divisions.size(), 4u);
    for (size_t d = 0; d < battle.m_divisions.size(); ++d) {
        SCOPED_TRACE(d);
        AICommander* division = ConvoyBattle::Commander(battle.m_divisions[d]);
        EXPECT_TRUE(division->GetFlags() & 8u);
        // The division's lead runs for its leg's point, the column behind it.
        SUnit* lead = battle.m_divisions[d]->GetFirstMember();
        const float fan = base + fans[d] / 57.29578f;
        const RVector3 point = from[0] + RVector3(8000.0f * std::sin(fan), 0.0f, 8000.0f * std::cos(fan));
        for (SUnit* u = lead; u; u = u->GetGroupSibling()) {
            const size_t i = std::find(battle.m_merchants.begin(), battle.m_merchants.end(), u)
                - battle.m_merchants.begin();
            const RVector3 run = ConvoyBattle::Position(u) - from[i];
            if (u == lead) {
                const RVector3 leg = point - from[i];
                EXPECT_NEAR(Degrees(AIObject::WrapPi(std::atan2(run.x, run.z) - std::atan2(leg.x, leg.z))),
                    0.0f, 5.0f);
                heads.push_back(std::atan2(run.x, run.z));
            }
            EXPECT_GT(Distance(ConvoyBattle::Position(u), from[i]), 3000.0f) << u->GetID();
            EXPECT_LT(Distance(ConvoyBattle::Position(u), ConvoyBattle::Position(lead)), 1500.0f)
                << u->GetID();
        }
    }
    // From port to starboard, each column turned further than the last.
    ASSERT_EQ(heads.size(), 4u);
    for (size_t d = 1; d < heads.size(); ++d)
        EXPECT_GT(AIObject::WrapPi(heads[d] - heads[d - 1]), 0.1f) << d;
}

} // namespace

namespace {

// A convoy ordered to prosecute a submerged boat hands the hunt to its
// escort division (the destroyer division with depth charges): the division
// goes independent, its doctrine's hunt approaches, the hunt is planned on
// the boat (state 17) and the ships work up and close the boat's position.
TEST(ConvoyBattleScene, TheConvoyHandsAHuntToItsEscortsWhoCloseTheBoat)
{
    ConvoyBattleSetup setup;
    setup.submarines = 1;
    setup.subRange = 2500.0f;
    setup.subDepth = 40.0f;
    setup.doctrines = true;
    ConvoyBattle battle(setup);

    SUnit* boat = battle.m_submarines[0];
    battle.Run(300.0);
    float nearest = 1.0e9f;
    for (SUnit* e : battle.m_escorts)
        nearest = std::min(nearest, Distance(ConvoyBattle::Position(e), ConvoyBattle::Position(boat)));
    ASSERT_GT(nearest, 1500.0f);
    AIOrder prosecute;
    prosecute.m_eOrder = AITacBasicVesselGroup::ORDER_KIND_PROSECUTE;
    prosecute.m_nValue1 = boat->GetID();
    ASSERT_TRUE(battle.ConvoyCommander()->DispatchOrder(&prosecute));
    AICommander* escorts = ConvoyBattle::Commander(battle.m_escortGroup);
    // The doctrine's hunt takes charge at once (a sub hunt, approaching);
    // the plan on the boat follows.
    EXPECT_TRUE(escorts->GetFlags() & 8u);
    EXPECT_EQ(escorts->m_nActionState, 10);
    EXPECT_EQ(escorts->m_nSubActionState, AITacBasicVesselGroup::ASW_APPROACH);
    battle.Run(60.0);
    EXPECT_EQ(escorts->m_nActionState, AITacBasicVesselGroup::ASW_PLAN);
    EXPECT_EQ(escorts->m_nSubActionState, boat->GetID());
    battle.Run(400.0, [&]() {
        for (SUnit* e : battle.m_escorts)
            nearest = std::min(nearest, Distance(ConvoyBattle::Position(e), ConvoyBattle::Position(boat)));
        return false;
    });
    EXPECT_LT(nearest, 800.0f);
    for (SUnit* e : battle.m_escorts)
        EXPECT_GT(e->GetPhysicsObject()->GetGroundSpeed(), 5.0f) << e->GetID();
}

} // namespace
