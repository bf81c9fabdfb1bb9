#include "render/BD3DVertexList.h"

#include "port/GLRender.h"
#include "render/BD3DEngine.h"

BD3DVertexList::BD3DVertexList(BD3DEngine* engine, uint32_t format, int32_t texCount, int32_t maxCount)
    : BNullVertexList(nullptr, format, texCount, maxCount, false)
    , m_pOwner(engine)
{
}

BD3DVertexList::~BD3DVertexList()
{
    if (m_pOwner)
        m_pOwner->RemoveVertexList(this);
}

void BD3DVertexList::GetLayout(port::GLVertexLayout* layout) const
{
    int32_t offset = 12;
    layout->stride = m_nStride;
    layout->normalOffset = -1;
    layout->colorOffset = -1;
    if (m_uFormat & VERTEX_NORMAL) {
        layout->normalOffset = offset;
        offset += 12;
    }
    if (m_uFormat & VERTEX_COLOR) {
        layout->colorOffset = offset;
        offset += 4;
    }
    layout->texCount = m_nTexCount < 0 ? 0 : (m_nTexCount > 4 ? 4 : m_nTexCount);
    for (int32_t i = 0; i < 4; ++i) {
        layout->texSize[i] = m_aTexSize[i];
        layout->texOffset[i] = offset + 4 * m_aTexOffset[i];
    }
}
