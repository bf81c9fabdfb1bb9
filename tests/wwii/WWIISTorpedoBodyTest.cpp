// The running torpedo's body: its fall from an aircraft, its run at its
// torpedo's speed, the moment its torpedo takes over the steering, the
// shallowest depth it keeps, and its hits.
#include "support/WorldFixture.h"

#include "systems/SProjectile.h"
#include "systems/SWeapon2.h"
#include "wwii/WWIISTorpedoBody.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A torpedo that orders what the test says and counts its steering steps.
class OrderingTorpedo : public SProjectile
{
public:
    OrderingTorpedo()
        : SProjectile(6, 1, "G7e", "G7e")
    {
        m_fSpeed = 20.0f;
    }
    void UpdateGuidance() override { ++m_nGuided; }
    float GetOrderedHeading(float held) override { return m_bOrder ? m_fHeading : held; }
    float GetOrderedDepth(float held) override { return m_bOrder ? m_fDepth : held; }

    bool m_bOrder = false;
    float m_fHeading = 0.0f;
    float m_fDepth = 0.0f;
    int m_nGuided = 0;
};

class TorpedoBody : public kvtest::WorldFixture
{
protected:
    void SetUp() override
    {
        WorldFixture::SetUp();
        m_unit = new SUnit(UNIT_CAT_ORDNANCE, 7, "G7e", "G7e");
        m_body = new SObjectTorpedo(m_unit, "G7e");
        m_unit->SetPhysicsObject(m_body);
        m_body->SetFlags(OBJ_FLAG_FREE);
        m_body->SetGroundElevation(-5000.0f);
        m_body->SetOwnerProjectile(&m_torpedo);
        m_world->SetNow(100.0);
        m_body->SetLastUpdate(100.0);
    }
    void TearDown() override
    {
        delete m_unit;
        WorldFixture::TearDown();
    }
    // Steps the world clock by dt and the body with it; the step taken.
    float Step(double dt)
    {
        m_now += dt;
        m_world->SetNow(m_now);
        return m_body->Update(false);
    }

    OrderingTorpedo m_torpedo;
    SUnit* m_unit = nullptr;
    SObjectTorpedo* m_body = nullptr;
    double m_now = 100.0;
};

} // namespace

TEST_F(TorpedoBody, IsATorpedoThatRunsOneAndAHalfMetresDownAtLeast)
{
    EXPECT_EQ(OBJ_TYPE_TORPEDO, m_body->GetObjectType());
    EXPECT_FLOAT_EQ(1.0f, m_body->MinSubmergedDepth());
    EXPECT_TRUE(m_body->IsManeuvering());
    SObjectTorpedo* copy = static_cast<SObjectTorpedo*>(m_body->Clone());
    EXPECT_EQ(&m_torpedo, copy->GetOwnerProjectile());
    EXPECT_EQ(OBJ_TYPE_TORPEDO, copy->GetObjectType());
    delete copy;
}

// Dropped from 50 m with forward way on, the torpedo falls under gravity
// alone, stepped at least every 0.05 s (its unit's interval is longer), and from its first step in the
// water runs along its nose at exactly its torpedo's speed.
TEST_F(TorpedoBody, FallsFreelyThenRunsAtItsSpeed)
{
    m_body->SetLocalPosition(RVector3(0.0f, 50.0f, 0.0f));
    m_body->SetVelocity(RVector3(0.0f, 0.0f, 30.0f));
    m_body->m_fUpdateInterval = 1.0f;
    float fallen = 0.0f;
    while (m_body->IsAboveSea()) {
        ASSERT_LT(fallen, 10.0f);
        const float dt = Step(0.06);
        ASSERT_NEAR(0.06f, dt, 1e-4f);
        fallen += dt;
        if (!m_body->IsAboveSea())
            break;
        EXPECT_NEAR(30.0f, m_body->m_vVelocity.z, 1e-4f);
        EXPECT_NEAR(-9.8f * fallen, m_body->m_vVelocity.y, 1e-3f);
    }
    // About 3.2 s for 50 m.
    EXPECT_NEAR(std::sqrt(2.0f * 50.0f / 9.8f), fallen, 0.1f);
    EXPECT_NEAR(fallen, m_torpedo.m_fTimeOfFlight, 1e-4f);
    m_body->m_fUpdateInterval = 0.025f;
    Step(0.025);
    EXPECT_FLOAT_EQ(0.0f, m_body->m_vVelocity.x);
    EXPECT_FLOAT_EQ(0.0f, m_body->m_vVelocity.y);
    EXPECT_FLOAT_EQ(20.0f, m_body->m_vVelocity.z);
    // Once under water a late step is not forced.
    m_body->m_fUpdateInterval = 1.0f;
    EXPECT_EQ(0.0f, Step(0.5));
}

// A peer's torpedo keeps the velocity the network gives it.
TEST_F(TorpedoBody, ARemoteTorpedoKeepsItsVelocity)
{
    m_unit->SetControlFlags(UNIT_CTRL_REMOTE);
    m_body->SetLocalPosition(RVector3(0.0f, -5.0f, 0.0f));
    m_body->SetVelocity(RVector3(3.0f, 0.0f, 4.0f));
    Step(0.025);
    EXPECT_FLOAT_EQ(3.0f, m_body->m_vVelocity.x);
    EXPECT_FLOAT_EQ(4.0f, m_body->m_vVelocity.z);
}

// For the first two seconds of its run the torpedo keeps the heading it was
// launched on, whatever its torpedo orders; then its torpedo steers.
TEST_F(TorpedoBody, ItsTorpedoSteersAfterTwoSeconds)
{
    m_body->SetLocalPosition(RVector3(0.0f, -5.0f, 0.0f));
    m_body->SetHeadingHold(0.0f, true);
    m_torpedo.m_bOrder = true;
    m_torpedo.m_fHeading = 1.0f;
    m_torpedo.m_fDepth = -5.0f;
    while (m_torpedo.m_fTimeOfFlight < 1.95f) {
        Step(0.025);
        ASSERT_EQ(0, m_torpedo.m_nGuided);
        ASSERT_FLOAT_EQ(0.0f, m_body->m_fHeldHeading);
        ASSERT_NEAR(0.0f, m_body->GetHeading(false), 1e-4f);
    }
    Step(0.05);
    Step(0.025);
    EXPECT_GE(m_torpedo.m_nGuided, 1);
    EXPECT_FLOAT_EQ(1.0f, m_body->m_fHeldHeading);
}

// The depth a torpedo orders is kept no shallower than 1.5 m.
TEST_F(TorpedoBody, NeverRunsShallowerThanOneAndAHalfMetres)
{
    const struct
    {
        float ordered, held;
    } cases[] = { { -0.5f, -1.5f }, { -1.2f, -1.5f }, { 2.0f, -1.5f }, { -1.5f, -1.5f }, { -10.0f, -10.0f } };
    for (const auto& c : cases) {
        m_body->SetLocalPosition(RVector3(0.0f, -5.0f, 0.0f));
        m_body->SetDepthHold(-5.0f, true);
        m_torpedo.m_bOrder = true;
        m_torpedo.m_fDepth = c.ordered;
        m_torpedo.m_fTimeOfFlight = 3.0f;
        m_body->TrackTargets();
        EXPECT_FLOAT_EQ(c.held, m_body->m_fHeldDepth) << c.ordered;
    }
}

// A hit needs the bodies to touch, or to come within the torpedo's
// proximity radius, five times that when its pistol is a dud. The hit
// finishes the torpedo and counts for the weapon that fired it.
TEST_F(TorpedoBody, HitsWithinItsProximityRadius)
{
    SUnit* boat = MakeTestUnit(UNIT_CAT_SUBMARINE, 1, "U-boat", 2);
    SWeapon2* tubes = new SWeapon2(32, boat);
    boat->AddSystem(tubes);
    SUnit* ship = MakeTestUnit(UNIT_CAT_SHIP, 2, "Steamer", 1);
    m_world->AddUnit(boat);
    m_world->AddUnit(ship);
    SObject* hull = ship->GetPhysicsObject();
    hull->SetRadius(10.0f);
    m_body->SetRadius(1.0f);
    const struct
    {
        float proximity;
        bool dud;
        float gap; // between the two spheres
        bool hit;
    } cases[] = {
        { 0.0f, false, 0.1f, false },
        { 0.0f, false, -0.1f, true },
        { 3.0f, false, 2.9f, true },
        { 3.0f, false, 3.1f, false },
        { 3.0f, true, 14.9f, true },
        { 3.0f, true, 15.1f, false },
        { 0.0f, true, 0.1f, false },
    };
    for (const auto& c : cases) {
        m_torpedo.m_uFlags = c.dud ? PROJ_FLAG_DUD : 0u;
        m_torpedo.m_fProximityRadius = c.proximity;
        m_torpedo.m_pWeapon = tubes;
        tubes->m_uHitCount = 0;
        hull->SetLocalPosition(RVector3(0.0f, -5.0f, 500.0f));
        m_body->SetLocalPosition(RVector3(0.0f, -5.0f, 500.0f - 11.0f - c.gap));
        m_body->CheckCollision(hull);
        EXPECT_EQ(c.hit, m_torpedo.IsFinished()) << c.proximity << " " << c.dud << " " << c.gap;
        EXPECT_EQ(c.hit ? 1 : 0, tubes->m_uHitCount) << c.proximity << " " << c.dud << " " << c.gap;
        EXPECT_FLOAT_EQ(1.0f, m_body->GetRadius());
    }
    // A body already in contact with another does not hit again.
    m_torpedo.m_uFlags = 0;
    tubes->m_uHitCount = 0;
    m_body->m_pContact = hull;
    m_body->SetLocalPosition(RVector3(0.0f, -5.0f, 495.0f));
    m_body->CheckCollision(hull);
    EXPECT_FALSE(m_torpedo.IsFinished());
    EXPECT_EQ(0, tubes->m_uHitCount);
    m_body->m_pContact = nullptr;
}
