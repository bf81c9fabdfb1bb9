// Font definition files (.FDF) and their sheets from the game's data or a
// modder's: the font table clamps what the keys say, measures the sheet's
// pixels within the sheet, and must never index outside its cell tables,
// however the keys and the sheet disagree. An input is the font file; after a
// line "--SHEET--" the rest is the sheet "Sheet.tga" it may name.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/TPtrMgr.h"
#include "engine/UObjectRegistry.h"
#include "render/BNullEngine.h"
#include "render/BNullVertexList.h"
#include "support/FuzzBlock.h"

namespace {

// The engine stays to the end of the run; the scratch folder, a static of
// its own, goes with the run's end.
struct Setup
{
    explicit Setup(const FuzzFolder& scratch)
        : folder(scratch)
    {
        g_pPtrMgr = &ptrMgr;
        g_pObjectRegistry = &registry;
        engine = new BNullEngine(640, 480, 32, false, port::NullRenderDefaultCaps());
        engine->m_pDevice->SetRecording(false);
        engine->m_Fonts = folder.path;
        g_pEngine = engine;
    }
    const FuzzFolder& folder;
    TPtrMgr ptrMgr { 256 };
    UObjectRegistry registry;
    BNullEngine* engine = nullptr;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFolder folder("fontfile");
    static Setup* s = new Setup(folder);
    static const char c_sMark[] = "--SHEET--\n";
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t mark = input.find(c_sMark);
    const size_t fdfSize = mark == std::string::npos ? size : mark;
    FuzzWriteFile(s->folder.folder / "Fuzz.FDF", data, fdfSize);
    std::filesystem::remove(s->folder.folder / "Sheet.tga");
    if (mark != std::string::npos)
        FuzzWriteFile(s->folder.folder / "Sheet.tga", data + mark + sizeof c_sMark - 1,
            size - mark - (sizeof c_sMark - 1));

    BNullEngine& engine = *s->engine;
    const int32_t font = engine.LoadFont("Fuzz");
    FuzzCheck(font == -1 || font == g_nStdFont || (font >= 0 && font < D3D_ENGINE_FONT_MAX));
    if (font >= 0 && font < D3D_ENGINE_FONT_MAX && engine.m_FontTable.m_aFonts[font].spSurface) {
        // Every byte of text measures and lays out within the table.
        char text[256];
        for (int i = 1; i < 256; ++i)
            text[i - 1] = static_cast<char>(i);
        text[255] = 0;
        FuzzCheck(engine.GetTextWidth(text, font) >= 0);
        for (int32_t width : { 0, 1, 40, 100000 }) {
            const int32_t lines = engine.CountTextLines(text, font, width);
            FuzzCheck(lines >= -1);
        }
        FuzzCheck(engine.GetFontHeight(font) >= 0);
        if (!engine.IsFontContinued(font)) {
            BVertexList* list = engine.CreateVertexList(VERTEX_COLOR, 1, 1024);
            uint16_t indices[256 * 6];
            int32_t vertices = 0, count = 0;
            engine.BuildTextVertices(
                text, list, &vertices, indices, &count, UPoint { 0, 0 }, UColor(0xFFFFFFFFu), font);
            FuzzCheck(vertices <= 1024 && count == vertices / 4 * 6);
            delete list;
        }
        engine.DrawText(text, UPoint { 0, 0 }, UColor(0xFFFFFFFFu), font);
        engine.FreeFont(font);
    }
    return 0;
}
