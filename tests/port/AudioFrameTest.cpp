// ctest-labels: audio
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PSound.h"
#include "engine/PSoundMgr.h"
#include "engine/PWaveFile.h"
#include "engine/RMatrix3.h"
#include "engine/RVector3.h"
#include "port/Audio.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"
#include "support/ToneWave.h"

namespace {

struct Loudness
{
    double left = 0;
    double right = 0;
};

// The stretches of sound in a 16-bit stereo recording, split at silences.
std::vector<Loudness> Stretches(const std::vector<int16_t>& frames, uint32_t rate)
{
    std::vector<Loudness> out;
    const size_t gap = rate / 20;
    size_t quiet = gap;
    for (size_t i = 0; i + 1 < frames.size(); i += 2) {
        double l = frames[i];
        double r = frames[i + 1];
        if (std::fabs(l) < 200 && std::fabs(r) < 200) {
            ++quiet;
            continue;
        }
        if (quiet >= gap)
            out.emplace_back();
        quiet = 0;
        out.back().left += l * l;
        out.back().right += r * r;
    }
    return out;
}

// OpenAL's file writer, set up once: OpenAL reads its configuration once
// per process, so every test records into the same file.
struct Recorder
{
    TempFolder folder;
    std::string recording = folder / "out.wav";
    std::string config = folder.Write("alsoft.conf",
        "[general]\nchannels=stereo\nsample-type=int16\nfrequency=22050\nhrtf=false\n[wave]\nfile="
            + recording + "\n");
};

const Recorder& TheRecorder()
{
    static const Recorder recorder;
    return recorder;
}

// The recording's 16-bit stereo frames; empty when it cannot be read.
std::vector<int16_t> ReadRecording(const std::string& path)
{
    uint32_t size = 0;
    PWaveFormat* recorded = nullptr;
    uint8_t* samples = nullptr;
    if (PWaveFile::Load(path.c_str(), &size, &recorded, &samples) != 0)
        return {};
    std::unique_ptr<PWaveFormat> ownedFormat(recorded);
    std::vector<int16_t> frames;
    if (recorded->m_nChannels == 2 && recorded->m_nBitsPerSample == 16) {
        frames.resize(size / 2);
        std::memcpy(frames.data(), samples, frames.size() * 2);
    }
    delete[] samples;
    return frames;
}

} // namespace

// The listener and the sources share one frame: a sound east of a listener
// who faces north is heard on the right, and on the left once the listener
// turns south. OpenAL's file writer records what the device plays.
TEST(AudioFrame, ListenerAndSourcesShareTheGamesFrame)
{
    const std::string& recording = TheRecorder().recording;
    ScopedEnv config("ALSOFT_CONF", TheRecorder().config.c_str());
    ScopedEnv drivers("ALSOFT_DRIVERS", "wave");

    port::AudioDevice* device = port::AudioOpenDevice(0);
    if (!device)
        GTEST_SKIP() << "OpenAL's file writer is not available: " << port::AudioLastError();

    const uint32_t rate = 22050;
    std::vector<int16_t> tone(rate);
    for (uint32_t i = 0; i < rate; ++i)
        tone[i] = int16_t(12000.0 * std::sin(2.0 * 3.14159265 * 300.0 * i / rate));
    port::AudioFormat format { 1, 1, rate, 2, 16 };
    auto buffer = port::AudioCreateBuffer(format, tone.data(), uint32_t(tone.size() * 2));
    ASSERT_TRUE(buffer);
    auto source = port::AudioCreateSource(buffer, true, false);
    ASSERT_TRUE(source);
    source->SetMinMaxDistance(1, 1000);

    // East of the listener, who faces north, then south.
    const float fronts[2] = { 1.0f, -1.0f };
    for (float front : fronts) {
        port::AudioListenerSetPosition(0, 0, 0);
        port::AudioListenerSetOrientation(0, 0, front, 0, 1, 0);
        source->SetPosition(10, 0, 0);
        port::AudioCommitDeferred();
        ASSERT_EQ(source->Play(true), port::kAudioOk);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        source->Stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    source.reset();
    buffer.reset();
    port::AudioCloseDevice(device);

    std::vector<int16_t> frames = ReadRecording(recording);
    ASSERT_FALSE(frames.empty());
    std::vector<Loudness> parts = Stretches(frames, 22050);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_GT(parts[0].right, 4 * parts[0].left) << "facing north, east is on the right";
    EXPECT_GT(parts[1].left, 4 * parts[1].right) << "facing south, east is on the left";
}

// A sound at the listener's own height high above the sea is heard: the
// sound keeps its height as the listener does. Were the height turned over
// for the sound alone, it would lie far beyond its maximum distance and be
// muted.
TEST(AudioFrame, ASoundAtTheListenersHeightIsHeard)
{
    TempFolder temp;
    const std::string& recording = TheRecorder().recording;
    ScopedEnv config("ALSOFT_CONF", TheRecorder().config.c_str());
    ScopedEnv drivers("ALSOFT_DRIVERS", "wave");
    ScopedEnv audio("KV_AUDIO", "");
    ScopedEnv state("XDG_STATE_HOME", temp.Path().c_str());
    ResetLogAndHome();
    temp.Write("tone.wav", ToneWave(22050, 22050, 300.0, 12000.0));

    g_pConfig = new PConfig;
    g_pConfig->m_nDSoundMaster = 256;
    g_pSoundMgr = new PSoundMgr(0, 0);
    bool heard = !port::AudioIsNull();
    if (heard) {
        g_pSoundMgr->StartPrimary();
        g_pSoundMgr->CreateListener();
        g_pSoundMgr->SetListener(RVector3(0, 500, 0), RMatrix3());
        PSound3D tone((temp / "tone").c_str(), true);
        ASSERT_TRUE(tone.HasBuffer());
        tone.SetMinMaxDistance(1, 20);
        int id = g_pSoundMgr->Play3D(&tone, 0, 515, 0, true, 100, 0, 256);
        ASSERT_NE(id, -1);
        g_pSoundMgr->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        g_pSoundMgr->Update();
        g_pSoundMgr->Stop(id);
    }
    delete g_pSoundMgr;
    g_pSoundMgr = nullptr;
    delete g_pConfig;
    g_pConfig = nullptr;
    CloseLog();
    if (!heard)
        GTEST_SKIP() << "OpenAL's file writer is not available";

    std::vector<int16_t> frames = ReadRecording(recording);
    ASSERT_FALSE(frames.empty());
    std::vector<Loudness> parts = Stretches(frames, 22050);
    ASSERT_EQ(parts.size(), 1u) << "the tone was muted";
    EXPECT_GT(parts[0].left + parts[0].right, 0.0);
}

// The message beep is one short tone at 880 Hz on the open device, again at
// each call, and nothing without a device.
TEST(AudioFrame, TheBeepIsOneShortHighTone)
{
    EXPECT_FALSE(port::AudioBeep()) << "no device";
    const std::string& recording = TheRecorder().recording;
    ScopedEnv config("ALSOFT_CONF", TheRecorder().config.c_str());
    ScopedEnv drivers("ALSOFT_DRIVERS", "wave");
    port::AudioDevice* device = port::AudioOpenDevice(0);
    if (!device)
        GTEST_SKIP() << "OpenAL's file writer is not available: " << port::AudioLastError();
    ASSERT_TRUE(port::AudioBeep());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    ASSERT_TRUE(port::AudioBeep());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    port::AudioCloseDevice(device);
    EXPECT_FALSE(port::AudioBeep()) << "the device is gone";

    std::vector<int16_t> frames = ReadRecording(recording);
    ASSERT_FALSE(frames.empty());
    std::vector<Loudness> parts = Stretches(frames, 22050);
    ASSERT_EQ(parts.size(), 2u);
    // About a tenth of a second each: count the loud frames and the left
    // channel's rising zero crossings over them.
    size_t loud = 0, crossings = 0;
    for (size_t i = 2; i + 1 < frames.size(); i += 2) {
        if (std::abs(frames[i]) < 200 && std::abs(frames[i - 2]) < 200)
            continue;
        ++loud;
        crossings += frames[i - 2] < 0 && frames[i] >= 0 ? 1 : 0;
    }
    const double seconds = double(loud) / 22050.0;
    EXPECT_GT(seconds, 0.12);
    EXPECT_LT(seconds, 0.30);
    EXPECT_NEAR(double(crossings) / seconds, 880.0, 80.0);
}
