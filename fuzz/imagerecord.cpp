// IMAG record bodies from object-store files that others wrote: the decoder
// checks header, palette and every row against the image and the record, and
// must refuse what is broken without touching memory outside its buffers.
// The same body is then read as the one record of an object-store file, as
// textures and interface images are loaded: a record that does not decode
// reads as missing, one that does makes an image of its size.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/PLog.h"
#include "engine/UObjectStore.h"
#include "render/BImage.h"
#include "render/BNullImage.h"
#include "support/FuzzBlock.h"
#include "support/FuzzScene.h"

namespace {

void PutLE32(std::vector<uint8_t>& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// An object-store file of one IMAG record "Img" with the body given.
std::vector<uint8_t> StoreFile(const uint8_t* body, size_t size)
{
    std::vector<uint8_t> file(OBJ_STORE_HEADER_SIZE + size + OBJ_STORE_DESC_SIZE, 0);
    PutLE32(file, 0, OBJ_STORE_SIGNATURE);
    PutLE32(file, 4, 1);
    PutLE32(file, 8, static_cast<uint32_t>(OBJ_STORE_HEADER_SIZE + size));
    if (size)
        std::memcpy(file.data() + OBJ_STORE_HEADER_SIZE, body, size);
    const size_t desc = OBJ_STORE_HEADER_SIZE + size;
    PutLE32(file, desc, BImageSignature);
    std::memcpy(file.data() + desc + 4, "Img", 3);
    PutLE32(file, desc + 4 + OBJ_STORE_NAME_SIZE, static_cast<uint32_t>(size));
    PutLE32(file, desc + 8 + OBJ_STORE_NAME_SIZE, OBJ_STORE_HEADER_SIZE);
    return file;
}

void LoadFromFile(const uint8_t* data, size_t size)
{
    static FuzzFolder folder("imagerecord");
    static FuzzScene* scene = [] {
        FuzzScene* s = new FuzzScene(folder);
        if (!s->store.IsTypeRegistered(BImageSignature)) {
            s->store.RegisterInstProc(BImageSignature, BNullImage::InstProc);
            s->store.RegisterStorageProc(BImageSignature, BImage::StorageProc);
            s->store.RegisterDeleteProc(BImageSignature, BImage::DeleteProc);
        }
        return s;
    }();
    const std::vector<uint8_t> file = StoreFile(data, size);
    FuzzWriteFile(folder.folder / "Fuzz.ORF", file.data(), file.size());
    char key[OBJ_STORE_NAME_SIZE];
    FuzzCheck(scene->store.OpenSource(folder.path, "Fuzz.ORF", key, nullptr, true));
    // The last byte picks how the picture is used.
    const uint8_t pick = size > 0 ? data[size - 1] : 0;
    BImageParams params = { (pick & 1) ? IMAGE_USE_TEXTURE_MAP : IMAGE_USE_OFFSCREEN, 0,
        (pick & 2) ? IMAGE_FLAG_MIPMAP : 0u, 0 };
    BImage* image = static_cast<BImage*>(scene->store.LoadObject(BImageSignature, "Img", &params));
    if (image) {
        FuzzCheck(image->m_nWidth > 0 && image->m_nHeight > 0);
        g_pObjectRegistry->RemoveObject(nullptr, image, BImageSignature);
        delete image;
    }
    scene->store.Close(key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    g_bLogEnabled = false;
    BImageRecordHeader header;
    std::vector<uint8_t> pixels;
    const char* error = nullptr;
    const int n = BImage::DecodeRecord(data, size, &header, &pixels, &error);
    if (n >= 0) {
        // A record that decodes fills exactly its rows and no more than it has.
        const size_t rowBytes = static_cast<size_t>(header.width) * (header.bits / 8);
        if (pixels.size() != rowBytes * header.height || static_cast<size_t>(n) > size)
            __builtin_trap();
        // Encoding the decoded rows and decoding again gives the same pixels.
        if (header.bits != 24) {
            std::vector<uint8_t> coded(BImage::EncodedRowMax(static_cast<int>(header.width), header.bits));
            std::vector<uint8_t> again(rowBytes);
            for (uint32_t y = 0; y < header.height; ++y) {
                const uint8_t* row = pixels.data() + y * rowBytes;
                const int len
                    = BImage::EncodeRowData(row, static_cast<int>(header.width), header.bits, coded.data());
                if (BImage::DecodeRowData(coded.data(), static_cast<size_t>(len), again.data(),
                        static_cast<int>(header.width), header.bits)
                    != len)
                    __builtin_trap();
                for (size_t i = 0; i < rowBytes; ++i)
                    if (again[i] != row[i])
                        __builtin_trap();
            }
        }
    }
    LoadFromFile(data, size);
    return 0;
}
