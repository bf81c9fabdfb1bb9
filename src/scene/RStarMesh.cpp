// The star points filled by the simulation environment.
#include "scene/RStarMesh.h"

#include "render/BVertexList.h"

RStarMesh::RStarMesh(int32_t capacity)
{
    m_uVertexFormat = VERTEX_COLOR;
    CreateVertexList(capacity);
}

void RStarMesh::Clear()
{
    if (!m_pVertexList)
        return;
    if (!m_bFilling)
        m_pVertexList->Lock();
    m_bFilling = true;
    m_pVertexList->m_nCount = 0;
}

void RStarMesh::AddPoint(float x, float y, float z, uint32_t colour)
{
    if (!m_pVertexList || !m_bFilling || m_pVertexList->m_nCount >= m_pVertexList->m_nMaxCnt)
        return;
    m_pVertexList->AddVertex(RVector3(x, y, z), colour);
}

void RStarMesh::End()
{
    if (!m_pVertexList || !m_bFilling)
        return;
    m_pVertexList->Unlock();
    m_bFilling = false;
    ComputeBounds();
}
