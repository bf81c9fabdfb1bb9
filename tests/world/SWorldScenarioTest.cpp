/*
 * Checks how scenario text becomes world state: map notes, the height and velocity units start
 * with, and the times of delayed entries. Each test writes ini text through Scenario() and hands
 * the opened profile to one of SWorld's readers. Ground height and clock come from the fixture's
 * own SEnviroMgr, reached through g_pEnviroMgr, so a test sets them before it calls the reader.
 */
#include "support/TempFolder.h"
#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "world/SEnviroMgr.h"
#include "world/SObject.h"
#include "world/SUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

class ScenarioPieces : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        kvtest::WorldFixture::SetUp();
        g_pEnviroMgr = &m_env;
        SEnviroMgr::ResetTerrainTables();
    }
    void TearDown() override
    {
        // The elevation table is static and outlives the fixture, so a height set by Ground()
        // would carry over into the next test.
        SEnviroMgr::ResetTerrainTables();
        g_pEnviroMgr = nullptr;
        kvtest::WorldFixture::TearDown();
    }
    std::unique_ptr<UFileProfile> Scenario(const std::string& text)
    {
        m_folder.Write("scen.ini", text);
        PPath folder;
        folder.Set(m_folder.Path().c_str(), nullptr);
        auto profile = std::make_unique<UFileProfile>(folder, "scen.ini");
        EXPECT_TRUE(profile->Open());
        return profile;
    }
    // Where no tile is loaded the ground is the table's first class.
    static void Ground(float metres) { SEnviroMgr::s_aElevations[0] = metres; }

    TempFolder m_folder;
    SEnviroMgr m_env;
};

} // namespace

TEST_F(ScenarioPieces, MapNotesUpToTheFirstGap)
{
    // Percent signs are stored doubled, so this text would need 140 + 2 * 60 = 260 characters. The
    // 253 kept are the letters and 113 signs, an odd number: the cut can split a doubled pair.
    const std::string longText = std::string(140, 'x') + std::string(60, '%');
    auto s = Scenario("[MAPNOTE1]\nText = Convoy HX 229 assembles\nLocation = -20.5, 52.25\n"
                      "[MAPNOTE2]\nText = 100% of escorts\n"
                      "[MAPNOTE3]\nText = "
        + longText + "\n[MAPNOTE5]\nText = never read\n");
    ASSERT_TRUE(m_world->LoadMapNotes(s.get()));
    int count = 0;
    const SMapNote* notes = m_world->GetMapNotes(count);
    ASSERT_EQ(3, count);
    EXPECT_STREQ("Convoy HX 229 assembles", notes[0].text);
    EXPECT_DOUBLE_EQ(-20.5, notes[0].longitude);
    EXPECT_DOUBLE_EQ(52.25, notes[0].latitude);
    EXPECT_STREQ("100%% of escorts", notes[1].text);
    EXPECT_EQ(0.0, notes[1].longitude);
    EXPECT_EQ(253u, std::strlen(notes[2].text)); // 140 letters and 120 signs, cut
    EXPECT_EQ('%', notes[2].text[252]);
}

TEST_F(ScenarioPieces, UnitsStartWhereTheScenarioPutsThem)
{
    struct Case
    {
        const char* what;
        uint32_t category;
        float ground;
        const char* keys;
        float height;
    };
    // An aircraft starts at least 20 m above ground or sea, whichever is higher: over 300 m of
    // land an altitude of 100 becomes 320. A submarine stays 5 m above the bottom: at -30 a depth
    // of 50 becomes -25, and over a bank at -4 the rule holds even though it gives a height of 1.
    const Case cases[] = {
        { "aircraft over land, too low", UNIT_CAT_AIRCRAFT, 300.0f, "Altitude = 100\n", 320.0f },
        { "aircraft over land, high", UNIT_CAT_AIRCRAFT, 300.0f, "Altitude = 1000\n", 1000.0f },
        { "aircraft at sea, no altitude", UNIT_CAT_AIRCRAFT, -3000.0f, "", 20.0f },
        { "aircraft with altitude 0", UNIT_CAT_AIRCRAFT, -3000.0f, "Altitude = 0\n", 20.0f },
        { "submarine in shallow water", UNIT_CAT_SUBMARINE, -30.0f, "Depth = 50\n", -25.0f },
        { "submarine in deep water", UNIT_CAT_SUBMARINE, -200.0f, "Depth = 50\n", -50.0f },
        { "submarine over a bank", UNIT_CAT_SUBMARINE, -4.0f, "Depth = 50\n", 1.0f },
        { "submarine without a depth", UNIT_CAT_SUBMARINE, -200.0f, "", 0.0f },
        { "ship ignores altitude and depth", UNIT_CAT_SHIP, -200.0f, "Altitude = 500\nDepth = 20\n", 0.0f },
        { "vehicle on the ground", UNIT_CAT_VEHICLE, 120.0f, "", 120.0f },
    };
    int id = 1;
    for (const Case& c : cases) {
        Ground(c.ground);
        auto s = Scenario(std::string("[UNIT]\nLocation = -10, 48\n") + c.keys);
        SUnit* u = MakeTestUnit(c.category, id++);
        m_world->AddUnit(u);
        SWorld::ReadUnitPlacement(s.get(), "UNIT", u);
        SObject* body = u->GetPhysicsObject();
        EXPECT_NEAR(c.height, body->GetLocalPosition().y, 1e-3) << c.what;
        EXPECT_NEAR(SGeoPosition::LongitudeToX(-10.0), body->GetLocalPosition().x, 0.5) << c.what;
        // Only boats placed below the surface are checked, which leaves out the bank and the
        // missing depth. Of the four bits in 0x3C0, 0x40 and 0x80 must be set and the other two
        // clear.
        if (c.category == UNIT_CAT_SUBMARINE && c.height < 0.0f) {
            EXPECT_EQ(0xC0u, body->GetFlags() & 0x3C0u) << c.what;
            EXPECT_FALSE(body->GetFlags() & OBJ_FLAG_SURFACED) << c.what;
        }
        m_world->DestroyUnit(u);
    }
}

TEST_F(ScenarioPieces, HeadingThrottleAndSpeed)
{
    Ground(-1000.0f);
    auto s = Scenario("[PLANE]\nLocation = -10, 48\nOrientation = 90\n"
                      "[SHIP]\nLocation = -10, 48\nOrientation = 180\n"
                      "[FAST]\nLocation = -10, 48\nThrottle = 1.0\n");
    struct Case
    {
        const char* section;
        uint32_t category;
        float vx, vz;
    };
    const Case cases[] = {
        { "PLANE", UNIT_CAT_AIRCRAFT, 60.0f, 0.0f }, // 0.6 of 100 m/s, due east
        { "SHIP", UNIT_CAT_SHIP, 0.0f, 0.0f }, // stopped
        { "FAST", UNIT_CAT_SHIP, 0.0f, 100.0f }, // full ahead, due north
    };
    int id = 50;
    for (const Case& c : cases) {
        SUnit* u = MakeTestUnit(c.category, id++);
        // The starting speed is a share of this maximum, so it must be set before the placement is
        // read.
        u->m_fMaxSpeed = 100.0f;
        m_world->AddUnit(u);
        SWorld::ReadUnitPlacement(s.get(), c.section, u);
        const RVector3& v = u->GetPhysicsObject()->m_vVelocity;
        EXPECT_NEAR(c.vx, v.x, 1e-3) << c.section;
        EXPECT_NEAR(c.vz, v.z, 1e-3) << c.section;
        m_world->DestroyUnit(u);
    }
}

TEST_F(ScenarioPieces, DelayedEntriesCountFromTheScenarioClock)
{
    auto s = Scenario("[NOON]\nEntryTime = 1200\n"
                      "[TOMORROW]\nEntryTime = 0900\nEntryDate = 19400302\n"
                      "[REPEAT]\nEntryTime = 0800\nEntryInterval = 0130\n"
                      "[NEVER]\nEntryInterval = 0100\n");
    struct Case
    {
        const char* section;
        float timeOfDay;
        bool later;
        float entry, interval;
    };
    // At 36000 s it is 10:00, so noon is 7200 s away, and 0900 tomorrow is 50400 + 32400 = 82800 s
    // away. REPEAT's 0800 has passed, but its interval of 0130 (5400 s) keeps it delayed, due
    // after 1 s. An interval without an entry time delays nothing and comes back as 0.
    const Case cases[] = {
        { "NOON", 36000.0f, true, 7200.0f, 0.0f },
        { "NOON", 46800.0f, false, 0.0f, 0.0f }, // already past: enters at once
        { "TOMORROW", 36000.0f, true, 82800.0f, 0.0f },
        { "REPEAT", 36000.0f, true, 1.0f, 5400.0f },
        { "NEVER", 36000.0f, false, 0.0f, 0.0f },
    };
    for (const Case& c : cases) {
        m_env.m_dateCurrent.Set(19400301, 0);
        m_env.m_fTimeOfDay = c.timeOfDay;
        // Starting from -1 shows that both outputs are written even when the entry is not delayed.
        float entry = -1.0f, interval = -1.0f;
        EXPECT_EQ(c.later, SWorld::ReadDelayedEntry(s.get(), c.section, &entry, &interval)) << c.section;
        EXPECT_NEAR(c.entry, entry, 0.01f) << c.section;
        EXPECT_EQ(c.interval, interval) << c.section;
    }
}
