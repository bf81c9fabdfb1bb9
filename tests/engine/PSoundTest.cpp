/*
 * Checks how sound levels become volumes, how audibility falls with distance, and how a PSound3D
 * behaves while no sound manager exists. The sounds are built from a name that has no sound behind
 * it, so the tests exercise the object's own state and arithmetic instead of playback.
 */
#include <gtest/gtest.h>

#include "engine/PLog.h"
#include "engine/PSound.h"
#include "engine/PSoundMgr.h"

namespace {

// Loading a missing sound writes to the log; it is closed before the test ends.
class SilentSoundTest : public testing::Test
{
protected:
    void TearDown() override { CloseLog(); }
};

} // namespace

// Levels 0..256 in hundredths of a decibel, rounded toward zero.
TEST(SoundLevels, LevelsBecomeHundredthsOfADecibel)
{
    struct Case
    {
        int level;
        int32_t sound;
        int32_t master;
    };
    // The values lie on a line of 2000 over 256 levels: 255 is -7.8125 exactly and is expected as
    // -8. Level 0 and below give the minimum passed as second argument.
    const Case cases[] = {
        { 256, 0, 0 }, { 128, -1000, -1000 }, { 255, -8, -8 }, { 1, -1993, -1993 }, { 0, -10000, -2000 },
        { -40, -10000, -2000 }, { 300, 0, 0 }, // above full it stays full
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SoundLevelToVolume(c.level, -10000), c.sound) << c.level;
        EXPECT_EQ(SoundLevelToVolume(c.level, -2000), c.master) << c.level;
    }
}

// Minimum 10 m, maximum 1010 m, loudness 100.
TEST_F(SilentSoundTest, AudibilityFallsWithDistance)
{
    PSound3D open("no such sound", false);
    open.SetMinMaxDistance(10, 1010);
    struct Case
    {
        float distance;
        float audibility;
    };
    // From 10 to 1010 this is 22 - 20 * (distance - 10) / 1000, so 110 gives 20. Nearer than 10 it
    // is a flat 20.
    const Case cases[] = { { 5, 20 }, { 10, 22 }, { 110, 20 }, { 1010, 2 }, { 2000, 2 } };
    for (const Case& c : cases)
        EXPECT_NEAR(open.GetAudibility(c.distance, 100), c.audibility, 1e-4) << c.distance;

    // With true the extra 2 is gone: 510 is halfway, 20 * 0.5 = 10.
    PSound3D muted("no such sound", true);
    muted.SetMinMaxDistance(10, 1010);
    EXPECT_NEAR(muted.GetAudibility(510, 100), 10, 1e-4);
    EXPECT_NEAR(muted.GetAudibility(1010, 100), 0, 1e-4);
    EXPECT_NEAR(muted.GetAudibility(5, 100), 20, 1e-4);
}

// Without a device a sound is silent but harmless.
TEST_F(SilentSoundTest, WithoutADeviceEveryOperationIsSafe)
{
    ASSERT_EQ(g_pSoundMgr, nullptr);
    PSound3D sound("no such sound", false);
    EXPECT_FALSE(sound.HasBuffer());
    EXPECT_FALSE(sound.m_bPitchControl);
    EXPECT_EQ(sound.m_fMinDistance, 1.0f);
    EXPECT_EQ(sound.m_fMaxDistance, 1e9f);
    sound.Play(true);
    EXPECT_TRUE(sound.m_bLoop);
    EXPECT_FALSE(sound.IsPlaying());
    sound.Pause();
    EXPECT_TRUE(sound.m_bPaused);
    sound.Resume();
    EXPECT_FALSE(sound.m_bPaused);
    sound.SetVolume(100);
    sound.SetPitch(100);
    sound.SetPosition(1, 2, 3);
    EXPECT_EQ(sound.m_fPosition[1], 2.0f);
    sound.Stop();
    EXPECT_EQ(sound.m_nPlayId, -1);
    EXPECT_EQ(sound.Lock(), nullptr);
    // Unlocking after a Lock that returned null must not drive the count below zero.
    sound.Unlock();
    EXPECT_EQ(sound.m_nLockCount, 0);
}
