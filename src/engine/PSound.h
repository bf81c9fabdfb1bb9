#pragma once

#include <cstdint>
#include <memory>

#include "engine/PWaveFile.h"
#include "port/Audio.h"

// One loaded sound effect: the samples of a WAVE file in a sound buffer of
// the audio device, with play, stop, pause, volume and pitch. A sound that is
// already playing can be copied into a duplicate that shares its samples.
class PSound
{
public:
    static constexpr int NAME_LENGTH = 64;

    // Loads name + ".wav" from the current data folder; a file that cannot
    // be loaded leaves a sound without a buffer, which never plays.
    PSound(const char* name, bool is3D, bool muteAtMaxDistance = false);
    // Nothing loaded: the base of a streamed sound.
    PSound();
    // A duplicate sharing the source's samples.
    PSound(const PSound& source);
    PSound& operator=(const PSound&) = delete;
    virtual ~PSound();

    virtual void Play(bool loop);
    virtual void Stop();
    virtual bool IsPlaying();
    virtual void Pause();
    virtual void Resume();

    void SetVolume(int level);
    void SetPitch(int pitch);
    void* Lock();
    void Unlock();

    bool HasBuffer() const { return m_pBuffer != nullptr; }
    // The highest frequency SetPitch gives: the front end keeps its sounds
    // to 50000 Hz, the sim lets them go to the device's limit.
    static uint32_t c_nPitchMaxHz;
    // The sound this one duplicates, or this sound itself.
    const PSound* GetOriginal() const { return m_pSource ? m_pSource : this; }

    char m_sName[NAME_LENGTH];
    std::unique_ptr<port::AudioSource> m_pBuffer;
    std::unique_ptr<PWaveFormat> m_pFormat;
    void* m_pLockedMemory = nullptr;
    uint32_t m_nSize = 0;
    int32_t m_nLockCount = 0;
    double m_dSampleRate = 0.0;
    PSound* m_pSource = nullptr;
    bool m_bPaused = false;
    bool m_bLoop = false;
    bool m_bIs3D = false;
    bool m_bPitchControl = true;
    int32_t m_nPriority = 0;
    int32_t m_nPlayId = -1;

protected:
    // Logs a failure of the audio device and silences this sound; the game
    // goes on without it.
    void AudioFailed(const char* operation);
    // Drops the device's voice (the sound becomes silent for good).
    virtual void ReleaseBuffer();

private:
    void Load(bool muteAtMaxDistance);
};

// A positional sound, with distances and the loudness estimate that the
// sound manager uses to decide which sounds keep a channel.
class PSound3D : public PSound
{
public:
    PSound3D(const char* name, bool muteAtMaxDistance);
    PSound3D(const PSound3D& source);
    ~PSound3D() override;

    void SetMinMaxDistance(float minimum, float maximum);
    void SetConeOutsideVolume(int level);
    void Enable3D(bool on);
    void SetPosition(float x, float y, float z);
    void SetVelocity(float x, float y, float z);
    float GetAudibility(float distance, int loudness) const;

    // The positional interface of the buffer: the same audio source, present
    // while the sound has one.
    port::AudioSource* m_p3DBuffer = nullptr;
    void* m_pOwner = nullptr;
    float m_fPosition[3] = { 0.0f, 0.0f, 0.0f };
    float m_fDistance = 0.0f;
    float m_fMinDistance = 1.0f;
    float m_fMaxDistance = 1e9f;
    bool m_bMuteAtMaxDistance = false;

protected:
    void ReleaseBuffer() override;

private:
    void Setup3D();
};

// A level 0..256 in hundredths of a decibel: 256 is 0, 128 is -1000; levels
// below 1 give silence (the sounds) or the floor of the master volume.
int32_t SoundLevelToVolume(int level, int32_t belowOne);
