#pragma once

#include <cstdint>

#include "scene/RIndexMesh.h"
#include "scene/RTriMesh.h"

// Sphere shapes.
enum ESphereShape : int32_t { SPHERE_FULL = 0, SPHERE_UPPER = 1, SPHERE_LOWER = 2 };

// A sphere or hemisphere of triangle strips, one strip per stack (sky domes).
class RSphere : public RTriMesh
{
public:
    RSphere(int32_t shape, int32_t slices, int32_t stacks, int32_t material, uint32_t colour, bool inward,
        bool lit, float radius);

    int32_t m_nShape;
    bool m_bLit;

private:
    void Build(int32_t slices, int32_t stacks, int32_t material, uint32_t colour, float sign);
};

// An open cylinder of rings with a jittered radius (cloud and horizon layers).
class RCylinder : public RIndexMesh
{
public:
    RCylinder(int32_t segments, int32_t material, uint32_t colour, bool inward, bool lit, float startAngle,
        float height, float radius, float uScale, float vTop, int32_t rings, float jitter, bool centred);

    bool m_bLit;
};
