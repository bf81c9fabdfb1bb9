#include "NavigatorFixture.h"

#include "ai/AIMessages.h"
#include "ai/AIOrderFactory.h"
#include "ai/AIPilot.h"
#include "systems/SManeuver.h"
#include "systems/SWeapon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

using kvtest::c_fDegree;

// A weapon of the aircraft that notes what the pilot makes it do.
class NotingWeapon : public SWeapon, public AIDepthChargeWeapon
{
public:
    NotingWeapon(uint32_t type, SUnit* unit, int loaded, int ready)
        : SWeapon(type, unit)
        , m_loaded(loaded)
        , m_ready(ready)
    {
    }
    int CountLoadedRounds(uint32_t) override { return m_loaded; }
    bool CanFire(int count) override { return count == -1 ? m_ready >= 1 : count <= m_ready; }
    void FireSalvo(int count, float interval) override { m_salvos.push_back({ count, interval }); }
    void SetDepthSetting(float depth, float) override { m_depth = depth; }

    struct Salvo
    {
        int count;
        float interval;
    };
    int m_loaded;
    int m_ready;
    float m_depth = 0.0f;
    std::vector<Salvo> m_salvos;
};

class PilotTest : public kvtest::NavigatorFixture
{
protected:
    void SetUp() override
    {
        NavigatorFixture::SetUp();
        m_pilot = new AIPilot();
        Crew(m_pilot);
        m_unit->m_uCategory = UNIT_CAT_AIRCRAFT;
        Fly(0.0f, 1000.0f, 0.0f, 0.0f, 100.0f);
    }
    // The aircraft at x east, z north and a height, on a heading and speed,
    // pitched down by pitch (degrees).
    void Fly(float x, float y, float z, float headingDeg, float speed, float pitchDeg = 0.0f)
    {
        SObject* b = m_unit->GetPhysicsObject();
        b->SetLocalPosition(RVector3(x, y, z));
        // The body's angles are not heading and pitch: a few corrections put
        // the nose where it is asked.
        float angle = pitchDeg * c_fDegree;
        for (int i = 0; i < 4; ++i) {
            b->SetOrientation(RVector3(angle, headingDeg * c_fDegree, 0.0f));
            angle += pitchDeg * c_fDegree - b->GetPitch(false);
        }
        RVector3 forward;
        b->GetForwardVector(forward, false);
        b->SetVelocity(forward * speed);
        // Up to date now: the body is not run on to the present first.
        b->SetLastUpdate(m_world->GetTime());
    }
    // A contact on a unit of the other side, well known at x, z.
    SContact* Target(float x, float z, float courseDeg = 0.0f, float speed = 0.0f)
    {
        SUnit* boat = Ship(20, x, z, courseDeg, speed, 2);
        SContact* c = m_unit->m_pPlot->AddContact(boat);
        c->m_estimate = At(x, z);
        c->m_estimate.SetHeight(0.0f);
        c->m_fCourse = courseDeg * c_fDegree;
        c->m_fSpeed = speed;
        c->m_uFlags = CONTACT_RANGE | CONTACT_BEARING | CONTACT_HEIGHT | CONTACT_COURSE | CONTACT_SPEED;
        c->m_fCreated = -700.0f;
        c->m_fRangeConfidence = c->m_fBearingConfidence = c->m_fHeightConfidence = 1.0f;
        c->m_fCourseConfidence = c->m_fSpeedConfidence = 1.0f;
        return c;
    }
    NotingWeapon* Arm(uint32_t type, int loaded, int ready)
    {
        NotingWeapon* w = new NotingWeapon(type, m_unit, loaded, ready);
        m_unit->AddSystem(w);
        return w;
    }
    size_t Count(uint32_t id) const
    {
        return (size_t)std::count_if(m_captain.m_messages.begin(), m_captain.m_messages.end(),
            [id](const kvtest::NotedMessage& m) { return m.id == id; });
    }
    // Lets the world clock run on so the pilot's timers fall due.
    void Later(double seconds) { m_world->SetNow(m_world->GetTime() + seconds); }

    AIPilot* m_pilot = nullptr;
};

} // namespace

// The telegraph the ordered throttle is shown as; 0.925 as a 32-bit float
// lies just above the top threshold.
TEST_F(PilotTest, TelegraphFromThrottle)
{
    struct Case
    {
        float throttle;
        int32_t telegraph;
    } cases[] = {
        { 1.0f, 5 },
        { 0.93f, 5 },
        { 0.925f, 5 },
        { 0.9249f, 4 },
        { 0.86f, 4 },
        { 0.85f, 3 },
        { 0.76f, 3 },
        { 0.75f, 2 },
        { 0.66f, 2 },
        { 0.65f, 1 },
        { 0.31f, 1 },
        { 0.3f, 0 },
        { 0.0f, 0 },
        { -0.5f, 0 },
    };
    for (const Case& c : cases) {
        m_pilot->m_fOrderedThrottle = c.throttle;
        EXPECT_EQ(c.telegraph, m_pilot->GetTelegraph()) << c.throttle;
        EXPECT_EQ(c.telegraph, AIPilot::ThrottleToTelegraph(c.throttle)) << c.throttle;
    }
}

// Altitude orders: the kinds, heights of 0 or less ignored, the unit's
// height hold set, and the report when within 50 m of the order.
TEST_F(PilotTest, AltitudeOrdersAndTheirReport)
{
    AIPilot lone;
    EXPECT_FLOAT_EQ(100.0f, lone.GetOrderedAltitude());
    EXPECT_EQ(PILOT_BOMB_HIGH, lone.GetPilotFlags());

    struct Case
    {
        AIAltitudeOrderRecord record;
        bool accepted;
        float altitude;
    } cases[] = {
        { { 0, 0.0f, 3 }, true, 3500.0f },
        { { 0, 0.0f, 4 }, true, 75.0f },
        { { 0, 620.0f, 5 }, true, 620.0f },
        { { 0, 0.0f, 5 }, true, 620.0f },
        { { 0, -40.0f, 5 }, true, 620.0f },
        { { 0, 99.0f, 2 }, false, 620.0f },
    };
    for (const Case& c : cases) {
        // The order itself travels with the message.
        AIOrder order;
        order.m_eOrder = AI_ORDER_ALTITUDE;
        order.SetFloat1(c.record.fAltitude);
        order.m_nValue2 = c.record.nKind;
        m_pilot->OnMessage(0, AIMSG_DEPTH_ALTITUDE, (intptr_t)&order);
        EXPECT_FLOAT_EQ(c.altitude, m_pilot->GetOrderedAltitude()) << c.record.nKind;
        EXPECT_FLOAT_EQ(c.altitude, m_unit->GetPhysicsObject()->m_fHeldDepth) << c.record.nKind;
        EXPECT_EQ(c.accepted, m_pilot->OnAltitudeOrder(&c.record)) << c.record.nKind;
    }
    EXPECT_FALSE(m_pilot->OnAltitudeOrder(nullptr));

    struct Step
    {
        float height;
        bool reported;
    } steps[] = { { 30.0f, false }, { 130.0f, false }, { 31.0f, true }, { 129.0f, true } };
    for (const Step& s : steps) {
        m_pilot->SetAltitude(80.0f);
        m_ai->m_messages.clear();
        Fly(0.0f, s.height, 0.0f, 0.0f, 100.0f);
        m_pilot->Update(0.1f);
        ASSERT_EQ(s.reported, m_ai->Has(AIMSG_NAV_REPORT)) << s.height;
        if (s.reported) {
            EXPECT_EQ(80, m_ai->m_messages.back().param);
            EXPECT_FALSE(m_pilot->GetMode() & NAV_DEPTH_CHANGE);
        }
    }
}

// The attack style: the high and low bombing bits break off station keeping
// and the turn; clearing a bit leaves the others.
TEST_F(PilotTest, PilotFlags)
{
    m_pilot->m_uOfficerFlags |= NAV_STATION | NAV_TURNING | NAV_MOVING;
    m_pilot->SetPilotFlags(PILOT_KAMIKAZE | PILOT_BOMB_DC, true);
    EXPECT_EQ(PILOT_BOMB_HIGH | PILOT_KAMIKAZE | PILOT_BOMB_DC, m_pilot->GetPilotFlags());
    EXPECT_EQ(NAV_STATION | NAV_TURNING | NAV_MOVING, m_pilot->GetMode() & 0x7u);
    m_pilot->SetPilotFlags(PILOT_BOMB_LOW, true);
    EXPECT_EQ(NAV_MOVING, m_pilot->GetMode() & 0x7u);
    m_pilot->SetPilotFlags(PILOT_BOMB_HIGH | PILOT_KAMIKAZE, false);
    EXPECT_EQ(PILOT_BOMB_LOW | PILOT_BOMB_DC, m_pilot->GetPilotFlags());
}

// Way points: the heading toward the point, arrival reported inside the
// arrival radius.
TEST_F(PilotTest, FliesToAWayPoint)
{
    ASSERT_TRUE(m_pilot->MoveTo(At(3000.0f, 3000.0f), 4, 1.0e4f, false));
    m_pilot->Update(0.1f);
    EXPECT_NEAR(45.0f * c_fDegree, m_pilot->GetOrderedHeading(), 0.01f);
    EXPECT_FALSE(m_ai->Has(AIMSG_WAYPOINT_REACHED));
    Fly(2950.0f, 1000.0f, 2950.0f, 45.0f, 100.0f);
    m_pilot->Update(0.1f);
    EXPECT_TRUE(m_ai->Has(AIMSG_WAYPOINT_REACHED));
    EXPECT_FALSE(m_pilot->GetMode() & NAV_MOVING);
}

// Station keeping on a guide: the intercept sets course, throttle (never
// below the slowest safe flying throttle) and altitude; on station inside
// 10 m, off again only beyond 30 m; arrival reported once.
TEST_F(PilotTest, StationKeepingWithHysteresis)
{
    // The guide flies level at 800 m, on the contact's truth.
    SUnit* guide = Ship(7, 0.0f, 0.0f, 0.0f, 0.0f);
    Place(guide, 0.0f, 800.0f, 0.0f, 0.0f, 0.0f);
    SContact* c = m_unit->m_pPlot->AddContact(guide);
    c->m_estimate = At(0.0f, 0.0f);
    c->m_estimate.SetHeight(800.0f);
    c->m_uFlags = CONTACT_RANGE | CONTACT_BEARING | CONTACT_HEIGHT | CONTACT_COURSE | CONTACT_SPEED;
    c->m_fCreated = -700.0f;
    c->m_fRangeConfidence = c->m_fBearingConfidence = c->m_fHeightConfidence = 1.0f;
    c->m_fCourseConfidence = c->m_fSpeedConfidence = 1.0f;
    // Station 200 m dead astern of the guide.
    AIUnitStationRecord record = { 7, 200, 180.0f * c_fDegree };
    m_pilot->OnMessage(0, AIMSG_KEEP_STATION, (intptr_t)&record);
    ASSERT_TRUE(m_pilot->GetMode() & NAV_STATION);

    struct Step
    {
        float offset; // metres south of the station point
        bool onStation;
    } steps[] = {
        { 20.0f, false },
        { 9.0f, true },
        { 25.0f, true },
        { 31.0f, false },
        { 20.0f, false },
        { 5.0f, true },
    };
    for (const Step& s : steps) {
        // Held still: a free body runs on with the clock.
        Fly(0.0f, 800.0f, -200.0f - s.offset, 0.0f, 0.0f);
        Later(1.5);
        m_pilot->Update(0.1f);
        EXPECT_EQ(s.onStation, (m_pilot->GetMode() & NAV_ON_STATION) != 0) << s.offset;
    }
    EXPECT_EQ(1u, Count(AIMSG_STEP_206));
    EXPECT_NEAR(0.0f, AIObject::WrapPi(m_pilot->GetOrderedHeading()), 0.05f);
    EXPECT_NEAR(800.0f, m_pilot->GetOrderedAltitude(), 1.0f);
    EXPECT_GE(m_pilot->GetOrderedThrottle(), m_unit->GetMinFlightThrottle());
}

// A level run releases when the intercept is nearer than the release lead
// (1 s when none) plus the 0.4 s margin; bombs go as one salvo of the
// bay's count, depth charges with the pilot's bit, set to 8 m.
TEST_F(PilotTest, LevelBombingReleaseMoment)
{
    struct Case
    {
        bool charges;
        float timeToTarget;
        bool released;
    } cases[] = {
        { false, 1.3f, true },
        { false, 1.5f, false },
        { true, 1.3f, true },
    };
    NotingWeapon* bombs = Arm(PILOT_WEAPON_BOMBS, 4, 4);
    NotingWeapon* charges = Arm(PILOT_WEAPON_DEPTH_CHARGES, 2, 2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.timeToTarget);
        m_captain.m_messages.clear();
        bombs->m_salvos.clear();
        charges->m_salvos.clear();
        m_pilot->SetPilotFlags(PILOT_BOMB_DC, k.charges);
        // The intercept counts to the release: the run to the target less
        // the bomb's fall from 5 m.
        Later(1.5);
        Fly(0.0f, 5.0f, 0.0f, 0.0f, 100.0f);
        const float fall = std::sqrt(2.0f * 5.0f / 9.81f);
        SContact* target = Target(0.0f, 100.0f * (k.timeToTarget + fall));
        m_pilot->StartAttack(target, NAV_ATTACK_LEVEL, true);
        m_pilot->m_fReleaseLead = 0.0f;
        m_pilot->m_AttackTimer.Set(-1.0f);
        m_pilot->Update(0.1f);
        EXPECT_EQ(k.released ? 1u : 0u, Count(AIMSG_AIR_4096));
        EXPECT_EQ(!k.released, (m_pilot->GetMode() & NAV_ATTACK_LEVEL) != 0);
        if (k.released && !k.charges) {
            ASSERT_EQ(1u, bombs->m_salvos.size());
            EXPECT_EQ(4, bombs->m_salvos[0].count);
            EXPECT_FLOAT_EQ(0.5f, bombs->m_salvos[0].interval);
            EXPECT_TRUE(charges->m_salvos.empty());
        } else if (k.released) {
            ASSERT_EQ(1u, charges->m_salvos.size());
            EXPECT_EQ(-1, charges->m_salvos[0].count);
            EXPECT_FLOAT_EQ(0.5f, charges->m_salvos[0].interval);
            EXPECT_FLOAT_EQ(8.0f, charges->m_depth);
            EXPECT_TRUE(bombs->m_salvos.empty());
        } else {
            EXPECT_TRUE(bombs->m_salvos.empty());
        }
    }
}

// The level-bombing order works out the release lead from what the aircraft
// carries: half the time the bay or the rack takes to empty.
TEST_F(PilotTest, LevelBombingOrderGivesTheReleaseLead)
{
    NotingWeapon* charges = Arm(PILOT_WEAPON_DEPTH_CHARGES, 6, 6);
    charges->m_fFiringRate = 2.0f;
    Arm(PILOT_WEAPON_BOMBS, 8, 8);
    SContact* target = Target(0.0f, 5000.0f);
    m_pilot->OnMessage(0, AIMSG_ATTACK_1000, (intptr_t)target);
    EXPECT_FLOAT_EQ(8 * 0.5f * 0.5f, m_pilot->m_fReleaseLead);
    EXPECT_TRUE(m_pilot->GetMode() & NAV_ATTACK_LEVEL);
    m_pilot->SetPilotFlags(PILOT_BOMB_DC, true);
    m_pilot->OnMessage(0, AIMSG_ATTACK_1000, (intptr_t)target);
    EXPECT_FLOAT_EQ(6 * 0.5f * 0.5f, m_pilot->m_fReleaseLead);
    // Nothing aboard: no lead, and the run still starts.
    charges->m_loaded = 0;
    m_pilot->OnMessage(0, AIMSG_ATTACK_1000, (intptr_t)target);
    EXPECT_FLOAT_EQ(0.0f, m_pilot->m_fReleaseLead);
}

// Strafing: guns open fire inside 2 km once, and cease when the target is
// passed.
TEST_F(PilotTest, StrafingRun)
{
    NotingWeapon* guns = Arm(PILOT_WEAPON_GUNS, 100, 2);
    SContact* target = Target(0.0f, 3000.0f);
    Fly(0.0f, 100.0f, 0.0f, 0.0f, 100.0f);
    m_pilot->OnMessage(0, AIMSG_ATTACK_4000, (intptr_t)target);
    Later(1.5);
    m_pilot->Update(0.1f);
    EXPECT_FALSE(guns->GetFlags() & WEAPON_FLAG_CONTINUOUS);
    EXPECT_EQ(0u, Count(AIMSG_AIR_4098));
    for (int i = 0; i < 2; ++i) {
        Fly(0.0f, 100.0f, 1500.0f, 0.0f, 100.0f);
        Later(1.5);
        m_pilot->Update(0.1f);
    }
    EXPECT_TRUE(guns->GetFlags() & WEAPON_FLAG_CONTINUOUS);
    EXPECT_EQ(1u, Count(AIMSG_AIR_4098));
    EXPECT_TRUE(m_pilot->GetMode() & NAV_WEAPONS_ENGAGED);
    Fly(0.0f, 100.0f, 3300.0f, 0.0f, 100.0f);
    Later(1.5);
    m_pilot->Update(0.1f);
    EXPECT_FALSE(guns->GetFlags() & WEAPON_FLAG_CONTINUOUS);
    EXPECT_FALSE(m_pilot->GetMode() & (NAV_WEAPONS_ENGAGED | NAV_ATTACK_KIND));
}

// The state block: the navigator's block and two more words; it round-trips
// byte for byte, and a short or damaged block is refused.
TEST_F(PilotTest, StateBlockRoundTrip)
{
    AIPilot fresh;
    int plainSize = 0, pilotSize = 0;
    AINavigator plain;
    Save(plain, &plainSize);
    m_pilot->SetAltitude(1234.5f);
    m_pilot->SetPilotFlags(PILOT_KAMIKAZE | PILOT_BOMB_DC, true);
    const Bytes bytes = Save(*m_pilot, &pilotSize);
    EXPECT_EQ(plainSize + 8, pilotSize);
    ASSERT_EQ((size_t)pilotSize, bytes.size());

    AIPilot copy;
    ASSERT_TRUE(Load(copy, bytes));
    EXPECT_FLOAT_EQ(1234.5f, copy.GetOrderedAltitude());
    EXPECT_EQ(PILOT_BOMB_HIGH | PILOT_KAMIKAZE | PILOT_BOMB_DC, copy.GetPilotFlags());
    EXPECT_EQ(bytes, Save(copy));

    Bytes shortBlock(bytes.begin(), bytes.end() - 2);
    EXPECT_FALSE(Load(fresh, shortBlock));
    Bytes badAltitude = bytes;
    const uint8_t nan[4] = { 0x7f, 0xc0, 0x00, 0x00 };
    std::copy(nan, nan + 4, badAltitude.end() - 8);
    EXPECT_FALSE(Load(fresh, badAltitude));
    EXPECT_FLOAT_EQ(100.0f, fresh.GetOrderedAltitude());
}

namespace {

// An aircraft flown without a flight model: each step it turns and pitches
// toward its holds at the controls' rates and runs on along its nose.
class DiveScene : public PilotTest
{
protected:
    void SetUp() override
    {
        PilotTest::SetUp();
        SManeuver* controls = new SManFlightModel(m_unit);
        controls->m_aControlRate[0] = c_fYawRate;
        controls->m_aControlRate[1] = c_fPitchRate;
        controls->m_aControlRate[2] = 1.0f;
        m_unit->AddSystem(controls);
    }
    static float Toward(float from, float to, float step)
    {
        const float d = AIObject::WrapPi(to - from);
        return from + std::max(-step, std::min(step, d));
    }
    // One AI step of 0.1 s: the aircraft flies, then the pilot decides.
    void Step()
    {
        const float dt = 0.1f;
        SObject* b = m_unit->GetPhysicsObject();
        const bool diving = (m_pilot->GetMode() & NAV_ATTACK_DIVE) != 0;
        m_heading = Toward(m_heading, b->m_fHeldHeading, c_fYawRate * dt);
        m_pitch = Toward(m_pitch, diving ? b->m_fHeldPitch : 0.0f, c_fPitchRate * dt);
        RVector3 p = b->GetLocalPosition();
        RVector3 forward;
        b->GetForwardVector(forward, false);
        p = p + forward * (c_fSpeed * dt);
        m_world->SetNow(m_world->GetTime() + dt);
        Fly(p.x, p.y, p.z, m_heading / c_fDegree, c_fSpeed, m_pitch / c_fDegree);
        m_pilot->Update(dt);
    }
    static constexpr float c_fYawRate = 0.2f;
    static constexpr float c_fPitchRate = 0.3f;
    static constexpr float c_fSpeed = 100.0f;
    float m_heading = 0.0f;
    float m_pitch = 0.0f;
};

} // namespace

// A dive bomber attacks a surfaced submarine: it turns onto the run, pushes
// over into a 60 degree dive when the approach runs out, reports it, and
// releases its bombs high above the boat; a kamikaze dives on to 5 m and
// releases nothing. Both report the release.
TEST_F(DiveScene, DiveBombingRunOnASurfacedSubmarine)
{
    struct Case
    {
        bool kamikaze;
    } cases[] = { { false }, { true } };
    NotingWeapon* bombs = Arm(PILOT_WEAPON_BOMBS, 2, 2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kamikaze);
        m_captain.m_messages.clear();
        bombs->m_salvos.clear();
        m_heading = m_pitch = 0.0f;
        Fly(0.0f, 3000.0f, 0.0f, 0.0f, c_fSpeed);
        m_pilot->SetPilotFlags(PILOT_KAMIKAZE, k.kamikaze);
        SContact* boat = Target(1700.0f, 9800.0f);
        m_pilot->OnMessage(0, AIMSG_ATTACK_400, (intptr_t)boat);
        ASSERT_TRUE(m_pilot->GetMode() & NAV_ATTACK_DIVE_APPROACH);

        float pushOverHeight = -1.0f, releaseHeight = 0.0f, pushOverPitch = 0.0f;
        bool released = false;
        for (int i = 0; i < 3000 && !released; ++i) {
            Step();
            const float h = m_unit->GetPhysicsObject()->GetLocalPosition().y;
            if (pushOverHeight < 0.0f && Count(AIMSG_AIR_4093) == 1) {
                pushOverHeight = h;
                EXPECT_TRUE(m_pilot->GetMode() & NAV_WEAPONS_ENGAGED);
            }
            if (pushOverHeight >= 0.0f && m_pitch > pushOverPitch)
                pushOverPitch = m_pitch;
            if (Count(AIMSG_AIR_4094) == 1) {
                released = true;
                releaseHeight = h;
            }
            // The test flyer has no sea to hit: a bomber must pull out above
            // it, a kamikaze only has to have let go on the way down.
            ASSERT_GT(h, k.kamikaze ? -50.0f : 0.0f) << "flew into the sea at step " << i;
        }
        ASSERT_GT(pushOverHeight, 0.0f);
        ASSERT_TRUE(released);
        EXPECT_GT(pushOverHeight, releaseHeight);
        EXPECT_NEAR(60.0f, pushOverPitch / c_fDegree, 5.0f);
        EXPECT_EQ(m_unit->GetID(), (int32_t)m_captain.m_messages.back().param);
        EXPECT_FALSE(m_pilot->GetMode() & NAV_ATTACK_KIND);
        if (k.kamikaze) {
            EXPECT_LT(releaseHeight, 100.0f);
            EXPECT_TRUE(bombs->m_salvos.empty());
        } else {
            EXPECT_GT(releaseHeight, 300.0f);
            ASSERT_EQ(1u, bombs->m_salvos.size());
            EXPECT_EQ(-1, bombs->m_salvos[0].count);
        }
        // The boat's plot watches every step only while the release is near.
        EXPECT_FALSE(boat->m_pPlot->GetFlags() & 4u);
    }
}

// A pilot saved while its run cannot be solved (an endless intercept time)
// reads back, still out of reach.
TEST_F(PilotTest, StateBlockWithAnInterceptOutOfReach)
{
    m_pilot->m_fInterceptTime = std::numeric_limits<float>::infinity();
    ASSERT_EQ(INT32_MAX, m_pilot->GetInterceptTime(0));
    const Bytes bytes = Save(*m_pilot);
    AIPilot copy;
    ASSERT_TRUE(Load(copy, bytes));
    EXPECT_EQ(INT32_MAX, copy.GetInterceptTime(0));
    EXPECT_EQ(bytes, Save(copy));
}
