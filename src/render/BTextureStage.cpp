/*
 * Holds the settings of one texture stage: an image, its use, the operations, a texture matrix and
 * two optional blocks for bump mapping and a light vector. The stage owns these blocks, makes them
 * when first needed and copies them by value, so no two stages share one.
 */
#include "render/BTextureStage.h"

#include "engine/PLog.h"

BTextureStage::BTextureStage() = default;

BTextureStage::BTextureStage(BImage* image, int32_t stage)
    : m_uTextureStage(static_cast<uint16_t>(stage))
{
    if (image && image->GetStage() != stage)
        FatalError(-1, "pImage->GetStage() != nStage", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_spImage = image;
    // Without an image the use falls back to a plain texture map.
    m_eUse = image ? image->m_eUse : IMAGE_USE_TEXTURE_MAP;
}

BTextureStage::~BTextureStage()
{
    delete m_pBumpEnv;
    delete m_pLightVector;
}

BTextureStage::BTextureStage(const BTextureStage& other)
{
    *this = other;
}

BTextureStage& BTextureStage::operator=(const BTextureStage& other)
{
    if (this == &other)
        return *this;
    // The image handle is assigned only if its index or pointer differs.
    if (m_spImage.GetIndex() != other.m_spImage.GetIndex() || m_spImage.Get() != other.m_spImage.Get())
        m_spImage = other.m_spImage;
    m_uTextureStage = other.m_uTextureStage;
    m_uTexCoord = other.m_uTexCoord;
    m_uFlags = other.m_uFlags;
    m_eUse = other.m_eUse;
    m_eColorOp = other.m_eColorOp;
    m_eAlphaOp = other.m_eAlphaOp;
    m_eTexGen = other.m_eTexGen;
    m_mTexture = other.m_mTexture;
    // Reuses a block already here, and drops it when the source has none.
    if (other.m_pBumpEnv) {
        if (!m_pBumpEnv)
            m_pBumpEnv = new BBumpEnv;
        *m_pBumpEnv = *other.m_pBumpEnv;
    } else {
        delete m_pBumpEnv;
        m_pBumpEnv = nullptr;
    }
    if (other.m_pLightVector) {
        if (!m_pLightVector)
            m_pLightVector = new BLightVector;
        *m_pLightVector = *other.m_pLightVector;
    } else {
        delete m_pLightVector;
        m_pLightVector = nullptr;
    }
    return *this;
}

// Null clears the image; m_eUse keeps its value either way.
void BTextureStage::SetImage(BImage* image)
{
    if (image != 0 && image->GetStage() != m_uTextureStage)
        FatalError(-1, "pImage != 0 && pImage->GetStage() != m_uTextureStage", __LINE__, KV_SOURCE_FILE,
            __TIMESTAMP__);
    m_spImage = image;
}

void BTextureStage::SetLightVector(int32_t mode, const RVector3* vector)
{
    if (!m_pLightVector)
        m_pLightVector = new BLightVector;
    m_pLightVector->mode = mode;
    // A null vector stands for straight up the y axis, (0, 1, 0).
    m_pLightVector->vector = vector ? *vector : RVector3(0.0f, 1.0f, 0.0f);
}

// Never returns null; the block stays owned by the stage, so callers must not delete it.
BBumpEnv* BTextureStage::GetBumpEnv()
{
    if (!m_pBumpEnv)
        m_pBumpEnv = new BBumpEnv { { 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f } };
    return m_pBumpEnv;
}
