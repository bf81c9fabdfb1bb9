#pragma once

#include <cstdint>

// A unit normal as a 24-bit colour, as normal maps hold them: each axis from
// -1..1 to 0..255 (red x, green y, blue z), red in bits 16-23.
inline uint32_t EncodeNormalColor(float x, float y, float z)
{
    auto channel = [](float c) -> uint32_t {
        const float v = (c + 1.0f) * 127.5f;
        if (!(v > 0.0f))
            return 0;
        return v >= 255.0f ? 255u : static_cast<uint32_t>(v);
    };
    return channel(x) << 16 | channel(y) << 8 | channel(z);
}
