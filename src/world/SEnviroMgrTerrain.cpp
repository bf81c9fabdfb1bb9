// The ground of the world: elevation classes in terrain tiles of the maps
// folder, kept in a cache of tiles and a cache of 16 x 16 blocks so that the
// common query touches no file.
#include "world/SEnviroMgr.h"

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/UObjectStore.h"
#include "port/PortTime.h"
#include "render/BImage.h"
#include "world/SBase.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

const char* const kLonBands[9] = { "W180", "W140", "W100", "W060", "W020", "E020", "E060", "E100", "E140" };
const char* const kLatBands[3] = { "N90", "N40", "S10" };

// The tile files the object store has open for the terrain, with the time
// each was opened; an empty name is a free entry.
struct SOpenTileFile
{
    char name[16];
    uint32_t stamp;
};
SOpenTileFile s_aOpenTileFiles[ENVIRO_TILE_FILES_OPEN];
uint32_t s_uLastAgeing = 0;
// Counts the resets of the terrain tables: what a manager found missing
// before one is looked up again.
uint32_t s_uTerrainResets = 0;
// No tile key reaches this: the latitude band is below 3.
constexpr uint32_t kNoTile = 0xFFFFFFFFu;

uint32_t MissingTileSlot(uint32_t key)
{
    return (key * 0x9E3779B1u) >> 28;
}

void FillElevations(float* table)
{
    table[0] = -1500.0f;
    for (int v = 1; v <= 8; ++v)
        table[v] = -448.0f + 32.0f * (v - 1);
    for (int v = 9; v <= 16; ++v)
        table[v] = -208.0f + 16.0f * (v - 9);
    for (int v = 17; v <= 24; ++v)
        table[v] = -88.0f + 8.0f * (v - 17);
    for (int v = 25; v <= 31; ++v)
        table[v] = -28.0f + 2.0f * (v - 25);
    for (int v = 32; v <= 38; ++v)
        table[v] = 2.0f + 2.0f * (v - 32);
    table[39] = 15.0f;
    for (int v = 40; v <= 64; ++v)
        table[v] = 16.0f + 2.0f * (v - 40);
    for (int v = 65; v <= 96; ++v)
        table[v] = 68.0f + 4.0f * (v - 65);
    for (int v = 97; v <= 128; ++v)
        table[v] = 200.0f + 8.0f * (v - 97);
    for (int v = 129; v <= 160; ++v)
        table[v] = 464.0f + 16.0f * (v - 129);
    for (int v = 161; v <= 190; ++v)
        table[v] = 992.0f + 32.0f * (v - 161);
    table[191] = 1952.9f;
    table[192] = 1984.0f;
    for (int v = 193; v <= 224; ++v)
        table[v] = 2048.0f + 64.0f * (v - 193);
    for (int v = 225; v <= 255; ++v)
        table[v] = 4160.0f + 128.0f * (v - 225);
}

struct SElevationTableInit
{
    SElevationTableInit() { FillElevations(SEnviroMgr::s_aElevations); }
};

} // namespace

float SEnviroMgr::s_aElevations[256];
SLandHeightSource* SEnviroMgr::s_pLandHeight = nullptr;
static SElevationTableInit s_elevationTableInit;

void SEnviroMgr::SetAllWaterDeep()
{
    for (int v = 0; v < 32; ++v)
        s_aElevations[v] = -1500.0f;
}

void SEnviroMgr::ResetTerrainTables()
{
    FillElevations(s_aElevations);
    for (SOpenTileFile& f : s_aOpenTileFiles) {
        if (f.name[0] && g_pObjectStore && g_pObjectStore->IsOpen(f.name))
            g_pObjectStore->Close(f.name);
        f.name[0] = '\0';
        f.stamp = 0;
    }
    s_uLastAgeing = port::GetTickCount();
    ++s_uTerrainResets;
}

void SEnviroMgr::ForgetMissingTiles()
{
    for (uint32_t& key : m_aMissingTiles)
        key = kNoTile;
    m_pMissingTilesStore = g_pObjectStore;
    m_uMissingTilesReset = s_uTerrainResets;
}

bool SEnviroMgr::IsTileKnownMissing(uint32_t key)
{
    if (m_pMissingTilesStore != g_pObjectStore || m_uMissingTilesReset != s_uTerrainResets) {
        ForgetMissingTiles();
        return false;
    }
    return m_aMissingTiles[MissingTileSlot(key)] == key;
}

float SEnviroMgr::GetElevation(double lon, double lat, RVector3* normal)
{
    // A position from a damaged save or a peer may be anywhere: no place on
    // the globe is the open ocean's depth, and longitudes wrap.
    if (!std::isfinite(lon) || !std::isfinite(lat)) {
        if (normal)
            normal->Set(0.0f, 1.0f, 0.0f);
        return s_aElevations[0];
    }
    if (lon < -180.0 || lon > 180.0)
        lon = std::remainder(lon, 360.0);
    if (lat > 90.0 || lat < -90.0) {
        lat = lat > 90.0 ? 180.0 - lat : -180.0 - lat;
        lon += lon <= 0.0 ? 180.0 : -180.0;
        lat = std::clamp(lat, -90.0, 90.0);
    }
    if (normal) {
        for (SBase* base = m_pLandBases; base; base = base->GetNext())
            if (base->ContainsPosition(lon, lat)) {
                // A harbour basin.
                normal->Set(0.0f, 1.0f, 0.0f);
                return -14.0f;
            }
        float height = 0.0f;
        if (s_pLandHeight && s_pLandHeight->GetHeight(height, *normal, lon, lat))
            return height;
        normal->Set(0.0f, 0.0f, 0.0f);
    }

    int a = (int)std::trunc((lon + 180.0) * 0.025);
    const int b = (int)std::trunc((90.0 - lat) * 0.02);
    const double west = 40.0 * a - 180.0;
    const double north = 90.0 - 50.0 * b;
    if (a < 0)
        a += 9;
    else if (a > 8)
        a -= 9;
    if (b < 0 || b > 2 || a < 0 || a > 8)
        return s_aElevations[0];

    const int column = (int)std::trunc((lon - west) * 0.5);
    const int row = (int)std::trunc((north - lat) * 0.5);
    const double tileWest = west + 2.0 * column;
    const double tileNorth = north - 2.0 * row;
    const int x = (int)std::trunc((lon - tileWest) * 120.0);
    const int y = (int)std::trunc((tileNorth - lat) * 120.0);
    const uint8_t* block = GetTileBlock(a, b, column, row, x, y);
    if (!block)
        return s_aElevations[0];
    return s_aElevations[block[(y % 16) * 16 + (x % 16)]];
}

uint8_t* SEnviroMgr::GetTileBlock(int a, int b, int column, int row, int x, int y)
{
    if (x < 0 || y < 0 || x >= ENVIRO_TILE_SIDE || y >= ENVIRO_TILE_SIDE)
        return nullptr;
    const uint32_t key = (uint32_t)b << 28 | (uint32_t)a << 24 | (uint32_t)row << 16 | (uint32_t)column << 8
        | (uint32_t)(y / 16) << 4 | (uint32_t)(x / 16);
    // No block of a tile found missing is in the cache: a tile counts as
    // missing only while none of its blocks is kept, blocks come only from a
    // tile read, and a tile read forgets what was missing.
    const uint32_t tileKey = key >> 8;
    if (IsTileKnownMissing(tileKey))
        return nullptr;
    // The clock is read only for a block that is used: over open water,
    // where no tile is read, every lookup comes this way.
    bool tileKept = false;
    for (SEnviroCacheEntry& e : m_aBlockCache)
        if (e.pTile) {
            if (e.uKey == key) {
                e.nUseCount = port::GetTickCount();
                return e.pTile;
            }
            tileKept = tileKept || e.uKey >> 8 == tileKey;
        }
    int width = 0, height = 0;
    const uint8_t* tile = GetTile(a, b, column, row, 4, width, height, false);
    if (!tile) {
        if (!tileKept && !IsTileKnownMissing(tileKey))
            m_aMissingTiles[MissingTileSlot(tileKey)] = tileKey;
        return nullptr;
    }
    if (width < ENVIRO_TILE_SIDE || height < ENVIRO_TILE_SIDE)
        return nullptr;
    // The first empty entry, else the one used longest ago; chosen only
    // once there is a tile to fill it from.
    int victim = -1;
    for (int i = 0; i < ENVIRO_BLOCK_CACHE_SIZE; ++i) {
        if (!m_aBlockCache[i].pTile) {
            victim = i;
            break;
        }
        if (victim == -1 || m_aBlockCache[i].nUseCount < m_aBlockCache[victim].nUseCount)
            victim = i;
    }
    SEnviroCacheEntry& e = m_aBlockCache[victim];
    if (!e.pTile) {
        e.pTile = new (std::nothrow) uint8_t[256];
        if (!e.pTile)
            KV_FATALF("cache.pTile == 0");
    }
    const int x0 = 16 * (x / 16), y0 = 16 * (y / 16);
    for (int r = 0; r < 16; ++r)
        std::memcpy(e.pTile + r * 16, tile + (size_t)(y0 + r) * width + x0, 16);
    e.uKey = key;
    e.nUseCount = port::GetTickCount();
    e.nWidth = e.nHeight = 16;
    return e.pTile;
}

uint8_t* SEnviroMgr::GetTile(
    int a, int b, int column, int row, int level, int& width, int& height, bool bCreate)
{
    const bool coarse = level < 4;
    const uint32_t key = (uint32_t)(coarse ? 1 : 0) << 30 | (uint32_t)a << 24 | (uint32_t)b << 16
        | (uint32_t)column << 8 | (uint32_t)row;
    for (SEnviroCacheEntry& e : m_aEnviroCache)
        if (e.pTile && e.uKey == key) {
            ++e.nUseCount;
            width = e.nWidth;
            height = e.nHeight;
            return e.pTile;
        }

    bool opened = false;
    if (a >= 0 && a < 9 && b >= 0 && b < 3) {
        char file[16];
        TerrainTileFileName(a, b, file, sizeof file);
        opened = OpenTileFile(m_pathMaps, file);
    }
    if (!opened && !bCreate)
        return nullptr;

    // The tile image: an 8-bit image of 240 x 240 classes. Anything else is
    // no tile of ours and reads as missing.
    std::vector<uint8_t> pixels;
    if (opened) {
        char name[16];
        std::snprintf(name, sizeof name, coarse ? "Med%02d%02d" : "Hi%02d%02d", column, row);
        std::vector<uint8_t> record;
        BImageRecordHeader header = {};
        const char* error = nullptr;
        if (g_pObjectStore && g_pObjectStore->ReadRecordBytes(BImageSignature, name, record)
            && BImage::DecodeRecord(record.data(), record.size(), &header, &pixels, &error) >= 0
            && (header.width != ENVIRO_TILE_SIDE || header.height != ENVIRO_TILE_SIDE || header.bits != 8)) {
            LogPrintf("SEnviroMgr: tile %s of %s%s.orf is %ux%u at %u bits, not a terrain tile\n", name,
                kLonBands[a], kLatBands[b], header.width, header.height, header.bits);
            pixels.clear();
        }
        if (pixels.size() != (size_t)ENVIRO_TILE_SIDE * ENVIRO_TILE_SIDE)
            pixels.clear();
    }
    if (pixels.empty()) {
        if (!bCreate)
            return nullptr;
        pixels.assign((size_t)ENVIRO_TILE_SIDE * ENVIRO_TILE_SIDE, 0);
    }

    int slot = -1;
    for (int i = 0; i < ENVIRO_TILE_CACHE_SIZE; ++i)
        if (!m_aEnviroCache[i].pTile) {
            slot = i;
            break;
        }
    if (slot == -1) {
        for (int i = 0; i < ENVIRO_TILE_CACHE_SIZE; ++i)
            if (slot == -1 || m_aEnviroCache[i].nUseCount < m_aEnviroCache[slot].nUseCount)
                slot = i;
    } else {
        m_aEnviroCache[slot].pTile = new (std::nothrow) uint8_t[(size_t)ENVIRO_TILE_SIDE * ENVIRO_TILE_SIDE];
        if (!m_aEnviroCache[slot].pTile)
            KV_FATALF("(m_aEnviroCache[i].pTile==NULL)");
    }
    SEnviroCacheEntry& e = m_aEnviroCache[slot];
    std::memcpy(e.pTile, pixels.data(), pixels.size());
    ForgetMissingTiles();

    // Water near the poles is ice: the lowest land class.
    const double size = coarse ? 5.0 : 2.0;
    const double perDegree = coarse ? 48.0 : 120.0;
    const double northEdge = 90.0 - 50.0 * b - size * row;
    int from = 0, to = 0;
    if (northEdge > 80.0) {
        to = (int)std::trunc((northEdge - 80.0) * perDegree);
    } else if (northEdge - size < -80.0) {
        from = (int)std::trunc((northEdge + 80.0) * perDegree);
        to = ENVIRO_TILE_SIDE;
    }
    from = from < 0 ? 0 : from;
    to = to > ENVIRO_TILE_SIDE ? ENVIRO_TILE_SIDE : to;
    for (int r = from; r < to; ++r)
        for (int c = 0; c < ENVIRO_TILE_SIDE; ++c) {
            uint8_t& v = e.pTile[r * ENVIRO_TILE_SIDE + c];
            if (v < 32)
                v = 32;
        }

    e.uKey = key;
    e.nWidth = e.nHeight = ENVIRO_TILE_SIDE;
    e.nUseCount = 1;
    width = height = ENVIRO_TILE_SIDE;
    return e.pTile;
}

bool SEnviroMgr::OpenTileFile(const PPath& folder, const char* name)
{
    if (!g_pObjectStore || !name || !name[0])
        return false;
    if (g_pObjectStore->IsOpen(name)) {
        g_pObjectStore->SelectSource(name);
        return true;
    }
    int slot = -1;
    for (int i = 0; i < ENVIRO_TILE_FILES_OPEN; ++i) {
        if (!s_aOpenTileFiles[i].name[0]) {
            slot = i;
            break;
        }
        if (slot == -1 || (int32_t)(s_aOpenTileFiles[i].stamp - s_aOpenTileFiles[slot].stamp) < 0)
            slot = i;
    }
    SOpenTileFile& entry = s_aOpenTileFiles[slot];
    if (entry.name[0]) {
        if (g_pObjectStore->IsOpen(entry.name))
            g_pObjectStore->Close(entry.name);
        entry.name[0] = '\0';
    }
    // A damaged tile file reads as a missing one: deep water.
    if (!g_pObjectStore->OpenSource(folder, name, nullptr, nullptr, true))
        return false;
    std::snprintf(entry.name, sizeof entry.name, "%s", name);
    entry.stamp = port::GetTickCount();
    return true;
}

void SEnviroMgr::AgeTileCache()
{
    const uint32_t now = port::GetTickCount();
    if (now - s_uLastAgeing <= 1000)
        return;
    for (SEnviroCacheEntry& e : m_aEnviroCache)
        e.nUseCount >>= 1;
    s_uLastAgeing = now;
}

int WriteTerrainTileRecord(PFile* file, const uint8_t* pixels)
{
    uint8_t head[16] = { 0 };
    head[2] = ENVIRO_TILE_SIDE >> 8;
    head[3] = ENVIRO_TILE_SIDE & 0xFF;
    head[6] = ENVIRO_TILE_SIDE >> 8;
    head[7] = ENVIRO_TILE_SIDE & 0xFF;
    head[11] = 8;
    int total = (int)file->Write(head, sizeof head);
    for (int y = 0; y < ENVIRO_TILE_SIDE; ++y)
        total += BImage::EncodeRow(file, pixels + (size_t)y * ENVIRO_TILE_SIDE, ENVIRO_TILE_SIDE, 8);
    return total;
}

void TerrainTileFileName(int lonBand, int latBand, char* out, size_t size)
{
    // Put together by hand: every lookup of a tile missing from the cache
    // asks for the name, and over open water that is every lookup.
    if (!out || size == 0)
        return;
    const char* const parts[] = { lonBand >= 0 && lonBand < 9 ? kLonBands[lonBand] : "",
        latBand >= 0 && latBand < 3 ? kLatBands[latBand] : "", ".orf" };
    size_t n = 0;
    for (const char* part : parts)
        for (const char* p = part; *p && n + 1 < size; ++p)
            out[n++] = *p;
    out[n] = '\0';
}
