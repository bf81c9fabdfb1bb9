/*
 * Keeps a GL texture in step with pixels held in ordinary memory. The overrides that change pixels
 * let BNullImage do the work and set m_bDirty. Restore, which GetTexture also calls, uploads when
 * that flag is set and the image is not locked, and Upload clears the flag once all levels or
 * faces are sent. The save methods read the memory copy, so they need no device.
 */
#include "render/BD3DImage.h"

#include <cstdio>
#include <vector>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "port/GLRender.h"
#include "render/BImageWriters.h"

port::GLRender* BD3DImage::c_pGL = nullptr;

BD3DImage::BD3DImage() = default;

BD3DImage::BD3DImage(int32_t width, int32_t height, int32_t use, int32_t format, uint32_t flags,
    uint32_t stage, int32_t frames)
    : BNullImage(width, height, use, format, flags, stage, 0)
{
    // The frames of a flip book are images of this device too.
    if ((flags & IMAGE_FLAG_FLIPBOOK) && HasSurface()) {
        // The base gets a frame count of 0, and the chain is built here from images of this class.
        // For 3 frames it runs from this image to the first, second and third through m_pFrames.
        // The frames lose the flip book flag, so their own constructors build no further chains,
        // and they take m_eFmt, the format the base settled on, instead of the requested one.
        BImage** link = &m_pFrames;
        const uint32_t frameFlags = (flags & ~static_cast<uint32_t>(IMAGE_FLAG_FLIPBOOK)) | IMAGE_FLAG_FRAME;
        for (int32_t i = 0; i < frames; ++i) {
            *link = new BD3DImage(width, height, use, m_eFmt, frameFlags, stage, 1);
            link = &(*link)->m_pFrames;
        }
    }
}

BD3DImage::BD3DImage(const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height,
    int32_t sourcePitch, int32_t use, int32_t format, uint32_t flags, uint32_t stage)
    : BNullImage(source, sourceDepth, width, height, sourcePitch, use, format, flags, stage)
{
}

BD3DImage::BD3DImage(const PPath* folder, const char* name, int32_t use, int32_t format, uint32_t flags,
    uint32_t stage, bool tga)
    : BNullImage(folder, name, use, format, flags, stage, tga)
{
}

BD3DImage::~BD3DImage()
{
    if (m_uTexture && c_pGL)
        c_pGL->DeleteTexture(m_uTexture);
}

void BD3DImage::Unlock()
{
    // Any unlock counts as a change, even after a lock that only read, and costs one upload at the
    // next Restore.
    BNullImage::Unlock();
    m_bDirty = true;
}

bool BD3DImage::Restore()
{
    // Preparing an image for drawing fills its texture when its pixels moved
    // on; nothing is ever lost.
    if (m_bDirty && !IsLocked())
        Upload();
    // A locked image keeps its flag, so the upload waits for the first Restore after the unlock.
    return false;
}

void BD3DImage::CopyFrom(BImage* frame)
{
    BNullImage::CopyFrom(frame);
    m_bDirty = true;
}

void BD3DImage::SetPixels(
    const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height, int32_t sourcePitch)
{
    BNullImage::SetPixels(source, sourceDepth, width, height, sourcePitch);
    m_bDirty = true;
}

bool BD3DImage::MakeSurface(int32_t use, int32_t format)
{
    // Marked before the base call, so the texture is refilled whatever that call returns.
    m_bDirty = true;
    return BNullImage::MakeSurface(use, format);
}

bool BD3DImage::MakeTexture(int32_t use, int32_t format, uint32_t flags, uint32_t stage)
{
    m_bDirty = true;
    return BNullImage::MakeTexture(use, format, flags, stage);
}

void BD3DImage::FitTextureSize()
{
    BNullImage::FitTextureSize();
    m_bDirty = true;
}

void BD3DImage::GenerateMipmaps()
{
    BNullImage::GenerateMipmaps();
    m_bDirty = true;
}

uint32_t BD3DImage::GetTexture()
{
    Restore();
    return m_uTexture;
}

void BD3DImage::Upload()
{
    // Returning here leaves m_bDirty set, so a later Restore tries again once there is a device
    // and a surface.
    if (!c_pGL || !c_pGL->IsOpen() || !HasSurface())
        return;
    if (!m_uTexture)
        m_uTexture = c_pGL->CreateTexture();
    const bool cube = m_eUse == CUBIC_MAP;
    const int32_t levels = GetLevelCount();
    // Lock works on the level in m_nLevel, so the loop steps that field and the caller's level is
    // put back afterwards. The base Lock and Unlock are named explicitly because this class's
    // Unlock would mark the image dirty again.
    const uint16_t keep = m_nLevel;
    for (int32_t i = 0; i < levels; ++i) {
        m_nLevel = static_cast<uint16_t>(i);
        const uint8_t* pixels = BNullImage::Lock();
        // On a cube map i counts faces, all of full size and with a single mip level. Otherwise
        // each side halves per level and stops at 1: a 64 by 16 image has level 5 at 2 by 1, as 16
        // >> 5 would be 0.
        const int32_t w = cube ? m_nWidth : (m_nWidth >> i > 0 ? m_nWidth >> i : 1);
        const int32_t h = cube ? m_nHeight : (m_nHeight >> i > 0 ? m_nHeight >> i : 1);
        c_pGL->UploadTexture(m_uTexture, cube, cube ? i : 0, cube ? 0 : i, cube ? 1 : levels, m_eFmt, w, h,
            static_cast<uint16_t>(m_nPitch), pixels);
        BNullImage::Unlock();
    }
    m_nLevel = keep;
    m_bDirty = false;
}

void BD3DImage::SaveBMP(const char* name)
{
    // Only images of 16 and 32 bits are written, as 24-bit bitmaps.
    const int bits = GetBitDepth();
    if ((bits != 16 && bits != 32) || !HasSurface())
        return;
    // ReadImageBGRA is given 4 bytes a pixel whatever the image's own format, so the row pitch is
    // the width times 4.
    std::vector<uint8_t> pixels(static_cast<size_t>(m_nWidth) * m_nHeight * 4);
    ReadImageBGRA(this, pixels.data(), m_nWidth * 4);
    char fileName[FULL_PATH_LENGTH];
    std::snprintf(fileName, sizeof fileName, "%s.BMP", name ? name : "");
    if (!WriteBMPPixels(g_pathCurrent, fileName, m_nWidth, m_nHeight, pixels.data(), m_nWidth * 4))
        FatalError(-1, "! pFile.Open(FILE_PERM_WRITE)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
}

void BD3DImage::SaveTGA(const char* name)
{
    // Unlike SaveBMP, this takes images of any bit depth.
    if (!HasSurface())
        return;
    std::vector<uint8_t> pixels(static_cast<size_t>(m_nWidth) * m_nHeight * 4);
    ReadImageBGRA(this, pixels.data(), m_nWidth * 4);
    char fileName[FULL_PATH_LENGTH];
    std::snprintf(fileName, sizeof fileName, "%s.TGA", name ? name : "");
    WriteTGAPixels(g_pathCurrent, fileName, m_nWidth, m_nHeight, pixels.data(), m_nWidth * 4, HasAlpha());
}

void* BD3DImage::InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* param)
{
    return BImage::InstantiateRecord(sig, file, desc, param, new BD3DImage());
}
