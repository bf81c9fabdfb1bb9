// ctest-resource-lock: game-data
// Aircraft of the war layer built from definition files: the body chosen by
// the flags, the airframe's mass, the radar echo by aspect, the propeller
// plant and flight controls, the bundled Liberator, and the state block.
#include <gtest/gtest.h>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "support/BundledMission.h"
#include "support/LogReset.h"
#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"
#include "support/TempFolder.h"
#include "systems/SBombObject.h"
#include "systems/SManeuver.h"
#include "systems/SObjectVTOL.h"
#include "systems/SPropulsionAir.h"
#include "wwii/WWIISBomb.h"
#include "wwii/WWIISUnitAircraft.h"
#include "wwii/WWIISWeaponBomb.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr float kDeg = 3.14159265f / 180.0f;

class AircraftFiles : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSideInfo();
        for (const char* sub : { "Units", "Systems", "Models" })
            fs::create_directories(m_home.File(sub));
        // The stand-in model shows the aircraft: the file names none.
        for (const fs::directory_entry& e : fs::directory_iterator(std::string(KV_GAME_DIR) + "/Sim/Models"))
            fs::copy_file(e.path(), m_home.File("Models/" + e.path().filename().string()));
        m_home.Write("Systems/Aero.DDF", "[PROPULSION]\nName = engines\n[MANEUVER]\nYawRate = 6\n");
        m_home.Write("Systems/Other.DDF", "[MANEUVER]\nYawRate = 20\n");
        m_saved = g_pathHome;
        g_pathHome.Set(m_home.Dir().c_str(), nullptr);
        m_world = new kvtest::BundledWorld();
    }
    void TearDown() override
    {
        m_units.clear();
        delete m_world;
        g_pathHome = m_saved;
        ResetSideInfo();
    }
    std::string Log()
    {
        CloseLog();
        return TempFolder::Read(
            m_state / ("kelvane/" + fs::path(m_home.Dir()).filename().string() + "/OrvexLog.txt"));
    }
    // The aircraft the text makes, initialised; null when it cannot be built.
    WWIISUnitAircraft* Make(const std::string& text)
    {
        m_home.Write("Units/T.UDF", text);
        PPath folder;
        folder.ToSubFolder("Units");
        UFileProfile profile(folder, "T.UDF");
        if (!profile.Open())
            return nullptr;
        SUnit* made = m_world->CreateUnitFromDefinition(&profile, ++m_nId, "Test", "Test");
        auto* unit = dynamic_cast<WWIISUnitAircraft*>(made);
        if (!unit) {
            delete made;
            return nullptr;
        }
        m_units.emplace_back(unit);
        return unit->Initialize(profile) ? unit : nullptr;
    }
    static std::string Aircraft(const std::string& extra = "", const std::string& type = "PROPELLOR")
    {
        return "[UNIT]\nCategory = AIRCRAFT\nTYPE = BOMBER\nOrigin = British\nSpeed = "
               "200\n[PROPULSION]\nType = "
            + type + "\nSystem = Aero\n" + extra;
    }

    kvtest::HeadlessModels m_models;
    kvtest::ScratchFolder m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    PPath m_saved { PPath::EmptyTag {} };
    kvtest::BundledWorld* m_world = nullptr;
    std::vector<std::unique_ptr<SUnit>> m_units;
    int32_t m_nId = 0;
};

} // namespace

// Helicopters and VTOL aircraft get the hovering body, every other aircraft
// the fixed-wing one; the unit keeps its full type code and its flags.
TEST_F(AircraftFiles, TheBodyFollowsTheFlags)
{
    const struct
    {
        uint32_t flags;
        bool hover;
    } cases[] = {
        { 0, false },
        { UNIT_CTRL_HELICOPTER, true },
        { UNIT_CTRL_VTOL, true },
        { UNIT_CTRL_HELICOPTER | UNIT_CTRL_VTOL, true },
    };
    for (const auto& c : cases) {
        std::unique_ptr<SUnit> u(m_world->CreateUnit(0xC03000, 5, "Name", "Short", c.flags));
        ASSERT_NE(dynamic_cast<WWIISUnitAircraft*>(u.get()), nullptr);
        EXPECT_EQ(u->GetCategory(), (uint32_t)UNIT_CAT_AIRCRAFT);
        EXPECT_EQ(u->GetType(), 0xC03000u);
        EXPECT_EQ(u->GetControlFlags() & (UNIT_CTRL_HELICOPTER | UNIT_CTRL_VTOL), c.flags);
        ASSERT_NE(dynamic_cast<SObjectAircraft*>(u->GetPhysicsObject()), nullptr) << c.flags;
        EXPECT_EQ(dynamic_cast<SObjectVTOL*>(u->GetPhysicsObject()) != nullptr, c.hover) << c.flags;
        std::unique_ptr<SUnit> copy(u->Clone());
        EXPECT_NE(dynamic_cast<WWIISUnitAircraft*>(copy.get()), nullptr);
        EXPECT_EQ(dynamic_cast<SObjectVTOL*>(copy->GetPhysicsObject()) != nullptr, c.hover) << c.flags;
    }
}

// Nose on the echo is the stored 10 dB, side on about 20, tail on about 15;
// a line of sight of no length sees the stored figure.
TEST_F(AircraftFiles, TheRadarEchoDependsOnTheAspect)
{
    std::unique_ptr<SUnit> u(m_world->CreateUnit(0xC03000, 5, "Name", "Short", 0));
    u->m_fRadarCrossSection = 10.0f;
    SObject* body = u->GetPhysicsObject();
    body->SetOrientation(RVector3(0.0f, 0.7f, 0.0f));
    RVector3 forward, side;
    body->GetForwardVector(forward, false);
    body->GetSideVector(side, false);
    const struct
    {
        RVector3 lineOfSight;
        float rcs;
    } cases[] = {
        { forward * -500.0f, 10.0f },
        { side * 300.0f, 19.99f },
        { side * -300.0f, 19.99f },
        { forward * 2000.0f, 14.96f },
        { (forward * -1.0f + side) * 100.0f, 10.0f + 0.111f * 45.0f },
        { RVector3(), 10.0f },
    };
    for (const auto& c : cases)
        EXPECT_NEAR(u->GetRadarCrossSection(c.lineOfSight), c.rcs, 0.01f)
            << c.lineOfSight.x << " " << c.lineOfSight.z;
}

// The airframe's mass goes to the body (5000 kg when the file gives none or
// 0, with a log line for 0); the echo starts at 10 dB; the body collides by
// its box.
TEST_F(AircraftFiles, TheAirframesMass)
{
    const struct
    {
        const char* airframe;
        float mass;
        bool logged;
    } cases[] = {
        { "[AIRFRAME]\nMass = 12000\n", 12000.0f, false },
        { "", 5000.0f, false },
        { "[AIRFRAME]\nMass = 0\n", 5000.0f, true },
        { "[AIRFRAME]\nMass = -40\n", 5000.0f, true },
    };
    for (const auto& c : cases) {
        ResetLog();
        WWIISUnitAircraft* u = Make(Aircraft(c.airframe));
        ASSERT_NE(u, nullptr) << c.airframe;
        EXPECT_FLOAT_EQ(u->GetPhysicsObject()->GetMass(), c.mass) << c.airframe;
        EXPECT_TRUE(u->GetPhysicsObject()->GetFlags() & OBJ_FLAG_BOX);
        EXPECT_FLOAT_EQ(u->m_fRadarCrossSection, 10.0f);
        EXPECT_EQ(Log().find("Aircraft mass is ZERO for unit Test") != std::string::npos, c.logged)
            << c.airframe << Log();
    }
}

// "PROPELLOR" in any case gives a propeller plant of type 9 and flight
// controls with the unit file's rates; any other type builds no aircraft.
TEST_F(AircraftFiles, PropellerPlantAndFlightControls)
{
    for (const char* type : { "PROPELLOR", "propellor", "Propellor" }) {
        WWIISUnitAircraft* u = Make(Aircraft("[MANEUVER]\nSystem = Other\nYawRate = 6\n", type));
        ASSERT_NE(u, nullptr) << type;
        ASSERT_NE(dynamic_cast<SPropulsionAir*>(u->m_pPropulsion), nullptr) << type;
        EXPECT_EQ(u->m_pPropulsion->GetType(), 9u);
        EXPECT_EQ(static_cast<SPropulsionAir*>(u->m_pPropulsion)->GetEngineCount(), 1);
        auto* controls = dynamic_cast<SManFlightModel*>(u->m_pManeuver);
        ASSERT_NE(controls, nullptr) << type;
        EXPECT_NEAR(controls->GetControlRate(0), 6.0f * kDeg, 1e-5f);
    }
    for (const char* type : { "JET", "PROPELLER", "" })
        EXPECT_EQ(Make(Aircraft("", type)), nullptr) << type;
}

// The block is the war-layer unit's and a size word; a wrong word refuses it.
TEST_F(AircraftFiles, TheStateBlockEndsInItsSize)
{
    WWIISUnitAircraft* u = Make(Aircraft());
    ASSERT_NE(u, nullptr);
    struct Block
    {
        SUnit* unit;
        int Save(PFile* f) { return unit->Store(f); }
        int Load(PFile* f) { return unit->Load(f); }
    };
    kvtest::StateBlockFiles files;
    Block out { u };
    int size = 0;
    std::vector<uint8_t> bytes = files.Save(out, &size);
    ASSERT_EQ((size_t)size, bytes.size());
    const size_t n = bytes.size();
    EXPECT_EQ(
        (uint32_t)size, (uint32_t)bytes[n - 4] << 24 | bytes[n - 3] << 16 | bytes[n - 2] << 8 | bytes[n - 1]);
    // The war-layer unit's own size word comes just before.
    EXPECT_EQ((uint32_t)size - 4,
        (uint32_t)bytes[n - 8] << 24 | bytes[n - 7] << 16 | bytes[n - 6] << 8 | bytes[n - 5]);

    WWIISUnitAircraft copy(0xC03000, 1, "", "", 0);
    Block in { &copy };
    bool failed = true;
    EXPECT_EQ(files.Load(in, bytes, &failed), size);
    EXPECT_FALSE(failed);
    EXPECT_FLOAT_EQ(copy.GetPhysicsObject()->GetMass(), u->GetPhysicsObject()->GetMass());

    bytes[n - 1] ^= 1;
    WWIISUnitAircraft damaged(0xC03000, 1, "", "", 0);
    Block bad { &damaged };
    std::string error;
    EXPECT_EQ(files.Load(bad, bytes, &failed, &error), -1);
    EXPECT_TRUE(failed);
    EXPECT_NE(error.find("damaged aircraft record"), std::string::npos) << error;
}

// The bundled Liberator: a 25-tonne bomber with its four radials as one
// propeller plant, slow flight controls, and a fixed-wing body whose stall
// speed is a third of its top speed.
TEST(BundledAircraft, TheLiberatorFlies)
{
    ResetSideInfo();
    kvtest::StagedHome home;
    kvtest::HeadlessModels models;
    kvtest::BundledWorld world;
    world.m_nFlags |= 0x10; // the war layer's world, as a mission sets it
    PPath folder;
    folder.ToSubFolder("Units");
    UFileProfile profile(folder, "Liberator.UDF");
    ASSERT_TRUE(profile.Open());
    std::unique_ptr<SUnit> made(world.CreateUnitFromDefinition(&profile, 1, "Liberator", "Liberator"));
    auto* u = dynamic_cast<WWIISUnitAircraft*>(made.get());
    ASSERT_NE(u, nullptr);
    ASSERT_TRUE(u->Initialize(profile));
    auto* body = dynamic_cast<SObjectAircraft*>(u->GetPhysicsObject());
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(dynamic_cast<SObjectVTOL*>(body), nullptr);
    EXPECT_FLOAT_EQ(body->GetMass(), 25000.0f);
    EXPECT_NE(dynamic_cast<SPropulsionAir*>(u->m_pPropulsion), nullptr);
    auto* controls = dynamic_cast<SManFlightModel*>(u->m_pManeuver);
    ASSERT_NE(controls, nullptr);
    EXPECT_NEAR(controls->GetControlRate(0), 3.0f * kDeg, 1e-5f);
    ASSERT_GT(u->m_fMaxSpeed, 0.0f);
    body->ComputeInertia();
    EXPECT_NEAR(body->m_fStallSpeed, std::min(0.33f * u->m_fMaxSpeed, 83.34f), 1e-3f);
    EXPECT_NEAR(static_cast<SPropulsion*>(u->m_pPropulsion)->m_fFullThrust, 25000.0f * 55.56f, 1.0f);

    // Its bay holds four 500 lb bombs, each with a falling body of the
    // ammunition file's mass and radius.
    WWIISWeaponBomb* bay = nullptr;
    for (SSystem* w = u->m_pWeapons; w; w = w->GetNext())
        if (auto* b = dynamic_cast<WWIISWeaponBomb*>(w))
            bay = b;
    ASSERT_NE(bay, nullptr);
    EXPECT_EQ(bay->CountRounds(), 4);
    ASSERT_GT(bay->GetNumGuns(), 0);
    auto* bomb = dynamic_cast<WWIISBomb*>(bay->m_aGunStateCells[0].m_pLoaded);
    ASSERT_NE(bomb, nullptr);
    ASSERT_NE(bomb->GetBombBody(), nullptr);
    EXPECT_FLOAT_EQ(bomb->GetBombBody()->GetMass(), 227.0f);
    EXPECT_FLOAT_EQ(bomb->GetBombBody()->GetRadius(), 0.18f);
}
