#include "scene/RTexProc.h"

#include "engine/PClock.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "render/BEngine.h"
#include "render/BImage.h"

#include <algorithm>
#include <cmath>
#include <vector>

RTexProc* g_pTexProc = nullptr;
float RTexProc::s_aNoiseOrigin[3] = { 0.0f, 0.0f, 0.0f };

namespace {

constexpr float kTwoPi = 6.2831853f;
// Lattice indices are whole numbers of domain units; a coordinate further out
// than this (a runaway scale in a material file) is held here so that it
// still converts to an index.
constexpr double kLatticeLimit = 1073741824.0;

// Whole-number part of a coordinate difference, held to the lattice range;
// not a number counts as 0.
int32_t LatticeIndex(double v)
{
    if (!(v == v))
        return 0;
    return (int32_t)std::trunc(std::clamp(v, -kLatticeLimit, kLatticeLimit));
}

float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

float SCurve(float f)
{
    return (3.0f - 2.0f * f) * f * f;
}

// An intensity from a value in -1..1: 0 at -1, 127 at 0, 254 at 1.
uint8_t Intensity(float s)
{
    if (!(s == s))
        s = 0.0f;
    s = std::clamp(s, -1.0f, 1.0f);
    return (uint8_t)(127 - (int)std::trunc(s * -127.0f));
}

// A period from a scale: its whole part, at least 1 (a scale below 1 would
// wrap the lattice by zero).
int32_t PeriodOf(float scaleX, float scaleY)
{
    const float m = std::min(scaleX, scaleY);
    if (!(m >= 1.0f))
        return 1;
    return (int32_t)std::min(m, 65536.0f);
}

} // namespace

RTexProc::RTexProc()
{
    m_fCachedH = m_fCachedLacunarity = m_fCachedOctaves = 0.0f;
    std::fill(std::begin(m_aSpectralWeights), std::end(m_aSpectralWeights), 0.0f);
    BuildNoiseTables();
    for (int i = 0; i < 256; ++i)
        m_aSine[i] = std::sin((float)i * kTwoPi / 256.0f);
}

void RTexProc::BuildNoiseTables()
{
    for (int i = 0; i < 256; ++i) {
        float g[3], len2;
        do {
            for (float& c : g)
                c = (float)((GetRandom() & 511) - 256) / 256.0f;
            len2 = g[0] * g[0] + g[1] * g[1] + g[2] * g[2];
        } while (len2 > 1.0f);
        // A draw of three zeros would have no direction; it is drawn again
        // like one that lies outside the sphere.
        if (len2 == 0.0f) {
            --i;
            continue;
        }
        const float len = std::sqrt(len2);
        for (int k = 0; k < 3; ++k)
            m_aGradients[i][k] = g[k] / len;
    }
    for (int i = 0; i < 256; ++i)
        m_aPermutation[i] = i;
    for (int k = 255; k > 0; k -= 2)
        std::swap(m_aPermutation[k], m_aPermutation[GetRandom() & 255]);
    for (int i = 0; i < 258; ++i) {
        m_aPermutation[256 + i] = m_aPermutation[i];
        for (int k = 0; k < 3; ++k)
            m_aGradients[256 + i][k] = m_aGradients[i][k];
    }
}

bool RTexProc::IsTextureSide(int32_t side)
{
    return side == 8 || side == 16 || side == 32 || side == 64 || side == 128 || side == 256;
}

int32_t RTexProc::StepOfSize(int32_t side)
{
    return IsTextureSide(side) ? 256 / side : 1;
}

bool RTexProc::CheckSize(const char* kind, int32_t width, int32_t height)
{
    if (IsTextureSide(width) && IsTextureSide(height))
        return true;
    LogPrintf("RTexProc: %s texture of %d x %d refused; sides are 8, 16, 32, 64, 128 or 256 pixels\n", kind,
        width, height);
    return false;
}

void RTexProc::KeepNetworkAlive()
{
    if (IsNetworkStarted())
        g_pNetwork->KeepAlive();
}

BImage* RTexProc::MakeImage(
    const uint8_t* pixels, int32_t width, int32_t height, int32_t use, uint32_t flags, int32_t stage)
{
    if (!g_pEngine)
        return nullptr;
    return g_pEngine->CreateImageFromPixels(pixels, 1, width, height, width, use, 0, flags, stage);
}

// ---- Waves ---------------------------------------------------------------------

void RTexProc::FillWave(uint8_t* out, int32_t width, int32_t height, const RWaveParam& x0,
    const RWaveParam& y0, const RWaveParam& x1, const RWaveParam& y1) const
{
    const int32_t sx = StepOfSize(width), sy = StepOfSize(height);
    int32_t iy0 = y0.nPhase, iy1 = y1.nPhase;
    for (int32_t y = 0, row = 0; y < 256 && row < height; y += sy, ++row) {
        int32_t ix0 = x0.nPhase, ix1 = x1.nPhase;
        uint8_t* line = out + (size_t)row * width;
        for (int32_t x = 0, col = 0; x < 256 && col < width; x += sx, ++col) {
            const float s = m_aSine[ix0 & 255] * x0.fAmplitude + m_aSine[iy0 & 255] * y0.fAmplitude
                + m_aSine[ix1 & 255] * x1.fAmplitude + m_aSine[iy1 & 255] * y1.fAmplitude;
            line[col] = Intensity(s);
            // The indices wrap in their low eight bits: unsigned arithmetic
            // keeps the wrap defined for any frequency.
            ix0 = (int32_t)((uint32_t)ix0 + (uint32_t)(sx * x0.nFrequency));
            ix1 = (int32_t)((uint32_t)ix1 + (uint32_t)(sx * x1.nFrequency));
        }
        iy0 = (int32_t)((uint32_t)iy0 + (uint32_t)(sy * y0.nFrequency));
        iy1 = (int32_t)((uint32_t)iy1 + (uint32_t)(sy * y1.nFrequency));
    }
}

BImage* RTexProc::Wave(int32_t width, int32_t height, int32_t use, const RWaveParam& x0, const RWaveParam& y0,
    const RWaveParam* x1, const RWaveParam* y1, uint32_t flags, int32_t stage)
{
    if (!CheckSize("wave", width, height))
        return nullptr;
    const RWaveParam none;
    std::vector<uint8_t> pixels((size_t)width * height);
    FillWave(pixels.data(), width, height, x0, y0, x1 ? *x1 : none, y1 ? *y1 : none);
    KeepNetworkAlive();
    return MakeImage(pixels.data(), width, height, use, flags, stage);
}

// ---- Noise ---------------------------------------------------------------------

float RTexProc::GradientNoise(float x, float y, float z, int32_t period, float amplitude, float offset) const
{
    const float p[3] = { x, y, z };
    const int32_t periods[3]
        = { period != 0 ? period : 1, period != 0 ? period : 1, m_nDepthPeriod != 0 ? m_nDepthPeriod : 1 };
    int32_t b0[3], b1[3];
    float r0[3], r1[3];
    for (int a = 0; a < 3; ++a) {
        const int32_t i = LatticeIndex((double)p[a] - s_aNoiseOrigin[a]);
        const float whole = (float)LatticeIndex((double)p[a]);
        const float f = p[a] - whole;
        b0[a] = (i % periods[a]) & 255;
        b1[a] = (int32_t)(((int64_t)i + 1) % periods[a]) & 255;
        r0[a] = f;
        r1[a] = f - 1.0f;
    }
    const int32_t i = m_aPermutation[b0[0]], j = m_aPermutation[b1[0]];
    const int32_t b00 = m_aPermutation[i + b0[1]], b10 = m_aPermutation[j + b0[1]];
    const int32_t b01 = m_aPermutation[i + b1[1]], b11 = m_aPermutation[j + b1[1]];
    const float sx = SCurve(r0[0]), sy = SCurve(r0[1]), sz = SCurve(r0[2]);
    auto u = [this](int32_t g, float rx, float ry, float rz) {
        const float* v = m_aGradients[g];
        return v[0] * rx + v[1] * ry + v[2] * rz;
    };
    const float A = amplitude;
    auto atDepth = [&](int32_t bz, float rz) {
        const float a = A * Lerp(sx, u(b00 + bz, r0[0], r0[1], rz), u(b10 + bz, r1[0], r0[1], rz));
        const float b = A * Lerp(sx, u(b01 + bz, r0[0], r1[1], rz), u(b11 + bz, r1[0], r1[1], rz));
        return Lerp(sy, a, b);
    };
    const float c = atDepth(b0[2], r0[2]);
    const float d = atDepth(b1[2], r1[2]);
    return Lerp(sz, c, d) * A * 1.5f + offset;
}

void RTexProc::FillNoise(uint8_t* out, int32_t width, int32_t height, float x, float y, float z, float scaleX,
    float scaleY, float amplitude, float offset) const
{
    s_aNoiseOrigin[0] = x;
    s_aNoiseOrigin[1] = y;
    const int32_t period = PeriodOf(scaleX, scaleY);
    const float stepX = scaleX / (float)width, stepY = scaleY / (float)height;
    float py = y;
    for (int32_t row = 0; row < height; ++row, py += stepY) {
        float px = x;
        for (int32_t col = 0; col < width; ++col, px += stepX)
            out[(size_t)row * width + col] = Intensity(GradientNoise(px, py, z, period, amplitude, offset));
    }
}

BImage* RTexProc::Noise(int32_t width, int32_t height, int32_t use, float x, float y, float z, float scaleX,
    float scaleY, float amplitude, float offset, uint32_t flags, int32_t stage)
{
    if (!CheckSize("noise", width, height))
        return nullptr;
    s_aNoiseOrigin[2] = 0.0f;
    m_nDepthPeriod = 256;
    std::vector<uint8_t> pixels((size_t)width * height);
    FillNoise(pixels.data(), width, height, x, y, z, scaleX, scaleY, amplitude, offset);
    KeepNetworkAlive();
    return MakeImage(pixels.data(), width, height, use, flags, stage);
}

BImage* RTexProc::NoiseFrames(int32_t width, int32_t height, int32_t frames, int32_t use, float x, float y,
    float z, float scaleX, float scaleY, float amplitude, float depthStep, float offset, uint32_t flags,
    int32_t stage)
{
    if (!CheckSize("animated noise", width, height))
        return nullptr;
    if (frames < 1 || frames > 256) {
        LogPrintf("RTexProc: animated noise of %d frames refused; 1 to 256 are made\n", frames);
        return nullptr;
    }
    BImage* image
        = g_pEngine ? g_pEngine->CreateImage(width, height, use, 0, flags | 0x100, stage, frames) : nullptr;
    if (!image)
        return nullptr;
    s_aNoiseOrigin[2] = z;
    // The depth wraps after the last frame, so the animation loops; a depth
    // step below one frame's worth still wraps by at least one unit.
    const double depth = (double)frames * depthStep;
    m_nDepthPeriod = depth >= 1.0 && depth <= 65536.0 ? (int32_t)depth : 1;
    std::vector<uint8_t> pixels((size_t)width * height);
    BImage* frame = nullptr;
    for (int32_t n = 0; n < frames; ++n) {
        frame = n == 0 ? image->m_pFrames : frame->m_pFrames;
        if (!frame)
            FatalError(-1, "pChild == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        FillNoise(pixels.data(), width, height, x, y, z, scaleX, scaleY, amplitude, offset);
        frame->SetPixels(pixels.data(), 1, width, height, width);
        z += depthStep;
    }
    m_nDepthPeriod = 256;
    KeepNetworkAlive();
    image->NextFrame();
    return image;
}

// ---- Fractals ------------------------------------------------------------------

bool RTexProc::SetUpWeights(float H, float lacunarity, float octaves)
{
    if (!(octaves >= 0.0f) || octaves + 1.0f > (float)EXP_TABLE_SIZE)
        return false;
    if (H != m_fCachedH || lacunarity != m_fCachedLacunarity || octaves > m_fCachedOctaves) {
        float f = 1.0f;
        for (int i = 0; i <= (int)octaves; ++i) {
            m_aSpectralWeights[i] = std::pow(f, -H);
            f *= lacunarity;
        }
        m_fCachedH = H;
        m_fCachedLacunarity = lacunarity;
        m_fCachedOctaves = octaves;
    }
    return true;
}

float RTexProc::FractalNoise(float x, float y, float z, int32_t period, float octaves, float lacunarity) const
{
    float p[3] = { x, y, z };
    float sum = 0.0f;
    const int whole = (int)octaves;
    int32_t P = period;
    for (int i = 0; i < whole; ++i) {
        sum += GradientNoise(p[0], p[1], p[2], P, 1.0f, 0.0f) * m_aSpectralWeights[i];
        P = 256;
        for (float& c : p)
            c *= lacunarity;
    }
    const float r = octaves - (float)whole;
    if (r != 0.0f)
        sum += r * m_aSpectralWeights[whole] * GradientNoise(p[0], p[1], p[2], P, 1.0f, 0.0f);
    return sum;
}

bool RTexProc::FillFractal(uint8_t* out, int32_t width, int32_t height, float x, float y, float z,
    float scaleX, float scaleY, float amplitude, float offset, float H, float lacunarity, float octaves)
{
    if (!SetUpWeights(H, lacunarity, octaves))
        return false;
    s_aNoiseOrigin[0] = s_aNoiseOrigin[1] = 0.0f;
    const int32_t period = PeriodOf(scaleX, scaleY);
    const float stepX = scaleX / (float)width, stepY = scaleY / (float)height;
    float py = y;
    for (int32_t row = 0; row < height; ++row, py += stepY) {
        float px = x;
        for (int32_t col = 0; col < width; ++col, px += stepX) {
            const float v = FractalNoise(px, py, z, period, octaves, lacunarity) * amplitude + offset;
            out[(size_t)row * width + col] = Intensity(v);
        }
    }
    return true;
}

BImage* RTexProc::Fractal(int32_t width, int32_t height, int32_t use, float x, float y, float z, float scaleX,
    float scaleY, float amplitude, float offset, uint32_t flags, int32_t stage, float H, float lacunarity,
    float octaves)
{
    if (!CheckSize("fractal", width, height))
        return nullptr;
    s_aNoiseOrigin[2] = 0.0f;
    m_nDepthPeriod = 256;
    std::vector<uint8_t> pixels((size_t)width * height);
    if (!FillFractal(pixels.data(), width, height, x, y, z, scaleX, scaleY, amplitude, offset, H, lacunarity,
            octaves)) {
        LogPrintf(
            "RTexProc: fractal of %g octaves refused; at most %d are summed\n", octaves, EXP_TABLE_SIZE - 1);
        return nullptr;
    }
    KeepNetworkAlive();
    return MakeImage(pixels.data(), width, height, use, flags, stage);
}
