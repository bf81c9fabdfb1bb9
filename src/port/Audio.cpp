/*
 * Plays loaded samples and streamed pieces, either through one OpenAL device or on a silent device
 * that keeps time by the clock. One shared state holds the open device, the listener and lists of
 * plain pointers to the sources and to the OpenAL buffers and streams, through which closing the
 * device reaches objects that callers still own. A device must be open before a buffer, source or
 * stream can be created, and its kind decides which classes are made. Placement is deferred:
 * setters store it and AudioCommitDeferred puts it in force, while volume and frequency act at
 * once. No lock is taken anywhere here.
 */
#include "port/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Sound output over OpenAL Soft, and the silent device.
//
// A source holds an OpenAL source only while it plays (or is paused), so the
// number of loaded sounds is not bounded by the device's voices; everything
// else about it is kept here and handed to OpenAL when it starts.
//
// The game's frame is left-handed (x east, y up, z north), OpenAL's is
// right-handed: z is negated for the listener's position and orientation and
// for every source's position and velocity alike.

namespace port {

// The silent device sets null and leaves both handles empty, so code that passes them to OpenAL
// has to rule it out first.
struct AudioDevice
{
    bool null = false;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string name;
};

namespace {

class SourceBase;

// Setters write the plain fields. Sources read livePosition and liveRolloff instead, so a listener
// moved between two commits does not affect a sound that starts in the meantime.
struct Listener
{
    int32_t volume = 0;
    float position[3] = { 0, 0, 0 };
    float front[3] = { 0, 0, 1 };
    float top[3] = { 0, 1, 0 };
    float distanceFactor = 1.0f;
    float rolloff = 1.0f;
    // Values in force (committed).
    float livePosition[3] = { 0, 0, 0 };
    float liveRolloff = 1.0f;
};

struct AudioState
{
    AudioDevice* device = nullptr;
    bool hasFloat = false;
    // Text of the last failed AudioOpenDevice; a later success does not clear it.
    std::string lastError;
    std::string pendingError;
    // Keeps a lost device from being reported again at each AudioTakeError; a successful
    // AudioOpenDevice clears it.
    bool disconnectReported = false;
    Listener listener;
    // These lists own nothing. An object has to leave its list before it is destroyed, or a commit
    // or a close would follow a dangling pointer.
    std::vector<SourceBase*> sources;
    std::vector<class AlBuffer*> buffers;
    std::vector<class AlStream*> streams;
    // The short tone of AudioBeep, made at its first call on a device.
    std::shared_ptr<AudioBuffer> beepBuffer;
    std::unique_ptr<AudioSource> beep;
};

AudioState& Audio()
{
    static AudioState state;
    return state;
}

bool UsingOpenAl()
{
    // Also false once the device is closed, which keeps objects that outlive it from calling
    // OpenAL without a context.
    return Audio().device && !Audio().device->null;
}

// Remembers the first error of OpenAL since the engine last asked.
bool CheckAl(const char* what)
{
    // OpenAL holds an error until alGetError fetches it, and fetching clears it. That is why
    // callers fetch and drop an old one first: otherwise it would be blamed on the calls they are
    // about to check.
    ALenum err = alGetError();
    if (err == AL_NO_ERROR)
        return true;
    AudioState& audio = Audio();
    if (audio.pendingError.empty()) {
        char text[128];
        std::snprintf(text, sizeof(text), "OpenAL error 0x%04X in %s", unsigned(err), what);
        audio.pendingError = text;
    }
    return false;
}

// Keeps the samples in memory and a second copy in an OpenAL buffer. When the upload fails or the
// device closes, the id becomes 0 and the object lives on; sources may go on holding it, but their
// Play then makes no sound.
class AlBuffer : public AudioBuffer
{
public:
    AlBuffer(const AudioFormat& format, const void* samples, uint32_t size, ALenum alFormat)
        : m_alFormat(alFormat)
    {
        m_format = format;
        const uint8_t* bytes = static_cast<const uint8_t*>(samples);
        m_samples.assign(bytes, bytes + size);
        alGetError();
        alGenBuffers(1, &m_id);
        if (!CheckAl("alGenBuffers")) {
            m_id = 0;
            return;
        }
        // Listed once it has an id, so that AudioCloseDevice can free it; Detach takes it out
        // again if the upload fails.
        Audio().buffers.push_back(this);
        if (!Commit()) {
            Detach();
        }
    }

    ~AlBuffer() override { Detach(); }

    bool Commit() override
    {
        if (!m_id)
            return false;
        alGetError();
        // alBufferData copies the samples, so m_samples remains ours and the upload can be
        // repeated.
        alBufferData(
            m_id, m_alFormat, m_samples.data(), ALsizei(m_samples.size()), ALsizei(m_format.samplesPerSec));
        return CheckAl("alBufferData");
    }

    bool Valid() const { return m_id != 0; }
    ALuint Id() const { return m_id; }

    // Frees the device's copy (the device closes, or the buffer goes).
    void Detach()
    {
        auto& list = Audio().buffers;
        // A failed constructor, the closing device and the destructor all come here, so a second
        // call must find nothing left to do: the entry is already gone and the id is 0.
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (m_id && UsingOpenAl())
            alDeleteBuffers(1, &m_id);
        m_id = 0;
    }

private:
    ALenum m_alFormat;
    ALuint m_id = 0;
};

// NullSource takes just the format and the byte size from it, to work out how long the sound
// lasts.
class NullBuffer : public AudioBuffer
{
public:
    NullBuffer(const AudioFormat& format, const void* samples, uint32_t size)
    {
        m_format = format;
        const uint8_t* bytes = static_cast<const uint8_t*>(samples);
        m_samples.assign(bytes, bytes + size);
    }
    bool Commit() override { return true; }
};

// What a source is, whatever plays it.
class SourceBase : public AudioSource
{
public:
    // The buffer must not be null, which AudioCreateSource checks. The source shares ownership of
    // it, so the samples stay for as long as a source needs them.
    SourceBase(std::shared_ptr<AudioBuffer> buffer, bool is3D, bool muteAtMax)
        : m_is3D(is3D)
        , m_muteAtMax(muteAtMax)
    {
        m_buffer = std::move(buffer);
        // Read through m_buffer because the parameter is empty after the move. The sound starts at
        // its own rate, which means a pitch of 1.
        m_frequency = m_buffer->Format().samplesPerSec;
        Audio().sources.push_back(this);
    }

    ~SourceBase() override
    {
        auto& list = Audio().sources;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }

    void Enable3D(bool on) override
    {
        m_pending.enabled = on;
        m_dirty = true;
    }
    void SetMinMaxDistance(float minimum, float maximum) override
    {
        m_pending.minimum = minimum;
        m_pending.maximum = maximum;
        m_dirty = true;
    }
    void SetConeAngles(uint32_t inside, uint32_t outside) override
    {
        m_pending.coneInside = inside;
        m_pending.coneOutside = outside;
        m_dirty = true;
    }
    void SetConeOutsideVolume(int32_t volume) override
    {
        m_pending.coneVolume = volume;
        m_dirty = true;
    }
    void SetPosition(float x, float y, float z) override
    {
        m_pending.position[0] = x;
        m_pending.position[1] = y;
        m_pending.position[2] = z;
        m_dirty = true;
    }
    void SetVelocity(float x, float y, float z) override
    {
        m_pending.velocity[0] = x;
        m_pending.velocity[1] = y;
        m_pending.velocity[2] = z;
        m_dirty = true;
    }

    int32_t GetVolume() const override { return m_volume; }
    uint32_t GetFrequency() const override { return m_frequency; }

    // Takes the deferred settings; also re-decides the mute beyond the
    // maximum distance, since the listener may have moved.
    void Commit()
    {
        // The pending settings go over as one block, so a new position does not take force without
        // the velocity set along with it.
        if (m_dirty) {
            m_live = m_pending;
            m_dirty = false;
        }
        m_muted = false;
        // The distance model holds the gain steady beyond the maximum instead of silencing the
        // source, so the cut is made here. With the listener at the origin, a maximum of 100 and a
        // source at (60, 80, 0), the distance is exactly 100 and the sound is still heard; any
        // farther and it is muted.
        if (m_is3D && m_muteAtMax && m_live.enabled) {
            const float* l = Audio().listener.livePosition;
            double dx = double(m_live.position[0]) - l[0];
            double dy = double(m_live.position[1]) - l[1];
            double dz = double(m_live.position[2]) - l[2];
            m_muted = std::sqrt(dx * dx + dy * dy + dz * dz) > double(m_live.maximum);
        }
        Apply();
    }

    // Hands the settings in force to the device (nothing when silent).
    virtual void Apply() { }
    // The device closes: forget whatever it holds.
    virtual void Orphan() { }

protected:
    // m_pending and m_live both start from these defaults, so a 3D source played before its first
    // commit sounds from the origin.
    struct Positional
    {
        bool enabled = true;
        float minimum = 1.0f;
        float maximum = 1e9f;
        uint32_t coneInside = 360;
        uint32_t coneOutside = 360;
        int32_t coneVolume = 0;
        float position[3] = { 0, 0, 0 };
        float velocity[3] = { 0, 0, 0 };
    };

    bool m_is3D;
    bool m_muteAtMax;
    bool m_loop = false;
    bool m_muted = false;
    int32_t m_volume = 0;
    uint32_t m_frequency;
    Positional m_pending;
    Positional m_live;
    bool m_dirty = false;
};

// The OpenAL source is made by Play and given back by Stop, by the destructor or by a Status call
// that finds the sound ended. A sound that runs out keeps its voice until one of these happens, so
// callers that poll Status free voices sooner. m_offset carries the place from one OpenAL source
// to the next.
class AlSource : public SourceBase
{
public:
    AlSource(std::shared_ptr<AudioBuffer> buffer, bool is3D, bool muteAtMax)
        : SourceBase(std::move(buffer), is3D, muteAtMax)
    {
    }

    ~AlSource() override { Release(); }

    int32_t Play(bool loop) override
    {
        m_loop = loop;
        auto* buffer = static_cast<AlBuffer*>(m_buffer.get());
        // A source whose buffer went with its device reports success and stays silent, so callers
        // need no special case for it.
        if (!buffer->Valid() || !UsingOpenAl())
            return kAudioOk;
        alGetError();
        if (!m_id) {
            alGenSources(1, &m_id);
            if (!CheckAl("alGenSources")) {
                m_id = 0;
                return kAudioFailed;
            }
            // The buffer comes first because the offset refers to it. Apply runs before the start
            // so that the first samples already have the right gain, pitch and place, and the
            // offset takes effect when the source begins to play.
            alSourcei(m_id, AL_BUFFER, ALint(buffer->Id()));
            Apply();
            alSourcei(m_id, AL_SAMPLE_OFFSET, ALint(m_offset));
        }
        alSourcei(m_id, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        // alSourcePlay on a playing source would start it over, so a repeated Play just changes
        // the looping.
        if (State() != AL_PLAYING)
            alSourcePlay(m_id);
        return CheckAl("Play") ? kAudioOk : kAudioFailed;
    }

    int32_t Stop() override
    {
        if (!m_id)
            return kAudioOk;
        alGetError();
        // The place has to be read before Release deletes the source. A stop in the middle lets
        // the next Play go on from there, while a sound that had already ended starts again from
        // the beginning.
        ALint state = State();
        if (state == AL_PLAYING || state == AL_PAUSED) {
            ALint offset = 0;
            alGetSourcei(m_id, AL_SAMPLE_OFFSET, &offset);
            m_offset = uint32_t(std::max(offset, 0));
        } else {
            m_offset = 0;
        }
        bool ok = CheckAl("Stop");
        Release();
        return ok ? kAudioOk : kAudioFailed;
    }

    int32_t Rewind() override
    {
        m_offset = 0;
        if (!m_id)
            return kAudioOk;
        alGetError();
        // Setting the offset lets a playing sound jump back and go on; alSourceRewind would halt
        // it. In the other states the rewind leaves the source waiting at its start.
        if (State() == AL_PLAYING)
            alSourcei(m_id, AL_SAMPLE_OFFSET, 0);
        else
            alSourceRewind(m_id);
        return CheckAl("Rewind") ? kAudioOk : kAudioFailed;
    }

    uint32_t Status() override
    {
        if (!m_id)
            return 0;
        // Asking has an effect: a source that ran to its end is released here. One that is paused
        // or not yet started also answers 0 but keeps its voice.
        ALint state = State();
        if (state == AL_PLAYING)
            return kAudioStatusPlaying | (m_loop ? kAudioStatusLooping : 0);
        if (state == AL_STOPPED) {
            // Played to its end: the voice goes back to the device.
            m_offset = 0;
            Release();
        }
        return 0;
    }

    int32_t SetVolume(int32_t volume) override
    {
        m_volume = volume;
        if (!m_id)
            return kAudioOk;
        alGetError();
        // A muted source stays at gain 0; m_volume keeps the new value for the commit that lifts
        // the mute.
        alSourcef(m_id, AL_GAIN, m_muted ? 0.0f : AudioVolumeToGain(m_volume));
        return CheckAl("SetVolume") ? kAudioOk : kAudioFailed;
    }

    int32_t SetFrequency(uint32_t hertz) override
    {
        m_frequency = std::clamp(hertz, kAudioFrequencyMin, kAudioFrequencyMax);
        if (!m_id)
            return kAudioOk;
        alGetError();
        alSourcef(m_id, AL_PITCH, Pitch());
        return CheckAl("SetFrequency") ? kAudioOk : kAudioFailed;
    }

    void Apply() override
    {
        if (!m_id)
            return;
        alGetError();
        alSourcef(m_id, AL_GAIN, m_muted ? 0.0f : AudioVolumeToGain(m_volume));
        alSourcef(m_id, AL_PITCH, Pitch());
        // Anything not placed in the world is pinned to the listener: relative position zero, no
        // velocity and no rolloff, so moving the listener changes neither its loudness nor its
        // direction.
        bool positional = m_is3D && m_live.enabled;
        alSourcei(m_id, AL_SOURCE_RELATIVE, positional ? AL_FALSE : AL_TRUE);
        if (positional) {
            alSource3f(m_id, AL_POSITION, m_live.position[0], m_live.position[1], -m_live.position[2]);
            alSource3f(m_id, AL_VELOCITY, m_live.velocity[0], m_live.velocity[1], -m_live.velocity[2]);
            alSourcef(m_id, AL_REFERENCE_DISTANCE, std::max(m_live.minimum, 0.0f));
            alSourcef(m_id, AL_MAX_DISTANCE, std::max(m_live.maximum, 0.0f));
            alSourcef(m_id, AL_ROLLOFF_FACTOR, std::max(Audio().listener.liveRolloff, 0.0f));
            alSourcef(m_id, AL_CONE_INNER_ANGLE, float(std::min(m_live.coneInside, 360u)));
            alSourcef(m_id, AL_CONE_OUTER_ANGLE, float(std::min(m_live.coneOutside, 360u)));
            alSourcef(m_id, AL_CONE_OUTER_GAIN, AudioVolumeToGain(m_live.coneVolume));
        } else {
            alSource3f(m_id, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSource3f(m_id, AL_VELOCITY, 0.0f, 0.0f, 0.0f);
            alSourcef(m_id, AL_ROLLOFF_FACTOR, 0.0f);
        }
        CheckAl("Apply");
    }

    void Orphan() override { m_id = 0; }

private:
    ALint State() const
    {
        ALint state = AL_INITIAL;
        alGetSourcei(m_id, AL_SOURCE_STATE, &state);
        return state;
    }

    float Pitch() const
    {
        // Samples recorded at 22050 and played at 44100 get pitch 2, so they sound an octave
        // higher and last half as long. A rate of 0 would divide by zero and gives pitch 1
        // instead.
        uint32_t rate = m_buffer->Format().samplesPerSec;
        return rate ? float(double(m_frequency) / double(rate)) : 1.0f;
    }

    void Release()
    {
        if (m_id && UsingOpenAl()) {
            // The source is stopped first because its buffer cannot be changed while it plays.
            // Taking the buffer off matters too, since OpenAL refuses to delete one that a source
            // still uses.
            alSourceStop(m_id);
            alSourcei(m_id, AL_BUFFER, 0);
            alDeleteSources(1, &m_id);
        }
        m_id = 0;
    }

    ALuint m_id = 0;
    // In sample frames: where the next Play begins when it has to make a new OpenAL source.
    uint32_t m_offset = 0;
};

// The silent device's source: it keeps time as if it played, so that sounds
// end when they would have and looping ones go on.
class NullSource : public SourceBase
{
public:
    using Clock = std::chrono::steady_clock;

    NullSource(std::shared_ptr<AudioBuffer> buffer, bool is3D, bool muteAtMax)
        : SourceBase(std::move(buffer), is3D, muteAtMax)
    {
    }

    int32_t Play(bool loop) override
    {
        m_loop = loop;
        // As on the real device, a second Play does not start a playing sound over.
        if (!m_playing) {
            m_playing = true;
            m_start = Clock::now();
        }
        return kAudioOk;
    }

    int32_t Stop() override
    {
        // The place must be taken before m_playing is cleared, because Position answers the old
        // m_offset for a stopped source.
        m_offset = Position();
        m_playing = false;
        return kAudioOk;
    }

    int32_t Rewind() override
    {
        m_offset = 0.0;
        // The start time moves along with the offset; otherwise the time already played would be
        // added again.
        m_start = Clock::now();
        return kAudioOk;
    }

    uint32_t Status() override
    {
        if (!m_playing)
            return 0;
        // No timer ends a sound: the end is noticed when someone asks. Looping sounds skip the
        // test and go on until Stop.
        if (!m_loop && Position() >= Length()) {
            m_playing = false;
            m_offset = 0.0;
            return 0;
        }
        return kAudioStatusPlaying | (m_loop ? kAudioStatusLooping : 0);
    }

    int32_t SetVolume(int32_t volume) override
    {
        m_volume = volume;
        return kAudioOk;
    }

    int32_t SetFrequency(uint32_t hertz) override
    {
        // The time so far is booked at the old rate before the new one applies. One second at
        // 22050 and another at 44100 make 66150 frames; without this step both seconds would count
        // at 44100, giving 88200.
        m_offset = Position();
        m_start = Clock::now();
        m_frequency = std::clamp(hertz, kAudioFrequencyMin, kAudioFrequencyMax);
        return kAudioOk;
    }

private:
    // Samples played, as a count of sample frames.
    double Position() const
    {
        if (!m_playing)
            return m_offset;
        double seconds = std::chrono::duration<double>(Clock::now() - m_start).count();
        // The stored offset plus the frames since m_start. A looping sound wraps round: at a
        // length of 1000 frames, 2300 becomes 300. The length test keeps fmod from dividing by
        // zero.
        double position = m_offset + seconds * m_frequency;
        double length = Length();
        if (m_loop && length > 0)
            position = std::fmod(position, length);
        return position;
    }

    double Length() const
    {
        const AudioFormat& f = m_buffer->Format();
        return f.blockAlign ? double(m_buffer->Size() / f.blockAlign) : 0.0;
    }

    bool m_playing = false;
    double m_offset = 0.0;
    Clock::time_point m_start;
};

// Answers 0 for a format that cannot be played, and both kinds of device refuse it. Float formats
// also depend on an OpenAL extension, which this function does not check; the functions that
// create buffers and streams do.
ALenum AlFormat(const AudioFormat& f)
{
    if (f.channels < 1 || f.channels > 2 || f.samplesPerSec == 0)
        return 0;
    // Frames must be packed without gaps: two channels of 16 bits need a blockAlign of 2 * 16 / 8
    // = 4.
    if (f.blockAlign != f.channels * f.bitsPerSample / 8)
        return 0;
    if (f.formatTag == 1) {
        if (f.bitsPerSample == 8)
            return f.channels == 1 ? AL_FORMAT_MONO8 : AL_FORMAT_STEREO8;
        if (f.bitsPerSample == 16)
            return f.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
        return 0;
    }
    if (f.formatTag == 3 && f.bitsPerSample == 32)
        return f.channels == 1 ? AL_FORMAT_MONO_FLOAT32 : AL_FORMAT_STEREO_FLOAT32;
    return 0;
}

// ---- streams

class AlStream : public AudioStream
{
public:
    // Unlike AlSource, a stream takes its OpenAL source at once and keeps it until it is destroyed
    // or the device closes. If none is to be had, Valid is false and AudioCreateStream discards
    // the object.
    AlStream(const AudioFormat& format, ALenum alFormat)
        : m_alFormat(alFormat)
    {
        m_format = format;
        alGenSources(1, &m_source);
        if (alGetError() != AL_NO_ERROR)
            m_source = 0;
        if (m_source != 0) {
            // Streams are not placed in the world: they sit on the listener and do not fade with
            // distance.
            alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
            alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
        }
    }
    ~AlStream() override { Release(); }

    bool Valid() const { return m_source != 0; }

    bool Queue(const void* samples, uint32_t size) override
    {
        // Cuts off a partial frame at the end: 10 bytes with 4-byte frames become 8. blockAlign
        // cannot be 0 here because AudioCreateStream refuses such a format.
        size -= size % m_format.blockAlign;
        if (!m_source || !UsingOpenAl() || size == 0)
            return false;
        ALuint buffer = 0;
        // Buffers given back by TakeProcessed are used again, so their number grows with the
        // longest queue and not with the length of the stream.
        if (!m_free.empty()) {
            buffer = m_free.back();
            m_free.pop_back();
        } else {
            alGenBuffers(1, &buffer);
            if (alGetError() != AL_NO_ERROR)
                return false;
            m_buffers.push_back(buffer);
        }
        alBufferData(buffer, m_alFormat, samples, ALsizei(size), ALsizei(m_format.samplesPerSec));
        alSourceQueueBuffers(m_source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) {
            // The piece was not queued, so its buffer is free again. A new one is already in
            // m_buffers and will be deleted with the stream.
            m_free.push_back(buffer);
            return false;
        }
        return true;
    }

    int32_t TakeProcessed() override
    {
        if (!m_source || !UsingOpenAl())
            return 0;
        ALint processed = 0;
        alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
        // Taken off one at a time so that, after an error, the answer still counts exactly the
        // buffers that came back to m_free.
        for (ALint i = 0; i < processed; ++i) {
            ALuint buffer = 0;
            alSourceUnqueueBuffers(m_source, 1, &buffer);
            if (alGetError() != AL_NO_ERROR)
                return i;
            m_free.push_back(buffer);
        }
        return processed;
    }

    int32_t QueuedCount() override
    {
        if (!m_source || !UsingOpenAl())
            return 0;
        ALint queued = 0;
        // Pieces already played count as queued until TakeProcessed removes them.
        alGetSourcei(m_source, AL_BUFFERS_QUEUED, &queued);
        return queued;
    }

    int32_t Play() override
    {
        if (!m_source || !UsingOpenAl())
            return kAudioFailed;
        alSourcePlay(m_source);
        return alGetError() == AL_NO_ERROR ? kAudioOk : kAudioFailed;
    }

    int32_t Pause() override
    {
        if (!m_source || !UsingOpenAl())
            return kAudioFailed;
        alSourcePause(m_source);
        return alGetError() == AL_NO_ERROR ? kAudioOk : kAudioFailed;
    }

    int32_t Stop() override
    {
        if (!m_source || !UsingOpenAl())
            return kAudioOk;
        alSourceStop(m_source);
        // Clearing the buffer of a stopped source empties its whole queue, both played and waiting
        // pieces. That makes every buffer of the stream free at once.
        alSourcei(m_source, AL_BUFFER, 0);
        m_free = m_buffers;
        return alGetError() == AL_NO_ERROR ? kAudioOk : kAudioFailed;
    }

    bool IsPlaying() override
    {
        if (!m_source || !UsingOpenAl())
            return false;
        // OpenAL stops a source that runs out of pieces. Queueing more does not start it again, so
        // after a gap the caller has to call Play.
        ALint state = 0;
        alGetSourcei(m_source, AL_SOURCE_STATE, &state);
        return state == AL_PLAYING;
    }

    int32_t SetVolume(int32_t volume) override
    {
        if (!m_source || !UsingOpenAl())
            return kAudioFailed;
        alSourcef(m_source, AL_GAIN, AudioVolumeToGain(volume));
        return alGetError() == AL_NO_ERROR ? kAudioOk : kAudioFailed;
    }

    // The device closes: its names are gone with it.
    void Orphan()
    {
        m_source = 0;
        m_buffers.clear();
        m_free.clear();
    }

private:
    void Release()
    {
        auto& list = Audio().streams;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (m_source && UsingOpenAl()) {
            alSourceStop(m_source);
            // The queue is emptied and the source deleted before the buffers, because OpenAL does
            // not delete a buffer that is still queued.
            alSourcei(m_source, AL_BUFFER, 0);
            alDeleteSources(1, &m_source);
            if (!m_buffers.empty())
                alDeleteBuffers(ALsizei(m_buffers.size()), m_buffers.data());
        }
        Orphan();
    }

    ALenum m_alFormat;
    ALuint m_source = 0;
    // All the buffers this stream has generated; m_free lists those of them that are not in the
    // queue.
    std::vector<ALuint> m_buffers;
    std::vector<ALuint> m_free;
};

// The silent device's stream plays by the clock: pieces end when their
// samples' time has passed.
class NullStream : public AudioStream
{
public:
    using Clock = std::chrono::steady_clock;

    explicit NullStream(const AudioFormat& format) { m_format = format; }

    bool Queue(const void*, uint32_t size) override
    {
        size -= size % m_format.blockAlign;
        if (size == 0)
            return false;
        // Settles the time up to now before the piece joins, so that it is not charged for time
        // before it arrived. If the queue had run dry, this also stops the stream, and Play must
        // be called again.
        Advance();
        m_pieces.push_back(double(size / m_format.blockAlign));
        return true;
    }
    int32_t TakeProcessed() override
    {
        Advance();
        // Each finished piece is reported once, as with buffers taken off a real queue.
        const int32_t done = m_done;
        m_done = 0;
        return done;
    }
    int32_t QueuedCount() override
    {
        Advance();
        // Includes finished pieces not yet taken, to match what OpenAL counts as queued.
        return int32_t(m_pieces.size()) + m_done;
    }
    int32_t Play() override
    {
        // On a stream that is already playing, the time since m_last is booked first; resetting
        // m_last without that would lose it.
        Advance();
        m_playing = true;
        m_last = Clock::now();
        return kAudioOk;
    }
    int32_t Pause() override
    {
        Advance();
        m_playing = false;
        return kAudioOk;
    }
    int32_t Stop() override
    {
        m_playing = false;
        m_pieces.clear();
        m_done = 0;
        m_played = 0.0;
        return kAudioOk;
    }
    bool IsPlaying() override
    {
        Advance();
        return m_playing;
    }
    int32_t SetVolume(int32_t) override { return kAudioOk; }

private:
    // Turns the time since the last call into frames and ends the pieces they cover. At 1000
    // frames a second with pieces of 300 and 500 waiting, 0.4 seconds give 400 frames: the first
    // piece ends, and the 100 left over count towards the second. Methods that depend on the queue
    // or the play state call this first.
    void Advance()
    {
        if (!m_playing)
            return;
        const Clock::time_point now = Clock::now();
        m_played += std::chrono::duration<double>(now - m_last).count() * m_format.samplesPerSec;
        m_last = now;
        while (!m_pieces.empty() && m_played >= m_pieces.front()) {
            m_played -= m_pieces.front();
            m_pieces.erase(m_pieces.begin());
            ++m_done;
        }
        // Run dry: the stream stops, as a device's does.
        if (m_pieces.empty()) {
            m_playing = false;
            m_played = 0.0;
        }
    }

    std::vector<double> m_pieces; // sample frames of each waiting piece
    int32_t m_done = 0;
    double m_played = 0.0; // frames of the first piece already played
    bool m_playing = false;
    Clock::time_point m_last;
};

// The live copies are made on the silent device too, since its sources also measure their distance
// from livePosition. Only the OpenAL calls are skipped there.
void CommitListener()
{
    Listener& l = Audio().listener;
    std::copy(std::begin(l.position), std::end(l.position), l.livePosition);
    l.liveRolloff = l.rolloff;
    if (!UsingOpenAl())
        return;
    alGetError();
    alListener3f(AL_POSITION, l.position[0], l.position[1], -l.position[2]);
    const ALfloat orientation[6] = { l.front[0], l.front[1], -l.front[2], l.top[0], l.top[1], -l.top[2] };
    alListenerfv(AL_ORIENTATION, orientation);
    CheckAl("listener");
}

} // namespace

// Volumes are hundredths of a decibel, so they can only lower the sound: 0 and above give 1, -600
// gives about 0.5 and -2000 gives 0.1. At kAudioVolumeMin the gain is exactly 0 rather than a very
// small number.
float AudioVolumeToGain(int32_t volume)
{
    if (volume <= kAudioVolumeMin)
        return 0.0f;
    if (volume >= 0)
        return 1.0f;
    return float(std::pow(10.0, double(volume) / 2000.0));
}

std::vector<std::string> AudioEnumerateDevices()
{
    std::vector<std::string> list;
    // The default device takes place 0, so the named devices begin at 1, which is how
    // AudioOpenDevice reads its index.
    list.push_back("Default");
    const ALCchar* names = nullptr;
    if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATE_ALL_EXT"))
        names = alcGetString(nullptr, ALC_ALL_DEVICES_SPECIFIER);
    else if (alcIsExtensionPresent(nullptr, "ALC_ENUMERATION_EXT"))
        names = alcGetString(nullptr, ALC_DEVICE_SPECIFIER);
    // The names lie one after another, each with its own zero byte, and an empty name ends the
    // list. The step therefore skips the length plus one.
    while (names && *names) {
        list.emplace_back(names);
        names += std::strlen(names) + 1;
    }
    return list;
}

AudioDevice* AudioOpenDevice(int index)
{
    AudioState& audio = Audio();
    if (audio.device) {
        audio.lastError = "a sound device is open already";
        return nullptr;
    }
    std::string name;
    // An index of 0 or below leaves the name empty, which opens the default device. Others are
    // looked up in a fresh list, so an index chosen earlier can mean another device if the list
    // has changed since.
    if (index > 0) {
        std::vector<std::string> list = AudioEnumerateDevices();
        if (size_t(index) >= list.size()) {
            audio.lastError = "no sound device " + std::to_string(index);
            return nullptr;
        }
        name = list[size_t(index)];
    }
    ALCdevice* device = alcOpenDevice(name.empty() ? nullptr : name.c_str());
    if (!device) {
        audio.lastError = "cannot open the sound device" + (name.empty() ? std::string() : " " + name);
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        // Undone in reverse order: the context may exist even though it could not be made current,
        // and it has to go before its device.
        if (context)
            alcDestroyContext(context);
        alcCloseDevice(device);
        audio.lastError = "cannot start sound on the device";
        return nullptr;
    }
    // The caller gets the pointer that the shared state also holds. AudioCloseDevice deletes it,
    // so the caller must not.
    auto* result = new AudioDevice;
    result->device = device;
    result->context = context;
    const ALCchar* opened = nullptr;
    if (alcIsExtensionPresent(device, "ALC_ENUMERATE_ALL_EXT"))
        opened = alcGetString(device, ALC_ALL_DEVICES_SPECIFIER);
    if (!opened)
        opened = alcGetString(device, ALC_DEVICE_SPECIFIER);
    result->name = opened ? opened : "OpenAL";
    audio.device = result;
    audio.hasFloat = alIsExtensionPresent("AL_EXT_FLOAT32");
    audio.disconnectReported = false;
    audio.pendingError.clear();
    // DirectSound's rolloff: inverse distance from the minimum distance,
    // constant beyond the maximum.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Nothing carries over from an earlier device. The new listener's volume of 0 matches the full
    // gain set next.
    audio.listener = Listener();
    alListenerf(AL_GAIN, 1.0f);
    CommitListener();
    alGetError();
    return result;
}

AudioDevice* AudioOpenNullDevice()
{
    AudioState& audio = Audio();
    if (audio.device)
        return nullptr;
    auto* result = new AudioDevice;
    result->null = true;
    result->name = "silent";
    audio.device = result;
    audio.listener = Listener();
    audio.pendingError.clear();
    return result;
}

bool AudioNullRequested()
{
    const char* value = std::getenv("KV_AUDIO");
    return value && std::strcmp(value, "null") == 0;
}

void AudioCloseDevice(AudioDevice* device)
{
    AudioState& audio = Audio();
    // Closing twice, or closing with a pointer that is not the open device, does nothing.
    if (!device || device != audio.device)
        return;
    // The tone's source goes before its buffer and while the device is still open, so that both
    // can be freed in OpenAL.
    audio.beep.reset();
    audio.beepBuffer.reset();
    if (!device->null) {
        // Stop gives back each voice and takes its buffer off, without which the buffers below
        // could not be deleted. It has to run while the device still counts as open. Stop and
        // Orphan leave the list alone, so the loops can walk it.
        for (SourceBase* source : audio.sources)
            source->Stop();
        for (SourceBase* source : audio.sources)
            source->Orphan();
        for (AlStream* stream : audio.streams) {
            stream->Stop();
            stream->Orphan();
        }
        // Detach removes the buffer from this list, which is what ends the loop.
        while (!audio.buffers.empty())
            audio.buffers.back()->Detach();
        // The context is released before it is destroyed, and destroyed before its device closes.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(device->context);
        alcCloseDevice(device->device);
    }
    audio.device = nullptr;
    delete device;
}

bool AudioBeep()
{
    AudioState& audio = Audio();
    if (!audio.device)
        return false;
    // Made once and kept until the device closes.
    if (!audio.beep) {
        // A tenth of a second at 880 Hz, faded in and out so that it does
        // not click.
        constexpr uint32_t rate = 22050;
        constexpr uint32_t count = rate / 10;
        std::vector<int16_t> tone(count);
        for (uint32_t i = 0; i < count; ++i) {
            // The fade lasts rate * 0.01 = 220.5 samples, a hundredth of a second, at either end.
            // The first and last samples are 0, sample 110 stands at about half, and the middle is
            // at full strength.
            const double fade = std::min(1.0, std::min(i, count - 1 - i) / (rate * 0.01));
            tone[i] = int16_t(9000.0 * fade * std::sin(2.0 * 3.14159265358979 * 880.0 * i / rate));
        }
        const AudioFormat format { 1, 1, rate, 2, 16 };
        audio.beepBuffer = AudioCreateBuffer(format, tone.data(), uint32_t(tone.size() * sizeof(int16_t)));
        if (audio.beepBuffer)
            audio.beep = AudioCreateSource(audio.beepBuffer, false, false);
        if (!audio.beep) {
            // Nothing half-made is kept, so the next call tries again from the start.
            audio.beepBuffer.reset();
            return false;
        }
    }
    // Play alone would let a tone that is still sounding run on. Stop remembers the place and
    // Rewind clears it, so every beep starts from its beginning.
    audio.beep->Stop();
    audio.beep->Rewind();
    return audio.beep->Play(false) == kAudioOk;
}

bool AudioIsOpen()
{
    return Audio().device != nullptr;
}

bool AudioIsNull()
{
    return Audio().device && Audio().device->null;
}

std::string AudioDeviceName()
{
    return Audio().device ? Audio().device->name : std::string();
}

std::string AudioLastError()
{
    return Audio().lastError;
}

bool AudioTakeError(std::string* text)
{
    AudioState& audio = Audio();
    if (UsingOpenAl() && !audio.disconnectReported
        && alcIsExtensionPresent(audio.device->device, "ALC_EXT_disconnect")) {
        // Starts as connected, so a query that writes nothing is not taken for a lost device.
        ALCint connected = 1;
        alcGetIntegerv(audio.device->device, ALC_CONNECTED, 1, &connected);
        if (!connected) {
            audio.disconnectReported = true;
            if (audio.pendingError.empty())
                audio.pendingError = "the sound device was disconnected";
        }
    }
    if (audio.pendingError.empty())
        return false;
    // A null text still clears the error; the caller then learns just that there was one.
    if (text)
        *text = audio.pendingError;
    audio.pendingError.clear();
    return true;
}

void AudioListenerSetGain(int32_t volume)
{
    // Takes effect at once, without waiting for AudioCommitDeferred.
    Audio().listener.volume = volume;
    if (!UsingOpenAl())
        return;
    alGetError();
    alListenerf(AL_GAIN, AudioVolumeToGain(volume));
    CheckAl("listener gain");
}

void AudioListenerSetPosition(float x, float y, float z)
{
    Listener& l = Audio().listener;
    l.position[0] = x;
    l.position[1] = y;
    l.position[2] = z;
}

void AudioListenerSetOrientation(float frontX, float frontY, float frontZ, float topX, float topY, float topZ)
{
    Listener& l = Audio().listener;
    l.front[0] = frontX;
    l.front[1] = frontY;
    l.front[2] = frontZ;
    l.top[0] = topX;
    l.top[1] = topY;
    l.top[2] = topZ;
}

void AudioListenerSetDistanceFactor(float metresPerUnit)
{
    // OpenAL's units are metres already (its speed of sound is in metres per
    // second); the game uses metres, so only the factor 1 occurs.
    Audio().listener.distanceFactor = metresPerUnit;
}

void AudioListenerSetRolloffFactor(float factor)
{
    Audio().listener.rolloff = factor;
}

void AudioCommitDeferred()
{
    if (!AudioIsOpen())
        return;
    // The listener goes first because the sources measure their distance from its live position
    // and take its live rolloff. All sources are committed, even unchanged ones, since a moved
    // listener can mute or unmute them.
    CommitListener();
    for (SourceBase* source : Audio().sources)
        source->Commit();
}

std::shared_ptr<AudioBuffer> AudioCreateBuffer(const AudioFormat& format, const void* samples, uint32_t size)
{
    AudioState& audio = Audio();
    if (!audio.device || !samples)
        return nullptr;
    ALenum alFormat = AlFormat(format);
    // The silent device passes the same format check, so a sound refused there is refused on a
    // real device too. It accepts float samples without the extension, as it never plays them.
    if (alFormat == 0 || (format.formatTag == 3 && !audio.device->null && !audio.hasFloat))
        return nullptr;
    // Whole sample frames only; a buffer without one cannot play.
    size -= size % format.blockAlign;
    if (size == 0)
        return nullptr;
    if (audio.device->null)
        return std::make_shared<NullBuffer>(format, samples, size);
    auto buffer = std::make_shared<AlBuffer>(format, samples, size, alFormat);
    if (!buffer->Valid())
        return nullptr;
    return buffer;
}

std::unique_ptr<AudioSource> AudioCreateSource(
    std::shared_ptr<AudioBuffer> buffer, bool is3D, bool muteAtMaxDistance)
{
    AudioState& audio = Audio();
    if (!audio.device || !buffer)
        return nullptr;
    if (audio.device->null)
        return std::make_unique<NullSource>(std::move(buffer), is3D, muteAtMaxDistance);
    // A buffer made on the silent device may still be around when a real one opens. It is turned
    // away here because AlSource::Play casts its buffer to AlBuffer without checking.
    if (!dynamic_cast<AlBuffer*>(buffer.get()))
        return nullptr;
    return std::make_unique<AlSource>(std::move(buffer), is3D, muteAtMaxDistance);
}

std::unique_ptr<AudioStream> AudioCreateStream(const AudioFormat& format)
{
    AudioState& audio = Audio();
    if (!audio.device || format.blockAlign == 0)
        return nullptr;
    ALenum alFormat = AlFormat(format);
    if (alFormat == 0 || (format.formatTag == 3 && !audio.device->null && !audio.hasFloat))
        return nullptr;
    if (audio.device->null)
        return std::make_unique<NullStream>(format);
    auto stream = std::make_unique<AlStream>(format, alFormat);
    if (!stream->Valid())
        return nullptr;
    // Listed so that closing the device can reach it. The caller owns the stream, and its
    // destructor takes it off the list.
    audio.streams.push_back(stream.get());
    return stream;
}

} // namespace port
