// ctest-labels: audio
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/PWaveFile.h"
#include "port/Audio.h"
#include "support/TempFolder.h"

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

} // namespace

// The listener and the sources share one frame: a sound east of a listener
// who faces north is heard on the right, and on the left once the listener
// turns south. OpenAL's file writer records what the device plays.
TEST(AudioFrame, ListenerAndSourcesShareTheGamesFrame)
{
    TempFolder temp;
    std::string recording = temp / "out.wav";
    std::string conf = temp.Write("alsoft.conf",
        "[general]\nchannels=stereo\nsample-type=int16\nfrequency=22050\nhrtf=false\n[wave]\nfile="
            + recording + "\n");
    ScopedEnv config("ALSOFT_CONF", conf.c_str());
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

    uint32_t size = 0;
    PWaveFormat* recorded = nullptr;
    uint8_t* samples = nullptr;
    ASSERT_EQ(PWaveFile::Load(recording.c_str(), &size, &recorded, &samples), 0);
    std::unique_ptr<PWaveFormat> ownedFormat(recorded);
    std::vector<int16_t> frames(size / 2);
    std::memcpy(frames.data(), samples, frames.size() * 2);
    delete[] samples;
    ASSERT_EQ(recorded->m_nChannels, 2);
    ASSERT_EQ(recorded->m_nBitsPerSample, 16);

    std::vector<Loudness> parts = Stretches(frames, recorded->m_nSamplesPerSec);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_GT(parts[0].right, 4 * parts[0].left) << "facing north, east is on the right";
    EXPECT_GT(parts[1].left, 4 * parts[1].right) << "facing south, east is on the left";
}
