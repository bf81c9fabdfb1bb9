#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "systems/SIntercept.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "world/SContact.h"
#include "world/SGeoPosition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

const float c_fDeg = 3.14159265f / 180.0f;
const float c_fInf = std::numeric_limits<float>::infinity();

// One pursuing unit at the world origin, the contact's estimate placed by
// bearing and range from it.
class SUnitInterceptTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_unit = MakeTestUnit(UNIT_CAT_AIRCRAFT, 1, "pursuer");
        m_body = m_unit->GetPhysicsObject();
    }
    void TearDown() override
    {
        m_contact.reset();
        delete m_unit;
        WorldFixture::TearDown();
    }

    // The pursuer at height h on heading hdg (degrees) at speed v.
    void Place(float h, float hdgDeg, float v)
    {
        m_body->SetLocalPosition(RVector3(0.0f, h, 0.0f));
        m_body->SetOrientation(RVector3(0.0f, hdgDeg * c_fDeg, 0.0f));
        RVector3 fwd;
        m_body->GetForwardVector(fwd, false);
        m_body->SetVelocity(fwd * v);
    }

    // A contact at bearing b (degrees) and range r, height hgt, on course c
    // (degrees) at speed s. With bKnown every estimate is long tracked and
    // certain (level 3); without it nothing is known (level 0).
    SContact* Contact(float bDeg, float r, float hgt, float cDeg, float s, bool bKnown = true)
    {
        m_contact = std::make_unique<SContact>(nullptr, nullptr);
        SContact* c = m_contact.get();
        c->m_estimate.SetLocal(r * std::sin(bDeg * c_fDeg), hgt, r * std::cos(bDeg * c_fDeg));
        c->m_fCourse = cDeg * c_fDeg;
        c->m_fSpeed = s;
        if (bKnown) {
            c->m_uFlags = CONTACT_RANGE | CONTACT_BEARING | CONTACT_HEIGHT | CONTACT_COURSE | CONTACT_SPEED;
            c->m_fCreated = -700.0f;
            c->m_fRangeConfidence = c->m_fBearingConfidence = c->m_fHeightConfidence = 1.0f;
            c->m_fCourseConfidence = c->m_fSpeedConfidence = 1.0f;
        }
        return c;
    }

    SManeuver* AddControls(float yawRate, float pitchRate)
    {
        SManeuver* m = new SManFlightModel(m_unit);
        m->m_aControlRate[0] = yawRate;
        m->m_aControlRate[1] = pitchRate;
        m->m_aControlRate[2] = 1.0f;
        m_unit->AddSystem(m);
        return m;
    }

    SUnit* m_unit = nullptr;
    SObject* m_body = nullptr;
    std::unique_ptr<SContact> m_contact;
};

} // namespace

TEST(SInterceptTest, LeadAngleAndInterceptPoint)
{
    float lead = -1.0f, ratio = -1.0f;
    // A stationary target: no lead, the run is the distance.
    EXPECT_TRUE(SolveLeadAngle(&lead, 20.0f, 0.0f, 0.0f, 0.5f, &ratio));
    EXPECT_FLOAT_EQ(lead, 0.0f);
    EXPECT_NEAR(ratio, 1.0f, 1e-6f);
    // Crossing at right angles at half the pursuer's speed: asin 0.5.
    EXPECT_TRUE(SolveLeadAngle(&lead, 20.0f, 10.0f, 90.0f * c_fDeg, 0.0f, &ratio));
    EXPECT_NEAR(lead, 30.0f * c_fDeg, 1e-6f);
    // As fast as the pursuer: no meeting, the lead is course minus bearing.
    EXPECT_FALSE(SolveLeadAngle(&lead, 10.0f, 10.0f, 90.0f * c_fDeg, 0.0f, &ratio));
    EXPECT_FLOAT_EQ(lead, 90.0f * c_fDeg);
    EXPECT_EQ(ratio, c_fInf);
    EXPECT_FALSE(SolveLeadAngle(&lead, 0.0f, 1.0f, 0.0f, 0.0f, nullptr));
    // Along the line of sight: straight away (course = bearing) the run is
    // a / (a - b) of the range, a slower pursuer never gets there, a target
    // at rest is run down over the range itself; straight on, a / (a + b).
    struct Line
    {
        float a, b, course, bearing;
        bool solved;
        float ratio;
    };
    for (const Line& l : { Line { 20.0f, 10.0f, 0.3f, 0.3f, true, 2.0f },
             Line { 10.0f, 20.0f, 0.3f, 0.3f, false, c_fInf }, Line { 20.0f, 0.0f, 1.0f, 1.0f, true, 1.0f },
             Line { 20.0f, 10.0f, 3.4415927f, 0.3f, true, 20.0f / 30.0f } }) {
        lead = ratio = -1.0f;
        EXPECT_EQ(SolveLeadAngle(&lead, l.a, l.b, l.course, l.bearing, &ratio), l.solved)
            << l.a << " " << l.b;
        EXPECT_NEAR(lead, l.solved ? 0.0f : l.course - l.bearing, 1e-5f);
        if (l.solved)
            EXPECT_NEAR(ratio, l.ratio, 1e-4f) << l.a << " " << l.b;
        else
            EXPECT_EQ(ratio, c_fInf);
    }

    RVector3 aim;
    // A receding target slower than the pursuer.
    ASSERT_TRUE(SolveInterceptPoint(RVector3(0, 0, 100), RVector3(0, 0, 5), 100.0f, 5.0f, 15.0f, aim));
    EXPECT_NEAR(aim.z, 100.0f * 15.0f / 10.0f, 1e-3f);
    EXPECT_TRUE(SolveInterceptPoint(RVector3(3, 0, 4), RVector3(), 5.0f, 0.0f, 1.0f, aim));
    EXPECT_EQ(aim, RVector3(3, 0, 4));
    EXPECT_FALSE(SolveInterceptPoint(RVector3(0, 0, 100), RVector3(0, 0, 20), 100.0f, 20.0f, 10.0f, aim));
    // A target coming straight on is met where the two runs add up to the
    // distance, in front of the pursuer, also when the target is faster.
    struct HeadOn
    {
        float target, pursuer, meet;
    };
    for (const HeadOn& h : { HeadOn { 5.0f, 15.0f, 75.0f }, HeadOn { 20.0f, 5.0f, 20.0f } }) {
        ASSERT_TRUE(SolveInterceptPoint(
            RVector3(0, 0, 100), RVector3(0, 0, -h.target), 100.0f, h.target, h.pursuer, aim));
        EXPECT_NEAR(aim.z, h.meet, 1e-3f) << h.target;
        EXPECT_NEAR(aim.x, 0.0f, 1e-6f);
    }
    // Crossing: pursuer and target reach the point at the same moment.
    ASSERT_TRUE(SolveInterceptPoint(RVector3(0, 0, 1000), RVector3(10, 0, 0), 1000.0f, 10.0f, 20.0f, aim));
    EXPECT_NEAR(aim.Length() / 20.0f, (aim - RVector3(0, 0, 1000)).Length() / 10.0f, 1e-3f);
    EXPECT_NEAR(aim.z, 1000.0f, 1e-2f);
    EXPECT_FALSE(SolveInterceptPoint(RVector3(0, 0, 100), RVector3(), 100.0f, 0.0f, 0.0f, aim));
}

// The worked solutions of each contact form: course and time to act.
TEST_F(SUnitInterceptTest, ContactSolutionsGiveCourseAndTime)
{
    float course = 0, time = 0, pitch = 0;

    Place(500.0f, 30.0f, 100.0f);
    EXPECT_EQ(m_unit->SolveIntercept(Contact(30, 5000, 0, 90, 10), &course, &time), 3);
    EXPECT_NEAR(course / c_fDeg, 34.968f, 0.001f);
    EXPECT_NEAR(time, 42.739f, 0.001f);

    Place(50.0f, 30.0f, 80.0f);
    EXPECT_EQ(
        m_unit->SolveInterceptWithDelay(Contact(30, 5000, 0, 90, 10), 500.0f, 30.0f, &course, &time), 3);
    EXPECT_NEAR(course / c_fDeg, 37.172f, 0.001f);
    EXPECT_NEAR(time, 58.484f, 0.001f);

    Place(500.0f, 30.0f, 150.0f);
    EXPECT_EQ(
        m_unit->SolveInterceptWithPitch(Contact(30, 5000, 1500, 90, 10), 150.0f, &course, &pitch, &time), 3);
    EXPECT_NEAR(course / c_fDeg, 33.371f, 0.001f);
    EXPECT_NEAR(pitch, -0.19053f, 1e-5f);
    EXPECT_NEAR(time, 35.204f, 0.001f);

    Place(0.0f, 20.0f, 6.0f);
    m_body->SetBoundingBox(-5, -3, -40, 5, 5, 40);
    EXPECT_EQ(m_unit->SolveInterceptAtSpeed(Contact(30, 1000, -60, 90, 5), 0.0f, 12.0f, &course, &time), 3);
    EXPECT_NEAR(course / c_fDeg, 54.345f, 0.001f);
    EXPECT_NEAR(time, 129.18f, 0.01f);
}

TEST_F(SUnitInterceptTest, LevelZeroIsSolvedAsMinusOneAndFailuresSayWhy)
{
    float course = 0, time = 0;
    Place(500.0f, 30.0f, 100.0f);
    EXPECT_EQ(m_unit->SolveIntercept(Contact(30, 5000, 0, 90, 10, false), &course, &time), -1);
    EXPECT_NEAR(course / c_fDeg, 34.968f, 0.001f);

    // At or below the surface a bombing run has nothing to release from.
    for (float h : { 0.0f, -10.0f }) {
        Place(h, 30.0f, 100.0f);
        course = time = 123.0f;
        EXPECT_EQ(m_unit->SolveIntercept(Contact(30, 5000, 0, 90, 10), &course, &time), 0);
        EXPECT_EQ(course, 123.0f);
        EXPECT_EQ(time, 123.0f);
    }
    // A target too fast to catch: its course and an unreachable time.
    Place(500.0f, 30.0f, 10.0f);
    EXPECT_EQ(m_unit->SolveIntercept(Contact(30, 5000, 0, 90, 40), &course, &time), 0);
    EXPECT_NEAR(course, 90.0f * c_fDeg, 1e-6f);
    EXPECT_EQ(time, c_fInf);
    // A weapon that does not run never reaches.
    Place(50.0f, 30.0f, 80.0f);
    EXPECT_EQ(m_unit->SolveInterceptWithDelay(Contact(30, 5000, 0, 90, 10), 500.0f, 0.0f, &course, &time), 0);
    EXPECT_EQ(time, c_fInf);
    // A target dead astern is reported with a negative time.
    Place(0.0f, 0.0f, 6.0f);
    EXPECT_EQ(m_unit->SolveInterceptAtSpeed(Contact(180, 1000, 0, 180, 1), 3.0f, 12.0f, &course, &time), 3);
    EXPECT_LT(time, 0.0f);
}

TEST_F(SUnitInterceptTest, DiveBombingPlansTheTurnThenThePullOut)
{
    float course = 0, angle = 0, time = 0;
    AddControls(0.2f, 0.3f);
    // First find the course, then fly it: lined up, the time to push over is
    // finite; 0.2 rad off it is not yet due.
    Place(3000.0f, 0.0f, 100.0f);
    angle = 60.0f * c_fDeg;
    m_unit->SolveInterceptWithTurn(Contact(10, 10000, 0, 90, 10), true, 600.0f, &course, &angle, &time);
    Place(3000.0f, course / c_fDeg, 100.0f);
    angle = 60.0f * c_fDeg;
    EXPECT_EQ(
        m_unit->SolveInterceptWithTurn(Contact(10, 10000, 0, 90, 10), true, 600.0f, &course, &angle, &time),
        3);
    EXPECT_TRUE(std::isfinite(time));
    EXPECT_GT(time, -5.0f);
    Place(3000.0f, course / c_fDeg + 11.5f, 100.0f);
    EXPECT_EQ(
        m_unit->SolveInterceptWithTurn(Contact(10, 10000, 0, 90, 10), true, 600.0f, &course, &angle, &time),
        3);
    EXPECT_EQ(time, c_fInf);

    // Too low to dive at all before the release altitude.
    Place(700.0f, 15.0f, 100.0f);
    EXPECT_EQ(
        m_unit->SolveInterceptWithTurn(Contact(10, 10000, 0, 90, 10), true, 600.0f, &course, &angle, &time),
        0);
    EXPECT_NEAR(course, 15.0f * c_fDeg, 1e-5f);
    EXPECT_EQ(time, c_fInf);

    // A bearing just west of north with the lead carrying the course past a
    // full turn comes back just east of north in both modes.
    Place(3000.0f, 5.6f, 100.0f);
    angle = 60.0f * c_fDeg;
    EXPECT_NE(m_unit->SolveInterceptWithTurn(
                  Contact(-0.1f, 10000, 0, 90, 10), true, 600.0f, &course, &angle, &time),
        0);
    EXPECT_GT(course, 0.0f);
    EXPECT_LT(course, 0.2f);
    angle = 0.0f;
    EXPECT_EQ(m_unit->SolveInterceptWithTurn(
                  Contact(-0.1f, 3000, 0, 90, 10), false, 600.0f, &course, &angle, &time),
        3);
    EXPECT_GT(course, 0.0f);
    EXPECT_LT(course, 0.2f);
    // The release pitch is a dive, and the bomb is let go before the target.
    EXPECT_GT(angle, 0.0f);
    EXPECT_LT(angle, 3.14159f / 2.0f);
    EXPECT_GT(time, 0.0f);
}

TEST_F(SUnitInterceptTest, ADiveWithoutControlRatesHasNoPlan)
{
    float course = 0, angle = 60.0f * c_fDeg, time = 0;
    Place(3000.0f, 15.0f, 100.0f);
    // No manoeuvre system at all, then one that cannot pitch.
    EXPECT_EQ(
        m_unit->SolveInterceptWithTurn(Contact(10, 10000, 0, 90, 10), true, 600.0f, &course, &angle, &time),
        0);
    EXPECT_NEAR(course, 15.0f * c_fDeg, 1e-5f);
    EXPECT_EQ(time, c_fInf);
    AddControls(0.2f, 0.0f);
    time = 0.0f;
    EXPECT_EQ(
        m_unit->SolveInterceptWithTurn(Contact(10, 10000, 0, 90, 10), true, 600.0f, &course, &angle, &time),
        0);
    EXPECT_EQ(time, c_fInf);
    // A dive whose lead fails reports the bearing and no solution.
    angle = 0.0f;
    EXPECT_EQ(
        m_unit->SolveInterceptWithTurn(Contact(10, 3000, 0, 90, 500), false, 600.0f, &course, &angle, &time),
        0);
    EXPECT_NEAR(course, 10.0f * c_fDeg, 1e-5f);
}

// Station keeping on a point 1000 m east and 2000 m north moving east at
// 5 m/s, from a unit heading north at 10 m/s.
TEST_F(SUnitInterceptTest, StationKeepingSetsHeadingHeightAndThrottle)
{
    m_unit->m_fMaxSpeed = 20.0f;
    SPropulsion* prop = new SPropulsion(1, m_unit, 1);
    m_unit->AddSystem(prop);
    struct Case
    {
        float east, north, speed;
        float wantSpeed;
    };
    const Case cases[] = {
        { 1000, 2000, 5, 10.1f },
        { 100, 200, 5, 7.5f },
        { 10, 20, 5, 5.0f },
        { 30, 40, 1, 0.0f },
    };
    for (const Case& c : cases) {
        Place(-20.0f, 0.0f, 10.0f);
        float throttle = -2, heading = -2, height = -2;
        ASSERT_TRUE(m_unit->SolveIntercept3D(
            RVector3(c.east, -20.0f, c.north), RVector3(c.speed, 0, 0), &throttle, &heading, &height))
            << c.east;
        EXPECT_NEAR(throttle, c.wantSpeed / 20.0f, 1e-5f) << c.east;
        EXPECT_NEAR(height, -20.0f, 1e-3f) << c.east;
        if (c.east == 1000) {
            EXPECT_NEAR(heading / c_fDeg, 53.130f, 0.001f);
        }
    }

    // A target that runs away faster than the unit can go.
    m_unit->m_fMaxSpeed = 20.0f;
    float throttle = -2, heading = -2, height = -2;
    Place(0.0f, 0.0f, 10.0f);
    EXPECT_FALSE(
        m_unit->SolveIntercept3D(RVector3(0, 0, 500), RVector3(0, 0, 30), &throttle, &heading, &height));
    Place(0.0f, 0.0f, 25.0f);
    EXPECT_FALSE(
        m_unit->SolveIntercept3D(RVector3(0, 0, 500), RVector3(0, 0, 30), &throttle, &heading, &height));
    EXPECT_EQ(throttle, -2.0f);
    EXPECT_EQ(heading, -2.0f);
    EXPECT_EQ(height, -2.0f);
}
