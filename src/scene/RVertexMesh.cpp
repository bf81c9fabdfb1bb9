/*
 * Owns a mesh's vertex list and turns it to and from the bytes of a record. ReadVertexPart
 * replaces the list and gathers the bounds in the same pass, WriteVertexPart puts out the matching
 * layout, and a derived mesh calls them before handling its own data. InstantiateMesh runs a
 * mesh's Read on a stored record and registers the result if it is sound. The loops over vertices
 * hold an RVertexLock.
 */
#include "scene/RVertexMesh.h"

#include <algorithm>
#include <cmath>

#include "engine/PLog.h"
#include "engine/UByteOrder.h"
#include "engine/UObjectRegistry.h"
#include "render/BEngine.h"
#include "render/BVertexList.h"
#include "scene/RMaterial.h"
#include "scene/RObject.h"

// Holds the list locked for a scope, so that an early return or break also unlocks it. A null list
// is accepted, which lets callers with no vertices skip the check.
RVertexLock::RVertexLock(BVertexList* list)
    : m_pList(list)
{
    if (m_pList)
        m_pList->Lock();
}

RVertexLock::~RVertexLock()
{
    if (m_pList)
        m_pList->Unlock();
}

// Copied by each mesh when it is constructed, so a change reaches only later meshes;
// c_nTexSetCount is read whenever a list is created.
uint32_t RVertexMesh::c_uDefaultFormat = VERTEX_NORMAL;
int32_t RVertexMesh::c_nTexSetCount = 1;

RVertexMesh::RVertexMesh()
    : m_uVertexFormat(c_uDefaultFormat)
{
    m_nType = GEOM_VERTEX_MESH;
}

RVertexMesh::~RVertexMesh()
{
    delete m_pVertexList;
}

void RVertexMesh::CreateVertexList(int32_t count)
{
    // The old list and its vertices are gone before the new one is made, and a missing engine ends
    // in the fatal error below.
    delete m_pVertexList;
    m_pVertexList = g_pEngine ? g_pEngine->CreateVertexList(m_uVertexFormat, c_nTexSetCount, count) : nullptr;
    if (m_pVertexList == 0)
        FatalError(-1, "m_pVertexList == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

int32_t RVertexMesh::GetVertexCount() const
{
    return m_pVertexList ? m_pVertexList->m_nCount : 0;
}

// The box of a mesh's vertices: set to the first, grown by each one after.
// Unlike RBoundingBox::AddPoint it neither holds the origin nor clamps.
static void GrowBounds(RBoundingBox& b, const RVector3& p, bool first)
{
    // Starting from the first point drops any box held before: x values of 5 and 7 give 5 to 7,
    // not 0 to 7.
    if (first) {
        b.Set(p.x, p.x, p.y, p.y, p.z, p.z);
        return;
    }
    b.m_rXMin = std::min(b.m_rXMin, p.x);
    b.m_rXMax = std::max(b.m_rXMax, p.x);
    b.m_rYMin = std::min(b.m_rYMin, p.y);
    b.m_rYMax = std::max(b.m_rYMax, p.y);
    b.m_rZMin = std::min(b.m_rZMin, p.z);
    b.m_rZMax = std::max(b.m_rZMax, p.z);
}

void RVertexMesh::ComputeBounds()
{
    // An empty mesh keeps the box and radius it had.
    const int32_t n = GetVertexCount();
    if (n == 0)
        return;
    RVertexLock lock(m_pVertexList);
    for (int32_t i = 0; i < n; ++i) {
        RVector3 p;
        m_pVertexList->GetVertex(i, &p);
        GrowBounds(m_boundingBox, p, i == 0);
    }
    m_fRadius = m_boundingBox.GetRadius();
}

void RVertexMesh::Offset(float x, float y, float z)
{
    if (m_uFlags & GEOM_FLAG_OFFSET)
        return;
    RGeometry::Offset(x, y, z);
    const int32_t n = GetVertexCount();
    RVertexLock lock(m_pVertexList);
    for (int32_t i = 0; i < n; ++i) {
        RVector3 p;
        m_pVertexList->GetVertex(i, &p);
        // A shift turns no normal, so only the position is handed back.
        m_pVertexList->SetVertex(i, RVector3(p.x + x, p.y + y, p.z + z));
    }
}

void RVertexMesh::Draw(RCamera*, RObject* object, bool, int32_t)
{
    if (!m_pVertexList || m_pVertexList->m_nCount < 1 || !g_pEngine)
        return;
    g_pEngine->ApplyMaterial(object->GetMaterial(m_nMaterial));
    g_pEngine->DrawPointList(m_pVertexList, 0, m_pVertexList->m_nCount);
}

int RVertexMesh::WriteVertexPart(RRecordWriter& out)
{
    int n = RGeometry::Write(out);
    const int32_t count = GetVertexCount();
    n += out.U16(static_cast<uint16_t>(count));
    const bool colour = (m_uVertexFormat & VERTEX_COLOR) != 0;
    RVertexLock lock(m_pVertexList);
    // Each vertex takes 46 bytes: eight floats, the colour at offset 32 and ten zero bytes.
    // ReadVertexPart relies on the same order and on MESH_VERTEX_SIZE, so a change here has to be
    // made there too.
    for (int32_t i = 0; i < count; ++i) {
        RVector3 p, nrm;
        uint32_t c = 0;
        float u = 0.0f, v = 0.0f;
        if (colour)
            m_pVertexList->GetVertex(i, &p, &nrm, &c, &u, &v);
        else
            m_pVertexList->GetVertex(i, &p, &nrm, &u, &v);
        for (float f : { p.x, p.y, p.z, nrm.x, nrm.y, nrm.z, u, v })
            n += out.F32(f);
        // Meshes without colour store 0, which keeps the vertex size the same for every format.
        n += out.U32(colour ? c : 0);
        n += out.U32(0);
        n += out.U16(0);
        n += out.U32(0);
    }
    return n;
}

int RVertexMesh::ReadVertexPart(RRecordReader& in)
{
    const size_t start = in.GetOffset();
    RGeometry::Read(in);
    uint16_t count = 0;
    in.U16(&count);
    if (in.Failed())
        return static_cast<int>(in.GetOffset() - start);
    // Checked before the old list is deleted or a new one is sized by the stored count.
    if (static_cast<size_t>(count) * MESH_VERTEX_SIZE > in.GetLeft()) {
        in.Fail("vertices beyond the record");
        return static_cast<int>(in.GetOffset() - start);
    }
    delete m_pVertexList;
    // CreateVertexList deletes m_pVertexList itself, so a pointer left here would be freed twice.
    m_pVertexList = nullptr;
    if (count > 0) {
        CreateVertexList(count);
        const bool colour = (m_uVertexFormat & VERTEX_COLOR) != 0;
        // The vertices are taken whole (their room was checked above) and
        // decoded in one pass, which also gathers their bounds.
        const size_t first = in.GetOffset();
        const uint8_t* v = in.Block(static_cast<size_t>(count) * MESH_VERTEX_SIZE);
        RBoundingBox& b = m_boundingBox;
        int added = 0;
        RVertexLock lock(m_pVertexList);
        for (; v && added < count; ++added, v += MESH_VERTEX_SIZE) {
            // Position, normal and texture coordinates, each of them finite.
            float f[8];
            int bad = -1;
            for (int k = 0; k < 8 && bad < 0; ++k) {
                const uint32_t bits = LoadBE32(v + 4 * k);
                // An exponent of all ones marks infinity or not-a-number: 0x7FC00000 is refused,
                // while 1.0, stored as 0x3F800000, passes.
                if ((bits & 0x7F800000u) == 0x7F800000u)
                    bad = k;
                f[k] = BitsToFloat(bits);
            }
            if (bad >= 0) {
                // The error points at the very number: for the third float of the third vertex
                // that is two vertex sizes plus 8 bytes after the first vertex.
                in.FailAt(
                    first + static_cast<size_t>(added) * MESH_VERTEX_SIZE + 4 * static_cast<size_t>(bad),
                    "number not finite");
                break;
            }
            const uint32_t c = LoadBE32(v + 32);
            const RVector3 p(f[0], f[1], f[2]), nrm(f[3], f[4], f[5]);
            if (colour)
                m_pVertexList->AddVertex(p, nrm, c, f[6], f[7]);
            else
                m_pVertexList->AddVertex(p, nrm, f[6], f[7]);
            GrowBounds(b, p, added == 0);
        }
        if (added > 0)
            m_fRadius = b.GetRadius();
    }
    // Positions far beyond any model give a radius no float holds.
    if (!in.Failed() && !std::isfinite(m_fRadius))
        in.Fail("vertices beyond any model");
    return static_cast<int>(in.GetOffset() - start);
}

int RVertexMesh::Write(RRecordWriter& out)
{
    return WriteVertexPart(out);
}

int RVertexMesh::Read(RRecordReader& in)
{
    return ReadVertexPart(in);
}

// Takes over the mesh: it is returned on success and deleted on each failure, where the result is
// null.
RGeometry* InstantiateMesh(RGeometry* mesh, uint32_t type, PFile* file, UObjStoreRecordDesc* desc)
{
    // A mesh loads nothing else while it is read: it is read from the
    // file's own buffer where that holds it.
    std::vector<uint8_t> copy;
    // The body may lie in copy, which therefore has to outlive the reader.
    const uint8_t* body = ReadRecordBodyInPlace(file, desc, &copy);
    if (!body) {
        delete mesh;
        return nullptr;
    }
    RRecordReader in(body, desc->size);
    const int size = mesh->Read(in);
    // Bytes left over count as damage too, but an error Read has already reported is kept.
    if (!in.Failed() && static_cast<uint32_t>(size) != desc->size)
        in.Fail("pDesc->uSize != (unsigned)uSize");
    if (in.Failed()) {
        ReportDamagedRecord(file, desc, in.GetError(), in.GetErrorOffset());
        delete mesh;
        return nullptr;
    }
    // Registered only after all checks, so the registry is never left with a mesh that was deleted
    // as damaged.
    if (g_pObjectRegistry)
        g_pObjectRegistry->AddObject(desc->name, mesh, type);
    return mesh;
}
