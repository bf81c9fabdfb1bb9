/*
 * Supplies the device-independent half of an image: format facts, pixel reading and packing, the
 * choice of a texture format and the flip-book chain. The storage methods here are empty defaults,
 * so a derived class has to provide the pixels behind Lock. A non-null m_pPixels means locked, and
 * GetPixel relies on that to borrow or take the lock. The format code in m_eFmt ties the rest
 * together: ChooseFormat picks one, the format table gives its depth, and GetPixel and
 * PackFormatColor switch on it. Flip-book frames are images linked through their own m_pFrames,
 * which NextFrame and PrevFrame walk before copying the chosen frame into the head image.
 */
#include "render/BImage.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UColor.h"
#include "engine/UObjectRegistry.h"
#include "render/BEngine.h"

namespace {

// Indexed directly by the EPixelFormat code, so the rows must stay in enum order: code 7,
// PIXFMT_R5G6B5, is the eighth row, with 16 bits and a red mask of 0xF800. A new format needs its
// row here and a larger PIXEL_FORMAT_COUNT.
const BPixelFormatInfo c_aFormatInfo[PIXEL_FORMAT_COUNT] = {
    { 0, { 0, 0, 0, 0 }, false, false },
    { 8, { 0xFF, 0, 0, 0 }, false, false },
    { 16, { 0x00FF, 0, 0, 0xFF00 }, true, false },
    { 24, { 0xFF0000, 0x00FF00, 0x0000FF, 0 }, false, false },
    { 32, { 0xFF0000, 0x00FF00, 0x0000FF, 0 }, false, false },
    { 32, { 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000u }, true, false },
    { 16, { 0x7C00, 0x03E0, 0x001F, 0 }, false, false },
    { 16, { 0xF800, 0x07E0, 0x001F, 0 }, false, false },
    { 16, { 0x7C00, 0x03E0, 0x001F, 0x8000 }, true, false },
    { 16, { 0x0F00, 0x00F0, 0x000F, 0xF000 }, true, false },
    { 16, { 0x00FF, 0xFF00, 0, 0 }, false, true },
    { 16, { 0x001F, 0x03E0, 0xFC00, 0 }, false, true },
    { 24, { 0x0000FF, 0x00FF00, 0xFF0000, 0 }, false, true },
};

// Needs static lifetime because GetPixelFormatInfo hands out a reference to it. Its 0 bits match
// no depth case in GetPixel.
const BPixelFormatInfo c_emptyFormat = { 0, { 0, 0, 0, 0 }, false, false };

struct UseName
{
    const char* name;
    int32_t use;
};

// The keywords of the material and dialog files; uses 0 to 3, 9 and 19 have none.
const UseName c_aUseNames[] = {
    { "TEXTURE_ALPHA", TEXTURE_ALPHA },
    { "LUMINANCE_ALPHA", LUMINANCE_ALPHA },
    { "LIGHT_MAP", LIGHT_MAP },
    { "COLOR_LIGHT_MAP", COLOR_LIGHT_MAP },
    { "SPECULAR_MAP", SPECULAR_MAP },
    { "BUMP_MAP", BUMP_MAP },
    { "BUMP_LUM_MAP", BUMP_LUM_MAP },
    { "NORMAL_MAP", NORMAL_MAP },
    { "ENVIRO_MAP", ENVIRO_MAP },
    { "CUBIC_MAP", CUBIC_MAP },
    { "SPRITE", SPRITE },
    { "PARTICLE", PARTICLE },
    { "INTERFACE", INTERFACE },
    { "INTERFACE_MASKED", INTERFACE_MASKED },
};

} // namespace

const BPixelFormatInfo& GetPixelFormatInfo(int32_t format)
{
    // A fresh image has format -1, so the range test has to come before the table is indexed.
    if (format < 0 || format >= PIXEL_FORMAT_COUNT)
        return c_emptyFormat;
    return c_aFormatInfo[format];
}

int32_t FindImageUse(const char* keyword)
{
    // strcasecmp must not be given null, so a null keyword gets the same -1 as an unknown word.
    if (!keyword)
        return -1;
    for (const UseName& u : c_aUseNames)
        if (strcasecmp(u.name, keyword) == 0)
            return u.use;
    return -1;
}

uint32_t BImage::c_uRampColor = 0xFFFFFFFFu;
float BImage::c_fNormalScale = 1.0f;
int32_t BImage::c_nNormalAxis = 1;

// Restores the values the three statics start with; a changed default has to be changed in both
// places. Being process-wide, a setting stays in force for later images until it is reset.
void BImage::ResetTranslation()
{
    c_uRampColor = 0xFFFFFFFFu;
    c_fNormalScale = 1.0f;
    c_nNormalAxis = 1;
}

// ---------------------------------------------------------------------------
// Construction

BImage::BImage() = default;

// Records the request only. Width, height and pitch stay 0 and no storage is made, so GetPixel
// returns at once until a size is set.
BImage::BImage(const char* name, int32_t use, int32_t format, uint32_t flags, uint32_t stage)
    : m_eUse(use)
    , m_eFmt(format)
    , m_uFlags(static_cast<uint16_t>(flags))
    , m_nStage(static_cast<uint16_t>(stage))
{
    SetName(name);
}

// The sides are kept in 16 bits: IMAGE_SIDE_MAX (4096) fits, but a value above 32767 would not
// survive the cast.
BImage::BImage(int32_t width, int32_t height, int32_t use, int32_t format, uint32_t flags, uint32_t stage)
    : m_eUse(use)
    , m_eFmt(format)
    , m_nWidth(static_cast<int16_t>(width))
    , m_nHeight(static_cast<int16_t>(height))
    , m_uFlags(static_cast<uint16_t>(flags))
    , m_nStage(static_cast<uint16_t>(stage))
{
}

// A virtual call made here would reach this class's empty SetPixels, not the override, because the
// derived part does not exist yet. The derived constructor therefore has to take the pixels
// itself.
BImage::BImage(const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height, int32_t sourcePitch,
    int32_t use, int32_t format, uint32_t flags, uint32_t stage)
    : BImage(width, height, use, format, flags, stage)
{
    // The pixels are the derived class's business.
    (void)source;
    (void)sourceDepth;
    (void)sourcePitch;
}

BImage::~BImage()
{
    // The frame chain: each frame deletes the ones after it the same way.
    if (m_pFrames) {
        // Only m_pFrames owns. m_pCurFrame points into the same chain and must not be deleted as
        // well.
        BImage* frame = m_pFrames;
        m_pFrames = nullptr;
        // The frame leaves the registry while its address is still valid; after the delete the
        // registry would be asked about a dead object.
        if (g_pObjectRegistry)
            g_pObjectRegistry->RemoveObject(nullptr, frame, BImageSignature);
        delete frame;
    }
}

void BImage::SetName(const char* name)
{
    // Names longer than 31 characters are cut, and the result is terminated in either case; null
    // gives an empty name.
    std::snprintf(m_sName, sizeof m_sName, "%s", name ? name : "");
}

// ---------------------------------------------------------------------------
// Base slots

void BImage::GetPixel(int32_t x, int32_t y, UColor* out)
{
    // An image without a size leaves out untouched, and the test also keeps the modulo below from
    // dividing by zero.
    if (m_nWidth <= 0 || m_nHeight <= 0)
        return;
    // Coordinates wrap, so the image reads as if tiled: x = 300 on a width of 256 gives column 44.
    // Through the unsigned cast, -1 on a power-of-two side gives the last pixel, here 255.
    const uint32_t col = static_cast<uint32_t>(x) % static_cast<uint32_t>(m_nWidth);
    const uint32_t row = static_cast<uint32_t>(y) % static_cast<uint32_t>(m_nHeight);
    // Remembers whether the caller already holds the lock, so that its pixel pointer is not taken
    // away by the Unlock at the end.
    const bool wasLocked = m_pPixels != nullptr;
    if (!wasLocked)
        Lock();
    // The base Lock returns null, so a sized image whose class provides no pixels ends here.
    if (m_pPixels == 0)
        FatalError(-1, "m_pPixels == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    const uint8_t* line = m_pPixels + static_cast<ptrdiff_t>(row) * m_nPitch;
    // Depth selects how many bytes to load, the format then how to split them. Formats without a
    // colour reading, such as the bump formats, give opaque black; a format of 0 bits leaves out
    // unchanged.
    switch (GetBitDepth()) {
    case 8:
        if (m_eFmt == PIXFMT_L8) {
            int v = line[col];
            out->Set(v, v, v, 255);
        } else {
            out->Set(0, 0, 0, 255);
        }
        break;
    case 16: {
        const uint32_t p = LoadLE16(line + col * 2);
        switch (m_eFmt) {
        case PIXFMT_A8L8:
            out->Set(p & 0xFF, p & 0xFF, p & 0xFF, p >> 8);
            break;
        case PIXFMT_X1R5G5B5:
            // Short channels are scaled by shifting up, not stretched to 255: a full 5-bit channel
            // reads 31 * 8 = 248. PackFormatColor shifts the same bits back down, so 248 becomes
            // 31 again.
            out->Set(((p >> 10) & 31) * 8, ((p >> 5) & 31) * 8, (p & 31) * 8, 255);
            break;
        case PIXFMT_R5G6B5:
            out->Set(((p >> 11) & 31) * 8, ((p >> 5) & 63) * 4, (p & 31) * 8, 255);
            break;
        case PIXFMT_A1R5G5B5:
            out->Set(((p >> 10) & 31) * 8, ((p >> 5) & 31) * 8, (p & 31) * 8, (p & 0x8000) ? 255 : 0);
            break;
        case PIXFMT_A4R4G4B4:
            // Alpha is scaled like the colours, so a fully opaque pixel reads 15 * 16 = 240, not
            // 255.
            out->Set(((p >> 8) & 15) * 16, ((p >> 4) & 15) * 16, (p & 15) * 16, (p >> 12) * 16);
            break;
        default:
            out->Set(0, 0, 0, 255);
            break;
        }
        break;
    }
    case 24:
        if (m_eFmt == PIXFMT_R8G8B8) {
            const uint8_t* p = line + col * 3;
            out->Set(p[0], p[1], p[2], 255);
        } else {
            out->Set(0, 0, 0, 255);
        }
        break;
    case 32: {
        const uint32_t p = LoadLE32(line + col * 4);
        if (m_eFmt == PIXFMT_X8R8G8B8)
            out->Set((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, 255);
        else if (m_eFmt == PIXFMT_A8R8G8B8)
            out->Set((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF, p >> 24);
        else
            out->Set(0, 0, 0, 255);
        break;
    }
    default:
        break;
    }
    if (!wasLocked)
        Unlock();
}

void BImage::SaveBMP(const char* name)
{
    (void)name;
}

uint32_t BImage::PackColor(const UColor* color)
{
    (void)color;
    return 0;
}

uint8_t* BImage::Lock()
{
    return nullptr;
}

void BImage::Unlock() { }

bool BImage::Restore()
{
    return false;
}

void BImage::Reload(const PPath& folder)
{
    (void)folder;
}

void BImage::CopyFrom(BImage* frame)
{
    (void)frame;
}

void BImage::Reserved9(uint32_t value)
{
    (void)value;
}

void BImage::SetPixels(
    const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height, int32_t sourcePitch)
{
    (void)source;
    (void)sourceDepth;
    (void)width;
    (void)height;
    (void)sourcePitch;
}

bool BImage::IsLocked()
{
    return m_pPixels != nullptr;
}

bool BImage::MakeSurface(int32_t use, int32_t format)
{
    (void)use;
    (void)format;
    return false;
}

bool BImage::MakeTexture(int32_t use, int32_t format, uint32_t flags, uint32_t stage)
{
    (void)use;
    (void)format;
    (void)flags;
    (void)stage;
    return false;
}

bool BImage::HasSurface() const
{
    return false;
}

void BImage::FitTextureSize() { }

void BImage::GenerateMipmaps() { }

// ---------------------------------------------------------------------------
// Format queries

int BImage::GetBitDepth() const
{
    return GetPixelFormatInfo(m_eFmt).bits;
}

bool BImage::HasAlpha() const
{
    // Repeats by hand the formats whose table row has the alpha flag; keep the two in step.
    return m_eFmt == PIXFMT_A8L8 || m_eFmt == PIXFMT_A8R8G8B8 || m_eFmt == PIXFMT_A1R5G5B5
        || m_eFmt == PIXFMT_A4R4G4B4;
}

bool BImage::IsBumpFormat() const
{
    // Relies on the bump formats having consecutive codes, 10 to 12.
    return m_eFmt >= PIXFMT_V8U8 && m_eFmt <= PIXFMT_X8L8V8U8;
}

// Drops the low bits of each channel and shifts the rest into place. Red 255, green 128, blue 0 in
// PIXFMT_R5G6B5 gives 31 << 11 | 32 << 5 | 0 = 0xFC00.
uint32_t BImage::PackFormatColor(int32_t format, const UColor& color)
{
    const uint32_t r = static_cast<uint32_t>(color.GetRed());
    const uint32_t g = static_cast<uint32_t>(color.GetGreen());
    const uint32_t b = static_cast<uint32_t>(color.GetBlue());
    const uint32_t a = static_cast<uint32_t>(color.GetAlpha());
    switch (format) {
    case PIXFMT_L8:
        // Luminance is taken from red alone; green and blue are ignored, so a grey should be
        // passed.
        return r;
    case PIXFMT_A8L8:
        return r | (a << 8);
    case PIXFMT_R8G8B8:
    case PIXFMT_X8R8G8B8:
        return (r << 16) | (g << 8) | b;
    case PIXFMT_A8R8G8B8:
        return (a << 24) | (r << 16) | (g << 8) | b;
    case PIXFMT_X1R5G5B5:
        return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case PIXFMT_R5G6B5:
        return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case PIXFMT_A1R5G5B5:
        // The single alpha bit is the top bit of the 8-bit alpha: 128 and above set 0x8000, 127
        // and below leave the pixel transparent.
        return ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3) | ((a & 0x80) << 8);
    case PIXFMT_A4R4G4B4:
        return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    default:
        // The bump formats, PIXFMT_NONE and the unset -1 arrive here, as they have no packed
        // colour.
        FatalError(-1, "true", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    }
}

// Each use has its own order of preference, tried against the mask. With codes 5, 8 and 9 offered
// (mask 0x320), TEXTURE_ALPHA gets PIXFMT_A4R4G4B4 and SPRITE gets PIXFMT_A1R5G5B5 on a 16-bit
// display, while both get PIXFMT_A8R8G8B8 on a 32-bit one.
int32_t BImage::ChooseFormat(int32_t use, uint32_t formatMask, int32_t displayFormat, int32_t displayDepth)
{
    auto has = [formatMask](int32_t code) { return (formatMask & (1u << code)) != 0; };
    // On a display below 24 bits the colour and alpha choices pass over the deep formats, even
    // when the device offers them.
    const bool deep = displayDepth >= 24;
    auto colour = [&]() -> int32_t {
        if (deep) {
            if (has(PIXFMT_R8G8B8))
                return PIXFMT_R8G8B8;
            if (has(PIXFMT_X8R8G8B8))
                return PIXFMT_X8R8G8B8;
        }
        // The last choice is returned without consulting the mask, so a colour use never yields
        // -1.
        return has(PIXFMT_R5G6B5) ? PIXFMT_R5G6B5 : PIXFMT_X1R5G5B5;
    };
    // Unlike the colour choice this can fail with -1. It prefers sixteen alpha steps to the finer
    // colour of the one-bit format.
    auto alpha = [&]() -> int32_t {
        if (deep && has(PIXFMT_A8R8G8B8))
            return PIXFMT_A8R8G8B8;
        if (has(PIXFMT_A4R4G4B4))
            return PIXFMT_A4R4G4B4;
        if (has(PIXFMT_A1R5G5B5))
            return PIXFMT_A1R5G5B5;
        return -1;
    };
    switch (use) {
    case IMAGE_USE_SURFACE:
    case IMAGE_USE_OFFSCREEN:
        // Plain surfaces follow the display; the mask plays no part.
        return displayFormat;
    case IMAGE_USE_SOURCE:
        return -1;
    case IMAGE_USE_TEXTURE_MAP:
    case COLOR_LIGHT_MAP:
    case IMAGE_USE_SPECULAR_COLOR:
    case ENVIRO_MAP:
    case CUBIC_MAP:
    case INTERFACE:
        return colour();
    case TEXTURE_ALPHA:
    case PARTICLE:
        return alpha();
    case LUMINANCE_ALPHA:
        return has(PIXFMT_A8L8) ? PIXFMT_A8L8 : alpha();
    case LIGHT_MAP:
    case SPECULAR_MAP:
        if (has(PIXFMT_L8))
            return PIXFMT_L8;
        if (deep) {
            if (has(PIXFMT_R8G8B8))
                return PIXFMT_R8G8B8;
            if (has(PIXFMT_X8R8G8B8))
                return PIXFMT_X8R8G8B8;
        }
        // The reverse of the colour order: PIXFMT_X1R5G5B5 comes first, and PIXFMT_R5G6B5 is the
        // unchecked last resort.
        return has(PIXFMT_X1R5G5B5) ? PIXFMT_X1R5G5B5 : PIXFMT_R5G6B5;
    case BUMP_MAP:
        return has(PIXFMT_V8U8) ? PIXFMT_V8U8 : -1;
    case BUMP_LUM_MAP:
        if (has(PIXFMT_X8L8V8U8))
            return PIXFMT_X8L8V8U8;
        return has(PIXFMT_L6V5U5) ? PIXFMT_L6V5U5 : -1;
    case NORMAL_MAP:
        return has(PIXFMT_A8R8G8B8) ? PIXFMT_A8R8G8B8 : -1;
    case SPRITE:
    case INTERFACE_MASKED:
    case IMAGE_USE_TEXTURE_ALPHA2:
        // Same candidates as the alpha choice, but one-bit alpha is tried before four-bit.
        if (deep && has(PIXFMT_A8R8G8B8))
            return PIXFMT_A8R8G8B8;
        if (has(PIXFMT_A1R5G5B5))
            return PIXFMT_A1R5G5B5;
        if (has(PIXFMT_A4R4G4B4))
            return PIXFMT_A4R4G4B4;
        return -1;
    default:
        return -1;
    }
}

// ---------------------------------------------------------------------------
// Flip-book frames

bool BImage::LoadSibling(const PPath* folder, const char* name, int index)
{
    if (!g_pEngine)
        return false;
    char frameName[64];
    // The index is padded to two digits: "fire" and 3 give "fire03".
    std::snprintf(frameName, sizeof frameName, "%s%02d", name ? name : "", index);
    // The frame takes over the head's other flags, but with the flip-book bit exchanged for the
    // frame bit: 0x0140 becomes 0x0240.
    const uint32_t flags = (m_uFlags & ~static_cast<uint32_t>(IMAGE_FLAG_FLIPBOOK)) | IMAGE_FLAG_FRAME;
    BImage* frame = g_pEngine->LoadImage(folder, frameName, m_eUse, 0, flags, 0);
    if (!frame)
        return false;
    // From here the destructor of this image deletes the frame.
    m_pFrames = frame;
    // A hundred frames is all two digits can name.
    if (index < 99)
        frame->LoadSibling(folder, name, index + 1);
    return true;
}

BImage* BImage::NextFrame()
{
    if (!m_pFrames)
        return nullptr;
    // With no current frame, or at the last one, there is no successor and the walk starts at the
    // first frame. For frames A, B, C repeated calls give A, B, C, A; the head itself is not part
    // of the cycle.
    BImage* next = m_pCurFrame ? m_pCurFrame->m_pFrames : nullptr;
    if (!next)
        next = m_pFrames;
    m_pCurFrame = next;
    CopyFrom(next);
    return next;
}

BImage* BImage::PrevFrame()
{
    if (!m_pFrames)
        return nullptr;
    BImage* prev = nullptr;
    // The first frame has no predecessor in the chain, so stepping back wraps to the last; a
    // single frame yields itself.
    if (m_pCurFrame == m_pFrames) {
        prev = m_pFrames;
        while (prev->m_pFrames)
            prev = prev->m_pFrames;
    } else {
        // The frame whose successor is the current one; with no current frame
        // that is the last frame (its successor is null).
        BImage* f = m_pFrames;
        while (f && f->m_pFrames != m_pCurFrame)
            f = f->m_pFrames;
        // The current frame is not in this chain; nothing is changed or copied.
        if (!f)
            return nullptr;
        prev = f;
    }
    m_pCurFrame = prev;
    CopyFrom(prev);
    return prev;
}

// ---------------------------------------------------------------------------
// Storage and translation for records and files

bool BImage::MakeStorage(int32_t use, int32_t format, uint32_t flags, uint32_t stage)
{
    // Depends on the enum order, with the plain surface uses below IMAGE_USE_TEXTURE_MAP. Flags
    // and stage are not passed on for those.
    if (use < IMAGE_USE_TEXTURE_MAP)
        return MakeSurface(use, format);
    return MakeTexture(use, format, flags, stage);
}

// False means the depth has no translator, 16 bits included, and that nothing was touched. True
// says only that a translator ran, as these return no result. The palette matters for 8-bit
// sources alone.
bool BImage::Translate(const uint8_t* source, int32_t pitch, int bits, const uint8_t* palette, int32_t use,
    int32_t format, uint32_t flags, uint32_t stage, bool flip)
{
    switch (bits) {
    case 8:
        XlateFrom8(source, pitch, palette, use, format, flags, stage, flip);
        return true;
    case 24:
        XlateFrom24(source, pitch, use, format, flags, stage, flip);
        return true;
    case 32:
        XlateFrom32(source, pitch, use, format, flags, stage, flip);
        return true;
    default:
        return false;
    }
}
