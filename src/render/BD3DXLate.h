#pragma once

#include <cstdint>

// The front end's translation of pixel runs into a surface's pixel format.
// A destination format number (PIXFMT_*, 1..12) picks the converter; the
// source's own format number matters only where a bump source (12) goes into
// a 32-bit colour surface. Runs are 24-bit b, g, r or 32-bit b, g, r, a.
class BD3DXLate
{
public:
    enum Converter : int32_t {
        XLATE_NONE = 0,
        XLATE_L8, // 1
        XLATE_GENERAL, // 2, 6-9, and 11 from 24 bits
        XLATE_RGB_BUMP, // 3 and 12 from 24 bits
        XLATE_RGB, // 3 from 32 bits
        XLATE_XRGB, // 4 and 5
        XLATE_XRGB_FROM_BUMP, // 4 and 5 from a bump source
        XLATE_V8U8, // 10
        XLATE_L6V5U5, // 11 from 32 bits
        XLATE_X8L8V8U8, // 12 from 32 bits
    };

    // The converter each translation uses for a destination format.
    static Converter Choose24(int32_t destFormat, int32_t sourceFormat);
    static Converter Choose32(int32_t destFormat, int32_t sourceFormat);

    // Converts count pixels of source into dest. Returns 0, or the
    // destination format when it is none of 1..12 and nothing was converted.
    static int32_t Translate24(
        const uint8_t* source, int32_t sourceFormat, uint8_t* dest, int32_t destFormat, int32_t count);
    static int32_t Translate32(
        const uint8_t* source, int32_t sourceFormat, uint8_t* dest, int32_t destFormat, int32_t count);
};
