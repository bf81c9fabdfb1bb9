#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/BNullEngine.h"
#include "render/BNullVertexList.h"
#include "support/ExpectFatal.h"
#include "support/RenderTestSupport.h"
#include "support/ScratchFolder.h"

namespace {

// A sheet of cells 3 wide and 4 high, two cells to a column, 16 x 16 pixels,
// top-down. Everything is the marker colour (the first pixel) except the glyph
// runs on the lines above the cells:
//   A (column 0, row 0): lead 0, width 2
//   B (column 0, row 1): lead 1, width 2
//   C (column 1, row 0): a line of markers only: not in the font
//   D (column 1, row 1): lead 0, width 3
std::vector<uint8_t> Sheet()
{
    auto white = [](int x, int y) {
        return (y == 0 && (x == 1 || x == 2)) || (y == 5 && (x == 2 || x == 3))
            || (y == 5 && x >= 5 && x <= 7);
    };
    return kvtest::Targa(16, 16, 32, true, [&](int x, int y, int b) {
        if (white(x, y))
            return 255;
        return b == 1 ? 0 : 255; // magenta
    });
}

std::string Fdf(const std::string& extra)
{
    return "[FONT]\r\nBitmap=TinySheet\r\nFirst=65\r\nLast=68\r\nWidth=3\r\nHeight=4\r\nRows=2\r\n"
           "Separation=1\r\nSpace=5\r\nLeading=3\r\n"
        + extra;
}

class Fonts : public ::testing::Test
{
protected:
    Fonts()
        : m_engine(*new BNullEngine(640, 480, 32, false, port::NullRenderDefaultCaps()))
    {
        g_pEngine = &m_engine;
        m_engine.m_Fonts = m_folder.Path();
        m_folder.Write("TinySheet.tga", Sheet());
        m_folder.Write("Tiny.fdf", Fdf(""));
    }
    ~Fonts() override
    {
        delete &m_engine;
        g_pEngine = nullptr;
    }

    port::NullRender& Device() { return *m_engine.m_pDevice; }

    kvtest::RenderScope m_render;
    kvtest::ScratchFolder m_folder;
    BNullEngine& m_engine;
};

} // namespace

TEST_F(Fonts, AFontLoadsOnceAndMeasuresFromItsSheet)
{
    const int32_t font = m_engine.LoadFont("Tiny");
    ASSERT_EQ(font, 0);
    // The same name again: the same slot, the file is not read again.
    m_folder.Write("Tiny.fdf", "");
    EXPECT_EQ(m_engine.LoadFont("Tiny"), font);
    EXPECT_FALSE(m_engine.IsFontContinued(font));
    EXPECT_EQ(m_engine.GetFontHeight(font), 4);
    EXPECT_EQ(m_engine.GetFontLeading(font), 3);

    const BD3DFont& f = m_engine.m_FontTable.m_aFonts[font];
    EXPECT_EQ(f.lead[int('A')], 0);
    EXPECT_EQ(f.glyphWidth[int('A')], 2);
    EXPECT_EQ(f.lead[int('B')], 1);
    EXPECT_EQ(f.glyphWidth[int('B')], 2);
    EXPECT_EQ(f.lead[int('C')], 3);
    EXPECT_EQ(f.glyphWidth[int('C')], 0);
    EXPECT_EQ(f.glyphWidth[int('D')], 3);
    EXPECT_FLOAT_EQ(f.du, 3.0f / 16.0f);
    EXPECT_FLOAT_EQ(f.columnU[1], 5.0f / 16.0f);
    EXPECT_FLOAT_EQ(f.rowV[1], 6.0f / 16.0f);

    struct Case
    {
        const char* text;
        int32_t width;
    };
    // Glyph plus separation each; a blank adds the space; a character not in
    // the font only the separation.
    const Case widths[] = { { "AB D", 3 + 3 + 5 + 4 }, { "C", 1 }, { "", 0 }, { "a", 1 } };
    for (const Case& c : widths)
        EXPECT_EQ(m_engine.GetTextWidth(c.text, font), c.width) << c.text;
    EXPECT_EQ(m_engine.GetTextWidth("AB", 10), 0);
    EXPECT_EQ(m_engine.GetTextWidth("AB", 3), 0); // a free slot
    EXPECT_EQ(m_engine.GetFontHeight(-1), 0);
    EXPECT_EQ(m_engine.GetFontLeading(3), 0);
}

// Negative spacing of a damaged font pulls the pen back; a measured text
// still never comes out narrower than nothing.
TEST_F(Fonts, NegativeSpacingNeverMeasuresBelowNothing)
{
    m_folder.Write("Tight.fdf",
        "[FONT]\r\nBitmap=TinySheet\r\nFirst=65\r\nLast=68\r\nWidth=3\r\nHeight=4\r\nRows=2\r\n"
        "Separation=-4\r\nSpace=-6\r\n");
    const int32_t font = m_engine.LoadFont("Tight");
    ASSERT_EQ(font, 0);
    struct Case
    {
        const char* text;
        int32_t width;
    };
    const Case widths[] = { { "D", 0 }, { "AB", 0 }, { "A B", 0 }, { "DDDD", 0 }, { "", 0 } };
    for (const Case& c : widths)
        EXPECT_EQ(m_engine.GetTextWidth(c.text, font), c.width) << c.text;
}

TEST_F(Fonts, LinesWrapAtBlanksAndAGlyphTooWideNeverFits)
{
    const int32_t font = m_engine.LoadFont("Tiny");
    ASSERT_EQ(font, 0);
    struct Case
    {
        const char* text;
        int32_t width;
        int32_t lines;
    };
    const Case cases[] = {
        { "AB DA", 100, 1 }, { "AB DA", 8, 2 }, // "DA" moves down whole
        { "ABAB", 7, 2 }, // no blank: the character that overflows starts the line
        { "A\nB", 100, 2 }, { "", 100, 0 }, { "D", 2, -1 }, // a glyph wider than the line
    };
    for (const Case& c : cases)
        EXPECT_EQ(m_engine.CountTextLines(c.text, font, c.width), c.lines) << c.text << " " << c.width;
    EXPECT_EQ(m_engine.CountTextLines("A", 10, 100), -1);
}

TEST_F(Fonts, GlyphQuadsSitAtThePenLessTheLead)
{
    const int32_t font = m_engine.LoadFont("Tiny");
    ASSERT_EQ(font, 0);
    BVertexList* list = m_engine.CreateVertexList(VERTEX_COLOR, 1, 64);
    uint16_t indices[64];
    int32_t vertices = -1, count = -1;
    const UColor red(0xFFFF0000u);
    m_engine.BuildTextVertices("A B", list, &vertices, indices, &count, UPoint { 10, 20 }, red, font);
    ASSERT_EQ(vertices, 8);
    ASSERT_EQ(count, 12);
    const uint16_t expected[12] = { 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 };
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(indices[i], expected[i]);
    list->Lock();
    RVector3 p;
    uint32_t c;
    float u, v;
    list->GetVertex(0, &p, &c, &u, &v); // A, top left
    EXPECT_EQ(p, RVector3(9.5f, 19.5f, 0));
    EXPECT_EQ(c, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(u, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(v, 1.0f / 16.0f);
    list->GetVertex(2, &p, &c, &u, &v); // A, bottom right: one cell on
    EXPECT_EQ(p, RVector3(12.5f, 23.5f, 0));
    EXPECT_FLOAT_EQ(u, 4.0f / 16.0f);
    // B after A (2 + 1) and the blank (5), moved left by its lead of 1.
    list->GetVertex(4, &p, &c, &u, &v);
    EXPECT_EQ(p, RVector3(16.5f, 19.5f, 0));
    EXPECT_FLOAT_EQ(v, 6.0f / 16.0f);
    list->Unlock();

    m_engine.BeginFrame(nullptr);
    m_engine.Begin2D();
    m_engine.DrawTextVertices(list, vertices, indices, count, font);
    const port::NullRenderCall* draw = Device().FindLast("DrawText");
    ASSERT_NE(draw, nullptr);
    EXPECT_EQ(draw->i[0], 8);
    EXPECT_EQ(draw->i[1], 12);
    EXPECT_EQ(m_engine.m_aStages[0].GetImage(), m_engine.m_FontTable.m_aFonts[font].spSurface.Get());
    EXPECT_TRUE(m_engine.m_aStages[0].m_uFlags & STAGE_CLAMP_U);
    EXPECT_TRUE(m_engine.m_aStages[0].m_uFlags & STAGE_CLAMP_V);
    // Drawn at once: tabs advance like blanks; control characters are skipped.
    m_engine.DrawText("A\tB\x01", UPoint { 0, 0 }, red, font);
    EXPECT_EQ(Device().FindLast("DrawText")->i[0], 8);
    EXPECT_EQ(m_engine.m_aFrameStats[FRAME_STAT_TRIANGLES], 4 + 4);
    m_engine.EndFrame();
    delete list;
}

// Sheets 1, 2 and 3 chain; the metrics of all of them are in the first
// record; only the engine's own text drawing takes several sheets.
TEST_F(Fonts, AFontOfSeveralSheetsChainsThemAndMeasuresThroughTheFirst)
{
    m_folder.Write("Wide.fdf",
        Fdf("Bitmap2=TinySheet\r\nFirst2=69\r\nLast2=72\r\nBitmap3=TinySheet\r\nFirst3=73\r\nLast3=76\r\n"
            "Bitmap5=TinySheet\r\n"));
    const int32_t font = m_engine.LoadFont("Wide");
    ASSERT_EQ(font, 0);
    EXPECT_TRUE(m_engine.IsFontContinued(font));
    const BD3DFont& f = m_engine.m_FontTable.m_aFonts[font];
    int sheets = 0;
    for (const BD3DFont* r = &f; r; r = r->pContinuation)
        ++sheets;
    EXPECT_EQ(sheets, 3); // no Bitmap4: the chain ends there
    // 'L' sits in the third sheet's fourth cell, like 'D' in the first.
    EXPECT_EQ(m_engine.GetTextWidth("L", font), 3 + 1);
    EXPECT_EQ(m_engine.GetTextWidth("E", font), 2 + 1);

    m_engine.BeginFrame(nullptr);
    Device().ClearCalls();
    m_engine.DrawText("AEI", UPoint { 0, 0 }, UColor(0xFFFFFFFFu), font);
    EXPECT_EQ(Device().CountCalls("DrawText"), 3); // one quad from each sheet
    m_engine.EndFrame();

    BVertexList* list = m_engine.CreateVertexList(VERTEX_COLOR, 1, 16);
    uint16_t indices[16];
    int32_t vertices = 0, count = 0;
    EXPECT_FATAL(m_engine.BuildTextVertices(
                     "A", list, &vertices, indices, &count, UPoint { 0, 0 }, UColor(0xFFFFFFFFu), font),
        "pFont->pContinuation != 0");
    delete list;
}

TEST_F(Fonts, SlotsFillFreeAndRefuseWhatCannotLoad)
{
    kvtest::LogCapture log;
    EXPECT_EQ(m_engine.LoadFont("Nowhere"), -1);
    const int32_t saved = g_nStdFont;
    g_nStdFont = 7;
    m_folder.Write("Blank.fdf", "[FONT]\r\nWidth=3\r\n");
    EXPECT_EQ(m_engine.LoadFont("Blank"), 7); // no sheet named: the standard font
    m_folder.Write("Lost.fdf", "[FONT]\r\nBitmap=NoSuchSheet\r\n");
    EXPECT_EQ(m_engine.LoadFont("Lost"), 7);
    EXPECT_NE(log.Text().find("*** Font Lost: sheet NoSuchSheet not found"), std::string::npos);
    g_nStdFont = saved;

    // Ten slots, then none.
    for (int i = 0; i < D3D_ENGINE_FONT_MAX; ++i) {
        const std::string name = "F" + std::to_string(i);
        m_folder.Write(name + ".fdf", Fdf(""));
        EXPECT_EQ(m_engine.LoadFont(name.c_str()), i);
    }
    m_folder.Write("Eleven.fdf", Fdf(""));
    EXPECT_EQ(m_engine.LoadFont("Eleven"), -1);
    m_engine.FreeFont(4);
    m_engine.FreeFont(99); // ignored
    EXPECT_EQ(m_engine.GetFontHeight(4), 0);
    EXPECT_EQ(m_engine.LoadFont("Eleven"), 4);

    BVertexList* list = m_engine.CreateVertexList(VERTEX_COLOR, 1, 16);
    uint16_t indices[16];
    int32_t vertices = 0, count = 0;
    EXPECT_FATAL(m_engine.BuildTextVertices(
                     "A", list, &vertices, indices, &count, UPoint { 0, 0 }, UColor(0xFFFFFFFFu), 10),
        "nFontID < 0 || nFontID >= D3D_ENGINE_FONT_MAX");
    m_engine.FreeFont(2);
    EXPECT_FATAL(m_engine.DrawText("A", UPoint { 0, 0 }, UColor(0xFFFFFFFFu), 2), "pFont->spSurface == 0");
    delete list;
}

// Layout keys from a damaged file never let a character index past the
// record: rows, columns and the character range are bounded.
TEST_F(Fonts, HostileLayoutKeysStayInsideTheRecord)
{
    const char* layouts[] = {
        "[FONT]\r\nBitmap=TinySheet\r\nRows=0\r\nWidth=-4\r\nHeight=0\r\n",
        "[FONT]\r\nBitmap=TinySheet\r\nRows=1\r\nFirst=-40\r\nLast=900\r\n",
        "[FONT]\r\nBitmap=TinySheet\r\nRows=500\r\nWidth=40000\r\n",
        "[FONT]\r\nBitmap=TinySheet\r\nSeparation=2147483647\r\nSpace=2147483647\r\n",
    };
    int n = 0;
    for (const char* layout : layouts) {
        const std::string name = "Odd" + std::to_string(n++);
        m_folder.Write(name + ".fdf", layout);
        const int32_t font = m_engine.LoadFont(name.c_str());
        ASSERT_GE(font, 0) << layout;
        const BD3DFont& f = m_engine.m_FontTable.m_aFonts[font];
        EXPECT_GE(f.rows, 1);
        EXPECT_LE(f.rows, FONT_SHEET_CELLS_MAX);
        EXPECT_GE(f.width, 1);
        EXPECT_GE(f.first, 0);
        EXPECT_LE(f.last, 255);
        std::string all;
        for (int c = 1; c < 256; ++c)
            all += static_cast<char>(c);
        m_engine.GetTextWidth(all.c_str(), font);
        m_engine.CountTextLines(all.c_str(), font, 1000);
        m_engine.BeginFrame(nullptr);
        m_engine.DrawText(all.c_str(), UPoint { 0, 0 }, UColor(0xFFFFFFFFu), font);
        m_engine.EndFrame();
    }
}
