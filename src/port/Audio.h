#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Sound output over OpenAL Soft, or over the silent device that accepts every
// call (selected by KV_AUDIO=null, or taken when no device opens).
//
// Volumes are in hundredths of a decibel (0 full, -10000 silence). Positions
// and velocities are in the game's frame (x east, y up, z north; the listener
// looks along its front vector): the port turns the game's frame into
// OpenAL's the same way for the listener and for every source, so a sound
// above the listener is heard above it.
namespace port {

// Results of the calls that can fail after start-up.
constexpr int32_t kAudioOk = 0;
constexpr int32_t kAudioFailed = -1;

// Source status bits.
constexpr uint32_t kAudioStatusPlaying = 0x1;
constexpr uint32_t kAudioStatusLooping = 0x4;

constexpr int32_t kAudioVolumeMin = -10000;
constexpr uint32_t kAudioFrequencyMin = 100;
constexpr uint32_t kAudioFrequencyMax = 100000;

// The sample layout of a buffer (from a WAVE file's format block).
struct AudioFormat
{
    uint16_t formatTag; // 1 integer PCM, 3 IEEE float
    uint16_t channels;
    uint32_t samplesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
};

// The open output device; one at a time.
struct AudioDevice;

// The devices to choose from: entry 0 stands for the default device, the
// others are the output devices OpenAL lists.
std::vector<std::string> AudioEnumerateDevices();
// Opens entry index of AudioEnumerateDevices (0 the default device); null
// when it cannot be opened (AudioLastError says why) or one is open already.
AudioDevice* AudioOpenDevice(int index);
// Opens the silent device (null when one is open already).
AudioDevice* AudioOpenNullDevice();
// The environment asks for the silent device (KV_AUDIO=null).
bool AudioNullRequested();
// Closes the device. Buffers and sources that still exist stay valid objects
// but no longer make sound.
void AudioCloseDevice(AudioDevice* device);
bool AudioIsOpen();
// The short warning tone of the desktop's message beep, on the open device;
// false without one.
bool AudioBeep();
bool AudioIsNull();
// Name of the open device.
std::string AudioDeviceName();
// Why the last open failed.
std::string AudioLastError();
// An error the device reported since the last call (then cleared): the
// engine logs it and goes on silently.
bool AudioTakeError(std::string* text);

// The listener. Position, orientation and factors are deferred until
// AudioCommitDeferred; the gain applies at once.
void AudioListenerSetGain(int32_t volume);
void AudioListenerSetPosition(float x, float y, float z);
void AudioListenerSetOrientation(
    float frontX, float frontY, float frontZ, float topX, float topY, float topZ);
void AudioListenerSetDistanceFactor(float metresPerUnit);
void AudioListenerSetRolloffFactor(float factor);
// Applies every deferred listener and source setting.
void AudioCommitDeferred();

// Samples in the device's memory, shared by every source that plays them and
// kept until the last of those goes.
class AudioBuffer
{
public:
    virtual ~AudioBuffer() = default;
    const AudioFormat& Format() const { return m_format; }
    uint32_t Size() const { return uint32_t(m_samples.size()); }
    // The samples, writable; Commit hands changes to the device (false when
    // a source holds the samples and the device cannot take them now).
    uint8_t* Data() { return m_samples.data(); }
    virtual bool Commit() = 0;

protected:
    AudioFormat m_format {};
    std::vector<uint8_t> m_samples;
};

// Null when the format cannot be played or no device is open.
std::shared_ptr<AudioBuffer> AudioCreateBuffer(const AudioFormat& format, const void* samples, uint32_t size);

// One voice playing a buffer.
class AudioSource
{
public:
    virtual ~AudioSource() = default;
    // Plays on from the current position; loop repeats the buffer.
    virtual int32_t Play(bool loop) = 0;
    // Halts, keeping the position.
    virtual int32_t Stop() = 0;
    // Back to the first sample.
    virtual int32_t Rewind() = 0;
    // kAudioStatusPlaying and kAudioStatusLooping bits.
    virtual uint32_t Status() = 0;
    virtual int32_t SetVolume(int32_t volume) = 0;
    // kAudioFrequencyMin..kAudioFrequencyMax samples per second.
    virtual int32_t SetFrequency(uint32_t hertz) = 0;

    // Positional settings, deferred until AudioCommitDeferred.
    virtual void Enable3D(bool on) = 0;
    virtual void SetMinMaxDistance(float minimum, float maximum) = 0;
    virtual void SetConeAngles(uint32_t insideDegrees, uint32_t outsideDegrees) = 0;
    virtual void SetConeOutsideVolume(int32_t volume) = 0;
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual void SetVelocity(float x, float y, float z) = 0;

    // The volume and frequency last set.
    virtual int32_t GetVolume() const = 0;
    virtual uint32_t GetFrequency() const = 0;

    const std::shared_ptr<AudioBuffer>& Buffer() const { return m_buffer; }

protected:
    std::shared_ptr<AudioBuffer> m_buffer;
};

// A source over a buffer; is3D makes it positional (muted beyond its maximum
// distance when muteAtMaxDistance). Null when no device is open.
std::unique_ptr<AudioSource> AudioCreateSource(
    std::shared_ptr<AudioBuffer> buffer, bool is3D, bool muteAtMaxDistance);

// Converts hundredths of a decibel into a linear gain (-10000 and below: 0).
float AudioVolumeToGain(int32_t volume);

// A source fed piece by piece from a long file: pieces of one format queue
// up and play one after another without a gap; pieces played to their end
// come back to be filled again. Only one thread at a time may call it.
class AudioStream
{
public:
    virtual ~AudioStream() = default;
    const AudioFormat& Format() const { return m_format; }
    // Appends a piece (copied; whole sample frames); false when the device
    // refuses it.
    virtual bool Queue(const void* samples, uint32_t size) = 0;
    // The pieces played to their end since the last call, taken off the queue.
    virtual int32_t TakeProcessed() = 0;
    // Pieces waiting or playing.
    virtual int32_t QueuedCount() = 0;
    // Starts, or goes on from where it paused or ran dry.
    virtual int32_t Play() = 0;
    // Halts, keeping the position.
    virtual int32_t Pause() = 0;
    // Halts and empties the queue.
    virtual int32_t Stop() = 0;
    // Whether samples are being played (false when paused, stopped or dry).
    virtual bool IsPlaying() = 0;
    virtual int32_t SetVolume(int32_t volume) = 0;

protected:
    AudioFormat m_format {};
};

// Null when the format cannot be played or no device is open.
std::unique_ptr<AudioStream> AudioCreateStream(const AudioFormat& format);

} // namespace port
