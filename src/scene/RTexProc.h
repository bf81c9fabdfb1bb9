#pragma once

#include <cstdint>

class BImage;

// Weights of the fractal octaves kept at once; a fractal may sum at most one
// octave fewer.
constexpr int EXP_TABLE_SIZE = 16;

// One sine wave of an interference texture: its start in the 256-entry sine
// table, how many table steps it advances per domain unit, and its weight.
struct RWaveParam
{
    int32_t nPhase = 0;
    int32_t nFrequency = 1;
    float fAmplitude = 0.0f;
};

// The generator of greyscale textures for material stages whose texture is
// "PROCEDURAL": interference patterns of sine waves, gradient noise, noise
// animated frame by frame through depth, and fractal sums of noise. Each call
// fills an 8-bit intensity buffer and hands it to the render engine, which
// turns it into a texture through its grey ramp. One generator lives for the
// whole run (the engine makes it); materials reach it through g_pTexProc.
//
// Texture sides are 8, 16, 32, 64, 128 or 256 pixels: the sizes whose steps
// cover the generator's 256-unit domain exactly. Other sizes are refused (null
// with a log line), as are fractals of more octaves than the weight table
// holds; the materials that ask for them come from data files.
class RTexProc
{
public:
    RTexProc();

    BImage* Wave(int32_t width, int32_t height, int32_t use, const RWaveParam& x0, const RWaveParam& y0,
        const RWaveParam* x1, const RWaveParam* y1, uint32_t flags, int32_t stage);
    BImage* Noise(int32_t width, int32_t height, int32_t use, float x, float y, float z, float scaleX,
        float scaleY, float amplitude, float offset, uint32_t flags, int32_t stage);
    // An image with a chain of frames, each the noise one depth step further
    // on; null when the engine cannot make it.
    BImage* NoiseFrames(int32_t width, int32_t height, int32_t frames, int32_t use, float x, float y, float z,
        float scaleX, float scaleY, float amplitude, float depthStep, float offset, uint32_t flags,
        int32_t stage);
    // Fractional Brownian motion: octaves of noise, each lacunarity times
    // finer and weighted by frequency^-H.
    BImage* Fractal(int32_t width, int32_t height, int32_t use, float x, float y, float z, float scaleX,
        float scaleY, float amplitude, float offset, uint32_t flags, int32_t stage, float H, float lacunarity,
        float octaves);

    // The fills behind the images, into width x height bytes.
    void FillWave(uint8_t* out, int32_t width, int32_t height, const RWaveParam& x0, const RWaveParam& y0,
        const RWaveParam& x1, const RWaveParam& y1) const;
    void FillNoise(uint8_t* out, int32_t width, int32_t height, float x, float y, float z, float scaleX,
        float scaleY, float amplitude, float offset) const;
    // False (nothing written) for more octaves than the weights hold, or none.
    bool FillFractal(uint8_t* out, int32_t width, int32_t height, float x, float y, float z, float scaleX,
        float scaleY, float amplitude, float offset, float H, float lacunarity, float octaves);

    // Gradient noise at a point: lattice wrapping at period in x and y and at
    // the depth period in z; the amplitude acts squared.
    float GradientNoise(float x, float y, float z, int32_t period, float amplitude, float offset) const;
    // The fractal sum at a point (the weights must be set up).
    float FractalNoise(float x, float y, float z, int32_t period, float octaves, float lacunarity) const;
    // Sets up the octave weights for H and lacunarity; false for more octaves
    // than the table holds.
    bool SetUpWeights(float H, float lacunarity, float octaves);

    // Texture sides the generator makes.
    static bool IsTextureSide(int32_t side);
    // Domain units per pixel for a side: 256 / side for the sizes above, 1
    // for any other.
    static int32_t StepOfSize(int32_t side);

    float m_aSine[256];
    int32_t m_aPermutation[514];
    float m_aGradients[514][3];
    int32_t m_nDepthPeriod = 256;
    float m_aSpectralWeights[EXP_TABLE_SIZE];
    float m_fCachedH = 0.0f;
    float m_fCachedLacunarity = 0.0f;
    float m_fCachedOctaves = 0.0f;

    // The lattice origin every noise index is taken from.
    static float s_aNoiseOrigin[3];

private:
    void BuildNoiseTables();
    // Hands a filled buffer to the engine; null without one.
    static BImage* MakeImage(
        const uint8_t* pixels, int32_t width, int32_t height, int32_t use, uint32_t flags, int32_t stage);
    static bool CheckSize(const char* kind, int32_t width, int32_t height);
    static void KeepNetworkAlive();
};

extern RTexProc* g_pTexProc;
