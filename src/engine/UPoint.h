#pragma once

#include <cstdint>

// A pixel position on the screen (y grows downwards).
struct UPoint
{
    int32_t x;
    int32_t y;
};
