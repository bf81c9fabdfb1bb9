// Movie files (the intro and cut scenes) from the game's data or a
// modder's: the decoder opens the container, finds a video stream and
// decodes frames into pictures of the size it reports. Whatever the file
// holds, a movie that opens has a size within the frame buffers, decodes a
// few frames into them and rewinds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "port/MovieDecoder.h"
#include "support/FuzzBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder("moviefile");
    const std::filesystem::path file = folder.folder / "Fuzz.mpg";
    FuzzWriteFile(file, data, size);
    std::unique_ptr<port::MovieDecoder> movie = port::MovieDecoder::Open(file.c_str());
    if (!movie)
        return 0;
    const int32_t width = movie->GetWidth(), height = movie->GetHeight();
    FuzzCheck(width > 0 && height > 0 && width <= 4096 && height <= 4096);
    std::vector<uint8_t> frame((size_t)width * (size_t)height * 4);
    for (int i = 0; i < 3 && movie->NextFrame(frame.data()); ++i)
        FuzzCheck(movie->GetWidth() == width && movie->GetHeight() == height);
    movie->Rewind();
    movie->NextFrame(frame.data());
    return 0;
}
