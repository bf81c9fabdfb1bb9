// ctest-resource-lock: game-data
// The particle definition file: records, their ramps and links, the sprite
// table, refused records, and the bundled file the sim reads.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/PPath.h"
#include "scene/RCamera.h"
#include "scene/RParticle.h"
#include "support/SceneFixture.h"
#include "support/TempFolder.h"

namespace {

// Tests write a definition text, load it and look at the records through the lookups of RParticle.
// The table is shared by the whole process, so it is emptied before each Load and once more at the
// end of every test.
class ParticleTable : public kvtest::SceneFixture
{
protected:
    ~ParticleTable() override { RParticle::Unload(); }

    // Unloading first lets the loops below call this once for each case. Pointers to records of an
    // earlier Load must not be used after it.
    void Load(const std::string& text)
    {
        m_files.Write("Test.psf", text);
        PPath folder;
        folder.Set(m_files.Path().c_str(), nullptr);
        RParticle::Unload();
        RParticle::LoadDefinitions(folder, "Test.psf");
    }

    TempFolder m_files;
};

// Each kind is read in its own pass. The third particle has no name, which ends the particles, so
// Late is not read; the light that follows it in the file still is. Puff finds its type b although
// B stands after it, so particles are in the table before effects are linked. Names match without
// regard to case.
TEST_F(ParticleTable, ReadsRecordsOfEachKindInOrderUntilOneHasNoName)
{
    Load("[PARTICLE]\nName = A\n"
         "[EFFECT]\nName = Puff\nType1 = b\n"
         "[PARTICLE]\nName = B\n"
         "[PARTICLE]\nSprite = 3\n"
         "[PARTICLE]\nName = Late\n"
         "[LIGHT]\nName = Glow\n");
    EXPECT_EQ(RParticle::GetParticleTypeCount(), 2);
    int index = 0;
    EXPECT_NE(RParticle::FindParticleType("b", &index), nullptr);
    EXPECT_EQ(index, 1);
    // A failed lookup also writes to the index, setting it to -1 instead of leaving the 1 from the
    // search before.
    EXPECT_EQ(RParticle::FindParticleType("Late", &index), nullptr);
    EXPECT_EQ(index, -1);
    RParticleEffect* puff = RParticle::FindEffect("PUFF", nullptr);
    ASSERT_NE(puff, nullptr);
    ASSERT_EQ(puff->m_nTypeCount, 1);
    EXPECT_EQ(puff->m_aParticleTypes[0], RParticle::GetParticleType(1));
    EXPECT_NE(RParticle::FindLightEffect("glow", nullptr), nullptr);
}

// The file counts sprites from 1, the table from 0. A pair is put in order and its upper number
// left out: Sprite = 7, 3 gives first 3 - 1 = 2 and range 7 - 3 = 4. An equal pair is one fixed
// sprite with range 1. For animations Random counts only without Loop, as the last case shows.
TEST_F(ParticleTable, SpritesAndFramesAreOneBasedInTheFile)
{
    struct Case
    {
        const char* keys;
        int first, range;
        bool random, animate;
    } cases[] = {
        { "", 0, 1, false, false },
        { "Sprite = 5", 4, 1, false, false },
        { "Sprite = 7, 3", 2, 4, true, false },
        { "Sprite = 3, 3", 2, 1, false, false },
        { "Animate = 1, 5", 0, 4, false, true },
        { "Animate = 2, 6\nRandom = TRUE", 1, 4, true, true },
        { "Animate = 2, 6\nLoop = TRUE\nRandom = TRUE", 1, 4, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        Load(std::string("[PARTICLE]\nName = P\n") + c.keys + "\n");
        const RParticleType* t = RParticle::GetParticleType(0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->m_uFirstSprite, c.first);
        EXPECT_EQ(t->m_uSpriteRange, c.range);
        EXPECT_EQ((t->m_uFlags & PTYPE_RANDOM_SPRITE) != 0, c.random);
        EXPECT_EQ((t->m_uFlags & PTYPE_ANIMATE) != 0, c.animate);
    }
}

// RampUp switches a record to a three-stage life and Duration is then ignored: the ends are
// running sums, 0.5, 1.5 and 3.5. A ramp stores differences and not targets, so a width of 2, 6, 4
// becomes +4 and -2. Without RampUp the life is Duration and a Sustain key has no effect.
TEST_F(ParticleTable, LifeAndRampsTakeTheirForms)
{
    Load("[PARTICLE]\nName = Staged\nRampUp = 0.5\nSustain = 1\nRampDown = 2\nDuration = 9\n"
         "Width = 2\nWidthSustain = 6\nWidthEnd = 4\nColorEnd = 0, 0, 0, 0\nHeightSustain = 3\n"
         "[PARTICLE]\nName = Plain\nDuration = 4\nWidthSustain = 6\nEmissive = 0.5\nEmissiveEnd = 1\n");
    const RParticleType* staged = RParticle::GetParticleType(0);
    ASSERT_NE(staged, nullptr);
    EXPECT_FLOAT_EQ(staged->m_fRampUpEnd, 0.5f);
    EXPECT_FLOAT_EQ(staged->m_fSustainEnd, 1.5f);
    EXPECT_FLOAT_EQ(staged->m_fLifetime, 3.5f);
    EXPECT_TRUE(staged->m_uFlags & PTYPE_STAGED_WIDTH);
    EXPECT_FLOAT_EQ(staged->m_Width.d1, 4.0f);
    EXPECT_FLOAT_EQ(staged->m_Width.d2, -2.0f);
    // ColorEnd alone fades over the whole life even with a three-stage life.
    EXPECT_EQ(staged->m_uFlags & (PTYPE_LINEAR_COLOR | PTYPE_STAGED_COLOR), PTYPE_LINEAR_COLOR);
    // Entry 3 is the alpha. Color is not given, so it starts at 1 and falls by 1.
    EXPECT_FLOAT_EQ(staged->m_aColor[3].d1, -1.0f);
    // A Sustain without End keeps what it reached.
    EXPECT_FLOAT_EQ(staged->m_Height.d1, 2.0f);
    EXPECT_FLOAT_EQ(staged->m_Height.d2, 0.0f);

    const RParticleType* plain = RParticle::GetParticleType(1);
    ASSERT_NE(plain, nullptr);
    EXPECT_FLOAT_EQ(plain->m_fLifetime, 4.0f);
    // Sustain keys mean nothing without RampUp.
    EXPECT_EQ(plain->m_uFlags & (PTYPE_STAGED_WIDTH | PTYPE_LINEAR_WIDTH | PTYPE_RAMP), 0u);
    EXPECT_TRUE(plain->m_uFlags & PTYPE_LINEAR_EMISSIVE);
    // Halfway through life, 0.5 + 0.5 * (1 - 0.5) = 0.75.
    EXPECT_FLOAT_EQ(plain->m_Emissive.Linear(0.5f), 0.75f);
}

// Stage part a goes from 0 to 1 during the ramp up and b from 0 to 1 during the ramp down; the
// value is the start plus a times the first difference plus b times the second. At age 2.5, b is
// (2.5 - 1.5) / (3.5 - 1.5) = 0.5, so the width is 2 + 4 - 1 = 5.
TEST_F(ParticleTable, StagedRampFollowsTheThreeStagesOfALife)
{
    // RampUp 0.5, Sustain 1, RampDown 2; a quantity 2 -> 6 -> 4.
    const RParticleRamp width { 2.0f, 4.0f, -2.0f };
    struct Case
    {
        float age, a, b, value;
    } cases[] = {
        { 0.0f, 0.0f, 0.0f, 2.0f },
        { 0.25f, 0.5f, 0.0f, 4.0f },
        { 0.5f, 1.0f, 0.0f, 6.0f },
        { 1.0f, 1.0f, 0.0f, 6.0f },
        { 2.5f, 1.0f, 0.5f, 5.0f },
        { 3.5f, 1.0f, 1.0f, 4.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        // The last three arguments are the ends of the stages counted from birth, not their
        // lengths.
        const RParticleStage s = GetParticleStage(c.age, 0.5f, 1.5f, 3.5f);
        EXPECT_FLOAT_EQ(s.a, c.a);
        EXPECT_FLOAT_EQ(s.b, c.b);
        EXPECT_FLOAT_EQ(width.Staged(s), c.value);
    }
}

// A link is looked up while its record is being read. Ember asks for Ash too early and gets null,
// while Ash, read later, finds Ember. A record can name itself, as Spawn and the Morph of Far do.
// A link that finds nothing does not refuse the record.
TEST_F(ParticleTable, LinksFindOnlyRecordsReadSoFar)
{
    Load("[PARTICLE]\nName = Ember\nMorph = Ash\nSpawn = Ember\nSpawnCount = 3\nSpawnInterval = 0.2\n"
         "[PARTICLE]\nName = Ash\nMorph = ember\n"
         "[EFFECT]\nName = Near\nType1 = Ember\nLODRange = 300\nLODNext = Far\n"
         "[EFFECT]\nName = Far\nType1 = Ash\nLODNext = Near\nMorph = Far\nLightEffect = Nothing\n");
    const RParticleType* ember = RParticle::FindParticleType("Ember", nullptr);
    const RParticleType* ash = RParticle::FindParticleType("Ash", nullptr);
    ASSERT_TRUE(ember && ash);
    EXPECT_EQ(ember->m_pMorph, nullptr);
    EXPECT_EQ(ember->m_pSpawn, ember);
    EXPECT_EQ(ember->m_nSpawnCount, 3);
    EXPECT_FLOAT_EQ(ember->m_fSpawnInterval, 0.2f);
    EXPECT_EQ(ash->m_pMorph, ember);
    EXPECT_EQ(ash->m_pSpawn, nullptr);

    RParticleEffect* near = RParticle::FindEffect("Near", nullptr);
    RParticleEffect* far = RParticle::FindEffect("Far", nullptr);
    ASSERT_TRUE(near && far);
    // The range is kept squared, 300 * 300 = 90000, so levels can be compared by squared distance
    // without a root.
    EXPECT_FLOAT_EQ(near->m_fLODRangeSq, 90000.0f);
    EXPECT_EQ(near->m_pLODNext, nullptr);
    EXPECT_EQ(far->m_pLODNext, near);
    EXPECT_EQ(far->m_pMorph, far);
    EXPECT_EQ(far->m_pLightEffect, nullptr);
    // Without a LOD camera the named level plays.
    EXPECT_EQ(RParticle::SelectLevel(near, RVector3(1e6f, 0.0f, 0.0f)), near);
}

// Far stands before Near in the text because LODNext finds only earlier records. The range itself
// still belongs to the level: 300 plays Near, 301 goes on to Far. At 6000 Far is out of range as
// well and names no next level, so nothing plays.
TEST_F(ParticleTable, LevelsBeyondTheirRangeGiveWayToTheNext)
{
    Load("[PARTICLE]\nName = P\n"
         "[EFFECT]\nName = Far\nLODRange = 5000\n"
         "[EFFECT]\nName = Near\nLODRange = 300\nLODNext = Far\n");
    RParticleEffect* near = RParticle::FindEffect("Near", nullptr);
    RParticleEffect* far = RParticle::FindEffect("Far", nullptr);
    RCamera camera;
    RParticle::SetLODCamera(&camera);
    struct Case
    {
        float distance;
        RParticleEffect* level;
    } cases[] = { { 100.0f, near }, { 300.0f, near }, { 301.0f, far }, { 6000.0f, nullptr } };
    for (const Case& c : cases)
        EXPECT_EQ(RParticle::SelectLevel(near, RVector3(0.0f, 0.0f, c.distance)), c.level) << c.distance;
    // The camera is a local, and the shared table would otherwise keep pointing to it after the
    // test.
    RParticle::SetLODCamera(nullptr);
}

// Each bad record stands between good ones, which shows that it is dropped alone and reading goes
// on. Some values fail only once combined: at 1e10 a float cannot take up one more second, so the
// stages would have no length, and a width from -3e38 to 3e38 has a difference beyond the range of
// a float.
TEST_F(ParticleTable, RecordsThatCouldNotPlayAreLeftOutWithALogLine)
{
    struct Case
    {
        const char* section;
        const char* why;
    } cases[] = {
        { "[PARTICLE]\nName = Bad\nAnimate = 5, 5\n", "frame range" },
        { "[PARTICLE]\nName = Bad\nAnimate = 250, 300\n", "frame range" },
        { "[PARTICLE]\nName = Bad\nSprite = 0\n", "sprite" },
        { "[PARTICLE]\nName = Bad\nSprite = 300\n", "sprite" },
        { "[PARTICLE]\nName = Bad\nRampUp = 0\n", "stage time" },
        { "[PARTICLE]\nName = Bad\nRampUp = 1\nRampDown = -1\n", "stage time" },
        { "[PARTICLE]\nName = Bad\nDuration = 0\n", "stage time" },
        // Stages too short to show in the summed life.
        { "[PARTICLE]\nName = Bad\nRampUp = 1e10\nSustain = 1\nRampDown = 1\n", "stage time" },
        { "[PARTICLE]\nName = Bad\nAnimate = 1, 3\nFrameRate = 0\n", "frame rate" },
        { "[PARTICLE]\nName = Bad\nWidth = -3e38\nWidthEnd = 3e38\n", "finite" },
        { "[PARTICLE]\nName = Good\n", "already defined" },
        { "[LIGHT]\nName = Bad\nFlicker = 0.5\nFlickerRate = 0\n", "flicker rate" },
        { "[EFFECT]\nName = Bad\nTypeCount = 0\n", "no particle types" },
        { "[EFFECT]\nName = Bad\nTypeCount = 2\nType1 = Good\n", "names no particle type" },
        { "[EFFECT]\nName = Bad\nType1 = Missing\n", "names no particle type" },
        { "[EFFECT]\nName = Bad\nCount = 2000000000\n", "counts" },
        { "[EFFECT]\nName = Bad\nStartCount = -1\n", "counts" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.section);
        // Made anew for each case and before Load, so the text searched below holds no reason
        // logged for an earlier case.
        kvtest::LogCapture log;
        Load(std::string("[PARTICLE]\nName = Good\n") + c.section
            + "[PARTICLE]\nName = After\n[LIGHT]\nName = L\n[EFFECT]\nName = Fine\nType1 = Good\n");
        // Bad is looked up among all three kinds, since the section may be any of them.
        EXPECT_EQ(RParticle::FindParticleType("Bad", nullptr), nullptr);
        EXPECT_EQ(RParticle::FindLightEffect("Bad", nullptr), nullptr);
        EXPECT_EQ(RParticle::FindEffect("Bad", nullptr), nullptr);
        // A refused record does not end its kind.
        EXPECT_NE(RParticle::FindParticleType("After", nullptr), nullptr);
        EXPECT_NE(RParticle::FindEffect("Fine", nullptr), nullptr);
        EXPECT_NE(log.Text().find(c.why), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("Test.psf"), std::string::npos);
    }
}

// Links are plain pointers set while the table is still growing. If records moved as more were
// added, early links would point to the old places; comparing every one of the 200 with the final
// address of its neighbour shows that they hold.
TEST_F(ParticleTable, ManyRecordsKeepEarlierReferencesValid)
{
    std::string text = "[PARTICLE]\nName = P0\n";
    for (int i = 1; i < 200; ++i)
        text += "[PARTICLE]\nName = P" + std::to_string(i) + "\nMorph = P" + std::to_string(i - 1) + "\n";
    text += "[EFFECT]\nName = E0\nType1 = P0\n";
    for (int i = 1; i < 200; ++i)
        text += "[EFFECT]\nName = E" + std::to_string(i) + "\nType1 = P" + std::to_string(i) + "\nLODNext = E"
            + std::to_string(i - 1) + "\n";
    Load(text);
    ASSERT_EQ(RParticle::GetEffectCount(), 200);
    for (int i = 1; i < 200; ++i) {
        EXPECT_EQ(RParticle::GetParticleType(i)->m_pMorph, RParticle::GetParticleType(i - 1));
        EXPECT_EQ(RParticle::GetEffect(i)->m_pLODNext, RParticle::GetEffect(i - 1));
        EXPECT_EQ(RParticle::GetEffect(i)->m_aParticleTypes[0], RParticle::GetParticleType(i));
    }
}

// Edges are divided by the size of the image and come out as left, top, right, bottom. On 128 by
// 64 pixels sprite 1 ends at 64 / 128 and 32 / 64, both 0.5. A rectangle larger than the image is
// not cut back: 128 / 64 gives 2.
TEST_F(ParticleTable, SpriteRectanglesBecomeImageFractions)
{
    Load("[SPRITES]\n1 = 0, 0, 64, 32\n256 = 64, 32, 128, 128\n");
    BNullImage image(128, 64, IMAGE_USE_TEXTURE_MAP, 0, 0, 0, 1);
    float uv[4] = {};
    ASSERT_TRUE(RParticle::GetSpriteUV(0, &image, uv));
    EXPECT_FLOAT_EQ(uv[2], 0.5f);
    EXPECT_FLOAT_EQ(uv[3], 0.5f);
    // Number 256 in the file is index 255, the last one; -1 and 256 are refused below.
    ASSERT_TRUE(RParticle::GetSpriteUV(255, &image, uv));
    EXPECT_FLOAT_EQ(uv[0], 0.5f);
    EXPECT_FLOAT_EQ(uv[1], 0.5f);
    EXPECT_FLOAT_EQ(uv[3], 2.0f);
    EXPECT_FALSE(RParticle::GetSpriteUV(-1, &image, uv));
    EXPECT_FALSE(RParticle::GetSpriteUV(256, &image, uv));
}

// A missing file leaves an empty table and no error to handle, so lookups afterwards simply return
// null.
TEST_F(ParticleTable, UnopenableFileLoadsNothing)
{
    PPath folder;
    folder.Set(m_files.Path().c_str(), nullptr);
    RParticle::LoadDefinitions(folder, "Missing.psf");
    EXPECT_EQ(RParticle::GetEffectCount(), 0);
    EXPECT_EQ(RParticle::FindEffect("ShipSmoke", nullptr), nullptr);
}

TEST_F(ParticleTable, BundledFileDefinesEveryEffectTheGameAsksFor)
{
    // Capturing starts before the load, because refused records are reported only in the log.
    kvtest::LogCapture log;
    PPath folder;
    folder.Set(KV_SOURCE_DIR "/data/Sim/Art/Pyro", nullptr);
    RParticle::LoadDefinitions(folder, "Pyro.psf");
    for (const char* name : { "ShellSplash", "eSmallSplash", "eOrdSplashMed", "eOrdSplashBig", "eDepthCharge",
             "eDcUnderwater", "eHugeboom_base", "eBigboom_base", "eBigBoom_base", "eMedBoom1", "eMedBoom2",
             "eFlak", "ePlaneBits", "eSmallOrdHit", "eTorpHit", "eMuzzleAA", "eMuzzleSmall", "eMuzzleBig",
             "eTorpElectricTrail", "ePlaneDeath", "ShipSmoke", "eCavitations", "smfirestorm00",
             "eBillowSmoke", "eSmokeScreen" })
        EXPECT_NE(RParticle::FindEffect(name, nullptr), nullptr) << name;
    // A record could be refused without being one of the names above, so the log is searched for
    // any that was left out.
    EXPECT_EQ(log.Text().find("left out"), std::string::npos) << log.Text();
}

} // namespace
