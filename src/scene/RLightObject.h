#pragma once

#include <cstdint>

#include "engine/RVector3.h"
#include "scene/RObject.h"

// Light object flags (beside the object flags).
constexpr uint32_t RLIGHT_FLAG_OFF = 0x100; // switched off: the engine leaves it out
constexpr uint32_t RLIGHT_FLAG_PERMANENT = 0x200; // stays when the scene drops its temporary lights

// Light types as the engine maps them to the device.
enum ERLightType : int32_t { RLIGHT_DIRECTIONAL = 0, RLIGHT_POINT = 1, RLIGHT_SPOT = 2 };

// A light placed like any object: its position is the world position of its
// transform and it shines along the third row of the world rotation. The
// sun, the moon, flares, fires and effect lights are light objects.
class RLightObject : public RObject
{
public:
    RLightObject(int32_t type, const RVector3& ambient, const RVector3& diffuse, const RVector3& specular,
        float range);
    ~RLightObject() override;

    // Only the third row of the rotation means anything for a light.
    void SetDirection(const RVector3& d);
    void GetDirection(RVector3* out) const;
    // Brings the placement up to date (from the attachment when it has one)
    // and hands the light to the engine again.
    void Apply();

    void SetAmbient(const RVector3& c) { m_vAmbient = c; }
    void SetDiffuse(const RVector3& c) { m_vDiffuse = c; }
    void SetSpecular(const RVector3& c) { m_vSpecular = c; }

    int32_t m_nType;
    RVector3 m_vAmbient;
    RVector3 m_vDiffuse;
    RVector3 m_vSpecular;
    float m_fRange;
    float m_aAttenuation[3] = { 1.0f, 0.0f, 0.0f };
};
