#pragma once

#include <cstdint>

#include "scene/RVertexMesh.h"

constexpr uint32_t RTriMeshSignature = MakeSignature('T', 'R', 'I', 'M');

// Triangle-mesh primitives.
enum ETriPrimitive : uint32_t {
    TRI_LIST = 0,
    TRI_STRIP = 1,
    TRI_FAN = 2,
    TRI_LINE_LIST = 3,
    TRI_LINE_STRIP = 4,
    TRI_POINT_LIST = 5,
};

// A run of consecutive vertices drawn as one primitive with one material.
struct RTriGroup
{
    uint32_t primitive;
    uint16_t first;
    uint16_t count;
    uint16_t material;
};

// Vertices drawn in groups; a material is applied only when it changes
// between consecutive groups. Stored as a TRIM record: the vertex part, the
// group count and the groups (primitive, first vertex, count, material).
class RTriMesh : public RVertexMesh
{
public:
    RTriMesh();
    ~RTriMesh() override;

    void Draw(RCamera* camera, RObject* object, bool clip, int32_t unused) override;
    int Write(RRecordWriter& out) override;
    int Read(RRecordReader& in) override;

    void SetGroups(const RTriGroup* groups, int32_t count);

    static void* InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* arg);
    static void StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc);
    static void DeleteProc(uint32_t sig, void* object);

    RTriGroup* m_aGroups = nullptr;
    int32_t m_nGroupCnt = 0;
};
