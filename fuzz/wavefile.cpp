// The WAVE reader over arbitrary bytes: whole-file loading, and opening,
// seeking and reading in pieces as the streamed music does.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/PWaveFile.h"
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
    return 0;
}
