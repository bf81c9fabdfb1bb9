// Materials: construction, copies, texture stages and the stored RMAT record.
#include "scene/RMaterial.h"

#include <cstring>

#include "engine/PLog.h"
#include "engine/UObjectRegistry.h"
#include "render/BEngine.h"
#include "render/BImage.h"

namespace {

// The word that ends a stored material's fixed part. Write puts TAG_RMAT there when stage 0 has no
// image and TAG_IMAG when an image name follows; Read refuses anything else.
constexpr uint32_t TAG_RMAT = MakeSignature('R', 'M', 'A', 'T');
constexpr uint32_t TAG_IMAG = MakeSignature('I', 'M', 'A', 'G');
constexpr uint32_t WHITE = 0xFFFFFFFFu;

// Guards m_aStages against an index outside 0 to TEXTURE_STAGE_MAX - 1. Methods that take a stage
// number run it, directly or through Stage(), before they touch the array.
void CheckStageNumber(int32_t stage)
{
    if (stage < 0 || stage >= TEXTURE_STAGE_MAX)
        FatalError(-1, "nStage >= 0 && nStage < TEXTURE_STAGE_MAX", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

} // namespace

// 0x8000020E is MAT_CHANGED, MAT_ZBUFFER, MAT_BACKFACE, MAT_FOG and MAT_LIGHTING together
// (0x80000000 + 0x200 + 0x8 + 0x4 + 0x2). The other members take their start values from the class
// declaration.
RMaterial::RMaterial()
    : m_uFlags(0x8000020Eu)
    , m_cDiffuse(WHITE)
    , m_cAmbient(WHITE)
{
}

RMaterial::RMaterial(
    const char* name, const char* imageName, int32_t use, const UColor* diffuse, uint32_t flags)
{
    Set(name, imageName, use, diffuse, flags);
}

// operator= tests and deletes the destination's stage pointers, so the new object must start out
// with null ones.
RMaterial::RMaterial(const RMaterial& other)
    : RMaterial()
{
    *this = other;
}

RMaterial::~RMaterial()
{
    // The device side keeps copies of the stages last described and a pointer to their material.
    // Both are dropped here, or that pointer would outlive the object.
    ReleaseDescribedMaterial(this);
    ClearStages();
    // A material owns its next pass, so one delete runs down the whole chain through this
    // destructor.
    delete m_pNextPass;
    m_pNextPass = nullptr;
    if (g_pEngine)
        g_pEngine->ReleaseMaterial(this);
}

void RMaterial::ClearStages()
{
    // Nulling each pointer matters: SetTexture and operator= take a non-null entry for a stage
    // they can reuse.
    for (BTextureStage*& s : m_aStages) {
        delete s;
        s = nullptr;
    }
    m_nStageCnt = 0;
}

// Each stage is copied into an object the destination owns, so ClearStages on one material cannot
// free the other's stages. m_pNextPass is left alone, since sharing it would have two destructors
// delete the same pass.
RMaterial& RMaterial::operator=(const RMaterial& other)
{
    if (this == &other)
        return *this;
    SetName(other.m_sName);
    // The copy counts as changed even when the flag is clear in the source.
    m_uFlags = other.m_uFlags | MAT_CHANGED;
    m_cDiffuse = other.m_cDiffuse;
    m_cAmbient = other.m_cAmbient;
    m_cSpecular = other.m_cSpecular;
    m_cEmissive = other.m_cEmissive;
    m_nSrcBlend = other.m_nSrcBlend;
    m_nDstBlend = other.m_nDstBlend;
    m_nZBias = other.m_nZBias;
    m_fSpecularPower = other.m_fSpecularPower;
    m_uDeviceState = other.m_uDeviceState;
    m_nStageCnt = other.m_nStageCnt;
    for (int i = 0; i < TEXTURE_STAGE_MAX; ++i) {
        // All slots are visited because stages may have gaps. A slot the source lacks is freed, or
        // the destination would keep its old texture there.
        if (other.m_aStages[i]) {
            if (!m_aStages[i])
                m_aStages[i] = new BTextureStage;
            *m_aStages[i] = *other.m_aStages[i];
        } else {
            delete m_aStages[i];
            m_aStages[i] = nullptr;
        }
    }
    return *this;
}

void RMaterial::Set(
    const char* name, const char* imageName, int32_t use, const UColor* diffuse, uint32_t flags)
{
    SetName(name);
    m_uFlags = flags | MAT_CHANGED;
    // A null diffuse means opaque white.
    m_cDiffuse = diffuse ? *diffuse : UColor(WHITE);
    m_cAmbient = UColor(WHITE);
    m_cSpecular = UColor(0u);
    m_cEmissive = UColor(0u);
    // 4 and 5 are SRC_ALPHA and INVERSE_SRC_ALPHA in the blend table of RMaterialFile.cpp, the
    // same defaults as in the class and in LoadFile.
    m_nSrcBlend = 4;
    m_nDstBlend = 5;
    m_nZBias = 0;
    m_fSpecularPower = 0.0f;
    m_uDeviceState = 0;
    ClearStages();
    // Without a name, an engine or an image that loads, the material just has no stage 0. Only the
    // mipmap bit of the flags goes on to the loader.
    if (imageName && *imageName && g_pEngine) {
        BImage* image = g_pEngine->LoadImage(nullptr, imageName, use, 0, flags & MAT_IMAGE_MIPMAP, 0);
        if (image) {
            SetTexture(image, 0);
            if (image->HasAlpha())
                m_uFlags |= MAT_ALPHA_TEST;
        }
    }
}

void RMaterial::SetName(const char* name)
{
    CopyName(m_sName, name);
}

// ---------------------------------------------------------------------------
// Stages

BTextureStage& RMaterial::Stage(int32_t stage) const
{
    CheckStageNumber(stage);
    // Setters built on Stage() need the stage to exist, so SetTexture must come first.
    // SetTexture(nullptr, n) is enough, as it makes a stage without an image.
    if (!m_aStages[stage])
        FatalError(-1, "m_aStages[nStage] != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return *m_aStages[stage];
}

BTextureStage* RMaterial::GetStage(int32_t stage) const
{
    CheckStageNumber(stage);
    return m_aStages[stage];
}

BImage* RMaterial::GetTexture(int32_t stage) const
{
    CheckStageNumber(stage);
    return m_aStages[stage] ? m_aStages[stage]->GetImage() : nullptr;
}

void RMaterial::SetTexture(BImage* image, int32_t stage)
{
    CheckStageNumber(stage);
    if (!m_aStages[stage])
        m_aStages[stage] = new BTextureStage(image, stage);
    else
        m_aStages[stage]->SetImage(image);
    // The count only grows here and can pass the unbroken run of stages: with only stage 2 set it
    // is 3, while GetStageCount() gives 0. DescribeMaterial uses the smaller of the two.
    if (m_nStageCnt < stage + 1)
        m_nStageCnt = stage + 1;
    m_uFlags |= MAT_CHANGED;
}

namespace {
void SetStageFlag(BTextureStage& s, uint32_t bit, bool on)
{
    if (on)
        s.m_uFlags |= bit;
    else
        s.m_uFlags &= ~bit;
}
} // namespace

void RMaterial::SetTexCoordIndex(int32_t stage, uint16_t set)
{
    Stage(stage).m_uTexCoord = set;
    m_uFlags |= MAT_CHANGED;
}

void RMaterial::SetMinFilter(int32_t stage, bool linear)
{
    SetStageFlag(Stage(stage), STAGE_MIN_LINEAR, linear);
    m_uFlags |= MAT_CHANGED;
}

void RMaterial::SetMagFilter(int32_t stage, bool linear)
{
    SetStageFlag(Stage(stage), STAGE_MAG_LINEAR, linear);
    m_uFlags |= MAT_CHANGED;
}

void RMaterial::SetClampU(int32_t stage, bool clamp)
{
    SetStageFlag(Stage(stage), STAGE_CLAMP_U, clamp);
    m_uFlags |= MAT_CHANGED;
}

void RMaterial::SetClampV(int32_t stage, bool clamp)
{
    SetStageFlag(Stage(stage), STAGE_CLAMP_V, clamp);
    m_uFlags |= MAT_CHANGED;
}

void RMaterial::SetStageAlpha(int32_t stage, bool alpha)
{
    SetStageFlag(Stage(stage), STAGE_VERTEX_ALPHA, alpha);
    m_uFlags |= MAT_CHANGED;
}

void RMaterial::SetTexGen(int32_t stage, int32_t mode)
{
    Stage(stage).m_eTexGen = mode;
    m_uFlags |= MAT_CHANGED;
}

int32_t RMaterial::GetTexGen(int32_t stage) const
{
    return Stage(stage).m_eTexGen;
}

void RMaterial::SetTextureMatrix(int32_t stage, const RMatrix4* matrix)
{
    BTextureStage& s = Stage(stage);
    if (matrix) {
        s.m_mTexture = *matrix;
        s.m_uFlags |= STAGE_TEXTURE_MATRIX;
    } else {
        // A null matrix switches the transform off by its flag; the stored matrix values stay as
        // they were.
        s.m_uFlags &= ~STAGE_TEXTURE_MATRIX;
    }
    m_uFlags |= MAT_CHANGED;
}

void RMaterial::SetBumpParams(
    int32_t stage, float m00, float m01, float m10, float m11, float lumScale, float lumOffset)
{
    BBumpEnv* b = Stage(stage).GetBumpEnv();
    // The first four values are the 2x2 matrix row by row, the last two the luminance scale and
    // offset.
    b->v[0] = m00;
    b->v[1] = m01;
    b->v[2] = m10;
    b->v[3] = m11;
    b->v[4] = lumScale;
    b->v[5] = lumOffset;
    m_uFlags |= MAT_CHANGED;
}

void RMaterial::SetNormalMapLight(int32_t stage, int32_t mode, const RVector3* vector)
{
    Stage(stage).SetLightVector(mode, vector);
    m_uFlags |= MAT_CHANGED;
}

int32_t RMaterial::GetStageCount() const
{
    // Counts the unbroken run from stage 0 and ignores m_nStageCnt: with stages 0, 1 and 3 set it
    // returns 2.
    int32_t n = 0;
    while (n < TEXTURE_STAGE_MAX && m_aStages[n])
        ++n;
    return n;
}

void RMaterial::SetStageCount(int32_t n)
{
    if (n > TEXTURE_STAGE_MAX)
        n = TEXTURE_STAGE_MAX;
    // Only empty slots at the end are dropped: asking for 4 with stages 0 and 1 set stores 2. A
    // gap lower down stays counted, and a negative n ends as 0.
    while (n > 0 && !m_aStages[n - 1])
        --n;
    m_nStageCnt = n < 0 ? 0 : n;
    m_uFlags |= MAT_CHANGED;
}

int32_t RMaterial::FindStageByUse(int32_t use) const
{
    for (int i = 0; i < TEXTURE_STAGE_MAX; ++i)
        if (m_aStages[i] && m_aStages[i]->GetImage() && m_aStages[i]->GetImage()->m_eUse == use)
            return i;
    return -1;
}

int32_t RMaterial::FindEnviroStage() const
{
    const int32_t s = FindStageByUse(ENVIRO_MAP);
    // An environment map wins over a cube map even when the cube map sits in a lower stage.
    return s != -1 ? s : FindStageByUse(CUBIC_MAP);
}

void RMaterial::NextFrame(int32_t stage)
{
    CheckStageNumber(stage);
    if (m_aStages[stage] && m_aStages[stage]->GetImage())
        m_aStages[stage]->GetImage()->NextFrame();
}

// ---------------------------------------------------------------------------
// The RMAT record

int RMaterial::Write(RRecordWriter& out) const
{
    if (!m_sName[0])
        FatalError(-1, "m_sName[0] != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // The order must match Read: name, a word Read skips, ambient before diffuse, specular,
    // emissive, flags, tag. With a name of 32 bytes that is 32 + 7 * 4 = 60 bytes
    // (RMAT_RECORD_SIZE); an image name adds 32 more.
    int n = out.Name(m_sName);
    n += out.U32(0);
    n += out.U32(m_cAmbient.m_nColor);
    n += out.U32(m_cDiffuse.m_nColor);
    n += out.U32(m_cSpecular.m_nColor);
    n += out.U32(m_cEmissive.m_nColor);
    n += out.U32(m_uFlags);
    BImage* image = m_aStages[0] ? m_aStages[0]->GetImage() : nullptr;
    if (!image)
        return n + out.U32(TAG_RMAT);
    n += out.U32(TAG_IMAG);
    char name[RECORD_NAME_SIZE];
    // The extension is cut from a local copy, so the image keeps its own name. The cut is at the
    // first dot: "wall.a.tga" is stored as "wall".
    CopyName(name, image->GetName());
    if (char* dot = std::strchr(name, '.'))
        *dot = '\0';
    return n + out.Name(name);
}

int RMaterial::Read(RRecordReader& in)
{
    const size_t start = in.GetOffset();
    char name[RECORD_NAME_SIZE];
    uint32_t ignored, ambient, diffuse, specular, emissive, flags, tag;
    in.Name(name);
    in.U32(&ignored);
    in.U32(&ambient);
    in.U32(&diffuse);
    in.U32(&specular);
    in.U32(&emissive);
    in.U32(&flags);
    in.U32(&tag);
    // One check covers all the reads above; up to here nothing in the material has changed.
    if (in.Failed())
        return static_cast<int>(in.GetOffset() - start);
    if (tag != TAG_RMAT && tag != TAG_IMAG) {
        in.Fail("material tag neither RMAT nor IMAG");
        return static_cast<int>(in.GetOffset() - start);
    }
    char imageName[RECORD_NAME_SIZE] = {};
    if (tag == TAG_IMAG && !in.Name(imageName))
        return static_cast<int>(in.GetOffset() - start);

    SetName(name);
    m_cAmbient = UColor(ambient);
    m_cDiffuse = UColor(diffuse);
    // The top byte of the stored specular colour carries the power: 0x20FFFFFF gives power 32 and
    // colour 0x00FFFFFF.
    m_fSpecularPower = static_cast<float>(specular >> 24);
    m_cSpecular = UColor(specular & 0x00FFFFFFu);
    m_uFlags = flags;
    // Alpha 0 is taken as opaque, so 0x00FF0000 becomes 0xFFFF0000. Alpha 1 to 254 switches
    // blending on; 255 needs no change.
    if ((diffuse >> 24) == 0)
        m_cDiffuse = UColor(diffuse | 0xFF000000u);
    else if ((diffuse >> 24) < 255)
        m_uFlags |= MAT_ALPHA_BLEND;
    // The stored emissive colour is read only to keep the offsets right; black takes its place.
    m_cEmissive = UColor(0u);
    if (tag == TAG_IMAG) {
        const bool sprite = (m_uFlags & MAT_SPRITE) != 0;
        BImage* image = nullptr;
        // The registry is asked first, so the engine loads an image only when none is registered
        // under that name.
        if (g_pObjectRegistry)
            image = static_cast<BImage*>(g_pObjectRegistry->GetObject(imageName, BImageSignature));
        if (!image && g_pEngine && imageName[0]) {
            uint32_t loadFlags = 0;
            if ((m_uFlags & MAT_MIPMAP) || (g_pEngine->m_bLODMipMapFilter && !sprite))
                loadFlags |= IMAGE_FLAG_MIPMAP;
            image = g_pEngine->LoadImage(
                nullptr, imageName, sprite ? SPRITE : IMAGE_USE_TEXTURE_MAP, 0, loadFlags, 0);
        }
        if (image && image->GetStage() == 0) {
            SetTexture(image, 0);
            m_cAmbient = UColor(WHITE);
            if (m_uFlags & MAT_CLAMP_U)
                m_aStages[0]->m_uFlags |= STAGE_CLAMP_U;
            if (m_uFlags & MAT_CLAMP_V)
                m_aStages[0]->m_uFlags |= STAGE_CLAMP_V;
        } else {
            // A texture the model names but nobody supplies: the surface
            // draws in its colours.
            LogPrintf("Material %s: texture %s not found\n", m_sName, imageName);
        }
        // The clamp bits belong to the stage and have been passed on above. They are cleared even
        // when no texture was found.
        m_uFlags &= ~(MAT_CLAMP_U | MAT_CLAMP_V);
        if (sprite) {
            m_nZBias = 1;
            m_uFlags |= MAT_ALPHA_TEST;
        }
        m_uFlags &= ~MAT_ZWRITE_DISABLE;
    }
    if (m_uFlags & MAT_ANTIALIAS)
        m_uFlags &= ~MAT_VERTEX_DIFFUSE;
    m_uFlags |= MAT_ZBUFFER | MAT_CHANGED;
    return static_cast<int>(in.GetOffset() - start);
}

void* RMaterial::InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void*)
{
    if (sig != RMaterialSignature)
        FatalError(-1, "sig != RMaterialSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    std::vector<uint8_t> body;
    if (!ReadRecordBody(file, desc, &body))
        return nullptr;
    RRecordReader in(body.data(), body.size());
    RMaterial* material = new RMaterial;
    const int size = material->Read(in);
    // The record must be used up exactly. After an earlier failure the size test is skipped, so
    // the first error is the one reported.
    if (!in.Failed() && static_cast<uint32_t>(size) != desc->size)
        in.Fail("pDesc->uSize != size");
    if (in.Failed()) {
        ReportDamagedRecord(file, desc, in.GetError(), in.GetErrorOffset());
        delete material;
        return nullptr;
    }
    // The new material now belongs to the caller; DeleteProc is the matching way to free it.
    return material;
}

void RMaterial::StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    if (sig != RMaterialSignature)
        FatalError(-1, "sig != RMaterialSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    RRecordWriter out;
    static_cast<RMaterial*>(object)->Write(out);
    StoreRecordBody(file, desc, RMaterialSignature, out);
}

void RMaterial::DeleteProc(uint32_t sig, void* object)
{
    if (sig != RMaterialSignature)
        FatalError(-1, "sig != RMaterialSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    delete static_cast<RMaterial*>(object);
}
