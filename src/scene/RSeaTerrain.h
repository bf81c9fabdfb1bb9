#pragma once

#include <cstdint>
#include <vector>

#include "engine/RMatrix4.h"
#include "engine/RVector3.h"
#include "engine/UColor.h"
#include "scene/RObject.h"
#include "world/SGeoPosition.h"

class BImage;
class REnviroMgr;
class RIndexMesh;
struct RLightSet;

// Half side of the square around the sea's centre whose triangles write
// depth and follow the waves, metres.
constexpr float SEA_NEAR_HALF = 400.0f;
// Indices one patch may draw.
constexpr int32_t SEA_PATCH_INDICES = 2000;
// Vertices of one batch of patches (several patches' worth of triangles).
constexpr int32_t SEA_PATCH_BATCH = 6 * SEA_PATCH_INDICES;
// Glitter texture coordinates per unit of a facet's slope: the glitter
// image spans slopes of +-0.5 (about 27 degrees) around level water.
constexpr float SEA_GLITTER_SCALE = 1.0f;
// The smallest mesh width the quadtree accepts, metres.
constexpr float SEA_MIN_EXTENT = 2048.0f;

// One triangle of the ocean mesh in the list of a quadtree node.
struct RSeaTriangle
{
    uint16_t index[3];
    RSeaTriangle* next;
    RSeaTriangle* prev;
    // Where the triangle lay when the sea was built (x0, z0, x1, z1): a
    // patch query takes only the triangles that reach under it.
    float box[4];
};

// A square of the sea keeping the triangles that cross its children's
// borders; only the node holding the sea's centre is divided further.
class RSeaQuadNode
{
public:
    RSeaQuadNode(int32_t quadrant, float size, float minSize, float cx, float cz, RSeaTriangle** source,
        class BVertexList* vertices);
    virtual ~RSeaQuadNode();

    RSeaQuadNode(const RSeaQuadNode&) = delete;
    RSeaQuadNode& operator=(const RSeaQuadNode&) = delete;

    void Move(float dx, float dz);
    // Appends the indices of the triangles under the bounds, whole triangles
    // only and never past capacity; returns the new count.
    int32_t Query(
        float x0, float z0, float x1, float z1, uint16_t* out, int32_t count, int32_t capacity) const;

    int32_t m_nQuadrant;
    float m_fCentreX, m_fCentreZ;
    float m_fShiftX = 0.0f, m_fShiftZ = 0.0f; // moved since the sea was built
    float m_fMinX, m_fMinZ, m_fMaxX, m_fMaxZ;
    RSeaTriangle* m_pFirst = nullptr;
    RSeaTriangle* m_pLast = nullptr;
    RSeaQuadNode* m_apChildren[4] = {};

private:
    int32_t AppendOwn(
        float x0, float z0, float x1, float z1, uint16_t* out, int32_t count, int32_t capacity) const;
};

// A texture laid onto the sea (wake trails, effects) over the triangles
// under its bounds.
struct RSeaPatch
{
    // The width x length rectangle centred on the point and turned by the
    // angle about the vertical maps onto the texture.
    void SetPlacement(const RVector3& centre, float angle, float width, float length);

    bool active = true;
    RMaterial* material = nullptr; // none: not drawn
    RMatrix4 matrix;
    float bounds[4] = { 0.0f, 0.0f, 1.0f, 1.0f }; // x0, z0, x1, z1
    RSeaPatch* next = nullptr;
    float alpha = 1.0f;
};

// The sea surface of a 3D view: the ocean mesh kept centred on the focus
// point, its near part on the waves and shaded by them, with the sun's
// glitter, reflection coordinates and the patches laid over it.
class RSeaTerrain : public RObject
{
public:
    RSeaTerrain(
        REnviroMgr* manager, RIndexMesh* mesh, RMaterialLibrary* library, int32_t water, int32_t underwater);
    ~RSeaTerrain() override;

    void Draw(RCamera* camera, RDeferredList* list) override;
    void Update(float dt) override;
    bool IsObject() override;
    void SelectLights() override;

    void SetReflectionImage(BImage* image) { m_pReflectionImage = image; }
    void Update(const RVector3& centre);
    void UpdateOrigin();
    // Whether an object's bounding sphere reaches below the water over the
    // far part (which writes no depth), so it needs the water clip plane.
    bool NeedsClip(float x, float y, float z, float radius) const;
    RSeaPatch* AddPatch();
    void RemovePatch(RSeaPatch* patch);

    // The sun's glint on the water for the camera; false when the sun is
    // down or the camera under the sea. Each vertex's glitter coordinates
    // (the third texture set, or the second when the mesh has two) are the
    // tilt a wave facet there would need to mirror the sun into the eye,
    // SEA_GLITTER_SCALE per unit of slope about the middle of the glitter
    // image; the triangles that reach into the image are gathered for the
    // glitter pass, the far ones first.
    // With coordinatesKept the vertices still hold the coordinates of an
    // earlier call from this eye under this sun: only the triangles are
    // gathered again.
    bool Glitter(const RVector3& camera, const RLightSet& lights, bool coordinatesKept = false);
    void ReflectionCoordinates(const RVector3& camera);
    // Whether the water hides what lies under it: its material draws
    // without blending.
    bool IsOpaque();
    // The indices under the bounds (at most capacity, whole triangles).
    int32_t QueryTriangles(const float bounds[4], uint16_t* out, int32_t capacity) const;

    RIndexMesh* m_pMesh;
    REnviroMgr* m_pManager;
    RSeaTriangle* m_aTriangles = nullptr;
    int32_t m_nTriangleCnt = 0;
    RSeaTriangle* m_pLoose = nullptr;
    RSeaQuadNode* m_pQuadTree = nullptr;
    uint16_t* m_aIndices = nullptr;
    int32_t m_nIndexCnt = 0;
    int32_t m_nFarCnt = 0;
    RSeaPatch* m_pPatches = nullptr;
    int32_t m_nWater;
    int32_t m_nUnderwater;
    UColor m_cWater;
    RVector3 m_vCentre;
    SGeoPosition m_GeoCentre;
    float m_afWaterOffset[2] = { 0.0f, 0.0f };
    float m_afFirstPassOffset[2] = { 0.0f, 0.0f };
    float m_afSecondPassOffset[2] = { 0.0f, 0.0f };
    float m_afBaseOffset[2] = { 0.0f, 0.0f };
    float m_fExtent = 0.0f;
    float m_fCell = 1.0f;
    float m_fLastFrameTime = 0.0f;
    // The height of the waves the vertices follow: no trough lies deeper.
    float m_fWaveHeight = 0.25f;
    BImage* m_pReflectionImage = nullptr;
    // The triangles in the camera's view this frame, in the order of
    // m_aIndices (far part first): what the passes draw. Until the first
    // draw, all of them.
    void CullToView();
    uint16_t* m_aDrawIndices = nullptr;
    int32_t m_nDrawCnt = 0;
    int32_t m_nDrawFarCnt = 0;
    // Per triangle of m_aIndices: the middle (x, z) of its first place and
    // the radius round it, grown by the highest wave; and how far the mesh
    // has moved since.
    std::vector<float> m_afCullCircles;
    float m_afMeshShift[2] = { 0.0f, 0.0f };
    // The triangles the glitter reaches this frame, far part first: only
    // they are drawn by the glitter pass, whose image is black elsewhere.
    uint16_t* m_aGlitterIndices = nullptr;
    int32_t m_nGlitterCnt = 0;
    int32_t m_nGlitterFarCnt = 0;
    std::vector<float> m_afGlitterUV; // per vertex, this frame
    // Whether the glitter and reflection coordinates the vertices hold were
    // worked out from this eye under this sun over the waves as they stand
    // (the draw then works them out for this viewpoint): a second view from
    // the same place, a magnified one, draws with them as they are. Every
    // move of the vertices counts in m_uWaves.
    bool SameViewpoint(const RVector3& eye, const RVector3& sun);
    uint32_t m_uWaves = 0;
    uint32_t m_uViewWaves = 0;
    bool m_bViewKnown = false;
    RVector3 m_vViewEye;
    RVector3 m_vViewSun;
    // The patches of one material are drawn together: each patch's
    // triangles copied here with their texture coordinates under the patch
    // and its alpha in their colour. Made on the first draw.
    class BVertexList* m_pPatchVertices = nullptr;

private:
    RVector3 CameraPosition() const;
    void DrawPatches();
    // Draws the copies gathered for the material; with more to come the
    // list is emptied and locked again.
    void DrawPatchBatch(RMaterial* material, bool more);
};
