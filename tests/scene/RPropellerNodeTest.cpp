// The render object of an aircraft: its propellers, turning only while it
// is drawn in full and alive, and the black dot it shrinks to far away.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "engine/PClock.h"
#include "scene/RCamera.h"
#include "scene/RPropellerNode.h"
#include "scene/RViewport.h"
#include "support/ShipModelFixture.h"

namespace {

using kvtest::MakeNode;

class PropellerNode : public kvtest::ShipModelFixture
{
protected:
    // An aircraft model with propeller mounts of the given numbers, each
    // holding its blades.
    RNode* Aircraft(std::initializer_list<int> mounts)
    {
        RNode* root = MakeNode(NODE_TRANSFORM, "plane");
        SetBox(root, -10, 10, -2, 2, -8, 8);
        for (int n : mounts) {
            RNode* mount = MakeNode(NODE_TRANSFORM, ("prop" + std::to_string(n)).c_str(), root);
            MakeNode(NODE_TRANSFORM, ("blades" + std::to_string(n)).c_str(), mount);
        }
        TPtr<RNode> held;
        held = root;
        m_models.push_back(held);
        return root;
    }
    RPropellerNode* Plane(std::initializer_list<int> mounts)
    {
        return Ship<RPropellerNode>(UNIT_CAT_AIRCRAFT, Aircraft(mounts));
    }
    RCamera m_camera;
};

TEST_F(PropellerNode, PropellersAreFoundUpToTheFirstMissingNumber)
{
    RPropellerNode* twin = Plane({ 1, 2 });
    SeedRandom(11);
    twin->BindParts();
    ASSERT_EQ(twin->m_nPropellerCnt, 2);
    EXPECT_STREQ(twin->m_apPropellers[0]->GetName(), "blades1");
    EXPECT_STREQ(twin->m_apPropellers[1]->GetName(), "blades2");
    // Each starts at an angle of its own, in [0, 2 pi).
    const float a = twin->m_apPropellers[0]->GetAngles().z, b = twin->m_apPropellers[1]->GetAngles().z;
    EXPECT_NE(a, b);
    for (float angle : { a, b }) {
        EXPECT_GE(angle, 0.0f);
        EXPECT_LE(angle, 6.2832f);
    }
    // Numbers 1 and 3 without 2: only the first.
    RPropellerNode* odd = Plane({ 1, 3 });
    odd->BindParts();
    EXPECT_EQ(odd->m_nPropellerCnt, 1);
    // None at all: a plain aircraft.
    RPropellerNode* glider = Plane({});
    glider->BindParts();
    EXPECT_EQ(glider->m_nPropellerCnt, 0);
}

TEST_F(PropellerNode, AircraftAreDrawnInFullOutToARangeSetByTheFieldOfView)
{
    struct Case
    {
        float fov, divisor, distance;
        bool nearby;
    };
    const Case cases[] = {
        { 0.9424778f, 1.0f, 2300.0f, true }, { 0.9424778f, 1.0f, 2306.0f, false },
        { 0.4712389f, 1.0f, 3255.0f, true }, // half the field of view
        { 0.4712389f, 1.0f, 3260.0f, false }, { 0.9424778f, 4.0f, 4600.0f, true }, // a zoomed camera
    };
    for (const Case& c : cases) {
        m_camera.m_fFieldOfView = c.fov;
        m_camera.m_fDistanceDivisor = c.divisor;
        EXPECT_EQ(
            RPropellerNode::IsNear(RVector3(0, c.distance * 0.6f, c.distance * 0.8f), m_camera), c.nearby)
            << c.fov << " " << c.distance;
    }
}

TEST_F(PropellerNode, NearPropellersTurnAtTwoHundredRevolutionsWhileTheAircraftLives)
{
    RPropellerNode* plane = Plane({ 1, 2 });
    plane->BindParts();
    RObject* blades = plane->m_apPropellers[0];
    m_camera.SetPosition(RVector3(0, 0, -500));
    m_camera.LookAt(RVector3(0, 0, 0));
    m_world->SetNow(10.0);
    plane->Draw(&m_camera, nullptr);
    const float start = blades->GetAngles().z;
    m_world->SetNow(10.1);
    plane->Draw(&m_camera, nullptr);
    float turned = blades->GetAngles().z - start;
    if (turned < 0.0f)
        turned += 6.283185f;
    EXPECT_NEAR(turned, 2.0943949f, 1e-3f);
    // A long pause wraps the angle into one turn.
    m_world->SetNow(1000.0);
    plane->Draw(&m_camera, nullptr);
    EXPECT_GE(blades->GetAngles().z, 0.0f);
    EXPECT_LT(blades->GetAngles().z, 6.2832f);
    // Shot down: the propellers stand still.
    m_units[0]->m_fIntegrity = 0.0f;
    const float stopped = blades->GetAngles().z;
    m_world->SetNow(1001.0);
    plane->Draw(&m_camera, nullptr);
    EXPECT_FLOAT_EQ(blades->GetAngles().z, stopped);
}

TEST_F(PropellerNode, AFarAircraftIsOneBlackDotThatStillReportsItsScreenPosition)
{
    RViewport viewport(URect { 0, 0, 640, 480 });
    m_camera.SetFieldOfView(0.9424778f, &viewport);
    m_camera.SetRange(1.0f, 50000.0f);
    m_camera.SetPosition(RVector3(0, 0, 0));
    m_camera.LookAt(RVector3(0, 0, 100));
    RPropellerNode* plane = Plane({ 1 });
    plane->BindParts();
    plane->SetPosition(RVector3(300, 400, 4000));
    plane->UpdateTransform(true);
    Device().ClearCalls();
    m_engine.SetCamera(&m_camera);
    plane->Draw(&m_camera, nullptr);
    EXPECT_EQ(Device().CountCalls("DrawPoints"), 1);
    const port::NullRenderCall* dot = Device().FindLast("DrawPoints");
    ASSERT_NE(dot, nullptr);
    EXPECT_EQ(dot->i[0], 1) << "one vertex";
    // The screen position of the point 100 m out toward the aircraft.
    const RVector3 d = plane->GetWorldPosition() - m_camera.GetWorldPosition();
    RVector3 screen;
    m_engine.TransformToScreen(m_camera.GetWorldPosition() + d * (100.0f / d.Length()), &screen);
    EXPECT_EQ(plane->m_nScreenX, static_cast<int32_t>(screen.x));
    EXPECT_EQ(plane->m_nScreenY, static_cast<int32_t>(screen.y));
    EXPECT_NE(plane->m_nScreenX, 0);
    // Near again: the model itself, no dot.
    plane->SetPosition(RVector3(30, 40, 400));
    plane->UpdateTransform(true);
    Device().ClearCalls();
    plane->Draw(&m_camera, nullptr);
    EXPECT_EQ(Device().CountCalls("DrawPoints"), 0);
}

} // namespace
