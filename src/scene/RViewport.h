#pragma once

#include "engine/URect.h"

// A screen rectangle for a 3D view, owned by the view that renders. The
// camera, the scene and the engine read only its first rectangle.
class RViewport
{
public:
    explicit RViewport(const URect& rect);
    virtual ~RViewport();

    RViewport(const RViewport&) = delete;
    RViewport& operator=(const RViewport&) = delete;

    void SetRect(const URect& rect) { m_rRect = rect; }
    const URect& GetRect() const { return m_rRect; }

    URect m_rRect;
};
