#pragma once

#include <cstdint>

#include "scene/RTriMesh.h"
#include "scene/RVertexMesh.h"

constexpr uint32_t RIndexMeshSignature = MakeSignature('I', 'N', 'D', 'M');
// The chain marker written after the last mesh of an INDM record.
constexpr uint32_t INDM_CHAIN_END = 0;

// Index mesh primitives.
enum EIndexPrimitive : int32_t { INDEX_TRIANGLES = 0, INDEX_LINES = 1 };

// Vertices drawn through a 16-bit index list as triangles or lines, with
// every pass of its material; it asks to be drawn after the rest of its model
// when its object keeps a deferred list.
class RIndexMesh : public RVertexMesh
{
public:
    explicit RIndexMesh(int32_t primitive);
    ~RIndexMesh() override;

    void Draw(RCamera* camera, RObject* object, bool clip, int32_t unused) override;
    void DrawDeferred(RObject* object, RDeferredList* list) override;
    // The whole chain of meshes behind this one goes into the record.
    int Write(RRecordWriter& out) override;
    int Read(RRecordReader& in) override;

    void SetIndices(const uint16_t* indices, int32_t count);
    int32_t GetFaceCount() const;
    // Index i of the list; a shared zero outside it.
    const uint16_t& GetIndex(int32_t i) const;

    static void* InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* arg);
    static void StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc);
    static void DeleteProc(uint32_t sig, void* object);

    // The copy of a triangle mesh drawn far away, its corners snapped to
    // the cells of the level as RTriMesh's are; built on first use, null
    // for level 0 (the mesh itself) or when it would not save enough.
    const RTriMeshLevel* GetLevel(int32_t level);

    int32_t m_nPrimitive;
    uint16_t* m_aIndices = nullptr;
    int32_t m_nIndexCnt = 0;

private:
    RTriMeshLevel m_aLevels[TRI_MESH_LEVELS];

    int WriteBody(RRecordWriter& out);
    int ReadBody(RRecordReader& in);
};
