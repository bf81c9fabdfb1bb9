// Writes the terrain tile files of one mission area from a land mask and a
// relief grid: each cell's elevation class, water classes 0-31 for the sea
// (by depth) and land classes 32-255 (by height).
//
//   terraingen <folder with fine.bin, coarse.bin, etopo5.bin> <maps folder>
#include "engine/PPath.h"
#include "engine/UObjectStore.h"
#include "render/BImage.h"
#include "world/SEnviroMap.h"
#include "world/SEnviroMgr.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Builds the tile stores, coastline files and chart palettes of a maps folder from two land masks
// and a relief grid. main loads g_etopo first, since Relief reads it for every pixel, then walks
// two longitude blocks. In each block MakeTile samples a mask and the relief into a Tile,
// StoreTile writes it for the store, and the fine tiles are kept for WriteCoastlines, which meshes
// them through MeshLand at two levels of detail. The class border at 32 ties the steps together:
// ClassOf sets it, WriteCoastlines reads land from it and WritePalette colours by it.
struct Grid
{
    // Degrees, taken at the outer edges of the first cell. The fine grid in main spans 2880 / 120
    // = 24 degrees east from -26 and 1920 / 120 = 16 degrees south from 58.
    double west, north, perDegree;
    int columns, rows;
    std::vector<uint8_t> land; // 1 land, 0 water; rows from the north
};

// Twelve nodes to a degree: 360 * 12 columns, and 180 * 12 + 1 rows because both poles have a row.
constexpr int kEtopoColumns = 4320;
constexpr int kEtopoRows = 2161;
// Row 0 is the north pole and column 0 is longitude 0. Relief indexes it without a size check, so
// it must be filled before the first tile is made.
std::vector<float> g_etopo;

// Fails only when the file cannot be opened; a short file comes back as it is, so callers compare
// the size.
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
    // Adding 360 before fmod keeps western longitudes positive: -20 becomes 340, which is column
    // 4080.
    double x = std::fmod(lon + 360.0, 360.0) * 12.0;
    double y = (90.0 - lat) * 12.0;
    int x0 = (int)std::floor(x), y0 = (int)std::floor(y);
    double fx = x - x0, fy = y - y0;
    auto at = [](int c, int r) {
        // Columns wrap, so the node after 4319 is 0 and there is no seam at longitude 0. Rows are
        // clamped at the poles.
        c = (c % kEtopoColumns + kEtopoColumns) % kEtopoColumns;
        r = r < 0 ? 0 : (r >= kEtopoRows ? kEtopoRows - 1 : r);
        return g_etopo[(size_t)r * kEtopoColumns + c];
    };
    return (float)((1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0))
        + fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1)));
}

// Tries each class between the two bounds, both included, so the table need not be sorted. On a
// tie the lower class stays.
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
    // The mask outranks the relief where they disagree: land at -5 metres still gets 32 and sea at
    // +10 metres gets 31. A class of 32 or more therefore means land, which WriteCoastlines relies
    // on.
    if (land)
        return relief <= 2.0f ? 32 : Nearest(relief, 32, 255);
    return relief >= -16.0f ? 31 : Nearest(relief, 0, 31);
}

struct Tile
{
    std::vector<uint8_t> pixels;
};

// Registered in main under BImageSignature, so an object stored under that signature must be a
// Tile with its pixels filled. The record's length goes back through desc.
void StoreTile(uint32_t, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    desc->size = (uint32_t)WriteTerrainTileRecord(file, static_cast<Tile*>(object)->pixels.data());
}

// One tile of size degrees with its north-west corner at (west, north);
// false when the grid does not cover it.
bool MakeTile(const Grid& grid, double west, double north, double size, Tile& tile)
{
    // Tile and grid edges can coincide, and this slack keeps a rounding error from turning away a
    // tile that fits exactly.
    const double eps = 1e-9;
    if (west < grid.west - eps || north > grid.north + eps
        || west + size > grid.west + grid.columns / grid.perDegree + eps
        || north - size < grid.north - grid.rows / grid.perDegree - eps)
        return false;
    tile.pixels.resize((size_t)ENVIRO_TILE_SIDE * ENVIRO_TILE_SIDE);
    const double perPixel = size / ENVIRO_TILE_SIDE;
    for (int y = 0; y < ENVIRO_TILE_SIDE; ++y)
        for (int x = 0; x < ENVIRO_TILE_SIDE; ++x) {
            // Sampling at pixel centres keeps the cell index inside the grid even when the tile
            // ends on the grid's border.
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
    // One byte per cell, so columns and rows must be set beforehand: fine.bin has to hold 2880 *
    // 1920 = 5529600 bytes.
    if (!ReadFile(path, bytes) || bytes.size() != (size_t)grid.columns * grid.rows) {
        std::fprintf(stderr, "terraingen: %s is not a %d x %d mask\n", path.c_str(), grid.columns, grid.rows);
        return false;
    }
    grid.land.assign(bytes.begin(), bytes.end());
    return true;
}

// The land of one 2-degree cell as rectangles of whole grid cells, merged
// along rows and then down the rows they share, two triangles each.
struct Mesh
{
    std::vector<uint16_t> xy; // vertex pairs, cell units
    std::vector<uint16_t> triangles;
};

Mesh MeshLand(const std::vector<uint8_t>& land, int n)
{
    struct Rect
    {
        int x0, x1, y0, y1; // cells, [x0, x1) x [y0, y1), y from the north
    };
    std::vector<Rect> done, open;
    // Runs one round more than there are rows: at y == n no runs are found, so the rectangles
    // still open move to done.
    for (int y = 0; y <= n; ++y) {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; y < n && x < n;) {
            if (!land[(size_t)y * n + x]) {
                ++x;
                continue;
            }
            int end = x;
            while (end < n && land[(size_t)y * n + end])
                ++end;
            runs.push_back({ x, end });
            x = end;
        }
        std::vector<Rect> next;
        for (const Rect& r : open) {
            bool carried = false;
            // A rectangle grows only when a run has exactly its columns. With rows 0110, 0110 and
            // 0111 the first two make one rectangle of columns [1, 3), and the third starts a new
            // one of [1, 4).
            for (auto& run : runs)
                if (run.first == r.x0 && run.second == r.x1) {
                    next.push_back({ r.x0, r.x1, r.y0, y + 1 });
                    // Marks the run as taken, so the loop below does not open a second rectangle
                    // for it.
                    run.first = -1;
                    carried = true;
                    break;
                }
            if (!carried)
                done.push_back(r);
        }
        for (const auto& run : runs)
            if (run.first >= 0)
                next.push_back({ run.first, run.second, y, y + 1 });
        open.swap(next);
    }
    Mesh mesh;
    const double unit = (double)ENVIRO_COAST_UNITS / n;
    for (const Rect& r : done) {
        // Indices and the stored vertex count are 16 bits wide, so rectangles stop being added
        // before the count would pass 65535.
        if (mesh.xy.size() / 2 + 4 > 65535)
            break;
        const uint16_t base = (uint16_t)(mesh.xy.size() / 2);
        const uint16_t xw = (uint16_t)std::lround(r.x0 * unit), xe = (uint16_t)std::lround(r.x1 * unit);
        // Rows count from the north but mesh y from the south, so the upper edge of row 0 lies at
        // ENVIRO_COAST_UNITS.
        const uint16_t yn = (uint16_t)std::lround((n - r.y0) * unit),
                       ys = (uint16_t)std::lround((n - r.y1) * unit);
        // South-west, south-east, north-east, north-west: both triangles wind counter-clockwise
        // with y pointing up.
        const uint16_t corners[8] = { xw, ys, xe, ys, xe, yn, xw, yn };
        mesh.xy.insert(mesh.xy.end(), corners, corners + 8);
        const uint16_t tris[6] = { base, (uint16_t)(base + 1), (uint16_t)(base + 2), base,
            (uint16_t)(base + 2), (uint16_t)(base + 3) };
        mesh.triangles.insert(mesh.triangles.end(), tris, tris + 6);
    }
    return mesh;
}

// Lowest byte first whatever the machine's own order: 0x1234 in two bytes goes out as 34 12.
void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back((uint8_t)(value >> (8 * i)));
}

// A coastline file of one block: the index of its 20 x 25 cells, then each
// cell's mesh. step merges step x step tile pixels into one grid cell.
bool WriteCoastlines(
    const std::string& path, const std::vector<Tile>& tiles, const std::vector<int>& cells, int step)
{
    // The index takes 8 bytes for each of 500 cells, so the first mesh starts at offset 4000.
    // Cells without land or without a tile keep a zero entry.
    std::vector<uint8_t> out(20 * 25 * 8, 0);
    const int n = ENVIRO_TILE_SIDE / step;
    for (size_t t = 0; t < tiles.size(); ++t) {
        std::vector<uint8_t> land((size_t)n * n, 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                int count = 0;
                for (int dy = 0; dy < step; ++dy)
                    for (int dx = 0; dx < step; ++dx)
                        count += tiles[t].pixels[(size_t)(y * step + dy) * ENVIRO_TILE_SIDE + x * step + dx]
                            >= 32;
                // Land needs a strict majority: with step 4, 9 of 16 pixels make land and 8 leave
                // water. With step 1 the pixel decides alone.
                land[(size_t)y * n + x] = count * 2 > step * step;
            }
        const Mesh mesh = MeshLand(land, n);
        if (mesh.triangles.empty())
            continue;
        // cells runs parallel to tiles. Column 3 of row 17 is cell 3 + 17 * 20 = 343, whose entry
        // starts at byte 2744 with the offset, then the vertex and triangle counts.
        const size_t entry = (size_t)cells[t] * 8;
        const uint32_t offset = (uint32_t)out.size();
        const uint16_t vertices = (uint16_t)(mesh.xy.size() / 2),
                       triangles = (uint16_t)(mesh.triangles.size() / 3);
        for (int i = 0; i < 4; ++i)
            out[entry + i] = (uint8_t)(offset >> (8 * i));
        out[entry + 4] = (uint8_t)vertices, out[entry + 5] = (uint8_t)(vertices >> 8);
        out[entry + 6] = (uint8_t)triangles, out[entry + 7] = (uint8_t)(triangles >> 8);
        for (uint16_t v : mesh.xy)
            PutLE(out, v, 2);
        for (uint16_t v : mesh.triangles)
            PutLE(out, v, 2);
    }
    std::ofstream file(path, std::ios::binary);
    file.write((const char*)out.data(), (std::streamsize)out.size());
    return (bool)file;
}

// A chart palette: an 8-bit bitmap of one pixel whose colour table gives the
// sea by depth (deep blue to the chart's pale water) and the land by height
// (the chart's sand to brown hills and white peaks).
bool WritePalette(const std::string& path, bool fine)
{
    std::vector<uint8_t> out = { 'B', 'M' };
    // Two headers of 14 and 40 bytes, 256 colours of 4 bytes and one padded pixel row make 1082
    // bytes, with the pixels at 1078.
    PutLE(out, 14 + 40 + 1024 + 4, 4);
    PutLE(out, 0, 4);
    PutLE(out, 14 + 40 + 1024, 4);
    PutLE(out, 40, 4);
    PutLE(out, 1, 4);
    PutLE(out, 1, 4);
    PutLE(out, 1, 2);
    PutLE(out, 8, 2);
    PutLE(out, 0, 4);
    PutLE(out, 4, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 2835, 4);
    PutLE(out, 256, 4);
    PutLE(out, 0, 4);
    auto mix = [](int a, int b, double t) { return (uint8_t)std::lround(a + (b - a) * t); };
    for (int v = 0; v < 256; ++v) {
        uint8_t r, g, b;
        if (v < 32) {
            const double t = v / 31.0;
            r = mix(40, 160, t), g = mix(80, 204, t), b = mix(150, 243, t);
            // Only red and green are darkened, which leaves a visible step: class 23 drops from
            // 129, 172 to 116, 154, while class 24 stays at 133, 176.
            if (fine && v < 24) // the fine charts mark the hundred-fathom line
                r = (uint8_t)(r * 0.9), g = (uint8_t)(g * 0.9);
        } else if (v < 160) {
            // Dividing by 128 stops this ramp just short of its end colour, with which class 160
            // then begins.
            const double t = (v - 32) / 128.0;
            r = mix(224, 170, t), g = mix(215, 150, t), b = mix(182, 110, t);
        } else {
            const double t = (v - 160) / 95.0;
            r = mix(170, 245, t), g = mix(150, 245, t), b = mix(110, 245, t);
        }
        // Bitmap colour tables hold blue, green, red and a zero byte.
        out.push_back(b);
        out.push_back(g);
        out.push_back(r);
        out.push_back(0);
    }
    // The single pixel, index 0, and three bytes of row padding.
    PutLE(out, 0, 4);
    std::ofstream file(path, std::ios::binary);
    file.write((const char*)out.data(), (std::streamsize)out.size());
    return (bool)file;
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
    // The file holds raw 4-byte floats in the machine's byte order; the size check above keeps
    // this copy within g_etopo.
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
        if (!store.OpenDestination(maps, name)) {
            std::fprintf(stderr, "terraingen: %s cannot be written\n", name);
            return 1;
        }
        int written = 0;
        Tile tile;
        std::vector<Tile> fineTiles;
        std::vector<int> cells;
        // Cells the grid does not cover are passed over. The fine grid fills columns 17 to 19 of
        // the first block and 0 to 8 of the second, rows 16 to 23 in both: 24 and 72 tiles.
        for (int column = 0; column < 20; ++column)
            for (int row = 0; row < 25; ++row)
                if (MakeTile(fine, block.west + 2.0 * column, 90.0 - 2.0 * row, 2.0, tile)) {
                    char record[16];
                    std::snprintf(record, sizeof record, "Hi%02d%02d", column, row);
                    store.StoreObject(BImageSignature, record, &tile);
                    // A copy is kept because tile is overwritten in the next round. Both lists
                    // must grow together, as WriteCoastlines pairs them by index.
                    fineTiles.push_back(tile);
                    cells.push_back(column + row * 20);
                    ++written;
                }
        // Coarse tiles go into the store but not into the coastlines. They add 8 and 16 tiles, so
        // the counts printed are 32 and 88.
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
        // The coastline files take the store's name less its last four characters: .dat at full
        // detail, i.dat with 4 x 4 pixels merged.
        const std::string stem = std::string(argv[2]) + "/" + std::string(name, std::strlen(name) - 4);
        if (!WriteCoastlines(stem + ".dat", fineTiles, cells, 1)
            || !WriteCoastlines(stem + "i.dat", fineTiles, cells, 4)) {
            std::fprintf(stderr, "terraingen: could not write the coastlines of %s\n", name);
            return 1;
        }
    }
    if (!WritePalette(std::string(argv[2]) + "/MapPalG2.BMP", false)
        || !WritePalette(std::string(argv[2]) + "/MapPalGS.BMP", true)) {
        std::fprintf(stderr, "terraingen: could not write the chart palettes\n");
        return 1;
    }
    return 0;
}
