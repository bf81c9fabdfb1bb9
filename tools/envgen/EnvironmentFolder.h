#pragma once

// The environment's texture folder, drawn from code: the sky bodies and their
// glare, the sea, land, sea floor and rain images, the cloud banks the
// weather fronts name, the "Water", "Underwater" and "WakeTrail" material
// files and the ocean grid model "OCEANGRID_TRI". The game's bundled folder
// and the test views are both written by WriteEnvironmentFolder.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/PFile.h"
#include "engine/PPath.h"
#include "render/BImageWriters.h"
#include "render/BVertexList.h"
#include "scene/RIndexMesh.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RModelFile.h"
#include "scene/RNode.h"

namespace envgen {

// The cloud banks a weather front can name: "Cloud001" (broken cloud, the
// default) to "Cloud006" (solid overcast, the default of overcast and
// storm fronts), thicker with the number.
constexpr int CLOUD_BANK_COUNT = 6;

// A repeatable pseudo-random value 0..1 for a lattice point.
inline float Hash(int x, int y, int seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u
        + static_cast<uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFFFF) / 16777215.0f;
}

// Smooth value noise, 0..1, that repeats every period lattice cells (so a
// texture of it tiles), with the given octaves each twice as fine.
inline float Noise(float x, float y, int period, int octaves, int seed)
{
    float sum = 0.0f, weight = 0.0f, amp = 1.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
        const float fx = x - x0, fy = y - y0;
        const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
        auto at = [&](int i, int j) {
            return Hash(((i % period) + period) % period, ((j % period) + period) % period, seed + octave);
        };
        const float a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
        const float top = a + (b - a) * sx, bottom = c + (d - c) * sx;
        sum += amp * (top + (bottom - top) * sy);
        weight += amp;
        amp *= 0.5f;
        x *= 2.0f;
        y *= 2.0f;
        period *= 2;
    }
    return sum / weight;
}

inline uint8_t Byte(float v)
{
    return static_cast<uint8_t>(std::clamp(static_cast<int>(std::lround(v)), 0, 255));
}

// An image of w x h pixels, top row first; pixel(x, y, bgra) fills one pixel
// (blue, green, red, alpha 0..255).
template <typename F>
bool WriteImage(const PPath& folder, const char* name, int w, int h, bool alpha, F pixel)
{
    std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float p[4] = { 0, 0, 0, 255 };
            pixel(x, y, p);
            uint8_t* out = &bgra[(static_cast<size_t>(y) * w + x) * 4];
            for (int b = 0; b < 4; ++b)
                out[b] = Byte(p[b]);
        }
    return WriteTGAPixels(folder, (std::string(name) + ".tga").c_str(), w, h, bgra.data(), w * 4, alpha);
}

inline bool WriteText(const PPath& folder, const char* name, const std::string& text)
{
    PFile file(folder, name);
    if ((file.Exists() && !file.Delete()) || !file.Create() || !file.Open(FILE_PERM_WRITE))
        return false;
    const uint32_t size = static_cast<uint32_t>(text.size());
    const bool ok = file.Write(text.data(), size) == size;
    file.Close();
    return ok;
}

// The positions of the ocean grid's lines along one axis: 8 m apart within
// 160 m of the middle, where the eye of a periscope or a bridge looks down
// on the waves' shapes (the shortest of them 71.5 m long), 16 m over the
// rest of the near square, then wider and wider out to about 20 km over the
// flat far sea, whose shading does not change across it. The model keeps
// its index count in 16 bits: 99 lines each way stay within it.
inline std::vector<float> OceanGridLines()
{
    std::vector<float> out;
    for (float x = -400.0f; x <= 400.0f;) {
        out.push_back(x);
        x += x >= -160.0f && x < 160.0f ? 8.0f : 16.0f;
    }
    float step = 16.0f, edge = 400.0f;
    std::vector<float> outer;
    while (edge < 20000.0f) {
        step *= 1.6f;
        edge += step;
        outer.push_back(edge);
    }
    for (float e : outer) {
        out.push_back(e);
        out.push_back(-e);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The ocean grid model "OCEANGRID_TRI": a root with the grid in node "g1",
// three texture sets per vertex: the ground's (repeating every 64 m), the
// reflection's and the sun glitter's, the last two written every frame.
// The squares are halved along alternate diagonals, so that the shading of
// the waves across them shows no slant running the same way everywhere.
inline bool WriteOceanGrid(const PPath& folder)
{
    const std::vector<float> lines = OceanGridLines();
    const int32_t n = static_cast<int32_t>(lines.size());
    const int32_t savedSets = RVertexMesh::c_nTexSetCount;
    RVertexMesh::c_nTexSetCount = 3;
    RIndexMesh* mesh = new RIndexMesh(INDEX_TRIANGLES);
    mesh->SetName("OceanGrid");
    mesh->m_uVertexFormat = VERTEX_NORMAL | VERTEX_COLOR;
    mesh->CreateVertexList(n * n);
    RVertexMesh::c_nTexSetCount = savedSets;
    mesh->m_pVertexList->Lock();
    for (int32_t j = 0; j < n; ++j)
        for (int32_t i = 0; i < n; ++i)
            mesh->m_pVertexList->AddVertex(RVector3(lines[i], 0.0f, lines[j]), RVector3(0, 1, 0), 0xFF204060u,
                lines[i] / 64.0f, lines[j] / 64.0f);
    mesh->m_pVertexList->Unlock();
    std::vector<uint16_t> indices;
    for (int32_t j = 0; j + 1 < n; ++j)
        for (int32_t i = 0; i + 1 < n; ++i) {
            const int32_t a = j * n + i, b = a + n;
            const bool slant = (i + j) % 2 == 0;
            for (int32_t x : { a, b, slant ? a + 1 : b + 1, slant ? b : a, b + 1, a + 1 })
                indices.push_back(static_cast<uint16_t>(x));
        }
    mesh->SetIndices(indices.data(), static_cast<int32_t>(indices.size()));
    mesh->ComputeBounds();
    RNode* root = new RNode(NODE_TRANSFORM);
    root->SetName("OCEANGRID_TRI");
    RNode* grid = new RNode(NODE_GEOMETRY);
    grid->SetName("g1");
    grid->SetGeometry(mesh);
    root->AddChild(grid);
    TPtr<RMaterialLibrary> lib;
    lib = new RMaterialLibrary(1);
    const UColor sea(0x20, 0x40, 0x60, 0xFF);
    lib->AddMaterial("Sea", nullptr, 0, &sea, 0);
    const bool ok = WriteModelFile(folder, "OCEANGRID_TRI", root, lib.Get());
    delete root;
    lib.Release();
    return ok;
}

// The images of the environment. Returns false when a file could not be written.
inline bool WriteEnvironmentImages(const PPath& folder)
{
    bool ok = true;
    // The sun's billboard spans some 43 degrees of sky: the disc itself is
    // about a degree across in its middle, inside a glare that fades out
    // long before the quad's edge.
    const auto sun = [](int x, int y, float* p) {
        const float dx = (x + 0.5f) / 128.0f - 1.0f, dy = (y + 0.5f) / 128.0f - 1.0f;
        const float d = std::sqrt(dx * dx + dy * dy);
        const float disc = std::clamp((0.026f - d) / 0.006f, 0.0f, 1.0f);
        const float glare = 0.45f * std::exp(-d / 0.04f) + 0.12f * std::exp(-d / 0.16f);
        const float edge = std::clamp((1.0f - d) * 4.0f, 0.0f, 1.0f);
        p[0] = 215.0f + 40.0f * disc;
        p[1] = 245.0f + 10.0f * disc;
        p[2] = 255.0f;
        p[3] = 255.0f * std::min(1.0f, disc + glare * edge);
    };
    ok &= WriteImage(folder, "Sun", 256, 256, true, sun);
    ok &= WriteImage(folder, "16Sun", 256, 256, true, sun);
    // The glare of a flare: a white core fading out to the rim.
    ok &= WriteImage(folder, "Flare", 32, 32, true, [](int x, int y, float* p) {
        const float dx = x - 15.5f, dy = y - 15.5f;
        const float d = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / 16.0f);
        p[0] = 230;
        p[1] = p[2] = 255;
        p[3] = 255.0f * (1.0f - d) * (1.0f - d);
    });
    // The light map laid over the flat reflection: how much of the sky the
    // water gives back. The sea reads the reflection 0.35 x the sine of its
    // view angle from the middle, and 1.3 of this image span the
    // reflection, so a pixel's radius gives the angle. Water gives back
    // little looking down, more and more toward grazing angles; the fog
    // carries the far sea into the horizon's colour, so the curve stays
    // gentle enough for the texture to follow.
    ok &= WriteImage(folder, "Spot", 128, 128, false, [](int x, int y, float* p) {
        const float dx = (x + 0.5f) / 128.0f - 0.5f, dy = (y + 0.5f) / 128.0f - 0.5f;
        const float sine = std::min(1.0f, std::sqrt(dx * dx + dy * dy) / (1.3f * 0.35f));
        const float fresnel = 0.06f + 0.44f * std::pow(sine, 6.0f);
        p[0] = p[1] = p[2] = 255.0f * fresnel;
    });
    // Eight 66 x 66 phase cells in rows of three, each lit across a share of
    // its disc growing to the full moon in cell 4; the lit side is mottled.
    ok &= WriteImage(folder, "Moon", 256, 256, true, [](int x, int y, float* p) {
        const int column = x / 66, row = y / 66, cell = row * 3 + column;
        p[3] = 0;
        if (column > 2 || cell > 7)
            return;
        const float dx = x - column * 66 - 32.5f, dy = y - row * 66 - 32.5f;
        if (dx * dx + dy * dy >= 30.0f * 30.0f)
            return;
        const float lit = 1.0f - std::fabs(cell - 4) / 4.0f; // share of the disc, 0 new, 1 full
        const bool on = dx / 30.0f >= 1.0f - 2.0f * lit;
        const float mare = 30.0f * Noise((dx + 40.0f) / 12.0f, (dy + 40.0f) / 12.0f, 64, 2, 5);
        p[0] = p[1] = p[2] = on ? 250.0f - mare : 25.0f;
        p[3] = 255;
    });
    // The sea: deep blue-green with wave shading that tiles.
    ok &= WriteImage(folder, "Sea", 128, 128, false, [](int x, int y, float* p) {
        const float n = Noise(x / 16.0f, y / 16.0f, 8, 3, 21);
        p[0] = 100.0f + 60.0f * n;
        p[1] = 60.0f + 40.0f * n;
        p[2] = 15.0f + 20.0f * n;
    });
    // The open sea's broad shading, laid over 8 km: darker and lighter
    // reaches of water where gusts roughen it, some 100 m to 2 km across,
    // so that no small pattern repeats toward the horizon. Its colour is
    // the mean of the sea's.
    ok &= WriteImage(folder, "SeaSwell", 256, 256, false, [](int x, int y, float* p) {
        const float n = Noise(x / 32.0f, y / 32.0f, 8, 5, 22);
        const float m = 0.55f + 0.9f * (n - 0.5f);
        p[0] = 130.0f * m + 20.0f;
        p[1] = 80.0f * m + 12.0f;
        p[2] = 25.0f * m + 4.0f;
    });
    // The wind's ripples, grey about the middle: a metre or two across
    // within the 50 m they repeat over. Nothing in them is broader, so
    // that their coarser mip levels, which the far sea shows, are an even
    // grey with no repeat left to read.
    ok &= WriteImage(folder, "Ripple", 128, 128, false, [](int x, int y, float* p) {
        const float n = Noise(x / 4.0f, y / 4.0f, 32, 2, 91) - 0.5f;
        p[0] = p[1] = p[2] = 128.0f + 190.0f * n;
    });
    // The sun's glitter as the waves' facets throw it: the water's slopes
    // are spread about level (the middle of the image) and fewer tilt
    // further; a facet at the offset that mirrors the sun into the eye
    // flashes. The speckle makes it sparkle instead of glowing evenly, and
    // the rim is black, where the clamped texture repeats its border.
    ok &= WriteImage(folder, "Glitter", 128, 128, false, [](int x, int y, float* p) {
        const float dx = (x + 0.5f) / 64.0f - 1.0f, dy = (y + 0.5f) / 64.0f - 1.0f;
        const float r2 = dx * dx + dy * dy;
        const float spread = std::exp(-r2 / 0.1f);
        const float rim = std::clamp((1.0f - std::sqrt(r2)) * 8.0f, 0.0f, 1.0f);
        const float speckle = 0.45f + 0.9f * Noise(x / 3.0f, y / 3.0f, 64, 2, 81);
        const float v = 255.0f * std::min(1.0f, spread * speckle) * rim;
        p[0] = p[1] = p[2] = v;
    });
    // Land by height band (low green, scrub, rock, snow) and the sea floor's sand.
    struct Ground
    {
        const char* name;
        float r, g, b;
        int seed;
    };
    for (const Ground& ground : { Ground { "Land", 80, 110, 60, 31 }, Ground { "Land2", 110, 105, 70, 32 },
             Ground { "Land3", 120, 115, 105, 33 }, Ground { "Land4", 235, 235, 240, 34 },
             Ground { "SeaFloor", 150, 140, 110, 35 } })
        ok &= WriteImage(folder, ground.name, 128, 128, false, [&](int x, int y, float* p) {
            const float n = 0.75f + 0.5f * Noise(x / 8.0f, y / 8.0f, 16, 3, ground.seed);
            p[0] = ground.b * n;
            p[1] = ground.g * n;
            p[2] = ground.r * n;
        });
    // Rain: thin pale streaks, more of them with each strength.
    for (int strength = 1; strength <= 4; ++strength) {
        const std::string name = "Rain" + std::to_string(strength);
        ok &= WriteImage(folder, name.c_str(), 64, 64, true, [&](int x, int y, float* p) {
            p[0] = 220;
            p[1] = p[2] = 200;
            const bool column = Hash(x, 0, 40 + strength) < 0.08f * strength;
            const float start = Hash(x, 1, 40 + strength) * 64.0f;
            const float along = std::fmod(y - start + 64.0f, 64.0f);
            p[3] = column && along < 12.0f + 4.0f * strength ? 170.0f - 6.0f * along : 0.0f;
        });
    }
    // The cloud banks: white, the alpha the cover. Each is solid over the
    // middle of its front, broken by gaps (the same cloud pattern in each)
    // that grow fewer with the bank's number, and thins out at the edges.
    for (int bank = 1; bank <= CLOUD_BANK_COUNT; ++bank) {
        char name[16];
        std::snprintf(name, sizeof name, "Cloud%03d", bank % 1000);
        const float gaps = 0.62f - 0.07f * static_cast<float>(bank); // noise below this is clear sky
        ok &= WriteImage(folder, name, 256, 256, true, [&](int x, int y, float* p) {
            const float u = (x + 0.5f) / 128.0f - 1.0f, v = (y + 0.5f) / 128.0f - 1.0f;
            const float edge = std::clamp((1.0f - std::max(std::fabs(u), std::fabs(v))) * 6.0f, 0.0f, 1.0f);
            const float middle = std::clamp(1.0f - std::sqrt(u * u + v * v) * 4.0f, 0.0f, 1.0f);
            const float n = Noise(x / 32.0f, y / 32.0f, 8, 4, 60);
            const float cover = std::clamp(std::max(middle, (n - gaps) * 4.0f), 0.0f, 1.0f);
            const float shade = 250.0f - 60.0f * std::clamp(n - gaps, 0.0f, 1.0f);
            p[0] = p[1] = p[2] = shade;
            p[3] = 255.0f * edge * cover;
        });
    }
    // A wake's foam as one patch lays it on the sea, added to the water
    // under it: churned white along the middle, thinning to the sides and to
    // both ends so that the overlapping patches of a trail run into each
    // other. The border is black: the sea triangles under a patch reach
    // beyond it, and there the clamped texture repeats its border.
    ok &= WriteImage(folder, "WakeFoam", 64, 64, false, [](int x, int y, float* p) {
        const float across = std::min(x, 63 - x) / 31.5f;
        const float along = std::min(1.0f, std::min(y, 63 - y) / 16.0f);
        const float churn = Noise(x / 6.0f, y / 6.0f, 64, 3, 71);
        const float foam = std::clamp(std::sqrt(across) * along * (0.35f + churn), 0.0f, 1.0f);
        p[0] = 245.0f * foam;
        p[1] = p[2] = 240.0f * foam;
    });
    return ok;
}

// The whole folder: images, material files and the ocean grid. The water has
// a 256 x 256 reflection stage unless reflection is off, a 128 x 128 cube map
// with cube. Returns false when a file could not be written.
inline bool WriteEnvironmentFolder(const PPath& folder, bool reflection = true, bool cube = false)
{
    bool ok = WriteEnvironmentImages(folder);
    // The sea is lit by the sun and moon over its wave normals, smooth
    // shaded, fogged into the horizon; its texture is mip-mapped so that it
    // calms to its mean colour with distance.
    //
    // Its first stage is the open sea's broad shading, placed on the ground
    // from the positions (8 km a repeat; the sea keeps it there as the
    // world origin moves). Two passes follow: "WaterRipple", the wind's
    // ripples every 50 m, drifting downwind and stirring, which the eye
    // reads near the boat; and "WaterGlitter", the sun thrown back by the
    // waves' facets, drawn while the sun is up.
    std::string water = "[LEVEL1]\r\nDiffuse=40,80,100,255\r\nAmbient=120,140,150\r\n"
                        "Gouraud=TRUE\r\nLighting=TRUE\r\nFog=TRUE\r\n"
                        "ZBuffer=TRUE\r\nNextPass=WaterRipple\r\n"
                        "[STAGE10]\r\nTexture=SeaSwell\r\nMipmap=TRUE\r\n"
                        "TexGen=POSITION\r\nTexMat0=ROTATE,90,0,0\r\nTexMat1=SCALE,0.000125,0.000125,0\r\n"
                        "MinFilter=TRUE\r\nMagFilter=TRUE\r\n";
    if (reflection && cube)
        water += "[STAGE11]\r\nTexture=Reflection\r\nSize=128,128\r\nUse=CUBIC_MAP\r\n"
                 "CubePosX=TRUE\r\nCubeNegX=TRUE\r\nCubePosY=TRUE\r\nCubeNegY=TRUE\r\n"
                 "CubePosZ=TRUE\r\nCubeNegZ=TRUE\r\n";
    else if (reflection)
        water += "[STAGE11]\r\nTexture=Reflection\r\nSize=256,256\r\nUse=ENVIRO_MAP\r\n";
    ok &= WriteText(folder, "Water.mdf", water);
    // The ripples double or halve what the water below shows around their
    // mean grey, so they change its pattern, never its colour; mip-mapped,
    // they calm to that grey with distance.
    ok &= WriteText(folder, "WaterRipple.mdf",
        "[LEVEL1]\r\nDiffuse=255,255,255,255\r\nZBuffer=TRUE\r\nZWriteDisable=TRUE\r\n"
        "SrcBlend=DEST_COLOR\r\nDstBlend=SRC_COLOR\r\nNextPass=WaterGlitter\r\n"
        "[STAGE10]\r\nTexture=Ripple\r\nMipmap=TRUE\r\nColorOp=SELECT_TEXTURE\r\n"
        "TexGen=POSITION\r\nTexMat0=ROTATE,90,0,0\r\nTexMat1=SCALE,0.02,0.02,0\r\n"
        "MinFilter=TRUE\r\nMagFilter=TRUE\r\n");
    // The glitter adds the sun's light (its glow, which the sea sets to the
    // sun's colour, lights it whatever the water's own shading) from the
    // third texture set, which the sea writes from the slope a
    // facet needs to mirror the sun into the eye.
    ok &= WriteText(folder, "WaterGlitter.mdf",
        "[LEVEL1]\r\nDiffuse=0,0,0,255\r\nAmbient=0,0,0\r\nEmissive=255,240,220\r\nLighting=TRUE\r\n"
        "ZBuffer=TRUE\r\nZWriteDisable=TRUE\r\nSrcBlend=ONE\r\nDstBlend=ONE\r\n"
        "[STAGE10]\r\nTexture=Glitter\r\nUVIndex=2\r\nClampU=TRUE\r\nClampV=TRUE\r\n"
        "MinFilter=TRUE\r\nMagFilter=TRUE\r\n");
    // Seen from below, the surface carries the flicker of light through the
    // waves: sixteen frames of noise the material reader generates, the
    // boats' caustics too.
    ok &= WriteText(folder, "Underwater.mdf",
        "[LEVEL1]\r\nDiffuse=0,60,90,255\r\n[STAGE10]\r\nTexture=Sea\r\n"
        "[STAGE11]\r\nTexture=PROCEDURAL\r\nSize=64,64\r\nProcedure=NOISE\r\nFlipBook=TRUE\r\n"
        "FrameCnt=16\r\nNoiseScaleX=8\r\nNoiseScaleY=8\r\nNoiseOffset=0.1\r\n"
        "MinFilter=TRUE\r\nMagFilter=TRUE\r\n");
    // Each wake patch places the foam on the sea through its own texture
    // matrix; lit like the sea, its own glow set by the hour.
    ok &= WriteText(folder, "WakeTrail.mdf",
        "[LEVEL1]\r\nDiffuse=255,255,255,220\r\nEmissive=40,48,56\r\nGouraud=TRUE\r\nLighting=TRUE\r\n"
        "Fog=TRUE\r\nZBuffer=TRUE\r\nZWriteDisable=TRUE\r\nSrcBlend=SRC_ALPHA\r\nDstBlend=ONE\r\n"
        "[STAGE10]\r\nTexture=WakeFoam\r\n"
        "ClampU=TRUE\r\nClampV=TRUE\r\nMinFilter=TRUE\r\nMagFilter=TRUE\r\n");
    ok &= WriteOceanGrid(folder);
    return ok;
}

} // namespace envgen
