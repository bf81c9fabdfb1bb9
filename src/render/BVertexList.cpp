/*
 * Works out where each part of a vertex lies, both in the list's own records and in the device's
 * vertex format. The constructor settles format, set sizes and offsets once; TexWord, RecordWords
 * and GetDeviceLayout then derive their answers from those.
 */
#include "render/BVertexList.h"

BVertexList::BVertexList(uint32_t format, int32_t texCount, int32_t maxCount)
    : m_nMaxCnt(maxCount)
    , m_nTexCount(texCount)
    , m_uFormat(format)
{
    // A pre-transformed list carries a colour and no normal.
    if (m_uFormat & VERTEX_TRANSFORMED)
        m_uFormat = (m_uFormat & ~VERTEX_NORMAL) | VERTEX_COLOR;
    // Offsets count floats from the first set: sizes 2, 3 and 2 give offsets 0, 2 and 5 and a
    // total of 7.
    int offset = 0;
    for (int i = 0; i < texCount && i < VERTEX_TEX_SET_MAX; ++i) {
        int size = 2;
        if (format & (VERTEX_TEX0_SIZE3 << (2 * i)))
            size = 3;
        else if (format & (VERTEX_TEX0_SIZE4 << (2 * i)))
            size = 4;
        m_aTexSize[i] = size;
        m_aTexOffset[i] = offset;
        offset += size;
    }
    m_nTexFloats = offset;
}

BVertexList::~BVertexList() = default;

int BVertexList::TexWord(int set) const
{
    return 3 + ((m_uFormat & VERTEX_NORMAL) ? 3 : 0) + ((m_uFormat & VERTEX_COLOR) ? 1 : 0)
        + m_aTexOffset[set];
}

int BVertexList::RecordWords() const
{
    return 3 + ((m_uFormat & VERTEX_NORMAL) ? 3 : 0) + ((m_uFormat & VERTEX_COLOR) ? 1 : 0) + m_nTexFloats;
}

void BVertexList::GetDeviceLayout(int32_t* stride, uint32_t* fvf) const
{
    int32_t s = 12;
    uint32_t f = D3DFVF_XYZ;
    // XYZRHW takes 16 bytes and specular 4. With one two-float set the stride is 20 + 4 + 8 = 32,
    // while RecordWords gives 6 words.
    if (m_uFormat & VERTEX_TRANSFORMED) {
        s = 20;
        f = D3DFVF_XYZRHW | D3DFVF_SPECULAR;
    }
    if (m_uFormat & VERTEX_NORMAL) {
        s += 12;
        f |= D3DFVF_NORMAL;
    }
    if (m_uFormat & VERTEX_COLOR) {
        s += 4;
        f |= D3DFVF_DIFFUSE;
    }
    s += 4 * m_nTexFloats;
    const int sets
        = m_nTexCount < 0 ? 0 : (m_nTexCount > VERTEX_TEX_SET_MAX ? VERTEX_TEX_SET_MAX : m_nTexCount);
    f |= static_cast<uint32_t>(sets) << 8;
    for (int i = 0; i < sets; ++i) {
        if (m_aTexSize[i] == 3)
            f |= 1u << (16 + 2 * i);
        else if (m_aTexSize[i] == 4)
            f |= 2u << (16 + 2 * i);
    }
    *stride = s;
    *fvf = f;
}
