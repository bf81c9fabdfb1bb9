// The Targa reader over arbitrary bytes: a damaged header or a short file is
// refused before the pixel buffer is made; whatever reads stays in bounds.
#include <cstddef>
#include <cstdint>

#include "support/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static ImageFuzz fuzz("tgafile");
    fuzz.Run(data, size, "TGA", [](BNullImage& image, const PPath& folder, int32_t use, uint32_t flags) {
        const bool reload = (flags & 0x80000000u) != 0;
        return image.ReadTGA(&folder, "In", use, 0, flags & 0xFFFFu, 0, reload);
    });
    return 0;
}
