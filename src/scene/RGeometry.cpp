/*
 * Supplies what drawable geometries share, a linked chain with name, bounds and stored record, and
 * the billboard quad built on it. The head owns its chain: appending hands a geometry over, and
 * destroying the head deletes the rest. The base draw calls do nothing, so a visible type
 * overrides them. The quad keeps size and facing in its billboard and takes colour and position
 * from the object at each draw.
 */
#include "scene/RGeometry.h"

#include "scene/RMaterial.h"
#include "scene/RMaterialLibrary.h"
#include "scene/RObject.h"

RGeometry::~RGeometry()
{
    // The chain is freed iteratively, so a long chain read from a file cannot
    // exhaust the stack.
    RGeometry* g = m_pNext;
    m_pNext = nullptr;
    while (g) {
        RGeometry* next = g->m_pNext;
        // Cut before the delete, or the nested destructor would free the nodes this loop still has
        // to visit.
        g->m_pNext = nullptr;
        delete g;
        g = next;
    }
}

void RGeometry::AppendGeometry(RGeometry* geometry)
{
    RGeometry* g = this;
    while (g->m_pNext)
        g = g->m_pNext;
    // The new geometry may bring its own chain, but must not already be in this one, or the links
    // would form a loop.
    g->m_pNext = geometry;
}

void RGeometry::Prepare(const TPtr<RMaterialLibrary>&)
{
    m_uFlags |= GEOM_FLAG_PREPARED;
}

void RGeometry::Offset(float x, float y, float z)
{
    // Makes the shift happen once; a repeated call stops here and does not reach the rest of the
    // chain either.
    if (m_uFlags & GEOM_FLAG_OFFSET)
        return;
    m_boundingBox.Offset(x, y, z);
    m_uFlags |= GEOM_FLAG_OFFSET;
    if (m_pNext)
        m_pNext->Offset(x, y, z);
}

void RGeometry::Draw(RCamera*, RObject*, bool, int32_t) { }

void RGeometry::DrawDeferred(RObject*, RDeferredList*) { }

int RGeometry::Write(RRecordWriter& out)
{
    int n = out.U32(m_uFlags);
    n += out.Name(m_sName);
    n += out.F32(m_fRadius);
    const RBoundingBox& b = m_boundingBox;
    for (float v : { b.m_rXMin, b.m_rXMax, b.m_rYMin, b.m_rYMax, b.m_rZMin, b.m_rZMax })
        n += out.F32(v);
    return n;
}

int RGeometry::Read(RRecordReader& in)
{
    in.U32(&m_uFlags);
    in.Name(m_sName);
    in.F32(&m_fRadius);
    RBoundingBox& b = m_boundingBox;
    for (float* v : { &b.m_rXMin, &b.m_rXMax, &b.m_rYMin, &b.m_rYMax, &b.m_rZMin, &b.m_rZMax })
        in.F32(v);
    m_uFlags |= GEOM_FLAG_VALID;
    // Flags 4, name 32, radius 4 and box 24 bytes make 64.
    return GEOMETRY_PART_SIZE;
}

// ---------------------------------------------------------------------------

RQuad::RQuad(float width, float height, int32_t material)
    : m_nMaterial(material)
{
    m_nType = GEOM_QUAD;
    m_Billboard = BBillboard {};
    m_Billboard.leftU = 0.0f;
    m_Billboard.topV = 0.0f;
    m_Billboard.rightU = 1.0f;
    m_Billboard.bottomV = 1.0f;
    m_Billboard.flags = 8;
    SetSize(width, height);
}

void RQuad::SetSize(float width, float height)
{
    m_Billboard.width = width;
    m_Billboard.height = height;
    m_fRadius = 0.0f;
    m_boundingBox.Set(
        -0.3333f * width, 0.3333f * width, -0.5f * height, 0.5f * height, -0.3333f * width, 0.3333f * width);
}

void RQuad::SetFacing(int32_t mode)
{
    // Both bits are cleared first so that rise and hang are never set together.
    m_Billboard.flags &= ~(BILLBOARD_RISE | BILLBOARD_HANG);
    if (mode == 1)
        m_Billboard.flags |= BILLBOARD_RISE;
    else if (mode == 2)
        m_Billboard.flags |= BILLBOARD_HANG;
}

void RQuad::Draw(RCamera*, RObject* object, bool, int32_t)
{
    RMaterial* material = object->GetMaterial(m_nMaterial);
    m_Billboard.color = material->m_cDiffuse.m_nColor;
    m_Billboard.position = object->GetWorldPosition();
    if (g_pEngine) {
        g_pEngine->ApplyMaterial(material);
        g_pEngine->DrawBillboards(&m_Billboard, 1);
    }
}
