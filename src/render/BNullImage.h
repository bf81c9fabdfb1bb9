#pragma once

#include <cstdint>
#include <vector>

#include "render/BImage.h"

namespace port {
class NullRender;
}
struct UObjStoreRecordDesc;

// The image of the null device: its pixels (every mip level or cube face) in
// ordinary memory, in the format the device would have chosen.
class BNullImage : public BImage
{
public:
    BNullImage();
    BNullImage(int32_t width, int32_t height, int32_t use, int32_t format, uint32_t flags, uint32_t stage,
        int32_t frames);
    BNullImage(const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height, int32_t sourcePitch,
        int32_t use, int32_t format, uint32_t flags, uint32_t stage);
    // An image read from a file: Targa when tga, else a bitmap; a flip book
    // (flag 0x100) loads its numbered frames instead.
    BNullImage(const PPath* folder, const char* name, int32_t use, int32_t format, uint32_t flags,
        uint32_t stage, bool tga);
    ~BNullImage() override;

    void SaveBMP(const char* name) override;
    uint32_t PackColor(const UColor* color) override;
    uint8_t* Lock() override;
    void Unlock() override;
    bool Restore() override;
    void Reload(const PPath& folder) override;
    void CopyFrom(BImage* frame) override;
    void SetPixels(const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height,
        int32_t sourcePitch) override;

    bool MakeSurface(int32_t use, int32_t format) override;
    bool MakeTexture(int32_t use, int32_t format, uint32_t flags, uint32_t stage) override;
    bool HasSurface() const override { return !m_aPlanes.empty(); }
    void FitTextureSize() override;
    void GenerateMipmaps() override;

    int32_t GetLevelCount() const { return static_cast<int32_t>(m_aPlanes.size()); }

    // The instantiate procedure of IMAG records on this device.
    static void* InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* param);

    // The device that images report to, set by the null engine while it lives.
    static port::NullRender* c_pDevice;

private:
    struct Plane
    {
        int32_t width = 0;
        int32_t height = 0;
        int32_t pitch = 0;
        std::vector<uint8_t> pixels;
    };
    void AllocPlanes(int32_t count);
    void ReleasePlanes();

    std::vector<Plane> m_aPlanes;
};
