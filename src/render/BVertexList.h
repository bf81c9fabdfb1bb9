#pragma once

#include <cstdint>

#include "engine/RVector3.h"

// Vertex format flags.
constexpr uint32_t VERTEX_NORMAL = 0x1;
constexpr uint32_t VERTEX_COLOR = 0x2;
constexpr uint32_t VERTEX_TEX0_SIZE3 = 0x4; // set 0 has three components
constexpr uint32_t VERTEX_TEX0_SIZE4 = 0x8; // set 0 has four; the other sets shift by 2 bits each
constexpr uint32_t VERTEX_TRANSFORMED = 0x80000000u; // pre-transformed screen-space vertices

constexpr int32_t VERTEX_TEX_SET_MAX = 4;

// The device format codes a list's layout maps to (kept as numbers for the
// back ends; a device that is not Direct3D reads them as a layout description).
constexpr uint32_t D3DFVF_XYZ = 0x002;
constexpr uint32_t D3DFVF_XYZRHW = 0x004;
constexpr uint32_t D3DFVF_NORMAL = 0x010;
constexpr uint32_t D3DFVF_DIFFUSE = 0x040;
constexpr uint32_t D3DFVF_SPECULAR = 0x080;

// A fixed-capacity array of vertices in one format, filled by the scene code
// and drawn by the engine. Every vertex is a run of 4-byte words: position,
// the normal when the format has one, the colour when it has one, then the
// texture-coordinate sets one after another. The eight vertex forms write word
// for word from the start of the record, so a caller picks the form that
// matches its list. Lists are made only by the engine (CreateVertexList).
class BVertexList
{
public:
    BVertexList(uint32_t format, int32_t texCount, int32_t maxCount);
    virtual ~BVertexList(); // 0

    BVertexList(const BVertexList&) = delete;
    BVertexList& operator=(const BVertexList&) = delete;

    virtual void Lock() = 0; // 1
    virtual void Unlock() = 0; // 2
    virtual bool Restore() = 0; // 3
    virtual int AddVertex(const RVector3& p, const RVector3& n, uint32_t c, float u, float v) = 0; // 4
    virtual int AddVertex(const RVector3& p, uint32_t c, float u, float v) = 0; // 5
    virtual int AddVertex(const RVector3& p, const RVector3& n, float u, float v) = 0; // 6
    virtual int AddVertex(const RVector3& p, float u, float v) = 0; // 7
    virtual int AddVertex(const RVector3& p, const RVector3& n, uint32_t c) = 0; // 8
    virtual int AddVertex(const RVector3& p, uint32_t c) = 0; // 9
    virtual int AddVertex(const RVector3& p, const RVector3& n) = 0; // 10
    virtual int AddVertex(const RVector3& p) = 0; // 11
    virtual void SetVertex(int index, const RVector3& p, const RVector3& n, uint32_t c, float u, float v)
        = 0; // 12
    virtual void SetVertex(int index, const RVector3& p, uint32_t c, float u, float v) = 0; // 13
    virtual void SetVertex(int index, const RVector3& p, const RVector3& n, float u, float v) = 0; // 14
    virtual void SetVertex(int index, const RVector3& p, float u, float v) = 0; // 15
    virtual void SetVertex(int index, const RVector3& p, const RVector3& n, uint32_t c) = 0; // 16
    virtual void SetVertex(int index, const RVector3& p, uint32_t c) = 0; // 17
    virtual void SetVertex(int index, const RVector3& p, const RVector3& n) = 0; // 18
    virtual void SetVertex(int index, const RVector3& p) = 0; // 19
    virtual void GetVertex(int index, RVector3* p, RVector3* n, uint32_t* c, float* u, float* v) = 0; // 20
    virtual void GetVertex(int index, RVector3* p, uint32_t* c, float* u, float* v) = 0; // 21
    virtual void GetVertex(int index, RVector3* p, RVector3* n, float* u, float* v) = 0; // 22
    virtual void GetVertex(int index, RVector3* p, float* u, float* v) = 0; // 23
    virtual void GetVertex(int index, RVector3* p, RVector3* n, uint32_t* c) = 0; // 24
    virtual void GetVertex(int index, RVector3* p, uint32_t* c) = 0; // 25
    virtual void GetVertex(int index, RVector3* p, RVector3* n) = 0; // 26
    virtual void GetVertex(int index, RVector3* p) = 0; // 27
    virtual void SetNormal(int index, float nx, float ny, float nz) = 0; // 28
    virtual void SetTexCoord(int index, int set, float u, float v) = 0; // 29
    virtual void SetTexCoord(int index, int set, const float uvw[3]) = 0; // 30
    virtual void SetTexCoord(int index, int set, float u, float v, float w, float q) = 0; // 31
    virtual void SetTexCoord(int index, int set, float u, float v, float w) = 0; // 32
    // The second two-component form (same behaviour as slot 29).
    virtual void SetTexCoordUV(int index, int set, float u, float v) = 0; // 33
    virtual void SetColor(const uint16_t* indices, int count, uint32_t c) = 0; // 34
    virtual void SetColor(int index, uint32_t c) = 0; // 35
    virtual void GetPosition(int index, float* x, float* y, float* z) = 0; // 36
    virtual void GetNormal(int index, float* nx, float* ny, float* nz) = 0; // 37
    virtual void GetTexCoord(int index, int set, float* u, float* v) = 0; // 38
    virtual void GetTexCoord(int index, int set, float uvw[3]) = 0; // 39
    virtual void GetTexCoord(int index, int set, float* u, float* v, float* w, float* q) = 0; // 40
    virtual void GetTexCoord(int index, int set, float* u, float* v, float* w) = 0; // 41
    // The second two-component form (same behaviour as slot 38).
    virtual void GetTexCoordUV(int index, int set, float* u, float* v) = 0; // 42

    // Word positions inside a record.
    int NormalWord() const { return 3; }
    int ColorWord() const { return (m_uFormat & VERTEX_NORMAL) ? 6 : 3; }
    int TexWord(int set) const;
    // Words of one record as the operations above lay it out.
    int RecordWords() const;

    // The device layout of a list: bytes per vertex and the flexible vertex
    // format code (XYZ, or XYZRHW with specular for pre-transformed lists, then
    // normal, diffuse, the set count and the sizes of sets with 3 or 4 floats).
    void GetDeviceLayout(int32_t* stride, uint32_t* fvf) const;

    int32_t m_nMaxCnt;
    int32_t m_nCount = 0;
    int32_t m_nTexCount;
    int32_t m_nTexFloats = 0;
    int32_t m_aTexSize[VERTEX_TEX_SET_MAX] = { 0, 0, 0, 0 };
    int32_t m_aTexOffset[VERTEX_TEX_SET_MAX] = { 0, 0, 0, 0 };
    uint32_t m_uFormat;
};
