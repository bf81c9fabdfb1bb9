/*
 * Plans sea routes over a land/sea grid that is read from disk for each request. FindPath turns
 * both end points into cells, picks the theatre that holds them both, loads its grid and runs A*
 * from the destination to the start; BuildWaypoints then walks the parent chain and writes the
 * turns as longitude and latitude. The node pool lives as long as the engine and is reused by each
 * search, while the grid is freed before FindPath returns. Both are members, so one engine can run
 * only one search at a time.
 */
#include "ai/AIPathEngine.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "world/SEnviroMgr.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

// FindPath indexes this table by Theatre value, and the sizes must agree with the column ranges in
// TheatreOf. The origins are the north-west corners: 960 columns from 100 west end at 60 east, and
// 720 from 100 east run across the date line to 140 west.
const AIRouteGridInfo g_aRouteGrids[2] = {
    { "atlantic.dat", 960, 600, 90.0f, -100.0f },
    { "pacific.dat", 720, 900, 90.0f, 100.0f },
};

AIPathEngine* g_pPathEngine = nullptr;

namespace {

enum Theatre { THEATRE_NONE = -1, THEATRE_ATLANTIC = 0, THEATRE_PACIFIC = 1 };

// Straight steps cost 400, diagonal ones 600; the estimate counts 400 a cell.
constexpr int32_t STEP_STRAIGHT = 400;
constexpr int32_t STEP_DIAGONAL = 600;

// Neighbours in search order (column step, row step; rows grow southward):
// north, north-west, west, south-west, south, south-east, east, north-east.
constexpr int kNeighbours[8][2]
    = { { 0, -1 }, { -1, -1 }, { -1, 0 }, { -1, 1 }, { 0, 1 }, { 1, 1 }, { 1, 0 }, { 1, -1 } };

// A point's cell of the whole globe at six cells a degree; false for a
// position no grid can hold.
bool GlobalCell(float longitude, float latitude, int* column, int* row)
{
    // The bound keeps the products below well inside the range of int, since converting a float
    // that does not fit is undefined. Longitude -100 gives column 480, and latitude 30 gives row
    // 360.
    if (!std::isfinite(longitude) || !std::isfinite(latitude) || std::fabs(longitude) > 1.0e6f
        || std::fabs(latitude) > 1.0e6f)
        return false;
    *column = (int)((longitude + 180.0f) * 6.0f);
    *row = (int)((90.0f - latitude) * 6.0f);
    return true;
}

Theatre TheatreOf(int column, int row)
{
    if (column >= 480 && column <= 1439 && row >= 0 && row <= 599)
        return THEATRE_ATLANTIC;
    // This theatre crosses the date line, where the global columns start again at 0, so it needs
    // two column ranges.
    if (((column >= 1680 && column <= 2159) || (column >= 0 && column <= 239)) && row >= 0 && row <= 899)
        return THEATRE_PACIFIC;
    return THEATRE_NONE;
}

int LocalColumn(Theatre theatre, int column)
{
    if (theatre == THEATRE_ATLANTIC)
        return column - 480;
    // Joins the two ranges into one run of columns: 1680 becomes 0, 2159 becomes 479, and 0, just
    // past the date line, becomes 480.
    const int local = column - 1680;
    return local < 0 ? local + 2160 : local;
}

int32_t Estimate(int x, int y, int toX, int toY)
{
    // Rows and columns are added, so a diagonal step that costs 600 lowers the estimate by 800.
    // The estimate can exceed the real cost, so the route found need not be the cheapest.
    return STEP_STRAIGHT * (std::abs(y - toY) + std::abs(x - toX));
}

} // namespace

AIPathEngine::AIPathEngine(const PPath& folder)
    : m_pathGrids(folder)
{
    // With nothrow a failed allocation comes back as null and is reported here instead of being
    // thrown.
    m_pQueue = new (std::nothrow) AIPathNode[POOL_SIZE];
    if (!m_pQueue)
        FatalError(-1, "(m_pQueue==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

AIPathEngine::~AIPathEngine()
{
    FreeGrid();
    delete[] m_pQueue;
}

void AIPathEngine::FreeGrid()
{
    std::free(m_pGrid);
    m_pGrid = nullptr;
}

bool AIPathEngine::LoadRouteGrid(uint16_t* buffer, const char* fileName)
{
    // Two bytes a cell: 1152000 for the first grid, 1296000 for the second.
    const uint32_t expected = (uint32_t)m_nWidth * (uint32_t)m_nHeight * 2u;
    PFile file(m_pathGrids, fileName);
    bool read = false;
    if (buffer && file.Exists() && file.Open(FILE_PERM_READ)) {
        // A file of another size is some other grid: it would put every
        // cell in the wrong place.
        const uint32_t size = file.GetSize();
        if (size == expected)
            read = file.Read(buffer, expected) == expected;
        else
            LogPrintf("Route grid %s has %u bytes, not %u\n", fileName, size, expected);
    }
    if (!read) {
        // FindPath passes the grid itself as buffer, so after a false return that pointer is dead.
        // Its own FreeGrid call then finds null and does nothing.
        FreeGrid();
        return false;
    }
    // Little-endian words; only the land bit comes from the file, the rest
    // are the search's own marks.
    const uint8_t* bytes = (const uint8_t*)buffer;
    // Decoding in place works because word i overwrites only the two bytes it was just made from.
    for (uint32_t i = 0; i < expected / 2; ++i)
        buffer[i] = (uint16_t)((bytes[2 * i] | bytes[2 * i + 1] << 8) & CELL_LAND);
    return true;
}

void AIPathEngine::InsertOpen(int node)
{
    // Sorted by g + h: in front of the first node that is not cheaper.
    AIPathNode& n = m_pQueue[node];
    const int32_t f = n.g + n.h;
    int prev = -1;
    int at = m_nOpenHead;
    // The strict comparison puts a node ahead of others of equal cost, so among ties the newest is
    // expanded first.
    while (at != -1 && m_pQueue[at].g + m_pQueue[at].h < f) {
        prev = at;
        at = m_pQueue[at].next;
    }
    n.prev = prev;
    n.next = at;
    if (at != -1)
        m_pQueue[at].prev = node;
    if (prev != -1)
        m_pQueue[prev].next = node;
    else
        m_nOpenHead = node;
}

// The node must be in the list: one outside it has no prev, so it would be taken for the head and
// the list would be lost.
void AIPathEngine::UnlinkOpen(int node)
{
    AIPathNode& n = m_pQueue[node];
    if (n.prev != -1)
        m_pQueue[n.prev].next = n.next;
    else
        m_nOpenHead = n.next;
    if (n.next != -1)
        m_pQueue[n.next].prev = n.prev;
    n.prev = n.next = -1;
}

bool AIPathEngine::FindPath(int* count, float* points, float destLongitude, float destLatitude,
    float startLongitude, float startLatitude)
{
    // The room has to be read before count is zeroed; the early returns below then report no
    // points.
    const int capacity = count ? *count : 0;
    if (count)
        *count = 0;
    m_nUsed = 0;
    m_nOpenHead = -1;

    int startColumn, startRow, destColumn, destRow;
    if (!count || !GlobalCell(startLongitude, startLatitude, &startColumn, &startRow)
        || !GlobalCell(destLongitude, destLatitude, &destColumn, &destRow))
        return false;
    const Theatre theatre = TheatreOf(startColumn, startRow);
    if (theatre == THEATRE_NONE || theatre != TheatreOf(destColumn, destRow))
        return false;
    int startX = LocalColumn(theatre, startColumn);
    int startY = startRow;
    const int destX = LocalColumn(theatre, destColumn);
    const int destY = destRow;

    const AIRouteGridInfo& info = g_aRouteGrids[theatre];
    m_nWidth = info.width;
    m_nHeight = info.height;
    m_fOriginLatitude = info.originLatitude;
    m_fOriginLongitude = info.originLongitude;
    FreeGrid();
    m_pGrid = (uint16_t*)std::malloc((size_t)m_nWidth * (size_t)m_nHeight * sizeof(uint16_t));
    if (!m_pGrid || !LoadRouteGrid(m_pGrid, info.fileName)) {
        FreeGrid();
        return false;
    }

    // Only the start is moved. The search enters cells through IsSea, so a start on land could not
    // be reached from another cell, while the destination seeds the search and may itself be land.
    if (!IsSea(startX, startY)) {
        LogPrintf("Initial goal impassable\n");
        bool found = false;
        for (const auto& step : kNeighbours) {
            if (IsSea(startX + step[0], startY + step[1])) {
                startX += step[0];
                startY += step[1];
                LogPrintf(" ... Substituting %d,%d\n", startX, startY);
                found = true;
                break;
            }
        }
        if (!found) {
            FreeGrid();
            return false;
        }
    }

    // The search runs from the destination back to the start, so that the
    // parents lead from the start to the destination.
    AIPathNode& first = m_pQueue[0];
    first = { 0, Estimate(destX, destY, startX, startY), destX, destY, -1, -1, -1 };
    m_nUsed = 1;
    // This is node 0, so the mark needs no number bits.
    Cell(destX, destY) = (uint16_t)((Cell(destX, destY) & CELL_LAND) | CELL_OPEN);
    m_nOpenHead = 0;

    while (m_nOpenHead != -1) {
        const int current = m_nOpenHead;
        UnlinkOpen(current);
        const AIPathNode cur = m_pQueue[current];
        uint16_t& cell = Cell(cur.x, cur.y);
        // The node number stays in the mark, but a closed cell is not opened again, even if a
        // cheaper way to it turns up.
        cell = (uint16_t)((cell & ~CELL_OPEN) | CELL_CLOSED);
        // Tested when the node leaves the list, not when it is first seen, so that a cheaper
        // parent found in between still counts. When start and destination share a cell this
        // succeeds at once with no points.
        if (cur.x == startX && cur.y == startY) {
            *count = capacity;
            // BuildWaypoints takes its room from count, which was zeroed on entry and so is put
            // back first.
            BuildWaypoints(current, points, count);
            FreeGrid();
            return true;
        }
        for (const auto& step : kNeighbours) {
            const int x = cur.x + step[0];
            const int y = cur.y + step[1];
            if (!IsSea(x, y))
                continue;
            const int32_t g = cur.g + (step[0] && step[1] ? STEP_DIAGONAL : STEP_STRAIGHT);
            const int32_t h = Estimate(x, y, startX, startY);
            // Tested before the neighbour's mark, so once the pool is full the next sea neighbour
            // ends the search, even one that already has a node.
            if (m_nUsed >= m_nQueueSize) {
                // Out of nodes: the points so far, which the caller does not use.
                *count = capacity;
                BuildWaypoints(current, points, count);
                FreeGrid();
                return false;
            }
            uint16_t& mark = Cell(x, y);
            if (!(mark & (CELL_OPEN | CELL_CLOSED))) {
                const int node = m_nUsed++;
                m_pQueue[node] = { g, h, x, y, current, -1, -1 };
                // The number shares the word with the flags. The last node, 8191, just fills the
                // 13 bits of CELL_NODE; a larger pool would spill into CELL_CLOSED.
                mark = (uint16_t)((mark & CELL_LAND) | CELL_OPEN | node);
                InsertOpen(node);
            } else if (mark & CELL_OPEN) {
                const int node = mark & CELL_NODE;
                // A cheaper way to a waiting cell: the node takes the new parent and cost, then is
                // linked in again, because its old place no longer fits the sort order.
                if (m_pQueue[node].g > g) {
                    m_pQueue[node].parent = current;
                    m_pQueue[node].g = g;
                    UnlinkOpen(node);
                    InsertOpen(node);
                }
            }
        }
    }
    *count = 0;
    FreeGrid();
    return false;
}

bool AIPathEngine::IsTurn(int prev, int node) const
{
    const AIPathNode& n = m_pQueue[node];
    if (n.parent < 0)
        return true; // the destination
    const AIPathNode& p = m_pQueue[prev];
    const AIPathNode& next = m_pQueue[n.parent];
    // Compares the step into the node with the step out of it: (1,0) followed by (1,0) is a
    // straight run, (1,0) followed by (1,-1) is a turn.
    return next.x - n.x != n.x - p.x || next.y - n.y != n.y - p.y;
}

void AIPathEngine::BuildWaypoints(int node, float* points, int* count)
{
    const int capacity = count && points ? *count : 0;
    if (count)
        *count = 0;
    if (capacity <= 0 || node < 0 || node >= m_nUsed)
        return;

    // Straight runs merge: only the cells where the route turns remain, and
    // the destination. The start node itself gives no point.
    int total = 0;
    // The turns are counted first because the writing loop must know beforehand whether they all
    // fit.
    for (int prev = node, n = m_pQueue[node].parent; n >= 0; prev = n, n = m_pQueue[n].parent)
        total += IsTurn(prev, n);

    // A route with more turns than room keeps the destination as its last
    // point, so that whoever follows it still arrives.
    int written = 0;
    for (int prev = node, n = m_pQueue[node].parent; n >= 0 && written < capacity;
         prev = n, n = m_pQueue[n].parent) {
        if (!IsTurn(prev, n))
            continue;
        const bool destination = m_pQueue[n].parent < 0;
        // With room for 3 and 5 points in all, the first two turns are written, the next two
        // skipped, and the destination takes the last place.
        if (!destination && total > capacity && written == capacity - 1)
            continue;
        // The twelfth of a degree moves the point from the cell's corner to its centre. Pacific
        // column 480 gives 180.083, which wraps to -179.917.
        float longitude = (float)m_pQueue[n].x * (1.0f / 6.0f) + m_fOriginLongitude + 1.0f / 12.0f;
        const float latitude = m_fOriginLatitude - (float)m_pQueue[n].y * (1.0f / 6.0f) - 1.0f / 12.0f;
        if (longitude >= 180.0f)
            longitude -= 360.0f;
        else if (longitude < -180.0f)
            longitude += 360.0f;
        float* p = points + 3 * written;
        p[0] = longitude;
        p[1] = 0.0f;
        p[2] = latitude;
        ++written;
    }
    *count = written;
}

void CreatePathEngine()
{
    if (g_pPathEngine)
        return;
    // The folder is fixed when the engine is made, so the environment manager must exist by then
    // or the home folder is used.
    PPath folder = g_pEnviroMgr ? g_pEnviroMgr->m_pathMaps : g_pathHome;
    g_pPathEngine = new (std::nothrow) AIPathEngine(folder);
    if (!g_pPathEngine)
        FatalError(-1, "(g_pPathEngine==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

void DestroyPathEngine()
{
    delete g_pPathEngine;
    // Clearing the pointer lets CreatePathEngine make a new engine later.
    g_pPathEngine = nullptr;
}
