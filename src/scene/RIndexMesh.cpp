/*
 * Keeps one index list over the vertices of its base class, draws it as triangles or lines with
 * the passes of its material, and stores it in a record. SetIndices owns the index array and first
 * drops the coarser copies that GetLevel builds from it on demand, so no copy outlasts a change
 * made through it. Draw takes such a copy when the level asked for has one, else the full mesh.
 * Write and Read turn a chain of meshes into one record and back, and the static procs join this
 * to the object store.
 */
#include "scene/RIndexMesh.h"

#include <cstring>
#include <new>

#include "engine/PLog.h"
#include "engine/UByteOrder.h"
#include "render/BEngine.h"
#include "render/BVertexList.h"
#include "scene/RMaterial.h"
#include "scene/RObject.h"

namespace {
constexpr uint32_t TAG_INDM = RIndexMeshSignature;
} // namespace

RIndexMesh::RIndexMesh(int32_t primitive)
    : m_nPrimitive(primitive)
{
    m_uFlags |= GEOM_FLAG_DEFERRED;
    m_uVertexFormat |= VERTEX_COLOR;
}

RIndexMesh::~RIndexMesh()
{
    FreeMeshLevels(m_aLevels);
    delete[] m_aIndices;
}

const RTriMeshLevel* RIndexMesh::GetLevel(int32_t level)
{
    // A list longer than 0xFFFF gets no copy, because the group built below holds its count in 16
    // bits and would cut it short.
    if (level <= 0 || level >= TRI_MESH_LEVELS || m_nPrimitive != INDEX_TRIANGLES || !m_pVertexList
        || !m_aIndices || m_nIndexCnt <= 0 || m_nIndexCnt > 0xFFFF || !g_pEngine)
        return nullptr;
    RTriMeshLevel& copy = m_aLevels[level];
    if (!copy.built) {
        // The fittings of a ship are thin: their long slivers stay, so
        // that masts, yards and rails keep their outline far away.
        const float cell = TRI_MESH_LEVEL_CELLS[level];
        // The mesh has no groups of its own, so one group starting at index 0 stands for the whole
        // list.
        const RTriGroup all = { TRI_LIST, 0, static_cast<uint16_t>(m_nIndexCnt), 0 };
        BuildMeshLevel(
            m_pVertexList, &all, 1, m_aIndices, m_nIndexCnt, RVector3(cell, cell, cell), true, copy);
    }
    return copy.vertices ? &copy : nullptr;
}

const uint16_t& RIndexMesh::GetIndex(int32_t i) const
{
    // The result is a reference, so the fallback needs storage that outlives the call.
    static const uint16_t c_uNone = 0;
    return i >= 0 && i < m_nIndexCnt && m_aIndices != nullptr ? m_aIndices[i] : c_uNone;
}

int32_t RIndexMesh::GetFaceCount() const
{
    // Whole division drops leftover indices: 7 of them make 2 triangles, or 3 lines.
    if (m_nPrimitive == INDEX_TRIANGLES)
        return m_nIndexCnt / 3;
    if (m_nPrimitive == INDEX_LINES)
        return m_nIndexCnt / 2;
    return 0;
}

void RIndexMesh::SetIndices(const uint16_t* indices, int32_t count)
{
    // The copies were made from the old list, so they go with it. The array passed in must not be
    // the mesh's own, which is freed before the copying.
    FreeMeshLevels(m_aLevels);
    delete[] m_aIndices;
    // Cleared before the early return, so that a count of zero or less leaves an empty mesh and no
    // dangling pointer.
    m_aIndices = nullptr;
    m_nIndexCnt = 0;
    if (count <= 0)
        return;
    // The nothrow form gives null instead of throwing, which lets the check below report the
    // failure.
    m_aIndices = new (std::nothrow) uint16_t[static_cast<size_t>(count)];
    if (m_aIndices == NULL)
        FatalError(-1, "(m_aIndices==NULL)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    std::memcpy(m_aIndices, indices, sizeof(uint16_t) * static_cast<size_t>(count));
    m_nIndexCnt = count;
}

void RIndexMesh::Draw(RCamera* camera, RObject* object, bool clip, int32_t)
{
    if (!m_pVertexList || !g_pEngine)
        return;
    // Far away, a coarser copy gives the same picture from fewer
    // triangles, and from above the sea only what may show of it.
    BVertexList* vertices = m_pVertexList;
    const uint16_t* indices = m_aIndices;
    int32_t count = m_nIndexCnt;
    // Fittings are small: their cells stay within half as many pixels as a
    // hull's, so that a funnel's band or a gun's shield keeps its place.
    for (int32_t level = RTriMesh::LevelFor(camera, object, m_fRadius, 0.5f); level > 0; --level)
        if (const RTriMeshLevel* copy = GetLevel(level)) {
            // Vertices and indices are switched together, since the indices of a copy count into
            // its own vertices. If no level down to 1 has a copy, the loop ends with the full mesh
            // still chosen.
            vertices = copy->vertices;
            indices = copy->indices;
            count = 0;
            if (copy->groupCnt > 0 && !copy->reach.empty()) {
                // The reach table gives the number of indices to draw for a depth. A depth of
                // TRI_MESH_DEPTHS or more lies outside the table and takes the whole group.
                const int32_t depth = RTriMesh::DepthShown(*copy, camera);
                count = depth < TRI_MESH_DEPTHS ? copy->reach[0][static_cast<size_t>(depth)]
                                                : copy->groups[0].count;
            }
            break;
        }
    g_pEngine->SetClipping(clip);
    for (RMaterial* pass = object->GetMaterial(m_nMaterial); pass; pass = pass->m_pNextPass) {
        if (pass->m_uFlags & MAT_SKIP_PASS)
            continue;
        g_pEngine->ApplyMaterial(pass);
        // Tested after ApplyMaterial, so a pass with nothing to draw still sets its material.
        if (count <= 0)
            continue;
        if (m_nPrimitive == INDEX_TRIANGLES)
            g_pEngine->DrawIndexedTriangles(vertices, indices, count);
        else if (m_nPrimitive == INDEX_LINES)
            g_pEngine->DrawIndexedLines(m_pVertexList, m_aIndices, m_nIndexCnt);
    }
    g_pEngine->SetClipping(true);
}

void RIndexMesh::DrawDeferred(RObject* object, RDeferredList* list)
{
    list->entries.push_back({ this, object, object->GetMaterial(m_nMaterial) });
}

int RIndexMesh::WriteBody(RRecordWriter& out)
{
    // Read back by ReadBody in this same order: vertex part, primitive, material, count, indices.
    // The count takes 16 bits, so a longer list does not fit the record.
    int n = WriteVertexPart(out);
    n += out.U16(static_cast<uint16_t>(m_nPrimitive));
    n += out.U16(static_cast<uint16_t>(m_nMaterial));
    n += out.U16(static_cast<uint16_t>(m_nIndexCnt));
    for (int32_t i = 0; i < m_nIndexCnt; ++i)
        n += out.U16(m_aIndices[i]);
    return n;
}

int RIndexMesh::Write(RRecordWriter& out)
{
    int n = WriteBody(out);
    // Chained index meshes follow their tag; the chain is walked, not
    // recursed, so its length costs no stack.
    for (RGeometry* g = m_pNext; g; g = g->m_pNext) {
        // The first geometry of another kind ends the chain in the record, even if index meshes
        // follow it.
        RIndexMesh* mesh = dynamic_cast<RIndexMesh*>(g);
        if (!mesh)
            break;
        n += out.U32(TAG_INDM);
        // WriteBody rather than Write, which would walk the rest of the chain again and put an end
        // marker in its middle.
        n += mesh->WriteBody(out);
    }
    return n + out.U32(INDM_CHAIN_END);
}

int RIndexMesh::ReadBody(RRecordReader& in)
{
    const size_t start = in.GetOffset();
    ReadVertexPart(in);
    uint16_t primitive = 0, material = 0, count = 0;
    in.U16(&primitive);
    in.U16(&material);
    in.U16(&count);
    if (in.Failed())
        return static_cast<int>(in.GetOffset() - start);
    // Checked before anything is allocated or changed: a count of 300 needs 600 bytes left in the
    // record.
    if (static_cast<size_t>(count) * 2 > in.GetLeft()) {
        in.Fail("indices beyond the record");
        return static_cast<int>(in.GetOffset() - start);
    }
    m_nPrimitive = primitive;
    m_nMaterial = material;
    // The indices are taken whole (their room was checked above); the fault
    // of one past the vertices is placed behind it.
    const size_t first = in.GetOffset();
    const uint8_t* p = in.Block(static_cast<size_t>(count) * 2);
    std::vector<uint16_t> indices(count);
    const int32_t vertices = GetVertexCount();
    for (uint16_t i = 0; p && i < count; ++i) {
        indices[i] = LoadBE16(p + 2 * static_cast<size_t>(i));
        if (indices[i] >= vertices) {
            // A bad index at i = 0 is reported at first + 2. The mesh then keeps the index list it
            // had, as SetIndices has not run.
            in.FailAt(first + 2 * (static_cast<size_t>(i) + 1), "index beyond the vertices");
            return static_cast<int>(in.GetOffset() - start);
        }
    }
    SetIndices(indices.data(), count);
    m_uFlags |= GEOM_FLAG_DEFERRED;
    return static_cast<int>(in.GetOffset() - start);
}

int RIndexMesh::Read(RRecordReader& in)
{
    const size_t start = in.GetOffset();
    ReadBody(in);
    RIndexMesh* last = this;
    while (!in.Failed()) {
        uint32_t marker = 0;
        if (!in.U32(&marker) || marker != TAG_INDM)
            break;
        RIndexMesh* next = new RIndexMesh(INDEX_TRIANGLES);
        // Linked before its body is read, so a mesh whose body fails still belongs to the chain
        // and is not lost.
        last->m_pNext = next;
        last = next;
        next->ReadBody(in);
    }
    return static_cast<int>(in.GetOffset() - start);
}

void* RIndexMesh::InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void*)
{
    if (sig != RIndexMeshSignature)
        FatalError(-1, "sig != RIndexMeshSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // The primitive given here is a placeholder that ReadBody replaces with the stored one.
    return InstantiateMesh(new RIndexMesh(INDEX_TRIANGLES), RIndexMeshSignature, file, desc);
}

void RIndexMesh::StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    if (sig != RIndexMeshSignature)
        FatalError(-1, "sig != RIndexMeshSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    RRecordWriter out;
    static_cast<RIndexMesh*>(object)->Write(out);
    StoreRecordBody(file, desc, RIndexMeshSignature, out);
}

void RIndexMesh::DeleteProc(uint32_t sig, void* object)
{
    if (sig != RIndexMeshSignature)
        FatalError(-1, "sig != RIndexMeshSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    delete static_cast<RIndexMesh*>(object);
}
