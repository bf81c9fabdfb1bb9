/*
 * Checks the state the base engine keeps by itself: light slots, viewports, the transform stack,
 * the camera and the texture stages, and then the blit clipper and the error texts beside it. Each
 * engine test builds its own BEngine, calls its setters and reads the public members or the
 * results of the transform and cull calls, so the tests do not depend on each other's engines.
 * Order counts within a test, since later checks build on the slots, matrices and flags left by
 * earlier ones. The clipper differs in that its bounds are set by a separate call before use.
 */
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "render/BDDHelpers.h"
#include "render/BEngine.h"
#include "render/BNullImage.h"
#include "scene/RViewport.h"
#include "support/ExpectFatal.h"
#include "support/RenderTestSupport.h"

namespace {

// Makes a distinct fake address for each n, such as 0x1030 for 3. The base 0x1000 keeps Light(0)
// from being null, which AddLight refuses. The result must never be dereferenced.
RLightObject* Light(int n)
{
    // The slot table compares pointers only.
    return reinterpret_cast<RLightObject*>(static_cast<intptr_t>(0x1000 + n * 16));
}

// A base engine that reports the rectangles its viewports get.
class ViewportEngine : public BEngine
{
public:
    ViewportEngine()
        : BEngine(640, 480, 32, false)
    {
    }
    int32_t GetFontHeight(int32_t) override { return 12; }
    int32_t GetTextWidth(const char* text, int32_t) override
    {
        // A fixed width per character makes text rectangles predictable: "abc" is 21 wide.
        return 7 * static_cast<int32_t>(std::strlen(text));
    }
    void DrawTextInRect(const char*, URect* rect, int32_t flags, UColor, int32_t, int32_t) override
    {
        // The rectangle is copied, so the test can read it after the call has returned.
        m_rText = *rect;
        m_nTextFlags = flags;
    }
    URect m_rText = { 0, 0, 0, 0 };
    // Starts at a value the test does not pass, so a recorded 0 proves that the draw call arrived.
    int32_t m_nTextFlags = -1;
};

} // namespace

TEST(EngineLights, SlotTableKeepsEightLightsAndRaisesTheFlagOnlyOnChange)
{
    BEngine engine(640, 480, 32, false);
    EXPECT_EQ(engine.AddLight(nullptr), -1);
    EXPECT_FALSE(engine.m_bLightsChanged);
    for (int i = 0; i < ENGINE_LIGHT_MAX; ++i)
        EXPECT_EQ(engine.AddLight(Light(i)), i);
    // All eight slots are taken, so a ninth light is turned away with -1.
    EXPECT_EQ(engine.AddLight(Light(8)), -1);
    engine.m_bLightsChanged = false;
    // A light already in the table gets its old slot back and no second one, and the flag stays
    // down because nothing changed.
    EXPECT_EQ(engine.AddLight(Light(3)), 3);
    EXPECT_FALSE(engine.m_bLightsChanged);
    EXPECT_EQ(engine.RemoveLight(Light(3)), 3);
    EXPECT_TRUE(engine.m_bLightsChanged);
    EXPECT_EQ(engine.RemoveLight(Light(3)), -1);
    // The slot freed by Light(3) is reused; the other lights keep their numbers.
    EXPECT_EQ(engine.AddLight(Light(9)), 3);
    engine.m_bLightsChanged = false;
    // An update moves no slot but still raises the flag, since the light's contents may differ.
    EXPECT_EQ(engine.UpdateLight(Light(9)), 3);
    EXPECT_TRUE(engine.m_bLightsChanged);
    EXPECT_EQ(engine.UpdateLight(Light(3)), -1);
    engine.ClearLights();
    for (RLightObject* slot : engine.m_aLights)
        EXPECT_EQ(slot, nullptr);
    engine.m_bLightsChanged = false;
    // Clearing a table that is already empty is no change, so the flag stays down.
    engine.ClearLights();
    EXPECT_FALSE(engine.m_bLightsChanged);
}

TEST(EngineViewports, CentresTargetsAndDefaults)
{
    // Declared before the engine so that it is destroyed after it.
    kvtest::RenderScope render;
    ViewportEngine engine;
    EXPECT_EQ(engine.m_fCenterX, 320.0f);
    EXPECT_EQ(engine.m_fNear, -500.0f);
    EXPECT_EQ(engine.m_fDepthRange, 1000.0f);
    EXPECT_EQ(engine.m_nStageCnt, 1);
    EXPECT_TRUE(engine.m_bClipping);

    URect r;
    r.Set(10, 20, 110, 220);
    engine.SetViewport3D(r);
    // The centre lies midway between the first and last pixel: the right edge 110 is exclusive, so
    // (10 + 109) / 2 is 59.5, and (20 + 219) / 2 is 119.5 down. m_fViewRight keeps the exclusive
    // edge itself.
    EXPECT_FLOAT_EQ(engine.m_fCenterX, 59.5f);
    EXPECT_FLOAT_EQ(engine.m_fCenterY, 119.5f);
    EXPECT_EQ(engine.m_fViewRight, 110.0f);

    // Without a viewport the rectangle falls back to the whole 640 by 480 screen, replacing the
    // one set above.
    engine.Begin3D(nullptr);
    EXPECT_EQ(engine.m_rViewport.right, 640);
    EXPECT_EQ(engine.m_rViewport.bottom, 480);
    RViewport view(r);
    engine.Begin3D(&view);
    EXPECT_EQ(engine.m_pViewport, &view);
    EXPECT_EQ(engine.m_rViewport.left, 10);

    BNullImage* target = kvtest::MakeImage(256, 128, PIXFMT_X8R8G8B8);
    engine.m_pTarget = target;
    // Ending the scene drops the viewport pointer and resets the rectangle to the current target's
    // size, here the image's 256 by 128 and not the screen's.
    engine.End3D();
    EXPECT_EQ(engine.m_pViewport, nullptr);
    EXPECT_EQ(engine.m_rViewport.right, 256);
    EXPECT_EQ(engine.m_rViewport.bottom, 128);
    // Detached before the delete, so the engine is not left holding a pointer to a freed image.
    engine.m_pTarget = nullptr;
    delete target;

    engine.SetDepthRange(1.0f, 5001.0f);
    // The range is stored as far minus near: 5001 - 1.
    EXPECT_EQ(engine.m_fDepthRange, 5000.0f);
    engine.SetMovieOrigin(UPoint { 3, 4 });
    EXPECT_EQ(engine.m_ptMovieOrigin.y, 4);

    engine.DrawTextAt("abc", 5, 6, UColor(0xFFFFFFFFu), 0, 0);
    // DrawTextAt builds the rectangle from the two measuring overrides: three characters of 7 from
    // x = 5, and a height of 12 from y = 6.
    EXPECT_EQ(engine.m_rText.right, 5 + 21);
    EXPECT_EQ(engine.m_rText.bottom, 6 + 12);
    EXPECT_EQ(engine.m_nTextFlags, 0);
}

TEST(EngineTransforms, TheStackHoldsSixLevelsAndIgnoresTheRest)
{
    BEngine engine(640, 480, 32, false);
    // Each level is marked by its x translation, so a pop shows which matrix it brought back. When
    // the loop ends the world matrix is level 6, which was set but never stored.
    for (int level = 0; level < 7; ++level) {
        RMatrix4 m;
        m.SetTranslation(static_cast<float>(level), 0, 0);
        engine.SetWorldMatrix(m);
        engine.PushTransforms();
    }
    EXPECT_EQ(engine.GetTransformDepth(), ENGINE_TRANSFORM_STACK);
    // The seventh push was ignored: six pops give back levels 5 .. 0.
    for (int level = 5; level >= 0; --level) {
        engine.PopTransforms();
        EXPECT_EQ(engine.m_mWorld.m[3][0], static_cast<float>(level));
    }
    // A pop from the empty stack leaves both the depth and the world matrix as they are.
    engine.PopTransforms();
    EXPECT_EQ(engine.GetTransformDepth(), 0);
    EXPECT_EQ(engine.m_mWorld.m[3][0], 0.0f);
}

TEST(EngineTransforms, CullingAndScreenMappingFollowTheCamera)
{
    BEngine engine(640, 480, 32, false);
    URect r;
    r.Set(0, 0, 640, 480);
    engine.SetViewport3D(r);
    // The field of view is a quarter turn in radians, and 0.75 is the viewport's 480 / 640.
    engine.SetCameraMatrices(RVector3(0, 0, 0), RMatrix3(), 1.5707964f, 0.75f, 1.0f, 1000.0f);
    EXPECT_EQ(engine.m_fNear, 1.0f);
    RVector3 s;
    engine.TransformToScreen(RVector3(0, 0, 10), &s);
    EXPECT_NEAR(s.x, 320.0f, 1e-3);
    EXPECT_NEAR(s.y, 240.0f, 1e-3);
    // CullSphere gives 0 for a sphere that is not to be drawn and 2 for these visible ones.
    EXPECT_EQ(engine.CullSphere(RVector3(0, 0, 10), 1.0f), 2);
    EXPECT_EQ(engine.CullSphere(RVector3(0, 0, -10), 1.0f), 0);
    // Behind the camera but reaching past the eye plane: drawn.
    EXPECT_EQ(engine.CullSphere(RVector3(0, 0, -0.5f), 2.0f), 2);
    // Exactly at the near distance is not culled by the near test.
    EXPECT_EQ(engine.CullSphere(RVector3(0, 0, 0.5f), 0.5f), 2);
    // Well in front of the camera but 500 to the side at a depth of 10, so the side test has to
    // reject it.
    EXPECT_EQ(engine.CullSphere(RVector3(500, 0, 10), 1.0f), 0);

    RMatrix3 turn;
    engine.SetWorldTransform(turn, RVector3(0, 0, 20));
    RVector3 w;
    // The default rotation leaves the point as it is, and the translation then adds 20 to z.
    engine.TransformToWorld(RVector3(1, 0, 0), &w);
    EXPECT_EQ(w, RVector3(1, 0, 20));

    URect whole;
    whole.Set(0, 0, 640, 480);
    engine.SetViewport2D(whole);
    // With a 2D viewport, points are already screen pixels and pass through unchanged, though a
    // camera and a world matrix are still set.
    engine.TransformToScreen(RVector3(17, 33, 0), &s);
    EXPECT_EQ(s, RVector3(17, 33, 0));
}

// A camera away from the origin and turned: the view takes the camera's
// position off first and then turns by the transposed rotation, so that what
// lies straight along the camera's own z axis lands in the viewport's centre.
TEST(EngineTransforms, TheViewFollowsACameraThatIsMovedAndTurned)
{
    BEngine engine(640, 480, 32, false);
    URect r;
    r.Set(0, 0, 640, 480);
    engine.SetViewport3D(r);
    RMatrix3 rotation; // rows: the camera's x, y and z axes in the world
    rotation.m[0][0] = 0, rotation.m[0][1] = 0, rotation.m[0][2] = -1;
    rotation.m[1][0] = 0, rotation.m[1][1] = 1, rotation.m[1][2] = 0;
    rotation.m[2][0] = 1, rotation.m[2][1] = 0, rotation.m[2][2] = 0;
    const RVector3 position(10, 2, 5);
    engine.SetCameraMatrices(position, rotation, 1.5707964f, 0.75f, 1.0f, 1000.0f);

    struct Case
    {
        RVector3 world, view;
    };
    // In the first row the offset from the camera is (20, 0, 0); its products with the three axis
    // rows are 0, 0 and 20. Turning by the untransposed matrix would give (0, 0, -20), behind the
    // camera.
    const Case cases[] = {
        { RVector3(30, 2, 5), RVector3(0, 0, 20) }, // ahead along the camera's z
        { RVector3(10, 2, 1), RVector3(4, 0, 0) }, // along the camera's x (world -z)
        { RVector3(10, 5, 5), RVector3(0, 3, 0) },
    };
    for (const Case& c : cases) {
        RVector3 v;
        engine.TransformToView(c.world, &v);
        EXPECT_NEAR(v.x, c.view.x, 1e-4);
        EXPECT_NEAR(v.y, c.view.y, 1e-4);
        EXPECT_NEAR(v.z, c.view.z, 1e-4);
    }
    RVector3 s;
    engine.TransformToScreen(RVector3(30, 2, 5), &s);
    EXPECT_NEAR(s.x, 320.0f, 1e-3);
    EXPECT_NEAR(s.y, 240.0f, 1e-3);
    // Behind the camera: culled.
    EXPECT_EQ(engine.CullSphere(RVector3(-10, 2, 5), 1.0f), 0);
    EXPECT_EQ(engine.CullSphere(RVector3(30, 2, 5), 1.0f), 2);
}

TEST(EngineStages, SettersFillTheRecordsAndCheckTheStage)
{
    kvtest::RenderScope render;
    BEngine engine(640, 480, 32, false);
    const float values[6] = { 0.5f, 0.25f, -0.25f, 0.5f, 2.0f, 0.1f };
    // The bump record is optional: it stays null until the first values for that stage arrive.
    EXPECT_EQ(engine.m_aStages[2].m_pBumpEnv, nullptr);
    engine.SetBumpEnvValues(values, 2);
    ASSERT_NE(engine.m_aStages[2].m_pBumpEnv, nullptr);
    EXPECT_EQ(engine.m_aStages[2].m_pBumpEnv->v[4], 2.0f);

    engine.SetClampU(true, 1);
    // A setter also raises STAGE_CHANGED beside its own bit.
    EXPECT_EQ(engine.m_aStages[1].m_uFlags & (STAGE_CLAMP_U | STAGE_CHANGED), STAGE_CLAMP_U | STAGE_CHANGED);
    engine.SetMinFilter(false, 1);
    EXPECT_EQ(engine.m_aStages[1].m_uFlags & STAGE_MIN_LINEAR, 0u);
    RMatrix4 m;
    engine.SetTextureMatrix(&m, 0);
    EXPECT_TRUE(engine.m_aStages[0].m_uFlags & STAGE_TEXTURE_MATRIX);
    // A null matrix switches the texture matrix off again.
    engine.SetTextureMatrix(nullptr, 0);
    EXPECT_FALSE(engine.m_aStages[0].m_uFlags & STAGE_TEXTURE_MATRIX);

    BNullImage* image = kvtest::MakeImage(4, 4, PIXFMT_X8R8G8B8);
    engine.SetTexture(image, 0);
    EXPECT_EQ(engine.m_aStages[0].GetImage(), image);
    EXPECT_EQ(render.m_ptrMgr.GetCount() > 0, true);
    engine.SetTexture(nullptr, 0); // the last reference frees the image

    // Stages 4 and -1 lie just outside the valid range at either end, and both must stop with the
    // failed condition as text.
    EXPECT_FATAL(engine.SetClampV(true, 4), "nStage < 0 || nStage >= TEXTURE_STAGE_MAX");
    EXPECT_FATAL(engine.SetTexGen(1, -1), "nStage < 0 || nStage >= TEXTURE_STAGE_MAX");
    // An image made for stage 1 must not be bound to stage 0.
    EXPECT_FATAL(
        {
            BNullImage* other = new BNullImage(4, 4, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8, 0, 1, 1);
            engine.SetTexture(other, 0);
        },
        "pImage != 0 && pImage->GetStage() != m_uTextureStage");
}

TEST(TextureStage, CopiesCarryTheirOwnOptionalRecords)
{
    kvtest::RenderScope render;
    BTextureStage engineStage;
    {
        // The inner scope destroys the material before the checks. Had the assignment copied only
        // the pointers, the engine's stage would now refer to freed records.
        BTextureStage material;
        material.GetBumpEnv()->v[0] = 0.75f;
        material.SetLightVector(2, nullptr);
        engineStage = material;
    }
    // The material is gone; the engine's copy still holds valid values.
    ASSERT_NE(engineStage.m_pBumpEnv, nullptr);
    EXPECT_EQ(engineStage.m_pBumpEnv->v[0], 0.75f);
    // The light vector was set from null, which stands for the default (0, 1, 0).
    EXPECT_EQ(engineStage.m_pLightVector->vector, RVector3(0, 1, 0));
    EXPECT_FATAL(
        {
            BNullImage* image = new BNullImage(4, 4, IMAGE_USE_TEXTURE_MAP, PIXFMT_X8R8G8B8, 0, 2, 1);
            BTextureStage stage(image, 1);
        },
        "pImage->GetStage() != nStage");
}

TEST(BlitClip, ClipsBothRectanglesTogether)
{
    struct Case
    {
        const char* what;
        URect dest, source;
        bool result;
        URect clippedDest, clippedSource;
    };
    // What is cut from one rectangle is cut from the other: a left edge moved from -10 to 0 moves
    // the source's left from 0 to 10, and a right edge cut from 700 to 640 takes the source's from
    // 100 to 40. When nothing is visible the rectangles are still changed and end up inverted,
    // such as left 0 with right -20, so they mean nothing after a false result.
    const Case cases[] = {
        { "left overhang", { -10, 5, 50, 40 }, { 0, 0, 60, 35 }, true, { 0, 5, 50, 40 }, { 10, 0, 60, 35 } },
        { "entirely left", { -100, 0, -20, 10 }, { 0, 0, 80, 10 }, false, { 0, 0, -20, 10 },
            { 100, 0, 80, 10 } },
        { "right and bottom", { 600, 470, 700, 500 }, { 0, 0, 100, 30 }, true, { 600, 470, 640, 480 },
            { 0, 0, 40, 10 } },
        { "inside", { 10, 10, 20, 20 }, { 0, 0, 10, 10 }, true, { 10, 10, 20, 20 }, { 0, 0, 10, 10 } },
        { "above", { 0, -30, 10, -10 }, { 0, 0, 10, 20 }, false, { 0, 0, 10, -10 }, { 0, 30, 10, 20 } },
    };
    // ClipBlit takes no bounds of its own and uses the ones set here, so this has to come first.
    SetBlitClip(0, 0, 640, 480);
    for (const Case& c : cases) {
        URect d = c.dest, s = c.source;
        // The source goes first and the destination second, the reverse of the table's order. Both
        // are changed in place, hence the copies.
        EXPECT_EQ(ClipBlit(s, d), c.result) << c.what;
        EXPECT_EQ(std::memcmp(&d, &c.clippedDest, sizeof d), 0) << c.what;
        EXPECT_EQ(std::memcmp(&s, &c.clippedSource, sizeof s), 0) << c.what;
    }
}

TEST(DDErrorText, KnownCodesHaveTheirTextAndOthersAreUnknown)
{
    // Zero, though it means success, has no text of its own and gets the fallback.
    EXPECT_STREQ(DDErrorText(0), "UNKNOWN DIRECT DRAW ERROR");
    EXPECT_STREQ(
        DDErrorText(0x887601C2u), "Access to this surface is being refused because the surface is gone.");
    // Two different codes share one text.
    EXPECT_STREQ(DDErrorText(0x8876017Cu), DDErrorText(0x8007000Eu));
    EXPECT_STREQ(DDErrorText(0x887600FFu), "Requested item was not found");
}
