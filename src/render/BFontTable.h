#pragma once

#include <cstdint>

#include "engine/TPtrMgr.h"
#include "engine/UColor.h"
#include "engine/UPoint.h"
#include "render/BImage.h"

class BEngine;
class BVertexList;
class PPath;
class UProfile;

// Fonts an engine holds at a time; a font is named by its slot.
constexpr int32_t D3D_ENGINE_FONT_MAX = 10;
// Columns and rows of cells a sheet can describe.
constexpr int32_t FONT_SHEET_CELLS_MAX = 32;

// The standard font's id: the application loads "StdFont" when the display
// starts and keeps its id here. A font file without a loadable sheet gives it.
extern int32_t g_nStdFont;

// One sheet of a bitmap font: a grid of character cells separated by one-pixel
// lines, the glyph metrics read from the line above each cell. A font of
// several sheets chains them; the first record carries the metrics of all.
struct BD3DFont
{
    BD3DFont() = default;
    ~BD3DFont() { delete pContinuation; }
    BD3DFont(const BD3DFont&) = delete;
    BD3DFont& operator=(const BD3DFont&) = delete;

    char name[32] = { 0 };
    bool bTexture = false;
    TPtr<BImage> spSurface;
    int32_t width = 14;
    int32_t height = 16;
    int32_t space = 14;
    int32_t separation = 0;
    int32_t leading = 2;
    int32_t first = 32;
    int32_t last = 255;
    int32_t rows = 15;
    float columnU[FONT_SHEET_CELLS_MAX] = {};
    float rowV[FONT_SHEET_CELLS_MAX] = {};
    float du = 0.0f;
    float dv = 0.0f;
    int32_t lead[256] = {};
    int32_t glyphWidth[256] = {};
    BD3DFont* pContinuation = nullptr;
};

// The font slots of an engine and what can be done with them without a
// device: loading the font files and their sheets, measuring text and
// building the glyph quads. The engine draws the quads.
class BFontTable
{
public:
    BFontTable() = default;
    BFontTable(const BFontTable&) = delete;
    BFontTable& operator=(const BFontTable&) = delete;

    // Loads name + ".FDF" from the folder through the engine's image loader:
    // the slot, the slot already holding that name, -1 without a free slot
    // or file, g_nStdFont when no sheet loads.
    int32_t LoadFont(BEngine* engine, const PPath& folder, const char* name);
    void FreeFont(int32_t font);
    // Lets go of every sheet image (the engine does so before it goes).
    void FreeAll();
    bool IsFontContinued(int32_t font) const;
    int32_t CountTextLines(const char* text, int32_t font, int32_t width) const;
    int32_t GetTextWidth(const char* text, int32_t font) const;
    int32_t GetFontLeading(int32_t font) const;
    int32_t GetFontHeight(int32_t font) const;

    // The first record of a loaded font; fatal for an id outside the table,
    // a free slot or a sheet that is not loaded.
    const BD3DFont& CheckedFont(int32_t font) const;
    // Appends the quads of the characters of one sheet to a locked list and
    // their indices (6 per quad) to indices; the pen starts at the point.
    // Blanks (and tabs when tabs is set) advance by the space. At most
    // maxQuads quads are added. Returns the quads added.
    int32_t BuildSheetQuads(const char* text, const BD3DFont& first, const BD3DFont& sheet, BVertexList* list,
        uint16_t* indices, const UPoint& point, UColor color, bool tabs, int32_t maxQuads) const;

    BD3DFont m_aFonts[D3D_ENGINE_FONT_MAX];

private:
    bool LoadSheet(BEngine* engine, const PPath& folder, BD3DFont& record, const char* bitmap,
        UProfile& profile, int32_t first, int32_t last);
    void MeasureGlyphs(BD3DFont& record);
};
