// Lights as render objects, and what the device learns of them.
#include "scene/RLightObject.h"

#include "render/BDeviceLinks.h"
#include "render/BEngine.h"
#include "scene/RScene.h"
#include "scene/RTransform.h"

namespace {

bool IsPermanentLight(RLightObject* light)
{
    return (light->m_uFlags & RLIGHT_FLAG_PERMANENT) != 0;
}

} // namespace

RLightObject::RLightObject(
    int32_t type, const RVector3& ambient, const RVector3& diffuse, const RVector3& specular, float range)
    : RObject(ROBJ_LIGHT)
    , m_nType(type)
    , m_vAmbient(ambient)
    , m_vDiffuse(diffuse)
    , m_vSpecular(specular)
    , m_fRange(range)
{
    // The scene keeps the lights flagged permanent when it lets the others go.
    RScene::c_pLightIsPermanent = IsPermanentLight;
}

RLightObject::~RLightObject() = default;

void RLightObject::SetDirection(const RVector3& d)
{
    RMatrix3& r = m_pTransform->m_mLocalRotation;
    // Clears the earlier rotation, so nothing but the third row carries meaning afterwards. The
    // direction is stored as given, without being brought to unit length.
    r.SetIdentity();
    r.m[2][0] = d.x;
    r.m[2][1] = d.y;
    r.m[2][2] = d.z;
    // GetDirection reads the world rotation, so it returns the new direction once the transform
    // has been updated.
    m_pTransform->m_bDirty = 1;
}

void RLightObject::GetDirection(RVector3* out) const
{
    const RMatrix3& r = m_pTransform->m_mWorldRotation;
    *out = RVector3(r.m[2][0], r.m[2][1], r.m[2][2]);
}

void RLightObject::Apply()
{
    // The placement has to be current before UpdateLight, which is handed this object.
    if (m_pAttachment)
        UpdateFromAttachment();
    else
        UpdateTransform(false);
    if (g_pEngine)
        g_pEngine->UpdateLight(this);
}

bool DescribeLight(RLightObject* light, BLightDesc* desc)
{
    // On failure the description is left untouched, so the caller must check the result before
    // using it.
    if (!light || !desc || !light->m_pTransform)
        return false;
    // Brings the world position and rotation up to date before they are read below.
    light->m_pTransform->Update(false);
    desc->flags = light->m_uFlags;
    desc->kind = light->m_nType;
    // Both arrays run in the order ambient, diffuse, specular; the loop pairs them by index.
    const RVector3* colours[3] = { &light->m_vAmbient, &light->m_vDiffuse, &light->m_vSpecular };
    float* out[3] = { desc->ambient, desc->diffuse, desc->specular };
    for (int i = 0; i < 3; ++i) {
        out[i][0] = colours[i]->x;
        out[i][1] = colours[i]->y;
        out[i][2] = colours[i]->z;
    }
    desc->range = light->m_fRange;
    for (int i = 0; i < 3; ++i)
        desc->attenuation[i] = light->m_aAttenuation[i];
    desc->position = light->m_pTransform->m_vWorldPosition;
    light->GetDirection(&desc->direction);
    return true;
}
