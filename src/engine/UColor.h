#pragma once

#include <cstdint>

class PFile;

// A colour packed in one 32-bit word 0xAARRGGBB. Files hold it big-endian, so
// its bytes read alpha, red, green, blue.
class UColor
{
public:
    uint32_t m_nColor = 0;

    UColor() = default;
    explicit UColor(uint32_t packed)
        : m_nColor(packed)
    {
    }
    UColor(int r, int g, int b, int a) { Set(r, g, b, a); }
    UColor(float r, float g, float b, float a) { SetFloat(r, g, b, a); }
    UColor(const float rgb[3], float a) { SetFloat(rgb, a); }
    explicit UColor(const float rgba[4]) { SetFloat(rgba[0], rgba[1], rgba[2], rgba[3]); }

    uint32_t Set(int r, int g, int b, int a);
    // Components 0..1, each times 255 and truncated; no clamping, so callers
    // keep them in range.
    void SetFloat(float r, float g, float b, float a);
    uint32_t SetFloat(const float rgb[3], float a);
    void SetAlpha(float a);

    uint32_t GetValue() const { return m_nColor; }
    int GetRed() const { return (int)((m_nColor >> 16) & 0xFF); }
    int GetGreen() const { return (int)((m_nColor >> 8) & 0xFF); }
    int GetBlue() const { return (int)(m_nColor & 0xFF); }
    int GetAlpha() const { return (int)(m_nColor >> 24); }
    void GetRGB(int* r, int* g, int* b) const;
    void GetFloat(float* r, float* g, float* b, float* a) const;

    // Per channel sum and difference through fractions; alpha ends 0.
    void Add(UColor other);
    void Subtract(UColor other);

    // The colour as a pixel of the current display (8, 16, 24 or 32 bits).
    uint32_t ToDisplayFormat() const;

    // Four big-endian bytes; both report 4 whatever the file did.
    int Read(PFile& f);
    int Write(PFile& f) const;

    bool operator==(const UColor& o) const { return m_nColor == o.m_nColor; }
    bool operator!=(const UColor& o) const { return m_nColor != o.m_nColor; }
};
