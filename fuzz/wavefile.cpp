// The WAVE reader over arbitrary bytes: whole-file loading, and opening,
// seeking and reading in pieces as the streamed music does; then the same
// file as the game takes it, on the silent device: a sound loaded whole and
// handed to the device, and the music's stream filling its segments,
// looping over a file however short.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/PPath.h"
#include "engine/PSound.h"
#include "engine/PSoundMgr.h"
#include "engine/PSoundStream.h"
#include "engine/PWaveFile.h"
#include "port/Audio.h"
#include "support/FuzzBlock.h"

namespace {

const std::string& InputPath()
{
    static const std::string path = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && *tmp ? tmp : "/tmp") + "/kv_fuzz_wave_" + std::to_string(getpid()) + ".wav";
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = InputPath();
    if (!FuzzWriteFile(path, data, size))
        return 0;

    uint32_t loadedSize = 0;
    PWaveFormat* format = nullptr;
    uint8_t* samples = nullptr;
    try {
        if (PWaveFile::Load(path.c_str(), &loadedSize, &format, &samples) == 0) {
            // Touch every byte handed out.
            volatile uint8_t sum = 0;
            for (uint32_t i = 0; i < loadedSize; ++i)
                sum = uint8_t(sum + samples[i]);
            for (uint8_t b : format->m_aExtra)
                sum = uint8_t(sum + b);
        }
    } catch (int) {
    }
    delete format;
    delete[] samples;

    PWaveIO* io = nullptr;
    PWaveChunk riff;
    format = nullptr;
    if (PWaveFile::Open(path.c_str(), &io, &format, &riff) == 0) {
        PWaveChunk chunk;
        try {
            if (PWaveFile::SeekData(&io, &chunk, &riff) == 0) {
                uint8_t buffer[333];
                uint32_t got = 0;
                for (int i = 0; i < 64; ++i) {
                    if (PWaveFile::Read(io, sizeof(buffer), buffer, &chunk, &got) != 0 || got == 0)
                        break;
                }
            }
        } catch (int) {
        }
        PWaveFile::Close(io);
        delete format;
    }
    std::remove(path.c_str());

    // The sounds read from the current folder and go back to the home
    // folder after: both are the scratch folder's and the run's own, so
    // the fuzzer's findings still land where it was started.
    static FuzzFolder folder("wavefile");
    static const bool opened = [] {
        g_pDirectSound = port::AudioOpenNullDevice();
        g_pathHome.Set(std::filesystem::current_path().c_str(), nullptr);
        return g_pDirectSound != nullptr;
    }();
    FuzzCheck(opened);
    if (!FuzzWriteFile(folder.folder / "Fuzz.wav", data, size))
        return 0;
    g_pathCurrent = folder.path;
    {
        PSound sound("Fuzz", false);
        // A sound the device took is as long as its samples, in whole frames.
        if (sound.m_pBuffer) {
            FuzzCheck(sound.m_pFormat != nullptr && sound.m_pFormat->m_nBlockAlign > 0);
            FuzzCheck(sound.m_nSize <= size);
        }
        PSoundStream stream("Fuzz");
        if (stream.Load(true)) {
            // Every segment is whole frames and no more than three quarters
            // of a second of the fastest rate the device plays.
            FuzzCheck(stream.GetSegmentSize() > 0);
            FuzzCheck(stream.GetSegmentSize() <= 6u * port::kAudioFrequencyMax);
        }
    }
    g_pathCurrent = g_pathHome;
    return 0;
}
