#pragma once

// The naval grid squares of the charts. Until the charts bring their grid,
// every position lies outside it.
class CNavalGrid
{
public:
    CNavalGrid();
    ~CNavalGrid();

    // The grid-square text of a position (degrees); "NO GRID" outside.
    const char* GetGridSquare(double longitude, double latitude) const;
};

extern CNavalGrid* g_pNavalGrid;
