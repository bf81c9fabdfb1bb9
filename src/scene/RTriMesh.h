#pragma once

#include <array>
#include <cstdint>
#include <vector>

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

// Each triangle list of a copy is ordered by how deep its triangles reach
// below the mesh's level y = 0: those with a corner above the first depth
// come first, then those wholly below it but not the next, and so on.
// Seen from above an opaque sea, what lies wholly below its lowest trough
// cannot show, and a list is drawn only down to the depths that may.
constexpr int32_t TRI_MESH_DEPTHS = 6;
constexpr float TRI_MESH_DEPTH_STEPS[TRI_MESH_DEPTHS] = { -0.5f, -1.5f, -3.0f, -5.0f, -8.0f, -12.0f };

// Groups of triangle lists count indices into the copy's index array, the
// other groups vertices of its list.
struct RTriMeshLevel
{
    BVertexList* vertices = nullptr;
    uint16_t* indices = nullptr;
    RTriGroup* groups = nullptr;
    int32_t groupCnt = 0;
    bool built = false; // a level that saves nothing keeps no copy
    // Per group: the indices of its triangles reaching above each depth
    // (the rest of a triangle list lies wholly below it).
    std::vector<std::array<uint16_t, TRI_MESH_DEPTHS>> reach;
    // The largest |x| and |z| of the copy's corners.
    float halfWidth = 0.0f, halfLength = 0.0f;
};

// Builds the drawing copy of triangles in groups over a vertex list, their
// corners snapped to cells of the sizes along x, y and z (0: none);
// corners, when given, list the vertices of the triangle lists' corners (an
// index mesh's). With keepLong a triangle that would fall away but is long
// (a sliver of a mast, a yard or a rail) stays as it was. The copy keeps no
// vertices when it would not save enough over the source, unless, with no
// snapping, it leaves triangles out below the first depth.
void BuildMeshLevel(BVertexList* source, const RTriGroup* groups, int32_t groupCnt, const uint16_t* corners,
    int32_t cornerCnt, const RVector3& cells, bool keepLong, RTriMeshLevel& copy);
void FreeMeshLevels(RTriMeshLevel (&levels)[TRI_MESH_LEVELS]);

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
    // The level for a mesh of that radius on the object seen by the camera
    // (0 without a camera); with a finer share, its cells cover that share
    // of TRI_MESH_LEVEL_PIXELS.
    static int32_t LevelFor(const RCamera* camera, RObject* object, float radius, float share = 1.0f);
    // Builds the copy of a level on first use; null when it would not save
    // enough over the mesh, in vertices or in triangles the sea may hide
    // (the mesh is drawn as it is instead).
    const RTriMeshLevel* GetLevel(int32_t level);

    static void* InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* arg);
    static void StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc);
    static void DeleteProc(uint32_t sig, void* object);

    RTriGroup* m_aGroups = nullptr;
    int32_t m_nGroupCnt = 0;
    RTriMeshLevel m_aLevels[TRI_MESH_LEVELS];

    // How deep the triangle lists of the copy are drawn for the camera: the
    // index into TRI_MESH_DEPTH_STEPS of the depth below which the view's
    // sea hides the mesh as it now stands, or TRI_MESH_DEPTHS for all.
    static int32_t DepthShown(const RTriMeshLevel& copy, const RCamera* camera);

private:
    // reach, when given, cuts each triangle list at the depth index depth.
    void DrawGroups(BVertexList* vertices, const uint16_t* indices, const RTriGroup* groups, int32_t count,
        RObject* object, const RTriMeshLevel* reach = nullptr, int32_t depth = TRI_MESH_DEPTHS);
    void FreeLevels();
};
