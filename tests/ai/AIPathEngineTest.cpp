/*
 * Checks the sea route planner against small hand-made land grids written to a scratch folder. A
 * test draws land in a Grid, writes it as the raw file the engine reads, asks for a route, and
 * compares the returned turning points with the map. Most tests go through Plan, which converts
 * cells to degrees and back, so a grid file must be written before Plan is called. ExpectSeaLegs
 * then walks each leg cell by cell. The remaining tests call FindPath directly with degrees, or
 * exercise the global planner whose life is tied to a world.
 */
#include "support/ScratchFolder.h"
#include "support/TestWorld.h"

#include "ai/AIPathEngine.h"
#include "engine/PPath.h"
#include "world/SEnviroMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 600;

// A hand-drawn Atlantic grid, all sea until land is put on it.
struct Grid
{
    int width = kWidth;
    int height = kHeight;
    // Row by row from the north-west corner: cell (x, y) is at y * width + x. A test that changes
    // width and height must also resize this vector, as the Pacific test does.
    std::vector<uint16_t> cells = std::vector<uint16_t>((size_t)kWidth * kHeight, 0);

    // Both corners are included, so Land(520, 260, 522, 345) fills 3 columns by 86 rows. There is
    // no range check; the rectangle must lie inside the grid.
    void Land(int x0, int y0, int x1, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                cells[(size_t)y * width + x] = 0x8000;
    }
    bool IsLand(int x, int y) const { return cells[(size_t)y * width + x] & 0x8000; }
    std::string Bytes() const
    {
        std::string b;
        b.reserve(cells.size() * 2);
        for (uint16_t c : cells) {
            // Low byte first whatever the host's byte order, so a land cell 0x8000 becomes the
            // bytes 00 80.
            b.push_back((char)(c & 0xFF));
            b.push_back((char)(c >> 8));
        }
        return b;
    }
};

// The centre of an Atlantic cell.
float Lon(int x)
{
    // Cells are a sixth of a degree wide, and the extra twelfth moves from the west edge to the
    // middle. Column 500 gives -100 + 83.333 + 0.083 = -16.583.
    return -100.0f + x / 6.0f + 1.0f / 12.0f;
}
float Lat(int y)
{
    // Rows count southward from 90 N: row 300 gives 90 - 50 - 0.083 = 39.917.
    return 90.0f - y / 6.0f - 1.0f / 12.0f;
}

struct Point
{
    int x, y;
};

// The test framework builds a new fixture object for each test, so every test has its own folder
// object and must write the grids it needs.
class PathEngineTest : public ::testing::Test
{
protected:
    void Write(const Grid& grid, const char* name = "atlantic.dat") { m_folder.Write(name, grid.Bytes()); }

    // Plans from start to destination (cells); the points as cells.
    bool Plan(Point start, Point dest, std::vector<Point>* route, int capacity = 10)
    {
        // A new engine for each call, so a grid file rewritten between two plans cannot be hidden
        // by anything an earlier engine holds.
        AIPathEngine engine(m_folder.Path());
        // Three floats a point: longitude, zero, latitude. The filler of -999 makes a point that
        // is counted but never written fail the zero check below.
        std::vector<float> points((size_t)capacity * 3, -999.0f);
        // Goes in as the room for points and comes back as the number of points written.
        int count = capacity;
        const bool found
            = engine.FindPath(&count, points.data(), Lon(dest.x), Lat(dest.y), Lon(start.x), Lat(start.y));
        route->clear();
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(points[3 * i + 1], 0.0f);
            // A cell centre sits half a cell from either edge, so rounding error cannot tip the
            // floor into a neighbour. The floor would accept a point anywhere in the cell; the
            // comparison with Lon and Lat is what demands the centre.
            const int x = (int)std::floor((points[3 * i] + 100.0f) * 6.0f);
            const int y = (int)std::floor((90.0f - points[3 * i + 2]) * 6.0f);
            EXPECT_NEAR(points[3 * i], Lon(x), 1e-3);
            EXPECT_NEAR(points[3 * i + 2], Lat(y), 1e-3);
            route->push_back({ x, y });
        }
        return found;
    }

    kvtest::ScratchFolder m_folder;
};

// Every leg is a straight run of the eight directions over sea.
void ExpectSeaLegs(const Grid& grid, Point start, const std::vector<Point>& route)
{
    Point at = start;
    for (const Point& p : route) {
        const int dx = p.x - at.x, dy = p.y - at.y;
        // Also guards the walk below: with any other slope, single steps of sx and sy would miss p
        // and the loop would not end. A fatal failure here leaves only this helper, not the
        // calling test.
        ASSERT_TRUE(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))
            << "leg " << at.x << "," << at.y << " -> " << p.x << "," << p.y;
        const int sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
        for (Point c = at; c.x != p.x || c.y != p.y;) {
            c.x += sx;
            c.y += sy;
            ASSERT_FALSE(grid.IsLand(c.x, c.y)) << "land at " << c.x << "," << c.y;
        }
        at = p;
    }
}

TEST_F(PathEngineTest, OpenSeaRoutesAreSinglePointsOrNone)
{
    Write(Grid());
    std::vector<Point> route;
    ASSERT_TRUE(Plan({ 500, 300 }, { 500, 300 }, &route));
    // Being there already counts as success with no points. The start is not part of a route,
    // which is why a straight run below gives just its destination.
    EXPECT_TRUE(route.empty());
    struct
    {
        Point start, dest;
    } straight[] = {
        { { 500, 300 }, { 540, 340 } }, // diagonal
        { { 500, 300 }, { 460, 260 } }, { { 500, 300 }, { 500, 250 } }, // north
        { { 500, 300 }, { 550, 300 } }, // east
    };
    for (const auto& c : straight) {
        ASSERT_TRUE(Plan(c.start, c.dest, &route));
        ASSERT_EQ(route.size(), 1u);
        EXPECT_EQ(route[0].x, c.dest.x);
        EXPECT_EQ(route[0].y, c.dest.y);
    }
}

TEST_F(PathEngineTest, RoutesGoAroundLandThroughGaps)
{
    Grid grid;
    grid.Land(520, 260, 522, 345); // a north-south coast ...
    // Opens row 340 through all three columns. That is 40 rows south of the start, while the
    // coast's ends clear at row 259, 41 rows north, and row 346, 46 rows south, so the strait asks
    // for the smallest detour.
    grid.cells[(size_t)340 * kWidth + 520] = grid.cells[(size_t)340 * kWidth + 521]
        = grid.cells[(size_t)340 * kWidth + 522] = 0; // ... with a strait
    grid.Land(540, 290, 550, 310); // and an island beyond
    Write(grid);
    std::vector<Point> route;
    const Point start { 500, 300 }, dest { 580, 300 };
    ASSERT_TRUE(Plan(start, dest, &route));
    ASSERT_GE(route.size(), 2u);
    EXPECT_EQ(route.back().x, dest.x);
    EXPECT_EQ(route.back().y, dest.y);
    ExpectSeaLegs(grid, start, route);
    bool throughStrait = false;
    Point at = start;
    for (const Point& p : route) {
        // One cell of slack round the strait. Only turning points are looked at, so the route has
        // to bend at the strait to pass.
        throughStrait |= p.x >= 519 && p.x <= 523 && p.y >= 339 && p.y <= 341;
        at = p;
    }
    EXPECT_TRUE(throughStrait);
}

TEST_F(PathEngineTest, LongRoutesKeepTheirDestinationLast)
{
    // A zigzag of walls open at alternate ends, in a closed basin, forces
    // turns at each.
    Grid grid;
    grid.Land(495, 268, 575, 268);
    grid.Land(495, 332, 575, 332);
    grid.Land(495, 268, 495, 332);
    grid.Land(575, 268, 575, 332);
    for (int i = 0; i < 12; ++i) {
        // Walls stand at columns 510 to 554. Even ones hang from the north side and leave rows 319
        // to 331 open; odd ones rise from the south side and leave rows 269 to 281 open.
        const int x = 510 + 4 * i;
        if (i % 2)
            grid.Land(x, 282, x, 332);
        else
            grid.Land(x, 268, x, 318);
    }
    Write(grid);
    const Point start { 500, 300 }, dest { 570, 300 };
    std::vector<Point> route;
    ASSERT_TRUE(Plan(start, dest, &route, 64));
    // More than 10 points are needed so that each capacity tried below really cuts the route
    // short.
    ASSERT_GT(route.size(), 10u);
    ExpectSeaLegs(grid, start, route);
    const std::vector<Point> full = route;
    for (int capacity : { 10, 3, 1 }) {
        SCOPED_TRACE(capacity);
        ASSERT_TRUE(Plan(start, dest, &route, capacity));
        ASSERT_EQ(route.size(), (size_t)capacity);
        // All slots but the last keep the full route's opening points; the last holds the
        // destination. With room for 3, that is full[0], full[1] and dest. The final leg may then
        // cross land, so the legs are not checked here.
        for (int i = 0; i + 1 < capacity; ++i) {
            EXPECT_EQ(route[i].x, full[i].x);
            EXPECT_EQ(route[i].y, full[i].y);
        }
        EXPECT_EQ(route.back().x, dest.x);
        EXPECT_EQ(route.back().y, dest.y);
    }
}

TEST_F(PathEngineTest, StartsOnLandMoveToTheFirstSeaNeighbour)
{
    Grid grid;
    grid.Land(495, 295, 505, 305);
    // Row 295 is the block's northern edge, so this cell opens onto the sea at row 294.
    grid.cells[(size_t)295 * kWidth + 504] = 0; // a harbour inside the land block
    Write(grid);
    std::vector<Point> route;
    // The start's north neighbour is sea: the route begins there.
    const Point harbourQuay { 504, 296 };
    ASSERT_TRUE(Plan(harbourQuay, { 504, 200 }, &route));
    // From the harbour cell the way to row 200 is due north, hence one point.
    ASSERT_EQ(route.size(), 1u);
    EXPECT_EQ(route[0].y, 200);
    // A start with land all round finds no route.
    EXPECT_FALSE(Plan({ 500, 300 }, { 504, 200 }, &route));
    EXPECT_TRUE(route.empty());
}

TEST_F(PathEngineTest, SearchesThatCannotFinishFail)
{
    Grid grid;
    grid.Land(600, 300, 610, 310); // a lake's shore ...
    grid.Land(601, 301, 609, 309);
    grid.cells[(size_t)305 * kWidth + 605] = 0; // ... around a single cell of water
    // Four strips, three cells thick, close a ring round columns and rows 103 to 297. Start and
    // destination are sea cells in both plans, so it is the search that must fail, not the check
    // of its ends.
    grid.Land(100, 100, 300, 102); // a bay too large to search from outside
    grid.Land(100, 100, 102, 300);
    grid.Land(298, 100, 300, 300);
    grid.Land(100, 298, 300, 300);
    Write(grid);
    std::vector<Point> route;
    EXPECT_FALSE(Plan({ 500, 300 }, { 605, 305 }, &route)); // the open list runs empty
    EXPECT_TRUE(route.empty());
    // From inside the enclosed bay to the open sea: the search floods the
    // ocean until the node pool runs out.
    EXPECT_FALSE(Plan({ 200, 200 }, { 500, 300 }, &route));
}

TEST_F(PathEngineTest, PointsOutsideOneTheatreFail)
{
    Write(Grid());
    AIPathEngine engine(m_folder.Path());
    float points[30];
    struct
    {
        const char* name;
        float startLon, startLat, destLon, destLat;
    } cases[] = {
        { "60 E lies past the Atlantic grid", 59.0f, 45.0f, 60.0f, 45.0f },
        { "south of the Atlantic grid", -30.0f, -5.0f, -30.0f, -11.0f },
        { "Atlantic to Pacific", -30.0f, 45.0f, 150.0f, 30.0f },
        { "Indian Ocean", 70.0f, -10.0f, 75.0f, -10.0f },
        { "not a number", NAN, 45.0f, -30.0f, 45.0f },
        { "infinite", -30.0f, INFINITY, -30.0f, 45.0f },
        { "huge", 1.0e30f, 45.0f, -30.0f, 45.0f },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int count = 10;
        // The table lists the start first, but FindPath takes the destination first.
        EXPECT_FALSE(engine.FindPath(&count, points, c.destLon, c.destLat, c.startLon, c.startLat));
        EXPECT_EQ(count, 0);
    }
    // The Pacific grid is not there.
    int count = 10;
    EXPECT_FALSE(engine.FindPath(&count, points, 170.0f, 10.0f, 160.0f, 10.0f));
    count = 10;
    // The same engine still plans after all the refusals, and 59 E, refused above only for its
    // partner, is itself a valid point.
    EXPECT_TRUE(engine.FindPath(&count, points, 59.0f, 45.0f, 58.0f, 45.0f));
}

TEST_F(PathEngineTest, GridFilesMustHaveTheirExactSizeAndKeepOnlyTheLandBit)
{
    std::vector<Point> route;
    Grid grid;
    // Words a careless writer left in the reserved and mark bits.
    for (size_t i = 0; i < grid.cells.size(); ++i)
        grid.cells[i] = (uint16_t)(0x6000 | (i & 0x1FFF));
    grid.Land(520, 250, 520, 350);
    Write(grid);
    ASSERT_TRUE(Plan({ 500, 300 }, { 540, 300 }, &route));
    ASSERT_GE(route.size(), 2u);
    Grid land;
    land.Land(520, 250, 520, 350);
    ExpectSeaLegs(land, { 500, 300 }, route);

    const std::string bytes = Grid().Bytes();
    // The right size is 960 * 600 * 2 = 1,152,000 bytes. One word less, one word more and an empty
    // file must all be refused.
    for (const std::string& file : { bytes.substr(0, bytes.size() - 2), bytes + "xx", std::string() }) {
        SCOPED_TRACE(file.size());
        m_folder.Write("atlantic.dat", file);
        EXPECT_FALSE(Plan({ 500, 300 }, { 540, 300 }, &route));
    }
    std::remove(m_folder.File("atlantic.dat").c_str());
    EXPECT_FALSE(Plan({ 500, 300 }, { 540, 300 }, &route));
}

TEST_F(PathEngineTest, PacificRoutesCrossTheDateLine)
{
    // The Pacific grid starts at 100 E; 180 is its column 480. A wall just
    // east of the date line sends a route from beside it round one end.
    Grid pacific;
    pacific.width = 720;
    pacific.height = 900;
    pacific.cells.assign((size_t)720 * 900, 0);
    // Latitude 0 falls in row 540, the middle of this wall, so either way round clears it 41 rows
    // off, at row 499 or 581.
    for (int y = 500; y <= 580; ++y)
        pacific.cells[(size_t)y * 720 + 480] = 0x8000;
    Write(pacific, "pacific.dat");
    AIPathEngine engine(m_folder.Path());
    float points[30];
    int count = 10;
    const float start = 100.0f + 479 / 6.0f + 1.0f / 12.0f; // column 479
    // Column 481 is 180.25 E, passed in as -179.75; the start is 179.917. The planner has to see
    // them as two columns apart.
    const float dest = 100.0f + 481 / 6.0f + 1.0f / 12.0f - 360.0f; // column 481
    ASSERT_TRUE(engine.FindPath(&count, points, dest, 0.0f, start, 0.0f));
    ASSERT_GE(count, 2);
    bool east = false, west = false;
    for (int i = 0; i < count; ++i) {
        // Returned longitudes are wrapped into -180 up to but not including 180, even though the
        // grid runs on past 180.
        EXPECT_GE(points[3 * i], -180.0f);
        EXPECT_LT(points[3 * i], 180.0f);
        east |= points[3 * i] > 179.5f;
        west |= points[3 * i] < -179.5f;
    }
    EXPECT_TRUE(east);
    EXPECT_TRUE(west);
    EXPECT_NEAR(points[3 * (count - 1)], dest, 1e-3);
    // Latitude 0 is the border of rows 539 and 540 and counts as row 540, whose centre is a
    // twelfth of a degree south. The route ends on that centre, not on the latitude asked for.
    EXPECT_NEAR(points[3 * (count - 1) + 2], -1.0f / 12.0f, 1e-3);
}

TEST(PathEngineLifetime, EachMissionsWorldTakesItsPlannerWithIt)
{
    // The planner reads its grids where the environment finds its maps.
    kvtest::ScratchFolder folder;
    folder.Write("atlantic.dat", Grid().Bytes());
    SEnviroMgr* saved = g_pEnviroMgr;
    SEnviroMgr env(folder.Path());
    g_pEnviroMgr = &env;
    // The second round shows that a planner can be created again after the first world took its
    // own away.
    for (int mission = 0; mission < 2; ++mission) {
        SCOPED_TRACE(mission);
        ResetSideInfo();
        TestWorld* world = new TestWorld();
        ASSERT_EQ(g_pPathEngine, nullptr);
        CreatePathEngine();
        ASSERT_NE(g_pPathEngine, nullptr);
        AIPathEngine* first = g_pPathEngine;
        CreatePathEngine(); // one planner for the whole mission
        EXPECT_EQ(g_pPathEngine, first);
        float points[30];
        int count = 10;
        EXPECT_TRUE(g_pPathEngine->FindPath(&count, points, -30.0f, 45.0f, -31.0f, 46.0f));
        // One degree east and one south is 6 cells each way, a single diagonal leg.
        EXPECT_EQ(count, 1);
        delete world;
        EXPECT_EQ(g_pPathEngine, nullptr);
    }
    // env is a local object, so the global must stop pointing at it before the test returns.
    g_pEnviroMgr = saved;
}

} // namespace
