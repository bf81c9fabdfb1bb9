// The sea surface: the ocean mesh around the focus point, its waves, shading,
// glitter, reflection coordinates and patches.
#include "scene/RSeaTerrain.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "engine/PLog.h"
#include "render/BEngine.h"
#include "render/BImage.h"
#include "render/BTextureStage.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/REnviroMgr.h"
#include "scene/RIndexMesh.h"
#include "scene/RLightObject.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RScene.h"
#include "world/SEnviroMgr.h"
#include "world/SWorld.h"

namespace {

constexpr float HALF_PI = 1.5707963f;
constexpr float NEAR_RANGE_SQUARED = 160000.0f; // waves within 400 m of the camera
constexpr float FLIP_BOOK_STEP = 0.0625f; // seconds per frame of animated water
constexpr int32_t USE_BUMP_MAP = 10;
// Set by Draw on the glitter pass when there is no glitter to show; the pass loop in the same
// method then leaves that material out.
constexpr uint32_t PASS_SKIPPED = 0x10000000u;

TPtr<RMaterialLibrary> Handle(RMaterialLibrary* library)
{
    TPtr<RMaterialLibrary> h;
    h = library;
    return h;
}

// Works on the mesh in its starting position around the origin, so the constructor must call it
// before the first Update moves the vertices. A point exactly on the edge counts as inside.
bool Outside(const RVector3& p)
{
    return p.x < -SEA_NEAR_HALF || p.x > SEA_NEAR_HALF || p.z < -SEA_NEAR_HALF || p.z > SEA_NEAR_HALF;
}

// Rounds to the nearest multiple of step, with halves going up: for step 2, 3 becomes 4 and -3
// becomes -2.
float Snap(float v, float step)
{
    return std::floor(v / step + 0.5f) * step;
}

// Keeps the head right but knows nothing of a tail pointer; a caller that also keeps the list's
// end has to find it again afterwards.
void Unlink(RSeaTriangle** head, RSeaTriangle* t)
{
    if (t->prev)
        t->prev->next = t->next;
    else
        *head = t->next;
    if (t->next)
        t->next->prev = t->prev;
    t->next = t->prev = nullptr;
}

// The texture of a scrolling stage: a square of 1/scale metres per repeat,
// offset on the ground.
RMatrix4 GroundMatrix(float ox, float oz, float scale)
{
    RMatrix4 t, r;
    t.SetTranslation(ox, 0.0f, oz);
    r.SetRotationX(HALF_PI);
    t *= r;
    // The translation row is scaled with the others, so the offset stays in metres: 25 at a scale
    // of 1/50 shifts the picture by half a repeat. The third column is cleared because the texture
    // needs two coordinates only.
    for (int row = 0; row < 4; ++row) {
        t.m[row][0] *= scale;
        t.m[row][1] *= scale;
        t.m[row][2] = 0.0f;
    }
    return t;
}

float WrapOffset(float v, float limit)
{
    // The limit passed in is the size of one texture repeat, so dropping whole multiples leaves
    // the picture where it was while the number stays small. With limit 50, 53 becomes 3 and -53
    // becomes -3, since fmod keeps the sign; exactly 50 is left alone.
    return (v < -limit || v > limit) ? std::fmod(v, limit) : v;
}

bool IsBumpMap(RMaterial* m)
{
    BImage* image = m ? m->GetTexture(0) : nullptr;
    return image && image->m_eUse == USE_BUMP_MAP;
}

// Materials without a texture have no stage to carry a matrix.
void SetStageMatrix(RMaterial* material, const RMatrix4& matrix)
{
    if (material && material->GetStageCount() > 0)
        material->SetTextureMatrix(0, &matrix);
}

float SimulationTime()
{
    return g_pWorld ? g_pWorld->GetTime() : 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// Quadtree

RSeaQuadNode::RSeaQuadNode(int32_t quadrant, float size, float minSize, float cx, float cz,
    RSeaTriangle** source, BVertexList* vertices)
    : m_nQuadrant(quadrant)
    , m_fCentreX(cx)
    , m_fCentreZ(cz)
{
    // A node first takes from the source list the triangles that lie wholly in its square, then
    // lets its children take theirs from that list. What remains with the node are triangles that
    // no child's square holds whole, mostly those crossing its centre lines.
    const float half = 0.5f * size, quarter = 0.25f * size;
    m_fMinX = cx - half;
    m_fMinZ = cz - half;
    m_fMaxX = cx + half;
    m_fMaxZ = cz + half;
    for (RSeaTriangle* t = *source; t;) {
        RSeaTriangle* next = t->next;
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
            RVector3 p;
            vertices->GetVertex(t->index[k], &p);
            // Corners are rounded to the cell grid for this test alone, so a vertex slightly off a
            // grid line does not push its triangle out of the square. The vertex itself is not
            // changed.
            const float x = Snap(p.x, minSize), z = Snap(p.z, minSize);
            inside = x >= m_fMinX && x <= m_fMaxX && z >= m_fMinZ && z <= m_fMaxZ;
        }
        if (inside) {
            Unlink(source, t);
            t->prev = m_pLast;
            if (m_pLast)
                m_pLast->next = t;
            else
                m_pFirst = t;
            m_pLast = t;
        }
        t = next;
    }
    // Only squares that contain or touch the origin are split, so the tree is fine near the focus
    // and coarse far out. With a root of 2048, the four children centred at 512 are split; of
    // their children, the ones centred at 256 on both axes are split, and those with a centre at
    // 768 are not.
    if (size > minSize && std::fabs(cx) <= half && std::fabs(cz) <= half) {
        const float offsets[4][2] = { { -1, -1 }, { 1, -1 }, { -1, 1 }, { 1, 1 } };
        // The root numbers its children 1 to 4 and deeper nodes inherit the number, so a node
        // knows on which side of the origin it lies. Query depends on this order of the offsets.
        for (int i = 0; i < 4; ++i)
            m_apChildren[i] = new RSeaQuadNode(quadrant == 0 ? i + 1 : quadrant, half, minSize,
                cx + offsets[i][0] * quarter, cz + offsets[i][1] * quarter, &m_pFirst, vertices);
        // The children took from the front of the own list; find its end again.
        m_pLast = m_pFirst;
        while (m_pLast && m_pLast->next)
            m_pLast = m_pLast->next;
    }
}

RSeaQuadNode::~RSeaQuadNode()
{
    // The triangles on the node's list belong to the sea's own array and are not freed here.
    for (RSeaQuadNode* c : m_apChildren)
        delete c;
}

void RSeaQuadNode::Move(float dx, float dz)
{
    m_fCentreX += dx;
    m_fCentreZ += dz;
    // The shift adds up all moves since the tree was built. AppendOwn uses it to take bounds back
    // to the starting position, so the triangles' boxes need no rewriting as the sea moves.
    m_fShiftX += dx;
    m_fShiftZ += dz;
    m_fMinX += dx;
    m_fMaxX += dx;
    m_fMinZ += dz;
    m_fMaxZ += dz;
    for (RSeaQuadNode* c : m_apChildren)
        if (c)
            c->Move(dx, dz);
}

int32_t RSeaQuadNode::Query(
    float x0, float z0, float x1, float z1, uint16_t* out, int32_t count, int32_t capacity) const
{
    // Bounds that merely touch the square still count as reaching it. Results are appended to out,
    // and the return value is the new total of indices, not the number added.
    if (!(x0 <= m_fMaxX && z0 <= m_fMaxZ && m_fMinX <= x1 && m_fMinZ <= z1))
        return count;
    // Children are made four at a time or not at all, so the first stands for the rest.
    if (m_apChildren[0]) {
        // In each quadrant the child nearest the origin is the one opposite the quadrant's own
        // corner: quadrant 1 lies at negative x and z, so its inner child is 3, at the positive
        // side. Bounds wholly beyond the centre lines on that side need no look at the other
        // three.
        int only = -1;
        if (m_nQuadrant == 1 && x0 >= m_fCentreX && z0 >= m_fCentreZ)
            only = 3;
        else if (m_nQuadrant == 2 && x1 <= m_fCentreX && z0 >= m_fCentreZ)
            only = 2;
        else if (m_nQuadrant == 3 && x0 >= m_fCentreX && z1 <= m_fCentreZ)
            only = 1;
        else if (m_nQuadrant == 4 && x1 <= m_fCentreX && z1 <= m_fCentreZ)
            only = 0;
        if (only >= 0) {
            // The bounds lie within that child's square, but triangles
            // crossing the centre lines (kept here) may still reach under them.
            count = AppendOwn(x0, z0, x1, z1, out, count, capacity);
            return m_apChildren[only]->Query(x0, z0, x1, z1, out, count, capacity);
        }
    }
    count = AppendOwn(x0, z0, x1, z1, out, count, capacity);
    for (RSeaQuadNode* c : m_apChildren)
        if (c && count + 3 <= capacity)
            count = c->Query(x0, z0, x1, z1, out, count, capacity);
    return count;
}

int32_t RSeaQuadNode::AppendOwn(
    float x0, float z0, float x1, float z1, uint16_t* out, int32_t count, int32_t capacity) const
{
    // A node's own list runs along its centre lines, across the whole sea
    // for the root: only the triangles reaching under the bounds are taken,
    // or the far ones would fill the buffer before the near ones come.
    x0 -= m_fShiftX;
    x1 -= m_fShiftX;
    z0 -= m_fShiftZ;
    z1 -= m_fShiftZ;
    // Triangles are written whole or not at all: with room for 8 indices and 3 already there, one
    // more is added and the walk stops at 6.
    for (const RSeaTriangle* t = m_pFirst; t && count + 3 <= capacity; t = t->next) {
        if (t->box[0] > x1 || t->box[2] < x0 || t->box[1] > z1 || t->box[3] < z0)
            continue;
        out[count++] = t->index[0];
        out[count++] = t->index[1];
        out[count++] = t->index[2];
    }
    return count;
}

// ---------------------------------------------------------------------------
// Patches

void RSeaPatch::SetPlacement(const RVector3& centre, float angle, float width, float length)
{
    // DrawPatches uses both results: the bounds choose the sea triangles under the patch, and the
    // matrix turns their positions into texture coordinates.
    matrix.SetPlanarProjection(1, centre, angle, width, length, bounds);
}

// ---------------------------------------------------------------------------
// The sea

RSeaTerrain::RSeaTerrain(
    REnviroMgr* manager, RIndexMesh* mesh, RMaterialLibrary* library, int32_t water, int32_t underwater)
    : RObject(ROBJ_TRANSFORM, nullptr, Handle(library))
    , m_pMesh(mesh)
    , m_pManager(manager)
    , m_nWater(water)
    , m_nUnderwater(underwater)
{
    const RBoundingBox& box = mesh->m_boundingBox;
    m_fExtent = box.m_rXMax - box.m_rXMin;
    // A quadtree over less than 2048 m would have no cell to snap to.
    const float extent = std::max(m_fExtent, SEA_MIN_EXTENT);
    // The cell is the extent divided by 2048 and cut to a whole number, never below 1: 8192 gives
    // 4 and 5000 gives 2. It serves as the smallest square of the quadtree and as the ground
    // length of one base texture repeat in Update.
    m_fCell = std::max(1.0f, static_cast<float>(static_cast<int32_t>(extent) >> 11));
    m_cWater = GetMaterial(water)->m_cDiffuse;
    // The vertices carry the water's colour, shaded by the waves: a lit
    // water material takes its diffuse colour from them.
    GetMaterial(water)->m_uFlags |= MAT_VERTEX_DIFFUSE | MAT_CHANGED;

    BVertexList* v = mesh->m_pVertexList;
    const int32_t vertexCnt = v ? v->m_nCount : 0;
    m_nTriangleCnt = mesh->m_nIndexCnt / 3;
    if (m_nTriangleCnt > 0)
        m_aTriangles = new RSeaTriangle[static_cast<size_t>(m_nTriangleCnt)];
    RSeaTriangle* prev = nullptr;
    int32_t kept = 0;
    for (int32_t k = 0; k < m_nTriangleCnt; ++k) {
        // The slot is claimed only when kept advances, so a rejected triangle is overwritten by
        // the next one and the kept ones stay packed at the front. Without a vertex list the
        // vertex count is zero and none is kept.
        RSeaTriangle& t = m_aTriangles[kept];
        bool valid = true;
        for (int i = 0; i < 3; ++i) {
            t.index[i] = mesh->m_aIndices[3 * k + i];
            valid = valid && t.index[i] < vertexCnt;
        }
        if (!valid) // a broken model file: the triangle is left out
            continue;
        t.prev = prev;
        t.next = nullptr;
        if (prev)
            prev->next = &t;
        else
            m_pLoose = &t;
        prev = &t;
        ++kept;
    }
    m_nTriangleCnt = kept;

    m_aIndices = new (std::nothrow) uint16_t[static_cast<size_t>(std::max(mesh->m_nIndexCnt, 1))];
    if (m_aIndices == nullptr)
        FatalError(-1, "(m_aIndices==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_aGlitterIndices = new uint16_t[static_cast<size_t>(std::max(mesh->m_nIndexCnt, 1))];
    // Without vertices no quadtree is built, and QueryTriangles answers 0.
    if (!v)
        return;
    v->Lock();
    for (int32_t k = 0; k < m_nTriangleCnt; ++k) {
        RSeaTriangle& t = m_aTriangles[k];
        for (int i = 0; i < 3; ++i) {
            RVector3 p;
            v->GetVertex(t.index[i], &p);
            // The box is least x, least z, greatest x, greatest z, in the mesh's starting
            // position. Wave heights do not matter to it.
            t.box[0] = i == 0 ? p.x : std::min(t.box[0], p.x);
            t.box[1] = i == 0 ? p.z : std::min(t.box[1], p.z);
            t.box[2] = i == 0 ? p.x : std::max(t.box[2], p.x);
            t.box[3] = i == 0 ? p.z : std::max(t.box[3], p.z);
        }
    }
    // The first pass collects triangles with all three corners outside the near square, the second
    // the rest. The index list is therefore far part first, with m_nFarCnt as the border; culling,
    // glitter and drawing all keep this order.
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t k = 0; k < m_nTriangleCnt; ++k) {
            const RSeaTriangle& t = m_aTriangles[k];
            bool far = true;
            for (int i = 0; i < 3; ++i) {
                RVector3 p;
                v->GetVertex(t.index[i], &p);
                far = far && Outside(p);
            }
            if (far == (pass == 0))
                for (int i = 0; i < 3; ++i)
                    m_aIndices[m_nIndexCnt++] = t.index[i];
        }
        if (pass == 0)
            m_nFarCnt = m_nIndexCnt;
    }
    if (m_nIndexCnt > mesh->m_nIndexCnt)
        FatalError(-1, "m_nIndexCnt > pMesh->GetIndexCnt()", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // Three floats for a triangle match its three indices, so the same k addresses both arrays.
    m_afCullCircles.resize(static_cast<size_t>(m_nIndexCnt));
    for (int32_t k = 0; k + 2 < m_nIndexCnt; k += 3) {
        RVector3 p[3];
        for (int i = 0; i < 3; ++i)
            v->GetVertex(m_aIndices[k + i], &p[i]);
        // The circle stands on the corners' mean and reaches the farthest corner. Corners at (0,
        // 0), (3, 0) and (0, 3) give the centre (1, 1) and a distance of about 2.24, stored as
        // 8.24 with the margin added below.
        const float cx = (p[0].x + p[1].x + p[2].x) / 3.0f, cz = (p[0].z + p[1].z + p[2].z) / 3.0f;
        float r = 0.0f;
        for (const RVector3& q : p)
            r = std::max(r, std::sqrt((q.x - cx) * (q.x - cx) + (q.z - cz) * (q.z - cz)));
        // The highest waves of the table stand 5 m above the mean level.
        m_afCullCircles[static_cast<size_t>(k)] = cx;
        m_afCullCircles[static_cast<size_t>(k) + 1] = cz;
        m_afCullCircles[static_cast<size_t>(k) + 2] = r + 6.0f;
    }
    m_aDrawIndices = new uint16_t[static_cast<size_t>(std::max(m_nIndexCnt, 1))];
    std::copy(m_aIndices, m_aIndices + m_nIndexCnt, m_aDrawIndices);
    m_nDrawCnt = m_nIndexCnt;
    m_nDrawFarCnt = m_nFarCnt;
    // The tree must be built while the vertices are still in their starting position, because its
    // nodes read them. Triangles not wholly within the root square stay on m_pLoose: they are
    // drawn with the sea, but QueryTriangles does not find them.
    m_pQuadTree = new RSeaQuadNode(0, extent, m_fCell, 0.0f, 0.0f, &m_pLoose, v);
    for (int32_t i = 0; i < v->m_nCount; ++i) {
        v->SetNormal(i, 0.0f, 1.0f, 0.0f);
        v->SetColor(i, m_cWater.GetValue());
    }
    v->Unlock();
    m_vCentre = RVector3(0, 0, 0);
    m_GeoCentre.SetLocal(0.0f, 0.0f, 0.0f);
}

RSeaTerrain::~RSeaTerrain()
{
    // Patches still laid on the sea go with it.
    while (RSeaPatch* p = m_pPatches) {
        m_pPatches = p->next;
        delete p;
    }
    delete m_pPatchVertices;
    delete m_pQuadTree;
    delete[] m_aTriangles;
    delete[] m_aIndices;
    delete[] m_aDrawIndices;
    delete[] m_aGlitterIndices;
}

// Elapsed time alone does not move the sea; the overload that takes the focus point does the work.
void RSeaTerrain::Update(float) { }

bool RSeaTerrain::IsObject()
{
    return true;
}

void RSeaTerrain::SelectLights()
{
    if (m_pManager)
        m_pManager->SelectLightSet(m_pManager->m_bCameraUnderWater ? 2 : 1);
}

RVector3 RSeaTerrain::CameraPosition() const
{
    if (m_pManager && m_pManager->m_pScene && m_pManager->m_pScene->m_pCamera)
        return m_pManager->m_pScene->m_pCamera->GetPosition();
    return RVector3(0, 0, 0);
}

void RSeaTerrain::Update(const RVector3& centre)
{
    // The vertices are moved by the difference from the last centre, not rebuilt, so m_vCentre has
    // to match where the mesh now stands.
    const float dx = centre.x - m_vCentre.x, dz = centre.z - m_vCentre.z;
    m_vCentre = centre;
    m_GeoCentre.SetLocal(centre.x, centre.y, centre.z);

    // The water texture stays on the ground while the mesh follows the focus.
    float du = -dz / m_fCell, dv = dx / m_fCell;
    m_afBaseOffset[0] += du;
    m_afBaseOffset[1] += dv;
    // Whole repeats are taken out to keep the running offset small, and du gets the same whole
    // number so the vertices follow. An offset of 0.9 with du 0.4 reaches 1.3; k is -1, the offset
    // becomes 0.3 and du -0.6, which looks the same on a repeating texture.
    if (m_afBaseOffset[0] < -1.0f || m_afBaseOffset[0] > 1.0f) {
        const float k = -std::floor(m_afBaseOffset[0]);
        m_afBaseOffset[0] += k;
        du += k;
    }
    if (m_afBaseOffset[1] < -1.0f || m_afBaseOffset[1] > 1.0f) {
        const float k = -std::floor(m_afBaseOffset[1]);
        m_afBaseOffset[1] += k;
        dv += k;
    }

    float rgb[4];
    m_cWater.GetFloat(&rgb[0], &rgb[1], &rgb[2], &rgb[3]);
    // The lower limit also keeps the shading below from dividing by zero on a calm sea.
    const float h = g_pEnviroMgr ? std::max(g_pEnviroMgr->UpdateWaveHeight(), 0.25f) : 0.25f;
    m_fWaveHeight = h;
    // Under time compression the sea is left flat; without a world the waves run.
    const bool waves = g_pEnviroMgr && (!g_pWorld || g_pWorld->GetCurrentCompression() <= 1);
    const RVector3 eye = CameraPosition();
    const bool shading = !(m_pManager && m_pManager->m_bCameraUnderWater);

    BVertexList* v = m_pMesh->m_pVertexList;
    // Marks the vertices as changed, so SameViewpoint will not let Draw reuse coordinates computed
    // for the old surface.
    ++m_uWaves;
    if (v) {
        v->Lock();
        for (int32_t i = 0; i < v->m_nCount; ++i) {
            RVector3 p, n;
            uint32_t c;
            float tu, tv;
            v->GetVertex(i, &p, &n, &c, &tu, &tv);
            p.x += dx;
            p.z += dz;
            p.y = 0.0f;
            tu += du;
            tv += dv;
            const float ex = p.x - eye.x, ez = p.z - eye.z;
            if (waves && ex * ex + ez * ez < NEAR_RANGE_SQUARED)
                p.y = g_pEnviroMgr->GetWaveHeightAt(p.x, p.z, &n, false);
            float r = rgb[0], g = rgb[1], b = rgb[2];
            if (shading) {
                // Brightness falls with depth below the crest: 1 at height h, 0.675 at the mean
                // level and 0.35 at -h. A wave higher than h gives more than 1, which is why the
                // colours are clamped before they are packed.
                const float f = 1.0f + (h - p.y) / (2.0f * h) * -0.65f;
                r *= f;
                g *= f;
                b *= f;
            }
            const UColor colour(
                std::clamp(r, 0.0f, 1.0f), std::clamp(g, 0.0f, 1.0f), std::clamp(b, 0.0f, 1.0f), 1.0f);
            v->SetVertex(i, p, n, colour.GetValue(), tu, tv);
        }
        v->Unlock();
    }
    // The tree and the mesh shift have to take the same step as the vertices, or patch queries and
    // view culling would look in the wrong place.
    if (m_pQuadTree)
        m_pQuadTree->Move(dx, dz);
    m_afMeshShift[0] += dx;
    m_afMeshShift[1] += dz;

    // The wind drifts the second layer of ripples.
    RMaterial* water = GetMaterial(m_nWater);
    RMaterial* first = water->m_pNextPass;
    // Bump-mapped water has no wind drift here; its offsets change in UpdateOrigin.
    if (!IsBumpMap(water) && first && g_pEnviroMgr) {
        float direction = 0.0f, speed = 0.0f;
        g_pEnviroMgr->GetWindAt(static_cast<float>(m_GeoCentre.GetLongitude()),
            static_cast<float>(m_GeoCentre.GetLatitude()), direction, speed);
        const float step = g_pWorld ? g_pWorld->GetTimeStep() : 0.0f;
        // The drift is a fiftieth of the wind's path: speed 10 over a step of 0.5 moves the layer
        // by 0.1.
        const float k = step * speed * 0.02f;
        // The third row of the rotation about y by the direction.
        m_afFirstPassOffset[0] = WrapOffset(m_afFirstPassOffset[0] - std::sin(direction) * k, 50.0f);
        m_afFirstPassOffset[1] = WrapOffset(m_afFirstPassOffset[1] - std::cos(direction) * k, 50.0f);
        const RMatrix4 m = GroundMatrix(m_afFirstPassOffset[0], m_afFirstPassOffset[1], 1.0f / 50.0f);
        SetStageMatrix(first, m);
    }
}

void RSeaTerrain::UpdateOrigin()
{
    // The geographic centre stays and its local coordinates are computed anew, so the difference
    // is how far the local frame moved. Vertices shift by it with heights, colours and base
    // texture coordinates unchanged.
    m_GeoCentre.UpdateLocal();
    RVector3 now;
    m_GeoCentre.GetLocal(now);
    const float dx = now.x - m_vCentre.x, dz = now.z - m_vCentre.z;
    m_vCentre = now;
    ++m_uWaves;
    if (BVertexList* v = m_pMesh->m_pVertexList) {
        v->Lock();
        for (int32_t i = 0; i < v->m_nCount; ++i) {
            RVector3 p, n;
            uint32_t c;
            float tu, tv;
            v->GetVertex(i, &p, &n, &c, &tu, &tv);
            p.x += dx;
            p.z += dz;
            v->SetVertex(i, p, n, c, tu, tv);
        }
        v->Unlock();
    }
    if (m_pQuadTree)
        m_pQuadTree->Move(dx, dz);
    m_afMeshShift[0] += dx;
    m_afMeshShift[1] += dz;

    RMaterial* water = GetMaterial(m_nWater);
    RMaterial* first = water->m_pNextPass;
    if (IsBumpMap(water)) {
        // The offset moves against the vertices to hold the pattern on the same water. If the
        // centre goes from x 100 to 40, dx is -60 and an offset of 0 becomes 60, wrapped to 10;
        // the point reads 100/50 = 2 before and 50/50 = 1 after, the same place in the texture.
        m_afWaterOffset[0] = WrapOffset(m_afWaterOffset[0] - dx, 50.0f);
        m_afWaterOffset[1] = WrapOffset(m_afWaterOffset[1] - dz, 50.0f);
        RMatrix4 m = GroundMatrix(m_afWaterOffset[0], m_afWaterOffset[1], 1.0f / 50.0f);
        SetStageMatrix(water, m);
        if (first && first->m_pNextPass) {
            m_afSecondPassOffset[0] = WrapOffset(m_afSecondPassOffset[0] - dx, 8.0f);
            m_afSecondPassOffset[1] = WrapOffset(m_afSecondPassOffset[1] - dz, 8.0f);
            m = GroundMatrix(m_afSecondPassOffset[0], m_afSecondPassOffset[1], 1.0f / 8.0f);
            SetStageMatrix(first->m_pNextPass, m);
        }
    } else if (first) {
        // Plain water carries a broad picture of 8000 m per repeat with ripples of 50 m in the
        // next pass. The wrap limit and the scale must change together.
        m_afWaterOffset[0] = WrapOffset(m_afWaterOffset[0] - dx, 8000.0f);
        m_afWaterOffset[1] = WrapOffset(m_afWaterOffset[1] - dz, 8000.0f);
        RMatrix4 m = GroundMatrix(m_afWaterOffset[0], m_afWaterOffset[1], 1.0f / 8000.0f);
        SetStageMatrix(water, m);
        m_afFirstPassOffset[0] = WrapOffset(m_afFirstPassOffset[0] - dx, 50.0f);
        m_afFirstPassOffset[1] = WrapOffset(m_afFirstPassOffset[1] - dz, 50.0f);
        m = GroundMatrix(m_afFirstPassOffset[0], m_afFirstPassOffset[1], 1.0f / 50.0f);
        SetStageMatrix(first, m);
    }
}

bool RSeaTerrain::NeedsClip(float x, float y, float z, float r) const
{
    // The sphere is tested relative to the sea's centre. It needs no clipping when it is wholly
    // above the centre's level, or wholly over the near square, whose triangles Draw enters in the
    // depth buffer.
    x -= m_vCentre.x;
    y -= m_vCentre.y;
    z -= m_vCentre.z;
    if (y - r > 0.0f)
        return false;
    if (x + r < SEA_NEAR_HALF && x - r > -SEA_NEAR_HALF && z + r < SEA_NEAR_HALF && z - r > -SEA_NEAR_HALF)
        return false;
    return true;
}

RSeaPatch* RSeaTerrain::AddPatch()
{
    RSeaPatch* patch = new RSeaPatch;
    // New patches go to the end, so they are drawn in the order they were added and a later one
    // lies over an earlier. The sea owns the patch; the pointer returned is good until RemovePatch
    // or the sea's destruction.
    RSeaPatch** tail = &m_pPatches;
    while (*tail)
        tail = &(*tail)->next;
    *tail = patch;
    return patch;
}

void RSeaTerrain::RemovePatch(RSeaPatch* patch)
{
    // Walking the links themselves lets the first patch be removed like any other. A patch that is
    // not on the list, or null, changes nothing.
    for (RSeaPatch** p = &m_pPatches; *p; p = &(*p)->next)
        if (*p == patch) {
            *p = patch->next;
            delete patch;
            return;
        }
}

bool RSeaTerrain::Glitter(const RVector3& camera, const RLightSet& lights, bool coordinatesKept)
{
    m_nGlitterCnt = m_nGlitterFarCnt = 0;
    const RVector3 s = lights.sunDirection;
    // The sun's direction points away from the sun, so it must go downward for the sun to stand
    // above the horizon. False makes Draw skip the pass.
    if (!(s.y < 0.0f) || camera.y < 0.0f)
        return false;
    BVertexList* v = m_pMesh->m_pVertexList;
    if (!v)
        return true;
    // Toward the sun.
    RVector3 sun(-s.x, -s.y, -s.z);
    const float sunLength = sun.Length();
    sun = sun * (1.0f / sunLength);
    // A facet mirrors the sun into the eye when its normal halves the
    // angle between the two. The offset of that facet's slope from the
    // slope the waves give the water there places the vertex on the
    // glitter image: level water under the mirror point, and a path of
    // ever steeper facets toward the sun and the eye, as the waves throw
    // it back. (Scaling the offset from the mirror point by the eye's
    // angle to the reflected ray instead lit every vertex at right angles
    // to the sun, where that angle's cosine passes zero.)
    const int32_t set = v->m_aTexSize[2] > 0 ? 2 : 1;
    m_afGlitterUV.resize(static_cast<size_t>(v->m_nCount) * 2);
    v->Lock();
    // Kept coordinates skip this loop, but the triangle selection below still runs, because the
    // view may have turned without the eye moving.
    for (int32_t i = coordinatesKept ? v->m_nCount : 0; i < v->m_nCount; ++i) {
        RVector3 p, n;
        v->GetVertex(i, &p, &n);
        RVector3 e = camera - p;
        const float len = e.Length();
        if (len > 0.0f)
            e = e * (1.0f / len);
        const RVector3 h = e + sun;
        float u = 10.0f, w = 10.0f; // off the image
        // Where the water's slope equals that of the mirroring facet the difference is zero and
        // the vertex lands on the middle of the image, 0.5. Nearly horizontal vectors would divide
        // by almost zero, so they keep the value off the image.
        if (h.y > 1e-4f && n.y > 1e-4f) {
            u = (h.x / h.y - n.x / n.y) * SEA_GLITTER_SCALE + 0.5f;
            w = (h.z / h.y - n.z / n.y) * SEA_GLITTER_SCALE + 0.5f;
        }
        v->SetTexCoord(i, set, u, w);
        m_afGlitterUV[2 * static_cast<size_t>(i)] = u;
        m_afGlitterUV[2 * static_cast<size_t>(i) + 1] = w;
    }
    v->Unlock();
    // The triangles in view reaching into the image, in the sea's order.
    for (int32_t k = 0; k + 2 < m_nDrawCnt; k += 3) {
        float lo[2] = { 1e30f, 1e30f }, hi[2] = { -1e30f, -1e30f };
        for (int32_t c = 0; c < 3; ++c) {
            const float* uv = &m_afGlitterUV[2 * static_cast<size_t>(m_aDrawIndices[k + c])];
            for (int32_t a = 0; a < 2; ++a) {
                lo[a] = std::min(lo[a], uv[a]);
                hi[a] = std::max(hi[a], uv[a]);
            }
        }
        // A triangle is taken when the box around its coordinates overlaps the unit square, so one
        // corner at 10 does not exclude it if the others reach in. With all three at 10 the lower
        // limits fail the test.
        if (hi[0] > 0.0f && hi[1] > 0.0f && lo[0] < 1.0f && lo[1] < 1.0f)
            for (int32_t c = 0; c < 3; ++c)
                m_aGlitterIndices[m_nGlitterCnt++] = m_aDrawIndices[k + c];
        // Carries the border between far and near triangles over to the shorter glitter list.
        if (k + 3 == m_nDrawFarCnt)
            m_nGlitterFarCnt = m_nGlitterCnt;
    }
    if (m_nDrawFarCnt == m_nDrawCnt)
        m_nGlitterFarCnt = m_nGlitterCnt;
    return true;
}

void RSeaTerrain::ReflectionCoordinates(const RVector3& camera)
{
    BVertexList* v = m_pMesh->m_pVertexList;
    if (!v || camera.y < 0.0f)
        return;
    // With three coordinates in the stage the reflected ray itself is stored; otherwise a flat
    // image is looked up by the direction from the eye.
    const bool flat = v->m_aTexSize[1] != 3;
    v->Lock();
    for (int32_t i = 0; i < v->m_nCount; ++i) {
        RVector3 p, n;
        v->GetVertex(i, &p, &n);
        if (flat) {
            const RVector3 d = p - camera;
            const float len = d.Length();
            if (len <= 0.0f)
                continue;
            // The factor keeps the coordinates between 0.15 and 0.85: water straight below the eye
            // reads the middle, and water far off along x approaches 0.85.
            v->SetTexCoord(i, 1, 0.35f * d.x / len + 0.5f, 0.35f * d.z / len + 0.5f);
        } else {
            const RVector3 e = camera - p;
            // Twice (n.e)n minus (n.n)e mirrors the eye vector about the normal without
            // normalising it, as a longer normal changes the length and not the direction. For n
            // (0, 1, 0) and e (3, 4, 0) the result is (-3, 4, 0).
            const float ne = n.x * e.x + n.y * e.y + n.z * e.z, nn = n.x * n.x + n.y * n.y + n.z * n.z;
            const float uvw[3]
                = { 2.0f * ne * n.x - nn * e.x, 2.0f * ne * n.y - nn * e.y, 2.0f * ne * n.z - nn * e.z };
            v->SetTexCoord(i, 1, uvw);
        }
    }
    v->Unlock();
}

bool RSeaTerrain::IsOpaque()
{
    const RMaterial* water = GetMaterial(m_nWater);
    return !(water->m_uFlags & MAT_ALPHA_BLEND) && water->m_cDiffuse.GetAlpha() == 255;
}

int32_t RSeaTerrain::QueryTriangles(const float b[4], uint16_t* out, int32_t capacity) const
{
    if (!m_pQuadTree)
        return 0;
    // The bounds are least x, least z, greatest x, greatest z in the current local frame. The
    // result counts indices, three to a triangle, and triangles beyond the capacity are left out.
    return m_pQuadTree->Query(b[0], b[1], b[2], b[3], out, 0, capacity);
}

bool RSeaTerrain::SameViewpoint(const RVector3& eye, const RVector3& sun)
{
    // The comparison is exact, so the smallest move of eye or sun asks for new coordinates. The
    // call also stores the new view, so Draw calls it once and passes the answer on; a second call
    // would report no change.
    const bool same = m_bViewKnown && m_uViewWaves == m_uWaves && eye.x == m_vViewEye.x
        && eye.y == m_vViewEye.y && eye.z == m_vViewEye.z && sun.x == m_vViewSun.x && sun.y == m_vViewSun.y
        && sun.z == m_vViewSun.z;
    m_bViewKnown = true;
    m_uViewWaves = m_uWaves;
    m_vViewEye = eye;
    m_vViewSun = sun;
    return same;
}

void RSeaTerrain::CullToView()
{
    // Most of the sea lies outside a view over it (the whole of it behind
    // the eye): the passes draw only the triangles the camera may see,
    // which are most of what the device would otherwise transform for
    // nothing.
    m_nDrawCnt = m_nDrawFarCnt = 0;
    BEngine* engine = g_pEngine;
    engine->SetWorldMatrix(RMatrix4());
    // The view's four side planes straight from its perspective (a point
    // is in view while |x p00| and |y p11| stay within its depth), tested
    // on each triangle's circle: the engine's own sphere test, which goes
    // to the screen, would cost more than the sea's whole update.
    const RMatrix4& view = engine->m_mView;
    const RMatrix4& projection = engine->m_mProjection;
    // A one in this place means the projection divides by depth, which the plane test below relies
    // on. Other projections go to the engine's sphere test.
    const bool perspective
        = projection.m[2][3] == 1.0f && projection.m[0][0] > 0.0f && projection.m[1][1] > 0.0f;
    const float px = projection.m[0][0], py = projection.m[1][1];
    // These factors turn the plane expressions into true distances that can be compared with a
    // radius. With px 1, a point at vx 10 and vz 0 lies 7.07 outside the plane, so a circle of
    // radius 8 is still kept.
    const float nx = 1.0f / std::sqrt(px * px + 1.0f), ny = 1.0f / std::sqrt(py * py + 1.0f);
    const float nearest = engine->m_fNear;
    const auto inView = [&](float x, float z, float r) {
        if (!perspective)
            return engine->CullSphere(RVector3(x, 0.0f, z), r) != 0;
        // The height is left out of the sum because the circles are centred at level zero.
        const float vx = x * view.m[0][0] + z * view.m[2][0] + view.m[3][0];
        const float vy = x * view.m[0][1] + z * view.m[2][1] + view.m[3][1];
        const float vz = x * view.m[0][2] + z * view.m[2][2] + view.m[3][2];
        if (vz + r < nearest)
            return false;
        if ((vx * px - vz) * nx > r || (-vx * px - vz) * nx > r)
            return false;
        return !((vy * py - vz) * ny > r || (-vy * py - vz) * ny > r);
    };
    for (int32_t k = 0; k + 2 < m_nIndexCnt; k += 3) {
        const float* c = &m_afCullCircles[static_cast<size_t>(k)];
        // The circles were measured at the mesh's starting position; the accumulated shift brings
        // them to where the vertices are now.
        if (inView(c[0] + m_afMeshShift[0], c[1] + m_afMeshShift[1], c[2])) {
            m_aDrawIndices[m_nDrawCnt++] = m_aIndices[k];
            m_aDrawIndices[m_nDrawCnt++] = m_aIndices[k + 1];
            m_aDrawIndices[m_nDrawCnt++] = m_aIndices[k + 2];
        }
        // Noted as the last far triangle goes by, whether or not it was in view, so the border is
        // right for the shortened list.
        if (k + 3 == m_nFarCnt)
            m_nDrawFarCnt = m_nDrawCnt;
    }
    if (m_nFarCnt == m_nIndexCnt)
        m_nDrawFarCnt = m_nDrawCnt;
}

void RSeaTerrain::Draw(RCamera* camera, RDeferredList*)
{
    if (!(m_uFlags & ROBJ_FLAG_DRAW_GEOMETRY) || !g_pEngine)
        return;
    g_pEngine->EnableClipPlane(0, false);
    const bool underwater = m_pManager && m_pManager->m_bCameraUnderWater && m_nUnderwater >= 0;
    RMaterial* water = GetMaterial(m_nWater);
    const RVector3 eye = camera ? camera->GetPosition() : CameraPosition();
    RMaterial* glitterPass = nullptr;
    if (!underwater) {
        // Must come before Glitter, which selects from the triangles left in view.
        CullToView();
        const RLightSet lights = m_pManager ? m_pManager->m_LightSet1 : RLightSet();
        const bool kept = SameViewpoint(eye, lights.sunDirection);
        m_pMesh->m_nMaterial = m_nWater;
        water->m_uFlags |= MAT_CHANGED;
        // Kept for the next Update, which shades the vertices from this colour.
        m_cWater = water->m_cDiffuse;
        RMaterial* first = water->m_pNextPass;
        const float now = SimulationTime();
        if (IsBumpMap(water)) {
            // The animation moves by one frame a draw at most, and no faster than 16 frames a
            // second; time lost in a long pause is not caught up.
            if (now - m_fLastFrameTime > FLIP_BOOK_STEP) {
                m_fLastFrameTime = now;
                water->NextFrame(0);
            }
            if (first && first->m_pNextPass && m_pManager && m_pManager->m_LightSet1.fogEnd > 0.0f) {
                // Stretches the texture over the full fog diameter around the sea's centre. With
                // fogEnd 1000 the centre reads 0.5 and a point 1000 m along x reads 1.
                const float k = 1.0f / (2.0f * m_pManager->m_LightSet1.fogEnd);
                RMatrix4 t, r;
                t.SetTranslation(-m_vCentre.x, -m_vCentre.y, -m_vCentre.z);
                r.SetRotationX(HALF_PI);
                t *= r;
                for (int row = 0; row < 4; ++row) {
                    t.m[row][0] *= k;
                    t.m[row][1] *= k;
                    t.m[row][2] = 0.0f;
                }
                t.Translate(0.5f, 0.5f, 0.0f);
                SetStageMatrix(first->m_pNextPass, t);
            }
        } else if (first) {
            if (now - m_fLastFrameTime > FLIP_BOOK_STEP) {
                m_fLastFrameTime = now;
                first->NextFrame(0);
            }
            if (RMaterial* glitter = first->m_pNextPass) {
                if (Glitter(eye, lights, kept)) {
                    glitter->m_uFlags = (glitter->m_uFlags & ~PASS_SKIPPED) | MAT_CHANGED;
                    // It glows in the sun's colour: white by day, red at sunset.
                    if (m_pManager && m_pManager->m_pSunLight) {
                        const RVector3& c = m_pManager->m_pSunLight->m_vDiffuse;
                        glitter->m_cEmissive = UColor(std::clamp(c.x, 0.0f, 1.0f),
                            std::clamp(c.y, 0.0f, 1.0f), std::clamp(c.z, 0.0f, 1.0f), 1.0f);
                    }
                    glitterPass = glitter;
                } else {
                    glitter->m_uFlags |= PASS_SKIPPED;
                }
            }
        }
        // The coordinates stay in the vertices between draws, so an unchanged view has nothing to
        // compute.
        if (m_pReflectionImage && !kept)
            ReflectionCoordinates(eye);
    } else {
        RMaterial* under = GetMaterial(m_nUnderwater);
        m_pMesh->m_nMaterial = m_nUnderwater;
        g_pEngine->SetTexture(nullptr, 1);
        m_cWater = under->m_cDiffuse;
        under->m_uFlags |= MAT_CHANGED;
    }
    SelectLights();
    g_pEngine->SetBatchFlag(false);
    g_pEngine->SetWorldMatrix(RMatrix4());
    g_pEngine->SetClipping(true);
    BVertexList* v = m_pMesh->m_pVertexList;
    if (!underwater) {
        for (RMaterial* pass = water; pass && v; pass = pass->m_pNextPass) {
            if (pass->m_uFlags & PASS_SKIPPED)
                continue;
            // The glitter pass draws only the triangles its image reaches.
            const bool glitter = pass == glitterPass;
            const uint16_t* indices = glitter ? m_aGlitterIndices : m_aDrawIndices;
            const int32_t farCnt = glitter ? m_nGlitterFarCnt : m_nDrawFarCnt;
            const int32_t count = glitter ? m_nGlitterCnt : m_nDrawCnt;
            g_pEngine->ApplyMaterial(pass);
            // Far triangles are drawn without entering the depth buffer, near ones with it. This
            // is why the index lists keep the far part in front.
            g_pEngine->SetZWriteDisable(true);
            if (farCnt > 0)
                g_pEngine->DrawIndexedTriangles(v, indices, farCnt);
            g_pEngine->SetZWriteDisable(false);
            if (count > farCnt)
                g_pEngine->DrawIndexedTriangles(v, indices + farCnt, count - farCnt);
        }
    } else {
        m_pMesh->Draw(camera, this, true, 0);
    }
    g_pEngine->EndBatch();
    g_pEngine->SetTexture(nullptr, 1);
    g_pEngine->SetTexture(nullptr, 2);
    DrawPatches();
}

void RSeaTerrain::DrawPatchBatch(RMaterial* material, bool more)
{
    BVertexList* batch = m_pPatchVertices;
    // The batch comes in locked and must be unlocked to be drawn. With more set it goes back empty
    // and locked for further vertices; otherwise it stays unlocked.
    batch->Unlock();
    const int32_t n = batch->m_nCount;
    // The first patch arrives here with no material set yet, and the call then just resets the
    // batch.
    if (n > 0 && material) {
        static uint16_t s_aOrder[SEA_PATCH_BATCH];
        // Batch vertices are not shared, so the indices simply count up. Entry 1 is zero only
        // before the table is filled, which makes it the mark for doing so once.
        if (s_aOrder[1] == 0)
            for (int32_t i = 0; i < SEA_PATCH_BATCH; ++i)
                s_aOrder[i] = static_cast<uint16_t>(i);
        // The colours and the texture coordinates come with the vertices.
        const uint32_t flags = material->m_uFlags;
        material->m_uFlags |= MAT_VERTEX_DIFFUSE | MAT_CHANGED;
        g_pEngine->ApplyMaterial(material);
        g_pEngine->SetTexGen(0, 0);
        g_pEngine->SetBatchFlag(false);
        g_pEngine->DrawIndexedTriangles(batch, s_aOrder, n);
        g_pEngine->EndBatch();
        // The caller's flags come back, with the change mark set so that the next use applies the
        // material anew.
        material->m_uFlags = flags | MAT_CHANGED;
    }
    if (more) {
        batch->m_nCount = 0;
        batch->Lock();
    }
}

void RSeaTerrain::DrawPatches()
{
    BVertexList* v = m_pMesh->m_pVertexList;
    if (!v || !m_pPatches)
        return;
    // Made when patches are first drawn and then reused; the destructor frees it.
    if (!m_pPatchVertices)
        m_pPatchVertices = g_pEngine->CreateVertexList(VERTEX_NORMAL | VERTEX_COLOR, 1, SEA_PATCH_BATCH);
    BVertexList* batch = m_pPatchVertices;
    if (!batch)
        return;
    uint16_t buffer[SEA_PATCH_INDICES];
    RMaterial* material = nullptr;
    const RMatrix4 identity;
    batch->m_nCount = 0;
    batch->Lock();
    v->Lock();
    for (RSeaPatch* p = m_pPatches; p; p = p->next) {
        if (!p->active || !p->material)
            continue;
        // A change of material sends out what has been gathered, so patches sharing a material and
        // added one after another go in a single draw.
        if (p->material != material) {
            DrawPatchBatch(material, true);
            material = p->material;
            // The texture coordinates are worked out below from the patch's matrix, so the
            // material must not transform them again.
            SetStageMatrix(material, identity);
        }
        const int32_t n = QueryTriangles(p->bounds, buffer, SEA_PATCH_INDICES);
        // Flushing makes room for the whole patch at once. This needs SEA_PATCH_INDICES to be no
        // larger than SEA_PATCH_BATCH, or one patch would not fit in an empty batch.
        if (batch->m_nCount + n > SEA_PATCH_BATCH)
            DrawPatchBatch(material, true);
        // A translucent patch gives its alpha to the material's diffuse colour.
        UColor colour = material->m_cDiffuse;
        // At 1 or above the material's own alpha stands; below it the patch's value replaces it,
        // so 0.5 becomes 127.
        if (p->alpha < 1.0f)
            colour.Set(colour.GetRed(), colour.GetGreen(), colour.GetBlue(),
                static_cast<int>(std::clamp(p->alpha, 0.0f, 1.0f) * 255.0f));
        const uint32_t c = colour.GetValue();
        const float(*m)[4] = p->matrix.m;
        for (int32_t i = 0; i < n; ++i) {
            RVector3 at, normal;
            v->GetVertex(buffer[i], &at, &normal);
            // Positions multiply the matrix as rows, with the translation in the fourth row. The
            // sea's current vertices are used, so the patch follows the waves.
            const float u = at.x * m[0][0] + at.y * m[1][0] + at.z * m[2][0] + m[3][0];
            const float w = at.x * m[0][1] + at.y * m[1][1] + at.z * m[2][1] + m[3][1];
            batch->AddVertex(at, normal, c, u, w);
        }
    }
    v->Unlock();
    // Sends the last batch and leaves the list unlocked; if no patch was active there is no
    // material and nothing is drawn.
    DrawPatchBatch(material, false);
}
