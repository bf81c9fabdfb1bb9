#pragma once

#include <cstdint>

#include "port/Audio.h"

class PSound;
class PSound3D;
class PSoundStream;
class RObject;
class RVector3;
class RMatrix3;

// The sound manager: owns the audio device and decides which sounds may play.
// Two fixed tables of channels, one for plain (2D) and one for positional
// (3D) sounds; a request takes a free channel of its group or one from a less
// important sound (2D by priority, 3D by how audible the sound still is), or
// is refused. Every started sound gets a play id.
class PSoundMgr
{
public:
    // The play id of the streamed sound; never issued to another sound.
    static constexpr int32_t STREAM_ID = 0x7FFFFFFF;
    // Channels per table when the configuration gives none.
    static constexpr int32_t DEFAULT_CHANNELS = 8;
    // Sounds of this priority or above keep their channel.
    static constexpr int32_t PRIORITY_KEEP = 11;

    PSoundMgr(int count2D, int count3D);
    // The calls the game makes are virtual so that a test can listen in.
    virtual ~PSoundMgr();

    PSoundMgr(const PSoundMgr&) = delete;
    PSoundMgr& operator=(const PSoundMgr&) = delete;

    bool Initialize();
    void StartPrimary();
    void StopPrimary();
    virtual void SetMasterVolume(int level);

    virtual int Play(PSound* sound, bool loop, int priority, int group, int volume, int pitch);
    virtual int Play3D(
        PSound3D* sound, float x, float y, float z, bool loop, int loudness, int group, int volume);
    virtual int Play3DOwned(PSound3D* sound, void* owner, const RVector3& position, const RVector3& velocity,
        bool loop, int loudness, int group, int volume);
    virtual void Stop(int id);
    virtual void StopSound(PSound* sound);
    virtual bool IsPlaying(int id);
    bool IsSoundPlaying(PSound* sound);
    virtual PSound* FindSound(int id, int* channel);
    virtual void SetPitch(int id, int pitch);
    virtual void SetVolume(int id, int level);
    // Makes the stream the one streamed sound (the one before stops), opens
    // it and starts it 100 ms later from Update; STREAM_ID, or -1 when the
    // stream cannot be opened.
    int PlayStream(PSoundStream* stream, bool loop, int volume);

    virtual int ReserveChannels(int* count, bool is3D);
    virtual void ReleaseChannels(int group);

    void CreateListener();
    void DetachListener();
    virtual void SetRolloffFactor(float factor);
    void SetListener(const RVector3& position, const RMatrix3& orientation);
    void SetListenerFromObject(RObject* object);

    PSound3D* GetFirstSound3D();
    PSound3D* GetNextSound3D();

    void OnSoundDeleted(PSound* sound);
    void Update();

    bool IsReady() const { return m_bReady; }

    bool m_bPrimaryPlaying = false; // the output runs (StartPrimary)
    bool m_bListener = false; // CreateListener made the listener
    PSound** m_aSoundTable = nullptr;
    int32_t m_nSoundCnt = 0;
    PSound3D** m_aSound3DTable = nullptr;
    int32_t m_nSound3DCnt = 0;
    int16_t* m_aGroupAssignments = nullptr;
    int16_t* m_aGroup3DAssignments = nullptr;
    PSound* m_pStream = nullptr;
    uint32_t m_nStreamRestart = 0;
    int32_t m_nNextPlayId = 1;
    int32_t m_nNextGroupId = 1;
    int32_t m_nIterator3D = 0;
    RObject* m_pListenerObject = nullptr;
    float m_fListenerPos[3] = { 0.0f, 0.0f, 0.0f };
    bool m_b3DEnabled = true;
    bool m_bReady = false;
    int32_t m_nMasterVolume = 0;

private:
    int32_t NextPlayId();
    // Frees a channel: its sound halts, a duplicate is deleted.
    void FreeChannel2D(int channel);
    void FreeChannel3D(int channel);
    // Logs an error the device reported after start-up; the game goes on.
    void CheckDevice();
};

// The open audio device (a real one or the silent one), owned by the manager.
extern port::AudioDevice* g_pDirectSound;
extern PSoundMgr* g_pSoundMgr;
