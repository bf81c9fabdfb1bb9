/*
 * Draws text, images, dial strips, bevels, rectangles, gradients and line strips into a recording
 * scene, then compares the logged calls with rectangles, UV corners and colours worked out by
 * hand. Each test has its own scene, whose log grows until it is cleared, so a test clears it
 * before a drawing whose lines would mix with earlier ones. The figures rest on glyphs 8 pixels
 * wide and 10 high and on rectangles whose right and bottom edges are exclusive. Strips made with
 * new belong to the test, which deletes them.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/UProfile.h"
#include "render/BVertexList.h"
#include "support/UiScene.h"
#include "ui/IBevel.h"
#include "ui/IDialStrip.h"
#include "ui/IImgOvly.h"
#include "ui/IRect.h"
#include "ui/ITxtOvly.h"

namespace {

using kvtest::UiScene;

using kvtest::RectText;

// Pixels of an A8R8G8B8 image from 0xAARRGGBB values, row by row.
std::vector<uint8_t> Argb(const std::vector<uint32_t>& pixels)
{
    // Bytes go out lowest first, the order in which this format lies in memory: 0x10FFFFFF becomes
    // FF FF FF 10, with alpha last.
    std::vector<uint8_t> bytes;
    for (uint32_t p : pixels)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(p >> shift));
    return bytes;
}

class Overlays : public testing::Test
{
protected:
    UiScene m_ui;
};

} // namespace

TEST_F(Overlays, TextIsPlacedByJustificationAndRotation)
{
    // Ten characters: 80 pixels wide, 10 high, anchored at (200, 50).
    struct Case
    {
        uint32_t rotation, justify;
        const char* bounds;
        const char* drawnAt;
    };
    // A quarter turn swaps the 80 x 10 box to 10 x 80: clockwise it hangs to the left of the
    // anchor, from 190,50 to 200,130. Turned text is drawn in its own coordinates, where the world
    // transform supplies the anchor, so justification shows only as a shift along the line: -80
    // for right, -40 for centre.
    const Case cases[] = {
        { 0, 0, "200,50,280,60", "text 200,50" },
        { 0, TEXT_JUSTIFY_RIGHT, "120,50,200,60", "text 120,50" },
        { 0, TEXT_JUSTIFY_CENTER, "160,50,240,60", "text 160,50" },
        { TEXT_ROTATE_90CW, 0, "190,50,200,130", "text 0,0" },
        { TEXT_ROTATE_90CW, TEXT_JUSTIFY_RIGHT, "190,-30,200,50", "text -80,0" },
        { TEXT_ROTATE_90CW, TEXT_JUSTIFY_CENTER, "190,10,200,90", "text -40,0" },
        { TEXT_ROTATE_180, 0, "120,40,200,50", "text 0,0" },
        { TEXT_ROTATE_180, TEXT_JUSTIFY_RIGHT, "200,40,280,50", "text -80,0" },
        { TEXT_ROTATE_180, TEXT_JUSTIFY_CENTER, "160,40,240,50", "text -40,0" },
        // Turned counter-clockwise the text runs up from the anchor.
        { TEXT_ROTATE_90CCW, 0, "200,-30,210,50", "text 0,0" },
        { TEXT_ROTATE_90CCW, TEXT_JUSTIFY_RIGHT, "200,50,210,130", "text -80,0" },
        { TEXT_ROTATE_90CCW, TEXT_JUSTIFY_CENTER, "200,10,210,90", "text -40,0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bounds);
        // The last argument limits the width in pixels. At 10000 it is far above the 80 needed, so
        // the text stays whole.
        ITxtOvly text(
            UPoint { 200, 50 }, "abcdefghij", g_nDefaultFont, 3, nullptr, c.rotation, c.justify, 10000);
        EXPECT_EQ(RectText(text.Bounds()), c.bounds);
        m_ui.Log().clear();
        text.Show(true);
        text.Draw(text.Bounds());
        const auto drawn = m_ui.Lines("text");
        ASSERT_EQ(drawn.size(), 1u);
        // Only the start of the line is compared; the text and colour that follow the position
        // don't matter here.
        EXPECT_EQ(drawn[0].substr(0, std::string(c.drawnAt).size()), c.drawnAt);
        // Only turned text draws through the world transform.
        EXPECT_EQ(m_ui.Lines("world").size(), c.rotation != 0 ? 1u : 0u);
    }
}

TEST_F(Overlays, TextIsCutToItsLengthAndWidthAndFollowsItsAnchor)
{
    // At 8 pixels each, 255 characters take 2040 of the 10000 allowed, so it is the length limit
    // that cuts here. In the narrow text below the width decides: 100 / 8 leaves 12 whole
    // characters.
    ITxtOvly text(UPoint { 0, 0 }, std::string(300, 'x').c_str(), g_nDefaultFont, 3, nullptr, 0, 0, 10000);
    EXPECT_EQ(std::string(text.GetText()).size(), 255u);
    ITxtOvly narrow(UPoint { 0, 0 }, std::string(300, 'x').c_str(), g_nDefaultFont, 3, nullptr, 0, 0, 100);
    EXPECT_EQ(std::string(narrow.GetText()), std::string(12, 'x'));
    // Starts at a value no count can have, so that 3 proves the call wrote it.
    int32_t kept = -1;
    narrow.SetTextFitted("abc", &kept);
    EXPECT_EQ(kept, 3);

    // A shadow is drawn first, offset, in its own colour.
    narrow.SetShadow(UPoint { 2, 3 }, UColor(0, 0, 0, 255));
    narrow.Show(true);
    narrow.Draw(narrow.Bounds());
    EXPECT_EQ(m_ui.Lines("text"),
        (std::vector<std::string> { "text 2,3 'abc' #ff000000", "text 0,0 'abc' #ffffffff" }));

    // Resizing changes nothing; placing moves the anchor.
    narrow.Resize(500, 500);
    // Still three glyphs of 8 pixels: the size comes from the text and not from the 500 x 500
    // asked for.
    EXPECT_EQ(RectText(narrow.Bounds()), "0,0,24,10");
    narrow.SetLocation(UPoint { 7, 9 });
    EXPECT_EQ(RectText(narrow.Bounds()), "7,9,31,19");
}

TEST_F(Overlays, TheCaretFollowsClicksAndBlinks)
{
    ITxtOvly text(UPoint { 0, 0 }, "abcdef", g_nDefaultFont, 3, nullptr, 0, 0, 10000);
    const struct
    {
        // The caret stands before the character clicked: 20 / 8 rounds down to 2 and 47 / 8 to 5.
        // A click past the end gives the text's length, 6, and one left of the text gives -1.
        int32_t x, caret;
    } clicks[] = { { 20, 2 }, { 0, 0 }, { 47, 5 }, { 500, 6 }, { -1, -1 } };
    for (const auto& click : clicks) {
        text.SetCaretFromX(click.x);
        EXPECT_EQ(text.GetCaret(), click.caret) << click.x;
    }
    text.Show(true);
    // The clock is set before SetCaret so that the times below are known distances from it. After
    // 200 ms the caret is not drawn; after 400 ms it is, at 3 x 8 = 24.
    m_ui.SetTime(1000);
    text.SetCaret(3);
    m_ui.SetTime(1200);
    text.Draw(text.Bounds());
    EXPECT_EQ(m_ui.Lines("text 24,0 '|'").size(), 0u);
    m_ui.SetTime(1400);
    text.Draw(text.Bounds());
    EXPECT_EQ(m_ui.Lines("text 24,0 '|'").size(), 1u);
}

TEST_F(Overlays, PixelHitTestsReadTheImageUnderThePointOnly)
{
    // Alpha 15, alpha 16, grey (5,5,5) and (6,5,5), all opaque but the first two.
    BImage* image = kvtest::MakeImage(
        4, 1, PIXFMT_A8R8G8B8, Argb({ 0x0FFFFFFFu, 0x10FFFFFFu, 0xFF050505u, 0xFF060505u }));
    URect bounds;
    // Placed one to one, so x less 10 is the pixel that gets tested. The three overlays differ
    // only in their test: alpha, where 15 misses and 16 hits; colour, where (5,5,5) misses
    // whatever its alpha; and the bare rectangle.
    bounds.Set(10, 10, 14, 11);
    IImgOvly transparent(bounds, image, 2, true, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
    IImgOvly colour(bounds, image, 2, false, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
    colour.SetPixelHitTest(true);
    IImgOvly plain(bounds, image, 2, false, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
    const struct
    {
        int32_t x;
        bool alpha, rgb, rect;
    } cases[] = { { 10, false, true, true }, { 11, true, true, true }, { 12, true, false, true },
        { 13, true, true, true }, { 14, false, false, false }, { 9, false, false, false } };
    for (const auto& c : cases) {
        EXPECT_EQ(transparent.HitTest(UPoint { c.x, 10 }), c.alpha) << c.x;
        EXPECT_EQ(colour.HitTest(UPoint { c.x, 10 }), c.rgb) << c.x;
        EXPECT_EQ(plain.HitTest(UPoint { c.x, 10 }), c.rect) << c.x;
    }
    // Stretched over twice the image, the part beyond the image misses
    // instead of reading the image again from its start.
    URect wide;
    wide.Set(0, 0, 8, 1);
    IImgOvly stretched(wide, image, 2, true, nullptr, nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
    // The test counts pixels from the overlay's left edge without scaling. Point 1 is pixel 1,
    // with alpha 16, while point 5 lies past the four pixels; starting over would land it on pixel
    // 1 again and wrongly hit.
    EXPECT_TRUE(stretched.HitTest(UPoint { 1, 0 }));
    EXPECT_FALSE(stretched.HitTest(UPoint { 5, 0 }));
    // The same below a UV part: only that part of the image counts.
    IImgOvly part(wide, image, 2, true, nullptr, nullptr, 0.25f, 0.0f, 0.5f, 1.0f);
    // UV 0.25 to 0.5 of four pixels is pixel 1 alone. Point 0 reads it and hits. Point 1 would be
    // the opaque pixel 2, which would hit if the part's end were ignored.
    EXPECT_TRUE(part.HitTest(UPoint { 0, 0 }));
    EXPECT_FALSE(part.HitTest(UPoint { 1, 0 }));
}

TEST_F(Overlays, ImageBlendingFollowsAlphaAndFlags)
{
    BImage* image = kvtest::MakeImage(8, 8, PIXFMT_A8R8G8B8);
    // Each overlay in the loop dies at the end of its pass. This pointer holds the image in
    // between, so that it is still there for the next overlay.
    TPtr<BImage> keep;
    keep = image;
    URect bounds;
    bounds.Set(0, 0, 8, 8);
    const struct
    {
        int alpha;
        bool transparent;
        const char* blend;
    } cases[] = { { 255, false, "blend off" }, { 254, false, "blend on" }, { 255, true, "blend on" } };
    // Blending stays off only for a fully opaque colour on an overlay not marked transparent. The
    // first blend line is the one set for the drawing itself.
    for (const auto& c : cases) {
        const UColor color(255, 255, 255, c.alpha);
        IImgOvly overlay(bounds, image, 2, c.transparent, &color, nullptr, 0.0f, 0.0f, 1.0f, 1.0f);
        m_ui.Log().clear();
        overlay.Draw(bounds);
        EXPECT_EQ(m_ui.Lines("blend").at(0), c.blend);
    }
}

TEST_F(Overlays, AThreePartImageCutsItsCapsAndMiddle)
{
    // Pieces side by side in the image's top-left 32 x 32: caps of 16 pixels.
    BImage* image = kvtest::MakeImage(64, 64, PIXFMT_A8R8G8B8);
    TPtr<BImage> keep;
    keep = image;
    URect uv;
    // The two caps share the upper 16 rows, at columns 0 to 16 and 16 to 32, and the middle fills
    // the 32 columns below them. Over a 64-pixel image, 16 texels are 0.25 in UV.
    uv.Set(0, 0, 32, 32);
    const struct
    {
        int32_t length;
        std::vector<std::string> rects;
    } cases[] = {
        // Shorter than both caps: half each, the caps' UV shortened.
        { 20,
            { "rect 20,0,30,16 #ffffffff uv 0,0,0.15625,0.25",
                "rect 30,0,40,16 #ffffffff uv 0.34375,0,0.5,0.25" } },
        // The middle stretched over 68 pixels: all its 32 texels.
        { 100,
            { "rect 0,0,16,16 #ffffffff uv 0,0,0.25,0.25", "rect 84,0,100,16 #ffffffff uv 0.25,0,0.5,0.25",
                "rect 16,0,84,16 #ffffffff uv 0,0.25,0.5,0.5" } },
        // An 8-pixel middle shows its first 8 texels.
        { 40,
            { "rect 0,0,16,16 #ffffffff uv 0,0,0.25,0.25", "rect 24,0,40,16 #ffffffff uv 0.25,0,0.5,0.25",
                "rect 16,0,24,16 #ffffffff uv 0,0.25,0.125,0.5" } },
    };
    // At length 20 each cap gets 10 pixels and keeps its outer end: the left shows texels 0 to 10
    // (10 / 64 = 0.15625), the right 22 to 32 (22 / 64 = 0.34375). At 100 the gap is 100 - 32 =
    // 68, wider than the 32 texels, so they stretch. At 40 the gap is 8 and the UV stops at 8 / 64
    // = 0.125.
    for (const auto& c : cases) {
        URect bounds;
        bounds.Set(0, 0, c.length, 16);
        // Starting at 20 and not at 0 shows that the pieces are placed from the bar's own left
        // edge.
        if (c.length == 20)
            bounds.Set(20, 0, 40, 16);
        ITexImage bar(
            bounds, image, 2, uv, false, TEXIMAGE_HORIZONTAL | TEXIMAGE_SIDE_BY_SIDE, nullptr, nullptr);
        m_ui.Log().clear();
        bar.Draw(bounds);
        EXPECT_EQ(m_ui.Lines("rect"), c.rects) << c.length;
    }
}

TEST_F(Overlays, AnImageElementCopiesTheCentreOfItsImage)
{
    BImage* image = kvtest::MakeImage(256, 128, PIXFMT_A8R8G8B8);
    URect bounds;
    bounds.Set(0, 0, 256, 128);
    IImageElement element(bounds, UColor(0, 0, 0, 255), image, -127);
    // The target is smaller than the image, and the copy is not scaled: the source starts at (256
    // - 100) / 2 = 78 and (128 - 50) / 2 = 39 and is 100 x 50 as well.
    element.m_rTarget.Set(0, 0, 100, 50);
    element.Draw(bounds);
    EXPECT_EQ(m_ui.Lines("blit"), (std::vector<std::string> { "blit 0,0,100,50 from 78,39,178,89" }));
    // Without an image the element fills its part of the clip.
    IImageElement fill(bounds, UColor(1, 2, 3, 255), nullptr, -127);
    URect clip;
    clip.Set(10, 10, 20, 20);
    m_ui.Log().clear();
    fill.Draw(clip);
    // The first 27 characters end just after the colour, which leaves the UV values out of the
    // comparison.
    EXPECT_EQ(m_ui.Lines("rect").at(0).substr(0, 27), "rect 10,10,20,20 #ff010203 ");
}

namespace {

// A dial strip without a layout: the fields are set by the test.
IDialStrip* Strip(BImage* image, uint32_t flags, int32_t uvHeight, int32_t uv2Height, float value)
{
    // The empty profile gives the constructor no settings to read, so the fields are filled in
    // below. UpdateStrip comes last because it works out the source and target rectangles from
    // them. The caller must delete the strip.
    UProfile none;
    IDialStrip* strip = new IDialStrip(none, "DIAL1", 2);
    strip->m_spImage = image;
    strip->m_rBounds.Set(100, 100, 120, 140);
    strip->m_rUV.Set(0, 0, 20, uvHeight);
    strip->m_rUV2.Set(20, 0, 40, uv2Height);
    strip->m_nFlags |= flags;
    strip->m_fValue = value;
    strip->UpdateStrip();
    return strip;
}

} // namespace

TEST_F(Overlays, DialStripsScrollAndWrapAcrossTheirParts)
{
    BImage* image = kvtest::MakeImage(64, 512, PIXFMT_A8R8G8B8);
    TPtr<BImage> keep;
    keep = image;
    const struct
    {
        uint32_t flags;
        int32_t uv, uv2;
        float value;
        const char *source1, *dest1, *source2, *dest2;
    } cases[] = {
        { DIAL_VERTICAL | DIAL_WRAP, 400, 0, 0.5f, "0,200,20,240", "100,100,120,140", "0,0,0,0", "0,0,0,0" },
        // Not above the span: not wrapped.
        { DIAL_VERTICAL | DIAL_WRAP, 400, 0, 1.0f, "0,400,20,440", "100,100,120,140", "0,0,0,0", "0,0,0,0" },
        // Without wrap the window ends at the strip's end.
        { DIAL_VERTICAL, 400, 0, 1.0f, "0,360,20,400", "100,100,120,140", "0,0,0,0", "0,0,0,0" },
        // Two parts of 100: the window in the second runs 20 past its end.
        { DIAL_VERTICAL | DIAL_WRAP | DIAL_UV2, 100, 100, 0.9f, "0,0,20,20", "100,120,120,140",
            "20,80,40,100", "100,100,120,120" },
        // In the first part, running into the second.
        { DIAL_VERTICAL | DIAL_WRAP | DIAL_UV2, 100, 100, 0.4f, "0,80,20,100", "100,100,120,120",
            "20,0,40,20", "100,120,120,140" },
    };
    // The window is 40 pixels high, and its start in the strip is the value times the height of
    // all parts. For one part of 400, 0.5 gives 200. For two parts of 100, 0.9 gives 180, which is
    // row 80 of the second: its last 20 rows fill the top of the window and the first part's first
    // 20 the bottom. The first source and target always belong to the first part, even when it is
    // drawn lower.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source1);
        IDialStrip* strip = Strip(image, c.flags, c.uv, c.uv2, c.value);
        EXPECT_EQ(RectText(strip->m_rSource1), c.source1);
        EXPECT_EQ(RectText(strip->m_rDest1), c.dest1);
        EXPECT_EQ(RectText(strip->m_rSource2), c.source2);
        EXPECT_EQ(RectText(strip->m_rDest2), c.dest2);
        m_ui.Log().clear();
        strip->Draw(strip->Bounds());
        // An empty second source must not be drawn. Making one side a std::string compares the
        // characters and not the pointers.
        EXPECT_EQ(m_ui.Lines("rect").size(), c.source2 == std::string("0,0,0,0") ? 1u : 2u);
        delete strip;
    }
}

TEST_F(Overlays, TheBigStripPutsTheValueAtThePointerAndSurvivesEmptyScales)
{
    BImage* image = kvtest::MakeImage(16, 16, PIXFMT_A8R8G8B8);
    TPtr<BImage> keep;
    keep = image;
    UProfile none;
    // Fills in what a layout would have set. major and minor are numbers of divisions, not steps:
    // 10 major divisions have 11 labelled marks. The caller deletes the strip.
    auto make = [&](int32_t low, int32_t high, int32_t major, int32_t minor) {
        IDialBigStrip* strip = new IDialBigStrip(none, "DIAL1", 2);
        strip->m_spImage = image;
        strip->m_rBounds.Set(0, 0, 60, 120);
        strip->m_rUV.Set(0, 0, 8, 8);
        strip->m_nFlags |= DIAL_VERTICAL;
        strip->m_nLow = low;
        strip->m_nHigh = high;
        strip->m_nValue = 50;
        strip->m_nDelta = 200;
        strip->m_nPtrDistance = 60;
        strip->m_nMajor = major;
        strip->m_nMinor = minor;
        return strip;
    };
    IDialBigStrip* strip = make(0, 100, 10, 10);
    strip->Draw(strip->Bounds());
    // v = 160: the label "50" sits level with the pointer (60, less half the font).
    const auto labels = m_ui.Lines("text");
    ASSERT_EQ(labels.size(), 11u);
    EXPECT_EQ(labels[5].substr(0, 17), "text 14,55 '50' #");
    // Two vertices to a line: 11 major lines, each followed by 9 minor ones that cut its division
    // into 10, make 2 x 110 = 220.
    EXPECT_EQ(m_ui.Lines("vertex").size(), 2u * (11 + 11 * 9));
    delete strip;

    // No range, no divisions, no minor divisions: drawn without dividing by 0.
    const struct
    {
        int32_t low, high, major, minor;
        size_t labels;
    } odd[] = { { 50, 50, 10, 10, 11 }, { 0, 100, 0, 10, 0 }, { 0, 100, 4, 0, 5 } };
    // Labels still number one more than the major divisions: 11 for the empty range and 5 for four
    // divisions. With no major divisions there are none at all.
    for (const auto& c : odd) {
        m_ui.Log().clear();
        IDialBigStrip* s = make(c.low, c.high, c.major, c.minor);
        s->Draw(s->Bounds());
        EXPECT_EQ(m_ui.Lines("text").size(), c.labels);
        delete s;
    }
    // A horizontal scale draws nothing.
    m_ui.Log().clear();
    IDialBigStrip* flat = make(0, 100, 10, 10);
    flat->m_nFlags &= ~DIAL_VERTICAL;
    flat->Draw(flat->Bounds());
    EXPECT_TRUE(m_ui.Lines("rect").empty());
    delete flat;
}

TEST_F(Overlays, BevelsRectanglesAndGradientsDrawOnTheirEdges)
{
    // Each entry gets its own shade by index, which tells the colours apart when they are read
    // back. The two step entries are then overwritten, and hiliting is checked against the shades
    // that result.
    UColor colors[BEVEL_COLOR_COUNT];
    for (int i = 0; i < BEVEL_COLOR_COUNT; ++i)
        colors[i] = UColor(10 * i, 10 * i, 10 * i, 255);
    colors[BEVEL_DX] = UColor(5, 5, 5, 0);
    colors[BEVEL_DY] = UColor(3, 3, 3, 0);
    URect rect;
    rect.Set(10, 10, 50, 30);
    IBevel bevel(rect, colors, 1, nullptr, true);
    bevel.Draw(rect);
    const auto vertices = m_ui.Lines("vertex");
    ASSERT_EQ(vertices.size(), 16u);
    EXPECT_EQ(vertices[0], "vertex 10,11");
    EXPECT_EQ(vertices[1], "vertex 51,11");
    EXPECT_EQ(vertices[2], "vertex 51,10");
    EXPECT_EQ(vertices[3], "vertex 51,30");
    bevel.SetHilite(true);
    EXPECT_EQ(bevel.m_aColors[BEVEL_TOP_TOP].GetRed(), 25);
    EXPECT_EQ(bevel.m_aColors[BEVEL_RIGHT_RIGHT].GetRed(), 53);
    bevel.SetHilite(false);
    // Back within the colour arithmetic (which rounds down and keeps red,
    // green and blue only; the bevel draws unblended).
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(bevel.m_aColors[i].GetRed(), colors[i].GetRed(), 1) << i;
        EXPECT_NEAR(bevel.m_aColors[i].GetBlue(), colors[i].GetBlue(), 1) << i;
    }

    // An outline lies on the rectangle's outermost pixels.
    rect.Set(10, 10, 20, 20);
    // Right and bottom are exclusive, so a rectangle from 10 to 20 has its last pixels at 19. The
    // fifth point comes back to 10,10 and closes the outline.
    IRect outline(rect, UColor(255, 0, 0, 255), 2, true, nullptr);
    m_ui.Log().clear();
    outline.Draw(rect);
    EXPECT_EQ(m_ui.Lines("vertex"),
        (std::vector<std::string> {
            "vertex 9,10", "vertex 19,10", "vertex 19,19", "vertex 10,19", "vertex 10,10" }));
    // A fill blends only when its colour is not opaque.
    for (int alpha : { 255, 128 }) {
        IRect fill(rect, UColor(1, 2, 3, alpha), 2, false, nullptr);
        m_ui.Log().clear();
        fill.Draw(rect);
        EXPECT_EQ(m_ui.Lines("blend").at(0), alpha == 255 ? "blend off" : "blend on");
    }
    // A rectangle used as a focus frame shows only while hilited.
    outline.Show(true);
    outline.SetHilite(false);
    EXPECT_FALSE(outline.IsVisible());

    // Gradients: corner colours by kind, rebuilt when moved.
    const UColor fill(255, 0, 0, 255), grad(0, 0, 255, 255);
    const struct
    {
        int32_t kind;
        UColor corners[4];
    } kinds[] = { { GRADIENT_DOWN, { fill, fill, grad, grad } }, { GRADIENT_UP, { grad, grad, fill, fill } },
        { GRADIENT_LEFT, { grad, fill, fill, grad } }, { GRADIENT_RIGHT, { fill, grad, grad, fill } } };
    for (const auto& k : kinds) {
        IRect gradient(rect, k.kind, fill, fill, grad, 2, false, nullptr);
        BVertexList* list = gradient.GetVertexList();
        ASSERT_NE(list, nullptr);
        // Vertices are read between Lock and Unlock, and the list is unlocked again before MoveTo,
        // which writes new positions. The same list pointer is read after the move, so the overlay
        // has to refill its list and not replace it.
        list->Lock();
        for (int i = 0; i < 4; ++i) {
            RVector3 p;
            uint32_t c = 0;
            list->GetVertex(i, &p, &c);
            EXPECT_EQ(c, k.corners[i].GetValue()) << k.kind << " corner " << i;
        }
        list->Unlock();
        gradient.MoveTo(UPoint { 100, 200 });
        RVector3 p;
        uint32_t c = 0;
        list->Lock();
        list->GetVertex(2, &p, &c);
        list->Unlock();
        // Vertex 2 is the bottom right corner: the new origin 100,200 plus the size 10 x 10.
        EXPECT_EQ(p.x, 110.0f);
        EXPECT_EQ(p.y, 210.0f);
    }
    // Without a kind the gradient runs outwards from the middle. Vertex 0 is the centre, (10 + 20)
    // / 2 = 15, and carries the gradient colour.
    IRect sunburst(rect, fill, fill, grad, 2, false, nullptr);
    RVector3 centre;
    uint32_t c = 0;
    sunburst.GetVertexList()->Lock();
    sunburst.GetVertexList()->GetVertex(0, &centre, &c);
    sunburst.GetVertexList()->Unlock();
    EXPECT_EQ(sunburst.GetVertexList()->m_nCount, 6);
    EXPECT_EQ(centre.x, 15.0f);
    EXPECT_EQ(c, grad.GetValue());
}

TEST_F(Overlays, TheBaseOverlayTimesClicksAndKeepsItsPlace)
{
    IControl owner(1);
    URect rect;
    rect.Set(0, 0, 10, 10);
    IOverlay* overlay = new IOverlay(rect, 2, nullptr, true);
    owner.AddOverlay(overlay);
    const struct
    {
        uint32_t at;
        bool doubled, repeated;
    } presses[]
        = { { 5000, false, false }, { 5200, true, false }, { 5350, true, true }, { 6000, false, false } };
    // The time since the press before decides: 200 ms makes a double click, another 150 ms after
    // that a repeated one as well, and a gap of 650 ms clears both. The flags are set on the
    // owning control, not on the overlay.
    for (const auto& p : presses) {
        m_ui.SetTime(p.at);
        overlay->NoteClick();
        EXPECT_EQ(owner.m_bDoubleClick, p.doubled) << p.at;
        EXPECT_EQ(owner.m_bRepeatClick, p.repeated) << p.at;
    }
    EXPECT_TRUE(overlay->HitTest(UPoint { 0, 0 }));
    EXPECT_FALSE(overlay->HitTest(UPoint { 10, 5 }));
    // Priorities are held to -128 to 127, so values outside end at the nearer limit.
    overlay->SetPriority(300);
    EXPECT_EQ(overlay->GetPriority(), 127);
    overlay->SetPriority(-200);
    EXPECT_EQ(overlay->GetPriority(), -128);
    // Deleting the overlay takes it off its control.
    delete overlay;
    // It was the only overlay, so the control's list is empty again and does not keep a pointer to
    // the deleted one.
    EXPECT_EQ(owner.m_pOverlays, nullptr);
}

TEST_F(Overlays, LineStripsDrawOnlyStripsOfMoreThanTwoPoints)
{
    ILineStrip strip(UColor(255, 0, 0, 255), 2);
    // Four points of three floats each, in the zigzag order of a triangle strip. The last two
    // arguments of SetLine are the number of strips and the points in each.
    const float points[] = { 0, 0, 0, 10, 0, 0, 0, 5, 0, 10, 5, 0 };
    strip.SetLine(0, points, nullptr, 2, 4);
    strip.SetLine(1, points, nullptr, 2, 4);
    strip.Draw(strip.Bounds());
    EXPECT_EQ(m_ui.Device().CountCalls("DrawTriangleStrip"), 2);
    // Fewer points per strip: every strip is made again, and two points
    // draw nothing.
    strip.SetLine(0, points, nullptr, 2, 2);
    // Only strip 0 was given new points. Strip 1 was made again with it and stays empty until its
    // own SetLine, so neither strip has a triangle to draw.
    EXPECT_EQ(strip.m_apStrips[1]->m_nCount, 0);
    m_ui.Device().ClearCalls();
    strip.Draw(strip.Bounds());
    EXPECT_EQ(m_ui.Device().CountCalls("DrawTriangleStrip"), 0);
}
