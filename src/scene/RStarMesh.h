#pragma once

#include <cstdint>

#include "scene/RVertexMesh.h"
#include "world/SEphemeris.h"

// The stars as coloured points: the simulation environment writes where
// they stand into this mesh whenever the date or the place changes.
class RStarMesh : public RVertexMesh, public SStarList
{
public:
    explicit RStarMesh(int32_t capacity);

    void Clear() override;
    // Points beyond the capacity are dropped.
    void AddPoint(float x, float y, float z, uint32_t colour) override;
    void End() override;

private:
    bool m_bFilling = false;
};
