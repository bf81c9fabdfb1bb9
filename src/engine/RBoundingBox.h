#pragma once

class RMatrix4;
class RVector3;

// Axis-aligned box in the owner's frame. A cleared box is all zeros, so a box
// grown from it always contains the origin.
class RBoundingBox
{
public:
    float m_rXMin = 0.0f;
    float m_rXMax = 0.0f;
    float m_rYMin = 0.0f;
    float m_rYMax = 0.0f;
    float m_rZMin = 0.0f;
    float m_rZMax = 0.0f;

    RBoundingBox() = default;

    void Clear();
    void Set(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax);
    void Offset(float x, float y, float z);
    RBoundingBox& Union(const RBoundingBox& other);
    // Coordinates beyond +-1e7 (and NaN) count as 0.
    void AddPoint(const RVector3& p);
    // Distance from the origin to the farthest corner.
    float GetRadius() const;
    // Bounds of the eight transformed corners.
    RBoundingBox& Transform(const RMatrix4& m);
};
