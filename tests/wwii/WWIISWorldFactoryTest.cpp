/*
 * Drives the world's factory methods and checks what they hand back: units from type codes and
 * from definition text, systems and projectiles from their ids, and the AI attached to a unit. The
 * tests share one fixture, which builds a world with an AI factory and resets the side table
 * before and after. What a factory returns belongs to the test, which deletes it, until
 * RegisterUnit puts a unit in the world. Input that can't be built ends in one of three ways, and
 * the tests keep them apart: a fatal error, a load fault with a log line, or a plain null.
 */
#include "support/DynamicType.h"
#include "support/ExpectFatal.h"
#include "support/LogReset.h"
#include "support/ScenarioWorld.h"
#include "support/ScratchFolder.h"
#include "support/TempFolder.h"

#include "ai/AIObject.h"
#include "engine/UFileProfile.h"
#include "systems/SProjectile.h"
#include "systems/SWeaponDirector.h"
#include "world/SUnitGroup.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISDepthCharge.h"
#include "wwii/WWIISDirectorDepthCharge.h"
#include "wwii/WWIISWeaponDepthCharge.h"
#include "wwii/WWIISWorld.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

namespace {

class WWIIFactory : public ::testing::Test
{
protected:
    // The side table is global, so it is reset before the world is built and nothing from an
    // earlier test shows through.
    void SetUp() override
    {
        ResetSideInfo();
        m_world = new kvtest::AIWorld();
        m_world->m_pAIFactory = m_world->CreateAIFactory();
    }
    // The world goes first and the side table after it, so the table is still filled while the
    // world is torn down.
    void TearDown() override
    {
        delete m_world;
        ResetSideInfo();
    }
    // Each call overwrites the same unit.UDF, so only the latest text is on disk. The open check
    // is an EXPECT because a gtest ASSERT can't be used in a function that returns a value.
    std::unique_ptr<UFileProfile> Definition(const std::string& text)
    {
        m_folder.Write("unit.UDF", text);
        auto profile = std::make_unique<UFileProfile>(m_folder.Path(), "unit.UDF");
        EXPECT_TRUE(profile->Open());
        return profile;
    }

    kvtest::ScratchFolder m_folder;
    kvtest::AIWorld* m_world = nullptr;
};

} // namespace

TEST_F(WWIIFactory, UnitsByCategory)
{
    // Divided by 0x400000 the codes give 1 to 7 in order, and the rest is the type within the
    // category: 0xC07000 is 3 times 0x400000 plus 0x7000.
    const struct
    {
        uint32_t code;
        uint32_t category;
        uint32_t flags;
    } cases[] = {
        { 0x405000, UNIT_CAT_SHIP, 0 },
        { 0x801000, UNIT_CAT_SUBMARINE, 0 },
        { 0xC07000, UNIT_CAT_AIRCRAFT, UNIT_CTRL_HELICOPTER },
        { 0x1000000, UNIT_CAT_VEHICLE, 0 },
        { 0x1402000, UNIT_CAT_EMPLACEMENT, 0 },
        { 0x1800000, UNIT_CAT_PERSONNEL, 0 },
        { 0x1C01000, UNIT_CAT_ORDNANCE, 0 },
    };
    for (const auto& c : cases) {
        // Both flags are asked for in every case, so a difference in the result comes from the
        // category alone. For the aircraft the helicopter bit must survive and the human bit must
        // be dropped.
        SUnit* u = m_world->CreateUnit(c.code, 7, "Name", "Short", UNIT_CTRL_HELICOPTER | UNIT_CTRL_HUMAN);
        ASSERT_NE(nullptr, u);
        EXPECT_EQ(c.category, u->GetCategory()) << std::hex << c.code;
        EXPECT_EQ(c.code, u->GetType()) << std::hex << c.code;
        // Only an aircraft takes flags, and only its helicopter and VTOL bits.
        EXPECT_EQ(c.flags, u->GetControlFlags() & (UNIT_CTRL_HELICOPTER | UNIT_CTRL_HUMAN))
            << std::hex << c.code;
        EXPECT_NE(nullptr, u->GetPhysicsObject());
        EXPECT_EQ(7, u->GetID());
        EXPECT_STREQ("Short", u->GetShortName());
        delete u;
    }
}

TEST_F(WWIIFactory, NoUnitOfACategoryThatIsNone)
{
    // The two codes lie just outside the known categories: 0x001000 divided by 0x400000 is 0, and
    // 0x2000000 is 8.
    EXPECT_FATAL(m_world->CreateUnit(0x001000, 1, "x", "x", 0), "Unknown unit category.");
    EXPECT_FATAL(m_world->CreateUnit(0x2000000, 1, "x", "x", 0), "Unknown unit category.");
}

TEST_F(WWIIFactory, UnitsFromTheirDefinitions)
{
    // The spellings mix upper and lower case on purpose, since keywords and TRUE match in either.
    // Without a TYPE the unit's type is the bare category; an aircraft's TYPE adds to it, so
    // Bomber gives 0xC03000.
    const struct
    {
        const char* unit;
        uint32_t category;
        uint32_t type;
        uint32_t flags;
    } cases[] = {
        { "Category = Ship", UNIT_CAT_SHIP, UNIT_CAT_SHIP, 0 },
        { "Category = submarine\nMaxTorpedoLaunchDepth = 30", UNIT_CAT_SUBMARINE, UNIT_CAT_SUBMARINE, 0 },
        { "Category = AIRCRAFT\nTYPE = Bomber", UNIT_CAT_AIRCRAFT, 0xC03000, 0 },
        { "Category = AIRCRAFT\nTYPE = HELICOPTER\nHelicopter = TRUE\nVTOL = true", UNIT_CAT_AIRCRAFT,
            0xC07000, UNIT_CTRL_HELICOPTER | UNIT_CTRL_VTOL },
        { "Category = EMPLACEMENT", UNIT_CAT_EMPLACEMENT, UNIT_CAT_EMPLACEMENT, 0 },
        { "Category = Vehicle", UNIT_CAT_VEHICLE, UNIT_CAT_VEHICLE, 0 },
        { "Category = PERSONNEL", UNIT_CAT_PERSONNEL, UNIT_CAT_PERSONNEL, 0 },
    };
    for (const auto& c : cases) {
        auto def = Definition(std::string("[UNIT]\n") + c.unit + "\n");
        SUnit* u = m_world->CreateUnitFromDefinition(def.get(), 3, "Name", "Short");
        ASSERT_NE(nullptr, u) << c.unit;
        EXPECT_EQ(c.category, u->GetCategory()) << c.unit;
        EXPECT_EQ(c.type, u->GetType()) << c.unit;
        EXPECT_EQ(c.flags, u->GetControlFlags() & (UNIT_CTRL_HELICOPTER | UNIT_CTRL_VTOL)) << c.unit;
        EXPECT_FALSE(m_world->HasLoadFault());
        delete u;
    }
}

// A definition that names no category the game knows is a fault of the
// file: a log line names it, no unit is made and the load fails.
TEST_F(WWIIFactory, DefinitionsThatNameNoUnit)
{
    TempFolder state;
    // The variable must point at the scratch folder before ResetLog, because the log is later read
    // back from under that folder.
    ScopedEnv env("XDG_STATE_HOME", state.Path().c_str());
    ResetLog();
    // ORDNANCE is refused here although CreateUnit accepts an ordnance code: a definition may not
    // name it. A missing key and an unknown value are told apart in the log.
    const struct
    {
        const char* unit;
        const char* said;
    } cases[] = {
        { "Name = nothing", "unit.UDF [UNIT] Category: missing" },
        { "Category = ORDNANCE", "unit.UDF [UNIT] Category: Unknown unit category." },
        { "Category = AIRCRAFT", "unit.UDF [UNIT] TYPE: missing" },
        { "Category = AIRCRAFT\nTYPE = Zeppelin", "unit.UDF [UNIT] TYPE: Unknown unit type" },
    };
    for (const auto& c : cases) {
        // A new world for each case, so a load fault left by one can't pass for the next.
        WWIISWorld world;
        auto def = Definition(std::string("[UNIT]\n") + c.unit + "\n");
        EXPECT_EQ(nullptr, world.CreateUnitFromDefinition(def.get(), 3, "Name", "Short")) << c.unit;
        EXPECT_TRUE(world.HasLoadFault()) << c.unit;
    }
    // The worlds of the loop are gone, so the global is pointed back at the fixture's living world
    // before anything else uses it.
    g_pWorld = m_world;
    // Closed before reading, so that all lines are in the file.
    CloseLog();
    const std::string log = TempFolder::Read(state / "kelvane/OrvexLog.txt");
    for (const auto& c : cases)
        EXPECT_NE(std::string::npos, log.find(c.said)) << c.said << "\n" << log;
}

TEST_F(WWIIFactory, SystemsByTheirIds)
{
    SUnit* u = kvtest::ScenarioWorld::Hull(m_world, UNIT_TYPE_DESTROYER, 1, "DD");
    // 33 and 35 are both depth-charge weapons.
    std::unique_ptr<SSystem> rack(m_world->CreateSystem(SYSTEM_ID_DEPTH_CHARGE_RACK, u, 0));
    std::unique_ptr<SSystem> thrower(m_world->CreateSystem(SYSTEM_ID_DEPTH_CHARGE_THROWER, u, 0));
    // Compares the exact class, where a dynamic_cast would also accept a derived one. The id is
    // still kept apart, as the thrower's GetType shows.
    EXPECT_EQ(DynamicType(*rack), DynamicType(*thrower));
    EXPECT_NE(nullptr, dynamic_cast<WWIISWeaponDepthCharge*>(rack.get()));
    EXPECT_EQ(SYSTEM_ID_DEPTH_CHARGE_THROWER, thrower->GetType());
    EXPECT_EQ(u, rack->GetUnit());
    std::unique_ptr<SSystem> charges(m_world->CreateSystem(SYSTEM_ID_DEPTH_CHARGE_DIRECTOR, u, 4));
    EXPECT_NE(nullptr, dynamic_cast<WWIISDirectorDepthCharge*>(charges.get()));
    // Directors carry the number weapons name them by.
    for (uint32_t id :
        { SYSTEM_ID_DEPTH_CHARGE_DIRECTOR, SYSTEM_ID_TORPEDO_DIRECTOR, SYSTEM_ID_GUN_DIRECTOR }) {
        std::unique_ptr<SSystem> d(m_world->CreateSystem(id, u, 5));
        ASSERT_NE(nullptr, dynamic_cast<SWeaponDirector*>(d.get())) << id;
        EXPECT_EQ(5, static_cast<SWeaponDirector*>(d.get())->GetDirectorNumber()) << id;
        EXPECT_EQ(id, d->GetType());
        EXPECT_EQ(u, d->GetUnit());
    }
    // Without a unit each class's own default; the store never takes one.
    std::unique_ptr<SSystem> loose(m_world->CreateSystem(SYSTEM_ID_GUN_TURRET, nullptr, 0));
    EXPECT_EQ(nullptr, loose->GetUnit());
    std::unique_ptr<SSystem> store(m_world->CreateSystem(SYSTEM_ID_AMMO_STORE, u, 0));
    EXPECT_EQ(nullptr, store->GetUnit());
    EXPECT_NE(nullptr, dynamic_cast<WWIISAmmoStore*>(store.get()));
    EXPECT_EQ(SYSTEM_ID_AMMO_STORE, store->GetType());
    // Copies for another unit keep their class.
    SUnit* other = kvtest::ScenarioWorld::Hull(m_world, UNIT_TYPE_DESTROYER, 2, "DD2");
    // The class comes from the source system and the unit from the second argument, so the copy
    // must not point back at the first destroyer.
    std::unique_ptr<SSystem> copy(m_world->CloneSystem(thrower.get(), other));
    EXPECT_EQ(DynamicType(*thrower), DynamicType(*copy));
    EXPECT_EQ(other, copy->GetUnit());
    std::unique_ptr<SSystem> director(m_world->CloneSystem(charges.get(), other));
    EXPECT_EQ(DynamicType(*charges), DynamicType(*director));
    delete u;
    delete other;
}

TEST_F(WWIIFactory, TheEngineDirectorIsNotMadeHere)
{
    // The fatal text is the failed check itself: this id yields no system, and that is treated as
    // a program error, not as a null result.
    EXPECT_FATAL(m_world->CreateSystem(SYSTEM_ID_ENGINE_DIRECTOR, nullptr, 1), "pSystem == 0");
}

// A projectile type comes from a saved game or a peer: one the game has no
// projectile for is refused (null), never the end of the program.
TEST_F(WWIIFactory, ProjectilesByTheirTypes)
{
    for (uint32_t type = 0; type <= 14; ++type) {
        std::unique_ptr<SProjectile> p(m_world->CreateProjectile(type));
        // IsProjectileType decides which of the numbers 0 to 14 must give an object, so the
        // factory and that test can't drift apart unnoticed.
        EXPECT_EQ(IsProjectileType(type), p != nullptr) << type;
        if (p) {
            EXPECT_EQ(type, p->GetType());
            // Comparing the two truth values checks both directions: each depth-charge type has
            // this class, and no other type does.
            EXPECT_EQ(IsDepthChargeType(type), dynamic_cast<WWIISDepthCharge*>(p.get()) != nullptr) << type;
        }
    }
}

// A unit that enters at once is a clone of its prototype: the clone is in the
// world and in the prototype's place in its group, with a copy of the
// prototype's AI; the prototype waits in the queue for ever.
TEST_F(WWIIFactory, AUnitEntersAsACloneOfItsPrototype)
{
    g_aSideInfo[1].pCommander = m_world->m_pAIFactory->CreateSideCommander(nullptr, nullptr, 1);
    SUnitGroup* group = new SUnitGroup(1, "division", 1, 1, true);
    m_world->AddGroup(group);
    SUnit* escort = kvtest::ScenarioWorld::Hull(m_world, UNIT_TYPE_DESTROYER, 1, "Leader");
    SWorld::AssignUnitToGroup(escort, group, 1, true);
    // The AI must be attached before the unit is registered, since registering is what copies it
    // to the clone.
    ASSERT_TRUE(m_world->AttachAI(nullptr, nullptr, "UNIT1", escort));
    // RegisterUnit takes the address of the pointer and may replace it, so the old value is kept
    // to tell prototype from clone.
    SUnit* prototype = escort;
    m_world->RegisterUnit(&escort);

    ASSERT_NE(prototype, escort);
    EXPECT_EQ(escort, m_world->FindUnit(1));
    EXPECT_EQ(prototype, m_world->FindDelayedUnit(1));
    // An entry time of 1e20 or more is never reached, which is what keeps the prototype from
    // entering as a second unit 1.
    EXPECT_GE(prototype->GetDelayedEntryTime(), 1e20f);
    EXPECT_EQ(group, escort->GetGroup());
    EXPECT_EQ(escort, group->GetCommandUnit());
    EXPECT_FALSE(group->Contains(prototype));
    // Still one, because the clone replaces the prototype in the group and is not added beside it.
    EXPECT_EQ(1, group->GetUnitCount());
    ASSERT_NE(nullptr, escort->GetAIObject());
    EXPECT_NE(prototype->GetAIObject(), escort->GetAIObject());
    EXPECT_EQ(DynamicType(*prototype->GetAIObject()), DynamicType(*escort->GetAIObject()));

    // A unit that enters later stays as it is, in the queue.
    SUnit* late = kvtest::ScenarioWorld::Hull(m_world, UNIT_TYPE_MERCHANT, 2, "Straggler");
    late->SetSide(1);
    // An entry time of 600 is still ahead, so registering only queues the unit: no clone is made
    // and the caller's pointer stays valid.
    late->SetDelayedEntryTime(600.0f);
    ASSERT_TRUE(m_world->AttachAI(nullptr, nullptr, "UNIT2", late));
    SUnit* before = late;
    m_world->RegisterUnit(&late);
    EXPECT_EQ(before, late);
    EXPECT_EQ(late, m_world->FindDelayedUnit(2));
    EXPECT_EQ(nullptr, m_world->FindUnit(2));
}

TEST_F(WWIIFactory, AUnitWithoutAIIsAFaultOfTheScenario)
{
    // Scouts fly without AI.
    SUnit* scout = kvtest::ScenarioWorld::Hull(m_world, UNIT_TYPE_SCOUT, 1, "Scout");
    // The world has a factory but gets no AI from it for this type, so the call fails and also
    // marks the load as faulty.
    EXPECT_FALSE(m_world->AttachAI(nullptr, nullptr, "UNIT1", scout));
    EXPECT_TRUE(m_world->HasLoadFault());
    delete scout;
    // Without a factory there is nothing to ask, and nothing is wrong.
    WWIISWorld bare;
    SUnit* ship = kvtest::ScenarioWorld::Hull(m_world, UNIT_TYPE_MERCHANT, 2, "Ship");
    // The same false as for the scout, but no fault is raised, so a caller must read HasLoadFault
    // to tell the two apart.
    EXPECT_FALSE(bare.AttachAI(nullptr, nullptr, "UNIT2", ship));
    EXPECT_FALSE(bare.HasLoadFault());
    delete ship;
    g_pWorld = m_world;
}
