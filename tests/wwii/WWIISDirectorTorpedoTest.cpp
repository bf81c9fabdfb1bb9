// The torpedo data computer: the solution handed to the tube sets as a fan,
// the speed snapped to the loaded torpedo's, and the gyro angle that allows
// for the torpedo's turn out of the tube.
#include "support/ScenarioWorld.h"

#include "world/SObject.h"
#include "wwii/WWIISDirectorTorpedo.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISUnitOrdnance.h"
#include "wwii/WWIISUnitVessel.h"
#include "wwii/WWIISWeaponTorpedo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.28318531f;

class Director : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSideInfo();
        m_world = new kvtest::AIWorld();
        m_world->m_nFlags |= 0x10;
        m_torpedoUnit = new WWIISUnitOrdnance(UNIT_TYPE_ORDNANCE_TORPEDO, 0, "G7e", "G7e");
        const float speeds[3] = { 15.0f, 20.0f, 25.0f };
        for (int i = 0; i < 3; ++i) {
            m_torpedoUnit->m_afSpeeds[i] = speeds[i];
            m_torpedoUnit->m_afRanges[i] = 5000.0f;
        }
        m_torpedoUnit->m_fMaxGyroAngle = 1.5707964f;
        // Half a circle in 19.4 s.
        m_torpedoUnit->m_fMaxYawRate = c_fPi / 19.4f;
        m_torpedo = new WWIISTorpedo(6, 2, "G7e", "G7e", m_torpedoUnit);
        m_world->AddAmmoProto(m_torpedo);
        m_boat = new WWIISUnitVessel(UNIT_CAT_SUBMARINE, 5, "U", "U");
        m_boat->m_uType = UNIT_CAT_SUBMARINE;
        m_world->AddUnit(m_boat);
        m_director = new WWIISDirectorTorpedo(42, m_boat, 6);
        m_boat->AddSystem(m_director);
    }
    void TearDown() override { delete m_world; }

    // A tube set of four with so many torpedoes ready, its arc given.
    WWIISWeaponTorpedo* Tubes(int ready, float centre = 0.0f, float half = c_fPi)
    {
        WWIISWeaponTorpedo* w = new WWIISWeaponTorpedo(m_boat);
        w->m_nNumGuns = 4;
        w->AttachToNode(nullptr);
        w->m_afFireArcCentre[0] = centre;
        w->m_afFireArcHalfWidth[0] = half;
        for (int i = 0; i < ready; ++i) {
            SGunStateCell& g = w->m_aGunStateCells[(size_t)i];
            g.m_fLoad = 1.0f;
            g.m_nRounds = 1;
            g.m_pLoaded = m_torpedo;
        }
        w->m_nReadyGuns = ready;
        m_boat->AddSystem(w);
        m_director->AddWeapon(w);
        return w;
    }

    kvtest::AIWorld* m_world = nullptr;
    WWIISUnitOrdnance* m_torpedoUnit = nullptr;
    WWIISTorpedo* m_torpedo = nullptr;
    WWIISUnitVessel* m_boat = nullptr;
    WWIISDirectorTorpedo* m_director = nullptr;
};

} // namespace

// Without a fan two tube sets diverge about the course, the first toward
// the target's side; with a fan each set that can fire takes the centre of
// its share (its own salvo spread fans its tubes); a set that cannot fire
// takes none.
TEST_F(Director, TheSettingsFanOverTheTubeSets)
{
    const float starboard = 0.5f, port = c_fTwoPi - 0.5f;
    const struct
    {
        std::vector<int> ready;
        float fan, divergence, course;
        std::vector<float> offsets;
    } cases[] = {
        { { 4, 4 }, 0.0f, 0.1f, starboard, { -0.05f, 0.05f } },
        { { 4, 4 }, 0.0f, 0.1f, port, { 0.05f, -0.05f } },
        { { 4 }, 0.05f, 0.1f, starboard, { 0.0f } },
        { { 2, 2 }, 0.05f, 0.0f, starboard, { -0.05f, 0.05f } },
        { { 2, 2 }, 0.05f, 0.0f, port, { 0.05f, -0.05f } },
        { { 2, 0 }, 0.05f, 0.0f, starboard, { 0.0f, 0.05f } },
        { { 0, 2 }, 0.05f, 0.0f, starboard, { -0.05f, 0.0f } },
        { { 3, 3, 3 }, 0.0f, 0.1f, starboard, { 0.0f, 0.0f, 0.0f } },
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        std::vector<WWIISWeaponTorpedo*> sets;
        for (int ready : c.ready)
            sets.push_back(Tubes(ready));
        m_director->m_fSpread = c.fan;
        m_director->m_fSpreadAngle = c.divergence;
        m_director->m_fGyroAngle = c.course;
        m_director->m_fLaunchTurnAngle = 0.0f;
        m_director->m_fDepth = 6.0f;
        m_director->m_fTorpedoSpeed = 21.0f;
        m_director->ApplySettings();
        for (size_t i = 0; i < sets.size(); ++i) {
            EXPECT_NEAR(c.course + c.offsets[i], sets[i]->GetGyro(), 1e-5f) << c.course << " " << i;
            // The tubes point the way the torpedoes leave.
            float train = c.course + c.offsets[i];
            if (train > c_fPi)
                train -= c_fTwoPi;
            EXPECT_NEAR(train, sets[i]->m_fOrderedTrain, 1e-4f) << i;
            EXPECT_EQ(6.0f, sets[i]->GetDepth());
            // Snapped to the loaded torpedo's speeds (an empty tube keeps it).
            EXPECT_EQ(c.ready[i] ? 20.0f : 21.0f, sets[i]->GetSpeed());
        }
    }
}

// The pattern settings go with the others to every tube set and its
// selected tube's torpedo.
TEST_F(Director, PatternSettingsReachTheTorpedoes)
{
    WWIISWeaponTorpedo* bow = Tubes(2);
    WWIISWeaponTorpedo* stern = Tubes(0);
    m_director->SetRunRange(2200.0f);
    m_director->SetPatternLength(400.0f);
    m_director->SetPatternValue2(120.0f);
    m_director->SetTurnSide(0);
    for (WWIISWeaponTorpedo* w : { bow, stern }) {
        EXPECT_EQ(2200.0f, w->GetRunRangeSetting());
        EXPECT_EQ(400.0f, w->GetPatternLength());
        EXPECT_EQ(120.0f, w->GetTurnDiameter());
        EXPECT_FALSE(w->GetTurnSide());
    }
    EXPECT_EQ(2200.0f, m_torpedo->m_fRunRange);
    EXPECT_EQ(120.0f, m_torpedo->m_fTurnDiameter);
}

// A speed is snapped to the torpedo of the selected set (else the first);
// with no torpedo there it stands as given.
TEST_F(Director, SpeedsSnapToTheLoadedTorpedo)
{
    WWIISWeaponTorpedo* empty = Tubes(0);
    m_director->SetTorpedoSpeed(21.0f);
    EXPECT_EQ(21.0f, m_director->GetTorpedoSpeed());
    EXPECT_FALSE(m_director->m_bAutoSpeed);
    WWIISWeaponTorpedo* loaded = Tubes(1);
    m_director->SelectWeapon(loaded);
    m_director->SetSpeed(21.0f);
    EXPECT_EQ(20.0f, m_director->GetTorpedoSpeed());
    EXPECT_EQ(20.0f, loaded->GetSpeed());
    m_director->SetSpeed(24.0f);
    EXPECT_EQ(25.0f, m_director->GetTorpedoSpeed());
    (void)empty;
}

// The gyro angle: none without tube sets; 0 for a target dead ahead; a
// target the fixed bow tubes need 100 degrees for is refused; otherwise the
// course from the end of the torpedo's turn runs through the target.
TEST_F(Director, TheGyroAngleAllowsForTheTurn)
{
    float gyro = 9.0f;
    EXPECT_FALSE(m_director->ComputeGyroAngle(&gyro));
    EXPECT_EQ(9.0f, gyro);

    WWIISWeaponTorpedo* bow = Tubes(4, 0.0f, 0.0f);
    m_director->m_fTorpedoSpeed = 20.0f;
    m_director->SetTargetSolution(0.0f, 2000.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(m_director->ComputeGyroAngle(&gyro));
    EXPECT_NEAR(0.0f, gyro, 1e-6f);

    m_director->SetTargetSolution(100.0f * c_fPi / 180.0f, 2000.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(m_director->ComputeGyroAngle(&gyro));

    const float rho = 20.0f / m_torpedoUnit->m_fMaxYawRate;
    const struct
    {
        float centre, half, bearing, range;
    } shots[] = {
        { 0.0f, 0.0f, 0.6f, 2000.0f },
        { 0.0f, 0.0f, -1.0f, 1500.0f },
        { 0.0f, 0.0f, 1.2f, 3000.0f },
        // A trained set aims inside 90 percent of its arc.
        { 0.0f, 0.5f, 1.3f, 2500.0f },
    };
    for (const auto& s : shots) {
        bow->m_afFireArcCentre[0] = s.centre;
        bow->m_afFireArcHalfWidth[0] = s.half;
        m_director->SetTargetSolution(s.bearing, s.range, 0.0f, 0.0f, 0.0f);
        ASSERT_TRUE(m_director->ComputeGyroAngle(&gyro)) << s.bearing;
        const float tube
            = s.bearing > s.half ? 0.9f * s.half : (s.bearing < -s.half ? -0.9f * s.half : s.bearing);
        // Where the turn's tangents meet on the tube's axis, and the course
        // from there: it must pass through the target.
        const float x = std::tan(std::fabs(gyro) * 0.5f) * rho + 35.0f;
        const float px = x * std::sin(tube), pz = x * std::cos(tube);
        const float tx = s.range * std::sin(s.bearing), tz = s.range * std::cos(s.bearing);
        const float course = tube + gyro;
        const float miss = std::fabs((tx - px) * std::cos(course) - (tz - pz) * std::sin(course));
        EXPECT_LT(miss, 2.0f) << s.bearing;
        EXPECT_GT(std::fabs(gyro), std::fabs(s.bearing - tube)) << s.bearing;
    }
}

// The world makes the war layer's tube sets and data computer by their ids
// and copies them with their settings for a cloned unit.
TEST_F(Director, TheWorldMakesAndCopiesThem)
{
    SSystem* tubes = m_world->CreateSystem(32, m_boat, 0);
    SSystem* computer = m_world->CreateSystem(42, m_boat, 3);
    ASSERT_NE(nullptr, dynamic_cast<WWIISWeaponTorpedo*>(tubes));
    ASSERT_NE(nullptr, dynamic_cast<WWIISDirectorTorpedo*>(computer));
    EXPECT_EQ(32u, tubes->GetType());
    EXPECT_EQ(42u, computer->GetType());
    static_cast<WWIISWeaponTorpedo*>(tubes)->SetFiringSettings(5.0f, 18.0f, 1.25f);
    static_cast<WWIISWeaponTorpedo*>(tubes)->SetTurnSide(false);
    SSystem* copy = m_world->CloneSystem(tubes, m_boat);
    WWIISWeaponTorpedo* copied = dynamic_cast<WWIISWeaponTorpedo*>(copy);
    ASSERT_NE(nullptr, copied);
    EXPECT_EQ(5.0f, copied->GetDepth());
    EXPECT_EQ(18.0f, copied->GetSpeed());
    EXPECT_EQ(1.25f, copied->GetGyro());
    EXPECT_FALSE(copied->GetTurnSide());
    SSystem* copiedComputer = m_world->CloneSystem(computer, m_boat);
    EXPECT_NE(nullptr, dynamic_cast<WWIISDirectorTorpedo*>(copiedComputer));
    // Made without a unit, as a saved game's reader makes them.
    SSystem* bare = m_world->CreateSystem(32, nullptr, 0);
    EXPECT_NE(nullptr, dynamic_cast<WWIISWeaponTorpedo*>(bare));
    for (SSystem* s : { tubes, computer, copy, copiedComputer, bare })
        delete s;
}
