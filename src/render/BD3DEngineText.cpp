/*
 * Forwards font loading and measuring to m_FontTable and turns text into indexed triangles. Text
 * can be drawn in two ways: BuildTextVertices fills a list the caller owns, which DrawTextVertices
 * then draws, or DrawText builds and draws in the engine's default list in one call. Both end in
 * DrawSheet, which sets the texture and issues the draw. The caller-owned way takes fonts of a
 * single sheet, while DrawText also follows the pContinuation chain.
 */
#include "render/BD3DEngine.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/PLog.h"
#include "render/BD3DVertexList.h"

// Bitmap fonts: the table loads and measures them, the device draws the
// glyph quads with the sheet as the texture of stage 0.

int32_t BD3DEngine::LoadFont(const char* name)
{
    return m_FontTable.LoadFont(this, m_Fonts, name);
}

void BD3DEngine::FreeFont(int32_t font)
{
    m_FontTable.FreeFont(font);
}

bool BD3DEngine::IsFontContinued(int32_t font)
{
    return m_FontTable.IsFontContinued(font);
}

int32_t BD3DEngine::CountTextLines(const char* text, int32_t font, int32_t width)
{
    return m_FontTable.CountTextLines(text, font, width);
}

int32_t BD3DEngine::GetTextWidth(const char* text, int32_t font)
{
    return m_FontTable.GetTextWidth(text, font);
}

int32_t BD3DEngine::GetFontLeading(int32_t font)
{
    return m_FontTable.GetFontLeading(font);
}

int32_t BD3DEngine::GetFontHeight(int32_t font)
{
    return m_FontTable.GetFontHeight(font);
}

void BD3DEngine::BuildTextVertices(const char* text, BVertexList* list, int32_t* vertexCount,
    uint16_t* indices, int32_t* indexCount, const UPoint& point, UColor color, int32_t font)
{
    const BD3DFont& f = m_FontTable.CheckedFont(font);
    // One list is drawn with one sheet as its texture, so a font that continues on a second sheet
    // cannot be built this way. Both counts are zeroed before the pointer check, so a null list or
    // text yields counts that DrawSheet turns into no draw.
    if (f.pContinuation != 0)
        FatalError(-1, "pFont->pContinuation != 0", __LINE__, KV_SOURCE_FILE, __TIMESTAMP__);
    *vertexCount = 0;
    *indexCount = 0;
    if (!list || !text)
        return;
    list->m_nCount = 0;
    list->Lock();
    // The caller's list takes what fits in it and no more.
    const int32_t quads
        = m_FontTable.BuildSheetQuads(text, f, f, list, indices, point, color, false, list->m_nMaxCnt / 4);
    list->Unlock();
    *vertexCount = quads * 4;
    *indexCount = quads * 6;
}

void BD3DEngine::DrawSheet(const BD3DFont& sheet, BVertexList* list, int32_t vertexCount,
    const uint16_t* indices, int32_t indexCount)
{
    // Stage 0 is set before the checks below, so even a call that draws nothing changes it.
    // Clamping keeps filtering at the sheet's border from fetching texels of the opposite edge.
    SetTexture(sheet.spSurface.Get(), 0);
    SetClampU(true, 0);
    SetClampV(true, 0);
    if (!list || !indices || indexCount <= 0)
        return;
    FlushTransforms();
    BD3DVertexList* own = static_cast<BD3DVertexList*>(list);
    port::GLVertexLayout layout;
    own->GetLayout(&layout);
    // The caller's indices stay within the vertices it built.
    const int32_t vertices = vertexCount < list->m_nMaxCnt ? vertexCount : list->m_nMaxCnt;
    // Starts at the upper bound and falls to the smallest index used. One index out of range drops
    // the whole draw: with room for 100 vertices and a vertexCount of 120 the bound is 100, so an
    // index of 100 returns before anything is sent.
    int32_t lowest = vertices;
    for (int32_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertices)
            return;
        lowest = indices[i] < lowest ? indices[i] : lowest;
    }
    m_GL.DrawIndexed(port::GLPrim::Triangles, layout, own->GetData(), lowest, vertices, indices, indexCount);
    CountPrimitives(indexCount / 3, 0, vertexCount);
}

void BD3DEngine::DrawTextVertices(
    BVertexList* list, int32_t vertexCount, const uint16_t* indices, int32_t indexCount, int32_t font)
{
    DrawSheet(m_FontTable.CheckedFont(font), list, vertexCount, indices, indexCount);
}

void BD3DEngine::DrawText(const char* text, const UPoint& point, UColor color, int32_t font)
{
    const BD3DFont& first = m_FontTable.CheckedFont(font);
    if (!text)
        return;
    EnsureDefaultVertices();
    BD3DVertexList* list = m_pDefaultVertices;
    // Four vertices and six indices make a quad. A list of 1000 vertices gives batches of 250
    // characters, so 600 characters go out as 250, 250 and 100.
    const int32_t batch = list->m_nMaxCnt / 4;
    std::vector<uint16_t> indices(static_cast<size_t>(batch) * 6);
    // Every sheet draws its own characters at their places in the line, in
    // batches that fit the immediate list: a batch ends where its text ends.
    const size_t length = std::strlen(text);
    for (const BD3DFont* sheet = &first; sheet; sheet = sheet->pContinuation) {
        // Each sheet walks the whole text again from the starting point, so its characters line up
        // with those of the sheets before it.
        UPoint pen = point;
        size_t at = 0;
        std::string part;
        while (at < length) {
            const size_t take
                = length - at < static_cast<size_t>(batch) ? length - at : static_cast<size_t>(batch);
            // The copy ends the batch with a null, since the table's calls take a string without a
            // length.
            part.assign(text + at, take);
            list->m_nCount = 0;
            list->Lock();
            const int32_t quads = m_FontTable.BuildSheetQuads(
                part.c_str(), first, *sheet, list, indices.data(), pen, color, true, batch);
            list->Unlock();
            DrawSheet(*sheet, list, quads * 4, indices.data(), quads * 6);
            // The next batch starts where this one's pen stopped.
            pen.x += m_FontTable.GetTextWidth(part.c_str(), font);
            at += take;
        }
    }
}
