/*
 * Converts runs of 24-bit or 32-bit pixels, stored blue first, into a destination format.
 * Translate24 and Translate32 pick a converter from the two formats, then Run steps through the
 * pixels and Convert writes each one. The source's size also tells Convert whether a fourth byte
 * exists, so the same converter can serve both depths.
 */
#include "render/BD3DXLate.h"

#include "engine/UByteOrder.h"
#include "render/BImage.h"
#include "render/BPixelPack.h"

namespace {

// Bytes a destination pixel takes.
int32_t DestBytes(int32_t format)
{
    switch (format) {
    case PIXFMT_L8:
        return 1;
    case PIXFMT_R8G8B8:
    case PIXFMT_X8L8V8U8:
        return 3;
    case PIXFMT_X8R8G8B8:
    case PIXFMT_A8R8G8B8:
        return 4;
    // Covers the 16-bit packings and V8U8. Formats without a converter do not get this far, as Run
    // returns first.
    default:
        return 2;
    }
}

// One pixel: b, g, r and a (a is 0xFF for a 24-bit source, which has none),
// and whether the source had alpha of its own. The 24-bit packings key black
// out as transparent, as the image files' translation does.
void Convert(BD3DXLate::Converter converter, int32_t destFormat, const uint8_t* s, bool hasAlpha, uint8_t* d)
{
    const uint32_t b = s[0], g = s[1], r = s[2], a = hasAlpha ? s[3] : 0xFF;
    // Only a source without alpha is keyed: black from a 32-bit source keeps the alpha it came
    // with.
    const bool black = !hasAlpha && (b | g | r) == 0;
    switch (converter) {
    case BD3DXLate::XLATE_L8:
        d[0] = static_cast<uint8_t>(r);
        break;
    case BD3DXLate::XLATE_GENERAL:
        switch (destFormat) {
        case PIXFMT_A8L8:
            // Luminance is taken from red and sits in the low byte: r = 0x40 with a = 0x80 gives
            // 0x8040.
            StoreLE16(d, static_cast<uint16_t>(black ? 0 : (r | (a << 8))));
            break;
        case PIXFMT_X1R5G5B5:
            StoreLE16(d, Pack555(r, g, b));
            break;
        case PIXFMT_R5G6B5:
            StoreLE16(d, Pack565(r, g, b));
            break;
        case PIXFMT_A1R5G5B5:
            // Alpha shrinks to one bit, set from 128 upwards.
            StoreLE16(d, static_cast<uint16_t>(black ? 0 : (Pack555(r, g, b) | ((a & 0x80) ? 0x8000 : 0))));
            break;
        case PIXFMT_A4R4G4B4:
            StoreLE16(d, static_cast<uint16_t>(black ? 0 : (Pack444(r, g, b) | ((a >> 4) << 12))));
            break;
        case PIXFMT_L6V5U5:
            // Luminance comes from red here, as a 24-bit source has no fourth byte: r = 255, g =
            // 128, b = 64 gives 0xFE08.
            StoreLE16(d, static_cast<uint16_t>(((r >> 2) << 10) | ((g >> 3) << 5) | (b >> 3)));
            break;
        default:
            break;
        }
        break;
    case BD3DXLate::XLATE_RGB_BUMP:
    case BD3DXLate::XLATE_RGB:
        // Red goes first, the reverse of the source's byte order.
        d[0] = static_cast<uint8_t>(r);
        d[1] = static_cast<uint8_t>(g);
        d[2] = static_cast<uint8_t>(b);
        break;
    case BD3DXLate::XLATE_XRGB: {
        // From a 24-bit source, r = 0x30, g = 0x20, b = 0x10 becomes 0xFF302010 for A8R8G8B8 and
        // 0x00302010 for X8R8G8B8.
        const uint32_t rgb = b | (g << 8) | (r << 16);
        const uint32_t alpha = destFormat == PIXFMT_A8R8G8B8 ? a << 24 : 0;
        StoreLE32(d, black ? 0 : rgb | alpha);
        break;
    }
    case BD3DXLate::XLATE_XRGB_FROM_BUMP:
        // A bump pixel's u, v and luminance stay in their bytes, and black is
        // a flat slope, not a hole: always opaque.
        StoreLE32(d, b | (g << 8) | (r << 16) | 0xFF000000u);
        break;
    case BD3DXLate::XLATE_V8U8:
        d[0] = static_cast<uint8_t>(b);
        d[1] = static_cast<uint8_t>(g);
        break;
    case BD3DXLate::XLATE_L6V5U5:
        // Luminance is the fourth byte, which is why Choose32 alone selects this converter and the
        // next.
        StoreLE16(d, static_cast<uint16_t>((b >> 3) | ((g >> 3) << 5) | ((a >> 2) << 10)));
        break;
    case BD3DXLate::XLATE_X8L8V8U8:
        d[0] = static_cast<uint8_t>(b);
        d[1] = static_cast<uint8_t>(g);
        d[2] = static_cast<uint8_t>(a);
        break;
    case BD3DXLate::XLATE_NONE:
        break;
    }
}

int32_t Run(BD3DXLate::Converter converter, const uint8_t* source, int32_t sourceBytes, uint8_t* dest,
    int32_t destFormat, int32_t count)
{
    // The result is 0 unless no converter exists; then the requested format comes back and dest is
    // untouched. This test precedes the null check, so an unsupported format is reported even with
    // null pointers.
    if (converter == BD3DXLate::XLATE_NONE)
        return destFormat;
    if (source == nullptr || dest == nullptr)
        return 0;
    const int32_t destBytes = DestBytes(destFormat);
    // Source and destination advance by their own sizes: from 24 bits to R5G6B5, pixel 2 is read
    // at byte 6 and written at byte 4. A count of 0 or less converts nothing.
    for (int32_t i = 0; i < count; ++i)
        Convert(converter, destFormat, source + i * sourceBytes, sourceBytes == 4, dest + i * destBytes);
    return 0;
}

} // namespace

BD3DXLate::Converter BD3DXLate::Choose24(int32_t destFormat, int32_t sourceFormat)
{
    switch (destFormat) {
    case PIXFMT_L8:
        return XLATE_L8;
    case PIXFMT_A8L8:
    case PIXFMT_X1R5G5B5:
    case PIXFMT_R5G6B5:
    case PIXFMT_A1R5G5B5:
    case PIXFMT_A4R4G4B4:
    case PIXFMT_L6V5U5:
        return XLATE_GENERAL;
    case PIXFMT_R8G8B8:
    case PIXFMT_X8L8V8U8:
        return XLATE_RGB_BUMP;
    case PIXFMT_X8R8G8B8:
    case PIXFMT_A8R8G8B8:
        // A bump source needs its own converter, or its all-zero pixels would be keyed out as
        // transparent.
        return sourceFormat == PIXFMT_X8L8V8U8 ? XLATE_XRGB_FROM_BUMP : XLATE_XRGB;
    case PIXFMT_V8U8:
        return XLATE_V8U8;
    default:
        return XLATE_NONE;
    }
}

BD3DXLate::Converter BD3DXLate::Choose32(int32_t destFormat, int32_t sourceFormat)
{
    // Only formats that need different handling with a fourth byte are listed; the rest share the
    // 24-bit choice, where Convert picks up the alpha itself.
    switch (destFormat) {
    case PIXFMT_R8G8B8:
        return XLATE_RGB;
    case PIXFMT_L6V5U5:
        return XLATE_L6V5U5;
    case PIXFMT_X8L8V8U8:
        return XLATE_X8L8V8U8;
    default:
        return Choose24(destFormat, sourceFormat);
    }
}

int32_t BD3DXLate::Translate24(
    const uint8_t* source, int32_t sourceFormat, uint8_t* dest, int32_t destFormat, int32_t count)
{
    return Run(Choose24(destFormat, sourceFormat), source, 3, dest, destFormat, count);
}

int32_t BD3DXLate::Translate32(
    const uint8_t* source, int32_t sourceFormat, uint8_t* dest, int32_t destFormat, int32_t count)
{
    return Run(Choose32(destFormat, sourceFormat), source, 4, dest, destFormat, count);
}
