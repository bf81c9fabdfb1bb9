#pragma once

#include <cstdint>
#include <vector>

#include "render/BVertexList.h"

class BNullEngine;

// The vertex list of the null device: the vertices in ordinary memory at the
// device stride, with a saved copy when the device keeps its buffers where
// they can be lost. Its engine keeps it in a chain for Restore.
class BNullVertexList : public BVertexList
{
public:
    BNullVertexList(BNullEngine* engine, uint32_t format, int32_t texCount, int32_t maxCount, bool keepCopy);
    ~BNullVertexList() override;

    void Lock() override;
    void Unlock() override;
    bool Restore() override;
    int AddVertex(const RVector3& p, const RVector3& n, uint32_t c, float u, float v) override;
    int AddVertex(const RVector3& p, uint32_t c, float u, float v) override;
    int AddVertex(const RVector3& p, const RVector3& n, float u, float v) override;
    int AddVertex(const RVector3& p, float u, float v) override;
    int AddVertex(const RVector3& p, const RVector3& n, uint32_t c) override;
    int AddVertex(const RVector3& p, uint32_t c) override;
    int AddVertex(const RVector3& p, const RVector3& n) override;
    int AddVertex(const RVector3& p) override;
    void SetVertex(int index, const RVector3& p, const RVector3& n, uint32_t c, float u, float v) override;
    void SetVertex(int index, const RVector3& p, uint32_t c, float u, float v) override;
    void SetVertex(int index, const RVector3& p, const RVector3& n, float u, float v) override;
    void SetVertex(int index, const RVector3& p, float u, float v) override;
    void SetVertex(int index, const RVector3& p, const RVector3& n, uint32_t c) override;
    void SetVertex(int index, const RVector3& p, uint32_t c) override;
    void SetVertex(int index, const RVector3& p, const RVector3& n) override;
    void SetVertex(int index, const RVector3& p) override;
    void GetVertex(int index, RVector3* p, RVector3* n, uint32_t* c, float* u, float* v) override;
    void GetVertex(int index, RVector3* p, uint32_t* c, float* u, float* v) override;
    void GetVertex(int index, RVector3* p, RVector3* n, float* u, float* v) override;
    void GetVertex(int index, RVector3* p, float* u, float* v) override;
    void GetVertex(int index, RVector3* p, RVector3* n, uint32_t* c) override;
    void GetVertex(int index, RVector3* p, uint32_t* c) override;
    void GetVertex(int index, RVector3* p, RVector3* n) override;
    void GetVertex(int index, RVector3* p) override;
    void SetNormal(int index, float nx, float ny, float nz) override;
    void SetTexCoord(int index, int set, float u, float v) override;
    void SetTexCoord(int index, int set, const float uvw[3]) override;
    void SetTexCoord(int index, int set, float u, float v, float w, float q) override;
    void SetTexCoord(int index, int set, float u, float v, float w) override;
    void SetTexCoordUV(int index, int set, float u, float v) override;
    void SetColor(const uint16_t* indices, int count, uint32_t c) override;
    void SetColor(int index, uint32_t c) override;
    void GetPosition(int index, float* x, float* y, float* z) override;
    void GetNormal(int index, float* nx, float* ny, float* nz) override;
    void GetTexCoord(int index, int set, float* u, float* v) override;
    void GetTexCoord(int index, int set, float uvw[3]) override;
    void GetTexCoord(int index, int set, float* u, float* v, float* w, float* q) override;
    void GetTexCoord(int index, int set, float* u, float* v, float* w) override;
    void GetTexCoordUV(int index, int set, float* u, float* v) override;

    // Simulates the loss of the buffer's contents (a device reset).
    void LoseContents();
    // The engine this list belongs to; cleared when the engine goes first.
    void DetachEngine() { m_pEngine = nullptr; }
    // The vertices as they lie in memory (locked or not), for a device that
    // draws straight from them.
    const uint8_t* GetData() const { return m_buffer.data(); }

    uint8_t* m_aVertex = nullptr;
    uint8_t* m_aSaved = nullptr;
    uint32_t m_uFVF = 0;
    int32_t m_nStride = 0;
    BNullVertexList* m_pNext = nullptr;

protected:
    // Whether any vertex was written (or lost, or restored) since the last
    // TakeWritten; a device that keeps a copy of the words re-sends them then.
    bool TakeWritten()
    {
        const bool written = m_bWritten;
        m_bWritten = false;
        return written;
    }

private:
    // Writes count words at word 'first' of record index, in the buffer and
    // the saved copy; words beyond the record are dropped.
    void PutWords(int index, int first, const uint32_t* words, int count);
    void GetWords(int index, int first, uint32_t* words, int count);
    int Append(const uint32_t* words, int count);

    BNullEngine* m_pEngine;
    std::vector<uint8_t> m_buffer;
    std::vector<uint8_t> m_saved;
    bool m_bWritten = true;
};
