// The IMAG record: a big-endian header and per-row run-length coded pixels.
// Records come from object-store files that others wrote (models carry their
// textures this way), so the decoder checks every row code, every run and every
// count against the image and the bytes of the record before it writes.
#include <cstring>
#include <vector>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/UObjectStore.h"
#include "engine/UStateStream.h"
#include "render/BImage.h"

namespace {

// Bytes of one pixel unit in a coded row: 24-bit pixels travel as words.
int UnitBytes(int bits)
{
    switch (bits) {
    case 8:
        return 1;
    case 16:
        return 2;
    case 24:
    case 32:
        return 4;
    default:
        return 0;
    }
}

// Bytes of one pixel in a decoded row.
int PixelBytes(int bits)
{
    return bits / 8;
}

void StoreUnit(uint8_t* p, int unit, uint32_t v)
{
    switch (unit) {
    case 1:
        p[0] = static_cast<uint8_t>(v);
        break;
    case 2:
        StoreLE16(p, static_cast<uint16_t>(v));
        break;
    default:
        StoreLE32(p, v);
        break;
    }
}

// A control unit is signed at the unit's width.
int32_t LoadControl(const uint8_t* p, int unit)
{
    switch (unit) {
    case 1:
        return static_cast<int8_t>(p[0]);
    case 2:
        return static_cast<int16_t>(LoadLE16(p));
    default:
        return static_cast<int32_t>(LoadLE32(p));
    }
}

// The units of a row: pixels as they lie in memory, a 24-bit pixel with bytes
// p0, p1, p2 widened to the word p0 * 65536 + p1 * 256 + p2.
void WidenRow(const uint8_t* row, int width, int bits, uint32_t* units)
{
    const int bytes = PixelBytes(bits);
    for (int i = 0; i < width; ++i) {
        const uint8_t* p = row + static_cast<size_t>(i) * bytes;
        switch (bits) {
        case 8:
            units[i] = p[0];
            break;
        case 16:
            units[i] = LoadLE16(p);
            break;
        case 24:
            units[i] = (static_cast<uint32_t>(p[0]) << 16) | (static_cast<uint32_t>(p[1]) << 8) | p[2];
            break;
        default:
            units[i] = LoadLE32(p);
            break;
        }
    }
}

// The pixel a decoded unit gives: its first bytes in file order.
void PutPixel(uint8_t* row, int index, int bits, const uint8_t* unit)
{
    const int bytes = PixelBytes(bits);
    std::memcpy(row + static_cast<size_t>(index) * bytes, unit, static_cast<size_t>(bytes));
}

} // namespace

size_t BImage::EncodedRowMax(int width, int bits)
{
    const int unit = UnitBytes(bits);
    if (unit == 0 || width <= 0)
        return 2;
    // A packed row is only kept when it is shorter than the raw one, but the
    // packing itself may run to two units per pixel before it is given up.
    return 2 + static_cast<size_t>(width) * 2 * unit;
}

int BImage::EncodeRowData(const uint8_t* row, int width, int bits, uint8_t* out)
{
    const int unit = UnitBytes(bits);
    if (unit == 0)
        return 0;
    if (width < 0)
        width = 0;
    std::vector<uint32_t> px(static_cast<size_t>(width));
    WidenRow(row, width, bits, px.data());
    const bool bounded = bits == 8 || bits == 16;

    // Pack behind the code; fall back to the raw row when it does not pay.
    uint8_t* packed = out + 2;
    int units = 0;
    int i = 0;
    while (i < width && units < width) {
        if (i + 1 < width && px[i + 1] == px[i]) {
            int count = 1;
            while (i + count < width && px[i + count] == px[i] && (!bounded || count < 127))
                ++count;
            StoreUnit(packed + units * unit, unit, static_cast<uint32_t>(-count));
            StoreUnit(packed + (units + 1) * unit, unit, px[i]);
            units += 2;
            i += count;
        } else {
            int start = i;
            int count = 0;
            while (i < width && (!bounded || count < 127)) {
                if (i + 1 < width && px[i + 1] == px[i])
                    break;
                ++i;
                ++count;
            }
            StoreUnit(packed + units * unit, unit, static_cast<uint32_t>(count));
            ++units;
            for (int k = 0; k < count; ++k)
                StoreUnit(packed + (units + k) * unit, unit, px[start + k]);
            units += count;
        }
    }
    if (i >= width && units < width) {
        StoreBE16(out, static_cast<uint16_t>(-units));
        return 2 + units * unit;
    }
    StoreBE16(out, static_cast<uint16_t>(width));
    for (int k = 0; k < width; ++k)
        StoreUnit(out + 2 + k * unit, unit, px[k]);
    return 2 + width * unit;
}

int BImage::EncodeRow(PFile* file, const uint8_t* row, int width, int bits)
{
    if (UnitBytes(bits) == 0)
        return 0;
    std::vector<uint8_t> buffer(EncodedRowMax(width, bits));
    const int n = EncodeRowData(row, width, bits, buffer.data());
    file->Write(buffer.data(), static_cast<uint32_t>(n));
    return n;
}

int BImage::DecodeRowData(const uint8_t* data, size_t size, uint8_t* row, int width, int bits)
{
    const int unit = UnitBytes(bits);
    if (unit == 0)
        return 0;
    if (size < 2)
        return -1;
    const int16_t code = static_cast<int16_t>(LoadBE16(data));
    const uint8_t* p = data + 2;
    if (code >= 0) {
        // A raw row longer than the image's row would write past it.
        if (code > width || static_cast<size_t>(code) * unit > size - 2)
            return -1;
        for (int k = 0; k < code; ++k)
            PutPixel(row, k, bits, p + static_cast<size_t>(k) * unit);
        return 2 + code * unit;
    }
    const int units = -static_cast<int>(code);
    if (static_cast<size_t>(units) * unit > size - 2)
        return -1;
    int left = units;
    int x = 0;
    while (left > 0) {
        const int32_t control = LoadControl(p, unit);
        p += unit;
        --left;
        if (control < 0) {
            // One pixel repeated -control times.
            if (left < 1)
                return -1;
            const int64_t count = -static_cast<int64_t>(control);
            if (count > width - x)
                return -1;
            for (int64_t k = 0; k < count; ++k)
                PutPixel(row, x++, bits, p);
            p += unit;
            --left;
        } else {
            if (control > left || control > width - x)
                return -1;
            for (int32_t k = 0; k < control; ++k)
                PutPixel(row, x++, bits, p + static_cast<size_t>(k) * unit);
            p += static_cast<size_t>(control) * unit;
            left -= control;
        }
    }
    return 2 + units * unit;
}

int BImage::DecodeRow(PFile* file, uint8_t* row, int width, int bits, uint32_t bytesLeft)
{
    const int unit = UnitBytes(bits);
    if (unit == 0)
        return 0;
    uint8_t head[2];
    if (bytesLeft < 2 || file->Read(head, 2) != 2)
        return -1;
    const int16_t code = static_cast<int16_t>(LoadBE16(head));
    const uint32_t units
        = code >= 0 ? static_cast<uint32_t>(code) : static_cast<uint32_t>(-static_cast<int>(code));
    const uint32_t body = units * static_cast<uint32_t>(unit);
    if (body > bytesLeft - 2)
        return -1;
    std::vector<uint8_t> data(2 + body);
    data[0] = head[0];
    data[1] = head[1];
    if (body && file->Read(data.data() + 2, body) != body)
        return -1;
    return DecodeRowData(data.data(), data.size(), row, width, bits);
}

int BImage::DecodeRecord(const uint8_t* data, size_t size, BImageRecordHeader* header,
    std::vector<uint8_t>* pixels, const char** error, void (*rowDone)())
{
    const char* dummy = nullptr;
    if (!error)
        error = &dummy;
    if (size < 16) {
        *error = "record shorter than its header";
        return -1;
    }
    header->width = LoadBE32(data);
    header->height = LoadBE32(data + 4);
    header->bits = LoadBE32(data + 8);
    header->paletteCnt = LoadBE32(data + 12);
    const int unit = UnitBytes(static_cast<int>(header->bits));
    if (unit == 0 || header->bits > 32) {
        *error = "bits per pixel not 8, 16, 24 or 32";
        return -1;
    }
    if (header->width == 0 || header->height == 0 || header->width > static_cast<uint32_t>(IMAGE_SIDE_MAX)
        || header->height > static_cast<uint32_t>(IMAGE_SIDE_MAX)) {
        *error = "image size out of range";
        return -1;
    }
    size_t pos = 16;
    if (header->paletteCnt > (size - pos) / 3) {
        *error = "palette beyond the record";
        return -1;
    }
    pos += static_cast<size_t>(header->paletteCnt) * 3;
    const int width = static_cast<int>(header->width);
    const int bits = static_cast<int>(header->bits);
    const size_t rowBytes = static_cast<size_t>(width) * PixelBytes(bits);
    pixels->clear();
    for (uint32_t y = 0; y < header->height; ++y) {
        // Every row takes at least its code: a record too short for its rows
        // fails before the buffer grows further.
        if (size - pos < 2) {
            *error = "rows beyond the record";
            return -1;
        }
        pixels->resize(pixels->size() + rowBytes, 0);
        uint8_t* row = pixels->data() + pixels->size() - rowBytes;
        const int n = DecodeRowData(data + pos, size - pos, row, width, bits);
        if (n < 0) {
            *error = "broken row";
            return -1;
        }
        pos += static_cast<size_t>(n);
        if (rowDone)
            rowDone();
    }
    return static_cast<int>(pos);
}

// ---------------------------------------------------------------------------
// Record procedures

int BImage::StoreRecord(PFile* file)
{
    const bool locked = m_pPixels != nullptr;
    if (!locked)
        Lock();
    if (m_pPixels == 0)
        FatalError(-1, "m_pPixels == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    const int bits = GetBitDepth();
    uint8_t head[16];
    StoreBE32(head, static_cast<uint32_t>(m_nWidth));
    StoreBE32(head + 4, static_cast<uint32_t>(m_nHeight));
    StoreBE32(head + 8, static_cast<uint32_t>(bits));
    StoreBE32(head + 12, 0);
    file->Write(head, sizeof head);
    int total = 16;
    for (int y = 0; y < m_nHeight; ++y)
        total += EncodeRow(file, m_pPixels + static_cast<ptrdiff_t>(y) * m_nPitch, m_nWidth, bits);
    if (!locked)
        Unlock();
    return total;
}

int BImage::LoadRecord(const char* name, PFile* file, const BImageParams* params, uint32_t size)
{
    SetName(name);
    if (size > StateBytesLeft(file)) {
        LogPrintf("Damaged image record %s: record beyond the file\n", m_sName);
        return -1;
    }
    std::vector<uint8_t> body(size);
    if (size && file->Read(body.data(), size) != size) {
        LogPrintf("Damaged image record %s: short read\n", m_sName);
        return -1;
    }
    BImageRecordHeader header;
    std::vector<uint8_t> pixels;
    const char* error = nullptr;
    // A session waiting on the other machines must not time out while a large
    // texture decodes.
    const int consumed = DecodeRecord(body.data(), body.size(), &header, &pixels, &error, [] {
        if (IsNetworkStarted())
            g_pNetwork->KeepAlive();
    });
    if (consumed < 0) {
        LogPrintf("Damaged image record %s: %s\n", m_sName, error);
        return -1;
    }
    const int bits = static_cast<int>(header.bits);
    if (bits != 8 && bits != 24 && bits != 32) {
        LogPrintf("Damaged image record %s: Unsupported image depth for Direct3D image\n", m_sName);
        return -1;
    }
    m_nWidth = static_cast<int16_t>(header.width);
    m_nHeight = static_cast<int16_t>(header.height);
    if (!MakeStorage(params->use, params->format, params->flags, params->stage)) {
        LogPrintf("Image record %s: the device has no surface for use %d, format %d\n", m_sName, params->use,
            params->format);
        return consumed;
    }
    const int32_t pitch = m_nWidth * (bits / 8);
    Translate(pixels.data(), pitch, bits, nullptr, params->use, params->format, params->flags, params->stage,
        false);
    FitTextureSize();
    if (m_uFlags & IMAGE_FLAG_MIPMAP)
        GenerateMipmaps();
    return consumed;
}

void BImage::DeleteProc(uint32_t sig, void* object)
{
    if (sig != BImageSignature)
        FatalError(-1, "sig != BImageSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    delete static_cast<BImage*>(object);
}

void BImage::StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc)
{
    if (sig != BImageSignature)
        FatalError(-1, "sig != BImageSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    desc->type = BImageSignature;
    desc->size = static_cast<uint32_t>(static_cast<BImage*>(object)->StoreRecord(file));
}

BImage* BImage::InstantiateRecord(
    uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* param, BImage* image)
{
    if (sig != BImageSignature)
        FatalError(-1, "sig != BImageSignature", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (param == 0)
        FatalError(-1, "pParam == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    const int size = image->LoadRecord(desc->name, file, static_cast<const BImageParams*>(param), desc->size);
    if (size < 0 || static_cast<uint32_t>(size) != desc->size || !image->HasSurface()) {
        // A broken record is refused: the store reads it as missing, and a
        // recoverable reading of the file learns that it was damaged.
        if (size >= 0 && static_cast<uint32_t>(size) != desc->size)
            LogPrintf("Damaged image record %s: pDesc->uSize != uSize\n", desc->name);
        if (size < 0 && UStateReadScope::Find(file))
            STATE_READ_FAULT(file, "damaged image record");
        delete image;
        return nullptr;
    }
    return image;
}
