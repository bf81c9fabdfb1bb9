#include "render/BD3DEngine.h"

#include "engine/PLog.h"

// Lights, the ambient colour, the device material and the render-state
// setters. Setters that the device or the detail settings do not allow return
// without any effect and keep the current material.

namespace {

void Colour3(const float rgb[3], float out[4])
{
    out[0] = rgb[0];
    out[1] = rgb[1];
    out[2] = rgb[2];
    out[3] = 1.0f;
}

} // namespace

bool __attribute__((weak)) DescribeLight(RLightObject* light, BLightDesc* desc)
{
    (void)light;
    (void)desc;
    return false;
}

int32_t BD3DEngine::AddLight(RLightObject* light)
{
    BLightDesc desc;
    const bool known = light && DescribeLight(light, &desc);
    if (known && (desc.flags & LIGHT_FLAG_OFF)) {
        m_bLightsChanged = false;
        return -1;
    }
    const int32_t slot = BEngine::AddLight(light);
    if (m_bLightsChanged && slot != -1)
        UpdateLight(light);
    m_bLightsChanged = false;
    return slot;
}

int32_t BD3DEngine::UpdateLight(RLightObject* light)
{
    const int32_t slot = BEngine::UpdateLight(light);
    if (slot != -1) {
        BLightDesc desc;
        if (DescribeLight(light, &desc))
            SendLight(slot, &desc);
        else
            SendLight(slot, nullptr);
    }
    m_bLightsChanged = false;
    return slot;
}

int32_t BD3DEngine::RemoveLight(RLightObject* light)
{
    const int32_t slot = BEngine::RemoveLight(light);
    if (slot != -1)
        SendLight(slot, nullptr);
    m_bLightsChanged = false;
    return slot;
}

void BD3DEngine::ClearLights()
{
    BEngine::ClearLights();
    for (int32_t i = 0; i < ENGINE_LIGHT_MAX; ++i)
        SendLight(i, nullptr);
    m_bLightsChanged = false;
}

void BD3DEngine::SendLight(int32_t slot, const BLightDesc* light)
{
    if (slot < 0 || slot >= ENGINE_LIGHT_MAX)
        return;
    if (!light || (light->flags & LIGHT_FLAG_OFF)) {
        m_aLightOn[slot] = false;
        m_GL.SetLight(slot, nullptr);
        return;
    }
    if (light->kind < LIGHT_DIRECTIONAL || light->kind > LIGHT_SPOT)
        FatalError(-1, "Unknown light type", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (&m_aLightDesc[slot] != light)
        m_aLightDesc[slot] = *light;
    m_aLightOn[slot] = true;
    port::GLLight gl;
    gl.kind = light->kind;
    Colour3(light->ambient, gl.ambient);
    Colour3(light->diffuse, gl.diffuse);
    Colour3(light->specular, gl.specular);
    gl.position[0] = light->position.x;
    gl.position[1] = light->position.y;
    gl.position[2] = light->position.z;
    gl.direction[0] = light->direction.x;
    gl.direction[1] = light->direction.y;
    gl.direction[2] = light->direction.z;
    // The light's first factor is not sent; a light whose terms come out all
    // zero would divide by nothing, so it gets a constant term of 1.
    gl.attenuation[0] = 0.0f;
    gl.attenuation[1] = light->attenuation[1];
    gl.attenuation[2] = light->attenuation[2];
    if (gl.attenuation[1] == 0.0f && gl.attenuation[2] == 0.0f)
        gl.attenuation[0] = 1.0f;
    // Cone angles of 0: the spot lights along its axis only.
    gl.cutoffDegrees = 0.0f;
    // Placed in world space through the view matrix the device holds.
    m_GL.SetView(&m_mView.m[0][0]);
    m_GL.SetLight(slot, &gl);
    m_GL.SetModelView(&m_mWorldView.m[0][0]);
}

void BD3DEngine::SetAmbient(const RVector3& rgb)
{
    BEngine::SetAmbient(rgb);
    const uint32_t value = 0xFF000000u | (static_cast<uint32_t>(static_cast<int>(rgb.x * 255.0f)) << 16)
        | (static_cast<uint32_t>(static_cast<int>(rgb.y * 255.0f)) << 8)
        | static_cast<uint32_t>(static_cast<int>(rgb.z * 255.0f));
    m_GL.SetState(port::GLState::Ambient, value);
}

void BD3DEngine::SetMaterialColors(
    const UColor* diffuse, const UColor* ambient, const UColor* specular, const UColor* emissive)
{
    const UColor* colours[4] = { diffuse, ambient, specular, emissive };
    for (int32_t i = 0; i < 4; ++i) {
        if (!colours[i])
            continue;
        float* out = m_aMaterial + i * 4;
        out[0] = static_cast<float>(colours[i]->GetRed()) / 255.0f;
        out[1] = static_cast<float>(colours[i]->GetGreen()) / 255.0f;
        out[2] = static_cast<float>(colours[i]->GetBlue()) / 255.0f;
        out[3] = i == 0 ? static_cast<float>(colours[i]->GetAlpha()) / 255.0f : 1.0f;
    }
    SendMaterial();
    m_pMaterial = nullptr;
}

void BD3DEngine::SetBlendMode(int32_t source, int32_t dest)
{
    m_GL.SetBlend(source, dest);
    m_pMaterial = nullptr;
}

void BD3DEngine::SetShadeMode(int32_t mode)
{
    m_GL.SetState(port::GLState::Shade, mode == SHADE_GOURAUD ? 1 : 0);
    m_pMaterial = nullptr;
}

void BD3DEngine::SetCullMode(int32_t mode)
{
    m_GL.SetState(port::GLState::Cull, static_cast<uint32_t>(mode >= 0 && mode <= 2 ? mode : 0));
    m_pMaterial = nullptr;
}

void BD3DEngine::SetZWriteDisable(bool disable)
{
    m_GL.SetState(port::GLState::ZWrite, !disable);
    m_pMaterial = nullptr;
}

void BD3DEngine::SetZBias(int32_t bias)
{
    m_GL.SetState(port::GLState::ZBias, static_cast<uint32_t>(bias < 0 ? 0 : bias));
    m_pMaterial = nullptr;
}

void BD3DEngine::SetLighting(bool on)
{
    m_GL.SetState(port::GLState::Lighting, on);
    // Off: the colour comes from the vertices, which GL does without lighting.
    if (!on)
        m_GL.SetState(port::GLState::VertexDiffuse, 0);
    m_pMaterial = nullptr;
}

void BD3DEngine::SetZEnable(bool on)
{
    m_GL.SetState(port::GLState::ZTest, on && m_bZBufferCap);
    m_pMaterial = nullptr;
}

void BD3DEngine::SetFogEnable(bool on)
{
    if (!FogPossible())
        return;
    m_bFog = on;
    m_GL.SetState(port::GLState::Fog, on);
    m_pMaterial = nullptr;
}

void BD3DEngine::SetWBufferEnable(bool on)
{
    // No w-buffer on this device: the z-buffer stays.
    (void)on;
}

void BD3DEngine::SetRangeFogEnable(bool on)
{
    // Fog goes by eye depth; the device has no range fog.
    (void)on;
}

void BD3DEngine::SetAlphaBlendEnable(bool on)
{
    m_GL.SetState(port::GLState::AlphaBlend, on);
    m_pMaterial = nullptr;
}

void BD3DEngine::SetAlphaTestEnable(bool on)
{
    m_GL.SetState(port::GLState::AlphaTest, on);
    m_pMaterial = nullptr;
}

void BD3DEngine::SetEdgeAntialias(bool on)
{
    if (!m_caps.edgeAntialias)
        return;
    m_GL.SetState(port::GLState::EdgeAntialias, on);
    m_pMaterial = nullptr;
}

void BD3DEngine::SetFogColor(const UColor* color)
{
    if (color)
        m_cFogColor = *color;
    m_GL.SetState(port::GLState::FogColor, m_cFogColor.GetValue());
    m_pMaterial = nullptr;
}

void BD3DEngine::SetFogMode(int32_t mode)
{
    // Vertex fog only: the table fog mode stays off.
    m_nFogMode = mode >= FOG_LINEAR && mode <= FOG_EXP2 ? mode : FOG_LINEAR;
    m_GL.SetState(port::GLState::FogMode, static_cast<uint32_t>(m_nFogMode));
    m_pMaterial = nullptr;
}

void BD3DEngine::SetFogRange(float start, float end)
{
    // Vertex fog takes eye distances as they are.
    m_fFogStart = start;
    m_fFogEnd = end;
    m_GL.SetFogRange(m_fFogStart, m_fFogEnd, m_fFogDensity);
    m_pMaterial = nullptr;
}

void BD3DEngine::SetFogDensity(float density)
{
    // Density follows the fog distances; the argument is not used.
    (void)density;
    m_fFogDensity = 0.5f;
    m_GL.SetFogRange(m_fFogStart, m_fFogEnd, m_fFogDensity);
    m_pMaterial = nullptr;
}
