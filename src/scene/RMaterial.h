#pragma once

#include <cstdint>

#include "engine/RMatrix4.h"
#include "engine/RVector3.h"
#include "engine/UColor.h"
#include "render/BTextureStage.h"
#include "scene/RRecordIO.h"

class BImage;
class PPath;

constexpr uint32_t RMaterialSignature = MakeSignature('R', 'M', 'A', 'T');

// Material flags (the engine's ApplyMaterial turns them into device states).
constexpr uint32_t MAT_GOURAUD = 0x1;
constexpr uint32_t MAT_LIGHTING = 0x2;
constexpr uint32_t MAT_FOG = 0x4;
constexpr uint32_t MAT_BACKFACE = 0x8;
constexpr uint32_t MAT_SPRITE = 0x10; // stored materials: stage 0 is a sprite
constexpr uint32_t MAT_ALPHA_TEST = 0x20;
constexpr uint32_t MAT_MIPMAP = 0x40; // stored materials: stage 0 gets mipmaps
constexpr uint32_t MAT_ZBUFFER = 0x200;
constexpr uint32_t MAT_ZWRITE_DISABLE = 0x400;
constexpr uint32_t MAT_SPECULAR = 0x800;
constexpr uint32_t MAT_ALPHA_BLEND = 0x1000;
constexpr uint32_t MAT_VERTEX_DIFFUSE = 0x2000;
constexpr uint32_t MAT_RANGE_FOG = 0x4000;
constexpr uint32_t MAT_ANTIALIAS = 0x8000;
constexpr uint32_t MAT_SKIP_PASS = 0x10000000;
constexpr uint32_t MAT_CLAMP_U = 0x20000000; // stored materials, consumed on load
constexpr uint32_t MAT_CLAMP_V = 0x40000000; // stored materials, consumed on load
constexpr uint32_t MAT_CHANGED = 0x80000000u;

// Bytes of a stored material without and with its stage-0 image name.
constexpr int RMAT_RECORD_SIZE = 60;
constexpr int RMAT_RECORD_IMAGE_SIZE = 92;

// Image-load flags a material file adds.
constexpr uint32_t MAT_IMAGE_MIPMAP = 0x40;
constexpr uint32_t MAT_IMAGE_CREATED = 0x80;
constexpr uint32_t MAT_IMAGE_FLIPBOOK = 0x100;

class RMaterial;

// Lets go of the device's copy of the material's stages (the material is going).
void ReleaseDescribedMaterial(const RMaterial* material);

// The surface every drawn geometry hands to the engine: colours, state
// switches, blend factors, z-bias, up to four texture stages and an optional
// further pass.
class RMaterial
{
public:
    RMaterial();
    RMaterial(const char* name, const char* imageName, int32_t use, const UColor* diffuse, uint32_t flags);
    RMaterial(const RMaterial& other);
    ~RMaterial();
    RMaterial& operator=(const RMaterial& other);

    void Set(const char* name, const char* imageName, int32_t use, const UColor* diffuse, uint32_t flags);
    void SetName(const char* name);
    const char* GetName() const { return m_sName; }

    BTextureStage* GetStage(int32_t stage) const;
    BImage* GetTexture(int32_t stage) const;
    void SetTexture(BImage* image, int32_t stage);
    void SetTexCoordIndex(int32_t stage, uint16_t set);
    void SetMinFilter(int32_t stage, bool linear);
    void SetMagFilter(int32_t stage, bool linear);
    void SetClampU(int32_t stage, bool clamp);
    void SetClampV(int32_t stage, bool clamp);
    void SetStageAlpha(int32_t stage, bool alpha);
    void SetTexGen(int32_t stage, int32_t mode);
    int32_t GetTexGen(int32_t stage) const;
    void SetTextureMatrix(int32_t stage, const RMatrix4* matrix);
    void SetBumpParams(
        int32_t stage, float m00, float m01, float m10, float m11, float lumScale, float lumOffset);
    void SetNormalMapLight(int32_t stage, int32_t mode, const RVector3* vector);
    int32_t GetStageCount() const;
    void SetStageCount(int32_t n);
    int32_t FindStageByUse(int32_t use) const;
    int32_t FindEnviroStage() const;
    void NextFrame(int32_t stage);

    // Reads "<name>.mdf" from the folder; false when it cannot be opened or
    // no level has a Diffuse colour.
    bool LoadFile(const PPath& folder, const char* name);

    // The RMAT record. Read returns the bytes read; an image the record
    // names that cannot be had leaves stage 0 empty with a log line.
    int Write(RRecordWriter& out) const;
    int Read(RRecordReader& in);

    static void* InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* arg);
    static void StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc);
    static void DeleteProc(uint32_t sig, void* object);

    // Name tables of material files (and dialog files for the blends).
    static int32_t BlendFromName(const char* name);
    static int32_t StageOpFromName(const char* name);
    static int32_t UseFromName(const char* name);
    static int32_t TexGenFromName(const char* name);

    char m_sName[32] = {};
    uint32_t m_uFlags = 0;
    UColor m_cDiffuse;
    UColor m_cAmbient;
    UColor m_cSpecular;
    UColor m_cEmissive;
    float m_fSpecularPower = 0.0f;
    int32_t m_nZBias = 0;
    uint32_t m_uDeviceState = 0;
    int32_t m_nSrcBlend = 4;
    int32_t m_nDstBlend = 5;
    BTextureStage* m_aStages[TEXTURE_STAGE_MAX] = {};
    int32_t m_nStageCnt = 0;
    RMaterial* m_pNextPass = nullptr;

private:
    BTextureStage& Stage(int32_t stage) const;
    void ClearStages();
};
