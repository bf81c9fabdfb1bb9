#pragma once

#include <cstdint>
#include <vector>

#include "engine/RVector3.h"
#include "scene/RObject.h"
#include "world/SEnviroMgr.h"
#include "world/SGeoPosition.h"

class BVertexList;
class RMaterialLibrary;

// Tiles per side of the land square, and the sizes that follow from it.
constexpr int32_t LAND_TILES = 32;
constexpr int32_t LAND_VERTICES = LAND_TILES * 65 + 33;
constexpr int32_t LAND_MAX_INDICES = 12 * LAND_TILES * LAND_TILES;
constexpr int32_t LAND_CLASSES = 4;
// One tile: 1/120 degree (kept as the single-precision value).
constexpr double LAND_CELL = static_cast<double>(0.0083333338f);

// Tile flags.
constexpr uint32_t LAND_TILE_ABOVE = 0x1;
constexpr uint32_t LAND_TILE_BELOW = 0x2;
constexpr uint32_t LAND_TILE_STRADDLES = 0x4;

// One tile of the land square: a fan of four triangles round its centre.
class RLandTile
{
public:
    virtual ~RLandTile() = default;

    uint32_t m_uFlags = 0;
    int32_t m_nClass = 0;
    float m_aTexRect[4] = {};
    float m_fMinX = 0, m_fMinZ = 0, m_fMaxX = 0, m_fMaxZ = 0;
    float m_fCentreX = 0, m_fCentreZ = 0;
    float m_fCentreU = 0, m_fCentreV = 0;
    float m_fCentreHeight = 0;
    float m_afCorner[4] = {}; // a, b, c, d
    RVector3 m_avFace[4]; // on edges a-b, b-d, c-d, a-c
    RVector3 m_avNormal[5]; // centre, a, b, c, d
    float m_fDistanceSquared = 0;
    int32_t m_nRow = 0, m_nColumn = 0;
};

// The land and the sea floor round the camera: 32 x 32 tiles of 1/120
// degree, rebuilt when the camera enters another tile. Land tiles draw with
// the material of their terrain class, sunken tiles with the sea floor, and
// tiles crossing the waterline last, farthest first, without depth writes.
// What it draws is also what the world touches (its height source).
class RLandTerrain : public RRenderable, public SLandHeightSource
{
public:
    RLandTerrain(RMaterialLibrary* library, int32_t firstLand, int32_t seaFloor, const RVector3& origin);
    ~RLandTerrain() override;

    void Draw(RCamera* camera, RDeferredList* list) override;
    void Update(float dt) override;
    bool IsObject() override;
    virtual void SelectLights();

    void SetCentre(const RVector3& position);
    bool GetHeight(float* height, RVector3* normal, double longitude, double latitude);
    bool GetHeight(float& height, RVector3& normal, double longitude, double latitude) override
    {
        return GetHeight(&height, &normal, longitude, latitude);
    }
    void UpdateOrigin();

    RLandTile* GetTile(int32_t row, int32_t column) const
    {
        return (row >= 0 && row < LAND_TILES && column >= 0 && column < LAND_TILES) ? m_apTiles[row][column]
                                                                                    : nullptr;
    }

    SGeoPosition m_Centre;
    RVector3 m_avCells[34][34];
    RVector3 m_avCorners[35][35];
    RLandTile* m_apTiles[LAND_TILES][LAND_TILES] = {};
    std::vector<RLandTile*> m_aStraddling;
    RMaterialLibrary* m_pLibrary;
    BVertexList* m_pVertexList = nullptr;
    int32_t m_nMaxIndices = LAND_MAX_INDICES;
    uint16_t* m_aAboveIndices[LAND_CLASSES] = {};
    int32_t m_aAboveCnt[LAND_CLASSES] = {};
    int32_t m_aAboveMax[LAND_CLASSES] = {};
    int32_t m_nFirstLand;
    uint16_t* m_aBelowIndices = nullptr;
    int32_t m_nBelowCnt = 0;
    int32_t m_nSeaFloor;
    double m_dLastLongitude;
    double m_dLastLatitude;
    bool m_bBelowPass = false;

private:
    void Rebuild();
    void DrawStraddling(const RVector3& eye);
};
