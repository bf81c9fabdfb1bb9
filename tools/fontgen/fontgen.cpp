// Makes the game's bitmap fonts: each font a .FDF file (section FONT) and one
// 32-bit Targa sheet of character cells 32 to 255 (Windows-1252), white
// glyphs whose alpha is FreeType's coverage. The line above every cell
// carries the glyph's metrics for the engine to read: marker pixels (the
// colour of the sheet's first pixel) for the lead, then clear pixels for the
// glyph's width.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/PPath.h"
#include "render/BImageWriters.h"

namespace {

struct FontSpec
{
    const char* name; // the font's name in the game
    const char* file; // the outline font it is made from
    int pixels; // em height in pixels
    // The character drawn for code 128 in place of the code page's (0: the
    // code page's).
    uint32_t code128 = 0;
};

const FontSpec c_aFonts[] = {
    { "StdFont", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13 },
    { "Helvetica12", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13 },
    { "Times12", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 13 },
    { "Times24Bold", "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf", 24 },
    { "Courier", "/usr/share/fonts/opentype/courier-prime/Courier Prime.otf", 14 },
    { "CIC", "/usr/share/fonts/opentype/allerta/allerta_stencil.otf", 14 },
    { "DD14b", "/usr/share/fonts/opentype/allerta/allerta_stencil.otf", 18 },
    // The chart window's depth read-out: code 128 is "deeper than the chart
    // tells", drawn as the infinity sign.
    { "ChartDepth", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 13, 0x221E },
};

constexpr int FIRST = 32;
constexpr int LAST = 255;
constexpr int ROWS = 15;
// Marker: clear magenta, so that a sampled edge never shows.
constexpr uint32_t MARKER = 0x00FF00FFu;

// The Unicode character of a Windows-1252 byte (0 where the code page has none).
uint32_t CodePoint(int c)
{
    static const uint16_t c_aHigh[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6,
        0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013,
        0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178 };
    if (c >= 0x80 && c < 0xA0)
        return c_aHigh[c - 0x80];
    return static_cast<uint32_t>(c);
}

struct Glyph
{
    int lead = 0; // pixels from the cell's left edge to the pen
    int advance = 0; // 0: not in the font
    int left = 0; // bitmap offset from the pen
    int top = 0; // bitmap rows above the baseline
    int width = 0;
    int rows = 0;
    std::vector<uint8_t> coverage;
};

bool MakeFont(FT_Library library, const FontSpec& spec, const std::string& folder)
{
    FT_Face face = nullptr;
    if (FT_New_Face(library, spec.file, 0, &face) != 0) {
        std::fprintf(stderr, "fontgen: cannot read %s\n", spec.file);
        return false;
    }
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(spec.pixels));
    const int ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    std::vector<Glyph> glyphs(LAST + 1);
    int cellW = 1, space = spec.pixels / 3;
    for (int c = FIRST; c <= LAST; ++c) {
        const uint32_t code = (c == 128 && spec.code128 != 0) ? spec.code128 : CodePoint(c);
        const FT_UInt index = code ? FT_Get_Char_Index(face, code) : 0;
        if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        Glyph& g = glyphs[static_cast<size_t>(c)];
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
        if (c == ' ') {
            space = g.advance;
            g.advance = 0; // the blank advances by Space, it has no cell
            continue;
        }
        if (g.advance <= 0)
            g.advance = 1;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(slot->bitmap.width);
        g.rows = static_cast<int>(slot->bitmap.rows);
        g.lead = std::max(0, -g.left);
        g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                g.coverage[static_cast<size_t>(y) * g.width + x]
                    = slot->bitmap.buffer[y * slot->bitmap.pitch + x];
        cellW = std::max({ cellW, g.lead + g.advance, g.lead + g.left + g.width });
    }
    const int cellH = ascent + descent;
    const int columns = (LAST - FIRST + 1) / ROWS + 1;
    const int sheetW = 1 + columns * (cellW + 1);
    const int sheetH = 1 + ROWS * (cellH + 1);
    std::vector<uint32_t> sheet(static_cast<size_t>(sheetW) * sheetH, 0);
    // Marker lines round every cell; the first pixel is a marker.
    for (int y = 0; y < sheetH; ++y)
        for (int x = 0; x < sheetW; ++x)
            if (x % (cellW + 1) == 0 || y % (cellH + 1) == 0)
                sheet[static_cast<size_t>(y) * sheetW + x] = MARKER;
    for (int c = FIRST; c <= LAST; ++c) {
        const Glyph& g = glyphs[static_cast<size_t>(c)];
        if (g.advance == 0)
            continue;
        const int k = c - FIRST;
        const int cellX = 1 + (k / ROWS) * (cellW + 1), cellY = 1 + (k % ROWS) * (cellH + 1);
        // The line above the cell: lead markers stay, the width is cleared.
        for (int x = 0; x < g.advance; ++x)
            sheet[static_cast<size_t>(cellY - 1) * sheetW + cellX + g.lead + x] = 0;
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                const int px = cellX + g.lead + g.left + x, py = cellY + ascent - g.top + y;
                if (px < cellX || px >= cellX + cellW || py < cellY || py >= cellY + cellH)
                    continue;
                const uint32_t a = g.coverage[static_cast<size_t>(y) * g.width + x];
                sheet[static_cast<size_t>(py) * sheetW + px] = a ? (a << 24) | 0xFFFFFFu : 0;
            }
    }
    FT_Done_Face(face);

    std::vector<uint8_t> bgra(sheet.size() * 4);
    for (size_t i = 0; i < sheet.size(); ++i)
        for (int b = 0; b < 4; ++b)
            bgra[i * 4 + static_cast<size_t>(b)] = static_cast<uint8_t>(sheet[i] >> (8 * b));
    const std::string base = folder + "/" + spec.name;
    PPath dir(PPath::EmptyTag {});
    dir.Set(folder.c_str(), nullptr);
    if (!WriteTGAPixels(
            dir, (std::string(spec.name) + ".TGA").c_str(), sheetW, sheetH, bgra.data(), sheetW * 4, true)) {
        std::fprintf(stderr, "fontgen: cannot write %s.TGA\n", base.c_str());
        return false;
    }
    FILE* fdf = std::fopen((base + ".FDF").c_str(), "wb");
    if (!fdf)
        return false;
    std::fprintf(fdf,
        "[FONT]\r\nDeepAlpha=1\r\nBitmap=%s\r\nFirst=%d\r\nLast=%d\r\nWidth=%d\r\nHeight=%d\r\nRows=%d\r\n"
        "Separation=0\r\nLeading=%d\r\nSpace=%d\r\n",
        spec.name, FIRST, LAST, cellW, cellH, ROWS, std::max(1, cellH / 6), space);
    std::fclose(fdf);
    std::printf("fontgen: %s %dx%d cells, sheet %dx%d\n", spec.name, cellW, cellH, sheetW, sheetH);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fontgen <fonts folder>\n");
        return 2;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "fontgen: FreeType does not start\n");
        return 1;
    }
    bool ok = true;
    for (const FontSpec& spec : c_aFonts)
        ok = MakeFont(library, spec, argv[1]) && ok;
    FT_Done_FreeType(library);
    return ok ? 0 : 1;
}
