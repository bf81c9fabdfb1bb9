// ctest-labels: audio
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/PClock.h"
#include "engine/PConfig.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PSoundMgr.h"
#include "engine/PSoundStream.h"
#include "engine/PWaveFile.h"
#include "port/Audio.h"
#include "support/LogReset.h"
#include "support/TempFolder.h"

namespace {

// A 16-bit stereo PCM WAVE file of a sine tone, left and right alike.
std::string StereoTone(uint32_t rate, uint32_t frames, double hertz)
{
    auto u32 = [](uint32_t v) {
        std::string s;
        for (int i = 0; i < 4; ++i)
            s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    auto u16 = [](uint16_t v) { return std::string { char(v & 0xFF), char(v >> 8) }; };
    std::string data;
    for (uint32_t i = 0; i < frames; ++i) {
        const int16_t v = int16_t(10000.0 * std::sin(2.0 * 3.14159265358979 * hertz * i / rate));
        data += u16(uint16_t(v)) + u16(uint16_t(v));
    }
    std::string body = "WAVEfmt " + u32(16) + u16(1) + u16(2) + u32(rate) + u32(rate * 4) + u16(4) + u16(16)
        + "data" + u32(uint32_t(data.size())) + data;
    return "RIFF" + u32(uint32_t(body.size())) + body;
}

void Sleep(int ms)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A stream of the scratch folder's file name.wav.
std::unique_ptr<PSoundStream> StreamOf(const TempFolder& folder, const char* name)
{
    const PPath saved = g_pathCurrent;
    g_pathCurrent.Set(folder.Path().c_str(), nullptr);
    auto stream = std::make_unique<PSoundStream>(name);
    g_pathCurrent = saved;
    return stream;
}

class StreamOnSilentDevice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_device = port::AudioOpenNullDevice();
        ASSERT_NE(m_device, nullptr);
    }
    void TearDown() override { port::AudioCloseDevice(m_device); }

    TempFolder m_folder;
    port::AudioDevice* m_device = nullptr;
};

} // namespace

// Three quarters of a second a segment, in whole sample frames, and eight
// segments to the stream's buffer.
TEST_F(StreamOnSilentDevice, SegmentAndBufferSizes)
{
    struct Case
    {
        uint32_t rate;
        uint32_t segment;
        uint32_t buffer;
    };
    const Case cases[] = { { 44100, 132300, 1058400 }, { 22050, 66152, 529216 } };
    for (const Case& c : cases) {
        EXPECT_EQ(PSoundStream::SegmentSize(4, c.rate), c.segment) << c.rate;
        m_folder.Write("Tone.wav", StereoTone(c.rate, c.rate / 10, 440.0));
        auto stream = StreamOf(m_folder, "Tone");
        ASSERT_TRUE(stream->Load(false)) << c.rate;
        EXPECT_EQ(stream->GetSegmentSize(), c.segment) << c.rate;
        EXPECT_EQ(stream->GetBufferSize(), c.buffer) << c.rate;
    }
    // Neither a missing file nor one that is not PCM plays.
    auto missing = StreamOf(m_folder, "Nothing");
    EXPECT_FALSE(missing->Load(true));
    std::string text = StereoTone(22050, 100, 440.0);
    text[20] = 3; // IEEE float
    m_folder.Write("Float.wav", text);
    EXPECT_FALSE(StreamOf(m_folder, "Float")->Load(true));
    // Nor one at a rate no device plays: a damaged header's millions of
    // samples a second would make segments of megabytes to gigabytes.
    for (uint32_t rate : { 50u, 4202304u, 0xFFFFFFF0u }) {
        m_folder.Write("Fast.wav", StereoTone(rate, 100, 440.0));
        auto fast = StreamOf(m_folder, "Fast");
        EXPECT_FALSE(fast->Load(true)) << rate;
        EXPECT_EQ(fast->GetSegmentSize(), 0u) << rate;
    }
}

// A file shorter than the buffer ends by itself once it has played; a
// looping one plays on across its end; a paused one stands until resumed.
TEST_F(StreamOnSilentDevice, EndLoopAndPause)
{
    m_folder.Write("Short.wav", StereoTone(22050, 22050 * 4 / 10, 440.0));
    auto once = StreamOf(m_folder, "Short");
    ASSERT_TRUE(once->Load(false));
    EXPECT_TRUE(once->IsEndFound()) << "the whole file fits into the first segments";
    once->Play(false);
    EXPECT_TRUE(once->IsPlaying());
    Sleep(1400);
    EXPECT_FALSE(once->IsPlaying()) << "0.4 s of sound and a segment of silence have played";
    // Its file is let go with the stream.
    once.reset();

    auto looping = StreamOf(m_folder, "Short");
    ASSERT_TRUE(looping->Load(true));
    looping->Play(true);
    Sleep(1500);
    EXPECT_TRUE(looping->IsPlaying());
    EXPECT_FALSE(looping->IsEndFound());
    looping->Pause();
    Sleep(400);
    EXPECT_TRUE(looping->IsPlaying()) << "a paused stream is not over";
    looping->Resume();
    Sleep(300);
    EXPECT_TRUE(looping->IsPlaying());
    EXPECT_EQ(looping->GetUnderruns(), 0u);
    looping->Stop();
    EXPECT_FALSE(looping->IsPlaying());
    looping->Stop();
}

// The sound manager starts the stream 100 ms after it is asked to, gives it
// the stream id, sets its volume and forgets it when stopped.
TEST_F(StreamOnSilentDevice, TheManagerStartsItLater)
{
    TempFolder state;
    ScopedEnv stateHome("XDG_STATE_HOME", state.Path().c_str());
    port::AudioCloseDevice(m_device);
    m_device = nullptr;
    ScopedEnv audio("KV_AUDIO", "null");
    ResetLogAndHome();
    g_pConfig = new PConfig;
    PClock clock;
    g_pClock = &clock;
    g_pSoundMgr = new PSoundMgr(0, 0);
    m_folder.Write("Theme.wav", StereoTone(22050, 22050, 440.0));
    auto stream = StreamOf(m_folder, "Theme");
    EXPECT_EQ(g_pSoundMgr->PlayStream(stream.get(), true, 200), PSoundMgr::STREAM_ID);
    g_pSoundMgr->Update();
    EXPECT_FALSE(stream->IsPlaying());
    Sleep(150);
    g_pSoundMgr->Update();
    EXPECT_TRUE(stream->IsPlaying());
    EXPECT_TRUE(g_pSoundMgr->IsPlaying(PSoundMgr::STREAM_ID));
    g_pSoundMgr->Stop(PSoundMgr::STREAM_ID);
    EXPECT_FALSE(stream->IsPlaying());
    EXPECT_FALSE(g_pSoundMgr->IsPlaying(PSoundMgr::STREAM_ID));
    auto missing = StreamOf(m_folder, "Missing");
    EXPECT_EQ(g_pSoundMgr->PlayStream(missing.get(), true, 200), -1);
    delete g_pSoundMgr;
    g_pSoundMgr = nullptr;
    g_pClock = nullptr;
    delete g_pConfig;
    g_pConfig = nullptr;
    CloseLog();
    m_device = port::AudioOpenNullDevice();
}

namespace {

// OpenAL's file writer records what the device plays (one configuration per
// process, so one recording for the test below).
struct Recorder
{
    TempFolder folder;
    std::string recording = folder / "out.wav";
    std::string config = folder.Write("alsoft.conf",
        "[general]\nchannels=stereo\nsample-type=int16\nfrequency=22050\nhrtf=false\n[wave]\nfile="
            + recording + "\n");
};

std::vector<int16_t> LeftChannel(const std::string& path)
{
    uint32_t size = 0;
    PWaveFormat* recorded = nullptr;
    uint8_t* samples = nullptr;
    if (PWaveFile::Load(path.c_str(), &size, &recorded, &samples) != 0)
        return {};
    std::unique_ptr<PWaveFormat> owned(recorded);
    std::vector<int16_t> left;
    if (recorded->m_nChannels == 2 && recorded->m_nBitsPerSample == 16)
        for (uint32_t i = 0; i + 3 < size; i += 4)
            left.push_back(int16_t(samples[i] | samples[i + 1] << 8));
    delete[] samples;
    return left;
}

// The runs of sound between silences of at least 20 ms.
struct SoundRun
{
    size_t first;
    size_t last;
};
std::vector<SoundRun> SoundRuns(const std::vector<int16_t>& left)
{
    std::vector<SoundRun> runs;
    size_t quiet = 441;
    for (size_t i = 0; i < left.size(); ++i) {
        if (std::abs(int(left[i])) < 40) {
            ++quiet;
            continue;
        }
        if (quiet >= 441)
            runs.push_back(SoundRun { i, i });
        runs.back().last = i;
        quiet = 0;
    }
    return runs;
}

} // namespace

// Recorded: a looping file of a quarter second plays across its end with no
// gap, and after a pause the sound goes on from the sample where it stood.
TEST(StreamRecording, LoopsWithoutGapAndResumesWhereItPaused)
{
    Recorder recorder;
    ScopedEnv config("ALSOFT_CONF", recorder.config.c_str());
    ScopedEnv drivers("ALSOFT_DRIVERS", "wave");
    port::AudioDevice* device = port::AudioOpenDevice(0);
    if (device == nullptr || port::AudioIsNull())
        GTEST_SKIP() << "OpenAL's file writer is not available: " << port::AudioLastError();

    TempFolder folder;
    // 220.5 Hz, 100 frames a period, 55 periods in the file: the loop's seam
    // is smooth when nothing is left out or repeated.
    folder.Write("Loop.wav", StereoTone(22050, 5500, 220.5));
    {
        auto stream = StreamOf(folder, "Loop");
        ASSERT_TRUE(stream->Load(true));
        stream->Play(true);
        Sleep(1600);
        stream->Pause();
        Sleep(500);
        stream->Resume();
        Sleep(1200);
        EXPECT_EQ(stream->GetUnderruns(), 0u);
        stream->Stop();
    }
    port::AudioCloseDevice(device);

    const std::vector<int16_t> left = LeftChannel(recorder.recording);
    const std::vector<SoundRun> runs = SoundRuns(left);
    ASSERT_EQ(runs.size(), 2u) << "one run before the pause, one after";
    EXPECT_GT(runs[0].last - runs[0].first, 22050u)
        << "more than a second across several loops without a gap";
    // The tone is smooth throughout each run, so no samples were lost or
    // repeated at the loop's seams: neighbours differ by at most one step of
    // the sine.
    const int maxStep = int(10000.0 * 2.0 * 3.14159265358979 * 220.5 / 22050.0 * 1.3) + 2;
    for (const SoundRun& run : runs)
        for (size_t i = run.first + 1; i <= run.last; ++i)
            ASSERT_LE(std::abs(int(left[i]) - int(left[i - 1])), maxStep) << "at sample " << i;
    // Across the pause the sine goes on from its last sample.
    const int before = left[runs[0].last];
    const int after = left[runs[1].first];
    EXPECT_LE(std::abs(after - before), 3 * maxStep);
}
