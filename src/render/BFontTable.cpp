// Bitmap fonts: a font file names one or more sheet images of character
// cells; the glyph metrics come from the sheets' pixels. Font files and sheets
// come with the data, so every count read from them is bounded by the record
// it indexes and a missing sheet is logged, not fatal.
#include "render/BFontTable.h"

#include <cstdio>
#include <cstring>

#include "engine/PLog.h"
#include "engine/PPath.h"
#include "engine/UFileProfile.h"
#include "render/BEngine.h"
#include "render/BVertexList.h"

// -1 stands for no font. LoadFont hands this value out when a font file opens but its first sheet
// does not load.
int32_t g_nStdFont = -1;

namespace {

// Steps after which a line count gives up (a glyph wider than the line would
// never fit).
constexpr int32_t LINE_COUNT_STEPS = 32768;
// Characters a width measure looks at.
constexpr int32_t TEXT_WIDTH_CHARS = 32767;

int32_t Clamp(int32_t v, int32_t lo, int32_t hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

int32_t ReadInt(UProfile& profile, const char* key, int32_t def)
{
    // The default is set beforehand as well as passed on, so the result is defined even if GetInt
    // leaves the value alone.
    int value = def;
    profile.GetInt("FONT", key, &value, def);
    return value;
}

// The pixels of a locked sheet, compared whole at any depth.
struct SheetPixels
{
    // The first pixel of the sheet doubles as the marker colour that Is compares every other pixel
    // with.
    const uint8_t* pixels;
    int32_t pitch;
    int32_t width;
    int32_t height;
    int32_t bytes;

    // 1 for the marker colour, 0 for another colour, -1 outside the sheet.
    int Is(int32_t x, int32_t y) const
    {
        // Neither scan of MeasureGlyphs accepts -1, so both end at the sheet's right edge without
        // a bounds check of their own.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return -1;
        return std::memcmp(pixels + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * bytes,
                   pixels, static_cast<size_t>(bytes))
                == 0
            ? 1
            : 0;
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Loading

int32_t BFontTable::LoadFont(BEngine* engine, const PPath& folder, const char* name)
{
    if (!engine || !name || !*name)
        return -1;
    // A font already loaded gives back its slot without counting users, so a single FreeFont ends
    // it for everyone who loaded it.
    for (int32_t i = 0; i < D3D_ENGINE_FONT_MAX; ++i)
        if (m_aFonts[i].spSurface && std::strcmp(m_aFonts[i].name, name) == 0)
            return i;

    char fileName[FULL_PATH_LENGTH];
    std::snprintf(fileName, sizeof fileName, "%s.FDF", name);
    UFileProfile profile(folder, fileName);
    if (!profile.Open())
        return -1;
    // A slot counts as free when it has no surface; its name and metrics may still be those of an
    // earlier font.
    int32_t slot = -1;
    for (int32_t i = 0; i < D3D_ENGINE_FONT_MAX && slot == -1; ++i)
        if (!m_aFonts[i].spSurface)
            slot = i;
    if (slot == -1) {
        profile.Close();
        return -1;
    }
    BD3DFont& font = m_aFonts[slot];
    delete font.pContinuation;
    font.pContinuation = nullptr;

    char bitmapKey[24] = "Bitmap", firstKey[24] = "First", lastKey[24] = "Last";
    char bitmap[32];
    profile.GetString("FONT", bitmapKey, bitmap, "", sizeof bitmap);
    BD3DFont* previous = nullptr;
    // The first sheet uses the plain keys and fills the slot itself. Each later sheet uses
    // numbered keys, beginning with Bitmap2, First2 and Last2, and gets a record of its own,
    // chained behind the one before.
    for (int number = 2; bitmap[0]; ++number) {
        BD3DFont* record = previous ? new BD3DFont : &font;
        record->pContinuation = nullptr;
        std::snprintf(record->name, sizeof record->name, "%s", name);
        const int32_t first = ReadInt(profile, firstKey, 32);
        const int32_t last = ReadInt(profile, lastKey, 255);
        if (!LoadSheet(engine, folder, *record, bitmap, profile, first, last)) {
            // A missing sheet ends the font where it is.
            LogPrintf("*** Font %s: sheet %s not found\n", name, bitmap);
            // The first record is an element of m_aFonts and must not be deleted. A later one is
            // not linked into the chain yet, so deleting it leaves the sheets loaded so far
            // intact.
            if (record != &font)
                delete record;
            break;
        }
        if (previous)
            previous->pContinuation = record;
        previous = record;
        std::snprintf(bitmapKey, sizeof bitmapKey, "Bitmap%d", number);
        std::snprintf(firstKey, sizeof firstKey, "First%d", number);
        std::snprintf(lastKey, sizeof lastKey, "Last%d", number);
        profile.GetString("FONT", bitmapKey, bitmap, "", sizeof bitmap);
    }
    profile.Close();
    // LoadSheet sets the surface only on success, so an empty one means the first sheet failed.
    // The slot stays free and the caller gets the standard font, unlike a missing font file, which
    // gives -1.
    if (!font.spSurface)
        return g_nStdFont;
    // Measuring looks at the first record only: it gets every sheet's glyphs.
    for (const BD3DFont* r = font.pContinuation; r; r = r->pContinuation)
        for (int32_t c = r->first; c <= r->last; ++c) {
            // Where the ranges of two sheets overlap, the later sheet's metrics win.
            font.lead[c] = r->lead[c];
            font.glyphWidth[c] = r->glyphWidth[c];
        }
    return slot;
}

// The record is touched only once the image is known to be usable, which is what LoadFont relies
// on after a failure. Cell size, spacing and row count come from keys shared by every sheet of the
// font; just the bitmap and the character range differ.
bool BFontTable::LoadSheet(BEngine* engine, const PPath& folder, BD3DFont& record, const char* bitmap,
    UProfile& profile, int32_t first, int32_t last)
{
    bool deepAlpha = false;
    profile.GetBool("FONT", "DeepAlpha", &deepAlpha, false);
    BImage* image
        = engine->LoadImage(&folder, bitmap, deepAlpha ? TEXTURE_ALPHA : IMAGE_USE_TEXTURE_ALPHA2, 0, 0, 0);
    if (!image || image->m_nWidth <= 0 || image->m_nHeight <= 0)
        return false;
    record.spSurface = image;
    record.bTexture = true;

    // Cells of at least one pixel and a column of at most as many rows as the
    // record has room for, so that no character indexes past it; advances
    // small enough that a whole measured text cannot overflow.
    record.height = Clamp(ReadInt(profile, "Height", 16), 1, 32767);
    record.width = Clamp(ReadInt(profile, "Width", 14), 1, 32767);
    record.separation = Clamp(ReadInt(profile, "Separation", 0), -32767, 32767);
    record.leading = Clamp(ReadInt(profile, "Leading", 2), -32767, 32767);
    // With these limits 32767 blanks of 32767 pixels add up to 1,073,676,289, which still fits the
    // 32-bit sum in GetTextWidth.
    record.space = Clamp(ReadInt(profile, "Space", record.width), -32767, 32767);
    record.rows = Clamp(ReadInt(profile, "Rows", 15), 1, FONT_SHEET_CELLS_MAX);
    record.first = Clamp(first, 0, 255);
    record.last = Clamp(last, 0, 255);

    const float sheetW = static_cast<float>(image->m_nWidth), sheetH = static_cast<float>(image->m_nHeight);
    record.du = static_cast<float>(record.width) / sheetW;
    record.dv = static_cast<float>(record.height) / sheetH;
    // Characters 32 to 255 in 15 rows give 224 / 15 + 1 = 15 columns, and the last character,
    // number 223, falls in column 14. The extra one covers a partly filled last column; after an
    // exact multiple it is merely unused.
    const int32_t columns = record.last >= record.first
        ? Clamp((record.last - record.first + 1) / record.rows + 1, 1, FONT_SHEET_CELLS_MAX)
        : 1;
    // Cells start at pixel 1 and are separated by one pixel. With a width of 14 the columns begin
    // at pixels 1, 16 and 31; on a sheet 256 wide the second one has u = 16 / 256 = 0.0625.
    for (int32_t j = 0; j < columns; ++j)
        record.columnU[j] = (1.0f + static_cast<float>(j) * static_cast<float>(record.width + 1)) / sheetW;
    for (int32_t i = 0; i < record.rows; ++i)
        record.rowV[i] = (1.0f + static_cast<float>(i) * static_cast<float>(record.height + 1)) / sheetH;
    MeasureGlyphs(record);
    return true;
}

void BFontTable::MeasureGlyphs(BD3DFont& record)
{
    // Cleared before the lock is tried: if it fails, every glyph has width 0 and BuildSheetQuads
    // skips it.
    std::memset(record.lead, 0, sizeof record.lead);
    std::memset(record.glyphWidth, 0, sizeof record.glyphWidth);
    BImage* image = record.spSurface.Get();
    // Remembered so that a sheet somebody else had locked stays locked afterwards.
    const bool wasLocked = image->IsLocked();
    if (!image->Lock())
        return;
    const SheetPixels sheet
        = { image->m_pPixels, image->m_nPitch, image->m_nWidth, image->m_nHeight, image->GetBitDepth() / 8 };
    if (sheet.bytes > 0) {
        for (int32_t c = record.first; c <= record.last; ++c) {
            const int32_t k = c - record.first;
            // Characters run down the columns. With first 32, 15 rows and cells of 14 x 16, 'A'
            // (65) is number 33, so column 2, row 3; its scan starts at x = 31, y = 51, while the
            // cell itself begins at row 52.
            const int32_t column = k / record.rows, row = k % record.rows;
            if (column >= FONT_SHEET_CELLS_MAX)
                break;
            // The line above the cell, from the cell's left edge: marker pixels
            // are the lead, the pixels of other colours after them the glyph.
            int32_t x = 1 + column * (record.width + 1);
            const int32_t y = row * (record.height + 1);
            int32_t lead = 0;
            // The limit matters for an empty cell, whose line may be markers throughout; without
            // it the scan would run on into the neighbouring cells.
            while (lead < record.width && sheet.Is(x, y) == 1) {
                ++lead;
                ++x;
            }
            int32_t glyph = 0;
            // Nothing limits this run to the cell: it ends at the next marker pixel or at the
            // sheet's edge. Two markers followed by seven other pixels give lead 2 and glyph 7.
            while (sheet.Is(x, y) == 0) {
                ++glyph;
                ++x;
            }
            record.lead[c] = lead;
            record.glyphWidth[c] = glyph;
        }
    }
    if (!wasLocked)
        image->Unlock();
}

void BFontTable::FreeFont(int32_t font)
{
    if (font < 0 || font >= D3D_ENGINE_FONT_MAX)
        return;
    BD3DFont& f = m_aFonts[font];
    // Letting go of the surface is what frees the slot, since LoadFont looks for an empty one.
    f.spSurface.Release();
    f.bTexture = false;
    delete f.pContinuation;
    f.pContinuation = nullptr;
}

void BFontTable::FreeAll()
{
    for (int32_t i = 0; i < D3D_ENGINE_FONT_MAX; ++i)
        FreeFont(i);
}

// ---------------------------------------------------------------------------
// Measuring

bool BFontTable::IsFontContinued(int32_t font) const
{
    return font >= 0 && font < D3D_ENGINE_FONT_MAX && m_aFonts[font].pContinuation != nullptr;
}

int32_t BFontTable::GetTextWidth(const char* text, int32_t font) const
{
    if (!text || font < 0 || font >= D3D_ENGINE_FONT_MAX || !m_aFonts[font].spSurface)
        return 0;
    const BD3DFont& f = m_aFonts[font];
    int32_t width = 0;
    for (int32_t i = 0; i < TEXT_WIDTH_CHARS && text[i]; ++i) {
        // The cast keeps characters above 127 from becoming negative indices where char is signed.
        const uint8_t c = static_cast<uint8_t>(text[i]);
        // The separation is added after the last character too: glyphs of 7 and 6 pixels with
        // separation 1 measure 15.
        width += c == ' ' ? f.space : f.glyphWidth[c] + f.separation;
    }
    // Negative spacing of a damaged font can pull the pen back past where
    // it started; no text is narrower than nothing.
    return width < 0 ? 0 : width;
}

// Wraps the text without drawing it. The result is 0 for no text and -1 for a font number out of
// range or when the step limit is reached.
int32_t BFontTable::CountTextLines(const char* text, int32_t font, int32_t width) const
{
    if (!text || !*text)
        return 0;
    if (font < 0 || font >= D3D_ENGINE_FONT_MAX)
        return -1;
    const BD3DFont& f = m_aFonts[font];
    int32_t count = 0, pen = 0, steps = 0;
    const char* blank = nullptr;
    const char* p = text;
    while (*p) {
        if (++steps > LINE_COUNT_STEPS)
            return -1;
        const uint8_t c = static_cast<uint8_t>(*p);
        if (c == '\n') {
            ++count;
            pen = 0;
            blank = nullptr;
            ++p;
            continue;
        }
        // Control characters count as blanks here. A blank never wraps by itself, even past the
        // width; the next visible character does. Only the last blank is remembered, as that is
        // where the line breaks.
        if (c < 33) {
            pen += f.space;
            blank = p++;
            continue;
        }
        pen += f.glyphWidth[c] + f.separation;
        if (pen > width) {
            // The word moves down to a new line; without a blank on this line
            // the character itself starts the next one.
            ++count;
            pen = 0;
            // Going back measures the whole word again on the new line. With every advance 10 and
            // a width of 30, "ab cd" reaches 40 at 'c', returns to 'c' with the pen at 0 and ends
            // as two lines.
            if (blank)
                p = blank + 1;
            // Forgetting the blank keeps a word wider than the line from returning to the same
            // blank again and again.
            blank = nullptr;
            continue;
        }
        ++p;
    }
    // The last line has no break of its own, hence the one more; text ending in a newline
    // therefore counts an empty last line.
    return count + 1;
}

int32_t BFontTable::GetFontLeading(int32_t font) const
{
    if (font < 0 || font >= D3D_ENGINE_FONT_MAX || !m_aFonts[font].spSurface)
        return 0;
    return m_aFonts[font].leading;
}

int32_t BFontTable::GetFontHeight(int32_t font) const
{
    if (font < 0 || font >= D3D_ENGINE_FONT_MAX || !m_aFonts[font].spSurface)
        return 0;
    return m_aFonts[font].height;
}

// ---------------------------------------------------------------------------
// Glyph quads

const BD3DFont& BFontTable::CheckedFont(int32_t font) const
{
    // Drawing with a bad font is a fatal error, whereas the measuring methods answer with 0 or -1.
    // The range is tested first because the number indexes the array next.
    if (font < 0 || font >= D3D_ENGINE_FONT_MAX)
        FatalError(
            -1, "nFontID < 0 || nFontID >= D3D_ENGINE_FONT_MAX", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    const BD3DFont& f = m_aFonts[font];
    if (f.spSurface.Get() == 0)
        FatalError(-1, "pFont->spSurface == 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    if (!f.bTexture)
        FatalError(-1, "(!(pFont->bTexture))", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    return f;
}

// Lays out the text for one sheet and returns the quads added. Characters of other sheets get no
// quad but still move the pen, so one pass per sheet from the same point puts every glyph in its
// place. Metrics come from the first record, which holds those of all sheets, and cell positions
// from the sheet. The caller provides room for six indices per quad, up to maxQuads quads.
int32_t BFontTable::BuildSheetQuads(const char* text, const BD3DFont& first, const BD3DFont& sheet,
    BVertexList* list, uint16_t* indices, const UPoint& point, UColor color, bool tabs,
    int32_t maxQuads) const
{
    if (!text || !list)
        return 0;
    // A point of (10, 20) puts the pen at 9.5 and the top edge at 19.5; a height of 16 puts the
    // bottom edge at 35.5.
    float penX = static_cast<float>(point.x) - 0.5f;
    const float top = static_cast<float>(point.y) - 0.5f;
    const float bottom = top + static_cast<float>(sheet.height);
    const uint32_t argb = color.GetValue();
    int32_t quads = 0;
    for (const char* p = text; *p; ++p) {
        const uint8_t c = static_cast<uint8_t>(*p);
        if (c == ' ' || (tabs && c == '\t')) {
            penX += static_cast<float>(sheet.space);
            continue;
        }
        // Newlines are dropped here as well, and so are tabs unless the caller asks for them, so
        // one call always lays out a single line.
        if (c < 32)
            continue;
        const int32_t glyph = first.glyphWidth[c];
        if (glyph <= 0)
            continue;
        // Once maxQuads is reached no more quads are written, so the index array is not overrun.
        if (c >= sheet.first && c <= sheet.last && quads < maxQuads) {
            const int32_t k = c - sheet.first;
            const int32_t column = k / sheet.rows, row = k % sheet.rows;
            if (column < FONT_SHEET_CELLS_MAX) {
                // The quad covers the whole cell, so it is moved left by the lead to make the
                // glyph itself start at the pen. With the pen at 9.5, lead 2 and width 14 it spans
                // 7.5 to 21.5.
                const float left = penX - static_cast<float>(first.lead[c]);
                const float right = left + static_cast<float>(sheet.width);
                const float u0 = sheet.columnU[column], u1 = u0 + sheet.du;
                const float v0 = sheet.rowV[row], v1 = v0 + sheet.dv;
                const int n = list->AddVertex(RVector3(left, top, 0.0f), argb, u0, v0);
                list->AddVertex(RVector3(right, top, 0.0f), argb, u1, v0);
                list->AddVertex(RVector3(right, bottom, 0.0f), argb, u1, v1);
                list->AddVertex(RVector3(left, bottom, 0.0f), argb, u0, v1);
                uint16_t* q = indices + static_cast<ptrdiff_t>(quads) * 6;
                // The list may already hold vertices, so the indices count from the number
                // AddVertex returned and not from the quad count. They are 16 bits wide, which
                // limits how many vertices one list can address.
                const uint16_t base = static_cast<uint16_t>(n);
                // Corners run top left, top right, bottom right, bottom left; the two triangles
                // 0-1-2 and 0-2-3 share the diagonal.
                q[0] = base;
                q[1] = static_cast<uint16_t>(base + 1);
                q[2] = static_cast<uint16_t>(base + 2);
                q[3] = base;
                q[4] = static_cast<uint16_t>(base + 2);
                q[5] = static_cast<uint16_t>(base + 3);
                ++quads;
            }
        }
        // The advance is the measured glyph width, not the cell width: from 9.5, a glyph of 7 with
        // separation 1 moves the pen to 17.5.
        penX += static_cast<float>(glyph + sheet.separation);
    }
    return quads;
}
