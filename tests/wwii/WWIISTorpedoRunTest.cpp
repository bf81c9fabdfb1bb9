// ctest-resource-lock: game-data
// Torpedoes from the bundled files running in the bundled convoy mission:
// the U-boat's G7e runs to a steamer and hits it, a G7e FaT turns at the end
// of its straight run, a T5 hears an escort and homes on it, and a running
// torpedo is saved and read back whole.
#include <gtest/gtest.h>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "support/BundledMission.h"
#include "support/LogReset.h"
#include "support/ScratchFolder.h"
#include "support/TempFolder.h"
#include "systems/SWeapon.h"
#include "world/SObject.h"
#include "world/SUnit.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISUnit.h"
#include "wwii/WWIISUnitOrdnance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr float c_fPi = 3.14159265f;
constexpr float c_fTwoPi = 6.2831853f;

class TorpedoRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_world = kvtest::LoadConvoyMission(1943);
        ASSERT_NE(nullptr, m_world) << Log();
        m_boat = Named("U-650");
        ASSERT_NE(nullptr, m_boat);
        for (SSystem* s = m_boat->m_pWeapons; s && !m_tubes; s = s->GetNext())
            if (s->GetType() == 32)
                m_tubes = static_cast<SWeapon*>(s);
        ASSERT_NE(nullptr, m_tubes);
    }
    void TearDown() override
    {
        if (m_world)
            kvtest::ReleaseMission(m_world);
    }
    std::string Log()
    {
        CloseLog();
        return TempFolder::Read(m_state / "kelvane/Sim/OrvexLog.txt");
    }
    SUnit* Named(const char* name)
    {
        for (int i = 0; i < m_world->GetUnitCount(); ++i)
            if (std::strcmp(m_world->GetUnit(i)->GetName(), name) == 0)
                return m_world->GetUnit(i);
        return nullptr;
    }
    WWIISTorpedo* Prototype(int16_t subtype)
    {
        return dynamic_cast<WWIISTorpedo*>(m_world->FindAmmoProto((6u << 16) + (uint32_t)subtype));
    }
    // Puts the boat at periscope depth where it is asked, its bow (and gyro)
    // on the course.
    void PlaceBoat(const RVector3& at, float course)
    {
        SObject* hull = m_boat->GetPhysicsObject();
        hull->SetLocalPosition(RVector3(at.x, -12.0f, at.z));
        hull->SetOrientation(RVector3(0.0f, course, 0.0f));
        hull->SetVelocity(RVector3());
        hull->SetHeadingHold(course, true);
        m_course = course;
    }
    // A shot of the kind from the bow tubes on the boat's course.
    WWIISTorpedo* Fire(WWIISTorpedo& prototype, float runRange = 3000.0f)
    {
        WWIISTorpedo* shot = static_cast<WWIISTorpedo*>(prototype.Clone());
        shot->m_pWeapon = m_tubes;
        shot->m_fRunRange = runRange;
        if (STorpedoSettings* settings = m_tubes->GetTorpedoSettings()) {
            settings->fGyro = m_course;
            settings->fSpeed = shot->GetOrdnance()->GetSpeed(0);
            settings->fSpread = 0.0f;
        }
        EXPECT_TRUE(shot->Fire()) << Log();
        return shot;
    }
    // Runs the mission at real time: steps short enough for a torpedo's run.
    void Run(float seconds) { kvtest::RunWorld(*m_world, seconds, 1); }
    static float Heading(SUnit* u) { return u->GetPhysicsObject()->GetHeading(false); }
    static RVector3 Where(SUnit* u) { return u->GetPhysicsObject()->GetLocalPosition(); }
    std::vector<uint8_t> UnitBlock(SUnit* unit, const char* name)
    {
        PFile out(m_saves.Path(), name);
        out.Create();
        EXPECT_TRUE(out.Open(FILE_PERM_READWRITE));
        EXPECT_GT(unit->Store(&out), 0);
        out.Close();
        return m_saves.ReadBytes(name);
    }

    kvtest::HeadlessModels m_models;
    kvtest::StagedHome m_home;
    TempFolder m_state;
    ScopedEnv m_env { "XDG_STATE_HOME", m_state.Path().c_str() };
    kvtest::ScratchFolder m_saves;
    kvtest::BundledWorld* m_world = nullptr;
    SUnit* m_boat = nullptr;
    SWeapon* m_tubes = nullptr;
    float m_course = 0.0f;
};

// The course that meets a target moving at a steady velocity, at a speed.
float InterceptCourse(const RVector3& from, const RVector3& target, const RVector3& velocity, float speed)
{
    const RVector3 p = target - from;
    const float a = velocity.x * velocity.x + velocity.z * velocity.z - speed * speed;
    const float b = 2.0f * (p.x * velocity.x + p.z * velocity.z);
    const float c = p.x * p.x + p.z * p.z;
    const float t = (-b - std::sqrt(b * b - 4.0f * a * c)) / (2.0f * a);
    const float h = std::atan2(p.x + velocity.x * t, p.z + velocity.z * t);
    return h < 0.0f ? h + c_fTwoPi : h;
}

} // namespace

// A G7e fired at a steamer 1000 m abeam on the course that meets it runs
// there, hits and damages it; done, its unit leaves the world.
TEST_F(TorpedoRun, AG7eRunsToTheSteamerAndHitsIt)
{
    Run(60.0f);
    // The merchant on the convoy's eastern side, with open water to the east.
    SUnit* steamer = nullptr;
    for (int i = 0; i < m_world->GetUnitCount(); ++i) {
        WWIISUnit* u = dynamic_cast<WWIISUnit*>(m_world->GetUnit(i));
        const char* cls = u ? u->GetScenarioClass() : "";
        if ((std::strcmp(cls, "TrampSteamer") == 0 || std::strcmp(cls, "T2Tanker") == 0)
            && (!steamer || Where(u).x > Where(steamer).x))
            steamer = u;
    }
    ASSERT_NE(nullptr, steamer);
    WWIISTorpedo* g7e = Prototype(10020);
    ASSERT_NE(nullptr, g7e);
    const RVector3 target = Where(steamer);
    const RVector3 velocity = steamer->GetPhysicsObject()->GetVelocity(false);
    const RVector3 from = target + RVector3(1000.0f, 0.0f, 0.0f);
    PlaceBoat(from, InterceptCourse(from, target, velocity, g7e->GetOrdnance()->GetSpeed(0)));
    const float damageBefore = steamer->m_fDamage + steamer->m_fDamage2;
    const int hitsBefore = m_tubes->m_uHitCount;
    WWIISTorpedo* shot = Fire(*g7e);
    const int32_t id = shot->GetOrdnance()->GetID();
    EXPECT_EQ(shot->GetOrdnance(), m_world->FindUnit(id));

    // Some 62 s to the steamer; the weapon lets go of the torpedo once done.
    Run(90.0f);
    EXPECT_EQ(hitsBefore + 1, m_tubes->m_uHitCount) << Log();
    EXPECT_GT(steamer->m_fDamage + steamer->m_fDamage2, damageBefore);
    EXPECT_EQ(nullptr, m_world->FindUnit(id));
}

// A G7e fired on a false solution, away from every ship, runs out its
// 5,000 m: it hits nothing, is done about where its run ends, and its unit
// leaves the world.
TEST_F(TorpedoRun, AMissRunsOutItsRangeAndItsUnitLeavesTheWorld)
{
    WWIISTorpedo* g7e = Prototype(10020);
    ASSERT_NE(nullptr, g7e);
    // East, away from the convoy.
    PlaceBoat(Where(m_boat), c_fPi / 2.0f);
    const int unitsBefore = m_world->GetUnitCount();
    const int hitsBefore = m_tubes->m_uHitCount;
    WWIISTorpedo* shot = Fire(*g7e, 5000.0f);
    SUnit* unit = shot->GetOrdnance();
    const int32_t id = unit->GetID();
    EXPECT_EQ(unitsBefore + 1, m_world->GetUnitCount());
    const RVector3 start = Where(unit);
    const float speed = shot->m_fSpeed;
    ASSERT_GT(speed, 0.0f);

    // Short of its range it still runs.
    Run(5000.0f / speed - 20.0f);
    ASSERT_EQ(unit, m_world->FindUnit(id));
    const RVector3 late = Where(unit);
    const float run = std::hypot(late.x - start.x, late.z - start.z);
    EXPECT_NEAR(5000.0f - 20.0f * speed, run, 150.0f);

    Run(40.0f);
    EXPECT_EQ(nullptr, m_world->FindUnit(id));
    EXPECT_EQ(unitsBefore, m_world->GetUnitCount());
    EXPECT_EQ(hitsBefore, (int)m_tubes->m_uHitCount);
}

// A G7e FaT set to run 500 m straight turns half a circle at the end of it
// and comes back on the reverse course.
TEST_F(TorpedoRun, AFaTTurnsAtTheEndOfItsStraightRun)
{
    WWIISTorpedo* fat = Prototype(10011);
    ASSERT_NE(nullptr, fat);
    ASSERT_TRUE(fat->m_uGuidanceFlags & TORPEDO_GUIDANCE_PATTERN);
    // Away from the convoy, to the east.
    PlaceBoat(Where(m_boat), c_fPi / 2.0f);
    WWIISTorpedo* shot = Fire(*fat, 500.0f);
    SUnit* unit = shot->GetOrdnance();
    const float speed = shot->m_fSpeed;
    const float straight = 500.0f / speed;
    Run(straight - 2.0f);
    EXPECT_NEAR(c_fPi / 2.0f, Heading(unit), 0.05f);
    EXPECT_TRUE(shot->m_uFlags & TORPEDO_FLAG_STRAIGHT_RUN);

    // Two quarters of (pi/2) / (2 x speed / 100) each, and then on the leg.
    const float quarter = (c_fPi / 2.0f) / (2.0f * speed / 100.0f);
    Run(2.0f + 2.0f * quarter + 3.0f);
    EXPECT_TRUE(shot->m_uFlags & TORPEDO_FLAG_PATTERN_LEG) << shot->m_uFlags;
    EXPECT_NEAR(1.5f * c_fPi, Heading(unit), 0.05f);
    EXPECT_NEAR(1.5f * c_fPi, shot->m_fPatternCourse, 1e-4f);
}

// A T5 fired past an escort hears it inside its cone and range and homes:
// its held heading follows the escort's bearing and it closes.
TEST_F(TorpedoRun, AT5HearsAnEscortAndHomes)
{
    // Past the start, the convoy and its screen in their stations.
    Run(60.0f);
    SUnit* escort = Named("HMS Meadowsweet");
    ASSERT_NE(nullptr, escort);
    WWIISTorpedo* t5 = Prototype(10050);
    ASSERT_NE(nullptr, t5);
    ASSERT_TRUE(t5->m_uGuidanceFlags & TORPEDO_GUIDANCE_ACOUSTIC);
    // A loud target a grade-4 seeker cannot miss.
    escort->m_nSizeClass = 4;
    const RVector3 from = Where(escort) + RVector3(-700.0f, 0.0f, -200.0f);
    const RVector3 d = Where(escort) - from;
    const float bearing = std::atan2(d.x, d.z);
    // Fired 25 degrees to the left of the escort.
    PlaceBoat(from, bearing - 25.0f * c_fPi / 180.0f);
    WWIISTorpedo* shot = Fire(*t5);
    shot->m_afExtra[WWIISTorpedo::EXTRA_SEEKER_GRADE] = 4.0f;
    SUnit* unit = shot->GetOrdnance();
    const int32_t id = unit->GetID();
    const int hitsBefore = m_tubes->m_uHitCount;
    float closest = std::sqrt(d.x * d.x + d.z * d.z);
    SUnit* heard = nullptr;
    // Until it hits: its weapon then lets it go and its unit leaves.
    for (int i = 0; i < 180 && m_world->FindUnit(id); ++i) {
        if (shot->m_uFlags & TORPEDO_FLAG_HAS_TARGET)
            heard = shot->m_pTargetUnit;
        const RVector3 gap = Where(escort) - Where(unit);
        closest = std::min(closest, std::sqrt(gap.x * gap.x + gap.z * gap.z));
        Run(1.0f);
    }
    EXPECT_EQ(escort, heard);
    EXPECT_TRUE(m_tubes->m_uHitCount > hitsBefore || closest < 50.0f) << closest;
}

// A torpedo in flight is saved with its boat, read back into a fresh world
// and saved again the same: the boat's block (its weapon with the torpedo)
// and the torpedo's unit.
TEST_F(TorpedoRun, ARunningTorpedoSavesAndLoadsWhole)
{
    WWIISTorpedo* g7e = Prototype(10020);
    ASSERT_NE(nullptr, g7e);
    PlaceBoat(Where(m_boat), c_fPi / 2.0f);
    WWIISTorpedo* shot = Fire(*g7e);
    // Well clear of the boat.
    Run(30.0f);
    ASSERT_FALSE(shot->IsFinished());
    const int32_t unitId = shot->GetOrdnance()->GetID();
    // Watching the shelf ahead closely is the body's passing state, which
    // its block does not carry.
    shot->GetOrdnance()->GetPhysicsObject()->ClearFlags(OBJ_FLAG_CLOSE_ATTENTION);
    const std::vector<uint8_t> boatBefore = UnitBlock(m_boat, "boat.bin");
    const std::vector<uint8_t> unitBefore = UnitBlock(shot->GetOrdnance(), "unit.bin");
    const float runTimeLeft = shot->m_fRunTimeLeft;
    const float speed = g7e->GetOrdnance()->GetSpeed(0);
    {
        m_world->m_fRealTimeOrigin = m_world->m_fLastRealTime = 0.0f;
        PFile out(m_saves.Path(), "running.sav");
        out.Create();
        ASSERT_TRUE(out.Open(FILE_PERM_READWRITE));
        ASSERT_GT(m_world->Save(&out), 0);
    }
    kvtest::ReleaseMission(m_world);
    m_world = new kvtest::BundledWorld();
    {
        PFile in(m_saves.Path(), "running.sav");
        ASSERT_TRUE(in.Open(FILE_PERM_READ, 4096));
        ASSERT_GT(m_world->Load(&in), 0) << Log();
    }
    SUnit* boat = Named("U-650");
    SUnit* unit = m_world->FindUnit(unitId);
    ASSERT_NE(nullptr, boat);
    ASSERT_NE(nullptr, unit);
    WWIISTorpedo* back = dynamic_cast<WWIISTorpedo*>(static_cast<WWIISUnitOrdnance*>(unit)->GetProjectile());
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(unit->GetPhysicsObject(), back->GetBody());
    EXPECT_FLOAT_EQ(runTimeLeft, back->m_fRunTimeLeft);
    EXPECT_FLOAT_EQ(speed, back->m_fSpeed);
    // What the world's next frame does first: the physics mode by the
    // distance from the eye.
    for (SUnit* u : { boat, unit })
        u->ChoosePhysicsMode();
    const std::vector<uint8_t> boatAfter = UnitBlock(boat, "boat2.bin");
    const std::vector<uint8_t> unitAfter = UnitBlock(unit, "unit2.bin");
    ASSERT_EQ(boatBefore.size(), boatAfter.size());
    const auto differ = std::mismatch(boatBefore.begin(), boatBefore.end(), boatAfter.begin());
    EXPECT_TRUE(differ.first == boatBefore.end())
        << "boat differs from byte " << (differ.first - boatBefore.begin());
    ASSERT_EQ(unitBefore.size(), unitAfter.size());
    const auto unitDiffer = std::mismatch(unitBefore.begin(), unitBefore.end(), unitAfter.begin());
    EXPECT_TRUE(unitDiffer.first == unitBefore.end())
        << "unit differs from byte " << (unitDiffer.first - unitBefore.begin()) << " of "
        << unitBefore.size();
    // And it runs on.
    Run(5.0f);
    EXPECT_FALSE(back->IsFinished());
}
