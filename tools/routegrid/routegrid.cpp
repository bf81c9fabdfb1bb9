// Writes the Atlantic route grid ("atlantic.dat") from the terrain tiles of
// the mission area, so that routes and coasts agree: a cell of a sixth of a
// degree is land when most of a 6 x 6 sample inside it is land, read from
// the fine tiles where there are some and from the coarse ones around them.
// Cells outside the tiles stay open sea, as the rest of the world reads as
// deep water.
//
//   routegrid <maps folder with the tiles> <output file>
//
// Regenerate with tools/routegrid/make_route_grid.sh after the tiles change.
#include "ai/AIPathEngine.h"
#include "engine/PPath.h"
#include "engine/UObjectStore.h"
#include "world/SEnviroMgr.h"

#include <cstdio>
#include <fstream>
#include <vector>

namespace {

// The ground the tiles cover: 40-60 N, 30 W-0.
constexpr double kNorth = 60.0;
constexpr double kSouth = 40.0;
constexpr double kWest = -30.0;
constexpr double kEast = 0.0;
constexpr int kSamples = 6;
// Tile classes from 32 up are land; below are the water depths.
constexpr uint8_t kFirstLandClass = 32;

// The class of the tiles at a point: the fine tile (120 pixels a degree,
// 2 degrees a tile) when it exists, else the coarse one (48 a degree, 5
// degrees a tile); -1 where neither exists.
int TileClass(SEnviroMgr& env, double lon, double lat)
{
    const int a = (int)((lon + 180.0) / 40.0);
    const int b = (int)((90.0 - lat) / 50.0);
    const double west = 40.0 * a - 180.0;
    const double north = 90.0 - 50.0 * b;
    const struct
    {
        int level;
        double degrees;
        int perDegree;
    } levels[] = { { 4, 2.0, 120 }, { 0, 5.0, 48 } };
    for (const auto& l : levels) {
        const int column = (int)((lon - west) / l.degrees);
        const int row = (int)((north - lat) / l.degrees);
        int width = 0, height = 0;
        const uint8_t* tile = env.GetTile(a, b, column, row, l.level, width, height, false);
        if (!tile || width != ENVIRO_TILE_SIDE || height != ENVIRO_TILE_SIDE)
            continue;
        const int x = (int)((lon - west - column * l.degrees) * l.perDegree);
        const int y = (int)((north - lat - row * l.degrees) * l.perDegree);
        if (x < 0 || y < 0 || x >= width || y >= height)
            continue;
        return tile[(size_t)y * width + x];
    }
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: routegrid <maps folder> <output file>\n");
        return 2;
    }
    UObjectStore store;
    g_pObjectStore = &store;
    PPath maps;
    if (!maps.Set(argv[1], nullptr)) {
        std::fprintf(stderr, "routegrid: no folder %s\n", argv[1]);
        return 1;
    }
    SEnviroMgr::ResetTerrainTables();
    SEnviroMgr env(maps);

    const AIRouteGridInfo& grid = g_aRouteGrids[0];
    std::vector<uint16_t> cells((size_t)grid.width * (size_t)grid.height, 0);
    int land = 0;
    for (int row = 0; row < grid.height; ++row) {
        const double north = grid.originLatitude - row / 6.0;
        if (north > kNorth || north - 1.0 / 6.0 < kSouth)
            continue;
        for (int column = 0; column < grid.width; ++column) {
            const double west = grid.originLongitude + column / 6.0;
            if (west < kWest || west + 1.0 / 6.0 > kEast)
                continue;
            int samples = 0;
            for (int i = 0; i < kSamples; ++i)
                for (int j = 0; j < kSamples; ++j) {
                    const double lon = west + (j + 0.5) / (6.0 * kSamples);
                    const double lat = north - (i + 0.5) / (6.0 * kSamples);
                    samples += TileClass(env, lon, lat) >= kFirstLandClass;
                }
            if (2 * samples > kSamples * kSamples) {
                cells[(size_t)row * grid.width + column] = AIPathEngine::CELL_LAND;
                ++land;
            }
        }
    }

    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    for (uint16_t c : cells) {
        const char bytes[2] = { (char)(c & 0xFF), (char)(c >> 8) };
        out.write(bytes, 2);
    }
    if (!out) {
        std::fprintf(stderr, "routegrid: cannot write %s\n", argv[2]);
        return 1;
    }
    std::printf("routegrid: %d land cells of %zu\n", land, cells.size());
    SEnviroMgr::ResetTerrainTables();
    g_pObjectStore = nullptr;
    return 0;
}
