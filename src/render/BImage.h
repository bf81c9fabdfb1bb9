#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/UByteOrder.h"

class PFile;
class PPath;
class UColor;
struct UObjStoreRecordDesc;

// Pixel-format codes of an image. The set of formats a device offers is a mask
// with bit (1 << code) per format.
enum EPixelFormat : int32_t {
    PIXFMT_NONE = 0,
    PIXFMT_L8 = 1,
    PIXFMT_A8L8 = 2,
    PIXFMT_R8G8B8 = 3,
    PIXFMT_X8R8G8B8 = 4,
    PIXFMT_A8R8G8B8 = 5,
    PIXFMT_X1R5G5B5 = 6,
    PIXFMT_R5G6B5 = 7,
    PIXFMT_A1R5G5B5 = 8,
    PIXFMT_A4R4G4B4 = 9,
    PIXFMT_V8U8 = 10,
    PIXFMT_L6V5U5 = 11,
    PIXFMT_X8L8V8U8 = 12,
};
constexpr int32_t PIXEL_FORMAT_COUNT = 13;

// What a format code means: bits per pixel and the masks of its channels
// (red or luminance or U, green or V, blue or luminance, alpha).
struct BPixelFormatInfo
{
    int32_t bits;
    uint32_t mask[4];
    bool alpha;
    bool bump;
};
// The entry of a code; codes outside 0..12 give the empty entry (0 bits).
const BPixelFormatInfo& GetPixelFormatInfo(int32_t format);

// Image uses. 0 to 2 make plain surfaces; 3 (the default) up to
// IMAGE_USE_MAX (exclusive) are textures.
enum EImageUse : int32_t {
    IMAGE_USE_SURFACE = 0,
    IMAGE_USE_SOURCE = 1,
    IMAGE_USE_OFFSCREEN = 2,
    IMAGE_USE_TEXTURE_MAP = 3,
    TEXTURE_ALPHA = 4,
    LUMINANCE_ALPHA = 5,
    LIGHT_MAP = 6,
    COLOR_LIGHT_MAP = 7,
    SPECULAR_MAP = 8,
    IMAGE_USE_SPECULAR_COLOR = 9,
    BUMP_MAP = 10,
    BUMP_LUM_MAP = 11,
    NORMAL_MAP = 12,
    ENVIRO_MAP = 13,
    CUBIC_MAP = 14,
    SPRITE = 15,
    PARTICLE = 16,
    INTERFACE = 17,
    INTERFACE_MASKED = 18,
    IMAGE_USE_TEXTURE_ALPHA2 = 19,
    IMAGE_USE_MAX = 20,
};
// The use a material or dialog keyword names ("TEXTURE_ALPHA", ...), compared
// without regard to case; -1 for a word that names none.
int32_t FindImageUse(const char* keyword);

// Image flags (m_uFlags).
constexpr uint16_t IMAGE_FLAG_CUBE_FACES = 0x003F; // face selection from the material reader
constexpr uint16_t IMAGE_FLAG_MIPMAP = 0x0040;
constexpr uint16_t IMAGE_FLAG_TARGET = 0x0080;
constexpr uint16_t IMAGE_FLAG_FLIPBOOK = 0x0100;
constexpr uint16_t IMAGE_FLAG_FRAME = 0x0200;
constexpr uint16_t IMAGE_FLAG_KEEP_FORMAT = 0x0400;

// "IMAG": the object-store record type of images.
constexpr uint32_t BImageSignature = 0x494D4147u;

// The parameter block an IMAG record is loaded with: use, format, flags, stage.
struct BImageParams
{
    int32_t use;
    int32_t format;
    uint32_t flags;
    uint32_t stage;
};

// The header of an IMAG record body (big-endian in the record).
struct BImageRecordHeader
{
    uint32_t width;
    uint32_t height;
    uint32_t bits;
    uint32_t paletteCnt;
};

// Largest side of an image read from a record or file. Textures of the devices
// we drive stop well below it; the bound keeps a damaged header from asking for
// gigabytes.
constexpr int32_t IMAGE_SIDE_MAX = 4096;

// The engine's image: pixels in one format, made for one use and one texture
// stage, optionally with mip levels, cube faces or a flip-book chain. The
// device engines derive the class that holds the pixels; everything that only
// needs Lock and Unlock (reading pixels, the record codec, the pixel
// translation, the flip-book walk, the file readers) lives here.
class BImage
{
public:
    BImage();
    BImage(const char* name, int32_t use, int32_t format, uint32_t flags, uint32_t stage);
    BImage(int32_t width, int32_t height, int32_t use, int32_t format, uint32_t flags, uint32_t stage);
    BImage(const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height, int32_t sourcePitch,
        int32_t use, int32_t format, uint32_t flags, uint32_t stage);

    BImage(const BImage&) = delete;
    BImage& operator=(const BImage&) = delete;

    // Slots 0 to 10 of every image.
    virtual ~BImage(); // 0
    virtual void GetPixel(int32_t x, int32_t y, UColor* out); // 1
    virtual void SaveBMP(const char* name); // 2
    virtual uint32_t PackColor(const UColor* color); // 3
    virtual uint8_t* Lock(); // 4
    virtual void Unlock(); // 5
    virtual bool Restore(); // 6
    virtual void Reload(const PPath& folder); // 7
    virtual void CopyFrom(BImage* frame); // 8
    virtual void Reserved9(uint32_t value); // 9
    virtual void SetPixels(const uint8_t* source, int32_t sourceDepth, int32_t width, int32_t height,
        int32_t sourcePitch); // 10
    // Slots 11 to 13, which the device images share.
    virtual bool IsLocked(); // 11
    // Reads the body of an IMAG record of size bytes from the file's position
    // into a new surface; the bytes consumed, or -1 when the record is broken
    // (refused with a log line, nothing written past a buffer).
    virtual int LoadRecord(const char* name, PFile* file, const BImageParams* params, uint32_t size); // 12
    // Writes the body of an IMAG record; the bytes written.
    virtual int StoreRecord(PFile* file); // 13

    // The storage a device gives an image. MakeSurface: a plain surface of
    // m_nWidth x m_nHeight for the use; MakeTexture: a texture with the use,
    // format (0 or -1: chosen for the use), flags and stage. Both false when the
    // device cannot make it (a format it does not offer); the image then has no
    // surface. The base has no storage.
    virtual bool MakeSurface(int32_t use, int32_t format);
    virtual bool MakeTexture(int32_t use, int32_t format, uint32_t flags, uint32_t stage);
    virtual bool HasSurface() const;
    // Shrinks a texture larger than the device allows; rebuilds the mip levels
    // below the top one.
    virtual void FitTextureSize();
    virtual void GenerateMipmaps();

    int GetBitDepth() const;
    bool HasAlpha() const;
    bool IsBumpFormat() const;
    bool IsMipmapped() const { return (m_uFlags & IMAGE_FLAG_MIPMAP) != 0; }
    uint16_t GetStage() const { return m_nStage; }
    const char* GetName() const { return m_sName; }
    void SetName(const char* name);

    bool LoadSibling(const PPath* folder, const char* name, int index);
    BImage* NextFrame();
    BImage* PrevFrame();

    // One coded row of an IMAG record: writes and returns 2 + the bytes after
    // the row code; 0 for a bit depth other than 8, 16, 24 or 32.
    static int EncodeRow(PFile* file, const uint8_t* row, int width, int bits);
    // The same into memory; out needs EncodedRowMax(width, bits) bytes.
    static int EncodeRowData(const uint8_t* row, int width, int bits, uint8_t* out);
    static size_t EncodedRowMax(int width, int bits);
    // Reads one coded row into width pixels (24-bit rows as three bytes each).
    // At most bytesLeft bytes are read. The bytes consumed; 0 for an unknown bit
    // depth; -1 for a broken row (a code or run beyond the row or the data).
    static int DecodeRow(PFile* file, uint8_t* row, int width, int bits, uint32_t bytesLeft);
    static int DecodeRowData(const uint8_t* data, size_t size, uint8_t* row, int width, int bits);
    // A whole record body in memory: header, palette, rows. The bytes consumed,
    // or -1 with a reason; pixels gets height rows of width x bits / 8 bytes.
    // rowDone, when given, is called after every row (a long load keeps a
    // network session alive through it).
    static int DecodeRecord(const uint8_t* data, size_t size, BImageRecordHeader* header,
        std::vector<uint8_t>* pixels, const char** error, void (*rowDone)() = nullptr);

    // Object-store procedures of the IMAG type that need no device.
    static void DeleteProc(uint32_t sig, void* object);
    static void StorageProc(uint32_t sig, void* object, PFile* file, UObjStoreRecordDesc* desc);
    // The common part of the device instantiate procedures: checks signature
    // and parameters, loads the record into image and returns it; a broken
    // record deletes image and returns null.
    static BImage* InstantiateRecord(
        uint32_t sig, PFile* file, UObjStoreRecordDesc* desc, void* param, BImage* image);

    // Pixel translation of a source buffer into this image's pixels (the
    // source has the image's size; flip reads the last source row first).
    void XlateFrom8(const uint8_t* source, int32_t pitch, const uint8_t* palette, int32_t use, int32_t format,
        uint32_t flags, uint32_t stage, bool flip);
    void XlateFrom24(const uint8_t* source, int32_t pitch, int32_t use, int32_t format, uint32_t flags,
        uint32_t stage, bool flip);
    void XlateFrom32(const uint8_t* source, int32_t pitch, int32_t use, int32_t format, uint32_t flags,
        uint32_t stage, bool flip);
    // The side of the mip level below one of this side.
    static int32_t MipSide(int32_t side);
    // Mip reductions of one level into the next (2 x 2 blocks of the level
    // above, clamped at its edges; the next level is MipSide of each side).
    static void ReduceNormalMap(const uint8_t* source, int32_t sourcePitch, int32_t sourceWidth,
        int32_t sourceHeight, uint8_t* dest, int32_t destPitch);
    static void ReduceBumpMap(const uint8_t* source, int32_t sourcePitch, int32_t sourceWidth,
        int32_t sourceHeight, uint8_t* dest, int32_t destPitch);
    // The format a texture of a use gets from a device offering the formats of
    // formatMask (bit per code) on a display of that format and depth; -1 when
    // the device has none that fits (the bump and normal formats).
    static int32_t ChooseFormat(
        int32_t use, uint32_t formatMask, int32_t displayFormat, int32_t displayDepth);
    // The pixel value of a colour in a format; any other format is fatal.
    static uint32_t PackFormatColor(int32_t format, const UColor& color);

    // File readers. With reload the image keeps its surface; otherwise the
    // surface is made for the use. A file that is missing leaves the image
    // without a surface; a damaged one is logged and leaves it so too.
    bool ReadTGA(const PPath* folder, const char* name, int32_t use, int32_t format, uint32_t flags,
        uint32_t stage, bool reload);
    bool ReadBMP(const PPath* folder, const char* name, int32_t use, int32_t format, uint32_t flags,
        uint32_t stage, bool reload);

    // Process-wide translation settings the material reader changes: the grey
    // ramp colour (opaque white), the normal-map slope scale (1.0) and axis (1).
    static uint32_t c_uRampColor;
    static float c_fNormalScale;
    static int32_t c_nNormalAxis;
    static void ResetTranslation();

    uint8_t* m_pPixels = nullptr;
    int32_t m_eUse = 0;
    int32_t m_eFmt = -1;
    char m_sName[32] = { 0 };
    int16_t m_nWidth = 0;
    int16_t m_nHeight = 0;
    int16_t m_nPitch = 0;
    uint16_t m_uFlags = 0;
    uint16_t m_nStage = 0;
    uint16_t m_nLevel = 0;
    BImage* m_pFrames = nullptr;
    BImage* m_pCurFrame = nullptr;

protected:
    // Makes the storage for pixels read from a record or file.
    bool MakeStorage(int32_t use, int32_t format, uint32_t flags, uint32_t stage);
    // Translates decoded rows of the given depth (8, 24 or 32 bits).
    bool Translate(const uint8_t* source, int32_t pitch, int bits, const uint8_t* palette, int32_t use,
        int32_t format, uint32_t flags, uint32_t stage, bool flip);
    // Takes the rows an image file gave: a reload needs the surface it has and
    // the same size, a first read makes the storage; then the translation and,
    // for textures, the fitted size and the mip levels.
    bool TakeFilePixels(const uint8_t* bits, int32_t rowBytes, int depth, const uint8_t* palette,
        int32_t width, int32_t height, int32_t use, int32_t format, uint32_t flags, uint32_t stage,
        bool reload, bool flip);
};
