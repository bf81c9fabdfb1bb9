// The sky dome's colours and placement, and light objects as the device and
// the scene see them.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/BDeviceLinks.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/RLightObject.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RScene.h"
#include "scene/RSkyDome.h"
#include "scene/RSphere.h"
#include "support/SceneFixture.h"

namespace {

// Builds domes over one shared material library and reads their vertices back, so the tests check
// what the vertex lists hold and not just what the setters were given. The device calls recorded
// by the base fixture serve the draw test.
class SkyDome : public kvtest::SceneFixture
{
protected:
    SkyDome() { m_spLib = new RMaterialLibrary(4); }
    // The library is let go while the base fixture still stands. The domes are locals of the
    // tests, so they are gone by then.
    ~SkyDome() override { m_spLib.Release(); }

    // A vertex can be read only between Lock and Unlock, so the helper copies the colour out and
    // unlocks before it returns. Locking once per vertex is slow but leaves nothing locked between
    // calls.
    static uint32_t ColourAt(RSphere* s, int i)
    {
        RVector3 p;
        uint32_t c = 0;
        s->m_pVertexList->Lock();
        s->m_pVertexList->GetVertex(i, &p, &c);
        s->m_pVertexList->Unlock();
        return c;
    }
    static float HeightAt(RSphere* s, int i)
    {
        RVector3 p;
        s->m_pVertexList->Lock();
        s->m_pVertexList->GetVertex(i, &p);
        s->m_pVertexList->Unlock();
        return p.y;
    }

    TPtr<RMaterialLibrary> m_spLib;
};

// The last constructor argument chooses the shape: false gives an upper and a lower half and no
// sphere, true gives one full sphere and no halves. Code that reaches for a part must know which
// kind it has, as the others are null.
TEST_F(SkyDome, TheEnvironmentsDomeOfHalvesHasItsRingWhereTheStripsMeetTheHorizon)
{
    RSkyDome dome(m_spLib.Get(), 1, 1000.0f, 16, 4, false);
    ASSERT_EQ(dome.m_pSphere, nullptr);
    ASSERT_NE(dome.m_pUpper, nullptr);
    ASSERT_NE(dome.m_pLower, nullptr);
    EXPECT_EQ(dome.m_pUpper->m_nShape, SPHERE_UPPER);
    EXPECT_EQ(dome.m_pLower->m_nShape, SPHERE_LOWER);
    // A row has 16 + 1 = 17 vertices, the first place being repeated to close the circle. Four
    // strips of two rows make 4 * 2 * 17 = 136 vertices, and the ring starts after six rows, at 6
    // * 17 = 102.
    EXPECT_EQ(dome.m_nRingStart, 102);
    EXPECT_EQ(dome.m_pUpper->m_pVertexList->m_nCount, 136);
    EXPECT_EQ(dome.m_pLower->m_pVertexList->m_nCount, 136);
    EXPECT_EQ(dome.GetMaterialLibrary(), m_spLib.Get());

    RSkyDome whole(m_spLib.Get(), 1, 1000.0f, 16, 4, true);
    ASSERT_NE(whole.m_pSphere, nullptr);
    EXPECT_EQ(whole.m_pSphere->m_nShape, SPHERE_FULL);
    EXPECT_EQ(whole.m_pUpper, nullptr);
    EXPECT_EQ(whole.m_pLower, nullptr);
}

// The bool of both setters picks the half, false for the upper and true for the lower. The alphas
// given are all below 0xFF, yet each stored colour has 0xFF: (0x40, 0x80, 0xC0, 0x40) becomes
// 0xFF4080C0.
TEST_F(SkyDome, ZenithAndHorizonColoursGoToTheirHalfAndRingOpaque)
{
    RSkyDome dome(m_spLib.Get(), 1, 1000.0f, 16, 4, false);
    const UColor zenith(0x40, 0x80, 0xC0, 0x40), horizon(0xD0, 0xE0, 0xF0, 0x00);
    const UColor sea(0x10, 0x20, 0x30, 0x00), seaRing(0x11, 0x22, 0x33, 0x7F);
    dome.SetColor(&zenith, false);
    dome.SetRingColor(&horizon, false);
    dome.SetColor(&sea, true);
    dome.SetRingColor(&seaRing, true);

    struct Half
    {
        RSphere* sphere;
        uint32_t body, ring;
    };
    // The body colour is set before the ring colour on each half, and the expected values need the
    // body to have left the ring's vertices with their own colour at the end.
    const Half halves[]
        = { { dome.m_pUpper, 0xFF4080C0u, 0xFFD0E0F0u }, { dome.m_pLower, 0xFF102030u, 0xFF112233u } };
    for (const Half& h : halves) {
        int ring = 0;
        for (int i = 0; i < h.sphere->m_pVertexList->m_nCount; ++i) {
            // Exactly the vertices on the horizon carry the ring colour.
            const bool onHorizon = std::fabs(HeightAt(h.sphere, i)) < 1e-3f;
            EXPECT_EQ(ColourAt(h.sphere, i), onHorizon ? h.ring : h.body) << i;
            ring += onHorizon;
        }
        // One full row and no more: 16 segments and the repeated closing vertex. A second row at
        // height zero would make it 34.
        EXPECT_EQ(ring, 17);
    }
}

// With a full sphere the bool of SetColor makes no difference to the result, and SetRingColor must
// do nothing for either half. Red is the marker here: one red vertex means that a ring call got
// through.
TEST_F(SkyDome, AWholeSphereTakesOneColourAndHasNoRing)
{
    RSkyDome dome(m_spLib.Get(), 1, 1000.0f, 16, 4, true);
    const UColor blue(0x00, 0x08, 0x18, 0x40), red(0xFF, 0x00, 0x00, 0xFF);
    dome.SetColor(&blue, true);
    dome.SetRingColor(&red, false);
    dome.SetRingColor(&red, true);
    for (int i = 0; i < dome.m_pSphere->m_pVertexList->m_nCount; ++i)
        EXPECT_EQ(ColourAt(dome.m_pSphere, i), 0xFF000818u) << i;
}

// The dome follows the camera in x and z, but its height is one of two fixed values chosen by the
// sign of the camera's height.
TEST_F(SkyDome, ADrawSitsUnderOrOverTheCameraAndDrawsBothHalvesUnclipped)
{
    struct Case
    {
        float cameraY, domeY;
    };
    // Zero counts as above the water: a camera at 0 gets the dome at -100, as one at 12 does,
    // while -0.5 already moves it to +100.
    const Case cases[] = { { 12.0f, -100.0f }, { 0.0f, -100.0f }, { -0.5f, 100.0f }, { -40.0f, 100.0f } };
    for (const Case& c : cases) {
        RSkyDome dome(m_spLib.Get(), 1, 1000.0f, 16, 4, false);
        RCamera camera;
        camera.SetPosition(RVector3(250.0f, c.cameraY, -75.0f));
        // Clip plane 0 is switched on first so that the draw has something to switch off. The mask
        // checked at the end would be clear anyway without this.
        m_engine.EnableClipPlane(0, true);
        Device().ClearCalls();
        dome.Draw(&camera, nullptr);
        const RVector3& p = dome.GetWorldPosition();
        EXPECT_FLOAT_EQ(p.x, 250.0f);
        EXPECT_FLOAT_EQ(p.y, c.domeY) << c.cameraY;
        EXPECT_FLOAT_EQ(p.z, -75.0f);
        const std::vector<std::string> calls = Calls({ "ClipPlaneEnable", "SetWorld", "DrawTriangleStrip" });
        // Eight strips are four for each half. The clip plane has to change before the first of
        // them, or part of the dome would be cut away.
        const std::vector<std::string> expected = { "ClipPlaneEnable", "SetWorld", "DrawTriangleStrip",
            "DrawTriangleStrip", "DrawTriangleStrip", "DrawTriangleStrip", "DrawTriangleStrip",
            "DrawTriangleStrip", "DrawTriangleStrip", "DrawTriangleStrip" };
        // The base draw may set the world first; the dome's own sequence ends the frame.
        ASSERT_GE(calls.size(), expected.size());
        EXPECT_EQ(std::vector<std::string>(calls.end() - expected.size(), calls.end()), expected);
        EXPECT_EQ(m_engine.m_uClipPlaneMask & 1u, 0u);
    }
}

// ---------------------------------------------------------------------------
// Light objects

TEST(LightObject, StartsWithTheConstantAttenuationOnlyAndKeepsItsColours)
{
    // The three colours are passed as ambient, diffuse and specular, followed by the range.
    // Different values in each let the checks below notice two that are swapped.
    RLightObject light(
        RLIGHT_POINT, RVector3(0.1f, 0.2f, 0.3f), RVector3(1, 0.5f, 0.25f), RVector3(0, 0, 1), 1500);
    EXPECT_EQ(light.m_nKind, ROBJ_LIGHT);
    EXPECT_NE(light.m_pTransform, nullptr);
    EXPECT_FLOAT_EQ(light.m_aAttenuation[0], 1.0f);
    EXPECT_FLOAT_EQ(light.m_aAttenuation[1], 0.0f);
    EXPECT_FLOAT_EQ(light.m_aAttenuation[2], 0.0f);
    light.SetDiffuse(RVector3(0.9f, 0.8f, 0.7f));
    light.m_aAttenuation[1] = 0.001f;
    light.SetPosition(RVector3(10, 20, 30));
    // DescribeLight reads the object as it is at the call, so the diffuse colour, attenuation and
    // position changed since construction must all show up in the descriptor.
    BLightDesc d;
    ASSERT_TRUE(DescribeLight(&light, &d));
    EXPECT_EQ(d.kind, RLIGHT_POINT);
    EXPECT_FLOAT_EQ(d.ambient[2], 0.3f);
    EXPECT_FLOAT_EQ(d.diffuse[0], 0.9f);
    EXPECT_FLOAT_EQ(d.diffuse[2], 0.7f);
    EXPECT_FLOAT_EQ(d.specular[2], 1.0f);
    EXPECT_FLOAT_EQ(d.range, 1500.0f);
    EXPECT_FLOAT_EQ(d.attenuation[1], 0.001f);
    EXPECT_FLOAT_EQ(d.position.y, 20.0f);
    EXPECT_EQ(d.flags & LIGHT_FLAG_OFF, 0u);
    // The object's off flag and the descriptor's are separate constants, so the bit has to be
    // translated. The light is still described when off, with the result true.
    light.m_uFlags |= RLIGHT_FLAG_OFF;
    ASSERT_TRUE(DescribeLight(&light, &d));
    EXPECT_NE(d.flags & LIGHT_FLAG_OFF, 0u);
}

TEST(LightObject, ShinesAlongTheThirdRowOfItsWorldRotationWhereverItIs)
{
    struct Case
    {
        RVector3 position;
        float parentHeading; // radians; the light hangs under a turned object when not 0
        RVector3 direction, expected;
    };
    // A quarter turn in radians, which carries the local +z direction onto +x in the last case.
    const float h = 1.5707963f;
    const Case cases[] = {
        { RVector3(0, 0, 0), 0, RVector3(0, -1, 0), RVector3(0, -1, 0) },
        { RVector3(-5000, 300, 81000), 0, RVector3(0, -1, 0), RVector3(0, -1, 0) },
        { RVector3(3, 4, 5), 0, RVector3(0.6f, -0.8f, 0), RVector3(0.6f, -0.8f, 0) },
        // Under a parent turned a quarter: its forward light now points along +x.
        { RVector3(0, 0, 0), h, RVector3(0, 0, 1), RVector3(1, 0, 0) },
    };
    for (const Case& c : cases) {
        RObject parent(ROBJ_TRANSFORM);
        parent.m_pTransform->SetAngles(RVector3(0, c.parentHeading, 0));
        RLightObject* light
            = new RLightObject(RLIGHT_DIRECTIONAL, RVector3(), RVector3(1, 1, 1), RVector3(), 1e8f);
        // A light hung under the parent is left to it, and the parent goes at the end of each
        // pass. Only a light without a parent is deleted below.
        if (c.parentHeading != 0)
            parent.AddChild(light);
        light->SetPosition(c.position);
        light->SetDirection(c.direction);
        BLightDesc d;
        ASSERT_TRUE(DescribeLight(light, &d));
        EXPECT_EQ(d.kind, RLIGHT_DIRECTIONAL);
        EXPECT_NEAR(d.direction.x, c.expected.x, 1e-5f);
        EXPECT_NEAR(d.direction.y, c.expected.y, 1e-5f);
        EXPECT_NEAR(d.direction.z, c.expected.z, 1e-5f);
        RVector3 got;
        light->GetDirection(&got);
        // A turn about the vertical leaves y alone, so this holds for the hung light too,
        // whichever space GetDirection answers in.
        EXPECT_NEAR(got.y, c.expected.y, 1e-5f);
        if (c.parentHeading == 0) {
            EXPECT_FLOAT_EQ(d.position.x, c.position.x);
            EXPECT_FLOAT_EQ(d.position.z, c.position.z);
            delete light;
        }
    }
}

TEST(LightObject, OnlyPermanentLightsOutliveTheScenesRelease)
{
    // Both lights live on the stack, so releasing them may only drop the scene's entries. They are
    // declared before the scene and therefore outlive it, which matters for the sun that stays
    // listed.
    RLightObject sun(RLIGHT_DIRECTIONAL, RVector3(), RVector3(1, 1, 1), RVector3(), 1e8f);
    RLightObject flare(RLIGHT_POINT, RVector3(), RVector3(1, 1, 1), RVector3(), 1500);
    sun.m_uFlags |= RLIGHT_FLAG_PERMANENT;
    RScene scene;
    scene.AddLight(&sun);
    scene.AddLight(&flare);
    scene.ReleaseLights();
    EXPECT_TRUE(scene.HasLight(&sun));
    EXPECT_FALSE(scene.HasLight(&flare));
}

class LightApply : public kvtest::SceneFixture
{
};

TEST_F(LightApply, ApplyPlacesTheLightFromItsAttachmentAndResendsIt)
{
    RObject ship(ROBJ_TRANSFORM);
    ship.SetPosition(RVector3(100, 0, 200));
    RLightObject fire(RLIGHT_POINT, RVector3(), RVector3(1, 0.5f, 0), RVector3(), 50);
    // The ship's transform is brought up to date before the light is attached, since the light's
    // place is worked out from it: (100, 0, 200) plus the offset (0, 10, 0) gives (100, 10, 200).
    ship.UpdateTransform(false);
    fire.SetAttachment(&ship, ATTACH_RELATIVE);
    fire.GetAttachment()->offset = RVector3(0, 10, 0);
    ASSERT_NE(m_engine.AddLight(&fire), -1);
    // Whatever adding the light sent is dropped, so the single SetLight counted next comes from
    // Apply.
    Device().ClearCalls();
    fire.Apply();
    EXPECT_EQ(Calls({ "SetLight" }), std::vector<std::string>({ "SetLight" }));
    BLightDesc d;
    ASSERT_TRUE(DescribeLight(&fire, &d));
    EXPECT_FLOAT_EQ(d.position.x, 100.0f);
    EXPECT_FLOAT_EQ(d.position.y, 10.0f);
    EXPECT_FLOAT_EQ(d.position.z, 200.0f);
    // The engine belongs to the fixture and outlives this local light, so the light must be taken
    // out before it goes.
    m_engine.RemoveLight(&fire);
}

} // namespace
