#pragma once

#include <cstdint>

#include "scene/RVertexMesh.h"

class BVertexList;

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

// The copies a mesh draws with: level 0 is the mesh itself with its shared
// corners merged and drawn by index (the device shades each vertex once, not
// once per triangle); the further levels, for drawing it far away, have
// their corners snapped to a grid of cells, so that the triangles smaller
// than a cell fall away.
constexpr int32_t TRI_MESH_LEVELS = 4;
// Cell sizes of the levels in metres of the mesh (0: no snapping).
constexpr float TRI_MESH_LEVEL_CELLS[TRI_MESH_LEVELS] = { 0.0f, 1.2f, 2.4f, 4.8f };
// A level is drawn while its cells cover at most this many pixels on screen.
constexpr float TRI_MESH_LEVEL_PIXELS = 3.0f;

// Groups of triangle lists count indices into the copy's index array, the
// other groups vertices of its list.
struct RTriMeshLevel
{
    BVertexList* vertices = nullptr;
    uint16_t* indices = nullptr;
    RTriGroup* groups = nullptr;
    int32_t groupCnt = 0;
    bool built = false; // a level that saves nothing keeps no copy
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

    // The level to draw at for this many pixels per metre: the coarsest
    // whose cells stay small enough on screen.
    static int32_t LevelForScale(float pixelsPerMetre);
    // Builds the copy of a level on first use; null when it would not save
    // enough over the mesh (the mesh is drawn as it is instead).
    const RTriMeshLevel* GetLevel(int32_t level);

    static void* InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* arg);
    static void StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc);
    static void DeleteProc(uint32_t sig, void* object);

    RTriGroup* m_aGroups = nullptr;
    int32_t m_nGroupCnt = 0;
    RTriMeshLevel m_aLevels[TRI_MESH_LEVELS];

private:
    void DrawGroups(BVertexList* vertices, const uint16_t* indices, const RTriGroup* groups, int32_t count,
        RObject* object);
    void FreeLevels();
};
