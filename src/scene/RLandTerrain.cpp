// The land and sea floor round the camera, from the world's elevation data.
#include "scene/RLandTerrain.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "engine/PLog.h"
#include "engine/RMatrix3.h"
#include "render/BEngine.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RMaterialLibrary.h"
#include "world/SWorld.h"

namespace {

RVector3 Local(double longitude, double latitude, double height)
{
    // Goes through SGeoPosition, so the result is relative to the local origin in force at the
    // time of the call. UpdateOrigin has to shift stored results when that origin moves.
    SGeoPosition g;
    g.Set(longitude, latitude, height);
    RVector3 out;
    g.GetLocal(out);
    return out;
}

RVector3 Unit(const RVector3& v)
{
    // A vector of no length cannot be scaled to one, so a collapsed triangle gets straight up as
    // its normal.
    const float len = v.Length();
    return len > 0.0f ? v * (1.0f / len) : RVector3(0.0f, 1.0f, 0.0f);
}

// The upward unit normal of the triangle (p, q, r) wound as the fans are.
RVector3 FaceNormal(const RVector3& p, const RVector3& q, const RVector3& r)
{
    // The cross product of two edges. Its sign depends on the winding, so a result pointing down
    // is turned over and GetHeight can rely on n.y not being negative.
    const RVector3 e1 = q - p, e2 = r - p;
    RVector3 n(e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x);
    if (n.y < 0.0f)
        n = n * -1.0f;
    return Unit(n);
}

double FloorToCell(double degrees)
{
    // Rounds towards lower degrees on both sides of zero: 0.02 is 2.4 cells and gives cell 2,
    // about 0.01667, while -0.001 gives cell -1, about -0.00833.
    return std::floor(degrees / LAND_CELL) * LAND_CELL;
}

} // namespace

RLandTerrain::RLandTerrain(
    RMaterialLibrary* library, int32_t firstLand, int32_t seaFloor, const RVector3& origin)
    : m_pLibrary(library)
    , m_nFirstLand(firstLand)
    , m_nSeaFloor(seaFloor)
    , m_dLastLongitude(std::numeric_limits<double>::infinity())
    , m_dLastLatitude(std::numeric_limits<double>::infinity())
{
    m_aStraddling.reserve(16);
    for (auto& row : m_apTiles)
        for (RLandTile*& t : row)
            t = new RLandTile;
    // Without an engine there is no vertex list. Rebuild then still fills the tiles, which is what
    // GetHeight reads, and stops before the drawing data.
    if (g_pEngine)
        m_pVertexList = g_pEngine->CreateVertexList(VERTEX_NORMAL, 1, LAND_VERTICES);
    // Sized for the case that each of the 1024 tiles lies below the sea: 12 * 32 * 32 = 12288
    // indices.
    m_aBelowIndices = new (std::nothrow) uint16_t[LAND_MAX_INDICES];
    if (m_aBelowIndices == nullptr)
        FatalError(-1, "(m_aBelowIndices==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // Has to come last, as it runs Rebuild, which writes to the tiles, the vertex list and the
    // index list made above. The infinite last position equals no real cell, so this first call
    // does not return early.
    SetCentre(origin);
}

RLandTerrain::~RLandTerrain()
{
    for (auto& row : m_apTiles)
        for (RLandTile*& t : row) {
            delete t;
            t = nullptr;
        }
    for (uint16_t*& list : m_aAboveIndices) {
        delete[] list;
        list = nullptr;
    }
    delete[] m_aBelowIndices;
    delete m_pVertexList;
}

void RLandTerrain::Update(float) { }

bool RLandTerrain::IsObject()
{
    return false;
}

void RLandTerrain::SelectLights()
{
    // Depends on m_bBelowPass, so Draw sets that flag before each call.
    if (g_pREnviroMgr)
        g_pREnviroMgr->SelectLightSet(m_bBelowPass ? 2 : 1);
}

void RLandTerrain::SetCentre(const RVector3& position)
{
    SGeoPosition at;
    at.SetLocal(position.x, position.y, position.z);
    const double lonC = FloorToCell(at.GetLongitude()), latC = FloorToCell(at.GetLatitude());
    // Both sides come from FloorToCell, so equal cells compare exactly equal. Moves inside one
    // tile cost no rebuild.
    if (lonC == m_dLastLongitude && latC == m_dLastLatitude)
        return;
    m_Centre = at;
    m_dLastLongitude = lonC;
    m_dLastLatitude = latC;
    Rebuild();
}

void RLandTerrain::Rebuild()
{
    // The square starts 16 cells before the cell of the centre, which makes that cell row 16,
    // column 16 of the 32.
    const double lon0 = m_dLastLongitude - 16 * LAND_CELL, lat0 = m_dLastLatitude - 16 * LAND_CELL;
    // Samples lie at cell centres and reach one cell beyond the square on each side: index 0 is
    // half a cell before lon0, index 1 is the centre of tile 0, and index 33 lies past tile 31.
    // The outer ring gives the border corners their four neighbours.
    for (int r = 0; r < 34; ++r)
        for (int c = 0; c < 34; ++c) {
            const double lon = lon0 - 0.5 * LAND_CELL + c * LAND_CELL,
                         lat = lat0 - 0.5 * LAND_CELL + r * LAND_CELL;
            const float h = g_pEnviroMgr ? g_pEnviroMgr->GetElevation(lon, lat, nullptr) : 0.0f;
            // A height that is not finite would spread through corners and normals to the
            // neighbouring tiles, so it becomes sea level.
            m_avCells[r][c] = Local(lon, lat, std::isfinite(h) ? h : 0.0f);
        }
    for (int r = 0; r <= 32; ++r)
        for (int c = 0; c <= 32; ++c) {
            // A corner takes the mean of the four cells that meet there, so neighbouring tiles
            // share its height and leave no gap. Heights 4, 8, 0 and -4 give 2.
            const float h = (m_avCells[r][c].y + m_avCells[r][c + 1].y + m_avCells[r + 1][c].y
                                + m_avCells[r + 1][c + 1].y)
                * 0.25f;
            // Stored one place further on in both directions, so corner (0, 0) of the square is
            // m_avCorners[1][1]. The reads below add the same offset.
            m_avCorners[r + 1][c + 1] = Local(lon0 + c * LAND_CELL, lat0 + r * LAND_CELL, h);
        }

    int32_t perClass[LAND_CLASSES] = {};
    for (int r = 0; r < LAND_TILES; ++r)
        for (int c = 0; c < LAND_TILES; ++c) {
            RLandTile& t = *m_apTiles[r][c];
            // Corner names used throughout: a is (row, column), b the next column, cc the next
            // row, d both.
            const RVector3 &a = m_avCorners[r + 1][c + 1], &b = m_avCorners[r + 1][c + 2];
            const RVector3 &cc = m_avCorners[r + 2][c + 1], &d = m_avCorners[r + 2][c + 2];
            const RVector3& centre = m_avCells[r + 1][c + 1];
            // Texture coordinates count tiles, so the edge of one tile and the start of the next
            // have the same value and can share a vertex.
            t.m_aTexRect[0] = static_cast<float>(c);
            t.m_aTexRect[1] = static_cast<float>(r);
            t.m_aTexRect[2] = static_cast<float>(c + 1);
            t.m_aTexRect[3] = static_cast<float>(r + 1);
            t.m_fMinX = a.x;
            t.m_fMinZ = a.z;
            t.m_fMaxX = d.x;
            t.m_fMaxZ = d.z;
            t.m_fCentreX = centre.x;
            t.m_fCentreZ = centre.z;
            t.m_fCentreU = c + 0.5f;
            t.m_fCentreV = r + 0.5f;
            t.m_fCentreHeight = centre.y;
            t.m_afCorner[0] = a.y;
            t.m_afCorner[1] = b.y;
            t.m_afCorner[2] = cc.y;
            t.m_afCorner[3] = d.y;
            t.m_nRow = r;
            t.m_nColumn = c;
            t.m_uFlags = 0;
            // Height 0 counts as above. A tile with its centre at 3 and one corner at -1 gets both
            // flags and so straddles the waterline.
            for (float h : { centre.y, a.y, b.y, cc.y, d.y })
                t.m_uFlags |= h >= 0.0f ? LAND_TILE_ABOVE : LAND_TILE_BELOW;
            if ((t.m_uFlags & LAND_TILE_ABOVE) && (t.m_uFlags & LAND_TILE_BELOW))
                t.m_uFlags |= LAND_TILE_STRADDLES;
            // Face order is a-b, b-d, c-d, a-c. The fan indices below, the touching table and the
            // face choice in GetHeight depend on it.
            t.m_avFace[0] = FaceNormal(centre, b, a);
            t.m_avFace[1] = FaceNormal(centre, d, b);
            t.m_avFace[2] = FaceNormal(centre, cc, d);
            t.m_avFace[3] = FaceNormal(centre, a, cc);
            int cls = g_pEnviroMgr
                ? g_pEnviroMgr->GetTerrainClass(lon0 + (c + 0.5) * LAND_CELL, lat0 + (r + 0.5) * LAND_CELL)
                : 0;
            if (cls >= LAND_CLASSES) {
                // Broken land-cover data: the tile keeps the first class.
                LogPrintf("Land: terrain class %d out of range at tile %d,%d\n", cls, r, c);
                cls = 0;
            }
            t.m_nClass = cls;
            // Counts tiles of the class whether they are above, below or straddling, so the list
            // sized from it may be larger than needed.
            ++perClass[cls];
        }
    for (int i = 0; i < LAND_CLASSES; ++i) {
        delete[] m_aAboveIndices[i];
        m_aAboveIndices[i] = nullptr;
        m_aAboveMax[i] = 0;
        if (perClass[i] > 0) {
            // Four triangles of three indices per tile: 100 tiles of a class make room for 1200.
            m_aAboveMax[i] = 12 * perClass[i];
            m_aAboveIndices[i] = new (std::nothrow) uint16_t[static_cast<size_t>(m_aAboveMax[i])];
            if (m_aAboveIndices[i] == nullptr)
                FatalError(-1, "(m_aAboveIndices[i]==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        }
    }

    // Vertex normals: the centre averages its faces; a corner averages the
    // two faces of each of the four tiles meeting there that touch it, a
    // missing tile counting as straight up.
    // Faces touching each corner: a {0, 3}, b {0, 1}, c {2, 3}, d {1, 2}.
    static const int touching[4][2] = { { 0, 3 }, { 0, 1 }, { 2, 3 }, { 1, 2 } };
    for (int r = 0; r < LAND_TILES; ++r)
        for (int c = 0; c < LAND_TILES; ++c) {
            RLandTile& t = *m_apTiles[r][c];
            // This has to wait for a loop of its own, since the corner normals read the faces of
            // neighbouring tiles, which must be finished first.
            t.m_avNormal[0] = (t.m_avFace[0] + t.m_avFace[1] + t.m_avFace[2] + t.m_avFace[3]) * 0.25f;
            for (int k = 0; k < 4; ++k) {
                // Bit 1 of k is the row step and bit 0 the column step, so k = 2 is corner c.
                const int kr = (k & 2) ? 1 : 0,
                          kc = (k & 1) ? 1 : 0; // corner offset: a (0,0) b (0,1) c (1,0) d (1,1)
                RVector3 sum;
                // The four tiles round the corner and which of their corners it is.
                for (int dr = -1; dr <= 0; ++dr)
                    for (int dc = -1; dc <= 0; ++dc) {
                        // For corner d (k = 3) of tile (5, 5), dr = dc = -1 gives tile (5, 5)
                        // itself and corner 3, while dr = dc = 0 gives tile (6, 6) and corner 0,
                        // its a. Each tile round a corner thus arrives at the same sum.
                        const int tr = r + kr + dr, tc = c + kc + dc;
                        const RLandTile* n = GetTile(tr, tc);
                        const int corner = ((-dr) << 1) | (-dc);
                        if (n)
                            sum = sum + n->m_avFace[touching[corner][0]] + n->m_avFace[touching[corner][1]];
                        else
                            sum = sum + RVector3(0.0f, 2.0f, 0.0f);
                    }
                // Four tiles give two unit normals each, and a missing one adds (0, 2, 0) in their
                // place, so the divisor is 8 at the border too. The mean is not brought back to
                // unit length.
                t.m_avNormal[1 + k] = sum * 0.125f;
            }
        }

    if (!m_pVertexList)
        return;
    BVertexList* v = m_pVertexList;
    // The vertices are written afresh from index 0, as the index arithmetic below expects.
    v->m_nCount = 0;
    v->Lock();
    // Each row adds 33 corners and then 32 centres, so row r starts at vertex 65 * r. Changing
    // this order breaks the fans here and in DrawStraddling.
    for (int r = 0; r < LAND_TILES; ++r) {
        const RLandTile* first = m_apTiles[r][0];
        // A row has one corner more than it has tiles: the first comes from corner a of tile 0,
        // the others from corner b of each tile.
        v->AddVertex(m_avCorners[r + 1][1], first->m_avNormal[1], first->m_aTexRect[0], first->m_aTexRect[1]);
        for (int c = 0; c < LAND_TILES; ++c) {
            const RLandTile* t = m_apTiles[r][c];
            v->AddVertex(m_avCorners[r + 1][c + 2], t->m_avNormal[2], t->m_aTexRect[2], t->m_aTexRect[1]);
        }
        for (int c = 0; c < LAND_TILES; ++c) {
            const RLandTile* t = m_apTiles[r][c];
            v->AddVertex(RVector3(t->m_fCentreX, t->m_fCentreHeight, t->m_fCentreZ), t->m_avNormal[0],
                t->m_fCentreU, t->m_fCentreV);
        }
    }
    {
        // The far edge has no tile row of its own, so it takes corners c and d of the last row.
        // That brings the total to 32 * 65 + 33 = 2113 vertices, which is LAND_VERTICES.
        const int r = LAND_TILES - 1;
        const RLandTile* first = m_apTiles[r][0];
        v->AddVertex(m_avCorners[r + 2][1], first->m_avNormal[3], first->m_aTexRect[0], first->m_aTexRect[3]);
        for (int c = 0; c < LAND_TILES; ++c) {
            const RLandTile* t = m_apTiles[r][c];
            v->AddVertex(m_avCorners[r + 2][c + 2], t->m_avNormal[4], t->m_aTexRect[2], t->m_aTexRect[3]);
        }
    }

    m_nBelowCnt = 0;
    std::fill(std::begin(m_aAboveCnt), std::end(m_aAboveCnt), 0);
    m_aStraddling.clear();
    for (int r = 0; r < LAND_TILES; ++r) {
        for (int c = 0; c < LAND_TILES; ++c) {
            RLandTile* t = m_apTiles[r][c];
            if (t->m_uFlags & LAND_TILE_STRADDLES) {
                // Left out of both index lists, because DrawStraddling orders these tiles anew by
                // distance.
                m_aStraddling.push_back(t);
                continue;
            }
            // The centre vertex of the tile. Its corners are a = k - 33, b = k - 32, c = k + 32
            // and d = k + 33: for row 1, column 2, k is 100 and the corners are 67, 68, 132 and
            // 133.
            const int k = 65 * r + 33 + c;
            const uint16_t fan[12] = { uint16_t(k), uint16_t(k - 32), uint16_t(k - 33), uint16_t(k),
                uint16_t(k + 33), uint16_t(k - 32), uint16_t(k), uint16_t(k + 32), uint16_t(k + 33),
                uint16_t(k), uint16_t(k - 33), uint16_t(k + 32) };
            // Straddling tiles are gone by now, so exactly one of the two flags is set.
            if (t->m_uFlags & LAND_TILE_BELOW) {
                std::copy(fan, fan + 12, m_aBelowIndices + m_nBelowCnt);
                m_nBelowCnt += 12;
            } else if ((t->m_uFlags & LAND_TILE_ABOVE) && m_aAboveIndices[t->m_nClass]) {
                std::copy(fan, fan + 12, m_aAboveIndices[t->m_nClass] + m_aAboveCnt[t->m_nClass]);
                m_aAboveCnt[t->m_nClass] += 12;
            }
        }
        for (int i = 0; i < LAND_CLASSES; ++i)
            if (m_aAboveCnt[i] > m_aAboveMax[i])
                FatalError(-1, "m_aAboveCnt[i] > m_aAboveMax[i]", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
        if (m_nBelowCnt > m_nMaxIndices)
            FatalError(-1, "m_nBelowCnt > m_nMaxIndices", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    v->Unlock();
}

bool RLandTerrain::GetHeight(float* height, RVector3* normal, double longitude, double latitude)
{
    const double dlon = longitude - (m_dLastLongitude - 16 * LAND_CELL);
    const double dlat = latitude - (m_dLastLatitude - 16 * LAND_CELL);
    if (!g_pWorld)
        return false;
    // Written as a negated test so that a NaN position, which fails each comparison, is turned
    // away as well.
    if (!(dlon >= 0.0 && dlon < LAND_TILES * LAND_CELL && dlat >= 0.0 && dlat < LAND_TILES * LAND_CELL))
        return false;
    const RLandTile* t = GetTile(static_cast<int32_t>(std::floor(dlat / LAND_CELL)),
        static_cast<int32_t>(std::floor(dlon / LAND_CELL)));
    if (!t)
        return false;
    // Offsets from the tile centre in local units. They match the stored centre because
    // UpdateOrigin moves it along with the origin.
    const float dx = static_cast<float>(SGeoPosition::LongitudeToX(longitude)) - t->m_fCentreX;
    const float dz = static_cast<float>(SGeoPosition::LatitudeToZ(latitude)) - t->m_fCentreZ;
    int face;
    // The two diagonals through the centre split the tile into its four faces. With dx = 1, dz = 2
    // the point is in face 2, on edge c-d; with dx = 3, dz = -2 it is in face 1, on edge b-d.
    if (dz > 0.0f)
        face = dx < -dz ? 3 : (dx <= dz ? 2 : 1);
    else
        face = dx < dz ? 3 : (dx <= -dz ? 0 : 1);
    const RVector3& n = t->m_avFace[face];
    // This is the flat normal of the face, not the averaged vertex normals used for drawing.
    // Either output may be null.
    if (normal)
        *normal = n;
    // Solves the plane of the face through the centre for y. With centre height 10, normal (0,
    // 0.8, 0.6) and dz = 4 the result is 10 - 2.4 / 0.8 = 7. An upright face has no such solution
    // and gives the centre height.
    if (height)
        *height = n.y != 0.0f ? t->m_fCentreHeight - (dx * n.x + dz * n.z) / n.y : t->m_fCentreHeight;
    return true;
}

void RLandTerrain::UpdateOrigin()
{
    RVector3 before, after;
    // Must be read before UpdateLocal: the difference between the two local positions of the same
    // place is the shift for everything stored.
    m_Centre.GetLocal(before);
    m_Centre.UpdateLocal();
    m_Centre.GetLocal(after);
    const float dx = after.x - before.x, dz = after.z - before.z;
    m_dLastLongitude = FloorToCell(m_Centre.GetLongitude());
    m_dLastLatitude = FloorToCell(m_Centre.GetLatitude());
    if (m_pVertexList) {
        m_pVertexList->Lock();
        // Shifting the vertices in place avoids a rebuild with its elevation lookups. Heights,
        // normals and texture coordinates do not change. The cell and corner arrays are not moved,
        // as Rebuild refills them before reading them.
        for (int32_t i = 0; i < m_pVertexList->m_nCount; ++i) {
            RVector3 p, n;
            float u, w;
            m_pVertexList->GetVertex(i, &p, &n, &u, &w);
            p.x += dx;
            p.z += dz;
            m_pVertexList->SetVertex(i, p, n, u, w);
        }
        m_pVertexList->Unlock();
    }
    for (auto& row : m_apTiles)
        for (RLandTile* t : row) {
            t->m_fMinX += dx;
            t->m_fMaxX += dx;
            t->m_fCentreX += dx;
            t->m_fMinZ += dz;
            t->m_fMaxZ += dz;
            t->m_fCentreZ += dz;
        }
}

void RLandTerrain::Draw(RCamera* camera, RDeferredList*)
{
    const RVector3 eye = camera ? camera->GetWorldPosition() : RVector3(0, 0, 0);
    // Done before the engine check, so the heights follow the camera even when nothing can be
    // drawn.
    SetCentre(eye);
    if (!g_pEngine || !m_pVertexList)
        return;
    g_pEngine->SetBatchFlag(false);
    RMatrix3 identity;
    identity.SetIdentity();
    // The vertices are already in local world coordinates, so they need no further placement.
    g_pEngine->SetWorldTransform(identity, RVector3(0, 0, 0));
    const bool perObject = g_pREnviroMgr && g_pREnviroMgr->m_bPerObjectLightSets;
    const bool underWater
        = g_pREnviroMgr && (g_pREnviroMgr->m_bCameraUnderWater || g_pREnviroMgr->m_bForcedUnderWater);
    // With light sets per object both sides of the surface are drawn, each under its own set.
    // Otherwise the camera's side decides, and without an environment manager that is the side
    // above.
    const bool below = perObject || underWater;
    const bool above = perObject || !underWater;
    if (below) {
        RMaterial* floor
            = m_pLibrary ? m_pLibrary->GetMaterial(m_nSeaFloor) : RMaterialLibrary::GetDefaultMaterial();
        floor->m_uFlags |= MAT_CHANGED;
        g_pEngine->ApplyMaterial(floor);
        m_bBelowPass = true;
        SelectLights();
        if (perObject) {
            // A plane at height 0 facing down, the opposite of the one for the land. It is needed
            // when both passes run, so that each keeps to its side.
            const float plane[4] = { 0.0f, -1.0f, 0.0f, 0.0f };
            g_pEngine->SetClipPlane(0, plane);
            g_pEngine->EnableClipPlane(0, true);
        }
        if (m_nBelowCnt > 0)
            g_pEngine->DrawIndexedTriangles(m_pVertexList, m_aBelowIndices, m_nBelowCnt);
    }
    if (above) {
        m_bBelowPass = false;
        SelectLights();
        const float plane[4] = { 0.0f, 1.0f, 0.0f, 0.0f };
        g_pEngine->SetClipPlane(0, plane);
        g_pEngine->EnableClipPlane(0, true);
        for (int i = 0; i < LAND_CLASSES; ++i) {
            // Skipping an empty class also saves applying its material.
            if (m_aAboveCnt[i] <= 0)
                continue;
            RMaterial* land = m_pLibrary ? m_pLibrary->GetMaterial(m_nFirstLand + i)
                                         : RMaterialLibrary::GetDefaultMaterial();
            land->m_uFlags |= MAT_CHANGED;
            g_pEngine->ApplyMaterial(land);
            g_pEngine->DrawIndexedTriangles(m_pVertexList, m_aAboveIndices[i], m_aAboveCnt[i]);
        }
        // Comes after the plain land, since these tiles write no depth and could not hold their
        // place against land drawn later. The clip plane of this pass still applies to them.
        if (!m_aStraddling.empty())
            DrawStraddling(eye);
    }
    // Turned off for both passes here, so the plane does not cut what is drawn next.
    g_pEngine->EnableClipPlane(0, false);
    g_pEngine->EndBatch();
}

void RLandTerrain::DrawStraddling(const RVector3& eye)
{
    for (RLandTile* t : m_aStraddling) {
        // The squared distance on the ground is enough for ordering and needs no root. Height is
        // left out.
        const float dx = t->m_fCentreX - eye.x, dz = t->m_fCentreZ - eye.z;
        t->m_fDistanceSquared = dx * dx + dz * dz;
    }
    // Farthest first; near-equal distances keep their order.
    for (bool swapped = true; swapped;) {
        // Neighbours are swapped until a pass changes nothing. The list keeps its order between
        // draws, so a slowly moving camera needs few passes, and the 0.001 margin stops tiles at
        // nearly the same distance from changing places from frame to frame.
        swapped = false;
        for (size_t i = 1; i < m_aStraddling.size(); ++i)
            if (m_aStraddling[i]->m_fDistanceSquared > m_aStraddling[i - 1]->m_fDistanceSquared + 0.001f) {
                std::swap(m_aStraddling[i], m_aStraddling[i - 1]);
                swapped = true;
            }
    }
    std::vector<uint16_t> indices;
    indices.reserve(m_aStraddling.size() * 12);
    for (const RLandTile* t : m_aStraddling) {
        // The same fan as in Rebuild, so both must change together if the vertex layout does.
        const int k = 65 * t->m_nRow + 33 + t->m_nColumn;
        for (int x : { k, k - 32, k - 33, k, k + 33, k - 32, k, k + 32, k + 33, k, k - 33, k + 32 })
            indices.push_back(static_cast<uint16_t>(x));
    }
    // One material, that of the first land class, serves these tiles whatever their own class,
    // which lets a single draw call keep the farthest-first order.
    g_pEngine->ApplyMaterial(
        m_pLibrary ? m_pLibrary->GetMaterial(m_nFirstLand) : RMaterialLibrary::GetDefaultMaterial());
    g_pEngine->SetZWriteDisable(true);
    g_pEngine->DrawIndexedTriangles(m_pVertexList, indices.data(), static_cast<int32_t>(indices.size()));
    // Depth writes must be back on for whatever is drawn after the land.
    g_pEngine->SetZWriteDisable(false);
}
