#include "scene/RTexProc.h"
#include "engine/PClock.h"
#include "engine/PPath.h"
#include "engine/ProfileTestSupport.h"
#include "engine/TPtrMgr.h"
#include "port/NullRender.h"
#include "render/BImage.h"
#include "render/BNullEngine.h"
#include "scene/RMaterial.h"
#include "support/ScratchFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

using ::testing::HasSubstr;

namespace {

class TexProc : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SeedRandom(4357);
        gen = std::make_unique<RTexProc>();
        RTexProc::s_aNoiseOrigin[0] = RTexProc::s_aNoiseOrigin[1] = RTexProc::s_aNoiseOrigin[2] = 0.0f;
    }
    std::unique_ptr<RTexProc> gen;
};

std::vector<uint8_t> Wave(RTexProc& g, int side, RWaveParam x0, RWaveParam y0)
{
    std::vector<uint8_t> out((size_t)side * side, 0xEE);
    g.FillWave(out.data(), side, side, x0, y0, RWaveParam(), RWaveParam());
    return out;
}

} // namespace

TEST_F(TexProc, TheTablesAreUnitGradientsAndAPermutation)
{
    std::vector<int> seen(256, 0);
    for (int i = 0; i < 256; ++i) {
        ++seen[gen->m_aPermutation[i]];
        const float* g = gen->m_aGradients[i];
        EXPECT_NEAR(1.0f, std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]), 1e-5f) << i;
    }
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
    // The upper half repeats the first 258 entries, so lattice sums never
    // run off the tables.
    for (int i = 0; i < 258; ++i) {
        EXPECT_EQ(gen->m_aPermutation[i], gen->m_aPermutation[256 + i]);
        EXPECT_EQ(gen->m_aGradients[i][2], gen->m_aGradients[256 + i][2]);
    }
    EXPECT_FLOAT_EQ(1.0f, gen->m_aSine[64]);
}

TEST_F(TexProc, WavesCoverTheDomainOncePerPeriod)
{
    // 64 pixels: one sine period across the width, 0 to 254.
    std::vector<uint8_t> px = Wave(*gen, 64, { 0, 1, 1.0f }, { 0, 1, 0.0f });
    EXPECT_EQ(127, px[0]);
    EXPECT_EQ(254, px[16]);
    EXPECT_EQ(127, px[32]);
    EXPECT_EQ(0, px[48]);
    EXPECT_EQ(0, *std::min_element(px.begin(), px.end()));
    EXPECT_EQ(254, *std::max_element(px.begin(), px.end()));
    for (int row = 1; row < 64; ++row)
        EXPECT_TRUE(std::equal(px.begin(), px.begin() + 64, px.begin() + row * 64)) << row;

    // 256 pixels step one table entry a pixel and fill every row: a wave
    // down the image with a phase of a quarter turn starts at its crest.
    px = Wave(*gen, 256, { 0, 1, 0.0f }, { 64, 1, 1.0f });
    EXPECT_EQ(254, px[0]);
    EXPECT_EQ(127, px[64 * 256]);
    EXPECT_EQ(0, px[128 * 256 + 200]);
    EXPECT_EQ(px.end(), std::find(px.begin(), px.end(), 0xEE));

    // Waves add and clip: two crests together stay at 254.
    px = Wave(*gen, 8, { 2, 1, 1.0f }, { 64, 1, 1.0f });
    EXPECT_EQ(254, px[0]);
}

TEST_F(TexProc, NoiseIsZeroOnTheLatticeAndWrapsAtItsPeriod)
{
    // At whole coordinates every corner's offset is zero: only the offset is left.
    for (float x : { 0.0f, 3.0f, 17.0f })
        EXPECT_FLOAT_EQ(0.25f, gen->GradientNoise(x, 5.0f, 2.0f, 256, 1.0f, 0.25f)) << x;
    // Between them it varies, and a period of 8 repeats every 8 units.
    const float a = gen->GradientNoise(2.3f, 4.7f, 0.5f, 8, 1.0f, 0.0f);
    EXPECT_NE(0.0f, a);
    EXPECT_NEAR(a, gen->GradientNoise(10.3f, 4.7f, 0.5f, 8, 1.0f, 0.0f), 1e-5f);
    EXPECT_NEAR(a, gen->GradientNoise(2.3f, 12.7f, 0.5f, 8, 1.0f, 0.0f), 1e-5f);
    // The amplitude acts squared: twice the amplitude, four times the swing.
    for (float x : { 0.3f, 1.6f, 7.9f })
        EXPECT_NEAR(4.0f * gen->GradientNoise(x, 1.2f, 0.4f, 256, 1.0f, 0.0f),
            gen->GradientNoise(x, 1.2f, 0.4f, 256, 2.0f, 0.0f), 1e-5f)
            << x;
}

TEST_F(TexProc, AScaleBelowOneStillMakesNoise)
{
    // A period of zero would wrap the lattice by nothing; it is held at one.
    std::vector<uint8_t> px(16 * 16);
    gen->FillNoise(px.data(), 16, 16, 0.0f, 0.0f, 0.5f, 0.5f, 0.25f, 1.0f, 0.0f);
    gen->FillNoise(px.data(), 16, 16, 1e20f, -1e20f, 0.5f, -3.0f, 1e30f, 1.0f, 0.0f);
    SUCCEED();
}

TEST_F(TexProc, FractalsSumTheirOctavesWithTheirWeights)
{
    ASSERT_TRUE(gen->SetUpWeights(1.0f, 2.0f, 2.5f));
    EXPECT_FLOAT_EQ(1.0f, gen->m_aSpectralWeights[0]);
    EXPECT_FLOAT_EQ(0.5f, gen->m_aSpectralWeights[1]);
    EXPECT_FLOAT_EQ(0.25f, gen->m_aSpectralWeights[2]);
    // Two whole octaves and half of a third, each twice as fine; the first
    // wraps at the texture's period, the rest at the table's.
    const float x = 1.3f, y = 2.2f, z = 0.7f;
    const float expected = gen->GradientNoise(x, y, z, 16, 1.0f, 0.0f) * 1.0f
        + gen->GradientNoise(2 * x, 2 * y, 2 * z, 256, 1.0f, 0.0f) * 0.5f
        + 0.5f * 0.25f * gen->GradientNoise(4 * x, 4 * y, 4 * z, 256, 1.0f, 0.0f);
    EXPECT_NEAR(expected, gen->FractalNoise(x, y, z, 16, 2.5f, 2.0f), 1e-5f);

    // Fifteen octaves fill the table; a fraction more does not fit.
    EXPECT_TRUE(gen->SetUpWeights(1.0f, 2.0f, 15.0f));
    EXPECT_FALSE(gen->SetUpWeights(1.0f, 2.0f, 15.5f));
    EXPECT_FALSE(gen->SetUpWeights(1.0f, 2.0f, -1.0f));
}

TEST_F(TexProc, TheEngineTurnsFillsIntoTextures)
{
    BNullEngine engine(640, 480, 32, false, port::NullRenderDefaultCaps());
    BEngine* saved = g_pEngine;
    g_pEngine = &engine;
    kvprofile::LogCapture log;

    const RWaveParam crest { 0, 1, 1.0f };
    BImage* wave = gen->Wave(32, 16, 3, crest, RWaveParam(), nullptr, nullptr, 0, 0);
    ASSERT_NE(nullptr, wave);
    EXPECT_EQ(32, wave->m_nWidth);
    EXPECT_EQ(16, wave->m_nHeight);
    delete wave;
    BImage* noise = gen->Noise(64, 64, 3, 0, 0, 0, 8, 8, 1, 0, 0, 0);
    ASSERT_NE(nullptr, noise);
    delete noise;
    BImage* fractal = gen->Fractal(64, 64, 3, 0, 0, 0, 8, 8, 1, 0, 0, 0, 1.0f, 2.0f, 3.0f);
    ASSERT_NE(nullptr, fractal);
    delete fractal;

    // An animated noise: a chain of frames, each a depth step further on.
    BImage* frames = gen->NoiseFrames(16, 16, 4, 3, 0, 0, 0, 8, 8, 1, 64, 0, 0, 0);
    ASSERT_NE(nullptr, frames);
    int count = 0;
    for (BImage* f = frames->m_pFrames; f && count < 10; f = f->m_pFrames)
        ++count;
    EXPECT_EQ(4, count);
    delete frames;

    // Sides outside the generator's set, too many octaves, too many frames.
    EXPECT_EQ(nullptr, gen->Wave(100, 64, 3, crest, crest, nullptr, nullptr, 0, 0));
    EXPECT_EQ(nullptr, gen->Noise(512, 512, 3, 0, 0, 0, 8, 8, 1, 0, 0, 0));
    EXPECT_EQ(nullptr, gen->Fractal(64, 64, 3, 0, 0, 0, 8, 8, 1, 0, 0, 0, 1.0f, 2.0f, 16.0f));
    EXPECT_EQ(nullptr, gen->NoiseFrames(16, 16, 100000, 3, 0, 0, 0, 8, 8, 1, 1, 0, 0, 0));
    EXPECT_THAT(log.Text(), HasSubstr("RTexProc: wave texture of 100 x 64 refused"));
    EXPECT_THAT(log.Text(), HasSubstr("RTexProc: fractal of 16 octaves refused"));
    g_pEngine = saved;
}

TEST_F(TexProc, MaterialStagesAskForGeneratedTextures)
{
    // Stages hold their images through the pointer table.
    TPtrMgr ptrMgr(256);
    TPtrMgr* savedPtrMgr = g_pPtrMgr;
    g_pPtrMgr = &ptrMgr;
    BNullEngine engine(640, 480, 32, false, port::NullRenderDefaultCaps());
    BEngine* saved = g_pEngine;
    g_pEngine = &engine;
    RTexProc* savedGen = g_pTexProc;
    g_pTexProc = gen.get();
    kvtest::ScratchFolder folder;
    folder.Write("sea.mdf",
        "[LEVEL1]\nDiffuse=255,255,255\n"
        "[STAGE10]\nTexture=PROCEDURAL\nSize=64,64\nProcedure=WAVE\nWaveX0=0,2,0.5\n"
        "[STAGE11]\nTexture=PROCEDURAL\nSize=32,32\nProcedure=NOISE\nNoiseScaleX=8\nNoiseScaleY=8\n"
        "NoiseColor=0,0,255\n");
    folder.Write("sky.mdf",
        "[LEVEL1]\nDiffuse=255,255,255\n"
        "[STAGE10]\nTexture=PROCEDURAL\nSize=16,16\nProcedure=NOISE\nFlipBook=TRUE\nFrameCnt=4\n"
        "NoiseScaleX=8\nNoiseScaleY=8\n"
        "[STAGE11]\nTexture=PROCEDURAL\nSize=16,16\nProcedure=FBM\nNoiseScaleX=4\nNoiseScaleY=4\nOctaves="
        "3\n");
    // Without scale keys the noise spans one lattice cell per image (scale
    // 1), not a single point of it.
    folder.Write("plain.mdf",
        "[LEVEL1]\nDiffuse=255,255,255\n"
        "[STAGE10]\nTexture=PROCEDURAL\nSize=32,32\nProcedure=NOISE\n"
        "[STAGE11]\nTexture=PROCEDURAL\nSize=32,32\nProcedure=FBM\n");
    folder.Write("bad.mdf",
        "[LEVEL1]\nDiffuse=255,255,255\n"
        "[STAGE10]\nTexture=PROCEDURAL\nSize=64,64\nProcedure=PLASMA\n"
        "[STAGE11]\nTexture=PROCEDURAL\nSize=300,300\nProcedure=WAVE\n");
    kvprofile::LogCapture log;
    {
        RMaterial sea;
        ASSERT_TRUE(sea.LoadFile(folder.Path(), "sea"));
        for (int stage = 0; stage < 2; ++stage)
            EXPECT_NE(nullptr, sea.GetTexture(stage)) << stage;
        // The blue ramp served the noise only.
        EXPECT_EQ(0xFFFFFFFFu, BImage::c_uRampColor);
        UColor c;
        sea.GetTexture(1)->GetPixel(5, 5, &c);
        EXPECT_EQ(0u, (c.m_nColor >> 16) & 0xFF) << "the noise is shades of blue";
    }
    {
        RMaterial sky;
        ASSERT_TRUE(sky.LoadFile(folder.Path(), "sky"));
        ASSERT_NE(nullptr, sky.GetTexture(0));
        EXPECT_NE(nullptr, sky.GetTexture(0)->m_pFrames) << "a flip book of noise";
        EXPECT_NE(nullptr, sky.GetTexture(1));
    }
    {
        RMaterial plain;
        ASSERT_TRUE(plain.LoadFile(folder.Path(), "plain"));
        for (int stage = 0; stage < 2; ++stage) {
            BImage* image = plain.GetTexture(stage);
            ASSERT_NE(nullptr, image) << stage;
            std::set<uint32_t> shades;
            for (int y = 0; y < 32; y += 3)
                for (int x = 0; x < 32; x += 3) {
                    UColor c;
                    image->GetPixel(x, y, &c);
                    shades.insert(c.m_nColor);
                }
            EXPECT_GT(shades.size(), 8u) << "stage " << stage << " is not flat";
        }
    }
    {
        RMaterial bad;
        ASSERT_TRUE(bad.LoadFile(folder.Path(), "bad"));
        EXPECT_EQ(nullptr, bad.GetTexture(0));
        EXPECT_EQ(nullptr, bad.GetTexture(1));
        EXPECT_THAT(log.Text(), HasSubstr("unknown procedure PLASMA"));
        EXPECT_THAT(log.Text(), HasSubstr("refused"));
    }
    g_pTexProc = savedGen;
    g_pEngine = saved;
    g_pPtrMgr = savedPtrMgr;
}

// A created stage image (Size without PROCEDURAL) larger than the device's
// textures, or than an image's sides hold, leaves the stage empty with the
// loader's line instead of ending the program; a size the device takes is
// made as asked.
TEST(MaterialStages, ASizeTheDeviceCannotTakeLeavesTheStageEmpty)
{
    TPtrMgr ptrMgr(256);
    TPtrMgr* savedPtrMgr = g_pPtrMgr;
    g_pPtrMgr = &ptrMgr;
    BNullEngine engine(640, 480, 32, false, port::NullRenderDefaultCaps());
    BEngine* saved = g_pEngine;
    g_pEngine = &engine;
    kvtest::ScratchFolder folder;
    const struct
    {
        const char* size;
        bool made;
    } cases[] = {
        { "64,32", true },
        { "2048,2048", true },
        { "32768,64", false },
        { "64,40000", false },
        { "2147483647,2147483647", false },
        { "4096,4096", false },
        { "0,64", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        folder.Write("sized.mdf",
            std::string("[LEVEL1]\nDiffuse=255,255,255\n[STAGE10]\nTexture=Target\nSize=") + c.size + "\n");
        kvprofile::LogCapture log;
        RMaterial sized;
        ASSERT_TRUE(sized.LoadFile(folder.Path(), "sized"));
        BImage* image = sized.GetTexture(0);
        EXPECT_EQ(c.made, image != nullptr);
        if (image) {
            int w = 0, h = 0;
            ASSERT_EQ(2, std::sscanf(c.size, "%d,%d", &w, &h));
            EXPECT_EQ(w, image->m_nWidth);
            EXPECT_EQ(h, image->m_nHeight);
        } else {
            EXPECT_THAT(log.Text(), HasSubstr("texture Target of stage 0 not available"));
        }
    }
    g_pEngine = saved;
    g_pPtrMgr = savedPtrMgr;
}

// A forced level falls back to the next lower level that has a Diffuse
// colour; one above the highest level a device draws is taken as that level
// with the loader's line, so a huge Force does not search every number down
// to the file's sections; one below level 1 loads nothing.
TEST(MaterialLevels, AForcedLevelFallsBackToTheLevelsTheFileHas)
{
    kvtest::ScratchFolder folder;
    const struct
    {
        const char* force;
        bool loads;
        int red;
        bool bounded;
    } cases[] = {
        { "3", true, 2, false },
        { "1", true, 1, false },
        { "4", true, 4, false },
        { "2147483647", true, 4, true },
        { "5", true, 4, true },
        { "0", false, 0, false },
        { "-2147483647", false, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.force);
        folder.Write("levels.mdf",
            std::string("[MATERIAL]\nForce=") + c.force
                + "\n[LEVEL1]\nDiffuse=1,0,0\n[LEVEL2]\nDiffuse=2,0,0\n[LEVEL4]\nDiffuse=4,0,0\n");
        kvprofile::LogCapture log;
        RMaterial material;
        ASSERT_EQ(c.loads, material.LoadFile(folder.Path(), "levels"));
        if (c.loads) {
            EXPECT_EQ(c.red, material.m_cDiffuse.GetRed());
        }
        EXPECT_EQ(c.bounded, log.Text().find("forced level") != std::string::npos) << log.Text();
    }
}
