// Draws the overview pictures of the chart window's thumbnail from the
// terrain tiles, through the chart palettes, so the overview and the chart
// show the same sea and land:
//   ThumbFine    the fine tiles' area, 26-2 W, 42-58 N (palette MapPalGS)
//   ThumbCoarse  the coarse tiles' area, 30 W-0, 40-60 N (palette MapPalG2)
// Each is a 256 x 256 Targa whose top-left 240 x 160 pixels hold the area
// (layout keys: Area = west, north, east, south and UV = 0,0,240,160).
//
//   chartthumbs <maps folder with the tiles and palettes> <output folder>
#include "engine/PPath.h"
#include "engine/UColor.h"
#include "engine/UObjectStore.h"
#include "render/BImageWriters.h"
#include "scene/RPaletteBitmap.h"
#include "world/SEnviroMgr.h"

#include <cstdio>
#include <vector>

namespace {

constexpr int kSide = 256;
constexpr int kUsedWidth = 240;
constexpr int kUsedHeight = 160;
// Samples per pixel side, averaged so the coast does not stair-step.
constexpr int kSamples = 4;

struct Picture
{
    const char* name;
    const char* palette;
    double west, north, east, south;
    int level; // 4 the fine tiles, 0 the coarse ones
    double tileDegrees;
    int perDegree;
};

const Picture kPictures[] = {
    { "ThumbFine", "MapPalGS", -26.0, 58.0, -2.0, 42.0, 4, 2.0, 120 },
    { "ThumbCoarse", "MapPalG2", -30.0, 60.0, 0.0, 40.0, 0, 5.0, 48 },
};

// The tile class at a point, or -1 where the tiles of that level have none.
int TileClass(SEnviroMgr& env, const Picture& p, double lon, double lat)
{
    const int a = (int)((lon + 180.0) / 40.0);
    const int b = (int)((90.0 - lat) / 50.0);
    const double west = 40.0 * a - 180.0;
    const double north = 90.0 - 50.0 * b;
    const int column = (int)((lon - west) / p.tileDegrees);
    const int row = (int)((north - lat) / p.tileDegrees);
    int width = 0, height = 0;
    const uint8_t* tile = env.GetTile(a, b, column, row, p.level, width, height, false);
    if (!tile || width != ENVIRO_TILE_SIDE || height != ENVIRO_TILE_SIDE)
        return -1;
    const int x = (int)((lon - west - column * p.tileDegrees) * p.perDegree);
    const int y = (int)((north - lat - row * p.tileDegrees) * p.perDegree);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return -1;
    return tile[(size_t)y * width + x];
}

bool Draw(SEnviroMgr& env, const PPath& maps, const PPath& out, const Picture& p)
{
    const PPath saved = g_pathCurrent;
    g_pathCurrent = maps;
    const RPaletteBitmap palette(p.palette);
    g_pathCurrent = saved;
    std::vector<uint8_t> pixels((size_t)kSide * kSide * 4, 0);
    UColor deep;
    palette.GetColor(0, &deep);
    const double dx = (p.east - p.west) / kUsedWidth, dy = (p.north - p.south) / kUsedHeight;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            uint8_t* px = &pixels[((size_t)y * kSide + x) * 4];
            int r = 0, g = 0, bl = 0;
            if (x < kUsedWidth && y < kUsedHeight) {
                for (int i = 0; i < kSamples; ++i)
                    for (int j = 0; j < kSamples; ++j) {
                        const double lon = p.west + (x + (j + 0.5) / kSamples) * dx;
                        const double lat = p.north - (y + (i + 0.5) / kSamples) * dy;
                        const int c = TileClass(env, p, lon, lat);
                        UColor colour = deep;
                        if (c >= 0)
                            palette.GetColor(c, &colour);
                        r += colour.GetRed();
                        g += colour.GetGreen();
                        bl += colour.GetBlue();
                    }
                const int n = kSamples * kSamples;
                r /= n, g /= n, bl /= n;
            } else {
                r = deep.GetRed(), g = deep.GetGreen(), bl = deep.GetBlue();
            }
            px[0] = (uint8_t)bl;
            px[1] = (uint8_t)g;
            px[2] = (uint8_t)r;
            px[3] = 255;
        }
    char name[64];
    std::snprintf(name, sizeof name, "%s.tga", p.name);
    return WriteTGAPixels(out, name, kSide, kSide, pixels.data(), kSide * 4, false);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: chartthumbs <maps folder> <output folder>\n");
        return 2;
    }
    UObjectStore store;
    g_pObjectStore = &store;
    PPath maps, out;
    if (!maps.Set(argv[1], nullptr) || !out.Set(argv[2], nullptr)) {
        std::fprintf(stderr, "chartthumbs: no folder %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    SEnviroMgr::ResetTerrainTables();
    int result = 0;
    {
        SEnviroMgr env(maps);
        for (const Picture& p : kPictures)
            if (!Draw(env, maps, out, p)) {
                std::fprintf(stderr, "chartthumbs: cannot write %s\n", p.name);
                result = 1;
            }
    }
    SEnviroMgr::ResetTerrainTables();
    g_pObjectStore = nullptr;
    return result;
}
