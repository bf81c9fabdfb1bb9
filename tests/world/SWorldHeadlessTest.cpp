#include "support/TestWorld.h"
#include "support/WorldFixture.h"

#include "engine/PClock.h"
#include "systems/SManeuver.h"
#include "systems/SPropulsion.h"
#include "ui/IHandler.h"
#include "world/SEnviroMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const float c_fDeg = 3.14159265f / 180.0f;

// What the stations would see of the world events.
class EventLog : public IHandler
{
public:
    void DoMessage(intptr_t, int32_t id, intptr_t param, intptr_t) override
    {
        if (id != (int32_t)EVENT_WORLD_EVENT)
            return;
        const SWorldEvent* e = (const SWorldEvent*)param;
        records.push_back({ e->m_nKind, e->m_pSubject, e->m_pOther, e->m_fTime });
    }
    struct Record
    {
        uint32_t kind;
        SUnit* subject;
        void* other;
        float time;
    };
    std::vector<Record> records;
};

// A minute of a small sea: two ships on reciprocal courses that meet, a ship
// turning onto a new heading and a submarine diving while it turns, stepped
// headless in base steps with the collision pass and the event queue.
class SWorldHeadlessTest : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        // The bodies take random phases from the shared generator: start it
        // from its first draw, whatever ran before in this process.
        ResetRandom();
        WorldFixture::SetUp();
        m_enviro = new SEnviroMgr();
        g_pEnviroMgr = m_enviro;
        m_savedHandler = g_pTopHandler;
        g_pTopHandler = &m_log;
    }
    void TearDown() override
    {
        g_pTopHandler = m_savedHandler;
        WorldFixture::TearDown();
        delete m_enviro;
        ResetSideInfo();
    }

    // A surface ship under full physics, steering by its turn rate.
    SUnit* Ship(int id, float x, float z, float headingDeg, float speed)
    {
        SUnit* u = new SUnit(UNIT_CAT_SHIP, id, "ship", "ship");
        TestHull* hull = new TestHull(u, "hull");
        u->SetPhysicsObject(hull);
        u->SetSide(1);
        u->m_fMaxSpeed = 12.0f;
        u->m_fMaxYawRate = 0.1f;
        // Manned and stout enough that the collision dents it without sinking it.
        u->m_nCrewComplement = u->m_nCrew = 100;
        u->m_fDamageCapacity = 1000.0f;
        hull->SetMass(1.0e6f);
        hull->SetBoundingBox(-5, -3, -40, 5, 8, 40);
        hull->m_fForwardDrag = 5000.0f;
        hull->m_fLateralDrag = 50000.0f;
        u->SetFullPhysics(UNIT_CTRL_PHYSICS_FULL);
        Place(u, x, 0.0f, z, headingDeg, speed);
        SPropulsion* plant = new SPropulsion(1, u, 1);
        u->AddSystem(plant);
        plant->SetThrottle(speed / u->m_fMaxSpeed);
        hull->SetHeadingHold(headingDeg * c_fDeg, false);
        m_world->AddUnit(u);
        return u;
    }

    // A submarine moved kinematically by its planes and rudder.
    SUnit* Submarine(int id, float x, float z, float speed)
    {
        SUnit* u = new SUnit(UNIT_CAT_SUBMARINE, id, "boat", "boat");
        TestHull* hull = new TestHull(u, "hull");
        u->SetPhysicsObject(hull);
        u->SetSide(2);
        u->m_fMaxSpeed = 8.0f;
        u->m_fMaxYawRate = 0.05f;
        u->m_nCrewComplement = u->m_nCrew = 50;
        hull->SetMass(8.0e5f);
        hull->SetBoundingBox(-3, -4, -33, 3, 4, 33);
        hull->m_fForwardDrag = 4000.0f;
        u->SetFullPhysics(UNIT_CTRL_PHYSICS_KINEMATIC);
        Place(u, x, 0.0f, z, 0.0f, speed);
        SManeuver* planes = new SManSubmarine(u);
        planes->m_aControlRate[0] = 0.05f;
        planes->m_aControlRate[1] = 0.1f;
        u->AddSystem(planes);
        SPropulsion* plant = new SPropulsion(5, u, 2);
        u->AddSystem(plant);
        plant->SetThrottle(speed / u->m_fMaxSpeed);
        m_world->AddUnit(u);
        return u;
    }

    void Place(SUnit* u, float x, float y, float z, float headingDeg, float speed)
    {
        SObject* b = u->GetPhysicsObject();
        b->SetLocalPosition(RVector3(x, y, z));
        b->SetOrientation(RVector3(0.0f, headingDeg * c_fDeg, 0.0f));
        RVector3 fwd;
        b->GetForwardVector(fwd, false);
        b->SetVelocity(fwd * speed);
        b->ComputeInertia();
        b->UpdateGroundInfo();
    }

    // One base step of the whole world.
    void Step(double now)
    {
        m_world->SetNow(now);
        const int n = m_world->GetUnitCount();
        for (int i = 0; i < n; ++i)
            m_world->GetUnit(i)->Step();
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                m_world->GetUnit(i)->CheckCollision(m_world->GetUnit(j));
        m_world->DispatchEvents();
    }

    SEnviroMgr* m_enviro = nullptr;
    IHandler* m_savedHandler = nullptr;
    EventLog m_log;
};

float HeadingError(float heading, float wantDeg)
{
    float e = std::fabs(heading - wantDeg * c_fDeg);
    return e > 3.14159265f ? 6.2831853f - e : e;
}

} // namespace

TEST_F(SWorldHeadlessTest, AMinuteOfSteeringCollidingAndReporting)
{
    SUnit* turner = Ship(1, -3000.0f, 0.0f, 0.0f, 8.0f);
    turner->GetPhysicsObject()->SetHeadingHold(90.0f * c_fDeg, false);
    SUnit* west = Ship(2, 0.0f, 2000.0f, 90.0f, 8.0f);
    SUnit* east = Ship(3, 600.0f, 2000.0f, 270.0f, 8.0f);
    SUnit* boat = Submarine(4, 3000.0f, 0.0f, 5.0f);
    boat->SetDepthHold(-30.0f, false);
    boat->GetPhysicsObject()->SetHeadingHold(45.0f * c_fDeg, false);

    const double dt = m_world->m_aPeriods[0];
    TestHull* hw = (TestHull*)west->GetPhysicsObject();
    TestHull* he = (TestHull*)east->GetPhysicsObject();
    float firstTime = -1.0f, firstGap = 0.0f, firstDamage = 0.0f, closest = 1e9f;
    for (int i = 1; i <= 2400; ++i) {
        Step(i * dt);
        const RVector3 d = he->GetLocalPosition() - hw->GetLocalPosition();
        closest = std::min(closest, d.Length());
        if (firstTime < 0.0f && hw->m_nCollisions + he->m_nCollisions > 0) {
            firstTime = (float)(i * dt);
            firstGap = d.x;
            firstDamage = hw->m_fLastDamage + he->m_fLastDamage;
        }
    }
    for (SUnit* u : { turner, west, east, boat })
        u->GetPhysicsObject()->UpdateNow();

    // The turning ship came round onto its new heading and still makes way.
    SObject* t = turner->GetPhysicsObject();
    EXPECT_LT(HeadingError(t->GetHeading(false), 90.0f), 0.01f);
    EXPECT_NEAR(t->GetSpeed(), 8.0f, 1.0f);
    EXPECT_NEAR(t->GetLocalPosition().y, 0.0f, 0.01f);

    // The submarine holds its ordered depth and heading.
    SObject* b = boat->GetPhysicsObject();
    EXPECT_NEAR(b->GetLocalPosition().y, -30.0f, 1.0f);
    EXPECT_LT(HeadingError(b->GetHeading(false), 45.0f), 0.01f);
    EXPECT_NEAR(b->GetPitch(false), 0.0f, 0.01f);
    EXPECT_GT(b->GetSpeed(), 3.0f);

    // The two ships met bow to bow when their hulls touched (80 m between
    // the centres, after 32.5 s of closing at 16 m/s), the collision took
    // energy out of them, they were stopped rather than passing through each
    // other (they may slide past each other afterwards under power), and the
    // stations heard of it.
    EXPECT_NEAR(firstTime, 32.5f, 0.2f);
    EXPECT_NEAR(firstGap, 80.0f, 2.0f);
    EXPECT_GT(firstDamage, 0.0f);
    EXPECT_GT(closest, 10.0f);
    bool reported = false;
    for (const EventLog::Record& r : m_log.records)
        if (r.kind == WORLD_EVENT_UNIT_COLLISION && (r.subject == west || r.subject == east)) {
            reported = true;
            EXPECT_EQ(r.other, r.subject == west ? (void*)east : (void*)west);
            EXPECT_GE(r.time, firstTime - 0.001f);
        }
    EXPECT_TRUE(reported);

    // Nothing else happened: no grounding, no sinking, no other records (the
    // blow may have put a system of either ship out of action).
    for (const EventLog::Record& r : m_log.records)
        EXPECT_TRUE(r.kind == WORLD_EVENT_UNIT_COLLISION || r.kind == WORLD_EVENT_SYSTEM_FAILED) << r.kind;
    for (SUnit* u : { turner, west, east, boat }) {
        const RVector3& p = u->GetPhysicsObject()->GetLocalPosition();
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        EXPECT_FALSE(u->GetPhysicsObject()->GetFlags() & OBJ_FLAG_GROUND_CONTACT);
    }
}
