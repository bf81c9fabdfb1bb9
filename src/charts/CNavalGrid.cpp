#include "charts/CNavalGrid.h"

CNavalGrid* g_pNavalGrid = nullptr;

CNavalGrid::CNavalGrid() = default;
CNavalGrid::~CNavalGrid() = default;

const char* CNavalGrid::GetGridSquare(double longitude, double latitude) const
{
    (void)longitude;
    (void)latitude;
    return "NO GRID";
}
