// Image files: uncompressed Targa and Windows bitmaps, read into an image's
// surface through the pixel translation. The files come with the data, so a
// damaged header or a short file is logged and the image stays without a
// surface (the caller then treats it as missing).
#include <cstdio>
#include <cstring>
#include <vector>

#include "engine/PFile.h"
#include "engine/PLog.h"
#include "engine/PNetwork.h"
#include "engine/PPath.h"
#include "engine/UByteOrder.h"
#include "render/BImage.h"

namespace {

// A file of the image folder: the folder given, else the current image folder.
void SetFilePath(PFile& file, const PPath* folder, const char* name)
{
    if (folder)
        file.SetPath(*folder, name);
    else
        file.SetPath(g_pathCurrent, name);
}

// Names the image after its file (name.ext) and opens that file.
bool OpenImageFile(
    BImage* image, PFile& file, const PPath* folder, const char* name, const char* ext, char (&fileName)[64])
{
    std::snprintf(fileName, sizeof fileName, "%s.%s", name ? name : "", ext);
    image->SetName(fileName);
    SetFilePath(file, folder, fileName);
    return file.Open(FILE_PERM_READ);
}

bool ReadExact(PFile& file, void* buffer, uint32_t count)
{
    return file.Read(buffer, count) == count;
}

} // namespace

bool BImage::ReadTGA(const PPath* folder, const char* name, int32_t use, int32_t format, uint32_t flags,
    uint32_t stage, bool reload)
{
    if (IsNetworkStarted())
        g_pNetwork->KeepAlive();
    char fileName[64];
    PFile file;
    if (!OpenImageFile(this, file, folder, name, "TGA", fileName))
        return false;

    uint8_t head[18];
    if (!ReadExact(file, head, sizeof head)) {
        LogPrintf("Damaged Targa image %s: short header\n", fileName);
        return false;
    }
    const uint32_t idLength = head[0];
    const uint32_t imageType = head[2];
    const uint32_t mapLength = LoadLE16(head + 5);
    const uint32_t mapEntry = head[7];
    const int32_t width = LoadLE16(head + 12);
    const int32_t height = LoadLE16(head + 14);
    const int pixelDepth = head[16];
    const uint8_t descriptor = head[17];
    if (imageType != 2 && imageType != 3) {
        LogPrintf("Damaged Targa image %s: imageType != 2 && imageType != 3\n", fileName);
        return false;
    }
    if ((pixelDepth != 8) && (pixelDepth != 24) && (pixelDepth != 32)) {
        LogPrintf("Damaged Targa image %s: (pixelDepth != 8) && (pixelDepth != 24) && (pixelDepth != 32)\n",
            fileName);
        return false;
    }
    if (width <= 0 || height <= 0 || width > IMAGE_SIDE_MAX || height > IMAGE_SIDE_MAX) {
        LogPrintf("Damaged Targa image %s: size %d x %d\n", fileName, width, height);
        return false;
    }
    // Everything the header promises must be in the file before the pixel
    // buffer is made: the id field, the colour map and every row.
    const uint64_t skip = idLength + ((mapEntry + 7) / 8) * static_cast<uint64_t>(mapLength);
    const uint32_t rowBytes = static_cast<uint32_t>(width) * static_cast<uint32_t>(pixelDepth / 8);
    const uint64_t imageSize = static_cast<uint64_t>(rowBytes) * static_cast<uint32_t>(height);
    if (file.GetSize() < sizeof head + skip + imageSize) {
        LogPrintf("Damaged Targa image %s: fileTGA.Read( pBits,nImageSize ) != nImageSize\n", fileName);
        return false;
    }
    if (file.Seek(static_cast<int32_t>(sizeof head + skip), 0) < 0) {
        LogPrintf("Damaged Targa image %s: cannot seek to the pixels\n", fileName);
        return false;
    }
    std::vector<uint8_t> bits(static_cast<size_t>(imageSize));
    if (!ReadExact(file, bits.data(), static_cast<uint32_t>(imageSize))) {
        LogPrintf("Damaged Targa image %s: fileTGA.Read( pBits,nImageSize ) != nImageSize\n", fileName);
        return false;
    }
    file.Close();
    // Rows lie bottom-up unless the descriptor says the origin is top-left.
    const bool flip = (descriptor & 0x20) == 0;
    return TakeFilePixels(bits.data(), static_cast<int32_t>(rowBytes), pixelDepth, nullptr, width, height,
        use, format, flags, stage, reload, flip);
}

bool BImage::ReadBMP(const PPath* folder, const char* name, int32_t use, int32_t format, uint32_t flags,
    uint32_t stage, bool reload)
{
    char fileName[64];
    PFile file;
    if (!OpenImageFile(this, file, folder, name, "BMP", fileName))
        return false;
    const uint64_t fileSize = file.GetSize();

    constexpr uint32_t kFileHeaderSize = 14;
    constexpr uint32_t kInfoHeaderSize = 40;
    uint8_t fileHeader[kFileHeaderSize];
    if (!ReadExact(file, fileHeader, sizeof fileHeader)) {
        LogPrintf("Damaged bitmap %s: fileDIB.Read(&fileHeader,sizeof(fileHeader)) != sizeof(fileHeader)\n",
            fileName);
        return false;
    }
    if (LoadLE16(fileHeader) != 0x4D42) {
        LogPrintf("Damaged bitmap %s: fileHeader.bfType != 0x4d42\n", fileName);
        return false;
    }
    const uint32_t pixelOffset = LoadLE32(fileHeader + 10);
    uint8_t info[kInfoHeaderSize];
    if (!ReadExact(file, info, 4)) {
        LogPrintf("Damaged bitmap %s: short BITMAPINFOHEADER\n", fileName);
        return false;
    }
    const uint32_t headerSize = LoadLE32(info);
    if (headerSize == 12) {
        LogPrintf(
            "Damaged bitmap %s: bmHeader.bmpInfo.bmiHeader.biSize == sizeof(BITMAPCOREHEADER)\n", fileName);
        return false;
    }
    // The info header may be one of the longer later forms (108 or 124
    // bytes); its first 40 bytes read the same, the rest is skipped. A size
    // below 40 or beyond the file is not a bitmap we know.
    if (headerSize < kInfoHeaderSize || headerSize > fileSize - kFileHeaderSize) {
        LogPrintf("Damaged bitmap %s: header size %u in a file of %u bytes\n", fileName, headerSize,
            static_cast<uint32_t>(fileSize));
        return false;
    }
    if (!ReadExact(file, info + 4, kInfoHeaderSize - 4)) {
        LogPrintf("Damaged bitmap %s: short BITMAPINFOHEADER\n", fileName);
        return false;
    }
    const int32_t width = static_cast<int32_t>(LoadLE32(info + 4));
    const int32_t storedHeight = static_cast<int32_t>(LoadLE32(info + 8));
    const int bitCount = LoadLE16(info + 14);
    const uint32_t compression = LoadLE32(info + 16);
    const uint32_t clrUsed = LoadLE32(info + 32);
    if (compression != 0) {
        LogPrintf("Damaged bitmap %s: bmHeader.bmpInfo.bmiHeader.biCompression != 0L\n", fileName);
        return false;
    }
    if (bitCount != 8 && bitCount != 24 && bitCount != 32) {
        LogPrintf("Damaged bitmap %s: Unsupported image depth for Direct3D image\n", fileName);
        return false;
    }
    // A negative height is a bitmap stored top-down.
    const bool topDown = storedHeight < 0;
    const int64_t height = topDown ? -static_cast<int64_t>(storedHeight) : storedHeight;
    if (width <= 0 || height <= 0 || width > IMAGE_SIDE_MAX || height > IMAGE_SIDE_MAX) {
        LogPrintf("Damaged bitmap %s: size %d x %d\n", fileName, width, storedHeight);
        return false;
    }
    uint32_t colorCnt = clrUsed;
    if (colorCnt == 0 && bitCount < 24)
        colorCnt = 1u << bitCount;
    if (colorCnt > 256) {
        LogPrintf("Damaged bitmap %s: nColorCnt > 256\n", fileName);
        return false;
    }
    // The palette follows the info header, whatever its length.
    if (headerSize > kInfoHeaderSize
        && file.Seek(static_cast<int32_t>(kFileHeaderSize + headerSize), 0) < 0) {
        LogPrintf("Damaged bitmap %s: header size %u in a file of %u bytes\n", fileName, headerSize,
            static_cast<uint32_t>(fileSize));
        return false;
    }
    uint8_t palette[256 * 4] = { 0 };
    const uint32_t paletteSize = colorCnt * 4;
    if (!ReadExact(file, palette, paletteSize)) {
        LogPrintf(
            "Damaged bitmap %s: fileDIB.Read(bmHeader.bmpInfo.bmiColors,nPaletteSize) != nPaletteSize\n",
            fileName);
        return false;
    }
    // The rows start where the file header says; an offset of 0 (written by
    // some tools) means right after the palette. An offset inside the headers
    // or the palette is damage.
    const uint64_t paletteEnd = static_cast<uint64_t>(kFileHeaderSize) + headerSize + paletteSize;
    const uint64_t rowsAt = pixelOffset != 0 ? pixelOffset : paletteEnd;
    if (rowsAt < paletteEnd || rowsAt > fileSize) {
        LogPrintf("Damaged bitmap %s: pixel offset %u outside the file\n", fileName, pixelOffset);
        return false;
    }
    const uint32_t rowBytes = ((static_cast<uint32_t>(width) * bitCount / 8) + 3) & ~3u;
    const uint64_t imageSize = static_cast<uint64_t>(rowBytes) * static_cast<uint64_t>(height);
    // The rows must be in the file before their buffer is made.
    if (fileSize - rowsAt < imageSize) {
        LogPrintf("Damaged bitmap %s: fileDIB.Read( pBits,nImageSize ) != nImageSize\n", fileName);
        return false;
    }
    if (rowsAt != paletteEnd && file.Seek(static_cast<int32_t>(rowsAt), 0) < 0) {
        LogPrintf("Damaged bitmap %s: pixel offset %u outside the file\n", fileName, pixelOffset);
        return false;
    }
    std::vector<uint8_t> bits(static_cast<size_t>(imageSize));
    if (!ReadExact(file, bits.data(), static_cast<uint32_t>(imageSize))) {
        LogPrintf("Damaged bitmap %s: fileDIB.Read( pBits,nImageSize ) != nImageSize\n", fileName);
        return false;
    }
    file.Close();
    return TakeFilePixels(bits.data(), static_cast<int32_t>(rowBytes), bitCount,
        bitCount == 8 ? palette : nullptr, width, static_cast<int32_t>(height), use, format, flags, stage,
        reload, !topDown);
}

bool BImage::TakeFilePixels(const uint8_t* bits, int32_t rowBytes, int depth, const uint8_t* palette,
    int32_t width, int32_t height, int32_t use, int32_t format, uint32_t flags, uint32_t stage, bool reload,
    bool flip)
{
    if (reload) {
        if (width != m_nWidth || height != m_nHeight || !HasSurface())
            return false;
    } else {
        m_nWidth = static_cast<int16_t>(width);
        m_nHeight = static_cast<int16_t>(height);
        if (!MakeStorage(use, format, flags, stage))
            return false;
    }
    Translate(bits, rowBytes, depth, palette, use, format, flags, stage, flip);
    if (use > IMAGE_USE_OFFSCREEN && HasSurface()) {
        FitTextureSize();
        if (m_uFlags & IMAGE_FLAG_MIPMAP)
            GenerateMipmaps();
    }
    return HasSurface();
}
