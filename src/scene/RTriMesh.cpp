/*
 * Draws and stores meshes whose vertices are split into groups, each with a primitive and a
 * material. Draw picks a level from the distance to the camera, takes the nearest finer copy that
 * exists or else the mesh itself, and lets DrawGroups leave out what the sea hides. Read checks
 * the groups against the vertices before SetGroups takes them over. The static procs tie reading,
 * writing and deleting to the object store by signature.
 */
#include "scene/RTriMesh.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>

#include "engine/PLog.h"
#include "render/BEngine.h"
#include "render/BVertexList.h"
#include "scene/RCamera.h"
#include "scene/REnviroHooks.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RObject.h"

RTriMesh::RTriMesh()
{
    m_nType = GEOM_TRI_MESH;
}

RTriMesh::~RTriMesh()
{
    FreeLevels();
    delete[] m_aGroups;
}

void RTriMesh::SetGroups(const RTriGroup* groups, int32_t count)
{
    // The copies were built from the old groups and would go on being drawn. The old array is
    // freed too before the new one is filled, so groups must not point into it.
    FreeLevels();
    delete[] m_aGroups;
    m_aGroups = nullptr;
    m_nGroupCnt = 0;
    if (count <= 0)
        return;
    m_aGroups = new (std::nothrow) RTriGroup[static_cast<size_t>(count)];
    if (m_aGroups == NULL)
        FatalError(-1, "(m_aGroups==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    std::memcpy(m_aGroups, groups, sizeof(RTriGroup) * static_cast<size_t>(count));
    m_nGroupCnt = count;
}

void RTriMesh::Draw(RCamera* camera, RObject* object, bool clip, int32_t)
{
    if (!m_pVertexList || !m_aGroups || !g_pEngine)
        return;
    BVertexList* vertices = m_pVertexList;
    const uint16_t* indices = nullptr;
    const RTriGroup* groups = m_aGroups;
    int32_t groupCnt = m_nGroupCnt;
    // Far away, a coarser copy gives the same picture from fewer triangles.
    int32_t level = LevelFor(camera, object, m_fRadius);
    const RTriMeshLevel* drawn = nullptr;
    // GetLevel gives null for a level that keeps no copy, so level 3 may fall back to 2, 1 or 0.
    // If none has one, indices stays null and the mesh's own vertices are drawn.
    for (; level >= 0; --level)
        if (const RTriMeshLevel* copy = GetLevel(level)) {
            vertices = copy->vertices;
            indices = copy->indices;
            groups = copy->groups;
            groupCnt = copy->groupCnt;
            drawn = copy;
            break;
        }
    g_pEngine->SetClipping(clip);
    DrawGroups(vertices, indices, groups, groupCnt, object, drawn, drawn ? DepthShown(*drawn, camera) : 0);
    g_pEngine->SetClipping(true);
}

int32_t RTriMesh::LevelFor(const RCamera* camera, RObject* object, float radius, float share)
{
    // Written as a negation so that a field of view that is not a number also ends at level 0.
    if (!camera || !object || !g_pEngine || !(camera->m_fFieldOfView > 0.0f))
        return 0;
    const URect& view = g_pEngine->m_rViewport;
    const int32_t width = view.right > view.left ? view.right - view.left : g_pEngine->m_nWidth;
    // The field of view already tells how far a zoomed view magnifies:
    // only the detail setting is taken besides.
    const float lod = g_pEngine->m_fLODFactor;
    // Measured to the near side of the mesh's sphere, so it is negative with the camera inside; a
    // larger detail factor acts like a greater distance and gives a coarser level.
    const float distance
        = ((object->GetWorldPosition() - camera->GetWorldPosition()).Length() - radius) * lod;
    if (width <= 0 || distance <= 1.0f)
        return 0;
    // Half the width in pixels over half the width in metres seen at that distance. With 1000
    // pixels, a 90 degree view, distance 500 and share 1 this is 1 pixel per metre: cells of 2.4 m
    // cover 2.4 pixels and pass the limit of 3, those of 4.8 m do not, so level 2 is chosen. A
    // share of 0.5 doubles the scale and gives level 1.
    return LevelForScale(
        0.5f * static_cast<float>(width) / (std::tan(0.5f * camera->m_fFieldOfView) * distance * share));
}

int32_t RTriMesh::DepthShown(const RTriMeshLevel& copy, const RCamera* camera)
{
    REnviroHooks* env = REnviroHooks::Get();
    const float hidden = env && camera ? env->HiddenBelow(camera) : -FLT_MAX;
    // Nothing is hidden without hooks or a camera, so every triangle is drawn.
    if (hidden <= -FLT_MAX)
        return TRI_MESH_DEPTHS;
    // The highest a corner at height y of the mesh can stand in the world,
    // whatever its x and z: the mesh may roll and pitch with its ship.
    const RMatrix4& m = g_pEngine->m_mWorld;
    // The engine's current world matrix is read, so the object's transform must be applied before
    // the mesh is drawn.
    const float up = m.m[1][1];
    if (up < 0.1f) // lying on its side or upside down
        return TRI_MESH_DEPTHS;
    // The signs of x and z are unknown, so both tilts are taken at their largest upward effect.
    const float lift
        = std::fabs(m.m[0][1]) * copy.halfWidth + std::fabs(m.m[2][1]) * copy.halfLength + m.m[3][1];
    // Triangles wholly below y stay hidden: the first depth at or below it.
    const float y = (hidden - lift) / up;
    // For an upright mesh at height 0 and a hidden level of -2, y is -2: the steps -0.5 and -1.5
    // lie above it and -3 does not, so depth is 2 and only triangles wholly below -3 are left out.
    int32_t depth = 0;
    while (depth < TRI_MESH_DEPTHS && TRI_MESH_DEPTH_STEPS[depth] > y)
        ++depth;
    return depth;
}

void RTriMesh::DrawGroups(BVertexList* vertices, const uint16_t* indices, const RTriGroup* groups,
    int32_t count, RObject* object, const RTriMeshLevel* reach, int32_t depth)
{
    // No material has been applied yet; a first group that carries this very number keeps the one
    // already set.
    uint32_t last = 0xFFFF;
    RMaterialLibrary* library = object->GetMaterialLibrary();
    for (int32_t i = 0; i < count; ++i) {
        const RTriGroup& g = groups[i];
        if (g.material != last) {
            last = g.material;
            RMaterial* m = (library && g.material < library->GetCount())
                ? library->GetMaterial(g.material)
                : RMaterialLibrary::GetDefaultMaterial();
            g_pEngine->ApplyMaterial(m);
        }
        switch (g.primitive) {
        case TRI_LIST:
            // The triangles of a list are sorted by depth, so cutting it means drawing a shorter
            // run from the same start. A count of 0 means the whole list is hidden.
            if (indices && reach && depth < TRI_MESH_DEPTHS
                && i < static_cast<int32_t>(reach->reach.size())) {
                const int32_t shown = reach->reach[static_cast<size_t>(i)][static_cast<size_t>(depth)];
                if (shown > 0)
                    g_pEngine->DrawIndexedTriangles(vertices, indices + g.first, shown);
            } else if (indices)
                g_pEngine->DrawIndexedTriangles(vertices, indices + g.first, g.count);
            else
                g_pEngine->DrawTriangleList(vertices, g.first, g.count);
            break;
        case TRI_STRIP:
            g_pEngine->DrawTriangleStrip(vertices, g.first, g.count);
            break;
        case TRI_FAN:
            g_pEngine->DrawTriangleFan(vertices, g.first, g.count);
            break;
        case TRI_LINE_LIST:
            g_pEngine->DrawLineList(vertices, g.first, g.count);
            break;
        case TRI_LINE_STRIP:
            g_pEngine->DrawLineStrip(vertices, g.first, g.count);
            break;
        case TRI_POINT_LIST:
            g_pEngine->DrawPointList(vertices, g.first, g.count);
            break;
        default:
            break;
        }
    }
}

int RTriMesh::Write(RRecordWriter& out)
{
    int n = WriteVertexPart(out);
    n += out.U16(static_cast<uint16_t>(m_nGroupCnt));
    // Eight bytes a group, the size Read counts on.
    for (int32_t i = 0; i < m_nGroupCnt; ++i) {
        const RTriGroup& g = m_aGroups[i];
        n += out.U16(static_cast<uint16_t>(g.primitive));
        n += out.U16(g.first);
        n += out.U16(g.count);
        n += out.U16(g.material);
    }
    return n;
}

int RTriMesh::Read(RRecordReader& in)
{
    const size_t start = in.GetOffset();
    ReadVertexPart(in);
    uint16_t count = 0;
    in.U16(&count);
    if (in.Failed())
        return static_cast<int>(in.GetOffset() - start);
    // Checked before the array is allocated: 100 groups need 800 bytes still in the record.
    if (static_cast<size_t>(count) * 8 > in.GetLeft()) {
        in.Fail("groups beyond the record");
        return static_cast<int>(in.GetOffset() - start);
    }
    std::vector<RTriGroup> groups(count);
    const int32_t vertices = GetVertexCount();
    for (RTriGroup& g : groups) {
        uint16_t primitive = 0;
        in.U16(&primitive);
        in.U16(&g.first);
        in.U16(&g.count);
        in.U16(&g.material);
        g.primitive = primitive;
        if (in.Failed())
            break;
        if (primitive > TRI_POINT_LIST) {
            in.Fail("unknown group primitive");
            break;
        }
        // The sum needs more than 16 bits: 60000 + 10000 must count as 70000, not wrap to 4464.
        if (static_cast<int32_t>(g.first) + g.count > vertices) {
            in.Fail("group beyond the vertices");
            break;
        }
    }
    // The groups are taken over only when all of them were read and passed.
    if (!in.Failed())
        SetGroups(groups.data(), count);
    return static_cast<int>(in.GetOffset() - start);
}

void* RTriMesh::InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void*)
{
    if (sig != RTriMeshSignature)
        FatalError(-1, "sig != RTriMeshSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // InstantiateMesh takes over the new mesh and deletes it if the record cannot be read.
    return InstantiateMesh(new RTriMesh, RTriMeshSignature, file, desc);
}

void RTriMesh::StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    if (sig != RTriMeshSignature)
        FatalError(-1, "sig != RTriMeshSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    RRecordWriter out;
    static_cast<RTriMesh*>(object)->Write(out);
    StoreRecordBody(file, desc, RTriMeshSignature, out);
}

void RTriMesh::DeleteProc(uint32_t sig, void* object)
{
    // The cast from void* checks nothing, so the signature alone tells that the object is an
    // RTriMesh.
    if (sig != RTriMeshSignature)
        FatalError(-1, "sig != RTriMeshSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    delete static_cast<RTriMesh*>(object);
}
