/*
 * Builds a 256-entry colour table from the palette of a BMP file and hands its colours out. The
 * constructor fills a 3-3-2 cube first, then lays the file's colour table over it and reorders the
 * bytes to red, green, blue. Afterwards entries are written or read by index through the same byte
 * table.
 */
#include "scene/RPaletteBitmap.h"

#include "engine/PFile.h"
#include "engine/PPath.h"
#include "engine/UColor.h"

#include <cstdio>

RPaletteBitmap::RPaletteBitmap(const char* name)
{
    // Three bits red, three green, two blue, each scaled to 0..255: index 146 (binary 100 100 10)
    // gives 145, 145, 170.
    for (int i = 0; i < 256; ++i) {
        m_aEntries[i][0] = (uint8_t)(((i >> 5) & 7) * 255 / 7);
        m_aEntries[i][1] = (uint8_t)(((i >> 2) & 7) * 255 / 7);
        m_aEntries[i][2] = (uint8_t)((i & 3) * 255 / 3);
        m_aEntries[i][3] = 0;
    }
    char fileName[256];
    std::snprintf(fileName, sizeof fileName, "%s.BMP", name ? name : "");
    PFile file(g_pathCurrent, fileName);
    if (!file.Open(FILE_PERM_READ))
        return;
    uint8_t fileHeader[14];
    uint8_t info[40];
    if (file.Read(fileHeader, sizeof fileHeader) != sizeof fileHeader
        || file.Read(info, sizeof info) != sizeof info) {
        file.Close();
        return;
    }
    // The colour table goes straight into the entries; a short file leaves
    // the rest as they were.
    uint8_t table[1024];
    const uint32_t got = file.Read(table, sizeof table);
    for (uint32_t i = 0; i < got; ++i)
        m_aEntries[i / 4][i % 4] = table[i];
    file.Close();
    if (got != sizeof table)
        return;

    auto le32 = [&](int at) {
        return (uint32_t)info[at] | info[at + 1] << 8 | info[at + 2] << 16 | (uint32_t)info[at + 3] << 24;
    };
    if (le32(0) != 40)
        return;
    const uint16_t bits = (uint16_t)(info[14] | info[15] << 8);
    // Zero means the full table for the bit depth: 8 bits give 256.
    uint32_t used = le32(32);
    if (used == 0)
        used = bits <= 8 ? 1u << bits : 0u;
    if (bits > 8)
        used = 0;
    // The file's blue, green, red order becomes red, green, blue for the
    // colours the file defines; a count past the table stops at its end.
    for (uint32_t i = 0; i < used && i < 256; ++i) {
        const uint8_t b = m_aEntries[i][0];
        m_aEntries[i][0] = m_aEntries[i][2];
        m_aEntries[i][2] = b;
    }
}

// Both ends are inclusive and colours[0] belongs to first, even when first is negative: from -2 to
// 1, colours[2] lands in entry 0.
void RPaletteBitmap::SetEntries(const UColor* colours, int32_t first, int32_t last)
{
    for (int32_t i = first; i <= last; ++i) {
        if (i < 0 || i > 255)
            continue;
        const UColor& c = colours[i - first];
        m_aEntries[i][0] = c.GetRed();
        m_aEntries[i][1] = c.GetGreen();
        m_aEntries[i][2] = c.GetBlue();
    }
}

// Elements of out whose index lies outside 0..255 are left untouched.
void RPaletteBitmap::GetEntries(UColor* out, int32_t first, int32_t last) const
{
    for (int32_t i = first; i <= last; ++i)
        if (i >= 0 && i <= 255)
            GetColor(i, &out[i - first]);
}

// The mask wraps the index: 256 reads entry 0 and -1 entry 255.
void RPaletteBitmap::GetColor(int32_t index, UColor* out) const
{
    const uint8_t* e = m_aEntries[index & 255];
    out->Set(e[0], e[1], e[2], 255);
}
