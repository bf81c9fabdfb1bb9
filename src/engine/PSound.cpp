/*
 * Loads WAVE files into device buffers and plays them, either flat or placed in space. Load reads
 * the samples from the data folder and puts them in a buffer with one source; a copy gets its own
 * source on the same buffer, so both can sound at once. The methods test for the source first, and
 * when the device fails to play, stop or set the volume, the source is dropped and the sound stays
 * silent from then on. The device must be open before a sound is constructed, and each sound
 * reports its destruction to the sound manager.
 */
#include "engine/PSound.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/PSoundMgr.h"

namespace {

constexpr int LEVEL_FULL = 256;
constexpr int32_t VOLUME_SILENT = port::kAudioVolumeMin;
constexpr uint32_t CONE_ANGLE_FULL = 360;

// Names longer than 63 characters are cut to fit, and Load builds the file name from the cut text.
// Null becomes an empty name.
void CopyName(char* out, const char* name)
{
    std::snprintf(out, PSound::NAME_LENGTH, "%s", name ? name : "");
}

} // namespace

int32_t SoundLevelToVolume(int level, int32_t belowOne)
{
    if (level < 1)
        return belowOne;
    // Above full the device would be asked to amplify, which it refuses.
    level = std::min(level, LEVEL_FULL);
    // Level 64 gives 64 * 2000 / 256 - 2000 = -1500. The division drops the fraction, so level 1
    // gives 7 - 2000 = -1993.
    return level * 2000 / LEVEL_FULL - 2000;
}

PSound::PSound(const char* name, bool is3D, bool muteAtMaxDistance)
    : m_bIs3D(is3D)
    , m_bPitchControl(!is3D)
{
    CopyName(m_sName, name);
    Load(muteAtMaxDistance);
}

// One limit for all sounds; SetPitch uses the lower of this and the device's own maximum.
uint32_t PSound::c_nPitchMaxHz = port::kAudioFrequencyMax;

PSound::PSound()
{
    m_sName[0] = '\0';
}

// The copy keeps a pointer to its source, which should therefore outlive it. Play id, priority,
// loop and pause state are not taken over.
PSound::PSound(const PSound& source)
    : m_nSize(source.m_nSize)
    , m_dSampleRate(source.m_dSampleRate)
    , m_pSource(const_cast<PSound*>(&source))
    , m_bIs3D(source.m_bIs3D)
    , m_bPitchControl(source.m_bPitchControl)
{
    std::memcpy(m_sName, source.m_sName, sizeof(m_sName));
    if (source.m_pFormat) {
        m_pFormat.reset(new (std::nothrow) PWaveFormat(*source.m_pFormat));
        if (!m_pFormat)
            FatalError(-1, "pFormat == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    if (source.m_pBuffer) {
        // The derived part of this object is not constructed yet, so the mute flag has to come
        // from the source.
        bool mute = false;
        if (const auto* source3D = dynamic_cast<const PSound3D*>(&source))
            mute = source3D->m_bMuteAtMaxDistance;
        m_pBuffer = port::AudioCreateSource(source.m_pBuffer->Buffer(), m_bIs3D, mute);
    }
}

// The manager may still hold this sound in a channel. It clears that slot now, as its next Update
// would otherwise use a deleted object.
PSound::~PSound()
{
    if (g_pSoundMgr)
        g_pSoundMgr->OnSoundDeleted(this);
}

void PSound::Load(bool muteAtMaxDistance)
{
    std::string file = std::string(m_sName) + ".wav";
    uint32_t size = 0;
    PWaveFormat* format = nullptr;
    uint8_t* samples = nullptr;
    int result;
    // The file name is relative, so the data folder must be current while reading. Catching the
    // thrown int below makes sure the home folder is set again after a failed read too.
    g_pathCurrent.SetCurrent();
    try {
        result = PWaveFile::Load(file.c_str(), &size, &format, &samples);
    } catch (int thrown) {
        // The reader throws when it cannot seek back into the file; that is
        // one more unreadable file, not a reason to end the game.
        result = thrown;
    }
    g_pathHome.SetCurrent();
    if (result != 0) {
        LogPrintf("PSound: cannot read \"%s\" (error 0x%X); the sound stays silent\n", file.c_str(),
            unsigned(result));
        return;
    }
    m_pFormat.reset(format);
    m_nSize = size;
    m_dSampleRate = format->m_nSamplesPerSec;

    port::AudioFormat af;
    af.formatTag = format->m_nFormatTag;
    af.channels = format->m_nChannels;
    af.samplesPerSec = format->m_nSamplesPerSec;
    af.blockAlign = format->m_nBlockAlign;
    af.bitsPerSample = format->m_nBitsPerSample;
    // Without an open device the format and size are still kept, but no buffer is made and nothing
    // is logged.
    std::shared_ptr<port::AudioBuffer> buffer;
    if (g_pDirectSound)
        buffer = port::AudioCreateBuffer(af, samples, size);
    delete[] samples;
    if (!buffer) {
        if (g_pDirectSound)
            LogPrintf(
                "PSound: the sound device cannot play \"%s\" (format %u, %u channels, %u bits); the sound "
                "stays silent\n",
                file.c_str(), unsigned(af.formatTag), unsigned(af.channels), unsigned(af.bitsPerSample));
        return;
    }
    m_pBuffer = port::AudioCreateSource(std::move(buffer), m_bIs3D, muteAtMaxDistance);
}

void PSound::AudioFailed(const char* operation)
{
    std::string reason;
    if (!port::AudioTakeError(&reason))
        reason = "device error";
    LogPrintf(
        "PSound: %s of \"%s\" failed (%s); the sound is silenced\n", operation, m_sName, reason.c_str());
    if (m_pBuffer)
        m_pBuffer->Stop();
    // The call is virtual, so a 3D sound also clears its second pointer to the source. Callers
    // must not touch m_pBuffer after this method.
    ReleaseBuffer();
}

void PSound::ReleaseBuffer()
{
    m_pBuffer.reset();
    m_pLockedMemory = nullptr;
    m_nLockCount = 0;
}

void PSound::Play(bool loop)
{
    // Rewinding makes a repeated Play start from the beginning. Resume leaves that out and reuses
    // the loop flag stored here.
    if (m_pBuffer) {
        if (m_pBuffer->Rewind() != port::kAudioOk || m_pBuffer->Play(loop) != port::kAudioOk)
            AudioFailed("Play");
    }
    m_bLoop = loop;
    m_bPaused = false;
}

void PSound::Stop()
{
    if (m_pBuffer && m_pBuffer->Stop() != port::kAudioOk)
        AudioFailed("Stop");
    m_bPaused = false;
    // An id handed out for the earlier play no longer finds this sound.
    m_nPlayId = -1;
}

bool PSound::IsPlaying()
{
    if (!m_pBuffer)
        return false;
    return (m_pBuffer->Status() & port::kAudioStatusPlaying) != 0;
}

void PSound::Pause()
{
    if (m_pBuffer && m_pBuffer->Stop() != port::kAudioOk)
        AudioFailed("Pause");
    // The flag tells the manager's Update that the stopped source is not a finished one, so the
    // sound keeps its channel.
    m_bPaused = true;
}

void PSound::Resume()
{
    if (!m_bPaused)
        return;
    if (m_pBuffer && m_pBuffer->Play(m_bLoop) != port::kAudioOk)
        AudioFailed("Resume");
    m_bPaused = false;
}

void PSound::SetVolume(int level)
{
    if (m_pBuffer && m_pBuffer->SetVolume(SoundLevelToVolume(level, VOLUME_SILENT)) != port::kAudioOk)
        AudioFailed("SetVolume");
}

void PSound::SetPitch(int pitch)
{
    // The pitch is ignored unless the sound is running, so it has to be set after Play. 3D sounds
    // have no pitch control.
    if (!m_pBuffer || !m_bPitchControl || !IsPlaying())
        return;
    // 256 steps make one octave: at 22050 Hz, pitch 256 gives 44100 and -256 gives 11025, before
    // the limits below apply.
    double hertz = m_dSampleRate * std::pow(2.0, double(pitch) / 256.0);
    hertz = std::clamp(std::trunc(hertz), double(port::kAudioFrequencyMin),
        double(std::min(c_nPitchMaxHz, port::kAudioFrequencyMax)));
    m_pBuffer->SetFrequency(uint32_t(hertz));
}

// Locks nest: the first one fetches the sample pointer, later ones return the same pointer. The
// samples belong to the shared buffer, so duplicates see changes too. A sound without a buffer
// returns null and counts nothing.
void* PSound::Lock()
{
    if (!m_pBuffer)
        return nullptr;
    if (m_nLockCount == 0)
        m_pLockedMemory = m_pBuffer->Buffer()->Data();
    ++m_nLockCount;
    return m_pLockedMemory;
}

void PSound::Unlock()
{
    --m_nLockCount;
    // An Unlock without a counted Lock, as after Lock returned null, is put back to zero.
    // Otherwise only the last Unlock commits: two locks and two unlocks count 1, 2, 1, 0.
    if (m_nLockCount < 0) {
        m_nLockCount = 0;
        return;
    }
    if (m_nLockCount == 0 && m_pBuffer) {
        m_pBuffer->Buffer()->Commit();
        m_pLockedMemory = nullptr;
    }
}

PSound3D::PSound3D(const char* name, bool muteAtMaxDistance)
    : PSound(name, true, muteAtMaxDistance)
    , m_bMuteAtMaxDistance(muteAtMaxDistance)
{
    m_bPitchControl = false;
    Setup3D();
}

PSound3D::PSound3D(const PSound3D& source)
    : PSound(source)
    , m_fMinDistance(source.m_fMinDistance)
    , m_fMaxDistance(source.m_fMaxDistance)
    , m_bMuteAtMaxDistance(source.m_bMuteAtMaxDistance)
{
    Setup3D();
    // The new source knows nothing of the distances copied from the original, so they are sent to
    // it here.
    if (m_p3DBuffer)
        m_p3DBuffer->SetMinMaxDistance(m_fMinDistance, m_fMaxDistance);
}

PSound3D::~PSound3D()
{
    m_p3DBuffer = nullptr;
}

// Both cone angles are a full circle, so the sound has no direction. It starts at level 0 and
// stays silent until SetVolume is called.
void PSound3D::Setup3D()
{
    if (!m_pBuffer)
        return;
    m_p3DBuffer = m_pBuffer.get();
    m_p3DBuffer->Enable3D(g_pSoundMgr ? g_pSoundMgr->m_b3DEnabled : true);
    m_p3DBuffer->SetConeAngles(CONE_ANGLE_FULL, CONE_ANGLE_FULL);
    if (m_pBuffer->SetVolume(0) != port::kAudioOk)
        AudioFailed("SetVolume");
}

void PSound3D::ReleaseBuffer()
{
    // This pointer does not own the source and must be cleared before the base class destroys it.
    m_p3DBuffer = nullptr;
    PSound::ReleaseBuffer();
}

void PSound3D::SetMinMaxDistance(float minimum, float maximum)
{
    m_fMinDistance = minimum;
    m_fMaxDistance = maximum;
    if (m_p3DBuffer)
        m_p3DBuffer->SetMinMaxDistance(minimum, maximum);
}

void PSound3D::SetConeOutsideVolume(int level)
{
    if (m_p3DBuffer)
        m_p3DBuffer->SetConeOutsideVolume(SoundLevelToVolume(level, VOLUME_SILENT));
}

void PSound3D::Enable3D(bool on)
{
    if (m_p3DBuffer)
        m_p3DBuffer->Enable3D(on);
}

// Sources take the game's frame exactly as the listener does: turning the
// height over for the sources alone would put a sound above the listener
// below him.
void PSound3D::SetPosition(float x, float y, float z)
{
    m_fPosition[0] = x;
    m_fPosition[1] = y;
    m_fPosition[2] = z;
    if (m_p3DBuffer)
        m_p3DBuffer->SetPosition(x, y, z);
}

void PSound3D::SetVelocity(float x, float y, float z)
{
    if (m_p3DBuffer)
        m_p3DBuffer->SetVelocity(x, y, z);
}

// Estimates how well a sound is heard, for comparing sounds that compete for a channel. With
// loudness 100, anything nearer than the minimum distance gives 20. A muting sound then falls in a
// straight line to 0 at the maximum distance and below zero beyond it.
float PSound3D::GetAudibility(float distance, int loudness) const
{
    double loud = loudness;
    double min = m_fMinDistance;
    double max = m_fMaxDistance;
    double d = distance;
    if (d < min)
        return float(0.2 * loud);
    if (m_bMuteAtMaxDistance)
        return float(0.2 * loud * (1.0 - (d - min) / (max - min)));
    if (d >= max)
        return float(0.02 * loud);
    // Using 1.1 makes the line end at 0.2 * 0.1 = 0.02 of the loudness, which is the constant
    // value used from the maximum on. With loudness 100 and distances 10 to 110, a distance of 60
    // gives 20 * (1.1 - 0.5) = 12.
    return float(0.2 * loud * (1.1 - (d - min) / (max - min)));
}
