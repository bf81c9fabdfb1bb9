/*
 * Keeps the viewpoint both as a transform and as a geographic position, and derives the view
 * direction and a roll-free orientation from the transform. SetPosition writes both forms, while
 * SyncPosition rebuilds the transform's position from the geographic one. LookAt turns the
 * transform alone; direction and orientation keep their old values until Update runs.
 */
#include "scene/RCamera.h"

#include <cmath>

#include "engine/PLog.h"
#include "scene/RViewport.h"

RCamera::RCamera()
    : RObject(ROBJ_CAMERA)
{
    m_GeoPosition.Reset();
    const RVector3& p = m_pTransform->m_vLocalPosition;
    m_GeoPosition.SetLocal(p.x, p.y, p.z);
}

RCamera::~RCamera() = default;

void RCamera::SetPosition(const RVector3& position)
{
    m_GeoPosition.SetLocal(position.x, position.y, position.z);
    RObject::SetPosition(position);
}

void RCamera::SyncPosition()
{
    m_GeoPosition.UpdateLocal();
    RVector3 p;
    m_GeoPosition.GetLocal(p);
    // The base call moves the transform without writing the position back into m_GeoPosition.
    RObject::SetPosition(p);
}

void RCamera::SetFieldOfView(float fov, const RViewport* viewport)
{
    m_fFieldOfView = fov;
    if (viewport) {
        const URect& r = viewport->m_rRect;
        // Height over width, so 640 by 480 gives 0.75; a rectangle without width keeps the old
        // aspect.
        if (r.right != r.left)
            m_fAspect = static_cast<float>(r.bottom - r.top) / static_cast<float>(r.right - r.left);
    }
}

void RCamera::SetRange(float nearDistance, float farDistance)
{
    m_fNear = nearDistance;
    m_fFar = farDistance;
}

void RCamera::LookAt(const RVector3& point)
{
    m_pTransform->Update(false);
    const RVector3 d = point - m_pTransform->m_vLocalPosition;
    // A point straight above gives yaw 0 and pitch minus a quarter turn.
    const RVector3 angles(-std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)), std::atan2(d.x, d.z), 0.0f);
    m_pTransform->SetAnglesXZY(angles);
    m_pTransform->Update(false);
}

void RCamera::Update()
{
    if (!m_pTransform)
        FatalError(-1, "m_pTransform == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (m_pAttachment)
        UpdateFromAttachment();
    else
        m_pTransform->Update(false);
    const RMatrix3& w = m_pTransform->m_mWorldRotation;
    m_vViewDirection.Set(w.m[2][0], w.m[2][1], w.m[2][2]);
    // m0..m8 row by row: pitch from m5 and m4, yaw from m6 and m8.
    m_mOrientation.SetPitchYaw(-std::atan2(w.m[1][2], w.m[1][1]), std::atan2(w.m[2][0], w.m[2][2]));
}
