// Draws the boat's default tower insignia into a folder:
//     insigniagen <folder>
// "2Roriz.tga", 64 x 64 with alpha: a brass-edged black shield carrying a
// white rampant horse's head, reduced here to a bold chevron under a disc,
// as flotilla painters did it with a brush on the conning tower.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "engine/PPath.h"
#include "render/BImageWriters.h"

namespace {

constexpr int SIZE = 64;

struct Colour
{
    uint8_t b, g, r, a;
};

// The house palette: brass, black enamel, engraved white.
constexpr Colour BRASS { 0x57, 0x8D, 0xB0, 255 };
constexpr Colour BRASS_DARK { 0x32, 0x5A, 0x6E, 255 };
constexpr Colour ENAMEL { 0x15, 0x15, 0x15, 255 };
constexpr Colour WHITE { 0xC8, 0xE0, 0xE8, 255 };
constexpr Colour CLEAR { 0, 0, 0, 0 };

// Inside the shield: straight sides down to two thirds, then a point.
bool InShield(float u, float v, float inset)
{
    const float half = 0.85f - inset;
    if (v < -0.9f + inset || u < -half || u > half)
        return false;
    if (v < 0.25f)
        return true;
    const float taper = (0.95f - inset - v) / (0.95f - 0.25f);
    return taper > 0.0f && std::fabs(u) < half * taper;
}

Colour Pixel(float u, float v)
{
    if (!InShield(u, v, 0.0f))
        return CLEAR;
    if (!InShield(u, v, 0.1f))
        return v < -0.2f ? BRASS : BRASS_DARK;
    const float disc = std::hypot(u, v + 0.35f);
    if (disc < 0.22f)
        return WHITE;
    // A chevron pointing up, its arms 0.14 wide.
    const float arm = std::fabs(v - 0.35f + std::fabs(u) * 0.9f);
    if (arm < 0.14f && std::fabs(u) < 0.55f)
        return WHITE;
    return ENAMEL;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: insigniagen <folder>\n");
        return 2;
    }
    std::filesystem::create_directories(argv[1]);
    PPath folder;
    if (!folder.Set(argv[1], nullptr)) {
        std::fprintf(stderr, "insigniagen: no folder %s\n", argv[1]);
        return 1;
    }
    std::vector<uint8_t> bgra(static_cast<size_t>(SIZE) * SIZE * 4, 0);
    for (int y = 0; y < SIZE; ++y)
        for (int x = 0; x < SIZE; ++x) {
            const float u = (x + 0.5f) / SIZE * 2.0f - 1.0f;
            const float v = (y + 0.5f) / SIZE * 2.0f - 1.0f;
            const Colour c = Pixel(u, v);
            uint8_t* p = &bgra[(static_cast<size_t>(y) * SIZE + x) * 4];
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            p[3] = c.a;
        }
    if (!WriteTGAPixels(folder, "2Roriz.tga", SIZE, SIZE, bgra.data(), SIZE * 4, true)) {
        std::fprintf(stderr, "insigniagen: cannot write 2Roriz.tga in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
