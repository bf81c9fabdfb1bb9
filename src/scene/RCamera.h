#pragma once

#include <cstdint>

#include "engine/RMatrix3.h"
#include "engine/RVector3.h"
#include "scene/RObject.h"
#include "world/SGeoPosition.h"

class RViewport;

// The object the scene renders from: a kind-5 object with its own transform,
// a field of view, an aspect, a depth range and the geographic position that
// follows the world's moving origin.
class RCamera : public RObject
{
public:
    RCamera();
    ~RCamera() override;

    void SetPosition(const RVector3& position);
    // The local position again from longitude and latitude after the world
    // origin moved.
    void SyncPosition();
    void SetFieldOfView(float fov, const RViewport* viewport);
    void SetRange(float nearDistance, float farDistance);
    void LookAt(const RVector3& point);
    // Follows the attachment or updates the transform, then takes the view
    // direction and the orientation without roll (the engine's SetCamera).
    // Not the objects' per-frame step, which a camera leaves empty.
    void Update();
    using RObject::Update;

    float m_fFieldOfView = 0.9424778f;
    float m_fAspect = 1.0f;
    float m_fDistanceDivisor = 1.0f;
    float m_fFactor = 1.0f;
    RVector3 m_vViewDirection;
    RMatrix3 m_mOrientation;
    uint32_t m_aReserved[2] = { 0, 0 };
    float m_fNear = 1.0f;
    float m_fFar = 10000.0f;
    SGeoPosition m_GeoPosition;
};
