#pragma once

#include <cstdint>

#include "render/BNullImage.h"

namespace port {
class GLRender;
}

// The image of the OpenGL device. Its pixels (every mip level or cube face)
// stay in ordinary memory in the format chosen for it, where the readers, the
// pixel translation and Lock work on them as on the null device; a GL texture
// mirrors them and is filled again whenever they changed, when the image is
// prepared for drawing (Restore). GL keeps its textures across everything a
// Direct3D surface could lose, so nothing is ever restored from a loss.
class BD3DImage : public BNullImage
{
public:
    BD3DImage();
    BD3DImage(int32_t width, int32_t height, int32_t use, int32_t format, uint32_t flags, uint32_t stage,
        int32_t frames);
    BD3DImage(const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height, int32_t sourcePitch,
        int32_t use, int32_t format, uint32_t flags, uint32_t stage);
    BD3DImage(const PPath* folder, const char* name, int32_t use, int32_t format, uint32_t flags,
        uint32_t stage, bool tga);
    ~BD3DImage() override;

    void SaveBMP(const char* name) override;
    void Unlock() override;
    bool Restore() override;
    void CopyFrom(BImage* frame) override;
    void SetPixels(const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height,
        int32_t sourcePitch) override;
    bool MakeSurface(int32_t use, int32_t format) override;
    bool MakeTexture(int32_t use, int32_t format, uint32_t flags, uint32_t stage) override;
    void FitTextureSize() override;
    void GenerateMipmaps() override;

    // Writes the image as a Targa file named name + ".TGA": 32 bits with
    // alpha for formats with alpha, else 24.
    void SaveTGA(const char* name);

    // The GL texture with the current pixels (0 without a device or pixels).
    uint32_t GetTexture();
    bool IsCubeMap() const { return m_eUse == CUBIC_MAP; }
    // The pixels changed behind Lock and Unlock (written by the device).
    void MarkChanged() { m_bDirty = true; }

    static void* InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* param);

    // The device of the running engine; null outside it.
    static port::GLRender* c_pGL;

private:
    void Upload();

    uint32_t m_uTexture = 0;
    bool m_bDirty = true;
};
