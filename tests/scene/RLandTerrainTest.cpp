// The land square round the camera on level ground: its layout, the cell it
// follows, the heights it answers and what a frame draws.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/RLandTerrain.h"
#include "support/SceneFixture.h"
#include "support/TestWorld.h"

namespace {

// Builds a terrain over a flat test world and reads back what it made: vertex positions, tiles,
// the stored cell and the device calls of a frame. The constructor lays the square out round a
// point, SetCentre shifts it once the point enters another cell, and GetHeight and Draw work on
// the result. The fixture sets up a world with a fixed origin and a material library first, since
// a terrain is built on both.
class LandTerrain : public kvtest::SceneFixture
{
protected:
    LandTerrain()
    {
        ResetSideInfo();
        m_pWorld = new TestWorld();
        m_pWorld->SetOrigin(10.0, 54.0);
        m_spLib = new RMaterialLibrary(8);
        m_nLand = m_spLib->AddMaterial("Land", nullptr, 3, nullptr, 0);
        // Added straight after Land, so their indices follow m_nLand. A terrain is told only that
        // index and the sea floor's.
        for (const char* name : { "Land1", "Land2", "Land3" })
            m_spLib->AddMaterial(name, nullptr, 3, nullptr, 0);
        m_nFloor = m_spLib->AddMaterial("SeaFloor", nullptr, 3, nullptr, 0);
    }
    ~LandTerrain() override
    {
        // Released by hand, because the member's own destructor would run only after this body,
        // when the world is already gone.
        m_spLib.Release();
        delete m_pWorld;
    }

    static std::vector<RVector3> Positions(RLandTerrain& land)
    {
        std::vector<RVector3> out;
        // The copies are taken under a single lock, which lets a test hold the positions from
        // before a move against those after it.
        land.m_pVertexList->Lock();
        for (int32_t i = 0; i < land.m_pVertexList->m_nCount; ++i) {
            RVector3 p;
            land.m_pVertexList->GetVertex(i, &p);
            out.push_back(p);
        }
        land.m_pVertexList->Unlock();
        return out;
    }

    TPtr<RMaterialLibrary> m_spLib;
    int32_t m_nLand = 0, m_nFloor = 0;
    TestWorld* m_pWorld = nullptr;
};

TEST_F(LandTerrain, LevelGroundIsOneSquareOfLandTilesWithCentresBetweenTheirCorners)
{
    RLandTerrain land(m_spLib.Get(), m_nLand, m_nFloor, RVector3(0.0f, 0.0f, 0.0f));
    ASSERT_EQ(land.m_pVertexList->m_nCount, LAND_VERTICES);
    EXPECT_EQ(land.m_aAboveCnt[0], LAND_MAX_INDICES);
    EXPECT_EQ(land.m_nBelowCnt, 0);
    EXPECT_TRUE(land.m_aStraddling.empty());
    const std::vector<RVector3> p = Positions(land);
    // Tile (r, c): centre k = 65 r + 33 + c, corners k - 33, k - 32, k + 32, k + 33.
    const struct
    {
        int r, c;
    } tiles[] = { { 0, 0 }, { 0, 31 }, { 17, 5 }, { 31, 31 } };
    for (const auto& t : tiles) {
        const RLandTile* tile = land.GetTile(t.r, t.c);
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->m_uFlags, LAND_TILE_ABOVE); // height 0 counts as land
        EXPECT_FLOAT_EQ(tile->m_aTexRect[0], static_cast<float>(t.c));
        EXPECT_FLOAT_EQ(tile->m_aTexRect[1], static_cast<float>(t.r));
        // A row of 33 corners and a row of 32 centres make 65 vertices. Tile (17, 5) has k = 1105
        // + 33 + 5 = 1143, with corners 1110, 1111, 1175 and 1176.
        const int k = 65 * t.r + 33 + t.c;
        EXPECT_NEAR(p[k].x, tile->m_fCentreX, 0.01f);
        EXPECT_NEAR(p[k].z, tile->m_fCentreZ, 0.01f);
        EXPECT_NEAR(p[k - 33].x, tile->m_fMinX, 0.01f);
        EXPECT_NEAR(p[k - 33].z, tile->m_fMinZ, 0.01f);
        EXPECT_NEAR(p[k + 33].x, tile->m_fMaxX, 0.01f);
        EXPECT_NEAR(p[k + 33].z, tile->m_fMaxZ, 0.01f);
        EXPECT_LT(p[k - 33].x, p[k - 32].x);
        EXPECT_LT(p[k - 33].z, p[k + 32].z);
        // Edge corners lean no way on level ground: all normals point up.
        for (const RVector3& n : tile->m_avNormal) {
            EXPECT_NEAR(n.x, 0.0f, 1e-5f);
            EXPECT_NEAR(n.y, 1.0f, 1e-5f);
        }
    }
    // One past the last row and a negative column both give null, not the nearest tile.
    EXPECT_EQ(land.GetTile(32, 0), nullptr);
    EXPECT_EQ(land.GetTile(0, -1), nullptr);
}

TEST_F(LandTerrain, TheSquareFollowsTheCameraCellByCell)
{
    RLandTerrain land(m_spLib.Get(), m_nLand, m_nFloor, RVector3(0.0f, 0.0f, 0.0f));
    const double lon = land.m_dLastLongitude, lat = land.m_dLastLatitude;
    const std::vector<RVector3> before = Positions(land);
    const float cellX = land.GetTile(0, 1)->m_fCentreX - land.GetTile(0, 0)->m_fCentreX;
    ASSERT_GT(cellX, 100.0f);
    // A step within the cell changes nothing.
    land.SetCentre(RVector3(cellX * 0.25f, 0.0f, 0.0f));
    EXPECT_EQ(land.m_dLastLongitude, lon);
    EXPECT_EQ(Positions(land)[100].x, before[100].x);
    // A cell east: the square moves on by one tile, texture rectangles stay.
    land.SetCentre(RVector3(cellX * 1.25f + (land.GetTile(16, 16)->m_fMinX), 0.0f, 0.0f));
    // The point above is the west edge of tile (16, 16) plus 1.25 cells, a quarter of the way into
    // the next cell. The stored longitude must move by one whole cell and not by the distance
    // travelled.
    EXPECT_NEAR(land.m_dLastLongitude - lon, LAND_CELL, 1e-9);
    EXPECT_EQ(land.m_dLastLatitude, lat);
    const std::vector<RVector3> after = Positions(land);
    // A vertex index keeps its place within the square, so the same index is found one tile width
    // further east.
    EXPECT_NEAR(after[100].x - before[100].x, cellX, 0.5f);
    EXPECT_FLOAT_EQ(land.GetTile(3, 4)->m_aTexRect[0], 4.0f);
}

TEST_F(LandTerrain, HeightsAreAnsweredInsideTheSquareOnly)
{
    RLandTerrain land(m_spLib.Get(), m_nLand, m_nFloor, RVector3(0.0f, 0.0f, 0.0f));
    // The stored longitude and latitude belong to the low edges of tile (16, 16), so the square's
    // corner lies sixteen cells back on both axes.
    const double lon0 = land.m_dLastLongitude - 16 * LAND_CELL, lat0 = land.m_dLastLatitude - 16 * LAND_CELL;
    const struct
    {
        double dlon, dlat; // in cells from the square's corner
        bool inside;
    } cases[] = {
        { 0.5, 0.5, true },
        { 16.5, 16.5, true },
        { 0.0, 0.0, true },
        { 31.99, 31.99, true },
        { 32.0, 5.0, false },
        { 5.0, 32.0, false },
        { -0.01, 5.0, false },
        { 5.0, -1.0, false },
    };
    // The square includes its low edges and excludes its high ones: 0 is inside, 31.99 is inside
    // and 32 is not.
    for (const auto& c : cases) {
        // A height that level ground cannot give, so an answer that was not written shows up.
        // Height and normal are checked only where GetHeight returns true.
        float h = -99.0f;
        RVector3 n;
        EXPECT_EQ(land.GetHeight(&h, &n, lon0 + c.dlon * LAND_CELL, lat0 + c.dlat * LAND_CELL), c.inside)
            << c.dlon << "," << c.dlat;
        if (c.inside) {
            EXPECT_NEAR(h, 0.0f, 1e-3f);
            EXPECT_NEAR(n.y, 1.0f, 1e-5f);
        }
    }
}

TEST_F(LandTerrain, AFrameAboveTheSeaDrawsTheLandClassesWithTheWaterlineClip)
{
    RLandTerrain land(m_spLib.Get(), m_nLand, m_nFloor, RVector3(0.0f, 0.0f, 0.0f));
    RCamera camera;
    camera.SetPosition(RVector3(0.0f, 30.0f, 0.0f));
    // Drops the calls made while the terrain was built, leaving those of the one frame.
    Device().ClearCalls();
    land.Draw(&camera, nullptr);
    // DrawIndexed matches the longer name DrawIndexedTriangles. The clip plane call after the draw
    // closes what the first one opened, and the single draw shows that land classes without tiles
    // send nothing.
    EXPECT_EQ(Calls({ "ApplyMaterial", "DrawIndexed", "ClipPlaneEnable" }),
        std::vector<std::string>(
            { "ClipPlaneEnable", "ApplyMaterial", "DrawIndexedTriangles", "ClipPlaneEnable" }));
    for (const auto& c : Device().GetCalls())
        if (c.op == "DrawIndexedTriangles") {
            EXPECT_EQ(c.i[1], LAND_MAX_INDICES);
        }
}

} // namespace
