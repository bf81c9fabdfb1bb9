// Draws the sprite sheet of the particle effects into a folder:
//     spritegen <folder>
// A 256 x 256 sheet of sixteen 64 x 64 cells, as the effect table's sprite
// list lays them out: row 1 puffs of smoke (four frames), row 2 heavier
// billows, row 3 flames (four flickers), row 4 spray and sparks. The colour
// is near white; the particles tint it, and the alpha gives the shape.
// Beside it the tracer glow of the boat's machine guns, "Tracer.tga".
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/PPath.h"
#include "render/BImageWriters.h"

namespace {

constexpr int SHEET = 256;
constexpr int CELL = 64;

// A repeatable pseudo-random value 0..1 for a lattice point.
float Hash(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u
        + static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
}

// Smooth value noise with three octaves, 0..1.
float Noise(float x, float y, int seed)
{
    float sum = 0.0f, weight = 0.0f, amp = 1.0f;
    for (int octave = 0; octave < 3; ++octave) {
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const float fx = x - x0, fy = y - y0;
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        const float a = Hash(x0, y0, seed + octave), b = Hash(x0 + 1, y0, seed + octave);
        const float c = Hash(x0, y0 + 1, seed + octave), d = Hash(x0 + 1, y0 + 1, seed + octave);
        sum += amp * ((a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy);
        weight += amp;
        amp *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
    }
    return sum / weight;
}

struct Pixel
{
    float r, g, b, a;
};

// A soft round puff broken up by noise.
Pixel Puff(float u, float v, int frame, float density)
{
    const float d = std::sqrt(u * u + v * v);
    const float n = Noise(u * 3.0f + 7.0f, v * 3.0f + 3.0f, 11 + frame);
    const float edge = 0.85f + 0.25f * (n - 0.5f);
    float a = std::clamp((edge - d) / 0.45f, 0.0f, 1.0f);
    a = a * a * (0.6f + 0.4f * n) * density;
    const float shade = 0.8f + 0.2f * n;
    return { shade, shade, shade, std::min(a, 1.0f) };
}

// A flame: a bright core narrowing upwards, licked by noise.
Pixel Flame(float u, float v, int frame)
{
    const float lift = (v + 1.0f) * 0.5f; // 0 at the top, 1 at the foot
    const float n = Noise(u * 2.5f + frame * 1.7f, v * 2.5f - frame * 0.9f, 31);
    const float width = 0.25f + 0.55f * lift + 0.25f * (n - 0.5f);
    const float across = std::fabs(u) / std::max(width, 0.05f);
    float a = std::clamp(1.0f - across, 0.0f, 1.0f) * std::clamp(lift * 1.6f, 0.0f, 1.0f);
    a *= std::clamp((1.0f - v) * 2.0f, 0.0f, 1.0f); // the foot fades as well
    const float heat = std::clamp(a * 1.4f, 0.0f, 1.0f);
    return { 1.0f, 0.55f + 0.45f * heat, 0.15f + 0.7f * heat * heat, a };
}

// Spray: droplets scattered round the centre.
Pixel Spray(float u, float v, int frame)
{
    float a = 0.0f;
    for (int k = 0; k < 14; ++k) {
        const float angle = 6.2831853f * Hash(k, frame, 51);
        const float reach = 0.2f + 0.65f * Hash(k, frame, 52);
        const float size = 0.05f + 0.07f * Hash(k, frame, 53);
        const float du = u - reach * std::cos(angle), dv = v - reach * std::sin(angle);
        a = std::max(a, std::clamp(1.0f - std::sqrt(du * du + dv * dv) / size, 0.0f, 1.0f));
    }
    const float d = std::sqrt(u * u + v * v);
    a = std::max(a, 0.5f * std::clamp(0.35f - d, 0.0f, 0.35f) / 0.35f);
    return { 1.0f, 1.0f, 1.0f, a };
}

} // namespace

// The glow of a machine gun's tracer round: a hot yellow-white core fading
// to a red rim, drawn on a quad that faces the eye.
bool WriteTracer(const PPath& folder)
{
    constexpr int SIZE = 32;
    std::vector<uint8_t> bgra(static_cast<size_t>(SIZE) * SIZE * 4, 0);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const float u = (x + 0.5f) / SIZE * 2.0f - 1.0f;
            const float v = (y + 0.5f) / SIZE * 2.0f - 1.0f;
            const float d = std::min(1.0f, std::sqrt(u * u + v * v));
            const float core = std::max(0.0f, 1.0f - d * 2.5f);
            const float glow = (1.0f - d) * (1.0f - d);
            uint8_t* out = &bgra[(static_cast<size_t>(y) * SIZE + x) * 4];
            out[0] = static_cast<uint8_t>(std::clamp(0.2f * glow + core, 0.0f, 1.0f) * 255.0f + 0.5f);
            out[1] = static_cast<uint8_t>(std::clamp(0.7f * glow + core, 0.0f, 1.0f) * 255.0f + 0.5f);
            out[2] = static_cast<uint8_t>(std::clamp(glow + core, 0.0f, 1.0f) * 255.0f + 0.5f);
            out[3] = static_cast<uint8_t>(std::clamp(glow, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    return WriteTGAPixels(folder, "Tracer.tga", SIZE, SIZE, bgra.data(), SIZE * 4, true);
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: spritegen <folder>\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    PPath folder;
    if (!folder.Set(argv[1], nullptr)) {
        std::fprintf(stderr, "spritegen: no folder %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bgra(static_cast<size_t>(SHEET) * SHEET * 4, 0);
    for (int y = 0; y < SHEET; ++y)
        for (int x = 0; x < SHEET; ++x) {
            const int row = y / CELL, frame = x / CELL;
            // Cell coordinates -1..1, y growing downwards.
            const float u = ((x % CELL) + 0.5f) / CELL * 2.0f - 1.0f;
            const float v = ((y % CELL) + 0.5f) / CELL * 2.0f - 1.0f;
            Pixel p {};
            switch (row) {
            case 0:
                p = Puff(u, v, frame, 1.0f);
                break;
            case 1:
                p = Puff(u * 0.9f, v * 0.9f, frame + 4, 1.3f);
                break;
            case 2:
                p = Flame(u, v, frame);
                break;
            default:
                p = Spray(u, v, frame);
                break;
            }
            uint8_t* out = &bgra[(static_cast<size_t>(y) * SHEET + x) * 4];
            out[0] = static_cast<uint8_t>(std::clamp(p.b, 0.0f, 1.0f) * 255.0f + 0.5f);
            out[1] = static_cast<uint8_t>(std::clamp(p.g, 0.0f, 1.0f) * 255.0f + 0.5f);
            out[2] = static_cast<uint8_t>(std::clamp(p.r, 0.0f, 1.0f) * 255.0f + 0.5f);
            out[3] = static_cast<uint8_t>(std::clamp(p.a, 0.0f, 1.0f) * 255.0f + 0.5f);
        }
    if (!WriteTGAPixels(folder, "PyroSheet.tga", SHEET, SHEET, bgra.data(), SHEET * 4, true)) {
        std::fprintf(stderr, "spritegen: cannot write PyroSheet.tga in %s\n", argv[1]);
        return 1;
    }
    if (!WriteTracer(folder)) {
        std::fprintf(stderr, "spritegen: cannot write Tracer.tga in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
