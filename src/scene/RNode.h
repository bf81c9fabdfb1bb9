#pragma once

#include <cstdint>

#include "engine/RBoundingBox.h"
#include "engine/RVector3.h"
#include "engine/TPtrMgr.h"
#include "scene/RGeometry.h"
#include "scene/RRecordIO.h"

class PPath;
class RMaterialLibrary;
class RObject;

constexpr uint32_t RNodeSignature = MakeSignature('N', 'O', 'D', 'E');
constexpr uint32_t RDataNodeTag = MakeSignature('R', 'D', 'N', 'D');
constexpr uint32_t RReprTag = MakeSignature('R', 'E', 'P', 'R');
constexpr uint32_t RRotationTag = MakeSignature('B', 'R', 'O', 'T');

// Node types.
enum ERNodeType : int32_t {
    NODE_TRANSFORM = 0,
    NODE_GEOMETRY = 1,
    NODE_LOD = 2,
    NODE_SWITCH = 3,
    NODE_DATA = 4,
};

// Node flag: objects built from the node get object flag 0x04.
constexpr uint32_t NODE_FLAG_MARK = 0x1;

// Bytes of a node body before its payload, and the nesting a model file may use.
constexpr int NODE_HEAD_SIZE = 80;
constexpr int NODE_DEPTH_MAX = 64;

// Unit categories whose models get a root object of their own class.
constexpr int32_t MODEL_CATEGORY_SHIP = 0x400000;
constexpr int32_t MODEL_CATEGORY_SUBMARINE = 0x800000;
constexpr int32_t MODEL_CATEGORY_AIRCRAFT = 0xC00000;
constexpr int32_t MODEL_CATEGORY_LAND_BASE = 0x2000000;

// A named set of points in a model (weapon origins, bounds of systems,
// aircraft positions) that the simulation looks up; sets chain under one node.
class RDataNode : public RGeometry
{
public:
    RDataNode();
    ~RDataNode() override;

    void Offset(float x, float y, float z) override;
    int Write(RRecordWriter& out) override;
    int Read(RRecordReader& in) override;

    void SetVertexCount(int32_t n);
    RVector3& GetVertex(int32_t n);
    RDataNode* Find(const char* name);

    RVector3* m_aPoints = nullptr;
    int32_t m_nVertexCnt = 0;
    RVector3 m_vRotation;
    RDataNode* m_pNextData = nullptr;

private:
    int WriteBody(RRecordWriter& out);
    int ReadBody(RRecordReader& in, uint32_t* tag);
};

// One node of a model tree, shared by every object built from it.
class RNode
{
public:
    explicit RNode(int32_t type);
    virtual ~RNode();

    RNode(const RNode&) = delete;
    RNode& operator=(const RNode&) = delete;

    void AddChild(RNode* node);
    int32_t GetChildCount() const;
    RNode* FindNode(const char* name);
    RNode* FindDataNode(const char* name);
    RDataNode* FindData(const char* name);
    void Translate(const RVector3& v);
    void UnregisterGeometry();
    void PrepareGeometry(const TPtr<RMaterialLibrary>& library);
    // Root form: bounds of the whole tree; returns the root's radius.
    float ComputeBounds();
    void ComputeBounds(RBoundingBox& result);
    // The same for bounds read from a file: false, instead of the fatal
    // error, when a box lies beyond -100000 m.
    bool ComputeBoundsChecked(RBoundingBox& result);

    const char* GetName() const { return m_sName; }
    void SetName(const char* name) { CopyName(m_sName, name); }
    RGeometry* GetGeometry() const { return m_spGeometry.Get(); }
    void SetGeometry(RGeometry* geometry) { m_spGeometry = geometry; }

    // The NODE record. A mesh payload is written by name; the mesh records
    // themselves are stored separately.
    int Write(RRecordWriter& out) const;
    // Reads a node body (its children nested inside) into a new node; null
    // with the reader's fault when broken.
    static RNode* ReadNew(RRecordReader& in);

    static void* InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* arg);
    static void StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc);
    static void DeleteProc(uint32_t sig, void* object);

    // Model files and instancing.
    static TPtr<RNode> LoadModel(
        const PPath& folder, const char* name, TPtr<RMaterialLibrary>& library, const RVector3* offset);
    RObject* CreateObject(const TPtr<RMaterialLibrary>& library, int32_t category);

    // The root object of a model for a unit category; plain RObject where
    // no class registered for it.
    using RootFactory
        = RObject* (*)(int32_t kind, RGeometry* geometry, const TPtr<RMaterialLibrary>& library);
    static void SetRootFactory(int32_t category, RootFactory factory);
    static int32_t c_nCurrentCategory;

    int32_t m_nType;
    uint32_t m_uFlags = 0;
    char m_sName[32] = {};
    RNode* m_pFirstChild = nullptr;
    RNode* m_pNextSibling = nullptr;
    RNode* m_pParent = nullptr;
    RVector3 m_vPosition;
    RVector3 m_vAngles;
    TPtr<RGeometry> m_spGeometry;
    float m_fRadius = 0.0f;
    RBoundingBox m_boundingBox;
    float m_fLODNear = 0.0f;
    float m_fLODFar = 0.0f;
    uint32_t m_uSwitchValue = 1;

private:
    static RNode* ReadBody(RRecordReader& in);
    RObject* BuildObject(const TPtr<RMaterialLibrary>& library, RObject* parent);
};
