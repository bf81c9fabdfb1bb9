// IMAG record bodies from object-store files that others wrote: the decoder
// checks header, palette and every row against the image and the record, and
// must refuse what is broken without touching memory outside its buffers.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/PLog.h"
#include "render/BImage.h"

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
    return 0;
}
