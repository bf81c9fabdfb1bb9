#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "port/MovieDecoder.h"
#include "support/ScratchFolder.h"

namespace {

void Green(int32_t, uint8_t* bgra, int32_t width, int32_t height)
{
    for (int32_t i = 0; i < width * height; ++i) {
        bgra[4 * i] = 40;
        bgra[4 * i + 1] = 200;
        bgra[4 * i + 2] = 90;
        bgra[4 * i + 3] = 255;
    }
}

} // namespace

// The caller's buffer holds exactly the movie's width by height: the scaler
// works in blocks of pixels and wrote up to 56 bytes past the end of a
// narrow movie's frame, over whatever the heap held next.
TEST(MovieDecoder, ANarrowMovieDecodesWithinItsFrame)
{
    kvtest::ScratchFolder folder;
    const struct
    {
        int32_t width, height;
    } sizes[] = { { 2, 2 }, { 2, 16 }, { 4, 4 }, { 8, 2 }, { 6, 10 }, { 30, 4 }, { 64, 48 } };
    for (const auto& s : sizes) {
        const std::string file = folder.File("narrow.mov");
        ASSERT_TRUE(port::WriteMovie(file.c_str(), s.width, s.height, 2, 10, Green))
            << s.width << "x" << s.height;
        std::unique_ptr<port::MovieDecoder> movie = port::MovieDecoder::Open(file.c_str());
        ASSERT_TRUE(movie) << s.width << "x" << s.height;
        ASSERT_EQ(movie->GetWidth(), s.width);
        ASSERT_EQ(movie->GetHeight(), s.height);
        const size_t frame = static_cast<size_t>(s.width) * s.height * 4;
        std::vector<uint8_t> buffer(frame + 256, 0xA5);
        for (int n = 0; n < 2; ++n) {
            ASSERT_TRUE(movie->NextFrame(buffer.data())) << s.width << "x" << s.height << " frame " << n;
            size_t past = 0;
            for (size_t i = frame; i < buffer.size(); ++i)
                if (buffer[i] != 0xA5)
                    past = i - frame + 1;
            EXPECT_EQ(past, 0u) << s.width << "x" << s.height << " frame " << n;
            // The last pixel is the movie's, as far as its compression keeps it.
            EXPECT_NEAR(buffer[frame - 3], 200, 12) << s.width << "x" << s.height;
        }
    }
}
