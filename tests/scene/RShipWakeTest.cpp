// The wake trail a ship leaves on the sea: where and how often segments are
// dropped, how they grow, fade and follow the hull, and how time compression
// and the camera's distance show or hide them.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "scene/RSeaTerrain.h"
#include "scene/RShipObject.h"
#include "scene/SObjectParticle.h"
#include "support/EnvironmentScene.h"
#include "support/ShipModelFixture.h"

namespace {

class ShipWake : public kvtest::ShipModelFixture
{
protected:
    // The ship steams along +z at a speed (m/s) from t0 to t1, its wake
    // updated every 0.1 s.
    void Steam(RShipObject* ship, float speed, double t0, double t1, float x = 0.0f)
    {
        SObject* body = ship->GetBody();
        body->m_fSpeed = speed;
        for (double t = t0; t <= t1 + 1e-6; t += 0.1) {
            m_z += speed * 0.1f;
            body->SetLocalPosition(RVector3(x, 0.0f, m_z));
            m_world->SetNow(t);
            ship->UpdateWake();
        }
    }
    static int Active(const RShipObject* ship)
    {
        int n = 0;
        for (const RWakeSegment& s : ship->m_aWake)
            n += s.active;
        return n;
    }
    float m_z = 0.0f;
};

TEST_F(ShipWake, MeasuresOfAHullTenMetresInBeam)
{
    RBoundingBox hull;
    hull.Set(-5, 5, -4, 20, -60, 60);
    const RWakeMeasures m = RWakeMeasures::FromBox(hull);
    EXPECT_FLOAT_EQ(m.L, 17.5f);
    EXPECT_FLOAT_EQ(m.w0, 0.7f);
    EXPECT_FLOAT_EQ(m.w1, 7.0f);
    EXPECT_FLOAT_EQ(m.spacing, 11.55f);
    EXPECT_FLOAT_EQ(m.hullLength, 120.0f);
    struct Case
    {
        float speed, growth, fade, alongside;
    };
    const Case cases[] = {
        { 10.0f, 5.0f, 23.1f, 12.0f },
        { 12.0f, 5.0f, 19.25f, 10.0f },
        { 9.0f, 5.0f, 25.666667f, 13.333333f },
        { 6.0f, 10.0f, 38.5f, 20.0f },
        { 2.0f, 16.66667f, 57.75f, 60.0f }, // fading is never slower than at 4 m/s
        { 4.0f, 13.33336f, 57.75f, 30.0f },
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(RWakeMeasures::GrowthTime(c.speed), c.growth, 1e-4f) << c.speed;
        EXPECT_NEAR(m.FadeTime(c.speed), c.fade, 1e-4f) << c.speed;
        EXPECT_NEAR(m.AlongsideTime(c.speed), c.alongside, 1e-4f) << c.speed;
    }
    EXPECT_TRUE(std::isinf(m.AlongsideTime(0.0f))) << "a ship at rest keeps its wake alongside";
}

TEST_F(ShipWake, AShipUnderWayDropsASegmentEverySpacingThatGrowsAndFades)
{
    RShipObject* ship = Ship();
    ship->BindParts();
    Steam(ship, 10.0f, 0.1, 6.0);
    // 60 m run in 1 m steps: the first drop at once, then one each 12 m.
    EXPECT_EQ(Active(ship), 5);
    EXPECT_EQ(ship->m_nLastWake, 4);
    EXPECT_EQ(ship->m_nNextWake, 5);
    const RWakeSegment& first = ship->m_aWake[0];
    EXPECT_FLOAT_EQ(first.dropTime, 0.1f);
    // Dropped 53 m ahead of the body's centre (z max 60 less w1 = 7 m).
    EXPECT_NEAR(first.local.z, 1.0f + 53.0f, 1e-3f);
    for (int i = 1; i < 5; ++i) {
        const float gap = ship->m_aWake[i].local.z - ship->m_aWake[i - 1].local.z;
        EXPECT_GE(gap, 11.55f - 1e-3f) << i;
        EXPECT_LT(gap, 12.55f) << i;
    }
    // Past 5 s the first has its full size, 17.5 x 35 m; a fresh one is small.
    EXPECT_NEAR(first.width, 17.5f, 1e-3f);
    EXPECT_NEAR(first.length, 35.0f, 1e-3f);
    EXPECT_NEAR(first.alpha, 1.0f - 5.9f / 23.1f, 1e-3f);
    const RWakeSegment& last = ship->m_aWake[4];
    EXPECT_NEAR(last.width, 0.7f + 16.8f * 1.1f / 5.0f, 1e-2f);
    // 23.1 s after its drop the first is gone; the ring is reused in order.
    Steam(ship, 10.0f, 6.1, 23.3);
    EXPECT_FALSE(ship->m_aWake[0].active);
    EXPECT_FLOAT_EQ(ship->m_aWake[0].alpha, 0.0f);
    Steam(ship, 10.0f, 23.4, 30.0);
    EXPECT_EQ(ship->m_nNextWake, 25 % SHIP_WAKE_SEGMENTS) << "25 drops over 300 m";
}

TEST_F(ShipWake, SegmentsAlongsideFollowTheHullSidewaysThenStay)
{
    RShipObject* ship = Ship();
    ship->BindParts();
    Steam(ship, 10.0f, 0.1, 0.1);
    ASSERT_TRUE(ship->m_aWake[0].active);
    // The ship sheers 4 m to port within the 12 s the segment lies alongside.
    Steam(ship, 10.0f, 0.2, 0.2, 4.0f);
    EXPECT_NEAR(ship->m_aWake[0].local.x, 4.0f, 1e-4f);
    EXPECT_NEAR(ship->m_aWake[0].local.z, 1.0f + 53.0f, 1e-3f) << "only sideways";
    RVector3 geo;
    ship->m_aWake[0].geo.GetLocal(geo);
    EXPECT_NEAR(geo.x, 4.0f, 1e-3f) << "the geographic position follows";
    // Once the hull has passed it (12 s at 10 m/s) it stays where it lies.
    Steam(ship, 10.0f, 0.3, 12.5, 4.0f);
    Steam(ship, 10.0f, 12.6, 12.6, -6.0f);
    EXPECT_NEAR(ship->m_aWake[0].local.x, 4.0f, 1e-4f);
}

TEST_F(ShipWake, AtTwoMetresASecondNothingIsDroppedAndTheOldSegmentsFade)
{
    RShipObject* ship = Ship();
    ship->BindParts();
    Steam(ship, 6.0f, 0.1, 3.0);
    const int dropped = Active(ship);
    ASSERT_GE(dropped, 2);
    // At 6 m/s a segment takes 10 s to grow.
    EXPECT_NEAR(ship->m_aWake[0].width, 0.7f + (17.5f - 0.7f) * 2.9f / 10.0f, 1e-2f);
    Steam(ship, 2.0f, 3.1, 20.0);
    EXPECT_EQ(Active(ship), dropped);
    EXPECT_EQ(ship->m_nNextWake, dropped);
    Steam(ship, 2.0f, 20.1, 70.0);
    EXPECT_EQ(Active(ship), 0) << "faded after 57.75 s";
    // A wake switched off drops nothing at any speed.
    ship->m_bWakeOn = false;
    Steam(ship, 10.0f, 70.1, 75.0);
    EXPECT_EQ(Active(ship), 0);
}

TEST_F(ShipWake, PatchesShowTheTrailNearTheCameraAndCompressionClearsIt)
{
    kvtest::EnvironmentScene view(640, 480);
    view.SetSky(kvtest::SkyState());
    REnviroMgr& env = view.Build();
    RShipObject* ship = Ship();
    ship->BindParts();
    for (const RWakeSegment& s : ship->m_aWake) {
        ASSERT_NE(s.patch, nullptr);
        EXPECT_FALSE(s.patch->active);
        EXPECT_EQ(s.patch->material, env.m_pWakeMaterial);
    }
    RCamera& camera = view.Camera();
    Steam(ship, 10.0f, 0.1, 3.0);
    ship->UpdateWakeVisibility(&camera);
    EXPECT_TRUE(ship->m_aWake[0].patch->active);
    EXPECT_FLOAT_EQ(ship->m_aWake[0].patch->alpha, ship->m_aWake[0].alpha);
    EXPECT_FALSE(ship->m_aWake[10].patch->active);
    // An active patch is placed over the segment's rectangle on the water.
    Steam(ship, 10.0f, 3.1, 3.1);
    const float* b = ship->m_aWake[0].patch->bounds;
    EXPECT_NEAR(b[3] - b[1], ship->m_aWake[0].length, 0.5f);

    // 1500 m off, the camera sees no wake.
    ship->SetPosition(RVector3(0, 0, 1600));
    ship->UpdateTransform(true);
    ship->UpdateWakeVisibility(&camera);
    EXPECT_FALSE(ship->m_aWake[0].patch->active);
    ship->SetPosition(RVector3(0, 0, 0));
    ship->UpdateTransform(true);

    // Compression above 8 takes the trail away at once.
    m_world->m_nReqCompression = 16;
    Steam(ship, 10.0f, 3.15, 3.15);
    EXPECT_EQ(Active(ship), 0);
    ship->UpdateWakeVisibility(&camera);
    for (const RWakeSegment& s : ship->m_aWake)
        EXPECT_FALSE(s.patch->active);
    // Back at 8 the trail starts again from the next drop.
    m_world->m_nReqCompression = 8;
    const int next = ship->m_nNextWake;
    Steam(ship, 10.0f, 3.2, 4.0);
    EXPECT_EQ(Active(ship), 1);
    EXPECT_TRUE(ship->m_aWake[next].active);

    // The world origin moves: the segments keep their place on the globe.
    const RVector3 before = ship->m_aWake[next].local;
    m_world->SetOrigin(0.01, 0.0);
    m_world->UpdateOrigin();
    ship->RelocateWake();
    EXPECT_NEAR(ship->m_aWake[next].local.x, before.x - 0.01 * m_world->m_dMetresPerDegLon, 0.5f);

    // The ship goes before the view: its patches leave the sea.
    int patches = 0;
    for (RSeaPatch* p = env.m_pSea->m_pPatches; p; p = p->next)
        ++patches;
    EXPECT_EQ(patches, SHIP_WAKE_SEGMENTS);
    m_world->RemoveUnit(m_units[0]);
    delete m_units[0];
    EXPECT_EQ(env.m_pSea->m_pPatches, nullptr);
}

TEST_F(ShipWake, AShipThatOutlivesItsViewForgetsThePatches)
{
    RShipObject* ship = Ship();
    {
        kvtest::EnvironmentScene view(640, 480);
        view.SetSky(kvtest::SkyState());
        view.Build();
        ASSERT_NE(ship->m_aWake[0].patch, nullptr) << "bound by the view";
    }
    Steam(ship, 10.0f, 0.1, 1.0);
    EXPECT_EQ(ship->m_aWake[0].patch, nullptr);
    EXPECT_TRUE(ship->m_aWake[0].active) << "the segments still run";
}

} // namespace

// The world drives the wake: each frame it updates the effects of its ships'
// render objects, and when its origin moves the units take their wakes along.
TEST_F(ShipWake, TheWorldUpdatesTheWakeEachFrameAndMovesItWithTheOrigin)
{
    SObjectParticle::RegisterHooks();
    RShipObject* ship = Ship();
    ship->BindParts();
    SObject* body = ship->GetBody();
    body->m_fSpeed = 10.0f;
    for (double t = 0.1; t <= 3.0 + 1e-6; t += 0.1) {
        m_z += 1.0f;
        body->SetLocalPosition(RVector3(0.0f, 0.0f, m_z));
        m_world->SetNow(t);
        m_world->UpdateUnitObjects(0.1f);
    }
    ASSERT_GT(Active(ship), 1);
    const RVector3 before = ship->m_aWake[0].local;
    m_world->SetOrigin(0.01, 0.0);
    m_world->UpdateOrigin();
    EXPECT_NEAR(ship->m_aWake[0].local.x, before.x - 0.01 * m_world->m_dMetresPerDegLon, 0.5f);
    SUnit::SetScene(nullptr);
}

// A ship that comes in late while the view is open lays its wake on the
// view's sea.
TEST_F(ShipWake, AShipEnteringWhileTheViewIsOpenBindsItsWake)
{
    kvtest::EnvironmentScene view(640, 480);
    view.SetSky(kvtest::SkyState());
    view.Build();
    RShipObject* ship = Ship();
    SUnit* unit = m_units[0];
    m_world->RemoveUnit(unit);
    m_world->InsertDelayedUnit(unit);
    EXPECT_EQ(nullptr, ship->m_aWake[0].patch);
    EXPECT_EQ(unit, m_world->EnterDelayedUnit(unit));
    EXPECT_NE(nullptr, ship->m_aWake[0].patch);
}
