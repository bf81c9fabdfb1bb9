// A torpedo as a running weapon: how it leaves the tube, its straight run,
// pattern legs and turns, its seeker's search and homing, circling after a
// lost target, its end, its replication record and its saved block.
#include "support/ScratchFolder.h"
#include "support/WorldFixture.h"

#include "engine/PClock.h"
#include "engine/PFile.h"
#include "engine/UStateStream.h"
#include "systems/SWeapon2.h"
#include "ui/IHandler.h"
#include "world/SContact.h"
#include "world/SEnviroMgr.h"
#include "world/SPlot.h"
#include "wwii/WWIISTorpedo.h"
#include "wwii/WWIISTorpedoBody.h"
#include "wwii/WWIISUnitOrdnance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float c_fPi = 3.14159265f;
constexpr float c_fDegree = c_fPi / 180.0f;

// A tube set that hands its torpedoes the settings it holds.
class TubeSet : public SWeapon2
{
public:
    explicit TubeSet(SUnit* unit)
        : SWeapon2(32, unit)
    {
    }
    STorpedoSettings* GetTorpedoSettings() override { return &m_settings; }
    STorpedoSettings m_settings;
};

// Keeps the messages the world sends to the top handler.
class MessageLog : public IHandler
{
public:
    void DoMessage(intptr_t source, int32_t id, intptr_t param, intptr_t) override
    {
        m_messages.push_back({ source, id, param });
    }
    struct Message
    {
        intptr_t source;
        int32_t id;
        intptr_t param;
    };
    std::vector<Message> m_messages;
};

class Torpedo : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_savedHandler = g_pTopHandler;
        g_pTopHandler = &m_log;
        m_savedEnviro = g_pEnviroMgr;
        m_enviro = std::make_unique<SEnviroMgr>();
        g_pEnviroMgr = m_enviro.get();
        m_enviro->m_nSeaState = 0;
        m_boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-boat", 2);
        m_tubes = new TubeSet(m_boat);
        m_boat->AddSystem(m_tubes);
        m_world->AddUnit(m_boat);
        m_boat->GetPhysicsObject()->SetLocalPosition(RVector3(0.0f, -10.0f, 0.0f));
        SeedRandom(5);
    }
    void TearDown() override
    {
        WorldFixture::TearDown();
        g_pEnviroMgr = m_savedEnviro;
        g_pTopHandler = m_savedHandler;
    }

    // A kind of torpedo: 5000 m at 20 m/s, 7500 m at 15 m/s.
    std::unique_ptr<WWIISTorpedo> Prototype(uint32_t guidance = 0)
    {
        WWIISUnitOrdnance* unit = new WWIISUnitOrdnance(UNIT_TYPE_ORDNANCE_TORPEDO, 0, "G7e", "G7e");
        unit->m_afRanges[0] = 5000.0f;
        unit->m_afSpeeds[0] = 20.0f;
        unit->m_afRanges[1] = 7500.0f;
        unit->m_afSpeeds[1] = 15.0f;
        // As the unit file makes it.
        unit->Initialize();
        auto torpedo = std::make_unique<WWIISTorpedo>(6, 2, "G7e", "G7e", unit);
        torpedo->m_uGuidanceFlags = guidance;
        torpedo->m_fDamagePoints = 100.0f;
        return torpedo;
    }
    // A shot of the kind from the tube set; the tube set keeps it.
    WWIISTorpedo* Shoot(WWIISTorpedo& prototype)
    {
        WWIISTorpedo* shot = static_cast<WWIISTorpedo*>(prototype.Clone());
        shot->m_pWeapon = m_tubes;
        EXPECT_TRUE(shot->Fire());
        return shot;
    }
    // A ship whose hull reaches 6 m below the waterline, at a distance and
    // bearing from the boat.
    SUnit* Ship(int32_t id, float distance, float bearing, float height = 0.0f)
    {
        SUnit* ship = MakeTestUnit(UNIT_CAT_SHIP, id, "Steamer", 1);
        SObject* hull = ship->GetPhysicsObject();
        hull->SetBoundingBox(-8.0f, -6.0f, -60.0f, 8.0f, 10.0f, 60.0f);
        hull->SetLocalPosition(RVector3(
            Here().x + distance * std::sin(bearing), height, Here().z + distance * std::cos(bearing)));
        m_world->AddUnit(ship);
        return ship;
    }
    // Where the seeker tests put the torpedo, well ahead of the boat.
    static RVector3 Here() { return RVector3(0.0f, -5.0f, 2000.0f); }
    // Places a shot at Here() heading so many degrees.
    static void Place(WWIISTorpedo* shot, float heading = 0.0f)
    {
        SObject* body = Body(shot);
        body->SetLocalPosition(Here());
        body->SetOrientation(RVector3(0.0f, heading * c_fDegree, 0.0f));
    }
    static SObject* Body(WWIISTorpedo* t) { return t->GetOrdnance()->GetPhysicsObject(); }
    int MessagesOf(int32_t id)
    {
        int n = 0;
        for (const auto& m : m_log.m_messages)
            n += m.id == id;
        return n;
    }

    MessageLog m_log;
    IHandler* m_savedHandler = nullptr;
    std::unique_ptr<SEnviroMgr> m_enviro;
    SEnviroMgr* m_savedEnviro = nullptr;
    SUnit* m_boat = nullptr;
    TubeSet* m_tubes = nullptr;
};

} // namespace

// Out of the tube at the set speed (at least 35 m/s) plus the boat's own
// motion, on the gyro course at the running depth, its unit in the world;
// the next torpedo of the salvo takes the next course.
TEST_F(Torpedo, LeavesTheTubeIntoTheWorld)
{
    const struct
    {
        float speed;
        float boatSpeed;
        float exit;
        float runTime;
    } cases[] = {
        { 10.0f, 5.0f, 40.0f, 7500.0f / 10.0f },
        { 40.0f, 0.0f, 40.0f, 5000.0f / 40.0f },
        { 20.0f, 0.0f, 35.0f, 5000.0f / 20.0f },
    };
    auto prototype = Prototype();
    for (const auto& c : cases) {
        m_boat->GetPhysicsObject()->SetVelocity(RVector3(0.0f, 0.0f, c.boatSpeed));
        m_tubes->m_settings = STorpedoSettings();
        m_tubes->m_settings.fSpeed = c.speed;
        m_tubes->m_settings.fGyro = 0.5f;
        m_tubes->m_settings.fSpread = 0.1f;
        m_log.m_messages.clear();
        const int before = m_world->GetUnitCount();
        WWIISTorpedo* shot = Shoot(*prototype);
        SObject* body = Body(shot);
        EXPECT_NEAR(c.exit, body->GetVelocity(false).Length(), 1e-3f) << c.speed;
        EXPECT_FLOAT_EQ(c.speed, shot->m_fSpeed);
        EXPECT_FLOAT_EQ(c.runTime, shot->m_fRunTimeLeft) << c.speed;
        EXPECT_TRUE(shot->IsLaunched());
        EXPECT_EQ(shot, m_tubes->GetLastProjectile());
        EXPECT_EQ(shot->GetOrdnance(), m_world->FindUnit(shot->GetOrdnance()->GetID()));
        EXPECT_EQ(m_boat->GetSide(), shot->GetOrdnance()->GetSide());
        ASSERT_EQ(1u, m_log.m_messages.size());
        EXPECT_EQ(1003021, m_log.m_messages[0].id);
        EXPECT_EQ((intptr_t)shot, m_log.m_messages[0].source);
        EXPECT_EQ(before, (int)m_log.m_messages[0].param);
        EXPECT_TRUE(body->GetFlags() & OBJ_FLAG_HOLD_HEADING);
        EXPECT_FLOAT_EQ(0.5f, body->m_fHeldHeading);
        EXPECT_TRUE(body->IsFullRateHold());
        EXPECT_FLOAT_EQ(0.6f, m_tubes->m_settings.fGyro);
        EXPECT_FLOAT_EQ(0.0f, shot->m_fTimeOfFlight);
    }
}

// The running depth is the set depth, but never so shallow that the top of
// the body breaks the waves; guidance waits for 100 m of running, or a
// quarter of the way to a target.
TEST_F(Torpedo, RunningDepthAndTheStartOfGuidance)
{
    const struct
    {
        int seaState;
        float set;
        float depth;
    } depths[] = { { 3, 2.0f, 2.0f }, { 4, 2.0f, 2.3f }, { 4, 8.0f, 8.0f } };
    auto prototype = Prototype();
    Body(prototype.get())->SetBoundingBox(-0.3f, -0.3f, -3.5f, 0.3f, 0.3f, 3.5f);
    for (const auto& c : depths) {
        m_enviro->m_nSeaState = c.seaState;
        m_tubes->m_settings.fDepth = c.set;
        WWIISTorpedo* shot = Shoot(*prototype);
        EXPECT_NEAR(-c.depth, Body(shot)->m_fHeldDepth, 1e-5f) << c.seaState << " " << c.set;
        EXPECT_TRUE(Body(shot)->GetFlags() & OBJ_FLAG_HOLD_DEPTH);
    }

    const struct
    {
        float target;
        float arming;
        float enable;
        float armed;
    } starts[] = { { 0.0f, 0.0f, 5.0f, 5.0f }, { 1000.0f, 0.0f, 12.5f, 12.5f }, { 0.0f, 3.0f, 5.0f, 3.0f } };
    for (const auto& c : starts) {
        WWIISTorpedo* shot = static_cast<WWIISTorpedo*>(prototype->Clone());
        shot->m_pWeapon = m_tubes;
        shot->m_fArmingTime = c.arming;
        if (c.target > 0.0f)
            shot->m_pTargetUnit = Ship(50, 2000.0f - c.target, c_fPi);
        m_tubes->m_settings.fSpeed = 20.0f;
        ASSERT_TRUE(shot->Fire());
        EXPECT_NEAR(c.enable, shot->m_fEnableTime, 0.05f) << c.target;
        EXPECT_NEAR(c.armed, shot->m_fArmingTime, 0.05f) << c.target;
    }
}

// Only a torpedo with a proximity fuse can be a dud, drawn at launch.
TEST_F(Torpedo, DudsAreDrawnForProximityFusesOnly)
{
    const struct
    {
        float radius, probability;
        bool dud;
    } cases[] = { { 0.0f, 1.0f, false }, { 2.0f, 1.0f, true }, { 2.0f, 0.0f, false } };
    for (const auto& c : cases) {
        auto prototype = Prototype();
        prototype->m_fProximityRadius = c.radius;
        prototype->m_fDudProbability = c.probability;
        EXPECT_EQ(c.dud, (Shoot(*prototype)->m_uFlags & TORPEDO_FLAG_DUD) != 0) << c.radius << c.probability;
    }
}

// With the world's unit table full the torpedo stays where it was: not in
// flight, its unit outside the world.
TEST_F(Torpedo, AFullWorldFiresNothing)
{
    for (int id = 100; m_world->GetUnitCount() < WORLD_UNIT_MAX; ++id)
        m_world->AddUnit(MakeTestUnit(UNIT_CAT_SHIP, id));
    auto prototype = Prototype();
    std::unique_ptr<WWIISTorpedo> shot(static_cast<WWIISTorpedo*>(prototype->Clone()));
    shot->m_pWeapon = m_tubes;
    EXPECT_FALSE(shot->Fire());
    EXPECT_FALSE(shot->IsLaunched());
    EXPECT_FALSE(m_tubes->HasProjectilesInFlight());
    EXPECT_EQ(nullptr, m_world->FindUnit(shot->GetOrdnance()->GetID()));
    EXPECT_EQ(0, MessagesOf(1003021));
}

// A pattern runner runs straight for its run range, turns half a circle in
// two quarters at twice its speed over the turn diameter, runs a leg and
// turns the other way next time.
TEST_F(Torpedo, PatternLegsAndTurns)
{
    auto prototype = Prototype(TORPEDO_GUIDANCE_PATTERN);
    prototype->m_uFlags |= TORPEDO_FLAG_TURN_INCREASING;
    m_tubes->m_settings.fSpeed = 20.0f;
    m_tubes->m_settings.fGyro = 0.0f;
    WWIISTorpedo* shot = Shoot(*prototype);
    SObject* body = Body(shot);
    EXPECT_FLOAT_EQ(150.0f, shot->m_fPhaseEnd);
    EXPECT_TRUE(shot->m_uFlags & TORPEDO_FLAG_STRAIGHT_RUN);

    shot->m_fTimeOfFlight = 149.9f;
    shot->Guide();
    EXPECT_TRUE(shot->m_uFlags & TORPEDO_FLAG_STRAIGHT_RUN);

    const float quarter = (c_fPi / 2.0f) / (2.0f * 20.0f / 100.0f);
    EXPECT_NEAR(3.927f, quarter, 1e-3f);
    const struct
    {
        float spin;
        bool increasingNext;
    } turns[] = { { 0.4f, false }, { -0.4f, true } };
    float course = 0.0f;
    for (const auto& turn : turns) {
        const float start = shot->m_fPhaseEnd;
        shot->m_fTimeOfFlight = start;
        shot->Guide();
        course = std::fmod(course + c_fPi, 2.0f * c_fPi);
        EXPECT_TRUE(shot->m_uFlags & TORPEDO_FLAG_FIRST_QUARTER);
        EXPECT_FALSE(shot->m_uFlags & (TORPEDO_FLAG_STRAIGHT_RUN | TORPEDO_FLAG_PATTERN_LEG));
        EXPECT_FLOAT_EQ(0.4f, shot->GetOrdnance()->m_fMaxYawRate);
        EXPECT_NEAR(start + quarter, shot->m_fPhaseEnd, 1e-3f);
        EXPECT_NEAR(course, shot->m_fPatternCourse, 1e-5f);
        EXPECT_FALSE(body->GetFlags() & OBJ_FLAG_HOLD_HEADING);
        EXPECT_FLOAT_EQ(turn.spin, body->GetAngularVelocity(false).y);

        shot->m_fTimeOfFlight = shot->m_fPhaseEnd;
        shot->Guide();
        EXPECT_TRUE(shot->m_uFlags & TORPEDO_FLAG_SECOND_QUARTER);
        EXPECT_TRUE(body->GetFlags() & OBJ_FLAG_HOLD_HEADING);
        EXPECT_NEAR(course, body->m_fHeldHeading, 1e-5f);

        // Not yet on the new course: the turn goes on.
        shot->m_fTimeOfFlight = shot->m_fPhaseEnd;
        body->SetOrientation(RVector3(0.0f, course + 0.05f, 0.0f));
        shot->Guide();
        EXPECT_TRUE(shot->m_uFlags & TORPEDO_FLAG_SECOND_QUARTER);
        body->SetOrientation(RVector3(0.0f, course + 0.005f, 0.0f));
        shot->Guide();
        EXPECT_TRUE(shot->m_uFlags & TORPEDO_FLAG_PATTERN_LEG);
        EXPECT_FALSE(shot->m_uFlags & TORPEDO_FLAG_SECOND_QUARTER);
        EXPECT_EQ(turn.increasingNext, (shot->m_uFlags & TORPEDO_FLAG_TURN_INCREASING) != 0);
        EXPECT_NEAR(shot->m_fTimeOfFlight + 25.0f, shot->m_fPhaseEnd, 1e-3f);
    }
}

// The seeker's detection chance by grade, the target's countermeasure
// generation and its size.
TEST_F(Torpedo, DetectionProbabilities)
{
    const struct
    {
        float grade;
        float generation;
        int32_t sizeClass;
        float p;
    } cases[] = {
        { 0.0f, 0.0f, 3, 0.40f },
        { 0.0f, 0.0f, 4, 0.60f },
        { 1.9f, 1.0f, 3, 0.16f },
        { 2.0f, 2.5f, 2, 0.30f },
        { 3.0f, 3.0f, 3, 0.49f },
        { 4.0f, 4.0f, 4, 0.75f },
        { 9.0f, 7.0f, 1, 0.55f },
        { -3.0f, -2.0f, 1, 0.40f },
    };
    auto prototype = Prototype();
    SUnit* ship = Ship(40, 1000.0f, 0.0f);
    for (const auto& c : cases) {
        prototype->m_afExtra[WWIISTorpedo::EXTRA_SEEKER_GRADE] = c.grade;
        ship->m_fACMGeneration = c.generation;
        ship->m_nSizeClass = c.sizeClass;
        EXPECT_NEAR(c.p, prototype->GetDetectionProbability(ship, 1.0f, 2.0f), 1e-6f)
            << c.grade << " " << c.generation;
    }
    EXPECT_FLOAT_EQ(0.0f, prototype->GetDetectionProbability(nullptr));
}

// An acoustic seeker of grade 0 hears within 500 m and 1.05 rad of its
// nose; what it hears it keeps with the detection chance, else it stops
// searching; hearing nothing it listens again.
TEST_F(Torpedo, TheSeekerSearchesItsConeAndRange)
{
    const struct
    {
        float distance, bearing, heading, height;
        bool heard;
    } cases[] = {
        { 600.0f, 0.0f, 0.0f, 0.0f, false },
        // The cone is 1.05 rad, a little over 60 degrees.
        { 400.0f, 60.0f, 0.0f, 0.0f, true },
        { 400.0f, 61.0f, 0.0f, 0.0f, false },
        { 400.0f, 0.0f, 0.0f, 0.0f, true },
        { 400.0f, 1.0f, 359.0f, 0.0f, true },
        { 400.0f, 359.0f, 1.0f, -40.0f, true },
        // Flying above the sea: never heard.
        { 300.0f, 0.0f, 0.0f, 150.0f, false },
    };
    auto prototype = Prototype(TORPEDO_GUIDANCE_ACOUSTIC);
    int id = 60;
    for (const auto& c : cases) {
        WWIISTorpedo* shot = Shoot(*prototype);
        Place(shot, c.heading);
        SUnit* ship = Ship(id++, c.distance, c.bearing * c_fDegree, c.height);
        SUnit* found = shot->AcquireTarget();
        const bool heard = (shot->m_uFlags & (TORPEDO_FLAG_HAS_TARGET | TORPEDO_FLAG_SEARCH_FAILED)) != 0;
        EXPECT_EQ(c.heard, heard) << c.distance << " " << c.bearing << " " << c.heading;
        EXPECT_EQ(found != nullptr, (shot->m_uFlags & TORPEDO_FLAG_HAS_TARGET) != 0);
        if (found) {
            EXPECT_EQ(ship, found);
        }
        m_world->DestroyUnit(ship);
        m_world->DestroyUnit(shot->GetOrdnance());
    }
}

// Of the ships in the cone the nearest is taken, and it is kept with the
// chance the table gives (0.40 at grade 0, 0.60 for the largest ships).
TEST_F(Torpedo, TheNearestIsHeardWithTheTablesChance)
{
    auto prototype = Prototype(TORPEDO_GUIDANCE_ACOUSTIC);
    SUnit* far = Ship(70, 450.0f, 0.0f);
    SUnit* near = Ship(71, 300.0f, 0.3f);
    const struct
    {
        int32_t sizeClass;
        float chance;
    } cases[] = { { 3, 0.40f }, { 4, 0.60f } };
    for (const auto& c : cases) {
        near->m_nSizeClass = c.sizeClass;
        int kept = 0;
        const int tries = 2000;
        WWIISTorpedo* shot = Shoot(*prototype);
        Place(shot);
        for (int i = 0; i < tries; ++i) {
            shot->m_uFlags &= ~(TORPEDO_FLAG_HAS_TARGET | TORPEDO_FLAG_SEARCH_FAILED);
            shot->m_pTargetUnit = nullptr;
            SUnit* found = shot->AcquireTarget();
            EXPECT_NE(far, found);
            kept += found == near;
        }
        EXPECT_NEAR(c.chance, (float)kept / tries, 0.04f) << c.sizeClass;
        m_world->DestroyUnit(shot->GetOrdnance());
    }
}

// Homing: on the bearing of the target inside the cone and range, at the
// depth of a deep target or the keel of a ship; a target that leaves the
// cone is run past for 1000 m before the torpedo circles; one that runs out
// of range is forgotten.
TEST_F(Torpedo, HomesAndCirclesAfterLosingTheTarget)
{
    auto prototype = Prototype(TORPEDO_GUIDANCE_ACOUSTIC);
    m_tubes->m_settings.fSpeed = 20.0f;
    const struct
    {
        float distance, bearing, height;
        float depth;
    } steering[] = { { 300.0f, 0.3f, 0.0f, -6.0f }, { 300.0f, -0.3f, -50.0f, -50.0f } };
    int id = 80;
    for (const auto& c : steering) {
        WWIISTorpedo* shot = Shoot(*prototype);
        SObject* body = Body(shot);
        Place(shot);
        shot->m_fTimeOfFlight = 10.0f;
        SUnit* ship = Ship(id++, c.distance, c.bearing, c.height);
        shot->m_pTargetUnit = ship;
        shot->m_uFlags |= TORPEDO_FLAG_HAS_TARGET;
        shot->Guide();
        const float bearing = c.bearing < 0.0f ? c.bearing + 2.0f * c_fPi : c.bearing;
        EXPECT_NEAR(bearing, body->m_fHeldHeading, 1e-3f);
        EXPECT_FALSE(body->IsFullRateHold());
        EXPECT_FLOAT_EQ(c.depth, body->m_fHeldDepth);
        m_world->DestroyUnit(ship);
        m_world->DestroyUnit(shot->GetOrdnance());
    }

    // Out of the cone.
    WWIISTorpedo* shot = Shoot(*prototype);
    SObject* body = Body(shot);
    Place(shot);
    shot->m_fTimeOfFlight = 10.0f;
    shot->m_pTargetUnit = Ship(id++, 300.0f, 1.2f);
    shot->m_uFlags |= TORPEDO_FLAG_HAS_TARGET;
    shot->Guide();
    EXPECT_EQ(nullptr, shot->m_pTargetUnit);
    EXPECT_TRUE(shot->m_uFlags & TORPEDO_FLAG_TARGET_LOST);
    EXPECT_FALSE(shot->m_uFlags & (TORPEDO_FLAG_HAS_TARGET | TORPEDO_FLAG_SEARCH_FAILED));
    EXPECT_FALSE(body->GetFlags() & OBJ_FLAG_HOLD_HEADING);
    EXPECT_FLOAT_EQ(60.0f, shot->m_fPhaseEnd);
    // It runs on (the ship abeam stays unheard) until the 1000 m are run.
    shot->m_fTimeOfFlight = 59.0f;
    shot->Guide();
    EXPECT_TRUE(shot->m_uFlags & TORPEDO_FLAG_TARGET_LOST);
    shot->m_fTimeOfFlight = 60.0f;
    shot->Guide();
    const uint32_t circle
        = shot->m_uFlags & (TORPEDO_FLAG_CIRCLE_DECREASING | TORPEDO_FLAG_CIRCLE_INCREASING);
    EXPECT_TRUE(circle == TORPEDO_FLAG_CIRCLE_DECREASING || circle == TORPEDO_FLAG_CIRCLE_INCREASING);
    EXPECT_FALSE(shot->m_uFlags & TORPEDO_FLAG_TARGET_LOST);
    shot->Guide();
    const float rate = 20.0f / 6283.185f;
    EXPECT_FLOAT_EQ(
        circle == TORPEDO_FLAG_CIRCLE_DECREASING ? -rate : rate, body->GetAngularVelocity(false).y);
    EXPECT_FALSE(shot->m_uFlags & (TORPEDO_FLAG_CIRCLE_DECREASING | TORPEDO_FLAG_CIRCLE_INCREASING));
    shot->Finish();

    // In the cone, out of range: forgotten unless steered.
    for (bool steered : { false, true }) {
        WWIISTorpedo* out = Shoot(*prototype);
        Place(out);
        out->m_fTimeOfFlight = 10.0f;
        SUnit* ship = Ship(id++, 700.0f, 0.0f);
        out->m_pTargetUnit = ship;
        out->m_uFlags |= TORPEDO_FLAG_SEARCH_FAILED;
        if (steered)
            out->m_uGuidanceFlags |= TORPEDO_GUIDANCE_STEERED;
        out->Home();
        EXPECT_FALSE(out->m_uFlags & (TORPEDO_FLAG_HAS_TARGET | TORPEDO_FLAG_SEARCH_FAILED));
        EXPECT_EQ(steered ? ship : nullptr, out->m_pTargetUnit);
        out->Finish();
    }
}

// Steered on the boat's contact, a torpedo whose boat knows nothing of the
// target lets it go, holds its depth and circles.
TEST_F(Torpedo, SteeringWithoutAContactCircles)
{
    auto prototype = Prototype();
    const uint32_t kinds[] = { TORPEDO_GUIDANCE_STEERED, TORPEDO_GUIDANCE_STEERED_WIRE };
    for (uint32_t kind : kinds) {
        WWIISTorpedo* shot = Shoot(*prototype);
        shot->m_uGuidanceFlags |= kind;
        EXPECT_TRUE(shot->IsSteered());
        shot->m_fTimeOfFlight = 10.0f;
        shot->m_pTargetUnit = Ship(90 + (int32_t)kind, 1000.0f, 0.0f);
        shot->Guide();
        EXPECT_EQ(nullptr, shot->m_pTargetUnit);
        EXPECT_TRUE(shot->m_uFlags & (TORPEDO_FLAG_CIRCLE_DECREASING | TORPEDO_FLAG_CIRCLE_INCREASING));
        EXPECT_FALSE(Body(shot)->GetFlags() & OBJ_FLAG_HOLD_HEADING);
        shot->ClearSteering();
        EXPECT_FALSE(shot->IsSteered());
        EXPECT_EQ(0u, shot->m_uGuidanceFlags);
        shot->Finish();
    }
}

// The tube's contact, as the boat's plot knows it, becomes the target; a
// steered torpedo then follows the contact's bearing within its error and
// keeps its unit as the target while its seeker hears nothing else.
TEST_F(Torpedo, SteeredOnTheBoatsContact)
{
    SPlot* plot = m_boat->m_pPlot = new SPlot(m_boat);
    m_boat->m_uControlFlags |= UNIT_CTRL_OWN_PLOT;
    SUnit* ship = Ship(120, 800.0f, 0.4f);
    SContact* contact = plot->AddContact(ship);
    contact->m_lastFix = ship->GetPhysicsObject()->GetGeoPosition(true);
    contact->m_fLastUpdate = m_world->GetTime();
    contact->m_fRangeError = 0.0f;
    m_tubes->m_nNumGuns = 1;
    m_tubes->AllocateGunCells();
    m_tubes->m_aGunStateCells[0].m_pTgtContact = contact;
    m_tubes->m_nFiringGun = 0;
    m_tubes->m_settings.fSpeed = 20.0f;

    auto prototype = Prototype(TORPEDO_GUIDANCE_STEERED);
    WWIISTorpedo* shot = Shoot(*prototype);
    EXPECT_EQ(ship, shot->m_pTargetUnit);
    const RVector3 gap = ship->GetPhysicsObject()->GetWorldPosition() - Body(shot)->GetWorldPosition();
    EXPECT_NEAR(0.25f * gap.Length() / 20.0f, shot->m_fEnableTime, 0.01f);

    Place(shot);
    shot->m_fTimeOfFlight = 100.0f;
    float range = 0.0f, rangeError = 0.0f, bearing = 0.0f, bearingError = 0.0f;
    contact->GetRangeAndBearing(
        &range, &rangeError, &bearing, &bearingError, Body(shot)->GetGeoPosition(true));
    ASSERT_GT(bearing - bearingError, 0.01f);
    shot->Guide();
    SObject* body = Body(shot);
    EXPECT_TRUE(body->GetFlags() & OBJ_FLAG_HOLD_HEADING);
    EXPECT_NEAR(bearing, body->m_fHeldHeading, 0.5f * bearingError + 1e-4f);
    EXPECT_FALSE(body->IsFullRateHold());
    EXPECT_EQ(ship, shot->m_pTargetUnit);
    EXPECT_FALSE(shot->m_uFlags & (TORPEDO_FLAG_HAS_TARGET | TORPEDO_FLAG_SEARCH_FAILED));
}

// Guidance waits for its start, and a finished torpedo steers no more.
TEST_F(Torpedo, NoGuidanceBeforeItsStartOrOnceFinished)
{
    auto prototype = Prototype(TORPEDO_GUIDANCE_ACOUSTIC);
    m_tubes->m_settings.fSpeed = 20.0f;
    for (bool finished : { false, true }) {
        WWIISTorpedo* shot = Shoot(*prototype);
        Place(shot);
        Ship(110 + (int32_t)finished, 300.0f, 0.0f);
        shot->m_fTimeOfFlight = finished ? 10.0f : 4.9f;
        if (finished)
            shot->Finish();
        shot->Guide();
        EXPECT_FALSE(shot->m_uFlags & (TORPEDO_FLAG_HAS_TARGET | TORPEDO_FLAG_SEARCH_FAILED));
        shot->Finish();
    }
}

// Killed, the unit is destroyed and leaves the world; the torpedo is done
// and keeps no pointer to it.
TEST_F(Torpedo, AKilledTorpedoLeavesTheWorld)
{
    auto prototype = Prototype();
    WWIISTorpedo* shot = Shoot(*prototype);
    const int32_t id = shot->GetOrdnance()->GetID();
    shot->Kill();
    m_world->DispatchEvents();
    EXPECT_EQ(nullptr, m_world->FindUnit(id));
    EXPECT_EQ(nullptr, shot->GetOrdnance());
    EXPECT_EQ(nullptr, shot->GetBody());
    EXPECT_TRUE(shot->IsFinished());
    shot->Guide();
}

// A finished torpedo dropped by its weapon takes its unit out of the world.
TEST_F(Torpedo, ADroppedTorpedosUnitLeavesTheWorld)
{
    auto prototype = Prototype();
    WWIISTorpedo* shot = Shoot(*prototype);
    const int32_t id = shot->GetOrdnance()->GetID();
    const int units = m_world->GetUnitCount();
    shot->Finish();
    shot->m_fTimeOfFlight = 100.0f;
    m_tubes->Update(0.1f);
    EXPECT_FALSE(m_tubes->HasProjectilesInFlight());
    m_world->DispatchEvents();
    EXPECT_EQ(nullptr, m_world->FindUnit(id));
    EXPECT_EQ(units - 1, m_world->GetUnitCount());
}

// The replication record puts a peer's torpedo where the firing machine
// has it; a record that names no weapon or holds no speed or a value that
// is not a number changes nothing.
TEST_F(Torpedo, TheReplicationRecord)
{
    auto prototype = Prototype();
    m_tubes->m_settings.fSpeed = 15.0f;
    WWIISTorpedo* shot = Shoot(*prototype);
    SObject* body = Body(shot);
    body->SetLocalPosition(RVector3(120.0f, -4.0f, 300.0f));
    body->SetVelocity(RVector3(1.0f, 0.0f, 14.0f));
    STorpedoState state;
    shot->GetState(&state);
    EXPECT_EQ(m_boat->GetID(), state.nWeaponUnit);
    EXPECT_EQ(m_tubes->GetNumber(), state.uWeaponSystem);
    EXPECT_FLOAT_EQ(15.0f, state.fSpeed);
    EXPECT_FLOAT_EQ(-2.0f, state.fDepth);

    auto copy = std::unique_ptr<WWIISTorpedo>(static_cast<WWIISTorpedo*>(prototype->Clone()));
    ASSERT_TRUE(copy->SetState(state));
    SObject* theirs = Body(copy.get());
    EXPECT_EQ(m_tubes, copy->GetWeapon());
    EXPECT_NEAR(0.0f, (theirs->GetLocalPosition() - body->GetLocalPosition()).Length(), 0.01f);
    EXPECT_FLOAT_EQ(14.0f, theirs->GetVelocity(false).z);
    EXPECT_FLOAT_EQ(-2.0f, theirs->m_fHeldDepth);
    EXPECT_FALSE(theirs->IsFullRateHold());
    EXPECT_FLOAT_EQ(7500.0f / 15.0f, copy->m_fRunTimeLeft);

    const struct
    {
        const char* what;
        void (*spoil)(STorpedoState&);
    } refused[] = {
        { "no speed", [](STorpedoState& s) { s.fSpeed = 0.0f; } },
        { "NaN speed", [](STorpedoState& s) { s.fSpeed = std::nanf(""); } },
        { "NaN velocity", [](STorpedoState& s) { s.afVelocity[1] = INFINITY; } },
        { "NaN depth", [](STorpedoState& s) { s.fDepth = std::nanf(""); } },
        { "no place", [](STorpedoState& s) { s.position.Set(0.0, std::nan(""), 0.0); } },
        { "unknown unit", [](STorpedoState& s) { s.nWeaponUnit = 999; } },
        { "no such weapon", [](STorpedoState& s) { s.uWeaponSystem = 77; } },
    };
    for (const auto& r : refused) {
        STorpedoState spoilt = state;
        spoilt.position.Set(10.0, 45.0, -3.0);
        r.spoil(spoilt);
        const RVector3 before = theirs->GetLocalPosition();
        EXPECT_FALSE(copy->SetState(spoilt)) << r.what;
        EXPECT_EQ(before, theirs->GetLocalPosition()) << r.what;
        EXPECT_FLOAT_EQ(15.0f, copy->m_fSpeed) << r.what;
    }
}

namespace {

class TorpedoBlock : public Torpedo
{
protected:
    std::vector<uint8_t> Save(WWIISTorpedo& torpedo)
    {
        const std::string name = "block" + std::to_string(m_blocks++) + ".bin";
        {
            PFile f(m_folder.Path(), name.c_str());
            f.Create();
            f.Open(FILE_PERM_READWRITE);
            m_lastSize = torpedo.Store(&f);
        }
        return m_folder.ReadBytes(name);
    }
    // False when the block is refused.
    bool Load(WWIISTorpedo& torpedo, const std::vector<uint8_t>& bytes)
    {
        const std::string name = "block" + std::to_string(m_blocks++) + ".bin";
        m_folder.Write(name, bytes);
        PFile f(m_folder.Path(), name.c_str());
        f.Open(FILE_PERM_READ);
        UStateReadScope scope(&f);
        const int n = torpedo.Load(&f);
        EXPECT_EQ(scope.Failed(), n < 0);
        return !scope.Failed();
    }
    static void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes[at + (size_t)i] = (uint8_t)(v >> (24 - 8 * i));
    }

    kvtest::ScratchFolder m_folder;
    int m_blocks = 0;
    int m_lastSize = 0;
};

} // namespace

// A prototype's block carries its whole unit; it reads back into a fresh
// torpedo that saves the same bytes again.
TEST_F(TorpedoBlock, APrototypeCarriesItsUnit)
{
    auto prototype = Prototype(TORPEDO_GUIDANCE_PATTERN);
    prototype->m_fRunRange = 1200.0f;
    prototype->m_afExtra[WWIISTorpedo::EXTRA_SEEKER_GRADE] = 2.0f;
    const std::vector<uint8_t> first = Save(*prototype);
    EXPECT_EQ((int)first.size(), m_lastSize);
    WWIISTorpedo back;
    back.m_uType = 6;
    ASSERT_TRUE(Load(back, first));
    ASSERT_NE(nullptr, back.GetOrdnance());
    EXPECT_EQ(&back, back.GetOrdnance()->GetProjectile());
    EXPECT_EQ(back.GetOrdnance()->GetPhysicsObject(), back.GetBody());
    EXPECT_FLOAT_EQ(5000.0f, back.GetOrdnance()->GetRange(0));
    EXPECT_FLOAT_EQ(1200.0f, back.m_fRunRange);
    EXPECT_EQ(2, back.GetSeekerGrade());
    const std::vector<uint8_t> again = Save(back);
    ASSERT_EQ(first.size(), again.size());
    const auto differ = std::mismatch(first.begin(), first.end(), again.begin());
    EXPECT_TRUE(differ.first == first.end())
        << "differs from byte " << (differ.first - first.begin()) << " of " << first.size();
}

// A running torpedo names its unit in the world by id, and a torpedo read
// back from the block takes that unit and its body; its speed is the unit's
// running speed again, though the block keeps whole metres per second.
TEST_F(TorpedoBlock, ARunningTorpedoNamesItsUnit)
{
    auto prototype = Prototype(TORPEDO_GUIDANCE_ACOUSTIC);
    prototype->GetOrdnance()->m_afSpeeds[0] = 20.5f;
    m_tubes->m_settings.fSpeed = 20.5f;
    WWIISTorpedo* shot = Shoot(*prototype);
    shot->m_fTimeOfFlight = 12.0f;
    shot->m_fRunTimeLeft = 200.0f;
    shot->m_fPhaseEnd = 40.0f;
    shot->m_uFlags |= TORPEDO_FLAG_TARGET_LOST;
    WWIISUnitOrdnance* unit = shot->GetOrdnance();
    const std::vector<uint8_t> first = Save(*shot);
    // The id, after the kind byte, before the seventeen values and the size.
    const size_t idAt = first.size() - 4 - 68 - 4;
    EXPECT_EQ(1, first[idAt - 1]);

    // While the running torpedo holds the unit no other may take it.
    WWIISTorpedo other;
    other.m_uType = 6;
    EXPECT_FALSE(Load(other, first));
    EXPECT_EQ(shot, unit->GetProjectile());

    // As after a load into a fresh world: the unit is free.
    unit->SetProjectile(nullptr);
    shot->m_pOrdnanceUnit = nullptr;
    shot->m_pBody = nullptr;
    WWIISTorpedo back;
    back.m_uType = 6;
    ASSERT_TRUE(Load(back, first));
    EXPECT_EQ(unit, back.GetOrdnance());
    EXPECT_EQ(&back, unit->GetProjectile());
    EXPECT_EQ(unit->GetPhysicsObject(), back.GetBody());
    EXPECT_EQ(&back, static_cast<SObjectTorpedo*>(unit->GetPhysicsObject())->GetOwnerProjectile());
    EXPECT_FLOAT_EQ(20.5f, back.m_fSpeed);
    EXPECT_FLOAT_EQ(200.0f, back.m_fRunTimeLeft);
    EXPECT_FLOAT_EQ(40.0f, back.m_fPhaseEnd);
    EXPECT_FLOAT_EQ(12.0f, back.m_fTimeOfFlight);
    EXPECT_TRUE(back.m_uFlags & TORPEDO_FLAG_TARGET_LOST);
    EXPECT_TRUE(first == Save(back));
    // The running one goes with its weapon; the unit stays with the copy.
    back.m_pOrdnanceUnit = nullptr;
    back.m_pBody = nullptr;
    unit->SetProjectile(nullptr);
    m_world->RemoveUnit(unit);
    delete unit;
}

// Damaged blocks are refused through the read scope, never fatally, and the
// torpedo keeps what it had.
TEST_F(TorpedoBlock, DamagedBlocksAreRefused)
{
    auto prototype = Prototype();
    WWIISTorpedo* shot = Shoot(*prototype);
    const std::vector<uint8_t> running = Save(*shot);
    const size_t idAt = running.size() - 4 - 68 - 4;
    const std::vector<uint8_t> carried = Save(*prototype);
    const size_t valuesAt = carried.size() - 4 - 68;

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({ "unit id naming nothing", running });
    PutWord(cases.back().bytes, idAt, 4321);
    cases.push_back({ "unit id naming a ship", running });
    PutWord(cases.back().bytes, idAt, (uint32_t)m_boat->GetID());
    cases.push_back({ "neither unit nor body", running });
    cases.back().bytes[idAt - 1] = 2;
    cases.push_back({ "value not a number", carried });
    PutWord(cases.back().bytes, valuesAt + 4 * 13, 0x7FC00000u);
    cases.push_back({ "wrong size", carried });
    PutWord(cases.back().bytes, carried.size() - 4, (uint32_t)carried.size() + 1);
    cases.push_back({ "cut short", carried });
    cases.back().bytes.resize(carried.size() - 30);
    cases.push_back({ "cut in the unit", carried });
    cases.back().bytes.resize(carried.size() / 2 + 40);

    for (const Case& c : cases) {
        WWIISTorpedo back;
        back.m_uType = 6;
        back.m_fRunRange = 1234.0f;
        EXPECT_FALSE(Load(back, c.bytes)) << c.what;
        EXPECT_EQ(nullptr, back.GetOrdnance()) << c.what;
        EXPECT_FLOAT_EQ(1234.0f, back.m_fRunRange) << c.what;
    }
}
