// Route grids and routes: the input gives two end points (four floats), how
// the grid file is cut (a byte: 0 whole, else that many bytes short or
// long), the capacity (low four bits of a byte whose top bit makes the
// destination a place of its own rather than an offset of less than 8
// degrees from the start, where routes are planned) and a 64 x 64 patch of
// land bits laid around the start. A file of the wrong size is refused; a
// route found lies over sea, within the capacity, and ends at the
// destination's cell.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ai/AIPathEngine.h"
#include "support/FuzzFolder.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 600;
constexpr int kPatch = 64;

float ReadFloat(const uint8_t* p)
{
    float f;
    std::memcpy(&f, p, 4);
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder("routegrid");
    static AIPathEngine engine(folder.path);
    if (size < 18)
        return 0;
    const float startLon = ReadFloat(data), startLat = ReadFloat(data + 4);
    float destLon = ReadFloat(data + 8), destLat = ReadFloat(data + 12);
    if (!(data[17] & 0x80)) {
        destLon = startLon + std::fmod(destLon, 8.0f);
        destLat = startLat + std::fmod(destLat, 8.0f);
    }
    const int cut = (int8_t)data[16];
    const int capacity = 1 + (data[17] & 15);
    const uint8_t* patch = data + 18;
    const size_t patchBytes = size - 18;

    int sx = 0, sy = 0;
    if (std::isfinite(startLon) && std::isfinite(startLat) && std::fabs(startLon) < 1000
        && std::fabs(startLat) < 1000) {
        sx = (int)((startLon + 180.0f) * 6.0f) - 480 - kPatch / 2;
        sy = (int)((90.0f - startLat) * 6.0f) - kPatch / 2;
    }
    // The grid and its file stay from run to run and change only where the
    // patch lay and lies: most inputs differ in their points only, and a
    // whole grid made and written per run left the reader little time.
    static std::vector<uint16_t> grid((size_t)kWidth * kHeight, 0);
    static std::vector<size_t> landed;
    static std::string last;
    std::string key(reinterpret_cast<const char*>(data + 16), 1);
    key.append(reinterpret_cast<const char*>(&sx), sizeof sx)
        .append(reinterpret_cast<const char*>(&sy), sizeof sy);
    key.append(reinterpret_cast<const char*>(patch), std::min(patchBytes, (size_t)kPatch * kPatch / 8));
    if (key != last) {
        for (size_t at : landed)
            grid[at] = 0;
        landed.clear();
        for (size_t bit = 0; bit < patchBytes * 8 && bit < (size_t)kPatch * kPatch; ++bit) {
            const int x = sx + (int)(bit % kPatch), y = sy + (int)(bit / kPatch);
            if (x >= 0 && y >= 0 && x < kWidth && y < kHeight && (patch[bit / 8] >> (bit % 8) & 1)) {
                grid[(size_t)y * kWidth + x] = 0x8000 | (uint16_t)(bit & 0x7FFF);
                landed.push_back((size_t)y * kWidth + x);
            }
        }
        std::ofstream out(folder.folder / "atlantic.dat", std::ios::binary | std::ios::trunc);
        const size_t bytes = grid.size() * 2;
        out.write(reinterpret_cast<const char*>(grid.data()),
            (std::streamsize)(cut > 0 ? bytes - (size_t)cut : bytes));
        if (cut < 0)
            out.write(std::string((size_t)-cut, '\x80').data(), -cut);
        last = key;
    }

    std::vector<float> points((size_t)capacity * 3 + 3, 12345.0f);
    int count = capacity;
    const bool found = engine.FindPath(&count, points.data(), destLon, destLat, startLon, startLat);
    FuzzCheck(count >= 0 && count <= capacity);
    FuzzCheck(points[(size_t)capacity * 3] == 12345.0f);
    if (cut != 0)
        FuzzCheck(!found);
    if (!found)
        return 0;
    // Every turning point lies over sea; the destination may not, as the
    // search starts from it whatever it is.
    for (int i = 0; i < count; ++i) {
        const float lon = points[3 * i], lat = points[3 * i + 2];
        FuzzCheck(std::isfinite(lon) && std::isfinite(lat) && points[3 * i + 1] == 0.0f);
        FuzzCheck(lon >= -100.0f && lon < 60.0f && lat <= 90.0f && lat >= -10.0f);
        const int x = (int)std::floor((lon + 100.0f) * 6.0f), y = (int)std::floor((90.0f - lat) * 6.0f);
        FuzzCheck(i == count - 1 || !(grid[(size_t)y * kWidth + x] & 0x8000));
    }
    if (count > 0) {
        const int dx = (int)((destLon + 180.0f) * 6.0f) - 480, dy = (int)((90.0f - destLat) * 6.0f);
        const float lon = points[3 * (count - 1)], lat = points[3 * (count - 1) + 2];
        FuzzCheck(
            (int)std::floor((lon + 100.0f) * 6.0f) == dx && (int)std::floor((90.0f - lat) * 6.0f) == dy);
    }
    return 0;
}
