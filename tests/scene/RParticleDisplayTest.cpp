// ctest-labels: display
// Smoke and fire drawn by the OpenGL device: a fire burning at the water line
// with its smoke rising above it. The frame is kept as a picture in the
// build folder.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PPath.h"
#include "scene/RCamera.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RParticle.h"
#include "scene/RParticleEmitter.h"
#include "scene/RScene.h"
#include "scene/RViewport.h"
#include "support/RenderTestSupport.h"
#include "support/SceneDisplay.h"
#include "support/TempFolder.h"

namespace {

// W and H size the fixture, the viewport and the scan over the pixels read back, so the three stay
// in step.
constexpr int32_t W = 640;
constexpr int32_t H = 480;

class ParticlePictures : public kvtest::SceneDisplayTest<W, H>
{
protected:
    // The definitions, with the puff image they hold, are unloaded before the base fixture takes
    // down its own part.
    void TearDown() override
    {
        RParticle::Unload();
        kvtest::SceneDisplayTest<W, H>::TearDown();
    }
};

TEST_F(ParticlePictures, SmokeRisesAboveABurningFire)
{
    // One soft round puff: white, its alpha falling off from the middle.
    TempFolder files;
    // The callback is asked for one byte at a time: bytes 0 to 2 are colour, byte 3 is alpha. The
    // middle of a 32-pixel row is 15.5, and d is the squared distance from it. At (15, 15) d is
    // about 0.002 and alpha 254; at the corner (0, 0) d is about 1.88, so alpha is 0 instead of
    // negative.
    const std::vector<uint8_t> puff = kvtest::Targa(32, 32, 32, false, [](int x, int y, int byte) {
        const float dx = (x - 15.5f) / 16.0f, dy = (y - 15.5f) / 16.0f;
        const float d = dx * dx + dy * dy;
        if (byte < 3)
            return 255;
        return d >= 1.0f ? 0 : static_cast<int>(255.0f * (1.0f - d));
    });
    files.Write("Puff.tga", std::string(puff.begin(), puff.end()));
    // A smoke particle lives 0.5 + 3 + 2 = 5.5 seconds and a flame 0.8, and smoke also moves
    // faster upwards, so the two separate in the picture. Both effects loop, so neither runs dry
    // during the test.
    files.Write("Fire.psf",
        "[SPRITES]\n1 = 0, 0, 32, 32\n"
        "[PARTICLE]\nName = Smoke\nRampUp = 0.5\nSustain = 3\nRampDown = 2\nVelocity = 0, 0.5, 0\n"
        "Width = 6\nWidthEnd = 24\nHeight = 6\nHeightEnd = 24\n"
        "Color = 150, 150, 150, 230\nColorEnd = 170, 170, 170, 0\n"
        "[PARTICLE]\nName = Flame\nDuration = 0.8\nVelocity = 0, 0.2, 0\nWidth = 6\nHeight = 8\n"
        "RegisterBottom = TRUE\nColor = 255, 140, 30, 255\nColorEnd = 255, 60, 0, 120\nEmissive = 1\n"
        "[EFFECT]\nName = Smoke\nImage = Puff\nLoop = TRUE\nCount = 60\nEmitInterval = 0.1\n"
        "EmitRadius = 1\nEmitPlanar = TRUE\nType1 = Smoke\n"
        "[EFFECT]\nName = Fire\nImage = Puff\nLoop = TRUE\nCount = 30\nStartCount = 4\n"
        "EmitInterval = 0.05\nEmitRadius = 2\nEmitPlanar = TRUE\nType1 = Flame\n");
    PPath folder;
    folder.Set(files.Path().c_str(), nullptr);
    folder.SetCurrent();
    RParticle::LoadDefinitions(folder, "Fire.psf");
    RParticleEffect* smokeEffect = RParticle::FindEffect("Smoke", nullptr);
    RParticleEffect* fireEffect = RParticle::FindEffect("Fire", nullptr);
    ASSERT_TRUE(smokeEffect && fireEffect);
    // An effect without an image is drawn as points, which would spoil the pixel counts below.
    ASSERT_TRUE(smokeEffect->m_spImage) << "the puff image did not load";

    RScene scene;
    for (RParticleEffect* effect : { smokeEffect, fireEffect }) {
        auto* emitter = new RParticleEmitter(effect);
        emitter->m_uFlags |= ROBJ_FLAG_VISIBLE;
        emitter->Start(nullptr, nullptr, nullptr);
        ASSERT_TRUE(scene.AddSortedObject(emitter));
    }
    // Five seconds of burning.
    for (int i = 0; i < 100; ++i)
        for (RRenderable* r = scene.m_pSortedList; r; r = r->m_pNext)
            r->Update(0.05f);

    RViewport viewport(URect { 0, 0, W, H });
    RCamera camera;
    camera.SetFieldOfView(1.0f, &viewport);
    camera.SetRange(1.0f, 2000.0f);
    camera.SetPosition(RVector3(0, 20, -120));
    // The view is level at height 20, which puts the fire at the origin below the middle of the
    // picture and leaves room for the smoke above it.
    camera.LookAt(RVector3(0, 20, 0));

    m_engine->BeginFrame(nullptr);
    scene.Render(&viewport, &camera, SCENE_PASS_SORTED);
    std::vector<uint8_t> screen;
    // The pixels are read while the frame is still open, before EndFrame.
    ASSERT_TRUE(ReadFrame(screen));
    m_engine->EndFrame();
    KeepPicture("Particles_fire.png", screen);

    // Fire: orange pixels; smoke: grey ones. The smoke's mean row lies above
    // the fire's (rows grow downwards).
    long fireRows = 0, fireCount = 0, smokeRows = 0, smokeCount = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // Four bytes to a pixel, stored blue, green, red.
            const uint8_t* p = screen.data() + (static_cast<size_t>(y) * W + x) * 4;
            const int r = p[2], g = p[1], b = p[0];
            // The flame's own 255, 140, 30 passes, as 255 > 30 + 80. Smoke has nearly equal
            // channels and falls to the second test; pixels with red at 40 or below count as
            // neither.
            if (r > 150 && r > b + 80) {
                fireRows += y;
                ++fireCount;
            } else if (r > 40 && std::abs(r - g) < 12 && std::abs(g - b) < 12) {
                smokeRows += y;
                ++smokeCount;
            }
        }
    // These two must stop the test on failure, since the counts are divisors in the next
    // comparison.
    ASSERT_GT(fireCount, 200);
    ASSERT_GT(smokeCount, 2000);
    EXPECT_LT(smokeRows / smokeCount + 20, fireRows / fireCount);
    // Taking off the head until the list is empty avoids reading m_pNext from a deleted emitter.
    while (RRenderable* r = scene.m_pSortedList) {
        scene.RemoveSortedObject(r);
        delete r;
    }
}

} // namespace
