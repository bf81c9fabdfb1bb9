#pragma once

#include <cstdint>

#include "engine/RBoundingBox.h"
#include "engine/TPtrMgr.h"
#include "render/BEngine.h"
#include "scene/RRecordIO.h"

class RCamera;
class RMaterialLibrary;
class RObject;
struct RDeferredList;

// Geometry types.
enum ERGeometryType : int32_t {
    GEOM_BASE = 0,
    GEOM_VERTEX_MESH = 1, // vertex and index meshes
    GEOM_TRI_MESH = 2,
    GEOM_DATA_NODE = 4,
    GEOM_QUAD = 5,
};

// Geometry flags.
constexpr uint32_t GEOM_FLAG_VALID = 0x01;
constexpr uint32_t GEOM_FLAG_PREPARED = 0x02;
constexpr uint32_t GEOM_FLAG_DEFERRED = 0x04;
constexpr uint32_t GEOM_FLAG_OFFSET = 0x10;

// Bytes of the geometry part that opens every stored geometry.
constexpr int GEOMETRY_PART_SIZE = 64;

// The base of everything an object draws and a model node carries. Geometries
// chain through their next link; the head of a chain owns the rest.
class RGeometry
{
public:
    RGeometry() = default;
    virtual ~RGeometry(); // 0
    virtual void Prepare(const TPtr<RMaterialLibrary>& library); // 1
    virtual void Offset(float x, float y, float z); // 2
    virtual void Draw(RCamera* camera, RObject* object, bool clip, int32_t unused); // 3
    virtual void DrawDeferred(RObject* object, RDeferredList* list); // 4
    // The stored form: Write appends and returns the bytes written; Read
    // returns the bytes read (the reader holds any fault).
    virtual int Write(RRecordWriter& out); // 5
    virtual int Read(RRecordReader& in); // 6

    RGeometry(const RGeometry&) = delete;
    RGeometry& operator=(const RGeometry&) = delete;

    const char* GetName() const { return m_sName; }
    void SetName(const char* name) { CopyName(m_sName, name); }
    RGeometry* GetNext() const { return m_pNext; }
    // Appends a geometry at the end of this chain.
    void AppendGeometry(RGeometry* geometry);

    int32_t m_nType = GEOM_BASE;
    uint32_t m_uFlags = GEOM_FLAG_VALID;
    char m_sName[32] = {};
    float m_fRadius = 0.0f;
    RBoundingBox m_boundingBox;
    RGeometry* m_pNext = nullptr;
};

// One camera-facing quad drawn as an engine billboard (flares, sun and moon).
class RQuad : public RGeometry
{
public:
    RQuad(float width, float height, int32_t material);

    void SetSize(float width, float height);
    // 1 rises from its base, 2 hangs from its top, anything else centred.
    void SetFacing(int32_t mode);
    void Draw(RCamera* camera, RObject* object, bool clip, int32_t unused) override;

    BBillboard m_Billboard;
    int32_t m_nMaterial;
};
