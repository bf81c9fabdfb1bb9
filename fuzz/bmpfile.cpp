// The Windows bitmap reader over arbitrary bytes: header sizes, the pixel
// offset and the rows are checked against the file before anything is made.
#include <cstddef>
#include <cstdint>

#include "support/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ImageFuzz fuzz("bmpfile");
    fuzz.Run(data, size, "BMP", [](BNullImage& image, const PPath& folder, int32_t use, uint32_t flags) {
        const bool reload = (flags & 0x80000000u) != 0;
        return image.ReadBMP(&folder, "In", use, 0, flags & 0xFFFFu, 0, reload);
    });
    return 0;
}
