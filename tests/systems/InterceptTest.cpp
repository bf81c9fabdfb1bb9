#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/RVector3.h"
#include "systems/SIntercept.h"
#include "systems/SSensorRadar.h"
#include "world/SBase.h"
#include "world/SContact.h"
#include "world/SObject.h"
#include "world/SObjectBase.h"
#include "world/SPlot.h"
#include "world/SUnitGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const float c_fInf = std::numeric_limits<float>::infinity();
const float c_fDeg = 3.14159265f / 180.0f;

// Height of a shell above the gun after flying x metres at elevation e and
// muzzle speed v.
float ShellHeightAt(float x, float e, float v)
{
    const float t = x / (v * std::cos(e));
    return v * std::sin(e) * t + 0.5f * g_fGravity * t * t;
}

} // namespace

TEST(InterceptSolverTest, ClosingTimeOfTwoMovers)
{
    struct Case
    {
        const char* what;
        float pursuer, target, targetCourse, distance, pursuerCourse;
        bool closes;
        float time;
    };
    const Case cases[] = {
        { "head on", 10.0f, 5.0f, 180.0f * c_fDeg, 3000.0f, 0.0f, true, 200.0f },
        { "chasing a slower target", 10.0f, 5.0f, 0.0f, 1000.0f, 0.0f, true, 200.0f },
        { "same course, same speed", 8.0f, 8.0f, 0.5f, 1000.0f, 0.5f, false, c_fInf },
        { "both at rest", 0.0f, 0.0f, 0.0f, 1000.0f, 0.0f, false, c_fInf },
    };
    for (const Case& c : cases) {
        float t = -1.0f;
        EXPECT_EQ(
            GetClosingTime(&t, c.pursuer, c.target, c.targetCourse, c.distance, c.pursuerCourse), c.closes)
            << c.what;
        if (c.closes)
            EXPECT_NEAR(t, c.time, 1e-2f) << c.what;
        else
            EXPECT_EQ(t, c.time) << c.what;
    }
}

TEST(InterceptSolverTest, InterceptCourseFollowsThePointOrTheTarget)
{
    float heading = -1.0f, pitch = -1.0f, time = -1.0f;
    // A target 1000 m north crossing east at half the pursuer's speed: the
    // run is 30 degrees off the line of sight and both arrive together.
    ASSERT_TRUE(SolveInterceptCourse(
        RVector3(0, 0, 1000), RVector3(10, 0, 0), 1000.0f, 10.0f, 20.0f, &heading, &pitch, &time));
    EXPECT_NEAR(heading, 30.0f * c_fDeg, 1e-4f);
    EXPECT_NEAR(pitch, 0.0f, 1e-6f);
    EXPECT_NEAR(time, 1000.0f / std::cos(30.0f * c_fDeg) / 20.0f, 1e-2f);
    // A faster target running away: no meeting; the aim follows its velocity.
    EXPECT_FALSE(SolveInterceptCourse(
        RVector3(0, 0, 1000), RVector3(-20, 10, 0), 1000.0f, 22.4f, 10.0f, &heading, &pitch, &time));
    EXPECT_EQ(time, c_fInf);
    EXPECT_NEAR(heading, 270.0f * c_fDeg, 1e-4f);
    EXPECT_NEAR(pitch, std::atan2(10.0f, 20.0f), 1e-4f);
}

TEST(InterceptSolverTest, BallisticShotAtRestAndOnTheMove)
{
    float train = -1.0f, elevation = -1.0f, time = -1.0f;
    // A target at rest 10 km away at the gun's height: the low solution of
    // sin 2e = g x / v^2.
    ASSERT_TRUE(SolveBallisticIntercept(10000.0f, 0.0f, 1.0f, 0.0f, 0.0f, 800.0f, &train, &elevation, &time));
    const float low = 0.5f * std::asin(9.8f * 10000.0f / (800.0f * 800.0f));
    EXPECT_NEAR(elevation, low, 1e-4f);
    EXPECT_NEAR(train, 1.0f, 1e-6f);
    EXPECT_NEAR(time, 10000.0f / (800.0f * std::cos(low)), 1e-2f);

    // A target 5 km north running east at 10 m/s, 20 m above the gun: the
    // shell lands where the target has got to after the flight time.
    ASSERT_TRUE(SolveBallisticIntercept(
        5000.0f, 20.0f, 0.0f, 90.0f * c_fDeg, 10.0f, 600.0f, &train, &elevation, &time));
    EXPECT_GT(train, 0.0f);
    const float u = 600.0f * std::cos(elevation);
    const RVector3 shell(u * time * std::sin(train), 0.0f, u * time * std::cos(train));
    const RVector3 target(10.0f * time, 0.0f, 5000.0f);
    EXPECT_LT((shell - target).Length(), 2.0f);
    EXPECT_NEAR(ShellHeightAt(u * time, elevation, 600.0f), 20.0f, 2.0f);
}

TEST(InterceptSolverTest, BallisticShotThatCannotBeSolved)
{
    struct Case
    {
        const char* what;
        float distance, muzzle;
    };
    // Out of reach (the best shot at 300 m/s carries about 9.2 km), a gun
    // without muzzle speed, and a muzzle speed that is not a number.
    const Case cases[] = {
        { "out of reach", 20000.0f, 300.0f },
        { "no muzzle speed", 1000.0f, 0.0f },
        { "muzzle speed not a number", 1000.0f, std::nanf("") },
    };
    for (const Case& c : cases) {
        float train = -1.0f, elevation = -1.0f, time = -1.0f;
        EXPECT_FALSE(
            SolveBallisticIntercept(c.distance, 0.0f, 0.5f, 0.0f, 0.0f, c.muzzle, &train, &elevation, &time))
            << c.what;
        EXPECT_FLOAT_EQ(elevation, 45.0f * c_fDeg) << c.what;
        EXPECT_TRUE(std::isfinite(train)) << c.what;
    }
}

TEST(InterceptSolverTest, TrajectoryComesDownToTheSea)
{
    struct Case
    {
        const char* what;
        float height, elevation, speed, time;
    };
    // Over the sea the shot comes down a quarter metre below the surface.
    auto fall = [](float y0, float w) { return (w + std::sqrt(w * w + 2.0f * 9.8f * (y0 + 0.25f))) / 9.8f; };
    const float w45 = 500.0f * std::sin(45.0f * c_fDeg);
    const Case cases[] = {
        // 45 degrees at 500 m/s from 10 m: back at 10 m after 72.2 s.
        { "45 degrees, 500 m/s", 10.0f, 45.0f * c_fDeg, 500.0f, fall(10.0f, w45) },
        { "level from a mast", 30.0f, 0.0f, 800.0f, fall(30.0f, 0.0f) },
        { "straight up", 10.0f, 90.0f * c_fDeg, 200.0f, fall(10.0f, 200.0f) },
        { "dropped", 500.0f, 0.0f, 0.0f, fall(500.0f, 0.0f) },
        { "below the sea already", -1.0f, 0.3f, 500.0f, 0.0f },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(
            TraceTrajectory(RVector3(100.0f, c.height, -50.0f), 0.7f, c.elevation, c.speed), c.time, 0.02f)
            << c.what;
    // Speeds no gun has still end, with a time that is a number.
    EXPECT_FALSE(std::isnan(TraceTrajectory(RVector3(0, 10, 0), 0.2f, 0.3f, std::nanf(""))));
    EXPECT_GT(TraceTrajectory(RVector3(0, 10, 0), 0.2f, 0.785f, 1e7f), 0.0f);
}

TEST(InterceptSolverTest, HitEntriesOfEqualTimeKeepTheirOrder)
{
    SHitEntry a, b, c, d;
    a.m_fTime = 5.0f;
    b.m_fTime = 2.0f;
    c.m_fTime = 5.0f;
    d.m_fTime = 1.0f;
    SHitEntry* head = nullptr;
    for (SHitEntry* e : { &a, &b, &c, &d })
        head = InsertSortedByKey(head, e);
    std::vector<SHitEntry*> order;
    for (SHitEntry* e = head; e; e = e->m_pNext)
        order.push_back(e);
    EXPECT_EQ(order, (std::vector<SHitEntry*> { &d, &b, &a, &c }));
}

TEST(InterceptSolverTest, PassingWithinARadius)
{
    struct Case
    {
        const char* what;
        RVector3 a, b, va, vb;
        float radius;
        bool passes;
        float time;
    };
    const Case cases[] = {
        { "already close", RVector3(0, 0, 0), RVector3(5, 0, 0), RVector3(1, 0, 0), RVector3(), 10.0f, true,
            1e7f },
        { "head on", RVector3(0, 0, 0), RVector3(0, 0, 1000), RVector3(0, 0, 10), RVector3(0, 0, -10), 10.0f,
            true, 50.0f },
        { "crossing wide", RVector3(0, 0, 0), RVector3(500, 0, 1000), RVector3(0, 0, 10), RVector3(0, 0, -10),
            10.0f, false, 1e7f },
        { "same velocity", RVector3(0, 0, 0), RVector3(5, 0, 0), RVector3(3, 0, 0), RVector3(3, 0, 0), 10.0f,
            false, 1e7f },
    };
    for (const Case& c : cases) {
        float t = -1.0f;
        EXPECT_EQ(WillPassWithin(c.a, c.b, c.va, c.vb, c.radius, &t), c.passes) << c.what;
        EXPECT_NEAR(t, c.time, 1e-3f) << c.what;
        EXPECT_EQ(WillPassWithin(c.a, c.b, c.va, c.vb, c.radius, nullptr), c.passes) << c.what;
    }
}

TEST(InterceptSolverTest, OffsetInterceptOfAnAircraft)
{
    // A target at rest: the point lies 2000 m on the far side of the
    // reference heading (north), and the run is flown straight to it, plus
    // the 50 m of the turn-in.
    float time = -1.0f, heading = -1.0f;
    EXPECT_TRUE(SolveOffsetIntercept(&time, &heading, 100.0f, 2000.0f, 0.0f, 0.0f, 0.0f, 60.0f));
    EXPECT_NEAR(heading, 180.0f * c_fDeg, 1e-4f);
    EXPECT_NEAR(time, 2000.0f / 100.0f + 0.5f, 1e-3f);
    // A target as fast as the aircraft crossing the line: no lead; the time
    // is the straight run.
    EXPECT_FALSE(SolveOffsetIntercept(&time, &heading, 100.0f, 2000.0f, 0.0f, 100.0f, 90.0f * c_fDeg, 0.0f));
    EXPECT_NEAR(heading, 180.0f * c_fDeg, 1e-4f);
    EXPECT_NEAR(time, 20.5f, 1e-3f);
}

class HitListTest : public kvtest::WorldFixture
{
protected:
    SUnit* Place(uint32_t category, int32_t id, const RVector3& at)
    {
        SUnit* u = MakeTestUnit(category, id);
        u->GetPhysicsObject()->SetLocalPosition(at);
        u->GetPhysicsObject()->UpdateWorldPosition();
        m_world->AddUnit(u);
        return u;
    }
    std::vector<SHitEntry> Walk(SHitEntry* head)
    {
        std::vector<SHitEntry> out;
        for (SHitEntry* e = head; e; e = e->m_pNext)
            out.push_back(*e);
        DeleteHitList(head);
        return out;
    }
};

TEST_F(HitListTest, NothingInTheWayLeavesOnlyTheGround)
{
    SUnit* gun = Place(UNIT_CAT_SHIP, 1, RVector3(0, 0, 0));
    const std::vector<SHitEntry> list
        = Walk(BuildHitList(0.035f, RVector3(0, 10, 0), 0.0f, 0.2f, 500.0f, gun, 1e10f));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_pUnit, nullptr);
    EXPECT_EQ(list[0].m_pObject, nullptr);
    EXPECT_NEAR(list[0].m_fTime, TraceTrajectory(RVector3(0, 10, 0), 0.0f, 0.2f, 500.0f), 1e-4f);
    // The time limit cuts the flight short.
    EXPECT_FLOAT_EQ(
        Walk(BuildHitList(0.035f, RVector3(0, 10, 0), 0.0f, 0.2f, 500.0f, gun, 3.0f))[0].m_fTime, 3.0f);
}

TEST_F(HitListTest, ShipsOnTheLineOfFireComeBeforeTheGround)
{
    SUnit* gun = Place(UNIT_CAT_SHIP, 1, RVector3(0, 0, 0));
    SUnit* target = Place(UNIT_CAT_SHIP, 2, RVector3(0, 0, 6000));
    // Off the bearing, beyond the fall of shot, and a torpedo on the line.
    Place(UNIT_CAT_SHIP, 3, RVector3(4000, 0, 4000));
    Place(UNIT_CAT_SHIP, 4, RVector3(0, 0, 12000));
    Place(UNIT_CAT_ORDNANCE, 5, RVector3(0, 0, 6000));
    const RVector3 muzzle(0, 0, 0);
    float train, elevation, time;
    ASSERT_TRUE(SolveBallisticIntercept(6000.0f, 0.0f, 0.0f, 0.0f, 0.0f, 500.0f, &train, &elevation, &time));
    const std::vector<SHitEntry> list
        = Walk(BuildHitList(0.035f, muzzle, 0.0f, elevation, 500.0f, gun, 1e10f));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].m_pUnit, target);
    // The target sits on the sea where the shell comes down: its entry is
    // put just before the ground's.
    EXPECT_LE(list[0].m_fTime, list[1].m_fTime);
    EXPECT_NEAR(list[0].m_fTime, time, 0.05f);
    EXPECT_EQ(list[1].m_pUnit, nullptr);
    EXPECT_EQ(list[1].m_pObject, nullptr);
}

TEST_F(HitListTest, LandBasesAreAimedAtByTheirEdge)
{
    SUnit* gun = Place(UNIT_CAT_SHIP, 1, RVector3(0, 0, 0));
    struct Case
    {
        const char* what;
        RVector3 at;
        float heading;
        bool hit;
    };
    // A base of radius 400 m, 3 km north: a shot laid on its near edge
    // meets it; a shot 5 degrees off still does (its breadth allows some
    // 7.6 degrees); one 20 degrees off does not. A base around the gun is
    // met at once.
    const Case cases[] = {
        { "laid on the edge", RVector3(0, 0, 3000), 0.0f, true },
        { "a little off", RVector3(0, 0, 3000), 5.0f * c_fDeg, true },
        { "well off", RVector3(0, 0, 3000), 20.0f * c_fDeg, false },
        { "around the gun", RVector3(100, 0, 100), 1.0f, true },
    };
    for (const Case& c : cases) {
        SBase* base = new SBase();
        base->m_pObject = new SObjectBase(1e6f, 400.0f);
        base->m_pObject->SetLocalPosition(c.at);
        m_world->AddBase(base);
        float train, elevation, time;
        ASSERT_TRUE(
            SolveBallisticIntercept(2600.0f, 0.0f, 0.0f, 0.0f, 0.0f, 500.0f, &train, &elevation, &time));
        const std::vector<SHitEntry> list
            = Walk(BuildHitList(0.035f, RVector3(0, 0, 0), c.heading, elevation, 500.0f, gun, 1e10f));
        ASSERT_EQ(list.size(), c.hit ? 2u : 1u) << c.what;
        if (c.hit) {
            EXPECT_EQ(list[0].m_pObject, base->m_pObject) << c.what;
        }
        m_world->RemoveBase(base);
        delete base;
    }
}

TEST_F(HitListTest, ContactSnapshotSeenFromTheObserver)
{
    // An escort heading east at 4 m/s sees a friend of its convoy 5 km off
    // at bearing atan(3/4), making 6 m/s to the north with its radar on.
    SUnitGroup* convoy = new SUnitGroup(0, "convoy", 1, 1, true);
    m_world->AddGroup(convoy);
    SUnit* escort = Place(UNIT_CAT_SHIP, 1, RVector3(0, 0, 0));
    convoy->AddUnit(escort, false);
    escort->GetPhysicsObject()->SetOrientation(RVector3(0.0f, 1.5707963f, 0.0f));
    escort->GetPhysicsObject()->SetVelocity(RVector3(4, 0, 0));
    SUnit* friendShip = Place(UNIT_CAT_SHIP, 2, RVector3(3000, 0, 4000));
    friendShip->m_uType = 0x401001;
    friendShip->GetPhysicsObject()->SetVelocity(RVector3(0, 0, 6));
    SSensorRadar* radar = new SSensorRadar(friendShip);
    friendShip->AddSystem(radar);
    convoy->GetPlot()->Update(0.0f);
    SContact* contact = convoy->GetPlot()->FindContactForUnit(friendShip);
    ASSERT_NE(contact, nullptr);

    const ContactSnapshot s(contact, escort, 7);
    EXPECT_EQ(s.m_nTag, 7);
    EXPECT_EQ(s.m_nType, 0x401001);
    EXPECT_NEAR(s.m_dRange, 5000.0, 1.0);
    EXPECT_NEAR(s.m_dBearing, std::atan2(3.0, 4.0), 1e-3);
    EXPECT_NEAR(s.m_fRelativeBearing, std::atan2(3.0f, 4.0f) - 1.5707963f + 6.2831853f, 1e-3f);
    EXPECT_NEAR(s.m_fElevation, 0.0f, 1e-3f);
    EXPECT_NEAR(s.m_fCourse, 0.0f, 1e-3f);
    EXPECT_NEAR(s.m_fSpeed, 6.0f, 1e-3f);
    EXPECT_FLOAT_EQ(s.m_fRadarRange, std::max(radar->GetChannelRange(0), radar->GetChannelRange(1)));
    EXPECT_NEAR(s.m_fObserverSpeed, 4.0f, 1e-4f);

    // Switched off, the radar gives nothing away.
    radar->ClearFlags(SYSTEM_FLAG_ON);
    EXPECT_EQ(ContactSnapshot(contact, escort, 7).m_fRadarRange, 0.0f);
}
