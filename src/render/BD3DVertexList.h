#pragma once

#include <cstdint>

#include "render/BNullVertexList.h"

class BD3DEngine;
namespace port {
struct GLVertexLayout;
}

// The vertex list of the OpenGL device. The words lie in ordinary memory at
// the device stride, as on the null device, so a lock never loses anything
// and no saved copy is kept. A list drawn again from words that did not
// change since its last draw (a hull, the sky, the land, a grid drawn in
// several passes) gets a buffer on the device holding them, and is drawn
// from it until it is written again; the next draw after that sends the
// written words again. A list rewritten for each draw is drawn from memory,
// which costs the driver the same copy a buffer would. The engine keeps
// every list in a chain.
class BD3DVertexList : public BNullVertexList
{
public:
    BD3DVertexList(BD3DEngine* engine, uint32_t format, int32_t texCount, int32_t maxCount);
    ~BD3DVertexList() override;

    // Where the parts of a vertex lie, for the device.
    void GetLayout(port::GLVertexLayout* layout) const;
    // The engine goes first: the list stays usable without it.
    void DetachD3DEngine() { m_pOwner = nullptr; }
    // The buffer to draw vertices [0, end) from, brought up to date with the
    // words; 0 to draw them from memory.
    uint32_t DeviceBuffer(int32_t end);
    // Frees the device's buffer (a lost device, the engine closing); the
    // words stay and go to a new buffer when the list is drawn again.
    void ReleaseBuffer();
    uint32_t GetBuffer() const { return m_uBuffer; }

private:
    BD3DEngine* m_pOwner;
    uint32_t m_uBuffer = 0;
    int32_t m_nUploaded = 0; // vertices [0, m_nUploaded) of the buffer match the words
    int32_t m_nSteadyDraws = 0; // draws since the words last changed, up to 2
};
