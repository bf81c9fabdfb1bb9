#pragma once

#include "engine/PPath.h"
#include "engine/RMatrix4.h"

#include <cstdint>

class BImage;
class BVertexList;
class SEnviroMgr;
struct URect;

// One tile of a chart view, copied through the chart palette into a texture.
struct SEnviroMapSegment
{
    BImage* pTexture = nullptr; // held through the engine's pointer table
    int32_t nPtrIndex = -1;
    double dWest = 0.0; // the tile's west edge and north edge, degrees
    double dNorth = 0.0;
    RMatrix4 placement;
};

// The land of one 2-degree cell as triangles, in cell units (62500 a side).
struct SEnviroLandMesh
{
    BVertexList* pVertices = nullptr;
    uint16_t* pIndices = nullptr;
    int32_t nIndexCount = 0;
};

// Where a chart view lies: its edges in degrees on whole tile pixels, and its
// size in tile pixels.
struct SEnviroMapView
{
    double north = 0.0, west = 0.0, south = 0.0, east = 0.0;
    int32_t width = 0, height = 0;
    double pixelsPerDegree = 120.0;
};

constexpr int ENVIRO_MAP_SEGMENTS = 8;
constexpr int ENVIRO_MAP_TEXTURE_SIDE = 256;
// Cell units of a coastline mesh per side of its 2-degree cell.
constexpr int ENVIRO_COAST_UNITS = 62500;

// The sea and land under a chart: up to 8 x 8 tiles as palette-coloured
// textures, and at fine zoom levels the land outlines as triangle meshes.
class SEnviroMap
{
public:
    explicit SEnviroMap(const PPath& mapsFolder);
    ~SEnviroMap();
    SEnviroMap(const SEnviroMap&) = delete;
    SEnviroMap& operator=(const SEnviroMap&) = delete;

    // Fills the segments for a view (rectangle in screen pixels, centre in
    // degrees, zoom level raised to 2 at least) and hands back its edges.
    void Update(SEnviroMgr* mgr, const URect& view, double centreLongitude, double centreLatitude, int& zoom,
        double& north, double& west, double& south, double& east, double factor);
    // Drops every texture, mesh and the palette table.
    void ReleaseTextures();

    // Segments by (column, row): column 0 westernmost, row 0 southernmost.
    SEnviroMapSegment m_aSegments[ENVIRO_MAP_SEGMENTS][ENVIRO_MAP_SEGMENTS];
    int32_t m_nRowsUsed = 0;
    int32_t m_nColumnsUsed = 0;
    float m_fSegmentSize = 2.0f;
    SEnviroLandMesh m_aMeshes[ENVIRO_MAP_SEGMENTS][ENVIRO_MAP_SEGMENTS];
    char m_szPaletteName[16] = { 0 };
    uint8_t* m_pPaletteTable = nullptr; // 256 colours in the textures' pixel format
    int32_t m_nPaletteBytes = 0; // bytes per colour
    PPath m_pathMaps;

private:
    void Reset();
    void DropMeshes();
    bool SelectPalette(const char* name, BImage* texture);
    void CopyTile(BImage* texture, const uint8_t* tile, int width, int height, bool polar);
    void LoadLandMesh(SEnviroMgr* mgr, int i, int j, double lon, double lat, int zoom);
};

// The view a chart rectangle shows at a zoom level and factor.
SEnviroMapView ComputeMapView(
    const URect& view, double centreLongitude, double centreLatitude, int zoom, double factor);
