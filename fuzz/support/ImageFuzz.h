// What the image-file fuzz targets share: a null render device with every
// pixel format, the pointer table and the object registry, and one image read
// from the input bytes written to a file of a scratch folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "FuzzBlock.h"
#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "port/NullRender.h"
#include "render/BNullImage.h"

struct ImageFuzz
{
    explicit ImageFuzz(const char* target)
        : scratch(target)
        , device(Caps())
    {
        g_pPtrMgr = &ptrMgr;
        g_pObjectRegistry = &registry;
        BNullImage::c_pDevice = &device;
        BImage::ResetTranslation();
    }

    static port::NullRenderCaps Caps()
    {
        port::NullRenderCaps caps = port::NullRenderDefaultCaps();
        caps.textureFormats = 0x1FFEu;
        return caps;
    }

    // Writes the bytes as <name>.<ext> and reads them with the reader given;
    // a picture that reads must come out at a size the header allows.
    template <typename Read> void Run(const uint8_t* data, size_t size, const char* ext, Read read)
    {
        const std::string file = (scratch.folder / (std::string("In.") + ext)).string();
        if (!FuzzWriteFile(file, data, size))
            return;
        // The last byte picks how the picture is used, so that the surface,
        // texture and mip-map paths behind the reader are all reached.
        const uint8_t pick = size > 0 ? data[size - 1] : 0;
        const int32_t use = (pick & 1) ? IMAGE_USE_TEXTURE_MAP : IMAGE_USE_OFFSCREEN;
        const uint32_t flags = (pick & 2) ? IMAGE_FLAG_MIPMAP : 0;
        BNullImage* image = new BNullImage();
        if (read(*image, scratch.path, use, flags)) {
            FuzzCheck(image->m_nWidth > 0 && image->m_nHeight > 0 && image->m_nWidth <= IMAGE_SIDE_MAX
                && image->m_nHeight <= IMAGE_SIDE_MAX);
            // Reading again into the same surface takes the reload path.
            read(*image, scratch.path, use, flags | 0x80000000u);
        }
        delete image;
        std::remove(file.c_str());
    }

    FuzzFolder scratch;
    port::NullRender device;
    TPtrMgr ptrMgr { 256 };
    UObjectRegistry registry;
};
