// ctest-resource-lock: game-data
// Units built from small definition files of a test's own: what the UNIT
// section sets, the building steps (directors, sensors, stores, weapons),
// the vessel's hull, depths, compartments and decks, the unit's state block,
// and the reader of a scenario's unit sections.
#include <gtest/gtest.h>

#include "ai/AIUnit.h"
#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "scene/RNode.h"
#include "scene/RObject.h"
#include "support/BundledMission.h"
#include "support/LogReset.h"
#include "support/SceneBuilders.h"
#include "support/ScratchFolder.h"
#include "support/StateBlockFiles.h"
#include "support/TempFolder.h"
#include "systems/SCommunication.h"
#include "systems/SCompartment.h"
#include "systems/SObjectShip.h"
#include "systems/SObjectSubmarine.h"
#include "systems/SPropulsion.h"
#include "systems/SSensor.h"
#include "systems/SWeapon.h"
#include "systems/SWeapon2.h"
#include "systems/SWeaponDirector.h"
#include "world/SObject.h"
#include "world/SUnitGroup.h"
#include "wwii/WWIISAmmoStore.h"
#include "wwii/WWIISCodes.h"
#include "wwii/WWIISUnit.h"
#include "wwii/WWIISUnitVessel.h"

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Multiplying degrees by this gives radians. The expected arcs are written in degrees and compared
// with members held in radians.
constexpr float kDeg = 3.14159265f / 180.0f;

// A unit file's ship or boat around the keys a test gives: a diesel plant,
// no model of its own (the stand-in hull shows).
std::string Vessel(const std::string& category, const std::string& extra = "", const std::string& type = "")
{
    // An empty type falls back to one the category knows: GENERIC for SUBMARINE, ESCORT for
    // anything else.
    const std::string t = type.empty() ? (category == "SUBMARINE" ? "GENERIC" : "ESCORT") : type;
    // The extra text goes last, so it has to open with a section header of its own. Loose keys at
    // its start would fall under [MANEUVER]. Origin is set to British, which decides the nation's
    // system files a unit looks for.
    return "[UNIT]\nCategory = " + category + "\nTYPE = " + t + "\nOrigin = British\n"
        + "[PROPULSION]\nType = DIESEL\nSystem = Diesel\n[MANEUVER]\nSystem = Rudder\n" + extra;
}

// Gives each test a home folder, a state folder and a world of its own. A test writes definition
// text through Make() or System(), gets a built unit back, and reads the log through Log(). The
// fixture owns the units that Make() builds, so a test holds plain pointers that are good until
// TearDown.
class UnitFiles : public ::testing::Test
{
protected:
    // The files are written first, then the home path is turned to them, and the world is made
    // last, when both are in place.
    void SetUp() override
    {
        // Done here and again in TearDown, so a test neither starts with another's side info nor
        // leaves its own behind.
        ResetSideInfo();
        // A fixed seed makes the random draws repeat from run to run. Tests of drawn values, such
        // as the crush depth, still check a range and not one number.
        SeedRandom(7);
        for (const char* sub : { "Units", "Systems", "Models" })
            fs::create_directories(m_home.File(sub));
        // The models folder has to be flat: copy_file throws when an entry is a directory, and
        // SetUp would end there.
        for (const fs::directory_entry& e : fs::directory_iterator(std::string(KV_GAME_DIR) + "/Sim/Models"))
            fs::copy_file(e.path(), m_home.File("Models/" + e.path().filename().string()));
        // One line of text is enough for these, since the tests that use them ask only whether a
        // system gets built. Radar.DDF and Missing.DDF are left out on purpose: the sensor, radio
        // and weapon tests count on their not being there.
        for (const char* file : { "Diesel.DDF", "Rudder.DDF", "Lookout.DDF", "SonarBritish.DDF", "Sonar.DDF",
                 "RadarBritish.DDF", "Radio.DDF" })
            System(file, "[SENSOR]\nName = test\n");
        // The four rates are read back unchanged in WeaponSectionsAndMounts. FiringRate 4 also
        // gives a mount an update interval of 1 / 4 = 0.25 s.
        System(
            "Gun.DDF", "[WEAPON]\nElevationRate = 5\nTraversalRate = 6\nGunLoadRate = 0.1\nFiringRate = 4\n");
        // Half a shot a second would mean a 2 s interval, but the mount stays at 1 s. This file is
        // there for that case.
        System("SlowGun.DDF", "[WEAPON]\nFiringRate = 0.5\n");
        // The Type in the system file is what turns a DEPTHCHARGE section into a thrower instead
        // of a rack.
        System("KGun.DDF", "[WEAPON]\nType = Thrower\n");
        // The path is global, so the old value is kept before it is overwritten and TearDown puts
        // it back.
        m_saved = g_pathHome;
        g_pathHome.Set(m_home.Dir().c_str(), nullptr);
        m_world = new kvtest::BundledWorld();
    }
    void TearDown() override
    {
        // The units were made through the world, so they go before it. The path is restored only
        // after both are gone.
        m_units.clear();
        delete m_world;
        g_pathHome = m_saved;
        ResetSideInfo();
    }
    void System(const std::string& name, const std::string& text) { m_home.Write("Systems/" + name, text); }
    std::string Log()
    {
        // The log is closed before it is read, so that what was written is in the file. The file
        // lies under the state folder that m_env names, in a subfolder called after the test's
        // home folder.
        CloseLog();
        return TempFolder::Read(
            m_state / ("kelvane/" + fs::path(m_home.Dir()).filename().string() + "/OrvexLog.txt"));
    }

    // The unit the text's category makes, built from the text; null when
    // it cannot be built.
    WWIISUnit* Make(const std::string& text)
    {
        // Each call overwrites the same file, so T.UDF holds the text of the last unit made.
        // WeaponSectionsAndMounts opens it again after its Make() and depends on that.
        m_home.Write("Units/T.UDF", text);
        PPath folder;
        folder.ToSubFolder("Units");
        UFileProfile profile(folder, "T.UDF");
        if (!profile.Open())
            return nullptr;
        // Ids count up from 1 within a test. The name Test is what the log lines quote, as in "for
        // unit Test".
        SUnit* made = m_world->CreateUnitFromDefinition(&profile, ++m_nId, "Test", "Test");
        WWIISUnit* unit = dynamic_cast<WWIISUnit*>(made);
        // The cast also fails when nothing was made. Deleting a null pointer does nothing, so both
        // cases can share this branch.
        if (!unit) {
            delete made;
            return nullptr;
        }
        // Ownership is taken before Initialize(), so a unit that fails to build is still freed in
        // TearDown although the caller gets null.
        m_units.emplace_back(unit);
        return unit->Initialize(profile) ? unit : nullptr;
    }
    // Lists the numbers in chain order, and the test compares whole vectors, so a change in the
    // order of building shows up too. The cast is unchecked: the chain must hold nothing but
    // weapon directors.
    static std::vector<int32_t> Directors(const SUnit* u)
    {
        std::vector<int32_t> numbers;
        for (SSystem* s = u->m_pDirectors; s; s = s->GetNext())
            numbers.push_back(static_cast<SWeaponDirector*>(s)->GetDirectorNumber());
        return numbers;
    }
    // A null chain counts as 0, so a unit without any such system needs no special case.
    static int Count(SSystem* chain)
    {
        int n = 0;
        for (SSystem* s = chain; s; s = s->GetNext())
            ++n;
        return n;
    }

    kvtest::HeadlessModels m_models;
    kvtest::ScratchFolder m_home;
    TempFolder m_state;
    // Declared after m_state because it takes that folder's path when constructed. Members are
    // destroyed in reverse, so the variable goes before the folder it points to.
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    // Holds nothing until SetUp copies the real home path into it.
    PPath m_saved { PPath::EmptyTag {} };
    kvtest::BundledWorld* m_world = nullptr;
    // Owns what Make() built, including units whose Initialize() failed. TearDown must empty it
    // before it deletes m_world.
    std::vector<std::unique_ptr<SUnit>> m_units;
    int32_t m_nId = 0;
};

} // namespace

TEST_F(UnitFiles, DirectorsByCategory)
{
    // A submarine lacks 4 and 5, the directors that a depth charge rack and a thrower join in
    // WeaponSectionsAndMounts. An aircraft also lacks 6, the one a torpedo tube joins there.
    const struct
    {
        std::string text;
        std::vector<int32_t> numbers;
    } cases[] = {
        { Vessel("SHIP"), { 1, 2, 3, 4, 5, 6 } },
        { Vessel("SUBMARINE"), { 1, 2, 3, 6 } },
        { "[UNIT]\nCategory = AIRCRAFT\nTYPE = BOMBER\n[PROPULSION]\nType = propellor\n", { 1, 2, 3 } },
    };
    for (const auto& c : cases) {
        WWIISUnit* u = Make(c.text);
        ASSERT_NE(nullptr, u) << c.text;
        EXPECT_EQ(c.numbers, Directors(u)) << c.text;
    }
}

TEST_F(UnitFiles, TheUnitSectionAndTheStandInHull)
{
    // The extra argument stays empty and [ARMOR] is added after the finished text, which works
    // because it opens a section of its own.
    WWIISUnit* u = Make(Vessel("SHIP", "", "DESTROYER") + "[ARMOR]\nSide = 30\nDeck = 5\nTorpedo = 0.4\n");
    ASSERT_NE(nullptr, u);
    EXPECT_EQ(UNIT_TYPE_DESTROYER, u->GetType());
    EXPECT_STREQ("British", u->m_szOrigin);
    // No model of its own: the stand-in hull, and the unit says so.
    EXPECT_STREQ("N_DDG_Fubar", u->m_szModel);
    EXPECT_TRUE(u->GetControlFlags() & UNIT_CTRL_FALLBACK_MODEL);
    // The armour keys are turned into class numbers: Side = 30 gives 4 and Deck = 5 gives 2. The
    // single Torpedo value is spread over the whole protection array.
    EXPECT_EQ(4, u->m_nArmorSide);
    EXPECT_EQ(2, u->m_nArmorDeck);
    for (float t : u->m_fTorpedoProtection)
        EXPECT_FLOAT_EQ(0.4f, t);
    // Crew from the mass when the file gives none: 8 x sqrt(2000 tons).
    EXPECT_EQ((int)(8.0f * std::sqrt(2000.0f)), u->m_nCrewComplement);
    // The square root of 2000 is about 44.72, and 8 times that is 357.8, cut to 357 by the cast. A
    // new unit starts with its full complement aboard.
    EXPECT_EQ(u->m_nCrewComplement, u->m_nCrew);
    EXPECT_NE(nullptr, u->m_pDamageControl);
    EXPECT_NE(nullptr, u->m_pBridge);

    // A type the category does not know is no unit, and the log says which.
    ResetLog();
    EXPECT_EQ(nullptr, Make(Vessel("SHIP", "", "ZEPPELIN")));
    // The category is logged as a decimal code: 4194304 is 0x400000.
    EXPECT_NE(std::string::npos, Log().find("Unknown unit type: cat 4194304 type ZEPPELIN")) << Log();
}

TEST_F(UnitFiles, CountermeasureLetters)
{
    // The letters add up as bits: J is 1, D is 2 and T is 4. T counts for ACMType only, so "T" as
    // ECMType gives 0 while "JDT" as ACMType gives 1 + 2 + 4 = 7. Small letters and other
    // characters add nothing, so "xDx" is 2.
    const struct
    {
        const char* ecm;
        const char* acm;
        uint32_t ecmBits, acmBits;
    } cases[] = {
        { "JD", "JD", 3, 3 },
        { "jd", "jt", 0, 0 },
        { "T", "JDT", 0, 7 },
        { "xDx", "xTx", 2, 4 },
    };
    for (const auto& c : cases) {
        // Written out without Vessel() because the two keys belong in [UNIT], and Vessel() can add
        // text only after its last section. There is no [MANEUVER] here, and the unit is built all
        // the same.
        WWIISUnit* u
            = Make("[UNIT]\nCategory = SHIP\nTYPE = ESCORT\nECMType = " + std::string(c.ecm) + "\nACMType = "
                + c.acm + "\nECMGeneration = 2.5\n[PROPULSION]\nType = DIESEL\nSystem = Diesel\n");
        ASSERT_NE(nullptr, u) << c.ecm;
        EXPECT_EQ(c.ecmBits, u->m_uECMType) << c.ecm;
        EXPECT_EQ(c.acmBits, u->m_uACMType) << c.acm;
        EXPECT_FLOAT_EQ(2.5f, u->m_fECMGeneration);
    }
}

TEST_F(UnitFiles, SensorsByTheirSectionsNationAndTheRealism)
{
    // SENSOR2 is missing, so a reader that stopped at the first gap would find only the lookout.
    // The RDF names a system file that does not exist and adds no sensor in any of the cases.
    const std::string sensors = "[SENSOR1]\nType = LOOKOUT\nSystem = Lookout\n"
                                "[SENSOR3]\nType = SONAR\nSystem = Sonar\n"
                                "[SENSOR4]\nType = RADAR\nSystem = Radar\n"
                                "[SENSOR5]\nType = RDF\nSystem = Missing\n";
    const struct
    {
        uint32_t clearFeatures;
        bool exempt;
        int sensors;
    } cases[] = {
        // Lookout.DDF, SonarBritish.DDF, RadarBritish.DDF; gaps go on.
        { 0, false, 3 },
        // Without radars in the realism settings no unit has one.
        { 0x40000, false, 2 },
        // Exempt: Sonar.DDF and Radar.DDF; there is no Radar.DDF.
        { 0, true, 2 },
    };
    for (const auto& c : cases) {
        // Starts from the full set of bits and takes the case's away: 0xFFF20 without 0x40000
        // leaves 0xBFF20. The flags stay on the world after the loop; the last case clears
        // nothing, so the unit built below still has radars allowed.
        m_world->m_nFlags = 0x000FFF20 & ~c.clearFeatures;
        // ExemptFromSilliness decides which file is looked for: the nation's, such as
        // SonarBritish.DDF, when FALSE, and the plain Sonar.DDF when TRUE.
        WWIISUnit* u = Make("[UNIT]\nCategory = SHIP\nTYPE = ESCORT\nOrigin = British\nExemptFromSilliness = "
            + std::string(c.exempt ? "TRUE" : "FALSE") + "\n[PROPULSION]\nType = DIESEL\nSystem = Diesel\n"
            + sensors);
        ASSERT_NE(nullptr, u);
        EXPECT_EQ(c.sensors, Count(u->m_pSensors)) << c.clearFeatures << " " << c.exempt;
    }
    // With Radar.DDF now present the exempt unit gets its third sensor, which shows that the
    // missing file alone held the count at 2.
    System("Radar.DDF", "[SENSOR]\n");
    WWIISUnit* u
        = Make("[UNIT]\nCategory = SHIP\nTYPE = ESCORT\nOrigin = British\nExemptFromSilliness = TRUE\n"
               "[PROPULSION]\nType = DIESEL\nSystem = Diesel\n"
            + sensors);
    ASSERT_NE(nullptr, u);
    EXPECT_EQ(3, Count(u->m_pSensors));
}

TEST_F(UnitFiles, RadiosFromTheirSections)
{
    // Only COMM2 and COMM5 make a radio. COMM6 has a type that is not RADIO, and COMM7 names a
    // file that is not there; neither stops the ship from being built. The numbers start at 2 and
    // leave gaps, which the reader passes over.
    WWIISUnit* u = Make(Vessel("SHIP",
        "[COMM2]\nType = RADIO\nSystem = Radio\n[COMM5]\nType = RADIO\nSystem = Radio\n"
        "[COMM6]\nType = TELEGRAPH\nSystem = Radio\n[COMM7]\nType = RADIO\nSystem = Missing\n"));
    ASSERT_NE(nullptr, u);
    EXPECT_EQ(2, Count(u->m_pRadios));
}

TEST_F(UnitFiles, RadarCrossSectionOfADisplacement)
{
    // The value follows 15.69 x log10(tons) - 9.69: for 2000 tons, 15.69 x 3.30103 - 9.69 =
    // 42.103.
    EXPECT_NEAR(42.103f, ShipRadarCrossSection(2000.0f, 1.0f), 0.001f);
    // Doubling the second argument adds 10 x log10(2) = 3.0103, as a factor does on a decibel
    // scale.
    EXPECT_NEAR(42.103f + 3.0103f, ShipRadarCrossSection(2000.0f, 2.0f), 0.001f);
    // At 1000 tons the logarithm is exactly 3, so the expected value can be written out as 15.69 x
    // 3 - 9.69 = 37.38.
    const struct
    {
        std::string keys;
        float rcs;
    } cases[] = {
        { "[VESSEL]\nDisplacement = 2000\n", 42.103f },
        { "[VESSEL]\nDisplacement = 1000\n", 15.69f * 3.0f - 9.69f },
    };
    for (const auto& c : cases) {
        WWIISUnit* u = Make(Vessel("SHIP", c.keys));
        ASSERT_NE(nullptr, u);
        EXPECT_NEAR(c.rcs, u->m_fRadarCrossSection, 0.001f) << c.keys;
    }
    // An RCS key is taken as it stands and nothing is worked out from the displacement.
    WWIISUnit* u = Make(
        "[UNIT]\nCategory = SHIP\nTYPE = ESCORT\nRCS = 30\n[PROPULSION]\nType = DIESEL\nSystem = Diesel\n");
    ASSERT_NE(nullptr, u);
    EXPECT_FLOAT_EQ(30.0f, u->m_fRadarCrossSection);
}

TEST_F(UnitFiles, MassesAndDepths)
{
    // A ton counts as 907.2 kg, so 1000 tons give 907200. Without SubDisplacement a boat weighs
    // 1.125 times as much submerged: 800 tons become 900. The crush limits lie 5 percent either
    // side of a nominal depth, as 190 to 210 do around 200. The test depth is half the nominal
    // (750 gives 375) unless TestDepth is given, and CrushDepth and TestDepth win over MaxDepth.
    const struct
    {
        std::string category, vessel;
        float mass, submerged, crushLow, crushHigh, test;
    } cases[] = {
        { "SHIP", "Displacement = 1000\n", 907200.0f, 0.0f, 0.0f, 0.0f, 0.0f },
        // Zero is taken as 2000 tons.
        { "SHIP", "Displacement = 0\n", 2000.0f * 907.2f, 0.0f, 0.0f, 0.0f, 0.0f },
        { "SUBMARINE", "Displacement = 800\n", 800.0f * 907.2f, 1.125f * 800.0f * 907.2f, 190.0f, 210.0f,
            100.0f },
        { "SUBMARINE", "Displacement = 800\nSubDisplacement = 900\nMaxDepth = Deep II\n", 800.0f * 907.2f,
            900.0f * 907.2f, 712.5f, 787.5f, 375.0f },
        { "SUBMARINE", "Displacement = 800\nMaxDepth = deep ii\nCrushDepth = 280\nTestDepth = 220\n",
            800.0f * 907.2f, 1.125f * 800.0f * 907.2f, 266.0f, 294.0f, 220.0f },
    };
    for (const auto& c : cases) {
        ResetLog();
        WWIISUnit* u = Make(Vessel(c.category, "[VESSEL]\n" + c.vessel));
        ASSERT_NE(nullptr, u) << c.vessel;
        SObject* body = u->GetPhysicsObject();
        EXPECT_FLOAT_EQ(c.mass, body->GetMass()) << c.vessel;
        EXPECT_TRUE(body->GetFlags() & OBJ_FLAG_BOX);
        // Ships end here; the zeros in their depth columns are fillers that nothing compares.
        if (c.category == "SHIP") {
            EXPECT_NE(nullptr, dynamic_cast<SObjectShip*>(body));
            continue;
        }
        SObjectSubmarine* hull = dynamic_cast<SObjectSubmarine*>(body);
        ASSERT_NE(nullptr, hull);
        EXPECT_FLOAT_EQ(c.submerged, hull->m_fSubDisplacement) << c.vessel;
        // The crush depth differs from boat to boat, so only its limits can be checked.
        EXPECT_GE(hull->m_fCrushDepth, c.crushLow) << c.vessel;
        EXPECT_LE(hull->m_fCrushDepth, c.crushHigh) << c.vessel;
        EXPECT_FLOAT_EQ(c.test, hull->m_fTestDepth) << c.vessel;
        // No key in the table sets these three, so they are the defaults every boat here gets.
        EXPECT_FLOAT_EQ(5.0f, hull->m_fMinSubmergedDepth);
        EXPECT_FLOAT_EQ(25.0f, hull->m_fPeriscopeDepth);
        EXPECT_FLOAT_EQ(30.0f, hull->m_fAlarmTime);
        EXPECT_NE(nullptr, u->m_pPlot);
    }
    // The loop has reset the log since its own zero case, so the ship is built once more to catch
    // the line.
    ResetLog();
    ASSERT_NE(nullptr, Make(Vessel("SHIP", "[VESSEL]\nDisplacement = 0\n")));
    EXPECT_NE(std::string::npos, Log().find("Ship displacement is ZERO for unit Test")) << Log();
}

TEST_F(UnitFiles, TheAirABoatCarries)
{
    // The air time is drawn at random, so one boat would prove little. The limits are two thirds
    // and four thirds of the key: 54 hours give 36 to 72, held in seconds, with 0.1 percent
    // allowed for rounding.
    for (int i = 0; i < 20; ++i) {
        WWIISUnit* u = Make(Vessel("SUBMARINE", "[VESSEL]\nCO2DeathTime = 54\n"));
        ASSERT_NE(nullptr, u);
        EXPECT_GE(u->m_fAirTime, 36.0f * 3600.0f * 0.999f);
        EXPECT_LE(u->m_fAirTime, 72.0f * 3600.0f * 1.001f);
    }
}

TEST_F(UnitFiles, PlantsByTheirType)
{
    // The number of engines follows Screws but stays between 1 and 2: 0 screws still give one
    // engine and 4 give two. Diesel-electric is known with and without its hyphen, and both
    // spellings give type 5.
    const struct
    {
        const char* type;
        int screws;
        uint32_t systemType;
        int engines;
    } cases[] = {
        { "Steam turbines", 2, 2, 2 },
        { "turboelectric", 0, 3, 1 },
        { "DIESEL", 4, 4, 2 },
        { "Diesel-Electric", 1, 5, 1 },
        { "DIESELELECTRIC", 2, 5, 2 },
    };
    for (const auto& c : cases) {
        WWIISUnit* u = Make("[UNIT]\nCategory = SHIP\nTYPE = ESCORT\n[PROPULSION]\nType = "
            + std::string(c.type) + "\nSystem = Diesel\nScrews = " + std::to_string(c.screws) + "\n");
        ASSERT_NE(nullptr, u) << c.type;
        ASSERT_NE(nullptr, u->m_pPropulsion) << c.type;
        EXPECT_EQ(c.systemType, u->m_pPropulsion->GetType()) << c.type;
        EXPECT_EQ(c.engines, static_cast<SPropulsion*>(u->m_pPropulsion)->GetEngineCount()) << c.type;
    }
    // A plant the table does not know, or no file for it: no unit.
    EXPECT_EQ(nullptr,
        Make("[UNIT]\nCategory = SHIP\nTYPE = ESCORT\n[PROPULSION]\nType = SAIL\nSystem = Diesel\n"));
    // Here the type is known but the System key is missing, which is enough to refuse the unit.
    EXPECT_EQ(nullptr, Make("[UNIT]\nCategory = SHIP\nTYPE = ESCORT\n[PROPULSION]\nType = DIESEL\n"));
}

TEST_F(UnitFiles, CompartmentsFromTheHullsBox)
{
    // The box is the low corner, then the high corner: x, y, z, x, y, z. The top is the smaller of
    // the box's top and minus the keel, then raised to at least keel + 2. For a keel at 1 and a
    // top at 12 that is -1 first, and then 3.
    const struct
    {
        float box[6];
        float keel, top;
    } cases[] = {
        // A ship deeper in the water than it stands above it keeps its top.
        { { -6, -8, -60, 6, 5, 60 }, -8, 5 },
        // One standing higher than its draught is cut at minus its keel.
        { { -6, -4, -60, 6, 12, 60 }, -4, 4 },
        // Never less than 2 m above the keel.
        { { -6, 1, -60, 6, 12, 60 }, 1, 3 },
    };
    for (const auto& c : cases) {
        // Built directly, without Make() or a definition file, so that the box set on the next
        // line is the only thing the compartments can be worked out from.
        WWIISUnitVessel unit(UNIT_CAT_SHIP, 99, "hull", "hull");
        unit.GetPhysicsObject()->SetBoundingBox(c.box[0], c.box[1], c.box[2], c.box[3], c.box[4], c.box[5]);
        // Never opened, so it supplies no keys and CreateCompartments() has to use its own
        // defaults.
        UFileProfile none("none.udf");
        ASSERT_TRUE(unit.CreateCompartments(none));
        // The box is halved at x = 0 and its 120 m length is cut into thirds of 40 m, at z = 20
        // and z = -20. The right-hand three come first, each side from the highest z down.
        // Right-hand sections have even numbers and left-hand ones odd, and each name ends in the
        // unit's own.
        const struct
        {
            const char* name;
            uint32_t section;
            float x0, x1, z0, z1;
        } expected[] = {
            { "r1hull", 0, 0, 6, 20, 60 },
            { "r2hull", 2, 0, 6, -20, 20 },
            { "r3hull", 4, 0, 6, -60, -20 },
            { "l1hull", 1, -6, 0, 20, 60 },
            { "l2hull", 3, -6, 0, -20, 20 },
            { "l3hull", 5, -6, 0, -60, -20 },
        };
        SSystem* s = unit.m_pCompartments;
        for (const auto& e : expected) {
            ASSERT_NE(nullptr, s);
            SCompartment* c2 = static_cast<SCompartment*>(s);
            SObject* sub = c2->GetSubObject();
            EXPECT_STREQ(e.name, sub->GetName());
            EXPECT_EQ(e.section, c2->GetSection());
            EXPECT_FLOAT_EQ(10.0f, sub->GetMass());
            EXPECT_NEAR(120.0f, c2->GetUpdateInterval(), 0.01f);
            // Centred on its own position, the box where the table puts it.
            const float* b = sub->GetBounds();
            // The bounds are relative to the compartment's position, so the two must be added to
            // get hull coordinates. Either one alone would not match the table.
            const RVector3& p = sub->GetLocalPosition();
            EXPECT_NEAR(e.x0, p.x + b[0], 1e-4f) << e.name;
            EXPECT_NEAR(e.x1, p.x + b[3], 1e-4f) << e.name;
            EXPECT_NEAR(e.z0, p.z + b[2], 1e-4f) << e.name;
            EXPECT_NEAR(e.z1, p.z + b[5], 1e-4f) << e.name;
            EXPECT_NEAR(c.keel, p.y + b[1], 1e-4f) << e.name;
            EXPECT_NEAR(c.top, p.y + b[4], 1e-4f) << e.name;
            s = s->GetNext();
        }
        // The chain ends after the sixth, so nothing was added beyond the table.
        EXPECT_EQ(nullptr, s);
        // A unit that has compartments keeps them.
        ASSERT_TRUE(unit.CreateCompartments(none));
        EXPECT_EQ(6, Count(unit.m_pCompartments));
    }
}

namespace {

// A model of three deck nodes with the boxes given (x, y, z ranges, at the
// model's origin); a deck of no height is left out.
RObject* DeckModel(const float boxes[3][6])
{
    RNode* root = kvtest::MakeNode(NODE_TRANSFORM, "hull");
    // Node boxes are set as ranges, x0, x1, y0, y1, z0, z1, while SetBoundingBox() on a physics
    // object takes the low corner and then the high one. Mixing the two orders compiles without
    // complaint and gives a wrong box.
    root->m_boundingBox.Set(-5, 5, -4, 20, -60, 60);
    for (int n = 0; n < 3; ++n) {
        // Entries 2 and 3 are the y range. An all-zero row therefore makes no node, which is how
        // the test below gets a model that lacks its middle deck.
        if (boxes[n][3] <= boxes[n][2])
            continue;
        // Deck nodes are numbered from 1, so row 0 becomes good_high_deck1. In the tables below
        // the rows run fore, middle, after.
        const std::string name = "good_high_deck" + std::to_string(n + 1);
        RNode* deck = kvtest::MakeNode(NODE_TRANSFORM, name.c_str(), root);
        deck->m_boundingBox.Set(boxes[n][0], boxes[n][1], boxes[n][2], boxes[n][3], boxes[n][4], boxes[n][5]);
    }
    return root->CreateObject(TPtr<RMaterialLibrary>(), 0);
}

} // namespace

TEST_F(UnitFiles, DecksOnTheModelsDeckNodes)
{
    // The stretched middle deck takes its ends from its neighbours: the after deck stops at z =
    // -30 and the fore deck starts at 20. In the boat's rows the decks already meet at -20 and 20,
    // so that range comes out as it went in. A trimmed boat deck keeps its top and has its bottom
    // raised: 0 to 9 becomes 7 to 9.
    const struct
    {
        uint32_t category;
        float boxes[3][6];
        // y ranges after, and the middle deck's z range.
        float y[3][2];
        float middleZ[2];
    } cases[] = {
        // A ship's middle deck 20 m tall ends 5 m tall, stretched between
        // the fore deck (40 m) and the after deck (30 m).
        { UNIT_CAT_SHIP, { { -5, 5, 0, 3, 20, 60 }, { -5, 5, 0, 20, -20, 20 }, { -5, 5, 0, 4, -60, -30 } },
            { { 0, 3 }, { 0, 5 }, { 0, 4 } }, { -30, 20 } },
        // A boat keeps the upper third of each deck, at most 2 m: 9 m keeps
        // 2 m, 3 m keeps 0.99 m.
        { UNIT_CAT_SUBMARINE,
            { { -3, 3, 0, 9, 20, 60 }, { -3, 3, 1, 4, -20, 20 }, { -3, 3, 0, 3, -60, -20 } },
            { { 7, 9 }, { 3.01f, 4 }, { 2.01f, 3 } }, { -20, 20 } },
    };
    for (const auto& c : cases) {
        WWIISUnitVessel unit(c.category, 99, "hull", "hull");
        unit.GetPhysicsObject()->SetBoundingBox(-5, -4, -60, 5, 20, 60);
        // The model must be linked before CreateDecks() is called, because the decks are found by
        // their nodes. The last check in this test shows the call failing on a unit with no model.
        unit.LinkModel(DeckModel(c.boxes));
        UFileProfile none("none.udf");
        ASSERT_TRUE(unit.CreateDecks(none));
        // Fetched one at a time with a check after each, so that a short chain fails the test
        // instead of following a null pointer.
        SSystem* decks[3] = { unit.m_pDecks, nullptr, nullptr };
        ASSERT_NE(nullptr, decks[0]);
        decks[1] = decks[0]->GetNext();
        ASSERT_NE(nullptr, decks[1]);
        decks[2] = decks[1]->GetNext();
        ASSERT_NE(nullptr, decks[2]);
        for (int n = 0; n < 3; ++n) {
            // Bounds come as low corner then high corner, so 1 and 4 are the y range, and 2 and 5,
            // used further down, are the z range.
            const float* b = decks[n]->GetSubObject()->GetBounds();
            EXPECT_NEAR(c.y[n][0], b[1], 1e-4f) << n;
            EXPECT_NEAR(c.y[n][1], b[4], 1e-4f) << n;
            EXPECT_NEAR(300.0f, decks[n]->GetUpdateInterval(), 0.1f);
        }
        const float* m = decks[1]->GetSubObject()->GetBounds();
        EXPECT_NEAR(c.middleZ[0], m[2], 1e-4f);
        EXPECT_NEAR(c.middleZ[1], m[5], 1e-4f);
    }
    // A model without one of the nodes has no decks: the unit cannot be built.
    const float missing[3][6] = { { -5, 5, 0, 3, 20, 60 }, { 0, 0, 0, 0, 0, 0 }, { -5, 5, 0, 4, -60, -30 } };
    WWIISUnitVessel unit(UNIT_CAT_SHIP, 99, "hull", "hull");
    unit.LinkModel(DeckModel(missing));
    UFileProfile none("none.udf");
    EXPECT_FALSE(unit.CreateDecks(none));
    WWIISUnitVessel bare(UNIT_CAT_SHIP, 98, "bare", "bare");
    EXPECT_FALSE(bare.CreateDecks(none));
}

TEST_F(UnitFiles, MountArcs)
{
    // All in degrees, with the first three in the order of a TravRange key. The arc between the
    // limits is the one that contains the reference: 330 to 30 around 0 crosses north and gives a
    // half-width of 30, not 150. With full set the limits are ignored, and the half-width is 180
    // around the reference.
    const struct
    {
        float reference, lower, upper;
        bool full;
        float centre, half;
    } cases[] = {
        { 90, 30, 150, false, 90, 60 },
        { 180, 150, 210, false, 180, 30 },
        { 0, 330, 30, false, 0, 30 },
        { 0, -150, 150, false, 0, 150 },
        // The reference outside 150..210: the arc 210..150 through 0.
        { 0, 150, 210, false, 0, 150 },
        { 90, 0, 0, true, 90, 180 },
        { -45, 0, 0, true, -45, 180 },
    };
    for (const auto& c : cases) {
        float centre = 0.0f, half = 0.0f;
        ASSERT_TRUE(
            WWIISUnit::MakeArc(c.reference * kDeg, c.lower * kDeg, c.upper * kDeg, c.full, &centre, &half));
        // A centre of 180 may read as -180.
        const float d = std::fabs(centre - c.centre * kDeg);
        // Compares the centres as directions: -180 read against 180 differs by 360 degrees, and
        // that passes as equal.
        EXPECT_TRUE(d < 1e-4f || std::fabs(d - 360.0f * kDeg) < 1e-4f)
            << c.reference << " " << c.lower << " " << c.upper << ": " << centre / kDeg;
        EXPECT_NEAR(c.half * kDeg, half, 1e-4f) << c.reference << " " << c.lower << " " << c.upper;
    }
}

TEST_F(UnitFiles, WeaponSectionsAndMounts)
{
    // The section numbers skip 2, and Node takes a list parted by commas or spaces. WEAPON1 makes
    // three guns; WEAPON3, 4, 8, 9 and 10 make one weapon each; WEAPON5, 6 and 7 make none. That
    // gives the eight weapons checked below, in section order. PreloadCell counts from 1 in the
    // file and from 0 in the weapon, so 3 is read back as 2.
    WWIISUnit* u = Make(Vessel("SHIP",
        "[AMMOSTORE1]\n"
        "[WEAPON1]\nType = TURRET\nSystem = Gun\nNode = Main1, Main2 Aa1\nAmmoStore = 1\nPreload2 = 1\n"
        "TravRange1 = 90, 30, 150\nElevRange = -10, 95\nCrewRating = 0.75\nCountAmmo = TRUE\nPreloadCell = "
        "3\n"
        "[WEAPON3]\nType = TURRET\nSystem = SlowGun\nNode = Sec1\nTravRange1 = 0, 330, 30\nTraversal180 = "
        "TRUE\n"
        "[WEAPON4]\nType = TURRET\nSystem = SlowGun\nNode = Sec2\nTravRange1 = 0, 330, 30\n"
        "TravRange2 = 180, 150, 210\nTraversal180 = TRUE\nRotRange = 0, -170, 170\n"
        "[WEAPON5]\nType = MISSILE\nSystem = Gun\nNode = Launcher\n"
        "[WEAPON6]\nType = CANNON\nSystem = Gun\nNode = Odd\n"
        "[WEAPON7]\nType = TURRET\nSystem = Missing\nNode = Gone\n"
        "[WEAPON8]\nType = TORPEDO\nSystem = Gun\nNode = Tube1\n"
        "[WEAPON9]\nType = DEPTHCHARGE\nSystem = Gun\nNode = Rack1\n"
        "[WEAPON10]\nType = DEPTHCHARGE\nSystem = KGun\nNode = Thrower1\n"
        "[OVERRIDE]\nTurretTravLimit = FALSE\n"));
    ASSERT_NE(nullptr, u);
    std::vector<SWeapon*> w;
    for (SSystem* s = u->m_pWeapons; s; s = s->GetNext())
        w.push_back(static_cast<SWeapon*>(s));
    ASSERT_EQ(8u, w.size());
    // Three weapons from one section, each with the section's mount.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(SYSTEM_ID_GUN_TURRET, w[i]->GetType());
        EXPECT_EQ(1, w[i]->m_nNumFireArcs);
        // TravRange1 = 90, 30, 150 has its middle at 90 and reaches 60 to each side.
        EXPECT_NEAR(90 * kDeg, w[i]->m_afFireArcCentre[0], 1e-4f);
        EXPECT_NEAR(60 * kDeg, w[i]->m_afFireArcHalfWidth[0], 1e-4f);
        // -10..95 is capped at the zenith: centre 42.5, half-range 47.5.
        EXPECT_NEAR(42.5f * kDeg, w[i]->m_fElevationCentre, 1e-4f);
        // The centre is the middle of the range as written, (-10 + 95) / 2 = 42.5, and the
        // half-range is what is left from there to the zenith: 90 - 42.5 = 47.5. Without the cap
        // it would be 52.5.
        EXPECT_NEAR(47.5f * kDeg, w[i]->m_fElevationHalfRange, 1e-4f);
        EXPECT_TRUE(w[i]->GetFlags() & WEAPON_FLAG_COUNT_AMMO);
        EXPECT_FLOAT_EQ(5.0f, w[i]->m_fElevationRate);
        EXPECT_FLOAT_EQ(6.0f, w[i]->m_fTraversalRate);
        EXPECT_FLOAT_EQ(0.1f, w[i]->m_fGunLoadRate);
        EXPECT_FLOAT_EQ(4.0f, w[i]->m_fFiringRate);
        // The guns of one section share a single store, so they draw on the same ammunition.
        EXPECT_EQ(w[0]->GetAmmoStore(), w[i]->GetAmmoStore());
    }
    EXPECT_NE(nullptr, w[0]->GetAmmoStore());
    // The section's PreloadCell for all, the second one's Preload2 names a
    // cell the (empty) store does not have and changes nothing.
    EXPECT_EQ(2, w[1]->m_nPreloadCell);
    // The arc opposite the first; none when two are given.
    ASSERT_EQ(2, w[3]->m_nNumFireArcs);
    // Traversal180 turns the arc of 0 with half-width 30 to the other side and keeps its width.
    // The centre may come out as 180 or -180, hence the absolute value.
    EXPECT_NEAR(180 * kDeg, std::fabs(w[3]->m_afFireArcCentre[1]), 1e-4f);
    EXPECT_NEAR(30 * kDeg, w[3]->m_afFireArcHalfWidth[1], 1e-4f);
    EXPECT_EQ(2, w[4]->m_nNumFireArcs);
    // RotRange limits how far the mount can train and is kept apart from the fire arcs: -170 to
    // 170 gives centre 0 and half-arc 170.
    EXPECT_NEAR(0.0f, w[4]->m_fTrainCentre, 1e-4f);
    EXPECT_NEAR(170 * kDeg, w[4]->m_fTrainHalfArc, 1e-4f);
    // Firing slower than once a second leaves the mount's update at once a
    // second; faster raises it.
    PPath folder;
    // T.UDF still holds this test's own text, since nothing has called Make() again.
    folder.ToSubFolder("Units");
    UFileProfile unitFile(folder, "T.UDF");
    ASSERT_TRUE(unitFile.Open());
    for (const auto& [file, interval] :
        { std::pair<const char*, float> { "SlowGun.DDF", 1.0f }, { "Gun.DDF", 0.25f } }) {
        // Begins again from a fresh path, because folder already points into Units on the first
        // pass and into Systems on the second.
        folder = PPath();
        folder.ToSubFolder("Systems");
        UFileProfile system(folder, file);
        ASSERT_TRUE(system.Open());
        SWeaponTurret mount(u);
        ASSERT_TRUE(u->ReadWeaponMount(&mount, unitFile, "WEAPON3", system, false));
        EXPECT_NEAR(interval, mount.GetUpdateInterval(), 1e-4f) << file;
        // The mount is a local that ends with this pass, while the unit and its directors live on,
        // so it has to leave its director first.
        mount.DetachFromDirector();
    }
    // Missiles, unknown kinds and missing system files make nothing; a
    // tube and a rack and a thrower (as its system file says) join their
    // directors.
    EXPECT_EQ(SYSTEM_ID_TORPEDO_WEAPON, w[5]->GetType());
    EXPECT_EQ(SYSTEM_ID_DEPTH_CHARGE_RACK, w[6]->GetType());
    // In the order of the sections. The first three guns share a section and a system file and
    // still get 1, 1 and 3, so it is the node name that picks the director: Main goes to 1, Sec to
    // 2, Aa to 3.
    const int32_t directors[] = { 1, 1, 3, 2, 2, 6, 4, 5 };
    for (size_t i = 0; i < w.size(); ++i)
        EXPECT_EQ(directors[i], w[i]->GetDirectorNumber()) << i;
}

// A mount's guns load forwards whatever its files say: a system file's
// GunLoadRate that is negative or past any crew's gives the default rate
// with a log line, and a unit file's CrewRating stays a fraction (below -1
// it turned the load rate negative and the gun unloaded for ever).
TEST_F(UnitFiles, AMountNeverLoadsBackwards)
{
    struct Case
    {
        const char* loadRate;
        const char* crewRating;
        float rate;
        float crew;
        bool logged;
    };
    // A load rate of 0 is allowed and kept. A negative or enormous one is replaced by 0.05 and
    // logged. The crew rating is held between 0 and 1 without a log line: -3 becomes 0 and 7
    // becomes 1.
    const Case cases[] = {
        { "0.1", "0.75", 0.1f, 0.75f, false },
        { "0", "1", 0.0f, 1.0f, false },
        { "-0.1", "0.5", 0.05f, 0.5f, true },
        { "1e30", "0.5", 0.05f, 0.5f, true },
        { "0.1", "-3", 0.1f, 0.0f, false },
        { "0.1", "7", 0.1f, 1.0f, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.loadRate) + " / " + c.crewRating);
        // The mount's section goes into a file of its own, because Make() below overwrites T.UDF.
        // The ship it builds has no weapons and serves only as the mount's owner.
        m_home.Write("Units/Mount.UDF",
            std::string("[WEAPON1]\nType = TURRET\nCrewRating = ") + c.crewRating
                + "\nTravRange1 = 0, 330, 30\n");
        System("Rate.DDF", std::string("[WEAPON]\nGunLoadRate = ") + c.loadRate + "\n");
        WWIISUnit* u = Make(Vessel("SHIP"));
        ASSERT_NE(nullptr, u);
        PPath units, systems;
        units.ToSubFolder("Units");
        systems.ToSubFolder("Systems");
        UFileProfile unitFile(units, "Mount.UDF"), system(systems, "Rate.DDF");
        ASSERT_TRUE(unitFile.Open());
        ASSERT_TRUE(system.Open());
        // Only what this case writes counts: a case that writes nothing
        // would otherwise find the last case's file.
        ResetLog();
        // With an error code passed in, remove() does not throw when the file cannot be removed.
        std::error_code gone;
        fs::remove(
            m_state / ("kelvane/" + fs::path(m_home.Dir()).filename().string() + "/OrvexLog.txt"), gone);
        SWeaponTurret mount(u);
        ASSERT_TRUE(u->ReadWeaponMount(&mount, unitFile, "WEAPON1", system, false));
        EXPECT_FLOAT_EQ(c.rate, mount.m_fGunLoadRate);
        EXPECT_FLOAT_EQ(c.crew, mount.m_fCrewRating);
        const std::string log = Log();
        EXPECT_EQ(c.logged, log.find("GunLoadRate") != std::string::npos) << log;
        // The ship stays alive in m_units until TearDown, but the mount ends here and must not
        // stay with its director.
        mount.DetachFromDirector();
    }
}

TEST_F(UnitFiles, FullCircleTurretsAndPreloadWithoutAStore)
{
    // With TurretTravLimit set to TRUE the limits 30 and 60 are dropped and the gun may fire all
    // round. Its arc is still centred on the reference of 45; with the limits kept, the half-width
    // would be 15.
    WWIISUnit* u = Make(Vessel("SHIP",
        "[WEAPON1]\nType = TURRET\nSystem = Gun\nNode = Main1\nTravRange1 = 45, 30, 60\n"
        "[OVERRIDE]\nTurretTravLimit = TRUE\n"));
    ASSERT_NE(nullptr, u);
    SWeapon* gun = static_cast<SWeapon*>(u->m_pWeapons);
    EXPECT_NEAR(45 * kDeg, gun->m_afFireArcCentre[0], 1e-4f);
    EXPECT_NEAR(180 * kDeg, gun->m_afFireArcHalfWidth[0], 1e-4f);

    // A Preload for a weapon whose store is not there: the entry is skipped
    // with its log line, and the ship is built with its gun, unloaded.
    ResetLog();
    WWIISUnit* unstored = Make(Vessel(
        "SHIP", "[WEAPON1]\nType = TURRET\nSystem = Gun\nNode = Main1\nAmmoStore = 2\nPreload1 = 1\n"));
    ASSERT_NE(nullptr, unstored);
    ASSERT_NE(nullptr, unstored->m_pWeapons);
    EXPECT_EQ(0, static_cast<SWeapon*>(unstored->m_pWeapons)->m_nReadyGuns);
    // Two lines are expected: one for the AmmoStore number that has no section, and one for the
    // Preload entry that then has no store to draw from.
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("unable to find AmmoStore for WEAPON1")) << log;
    EXPECT_NE(std::string::npos, log.find("[WEAPON1] Preload1: pAmmoStore == 0")) << log;
    // A section without Node takes the default, which the log reports.
    ResetLog();
    EXPECT_NE(nullptr, Make(Vessel("SHIP", "[WEAPON1]\nType = TURRET\nSystem = Gun\n")));
    EXPECT_NE(std::string::npos, Log().find("missing Node= for WEAPON1")) << Log();
}

TEST_F(UnitFiles, EachUnitKeepsItsOwnShellEquivalents)
{
    // Each name becomes a shell number: Slug 1, AntiAircraft 2, HighExplosive 3, ArmorPiercing 4,
    // Star 5. An unknown name leaves a 0 in its place and does not move the later ones up, so
    // EQUIVALENT3 reads 1, 0, 4. EQUIVALENT1 fills row 0, and the row of the missing EQUIVALENT2
    // stays zero.
    WWIISUnit* first = Make(Vessel("SHIP",
        "[AMMO_EQUIVALENTS]\nEQUIVALENT1 = HighExplosive, antiaircraft Star\nEQUIVALENT3 = Slug Bogus "
        "ArmorPiercing\n"));
    ASSERT_NE(nullptr, first);
    // A reference into the first unit, which stays valid because m_units keeps that unit until
    // TearDown.
    const WWIISAmmoEquivalents& table = first->GetAmmoEquivalents();
    const int32_t row1[5] = { 3, 2, 5, 0, 0 };
    const int32_t row3[5] = { 1, 0, 4, 0, 0 };
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(row1[k], table[0][k]) << k;
        EXPECT_EQ(0, table[1][k]) << k;
        EXPECT_EQ(row3[k], table[2][k]) << k;
    }
    // The next unit starts with an empty table and leaves the first's alone.
    WWIISUnit* second = Make(Vessel("SHIP"));
    ASSERT_NE(nullptr, second);
    for (int r = 0; r < 5; ++r)
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(0, second->GetAmmoEquivalents()[r][k]);
    // Read again after the second unit is built, because a table shared between units would have
    // been cleared by then.
    EXPECT_EQ(3, first->GetAmmoEquivalents()[0][0]);
}

TEST_F(UnitFiles, TheStateBlockCarriesTheClassAndTheFlag)
{
    WWIISUnit* u = Make(Vessel("SHIP"));
    ASSERT_NE(nullptr, u);
    u->SetScenarioClass("BuckleyDE");
    u->m_nFlagIndex = 3;
    // Gives the unit's Store() and Load() the Save and Load names that StateBlockFiles calls.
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
    // The engine's block, the class, the flag, and a size word of the whole.
    const size_t n = bytes.size();
    // The size word is the last four bytes, highest byte first, and counts itself.
    EXPECT_EQ(
        (uint32_t)size, (uint32_t)bytes[n - 4] << 24 | bytes[n - 3] << 16 | bytes[n - 2] << 8 | bytes[n - 1]);
    // The low byte of the flag, which lies directly before the size word.
    EXPECT_EQ(3u, (uint32_t)bytes[n - 5]);
    // Counted from the end: 4 bytes of size, 4 of flag and 64 for the class make 72. Ten bytes are
    // compared, so the zero that ends the nine letters is checked as well.
    EXPECT_EQ(0, std::memcmp(&bytes[n - 72], "BuckleyDE", 10));

    // Starts with empty names and no class, so whatever it holds afterwards came out of the block.
    WWIISUnitVessel copy(UNIT_CAT_SHIP, 1, "", "");
    Block in { &copy };
    bool failed = true;
    EXPECT_EQ(size, files.Load(in, bytes, &failed));
    EXPECT_FALSE(failed);
    EXPECT_STREQ("BuckleyDE", copy.GetScenarioClass());
    EXPECT_EQ(3, copy.GetFlagIndex());
    // A size word that does not match refuses the block.
    bytes[n - 1] ^= 1;
    // Flipping the lowest bit puts the stored size off by one and leaves the rest of the block
    // intact, so the refusal can come only from the size check.
    WWIISUnitVessel damaged(UNIT_CAT_SHIP, 1, "", "");
    Block bad { &damaged };
    std::string error;
    EXPECT_EQ(-1, files.Load(bad, bytes, &failed, &error));
    EXPECT_TRUE(failed);
    EXPECT_NE(std::string::npos, error.find("damaged unit record")) << error;
}

// ---- The reader of a scenario's unit sections ------------------------------

class UnitSections : public UnitFiles
{
protected:
    void SetUp() override
    {
        // The base goes first: it makes the Units folder that the next line writes to.
        UnitFiles::SetUp();
        // The torpedo tube lies between #if and #endif, so the boat has it only in scenarios dated
        // before 19430901. Preprocess = TRUE is what asks for those lines to be worked out.
        m_home.Write("Units/Boat.UDF",
            "[UNIT]\nCategory = SUBMARINE\nTYPE = GENERIC\nName = Unterseeboot\nShortName = U-Boot\n"
            "Preprocess = TRUE\n[PROPULSION]\nType = DIESEL\nSystem = Diesel\n"
            "#if date < 19430901\n[WEAPON1]\nType = TORPEDO\nSystem = Gun\nNode = Tube1\n#endif\n");
    }
    // Writes a scenario around the given unit sections and loads it into a new world. Whatever
    // GetUnit() returned before belongs to the old world and must not be used after another
    // Load(). The text has to start with a section header, or its keys would fall under [SIDE2].
    bool Load(const std::string& units)
    {
        m_home.Write("Test.SDF",
            "[SCENARIO]\nOrigin = -14, 45.5\nDate = " + m_date
                + "\nTime = 0900\n[SIDE1]\nName = Allies\nAlignment = ALLIES\n"
                  "[SIDE2]\nName = Axis\nAlignment = AXIS\n"
                + units);
        // Seeded anew for each load, so two loads in one test draw the same numbers.
        SeedRandom(3);
        delete m_world;
        m_world = new kvtest::BundledWorld();
        return m_world->LoadScenario(m_home.Dir().c_str(), "Test", -1);
    }
    void TearDown() override
    {
        // The world goes first, in the base, and only then the environment manager. Its pointer is
        // cleared so that the next test does not find a deleted one.
        UnitFiles::TearDown();
        delete g_pEnviroMgr;
        g_pEnviroMgr = nullptr;
        SEnviroMgr::ResetTerrainTables();
    }
    // Lies before the date in Boat.UDF, so the boat has its tube unless a test sets a later date
    // before Load().
    std::string m_date = "19430601";
};

TEST_F(UnitSections, NamesFromTheScenarioOrTheDefinition)
{
    // Longer than a short name can be, to show where it is cut.
    const std::string forty(40, 'x');
    // The first unit gives no Name and takes both names from Boat.UDF. The second gives one, which
    // also replaces the short name, cut to 31 of its 40 letters.
    ASSERT_TRUE(Load("[UNIT1]\nClass = Boat\nSide = 2\nLocation = -14, 45.5\nDBID = 77\nDesignation = 12\n"
                     "[UNIT2]\nClass = Boat\nSide = 2\nLocation = -14.1, 45.5\nName = "
        + forty + "\n"))
        << Log();
    ASSERT_EQ(2, m_world->GetUnitCount());
    SUnit* a = m_world->GetUnit(0);
    SUnit* b = m_world->GetUnit(1);
    EXPECT_STREQ("Unterseeboot", a->GetName());
    EXPECT_STREQ("U-Boot", a->GetShortName());
    EXPECT_EQ(77, a->m_nDBID);
    EXPECT_EQ(12, a->m_nDesignation);
    // The number comes from the section's own name, so [UNIT1] is 1 although the unit has index 0
    // in the world.
    EXPECT_EQ(1, a->m_nScenarioNumber);
    EXPECT_STREQ("Boat", static_cast<WWIISUnit*>(a)->GetScenarioClass());
    EXPECT_STREQ(forty.c_str(), b->GetName());
    EXPECT_EQ(std::string(31, 'x'), b->GetShortName());
    EXPECT_EQ(2, b->m_nScenarioNumber);
    for (SUnit* u : { a, b })
        EXPECT_NE(nullptr, u->GetAIObject());
}

TEST_F(UnitSections, ADatedDefinitionIsReadThroughItsCopyInTheCache)
{
    for (const char* date : { "19430601", "19431015" }) {
        m_date = date;
        ASSERT_TRUE(Load("[UNIT1]\nClass = Boat\nSide = 2\nLocation = -14, 45.5\n")) << Log();
        ASSERT_EQ(1, m_world->GetUnitCount());
        // Both dates have eight digits, so comparing them as text orders them as dates: the June
        // boat has one weapon and the October boat none.
        EXPECT_EQ(std::string(date) < "19430901" ? 1 : 0, Count(m_world->GetUnit(0)->m_pWeapons)) << date;
    }
    // The copy lies in the player's cache, never beside the definition.
    EXPECT_FALSE(fs::exists(m_home.File("Units/temp.udf")));
}

TEST_F(UnitSections, AUnitThatCannotBeBuiltRefusesTheScenario)
{
    m_home.Write("Units/Broken.UDF", "[UNIT]\nCategory = SHIP\nTYPE = ESCORT\n[PROPULSION]\nType = OARS\n");
    ResetLog();
    // An unknown plant in the definition stops the whole load and not just that unit, and the
    // world is left without units.
    EXPECT_FALSE(Load("[UNIT1]\nClass = Broken\nSide = 1\nLocation = -14, 45.5\n"));
    EXPECT_EQ(0, m_world->GetUnitCount());
    EXPECT_NE(std::string::npos, Log().find("Broken.UDF [PROPULSION] Type: no propulsion")) << Log();
    ResetLog();
    // Here the class has no definition file at all. The log names the scenario section, where the
    // Broken case names the definition file.
    EXPECT_FALSE(Load("[UNIT1]\nClass = Nowhere\nSide = 1\nLocation = -14, 45.5\n"));
    EXPECT_NE(std::string::npos, Log().find("[UNIT1] Class: (!(pProfileUnit->Open()))")) << Log();
}
