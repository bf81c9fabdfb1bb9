#pragma once

#include <cstdint>

#include "scene/RGeometry.h"

class BVertexList;

// Holds a vertex list locked for the life of the object (lists are written
// and read only while locked).
class RVertexLock
{
public:
    explicit RVertexLock(BVertexList* list);
    ~RVertexLock();
    RVertexLock(const RVertexLock&) = delete;
    RVertexLock& operator=(const RVertexLock&) = delete;

private:
    BVertexList* m_pList;
};

// Bytes of one stored vertex.
constexpr int MESH_VERTEX_SIZE = 46;

// A geometry holding an engine vertex list; drawn on its own as points.
class RVertexMesh : public RGeometry
{
public:
    RVertexMesh();
    ~RVertexMesh() override;

    void Offset(float x, float y, float z) override;
    void Draw(RCamera* camera, RObject* object, bool clip, int32_t unused) override;
    int Write(RRecordWriter& out) override;
    int Read(RRecordReader& in) override;

    void CreateVertexList(int32_t count);
    void ComputeBounds();
    int32_t GetVertexCount() const;

    // The format and texture-coordinate sets new meshes take (the sea model
    // loads with its own).
    static uint32_t c_uDefaultFormat;
    static int32_t c_nTexSetCount;

    BVertexList* m_pVertexList = nullptr;
    uint32_t m_uVertexFormat;
    int32_t m_nMaterial = 0;

protected:
    // The vertex part of the records: geometry part, count, vertices.
    int WriteVertexPart(RRecordWriter& out);
    int ReadVertexPart(RRecordReader& in);
};

// The shared instantiate step of the mesh records: reads the record into the
// new mesh, refuses it (deleted, null) when it is broken or its size differs
// from the descriptor's, and registers it under the record's name.
RGeometry* InstantiateMesh(RGeometry* mesh, uint32_t type, PFile* file, UObjStoreRecordDesc* desc);
