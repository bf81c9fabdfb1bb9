#pragma once

#include <cstdint>

#include "render/BNullVertexList.h"

class BD3DEngine;
namespace port {
struct GLVertexLayout;
}

// The vertex list of the OpenGL device. The words lie in ordinary memory at
// the device stride, as on the null device, so a lock never loses anything
// and no saved copy is kept. On a device with buffers the list has one of
// its own: the first draw after the words were written sends them to it
// once, and that draw and every later one read them there, so a list drawn
// in several passes or by several objects in a frame (the sea, a hull)
// crosses to the device once however often it is drawn, and a list that
// does not change crosses once for good. Without buffers the lists are
// drawn from memory. The engine keeps every list in a chain.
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
};
