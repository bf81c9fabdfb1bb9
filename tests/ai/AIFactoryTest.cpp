/*
 * Pins down how names and type codes become numeric kinds, and which AI or commander those kinds
 * produce for a unit or a group. The first two tests call the free lookup functions and need no
 * world. The rest run in a fixture whose Unit helper builds a unit, hands it to the world and
 * remembers it; CreateAIForUnit then hangs an AI with its captain on that unit, and TearDown
 * deletes it. Commanders made for a group have no such keeper, so the test that makes them
 * detaches and deletes them itself.
 */
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "ai/AIBasicCmdr.h"
#include "ai/AIEmplacement.h"
#include "ai/AIFactory.h"
#include "ai/AIOrder.h"
#include "ai/AITacAircraftGroup.h"
#include "ai/AITacBasicVesselGroup.h"
#include "ai/AITacUnit.h"
#include "ai/AIVessel.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "world/SObject.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

namespace {

// Names are matched with regard to case: "Destroyer" gives 1 but "destroyer" gives 0. Zero is the
// answer for whatever is not recognised, including a null name.
TEST(AIFactoryKinds, UnitKindsFromNamesAndTypeCodes)
{
    const struct
    {
        const char* name;
        int32_t kind;
    } names[] = {
        { "Destroyer", 1 },
        { "Cruiser", 2 },
        { "Battleship", 3 },
        { "Carrier", 4 },
        { "Submarine", 5 },
        { "Landing", 6 },
        { "Transport", 7 },
        { "Fast Cargo Ship", 7 },
        { "Patrol Craft", 8 },
        { "PC", 8 },
        { "Aircraft", 42 },
        { "Fighter", 43 },
        { "DiveBomber", 44 },
        { "Torpedo", 45 },
        { "Bomber", 46 },
        { "Helicopter", 48 },
        { "Gun Emplacement", 51 },
        { "destroyer", 0 },
        { "", 0 },
        { "Scout", 0 },
    };
    for (const auto& n : names)
        EXPECT_EQ(UnitKindFromName(n.name), n.kind) << n.name;
    EXPECT_EQ(UnitKindFromName(nullptr), 0);

    // Ranges of type codes share a kind, and the last rows probe the edge: 0x1408000 still gives
    // 51 while 0x1409000 gives 0. The kind is not the same thing as the AI class a unit gets:
    // 0x40A000 has kind 3 here, yet the factory test below expects class 1 for it.
    const struct
    {
        uint32_t type;
        int32_t kind;
    } types[] = {
        { 0x400000, 1 },
        { 0x404000, 1 },
        { 0x405000, 1 },
        { 0x40A000, 3 },
        { 0x40B000, 3 },
        { 0x407000, 2 },
        { 0x409000, 4 },
        { 0x801000, 5 },
        { 0x40D000, 6 },
        // A minelayer gets the destroyer's AI but groups as a merchant.
        { 0x410000, 7 },
        { 0x406000, 7 },
        { 0x40F000, 7 },
        { 0x401000, 8 },
        { 0xC00000, 43 },
        { 0xC02000, 46 },
        { 0xC06000, 47 },
        { 0xC07000, 48 },
        { 0x1003000, 51 },
        { 0x1408000, 51 },
        { 0x1409000, 0 },
        { 0x1C01000, 0 },
    };
    // The code is printed in hexadecimal on failure so that it can be found in the table.
    for (const auto& t : types)
        EXPECT_EQ(UnitKindFromType(t.type), t.kind) << std::hex << t.type;
}

// Group names match in capitals, so "ShipConvoy" gives 0 where "SHIPCONVOY" gives 17.
TEST(AIFactoryKinds, GroupKindsAndSideCodes)
{
    EXPECT_EQ(GroupKindFromName("SHIPDIVISION"), 38);
    EXPECT_EQ(GroupKindFromName("SHIPSQUADRON"), 39);
    EXPECT_EQ(GroupKindFromName("SHIPTASKGROUP"), 40);
    EXPECT_EQ(GroupKindFromName("SHIPTASKFORCE"), 41);
    EXPECT_EQ(GroupKindFromName("SHIPCONVOY"), 17);
    EXPECT_EQ(GroupKindFromName("SUBWOLFPACK"), 15);
    EXPECT_EQ(GroupKindFromName("AIRWING"), 49);
    EXPECT_EQ(GroupKindFromName("ShipConvoy"), 0);
    EXPECT_EQ(GroupKindFromName(nullptr), 0);
    // Indexed by world category. Categories 0 and 9 lie just outside the known ones and give 0. No
    // category here leads to 17, so a convoy that is known by its category alone comes out as 39.
    const int32_t byCategory[] = { 0, 38, 39, 40, 41, 15, 49, 50, 51, 0 };
    for (int32_t c = 0; c < 10; ++c)
        EXPECT_EQ(GroupKindFromCategory(c), byCategory[c]) << c;
    // A convoy's world category is that of a squadron.
    EXPECT_EQ(GroupKindFromCategory(2), GroupKindFromName("SHIPSQUADRON"));

    // The nation, when recognised, outweighs the side: "NEUTRAL" with "AMERICAN" gives 60, not the
    // 59 of a plain neutral. A nation of "NONE" falls back to the side, and with both names null
    // the answer is 58.
    EXPECT_EQ(SideCodeFromNames(nullptr, nullptr), 58);
    EXPECT_EQ(SideCodeFromNames("ALLIES", ""), 60);
    EXPECT_EQ(SideCodeFromNames("AXIS", nullptr), 62);
    EXPECT_EQ(SideCodeFromNames("NEUTRAL", "NONE"), 59);
    EXPECT_EQ(SideCodeFromNames("ALLIES", "BRITISH"), 63);
    EXPECT_EQ(SideCodeFromNames("AXIS", "JAPAN"), 61);
    EXPECT_EQ(SideCodeFromNames(nullptr, "GERMAN"), 62);
    EXPECT_EQ(SideCodeFromNames("NEUTRAL", "AMERICAN"), 60);
}

class AIFactoryTest : public kvtest::WorldFixture
{
protected:
    // The AIs are reached through their units, so they are deleted before the base fixture takes
    // the world down. The pointer is cleared at once so that the unit does not go on holding a
    // deleted object. Units that got no AI pass through harmlessly, as deleting null does nothing.
    void TearDown() override
    {
        for (SUnit* u : m_units) {
            delete u->GetAIObject();
            u->SetAIObject(nullptr);
        }
        WorldFixture::TearDown();
    }
    // A unit of that category and type with a plant and a rudder (or not).
    SUnit* Unit(uint32_t category, uint32_t type, bool crewable = true)
    {
        // The number is taken before the unit joins the list, so ids run 1, 2, 3 and stay unique
        // within a test.
        SUnit* u = MakeTestUnit(category, 1 + (int32_t)m_units.size(), "unit", 1);
        u->m_uType = type;
        m_world->AddUnit(u);
        // Vehicles get both systems too, so when the factory gives a vehicle no AI it is not for
        // want of an engine. Emplacements go without and are still expected to get their AI.
        if (crewable && category != UNIT_CAT_EMPLACEMENT) {
            u->AddSystem(new SPropulsion(1, u, 1));
            if (category == UNIT_CAT_AIRCRAFT)
                u->AddSystem(new SManFlightModel(u));
            else
                u->AddSystem(new SManeuver(1, u));
        }
        m_units.push_back(u);
        return u;
    }
    std::vector<SUnit*> m_units;
};

// A world without a game holds the base factory, which makes nothing.
TEST_F(AIFactoryTest, TheBaseFactoryMakesNothing)
{
    // Besides the null and false results, the unit and group are checked afterwards: the base
    // factory must leave both without an AI or commander.
    AIFactoryBase base;
    SUnit& unit = *Unit(UNIT_CAT_SHIP, 0x405000);
    SUnitGroup group;
    EXPECT_FALSE(base.CreateUnitAI(nullptr, "Unit", &unit, 0, true));
    EXPECT_EQ(unit.GetAIObject(), nullptr);
    EXPECT_EQ(base.CreateGroupCommander(1, 0x405000, &group), nullptr);
    EXPECT_EQ(group.GetCommander(), nullptr);
    EXPECT_FALSE(base.CreateGroupCommanderFromProfile(nullptr, "Group", &group, nullptr));
    EXPECT_EQ(base.CreateSideCommander(nullptr, nullptr, 1), nullptr);
}

TEST_F(AIFactoryTest, EachUnitGetsTheAIOfItsType)
{
    const struct
    {
        uint32_t category;
        uint32_t type;
        uint32_t classId; // 0: no AI
        // Key looked up in the captain's standing key-value order, where the value 2 is expected.
        // The patrol craft, 0x401000, is the one row that uses key 4.
        int32_t key;
    } cases[] = {
        { UNIT_CAT_SHIP, 0x404000, 1, 2 }, // escort
        { UNIT_CAT_SHIP, 0x410000, 1, 2 }, // minelayer
        { UNIT_CAT_SHIP, 0x40A000, 1, 2 }, // battlecruiser
        { UNIT_CAT_SHIP, 0x40B000, 3, 2 },
        { UNIT_CAT_SHIP, 0x407000, 2, 2 },
        { UNIT_CAT_SHIP, 0x408000, 2, 2 },
        { UNIT_CAT_SHIP, 0x409000, 4, 2 },
        { UNIT_CAT_SHIP, 0x40D000, 6, 2 },
        { UNIT_CAT_SHIP, 0x40C000, 7, 2 },
        { UNIT_CAT_SHIP, 0x40E000, 7, 2 },
        { UNIT_CAT_SHIP, 0x40F000, 7, 2 },
        { UNIT_CAT_SHIP, 0x401000, 8, 4 },
        { UNIT_CAT_SUBMARINE, 0x801000, 5, 2 },
        { UNIT_CAT_EMPLACEMENT, 0x1401000, 51, 2 },
        { UNIT_CAT_AIRCRAFT, 0xC01000, 43, 2 }, // fighter
        { UNIT_CAT_AIRCRAFT, 0xC04000, 44, 2 }, // dive bomber
        { UNIT_CAT_AIRCRAFT, 0xC05000, 45, 2 }, // torpedo bomber
        { UNIT_CAT_AIRCRAFT, 0xC03000, 46, 2 }, // bomber
        { UNIT_CAT_AIRCRAFT, 0xC02000, 0, 0 }, // attack aircraft
        { UNIT_CAT_AIRCRAFT, 0xC06000, 0, 0 }, // scout
        { UNIT_CAT_AIRCRAFT, 0xC07000, 0, 0 }, // helicopter
        { UNIT_CAT_VEHICLE, 0x1001000, 0, 0 },
    };
    AIFactory factory;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type));
        SUnit* u = Unit(c.category, c.type);
        AIObject* ai = factory.CreateAIForUnit(u, 0);
        // Compared before the branch so that it covers both outcomes: the AI returned is the one
        // on the unit, and where none is made both pointers are null.
        EXPECT_EQ(u->GetAIObject(), ai);
        if (!c.classId) {
            EXPECT_EQ(ai, nullptr);
            continue;
        }
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->GetClassCode(), c.classId);
        // The cast doubles as a check that the AI's commander really is a unit captain; any other
        // class would give null and stop the test.
        AITacUnit* captain = dynamic_cast<AITacUnit*>(ai->GetCommander());
        ASSERT_NE(captain, nullptr);
        EXPECT_EQ(captain->m_pUnit, u);
        // Fresh rules of engagement, filled with the defaults.
        ASSERT_NE(captain->GetROEOrder(), nullptr);
        EXPECT_NE(captain->GetROEOrder()->m_uEngagement, 0u);
        const AIOrderKeyValue* kv
            = dynamic_cast<const AIOrderKeyValue*>(captain->GetOrders().FindStanding(ORDER_KIND_KEY_VALUE));
        ASSERT_NE(kv, nullptr);
        // Starts at 0 so that the 2 expected below can only have come from GetValue.
        int32_t value = 0;
        EXPECT_TRUE(kv->GetValue(c.key, &value));
        EXPECT_EQ(value, 2);
    }
    EXPECT_EQ(factory.CreateAIForUnit(nullptr, 0), nullptr);
}

TEST_F(AIFactoryTest, AUnitThatCannotBeCrewedIsLeftWithoutAI)
{
    AIFactory factory;
    for (const uint32_t category : { (uint32_t)UNIT_CAT_SHIP, (uint32_t)UNIT_CAT_SUBMARINE }) {
        // Passing false leaves out the propulsion and the manoeuvring system, which is what makes
        // the unit impossible to crew. The bare category code serves as its type.
        SUnit* u = Unit(category, category, false);
        EXPECT_EQ(factory.CreateAIForUnit(u, 0), nullptr);
        EXPECT_EQ(u->GetAIObject(), nullptr);
    }
}

TEST_F(AIFactoryTest, TheGroupAboveLearnsWhereItsUnitIs)
{
    // The commander must be on the group and the unit in the group before the AI is made, because
    // creation is the step that links the new captain upwards and passes on the position. No
    // update is run in between.
    SUnitGroup group;
    AIBasicCmdr commander;
    group.SetCommander(&commander);
    SUnit* u = Unit(UNIT_CAT_SHIP, 0x405000);
    // Longitude comes first, then latitude, as the two checks at the end confirm.
    u->GetPhysicsObject()->SetGeoPosition(SGeoPosition(-30.0, 45.0, 0.0));
    group.AddUnit(u, true);
    AIFactory factory;
    AIObject* ai = factory.CreateAIForUnit(u, 0);
    ASSERT_NE(ai, nullptr);
    EXPECT_EQ(ai->GetCommander()->GetCommander(), &commander);
    EXPECT_NEAR(commander.m_refPos.GetLongitude(), -30.0, 1e-6);
    EXPECT_NEAR(commander.m_refPos.GetLatitude(), 45.0, 1e-6);
    // The group and its commander are locals, while the unit lives on until TearDown, so the unit
    // is taken out and the commander detached before they go out of scope.
    group.RemoveUnit(u);
    group.SetCommander(nullptr);
}

TEST_F(AIFactoryTest, GroupCommandersByKind)
{
    // Emplacements get their commander whatever the group kind.
    for (const int32_t kind : { 38, 39, 40, 41, 51 }) {
        AICommander* c = MakeGroupCommander(kind, 51, nullptr);
        EXPECT_NE(dynamic_cast<AIEmplacementCmdr*>(c), nullptr) << kind;
        delete c;
    }
    // A group kind that has no commander wins over the unit kind: 0 gives null even with
    // emplacements, kind 51, as the units.
    EXPECT_EQ(MakeGroupCommander(50, 1, nullptr), nullptr);
    EXPECT_EQ(MakeGroupCommander(0, 51, nullptr), nullptr);

    // Vessel groups: the class code and composition of the commander made.
    const struct
    {
        // The result depends on both kinds together: 38 with destroyers (1) gives class 27, with
        // cruisers (2) class 28. For 17 the convoy commander is expected even with destroyers.
        int32_t groupKind;
        int32_t unitKind;
        uint32_t classCode;
        uint32_t composition;
    } vessels[] = {
        { 15, 0, 31, 0xC000000Cu }, // wolf pack
        { 17, 1, 36, 0xC0000023u }, // convoy, whatever its ships
        { 38, 1, 27, 0xC0000002u },
        { 38, 2, 28, 0xC0000004u },
        { 38, 3, 35, 0xC0000018u },
        { 38, 5, 32, 0x4000000Du }, // a single boat
        { 38, 6, 34, 0xC000000Au },
        { 38, 7, 34, 0xC000000Au },
        { 38, 8, 37, 0xC0000019u },
        { 39, 1, 26, 0xC0000001u },
        { 39, 7, 36, 0xC0000023u },
        { 39, 2, 35, 0xC0000018u }, // a convoy made from the world's category
        { 40, 1, 30, 0xC0000018u },
        { 41, 4, 30, 0xC0000018u },
    };
    for (const auto& v : vessels) {
        SCOPED_TRACE(std::to_string(v.groupKind) + " " + std::to_string(v.unitKind));
        AICommander* c = MakeGroupCommander(v.groupKind, v.unitKind, nullptr);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->GetClassCode(), v.classCode);
        EXPECT_EQ(c->m_uComposition, v.composition);
        delete c;
    }
    // A division of carriers gets the basic vessel-group commander.
    AICommander* carriers = MakeGroupCommander(38, 4, nullptr);
    // typeid compares the exact class; a dynamic_cast would also accept a commander derived from
    // the basic one.
    EXPECT_EQ(typeid(*carriers), typeid(AITacBasicVesselGroup));
    delete carriers;
    // An air wing gets the aircraft group commander.
    AICommander* wing = MakeGroupCommander(49, 43, nullptr);
    EXPECT_EQ(typeid(*wing), typeid(AITacAircraftGroup));
    delete wing;

    // A made commander takes the group, under the commander of its parent.
    SUnitGroup parent, group;
    AIBasicCmdr above;
    parent.SetCommander(&above);
    // The parent link is set by hand, since it is through the parent group that the new commander
    // finds its own superior.
    group.m_pParent = &parent;
    AICommander* c = MakeGroupCommander(51, 0, &group);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(group.GetCommander(), c);
    EXPECT_EQ(c->GetGroup(), &group);
    EXPECT_EQ(c->GetCommander(), &above);
    // The links are undone before the commander is deleted and before the local groups and
    // commander are destroyed, so that none is left pointing at a dead object.
    group.SetCommander(nullptr);
    group.m_pParent = nullptr;
    parent.SetCommander(nullptr);
    delete c;

    AIFactory factory;
    // The factory call takes a world category and a type code instead of kinds;
    // GroupKindFromCategory turns 8 into 51, the emplacement kind.
    AIObject* loaded = factory.CreateGroupCommander(8, 0x1401000, nullptr);
    EXPECT_NE(dynamic_cast<AIEmplacementCmdr*>(loaded), nullptr);
    delete loaded;
}

} // namespace
