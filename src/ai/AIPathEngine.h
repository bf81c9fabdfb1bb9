#pragma once

#include "engine/PPath.h"

#include <cstdint>

// One search node: cost so far, estimate to the goal, the cell, and node
// numbers of the parent and of the neighbours in the open list (-1 none).
struct AIPathNode
{
    int32_t g;
    int32_t h;
    int32_t x;
    int32_t y;
    int32_t parent;
    int32_t prev;
    int32_t next;
};

// The two theatres' route grids: one cell a sixth of a degree, rows from
// north to south, each a 16-bit word whose bit 15 marks land.
struct AIRouteGridInfo
{
    const char* fileName;
    int32_t width;
    int32_t height;
    float originLatitude;
    float originLongitude;
};
extern const AIRouteGridInfo g_aRouteGrids[2];

// Sea routes for ships and groups: A* over the land/sea grid of the theatre
// the two end points lie in, from the destination back to the start, giving
// the turning points of the route.
class AIPathEngine
{
public:
    enum : uint16_t {
        CELL_LAND = 0x8000,
        CELL_OPEN = 0x4000,
        CELL_CLOSED = 0x2000,
        CELL_NODE = 0x1FFF,
    };
    static constexpr int POOL_SIZE = 8192;

    // The grids are read from folder (the environment manager's map folder).
    explicit AIPathEngine(const PPath& folder);
    AIPathEngine(const AIPathEngine&) = delete;
    AIPathEngine& operator=(const AIPathEngine&) = delete;
    ~AIPathEngine();

    // count: the room in points on entry (points of three floats: longitude,
    // 0, latitude), the points written on return. True when a route was found.
    bool FindPath(int* count, float* points, float destLongitude, float destLatitude, float startLongitude,
        float startLatitude);
    // Reads the named grid file whole into buffer, which holds the current
    // grid's width x height words; the file must be exactly that size. Only
    // the land bit is kept. On failure the grid is freed.
    bool LoadRouteGrid(uint16_t* buffer, const char* fileName);
    // Turns the chain from node to the destination into points, turning
    // points only, at most count of them and the destination always last.
    void BuildWaypoints(int node, float* points, int* count);

    const PPath& GetFolder() const { return m_pathGrids; }

private:
    void FreeGrid();
    // Whether the route turns at node, reached from prev.
    bool IsTurn(int prev, int node) const;
    void InsertOpen(int node);
    void UnlinkOpen(int node);
    uint16_t& Cell(int x, int y) { return m_pGrid[y * m_nWidth + x]; }
    bool IsSea(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < m_nWidth && y < m_nHeight && !(m_pGrid[y * m_nWidth + x] & CELL_LAND);
    }

    AIPathNode* m_pQueue = nullptr;
    int32_t m_nQueueSize = POOL_SIZE;
    int32_t m_nUsed = 0;
    int32_t m_nOpenHead = -1;
    uint16_t* m_pGrid = nullptr;
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    float m_fOriginLatitude = 0.0f;
    float m_fOriginLongitude = 0.0f;
    PPath m_pathGrids;
};

// The one route planner of the program, shared by every commander.
extern AIPathEngine* g_pPathEngine;
// Makes the route planner when there is none, reading its grids from the
// environment manager's map folder.
void CreatePathEngine();
void DestroyPathEngine();
