// ctest-labels: display
// ctest-resource-lock: game-data
// The view over the sea drawn by the OpenGL device at noon, at dusk and on a
// moonlit night, with the sky, the sea and its reflection and the clouds, then
// with a convoy trailing wakes and its leader burning:
// each frame is checked loosely and kept as a picture in the build folder.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/BImageWriters.h"
#include "scene/RMaterialLibrary.h"
#include "support/ConvoyScene.h"
#include "support/EnvironmentScene.h"
#include "support/RenderTestSupport.h"
#include "support/SceneDisplay.h"

namespace {

constexpr int32_t W = 1024;
constexpr int32_t H = 768;

class EnvironmentPictures : public kvtest::SceneDisplayTest<W, H>
{
protected:
    void SetUp() override
    {
        kvtest::SceneDisplayTest<W, H>::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_engine->m_bLODFog = true;
    }
};

// How alike a row band of the sea is to itself shifted by a lag: the
// correlation of its brightness along the rows after the slow changes
// (the light across the view) are taken out, 1 for a pattern that repeats
// at that lag.
float RowSelfLikeness(const std::vector<uint8_t>& bgra, int y, int lag)
{
    std::vector<float> row;
    for (int x = W / 8; x < W * 7 / 8; ++x) {
        float sum = 0.0f;
        for (int r = y - 1; r <= y + 1; ++r) {
            const uint8_t* p = bgra.data() + (static_cast<size_t>(r) * W + x) * 4;
            sum += static_cast<float>(p[0] + p[1] + p[2]);
        }
        row.push_back(sum);
    }
    const int half = std::max(2, lag / 4), n = static_cast<int>(row.size());
    std::vector<float> detail(row.size(), 0.0f);
    for (int x = half; x < n - half; ++x) {
        float mean = 0.0f;
        for (int k = -half; k <= half; ++k)
            mean += row[x + k];
        detail[x] = row[x] - mean / static_cast<float>(2 * half + 1);
    }
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int x = half; x + lag < n - half; ++x) {
        ab += detail[x] * detail[x + lag];
        aa += detail[x] * detail[x];
        bb += detail[x + lag] * detail[x + lag];
    }
    return aa > 0.0 && bb > 0.0 ? static_cast<float>(ab / std::sqrt(aa * bb)) : 0.0f;
}

void Save(const std::vector<uint8_t>& bgra, const char* name)
{
    kvtest::KeepPicture(std::string("Environment_") + name + ".png", W, H, bgra);
}

TEST_F(EnvironmentPictures, NoonDuskAndAMoonlitNightOverTheSea)
{
    struct Case
    {
        const char* name;
        kvtest::SkyState sky;
    };
    kvtest::SkyState noon, dusk, night, sunset;
    noon.sunElevation = 60.0f;
    noon.sunBearing = 200.0f;
    dusk.sunElevation = -5.0f;
    dusk.sunBearing = 300.0f;
    dusk.timeOfDay = 72000.0f;
    night.sunElevation = -40.0f;
    night.moonElevation = 12.0f;
    night.moonBearing = 5.0f;
    night.moonPhase = 0.5f;
    night.timeOfDay = 3600.0f;
    // The sun low ahead, a little to the right.
    sunset.sunElevation = 3.0f;
    sunset.sunBearing = 12.0f;
    sunset.timeOfDay = 70000.0f;
    const Case cases[] = { { "noon", noon }, { "dusk", dusk }, { "night", night }, { "sunset", sunset } };
    std::vector<Pixel> skies, seas, horizons;
    for (const Case& c : cases) {
        kvtest::EnvironmentScene view(W, H);
        view.SetSky(c.sky);
        view.SetSea(3, 250.0f); // waves of 1.5 m under a westerly
        view.Build();
        std::vector<uint8_t> frame;
        for (int i = 0; i < 3; ++i)
            view.Frame(&frame);
        Save(frame, c.name);
        // The sea's reflection texture, rendered through the device.
        BImage* reflection = view.Env().m_spReflectionImage.Get();
        ASSERT_NE(reflection, nullptr);
        const int32_t rw = reflection->m_nWidth, rh = reflection->m_nHeight;
        std::vector<uint8_t> mirror(static_cast<size_t>(rw) * rh * 4);
        ReadImageBGRA(reflection, mirror.data(), rw * 4);
        kvtest::KeepPicture(std::string("Environment_") + c.name + "_reflection.png", rw, rh, mirror);
        const uint8_t* centre = mirror.data() + (static_cast<size_t>(rh / 2) * rw + rw / 2) * 4;
        const uint8_t* corner = mirror.data() + (static_cast<size_t>(4) * rw + 4) * 4;
        if (c.sky.sunElevation >= 30.0f) {
            EXPECT_GT(centre[0], centre[2]) << "the noon sky overhead is mirrored blue";
            EXPECT_GT(corner[0] + corner[1] + corner[2], 150) << "a lit reflection";
        }
        // Looking north a little up: sky in the upper part, sea in the lower.
        const Pixel sky = Mean(frame, 0, H / 4), sea = Mean(frame, H - H / 5, H);
        skies.push_back(sky);
        horizons.push_back(Mean(frame, H * 55 / 100, H * 60 / 100));
        seas.push_back(sea);
        SCOPED_TRACE(c.name);
        if (c.sky.sunElevation >= 30.0f) {
            EXPECT_GT(sky.Sum(), sea.Sum() + 60) << "the sky is brighter than the sea at noon";
            EXPECT_GT(sky.b, sky.r) << "a blue noon sky";
        }
        if (c.sky.sunElevation < -15.0f) {
            EXPECT_LT(sky.Sum(), 90) << "a dark night sky";
            EXPECT_LT(Mean(frame, 0, H).Sum(), 90) << "a dark night frame";
            // The moon's disc stands out bright in the sky.
            int brightest = 0;
            for (int y = 0; y < H / 2; ++y)
                for (int x = 0; x < W; ++x) {
                    const uint8_t* p = frame.data() + (static_cast<size_t>(y) * W + x) * 4;
                    brightest = std::max(brightest, p[0] + p[1] + p[2]);
                }
            EXPECT_GT(brightest, 450) << "a lit moon disc";
        }

        // No pattern repeats across the sea: a band 300 to 900 m ahead is
        // not like itself shifted by the width of 50 or 64 m there (the
        // ripples' and the ground texture's repeats).
        for (float ahead : { 300.0f, 600.0f, 900.0f }) {
            const RVector3 eye = view.Camera().GetPosition();
            RVector3 a, b, d;
            m_engine->TransformToScreen(RVector3(eye.x, 0.0f, eye.z + ahead), &a);
            m_engine->TransformToScreen(RVector3(eye.x + 50.0f, 0.0f, eye.z + ahead), &b);
            m_engine->TransformToScreen(RVector3(eye.x + 64.0f, 0.0f, eye.z + ahead), &d);
            const int y = static_cast<int>(a.y);
            ASSERT_TRUE(y > H / 2 && y < H - 2) << ahead;
            for (int lag : { static_cast<int>(b.x - a.x + 0.5f), static_cast<int>(d.x - a.x + 0.5f) })
                EXPECT_LT(RowSelfLikeness(frame, y, lag), 0.5f)
                    << "a pattern repeating " << lag << " pixels apart " << ahead << " m ahead";
        }
        // The sun glitters on the water while it is up, and only then.
        EXPECT_EQ(view.Env().m_pSea->m_nGlitterCnt > 0, c.sky.sunElevation > 0.0f)
            << "glitter toward the sun";

        // The convoy on the same sea, its leader burning.
        kvtest::ConvoyOptions options;
        options.firstRow = 250.0f;
        kvtest::ConvoyScene convoy(view, options);
        ASSERT_FALSE(convoy.Ships().empty()) << "the generated hulls are staged";
        convoy.Run(30.0f);
        std::vector<uint8_t> withConvoy;
        for (int i = 0; i < 3; ++i) {
            convoy.Step(1.0f / 30.0f);
            view.Frame(&withConvoy);
        }
        Save(withConvoy, (std::string("convoy_") + c.name).c_str());
        EXPECT_GT(convoy.ActivePatches(), 10) << "wakes on the water";
        // By day the foam of each ship's wake shows behind it, brighter
        // than the sea beside it.
        for (const RShipObject* ship : convoy.Ships()) {
            if (c.sky.sunElevation < 30.0f)
                break;
            const auto brightness = [&](const RVector3& at, bool brightest) {
                RVector3 s;
                m_engine->TransformToScreen(at, &s);
                int best = 0, sum = 0, n = 0;
                for (int y = static_cast<int>(s.y) - 2; y <= static_cast<int>(s.y) + 2; ++y)
                    for (int x = static_cast<int>(s.x) - 6; x <= static_cast<int>(s.x) + 6; ++x, ++n) {
                        const uint8_t* p = withConvoy.data() + (static_cast<size_t>(y) * W + x) * 4;
                        best = std::max(best, p[0] + p[1] + p[2]);
                        sum += p[0] + p[1] + p[2];
                    }
                return brightest ? best : sum / n;
            };
            const RVector3 at = ship->GetWorldPosition();
            EXPECT_GT(brightness(RVector3(at.x, 0.0f, at.z - 60.0f), true),
                brightness(RVector3(at.x + 50.0f, 0.0f, at.z - 60.0f), false) + 90)
                << "a wake behind the ship at " << at.x << ", " << at.z;
        }
        // The leader's hull stands out against the sea and sky behind it.
        const RShipObject* leader = convoy.Ships()[0];
        RVector3 deck;
        m_engine->TransformToScreen(leader->GetWorldPosition() + RVector3(0.0f, 6.0f, 0.0f), &deck);
        const int dx = static_cast<int>(deck.x), dy = static_cast<int>(deck.y);
        ASSERT_TRUE(dx > 4 && dx < W - 4 && dy > 4 && dy < H - 4) << dx << " " << dy;
        int hull = 0;
        for (int y = dy - 3; y <= dy + 3; ++y)
            for (int x = dx - 3; x <= dx + 3; ++x) {
                const size_t at = (static_cast<size_t>(y) * W + x) * 4;
                for (int k = 0; k < 3; ++k)
                    hull = std::max(hull, std::abs(withConvoy[at + k] - frame[at + k]));
            }
        EXPECT_GT(hull, 20) << "the leader is drawn";
        // Its fire and smoke play, their particles risen above its deck.
        int above = 0;
        for (const RParticleEmitter* e : { leader->m_apFire[1], leader->m_pBillow }) {
            ASSERT_NE(e, nullptr);
            EXPECT_TRUE(e->m_uFlags & ROBJ_FLAG_VISIBLE);
            for (int32_t i = 0; i < e->GetParticleCount(); ++i)
                above += e->GetParticle(i)->IsLive()
                    && e->GetParticle(i)->m_vPosition.y > leader->m_aSectionBoxes[1].m_rYMax + 15.0f;
        }
        EXPECT_GT(above, 5) << "smoke above the burning ship";
        // And the picture shows it there: the sky above the leader has changed.
        RVector3 smoke;
        m_engine->TransformToScreen(leader->GetWorldPosition() + RVector3(0.0f, 40.0f, 0.0f), &smoke);
        const int sx = static_cast<int>(smoke.x), sy = static_cast<int>(smoke.y);
        ASSERT_LT(sy, dy) << "screen rows grow downwards";
        ASSERT_TRUE(sx > 8 && sx < W - 8 && sy > 8) << sx << " " << sy;
        long change = 0, n = 0;
        for (int y = sy - 6; y <= sy + 6; ++y)
            for (int x = sx - 6; x <= sx + 6; ++x, ++n) {
                const size_t at = (static_cast<size_t>(y) * W + x) * 4;
                for (int k = 0; k < 3; ++k)
                    change += std::abs(withConvoy[at + k] - frame[at + k]);
            }
        EXPECT_GT(change / n, 10) << "smoke drawn above the burning ship"; // faint against the night sky
        // At night its fire shows as flame: bright yellow-orange pixels on
        // the deck, red above blue.
        int flame = 0;
        for (int y = dy - 25; y <= dy + 5; ++y)
            for (int x = dx - 20; x <= dx + 20; ++x) {
                const uint8_t* p = withConvoy.data() + (static_cast<size_t>(y) * W + x) * 4;
                flame += p[2] > 150 && p[2] > p[0] + 80 && p[1] > p[0];
            }
        if (c.sky.sunElevation < -15.0f) {
            EXPECT_GT(flame, 6) << "flames on the burning ship at night";
        }
        // The waves run on: a second later the near sea has moved, the sky
        // has not.
        std::vector<uint8_t> later;
        convoy.Run(1.0f);
        view.Frame(&later);
        const auto moved = [&](int y0, int y1, int x0, int x1) {
            long sum = 0, n = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x, ++n)
                    for (int k = 0; k < 3; ++k) {
                        const size_t at = (static_cast<size_t>(y) * W + x) * 4 + k;
                        sum += std::abs(later[at] - withConvoy[at]);
                    }
            return static_cast<float>(sum) / static_cast<float>(n);
        };
        // (Left of the convoy and its wakes, right of its smoke.)
        const float waves = moved(H - H / 4, H, 0, W / 4), still = moved(H / 10, H / 4, W * 3 / 4, W);
        EXPECT_GT(waves, 0.2f + 4.0f * still) << "the waves move, the sky stays";
        // A low sun throws a path of light across the sea toward the eye,
        // brighter and redder than the dark sea beside it. The moon throws
        // none: the sea glitters in the sun alone, and the moon's light is
        // only what the reflection gives back, no brighter toward it.
        const bool sunPath = c.sky.sunElevation > 0.0f && c.sky.sunElevation < 10.0f;
        const bool moonPath = c.sky.sunElevation < -15.0f && c.sky.moonElevation > 0.0f;
        if (sunPath || moonPath) {
            RVector3 light;
            m_engine->TransformToScreen(view.Camera().GetPosition()
                    + (sunPath ? kvtest::SkyDirection(c.sky.sunElevation, c.sky.sunBearing)
                               : kvtest::SkyDirection(c.sky.moonElevation, c.sky.moonBearing))
                        * 1000.0f,
                &light);
            const int px = static_cast<int>(light.x);
            ASSERT_TRUE(px > 100 && px < W - 100) << px;
            const auto column = [&](int x0) {
                long r = 0, g = 0, b = 0, n = 0;
                for (int y = H * 62 / 100; y < H * 80 / 100; ++y)
                    for (int x = x0 - 10; x <= x0 + 10; ++x, ++n) {
                        const uint8_t* q = withConvoy.data() + (static_cast<size_t>(y) * W + x) * 4;
                        b += q[0];
                        g += q[1];
                        r += q[2];
                    }
                return Pixel { static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n) };
            };
            const Pixel path = column(px), aside = column(px > W / 2 ? px - 300 : px + 300);
            if (sunPath) {
                EXPECT_GT(path.Sum(), aside.Sum() + 60) << "the sun's path on the sea";
                EXPECT_GT(path.r, path.b) << "reddened by the low sun";
                const Pixel near = Mean(withConvoy, H - H / 5, H),
                            band = Mean(withConvoy, H * 55 / 100, H * 60 / 100);
                EXPECT_LT(near.Sum(), band.Sum()) << "the sea beside it stays darker than the horizon";
            } else {
                EXPECT_LT(path.Sum(), aside.Sum() + 15) << "no glitter under the moon";
                EXPECT_GE(path.b, path.r) << "the night sea stays blue-black, not red";
            }
        }
        // The sea at dusk is dark: below the red horizon band, not pale.
        if (c.sky.sunElevation < 0.0f && c.sky.sunElevation > -15.0f) {
            const Pixel near = Mean(withConvoy, H - H / 5, H),
                        band = Mean(withConvoy, H * 55 / 100, H * 60 / 100);
            EXPECT_LT(near.Sum() + 60, band.Sum()) << "a dark sea under the dusk horizon";
        }
    }
    // Dusk lies between the noon and the night, its horizon reddened.
    EXPECT_GT(horizons[1].r, horizons[1].b + 40);
    EXPECT_LT(skies[1].Sum(), skies[0].Sum());
    EXPECT_GT(skies[1].Sum(), skies[2].Sum());
}

} // namespace
