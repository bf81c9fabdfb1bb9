#pragma once

#include <cstdint>
#include <memory>

// Movies through FFmpeg: a file's first video stream decoded frame by frame
// into 32-bit BGRA pixels. The engine draws the frames; no FFmpeg type leaves
// this header.
namespace port {

class MovieDecoder
{
public:
    // Null when the file cannot be opened or has no video the decoder knows.
    static std::unique_ptr<MovieDecoder> Open(const char* path);
    ~MovieDecoder();
    MovieDecoder(const MovieDecoder&) = delete;
    MovieDecoder& operator=(const MovieDecoder&) = delete;

    int32_t GetWidth() const { return m_nWidth; }
    int32_t GetHeight() const { return m_nHeight; }
    // Decodes the next frame into width x height pixels (pitch width x 4);
    // false at the end of the movie or on a broken stream.
    bool NextFrame(uint8_t* bgra);
    // The time of the frame decoded last, in seconds from the start.
    double GetFrameTime() const { return m_fFrameTime; }
    // Back to the first frame; false when the file cannot seek.
    bool Rewind();

private:
    MovieDecoder() = default;
    struct Impl;
    Impl* m_pImpl = nullptr;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    double m_fFrameTime = 0.0;
};

// Writes a short movie of frames of width x height BGRA pixels (a test's
// own fixture): MPEG-4 video in a QuickTime container at the given rate.
// frame(i, pixels) fills frame i. False when no encoder is available.
bool WriteMovie(const char* path, int32_t width, int32_t height, int32_t frames, int32_t rate,
    void (*frame)(int32_t index, uint8_t* bgra, int32_t width, int32_t height));

} // namespace port
