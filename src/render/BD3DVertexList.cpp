/*
 * Gives a vertex list a device buffer that follows the words in memory. DeviceBuffer creates the
 * buffer at the first draw and later sends just what a draw needs, with m_nUploaded marking how
 * far the buffer is valid. GetLayout describes the same words to the device, whether they are
 * drawn from the buffer or from memory.
 */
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
    if (m_pOwner) {
        // The buffer is freed through the owner, so this precedes leaving the engine's chain. A
        // detached list skips both steps.
        ReleaseBuffer();
        m_pOwner->RemoveVertexList(this);
    }
}

uint32_t BD3DVertexList::DeviceBuffer(int32_t end)
{
    if (!m_pOwner)
        return 0;
    port::GLRender& gl = m_pOwner->Device();
    if (!gl.HasBuffers())
        return 0;
    if (end > m_nMaxCnt)
        end = m_nMaxCnt;
    if (end <= 0)
        return 0;
    // Taken before the creation branch, because a new buffer receives all the words and the next
    // draw need not send them again.
    const bool written = TakeWritten();
    if (m_uBuffer == 0) {
        m_uBuffer = gl.CreateBuffer(GetData(), m_nMaxCnt * m_nStride);
        m_nUploaded = m_uBuffer != 0 ? m_nMaxCnt : 0;
        return m_uBuffer;
    }
    if (written) {
        // New words since the last draw: the buffer gets fresh storage and
        // the words the draw reaches, so the draws already made from the
        // old words keep them and every later draw until the next write
        // reads these.
        gl.StreamBuffer(m_uBuffer, m_nMaxCnt * m_nStride, GetData(), end * m_nStride);
        // With a stride of 32, a draw up to vertex 400 after a write sends 12800 bytes. A later
        // draw up to 600 without a new write adds the 6400 bytes of vertices 400 to 599.
        m_nUploaded = end;
    } else if (m_nUploaded < end) {
        gl.UpdateBuffer(m_uBuffer, m_nUploaded * m_nStride,
            GetData() + static_cast<size_t>(m_nUploaded) * m_nStride, (end - m_nUploaded) * m_nStride);
        m_nUploaded = end;
    }
    return m_uBuffer;
}

void BD3DVertexList::ReleaseBuffer()
{
    if (m_uBuffer != 0 && m_pOwner)
        m_pOwner->Device().DeleteBuffer(m_uBuffer);
    m_uBuffer = 0;
    m_nUploaded = 0;
}

void BD3DVertexList::GetLayout(port::GLVertexLayout* layout) const
{
    // The position takes the first 12 bytes. With a normal and a colour the texture coordinates
    // start at 12 + 12 + 4 = 28, and m_aTexOffset counts 4-byte words from there. An offset of -1
    // means the part is absent.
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
