/*
 * Checks that AI classes for ships, submarines and aircraft create the right commander object, and
 * that the pair survives being copied to another unit. Two tables pair a factory with the ids and
 * composition expected from it, and loops over them cover bare construction and, for aircraft,
 * cloning. The other tests build units in a world fixture, initialise an AI on them and look at
 * depth, diesel and snorkel orders. A unit needs its propulsion and maneuver systems before an AI
 * is initialised on it or copied to it.
 */
#include "support/DynamicType.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIAircraftClass47.h"
#include "ai/AIAircraftClass48.h"
#include "ai/AIBattleship.h"
#include "ai/AIBomber.h"
#include "ai/AICarrier.h"
#include "ai/AICruiser.h"
#include "ai/AIDestroyer.h"
#include "ai/AIDiveBomber.h"
#include "ai/AIFighter.h"
#include "ai/AILandingShip.h"
#include "ai/AIMerchant.h"
#include "ai/AIOfficerBattery.h"
#include "ai/AIPatrolCraft.h"
#include "ai/AIPilot.h"
#include "ai/AISimAttackListOfficer.h"
#include "ai/AISubmarine.h"
#include "ai/AISubmarineNavigator.h"
#include "ai/AITacAircraft.h"
#include "ai/AITacCarrier.h"
#include "ai/AITacCruiser.h"
#include "ai/AITacDesUnit.h"
#include "ai/AITacLandingShip.h"
#include "ai/AITacMerchant.h"
#include "ai/AITacPatrolCraft.h"
#include "ai/AITacSubmarine.h"
#include "ai/AITorpedoBomber.h"
#include "systems/SManeuver.h"
#include "systems/SPropSeaDieselElec.h"
#include "systems/SPropulsion.h"
#include "world/SObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <typeinfo>

namespace {

// One row per vessel class. It holds a factory rather than an instance, so the loop constructs a
// fresh AI and takes ownership of it.
struct TypeCase
{
    const char* name;
    std::function<AIVessel*()> make;
    uint32_t classId;
    uint32_t captainCode;
    uint32_t composition;
};

// The captain code cannot be derived from the class id by an offset: ids 1 and 2 give 18 and 19,
// but id 3 gives 18 again, because the battleship shares the destroyer's captain class and
// composition.
const TypeCase kTypes[] = {
    { "destroyer", [] { return new AIDestroyer(); }, 1, 18, 0x40000003u },
    { "cruiser", [] { return new AICruiser(); }, 2, 19, 0x40000005u },
    { "battleship", [] { return new AIBattleship(); }, 3, 18, 0x40000003u },
    { "carrier", [] { return new AICarrier(); }, 4, 21, 0x40000009u },
    { "submarine", [] { return new AISubmarine(); }, 5, 22, 0x4000000Du },
    { "landing ship", [] { return new AILandingShip(); }, 6, 23, 0x4000000Fu },
    { "merchant", [] { return new AIMerchant(); }, 7, 24, 0x4000000Bu },
    { "patrol craft", [] { return new AIPatrolCraft(); }, 8, 25, 0x40000020u },
};

TEST(VesselTypes, EachClassStampsItsIdAndMakesItsCaptainLinkedToIt)
{
    for (const TypeCase& c : kTypes) {
        SCOPED_TRACE(c.name);
        // Owned from the start, so an ASSERT that leaves the test early still deletes the AI.
        std::unique_ptr<AIVessel> ai(c.make());
        EXPECT_EQ(ai->GetClassCode(), c.classId);
        // The cast yields null both for a missing commander and for one of the wrong type, so the
        // single assertion below covers both before the pointer is used.
        AITacBasicVessel* captain = dynamic_cast<AITacBasicVessel*>(ai->m_pCmdr);
        ASSERT_NE(captain, nullptr);
        EXPECT_EQ(captain->GetClassCode(), c.captainCode);
        EXPECT_EQ(captain->m_uComposition, c.composition);
        // No unit or Initialize is involved here: construction alone has to set the link back to
        // the AI.
        EXPECT_EQ(captain->m_pUnitAI, ai.get());
    }
}

struct AircraftCase
{
    const char* name;
    std::function<AIAircraft*()> make;
    uint32_t classId;
    // Zero marks a class without a composition of its own. The clone test branches on it and then
    // expects the source's value to be carried over.
    uint32_t composition;
};

const AircraftCase kAircraft[] = {
    { "fighter", [] { return new AIFighter(); }, 43, 0x20000017u },
    { "dive bomber", [] { return new AIDiveBomber(); }, 44, 0x20000013u },
    { "torpedo bomber", [] { return new AITorpedoBomber(); }, 45, 0x20000011u },
    { "bomber", [] { return new AIBomber(); }, 46, 0x20000015u },
    { "class 47", [] { return new AIAircraftClass47(); }, 47, 0u },
    { "class 48", [] { return new AIAircraftClass48(); }, 48, 0u },
};

TEST(AircraftTypes, EachClassStampsItsIdAndMakesItsCommanderLinkedToIt)
{
    for (const AircraftCase& c : kAircraft) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AIAircraft> ai(c.make());
        EXPECT_EQ(ai->GetClassCode(), c.classId);
        AITacAircraft* commander = ai->GetTacAircraft();
        ASSERT_NE(commander, nullptr);
        // The typed getter must hand back the very object held in m_pCmdr, not a second commander.
        EXPECT_EQ(commander, ai->m_pCmdr);
        EXPECT_EQ(commander->m_uComposition, c.composition);
        EXPECT_EQ(commander->m_pUnitAI, ai.get());
    }
}

TEST(VesselTypes, BattleshipAndDestroyerShareTheCaptainClassButNotTheId)
{
    AIDestroyer destroyer;
    AIBattleship battleship;
    // typeid on the dereferenced pointers compares the exact runtime classes, whereas a
    // dynamic_cast would also accept a derived one.
    EXPECT_EQ(typeid(*destroyer.m_pCmdr), typeid(*battleship.m_pCmdr));
    EXPECT_EQ(typeid(*destroyer.m_pCmdr), typeid(AITacDesUnit));
    EXPECT_NE(destroyer.GetClassCode(), battleship.GetClassCode());
}

TEST(VesselTypes, SubmarineCaptainStartsWithAntiAircraftFireHeld)
{
    AISubmarine boat;
    AITacSubmarine* captain = dynamic_cast<AITacSubmarine*>(boat.m_pCmdr);
    ASSERT_NE(captain, nullptr);
    EXPECT_FALSE(captain->m_bAntiAircraftFree);
    // Set to the opposite of the starting value, so a copy that merely repeated the default false
    // would be caught.
    captain->m_bAntiAircraftFree = true;
    AITacSubmarine copy(*captain);
    EXPECT_TRUE(copy.m_bAntiAircraftFree);
    EXPECT_EQ(copy.GetClassCode(), AITacSubmarine::CLASS_CODE);
    // The other captains keep the base's open anti-aircraft fire.
    AIDestroyer destroyer;
    EXPECT_TRUE(static_cast<AITacUnit*>(destroyer.m_pCmdr)->m_bAntiAircraftFree);
}

class VesselTypeWorld : public kvtest::WorldFixture
{
protected:
    // A hull with a plant and a rudder, which is all a crew needs.
    SUnit* Ship(int32_t id, uint32_t category = UNIT_CAT_SHIP, SPropulsion* plant = nullptr)
    {
        SUnit* u = MakeTestUnit(category, id, "ship", 1);
        m_world->AddUnit(u);
        // With no plant given, a plain SPropulsion is built here, after the unit exists, because
        // its constructor takes the unit.
        u->AddSystem(plant ? plant : new SPropulsion(1, u, 1));
        u->AddSystem(new SManeuver(1, u));
        return u;
    }
    SUnit* Boat(int32_t id, int16_t engines, bool snorkel)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_SUBMARINE, id, "boat", 1);
        m_world->AddUnit(u);
        SPropSeaDieselElec* plant = new SPropSeaDieselElec(u, engines);
        // The flag goes on the plant, not the unit, and decides whether a snorkel order has
        // anything to raise.
        if (snorkel)
            plant->SetFlags(SYSTEM_FLAG_SNORKEL);
        u->AddSystem(plant);
        u->AddSystem(new SManeuver(1, u));
        return u;
    }
};

TEST_F(VesselTypeWorld, CopyForAnotherUnitCopiesTheCaptainAndCrewsTheNewUnit)
{
    SUnit* first = Ship(1);
    AIDestroyer ai;
    ASSERT_TRUE(ai.Initialize(first, 1));
    ASSERT_NE(ai.m_pAttackListOfficer, nullptr);
    // A telltale value set after Initialize: finding 33 on the clone shows that the captain's
    // state was copied and not just constructed anew.
    static_cast<AITacBasicVessel*>(ai.m_pCmdr)->m_nCaptainSkill = 33;

    SUnit* second = Ship(2);
    std::unique_ptr<AIObject> copy(ai.CopyForUnit(second));
    AIDestroyer* clone = dynamic_cast<AIDestroyer*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetClassCode(), AIDestroyer::CLASS_ID);
    AITacDesUnit* captain = dynamic_cast<AITacDesUnit*>(clone->m_pCmdr);
    ASSERT_NE(captain, nullptr);
    // The captains must be separate objects, since one shared captain could not point back to both
    // AIs and both units.
    EXPECT_NE(captain, ai.m_pCmdr);
    EXPECT_EQ(captain->m_nCaptainSkill, 33);
    EXPECT_EQ(captain->m_pUnitAI, clone);
    EXPECT_EQ(captain->m_pUnit, second);
    EXPECT_EQ(clone->GetUnit(), second);
    EXPECT_NE(clone->m_pAttackListOfficer, nullptr);
    EXPECT_NE(clone->GetNavigator(), ai.GetNavigator());

    // A unit that cannot be crewed (no rudder) gets no copy.
    SUnit* hulk = MakeTestUnit(UNIT_CAT_SHIP, 3, "hulk", 1);
    m_world->AddUnit(hulk);
    // The hulk has the same plant as a unit from Ship(), so the missing SManeuver is what makes
    // the copy fail.
    hulk->AddSystem(new SPropulsion(1, hulk, 1));
    EXPECT_EQ(ai.CopyForUnit(hulk), nullptr);
    EXPECT_EQ(ai.CopyForUnit(nullptr), nullptr);
}

TEST_F(VesselTypeWorld, SubmarineGetsTheSubmarineNavigatorAndFiresThroughItsTorpedoDirector)
{
    AISubmarine boat;
    // Without a unit both calls report failure, and the failed attempt does not stop the same
    // object from being initialised properly below.
    EXPECT_FALSE(boat.Initialize(nullptr, 0));
    EXPECT_FALSE(boat.SetDepth(30.0f));
    SUnit* u = Boat(1, 2, false);
    ASSERT_TRUE(boat.Initialize(u, 0));
    AISubmarineNavigator* nav = dynamic_cast<AISubmarineNavigator*>(boat.GetNavigator());
    ASSERT_NE(nav, nullptr);
    EXPECT_TRUE(boat.SetDepth(30.0f));
    // Depth counts downward and height upward, so an order for 30 is stored as -30.
    EXPECT_FLOAT_EQ(nav->GetOrderedHeight(), -30.0f);

    EXPECT_EQ(boat.GetTorpedoBattery(), nullptr);
    // Both members are filled so that the getter has to choose between them; it answers with the
    // director, not the battery.
    boat.m_pTorpedoBattery = new AITorpedoBattery();
    boat.m_pTorpedoDirector = new AIDirectorBattery();
    EXPECT_EQ(boat.GetTorpedoBattery(), boat.m_pTorpedoDirector);

    // The copy keeps the submarine's classes throughout.
    std::unique_ptr<AIObject> copy(boat.CopyForUnit(Boat(2, 1, false)));
    AISubmarine* clone = dynamic_cast<AISubmarine*>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(dynamic_cast<AITacSubmarine*>(clone->m_pCmdr), nullptr);
    EXPECT_NE(dynamic_cast<AISubmarineNavigator*>(clone->GetNavigator()), nullptr);
}

TEST_F(VesselTypeWorld, DieselsSwitchEveryEngineThePlantHas)
{
    struct Case
    {
        int16_t engines;
        // Both slots are filled even for a one-engine plant, where the second must stay untouched.
        // Switching on turns electric into charging and leaves diesel alone; switching off turns
        // either mode into electric. In the last row, one engine with diesel in both slots ends as
        // electric, diesel.
        uint32_t before[2];
        bool on;
        uint32_t after[2];
    } cases[] = {
        { 2, { ENGINE_MODE_ELECTRIC, ENGINE_MODE_DIESEL }, true,
            { ENGINE_MODE_CHARGING, ENGINE_MODE_DIESEL } },
        { 2, { ENGINE_MODE_CHARGING, ENGINE_MODE_DIESEL }, false,
            { ENGINE_MODE_ELECTRIC, ENGINE_MODE_ELECTRIC } },
        { 1, { ENGINE_MODE_ELECTRIC, ENGINE_MODE_ELECTRIC }, true,
            { ENGINE_MODE_CHARGING, ENGINE_MODE_ELECTRIC } },
        { 1, { ENGINE_MODE_DIESEL, ENGINE_MODE_DIESEL }, false,
            { ENGINE_MODE_ELECTRIC, ENGINE_MODE_DIESEL } },
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(id);
        SUnit* u = Boat(id++, c.engines, false);
        AISubmarine boat;
        ASSERT_TRUE(boat.Initialize(u, 0));
        // The unchecked cast holds because Boat() installs this plant type. The modes are written
        // after Initialize, so nothing it does can disturb the starting state.
        SPropSeaDieselElec* plant = static_cast<SPropSeaDieselElec*>(u->GetPropulsion());
        plant->m_aEngineMode[0] = c.before[0];
        plant->m_aEngineMode[1] = c.before[1];
        boat.SetDiesels(c.on);
        EXPECT_EQ(plant->m_aEngineMode[0], c.after[0]);
        EXPECT_EQ(plant->m_aEngineMode[1], c.after[1]);
    }
    // A plain plant has no diesels to switch.
    AISubmarine boat;
    // Ship() gives a submarine-category unit a plain SPropulsion, a pairing Boat() cannot produce.
    // The call that follows has no result to compare and only has to return.
    ASSERT_TRUE(boat.Initialize(Ship(99, UNIT_CAT_SUBMARINE), 0));
    boat.SetDiesels(true);
}

TEST_F(VesselTypeWorld, SnorkelAnswers)
{
    // Without a snorkel: nothing to raise, and the test answers 2.
    SUnit* plain = Boat(1, 2, false);
    AISubmarine a;
    ASSERT_TRUE(a.Initialize(plain, 0));
    EXPECT_FALSE(a.RaiseSnorkel(true));
    EXPECT_EQ(a.TestSnorkel(), 2);

    // A working snorkel comes up and the test restores what it found.
    SUnit* fitted = Boat(2, 2, true);
    AISubmarine b;
    ASSERT_TRUE(b.Initialize(fitted, 0));
    // The answer is 0 for a working snorkel found lowered, 1 for one already raised and 2 when it
    // cannot come up. IsSnorkeling is read after each test to show the position was put back.
    EXPECT_EQ(b.TestSnorkel(), 0);
    EXPECT_FALSE(fitted->IsSnorkeling());
    EXPECT_TRUE(b.RaiseSnorkel(true));
    EXPECT_EQ(b.TestSnorkel(), 1);
    EXPECT_TRUE(fitted->IsSnorkeling());
    // The result tells whether the order was carried out, not whether the snorkel is up, so
    // lowering also returns true.
    EXPECT_TRUE(b.RaiseSnorkel(false));
    EXPECT_FALSE(fitted->IsSnorkeling());

    // A wrecked snorkel does not come up: raising fails, the test answers 2.
    SUnit* wrecked = Boat(3, 2, true);
    // The snorkel is still fitted, so its poor condition alone separates this boat from the
    // previous one.
    static_cast<SPropulsion*>(wrecked->GetPropulsion())->m_fSnorkelCondition = 0.1f;
    AISubmarine c;
    ASSERT_TRUE(c.Initialize(wrecked, 0));
    EXPECT_FALSE(c.RaiseSnorkel(true));
    EXPECT_EQ(c.TestSnorkel(), 2);
}

class AircraftTypeWorld : public kvtest::WorldFixture
{
protected:
    // An airframe with engines and flight controls, which is all a crew
    // needs.
    SUnit* Plane(int32_t id)
    {
        SUnit* u = MakeTestUnit(UNIT_CAT_AIRCRAFT, id, "plane", 1);
        m_world->AddUnit(u);
        u->AddSystem(new SPropulsion(1, u, 1));
        u->AddSystem(new SManFlightModel(u));
        return u;
    }
};

// A clone is of its source's class with a copy of its commander; the
// classes the factory makes keep their own composition, 47 and 48 the
// source's. The clone is crewed for its unit without an attack list, and
// the pilot's trace option goes with it.
TEST_F(AircraftTypeWorld, ACloneKeepsItsCompositionButLosesTheAttackList)
{
    // Each row uses three ids, for the source, the clone and the second copy. Six rows end at 18,
    // clear of the 90 and 91 used afterwards.
    int32_t id = 1;
    for (const AircraftCase& c : kAircraft) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<AIAircraft> ai(c.make());
        ASSERT_TRUE(ai->Initialize(Plane(id++), 1));
        ASSERT_NE(ai->m_pAttackListOfficer, nullptr);
        ai->GetPilot()->m_uOptions |= 1u;
        AITacAircraft* commander = ai->GetTacAircraft();
        commander->m_nActionState = 4;
        // Classes 47 and 48 start at zero, which would look the same copied or defaulted, so a
        // nonzero value is planted for the clone to carry.
        if (!c.composition)
            commander->m_uComposition = 0x20000022u;

        SUnit* other = Plane(id++);
        std::unique_ptr<AIObject> copy(AIAircraft::Clone(other, ai.get()));
        AIAircraft* clone = dynamic_cast<AIAircraft*>(copy.get());
        ASSERT_NE(clone, nullptr);
        // The cast above only proves that some AIAircraft came back; this compares the actual
        // classes.
        EXPECT_EQ(DynamicType(*clone), DynamicType(*ai));
        EXPECT_EQ(clone->GetClassCode(), c.classId);
        AITacAircraft* copied = clone->GetTacAircraft();
        ASSERT_NE(copied, nullptr);
        EXPECT_NE(copied, commander);
        EXPECT_EQ(copied->m_pUnitAI, clone);
        EXPECT_EQ(copied->m_pUnit, other);
        EXPECT_EQ(copied->m_nActionState, 4);
        EXPECT_EQ(copied->m_uComposition, c.composition ? c.composition : 0x20000022u);
        EXPECT_EQ(clone->m_pUnit, other);
        // The source was asserted to have this officer, so null here is a real difference. A
        // vessel's copy, by contrast, does get one.
        EXPECT_EQ(clone->m_pAttackListOfficer, nullptr);
        ASSERT_NE(clone->GetPilot(), nullptr);
        EXPECT_TRUE(clone->GetPilot()->m_uOptions & 1u);
        // The world's copy is the same clone.
        std::unique_ptr<AIObject> again(ai->CopyForUnit(Plane(id++)));
        EXPECT_NE(dynamic_cast<AIAircraft*>(again.get()), nullptr);
    }
    // Nothing to clone, nothing to clone for, or a unit that cannot be
    // crewed: no copy.
    AIFighter fighter;
    EXPECT_EQ(AIAircraft::Clone(Plane(90), nullptr), nullptr);
    EXPECT_EQ(AIAircraft::Clone(nullptr, &fighter), nullptr);
    SUnit* glider = MakeTestUnit(UNIT_CAT_AIRCRAFT, 91, "glider", 1);
    m_world->AddUnit(glider);
    // The glider is in the world but has neither engines nor flight controls.
    EXPECT_EQ(AIAircraft::Clone(glider, &fighter), nullptr);
}

TEST_F(VesselTypeWorld, OnlyTheSubmarinesUnitAITriesASnorkel)
{
    SUnit* fitted = Boat(1, 2, true);
    AIDestroyer surface;
    // The unit is assigned directly, bypassing Initialize, to put a destroyer's AI on a boat with
    // a working snorkel. An AISubmarine answers 0 on such a boat, so the 2 comes from the AI's
    // class and not from the equipment.
    surface.m_pUnit = fitted;
    EXPECT_EQ(surface.TestSnorkel(), 2);
    EXPECT_FALSE(fitted->IsSnorkeling());
    EXPECT_EQ(AIVessel::Clone(fitted, nullptr), nullptr);
}

} // namespace
