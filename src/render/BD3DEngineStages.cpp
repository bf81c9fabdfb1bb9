#include "render/BD3DEngine.h"

#include "engine/PLog.h"
#include "render/BD3DImage.h"

// Texture stages as texture-environment combiners, and material application.
//
// GL keeps sampling (filters, clamping) with each texture rather than with
// the stage, so binding a texture sets the stage's sampling again. Bump
// environment mapping has no counterpart: such a stage passes the colour of
// the stage before it through, and the capabilities say there is no bump
// mapping so that materials do not choose it. The texture-wrap state of
// environment maps (cylindrical wrapping) has no counterpart either.

namespace {

using port::ARG_CURRENT;
using port::ARG_DIFFUSE;
using port::ARG_FACTOR;
using port::ARG_TEXTURE;

void Colour(port::GLCombiner& c, int32_t op, int32_t arg1, int32_t arg2)
{
    c.colorOp = op;
    c.colorArg1 = arg1;
    c.colorArg2 = arg2;
}

void Alpha(port::GLCombiner& c, int32_t op, int32_t arg1, int32_t arg2)
{
    c.alphaOp = op;
    c.alphaArg1 = arg1;
    c.alphaArg2 = arg2;
}

// A vector as a colour: each component (c + 1) x 127.5, at most 255.
uint32_t EncodeVector(float x, float y, float z)
{
    auto byte = [](float c) {
        float v = (c + 1.0f) * 127.5f;
        if (v > 255.0f)
            v = 255.0f;
        if (v < 0.0f)
            v = 0.0f;
        return static_cast<uint32_t>(v);
    };
    return byte(x) << 16 | byte(y) << 8 | byte(z);
}

} // namespace

bool __attribute__((weak)) DescribeMaterial(RMaterial* material, BMaterialDesc* desc)
{
    (void)material;
    (void)desc;
    return false;
}

void BD3DEngine::UnsetStage(int32_t deviceStage)
{
    if (deviceStage >= m_caps.stageCount)
        return;
    m_GL.BindTexture(deviceStage, 0, false);
    port::GLCombiner off;
    off.colorOp = port::COMBINE_DISABLE;
    m_GL.SetCombiner(deviceStage, off);
}

int32_t BD3DEngine::DotProductLight(const BTextureStage& r)
{
    // The light vector: the stage's own (mode 2), else the scene's bump
    // light; without a light-vector record, straight up.
    int32_t arg2 = ARG_FACTOR;
    uint32_t factor = EncodeVector(0.0f, 1.0f, 0.0f);
    const BLightVector* v = r.m_pLightVector;
    BLightDesc light;
    if (v && v->mode != 2 && m_pBumpLight && DescribeLight(m_pBumpLight, &light)) {
        if (light.kind == LIGHT_DIRECTIONAL)
            factor = EncodeVector(-light.direction.x, -light.direction.y, -light.direction.z);
        else if (light.kind == LIGHT_POINT)
            arg2 = ARG_DIFFUSE;
    } else if (v) {
        factor = EncodeVector(v->vector.x, v->vector.y, v->vector.z);
    }
    if (arg2 == ARG_FACTOR)
        m_GL.SetTextureFactor(0xFF000000u | factor);
    return arg2;
}

void BD3DEngine::ApplyTextureAndOps(int32_t stage)
{
    if (stage < 0)
        FatalError(-1, "nStage < 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    BTextureStage& r = m_aStages[stage];
    const int32_t d = DeviceStage(stage);
    const BImage* before = stage > 0 ? m_aStages[stage - 1].GetImage() : nullptr;
    const bool afterBump = before && before->IsBumpFormat();
    BImage* image = r.GetImage();
    port::GLCombiner c;
    int32_t src = ONE, dst = ZERO;
    bool alpha = false;
    if (!image) {
        // Nothing to sample, yet the stage still combines: the colour before
        // it times the diffuse colour, and the diffuse alpha when the stage
        // asks for the vertices' alpha.
        if (d < m_caps.stageCount)
            m_GL.BindBlankTexture(d);
        Colour(c, port::COMBINE_MODULATE, ARG_DIFFUSE, ARG_CURRENT);
        if (r.m_uFlags & STAGE_VERTEX_ALPHA)
            Alpha(c, port::COMBINE_MODULATE, ARG_TEXTURE, ARG_DIFFUSE);
        else
            Alpha(c, port::COMBINE_DISABLE, ARG_CURRENT, ARG_CURRENT);
    } else {
        alpha = image->HasAlpha();
        // An image another device made has no texture here: the stage samples
        // nothing.
        BD3DImage* img = dynamic_cast<BD3DImage*>(image);
        m_GL.BindTexture(d, img ? img->GetTexture() : 0, img && img->IsCubeMap());
        // The record's use decides (SetStageUse changes it for the next
        // application); it starts as the image's own.
        const int32_t eUse = r.m_eUse;
        if (eUse < IMAGE_USE_TEXTURE_MAP || eUse >= IMAGE_USE_MAX)
            FatalError(-1, "eUse < IMAGE_USE_TEXTURE_MAP || eUse >= IMAGE_USE_MAX", __LINE__, KV_SOURCE_FILE,
                __TIMESTAMP__);
        if (r.m_eColorOp != 0) {
            switch (r.m_eColorOp) {
            case SELECT_TEXTURE:
                Colour(c, port::COMBINE_SELECT, ARG_TEXTURE, ARG_CURRENT);
                break;
            case SELECT_DIFFUSE:
                Colour(c, port::COMBINE_SELECT, ARG_DIFFUSE, ARG_CURRENT);
                break;
            case SELECT_CURRENT:
                Colour(c, port::COMBINE_SELECT, ARG_CURRENT, ARG_CURRENT);
                break;
            case ADD:
                Colour(c, port::COMBINE_ADD, ARG_TEXTURE, ARG_CURRENT);
                break;
            case SUBTRACT:
                Colour(c, port::COMBINE_SUBTRACT, ARG_CURRENT, ARG_TEXTURE);
                break;
            case MODULATE2X:
                Colour(c, port::COMBINE_MODULATE2X, ARG_TEXTURE, ARG_CURRENT);
                break;
            case MODULATE4X:
                Colour(c, port::COMBINE_MODULATE4X, ARG_TEXTURE, ARG_CURRENT);
                break;
            case DOTPRODUCT3:
                Colour(c, port::COMBINE_DOT3, ARG_TEXTURE, DotProductLight(r));
                break;
            default:
                Colour(c, port::COMBINE_MODULATE, ARG_TEXTURE, ARG_CURRENT);
                break;
            }
            switch (r.m_eAlphaOp) {
            case SELECT_TEXTURE:
                Alpha(c, port::COMBINE_SELECT, ARG_TEXTURE, ARG_CURRENT);
                break;
            case SELECT_DIFFUSE:
                Alpha(c, port::COMBINE_SELECT, ARG_DIFFUSE, ARG_CURRENT);
                break;
            case MODULATE:
                Alpha(c, port::COMBINE_MODULATE, ARG_TEXTURE, ARG_CURRENT);
                break;
            default:
                Alpha(c, port::COMBINE_SELECT, ARG_CURRENT, ARG_CURRENT);
                break;
            }
        } else {
            switch (eUse) {
            case LIGHT_MAP:
            case COLOR_LIGHT_MAP:
                Colour(c, port::COMBINE_MODULATE, ARG_TEXTURE, ARG_CURRENT);
                Alpha(c, port::COMBINE_DISABLE, ARG_CURRENT, ARG_CURRENT);
                src = ZERO;
                dst = SRC_COLOR;
                break;
            case SPECULAR_MAP:
            case IMAGE_USE_SPECULAR_COLOR:
                if (alpha) {
                    Colour(c, port::COMBINE_ADD, ARG_TEXTURE, ARG_CURRENT);
                    Alpha(c, port::COMBINE_MODULATE, ARG_TEXTURE, ARG_CURRENT);
                } else {
                    Colour(c, d == 0 ? port::COMBINE_MODULATE : port::COMBINE_ADD, ARG_TEXTURE, ARG_CURRENT);
                    Alpha(c, port::COMBINE_DISABLE, ARG_CURRENT, ARG_CURRENT);
                }
                src = ONE;
                dst = ONE;
                break;
            case BUMP_MAP:
            case BUMP_LUM_MAP:
                // No bump-environment stage: the colour before passes on.
                Colour(c, port::COMBINE_SELECT, ARG_CURRENT, ARG_CURRENT);
                Alpha(c, port::COMBINE_DISABLE, ARG_CURRENT, ARG_CURRENT);
                break;
            case NORMAL_MAP:
                if (alpha) {
                    Colour(c, port::COMBINE_DOT3, ARG_TEXTURE, DotProductLight(r));
                    Alpha(c, port::COMBINE_SELECT, ARG_TEXTURE, ARG_CURRENT);
                } else {
                    Colour(c, port::COMBINE_MODULATE, ARG_TEXTURE, ARG_CURRENT);
                    Alpha(c, port::COMBINE_SELECT, ARG_CURRENT, ARG_CURRENT);
                }
                break;
            case ENVIRO_MAP:
            case CUBIC_MAP:
                if (alpha) {
                    Colour(c, port::COMBINE_MODULATE, ARG_TEXTURE, ARG_CURRENT);
                    Alpha(c, port::COMBINE_MODULATE, ARG_TEXTURE, ARG_CURRENT);
                } else {
                    Colour(c, port::COMBINE_ADD, ARG_TEXTURE, afterBump ? ARG_DIFFUSE : ARG_CURRENT);
                    Alpha(c, port::COMBINE_DISABLE, ARG_CURRENT, ARG_CURRENT);
                }
                src = ONE;
                dst = ONE;
                break;
            default: // 3, 4, 5, 15 to 19
                if (alpha) {
                    Colour(c, port::COMBINE_MODULATE, ARG_TEXTURE, afterBump ? ARG_DIFFUSE : ARG_CURRENT);
                    Alpha(c, port::COMBINE_MODULATE, ARG_TEXTURE, ARG_CURRENT);
                    src = SRC_ALPHA;
                    dst = INVERSE_SRC_ALPHA;
                } else {
                    Colour(c, port::COMBINE_MODULATE, ARG_TEXTURE, ARG_CURRENT);
                    Alpha(c, port::COMBINE_DISABLE, ARG_CURRENT, ARG_CURRENT);
                }
                break;
            }
        }
    }
    // Blending belongs to device stage 0; a material's own blend wins.
    if (d == 0) {
        if (m_pMaterial && (m_uMaterialFlags & MATERIAL_ALPHA_BLEND)) {
            src = m_nMaterialSrc;
            dst = m_nMaterialDst;
        }
        if (src == ONE && dst == ZERO) {
            m_GL.SetState(port::GLState::AlphaBlend, 0);
        } else {
            m_GL.SetBlend(src, dst);
            m_GL.SetState(port::GLState::AlphaBlend, 1);
            if (image && !alpha && src == SRC_ALPHA && dst == INVERSE_SRC_ALPHA)
                Alpha(c, port::COMBINE_SELECT, ARG_DIFFUSE, ARG_CURRENT);
        }
    }
    m_GL.SetCombiner(d, c);
}

void BD3DEngine::ApplySampling(int32_t stage)
{
    const BTextureStage& r = m_aStages[stage];
    BImage* image = r.GetImage();
    if (!image)
        return;
    const int32_t mip = image->IsMipmapped() ? m_nMipFilter : 0;
    m_GL.SetSampler(DeviceStage(stage), (r.m_uFlags & STAGE_CLAMP_U) != 0, (r.m_uFlags & STAGE_CLAMP_V) != 0,
        (r.m_uFlags & STAGE_MIN_LINEAR) != 0, (r.m_uFlags & STAGE_MAG_LINEAR) != 0, mip, m_fMipBias);
}

void BD3DEngine::ApplyTexGen(int32_t stage)
{
    const BTextureStage& r = m_aStages[stage];
    int32_t mode = 0;
    switch (r.m_eTexGen) {
    case POSITION:
    case CAMERA:
    case PROJECTED:
        mode = 1;
        break;
    case NORMAL:
        mode = 4;
        break;
    case REFLECT:
        mode = 5;
        break;
    default:
        break;
    }
    m_GL.SetTexGen(DeviceStage(stage), mode, r.m_uTexCoord);
    m_GL.SetState(port::GLState::LocalViewer, r.m_eTexGen == REFLECT);
    m_GL.SetState(port::GLState::Normalize, r.m_eTexGen == REFLECT);
}

void BD3DEngine::ApplyTextureTransform(int32_t stage)
{
    const BTextureStage& r = m_aStages[stage];
    const int32_t d = DeviceStage(stage);
    if (!(r.m_uFlags & STAGE_TEXTURE_MATRIX)) {
        m_GL.SetTextureMatrix(d, nullptr);
        return;
    }
    // Camera-space coordinates of the other generations go back to object
    // space first.
    RMatrix4 m = r.m_mTexture;
    if (r.m_eTexGen != CAMERA) {
        RMatrix4 full = m_mInvWorldView;
        full *= m;
        m = full;
    }
    // Two coordinates from the vertices come in as (u, v, 1); GL hands the
    // matrix (s, t, 0, 1), so the rows for the third and fourth input swap.
    if (r.m_eTexGen == TEXGEN_NONE)
        for (int32_t c = 0; c < 4; ++c) {
            const float t = m.m[2][c];
            m.m[2][c] = m.m[3][c];
            m.m[3][c] = t;
        }
    // The outputs are taken as they are, never divided: q stays 1.
    for (int32_t row = 0; row < 4; ++row)
        m.m[row][3] = row == 3 ? 1.0f : 0.0f;
    m_GL.SetTextureMatrix(d, &m.m[0][0]);
}

void BD3DEngine::SetTexture(BImage* image, int32_t stage)
{
    CheckStage(stage);
    m_pMaterial = nullptr;
    m_aStages[stage].SetImage(image);
    // A texture set on its own is used as what it was made for, not as
    // whatever the last material left in the record.
    if (image)
        m_aStages[stage].m_eUse = image->m_eUse;
    if (!image) {
        UnsetStage(DeviceStage(stage));
        m_GL.SetTexGen(DeviceStage(stage), 0, 0);
        m_aStages[stage].m_uTexCoord = 0;
        return;
    }
    ApplyTextureAndOps(stage);
    ApplySampling(stage);
}

void BD3DEngine::SetTexCoordIndex(int32_t set, int32_t stage)
{
    BEngine::SetTexCoordIndex(set, stage);
    ApplyTexGen(stage);
    ApplyTextureTransform(stage);
}

void BD3DEngine::SetMagFilter(bool linear, int32_t stage)
{
    BEngine::SetMagFilter(linear, stage);
    ApplySampling(stage);
}

void BD3DEngine::SetMinFilter(bool linear, int32_t stage)
{
    BEngine::SetMinFilter(linear, stage);
    ApplySampling(stage);
}

void BD3DEngine::SetClampU(bool clamp, int32_t stage)
{
    BEngine::SetClampU(clamp, stage);
    ApplySampling(stage);
}

void BD3DEngine::SetClampV(bool clamp, int32_t stage)
{
    BEngine::SetClampV(clamp, stage);
    ApplySampling(stage);
}

void BD3DEngine::SetTexGen(int32_t mode, int32_t stage)
{
    BEngine::SetTexGen(mode, stage);
    ApplyTexGen(stage);
}

void BD3DEngine::SetTextureMatrix(const RMatrix4* matrix, int32_t stage)
{
    BEngine::SetTextureMatrix(matrix, stage);
    ApplyTextureTransform(stage);
}

void BD3DEngine::SetBumpEnv(
    float m00, float m01, float m10, float m11, float lumScale, float lumOffset, int32_t stage)
{
    // Kept in the record; the device has no bump-environment stage to send
    // them to.
    BEngine::SetBumpEnv(m00, m01, m10, m11, lumScale, lumOffset, stage);
}

void BD3DEngine::SetBumpEnvValues(const float values[6], int32_t stage)
{
    BEngine::SetBumpEnvValues(values, stage);
}

bool BD3DEngine::ApplyStage(int32_t stage)
{
    if (stage > 3)
        return false;
    if (stage < 0)
        FatalError(-1, "nStage < 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    ApplyTextureAndOps(stage);
    ApplySampling(stage);
    ApplyTexGen(stage);
    ApplyTextureTransform(stage);
    m_aStages[stage].m_uFlags &= ~STAGE_CHANGED;
    return true;
}

int32_t BD3DEngine::ApplyMaterial(RMaterial* material)
{
    using port::GLState;
    if (!material) {
        m_GL.BindTexture(0, 0, false);
        m_pMaterial = nullptr;
        return 0;
    }
    // The material applied last costs one comparison.
    if (material == m_pMaterial && m_nMaterialStages <= m_nStageCnt)
        return 1;
    BMaterialDesc desc;
    if (!DescribeMaterial(material, &desc))
        desc.flags = nullptr;
    const int32_t n = desc.stages ? desc.stageCount : 0;
    m_pMaterial = material;
    m_nMaterialStages = n;
    // No state block is kept: every application sets the states itself, so
    // a changed material needs nothing more than its changed bit cleared.
    uint32_t flags = MATERIAL_GOURAUD | MATERIAL_LIGHTING | MATERIAL_ZTEST | MATERIAL_CULL;
    if (desc.flags) {
        *desc.flags &= ~MATERIAL_CHANGED;
        flags = *desc.flags;
    }
    m_uMaterialFlags = flags;
    m_nMaterialSrc = desc.srcBlend;
    m_nMaterialDst = desc.dstBlend;

    m_GL.SetState(GLState::Shade, (flags & MATERIAL_GOURAUD) ? 1 : 0);
    m_GL.SetState(GLState::Cull, (flags & MATERIAL_CULL) ? CULL_CCW : CULL_NONE);
    m_GL.SetState(GLState::VertexDiffuse, (flags & MATERIAL_VERTEX_DIFFUSE) != 0);
    if (flags & MATERIAL_LIGHTING) {
        m_GL.SetState(GLState::Lighting, 1);
        for (int32_t i = 0; i < ENGINE_LIGHT_MAX; ++i)
            if (!m_aLightOn[i])
                m_GL.SetLight(i, nullptr);
    } else {
        m_GL.SetState(GLState::Lighting, 0);
    }
    m_GL.SetState(GLState::ZTest, (flags & MATERIAL_ZTEST) && m_bZBufferCap);
    m_GL.SetState(GLState::ZWrite, !(flags & MATERIAL_NO_ZWRITE));
    m_GL.SetState(GLState::ZBias, static_cast<uint32_t>(desc.zBias < 0 ? 0 : desc.zBias));
    m_bSpecular = (flags & MATERIAL_SPECULAR) != 0;
    m_GL.SetState(GLState::Specular, m_bSpecular);
    m_GL.SetState(GLState::AlphaTest, (flags & MATERIAL_ALPHA_TEST) != 0);
    m_GL.SetState(GLState::AlphaRef, 0);
    if (FogPossible()) {
        m_bFog = (flags & MATERIAL_FOG) != 0;
        m_GL.SetState(GLState::Fog, m_bFog);
    }
    if (m_caps.edgeAntialias)
        m_GL.SetState(GLState::EdgeAntialias, (flags & MATERIAL_EDGE_ANTIALIAS) != 0);
    const UColor* colours[4] = { &desc.diffuse, &desc.ambient, &desc.specular, &desc.emissive };
    for (int32_t i = 0; i < 4; ++i) {
        float* out = m_aMaterial + i * 4;
        out[0] = static_cast<float>(colours[i]->GetRed()) / 255.0f;
        out[1] = static_cast<float>(colours[i]->GetGreen()) / 255.0f;
        out[2] = static_cast<float>(colours[i]->GetBlue()) / 255.0f;
        out[3] = i == 0 ? static_cast<float>(colours[i]->GetAlpha()) / 255.0f : 1.0f;
    }
    m_aMaterial[16] = desc.power;
    SendMaterial();
    m_cCurrent = desc.diffuse;

    if (n == 0) {
        m_GL.SetState(GLState::AlphaBlend, (flags & MATERIAL_ALPHA_BLEND) != 0);
        m_GL.SetBlend(desc.srcBlend, desc.dstBlend);
        UnsetStage(0);
        return 1;
    }
    const int32_t copied = n < TEXTURE_STAGE_MAX ? n : TEXTURE_STAGE_MAX;
    for (int32_t i = 0; i < copied; ++i)
        m_aStages[i] = desc.stages[i];
    for (int32_t i = copied; i < TEXTURE_STAGE_MAX; ++i) {
        m_aStages[i].m_spImage.Release();
        UnsetStage(i);
    }
    if (n > m_nStageCnt) {
        ApplyStage(0);
        UnsetStage(1);
        return n;
    }
    for (int32_t i = 0; i < copied; ++i)
        ApplyStage(i);
    if (copied < m_caps.stageCount)
        UnsetStage(copied);
    return 1;
}

void BD3DEngine::ReleaseMaterial(RMaterial* material)
{
    // A material on its way out must not stay the current one.
    if (material == m_pMaterial)
        m_pMaterial = nullptr;
}
