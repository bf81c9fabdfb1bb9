#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/PPath.h"
#include "engine/PSound.h"
#include "engine/PWaveFile.h"

// A long WAVE file (the front end's music) played without loading it whole:
// eight segments of three quarters of a second each stand queued on the
// device's streaming source, and a feeding thread fills every segment that
// has played with the next part of the file, from the start again when the
// stream loops. It plays through the sound manager as the one stream
// (PSoundMgr::PlayStream).
class PSoundStream : public PSound
{
public:
    static constexpr uint32_t SEGMENT_CNT = 8;

    // Remembers the current file folder and name + ".wav"; opens nothing.
    explicit PSoundStream(const char* name);
    ~PSoundStream() override;

    // Opens the file and fills the segments (nothing when playing or open).
    bool Load(bool loop);
    bool Open(const char* file);
    void Play(bool loop) override;
    void Stop() override;
    bool IsPlaying() override;
    void Pause() override;
    void Resume() override;
    // The stream's level, 0..255 as the sound levels of the settings.
    void SetStreamVolume(int level);

    // Segment and buffer sizes for a format: three quarters of a second,
    // rounded up to whole sample frames, and eight of them.
    static uint32_t SegmentSize(uint32_t blockAlign, uint32_t samplesPerSec);
    uint32_t GetSegmentSize() const { return m_nSegmentSize; }
    uint32_t GetBufferSize() const { return m_nBufferSize; }
    // The device ran dry before the feeder refilled it (the bench's figure).
    uint32_t GetUnderruns() const { return m_nUnderruns.load(); }
    // Whether the file's end has been queued (a stream that does not loop).
    bool IsEndFound() const { return m_bFoundEnd.load(); }

    PPath m_Folder;
    char m_sFileName[32];

private:
    // Fills one segment from the file (from its start again when looping,
    // silence after its end otherwise); false on a read error.
    bool FillSegment(std::vector<uint8_t>& segment);
    bool QueueSegment();
    void Feed();
    void CloseFile();

    std::unique_ptr<port::AudioStream> m_pStream;
    std::unique_ptr<PWaveFormat> m_pWaveFormat;
    PWaveIO* m_pFile = nullptr;
    PWaveChunk m_Data;
    PWaveChunk m_Riff;
    uint32_t m_nDataLength = 0;
    uint32_t m_nSegmentSize = 0;
    uint32_t m_nBufferSize = 0;
    std::vector<uint8_t> m_aSegment;
    int32_t m_nVolume = 0;

    // Shared with the feeding thread, under m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_feeder;
    bool m_bStopFeeding = false;
    std::atomic<bool> m_bFoundEnd { false };
    std::atomic<bool> m_bPlaying { false };
    std::atomic<bool> m_bEnded { false };
    std::atomic<uint32_t> m_nUnderruns { 0 };
};
