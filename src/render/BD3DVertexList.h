#pragma once

#include <cstdint>

#include "render/BNullVertexList.h"

class BD3DEngine;
namespace port {
struct GLVertexLayout;
}

// The vertex list of the OpenGL device. The words lie in ordinary memory at
// the device stride, as on the null device; the device draws them from there
// (its vertex arrays read client memory), so a lock never loses anything and
// no saved copy is kept. The engine keeps every list in a chain.
class BD3DVertexList : public BNullVertexList
{
public:
    BD3DVertexList(BD3DEngine* engine, uint32_t format, int32_t texCount, int32_t maxCount);
    ~BD3DVertexList() override;

    // Where the parts of a vertex lie, for the device.
    void GetLayout(port::GLVertexLayout* layout) const;
    // The engine goes first: the list stays usable without it.
    void DetachD3DEngine() { m_pOwner = nullptr; }

private:
    BD3DEngine* m_pOwner;
};
