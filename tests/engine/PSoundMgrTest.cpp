// ctest-labels: audio
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PSound.h"
#include "engine/PSoundMgr.h"
#include "engine/RMatrix3.h"
#include "engine/RVector3.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"
#include "support/ToneWave.h"

namespace {

// Runs every test on OpenAL (its silent output in the test environment) and
// on the game's own silent device.
class SoundMgrTest : public testing::TestWithParam<const char*>
{
protected:
    // The fixture's members are built before this runs, so both environment variables are in place
    // when the manager opens its device. The config must exist before the manager, which takes its
    // settings from it.
    void SetUp() override
    {
        ResetLogAndHome();
        m_temp.Write("tone.wav", ToneWave(22050, 22050, 440.0, 8000.0));
        // 1100 samples at 22050 Hz last about 50 ms, short enough for tests that wait for an end;
        // the tone lasts a second and is mostly looped.
        m_temp.Write("blip.wav", ToneWave(22050, 1100, 440.0, 8000.0));
        g_pConfig = new PConfig;
        g_pConfig->m_nDSoundMaster = 256;
        g_pSoundMgr = new PSoundMgr(0, 0);
        ASSERT_TRUE(g_pSoundMgr->IsReady());
        // Without this check a failed OpenAL start would fall back to the silent device, and the
        // "openal" run would pass without testing OpenAL.
        EXPECT_EQ(port::AudioIsNull(), std::string(GetParam()) == "null") << port::AudioDeviceName();
        g_pSoundMgr->StartPrimary();
    }
    // The manager is deleted first, while the sounds that may still sit on its channels exist; the
    // sounds follow, and the config goes last.
    void TearDown() override
    {
        delete g_pSoundMgr;
        g_pSoundMgr = nullptr;
        m_sounds.clear();
        delete g_pConfig;
        g_pConfig = nullptr;
        CloseLog();
    }

    // The fixture owns the sound, so the pointer holds until TearDown. Sounds are kept in order of
    // creation, which lets tests reach them by index, as in m_sounds[2].
    PSound* Sound(const char* name)
    {
        m_sounds.push_back(std::make_unique<PSound>((m_temp / name).c_str(), false));
        return m_sounds.back().get();
    }
    PSound3D* Sound3D(const char* name, bool mute = false)
    {
        auto sound = std::make_unique<PSound3D>((m_temp / name).c_str(), mute);
        // The plain pointer is taken before the move, which leaves the unique_ptr empty.
        PSound3D* raw = sound.get();
        m_sounds.push_back(std::move(sound));
        return raw;
    }
    int ChannelOf(int id)
    {
        // Starting from -1 means that an id for which FindSound writes no channel, such as the -1
        // of a refused Play, does not pass for channel 0.
        int channel = -1;
        g_pSoundMgr->FindSound(id, &channel);
        return channel;
    }
    std::string LogText() const
    {
        // The log is closed before the file is read, then the flag is set again because a test may
        // go on using the manager afterwards.
        CloseLog();
        g_bLogEnabled = true;
        return TempFolder::Read(m_temp / "kelvane/OrvexLog.txt");
    }
    // Runs frames until the id no longer plays (false when it never ends).
    bool WaitForEnd(int id)
    {
        // The limit of ten seconds turns a sound that never ends into a failed test instead of a
        // hang; the steady clock is not moved by changes of the system time.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            g_pSoundMgr->Update();
            if (!g_pSoundMgr->IsPlaying(id))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The order of declaration matters: m_state reads the path of m_temp in its initialiser, so
    // the folder has to be built first.
    TempFolder m_temp;
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
    ScopedEnv m_device { "KV_AUDIO", GetParam() };
    std::vector<std::unique_ptr<PSound>> m_sounds;
};

} // namespace

// Each string serves twice: as the value of KV_AUDIO and as the text that tests compare with
// "null" to know their device.
INSTANTIATE_TEST_SUITE_P(Devices, SoundMgrTest, testing::Values("openal", "null"));

// All 8 channels busy at priorities 3, 5, 2, 2, 7, 9, 10, 4.
TEST_P(SoundMgrTest, BusyChannelsGoToTheLeastImportantSound)
{
    const int priorities[] = { 3, 5, 2, 2, 7, 9, 10, 4 };
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(ChannelOf(g_pSoundMgr->Play(Sound("tone"), true, priorities[i], 0, 256, 0)), i);

    // The lowest priority held is 2, on channels 2 and 3. A 1 is refused, while a 2 is enough,
    // since a tie goes to the newcomer, and it takes the first of the two.
    EXPECT_EQ(g_pSoundMgr->Play(Sound("tone"), true, 1, 0, 256, 0), -1);
    int id = g_pSoundMgr->Play(Sound("tone"), true, 2, 0, 256, 0);
    EXPECT_EQ(ChannelOf(id), 2);
    // Channel 2 now holds the newer sound of priority 2 and is still the first of the lowest, so
    // it changes hands again.
    id = g_pSoundMgr->Play(Sound("tone"), true, 11, 0, 256, 0);
    EXPECT_EQ(ChannelOf(id), 2);
    // The first two loaded sounds were left alone, the third lost its channel.
    EXPECT_TRUE(g_pSoundMgr->IsSoundPlaying(m_sounds[0].get()));
    EXPECT_FALSE(g_pSoundMgr->IsSoundPlaying(m_sounds[2].get()));
    EXPECT_EQ(m_sounds[2]->m_nPlayId, -1);
}

// The channels hold priorities 11 to 18. Even 100, higher than all of them, is refused, so what
// counts is the priority of the holder and not how far the newcomer exceeds it.
TEST_P(SoundMgrTest, SoundsOfPriority11AndAboveKeepTheirChannels)
{
    for (int i = 0; i < 8; ++i)
        ASSERT_NE(g_pSoundMgr->Play(Sound("tone"), true, 11 + i, 0, 256, 0), -1);
    EXPECT_EQ(g_pSoundMgr->Play(Sound("tone"), true, 100, 0, 256, 0), -1);
    EXPECT_EQ(g_pSoundMgr->Play(Sound("tone"), true, -1, 0, 256, 0), -1);
}

// The same sound twice at once: the second plays as a duplicate sharing
// the samples, and goes when it has played out.
TEST_P(SoundMgrTest, ADuplicatePlaysTheSameSoundAgainAndGoesWhenItEnds)
{
    PSound* blip = Sound("blip");
    int first = g_pSoundMgr->Play(blip, false, 5, 0, 256, 0);
    int second = g_pSoundMgr->Play(blip, false, 5, 0, 256, 0);
    ASSERT_NE(first, -1);
    ASSERT_NE(second, -1);
    // The first id leads to the sound itself, the second to another object that points back
    // through m_pSource and uses the same sample buffer.
    EXPECT_EQ(g_pSoundMgr->FindSound(first, nullptr), blip);
    PSound* copy = g_pSoundMgr->FindSound(second, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, blip);
    EXPECT_EQ(copy->m_pSource, blip);
    EXPECT_EQ(copy->m_pBuffer->Buffer(), blip->m_pBuffer->Buffer());
    EXPECT_TRUE(g_pSoundMgr->IsSoundPlaying(blip));

    // From here on copy must not be used, because the duplicate goes when it ends. Waiting for the
    // second id first is harmless: an id that has already ended returns at once.
    ASSERT_TRUE(WaitForEnd(second));
    ASSERT_TRUE(WaitForEnd(first));
    EXPECT_EQ(g_pSoundMgr->FindSound(second, nullptr), nullptr);
    EXPECT_EQ(blip->m_nPlayId, -1);
    EXPECT_FALSE(g_pSoundMgr->IsSoundPlaying(blip));
}

// Deleting a sound whose duplicate still plays is reported; the duplicate
// keeps the samples it shares.
TEST_P(SoundMgrTest, DeletingASoundWithAPlayingDuplicateIsLogged)
{
    // Held here and not by the fixture, so that the test can delete it while the manager is still
    // running.
    auto tone = std::make_unique<PSound>((m_temp / "tone").c_str(), false);
    int first = g_pSoundMgr->Play(tone.get(), true, 5, 0, 256, 0);
    int second = g_pSoundMgr->Play(tone.get(), true, 5, 0, 256, 0);
    ASSERT_NE(second, -1);
    tone.reset();
    EXPECT_FALSE(g_pSoundMgr->IsPlaying(first));
    EXPECT_TRUE(g_pSoundMgr->IsPlaying(second));
    // A frame is run after the deletion to show that the duplicate also survives an Update without
    // its source.
    g_pSoundMgr->Update();
    EXPECT_TRUE(g_pSoundMgr->IsPlaying(second));
    EXPECT_NE(LogText().find("PSoundMgr error: sound deleted while duplicates still active!\r\n"),
        std::string::npos);
    g_pSoundMgr->Stop(second);
    EXPECT_FALSE(g_pSoundMgr->IsPlaying(second));
}

TEST_P(SoundMgrTest, ReservedChannelsServeOnlyTheirGroup)
{
    // Each of these refused requests for no channels still uses up a group id, 1 to 3, which is
    // why the next request gets 4.
    int none = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(g_pSoundMgr->ReserveChannels(&none, false), -1);
    int one = 1;
    EXPECT_EQ(g_pSoundMgr->ReserveChannels(&one, false), 4);
    EXPECT_EQ(one, 1);
    EXPECT_EQ(g_pSoundMgr->m_aGroupAssignments[0], 4);

    // Group 0 fills the seven pool channels, then steals within the pool.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(ChannelOf(g_pSoundMgr->Play(Sound("tone"), true, 3, 0, 256, 0)), i + 1);
    // All seven pool channels hold priority 3, so the 5 takes the first of them, channel 1;
    // channel 0 is passed over because it belongs to group 4.
    EXPECT_EQ(ChannelOf(g_pSoundMgr->Play(Sound("tone"), true, 5, 0, 256, 0)), 1);
    // Group 4 gets its own channel, and only that one.
    EXPECT_EQ(ChannelOf(g_pSoundMgr->Play(Sound("tone"), true, 3, 4, 256, 0)), 0);
    // Within the group the usual rule holds: 4 displaces 3, and the next 3 is refused by the 4,
    // though the pool still has channels of priority 3.
    EXPECT_EQ(ChannelOf(g_pSoundMgr->Play(Sound("tone"), true, 4, 4, 256, 0)), 0);
    EXPECT_EQ(g_pSoundMgr->Play(Sound("tone"), true, 3, 4, 256, 0), -1);

    // Released, channel 0 is back in group 0, and group 4 has no channel left to play on.
    g_pSoundMgr->ReleaseChannels(4);
    EXPECT_EQ(g_pSoundMgr->m_aGroupAssignments[0], 0);
    EXPECT_EQ(g_pSoundMgr->Play(Sound("tone"), true, 3, 4, 256, 0), -1);
}

TEST_P(SoundMgrTest, ReservingTakesOnlyFreePoolChannels)
{
    for (int i = 0; i < 6; ++i)
        g_pSoundMgr->Play(Sound("tone"), true, 3, 0, 256, 0);
    // The count goes both ways: the caller asks for 3, but six of the eight channels are busy, so
    // 2 are granted and written back. The next request finds none, gets 0 and -1.
    int three = 3;
    int group = g_pSoundMgr->ReserveChannels(&three, false);
    EXPECT_EQ(group, 1);
    EXPECT_EQ(three, 2);
    int more = 2;
    EXPECT_EQ(g_pSoundMgr->ReserveChannels(&more, false), -1);
    EXPECT_EQ(more, 0);
    // The refused request used up an id all the same.
    int threeD = 1;
    // 3D channels have their own assignment table, so one is free here, but the group ids come
    // from one counter: 1 was granted, 2 refused, and this is 3.
    EXPECT_EQ(g_pSoundMgr->ReserveChannels(&threeD, true), 3);
    EXPECT_EQ(g_pSoundMgr->m_aGroup3DAssignments[0], 3);
}

TEST_P(SoundMgrTest, PlayIdsCountUpAndStartAgainBeforeTheStreamsId)
{
    PSound* tone = Sound("tone");
    EXPECT_EQ(g_pSoundMgr->Play(tone, true, 1, 0, 256, 0), 1);
    EXPECT_EQ(g_pSoundMgr->Play(tone, true, 1, 0, 256, 0), 2);
    EXPECT_EQ(g_pSoundMgr->Play(tone, true, 1, 0, 256, 0), 3);
    // The counter is set by hand to the last id before the restart, as counting there would take
    // some two billion plays.
    g_pSoundMgr->m_nNextPlayId = 0x7FFFFFFE;
    EXPECT_EQ(g_pSoundMgr->Play(tone, true, 1, 0, 256, 0), 0x7FFFFFFE);
    EXPECT_EQ(g_pSoundMgr->Play(tone, true, 1, 0, 256, 0), 1);
    EXPECT_FALSE(g_pSoundMgr->IsPlaying(PSoundMgr::STREAM_ID));
    EXPECT_EQ(g_pSoundMgr->FindSound(PSoundMgr::STREAM_ID, nullptr), nullptr);
}

// Pitch 256 doubles the recorded rate, 2048 and -2048 end at the limits;
// only a playing plain sound changes.
TEST_P(SoundMgrTest, PitchSetsTheFrequency)
{
    PSound* tone = Sound("tone");
    ASSERT_EQ(tone->m_dSampleRate, 22050.0);
    // The sound is not playing yet, so this call leaves the frequency at the recorded rate.
    tone->SetPitch(256);
    EXPECT_EQ(tone->m_pBuffer->GetFrequency(), 22050u);
    int id = g_pSoundMgr->Play(tone, true, 1, 0, 256, 256);
    EXPECT_EQ(tone->m_pBuffer->GetFrequency(), 44100u);
    struct Case
    {
        int pitch;
        uint32_t hertz;
    };
    // 256 steps make an octave, so the rate is multiplied by 2 to the power of pitch / 256: 128
    // gives 22050 * 1.41421 = 31183. For 2048 the result of 5644800 is cut to 100000, and for
    // -2048 about 86 is raised to 100.
    const Case cases[] = { { 0, 22050 }, { -256, 11025 }, { 2048, 100000 }, { -2048, 100 }, { 128, 31183 } };
    for (const Case& c : cases) {
        g_pSoundMgr->SetPitch(id, c.pitch);
        EXPECT_EQ(tone->m_pBuffer->GetFrequency(), c.hertz) << c.pitch;
    }

    PSound3D* engine = Sound3D("tone");
    int id3D = g_pSoundMgr->Play3D(engine, 0, 0, 0, true, 10, 0, 256);
    ASSERT_NE(id3D, -1);
    g_pSoundMgr->SetPitch(id3D, 256);
    EXPECT_EQ(engine->m_pBuffer->GetFrequency(), 22050u);
}

TEST_P(SoundMgrTest, LevelsBecomeVolumes)
{
    PSound* tone = Sound("tone");
    int id = g_pSoundMgr->Play(tone, true, 1, 0, 128, 0);
    EXPECT_EQ(tone->m_pBuffer->GetVolume(), -1000);
    g_pSoundMgr->SetVolume(id, 0);
    // Level 0 puts a sound at -10000, but the master volume only at -2000; at 128 both give -1000.
    EXPECT_EQ(tone->m_pBuffer->GetVolume(), -10000);
    g_pSoundMgr->SetVolume(id, 256);
    EXPECT_EQ(tone->m_pBuffer->GetVolume(), 0);
    g_pSoundMgr->SetMasterVolume(0);
    EXPECT_EQ(g_pSoundMgr->m_nMasterVolume, -2000);
    g_pSoundMgr->SetMasterVolume(128);
    EXPECT_EQ(g_pSoundMgr->m_nMasterVolume, -1000);
}

// 3D channels go to the sounds that are easiest to hear.
TEST_P(SoundMgrTest, PositionalChannelsGoToTheLoudestSounds)
{
    g_pSoundMgr->CreateListener();
    // The identity matrix leaves the listener unturned, and all entries are written out here
    // before it is used.
    RMatrix3 facingNorth;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            facingNorth.m[r][c] = r == c ? 1.0f : 0.0f;
    g_pSoundMgr->SetListener(RVector3(100, 0, 100), facingNorth);
    // Eight sounds at 10, 20, ... 80 m, loudness 100, heard to 1000 m.
    for (int i = 0; i < 8; ++i) {
        PSound3D* s = Sound3D("tone");
        s->SetMinMaxDistance(5, 1005);
        ASSERT_EQ(ChannelOf(g_pSoundMgr->Play3D(s, 100 + 10.0f * (i + 1), 0, 100, true, 100, 0, 256)), i);
        EXPECT_FLOAT_EQ(s->m_fDistance, 10.0f * (i + 1));
    }
    // This one is 900 m away, harder to hear than the farthest holder at 80 m, so it is refused
    // although its loudness is the same.
    PSound3D* far = Sound3D("tone");
    far->SetMinMaxDistance(5, 1005);
    EXPECT_EQ(g_pSoundMgr->Play3D(far, 100, 0, 1000, true, 100, 0, 256), -1);
    PSound3D* near = Sound3D("tone");
    near->SetMinMaxDistance(5, 1005);
    // At 15 m it is easier to hear than most holders and takes the channel of the faintest, the
    // sound at 80 m on channel 7.
    int id = g_pSoundMgr->Play3D(near, 100, 0, 115, true, 100, 0, 256);
    EXPECT_EQ(ChannelOf(id), 7);
    EXPECT_FALSE(g_pSoundMgr->IsSoundPlaying(m_sounds[7].get()));

    int seen = 0;
    // GetNextSound3D takes no argument, so the manager itself remembers the place in the walk, and
    // two walks cannot be interleaved.
    for (PSound3D* s = g_pSoundMgr->GetFirstSound3D(); s; s = g_pSoundMgr->GetNextSound3D())
        ++seen;
    EXPECT_EQ(seen, 8);
}

// A sound muted beyond its maximum distance is not started there at all.
TEST_P(SoundMgrTest, AMutedSoundBeyondItsMaximumDistanceIsRefused)
{
    PSound3D* muted = Sound3D("tone", true);
    muted->SetMinMaxDistance(10, 1010);
    // The distance of 1011 lies just past the maximum of 1010 and 1009 just within it, so the pair
    // pins the limit from both sides.
    EXPECT_EQ(g_pSoundMgr->Play3D(muted, 0, 0, 1011, true, 100, 0, 256), -1);
    EXPECT_EQ(g_pSoundMgr->GetFirstSound3D(), nullptr);
    EXPECT_NE(g_pSoundMgr->Play3D(muted, 0, 0, 1009, true, 100, 0, 256), -1);

    PSound3D* owned = Sound3D("tone");
    // The owner is only an address to the test, so a local variable will do.
    int marker = 0;
    int id
        = g_pSoundMgr->Play3DOwned(owned, &marker, RVector3(1, 2, 3), RVector3(4, 5, 6), false, 50, 0, 200);
    ASSERT_NE(id, -1);
    EXPECT_EQ(owned->m_pOwner, &marker);
    EXPECT_EQ(owned->m_fPosition[2], 3.0f);
    EXPECT_EQ(owned->m_nPriority, 50);
}

TEST_P(SoundMgrTest, APausedSoundKeepsItsChannel)
{
    PSound* blip = Sound("blip");
    int id = g_pSoundMgr->Play(blip, false, 3, 0, 256, 0);
    blip->Pause();
    EXPECT_FALSE(blip->IsPlaying());
    // The wait is twice the length of the blip, so a sound that was not paused would have ended by
    // now. The sound itself reports that it is not playing, while the manager still counts its id
    // as active.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    g_pSoundMgr->Update();
    EXPECT_TRUE(g_pSoundMgr->IsPlaying(id));
    blip->Resume();
    EXPECT_FALSE(blip->m_bPaused);
    EXPECT_TRUE(WaitForEnd(id));
}

TEST_P(SoundMgrTest, StoppingFreesChannels)
{
    PSound* a = Sound("tone");
    PSound3D* b = Sound3D("tone");
    int idA = g_pSoundMgr->Play(a, true, 3, 0, 256, 0);
    int idA2 = g_pSoundMgr->Play(a, true, 3, 0, 256, 0);
    int idB = g_pSoundMgr->Play3D(b, 0, 0, 0, true, 10, 0, 256);
    g_pSoundMgr->Stop(idA);
    EXPECT_FALSE(g_pSoundMgr->IsPlaying(idA));
    EXPECT_TRUE(g_pSoundMgr->IsPlaying(idA2));
    // The sound's own playing was stopped by id above; StopSound also ends the duplicate made from
    // it.
    g_pSoundMgr->StopSound(a);
    EXPECT_FALSE(g_pSoundMgr->IsPlaying(idA2));
    EXPECT_TRUE(g_pSoundMgr->IsPlaying(idB));
    // A null sound stands for all of them, 3D sounds included.
    g_pSoundMgr->StopSound(nullptr);
    EXPECT_FALSE(g_pSoundMgr->IsPlaying(idB));
    EXPECT_EQ(g_pSoundMgr->GetFirstSound3D(), nullptr);
}

TEST_P(SoundMgrTest, AFileThatCannotBeReadMakesASilentSound)
{
    // The file stops right after the name of its format chunk; the length of 16 keeps the zero
    // bytes in the string.
    m_temp.Write("broken.wav", std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
    PSound* missing = Sound("missing");
    PSound* broken = Sound("broken");
    EXPECT_FALSE(missing->HasBuffer());
    EXPECT_FALSE(broken->HasBuffer());
    EXPECT_EQ(g_pSoundMgr->Play(missing, false, 5, 0, 256, 0), -1);
    EXPECT_EQ(g_pSoundMgr->Play(broken, false, 5, 0, 256, 0), -1);
    EXPECT_FALSE(broken->IsPlaying());
    EXPECT_EQ(broken->Lock(), nullptr);
    std::string log = LogText();
    // The two codes differ, so the log tells a file that is missing from one that is damaged.
    EXPECT_NE(log.find("missing.wav\" (error 0xE100)"), std::string::npos) << log;
    EXPECT_NE(log.find("broken.wav\" (error 0x109)"), std::string::npos) << log;
}

TEST_P(SoundMgrTest, LockHandsOutTheSamples)
{
    PSound* tone = Sound("tone");
    auto* samples = static_cast<uint8_t*>(tone->Lock());
    ASSERT_NE(samples, nullptr);
    // A second lock returns the same pointer and only raises the count, so each Lock needs its own
    // Unlock.
    EXPECT_EQ(tone->Lock(), samples);
    EXPECT_EQ(tone->m_nLockCount, 2);
    samples[0] = 0x55;
    tone->Unlock();
    tone->Unlock();
    EXPECT_EQ(tone->m_nLockCount, 0);
    // One Unlock too many leaves the count at 0 instead of taking it below.
    tone->Unlock();
    EXPECT_EQ(tone->m_nLockCount, 0);
    EXPECT_EQ(tone->m_pBuffer->Buffer()->Data()[0], 0x55);
}

// Settings from outside are kept in range.
TEST(SoundMgrSettings, ConfiguredNumbersAreBounded)
{
    // This test does without the fixture, because the numbers must be in the config before the
    // manager is built.
    TempFolder temp;
    ScopedEnv state("XDG_STATE_HOME", temp.Path().c_str());
    ScopedEnv device("KV_AUDIO", "null");
    g_pConfig = new PConfig;
    g_pConfig->m_nDSoundChan2D = -3;
    g_pConfig->m_nDSoundChan3D = 1000000;
    g_pConfig->m_nDSoundMaster = 999;
    g_pSoundMgr = new PSoundMgr(0, 0);
    EXPECT_TRUE(g_pSoundMgr->IsReady());
    // A negative channel count gives 8 and a huge one is cut to 256, while 999 as master level
    // gives the same volume as the full 256.
    EXPECT_EQ(g_pSoundMgr->m_nSoundCnt, 8);
    EXPECT_EQ(g_pSoundMgr->m_nSound3DCnt, 256);
    EXPECT_EQ(g_pSoundMgr->m_nMasterVolume, 0);
    delete g_pSoundMgr;
    g_pSoundMgr = nullptr;

    // The manager is built anew for the second set of numbers: 3 is in range and stands, and -7
    // counts as level 0.
    g_pConfig->m_nDSoundChan2D = 3;
    g_pConfig->m_nDSoundMaster = -7;
    g_pSoundMgr = new PSoundMgr(0, 0);
    EXPECT_EQ(g_pSoundMgr->m_nSoundCnt, 3);
    EXPECT_EQ(g_pSoundMgr->m_nMasterVolume, -2000);
    delete g_pSoundMgr;
    g_pSoundMgr = nullptr;
    delete g_pConfig;
    g_pConfig = nullptr;
    CloseLog();
}

// When the device refuses a voice the sound goes silent with a log line,
// and the game goes on.
TEST_P(SoundMgrTest, ADeviceErrorSilencesTheSoundAndIsLogged)
{
    if (std::string(GetParam()) == "null")
        GTEST_SKIP() << "the silent device refuses nothing";
    // More voices than OpenAL gives (256 unless configured otherwise).
    std::vector<PSound*> sounds;
    for (int i = 0; i < 400; ++i) {
        sounds.push_back(Sound("blip"));
        // Played directly, the sounds are not held to the manager's 8 channels. They loop so that
        // each keeps its voice; a blip played once would end after 50 ms and might free it for the
        // next.
        sounds.back()->Play(true);
    }
    int silenced = 0;
    for (PSound* s : sounds) {
        // A refused sound is known by the loss of its buffer.
        if (!s->HasBuffer()) {
            ++silenced;
            EXPECT_FALSE(s->IsPlaying());
        }
    }
    EXPECT_GT(silenced, 0);
    // Sounds that got a voice before the limit was reached play on.
    EXPECT_TRUE(sounds.front()->IsPlaying());
    std::string log = LogText();
    EXPECT_NE(log.find("blip\" failed (OpenAL error"), std::string::npos) << log.substr(0, 2000);
    EXPECT_NE(log.find("the sound is silenced"), std::string::npos);
}
