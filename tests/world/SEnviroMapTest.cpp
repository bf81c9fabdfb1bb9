// ctest-resource-lock: game-data
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/PFile.h"
#include "engine/UColor.h"
#include "engine/UObjectStore.h"
#include "engine/URect.h"
#include "render/BNullEngine.h"
#include "render/BVertexList.h"
#include "scene/RPaletteBitmap.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"
#include "world/SEnviroMap.h"
#include "world/SEnviroMgr.h"

namespace {

URect Rect(int w, int h)
{
    URect r;
    r.Set(0, 0, w, h);
    return r;
}

// A 2-colour 8-bit bitmap whose table says what the palette reads.
std::vector<uint8_t> Bitmap(int bits, uint32_t used, const std::vector<uint32_t>& bgr)
{
    std::vector<uint8_t> b = { 'B', 'M' };
    auto le = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back((uint8_t)(v >> (8 * i)));
    };
    le(0, 4), le(0, 4), le(1078, 4);
    le(40, 4), le(1, 4), le(1, 4), le(1, 2), le((uint32_t)bits, 2), le(0, 4), le(4, 4), le(0, 4), le(0, 4),
        le(used, 4), le(0, 4);
    for (size_t i = 0; i < 256; ++i)
        le(i < bgr.size() ? bgr[i] : 0x00102030u, 4);
    return b;
}

class ChartMap : public ::testing::Test
{
protected:
    ChartMap()
        : m_engine(*new BNullEngine(640, 480, 32, false, port::NullRenderDefaultCaps()))
        , m_savedStore(g_pObjectStore)
    {
        g_pEngine = &m_engine;
        g_pObjectStore = &m_store;
        SEnviroMgr::ResetTerrainTables();
        m_maps.Set(KV_SOURCE_DIR "/data/Common/Maps", nullptr);
    }
    ~ChartMap() override
    {
        SEnviroMgr::ResetTerrainTables();
        g_pObjectStore = m_savedStore;
        delete &m_engine;
        g_pEngine = nullptr;
    }
    kvtest::RenderScope m_render;
    BNullEngine& m_engine;
    UObjectStore m_store;
    UObjectStore* m_savedStore;
    PPath m_maps;
};

} // namespace

TEST(PaletteBitmap, AColourCubeOrTheFilesTable)
{
    const PPath saved = g_pathCurrent;
    kvtest::ScratchFolder folder;
    g_pathCurrent = folder.Path();
    UColor c;
    RPaletteBitmap cube("missing");
    cube.GetColor(0, &c);
    EXPECT_EQ(0xFF000000u, c.m_nColor);
    cube.GetColor(255, &c);
    EXPECT_EQ(0xFFFFFFFFu, c.m_nColor);
    cube.GetColor(0xE0, &c);
    EXPECT_EQ(0xFFFF0000u, c.m_nColor);

    // A 16-colour file: only its 16 colours turn from blue-green-red.
    folder.Write("Sixteen.BMP", Bitmap(4, 0, std::vector<uint32_t>(16, 0x00AABBCCu)));
    RPaletteBitmap sixteen("Sixteen");
    EXPECT_EQ(0xAA, sixteen.m_aEntries[15][0]); // red first
    EXPECT_EQ(0xCC, sixteen.m_aEntries[15][2]);
    EXPECT_EQ(0x30, sixteen.m_aEntries[16][0]); // past the colours the file defines: as read
    // A 24-bit file swaps nothing.
    folder.Write("Deep.BMP", Bitmap(24, 0, { 0x00AABBCCu }));
    RPaletteBitmap deep("Deep");
    EXPECT_EQ(0xCC, deep.m_aEntries[0][0]);
    // A count of colours past the table stops at its end.
    folder.Write("Lying.BMP", Bitmap(8, 100000, { 0x00AABBCCu }));
    RPaletteBitmap lying("Lying");
    EXPECT_EQ(0xAA, lying.m_aEntries[0][0]);

    UColor out[2] = { UColor(0x12345678u), UColor(0x12345678u) };
    lying.GetEntries(out, 10, 9);
    EXPECT_EQ(0x12345678u, out[0].m_nColor);
    const UColor red(255, 0, 0, 255);
    lying.SetEntries(&red, 3, 3);
    lying.GetEntries(out, 3, 3);
    EXPECT_EQ(0xFFFF0000u, out[0].m_nColor);
    g_pathCurrent = saved;
}

TEST(ChartView, ZoomScalesAndViewEdges)
{
    EXPECT_EQ(20.0f, SEnviroMgr::GetZoomScale(0));
    EXPECT_EQ(1.0f, SEnviroMgr::GetZoomScale(4));
    EXPECT_EQ(0.00097656f, SEnviroMgr::GetZoomScale(14));

    // 1200 pixels at level 4 are 10 degrees; centred at 175 E the view runs
    // from 170 E to 180 E, and an east bound of 178 moves the centre to 173 E.
    double lon = 175.0, lat = 45.0;
    int zoom = 4;
    SEnviroMgr::FitMapView(Rect(1200, 600), lon, lat, zoom, 60.0, 178.0, 30.0, 160.0);
    EXPECT_NEAR(173.0, lon, 1e-9);
    EXPECT_NEAR(45.0, lat, 1e-9);
    // Bounds narrower than the view: both corrections of that axis apply.
    lon = 175.0;
    SEnviroMgr::FitMapView(Rect(1200, 600), lon, lat, zoom, 60.0, 178.0, 30.0, 172.0);
    EXPECT_NEAR(175.0, lon, 1e-9);
    zoom = 1;
    SEnviroMgr::FitMapView(Rect(100, 100), lon, lat, zoom, 90.0, 180.0, -90.0, -180.0);
    EXPECT_EQ(2, zoom);
}

TEST_F(ChartMap, SegmentsCoverTheViewAtEachLevel)
{
    SEnviroMgr env(m_maps);
    SEnviroMap map(m_maps);
    struct Case
    {
        int zoom;
        double west, east, south, north;
        int columns, rows;
        const char* palette;
        float segment;
    };
    const Case cases[] = {
        { 4, 10.5, 14.5, 40.3, 44.3, 4, 3, "MapPalGS", 2.0f },
        { 4, 10.5, 14.0, 40.3, 44.3, 3, 3, "MapPalGS", 2.0f },
        { 3, -20.0, -5.0, 45.0, 55.0, 4, 3, "MapPalG2", 5.0f },
    };
    for (const Case& c : cases) {
        // A rectangle and centre that give exactly those edges.
        const double perPixel = SEnviroMgr::GetZoomScale(c.zoom) / 120.0;
        const int w = (int)std::lround((c.east - c.west) / perPixel);
        const int h = (int)std::lround((c.north - c.south) / perPixel);
        int zoom = c.zoom;
        double north, west, south, east;
        map.Update(&env, Rect(w, h), (c.west + c.east) / 2, (c.north + c.south) / 2, zoom, north, west, south,
            east, 1.0);
        EXPECT_EQ(c.columns, map.m_nColumnsUsed) << c.west << " " << c.east;
        EXPECT_EQ(c.rows, map.m_nRowsUsed) << c.south << " " << c.north;
        EXPECT_STREQ(c.palette, map.m_szPaletteName);
        EXPECT_EQ(c.segment, map.m_fSegmentSize);
        EXPECT_NE(nullptr, map.m_aSegments[0][0].pTexture);
    }
    // A request below level 2 is answered at level 2.
    int zoom = 1;
    double n, w, s, e;
    map.Update(&env, Rect(100, 100), -10.0, 50.0, zoom, n, w, s, e, 1.0);
    EXPECT_EQ(2, zoom);
}

TEST_F(ChartMap, TilesAreColouredAndTheLandOutlined)
{
    SEnviroMgr env(m_maps);
    SEnviroMap map(m_maps);
    // Cornwall and the Scillies at level 4: the cell 52-50 N, 6-4 W.
    int zoom = 4;
    double n, w, s, e;
    map.Update(&env, Rect(240, 240), -5.0, 51.0, zoom, n, w, s, e, 1.0);
    // Row 0 starts at the view's south edge, 50 N, which is the north edge of
    // the tile below; row 1 is the Cornish one.
    ASSERT_EQ(2, map.m_nRowsUsed);
    EXPECT_DOUBLE_EQ(50.0, map.m_aSegments[0][0].dNorth);
    const SEnviroMapSegment& seg = map.m_aSegments[0][1];
    EXPECT_DOUBLE_EQ(-6.0, seg.dWest);
    EXPECT_DOUBLE_EQ(52.0, seg.dNorth);
    ASSERT_NE(nullptr, seg.pTexture);
    // The texture holds the tile plus a border of one pixel: pixel 240 of a
    // row repeats pixel 239.
    const uint8_t* px = seg.pTexture->Lock();
    const int bpp = seg.pTexture->GetBitDepth() / 8;
    EXPECT_EQ(0, std::memcmp(px + 240 * bpp, px + 239 * bpp, bpp));
    seg.pTexture->Unlock();
    // The land of the cell came from the coastline file, in the land colour.
    const SEnviroLandMesh& mesh = map.m_aMeshes[0][1];
    EXPECT_GT(mesh.nIndexCount, 0);
    EXPECT_EQ(0, mesh.nIndexCount % 3);
    ASSERT_NE(nullptr, mesh.pVertices);
    // Below level 4 the land meshes are dropped.
    zoom = 3;
    map.Update(&env, Rect(240, 240), -5.0, 51.0, zoom, n, w, s, e, 1.0);
    EXPECT_EQ(nullptr, map.m_aMeshes[0][1].pVertices);
    map.ReleaseTextures();
    EXPECT_EQ(nullptr, map.m_aSegments[0][0].pTexture);
    EXPECT_EQ(nullptr, map.m_pPaletteTable);
}

TEST_F(ChartMap, BrokenCoastlineFilesLeaveTheSeaWithoutLand)
{
    kvtest::ScratchFolder maps;
    // An index entry that points past the file, and one whose triangles name
    // vertices the cell does not have.
    std::vector<uint8_t> file(20 * 25 * 8, 0);
    auto entry = [&](int cell, uint32_t offset, uint16_t vertices, uint16_t triangles) {
        uint8_t* e = &file[(size_t)cell * 8];
        for (int i = 0; i < 4; ++i)
            e[i] = (uint8_t)(offset >> (8 * i));
        e[4] = (uint8_t)vertices, e[5] = (uint8_t)(vertices >> 8);
        e[6] = (uint8_t)triangles, e[7] = (uint8_t)(triangles >> 8);
    };
    entry(7 + 19 * 20, 999999, 4, 2);
    const uint32_t at = (uint32_t)file.size();
    entry(7 + 20 * 20, at, 3, 1);
    for (uint16_t v : { 0, 0, 100, 0, 0, 100, 0, 1, 7 }) {
        file.push_back((uint8_t)v);
        file.push_back((uint8_t)(v >> 8));
    }
    maps.Write("W020N90i.dat", file);
    SEnviroMgr env(maps.Path());
    SEnviroMap map(maps.Path());
    int zoom = 4;
    double n, w, s, e;
    map.Update(&env, Rect(240, 480), -5.0, 50.0, zoom, n, w, s, e, 1.0);
    for (int j = 0; j < map.m_nRowsUsed; ++j)
        for (int i = 0; i < map.m_nColumnsUsed; ++i)
            EXPECT_EQ(0, map.m_aMeshes[i][j].nIndexCount) << i << " " << j;
}

TEST_F(ChartMap, PolarSeaIsWhiteAndTheDateLineIsSeamless)
{
    SEnviroMgr env(m_maps);
    SEnviroMap map(m_maps);
    int zoom = 4;
    double n, w, s, e;
    // No tiles up there: blank tiles, whose water is ice, drawn white.
    map.Update(&env, Rect(240, 240), 10.0, 83.0, zoom, n, w, s, e, 1.0);
    const SEnviroMapSegment& ice = map.m_aSegments[0][map.m_nRowsUsed - 1];
    ASSERT_NE(nullptr, ice.pTexture);
    EXPECT_GE(ice.dNorth, 80.0);
    const uint8_t* px = ice.pTexture->Lock();
    EXPECT_EQ(0xFF, px[0]);
    EXPECT_EQ(0xFF, px[1]);
    EXPECT_EQ(0xFF, px[2]);
    ice.pTexture->Unlock();

    // Across 180 degrees the segments run on: 178 E, then 180 (not -180).
    map.Update(&env, Rect(480, 240), 180.0, 40.0, zoom, n, w, s, e, 1.0);
    ASSERT_GE(map.m_nColumnsUsed, 2);
    EXPECT_DOUBLE_EQ(178.0, map.m_aSegments[0][0].dWest);
    EXPECT_DOUBLE_EQ(180.0, map.m_aSegments[1][0].dWest);
}
