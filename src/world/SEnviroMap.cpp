// The chart's picture of the sea and the land: the terrain tiles under a view,
// coloured through a chart palette into textures, and the land outlines of
// the coastline files at fine zoom levels.
#include "world/SEnviroMap.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "engine/UObjectRegistry.h"
#include "engine/URect.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "render/BVertexList.h"
#include "scene/RPaletteBitmap.h"
#include "world/SEnviroMgr.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Scale by zoom level, from coarse to fine. At level 4 the scale is 1.0, where one screen pixel
// covers 1/120 degree at factor 1.
const float kZoomScales[15] = { 20.0f, 10.0f, 5.0f, 2.5f, 1.0f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f,
    0.015625f, 0.0078125f, 0.0039063f, 0.0019531f, 0.00097656f };

// Put together byte by byte, so the coastline data reads the same whatever the host's byte order
// and needs no alignment.
uint32_t LE32(const uint8_t* p)
{
    return (uint32_t)p[0] | p[1] << 8 | p[2] << 16 | (uint32_t)p[3] << 24;
}

uint16_t LE16(const uint8_t* p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

} // namespace

float SEnviroMgr::GetZoomScale(int level)
{
    return kZoomScales[level < 0 ? 0 : (level > 14 ? 14 : level)];
}

// Works out the centre's view in degrees, then snaps its west and north edges to the tile pixel
// grid. The south and east edges follow from the size in whole tile pixels, so all four edges
// agree with the pixels that are drawn.
SEnviroMapView ComputeMapView(
    const URect& rect, double centreLongitude, double centreLatitude, int zoom, double factor)
{
    SEnviroMapView v;
    const double scale = SEnviroMgr::GetZoomScale(zoom) * factor;
    const double degreesPerPixel = scale / 120.0;
    double tilePixelsPerPixel = scale;
    // Below level 4 the tiles hold 48 pixels per degree instead of 120, so each tile pixel is 2.5
    // times as wide. Level 2 at factor 1 has scale 5 and therefore takes 2 tile pixels per screen
    // pixel.
    if (zoom < 4)
        tilePixelsPerPixel /= 2.5;
    const double p = zoom >= 4 ? 120.0 : 48.0;
    v.pixelsPerDegree = p;
    const int viewWidth = rect.right - rect.left;
    const int viewHeight = rect.bottom - rect.top;
    double west = centreLongitude - viewWidth * degreesPerPixel * 0.5;
    double north = centreLatitude + viewHeight * degreesPerPixel * 0.5;

    const double blockWest = -180.0 + 40.0 * std::trunc((west + 180.0) / 40.0);
    const double gridWest = blockWest + 2.0 * std::trunc((west - blockWest) * 0.5);
    west = gridWest + std::trunc((west - gridWest) * p) / p;
    const double blockNorth = 90.0 - 50.0 * std::trunc((90.0 - north) / 50.0);
    const double gridNorth = blockNorth - 2.0 * std::trunc((blockNorth - north) * 0.5);
    north = gridNorth - std::trunc((gridNorth - north) * p) / p;

    v.width = (int32_t)std::trunc(viewWidth * tilePixelsPerPixel);
    v.height = (int32_t)std::trunc(viewHeight * tilePixelsPerPixel);
    v.west = west;
    v.north = north;
    v.east = west + v.width / p;
    v.south = north - v.height / p;
    return v;
}

// Moves the centre back by however far an edge sticks out past its limit: a view reaching 62 north
// with a limit of 60 shifts 2 degrees south. The zoom is raised to 2 just as in Update, so the fit
// is measured at a level that Update will draw.
void SEnviroMgr::FitMapView(const URect& view, double& centreLongitude, double& centreLatitude, int& zoom,
    double north, double east, double south, double west)
{
    if (zoom < 2)
        zoom = 2;
    const SEnviroMapView v = ComputeMapView(view, centreLongitude, centreLatitude, zoom, 1.0);
    if (v.north - north > 0.0)
        centreLatitude -= v.north - north;
    if (south - v.south > 0.0)
        centreLatitude += south - v.south;
    if (v.east - east > 0.0)
        centreLongitude -= v.east - east;
    if (west - v.west > 0.0)
        centreLongitude += west - v.west;
}

SEnviroMap::SEnviroMap(const PPath& mapsFolder)
    : m_pathMaps(mapsFolder)
{
}

SEnviroMap::~SEnviroMap()
{
    ReleaseTextures();
}

// Empties the map for the next view but keeps textures, mesh buffers and palette for reuse. An
// index count of 0 marks a cell without land, and LoadLandMesh relies on it whenever it returns
// early.
void SEnviroMap::Reset()
{
    m_nRowsUsed = m_nColumnsUsed = 0;
    for (auto& column : m_aSegments)
        for (SEnviroMapSegment& s : column)
            s.dWest = s.dNorth = 0.0;
    for (auto& column : m_aMeshes)
        for (SEnviroLandMesh& m : column)
            m.nIndexCount = 0;
}

void SEnviroMap::DropMeshes()
{
    for (auto& column : m_aMeshes)
        for (SEnviroLandMesh& m : column) {
            delete m.pVertices;
            m.pVertices = nullptr;
            delete[] m.pIndices;
            m.pIndices = nullptr;
            m.nIndexCount = 0;
        }
}

void SEnviroMap::ReleaseTextures()
{
    for (auto& column : m_aSegments)
        for (SEnviroMapSegment& s : column) {
            if (!s.pTexture)
                continue;
            // A texture entered in the pointer table is deleted only when ReleaseIndex returns
            // true; without a table or an index the segment deletes it itself. It leaves the
            // object registry before it is destroyed.
            if (!g_pPtrMgr || s.nPtrIndex < 0 || g_pPtrMgr->ReleaseIndex(s.nPtrIndex)) {
                if (g_pObjectRegistry)
                    g_pObjectRegistry->RemoveObject(nullptr, s.pTexture, 0);
                delete s.pTexture;
            }
            s.pTexture = nullptr;
            s.nPtrIndex = -1;
        }
    DropMeshes();
    delete[] m_pPaletteTable;
    m_pPaletteTable = nullptr;
    m_nPaletteBytes = 0;
    m_szPaletteName[0] = '\0';
    Reset();
}

// Builds a table of 256 ready-packed colours so that CopyTile can copy pixels without converting
// them. The table is kept while the name stays the same, which relies on the segment textures
// sharing one pixel format.
bool SEnviroMap::SelectPalette(const char* name, BImage* texture)
{
    if (std::strcmp(name, m_szPaletteName) == 0 && m_pPaletteTable)
        return true;
    // The palette is given by name alone, so the maps folder is made current while it loads and
    // the caller's folder is put back straight after.
    const PPath saved = g_pathCurrent;
    g_pathCurrent = m_pathMaps;
    RPaletteBitmap palette(name);
    g_pathCurrent = saved;

    const int bytes = texture->GetBitDepth() / 8;
    if (bytes < 2 || bytes > 4)
        FatalError(-1, "aTilePalette16 == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (!m_pPaletteTable || m_nPaletteBytes != bytes) {
        delete[] m_pPaletteTable;
        m_pPaletteTable = new (std::nothrow) uint8_t[256 * bytes];
        if (!m_pPaletteTable)
            FatalError(-1, "aTilePalette16 == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        m_nPaletteBytes = bytes;
    }
    // Entry i starts at byte i * bytes. A packed 0x112233 is stored as 11 22 33 in three bytes,
    // but as 33 22 11 00 in four.
    for (int i = 0; i < 256; ++i) {
        UColor c;
        palette.GetColor(i, &c);
        if (bytes == 4)
            c.Set(c.GetRed(), c.GetGreen(), c.GetBlue(), 0);
        const uint32_t packed = texture->PackColor(&c);
        // 24-bit pixels lie red first, as the engine's images keep them; the
        // wider and narrower formats are little-endian words.
        for (int b = 0; b < bytes; ++b)
            m_pPaletteTable[i * bytes + b] = (uint8_t)(packed >> (8 * (bytes == 3 ? 2 - b : b)));
    }
    // Names must fit in 15 characters: a longer one would be cut here, never match the check at
    // the top and have the table rebuilt for each tile.
    std::snprintf(m_szPaletteName, sizeof m_szPaletteName, "%s", name);
    return true;
}

// Each tile byte is an index into the palette table, so SelectPalette must have run for this
// texture's format first.
void SEnviroMap::CopyTile(BImage* texture, const uint8_t* tile, int width, int height, bool polar)
{
    uint8_t* pixels = texture->Lock();
    if (!pixels)
        return;
    const int bytes = m_nPaletteBytes;
    // Water near the poles is drawn as ice: the lowest land class in white.
    uint8_t saved[4] = { 0, 0, 0, 0 };
    if (polar) {
        // The table is shared by all tiles, so the entry is only borrowed and has to be put back
        // before the next tile is copied.
        std::memcpy(saved, m_pPaletteTable + 32 * bytes, bytes);
        std::memset(m_pPaletteTable + 32 * bytes, 0xFF, bytes);
    }
    const int pitch = texture->m_nPitch;
    // One pixel less than the texture side leaves room for the border; a 240-pixel tile fills 241
    // by 241.
    const int w = std::min(width, ENVIRO_MAP_TEXTURE_SIDE - 1);
    const int h = std::min(height, ENVIRO_MAP_TEXTURE_SIDE - 1);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = pixels + (size_t)y * pitch;
        for (int x = 0; x < w; ++x)
            std::memcpy(row + x * bytes, m_pPaletteTable + tile[(size_t)y * width + x] * bytes, bytes);
        // One pixel of border: the last pixel again.
        if (w > 0)
            std::memcpy(row + w * bytes, row + (w - 1) * bytes, bytes);
    }
    // Copies w + 1 pixels of the last row, border pixel included, so the corner is filled as well.
    if (h > 0)
        std::memcpy(pixels + (size_t)h * pitch, pixels + (size_t)(h - 1) * pitch, (size_t)(w + 1) * bytes);
    if (polar)
        std::memcpy(m_pPaletteTable + 32 * bytes, saved, bytes);
    texture->Unlock();
}

// Lays tiles over the view from the south-west corner, columns eastwards inside rows northwards,
// then loads the land cells at fine levels. The edges handed back are the snapped ones from
// ComputeMapView, not those of the requested centre.
void SEnviroMap::Update(SEnviroMgr* mgr, const URect& rect, double centreLongitude, double centreLatitude,
    int& zoom, double& north, double& west, double& south, double& east, double factor)
{
    if (zoom < 2)
        zoom = 2;
    const SEnviroMapView v = ComputeMapView(rect, centreLongitude, centreLatitude, zoom, factor);
    north = v.north;
    west = v.west;
    south = v.south;
    east = v.east;
    const bool fine = zoom >= 4;
    const char* paletteName = mgr ? mgr->m_szPaletteNames[fine ? 1 : 0] : (fine ? "MapPalGS" : "MapPalG2");
    Reset();
    m_fSegmentSize = fine ? 2.0f : 5.0f;
    const double size = m_fSegmentSize;

    double lastNorth = v.south;
    int j = 0;
    while (j < ENVIRO_MAP_SEGMENTS && lastNorth < v.north) {
        const double lat = v.south + j * size;
        double lastWest = v.west;
        int i = 0;
        // Columns go on until a tile starts at or beyond the east edge. With 2-degree tiles a view
        // from 1 to 5 takes the tiles at 0, 2, 4 and 6.
        while (i < ENVIRO_MAP_SEGMENTS && lastWest < v.east) {
            const double segmentLon = v.west + i * size;
            double lon = segmentLon;
            // A view may cross the 180-degree meridian; the tile lookup needs the wrapped
            // longitude, while segmentLon keeps running on.
            if (lon < -180.0)
                lon += 360.0;
            else if (lon >= 180.0)
                lon -= 360.0;
            // Blocks are 40 degrees wide and 50 high, counted from 180 west and 90 north.
            // Longitude 13, latitude 51.3 lies in block 4, 0 with its corner at -20, 90; at a fine
            // level that is column 16, row 19, a tile with its west edge at 12 and north edge at
            // 52.
            int a = (int)std::trunc((lon + 180.0) * 0.025);
            const int b = (int)std::trunc((90.0 - lat) * 0.02);
            const double blockWest = 40.0 * a - 180.0;
            const double blockNorth = 90.0 - 50.0 * b;
            a = a < 0 ? a + 9 : (a > 8 ? a - 9 : a);
            const double perTile = fine ? 0.5 : 0.2;
            const int column = (int)std::trunc((lon - blockWest) * perTile);
            const int row = (int)std::trunc((blockNorth - lat) * perTile);
            double tileWest = blockWest + size * column;
            const double tileNorth = blockNorth - size * row;
            // Brings the tile back beside the view after the wrap: segment longitude 181 finds the
            // tile at -180, which becomes 180. Without this the column loop would compare the
            // wrong side of the world with the east edge.
            if (std::fabs(tileWest - segmentLon) > 180.0)
                tileWest += tileWest < 0.0 ? 360.0 : -360.0;

            int width = 0, height = 0;
            const uint8_t* tile = mgr ? mgr->GetTile(a, b, column, row, zoom, width, height, true) : nullptr;
            SEnviroMapSegment& s = m_aSegments[i][j];
            s.dWest = tileWest;
            s.dNorth = tileNorth;
            // Textures are made on first use and then refilled by later updates; the table index
            // is kept for ReleaseTextures.
            if (!s.pTexture && g_pEngine) {
                s.pTexture = g_pEngine->CreateImage(ENVIRO_MAP_TEXTURE_SIDE, ENVIRO_MAP_TEXTURE_SIDE,
                    IMAGE_USE_TEXTURE_MAP, PIXFMT_R8G8B8, 0, 0, 1);
                if (!s.pTexture)
                    FatalError(-1, "pSeg->spTexture == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
                s.nPtrIndex = g_pPtrMgr ? g_pPtrMgr->AddRef(s.pTexture) : -1;
            }
            if (s.pTexture && tile && SelectPalette(paletteName, s.pTexture))
                CopyTile(s.pTexture, tile, width, height, tileNorth >= 80.0);
            lastWest = tileWest;
            lastNorth = tileNorth;
            ++i;
        }
        m_nColumnsUsed = i;
        ++j;
    }
    m_nRowsUsed = j;

    if (!fine) {
        DropMeshes();
        return;
    }
    // Runs after the tile loops because it needs their row and column counts.
    for (int jj = 0; jj < m_nRowsUsed; ++jj)
        for (int ii = 0; ii < m_nColumnsUsed; ++ii)
            LoadLandMesh(mgr, ii, jj, v.west + 2.0 * ii, v.south + 2.0 * jj, zoom);
}

// Reads one 2-degree cell of a block's coastline file into the mesh at column i, row j. Each check
// returns before the mesh is touched, so a cell that fails keeps the zero index count from Reset
// and shows no land.
void SEnviroMap::LoadLandMesh(SEnviroMgr* mgr, int i, int j, double lon, double lat, int zoom)
{
    if (lon < -180.0)
        lon += 360.0;
    else if (lon >= 180.0)
        lon -= 360.0;
    int a = (int)std::trunc((lon + 180.0) * 0.025);
    const int b = (int)std::trunc((90.0 - lat) * 0.02);
    const double blockWest = 40.0 * a - 180.0;
    const double blockNorth = 90.0 - 50.0 * b;
    a = a < 0 ? a + 9 : (a > 8 ? a - 9 : a);
    if (b < 0 || b > 2 || a < 0 || a > 8)
        return;
    const int column = (int)std::trunc((lon - blockWest) * 0.5);
    const int row = (int)std::trunc((blockNorth - lat) * 0.5);
    // A block of 40 by 50 degrees holds 20 by 25 cells.
    if (column < 0 || column > 19 || row < 0 || row > 24)
        return;
    char name[24];
    TerrainTileFileName(a, b, name, sizeof name);
    // Overwrites the last four characters of the tile's file name, so that name must end in a dot
    // and three letters. Levels 4 to 6 take the "i.dat" file, finer ones the plain ".dat".
    std::snprintf(name + std::strlen(name) - 4, sizeof name - (std::strlen(name) - 4), "%s",
        zoom < 7 ? "i.dat" : ".dat");

    PFile file(m_pathMaps, name);
    if (!file.Open(FILE_PERM_READ))
        return;
    // A coastline file that does not hold what its index says is no
    // coastline: the cell is drawn without land.
    const uint32_t fileSize = file.GetSize();
    uint8_t entry[8];
    // The file opens with an index of 8-byte entries, row by row: data offset, vertex count,
    // triangle count. Column 16, row 19 is entry 396, at byte 3168.
    const uint32_t at = (uint32_t)(column + row * 20) * 8;
    if (at + 8 > fileSize || file.Seek((int32_t)at, 0) < 0 || file.Read(entry, 8) != 8) {
        file.Close();
        return;
    }
    const uint32_t offset = LE32(entry);
    const uint16_t vertexCount = LE16(entry + 4);
    const uint16_t triangleCount = LE16(entry + 6);
    // A vertex is two 16-bit coordinates and a triangle three 16-bit indices, so 100 vertices and
    // 50 triangles take 400 + 300 bytes.
    const uint64_t bytes = (uint64_t)vertexCount * 4 + (uint64_t)triangleCount * 6;
    // The offset is tested before it is subtracted, so the unsigned remainder cannot wrap below
    // zero.
    if (vertexCount == 0 || triangleCount == 0 || offset > fileSize || bytes > fileSize - offset) {
        file.Close();
        return;
    }
    std::vector<uint8_t> data((size_t)bytes);
    file.Seek((int32_t)offset, 0);
    const bool read = file.Read(data.data(), (uint32_t)bytes) == bytes;
    file.Close();
    if (!read)
        return;
    // Every index is checked before the old mesh is replaced, so no triangle can point past the
    // vertex list.
    for (uint32_t k = 0; k < (uint32_t)triangleCount * 3; ++k)
        if (LE16(&data[(size_t)vertexCount * 4 + k * 2]) >= vertexCount) {
            LogPrintf(
                "SEnviroMap: coastline %s cell %d,%d names a vertex it does not have\n", name, column, row);
            return;
        }

    SEnviroLandMesh& m = m_aMeshes[i][j];
    delete m.pVertices;
    m.pVertices = g_pEngine ? g_pEngine->CreateVertexList(VERTEX_COLOR, 1, vertexCount) : nullptr;
    delete[] m.pIndices;
    m.pIndices = new uint16_t[(size_t)triangleCount * 3];
    m.nIndexCount = triangleCount * 3;
    const uint32_t land = mgr ? mgr->m_landColor.m_nColor : 0xFFE0D7B6u;
    if (m.pVertices) {
        m.pVertices->Lock();
        // Cell units 0 to 62500 become texture coordinates 0 to 0.9375, which is 240 / 256. The
        // second coordinate is turned over, so y = 0 lies at 0.9375 and y = 62500 at 0.
        for (uint32_t k = 0; k < vertexCount; ++k) {
            const float x = LE16(&data[k * 4]);
            const float y = LE16(&data[k * 4 + 2]);
            // The 240 used pixels of the 256-pixel texture.
            m.pVertices->SetVertex(
                (int)k, RVector3(x, y, 0.0f), land, x / 66666.67f, 0.9375f - y / 66666.67f);
        }
        m.pVertices->Unlock();
    }
    for (int k = 0; k < m.nIndexCount; ++k)
        m.pIndices[k] = LE16(&data[(size_t)vertexCount * 4 + k * 2]);
}
