#include "engine/UColor.h"

#include "engine/UStateStream.h"
#include "render/BEngine.h"

#include <cmath>

namespace {

// The packing truncates toward zero. A component outside 0..1 gives an
// unspecified colour, but never an undefined conversion.
uint32_t Trunc255(float f)
{
    const float v = f * 255.0f;
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    return (uint32_t)(int32_t)v;
}

// The 16-bit display format with six bits of green.
const int32_t c_nFormat565 = 7;

} // namespace

uint32_t UColor::Set(int r, int g, int b, int a)
{
    m_nColor = ((uint32_t)(a & 0xFF) << 24) | ((uint32_t)(r & 0xFF) << 16) | ((uint32_t)(g & 0xFF) << 8)
        | (uint32_t)(b & 0xFF);
    return m_nColor;
}

void UColor::SetFloat(float r, float g, float b, float a)
{
    m_nColor = (Trunc255(a) << 24) | (Trunc255(r) << 16) | (Trunc255(g) << 8) | Trunc255(b);
}

uint32_t UColor::SetFloat(const float rgb[3], float a)
{
    SetFloat(rgb[0], rgb[1], rgb[2], a);
    return m_nColor;
}

void UColor::SetAlpha(float a)
{
    m_nColor = (m_nColor & 0x00FFFFFFu) | (Trunc255(a) << 24);
}

void UColor::GetRGB(int* r, int* g, int* b) const
{
    *r = GetRed();
    *g = GetGreen();
    *b = GetBlue();
}

void UColor::GetFloat(float* r, float* g, float* b, float* a) const
{
    *r = (float)GetRed() / 255.0f;
    *g = (float)GetGreen() / 255.0f;
    *b = (float)GetBlue() / 255.0f;
    *a = (float)GetAlpha() / 255.0f;
}

void UColor::Add(UColor other)
{
    float r, g, b, a, r2, g2, b2, a2;
    GetFloat(&r, &g, &b, &a);
    other.GetFloat(&r2, &g2, &b2, &a2);
    const float sr = r + r2, sg = g + g2, sb = b + b2;
    m_nColor = (Trunc255(sr) << 16) | (Trunc255(sg) << 8) | Trunc255(sb);
}

void UColor::Subtract(UColor other)
{
    float r, g, b, a, r2, g2, b2, a2;
    GetFloat(&r, &g, &b, &a);
    other.GetFloat(&r2, &g2, &b2, &a2);
    const float sr = r - r2, sg = g - g2, sb = b - b2;
    m_nColor = (Trunc255(sr) << 16) | (Trunc255(sg) << 8) | Trunc255(sb);
}

uint32_t UColor::ToDisplayFormat() const
{
    // Without a display there is nothing to convert to; the packed value is
    // the 32-bit pixel.
    if (!g_pEngine)
        return m_nColor;
    const uint32_t r = (uint32_t)GetRed(), g = (uint32_t)GetGreen(), b = (uint32_t)GetBlue();
    switch (g_pEngine->m_nDepth) {
    case 8:
        return r;
    case 16:
        if (g_pEngine->m_nScreenFormat == c_nFormat565)
            return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
        return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    default:
        return m_nColor;
    }
}

int UColor::Read(PFile& f)
{
    // A short file leaves zero bytes in the missing places; the count stays 4
    // so that readers of a record keep their running totals in step.
    uint32_t v = 0;
    ReadBigEndian(&f, &v);
    m_nColor = v;
    return 4;
}

int UColor::Write(PFile& f) const
{
    WriteBigEndian32(&f, m_nColor);
    return 4;
}
