#include "scene/RTriMesh.h"

#include <cstring>
#include <new>

#include "engine/PLog.h"
#include "render/BEngine.h"
#include "render/BVertexList.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RObject.h"

RTriMesh::RTriMesh()
{
    m_nType = GEOM_TRI_MESH;
}

RTriMesh::~RTriMesh()
{
    delete[] m_aGroups;
}

void RTriMesh::SetGroups(const RTriGroup* groups, int32_t count)
{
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

void RTriMesh::Draw(RCamera*, RObject* object, bool clip, int32_t)
{
    if (!m_pVertexList || !m_aGroups || !g_pEngine)
        return;
    g_pEngine->SetClipping(clip);
    uint32_t last = 0xFFFF;
    RMaterialLibrary* library = object->GetMaterialLibrary();
    for (int32_t i = 0; i < m_nGroupCnt; ++i) {
        const RTriGroup& g = m_aGroups[i];
        if (g.material != last) {
            last = g.material;
            RMaterial* m = (library && g.material < library->GetCount())
                ? library->GetMaterial(g.material)
                : RMaterialLibrary::GetDefaultMaterial();
            g_pEngine->ApplyMaterial(m);
        }
        switch (g.primitive) {
        case TRI_LIST:
            g_pEngine->DrawTriangleList(m_pVertexList, g.first, g.count);
            break;
        case TRI_STRIP:
            g_pEngine->DrawTriangleStrip(m_pVertexList, g.first, g.count);
            break;
        case TRI_FAN:
            g_pEngine->DrawTriangleFan(m_pVertexList, g.first, g.count);
            break;
        case TRI_LINE_LIST:
            g_pEngine->DrawLineList(m_pVertexList, g.first, g.count);
            break;
        case TRI_LINE_STRIP:
            g_pEngine->DrawLineStrip(m_pVertexList, g.first, g.count);
            break;
        case TRI_POINT_LIST:
            g_pEngine->DrawPointList(m_pVertexList, g.first, g.count);
            break;
        default:
            break;
        }
    }
    g_pEngine->SetClipping(true);
}

int RTriMesh::Write(RRecordWriter& out)
{
    int n = WriteVertexPart(out);
    n += out.U16(static_cast<uint16_t>(m_nGroupCnt));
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
        if (static_cast<int32_t>(g.first) + g.count > vertices) {
            in.Fail("group beyond the vertices");
            break;
        }
    }
    if (!in.Failed())
        SetGroups(groups.data(), count);
    return static_cast<int>(in.GetOffset() - start);
}

void* RTriMesh::InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void*)
{
    if (sig != RTriMeshSignature)
        FatalError(-1, "sig != RTriMeshSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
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
    if (sig != RTriMeshSignature)
        FatalError(-1, "sig != RTriMeshSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    delete static_cast<RTriMesh*>(object);
}
