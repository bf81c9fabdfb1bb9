#pragma once

#include <cstdint>

// The 16-bit packings of an 8-bit r, g, b colour, shared by the image
// translations and the device's run translations.
inline uint16_t Pack555(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

inline uint16_t Pack565(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

inline uint16_t Pack444(uint32_t r, uint32_t g, uint32_t b)
{
    return static_cast<uint16_t>(((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
}
