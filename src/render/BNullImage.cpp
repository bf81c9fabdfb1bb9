/*
 * Implements images whose pixels live in ordinary memory, as a vector of planes that are either
 * mipmap levels or the six faces of a cube map. The constructors given a size, and the flip book
 * path, go through MakeSurface or MakeTexture, which settle format, use and flags and then have
 * AllocPlanes create the memory. When that fails the object still exists but has no planes, a
 * state the other methods test for. Pixel access runs from Lock to Unlock, and m_pPixels is
 * non-null only in between. A device shared by all images supplies limits and receives surface
 * counts and call records.
 */
#include "render/BNullImage.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UColor.h"
#include "port/NullRender.h"

// May be null: limits then come from the default capabilities and nothing is counted or recorded.
// It should stay the same while images hold planes, because the count is raised in AllocPlanes and
// lowered in ReleasePlanes on whatever device is set at that moment.
port::NullRender* BNullImage::c_pDevice = nullptr;

namespace {

port::NullRenderCaps DeviceCaps()
{
    return BNullImage::c_pDevice ? BNullImage::c_pDevice->Caps() : port::NullRenderDefaultCaps();
}

// Whether the device takes an image of the size: textures up to its largest
// texture, surfaces up to what an image's 16-bit sides hold. An image asked
// for at another size (a material file's stage Size of 32768) gets no
// surface, and the caller's own path for a missing image follows.
bool SizeFits(int32_t width, int32_t height, int32_t use)
{
    if (width <= 0 || height <= 0)
        return false;
    // Relies on the order of the use codes: everything from IMAGE_USE_TEXTURE_MAP upwards is held
    // to the texture limits. FitTextureSize makes the same comparison, so a new code must be
    // numbered on the right side of it.
    if (use >= IMAGE_USE_TEXTURE_MAP) {
        const port::NullRenderCaps caps = DeviceCaps();
        return width <= caps.maxTextureWidth && height <= caps.maxTextureHeight;
    }
    return width <= INT16_MAX && height <= INT16_MAX;
}

// Average of the 2 x 2 block of a level in a format of byte channels or of
// 16-bit masked channels; other formats take the block's first pixel.
void BoxReduce(const uint8_t* src, int32_t srcPitch, int32_t srcW, int32_t srcH, uint8_t* dst,
    int32_t dstPitch, int32_t format)
{
    const BPixelFormatInfo& info = GetPixelFormatInfo(format);
    const int bytes = info.bits / 8;
    // The destination must have room for these halved sides, so they have to agree with the plane
    // sizes that AllocPlanes computes.
    const int32_t w = BImage::MipSide(srcW), h = BImage::MipSide(srcH);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p[4];
            for (int k = 0; k < 4; ++k) {
                // Bit 0 of k picks the column and bit 1 the row. For x = 1, y = 0 the four samples
                // are (2,0), (3,0), (2,1) and (3,1).
                int32_t sx = x * 2 + (k & 1), sy = y * 2 + (k >> 1);
                // Clamping keeps the block inside a source that is one pixel wide or high. With
                // srcW = 1 the second column falls back to column 0, which then counts twice.
                sx = sx < srcW ? sx : srcW - 1;
                sy = sy < srcH ? sy : srcH - 1;
                p[k] = src + static_cast<ptrdiff_t>(sy) * srcPitch + sx * bytes;
            }
            uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstPitch + x * bytes;
            if (bytes == 2) {
                // Channels of a 16-bit pixel can share a byte, so the pixels are loaded whole and
                // each channel is averaged apart; averaging bytes would carry one channel into the
                // next.
                const uint32_t v[4] = { LoadLE16(p[0]), LoadLE16(p[1]), LoadLE16(p[2]), LoadLE16(p[3]) };
                uint32_t out = 0;
                for (uint32_t mask : info.mask) {
                    // An absent channel has mask 0, and __builtin_ctz is undefined for 0.
                    if (!mask)
                        continue;
                    const uint32_t shift = static_cast<uint32_t>(__builtin_ctz(mask));
                    uint32_t sum = 0;
                    for (uint32_t pv : v)
                        sum += (pv & mask) >> shift;
                    // For a green mask of 0x07E0 the shift is 5. Values 63, 63, 0 and 0 sum to
                    // 126, give 31 after the division, and go back to bit 5.
                    out |= ((sum / 4) << shift) & mask;
                }
                StoreLE16(d, static_cast<uint16_t>(out));
            } else {
                // Each byte is a channel of its own here. The sum is formed as int, so it cannot
                // wrap: 10, 20, 30 and 41 make 101 and give 25, rounded down.
                for (int c = 0; c < bytes; ++c)
                    d[c] = static_cast<uint8_t>((p[0][c] + p[1][c] + p[2][c] + p[3][c]) / 4);
            }
        }
}

} // namespace

BNullImage::BNullImage() = default;

BNullImage::BNullImage(int32_t width, int32_t height, int32_t use, int32_t format, uint32_t flags,
    uint32_t stage, int32_t frames)
    : BImage(width, height, use, format, flags, stage)
{
    if (!SizeFits(width, height, use)) {
        LogPrintf("*** Image of %dx%d (use %d) is more than the device takes\n", width, height, use);
        return;
    }
    // The results of both calls are ignored on purpose of the code below: HasSurface is what tells
    // whether pixels were created.
    if (use == IMAGE_USE_SOURCE || use == IMAGE_USE_OFFSCREEN)
        MakeSurface(use, format);
    else
        MakeTexture(use, format, flags, stage);
    // Frames hang one behind the other through m_pFrames: with frames = 3 the book points to frame
    // 0, that to frame 1, and that to frame 2. Each frame loses the flip book flag, otherwise its
    // constructor would build frames of its own. Passing m_eFmt instead of format gives frames the
    // format the book really got, which CopyFrom needs because it copies raw bytes.
    if ((flags & IMAGE_FLAG_FLIPBOOK) && HasSurface()) {
        BImage** link = &m_pFrames;
        const uint32_t frameFlags = (flags & ~static_cast<uint32_t>(IMAGE_FLAG_FLIPBOOK)) | IMAGE_FLAG_FRAME;
        for (int32_t i = 0; i < frames; ++i) {
            *link = new BNullImage(width, height, use, m_eFmt, frameFlags, stage, 1);
            link = &(*link)->m_pFrames;
        }
    }
}

BNullImage::BNullImage(const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height,
    int32_t sourcePitch, int32_t use, int32_t format, uint32_t flags, uint32_t stage)
    : BImage(width, height, use, format, flags, stage)
{
    // Pixels larger than the device's textures are fitted to them later;
    // only sides an image cannot hold are refused here.
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX) {
        LogPrintf("*** Image of %dx%d (use %d) cannot be held\n", width, height, use);
        return;
    }
    if (use == IMAGE_USE_SOURCE || use == IMAGE_USE_OFFSCREEN)
        MakeSurface(use, format);
    else
        MakeTexture(use, format, flags, stage);
    // SetPixels writes into existing planes, so it may run only if the requested format was
    // accepted.
    if (HasSurface())
        SetPixels(source, sourceDepth, width, height, sourcePitch);
}

BNullImage::BNullImage(const PPath* folder, const char* name, int32_t use, int32_t format, uint32_t flags,
    uint32_t stage, bool tga)
    : BImage(name, use, format, flags, stage)
{
    if (!(flags & IMAGE_FLAG_FLIPBOOK)) {
        if (tga)
            ReadTGA(folder, name, use, format, flags, stage, false);
        else
            ReadBMP(folder, name, use, format, flags, stage, false);
        return;
    }
    // A flip book: the frames are files of their own; the image shows one of
    // them at a time. Without any frame it stays without a surface.
    if (!LoadSibling(folder, name, 0)) {
        LogPrintf("Flip book %s has no frames\n", name ? name : "");
        return;
    }
    // The size comes from the first frame, since this constructor is given none. It must be set
    // before MakeTexture, which treats a side of zero or less as fatal.
    m_nWidth = m_pFrames->m_nWidth;
    m_nHeight = m_pFrames->m_nHeight;
    // Using the first frame's format keeps the book's bytes compatible with that frame. A frame is
    // shown only once there is a plane to hold it.
    if (MakeTexture(use, m_pFrames->m_eFmt, flags, stage))
        NextFrame();
}

BNullImage::~BNullImage()
{
    // The vector would free its memory unaided; the call is needed to lower the device's surface
    // count.
    ReleasePlanes();
}

// Reads the size, format and use from the fields, so these must be set first, and count must be at
// least 1 because plane 0 is read afterwards. Old planes are dropped and the new ones start
// zeroed.
void BNullImage::AllocPlanes(int32_t count)
{
    ReleasePlanes();
    const int bytes = GetBitDepth() / 8;
    m_aPlanes.resize(static_cast<size_t>(count));
    const bool cube = m_eUse == CUBIC_MAP;
    for (int32_t i = 0; i < count; ++i) {
        Plane& p = m_aPlanes[static_cast<size_t>(i)];
        // Cube faces all keep the full size, while plane i of any other image is halved i times.
        const int32_t shift = cube ? 0 : i;
        // The shift rounds down, so a width of 10 gives 10, 5, 2 and 1. The floor of 1 keeps a
        // longer chain from producing an empty plane.
        p.width = m_nWidth >> shift > 0 ? m_nWidth >> shift : 1;
        p.height = m_nHeight >> shift > 0 ? m_nHeight >> shift : 1;
        p.pitch = p.width * bytes;
        p.pixels.assign(static_cast<size_t>(p.pitch) * p.height, 0);
    }
    m_nPitch = static_cast<int16_t>(m_aPlanes[0].pitch);
    if (c_pDevice) {
        // An image counts as one surface however many planes it has, matching the single -1 in
        // ReleasePlanes.
        c_pDevice->AddSurface(1);
        c_pDevice->Record("CreateSurface", m_nWidth, m_nHeight, m_eFmt, count);
    }
}

void BNullImage::ReleasePlanes()
{
    // Makes repeated calls harmless: without planes nothing was counted, so nothing may be
    // subtracted.
    if (m_aPlanes.empty())
        return;
    m_aPlanes.clear();
    // A held lock points into the memory just freed, so the lock ends here too.
    m_pPixels = nullptr;
    if (c_pDevice)
        c_pDevice->AddSurface(-1);
}

bool BNullImage::MakeSurface(int32_t use, int32_t format)
{
    if (m_nWidth <= 0 || m_nHeight <= 0)
        FatalError(-1, "m_nWidth <= 0 || m_nHeight <= 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (use == IMAGE_USE_SOURCE) {
        // A system-memory source keeps its own format; a code without pixels
        // cannot be made.
        if (GetPixelFormatInfo(format).bits == 0 || GetPixelFormatInfo(format).bump)
            return false;
        m_eFmt = format;
        m_eUse = use;
    } else {
        // An offscreen surface takes the display's format whatever the caller asked for.
        m_eFmt = DeviceCaps().displayFormat;
        m_eUse = IMAGE_USE_OFFSCREEN;
    }
    // With the flags cleared, SetPixels will not try to build mipmaps for a surface, which has a
    // single plane.
    m_uFlags = 0;
    m_nStage = 0;
    AllocPlanes(1);
    m_pPixels = nullptr;
    return true;
}

bool BNullImage::MakeTexture(int32_t use, int32_t format, uint32_t flags, uint32_t stage)
{
    const port::NullRenderCaps caps = DeviceCaps();
    // Both 0 and -1 mean that the caller leaves the choice of format to ChooseFormat.
    if (format == 0 || format == -1)
        format = ChooseFormat(use, caps.textureFormats, caps.displayFormat, caps.displayDepth);
    if (m_nWidth <= 0 || m_nHeight <= 0)
        FatalError(-1, "m_nWidth <= 0 || m_nHeight <= 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    // textureFormats holds one bit per format code, so code 5 is tested with 0x20. The range
    // checks come first because shifting by a negative or too large count is undefined.
    const bool offered = format > 0 && format < PIXEL_FORMAT_COUNT && (caps.textureFormats & (1u << format));
    // A display surface may use the display's own format even when the device does not list it for
    // textures.
    const bool display = format == caps.displayFormat && (use == IMAGE_USE_SURFACE);
    if (!offered && !display) {
        // The format table has no entry for it: the caller gets no texture and
        // falls back (the material draws without this stage).
        LogPrintf("*** Texture format %d not available for %s (use %d)\n", format, m_sName, use);
        // No field or plane has been touched yet, so an image that already had pixels keeps them.
        return false;
    }
    int32_t planes = 1;
    // The planes serve as faces here, leaving no room for a mipmap chain. Clearing the flag also
    // keeps SetPixels from asking for one.
    if (use == CUBIC_MAP) {
        planes = 6;
        flags &= ~static_cast<uint32_t>(IMAGE_FLAG_MIPMAP);
    } else if (flags & IMAGE_FLAG_MIPMAP) {
        // The shorter side decides the length, and the chain stops before that side reaches 1. An
        // image of 256 x 64 halves 64 six times and gets six planes, the last 8 x 2. A shorter
        // side of 1 gives a count of 0, which is raised to the one plane every image needs.
        int32_t side = m_nWidth < m_nHeight ? m_nWidth : m_nHeight;
        int32_t count = 0;
        while (side > 1) {
            side /= 2;
            ++count;
        }
        planes = count > 0 ? count : 1;
    }
    m_eFmt = format;
    m_eUse = use;
    m_uFlags = static_cast<uint16_t>(flags);
    m_nStage = static_cast<uint16_t>(stage);
    AllocPlanes(planes);
    m_pPixels = nullptr;
    return true;
}

uint8_t* BNullImage::Lock()
{
    // Locks do not nest: a second call returns the same pointer, and a single Unlock ends both. A
    // change of m_nLevel therefore takes effect only at the next fresh lock.
    if (m_pPixels)
        return m_pPixels;
    if (m_aPlanes.empty())
        return nullptr;
    // A level beyond the existing planes falls back to the top one.
    const size_t level = m_nLevel < m_aPlanes.size() ? m_nLevel : 0;
    Plane& p = m_aPlanes[level];
    // The pitch follows the locked level, so callers must read m_nPitch after Lock and not before.
    m_nPitch = static_cast<int16_t>(p.pitch);
    m_pPixels = p.pixels.data();
    return m_pPixels;
}

void BNullImage::Unlock()
{
    // Unlocking an image that has planes but no lock is a fatal error. Without planes the call
    // passes quietly, since Lock returned null there as well.
    if (m_pPixels == nullptr && !m_aPlanes.empty())
        FatalError(-1, "m_pLockedSurface == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    m_pPixels = nullptr;
}

bool BNullImage::Restore()
{
    // Memory surfaces are never lost.
    return false;
}

void BNullImage::Reload(const PPath& folder)
{
    const char* dot = std::strrchr(m_sName, '.');
    // The extension decides which reader is used, so a name without one leaves the pixels as they
    // are.
    if (!dot)
        return;
    char base[32];
    std::snprintf(base, sizeof base, "%.*s", static_cast<int>(dot - m_sName), m_sName);
    // The readers get the name without its extension, so "wall.tga" is passed as "wall". The
    // current format, flags and stage go along, and the last argument is true here where the
    // constructor passes false.
    if (strncasecmp(dot + 1, "TGA", 3) == 0)
        ReadTGA(&folder, base, m_eUse, m_eFmt, m_uFlags, m_nStage, true);
    else if (strncasecmp(dot + 1, "BMP", 3) == 0)
        ReadBMP(&folder, base, m_eUse, m_eFmt, m_uFlags, m_nStage, true);
}

void BNullImage::CopyFrom(BImage* frame)
{
    // The cast is unchecked, so the frame must really be a BNullImage. A null pointer stays null
    // through it and is caught by the next test.
    BNullImage* source = static_cast<BNullImage*>(frame);
    if (!source || source->m_aPlanes.empty() || m_aPlanes.empty())
        return;
    const Plane& from = source->m_aPlanes[0];
    Plane& to = m_aPlanes[0];
    // Nothing is scaled or converted: the overlapping rows and bytes are copied, so both images
    // should share a format. Only plane 0 changes.
    const int32_t rows = from.height < to.height ? from.height : to.height;
    const int32_t bytes = from.pitch < to.pitch ? from.pitch : to.pitch;
    for (int32_t y = 0; y < rows; ++y)
        std::memcpy(to.pixels.data() + static_cast<size_t>(y) * to.pitch,
            from.pixels.data() + static_cast<size_t>(y) * from.pitch, static_cast<size_t>(bytes));
    if (c_pDevice)
        c_pDevice->Record("CopyFrom", m_nWidth, m_nHeight);
}

void BNullImage::SetPixels(
    const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height, int32_t sourcePitch)
{
    (void)width;
    (void)height;
    int bits = 0;
    // The depth is given in bytes and turned into bits, with 4 and 5 both read as 32-bit pixels.
    switch (sourceDepth) {
    case 1:
        bits = 8;
        break;
    case 3:
        bits = 24;
        break;
    case 4:
    case 5:
        bits = 32;
        break;
    default:
        FatalError(-1, "Unsupported image depth for source buffer", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    Translate(source, sourcePitch, bits, nullptr, m_eUse, m_eFmt, m_uFlags, m_nStage, false);
    // Must follow Translate, because every smaller level is derived from the pixels just written
    // to the top one.
    if (m_uFlags & IMAGE_FLAG_MIPMAP)
        GenerateMipmaps();
}

uint32_t BNullImage::PackColor(const UColor* color)
{
    // The colour is dereferenced without a test, so null is not allowed.
    return PackFormatColor(m_eFmt, *color);
}

void BNullImage::FitTextureSize()
{
    const port::NullRenderCaps caps = DeviceCaps();
    if (m_aPlanes.empty() || m_eUse < IMAGE_USE_TEXTURE_MAP)
        return;
    if (m_nWidth <= caps.maxTextureWidth && m_nHeight <= caps.maxTextureHeight)
        return;
    // Both sides take the device maxima; the old top level is resampled.
    const Plane old = m_aPlanes[0];
    // The old sides and a full copy of the old plane are taken first, because the fields are
    // overwritten next and MakeTexture frees the planes.
    const int32_t oldW = m_nWidth, oldH = m_nHeight;
    const int bytes = GetBitDepth() / 8;
    // One side over the limit is enough to change both: with maxima of 2048 x 2048, an image of
    // 4096 x 256 becomes 2048 x 2048.
    m_nWidth = static_cast<int16_t>(caps.maxTextureWidth);
    m_nHeight = static_cast<int16_t>(caps.maxTextureHeight);
    MakeTexture(m_eUse, m_eFmt, m_uFlags, m_nStage);
    Plane& top = m_aPlanes[0];
    for (int32_t y = 0; y < top.height; ++y)
        for (int32_t x = 0; x < top.width; ++x) {
            // Picks the nearest source pixel, rounding down so that it stays inside the old image:
            // going from 4096 to 2048, column 2047 reads column 4094. Only the top level is filled
            // here; smaller ones remain zero until GenerateMipmaps runs.
            const int32_t sx = static_cast<int32_t>(static_cast<int64_t>(x) * oldW / top.width);
            const int32_t sy = static_cast<int32_t>(static_cast<int64_t>(y) * oldH / top.height);
            std::memcpy(top.pixels.data() + static_cast<size_t>(y) * top.pitch + x * bytes,
                old.pixels.data() + static_cast<size_t>(sy) * old.pitch + sx * bytes,
                static_cast<size_t>(bytes));
        }
    LogPrintf("*** Texture map downsized: %s (%d %d) to (%d %d)\n", m_sName, oldW, oldH, m_nWidth, m_nHeight);
}

void BNullImage::GenerateMipmaps()
{
    if (m_eUse == CUBIC_MAP)
        return;
    // Levels go in rising order because each is reduced from the one before it.
    for (size_t level = 1; level < m_aPlanes.size(); ++level) {
        const Plane& from = m_aPlanes[level - 1];
        Plane& to = m_aPlanes[level];
        // Normal and bump texels hold signed directions or offsets, which a plain unsigned average
        // would spoil: in V8U8 the bytes 0xFF and 0x01 mean -1 and 1, yet average to 128 instead
        // of 0.
        if (m_eUse == NORMAL_MAP && GetBitDepth() == 32)
            ReduceNormalMap(
                from.pixels.data(), from.pitch, from.width, from.height, to.pixels.data(), to.pitch);
        else if (m_eFmt == PIXFMT_V8U8)
            ReduceBumpMap(
                from.pixels.data(), from.pitch, from.width, from.height, to.pixels.data(), to.pitch);
        else
            BoxReduce(
                from.pixels.data(), from.pitch, from.width, from.height, to.pixels.data(), to.pitch, m_eFmt);
    }
}

void BNullImage::SaveBMP(const char* name)
{
    const int bits = GetBitDepth();
    if (bits != 16 && bits != 32)
        return;
    if (!Lock())
        return;
    char fileName[FULL_PATH_LENGTH];
    std::snprintf(fileName, sizeof fileName, "%s.BMP", name ? name : "");
    PFile file(fileName);
    if (file.Exists())
        file.Delete();
    if (!file.Create() || !file.Open(FILE_PERM_WRITE)) {
        Unlock();
        FatalError(-1, "! pFile.Open(FILE_PERM_WRITE)", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 and takes 16.
    const uint32_t rowBytes = (static_cast<uint32_t>(m_nWidth) * 3 + 3) & ~3u;
    // The 54 bytes are the 14-byte file header and the 40-byte info header that precede the
    // pixels.
    const uint32_t fileSize = 54 + rowBytes * static_cast<uint32_t>(m_nHeight);
    uint8_t head[54] = { 0 };
    head[0] = 'B';
    head[1] = 'M';
    StoreLE32(head + 2, fileSize);
    StoreLE32(head + 10, 54);
    StoreLE32(head + 14, 40);
    StoreLE32(head + 18, static_cast<uint32_t>(m_nWidth));
    StoreLE32(head + 22, static_cast<uint32_t>(m_nHeight));
    StoreLE16(head + 26, 1);
    StoreLE16(head + 28, 24);
    file.Write(head, sizeof head);
    // One buffer serves every row; its padding bytes are never written and stay zero.
    std::vector<uint8_t> row(rowBytes, 0);
    // A positive height in the header means that rows are stored from the bottom up.
    for (int32_t y = m_nHeight - 1; y >= 0; --y) {
        const uint8_t* s = m_pPixels + static_cast<ptrdiff_t>(y) * m_nPitch;
        for (int32_t x = 0; x < m_nWidth; ++x) {
            uint8_t* d = row.data() + x * 3;
            if (bits == 32) {
                std::memcpy(d, s + x * 4, 3);
            } else {
                const uint32_t p = LoadLE16(s + x * 2);
                if (m_eFmt == PIXFMT_R5G6B5) {
                    // BMP wants blue, green, red. Shifting widens each channel to eight bits but
                    // leaves the low bits zero, so a full 31 becomes 248.
                    d[0] = static_cast<uint8_t>((p & 31) << 3);
                    d[1] = static_cast<uint8_t>(((p >> 5) & 63) << 2);
                    d[2] = static_cast<uint8_t>(((p >> 11) & 31) << 3);
                } else {
                    // Any 16-bit format other than R5G6B5 is read as three 5-bit channels, and its
                    // top bit is dropped.
                    d[0] = static_cast<uint8_t>((p & 31) << 3);
                    d[1] = static_cast<uint8_t>(((p >> 5) & 31) << 3);
                    d[2] = static_cast<uint8_t>(((p >> 10) & 31) << 3);
                }
            }
        }
        file.Write(row.data(), rowBytes);
    }
    Unlock();
    file.Close();
}

void* BNullImage::InstProc(uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* param)
{
    // The base class does the loading, but the object is created here so that it has this class's
    // type. It starts without planes.
    return BImage::InstantiateRecord(sig, file, desc, param, new BNullImage());
}
