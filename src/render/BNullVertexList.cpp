/*
 * Keeps a vertex list in ordinary memory, each vertex being a record of 32-bit words, m_nStride
 * bytes long. The adders and setters lay their arguments out as words and hand them to PutWords,
 * which writes the buffer and, if there is one, the saved copy; the getters fetch words through
 * GetWords and turn them back into floats. Both go through m_aVertex, so Lock must come before
 * them and the pointer is gone after Unlock. Restore refills the buffer from the saved copy after
 * LoseContents has cleared it.
 */
#include "render/BNullVertexList.h"

#include <cstring>

#include "engine/PLog.h"
#include "engine/UByteOrder.h"
#include "render/BNullEngine.h"

namespace {

// Words of the vertex forms, in record order.
struct Words
{
    // The longest form fills this exactly: position 3, normal 3, colour 1 and u, v 2 make 9.
    // Nothing checks n, so a longer form needs a larger array.
    uint32_t w[9];
    int n = 0;
    // Returns the object itself so that calls chain, and the order of the chain is the order of
    // the words in the record.
    Words& F(float f)
    {
        w[n++] = FloatBits(f);
        return *this;
    }
    Words& U(uint32_t u)
    {
        w[n++] = u;
        return *this;
    }
    Words& V(const RVector3& v) { return F(v.x).F(v.y).F(v.z); }
};

float WordFloat(uint32_t w)
{
    return BitsToFloat(w);
}

} // namespace

BNullVertexList::BNullVertexList(
    BNullEngine* engine, uint32_t format, int32_t texCount, int32_t maxCount, bool keepCopy)
    : BVertexList(format, texCount, maxCount)
    , m_pEngine(engine)
{
    if (maxCount <= 0)
        FatalError(-1, "nMax <= 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (texCount < 0 || texCount > 4)
        FatalError(-1, "nTexCount < 0 || nTexCount > 4", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // Has to run before the buffer is sized, since it supplies the stride.
    GetDeviceLayout(&m_nStride, &m_uFVF);
    // The buffer keeps this size for the life of the list, so pointers into it stay valid. The
    // casts make the product size_t: 1000 records of 36 bytes take 36000 bytes.
    m_buffer.assign(static_cast<size_t>(m_nStride) * static_cast<size_t>(maxCount), 0);
    // m_aSaved doubles as the sign that a copy is kept: PutWords and Restore test it for null.
    if (keepCopy) {
        m_saved.assign(m_buffer.size(), 0);
        m_aSaved = m_saved.data();
    }
    // A list may be made without an engine or a device; it then works the same but is not
    // reported.
    if (m_pEngine && m_pEngine->m_pDevice) {
        m_pEngine->m_pDevice->AddBuffer(1);
        m_pEngine->m_pDevice->Record("CreateVertexBuffer", m_uFVF, m_nStride, maxCount);
    }
}

BNullVertexList::~BNullVertexList()
{
    // The pointer is null after DetachEngine, and then neither the engine nor its device is
    // touched. Otherwise the list leaves the engine before its memory goes, and the -1 answers the
    // constructor's +1.
    if (m_pEngine) {
        m_pEngine->RemoveVertexList(this);
        if (m_pEngine->m_pDevice)
            m_pEngine->m_pDevice->AddBuffer(-1);
    }
}

// Locks are not counted: a second Lock changes nothing, and a single Unlock ends them all.
void BNullVertexList::Lock()
{
    if (!m_aVertex)
        m_aVertex = m_buffer.data();
}

void BNullVertexList::Unlock()
{
    m_aVertex = nullptr;
}

bool BNullVertexList::Restore()
{
    // Without a saved copy there is nothing to refill from, and false tells the caller so.
    if (!m_aSaved)
        return false;
    Lock();
    if (m_aVertex == 0)
        FatalError(-1, "m_aVertex == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // Copies just the records counted by Append: 10 vertices at a stride of 32 bring back 320
    // bytes.
    std::memcpy(m_aVertex, m_aSaved, static_cast<size_t>(m_nCount) * m_nStride);
    m_bWritten = true;
    // The list ends up unlocked even if the caller had locked it before.
    Unlock();
    return true;
}

// Clears the buffer alone; the saved copy and m_nCount stay, which is what lets Restore bring the
// vertices back.
void BNullVertexList::LoseContents()
{
    std::memset(m_buffer.data(), 0, m_buffer.size());
    m_bWritten = true;
}

void BNullVertexList::PutWords(int index, int first, const uint32_t* words, int count)
{
    if (m_aVertex == 0)
        FatalError(-1, "m_aVertex == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (index < 0 || index >= m_nMaxCnt)
        FatalError(-1, "nIndex < 0 || nIndex >= m_nMaxCnt", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // Words left in the record from 'first' on. With a stride of 24 there are 6 words, so 3 words
    // written at word 4 are cut to 2 and can't spill into the next vertex.
    const int room = m_nStride / 4 - first;
    if (count > room)
        count = room;
    // Also catches a 'first' beyond the record, where room is negative.
    if (count <= 0)
        return;
    // Record 2 at a stride of 24, word 3, gives 48 + 12 = byte 60. The saved copy has the same
    // layout, so the offset serves both.
    const size_t offset = static_cast<size_t>(index) * m_nStride + static_cast<size_t>(first) * 4;
    std::memcpy(m_aVertex + offset, words, static_cast<size_t>(count) * 4);
    m_bWritten = true;
    if (m_aSaved)
        std::memcpy(m_aSaved + offset, words, static_cast<size_t>(count) * 4);
}

// Reads from the buffer, not the saved copy, and needs the lock just as PutWords does.
void BNullVertexList::GetWords(int index, int first, uint32_t* words, int count)
{
    if (m_aVertex == 0)
        FatalError(-1, "m_aVertex == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (index < 0 || index >= m_nMaxCnt)
        FatalError(-1, "nIndex < 0 || nIndex >= m_nMaxCnt", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    const int room = m_nStride / 4 - first;
    // Clears the whole request before count is cut, so words the record lacks read as 0. Asking 9
    // words of a 6-word record gives 6 real ones and 3 zeros.
    std::memset(words, 0, static_cast<size_t>(count) * 4);
    if (count > room)
        count = room;
    if (count <= 0)
        return;
    std::memcpy(words, m_aVertex + static_cast<size_t>(index) * m_nStride + static_cast<size_t>(first) * 4,
        static_cast<size_t>(count) * 4);
}

// Writes at the current end and returns that index, so the first vertex gets 0. The count grows
// after the write, and a full list is a fatal error.
int BNullVertexList::Append(const uint32_t* words, int count)
{
    if (m_nCount >= m_nMaxCnt)
        FatalError(-1, "m_nCount >= m_nMaxCnt", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    PutWords(m_nCount, 0, words, count);
    return m_nCount++;
}

// Words are placed by position alone, with no look at the list's format, so the caller must pick
// the overload that matches the record. Here the colour is word 6 and u is word 7.
int BNullVertexList::AddVertex(const RVector3& p, const RVector3& n, uint32_t c, float u, float v)
{
    Words w;
    w.V(p).V(n).U(c).F(u).F(v);
    return Append(w.w, w.n);
}

// With no normal the colour moves up to word 3, and u and v to words 4 and 5.
int BNullVertexList::AddVertex(const RVector3& p, uint32_t c, float u, float v)
{
    Words w;
    w.V(p).U(c).F(u).F(v);
    return Append(w.w, w.n);
}

int BNullVertexList::AddVertex(const RVector3& p, const RVector3& n, float u, float v)
{
    Words w;
    w.V(p).V(n).F(u).F(v);
    return Append(w.w, w.n);
}

int BNullVertexList::AddVertex(const RVector3& p, float u, float v)
{
    Words w;
    w.V(p).F(u).F(v);
    return Append(w.w, w.n);
}

int BNullVertexList::AddVertex(const RVector3& p, const RVector3& n, uint32_t c)
{
    Words w;
    w.V(p).V(n).U(c);
    return Append(w.w, w.n);
}

int BNullVertexList::AddVertex(const RVector3& p, uint32_t c)
{
    Words w;
    w.V(p).U(c);
    return Append(w.w, w.n);
}

int BNullVertexList::AddVertex(const RVector3& p, const RVector3& n)
{
    Words w;
    w.V(p).V(n);
    return Append(w.w, w.n);
}

// Writes the first 12 bytes; the rest of a longer record keeps what it held.
int BNullVertexList::AddVertex(const RVector3& p)
{
    Words w;
    w.V(p);
    return Append(w.w, w.n);
}

// Overwrites a record in place. The index may be anywhere below m_nMaxCnt, and m_nCount does not
// change, so vertices set past the end are not counted.
void BNullVertexList::SetVertex(int index, const RVector3& p, const RVector3& n, uint32_t c, float u, float v)
{
    Words w;
    w.V(p).V(n).U(c).F(u).F(v);
    PutWords(index, 0, w.w, w.n);
}

void BNullVertexList::SetVertex(int index, const RVector3& p, uint32_t c, float u, float v)
{
    Words w;
    w.V(p).U(c).F(u).F(v);
    PutWords(index, 0, w.w, w.n);
}

void BNullVertexList::SetVertex(int index, const RVector3& p, const RVector3& n, float u, float v)
{
    Words w;
    w.V(p).V(n).F(u).F(v);
    PutWords(index, 0, w.w, w.n);
}

void BNullVertexList::SetVertex(int index, const RVector3& p, float u, float v)
{
    Words w;
    w.V(p).F(u).F(v);
    PutWords(index, 0, w.w, w.n);
}

void BNullVertexList::SetVertex(int index, const RVector3& p, const RVector3& n, uint32_t c)
{
    Words w;
    w.V(p).V(n).U(c);
    PutWords(index, 0, w.w, w.n);
}

void BNullVertexList::SetVertex(int index, const RVector3& p, uint32_t c)
{
    Words w;
    w.V(p).U(c);
    PutWords(index, 0, w.w, w.n);
}

void BNullVertexList::SetVertex(int index, const RVector3& p, const RVector3& n)
{
    Words w;
    w.V(p).V(n);
    PutWords(index, 0, w.w, w.n);
}

void BNullVertexList::SetVertex(int index, const RVector3& p)
{
    Words w;
    w.V(p);
    PutWords(index, 0, w.w, w.n);
}

namespace {
// Takes three words in a row; callers pass w + 3 to get the normal that follows a position.
RVector3 VectorAt(const uint32_t* w)
{
    return RVector3(WordFloat(w[0]), WordFloat(w[1]), WordFloat(w[2]));
}
} // namespace

// The overload must match the record, as for AddVertex. Outputs are written without a null test,
// so each pointer must be valid.
void BNullVertexList::GetVertex(int index, RVector3* p, RVector3* n, uint32_t* c, float* u, float* v)
{
    uint32_t w[9];
    GetWords(index, 0, w, 9);
    *p = VectorAt(w);
    *n = VectorAt(w + 3);
    *c = w[6];
    *u = WordFloat(w[7]);
    *v = WordFloat(w[8]);
}

void BNullVertexList::GetVertex(int index, RVector3* p, uint32_t* c, float* u, float* v)
{
    uint32_t w[6];
    GetWords(index, 0, w, 6);
    *p = VectorAt(w);
    *c = w[3];
    *u = WordFloat(w[4]);
    *v = WordFloat(w[5]);
}

void BNullVertexList::GetVertex(int index, RVector3* p, RVector3* n, float* u, float* v)
{
    uint32_t w[8];
    GetWords(index, 0, w, 8);
    *p = VectorAt(w);
    *n = VectorAt(w + 3);
    *u = WordFloat(w[6]);
    *v = WordFloat(w[7]);
}

void BNullVertexList::GetVertex(int index, RVector3* p, float* u, float* v)
{
    uint32_t w[5];
    GetWords(index, 0, w, 5);
    *p = VectorAt(w);
    *u = WordFloat(w[3]);
    *v = WordFloat(w[4]);
}

void BNullVertexList::GetVertex(int index, RVector3* p, RVector3* n, uint32_t* c)
{
    uint32_t w[7];
    GetWords(index, 0, w, 7);
    *p = VectorAt(w);
    *n = VectorAt(w + 3);
    *c = w[6];
}

void BNullVertexList::GetVertex(int index, RVector3* p, uint32_t* c)
{
    uint32_t w[4];
    GetWords(index, 0, w, 4);
    *p = VectorAt(w);
    *c = w[3];
}

void BNullVertexList::GetVertex(int index, RVector3* p, RVector3* n)
{
    uint32_t w[6];
    GetWords(index, 0, w, 6);
    *p = VectorAt(w);
    *n = VectorAt(w + 3);
}

void BNullVertexList::GetVertex(int index, RVector3* p)
{
    uint32_t w[3];
    GetWords(index, 0, w, 3);
    *p = VectorAt(w);
}

// Changes the normal's three words and leaves the rest of the record alone.
void BNullVertexList::SetNormal(int index, float nx, float ny, float nz)
{
    const uint32_t w[3] = { FloatBits(nx), FloatBits(ny), FloatBits(nz) };
    PutWords(index, NormalWord(), w, 3);
}

void BNullVertexList::SetTexCoord(int index, int set, float u, float v)
{
    // A set number out of range is quietly ignored, whereas a bad vertex index is fatal in
    // PutWords.
    if (set < 0 || set >= VERTEX_TEX_SET_MAX)
        return;
    const uint32_t w[2] = { FloatBits(u), FloatBits(v) };
    PutWords(index, TexWord(set), w, 2);
}

void BNullVertexList::SetTexCoord(int index, int set, const float uvw[3])
{
    if (set < 0 || set >= VERTEX_TEX_SET_MAX)
        return;
    const uint32_t w[3] = { FloatBits(uvw[0]), FloatBits(uvw[1]), FloatBits(uvw[2]) };
    PutWords(index, TexWord(set), w, 3);
}

// Writes four words from the start of the set. PutWords cuts at the end of the record, not of the
// set, so a set with another behind it must be four words wide.
void BNullVertexList::SetTexCoord(int index, int set, float u, float v, float w, float q)
{
    if (set < 0 || set >= VERTEX_TEX_SET_MAX)
        return;
    const uint32_t words[4] = { FloatBits(u), FloatBits(v), FloatBits(w), FloatBits(q) };
    PutWords(index, TexWord(set), words, 4);
}

void BNullVertexList::SetTexCoord(int index, int set, float u, float v, float w)
{
    if (set < 0 || set >= VERTEX_TEX_SET_MAX)
        return;
    const uint32_t words[3] = { FloatBits(u), FloatBits(v), FloatBits(w) };
    PutWords(index, TexWord(set), words, 3);
}

void BNullVertexList::SetTexCoordUV(int index, int set, float u, float v)
{
    SetTexCoord(index, set, u, v);
}

// Each index is checked by PutWords; a repeated one just gets the same colour again, and a count
// of 0 writes nothing.
void BNullVertexList::SetColor(const uint16_t* indices, int count, uint32_t c)
{
    for (int i = 0; i < count; ++i)
        PutWords(indices[i], ColorWord(), &c, 1);
}

void BNullVertexList::SetColor(int index, uint32_t c)
{
    PutWords(index, ColorWord(), &c, 1);
}

void BNullVertexList::GetPosition(int index, float* x, float* y, float* z)
{
    uint32_t w[3];
    GetWords(index, 0, w, 3);
    *x = WordFloat(w[0]);
    *y = WordFloat(w[1]);
    *z = WordFloat(w[2]);
}

void BNullVertexList::GetNormal(int index, float* nx, float* ny, float* nz)
{
    uint32_t w[3];
    GetWords(index, NormalWord(), w, 3);
    *nx = WordFloat(w[0]);
    *ny = WordFloat(w[1]);
    *nz = WordFloat(w[2]);
}

void BNullVertexList::GetTexCoord(int index, int set, float* u, float* v)
{
    // These zeros are the answer for a set out of range: GetWords is skipped and both outputs
    // become 0.0.
    uint32_t w[2] = { 0, 0 };
    if (set >= 0 && set < VERTEX_TEX_SET_MAX)
        GetWords(index, TexWord(set), w, 2);
    *u = WordFloat(w[0]);
    *v = WordFloat(w[1]);
}

void BNullVertexList::GetTexCoord(int index, int set, float uvw[3])
{
    uint32_t w[3] = { 0, 0, 0 };
    if (set >= 0 && set < VERTEX_TEX_SET_MAX)
        GetWords(index, TexWord(set), w, 3);
    for (int i = 0; i < 3; ++i)
        uvw[i] = WordFloat(w[i]);
}

void BNullVertexList::GetTexCoord(int index, int set, float* u, float* v, float* w, float* q)
{
    uint32_t words[4] = { 0, 0, 0, 0 };
    if (set >= 0 && set < VERTEX_TEX_SET_MAX)
        GetWords(index, TexWord(set), words, 4);
    *u = WordFloat(words[0]);
    *v = WordFloat(words[1]);
    *w = WordFloat(words[2]);
    *q = WordFloat(words[3]);
}

void BNullVertexList::GetTexCoord(int index, int set, float* u, float* v, float* w)
{
    uint32_t words[3] = { 0, 0, 0 };
    if (set >= 0 && set < VERTEX_TEX_SET_MAX)
        GetWords(index, TexWord(set), words, 3);
    *u = WordFloat(words[0]);
    *v = WordFloat(words[1]);
    *w = WordFloat(words[2]);
}

void BNullVertexList::GetTexCoordUV(int index, int set, float* u, float* v)
{
    GetTexCoord(index, set, u, v);
}
