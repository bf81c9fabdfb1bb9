// The model records of object-store files that others wrote: materials,
// material libraries, nodes (with their data nodes) and both mesh kinds. The
// first byte picks the reader, the rest is the record body. A record that
// reads must write back in a form that reads to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/PLog.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "port/NullRender.h"
#include "render/BNullEngine.h"
#include "render/BVertexList.h"
#include "scene/RIndexMesh.h"
#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RNode.h"
#include "scene/RTriMesh.h"

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

// Storing a material without a name is refused (an internal error of the
// tool that stores it); what was read may well have none.
bool Writable(const RMaterial& m)
{
    return m.GetName()[0] != '\0';
}
template <typename T> bool Writable(const T&)
{
    return true;
}

// Reads, writes, reads the written bytes and writes them again: the two
// writes agree.
template <typename T, typename Make> void Stable(RRecordReader& in, Make make)
{
    T* first = make();
    first->Read(in);
    if (in.Failed()) {
        delete first;
        return;
    }
    Check(in.GetOffset() <= in.GetOffset() + in.GetLeft());
    if (!Writable(*first)) {
        delete first;
        return;
    }
    RRecordWriter w1;
    first->Write(w1);
    RRecordReader again(w1.GetBytes().data(), w1.GetSize());
    T* second = make();
    second->Read(again);
    Check(!again.Failed() && again.GetLeft() == 0);
    RRecordWriter w2;
    second->Write(w2);
    Check(w2.GetBytes() == w1.GetBytes());
    delete first;
    delete second;
}

void IndexChainChecks(RIndexMesh* mesh)
{
    for (RGeometry* g = mesh; g; g = g->GetNext()) {
        RIndexMesh* m = static_cast<RIndexMesh*>(g);
        for (int32_t i = 0; i < m->m_nIndexCnt; ++i)
            Check(m->m_aIndices[i] < m->GetVertexCount());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TPtrMgr ptrs(4096);
    static UObjectRegistry registry;
    static BNullEngine* engine = [] {
        g_bLogEnabled = false;
        g_pPtrMgr = &ptrs;
        g_pObjectRegistry = &registry;
        BNullEngine* e = new BNullEngine(64, 64, 32, false, port::NullRenderDefaultCaps());
        e->m_pDevice->SetRecording(false);
        g_pEngine = e;
        return e;
    }();
    (void)engine;
    if (size < 1)
        return 0;
    RRecordReader in(data + 1, size - 1);
    switch (data[0] % 5) {
    case 0:
        Stable<RMaterial>(in, [] { return new RMaterial; });
        break;
    case 1: {
        RMaterialLibrary* lib = RMaterialLibrary::ReadNew(in);
        if (lib) {
            Check(lib->GetCount() >= 1 && lib->GetCapacity() >= lib->GetCount());
            bool named = true;
            for (int32_t i = 1; i < lib->GetCount(); ++i)
                named = named && Writable(*lib->GetMaterial(i));
            if (!named) {
                delete lib;
                break;
            }
            RRecordWriter w;
            lib->Write(w);
            RRecordReader again(w.GetBytes().data(), w.GetSize());
            RMaterialLibrary* back = RMaterialLibrary::ReadNew(again);
            Check(back && back->GetCount() == lib->GetCount());
            delete back;
        }
        delete lib;
        break;
    }
    case 2: {
        RNode* node = RNode::ReadNew(in);
        if (node) {
            RRecordWriter w;
            node->Write(w);
            RRecordReader again(w.GetBytes().data(), w.GetSize());
            RNode* back = RNode::ReadNew(again);
            Check(back && back->GetChildCount() == node->GetChildCount());
            delete back;
        }
        delete node;
        break;
    }
    case 3: {
        RIndexMesh* mesh = new RIndexMesh(INDEX_TRIANGLES);
        mesh->Read(in);
        if (!in.Failed())
            IndexChainChecks(mesh);
        delete mesh;
        RRecordReader again(data + 1, size - 1);
        Stable<RIndexMesh>(again, [] { return new RIndexMesh(INDEX_TRIANGLES); });
        break;
    }
    default:
        Stable<RTriMesh>(in, [] { return new RTriMesh; });
        break;
    }
    return 0;
}
