// Pixel translation: source pixels as files give them (8-bit indexed or grey,
// 24-bit b, g, r, 32-bit b, g, r, a) into whatever format the image holds,
// and the bump and normal maps made from height maps with their mip
// reductions. Every translation locks the image, walks its m_nHeight rows of
// m_nWidth pixels and unlocks; the source has the image's size.
#include <cmath>
#include <cstring>

#include "engine/UByteOrder.h"
#include "render/BImage.h"
#include "render/BPixelPack.h"

namespace {

// Source row y of a walk that may start at the last row.
const uint8_t* SourceRow(const uint8_t* source, int32_t pitch, int32_t height, int32_t y, bool flip)
{
    // With height 4 and flip set, y = 0 reads stored row 3 and y = 3 reads row 0.
    const int32_t row = flip ? height - 1 - y : y;
    return source + static_cast<ptrdiff_t>(row) * pitch;
}

// A normal component -1..1 as a byte.
uint8_t NormalByte(float c)
{
    // For c in -1..1 the result stays within 1..255: -1 gives 1, 0 gives 128 and 1 gives 255. The
    // scale is 127 rather than 128 because 128 + 128 would wrap to 0.
    return static_cast<uint8_t>(128 + static_cast<int>(127.0f * c));
}

// The height-map walks: h is the first byte of a pixel of bpp bytes; the right
// neighbour of a row's last pixel is its first, the row below the last is the
// first.
struct HeightMap
{
    // Start of stored row 0, whether or not the walk is flipped.
    const uint8_t* source;
    int32_t pitch;
    int32_t width;
    int32_t height;
    int bpp;
    // Applied after y has been wrapped, so the row below is the next row of the image, not the
    // next stored one.
    bool flip;

    const uint8_t* Pixel(int32_t x, int32_t y) const
    {
        // The modulo makes the map tile: in a width of 4, x = 4 reads column 0. It wraps upwards
        // only, so x and y must not be negative.
        return SourceRow(source, pitch, height, y % height, flip) + static_cast<ptrdiff_t>(x % width) * bpp;
    }
    // For 24- and 32-bit sources the first byte is blue, so blue alone gives the height.
    uint8_t H(int32_t x, int32_t y) const { return Pixel(x, y)[0]; }
};

// Builds a unit normal from the height drops to the right and lower neighbours. The component
// along the axis is 1 before scaling, so the root is at least 1 and the division cannot meet a
// zero. With a scale of 1, h = 255, hr = 0 and hb = 255, dx is 1, dy is 0 and inv about 0.707; inv
// is stored as 217, -dx * inv as 39 and dy * inv as 128.
void WriteNormal(uint8_t* out, const HeightMap& map, int32_t x, int32_t y)
{
    const float h = map.H(x, y);
    const float hr = map.H(x + 1, y);
    const float hb = map.H(x, y + 1);
    const float scale = BImage::c_fNormalScale;
    const float dx = (h - hr) / 255.0f * scale;
    const float dy = (h - hb) / 255.0f * scale;
    const float inv = 1.0f / std::sqrt(dx * dx + dy * dy + 1.0f);
    // The axis picks the byte that takes inv: 0 the first, 2 the third, any other value the
    // second. ReduceNormalMap falls back to the same byte, and the two have to agree.
    switch (BImage::c_nNormalAxis) {
    case 0:
        out[0] = NormalByte(inv);
        out[1] = NormalByte(-dx * inv);
        out[2] = NormalByte(dy * inv);
        break;
    case 2:
        out[0] = NormalByte(dy * inv);
        out[1] = NormalByte(-dx * inv);
        out[2] = NormalByte(inv);
        break;
    default:
        out[0] = NormalByte(dy * inv);
        out[1] = NormalByte(inv);
        out[2] = NormalByte(-dx * inv);
        break;
    }
    // Stands for full length: ReduceNormalMap reads this byte as the weight of the normal, here
    // 255 / 255 = 1.
    out[3] = 255;
}

// dh_x and dh_y of a pixel as signed bytes.
void HeightSlopes(const HeightMap& map, int32_t x, int32_t y, uint8_t* dx, uint8_t* dy)
{
    // The subtraction is cut to a byte, so a rise from 10 to 20 is stored as 246, which reads as
    // -10 when taken as signed. ReduceBumpMap and the bump formats rely on that form.
    const uint8_t h = map.H(x, y);
    *dx = static_cast<uint8_t>(h - map.H(x + 1, y));
    *dy = static_cast<uint8_t>(h - map.H(x, y + 1));
}

// Writes four bytes per pixel straight through m_pPixels, so the caller must hold the lock and
// have checked for a 32-bit format. The row y is the image's; the map applies the flip on its own
// side.
void NormalMapFromHeight(BImage* image, const HeightMap& map)
{
    for (int32_t y = 0; y < map.height; ++y) {
        uint8_t* d = image->m_pPixels + static_cast<ptrdiff_t>(y) * image->m_nPitch;
        for (int32_t x = 0; x < map.width; ++x)
            WriteNormal(d + x * 4, map, x, y);
    }
}

// As above, but with two bytes per pixel, the x slope first, so it suits V8U8 and needs the lock
// too.
void BumpV8U8FromHeight(BImage* image, const HeightMap& map)
{
    for (int32_t y = 0; y < map.height; ++y) {
        uint8_t* d = image->m_pPixels + static_cast<ptrdiff_t>(y) * image->m_nPitch;
        for (int32_t x = 0; x < map.width; ++x)
            HeightSlopes(map, x, y, d + x * 2, d + x * 2 + 1);
    }
}

// Walks the image's rows beside the source's and hands put(s, d, x, y) each
// source row, image row and column.
template <typename Put>
void EachPixel(BImage* image, const uint8_t* source, int32_t pitch, bool flip, Put put)
{
    // The callback gets row starts rather than pixel addresses because source and image pixels
    // differ in size; each one scales x by its own byte counts. The flip touches the source side
    // alone, while image rows are filled from the top. The image must be locked.
    const int32_t w = image->m_nWidth, h = image->m_nHeight;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* s = SourceRow(source, pitch, h, y, flip);
        uint8_t* d = image->m_pPixels + static_cast<ptrdiff_t>(y) * image->m_nPitch;
        for (int32_t x = 0; x < w; ++x)
            put(s, d, x, y);
    }
}

// The 24- and 32-bit sources read as height maps: a normal map for the 32-bit
// formats asked for one, slopes for V8U8. False when the image takes the
// pixels as colours.
bool FromHeightMap(BImage* image, const HeightMap& map, int32_t use)
{
    // V8U8 takes slopes whatever the use says, while a 32-bit image becomes a normal map only for
    // NORMAL_MAP. A NORMAL_MAP use with another format falls through to colours.
    if ((image->m_eFmt == PIXFMT_X8R8G8B8 || image->m_eFmt == PIXFMT_A8R8G8B8) && use == NORMAL_MAP)
        NormalMapFromHeight(image, map);
    else if (image->m_eFmt == PIXFMT_V8U8)
        BumpV8U8FromHeight(image, map);
    else
        return false;
    return true;
}

// The grey ramp entry i of one channel of the ramp colour.
uint32_t Ramp(uint32_t i, uint32_t channel)
{
    // Dividing by 256 keeps the top just below the channel: i = 255 with channel 255 gives 65025 /
    // 256 = 254.
    return (i * channel) / 256;
}

} // namespace

// Works out the colour for each of the 256 source values once, so a pixel costs one table lookup.
// The height-map cases go past the tables and read the source bytes themselves as heights, so a
// palette has no effect there.
void BImage::XlateFrom8(const uint8_t* source, int32_t pitch, const uint8_t* palette, int32_t use,
    int32_t format, uint32_t flags, uint32_t stage, bool flip)
{
    (void)format;
    (void)flags;
    (void)stage;
    // Without a lock no pixel is written and the caller gets no sign of it from here.
    if (!Lock())
        return;
    const int32_t w = m_nWidth, h = m_nHeight;
    // The lookups: colour entries from the palette (b, g, r, x) or the ramp.
    uint16_t look16[256];
    uint32_t look32[256];
    const uint32_t cr = (c_uRampColor >> 16) & 0xFF, cg = (c_uRampColor >> 8) & 0xFF,
                   cb = c_uRampColor & 0xFF;
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r, g, b;
        // The loop reads 256 entries of four bytes, so a palette must hold 1024 bytes even if the
        // picture uses fewer colours. ReadBMP passes an array of that size, zeroed beyond the
        // entries in the file.
        if (palette) {
            b = palette[i * 4];
            g = palette[i * 4 + 1];
            r = palette[i * 4 + 2];
        } else {
            r = Ramp(i, cr);
            g = Ramp(i, cg);
            b = Ramp(i, cb);
        }
        // Blue sits in the low byte, so StoreLE32 lays the entry out as blue, green, red, 0.
        look32[i] = b | (g << 8) | (r << 16);
        uint16_t v = 0;
        // Kept apart from v so that the test for black sees just the packed colour bits; with
        // alpha already merged in, no entry would come out as 0.
        uint16_t alpha = 0;
        switch (m_eFmt) {
        case PIXFMT_A8L8:
            // The source value itself is the brightness; palette and ramp are not used for this
            // format.
            v = static_cast<uint16_t>(i);
            alpha = 0xFF00;
            break;
        case PIXFMT_X1R5G5B5:
            v = Pack555(r, g, b);
            break;
        case PIXFMT_A1R5G5B5:
            v = Pack555(r, g, b);
            alpha = 0x8000;
            break;
        case PIXFMT_R5G6B5:
            v = Pack565(r, g, b);
            break;
        case PIXFMT_A4R4G4B4:
            v = Pack444(r, g, b);
            alpha = 0xF000;
            break;
        default:
            break;
        }
        // Black stays transparent in the formats with alpha.
        look16[i] = v ? static_cast<uint16_t>(v | alpha) : 0;
    }
    const HeightMap map = { source, pitch, w, h, 1, flip };
    switch (m_eFmt) {
    // The bytes are copied as they stand, so the palette is ignored here as well. Copying row by
    // row keeps the two pitches independent and lets the flip work.
    case PIXFMT_L8:
        for (int32_t y = 0; y < h; ++y)
            std::memcpy(m_pPixels + static_cast<ptrdiff_t>(y) * m_nPitch,
                SourceRow(source, pitch, h, y, flip), static_cast<size_t>(w));
        break;
    case PIXFMT_A8L8:
    case PIXFMT_X1R5G5B5:
    case PIXFMT_R5G6B5:
    case PIXFMT_A1R5G5B5:
    case PIXFMT_A4R4G4B4:
        EachPixel(this, source, pitch, flip,
            [&](const uint8_t* s, uint8_t* d, int32_t x, int32_t) { StoreLE16(d + x * 2, look16[s[x]]); });
        break;
    case PIXFMT_R8G8B8:
        EachPixel(this, source, pitch, flip, [&](const uint8_t* s, uint8_t* d, int32_t x, int32_t) {
            const uint32_t e = look32[s[x]];
            // Red goes to the lowest address, the reverse of the 32-bit formats, where blue comes
            // first.
            d[x * 3] = static_cast<uint8_t>(e >> 16);
            d[x * 3 + 1] = static_cast<uint8_t>(e >> 8);
            d[x * 3 + 2] = static_cast<uint8_t>(e);
        });
        break;
    case PIXFMT_X8R8G8B8:
    case PIXFMT_A8R8G8B8:
        if (use == NORMAL_MAP) {
            NormalMapFromHeight(this, map);
            // Leaves the switch, not the method, so the Unlock at the end still runs.
            break;
        }
        EachPixel(this, source, pitch, flip, [&](const uint8_t* s, uint8_t* d, int32_t x, int32_t) {
            uint32_t e = look32[s[x]];
            // Captures the rule of the 16-bit table for 32 bits: an entry of 0 stays fully
            // transparent, any other colour becomes opaque.
            if (m_eFmt == PIXFMT_A8R8G8B8 && e)
                e |= 0xFF000000u;
            StoreLE32(d + x * 4, e);
        });
        break;
    case PIXFMT_V8U8:
        BumpV8U8FromHeight(this, map);
        break;
    // A format without a case keeps its old pixels, and the image is still unlocked.
    default:
        break;
    }
    Unlock();
}

// The source has no alpha, so formats with alpha get it from the colour: zero stays transparent,
// anything else becomes opaque. The brightness formats take red as the grey value, which is exact
// when the three channels are equal.
void BImage::XlateFrom24(const uint8_t* source, int32_t pitch, int32_t use, int32_t format, uint32_t flags,
    uint32_t stage, bool flip)
{
    (void)format;
    (void)flags;
    (void)stage;
    if (!Lock())
        return;
    const int32_t w = m_nWidth, h = m_nHeight;
    const HeightMap map = { source, pitch, w, h, 3, flip };
    // A height-map result has already filled the image, so the colour walk must be skipped or it
    // would overwrite it.
    if (!FromHeightMap(this, map, use)) {
        EachPixel(this, source, pitch, flip, [&](const uint8_t* s, uint8_t* d, int32_t x, int32_t) {
            const uint32_t b = s[x * 3], g = s[x * 3 + 1], r = s[x * 3 + 2];
            switch (m_eFmt) {
            case PIXFMT_L8:
                d[x] = static_cast<uint8_t>(r);
                break;
            case PIXFMT_A8L8:
                // Red 0x40 gives 0xFF40, red 0 gives 0x0000.
                StoreLE16(d + x * 2, static_cast<uint16_t>(r ? (0xFF00 | r) : 0));
                break;
            case PIXFMT_X1R5G5B5:
                StoreLE16(d + x * 2, Pack555(r, g, b));
                break;
            case PIXFMT_R5G6B5:
                StoreLE16(d + x * 2, Pack565(r, g, b));
                break;
            case PIXFMT_A1R5G5B5: {
                // The test is made on the packed value, so a colour that packs to 0 counts as
                // black too.
                const uint16_t v = Pack555(r, g, b);
                StoreLE16(d + x * 2, static_cast<uint16_t>(v ? (v | 0x8000) : 0));
                break;
            }
            case PIXFMT_A4R4G4B4: {
                const uint16_t v = Pack444(r, g, b);
                StoreLE16(d + x * 2, static_cast<uint16_t>(v ? (v | 0xF000) : 0));
                break;
            }
            case PIXFMT_L6V5U5:
                // The channels are taken as ready-made values, not as heights: red fills the top
                // six bits, green the middle five and blue the low five. Red 255, green 128 and
                // blue 8 give 0xFC00 + 0x0200 + 1 = 0xFE01.
                StoreLE16(d + x * 2, static_cast<uint16_t>(((r >> 2) << 10) | ((g >> 3) << 5) | (b >> 3)));
                break;
            case PIXFMT_R8G8B8:
            case PIXFMT_X8L8V8U8:
                d[x * 3] = static_cast<uint8_t>(r);
                d[x * 3 + 1] = static_cast<uint8_t>(g);
                d[x * 3 + 2] = static_cast<uint8_t>(b);
                break;
            case PIXFMT_X8R8G8B8:
                StoreLE32(d + x * 4, b | (g << 8) | (r << 16));
                break;
            case PIXFMT_A8R8G8B8: {
                const uint32_t v = b | (g << 8) | (r << 16);
                StoreLE32(d + x * 4, v ? (v | 0xFF000000u) : 0);
                break;
            }
            default:
                break;
            }
        });
    }
    Unlock();
}

// Alpha comes from the source here, so black gets no special treatment as it does in the 8- and
// 24-bit walks. The two formats with luminance beside slopes are computed from heights, with alpha
// as the luminance.
void BImage::XlateFrom32(const uint8_t* source, int32_t pitch, int32_t use, int32_t format, uint32_t flags,
    uint32_t stage, bool flip)
{
    (void)format;
    (void)flags;
    (void)stage;
    if (!Lock())
        return;
    const int32_t w = m_nWidth, h = m_nHeight;
    const HeightMap map = { source, pitch, w, h, 4, flip };
    if (!FromHeightMap(this, map, use)) {
        EachPixel(this, source, pitch, flip, [&](const uint8_t* s, uint8_t* d, int32_t x, int32_t y) {
            const uint8_t* p = s + x * 4;
            const uint32_t b = p[0], g = p[1], r = p[2], a = p[3];
            switch (m_eFmt) {
            case PIXFMT_L8:
                d[x] = static_cast<uint8_t>(r);
                break;
            case PIXFMT_A8L8:
                StoreLE16(d + x * 2, static_cast<uint16_t>(r | (a << 8)));
                break;
            case PIXFMT_X1R5G5B5:
                StoreLE16(d + x * 2, Pack555(r, g, b));
                break;
            case PIXFMT_R5G6B5:
                StoreLE16(d + x * 2, Pack565(r, g, b));
                break;
            case PIXFMT_A1R5G5B5:
                // One bit of alpha is left, set from 128 upwards.
                StoreLE16(d + x * 2, static_cast<uint16_t>(Pack555(r, g, b) | ((a & 0x80) ? 0x8000 : 0)));
                break;
            case PIXFMT_A4R4G4B4:
                // The top four bits of alpha survive: 0x7F becomes 0x7000.
                StoreLE16(d + x * 2, static_cast<uint16_t>(Pack444(r, g, b) | ((a >> 4) << 12)));
                break;
            case PIXFMT_R8G8B8:
                d[x * 3] = static_cast<uint8_t>(r);
                d[x * 3 + 1] = static_cast<uint8_t>(g);
                d[x * 3 + 2] = static_cast<uint8_t>(b);
                break;
            case PIXFMT_X8R8G8B8:
            case PIXFMT_A8R8G8B8:
                // The source bytes already lie in the image's order, so they are copied whole,
                // alpha included even for the X format.
                std::memcpy(d + x * 4, p, 4);
                break;
            case PIXFMT_L6V5U5: {
                uint8_t dx, dy;
                // y is the image row and is passed unflipped, because the map applies the flip
                // itself.
                HeightSlopes(map, x, y, &dx, &dy);
                // Shifting the byte right by 3 keeps its sign bit on top of the five-bit field: a
                // slope of -10 is 246, which becomes 30, or -2 as a signed five-bit number.
                StoreLE16(d + x * 2, static_cast<uint16_t>((dx >> 3) | ((dy >> 3) << 5) | ((a >> 2) << 10)));
                break;
            }
            case PIXFMT_X8L8V8U8: {
                uint8_t dx, dy;
                HeightSlopes(map, x, y, &dx, &dy);
                d[x * 3] = dx;
                d[x * 3 + 1] = dy;
                d[x * 3 + 2] = static_cast<uint8_t>(a);
                break;
            }
            default:
                break;
            }
        });
    }
    Unlock();
}

// ---------------------------------------------------------------------------
// Mip reductions

// A mip level is half the level above, rounded down, and at least 1 (as the
// device makes its levels): a 7-pixel side gives 3 and its last column or
// row only feeds the blocks through the clamp at the edge.
int32_t BImage::MipSide(int32_t side)
{
    return side > 1 ? side / 2 : 1;
}

// Sums each block of four normals, weighted by their alpha, and stores the direction of the sum as
// a unit normal. A quarter of the sum's length goes into alpha: normals that agree keep it near
// 255, normals that diverge shorten it. The next reduction then gives such a pixel less weight.
void BImage::ReduceNormalMap(const uint8_t* source, int32_t sourcePitch, int32_t sourceWidth,
    int32_t sourceHeight, uint8_t* dest, int32_t destPitch)
{
    const int32_t w = MipSide(sourceWidth), h = MipSide(sourceHeight);
    for (int32_t by = 0; by < h; ++by) {
        uint8_t* d = dest + static_cast<ptrdiff_t>(by) * destPitch;
        for (int32_t bx = 0; bx < w; ++bx) {
            float sum[3] = { 0.0f, 0.0f, 0.0f };
            for (int k = 0; k < 4; ++k) {
                // Bit 0 of k steps right and bit 1 steps down, so k = 3 is the lower right pixel
                // of the block.
                int32_t x = bx * 2 + (k & 1), y = by * 2 + (k >> 1);
                // A side of 1 is what brings the clamp into play: column 1 becomes column 0, which
                // then counts twice. A side of 5 gives two blocks that end at column 3.
                if (x >= sourceWidth)
                    x = sourceWidth - 1;
                if (y >= sourceHeight)
                    y = sourceHeight - 1;
                const uint8_t* p = source + static_cast<ptrdiff_t>(y) * sourcePitch + x * 4;
                const float weight = p[3] / 255.0f;
                // Byte 127 decodes to 0 and 254 to 1, so 255 comes out near 1.008, slightly longer
                // than a unit.
                for (int c = 0; c < 3; ++c)
                    sum[c] += (p[c] / 127.0f - 1.0f) * weight;
            }
            const float len = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
            float n[3] = { 0.0f, 0.0f, 0.0f };
            // The sum vanishes when the four weights are 0, for instance. Dividing by it would
            // fail, so the normal points along the axis, and the alpha below becomes 0.
            if (len == 0.0f) {
                const int axis = c_nNormalAxis >= 0 && c_nNormalAxis <= 2 ? c_nNormalAxis : 1;
                n[axis] = 1.0f;
            } else {
                for (int c = 0; c < 3; ++c)
                    n[c] = sum[c] / len;
            }
            uint8_t* o = d + bx * 4;
            for (int c = 0; c < 3; ++c)
                o[c] = NormalByte(n[c]);
            // Four equal normals of full weight can pass 1 because of the decoding above, and the
            // cap keeps the byte from wrapping. A quarter of 0.5 stores 127.
            const float quarter = len / 4.0f;
            o[3] = quarter > 1.0f ? 255 : static_cast<uint8_t>(static_cast<int>(quarter * 255.0f));
        }
    }
}

// Averages the two slopes over the same blocks and with the same edge clamp as ReduceNormalMap,
// but without weights or rescaling, since slopes have no fixed length.
void BImage::ReduceBumpMap(const uint8_t* source, int32_t sourcePitch, int32_t sourceWidth,
    int32_t sourceHeight, uint8_t* dest, int32_t destPitch)
{
    const int32_t w = MipSide(sourceWidth), h = MipSide(sourceHeight);
    for (int32_t by = 0; by < h; ++by) {
        uint8_t* d = dest + static_cast<ptrdiff_t>(by) * destPitch;
        for (int32_t bx = 0; bx < w; ++bx) {
            int su = 0, sv = 0;
            for (int k = 0; k < 4; ++k) {
                int32_t x = bx * 2 + (k & 1), y = by * 2 + (k >> 1);
                if (x >= sourceWidth)
                    x = sourceWidth - 1;
                if (y >= sourceHeight)
                    y = sourceHeight - 1;
                const uint8_t* p = source + static_cast<ptrdiff_t>(y) * sourcePitch + x * 2;
                // The signed cast matters: a stored 246 has to count as -10, or opposite slopes
                // would not cancel out.
                su += static_cast<int8_t>(p[0]);
                sv += static_cast<int8_t>(p[1]);
            }
            // Four signed bytes add up to -512..508, so a quarter fits a signed byte again. The
            // shift rounds down: a sum of 10 gives 2, a sum of -10 gives -3.
            d[bx * 2] = static_cast<uint8_t>(su >> 2);
            d[bx * 2 + 1] = static_cast<uint8_t>(sv >> 2);
        }
    }
}
