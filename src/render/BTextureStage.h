#pragma once

#include <cstdint>

#include "engine/RMatrix4.h"
#include "engine/RVector3.h"
#include "engine/TPtrMgr.h"
#include "render/BImage.h"

// Stages of the texture cascade that the engine and a material hold.
constexpr int32_t TEXTURE_STAGE_MAX = 4;

// Stage-record flags.
constexpr uint32_t STAGE_MIN_LINEAR = 0x1;
constexpr uint32_t STAGE_MAG_LINEAR = 0x2;
constexpr uint32_t STAGE_CLAMP_U = 0x4;
constexpr uint32_t STAGE_CLAMP_V = 0x8;
constexpr uint32_t STAGE_VERTEX_ALPHA = 0x40;
constexpr uint32_t STAGE_TEXTURE_MATRIX = 0x80;
constexpr uint32_t STAGE_CHANGED = 0x80000000u;

// Bump-environment values: matrix 00, 01, 10, 11, luminance scale, offset.
struct BBumpEnv
{
    float v[6];
};

// Light vector of a dot-product stage.
struct BLightVector
{
    int32_t mode;
    RVector3 vector;
};

// One stage of the texture cascade: the image, how it is sampled and how its
// colour and alpha combine with the stage before.
class BTextureStage
{
public:
    BTextureStage();
    BTextureStage(BImage* image, int32_t stage);
    virtual ~BTextureStage();

    // The optional records travel as copies: a record shared with a material
    // would dangle in the engine's stages once the material is gone.
    BTextureStage(const BTextureStage& other);
    BTextureStage& operator=(const BTextureStage& other);

    void SetImage(BImage* image);
    void SetLightVector(int32_t mode, const RVector3* vector);
    // The bump record, made with (1, 0, 0, 1, 1, 0) when missing.
    BBumpEnv* GetBumpEnv();

    BImage* GetImage() const { return m_spImage.Get(); }

    TPtr<BImage> m_spImage;
    uint16_t m_uTextureStage = 0;
    uint16_t m_uTexCoord = 0;
    uint32_t m_uFlags = STAGE_MIN_LINEAR | STAGE_MAG_LINEAR;
    int32_t m_eUse = IMAGE_USE_TEXTURE_MAP;
    int32_t m_eColorOp = 0;
    int32_t m_eAlphaOp = 0;
    int32_t m_eTexGen = 0;
    RMatrix4 m_mTexture;
    BBumpEnv* m_pBumpEnv = nullptr;
    BLightVector* m_pLightVector = nullptr;
};
