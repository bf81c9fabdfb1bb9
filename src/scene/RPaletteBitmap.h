#pragma once

#include <cstdint>

class UColor;

// The 256-entry colour table of an 8-bit bitmap file: the chart palettes turn
// the terrain classes of the map tiles into colours with it. Only the palette
// is read, never the pixels.
class RPaletteBitmap
{
public:
    // Reads "<current image folder>/<name>.BMP"; without the file the table
    // is a 3-3-2 colour cube.
    explicit RPaletteBitmap(const char* name);
    virtual ~RPaletteBitmap() = default;
    virtual void SetEntries(const UColor* colours, int32_t first, int32_t last);
    virtual void GetEntries(UColor* out, int32_t first, int32_t last) const;

    // Entry index (0..255) as an opaque colour.
    void GetColor(int32_t index, UColor* out) const;

    // Red, green, blue and a fourth byte nothing reads.
    uint8_t m_aEntries[256][4];
};
