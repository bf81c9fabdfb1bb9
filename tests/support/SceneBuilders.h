#pragma once

#include <cstdint>
#include <vector>

#include "render/BVertexList.h"
#include "scene/RIndexMesh.h"
#include "scene/RNode.h"
#include "scene/RTriMesh.h"

namespace kvtest {

// A square of side 2 in the xz plane at height y, as an index mesh of two
// triangles.
inline RIndexMesh* SquareMesh(const char* name, int32_t material, float y = 0.0f)
{
    RIndexMesh* m = new RIndexMesh(INDEX_TRIANGLES);
    m->SetName(name);
    m->m_nMaterial = material;
    m->CreateVertexList(4);
    m->m_pVertexList->Lock();
    const float xz[4][2] = { { -1, -1 }, { 1, -1 }, { 1, 1 }, { -1, 1 } };
    for (const auto& p : xz)
        m->m_pVertexList->AddVertex(RVector3(p[0], y, p[1]), RVector3(0, 1, 0), 0xFF102030u, p[0], p[1]);
    m->m_pVertexList->Unlock();
    const uint16_t indices[6] = { 0, 1, 2, 0, 2, 3 };
    m->SetIndices(indices, 6);
    m->ComputeBounds();
    return m;
}

// A triangle mesh of n vertices on a line along x, drawn in the given groups.
inline RTriMesh* GroupMesh(const char* name, int32_t vertices, const std::vector<RTriGroup>& groups)
{
    RTriMesh* m = new RTriMesh;
    m->SetName(name);
    m->CreateVertexList(vertices);
    m->m_pVertexList->Lock();
    for (int32_t i = 0; i < vertices; ++i)
        m->m_pVertexList->AddVertex(
            RVector3(static_cast<float>(i), 1.0f, -2.0f), RVector3(0, 0, 1), 0.5f, 0.25f);
    m->m_pVertexList->Unlock();
    m->SetGroups(groups.data(), static_cast<int32_t>(groups.size()));
    m->ComputeBounds();
    return m;
}

inline RNode* MakeNode(int32_t type, const char* name, RNode* parent = nullptr, RGeometry* geometry = nullptr)
{
    RNode* n = new RNode(type);
    n->SetName(name);
    if (geometry)
        n->SetGeometry(geometry);
    if (parent)
        parent->AddChild(n);
    return n;
}

} // namespace kvtest
