/*
 * Plays a PCM WAVE file from a short queue of segments on a device stream. Open reads the headers,
 * creates the device stream and queues the first segments; Play starts the device and a thread
 * running Feed, which puts a fresh segment in for each one used up. Stop ends that thread, then
 * releases the device stream and the file, so Load has to come before each new Play. The mutex
 * covers the device calls and flags that the feeder shares with Pause, Resume, Stop and
 * SetStreamVolume.
 */
#include "engine/PSoundStream.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/PClock.h"
#include "engine/PLog.h"

namespace {

// The feeder looks at the queue four times a segment.
constexpr int32_t FEED_CHECKS_PER_SEGMENT = 4;
constexpr uint16_t WAVE_FORMAT_PCM = 1;

} // namespace

PSoundStream::PSoundStream(const char* name)
    : m_Folder(g_pathCurrent)
{
    // Cutting the name at 27 characters leaves room in the 32 bytes for ".wav" and the terminator.
    std::snprintf(m_sFileName, sizeof(m_sFileName), "%.27s.wav", name != nullptr ? name : "");
    std::snprintf(m_sName, sizeof(m_sName), "%s", name != nullptr ? name : "");
}

PSoundStream::~PSoundStream()
{
    // The feeder uses this object's members, and destroying a thread that is still joinable ends
    // the program, so it is joined first.
    Stop();
    CloseFile();
}

uint32_t PSoundStream::SegmentSize(uint32_t blockAlign, uint32_t samplesPerSec)
{
    if (blockAlign == 0)
        return 0;
    // The 64-bit product cannot wrap before the division. With 4-byte frames at 22050 a second,
    // 66150 bytes round up to 66152, so no segment splits a frame.
    const uint64_t bytes = uint64_t(blockAlign) * samplesPerSec * 6 / 8;
    return uint32_t((bytes + blockAlign - 1) / blockAlign * blockAlign);
}

void PSoundStream::CloseFile()
{
    if (m_pFile != nullptr) {
        PWaveFile::Close(m_pFile);
        m_pFile = nullptr;
    }
}

bool PSoundStream::Load(bool loop)
{
    // An open file counts as loaded even before Play, so its queued segments stay as they are.
    if (m_bPlaying.load() || m_pFile != nullptr)
        return true;
    m_bLoop = loop;
    return Open(m_sFileName);
}

bool PSoundStream::Open(const char* file)
{
    // The file name is relative, so the folder remembered at construction is made current for the
    // open; the home folder is restored before any return.
    m_Folder.SetCurrent();
    PWaveFormat* format = nullptr;
    const int result = PWaveFile::Open(file, &m_pFile, &format, &m_Riff);
    g_pathHome.SetCurrent();
    if (result != 0) {
        LogPrintf("PSoundStream: cannot open \"%s\" (error 0x%X)\n", file, unsigned(result));
        m_pFile = nullptr;
        return false;
    }
    // Ownership passes here, so the early returns below need not free the format.
    m_pWaveFormat.reset(format);
    if (format->m_nFormatTag != WAVE_FORMAT_PCM || format->m_nBlockAlign == 0
        || format->m_nSamplesPerSec == 0) {
        LogPrintf("PSoundStream: \"%s\" is not PCM\n", file);
        CloseFile();
        return false;
    }
    // The segments hold three quarters of a second each: a damaged file's
    // rate of millions a second would take gigabytes, for a device that
    // plays none of it.
    if (format->m_nSamplesPerSec < port::kAudioFrequencyMin
        || format->m_nSamplesPerSec > port::kAudioFrequencyMax) {
        LogPrintf("PSoundStream: \"%s\" has a rate of %u samples a second, which no device plays\n", file,
            unsigned(format->m_nSamplesPerSec));
        CloseFile();
        return false;
    }
    m_dSampleRate = format->m_nSamplesPerSec;
    int seek = 0;
    try {
        // A thrown int is folded into the return code, so both kinds of failure take the same
        // exit.
        seek = PWaveFile::SeekData(&m_pFile, &m_Data, &m_Riff);
    } catch (int thrown) {
        seek = thrown;
    }
    if (seek != 0 || m_pFile == nullptr) {
        LogPrintf("PSoundStream: \"%s\" has no samples\n", file);
        CloseFile();
        return false;
    }
    m_nDataLength = m_Data.m_nSize;
    m_nSegmentSize = SegmentSize(format->m_nBlockAlign, format->m_nSamplesPerSec);
    m_nBufferSize = m_nSegmentSize * SEGMENT_CNT;

    port::AudioFormat af;
    af.formatTag = format->m_nFormatTag;
    af.channels = format->m_nChannels;
    af.samplesPerSec = format->m_nSamplesPerSec;
    af.blockAlign = format->m_nBlockAlign;
    af.bitsPerSample = format->m_nBitsPerSample;
    m_pStream = port::AudioCreateStream(af);
    if (!m_pStream) {
        LogPrintf("PSoundStream: the sound device cannot stream \"%s\"\n", file);
        CloseFile();
        return false;
    }
    // The level may have been set before this device stream existed.
    m_pStream->SetVolume(m_nVolume);
    m_bFoundEnd = false;
    m_bEnded = false;
    m_aSegment.assign(m_nSegmentSize, 0);
    // A short file that does not loop stops this early: the segment holding its end is padded with
    // silence and the next call queues nothing.
    for (uint32_t i = 0; i < SEGMENT_CNT; ++i)
        if (!QueueSegment())
            break;
    return true;
}

bool PSoundStream::FillSegment(std::vector<uint8_t>& segment)
{
    const uint8_t silence = m_pWaveFormat && m_pWaveFormat->m_nBitsPerSample == 8 ? 0x80 : 0x00;
    uint32_t filled = 0;
    // Starts true so that an end met right at the segment's start still allows one rewind. A
    // looping 1000-byte file is rewound repeatedly until the segment is full; if a rewind yields
    // no bytes, the loop ends instead of spinning.
    bool readSinceRewind = true;
    while (filled < segment.size()) {
        if (m_bFoundEnd.load() || m_pFile == nullptr) {
            std::memset(segment.data() + filled, silence, segment.size() - filled);
            return true;
        }
        uint32_t read = 0;
        if (PWaveFile::Read(
                m_pFile, uint32_t(segment.size() - filled), segment.data() + filled, &m_Data, &read)
            != 0)
            return false;
        filled += read;
        readSinceRewind = readSinceRewind || read > 0;
        if (filled >= segment.size())
            break;
        if (m_Data.m_nSize != 0) {
            if (read == 0)
                return false;
            continue;
        }
        // The file's end: without looping the rest is silence; with it, on
        // from the first sample (a file without samples ends there too).
        if (!m_bLoop || !readSinceRewind) {
            m_bFoundEnd = true;
            continue;
        }
        int seek = 0;
        try {
            seek = PWaveFile::SeekData(&m_pFile, &m_Data, &m_Riff);
        } catch (int thrown) {
            seek = thrown;
        }
        if (seek != 0 || m_pFile == nullptr)
            return false;
        readSinceRewind = false;
    }
    return true;
}

bool PSoundStream::QueueSegment()
{
    // Past the end of a file that does not loop nothing more is queued.
    if (!m_pStream || m_bFoundEnd.load())
        return false;
    if (!FillSegment(m_aSegment))
        return false;
    return m_pStream->Queue(m_aSegment.data(), uint32_t(m_aSegment.size()));
}

void PSoundStream::Play(bool loop)
{
    // A stream that ran out by itself still has this flag set until Stop, which keeps the
    // assignment below from overwriting an unjoined thread.
    if (m_bPlaying.load() || !m_pStream)
        return;
    m_bLoop = loop;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopFeeding = false;
        m_bEnded = false;
        if (m_pStream->Play() != port::kAudioOk) {
            LogPrintf("PSoundStream: \"%s\" does not start\n", m_sFileName);
            return;
        }
    }
    LogPrintf("PSoundStream::Play() - begin: %d\n", g_pClock != nullptr ? int(g_pClock->GetElapsed()) : 0);
    m_bPlaying = true;
    m_feeder = std::thread(&PSoundStream::Feed, this);
}

void PSoundStream::Feed()
{
    // Integer division makes this 187 ms.
    const auto wait = std::chrono::milliseconds(750 / FEED_CHECKS_PER_SEGMENT);
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStopFeeding) {
        // The wait gives up the mutex, so the other calls get in here; during a refill they block.
        // An early wake-up merely checks the queue sooner.
        m_wake.wait_for(lock, wait);
        if (m_bStopFeeding)
            break;
        // A paused device would otherwise look like one that ran dry and be started again.
        if (m_bPaused)
            continue;
        const int32_t done = m_pStream->TakeProcessed();
        // Refilling comes before the check below, so that a restart has samples to play.
        for (int32_t i = 0; i < done; ++i)
            if (!QueueSegment())
                break;
        if (!m_pStream->IsPlaying()) {
            if (m_bFoundEnd.load()) {
                // Everything the file held has been heard.
                m_bEnded = true;
                break;
            }
            // Ran dry before the refill: go on at once.
            ++m_nUnderruns;
            m_pStream->Play();
        }
    }
}

void PSoundStream::Stop()
{
    {
        // The lock must be dropped before the join, since the feeder needs the mutex to return
        // from its wait.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStopFeeding = true;
    }
    m_wake.notify_all();
    // The feeder only leaves its loop; the one who stops joins it and then
    // lets the device go.
    if (m_feeder.joinable())
        m_feeder.join();
    m_bPlaying = false;
    m_bPaused = false;
    if (m_pStream) {
        // With the feeder joined, nothing else feeds the device stream, so it can be released
        // without the lock.
        m_pStream->Stop();
        m_pStream.reset();
    }
    CloseFile();
}

bool PSoundStream::IsPlaying()
{
    // A paused stream still counts as playing; the feeder reports the natural end through the
    // second flag.
    return m_bPlaying.load() && !m_bEnded.load();
}

void PSoundStream::Pause()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pStream || m_bPaused)
        return;
    // Flag and device change under one lock, so the feeder never finds the device halted with the
    // flag unset.
    m_bPaused = true;
    m_pStream->Pause();
}

void PSoundStream::Resume()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_pStream || !m_bPaused)
        return;
    // The device kept the sample position: play on from there.
    m_pStream->Play();
    m_bPaused = false;
}

void PSoundStream::SetStreamVolume(int level)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Kept even without a device stream, for the next Open to apply.
    m_nVolume = SoundLevelToVolume(level, port::kAudioVolumeMin);
    if (m_pStream)
        m_pStream->SetVolume(m_nVolume);
}
