// Model nodes, data nodes and the stored NODE record.
#include "scene/RNode.h"

#include <cmath>
#include <vector>

#include "engine/PLog.h"
#include "engine/RMatrix4.h"
#include "engine/UObjectRegistry.h"
#include "engine/UObjectStore.h"
#include "scene/RIndexMesh.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RTriMesh.h"

namespace {

// Positions beyond this are taken as garbage and read as 0.
constexpr float NODE_POSITION_LIMIT = 1e7f;
// Tested only against the lower x side of a box; an empty box with its minimum at 1e20 passes.
constexpr float BOUNDS_LIMIT = -100000.0f;

// The mesh a node names: already registered, else loaded from the current
// object-store file. A mesh record that is there but damaged breaks the node.
RGeometry* ResolveMesh(RRecordReader& in, uint32_t type, const char* name)
{
    // An empty name means a node without a mesh and is no fault.
    if (!name[0])
        return nullptr;
    if (g_pObjectRegistry)
        if (void* known = g_pObjectRegistry->GetObject(name, type))
            return static_cast<RGeometry*>(known);
    if (!g_pObjectStore)
        return nullptr;
    // LoadObject gives null for a missing mesh and for a damaged one, and the damage count tells
    // them apart. A missing mesh leaves the node without geometry; a damaged one fails the reader
    // and with it the whole node record.
    const int32_t damaged = GetDamagedRecordCount();
    RGeometry* mesh = static_cast<RGeometry*>(g_pObjectStore->LoadObject(type, name));
    if (!mesh && GetDamagedRecordCount() != damaged)
        in.Fail("the mesh the node names is damaged");
    return mesh;
}

} // namespace

// ---------------------------------------------------------------------------
// RDataNode

RDataNode::RDataNode()
{
    m_nType = GEOM_DATA_NODE;
}

RDataNode::~RDataNode()
{
    // The chain is taken apart in a loop, each entry cut loose before its delete. Otherwise every
    // destructor would delete its successor, and a long chain would recurse as deep as it has
    // entries.
    RDataNode* d = m_pNextData;
    m_pNextData = nullptr;
    while (d) {
        RDataNode* next = d->m_pNextData;
        d->m_pNextData = nullptr;
        delete d;
        d = next;
    }
    delete[] m_aPoints;
}

void RDataNode::SetVertexCount(int32_t n)
{
    // The old points are dropped, not carried over. Zero or a negative n leaves no array and a
    // count of 0.
    delete[] m_aPoints;
    m_aPoints = n > 0 ? new RVector3[static_cast<size_t>(n)] : nullptr;
    m_nVertexCnt = n > 0 ? n : 0;
}

RVector3& RDataNode::GetVertex(int32_t n)
{
    if (n < 0 || n >= m_nVertexCnt)
        FatalError(-1, "n < 0 || n >= m_nVertexCnt", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return m_aPoints[n];
}

RDataNode* RDataNode::Find(const char* name)
{
    // The search starts at this entry and only goes forward, so it must be called on the head to
    // cover the whole chain.
    for (RDataNode* d = this; d; d = d->m_pNextData)
        if (SameName(d->m_sName, name))
            return d;
    return nullptr;
}

void RDataNode::Offset(float x, float y, float z)
{
    // Geometry already marked as offset is left alone, which keeps one shared by several nodes
    // from moving once for each of them.
    if (m_uFlags & GEOM_FLAG_OFFSET)
        return;
    RGeometry::Offset(x, y, z);
    for (int32_t i = 0; i < m_nVertexCnt; ++i)
        m_aPoints[i] += RVector3(x, y, z);
}

int RDataNode::WriteBody(RRecordWriter& out)
{
    int n = RGeometry::Write(out);
    // The count has 16 bits in the record, so one entry can store at most 65535 points.
    n += out.U16(static_cast<uint16_t>(m_nVertexCnt));
    for (int32_t i = 0; i < m_nVertexCnt; ++i) {
        n += out.F32(m_aPoints[i].x);
        n += out.F32(m_aPoints[i].y);
        n += out.F32(m_aPoints[i].z);
    }
    // The rotation is optional: a zero one is left out, tag and all, and the reader then meets the
    // next tag in its place.
    if (m_vRotation != RVector3()) {
        n += out.U32(RRotationTag);
        n += out.F32(m_vRotation.x);
        n += out.F32(m_vRotation.y);
        n += out.F32(m_vRotation.z);
    }
    return n;
}

int RDataNode::Write(RRecordWriter& out)
{
    // Each further entry follows its own RDataNodeTag and a 0 ends the chain. Two entries, the
    // first one rotated, give body, RRotationTag, three floats, RDataNodeTag, body, 0.
    int n = WriteBody(out);
    for (RDataNode* d = m_pNextData; d; d = d->m_pNextData) {
        n += out.U32(RDataNodeTag);
        n += d->WriteBody(out);
    }
    return n + out.U32(0);
}

int RDataNode::ReadBody(RRecordReader& in, uint32_t* tag)
{
    const size_t start = in.GetOffset();
    RGeometry::Read(in);
    uint16_t count = 0;
    in.U16(&count);
    // A point is three floats, 12 bytes, so a count of 100 needs 1200 bytes still in the record.
    // The test comes before the array is allocated.
    if (!in.Failed() && static_cast<size_t>(count) * 12 > in.GetLeft())
        in.Fail("points beyond the record");
    if (in.Failed())
        return static_cast<int>(in.GetOffset() - start);
    SetVertexCount(count);
    for (int32_t i = 0; i < count; ++i) {
        in.F32(&m_aPoints[i].x);
        in.F32(&m_aPoints[i].y);
        in.F32(&m_aPoints[i].z);
    }
    // Whether a rotation, another entry or the end follows shows only in the next tag, so it is
    // read here and handed to Read, which decides whether to go on.
    in.U32(tag);
    if (*tag == RRotationTag) {
        in.F32(&m_vRotation.x);
        in.F32(&m_vRotation.y);
        in.F32(&m_vRotation.z);
        in.U32(tag);
    }
    return static_cast<int>(in.GetOffset() - start);
}

int RDataNode::Read(RRecordReader& in)
{
    const size_t start = in.GetOffset();
    uint32_t tag = 0;
    ReadBody(in, &tag);
    RDataNode* last = this;
    while (!in.Failed() && tag == RDataNodeTag) {
        RDataNode* next = new RDataNode;
        // The entry is linked before it is read, so if its body is broken it still belongs to the
        // chain and is deleted with it.
        last->m_pNextData = next;
        last = next;
        next->ReadBody(in, &tag);
    }
    return static_cast<int>(in.GetOffset() - start);
}

// ---------------------------------------------------------------------------
// RNode: the tree

int32_t RNode::c_nCurrentCategory = -1;

RNode::RNode(int32_t type)
    : m_nType(type)
{
}

// A node owns its children and deletes them all. It does not unlink itself from its parent, so
// only a root may be deleted directly.
RNode::~RNode()
{
    while (m_pFirstChild) {
        RNode* c = m_pFirstChild;
        // The list moves on before the delete, because the sibling link is gone with the child.
        m_pFirstChild = c->m_pNextSibling;
        delete c;
    }
    m_spGeometry.Release();
}

void RNode::AddChild(RNode* node)
{
    node->m_pNextSibling = nullptr;
    node->m_pParent = this;
    // Walking the links themselves lets an empty list and a filled one end the same way. New
    // children go last, so a tree that is written and read again keeps its order.
    RNode** link = &m_pFirstChild;
    while (*link)
        link = &(*link)->m_pNextSibling;
    *link = node;
}

int32_t RNode::GetChildCount() const
{
    int32_t n = 0;
    for (RNode* c = m_pFirstChild; c; c = c->m_pNextSibling)
        ++n;
    return n;
}

RNode* RNode::FindNode(const char* name)
{
    // The node itself is tested before its children, depth first, so with duplicate names the
    // first in that order wins.
    if (SameName(m_sName, name))
        return this;
    for (RNode* c = m_pFirstChild; c; c = c->m_pNextSibling)
        if (RNode* found = c->FindNode(name))
            return found;
    return nullptr;
}

RNode* RNode::FindDataNode(const char* name)
{
    RNode* found = nullptr;
    if (m_nType == NODE_DATA) {
        if (SameName(m_sName, name))
            return this;
        if (m_pNextSibling)
            found = m_pNextSibling->FindDataNode(name);
    }
    // Only the first child is entered here; its siblings are reached through the data-node branch
    // above. A data node standing behind a sibling of another type is therefore not found.
    if (!found && m_pFirstChild)
        found = m_pFirstChild->FindDataNode(name);
    return found;
}

RDataNode* RNode::FindData(const char* name)
{
    if (m_nType == NODE_DATA && m_spGeometry)
        if (RDataNode* data = dynamic_cast<RDataNode*>(m_spGeometry.Get()))
            if (RDataNode* found = data->Find(name))
                return found;
    // Unlike FindDataNode this visits every child, whatever its type, and it looks for names
    // inside the data chains, not for node names.
    for (RNode* c = m_pFirstChild; c; c = c->m_pNextSibling)
        if (RDataNode* found = c->FindData(name))
            return found;
    return nullptr;
}

void RNode::Translate(const RVector3& v)
{
    if (m_nType == NODE_TRANSFORM) {
        m_vPosition += v;
        // A transform below the root has taken the shift into its position, and what hangs under
        // it moves along, so the walk stops here.
        if (m_pParent)
            return;
    }
    if (m_spGeometry)
        m_spGeometry->Offset(v.x, v.y, v.z);
    for (RNode* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->Translate(v);
}

void RNode::UnregisterGeometry()
{
    if (m_spGeometry && g_pObjectRegistry)
        g_pObjectRegistry->RemoveObject(nullptr, m_spGeometry.Get(), 0);
    for (RNode* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->UnregisterGeometry();
}

void RNode::PrepareGeometry(const TPtr<RMaterialLibrary>& library)
{
    // The flag keeps a mesh that several nodes share from being prepared again.
    if (m_spGeometry && !(m_spGeometry->m_uFlags & GEOM_FLAG_PREPARED))
        m_spGeometry->Prepare(library);
    for (RNode* c = m_pFirstChild; c; c = c->m_pNextSibling)
        c->PrepareGeometry(library);
}

namespace {

// The bounds of one node into result; false when a box leaves the range a
// model can have (bounds read from a file that make no sense).
bool NodeBounds(RNode* node, RBoundingBox& result)
{
    RMatrix4 local;
    local.SetRotationYXZ(node->m_vAngles);
    local.m[3][0] = node->m_vPosition.x;
    local.m[3][1] = node->m_vPosition.y;
    local.m[3][2] = node->m_vPosition.z;

    // This is a reference, so the node's own stored box is filled in and the children below are
    // joined straight into it, in this node's space.
    RBoundingBox& box = node->m_boundingBox;
    if (RGeometry* g = node->GetGeometry())
        box = g->m_boundingBox;
    else
        box.Set(1e20f, -1e20f, 1e20f, -1e20f, 1e20f, -1e20f);
    if (box.m_rXMin < BOUNDS_LIMIT)
        return false;
    for (RNode* c = node->m_pFirstChild; c; c = c->m_pNextSibling)
        if (!NodeBounds(c, box))
            return false;
    // A box still inside out got nothing from geometry or children. It is cleared before the
    // transform so that the 1e20 starting values do not go through the matrix.
    if (box.m_rXMax < box.m_rXMin || box.m_rYMax < box.m_rYMin || box.m_rZMax < box.m_rZMin)
        box.Clear();
    // Only a copy is moved into the parent's space; the node's own box and the radius taken from
    // it stay untransformed.
    RBoundingBox transformed = box;
    transformed.Transform(local);
    // A box can be in range until it is placed: a lower x of -90000 under a position of -20000,
    // unrotated, comes to -110000 and is refused.
    if (transformed.m_rXMin < BOUNDS_LIMIT)
        return false;
    result.Union(transformed);
    if (result.m_rXMin < BOUNDS_LIMIT)
        return false;
    node->m_fRadius = box.GetRadius();
    // Comparisons with NaN are false, so a NaN can slip past the limit tests above; a radius that
    // is not finite is refused here.
    return std::isfinite(node->m_fRadius);
}

} // namespace

bool RNode::ComputeBoundsChecked(RBoundingBox& result)
{
    return NodeBounds(this, result);
}

void RNode::ComputeBounds(RBoundingBox& result)
{
    // Here bounds out of range end in FatalError. LoadModel uses ComputeBoundsChecked instead, so
    // that a bad file costs only that model.
    if (!NodeBounds(this, result))
        FatalError(-1, "m_boundingBox.m_rXMin < -100000.0f", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

float RNode::ComputeBounds()
{
    RBoundingBox result;
    result.Set(1e20f, -1e20f, 1e20f, -1e20f, 1e20f, -1e20f);
    ComputeBounds(result);
    return m_fRadius;
}

// ---------------------------------------------------------------------------
// The NODE record

int RNode::Write(RRecordWriter& out) const
{
    // The order of the fields is the record's layout, and ReadBody has to take them in the same
    // order.
    int n = out.I32(m_nType);
    n += out.Name(m_sName);
    n += out.U32(m_uFlags);
    for (float f : { m_vPosition.x, m_vPosition.y, m_vPosition.z, m_vAngles.x, m_vAngles.y, m_vAngles.z })
        n += out.F32(f);
    n += out.F32(m_fLODNear);
    n += out.F32(m_fLODFar);
    n += out.U32(m_uSwitchValue);
    RGeometry* g = m_spGeometry.Get();
    // Data nodes go into the record whole, while meshes go in by name only and must be stored as
    // records of their own. Geometry of any other kind is written as 0, the same as none.
    if (RDataNode* data = dynamic_cast<RDataNode*>(g)) {
        n += out.U32(RDataNodeTag);
        n += data->Write(out);
    } else if (dynamic_cast<RIndexMesh*>(g)) {
        n += out.U32(RIndexMeshSignature);
        n += out.Name(g->m_sName);
    } else if (dynamic_cast<RTriMesh*>(g)) {
        // Triangle meshes are marked with RReprTag, not with their signature; ReadBody turns the
        // tag back into RTriMeshSignature.
        n += out.U32(RReprTag);
        n += out.Name(g->m_sName);
    } else {
        n += out.U32(0);
    }
    n += out.U32(static_cast<uint32_t>(GetChildCount()));
    for (RNode* c = m_pFirstChild; c; c = c->m_pNextSibling)
        n += c->Write(out);
    return n;
}

RNode* RNode::ReadBody(RRecordReader& in)
{
    // Each level of nodes is one more recursive call, so this limit keeps a broken record from
    // using up the stack.
    if (in.m_nDepth >= NODE_DEPTH_MAX) {
        in.Fail("nodes nested too deep");
        return nullptr;
    }
    int32_t type = 0;
    in.I32(&type);
    RNode* node = new RNode(type);
    in.Name(node->m_sName);
    in.U32(&node->m_uFlags);
    float* fields[] = { &node->m_vPosition.x, &node->m_vPosition.y, &node->m_vPosition.z, &node->m_vAngles.x,
        &node->m_vAngles.y, &node->m_vAngles.z, &node->m_fLODNear, &node->m_fLODFar };
    for (float* f : fields)
        in.F32(f);
    // Each coordinate is judged alone: an x of 2e7 becomes 0, while a y of -5e6 beside it is kept.
    for (float* p : { &node->m_vPosition.x, &node->m_vPosition.y, &node->m_vPosition.z })
        if (*p < -NODE_POSITION_LIMIT || *p > NODE_POSITION_LIMIT)
            *p = 0.0f;
    in.U32(&node->m_uSwitchValue);
    uint32_t tag = 0;
    in.U32(&tag);
    if (!in.Failed()) {
        if (tag == RDataNodeTag) {
            RDataNode* data = new RDataNode;
            data->Read(in);
            node->m_spGeometry = data;
        } else if (tag == RIndexMeshSignature || tag == RReprTag) {
            char name[RECORD_NAME_SIZE];
            if (in.Name(name)) {
                const uint32_t type = tag == RReprTag ? RTriMeshSignature : RIndexMeshSignature;
                // Null without a fault means the mesh was not found, and the node is kept without
                // geometry.
                if (RGeometry* mesh = ResolveMesh(in, type, name))
                    node->m_spGeometry = mesh;
            }
        }
    }
    uint32_t children = 0;
    in.U32(&children);
    // Every child takes at least its head and its own child count.
    if (!in.Failed() && children > in.GetLeft() / (NODE_HEAD_SIZE + 4))
        in.Fail("child count beyond the record");
    ++in.m_nDepth;
    // The loop stops at the first fault, but a child that was only partly read is still added, so
    // deleting the top node in ReadNew frees everything made so far.
    for (uint32_t i = 0; i < children && !in.Failed(); ++i)
        if (RNode* child = ReadBody(in))
            node->AddChild(child);
    --in.m_nDepth;
    return node;
}

RNode* RNode::ReadNew(RRecordReader& in)
{
    RNode* node = ReadBody(in);
    if (in.Failed()) {
        // Meshes already taken from the registry stay registered there; the
        // node's handles let go of them.
        delete node;
        return nullptr;
    }
    return node;
}

void* RNode::InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void*)
{
    if (sig != RNodeSignature)
        FatalError(-1, "sig != RNodeSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    std::vector<uint8_t> body;
    if (!ReadRecordBody(file, desc, &body))
        return nullptr;
    RRecordReader in(body.data(), body.size());
    RNode* node = ReadNew(in);
    // A tree that reads well but leaves bytes over is refused too.
    if (node && in.GetOffset() != desc->size)
        in.Fail("pDesc->uSize != (unsigned)uSize");
    if (in.Failed()) {
        ReportDamagedRecord(file, desc, in.GetError(), in.GetErrorOffset());
        // The node is null when ReadNew already gave up, and deleting null does nothing.
        delete node;
        return nullptr;
    }
    // Registered under the record's name, which is how LoadModel finds a model that is already
    // loaded and shares it.
    if (g_pObjectRegistry)
        g_pObjectRegistry->AddObject(desc->name, node, RNodeSignature);
    return node;
}

void RNode::StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    if (sig != RNodeSignature)
        FatalError(-1, "sig != RNodeSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    RRecordWriter out;
    // Writes the whole tree below the object into this one record, the children nested inside
    // their parents.
    static_cast<RNode*>(object)->Write(out);
    StoreRecordBody(file, desc, RNodeSignature, out);
}

void RNode::DeleteProc(uint32_t sig, void* object)
{
    if (sig != RNodeSignature)
        FatalError(-1, "sig != RNodeSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // The destructor takes the children with it, so this must be given the root of a tree.
    delete static_cast<RNode*>(object);
}
