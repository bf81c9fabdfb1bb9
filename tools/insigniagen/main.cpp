// Draws the tower insignia the player can choose into a folder:
//     insigniagen <folder>
// eight badges of 64 x 64 with alpha, brass-edged shields each carrying a
// white motif, as flotilla painters did them with a brush on the conning
// tower; "2Roriz.tga", the boat's default, a bold chevron under a disc.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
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

// The motif inside a badge's field, white on the field's colour: u, v run
// -1..1 across the badge, v downwards.
using Motif = bool (*)(float u, float v);

bool HorseHead(float u, float v)
{
    // A bold chevron pointing up under a disc.
    if (std::hypot(u, v + 0.35f) < 0.22f)
        return true;
    const float arm = std::fabs(v - 0.35f + std::fabs(u) * 0.9f);
    return arm < 0.14f && std::fabs(u) < 0.55f;
}

bool Anchor(float u, float v)
{
    const bool shank = std::fabs(u) < 0.08f && v > -0.55f && v < 0.5f;
    const bool stock = std::fabs(v + 0.4f) < 0.07f && std::fabs(u) < 0.35f;
    const bool ring = std::fabs(std::hypot(u, v + 0.62f) - 0.1f) < 0.05f;
    const float r = std::hypot(u, v - 0.1f);
    const bool arms = std::fabs(r - 0.45f) < 0.08f && v > 0.25f;
    return shank || stock || ring || arms;
}

bool Trident(float u, float v)
{
    const bool shaft = std::fabs(u) < 0.07f && v > -0.3f && v < 0.6f;
    const bool bar = std::fabs(v + 0.2f) < 0.07f && std::fabs(u) < 0.45f;
    const bool tines
        = (std::fabs(u) < 0.07f || std::fabs(std::fabs(u) - 0.4f) < 0.07f) && v > -0.6f && v < -0.2f;
    return shaft || bar || tines;
}

bool Star(float u, float v)
{
    // Five points: the radius of the outline swings with the angle.
    const float a = std::atan2(v, u) + 1.5708f;
    const float r = std::hypot(u, v + 0.05f);
    const float edge = 0.25f + 0.3f * std::pow(std::fabs(std::cos(2.5f * a)), 3.0f);
    return r < edge;
}

bool Compass(float u, float v)
{
    const float r = std::hypot(u, v + 0.05f);
    const bool rim = std::fabs(r - 0.5f) < 0.05f;
    const bool needle = std::fabs(u) * 4.0f + std::fabs(v + 0.05f) < 0.5f;
    const bool cross = (std::fabs(u) < 0.04f || std::fabs(v + 0.05f) < 0.04f) && r < 0.5f;
    return rim || needle || cross;
}

bool Waves(float u, float v)
{
    for (int i = 0; i < 3; ++i) {
        const float y = -0.4f + 0.35f * i + 0.1f * std::sin(u * 7.0f);
        if (std::fabs(v - y) < 0.07f && std::fabs(u) < 0.6f)
            return true;
    }
    return false;
}

bool Lighthouse(float u, float v)
{
    const float half = 0.12f + 0.12f * (v + 0.4f);
    const bool tower = v > -0.4f && v < 0.55f && std::fabs(u) < half && std::fmod(v + 2.0f, 0.3f) > 0.08f;
    const bool lamp = std::hypot(u, v + 0.55f) < 0.13f;
    const bool beam = v > -0.62f && v < -0.48f && std::fabs(u) > 0.2f && std::fabs(u) < 0.6f;
    return tower || lamp || beam;
}

bool Fish(float u, float v)
{
    const bool body = (u * u) / 0.2f + ((v - 0.05f) * (v - 0.05f)) / 0.05f < 1.0f && u > -0.45f;
    const bool tail = u < -0.4f && u > -0.7f && std::fabs(v - 0.05f) < (-0.4f - u) * 1.2f;
    const bool eye = std::hypot(u - 0.25f, v) < 0.05f;
    return (body || tail) && !eye;
}

struct Badge
{
    const char* file;
    Colour field;
    Motif motif;
};

constexpr Colour RED { 0x1A, 0x1A, 0x8B, 255 };
constexpr Colour NAVY { 0x40, 0x28, 0x18, 255 };
constexpr Colour GREEN { 0x3C, 0x8C, 0x3C, 255 };

// The tower badges the player may choose, 2Roriz the boat's default.
const Badge BADGES[] = {
    { "2Roriz", ENAMEL, HorseHead },
    { "Anchor", NAVY, Anchor },
    { "Trident", ENAMEL, Trident },
    { "NorthStar", NAVY, Star },
    { "Compass", RED, Compass },
    { "Breakers", NAVY, Waves },
    { "Lighthouse", RED, Lighthouse },
    { "Mackerel", GREEN, Fish },
};

Colour Pixel(const Badge& badge, float u, float v)
{
    if (!InShield(u, v, 0.0f))
        return CLEAR;
    if (!InShield(u, v, 0.1f))
        return v < -0.2f ? BRASS : BRASS_DARK;
    return badge.motif(u, v) ? WHITE : badge.field;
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
    for (const Badge& badge : BADGES) {
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                const float u = (x + 0.5f) / SIZE * 2.0f - 1.0f;
                const float v = (y + 0.5f) / SIZE * 2.0f - 1.0f;
                const Colour c = Pixel(badge, u, v);
                uint8_t* p = &bgra[(static_cast<size_t>(y) * SIZE + x) * 4];
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                p[3] = c.a;
            }
        const std::string file = std::string(badge.file) + ".tga";
        if (!WriteTGAPixels(folder, file.c_str(), SIZE, SIZE, bgra.data(), SIZE * 4, true)) {
            std::fprintf(stderr, "insigniagen: cannot write %s in %s\n", file.c_str(), argv[1]);
            return 1;
        }
    }
    return 0;
}
