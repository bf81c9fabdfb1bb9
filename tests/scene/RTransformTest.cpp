// Placement maths of render objects, cameras and generated primitives, with
// worked values.
#include <cmath>

#include <gtest/gtest.h>

#include "engine/PClock.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/RGeometry.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RObject.h"
#include "scene/RSphere.h"
#include "scene/RTransform.h"
#include "scene/RViewport.h"
#include "support/SceneFixture.h"

namespace {

constexpr float PI = 3.14159265f;

void ExpectNear(const RVector3& a, const RVector3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

RVector3 Row(const RMatrix3& m, int r)
{
    return RVector3(m.m[r][0], m.m[r][1], m.m[r][2]);
}

using Placement = kvtest::SceneFixture;

TEST_F(Placement, ChildTransformsFollowTheirParent)
{
    // A hull at (10, 0, 0) heading east (90 degrees) with a gun 5 m forward
    // and 2 m up: the gun is 5 m east of the hull.
    RObject hull(ROBJ_TRANSFORM);
    RObject* gun = new RObject(ROBJ_TRANSFORM);
    RObject* deck = new RObject(ROBJ_GEOMETRY);
    hull.AddChild(gun);
    hull.AddChild(deck);
    EXPECT_EQ(deck->m_pTransform, hull.m_pTransform);
    EXPECT_TRUE(hull.m_pTransform->IsChild(gun->m_pTransform));
    hull.SetPosition(RVector3(10, 0, 0));
    hull.m_pTransform->SetAngles(RVector3(0, PI / 2, 0));
    gun->SetPosition(RVector3(0, 2, 5));
    gun->UpdateTransform(false);
    ExpectNear(gun->GetWorldPosition(), RVector3(15, 2, 0), "gun");
    ExpectNear(Row(gun->GetWorldMatrix(), 2), RVector3(1, 0, 0), "gun forward");
    // The inverse is the transpose.
    RMatrix3 product = gun->GetWorldMatrix();
    product *= gun->m_pTransform->m_mInverseWorldRotation;
    ExpectNear(Row(product, 0), RVector3(1, 0, 0), "identity");

    // Moving the hull marks the child dirty once the hull is updated.
    hull.SetPosition(RVector3(0, 0, 0));
    hull.UpdateTransform(false);
    EXPECT_TRUE(gun->m_pTransform->m_bDirty);
    gun->UpdateTransform(false);
    ExpectNear(gun->GetWorldPosition(), RVector3(5, 2, 0), "gun after the hull moved");

    // A light hung under the hull keeps its own transform and moves along.
    RObject* light = new RObject(ROBJ_LIGHT);
    hull.AddChild(light);
    light->SetPosition(RVector3(0, 10, 0));
    light->UpdateTransform(true);
    ExpectNear(light->GetWorldPosition(), RVector3(0, 10, 0), "light");
    EXPECT_NE(light->m_pTransform, hull.m_pTransform);

    // A deleted child leaves its parent's chain.
    delete gun;
    EXPECT_EQ(hull.GetFirstChild(), deck);
    EXPECT_EQ(hull.GetFirstChild()->GetNextSibling(), light);
}

TEST_F(Placement, SetDirectionBuildsTheWorldRotationFromForwardAndUp)
{
    RTransform t;
    t.SetDirection(RVector3(0, 0, 1), RVector3(0, 1, 0));
    // The first row is forward x up.
    ExpectNear(Row(t.m_mWorldRotation, 0), RVector3(-1, 0, 0), "right");
    ExpectNear(Row(t.m_mWorldRotation, 1), RVector3(0, 1, 0), "up");
    EXPECT_FALSE(t.m_bDirty);
    EXPECT_TRUE(t.m_bChanged);
}

TEST_F(Placement, CamerasLookAtTheirTargetAndTakeTheViewportsAspect)
{
    RCamera camera;
    EXPECT_FLOAT_EQ(camera.m_fFieldOfView, 0.9424778f);
    RViewport viewport(URect { 0, 0, 640, 480 });
    camera.SetFieldOfView(1.0f, &viewport);
    EXPECT_FLOAT_EQ(camera.m_fAspect, 0.75f);

    // From 10 m up and 10 m south the camera looks 45 degrees down to the north.
    camera.SetPosition(RVector3(0, 10, -10));
    camera.LookAt(RVector3(0, 0, 0));
    camera.Update();
    ExpectNear(camera.m_vViewDirection, RVector3(0, -std::sqrt(0.5f), std::sqrt(0.5f)), "view");
    ExpectNear(camera.m_pTransform->m_vAngles, RVector3(PI / 4, 0, 0), "angles");
    EXPECT_DOUBLE_EQ(camera.m_GeoPosition.GetX(), 0.0);

    // Placed 40 m from a boat at 30 m height over 40 m: 24 m up, 32 m ahead.
    RObject boat(ROBJ_TRANSFORM);
    boat.SetPosition(RVector3(100, 0, 0));
    boat.UpdateTransform(false);
    boat.PlaceCamera(&camera, true, 0.0f, 30.0f, 40.0f);
    camera.Update();
    ExpectNear(camera.GetWorldPosition(), RVector3(100, 24, 32), "placed");
    ExpectNear(camera.m_vViewDirection, RVector3(0, -0.6f, -0.8f), "placed view");
}

TEST_F(Placement, AttachedObjectsFollowTheirTarget)
{
    RObject ship(ROBJ_TRANSFORM);
    ship.SetPosition(RVector3(50, 0, 50));
    ship.m_pTransform->SetAngles(RVector3(0, PI, 0)); // heading south
    ship.UpdateTransform(false);

    struct Case
    {
        uint32_t mode;
        RVector3 offset, angleOffset;
        RVector3 position, angles;
    };
    const Case cases[] = {
        // 10 m astern of a ship heading south is 10 m north of it.
        { ATTACH_RELATIVE | ATTACH_HEADING, RVector3(0, 0, -10), RVector3(), RVector3(50, 0, 60),
            RVector3(0, PI, 0) },
        // A plain offset is a world position, the angles only the offset ones.
        { 0, RVector3(1, 2, 3), RVector3(0.1f, 0, 0), RVector3(1, 2, 3), RVector3(0.1f, 0, 0) },
        // Looking at the ship from 50 m west of it: heading east.
        { ATTACH_LOOK_AT, RVector3(0, 0, 50), RVector3(), RVector3(0, 0, 50), RVector3(0, PI / 2, 0) },
    };
    for (const Case& c : cases) {
        RObject follower(ROBJ_TRANSFORM);
        follower.SetAttachment(&ship, c.mode);
        follower.GetAttachment()->offset = c.offset;
        follower.GetAttachment()->angleOffset = c.angleOffset;
        follower.UpdateFromAttachment();
        ExpectNear(follower.GetWorldPosition(), c.position, "position");
        ExpectNear(follower.GetAngles(), c.angles, "angles");
        follower.SetAttachment(nullptr, 0);
        EXPECT_EQ(follower.GetAttachment(), nullptr);
    }
}

TEST_F(Placement, GeneratedPrimitivesHaveTheirShape)
{
    // A sky dome of 16 slices and 8 stacks: 8 strips of 34 vertices from
    // the zenith down to the horizon.
    RSphere dome(SPHERE_UPPER, 16, 8, 1, 0xFF8090A0u, true, false, 100.0f);
    ASSERT_EQ(dome.m_nGroupCnt, 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(dome.m_aGroups[i].count, 34);
        EXPECT_EQ(dome.m_aGroups[i].first, 34 * i);
        EXPECT_EQ(dome.m_aGroups[i].primitive, TRI_STRIP);
    }
    EXPECT_NEAR(dome.m_boundingBox.m_rYMax, 100.0f, 1e-3f);
    EXPECT_NEAR(dome.m_boundingBox.m_rYMin, 0.0f, 1e-3f);

    // A jittered ring: the same seed gives the same radii, and the seam
    // closes (first and last column of a ring coincide).
    auto ring = [] {
        SeedRandom(77);
        return new RCylinder(12, 0, 0xFFFFFFFFu, false, false, 0.0f, 10.0f, 50.0f, 1.0f, 1.0f, 2, 4.0f, true);
    };
    RCylinder* a = ring();
    RCylinder* b = ring();
    EXPECT_EQ(a->m_nIndexCnt, 6 * 12 * 2);
    EXPECT_FLOAT_EQ(a->m_fRadius, std::sqrt(50.0f * 50.0f + 10.0f * 10.0f));
    a->m_pVertexList->Lock();
    b->m_pVertexList->Lock();
    for (int i = 0; i < a->m_pVertexList->m_nCount; ++i) {
        RVector3 pa, pb;
        a->m_pVertexList->GetVertex(i, &pa);
        b->m_pVertexList->GetVertex(i, &pb);
        EXPECT_EQ(pa, pb);
        const float r = std::sqrt(pa.x * pa.x + pa.z * pa.z);
        EXPECT_GE(r, 48.0f - 1e-3f);
        EXPECT_LE(r, 52.0f + 1e-3f);
    }
    RVector3 first, last;
    a->m_pVertexList->GetVertex(13, &first);
    a->m_pVertexList->GetVertex(25, &last);
    ExpectNear(first, last, "seam");
    a->m_pVertexList->Unlock();
    b->m_pVertexList->Unlock();
    delete a;
    delete b;

    // A quad: registration bits, box and the default colour outside the library.
    RQuad quad(6.0f, 4.0f, 7);
    quad.SetFacing(1);
    EXPECT_EQ(quad.m_Billboard.flags & 3u, BILLBOARD_RISE);
    quad.SetFacing(3);
    EXPECT_EQ(quad.m_Billboard.flags & 3u, 0u);
    EXPECT_FLOAT_EQ(quad.m_boundingBox.m_rXMax, 0.3333f * 6.0f);
    EXPECT_FLOAT_EQ(quad.m_boundingBox.m_rYMin, -2.0f);
    RObject flare(ROBJ_FREE);
    flare.SetPosition(RVector3(5, 6, 7));
    quad.Draw(nullptr, &flare, true, 0);
    EXPECT_EQ(quad.m_Billboard.color, 0xFFA0A0A0u);
    EXPECT_EQ(quad.m_Billboard.position, RVector3(5, 6, 7));
    EXPECT_EQ(Device().CountCalls("DrawBillboards"), 1);

    // An offset moves a geometry once.
    quad.Offset(1, 0, 0);
    quad.Offset(1, 0, 0);
    EXPECT_FLOAT_EQ(quad.m_boundingBox.m_rXMax, 0.3333f * 6.0f + 1.0f);
}

} // namespace
