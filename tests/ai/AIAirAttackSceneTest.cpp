// ctest-resource-lock: game-data
// A bomber of a factory-made air wing, the game's Liberator on its flight
// model with real bombs, dive-bombs a surfaced U-boat of a factory-made wolf
// pack: a boat that, on its side's doctrine, crash dives when it sights the
// bomber is missed and turns away under water; one held on the surface is
// hit.

#include "support/ConvoyBattle.h"

#include "ai/AIAircraft.h"
#include "ai/AIMessages.h"
#include "ai/AINavigator.h"
#include "ai/AIPilot.h"
#include "ai/AITacAircraftGroup.h"
#include "ai/AITacBasicVessel.h"
#include "systems/SObjectAircraft.h"
#include "world/SContact.h"
#include "wwii/WWIISWeaponBomb.h"

#include <gtest/gtest.h>

#include <cmath>

using kvtest::ConvoyBattle;
using kvtest::ConvoyBattleSetup;

namespace {

float Degrees(float radians)
{
    return radians * 57.29578f;
}

SContact* Sighting(SUnit* observer, const SUnit* seen)
{
    SPlot* plot = observer->GetPlot();
    return plot ? plot->FindContactByUnitId(seen->GetID(), 0) : nullptr;
}

float Damage(const SUnit* u)
{
    return u->m_fDamage + u->m_fDamage2;
}

// Every bomb of the bay is gone and none is still falling.
bool AllBombsDown(WWIISWeaponBomb* bay)
{
    if (bay->CountRounds() > 0)
        return false;
    for (SProjectile* p : bay->m_aInFlight)
        if (!p->IsFinished())
            return false;
    return true;
}

// The scene: one boat far ahead of a small convoy, one bomber 9 km short of
// it, coming in; the sides' doctrines from the game's data.
ConvoyBattleSetup DiveBombingScene()
{
    ConvoyBattleSetup setup;
    setup.merchants = 4;
    setup.escorts = 0;
    setup.submarines = 1;
    setup.subRange = 30000.0f; // the boat far ahead of the convoy, alone
    setup.aircraft = 1;
    setup.aircraftRange = -21000.0f; // the bomber 9 km short of the boat, coming in
    setup.aircraftHeight = 3000.0f;
    setup.flownAircraft = true;
    setup.packPlot = true;
    setup.divingBoats = true;
    setup.doctrines = true;
    setup.compression = 8;
    return setup;
}

} // namespace

// The flight is ordered to dive-bomb the boat: the flight hands the attack to
// its lead, who turns onto the run, pushes over and releases. The boat sights
// the bomber on its way in (the war layer reports a captain's first sighting
// of an identified enemy to it; the scene does that here) and its doctrine
// crash dives: it is well below periscope depth when the bombs strike the
// sea, and comes round onto a new course, away from the bomber's line.
TEST(AirAttackScene, ADiveBomberAttacksASurfacedBoatWhichCrashDivesAndEvades)
{
    ConvoyBattle battle(DiveBombingScene());
    ASSERT_EQ(battle.m_aircraft.size(), 1u);
    SUnit* boat = battle.m_submarines[0];
    SUnit* bomber = battle.m_aircraft[0];
    ASSERT_NE(dynamic_cast<SObjectAircraft*>(bomber->GetPhysicsObject()), nullptr);
    auto* captain = dynamic_cast<AITacBasicVessel*>(boat->GetCommander());
    auto* flight = dynamic_cast<AITacAircraftGroup*>(ConvoyBattle::Commander(battle.m_flight));
    auto* aircraft = dynamic_cast<AIAircraft*>(bomber->GetAIObject());
    ASSERT_NE(captain, nullptr);
    ASSERT_NE(flight, nullptr);
    ASSERT_NE(aircraft, nullptr);
    AIPilot* pilot = aircraft->GetPilot();
    ASSERT_NE(pilot, nullptr);
    WWIISWeaponBomb* bombs = battle.Bombs(bomber);
    ASSERT_NE(bombs, nullptr);
    ASSERT_GT(bombs->CountRounds(), 0);

    // The boat's lookouts and the bomber's watch the sea; the first sighting
    // of the bomber is reported to the boat's captain.
    double sighted = -1.0;
    float headingAtSighting = 0.0f;
    float rangeAtSighting = 0.0f;
    auto watch = [&]() {
        if (sighted < 0.0) {
            if (SContact* c = Sighting(boat, bomber)) {
                sighted = battle.Now();
                headingAtSighting = ConvoyBattle::Heading(boat);
                rangeAtSighting = (ConvoyBattle::Position(bomber) - ConvoyBattle::Position(boat)).Length();
                captain->ReportInitialContact(true, c);
            }
        }
    };
    // The crews settle in: the boat's captain goes on patrol, the bomber's
    // crew sees the boat.
    battle.Run(20.0);
    ASSERT_EQ(captain->m_nActionState, 4);
    ASSERT_NE(Sighting(bomber, boat), nullptr);
    const float damageBefore = Damage(boat);

    AIOrder dive;
    dive.m_eOrder = AITacAircraftGroup::ORDER_KIND_DIVE_BOMB;
    dive.m_nValue1 = boat->GetID();
    ASSERT_TRUE(flight->DispatchOrder(&dive));
    EXPECT_NE(flight->m_orders.FindStanding(AITacAircraftGroup::ORDER_KIND_DB_WATCH), nullptr);
    EXPECT_TRUE(pilot->GetMode() & NAV_ATTACK_DIVE_APPROACH);

    double pushedOver = -1.0;
    double released = -1.0;
    RVector3 releasedAt;
    float steepest = 0.0f;
    battle.Run(600.0, [&]() {
        watch();
        if (pushedOver < 0.0 && (pilot->GetMode() & NAV_ATTACK_DIVE))
            pushedOver = battle.Now();
        if (pushedOver >= 0.0)
            steepest = std::max(steepest, bomber->GetPhysicsObject()->GetPitch(false));
        if (bombs->m_uShotsFired > 0) {
            released = battle.Now();
            releasedAt = ConvoyBattle::Position(bomber);
            return true;
        }
        return false;
    });
    ASSERT_GE(sighted, 0.0) << "the boat never saw the bomber";
    ASSERT_GE(pushedOver, 0.0) << "the lead never pushed over";
    ASSERT_GE(released, 0.0) << "no bomb was released";
    EXPECT_LT(pushedOver, released);
    EXPECT_NEAR(Degrees(steepest), 60.0f, 5.0f);
    EXPECT_GT(releasedAt.y, 300.0f);
    EXPECT_EQ(captain->m_nActionState, 14); // evading
    // The boat saw the bomber coming with time to get under.
    EXPECT_GT(rangeAtSighting, 3000.0f);
    EXPECT_GT(released - sighted, 60.0);

    // When the bombs strike the sea the boat is well under, and unhurt.
    battle.Run(60.0, [&]() { return AllBombsDown(bombs); });
    ASSERT_TRUE(AllBombsDown(bombs));
    const float periscope = boat->GetPeriscopeDepth();
    EXPECT_TRUE(boat->GetPhysicsObject()->IsSubmerged());
    EXPECT_LT(ConvoyBattle::Position(boat).y, -periscope);
    EXPECT_EQ(bombs->m_uHitCount, 0);
    EXPECT_FLOAT_EQ(Damage(boat), damageBefore);

    // Under water it goes on round onto its new course and runs deep.
    battle.Run(120.0);
    EXPECT_GT(std::fabs(Degrees(AIObject::WrapPi(ConvoyBattle::Heading(boat) - headingAtSighting))), 45.0f);
    EXPECT_LT(ConvoyBattle::Position(boat).y, -30.0f);
}

// The same attack on a boat whose captain never hears of the bomber: it
// stays on the surface, and the bombs hit it.
TEST(AirAttackScene, ABoatHeldOnTheSurfaceIsHit)
{
    ConvoyBattle battle(DiveBombingScene());
    ASSERT_EQ(battle.m_aircraft.size(), 1u);
    SUnit* boat = battle.m_submarines[0];
    SUnit* bomber = battle.m_aircraft[0];
    auto* flight = dynamic_cast<AITacAircraftGroup*>(ConvoyBattle::Commander(battle.m_flight));
    ASSERT_NE(flight, nullptr);
    WWIISWeaponBomb* bombs = battle.Bombs(bomber);
    ASSERT_NE(bombs, nullptr);
    battle.Run(20.0);
    ASSERT_NE(Sighting(bomber, boat), nullptr);
    const float damageBefore = Damage(boat);

    AIOrder dive;
    dive.m_eOrder = AITacAircraftGroup::ORDER_KIND_DIVE_BOMB;
    dive.m_nValue1 = boat->GetID();
    ASSERT_TRUE(flight->DispatchOrder(&dive));
    battle.Run(600.0, [&]() { return bombs->m_uShotsFired > 0; });
    ASSERT_GT(bombs->m_uShotsFired, 0) << "no bomb was released";
    battle.Run(60.0, [&]() { return AllBombsDown(bombs); });
    ASSERT_TRUE(AllBombsDown(bombs));
    EXPECT_FALSE(boat->GetPhysicsObject()->IsSubmerged());
    EXPECT_GE(bombs->m_uHitCount, 1);
    EXPECT_GT(Damage(boat), damageBefore);
}
