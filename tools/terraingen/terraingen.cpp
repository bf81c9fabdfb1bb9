// Writes the terrain tile files of one mission area from a land mask and a
// relief grid: each cell's elevation class, water classes 0-31 for the sea
// (by depth) and land classes 32-255 (by height).
//
//   terraingen <folder with fine.bin, coarse.bin, etopo5.bin> <maps folder>
#include "engine/PPath.h"
#include "engine/UObjectStore.h"
#include "render/BImage.h"
#include "world/SEnviroMgr.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Grid
{
    double west, north, perDegree;
    int columns, rows;
    std::vector<uint8_t> land; // 1 land, 0 water; rows from the north
};

constexpr int kEtopoColumns = 4320;
constexpr int kEtopoRows = 2161;
std::vector<float> g_etopo;

bool ReadFile(const std::string& path, std::vector<char>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// Relief in metres at a point, interpolated between the four nearest nodes
// of the 5-minute grid.
float Relief(double lon, double lat)
{
    double x = std::fmod(lon + 360.0, 360.0) * 12.0;
    double y = (90.0 - lat) * 12.0;
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    double fx = x - x0, fy = y - y0;
    auto at = [](int c, int r) {
        c = (c % kEtopoColumns + kEtopoColumns) % kEtopoColumns;
        r = r < 0 ? 0 : (r >= kEtopoRows ? kEtopoRows - 1 : r);
        return g_etopo[(size_t)r * kEtopoColumns + c];
    };
    return (float)((1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0))
        + fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1)));
}

uint8_t Nearest(float metres, int from, int to)
{
    int best = from;
    for (int v = from; v <= to; ++v)
        if (std::fabs(SEnviroMgr::s_aElevations[v] - metres)
            < std::fabs(SEnviroMgr::s_aElevations[best] - metres))
            best = v;
    return (uint8_t)best;
}

// The class of a cell: the mask says land or water, the relief how high or deep.
uint8_t ClassOf(bool land, float relief)
{
    if (land)
        return relief <= 2.0f ? 32 : Nearest(relief, 32, 255);
    return relief >= -16.0f ? 31 : Nearest(relief, 0, 31);
}

struct Tile
{
    std::vector<uint8_t> pixels;
};

void StoreTile(uint32_t, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    desc->size = (uint32_t)WriteTerrainTileRecord(file, static_cast<Tile*>(object)->pixels.data());
}

// One tile of size degrees with its north-west corner at (west, north);
// false when the grid does not cover it.
bool MakeTile(const Grid& grid, double west, double north, double size, Tile& tile)
{
    const double eps = 1e-9;
    if (west < grid.west - eps || north > grid.north + eps
        || west + size > grid.west + grid.columns / grid.perDegree + eps
        || north - size < grid.north - grid.rows / grid.perDegree - eps)
        return false;
    tile.pixels.resize((size_t)ENVIRO_TILE_SIDE * ENVIRO_TILE_SIDE);
    const double perPixel = size / ENVIRO_TILE_SIDE;
    for (int y = 0; y < ENVIRO_TILE_SIDE; ++y)
        for (int x = 0; x < ENVIRO_TILE_SIDE; ++x) {
            const double lon = west + (x + 0.5) * perPixel;
            const double lat = north - (y + 0.5) * perPixel;
            const int c = (int)std::floor((lon - grid.west) * grid.perDegree);
            const int r = (int)std::floor((grid.north - lat) * grid.perDegree);
            const bool land = grid.land[(size_t)r * grid.columns + c] != 0;
            tile.pixels[(size_t)y * ENVIRO_TILE_SIDE + x] = ClassOf(land, Relief(lon, lat));
        }
    return true;
}

bool LoadGrid(const std::string& path, Grid& grid)
{
    std::vector<char> bytes;
    if (!ReadFile(path, bytes) || bytes.size() != (size_t)grid.columns * grid.rows) {
        std::fprintf(stderr, "terraingen: %s is not a %d x %d mask\n", path.c_str(), grid.columns, grid.rows);
        return false;
    }
    grid.land.assign(bytes.begin(), bytes.end());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: terraingen <grid folder> <maps folder>\n");
        return 2;
    }
    const std::string in = argv[1];
    std::vector<char> relief;
    if (!ReadFile(in + "/etopo5.bin", relief) || relief.size() != (size_t)kEtopoColumns * kEtopoRows * 4) {
        std::fprintf(stderr, "terraingen: etopo5.bin is not the 5-minute relief grid\n");
        return 1;
    }
    g_etopo.resize((size_t)kEtopoColumns * kEtopoRows);
    std::memcpy(g_etopo.data(), relief.data(), relief.size());

    Grid fine { -26.0, 58.0, 120.0, 2880, 1920, {} };
    Grid coarse { -30.0, 60.0, 48.0, 1440, 960, {} };
    if (!LoadGrid(in + "/fine.bin", fine) || !LoadGrid(in + "/coarse.bin", coarse))
        return 1;

    UObjectStore store;
    store.RegisterStorageProc(BImageSignature, StoreTile);
    PPath maps;
    maps.Set(argv[2], nullptr);
    // Longitude bands W060 (-60..-20) and W020 (-20..20), latitude band N90 (90..40).
    const struct
    {
        int band;
        double west;
    } blocks[] = { { 3, -60.0 }, { 4, -20.0 } };
    for (const auto& block : blocks) {
        char name[16];
        TerrainTileFileName(block.band, 0, name, sizeof name);
        store.OpenDestination(maps, name);
        int written = 0;
        Tile tile;
        for (int column = 0; column < 20; ++column)
            for (int row = 0; row < 25; ++row)
                if (MakeTile(fine, block.west + 2.0 * column, 90.0 - 2.0 * row, 2.0, tile)) {
                    char record[16];
                    std::snprintf(record, sizeof record, "Hi%02d%02d", column, row);
                    store.StoreObject(BImageSignature, record, &tile);
                    ++written;
                }
        for (int column = 0; column < 8; ++column)
            for (int row = 0; row < 10; ++row)
                if (MakeTile(coarse, block.west + 5.0 * column, 90.0 - 5.0 * row, 5.0, tile)) {
                    char record[16];
                    std::snprintf(record, sizeof record, "Med%02d%02d", column, row);
                    store.StoreObject(BImageSignature, record, &tile);
                    ++written;
                }
        if (!store.Close(name)) {
            std::fprintf(stderr, "terraingen: could not write %s\n", name);
            return 1;
        }
        std::printf("%s: %d tiles\n", name, written);
    }
    return 0;
}
