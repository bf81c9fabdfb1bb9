// ctest-resource-lock: game-data
// The route grid shipped with the game: routes across the mission area keep
// to the sea around its coasts.
#include "ai/AIPathEngine.h"
#include "engine/PPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Checks the route grid in atlantic.dat and the routes AIPathEngine finds. The fixture reads the
// raw file before each test, so land is judged from its bytes and not by the engine. One test
// samples known places; the other walks each route cell by cell from its start and fails on the
// first land cell.
constexpr int kWidth = 960;

struct Cell
{
    int x, y;
};

// Six cells to the degree, with column 0 at 100 W and rows counted southward from the pole.
// Longitude -5, latitude 53.5 gives x = 175 * 6 - 480 = 570 and y = 36.5 * 6 = 219.
Cell CellOf(float lon, float lat)
{
    return { (int)((lon + 180.0f) * 6.0f) - 480, (int)((90.0f - lat) * 6.0f) };
}

class BundledRouteGrid : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_maps.Set(KV_SOURCE_DIR "/data/Common/Maps", nullptr);
        std::ifstream in(KV_SOURCE_DIR "/data/Common/Maps/atlantic.dat", std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Cells are two bytes each, stored row by row; the top bit of the second byte marks land.
    bool IsLand(int x, int y) const { return (uint8_t)m_bytes[2 * ((size_t)y * kWidth + x) + 1] & 0x80; }

    PPath m_maps;
    std::string m_bytes;
};

TEST_F(BundledRouteGrid, TheGridCoversTheAtlanticWithTheMissionAreasCoasts)
{
    // 960 columns by 600 rows by 2 bytes. A file that cannot be opened leaves no bytes and stops
    // here, before IsLand indexes them.
    ASSERT_EQ(m_bytes.size(), 1152000u);
    struct
    {
        const char* name;
        float lon, lat;
        bool land;
    } places[] = {
        { "inland Brittany", -3.2f, 48.2f, true },
        { "the Irish midlands", -7.8f, 53.3f, true },
        { "inland Cornwall", -4.8f, 50.45f, true },
        { "northern Spain", -5.0f, 43.0f, true },
        { "the Bay of Biscay", -8.0f, 45.5f, false },
        { "the English Channel", -3.0f, 50.0f, false },
        { "the Irish Sea", -5.0f, 53.5f, false },
        { "mid-Atlantic", -40.0f, 50.0f, false },
    };
    for (const auto& p : places) {
        const Cell c = CellOf(p.lon, p.lat);
        EXPECT_EQ(IsLand(c.x, c.y), p.land) << p.name;
    }
}

TEST_F(BundledRouteGrid, RoutesRoundTheCoastsOverSea)
{
    struct
    {
        const char* name;
        float startLon, startLat, destLon, destLat;
    } routes[] = {
        { "Biscay to west of Ireland, round Ushant", -6.0f, 46.0f, -12.0f, 54.0f },
        { "North Channel to the Celtic Sea", -5.4f, 55.0f, -7.0f, 51.0f },
        { "west of Ireland into the Channel", -12.0f, 53.0f, -2.0f, 50.0f },
        { "Biscay to Rockall", -3.0f, 45.5f, -14.0f, 57.0f },
    };
    AIPathEngine engine(m_maps);
    for (const auto& r : routes) {
        SCOPED_TRACE(r.name);
        float points[3 * 64];
        int count = 64;
        // The destination goes before the start. The count passes in the room for 64 points and
        // comes back as the number to read.
        ASSERT_TRUE(engine.FindPath(&count, points, r.destLon, r.destLat, r.startLon, r.startLat));
        ASSERT_GE(count, 2); // none of them is one straight run
        const Cell dest = CellOf(r.destLon, r.destLat);
        Cell at = CellOf(r.startLon, r.startLat);
        for (int i = 0; i < count; ++i) {
            const Cell p = CellOf(points[3 * i], points[3 * i + 2]);
            const int dx = p.x - at.x, dy = p.y - at.y;
            // Unit steps meet the next point only along a row, a column or an exact diagonal; on
            // another slope the walk below would miss it and not end.
            ASSERT_TRUE(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy));
            const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
            for (Cell c = at; c.x != p.x || c.y != p.y;) {
                c.x += sx;
                c.y += sy;
                ASSERT_FALSE(IsLand(c.x, c.y)) << "point " << i << " crosses land at " << c.x << "," << c.y;
            }
            at = p;
        }
        EXPECT_EQ(at.x, dest.x);
        EXPECT_EQ(at.y, dest.y);
    }
}

} // namespace
