#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/PLog.h"
#include "engine/TPtrMgr.h"
#include "engine/UByteOrder.h"
#include "engine/UObjectRegistry.h"
#include "port/NullRender.h"
#include "render/BNullImage.h"
#include "support/TempFolder.h"

namespace kvtest {

// A null device offering every pixel format, the pointer table and the object
// registry, for the life of one test.
class RenderScope
{
public:
    explicit RenderScope(uint32_t formats = 0x1FFEu)
        : m_device(Caps(formats))
    {
        m_savedPtrMgr = g_pPtrMgr;
        m_savedRegistry = g_pObjectRegistry;
        g_pPtrMgr = &m_ptrMgr;
        g_pObjectRegistry = &m_registry;
        BNullImage::c_pDevice = &m_device;
        BImage::ResetTranslation();
    }
    ~RenderScope()
    {
        BNullImage::c_pDevice = nullptr;
        g_pPtrMgr = m_savedPtrMgr;
        g_pObjectRegistry = m_savedRegistry;
    }
    RenderScope(const RenderScope&) = delete;
    RenderScope& operator=(const RenderScope&) = delete;

    static port::NullRenderCaps Caps(uint32_t formats)
    {
        port::NullRenderCaps caps = port::NullRenderDefaultCaps();
        caps.textureFormats = formats;
        return caps;
    }

    port::NullRender m_device;
    // As the sim has it: a scene of the whole convoy with a station's
    // models needs more than a few hundred.
    TPtrMgr m_ptrMgr { 4096 };
    UObjectRegistry m_registry;

private:
    TPtrMgr* m_savedPtrMgr;
    UObjectRegistry* m_savedRegistry;
};

// A w x h texture of one format with its pixels set from bytes (rows packed).
inline BNullImage* MakeImage(int32_t w, int32_t h, int32_t format, const std::vector<uint8_t>& bytes = {})
{
    BNullImage* image = new BNullImage(w, h, IMAGE_USE_TEXTURE_MAP, format, 0, 0, 1);
    if (!bytes.empty() && image->Lock()) {
        const int bpp = image->GetBitDepth() / 8;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t i = 0; i < w * bpp; ++i)
                image->m_pPixels[y * image->m_nPitch + i] = bytes[static_cast<size_t>(y * w * bpp + i)];
        image->Unlock();
    }
    return image;
}

// The log of one test, in a state folder of its own.
class LogCapture
{
public:
    LogCapture()
    {
        CloseLog();
        g_bLogEnabled = true;
        g_bLogCreated = false;
    }
    ~LogCapture()
    {
        CloseLog();
        g_bLogEnabled = true;
        g_bLogCreated = false;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::string Text() const
    {
        char path[1024];
        GetLogFilePath(path, sizeof path);
        return TempFolder::Read(path);
    }

private:
    TempFolder m_temp;
    ScopedEnv m_state { "XDG_STATE_HOME", m_temp.Path().c_str() };
};

// An uncompressed Targa of w x h pixels at 8, 24 or 32 bits; pixel (x, y) in
// file order gets the bytes pixel(x, y, byte) for each of its bytes. Rows run
// bottom-up unless topDown sets descriptor bit 5.
template <typename F> std::vector<uint8_t> Targa(int w, int h, int bits, bool topDown, F pixel)
{
    std::vector<uint8_t> t = { 0, 0, static_cast<uint8_t>(bits == 8 ? 3 : 2), 0, 0, 0, 0, 0, 0, 0, 0, 0,
        static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(h),
        static_cast<uint8_t>(h >> 8), static_cast<uint8_t>(bits), static_cast<uint8_t>(topDown ? 0x20 : 0) };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int b = 0; b < bits / 8; ++b)
                t.push_back(static_cast<uint8_t>(pixel(x, y, b)));
    return t;
}

// An uncompressed Windows bitmap: 14-byte file header, 40-byte info header
// (header size and compression as given), the palette, then the rows as given.
inline std::vector<uint8_t> Bitmap(int w, int h, int bits, const std::vector<uint8_t>& palette,
    const std::vector<uint8_t>& rows, uint32_t headerSize = 40, uint32_t compression = 0,
    uint32_t colorsUsed = 0)
{
    std::vector<uint8_t> b(54, 0);
    b[0] = 'B';
    b[1] = 'M';
    StoreLE32(b.data() + 2, static_cast<uint32_t>(54 + palette.size() + rows.size()));
    StoreLE32(b.data() + 10, static_cast<uint32_t>(54 + palette.size()));
    StoreLE32(b.data() + 14, headerSize);
    StoreLE32(b.data() + 18, static_cast<uint32_t>(w));
    StoreLE32(b.data() + 22, static_cast<uint32_t>(h));
    StoreLE16(b.data() + 26, 1);
    StoreLE16(b.data() + 28, static_cast<uint16_t>(bits));
    StoreLE32(b.data() + 30, compression);
    StoreLE32(b.data() + 46, colorsUsed);
    b.insert(b.end(), palette.begin(), palette.end());
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

inline std::vector<uint8_t> Pixels(BImage* image)
{
    std::vector<uint8_t> out;
    if (!image->Lock())
        return out;
    const int bpp = image->GetBitDepth() / 8;
    for (int32_t y = 0; y < image->m_nHeight; ++y)
        for (int32_t i = 0; i < image->m_nWidth * bpp; ++i)
            out.push_back(image->m_pPixels[y * image->m_nPitch + i]);
    image->Unlock();
    return out;
}

} // namespace kvtest
